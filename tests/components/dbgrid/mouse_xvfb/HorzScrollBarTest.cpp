// The horizontal scroll bar of a right-to-left grid driven by the mouse: the bar is mirrored as
// the columns are, so the thumb stands at the right while the first columns show, a thumb let
// go where it stood leaves the view, and either end of the bar shows that end of the columns.
#include "MouseDrag.h"

#include "components/foundation/GridToolCtrlsEh.h"

using namespace testsupport;

namespace {

class HorzScrollBarMouse : public GridMouseDrag {
protected:
    TScrollBar* Bar() { return grid->HorzScrollBarPanelControl()->ScrollBar(); }
    TPoint ThumbMiddle()
    {
        const TRect thumb = Bar()->ThumbRect();
        return TPoint((thumb.Left + thumb.Right) / 2, (thumb.Top + thumb.Bottom) / 2);
    }
    // Presses the thumb and lets it go without moving.
    void PressAndReleaseThumb()
    {
        const TPoint at = ThumbMiddle();
        Send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, Bar());
        Send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, Bar());
    }
    // Presses the thumb, moves it to X (through the middle of the way) and lets it go.
    void DragThumbTo(int X)
    {
        const TPoint from = ThumbMiddle(), to(X, from.Y);
        Send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, Bar());
        Send(QEvent::MouseMove, TPoint((from.X + to.X) / 2, from.Y), Qt::NoButton, Qt::LeftButton, Qt::NoModifier, Bar());
        Send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier, Bar());
        Send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, Bar());
    }
};

TEST_F(HorzScrollBarMouse, RightToLeftTheThumbStartsAtTheRightAndALetGoThumbKeepsTheView)
{
    for (int i = 0; i < grid->Columns()->Count(); ++i)
        grid->Columns()->Items(i)->SetWidth(300);
    grid->HorzScrollBar()->SetSmoothStep(true);
    grid->SetBiDiMode(bdRightToLeft);
    ASSERT_TRUE(WaitFor([&] { return Bar()->Visible() && Bar()->Enabled() && !IsRectEmpty(Bar()->ThumbRect()); }));
    const int64_t last = grid->HorzAxis()->RolLen() - grid->HorzAxis()->RolClientLen();
    ASSERT_GT(last, 300);
    ASSERT_EQ(grid->HorzScrollPos(), 0);
    // The first columns stand at the right: so does the thumb.
    EXPECT_GT(ThumbMiddle().X, Bar()->ClientWidth() / 2);

    for (const int64_t start : {int64_t(0), int64_t(123), last}) {
        grid->SetLeftPos(start);
        PressAndReleaseThumb();
        EXPECT_EQ(grid->HorzScrollPos(), start) << "let go where it stood, from " << start;
    }
    DragThumbTo(-20);
    EXPECT_EQ(grid->HorzScrollPos(), last) << "the bar's left end: the last columns";
    DragThumbTo(Bar()->ClientWidth() + 20);
    EXPECT_EQ(grid->HorzScrollPos(), 0) << "the bar's right end: the first columns";
}

}  // namespace
