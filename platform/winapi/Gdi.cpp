// Device contexts over QPainter: state, regions, pixel-exact primitives, blits and text output.
#include "DCGuards.h"
#include "DeviceContext.h"
#include "NumberText.h"
#include "TextBoxes.h"
#include "PageRecording.h"

#include <QGlyphRun>
#include <QPaintEngine>
#include <QGuiApplication>
#include <QHash>
#include <QPaintDevice>
#include <QScreen>
#include <QPolygon>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <mutex>

// Emulates a GDI-style drawing interface on top of QPainter: each HDC__ holds a painter (borrowed
// or owned), an optional target image or recording device, device capabilities and a DCState S
// that SaveDC and RestoreDC copy whole. Logical coordinates pass through the mapping mode, the
// window and viewport extents and origins, and an optional right-to-left mirror (DX, DevRect)
// before they reach device pixels, where fills, lines and frames are drawn as pixel rectangles or
// single points. Clip regions are kept in device pixels in S.Clip and handed to the painter by
// ApplyClip whenever they change or the painter's clip may have been disturbed. Text output places
// strings by the selected alignment, with a cached path that measures and draws runs of digits and
// separators from per-font advance tables. Metafile contexts paint into a recording device whose
// page is later replayed, scaled into a rectangle.
QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

HDC__::HDC__() = default;
HDC__::~HDC__() = default;

// Moves the context onto a new sub-area of its device. The painter is translated by the change of
// the area's top-left corner. The clip is shifted back by the same amount and cut to the area's
// own rectangle, so afterwards there is always a clip.
void HDC__::SetArea(const QRect& area)
{
    // Example: moving from an area at (0,0) to one at (10,5) gives by = (10,5), so a clip pixel at
    // (12,7) ends up at (2,5) in the new area's coordinates.
    const QPoint by = area.topLeft() - Area.topLeft();
    Area = area;
    Painter->translate(by);
    const QRect own(QPoint(0, 0), area.size());
    // With no clip before, the whole new area becomes the clip.
    S.Clip = S.HasClip ? S.Clip.translated(-by).intersected(own) : QRegion(own);
    S.HasClip = true;
    ApplyClip();
}

QSize HDC__::DeviceSize() const
{
    // The size is taken from the first source that is known: the sub-area, then the target image,
    // then the capabilities given at creation, then the painter's device, and (0,0) when none is
    // known.
    if (!Area.isNull())
        return Area.size();
    if (Image)
        return Image->size();
    if (Caps.HorzRes > 0 && Caps.VertRes > 0)
        return QSize(Caps.HorzRes, Caps.VertRes);
    if (Painter && Painter->device())
        return QSize(Painter->device()->width(), Painter->device()->height());
    return QSize(0, 0);
}

// Maps a logical x to a device pixel column. Under a right-to-left layout the column is mirrored
// across the device width.
int HDC__::DX(int x) const
{
    x = MapX(x);
    // Mirrors a pixel, not an edge: with width 100, column 10 becomes 89. DevRect mirrors edges
    // with w - x instead, so both land on the same pixels.
    if (S.Layout & LAYOUT_RTL)
        x = DeviceWidth() - 1 - x;
    return x;
}

// Turns a logical length, such as a pen width, into device pixels, never less than 1. When scaled,
// the two axis scales are averaged: a width of 1 with scales of 2 and -2 becomes lround(1 * (2 +
// 2) / 2) = 2.
int HDC__::DevLength(int n) const
{
    if (!S.Scaled)
        return std::max(1, n);
    return std::max(1, int(std::lround(n * (std::abs(ScaleX()) + std::abs(ScaleY())) / 2)));
}

// Scaled is true whenever the extents differ in either axis, including a sign flip alone such as
// (1,1) against (1,-1). The drawing paths use it to choose between plain offsets and scaling.
void HDC__::UpdateScaled() { S.Scaled = S.WinExt.cx != S.VpExt.cx || S.WinExt.cy != S.VpExt.cy; }

// Leaves a saved painter state on the stack with the origin at the mapped point and the absolute
// axis scales applied, so every call needs a matching restore on the painter.
void HDC__::BeginLogicalFrame(int x, int y)
{
    Painter->save();
    Painter->translate(DX(x), DY(y));
    if (S.Scaled)
        Painter->scale(std::abs(ScaleX()), std::abs(ScaleY()));
}

// Turns a logical rectangle into a device rectangle with exclusive right and bottom edges,
// normalised so that width and height are never negative.
QRect HDC__::DevRect(const TRect& r) const
{
    if (!S.Scaled) {
        if (IsRectEmpty(r))
            return QRect();
    } else if ((S.VpExt.cx < 0) == (S.WinExt.cx < 0) && (S.VpExt.cy < 0) == (S.WinExt.cy < 0) && IsRectEmpty(r)) {
        // An inverted rectangle is empty unless an axis of the mapping runs the other way.
        return QRect();
    }
    // Under a mapping that flips an axis (the fixed modes flip y), logical top maps below logical
    // bottom. The swaps below put the edges back in order.
    int l = MapX(r.Left), rr = MapX(r.Right), t = MapY(r.Top), b = MapY(r.Bottom);
    if (l > rr)
        std::swap(l, rr);
    if (t > b)
        std::swap(t, b);
    // Edges are mirrored as w - x. With width 100, the logical span [10,30) becomes [70,90), which
    // holds pixel 89, the mirror of pixel 10 under DX.
    if (S.Layout & LAYOUT_RTL) {
        const int w = DeviceWidth();
        const int nl = w - rr;
        rr = w - l;
        l = nl;
    }
    return QRect(l, t, rr - l, b - t);
}

// Needs a painter. It is called after every change of S.HasClip or S.Clip, and after anything that
// may have replaced the painter's clip, so the painter always matches the context.
void HDC__::ApplyClip()
{
    if (!Painter)
        return;
    if (S.HasClip)
        ClipPainterTo(S.Clip);
    else
        Painter->setClipping(false);
}

void HDC__::ClipPainterTo(const QRegion& Region, const QRect* Within)
{
    // A clip of one rectangle is handed over as a rectangle: the painter then makes no region of
    // it (the same pixels; texts and cells are clipped one by one).
    if (Region.rectCount() == 1)
        Painter->setClipRect(Within ? Region.boundingRect() & *Within : Region.boundingRect());
    else
        Painter->setClipRegion(Within ? Region.intersected(*Within) : Region);
}

// The font is handed to the painter only when FontApplied is false. Every place that changes
// S.Font, or sets the painter's font directly, clears the flag so that the next text call sets it
// again.
void HDC__::ApplyFont()
{
    if (!FontApplied && Painter) {
        Painter->setFont(S.Font);
        FontApplied = true;
    }
}

void HDC__::FillDev(const QRect& r, COLORREF c)
{
    if (Painter && !r.isEmpty())
        Painter->fillRect(r, ToQColor(c));
}

// Draws a line in the current pen from one logical point to another, leaving out the end point so
// that joined segments do not draw a shared vertex twice. A null pen draws nothing.
void HDC__::PixelLine(int x1, int y1, int x2, int y2)
{
    if (!Painter || S.PenStyle == PS_NULL)
        return;
    const QColor col = ToQColor(S.PenColor);
    const QPoint a(LineDX(x1), DY(y1)), b(LineDX(x2), DY(y2));
    // Wide pens go to the painter with the mapped width and the pen's cap and join. Only one-pixel
    // pens take the pixel-exact paths below.
    if (S.PenWidth > 1) {
        QPen pen(col, DevLength(S.PenWidth), Qt::SolidLine, S.PenEndCap, S.PenJoin);
        Painter->setPen(pen);
        Painter->setBrush(Qt::NoBrush);
        Painter->drawLine(a, b);
        return;
    }
    // In device pixels: horizontal and vertical lines as rectangles, others by Bresenham; the
    // last point is left out.
    if (a.y() == b.y()) {
        // A zero-length line draws no pixel.
        if (a.x() == b.x())
            return;
        // The end point is left out in either direction: from x = 2 to 5 fills columns 2 to 4;
        // from 5 to 2 fills columns 3 to 5.
        const int l = b.x() > a.x() ? a.x() : b.x() + 1, r = b.x() > a.x() ? b.x() : a.x() + 1;
        FillDev(QRect(l, a.y(), r - l, 1), S.PenColor);
        return;
    }
    if (a.x() == b.x()) {
        const int t = b.y() > a.y() ? a.y() : b.y() + 1, bt = b.y() > a.y() ? b.y() : a.y() + 1;
        FillDev(QRect(a.x(), t, 1, bt - t), S.PenColor);
        return;
    }
    // Integer Bresenham with a combined error term: dy is kept negative, and each step moves in x,
    // in y or in both, depending on twice the error.
    int dx = std::abs(b.x() - a.x()), sx = a.x() < b.x() ? 1 : -1;
    int dy = -std::abs(b.y() - a.y()), sy = a.y() < b.y() ? 1 : -1;
    int err = dx + dy;
    int x = a.x(), y = a.y();
    Painter->setPen(col);
    // The loop stops on reaching b before drawing it, which leaves out the end point as the
    // horizontal and vertical cases do.
    while (!(x == b.x() && y == b.y())) {
        Painter->drawPoint(x, y);
        const int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x += sx; }
        if (e2 <= dx) { err += dx; y += sy; }
    }
}

// ---- contexts ----
namespace {
// Counts contexts created and not yet deleted. Every creator increments it and DeleteDC decrements
// it; LiveDCCount reads it.
std::atomic<int> liveDCs{0};
}

int LiveDCCount()
{
    return liveDCs.load();
}

namespace {
// The system font, 11 pixels at 96 pixels per inch, sized for the context's resolution.
void SetDefaultFont(HDC dc)
{
    // Example: at 192 pixels per inch the pixel size is 11 * 192 / 96 = 22. With no resolution
    // known the size floors at 1.
    dc->S.Font = QFont(QStringLiteral("DejaVu Sans"));
    dc->S.Font.setPixelSize(std::max(1, MulDiv(11, dc->Caps.PixelsPerInchY, 96)));
    dc->ResetMetrics();
    dc->FontApplied = false;
}
}

// Wraps a painter owned by the caller; DeleteDC leaves it alone. The current clip state is pushed
// at once, and there is no target image, so GetPixel and image blits from this context fail.
HDC CreateDCForPainter(QPainter* painter)
{
    auto* dc = new HDC__;
    ++liveDCs;
    dc->Painter = painter;
    SetDefaultFont(dc);
    if (painter)
        dc->ApplyClip();
    return dc;
}

// The context owns the painter on the caller's image and begins painting on it here. The image
// must outlive the context, and DeleteDC ends the painter before freeing it.
HDC CreateDCForImage(QImage* image)
{
    auto* dc = new HDC__;
    ++liveDCs;
    dc->Image = image;
    // Capabilities stay at their defaults here, so DeviceSize falls back to the image size.
    dc->OwnPainter = std::make_unique<QPainter>(image);
    dc->Painter = dc->OwnPainter.get();
    SetDefaultFont(dc);
    return dc;
}

HDC CreateDCForDevice(QPainter* painter, const TDeviceCaps& caps)
{
    auto* dc = new HDC__;
    ++liveDCs;
    dc->Painter = painter;
    dc->Caps = caps;
    SetDefaultFont(dc);
    if (painter)
        dc->ApplyClip();
    return dc;
}

// A null context is ignored. The owned painter is ended first so that its device is released
// before the context goes away.
void DeleteDC(HDC dc)
{
    if (!dc)
        return;
    if (dc->OwnPainter && dc->OwnPainter->isActive())
        dc->OwnPainter->end();
    delete dc;
    --liveDCs;
}

// Fills in any capability given as zero or less: the resolution falls back to the device size, and
// the physical page to that size plus the printable offset on both sides.
TDeviceCaps DCDeviceCaps(HDC dc)
{
    TDeviceCaps c = dc->Caps;
    if (c.HorzRes <= 0)
        c.HorzRes = dc->DeviceWidth();
    if (c.VertRes <= 0)
        c.VertRes = dc->DeviceHeight();
    // Example: a horizontal resolution of 4800 with an offset of 100 gives a physical width of
    // 4800 + 2 * 100 = 5000.
    if (c.PhysicalWidth <= 0)
        c.PhysicalWidth = c.HorzRes + 2 * c.PhysicalOffsetX;
    if (c.PhysicalHeight <= 0)
        c.PhysicalHeight = c.VertRes + 2 * c.PhysicalOffsetY;
    return c;
}

// Answers the usual capability indices from the filled-in capabilities. Unknown indices, or a null
// context, give 0.
int GetDeviceCaps(HDC dc, int index)
{
    if (!dc)
        return 0;
    const TDeviceCaps c = DCDeviceCaps(dc);
    switch (index) {
    case TECHNOLOGY: return c.Technology;
    // Millimetres from pixels: 1920 pixels at 96 per inch gives 1920 * 254 / 960 = 508.
    case HORZSIZE: return MulDiv(c.HorzRes, 254, c.PixelsPerInchX * 10);
    case VERTSIZE: return MulDiv(c.VertRes, 254, c.PixelsPerInchY * 10);
    case HORZRES: return c.HorzRes;
    case VERTRES: return c.VertRes;
    // Colour depth, colour count and planes are fixed answers for a true-colour device, whatever
    // the target.
    case BITSPIXEL: return 32;
    case NUMCOLORS: return -1;
    case PLANES: return 1;
    case LOGPIXELSX: return c.PixelsPerInchX;
    case LOGPIXELSY: return c.PixelsPerInchY;
    case PHYSICALWIDTH: return c.PhysicalWidth;
    case PHYSICALHEIGHT: return c.PhysicalHeight;
    case PHYSICALOFFSETX: return c.PhysicalOffsetX;
    case PHYSICALOFFSETY: return c.PhysicalOffsetY;
    default: return 0;
    }
}

QPainter* DCPainter(HDC dc) { return dc ? dc->Painter : nullptr; }
QImage* DCImage(HDC dc) { return dc ? dc->Image : nullptr; }

// The recorder receives a one-line text for each recorded call, such as FillRect, Rectangle,
// LineTo or TextOut. Record is called only when a recorder is set.
void SetDCRecorder(HDC dc, std::function<void(const QString&)> recorder) { dc->Recorder = std::move(recorder); }

namespace {
QString RectText(const TRect& r) { return QStringLiteral("%1,%2,%3,%4").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom); }
// Formats a colour as six upper-case hex digits after a dollar sign: 0x0000FF gives "$0000FF".
QString ColText(COLORREF c) { return QStringLiteral("$%1").arg(c, 6, 16, QLatin1Char('0')).toUpper(); }
}

// Pushes a copy of the whole state, clip and mapping included, and returns the new depth, which is
// the number to hand to RestoreDC.
int SaveDC(HDC dc)
{
    dc->Saved.push_back(dc->S);
    return int(dc->Saved.size());
}

// Restores a saved state and drops it together with every state saved after it. Fails on an empty
// stack or a number out of range.
bool RestoreDC(HDC dc, int saved)
{
    if (dc->Saved.empty())
        return false;
    // A negative number counts back from the top: with three states saved, -1 becomes 3 (the
    // latest) and -3 becomes 1.
    if (saved < 0)
        saved = int(dc->Saved.size()) + 1 + saved;
    if (saved < 1 || saved > int(dc->Saved.size()))
        return false;
    // Restoring number 1 empties the stack. The font, metrics and clip are then all set again from
    // the restored state.
    dc->S = dc->Saved[size_t(saved - 1)];
    dc->Saved.resize(size_t(saved - 1));
    dc->ResetMetrics();
    dc->FontApplied = false;
    dc->ApplyClip();
    return true;
}

// Setting an equal font is a no-op, which keeps the cached metrics and number glyphs valid.
void DCSetFont(HDC dc, const QFont& font)
{
    if (dc->S.Font == font)
        return;
    dc->S.Font = font;
    dc->ResetMetrics();
    dc->FontApplied = false;
}
const QFont& DCFont(HDC dc) { return dc->S.Font; }
// These setters swap the new value into the state and return the old one, in the manner of the GDI
// calls.
int DCSetFontEscapement(HDC dc, int tenths) { std::swap(dc->S.Escapement, tenths); return tenths; }
COLORREF SetTextColor(HDC dc, COLORREF c) { std::swap(dc->S.TextColor, c); return c; }
COLORREF GetTextColor(HDC dc) { return dc->S.TextColor; }
COLORREF SetBkColor(HDC dc, COLORREF c) { std::swap(dc->S.BkColor, c); return c; }
COLORREF GetBkColor(HDC dc) { return dc->S.BkColor; }
int SetBkMode(HDC dc, int mode) { std::swap(dc->S.BkMode, mode); return mode; }
int GetBkMode(HDC dc) { return dc->S.BkMode; }
// The width floors at 1. The style keeps only its line-style bits; caps and joins are read only
// for geometric pens, and other pens get square caps and mitre joins.
void DCSetPen(HDC dc, COLORREF color, int width, int style)
{
    dc->S.PenColor = color;
    dc->S.PenWidth = std::max(1, width);
    dc->S.PenStyle = style & PS_STYLE_MASK;
    if (style & PS_GEOMETRIC) {
        const int cap = style & PS_ENDCAP_MASK, join = style & PS_JOIN_MASK;
        dc->S.PenEndCap = cap == PS_ENDCAP_SQUARE ? Qt::SquareCap : cap == PS_ENDCAP_FLAT ? Qt::FlatCap : Qt::RoundCap;
        dc->S.PenJoin = join == PS_JOIN_MITER ? Qt::MiterJoin : join == PS_JOIN_BEVEL ? Qt::BevelJoin : Qt::RoundJoin;
    } else {
        dc->S.PenEndCap = Qt::SquareCap;
        dc->S.PenJoin = Qt::MiterJoin;
    }
}
void DCSetBrush(HDC dc, COLORREF color, int style)
{
    dc->S.BrushColor = color;
    dc->S.BrushStyle = style;
}
COLORREF DCBrushColor(HDC dc) { return dc->S.BrushColor; }
int DCBrushStyle(HDC dc) { return dc->S.BrushStyle; }
// Keeps the three colour channels and clears the top byte, so any colour is its own nearest.
COLORREF GetNearestColor(HDC, COLORREF c) { return c & 0xFFFFFF; }

namespace {
// Fixed mapping modes: logical units per inch; the y axis runs up.
int UnitsPerInch(int mode)
{
    // Example: MM_LOMETRIC at 96 pixels per inch sets the window extent to 254 and the viewport
    // extent to (96,-96), so 254 logical units span 96 pixels and y runs upward.
    switch (mode) {
    case MM_LOMETRIC: return 254;
    case MM_HIMETRIC: return 2540;
    case MM_LOENGLISH: return 100;
    case MM_HIENGLISH: return 1000;
    case MM_TWIPS: return 1440;
    default: return 0;
    }
}

// Isotropic: one logical unit is as long across as it is down. The axis with the larger
// scale gives way to the other; the signs stay.
void FixIsotropic(HDC dc)
{
    // Compares the physical length per logical unit on each axis, dividing by each axis's
    // resolution so that pixels which are not square are allowed for. The resolution is floored at
    // 1.
    DCState& s = dc->S;
    const TDeviceCaps c = DCDeviceCaps(dc);
    const double ux = std::abs(double(s.VpExt.cx) / s.WinExt.cx) / std::max(1, c.PixelsPerInchX);
    const double uy = std::abs(double(s.VpExt.cy) / s.WinExt.cy) / std::max(1, c.PixelsPerInchY);
    // Example at 96 per inch: with window extents (1000,1000) and viewport extents (500,-200), uy
    // < ux, so the x viewport becomes lround(1000 * 0.2) = 200 and the viewport ends up as
    // (200,-200).
    if (ux < uy) {
        const int v = int(std::lround(std::abs(double(s.WinExt.cy)) * ux * c.PixelsPerInchY));
        s.VpExt.cy = (s.VpExt.cy < 0) != (s.WinExt.cy < 0) ? -v : v;
    } else if (uy < ux) {
        const int v = int(std::lround(std::abs(double(s.WinExt.cx)) * uy * c.PixelsPerInchX));
        s.VpExt.cx = (s.VpExt.cx < 0) != (s.WinExt.cx < 0) ? -v : v;
    }
    // Rounding can shrink an extent to 0, which would make the mapping divide by zero, so one
    // pixel is kept with the window's sign.
    if (s.VpExt.cx == 0)
        s.VpExt.cx = s.WinExt.cx < 0 ? -1 : 1;
    if (s.VpExt.cy == 0)
        s.VpExt.cy = s.WinExt.cy < 0 ? -1 : 1;
}
}

// Returns the previous mode, or 0 for a null context or a mode out of range.
int SetMapMode(HDC dc, int mode)
{
    if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    const int old = dc->S.MapMode;
    DCState& s = dc->S;
    s.MapMode = mode;
    // Text mode maps one logical unit to one pixel, with y running down.
    if (mode == MM_TEXT) {
        s.WinExt = TSize(1, 1);
        s.VpExt = TSize(1, 1);
    } else if (const int upi = UnitsPerInch(mode)) {
        // Fixed modes always set both extents from the device resolution, with a negative y
        // viewport extent so that y runs up.
        const TDeviceCaps c = DCDeviceCaps(dc);
        s.WinExt = TSize(upi, upi);
        s.VpExt = TSize(c.PixelsPerInchX, -c.PixelsPerInchY);
    } else if (old != MM_ISOTROPIC && old != MM_ANISOTROPIC && UnitsPerInch(old) == 0) {
        // From the text mode the metric page is the starting point, as from the fixed modes.
        const TDeviceCaps c = DCDeviceCaps(dc);
        // Switching to isotropic or anisotropic from text mode starts from the metric page. From a
        // fixed mode, or between those two, the current extents are kept.
        s.WinExt = TSize(254, 254);
        s.VpExt = TSize(c.PixelsPerInchX, -c.PixelsPerInchY);
    }
    // Isotropic then equalises the unit lengths; every extent change below does the same, so the
    // condition holds after each call.
    if (mode == MM_ISOTROPIC)
        FixIsotropic(dc);
    dc->UpdateScaled();
    return old;
}

int GetMapMode(HDC dc) { return dc ? dc->S.MapMode : 0; }

// The old extent is reported before anything is checked. In fixed modes the call succeeds and
// changes nothing.
bool SetWindowExtEx(HDC dc, int x, int y, TSize* old)
{
    if (old)
        *old = dc->S.WinExt;
    if (dc->S.MapMode != MM_ISOTROPIC && dc->S.MapMode != MM_ANISOTROPIC)
        return true;   // fixed modes keep their extents
    // A zero extent is refused, since the mapping divides by the extents.
    if (x == 0 || y == 0)
        return false;
    dc->S.WinExt = TSize(x, y);
    if (dc->S.MapMode == MM_ISOTROPIC)
        FixIsotropic(dc);
    dc->UpdateScaled();
    return true;
}

bool SetViewportExtEx(HDC dc, int x, int y, TSize* old)
{
    if (old)
        *old = dc->S.VpExt;
    if (dc->S.MapMode != MM_ISOTROPIC && dc->S.MapMode != MM_ANISOTROPIC)
        return true;
    if (x == 0 || y == 0)
        return false;
    dc->S.VpExt = TSize(x, y);
    if (dc->S.MapMode == MM_ISOTROPIC)
        FixIsotropic(dc);
    dc->UpdateScaled();
    return true;
}

bool GetWindowExtEx(HDC dc, TSize& size) { size = dc->S.WinExt; return true; }
bool GetViewportExtEx(HDC dc, TSize& size) { size = dc->S.VpExt; return true; }

bool SetWindowOrgEx(HDC dc, int x, int y, TPoint* old)
{
    if (old)
        *old = dc->S.WinOrg;
    dc->S.WinOrg = TPoint(x, y);
    return true;
}
bool GetWindowOrgEx(HDC dc, TPoint& p) { p = dc->S.WinOrg; return true; }

// The viewport origin is stored in S.Origin; DX and DY read it with the window origin.
bool SetViewportOrgEx(HDC dc, int x, int y, TPoint* old)
{
    if (old)
        *old = dc->S.Origin;
    dc->S.Origin = TPoint(x, y);
    return true;
}
bool GetViewportOrgEx(HDC dc, TPoint& p) { p = dc->S.Origin; return true; }
bool OffsetViewportOrgEx(HDC dc, int dx, int dy, TPoint* old)
{
    if (old)
        *old = dc->S.Origin;
    dc->S.Origin.X += dx;
    dc->S.Origin.Y += dy;
    return true;
}
// Maps the points in place with the same DX and DY that drawing uses, so the right-to-left mirror
// applies.
bool LPtoDP(HDC dc, TPoint* points, int count)
{
    for (int i = 0; i < count; ++i)
        points[i] = TPoint(dc->DX(points[i].X), dc->DY(points[i].Y));
    return true;
}
// Inverse of LPtoDP: first the mirror is undone, then the viewport origin is removed, the point is
// scaled back by window over viewport extent and the window origin is added.
bool DPtoLP(HDC dc, TPoint* points, int count)
{
    const DCState& s = dc->S;
    for (int i = 0; i < count; ++i) {
        int x = points[i].X;
        // The mirror is undone before the mapping because LPtoDP applies it last.
        if (s.Layout & LAYOUT_RTL)
            x = dc->DeviceWidth() - 1 - x;
        int y = points[i].Y;
        if (s.Scaled) {
            // Example: with viewport extent 96, window extent 254 and both origins at 0, device x
            // = 48 gives 48 * 254 / 96 = 127 logical units.
            x = HDC__::MulDivRound(x - s.Origin.X, s.WinExt.cx, s.VpExt.cx) + s.WinOrg.X;
            y = HDC__::MulDivRound(y - s.Origin.Y, s.WinExt.cy, s.VpExt.cy) + s.WinOrg.Y;
        } else {
            x = x - s.Origin.X + s.WinOrg.X;
            y = y - s.Origin.Y + s.WinOrg.Y;
        }
        points[i] = TPoint(x, y);
    }
    return true;
}
DWORD SetLayout(HDC dc, DWORD layout) { std::swap(dc->S.Layout, layout); return layout; }
DWORD GetLayout(HDC dc) { return dc->S.Layout; }

// ---- regions ----
namespace {
// Counts regions created through NewRgn and not yet passed to DeleteRgn.
std::atomic<int> gLiveRegions{0};
// Every region handle is made here so that the live count stays matched with DeleteRgn.
HRGN NewRgn(const QRegion& r)
{
    ++gLiveRegions;
    return new HRGN__{r};
}
// NULLREGION for an empty region, SIMPLEREGION for a single rectangle, COMPLEXREGION otherwise.
// The region and clip calls return this kind.
int RgnKind(const QRegion& r)
{
    if (r.isEmpty())
        return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
}

// Corners given in either order are normalised. Right and bottom are exclusive, so equal
// coordinates give an empty region.
HRGN CreateRectRgn(int l, int t, int r, int b)
{
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    return NewRgn(QRegion(l, t, r - l, b - t));
}
HRGN CreateRectRgnIndirect(const TRect& r) { return CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom); }
HRGN CreatePolygonRgn(const TPoint* points, int count, int fillMode)
{
    QPolygon poly;
    for (int i = 0; i < count; ++i)
        poly << QPoint(points[i].X, points[i].Y);
    return NewRgn(QRegion(poly, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill));
}
// Writes the result into dst, which may be a or b itself, and returns the kind of the result.
// RGN_COPY ignores b. An unknown mode leaves dst untouched.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode)
{
    if (!dst || !a)
        return RGN_ERROR;
    QRegion r;
    switch (mode) {
    case RGN_AND: r = a->R.intersected(b->R); break;
    case RGN_OR: r = a->R.united(b->R); break;
    case RGN_XOR: r = a->R.xored(b->R); break;
    case RGN_DIFF: r = a->R.subtracted(b->R); break;
    case RGN_COPY: r = a->R; break;
    default: return RGN_ERROR;
    }
    dst->R = r;
    return RgnKind(r);
}
bool PtInRegion(HRGN rgn, int x, int y) { return rgn && rgn->R.contains(QPoint(x, y)); }
bool RectInRegion(HRGN rgn, const TRect& r) { return rgn && rgn->R.intersects(QRect(r.Left, r.Top, r.Width(), r.Height())); }
// QRect's right and bottom are the last pixels inside, so one is added to give the exclusive edges
// of TRect. An empty region gives an empty rectangle.
int GetRgnBox(HRGN rgn, TRect& r)
{
    const QRect b = rgn->R.boundingRect();
    r = b.isEmpty() ? TRect() : TRect(b.left(), b.top(), b.right() + 1, b.bottom() + 1);
    return RgnKind(rgn->R);
}
bool EqualRgn(HRGN a, HRGN b) { return a && b && a->R == b->R; }
bool OffsetRgn(HRGN rgn, int dx, int dy) { rgn->R.translate(dx, dy); return true; }
void DeleteRgn(HRGN rgn)
{
    if (rgn) {
        --gLiveRegions;
        delete rgn;
    }
}
int LiveRegionCount() { return gLiveRegions.load(); }

// Returns -1 for a missing argument, 0 when the context has no clip (rgn untouched), and 1 after
// copying the clip, which is in device pixels.
int GetClipRgn(HDC dc, HRGN rgn)
{
    if (!dc || !rgn)
        return -1;
    if (!dc->S.HasClip)
        return 0;
    rgn->R = dc->S.Clip;
    return 1;
}
// The region is taken as device pixels and copied, so the caller keeps ownership of rgn. A null
// region removes the clip.
int SelectClipRgn(HDC dc, HRGN rgn)
{
    if (dc->Recorder) {
        TRect b;
        if (rgn)
            GetRgnBox(rgn, b);
        dc->Record(rgn ? QStringLiteral("SelectClip(%1)").arg(RectText(b)) : QStringLiteral("SelectClip(nil)"));
    }
    // Without a clip the whole device counts as one rectangle, hence SIMPLEREGION on return.
    if (!rgn) {
        dc->S.HasClip = false;
        dc->S.Clip = QRegion();
    } else {
        dc->S.HasClip = true;
        dc->S.Clip = rgn->R;
    }
    dc->ApplyClip();
    return dc->S.HasClip ? RgnKind(dc->S.Clip) : SIMPLEREGION;
}
// RGN_COPY behaves as SelectClipRgn, including accepting null. Any other mode needs a region and
// combines it with the current clip.
int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode)
{
    if (mode == RGN_COPY)
        return SelectClipRgn(dc, rgn);
    if (!rgn)
        return RGN_ERROR;
    // With no clip, the combination starts from a square region 2^24 pixels on a side at the
    // origin.
    QRegion cur = dc->S.HasClip ? dc->S.Clip : QRegion(0, 0, 1 << 24, 1 << 24);
    switch (mode) {
    case RGN_AND: cur = cur.intersected(rgn->R); break;
    case RGN_OR: cur = cur.united(rgn->R); break;
    case RGN_XOR: cur = cur.xored(rgn->R); break;
    case RGN_DIFF: cur = cur.subtracted(rgn->R); break;
    default: return RGN_ERROR;
    }
    dc->S.HasClip = true;
    dc->S.Clip = cur;
    dc->ApplyClip();
    return RgnKind(cur);
}
// The rectangle is in logical units and is mapped before cutting the clip. With no clip, it
// becomes the clip on its own.
int IntersectClipRect(HDC dc, int l, int t, int r, int b)
{
    if (dc->Recorder)
        dc->Record(QStringLiteral("IntersectClip(%1)").arg(RectText(TRect(l, t, r, b))));
    // DevRect returns an empty rectangle for an empty logical one, which empties the clip.
    const QRect d = dc->DevRect(TRect(l, t, r, b));
    dc->S.Clip = dc->S.HasClip ? dc->S.Clip.intersected(d) : QRegion(d);
    dc->S.HasClip = true;
    dc->ApplyClip();
    return RgnKind(dc->S.Clip);
}
// Same as IntersectClipRect but subtracting, starting from the large square when there is no clip.
int ExcludeClipRect(HDC dc, int l, int t, int r, int b)
{
    const QRect d = dc->DevRect(TRect(l, t, r, b));
    QRegion cur = dc->S.HasClip ? dc->S.Clip : QRegion(0, 0, 1 << 24, 1 << 24);
    dc->S.Clip = cur.subtracted(d);
    dc->S.HasClip = true;
    dc->ApplyClip();
    return RgnKind(dc->S.Clip);
}
// Returns the bounding box of the clip (or of the whole device when there is none) in logical
// units, and the kind of the clip.
int GetClipBox(HDC dc, TRect& r)
{
    QRect b;
    if (dc->S.HasClip)
        b = dc->S.Clip.boundingRect();
    else
        b = QRect(0, 0, dc->DeviceWidth(), dc->DeviceHeight());
    if (b.isEmpty()) {
        r = TRect();
        return NULLREGION;
    }
    // The exclusive device corners are mapped back with DPtoLP, the same path a point takes.
    TPoint pts[2] = {TPoint(b.left(), b.top()), TPoint(b.right() + 1, b.bottom() + 1)};
    DPtoLP(dc, pts, 2);
    // Under a mirror, DPtoLP maps the exclusive right edge one pixel short, so the x values swap
    // and gain one. With width 100 and box [70,90): DPtoLP gives 29 and 9, and after the swap and
    // the added one the result is [10,30).
    if (dc->S.Layout & LAYOUT_RTL)
        std::swap(pts[0].X, pts[1].X), pts[0].X += 1, pts[1].X += 1;
    if (pts[0].X > pts[1].X)
        std::swap(pts[0].X, pts[1].X);
    if (pts[0].Y > pts[1].Y)
        std::swap(pts[0].Y, pts[1].Y);
    r = TRect(pts[0], pts[1]);
    return dc->S.HasClip ? RgnKind(dc->S.Clip) : SIMPLEREGION;
}

// ---- primitives ----
int FillRect(HDC dc, const TRect& r, HBRUSH brush)
{
    // The recorded text uses the logical rectangle and the brush colour; the fill uses the mapped
    // rectangle.
    if (dc->Recorder)
        dc->Record(QStringLiteral("FillRect(%1;%2)").arg(RectText(r), ColText(BrushColor(brush))));
    dc->FillDev(dc->DevRect(r), BrushColor(brush));
    return 1;
}

// Four one-unit-wide strips along the inside of the logical rectangle. Under scaling each strip is
// as wide as one logical unit maps to, and the corners are filled twice with the same colour.
int FrameRect(HDC dc, const TRect& r, HBRUSH brush)
{
    if (dc->Recorder)
        dc->Record(QStringLiteral("FrameRect(%1;%2)").arg(RectText(r), ColText(BrushColor(brush))));
    if (IsRectEmpty(r))
        return 0;
    const COLORREF c = BrushColor(brush);
    dc->FillDev(dc->DevRect(TRect(r.Left, r.Top, r.Right, r.Top + 1)), c);
    dc->FillDev(dc->DevRect(TRect(r.Left, r.Bottom - 1, r.Right, r.Bottom)), c);
    dc->FillDev(dc->DevRect(TRect(r.Left, r.Top, r.Left + 1, r.Bottom)), c);
    dc->FillDev(dc->DevRect(TRect(r.Right - 1, r.Top, r.Right, r.Bottom)), c);
    return 1;
}

// The painter's composition mode is changed only for this fill and then put back.
bool InvertRect(HDC dc, const TRect& r)
{
    if (!dc->Painter)
        return false;
    const auto mode = dc->Painter->compositionMode();
    // NotDestination inverts each pixel whatever the fill colour, so black serves as the colour.
    dc->Painter->setCompositionMode(QPainter::RasterOp_NotDestination);
    dc->Painter->fillRect(dc->DevRect(r), Qt::black);
    dc->Painter->setCompositionMode(mode);
    return true;
}

// XOR with white, so drawing the same rectangle twice restores the pixels. An empty rectangle
// draws nothing and returns false.
bool DrawFocusRect(HDC dc, const TRect& r)
{
    if (!dc->Painter || IsRectEmpty(r))
        return false;
    const auto mode = dc->Painter->compositionMode();
    // Restored after the dots, as in InvertRect.
    dc->Painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    dc->Painter->setPen(Qt::white);
    // Every other pixel along the border, starting at the top-left corner.
    auto dot = [&](int x, int y) { dc->Painter->drawPoint(dc->DX(x), dc->DY(y)); };
    for (int x = r.Left; x < r.Right; x += 2) {
        dot(x, r.Top);
    }
    for (int x = r.Left + ((r.Height() - 1) & 1); x < r.Right; x += 2)
        if (r.Height() > 1)
            dot(x, r.Bottom - 1);
    for (int y = r.Top + 2; y < r.Bottom - 1; y += 2)
        dot(r.Left, y);
    for (int y = r.Top + ((r.Width() - 1) & 1) + 0; y < r.Bottom - 1; y += 2)
        if (y > r.Top && r.Width() > 1)
            dot(r.Right - 1, y);
    dc->Painter->setCompositionMode(mode);
    return true;
}

// The brush fills the whole rectangle, then the pen draws its frame inside the same device
// rectangle, on top of the fill.
bool Rectangle(HDC dc, int l, int t, int r, int b)
{
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    if (dc->Recorder)
        dc->Record(QStringLiteral("Rectangle(%1)").arg(RectText(TRect(l, t, r, b))));
    // BS_NULL skips the fill; PS_NULL below skips the frame.
    if (dc->S.BrushStyle != BS_NULL)
        dc->FillDev(dc->DevRect(TRect(l, t, r, b)), dc->S.BrushColor);
    if (dc->S.PenStyle != PS_NULL) {
        // The frame in device pixels, its width scaled like the rest.
        const int w = dc->DevLength(dc->S.PenWidth);
        const COLORREF c = dc->S.PenColor;
        const QRect d = dc->DevRect(TRect(l, t, r, b));
        if (!d.isEmpty()) {
            // The frame width is clamped to the rectangle. With a width of 3 and a rectangle 2
            // pixels high, the top and bottom strips both cover the full height.
            const int wx = std::min(w, d.width()), wy = std::min(w, d.height());
            dc->FillDev(QRect(d.left(), d.top(), d.width(), wy), c);
            dc->FillDev(QRect(d.left(), d.bottom() + 1 - wy, d.width(), wy), c);
            dc->FillDev(QRect(d.left(), d.top(), wx, d.height()), c);
            dc->FillDev(QRect(d.right() + 1 - wx, d.top(), wx, d.height()), c);
        }
    }
    return true;
}

// The pen width is scaled like other lengths; a null pen or brush draws no outline or fill.
bool Ellipse(HDC dc, int l, int t, int r, int b)
{
    if (!dc->Painter)
        return false;
    dc->Painter->setPen(dc->S.PenStyle == PS_NULL ? QPen(Qt::NoPen) : QPen(ToQColor(dc->S.PenColor), dc->DevLength(dc->S.PenWidth)));
    dc->Painter->setBrush(dc->S.BrushStyle == BS_NULL ? QBrush(Qt::NoBrush) : QBrush(ToQColor(dc->S.BrushColor)));
    const QRect d = dc->DevRect(TRect(l, t, r, b));
    // The outline is kept within the exclusive right and bottom edges that DevRect returns.
    dc->Painter->drawEllipse(d.adjusted(0, 0, -1, -1));
    return true;
}

// Only moves the stored logical pen position; nothing is drawn.
bool MoveToEx(HDC dc, int x, int y, TPoint* old)
{
    if (old)
        *old = dc->S.PenPos;
    dc->S.PenPos = TPoint(x, y);
    return true;
}

// The pen position moves to the end point even when the pen is null.
bool LineTo(HDC dc, int x, int y)
{
    if (dc->Recorder)
        dc->Record(QStringLiteral("Line(%1,%2,%3,%4;%5)").arg(dc->S.PenPos.X).arg(dc->S.PenPos.Y).arg(x).arg(y).arg(ColText(dc->S.PenColor)));
    dc->PixelLine(dc->S.PenPos.X, dc->S.PenPos.Y, x, y);
    dc->S.PenPos = TPoint(x, y);
    return true;
}

// Each segment leaves out its end point, so shared vertices are drawn once and the last point of
// the polyline is not drawn. Fewer than two points draws nothing and returns false.
bool Polyline(HDC dc, const TPoint* points, int count)
{
    if (dc->Recorder) {
        QString pts;
        for (int i = 0; i < count; ++i)
            pts += QStringLiteral("%1(%2,%3)").arg(i ? QStringLiteral(" ") : QString()).arg(points[i].X).arg(points[i].Y);
        dc->Record(QStringLiteral("Polyline(%1;%2)").arg(pts, ColText(dc->S.PenColor)));
    }
    for (int i = 1; i < count; ++i)
        dc->PixelLine(points[i - 1].X, points[i - 1].Y, points[i].X, points[i].Y);
    return count >= 2;
}

// The points of the polylines lie one after another in a single array; each count advances the
// pointer past its polyline.
bool PolyPolyline(HDC dc, const TPoint* points, const DWORD* counts, int polylines)
{
    for (int k = 0; k < polylines; ++k) {
        Polyline(dc, points, int(counts[k]));
        points += counts[k];
    }
    return true;
}

// Points are mapped one by one. The pen and brush are set on the painter, so the fill follows the
// painter's default fill rule.
bool Polygon(HDC dc, const TPoint* points, int count)
{
    if (!dc->Painter || count < 2)
        return false;
    QPolygon poly;
    for (int i = 0; i < count; ++i)
        poly << QPoint(dc->DX(points[i].X), dc->DY(points[i].Y));
    dc->Painter->setPen(dc->S.PenStyle == PS_NULL ? QPen(Qt::NoPen) : QPen(ToQColor(dc->S.PenColor), dc->DevLength(dc->S.PenWidth)));
    dc->Painter->setBrush(dc->S.BrushStyle == BS_NULL ? QBrush(Qt::NoBrush) : QBrush(ToQColor(dc->S.BrushColor)));
    dc->Painter->drawPolygon(poly);
    return true;
}

// Goes through DevRect, so under scaling a pixel becomes the block that one logical unit maps to.
bool SetPixel(HDC dc, int x, int y, COLORREF c)
{
    dc->FillDev(dc->DevRect(TRect(x, y, x + 1, y + 1)), c);
    return true;
}

// Only a context on an image can be read. A point mapped outside the image gives CLR_INVALID.
COLORREF GetPixel(HDC dc, int x, int y)
{
    if (!dc->Image)
        return CLR_INVALID;
    const int dx = dc->DX(x), dy = dc->DY(y);
    if (!dc->Image->rect().contains(dx, dy))
        return CLR_INVALID;
    return FromQColor(dc->Image->pixelColor(dx, dy));
}

// One strip per row (vertical) or per column, each filled with an interpolated colour, so the
// first strip is c1 and the last is c2.
bool GradientFillRect(HDC dc, const TRect& r, COLORREF c1, COLORREF c2, bool vertical)
{
    const int n = vertical ? r.Height() : r.Width();
    if (n <= 0 || IsRectEmpty(r))
        return false;
    for (int k = 0; k < n; ++k) {
        // Example with three strips and red from 0 to 255: k = 0, 1, 2 give 0, lround(127.5) = 128
        // and 255. A single strip takes c1.
        auto ch = [&](int a, int b) { return n == 1 ? a : int(std::lround(a + double(b - a) * k / (n - 1))); };
        const COLORREF c = RGB(ch(GetRValue(c1), GetRValue(c2)), ch(GetGValue(c1), GetGValue(c2)), ch(GetBValue(c1), GetBValue(c2)));
        const TRect line = vertical ? TRect(r.Left, r.Top + k, r.Right, r.Top + k + 1) : TRect(r.Left + k, r.Top, r.Left + k + 1, r.Bottom);
        dc->FillDev(dc->DevRect(line), c);
    }
    return true;
}

// ---- blits ----
bool StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop)
{
    if (!dst || !dst->Painter)
        return false;
    if (dst->Recorder)
        dst->Record(QStringLiteral("StretchBlt(%1;%2,%3,%4,%5)").arg(RectText(Bounds(x, y, w, h))).arg(sx).arg(sy).arg(sw).arg(sh));
    // Source size and target size may differ; drawImage stretches the source part into the target.
    const QRect target = dst->DevRect(TRect(x, y, x + w, y + h));
    // These three operations need no source context, so they work when src is null.
    if (rop == BLACKNESS || rop == WHITENESS) {
        dst->FillDev(target, rop == BLACKNESS ? 0 : 0xFFFFFF);
        return true;
    }
    if (rop == PATCOPY) {
        dst->FillDev(target, dst->S.BrushColor);
        return true;
    }
    if (!src || !src->Image)
        return false;
    // The source origin is mapped with the source context's DX and DY, but its width and height
    // are used as device pixels unchanged.
    const QRect from(src->DX(sx), src->DY(sy), sw, sh);
    const auto mode = dst->Painter->compositionMode();
    switch (rop) {
    case SRCPAINT: dst->Painter->setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
    case SRCAND: dst->Painter->setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
    case SRCINVERT: dst->Painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    // Every other operation, SRCCOPY included, copies source pixels over the destination.
    default: dst->Painter->setCompositionMode(QPainter::CompositionMode_Source); break;
    }
    dst->Painter->drawImage(target, *src->Image, from);
    dst->Painter->setCompositionMode(mode);
    return true;
}

bool BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop)
{
    return StretchBlt(dst, x, y, w, h, src, sx, sy, w, h, rop);
}

// Blends a part of the source image onto the destination with a constant opacity. The source size
// may differ from the target, in which case the part is stretched.
bool AlphaBlendDC(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, int constantAlpha, bool perPixel)
{
    if (!dst || !dst->Painter || !src || !src->Image)
        return false;
    QImage part = src->Image->copy(src->DX(sx), src->DY(sy), sw, sh);
    // Without per-pixel alpha the part is made opaque, so only the constant alpha counts.
    if (!perPixel)
        part = part.convertToFormat(QImage::Format_RGB32);
    const qreal old = dst->Painter->opacity();
    // Alpha is clamped to 0..255 and turned into opacity: 128 gives 128 / 255 ≈ 0.502. The
    // painter's own opacity is restored afterwards.
    dst->Painter->setOpacity(std::clamp(constantAlpha, 0, 255) / 255.0);
    dst->Painter->drawImage(dst->DevRect(TRect(x, y, x + w, y + h)), part);
    dst->Painter->setOpacity(old);
    return true;
}

// ---- text metrics and output ----
bool GetTextMetrics(HDC dc, TTextMetric& tm)
{
    // The same for every call until the font changes; a grid asks for them cell by cell.
    if (dc->TextMetric) {
        tm = *dc->TextMetric;
        return true;
    }
    // Built once and kept in dc->TextMetric. Ascent and descent come from the context's own
    // measures, so the height matches what ExtTextOut places.
    const QFontMetrics& fm = dc->FM();
    tm = TTextMetric();
    tm.tmAscent = dc->Ascent();
    tm.tmDescent = dc->Descent();
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    // Without a pixel size the em is worked out from the point size: 9 points at 96 per inch is 9
    // * 96 / 72 = 12 pixels.
    const int em = dc->S.Font.pixelSize() > 0 ? dc->S.Font.pixelSize()
                                              : int(std::lround(dc->S.Font.pointSizeF() * dc->Caps.PixelsPerInchY / 72));
    // Internal leading is the part of the height above the em, never negative.
    tm.tmInternalLeading = std::max(0, tm.tmHeight - em);
    tm.tmExternalLeading = std::max(0, fm.leading());
    tm.tmAveCharWidth = fm.averageCharWidth();
    tm.tmMaxCharWidth = fm.maxWidth();
    tm.tmWeight = dc->S.Font.bold() ? 700 : 400;
    tm.tmItalic = dc->S.Font.italic();
    tm.tmUnderlined = dc->S.Font.underline();
    tm.tmStruckOut = dc->S.Font.strikeOut();
    tm.tmPitchAndFamily = dc->S.Font.fixedPitch() ? 0 : 1;   // bit 0 set: variable pitch
    tm.tmDigitizedAspectX = dc->Caps.PixelsPerInchX;
    tm.tmDigitizedAspectY = dc->Caps.PixelsPerInchY;
    dc->TextMetric = tm;
    return true;
}

// With no buffer the call returns the size needed; a buffer smaller than that gets nothing and 0.
UINT GetOutlineTextMetrics(HDC dc, UINT size, TOutlineTextMetric* buf)
{
    // The outline metrics are built on top of GetTextMetrics, so both calls agree on ascent and
    // descent.
    if (!buf)
        return sizeof(TOutlineTextMetric);
    if (size < sizeof(TOutlineTextMetric))
        return 0;
    *buf = TOutlineTextMetric();
    buf->otmSize = sizeof(TOutlineTextMetric);
    GetTextMetrics(dc, buf->otmTextMetrics);
    buf->otmAscent = buf->otmTextMetrics.tmAscent;
    buf->otmDescent = buf->otmTextMetrics.tmDescent;
    if (dc->S.Font.italic()) {
        // A slope of about 12 degrees, as oblique faces have.
        buf->otmsCharSlopeRise = 100;
        buf->otmsCharSlopeRun = 21;
    }
    return sizeof(TOutlineTextMetric);
}

namespace {
// The characters that the number path handles: ten digits, point, comma, minus, plus, space and
// no-break space. The index of each matches NumberCharIndex.
constexpr char16_t kNumberChars[] = u"0123456789.,-+ \u00A0";
// The literal's terminating null is not counted, leaving 16 characters.
constexpr int kNumberCharCount = int(std::size(kNumberChars)) - 1;
// TNumberGlyphs::Glyph must hold exactly one glyph index per number character.
static_assert(sizeof(TNumberGlyphs::Glyph) / sizeof(quint32) == size_t(kNumberCharCount));

// Returns the character's place in kNumberChars, or -1 for any other character, which makes
// callers fall back to ordinary text.
int NumberCharIndex(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    switch (c) {
    case u'.': return 10;
    case u',': return 11;
    case u'-': return 12;
    case u'+': return 13;
    case u' ': return 14;
    case u'\u00A0': return 15;
    default: return -1;
    }
}

// The font by its description, not a QFont: a kept QFont would hold font engines past the
// application's end.
struct TNumberFontKey {
    // Font.key() together with the kerning and hinting settings and the resolution of the device
    // identify one set of advances.
    QString Font;
    int Kerning = 0, Hinting = 0, DpiX = 0, DpiY = 0;
    bool operator==(const TNumberFontKey& o) const
    {
        return Kerning == o.Kerning && Hinting == o.Hinting && DpiX == o.DpiX && DpiY == o.DpiY && Font == o.Font;
    }
};

// Hashes the same fields that operator== compares, so equal keys always fall in the same bucket.
size_t qHash(const TNumberFontKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.Font, k.Kerning, k.Hinting, k.DpiX, k.DpiY);
}
}  // namespace

// Advances in pixels for the number characters in one font on one device, and how each pair's
// width differs from the sum of its advances.
struct TNumberAdvances {
    double Advance[kNumberCharCount] = {};
    // What a pair of characters side by side adds to or takes from their advances.
    double Kern[kNumberCharCount][kNumberCharCount] = {};
    // No pair kerned: a number is a run of its glyphs placed by their advances.
    bool Additive = true;
};

namespace {
// Turns off both the number width shortcut in GetTextExtentPoint32 and the glyph-run drawing in
// DrawNumberRun.
std::atomic<bool> gNumberShortcuts{true};
}

// When set, ExtTextOut fills each text box with the text colour instead of drawing the glyphs.
std::atomic<bool> gTextAsBoxes{false};

void SetTextAsBoxes(bool On) { gTextAsBoxes = On; }
bool TextAsBoxes() { return gTextAsBoxes; }

void SetNumberTextShortcuts(bool On) { gNumberShortcuts = On; }
bool NumberTextShortcuts() { return gNumberShortcuts; }

// Returns shared advances for the font on the device, or null when measuring by pairs cannot be
// trusted for it. Both results are cached, so a refused font is not measured again.
std::shared_ptr<const TNumberAdvances> NumberAdvancesOf(const QFont& Font, QPaintDevice* Device)
{
    // Without a device the resolution fields are 0, which makes a key distinct from any device's.
    const TNumberFontKey key{Font.key(), Font.kerning() ? 1 : 0, int(Font.hintingPreference()),
                             Device ? Device->logicalDpiX() : 0, Device ? Device->logicalDpiY() : 0};
    // The cache is shared by all contexts and guarded by one mutex; the heavy measuring below runs
    // while the lock is held.
    static std::mutex lock;
    static QHash<TNumberFontKey, std::shared_ptr<const TNumberAdvances>> known;
    const std::lock_guard<std::mutex> guard(lock);
    if (auto it = known.constFind(key); it != known.constEnd())
        return it.value();
    // Every pair is shaped once: a run of the characters is as wide as their advances and what
    // each neighbouring pair kerns, and a number is measured by adding them instead of shaping
    // it. A kerned pair is also shaped between each character and the next, so a font that
    // kerns by a wider context than a pair is left to shaping.
    auto advances = std::make_shared<TNumberAdvances>();
    // One advance per character and one per ordered pair: 16 + 256 measurements.
    const QFontMetricsF fm(Font, Device);
    auto chars = [](std::initializer_list<int> Index) {
        QString s;
        for (int i : Index)
            s += QChar(kNumberChars[i]);
        return s;
    };
    for (int i = 0; i < kNumberCharCount; ++i)
        advances->Advance[i] = fm.horizontalAdvance(chars({i}));
    for (int i = 0; i < kNumberCharCount; ++i)
        for (int j = 0; j < kNumberCharCount; ++j) {
            const double kern = fm.horizontalAdvance(chars({i, j})) - advances->Advance[i] - advances->Advance[j];
            advances->Kern[i][j] = kern;
            advances->Additive = advances->Additive && kern == 0;
        }
    // The pair model is accepted only if every kerned pair, placed after or before each character,
    // measures as the model predicts.
    bool pairwise = true;
    for (int i = 0; i < kNumberCharCount && pairwise; ++i)
        for (int j = 0; j < kNumberCharCount && pairwise; ++j) {
            if (advances->Kern[i][j] == 0)
                continue;
            const double pair = advances->Advance[i] + advances->Advance[j] + advances->Kern[i][j];
            for (int k = 0; k < kNumberCharCount && pairwise; ++k)
                pairwise = fm.horizontalAdvance(chars({k, i, j})) == advances->Advance[k] + advances->Kern[k][i] + pair &&
                           fm.horizontalAdvance(chars({i, j, k})) == pair + advances->Kern[j][k] + advances->Advance[k];
        }
    // The cache is emptied whole once it holds 256 fonts, which bounds its size.
    if (known.size() >= 256)
        known.clear();
    // A refused font is stored as null, so later calls return null at once.
    std::shared_ptr<const TNumberAdvances> result = pairwise ? std::move(advances) : nullptr;
    known.insert(key, result);
    return result;
}

// Returns the rounded width of a text made only of number characters, or -1 as soon as any other
// character appears.
int NumberTextWidth(const TNumberAdvances& Advances, const QString& Text)
{
    // Advances are in 64ths of a pixel, so their sum is exact; rounded half up, as shaping does.
    double sum = 0;
    // The index of the previous character, so each pair adds its kern. Example: for "1,5" the sum
    // is the three advances plus Kern[1][11] and Kern[11][5].
    int before = -1;
    for (const QChar ch : Text) {
        const int i = NumberCharIndex(ch.unicode());
        if (i < 0)
            return -1;
        sum += Advances.Advance[i] + (before >= 0 ? Advances.Kern[before][i] : 0);
        before = i;
    }
    // Half rounds up: a sum of 12.5 gives 13.
    return int(std::floor(sum + 0.5));
}

// Looks up the glyph index of each number character in the font the painter draws with. The
// result, found or not, is kept until NumberGlyphsLooked is cleared.
const TNumberGlyphs* HDC__::NumberGlyphsOfFont()
{
    // A failed look is remembered too, so a refused font costs one check per context.
    if (NumberGlyphsLooked)
        return NumberGlyphs ? &*NumberGlyphs : nullptr;
    NumberGlyphsLooked = true;
    // Only where the painter draws with the very font the advances were taken of, on a raster
    // device without turning or scaling, left to right, without lines through or under the text.
    const QFont& f = S.Font;
    if (!Painter || !NumberAdvances() || !NumberAdvances()->Additive || (MetricsDevice && MetricsDevice != Painter->device()) ||
        !Painter->paintEngine() || Painter->paintEngine()->type() != QPaintEngine::Raster || f.underline() ||
        f.strikeOut() || f.overline() || f.letterSpacing() != 0 || f.wordSpacing() != 0 ||
        f.capitalization() != QFont::MixedCase)
        return nullptr;
    // The painter's font is set first so that its resolved font can be compared with the context's
    // font on that device.
    ApplyFont();
    const QFont drawn = Painter->font();
    // If the painter resolves the font differently, glyphs taken from it might not match the
    // advances, so the path is refused.
    if (!(drawn == QFont(f, Painter->device())))
        return nullptr;
    TNumberGlyphs g;
    g.Font = QRawFont::fromFont(drawn);
    if (!g.Font.isValid())
        return nullptr;
    // Each character must map to exactly one glyph and not to glyph 0, the font's missing glyph;
    // otherwise the whole path is refused.
    for (int i = 0; i < kNumberCharCount; ++i) {
        const QList<quint32> one = g.Font.glyphIndexesForString(QString(QChar(kNumberChars[i])));
        if (one.size() != 1 || one[0] == 0)
            return nullptr;
        g.Glyph[i] = one[0];
    }
    NumberGlyphs = std::move(g);
    return &*NumberGlyphs;
}

namespace {
// A number is drawn as a run of its glyphs placed by their advances: where NumberAdvancesOf found
// no pair kerned or shaped together, the same pixels as drawing the text, without shaping it.
// False where that is not known to hold: the text is drawn as any other.
bool DrawNumberRun(HDC dc, const QString& s, QPoint baseline)
{
    // Single characters and painters under rotation or scaling take the ordinary path.
    QPainter* p = dc->Painter;
    // A number has no strongly directed character: a direction left to the text is left to right.
    if (s.size() < 2 || !gNumberShortcuts || p->layoutDirection() == Qt::RightToLeft ||
        p->transform().type() > QTransform::TxTranslate)
        return false;
    // One character outside the number set sends the whole text to ordinary drawing.
    for (const QChar ch : s)
        if (NumberCharIndex(ch.unicode()) < 0)
            return false;
    const TNumberGlyphs* g = dc->NumberGlyphsOfFont();
    if (!g)
        return false;
    const TNumberAdvances* advances = dc->NumberAdvances();
    QList<quint32> glyphs(s.size());
    QList<QPointF> at(s.size());
    // Positions are sums of advances only, with no kern added; NumberGlyphsOfFont has already
    // required the font to kern no pair.
    double x = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const int k = NumberCharIndex(s[i].unicode());
        glyphs[i] = g->Glyph[k];
        at[i] = QPointF(x, 0);
        x += advances->Advance[k];
    }
    QGlyphRun run;
    run.setRawFont(g->Font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(at);
    p->drawGlyphRun(QPointF(baseline), run);
    return true;
}
}  // namespace

// Width by the number advances when the text is such a run and the shortcut is on, otherwise by
// shaping. Height is always ascent plus descent.
bool GetTextExtentPoint32(HDC dc, const QString& text, TSize& size)
{
    const QFontMetrics& fm = dc->FM();
    int w = -1;
    // A text with any other character gets -1 from NumberTextWidth and is measured by shaping.
    if (text.size() >= 2 && gNumberShortcuts)
        if (const TNumberAdvances* numbers = dc->NumberAdvances())
            w = NumberTextWidth(*numbers, text);
    if (w < 0)
        w = fm.horizontalAdvance(text);
    size = TSize(w, dc->Ascent() + dc->Descent());
    return true;
}

// Each prefix is measured in turn: dx[i] receives the width of the first i + 1 characters, and fit
// the length of the longest prefix within maxExtent.
bool GetTextExtentExPoint(HDC dc, const QString& text, int maxExtent, int* fit, int* dx, TSize& size)
{
    const QFontMetrics& fm = dc->FM();
    int total = 0, n = 0;
    for (int i = 0; i < text.size(); ++i) {
        // Measuring the prefix, rather than adding single advances, keeps any kerning between the
        // characters.
        total = fm.horizontalAdvance(text.left(i + 1));
        if (dx)
            dx[i] = total;
        if (total <= maxExtent)
            n = i + 1;
    }
    if (fit)
        *fit = n;
    size = TSize(total, fm.ascent() + fm.descent());
    return true;
}

UINT SetTextAlign(HDC dc, UINT align) { std::swap(dc->S.TextAlign, align); return align; }
UINT GetTextAlign(HDC dc) { return dc->S.TextAlign; }

// Draws text at a logical reference point placed by the text alignment, optionally filling and
// clipping to a rectangle and placing each character by its own advance from dx.
bool ExtTextOut(HDC dc, int x, int y, UINT options, const TRect* rect, const QString& text, int count, const int* dx)
{
    if (!dc->Painter)
        return false;
    // A negative count, or one past the end, draws the whole text.
    const QString s = count < 0 || count >= text.size() ? text : text.left(count);
    if (dc->Recorder)
        dc->Record(QStringLiteral("TextOut(%1,%2;%3%4)").arg(x).arg(y).arg(s, rect ? QStringLiteral(";") + RectText(*rect) : QString()));
    const QFontMetrics& fm = dc->FM();
    // Keeps only the horizontal alignment bits; centre includes the right bit, which is why whole
    // values are compared below.
    const UINT ha = dc->S.TextAlign & 6;
    // In opaque mode the text box is filled with the background colour, unless an opaque rectangle
    // is given, which is filled instead.
    const bool fillBox = dc->S.BkMode == OPAQUE && !(rect && (options & ETO_OPAQUE));
    const bool mirrored = dc->S.Layout & LAYOUT_RTL;
    // The width is measured only when the text is placed by it (aligned, or mirrored) or its box
    // is filled: measuring shapes the text as drawing it does again.
    int w = 0;
    // With dx the width is the sum of the given advances. Boxes mode also needs the width, to size
    // the box it fills.
    if (dx) {
        for (int i = 0; i < s.size(); ++i)
            w += dx[i];
    } else if (ha == TA_RIGHT || ha == TA_CENTER || fillBox || mirrored || gTextAsBoxes) {
        w = fm.horizontalAdvance(s);
    }
    const int ascent = dc->Ascent();
    const int h = ascent + dc->Descent();
    // The text box relative to the reference point, along the baseline.
    int ox = 0, oy = 0;
    // Example: centred text of width 7 starts 3 pixels left of the reference point.
    if (ha == TA_RIGHT)
        ox = -w;
    else if (ha == TA_CENTER)
        ox = -(w / 2);
    // The baseline value includes the bottom bit, so it is tested as a whole before the bottom bit
    // alone.
    if ((dc->S.TextAlign & TA_BASELINE) == TA_BASELINE)
        oy = -ascent;
    else if (dc->S.TextAlign & TA_BOTTOM)
        oy = -h;
    // This path saves and restores the painter around the drawing, so the context's clip comes
    // back with the restore and is not reapplied.
    if (dc->S.Escapement != 0 || dc->S.Scaled) {
        // Turned or scaled text is drawn in a frame of logical units at the reference point.
        QPainter* p = dc->Painter;
        p->save();
        if (rect && (options & ETO_CLIPPED))
            p->setClipRegion(dc->S.HasClip ? dc->S.Clip.intersected(dc->DevRect(*rect)) : QRegion(dc->DevRect(*rect)));
        if (rect && (options & ETO_OPAQUE))
            dc->FillDev(dc->DevRect(*rect), dc->S.BkColor);
        // The reference point is the origin; the alignment offsets and fills below are in logical
        // units within the frame.
        p->translate(dc->DX(x), dc->DY(y));
        if (dc->S.Scaled)
            p->scale(std::abs(dc->ScaleX()), std::abs(dc->ScaleY()));
        if (dc->S.Escapement != 0)
            p->rotate(-dc->S.Escapement / 10.0);
        // The box is filled in the same frame as the text, so it turns and scales with it.
        if (fillBox)
            p->fillRect(QRect(ox, oy, w, h), ToQColor(dc->S.BkColor));
        p->setFont(dc->S.Font);
        p->setPen(ToQColor(dc->S.TextColor));
        if (dx) {
            int cx = ox;
            for (int i = 0; i < s.size(); ++i) {
                p->drawText(QPoint(cx, oy + ascent), QString(s[i]));
                cx += dx[i];
            }
        } else {
            p->drawText(QPoint(ox, oy + ascent), s);
        }
        p->restore();
        // The font was set on the painter directly, so the next text call must set it again.
        dc->FontApplied = false;
        return true;
    }
    // From here the text box is known in logical units at its top-left corner.
    x += ox;
    y += oy;

    const bool clipped = rect && (options & ETO_CLIPPED);
    if (clipped) {
        // Clip for this call only; the context's own clip is put back below (no painter
        // state push, so a cell's text costs no allocation of ours).
        const QRect c = dc->DevRect(*rect);
        // The clip for this call is the context's clip cut to the rectangle. ApplyClip at the end
        // puts the context's own clip back.
        if (dc->S.HasClip)
            dc->ClipPainterTo(dc->S.Clip, &c);
        else
            dc->Painter->setClipRect(c);
    }
    if (rect && (options & ETO_OPAQUE))
        dc->FillDev(dc->DevRect(*rect), dc->S.BkColor);
    // The box is used for the background fill, the boxes mode and, when mirrored, the drawing
    // origin.
    const QRect box = dc->DevRect(TRect(x, y, x + w, y + h));
    if (fillBox)
        dc->FillDev(box, dc->S.BkColor);
    // Boxes mode needs a non-empty text, as drawing does, so an empty string fills nothing.
    if (!s.isEmpty() && gTextAsBoxes) {
        dc->FillDev(box, dc->S.TextColor);
    } else if (!s.isEmpty()) {
        dc->ApplyFont();
        // The text pen is built again only when the text colour has changed, so a run of calls in
        // one colour reuses the same pen.
        if (!dc->TextPenSet || dc->TextPenColor != dc->S.TextColor) {
            dc->TextPen = QPen(ToQColor(dc->S.TextColor));
            dc->TextPenColor = dc->S.TextColor;
            dc->TextPenSet = true;
        }
        dc->Painter->setPen(dc->TextPen);
        // Mirrored text starts at the left edge of the mirrored box; otherwise at the mapped
        // top-left corner without the mirror.
        const QPoint at = mirrored ? box.topLeft() : QPoint(dc->MapX(x), dc->MapY(y));
        if (dx) {
            int cx = at.x();
            for (int i = 0; i < s.size(); ++i) {
                dc->Painter->drawText(QPoint(cx, at.y() + ascent), QString(s[i]));
                cx += dx[i];
            }
        } else if (!DrawNumberRun(dc, s, QPoint(at.x(), at.y() + ascent))) {
            dc->Painter->drawText(QPoint(at.x(), at.y() + ascent), s);
        }
    }
    // Only a call that clipped to its rectangle changed the painter's clip.
    if (clipped)
        dc->ApplyClip();
    return true;
}

// Plain text output: no options, no rectangle, the whole string and no advances.
bool TextOut(HDC dc, int x, int y, const QString& text) { return ExtTextOut(dc, x, y, 0, nullptr, text, -1, nullptr); }

// ---- metafiles ----
void SetDCMetricsDevice(HDC dc, QPaintDevice* device)
{
    // Text in this context is then measured for that device, and the metrics are reset so the next
    // measurement uses it.
    dc->MetricsDevice = device;
    dc->ResetMetrics();
}

// Starts a recording context. Its painter draws into a recording device holding the new page, and
// CloseEnhMetaFile ends it and returns the page.
HDC CreateEnhMetaFile(HDC reference, int width, int height)
{
    auto* page = new HENHMETAFILE__;
    if (reference) {
        page->Caps = DCDeviceCaps(reference);
    } else {
        page->Caps = TDeviceCaps();
    }
    // A missing size takes the reference's resolution. Without a reference it takes the primary
    // screen's size, or 1024 by 768 when there is no screen.
    if (width <= 0 || height <= 0) {
        width = page->Caps.HorzRes;
        height = page->Caps.VertRes;
        if (!reference) {
            const QScreen* screen = QGuiApplication::primaryScreen();
            const QSize size = screen ? screen->size() : QSize(1024, 768);
            width = size.width();
            height = size.height();
        }
    }
    // The frame is at least one pixel each way; PlayEnhMetaFile scales by the frame, so it must
    // not be zero.
    page->Frame = TSize(std::max(1, width), std::max(1, height));
    auto* dc = new HDC__;
    ++liveDCs;
    dc->Caps = page->Caps;
    dc->Caps.HorzRes = page->Frame.cx;
    dc->Caps.VertRes = page->Frame.cy;
    // The recording device keeps a pointer to the page until TakePage hands it back.
    dc->Recording = std::make_unique<TRecordingDevice>(page);
    dc->OwnPainter = std::make_unique<QPainter>(dc->Recording.get());
    dc->Painter = dc->OwnPainter.get();
    // Text is measured on the reference's metrics device, or else on the device its painter draws
    // to, so recorded text matches what the reference would show.
    if (reference)
        dc->MetricsDevice = reference->MetricsDevice ? reference->MetricsDevice
                          : reference->Painter ? reference->Painter->device() : nullptr;
    SetDefaultFont(dc);
    return dc;
}

// Works only on a context made by CreateEnhMetaFile; anything else gives null. The painter must
// end before the page is taken, so that everything painted is in it.
HENHMETAFILE CloseEnhMetaFile(HDC dc)
{
    if (!dc || !dc->Recording)
        return nullptr;
    // DeleteDC then finds the painter inactive and does not end it again.
    dc->OwnPainter->end();
    HENHMETAFILE page = dc->Recording->TakePage();
    DeleteDC(dc);
    page->Compact();
    return page;
}

// Replays the page scaled so that its frame fills the rectangle, within the context's current
// clip.
bool PlayEnhMetaFile(HDC dc, HENHMETAFILE page, const TRect& rect)
{
    if (!dc || !dc->Painter || !page)
        return false;
    if (dc->Recorder)
        dc->Record(QStringLiteral("PlayMetafile(%1)").arg(RectText(rect)));
    const QRect d = dc->DevRect(rect);
    if (d.isEmpty())
        return true;
    // Example: a 1000 by 500 frame played into a 200 by 100 rectangle at (10,10) is scaled by 0.2
    // on both axes and moved by (10,10).
    const QTransform toDevice(double(d.width()) / page->Frame.cx, 0, 0, double(d.height()) / page->Frame.cy, d.left(), d.top());
    page->Play(*dc->Painter, toDevice, dc->S.HasClip ? &dc->S.Clip : nullptr);
    // Playing works on the context's painter, so the clip and the font are set again afterwards.
    dc->ApplyClip();
    dc->FontApplied = false;
    return true;
}

// The copy is a new page object that the caller must pass to DeleteEnhMetaFile.
HENHMETAFILE CopyEnhMetaFile(HENHMETAFILE page) { return page ? new HENHMETAFILE__(*page) : nullptr; }

// Returns false only for a null page.
bool DeleteEnhMetaFile(HENHMETAFILE page)
{
    delete page;
    return page != nullptr;
}

TSize EnhMetaFileSize(HENHMETAFILE page) { return page ? page->Frame : TSize(); }
TDeviceCaps EnhMetaFileDeviceCaps(HENHMETAFILE page) { return page ? page->Caps : TDeviceCaps(); }
