// Moving and sizing with the mouse on a real X server: columns dragged by their titles (the drag
// threshold, a drag that leaves the grid and comes back), live column sizing, and records
// dragged by the indicator with the timer scrolling the view.
#include "MouseDrag.h"

#include "platform/rtl/Guards.h"

using namespace testsupport;

namespace {

using GridDragOnXServer = GridMouseDrag;

// ---------------------------------------------------------------- columns

TEST_F(GridDragOnXServer, TitleDraggedInFrontOfTheFirstMovesTheColumnAndReportsColumnIndexes)
{
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghColumnMove});
    QList<QPair<int, int>> moves;
    grid->OnColumnMoved = TMovedEvent([&](TObject*, int From, int To) { moves << qMakePair(From, To); });
    const TPoint from = CellPoint(grid->DataToRawColumn(2), 0);
    const TRect first = grid->CellRect(grid->DataToRawColumn(0), 0);

    Press(from);
    // A move of 3 pixels on each axis stays below the drag threshold, so the grid is still normal;
    // the next move, 4 pixels to the left on the row of the press, is the first to start the
    // column move.
    MoveTo(TPoint(from.X - 3, from.Y + 3));
    EXPECT_EQ(grid->GridState(), gsNormalEh) << "3 pixels are not a drag yet";
    MoveTo(TPoint(from.X - 4, from.Y));
    EXPECT_EQ(grid->GridState(), gsColMovingEh) << "4 pixels start the move";
    // Dropping 3 pixels inside the first column's left edge puts the dragged column in front of
    // it, so data column 2 goes to index 0 and one (2, 0) pair is reported; Sum comes first and
    // Code moves to second.
    MoveTo(TPoint(first.Left + 3, from.Y));
    Release(TPoint(first.Left + 3, from.Y));

    EXPECT_EQ(grid->GridState(), gsNormalEh);
    ASSERT_EQ(moves, (QList<QPair<int, int>>{{2, 0}}));
    EXPECT_EQ(grid->Columns()->Items(0)->FieldName(), QStringLiteral("Sum"));
    EXPECT_EQ(grid->Columns()->Items(1)->FieldName(), QStringLiteral("Code"));
    // After the release no move line is left drawn.
    EXPECT_TRUE(grid->MoveLineRect().Width() == 0);
}

// A column dragged while a filter cell is being edited: the editor stays with its column and
// over that column's filter cell, so what is typed lands in the right filter.
TEST_F(GridDragOnXServer, FilterEditorFollowsItsColumnWhenAnotherColumnMoves)
{
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghColumnMove});
    grid->STFilter()->SetVisible(true);
    WaitEvents(30);
    // The filter row is the row just above the first data row; a positive index proves it lies
    // below the title row.
    const int filterRow = grid->TopDataOffset() - 1;
    ASSERT_GT(filterRow, 0);
    const TPoint nameFilter = CellPoint(RawCol(QStringLiteral("Name")), filterRow);
    Press(nameFilter);
    Release(nameFilter);
    ASSERT_TRUE(grid->FilterEditMode());
    ASSERT_EQ(grid->FilterColumn(), Column(QStringLiteral("Name")));
    // Without this pause the title press below could pair with the filter click into a double
    // click.
    PauseClicks();

    const TPoint from = CellPoint(RawCol(QStringLiteral("Sum")), 0);
    const TRect first = grid->CellRect(grid->DataToRawColumn(0), 0);
    Press(from);
    // Ten pixels is past the 4-pixel threshold, so this move already starts the column drag.
    MoveTo(TPoint(from.X - 10, from.Y));
    MoveTo(TPoint(first.Left + 3, from.Y));
    Release(TPoint(first.Left + 3, from.Y));
    ASSERT_EQ(grid->Columns()->Items(0)->FieldName(), QStringLiteral("Sum"));

    EXPECT_TRUE(grid->FilterEditMode());
    EXPECT_EQ(grid->FilterColumn(), Column(QStringLiteral("Name")));
    TWinControl* editor = grid->FilterEdit();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->Widget()->isVisible());
    // The cell is measured after the move, so the bounds below check that the editor was placed
    // again over Name's new position; the +1 lets the editor's right edge reach the cell's right
    // edge.
    const TRect cell = grid->CellRect(RawCol(QStringLiteral("Name")), filterRow);
    EXPECT_GE(editor->Left(), cell.Left);
    EXPECT_LE(editor->Left() + editor->Width(), cell.Right + 1);
}

// A title carried over the trailing (contra) cell and held there until the drag timer ticks lands
// after the last scrolling column: the release moves it there and raises nothing.
TEST_F(GridDragOnXServer, ATitleHeldOverTheTrailingCellLandsAfterTheLastScrollingColumn)
{
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghColumnMove});
    // One contra column gives the grid a trailing cell past the scrolling columns.
    grid->SetContraColCount(1);
    WaitEvents(30);
    QStringList errors;
    Application->OnException = [&](TObject*, Exception* E) { errors << E->Message(); };
    // Finally clears the exception handler when the test leaves, including an early return from a
    // failed ASSERT.
    auto restore = Finally([] { Application->OnException = nullptr; });
    const int code = RawCol(QStringLiteral("Code"));
    const TPoint from = CellPoint(code, 0);
    const TPoint over(grid->HorzAxis()->ContraStart() + 10, from.Y);
    // Ten pixels into the contra area, MouseCoord reports the column index ColCount, one past the
    // last column.
    ASSERT_EQ(grid->MouseCoord(over.X, over.Y).X, grid->ColCount());
    Press(from);
    MoveTo(TPoint(from.X + 10, from.Y));
    ASSERT_EQ(grid->GridState(), gsColMovingEh);
    MoveTo(over);
    // The drag timer, not the mouse move, changes MovePos from the dragged column, so the test
    // waits for it to tick.
    ASSERT_TRUE(WaitFor([&] { return grid->MovePos() != code; })) << "the drag timer never ticked";
    EXPECT_EQ(grid->MovePos(), RawCol(QStringLiteral("Sum")));
    Release(over);
    EXPECT_EQ(grid->GridState(), gsNormalEh);
    EXPECT_EQ(errors, QStringList());
    // Code leaves index 0 and lands after Sum, giving Name, Sum, Code.
    EXPECT_EQ(grid->Columns()->Items(0)->FieldName(), QStringLiteral("Name"));
    EXPECT_EQ(grid->Columns()->Items(1)->FieldName(), QStringLiteral("Sum"));
    EXPECT_EQ(grid->Columns()->Items(2)->FieldName(), QStringLiteral("Code"));
}

TEST_F(GridDragOnXServer, ColumnDragThatLeavesTheGridAndComesBackStillMoves)
{
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghColumnMove});
    const TPoint from = CellPoint(grid->DataToRawColumn(0), 0);
    const TPoint last = CellPoint(grid->DataToRawColumn(2), 0);
    Press(from);
    MoveTo(TPoint(from.X + 10, from.Y));
    // Below the window; the wait lets the grid's own timers run while the pointer is outside.
    MoveTo(TPoint(last.X, grid->ClientHeight() + 40));   // below the window
    WaitEvents(80);
    // Back over the title of the last column, 5 pixels right of its middle; the release there puts
    // Code at index 2.
    MoveTo(TPoint(last.X + 5, last.Y));
    Release(TPoint(last.X + 5, last.Y));
    EXPECT_EQ(grid->Columns()->Items(2)->FieldName(), QStringLiteral("Code"));
    EXPECT_EQ(grid->GridState(), gsNormalEh);
}

// ---------------------------------------------------------------- live sizing

TEST_F(GridDragOnXServer, TracedSizingWidensTheColumnWhileTheMouseMoves)
{
    struct Case {
        bool traced;
        int dx;
        // A traced sizing changes the width during the move; without tracing only the release
        // applies it.
        int widthWhileMoving;   // -1: unchanged while moving
        int widthAfter;
    };
    const int w0 = grid->Columns()->Items(0)->Width();
    // The third case drags the border 50 pixels past the column's left edge; the width stops at 1
    // rather than going to zero or below.
    for (const Case& c : {Case{true, 30, w0 + 30, w0 + 30}, Case{false, 30, -1, w0 + 30},
                          Case{true, -(w0 + 50), 1, 1}}) {
        SCOPED_TRACE(testing::Message() << "traced " << c.traced << " dx " << c.dx);
        // Each case starts again from the original width.
        grid->Columns()->Items(0)->SetWidth(w0);
        TDBGridEhOptions opts = grid->OptionsEh();
        if (c.traced)
            opts.Include(dghTraceColSizing);
        else
            opts.Exclude(dghTraceColSizing);
        grid->SetOptionsEh(opts);
        WaitEvents(30);
        const TRect r = grid->CellRect(grid->DataToRawColumn(0), 0);
        // The press point is the right border of the first data column's title at mid-height;
        // IsSizingPos confirms that a press there starts sizing.
        const TPoint border(r.Right, (r.Top + r.Bottom) / 2);
        ASSERT_TRUE(grid->IsSizingPos(border.X, border.Y));
        Press(border);
        MoveTo(TPoint(border.X + c.dx, border.Y));
        EXPECT_EQ(grid->Columns()->Items(0)->Width(), c.widthWhileMoving < 0 ? w0 : c.widthWhileMoving);
        // A traced sizing draws no sizing line (width 0); an untraced one shows the line while the
        // mouse moves.
        EXPECT_EQ(grid->SizingLineRect().Width() == 0, c.traced) << "the line shows only without tracing";
        Release(TPoint(border.X + c.dx, border.Y));
        EXPECT_EQ(grid->Columns()->Items(0)->Width(), c.widthAfter);
        EXPECT_EQ(grid->GridState(), gsNormalEh);
        EXPECT_TRUE(grid->SizingLineRect().Width() == 0);
        WaitEvents(int(GetDoubleClickTime()) + 50);   // the next press is no double click
    }
}

// ---------------------------------------------------------------- records

TEST_F(GridDragOnXServer, RecordDraggedByTheIndicatorMovesBelowTheTarget)
{
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghRecordMoving});
    const int top = grid->TopDataOffset();
    // Column 0 is the indicator; pressing it on the first data row starts a record move at once,
    // before any move.
    Press(CellPoint(0, top + 0));
    EXPECT_EQ(grid->DBGridEhState(), dgsRowMoving);
    MoveTo(CellPoint(0, top + 2));
    EXPECT_EQ(grid->MoveRowDest(), top + 2);
    const TRect line = grid->RowMoveLineRect();
    // Moving down, the line runs along the target row's bottom; the rect is kept to compare with
    // its mirror image right to left.
    EXPECT_EQ(grid->RowMoveLineRect().Top, grid->CellRect(1, top + 2).Bottom) << "moving down: under the target";
    Release(CellPoint(0, top + 2));
    // Record 1 goes below record 3: 1,2,3,4,5 becomes 2,3,1,4,5.
    EXPECT_EQ(Codes(), (QList<int>{2, 3, 1, 4, 5}));
    EXPECT_EQ(grid->DBGridEhState(), dgsNormal);
    EXPECT_FALSE(grid->DataRowMoveVisible());

    // Moving up puts the record above the target; a release on the source row moves nothing.
    Press(CellPoint(0, top + 4));
    MoveTo(CellPoint(0, top + 1));
    EXPECT_EQ(grid->RowMoveLineRect().Top, grid->CellRect(1, top + 1).Top);
    Release(CellPoint(0, top + 1));
    // Record 5, the fifth row, goes above the second row's record 3: 2,3,1,4,5 becomes 2,5,3,1,4.
    EXPECT_EQ(Codes(), (QList<int>{2, 5, 3, 1, 4}));
    Press(CellPoint(0, top + 3));
    Release(CellPoint(0, top + 3));
    EXPECT_EQ(Codes(), (QList<int>{2, 5, 3, 1, 4}));

    // Right to left the line is the mirror image.
    grid->SetBiDiMode(bdRightToLeft);
    // Waiting out the double-click time keeps the next press from pairing with the last release.
    WaitEvents(int(GetDoubleClickTime()) + 50);
    Press(CellPoint(0, top + 0));
    MoveTo(CellPoint(0, top + 2));
    const int w = grid->ClientWidth();
    // The mirror of x is ClientWidth minus x, so left and right swap: Left becomes w - line.Right
    // and Right becomes w - line.Left.
    EXPECT_EQ(grid->RowMoveLineRect(), TRect(w - line.Right, line.Top, w - line.Left, line.Bottom));
    Release(CellPoint(0, top + 2));
    // Record 2 on the first row goes below record 3 on the third: 5,3,2,1,4.
    EXPECT_EQ(Codes(), (QList<int>{5, 3, 2, 1, 4}));
}

TEST_F(GridDragOnXServer, WithMultiSelectOnlySelectedRecordsAreDraggedAndTheyMoveTogether)
{
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghRecordMoving});
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    const int top = grid->TopDataOffset();
    for (int row : {0, 1}) {
        // MoveBy is relative, so subtracting the current row lands on the wanted row.
        grid->MoveBy(top + row - grid->Row());
        grid->SelectedRows()->SetCurrentRowSelected(true);
    }
    // An unselected record starts no drag.
    Press(CellPoint(0, top + 3));
    EXPECT_NE(grid->DBGridEhState(), dgsRowMoving);
    Release(CellPoint(0, top + 3));
    // The selection is built again so the drag below starts from the first two records selected.
    grid->SelectedRows()->Clear();
    for (int row : {0, 1}) {
        grid->MoveBy(top + row - grid->Row());
        grid->SelectedRows()->SetCurrentRowSelected(true);
    }

    Press(CellPoint(0, top + 1));
    ASSERT_EQ(grid->DBGridEhState(), dgsRowMoving);
    MoveTo(CellPoint(0, top + 4));
    Release(CellPoint(0, top + 4));
    // Records 1 and 2 move together below record 5, keeping their order, and both stay selected.
    EXPECT_EQ(Codes(), (QList<int>{3, 4, 5, 1, 2}));
    EXPECT_EQ(grid->SelectedRows()->Count(), 2);
}

TEST_F(GridDragOnXServer, HeldBelowTheRowsTheTimerScrollsAndTargetsTheLastVisibleRow)
{
    // Sixty records give the view room to scroll during the drag.
    Fill(60);
    WaitEvents(50);
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghRecordMoving});
    const int top = grid->TopDataOffset();
    const int firstTop = grid->TopRow();
    Press(CellPoint(0, top));
    // The press starts the record-moving timer at 60 ms; -1 later means no timer is running.
    EXPECT_EQ(grid->MouseTimerInterval(TCustomDBGridEh::RowMovingTimerId), 60);
    MoveTo(TPoint(CellPoint(0, top).X, grid->ClientHeight() + 20));   // outside the grid, held
    // several ticks, however late a loaded machine runs them
    EXPECT_TRUE(WaitFor([&] { return grid->TopRow() - firstTop >= 3; }));
    EXPECT_EQ(grid->MoveRowDest(), grid->LastFullVisibleRow());
    // The destination as an offset from the first data row, which is compared with the position of
    // record 1 in the list.
    const int dest = grid->MoveRowDest() - top;
    Release(TPoint(CellPoint(0, top).X, grid->ClientHeight() + 20));
    const QList<int> codes = Codes();
    EXPECT_EQ(codes.indexOf(1), dest) << "the record lands where the line last stood";
    // No timer after the release: the view stays.
    EXPECT_EQ(grid->MouseTimerInterval(TCustomDBGridEh::RowMovingTimerId), -1);
    const int after = grid->TopRow();
    WaitEvents(200);
    EXPECT_EQ(grid->TopRow(), after);
}

}  // namespace

namespace {

// Rows a, .b, c, d of a tree view: d dragged onto c at several x positions.
// Right to left, levels are counted from the first data cell's right edge and the line is the
// mirror image.
TEST_F(GridDragOnXServer, TreeRecordDroppedRightOfTheLineGoesAtMostOneLevelDeeperThanTheRowAbove)
{
    struct Case {
        // Each indent step is taken as 18 pixels; the drop lands 5 pixels past that many steps.
        int levelsRight;   // x of the drop in tree indents right of the first data cell
        const char* rows;
    };
    QList<TRect> ltrLines;
    for (const bool rtl : {false, true})
    for (const Case& c : {Case{0, "a,.b,d,c"}, Case{3, "a,.b,..d,c"}, Case{9, "a,.b,..d,c"}}) {
        SCOPED_TRACE(testing::Message() << c.levelsRight << (rtl ? " right to left" : ""));
        grid->SetBiDiMode(rtl ? bdRightToLeft : bdLeftToRight);
        // The table is rebuilt for each case so that every case starts from a, .b, c, d.
        table->Close();
        table->FieldDefs()->Clear();
        table->FieldDefs()->Add(QStringLiteral("Id"), ftInteger);
        table->FieldDefs()->Add(QStringLiteral("ParentId"), ftInteger);
        table->FieldDefs()->Add(QStringLiteral("Name"), ftString, 20);
        table->CreateDataSet();
        const struct {
            int id;
            Variant parent;
            const char* name;
        } recs[] = {{1, Variant::Null(), "a"}, {2, Variant(1), "b"}, {3, Variant::Null(), "c"}, {4, Variant::Null(), "d"}};
        for (const auto& r : recs)
            table->AppendRecord({Variant(r.id), r.parent, Variant(QString::fromLatin1(r.name))});
        table->TreeList()->SetKeyFieldName(QStringLiteral("Id"));
        table->TreeList()->SetRefParentFieldName(QStringLiteral("ParentId"));
        table->TreeList()->SetDefaultNodeExpanded(true);
        table->TreeList()->SetActive(true);
        table->First();
        grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghRecordMoving});
        WaitEvents(50);
        const int top = grid->TopDataOffset();
        const TRect first = grid->CellRect(grid->DataToRawColumn(0), top);
        // With 3 levels, the drop x is first.Left + 59 left to right and first.Right - 59 right to
        // left; the y is the third data row, c.
        const TPoint drop(rtl ? first.Right - c.levelsRight * 18 - 5 : first.Left + c.levelsRight * 18 + 5,
                          CellPoint(0, top + 2).Y);

        // The fourth data row is d, the record dragged.
        Press(CellPoint(0, top + 3));
        ASSERT_EQ(grid->DBGridEhState(), dgsRowMoving);
        MoveTo(drop);
        // The line starts at its level's indent and runs on through the data area, on the
        // window's left when right to left.
        const TRect line = grid->RowMoveLineRect();
        if (rtl)
            EXPECT_EQ(TRect(grid->ClientWidth() - line.Right, line.Top, grid->ClientWidth() - line.Left, line.Bottom),
                      ltrLines.takeFirst());
        else
            ltrLines << line;
        TGridMoveLineEh* shown = GetGridMoveLine();
        // The shown move line window stands 3 pixels left of the line and is 8 pixels wider, in
        // screen coordinates.
        EXPECT_EQ(shown->Left() + 3 - grid->ClientToScreen(TPoint(0, 0)).X, line.Left);
        EXPECT_EQ(shown->Width() - 8, line.Width());
        Release(drop);
        QStringList rows;
        table->DisableControls();
        for (table->First(); !table->Eof(); table->Next())
            rows << QString(table->GetTreeNodeLevel() - 1, QLatin1Char('.')) + table->FieldByName(QStringLiteral("Name"))->AsString();
        table->EnableControls();
        // Zero levels put d beside c, at level 1; 3 and 9 levels both stop at level 3, one deeper
        // than .b.
        EXPECT_EQ(rows.join(QLatin1Char(',')), QString::fromLatin1(c.rows));
        WaitEvents(int(GetDoubleClickTime()) + 50);
    }
}

}  // namespace

namespace {

TEST_F(GridDragOnXServer, TitleHeldPastTheRightEdgeScrollsTheColumnsUntilReleased)
{
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghColumnMove});
    for (int i = 0; i < grid->Columns()->Count(); ++i)
        grid->Columns()->Items(i)->SetWidth(260);
    WaitEvents(50);
    const int left0 = grid->LeftCol();
    const int last = grid->DataToRawColumn(grid->Columns()->Count() - 1);
    const TPoint from = CellPoint(grid->DataToRawColumn(0), 0);
    Press(from);
    MoveTo(TPoint(from.X + 10, from.Y));
    MoveTo(TPoint(grid->ClientWidth() + 30, from.Y));   // outside, right
    // The columns go by pixels, past whole columns, until the move line stands after the last.
    EXPECT_TRUE(WaitFor([&] { return grid->LeftCol() > left0; }));
    // Scrolling goes on until the move line stands on the last column's right edge, and that
    // column is then shown whole.
    ASSERT_TRUE(WaitFor([&] { return grid->MoveLineRect().Left == grid->CellRect(last, 0).Right; }));
    EXPECT_EQ(grid->CellRect(last, 0).Width(), grid->ColWidths(last)) << "the last column whole";
    Release(TPoint(grid->ClientWidth() + 30, from.Y));
    // Code, dragged past the last column, ends last.
    EXPECT_EQ(grid->Columns()->Items(grid->Columns()->Count() - 1)->FieldName(), QStringLiteral("Code"));
    const int64_t after = grid->HorzScrollPos();
    WaitEvents(200);
    EXPECT_EQ(grid->HorzScrollPos(), after) << "no timer after the release";
}

TEST_F(GridDragOnXServer, RecordMovesRefusedByTheHandlerLeaveTheLineAndTheRecords)
{
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghRecordMoving});
    int checks = 0, moves = 0;
    // The handler is called with CheckOnly set during the drag and without it at the release; it
    // refuses only record position 4.
    grid->OnMoveRecords = [&](TObject*, TBMListEh* List, int ToRecNo, int, bool CheckOnly) {
        EXPECT_EQ(List->Count(), 1);
        (CheckOnly ? checks : moves)++;
        return ToRecNo != 4;   // the fourth place is refused
    };
    const int top = grid->TopDataOffset();
    Press(CellPoint(0, top));
    MoveTo(CellPoint(0, top + 2));
    const TRect line = grid->RowMoveLineRect();
    MoveTo(CellPoint(0, top + 3));
    // The fourth data row would be record position 4, so the refused target leaves the destination
    // and the line on the third row.
    EXPECT_EQ(grid->MoveRowDest(), top + 2) << "a refused target keeps the line";
    EXPECT_EQ(grid->RowMoveLineRect().Top, line.Top);
    Release(CellPoint(0, top + 3));
    EXPECT_GE(checks, 2);
    // The handler was asked at least twice while checking and once for the real move, to the last
    // accepted place.
    EXPECT_EQ(moves, 1) << "the release moves to the last accepted place";
    // The handler only counts and answers, and here the record order stays 1 to 5.
    EXPECT_EQ(Codes(), (QList<int>{1, 2, 3, 4, 5})) << "the handler moved nothing itself";
}

}  // namespace

namespace {

// Another window taking the mouse (cancel mode) ends a drag without applying it.
TEST_F(GridDragOnXServer, CancelModeEndsARecordDragWithoutMovingAndATracedSizingKeepsItsWidth)
{
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghRecordMoving, dghTraceColSizing});
    const int top = grid->TopDataOffset();
    Press(CellPoint(0, top));
    MoveTo(CellPoint(0, top + 3));
    ASSERT_TRUE(grid->DataRowMoveVisible());
    // Cancel mode ends the record move and hides its line at once.
    grid->Perform(WM_CANCELMODE);
    EXPECT_EQ(grid->DBGridEhState(), dgsNormal);
    EXPECT_FALSE(grid->DataRowMoveVisible());
    Release(CellPoint(0, top + 3));
    // A release after the cancel moves no record.
    EXPECT_EQ(Codes(), (QList<int>{1, 2, 3, 4, 5}));
    WaitEvents(200);
    // After 200 ms the first visible row is still the first data row, so no scrolling timer is
    // left.
    EXPECT_EQ(grid->TopRow(), top) << "no timer left running";

    const int w0 = grid->Columns()->Items(0)->Width();
    const TRect r = grid->CellRect(grid->DataToRawColumn(0), 0);
    const TPoint border(r.Right, (r.Top + r.Bottom) / 2);
    Press(border);
    MoveTo(TPoint(border.X + 20, border.Y));
    grid->Perform(WM_CANCELMODE);
    EXPECT_EQ(grid->GridState(), gsNormalEh);
    EXPECT_EQ(grid->SizingLineRect().Width(), 0) << "no sizing line left behind";
    // A traced sizing has already applied its 20 pixels, and the cancel keeps that width.
    EXPECT_EQ(grid->Columns()->Items(0)->Width(), w0 + 20);
    MoveTo(TPoint(border.X + 40, border.Y));
    Release(TPoint(border.X + 40, border.Y));
    // The release after further moves leaves the width at w0 + 20.
    EXPECT_EQ(grid->Columns()->Items(0)->Width(), w0 + 20) << "moves after the cancel size nothing";
}

}  // namespace

namespace {

// Esc while a column's border is being dragged gives the sizing up: the column keeps its width.
TEST_F(GridDragOnXServer, EscWhileSizingAColumnGivesTheSizingUp)
{
    // Each pass runs once untraced and once traced.
    for (bool traced : {false, true}) {
        SCOPED_TRACE(traced);
        TDBGridEhOptions opts = grid->OptionsEh();
        if (traced)
            opts.Include(dghTraceColSizing);
        else
            opts.Exclude(dghTraceColSizing);
        grid->SetOptionsEh(opts);
        WaitEvents(30);
        const int w0 = grid->Columns()->Items(0)->Width();
        const TRect r = grid->CellRect(grid->DataToRawColumn(0), 0);
        const TPoint border(r.Right, (r.Top + r.Bottom) / 2);
        ASSERT_TRUE(grid->IsSizingPos(border.X, border.Y));
        Press(border);
        MoveTo(TPoint(border.X + 30, border.Y));
        // Only traced sizing has applied the 30 pixels before the Esc.
        ASSERT_EQ(grid->Columns()->Items(0)->Width(), traced ? w0 + 30 : w0) << "traced sizing widens at once";
        Key(Qt::Key_Escape);
        EXPECT_EQ(grid->GridState(), gsNormalEh);
        EXPECT_EQ(grid->SizingLineRect().Width(), 0) << "no sizing line left behind";
        MoveTo(TPoint(border.X + 50, border.Y));
        Release(TPoint(border.X + 50, border.Y));
        // Esc keeps the width the column had when it was pressed: w0 + 30 when traced, w0
        // untraced; the later move and release change nothing.
        EXPECT_EQ(grid->Columns()->Items(0)->Width(), traced ? w0 + 30 : w0);
        // The width is reset so the next pass starts from w0.
        grid->Columns()->Items(0)->SetWidth(w0);
        PauseClicks();
    }
}

}  // namespace
