// A field of the record store freed or removed while a table over the store is open: the tables
// follow the new structure, and one that cannot open on it stays closed without the error
// leaving the field's destructor.
#include "TableFixture.h"

namespace {

struct FreedStoreField : TableFixture {
    std::vector<QString> handled;

    void Handle(TObject*)
    {
        try {
            throw;
        } catch (const Exception& e) {
            handled.push_back(e.Message());
        }
    }
    void SetUp() override
    {
        TableFixture::SetUp();
        ApplicationHandleException = TNotifyEvent(this, &FreedStoreField::Handle);
    }
    void TearDown() override { ApplicationHandleException = TNotifyEvent(); }

    TMTDataStructEh* store() { return t->RecordsStore()->DataStruct(); }
    void FreshTable()
    {
        t = Create<TMemTableEh>(&owner);
        AddStoreFields(store());
    }
};

// Freeing the store field that a persistent field is bound to ends as RemoveField does: the
// table is closed, the field is out of the structure, the records keep their other values, and
// the error is the same (raised by RemoveField, shown when the field is freed).
TEST_F(FreedStoreField, BoundToAPersistentFieldClosesTheTableAsRemoveFieldDoes)
{
    struct Case {
        const char* what;
        bool free;
    };
    for (const Case& c : {Case{"freed", true}, Case{"removed", false}}) {
        SCOPED_TRACE(c.what);
        handled.clear();
        FreshTable();
        AddPersistentStoreFields(t);
        OpenWith(2);
        TMTDataFieldEh* name = store()->FieldByName("Name");
        std::unique_ptr<TMTDataFieldEh> removed;
        if (c.free) {
            delete name;
            EXPECT_EQ(handled, std::vector<QString>{QStringLiteral("Field 'Name' not found")});
        } else {
            EXPECT_EQ(ErrorOf([&] { store()->RemoveField(name); }), "Field 'Name' not found");
            removed.reset(name);
            EXPECT_TRUE(handled.empty());
        }
        EXPECT_FALSE(t->Active());
        ASSERT_EQ(store()->Count(), 2);
        EXPECT_EQ(store()->GetDataField(1)->GetFieldName(), "Amount");
        TMemoryRecordEh* r = t->RecordsStore()->RecordsList()->GetRec(1);
        EXPECT_EQ(r->GetDataValue(0, dvvValueEh).AsInteger(), 2);
        EXPECT_EQ(r->GetDataValue(1, dvvValueEh), Variant(Currency::FromInt(20)));

        // Without the persistent field the table opens again on what is left.
        delete t->FindField("Name");
        t->Open();
        EXPECT_EQ(Codes(t), "1,2");
        EXPECT_EQ(t->FieldCount(), 2);
    }
}

// A table that shows the same store and can follow the change still does, also when the table
// told before it could not.
TEST_F(FreedStoreField, ATableOverTheSameStoreFollowsAlsoWhenAnotherCouldNot)
{
    AddPersistentStoreFields(t);
    OpenWith(2);
    auto* shown = Create<TMemTableEh>(&owner);
    shown->SetExternalMemData(t);
    shown->Open();
    ASSERT_EQ(shown->FieldCount(), 3);
    delete store()->FieldByName("Name");
    EXPECT_EQ(handled, std::vector<QString>{QStringLiteral("Field 'Name' not found")});
    EXPECT_FALSE(t->Active());
    ASSERT_TRUE(shown->Active());
    ASSERT_EQ(shown->FieldCount(), 2);
    shown->Last();
    EXPECT_EQ(shown->FieldByName("Code")->AsInteger(), 2);
    EXPECT_EQ(shown->FieldByName("Amount")->Value(), Variant(Currency::FromInt(20)));
}

// The tree of a table that could not reopen keeps following the store on the new field
// positions: a record added through another table hangs under its parent.
TEST_F(FreedStoreField, ATreeLeftClosedFindsItsKeysAtTheirNewPlaces)
{
    store()->CreateField<TMTNumericDataFieldEh>()->SetFieldName("Parent");
    AddPersistentStoreFields(t);
    auto* parent = Create<TIntegerField>(t);
    parent->SetFieldName("Parent");
    parent->SetDataSet(t);
    t->Open();
    t->AppendRecord({Variant(1), Variant("a"), Variant::Null(), Variant::Null()});
    t->TreeList()->SetKeyFieldName("Code");
    t->TreeList()->SetRefParentFieldName("Parent");
    t->TreeList()->SetDefaultNodeExpanded(true);
    t->TreeList()->SetActive(true);
    auto* shown = Create<TMemTableEh>(&owner);
    shown->SetExternalMemData(t);
    shown->Open();
    delete store()->FieldByName("Name");
    ASSERT_FALSE(t->Active());
    ASSERT_TRUE(shown->Active());
    shown->AppendRecord({Variant(2), Variant::Null(), Variant(1)});
    delete t->FindField("Name");
    t->Open();
    EXPECT_EQ(Codes(t), "1,2");
    t->Last();
    EXPECT_EQ(t->TreeNodeLevel(), 2);
}

// A table shown as a tree whose key names the freed field, open or closed.
TEST_F(FreedStoreField, NamedInTheTreeKeyLeavesTheTableClosed)
{
    for (bool open : {true, false}) {
        SCOPED_TRACE(open);
        handled.clear();
        FreshTable();
        store()->CreateField<TMTNumericDataFieldEh>()->SetFieldName("Parent");
        t->Open();
        t->AppendRecord({Variant(1), Variant("a"), Variant::Null(), Variant::Null()});
        t->AppendRecord({Variant(2), Variant("b"), Variant::Null(), Variant(1)});
        t->TreeList()->SetKeyFieldName("Code;Name");
        t->TreeList()->SetRefParentFieldName("Parent");
        t->TreeList()->SetActive(true);
        if (!open)
            t->Close();
        delete store()->FieldByName("Name");
        EXPECT_EQ(handled, std::vector<QString>{QStringLiteral("Field 'Name' not found")});
        EXPECT_FALSE(t->Active());
        EXPECT_EQ(store()->Count(), 3);
        // The key names a field that is gone: the table does not open until the key is mended.
        EXPECT_EQ(ErrorOf([&] { t->Open(); }), "Field 'Name' not found");
        t->TreeList()->SetKeyFieldName("Code");
        t->Open();
        EXPECT_EQ(Codes(t), "1");
        t->TreeList()->SetActive(false);
        EXPECT_EQ(Codes(t), "1,2");
    }
}

}  // namespace
