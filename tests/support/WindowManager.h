// A window manager on the test's X server (Debian's openbox), for tests that need what one
// does: frames with captions, activation on request, stacking of dialogs over their owners.
// It replaces any manager left on the display and goes with the test (or the process).
#pragma once

#include "support/ScreenPictures.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRect>
#include <QWidget>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <sys/prctl.h>
#include <xcb/xcb.h>

namespace testsupport {

class TWindowManager {
public:
    // On the test's own display, or on the one named (":N").
    explicit TWindowManager(const QByteArray& Display = QByteArray())
    {
        const QString exe = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (exe.isEmpty() || !FDir.isValid())
            return;
        // openbox runs its start-up command once it manages the screen
        const QString ready = FDir.filePath(QStringLiteral("ready"));
        FProcess.setProgram(exe);
        FProcess.setArguments({QStringLiteral("--replace"), QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                               QStringLiteral("touch ") + ready});
        if (!Display.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(Display));
            FProcess.setProcessEnvironment(env);
        }
        FProcess.setStandardOutputFile(QProcess::nullDevice());
        FProcess.setStandardErrorFile(QProcess::nullDevice());
        // a test that dies takes its manager along
        FProcess.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        FProcess.start();
        if (!FProcess.waitForStarted(kPatienceMs))
            return;
        QElapsedTimer t;
        t.start();
        while (!QFileInfo::exists(ready) && t.elapsed() < kPatienceMs && FProcess.state() == QProcess::Running)
            WaitEvents(20);
        FRunning = QFileInfo::exists(ready) && FProcess.state() == QProcess::Running;
    }
    ~TWindowManager()
    {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        FProcess.terminate();
        if (!FProcess.waitForFinished(5000))
            FProcess.kill();
        FProcess.waitForFinished(2000);
        WaitEvents(50);
    }
    TWindowManager(const TWindowManager&) = delete;
    TWindowManager& operator=(const TWindowManager&) = delete;

    // False when openbox is not installed or did not take the screen.
    bool Running() const { return FRunning; }

private:
    QTemporaryDir FDir;
    QProcess FProcess;
    bool FRunning = false;
};

namespace detail {
inline xcb_connection_t* X11Connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}
// The 32-bit items of a window's property (none when it is not set or not of that format).
inline std::vector<uint32_t> Property32(xcb_window_t Window, const char* Name, xcb_atom_t Type)
{
    std::vector<uint32_t> items;
    xcb_connection_t* c = X11Connection();
    if (!c)
        return items;
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(Name)), Name), nullptr);
    if (!atom)
        return items;
    xcb_get_property_reply_t* p =
        xcb_get_property_reply(c, xcb_get_property(c, 0, Window, atom->atom, Type, 0, 4096), nullptr);
    std::free(atom);
    if (p && p->format == 32) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(p));
        items.assign(v, v + xcb_get_property_value_length(p) / 4);
    }
    std::free(p);
    return items;
}
}  // namespace detail

// The frame the manager put around a top-level window, in screen coordinates, as it announces
// it (the toolkit's own idea of the frame may lag behind); the client area when it announced
// none.
inline QRect ManagedFrame(QWidget* w)
{
    QRect frame(w->mapToGlobal(QPoint(0, 0)), w->size());
    const std::vector<uint32_t> e =
        detail::Property32(xcb_window_t(w->winId()), "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);   // left, right, top, bottom
    if (e.size() == 4)
        frame.adjust(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
    return frame;
}

// The top-level window closed as its frame's close button and Alt+F4 close it: the manager is
// asked (_NET_CLOSE_WINDOW) and asks the window in turn.
inline void CloseByManager(QWidget* w)
{
    xcb_connection_t* c = detail::X11Connection();
    if (!c)
        return;
    const char name[] = "_NET_CLOSE_WINDOW";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!atom)
        return;
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = xcb_window_t(w->window()->winId());
    e.type = atom->atom;
    e.data.data32[0] = XCB_CURRENT_TIME;
    e.data.data32[1] = 2;   // on the user's behalf
    std::free(atom);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
    xcb_flush(c);
}

// The window the top-level window says it belongs to (WM_TRANSIENT_FOR); 0 when none.
inline uint32_t TransientFor(QWidget* w)
{
    const std::vector<uint32_t> v = detail::Property32(xcb_window_t(w->winId()), "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW);
    return v.empty() ? 0 : v.front();
}

// The managed windows from the bottom of the stack to its top, as the manager announces them.
inline std::vector<uint32_t> StackingOrder()
{
    xcb_connection_t* c = detail::X11Connection();
    if (!c)
        return {};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    return detail::Property32(root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
}

}  // namespace testsupport
