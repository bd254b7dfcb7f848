// A modal form shown again on the X server (no window manager there to activate it) should be
// the active window each time. It is not yet from the second showing on: neither asking again
// once the window is exposed, nor a server focus request without a time stamp, nor setting the
// modality before showing made it active. Kept disabled as the reproduction.
#include "support/XvfbEnvironment.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "support/DialogScript.h"
#include "support/ScreenPictures.h"

#include <QApplication>
#include <QElapsedTimer>

using namespace testsupport;

TEST(ModalOnX, DISABLED_AFormShownModalAgainIsActivatedEachTime)
{
    if (!XvfbEnvironment::Available())
        GTEST_SKIP() << "no display server";
    auto form = CreateUnique<TForm>(nullptr);
    form->SetBounds(100, 100, 240, 120);
    auto* edit = Create<TEdit>(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 10, 150, 21);
    TDialogScript script;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        bool active = false;
        script.Then([&](TDialogCall&) {
            edit->SetFocus();
            QElapsedTimer t;
            t.start();
            while (!active && t.elapsed() < 3000) {
                WaitEvents(20);
                active = form->Widget()->isActiveWindow() && QApplication::focusWidget() == edit->Widget();
            }
            return int(mrOk);
        });
        EXPECT_EQ(form->ShowModal(), mrOk);
        EXPECT_TRUE(active);
    }
}
