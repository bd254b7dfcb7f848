// Data cell drawing and hints of the axis grid, and the unit's small routines.
#include "DBAxisGridsEh.h"

#include "platform/vcl/Forms.h"
#include "platform/winapi/DCGuards.h"
#include "platform/winapi/Devices.h"
#include "platform/winapi/WinUser.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QCoreApplication>
#include <QFile>

// ============================================================================================
// Unit routines
// ============================================================================================

TColor BlendColorsLight(TColor Color1, TColor Color2, bool Ungray)
{
    // Each channel takes the mean of the two colours, then moves 60% of the way toward 225; Ungray
    // then pushes it away from 122 by a quarter of the gap. Channels 0 and 100 give a mean of 50,
    // then 50+175*0.6=155, and with Ungray 155+(155-122)*0.25=163.25, which rounds to 163. Results
    // are clamped to 0..255.
    const COLORREF a = ColorToRGB(Color1), b = ColorToRGB(Color2);
    const auto channel = [Ungray](int c1, int c2) {
        const double m = c1 + (c2 - c1) * 0.5;
        double v = m + (225 - m) * 0.6;
        if (Ungray)
            v = v - (122 - v) * 0.25;
        return std::clamp(RoundEh(v), 0, 255);
    };
    return TColor(RGB(channel(GetRValue(a), GetRValue(b)), channel(GetGValue(a), GetGValue(b)),
                      channel(GetBValue(a), GetBValue(b))));
}

void AssignFontToFontData(TFont* Font, TFontDataEh& FontData)
{
    FontData.Height = Font->GetHeight();
    FontData.Pitch = Font->GetPitch();
    FontData.Style = Font->GetStyle();
    FontData.Charset = Font->GetCharset();
    FontData.Name = Font->GetName();
    FontData.Color = Font->GetColor();
}

void AssignFontDataToFont(const TFontDataEh& FontData, TFont* Font)
{
    // Each setter is called only for an attribute that differs, so an equal font is not touched.
    if (Font->GetHeight() != FontData.Height)
        Font->SetHeight(FontData.Height);
    if (Font->GetPitch() != FontData.Pitch)
        Font->SetPitch(FontData.Pitch);
    if (!(Font->GetStyle() == FontData.Style))
        Font->SetStyle(FontData.Style);
    if (Font->GetCharset() != FontData.Charset)
        Font->SetCharset(FontData.Charset);
    if (Font->GetName() != FontData.Name)
        Font->SetName(FontData.Name);
    if (Font->GetColor() != FontData.Color)
        Font->SetColor(FontData.Color);
}

void SetCanvasRightToLeft(TCanvas* Canvas, bool RightToLeft, int Width, int Height)
{
    HDC dc = Canvas->Handle();
    // With the anisotropic mapping and a negative window extent from origin Width, device x =
    // Width - logical x. With Width 100, logical 10 lands on device 90; without right-to-left the
    // mapping is 1:1.
    SetMapMode(dc, MM_ANISOTROPIC);
    if (RightToLeft) {
        SetWindowOrgEx(dc, Width, 0, nullptr);
        SetWindowExtEx(dc, -Width, Height, nullptr);
    } else {
        SetWindowOrgEx(dc, 0, 0, nullptr);
        SetWindowExtEx(dc, Width, Height, nullptr);
    }
    SetViewportExtEx(dc, Width, Height, nullptr);
}

int FieldAsInteger(TField* Field, int Default)
{
    // A null field gives Default.
    if (!Field)
        return Default;
    constexpr double Lo = -2147483648.0, Hi = 2147483647.0;
    switch (Field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
        // Small, integer and word fields fit in 32 bits and are read directly.
        return Field->AsInteger();
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: {
        // A value that rounds outside the 32-bit range would wrap: such a value has no index.
        if (Field->IsNull())
            return Field->DataType() == ftFloat || Field->DataType() == ftCurrency ? Field->AsInteger() : Default;
        const double v = Field->AsFloat();
        // NaN, and values that round outside the 32-bit range, give Default. 3e9 gives Default,
        // while 2.6 passes the check and is read with AsInteger.
        if (std::isnan(v) || std::nearbyint(v) < Lo || std::nearbyint(v) > Hi)
            return Default;
        return Field->AsInteger();
    }
    default:
        break;
    }
    // Of the other types, only large-integer fields within 32 bits convert; 5000000000 gives
    // Default.
    if (auto* big = dynamic_cast<TLargeintField*>(Field)) {
        const int64_t v = big->AsLargeInt();
        if (v >= INT32_MIN && v <= INT32_MAX)
            return int(v);
    }
    return Default;
}

TGridRect GridRect(int Left, int Top, int Right, int Bottom) { return TGridRect{Left, Top, Right, Bottom}; }

void RaiseGridError(const QString& Message) { throw EInvalidGridOperationEh(Message); }

void KillMessage(HWND Wnd, UINT Msg)
{
    TMsg m;
    // Removes one pending message of kind Msg for Wnd. If that message was a quit, it is posted
    // again with the same exit code so the quit is not lost.
    if (PeekMessage(m, Wnd, Msg, Msg, PM_REMOVE) && m.message == WM_QUIT)
        PostThreadMessage(WM_QUIT, m.wParam, 0);
}

bool DrawGridText(UINT BiDiFlags, TCanvas* Canvas, int RightMargin, bool EndEllipsis, TAlignment Alignment,
                  int& TextHeight, int& TextWidth, bool SingleLine, bool WordWrap, const TRect& ARect,
                  const QString& Text, int Interlinear)
{
    // DT_CALCRECT only measures; nothing is drawn.
    UINT flags = DT_CALCRECT | DT_NOPREFIX | BiDiFlags;
    if (WordWrap)
        flags |= DT_WORDBREAK;
    else if (SingleLine)
        flags |= DT_SINGLELINE;
    // Measures at the rectangle's width minus the right margin and 4 pixels, never below 1. A
    // width of 50 with a margin of 2 measures at 44.
    TRect measure(0, 0, std::max(1, ARect.Width() - RightMargin - 4), 0);
    int available = ARect.Width();
    if (EndEllipsis && Alignment != taLeftJustify)
        available -= 3;
    Canvas->RequireFont();
    DrawText(Canvas->Handle(), Text, -1, measure, flags);
    TextWidth = measure.Width();
    TextHeight = measure.Height();
    // True when the text does not fit. Left-justified in a 50-pixel-wide rectangle with margin 0,
    // 50-0-4=46 is less than a text width of 60, so it does not fit. In height, a rectangle 18
    // high with interlinear 2 allows 17, less than a text height of 20.
    return available - RightMargin - 4 < TextWidth || ARect.Height() - Interlinear + 1 < TextHeight;
}

TEditButtonStyleEh EditStyleButtonStyleEh(TEditStyle Style)
{
    // The listed plain styles, and any value not listed, fall through to a drop-down button.
    switch (Style) {
    case esEllipsis:
        return ebsEllipsisEh;
    case esUpDown:
        return ebsUpDownEh;
    case esAltUpDown:
        return ebsAltUpDownEh;
    case esAltDropDown:
    case esAltCalendar:
    case esAltPickList:
    case esAltLookupDataList:
    case esAltDataList:
        return ebsAltDropDownEh;
    case esSimple:
    case esPickList:
    case esLookupDataList:
    case esDateCalendar:
    case esDropDown:
    case esDataList:
        break;
    }
    return ebsDropDownEh;
}

TSize ScaledPictureSize(int PictureWidth, int PictureHeight, const TRect& ARect)
{
    const int w = ARect.Width(), h = ARect.Height();
    // Nothing fits into an empty rectangle (and the ratios below would divide by zero).
    if (w <= 0 || h <= 0 || PictureWidth <= 0 || PictureHeight <= 0)
        return TSize(0, 0);
    // A picture that already fits keeps its size; it is never enlarged.
    if (PictureWidth <= w && PictureHeight <= h)
        return TSize(PictureWidth, PictureHeight);
    // The axis that overflows more decides the scale. 200x100 into 50x50 gives rx=4 and ry=2, so
    // the result is 50 wide by 100/4=25 high.
    const double rx = double(PictureWidth) / w, ry = double(PictureHeight) / h;
    if (rx > ry)
        return TSize(w, RoundEh(PictureHeight / rx));
    return TSize(RoundEh(PictureWidth / ry), h);
}

int EditButtonAlphaEh(int Transparency)
{
    // Transparency 0 gives 255 (opaque) and 100 gives 0. 33 gives 67*2.55=170.85, truncated to
    // 170. Values past 100 clamp to 0.
    const long double alpha = (100 - Transparency) * 2.55L;
    return std::clamp(int(alpha), 0, 255);
}

// ============================================================================================
// The hint window
// ============================================================================================

DOV_PUBLISHED(TGridToolTipsWindowEh) {}

TRect TGridToolTipsWindowEh::CalcHintRect(int MaxWidth, const QString& AHint, void* AData)
{
    // AData is taken as a font; the text colour is always window text, whatever that font's
    // colour.
    if (AData)
        Canvas()->Font()->Assign(static_cast<TFont*>(AData));
    Canvas()->Font()->SetColor(clWindowText);
    return THintWindow::CalcHintRect(MaxWidth, AHint, AData);
}

void TGridToolTipsWindowEh::ActivateHintData(TRect Rect, const QString& AHint, void* AData)
{
    // The window keeps the hint's font for painting.
    if (AData)
        Font()->Assign(static_cast<TFont*>(AData));
    THintWindow::ActivateHintData(Rect, AHint, AData);
}

void TGridToolTipsWindowEh::Paint()
{
    // The text in the font the hint was activated with (the hint data), not the screen's.
    Canvas()->Font()->Assign(Font());
    THintWindow::Paint();
}

int RightToLeftToolTipX(int ClientWidth, int X, int MaxWidth, const QString& Hint, TFont* Font)
{
    // A temporary window measures the hint's width. ClientWidth 400, X 100 and a hint 80 wide give
    // 220.
    const auto window = CreateUnique<TGridToolTipsWindowEh>(nullptr);
    return ClientWidth - X - window->CalcHintRect(MaxWidth, Hint, Font).Width();
}

// ============================================================================================
// Right-to-left drawing on an unmirrored canvas
// ============================================================================================

namespace {

// The process-wide bitmap semi-transparent buttons are drawn into first.
TBitmap* gWorkBitmap = nullptr;

TBitmap* WorkBitmapAtLeast(int Width, int Height)
{
    // The bitmap is created at least 1x1, grows to cover each request and never shrinks, so sizes
    // of earlier requests still fit.
    if (!gWorkBitmap)
        gWorkBitmap = new TBitmap(std::max(1, Width), std::max(1, Height));
    else if (gWorkBitmap->Width() < Width || gWorkBitmap->Height() < Height)
        gWorkBitmap->SetSize(std::max(gWorkBitmap->Width(), Width), std::max(gWorkBitmap->Height(), Height));
    return gWorkBitmap;
}

TRect Intersection(const TRect& A, const TRect& B)
{
    // Rectangles that do not overlap give an empty rectangle.
    TRect r;
    if (!IntersectRect(r, A, B))
        return TRect();
    return r;
}

}  // namespace

TUnmirroredScope::TUnmirroredScope(TCanvas* Canvas, bool RightToLeft, TRect& ARect) : FCanvas(Canvas)
{
    // The scope does nothing unless the grid is right-to-left and the canvas is mirrored.
    if (!RightToLeft || !Canvas->Mirrored())
        return;
    HDC dc = Canvas->Handle();
    // The pixel columns the rectangle covers, as the device shows them.
    TPoint p[2] = {TPoint(ARect.Left, ARect.Top), TPoint(ARect.Right - 1, ARect.Bottom)};
    LPtoDP(dc, p, 2);
    Canvas->SetMirrored(false);
    FActive = true;
    DPtoLP(dc, p, 2);
    ARect = TRect(p[1].X, p[0].Y, p[0].X + 1, p[1].Y);
}

TUnmirroredScope::~TUnmirroredScope()
{
    // Mirroring is restored only when the constructor turned it off.
    if (FActive)
        FCanvas->SetMirrored(true);
}

TBitmap* DBAxisGridsEhWorkBitmap() { return gWorkBitmap; }

// ============================================================================================
// Drawing services of the grid
// ============================================================================================

void TCustomDBAxisGridEh::WriteCellText(TAxisBarEh* Bar, TCanvas* ACanvas, bool SingleLine, int TextLeftMargin,
                                        int TextRightMargin, bool EndEllipsis, bool WordWrap, TTextLayout Layout,
                                        TAlignment Alignment, const QString& Text, int TopMargin, int LeftMargin,
                                        bool FillRect, const TRect& ARect)
{
    // A bar may read right-to-left differently from the grid; without a bar the grid's own setting
    // is used.
    const bool barRightToLeft = Bar ? Bar->UseRightToLeftAlignment() : UseRightToLeftAlignment();
    TRect r = ARect;
    const TUnmirroredScope unmirrored(ACanvas, UseRightToLeftAlignment(), r);
    if (unmirrored.Active()) {
        // On an unmirrored canvas, left and right alignment of a right-to-left bar trade places,
        // and the margins always trade places, so the text stays on the side where it reads.
        if (barRightToLeft) {
            if (Alignment == taLeftJustify)
                Alignment = taRightJustify;
            else if (Alignment == taRightJustify)
                Alignment = taLeftJustify;
        }
        std::swap(TextLeftMargin, TextRightMargin);
    }
    WriteTextInRect(ACanvas, r, FillRect, LeftMargin, TopMargin, Text, Alignment, Layout, WordWrap, EndEllipsis,
                    TextLeftMargin, TextRightMargin, barRightToLeft, SingleLine);
}

void TCustomDBAxisGridEh::CanvasDrawTextRTL(TCanvas* ACanvas, const TRect& ARect, TCheckBoxState State,
                                            bool Enabled, bool Pressed, bool IsFlat, bool Hot,
                                            TDrawButtonControlStyleEh Style, TColor AColor)
{
    TRect r = ARect;
    const TUnmirroredScope unmirrored(ACanvas, UseRightToLeftAlignment(), r);
    // Pressed is passed on as 1 or 0.
    DrawEditButtonControl(ACanvas, r, AColor, Style, Pressed ? 1 : 0, IsFlat, Hot, Enabled, State);
}

void TCustomDBAxisGridEh::DrawCellEdge(TCanvas* ACanvas, const TRect& ARect, bool IsFlat, bool RightSide,
                                       bool LeftSide, bool /*Selected*/, bool Sunken)
{
    TRect r = ARect;
    const bool rtl = UseRightToLeftAlignment();
    const TUnmirroredScope unmirrored(ACanvas, rtl, r);
    // On an unmirrored canvas, the left and right edge flags trade places so the bevel keeps its
    // visual side.
    const UINT first = unmirrored.Active() ? UINT(BF_TOP | BF_RIGHT) : UINT(BF_LEFT | BF_TOP);
    const UINT second = unmirrored.Active() ? UINT(BF_LEFT | BF_BOTTOM) : UINT(BF_RIGHT | BF_BOTTOM);
    const UINT edge = Sunken ? BDR_SUNKENINNER : BDR_RAISEDINNER;
    HDC dc = ACanvas->Handle();
    ACanvas->RequirePenBrush();
    if (!IsFlat) {
        // A cell with both sides gets one full rectangle edge.
        if (RightSide && LeftSide) {
            TRect e = r;
            DrawEdge(dc, e, edge, BF_RECT);
            return;
        }
        TRect e1 = r;
        // The top edge is always drawn; the side edges only when the matching side is asked for.
        DrawEdge(dc, e1, edge, LeftSide ? first : UINT(BF_TOP));
        TRect e2 = r;
        DrawEdge(dc, e2, edge, RightSide ? second : UINT(BF_BOTTOM));
        return;
    }
    // Flat edges are drawn as lines in the brush colour.
    ACanvas->Pen()->SetColor(ACanvas->Brush()->GetColor());
    if (!unmirrored.Active()) {
        if (RightSide)
            ACanvas->Polyline({TPoint(r.Left, r.Bottom - 1), TPoint(r.Right - 1, r.Bottom - 1),
                               TPoint(r.Right - 1, r.Top - 1)});
        else
            ACanvas->Polyline({TPoint(r.Left, r.Bottom - 1), TPoint(r.Right, r.Bottom - 1)});
        TRect e = r;
        DrawEdge(ACanvas->Handle(), e, edge, LeftSide ? first : UINT(BF_TOP));
        return;
    }
    // The same flat edges as above, mirrored for the unmirrored canvas: the bottom line, then the
    // top, with the left edge on the far side.
    ACanvas->Polyline({TPoint(r.Left, r.Bottom - 1), TPoint(r.Right, r.Bottom - 1)});
    TRect e = r;
    DrawEdge(ACanvas->Handle(), e, edge, RightSide ? UINT(BF_LEFT | BF_TOP) : UINT(BF_TOP));
    if (LeftSide)
        ACanvas->Polyline({TPoint(r.Right - 1, r.Top), TPoint(r.Right - 1, r.Bottom)});
}

void TCustomDBAxisGridEh::FillCell(TGridCellFillStyleEh FillStyle, const TRect& ARect, TColor GradientColor,
                                   bool /*Focused*/, bool /*Frame3D*/, const TRect& ClipRect, bool Selected, bool Hot)
{
    TCanvas* c = Canvas();
    // The themed look fills the clipped area first, then draws a frame button limited to the clip
    // rectangle, restoring the previous clip region afterwards.
    if (FillStyle == cfstThemedEh && ThemesEnabledEh()) {
        c->FillRect(IsRectEmpty(ClipRect) ? ARect : ClipRect);
        HRGN saved = nullptr;
        const bool clip = !IsRectEmpty(ClipRect);
        if (clip)
            saved = SelectClipRectEh(c, ClipRect);
        DrawFrameButton(c, ARect, c->Brush()->GetColor(), true, Selected || Hot, Flat(), Selected || Hot);
        if (clip)
            RestoreClipRegionEh(c, saved);
        return;
    }
    if (FillStyle == cfstGradientEh) {
        const TColor brush = c->Brush()->GetColor();
        TColor toColor;
        // A selected cell fades toward the window colour. With no gradient colour given, the
        // target is a greyed blend toward the grid's colour; otherwise it is the given colour.
        if (Selected)
            toColor = BlendColors(brush, clWindow, 127);
        else if (GradientColor == clDefault)
            toColor = GrayColor(BlendColors(brush, Color(), 240));
        else
            toColor = GradientColor;
        FillGradientRect(c, ARect, toColor, brush);
        return;
    }
    c->FillRect(ARect);
}

void TCustomDBAxisGridEh::PaintCellEditButton(TAxisBarEh* /*Bar*/, TCanvas* ACanvas, int ImageIndex,
                                              TCustomImageList* Images, int Transparency, TBitmap* Glyph,
                                              TColor AColor, bool Active, bool IsFlat, bool Hot, bool Pressed,
                                              const TRect& CellRect, const TRect& ButtonRect,
                                              TEditButtonStyleEh ButtonStyle)
{
    // With any transparency the button is drawn into the work bitmap at the same coordinates and
    // then blended onto the canvas.
    const bool blended = Transparency > 0;
    const TRect visible = Intersection(ButtonRect, CellRect);
    TCanvas* target = ACanvas;
    if (blended) {
        // The grid's size, or more when the canvas is bigger than the grid (a print, a picture).
        target = WorkBitmapAtLeast(std::max(Width(), visible.Right), std::max(Height(), visible.Bottom))->Canvas();
        // The visible part of the button is filled on the real canvas first; this is what the
        // button is blended over.
        ACanvas->Brush()->SetColor(AColor);
        ACanvas->Brush()->SetStyle(bsSolid);
        ACanvas->FillRect(visible);
    }
    HRGN savedClip = nullptr;
    // Clipping to the cell is needed only when the button sticks out of it.
    const bool clipped = !EqualRect(visible, ButtonRect);
    if (clipped)
        savedClip = SelectClipRectEh(target, CellRect);
    TRect r = ButtonRect;
    if (IsFlat && !ThemesEnabledEh()) {
        // A one-pixel separator at the button's left edge.
        const TRect sep(r.Left, r.Top, r.Left + 1, r.Bottom);
        target->Brush()->SetColor(Hot ? clBtnFace : AColor);
        target->Brush()->SetStyle(bsSolid);
        target->FrameRect(sep);
        ++r.Left;
    }
    {
        // Only a direct drawing is unmirrored; the scope ends with this block, before the clip
        // region is restored.
        std::optional<TUnmirroredScope> unmirrored;
        if (!blended)
            unmirrored.emplace(target, UseRightToLeftAlignment(), r);
        if (ButtonStyle == ebsGlyphEh) {
            if (!IsFlat || ThemesEnabledEh()) {
                DrawFrameButton(target, r, clWindow, true, Active, IsFlat, Pressed);
                // The glyph area sits 2 pixels inside a framed button, or 1 pixel inside the flat
                // unthemed frame.
                InflateRect(r, -2, -2);
            } else {
                target->Brush()->SetColor(AColor);
                target->FrameRect(r);
                InflateRect(r, -1, -1);
                target->Brush()->SetColor(clBtnFace);
                target->FillRect(r);
            }
            // An image list takes precedence over the glyph; with neither, the button stays empty.
            if (Images)
                DrawClippedImage(Images, nullptr, target, r, ImageIndex, 0, taCenter, r);
            else if (Glyph && !Glyph->Empty())
                DrawClippedImage(nullptr, Glyph, target, r, -1, 0, taCenter, r);
        } else {
            DrawEditButtonControl(target, r, AColor, EditButtonDrawStyleEh(ButtonStyle), Pressed ? 1 : 0, IsFlat,
                                  Active || Hot, true, cbUnchecked);
        }
    }
    if (clipped)
        RestoreClipRegionEh(target, savedClip);
    // Takes the same rectangle from the bitmap; because the coordinates match, the bitmap has to
    // reach visible.Right and visible.Bottom.
    if (blended && !IsRectEmpty(visible)) {
        HDC src = target->Handle();
        AlphaBlendDC(ACanvas->Handle(), visible.Left, visible.Top, visible.Width(), visible.Height(), src,
                     visible.Left, visible.Top, visible.Width(), visible.Height(), EditButtonAlphaEh(Transparency),
                     false);
    }
}

std::unique_ptr<TPicture> TCustomDBAxisGridEh::GetPictureFromBlob(TField* Field)
{
    // A field that is not a blob gives an empty picture; with no graphic providers, the blob is
    // assigned as it is.
    auto picture = std::make_unique<TPicture>();
    auto* blob = dynamic_cast<TBlobField*>(Field);
    if (!blob)
        return picture;
    if (GraphicProvidersCount() == 0) {
        picture->Assign(blob);
        return picture;
    }
    const QByteArray bytes = blob->AsBytes();
    const char* data = bytes.constData();
    int64_t size = bytes.size();
    // The graphic class is first detected from the bytes themselves.
    TPersistentClass cls = GetGraphicClassForStream(data, size);
    int64_t start = 0;
    if (!cls && blob->GraphicHeader()) {
        const auto u = [&bytes](int i) { return uint32_t(uchar(bytes.at(i))); };
        // Checks for an 8-byte header: two little-endian 16-bit words equal to 1 and 256, then a
        // 32-bit little-endian length equal to the rest of the data. For 1008 bytes the length
        // must be 1000, and detection then starts at byte 8.
        if (size > 7 && (u(0) | u(1) << 8) == 1 && (u(2) | u(3) << 8) == 256 &&
            int64_t(u(4) | u(5) << 8 | u(6) << 16 | u(7) << 24) == size - 8) {
            start = 8;
            cls = GetGraphicClassForStream(data + 8, size - 8);
        } else {
            cls = GetGraphicClassForStream(data, size);
        }
    }
    // An unknown class, one that cannot be created, or one that is not a graphic falls back to
    // assigning the blob as it is.
    if (!cls || !cls->CreatePersistent || !cls->InheritsFrom(&TGraphic::StaticClassInfo())) {
        picture->Assign(blob);
        return picture;
    }
    std::unique_ptr<TGraphic> graphic(static_cast<TGraphic*>(cls->CreatePersistent()));
    TMemoryStream stream;
    // Only the bytes after the header are loaded.
    if (size > start)
        stream.WriteBuffer(data + start, size - start);
    stream.SetPosition(0);
    graphic->LoadFromStream(&stream);
    picture->SetGraphic(graphic.get());
    return picture;
}

void TCustomDBAxisGridEh::DrawGraphicFieldData(TAxisBarEh* Bar, const TRect& ARect, bool FillRect, TColor AColor)
{
    TCanvas* c = Canvas();
    TField* field = Bar ? Bar->Field() : nullptr;
    // Centres the text. A 100x20 rectangle at 0,0 with text 40x14 starts it at (30,3).
    const auto writeCentred = [&](const QString& Text) {
        c->Font()->Assign(Font());
        const TSize ext = c->TextExtent(Text);
        c->Brush()->SetColor(AColor);
        c->TextRect(ARect, (ARect.Left + ARect.Right - ext.cx) / 2, (ARect.Top + ARect.Bottom - ext.cy) / 2, Text);
    };
    // With graphic drawing off, the field's display text is shown instead.
    if (!DrawGraphicData()) {
        writeCentred(field ? field->DisplayText() : QString());
        return;
    }
    std::unique_ptr<TPicture> picture;
    try {
        picture = GetPictureFromBlob(field);
    } catch (const EInvalidGraphic& e) {
        writeCentred(e.Message() + QStringLiteral(" - Incorrect image format."));
        return;
    }
    c->Brush()->SetColor(AColor);
    // A picture without an image gives size zero, so only the optional fill happens.
    const TSize size = picture->HasImage() ? ScaledPictureSize(picture->Width(), picture->Height(), ARect) : TSize();
    if (FillRect)
        c->FillRect(ARect);
    if (size.cx <= 0 || size.cy <= 0)
        return;
    // The scaled picture is centred in the rectangle.
    const int left = ARect.Left + (ARect.Width() - size.cx) / 2;
    const int top = ARect.Top + (ARect.Height() - size.cy) / 2;
    c->StretchDraw(TRect(left, top, left + size.cx, top + size.cy), picture->Graphic());
}

TGridCellFillStyleEh TCustomDBAxisGridEh::GetFixedCellFillStyle()
{
    // A flat grid is always solid; otherwise the theme decides.
    if (Flat())
        return cfstSolidEh;
    return ThemesEnabledEh() ? cfstThemedEh : cfstSolidEh;
}

// Zero transparency means edit buttons are drawn directly, without the work bitmap.
int TCustomDBAxisGridEh::GetEditButtonTransparency(int, int, TAxisColCellParamsEh*, const TRect&) { return 0; }

void TCustomDBAxisGridEh::DrawBlankCell(int, int, const TRect& ARect, TGridDrawState)
{
    Canvas()->Brush()->SetColor(FixedColor());
    Canvas()->Brush()->SetStyle(bsSolid);
    Canvas()->FillRect(ARect);
}

void TCustomDBAxisGridEh::GetStyleGradientColors(TColor&, TColor&) {}
void TCustomDBAxisGridEh::GetStyleElementColors(TColor&, TColor&) {}

bool TCustomDBAxisGridEh::CheckFillDataCell(TGridCoord, TGridCoord, TAxisBarEh*, const TRect& AreaRect,
                                            TAxisColCellParamsEh*)
{
    Canvas()->FillRect(AreaRect);
    return true;
}

bool TCustomDBAxisGridEh::HighlightDataCellColor(int, int, const QString&, TGridDrawState State, TColor& AColor,
                                                 TFont* AFont)
{
    // Only selected cells get the highlight colours; the result says whether they were applied.
    if (!State.Contains(gdSelected))
        return false;
    AColor = clHighlight;
    if (AFont)
        AFont->SetColor(clHighlightText);
    return true;
}

void TCustomDBAxisGridEh::DefaultDrawDataCell(const TRect& ARect, TAxisBarEh* Bar, TGridDrawState)
{
    // A missing bar or field gives empty text.
    const QString text = Bar && Bar->Field() ? Bar->DisplayText() : QString();
    const TAlignment alignment = Bar ? Bar->Alignment() : taLeftJustify;
    WriteCellText(Bar, Canvas(), true, 0, 0, false, false, tlTop, alignment, text, 2, 2, true, ARect);
}

namespace {
TDBAxisGridEhCenter* CenterOf(TCustomDBAxisGridEh* Grid)
{
    // A grid without its own center uses the unit's default center.
    TDBAxisGridEhCenter* c = Grid->GetCenter();
    return c ? c : DBAxisGridEhDefaultCenter();
}
}  // namespace

void TCustomDBAxisGridEh::EditButtonDefaultAction(TAxisBarEh* AxisBar, bool& Handled, bool IsMouseDown,
                                                  TEditButtonControlEh* EditButtonControl, TEditButtonEh* EditButton,
                                                  TWinControl* EditControl)
{
    CenterOf(this)->EditButtonDefaultAction(this, AxisBar, Handled, IsMouseDown, EditButtonControl, EditButton,
                                            EditControl);
}

void TCustomDBAxisGridEh::FormColumnSystemPopupMenu(TAxisBarEh* AxisBar, TPopupMenu* APopupMenu)
{
    CenterOf(this)->FormSystemPopupMenuForColumn(this, AxisBar, APopupMenu);
}

TGridLineColorsEh* TCustomDBAxisGridEh::CreateGridLineColors() { return new TDBAxisGridLineParamsEh(this); }

TDBAxisGridLineParamsEh* TCustomDBAxisGridEh::GridLineParams() const
{
    // The cast holds because CreateGridLineColors makes line colours of this kind.
    return static_cast<TDBAxisGridLineParamsEh*>(GridLineColors());
}

// ============================================================================================
// Data hints
// ============================================================================================

namespace {

// What a data hint shows for the current row of a bar.
QString BarHintText(TAxisBarEh* Bar)
{
    const TAxisBarEhType type = Bar->GetBarType();
    // For a key image list, the position of the field's text in the key list picks the hint; for
    // checkboxes, the state's ordinal does. An index outside the pick list gives empty text.
    if (type == ctKeyImageList || type == ctCheckboxes) {
        int index = -1;
        if (type == ctKeyImageList)
            index = Bar->Field() ? Bar->KeyList()->IndexOf(Bar->Field()->Text()) : -1;
        else
            index = int(Bar->CheckboxState());
        TStrings* pick = Bar->PickList();
        return index >= 0 && index < pick->Count() ? pick->Strings(index) : QString();
    }
    return Bar->Field() ? Bar->DisplayText() : QString();
}

}  // namespace

void TCustomDBAxisGridEh::DefaultFillDataHintShowInfo(TPoint /*CursorPos*/, TGridCoord Cell,
                                                      TDBAxisGridDataHintParamsEh& Params, TAxisBarEh* AxisBar)
{
    QString text = BarHintText(AxisBar);
    const TAxisBarEhType type = AxisBar->GetBarType();
    const bool pictureLike = type == ctKeyImageList || type == ctCheckboxes;

    // Right to left the cell is measured as it reads from its leading edge, and mirrored back.
    const bool rtl = AxisBar->UseRightToLeftAlignment();
    // Mirrors across the client width: with ClientWidth 500, a rectangle from 100 to 200 becomes
    // 300 to 400.
    const auto mirrored = [this](TRect R) { return TRect(ClientWidth() - R.Right, R.Top, ClientWidth() - R.Left, R.Bottom); };
    if (rtl)
        Params.CursorRect = mirrored(Params.CursorRect);
    const int hitX = rtl ? ClientWidth() - 1 - FHitTest.X : FHitTest.X;
    TRect textArea = Params.CursorRect;
    AxisBar->SetTextArea(textArea);
    // R is the right edge of the text area after the bar has adjusted it.
    const int R = textArea.Right;
    TRect hintRect = Params.CursorRect;
    // With an always visible edit button, the hint stops at the text area, and a cursor past that
    // edge gets no text.
    if (AxisBar->AlwaysShowEditButton()) {
        hintRect.Right = std::min(hintRect.Right, R);
        if (hitX > hintRect.Right)
            text.clear();
    }
    hintRect.Left = textArea.Left;

    TAlignment alignment = pictureLike ? taLeftJustify : AxisBar->Alignment();
    const bool wordWrap = AxisBar->WordWrap() && AxisBar->CurLineWordWrap(textArea.Height());

    if (!FHintFont)
        FHintFont = new TFont();
    FHintFont->Assign(AxisBar->Font());
    // The hint goes through the same cell customization as painting, so its text, alignment and
    // font match what the cell shows.
    TAxisColCellParamsEh* params = GetSharedColCellParams();
    AxisBar->FillColCellParams(params);
    params->FBackground = Canvas()->Brush()->GetColor();
    params->FFont = FHintFont;
    params->FState = TGridDrawState();
    params->FAlignment = alignment;
    params->FText = text;
    params->FCol = Cell.X;
    params->FRow = Cell.Y;
    GetCellParams(AxisBar, FHintFont, params->FBackground, params->FState);
    AxisBar->GetColCellParams(false, params);
    // The colour is reset after customization because the hint is drawn on the hint window's
    // background.
    FHintFont->SetColor(clWindowText);
    text = params->FText;
    alignment = params->FAlignment;
    Canvas()->Font()->Assign(FHintFont);
    // Hints are asked for between paints, when the grid's canvas has no context to measure on.
    TCanvas* canvas = Canvas()->HandleAllocated() ? Canvas() : MeasureCanvasEh(FHintFont);

    int textWidth = 0, textHeight = 0;
    // Picture-like bars always get a hint.
    const bool notFit = pictureLike ||
        DrawGridText(AxisBar->DrawTextBiDiModeFlagsReadingOnly(), canvas, wordWrap ? 2 : 0, AxisBar->EndEllipsis(),
                     alignment, textHeight, textWidth, !wordWrap, wordWrap, hintRect, text, FInterlinear);

    // No hint when the text fits, unless right-aligned text has lost more than 2 pixels on its
    // right. The cursor rectangle is mirrored back first, so the caller gets its own coordinates.
    if (!(notFit || (alignment == taRightJustify && R - hintRect.Right > 2))) {
        if (rtl)
            Params.CursorRect = mirrored(Params.CursorRect);
        Params.HintStr.clear();
        return;
    }
    Params.HintStr = text;
    Params.CursorRect = rtl ? mirrored(hintRect) : hintRect;
    const int dy = Flat() ? 2 : 1;
    int x;
    // Places the hint over the text: right-aligned with R 200 and text 60 wide gives 134; centred
    // text sits around the middle of the area; left-aligned text starts at the area's left edge.
    if (alignment == taRightJustify)
        x = R - textWidth - 6;
    else if (alignment == taCenter)
        x = R - textWidth + textWidth / 2 - (R - hintRect.Left - 4) / 2 - 5;
    else
        x = hintRect.Left - 1;
    // A wrapped hint is limited to the cell's width.
    if (wordWrap)
        Params.HintMaxWidth = hintRect.Width() - 4;
    // The hint sits 1 pixel higher, or 2 on a flat grid, so it covers the cell text.
    Params.HintPos = TPoint(x + 1, hintRect.Top - dy);
    if (rtl)
        Params.HintPos.X = RightToLeftToolTipX(ClientWidth(), Params.HintPos.X, Params.HintMaxWidth, text, FHintFont);
}

// ============================================================================================
// The unit's start-up and close-down
// ============================================================================================

static void InitDBAxisGridsResource() { Q_INIT_RESOURCE(DBAxisGridsEh); }

namespace {
TDBAxisGridEhCenter* gDefaultCenter = nullptr;
bool gCursorsLoaded = false;

const QStringList& CursorResourceNames()
{
    // Resource names, in the order of the cursor ids they are loaded into.
    static const QStringList names{QStringLiteral("DOWNCUREH"), QStringLiteral("RIGHTCUREH"),
                                   QStringLiteral("LEFTCUREH")};
    return names;
}

// The screen exists only once the application does: the cursors wait for it.
void LoadCursorsWhenScreenExists()
{
    // The screen object is there from the start, but its cursor list is filled in only once
    // the application runs (static start-up order would lose it).
    if (gCursorsLoaded || !Screen || !QCoreApplication::instance())
        return;
    // The flag is set before loading, so a failed load is not tried again.
    gCursorsLoaded = true;
    LoadDBAxisGridsEhCursors(CursorResourceNames());
}
}  // namespace

void LoadDBAxisGridsEhCursors(const QStringList& ResourceNames)
{
    const TCursor ids[] = {crDownArrowEh, crRightArrowEh, crLeftArrowEh};
    // At most three names are used; fewer leave the remaining cursors unset.
    for (int i = 0; i < ResourceNames.size() && i < 3; ++i) {
        const QString path = QStringLiteral(":/cursors/") + ResourceNames[i] + QStringLiteral(".png");
        // A missing cursor resource throws and stops the loading.
        if (!QFile::exists(path))
            throw EOutOfResources(QStringLiteral("Cannot load cursor resource"));
        if (Screen)
            Screen->SetCursors(ids[i], path);
    }
}

TDBAxisGridEhCenter* DBAxisGridEhDefaultCenter()
{
    // Each call makes sure start-up has run and tries the cursors again, until the screen exists.
    DBAxisGridsEhUnitStartUp();
    LoadCursorsWhenScreenExists();
    return gDefaultCenter;
}

void DBAxisGridsEhUnitStartUp()
{
    // The static initializer runs once, also under concurrent calls, because C++ guards local
    // static initialization.
    static const bool done = [] {
        InitDBAxisGridsResource();
        gDefaultCenter = new TDBAxisGridEhCenter();
        LoadCursorsWhenScreenExists();
        return true;
    }();
    (void)done;
}

void DBAxisGridsEhUnitCloseDown()
{
    // After close-down the default center stays null, since start-up does not run again.
    delete gWorkBitmap;
    gWorkBitmap = nullptr;
    delete gDefaultCenter;
    gDefaultCenter = nullptr;
}
