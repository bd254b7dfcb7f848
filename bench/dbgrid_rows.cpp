// The data grid over an in-memory table of 10,000 and 1,000,000 records on a 1920 x 1080
// client: binding the open table (row count and layout), a relayout, moving the record down
// one at a time with the grid following, page scrolls of the rows with paint, and jumps to
// the last and first record. Times per step must not grow with the row count.
#include "GridFixtures.h"
#include "QtBenchMain.h"

#include <QCoreApplication>
#include <limits>

namespace {

struct GridOverTable : bench::GridOnForm {
    TMemTableEh* Table;

    explicit GridOverTable(int rows) : GridOnForm(1920, 1080)
    {
        Table = bench::CodeNameSumTable(Form, rows, QStringLiteral("Строка %1"), std::numeric_limits<int>::max());
        Pump();
    }
    void Bind() { GridOnForm::Bind(Table); }
    void Unbind() { Grid->SetDataSource(nullptr); }
    static void Pump() { bench::PumpEvents(); }
};

void BindOpenTable(benchmark::State& state)
{
    GridOverTable f(int(state.range(0)));
    for (auto _ : state) {
        f.Bind();
        benchmark::DoNotOptimize(f.Grid->RowCount());
        state.PauseTiming();
        f.Unbind();
        state.ResumeTiming();
    }
}
BENCHMARK(BindOpenTable)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void Relayout(benchmark::State& state)
{
    GridOverTable f(int(state.range(0)));
    f.Bind();
    for (auto _ : state)
        f.Grid->LayoutChanged();
}
BENCHMARK(Relayout)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void NextRecordWithPaint(benchmark::State& state)
{
    GridOverTable f(int(state.range(0)));
    f.Bind();
    for (auto _ : state) {
        f.Table->First();
        for (int i = 0; i < 200; ++i) {
            f.Table->Next();
            QCoreApplication::processEvents();
        }
    }
    state.counters["per_step"] = benchmark::Counter(double(state.iterations()) * 200,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(NextRecordWithPaint)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void PageScrollsWithPaint(benchmark::State& state)
{
    GridOverTable f(int(state.range(0)));
    f.Bind();
    for (auto _ : state) {
        f.Grid->SetVertScrollPos(0);
        for (int i = 0; i < 200; ++i) {
            f.Grid->ScrollByCode(true, 3, 0, true);
            QCoreApplication::processEvents();
        }
    }
    state.counters["per_page"] = benchmark::Counter(double(state.iterations()) * 200,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(PageScrollsWithPaint)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void LastAndFirst(benchmark::State& state)
{
    GridOverTable f(int(state.range(0)));
    f.Bind();
    for (auto _ : state) {
        f.Table->Last();
        QCoreApplication::processEvents();
        f.Table->First();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(LastAndFirst)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

DOVRELIN_BENCHMARK_MAIN_WITH_APP()
