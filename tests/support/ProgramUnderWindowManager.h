// The program on the X server under a window manager (openbox), as it starts for a user: the
// application initialised (its translations) and the window shown. Skipped without openbox.
#pragma once

#include "support/ProgramOnXServer.h"
#include "support/WindowManager.h"

namespace journey {

class ProgramUnderWindowManager : public ProgramOnXServer {
protected:
    std::unique_ptr<testsupport::TWindowManager> wm;

    void SetUp() override
    {
        ProgramOnXServer::SetUp();
        if (IsSkipped())
            return;
        wm = std::make_unique<testsupport::TWindowManager>();
        if (!wm->Running())
            GTEST_SKIP() << "no window manager (openbox) to run under";
        Application->Initialize();
        StartProgram();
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

}  // namespace journey
