// The grid's selection: which kind is active, how the kinds replace each other, the rectangle's
// and the columns' rules, and the questions and tests other parts of the grid ask of it.
#include "support/DBGridFixtures.h"
#include "support/DialogScript.h"

#include "platform/vcl/Dialogs.h"

#include <functional>
#include <string>

using namespace testsupport;

namespace {

template <class Fixture>
class Selection : public Fixture {
public:
    void SetUp() override
    {
        Fixture::SetUp();
        this->grid->SetOptions(this->grid->Options() | TDBGridOptions{dgMultiSelect});
    }
    TDBGridEhSelection* sel() { return this->grid->Selection(); }
    TBookmark BookmarkOf(int Code)
    {
        TDataSet* ds = this->DataSet();
        ds->Locate(QStringLiteral("Code"), Variant(Code), {});
        return ds->Bookmark();
    }
    TColumnEh* Col(int i) { return this->grid->Columns()->Items(i); }
};

using Regimes = ::testing::Types<DBGridOverMemTable, DBGridOverAdoQuery>;
TYPED_TEST_SUITE(Selection, Regimes);

TYPED_TEST(Selection, ARectangleOfOneCellIsNoSelectionAndTwoCellsSpanTheirRange)
{
    TDBGridEhSelectionRect* rect = this->sel()->Rect();
    const TBookmark b1 = this->BookmarkOf(1), b2 = this->BookmarkOf(2), b3 = this->BookmarkOf(3);
    rect->Select(1, b2, false);
    EXPECT_EQ(this->sel()->SelectionType(), gstNon);

    rect->Select(2, b3, true);
    ASSERT_EQ(this->sel()->SelectionType(), gstRectangle);
    EXPECT_EQ(rect->LeftCol(), 1);
    EXPECT_EQ(rect->RightCol(), 2);
    EXPECT_TRUE(this->sel()->DataCellSelected(1, b3));
    EXPECT_TRUE(this->sel()->DataCellSelected(2, b2));
    EXPECT_FALSE(this->sel()->DataCellSelected(0, b2));
    EXPECT_FALSE(this->sel()->DataCellSelected(1, b1));
    EXPECT_FALSE(this->sel()->DataCellSelected(-1, b2)) << "the indicator is outside a rectangle";

    // Back onto the anchor: the rectangle is gone.
    rect->Select(1, b2, true);
    EXPECT_EQ(this->sel()->SelectionType(), gstNon);
}

TYPED_TEST(Selection, TheRectangleCornersRaiseOnAClosedDataSet)
{
    this->sel()->Rect()->Select(0, this->BookmarkOf(1), false);
    this->sel()->Rect()->Select(1, this->BookmarkOf(2), true);
    this->DataSet()->Close();
    TDBGridEhSelectionRect* rect = this->sel()->Rect();
    EXPECT_THROW(rect->TopRow(), EInvalidGridOperationEh);
    EXPECT_THROW(rect->LeftCol(), EInvalidGridOperationEh);
    try {
        rect->DataCellSelected(0, TBookmark());
        FAIL();
    } catch (const EInvalidGridOperationEh& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error in function TDBGridEhSelectionRect.CellSelected"));
    }
}

TYPED_TEST(Selection, SelectingARecordReplacesARectangle)
{
    this->sel()->Rect()->Select(0, this->BookmarkOf(1), false);
    this->sel()->Rect()->Select(1, this->BookmarkOf(2), true);
    ASSERT_EQ(this->sel()->SelectionType(), gstRectangle);

    this->BookmarkOf(3);
    this->grid->SelectedRows()->SetCurrentRowSelected(true);
    EXPECT_EQ(this->sel()->SelectionType(), gstRecordBookmarks);
    EXPECT_EQ(this->sel()->Rect()->Anchor().Col, -1) << "the rectangle was cleared";
    EXPECT_TRUE(this->sel()->DataCellSelected(-1, this->BookmarkOf(3)));
    EXPECT_FALSE(this->sel()->DataCellSelected(0, this->BookmarkOf(1)));

    // Emptying the list ends the kind.
    this->BookmarkOf(3);
    this->grid->SelectedRows()->SetCurrentRowSelected(false);
    EXPECT_EQ(this->sel()->SelectionType(), gstNon);
}

TYPED_TEST(Selection, ClosingTheDataSetClearsEveryKind)
{
    this->grid->SelectedRows()->SetCurrentRowSelected(true);
    ASSERT_EQ(this->grid->SelectedRows()->Count(), 1);
    this->DataSet()->Close();
    EXPECT_EQ(this->grid->SelectedRows()->Count(), 0);
    EXPECT_EQ(this->sel()->SelectionType(), gstNon);
}

TYPED_TEST(Selection, SwitchingMultiSelectOffClearsRowsAndRectangles)
{
    const TDBGridOptions single = this->grid->Options() >> dgMultiSelect;
    const TDBGridOptions multi = this->grid->Options() << dgMultiSelect;
    // Rows first, then a rectangle: either must be gone once several rows cannot be chosen.
    this->BookmarkOf(2);
    this->grid->SelectedRows()->SetCurrentRowSelected(true);
    this->BookmarkOf(3);
    this->grid->SelectedRows()->SetCurrentRowSelected(true);
    ASSERT_EQ(this->grid->SelectedRows()->Count(), 2);
    this->grid->SetOptions(single);
    EXPECT_EQ(this->grid->SelectedRows()->Count(), 0);
    EXPECT_EQ(this->sel()->SelectionType(), gstNon);
    EXPECT_FALSE(this->grid->CellMultiSelected(0, this->grid->TopDataOffset(), this->BookmarkOf(3), -1));

    this->grid->SetOptions(multi);
    this->sel()->Rect()->Select(0, this->BookmarkOf(1), false);
    this->sel()->Rect()->Select(1, this->BookmarkOf(2), true);
    ASSERT_EQ(this->sel()->SelectionType(), gstRectangle);
    this->grid->SetOptions(single);
    EXPECT_EQ(this->sel()->SelectionType(), gstNon);
    EXPECT_FALSE(this->sel()->DataCellSelected(1, this->BookmarkOf(2)));
}

TYPED_TEST(Selection, EverythingSelectsFixedAndDataCellsAlike)
{
    this->sel()->SelectAll();
    EXPECT_EQ(this->sel()->SelectionType(), gstAll);
    EXPECT_TRUE(this->sel()->DataCellSelected(-1, TBookmark()));
    EXPECT_TRUE(this->grid->CellMultiSelected(0, 0, TBookmark(), -1));
    this->grid->SelectedRows()->SetCurrentRowSelected(true);
    EXPECT_EQ(this->sel()->SelectionType(), gstRecordBookmarks);
}

class SelectionCols : public Selection<DBGridOverMemTable> {};

TEST_F(SelectionCols, RemovingTheLastColumnEndsTheKindAndTitlesOfListedColumnsAreSelected)
{
    TDBGridEhSelectionCols* cols = sel()->Columns();
    cols->InvertSelect(Col(2));
    cols->InvertSelect(Col(0));
    ASSERT_EQ(sel()->SelectionType(), gstColumns);
    ASSERT_EQ(cols->Count(), 2);
    EXPECT_EQ(cols->Items(0), Col(0)) << "kept in column order";
    EXPECT_TRUE(grid->CellMultiSelected(grid->DataToRawColumn(2), 0, TBookmark(), 2));
    EXPECT_FALSE(grid->CellMultiSelected(grid->DataToRawColumn(1), 0, TBookmark(), 1));
    EXPECT_FALSE(sel()->DataCellSelected(-1, BookmarkOf(1)));

    cols->InvertSelect(Col(0));
    cols->InvertSelect(Col(2));
    EXPECT_EQ(sel()->SelectionType(), gstNon);
}

TEST_F(SelectionCols, ShiftBackTowardTheAnchorRestoresOnlyWhatTheExtensionChanged)
{
    TDBGridEhSelectionCols* cols = sel()->Columns();
    // Column 2 chosen alone by a Ctrl-click; then a plain selection of 0 and Shift out to 3.
    cols->InvertSelect(Col(2));
    cols->Select(Col(0), true);
    cols->SelectShift(Col(3));
    EXPECT_EQ(cols->Count(), 4);
    // Back to column 1: columns 2 and 3 fall out of the range; only 3 was added by the extension.
    cols->SelectShift(Col(1));
    ASSERT_EQ(cols->Count(), 3);
    EXPECT_GE(cols->IndexOf(Col(2)), 0) << "chosen on its own, kept";
    EXPECT_LT(cols->IndexOf(Col(3)), 0);

    // With an unselected anchor the extension removes, and going back puts them back.
    cols->InvertSelect(Col(0));
    ASSERT_LT(cols->IndexOf(Col(0)), 0);
    cols->SelectShift(Col(2));
    EXPECT_EQ(cols->Count(), 0);
    EXPECT_EQ(sel()->SelectionType(), gstNon);
    cols->SelectShift(Col(0));
    EXPECT_GE(cols->IndexOf(Col(1)), 0);
    EXPECT_GE(cols->IndexOf(Col(2)), 0);
    EXPECT_EQ(sel()->SelectionType(), gstColumns);
}

// The columns made anew (cleared and added again from the same fields): the selection holds
// none of the columns that went, whatever was chosen of them, and goes on from the new ones.
TEST_F(SelectionCols, ColumnsMadeAnewLeaveTheSelection)
{
    TDBGridEhSelectionCols* cols = sel()->Columns();
    const auto remake = [&] {
        QStringList fields;
        for (int i = 0; i < grid->Columns()->Count(); ++i)
            fields << Col(i)->FieldName();
        grid->Columns()->Clear();
        for (const QString& f : fields)
            grid->Columns()->Add()->SetFieldName(f);
    };
    const struct {
        const char* What;
        std::function<void()> Choose;
    } cases[] = {
        {"a column", [&] { cols->Select(Col(2), false); }},
        {"a Shift range", [&] {
             cols->Select(Col(0), false);
             cols->SelectShift(Col(2));
         }},
        {"a block", [&] {
             sel()->Rect()->Select(0, BookmarkOf(1), false);
             sel()->Rect()->Select(2, BookmarkOf(2), true);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        c.Choose();
        ASSERT_NE(sel()->SelectionType(), gstNon);
        remake();
        EXPECT_EQ(sel()->SelectionType(), gstNon);
        EXPECT_EQ(cols->Count(), 0);
        EXPECT_EQ(cols->Anchor(), nullptr);
        EXPECT_EQ(cols->ShiftCol(), nullptr);
        // Shift from no anchor selects the column alone
        cols->SelectShift(Col(1));
        EXPECT_EQ(cols->Count(), 1);
        EXPECT_EQ(cols->Anchor(), Col(1));
        sel()->Clear();
    }
}

// Nothing of a hidden column is painted selected, so it leaves the selection (and with it what
// a copy, a clearing or a search takes); moved columns stand in the selection as shown.
TEST_F(SelectionCols, AHiddenColumnLeavesTheSelectionAndMovedOnesStandAsShown)
{
    TDBGridEhSelectionCols* cols = sel()->Columns();
    TColumnEh* code = Col(0);
    TColumnEh* sum = Col(2);
    cols->InvertSelect(code);
    cols->InvertSelect(sum);
    sum->SetIndex(0);
    ASSERT_EQ(cols->Count(), 2);
    EXPECT_EQ(cols->Items(0), sum);
    code->SetVisible(false);
    ASSERT_EQ(cols->Count(), 1);
    EXPECT_EQ(cols->Items(0), sum);
    EXPECT_EQ(sel()->SelectionType(), gstColumns);
    code->SetVisible(true);
    EXPECT_EQ(cols->Count(), 1) << "shown again, it was not chosen again";
    sum->SetVisible(false);
    EXPECT_EQ(sel()->SelectionType(), gstNon);
}

class SelectionGrid : public DBGridOverMemTable {};

TEST_F(SelectionGrid, KindsAreAllowedByMultiSelectTheAllowedSetAndRowSelect)
{
    struct Case {
        TDBGridOptions options;
        TDBGridEhAllowedSelections allowed;
        TDBGridEhSelectionType kind;
        bool expected;
    };
    const TDBGridOptions base = grid->Options();
    const TDBGridOptions multi = base | TDBGridOptions{dgMultiSelect};
    const TDBGridOptions rows = multi | TDBGridOptions{dgRowSelect};
    const Case cases[] = {
        {base, DBGridEhAllSelections, gstNon, true},
        {base, DBGridEhAllSelections, gstRecordBookmarks, false},
        {multi, DBGridEhAllSelections, gstRectangle, true},
        {multi, TDBGridEhAllowedSelections{gstRecordBookmarks}, gstRectangle, false},
        {rows, DBGridEhAllSelections, gstRecordBookmarks, true},
        {rows, DBGridEhAllSelections, gstRectangle, false},
        {rows, DBGridEhAllSelections, gstColumns, false},
        {rows, DBGridEhAllSelections, gstAll, true},
    };
    for (const Case& c : cases) {
        grid->SetOptions(c.options);
        grid->SetAllowedSelections(c.allowed);
        EXPECT_EQ(grid->SelectionAllowed(c.kind), c.expected) << int(c.kind);
    }
}

TEST_F(SelectionGrid, DeleteConfirmationAsksAboutOneOrAllSelectedRecords)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    QStringList asked;
    TDialogScript script;
    script.Then([&](TDialogCall& c) {
        asked << c.Text;
        return mrOk;
    });
    script.Then([&](TDialogCall& c) {
        asked << c.Text;
        return mrCancel;
    });
    grid->SelectedRows()->SetCurrentRowSelected(true);
    EXPECT_TRUE(grid->ConfirmDelete());
    table->Next();
    grid->SelectedRows()->SetCurrentRowSelected(true);
    EXPECT_FALSE(grid->ConfirmDelete());
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Delete record?"), QStringLiteral("Delete all selected records?")}));

    grid->SetOptions(grid->Options() - TDBGridOptions{dgConfirmDelete});
    EXPECT_TRUE(grid->ConfirmDelete()) << "no question without the option";
}

// Grouped by Kind the rows are 0 G:A  1 R1  2 R3  3 G:B  4 R2: by the table's order R2 stands
// between R1 and R3, by the rows it does not.
class GroupedSelectionRect : public Selection<DBGridOverMemTable> {
public:
    void SetUp() override
    {
        Selection<DBGridOverMemTable>::SetUp();
        TDBGridEhDataGroupsEh* groups = grid->DataGrouping();
        groups->SetDefaultStateExpanded(true);
        auto* level = static_cast<TDBGridEhDataGroupLevelEh*>(groups->GroupLevels()->Add());
        level->SetColumn(grid->FindFieldColumn(QStringLiteral("Kind")));
        groups->SetActive(true);
        PumpDBGrid();
    }
};

TEST_F(GroupedSelectionRect, TheRectangleCoversTheRowsShownBetweenItsCorners)
{
    struct Case {
        const char* what;
        int anchor, shift;  // the corners' record codes
        bool collapseFirstGroup;
        int top, bottom;    // the rectangle's data rows
        const char* inside; // the records whose cells are selected, by code
    };
    const Case cases[] = {
        {"two records of one group", 1, 3, false, 1, 2, "13"},
        {"the same, corners the other way round", 3, 1, false, 1, 2, "13"},
        {"down into the next group", 3, 2, false, 2, 4, "32"},
        // The collapsed group's records stand on its row, so they are inside with it.
        {"a corner in a collapsed group stands on its group row", 1, 2, true, 0, 2, "123"},
    };
    TDBGridEhSelectionRect* rect = sel()->Rect();
    const int offset = grid->TopDataOffset();
    const TBookmark marks[] = {TBookmark(), BookmarkOf(1), BookmarkOf(2), BookmarkOf(3)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sel()->Clear();
        if (c.collapseFirstGroup)
            grid->GroupDataNodeOfRow(0)->SetExpanded(false);
        PumpDBGrid();
        rect->Select(1, marks[c.anchor], false);
        rect->Select(2, marks[c.shift], true);
        ASSERT_EQ(sel()->SelectionType(), gstRectangle);
        const TGridRect r = rect->SelectionToGridRect();
        EXPECT_EQ(r.Top, c.top + offset);
        EXPECT_EQ(r.Bottom, c.bottom + offset);
        EXPECT_EQ(r.Left, grid->DataToRawColumn(1));
        EXPECT_EQ(r.Right, grid->DataToRawColumn(2));
        const TRect screen = grid->DataRangeScreenRect(2, 1, marks[c.shift], marks[c.anchor]);
        EXPECT_EQ(screen, grid->CellRangeRect(r.Left, r.Top, r.Right, r.Bottom));
        for (int code = 1; code <= 3; ++code) {
            const bool inside = std::string(c.inside).find(char('0' + code)) != std::string::npos;
            EXPECT_EQ(sel()->DataCellSelected(1, marks[code]), inside) << "record " << code;
        }
        EXPECT_FALSE(sel()->DataCellSelected(0, marks[c.anchor])) << "a column outside";
    }
}

TEST(SelectionRects, TheDifferenceOfTwoRangesCoversWhatChangedOnly)
{
    TRect out[4];
    // Apart: both as they are.
    EXPECT_EQ(SelectionRectsDifferenceEh(TRect(0, 0, 10, 10), TRect(20, 20, 30, 30), out), 2);
    EXPECT_EQ(out[0], TRect(0, 0, 10, 10));
    EXPECT_EQ(out[1], TRect(20, 20, 30, 30));
    // A range grown downward: only the new strip.
    EXPECT_EQ(SelectionRectsDifferenceEh(TRect(0, 0, 10, 10), TRect(0, 0, 10, 15), out), 1);
    EXPECT_EQ(out[3], TRect(0, 10, 10, 15));
    // Equal ranges: nothing.
    EXPECT_EQ(SelectionRectsDifferenceEh(TRect(0, 0, 10, 10), TRect(0, 0, 10, 10), out), 0);
    // Shifted diagonally: pieces stay inside A or B, never the union's empty corners.
    SelectionRectsDifferenceEh(TRect(0, 0, 10, 10), TRect(5, 5, 15, 15), out);
    for (const TRect& r : out) {
        if (IsRectEmpty(r))
            continue;
        TRect a, b;
        EXPECT_TRUE(IntersectRect(a, r, TRect(0, 0, 10, 10)) || IntersectRect(b, r, TRect(5, 5, 15, 15)));
        EXPECT_FALSE(PtInRect(r, TPoint(12, 2))) << "the corner outside both";
    }
}

}  // namespace

namespace {

// Rows 1 and 3 selected; what the dataset does next leaves only the rows that still exist.
TYPED_TEST(Selection, SelectedRowsThatAreGoneAreDroppedWhenTheDataChanges)
{
    struct Case {
        const char* what;
        std::function<void(TDataSet*)> change;
        int left;   // selected rows that remain
    };
    const std::vector<Case> cases = {
        {"a filter hides row 3",
         [](TDataSet* ds) {
             ds->SetFilter(QStringLiteral("Code < 3"));
             ds->SetFiltered(true);
         },
         1},
        {"a filter hides both", [](TDataSet* ds) {
             ds->SetFilter(QStringLiteral("Kind = 'B'"));
             ds->SetFiltered(true);
         },
         0},
        {"row 1 deleted", [](TDataSet* ds) {
             ds->Locate(QStringLiteral("Code"), Variant(1), {});
             ds->Delete();
         },
         1},
    };
    // Each case starts unfiltered with rows 1 and 3 selected; the deletion comes last.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        this->DataSet()->SetFiltered(false);
        TBMListEh* rows = this->grid->SelectedRows();
        rows->Clear();
        this->BookmarkOf(1);
        rows->SetCurrentRowSelected(true);
        this->BookmarkOf(3);
        rows->SetCurrentRowSelected(true);
        ASSERT_EQ(rows->Count(), 2);
        c.change(this->DataSet());
        PumpDBGrid();
        EXPECT_EQ(rows->Count(), c.left);
        EXPECT_EQ(this->sel()->SelectionType(), c.left ? gstRecordBookmarks : gstNon);
    }
}

}  // namespace

namespace {

class SelectedTableRows : public Selection<DBGridOverMemTable> {};

// Records 1 and 3 selected; whatever moves their rows, they stay the selected ones, as a bookmark
// read now of each record (what painting and clicks ask with) finds them.
TEST_F(SelectedTableRows, StayWithTheirRecordsWhereverTheRowsMove)
{
    struct Case {
        const char* what;
        std::function<void(TMemTableEh*)> change;
    };
    const std::vector<Case> cases = {
        {"sorted the other way", [](TMemTableEh* t) { t->SortByFields(QStringLiteral("Code DESC")); }},
        {"a filter hides the row above", [](TMemTableEh* t) {
             t->SetFilter(QStringLiteral("Code <> 2"));
             t->SetFiltered(true);
         }},
        {"a record inserted at the top", [](TMemTableEh* t) {
             t->First();
             t->InsertRecord({Variant(0), Variant(QStringLiteral("Ноль")), Variant(1.0), Variant(QStringLiteral("B"))});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh form and table for each case.
        TearDown();
        form = CreateUnique<TForm>(nullptr);
        SetUp();
        TBMListEh* rows = grid->SelectedRows();
        BookmarkOf(1);
        rows->SetCurrentRowSelected(true);
        BookmarkOf(3);
        rows->SetCurrentRowSelected(true);
        c.change(table);
        PumpDBGrid();
        for (int code : {0, 1, 2, 3}) {
            if (!table->Locate(QStringLiteral("Code"), Variant(code), {}))
                continue;
            const bool selected = code == 1 || code == 3;
            EXPECT_EQ(sel()->DataCellSelected(0, table->Bookmark()), selected) << code;
            EXPECT_EQ(rows->CurrentRowSelected(), selected) << code;
        }
        EXPECT_EQ(rows->Count(), 2);
    }
}

}  // namespace

namespace {

class SelectedRowsWithoutTable : public DBGridOverMemTable {};

// The selected rows of a grid that has no table, never bound or after its table was freed:
// refreshing and deleting them change nothing, and the grid still paints.
TEST_F(SelectedRowsWithoutTable, RefreshAndDeleteChangeNothing)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    TBMListEh* rows = grid->SelectedRows();
    table->First();
    rows->SetCurrentRowSelected(true);
    ASSERT_EQ(rows->Count(), 1);
    delete table;
    table = nullptr;
    PumpDBGrid();
    ASSERT_EQ(rows->DataSet(), nullptr);
    EXPECT_FALSE(rows->Refresh());
    rows->Delete();
    EXPECT_EQ(rows->Count(), 0);
    EXPECT_EQ(grid->Selection()->SelectionType(), gstNon);
    grid->Repaint();

    // A grid that was never bound.
    auto* unbound = Create<TDBGridEh>(form.get());
    unbound->SetParent(form.get());
    unbound->SetOptions(unbound->Options() | TDBGridOptions{dgMultiSelect});
    TBMListEh* none = unbound->SelectedRows();
    EXPECT_FALSE(none->Refresh());
    none->Delete();
    EXPECT_EQ(none->Count(), 0);
    unbound->Repaint();
}

}  // namespace
