// Mouse input for the grid on the X server as a user gives it: the pointer is placed where the
// event happens, presses, moves with the button held and releases; plain moves hover.
#pragma once

#include "support/GridOnXServer.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

namespace testsupport {

// Placing the pointer makes the X server report motion of its own, later and without the held
// button; the tests' events are the only mouse input the windows get.
class PointerEventsFilter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* E) override
    {
        switch (E->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: return E->spontaneous();
        default: return false;
        }
    }
};

inline PointerEventsFilter* ThePointersOwnEventsFilter()
{
    static PointerEventsFilter filter;
    return &filter;
}

inline void IgnoreThePointersOwnEvents() { qApp->installEventFilter(ThePointersOwnEventsFilter()); }

// For the suites whose input is the X server's own.
inline void LetThePointersOwnEventsIn() { qApp->removeEventFilter(ThePointersOwnEventsFilter()); }

class GridMouseDrag : public GridOnXServer {
protected:
    // Skips without a display; otherwise the grid over Code, Name and Sum, shown and focused.
    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeGrid(true);
        Fill(InitialRecords());
        ShowAndFocus(form.get(), grid);
    }
    virtual int InitialRecords() { return 5; }
    // Rows of Code, Name and Sum: i, "Имя i", i * 10.
    void Fill(int Count)
    {
        table->EmptyTable();
        for (int i = 1; i <= Count; ++i)
            table->AppendRecord({Variant(i), Variant(QStringLiteral("Имя %1").arg(i)), Variant(i * 10)});
        table->First();
    }
    QList<int> Codes()
    {
        QList<int> codes;
        const TBookmark at = table->Bookmark();
        table->DisableControls();
        for (table->First(); !table->Eof(); table->Next())
            codes << table->FieldByName(QStringLiteral("Code"))->AsInteger();
        table->SetBookmark(at);
        table->EnableControls();
        return codes;
    }
    int CurrentCode() { return table->FieldByName(QStringLiteral("Code"))->AsInteger(); }
    void Send(QEvent::Type Type, TPoint P, Qt::MouseButton Button, Qt::MouseButtons Held,
              Qt::KeyboardModifiers Mods = Qt::NoModifier, TWinControl* Target = nullptr)
    {
        TWinControl* control = Target ? Target : grid;
        QWidget* w = control->Widget();
        const TPoint s = control->ClientToScreen(P);
        const QPoint g(s.X, s.Y);
        IgnoreThePointersOwnEvents();
        QCursor::setPos(g);
        QMouseEvent e(Type, w->mapFromGlobal(g), g, Button, Held, Mods);
        QApplication::sendEvent(w, &e);
    }
    void Press(TPoint P, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        Send(QEvent::MouseButtonPress, P, Qt::LeftButton, Qt::LeftButton, Mods);
    }
    void MoveTo(TPoint P, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        Send(QEvent::MouseMove, P, Qt::NoButton, Qt::LeftButton, Mods);
    }
    void Release(TPoint P, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        Send(QEvent::MouseButtonRelease, P, Qt::LeftButton, Qt::NoButton, Mods);
        WaitEvents(30);
    }
    void Hover(TPoint P) { Send(QEvent::MouseMove, P, Qt::NoButton, Qt::NoButton); }
    // The next press is no double click.
    void PauseClicks() { WaitEvents(int(GetDoubleClickTime()) + 50); }
};

}  // namespace testsupport
