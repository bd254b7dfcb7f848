// An in-memory table following the current record of a master: filtered in memory by the
// master's key, re-read from its provider with the master's values as parameters, or read once
// per master value and filtered in memory; with an in-memory table and an ADO query as master.
#include "components/memtable/DataDriverEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/ado/query/QueryFixture.h"
#include "platform/rtl/DataModule.h"
#include "support/ErrorCapture.h"

namespace {

// The field goes straight into the records store's structure; every use here adds fields before
// the table is opened, so they become its columns.
TMTDataFieldEh* AddIntField(TMemTableEh* t, const QString& name)
{
    auto* f = t->RecordsStore()->DataStruct()->CreateField<TMTNumericDataFieldEh>();
    f->SetFieldName(name);
    return f;
}

void AddTextField(TMemTableEh* t, const QString& name)
{
    auto* f = t->RecordsStore()->DataStruct()->CreateField<TMTStringDataFieldEh>();
    f->SetFieldName(name);
    // Size 20 matches the varchar(20) columns of the catalog tables.
    f->SetSize(20);
}

// Orders 1..3 (order 3 has no lines) in the catalog and lines of orders 1 and 2.
class MasterDetailTest : public QueryTest {
protected:
    // Named "Lines" in SetUp; that name prefixes its error messages, as the circular-link test
    // expects.
    TMemTableEh* detail = nullptr;
    // The source through which the detail sees its master; OpenMaster points it at whichever
    // master a test opens.
    TDataSource* src = nullptr;

    void SetUp() override
    {
        QueryTest::SetUp();
        conn->Execute(QStringLiteral(
            "CREATE TABLE Orders(Id int PRIMARY KEY, Region int NOT NULL, Name varchar(20) NULL)\n"
            "CREATE TABLE Lines(LineId int IDENTITY(1,1) PRIMARY KEY, OrderId int NULL, Region int NULL, Item varchar(20) NULL)\n"
            "INSERT INTO Orders(Id, Region, Name) VALUES (1, 7, 'first')\n"
            "INSERT INTO Orders(Id, Region, Name) VALUES (2, 7, 'second')\n"
            "INSERT INTO Orders(Id, Region, Name) VALUES (3, 8, 'third')\n"
            "INSERT INTO Lines(OrderId, Region, Item) VALUES (1, 7, 'a1')\n"
            "INSERT INTO Lines(OrderId, Region, Item) VALUES (2, 7, 'b1')\n"
            "INSERT INTO Lines(OrderId, Region, Item) VALUES (1, 7, 'a2')\n"
            "INSERT INTO Lines(OrderId, Region, Item) VALUES (2, 7, 'b2')\n"
            "INSERT INTO Lines(OrderId, Region, Item) VALUES (1, 8, 'x1')"));
        src = Create<TDataSource>(&owner);
        detail = Create<TMemTableEh>(&owner);
        detail->SetName(QStringLiteral("Lines"));
    }

    // The master: an in-memory table or a query over Orders.
    TDataSet* OpenMaster(bool query)
    {
        TDataSet* m = nullptr;
        if (query) {
            TADOQuery* q = Q(QStringLiteral("OrdersQ"), {QStringLiteral("SELECT Id, Region, Name FROM Orders ORDER BY Id")});
            // A static ADO cursor is scrollable, which the tests need for Prior and First on the
            // master.
            q->SetCursorType(ctStatic);
            m = q;
        } else {
            auto* t = Create<TMemTableEh>(&owner);
            t->SetName(QStringLiteral("Orders"));
            AddIntField(t, "Id");
            AddIntField(t, "Region");
            AddTextField(t, "Name");
            // Records can only be appended to an open table, so the in-memory master is opened
            // before it is filled.
            t->Open();
            t->AppendRecord({Variant(1), Variant(7), Variant(QStringLiteral("first"))});
            t->AppendRecord({Variant(2), Variant(7), Variant(QStringLiteral("second"))});
            t->AppendRecord({Variant(3), Variant(8), Variant(QStringLiteral("third"))});
            m = t;
        }
        // The source gets the master before it is positioned, so a detail linked afterwards finds
        // it on order 1.
        src->SetDataSet(m);
        m->Open();
        m->First();
        return m;
    }

    // The detail over the lines kept in memory.
    void OpenLocalDetail(bool index)
    {
        // The fields are added in the column order of the SELECT below, because each row's values
        // are assigned by position.
        AddIntField(detail, "LineId");
        AddIntField(detail, "OrderId");
        AddIntField(detail, "Region");
        AddTextField(detail, "Item");
        if (index)
            detail->IndexDefs()->Add(QStringLiteral("ixOrder"), QStringLiteral("OrderId"), {});
        detail->Open();
        auto r = conn->Session().Open(QStringLiteral("SELECT LineId, OrderId, Region, Item FROM Lines ORDER BY LineId"));
        for (const QString& row : RenderAll(*r)) {
            // RenderAll gives one '|'-joined string per row; the three numbers are converted to
            // int, and Item is kept as text.
            const QStringList c = row.split(u'|');
            detail->AppendRecord({Variant(c[0].toInt()), Variant(c[1].toInt()), Variant(c[2].toInt()), Variant(c[3])});
        }
        detail->First();
    }

    QString Items()
    {
        QStringList s;
        // The count covers only the rows that the master restriction and any filter let through,
        // so the result is exactly the detail's current view, in its order; an empty view gives an
        // empty string.
        for (int i = 0; i < detail->InstantReadRowCount(); ++i) {
            // Each row is read through a guard that lives for one loop iteration, without stepping
            // the table's cursor with Next.
            TInstantReadGuardEh g(detail, i);
            s << detail->FieldByName("Item")->AsString();
        }
        return s.join(u',');
    }

    QStringList Db()
    {
        // Reads the server table directly, so the tests see what the provider actually wrote
        // rather than the detail's copy.
        auto r = conn->Session().Open(QStringLiteral("SELECT LineId, OrderId, Item FROM Lines ORDER BY LineId"));
        return RenderAll(*r);
    }

    // The defaults link Orders.Id to Lines.OrderId, the usual one-field link in these tests.
    void Link(const QString& masterFields = QStringLiteral("Id"), const QString& detailFields = QStringLiteral("OrderId"))
    {
        detail->SetMasterSource(src);
        detail->SetMasterFields(masterFields);
        detail->SetDetailFields(detailFields);
    }
};

// ---------------------------------------------------------------- in memory

// master kind (query or table) x an index over the detail fields in IndexDefs or not
class SelfSideTest : public MasterDetailTest, public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

// Runs four times: master as query or as table, each with and without the OrderId index.
TEST_P(SelfSideTest, TheDetailFollowsTheMasterAndNewRecordsTakeItsKey)
{
    const auto [query, index] = GetParam();
    TDataSet* m = OpenMaster(query);
    OpenLocalDetail(index);
    // Before the link, every line shows in the order it was appended.
    ASSERT_EQ(Items(), QStringLiteral("a1,b1,a2,b2,x1"));
    Link();
    EXPECT_TRUE(detail->DetailMode());
    // With the master on order 1, only lines with OrderId 1 remain, in their stored order.
    EXPECT_EQ(Items(), QStringLiteral("a1,a2,x1"));
    EXPECT_EQ(detail->FieldByName("Item")->AsString(), QStringLiteral("a1"));   // the cursor on the first
    m->Next();
    EXPECT_EQ(Items(), QStringLiteral("b1,b2"));
    m->Next();
    EXPECT_EQ(Items(), QString());   // a master without details
    EXPECT_TRUE(detail->IsEmpty());

    detail->Append();
    // Append fills the detail key from the current master's Id (3) before anything else is set.
    EXPECT_EQ(detail->FieldByName("OrderId")->AsInteger(), 3);
    detail->FieldByName("Item")->SetAsString("c1");
    detail->Post();
    EXPECT_EQ(Items(), QStringLiteral("c1"));

    // a record moved to another master leaves this one's view and shows under the other
    m->First();
    ASSERT_EQ(Items(), QStringLiteral("a1,a2,x1"));
    detail->Locate("Item", Variant(QStringLiteral("a2")), {});
    detail->Edit();
    // Moving a2 to order 2 takes it out of order 1's view as soon as it is posted.
    detail->FieldByName("OrderId")->SetAsInteger(2);
    detail->Post();
    EXPECT_EQ(Items(), QStringLiteral("a1,x1"));
    m->Next();
    // Under order 2, a2 sits between b1 and b2, in the order the rows are stored, not the order
    // they were edited.
    EXPECT_EQ(Items(), QStringLiteral("b1,a2,b2"));
    m->Next();
    EXPECT_EQ(Items(), QStringLiteral("c1"));
    m->Prior();
    m->Prior();
    EXPECT_EQ(Items(), QStringLiteral("a1,x1"));
}

INSTANTIATE_TEST_SUITE_P(MastersAndIndexes, SelfSideTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()));

// A master's key of another kind than the detail's field matches the records whose value it
// spells, with an index over the detail field or without.
TEST_P(SelfSideTest, AMastersTextKeyMatchesTheNumbersItSpells)
{
    // Only the index flag is used; the master is always a table keyed by text.
    const bool index = std::get<1>(GetParam());
    auto* m = Create<TMemTableEh>(&owner);
    AddTextField(m, "Ref");
    m->Open();
    // "1" and "2" match orders 1 and 2, "x" spells no number, and " 2 " matches order 2 as well,
    // so the spaces around the digit do not stop the match.
    for (const char* ref : {"1", "2", "x", " 2 "})
        m->AppendRecord({Variant(ref)});
    src->SetDataSet(m);
    m->First();
    OpenLocalDetail(index);
    Link(QStringLiteral("Ref"), QStringLiteral("OrderId"));
    EXPECT_EQ(Items(), QStringLiteral("a1,a2,x1"));
    m->Next();
    EXPECT_EQ(Items(), QStringLiteral("b1,b2"));
    m->Next();
    EXPECT_EQ(Items(), QString());   // spells no number
    m->Next();
    EXPECT_EQ(Items(), QStringLiteral("b1,b2"));
}

TEST_F(MasterDetailTest, TwoKeyFieldsMatchTogetherAndInsertsTakeBoth)
{
    TDataSet* m = OpenMaster(false);
    OpenLocalDetail(false);
    // Both pairs must match: Id to OrderId and Region to Region.
    Link(QStringLiteral("Id;Region"), QStringLiteral("OrderId;Region"));
    EXPECT_EQ(Items(), QStringLiteral("a1,a2"));   // x1 is of order 1 but region 8
    // Insert fills both detail key fields from the master: order 1, region 7.
    detail->Insert();
    EXPECT_EQ(detail->FieldByName("OrderId")->AsInteger(), 1);
    EXPECT_EQ(detail->FieldByName("Region")->AsInteger(), 7);
    detail->Cancel();
    // Order 3 has region 8, and that is the region the appended line takes; it is then the
    // master's only line.
    m->Last();
    detail->Append();
    EXPECT_EQ(detail->FieldByName("Region")->AsInteger(), 8);
    detail->Post();
    EXPECT_EQ(detail->RecordCount(), 1);
}

TEST_F(MasterDetailTest, OnNewRecordSeesTheMastersValuesAlreadyInPlace)
{
    OpenMaster(false);
    OpenLocalDetail(false);
    Link();
    int seen = -1;
    // The handler reads OrderId while the new record is being set up; -1 would mean that it never
    // ran.
    detail->OnNewRecord = TDataSetNotifyEvent([&](TDataSet* ds) { seen = ds->FieldByName("OrderId")->AsInteger(); });
    detail->Append();
    // Seen as 1 shows that the master's key is already written when OnNewRecord fires.
    EXPECT_EQ(seen, 1);
    detail->Cancel();
}

TEST_F(MasterDetailTest, ClearingTheLinkShowsEveryRecordAndSettingItAgainFilters)
{
    TDataSet* m = OpenMaster(false);
    OpenLocalDetail(false);
    Link();
    m->Next();
    // With the master on order 2, clearing the master fields drops the restriction; setting them
    // again filters for order 2 at once.
    detail->SetMasterFields(QString());
    EXPECT_FALSE(detail->DetailMode());
    EXPECT_EQ(Items(), QStringLiteral("a1,b1,a2,b2,x1"));
    detail->SetMasterFields(QStringLiteral("Id"));
    EXPECT_EQ(Items(), QStringLiteral("b1,b2"));
    // Clearing the detail fields lifts the restriction just as clearing the master fields does.
    detail->SetDetailFields(QString());
    EXPECT_EQ(Items(), QStringLiteral("a1,b1,a2,b2,x1"));
    detail->SetDetailFields(QStringLiteral("OrderId"));
    // With both lists set again, removing the master source shows every record.
    detail->SetMasterSource(nullptr);
    EXPECT_EQ(Items(), QStringLiteral("a1,b1,a2,b2,x1"));
}

TEST_F(MasterDetailTest, SortingAndEmptyingTheDetailKeepTheRestrictionRight)
{
    TDataSet* m = OpenMaster(false);
    OpenLocalDetail(false);
    Link();
    // The sort applies within the restricted view and stays in force when the master moves.
    detail->SortByFields(QStringLiteral("Item DESC"));
    EXPECT_EQ(Items(), QStringLiteral("x1,a2,a1"));
    m->Next();
    EXPECT_EQ(Items(), QStringLiteral("b2,b1"));
    // EmptyTable removes every record, not only the visible ones, so order 1 is empty too.
    detail->EmptyTable();
    EXPECT_EQ(Items(), QString());
    m->Prior();
    EXPECT_EQ(Items(), QString());
    // The appended line takes order 1's key and is still there after the master leaves and
    // returns.
    detail->Append();
    detail->FieldByName("Item")->SetAsString("a9");
    detail->Post();
    m->Next();
    m->Prior();
    EXPECT_EQ(Items(), QStringLiteral("a9"));
}

TEST_F(MasterDetailTest, AReopenedDetailFiltersAtOnce)
{
    TDataSet* m = OpenMaster(true);
    OpenLocalDetail(false);
    Link();
    m->Next();
    detail->Close();
    // A detail reopened while the master is on order 2 shows order 2's lines without waiting for
    // the master to move.
    detail->Open();
    EXPECT_EQ(Items(), QStringLiteral("b1,b2"));
    detail->SetMasterDetailSide(mdsOnSelfAfterProviderEh);   // no driver: the local restriction stays
    EXPECT_EQ(Items(), QStringLiteral("b1,b2"));
}

// ---------------------------------------------------------------- bad input

TEST_F(MasterDetailTest, FieldsTheMasterOrTheDetailLackAreNamedAndNothingChanges)
{
    TDataSet* m = OpenMaster(true);
    OpenLocalDetail(true);
    Link();
    m->Next();
    // ErrorOf runs the call and returns the error text, or "<no error>" when nothing was raised.
    // The refused list names the unknown field and leaves the old list, the one-field data link
    // and the view as they were.
    const QString err = ErrorOf([&] { detail->SetMasterFields(QStringLiteral("Id;Nomer")); });
    EXPECT_TRUE(err.contains(QStringLiteral("Nomer"))) << err.toStdString();
    EXPECT_EQ(detail->MasterFields(), QStringLiteral("Id"));
    EXPECT_EQ(detail->MasterDataLink()->Fields().size(), 1u);
    EXPECT_EQ(Items(), QStringLiteral("b1,b2"));

    // "Order" is only a prefix of OrderId and is refused, so detail fields are matched by whole
    // name.
    const QString err2 = ErrorOf([&] { detail->SetDetailFields(QStringLiteral("Order")); });
    EXPECT_TRUE(err2.contains(QStringLiteral("Order"))) << err2.toStdString();
    EXPECT_EQ(detail->DetailFields(), QStringLiteral("OrderId"));
    // After the refusals, the master link still filters by the old fields.
    m->Prior();
    EXPECT_EQ(Items(), QStringLiteral("a1,a2,x1"));
}

TEST_F(MasterDetailTest, ATableCannotBeItsOwnMaster)
{
    OpenMaster(false);
    OpenLocalDetail(false);
    Link();
    auto* own = Create<TDataSource>(&owner);
    // A source over the detail itself, which would make the table its own master.
    own->SetDataSet(detail);
    // The refusal names the table, and the previous source and view stay in place.
    EXPECT_EQ(ErrorOf([&] { detail->SetMasterSource(own); }), QStringLiteral("Lines: Circular datalinks are not allowed"));
    EXPECT_EQ(detail->MasterSource(), src);
    EXPECT_EQ(Items(), QStringLiteral("a1,a2,x1"));
}

TEST_F(MasterDetailTest, ListsOfDifferentLengthAreRefusedNamingBoth)
{
    OpenMaster(false);
    OpenLocalDetail(false);
    Link();
    // Two master fields against one detail field; the message quotes both lists.
    const QString err = ErrorOf([&] { detail->SetMasterFields(QStringLiteral("Id;Region")); });
    EXPECT_TRUE(err.contains(QStringLiteral("\"Id;Region\"")) && err.contains(QStringLiteral("\"OrderId\""))) << err.toStdString();
    EXPECT_EQ(detail->MasterFields(), QStringLiteral("Id"));
    EXPECT_EQ(Items(), QStringLiteral("a1,a2,x1"));
    // Three detail fields against one master field are refused in the same way.
    EXPECT_NE(ErrorOf([&] { detail->SetDetailFields(QStringLiteral("OrderId;Region;Item")); }), QStringLiteral("<no error>"));
    EXPECT_EQ(detail->DetailFields(), QStringLiteral("OrderId"));

    // closed, the lists are still held against each other
    detail->Close();
    // The counts are compared even while the table is closed; after reopening, the old link still
    // filters.
    EXPECT_TRUE(ErrorOf([&] { detail->SetDetailFields(QStringLiteral("OrderId;Region")); }).contains(QStringLiteral("different numbers")));
    detail->Open();
    EXPECT_EQ(Items(), QStringLiteral("a1,a2,x1"));
}

TEST_F(MasterDetailTest, AClosedMasterEndsDetailModeAndAnEmptyMasterShowsNothing)
{
    TDataSet* m = OpenMaster(false);
    OpenLocalDetail(false);
    Link();
    m->Next();
    // Closing the master ends detail mode and shows every line; reopening it restores the
    // restriction for its first record.
    m->Close();
    EXPECT_FALSE(detail->DetailMode());
    EXPECT_EQ(Items(), QStringLiteral("a1,b1,a2,b2,x1"));
    m->Open();
    EXPECT_TRUE(detail->DetailMode());
    EXPECT_EQ(Items(), QStringLiteral("a1,a2,x1"));

    // a Null key is still a key: only the master without a record matches nothing
    static_cast<TMemTableEh*>(m)->EmptyTable();
    EXPECT_TRUE(m->IsEmpty());
    EXPECT_EQ(Items(), QString());
    EXPECT_TRUE(ErrorOf([&] { detail->Append(); }).contains(QStringLiteral("no current record")));
    EXPECT_EQ(detail->State(), dsBrowse);
}

TEST_F(MasterDetailTest, AnEditOfTheDetailIsPostedBeforeTheMasterMoves)
{
    TDataSet* m = OpenMaster(false);
    OpenLocalDetail(true);
    Link();
    // The edit is still open when the master moves; moving posts it, so the detail is back in
    // browse and the new value is kept.
    detail->Edit();
    detail->FieldByName("Item")->SetAsString("a1*");
    m->Next();
    EXPECT_EQ(detail->State(), dsBrowse);
    EXPECT_EQ(Items(), QStringLiteral("b1,b2"));
    m->Prior();
    EXPECT_EQ(Items(), QStringLiteral("a1*,a2,x1"));

    // a post that fails keeps the master where it was and the edit open
    detail->FieldByName("Item")->SetRequired(true);
    detail->Append();
    detail->FieldByName("Region")->SetAsInteger(5);
    // The failed post stops the move: the master stays on order 1 and the insert stays open with
    // its key, until Cancel lets the master move again.
    EXPECT_NE(ErrorOf([&] { m->Next(); }), QStringLiteral("<no error>"));
    EXPECT_EQ(m->FieldByName("Id")->AsInteger(), 1);
    EXPECT_EQ(detail->State(), dsInsert);
    EXPECT_EQ(detail->FieldByName("OrderId")->AsInteger(), 1);
    detail->Cancel();
    m->Next();
    EXPECT_EQ(Items(), QStringLiteral("b1,b2"));
}

TEST(SortedVarlistTest, KeepsValuesInOrderAndRefusesValuesThatCannotBeCompared)
{
    // Null sorts ahead of numbers, so adding 5, 1, 3 and Null gives Null, 1, 3, 5.
    TSortedVarlistEh l;
    for (int v : {5, 1, 3})
        l.Add(new TSortedVarItemEh(Variant(v)));
    l.Add(new TSortedVarItemEh(Variant::Null()));
    ASSERT_EQ(l.Count(), 4);
    EXPECT_TRUE(l.Items(0)->Value.IsNull());
    EXPECT_EQ(l.Items(1)->Value.AsInteger(), 1);
    EXPECT_EQ(l.Items(3)->Value.AsInteger(), 5);
    int at = -1;
    // 3 is found at index 2, after Null and 1.
    EXPECT_TRUE(l.FindKeyValueIndex(Variant(3), at));
    EXPECT_EQ(at, 2);
    // For a missing value the result is false, and the index is where it would go: 4 belongs at 3,
    // before 5.
    EXPECT_FALSE(l.FindKeyValueIndex(Variant(4), at));
    EXPECT_EQ(at, 3);
    // An array cannot be compared with the stored values; the message Contains raises names
    // FindKeyValueIndex, so Contains searches through it.
    EXPECT_EQ(ErrorOf([&] { l.Contains(VarArrayOf({Variant(1), Variant(2)})); }),
              QStringLiteral("TSortedVarlistEh.FindKeyValueIndex: values is not comparable."));
}

// ---------------------------------------------------------------- through the provider

class ProviderSideTest : public MasterDetailTest {
protected:
    // The provider query, the driver over it, and a count of the provider's opens, which is how
    // many times lines were read from the server.
    TADOQuery* lines = nullptr;
    TDataSetDriverEh* drv = nullptr;
    int opens = 0;

    void SetUp() override
    {
        MasterDetailTest::SetUp();
        // The :Id parameter takes the value of the master field of the same name.
        lines = Q(QStringLiteral("LinesQ"), {QStringLiteral("SELECT LineId, OrderId, Item FROM Lines WHERE OrderId = :Id ORDER BY LineId")});
        lines->SetCursorType(ctStatic);
        lines->AfterOpen = TDataSetNotifyEvent([this](TDataSet*) { ++opens; });
        drv = Create<TDataSetDriverEh>(&owner);
        drv->SetProviderDataSet(lines);
        // LineId identifies each row when changes are written back through the provider.
        drv->SetKeyFields(QStringLiteral("LineId"));
        detail->SetDataDriver(drv);
        // Every row is read at open; the on-demand test turns this off.
        detail->SetFetchAllOnOpen(true);
    }
};

TEST_F(ProviderSideTest, TheProviderIsQueriedWithEachMastersKey)
{
    TDataSet* m = OpenMaster(true);
    // In this mode the provider is reopened with each new master key.
    detail->SetMasterDetailSide(mdsOnProviderEh);
    Link();
    detail->Open();
    EXPECT_EQ(Items(), QStringLiteral("a1,a2,x1"));
    EXPECT_EQ(opens, 1);
    m->Next();
    EXPECT_EQ(Items(), QStringLiteral("b1,b2"));
    // The store holds only the current master's rows, so order 1's lines were dropped on the move.
    EXPECT_EQ(detail->RecordsStore()->RecordsList()->Count(), 2);   // only this master's rows
    EXPECT_EQ(opens, 2);

    // a change of a field that is not the key reads nothing again
    m->Edit();
    m->FieldByName("Name")->SetAsString("second*");
    m->Post();
    // Editing Name leaves the key unchanged, so the provider is not reopened.
    EXPECT_EQ(opens, 2);

    detail->Append();
    EXPECT_EQ(detail->FieldByName("OrderId")->AsInteger(), 2);
    detail->FieldByName("Item")->SetAsString("b3");
    detail->Post();
    // The post went through the provider to the server: OrderId 2 came from the master, and
    // IDENTITY gave LineId 6, after the five seeded lines.
    EXPECT_EQ(Db().last(), QStringLiteral("6|2|b3"));

    m->Next();
    EXPECT_EQ(Items(), QString());
    m->First();
    EXPECT_EQ(Items(), QStringLiteral("a1,a2,x1"));
}

TEST_F(ProviderSideTest, AnEditPendingWhenTheMasterMovesReachesTheProviderFirst)
{
    TDataSet* m = OpenMaster(true);
    detail->SetMasterDetailSide(mdsOnProviderEh);
    Link();
    detail->Open();
    detail->Edit();
    detail->FieldByName("Item")->SetAsString("a1*");
    m->Next();
    // The pending edit reached the server before the provider was reopened for order 2.
    EXPECT_EQ(Db().first(), QStringLiteral("1|1|a1*"));
    EXPECT_EQ(Items(), QStringLiteral("b1,b2"));
}

TEST_F(ProviderSideTest, AMasterRecordWithTheSameKeyDoesNotReopenTheDetail)
{
    auto* m = static_cast<TMemTableEh*>(OpenMaster(false));
    // A fourth master record repeats Id 2, so records 2 and 4 share a key.
    m->AppendRecord({Variant(2), Variant(9), Variant(QStringLiteral("second again"))});
    m->SetRecNo(2);
    detail->SetMasterDetailSide(mdsOnProviderEh);
    Link();
    detail->Open();
    ASSERT_EQ(Items(), QStringLiteral("b1,b2"));
    const int before = opens;
    m->SetRecNo(4);
    // Moving between two records with the same key leaves the open count and the view unchanged.
    EXPECT_EQ(opens, before);
    EXPECT_EQ(Items(), QStringLiteral("b1,b2"));
}

TEST_F(ProviderSideTest, ReadingOncePerMasterValueKeepsWhatWasReadAndFiltersIt)
{
    TDataSet* m = OpenMaster(true);
    // In this mode the provider runs once per distinct master value; its rows pile up in the store
    // and are filtered in memory.
    detail->SetMasterDetailSide(mdsOnSelfAfterProviderEh);
    Link();
    detail->Open();
    EXPECT_EQ(Items(), QStringLiteral("a1,a2,x1"));
    m->Next();
    EXPECT_EQ(Items(), QStringLiteral("b1,b2"));
    m->Prior();
    EXPECT_EQ(Items(), QStringLiteral("a1,a2,x1"));
    EXPECT_EQ(opens, 2);   // A and B, A again from memory
    // Both reads stay in the store, 3 lines plus 2, and the two master values are remembered.
    EXPECT_EQ(detail->RecordsStore()->RecordsList()->Count(), 5);
    EXPECT_EQ(detail->MasterValList().Count(), 2);

    detail->Append();
    EXPECT_EQ(detail->FieldByName("OrderId")->AsInteger(), 1);
    detail->Cancel();

    // a reopened table asks for every master value again
    detail->Close();
    // Closing forgets the values that were read, so reopening queries order 1 again and the open
    // count rises to 3.
    EXPECT_EQ(detail->MasterValList().Count(), 0);
    detail->Open();
    EXPECT_EQ(Items(), QStringLiteral("a1,a2,x1"));
    EXPECT_EQ(opens, 3);
}

TEST_F(ProviderSideTest, AProviderParameterTheMasterLacksIsAnError)
{
    OpenMaster(true);
    lines->SQL()->Clear();
    // :OrderNo names no master field, so the provider cannot be given a value for it.
    lines->SQL()->Add(QStringLiteral("SELECT LineId, OrderId, Item FROM Lines WHERE OrderId = :OrderNo"));
    detail->SetMasterDetailSide(mdsOnProviderEh);
    Link();
    EXPECT_TRUE(ErrorOf([&] { detail->Open(); }).contains(QStringLiteral("OrderNo")));
    // The failed Open names the parameter and leaves the table closed.
    EXPECT_FALSE(detail->Active());
}

TEST_F(ProviderSideTest, TheLinkComesFromAFormResource)
{
    const QByteArray form = QStringLiteral(R"(object OrdersDM: TDataModule
  object OrdersQ: TADOQuery
    CursorType = ctStatic
    SQL.Strings = (
      'SELECT Id, Region, Name FROM Orders ORDER BY Id')
  end
  object OrdersDS: TDataSource
    DataSet = OrdersQ
  end
  object LinesFQ: TADOQuery
    CursorType = ctStatic
    SQL.Strings = (
      'SELECT LineId, OrderId, Item FROM Lines WHERE OrderId = :Id')
  end
  object LinesDrv: TDataSetDriverEh
    ProviderDataSet = LinesFQ
  end
  object LinesMT: TMemTableEh
    DataDriver = LinesDrv
    DetailFields = 'OrderId'
    FetchAllOnOpen = True
    MasterDetailSide = mdsOnProviderEh
    MasterFields = 'Id'
    MasterSource = OrdersDS
  end
end
)").toUtf8();
    // The classes are registered so that reading the form can create each object by its class
    // name.
    RegisterClasses<TDataModule, TADOQuery, TDataSource, TDataSetDriverEh, TMemTableEh>();
    auto* dm = Create<TDataModule>(&owner);
    ReadComponentRes(form, dm, QStringLiteral("OrdersDM"));
    auto* orders = dynamic_cast<TADOQuery*>(dm->FindComponent(QStringLiteral("OrdersQ")));
    auto* linesQ = dynamic_cast<TADOQuery*>(dm->FindComponent(QStringLiteral("LinesFQ")));
    auto* mt = dynamic_cast<TMemTableEh*>(dm->FindComponent(QStringLiteral("LinesMT")));
    ASSERT_TRUE(orders && linesQ && mt);
    EXPECT_EQ(mt->MasterDetailSide(), mdsOnProviderEh);
    EXPECT_EQ(mt->MasterSource(), dm->FindComponent(QStringLiteral("OrdersDS")));
    // The form sets no connection, so both queries get theirs after loading.
    orders->SetConnection(conn);
    linesQ->SetConnection(conn);
    orders->Open();
    // The master is on order 2 before the detail opens, so its first read is for Id 2.
    orders->Next();
    mt->Open();
    QStringList items;
    // The detail's cursor is walked directly here, because the fixture's helpers read the
    // fixture's own detail table.
    for (mt->First(); !mt->Eof(); mt->Next())
        items << mt->FieldByName("Item")->AsString();
    EXPECT_EQ(items.join(u','), QStringLiteral("b1,b2"));
}

} // namespace

namespace {

// A job closes and opens the master again with its controls disabled, so its fields are made
// anew unheard of: the detail reads the master's new fields, not the freed ones.
TEST_F(MasterDetailTest, AMasterReopenedWhileItsControlsAreDisabledIsReadThroughItsNewFields)
{
    TDataSet* master = OpenMaster(true);
    OpenLocalDetail(false);
    Link();
    ASSERT_EQ(Items(), QStringLiteral("a1,a2,x1"));
    // While its controls are disabled, the master's close, reopen and move are not passed on, so
    // the detail keeps order 1's view.
    master->DisableControls();
    master->Close();
    master->Open();
    master->Next();
    EXPECT_EQ(Items(), QStringLiteral("a1,a2,x1"));
    // Enabling the controls brings the detail up to date with the master's current record, order
    // 2, read through the master's new field objects.
    master->EnableControls();
    EXPECT_EQ(Items(), QStringLiteral("b1,b2"));
    master->Next();
    EXPECT_EQ(Items(), QString());
    detail->Append();
    // The new record's key comes from the fields the master has now, order 3.
    EXPECT_EQ(detail->FieldByName("OrderId")->AsInteger(), 3);
    detail->Cancel();
}

}  // namespace

// The table's own filter, a standing sort order and a master freed under it, beside the link.
TEST_F(MasterDetailTest, TheTablesOwnFilterAppliesBesideTheMastersKey)
{
    TDataSet* m = OpenMaster(false);
    OpenLocalDetail(true);
    Link();
    // The filter is applied together with the master key: order 1 leaves only x1, which is in
    // region 8, and order 2 leaves nothing.
    detail->SetFilter(QStringLiteral("Region = 8"));
    detail->SetFiltered(true);
    EXPECT_EQ(Items(), QStringLiteral("x1"));
    m->Next();
    EXPECT_EQ(Items(), QString());
    detail->SetFiltered(false);
    EXPECT_EQ(Items(), QStringLiteral("b1,b2"));
}

TEST_F(MasterDetailTest, AStandingSortOrderOrdersTheDetailAndARecordMovedToAnotherMasterLeaves)
{
    TDataSet* m = OpenMaster(false);
    OpenLocalDetail(true);
    // The sort order is set before the link and holds across master moves and new records.
    detail->SetSortOrder(QStringLiteral("Item DESC"));
    Link();
    EXPECT_EQ(Items(), QStringLiteral("x1,a2,a1"));
    m->Next();
    EXPECT_EQ(Items(), QStringLiteral("b2,b1"));
    detail->Append();
    detail->FieldByName("Item")->SetAsString("b5");
    detail->Post();
    // The new line sorts first in descending order, and RecordCount counts only the lines in view.
    EXPECT_EQ(Items(), QStringLiteral("b5,b2,b1"));
    EXPECT_EQ(detail->RecordCount(), 3);
    detail->First();
    EXPECT_EQ(detail->FieldByName("Item")->AsString(), "b5");
    detail->Edit();
    detail->FieldByName("OrderId")->SetAsInteger(1);
    detail->Post();
    EXPECT_EQ(Items(), QStringLiteral("b2,b1"));
    m->Prior();
    // Moving b5 to order 1 takes it out of order 2's view; under order 1 it sorts between x1 and
    // a2.
    EXPECT_EQ(Items(), QStringLiteral("x1,b5,a2,a1"));
}

TEST_F(MasterDetailTest, AFreedMasterEndsDetailMode)
{
    TDataSet* m = OpenMaster(false);
    OpenLocalDetail(false);
    Link();
    // Freeing the master dataset ends detail mode; freeing the source clears MasterSource.
    delete m;
    EXPECT_FALSE(detail->DetailMode());
    EXPECT_EQ(Items(), QStringLiteral("a1,b1,a2,b2,x1"));
    delete src;
    // Cleared so that the fixture no longer holds the deleted source.
    src = nullptr;
    EXPECT_EQ(detail->MasterSource(), nullptr);
}

// Aggregate fields total the rows of the current master only.
TEST_F(MasterDetailTest, AggregatesTotalTheCurrentMastersRows)
{
    TDataSet* m = OpenMaster(false);
    AddIntField(detail, "LineId");
    AddIntField(detail, "OrderId");
    AddIntField(detail, "Region");
    AddTextField(detail, "Item");
    // The definitions are refreshed from the structure and fields are created from them, so the
    // aggregate fields can sit beside real data fields.
    detail->FieldDefs()->Update();
    for (int i = 0; i < detail->FieldDefs()->Count(); ++i)
        detail->FieldDefs()->Items(i)->CreateField(&owner);
    auto* sum = Create<TAggregateField>(&owner);
    sum->SetFieldName("Total");
    sum->SetExpression("SUM(LineId)");
    sum->SetActive(true);
    sum->SetDataSet(detail);
    auto* cnt = Create<TAggregateField>(&owner);
    cnt->SetFieldName("Rows");
    cnt->SetExpression("COUNT(*)");
    cnt->SetActive(true);
    cnt->SetDataSet(detail);
    // The aggregate fields are attached and activated before Open.
    detail->SetAggregatesActive(true);
    detail->Open();
    for (int i = 1; i <= 5; ++i)
        detail->AppendRecord({Variant(i), Variant(i % 2 ? 1 : 2), Variant(7), Variant(QStringLiteral("i%1").arg(i))});
    detail->First();
    EXPECT_EQ(sum->AsString() + " " + cnt->AsString(), "15 5");
    Link();
    EXPECT_EQ(sum->AsString() + " " + cnt->AsString(), "9 3");
    m->Next();
    EXPECT_EQ(sum->AsString() + " " + cnt->AsString(), "6 2");
    m->Next();
    // no rows: no current record to read the totals through
    EXPECT_TRUE(sum->IsNull());
    EXPECT_TRUE(cnt->IsNull());
    m->First();
    detail->Append();
    detail->FieldByName("LineId")->SetAsInteger(10);
    detail->Post();
    // LineId 10 appended under order 1 gives 9+10=19 over 4 rows.
    EXPECT_EQ(sum->AsString() + " " + cnt->AsString(), "19 4");
}

// A refresh reads the current master's rows anew, whichever master the provider ran for last;
// the rows of the others are read again when their masters are visited.
TEST_F(ProviderSideTest, ARefreshReadsTheCurrentMastersRowsAndTheOthersAgainWhenVisited)
{
    TDataSet* m = OpenMaster(true);
    detail->SetMasterDetailSide(mdsOnSelfAfterProviderEh);
    Link();
    detail->Open();
    m->Next();
    EXPECT_EQ(Items(), QStringLiteral("b1,b2"));
    m->Prior();
    EXPECT_EQ(Items(), QStringLiteral("a1,a2,x1"));
    conn->Execute(QStringLiteral("INSERT INTO Lines(OrderId, Region, Item) VALUES (1, 7, 'a3')"));
    // The refresh rereads the current master's lines, so a3 appears under order 1.
    detail->Refresh();
    EXPECT_EQ(Items(), QStringLiteral("a1,a2,x1,a3"));
    m->Next();
    EXPECT_EQ(Items(), QStringLiteral("b1,b2"));
    detail->Refresh();
    EXPECT_EQ(Items(), QStringLiteral("b1,b2"));
    m->Prior();
    // Order 1's refreshed lines, a3 included, come back from memory after the visit to order 2.
    EXPECT_EQ(Items(), QStringLiteral("a1,a2,x1,a3"));
}

TEST_F(ProviderSideTest, ARefreshThroughTheProviderReadsTheCurrentMastersRows)
{
    TDataSet* m = OpenMaster(true);
    detail->SetMasterDetailSide(mdsOnProviderEh);
    Link();
    detail->Open();
    m->Next();
    EXPECT_EQ(Items(), QStringLiteral("b1,b2"));
    conn->Execute(QStringLiteral("INSERT INTO Lines(OrderId, Region, Item) VALUES (2, 7, 'b3')"));
    // A refresh in provider mode reruns the query with the current key, 2, and picks up b3.
    detail->Refresh();
    EXPECT_EQ(Items(), QStringLiteral("b1,b2,b3"));
    m->Prior();
    EXPECT_EQ(Items(), QStringLiteral("a1,a2,x1"));
}

// Rows read as the cursor comes to them, per master value and after a refresh.
TEST_F(ProviderSideTest, RowsReadOnDemandFollowTheMasterAndARefresh)
{
    // Switched off before Open, so lines are read only as the cursor reaches them.
    detail->SetFetchAllOnOpen(false);
    TDataSet* m = OpenMaster(true);
    detail->SetMasterDetailSide(mdsOnSelfAfterProviderEh);
    Link();
    detail->Open();
    // The walk steps the cursor with First, Next and Eof, which is what reads the rows on demand.
    auto walk = [&] {
        QStringList s;
        for (detail->First(); !detail->Eof(); detail->Next())
            s << detail->FieldByName("Item")->AsString();
        return s.join(u',');
    };
    EXPECT_EQ(walk(), QStringLiteral("a1,a2,x1"));
    m->Next();
    EXPECT_EQ(walk(), QStringLiteral("b1,b2"));
    m->Prior();
    EXPECT_EQ(walk(), QStringLiteral("a1,a2,x1"));
    detail->Refresh();
    EXPECT_EQ(walk(), QStringLiteral("a1,a2,x1"));
    m->Next();
    EXPECT_EQ(walk(), QStringLiteral("b1,b2"));
}
