// The grid's cursors over its areas, asked of the window itself, and the timers that keep a
// dragged selection or record moving while the mouse rests outside the data area.
#include "MouseDrag.h"
#include "support/ServerInput.h"

using namespace testsupport;

namespace {

class GridCursorsAndTimers : public GridMouseDrag {
protected:
    int InitialRecords() override { return 60; }
    QImage Picture(const QCursor& c) { return c.pixmap().toImage(); }
    QImage Resource(const char* Name)
    {
        return QPixmap(QStringLiteral(":/cursors/%1.png").arg(QLatin1String(Name))).toImage();
    }
    // A point Distance pixels below the data area (the first pixel below it is 1).
    TPoint BelowData(int X, int Distance) { return TPoint(X, grid->DataRect().Bottom + Distance - 1); }
    int Top() { return grid->TopDataOffset(); }
};

TEST_F(GridCursorsAndTimers, EachAreaShowsItsCursor)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    grid->SetRowSizingAllowed(true);
    WaitEvents(50);
    const TRect title = grid->CellRect(grid->DataToRawColumn(1), 0);
    const TRect indicator = grid->CellRect(0, Top() + 1);
    const int mid = (title.Top + title.Bottom) / 2;
    struct Case {
        const char* where;
        TPoint at;
        Qt::CursorShape shape;     // Qt::BitmapCursor: the resource below
        const char* resource;
    };
    const Case cases[] = {
        {"title column border", TPoint(title.Right, mid), Qt::SplitHCursor, nullptr},
        {"indicator row border", TPoint((indicator.Left + indicator.Right) / 2, indicator.Bottom), Qt::SplitVCursor, nullptr},
        {"indicator of a record", TPoint(indicator.Left + 3, (indicator.Top + indicator.Bottom) / 2), Qt::BitmapCursor, "RIGHTCUREH"},
        {"bottom strip of a title", TPoint(title.Left + 10, title.Bottom - 3), Qt::BitmapCursor, "DOWNCUREH"},
        {"top of a title", TPoint(title.Left + 10, title.Top + 2), Qt::ArrowCursor, nullptr},
        {"data cell", CellPoint(grid->DataToRawColumn(1), Top() + 2), Qt::ArrowCursor, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Hover(c.at);
        const QCursor shown = grid->Widget()->cursor();
        ASSERT_EQ(shown.shape(), c.shape);
        if (c.resource) {
            EXPECT_EQ(Picture(shown), Resource(c.resource));
        }
    }

    // Without multi-select neither the indicator nor the title strip selects.
    TDBGridOptions single = grid->Options();
    single.Exclude(dgMultiSelect);
    grid->SetOptions(single);
    Hover(TPoint(indicator.Left + 3, (indicator.Top + indicator.Bottom) / 2));
    EXPECT_EQ(grid->Widget()->cursor().shape(), Qt::ArrowCursor);
    Hover(TPoint(title.Left + 10, title.Bottom - 3));
    EXPECT_EQ(grid->Widget()->cursor().shape(), Qt::ArrowCursor);
}

// With the filter row inside the titles, the bottom strip of a title over its filter button
// presses the button rather than offering the column's selection.
TEST_F(GridCursorsAndTimers, TheTitlesFilterButtonIsNoColumnSelectionStrip)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    grid->STFilter()->SetVisible(true);
    grid->STFilter()->SetLocation(stflInTitleFilterEh);
    WaitEvents(50);
    const int col = grid->DataToRawColumn(1);
    const TRect title = grid->CellRect(col, 0);
    const TRect button = grid->TitleFilterButtonAt(col, 0);
    ASSERT_FALSE(IsRectEmpty(button));
    const TPoint onButton((button.Left + button.Right) / 2, std::min(button.Bottom - 1, title.Bottom - 3));
    ASSERT_GE(onButton.Y, title.Bottom - 7) << "the button reaches into the strip";
    Hover(onButton);
    EXPECT_EQ(grid->Widget()->cursor().shape(), Qt::ArrowCursor);
    Hover(TPoint(title.Left + 10, title.Bottom - 3));
    ASSERT_EQ(grid->Widget()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(Picture(grid->Widget()->cursor()), Resource("DOWNCUREH"));
}

// Dragging records in the indicator below the data area: each step moves min(d div 6, 8)
// records and the next comes after max(0, 200 - 15 d) ms.
TEST_F(GridCursorsAndTimers, SelectionDraggedBelowTheRowsStepsByTheDistance)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    struct Case {
        int distance, rows, interval;
    };
    for (const Case& c : {Case{3, 0, 155}, Case{12, 2, 20}, Case{14, 2, 0}, Case{48, 8, 0}, Case{80, 8, 0}}) {
        SCOPED_TRACE(c.distance);
        table->First();
        grid->SelectedRows()->Clear();
        WaitEvents(30);
        const int lastShown = grid->LastFullVisibleRow() - Top() + 1;   // code of the last full row
        const TPoint start = CellPoint(0, Top());
        Press(start);
        ASSERT_EQ(grid->DBGridEhState(), dgsRowSelecting);
        MoveTo(BelowData(start.X, c.distance));
        EXPECT_EQ(CurrentCode(), lastShown + c.rows) << "the move clamps to the last row, then one step";
        EXPECT_EQ(grid->MouseTimerInterval(TCustomDBGridEh::AutoScrollTimerId), c.interval);
        EXPECT_EQ(grid->SelectedRows()->Count(), lastShown + c.rows);
        Release(BelowData(start.X, c.distance));
        EXPECT_EQ(grid->MouseTimerInterval(TCustomDBGridEh::AutoScrollTimerId), -1);
        PauseClicks();
    }
}

// The timer goes on selecting while the mouse rests outside; coming back inside stops it, and the
// drag ends on the row of the release.
TEST_F(GridCursorsAndTimers, SelectionDragThatLeavesTheWindowAndComesBackEndsWhereReleased)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    const TPoint start = CellPoint(0, Top());
    Press(start);
    MoveTo(BelowData(start.X, 30));   // 5 records a step, every 0 ms
    const int first = CurrentCode();
    // Ticks, not time: a loaded machine may run the timer late.
    EXPECT_TRUE(WaitFor([&] { return CurrentCode() > first + 10; })) << "the timer kept selecting";
    const TPoint back = CellPoint(0, grid->TopRow() + 2);
    MoveTo(back);
    const int code = CurrentCode();
    WaitEvents(150);
    EXPECT_EQ(CurrentCode(), code) << "inside the rows nothing scrolls";
    EXPECT_EQ(grid->MouseTimerInterval(TCustomDBGridEh::AutoScrollTimerId), -1);
    Release(back);
    EXPECT_EQ(CurrentCode(), code);
    EXPECT_EQ(grid->SelectedRows()->Count(), code) << "records 1 to the release row stay selected";
    EXPECT_EQ(grid->DBGridEhState(), dgsNormal);
}

// A cell drag (no multi-select) also scrolls, and its timer does not outlive the release.
TEST_F(GridCursorsAndTimers, CellDragAboveTheRowsScrollsUpAndStopsOnRelease)
{
    table->MoveBy(40);
    WaitEvents(30);
    const int code = CurrentCode();
    const TPoint start = CellPoint(grid->DataToRawColumn(1), grid->Row());
    Press(start);
    const int above = grid->DataRect().Top - 20;   // 3 records a step
    MoveTo(TPoint(start.X, above));
    EXPECT_TRUE(WaitFor([&] { return CurrentCode() < code - 8; }));
    Release(TPoint(start.X, above));
    const int after = CurrentCode();
    WaitEvents(150);
    EXPECT_EQ(CurrentCode(), after);
    EXPECT_EQ(grid->MouseTimerInterval(TCustomDBGridEh::AutoScrollTimerId), -1);
}

// Pressing the title's bottom strip selects columns; held 5 pixels right of the data area the
// columns scroll and join the selection every 150 ms, until the last column is whole.
TEST_F(GridCursorsAndTimers, ColumnSelectionHeldRightOfTheDataScrollsTheColumns)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    for (int i = 0; i < grid->Columns()->Count(); ++i)
        grid->Columns()->Items(i)->SetWidth(170);
    WaitEvents(50);
    const TRect title = grid->CellRect(grid->DataToRawColumn(0), 0);
    Press(TPoint(title.Left + 10, title.Bottom - 3));
    ASSERT_EQ(grid->DBGridEhState(), dgsColSelecting);
    EXPECT_EQ(grid->Selection()->SelectionType(), gstColumns);
    MoveTo(TPoint(grid->DataRect().Right + 5, title.Top + 5));
    EXPECT_EQ(grid->MouseTimerInterval(TCustomDBGridEh::AutoScrollTimerId), 150);
    EXPECT_TRUE(WaitFor([&] { return grid->Selection()->Columns()->Count() == 3; }));
    // Columns go by pixels: the view stops with the last column at the edge, no empty band after it.
    TGridAxisDataEh* h = grid->HorzAxis();
    EXPECT_EQ(grid->HorzScrollPos(), h->RolLen() - h->RolClientLen());
    Release(TPoint(grid->DataRect().Right + 5, title.Top + 5));
    EXPECT_EQ(grid->Selection()->Columns()->Count(), 3);
    EXPECT_EQ(grid->MouseTimerInterval(TCustomDBGridEh::AutoScrollTimerId), -1);
}


// Right to left the columns not shown yet lie left of the data area: a column selection held
// there scrolls them in and takes them, and held on the other side it takes nothing more.
TEST_F(GridCursorsAndTimers, RightToLeftAColumnSelectionHeldLeftOfTheDataScrollsTheColumns)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    for (int i = 0; i < grid->Columns()->Count(); ++i)
        grid->Columns()->Items(i)->SetWidth(170);
    grid->SetBiDiMode(bdRightToLeft);
    WaitEvents(50);
    const TRect title = grid->CellRect(grid->DataToRawColumn(0), 0);
    ASSERT_GT(title.Left, grid->DataRect().Left) << "the first column stands at the right";
    Press(TPoint(title.Right - 10, title.Bottom - 3));
    ASSERT_EQ(grid->DBGridEhState(), dgsColSelecting);
    MoveTo(TPoint(grid->ClientWidth() - 1, title.Top + 5));
    EXPECT_EQ(grid->Selection()->Columns()->Count(), 1) << "past the first column nothing more is taken";
    MoveTo(TPoint(grid->DataRect().Left - 5, title.Top + 5));
    EXPECT_EQ(grid->MouseTimerInterval(TCustomDBGridEh::AutoScrollTimerId), 150);
    EXPECT_TRUE(WaitFor([&] { return grid->Selection()->Columns()->Count() == 3; }));
    TGridAxisDataEh* h = grid->HorzAxis();
    EXPECT_EQ(grid->HorzScrollPos(), h->RolLen() - h->RolClientLen());
    Release(TPoint(grid->DataRect().Left - 5, title.Top + 5));
    EXPECT_EQ(grid->Selection()->Columns()->Count(), 3);
    EXPECT_EQ(grid->MouseTimerInterval(TCustomDBGridEh::AutoScrollTimerId), -1);
}

}  // namespace
