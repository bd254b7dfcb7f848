// Column filters of the data grid over an in-memory table of 1,000,000 rows:
// - opening a column's value list (10,000 distinct names), alone and while another column
//   filters, against the floor of reading the same texts, keeping the distinct ones and sorting
//   those under the same collation;
// - applying a filter on two columns, against the floor of a plain loop over the same values
//   with the same comparisons (goal: at most 1.5 times the floor);
// - one character typed into the filter row with the filter applied as the user types.
// Each figure is printed beside its floor, measured in the same run.
#include "GridFixtures.h"
#include "platform/db/DBCommon.h"
#include "tests/support/FilterFeatures.h"

#include <QApplication>
#include <QHash>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr int Rows = 1000000;
constexpr int DistinctNames = 10000;

double Seconds(const std::chrono::steady_clock::time_point& a)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

QString NameOf(int i) { return QStringLiteral("Имя %1").arg((i * 7919) % DistinctNames, 5, 10, QChar('0')); }
double SumOf(int i) { return double((i * 31) % 100000) / 4; }

struct FilterGrid : bench::GridOnForm {
    TMemTableEh* Table;

    FilterGrid() : GridOnForm(980, 660)
    {
        Table = Create<TMemTableEh>(Form);
        Table->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
        Table->FieldDefs()->Add(QStringLiteral("Name"), ftString, 30);
        Table->FieldDefs()->Add(QStringLiteral("Sum"), ftFloat);
        Table->CreateDataSet();
        Table->DisableControls();
        for (int i = 0; i < Rows; ++i)
            Table->AppendRecord({Variant(i), Variant(NameOf(i)), Variant(SumOf(i))});
        Table->EnableControls();
        Table->First();
        Bind(Table);
        Grid->STFilter()->SetVisible(true);
        bench::PumpEvents();
    }
    TColumnEh* Column(const char* Name) { return Grid->FindFieldColumn(QString::fromLatin1(Name)); }
    int Shown() { return Grid->RowCount() - Grid->TopDataOffset(); }
};

void ValueList(FilterGrid& G)
{
    // The floor: the texts read, the distinct ones kept, those sorted under the collation.
    auto t0 = std::chrono::steady_clock::now();
    QHash<QString, int> seen;
    std::vector<QString> distinct;
    for (int i = 0; i < Rows; ++i) {
        const QString name = NameOf(i);
        if (!seen.contains(name)) {
            seen.insert(name, 1);
            distinct.push_back(name);
        }
    }
    std::sort(distinct.begin(), distinct.end(), [](const QString& a, const QString& b) { return AnsiCompareStr(a, b) < 0; });
    const double floor = Seconds(t0);

    TColumnEh* name = G.Column("Name");
    TStringList items;
    name->ResetFieldValueList();
    t0 = std::chrono::steady_clock::now();
    G.Grid->DefaultFillSTFilterListDataValues(name, &items);
    const double first = Seconds(t0);
    items.Clear();
    t0 = std::chrono::steady_clock::now();
    G.Grid->DefaultFillSTFilterListDataValues(name, &items);
    const double again = Seconds(t0);
    std::printf("value list of Name, %d rows, %d values: open %.3f s, floor %.3f s, %.2fx; open again %.4f s\n", Rows,
                items.Count(), first, floor, first / floor, again);

    // While another column filters: the list holds only the names of the rows let through.
    G.Column("Sum")->STFilter()->SetExpressionStr(QStringLiteral("> 20000"));
    items.Clear();
    t0 = std::chrono::steady_clock::now();
    G.Grid->DefaultFillSTFilterListDataValues(name, &items);
    const double filtered = Seconds(t0);
    t0 = std::chrono::steady_clock::now();
    seen.clear();
    distinct.clear();
    for (int i = 0; i < Rows; ++i) {
        if (!(SumOf(i) > 20000))
            continue;
        const QString n = NameOf(i);
        if (!seen.contains(n)) {
            seen.insert(n, 1);
            distinct.push_back(n);
        }
    }
    std::sort(distinct.begin(), distinct.end(), [](const QString& a, const QString& b) { return AnsiCompareStr(a, b) < 0; });
    const double filteredFloor = Seconds(t0);
    std::printf("  with Sum > 20000 on another column: open %.3f s (%d values), floor %.3f s, %.2fx\n", filtered,
                items.Count(), filteredFloor, filtered / filteredFloor);
    G.Grid->ClearFilter();
}

double ApplyTwoColumns(FilterGrid& G)
{
    // The floor: the same two comparisons over the same values in a plain loop.
    std::vector<QString> names(Rows);
    std::vector<double> sums(Rows);
    for (int i = 0; i < Rows; ++i) {
        names[size_t(i)] = NameOf(i);
        sums[size_t(i)] = SumOf(i);
    }
    const QString pattern = QStringLiteral("Имя 01%");
    auto t0 = std::chrono::steady_clock::now();
    int passed = 0;
    for (int i = 0; i < Rows; ++i)
        if (TExprEvaluator::MatchLikePattern(names[size_t(i)], pattern, false) && sums[size_t(i)] > 5000)
            ++passed;
    const double floor = Seconds(t0);

    G.Column("Name")->STFilter()->SetExpressionStr(QStringLiteral("~Имя 01%"));
    G.Column("Sum")->STFilter()->SetExpressionStr(QStringLiteral("> 5000"));
    t0 = std::chrono::steady_clock::now();
    G.Grid->ApplyFilter();
    const double apply = Seconds(t0);
    std::printf("two-column filter over %d rows: %d rows pass (%d by the loop); apply %.3f s, floor %.3f s, %.2fx\n", Rows,
                G.Shown(), passed, apply, floor, apply / floor);
    G.Grid->ClearFilter();
    t0 = std::chrono::steady_clock::now();
    G.Grid->ApplyFilter();
    std::printf("  clearing it again: %.3f s\n", Seconds(t0));
    if (qEnvironmentVariableIsSet("DOV_BENCH_PARTS")) {
        t0 = std::chrono::steady_clock::now();
        G.Table->SetFilter(QStringLiteral("[Name] Like 'Имя 01%' AND [Sum] > 5000"));
        G.Table->SetFiltered(true);
        std::printf("  the table alone: %.3f s\n", Seconds(t0));
        G.Table->SetFiltered(false);
    }
    return apply / floor;
}

void TypeIntoFilterRow(FilterGrid& G)
{
    TColumnEh* name = G.Column("Name");
    G.Grid->StartEditFilter(name->Index());
    TInplaceFilterEditEh* edit = G.Grid->FilterEdit();
    // The application applies the filter as the user types; a text not yet complete waits for
    // the next key.
    edit->OnChange = [&G](TObject*) {
        try {
            G.Grid->ApplyFilter();
        } catch (const Exception&) {
        }
    };
    const QString typed = QStringLiteral("~Имя 012%");
    double total = 0, longest = 0;
    int keys = 0;
    for (QChar ch : typed) {
        const QString before = edit->Text();
        const auto t0 = std::chrono::steady_clock::now();
        edit->SetText(before + ch);
        bench::PumpEvents();
        const double s = Seconds(t0);
        total += s;
        longest = std::max(longest, s);
        ++keys;
    }
    // The floor of one key: the plain loop over the names with the final pattern.
    const QString pattern = QStringLiteral("Имя 012%");
    const auto t0 = std::chrono::steady_clock::now();
    int passed = 0;
    for (int i = 0; i < Rows; ++i)
        if (TExprEvaluator::MatchLikePattern(NameOf(i), pattern, false))
            ++passed;
    const double floor = Seconds(t0);
    std::printf("typing \"%s\" into the filter row, applied as typed: %.1f ms per key on average, %.1f ms at most; "
                "%d rows shown at the end (the plain loop: %d); floor of one key %.1f ms, %.2fx\n",
                qPrintable(typed), total * 1000 / keys, longest * 1000, G.Shown(), passed, floor * 1000,
                total / keys / floor);
    edit->OnChange = nullptr;
    G.Grid->StopEditFilter();
    G.Grid->ClearFilter();
    G.Grid->ApplyFilter();
}

}  // namespace

int main(int argc, char** argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    {
        // the column filters reach the table as an application lets them
        const testsupport::TFilterFeaturesScope features(TMemTableEh::StaticClassInfo());
        FilterGrid g;
        // "apply" runs only the two-column filter, five times (for a profiler).
        if (!(argc > 1 && QByteArray(argv[1]) == "apply"))
            ValueList(g);
        // The machine is shared: the median of five runs is the figure.
        std::vector<double> ratios;
        for (int i = 0; i < 5; ++i)
            ratios.push_back(ApplyTwoColumns(g));
        std::sort(ratios.begin(), ratios.end());
        std::printf("two-column filter: median %.2fx the floor (goal: at most 1.5x)\n", ratios[2]);
        if (!(argc > 1 && QByteArray(argv[1]) == "apply"))
            TypeIntoFilterRow(g);
    }
    return 0;
}
