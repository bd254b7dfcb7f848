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
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace testsupport {

// Counts the tests ended in this process.
class TTestEnds : public ::testing::EmptyTestEventListener {
public:
    static int Count()
    {
        static TTestEnds* ends = [] {
            auto* l = new TTestEnds;
            ::testing::UnitTest::GetInstance()->listeners().Append(l);
            return l;
        }();
        return ends->FCount;
    }

private:
    void OnTestEnd(const ::testing::TestInfo&) override { ++FCount; }
    int FCount = 0;
};

// Calls act with the menu as soon as one shows (polls for a loaded machine's patience at most);
// with Which, as soon as one it accepts shows (a sub-menu over its menu).
// The watch ends with the test that set it: a menu that never showed there must not be acted on
// in a later test (nor act write into the ended test's variables).
inline void WhenMenuShows(std::function<void(QMenu*)> act, std::function<bool(QMenu*)> Which = {})
{
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    const int test = TTestEnds::Count();
    auto step = std::make_shared<std::function<void()>>();
    *step = [act, Which, since, test, step = std::weak_ptr(step)] {
        if (TTestEnds::Count() != test)
            return;
        if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget()); m && (!Which || Which(m))) {
            act(m);
            return;
        }
        if (since->elapsed() < kPatienceMs)
            if (auto next = step.lock())
                QTimer::singleShot(5, [next] { (*next)(); });
    };
    QTimer::singleShot(0, [step] { (*step)(); });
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
