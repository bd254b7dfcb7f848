// A reconciliation result shown in the data grid grouped by counterparty (about 50 records per
// counterparty), with a group footer of sums in the group row and the grid's three totals
// (two sums and a record count) kept by its sum list, at 25,000 and 250,000 records:
// - one full 1920 x 1080 frame (it reads only the rows it shows: both sizes cost the same);
// - the first grouping of an ungrouped grid whose totals are already there, as the form has them
//   (the whole tree built), also by the invoice number (a group per record), grouping switched
//   on again, every group expanded, every group collapsed;
// - reversing the level's order (a click on its box) and re-sorting by a title click, also with
//   the grid not grouped (the table's own sort and the grid's reaction to it);
// - one check mark (edit and post of one record): the group footers and the totals follow the
//   record without reading the others;
// - one record inserted and deleted again.
// The title click is also measured with the repaint that follows it, so that work left for
// later is counted too. ReadEveryRecord and ReadEveryRowNode are the floors of the steps that
// read every record or every row; FirstGroupingFloor that of the first grouping (the keys sorted
// under the collation and one pass).
// No step may grow faster than n log n. The steps that read the whole table again (the first
// grouping, grouping switched on again, the title clicks) also run at 1,000,000 records, where
// 250,000 is already well outside the processor's caches, to show their growth without the
// cache's step (and with four times the counterparties).
#include "GridFixtures.h"
#include "MeasuredStep.h"
#include "QtBenchMain.h"

#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include <memory>
#include <string>

namespace {

struct GroupedGrid : bench::GridOnForm {
    TMemTableEh* table = nullptr;
    TDBGridEhDataGroupsEh* groups = nullptr;

    explicit GroupedGrid(int Rows, bool Expanded = true, bool Grouped = true) : GridOnForm(1920, 1080)
    {
        table = bench::GroupedResultTable(Form, Rows, true);
        Bind(table);
        Grid->SetOptionsEh(Grid->OptionsEh() | TDBGridEhOptions{dghAutoSortMarking});
        Grid->OnSortMarkingChanged = [this](TObject*) { SortByMarkers(); };
        Grid->SumList()->SetActive(true);
        bench::TotalsInFooter(Grid);
        if (Grouped)
            groups = bench::GroupByCounterparty(Grid, Expanded, true);
        table->MoveBy(Rows / 2);
        Settle();
    }

    static void Settle() { bench::PumpEvents(); }
    // What the main window does when the sort markers change.
    void SortByMarkers()
    {
        QStringList parts;
        TColumnsEhList* marked = Grid->SortMarkedColumns();
        for (int i = 0; marked && i < marked->Count(); ++i)
            parts << marked->Items(i)->FieldName() +
                         (marked->Items(i)->Title()->SortMarker() == smUpEh ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
        if (!parts.isEmpty())
            table->SortByFields(parts.join(QStringLiteral(", ")));
    }
    TGridDataGroupLevelEh* Level() const { return groups->GroupLevels()->Items(0); }
};

void GroupedFrame(benchmark::State& state)
{
    GroupedGrid g(int(state.range(0)));
    QImage frame(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
        bench::Step(state, [&] { g.Grid->Widget()->render(&frame); });
        benchmark::DoNotOptimize(frame.bits());
    }
}
BENCHMARK(GroupedFrame)->Arg(25000)->Arg(250000)->Unit(benchmark::kMillisecond);

// Step on a fresh ungrouped grid of the benchmark's size, once untimed before the timed ones: a
// step's first run in the process takes its memory fresh from the system, far dearer than reused
// memory, so without it the figure would depend on which benchmark ran before.
template <typename F>
void StepOnFreshGrids(benchmark::State& state, F&& Fn)
{
    {
        GroupedGrid warm(int(state.range(0)), false, false);
        Fn(warm);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<GroupedGrid>(int(state.range(0)), false, false);
        state.ResumeTiming();
        bench::Step(state, [&] { Fn(*g); });
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
}

// The grid shown ungrouped is grouped by counterparty: every group, record and footer node is made.
void FirstGrouping(benchmark::State& state)
{
    int rows = 0;
    StepOnFreshGrids(state, [&](GroupedGrid& g) {
        g.groups = bench::GroupByCounterparty(g.Grid, false, true);
        rows = g.groups->GroupDataTree()->FlatVisibleCount();
    });
    state.counters["rows"] = rows;
}
BENCHMARK(FirstGrouping)->Arg(25000)->Arg(250000)->Arg(1000000)->Iterations(2)->Unit(benchmark::kMillisecond);

// The floor of the first grouping: the counterparties' keys copied out of the records, sorted
// under the same collation (stably, so that each group keeps its records' order), and one pass
// that closes the groups and sums the two amounts of each.
void FirstGroupingFloor(benchmark::State& state)
{
    int groups = 0;
    StepOnFreshGrids(state, [&](GroupedGrid& g) {
        const std::vector<TMemoryRecordEh*>& recs = g.table->RecordsStore()->RecordsList()->Records();
        std::vector<std::pair<QString, TMemoryRecordEh*>> keys;
        keys.reserve(recs.size());
        for (TMemoryRecordEh* r : recs)
            keys.emplace_back(r->ValueRef(0).AsString(), r);
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto& a, const auto& b) { return AnsiCompareStr(a.first, b.first) < 0; });
        std::vector<std::pair<double, double>> sums;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (i == 0 || keys[i].first != keys[i - 1].first)
                sums.emplace_back(0, 0);
            sums.back().first += keys[i].second->ValueRef(2).AsDouble();
            sums.back().second += keys[i].second->ValueRef(3).AsDouble();
        }
        groups = int(sums.size());
        benchmark::DoNotOptimize(sums.data());
    });
    state.counters["groups"] = groups;
}
BENCHMARK(FirstGroupingFloor)->Arg(25000)->Arg(250000)->Arg(1000000)->Iterations(2)->Unit(benchmark::kMillisecond);

// The same by the invoice number: every record a group of its own, the groups made in an order
// unrelated to theirs.
void FirstGroupingByNumber(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<GroupedGrid>(int(state.range(0)), false, false);
        state.ResumeTiming();
        bench::Step(state, [&] { g->groups = bench::GroupByCounterparty(g->Grid, false, true, 1); });
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(FirstGroupingByNumber)->Arg(25000)->Arg(250000)->Iterations(1)->Unit(benchmark::kMillisecond);

void GroupingOn(benchmark::State& state)
{
    GroupedGrid g(int(state.range(0)), false);
    for (auto _ : state) {
        state.PauseTiming();
        g.groups->SetActive(false);
        state.ResumeTiming();
        bench::Step(state, [&] { g.groups->SetActive(true); });
    }
    state.counters["rows"] = g.groups->GroupDataTree()->FlatVisibleCount();
}
BENCHMARK(GroupingOn)->Arg(25000)->Arg(250000)->Arg(1000000)->Iterations(30)->Unit(benchmark::kMillisecond);

// Every group expanded (Expand) or collapsed, from the opposite state.
void ExpandOrCollapseAll(benchmark::State& state, bool Expand)
{
    GroupedGrid g(int(state.range(0)), false);
    for (auto _ : state) {
        state.PauseTiming();
        Expand ? g.Level()->CollapseNodes() : g.Level()->ExpandNodes();
        state.ResumeTiming();
        bench::Step(state, [&] { Expand ? g.Level()->ExpandNodes() : g.Level()->CollapseNodes(); });
    }
    state.counters["rows"] = g.groups->GroupDataTree()->FlatVisibleCount();
}
BENCHMARK_CAPTURE(ExpandOrCollapseAll, ExpandAll, true)->Arg(25000)->Arg(250000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExpandOrCollapseAll, CollapseAll, false)->Arg(25000)->Arg(250000)->Iterations(5)->Unit(benchmark::kMillisecond);

void GroupedResort(benchmark::State& state)
{
    GroupedGrid g(int(state.range(0)));
    auto* level = g.groups->DBGroupLevel(0);
    for (auto _ : state)
        bench::Step(state, [&] { level->SetSortOrder(level->SortOrder() == soAscEh ? soDescEh : soAscEh); });
}
BENCHMARK(GroupedResort)->Arg(25000)->Arg(250000)->Unit(benchmark::kMillisecond);

// A click on the Total title: the marker turns and the table is sorted by it.
void TitleClickSort(benchmark::State& state)
{
    GroupedGrid g(int(state.range(0)));
    const int col = g.Grid->DataToRawColumn(3);
    for (auto _ : state)
        bench::Step(state, [&] { g.Grid->TitleButtonClicked(col, TShiftState()); });
}
BENCHMARK(TitleClickSort)->Arg(25000)->Arg(250000)->Arg(1000000)->Iterations(40)->Unit(benchmark::kMillisecond);

// The click and the events it posted, the window's repaint among them: what the user waits for.
void TitleClickSortThenPaint(benchmark::State& state)
{
    GroupedGrid g(int(state.range(0)));
    const int col = g.Grid->DataToRawColumn(3);
    for (auto _ : state) {
        bench::Step(state, [&] {
            g.Grid->TitleButtonClicked(col, TShiftState());
            GroupedGrid::Settle();
        });
    }
}
BENCHMARK(TitleClickSortThenPaint)->Arg(25000)->Arg(250000)->Iterations(40)->Unit(benchmark::kMillisecond);

// The same click with the grid not grouped: only the table's sort and the grid's reaction to it.
void TitleClickSortUngrouped(benchmark::State& state)
{
    GroupedGrid g(int(state.range(0)), true, false);
    const int col = g.Grid->DataToRawColumn(3);
    for (auto _ : state)
        bench::Step(state, [&] { g.Grid->TitleButtonClicked(col, TShiftState()); });
}
BENCHMARK(TitleClickSortUngrouped)->Arg(25000)->Arg(250000)->Arg(1000000)->Iterations(4)->Unit(benchmark::kMillisecond);

// The floor of every step that reads the whole table: one value of each record summed, in the
// table's order. Its work is exactly proportional to the records, so its growth from 25,000 to
// 250,000 on a machine is what the memory alone adds there; a step that reads every record
// cannot grow less.
void ReadEveryRecord(benchmark::State& state)
{
    GroupedGrid g(int(state.range(0)));
    const std::vector<TMemoryRecordEh*>& recs = g.table->RecordsStore()->RecordsList()->Records();
    for (auto _ : state) {
        double sum = 0;
        bench::Step(state, [&] {
            for (TMemoryRecordEh* r : recs)
                sum += r->ValueRef(3).AsDouble();
        });
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(ReadEveryRecord)->Arg(25000)->Arg(250000)->Unit(benchmark::kMillisecond);

// The same floor for the steps that visit every row of the expanded grouped grid: one field of
// each row's node read, in the rows' order, which is not the order the nodes lie in memory.
void ReadEveryRowNode(benchmark::State& state)
{
    GroupedGrid g(int(state.range(0)));
    const auto& rows = g.groups->GroupDataTree()->FlatVisibleList();
    for (auto _ : state) {
        int records = 0;
        bench::Step(state, [&] {
            for (TGroupDataTreeNodeEh* n : rows)
                records += n->NodeType() == dntDataSetRecordEh;
        });
        benchmark::DoNotOptimize(records);
    }
}
BENCHMARK(ReadEveryRowNode)->Arg(25000)->Arg(250000)->Unit(benchmark::kMillisecond);

// One check mark in the middle of the expanded result, with its amount changed too.
void CheckMark(benchmark::State& state)
{
    GroupedGrid g(int(state.range(0)));
    TField* checked = g.table->FieldByName(QStringLiteral("Checked"));
    TField* vat = g.table->FieldByName(QStringLiteral("Vat"));
    int n = 0;
    for (auto _ : state) {
        bench::Step(state, [&] {
            g.table->Edit();
            checked->SetAsBoolean(!checked->AsBoolean());
            vat->SetAsFloat(++n % 7);
            g.table->Post();
        });
    }
}
BENCHMARK(CheckMark)->Arg(25000)->Arg(250000)->Unit(benchmark::kMillisecond);

// One record inserted in the middle of the expanded result and deleted again.
void InsertAndDeleteRow(benchmark::State& state)
{
    GroupedGrid g(int(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        bench::Step(state, [&] {
            g.table->Insert();
            g.table->FieldByName(QStringLiteral("Inn"))->SetAsString(QStringLiteral("7700000001"));
            g.table->FieldByName(QStringLiteral("Number"))->SetAsString(QStringLiteral("СФ-новая-%1").arg(++n));
            g.table->FieldByName(QStringLiteral("Vat"))->SetAsFloat(n % 7);
            g.table->Post();
            g.table->Delete();
        });
    }
}
BENCHMARK(InsertAndDeleteRow)->Arg(25000)->Arg(250000)->Unit(benchmark::kMillisecond);

// The first grouping against its floor at each size, and the growth of one insert and delete
// from 25,000 to 250,000 records.
void Closing(const bench::RatioReporter& r)
{
    for (const char* n : {"25000", "250000", "1000000"})
        r.PrintRatio(std::string("FirstGrouping/") + n + "/iterations:2", std::string("FirstGroupingFloor/") + n + "/iterations:2",
                     (std::string("first grouping of ") + n).c_str(), "the floor");
    r.PrintRatio("InsertAndDeleteRow/250000", "InsertAndDeleteRow/25000", "insert and delete", "at 250,000 of that at 25,000");
}

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWithApp(argc, argv, Closing); }
