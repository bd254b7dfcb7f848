// The main window's result grid after a refresh of 200,000 rows: the time from the job
// handing the refilled table back (its controls enabled, the status already saying the
// result is formed) to the grid's first painted frame, in the window's own result layout
// (groups by counterparty, group and grid footers, sums, the row detail panel). The second
// argument 1 hands back as the job does: the window's controls enabled again first, the
// duplicate lists' controls enabled around the table's.
#include "QtBenchMain.h"
#include "ResultProgram.h"

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

namespace {

void BM_ResultFirstPaintedGrid(benchmark::State& state)
{
    bench::ResultProgram program(int(state.range(0)));
    QWidget* grid = program.Grid()->Widget();
    QImage frame(grid->size(), QImage::Format_RGB32);
    const bool whole = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        program.Refill(whole);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        program.HandBack(whole);
        QCoreApplication::processEvents();
        grid->render(&frame);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(frame.bits());
        bench::PumpEvents();
    }
    if (qEnvironmentVariableIsSet("DOV_BENCH_FRAME"))
        frame.save(qEnvironmentVariable("DOV_BENCH_FRAME"));
    state.counters["records"] = program.Result()->RecordCount();
}
BENCHMARK(BM_ResultFirstPaintedGrid)->Args({200000, 0})->Args({200000, 1})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

DOVRELIN_BENCHMARK_MAIN_WITH_APP()
