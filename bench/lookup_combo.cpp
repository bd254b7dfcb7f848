// The lookup combo box over 10,000 and 100,000 enterprises sorted by name: one typed letter
// that completes to an enterprise near the end of the list, one that matches nothing (after the
// case-insensitive retry), a step with Down, and choosing by key. Per keystroke, under 100 ms.
// For comparison, the scan of the list the same two letters cost when each read every row, and
// the first letter after the list changed, which reads the list once.
#include "components/lookup/DBLookupEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/vcl/Forms.h"
#include "platform/winapi/Messages.h"

#include "QtBenchMain.h"

#include <QCoreApplication>

namespace {

struct ComboOverEnterprises {
    TForm* Form;
    TMemTableEh* Table;
    TDBLookupComboboxEh* Combo;

    explicit ComboOverEnterprises(int rows)
    {
        Form = Create<TForm>(nullptr);
        Form->SetBounds(0, 0, 400, 100);
        Table = Create<TMemTableEh>(Form);
        Table->FieldDefs()->Add(QStringLiteral("idPredpr"), ftInteger);
        Table->FieldDefs()->Add(QStringLiteral("NamePredprShort"), ftString, 60);
        Table->CreateDataSet();
        Table->DisableControls();
        for (int i = 0; i < rows; ++i)
            Table->AppendRecord({Variant(i + 1), Variant(QStringLiteral("Предприятие %1").arg(i, 6, 10, QChar('0')))});
        Table->EnableControls();
        Table->First();
        auto* src = Create<TDataSource>(Form);
        src->SetDataSet(Table);
        Combo = Create<TDBLookupComboboxEh>(Form);
        Combo->SetParent(Form);
        Combo->SetBounds(0, 0, 300, 22);
        Combo->SetKeyField(QStringLiteral("idPredpr"));
        Combo->SetListField(QStringLiteral("NamePredprShort"));
        Combo->SetListSource(src);
        Form->Show();
        Combo->SetFocus();
        QCoreApplication::processEvents();
    }
    ~ComboOverEnterprises() { delete Form; }
    void Char(QChar c) { Combo->Perform(WM_CHAR, c.unicode(), 0); }
    void Key(Word K)
    {
        Combo->Perform(WM_KEYDOWN, K, 0);
        Combo->Perform(WM_KEYUP, K, 0);
    }
};

// The last digit of the last name typed over the name ten rows before it.
void TypeLastLetterOfANameNearTheEnd(benchmark::State& state)
{
    ComboOverEnterprises f(int(state.range(0)));
    const int last = int(state.range(0)) - 1;
    const QString name = QStringLiteral("Предприятие %1").arg(last, 6, 10, QChar('0'));
    f.Combo->LocateListText(name, true);   // the list's texts are read on the first letter
    for (auto _ : state) {
        state.PauseTiming();
        // the row ten before shares every letter but the last
        f.Combo->SetKeyValue(Variant(last - 8));   // ids start at 1
        f.Combo->SetSelStart(name.size() - 1);
        f.Combo->SetSelLength(1);
        state.ResumeTiming();
        f.Char(name.back());
    }
    if (f.Combo->KeyValue().IsNull() || f.Combo->KeyValue().AsInteger() != last + 1)
        state.SkipWithError("the name was not completed");
}

void TypeALetterThatMatchesNothing(benchmark::State& state)
{
    ComboOverEnterprises f(int(state.range(0)));
    f.Combo->SetKeyValue(Variant(1));
    f.Combo->LocateListText(QStringLiteral("П"), true);   // the list's texts are read on the first letter
    for (auto _ : state) {
        f.Combo->SelectAll();
        f.Char(QChar(u'ы'));
    }
}

// What a letter cost when it scanned the list: the search with case, then without.
void ScanTheListForALetter(benchmark::State& state)
{
    ComboOverEnterprises f(int(state.range(0)));
    const QString field = QStringLiteral("NamePredprShort");
    const QString nearEnd = QStringLiteral("Предприятие %1").arg(int(state.range(0)) - 1, 6, 10, QChar('0'));
    for (auto _ : state) {
        for (const QString& text : {nearEnd, QStringLiteral("Предприятие 000000ы")}) {
            if (!f.Table->Locate(field, Variant(text), {loPartialKey}))
                f.Table->Locate(field, Variant(text), {loPartialKey, loCaseInsensitive});
        }
    }
}

// The first letter typed after someone changed the list: the texts are read again.
void FirstLetterAfterTheListChanged(benchmark::State& state)
{
    ComboOverEnterprises f(int(state.range(0)));
    f.Combo->SetKeyValue(Variant(1));
    for (auto _ : state) {
        state.PauseTiming();
        f.Table->Edit();
        f.Table->FieldByName(QStringLiteral("NamePredprShort"))->SetAsString(QStringLiteral("Предприятие 000000"));
        f.Table->Post();
        f.Combo->SelectAll();
        state.ResumeTiming();
        f.Char(QChar(u'п'));
    }
}

void StepDown(benchmark::State& state)
{
    ComboOverEnterprises f(int(state.range(0)));
    f.Combo->SetKeyValue(Variant(int(state.range(0)) / 2));
    for (auto _ : state)
        f.Key(VK_DOWN);
}

void ChooseByKey(benchmark::State& state)
{
    ComboOverEnterprises f(int(state.range(0)));
    int key = 0;
    for (auto _ : state)
        f.Combo->SetKeyValue(Variant(int(state.range(0)) - (key++ % 100)));
}

BENCHMARK(TypeLastLetterOfANameNearTheEnd)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(TypeALetterThatMatchesNothing)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanTheListForALetter)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstLetterAfterTheListChanged)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(StepDown)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ChooseByKey)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
DOVRELIN_BENCHMARK_MAIN_WITH_APP()
