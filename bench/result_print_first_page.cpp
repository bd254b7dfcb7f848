// The main window's print of its reconciliation result of 200,000 rows: the time from the
// start of the print (every group opened, as the window's print command does) to the first
// page recorded in the preview, on the PDF printer, with the window's own print settings.
// The layout is stopped once the first page is ready. The second argument 0 measures every
// cell's text as it comes, 1 each distinct text of a column once.
#include "components/output/PrViewEh.h"
#include "components/output/PrintMeasuring.h"
#include "components/output/PrnDbgeh.h"

#include "QtBenchMain.h"
#include "ResultProgram.h"

#include <QElapsedTimer>

namespace {

// A preview's recorder that notes when the first page is done and stops the layout there.
class TFirstPageClock : public TPrinterPreview {
public:
    TFirstPageClock() : TPrinterPreview(nullptr)
    {
        PrivatePrinter()->SetPrinterIndex(Printers()->IndexOf(TPrinter::PdfPrinterName()));
        Clock.start();
    }
    void NewPage() override
    {
        if (FirstPageMs < 0)
            FirstPageMs = double(Clock.nsecsElapsed()) / 1e6;
        TPrinterPreview::NewPage();
        Abort();
    }
    void EndDoc() override
    {
        if (FirstPageMs < 0)
            FirstPageMs = double(Clock.nsecsElapsed()) / 1e6;
        TPrinterPreview::EndDoc();
    }
    QElapsedTimer Clock;
    double FirstPageMs = -1;
};

void BM_ResultFirstPrintedPage(benchmark::State& state)
{
    bench::ResultProgram program(int(state.range(0)));
    program.Refill();
    program.HandBack();
    bench::PumpEvents();
    TfrmComparer* w = program.W.get();
    TPrintDBGridEh* prn = w->PrintDBGridEh;
    prn->SetDBGridEh(w->InvDBGridEh);
    prn->Title()->Clear();
    prn->Title()->Add(QStringLiteral("Сверка камерального контроля за период с 01.02.2024 по 29.02.2024"));
    const bool before = PrintTextsMeasuredOnce();
    SetPrintTextsMeasuredOnce(state.range(1) != 0);
    double ms = 0;
    for (auto _ : state) {
        TFirstPageClock recorder;
        TGridDataGroupLevelEh* level = w->InvDBGridEh->DataGrouping()->GroupLevels()->Items(0);
        level->ExpandNodes();
        prn->PrintTo(&recorder);
        ms = recorder.FirstPageMs;
        state.SetIterationTime(ms / 1000.0);
        level->CollapseNodes();
    }
    SetPrintTextsMeasuredOnce(before);
    state.counters["first_page_ms"] = ms;
}
BENCHMARK(BM_ResultFirstPrintedPage)->Args({200000, 0})->Args({200000, 1})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

DOVRELIN_BENCHMARK_MAIN_WITH_APP()
