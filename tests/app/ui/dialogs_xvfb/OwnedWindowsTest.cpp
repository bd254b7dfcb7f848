// Dialogs and the print preview belong to the window that opened them, under a window manager:
// each says so to the manager (WM_TRANSIENT_FOR names its opener) and stays above its opener
// when the main window is raised and activated, as a user bringing it back would.
#include "support/ProgramUnderWindowManager.h"
#include "support/ServerInput.h"

#include "components/output/PrvFrmEh.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"

using namespace journey;
using namespace testsupport;

namespace {

int StackPlace(const std::vector<uint32_t>& Stack, QWidget* w)
{
    const auto it = std::find(Stack.begin(), Stack.end(), uint32_t(w->winId()));
    return it == Stack.end() ? -1 : int(it - Stack.begin());
}

class OwnedWindows : public ProgramAsMainWindow {
protected:
    TDialogHook saved;
    bool real = false;

    // From now on nobody answers for the user: every dialog is the real one.
    void RealDialogs()
    {
        saved = SetDialogHook({});
        real = true;
    }
    void TearDown() override
    {
        if (real)
            SetDialogHook(saved);
        if (PreviewForm())
            PreviewForm()->Hide();
        ProgramAsMainWindow::TearDown();
    }

    // The window names Opener as its owner; the main window brought forward leaves it above
    // both.
    void ExpectAboveItsOpener(QWidget* Shown, QWidget* Opener)
    {
        ASSERT_TRUE(WaitFor([&] { return StackPlace(StackingOrder(), Shown) >= 0; })) << "never managed";
        EXPECT_EQ(TransientFor(Shown), uint32_t(Opener->winId()));
        QWidget* main = w->Widget();
        main->raise();
        main->activateWindow();
        WaitEvents(300);
        const std::vector<uint32_t> stack = StackingOrder();
        EXPECT_GT(StackPlace(stack, Shown), StackPlace(stack, Opener));
        EXPECT_GT(StackPlace(stack, Shown), StackPlace(stack, main));
    }
};

TEST_F(OwnedWindows, ModalFormsAndBoxesStayAboveTheMainWindow)
{
    struct Case {
        const char* What;
        std::function<void()> Open;
        std::function<void(QWidget*)> Close;
    };
    const auto escape = [](QWidget* d) { ServerKey(d, Qt::Key_Escape); };
    const auto close = [](QWidget* d) { d->close(); };
    const Case cases[] = {
        {"list dialog", [&] { w->FilterSettingsMMBtn->Click(); }, close},
        {"search dialog", [&] { Click(w->SearchBtn); }, close},
        {"message box", [&] { w->SaveStateMMBtn->Click(); }, [](QWidget* d) { ServerKey(d, Qt::Key_Return); }},
        {"print dialog", [&] { CreateUnique<TPrintDialog>(w.get())->Execute(); }, escape},
    };
    RealDialogs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        WhileModal(c.Open, [&](QWidget* d) { ExpectAboveItsOpener(d, w->Widget()); }, c.Close);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// The preview stays usable beside the main window and above it; its print dialog comes up over
// the preview, so printing leaves the preview where it was.
TEST_F(OwnedWindows, ThePreviewStaysAboveTheMainWindowAndItsPrintDialogAboveThePreview)
{
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    RealDialogs();
    w->ExportPrintMMBtn->Click();
    TPreviewFormEh* preview = PreviewForm();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(WaitFor([&] { return preview->Showing(); }));
    QWidget* shown = preview->Widget();
    ExpectAboveItsOpener(shown, w->Widget());
    EXPECT_FALSE(shown->isModal());

    TToolButton* print = preview->tbtPrint;
    const QPoint middle(print->Left() + print->Width() / 2, print->Top() + print->Height() / 2);
    WhileModal([&] { ServerClick(preview->tbrMain->Widget(), middle); }, [&](QWidget* d) { ExpectAboveItsOpener(d, shown); },
               [](QWidget* d) { ServerKey(d, Qt::Key_Escape); });
    WaitEvents(200);
    const std::vector<uint32_t> stack = StackingOrder();
    EXPECT_GT(StackPlace(stack, shown), StackPlace(stack, w->Widget()));
}

}  // namespace
