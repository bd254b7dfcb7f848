// On the X server: the progress bar shows its position, and its marquee runs while a job of
// unknown length works (a block that moves), not an empty panel-coloured area.
#include "support/XvfbEnvironment.h"

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "support/ScreenPictures.h"

#include <QApplication>

using namespace testsupport;

namespace {

// Columns of the bar's middle line painted in the highlight colour: first and count.
std::pair<int, int> Highlighted(TProgressBar* Bar)
{
    const QImage shot = SettledShot(Bar);
    const int y = shot.height() / 2;
    int first = -1, count = 0;
    for (int x = 0; x < shot.width(); ++x)
        if ((shot.pixel(x, y) & 0xFFFFFF) == PixelOf(clHighlight)) {
            if (first < 0)
                first = x;
            ++count;
        }
    return {first, count};
}

// A bar of the main window's size on a borderless form, shown at Position.
std::pair<std::unique_ptr<TForm>, TProgressBar*> ShownBar(int Position)
{
    auto form = CreateUnique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(60, 60, 320, 60);
    auto* bar = Create<TProgressBar>(form.get());
    bar->SetParent(form.get());
    bar->SetBounds(10, 20, 267, 17);
    bar->SetPosition(Position);
    form->Show();
    WaitEvents(150);
    return {std::move(form), bar};
}

}  // namespace

TEST(ProgressBarOnX, PositionAndARunningMarqueeArePainted)
{
    if (!XvfbEnvironment::Available())
        GTEST_SKIP() << "no X server";
    auto [form, bar] = ShownBar(50);
    const auto [normalFirst, normalCount] = Highlighted(bar);
    EXPECT_LE(normalFirst, 3);
    EXPECT_NEAR(normalCount, 267 / 2, 4);

    bar->SetStyle(pbstMarquee);
    // The block comes in from the left edge, a step a tick, and runs on: both are awaited, as
    // a loaded machine delays the ticks.
    std::pair<int, int> first;
    ASSERT_TRUE(WaitFor([&] {
        first = Highlighted(bar);
        return first.second > 10;
    })) << "no block came into the well";
    std::pair<int, int> later;
    EXPECT_TRUE(WaitFor([&] {
        later = Highlighted(bar);
        return later.second > 10 && later.first != first.first;
    })) << "the block stood still at " << first.first;

    bar->SetStyle(pbstNormal);
    bar->SetPosition(0);
    WaitEvents(100);
    EXPECT_EQ(Highlighted(bar).second, 0);
}

// The track has a one-pixel sunken frame (shadow above and left, light below and right), and a
// full bar fills what is inside it without painting over the frame.
TEST(ProgressBarOnX, TheTrackHasASunkenFrameTheBarStaysInside)
{
    if (!XvfbEnvironment::Available())
        GTEST_SKIP() << "no X server";
    auto [form, bar] = ShownBar(100);
    const QImage shot = SettledShot(bar);
    ASSERT_EQ(shot.size(), QSize(267, 17));
    const uint32_t shadow = PixelOf(clBtnShadow), light = PixelOf(clBtnHighlight), fill = PixelOf(clHighlight);
    auto at = [&](int x, int y) { return shot.pixel(x, y) & 0xFFFFFF; };
    const int mid = 8, right = 266, bottom = 16;
    EXPECT_EQ(at(mid, 0), shadow);
    EXPECT_EQ(at(0, mid), shadow);
    EXPECT_EQ(at(mid, bottom), light);
    EXPECT_EQ(at(right, mid), light);
    EXPECT_EQ(at(1, mid), fill);
    EXPECT_EQ(at(right - 1, mid), fill);
    EXPECT_EQ(at(mid, 1), fill);
    EXPECT_EQ(at(mid, bottom - 1), fill);
}
