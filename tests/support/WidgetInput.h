// Real input events for tests: a left click, a key press and typed text delivered to a widget as
// Qt delivers them.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace testsupport {

// Press and release of the left button at a point of the widget.
inline void LeftClick(QWidget* w, QPoint p)
{
    const QPointF at(p);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Press and release of a key with the modifiers held.
inline void PressKey(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent down(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(w, &up);
}

// Types the text one character at a time, as the keyboard would: each character's key (its
// upper-case code) pressed and released with the character as the event's text.
inline void Type(QWidget* w, const QString& text)
{
    for (QChar ch : text) {
        QKeyEvent down(QEvent::KeyPress, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &down);
        QKeyEvent up(QEvent::KeyRelease, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &up);
    }
}

// The same into a control's window.
template <class TControl>
    requires requires(TControl* c) { c->Widget(); }
void Type(TControl* c, const QString& text)
{
    Type(c->Widget(), text);
}

}  // namespace testsupport
