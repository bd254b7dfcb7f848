// Popup menus run their own loop inside Popup: tests act on a menu once it is up.
#pragma once

#include "support/ScreenPictures.h"

#include "platform/vcl/PopupMenus.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace testsupport {

namespace detail {
// Counts the tests started, so a watch knows when the test that set it has ended.
inline int& TestsStarted()
{
    static int started = [] {
        struct Count : ::testing::EmptyTestEventListener {
            void OnTestStart(const ::testing::TestInfo&) override { ++TestsStarted(); }
        };
        ::testing::UnitTest::GetInstance()->listeners().Append(new Count);
        return 0;
    }();
    return started;
}
}  // namespace detail

// Calls act with the menu as soon as one shows (polls for a loaded machine's patience at most).
// The watch ends with the test that set it: a test that waits in vain for a menu leaves none
// to a later test's menus.
inline void WhenMenuShows(std::function<void(QMenu*)> act)
{
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    const int test = detail::TestsStarted();
    auto step = std::make_shared<std::function<void()>>();
    *step = [act, since, step, test] {
        if (detail::TestsStarted() != test)
            return;
        if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            act(m);
            return;
        }
        if (since->elapsed() < kPatienceMs)
            QTimer::singleShot(5, *step);
    };
    QTimer::singleShot(0, *step);
}

// A left click on an item of a shown menu, as the user chooses it: the menu's loop returns
// the item (triggering the action alone would not).
inline void ClickMenuAction(QMenu* m, QAction* a)
{
    const QPoint at = MenuItemGeometry(m, a).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, m->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, m->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m, &release);
}

// The bar's titles the screen shows selected: mostly in the highlight colour.
inline QStringList SelectedTitles(QMenuBar* bar)
{
    const QImage shot = SettledShot(bar);
    const QRgb mark = bar->palette().color(QPalette::Highlight).rgb() & 0xFFFFFF;
    QStringList out;
    for (QAction* a : bar->actions()) {
        const QRect r = bar->actionGeometry(a) & shot.rect();
        int marked = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                marked += (shot.pixel(x, y) & 0xFFFFFF) == mark;
        if (!r.isEmpty() && marked * 3 > r.width() * r.height())
            out << a->text();
    }
    return out;
}

}  // namespace testsupport
