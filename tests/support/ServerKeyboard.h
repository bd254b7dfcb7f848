// Key presses made by the X server's test extension: they enter the server as the keyboard's
// do, go to the window that has the X input focus and wait in the program's queue like keys
// typed while the program is busy. The requests go on a connection of the test's own.
#pragma once

#include <QByteArray>

#include <cstdlib>
#include <cstring>
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace testsupport {

class TServerKeyboard {
public:
    TServerKeyboard()
    {
        const QByteArray display = qgetenv("DISPLAY");
        FConnection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
        if (xcb_connection_has_error(FConnection))
            return;
        static const char name[] = "XTEST";
        auto cookie = xcb_query_extension(FConnection, sizeof name - 1, name);
        if (auto* reply = xcb_query_extension_reply(FConnection, cookie, nullptr)) {
            if (reply->present)
                FOpcode = reply->major_opcode;
            std::free(reply);
        }
    }
    ~TServerKeyboard() { xcb_disconnect(FConnection); }
    TServerKeyboard(const TServerKeyboard&) = delete;
    TServerKeyboard& operator=(const TServerKeyboard&) = delete;

    bool Available() const { return FOpcode != 0; }

    // The key that makes the symbol (an X key symbol: a Latin letter is its lower-case code), or 0.
    xcb_keycode_t KeyCodeOf(xcb_keysym_t Sym)
    {
        const xcb_setup_t* setup = xcb_get_setup(FConnection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto cookie = xcb_get_keyboard_mapping(FConnection, setup->min_keycode, uint8_t(count));
        xcb_keycode_t code = 0;
        if (auto* reply = xcb_get_keyboard_mapping_reply(FConnection, cookie, nullptr)) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
            for (int i = 0; i < count * reply->keysyms_per_keycode && !code; ++i)
                if (syms[i] == Sym)
                    code = xcb_keycode_t(setup->min_keycode + i / reply->keysyms_per_keycode);
            std::free(reply);
        }
        return code;
    }

    // A press and a release of the key; back once the server has made both.
    void Click(xcb_keycode_t Code)
    {
        Fake(XCB_KEY_PRESS, Code);
        Fake(XCB_KEY_RELEASE, Code);
        std::free(xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
    }

    // The window that has the X input focus.
    xcb_window_t FocusWindow()
    {
        xcb_window_t w = 0;
        if (auto* reply = xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr)) {
            w = reply->focus;
            std::free(reply);
        }
        return w;
    }

private:
    // The extension's FakeInput request: type, key, the current time, no root, no position.
    void Fake(uint8_t Type, xcb_keycode_t Code)
    {
        uint8_t request[36] = {};
        request[1] = 2;   // FakeInput
        request[4] = Type;
        request[5] = Code;
        iovec parts[4];
        parts[2].iov_base = request;
        parts[2].iov_len = sizeof request;
        parts[3].iov_base = nullptr;
        parts[3].iov_len = 0;
        xcb_protocol_request_t info = {1, nullptr, FOpcode, 1};
        xcb_send_request(FConnection, 0, parts + 2, &info);
    }

    xcb_connection_t* FConnection = nullptr;
    uint8_t FOpcode = 0;
};

}  // namespace testsupport
