// Searching a data grid over an in-memory table, each figure beside its floor measured in the
// same run (medians of several runs; the machine's load is printed with them):
// - one keystroke of the search panel over 1,000,000 rows whose only hit is the last record,
//   under the panel's 500 ms limit; floor: a plain loop over the same cell texts (read out
//   beforehand) with the same comparison, stopping at the same hit; goal at most 1.5 x;
// - find next from the first record to the same hit (no limit), against the same floor;
// - the navigator's selection totals (sum, count, average, min, max) of a rectangle over
//   100,000 rows; floor: one loop over the same values held in an array.
#include "GridFixtures.h"
#include "components/dbgrid/DBGridEhToolCtrls.h"

#include <QApplication>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Ms(const std::function<void()>& Work)
{
    const auto t0 = std::chrono::steady_clock::now();
    Work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

QString LoadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(u' ', 0, 2);
}

constexpr int Runs = 7;

struct SearchGrid : bench::GridOnForm {
    TMemTableEh* Table;
    std::vector<QString> Cells;   // row by row, the visible columns in order
    int Columns = 0;

    explicit SearchGrid(int Rows) : GridOnForm(980, 680)
    {
        Table = Create<TMemTableEh>(Form);
        Table->FieldDefs()->Add(QStringLiteral("Number"), ftString, 30);
        Table->FieldDefs()->Add(QStringLiteral("Name"), ftString, 60);
        Table->FieldDefs()->Add(QStringLiteral("Note"), ftString, 30);
        Table->CreateDataSet();
        Table->DisableControls();
        for (int i = 0; i < Rows; ++i) {
            const QString name = i == Rows - 1 ? QStringLiteral("ООО «Последний рубеж»")
                                               : QStringLiteral("ООО «Ромашка %1»").arg(i % 5000);
            Table->AppendRecord({Variant(QStringLiteral("ЭСЧФ-%1").arg(i, 9, 10, QChar('0'))), Variant(name),
                                 Variant(QStringLiteral("партия %1").arg(i % 97))});
        }
        Table->EnableControls();
        Table->First();
        Grid->SearchPanel()->SetEnabled(true);
        Bind(Table);
        bench::PumpEvents();
        Columns = Grid->VisibleAxisBars()->Count();
        Cells.reserve(size_t(Rows) * size_t(Columns));
        for (Table->First(); !Table->Eof(); Table->Next())
            for (int c = 0; c < Columns; ++c)
                Cells.push_back(static_cast<TColumnEh*>(Grid->VisibleAxisBars()->Items(c))->DisplayText());
        Table->First();
    }

    // The floor: the same texts, the same comparison, up to the same hit.
    long Floor(const QString& Text, size_t From)
    {
        const TTextMatcherEh matcher(Text, ltmAnyPartEh, true);
        for (size_t i = From; i < Cells.size(); ++i)
            if (matcher.Matches(Cells[i]))
                return long(i);
        return -1;
    }
};

void Keystrokes()
{
    const int rows = 1000000;
    SearchGrid g(rows);
    TDBGridSearchPanelControlEh* panel = g.Grid->SearchPanelControl();
    const QString text = QStringLiteral("последний");
    std::vector<double> figure, floor;
    bool allFound = true;
    for (int r = 0; r < Runs; ++r) {
        g.Table->First();
        g.Grid->SetSearchPanelFilterOn(true);
        panel->FindEditor()->SetTextSilently(QString());
        figure.push_back(Ms([&] { panel->FindEditor()->SetText(text); }));
        allFound = allFound && g.Table->RecNo() == rows;
        g.Grid->SetSearchPanelFilterOn(false);
        long hit = 0;
        floor.push_back(Ms([&] { hit = g.Floor(text, 0); }));
        if (hit < 0)
            std::printf("floor found nothing\n");
    }
    const double f = Median(figure), fl = Median(floor);
    std::printf("search panel keystroke, %d rows x %d columns: %.1f ms (limit 500 ms, hit %s), floor %.1f ms, "
                "ratio %.2f\n",
                rows, g.Columns, f, allFound ? "found" : "MISSED", fl, f / fl);

    std::vector<double> next, nextFloor;
    for (int r = 0; r < Runs; ++r) {
        g.Table->First();
        g.Grid->SearchPanel()->SetSearchingTextSilent(text);
        next.push_back(Ms([&] { g.Grid->SearchPanel()->FindNext(); }));
        if (g.Table->RecNo() != rows)
            std::printf("find next missed\n");
        nextFloor.push_back(Ms([&] { g.Floor(text, size_t(g.Columns)); }));
    }
    const double n = Median(next), nf = Median(nextFloor);
    std::printf("find next, %d rows: %.1f ms, floor %.1f ms, ratio %.2f\n", rows, n, nf, n / nf);
}

void SelectionTotals()
{
    const int rows = 100000;
    TForm* form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 1000, 700);
    auto* table = Create<TMemTableEh>(form);
    table->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
    table->FieldDefs()->Add(QStringLiteral("Amount"), ftFloat);
    table->CreateDataSet();
    std::vector<double> values;
    table->DisableControls();
    for (int i = 0; i < rows; ++i) {
        const double v = (i * 7919 % 100003) / 100.0;
        values.push_back(v);
        table->AppendRecord({Variant(i), Variant(v)});
    }
    table->EnableControls();
    table->First();
    auto* src = Create<TDataSource>(form);
    src->SetDataSet(table);
    // made after the table: freed first, while the table is still open
    auto* grid = Create<TDBGridEh>(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 980, 680);
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    dynamic_cast<THorzDBGridEhScrollBar*>(grid->HorzScrollBar())->ExtraPanel()->SetVisible(true);
    grid->SetDataSource(src);
    form->Show();
    bench::PumpEvents();
    const int amount = grid->FindFieldColumn(QStringLiteral("Amount"))->Index();
    table->First();
    const TBookmark top = table->GetBookmark();
    table->Last();
    const TBookmark bottom = table->GetBookmark();
    table->First();
    grid->Selection()->Rect()->Select(amount, top, false);
    grid->Selection()->Rect()->Select(amount, bottom, true);
    auto* nav = dynamic_cast<TDBGridEhScrollBarPanelControl*>(grid->HorzScrollBarPanelControl())->ExtraPanel();
    std::vector<double> figure, floor;
    double sink = 0;
    for (int r = 0; r < Runs; ++r) {
        figure.push_back(Ms([&] { nav->GridSelectionChanged(); }));
        floor.push_back(Ms([&] {
            double sum = 0, mn = values[0], mx = values[0];
            for (double v : values) {
                sum += v;
                mn = std::min(mn, v);
                mx = std::max(mx, v);
            }
            sink += sum / double(values.size()) + mn + mx;
        }));
    }
    const double f = Median(figure), fl = Median(floor);
    std::printf("selection totals over %d rows: %.2f ms, floor %.3f ms, ratio %.1f (%s)\n", rows, f, fl, f / fl,
                qPrintable(nav->GetSelectionInfoPanelText().left(40)));
    if (sink == 0)
        std::printf("\n");
    delete form;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("load average before: %s\n", qPrintable(LoadAverage()));
    Keystrokes();
    SelectionTotals();
    std::printf("load average after: %s\n", qPrintable(LoadAverage()));
    return 0;
}
