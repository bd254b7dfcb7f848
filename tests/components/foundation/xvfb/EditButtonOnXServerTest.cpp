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
