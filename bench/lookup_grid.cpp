// The drop-down data grid over an in-memory list of 10,000 and 100,000 records: opening it on
// a key near the end (list source attached, key located, window shown), and Down and Page Down
// per key once open. No step may read every record, so the 100,000 figures stay near the
// 10,000 ones but for the key's locate.
#include "components/lookup/DBLookupGridsEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/vcl/Forms.h"
#include "platform/winapi/Messages.h"

#include "QtBenchMain.h"

#include <QCoreApplication>

namespace {

// Form owns the table, the source and the list, so deleting Form in the destructor frees all of
// them.
struct ListFixture {
    TForm* Form;
    TMemTableEh* Table;
    TDataSource* Source;
    TPopupDataGridEh* List;

    explicit ListFixture(int rows)
    {
        Form = Create<TForm>(nullptr);
        Table = Create<TMemTableEh>(Form);
        Table->FieldDefs()->Add(QStringLiteral("Id"), ftInteger);
        Table->FieldDefs()->Add(QStringLiteral("ShortName"), ftString, 40);
        Table->CreateDataSet();
        Table->DisableControls();
        for (int i = 0; i < rows; ++i) {
            Table->Append();
            Table->Fields()->Fields(0)->SetAsInteger(i + 1);
            // Ids run from 1 to rows, with names padded to six digits: i = 41 gives id 42 and "ООО
            // Предприятие 000042". Name order therefore matches id order.
            Table->Fields()->Fields(1)->SetAsString(QStringLiteral("ООО Предприятие %1").arg(i + 1, 6, 10, QChar('0')));
            Table->Post();
        }
        Table->EnableControls();
        Table->First();
        Source = Create<TDataSource>(Form);
        Source->SetDataSet(Table);
        List = Create<TPopupDataGridEh>(Form);
        List->SetKeyField(QStringLiteral("Id"));
        List->SetListField(QStringLiteral("ShortName"));
        List->SetBounds(10, 10, 300, 200);
        List->SetRowCount(15);
        // Done in the constructor, so it happens before any timing starts.
        List->HandleNeeded();
    }
    ~ListFixture() { delete Form; }
    void Open(int key)
    {
        // Opening attaches the source, locates the key, shows the list and processes pending
        // events, all within the timed step.
        List->SetListSource(Source);
        List->SetKeyValue(Variant(key));
        List->SetVisible(true);
        QCoreApplication::processEvents();
    }
    // Undoes Open in reverse, so the next Open attaches and locates afresh.
    void Close()
    {
        List->SetVisible(false);
        List->SetListSource(nullptr);
        List->SetKeyValue(Variant::Null());
    }
};

void OpenOnAKeyNearTheEnd(benchmark::State& state)
{
    const int rows = int(state.range(0));
    ListFixture f(rows);
    for (auto _ : state) {
        // The 10th id from the end: with 100,000 rows, key 99990.
        f.Open(rows - 10);
        state.PauseTiming();
        f.Close();
        state.ResumeTiming();
    }
}
BENCHMARK(OpenOnAKeyNearTheEnd)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void PerKey(benchmark::State& state, Word K)
{
    const int rows = int(state.range(0));
    ListFixture f(rows);
    f.Open(rows / 2);
    for (auto _ : state) {
        state.PauseTiming();
        // Reset outside timing to the middle id, 50000 of 100000, so the 50 keys of each iteration
        // start from the same place.
        f.List->SetKeyValue(Variant(rows / 2));
        state.ResumeTiming();
        for (int i = 0; i < 50; ++i) {
            f.List->Perform(WM_KEYDOWN, K, 0);
            f.List->Perform(WM_KEYUP, K, 0);
            QCoreApplication::processEvents();
        }
    }
    // iterations × 50 keys, marked as a rate and then inverted, so the counter reports the time
    // per key press.
    state.counters["per_key"] = benchmark::Counter(double(state.iterations()) * 50,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void DownKey(benchmark::State& state) { PerKey(state, VK_DOWN); }
void PageDownKey(benchmark::State& state) { PerKey(state, VK_NEXT); }
BENCHMARK(DownKey)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(PageDownKey)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
DOVRELIN_BENCHMARK_MAIN_WITH_APP()
