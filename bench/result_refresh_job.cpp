// The main window's "Обновить" job on generated catalogs, as the user runs it: the time from the
// status saying the result is formed to the job handing the window back and to the grid's
// first painted frame after it, on the desk-audit workbook loaded first. The argument is the
// ordinary e-invoices per branch (two branches: 100,000 gives about 200,000 result rows).
// Message boxes are answered with their default, counted and their texts written out.
#include "app/engine/DemoData.h"
#include "app/engine/uBaseCompThread.h"
#include "app/engine/uCompDM.h"
#include "app/ui/uCompareMain.h"
#include "components/dbgrid/DBGridEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/rtl/Threads.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/winapi/CommDlg.h"

#include "GridFixtures.h"
#include "ResultProgram.h"
#include "QtBenchMain.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>

namespace {

void BM_ResultRefreshJob(benchmark::State& state)
{
    int dialogs = 0;
    QTemporaryDir dir;
    const TDialogHook before = SetDialogHook([&dialogs, &dir](TDialogCall& Call) -> std::optional<int> {
        ++dialogs;
        if (Call.Kind != TDialogKind::MessageBox)
            Call.Files = QStringList{dir.filePath(QStringLiteral("desk_audit.xlsx"))};
        else
            std::fprintf(stderr, "dialog: %s\n", qPrintable(Call.Text));
        return IDOK;
    });
    RegisterFormFonts();
    demo::TDemoOptions o;
    o.Size = int(state.range(0));
    const demo::TDemoModel model = demo::BuildDemoModel(o);
    demo::WriteDemoDatabases(model, dir.path());
    TCompDM::ConfigPath = dir.filePath(QStringLiteral("Config.ini"));
    auto dm = CreateUnique<TCompDM>(nullptr);
    CompDM = dm.get();
    auto w = bench::ShowMainWindow();
    w->FirstDTP->SetDate(EncodeDate(model.FirstDate.year(), model.FirstDate.month(), model.FirstDate.day()));
    w->SecondDTP->SetDate(EncodeDate(model.SecondDate.year(), model.SecondDate.month(), model.SecondDate.day()));
    // The desk-audit workbook loaded first, as the user does.
    auto wait = [&] {
        while (w->JobState()->Running()) {
            CheckSynchronize(5);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    };
    w->LoadExcelFileBtnClick(nullptr);
    wait();
    QWidget* grid = w->InvDBGridEh->Widget();
    QImage frame(grid->size(), QImage::Format_RGB32);
    double formedToBack = 0, formedToPaint = 0, job = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        w->UpdateBtnClick(nullptr);
        qint64 formed = -1;
        while (w->JobState()->Running()) {
            CheckSynchronize(5);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (formed < 0 && w->MainStatusBar->SimpleText().startsWith(QStringLiteral("Формирование завершено")))
                formed = clock.nsecsElapsed();
        }
        const qint64 back = clock.nsecsElapsed();
        QCoreApplication::processEvents();
        grid->render(&frame);
        const qint64 painted = clock.nsecsElapsed();
        if (formed < 0)
            formed = back;
        formedToBack = double(back - formed) / 1e6;
        formedToPaint = double(painted - formed) / 1e6;
        job = double(painted) / 1e6;
        state.SetIterationTime(double(painted - formed) / 1e9);
        bench::PumpEvents();
    }
    state.counters["records"] = dm->CompareMemTableEh->Active() ? dm->CompareMemTableEh->RecordCount() : -1;
    state.counters["formed_to_back_ms"] = formedToBack;
    state.counters["formed_to_paint_ms"] = formedToPaint;
    state.counters["job_ms"] = job;
    state.counters["dialogs"] = dialogs;
    w.reset();
    frmComparer = nullptr;
    CompDM = nullptr;
    dm.reset();
    TCompDM::ConfigPath.clear();
    SetDialogHook(before);
}
BENCHMARK(BM_ResultRefreshJob)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

DOVRELIN_BENCHMARK_MAIN_WITH_APP()
