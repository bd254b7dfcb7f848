/*
 * Tests the dataset layer through an in-memory array dataset, mostly built by MakePeople, whose
 * first row is Id 1, Ann, Amount 10.5, born 02.01.1990. They cover how definitions turn into field
 * objects and how those fields store values in typed variants. They also check conversions and
 * range checks and their messages, text and display text with their events, and persistent fields
 * matched against the definitions when the dataset opens. The rest covers the published property
 * tables used by form loading, lookups in field and index definitions, and parameters parsed from
 * SQL.
 */
#include "Fixture.h"
#include "support/ErrorCapture.h"

#include <limits>

#include <gtest/gtest.h>

using namespace dbtest;

namespace {

TEST(Fields, DefaultFieldsFollowTheDefinitions)
{
    auto ds = MakePeople();
    ASSERT_TRUE(ds->DefaultFields());
    // One field for each of the fixture's five definitions: Id, Name, Amount, Born, Active.
    EXPECT_EQ(ds->FieldCount(), 5);
    EXPECT_TRUE(dynamic_cast<TIntegerField*>(ds->FieldByName("Id")));
    EXPECT_TRUE(dynamic_cast<TCurrencyField*>(ds->FieldByName("Amount")));
    EXPECT_TRUE(dynamic_cast<TDateField*>(ds->FieldByName("Born")));
    EXPECT_EQ(ds->FieldByName("Name")->Size(), 20);
    // FieldNo counts definitions from 1, while Index is the 0-based place in Fields, so Born, the
    // fourth definition, gives 4 and 3.
    EXPECT_EQ(ds->FieldByName("Born")->FieldNo(), 4);
    EXPECT_EQ(ds->FieldByName("Born")->Index(), 3);
    // The currency field is numeric, and numeric fields default to right justification (the
    // published default is checked in PublishedForFormResources).
    EXPECT_EQ(ds->FieldByName("Amount")->Alignment(), taRightJustify);
    EXPECT_EQ(ds->FieldByName("Name")->DisplayLabel(), "Name");
    EXPECT_EQ(ds->FieldByName("Name")->DisplayWidth(), 20);
    ds->Close();
    EXPECT_EQ(ds->FieldCount(), 0);  // default fields go with the cursor

    auto withObjectHolder = CreateUnique<TArrayDataSet>();
    TArrayDataSet& withObject = *withObjectHolder;
    withObject.FieldDefs()->Add("Address", ftADT);
    withObject.FieldDefs()->Add("Code", ftGuid);
    withObject.Open();  // a kind without a field class gets no field
    ASSERT_EQ(withObject.FieldCount(), 1);
    EXPECT_TRUE(dynamic_cast<TGuidField*>(withObject.Fields()->Fields(0)));
    // The GUID field keeps definition number 2 although the ADT before it made no field, so
    // FieldNo is not always Index + 1.
    EXPECT_EQ(withObject.Fields()->Fields(0)->FieldNo(), 2);
}

TEST(Fields, ValuesTravelInTheFieldsVariantType)
{
    auto ds = MakePeople();
    ds->Edit();
    // Each setter converts into the target field's type, not the source's: the integer 42 lands in
    // the string field as the text "42".
    ds->FieldByName("Name")->SetAsVariant(Variant(42));
    // Blanks around the digits are accepted; the stored value is the integer 17.
    ds->FieldByName("Id")->SetAsString(" 17 ");
    ds->FieldByName("Amount")->SetAsFloat(1.25);
    // The .75 is a time of day (18:00), which a date field drops.
    ds->FieldByName("Born")->SetAsDateTime(40000.75);
    ds->Post();
    // Row gives the stored variants in definition order: Id, Name, Amount, Born.
    const auto& row = ds->Row(0);
    EXPECT_EQ(row[0].VarType(), varInteger);
    EXPECT_EQ(row[0].AsInteger(), 17);
    EXPECT_EQ(row[1].VarType(), varString);
    EXPECT_EQ(row[1].AsString(), "42");
    EXPECT_EQ(row[2].VarType(), varCurrency);
    // Currency is held scaled by 10000: 1.25 becomes 12500.
    EXPECT_EQ(row[2].AsCurrency().Value, 12500);
    EXPECT_EQ(row[3].AsDateTime(), 40000.0);  // a date field keeps the day only
}

TEST(Fields, NullsReadAsEmptyValues)
{
    auto ds = MakePeople();
    ds->Edit();
    // Clearing needs edit mode, and Cancel at the end throws the nulls away so the row keeps its
    // data.
    for (int i = 0; i < ds->FieldCount(); ++i)
        ds->Fields()->Fields(i)->Clear();
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField* f = ds->Fields()->Fields(i);
        SCOPED_TRACE(f->FieldName().toStdString());
        EXPECT_TRUE(f->IsNull());
        EXPECT_TRUE(f->Value().IsNull());
        EXPECT_EQ(f->AsString(), "");
        EXPECT_EQ(f->DisplayText(), "");
        // A null reads as zero, false and empty text for every kind of field in the fixture,
        // string, date and Boolean included.
        EXPECT_EQ(f->AsInteger(), 0);
        EXPECT_FALSE(f->AsBoolean());
    }
    ds->Cancel();
}

TEST(Fields, BadValuesAndRangesAreRefused)
{
    auto dsHolder = CreateUnique<TArrayDataSet>();
    TArrayDataSet& ds = *dsHolder;
    ds.SetName("T");
    ds.FieldDefs()->Add("S", ftSmallint);
    ds.FieldDefs()->Add("I", ftInteger);
    ds.FieldDefs()->Add("F", ftFloat);
    ds.FieldDefs()->Add("B", ftBoolean);
    ds.Open();
    ds.Append();
    // Text that is not wholly a number raises a conversion error, not a database error.
    EXPECT_THROW(ds.FieldByName("I")->SetAsString("12a"), EConvertError);
    EXPECT_THROW(ds.FieldByName("F")->SetAsString("1.2.3"), EConvertError);
    try {
        // A smallint takes -32768..32767; the message names the value, the field and the range.
        ds.FieldByName("S")->SetAsInteger(40000);
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().startsWith("40000 is not a valid value for field 'S'. The allowed range is -32768 to 32767"))
            << e.Message().toStdString();
    }
    auto* i = static_cast<TIntegerField*>(ds.FieldByName("I"));
    // MinValue and MaxValue narrow the range to 1..9: 10 is refused and the end value 9 is taken.
    i->SetMinValue(1);
    i->SetMaxValue(9);
    EXPECT_THROW(i->SetAsInteger(10), EDatabaseError);
    i->SetAsInteger(9);
    EXPECT_EQ(i->AsInteger(), 9);
    auto* b = static_cast<TBooleanField*>(ds.FieldByName("B"));
    // The true and false texts, separated by a semicolon.
    b->SetDisplayValues(QString::fromUtf8("Да;Нет"));
    // A leading part of a text, compared without case, is enough: "н" picks the second text, so
    // the value is false, and AsString gives back the whole text.
    b->SetAsString(QString::fromUtf8("н"));
    EXPECT_FALSE(b->AsBoolean());
    EXPECT_EQ(b->AsString(), QString::fromUtf8("Нет"));
    b->SetAsString(QString::fromUtf8("ДА"));
    EXPECT_TRUE(b->AsBoolean());
    // Text matching neither display value is refused.
    EXPECT_THROW(b->SetAsString("maybe"), EDatabaseError);
    EXPECT_TRUE(i->IsValidChar(u'7'));
    EXPECT_FALSE(i->IsValidChar(u'x'));
    // A float field takes the locale's decimal separator as a valid character.
    EXPECT_TRUE(ds.FieldByName("F")->IsValidChar(FormatSettings.DecimalSeparator));
    ds.Cancel();
}

// A date outside 01.01.0001 to 31.12.9999, or no number at all, is refused like an integer
// out of its type's range; the message shows the value given.
TEST(Fields, DatesAndIntegersOutOfTheirRangeAreRefusedWithTheValueGiven)
{
    auto dsHolder = CreateUnique<TArrayDataSet>();
    TArrayDataSet& ds = *dsHolder;
    ds.FieldDefs()->Add("D", ftDate);
    ds.FieldDefs()->Add("DT", ftDateTime);
    ds.FieldDefs()->Add("I", ftInteger);
    ds.FieldDefs()->Add("L", ftLargeint);
    ds.Open();
    ds.Append();
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case { const char* field; Variant value; QString text; };
    // Each case pairs a value with the text its message must start with. NaN and infinities use
    // FloatToStr's own spelling, and 2147483648 and 2^63 are each one past their integer type's
    // maximum.
    const Case cases[] = {
        {"D", Variant::FromDate(nan), FloatToStr(nan)},
        {"D", Variant::FromDate(inf), FloatToStr(inf)},
        {"DT", Variant::FromDate(-inf), FloatToStr(-inf)},
        {"DT", Variant(1e308), QStringLiteral("1E308")},
        {"DT", Variant::FromDate(-1e308), QStringLiteral("-1E308")},
        {"D", Variant::FromDate(2958466), QStringLiteral("2958466")},
        {"DT", Variant::FromDate(-700000), QStringLiteral("-700000")},
        {"I", Variant(1e308), QStringLiteral("1E308")},
        {"I", Variant(2147483648.0), QStringLiteral("2147483648")},
        {"I", Variant(nan), FloatToStr(nan)},
        {"L", Variant(-1e19), QStringLiteral("-1E19")},
        {"L", Variant(9223372036854775808.0), QStringLiteral("9,22337203685478E18")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text.toStdString());
        TField* f = ds.FieldByName(QString::fromLatin1(k.field));
        // Resetting to null first shows that a refused value leaves the field null rather than
        // keeping an earlier value.
        f->SetAsVariant(Variant::Null());
        const QString err = ErrorOf<EDatabaseError>([&] { f->SetAsVariant(k.value); });
        EXPECT_TRUE(err.startsWith(k.text + QStringLiteral(" is not a valid value for field '%1'").arg(f->FieldName()))) << err.toStdString();
        if (f->DataType() == ftDate || f->DataType() == ftDateTime) {
            // Only date kinds add the allowed range; the integer messages are checked just for
            // their start.
            EXPECT_TRUE(err.endsWith(QStringLiteral("The allowed range is 01.01.0001 to 31.12.9999"))) << err.toStdString();
        }
        EXPECT_TRUE(f->IsNull());
    }
    // the ends of the range are taken
    ds.FieldByName("D")->SetAsDateTime(EncodeDate(1, 1, 1));
    EXPECT_EQ(ds.FieldByName("D")->AsString(), QStringLiteral("01.01.0001"));
    ds.FieldByName("DT")->SetAsDateTime(EncodeDate(9999, 12, 31) + 0.75);
    EXPECT_EQ(ds.FieldByName("DT")->AsString(), QStringLiteral("31.12.9999 18:00:00"));
    // The lowest 32-bit integer, given as a float, is still in range.
    ds.FieldByName("I")->SetAsFloat(-2147483648.0);
    EXPECT_EQ(ds.FieldByName("I")->AsInteger(), INT32_MIN);
    ds.Cancel();
}

TEST(Fields, TextAndDisplayText)
{
    auto ds = MakePeople();
    auto* amount = static_cast<TFloatField*>(ds->FieldByName("Amount"));
    auto* born = static_cast<TDateTimeField*>(ds->FieldByName("Born"));
    // AsString uses the default day.month.year format when no display format is set.
    EXPECT_EQ(born->AsString(), "02.01.1990");
    born->SetDisplayFormat("yyyy-mm-dd");
    // DisplayFormat changes only the display text; the edit text stays in the default form.
    EXPECT_EQ(born->DisplayText(), "1990-01-02");
    EXPECT_EQ(born->Text(), "02.01.1990");
    // Currency is switched off so the field's own formats apply; the comma is the locale's decimal
    // separator.
    amount->SetCurrency(false);
    amount->SetDisplayFormat("0.000");
    EXPECT_EQ(amount->DisplayText(), "10,500");
    EXPECT_EQ(amount->Text(), "10,500");  // the edit text falls back to the display format
    // An edit format, once set, takes over the edit text from the display format.
    amount->SetEditFormat("0.#");
    EXPECT_EQ(amount->Text(), "10,5");

    QStringList validated;
    TField* name = ds->FieldByName("Name");
    // The handler receives the display flag, so only the display text gets the "<" prefix.
    name->OnGetText = [](TField* f, QString& text, bool display) { text = (display ? "<" : "") + f->AsString(); };
    // OnSetText replaces the normal conversion; this handler uppercases before storing.
    name->OnSetText = [](TField* f, const QString& text) { f->SetAsString(text.toUpper()); };
    // The handler runs with the new value already readable, and throwing refuses the write, so the
    // field goes back to ANNA.
    name->OnValidate = [&](TField* f) {
        validated << f->AsString();  // sees the value being written
        if (f->AsString() == "BAD")
            throw EDatabaseError("refused");
    };
    int changes = 0;
    name->OnChange = [&](TField*) { ++changes; };
    EXPECT_EQ(name->DisplayText(), "<Ann");
    EXPECT_EQ(name->Text(), "Ann");
    ds->Edit();
    name->SetText("anna");
    EXPECT_EQ(name->AsString(), "ANNA");
    EXPECT_THROW(name->SetText("bad"), EDatabaseError);
    EXPECT_EQ(name->AsString(), "ANNA");
    EXPECT_EQ(validated, QStringList({"ANNA", "BAD"}));
    // OnChange fires only for the write that passed validation.
    EXPECT_EQ(changes, 1);
    ds->Cancel();
}

TEST(Fields, PersistentFieldsMustMatchTheDefinitions)
{
    auto formHolder = CreateUnique<TComponent>(nullptr);
    TComponent& form = *formHolder;
    // The dataset is left closed so persistent fields can be attached first.
    auto ds = MakePeople(&form, false);
    auto* f = Create<TIntegerField>(&form);
    f->SetFieldName("Missing");
    f->SetDataSet(ds.get());
    // A persistent field with no matching definition makes Open fail, and the dataset stays
    // closed.
    EXPECT_THROW(ds->Open(), EDatabaseError);
    EXPECT_FALSE(ds->Active());
    f->SetFieldName("Name");  // a string column read as an integer
    EXPECT_THROW(ds->Open(), EDatabaseError);
    // Deleting the field takes it out of the dataset before the string field replaces it.
    delete f;
    auto* g = Create<TStringField>(&form);
    g->SetFieldName("Name");
    g->SetDataSet(ds.get());
    ds->Open();
    // Once persistent fields exist, no default fields are made for the other definitions.
    EXPECT_EQ(ds->FieldCount(), 1);
    EXPECT_EQ(g->AsString(), "Ann");
    EXPECT_THROW(g->SetDataSet(nullptr), EDatabaseError);  // not while open
    auto* dup = Create<TStringField>(&form);
    dup->SetFieldName("name");
    ds->Close();
    // Field names are compared without case, so "name" clashes with the existing Name field.
    EXPECT_THROW(dup->SetDataSet(ds.get()), EDatabaseError);
}

TEST(Fields, PublishedForFormResources)
{
    ASSERT_NE(GetClass("TStringField"), nullptr);
    ASSERT_NE(GetClass("TBCDField"), nullptr);
    // Each class's own declarations, ancestors first as the loader reads them.
    auto own = [](const TClassInfo& ci, const char* name) -> const TPropInfo* {
        for (const TPropInfo& p : ci.OwnProps)
            if (p.Name == QLatin1String(name))
                return &p;
        return nullptr;
    };
    for (const char* p : {"FieldName", "DisplayLabel", "Alignment", "Visible", "ProviderFlags", "LookupDataSet",
                          "OnGetText", "OnValidate"})
        EXPECT_NE(own(TField::StaticClassInfo(), p), nullptr) << p;
    // Names are matched exactly here, so the float class declares its property with a lower-case
    // first letter.
    for (const char* p : {"currency", "Precision", "MaxValue"})
        EXPECT_NE(own(TFloatField::StaticClassInfo(), p), nullptr) << p;
    // The numeric class redeclares Alignment only to change its default to right justification.
    const TPropInfo* align = own(TNumericField::StaticClassInfo(), "Alignment");
    ASSERT_TRUE(align && align->Default.has_value());
    EXPECT_EQ(*align->Default, int64_t(taRightJustify));
    EXPECT_EQ(TFloatField::StaticClassInfo().Parent, &TNumericField::StaticClassInfo());

    auto ownerHolder = CreateUnique<TComponent>(nullptr);
    TComponent& owner = *ownerHolder;
    auto fHolder = CreateUnique<TFloatField>(&owner);
    TFloatField& f = *fHolder;
    // The property table's setters write the field as a form loader would.
    own(TField::StaticClassInfo(), "FieldName")->SetStr(&f, "Sum");
    own(TField::StaticClassInfo(), "Alignment")->SetOrd(&f, taCenter);
    EXPECT_EQ(f.FieldName(), "Sum");
    EXPECT_EQ(f.Alignment(), taCenter);
    // A field left alone reports the ProviderFlags default, in-update plus in-where, as a bit
    // mask.
    EXPECT_EQ(own(TField::StaticClassInfo(), "ProviderFlags")->GetOrd(&f), int64_t(TProviderFlags{pfInUpdate, pfInWhere}.Bits()));
    // the numeric class's redeclared default replaces the field's in the full list
    const TPropInfo* full = GetPropInfo(&f, "alignment");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(*full->Default, int64_t(taRightJustify));
    // The full lookup also finds properties that the field classes checked above do not declare
    // themselves.
    EXPECT_NE(GetPropInfo(&f, "OnChange"), nullptr);
}

TEST(FieldDefs, AddFindAndDuplicates)
{
    auto dsHolder = CreateUnique<TArrayDataSet>();
    TArrayDataSet& ds = *dsHolder;
    ds.SetName("T");
    TFieldDefs* defs = ds.FieldDefs();
    // The arguments are name, kind, size and required.
    defs->Add("Code", ftString, 10, true);
    TFieldDef* money = defs->Add("Money", ftBCD);
    // A BCD definition without a size gets 4.
    EXPECT_EQ(money->Size(), 4);
    EXPECT_EQ(money->FieldNo(), 2);
    // Find and IndexOf ignore case, so adding "code" next to "Code" is refused as a duplicate.
    EXPECT_TRUE(defs->Find("code")->Required());
    EXPECT_EQ(defs->IndexOf("MONEY"), 1);
    EXPECT_THROW(defs->Add("code", ftInteger), EDatabaseError);
    try {
        defs->Find("None");
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        // The not-found message is prefixed with the dataset's name.
        EXPECT_EQ(e.Message(), "T: Field 'None' not found");
    }
    TFieldDef* addr = defs->Add("Address", ftADT);
    addr->ChildDefs()->Add("Street", ftString, 30);
    EXPECT_TRUE(addr->HasChildDefs());
    // Child definitions report the dataset of their parent definition.
    EXPECT_EQ(addr->ChildDefs()->DataSet(), &ds);
}

TEST(IndexDefs, FindByNameAndByFields)
{
    auto dsHolder = CreateUnique<TArrayDataSet>();
    TArrayDataSet& ds = *dsHolder;
    TIndexDefs idx(&ds);
    idx.Add("ByName", "Name", {ixCaseInsensitive});
    idx.Add("ByKey", "Branch;Id", {ixPrimary, ixUnique});
    // Field lists compare without case, and blanks after the semicolon are ignored.
    EXPECT_EQ(idx.GetIndexForFields("branch; id", false)->Name, "ByKey");
    // With the case-insensitive flag false, an index marked case-insensitive is not a match.
    EXPECT_EQ(idx.GetIndexForFields("Name", false), nullptr);
    EXPECT_EQ(idx.GetIndexForFields("Name", true)->Name, "ByName");
    // FindIndexForFields accepts an index whose leading fields are the list: Branch leads ByKey,
    // while Id does not lead any index.
    EXPECT_EQ(idx.FindIndexForFields("Branch")->Name, "ByKey");
    EXPECT_THROW(idx.FindIndexForFields("Id"), EDatabaseError);
    EXPECT_THROW(idx.Find("None"), EDatabaseError);
}

TEST(Params, ParsedFromSqlAndFoundByName)
{
    TParams params;
    params.ParseSQL("select * from t where a = :Branch and b = ':text' and c = :Date1 and d = x::int -- :comment\n"
                    "and e = :branch",
                    true);
    // Only two parameters result: the quoted ':text', the '::int' cast and the comment are
    // skipped, and ':branch' repeats Branch, since names compare without case.
    ASSERT_EQ(params.Count(), 2);
    EXPECT_EQ(params[0]->Name(), "Branch");
    EXPECT_EQ(params[1]->Name(), "Date1");
    // Setting a value also sets the data type and marks the parameter bound.
    params.ParamByName("branch")->SetAsInteger(7);
    EXPECT_EQ(params[0]->DataType(), ftInteger);
    EXPECT_TRUE(params[0]->Bound());
    // The semicolon-separated names take the array's items in order, and a date variant makes the
    // parameter a date-time.
    params.SetParamValues("Branch;Date1", VarArrayOf({Variant(8), Variant::FromDate(45000)}));
    EXPECT_EQ(params.ParamValues("Date1").AsDateTime(), 45000.0);
    EXPECT_EQ(params[1]->DataType(), ftDateTime);
    try {
        params.ParamByName("Nope");
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Parameter 'Nope' not found");
    }
    TParams copy;
    copy.CreateParam(ftUnknown, "Date1", ptInput);
    // Values are copied by name into the parameters the target already has.
    copy.AssignValues(&params);
    EXPECT_EQ(copy[0]->AsDateTime(), 45000.0);
    params[0]->Clear();
    EXPECT_TRUE(params[0]->IsNull());
    // Clear empties the value but keeps the data type.
    EXPECT_EQ(params[0]->DataType(), ftInteger);
}

}  // namespace
