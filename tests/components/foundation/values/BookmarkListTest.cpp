/*
 * Tests for TBMListEh, a list of dataset bookmarks kept in the dataset's bookmark order, run
 * against TIdDataSet, an in-memory dataset over a vector of ids. TTestBMList supplies the dataset
 * and counts calls to Invalidate and UpdateState in place of a grid. TIdDataSet counts
 * CompareBookmarks calls, so tests can tell whether Find really searched or answered from its
 * cache. Each fixture test opens the dataset and then activates the list's link. Removing records
 * from the dataset is modelled by replacing Ids, which makes their bookmarks invalid.
 */
#include "components/foundation/core/ToolCtrlsEh_Core.h"
#include "platform/db/DB.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Records are ids in ascending order; a bookmark is the id as 4 big-endian bytes, so the
// dataset's bookmark order is the id order.
class TIdDataSet : public TDataSet {
public:
    explicit TIdDataSet(std::vector<int> ids) : TDataSet(nullptr), Ids(std::move(ids)) {}
    ~TIdDataSet() override { Close(); }

    std::vector<int> Ids;
    // Counted in CompareBookmarks; tests reset it to 0 and check afterwards whether a search ran.
    int Compares = 0;

    // Writes the most significant byte first; for example, id 30 gives the bytes 00 00 00 1E. IdOf
    // reverses this.
    static TBookmark Mark(int id)
    {
        TBookmark b(4, Qt::Uninitialized);
        for (int i = 0; i < 4; ++i)
            b[i] = char(uint8_t(uint32_t(id) >> (24 - 8 * i)));
        return b;
    }
    static int IdOf(const TBookmark& b)
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | uint8_t(b[i]);
        return int(v);
    }
    int CurrentId() const { return IdOf(Bookmark()); }
    void GoTo(int id) { GotoBookmark(Mark(id)); }

    // A bookmark is valid only while its id is still in Ids, so replacing Ids makes Refresh see
    // those records as deleted.
    bool BookmarkValid(const TBookmark& b) override
    {
        return std::find(Ids.begin(), Ids.end(), IdOf(b)) != Ids.end();
    }
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) override
    {
        ++Compares;
        // Only counts the call; the comparison itself is left to TDataSet.
        return TDataSet::CompareBookmarks(a, b);
    }

protected:
    // Each record buffer is a heap Buf holding the id and its bookmark flag; TRecordBuffer carries
    // the pointer to it.
    struct Buf { int Id = 0; TBookmarkFlag Flag = bfCurrent; };
    static Buf* B(TRecordBuffer b) { return reinterpret_cast<Buf*>(b); }
    int IndexOf(int id) const { return int(std::find(Ids.begin(), Ids.end(), id) - Ids.begin()); }

    TRecordBuffer AllocRecordBuffer() override { return TRecordBuffer(new Buf); }
    void FreeRecordBuffer(TRecordBuffer& b) override { delete B(b); b = 0; }
    // FCur indexes Ids, with -1 before the first record and n after the last. For example, with 5
    // ids and FCur at 4, gmNext sets FCur to 5 and returns grEOF.
    TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool) override
    {
        const int n = int(Ids.size());
        switch (mode) {
        case gmNext:
            if (FCur >= n - 1) { FCur = n; return grEOF; }
            ++FCur;
            break;
        case gmPrior:
            if (FCur <= 0) { FCur = -1; return grBOF; }
            --FCur;
            break;
        case gmCurrent:
            if (FCur < 0 || FCur >= n) return grError;
            break;
        }
        // Reached only with FCur inside 0 to n-1.
        B(buffer)->Id = Ids[size_t(FCur)];
        B(buffer)->Flag = bfCurrent;
        return grOK;
    }
    void InternalOpen() override { FOpen = true; FCur = -1; }
    void InternalClose() override { FOpen = false; }
    bool IsCursorOpen() const override { return FOpen; }
    void InternalFirst() override { FCur = -1; }
    void InternalLast() override { FCur = int(Ids.size()); }
    void InternalInitFieldDefs() override {}
    void InternalInitRecord(TRecordBuffer) override {}
    // Erases at the cursor, so Ids itself shrinks; DeleteRemovesTheListedRecords checks the
    // remaining ids.
    void InternalDelete() override { Ids.erase(Ids.begin() + FCur); }
    // IndexOf gives Ids.size() for an unknown id, which GetRecord treats as past the end.
    void InternalGotoBookmark(const TBookmark& b) override { FCur = IndexOf(IdOf(b)); }
    void InternalSetToRecord(TRecordBuffer b) override { FCur = IndexOf(B(b)->Id); }
    void GetBookmarkData(TRecordBuffer b, TBookmark& data) override { data = Mark(B(b)->Id); }
    void SetBookmarkData(TRecordBuffer b, const TBookmark& data) override { B(b)->Id = IdOf(data); }
    TBookmarkFlag GetBookmarkFlag(TRecordBuffer b) override { return B(b)->Flag; }
    void SetBookmarkFlag(TRecordBuffer b, TBookmarkFlag v) override { B(b)->Flag = v; }

private:
    bool FOpen = false;
    int FCur = -1;
};

// Stands in for a grid's list: the dataset comes from the constructor, and notices are only
// counted.
class TTestBMList : public TBMListEh {
public:
    explicit TTestBMList(TDataSet* ds) : FDataSet(ds) {}
    int Invalidates = 0;
    int UpdateStates = 0;

protected:
    TDataSet* GetDataSet() const override { return FDataSet; }
    void Invalidate() override { ++Invalidates; }
    void UpdateState() override { ++UpdateStates; }

private:
    TDataSet* FDataSet;
};

// Decodes the list's bookmarks back to ids, in list order.
std::vector<int> Items(const TBMListEh& list)
{
    std::vector<int> ids;
    for (int i = 0; i < list.Count(); ++i)
        ids.push_back(TIdDataSet::IdOf(list.GetItem(i)));
    return ids;
}

class BookmarkList : public ::testing::Test {
protected:
    std::unique_ptr<TIdDataSet> dsHolder = CreateUnique<TIdDataSet>(std::vector<int>{10, 20, 30, 40, 50});
    TIdDataSet& ds = *dsHolder;
    // Declared after ds, so it is built with the address of the already constructed dataset, since
    // members initialise in declaration order.
    TTestBMList list{&ds};

    void SetUp() override
    {
        ds.Open();
        // Until the link is active, the list reports a Count of 0, as ClosedLinkAndBadIndexesRaise
        // shows.
        list.LinkActive(true);
    }
};

TEST_F(BookmarkList, FindGivesThePlaceOfMissingItems)
{
    int index = -1;
    // On an empty list, a missing bookmark's place is 0.
    EXPECT_FALSE(list.Find(TIdDataSet::Mark(20), index));
    EXPECT_EQ(index, 0);
    list.AppendItem(TIdDataSet::Mark(10));
    list.AppendItem(TIdDataSet::Mark(30));
    // 20 falls between 10 and 30, so its place is 1; 40 lies beyond 30, so its place is 2.
    EXPECT_FALSE(list.Find(TIdDataSet::Mark(20), index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(list.Find(TIdDataSet::Mark(30), index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(list.Find(TIdDataSet::Mark(40), index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(list.IndexOf(TIdDataSet::Mark(10)), 0);
    EXPECT_EQ(list.IndexOf(TIdDataSet::Mark(50)), -1);
}

TEST_F(BookmarkList, SelectingTheCurrentRowKeepsOrderAndIgnoresRepeats)
{
    ds.GoTo(40);
    list.SetCurrentRowSelected(true);
    // Selecting the same row again adds no duplicate.
    list.SetCurrentRowSelected(true);
    ds.GoTo(20);
    EXPECT_FALSE(list.CurrentRowSelected());
    // 20 goes before 40, so the list follows dataset order, not the order of selection.
    list.SetCurrentRowSelected(true);
    EXPECT_TRUE(list.CurrentRowSelected());
    EXPECT_EQ(Items(list), (std::vector<int>{20, 40}));
    ds.GoTo(30);
    // Deselecting the unlisted row 30 changes nothing.
    list.SetCurrentRowSelected(false);
    EXPECT_EQ(list.Count(), 2);
    ds.GoTo(40);
    list.SetCurrentRowSelected(false);
    EXPECT_EQ(Items(list), (std::vector<int>{20}));
}

TEST_F(BookmarkList, RepeatedFindOfTheSameBytesIsAnsweredFromTheCache)
{
    for (int id : {10, 30, 50})
        list.AppendItem(TIdDataSet::Mark(id));
    const TBookmark probe = TIdDataSet::Mark(30);
    int index;
    list.Find(probe, index);
    ds.Compares = 0;
    // The same TBookmark object as the previous Find is answered without any comparison.
    EXPECT_TRUE(list.Find(probe, index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(ds.Compares, 0);

    // Equal bytes in a different array are searched again.
    list.Find(TIdDataSet::Mark(30), index);   // equal bytes, other array: searched
    EXPECT_GT(ds.Compares, 0);

    // Every edit, including raw overwrites and sorting, forgets the answer.
    const auto searchesAgainAfter = [&](const std::function<void()>& edit) {
        list.Find(probe, index);
        edit();
        ds.Compares = 0;
        list.Find(probe, index);
        return ds.Compares > 0;
    };
    EXPECT_TRUE(searchesAgainAfter([&] { list.InsertItem(0, TIdDataSet::Mark(5)); }));
    EXPECT_TRUE(searchesAgainAfter([&] { list.DeleteItem(0); }));
    // Even overwriting an item with identical bytes drops the cached answer.
    EXPECT_TRUE(searchesAgainAfter([&] { list.SetItem(1, TIdDataSet::Mark(30)); }));
    EXPECT_TRUE(searchesAgainAfter([&] {
        // The negated comparison sorts descending. The 5 was inserted and then removed, so 10, 30,
        // 50 becomes 50, 30, 10.
        list.CustomSort(&ds, [](TBMListEh* l, TDataSet*, int a, int b) {
            return -l->CompareItems(l->GetItem(a), l->GetItem(b));
        });
    }));
    EXPECT_EQ(Items(list), (std::vector<int>{50, 30, 10}));
}

TEST_F(BookmarkList, ClearNotifiesOnlyWhenSomethingWentAway)
{
    // Clearing an already empty list sends no Invalidate.
    list.Clear();
    EXPECT_EQ(list.Invalidates, 0);
    list.AppendItem(TIdDataSet::Mark(10));
    list.Clear();
    EXPECT_EQ(list.Invalidates, 1);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(BookmarkList, RefreshDropsBookmarksOfRecordsDeletedElsewhere)
{
    for (int id : {10, 30, 50})
        list.AppendItem(TIdDataSet::Mark(id));
    list.UpdateStates = 0;
    // All of 10, 30 and 50 are still valid, so Refresh returns false and does not invalidate, but
    // UpdateState still runs once.
    EXPECT_FALSE(list.Refresh());
    EXPECT_EQ(list.Invalidates, 0);
    EXPECT_EQ(list.UpdateStates, 1);

    // 10 and 50 are no longer in Ids, so their bookmarks turn invalid; Refresh drops them, reports
    // a change and invalidates once.
    ds.Ids = {20, 30, 40};
    EXPECT_TRUE(list.Refresh());
    EXPECT_EQ(list.Invalidates, 1);
    EXPECT_EQ(Items(list), (std::vector<int>{30}));
}

TEST_F(BookmarkList, DeleteRemovesTheListedRecords)
{
    for (int id : {20, 40})
        list.AppendItem(TIdDataSet::Mark(id));
    list.UpdateStates = 0;
    // Removes records 20 and 40 from the dataset, empties the list and calls UpdateState once,
    // leaving the dataset's controls enabled afterwards.
    list.Delete();
    EXPECT_EQ(ds.Ids, (std::vector<int>{10, 30, 50}));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.UpdateStates, 1);
    EXPECT_FALSE(ds.ControlsDisabled());
}

TEST_F(BookmarkList, SelectAllTakesEveryRecordAndReturnsToTheCurrentOne)
{
    ds.GoTo(30);
    // Every record is listed, and the cursor returns to 30 with controls enabled again.
    list.SelectAll();
    EXPECT_EQ(Items(list), (std::vector<int>{10, 20, 30, 40, 50}));
    EXPECT_EQ(ds.CurrentId(), 30);
    EXPECT_FALSE(ds.ControlsDisabled());
}

TEST_F(BookmarkList, ClosedLinkAndBadIndexesRaise)
{
    list.AppendItem(TIdDataSet::Mark(10));
    // With the link inactive, Count reads 0 even though one item was appended.
    list.LinkActive(false);
    EXPECT_EQ(list.Count(), 0);
    try {
        list.GetCurrentBookmark();
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot perform this operation on a closed dataset"));
    }
    list.SelectAll();   // nothing to do while the link is closed
    EXPECT_EQ(list.Count(), 0);
    try {
        // On the empty list, index 2 is out of bounds, and the message carries the index.
        list.InsertItem(2, TIdDataSet::Mark(1));
        FAIL() << "no error";
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (2)"));
    }
    EXPECT_THROW(list.DeleteItem(0), EListError);
    // A negative index raises as well.
    EXPECT_THROW(list.InsertItem(-1, TIdDataSet::Mark(1)), EListError);
}

// A list whose owner has no dataset (a grid never bound, or its table freed): there is nothing
// to refresh or delete, with or without items, and the notices still come.
TEST(BookmarkListWithoutDataSet, RefreshAndDeleteChangeNothing)
{
    // Runs once with an empty list and once with two items; SCOPED_TRACE tags any failure with the
    // item count.
    for (const std::vector<int>& items : {std::vector<int>{}, std::vector<int>{10, 30}}) {
        SCOPED_TRACE(items.size());
        TTestBMList list{nullptr};
        for (int id : items)
            list.AppendItem(TIdDataSet::Mark(id));
        // Without a dataset, Refresh returns false and Delete keeps the items. UpdateState is
        // still called once by each, and nothing is invalidated.
        EXPECT_FALSE(list.Refresh());
        EXPECT_EQ(list.UpdateStates, 1);
        list.Delete();
        EXPECT_EQ(list.UpdateStates, 2);
        EXPECT_EQ(Items(list), items);
        EXPECT_EQ(list.Invalidates, 0);
    }
}

}  // namespace
