// Platform wrappers of the component library.
#include "PlatformBridgeEh.h"

#include "platform/db/DB.h"
#include "platform/rtl/DataModule.h"

#include <cstdlib>
#include <cstring>

// Each Win prefixed function forwards its arguments to the platform call of the same name. The
// pointer-typed arguments are converted on the way.
int WinDrawText(HDC DC, const QString& Text, int Count, TRect& Rect, UINT Format)
{
    return DrawText(DC, Text, Count, Rect, Format);
}

int WinDrawTextEx(HDC DC, const QString& Text, int Count, TRect& Rect, UINT Format, DRAWTEXTPARAMS DrawTextParams)
{
    return DrawTextEx(DC, Text, Count, Rect, Format, &DrawTextParams);
}

int WinDrawTextExNoParams(HDC DC, const QString& Text, int Count, TRect& Rect, UINT Format)
{
    // Passing a null parameter record makes DrawTextEx use its default margins and tab length.
    return DrawTextEx(DC, Text, Count, Rect, Format, nullptr);
}

bool WinExtTextOut(HDC DC, int X, int Y, UINT Options, const TRect* Rect, const QString& Text, int Count)
{
    // A null spacing array makes ExtTextOut use the font's own character advances.
    return ExtTextOut(DC, X, Y, Options, Rect, Text, Count, nullptr);
}

UINT WinGetOutlineTextMetrics(HDC DC, UINT Size, TOutlineTextMetric* Buffer)
{
    return GetOutlineTextMetrics(DC, Size, Buffer);
}

LRESULT WinSendMessage(HWND Wnd, UINT Msg, WPARAM WParam, void* LParam)
{
    return SendMessage(Wnd, Msg, WParam, reinterpret_cast<LPARAM>(LParam));
}

LRESULT WinSendTextMessage(HWND Wnd, UINT Msg, WPARAM WParam, const QString& Text)
{
    // The UTF-16 pointer is valid only during this synchronous call, because Text's buffer is
    // borrowed, not copied.
    return SendMessage(Wnd, Msg, WParam, reinterpret_cast<LPARAM>(Text.utf16()));
}

int WinSendGetTextMessage(HWND Wnd, UINT Msg, WPARAM WParam, QString& Text, int32_t)
{
    constexpr int kCapacity = 4096;
    std::vector<char16_t> buffer(kCapacity + 1, 0);
    // The receiver reads the buffer size from the first character, and that slot is then
    // overwritten by the text.
    buffer[0] = char16_t(kCapacity);   // the capacity convention of line reads
    const LRESULT n = SendMessage(Wnd, Msg, WParam, reinterpret_cast<LPARAM>(buffer.data()));
    // The result is clamped to the buffer, so a negative reply gives an empty string, but the raw
    // count is still returned. The last parameter is ignored.
    const int len = int(std::clamp<LRESULT>(n, 0, kCapacity));
    Text = QString::fromUtf16(buffer.data(), len);
    return int(n);
}

LRESULT WinGetEditSel(HWND Wnd, int* StartPos, int* EndPos)
{
    // EM_GETSEL writes the selection bounds through the two int addresses passed in WParam and
    // LParam.
    return SendMessage(Wnd, EM_GETSEL, reinterpret_cast<WPARAM>(StartPos), reinterpret_cast<LPARAM>(EndPos));
}

bool WinInvalidateRect(HWND Wnd, const TRect* Rect, bool Erase) { return InvalidateRect(Wnd, Rect, Erase); }
bool WinValidateRect(HWND Wnd, const TRect* Rect) { return ValidateRect(Wnd, Rect); }

int WinScrollWindowEx(HWND Wnd, int DX, int DY, const TRect* ScrollRect, const TRect* ClipRect, HRGN Update, UINT Flags)
{
    return ScrollWindowEx(Wnd, DX, DY, ScrollRect, ClipRect, Update, nullptr, Flags);
}

bool WinLPtoDP(HDC DC, TRect& Points)
{
    // The two corners are converted together, and the rectangle is rebuilt from the converted
    // points even when the call fails.
    TPoint p[2] = {Points.TopLeft(), Points.BottomRight()};
    const bool ok = LPtoDP(DC, p, 2);
    Points = TRect(p[0], p[1]);
    return ok;
}

HRGN WinCreatePolygonRgn(const std::vector<TPoint>& Points, int Count, int FillMode)
{
    // At most Count points are copied. With 5 points, Count 3 copies 3, Count 9 copies 5 and Count
    // -2 copies none.
    std::vector<TPoint> local(Points.begin(), Points.begin() + std::min<size_t>(Points.size(), size_t(std::max(0, Count))));
    return CreatePolygonRgn(local.data(), int(local.size()), FillMode);
}

HBITMAP WinLoadBitmap(HINSTANCE Instance, int Id) { return LoadBitmap(Instance, Id); }
HBITMAP WinLoadBitmap(HINSTANCE Instance, const QString& BitmapName) { return LoadBitmap(Instance, BitmapName); }

void LoadBitmapFromResource(TBitmap* Bitmap, HINSTANCE Instance, const QString& ResName)
{
    // A failed load throws EResNotFound instead of leaving an empty bitmap.
    if (!Bitmap->LoadFromResourceName(Instance, ResName))
        throw EResNotFound(QStringLiteral("Resource %1 not found").arg(ResName));
}

// ---- strings ----

// The runtime's collation, so that the grid matches texts as the tables sort them.
int WinCompareWideStr(const QString& S1, const QString& S2, int Count, bool IgnoreCase)
{
    // A Count above 0 limits the comparison to that many leading characters. A Count of 0 or less
    // compares the whole strings.
    const QString a = Count > 0 ? S1.left(Count) : S1;
    const QString b = Count > 0 ? S2.left(Count) : S2;
    const int r = IgnoreCase ? AnsiCompareText(a, b) : AnsiCompareStr(a, b);
    // Any runtime result is normalized to -1, 0 or 1.
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int WinCompareStr(const QString& S1, const QString& S2, int Count, bool IgnoreCase)
{
    return WinCompareWideStr(S1, S2, Count, IgnoreCase);
}

QString NlsUpperCase(const QString& S) { return AnsiUpperCase(S); }
QString NlsLowerCase(const QString& S) { return AnsiLowerCase(S); }
int NlsCompareStr(const QString& S1, const QString& S2) { return WinCompareWideStr(S1, S2, 0, false); }
int NlsCompareText(const QString& S1, const QString& S2) { return WinCompareWideStr(S1, S2, 0, true); }

TSysCharSet TSysCharSet::Of(const char* chars)
{
    TSysCharSet s;
    for (const char* p = chars; *p; ++p)
        s.FBits.set(uint8_t(*p));
    return s;
}

TSysCharSet& TSysCharSet::Range(uint8_t from, uint8_t to)
{
    // The bounds are inclusive. An int counter lets to = 255 end the loop, where a uint8_t counter
    // would wrap.
    for (int c = from; c <= to; ++c)
        FBits.set(size_t(c));
    return *this;
}

// Characters at 0x100 or above are never members, whatever the set holds.
bool CharInSetEh(QChar C, const TSysCharSet& CharSet) { return C.unicode() < 0x100 && CharSet.Contains(uint8_t(C.unicode())); }

QString PWideCharToString(const char16_t* Buffer) { return Buffer ? QString::fromUtf16(Buffer) : QString(); }

char16_t* WideStrCopyEh(char16_t* Dest, const char16_t* Source)
{
    char16_t* d = Dest;
    // The terminating zero is copied too. Dest must have room for all of Source.
    while ((*d++ = *Source++) != 0) {
    }
    return Dest;
}

// ---- values ----

QString VarToStrNullAsEmpty(const Variant& V) { return VarIsNull(V) ? QString() : VarToStr(V); }

void VarArrayRedimEh(Variant& V, int HighBound)
{
    // The low bound stays the same. Shrinking 0..9 to HighBound 4 copies elements 0 to 4, and
    // growing keeps every old element.
    const int low = V.ArrayLowBound();
    const int oldHigh = V.ArrayHighBound();
    // varTypeMask strips the array flag, so the new array is created with the element type.
    TVarType elem = VarType(V) & varTypeMask;
    Variant next = VarArrayCreate(low, HighBound, elem);
    for (int i = low; i <= std::min(oldHigh, HighBound); ++i)
        next.SetElement(i, V.GetElement(i));
    V = next;
}

TObject* VariantToObject(const Variant& V) { return static_cast<TObject*>(V.AsObject()); }
Variant ObjectToVariant(TObject* Obj) { return Variant::FromObject(Obj); }

int CompareDataSetBookmarks(TDataSet* DataSet, const TBookmark& Bookmark1, const TBookmark& Bookmark2)
{
    return DataSet->CompareBookmarks(Bookmark1, Bookmark2);
}

bool DataSetBookmarkValid(TDataSet* DataSet, const TBookmark& Bookmark) { return DataSet->BookmarkValid(Bookmark); }

TDataSet* GetDataSetOfDataSourceProp(TPersistent* Instance, const TPropInfo* PropInfo)
{
    // Returns null for a missing instance, property or getter, for non-object property kinds, for
    // a value that is not a TDataSource, and for any exception.
    try {
        if (!Instance || !PropInfo || !PropInfo->GetObj)
            return nullptr;
        if (PropInfo->Kind != pkClass && PropInfo->Kind != pkComponent)
            return nullptr;
        auto* ds = dynamic_cast<TDataSource*>(PropInfo->GetObj(Instance));
        return ds ? ds->DataSet() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

// The canvas argument is ignored, and the size comes from the font alone.
int FontSizeForCanvas(TFont* Font, TCanvas*) { return Font->GetSize(); }

void GetCursorPosEh(TPoint& Pos)
{
    // A failed cursor query yields the point (0,0).
    if (!GetCursorPos(Pos))
        Pos = TPoint(0, 0);
}

void RecreateWndEh(TWinControl* Control) { Control->RecreateWnd(); }

// ---- rectangles, points, message records ----

TRect EmptyRectEh() { return TRect(0, 0, 0, 0); }
// A rectangle with zero or negative width or height counts as empty, inverted ones included.
bool IsRectEmptyEh(const TRect& Rect) { return !(Rect.Left < Rect.Right && Rect.Top < Rect.Bottom); }

// Each word is read as signed 16-bit, so negative coordinates survive. A low word of 0xFFFF gives
// x = -1.
TPoint SmallPointToPointEh(LPARAM P) { return TPoint(int16_t(LOWORD(uintptr_t(P))), int16_t(HIWORD(uintptr_t(P)))); }
TPoint SmallPointToPointEh(TSmallPoint P) { return TPoint(P.x, P.y); }

void CopyMessageRec(const TMessage& Source, TMessage& Dest) { Dest = Source; }
void CopyMessageRec2(const TMessage& Source, TMessage& Dest) { Dest = Source; }

LPARAM SmallPointToLParam(TSmallPoint P) { return MAKELPARAM(WORD(P.x), WORD(P.y)); }
TSmallPoint LParamToSmallPoint(LPARAM P) { return TSmallPoint{int16_t(LOWORD(uintptr_t(P))), int16_t(HIWORD(uintptr_t(P)))}; }
WPARAM PointerToWParam(const void* P) { return reinterpret_cast<WPARAM>(P); }
intptr_t ObjectToIntPtr(const TObject* Obj) { return reinterpret_cast<intptr_t>(Obj); }

// ---- classes ----

DOV_PUBLISHED(TCustomControlEh) {}

void* TMemoryStreamEh::Realloc(int64_t& NewCapacity)
{
    // A new capacity is rounded up to a multiple of twice FHalfMemoryDelta, unless it is 0 or
    // equals FSize. With a step of 8192, 10000 becomes 16384.
    const int64_t step = 2 * int64_t(FHalfMemoryDelta);
    if (NewCapacity > 0 && NewCapacity != FSize && step > 0)
        NewCapacity = (NewCapacity + step - 1) / step * step;
    void* result = FMemory;
    // An unchanged capacity returns the current block as it is. A capacity of 0 frees the block
    // and returns null.
    if (NewCapacity != Capacity()) {
        if (NewCapacity == 0) {
            std::free(FMemory);
            result = nullptr;
        } else {
            result = std::realloc(FMemory, size_t(NewCapacity));
            // When realloc fails, the old block stays valid and the stream error is thrown.
            if (!result)
                throw EStreamError(QStringLiteral("Out of memory while expanding memory stream"));
        }
    }
    return result;
}
