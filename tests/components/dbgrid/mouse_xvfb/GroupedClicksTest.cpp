// Clicks on the record rows of a grouped grid with multi-selection, as the result tab has it,
// the hand moving a pixel between press and release as a hand does: a click makes its row
// current, and a click on a check box cell of any row ticks it at once, without scrolling.
#include "support/GridOnXServer.h"

using namespace testsupport;

namespace {

class GroupedClicks : public GridOnXServer {
protected:
    // The rows of MakeGroupedByKind, nothing done, in columns wider than the grid.
    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeGroupedByKind(420, 260, false);
        grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect, dgEditing});
        grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghClearSelection});
        for (int i = 0; i < grid->Columns()->Count(); ++i)
            grid->Columns()->Items(i)->SetWidth(120);
        for (const char* f : {"Code", "Name", "Sum", "Kind"})
            Column(QString::fromLatin1(f))->SetReadOnly(true);
        grid->RowDetailPanel()->SetActive(true);
        ShowAndFocus(form.get(), grid);
        grid->SetFocus();
        WaitEvents(50);
    }
    // A press, a move of a pixel and a release, as a hand clicks.
    void HandClick(TPoint P)
    {
        QWidget* w = grid->Widget();
        auto send = [&](QEvent::Type Type, TPoint At, Qt::MouseButton Button, Qt::MouseButtons Buttons) {
            const QPointF at(At.X, At.Y);
            QMouseEvent e(Type, at, w->mapToGlobal(at), Button, Buttons, Qt::NoModifier);
            QApplication::sendEvent(w, &e);
            WaitEvents(10);
        };
        send(QEvent::MouseButtonPress, P, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, TPoint(P.X + 1, P.Y), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, TPoint(P.X + 1, P.Y), Qt::LeftButton, Qt::NoButton);
        WaitEvents(600);   // the next click is no double click
    }
    int Code() { return table->FieldByName(QStringLiteral("Code"))->AsInteger(); }
    // Read without moving the cursor, which the grid would follow.
    bool Done(int Code) { return table->Lookup(QStringLiteral("Code"), Variant(Code), QStringLiteral("Done")).AsBoolean(); }
};

// The current column (Code) is scrolled out of view by the scroll bar, as the user does before
// clicking a row further right.
TEST_F(GroupedClicks, AClickMakesTheRowCurrentWithoutScrolling)
{
    const int top = grid->TopDataOffset();
    SelectColumn(QStringLiteral("Code"));
    grid->SetLeftCol(RawCol(QStringLiteral("Sum")));
    WaitEvents(50);
    const int left = grid->LeftCol();
    const int sum = RawCol(QStringLiteral("Sum"));
    struct Case {
        int row;
        int code;
    } cases[] = {{2, 4}, {5, 1}, {1, 2}, {6, 3}};
    for (const Case& c : cases) {
        HandClick(CellPoint(sum, top + c.row));
        EXPECT_EQ(Code(), c.code) << "row " << c.row;
        EXPECT_EQ(grid->Row(), top + c.row) << "row " << c.row;
        EXPECT_EQ(grid->LeftCol(), left) << "row " << c.row;
        EXPECT_EQ(SelectedField(), QStringLiteral("Sum")) << "row " << c.row;
    }
}

TEST_F(GroupedClicks, AClickOnACheckBoxOfAnotherRowTicksItWithoutScrolling)
{
    const int top = grid->TopDataOffset();
    const int done = RawCol(QStringLiteral("Done"));
    SelectColumn(QStringLiteral("Code"));
    // The check box column scrolled into view by the scroll bar, which goes by pixels.
    grid->ScrollByCode(false, SB_RIGHT, 0, true);
    WaitEvents(50);
    const int64_t pos = grid->HorzScrollPos();
    ASSERT_EQ(grid->CellRect(done, top + 1).Width(), grid->ColWidths(done));
    struct Case {
        int row;
        int code;
    } cases[] = {{2, 4}, {6, 3}, {1, 2}};
    for (const Case& c : cases) {
        ASSERT_FALSE(Done(c.code));
        HandClick(CellPoint(done, top + c.row));
        EXPECT_EQ(grid->HorzScrollPos(), pos) << "row " << c.row;
        EXPECT_TRUE(Done(c.code)) << "row " << c.row;
        EXPECT_EQ(Code(), c.code) << "row " << c.row;
    }
}

// The ticked records filtered out, a click on a record's check box and then on the box of a record
// further down: the second click posts the first tick, its record leaves the rows and those below
// move up under the pointer. The second click ticks the record it was pressed on, grouped or not.
class FilteredTicks : public GroupedClicks, public ::testing::WithParamInterface<bool> {};

TEST_P(FilteredTicks, TheSecondClickTicksTheRecordPressedOnAsTheFirstLeaves)
{
    const bool grouped = GetParam();
    grid->DataGrouping()->SetActive(grouped);
    table->SetFilter(QStringLiteral("Done=False"));
    table->SetFiltered(true);
    SelectColumn(QStringLiteral("Code"));
    grid->ScrollByCode(false, SB_RIGHT, 0, true);
    WaitEvents(50);
    const int top = grid->TopDataOffset();
    const int done = RawCol(QStringLiteral("Done"));
    // grouped: 0 G:A  1 R2  2 R4  3 R5  4 G:B  5 R1  6 R3; else R1 to R5
    const int first = 1, second = grouped ? 3 : 4;
    HandClick(CellPoint(done, top + first));
    ASSERT_EQ(table->State(), dsEdit);
    ASSERT_EQ(Code(), 2);
    HandClick(CellPoint(done, top + second));
    EXPECT_EQ(Code(), 5);
    ASSERT_EQ(table->State(), dsEdit) << "the second click ticked nothing";
    EXPECT_EQ(grid->Row(), top + second - 1) << "the current row is not the record's";
    table->Post();
    table->SetFiltered(false);
    for (int code = 1; code <= 5; ++code)
        EXPECT_EQ(Done(code), code == 2 || code == 5) << "R" << code;
}

INSTANTIATE_TEST_SUITE_P(GroupedClicks, FilteredTicks, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Grouped" : "Plain"; });

// A column cut by the right edge is scrolled by just the hidden pixels, so its start stays
// where the click found it and the view does not jump by a column.
TEST_F(GroupedClicks, AClickOnAPartlyShownCellScrollsItsHiddenPixelsIntoView)
{
    const int top = grid->TopDataOffset();
    SelectColumn(QStringLiteral("Code"));
    grid->ScrollByCode(false, SB_RIGHT, 0, true);
    const int64_t end = grid->HorzScrollPos();
    grid->ScrollByCode(false, SB_LINELEFT, 0, true);
    grid->ScrollByCode(false, SB_LINELEFT, 0, true);
    WaitEvents(50);
    const int done = RawCol(QStringLiteral("Done"));
    const int width = grid->ColWidths(done);
    const TRect cut = grid->CellRect(done, top + 2);
    ASSERT_GT(cut.Width(), 20);
    ASSERT_LT(cut.Width(), width);
    HandClick(TPoint(cut.Left + 10, (cut.Top + cut.Bottom) / 2));
    EXPECT_EQ(SelectedField(), QStringLiteral("Done"));
    EXPECT_EQ(grid->HorzScrollPos(), end);
    const TRect whole = grid->CellRect(done, top + 2);
    EXPECT_EQ(whole.Width(), width);
    EXPECT_EQ(whole.Left, cut.Left - (width - cut.Width()));
}

}  // namespace

namespace {

// The detail panel of a record goes with the record's row when the group rows are built again:
// a group above closed and opened, the rows sorted. Its room stays under that row and nowhere
// else, so the rows that come under its old place take the mouse.
TEST_F(GroupedClicks, TheDetailPanelGoesWithItsRowWhenTheGroupRowsChange)
{
    // rows: 0 G:A  1 R2  2 R4  3 R5  4 G:B  5 R1  6 R3
    grid->RowDetailPanel()->SetActive(true);
    grid->RowDetailPanel()->SetHeight(60);
    table->SetRecNo(3);
    WaitEvents(30);
    const int plain = grid->RowHeights(grid->Row());
    grid->RowDetailPanel()->SetVisible(true);
    WaitEvents(30);
    TWinControl* panel = grid->RowDetailPanelControl();
    const int dataHeight = grid->GetDataRowHeight(grid->Row() - grid->TopDataOffset());
    auto expectUnderTheCurrentRow = [&] {
        ASSERT_TRUE(grid->RowDetailPanel()->Visible());
        EXPECT_EQ(table->FieldByName(QStringLiteral("Code"))->AsInteger(), 3);
        const TRect cell = grid->CellRect(grid->DataToRawColumn(1), grid->Row());
        EXPECT_EQ(panel->Top(), cell.Top + dataHeight);
        for (int r = grid->TopDataOffset(); r < grid->RowCount(); ++r)
            EXPECT_EQ(grid->RowHeights(r), r == grid->Row() ? plain + panel->Height() : plain) << "row " << r;
    };
    expectUnderTheCurrentRow();
    TGroupDataTreeNodeEh* first = grid->DataGrouping()->GroupDataTree()->GetFlatVisibleItem(0);
    const int oldTop = panel->Top();
    first->SetExpanded(false);
    WaitEvents(30);
    expectUnderTheCurrentRow();
    ASSERT_LT(panel->Top(), oldTop);
    // the lower part of the panel's old place is the grid's again
    const TPoint oldPlace(60, oldTop + panel->Height() - 3);
    ASSERT_GE(oldPlace.Y, panel->Top() + panel->Height());
    const TPoint screen = grid->ClientToScreen(oldPlace);
    EXPECT_EQ(QApplication::widgetAt(screen.X, screen.Y), grid->Widget());
    first->SetExpanded(true);
    WaitEvents(30);
    expectUnderTheCurrentRow();
    table->SetSortOrder(QStringLiteral("Code DESC"));
    WaitEvents(30);
    expectUnderTheCurrentRow();
}

}  // namespace

namespace {

// F2 on a record whose detail panel is open: the cell editor keeps to the row's cells, and the
// panel under them stays uncovered and takes its clicks.
TEST_F(GroupedClicks, TheCellEditorKeepsAboveAnOpenDetailPanel)
{
    grid->SetOptions(grid->Options() << dgEditing);
    grid->RowDetailPanel()->SetActive(true);
    grid->RowDetailPanel()->SetHeight(60);
    table->SetRecNo(3);
    SelectColumn(QStringLiteral("Name"));
    WaitEvents(30);
    const int plain = grid->RowHeights(grid->Row());
    grid->RowDetailPanel()->SetVisible(true);
    WaitEvents(30);
    TWinControl* panel = grid->RowDetailPanelControl();
    ASSERT_TRUE(panel->Visible());
    Key(Qt::Key_F2);
    TWinControl* editor = grid->InplaceEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->Widget()->isVisible());
    const TRect cell = grid->CellRect(RawCol(QStringLiteral("Name")), grid->Row());
    EXPECT_EQ(editor->Top(), cell.Top);
    EXPECT_LE(editor->Top() + editor->Height(), panel->Top());
    EXPECT_GE(editor->Height(), plain - 2);
    const TPoint inPanel = grid->ClientToScreen(TPoint((cell.Left + cell.Right) / 2, panel->Top() + 10));
    EXPECT_NE(QApplication::widgetAt(inPanel.X, inPanel.Y), editor->Widget());
}

}  // namespace

namespace {

// With a frozen column the band, and its box, start at the frozen area.
TEST_F(GroupedClicks, TheExpandBoxOfAGroupRowBesideAFrozenColumnTakesItsClick)
{
    const int top = grid->TopDataOffset();
    TGroupDataTreeNodeEh* groupA = grid->DataGrouping()->GroupDataTree()->GetFlatVisibleItem(0);
    grid->SetFrozenCols(1);
    WaitEvents(50);
    ASSERT_EQ(grid->FrozenColCount(), 1);
    const TRect frozen = grid->CellRect(grid->FixedColCount() - 1, top);
    const TPoint box(frozen.Left + 9, (frozen.Top + frozen.Bottom) / 2);
    HandClick(box);
    EXPECT_FALSE(groupA->Expanded());
    grid->SetLeftCol(RawCol(QStringLiteral("Sum")));
    WaitEvents(50);
    HandClick(box);
    EXPECT_TRUE(groupA->Expanded());
}

// A click on a group's box keeps the rows where they are on the screen, though the group it
// opens pushes the current row out of view below.
TEST_F(GroupedClicks, AClickOnAGroupsBoxKeepsTheRowsWhereTheyAre)
{
    const int top = grid->TopDataOffset();
    TGroupDataTreeNodeEh* groupA = grid->DataGrouping()->GroupDataTree()->GetFlatVisibleItem(0);
    groupA->SetExpanded(false);
    // Rows: group A, group B, records 1 and 3; record 1 current, four rows in view.
    grid->SetBounds(grid->Left(), grid->Top(), grid->Width(),
                    grid->Height() - grid->ClientHeight() + grid->CellRect(0, top).Top + 4 * grid->DefaultRowHeight() +
                        grid->DefaultRowHeight() / 2);
    WaitEvents(50);
    ASSERT_EQ(Code(), 1);
    ASSERT_EQ(grid->Row(), top + 2);
    ASSERT_EQ(grid->TopRow(), top);
    ASSERT_LT(grid->VisibleRowCount(), 5);
    const TRect first = grid->CellRect(grid->FixedColCount(), top);
    HandClick(TPoint(first.Left + 9, (first.Top + first.Bottom) / 2));
    EXPECT_TRUE(groupA->Expanded());
    EXPECT_EQ(grid->TopRow(), top);
    EXPECT_EQ(grid->Row(), top + 5);
    EXPECT_EQ(Code(), 1);
}

// Ctrl with a click on the box closes every group of that level when the group was open, and
// opens them all when it was closed.
TEST_F(GroupedClicks, CtrlClickOnTheExpandBoxClosesOrOpensEveryGroupOfTheLevel)
{
    const int top = grid->TopDataOffset();
    TGridGroupDataTreeEh* tree = grid->DataGrouping()->GroupDataTree();
    TGroupDataTreeNodeEh* groupA = tree->GetFlatVisibleItem(0);
    TGroupDataTreeNodeEh* groupB = tree->GetFlatVisibleItem(4);
    ASSERT_TRUE(groupA->Expanded());
    ASSERT_TRUE(groupB->Expanded());
    const TRect first = grid->CellRect(grid->FixedColCount(), top);
    const TPoint box(first.Left + 9, (first.Top + first.Bottom) / 2);
    MouseClick(box, Qt::ControlModifier);
    WaitEvents(600);
    EXPECT_FALSE(groupA->Expanded());
    EXPECT_FALSE(groupB->Expanded());
    MouseClick(box, Qt::ControlModifier);
    WaitEvents(600);
    EXPECT_TRUE(groupA->Expanded());
    EXPECT_TRUE(groupB->Expanded());
}

}  // namespace
