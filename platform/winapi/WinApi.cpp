// Rectangles, colours, fixed metrics and key state.
#include "Windows.h"

#include <QCursor>
#include <QGuiApplication>
#include <algorithm>
#include <array>
#include <cmath>

// Right and Bottom are exclusive edges, so a rectangle with zero or negative width or height is
// empty.
bool IsRectEmpty(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

bool IntersectRect(TRect& dst, const TRect& a, const TRect& b)
{
    // The overlap takes the larger left and top and the smaller right and bottom: (0,0,10,10) and
    // (5,5,20,20) give (5,5,10,10). Disjoint inputs give an inverted rectangle, which is reported
    // as empty and zeroed.
    TRect r(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom));
    if (IsRectEmpty(r)) {
        dst = TRect();
        return false;
    }
    dst = r;
    return true;
}

bool UnionRect(TRect& dst, const TRect& a, const TRect& b)
{
    // Empty inputs are skipped, so an empty rectangle never stretches the union towards its own
    // corners.
    const bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
    if (ea && eb) {
        dst = TRect();
        return false;
    }
    if (ea) {
        dst = b;
        return true;
    }
    if (eb) {
        dst = a;
        return true;
    }
    dst = TRect(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom));
    return true;
}

bool OffsetRect(TRect& r, int dx, int dy)
{
    r.Left += dx; r.Right += dx; r.Top += dy; r.Bottom += dy;
    return true;
}

bool InflateRect(TRect& r, int dx, int dy)
{
    r.Left -= dx; r.Right += dx; r.Top -= dy; r.Bottom += dy;
    return true;
}

bool PtInRect(const TRect& r, TPoint p) { return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom; }
bool SetRect(TRect& r, int l, int t, int rr, int b) { r = TRect(l, t, rr, b); return true; }
bool SetRectEmpty(TRect& r) { r = TRect(); return true; }
bool EqualRect(const TRect& a, const TRect& b) { return a == b; }
bool CopyRect(TRect& dst, const TRect& src) { dst = src; return true; }

bool SubtractRect(TRect& dst, const TRect& a, const TRect& b)
{
    // Only a whole side can be cut away; otherwise a stays.
    TRect i;
    // dst starts as a copy of a, so when nothing can be cut away the result is a itself.
    dst = a;
    if (!IntersectRect(i, a, b)) {
        return !IsRectEmpty(dst);
    }
    // b spans all of a's height and touches its left or right side, so that side moves. For
    // example, a = (0,0,10,10) and b = (0,0,4,10) give (4,0,10,10), while a b in the middle leaves
    // a whole.
    if (i.Top == a.Top && i.Bottom == a.Bottom) {
        if (i.Left == a.Left) dst.Left = i.Right;
        else if (i.Right == a.Right) dst.Right = i.Left;
    } else if (i.Left == a.Left && i.Right == a.Right) {
        if (i.Top == a.Top) dst.Top = i.Bottom;
        else if (i.Bottom == a.Bottom) dst.Bottom = i.Top;
    }
    // When b covers all of a, nothing is left; the result is zeroed and false is returned.
    if (IsRectEmpty(dst)) {
        dst = TRect();
        return false;
    }
    return true;
}

int MulDiv(int number, int numerator, int denominator)
{
    // A zero denominator gives -1 instead of dividing.
    if (denominator == 0)
        return -1;
    // The product is formed in 64 bits, so number times numerator cannot overflow before the
    // division. For example, MulDiv(7,1,2) gives p = 7, q = 3 and rem = 1; since 2·1 ≥ 2, q
    // becomes 4, and MulDiv(-7,1,2) gives -4.
    const int64_t p = int64_t(number) * numerator;
    int64_t q = p / denominator;
    const int64_t rem = p % denominator;
    // Rounded half away from zero.
    if (2 * std::llabs(rem) >= std::llabs(int64_t(denominator)))
        q += ((p < 0) != (denominator < 0)) ? -1 : 1;
    return int(q);
}

// ---- colours ----
namespace {
// One colour per system colour index, in index order; lookups read the mutable copy below, not
// this table.
constexpr std::array<COLORREF, SYS_COLOR_COUNT> kClassicColors = {
    RGB(212, 208, 200), // scroll bar
    RGB(58, 110, 165),  // desktop
    RGB(10, 36, 106),   // active caption
    RGB(128, 128, 128), // inactive caption
    RGB(212, 208, 200), // menu
    RGB(255, 255, 255), // window
    RGB(0, 0, 0),       // window frame
    RGB(0, 0, 0),       // menu text
    RGB(0, 0, 0),       // window text
    RGB(255, 255, 255), // caption text
    RGB(212, 208, 200), // active border
    RGB(212, 208, 200), // inactive border
    RGB(128, 128, 128), // app workspace
    RGB(10, 36, 106),   // highlight
    RGB(255, 255, 255), // highlight text
    RGB(212, 208, 200), // button face
    RGB(128, 128, 128), // button shadow
    RGB(128, 128, 128), // grey text
    RGB(0, 0, 0),       // button text
    RGB(212, 208, 200), // inactive caption text
    RGB(255, 255, 255), // button highlight
    RGB(64, 64, 64),    // 3D dark shadow
    RGB(212, 208, 200), // 3D light
    RGB(0, 0, 0),       // info text
    RGB(255, 255, 225), // info background
    RGB(181, 181, 181), // (unused)
    RGB(0, 0, 128),     // hot light
    RGB(166, 202, 240), // gradient active caption
    RGB(192, 192, 192), // gradient inactive caption
    RGB(10, 36, 106),   // menu highlight
    RGB(212, 208, 200), // menu bar
};
// The copy that SetSysColorForTesting changes and ResetSysColors restores from the table.
std::array<COLORREF, SYS_COLOR_COUNT> gSysColors = kClassicColors;
}

COLORREF GetSysColor(int index)
{
    if (index < 0 || index >= SYS_COLOR_COUNT)
        return 0;
    return gSysColors[size_t(index)];
}

COLORREF SetSysColorForTesting(int index, COLORREF value)
{
    if (index < 0 || index >= SYS_COLOR_COUNT)
        return 0;
    // The new colour goes in and the replaced one comes back, so a test can put it back later. An
    // index out of range changes nothing and gives 0.
    std::swap(gSysColors[size_t(index)], value);
    return value;
}

void ResetSysColors() { gSysColors = kClassicColors; }

namespace {
// Bit 40 marks a brush handle as a packed solid colour; it lies far above the 24 colour bits.
constexpr HBRUSH kSolidTag = HBRUSH(1) << 40;
}

// Only the low 24 bits of the colour are kept, so the colour can never set the tag bit.
HBRUSH CreateSolidBrush(COLORREF c) { return kSolidTag | HBRUSH(c & 0xFFFFFF); }
HBRUSH GetSysColorBrush(int index) { return CreateSolidBrush(GetSysColor(index)); }
COLORREF BrushColor(HBRUSH b)
{
    if (b & kSolidTag)
        return COLORREF(b & 0xFFFFFF);
    // Untagged values from 1 to SYS_COLOR_COUNT are read as a system colour index plus one; handle
    // 6, for example, gives GetSysColor(5). Anything else gives black (0).
    if (b >= 1 && b <= HBRUSH(SYS_COLOR_COUNT))
        return GetSysColor(int(b) - 1);
    return 0;
}
// Brush handles hold no resources here, so deleting always succeeds and does nothing.
bool DeleteObject(HGDIOBJ) { return true; }

// ---- metrics ----
int GetSystemMetrics(int index)
{
    // Constant values for a single 1920 by 1080 screen, independent of the actual display; any
    // index not listed gives 0.
    switch (index) {
    case SM_CXSCREEN: case SM_CXFULLSCREEN: case SM_CXVIRTUALSCREEN: return 1920;
    case SM_CYSCREEN: case SM_CYVIRTUALSCREEN: return 1080;
    case SM_CYFULLSCREEN: return 1017;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return 17;
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXPADDEDBORDER: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CXSMSIZE: case SM_CYSMSIZE: return 16;   // small caption buttons
    case SM_CYMENU: return 20;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CXMIN: return 136;
    case SM_CYMIN: return 39;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_CXMENUCHECK: case SM_CYMENUCHECK: return 13;
    case SM_MOUSEWHEELPRESENT: return 1;
    case SM_CMONITORS: return 1;
    case SM_SWAPBUTTON: return 0;
    default: return 0;
    }
}

UINT GetDoubleClickTime() { return 500; }

// ---- keys ----
namespace {
// Key state is only what input code reports through SetKeyStateForInput, indexed by virtual-key
// code; every key starts up.
std::array<bool, 256> gKeyDown{};
}

void SetKeyStateForInput(int vk, bool down)
{
    if (vk >= 0 && vk < 256)
        gKeyDown[size_t(vk)] = down;
}

int16_t GetKeyState(int vk)
{
    if (vk < 0 || vk >= 256)
        return 0;
    // Only the high "down" bit is ever set; the low toggle bit is always 0.
    return gKeyDown[size_t(vk)] ? int16_t(0x8000) : 0;
}

// The async query reads the same recorded table, so it never differs from GetKeyState.
int16_t GetAsyncKeyState(int vk) { return GetKeyState(vk); }

bool GetCursorPos(TPoint& p)
{
    // Without a GUI application there is no cursor to ask, so the point is zeroed and false is
    // returned.
    if (!qGuiApp) {
        p = TPoint();
        return false;
    }
    const QPoint q = QCursor::pos();
    p = TPoint(q.x(), q.y());
    return true;
}

bool SetCursorPos(int x, int y)
{
    if (!qGuiApp)
        return false;
    QCursor::setPos(x, y);
    return true;
}
