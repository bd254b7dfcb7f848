// Colours, fonts, pens, brushes, canvases and bitmaps over QPainter and QImage.
#include "Graphics.h"

#include "platform/rtl/Filer.h"
#include "platform/winapi/DeviceContext.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QImageReader>
#include <cmath>

// ---------------------------------------------------------------- colours

COLORREF ColorToRGB(TColor c)
{
    // A negative value has its high bit set, which marks a system colour; its low byte is the
    // index given to GetSysColor, so clBtnFace resolves to whatever GetSysColor(COLOR_BTNFACE)
    // returns now.
    if (c < 0)
        return GetSysColor(int(uint32_t(c) & 0xFF));
    // clNone and clDefault come back unchanged so callers can still tell them apart; masking would
    // turn clNone (0x1FFFFFFF) into 0xFFFFFF, plain white.
    if (c == clNone || c == clDefault)
        return COLORREF(c);
    // Any other value keeps only its low 24 bits, e.g. 0x12FF0000 becomes 0xFF0000 (clBlue).
    return COLORREF(c) & 0xFFFFFF;
}

namespace {
struct ColorName { TColor Value; const char* Name; };
// Shared by ColorToString and IdentToColor. clLtGray and clDkGray are absent, so their values
// print as "clSilver" and "clGray", the entries with the same value.
const ColorName kColorNames[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"}, {clNavy, "clNavy"},
    {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"}, {clSilver, "clSilver"}, {clRed, "clRed"},
    {clLime, "clLime"}, {clYellow, "clYellow"}, {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"},
    {clWhite, "clWhite"}, {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"}, {clCream, "clCream"},
    {clMedGray, "clMedGray"}, {clNone, "clNone"}, {clDefault, "clDefault"},
    {clScrollBar, "clScrollBar"}, {clBackground, "clBackground"}, {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"}, {clMenu, "clMenu"}, {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"}, {clMenuText, "clMenuText"}, {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"}, {clActiveBorder, "clActiveBorder"}, {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"}, {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"}, {clBtnShadow, "clBtnShadow"}, {clGrayText, "clGrayText"}, {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"}, {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"}, {clInfoText, "clInfoText"}, {clInfoBk, "clInfoBk"},
    {clHotLight, "clHotLight"}, {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"}, {clMenuHighlight, "clMenuHighlight"},
    {clMenuBar, "clMenuBar"},
};
}

QString ColorToString(TColor c)
{
    // Linear scan; the first entry holding the value wins.
    for (const ColorName& n : kColorNames)
        if (n.Value == c)
            return QString::fromLatin1(n.Name);
    // A value with no name becomes "$" and 8 zero-padded hex digits, upper-cased, e.g. 0x00C0DCC1
    // gives "$00C0DCC1".
    return QStringLiteral("$%1").arg(uint32_t(c), 8, 16, QLatin1Char('0')).toUpper();
}

bool IdentToColor(const QString& ident, TColor& c)
{
    // Case-insensitive whole-name match, so "clred" gives clRed; without a match c is left
    // untouched and the result is false.
    for (const ColorName& n : kColorNames)
        if (ident.compare(QLatin1String(n.Name), Qt::CaseInsensitive) == 0) {
            c = n.Value;
            return true;
        }
    return false;
}

// ---------------------------------------------------------------- font

DOV_PUBLISHED(TFont)
{
    P.Prop("Charset", &TFont::GetCharset, &TFont::SetCharset).Default(DEFAULT_CHARSET);
    P.Prop("Color", &TFont::GetColor, &TFont::SetColor).Default(clWindowText);
    P.Prop("Height", &TFont::GetHeight, &TFont::SetHeight);
    P.Prop("Name", &TFont::GetName, &TFont::SetName);
    P.Prop("Pitch", &TFont::GetPitch, &TFont::SetPitch).Default(fpDefault);
    P.Prop("Style", &TFont::GetStyle, &TFont::SetStyle).Default(TFontStyles());
}

TFont::TFont() = default;
TFont::~TFont() = default;

void TFont::Changed()
{
    // Drops the cached QFont so the next QtFont call rebuilds it from the new fields; OnChange is
    // then what lets an owning canvas reselect the font.
    FQt.reset();
    if (OnChange)
        OnChange(this);
}

// An empty name is ignored, so this setter never leaves the font without a name.
void TFont::SetName(const QString& v) { if (v != FName && !v.isEmpty()) { FName = v; Changed(); } }
// Converts pixel height to points at the font's resolution: the default -11 at 96 ppi gives
// -MulDiv(-11, 72, 96) = 8.
int TFont::GetSize() const { return -MulDiv(FHeight, 72, PixelsPerInch); }
// A 9-point size at 96 ppi becomes height -MulDiv(9, 96, 72) = -12; the negative sign keeps it a
// character height rather than a cell height.
void TFont::SetSize(int v) { SetHeight(-MulDiv(v, PixelsPerInch, 72)); }
void TFont::SetHeight(int v) { if (v != FHeight) { FHeight = v; Changed(); } }
void TFont::SetColor(TColor v) { if (v != FColor) { FColor = v; Changed(); } }
void TFont::SetStyle(TFontStyles v) { if (!(v == FStyle)) { FStyle = v; Changed(); } }
void TFont::SetPitch(TFontPitch v) { if (v != FPitch) { FPitch = v; Changed(); } }
void TFont::SetCharset(TFontCharset v) { if (v != FCharset) { FCharset = v; Changed(); } }

void TFont::Assign(TPersistent* Source)
{
    // Taken for every painted cell: the class chain is cheaper to walk than a dynamic_cast.
    if (Source && Source->InheritsFrom(TFont::StaticClassInfo())) {
        auto* f = static_cast<TFont*>(Source);
        // An equal font at the same resolution changes nothing and fires no OnChange, so assigning
        // the same font over and over causes no reselection.
        if (Equals(f) && f->PixelsPerInch == PixelsPerInch)
            return;
        FName = f->FName;
        // On a device of another resolution the font keeps its size in points.
        FHeight = f->PixelsPerInch == PixelsPerInch ? f->FHeight : -MulDiv(f->GetSize(), PixelsPerInch, 72);
        FColor = f->FColor;
        FStyle = f->FStyle;
        FPitch = f->FPitch;
        FCharset = f->FCharset;
        // One notification after every field is copied, not one per field.
        Changed();
        return;
    }
    // Anything that is not a font goes to the base Assign.
    TPersistent::Assign(Source);
}

bool TFont::Equals(const TFont* o) const
{
    // PixelsPerInch is not compared; a null font is never equal.
    return o && FName == o->FName && FHeight == o->FHeight && FColor == o->FColor && FStyle == o->FStyle
        && FPitch == o->FPitch && FCharset == o->FCharset;
}

namespace {
QHash<QString, QString>& FamilyCache()
{
    // One cache for every font, built on first use, mapping a requested name to the Qt family that
    // was chosen for it.
    static QHash<QString, QString> cache;
    return cache;
}

const QString kFixedFace = QStringLiteral("DejaVu Sans");

// Courier and Courier New map to the monospaced face, an installed family other than "Default" is
// kept, and anything else falls back to kFixedFace; fallbacks are cached as well, which is why
// RegisterFormFonts clears the cache.
QString QtFamilyFor(const QString& name)
{
    QHash<QString, QString>& cache = FamilyCache();
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    QString family = kFixedFace;
    if (name.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("Courier"), Qt::CaseInsensitive) == 0)
        family = QStringLiteral("DejaVu Sans Mono");
    else if (QFontDatabase::hasFamily(name) && name != QLatin1String("Default"))
        family = name;
    cache.insert(name, family);
    return family;
}

// TrueType stores integers big-endian; these readers do no bounds checks, so each caller tests the
// offset against the size first.
uint16_t Word16(const QByteArray& b, qsizetype at) { return uint16_t((uchar(b[at]) << 8) | uchar(b[at + 1])); }
uint32_t Word32(const QByteArray& b, qsizetype at) { return (uint32_t(Word16(b, at)) << 16) | Word16(b, at + 2); }
void PutWord16(QByteArray& b, qsizetype at, uint16_t v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v & 0xFF);
}

// Maps Ch to the missing glyph in every Unicode character map (format 4) of a TrueType face,
// so the text engine draws it from a fallback face instead.
void DropFromCharMap(QByteArray& Face, char16_t Ch)
{
    const qsizetype size = Face.size();
    // The offset table header is 12 bytes, with numTables at offset 4.
    if (size < 12)
        return;
    const int tables = Word16(Face, 4);
    qsizetype cmap = -1;
    // Directory entries are 16 bytes from offset 12 (tag, checksum, offset, length), hence the
    // offset at +8; the loop stops at the end of the data, and a repeated "cmap" tag keeps the
    // last one.
    for (int i = 0; i < tables && 12 + 16 * (i + 1) <= size; ++i)
        if (Face.mid(12 + 16 * i, 4) == "cmap")
            cmap = Word32(Face, 12 + 16 * i + 8);
    if (cmap < 0 || cmap + 4 > size)
        return;
    // The cmap header holds version and count, then 8-byte encoding records whose subtable offset
    // sits at +4 and counts from the start of cmap.
    const int maps = Word16(Face, cmap + 2);
    for (int i = 0; i < maps && cmap + 4 + 8 * (i + 1) <= size; ++i) {
        const qsizetype sub = cmap + qsizetype(Word32(Face, cmap + 4 + 8 * i + 4));
        // Only format 4 subtables whose 14-byte header fits are patched; others are skipped.
        if (sub + 14 > size || Word16(Face, sub) != 4)
            continue;
        // The four segment arrays each take segX2 bytes, endCode having a 2-byte pad after it:
        // with segX2 = 8, ends = sub+14, starts = sub+24, deltas = sub+32, offsets = sub+40.
        const int segX2 = Word16(Face, sub + 6);
        const qsizetype ends = sub + 14, starts = ends + segX2 + 2, deltas = starts + segX2, offsets = deltas + segX2;
        if (offsets + segX2 > size)
            continue;
        // Every segment that covers Ch is patched, not just the first.
        for (int k = 0; k < segX2 / 2; ++k) {
            const uint16_t start = Word16(Face, starts + 2 * k), end = Word16(Face, ends + 2 * k);
            if (Ch < start || Ch > end)
                continue;
            const qsizetype rangeAt = offsets + 2 * k;
            const uint16_t range = Word16(Face, rangeAt);
            // With no range offset the glyph is (Ch + idDelta) mod 65536, and the delta serves the
            // whole segment. For U+2116 the new delta is 0x10000 - 0x2116 = 0xDEEA, and 0x2116 +
            // 0xDEEA wraps to glyph 0. A wider segment is left alone.
            if (range == 0) {
                if (start == end)   // a segment of its own: its delta can send it to glyph 0
                    PutWord16(Face, deltas + 2 * k, uint16_t(0x10000 - Ch));
            } else {
                // With a range offset, the glyph index is stored at the offset entry's own address
                // plus its value plus 2 * (Ch - start); writing 0 there maps Ch to glyph 0.
                const qsizetype glyphAt = rangeAt + range + 2 * (Ch - start);
                if (glyphAt + 2 <= size)
                    PutWord16(Face, glyphAt, 0);
            }
        }
    }
}
}

QStringList RegisterFormFonts()
{
    static const char* const files[] = {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"};
    QStringList added;
    // When Tahoma is already known nothing is loaded and the list is empty.
    if (QFontDatabase::hasFamily(QStringLiteral("Tahoma")))
        return added;
    for (const char* f : files) {
        QFile file(QString::fromLatin1(f));
        // A file that cannot be opened is skipped.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Only the bytes in memory are patched; the file on disk is untouched.
        QByteArray face = file.readAll();
        // This face draws the numero sign as an N with a tick; the fixed face has the real sign.
        DropFromCharMap(face, u'\u2116');
        const int id = QFontDatabase::addApplicationFontFromData(face);
        // A negative id means Qt refused the data; families are added to the result once each.
        if (id >= 0)
            for (const QString& family : QFontDatabase::applicationFontFamilies(id))
                if (!added.contains(family))
                    added << family;
    }
    // names looked up before now may have fallen back to the fixed face
    FamilyCache().clear();
    return added;
}

const QFont& TFont::QtFont() const
{
    // Built on first use and kept until Changed resets it; the member is mutable so a const font
    // can fill its cache.
    if (!FQt) {
        const QString family = QtFamilyFor(FName);
        FQt = std::make_unique<QFont>(family);
        // Glyphs a form face lacks come from the fixed face, not from whatever fontconfig picks.
        if (family != kFixedFace)
            FQt->setFamilies({family, kFixedFace});
        // A negative height is the character height in pixels; a positive one is a cell height
        // scaled by 4/5, so 20 gives 16 and 0 or 1 gives 1.
        int px = FHeight < 0 ? -FHeight : std::max(1, FHeight * 4 / 5);   // positive: cell height
        FQt->setPixelSize(std::max(1, px));
        FQt->setBold(FStyle.Contains(fsBold));
        FQt->setItalic(FStyle.Contains(fsItalic));
        FQt->setUnderline(FStyle.Contains(fsUnderline));
        FQt->setStrikeOut(FStyle.Contains(fsStrikeOut));
        // Only fpFixed asks for fixed pitch; fpDefault and fpVariable are treated alike.
        FQt->setFixedPitch(FPitch == fpFixed);
        FQt->setHintingPreference(QFont::PreferFullHinting);
    }
    return *FQt;
}

// ---------------------------------------------------------------- pen, brush

DOV_PUBLISHED(TPen)
{
    // The defaults match the initial field values of a new pen.
    P.Prop("Color", &TPen::GetColor, &TPen::SetColor).Default(clBlack);
    P.Prop("Mode", &TPen::GetMode, &TPen::SetMode).Default(pmCopy);
    P.Prop("Style", &TPen::GetStyle, &TPen::SetStyle).Default(psSolid);
    P.Prop("Width", &TPen::GetWidth, &TPen::SetWidth).Default(1);
}
// Each setter notifies only on a real change.
void TPen::SetColor(TColor v) { if (v != FColor) { FColor = v; Changed(); } }
void TPen::SetWidth(int v) { if (v != FWidth) { FWidth = v; Changed(); } }
void TPen::SetStyle(TPenStyle v) { if (v != FStyle) { FStyle = v; Changed(); } }
void TPen::SetMode(TPenMode v) { if (v != FMode) { FMode = v; Changed(); } }
void TPen::Assign(TPersistent* Source)
{
    // Unlike TFont::Assign, this copies and notifies even when the source is already equal.
    if (auto* p = dynamic_cast<TPen*>(Source)) {
        FColor = p->FColor; FWidth = p->FWidth; FStyle = p->FStyle; FMode = p->FMode;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

DOV_PUBLISHED(TBrush)
{
    P.Prop("Color", &TBrush::GetColor, &TBrush::SetColor).Default(clWhite);
    P.Prop("Style", &TBrush::GetStyle, &TBrush::SetStyle).Default(bsSolid);
}
void TBrush::SetColor(TColor v)
{
    if (v != FColor) {
        FColor = v;
        // Setting a colour on a clear brush makes it solid so the colour shows; assigning the same
        // colour changes nothing.
        if (FStyle == bsClear)
            FStyle = bsSolid;
        Changed();
    }
}
void TBrush::SetStyle(TBrushStyle v) { if (v != FStyle) { FStyle = v; Changed(); } }
void TBrush::Assign(TPersistent* Source)
{
    // Copies both fields and notifies once; anything else goes to the base Assign.
    if (auto* b = dynamic_cast<TBrush*>(Source)) {
        FColor = b->FColor; FStyle = b->FStyle;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

// ---------------------------------------------------------------- canvas

DOV_PUBLISHED(TCanvas) {}

// The canvas owns its font, pen and brush; routing each OnChange to ObjectChanged means edits
// through Font(), Pen() or Brush() invalidate what is selected into the context.
TCanvas::TCanvas() : FFont(std::make_unique<TFont>()), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>())
{
    FFont->OnChange = TNotifyEvent(this, &TCanvas::ObjectChanged);
    FPen->OnChange = TNotifyEvent(this, &TCanvas::ObjectChanged);
    FBrush->OnChange = TNotifyEvent(this, &TCanvas::ObjectChanged);
}

// The context is deleted only when the canvas owns it.
TCanvas::~TCanvas() { FreeHandle(); }

void TCanvas::ObjectChanged(TObject* Sender)
{
    // The pen and brush share one flag because RequirePenBrush reselects both together.
    if (Sender == FFont.get())
        FFontValid = false;
    else
        FPenBrushValid = false;
}

void TCanvas::FreeHandle()
{
    if (FHandle && FOwnsHandle)
        DeleteDC(FHandle);
    FHandle = nullptr;
    FOwnsHandle = false;
    // Clearing both flags makes the next context get the font, pen and brush selected afresh.
    FFontValid = FPenBrushValid = false;
}

void TCanvas::SetHandle(HDC dc)
{
    // The same context is a no-op, keeping the validity flags; otherwise the old one is released
    // and the new one is not owned.
    if (dc == FHandle)
        return;
    FreeHandle();
    FHandle = dc;
    // A recorder set earlier is attached to each new context.
    if (FHandle && FRecorder)
        SetDCRecorder(FHandle, FRecorder);
}

void TCanvas::SetOwnedHandle(HDC dc)
{
    SetHandle(dc);
    // Ownership must be set after SetHandle, since FreeHandle inside it clears FOwnsHandle.
    FOwnsHandle = dc != nullptr;
}

void TCanvas::SetRecorder(std::function<void(const QString&)> recorder)
{
    // Kept for contexts created later and attached to the current one at once.
    FRecorder = std::move(recorder);
    if (FHandle)
        SetDCRecorder(FHandle, FRecorder);
}

HDC TCanvas::DeviceHandle()
{
    // The base CreateHandle does nothing, so a plain canvas returns null until SetHandle gives it
    // a context.
    if (!FHandle)
        CreateHandle();
    return FHandle;
}

HDC TCanvas::Handle()
{
    // Raw calls on the device draw with the canvas's current font, pen and brush.
    RequireFont();
    // Both helpers fetch or create the context themselves, so FHandle is current by now, though it
    // may still be null.
    RequirePenBrush();
    return FHandle;
}

void TCanvas::RequireFont()
{
    HDC dc = DeviceHandle();
    // Nothing is selected without a context, and the flag is set only after a real selection.
    if (!dc || FFontValid)
        return;
    DCSetFont(dc, FFont->QtFont());
    ::SetTextColor(dc, ColorToRGB(FFont->GetColor()));
    FFontValid = true;
}

void TCanvas::RequirePenBrush()
{
    HDC dc = DeviceHandle();
    if (!dc || FPenBrushValid)
        return;
    // Indexed by TPenStyle, which lists the styles in the same order; psClear maps to PS_NULL.
    static const int penStyles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
    DCSetPen(dc, ColorToRGB(FPen->GetColor()), FPen->GetWidth(), penStyles[FPen->GetStyle()]);
    // Only bsClear becomes BS_NULL; every other brush style, hatches included, fills solid. The
    // background colour follows the brush, and its mode is transparent when the brush is clear.
    DCSetBrush(dc, ColorToRGB(FBrush->GetColor()), FBrush->GetStyle() == bsClear ? BS_NULL : BS_SOLID);
    ::SetBkColor(dc, ColorToRGB(FBrush->GetColor()));
    SetBkMode(dc, FBrush->GetStyle() == bsClear ? TRANSPARENT : OPAQUE);
    FPenBrushValid = true;
}

// Drawing calls fire Changing before they draw and Changed after.
void TCanvas::Changing() { if (OnChanging) OnChanging(this); }
void TCanvas::Changed() { if (OnChange) OnChange(this); }

void TCanvas::FillRect(const TRect& r)
{
    RequirePenBrush();
    Changing();
    // A clear brush fills nothing, but observers still see Changing and Changed.
    if (FBrush->GetStyle() != bsClear)
        ::FillRect(Handle(), r, FBrush->Handle());
    Changed();
}

void TCanvas::FrameRect(const TRect& r)
{
    RequirePenBrush();
    Changing();
    ::FrameRect(Handle(), r, FBrush->Handle());
    Changed();
}

void TCanvas::Rectangle(const TRect& r)
{
    RequirePenBrush();
    Changing();
    ::Rectangle(Handle(), r.Left, r.Top, r.Right, r.Bottom);
    Changed();
}

void TCanvas::Ellipse(const TRect& r)
{
    RequirePenBrush();
    ::Ellipse(Handle(), r.Left, r.Top, r.Right, r.Bottom);
}

// Handle also selects the font, pen and brush, though a move draws nothing.
void TCanvas::MoveTo(int x, int y) { MoveToEx(Handle(), x, y, nullptr); }

void TCanvas::LineTo(int x, int y)
{
    RequirePenBrush();
    Changing();
    ::LineTo(Handle(), x, y);
    Changed();
}

TPoint TCanvas::PenPos()
{
    TPoint p;
    // MoveToEx reports only the previous position, so the pen moves to (0,0) to read it and then
    // back.
    MoveToEx(Handle(), 0, 0, &p);
    MoveToEx(Handle(), p.X, p.Y, nullptr);
    return p;
}

// The vector's size is narrowed to int for the device call.
void TCanvas::Polyline(const std::vector<TPoint>& points) { Polyline(points.data(), int(points.size())); }

void TCanvas::Polyline(const TPoint* points, int count)
{
    RequirePenBrush();
    Changing();
    ::Polyline(Handle(), points, count);
    Changed();
}

void TCanvas::PolyPolyline(const TPoint* points, const DWORD* counts, int polylines)
{
    RequirePenBrush();
    Changing();
    ::PolyPolyline(Handle(), points, counts, polylines);
    Changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& points)
{
    RequirePenBrush();
    ::Polygon(Handle(), points.data(), int(points.size()));
}

void TCanvas::DrawFocusRect(const TRect& r) { ::DrawFocusRect(Handle(), r); }

TColor TCanvas::Pixels(int x, int y)
{
    const COLORREF c = GetPixel(Handle(), x, y);
    // CLR_INVALID becomes clNone; any other result is the raw COLORREF taken as a TColor.
    return c == CLR_INVALID ? clNone : TColor(c);
}

// ColorToRGB lets system colours be written as their current RGB.
void TCanvas::SetPixels(int x, int y, TColor c) { SetPixel(Handle(), x, y, ColorToRGB(c)); }

void TCanvas::TextOut(int x, int y, const QString& text)
{
    RequireFont();
    RequirePenBrush();
    Changing();
    // The background is filled or not according to the mode RequirePenBrush set: opaque unless the
    // brush is clear.
    ExtTextOut(Handle(), x, y, 0, nullptr, text, -1, nullptr);
    Changed();
}

void TCanvas::TextRect(const TRect& r, int x, int y, const QString& text)
{
    RequireFont();
    RequirePenBrush();
    Changing();
    // The text is always clipped to r; a non-clear brush also fills r with the background colour
    // set in RequirePenBrush.
    UINT options = ETO_CLIPPED;
    if (FBrush->GetStyle() != bsClear)
        options |= ETO_OPAQUE;
    ExtTextOut(Handle(), x, y, options, &r, text, -1, nullptr);
    Changed();
}

void TCanvas::TextRect(TRect& r, QString& text, TTextFormat format)
{
    // Indexed by TTextFormats value, so the entries must stay in the enum's order; the loop below
    // stops at tfWordBreak, its last member.
    static const UINT flags[] = {DT_BOTTOM, DT_CALCRECT, DT_CENTER, DT_EDITCONTROL, DT_END_ELLIPSIS, DT_PATH_ELLIPSIS,
                                 DT_EXPANDTABS, DT_EXTERNALLEADING, DT_LEFT, DT_MODIFYSTRING, DT_NOCLIP, DT_NOPREFIX,
                                 DT_RIGHT, DT_RTLREADING, DT_SINGLELINE, DT_TOP, DT_VCENTER, DT_WORDBREAK};
    UINT f = 0;
    // Example: {tfCenter, tfSingleLine} gives DT_CENTER | DT_SINGLELINE.
    for (int i = 0; i <= int(tfWordBreak); ++i)
        if (format.Contains(TTextFormats(i)))
            f |= flags[i];
    RequireFont();
    RequirePenBrush();
    // The previous background mode is saved here and restored after DrawText, so this call leaves
    // the context's mode as it found it.
    const int mode = SetBkMode(Handle(), FBrush->GetStyle() == bsClear ? TRANSPARENT : OPAQUE);
    ::DrawText(Handle(), text, -1, r, f);
    SetBkMode(Handle(), mode);
}

int TCanvas::TextWidth(const QString& text) { return TextExtent(text).cx; }
int TCanvas::TextHeight(const QString& text) { return TextExtent(text).cy; }
TSize TCanvas::TextExtent(const QString& text)
{
    // Measuring needs only the font, not the pen or brush.
    RequireFont();
    TSize s;
    GetTextExtentPoint32(Handle(), text, s);
    return s;
}

void TCanvas::Draw(int x, int y, TGraphic* graphic)
{
    if (!graphic || graphic->Empty())
        return;
    // Drawn at natural size; a null or empty graphic is ignored.
    graphic->Draw(this, Bounds(x, y, graphic->Width(), graphic->Height()));
}

void TCanvas::Draw(int x, int y, TGraphic* graphic, uint8_t opacity)
{
    if (!graphic || graphic->Empty())
        return;
    HDC dc = Handle();
    if (!dc || !dc->Painter)
        return;
    const qreal old = dc->Painter->opacity();
    // Opacity 0..255 becomes the painter's 0..1 (128 gives about 0.502), and the old value is put
    // back after the draw.
    dc->Painter->setOpacity(opacity / 255.0);
    graphic->Draw(this, Bounds(x, y, graphic->Width(), graphic->Height()));
    dc->Painter->setOpacity(old);
}

void TCanvas::StretchDraw(const TRect& r, TGraphic* graphic)
{
    // Nothing fits an empty or inverted rectangle (Qt would mirror an inverted one).
    if (graphic && !graphic->Empty() && r.Width() > 0 && r.Height() > 0)
        graphic->Draw(this, r);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source)
{
    Changing();
    // Stretches when the two rectangles differ in size and applies CopyMode as the raster
    // operation; the source canvas's Handle selects its own objects too.
    StretchBlt(Handle(), dest.Left, dest.Top, dest.Width(), dest.Height(), canvas->Handle(), source.Left, source.Top,
               source.Width(), source.Height(), DWORD(CopyMode));
    Changed();
}

TRect TCanvas::ClipRect()
{
    TRect r;
    GetClipBox(Handle(), r);
    return r;
}

HRGN TCanvas::SaveClipRegion()
{
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    // A result of 1 means a clip region exists; otherwise the empty region is freed and null
    // returned, and the caller then owns the region until RestoreClipRegion.
    if (GetClipRgn(Handle(), r) != 1) {
        DeleteRgn(r);
        return nullptr;
    }
    return r;
}

void TCanvas::RestoreClipRegion(HRGN saved)
{
    // A null region removes clipping; a saved one is freed after being selected back.
    SelectClipRgn(Handle(), saved);
    if (saved)
        DeleteRgn(saved);
}

void TCanvas::SetMirrored(bool v) { SetLayout(Handle(), v ? DWORD(LAYOUT_RTL) : DWORD(0)); }
bool TCanvas::Mirrored() { return (GetLayout(Handle()) & LAYOUT_RTL) != 0; }

void GradientFillCanvas(TCanvas* canvas, TColor start, TColor finish, const TRect& r, bool vertical)
{
    // Colours go through ColorToRGB first so system colours resolve.
    GradientFillRect(canvas->Handle(), r, ColorToRGB(start), ColorToRGB(finish), vertical);
}

// ---------------------------------------------------------------- graphics

DOV_PUBLISHED(TGraphic) {}

void TGraphic::LoadFromFile(const QString& fileName)
{
    // The subclass's LoadFromStream reads from the stream's current position.
    TFileStream s(fileName, fmOpenRead);
    LoadFromStream(&s);
}

void TGraphic::SaveToFile(const QString& fileName)
{
    // The whole graphic is built in memory first, so if SaveToStream throws the file is never
    // written.
    TMemoryStream m;
    SaveToStream(&m);
    m.SaveToFile(fileName);
}

void TGraphic::Draw(TCanvas* canvas, const TRect& r)
{
    HDC dc = canvas->Handle();
    if (!dc || !dc->Painter)
        return;
    // Default drawing scales ToImage into the device rectangle; without a painter nothing is
    // drawn.
    dc->Painter->drawImage(dc->DevRect(r), ToImage());
}

// Draws into the bitmap's own image through a context it creates on demand and owns, so FreeHandle
// deletes it.
class TBitmapCanvas : public TCanvas {
public:
    explicit TBitmapCanvas(QImage* img) : FImg(img) {}
    QImage* FImg;

protected:
    void CreateHandle() override { SetOwnedHandle(CreateDCForImage(FImg)); }
};

DOV_PUBLISHED(TBitmap)
{
    P.Prop("TransparentMode", &TBitmap::TransparentMode).Default(tmAuto);
}

// A new bitmap has a null image: size 0 by 0, so Empty is true.
TBitmap::TBitmap() : FImage(std::make_unique<QImage>()) {}
TBitmap::TBitmap(int width, int height) : TBitmap() { SetSize(width, height); }
// The canvas and its owned context are released before the image they paint on.
TBitmap::~TBitmap() { FCanvas.reset(); }

int TBitmap::Width() const { return FImage->width(); }
int TBitmap::Height() const { return FImage->height(); }
void TBitmap::SetWidth(int v) { SetSize(v, Height()); }
void TBitmap::SetHeight(int v) { SetSize(Width(), v); }

void TBitmap::SetSize(int w, int h)
{
    // Negative sizes clamp to 0; an unchanged size returns without Changed.
    w = std::max(0, w);
    h = std::max(0, h);
    if (w == Width() && h == Height())
        return;
    if (FCanvas)
        FCanvas->FreeHandle();   // the painter must end before the image changes
    // New pixels are white, and the old image is copied to the top-left in Source mode so its
    // alpha is copied rather than blended. Growing 10x10 to 20x5 keeps the top five rows, with the
    // right half white.
    QImage next(w, h, QImage::Format_ARGB32_Premultiplied);
    next.fill(Qt::white);
    if (!FImage->isNull()) {
        QPainter p(&next);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, *FImage);
    }
    *FImage = std::move(next);
    Changed();
}

TCanvas* TBitmap::Canvas()
{
    // The canvas holds FImage's pointer; SetSize and SetImage replace the image in place, so that
    // pointer stays valid.
    if (!FCanvas)
        FCanvas = std::make_unique<TBitmapCanvas>(FImage.get());
    return FCanvas.get();
}

TColor TBitmap::TransparentColor() const
{
    // tmFixed uses the stored colour unless it is clDefault; otherwise the bottom-left pixel
    // decides, and a null image gives clDefault.
    if (TransparentMode == tmFixed && FTransparentColor != clDefault)
        return FTransparentColor;
    if (FImage->isNull())
        return clDefault;
    return TColor(FromQColor(FImage->pixelColor(0, FImage->height() - 1)));
}

void TBitmap::SetTransparentColor(TColor c)
{
    FTransparentColor = c;
    // Setting clDefault returns the bitmap to automatic mode.
    TransparentMode = c == clDefault ? tmAuto : tmFixed;
    Changed();
}

const QImage& TBitmap::Image() const { return *FImage; }

void TBitmap::SetImage(const QImage& img)
{
    // The painter works on the old image, so the context ends before the image is replaced; the
    // result is the same premultiplied format SetSize makes.
    if (FCanvas)
        FCanvas->FreeHandle();
    *FImage = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Changed();
}

void TBitmap::Assign(TPersistent* Source)
{
    if (auto* b = dynamic_cast<TBitmap*>(Source)) {
        SetImage(b->Image());
        FTransparent = b->FTransparent;
        TransparentMode = b->TransparentMode;
        FTransparentColor = b->FTransparentColor;
        return;
    }
    // Another graphic passes over its drawn image, with transparent pixels already at alpha 0; its
    // transparency settings are not copied. A null source empties the bitmap.
    if (auto* g = dynamic_cast<TGraphic*>(Source)) {
        SetImage(g->ToImage());
        return;
    }
    if (!Source) {
        SetImage(QImage());
        return;
    }
    TGraphic::Assign(Source);
}

void TBitmap::LoadFromStream(TStream* stream)
{
    // Reads everything after the current position; data that does not decode throws before
    // SetImage, so the bitmap stays as it was.
    const QByteArray bytes = stream->ReadBytes(stream->Size() - stream->Position());
    QImage img;
    if (!DecodeImageData(bytes, img))
        throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid"));
    SetImage(img);
}

void TBitmap::SaveToStream(TStream* stream)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // Written as 32-bit RGB BMP, so alpha is not kept.
    FImage->convertToFormat(QImage::Format_RGB32).save(&buf, "BMP");
    stream->WriteBytes(bytes);
}

void TBitmap::DefineProperties(TFiler* Filer)
{
    // Only component readers and writers use the custom "Data" layout; other filers get the base
    // behaviour.
    if (!dynamic_cast<TReader*>(Filer) && !dynamic_cast<TWriter*>(Filer)) {
        TGraphic::DefineProperties(Filer);
        return;
    }
    Filer->DefineBinaryProperty(
        QStringLiteral("Data"),
        [this](TStream* s) {
            const int64_t start = s->Position();
            // Up to 256 bytes are read to spot a class-name prefix; the position then moves past
            // the name (length byte 7 plus "TBitmap" gives DataStart 8) or back to where it began.
            const QByteArray head = s->ReadBytes(std::min<int64_t>(s->Size() - start, 256));
            int64_t dataStart = 0;
            s->SetPosition(StoredPictureClass(head.constData(), head.size(), dataStart) ? start + dataStart : start);
            // No bytes left after the name means an empty bitmap.
            if (s->Size() - s->Position() <= 0)
                SetImage(QImage());
            else
                LoadFromStream(s);
        },
        [this](TStream* s) {
            // Written as a length byte and the class name, then the BMP data, which the reader
            // above accepts.
            const QByteArray name = ClassInfo().Name.toLatin1();
            const uint8_t length = uint8_t(name.size());
            s->WriteBuffer(&length, 1);
            s->WriteBuffer(name.constData(), length);
            SaveToStream(s);
        },
        !Empty());
}

bool TBitmap::LoadFromResourceName(HINSTANCE, const QString& name)
{
    QImage img;
    // Candidates are tried in order; the first that exists and loads wins, and the instance handle
    // is not used.
    for (const QString& path : {name, QStringLiteral(":/") + name, QStringLiteral(":/bitmaps/") + name,
                                QStringLiteral(":/bitmaps/") + name + QStringLiteral(".bmp"),
                                QStringLiteral(":/bitmaps/") + name + QStringLiteral(".png")}) {
        if (QFile::exists(path) && img.load(path))
            break;
    }
    if (img.isNull())
        return false;
    SetImage(img);
    return true;
}

QImage TBitmap::ToImage() const
{
    // Without transparency the stored premultiplied image is returned as is.
    if (!FTransparent || FImage->isNull())
        return *FImage;
    // Converted to straight ARGB32 so the RGB compare sees the real colour values; each pixel
    // matching the key becomes fully transparent (0).
    QImage img = FImage->convertToFormat(QImage::Format_ARGB32);
    // TransparentColor goes through ColorToRGB and ToQColor and is masked to 24 bits to match the
    // pixel masks below.
    const QRgb key = ToQColor(ColorToRGB(TransparentColor())).rgb() & 0xFFFFFF;
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key)
                line[x] = 0;
    }
    return img;
}

void TBitmap::Draw(TCanvas* canvas, const TRect& r)
{
    HDC dc = canvas->Handle();
    if (!dc || !dc->Painter || FImage->isNull())
        return;
    // A recording context also logs the target rectangle.
    if (dc->Recorder)
        dc->Record(QStringLiteral("DrawBitmap(%1,%2,%3,%4)").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom));
    if (FTransparent) {
        dc->Painter->drawImage(dc->DevRect(r), ToImage());
        return;
    }
    // Drawn with SourceOver so alpha blends, then the context's previous composition mode is
    // restored.
    const auto mode = dc->Painter->compositionMode();
    dc->Painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    dc->Painter->drawImage(dc->DevRect(r), *FImage);
    dc->Painter->setCompositionMode(mode);
}

DOV_PUBLISHED(TIcon) {}
// Starts as a null image, so the icon is empty.
TIcon::TIcon() : FImage(std::make_unique<QImage>()) {}
TIcon::~TIcon() = default;
int TIcon::Width() const { return FImage->width(); }
int TIcon::Height() const { return FImage->height(); }
void TIcon::LoadFromStream(TStream* stream)
{
    const QByteArray bytes = stream->ReadBytes(stream->Size() - stream->Position());
    QImage img;
    // Undecodable data throws before SetImage, leaving the icon unchanged.
    if (!DecodeImageData(bytes, img))
        throw EInvalidGraphic(QStringLiteral("Icon image is not valid"));
    SetImage(img);
}
void TIcon::SaveToStream(TStream* stream)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // PNG keeps the alpha channel.
    FImage->save(&buf, "PNG");
    stream->WriteBytes(bytes);
}
QImage TIcon::ToImage() const { return *FImage; }
void TIcon::SetImage(const QImage& img)
{
    *FImage = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Every icon is marked transparent once it has an image.
    FTransparent = true;
    Changed();
}
void TIcon::Assign(TPersistent* Source)
{
    // Any graphic's drawn image is taken; everything else goes to the base Assign.
    if (auto* g = dynamic_cast<TGraphic*>(Source)) {
        SetImage(g->ToImage());
        return;
    }
    TGraphic::Assign(Source);
}

TRecordingCanvas::TRecordingCanvas(int width, int height) : FBitmap(width, height)
{
    // Each line the bitmap's context describes is appended to Log.
    FBitmap.Canvas()->SetRecorder([this](const QString& line) { Log << line; });
}
