// The scroll-bar control.
#include "ScrollBars.h"

#include "platform/vcl/Graphics.h"
#include "platform/winapi/WinGdi.h"

#include <QImage>

// Kind, Max, Min, PageSize and Position are published through their setters, so values read from a
// stream get the same range checks and repaint; LargeChange and SmallChange are read and written
// as plain fields.
DOV_PUBLISHED(TScrollBar)
{
    P.Restate("TabStop").Default(true);
    P.Prop("Kind", &TScrollBar::Kind, &TScrollBar::SetKind).Default(sbHorizontal);
    P.Prop("LargeChange", &TScrollBar::LargeChange).Default(1);
    P.Prop("SmallChange", &TScrollBar::SmallChange).Default(1);
    P.Prop("Max", &TScrollBar::Max, &TScrollBar::SetMax).Default(100);
    P.Prop("Min", &TScrollBar::Min, &TScrollBar::SetMin).Default(0);
    P.Prop("PageSize", &TScrollBar::PageSize, &TScrollBar::SetPageSize).Default(0);
    P.Prop("Position", &TScrollBar::Position, &TScrollBar::SetPosition).Default(0);
    P.Event("OnChange", &TScrollBar::OnChange);
    P.Event("OnScroll", &TScrollBar::OnScroll);
}

namespace {
// Id of the auto-repeat timer for presses on the buttons or the track; WMTimer ignores timer
// messages with any other id.
constexpr UINT_PTR kRepeatTimer = 1;
}

// Starts as a horizontal bar 121 pixels long, as thick as the system's horizontal scroll bar.
TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner), FCanvas(std::make_unique<TControlCanvas>())
{
    FCanvas->Control = this;
    FWidth = 121;
    FHeight = GetSystemMetrics(SM_CYHSCROLL);
    FTabStop = true;
    ControlStyle = TControlStyle{csFramed, csDoubleClicks, csOpaque};
}

TScrollBar::~TScrollBar() = default;

// Switching the kind swaps width and height, so the bar turns round and keeps its thickness; while
// loading, the stored bounds are kept as they are.
void TScrollBar::SetKind(TScrollBarKind v)
{
    if (v == FKind)
        return;
    FKind = v;
    if (!FComponentState.Contains(csLoading))
        SetBounds(FLeft, FTop, FHeight, FWidth);
    Invalidate();
}

// Throws when AMax is below AMin or below the page size. The position is clamped into [AMin, AMax]
// before it is compared, so OnChange fires only when the clamped value differs: Position 150 with
// AMax 100 becomes 100 and fires if the old position was not already 100.
void TScrollBar::SetParams(int APosition, int AMin, int AMax)
{
    if (AMax < AMin || AMax < FPageSize)
        throw EInvalidOperation(QStringLiteral("Property out of range"));
    APosition = std::clamp(APosition, AMin, AMax);
    const bool changed = APosition != FPosition;
    FMin = AMin;
    FMax = AMax;
    FPosition = APosition;
    Invalidate();
    if (changed)
        Change();
}

// The page may be 0 up to the whole range Max - Min + 1: with Min 0 and Max 99 it may be 0 to 100.
void TScrollBar::SetPageSize(int v)
{
    if (v == FPageSize)
        return;
    if (v < 0 || v > FMax - FMin + 1)
        throw EInvalidOperation(QStringLiteral("Property out of range"));
    FPageSize = v;
    Invalidate();
}

void TScrollBar::Change()
{
    if (OnChange)
        OnChange(this);
}

int TScrollBar::ButtonSize()
{
    // Buttons are square, shrinking when the bar is too short for two of them.
    return std::min(Thickness(), Length() / 2);
}

// Maps a span along the bar's length to a rectangle across its full thickness, picking the axis
// from Kind; the buttons and the thumb are all placed through it.
TRect TScrollBar::Along(int from, int to)
{
    return FKind == sbHorizontal ? TRect(from, 0, to, ClientHeight()) : TRect(0, from, ClientWidth(), to);
}

TRect TScrollBar::FirstButtonRect() { return Along(0, ButtonSize()); }
TRect TScrollBar::SecondButtonRect() { return Along(Length() - ButtonSize(), Length()); }

// The track is the length between the two buttons. With a page size the thumb is its share of the
// range: track 100, PageSize 10, Min 0, Max 99 gives 100 * 10 / 100 = 10 pixels; without one the
// thumb is square. It is at least 8 pixels, or the whole track when that is shorter, and a thumb
// wider than the track becomes 0, meaning no thumb is shown.
void TScrollBar::TrackRange(int& start, int& length, int& thumb)
{
    start = ButtonSize();
    length = std::max(0, Length() - 2 * start);
    const int range = FMax - FMin + 1;
    if (FPageSize > 0 && range > 0)
        thumb = int(int64_t(length) * FPageSize / range);
    else
        thumb = Thickness();
    thumb = std::max(thumb, std::min(8, length));
    if (thumb > length)
        thumb = 0;
}

// Right to left a horizontal bar's owner runs it from the right end: places between two
// positions round toward that end, so thumb and drag are the mirror of left to right.
static bool RunsFromRightEnd(const TScrollBar* Bar)
{
    return Bar->Kind() == sbHorizontal && Bar->UseRightToLeftAlignment();
}

// Empty when there is no thumb or the bar is disabled. While the thumb is dragged (FPressed 5) it
// follows FTrackPos rather than Position. span is the number of steps the thumb can take once the
// page is subtracted: track 100, thumb 10, Min 0, Max 99, PageSize 10 gives span 90, and position
// 45 puts the thumb 90 * 45 / 90 = 45 pixels into the track.
TRect TScrollBar::ThumbRect()
{
    int start, length, thumb;
    TrackRange(start, length, thumb);
    if (thumb <= 0 || !FEnabled)
        return TRect();
    const int span = std::max(1, FMax - FMin - std::max(FPageSize - 1, 0));
    const int pos = std::clamp(FPressed == 5 ? FTrackPos : FPosition, FMin, FMax);
    const int64_t along = int64_t(length - thumb) * (pos - FMin);
    // Rounding up instead of down is what makes a right-to-left bar the exact mirror image for
    // positions that fall between two pixels.
    const int offset = int(RunsFromRightEnd(this) ? (along + span - 1) / span : along / span);
    // The clamp keeps the thumb inside the track even when the position lies beyond Max - PageSize
    // + 1.
    const int at = start + std::clamp(offset, 0, length - thumb);
    return Along(at, at + thumb);
}

// The inverse of ThumbRect: the thumb's leading pixel, taken from the track start, is scaled by
// span over the free pixels. With 90 free pixels and span 90, pixel start + 45 gives position Min
// + 45. free is at least 1 so that a thumb filling the whole track cannot divide by zero, and a
// negative span counts as 0.
int TScrollBar::PosFromPixel(int pixel)
{
    int start, length, thumb;
    TrackRange(start, length, thumb);
    const int free = std::max(1, length - thumb);
    const int span = FMax - FMin - std::max(FPageSize - 1, 0);
    const int64_t along = int64_t(pixel - start) * std::max(span, 0);
    const int units = int(RunsFromRightEnd(this) ? (along + free - 1) / free : along / free);
    // A thumb dragged past the end of its track stands for the last page, not beyond it.
    return std::clamp(FMin + units, FMin, std::max(FMin, FMin + span));
}

// The canvas is bound to the paint DC only for the duration of Paint.
void TScrollBar::PaintWindow(HDC DC)
{
    TCanvasPaintScope scope(FCanvas.get(), DC);
    Paint();
}

// FPressed records what the left button went down on: 1 the first button, 2 the second, 3 and 4
// the track before and after the thumb, and 5 the thumb itself; the two buttons are drawn pushed
// from it.
void TScrollBar::Paint()
{
    HDC dc = FCanvas->Handle();
    const bool horz = FKind == sbHorizontal;
    TRect first = FirstButtonRect(), second = SecondButtonRect();
    FillRect(dc, ClientRect(), CreateSolidBrush(GetSysColor(COLOR_SCROLLBAR)));
    const UINT inactive = FEnabled ? 0u : UINT(DFCS_INACTIVE);
    const UINT firstState = (horz ? DFCS_SCROLLLEFT : DFCS_SCROLLUP) | inactive | (FPressed == 1 ? UINT(DFCS_PUSHED) : 0u);
    const UINT secondState = (horz ? DFCS_SCROLLRIGHT : DFCS_SCROLLDOWN) | inactive | (FPressed == 2 ? UINT(DFCS_PUSHED) : 0u);
    if (horz && UseRightToLeftAlignment()) {
        // Right to left the bar is the mirror image of itself left to right: each button shows
        // the other end's arrow turned over, so the arrow stands where the mirror puts it (a
        // button with an odd room round its arrow centres it the other way). Edges stay lit
        // from the top left.
        auto mirroredButton = [&](const TRect& r, UINT state, UINT otherArrow) {
            if (IsRectEmpty(r))
                return;
            TBitmap face(r.Width(), r.Height());
            TRect b(0, 0, r.Width(), r.Height());
            DrawFrameControl(face.Canvas()->Handle(), b, DFC_SCROLL, (state & ~0x1Fu) | otherArrow);
            QImage img = face.Image();
            // Only the columns from 2 to width - 3 are flipped, so a 2-pixel border on each side
            // keeps the light and shadow it was drawn with.
            const QRect inside(2, 0, std::max(0, r.Width() - 4), r.Height());
            const QImage turned = img.copy(inside).mirrored(true, false);
            for (int y = 0; y < turned.height(); ++y)
                for (int x = 0; x < turned.width(); ++x)
                    img.setPixel(inside.left() + x, y, turned.pixel(x, y));
            face.SetImage(img);
            FCanvas->Draw(r.Left, r.Top, &face);
        };
        mirroredButton(first, firstState, DFCS_SCROLLRIGHT);
        mirroredButton(second, secondState, DFCS_SCROLLLEFT);
    } else {
        DrawFrameControl(dc, first, DFC_SCROLL, firstState);
        DrawFrameControl(dc, second, DFC_SCROLL, secondState);
    }
    // The thumb is drawn last, over the track; it is missing when the bar is disabled or there is
    // no room for it.
    TRect thumb = ThumbRect();
    if (!IsRectEmpty(thumb))
        DrawEdge(dc, thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

// OnScroll may change the proposed position through p. Line and page steps and the final
// scPosition then move Position, while scTrack and scEndScroll only report, so a drag moves the
// thumb through FTrackPos until the button is released.
void TScrollBar::Scroll(TScrollCode Code, int Pos)
{
    int p = Pos;
    if (OnScroll)
        OnScroll(this, Code, p);
    if (Code != scEndScroll && Code != scTrack && p != FPosition)
        SetPosition(p);
}

// A press on the thumb records the distance from its leading edge, so the drag keeps the point
// where it was gripped, and it starts no timer. A press on a button or on the track takes one step
// at once through WMTimer and starts repeating after 400 ms. A track press with no thumb shown
// does nothing.
void TScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TWinControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !FEnabled)
        return;
    const TPoint p(X, Y);
    const int along = FKind == sbHorizontal ? X : Y;
    const TRect thumb = ThumbRect();
    if (PtInRect(FirstButtonRect(), p))
        FPressed = 1;
    else if (PtInRect(SecondButtonRect(), p))
        FPressed = 2;
    else if (PtInRect(thumb, p)) {
        FPressed = 5;
        FDragOffset = along - (FKind == sbHorizontal ? thumb.Left : thumb.Top);
        FTrackPos = FPosition;
        SetMouseCapture(true);
        Invalidate();
        return;
    } else if (!IsRectEmpty(thumb))
        FPressed = along < (FKind == sbHorizontal ? thumb.Left : thumb.Top) ? 3 : 4;
    else
        return;
    SetMouseCapture(true);
    // A timer message is built by hand so the first step happens on the press itself rather than
    // after the delay.
    TMessage first{WM_TIMER, kRepeatTimer, 0, 0};
    WMTimer(first);
    SetTimer(Handle(), kRepeatTimer, 400);
    Invalidate();
}

// Each step is clamped to the range: Position 3 with SmallChange 5 and Min 0 gives 0. When nothing
// is pressed, the default case kills the timer, which also stops a tick that arrives after the
// release. After each step the timer is re-armed at 50 ms.
void TScrollBar::WMTimer(TMessage& M)
{
    if (M.WParam != kRepeatTimer)
        return;
    switch (FPressed) {
    case 1: Scroll(scLineUp, std::max(FMin, FPosition - SmallChange)); break;
    case 2: Scroll(scLineDown, std::min(FMax, FPosition + SmallChange)); break;
    case 3: Scroll(scPageUp, std::max(FMin, FPosition - LargeChange)); break;
    case 4: Scroll(scPageDown, std::min(FMax, FPosition + LargeChange)); break;
    default: KillTimer(HandleIfAllocated(), kRepeatTimer); return;
    }
    if (HandleAllocated())
        SetTimer(Handle(), kRepeatTimer, 50);   // repeat faster after the first delay
}

// Only a thumb drag reacts. The thumb's new leading edge (pointer minus grip offset) becomes a
// position, and each change is reported as scTrack and repainted; Position itself does not change
// until the release.
void TScrollBar::MouseMove(TShiftState Shift, int X, int Y)
{
    TWinControl::MouseMove(Shift, X, Y);
    if (FPressed != 5)
        return;
    const int along = FKind == sbHorizontal ? X : Y;
    const int pos = PosFromPixel(along - FDragOffset);
    if (pos != FTrackPos) {
        FTrackPos = pos;
        Scroll(scTrack, pos);
        Invalidate();
    }
}

// FPressed is cleared before the Scroll calls, so a repaint or a late timer tick sees nothing
// pressed. A thumb drag commits FTrackPos as scPosition, and every release ends with scEndScroll.
void TScrollBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TWinControl::MouseUp(Button, Shift, X, Y);
    if (Button != mbLeft || FPressed == 0)
        return;
    if (HandleAllocated())
        KillTimer(Handle(), kRepeatTimer);
    const int pressed = FPressed;
    FPressed = 0;
    SetMouseCapture(false);
    if (pressed == 5)
        Scroll(scPosition, FTrackPos);
    Scroll(scEndScroll, FPosition);
    Invalidate();
}
