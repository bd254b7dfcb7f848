// The size grip of drop-down windows.
#include "ToolCtrlsEh.h"
#include "ToolCtrlsEh_Grip.h"

#include <algorithm>

DOV_PUBLISHED(TSizeGripEh)
{
    PublishOwnColor(P, clBtnFace);
    P.Restate("Cursor").Default(crSizeNWSE);
}

TSizeGripEh::TSizeGripEh(TComponent* AOwner) : TCustomControlEh(AOwner)
{
    ControlStyle << csCaptureMouse << csReplicatable << csParentBackground;
    // Starts sized like a vertical scroll bar's arrow, with its own button-face colour, the
    // diagonal sizing cursor and no tab stop.
    FWidth = GetSystemMetrics(SM_CXVSCROLL);
    FHeight = GetSystemMetrics(SM_CYVSCROLL);
    FParentColor = false;
    FColor = clBtnFace;
    FCursor = crSizeNWSE;
    FTabStop = false;
}

void TSizeGripEh::SetPosition(TSizeGripPosition Value)
{
    if (FPosition == Value)
        return;
    FPosition = Value;
    // A new corner needs a new window and region; before a handle exists only the field changes,
    // and CreateWnd applies the region.
    if (HandleAllocated()) {
        RecreateWnd();
        UpdateWindowRegion();
    }
}

void TSizeGripEh::SetTriangleWindow(bool Value)
{
    if (FTriangleWindow == Value)
        return;
    FTriangleWindow = Value;
    UpdateWindowRegion();
}

bool TSizeGripEh::Visible() const
{
    // With a handle, visibility is read from and written to the window itself rather than the
    // control's own flag.
    return HandleAllocated() ? IsWindowVisible(HandleIfAllocated()) : TCustomControlEh::Visible();
}

void TSizeGripEh::SetVisible(bool Value)
{
    if (HandleAllocated())
        ShowWindow(HandleIfAllocated(), Value ? SW_SHOW : SW_HIDE);
    else
        TCustomControlEh::SetVisible(Value);
}

void TSizeGripEh::CreateParams(TCreateParams& Params)
{
    TCustomControlEh::CreateParams(Params);
    // A host that is not the parent lends its window.
    if (!Parent() && FHostControl) {
        // The handle is kept in FParentWindow so CreateWnd can attach the created window to it.
        FParentWindow = FHostControl->Handle();
        Params.WndParent = FParentWindow;
    }
}

void TSizeGripEh::CreateWnd()
{
    TCustomControlEh::CreateWnd();
    if (!Parent() && FParentWindow)
        SetParentWindow(FParentWindow);
    UpdateWindowRegion();
}

// Puts the grip in its corner of the host's client area; FInternalMove stops SetBounds calling
// back here. A 200x100 client with a 16x16 grip at sgpBottomRight puts it at (184, 84).
void TSizeGripEh::UpdatePosition()
{
    TWinControl* host = HostControl();
    if (!HandleAllocated() || !host)
        return;
    const int cw = host->ClientWidth(), ch = host->ClientHeight();
    TPoint p;
    switch (FPosition) {
    case sgpTopLeft: p = TPoint(0, 0); break;
    case sgpTopRight: p = TPoint(cw - Width(), 0); break;
    case sgpBottomRight: p = TPoint(cw - Width(), ch - Height()); break;
    case sgpBottomLeft: p = TPoint(0, ch - Height()); break;
    }
    FInternalMove = true;
    TCustomControlEh::SetBounds(p.X, p.Y, Width(), Height());
    FInternalMove = false;
}

void TSizeGripEh::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TCustomControlEh::SetBounds(ALeft, ATop, AWidth, AHeight);
    // Moved by anything else, the grip snaps back into its corner.
    if (!FInternalMove)
        UpdatePosition();
}

void TSizeGripEh::UpdateWindowRegion()
{
    if (!HandleAllocated())
        return;
    // A triangular window keeps only the half of the square touching its corner; otherwise the
    // region is removed. The cursor follows the corner's diagonal: NW-SE for top-left and
    // bottom-right, NE-SW for the others.
    if (FTriangleWindow) {
        const int w = Width(), h = Height();
        TPoint pts[3];
        switch (FPosition) {
        case sgpBottomRight: pts[0] = TPoint(0, h); pts[1] = TPoint(w, h); pts[2] = TPoint(w, 0); break;
        case sgpBottomLeft: pts[0] = TPoint(w, h); pts[1] = TPoint(0, h); pts[2] = TPoint(0, 0); break;
        case sgpTopLeft: pts[0] = TPoint(w - 1, 0); pts[1] = TPoint(0, 0); pts[2] = TPoint(0, h - 1); break;
        case sgpTopRight: pts[0] = TPoint(w, h - 1); pts[1] = TPoint(w, 0); pts[2] = TPoint(1, 0); break;
        }
        HRGN rgn = CreatePolygonRgn(pts, 3, WINDING);
        SetWindowRgn(Handle(), rgn, true);
        DeleteRgn(rgn);
    } else {
        SetWindowRgn(Handle(), nullptr, true);
    }
    UpdatePosition();
    SetCursor(FPosition == sgpTopLeft || FPosition == sgpBottomRight ? crSizeNWSE : crSizeNESW);
}

void TSizeGripEh::ChangePosition(TSizeGripChangePosition NewPosition)
{
    SetPosition(MovedSizeGripPosition(FPosition, NewPosition));
}

void TSizeGripEh::ParentResized()
{
    if (OnParentResized)
        OnParentResized(this);
}

void TSizeGripEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControlEh::MouseDown(Button, Shift, X, Y);
    TWinControl* host = HostControl();
    if (Button != mbLeft || !host)
        return;
    // Records the press in screen coordinates; FParentRect holds the host's client width and
    // height in Left and Top and its outer width and height in Right and Bottom.
    FInitScreenMousePos = ClientToScreen(TPoint(X, Y));
    FOldMouseMovePos = FInitScreenMousePos;
    FParentRect = TRect(host->ClientWidth(), host->ClientHeight(), host->Width(), host->Height());
    FDragging = true;
}

void TSizeGripEh::MouseMove(TShiftState Shift, int X, int Y)
{
    TCustomControlEh::MouseMove(Shift, X, Y);
    TWinControl* host = HostControl();
    if (!FDragging || !Shift.Contains(ssLeft) || !MouseCapture() || FInternalMove || !host || !host->HandleAllocated())
        return;
    const TPoint p = ClientToScreen(TPoint(X, Y));
    if (p == FOldMouseMovePos)
        return;
    TRect hostRect;
    GetWindowRect(host->Handle(), hostRect);
    const TRect wa = WorkAreaNearestToRect(hostRect);
    const int oldClientW = host->ClientWidth(), oldClientH = host->ClientHeight();
    // frameW and frameH are the host's non-client width and height at press time.
    const int frameW = FParentRect.Right - FParentRect.Left, frameH = FParentRect.Bottom - FParentRect.Top;
    // The host never gets smaller than the grip, which stays reachable.
    const int minClientW = Width(), minClientH = Height();

    // Grip on the right: the new client width is the start width plus the mouse travel, cut so the
    // host's right edge stays in the work area; a start width of 200 and 30 pixels to the right
    // gives 230.
    if (FPosition == sgpTopRight || FPosition == sgpBottomRight) {
        int w = FParentRect.Left + (p.X - FInitScreenMousePos.X);
        const int right = hostRect.Left + frameW + w;
        if (right > wa.Right)
            w -= right - wa.Right;
        host->SetClientWidth(std::max(w, minClientW));
    } else {
        // Grip on the left: the outer width grows as the mouse moves left, and the host moves left
        // by the same change so its right edge stays put.
        int w = FParentRect.Right - (p.X - FInitScreenMousePos.X);
        const int left = hostRect.Right - w;
        if (left < wa.Left)
            w -= wa.Left - left;
        w = std::max(w, minClientW + frameW);
        const int change = w - host->Width();
        host->SetBounds(host->Left() - change, host->Top(), w, host->Height());
    }
    // The vertical pass mirrors the horizontal one, moving the top edge for a grip at the top.
    if (FPosition == sgpBottomLeft || FPosition == sgpBottomRight) {
        int h = FParentRect.Top + (p.Y - FInitScreenMousePos.Y);
        const int bottom = hostRect.Top + frameH + h;
        if (bottom > wa.Bottom)
            h -= bottom - wa.Bottom;
        host->SetClientHeight(std::max(h, minClientH));
    } else {
        int h = FParentRect.Bottom - (p.Y - FInitScreenMousePos.Y);
        const int top = hostRect.Bottom - h;
        if (top < wa.Top)
            h -= wa.Top - top;
        h = std::max(h, minClientH + frameH);
        const int change = h - host->Height();
        host->SetBounds(host->Left(), host->Top() - change, host->Width(), h);
    }
    // OnParentResized fires only when the client size really changed, and the grip goes back to
    // its corner after every move.
    FOldMouseMovePos = p;
    if (host->ClientWidth() != oldClientW || host->ClientHeight() != oldClientH)
        ParentResized();
    UpdatePosition();
}

void TSizeGripEh::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControlEh::MouseUp(Button, Shift, X, Y);
    if (Button == mbLeft)
        FDragging = false;
}

void DrawSizeGripRidgesEh(TCanvas* Canvas, int W, int H, TSizeGripPosition Position)
{
    // Draws n = min(W, H) diagonal lines out from the corner, cycling highlight, shadow, shadow,
    // face; map mirrors coordinates so one loop serves every corner, and SetPixels adds the end
    // pixel that LineTo leaves out.
    auto map = [&](int x, int y) {
        if (Position == sgpBottomLeft || Position == sgpTopLeft)
            x = W - 1 - x;
        if (Position == sgpTopLeft || Position == sgpTopRight)
            y = H - 1 - y;
        return TPoint(x, y);
    };
    const TColor colors[4] = {clBtnHighlight, clBtnShadow, clBtnShadow, clBtnFace};
    const int n = std::min(W, H);
    for (int o = 0; o < n; ++o) {
        const TColor color = colors[o % 4];
        Canvas->Pen()->SetColor(color);
        const TPoint a = map(W - 1, H - n + o), b = map(W - n + o, H - 1);
        Canvas->MoveTo(a.X, a.Y);
        Canvas->LineTo(b.X, b.Y);
        Canvas->SetPixels(b.X, b.Y, color);
    }
}

void TSizeGripEh::Paint()
{
    TCanvas* c = Canvas();
    c->Brush()->SetColor(FColor);
    c->FillRect(ClientRect());
    DrawSizeGripRidgesEh(c, Width(), Height(), FPosition);
}
