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
    const QImage shot = ScreenShot(Bar);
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

}  // namespace

TEST(ProgressBarOnX, PositionAndARunningMarqueeArePainted)
{
    if (!XvfbEnvironment::Available())
        GTEST_SKIP() << "no X server";
    auto form = CreateUnique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(60, 60, 320, 60);
    auto* bar = Create<TProgressBar>(form.get());
    bar->SetParent(form.get());
    bar->SetBounds(10, 20, 267, 17);
    bar->SetPosition(50);
    form->Show();
    WaitEvents(150);
    const auto [normalFirst, normalCount] = Highlighted(bar);
    EXPECT_LE(normalFirst, 3);
    EXPECT_NEAR(normalCount, 267 / 2, 4);

    bar->SetStyle(pbstMarquee);
    WaitEvents(150);
    const auto [first, count] = Highlighted(bar);
    EXPECT_GT(count, 10);
    // It moves: a step is awaited for up to two seconds, as a loaded machine may delay it.
    std::pair<int, int> later = Highlighted(bar);
    for (int i = 0; i < 20 && later.first == first; ++i) {
        WaitEvents(100);
        later = Highlighted(bar);
    }
    EXPECT_GT(later.second, 10);
    EXPECT_NE(later.first, first);

    bar->SetStyle(pbstNormal);
    bar->SetPosition(0);
    WaitEvents(100);
    EXPECT_EQ(Highlighted(bar).second, 0);
}
