// The program on the X server under a window manager (openbox), as it starts for a user: the
// application initialised (its translations) and the window shown. Skipped without openbox.
#pragma once

#include "support/ProgramOnXServer.h"
#include "support/ServerInput.h"
#include "support/WindowManager.h"

#include "components/output/PrViewEh.h"
#include "components/output/PrvFrmEh.h"

#include <QTimer>

namespace journey {

class ProgramUnderWindowManager : public ProgramOnXServer {
protected:
    std::unique_ptr<testsupport::TWindowManager> wm;
    // Ordinary e-invoices per branch of the organisation the program starts on.
    int Size = 4;

    void SetUp() override
    {
        ProgramOnXServer::SetUp();
        if (IsSkipped())
            return;
        wm = std::make_unique<testsupport::TWindowManager>();
        if (!wm->Running())
            GTEST_SKIP() << "no window manager (openbox) to run under";
        Application->Initialize();
        StartProgram(Size);
    }
    void TearDown() override
    {
        ProgramOnXServer::TearDown();
        wm.reset();
        // a program closed by its test has terminated the application's loop
        Application->Initialize();
    }
};

// The same, with the window made the application's main one, as the program makes it.
class ProgramAsMainWindow : public ProgramUnderWindowManager {
protected:
    void SetUp() override
    {
        ProgramUnderWindowManager::SetUp();
        if (!IsSkipped())
            Application->SetMainForm(w.get());
    }
    void TearDown() override
    {
        if (w && Application->MainForm() == w.get())
            Application->SetMainForm(nullptr);
        ProgramUnderWindowManager::TearDown();
    }
};

// The same, with the program's own windows answering the user in place of the dialog script:
// the message boxes alone (the script still picks the files) or every window. The print
// preview, a window that stays, is hidden again at the end.
class ProgramWithRealWindows : public ProgramAsMainWindow {
protected:
    void UseRealWindows(bool Every)
    {
        FScript = SetDialogHook({});
        if (!Every)
            SetDialogHook([this](TDialogCall& c) -> std::optional<int> {
                if (c.Kind == TDialogKind::MessageBox)
                    return std::nullopt;
                return FScript(c);
            });
    }
    // Ctrl+P in the result grid: the preview, up and done recording, with the keyboard on its
    // page; nullptr when it did not come.
    TPreviewFormEh* OpenPreview()
    {
        testsupport::ServerKey(Grid()->Widget(), Qt::Key_P, Qt::ControlModifier);
        TPreviewFormEh* preview = PreviewForm();
        if (!preview)
            return nullptr;
        const bool up = testsupport::WaitFor([&] {
            return preview->Widget()->isActiveWindow() && !PrinterPreview()->Printing()
                && QApplication::focusWidget() == preview->PreviewEh1->Widget();
        });
        return up ? preview : nullptr;
    }
    void TearDown() override
    {
        if (PreviewForm())
            PreviewForm()->Hide();
        if (FScript)
            SetDialogHook(FScript);
        ProgramAsMainWindow::TearDown();
    }

private:
    TDialogHook FScript;
};

// The same, reconciled through the buttons, every window the program's own, and the keyboard in
// the result grid.
class ReconciledWithRealWindows : public ProgramWithRealWindows {
protected:
    void SetUp() override
    {
        ProgramWithRealWindows::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
        UseRealWindows(true);
        ASSERT_TRUE(GiveKeyboard(Grid()));
    }
};

// Open shows a modal window and returns once it has closed; meanwhile Look sees it, then Close
// closes it.
inline void WhileModal(const std::function<void()>& Open, const std::function<void(QWidget*)>& Look,
                       const std::function<void(QWidget*)>& Close)
{
    bool seen = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* d = QApplication::activeModalWidget();
        if (!d || !d->isVisible())
            return;
        poll.stop();
        seen = true;
        testsupport::WaitEvents(200);
        Look(d);
        Close(d);
    });
    poll.start();
    Open();
    poll.stop();
    EXPECT_TRUE(seen) << "no dialog showed";
}

}  // namespace journey
