// The engine's job tests: the data module over catalogs the test writes, a stand-in main
// window, and the jobs run to their end one at a time.
#pragma once

#include "MainWindowStandIn.h"

#include "app/engine/DemoData.h"
#include "app/engine/uCompDM.h"

#include <QTemporaryDir>

namespace enginetest {

class EngineJobTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    demo::TDemoModel model;
    std::unique_ptr<TCompDM> dm;
    std::unique_ptr<TMainWindowStandIn> w;
    TBoxRecorder boxes;

    // The data module over the catalogs that ini names, and the window.
    void OpenDataModule(const QString& ini)
    {
        TCompDM::ConfigPath = ini;
        dm = CreateUnique<TCompDM>(nullptr);
        ASSERT_EQ(dm->CreateError, QString());
        CompDM = dm.get();
        w = CreateUnique<TMainWindowStandIn>();
    }
    void TearDown() override
    {
        w.reset();
        CompDM = nullptr;
        dm.reset();
        TCompDM::ConfigPath.clear();
    }

    // Starts the job, waits for its end, expects no failure and frees it.
    template <typename Job> void RunJob(Job* job)
    {
        job->Start();
        job->WaitFor();
        EXPECT_EQ(job->FatalException(), nullptr);
        delete job;
    }

    // Whether a workbook has been loaded: the summary connection holds its table.
    bool WorkbookLoaded()
    {
        try {
            dm->SvodMDBConnection->Session().Open(QStringLiteral("SELECT COUNT(*) FROM #svexceltmp"))->FetchAll();
            return true;
        } catch (const Exception&) {
            return false;
        }
    }

    // The controls a job disables while it runs are enabled again, the bar no longer a marquee;
    // the refresh (off in the stand-in at first) once there is a workbook to reconcile.
    void ExpectControlsRestored()
    {
        EXPECT_TRUE(w->LoadExcelFileBtn->Enabled());
        EXPECT_EQ(w->UpdateBtn->Enabled(), WorkbookLoaded());
        EXPECT_TRUE(w->MainPageControl->Enabled());
        EXPECT_TRUE(w->InstrumentsPanel->Enabled());
        EXPECT_TRUE(w->StateMMBtn->Enabled());
        EXPECT_EQ(w->MainProgressBar->Style(), pbstNormal);
    }
};

}  // namespace enginetest
