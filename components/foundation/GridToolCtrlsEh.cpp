/*
 * Helper windows of the grid: panels holding its scroll bars, a size-grip panel that resizes the
 * top-level form, and popup windows that show drag feedback. The panel converts between the bar's
 * scaled 32-bit units and the grid's 64-bit pixel positions, in both directions, and hands scroll
 * events to the grid. The size grip keeps its drag in FMouseMousePos: MouseDown records the press,
 * MouseMove resizes the form from it, and MouseUp sets X back to -1. While X is -1 and the grip is
 * a triangle, WndProc sends mouse input that falls outside the triangle to the parent. The drag
 * box and move line are single, program-wide windows made on first use.
 */
#include "GridToolCtrlsEh.h"
#include "ToolCtrlsEh_Grip.h"

#include "platform/vcl/Forms.h"
#include "platform/winapi/WinUser.h"

#include <algorithm>
#include <climits>

// ---------------------------------------------------------------- TControlScrollBarEh

void TControlScrollBarEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // When the parent is not a grid panel, the cast gives null and the press goes through
    // unchecked.
    auto* panel = dynamic_cast<TGridScrollBarPanelControlEh*>(Parent());
    // The press is dropped when the panel refuses it, so the bar never starts scrolling a grid
    // that could not take focus.
    if (panel && !panel->ScrollBarMouseDownAllowed(this))
        return;
    TScrollBar::MouseDown(Button, Shift, X, Y);
}

// ---------------------------------------------------------------- TGridScrollBarPanelControlEh

TGridScrollBarPanelControlEh::TGridScrollBarPanelControlEh(TCustomGridEh* AGrid, TScrollBarKind AKind)
    : TCustomControl(AGrid), FKind(AKind), FGrid(AGrid)
{
    ControlStyle.Exclude(csSetCaption);
    ControlStyle.Exclude(csParentBackground);
    FTabStop = false;
    FScrollBar = Create<TControlScrollBarEh>(this);
    FScrollBar->SetKind(AKind);
    // Every scroll of the bar goes through ScrollBarScroll, which turns bar units into grid
    // pixels.
    FScrollBar->OnScroll = TScrollEvent(this, &TGridScrollBarPanelControlEh::ScrollBarScroll);
    FScrollBar->SetParent(this);
    FScrollBar->DoubleBuffered = false;
    // the grid's keys scroll it: the bar is never a stop of Tab
    FScrollBar->SetTabStop(false);
}

void TGridScrollBarPanelControlEh::SetKeepMaxSizeInDefault(bool Value)
{
    if (FKeepMaxSizeInDefault == Value)
        return;
    FKeepMaxSizeInDefault = Value;
    // Re-runs the layout so a change shows at once.
    Resize();
}

void TGridScrollBarPanelControlEh::SetParams(int APosition, int AMin, int AMax, int APageSize)
{
    FScrollBar->SetEnabled(true);
    // A page larger than the new range would stop the bar taking that range. The page is zeroed
    // first and set again after the range.
    if (AMax < FScrollBar->PageSize())
        FScrollBar->SetPageSize(0);
    // An inverted range collapses to one value: AMin 5 and AMax 3 give 5..5, and the check below
    // disables the bar.
    if (AMax < AMin)
        AMax = AMin;
    FScrollBar->SetParams(APosition, AMin, AMax);
    // The bar refuses a page larger than its range; such a bar is disabled anyway.
    FScrollBar->SetPageSize(std::clamp(APageSize, 0, int(std::min<int64_t>(INT_MAX, int64_t(AMax) - AMin + 1))));
    // With 0..99 and a page of 100, 99 - 0 < 100 and the bar is disabled. With a page of 50 it
    // stays enabled. The subtraction is 64-bit, so a negative AMin cannot overflow it.
    if (AMin >= AMax || int64_t(AMax) - AMin < APageSize)
        FScrollBar->SetEnabled(false);
}

int TGridScrollBarPanelControlEh::MaxSizeForExtraPanel()
{
    // Leaves room for two squares of the system's horizontal scroll-bar height. On a narrow panel
    // the result can be negative.
    return Width() - 2 * GetSystemMetrics(SM_CYHSCROLL);
}

bool TGridScrollBarPanelControlEh::ScrollBarMouseDownAllowed(TScrollBar*)
{
    // A press on the bar goes ahead only when the grid has taken focus.
    return FGrid->FocusGrid();
}

void TGridScrollBarPanelControlEh::Invalidate()
{
    TCustomControl::Invalidate();
    // The bar is a child window, so invalidating the panel alone would not repaint it.
    for (int i = 0; i < ControlCount(); ++i)
        Controls(i)->Invalidate();
}

void TGridScrollBarPanelControlEh::Resize()
{
    TCustomControl::Resize();
    const TRect r = ClientRect();
    if (FKind == sbHorizontal) {
        const int h = FGrid->HorzScrollBar()->ActualScrollBarBoxSize();
        // The bar keeps the height the grid's horizontal settings ask for and sits on the client's
        // bottom edge, whatever height the panel has.
        FScrollBar->SetBounds(0, r.Bottom - h, r.Width(), h);
    } else {
        const int w = FGrid->VertScrollBar()->ActualScrollBarBoxSize();
        // The vertical bar keeps its box width and sits on the client's right edge.
        FScrollBar->SetBounds(r.Right - w, 0, w, r.Height());
    }
}

void TGridScrollBarPanelControlEh::ScrollBarScroll(TObject*, TScrollCode ScrollCode, int& ScrollPos)
{
    // The bar holds scaled values; the grid works in pixels. Right to left the grid mirrors the
    // position itself (ScrollByCode), once: the bar's positions are mirrored already.
    TGridScrollBarEh* bar = FKind == sbHorizontal ? FGrid->HorzScrollBar() : FGrid->VertScrollBar();
    // Bar units to pixels: with scale 4, bar position 250 becomes 1000.
    int64_t pos = bar->FromBar(ScrollPos);
    // Scaled, the thumb's last place stands for a position a few units short of the end: a
    // thumb taken to the end of its track shows the end.
    if (bar->Scale() > 1 && (ScrollCode == scPosition || ScrollCode == scTrack) &&
        ScrollPos >= FScrollBar->Max() - std::max(FScrollBar->PageSize() - 1, 0)) {
        int64_t p = 0, mn = 0, page = 0, mx = 0;
        if (FKind == sbHorizontal)
            FGrid->GetHorzScrollBarParams(p, mn, page, mx);
        else
            FGrid->GetVertScrollBarParams(p, mn, page, mx);
        // The last start position comes from the grid's 64-bit values: mn 0, mx 1,000,001 and page
        // 1,000 give 999,002, which no scaled bar position reaches exactly.
        pos = std::max(mn, mx - page + 1);
    }
    FGrid->ScrollByCode(FKind == sbVertical, int(ScrollCode), pos, true);
    // The event's result becomes the position the bar holds after ScrollByCode, not the raw place
    // of the thumb.
    ScrollPos = FScrollBar->Position();
}

// ---------------------------------------------------------------- TSizeGripPanelEh

TSizeGripPanelEh::TSizeGripPanelEh(TComponent* AOwner) : TCustomControl(AOwner)
{
    FTabStop = false;
}

void TSizeGripPanelEh::SetPosition(TSizeGripPosition Value)
{
    if (FPosition == Value)
        return;
    FPosition = Value;
    UpdateCursor();
    Invalidate();
}

void TSizeGripPanelEh::SetTriangleWindow(bool Value)
{
    if (FTriangleWindow == Value)
        return;
    FTriangleWindow = Value;
    // Ends any forwarding begun under the old shape, so a later press is tested against the new
    // one.
    FPassingMouse = false;
    UpdateCursor();
    Invalidate();
}

void TSizeGripPanelEh::SetGripActiveStatus(TGripActiveStatusEh Value)
{
    if (FGripActiveStatus == Value)
        return;
    FGripActiveStatus = Value;
    UpdateCursor();
    Invalidate();
}

TWinControl* TSizeGripPanelEh::HostWindow() const
{
    // Climbs to the topmost ancestor. Without a parent the result is null.
    TWinControl* w = Parent();
    while (w && w->Parent())
        w = w->Parent();
    return w;
}

bool TSizeGripPanelEh::IsActive() const
{
    switch (FGripActiveStatus) {
    case gasNeverEh: return false;
    case gasAlwaysEh: return true;
    case gasAutoEh: break;
    }
    auto* host = dynamic_cast<TCustomForm*>(HostWindow());
    // In auto mode the grip works only inside a form whose border can be resized.
    if (!host || !Parent() || (host->BorderStyle() != bsSizeable && host->BorderStyle() != bsSizeToolWin))
        return false;
    auto* self = const_cast<TSizeGripPanelEh*>(this);
    const bool rtl = UseRightToLeftAlignment();
    // Right to left, the grip's own corner is its bottom-left one.
    const TPoint corner = self->ClientToScreen(TPoint(rtl ? 0 : self->Width(), self->Height()));
    const TPoint hostCorner = host->ClientToScreen(TPoint(rtl ? 0 : host->ClientWidth(), host->ClientHeight()));
    // Both corners must match within 3 pixels: a grip corner at (803, 600) against a form corner
    // at (800, 600) is active, while (804, 600) is not.
    return std::abs(corner.X - hostCorner.X) <= 3 && std::abs(corner.Y - hostCorner.Y) <= 3;
}

bool TSizeGripPanelEh::PtInGripRegion(int X, int Y) const
{
    const int w = Width(), h = Height();
    if (X < 0 || Y < 0 || X >= w || Y >= h)
        return false;
    if (!FTriangleWindow)
        return true;
    // Pixel centres against the triangle's long side; the corner triangles are (W, H the size):
    // bottom-right (0,H) (W,H) (W,0); bottom-left (W,H) (0,H) (0,0); top-left (W-1,0) (0,0)
    // (0,H-1); top-right (W,H-1) (W,0) (1,0).
    const double x = X + 0.5, y = Y + 0.5;
    // Bottom-right with W = H = 10: pixel (4,4) has centre (4.5,4.5), and 0.45 + 0.45 < 1 puts it
    // outside. Pixel (5,5) gives 1.1 and is inside.
    switch (FPosition) {
    case sgpBottomRight: return x / w + y / h >= 1.0;
    case sgpBottomLeft: return y / h >= x / w;
    // A width or height of 1 would divide by zero here; such a grip has no pixel inside.
    case sgpTopLeft: return w > 1 && h > 1 && x / (w - 1) + y / (h - 1) <= 1.0;
    case sgpTopRight: return w > 1 && h > 1 && (x - 1) / (w - 1) >= y / (h - 1);
    }
    return true;
}

// The window is not shaped (window masks do not work everywhere), so the triangle is kept by
// hit testing: the mouse outside it goes to the window beneath, the grid.
void TSizeGripPanelEh::WndProc(TMessage& Message)
{
    const UINT m = Message.Msg;
    // The range from WM_LBUTTONDOWN to WM_MBUTTONDBLCLK covers the down, up and double-click
    // messages of the left, right and middle buttons.
    const bool mouse = m == WM_MOUSEMOVE || (m >= WM_LBUTTONDOWN && m <= WM_MBUTTONDBLCLK);
    // Forwarding happens only outside a drag (X is -1), only for a triangular grip, and only when
    // there is a parent to take the input.
    if (mouse && FTriangleWindow && FMouseMousePos.X == -1 && Parent()) {
        const TPoint p(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
        const bool press = m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_LBUTTONDBLCLK ||
                           m == WM_RBUTTONDBLCLK || m == WM_MBUTTONDBLCLK;
        const bool release = m == WM_LBUTTONUP || m == WM_RBUTTONUP || m == WM_MBUTTONUP;
        // Once a press outside the triangle is forwarded, everything up to its release goes to the
        // parent too, even over the triangle.
        if (FPassingMouse || !PtInGripRegion(p.X, p.Y)) {
            if (press)
                FPassingMouse = true;
            else if (release)
                FPassingMouse = false;
            if (m == WM_MOUSEMOVE)
                SetCursor(crDefault);
            // The point moves into the parent's client coordinates by the panel's Left and Top and
            // is packed as signed 16-bit halves of lParam. The parent's result is returned.
            Message.Result = Parent()->Perform(m, Message.WParam, MAKELPARAM(WORD(int16_t(p.X + Left())), WORD(int16_t(p.Y + Top()))));
            return;
        }
        if (m == WM_MOUSEMOVE)
            UpdateCursor();
    }
    TCustomControl::WndProc(Message);
}

void TSizeGripPanelEh::UpdateCursor()
{
    // Top-left and bottom-right grips get the NW-SE diagonal cursor, the other two get NE-SW. An
    // inactive grip gets the default arrow.
    if (!IsActive())
        SetCursor(crDefault);
    else if (FPosition == sgpTopLeft || FPosition == sgpBottomRight)
        SetCursor(crSizeNWSE);
    else
        SetCursor(crSizeNESW);
}

void TSizeGripPanelEh::Resize()
{
    TCustomControl::Resize();
    UpdateCursor();
}

void TSizeGripPanelEh::Paint()
{
    TCanvas* c = Canvas();
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(ClientRect());
    // An inactive grip shows only the plain button face.
    if (!IsActive())
        return;
    DrawSizeGripRidgesEh(c, Width(), Height(), FPosition);
}

void TSizeGripPanelEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    TWinControl* host = HostWindow();
    if (Button != mbLeft || !IsActive() || !host)
        return;
    // Keeps the form's starting size and position. Setting FMouseMousePos marks the drag for
    // MouseMove and WndProc.
    FInitFormSize = TPoint(host->Width(), host->Height());
    FInitFormPos = TPoint(host->Left(), host->Top());
    FMouseMousePos = ClientToScreen(TPoint(X, Y));
}

void TSizeGripPanelEh::MouseMove(TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseMove(Shift, X, Y);
    TWinControl* host = HostWindow();
    if (FMouseMousePos.X == -1 || !host)
        return;
    const TPoint p = ClientToScreen(TPoint(X, Y));
    // Deltas are measured in screen coordinates because the panel moves with the form while it is
    // being resized.
    const int dx = p.X - FMouseMousePos.X, dy = p.Y - FMouseMousePos.Y;
    int l = FInitFormPos.X, t = FInitFormPos.Y, w = FInitFormSize.X, h = FInitFormSize.Y;
    // A top-left drag by (-10, -5) moves the form's left and top by -10 and -5 and widens it by 10
    // and 5, so the opposite corner stays put.
    switch (FPosition) {
    case sgpTopLeft: l += dx; t += dy; w -= dx; h -= dy; break;
    case sgpTopRight: t += dy; w += dx; h -= dy; break;
    case sgpBottomRight: w += dx; h += dy; break;
    case sgpBottomLeft: l += dx; w -= dx; h += dy; break;
    }
    host->SetBounds(l, t, w, h);
    // Repaints at once so the form keeps up with the pointer.
    host->Update();
}

void TSizeGripPanelEh::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseUp(Button, Shift, X, Y);
    // Any button release ends the drag.
    FMouseMousePos = TPoint(-1, -1);
}

// ---------------------------------------------------------------- drag feedback windows

TGridDragWinEh::TGridDragWinEh(TComponent* AOwner) : TCustomControl(AOwner)
{
    FVisible = false;
    FTabStop = false;
}

void TGridDragWinEh::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    // The style is replaced, not added to: the window is a bare popup placed in screen
    // coordinates, and the tool-window style keeps it off the taskbar.
    Params.Style = WS_POPUP;
    Params.ExStyle |= WS_EX_TOOLWINDOW;
}

void TGridDragWinEh::CreateWnd()
{
    TCustomControl::CreateWnd();
    if (HandleAllocated() && FAlphaBlendValue != 255)
        SetLayeredWindowAttributes(Handle(), 0, BYTE(FAlphaBlendValue), LWA_ALPHA);
}

void TGridDragWinEh::SetAlphaBlendValue(uint8_t Value)
{
    FAlphaBlendValue = Value;
    // Before the handle exists the value is only stored; CreateWnd applies it.
    if (HandleAllocated())
        SetLayeredWindowAttributes(Handle(), 0, BYTE(Value), LWA_ALPHA);
}

void TGridDragWinEh::Paint()
{
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
}

void TGridDragWinEh::MoveToFor(TControl* Control, TPoint NewPos)
{
    const TPoint p = Control->ClientToScreen(NewPos);
    SetBounds(p.X, p.Y, Width(), Height());
}

void TGridDragWinEh::MoveToFor(TControl* Control, TPoint NewPos, int NewWidth, int NewHeight)
{
    const TPoint p = Control->ClientToScreen(NewPos);
    SetBounds(p.X, p.Y, NewWidth, NewHeight);
}

void TGridDragWinEh::StartShow(TControl* Control, TPoint Pos, int AWidth, int AHeight)
{
    const TPoint p = Control->ClientToScreen(Pos);
    SetBounds(p.X, p.Y, AWidth, AHeight);
    // The handle is made before showing, so CreateWnd's alpha is already set when the window
    // appears.
    HandleNeeded();
    SetVisible(true);
    BringToFront();
}

void TGridDragWinEh::StartShow(TControl* Control, TPoint Pos, int AHeight)
{
    StartShow(Control, Pos, Width(), AHeight);
}

void TGridDragWinEh::TemporaryHide()
{
    // Shrinks the window to nothing rather than hiding it. A later MoveToFor with a size brings it
    // back.
    SetBounds(Left(), Top(), 0, 0);
}

TGridDragBoxEh::TGridDragBoxEh(TComponent* AOwner) : TGridDragWinEh(AOwner)
{
    FColor = cl3DDkShadow;
    FParentColor = false;
    FAlphaBlendValue = 200;
}

TGridMoveLineEh::TGridMoveLineEh(TComponent* AOwner) : TGridDragWinEh(AOwner)
{
    FColor = clWhite;
    FParentColor = false;
    // The white background is the transparent colour, so only the red shapes are meant to show.
    FTransparentColorValue = clWhite;
    FAlphaBlendValue = 255;
}

std::vector<TRect> TGridMoveLineEh::Shapes() const
{
    std::vector<TRect> r;
    const int w = Width(), h = Height();
    if (FIsVert) {
        // Rows of 7, 5, 3 pixels at the top, the line down the middle, 3, 5, 7 at the bottom.
        r.push_back(TRect(0, 0, 7, 1));
        r.push_back(TRect(1, 1, 6, 2));
        r.push_back(TRect(2, 2, 5, 3));
        // With h = 100 the line is the column x = 3 from y = 3 to 97. The arrowheads fill rows 0-2
        // and 97-99.
        r.push_back(TRect(3, 3, 4, h - 3));
        r.push_back(TRect(2, h - 3, 5, h - 2));
        r.push_back(TRect(1, h - 2, 6, h - 1));
        r.push_back(TRect(0, h - 1, 7, h));
    } else {
        r.push_back(TRect(0, 0, 1, 7));
        r.push_back(TRect(1, 1, 2, 6));
        r.push_back(TRect(2, 2, 3, 5));
        r.push_back(TRect(3, 3, w - 3, 4));
        r.push_back(TRect(w - 3, 2, w - 2, 5));
        r.push_back(TRect(w - 2, 1, w - 1, 6));
        r.push_back(TRect(w - 1, 0, w, 7));
    }
    return r;
}

void TGridMoveLineEh::Resize()
{
    TGridDragWinEh::Resize();
    // The white of the window is its transparent colour: only the red shapes show.
    if (HandleAllocated() && Width() > 0 && Height() > 0) {
        // The window's region is the union of the shapes.
        HRGN rgn = CreateRectRgn(0, 0, 0, 0);
        for (const TRect& t : Shapes())
            if (t.Right > t.Left && t.Bottom > t.Top) {
                HRGN part = CreateRectRgnIndirect(t);
                CombineRgn(rgn, rgn, part, RGN_OR);
                DeleteRgn(part);
            }
        SetWindowRgn(Handle(), rgn, true);
        DeleteRgn(rgn);
    }
}

void TGridMoveLineEh::Paint()
{
    Canvas()->Brush()->SetColor(clWhite);
    Canvas()->FillRect(ClientRect());
    Canvas()->Brush()->SetColor(clRed);
    for (const TRect& t : Shapes())
        Canvas()->FillRect(t);
}

void TGridMoveLineEh::MoveToFor(TControl* Control, TPoint NewPos)
{
    // Uses the same offsets as StartShow, so column 3 of a vertical line falls on the given X.
    TGridDragWinEh::MoveToFor(Control, TPoint(NewPos.X - 3, NewPos.Y - 4));
}

void TGridMoveLineEh::StartShow(TControl* Control, TPoint Pos, bool IsVertical, int ALength, TControl*)
{
    FIsVert = IsVertical;
    // The window is 8 pixels longer than the line and 7 across it.
    if (IsVertical)
        TGridDragWinEh::StartShow(Control, TPoint(Pos.X - 3, Pos.Y - 4), 7, ALength + 8);
    else
        TGridDragWinEh::StartShow(Control, TPoint(Pos.X - 3, Pos.Y - 4), ALength + 8, 7);
    // FIsVert can change while the size stays the same, so the region is rebuilt explicitly.
    Resize();
    Invalidate();
}

// One of each for the whole program, created on first use. They live as long as the program:
// freeing windows during static destruction would come after the widget toolkit is gone.
static TGridDragBoxEh* GDragBox = nullptr;
static TGridMoveLineEh* GMoveLine = nullptr;

TGridDragBoxEh* GetGridDragBox()
{
    if (!GDragBox)
        GDragBox = Create<TGridDragBoxEh>(nullptr);
    return GDragBox;
}

TGridMoveLineEh* GetGridMoveLine()
{
    if (!GMoveLine)
        GMoveLine = Create<TGridMoveLineEh>(nullptr);
    return GMoveLine;
}
