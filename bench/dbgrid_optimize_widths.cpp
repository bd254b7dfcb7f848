// Optimal column widths of the data grid over an in-memory table of 10,000 and 1,000,000
// records: every record of three columns measured, and the same with a limit of 1,000
// records. The full scan grows with the row count; the limited one must not.
#include "GridFixtures.h"
#include "QtBenchMain.h"

namespace {

struct GridOverTable : bench::GridOnForm {
    explicit GridOverTable(int rows) : GridOnForm(980, 680)
    {
        Bind(bench::CodeNameSumTable(Form, rows, QStringLiteral("Контрагент %1"), 977));
        Grid->Columns()->AddAllColumns(true);
        bench::PumpEvents();
    }
};

void OptimizeAllRows(benchmark::State& state)
{
    GridOverTable f(int(state.range(0)));
    for (auto _ : state)
        f.Grid->OptimizeAllColsWidth(-1, 0);
    state.counters["rows/s"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(OptimizeAllRows)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void OptimizeFirstThousand(benchmark::State& state)
{
    GridOverTable f(int(state.range(0)));
    for (auto _ : state)
        f.Grid->OptimizeAllColsWidth(1000, 0);
}
BENCHMARK(OptimizeFirstThousand)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

DOVRELIN_BENCHMARK_MAIN_WITH_APP()
