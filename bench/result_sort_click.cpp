// A title click on the main window's result grid, as the user makes it: the press and release
// of the mouse on the title of "ЭСЧФ|Дата соверш." (and, with Ctrl held, on "ЭСЧФ|Номер" after
// it, the sort applied when Ctrl is released), timed until the grid's next paint has been
// delivered. The grid is the window's own: grouped by counterparty with the sums in the group
// rows, the grid footers and the row detail panel, over a refreshed result of 30,000 or 200,000
// rows. The second argument 1 times the Ctrl+click that adds the second sort column, after a
// plain click on the first title (untimed) has left it the only one.
#include "MeasuredStep.h"
#include "platform/winapi/Windows.h"
#include "QtBenchMain.h"
#include "ResultProgram.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

// Counts the paint events the grid's window receives.
struct PaintCounter : QObject {
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

void SendMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::KeyboardModifiers mods)
{
    const QPointF at(p);
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, held, mods);
    QApplication::sendEvent(w, &e);
}

void SendCtrl(QWidget* w, QEvent::Type type)
{
    QKeyEvent e(type, Qt::Key_Control, type == QEvent::KeyPress ? Qt::ControlModifier : Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The lower line of a column's title (the upper one may be a caption shared with others).
QPoint TitlePoint(TDBGridEh* Grid, int DataCol)
{
    const TRect r = Grid->CellRect(Grid->DataToRawColumn(DataCol), 0);
    return QPoint((r.Left + r.Right) / 2, r.Bottom - 10);
}

void Click(QWidget* w, QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    SendMouse(w, QEvent::MouseButtonPress, p, mods);
    SendMouse(w, QEvent::MouseButtonRelease, p, mods);
}

// Delivers events until the grid has been painted once more than Before.
void UntilPainted(const PaintCounter& Counter, int Before)
{
    QElapsedTimer guard;
    guard.start();
    while (Counter.Paints == Before) {
        QCoreApplication::processEvents();
        if (guard.elapsed() > 60000) {
            std::fprintf(stderr, "the grid was not painted after the click\n");
            std::abort();
        }
    }
}

// A press sooner than the double-click time after the last one, at the same place, would be a
// double click: the user's next click comes later.
void PastDoubleClickTime()
{
    QThread::msleep(GetDoubleClickTime() + 20);
    bench::PumpEvents();
}

void BM_ResultTitleClick(benchmark::State& state)
{
    bench::ResultProgram program(int(state.range(0)));
    program.Refill();
    program.HandBack();
    bench::PumpEvents();
    TDBGridEh* grid = program.Grid();
    QWidget* w = grid->Widget();
    PaintCounter counter;
    w->installEventFilter(&counter);
    const bool withCtrl = state.range(1) != 0;
    const QPoint date = TitlePoint(grid, 3), number = TitlePoint(grid, 1);
    for (auto _ : state) {
        state.PauseTiming();
        PastDoubleClickTime();
        if (withCtrl) {
            Click(w, date);
            PastDoubleClickTime();
        }
        state.ResumeTiming();
        const int before = counter.Paints;
        QElapsedTimer clock;
        clock.start();
        bench::Step(state, [&] {
            if (withCtrl) {
                SendCtrl(w, QEvent::KeyPress);
                Click(w, number, Qt::ControlModifier);
                SendCtrl(w, QEvent::KeyRelease);
            } else {
                Click(w, date);
            }
            UntilPainted(counter, before);
        });
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        bench::PumpEvents();
    }
    w->removeEventFilter(&counter);
    TColumnsEhList* marked = grid->SortMarkedColumns();
    state.counters["records"] = program.Result()->RecordCount();
    state.counters["sorted_by"] = marked ? marked->Count() : 0;
    state.counters["rows"] = grid->DataGrouping()->GroupDataTree()->FlatVisibleCount();
}
BENCHMARK(BM_ResultTitleClick)
    ->ArgNames({"rows", "ctrl"})
    ->Args({30000, 0})
    ->Args({30000, 1})
    ->Args({200000, 0})
    ->Args({200000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

}  // namespace

DOVRELIN_BENCHMARK_MAIN_WITH_APP()
