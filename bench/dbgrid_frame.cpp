// One 1920 x 1080 frame of the data grid, 20 columns, after a page down, over an in-memory table
// of 10,000 and of 1,000,000 records, beside the same frame of the toolkit's table view over a
// model of the same rows (the anchor) and of the base grid under the data grid. Rounds alternate
// the three; each round times a run of frames, and the medians per frame and their ratios to
// the table view are printed.
//
//   dbgrid_frame [--rounds N] [--frames K] [--only grid|view|base] [rows ...]
//   (default: 7 rounds of 200 frames, 10000 and 1000000 rows)
//
// Under callgrind started with --collect-atstart=no, only the frames are counted; --only picks
// one of the three.
#include "GridFixtures.h"
#include "components/foundation/GridsEh.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define TOGGLE_COLLECT() CALLGRIND_TOGGLE_COLLECT
#else
#define TOGGLE_COLLECT() ((void)0)
#endif

namespace {

constexpr int kFields = 20;

// Field f of row r: an integer, a text or an amount, by turns.
Variant Value(int r, int f)
{
    switch (f % 3) {
    case 0: return Variant(r * 7 + f);
    case 1: return Variant(QStringLiteral("Контрагент %1").arg((r * 31 + f) % 5000));
    default: return Variant(double((r * 13 + f) % 100000) / 4.0);
    }
}

class RowsModel : public QAbstractTableModel {
public:
    explicit RowsModel(int Rows) : FRows(Rows) {}
    int rowCount(const QModelIndex& p) const override { return p.isValid() ? 0 : FRows; }
    int columnCount(const QModelIndex& p) const override { return p.isValid() ? 0 : kFields; }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        switch (i.column() % 3) {
        case 0: return QVariant(i.row() * 7 + i.column());
        case 1: return QVariant(QStringLiteral("Контрагент %1").arg((i.row() * 31 + i.column()) % 5000));
        default: return QVariant(double((i.row() * 13 + i.column()) % 100000) / 4.0);
        }
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        return o == Qt::Horizontal ? QVariant(QStringLiteral("Field%1").arg(s)) : QVariant(s + 1);
    }

private:
    int FRows;
};

// One kind of frame: Setup once, then Frame() pages down and paints the whole client.
struct Subject {
    const char* Name;
    std::function<void()> Frame;
    std::function<void()> Teardown;
};

Subject DataGrid(int Rows, QImage& Image)
{
    auto* on = new bench::GridOnForm(1920, 1080);
    auto* table = Create<TMemTableEh>(on->Form);
    for (int f = 0; f < kFields; ++f)
        table->FieldDefs()->Add(QStringLiteral("Field%1").arg(f), f % 3 == 0 ? ftInteger : f % 3 == 1 ? ftString : ftFloat,
                                f % 3 == 1 ? 30 : 0);
    table->CreateDataSet();
    table->DisableControls();
    std::vector<Variant> values(kFields);
    for (int r = 0; r < Rows; ++r) {
        for (int f = 0; f < kFields; ++f)
            values[size_t(f)] = Value(r, f);
        table->AppendRecord(values);
    }
    table->EnableControls();
    table->First();
    on->Bind(table);
    bench::PumpEvents();
    TDBGridEh* grid = on->Grid;
    return {"data grid", [grid, table, &Image] {
                QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
                QCoreApplication::sendEvent(grid->Widget(), &down);
                if (table->Eof())
                    table->First();
                grid->Widget()->render(&Image);
            },
            [on] { delete on; }};
}

Subject TableView(int Rows, QImage& Image)
{
    auto* model = new RowsModel(Rows);
    auto* view = new QTableView;
    view->setModel(model);
    view->resize(1920, 1080);
    view->show();
    bench::PumpEvents();
    return {"table view", [view, &Image] {
                QScrollBar* bar = view->verticalScrollBar();
                if (bar->value() >= bar->maximum())
                    bar->setValue(0);
                else
                    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
                view->render(&Image);
            },
            [view, model] {
                delete view;
                delete model;
            }};
}

Subject BaseGrid(int Rows, QImage& Image)
{
    TForm* form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 1940, 1120);
    auto* grid = Create<TCustomGridEh>(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 1920, 1080);
    grid->SetColCount(kFields + 1);
    grid->SetRowCount(Rows + 1);
    form->Show();
    bench::PumpEvents();
    return {"base grid", [grid, &Image] {
                const int64_t before = grid->VertAxis()->RolStartVisPos();
                grid->ScrollByCode(true, 3, 0, true);
                if (grid->VertAxis()->RolStartVisPos() == before)
                    grid->SetVertScrollPos(0);
                grid->Widget()->render(&Image);
            },
            [form] { delete form; }};
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rounds = 7, frames = 200;
    std::string only;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frames = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = argv[++i];
        else
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty())
        sizes = {10000, 1000000};
    QImage image(1920, 1080, QImage::Format_RGB32);
    for (int rows : sizes) {
        std::vector<Subject> subjects;
        if (only.empty() || only == "grid")
            subjects.push_back(DataGrid(rows, image));
        if (only.empty() || only == "view")
            subjects.push_back(TableView(rows, image));
        if (only.empty() || only == "base")
            subjects.push_back(BaseGrid(rows, image));
        std::vector<std::vector<double>> perFrame(subjects.size());
        for (Subject& s : subjects)
            s.Frame();   // the first frame lays out what later ones reuse
        for (int r = 0; r < rounds; ++r) {
            for (size_t s = 0; s < subjects.size(); ++s) {
                QElapsedTimer t;
                t.start();
                TOGGLE_COLLECT();
                for (int f = 0; f < frames; ++f)
                    subjects[s].Frame();
                TOGGLE_COLLECT();
                perFrame[s].push_back(double(t.nsecsElapsed()) / 1e6 / frames);
            }
        }
        std::printf("%d rows, 20 columns, 1920 x 1080, page down then paint: ms per frame (median of %d rounds of %d)\n", rows,
                    rounds, frames);
        double anchor = 0;
        for (size_t s = 0; s < subjects.size(); ++s)
            if (std::strcmp(subjects[s].Name, "table view") == 0)
                anchor = Median(perFrame[s]);
        for (size_t s = 0; s < subjects.size(); ++s) {
            const double m = Median(perFrame[s]);
            if (anchor > 0)
                std::printf("  %-12s %8.3f   %.2fx the table view\n", subjects[s].Name, m, m / anchor);
            else
                std::printf("  %-12s %8.3f\n", subjects[s].Name, m);
        }
        for (Subject& s : subjects)
            s.Teardown();
    }
    return 0;
}
