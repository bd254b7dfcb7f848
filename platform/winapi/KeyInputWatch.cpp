// Key presses the X server holds for the program while the program is busy.
//
// The toolkit reads the program's X connection on a thread of its own and keeps what it read
// in a queue nobody else can look into; the UI thread converts it only when it gets back to
// the event loop. So a second connection of our own selects key presses on the windows that
// take the keyboard and sees each press as the server sends it out, and a native event filter
// on the toolkit's connection notes each press the UI thread takes. A press seen later than
// the last one taken is still waiting.
#include "WinUser.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdlib>
#include <vector>
#include <xcb/xcb.h>

namespace {

// X key symbols of the keys a caller may look for, and their virtual keys.
Word VirtualKeyOfKeySym(uint32_t sym)
{
    if (sym >= 'a' && sym <= 'z')
        return Word(sym - 'a' + 'A');
    if ((sym >= 'A' && sym <= 'Z') || (sym >= '0' && sym <= '9'))
        return Word(sym);
    switch (sym) {
    case 0x20: return VK_SPACE;
    case 0xff08: return VK_BACK;
    case 0xff09: return VK_TAB;
    case 0xff0d: return VK_RETURN;
    case 0xff1b: return VK_ESCAPE;
    case 0xff51: return VK_LEFT;
    case 0xff52: return VK_UP;
    case 0xff53: return VK_RIGHT;
    case 0xff54: return VK_DOWN;
    case 0xffff: return VK_DELETE;
    default: return 0;
    }
}

// Server times wrap after 49 days: compared as a signed distance.
bool Later(uint32_t a, uint32_t b) { return int32_t(a - b) > 0; }

class TKeyInputWatch final : public QAbstractNativeEventFilter {
public:
    // The watch of the running application, made on first use; none off X.
    static TKeyInputWatch* Get()
    {
        if (!FInstance && qApp && QGuiApplication::platformName() == QLatin1String("xcb"))
            FInstance = new TKeyInputWatch;
        return FInstance && FInstance->FConnection ? FInstance : nullptr;
    }

    ~TKeyInputWatch() override
    {
        delete FNotifier;
        if (FConnection)
            xcb_disconnect(FConnection);
    }

    void Watch(QWidget* Widget)
    {
        QWidget* top = Widget ? Widget->window() : nullptr;
        if (!top || !top->windowHandle() || !top->internalWinId())
            return;
        // Our own selection on the window: the toolkit's is untouched.
        const uint32_t mask = XCB_EVENT_MASK_KEY_PRESS;
        xcb_change_window_attributes(FConnection, xcb_window_t(top->internalWinId()), XCB_CW_EVENT_MASK, &mask);
        xcb_flush(FConnection);
    }

    bool Pending(Word* VirtualKey)
    {
        // A search asks between every two rows, and each read of the connection is a system
        // call: the server is read at most every 2 ms, which no typist outpaces.
        const auto now = std::chrono::steady_clock::now();
        if (now - FDrained >= std::chrono::milliseconds(2)) {
            FDrained = now;
            Drain();
        }
        const bool pending = FSeenAny && (!FTakenAny || Later(FSeen, FTaken));
        if (pending && VirtualKey)
            *VirtualKey = VirtualKeyOf(FSeenCode);
        return pending;
    }

    // Reads what the server sent to our connection, so that nothing piles up there while
    // nobody asks.
    void Drain()
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(FConnection)) {
            if ((e->response_type & ~0x80) == XCB_KEY_PRESS) {
                const auto* k = reinterpret_cast<const xcb_key_press_event_t*>(e);
                if (!FSeenAny || !Later(FSeen, k->time)) {
                    FSeen = k->time;
                    FSeenCode = k->detail;
                    FSeenAny = true;
                }
            }
            std::free(e);
        }
    }

    bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override
    {
        if (Type != "xcb_generic_event_t")
            return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(Message);
        if ((e->response_type & ~0x80) == XCB_KEY_PRESS) {
            const uint32_t time = reinterpret_cast<const xcb_key_press_event_t*>(e)->time;
            if (!FTakenAny || !Later(FTaken, time)) {
                FTaken = time;
                FTakenAny = true;
            }
        }
        return false;
    }

private:
    TKeyInputWatch()
    {
        const QByteArray display = qgetenv("DISPLAY");
        xcb_connection_t* c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return;
        }
        FConnection = c;
        QCoreApplication::instance()->installNativeEventFilter(this);
        // Woken only when the server writes to us, that is when a key is pressed.
        FNotifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read);
        QObject::connect(FNotifier, &QSocketNotifier::activated, [this] { Drain(); });
        // The watch goes with the application (a test process may make another).
        QObject::connect(qApp, &QObject::destroyed, [] {
            delete FInstance;
            FInstance = nullptr;
        });
    }

    Word VirtualKeyOf(xcb_keycode_t Code)
    {
        if (FKeySyms.empty()) {
            const xcb_setup_t* setup = xcb_get_setup(FConnection);
            FMinCode = setup->min_keycode;
            auto cookie = xcb_get_keyboard_mapping(FConnection, setup->min_keycode,
                                                   uint8_t(setup->max_keycode - setup->min_keycode + 1));
            if (auto* reply = xcb_get_keyboard_mapping_reply(FConnection, cookie, nullptr)) {
                FPerCode = reply->keysyms_per_keycode;
                const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
                FKeySyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply));
                std::free(reply);
            }
        }
        const size_t at = size_t(Code - FMinCode) * FPerCode;
        return Code >= FMinCode && FPerCode > 0 && at < FKeySyms.size() ? VirtualKeyOfKeySym(FKeySyms[at]) : 0;
    }

    static inline TKeyInputWatch* FInstance = nullptr;
    xcb_connection_t* FConnection = nullptr;
    QSocketNotifier* FNotifier = nullptr;
    bool FSeenAny = false, FTakenAny = false;
    uint32_t FSeen = 0, FTaken = 0;
    std::chrono::steady_clock::time_point FDrained;
    xcb_keycode_t FSeenCode = 0;
    std::vector<xcb_keysym_t> FKeySyms;
    xcb_keycode_t FMinCode = 0;
    int FPerCode = 0;
};

}  // namespace

void WatchKeyInputOf(HWND wnd)
{
    if (!IsWindow(wnd))
        return;
    if (TKeyInputWatch* watch = TKeyInputWatch::Get())
        watch->Watch(wnd->Widget());
}

bool WindowSystemKeyPending(Word* VirtualKey)
{
    TKeyInputWatch* watch = TKeyInputWatch::Get();
    return watch && watch->Pending(VirtualKey);
}
