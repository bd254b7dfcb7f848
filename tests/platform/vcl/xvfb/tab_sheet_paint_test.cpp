// On the X server: a page shown after another paints its own background where its controls
// leave room, instead of keeping the picture of the page before.
#include "support/XvfbEnvironment.h"

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "support/ScreenPictures.h"

#include <QApplication>

using namespace testsupport;

TEST(TabSheetOnX, APageShownAfterAnotherPaintsItsEmptyPart)
{
    if (!XvfbEnvironment::Available())
        GTEST_SKIP() << "no X server";
    auto form = CreateUnique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(60, 60, 400, 300);
    auto* pages = Create<TPageControl>(form.get());
    pages->SetParent(form.get());
    pages->SetAlign(alClient);
    auto* first = Create<TTabSheet>(form.get());
    first->SetPageControl(pages);
    first->SetCaption(QStringLiteral("Первая"));
    auto* second = Create<TTabSheet>(form.get());
    second->SetPageControl(pages);
    second->SetCaption(QStringLiteral("Информация"));
    // The first page is covered by a black panel; the second holds a narrow one at its left.
    auto* cover = Create<TPanel>(form.get());
    cover->SetParent(first);
    cover->SetAlign(alClient);
    cover->SetColor(clBlack);
    auto* narrow = Create<TPanel>(form.get());
    narrow->SetParent(second);
    narrow->SetAlign(alLeft);
    narrow->SetWidth(80);
    pages->SetActivePage(first);
    form->Show();
    WaitEvents(200);
    pages->SetActivePage(second);
    WaitEvents(200);

    // the screen may lag behind the painting on a loaded machine; old pieces stay regardless
    const QImage shot = SettledShot(second);
    ASSERT_FALSE(shot.isNull());
    int stale = 0;
    for (int y = 5; y < shot.height() - 5; ++y)
        for (int x = 100; x < shot.width() - 5; ++x)
            stale += (shot.pixel(x, y) & 0xFFFFFF) != PixelOf(clBtnFace);
    EXPECT_EQ(stale, 0);
}
