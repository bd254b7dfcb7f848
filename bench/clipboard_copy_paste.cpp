// Copying 100,000 rows x 20 columns of a grid to the clipboard and pasting them into a grid over
// an empty in-memory table, against the floor: the same cells written as plain tab-separated
// text, parsed back into typed values and appended to the same empty table in plain loops. The
// goal is at most twice the floor. Copy and paste are also measured apart, and the text alone
// without the table.
#include "GridFixtures.h"
#include "QtBenchMain.h"
#include "components/memtable/MemTableEh.h"
#include "components/output/DBGridEhImpExp.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Forms.h"

#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr int kCols = 20;

TDBGridEh* MakeGrid(TForm* Form, TDataSet* Table)
{
    auto* src = Create<TDataSource>(Form);
    src->SetDataSet(Table);
    auto* grid = Create<TDBGridEh>(Form);
    grid->SetParent(Form);
    grid->SetDataSource(src);
    return grid;
}

struct Fixture {
    std::unique_ptr<TForm> form = CreateUnique<TForm>(nullptr);
    TMemTableEh* source = bench::WideTypedTable(form.get(), kRows, kCols);
    TMemTableEh* target = bench::WideTypedTable(form.get(), 0, kCols);
    TDBGridEh* sourceGrid = MakeGrid(form.get(), source);
    TDBGridEh* targetGrid = MakeGrid(form.get(), target);

    void EmptyTarget()
    {
        target->EmptyTable();
        targetGrid->SetSelectedIndex(0);
    }
};

Fixture& F()
{
    static Fixture* f = new Fixture;
    return *f;
}

void BM_ClipboardCopyAndPaste(benchmark::State& state)
{
    Fixture& f = F();
    for (auto _ : state) {
        state.PauseTiming();
        f.EmptyTarget();
        state.ResumeTiming();
        CopyGridSelectionToClipboard(f.sourceGrid, true);
        PasteClipboardIntoGrid(f.targetGrid, false);
    }
    if (f.target->RecordCount() != kRows)
        state.SkipWithError("the paste did not arrive whole");
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_ClipboardCopyAndPaste)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ClipboardCopy(benchmark::State& state)
{
    Fixture& f = F();
    for (auto _ : state)
        CopyGridSelectionToClipboard(f.sourceGrid, true);
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_ClipboardCopy)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ClipboardPaste(benchmark::State& state)
{
    Fixture& f = F();
    CopyGridSelectionToClipboard(f.sourceGrid, true);
    for (auto _ : state) {
        state.PauseTiming();
        f.EmptyTarget();
        state.ResumeTiming();
        PasteClipboardIntoGrid(f.targetGrid, false);
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_ClipboardPaste)->Unit(benchmark::kMillisecond)->Iterations(2);

// Every cell's text as the grid shows it, joined by tabs and line ends in the 8-bit code page.
QByteArray TabSeparatedText(TDataSet* Table)
{
    QByteArray text;
    Table->DisableControls();
    for (Table->First(); !Table->Eof(); Table->Next()) {
        for (int c = 0; c < kCols; ++c) {
            if (c > 0)
                text.append('\t');
            text.append(UnicodeToCP1251(Table->Fields()->Fields(c)->DisplayText()));
        }
        text.append("\r\n");
    }
    Table->EnableControls();
    return text;
}

// The floor: every cell's text as the grid shows it, joined by tabs and line ends in the 8-bit
// code page, then split again, each text turned into a value of its column's type and the values
// appended to the same empty in-memory table, all in plain loops without a grid.
void BM_TabSeparatedFloor(benchmark::State& state)
{
    Fixture& f = F();
    for (auto _ : state) {
        state.PauseTiming();
        f.EmptyTarget();
        state.ResumeTiming();
        const QByteArray text = TabSeparatedText(f.source);
        const QString all = CP1251ToUnicode(text);
        f.target->DisableControls();
        for (QStringView line : QStringView(all).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            f.target->Append();
            int c = 0;
            for (QStringView cell : line.split(u'\t')) {
                TField* field = f.target->Fields()->Fields(c);
                if (c % 3 == 0)
                    field->SetAsInteger(cell.toInt());
                else if (c % 3 == 1)
                    field->SetAsFloat(StrToFloat(cell.toString()));
                else
                    field->SetAsString(cell.toString());
                ++c;
            }
            f.target->Post();
        }
        f.target->EnableControls();
    }
    if (f.target->RecordCount() != kRows)
        state.SkipWithError("the floor lost records");
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_TabSeparatedFloor)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same text written and parsed, without the table: the least any paste can cost.
void BM_TabSeparatedTextOnly(benchmark::State& state)
{
    Fixture& f = F();
    std::vector<Variant> values;
    for (auto _ : state) {
        const QByteArray text = TabSeparatedText(f.source);
        values.clear();
        values.reserve(size_t(kRows) * kCols);
        const QString all = CP1251ToUnicode(text);
        for (QStringView line : QStringView(all).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            int c = 0;
            for (QStringView cell : line.split(u'\t')) {
                if (c % 3 == 0)
                    values.emplace_back(cell.toInt());
                else if (c % 3 == 1)
                    values.emplace_back(StrToFloat(cell.toString()));
                else
                    values.emplace_back(cell.toString());
                ++c;
            }
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_TabSeparatedTextOnly)->Unit(benchmark::kMillisecond)->Iterations(2);

// Copy and paste against the floor measured in the same run; the goal is at most 2x.
void Closing(const bench::RatioReporter& r)
{
    r.PrintRatio("BM_ClipboardCopyAndPaste/iterations:2", "BM_TabSeparatedFloor/iterations:2", "copy and paste",
                 "the tab-separated floor");
}

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWithApp(argc, argv, Closing); }
