// The drawing kit: text in cells, images, colours, gradients and clipping.
#include "ToolCtrlsEh.h"
#include "platform/rtl/Guards.h"
#include "PlatformBridgeEh.h"

#include <cfenv>
#include <cmath>

namespace {

// DrawText flags per alignment: no prefix handling and expanded tabs.
constexpr UINT kPlainFlags[3] = {DT_NOPREFIX | DT_EXPANDTABS | DT_LEFT, DT_NOPREFIX | DT_EXPANDTABS | DT_RIGHT,
                                 DT_NOPREFIX | DT_EXPANDTABS | DT_CENTER};
// The same flags with word breaking, used by the work-bitmap path of WriteTextAligned.
constexpr UINT kWrapFlags[3] = {DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK | DT_LEFT,
                                DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK | DT_RIGHT,
                                DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK | DT_CENTER};

// One bitmap shared by all drawing through the work bitmap. It lives while gWorkBitmapRefs is
// above zero and is null otherwise.
TBitmap* gWorkBitmap = nullptr;
int gWorkBitmapRefs = 0;

// int() truncates toward zero before clamping, so 255.9 gives 255 and -0.5 gives 0.
int Clamp255(double v) { return std::clamp(int(v), 0, 255); }

// True when the device shows the brush colour as it is. Otherwise text is drawn on the work bitmap
// and copied over.
bool BrushColorExact(TCanvas* c)
{
    const COLORREF rgb = ColorToRGB(c->Brush()->GetColor());
    return GetNearestColor(c->Handle(), rgb) == rgb;
}

// Runs draw() on the shared work bitmap grown to the rectangle's size, with the target's font
// and brush, then copies the result onto the target rectangle.
template <typename F>
void ThroughWorkBitmap(TCanvas* target, const TRect& r, F draw)
{
    // When nobody holds the bitmap, it is acquired for this call only and released on exit. A
    // holder's bitmap is reused without touching the count.
    const bool temporary = gWorkBitmapRefs == 0;
    if (temporary)
        AcquireSharedWorkBitmap();
    auto release = Finally([temporary] {
        if (temporary)
            ReleaseSharedWorkBitmap();
    });
    TBitmap* bmp = gWorkBitmap;
    const int w = r.Width(), h = r.Height();
    // The bitmap only grows. For example, 100×20 followed by a request for 50×40 leaves it 100×40.
    if (bmp->Width() < w || bmp->Height() < h)
        bmp->SetSize(std::max(bmp->Width(), w), std::max(bmp->Height(), h));
    TCanvas* c = bmp->Canvas();
    TLockGuard lock(c);
    c->Font()->Assign(target->Font());
    c->Brush()->Assign(target->Brush());
    // A solid fill covers whatever an earlier, larger use left in the corner that is about to be
    // copied.
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(TRect(0, 0, w, h));
    c->RequirePenBrush();
    // TRANSPARENT keeps the text from painting its own background over the fill.
    SetBkMode(c->Handle(), TRANSPARENT);
    // draw works in coordinates relative to the bitmap's origin, not the target's.
    draw(c, TRect(0, 0, w, h));
    target->CopyRect(r, c, TRect(0, 0, w, h));
}

// The DrawText path of a cell: flags, margins, layout and a clip when the text starts above.
void DrawTextPath(TCanvas* c, const TRect& ARect, int DX, int DY, const QString& Text, TAlignment Alignment,
                  TTextLayout Layout, bool WordWrap, bool EndEllipsis, int LeftMarg, int RightMarg, bool Rtl,
                  bool SingleLine)
{
    // Word wrap wins over SingleLine. With neither flag set, DrawText is free to break at line
    // breaks in the text.
    UINT flags = WordWrap ? UINT(DT_WORDBREAK) : (SingleLine ? UINT(DT_SINGLELINE) : 0u);
    if (EndEllipsis)
        flags |= DT_END_ELLIPSIS;
    // The tables are indexed by int(Alignment), so their entries follow the order left, right,
    // centre. DT_WORDBREAK is already in flags when WordWrap is set, so the plain table is enough
    // here.
    flags |= kPlainFlags[int(Alignment)];
    if (Rtl)
        flags |= DT_RTLREADING;
    DRAWTEXTPARAMS p;
    p.cbSize = 20;
    p.iLeftMargin = LeftMarg;
    // Right-justified text keeps LeftMarg plus DX clear at the right edge. For example, LeftMarg 2
    // and DX 3 leave 5 pixels.
    p.iRightMargin = Alignment == taRightJustify ? LeftMarg + DX : RightMarg;
    TRect target = ARect;
    // DX pushes the left edge in. Centred text also loses DX on the right, so its centre stays
    // where it was.
    target.Left += DX;
    if (Alignment == taCenter)
        target.Right -= DX;
    c->RequireFont();
    c->RequirePenBrush();
    HDC dc = c->Handle();
    int h = 0;
    // The height is needed only for centre and bottom layouts. DT_CALCRECT runs on a copy so that
    // target keeps its size.
    if (Layout != tlTop) {
        TRect calc = target;
        h = WinDrawTextEx(dc, Text, -1, calc, flags | DT_CALCRECT, p);
    }
    TRect draw = target;
    switch (Layout) {
    case tlTop: draw.Top = target.Top + DY; break;
    // For example, top 10, bottom 30 and h 14 give 10 + 10 - 7 = 13.
    case tlCenter: draw.Top = target.Top + (target.Bottom - target.Top) / 2 - h / 2; break;
    case tlBottom: draw.Top = target.Bottom - h - DY; break;
    }
    // Text taller than the cell starts above it. The clip keeps it inside target, and Finally
    // restores the old clip region even if drawing throws. Text that fits is drawn without the
    // cost of clipping.
    if (draw.Top < target.Top) {
        HRGN saved = SelectClipRectEh(c, target);
        auto cleanup = Finally([&] { RestoreClipRegionEh(c, saved); });
        WinDrawTextEx(dc, Text, -1, draw, flags, p);
    } else {
        WinDrawTextEx(dc, Text, -1, draw, flags, p);
    }
}

} // namespace

// ---------------------------------------------------------------- work bitmap

void AcquireSharedWorkBitmap()
{
    // The first acquirer creates the bitmap; later ones only raise the count.
    if (gWorkBitmapRefs++ == 0)
        gWorkBitmap = new TBitmap;
}

void ReleaseSharedWorkBitmap()
{
    // Surplus releases are ignored, so the count never goes below zero.
    if (gWorkBitmapRefs <= 0)
        return;
    // The last release frees the bitmap and nulls the pointer, so SharedWorkBitmap returns null
    // again.
    if (--gWorkBitmapRefs == 0) {
        delete gWorkBitmap;
        gWorkBitmap = nullptr;
    }
}

TBitmap* SharedWorkBitmap() { return gWorkBitmap; }
int SharedWorkBitmapRefCount() { return gWorkBitmapRefs; }

// ---------------------------------------------------------------- text

int RoundEh(double Value)
{
    // nearbyint follows the rounding mode, which is to-nearest-even unless someone changed it.
    return int(std::nearbyint(Value));
}

// DT_CALCRECT widens r to fit the text, so Right - Left is the width. The starting rect is only a
// seed.
int DrawTextWidth(TCanvas* ACanvas, const QString& Text)
{
    ACanvas->RequireFont();
    TRect r(0, 0, 1, 0);
    DrawText(ACanvas->Handle(), Text, -1, r, DT_CALCRECT | DT_NOPREFIX);
    return r.Right - r.Left;
}

void WriteTextInRect(TCanvas* ACanvas, const TRect& ARect, bool FillRect, int DX, int DY, const QString& Text,
                     TAlignment Alignment, TTextLayout Layout, bool WordWrap, bool EndEllipsis, int LeftMarg,
                     int RightMarg, bool RightToLeftReading, bool SingleLine)
{
    // On an inexact brush the bitmap path always fills the rect with the brush, whatever FillRect
    // says.
    if (!BrushColorExact(ACanvas)) {
        ThroughWorkBitmap(ACanvas, ARect, [&](TCanvas* c, const TRect& r) {
            DrawTextPath(c, r, DX, DY, Text, Alignment, Layout, WordWrap, EndEllipsis, LeftMarg, RightMarg,
                         RightToLeftReading, SingleLine);
        });
        return;
    }
    TBrush* brush = ACanvas->Brush();
    // Anything beyond one short, plain, unmargined single line goes through DrawText. This
    // includes texts longer than 32768 characters.
    if (WordWrap || LeftMarg != 0 || RightMarg != 0 || EndEllipsis || Text.size() > 32768 || !SingleLine) {
        const TBrushStyle oldStyle = brush->GetStyle();
        const TColor oldColor = brush->GetColor();
        // Without a fill, a clear brush stops DrawText from painting the background. Colour and
        // then style are restored afterwards.
        if (FillRect)
            ACanvas->FillRect(ARect);
        else
            brush->SetStyle(bsClear);
        DrawTextPath(ACanvas, ARect, DX, DY, Text, Alignment, Layout, WordWrap, EndEllipsis, LeftMarg, RightMarg,
                     RightToLeftReading, SingleLine);
        if (!FillRect) {
            brush->SetColor(oldColor);
            brush->SetStyle(oldStyle);
        }
        return;
    }
    // A simple single line: one TextRect.
    // Only a text that is not left-justified needs its width: measuring shapes the text anew.
    int w = 0;
    if (Alignment != taLeftJustify) {
        const TFontStyles fs = ACanvas->Font()->GetStyle();
        // Bold and italic text is measured with DrawText; other styles use the canvas's TextWidth.
        w = fs.Contains(fsBold) || fs.Contains(fsItalic) ? DrawTextWidth(ACanvas, Text) : ACanvas->TextWidth(Text);
    }
    // Right to left the offsets change sides and the middle rounds the other way, so the text
    // stands where the left-to-right one would stand mirrored.
    const bool rtl = RightToLeftReading && !ACanvas->Mirrored();
    const int n = ARect.Right - ARect.Left;
    int x;
    switch (Alignment) {
    // Left-to-right text keeps a fixed 3 pixels from the right edge, and right-to-left text keeps
    // DX. For example, Right 100 and w 40 give x 57 left-to-right.
    case taRightJustify: x = ARect.Right - w - (rtl ? DX : 3); break;
    case taCenter:
        // With Left 0, n 101 and w 40, left-to-right gives 50 - 20 = 30 and right-to-left gives 51
        // - 20 = 31. A zero or negative width gives 0.
        x = n <= 0 ? 0 : rtl ? ARect.Left + (n - n / 2) - (w - w / 2) : ARect.Left + n / 2 - w / 2;
        break;
    default: x = ARect.Left + (rtl ? 3 : DX); break;
    }
    int y = ARect.Top + DY;
    // The text moves only when its height fits below DY. Otherwise it stays at Top + DY. For
    // example, centring 14 pixels in 0..20 gives y 3.
    if (Layout != tlTop) {
        const int h = ACanvas->TextHeight(Text);
        if (h < ARect.Bottom - ARect.Top - DY)
            y = Layout == tlCenter ? (ARect.Top + ARect.Bottom - h) / 2 : ARect.Bottom - h - DY;
    }
    if (FillRect) {
        // TextRect paints the brush behind the text and clips to ARect.
        ACanvas->TextRect(ARect, x, y, Text);
    } else {
        const TBrushStyle oldStyle = brush->GetStyle();
        const TColor oldColor = brush->GetColor();
        brush->SetStyle(bsClear);
        ACanvas->TextRect(ARect, x, y, Text);
        brush->SetColor(oldColor);
        brush->SetStyle(oldStyle);
    }
}

void WriteTextAligned(TCanvas* ACanvas, const TRect& ARect, int DX, int DY, const QString& Text, TAlignment Alignment)
{
    // ETO_OPAQUE fills all of ARect with the brush colour set as background, and ETO_CLIPPED keeps
    // the text inside it.
    if (BrushColorExact(ACanvas)) {
        ACanvas->RequireFont();
        ACanvas->RequirePenBrush();
        int x;
        switch (Alignment) {
        case taRightJustify: x = ARect.Right - ACanvas->TextWidth(Text) - 3; break;
        case taCenter: x = ARect.Left + ((ARect.Right - ARect.Left) >> 1) - ACanvas->TextWidth(Text) / 2; break;
        default: x = ARect.Left + DX; break;
        }
        SetBkColor(ACanvas->Handle(), ColorToRGB(ACanvas->Brush()->GetColor()));
        WinExtTextOut(ACanvas->Handle(), x, ARect.Top + DY, ETO_OPAQUE | ETO_CLIPPED, &ARect, Text, int(Text.size()));
        return;
    }
    ThroughWorkBitmap(ACanvas, ARect, [&](TCanvas* c, const TRect& r) {
        // Word-wrapped text starts at DX, DY and stops one pixel short of the right and bottom
        // edges.
        TRect t(DX, DY, r.Width() - 1, r.Height() - 1);
        c->RequireFont();
        DrawText(c->Handle(), Text, -1, t, kWrapFlags[int(Alignment)]);
    });
}

// A copy of a font, with the escapement that WriteRotatedText hands to DCSetFontEscapement.
struct TRotatedFontEh {
    TFont Font;
    int Escapement = 900;
};

// The caller owns the result and frees it with DeleteRotatedFont.
TRotatedFontEh* CreateRotatedFont(TFont* Font)
{
    auto* f = new TRotatedFontEh;
    f->Font.Assign(Font);
    return f;
}

void DeleteRotatedFont(TRotatedFontEh* Font) { delete Font; }

int WriteRotatedText(TCanvas* ACanvas, const TRect& ARect, bool FillRect, int DX, int DY, const QString& Text,
                     TAlignment Alignment, TTextLayout Layout, bool, bool MeasureOnly)
{
    // unique_ptr frees the font copy on every return, the measure-only one included.
    std::unique_ptr<TRotatedFontEh> font(CreateRotatedFont(ACanvas->Font()));
    HDC dc = ACanvas->Handle();
    // Metrics of the turned font are those of the upright one along the baseline.
    const int saved = SaveDC(dc);
    DCSetFont(dc, font->Font.QtFont());
    TTextMetric tm;
    GetTextMetrics(dc, tm);
    TSize sz;
    GetTextExtentPoint32(dc, Text, sz);
    int overhang = tm.tmOverhang;
    // Italic overhang follows the glyph slope. For example, height 16, internal leading 3, run 1
    // and rise 4 give 13 * 1 / 4 = 3.
    if (font->Font.GetStyle().Contains(fsItalic)) {
        TOutlineTextMetric otm;
        if (GetOutlineTextMetrics(dc, sizeof(otm), &otm) && otm.otmsCharSlopeRise != 0)
            overhang = (tm.tmHeight - tm.tmInternalLeading) * otm.otmsCharSlopeRun / otm.otmsCharSlopeRise;
    }
    // extent is the length of the text along its baseline, overhang included. It is also the
    // return value, so callers can size a cell.
    const int extent = sz.cx + overhang;
    // The DC is restored before the measure-only return, so measuring leaves it as it was.
    RestoreDC(dc, saved);
    if (MeasureOnly)
        return extent;
    const int T = ARect.Top, B = ARect.Bottom;
    int x;
    switch (Alignment) {
    // The x positions use tmHeight because the turned line's height lies across the cell.
    case taRightJustify: x = ARect.Right - tm.tmHeight; break;
    case taCenter: x = ARect.Left + ((ARect.Right - ARect.Left) >> 1) - ((tm.tmHeight + tm.tmOverhang) >> 1); break;
    default: x = ARect.Left + DX; break;
    }
    int y;
    switch (Layout) {
    // y is the starting end, and the text's extent lies above it. For tlCenter, T 0, B 100 and
    // extent 40 give 100 + 20 - 50 = 70.
    case tlTop: y = T + extent; break;
    case tlBottom: y = B - DY; break;
    default: y = B + (extent >> 1) - ((B - T) >> 1); break;
    }
    ACanvas->RequirePenBrush();
    if (FillRect)
        ACanvas->FillRect(ARect);
    // The clip, font, escapement, alignment, mode and colour set below are all undone by the
    // RestoreDC at the end.
    SaveDC(dc);
    IntersectClipRect(dc, ARect.Left, ARect.Top, ARect.Right, ARect.Bottom);
    DCSetFont(dc, font->Font.QtFont());
    DCSetFontEscapement(dc, font->Escapement);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(ACanvas->Font()->GetColor()));
    TextOut(dc, x, y, Text);
    RestoreDC(dc, saved);
    return extent;
}

void WriteTextHighlighted(TCanvas* ACanvas, const TRect& ARect, int HorzMargin, int TopOffset, const QString& Text,
                          TAlignment Alignment, bool CenterVert, bool MultyL, int, int, int, int,
                          const QString& SearchText, bool IgnoreCase, TColor HighlightColor, int, int)
{
    std::vector<int> hits;
    // Nothing is drawn for an empty search text or when there is no match.
    if (SearchText.isEmpty() || !FindTextOccurrences(Text, SearchText, hits, IgnoreCase) || hits.empty())
        return;
    const bool rtl = IsRightToLeftText(Text, false);
    ACanvas->RequireFont();
    HDC dc = ACanvas->Handle();
    const int rectW = ARect.Width(), rectH = ARect.Height();
    int voff = TopOffset;
    if (CenterVert) {
        TRect calc(0, 0, rectW, 0);
        // The height of the word-wrapped text centres the block. For example, rectH 40 and h 28
        // give voff 6.
        const int h = DrawText(dc, Text, -1, calc, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        voff = rectH / 2 - h / 2;
    }
    const int n = int(Text.size());
    std::vector<int> cum(size_t(n) + 1, 0);
    TSize ext;
    // cum holds cumulative extents per character. Differences give each character's width, so cum
    // 7, 14, 18 gives widths 7, 7, 4.
    GetTextExtentExPoint(dc, Text, 10000, nullptr, cum.data(), ext);
    std::vector<int> widths(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        widths[size_t(i)] = cum[size_t(i)] - (i > 0 ? cum[size_t(i) - 1] : 0);
    const int lineH = ext.cy;

    struct Line { int Start, Length, Width; };
    std::vector<Line> lines;
    const int room = rectW - 2 * HorzMargin;
    int start = 0;
    // The loop runs once even for empty text, giving one empty line.
    while (start < n || (start == 0 && n == 0)) {
        int i = start, acc = 0, lastSpace = -1, next = n, len = n - start;
        while (i < n) {
            const QChar c = Text[i];
            // In multi-line mode CR, LF or a CRLF pair ends a line; a CRLF pair is stepped over as
            // one.
            if (MultyL && (c == u'\r' || c == u'\n')) {
                len = i - start;
                next = (c == u'\r' && i + 1 < n && Text[i + 1] == u'\n') ? i + 2 : i + 1;
                break;
            }
            acc += widths[size_t(i)];
            if (c == u' ')
                lastSpace = i;
            // A break happens only after a space has been seen, so a spaceless word wider than
            // room stays on one line. Multi-line text breaks after the space. A single line is cut
            // before the overflowing character and the rest is dropped.
            if (acc > room && lastSpace >= 0) {
                if (MultyL) {
                    len = lastSpace + 1 - start;
                    next = lastSpace + 1;
                } else {
                    len = i - start;
                    next = n;
                }
                break;
            }
            ++i;
        }
        // Reaching the end makes the remainder of the text the line.
        if (i >= n) {
            len = n - start;
            next = n;
        }
        int w = 0;
        for (int k = start; k < start + len; ++k)
            w += widths[size_t(k)];
        lines.push_back(Line{start, len, w});
        // Single-line mode keeps only the first line.
        if (!MultyL || next >= n)
            break;
        start = next;
    }

    TBrush* brush = ACanvas->Brush();
    const TColor oldBrush = brush->GetColor();
    const TColor oldFont = ACanvas->Font()->GetColor();
    brush->SetColor(HighlightColor);
    // Matches are drawn in clWindowText on HighlightColor. Both colours are put back at the end.
    ACanvas->Font()->SetColor(clWindowText);
    ACanvas->RequireFont();
    ACanvas->RequirePenBrush();
    // OPAQUE with HighlightColor as background makes ExtTextOut paint the highlight behind each
    // match.
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, ColorToRGB(HighlightColor));
    const int searchLen = int(SearchText.size());
    for (int pos : hits) {
        for (size_t li = 0; li < lines.size(); ++li) {
            const Line& l = lines[li];
            // A match belongs to the line where it starts. The max of 1 lets an empty line still
            // own a match at its start.
            if (pos < l.Start || pos >= l.Start + std::max(1, l.Length))
                continue;
            int lineX;
            switch (Alignment) {
            // Centred lines ignore HorzMargin.
            case taRightJustify: lineX = rectW - l.Width - HorzMargin; break;
            case taCenter: lineX = (rectW - l.Width) / 2; break;
            default: lineX = HorzMargin; break;
            }
            int before = 0;
            for (int k = l.Start; k < pos; ++k)
                before += widths[size_t(k)];
            int occW = 0;
            for (int k = pos; k < std::min(n, pos + searchLen); ++k)
                occW += widths[size_t(k)];
            int x = lineX + before;
            // Right-to-left, the offset is mirrored from the line end. For example, lineX 2, width
            // 100, before 10 and occW 20 give 72.
            if (rtl)
                x = lineX + l.Width - before - occW;
            // Line li sits li line heights below voff.
            const TRect hr = Bounds(ARect.Left + x, ARect.Top + voff + int(li) * lineH, occW, lineH);
            // A text longer than its cell runs on under the next one: the match is marked
            // only as far as its own cell shows it.
            TRect shown;
            if (!IntersectRect(shown, hr, ARect))
                continue;
            ExtTextOut(dc, hr.Left, hr.Top, ETO_CLIPPED, &shown, Text.mid(pos, searchLen), -1, nullptr);
        }
    }
    brush->SetColor(oldBrush);
    ACanvas->Font()->SetColor(oldFont);
}

// ---------------------------------------------------------------- images

void DrawClippedImage(TCustomImageList* ImageList, TBitmap* Bitmap, TCanvas* ACanvas, const TRect& ARect,
                      int ImageIndex, int Offset, TAlignment Alignment, const TRect& VisibleRect)
{
    TRect common;
    // Nothing is drawn when the cell is out of view or there is no image. An image list is used in
    // preference to the bitmap.
    if (!IntersectRect(common, ARect, VisibleRect))
        return;
    if (!ImageList && !Bitmap)
        return;
    const int w = ImageList ? ImageList->Width() : Bitmap->Width();
    const int h = ImageList ? ImageList->Height() : Bitmap->Height();
    int x;
    switch (Alignment) {
    case taRightJustify: x = ARect.Right - w + Offset; break;
    case taCenter: x = (ARect.Left + ARect.Right - w) / 2 + Offset; break;
    default: x = ARect.Left + Offset; break;
    }
    // The image is centred vertically whatever the alignment.
    const int y = (ARect.Top + ARect.Bottom - h) / 2;
    auto draw = [&] {
        if (ImageList)
            ImageList->Draw(ACanvas, x, y, ImageIndex, true);
        else
            ACanvas->Draw(x, y, Bitmap);
    };
    // An image that lies wholly inside ARect skips the clip region work.
    if (x >= ARect.Left && y >= ARect.Top && x + w <= ARect.Right && y + h <= ARect.Bottom) {
        draw();
        return;
    }
    // The old clip region is put back by Finally even if drawing throws.
    HRGN saved = SelectClipRectEh(ACanvas, ARect);
    auto cleanup = Finally([&] { RestoreClipRegionEh(ACanvas, saved); });
    draw();
}

// clNone and clDefault map to the image list's own none and default values; other colours map to
// plain RGB.
COLORREF ColorToImageListColor(TColor Color)
{
    if (Color == clNone)
        return CLR_NONE;
    if (Color == clDefault)
        return CLR_DEFAULT;
    return ColorToRGB(Color);
}

void DrawImageCentered(HDC DC, const TRect& ARect, TCustomImageList* ImageList, int ImageIndex, bool Selected)
{
    if (!ImageList || !ImageList->HandleAllocated() || !DC)
        return;
    const int w = ImageList->Width(), h = ImageList->Height();
    const int x = (ARect.Left + ARect.Right - w) / 2, y = (ARect.Top + ARect.Bottom - h) / 2;
    const bool fits = x >= ARect.Left && y >= ARect.Top && x + w <= ARect.Right && y + h <= ARect.Bottom;
    HRGN saved = nullptr;
    bool clipped = false;
    if (!fits) {
        saved = CreateRectRgn(0, 0, 0, 0);
        // GetClipRgn returns 1 only when a clip region exists. Otherwise saved is null, and
        // selecting null afterwards removes clipping.
        if (GetClipRgn(DC, saved) != 1) {
            DeleteRgn(saved);
            saved = nullptr;
        }
        IntersectClipRect(DC, ARect.Left, ARect.Top, ARect.Right, ARect.Bottom);
        clipped = true;
    }
    const COLORREF bk = ColorToImageListColor(ImageList->BkColor);
    // A selected image is blended at 50 percent with the highlight colour; otherwise the list's
    // blend colour is used.
    const COLORREF fg = Selected ? ColorToImageListColor(clHighlight) : ColorToImageListColor(ImageList->BlendColor);
    UINT style = ImageList->ImageType == itImage ? ILD_NORMAL : ILD_MASK;
    if (Selected)
        style |= ILD_BLEND50;
    ImageList->DrawEx(DC, ImageIndex, x, y, 0, 0, bk, fg, style);
    if (clipped) {
        SelectClipRgn(DC, saved);
        if (saved)
            DeleteRgn(saved);
    }
}

// ---------------------------------------------------------------- colours

TColor BlendColors(TColor Color1, TColor Color2, double Alpha)
{
    // Alpha weighs Color2 on a 0..255 scale. For example, 100 → 200 with Alpha 64 gives 125.09,
    // truncated to 125.
    const COLORREF a = ColorToRGB(Color1), b = ColorToRGB(Color2);
    auto ch = [&](int c1, int c2) { return Clamp255(std::trunc(c1 + (c2 - c1) / 255.0 * Alpha)); };
    return TColor(RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)), ch(GetBValue(a), GetBValue(b))));
}

TColor BlendColorsPercent(TColor Color1, TColor Color2, int Percent)
{
    const COLORREF a = ColorToRGB(Color1), b = ColorToRGB(Color2);
    // Percent weighs Color2 out of 100. For example, 0 → 255 at 50 gives 127.5, which RoundEh
    // rounds to 128.
    auto ch = [&](int c1, int c2) { return std::clamp(RoundEh(c1 + Percent * (c2 - c1) / 100.0), 0, 255); };
    return TColor(RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)), ch(GetBValue(a), GetBValue(b))));
}

int ColorLuminance(TColor Color)
{
    const COLORREF c = ColorToRGB(Color);
    // The weights sum to 256, so >> 8 divides by 256 and white stays 255.
    return (77 * GetRValue(c) + 150 * GetGValue(c) + 29 * GetBValue(c)) >> 8;
}

// Multiplying by 0x010101 copies the luminance into all three bytes, so 128 gives 0x808080.
TColor GrayColor(TColor Color) { return TColor(ColorLuminance(Color) * 0x010101); }

// On equal luminance A is returned.
TColor DarkerColor(TColor A, TColor B) { return ColorLuminance(B) < ColorLuminance(A) ? B : A; }

void FillGradientRect(TCanvas* ACanvas, const TRect& ARect, TColor Color1, TColor Color2)
{
    if (IsRectEmpty(ARect))
        return;
    const COLORREF a = ColorToRGB(Color1), b = ColorToRGB(Color2);
    const int n = ARect.Height();
    // Steps run over n - 1 rows, so the first row is Color1 and the last is Color2. For example, n
    // 3 and red 200 → 100 give 200, 150, 100. A single row is Color1.
    const double sr = n > 1 ? double(GetRValue(a) - GetRValue(b)) / (n - 1) : 0;
    const double sg = n > 1 ? double(GetGValue(a) - GetGValue(b)) / (n - 1) : 0;
    const double sb = n > 1 ? double(GetBValue(a) - GetBValue(b)) / (n - 1) : 0;
    TPen* pen = ACanvas->Pen();
    const TColor oldPen = pen->GetColor();
    const TBrushStyle oldBrush = ACanvas->Brush()->GetStyle();
    // With a clear brush, each one-high Rectangle is drawn by the pen alone. A cell at most one
    // pixel wide gets a one-pixel line instead.
    ACanvas->Brush()->SetStyle(bsClear);
    for (int k = 0; k < n; ++k) {
        const int r = std::clamp(RoundEh(GetRValue(a) - k * sr), 0, 255);
        const int g = std::clamp(RoundEh(GetGValue(a) - k * sg), 0, 255);
        const int bl = std::clamp(RoundEh(GetBValue(a) - k * sb), 0, 255);
        pen->SetColor(TColor(RGB(r, g, bl)));
        const int y = ARect.Top + k;
        if (ARect.Width() <= 1) {
            ACanvas->MoveTo(ARect.Left, y);
            ACanvas->LineTo(ARect.Left + 1, y);
        } else {
            ACanvas->Rectangle(ARect.Left, y, ARect.Right, y + 1);
        }
    }
    pen->SetColor(oldPen);
    ACanvas->Brush()->SetStyle(oldBrush);
}

void FillGradientByPoints(TCanvas* ACanvas, TPoint Origin, const std::vector<TPoint>& Points, TColor Color1,
                          TColor Color2, int HighIndex)
{
    // Points are taken in pairs, each a segment, counting only up to HighIndex. An odd leftover
    // point is ignored.
    const int count = std::min(int(Points.size()), HighIndex + 1);
    const int pairs = count / 2;
    if (pairs <= 0)
        return;
    const COLORREF a = ColorToRGB(Color1), b = ColorToRGB(Color2);
    TPen* pen = ACanvas->Pen();
    const TColor oldPen = pen->GetColor();
    for (int k = 0; k < pairs; ++k) {
        // The first pair is drawn in Color2 and the last in Color1. For example, three pairs use f
        // 0, 0.5 and 1, and a single pair uses Color2.
        const double f = double(k) / std::max(1, pairs - 1);
        auto ch = [&](int c1, int c2) { return std::clamp(RoundEh(c2 - (c2 - c1) * f), 0, 255); };
        pen->SetColor(TColor(RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)), ch(GetBValue(a), GetBValue(b)))));
        const TPoint s = Points[size_t(2 * k)], e = Points[size_t(2 * k + 1)];
        ACanvas->MoveTo(Origin.X + s.X, Origin.Y + s.Y);
        ACanvas->LineTo(Origin.X + e.X, Origin.Y + e.Y);
    }
    pen->SetColor(oldPen);
}

// ---------------------------------------------------------------- clipping and small helpers

HRGN SelectClipRectEh(TCanvas* ACanvas, const TRect& ARect)
{
    // Returns the previous clip region, or null when there was none. The caller must hand it to
    // RestoreClipRegionEh, which reselects it and deletes it.
    HDC dc = ACanvas->Handle();
    HRGN saved = CreateRectRgn(0, 0, 0, 0);
    if (GetClipRgn(dc, saved) != 1) {
        DeleteRgn(saved);
        saved = nullptr;
    }
    IntersectClipRect(dc, ARect.Left, ARect.Top, ARect.Right, ARect.Bottom);
    return saved;
}

void RestoreClipRegionEh(TCanvas* ACanvas, HRGN SavedRgn)
{
    SelectClipRgn(ACanvas->Handle(), SavedRgn);
    if (SavedRgn)
        DeleteRgn(SavedRgn);
}

bool PointInRectInclusive(TPoint P, const TRect& R)
{
    // Unlike PtInRect, the right and bottom edges count as inside.
    return P.X >= R.Left && P.X <= R.Right && P.Y >= R.Top && P.Y <= R.Bottom;
}

void SwapIntegers(int& A, int& B) { std::swap(A, B); }
int IfThenInt(bool Flag, int A, int B) { return Flag ? A : B; }
// Value * 4 is an integer product before the division. For example, 10 gives 13.33, rounded to 13.
int ScaleByFourThirds(int Value, bool Flag) { return Flag ? RoundEh(Value * 4 / 3.0) : Value; }

namespace {
TBitmap* g_measureBitmap = nullptr;
}

// A 1×1 bitmap is created on the first call and freed when the application goes. Each call
// reassigns its font, so the shared canvas reflects only the latest caller's font.
TCanvas* MeasureCanvasEh(TFont* Font)
{
    if (!g_measureBitmap) {
        g_measureBitmap = new TBitmap(1, 1);
        FreeWhenApplicationGoesEh([] {
            delete g_measureBitmap;
            g_measureBitmap = nullptr;
        });
    }
    TCanvas* c = g_measureBitmap->Canvas();
    c->Font()->Assign(Font);
    c->RequireFont();
    return c;
}
