// Inside of a device context; only for the platform's own sources (pulls in QPainter).
#pragma once

#include "Devices.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRegion>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct HBITMAP__ {
    QImage Image;
};

struct HRGN__ {
    QRegion R;
};

struct DCState {
    QFont Font;
    int Escapement = 0;     // tenths of a degree, counter-clockwise
    COLORREF TextColor = 0;
    COLORREF BkColor = 0xFFFFFF;
    int BkMode = OPAQUE;
    COLORREF PenColor = 0;
    int PenWidth = 1;
    int PenStyle = PS_SOLID;
    Qt::PenCapStyle PenEndCap = Qt::SquareCap;
    Qt::PenJoinStyle PenJoin = Qt::MiterJoin;
    COLORREF BrushColor = 0xFFFFFF;
    int BrushStyle = BS_SOLID;
    TPoint PenPos;
    // Mapping: device = (logical - WinOrg) * VpExt / WinExt + Origin (the viewport origin).
    int MapMode = MM_TEXT;
    TPoint Origin;
    TPoint WinOrg;
    TSize WinExt{1, 1};
    TSize VpExt{1, 1};
    bool Scaled = false;    // extents that are not 1:1
    bool HasClip = false;
    QRegion Clip;           // device coordinates
    UINT TextAlign = 0;
    DWORD Layout = 0;
};

class TRecordingDevice;

// Widths of the characters numbers are written with, for one font on one device.
struct TNumberAdvances;
// Those of Font on Device, with what each pair of them kerns; nullptr where a run of them is not
// as wide as its characters and its pairs' kerning (shaping by a wider context), so numbers must
// be measured by shaping.
std::shared_ptr<const TNumberAdvances> NumberAdvancesOf(const QFont& Font, QPaintDevice* Device);
// The width of Text from the advances when every character of it has one; -1 otherwise.
int NumberTextWidth(const TNumberAdvances& Advances, const QString& Text);
// The glyphs of those characters in the font a painter draws with.
struct TNumberGlyphs {
    QRawFont Font;
    quint32 Glyph[16] = {};
};

struct HDC__ {
    HDC__();
    ~HDC__();
    QPainter* Painter = nullptr;
    std::unique_ptr<QPainter> OwnPainter;
    QImage* Image = nullptr;
    TDeviceCaps Caps;                       // sizes 0: those of the painter's device
    QPaintDevice* MetricsDevice = nullptr;  // fonts are measured for it (nullptr: the painter's)
    std::unique_ptr<TRecordingDevice> Recording;   // a metafile context's page
    DCState S;
    std::vector<DCState> Saved;
    std::optional<QFontMetrics> Metrics;   // of S.Font
    std::shared_ptr<const TNumberAdvances> Numbers;   // of S.Font, once looked up
    bool NumbersLooked = false;
    std::optional<TNumberGlyphs> NumberGlyphs;   // of S.Font on the painter, once looked up
    bool NumberGlyphsLooked = false;
    std::optional<TTextMetric> TextMetric;   // of S.Font, once asked for
    int FontAscent = -1, FontDescent = -1;   // of S.Font; -1: not asked for yet
    // The pen texts are drawn with, kept so that setting it again costs the painter no new pen.
    QPen TextPen;
    COLORREF TextPenColor = 0;
    bool TextPenSet = false;
    bool FontApplied = false;
    std::function<void(const QString&)> Recorder;

    void Record(const QString& line) { if (Recorder) Recorder(line); }

    const QFontMetrics& FM()
    {
        if (!Metrics)
            Metrics.emplace(S.Font, MetricsDevice ? MetricsDevice : Painter ? Painter->device() : nullptr);
        return *Metrics;
    }
    // A font or device change: the metrics are taken again when next asked for.
    void ResetMetrics()
    {
        Metrics.reset();
        Numbers.reset();
        NumbersLooked = false;
        TextMetric.reset();
        NumberGlyphs.reset();
        NumberGlyphsLooked = false;
        FontAscent = FontDescent = -1;
    }
    // Asked for every text drawn: the font's engine is looked up each time the metrics are asked.
    int Ascent()
    {
        if (FontAscent < 0) {
            FontAscent = FM().ascent();
            FontDescent = FM().descent();
        }
        return FontAscent;
    }
    int Descent()
    {
        Ascent();
        return FontDescent;
    }
    // The advances of number characters in S.Font; nullptr when numbers must be shaped. Numbers
    // are drawn unshaped only where no pair is kerned.
    const TNumberAdvances* NumberAdvances()
    {
        if (!NumbersLooked) {
            Numbers = NumberAdvancesOf(S.Font, MetricsDevice ? MetricsDevice : Painter ? Painter->device() : nullptr);
            NumbersLooked = true;
        }
        return Numbers.get();
    }
    // The glyphs numbers are drawn with where they can be drawn unshaped; nullptr otherwise.
    const TNumberGlyphs* NumberGlyphsOfFont();
    // The part of the painter's device the context covers (a window's client area inside its
    // frame); null: all of it. Device coordinates, clip regions among them, and the width that
    // mirroring turns about are the area's own, as in a window's client context.
    QRect Area;
    // Narrows the context to a part of the painter's device, before any state is saved.
    void SetArea(const QRect& area);
    QSize DeviceSize() const;
    int DeviceWidth() const { return DeviceSize().width(); }
    int DeviceHeight() const { return DeviceSize().height(); }
    // Logical to device, before mirroring.
    int MapX(int x) const
    {
        return S.Scaled ? MulDivRound(x - S.WinOrg.X, S.VpExt.cx, S.WinExt.cx) + S.Origin.X : x - S.WinOrg.X + S.Origin.X;
    }
    int MapY(int y) const
    {
        return S.Scaled ? MulDivRound(y - S.WinOrg.Y, S.VpExt.cy, S.WinExt.cy) + S.Origin.Y : y - S.WinOrg.Y + S.Origin.Y;
    }
    // Device pixels per logical unit (negative when an axis runs the other way).
    double ScaleX() const { return double(S.VpExt.cx) / S.WinExt.cx; }
    double ScaleY() const { return double(S.VpExt.cy) / S.WinExt.cy; }
    static int MulDivRound(int a, int b, int c) { return int(std::lround(double(a) * b / c)); }
    // Logical to device.
    int DX(int x) const;
    int DY(int y) const { return MapY(y); }
    // A logical length (pen widths) in device pixels, at least 1.
    int DevLength(int n) const;
    // Sets the painter up so that (0, 0) is logical (x, y) with logical units along the device
    // axes (text, which stays upright whatever the mapping); painter state is saved.
    void BeginLogicalFrame(int x, int y);
    // Pen lines in a mirrored context map the point, not the pixel: logical x lands on device
    // width - x, one pixel right of where a filled pixel at x goes. Painting code that mixes lines
    // and fills on a mirrored canvas moves its line points one pixel right to make up for it.
    int LineDX(int x) const { return (S.Layout & LAYOUT_RTL) ? DX(x) + 1 : DX(x); }
    QRect DevRect(const TRect& r) const;      // normalised; empty for an empty rectangle
    void ApplyClip();
    // Clips the painter to Region, narrowed to Within when given.
    void ClipPainterTo(const QRegion& Region, const QRect* Within = nullptr);
    void UpdateScaled();
    void ApplyFont();
    void FillDev(const QRect& r, COLORREF c);
    void PixelLine(int x1, int y1, int x2, int y2);   // logical, end point excluded, pen colour
};

QColor ToQColor(COLORREF c);
COLORREF FromQColor(const QColor& c);
