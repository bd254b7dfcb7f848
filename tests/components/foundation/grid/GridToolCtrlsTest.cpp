// The scroll-bar panel's settings of its bar, and the drag feedback windows as a column drag
// moves and hides them.
#include "GridTestSupport.h"

using namespace gridtest;

TEST_F(GridFixture, ScrollBarPanelSettingsDisableABarWithNothingToScroll)
{
    TGridScrollBarPanelControlEh* panel = Grid->HorzScrollBarPanelControl();
    TScrollBar* bar = panel->ScrollBar();
    // Each case gives the settings passed, whether the bar ends up enabled, and the min, max and
    // page it ends up with.
    struct Case {
        int position, min, max, page;
        bool enabled;
        int wantMin, wantMax, wantPage;
    } cases[] = {
        {5, 0, 100, 10, true, 0, 100, 10},
        {5, 10, 3, 0, false, 10, 10, 0},      // max below min: the bar stands at min
        {0, 0, 100, 200, false, 0, 100, 101},  // a page larger than the range
        {0, 0, 100, 101, false, 0, 100, 101},
        {0, 0, 100, 100, true, 0, 100, 100},
        {0, 0, 20, 5, true, 0, 20, 5},         // after a page larger than the new max
        {0, 7, 7, 0, false, 7, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2..%3 page %4").arg(c.position).arg(c.min).arg(c.max).arg(c.page).toStdString());
        panel->SetParams(c.position, c.min, c.max, c.page);
        EXPECT_EQ(bar->Enabled(), c.enabled);
        EXPECT_EQ(bar->Min(), c.wantMin);
        EXPECT_EQ(bar->Max(), c.wantMax);
        EXPECT_EQ(bar->PageSize(), c.wantPage);
        // In every case the position ends up inside the bar's min..max.
        EXPECT_GE(bar->Position(), bar->Min());
        EXPECT_LE(bar->Position(), bar->Max());
    }
}

TEST_F(GridFixture, DragWindowsHideForAMomentAndComeBackWithAMove)
{
    TGridDragBoxEh* box = GetGridDragBox();
    // The same drag box is returned on each call.
    EXPECT_EQ(box, GetGridDragBox());
    EXPECT_EQ(box->AlphaBlendValue(), 200);
    box->StartShow(Grid, TPoint(10, 20), 60, 25);
    const TPoint at = Grid->ClientToScreen(TPoint(10, 20));
    EXPECT_TRUE(box->Visible());
    EXPECT_EQ(box->BoundsRect(), Bounds(at.X, at.Y, 60, 25));
    // Given only a height, StartShow keeps the width of 60.
    box->StartShow(Grid, TPoint(10, 20), 30);   // keeps its width
    EXPECT_EQ(box->BoundsRect(), Bounds(at.X, at.Y, 60, 30));
    // A temporary hide leaves the box visible but shrinks it to zero size; MoveToFor brings back
    // the size at a point 30 pixels to the right.
    box->TemporaryHide();
    EXPECT_TRUE(box->Visible());
    EXPECT_EQ(box->Width(), 0);
    EXPECT_EQ(box->Height(), 0);
    box->MoveToFor(Grid, TPoint(40, 20), 60, 30);
    EXPECT_EQ(box->BoundsRect(), Bounds(at.X + 30, at.Y, 60, 30));
    box->SetVisible(false);

    TGridMoveLineEh* line = GetGridMoveLine();
    // A vertical line of length 100 at (50,20) gets a window 3 pixels to the left and 4 above the
    // point, 7 wide and 100 + 8 = 108 tall; a horizontal line swaps the two sizes.
    line->StartShow(Grid, TPoint(50, 20), true, 100, nullptr);
    const TPoint l = Grid->ClientToScreen(TPoint(47, 16));
    EXPECT_EQ(line->BoundsRect(), Bounds(l.X, l.Y, 7, 108));
    line->StartShow(Grid, TPoint(50, 20), false, 100, nullptr);
    EXPECT_EQ(line->BoundsRect(), Bounds(l.X, l.Y, 108, 7));
    line->MoveToFor(Grid, TPoint(60, 20));
    EXPECT_EQ(line->Left(), l.X + 10);
    line->SetVisible(false);
}
