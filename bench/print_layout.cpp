// Laying a grouped reconciliation result out for print (groups of about 50 records, a group
// footer of sums, the grid's count and sum totals), at 25,000 and 250,000 records, on a printer
// that records each page and drops it at the next one: pages per second, and only one page's
// picture held at a time.
#include "components/output/PrnDbgeh.h"
#include "components/output/PrntsEh.h"
#include "platform/vcl/Metafiles.h"

#include "GridFixtures.h"
#include "QtBenchMain.h"
#include "tests/support/PageDroppingPrinter.h"

#include <memory>

namespace {

struct GroupedGrid : bench::GridOnForm {
    explicit GroupedGrid(int Rows) : GridOnForm(980, 680)
    {
        Bind(bench::GroupedResultTable(Form, Rows, false));
        bench::GroupByCounterparty(Grid, true, false);
        bench::PumpEvents();
    }
};

void BM_PrintLayoutGrouped(benchmark::State& state)
{
    GroupedGrid g(int(state.range(0)));
    auto prn = CreateUnique<TPrintDBGridEh>(nullptr);
    prn->SetDBGridEh(g.Grid);
    prn->SetOptions(TPrintDBGridEhOptions{pghFitGridToPageWidth, pghRowAutoStretch});
    prn->PageHeader()->CenterText()->Add(QStringLiteral("Лист &[Page] из &[Pages]"));
    TPageDroppingPrinter printer;
    int pages = 0;
    for (auto _ : state) {
        prn->PrintTo(&printer);
        pages = printer.Pages;
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] = benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrintLayoutGrouped)->Arg(25000)->Arg(250000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

DOVRELIN_BENCHMARK_MAIN_WITH_APP()
