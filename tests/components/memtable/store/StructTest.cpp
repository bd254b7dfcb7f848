// The data structure: names, positions, defaults and conversion of stored values on restructure.
#include "StoreFixture.h"

#include <functional>

using StructTest = StoreFixture;

// The duplicate check ignores case, so "code" clashes with the existing Code.
TEST_F(StructTest, FieldNamesAreUniqueIgnoringCase)
{
    EXPECT_EQ(ErrorOf([&] { ds()->CreateField<TMTNumericDataFieldEh>()->SetFieldName("code"); }),
              "Duplicate field name 'code'");
    // The field created above stays in the structure after its naming failed, at index 3 after the
    // three store fields.
    ds()->GetDataField(3)->SetFieldName("Other");
    EXPECT_EQ(ErrorOf([&] { ds()->GetDataField(3)->SetFieldName(""); }), "Field name missing");
    // Renaming a field to another spelling of its own name is no clash.
    ds()->GetDataField(0)->SetFieldName("CODE");
    EXPECT_EQ(ds()->GetDataField(0)->GetFieldName(), "CODE");
}

TEST_F(StructTest, FieldsIndexByNameList)
{
    // Names are split on ';' with spaces dropped, and the result keeps the given order. One
    // unknown name alone yields an empty array, while an unknown name among several raises.
    EXPECT_EQ(ds()->FieldsIndex("Amount; Code"), (TIntArray{2, 0}));
    EXPECT_EQ(ds()->FieldsIndex("Missing"), TIntArray{});
    EXPECT_EQ(ErrorOf([&] { ds()->FieldsIndex("Code;Missing"); }), "Field 'Missing' not found");
    EXPECT_EQ(ds()->FieldIndex("NAME"), 1);
    EXPECT_EQ(ds()->FindField("nope"), nullptr);
}

// Characters that cannot stand in an identifier are dropped, and a clash gets a numeric suffix
// ("OrderNo2"). A name that leaves no usable identifier ("1") falls back to the class name without
// its leading T, plus a number.
TEST_F(StructTest, ComponentNamesAreIdentifiers)
{
    auto* a = ds()->CreateField<TMTStringDataFieldEh>();
    a->SetFieldName("Order No.");
    auto* b = ds()->CreateField<TMTStringDataFieldEh>();
    b->SetFieldName("Order-No");
    auto* c = ds()->CreateField<TMTNumericDataFieldEh>();
    c->SetFieldName("1");
    EXPECT_EQ(a->Name(), "OrderNo");
    EXPECT_EQ(b->Name(), "OrderNo2");
    EXPECT_EQ(c->Name(), "MTNumericDataFieldEh1");
}

// A new string field has size 20, and its display width stops at 100 even for size 250. A BCD
// field of precision 12 displays 13 wide. An integer-type numeric field rejects a size and cannot
// take a string data type, and a boolean displays 5 wide.
TEST_F(StructTest, DefaultWidthsAndSizes)
{
    auto* s = ds()->CreateField<TMTStringDataFieldEh>();
    EXPECT_EQ(s->GetSize(), 20);
    s->SetSize(250);
    EXPECT_EQ(s->DisplayWidth(), 100);
    auto* n = ds()->CreateField<TMTNumericDataFieldEh>();
    EXPECT_EQ(n->GetAlignment(), taRightJustify);
    n->SetNumericDataType(fdtBCDEh);
    n->SetPrecision(12);
    EXPECT_EQ(n->DisplayWidth(), 13);
    auto* i = ds()->CreateField<TMTNumericDataFieldEh>();
    EXPECT_EQ(ErrorOf([&] { i->SetSize(5); }), "Invalid field size");
    EXPECT_EQ(ErrorOf([&] { i->AssignDataType(ftString); }), "Can not assign DataType from Field");
    EXPECT_EQ(ds()->CreateField<TMTBooleanDataFieldEh>()->DisplayWidth(), 5);
}

TEST_F(StructTest, VariantTypesFollowDataType)
{
    // Each data type must map to its variant type. BCD is held as currency and memo as string.
    struct Case { TFieldType type; TVarType var; } cases[] = {
        {ftString, varString}, {ftWideString, varOleStr}, {ftInteger, varInteger}, {ftLargeint, varInt64},
        {ftCurrency, varCurrency}, {ftBCD, varCurrency}, {ftFMTBcd, varFMTBcd}, {ftDate, varDate},
        {ftBoolean, varBoolean}, {ftFloat, varDouble}, {ftBlob, varByteArrayEh}, {ftMemo, varString},
        {ftTimeStamp, varSQLTimeStamp}, {ftVariant, varVariant}, {ftUnknown, varObject}};   // object references stay pointer wide
    for (const Case& c : cases) {
        // Naming each field after its type number keeps the names unique across cases.
        TMTDataFieldEh* f = ds()->BuildDataFieldForDef(QStringLiteral("F%1").arg(int(c.type)), c.type, 10, 0);
        EXPECT_EQ(f->DataType(), c.type) << FieldTypeName(c.type);
        EXPECT_EQ(f->VarDataType(), c.var) << FieldTypeName(c.type);
    }
    // No field class exists for ftCursor, so building one raises, and the count shows it added
    // nothing: 3 store fields plus one per case.
    EXPECT_THROW(ds()->BuildDataFieldForDef("X", ftCursor, 0, 0), EDatabaseError);
    EXPECT_EQ(ds()->Count(), 3 + int(std::size(cases)));
}

// GetCopy keeps each field's GUID and settings, such as Name's size of 40, while Assign builds
// fields with new GUIDs.
TEST_F(StructTest, CopyKeepsGuidsAssignDoesNot)
{
    std::unique_ptr<TMTDataStructEh> copy(ds()->GetCopy());
    ASSERT_EQ(copy->Count(), 3);
    EXPECT_EQ(copy->GetDataField(1)->GUID(), ds()->GetDataField(1)->GUID());
    EXPECT_EQ(copy->GetDataField(1)->GetSize(), 40);
    auto otherHolder = CreateUnique<TMTDataStructEh>(nullptr);
    TMTDataStructEh& other = *otherHolder;
    other.Assign(copy.get());
    EXPECT_EQ(other.GetDataField(2)->GetFieldName(), "Amount");
    EXPECT_NE(other.GetDataField(2)->GUID(), copy->GetDataField(2)->GUID());
}

TEST_F(StructTest, RestructureConvertsStoredValuesByGuid)
{
    Add(12345, Variant::FromString("abcdef"), Currency::FromInt(5));
    Add(7, Variant::FromString("xyz"), Variant::Null());
    // BeginRestructure hands out a working copy. EndRestructure(next, true) takes it over, clears
    // the caller's pointer, and carries each stored value to the field with the same GUID,
    // converting it to the new type.
    TMTDataStructEh* next = ds()->BeginRestructure();
    // Code becomes a 3-character text, Name a 3-character text, Amount is dropped, Extra is new.
    next->ChangeFieldType("Code", &TMTStringDataFieldEh::StaticClassInfo())->SetSize(3);
    static_cast<TMTStringDataFieldEh*>(next->FieldByName("Name"))->SetSize(3);
    delete next->FieldByName("Amount");   // leaves the structure as it goes
    next->CreateField<TMTNumericDataFieldEh>()->SetFieldName("Extra");
    ds()->EndRestructure(next, true);
    EXPECT_EQ(next, nullptr);
    ASSERT_EQ(ds()->Count(), 3);
    TMemoryRecordEh* r = list()->GetRec(0);
    // 12345 turned into text and cut to size 3 gives "123", and "abcdef" cut to 3 gives "abc".
    // Index 2 is now the new Extra field, so it reads Null.
    EXPECT_EQ(VarToStr(r->GetDataValue(0, dvvValueEh)), "123");
    EXPECT_EQ(r->GetDataValue(0, dvvValueEh).VarType(), varString);
    EXPECT_EQ(VarToStr(r->GetDataValue(1, dvvValueEh)), "abc");
    EXPECT_TRUE(r->GetDataValue(2, dvvValueEh).IsNull());
}

TEST_F(StructTest, UnconvertibleValueBecomesNullOnRestructure)
{
    auto* text = ds()->CreateField<TMTStringDataFieldEh>();
    text->SetFieldName("Text");
    TMemoryRecordEh* r = Add(1, Variant::FromString("a"));
    // Index 3 is the Text field created above.
    r->SetDataValue(3, dvvValueEh, Variant::FromString("not a number"));
    TMTDataStructEh* next = ds()->BeginRestructure();
    // "not a number" cannot become a number, so the stored value is dropped to Null. The field
    // also takes the numeric right alignment.
    next->ChangeFieldType("Text", &TMTNumericDataFieldEh::StaticClassInfo());
    ds()->EndRestructure(next, true);
    EXPECT_TRUE(list()->GetRec(0)->GetDataValue(3, dvvValueEh).IsNull());
    EXPECT_EQ(ds()->GetDataField(3)->GetAlignment(), taRightJustify);
}

namespace {
// The record's values of one version, field by field: "name=value,...", Null as "-".
QString ValuesOf(TMemoryRecordEh* r, TDataValueVersionEh version)
{
    QStringList s;
    TMTDataStructEh* ds = r->DataStruct();
    for (int i = 0; i < ds->Count(); ++i) {
        const Variant v = r->GetDataValue(i, version);
        // a stored value always has its field's type
        EXPECT_TRUE(v.IsNull() || v.VarType() == ds->GetDataField(i)->VarDataType())
            << ds->GetDataField(i)->GetFieldName().toStdString();
        // Null is shown as "-" so it differs from an empty text.
        s << ds->GetDataField(i)->GetFieldName() + u'=' + (v.IsNull() ? QStringLiteral("-") : VarToStr(v));
    }
    return s.join(u',');
}
}

// Each case builds its own store with Code 1 and 2. Under cached updates, record 0 is posted with
// Name "new" over the old "a", and record 1 is left mid-edit while the structure changes, then
// cancelled. Current values, old values and the cancelled record's restored values must all follow
// each field to its new place.
TEST_F(StructTest, AFieldThatMovesOrLeavesTakesItsValuesAlong)
{
    struct Case {
        const char* what;
        std::function<void(TMTDataStructEh*)> change;
        QString values, old, cancelled;
    };
    // The "index" case moves Amount to position 0, so every version reads in the new field order.
    const Case cases[] = {
        {"index", [](TMTDataStructEh* s) { s->GetDataField(2)->SetIndex(0); },
         "Amount=5,Code=1,Name=new", "Amount=5,Code=1,Name=a", "Amount=7,Code=2,Name=b"},
        {"removed", [](TMTDataStructEh* s) { delete s->FieldByName("Name"); },
         "Code=1,Amount=5", "Code=1,Amount=5", "Code=2,Amount=7"},
        {"type", [](TMTDataStructEh* s) { s->ChangeFieldType("Code", &TMTStringDataFieldEh::StaticClassInfo()); },
         "Code=1,Name=new,Amount=5", "Code=1,Name=a,Amount=5", "Code=2,Name=b,Amount=7"},
        {"added", [](TMTDataStructEh* s) { s->CreateField<TMTNumericDataFieldEh>()->SetFieldName("Extra"); },
         "Code=1,Name=new,Amount=5,Extra=-", "Code=1,Name=a,Amount=5,Extra=-", "Code=2,Name=b,Amount=7,Extra=-"},
        // read before the bracket closes
        {"added in a bracket", [](TMTDataStructEh* s) {
             // The bracket is never closed, so the values are read while the structure change is
             // still held back.
             s->BeginUpdate();
             s->CreateField<TMTNumericDataFieldEh>()->SetFieldName("Extra");
         },
         "Code=1,Name=new,Amount=5,Extra=-", "Code=1,Name=a,Amount=5,Extra=-", "Code=2,Name=b,Amount=7,Extra=-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto store = CreateUnique<TMemTableDataEh>(nullptr);
        AddStoreFields(store->DataStruct());
        TRecordsListEh* l = store->RecordsList();
        for (int code : {1, 2}) {
            TMemoryRecordEh* r = l->NewRecord();
            r->SetDataValues("Code;Name;Amount", dvvValueEh,
                             VarArrayOf({code, code == 1 ? "a" : "b", Currency::FromInt(code == 1 ? 5 : 7)}));
            r->Post();
        }
        // a pending change with its old values, and an edit in progress
        l->SetCachedUpdates(true);
        TMemoryRecordEh* changed = l->GetRec(0);
        changed->Edit();
        changed->SetDataValue(1, dvvValueEh, "new");
        changed->Post();
        TMemoryRecordEh* editing = l->GetRec(1);
        editing->Edit();
        editing->SetDataValue(1, dvvValueEh, "editing");

        c.change(store->DataStruct());
        // Cancel comes after the structure change and must restore "b", not the pending "editing".
        editing->Cancel();

        EXPECT_EQ(ValuesOf(changed, dvvValueEh), c.values);
        EXPECT_EQ(ValuesOf(changed, dvvOldValueEh), c.old);
        EXPECT_EQ(ValuesOf(editing, dvvValueEh), c.cancelled);
    }
}

// Two additions inside BeginUpdate and EndUpdate(true) reach the listener as one change. A label
// change outside a bracket is reported at once.
TEST_F(StructTest, StructureChangesReachListeners)
{
    int changes = 0;
    auto nHolder = CreateUnique<TRecordsListNotificatorEh>(nullptr);
    TRecordsListNotificatorEh& n = *nHolder;
    n.OnStructChanged = [&](TMemTableDataEh*) { ++changes; };
    n.SetDataObject(data.get());
    ds()->BeginUpdate();
    ds()->CreateField<TMTStringDataFieldEh>()->SetFieldName("A");
    ds()->CreateField<TMTNumericDataFieldEh>()->SetFieldName("B");
    EXPECT_EQ(changes, 0);
    ds()->EndUpdate(true);
    EXPECT_EQ(changes, 1);
    ds()->GetDataField(3)->SetDisplayLabel("Label");
    EXPECT_EQ(changes, 2);
    auto* inc = ds()->CreateField<TMTNumericDataFieldEh>();
    inc->SetNumericDataType(fdtAutoIncEh);
    // Fields 0 to 2 come from the store, and A and B are 3 and 4, so the autoincrement field is 5.
    EXPECT_EQ(data->IncFieldIndexes(), TIntArray{5});
}

// LookupDataSetFeatures answers nullptr for nullptr when nothing is registered.
TEST(DataSetFeatures, NothingRegisteredMeansNothingFound)
{
    EXPECT_EQ(LookupDataSetFeatures(nullptr), nullptr);
}
