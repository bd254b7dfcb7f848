// An edit button pressed by the mouse the X server moves: two quick presses are two presses,
// though the second arrives as a double click.
#include "support/ScreenPictures.h"
#include "support/ServerKeyboard.h"
#include "support/XvfbEnvironment.h"

#include "components/foundation/ToolCtrlsEh.h"
#include "platform/vcl/Forms.h"

using namespace testsupport;

TEST(EditButtonOnXServer, TwoQuickPressesOnASpinHalfStepTwice)
{
    if (!XvfbEnvironment::Available())
        GTEST_SKIP() << "no display server";
    TServerPointer pointer;
    ASSERT_TRUE(pointer.Available());
    auto form = CreateUnique<TForm>(nullptr);
    form->SetBounds(100, 100, 200, 80);
    auto* button = Create<TEditButtonControlEh>(form.get());
    button->SetParent(form.get());
    button->SetBounds(20, 10, 17, 21);
    button->SetStyle(ebsUpDownEh);
    QStringList downs;
    int clicks = 0;
    button->OnDown = [&](TObject*, bool top, bool& autoRepeat, bool&) {
        downs << (top ? "up" : "down");
        autoRepeat = false;
    };
    button->OnClick = [&](TObject*) { ++clicks; };
    form->Show();
    ASSERT_TRUE(WaitFor([&] { return button->Widget()->isVisible(); }));
    WaitEvents(200);
    for (const bool upper : {true, false}) {
        downs.clear();
        clicks = 0;
        const TPoint at = button->ClientToScreen(TPoint(8, upper ? 3 : button->Height() - 3));
        pointer.Click(QPoint(at.X, at.Y), 2);
        ASSERT_TRUE(WaitFor([&] { return downs.size() >= 2 && clicks >= 2; }))
            << (upper ? "upper: " : "lower: ") << downs.join(u',').toStdString() << " clicks " << clicks;
        WaitEvents(50);
        EXPECT_EQ(downs.join(u','), upper ? QStringLiteral("up,up") : QStringLiteral("down,down"));
        EXPECT_EQ(clicks, 2);
        EXPECT_EQ(button->GetState(), ebstHotEh);   // up again, under the pointer
        // the next press is apart from the double click
        WaitEvents(int(GetDoubleClickTime()) + 50);
    }
}

// The grip of a drop-down window dragged by the mouse the X server moves: its corner of the
// window follows the pointer, the opposite corner stays.
TEST(SizeGripOnXServer, TheGripsCornerFollowsThePointer)
{
    if (!XvfbEnvironment::Available())
        GTEST_SKIP() << "no display server";
    TServerPointer pointer;
    ASSERT_TRUE(pointer.Available());
    for (const TSizeGripPosition corner : {sgpBottomRight, sgpTopLeft, sgpBottomLeft}) {
        SCOPED_TRACE(int(corner));
        auto host = CreateUnique<TForm>(nullptr);
        host->SetBorderStyle(bsNone);
        host->SetBounds(300, 300, 200, 150);
        auto* grip = Create<TSizeGripEh>(host.get());
        grip->SetParent(host.get());
        grip->SetPosition(corner);
        host->Show();
        ASSERT_TRUE(WaitFor([&] { return grip->HandleAllocated() && grip->Widget()->isVisible(); }));
        WaitEvents(100);
        grip->UpdatePosition();
        const TRect before = host->BoundsRect();
        const bool right = corner == sgpBottomRight, top = corner == sgpTopLeft;
        const int dx = right ? 40 : -40, dy = top ? -30 : 30;
        // inside the triangle, near the grip's own corner
        const TPoint at = grip->ClientToScreen(TPoint(right ? grip->Width() - 3 : 2, top ? 2 : grip->Height() - 3));
        pointer.Press(QPoint(at.X, at.Y));
        WaitEvents(30);
        pointer.MoveTo(QPoint(at.X + dx / 2, at.Y + dy / 2));
        WaitEvents(30);
        pointer.MoveTo(QPoint(at.X + dx, at.Y + dy));
        const bool followed = WaitFor([&] { return host->Height() == before.Height() + 30 && host->Width() == before.Width() + 40; });
        pointer.Release();
        WaitEvents(30);
        EXPECT_TRUE(followed) << host->Left() << "," << host->Top() << " " << host->Width() << "x" << host->Height();
        const TRect after = host->BoundsRect();
        EXPECT_EQ(right ? after.Left : after.Right, right ? before.Left : before.Right);
        EXPECT_EQ(top ? after.Bottom : after.Top, top ? before.Bottom : before.Top);
        // the grip is back in its corner
        const TRect g = grip->BoundsRect();
        EXPECT_EQ(right ? g.Right : g.Left, right ? host->ClientWidth() : 0);
        EXPECT_EQ(top ? g.Top : g.Bottom, top ? 0 : host->ClientHeight());
    }
}
