#include "GridTestSupport.h"
#include "support/QStringPrint.h"

using namespace gridtest;

TEST_F(GridFixture, SizingLinesAndTheirTolerances)
{
    Grid->SetBounds(0, 0, 400, 200);
    // Column 1 ends at 100 (title row 0..20); column lines are hit from 97 to 104.
    for (int x = 90; x <= 110; ++x) {
        const TGridStateEh s = Grid->GetSizingStateAt(x, 10);
        EXPECT_EQ(s == gsColSizingEh, x >= 97 && x <= 104) << x;
    }
    // Not over the data rows.
    EXPECT_EQ(Grid->GetSizingStateAt(100, 30), gsNormalEh);
    // Row 1 ends at 40 in the fixed column; rows are hit from 38 to 43.
    for (int y = 32; y <= 48; ++y) {
        const TGridStateEh s = Grid->GetSizingStateAt(20, y);
        EXPECT_EQ(s == gsRowSizingEh, y >= 38 && y <= 43) << y;
    }
    EXPECT_EQ(Grid->GetSizingStateAt(70, 40), gsNormalEh);
    TGridOptionsEh o = Grid->Options();
    o.Exclude(goColSizingEh);
    Grid->SetOptions(o);
    EXPECT_EQ(Grid->GetSizingStateAt(100, 10), gsNormalEh);
}

TEST_F(GridFixture, DraggingASizingLine)
{
    Grid->SetBounds(0, 0, 400, 200);
    Mouse(WM_LBUTTONDOWN, 101, 10, MK_LBUTTON);
    EXPECT_EQ(Grid->GridState(), gsColSizingEh);
    EXPECT_EQ(Grid->SizingIndex(), 1);
    Mouse(WM_MOUSEMOVE, 131, 10, MK_LBUTTON);
    // The line follows the mouse (keeping the press's offset from the column edge).
    EXPECT_EQ(Grid->SizingLineRect(), TRect(130, 0, 131, 200));
    Mouse(WM_LBUTTONUP, 131, 10);
    EXPECT_EQ(Grid->SizingLineRect(), TRect(0, 0, 0, 0));
    EXPECT_EQ(Grid->ColWidths(1), 80);
    EXPECT_EQ(Grid->GridState(), gsNormalEh);
    // Down to one pixel: refused.
    Mouse(WM_LBUTTONDOWN, 130, 10, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, 51, 10, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 51, 10);
    EXPECT_EQ(Grid->ColWidths(1), 80);
    // Rows by the fixed column.
    Mouse(WM_LBUTTONDOWN, 20, 40, MK_LBUTTON);
    EXPECT_EQ(Grid->GridState(), gsRowSizingEh);
    Mouse(WM_MOUSEMOVE, 20, 55, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 20, 55);
    EXPECT_EQ(Grid->RowHeights(1), 35);
}

TEST_F(GridFixture, ContraColumnIsSizedByItsLeadingEdge)
{
    Grid->SetBounds(0, 0, 300, 200);
    Grid->SetColCount(10);
    Grid->SetContraColCount(1);
    Grid->SetColWidths(10, 40);
    const int cs = Grid->HorzAxis()->ContraStart();
    EXPECT_EQ(Grid->GetSizingStateAt(cs + 2, 10), gsColSizingEh);
    Mouse(WM_LBUTTONDOWN, cs + 1, 10, MK_LBUTTON);
    ASSERT_EQ(Grid->GridState(), gsColSizingEh);
    EXPECT_EQ(Grid->SizingIndex(), 10);
    Mouse(WM_MOUSEMOVE, cs - 29, 10, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, cs - 29, 10);
    EXPECT_EQ(Grid->ColWidths(10), 70);
}

TEST_F(GridFixture, MovingAColumnByItsTitle)
{
    Grid->SetBounds(0, 0, 400, 200);
    Grid->SetColWidths(2, 60);
    // Dropping a column on itself changes nothing.
    Mouse(WM_LBUTTONDOWN, 125, 10, MK_LBUTTON);
    EXPECT_EQ(Grid->GridState(), gsColMovingEh);
    EXPECT_EQ(Grid->MoveIndex(), 2);
    Mouse(WM_LBUTTONUP, 125, 10);
    EXPECT_EQ(Grid->ColWidths(2), 60);
    EXPECT_EQ(Grid->MoveLineRect(), TRect(0, 0, 0, 0));
    // Dropped on the right half of column 4: it lands after it.
    Mouse(WM_LBUTTONDOWN, 125, 10, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, 250, 10, MK_LBUTTON);
    EXPECT_EQ(Grid->MovePos(), 4);
    EXPECT_TRUE(Grid->MovePosRightSite());
    EXPECT_EQ(Grid->MoveLineRect().Left, 260);
    Mouse(WM_LBUTTONUP, 250, 10);
    EXPECT_EQ(Grid->ColWidths(4), 60);
    EXPECT_EQ(Grid->ColWidths(2), 50);
}

TEST_F(GridFixture, ColumnMovingTimerSpeedsUpWithDistance)
{
    Grid->SetBounds(0, 0, 400, 200);
    Grid->SetColCount(20);
    Mouse(WM_LBUTTONDOWN, 125, 10, MK_LBUTTON);
    ASSERT_EQ(Grid->GridState(), gsColMovingEh);
    // Fixed boundary at client 50; the client starts at screen 250, so the boundary is at 300.
    EXPECT_EQ(Grid->ColMoveTimerInterval(-50, 200, 1920, false), 63);
    EXPECT_EQ(Grid->ColMoveTimerInterval(49, 299, 1920, false), 360);
    EXPECT_EQ(Grid->ColMoveTimerInterval(200, 450, 1920, true), 360);
    EXPECT_EQ(Grid->ColMoveTimerInterval(200, 450, 1920, false), 60);
    Grid->Perform(WM_CANCELMODE, 0, 0);
    EXPECT_EQ(Grid->GridState(), gsNormalEh);
}

TEST_F(GridFixture, MoveLineWindowFollowsTheTarget)
{
    Grid->SetBounds(0, 0, 400, 200);
    Mouse(WM_LBUTTONDOWN, 125, 10, MK_LBUTTON);
    TGridMoveLineEh* line = GetGridMoveLine();
    ASSERT_TRUE(line->Visible());
    EXPECT_TRUE(line->IsVert());
    EXPECT_EQ(line->Width(), 7);
    EXPECT_EQ(line->Height(), Grid->VertAxis()->GridClientLen() + 8);
    const TPoint origin = Grid->ClientToScreen(TPoint(Grid->MoveLineRect().Left - 3, -4));
    EXPECT_EQ(line->Left(), origin.X);
    EXPECT_EQ(line->Top(), origin.Y);
    Mouse(WM_MOUSEMOVE, 240, 10, MK_LBUTTON);   // right half of column 4: the line at its right edge
    EXPECT_EQ(line->Left(), Grid->ClientToScreen(TPoint(250 - 3, 0)).X);
    Mouse(WM_LBUTTONUP, 240, 10);
    EXPECT_FALSE(line->Visible());
    // The arrow heads and the line: 7 shapes inside the window.
    const auto shapes = line->Shapes();
    EXPECT_EQ(shapes.size(), 7u);
    EXPECT_EQ(shapes[3], TRect(3, 3, 4, line->Height() - 3));
}

// A column or row dragged over the trailing (contra) cells, there long enough for the timer to
// tick, lands on the last rolling cell: it cannot move into another area.
TEST_F(GridFixture, AMoveHeldOverTheContraCellsEndsOnTheLastRollingCell)
{
    Grid->SetBounds(0, 0, 400, 200);
    Grid->SetContraColCount(1);
    Grid->SetContraRowCount(1);
    const int csH = Grid->HorzAxis()->ContraStart(), csV = Grid->VertAxis()->ContraStart();

    Mouse(WM_LBUTTONDOWN, 75, 10, MK_LBUTTON);   // column 1's title
    ASSERT_EQ(Grid->GridState(), gsColMovingEh);
    Grid->TimerTick(TPoint(csH + 10, 10));
    EXPECT_EQ(Grid->MovePos(), Grid->ColCount() - 1);
    EXPECT_EQ(ErrorOf([&] { Mouse(WM_LBUTTONUP, csH + 10, 10); }), QStringLiteral("<no error>"));
    EXPECT_EQ(Grid->GridState(), gsNormalEh);
    EXPECT_EQ(Grid->ColWidths(Grid->ColCount()), 50);   // the contra column kept its place

    Grid->SetColWidths(1, 35);
    Mouse(WM_LBUTTONDOWN, 10, 30, MK_LBUTTON);   // row 1's fixed cell
    ASSERT_EQ(Grid->GridState(), gsRowMovingEh);
    Grid->TimerTick(TPoint(10, csV + 5));
    EXPECT_EQ(Grid->MovePos(), Grid->RowCount() - 1);
    EXPECT_EQ(ErrorOf([&] { Mouse(WM_LBUTTONUP, 10, csV + 5); }), QStringLiteral("<no error>"));
    EXPECT_EQ(Grid->GridState(), gsNormalEh);
    EXPECT_EQ(Grid->RowCount(), 6);
}

// Right to left the line keeps the press's offset from the column's edge on the mirrored side:
// pressed 3 pixels inside column 1 and dragged 20 pixels on, the column grows by 20 pixels.
TEST_F(GridFixture, RightToLeftDragSizesAColumnByTheDistanceDragged)
{
    Grid->SetBounds(0, 0, 400, 200);
    Grid->SetBiDiMode(bdRightToLeft);
    const int w = Grid->ClientWidth();
    // Column 1 ends 100 pixels from the right edge.
    Mouse(WM_LBUTTONDOWN, w - 97, 10, MK_LBUTTON);
    ASSERT_EQ(Grid->GridState(), gsColSizingEh);
    ASSERT_EQ(Grid->SizingIndex(), 1);
    Mouse(WM_MOUSEMOVE, w - 117, 10, MK_LBUTTON);
    EXPECT_EQ(Grid->SizingLineRect().Left, w - 120);
    Mouse(WM_LBUTTONUP, w - 117, 10);
    EXPECT_EQ(Grid->ColWidths(1), 70);
}

// A column held over the fixed column of a scrolled grid scrolls the view back a column a tick
// until the first rolling column shows, so it can be dropped before the columns scrolled out.
TEST_F(GridFixture, AColumnHeldOverTheFixedColumnScrollsBackToTheFirst)
{
    Grid->SetBounds(0, 0, 300, 200);
    Grid->SetColCount(20);
    Grid->SetColWidths(7, 60);
    Grid->SetLeftCol(5);
    ASSERT_EQ(Grid->LeftCol(), 5);
    Mouse(WM_LBUTTONDOWN, 175, 10, MK_LBUTTON);   // column 7's title
    ASSERT_EQ(Grid->GridState(), gsColMovingEh);
    ASSERT_EQ(Grid->MoveIndex(), 7);
    for (int tick = 0; tick < 10; ++tick)
        Grid->TimerTick(TPoint(20, 10));
    EXPECT_EQ(Grid->LeftCol(), 1);
    EXPECT_EQ(Grid->MovePos(), 1);
    Mouse(WM_LBUTTONUP, 20, 10);
    EXPECT_EQ(Grid->ColWidths(1), 60);
    EXPECT_EQ(Grid->ColWidths(8), 50);
}
