/*
 * Drives a horizontal scroll bar on a shown form with mouse presses, moves and releases sent
 * straight to its widget. Each test checks the bar's Position and the OnScroll reports, which are
 * logged as "code:position" strings. Every test starts from the fixture's bar: 117 by 17 pixels,
 * range 0 to 99, position 0, large change 10. Arrow and track presses step the position at once,
 * while a thumb drag only reports tracking until release. SetParams, SetPageSize and SetKind are
 * checked for clamping, refusal and swapped size.
 */
#include "platform/vcl/VclTestSupport.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/ScrollBars.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

using namespace vcltest;

namespace {
struct BarFixture : ::testing::Test {
    TForm* Form = nullptr;
    TScrollBar* Bar = nullptr;
    QStringList Log;
    void SetUp() override
    {
        Form = Create<TForm>(nullptr);
        Form->SetBounds(0, 0, 200, 100);
        Bar = Create<TScrollBar>(Form);
        Bar->SetParent(Form);
        Bar->SetBounds(0, 0, 117, 17);
        Bar->SetParams(0, 0, 99);
        Bar->LargeChange = 10;
        // The code is logged as its integer value, so expected strings such as "3:11" pair the
        // enum's number with the position passed in pos.
        Bar->OnScroll = [this](TObject*, TScrollCode code, int& pos) { Log << QStringLiteral("%1:%2").arg(int(code)).arg(pos); };
        Form->Show();
    }
    // Only Form is deleted here; Bar was created with Form as its owner.
    void TearDown() override { delete Form; }
    void Mouse(QEvent::Type t, int x)
    {
        // y = 8 is the vertical middle of the 17-pixel bar. The global point is mapped from the
        // same local point. On release no button is held any longer, so the buttons state is
        // NoButton.
        QMouseEvent e(t, QPointF(x, 8), QPointF(Bar->Widget()->mapToGlobal(QPoint(x, 8))), Qt::LeftButton,
                      t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Bar->Widget(), &e);
    }
};
}

TEST_F(BarFixture, ButtonsAndTrackGiveLineAndPageCodes)
{
    // x = 110 lies within the rightmost 17 pixels of the 117-pixel bar, so this is a line step: 0
    // + 1 = 1.
    Mouse(QEvent::MouseButtonPress, 110);   // right arrow
    Mouse(QEvent::MouseButtonRelease, 110);
    EXPECT_EQ(Bar->Position(), 1);
    // x = 90 is right of the thumb, so this is a page step by LargeChange: 1 + 10 = 11.
    Mouse(QEvent::MouseButtonPress, 90);    // track after the thumb
    Mouse(QEvent::MouseButtonRelease, 90);
    EXPECT_EQ(Bar->Position(), 11);
    // Each press logs its step and then a second report with the same position, giving four
    // entries for two clicks.
    EXPECT_EQ(Log, QStringList({"1:1", "8:1", "3:11", "8:11"}));
}

TEST_F(BarFixture, ThumbDragTracksThenSetsThePosition)
{
    const TRect thumb = Bar->ThumbRect();
    ASSERT_FALSE(IsRectEmpty(thumb));
    Mouse(QEvent::MouseButtonPress, thumb.Left + 2);
    // This move has an empty global point, and the left button is held during the move.
    QMouseEvent move(QEvent::MouseMove, QPointF(thumb.Left + 2 + 40, 8), QPointF(), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Bar->Widget(), &move);
    EXPECT_EQ(Bar->Position(), 0);   // tracking does not move the position yet
    Mouse(QEvent::MouseButtonRelease, thumb.Left + 2 + 40);
    ASSERT_GE(Log.size(), 3);
    EXPECT_TRUE(Log[0].startsWith(QStringLiteral("5:")));
    // The entry just before the last holds the final position, and the first holds the tracking
    // report.
    EXPECT_TRUE(Log[Log.size() - 2].startsWith(QStringLiteral("4:")));
    // A 40-pixel drag covers more than 40 positions because the track is narrower than the
    // 100-value range.
    EXPECT_GT(Bar->Position(), 40);
}

TEST_F(BarFixture, ParamsAreValidated)
{
    // The arguments are (position, min, max), so min 10 above max 5 is refused.
    EXPECT_THROW(Bar->SetParams(0, 10, 5), EInvalidOperation);
    Bar->SetParams(500, 0, 99);
    // A position of 500 is clamped to max 99.
    EXPECT_EQ(Bar->Position(), 99);
    Bar->SetPageSize(10);
    // With a page of 10, the last reachable position is 99 - 10 + 1 = 90.
    EXPECT_EQ(Bar->MaxPos(), 90);
    // A page of 200 is larger than the 100-value range.
    EXPECT_THROW(Bar->SetPageSize(200), EInvalidOperation);
    Bar->SetKind(sbVertical);
    // Turning the bar vertical swaps its 117 by 17 size to 17 by 117.
    EXPECT_EQ(Bar->Width(), 17);
    EXPECT_EQ(Bar->Height(), 117);
}

TEST_F(BarFixture, AThumbDraggedPastTheEndStandsForTheLastPage)
{
    Bar->SetPageSize(10);
    const TRect thumb = Bar->ThumbRect();
    Mouse(QEvent::MouseButtonPress, thumb.Left + 2);
    // x = 300 is far beyond the bar's 117-pixel width.
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 8), QPointF(), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Bar->Widget(), &move);
    Mouse(QEvent::MouseButtonRelease, 300);
    // The tracking report is clamped to MaxPos (90), not to max (99).
    EXPECT_EQ(Log.front(), QStringLiteral("5:90")) << "tracked to the last page";
    EXPECT_EQ(Bar->Position(), Bar->MaxPos());
}
