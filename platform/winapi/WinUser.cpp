// Window handles, the posted-message queue, timers, capture and focus.
#include "WinUser.h"
#include "DeviceContext.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <map>
#include <mutex>
#include <set>

HWND__::~HWND__() = default;

TRect HWND__::ClientBounds() const
{
    const QWidget* w = Widget();
    // The client area is the whole widget, starting at its origin. A window without a widget has
    // an empty one.
    return w ? TRect(0, 0, w->width(), w->height()) : TRect();
}

namespace {

// The registries are never destroyed: a window freed while the process ends (by exit() from
// inside the toolkit, say) still unregisters itself.
std::set<HWND>& LiveWindows()
{
    static auto* s = new std::set<HWND>;
    return *s;
}

std::deque<TMsg>& Queue()
{
    static auto* q = new std::deque<TMsg>;
    return *q;
}

// Worker threads may post (never send); the queue and the handle set are shared with them.
std::recursive_mutex& QueueLock()
{
    // Recursive because PostMessage calls IsWindow, which locks again, while already holding it.
    static auto* m = new std::recursive_mutex;
    return *m;
}

// Receives messages posted with no window, such as those from PostThreadMessage. If it is not set,
// those messages are dropped.
TThreadMessageHook gThreadHook = nullptr;
// Capture and focus may name a window that is no longer live, so GetCapture and GetFocus check
// IsWindow before returning them.
HWND gCapture = nullptr;
HWND gFocus = nullptr;

// One event type for every posted message; the event carries nothing, and the message itself stays
// in the queue.
const QEvent::Type kPostedEvent = QEvent::Type(QEvent::User + 0x0401);

// Receives one Qt event per posted message and delivers the oldest one still queued.
class PostedDispatcher : public QObject {
public:
    bool event(QEvent* e) override
    {
        // Each event delivers whatever is at the front of the queue, not a particular message. If
        // a message was already taken by PeekMessage or DispatchPostedBeforeInput, a later event
        // finds the next one or an empty queue.
        if (e->type() == kPostedEvent) {
            DispatchNextPostedMessage();
            return true;
        }
        return QObject::event(e);
    }
};

PostedDispatcher* Dispatcher()
{
    static QPointer<PostedDispatcher> d;
    // Created on first use once an application exists. QPointer becomes null if the dispatcher is
    // deleted, so a new one is made next time.
    if (!d && QCoreApplication::instance()) {
        d = new PostedDispatcher;
        d->moveToThread(QCoreApplication::instance()->thread());   // delivery on the UI thread
        // When the application object goes, queued messages are dropped so none outlive it.
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] { Queue().clear(); });
    }
    return d.data();
}

struct TimerKey {
    HWND Wnd;
    UINT_PTR Id;
    // Ordered by window first, then id, so a window and an id together name one timer.
    bool operator<(const TimerKey& o) const { return Wnd != o.Wnd ? Wnd < o.Wnd : Id < o.Id; }
};
std::map<TimerKey, QTimer*>& Timers()
{
    // Owns the timers; an entry is deleted by KillTimer or when its window is unregistered.
    static auto* t = new std::map<TimerKey, QTimer*>;
    return *t;
}

// What was invalidated through the window functions and not yet painted (Pending) and what
// was validated since the last paint (Validated), both in client coordinates.
struct UpdateState {
    QRegion Pending;
    QRegion Validated;
};
std::map<HWND, UpdateState>& Updates()
{
    static auto* u = new std::map<HWND, UpdateState>;
    return *u;
}

QRect ToQRect(const TRect& r)
{
    // Empty or inverted rectangles become a null QRect.
    return r.Right > r.Left && r.Bottom > r.Top ? QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top) : QRect();
}

// QRect's right() and bottom() are inclusive, hence the +1: QRect(2,3,4,5) becomes (2,3,6,8).
TRect FromQRect(const QRect& r) { return r.isEmpty() ? TRect() : TRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1); }

bool HasWidget(HWND wnd) { return IsWindow(wnd) && wnd->Widget(); }

// The client area's origin inside the widget and its extent, in client coordinates.
QPoint ClientOffset(HWND wnd) { const TRect b = wnd->ClientBounds(); return QPoint(b.Left, b.Top); }
// The client bounds' size placed at the origin; a 200 by 100 widget gives QRect(0,0,200,100).
QRect ClientArea(HWND wnd) { const TRect b = wnd->ClientBounds(); return ToQRect(TRect(0, 0, b.Width(), b.Height())); }

// A null area means the whole client area; anything else is cut to it.
QRegion ClientRegion(HWND wnd, const TRect* rect, HRGN rgn)
{
    const QRect area = ClientArea(wnd);
    // A region wins over a rectangle when both are given.
    if (rgn)
        return rgn->R.intersected(area);
    if (rect)
        return QRegion(ToQRect(*rect)).intersected(area);
    return QRegion(area);
}

void InvalidateClient(HWND wnd, const QRegion& r)
{
    if (r.isEmpty())
        return;
    // Invalidating cancels any earlier validation of the same pixels, and asks the widget to
    // repaint them in widget coordinates.
    UpdateState& u = Updates()[wnd];
    u.Pending += r;
    u.Validated -= r;
    wnd->Widget()->update(r.translated(ClientOffset(wnd)));
}

void ValidateClient(HWND wnd, const QRegion& r)
{
    if (r.isEmpty())
        return;
    UpdateState& u = Updates()[wnd];
    // Validation only records state. The widget's own pending update is left as it is, and
    // BeginPaintRegion later cuts the validated part out of what gets painted.
    u.Pending -= r;
    u.Validated += r;
}

} // namespace

bool IsWindow(HWND wnd)
{
    std::lock_guard<std::recursive_mutex> lock(QueueLock());
    return wnd && LiveWindows().count(wnd) != 0;
}

void RegisterWindowHandle(HWND wnd)
{
    std::lock_guard<std::recursive_mutex> lock(QueueLock());
    LiveWindows().insert(wnd);
}

void UnregisterWindowHandle(HWND wnd)
{
    {
        std::lock_guard<std::recursive_mutex> lock(QueueLock());
        // Messages still queued for the window are removed so they never reach it. Their dispatch
        // events then deliver other messages or find an empty queue.
        LiveWindows().erase(wnd);
        auto& q = Queue();
        q.erase(std::remove_if(q.begin(), q.end(), [wnd](const TMsg& m) { return m.hwnd == wnd; }), q.end());
    }
    // Timers, update state, capture and focus are cleared outside the lock, which does not guard
    // them.
    auto& t = Timers();
    for (auto it = t.begin(); it != t.end();) {
        if (it->first.Wnd == wnd) {
            delete it->second;
            it = t.erase(it);
        } else {
            ++it;
        }
    }
    Updates().erase(wnd);
    if (gCapture == wnd)
        gCapture = nullptr;
    if (gFocus == wnd)
        gFocus = nullptr;
}

LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!IsWindow(wnd))
        return 0;
    // Sending calls the window directly on the caller's thread and bypasses the queue.
    return wnd->DeliverMessage(msg, wParam, lParam);
}

bool PostMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    {
        std::lock_guard<std::recursive_mutex> lock(QueueLock());
        // A null window is allowed and makes a thread message for the hook; a handle that is not
        // live is refused.
        if (wnd && !IsWindow(wnd))
            return false;
        Queue().push_back(TMsg{wnd, msg, wParam, lParam});
        // One dispatch event per message. Without an application the message stays queued until
        // DispatchPostedBeforeInput or PeekMessage takes it.
        if (auto* d = Dispatcher())
            QCoreApplication::postEvent(d, new QEvent(kPostedEvent));
    }
    return true;
}

bool PostThreadMessage(UINT msg, WPARAM wParam, LPARAM lParam) { return PostMessage(nullptr, msg, wParam, lParam); }

bool PeekMessage(TMsg& msg, HWND wnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    {
        std::lock_guard<std::recursive_mutex> lock(QueueLock());
        auto& q = Queue();
        for (auto it = q.begin(); it != q.end(); ++it) {
            // A null window matches every message, and a filter range of 0 to 0 matches every
            // message number.
            if (wnd && it->hwnd != wnd)
                continue;
            if ((filterMin || filterMax) && (it->message < filterMin || it->message > filterMax))
                continue;
            msg = *it;
            // Without PM_REMOVE the message stays in the queue and is still dispatched later by
            // its event.
            if (removeFlags & PM_REMOVE)
                q.erase(it);
            return true;
        }
    }
    // Real key presses cannot be taken out of the window system's queue, only seen there; they
    // are the UI thread's.
    const bool keysWanted = (!filterMin && !filterMax) || (filterMin <= WM_KEYDOWN && WM_KEYDOWN <= filterMax);
    // Key presses are only looked at, never removed, and only on the application's thread, when
    // WM_KEYDOWN lies within the filter.
    if (!keysWanted || (removeFlags & PM_REMOVE) || !qApp || QThread::currentThread() != qApp->thread())
        return false;
    const HWND focus = GetFocus();
    Word vk = 0;
    // A pending window-system key is reported as WM_KEYDOWN to the focus window with lParam 0; it
    // stays in the window system's queue.
    if ((!wnd || wnd == focus) && WindowSystemKeyPending(&vk)) {
        msg = TMsg{focus, WM_KEYDOWN, WPARAM(vk), 0};
        return true;
    }
    return false;
}

void DispatchPostedBeforeInput()
{
    // The count is taken first, so messages posted by the handlers wait for a later turn instead
    // of keeping this loop going. The events left over for the dispatched messages later find a
    // shorter or empty queue.
    for (int n = PendingMessageCount(); n > 0 && DispatchNextPostedMessage(); --n) {
    }
}

int PendingMessageCount()
{
    std::lock_guard<std::recursive_mutex> lock(QueueLock());
    return int(Queue().size());
}

bool DispatchNextPostedMessage()
{
    TMsg m;
    {
        std::lock_guard<std::recursive_mutex> lock(QueueLock());
        auto& q = Queue();
        if (q.empty())
            return false;
        // The message is taken out under the lock and delivered after the lock is released, so a
        // handler may post or peek, and other threads are not held up.
        m = q.front();
        q.pop_front();
    }
    // Thread messages go to the hook, if there is one. A message whose window stopped being live
    // after it was posted is dropped. Either way one message was consumed, so true is returned.
    if (!m.hwnd) {
        if (gThreadHook)
            gThreadHook(m);
    } else if (IsWindow(m.hwnd)) {
        m.hwnd->DeliverMessage(m.message, m.wParam, m.lParam);
    }
    return true;
}

void SetThreadMessageHook(TThreadMessageHook hook) { gThreadHook = hook; }

UINT_PTR SetTimer(HWND wnd, UINT_PTR id, UINT intervalMs)
{
    if (!IsWindow(wnd))
        return 0;
    // Setting an id the window already uses reuses its timer and restarts it with the new
    // interval.
    QTimer*& t = Timers()[TimerKey{wnd, id}];
    if (!t) {
        t = new QTimer;
        // The callback checks that the window is still live before delivering WM_TIMER with the id
        // as wParam.
        QObject::connect(t, &QTimer::timeout, [wnd, id] {
            if (IsWindow(wnd))
                wnd->DeliverMessage(WM_TIMER, id, 0);
        });
    }
    // Intervals below 10 ms are raised to 10, so an interval of 0 fires every 10 ms.
    t->start(int(std::max<UINT>(10, intervalMs)));
    return id;
}

bool KillTimer(HWND wnd, UINT_PTR id)
{
    auto& t = Timers();
    auto it = t.find(TimerKey{wnd, id});
    if (it == t.end())
        return false;
    // deleteLater rather than delete, so a timer killed from its own WM_TIMER handler is not freed
    // while it is emitting timeout.
    it->second->deleteLater();
    it->second->stop();
    t.erase(it);
    return true;
}

bool TimerActive(HWND wnd, UINT_PTR id) { return Timers().count(TimerKey{wnd, id}) != 0; }

// The erase flag is ignored, as in the other invalidate and validate calls.
bool InvalidateRect(HWND wnd, const TRect* rect, bool)
{
    if (!HasWidget(wnd))
        return false;
    InvalidateClient(wnd, ClientRegion(wnd, rect, nullptr));
    return true;
}

bool InvalidateRgn(HWND wnd, HRGN rgn, bool)
{
    if (!HasWidget(wnd))
        return false;
    InvalidateClient(wnd, ClientRegion(wnd, nullptr, rgn));
    return true;
}

bool ValidateRect(HWND wnd, const TRect* rect)
{
    if (!HasWidget(wnd))
        return false;
    ValidateClient(wnd, ClientRegion(wnd, rect, nullptr));
    return true;
}

bool ValidateRgn(HWND wnd, HRGN rgn)
{
    if (!HasWidget(wnd))
        return false;
    ValidateClient(wnd, ClientRegion(wnd, nullptr, rgn));
    return true;
}

bool GetUpdateRect(HWND wnd, TRect* rect, bool)
{
    if (!HasWidget(wnd)) {
        if (rect)
            *rect = TRect();
        return false;
    }
    auto it = Updates().find(wnd);
    // Only the bounding box of the pending area is reported, in client coordinates; true means
    // something is pending.
    const QRect b = it == Updates().end() ? QRect() : it->second.Pending.boundingRect();
    if (rect)
        *rect = FromQRect(b);
    return !b.isEmpty();
}

void BeginPaintRegion(HWND wnd, QRegion& region)
{
    auto it = Updates().find(wnd);
    if (it == Updates().end())
        return;
    // Parts validated since the last invalidation are cut from the region about to be painted,
    // shifted into widget coordinates. The window's update state then starts over.
    if (!it->second.Validated.isEmpty())
        region -= it->second.Validated.translated(ClientOffset(wnd));
    Updates().erase(it);
}

bool UpdateWindow(HWND wnd)
{
    if (!IsWindow(wnd) || !wnd->Widget())
        return false;
    // repaint paints at once, whereas InvalidateRect only schedules an update.
    wnd->Widget()->repaint();
    return true;
}

bool RedrawWindow(HWND wnd, const TRect* rect, HRGN rgn, UINT flags)
{
    if (!HasWidget(wnd))
        return false;
    QWidget* w = wnd->Widget();
    const QPoint o = ClientOffset(wnd);
    // RDW_INVALIDATE takes precedence; RDW_VALIDATE is honoured only without it.
    if (flags & RDW_INVALIDATE) {
        InvalidateClient(wnd, ClientRegion(wnd, rect, rgn));
        if (flags & RDW_FRAME) {
            // The frame lies around the client area: in client coordinates it is the window less
            // the client area.
            const QRect window = QRect(QPoint(0, 0), w->size()).translated(-o);
            // A given region or rectangle, or else the whole window, is cut to the window and then
            // loses the client part.
            QRegion frame = rgn ? rgn->R : rect ? QRegion(ToQRect(*rect)) : QRegion(window);
            frame = frame.intersected(window).subtracted(ClientArea(wnd));
            if (!frame.isEmpty())
                w->update(frame.translated(o));
        }
    } else if (flags & RDW_VALIDATE) {
        ValidateClient(wnd, ClientRegion(wnd, rect, rgn));
    }
    // The top-level window's posted update requests are delivered now, so the paint happens before
    // this call returns.
    if ((flags & (RDW_UPDATENOW | RDW_ERASENOW)) && w->window())
        QCoreApplication::sendPostedEvents(w->window(), QEvent::UpdateRequest);
    return true;
}

int ScrollWindowEx(HWND wnd, int dx, int dy, const TRect* scroll, const TRect* clip, HRGN update, TRect* updateRect,
                   UINT)
{
    if (!HasWidget(wnd))
        return RGN_ERROR;
    QWidget* w = wnd->Widget();
    // Pixels move only inside the scroll rectangle and within the clip; both are client areas.
    QRect area = ClientArea(wnd);
    // Both rectangles narrow the moving area. For example, with client (0,0,200,100), scroll
    // (0,20,200,100) and dy = -10, rows 20 to 99 move up and rows 90 to 99 are uncovered.
    if (scroll)
        area &= ToQRect(*scroll);
    if (clip)
        area &= ToQRect(*clip);
    QRegion uncovered;
    if (!area.isEmpty() && (dx || dy)) {
        w->scroll(dx, dy, area.translated(ClientOffset(wnd)));   // Qt repaints the uncovered part itself
        uncovered = QRegion(area).subtracted(QRegion(area.translated(dx, dy)));
        // An area still waiting for paint moves with the pixels.
        auto it = Updates().find(wnd);
        if (it != Updates().end()) {
            UpdateState& u = it->second;
            const QRegion inside = u.Pending.intersected(area);
            // Pending parts inside the area move with the pixels and are cut to the area. Pending
            // parts outside it stay, and the uncovered strip is added. Validation inside the area
            // is dropped.
            u.Pending = u.Pending.subtracted(area) + inside.translated(dx, dy).intersected(area) + uncovered;
            u.Validated -= area;
        } else if (!uncovered.isEmpty()) {
            Updates()[wnd].Pending = uncovered;
        }
    }
    // With nothing scrolled, the update region and rectangle come back empty.
    if (update)
        update->R = uncovered;
    if (updateRect)
        *updateRect = FromQRect(uncovered.boundingRect());
    if (uncovered.isEmpty())
        return NULLREGION;
    return uncovered.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool ScrollWindow(HWND wnd, int dx, int dy, const TRect* scroll, const TRect* clip)
{
    // ScrollWindowEx ignores its flags, so passing SW_INVALIDATE changes nothing.
    return ScrollWindowEx(wnd, dx, dy, scroll, clip, nullptr, nullptr, SW_INVALIDATE) != RGN_ERROR;
}

bool GetClientRect(HWND wnd, TRect& r)
{
    if (!HasWidget(wnd))
        return false;
    const TRect b = wnd->ClientBounds();
    // Width and height are kept at zero or above.
    r = TRect(0, 0, std::max(0, b.Width()), std::max(0, b.Height()));
    return true;
}

bool GetWindowRect(HWND wnd, TRect& r)
{
    if (!IsWindow(wnd) || !wnd->Widget())
        return false;
    const QPoint p = wnd->Widget()->mapToGlobal(QPoint(0, 0));
    r = Bounds(p.x(), p.y(), wnd->Widget()->width(), wnd->Widget()->height());
    return true;
}

bool ClientToScreen(HWND wnd, TPoint& p)
{
    if (!IsWindow(wnd) || !wnd->Widget())
        return false;
    // Client coordinates are shifted by the client origin inside the widget before being mapped to
    // the screen.
    const QPoint q = wnd->Widget()->mapToGlobal(QPoint(p.X, p.Y) + ClientOffset(wnd));
    p = TPoint(q.x(), q.y());
    return true;
}

bool ScreenToClient(HWND wnd, TPoint& p)
{
    if (!IsWindow(wnd) || !wnd->Widget())
        return false;
    const QPoint q = wnd->Widget()->mapFromGlobal(QPoint(p.X, p.Y)) - ClientOffset(wnd);
    p = TPoint(q.x(), q.y());
    return true;
}

bool IsWindowVisible(HWND wnd) { return IsWindow(wnd) && wnd->Widget() && wnd->Widget()->isVisible(); }
bool IsWindowEnabled(HWND wnd) { return IsWindow(wnd) && wnd->Widget() && wnd->Widget()->isEnabled(); }

bool ShowWindow(HWND wnd, int cmdShow)
{
    if (!IsWindow(wnd) || !wnd->Widget())
        return false;
    const bool wasVisible = wnd->Widget()->isVisible();
    wnd->Widget()->setVisible(cmdShow != SW_HIDE);
    // Returns the earlier visibility; every command other than SW_HIDE shows the window.
    return wasVisible;
}

bool SetWindowRgn(HWND wnd, HRGN rgn, bool redraw)
{
    if (!IsWindow(wnd) || !wnd->Widget())
        return false;
    QWidget* w = wnd->Widget();
    if (rgn)
        w->setMask(rgn->R);
    else
        w->clearMask();
    if (redraw)
        w->update();
    return true;
}

bool SetLayeredWindowAttributes(HWND wnd, COLORREF, BYTE alpha, DWORD flags)
{
    if (!IsWindow(wnd) || !wnd->Widget())
        return false;
    // A colour key has no counterpart here; callers shape the window with SetWindowRgn instead.
    if (flags & LWA_ALPHA)
        wnd->Widget()->setWindowOpacity(alpha / 255.0);
    return true;
}

HWND GetFocus() { return IsWindow(gFocus) ? gFocus : nullptr; }

HWND SetFocus(HWND wnd)
{
    HWND old = GetFocus();
    // Focus moves only to a live window with a widget. Otherwise the previous focus stays and is
    // still returned.
    if (IsWindow(wnd) && wnd->Widget()) {
        wnd->Widget()->setFocus(Qt::OtherFocusReason);
        gFocus = wnd;
        WatchKeyInputOf(wnd);
    }
    return old;
}

void NoteFocusWindow(HWND wnd)
{
    // Records focus that the window system gave, without moving it. There is no IsWindow check
    // here, because GetFocus filters later.
    gFocus = wnd;
    WatchKeyInputOf(wnd);
}

HWND GetCapture() { return IsWindow(gCapture) ? gCapture : nullptr; }

HWND SetCapture(HWND wnd)
{
    HWND old = GetCapture();
    // The window losing capture is told, with the new owner in lParam. Setting capture to the same
    // window again sends nothing.
    if (old && old != wnd)
        old->DeliverMessage(WM_CAPTURECHANGED, 0, LPARAM(wnd));
    // A null handle or one that is not live clears capture.
    gCapture = IsWindow(wnd) ? wnd : nullptr;
    return old;
}

bool ReleaseCapture()
{
    HWND old = GetCapture();
    gCapture = nullptr;
    // The old owner is told only after capture is cleared, so a GetCapture inside its handler sees
    // none.
    if (old)
        old->DeliverMessage(WM_CAPTURECHANGED, 0, 0);
    return true;
}

// Makes no sound.
void MessageBeep(UINT) {}
