// Button faces, glyphs, check boxes, tree glyphs and the button bitmap cache.
#include "ToolCtrlsEh.h"

#include "platform/vcl/Themes.h"

#include <cmath>

namespace {

COLORREF Sys(int i) { return GetSysColor(i); }

// Paints the rectangle with a new solid brush of colour c.
void Fill(HDC dc, const TRect& r, COLORREF c) { FillRect(dc, r, CreateSolidBrush(c)); }

// A positive d shrinks every side by d and a negative d grows it; for example, Inset(r, -1) makes
// r two pixels wider and taller. The caller's rectangle is passed by value and is left unchanged.
TRect Inset(TRect r, int d)
{
    InflateRect(r, -d, -d);
    return r;
}

// Disabled outranks pressed, and pressed outranks hot, so active only counts when the button is
// enabled and not pressed.
TThemedPartState PartState(bool enabled, bool pressed, bool active)
{
    if (!enabled)
        return tpsDisabled;
    if (pressed)
        return tpsPressed;
    return active ? tpsHot : tpsNormal;
}

// Colours of a themed glyph from its top row (first) to its bottom row (second).
void GradientColors(bool enabled, COLORREF& first, COLORREF& second)
{
    if (enabled) {
        first = ColorToRGB(BlendColorsPercent(cl3DDkShadow, clBlack, 30));
        second = ColorToRGB(cl3DDkShadow);
    } else {
        first = ColorToRGB(clGrayText);
        second = ColorToRGB(BlendColorsPercent(clGrayText, clWhite, 30));
    }
}

// Interpolates each channel in a straight line, so row 0 gives a and row rows-1 gives b. For
// example, with red 0 in a, red 200 in b and rows 3, row 1 gets 0 + 200*1/2 = 100. A single row
// returns a, which also avoids dividing by zero.
COLORREF RowColor(COLORREF a, COLORREF b, int row, int rows)
{
    if (rows <= 1)
        return a;
    auto ch = [&](int x, int y) { return std::clamp(RoundEh(x + double(y - x) * row / (rows - 1)), 0, 255); };
    return RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)), ch(GetBValue(a), GetBValue(b)));
}

// A set of horizontal runs (x, y, width) forming one glyph shape.
struct Run { int X, Y, W; };

// Each run is one pixel tall, and dx and dy move the whole shape without changing the runs.
void PaintRuns(HDC dc, const std::vector<Run>& runs, int dx, int dy, COLORREF c)
{
    for (const Run& r : runs)
        Fill(dc, TRect(r.X + dx, r.Y + dy, r.X + dx + r.W, r.Y + dy + 1), c);
}

// Classic: one colour (disabled: highlight copy at +1,+1 then shadow). Themed: a gradient by row.
void PaintShape(HDC dc, const std::vector<Run>& runs, bool enabled, bool themed, COLORREF classicColor)
{
    // An empty shape paints nothing, and this check also guards the front() calls below.
    if (runs.empty())
        return;
    if (themed) {
        // The gradient spans the shape's real top and bottom rows, whatever order the runs are in.
        int top = runs.front().Y, bottom = runs.front().Y;
        for (const Run& r : runs) {
            top = std::min(top, r.Y);
            bottom = std::max(bottom, r.Y);
        }
        COLORREF a, b;
        GradientColors(enabled, a, b);
        for (const Run& r : runs)
            Fill(dc, TRect(r.X, r.Y, r.X + r.W, r.Y + 1), RowColor(a, b, r.Y - top, bottom - top + 1));
        return;
    }
    if (!enabled) {
        // The highlight copy is painted one pixel down-right first and the shadow over it at 0,0,
        // so only the offset edge of the highlight stays visible.
        PaintRuns(dc, runs, 1, 1, Sys(COLOR_BTNHIGHLIGHT));
        PaintRuns(dc, runs, 0, 0, Sys(COLOR_BTNSHADOW));
        return;
    }
    PaintRuns(dc, runs, 0, 0, classicColor);
}

// Adds h runs of width w, one per row, starting at row y.
void AddBlock(std::vector<Run>& runs, int x, int y, int w, int h)
{
    for (int i = 0; i < h; ++i)
        runs.push_back(Run{x, y + i, w});
}

void EllipsisGlyph(HDC dc, const TRect& g, bool pressed, bool enabled, bool themed)
{
    // When pressed, p moves the glyph one pixel down and right, matching the sunken face.
    const int W = g.Width(), H = g.Height(), p = pressed ? 1 : 0;
    // The dot is 2 pixels square when the area is wider than 7, otherwise 1; the gap is 1 pixel
    // below width 12, otherwise 2.
    const int d = W > 7 ? 2 : 1;
    const int gap = W < 12 ? 1 : 2;
    // Gives the top-left of the middle dot, centred. For example, with a 16x16 area at 0,0 not
    // pressed, d=2 and gap=2 give x=y=7, so the dots start at x 3, 7 and 11.
    const int x = g.Left + W / 2 + p - d / 2, y = g.Top + H / 2 + p - d / 2;
    std::vector<Run> runs;
    for (int dx : {-(gap + d), 0, gap + d})
        AddBlock(runs, x + dx, y, d, d);
    // Disabled dots are embossed in both looks: the highlight copy goes under the gradient too.
    if (themed && !enabled)
        PaintRuns(dc, runs, 1, 1, Sys(COLOR_BTNHIGHLIGHT));
    // In the classic look PaintShape does the embossing itself; in the themed look it lays the
    // gradient over the highlight copy painted just above.
    PaintShape(dc, runs, enabled, themed, Sys(COLOR_BTNTEXT));
}

void PlusMinusGlyph(HDC dc, const TRect& g, bool plus, bool pressed, bool flat, bool enabled, bool themed)
{
    const int W = g.Width(), H = g.Height(), p = pressed ? 1 : 0;
    const int m = std::min(W, H);
    // The bar length is 4/7 of the smaller side and its thickness a third of that, each at least 1
    // pixel.
    const int L = std::max(1, m * 4 / 7);
    const int T = std::max(1, L / 3);
    int w;
    // Both branches give w the same parity as m, so (W - w) / 2 centres exactly in a square area.
    // Raised buttons round up and flat ones round down; for example, m=15 gives L=8, so w=9 when
    // raised and w=7 when flat.
    if (!flat)
        w = (L % 2) != (m % 2) ? L + 1 : L;
    else
        w = ((L - 1) % 2 + 2) % 2 == (m % 2) ? L - 1 : L;
    // A plus needs w and T of equal parity so the vertical bar sits exactly in the middle of the
    // horizontal one. w grows by one below m 12 and shrinks by one otherwise; for example, m=15,
    // T=2, w=9 becomes 8.
    if (plus && (w % 2) != (T % 2))
        w += m < 12 ? 1 : -1;
    // x and y are the top-left of the horizontal bar, centred in the glyph area.
    const int x = g.Left + (W - w) / 2 + p, y = g.Top + (H - T) / 2 + p;
    std::vector<Run> runs;
    if (plus) {
        // above is the part of the vertical bar over the horizontal one, and the part below it is
        // w-above-T. For example, w=8 and T=2 give 3 + 2 + 3 = 8, so all four arms are equal.
        const int vx = x + w / 2 - T / 2, above = w / 2 - T / 2;
        AddBlock(runs, vx, y - above, T, above);
        AddBlock(runs, x, y, w, T);
        AddBlock(runs, vx, y + T, T, w - above - T);
    } else {
        AddBlock(runs, x, y, w, T);
    }
    PaintShape(dc, runs, enabled, themed, Sys(COLOR_BTNTEXT));
}

// Picks the base width from the smaller side; each width is odd, so the tip is one pixel wide.
// Below 12 pixels only the themed look keeps width 5.
int TriangleWidth(int m, bool themed)
{
    if (m >= 19) return 9;
    if (m >= 16) return 7;
    if (m >= 12) return 5;
    return themed ? 5 : 3;
}

void TriangleGlyph(HDC dc, const TRect& r, bool down, bool pressed, bool enabled, bool themed)
{
    const int m = std::min(r.Width(), r.Height());
    const int t = TriangleWidth(m, themed);
    // A triangle with base t has t/2+1 rows; for example, t=7 gives 4 rows of widths 7, 5, 3 and
    // 1.
    const int rows = t / 2 + 1;
    const int p = pressed ? 1 : 0;
    // Centres the triangle in the whole rectangle passed in, since callers give the full button
    // rectangle and not the glyph area.
    const int ox = ((r.Left + r.Right - t) >> 1) + p, oy = ((r.Top + r.Bottom - rows) >> 1) + p;
    std::vector<Run> runs;
    for (int i = 0; i < rows; ++i) {
        // A down triangle loses one pixel on each side per row. An up one grows row i to 2i+1
        // pixels around the centre column ox+t/2.
        if (down)
            runs.push_back(Run{ox + i, oy + i, t - 2 * i});
        else
            runs.push_back(Run{ox + t / 2 - i, oy + i, 2 * i + 1});
    }
    if (themed) {
        // The base is always the darker row: a down triangle starts dark, an up one ends dark.
        COLORREF a, b;
        GradientColors(enabled, a, b);
        for (int i = 0; i < rows; ++i) {
            // k counts rows from the base, so the base always gets colour a.
            const int k = down ? i : rows - 1 - i;
            const Run& run = runs[size_t(i)];
            Fill(dc, TRect(run.X, run.Y, run.X + run.W, run.Y + 1), RowColor(a, b, k, rows));
        }
        return;
    }
    // The classic triangle is flat window text, or gray text when disabled, with no emboss.
    PaintRuns(dc, runs, 0, 0, ColorToRGB(enabled ? clWindowText : clGrayText));
}

// The face of a button; returns the glyph area.
TRect Face(HDC dc, const TRect& r, bool pressed, bool flat, bool active, bool enabled, bool themed)
{
    // A flat themed face uses the tool-button part with its normal state drawn as hot. The glyph
    // area is 2 pixels inside themed and raised faces and 1 pixel inside a flat classic face.
    if (themed) {
        const TThemedPartState st = PartState(enabled, pressed, active);
        if (!flat)
            DrawThemedPart(dc, tpPushButton, st, r);
        else
            DrawThemedPart(dc, tpToolButton, st == tpsNormal ? tpsHot : st, r);
        return Inset(r, 2);
    }
    if (flat) {
        Fill(dc, r, Sys(COLOR_BTNFACE));
        return Inset(r, 1);
    }
    TRect e = r;
    // The edge is drawn on a copy, and the middle is filled with the face colour too.
    DrawEdge(dc, e, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
    return Inset(r, 2);
}

// The classic flat face with its one-pixel frame when active, none otherwise.
TRect ClassicFlatFace(HDC dc, const TRect& r, bool pressed, bool active)
{
    // GetClipRgn returns 1 only when the device context has a clip region. Otherwise saved becomes
    // null, and SelectClipRgn(dc, nullptr) later brings back the unclipped state.
    HRGN saved = CreateRectRgn(0, 0, 0, 0);
    if (GetClipRgn(dc, saved) != 1) {
        DeleteRgn(saved);
        saved = nullptr;
    }
    // The fill is clipped to the inside, one pixel in, so the frame row is left for DrawEdge,
    // which runs after clipping is restored.
    if (active) {
        const TRect in = Inset(r, 1);
        IntersectClipRect(dc, in.Left, in.Top, in.Right, in.Bottom);
        Fill(dc, Inset(r, -1), Sys(COLOR_BTNFACE));
        SelectClipRgn(dc, saved);
        TRect frame = r;
        DrawEdge(dc, frame, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    } else {
        // Without a frame, the fill is clipped to r and covers all of it, overwriting any earlier
        // frame.
        IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
        Fill(dc, Inset(r, -2), Sys(COLOR_BTNFACE));
        SelectClipRgn(dc, saved);
    }
    if (saved)
        DeleteRgn(saved);
    // Both branches give the same glyph area, one pixel inside r.
    return Inset(r, 1);
}

// Created on first use by ButtonsBitmapCache and deleted by FreeButtonsBitmapCache.
TButtonsBitmapCache* gCache = nullptr;
// Stays zero until a measurement succeeds; CheckBoxGlyphSize treats a zero cx as not yet measured.
TSize gCheckBoxCell;
// -1 means not yet computed; after that the value is reused.
int gDefaultButtonWidth = -1;

} // namespace

bool ThemesEnabledEh() { return StyleServicesEnabled(); }
bool CustomStyleActive() { return CustomStyleActiveFlag(); }

// ---------------------------------------------------------------- faces and glyphs

void DrawButtonByStyle(TCanvas* Canvas, TDrawButtonControlStyleEh Style, const TRect& ARect, bool DownDirect,
                       bool Pressed, bool Active, bool Flat, bool Enabled)
{
    HDC dc = Canvas->Handle();
    const bool themed = ThemesEnabledEh();
    // Classic combo and spin buttons come from the system scroll frame control: the combo arrow,
    // or the spin arrow chosen by DownDirect.
    if (!themed && (Style == bcsDropDownEh || Style == bcsUpDownEh)) {
        // The classic frame control paints its own face.
        UINT state = Style == bcsDropDownEh ? DFCS_SCROLLCOMBOBOX : (DownDirect ? DFCS_SCROLLDOWN : DFCS_SCROLLUP);
        if (Pressed) state |= DFCS_PUSHED;
        if (Flat) state |= DFCS_FLAT;
        if (!Enabled) state |= DFCS_INACTIVE;
        TRect r = ARect;
        // A flat classic button gets its own flat face first. The frame control is then drawn one
        // pixel in and clipped there, so the flat frame stays visible.
        if (Flat) {
            ClassicFlatFace(dc, ARect, Pressed, Active);
            r = Inset(ARect, 1);
            HRGN saved = SelectClipRectEh(Canvas, r);
            DrawFrameControl(dc, r, DFC_SCROLL, state);
            RestoreClipRegionEh(Canvas, saved);
        } else {
            DrawFrameControl(dc, r, DFC_SCROLL, state);
        }
        return;
    }
    // In the themed look one themed part draws both the face and the arrow, so no glyph is added.
    if (themed && (Style == bcsDropDownEh || Style == bcsUpDownEh)) {
        const TThemedPart part = Style == bcsDropDownEh ? tpComboDropDown : (DownDirect ? tpSpinDown : tpSpinUp);
        DrawThemedPart(dc, part, PartState(Enabled, Pressed, Active), ARect);
        return;
    }
    // Always draws an unchecked box; checked and grayed boxes are drawn by DrawCheckBoxGlyph
    // directly, as the cache does.
    if (Style == bcsCheckboxEh) {
        DrawCheckBoxGlyph(dc, ARect, cbUnchecked, Active, Pressed, Flat, Enabled);
        return;
    }
    // g is the glyph area inside whichever face was painted.
    TRect g = !themed && Flat ? ClassicFlatFace(dc, ARect, Pressed, Active)
                              : Face(dc, ARect, Pressed, Flat, Active, Enabled, themed);
    switch (Style) {
    case bcsEllipsisEh: EllipsisGlyph(dc, g, Pressed, Enabled, themed); break;
    case bcsPlusEh: PlusMinusGlyph(dc, g, true, Pressed, Flat, Enabled, themed); break;
    case bcsMinusEh: PlusMinusGlyph(dc, g, false, Pressed, Flat, Enabled, themed); break;
    // Triangles are centred on the full ARect, not on g. The alternative drop-down always points
    // down, while the alternative up-down style follows DownDirect.
    case bcsAltDropDownEh: TriangleGlyph(dc, ARect, true, Pressed, Enabled, themed); break;
    case bcsAltUpDownEh: TriangleGlyph(dc, ARect, DownDirect, Pressed, Enabled, themed); break;
    // Any other style gets only the face.
    default: break;
    }
}

void DrawEditButtonFace(TCanvas* Canvas, const TRect& ARect, TColor BackColor, bool Pressed, bool Flat, bool Active,
                        bool Enabled, int)
{
    HDC dc = Canvas->Handle();
    const bool themed = ThemesEnabledEh();
    if (themed) {
        // In the themed look the background is filled first, unless it is clNone, and the themed
        // face is drawn over it. The classic look paints no background.
        if (BackColor != clNone)
            Fill(dc, ARect, ColorToRGB(BackColor));
        Face(dc, ARect, Pressed, Flat, Active, Enabled, true);
        return;
    }
    if (Flat)
        ClassicFlatFace(dc, ARect, Pressed, Active);
    else
        Face(dc, ARect, Pressed, false, Active, Enabled, false);
}

void DrawFrameButton(TCanvas* Canvas, const TRect& ARect, TColor Color, bool Enabled, bool Active, bool Flat,
                     bool Pressed)
{
    HDC dc = Canvas->Handle();
    const bool themed = ThemesEnabledEh();
    // Only the themed look fills with Color before drawing the face.
    if (themed)
        Fill(dc, ARect, ColorToRGB(Color));
    Face(dc, ARect, Pressed, Flat, Active, Enabled, themed);
}

void DrawCheckBoxGlyph(HDC DC, const TRect& ARect, TCheckBoxState State, bool Active, bool Pressed, bool Flat,
                       bool Enabled)
{
    // Draws nothing for an empty or inverted rectangle. square is the largest square centred in
    // ARect.
    const int side = std::min(ARect.Width(), ARect.Height());
    if (side <= 0)
        return;
    const TRect square = Bounds(ARect.Left + (ARect.Width() - side) / 2, ARect.Top + (ARect.Height() - side) / 2, side, side);
    const bool themed = ThemesEnabledEh();
    UINT state = DFCS_BUTTONCHECK;
    if (State == cbChecked) state |= DFCS_CHECKED;
    // Grayed is drawn as a checked three-state box. The themed call below instead passes 1 for
    // checked, 2 for grayed and 0 otherwise.
    if (State == cbGrayed) state |= DFCS_CHECKED | DFCS_BUTTON3STATE;
    if (!Enabled) state |= DFCS_INACTIVE;
    if (Pressed) state |= DFCS_PUSHED;
    auto draw = [&](const TRect& r) {
        TRect rr = r;
        if (themed)
            DrawThemedPart(DC, tpCheckBox, PartState(Enabled, Pressed, Active), rr, State == cbChecked ? 1 : State == cbGrayed ? 2 : 0);
        else
            DrawFrameControl(DC, rr, DFC_BUTTON, state);
    };
    if (!Flat) {
        // A non-flat box is drawn over all of ARect when themed and only over the centred square
        // in the classic look.
        draw(themed ? ARect : square);
        return;
    }
    // The current clip is saved the same way as in ClassicFlatFace and restored after drawing.
    HRGN saved = CreateRectRgn(0, 0, 0, 0);
    if (GetClipRgn(DC, saved) != 1) {
        DeleteRgn(saved);
        saved = nullptr;
    }
    // The control is clipped inside the square, 2 pixels in when themed and 1 in classic. The
    // classic control is drawn one pixel larger than the square, so two of its outer pixels fall
    // outside the clip.
    const TRect clip = Inset(square, themed ? 2 : 1);
    IntersectClipRect(DC, clip.Left, clip.Top, clip.Right, clip.Bottom);
    draw(themed ? ARect : Inset(square, -1));
    SelectClipRgn(DC, saved);
    if (saved)
        DeleteRgn(saved);
    // The one-pixel frame on the square is button face for an active classic box and button shadow
    // otherwise. In classic it covers exactly the ring left by the clip.
    FrameRect(DC, square, CreateSolidBrush(Sys(!themed && Active ? COLOR_BTNFACE : COLOR_BTNSHADOW)));
}

// ---------------------------------------------------------------- the cache

TButtonsBitmapCache::~TButtonsBitmapCache() { Clear(); }

TBitmap* TButtonsBitmapCache::GetButtonBitmap(TButtonBitmapInfoEh Info)
{
    // Negative sizes become 0, so the key never holds a negative size.
    Info.Size.X = std::max(0, Info.Size.X);
    Info.Size.Y = std::max(0, Info.Size.Y);
    // When the style generation changes, every bitmap is thrown away, so bitmaps drawn under an
    // old style are never reused.
    if (FStyleGeneration != StyleGeneration()) {
        Clear();
        FStyleGeneration = StyleGeneration();
    }
    // A linear search compares each stored info with ==, and the first match is returned.
    for (int i = 0; i < Count(); ++i)
        if (Get(i)->BitmapInfo == Info)
            return Get(i)->Bitmap;
    // On a miss the entry is added before painting, so a zero-sized bitmap is cached as well.
    auto* entry = new TButtonBitmapInfoBitmapEh;
    entry->BitmapInfo = Info;
    entry->Bitmap = new TBitmap(Info.Size.X, Info.Size.Y);
    Add(entry);
    if (Info.Size.X > 0 && Info.Size.Y > 0) {
        const TRect r(0, 0, Info.Size.X, Info.Size.Y);
        // Check boxes use the key's CheckState. Types whose value lies between bcsDropDownEh and
        // bcsAltUpDownEh go through DrawButtonByStyle, and any other type stays unpainted.
        if (Info.BitmapType == bcsCheckboxEh)
            DrawCheckBoxGlyph(entry->Bitmap->Canvas()->Handle(), r, Info.CheckState, Info.Active, Info.Pressed,
                              Info.Flat, Info.Enabled);
        else if (int(Info.BitmapType) >= int(bcsDropDownEh) && int(Info.BitmapType) <= int(bcsAltUpDownEh))
            DrawButtonByStyle(entry->Bitmap->Canvas(), Info.BitmapType, r, Info.DownDirect, Info.Pressed, Info.Active,
                              Info.Flat, Info.Enabled);
    }
    // The cache owns the bitmap; the pointer stays valid only until the next Clear.
    return entry->Bitmap;
}

void TButtonsBitmapCache::Clear()
{
    // Each bitmap is deleted before its entry, and then the list itself is emptied.
    for (int i = 0; i < Count(); ++i) {
        delete Get(i)->Bitmap;
        delete Get(i);
    }
    TList::Clear();
}

TButtonsBitmapCache* ButtonsBitmapCache()
{
    // The cache is created the first time it is needed.
    if (!gCache)
        gCache = new TButtonsBitmapCache;
    return gCache;
}

// Creates the cache if it is absent, then empties it.
void ResetButtonsBitmapCache() { ButtonsBitmapCache()->Clear(); }

// After this, the next ButtonsBitmapCache call creates a fresh cache.
void FreeButtonsBitmapCache()
{
    delete gCache;
    gCache = nullptr;
}

// Unlike ButtonsBitmapCache, this never creates the cache.
bool ButtonsBitmapCacheExists() { return gCache != nullptr; }

// ---------------------------------------------------------------- edit buttons

namespace {
void CopyImage(TCanvas* Canvas, TBitmap* bmp, const TRect& r)
{
    // Does nothing for an empty bitmap or an empty target. Callers size the key from the target
    // rectangle, so the stretch is normally 1:1.
    if (bmp->Width() <= 0 || bmp->Height() <= 0 || IsRectEmpty(r))
        return;
    StretchBlt(Canvas->Handle(), r.Left, r.Top, r.Width(), r.Height(), bmp->Canvas()->Handle(), 0, 0, bmp->Width(),
               bmp->Height(), SRCCOPY);
}
}

void DrawEditButtonControl(TCanvas* Canvas, const TRect& ARect, TColor BackColor, TDrawButtonControlStyleEh Style,
                           int PressedPart, bool Flat, bool Active, bool Enabled, TCheckBoxState State)
{
    // PressedPart 0 means not pressed; for up-down buttons 1 is the upper half and 2 the lower,
    // and any nonzero value presses a single button.
    const bool pressed = PressedPart != 0;
    const bool themed = ThemesEnabledEh();
    TButtonsBitmapCache* cache = ButtonsBitmapCache();
    // This brush paints frames and separator rows in the background colour.
    const HBRUSH back = CreateSolidBrush(ColorToRGB(BackColor));
    if (Style == bcsCheckboxEh) {
        TRect sq = ARect;
        const int w = sq.Width(), h = sq.Height();
        // Centres a square on the longer side; for example, 20x14 moves Left by 3 and makes the
        // square 14 wide.
        if (w > h) {
            sq.Left += (w - h) / 2;
            sq.Right = sq.Left + h;
        } else if (h > w) {
            sq.Top += (h - w) / 2;
            sq.Bottom = sq.Top + w;
        }
        // A classic flat box shrinks by one pixel so the frame drawn after it fits around it.
        if (Flat && !themed)
            sq = Inset(sq, 1);
        TButtonBitmapInfoEh key;
        key.Size = TPoint(sq.Width(), sq.Height());
        key.BitmapType = Style;
        key.Flat = Flat;
        key.Pressed = pressed;
        key.Active = Active;
        key.Enabled = Enabled;
        key.CheckState = State;
        CopyImage(Canvas, cache->GetButtonBitmap(key), sq);
        if (!Flat)
            return;
        // The classic flat square grows back to its outer size and gets a sunken edge when active.
        // An inactive classic box, or any themed box, gets a background-colour frame instead.
        if (!themed) {
            sq = Inset(sq, -1);
            if (Active) {
                DrawEdge(Canvas->Handle(), sq, BDR_SUNKENOUTER, BF_RECT);
                return;
            }
        }
        FrameRect(Canvas->Handle(), sq, back);
        return;
    }

    // Only an inactive flat classic button is framed: its image goes one pixel in and the outer
    // ring is painted in the background colour at the end.
    const bool framed = Flat && !Active && !themed;
    TRect r = ARect;
    if (framed)
        r = Inset(r, 1);
    TButtonBitmapInfoEh key;
    key.BitmapType = Style;
    key.Flat = Flat;
    key.Active = Active;
    key.Enabled = Enabled;
    if (Style == bcsUpDownEh || Style == bcsAltUpDownEh) {
        // Each half is h/2 tall, so an odd h leaves the middle row uncovered. For example, with
        // h=21 the halves cover rows 0..9 and 11..20.
        const int h = ARect.Height();
        TRect upper(ARect.Left, ARect.Top, ARect.Right, ARect.Top + h / 2);
        TRect lower(ARect.Left, ARect.Bottom - h / 2, ARect.Right, ARect.Bottom);
        if (framed) {
            upper = Inset(upper, 1);
            lower = Inset(lower, 1);
        }
        // Themed alternative spin halves each stretch one pixel toward the middle; the lower half
        // is copied second, so it wins where they overlap.
        if (themed && Style == bcsAltUpDownEh) {
            upper.Bottom += 1;
            lower.Top -= 1;
        }
        // Each half has its own key: its own size, pressed only when PressedPart names it,
        // pointing up on top and down below.
        key.Size = TPoint(upper.Width(), upper.Height());
        key.Pressed = PressedPart == 1;
        key.DownDirect = false;
        CopyImage(Canvas, cache->GetButtonBitmap(key), upper);
        key.Size = TPoint(lower.Width(), lower.Height());
        key.Pressed = PressedPart == 2;
        key.DownDirect = true;
        CopyImage(Canvas, cache->GetButtonBitmap(key), lower);
        // Fills the middle row when h is odd, widened by one row each way when framed. For
        // example, with h=21, Top 0 and framed, rows 9..11 are filled.
        if ((h % 2) != 0 || framed) {
            const int mid = ARect.Top + h / 2;
            const TRect line(ARect.Left, mid - (framed ? 1 : 0), ARect.Right, mid + (h % 2) + (framed ? 1 : 0));
            FillRect(Canvas->Handle(), line, back);
        }
    } else {
        key.Size = TPoint(r.Width(), r.Height());
        key.Pressed = pressed;
        key.DownDirect = false;
        key.CheckState = cbUnchecked;
        CopyImage(Canvas, cache->GetButtonBitmap(key), r);
    }
    // The background-colour frame covers the ring left by the inset image.
    if (framed)
        FrameRect(Canvas->Handle(), ARect, back);
}

// ---------------------------------------------------------------- check-box placement

void InitCheckBoxGlyphMetrics()
{
    // The system check-box bitmap is split into 4 columns by 3 rows, and one cell is the glyph
    // size. If the size can't be read, the cell stays zero and the next call tries again.
    HBITMAP b = LoadBitmap(0, OBM_CHECKBOXES);
    TSize s;
    if (GetBitmapSize(b, s))
        gCheckBoxCell = TSize(s.cx / 4, s.cy / 3);
    DeleteBitmap(b);
}

TSize CheckBoxGlyphSize()
{
    if (gCheckBoxCell.cx == 0)
        InitCheckBoxGlyphMetrics();
    return gCheckBoxCell;
}

// Sets OutRect to a glyph-sized cell aligned inside ARect.
void GetAlignedCheckBoxRect(const TRect& ARect, TAlignment Alignment, TTextLayout Layout, TRect& OutRect)
{
    const TSize cell = CheckBoxGlyphSize();
    const int w = ARect.Width(), h = ARect.Height();
    const int gw = std::min(cell.cx, w), gh = std::min(cell.cy, h);
    OutRect = ARect;
    // Narrows only when the glyph is smaller than the rectangle; otherwise the full width is kept.
    // Left alignment keeps Left. For example, a 40-wide rectangle and a 13-wide cell centred give
    // Left 14 and Right 27.
    if (cell.cx < w) {
        if (Alignment == taRightJustify)
            OutRect.Left = ARect.Right - gw;
        else if (Alignment == taCenter)
            OutRect.Left = ARect.Left + w / 2 - gw / 2;
        OutRect.Right = OutRect.Left + gw;
    }
    // The same rule applies vertically: tlTop keeps Top, and a rectangle no taller than the glyph
    // is left whole.
    if (cell.cy < h) {
        if (Layout == tlCenter)
            OutRect.Top = ARect.Top + h / 2 - gh / 2;
        else if (Layout == tlBottom)
            OutRect.Top = ARect.Bottom - gh;
        OutRect.Bottom = OutRect.Top + gh;
    }
}

// ---------------------------------------------------------------- tree glyphs

void DrawDottedLine(TCanvas* Canvas, TPoint Start, int Length, int Phase, bool Horizontal)
{
    // The step is twice the pen width, so a one-pixel pen draws every other pixel.
    const int step = 2 * std::max(1, Canvas->Pen()->GetWidth());
    // Dots sit on pixels whose X+Y parity matches Phase, so dotted lines meet on the same
    // checkerboard. A shifted start uses up one pixel of length.
    if (((Start.X + Start.Y) & 1) != (Phase & 1)) {
        if (Horizontal)
            ++Start.X;
        else
            ++Start.Y;
        --Length;
    }
    // Length/step dots, plus one when Length is odd. For example, step 2 and Length 7 give 3 + 1 =
    // 4 dots at 0, 2, 4 and 6.
    const int count = Length / step + ((Length & 1) ? 1 : 0);
    if (count <= 0)
        return;
    std::vector<TPoint> pts;
    std::vector<DWORD> counts;
    pts.reserve(size_t(count) * 2);
    // Each dot is a two-point segment one pixel long, and all of them go out in one PolyPolyline
    // call.
    for (int i = 0; i < count; ++i) {
        const TPoint p = Horizontal ? TPoint(Start.X + i * step, Start.Y) : TPoint(Start.X, Start.Y + i * step);
        pts.push_back(p);
        pts.push_back(Horizontal ? TPoint(p.X + 1, p.Y) : TPoint(p.X, p.Y + 1));
        counts.push_back(2);
    }
    Canvas->PolyPolyline(pts.data(), counts.data(), int(counts.size()));
}

void DrawTreeViewGlyph(TCanvas* Canvas, const TRect& ARect, int Kind, int DotPhase, double ScaleX, double ScaleY,
                       bool RightToLeft, bool UseSystemColors, TTreeViewGlyphStyleEh GlyphStyle)
{
    // The box reaches 4 scaled pixels, truncated, each way from the centre. At scale 1 that is a
    // 9x9 square.
    const int cx = (ARect.Left + ARect.Right) / 2, cy = (ARect.Top + ARect.Bottom) / 2;
    const int hx = int(std::trunc(4 * ScaleX)), hy = int(std::trunc(4 * ScaleY));
    const TRect box(cx - hx, cy - hy, cx + hx + 1, cy + hy + 1);
    TPen* pen = Canvas->Pen();
    TBrush* brush = Canvas->Brush();
    // The pen and brush are saved here and restored on every path that changes them. Out-of-range
    // Kinds return before changing anything.
    const TColor oldPen = pen->GetColor();
    const TPenStyle oldPenStyle = pen->GetStyle();
    const TColor oldBrush = brush->GetColor();
    const TBrushStyle oldBrushStyle = brush->GetStyle();
    // The pen is changed only with system colours; otherwise the caller's pen is used.
    auto shadowPen = [&] {
        if (UseSystemColors) {
            pen->SetColor(clBtnShadow);
            pen->SetStyle(psSolid);
        }
    };

    // Kinds 8 to 11 draw only lines. 8 and 11 draw a full vertical line, 9 goes from the top to
    // the centre, and 10 from the centre to the bottom. All but 11 add a line from the centre to
    // the right.
    if (Kind >= 8 && Kind <= 11) {
        shadowPen();
        if (Kind == 8 || Kind == 11)
            DrawDottedLine(Canvas, TPoint(cx, ARect.Top), ARect.Height(), DotPhase, false);
        else if (Kind == 9)
            DrawDottedLine(Canvas, TPoint(cx, ARect.Top), cy - ARect.Top, DotPhase, false);
        else
            DrawDottedLine(Canvas, TPoint(cx, cy), ARect.Bottom - cy, DotPhase, false);
        if (Kind != 11)
            DrawDottedLine(Canvas, TPoint(cx, cy), ARect.Right - cx, 0, true);
        pen->SetColor(oldPen);
        pen->SetStyle(oldPenStyle);
        return;
    }
    if (Kind < 0 || Kind > 11)
        return;

    // Kinds 0 to 3 draw the expanded sign (a minus) and 4 to 7 the collapsed sign (a plus).
    const bool expanded = Kind <= 3;
    if (UseSystemColors) {
        brush->SetColor(clWindow);
        shadowPen();
    }
    // With themes off, a themed style falls back to the drawn sign, without a box.
    const bool themedGlyph = (GlyphStyle == tvgsThemedEh || GlyphStyle == tvgsExplorerThemedEh) && ThemesEnabledEh();
    if (themedGlyph) {
        TRect r = box;
        if (GlyphStyle == tvgsExplorerThemedEh) {
            // The explorer glyph uses the centred square of the smaller side; at 15 pixels or less
            // it grows by 17-side on each side. For example, side 12 becomes 22 square, clipped to
            // ARect.
            const int side = std::min(ARect.Width(), ARect.Height());
            r = Bounds(ARect.Left + (ARect.Width() - side) / 2, ARect.Top + (ARect.Height() - side) / 2, side, side);
            if (side <= 15)
                r = Inset(r, -(17 - side));
        }
        HRGN saved = SelectClipRectEh(Canvas, ARect);
        DrawThemedPart(Canvas->Handle(), expanded ? tpTreeOpened : tpTreeClosed, tpsNormal, r);
        RestoreClipRegionEh(Canvas, saved);
    } else {
        if (GlyphStyle == tvgsClassicEh) {
            TRect b = box;
            // Only the classic style draws a box; right-to-left shifts it one pixel left.
            if (RightToLeft)
                OffsetRect(b, -1, 0);
            Canvas->Rectangle(b);
        }
        if (UseSystemColors)
            pen->SetColor(clWindowText);
        // The minus bar stops 2 scaled pixels inside the box, and a collapsed glyph adds the
        // vertical bar.
        Canvas->MoveTo(box.Left + int(std::trunc(2 * ScaleX)), cy);
        Canvas->LineTo(box.Right - int(std::trunc(2 * ScaleX)), cy);
        if (!expanded) {
            Canvas->MoveTo(cx, box.Top + int(std::trunc(2 * ScaleY)));
            Canvas->LineTo(cx, box.Bottom - int(std::trunc(2 * ScaleY)));
        }
    }
    // Connector lines use the shadow colour with system colours, otherwise the caller's pen
    // colour.
    shadowPen();
    if (!UseSystemColors)
        pen->SetColor(oldPen);
    // Kinds 3 and 7 have no right connector; the others start it one scaled pixel past the box.
    if (Kind != 3 && Kind != 7) {
        const int from = box.Right + int(std::trunc(ScaleX));
        DrawDottedLine(Canvas, TPoint(from, cy), ARect.Right - from, 0, true);
    }
    // A top connector for Kinds 0, 1, 4 and 5 and a bottom one for 0, 2, 4 and 6. Vertical lines
    // follow DotPhase, while horizontal ones always use phase 0.
    if (Kind == 0 || Kind == 1 || Kind == 4 || Kind == 5)
        DrawDottedLine(Canvas, TPoint(cx, ARect.Top), box.Top - ARect.Top, DotPhase, false);
    if (Kind == 0 || Kind == 2 || Kind == 4 || Kind == 6) {
        const int from = box.Bottom + int(std::trunc(ScaleY));
        DrawDottedLine(Canvas, TPoint(cx, from), ARect.Bottom - from, DotPhase, false);
    }
    pen->SetColor(oldPen);
    pen->SetStyle(oldPenStyle);
    brush->SetColor(oldBrush);
    brush->SetStyle(oldBrushStyle);
}

int DefaultEditButtonWidth()
{
    // Computed once from the default font and reused afterwards.
    if (gDefaultButtonWidth >= 0)
        return gDefaultButtonWidth;
    TBitmap screen(1, 1);
    TFont font;
    screen.Canvas()->SetFont(&font);
    screen.Canvas()->RequireFont();
    TTextMetric tm;
    GetTextMetrics(screen.Canvas()->Handle(), tm);
    // Two thirds of the text height, rounded, then made even when themed and odd in classic, and
    // capped at the scroll bar width. For example, a height of 16 gives 11 in classic and 12 when
    // themed.
    int w = RoundEh(tm.tmHeight * 2 / 3.0);
    const bool even = ThemesEnabledEh();
    if ((w % 2 == 0) != even)
        ++w;
    gDefaultButtonWidth = std::min(w, GetSystemMetrics(SM_CXVSCROLL));
    return gDefaultButtonWidth;
}
