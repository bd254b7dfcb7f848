// Laying a grouped reconciliation result out for print (groups of about 50 records, a group
// footer of sums, the grid's count and sum totals), at 25,000 and 250,000 records:
// - on a printer that records each page and drops it at the next one: pages per second, and
//   only one page's picture held at a time;
// - into the preview's recorder with no preview shown: every page kept as a recording, so the
//   heap those recordings hold per page is set against the picture of one page at the
//   printer's resolution (what holding every page as a picture would take), with the peak RSS;
// - a wide result printed as the main window prints it, into the preview's recorder.
#include "components/output/PrViewEh.h"
#include "components/output/PrnDbgeh.h"
#include "components/output/PrntsEh.h"
#include "platform/vcl/Metafiles.h"

#include "GridFixtures.h"
#include "QtBenchMain.h"
#include "tests/support/PageDroppingPrinter.h"

#include <malloc.h>
#include <sys/resource.h>

#include <memory>

namespace {

struct GroupedGrid : bench::GridOnForm {
    explicit GroupedGrid(int Rows) : GridOnForm(980, 680)
    {
        Bind(bench::GroupedResultTable(Form, Rows, false));
        bench::TotalsInFooter(Grid);
        bench::GroupByCounterparty(Grid, true, false);
        bench::PumpEvents();
    }
};

std::unique_ptr<TPrintDBGridEh> GridPrint(TDBGridEh* Grid)
{
    auto prn = CreateUnique<TPrintDBGridEh>(nullptr);
    prn->SetDBGridEh(Grid);
    prn->SetOptions(TPrintDBGridEhOptions{pghFitGridToPageWidth, pghRowAutoStretch});
    prn->PageHeader()->CenterText()->Add(QStringLiteral("Лист &[Page] из &[Pages]"));
    return prn;
}

size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

double PeakRssMiB()
{
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

void BM_PrintLayoutGrouped(benchmark::State& state)
{
    GroupedGrid g(int(state.range(0)));
    auto prn = GridPrint(g.Grid);
    TPageDroppingPrinter printer;
    int pages = 0;
    for (auto _ : state) {
        prn->PrintTo(&printer);
        pages = printer.Pages;
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] = benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_rss_MiB"] = PeakRssMiB();
}
BENCHMARK(BM_PrintLayoutGrouped)->Arg(25000)->Arg(250000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Lays the print out into a preview's recorder on the PDF printer and reports the pages, the
// heap their recordings hold per page and the peak RSS; the recorder goes afterwards.
void IntoPreview(benchmark::State& state, TPrintDBGridEh* Print, bool WithPicture)
{
    int pages = 0;
    double heldPerPage = 0, picture = 0;
    for (auto _ : state) {
        TPrinterPreview recorder(nullptr);
        recorder.PrivatePrinter()->SetPrinterIndex(recorder.Printers()->IndexOf(TPrinter::PdfPrinterName()));
        const size_t before = HeapInUse();
        Print->PrintTo(&recorder);
        const size_t held = HeapInUse() - before;
        pages = recorder.PageCount();
        heldPerPage = pages ? double(held) / pages : 0;
        picture = double(recorder.FullPageWidth()) * recorder.FullPageHeight() * 4;
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] = benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["held_KiB_per_page"] = heldPerPage / 1024.0;
    if (WithPicture)
        state.counters["picture_KiB_per_page"] = picture / 1024.0;
    state.counters["peak_rss_MiB"] = PeakRssMiB();
}

void BM_PrintLayoutGroupedIntoPreview(benchmark::State& state)
{
    GroupedGrid g(int(state.range(0)));
    auto prn = GridPrint(g.Grid);
    IntoPreview(state, prn.get(), true);
}
BENCHMARK(BM_PrintLayoutGroupedIntoPreview)->Arg(25000)->Arg(250000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The main window's print of a wide result: 15 columns of numbers and texts, fitted to the page
// width with optimal column widths and stretched rows, under a title, into the preview's
// recorder. The heap its recordings hold per page, and the peak RSS.
void BM_PrintLayoutWideIntoPreview(benchmark::State& state)
{
    bench::GridOnForm g(980, 680);
    g.Bind(bench::WideTypedTable(g.Form, int(state.range(0)), 15));
    bench::PumpEvents();
    auto prn = CreateUnique<TPrintDBGridEh>(nullptr);
    prn->SetDBGridEh(g.Grid);
    prn->SetOptions(TPrintDBGridEhOptions{pghFitGridToPageWidth, pghRowAutoStretch, pghOptimalColWidths});
    prn->Title()->Add(QStringLiteral("Сверка камерального контроля за период"));
    IntoPreview(state, prn.get(), false);
}
BENCHMARK(BM_PrintLayoutWideIntoPreview)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

DOVRELIN_BENCHMARK_MAIN_WITH_APP()
