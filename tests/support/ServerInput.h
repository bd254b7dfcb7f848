// Input as the window system hands it to the program: mouse and key events enter at the
// toolkit's window-system door, so a window blocked by a modal one refuses them as it would
// refuse the user (events sent straight to a widget skip that check).
#pragma once

#include "support/ScreenPictures.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace testsupport {

// The window-system window of the widget's top-level window, where server input enters.
inline QWindow* ServerWindowOf(QWidget* w)
{
    QWidget* top = w->window();
    return top->windowHandle();
}

// A click (left, unless another button is given) at a point of the widget.
inline void ServerClick(QWidget* w, QPoint p, Qt::MouseButton button = Qt::LeftButton)
{
    QWindow* win = ServerWindowOf(w);
    const QPoint at = w->mapTo(w->window(), p);
    QTest::mouseClick(win, button, Qt::NoModifier, at);
    WaitEvents(50);
}

// A key pressed and let go in the window that has the keyboard.
inline void ServerKey(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(ServerWindowOf(w), key, mods);
    WaitEvents(50);
}

// Characters typed into the window that has the keyboard.
inline void ServerType(QWidget* w, const QString& text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, ServerWindowOf(w), Qt::Key(ch.toUpper().unicode()), QString(ch),
                            Qt::NoModifier);
    WaitEvents(50);
}

// A notch of the wheel (Delta 120 turns it away from the user, -120 towards) at a point of the
// widget; the top-level window hands it to whatever widget lies under the point.
inline void ServerWheel(QWidget* w, QPoint p, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWindow* win = ServerWindowOf(w);
    const QPointF at(w->mapTo(w->window(), p));
    QWheelEvent e(at, QPointF(w->mapToGlobal(p)), QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase,
                  false);
    QCoreApplication::sendEvent(win, &e);
    WaitEvents(30);
}

}  // namespace testsupport
