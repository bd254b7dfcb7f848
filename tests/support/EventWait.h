// Waiting on the event loop without keeping a processor busy.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace testsupport {

// Lets the server and the event loop catch up for ms. The loop sleeps until an event comes or the
// time is up, rather than asking for events over and over: a test that waits uses no processor.
inline void WaitEvents(int ms)
{
    QElapsedTimer t;
    t.start();
    QTimer wake;
    wake.setSingleShot(true);
    for (qint64 left = ms; left > 0; left = ms - t.elapsed()) {
        wake.start(int(left));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

}  // namespace testsupport
