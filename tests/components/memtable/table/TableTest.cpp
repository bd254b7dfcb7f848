// Opening, cursor moves, bookmarks, field values and instant reading.
#include "TableFixture.h"

#include "platform/rtl/Guards.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <random>
#include <vector>
#include <functional>
#include <cstdlib>
#include <new>

// Allocation counter for the no-allocation checks of instant reading.
namespace {
// Counts operator new calls, but only while gCounting is set. The no-allocation test resets the
// count to zero, turns counting on around the measured loop, turns it off, and then reads the
// count.
std::atomic<long> gAllocs{0};
std::atomic<bool> gCounting{false};
}

// Replaces the global throwing operator new for the whole test program, so every allocation comes
// through here. A zero-byte request asks malloc for one byte so each call still returns a distinct
// non-null pointer, and a failed malloc raises std::bad_alloc as the standard form must.
void* operator new(std::size_t n)
{
    if (gCounting.load(std::memory_order_relaxed))
        gAllocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// The plain and sized deletes both hand the block back to free, matching the malloc above. The
// sized form ignores the size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// The non-throwing pair too (std::stable_sort takes its buffer from it): left alone, it is the
// address sanitizer's own, and its blocks would reach the free above.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    // Counted like the throwing form, so the no-allocation check also sees buffers taken without
    // throwing.
    if (gCounting.load(std::memory_order_relaxed))
        gAllocs.fetch_add(1, std::memory_order_relaxed);
    // On failure this returns null instead of throwing, as the nothrow form must.
    return std::malloc(n ? n : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// A table with no driver and no fields in its store refuses to open and stays inactive. Once the
// store has one numeric field, Open succeeds with no records and one table field, whose type is
// integer.
TEST(TableOpen, WithoutDriverAStoreWithoutStructureIsRefusedAndAStructuredOneOpensEmpty)
{
    auto tHolder = CreateUnique<TMemTableEh>(nullptr);
    TMemTableEh& t = *tHolder;
    EXPECT_EQ(ErrorOf([&] { t.Open(); }), QStringLiteral("MemTable doesn't have data."));
    EXPECT_FALSE(t.Active());
    auto* f = t.RecordsStore()->DataStruct()->CreateField<TMTNumericDataFieldEh>();
    f->SetFieldName("Code");
    t.Open();
    EXPECT_TRUE(t.Active());
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_EQ(t.FieldCount(), 1);
    EXPECT_EQ(t.FieldByName("Code")->DataType(), ftInteger);
}

TEST_F(TableFixture, ClosingKeepsTheRecordsAndReopeningShowsThem)
{
    // Closing leaves the three records in the store. Reopening puts the cursor back on the first
    // record, and Prior on the first row stays there.
    OpenWith(3);
    t->Close();
    EXPECT_EQ(t->RecordsStore()->RecordsList()->Count(), 3);
    t->Open();
    EXPECT_EQ(t->RecordCount(), 3);
    EXPECT_EQ(Cur(), QStringLiteral("n1"));
    EXPECT_TRUE(t->Bof());
    EXPECT_FALSE(t->Eof());
    t->Next();
    EXPECT_FALSE(t->Bof());
    // The second close and open checks that Bof is set again after the cursor had moved to row 2.
    t->Close();
    t->Open();
    EXPECT_TRUE(t->Bof());
    t->Prior();   // at the first row already
    EXPECT_EQ(Cur(), QStringLiteral("n1"));
}

// Refresh reads the records anew and stays on the record it was on, in every kind of view; a
// record the refreshed filter hides leaves the cursor on the row where it stood.
TEST_F(TableFixture, RefreshStaysOnTheCurrentRecord)
{
    // Set to true only just before Refresh. The "hidden by the refresh" filter therefore lets n3
    // through while the cursor is placed, and hides it once the records are read anew.
    bool hideN3 = false;
    // Each case gives a view set-up, the record to stand on and the record expected after Refresh.
    // Sorted by Code DESC, the rows are n5,n4,n3,n2,n1 and n2 is RecNo 4. In the hidden case the
    // cursor stands on n3 at RecNo 3; once n3 is filtered out, RecNo 3 holds n4, which is what
    // "after" names.
    struct Case {
        const char* name;
        std::function<void()> view;
        const char* at;
        const char* after;
    } cases[] = {
        {"plain", [] {}, "n3", "n3"},
        {"sorted", [&] { t->SetSortOrder("Code DESC"); }, "n2", "n2"},
        {"filtered", [&] { t->SetFilter("Code > 1"); t->SetFiltered(true); }, "n4", "n4"},
        {"hidden by the refresh", [&] {
             // The handler reads hideN3 by reference on each evaluation, so flipping the flag
             // takes effect at the next Refresh without setting the filter again.
             t->SetOnFilterRecord([&](TDataSet* ds, bool& accept) {
                 accept = !hideN3 || ds->FieldByName("Name")->AsString() != "n3";
             });
             t->SetFiltered(true);
         }, "n3", "n4"},
    };
    // a grid of three rows: the current row keeps its place on the screen
    auto* src = Create<TDataSource>(&owner);
    // A data link with a three-row buffer stands in for a grid. Its ActiveRecord is the cursor's
    // line within that buffer, and it must be the same after Refresh.
    src->SetDataSet(t);
    TDataLink grid;
    grid.SetDataSource(src);
    grid.SetBufferCount(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hideN3 = false;
        OpenWith(5);
        c.view();
        // The walk to the case's record relies on that record being visible in the case's view.
        t->First();
        while (Cur() != c.at)
            t->Next();
        const int row = t->RecNo();
        const int onScreen = grid.ActiveRecord();
        hideN3 = true;
        t->Refresh();
        EXPECT_EQ(Cur(), c.after);
        EXPECT_EQ(t->RecNo(), row);
        EXPECT_EQ(grid.ActiveRecord(), onScreen);
        // Closing first and then undoing every view setting and clearing the records lets each
        // case start from a plain, empty store that OpenWith fills again.
        t->Close();
        t->SetOnFilterRecord({});
        t->SetFiltered(false);
        t->SetSortOrder({});
        t->RecordsStore()->RecordsList()->Clear();
    }
}

TEST_F(TableFixture, NavigationCountsRowsAndRecNoFollowsTheCursor)
{
    // RecNo is 1-based and follows the cursor: the walk reads 1 to 5, Prior from the last row
    // gives 4, and SetRecNo(2) lands on n2.
    OpenWith(5);
    EXPECT_EQ(t->RecordCount(), 5);
    QStringList seen;
    for (t->First(); !t->Eof(); t->Next())
        seen << QStringLiteral("%1:%2").arg(t->RecNo()).arg(Cur());
    EXPECT_EQ(seen.join(u' '), QStringLiteral("1:n1 2:n2 3:n3 4:n4 5:n5"));
    t->Last();
    EXPECT_EQ(Cur(), QStringLiteral("n5"));
    t->Prior();
    EXPECT_EQ(t->RecNo(), 4);
    t->SetRecNo(2);
    EXPECT_EQ(Cur(), QStringLiteral("n2"));
}

TEST_F(TableFixture, RecNoOutsideTheRowsDoesNothingAndFiresNoScroll)
{
    OpenWith(3);
    // From row 2, the values 0, -1, 4 and 100 all lie outside the three rows. None of them moves
    // the cursor or fires AfterScroll; SetRecNo(3) then moves and fires it exactly once.
    t->SetRecNo(2);
    int scrolls = 0;
    t->AfterScroll = [&](TDataSet*) { ++scrolls; };
    for (int v : {0, -1, 4, 100})
        t->SetRecNo(v);
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(Cur(), QStringLiteral("n2"));
    t->SetRecNo(3);
    EXPECT_EQ(scrolls, 1);
}

// A bookmark the table hands out names its record: it follows the record when rows move, and is
// no longer valid once the record is gone or filtered out, whatever now stands in its row.
TEST_F(TableFixture, ABookmarkFollowsItsRecordAndFailsOnceTheRecordIsGone)
{
    struct Case {
        const char* what;
        std::function<void(TMemTableEh*)> change;
        const char* cur;   // the bookmarked record's name, or nullptr when it must be gone
    };
    const Case cases[] = {
        {"re-sorted", [](TMemTableEh* m) { m->SortByFields(QStringLiteral("Code DESC")); }, "n3"},
        {"row inserted above", [](TMemTableEh* m) { m->First(); m->Insert(); m->FieldByName("Name")->SetAsString("new"); m->Post(); }, "n3"},
        {"row deleted above", [](TMemTableEh* m) { m->First(); m->Delete(); }, "n3"},
        {"deleted", [](TMemTableEh* m) { m->SetRecNo(3); m->Delete(); }, nullptr},
        {"deleted, a record appended",
         [](TMemTableEh* m) { m->SetRecNo(3); m->Delete(); m->AppendRecord({Variant(9), Variant("n9")}); m->SetRecNo(3); m->Delete(); m->AppendRecord({Variant(8), Variant("n8")}); }, nullptr},
        {"emptied", [](TMemTableEh* m) { m->EmptyTable(); }, nullptr},
        {"emptied, a record appended",
         [](TMemTableEh* m) { m->EmptyTable(); m->AppendRecord({Variant(7), Variant("n7")}); }, nullptr},
        {"filtered out",
         [](TMemTableEh* m) { m->SetFilter(QStringLiteral("Code <> 3")); m->SetFiltered(true); }, nullptr},
    };
    // Each case rebuilds the same five rows sorted by Code with the filter off, and bookmarks the
    // third record, n3, whose RecNo is 3.
    t->Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t->SetFiltered(false);
        t->SortByFields(QStringLiteral("Code"));
        t->EmptyTable();
        for (int i = 1; i <= 5; ++i)
            Add(i, QStringLiteral("n%1").arg(i));
        t->SetRecNo(3);
        const TBookmark bm = t->Bookmark();
        EXPECT_EQ(TCustomMemTableEh::BookmarkToRecNo(bm), 3);
        c.change(t);
        // The move to the last row makes GotoBookmark actually move the cursor.
        t->Last();
        if (c.cur) {
            ASSERT_TRUE(t->BookmarkValid(bm));
            t->GotoBookmark(bm);
            EXPECT_EQ(Cur(), QString::fromLatin1(c.cur));
            // The instant-read index is the 0-based row, one less than RecNo. After a row is
            // inserted above, n3 is at RecNo 4 and index 3; after a row above is deleted, it is at
            // RecNo 2 and index 1.
            EXPECT_EQ(t->InstantReadIndexOfBookmark(bm), t->RecNo() - 1);
        } else {
            // In "deleted, a record appended", the rows end as n1,n2,n5,n9,n8. Row 3 holds n5, yet
            // the bookmark still fails because it named n3.
            EXPECT_FALSE(t->BookmarkValid(bm));
            EXPECT_EQ(t->InstantReadIndexOfBookmark(bm), -1);
            EXPECT_EQ(ErrorOf([&] { t->GotoBookmark(bm); }), QStringLiteral("Record not found"));
        }
    }
    // a bookmark taken while reading a row without moving names that row's record too
    t->SetFiltered(false);
    // This bookmark is taken under an instant-read guard on 0-based row 1, with the filter off
    // again, so it names n2. After the first row is deleted, n2 sits at row 1 and GotoBookmark
    // still finds it by record.
    TBookmark second;
    {
        TInstantReadGuardEh g(t, 1);
        second = t->Bookmark();
    }
    t->First();
    t->Delete();
    t->GotoBookmark(second);
    EXPECT_EQ(Cur(), QStringLiteral("n2"));
}

TEST_F(TableFixture, BookmarksCompareByRowAndAreValidOnlyInsideTheRows)
{
    OpenWith(3);
    // RecNoToBookmark builds bookmarks straight from row numbers. An empty bookmark compares below
    // any other, and two row bookmarks compare by row.
    const TBookmark empty, b1 = TCustomMemTableEh::RecNoToBookmark(1), b3 = TCustomMemTableEh::RecNoToBookmark(3);
    struct Case { TBookmark a, b; int want; } cases[] = {
        {empty, empty, 0}, {empty, b1, -1}, {b1, empty, 1}, {b1, b3, -1}, {b3, b1, 1}, {b3, b3, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(t->CompareBookmarks(c.a, c.b), c.want);
    // Rows 0 and 4 lie outside the three rows, and the empty bookmark is invalid.
    // InstantReadIndexOfBookmark gives 2 for row 3 and -1 for the empty bookmark.
    EXPECT_FALSE(t->BookmarkValid(TCustomMemTableEh::RecNoToBookmark(0)));
    EXPECT_FALSE(t->BookmarkValid(TCustomMemTableEh::RecNoToBookmark(4)));
    EXPECT_TRUE(t->BookmarkValid(b3));
    EXPECT_FALSE(t->BookmarkValid(empty));
    EXPECT_EQ(t->InstantReadIndexOfBookmark(b3), 2);
    EXPECT_EQ(t->InstantReadIndexOfBookmark(empty), -1);
    EXPECT_EQ(ErrorOf([&] { t->GotoBookmark(TCustomMemTableEh::RecNoToBookmark(9)); }), QStringLiteral("Record not found"));

    // two records that stood in the same row are not the same bookmark
    t->SetRecNo(2);
    // After n2 is deleted, n3 moves up into row 2, and its bookmark differs from n2's. The
    // comparison is antisymmetric, and a fresh bookmark of the same record compares equal.
    const TBookmark before = t->Bookmark();
    t->Delete();
    t->SetRecNo(2);
    const TBookmark after = t->Bookmark();
    EXPECT_NE(t->CompareBookmarks(before, after), 0);
    EXPECT_EQ(t->CompareBookmarks(before, after), -t->CompareBookmarks(after, before));
    EXPECT_EQ(t->CompareBookmarks(after, t->Bookmark()), 0);
}

TEST_F(TableFixture, AWriteCopiesTheRecordIntoTheBufferAndTheRecordChangesOnlyAtPost)
{
    // Edit copies the whole record into the edit buffer. The field shows the new text while the
    // stored record r still holds n1 in column 1, Name, until Post writes it. Cancel drops the
    // buffer and keeps the posted value.
    OpenWith(2);
    TMemoryRecordEh* r = t->Rec();
    ASSERT_NE(r, nullptr);
    t->Edit();
    t->FieldByName("Name")->SetAsString(QStringLiteral("changed"));
    EXPECT_EQ(Cur(), QStringLiteral("changed"));
    EXPECT_EQ(VarToStr(r->GetDataValue(1, dvvValueEh)), QStringLiteral("n1"));
    EXPECT_EQ(t->FieldByName("Code")->AsInteger(), 1);   // the other fields came with the copy
    t->Post();
    EXPECT_EQ(VarToStr(r->GetDataValue(1, dvvValueEh)), QStringLiteral("changed"));
    t->Edit();
    t->FieldByName("Name")->SetAsString(QStringLiteral("again"));
    t->Cancel();
    EXPECT_EQ(Cur(), QStringLiteral("changed"));
    EXPECT_EQ(VarToStr(r->GetDataValue(1, dvvValueEh)), QStringLiteral("changed"));
}

TEST_F(TableFixture, OldAndCurrentValuesOfAnEditAreTheRecordsNotTheEdits)
{
    // During an edit, OldValue and CurValue come from the stored record, while NewValue and the
    // field's text come from the buffer. After Post, the stored value becomes the old value.
    OpenWith(2);
    t->Next();
    TField* name = t->FieldByName("Name");
    t->Edit();
    name->SetAsString(QStringLiteral("edited"));
    EXPECT_EQ(VarToStr(name->OldValue()), QStringLiteral("n2"));
    EXPECT_EQ(VarToStr(name->CurValue()), QStringLiteral("n2"));
    EXPECT_EQ(VarToStr(name->NewValue()), QStringLiteral("edited"));
    EXPECT_EQ(name->AsString(), QStringLiteral("edited"));
    t->Post();
    EXPECT_EQ(VarToStr(name->OldValue()), QStringLiteral("edited"));

    // Under cached updates the old value is the one from before the first unapplied change.
    t->SetCachedUpdates(true);
    // With cached updates on, "first" is posted and then "second" is typed. OldValue stays at
    // "edited", the value before the first unapplied change, while CurValue is the last posted
    // value, "first".
    t->Edit();
    name->SetAsString(QStringLiteral("first"));
    t->Post();
    t->Edit();
    name->SetAsString(QStringLiteral("second"));
    EXPECT_EQ(VarToStr(name->OldValue()), QStringLiteral("edited"));
    EXPECT_EQ(VarToStr(name->CurValue()), QStringLiteral("first"));
    t->Cancel();
}

TEST_F(TableFixture, WritesOutsideEditAndToReadOnlyFieldsAreRefused)
{
    OpenWith(1);
    // Setting a field outside Edit or Insert raises. A read-only field raises even in Edit.
    EXPECT_EQ(ErrorOf([&] { t->FieldByName("Name")->SetAsString("x"); }), QStringLiteral("Dataset not in edit or insert mode"));
    t->FieldByName("Code")->SetReadOnly(true);
    t->Edit();
    EXPECT_EQ(ErrorOf([&] { t->FieldByName("Code")->SetAsInteger(5); }), QStringLiteral("Field 'Code' cannot be modified"));
    t->Cancel();
}

TEST_F(TableFixture, InstantReadingInInsertStateCountsTheInsertRowAtTheCursor)
{
    OpenWith(3);
    // Insert places the new row at the cursor's index 2, ahead of n3. Instant reading sees four
    // rows, n1,n2,new,n3, at view rows 0 to 3. The inserted row has no stored record yet, so
    // GetRec is null there, and Cancel brings the count back to three.
    t->SetRecNo(3);   // the cursor on row 2 (0-based)
    t->Insert();
    t->FieldByName("Name")->SetAsString(QStringLiteral("new"));
    EXPECT_EQ(t->InstantReadRowCount(), 4);
    QStringList names, rows;
    for (int i = 0; i < 4; ++i) {
        TInstantReadGuardEh g(t, i);
        names << t->FieldByName("Name")->AsString();
        rows << QString::number(t->InstantReadViewRow());
        if (i == 2) {
            EXPECT_EQ(t->GetRec(), nullptr);
        }
    }
    EXPECT_EQ(names.join(u','), QStringLiteral("n1,n2,new,n3"));
    EXPECT_EQ(rows.join(u','), QStringLiteral("0,1,2,3"));
    t->Cancel();
    EXPECT_EQ(t->InstantReadRowCount(), 3);
}

TEST_F(TableFixture, InstantReadingLeavesTheCursorAndNestsAndAnUnpairedLeaveRaises)
{
    // Guards nest: each enter moves the fields to its row, and each leave restores the row before
    // it. The cursor ends back on n2 at 0-based row 1, while RecNo and Bookmark report the row
    // being read. A leave with no matching enter raises.
    OpenWith(4);
    t->SetRecNo(2);
    {
        TInstantReadGuardEh a(t, 3);
        EXPECT_EQ(Cur(), QStringLiteral("n4"));
        EXPECT_EQ(t->RecNo(), 4);
        {
            TInstantReadGuardEh b(t, 0);
            EXPECT_EQ(Cur(), QStringLiteral("n1"));
            EXPECT_EQ(TCustomMemTableEh::BookmarkToRecNo(t->Bookmark()), 1);
        }
        EXPECT_EQ(Cur(), QStringLiteral("n4"));
    }
    EXPECT_EQ(Cur(), QStringLiteral("n2"));
    EXPECT_EQ(t->GetInstantReadCurRow(), 1);
    EXPECT_EQ(ErrorOf([&] { t->InstantReadLeave(); }), QStringLiteral("TCustomMemTableEh not in instant read mode."));
}

TEST_F(TableFixture, InstantReadingAnEmptyTableGivesAnEmptyRecord)
{
    // With no rows, reading row 0 still works; it gives null fields and no record.
    t->Open();
    EXPECT_EQ(t->InstantReadRowCount(), 0);
    TInstantReadGuardEh g(t, 0);
    EXPECT_TRUE(t->FieldByName("Name")->IsNull());
    EXPECT_EQ(t->GetRec(), nullptr);
}

TEST_F(TableFixture, ReadingEveryCellOfARowByInstantReadingDoesNotAllocate)
{
    // One guarded read and v's construction both happen before counting starts, so allocations
    // made by the first instant read are not counted. Any allocation in the 50-row loop fails the
    // check.
    OpenWith(50);
    std::vector<TField*> fields(t->Fields()->List());
    Variant v;
    { TInstantReadGuardEh warm(t, 0); }
    gAllocs = 0;
    gCounting = true;
    for (int row = 0; row < 50; ++row) {
        t->InstantReadEnter(row);
        for (TField* f : fields)
            f->GetData(v);
        t->InstantReadLeave();
    }
    gCounting = false;
    EXPECT_EQ(gAllocs.load(), 0);
}

// Code, Name and Amount as fields of the table, and the calculated Label "#" + Code; Calls
// counts the calculations.
void AddLabelledFields(TMemTableEh* t, int* Calls = nullptr)
{
    // Label is fkCalculated and has no store field behind it. OnCalcFields fills it from Code, so
    // Code 2 gives "#2", and it bumps Calls only when a counter was passed in.
    AddPersistentStoreFields(t);
    auto* calc = Create<TStringField>(t);
    calc->SetFieldName("Label");
    calc->SetFieldKind(fkCalculated);
    calc->SetSize(20);
    calc->SetDataSet(t);
    t->OnCalcFields = [Calls](TDataSet* ds) {
        if (Calls)
            ++*Calls;
        ds->FieldByName("Label")->SetAsString(QStringLiteral("#") + ds->FieldByName("Code")->AsString());
    };
}

TEST_F(TableFixture, CalculatedValuesAreComputedOncePerRowAndReadThroughTheNode)
{
    int calls = 0;
    // The calls made up to the end of OpenWith are taken as the baseline. The later reads, by
    // instant reading and by a cursor walk, must not run OnCalcFields again.
    AddLabelledFields(t, &calls);
    OpenWith(3);
    const int afterOpen = calls;
    EXPECT_EQ(Names(), QStringLiteral("n1,n2,n3"));
    QStringList labels;
    for (int i = 0; i < 3; ++i) {
        TInstantReadGuardEh g(t, i);
        labels << t->FieldByName("Label")->AsString();
    }
    EXPECT_EQ(labels.join(u','), QStringLiteral("#1,#2,#3"));
    for (t->First(); !t->Eof(); t->Next())
        t->FieldByName("Label")->AsString();
    EXPECT_EQ(calls, afterOpen);   // reads take the stored values
    t->SetRecNo(2);
    EXPECT_EQ(t->FieldByName("Label")->AsString(), QStringLiteral("#2"));
}

// A row's stored calculated values are computed again when the row is posted with new values.
TEST_F(TableFixture, CalculatedValuesFollowAnEditOfTheirRow)
{
    // Changing Code from 2 to 7 and posting recomputes that row's label to "#7". The new label is
    // still there after the cursor leaves the row and returns to it.
    AddLabelledFields(t);
    OpenWith(3);
    t->SetRecNo(2);
    ASSERT_NE(t->TreeNode(), nullptr);   // the row keeps its values in its node
    ASSERT_EQ(t->FieldByName("Label")->AsString(), QStringLiteral("#2"));
    t->Edit();
    t->FieldByName("Code")->SetAsInteger(7);
    t->Post();
    EXPECT_EQ(t->FieldByName("Label")->AsString(), QStringLiteral("#7"));
    t->First();
    t->SetRecNo(2);
    EXPECT_EQ(t->FieldByName("Label")->AsString(), QStringLiteral("#7"));
}

TEST_F(TableFixture, AFlatRowGetsItsNodeOnlyWhenAskedAndLosesItWithTheRow)
{
    // Cursor moves and instant reads leave every record without a row item. Asking TreeNode on row
    // 2 creates an item, at level 0, for that one record only. Deleting the row removes its item,
    // and n3 moves up to index 1.
    OpenWith(3);
    TRecordsViewEh* v = t->RecordsView();
    std::vector<TMemoryRecordEh*> recs = v->MemoryViewList();
    ASSERT_EQ(recs.size(), 3u);
    // reading every row goes straight to the records
    for (t->First(); !t->Eof(); t->Next())
        Cur();
    EXPECT_EQ(Names(), QStringLiteral("n1,n2,n3"));
    for (TMemoryRecordEh* r : recs)
        EXPECT_EQ(v->FindRowItem(r), nullptr);
    // asking the current row for its node makes one, as flat as before
    t->SetRecNo(2);
    TMemRecViewEh* node = t->TreeNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Rec(), recs[1]);
    EXPECT_EQ(t->TreeNodeLevel(), 0);
    EXPECT_EQ(v->FindRowItem(recs[1]), node);
    EXPECT_EQ(v->FindRowItem(recs[0]), nullptr);
    // a row that leaves the view takes its node along; the others keep their places
    t->Delete();
    EXPECT_EQ(v->FindRowItem(recs[1]), nullptr);
    EXPECT_EQ(Names(), QStringLiteral("n1,n3"));
    EXPECT_EQ(v->IndexOf(recs[2]), 1);
}

TEST_F(TableFixture, RangeAggregatesSkipNullsAndCountRowsWithoutAField)
{
    // With all rows: the sum is 10+30+5=45, skipping row 2's Null; the count is 3, since only
    // non-null values count; the average is 45/3=15; min is 5 and max is 30. Rows 2 to 3 hold Null
    // and 30, so their sum is 30. An empty field name counts all 4 rows, and a start at row 9
    // gives a Null sum and a count of 0.
    t->Open();
    Add(1, "a", Variant(Currency::FromInt(10)));
    Add(2, "b", Variant::Null());
    Add(3, "c", Variant(Currency::FromInt(30)));
    Add(4, "d", Variant(Currency::FromInt(5)));
    TAggrResultArr r;
    const TAggrFunctionsEh all{agfSumEh, agfCountEh, agfAvg, agfMin, agfMax};
    t->GetAggregatedValuesForRange({}, {}, QStringLiteral("Amount"), r, all);
    EXPECT_EQ(r[agfSumEh].AsCurrency(), Currency::FromInt(45));
    EXPECT_EQ(r[agfCountEh].AsInteger(), 3);
    EXPECT_EQ(r[agfAvg].AsCurrency(), Currency::FromInt(15));
    EXPECT_EQ(r[agfMin].AsCurrency(), Currency::FromInt(5));
    EXPECT_EQ(r[agfMax].AsCurrency(), Currency::FromInt(30));
    t->GetAggregatedValuesForRange(TCustomMemTableEh::RecNoToBookmark(2), TCustomMemTableEh::RecNoToBookmark(3),
                                   QStringLiteral("Amount"), r, {agfSumEh});
    EXPECT_EQ(r[agfSumEh].AsCurrency(), Currency::FromInt(30));
    t->GetAggregatedValuesForRange({}, {}, QString(), r, {agfCountEh});
    EXPECT_EQ(r[agfCountEh].AsInteger(), 4);
    // a bookmark outside the rows leaves the initial results
    t->GetAggregatedValuesForRange(TCustomMemTableEh::RecNoToBookmark(9), {}, QStringLiteral("Amount"), r, all);
    EXPECT_TRUE(r[agfSumEh].IsNull());
    EXPECT_EQ(r[agfCountEh].AsInteger(), 0);
}

// Sums of doubles add the values in row order as the variant arithmetic would, one at a time,
// Nulls skipped; a sum that leaves the finite doubles goes on in that arithmetic.
TEST(RangeDoubleSums, AddInRowOrderAsTheVariantArithmeticDoes)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<Variant> values;
    };
    const std::vector<Case> cases{
        {"fractions", {Variant(0.1), Variant(0.2), Variant::Null(), Variant(0.3), Variant(1e16), Variant(1.0), Variant(-1e16)}},
        {"null first", {Variant::Null(), Variant(2.5), Variant(-0.0)}},
        {"overflow", {Variant(1e308), Variant(1e308), Variant(-1e308), Variant(1.0)}},
        {"infinite value", {Variant(1.0), Variant(inf), Variant(2.0)}},
        {"all null", {Variant::Null(), Variant::Null()}},
    };
    // A sum's kind and exact bits, or the error it raised.
    auto describe = [](const std::function<Variant()>& f) {
        try {
            const Variant v = f();
            if (v.IsNull())
                return QStringLiteral("null");
            const double d = v.AsDouble();
            quint64 bits = 0;
            // Comparing the bit pattern separates 0.0 from -0.0 and results that differ only in
            // rounding, where == would call them equal. A raised error becomes its message, so
            // both sides must raise the same one.
            std::memcpy(&bits, &d, sizeof d);
            return QStringLiteral("%1:%2").arg(int(v.VarType())).arg(bits);
        } catch (const Exception& e) {
            return QStringLiteral("error ") + e.Message();
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TComponent> owner = CreateUnique<TComponent>(nullptr);
        auto* t = Create<TMemTableEh>(owner.get());
        t->FieldDefs()->Add("Real", ftFloat);
        t->CreateDataSet();
        for (const Variant& v : c.values)
            t->AppendRecord({v});
        // The values from a row on, added one by one through the variant arithmetic.
        auto expected = [&](size_t from) {
            // Starts at Null and takes the first non-null value as it is, then adds the rest with
            // Variant +. In "overflow", 1e308+1e308 is infinity; subtracting 1e308 and adding 1
            // leaves infinity, so the sum never comes back to 1e308. "all null" stays Null.
            Variant sum = Variant::Null();
            for (size_t i = from; i < c.values.size(); ++i)
                if (!c.values[i].IsNull())
                    sum = sum.IsNull() ? c.values[i] : sum + c.values[i];
            return sum;
        };
        auto actual = [&](int fromRow) {
            TAggrResultArr r;
            // Row 1 passes an empty bookmark, which starts at the first row; a later row passes
            // its own bookmark. So actual(2) covers the values from index 1, matching expected(1).
            t->GetAggregatedValuesForRange(fromRow > 1 ? TCustomMemTableEh::RecNoToBookmark(fromRow) : TBookmark(), {},
                                           QStringLiteral("Real"), r, {agfSumEh});
            return r[agfSumEh];
        };
        EXPECT_EQ(describe([&] { return actual(1); }), describe([&] { return expected(0); }));
        EXPECT_EQ(describe([&] { return actual(2); }), describe([&] { return expected(1); }));
    }
}

// The sums of several fields read in one pass are each field's own range sum: the same kind
// and bits, Null for text, dates and unknown names, over random tables on both sides of the
// size from which the rows are read from the view's list.
TEST(SumsOfFields, EachIsTheRangeSumOfItsField)
{
    // Real appears twice and Missing names no field, so the result must keep one slot per name, in
    // order, duplicates included.
    const QStringList names{QStringLiteral("Real"), QStringLiteral("Whole"), QStringLiteral("Money"), QStringLiteral("Day"),
                            QStringLiteral("Text"), QStringLiteral("Missing"), QStringLiteral("Real")};
    const auto describe = [](const Variant& v) {
        if (v.IsNull())
            return QStringLiteral("null");
        // Non-double results are compared by type and text, doubles by type and exact bits.
        if (v.VarType() != varDouble)
            return QStringLiteral("%1:%2").arg(int(v.VarType())).arg(VarToStr(v));
        const double d = v.AsDouble();
        quint64 bits = 0;
        std::memcpy(&bits, &d, sizeof d);
        return QStringLiteral("%1:%2").arg(int(v.VarType())).arg(bits);
    };
    // The fixed seed makes every run build the same tables.
    std::mt19937 rnd(5171);
    for (const int rows : {0, 1, 64, 65, 66, 400}) {
        SCOPED_TRACE(rows);
        std::unique_ptr<TComponent> owner = CreateUnique<TComponent>(nullptr);
        auto* t = Create<TMemTableEh>(owner.get());
        t->FieldDefs()->Add("Real", ftFloat);
        t->FieldDefs()->Add("Whole", ftInteger);
        t->FieldDefs()->Add("Money", ftCurrency);
        t->FieldDefs()->Add("Day", ftDateTime);
        t->FieldDefs()->Add("Text", ftString, 10);
        t->CreateDataSet();
        // About one value in four becomes Null, whenever rnd()%4 is 0.
        const auto maybe = [&](Variant v) { return rnd() % 4 == 0 ? Variant::Null() : v; };
        // Elements of a braced initializer list are evaluated left to right, so the rnd draws
        // always happen in the same order. Real takes integers from -1000000 to 1000000 divided by
        // 3.0, mostly inexact, so the order of addition shows in the bits.
        for (int r = 0; r < rows; ++r)
            t->AppendRecord({maybe(Variant(double(int(rnd() % 2000001) - 1000000) / 3.0)), maybe(Variant(int(rnd() % 1000))),
                             maybe(Variant(Currency::FromRaw(int64_t(rnd() % 100000000)))), maybe(Variant(45000.0 + rnd() % 100)),
                             maybe(Variant(QStringLiteral("t%1").arg(rnd() % 10)))});
        std::vector<Variant> sums;
        // Each slot is checked against the range sum, over the whole table, of the name in the
        // same position.
        t->GetSumsOfFields(names, sums);
        ASSERT_EQ(sums.size(), size_t(names.size()));
        for (qsizetype i = 0; i < names.size(); ++i) {
            TAggrResultArr r;
            t->GetAggregatedValuesForRange({}, {}, names[i], r, {agfSumEh});
            EXPECT_EQ(describe(sums[size_t(i)]), describe(r[agfSumEh])) << names[i].toStdString();
        }
    }
}

TEST_F(TableFixture, TheTableAnswersTheInterfaceQueryAndClosedChecksRaise)
{
    TDataSet* ds = t;
    // The query goes through the TDataSet base. On the closed table GetTreeNodeLevel raises,
    // FetchRecords returns 0, the LIKE wildcard for any characters is "%", and an unknown field
    // gives a null list.
    IMemTableEh* mt = dynamic_cast<IMemTableEh*>(ds);
    ASSERT_NE(mt, nullptr);
    EXPECT_EQ(ErrorOf([&] { mt->GetTreeNodeLevel(); }),
              QStringLiteral("Cannot perform this operation on a closed dataset"));
    EXPECT_EQ(mt->FetchRecords(10), 0);
    EXPECT_EQ(mt->GetLikeWildcardAnyChars(), QStringLiteral("%"));
    EXPECT_EQ(mt->GetFieldValueList(QStringLiteral("NoSuchField")), nullptr);
}

// A control that reads the count whenever its link changes, as a status line does.
class TCountingLink : public TDataLink {
public:
    std::vector<int> Counts;

protected:
    // Reads RecordCount each time the link's active state changes: once when it is attached to a
    // source over the open table, recording 2, and again when the table goes away.
    void ActiveChanged() override { Counts.push_back(DataSet()->RecordCount()); }
};

TEST_F(TableFixture, AnErrorOfAControlWhileTheTableIsFreedGoesToTheApplication)
{
    std::vector<QString> handled;
    struct Handler {
        std::vector<QString>* Into;
        void Handle(TObject*)
        {
            try {
                // The bare throw rethrows the exception in flight, which works because the handler
                // is called while that exception is being handled; catching it keeps the message.
                throw;
            } catch (const Exception& e) {
                Into->push_back(e.Message());
            }
        }
    } handler{&handled};
    ApplicationHandleException = TNotifyEvent(&handler, &Handler::Handle);
    // Finally clears the global handler when the test ends, also when an ASSERT returns early, so
    // later tests do not inherit it.
    auto restore = Finally([] { ApplicationHandleException = TNotifyEvent(); });
    OpenWith(2);
    auto* src = Create<TDataSource>(&owner);
    src->SetDataSet(t);
    TCountingLink link;
    link.SetDataSource(src);
    ASSERT_EQ(link.Counts, std::vector<int>{2});
    // Freeing the table makes the link read RecordCount of a closed table. That error reaches
    // ApplicationHandleException instead of leaving delete, and the source ends with no dataset
    // and the link inactive.
    delete t;
    EXPECT_EQ(handled, std::vector<QString>{QStringLiteral("Cannot perform this operation on a closed dataset")});
    EXPECT_EQ(src->DataSet(), nullptr);
    EXPECT_FALSE(link.Active());
}

}  // namespace

// A currency field made from the field definitions is money, as the framework's currency field
// is: its text is in the currency format. One built from a field keeps that field's choice.
TEST(TableFieldDefs, ACurrencyFieldIsMoneyAndOneBuiltFromAFieldKeepsItsChoice)
{
    std::unique_ptr<TComponent> owner = CreateUnique<TComponent>(nullptr);
    auto* t = Create<TMemTableEh>(owner.get());
    // A field built from an ftCurrency definition is a TFloatField with Currency on, while the
    // ftFloat field has it off.
    t->FieldDefs()->Add("Money", ftCurrency);
    t->FieldDefs()->Add("Real", ftFloat);
    t->CreateDataSet();
    auto* money = dynamic_cast<TFloatField*>(t->FieldByName("Money"));
    ASSERT_NE(money, nullptr);
    EXPECT_TRUE(money->GetCurrency());
    EXPECT_FALSE(dynamic_cast<TFloatField*>(t->FieldByName("Real"))->GetCurrency());
    t->AppendRecord({Variant(Currency::FromRaw(12345000)), Variant(1234.5)});
    // The money field's text must be in the currency format with the format settings' currency
    // decimals, not the plain float text "1234,5".
    EXPECT_EQ(money->DisplayText(), FloatToStrF(1234.5, ffCurrency, 15, FormatSettings.CurrencyDecimals));
    EXPECT_NE(money->DisplayText(), QStringLiteral("1234,5"));

    // the structure built from fields keeps a currency field that is not money
    auto* other = Create<TMemTableEh>(owner.get());
    // A TCurrencyField with Currency turned off keeps it off after CreateDataSet builds the
    // structure from it, both in the table field and in the store's numeric field.
    auto* plain = Create<TCurrencyField>(other);
    plain->SetFieldName("Plain");
    plain->SetCurrency(false);
    plain->SetDataSet(other);
    other->CreateDataSet();
    EXPECT_FALSE(dynamic_cast<TFloatField*>(other->FieldByName("Plain"))->GetCurrency());
    EXPECT_FALSE(dynamic_cast<TMTNumericDataFieldEh*>(other->RecordsStore()->DataStruct()->FindField("Plain"))->IsCurrency());
}
