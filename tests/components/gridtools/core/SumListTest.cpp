// The footer totals engine over an in-memory table and over an ADO query: full passes,
// per-record adjustments, the dataset's own handlers, filters, masters, virtual records.
#include "components/gridtools/core/DBSumLst.h"
#include "support/ArrayDataSet.h"
#include "support/DBGridFixtures.h"

#include <thread>

using namespace testsupport;

void PrintTo(const Currency& Value, std::ostream* Out) { *Out << Value.Value; }

namespace {

Currency Raw(int64_t Value) { return Currency::FromRaw(Value); }

// Sum of Sum, average of Sum, record count, count of non-null Sum: the fixture's rows are
// 10.5, 20 and null.
template <class Regime>
class SumListRegimes : public Regime {
public:
    std::unique_ptr<TDBSumListProducer> sums = CreateUnique<TDBSumListProducer>(static_cast<TComponent*>(nullptr));
    TDBSum* sum = nullptr;
    TDBSum* avg = nullptr;
    TDBSum* records = nullptr;
    TDBSum* filled = nullptr;
    int changes = 0;

    void SetUp() override
    {
        Regime::SetUp();
        sum = Add(goSum, QStringLiteral("Sum"));
        avg = Add(goAvg, QStringLiteral("Sum"));
        records = Add(goCount, QString());
        filled = Add(goCount, QStringLiteral("Sum"));
        sums->SumListChanged = [this](TObject*) { ++changes; };
        sums->SetDataSet(this->DataSet());
    }
    void TearDown() override
    {
        sums.reset();
        Regime::TearDown();
    }
    TDBSum* Add(TGroupOperation Op, const QString& Field)
    {
        TDBSum* item = sums->SumCollection()->Add();
        item->SetGroupOperation(Op);
        item->SetFieldName(Field);
        return item;
    }
    // Moves to the row with that code.
    void Go(int Code)
    {
        ASSERT_TRUE(this->DataSet()->Locate(QStringLiteral("Code"), Variant(Code), TLocateOptions()));
    }
    void SetSum(int Code, const Variant& Value)
    {
        Go(Code);
        this->DataSet()->Edit();
        this->DataSet()->FieldByName(QStringLiteral("Sum"))->SetValue(Value);
        this->DataSet()->Post();
    }
    void Expect(int64_t Sum, int64_t Avg, int64_t Records, int64_t Filled)
    {
        EXPECT_EQ(sum->SumValue(), Raw(Sum));
        EXPECT_EQ(avg->SumValue(), Raw(Avg));
        EXPECT_EQ(records->SumValue(), Raw(Records));
        EXPECT_EQ(filled->SumValue(), Raw(Filled));
    }
};

using Regimes = ::testing::Types<DBGridOverMemTable, DBGridOverAdoQuery>;
TYPED_TEST_SUITE(SumListRegimes, Regimes);

TYPED_TEST(SumListRegimes, AFullPassTotalsSumsAveragesAndCounts)
{
    this->Expect(305000, 152500, 30000, 20000);
    EXPECT_GT(this->changes, 0);
    // The full pass keeps the cursor where it was.
    EXPECT_EQ(this->DataSet()->FieldByName(QStringLiteral("Code"))->AsInteger(), 1);
}

TYPED_TEST(SumListRegimes, EditsInsertsAndDeletesAdjustTheTotalsByTheRecord)
{
    // 10.5 to null and back.
    this->SetSum(1, Variant::Null());
    this->Expect(200000, 200000, 30000, 10000);
    this->SetSum(1, Variant(10.5));
    this->Expect(305000, 152500, 30000, 20000);

    // A new record with 4.5, and one with nothing.
    AddDBGridRow(this->DataSet(), 4, QStringLiteral("Дельта"), Variant(4.5), QStringLiteral("B"));
    this->Expect(350000, 116667, 40000, 30000);
    AddDBGridRow(this->DataSet(), 5, QStringLiteral("Эпсилон"), Variant::Null(), QStringLiteral("B"));
    this->Expect(350000, 116667, 50000, 30000);

    const int before = this->changes;
    this->Go(5);
    this->DataSet()->Delete();
    this->Expect(350000, 116667, 40000, 30000);
    EXPECT_GT(this->changes, before);
    this->Go(4);
    this->DataSet()->Delete();
    this->Go(2);
    this->DataSet()->Delete();
    this->Expect(105000, 105000, 20000, 10000);
    // The last value gone: an average of nothing is 0.
    this->Go(1);
    this->DataSet()->Delete();
    this->Expect(0, 0, 10000, 0);
}

// A new record's default value is in the record before it is posted: the post counts it.
TYPED_TEST(SumListRegimes, ARecordInsertedWithADefaultValueCountsOnceItIsPosted)
{
    this->DataSet()->OnNewRecord = [](TDataSet* DS) { DS->FieldByName(QStringLiteral("Sum"))->SetAsFloat(2.0); };
    AddDBGridRow(this->DataSet(), 4, QStringLiteral("Дельта"), Variant(2.0), QStringLiteral("B"));
    this->Expect(325000, 108333, 40000, 30000);
    this->DataSet()->Append();
    this->DataSet()->Cancel();
    this->Expect(325000, 108333, 40000, 30000);
}

TYPED_TEST(SumListRegimes, ClosingZeroesTheTotalsAndOpeningRecalculates)
{
    this->DataSet()->Close();
    this->Expect(0, 0, 0, 0);
    this->DataSet()->Open();
    this->Expect(305000, 152500, 30000, 20000);
}

TYPED_TEST(SumListRegimes, TheDatasetsOwnHandlersKeepRunningAndComeBack)
{
    this->sums->SetActive(false);
    int posts = 0;
    int deletes = 0;
    TDataSet* ds = this->DataSet();
    Currency atPost;
    ds->AfterPost = [&](TDataSet*) {
        atPost = this->sum->SumValue();
        ++posts;
    };
    ds->BeforeDelete = [&](TDataSet*) {
        // ... and not yet when it hears of a delete.
        EXPECT_EQ(this->records->SumValue(), Raw(30000));
        ++deletes;
    };
    this->sums->SetActive(true);
    this->SetSum(2, Variant(21.0));
    this->Go(3);
    ds->Delete();
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(deletes, 1);
    // The totals are already adjusted when the application hears of the post.
    EXPECT_EQ(atPost, Raw(315000));

    this->sums->SetActive(false);
    this->Expect(0, 0, 0, 0);
    EXPECT_TRUE(ds->AfterPost.Assigned());
    EXPECT_FALSE(ds->AfterEdit.Assigned());
    this->SetSum(2, Variant(22.0));
    EXPECT_EQ(posts, 2);
}

TYPED_TEST(SumListRegimes, ReplacingTheDatasetMovesTheTotals)
{
    auto* other = MakeDBGridTable(this->form.get());
    AddDBGridRow(other, 7, QStringLiteral("Дзета"), Variant(1.25), QStringLiteral("A"));
    this->sums->SetDataSet(other);
    this->Expect(12500, 12500, 10000, 10000);
    EXPECT_FALSE(this->DataSet()->AfterPost.Assigned());
    EXPECT_TRUE(other->AfterPost.Assigned());
    this->sums->SetDataSet(nullptr);
    this->Expect(0, 0, 0, 0);
    EXPECT_FALSE(other->AfterPost.Assigned());
}

// A handler the application puts in after the totals took the event over is the application's:
// stopping the totals leaves it where it is.
TYPED_TEST(SumListRegimes, AHandlerPutInLaterStaysWhenTheTotalsStop)
{
    TDataSet* ds = this->DataSet();
    int later = 0;
    const TDataSetNotifyEvent own = [&](TDataSet*) { ++later; };
    ds->AfterPost = own;
    this->sums->SetActive(false);
    EXPECT_EQ(ds->AfterPost, own);
    EXPECT_FALSE(ds->AfterEdit.Assigned());
    this->SetSum(2, Variant(21.0));
    EXPECT_EQ(later, 1);
}

// Text fields sum and average the numbers they spell, written with the locale's mark or a dot;
// texts that spell none count as null.
TYPED_TEST(SumListRegimes, TextsThatSpellNumbersAreSummedAndAveraged)
{
    TDataSet* ds = this->DataSet();
    auto setKind = [&](int Code, const char* Kind) {
        this->Go(Code);
        ds->Edit();
        ds->FieldByName(QStringLiteral("Kind"))->SetAsString(QString::fromUtf8(Kind));
        ds->Post();
    };
    setKind(1, "12.5");
    setKind(2, "7,5");
    setKind(3, "A");
    TDBSum* sum = this->Add(goSum, QStringLiteral("Kind"));
    TDBSum* avg = this->Add(goAvg, QStringLiteral("Kind"));
    TDBSum* count = this->Add(goCount, QStringLiteral("Kind"));
    auto expect = [&](int64_t Sum, int64_t Avg, int64_t Count) {
        EXPECT_EQ(sum->SumValue(), Raw(Sum));
        EXPECT_EQ(avg->SumValue(), Raw(Avg));
        EXPECT_EQ(count->SumValue(), Raw(Count));
    };
    expect(200000, 100000, 30000);
    setKind(2, "1,5");
    expect(140000, 70000, 30000);
    setKind(3, " 2 ");
    expect(160000, 53333, 30000);
    setKind(1, "x");
    expect(35000, 17500, 30000);
    this->Go(3);
    ds->Delete();
    expect(15000, 15000, 20000);
    // the same from a full pass
    ds->Close();
    ds->Open();
    expect(15000, 15000, 20000);
}

// ---------------------------------------------------------------- fixed-point arithmetic

TEST(SumListArithmetic, RoundingTiesGoToEvenOnTheWholeNewTotal)
{
    struct Case {
        int64_t Total;
        double Field;
        int64_t Expected;
    } cases[] = {
        {0, 0.03125, 312},   // 312.5
        {1, 0.03125, 314},   // 313.5
        {0, 0.09375, 938},   // 937.5
        {0, -0.03125, -312},
        {305000, 10.5, 410000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddToTotalEh(Raw(c.Total), c.Field), Raw(c.Expected)) << c.Total << " + " << c.Field;
    EXPECT_EQ(SubFromTotalEh(Raw(410000), 10.5), Raw(305000));
}

TEST(SumListArithmetic, ATotalBeyondTheRangeRaisesInsteadOfWrapping)
{
    const Currency nearTop = Raw(INT64_MAX - 5000);
    EXPECT_THROW(AddToTotalEh(nearTop, 1.0), EOverflow);
    EXPECT_THROW(SubFromTotalEh(Raw(INT64_MIN + 5000), 1.0), EOverflow);
    EXPECT_THROW(AddToTotalEh(Currency(), 1e300), EOverflow);
    EXPECT_EQ(AddToTotalEh(nearTop, 0.25), Raw(INT64_MAX - 2500));
}

class SumListOverflow : public DBGridOverMemTable {};

TEST_F(SumListOverflow, TotalsThatOverflowRaiseOnThePost)
{
    auto sums = CreateUnique<TDBSumListProducer>(static_cast<TComponent*>(nullptr));
    TDBSum* item = sums->SumCollection()->Add();
    item->SetFieldName(QStringLiteral("Sum"));
    sums->SetDataSet(table);
    table->Edit();
    table->FieldByName(QStringLiteral("Sum"))->SetAsFloat(9.0e14);
    EXPECT_NO_THROW(table->Post());
    table->Next();
    table->Edit();
    table->FieldByName(QStringLiteral("Sum"))->SetAsFloat(9.0e14);
    EXPECT_THROW(table->Post(), EOverflow);
    sums.reset();
}

// ---------------------------------------------------------------- the in-memory table

class SumListOverMemTable : public SumListRegimes<DBGridOverMemTable> {
public:
    // A master of rows A and B, to which the table is linked by Kind.
    TMemTableEh* LinkToMaster()
    {
        auto* master = MakeDBGridTable(form.get());
        AddDBGridRow(master, 1, QStringLiteral("A"), Variant(0.0), QStringLiteral("A"));
        AddDBGridRow(master, 2, QStringLiteral("B"), Variant(0.0), QStringLiteral("B"));
        auto* masterSource = Create<TDataSource>(form.get());
        masterSource->SetDataSet(master);
        table->SetMasterSource(masterSource);
        table->SetMasterFields(QStringLiteral("Kind"));
        table->SetDetailFields(QStringLiteral("Kind"));
        return master;
    }
};

TEST_F(SumListOverMemTable, AveragesAfterATablePassKeepTheirRunningSumAndCount)
{
    // The table answered the totals; the edit that follows builds on its sum and count.
    EXPECT_EQ(avg->SumValueAsSum(), Raw(305000));
    EXPECT_EQ(avg->NotNullRecordCount(), 2);
    SetSum(3, Variant(3.0));
    EXPECT_EQ(avg->SumValue(), Raw(111667));
    EXPECT_EQ(avg->NotNullRecordCount(), 3);
}

// An average that falls half-way between two ten-thousandths rounds to even whichever way it is
// computed, from the table's pass as from the edits: 0,17 over eight records is 0,0212 (the
// doubles' quotient lies just above the half), 1,39 over eight 0,1738.
TEST_F(SumListOverMemTable, AnAverageHalfWayRoundsToEvenFromTheTablesPassAsFromTheEdits)
{
    for (auto [first, average] : {std::pair{0.17, 212}, {1.39, 1738}}) {
        table->EmptyTable();
        for (int code = 1; code <= 8; ++code)
            AddDBGridRow(table, code, QStringLiteral("Р"), Variant(code == 1 ? first : 0.0), QStringLiteral("A"));
        EXPECT_EQ(avg->SumValue(), Raw(average)) << first;
        sums->RecalcAll();
        EXPECT_EQ(avg->SumValue(), Raw(average)) << first;
    }
}

TEST_F(SumListOverMemTable, AFilterChangeRecalculatesAtOnceAndPlainScrollsDoNot)
{
    int recalcs = 0;
    sums->OnRecalcAll = [&](TObject*) { ++recalcs; };
    table->Next();
    EXPECT_EQ(recalcs, 0);

    table->SetFilter(QStringLiteral("Kind = 'A'"));
    table->SetFiltered(true);
    Expect(105000, 105000, 20000, 10000);
    // Only the text changes: still noticed.
    table->SetFilter(QStringLiteral("Kind = 'B'"));
    Expect(200000, 200000, 10000, 10000);
    const int before = recalcs;
    table->First();
    table->Last();
    EXPECT_EQ(recalcs, before);
}

// A total read record by record (texts read as amounts here, a calculated field alike) waits while
// the filter is being changed and is counted once the table is moved (a grid asks on the data
// change that follows): the record the cursor was on may be hidden by then, and the pass ends on
// the first record shown instead of failing the filter.
TEST_F(SumListOverMemTable, AFilterThatHidesTheCurrentRecordRecalculatesATotalReadRecordByRecord)
{
    AddDBGridRow(table, 4, QStringLiteral("12,5"), Variant(1.0), QStringLiteral("B"));
    AddDBGridRow(table, 5, QStringLiteral("7"), Variant(2.0), QStringLiteral("A"));
    TDBSum* texts = Add(goSum, QStringLiteral("Name"));
    TMemTableFilterItemEh* extra = nullptr;
    const struct {
        const char* What;
        std::function<void()> Hide, Show;
    } cases[] = {
        {"the table's filter",
         [&] {
             table->SetFilter(QStringLiteral("Kind = 'A'"));
             table->SetFiltered(true);
         },
         [&] { table->SetFiltered(false); }},
        {"a filter of the table's own (the grid's search)",
         [&] {
             extra = table->AddExtraFilter(QString(), [](TDataSet* DS, bool& Accept) {
                 Accept = DS->FieldByName(QStringLiteral("Kind"))->AsString() == QStringLiteral("A");
             });
         },
         [&] { table->RemoveExtraFilter(extra); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Go(4);
        EXPECT_EQ(texts->SumValue(), Raw(195000));
        ASSERT_NO_THROW(c.Hide());
        ASSERT_NO_THROW(table->First());
        EXPECT_EQ(texts->SumValue(), Raw(70000));
        c.Show();
        table->First();
        EXPECT_EQ(texts->SumValue(), Raw(195000));
    }
    // The records the cursor was on are gone before the table has read anew.
    table->EmptyTable();
    table->First();
    EXPECT_EQ(texts->SumValue(), Raw(0));
    EXPECT_EQ(records->SumValue(), Raw(0));
}

// A total read record by record that waits for a filter to be counted is not counted while a
// record is being added: the pass would move off it and give the new record up.
TEST_F(SumListOverMemTable, AWaitingTotalLeavesARecordBeingAddedAlone)
{
    AddDBGridRow(table, 4, QStringLiteral("12,5"), Variant(1.0), QStringLiteral("B"));
    AddDBGridRow(table, 5, QStringLiteral("7"), Variant(2.0), QStringLiteral("A"));
    TDBSum* texts = Add(goSum, QStringLiteral("Name"));
    for (bool append : {false, true}) {
        SCOPED_TRACE(append ? "appended" : "inserted");
        table->SetFilter(QStringLiteral("Kind = 'A'"));
        table->SetFiltered(true);
        append ? table->Append() : table->Insert();
        ASSERT_EQ(table->State(), dsInsert);
        table->FieldByName(QStringLiteral("Code"))->SetAsInteger(append ? 7 : 6);
        table->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("5"));
        table->FieldByName(QStringLiteral("Kind"))->SetAsString(QStringLiteral("A"));
        table->Post();
        table->First();
        EXPECT_EQ(texts->SumValue(), Raw(append ? 170000 : 120000));
        table->SetFiltered(false);
    }
}

TEST_F(SumListOverMemTable, AMasterMovingRecalculates)
{
    sums->SetDataSet(nullptr);
    TMemTableEh* master = LinkToMaster();
    master->First();
    sums->SetDataSet(table);
    Expect(105000, 105000, 20000, 10000);
    master->Next();
    Expect(200000, 200000, 10000, 10000);
    sums->SetDataSet(nullptr);
    EXPECT_FALSE(master->AfterScroll.Assigned());
}

// Two producers over one detail table, let go of in either order: the one left keeps its totals
// in step, nothing calls a producer that is gone, and the application's handlers come back.
TEST_F(SumListOverMemTable, TwoProducersOverOneDetailLetGoInEitherOrder)
{
    sums.reset();
    TMemTableEh* master = LinkToMaster();
    int posts = 0, masterScrolls = 0;
    const TDataSetNotifyEvent afterPost = [&](TDataSet*) { ++posts; };
    const TDataSetNotifyEvent masterAfterScroll = [&](TDataSet*) { ++masterScrolls; };
    table->AfterPost = afterPost;
    master->AfterScroll = masterAfterScroll;
    for (int first : {0, 1}) {
        SCOPED_TRACE(first == 0 ? "first one first" : "second one first");
        master->First();
        std::unique_ptr<TDBSumListProducer> producers[2];
        TDBSum* totals[2] = {};
        for (int i = 0; i < 2; ++i) {
            producers[i] = CreateUnique<TDBSumListProducer>(static_cast<TComponent*>(nullptr));
            totals[i] = producers[i]->SumCollection()->Add();
            totals[i]->SetFieldName(QStringLiteral("Sum"));
            producers[i]->SetDataSet(table);
            EXPECT_EQ(totals[i]->SumValue(), Raw(105000));
        }
        producers[first].reset();
        TDBSum* left = totals[1 - first];
        master->Next();
        EXPECT_EQ(left->SumValue(), Raw(200000));
        table->Edit();
        table->FieldByName(QStringLiteral("Sum"))->SetAsFloat(30.0);
        table->Post();
        EXPECT_EQ(left->SumValue(), Raw(300000));
        producers[1 - first].reset();
        EXPECT_EQ(table->AfterPost, afterPost);
        EXPECT_EQ(master->AfterScroll, masterAfterScroll);
        EXPECT_FALSE(table->AfterEdit.Assigned());
        table->Edit();
        table->FieldByName(QStringLiteral("Sum"))->SetAsFloat(20.0);
        table->Post();
        master->Prior();
    }
    EXPECT_EQ(posts, 4);
    EXPECT_GE(masterScrolls, 4);
}

TEST_F(SumListOverMemTable, EventsFromAJobThreadOnlyMarkTheTotalsStale)
{
    const int before = changes;
    // The UI thread hands the table over, as a job's synchronised call does.
    table->DisableControls();
    std::thread job([this] {
        AddDBGridRow(table, 4, QStringLiteral("Дельта"), Variant(4.5), QStringLiteral("B"));
    });
    job.join();
    EXPECT_EQ(changes, before);
    EXPECT_TRUE(sums->Stale());
    Expect(305000, 152500, 30000, 20000);
    // Handed back, the table tells of its rows, or the window asks.
    table->EnableControls();
    sums->RecalcAllIfStale();
    Expect(350000, 116667, 40000, 30000);
    EXPECT_FALSE(sums->Stale());
    EXPECT_FALSE(sums->RecalcAllIfStale());
}

TEST_F(SumListOverMemTable, ItemsAreFoundByOperationAndFieldIgnoringCase)
{
    EXPECT_EQ(sums->SumCollection()->GetSumByOpAndFName(goAvg, QStringLiteral("SUM")), avg);
    EXPECT_EQ(sums->SumCollection()->GetSumByOpAndFName(goCount, QString()), records);
    EXPECT_EQ(sums->SumCollection()->GetSumByOpAndFName(goCount, QStringLiteral("sum")), filled);
    EXPECT_EQ(sums->SumCollection()->GetSumByOpAndFName(goSum, QStringLiteral("Code")), nullptr);
    // A changed item recalculates at once.
    sum->SetFieldName(QStringLiteral("Code"));
    EXPECT_EQ(sum->SumValue(), Raw(60000));
}

// ---------------------------------------------------------------- the full pass

class SumListOverAdoQuery : public SumListRegimes<DBGridOverAdoQuery> {};

TEST_F(SumListOverAdoQuery, AnExternalRecalculationLeavesTheTotalsToTheApplication)
{
    sums->OnRecalcAll = [this](TObject*) { sum->SetSumValue(Raw(12345)); };
    sums->SetExternalRecalc(true);
    EXPECT_EQ(sum->SumValue(), Raw(12345));
    EXPECT_EQ(records->SumValue(), Raw(0));
}

TEST_F(SumListOverAdoQuery, AnUnknownFieldRaisesAndLeavesTheDatasetUsable)
{
    TDBSum* item = Add(goSum, QString());
    int after = 0;
    sums->OnAfterRecalcAll = [&](TObject*) { ++after; };
    const int before = changes;
    EXPECT_THROW(item->SetFieldName(QStringLiteral("Nope")), EDatabaseError);
    EXPECT_GT(changes, before);
    EXPECT_EQ(after, 0);
    EXPECT_FALSE(sums->Changing());
    EXPECT_FALSE(query->ControlsDisabled());
}

// ---------------------------------------------------------------- virtual records

// Rows in array order, with no record numbers of its own.
class TUnsequencedDataSet : public TArrayDataSet {
public:
    using TArrayDataSet::TArrayDataSet;
    bool IsSequenced() override { return false; }
};

class SumListVirtualRecords : public ::testing::Test {
public:
    std::unique_ptr<TUnsequencedDataSet> ds = CreateUnique<TUnsequencedDataSet>(nullptr);
    std::unique_ptr<TDBSumListProducer> sums = CreateUnique<TDBSumListProducer>(static_cast<TComponent*>(nullptr));

    void SetUp() override
    {
        ds->FieldDefs()->Add(QStringLiteral("V"), ftInteger);
        for (int v : {10, 20, 30, 40})
            ds->AddRow({Variant(v)});
        ds->Open();
        sums->SetVirtualRecords(true);
        sums->SetDataSet(ds.get());
    }
    void TearDown() override { sums.reset(); }
    // The list as values, in list order.
    std::vector<int> ListValues()
    {
        std::vector<int> out;
        const TBookmark saved = ds->Bookmark();
        for (int i = 0; i < sums->VirtualRecList()->Count(); ++i) {
            ds->GotoBookmark(sums->VirtualRecList()->GetItem(i));
            out.push_back(ds->FieldByName(QStringLiteral("V"))->AsInteger());
        }
        ds->GotoBookmark(saved);
        return out;
    }
};

TEST_F(SumListVirtualRecords, TheListAnswersRecordNumbersCountAndPositioning)
{
    EXPECT_TRUE(sums->IsSequenced());
    EXPECT_EQ(sums->RecordCount(), 4);
    ds->Last();
    EXPECT_EQ(sums->RecNo(), 4);
    sums->SetRecNo(2);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("V"))->AsInteger(), 20);
    EXPECT_EQ(sums->RecNo(), 2);
    EXPECT_THROW(sums->SetRecNo(5), EListError);
}

TEST_F(SumListVirtualRecords, APostedInsertLandsAtItsPlaceAndACancelledOneLeavesNoTrace)
{
    // The last search ended behind the place of the new record.
    ds->Last();
    EXPECT_EQ(sums->RecNo(), 4);
    ds->First();
    ds->Next();
    ds->Insert();
    ds->FieldByName(QStringLiteral("V"))->SetAsInteger(15);
    ds->Post();
    EXPECT_EQ(ListValues(), (std::vector<int>{10, 15, 20, 30, 40}));

    ds->Insert();
    ds->FieldByName(QStringLiteral("V"))->SetAsInteger(99);
    ds->Cancel();
    EXPECT_EQ(ListValues(), (std::vector<int>{10, 15, 20, 30, 40}));

    sums->SetRecNo(3);
    ds->Delete();
    EXPECT_EQ(ListValues(), (std::vector<int>{10, 15, 30, 40}));
    ds->Close();
    EXPECT_EQ(sums->VirtualRecList()->Count(), 0);
}

// A dataset that already names the record it is inserting.
class TEagerBookmarkDataSet : public TUnsequencedDataSet {
public:
    using TUnsequencedDataSet::TUnsequencedDataSet;
    TBookmark GetBookmark() override
    {
        if (State() == dsInsert)
            return QByteArrayLiteral("new!");
        return TUnsequencedDataSet::GetBookmark();
    }
};

TEST(SumListVirtualRecordsEager, ACancelledInsertTakesItsEntryBackOut)
{
    auto ds = CreateUnique<TEagerBookmarkDataSet>(nullptr);
    ds->FieldDefs()->Add(QStringLiteral("V"), ftInteger);
    ds->AddRow({Variant(1)});
    ds->Open();
    auto sums = CreateUnique<TDBSumListProducer>(static_cast<TComponent*>(nullptr));
    sums->SetVirtualRecords(true);
    sums->SetDataSet(ds.get());
    ds->Append();
    EXPECT_EQ(sums->VirtualRecList()->Count(), 2);
    ds->Cancel();
    EXPECT_EQ(sums->VirtualRecList()->Count(), 1);
    sums.reset();
}

}  // namespace
