// A top-level window whose window-system window another program destroys.
#include "WindowLoss.h"

#include "Controls.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

namespace {

// The toolkit hears that such a window is unmapped, not that it is gone: its widget stays
// shown with nothing on the screen.
void WindowLost(WId Id)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->internalWinId() != Id || !w->isVisible())
            continue;
        QPointer<QWidget> window(w);
        GuardedCall([&] { window->close(); });
        if (!window || !window->isVisible())
            return;
        // it stays: it is shown again in a window of its own
        window->hide();
        if (QWindow* handle = window->windowHandle())
            handle->destroy();
        window->show();
        return;
    }
}

class TWindowLossFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override
    {
        if (Type != "xcb_generic_event_t")
            return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(Message);
        if ((e->response_type & 0x7F) != XCB_DESTROY_NOTIFY)
            return false;
        const auto* d = reinterpret_cast<const xcb_destroy_notify_event_t*>(e);
        if (d->event != d->window)
            return false;
        // from the event loop: the toolkit handles the event first (a window it destroyed itself
        // has no widget by then)
        const WId gone = d->window;
        QTimer::singleShot(0, qApp, [gone] { WindowLost(gone); });
        return false;
    }
};

}  // namespace

void WatchWindowsLostFromOutside()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || app->property("dovWindowLossWatched").toBool())
        return;
    app->setProperty("dovWindowLossWatched", true);
    auto* filter = new TWindowLossFilter;
    app->installNativeEventFilter(filter);
    QObject::connect(app, &QObject::destroyed, [filter] { delete filter; });
}
