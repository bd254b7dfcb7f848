// What a control looks like on the real X server, for the picture tests of control faces.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclImageCompare.h"
#include "platform/winapi/Windows.h"
#include "support/EventWait.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <cstdlib>
#include <gtest/gtest.h>
#include <utility>

namespace testsupport {

// How long a wait for a state gives it: on a loaded machine the server and the window manager
// may lag for many seconds. A state that comes ends the wait at once, so only a test that fails
// pays for it.
constexpr int kPatienceMs = 60000;

// Waits up to ms for the condition; true when it came.
template <class F> bool WaitFor(F&& condition, int ms = kPatienceMs)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        WaitEvents(20);
    }
    return true;
}

// A double click: FirstClick's press, then SecondClick's within the double-click time, which
// the controls measure by their own clock between the two presses. A starved machine may part
// the presses by more, and the control sees two single clicks. The pair is given once the test's
// clock, started before the first click and read after the second, says it came in time (the
// control's reading lies within), or once Came says the control took it as one; until then it
// is given again, the double-click time past. So a pair seen as two single clicks must leave
// nothing the next pair does not mend, and a pair seen as a double click must show in Came.
inline void DoubleClickInTime(const std::function<void()>& FirstClick, const std::function<void()>& SecondClick,
                              const std::function<bool()>& Came = {})
{
    QElapsedTimer patience;
    patience.start();
    while (patience.elapsed() < kPatienceMs) {
        QElapsedTimer pair;
        pair.start();
        FirstClick();
        SecondClick();
        if (pair.elapsed() <= qint64(GetDoubleClickTime()) || (Came && Came()))
            return;
        WaitEvents(int(GetDoubleClickTime()) + 50);
    }
    ADD_FAILURE() << "the machine never gave two presses within the double-click time";
}

// A press meant as a click of its own, sent straight to the widget: a press at the place of the
// one before, within the double-click time, is that click's second half to the controls, and a
// fast machine makes two drags over one cell in less. So the time is let pass first, only then.
inline void SendSinglePress(QWidget* w, QMouseEvent& Press)
{
    static QPointer<QWidget> lastWidget;
    static QPoint lastAt;
    static QElapsedTimer since;
    const QPoint at = Press.position().toPoint();
    const bool near = lastWidget == w && std::abs(at.x() - lastAt.x()) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                      std::abs(at.y() - lastAt.y()) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    if (near && since.isValid())
        WaitFor([] { return since.elapsed() > qint64(GetDoubleClickTime()); });
    QApplication::sendEvent(w, &Press);
    lastWidget = w;
    lastAt = at;
    since.start();   // after the control has read its own clock
}

// 0xRRGGBB of a colour as image pixels hold it.
inline uint32_t PixelOf(TColor c)
{
    const uint32_t ref = ColorToRGB(c);
    return ((ref & 0xFF) << 16) | (ref & 0xFF00) | ((ref >> 16) & 0xFF);
}

// The window as the screen shows it.
inline QImage ScreenShot(QWidget* w)
{
    const QPoint g = w->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, g.x(), g.y(), w->width(), w->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The control's window as the screen shows it.
inline QImage ScreenShot(TWinControl* c) { return ScreenShot(c->Widget()); }

// Pixels of the screen that differ by more than a rounding from what the widget paints for
// itself (-1 when the sizes differ).
inline int OffFromOwnPainting(QWidget* w, const QImage& shot)
{
    const QImage own = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (own.size() != shot.size())
        return -1;
    int differing = 0;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x) {
            const QColor a = own.pixelColor(x, y), b = shot.pixelColor(x, y);
            differing += std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                   std::abs(a.blue() - b.blue())}) > 8;
        }
    return differing;
}
inline int OffFromOwnPainting(TWinControl* c, const QImage& shot) { return OffFromOwnPainting(c->Widget(), shot); }

// Saves the picture under DOV_PICTURE_DIR when that is set (for looking at the faces).
inline void SavePicture(const QImage& img, const QString& name)
{
    if (const QByteArray dir = qgetenv("DOV_PICTURE_DIR"); !dir.isEmpty())
        img.save(QString::fromLocal8Bit(dir) + QStringLiteral("/") + name);
}

// The window as the screen shows it, saved as NAME.png under DOV_PICTURE_DIR when that is set.
inline QImage ScreenShot(QWidget* w, const QString& name)
{
    const QImage img = ScreenShot(w);
    SavePicture(img, name + QStringLiteral(".png"));
    return img;
}

// The window as the screen shows it once that is what the window paints now, but for
// Forgiven pixels (a caret's, say): on a loaded machine the screen may lag behind the
// painting. Saved as NAME.png when named.
inline QImage SettledShot(QWidget* w, const QString& name = QString(), int Forgiven = 0)
{
    WaitFor([&] {
        const int off = OffFromOwnPainting(w, ScreenShot(w));
        return off >= 0 && off <= Forgiven;
    });
    return name.isEmpty() ? ScreenShot(w) : ScreenShot(w, name);
}
inline QImage SettledShot(TWinControl* c, const QString& name = QString())
{
    return SettledShot(c->Widget(), name);
}

// The window as the screen shows it (saved as NAME.png), checked against what it paints for
// itself: the picture tests hold that what reaches the screen is what the control painted.
inline QImage ShotAsPainted(QWidget* w, const QString& name)
{
    SettledShot(w);
    const QImage own = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage shot = ScreenShot(w, name);
    EXPECT_EQ(own.size(), shot.size()) << name.toStdString();
    if (own.size() == shot.size()) {
        EXPECT_LE(vcltest::MaxDiff(own, shot), 8) << name.toStdString();
    }
    return shot;
}

// Leftmost and rightmost columns with dark ink inside the rows [top, bottom) (-1 when none).
inline std::pair<int, int> InkColumns(const QImage& img, int top, int bottom, int fromX, int toX)
{
    int first = -1, last = -1;
    for (int x = fromX; x < toX; ++x)
        for (int y = top; y < bottom; ++y)
            if (qGray(img.pixel(x, y)) < 110) {
                if (first < 0)
                    first = x;
                last = x;
            }
    return {first, last};
}

// Pixels of one colour inside a rectangle of the picture.
inline int PixelsIn(const QImage& img, const TRect& r, TColor c)
{
    const uint32_t rgb = PixelOf(c);
    int n = 0;
    for (int y = std::max(0, r.Top); y < std::min(img.height(), r.Bottom); ++y)
        for (int x = std::max(0, r.Left); x < std::min(img.width(), r.Right); ++x)
            n += (img.pixel(x, y) & 0xFFFFFF) == rgb;
    return n;
}

// Asks for the window's activation, then Ask's more (a control's focus, say), until the
// condition holds: a server that has just started, or a busy window manager, may let a request
// pass unanswered. False when it never held.
template <class F> bool ActivateUntil(QWidget* window, F&& condition, const std::function<void()>& Ask = {})
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > kPatienceMs)
            return false;
        window->activateWindow();
        if (Ask)
            Ask();
        WaitFor(condition, 500);
    }
    return true;
}

// Shows the form and gives the control the keyboard. The caller checks that the focus arrived.
inline void ShowAndFocus(TCustomForm* form, TWinControl* control)
{
    form->Show();
    WaitEvents(300);
    ActivateUntil(
        form->Widget(), [&] { return QApplication::focusWidget() == control->Widget(); }, [&] { control->SetFocus(); });
}

}  // namespace testsupport
