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
#include <sys/prctl.h>
#include <xcb/xcb.h>

namespace testsupport {

class TWindowManager {
public:
    TWindowManager()
    {
        const QString exe = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (exe.isEmpty() || !FDir.isValid())
            return;
        // openbox runs its start-up command once it manages the screen
        const QString ready = FDir.filePath(QStringLiteral("ready"));
        FProcess.setProgram(exe);
        FProcess.setArguments({QStringLiteral("--replace"), QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                               QStringLiteral("touch ") + ready});
        FProcess.setStandardOutputFile(QProcess::nullDevice());
        FProcess.setStandardErrorFile(QProcess::nullDevice());
        // a test that dies takes its manager along
        FProcess.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        FProcess.start();
        if (!FProcess.waitForStarted(5000))
            return;
        QElapsedTimer t;
        t.start();
        while (!QFileInfo::exists(ready) && t.elapsed() < 10000 && FProcess.state() == QProcess::Running)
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

// The frame the manager put around a top-level window, in screen coordinates, as it announces
// it (the toolkit's own idea of the frame may lag behind); the client area when it announced
// none.
inline QRect ManagedFrame(QWidget* w)
{
    const QRect client(w->mapToGlobal(QPoint(0, 0)), w->size());
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return client;
    xcb_connection_t* c = x11->connection();
    const char name[] = "_NET_FRAME_EXTENTS";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
    if (!atom)
        return client;
    xcb_get_property_reply_t* p = xcb_get_property_reply(
        c, xcb_get_property(c, 0, xcb_window_t(w->winId()), atom->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    std::free(atom);
    QRect frame = client;
    if (p && p->format == 32 && xcb_get_property_value_length(p) == 16) {
        const auto* e = static_cast<const uint32_t*>(xcb_get_property_value(p));   // left, right, top, bottom
        frame.adjust(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
    }
    std::free(p);
    return frame;
}

}  // namespace testsupport
