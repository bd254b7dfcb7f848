// Key presses and pointer moves and clicks made by the X server's test extension: they enter the
// server as the keyboard's and the mouse's do, go to the window that has the X input focus (or
// the pointer grab, or the window under the pointer) and wait in the program's queue like input
// given while the program is busy. The requests go on a connection of the test's own.
#pragma once

#include "support/EventWait.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <algorithm>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace testsupport {

// Key symbols of the keys tests press by name.
namespace xkey {
constexpr xcb_keysym_t BackSpace = 0xff08, Tab = 0xff09, Return = 0xff0d, Escape = 0xff1b, Home = 0xff50,
                       Left = 0xff51, Up = 0xff52, Right = 0xff53, Down = 0xff54, End = 0xff57, Delete = 0xffff,
                       ShiftL = 0xffe1, ControlL = 0xffe3;
}

class TServerTestInput {
public:
    // On the server of the display named (the program's own, DISPLAY, without a name).
    explicit TServerTestInput(const QByteArray& Display = qgetenv("DISPLAY"))
    {
        FConnection = xcb_connect(Display.isEmpty() ? nullptr : Display.constData(), nullptr);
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
    ~TServerTestInput() { xcb_disconnect(FConnection); }
    TServerTestInput(const TServerTestInput&) = delete;
    TServerTestInput& operator=(const TServerTestInput&) = delete;

    bool Available() const { return FOpcode != 0; }

protected:
    // The extension's FakeInput request: type, key or button, the current time, no root, the
    // screen position (pointer moves only).
    void Fake(uint8_t Type, uint8_t Detail, QPoint At = QPoint())
    {
        uint8_t request[36] = {};
        request[1] = 2;   // FakeInput
        request[4] = Type;
        request[5] = Detail;
        const int16_t x = int16_t(At.x()), y = int16_t(At.y());
        std::memcpy(request + 24, &x, 2);
        std::memcpy(request + 26, &y, 2);
        iovec parts[4];
        parts[2].iov_base = request;
        parts[2].iov_len = sizeof request;
        parts[3].iov_base = nullptr;
        parts[3].iov_len = 0;
        xcb_protocol_request_t info = {1, nullptr, FOpcode, 1};
        xcb_send_request(FConnection, 0, parts + 2, &info);
    }
    // Back once the server has made what was asked before.
    void Sync() { std::free(xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr)); }

    xcb_connection_t* FConnection = nullptr;
    uint8_t FOpcode = 0;
};

class TServerKeyboard : public TServerTestInput {
public:
    using TServerTestInput::TServerTestInput;

    // The key that makes the symbol (an X key symbol: a Latin letter is its lower-case code), or 0.
    xcb_keycode_t KeyCodeOf(xcb_keysym_t Sym)
    {
        return FirstKey(false, [Sym](const xcb_keysym_t* Syms, int Per) {
            for (int i = 0; i < Per; ++i)
                if (Syms[i] == Sym)
                    return true;
            return false;
        });
    }

    // The key that types the character: a digit, a lower-case Latin letter, a Cyrillic one ... A
    // character no key makes is put on a key that makes nothing, as a second layout would; the
    // server tells the program of the new mapping before any press of that key. 0 when no key is
    // free.
    xcb_keycode_t KeyCodeOfChar(char16_t Ch)
    {
        const xcb_keysym_t sym = Ch >= 0x20 && Ch < 0x7f ? xcb_keysym_t(Ch) : 0x01000000u | Ch;
        if (xcb_keycode_t code = KeyCodeOf(sym))
            return code;
        const xcb_keycode_t free = FirstKey(true, [](const xcb_keysym_t* Syms, int Per) {
            for (int i = 0; i < Per; ++i)
                if (Syms[i] != 0)
                    return false;
            return true;
        });
        if (free) {
            xcb_change_keyboard_mapping(FConnection, 1, free, 1, &sym);
            Sync();
        }
        return free;
    }

    // The key that makes the symbol and whether Shift must be held for it; key 0 when none does.
    std::pair<xcb_keycode_t, bool> KeyAndShiftOf(xcb_keysym_t Sym)
    {
        const xcb_setup_t* setup = xcb_get_setup(FConnection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto cookie = xcb_get_keyboard_mapping(FConnection, setup->min_keycode, uint8_t(count));
        std::pair<xcb_keycode_t, bool> found{0, false};
        if (auto* reply = xcb_get_keyboard_mapping_reply(FConnection, cookie, nullptr)) {
            const int per = reply->keysyms_per_keycode;
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
            // the unshifted place first: a symbol on both levels of different keys needs no Shift
            for (int level = 0; level < std::min(per, 2) && !found.first; ++level)
                for (int k = 0; k < count && !found.first; ++k)
                    if (syms[k * per + level] == Sym)
                        found = {xcb_keycode_t(setup->min_keycode + k), level == 1};
            std::free(reply);
        }
        return found;
    }

    // Types the characters, each on the key that makes it (a Cyrillic letter or another one no
    // key makes is put on a free key), holding Shift where a character needs it. False, with
    // nothing typed, when a character has no key.
    bool Type(const QString& Text)
    {
        const xcb_keycode_t shift = KeyCodeOf(xkey::ShiftL);
        std::vector<std::pair<xcb_keycode_t, bool>> keys;
        for (const QChar c : Text) {
            auto k = c.unicode() < 256 ? KeyAndShiftOf(c.unicode()) : std::pair<xcb_keycode_t, bool>{0, false};
            if (!k.first)
                k = {KeyCodeOfChar(c.unicode()), false};
            if (!k.first || (k.second && !shift))
                return false;
            keys.push_back(k);
        }
        for (const auto& [code, shifted] : keys)
            if (shifted)
                Click(code, {shift});
            else
                Click(code);
        return true;
    }

    // A press and a release of the key while the Held keys (Control, Shift ...) are down; back
    // once the server has made them all.
    void Click(xcb_keycode_t Code, std::initializer_list<xcb_keycode_t> Held = {})
    {
        for (xcb_keycode_t h : Held)
            Fake(XCB_KEY_PRESS, h);
        Fake(XCB_KEY_PRESS, Code);
        Fake(XCB_KEY_RELEASE, Code);
        for (auto h = std::rbegin(Held); h != std::rend(Held); ++h)
            Fake(XCB_KEY_RELEASE, *h);
        Sync();
    }

    // A key held down (Shift under a wheel turn ...) and let go again; each back once made.
    void Down(xcb_keycode_t Code)
    {
        Fake(XCB_KEY_PRESS, Code);
        Sync();
    }
    void Up(xcb_keycode_t Code)
    {
        Fake(XCB_KEY_RELEASE, Code);
        Sync();
    }

    // The keys that type Text, then Enter; none when a character has no key and none is free.
    std::vector<xcb_keycode_t> KeysOfTextAndEnter(const QString& Text)
    {
        std::vector<xcb_keycode_t> keys;
        for (QChar c : Text)
            keys.push_back(KeyCodeOfChar(c.unicode()));
        keys.push_back(KeyCodeOf(0xff0d));
        for (xcb_keycode_t k : keys)
            if (k == 0)
                return {};
        return keys;
    }

    // The keys pressed one by one, Gap ms apart; with 0 all at once, so that the later ones wait
    // in the program's queue while it handles the first.
    void Type(const std::vector<xcb_keycode_t>& Keys, int Gap)
    {
        for (xcb_keycode_t k : Keys) {
            Click(k);
            if (Gap)
                WaitEvents(Gap);
        }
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
    // The first key (from the highest code down when Backwards) whose symbols Match takes, or 0.
    template <class F> xcb_keycode_t FirstKey(bool Backwards, F&& Match)
    {
        const xcb_setup_t* setup = xcb_get_setup(FConnection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto cookie = xcb_get_keyboard_mapping(FConnection, setup->min_keycode, uint8_t(count));
        xcb_keycode_t code = 0;
        if (auto* reply = xcb_get_keyboard_mapping_reply(FConnection, cookie, nullptr)) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
            const int per = reply->keysyms_per_keycode;
            for (int n = 0; n < count && !code; ++n) {
                const int k = Backwards ? count - 1 - n : n;
                if (Match(syms + k * per, per))
                    code = xcb_keycode_t(setup->min_keycode + k);
            }
            std::free(reply);
        }
        return code;
    }
};

class TServerPointer : public TServerTestInput {
public:
    using TServerTestInput::TServerTestInput;

    // The left button pressed and let go Times times in a row (twice: a double click) at a point
    // of the screen; back once the server has made it all.
    void Click(QPoint At, int Times = 1)
    {
        Fake(XCB_MOTION_NOTIFY, 0, At);
        for (int i = 0; i < Times; ++i) {
            Fake(XCB_BUTTON_PRESS, 1);
            Fake(XCB_BUTTON_RELEASE, 1);
        }
        Sync();
    }
    // A drag in parts: the button (1 left, 3 right) pressed at a point, the pointer moved with it
    // held, the button let go; each back once the server has made it.
    void Press(QPoint At, uint8_t Button = 1)
    {
        Fake(XCB_MOTION_NOTIFY, 0, At);
        Fake(XCB_BUTTON_PRESS, Button);
        Sync();
    }
    void MoveTo(QPoint At)
    {
        Fake(XCB_MOTION_NOTIFY, 0, At);
        Sync();
    }
    void Release(uint8_t Button = 1)
    {
        Fake(XCB_BUTTON_RELEASE, Button);
        Sync();
    }

    // Press, moves along Path and release at its last point, in one go: a drag.
    void Drag(QPoint From, std::initializer_list<QPoint> Path)
    {
        Press(From);
        for (QPoint p : Path)
            MoveTo(p);
        Release();
    }

    // Notches of the wheel at a point of the screen: away from the user when Up, else towards.
    void Wheel(QPoint At, bool Up, int Notches = 1)
    {
        Fake(XCB_MOTION_NOTIFY, 0, At);
        for (int i = 0; i < Notches; ++i) {
            Fake(XCB_BUTTON_PRESS, Up ? 4 : 5);
            Fake(XCB_BUTTON_RELEASE, Up ? 4 : 5);
        }
        Sync();
    }
};

}  // namespace testsupport
