// The row detail panel: its settings, its window under the current row, the glyph strip that
// opens it, and the grid's streaming of the window with the controls on it.
#include "DBGridEh.h"

#include "components/foundation/ToolCtrlsEh.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Guards.h"

#include <algorithm>

// Each Default here is the value left out of a form stream. Color has none and is written only
// when IsColorStored says so, that is, when the panel keeps its own colour and it differs from the
// grid's FixedColor.
DOV_PUBLISHED(TRowDetailPanelEh)
{
    using T = TRowDetailPanelEh;
    P.Prop("Active", &T::Active, &T::SetActive).Default(false);
    P.Prop("ActiveControl", &T::ActiveControl, &T::SetActiveControl);
    P.Prop("BevelEdges", &T::BevelEdges, &T::SetBevelEdges)
        .Default(TBevelEdges{beLeft, beTop, beRight, beBottom});
    P.Prop("BevelInner", &T::BevelInner, &T::SetBevelInner).Default(bvRaised);
    P.Prop("BevelOuter", &T::BevelOuter, &T::SetBevelOuter).Default(bvLowered);
    P.Prop("BevelKind", &T::BevelKind, &T::SetBevelKind).Default(bkNone);
    P.Prop("BevelWidth", &T::BevelWidth, &T::SetBevelWidth).Default(1);
    P.Prop("BorderStyle", &T::BorderStyle, &T::SetBorderStyle).Default(bsSingle);
    P.Prop("Color", &T::Color, &T::SetColor).NoDefault().Stored(&T::IsColorStored);
    P.Prop("Height", &T::Height, &T::SetHeight).Default(120);
    P.Prop("MaxHeight", &T::MaxHeight, &T::SetMaxHeight).Default(0);
    P.Prop("MinHeight", &T::MinHeight, &T::SetMinHeight).Default(1);
    P.Prop("ParentColor", &T::ParentColor, &T::SetParentColor).Default(false);
    P.Prop("ParentPopupMenu", &T::ParentPopupMenu, &T::SetParentPopupMenu).Default(true);
    P.Prop("SizingBarBeveled", &T::SizingBarBeveled, &T::SetSizingBarBeveled).Default(true);
    P.Prop("SizingBarHeight", &T::SizingBarHeight, &T::SetSizingBarHeight).Default(8);
    P.Prop("VertSizing", &T::VertSizing, &T::SetVertSizing).Default(false);
    P.Prop("Width", &T::Width, &T::SetWidth).Default(0);
}

// The panel window publishes only its own colour, with clWindow as the value that is not streamed.
DOV_PUBLISHED(TRowDetailPanelControlEh)
{
    PublishOwnColor(P, clWindow);
}

// ============================================================================================
// TRowDetailPanelEh
// ============================================================================================

TRowDetailPanelEh::TRowDetailPanelEh(TCustomDBGridEh* AGrid) : FGrid(AGrid), FColor(AGrid->FixedColor()) {}

// The grid owns the settings, so the designer reaches this object through the grid.
TPersistent* TRowDetailPanelEh::GetOwner() const { return FGrid; }

// Copies another panel's settings through the setters, so each value is clamped and the grid's
// window is refreshed. A source of any other class goes to TPersistent::Assign.
void TRowDetailPanelEh::Assign(TPersistent* Source)
{
    if (auto* src = dynamic_cast<TRowDetailPanelEh*>(Source)) {
        if (src == this)
            return;
        // Active comes first: switching it off hides the panel (with its hide events) before any
        // size changes.
        SetActive(src->Active());
        // The limits before the height, taken as they are: this panel's own would clamp it.
        FMinHeight = src->FMinHeight;
        FMaxHeight = src->FMaxHeight;
        // With the source's limits already in place, a source height of 50 with MinHeight 10 stays
        // 50. Under this panel's former MinHeight of 200 it would have become 200.
        SetHeight(src->FHeight);
        SetWidth(src->FWidth);
        SetVertSizing(src->FVertSizing);
        SetSizingBarHeight(src->FSizingBarHeight);
        SetSizingBarBeveled(src->FSizingBarBeveled);
        SetBevelEdges(src->FBevelEdges);
        SetBevelInner(src->FBevelInner);
        SetBevelOuter(src->FBevelOuter);
        SetBevelKind(src->FBevelKind);
        SetBevelWidth(src->FBevelWidth);
        SetBorderStyle(src->FBorderStyle);
        SetColor(src->FColor);
        // SetColor always clears ParentColor, so the source's flag is copied after the colour to
        // restore it.
        SetParentColor(src->FParentColor);
        SetParentPopupMenu(src->FParentPopupMenu);
        // The active control stays: it is a control on this grid's own panel.
        return;
    }
    TPersistent::Assign(Source);
}

// Every setting change ends here: the grid reapplies all the settings to its window and reruns the
// row's layout, not only the setting that changed.
void TRowDetailPanelEh::Changed() { FGrid->UpdateRowDetailPanelControl(); }

// Switching off hides the panel while it is still Active. At design time, outside loading,
// switching on shows it, so the window can be edited; the show still needs an open, non-empty
// dataset. LayoutChanged follows because the glyph strip width depends on Active.
void TRowDetailPanelEh::SetActive(bool Value)
{
    if (Value == FActive)
        return;
    if (!Value)
        SetVisible(false);
    FActive = Value;
    if (Value && FGrid->Designing() && !FGrid->IsLoading())
        SetVisible(true);
    FGrid->UpdateRowDetailPanelControl();
    FGrid->LayoutChanged();
}

// Negative widths become 0. A width of 0 lets the window take all the room to the right of its
// start (see UpdateRowDetailPanelControl).
void TRowDetailPanelEh::SetWidth(int Value)
{
    Value = std::max(Value, 0);
    if (Value == FWidth)
        return;
    FWidth = Value;
    Changed();
}

// MinHeight is the lower bound. MaxHeight caps the value only when it is positive, and it wins
// when it is below MinHeight. With Min 50 and Max 300, 20 becomes 50 and 400 becomes 300. With Min
// 400 and Max 300, 350 becomes 400 and then 300.
int TRowDetailPanelEh::ClampHeight(int Value) const
{
    Value = std::max(FMinHeight, Value);
    if (FMaxHeight > 0)
        Value = std::min(Value, FMaxHeight);
    return Value;
}

// A height of 0 is reachable only with MinHeight 0. UpdateRowDetailPanelControl then gives the
// window all the room under the row.
void TRowDetailPanelEh::SetHeight(int Value)
{
    Value = ClampHeight(Value);
    if (Value == FHeight)
        return;
    FHeight = Value;
    Changed();
}

// Raising the minimum lifts the current height to it directly, without checking MaxHeight.
// Lowering the minimum leaves the height as it is.
void TRowDetailPanelEh::SetMinHeight(int Value)
{
    Value = std::max(Value, 0);
    if (Value == FMinHeight)
        return;
    FMinHeight = Value;
    if (FHeight < FMinHeight)
        FHeight = FMinHeight;
    Changed();
}

// A new maximum does not shrink the current height here. The height is capped only by the next
// SetHeight or SetVertSizing.
void TRowDetailPanelEh::SetMaxHeight(int Value)
{
    Value = std::max(Value, 0);
    if (Value == FMaxHeight)
        return;
    FMaxHeight = Value;
    Changed();
}

// Toggling in either direction caps the height at a positive MaxHeight. For example, height 200
// with MaxHeight 150 becomes 150.
void TRowDetailPanelEh::SetVertSizing(bool Value)
{
    if (Value == FVertSizing)
        return;
    FVertSizing = Value;
    if (FMaxHeight > 0 && FMaxHeight < FHeight)
        FHeight = FMaxHeight;
    Changed();
}

// A bar height of 0 means no bar: BarHeight gives 0 and the bar is not painted.
void TRowDetailPanelEh::SetSizingBarHeight(int Value)
{
    Value = std::max(Value, 0);
    if (Value == FSizingBarHeight)
        return;
    FSizingBarHeight = Value;
    Changed();
}

void TRowDetailPanelEh::SetSizingBarBeveled(bool Value)
{
    if (Value == FSizingBarBeveled)
        return;
    FSizingBarBeveled = Value;
    Changed();
}

// No Changed call here: the active control is read only when the panel takes focus. The grid is
// registered for the new control's free notification.
void TRowDetailPanelEh::SetActiveControl(TWinControl* Value)
{
    if (Value == FActiveControl)
        return;
    FActiveControl = Value;
    if (Value)
        Value->FreeNotification(FGrid);
}

void TRowDetailPanelEh::SetBevelEdges(TBevelEdges Value)
{
    if (Value == FBevelEdges)
        return;
    FBevelEdges = Value;
    Changed();
}

void TRowDetailPanelEh::SetBevelInner(TBevelCut Value)
{
    if (Value == FBevelInner)
        return;
    FBevelInner = Value;
    Changed();
}

void TRowDetailPanelEh::SetBevelOuter(TBevelCut Value)
{
    if (Value == FBevelOuter)
        return;
    FBevelOuter = Value;
    Changed();
}

void TRowDetailPanelEh::SetBevelKind(TBevelKind Value)
{
    if (Value == FBevelKind)
        return;
    FBevelKind = Value;
    Changed();
}

// The bevel width is at least 1.
void TRowDetailPanelEh::SetBevelWidth(int Value)
{
    Value = std::max(Value, 1);
    if (Value == FBevelWidth)
        return;
    FBevelWidth = Value;
    Changed();
}

void TRowDetailPanelEh::SetBorderStyle(TBorderStyle Value)
{
    if (Value == FBorderStyle)
        return;
    FBorderStyle = Value;
    Changed();
}

// Under ParentColor the grid's Color is shown. The own colour starts as the grid's FixedColor,
// taken in the constructor.
TColor TRowDetailPanelEh::Color() const { return FParentColor ? FGrid->Color() : FColor; }

// Any call, even one with the current colour, turns ParentColor off.
void TRowDetailPanelEh::SetColor(TColor Value)
{
    FParentColor = false;
    if (Value == FColor)
        return;
    FColor = Value;
    Changed();
}

// The own colour counts as stored only when it differs from the grid's FixedColor, the starting
// value.
bool TRowDetailPanelEh::IsColorStored() const { return !FParentColor && FColor != FGrid->FixedColor(); }

void TRowDetailPanelEh::SetParentColor(bool Value)
{
    if (Value == FParentColor)
        return;
    FParentColor = Value;
    Changed();
}

// Unlike the other setters, this one writes straight to an existing window without a full update.
void TRowDetailPanelEh::SetParentPopupMenu(bool Value)
{
    FParentPopupMenu = Value;
    if (TRowDetailPanelControlEh* window = FGrid->RowDetailPanelControl())
        window->SetParentPopupMenu(Value);
}

// A show needs an active link whose dataset is not empty; otherwise the call is dropped without
// notice. The grid centre and the grid event can veto a show or a hide through allowed. While the
// grid is being destroyed, neither is asked.
void TRowDetailPanelEh::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    TCustomDBGridEh* g = FGrid;
    TDataSet* ds = g->DataLink() && g->DataLink()->Active() ? g->DataLink()->DataSet() : nullptr;
    if (Value && (!ds || ds->IsEmpty()))
        return;
    if (!g->BeingDestroyed()) {
        bool allowed = true;
        if (Value) {
            if (TDBGridEhCenter* center = g->ActualCenter())
                center->RowDetailPanelShow(g, allowed);
            if (g->OnRowDetailPanelShow.Assigned())
                g->OnRowDetailPanelShow(g, allowed);
        } else {
            if (TDBGridEhCenter* center = g->ActualCenter())
                center->RowDetailPanelHide(g, allowed);
            if (g->OnRowDetailPanelHide.Assigned())
                g->OnRowDetailPanelHide(g, allowed);
        }
        if (!allowed)
            return;
    }
    FVisible = Value;
    // The current record's bookmark is kept so that CheckRowDetailPanelRecord can hide the panel
    // once the dataset moves off that record.
    g->FRowDetailBookmark = Value && ds ? ds->Bookmark() : TBookmark();
    g->UpdateRowDetailPanelControl();
    // The window update may run during destruction, but scrolling and painting must not.
    if (g->BeingDestroyed())
        return;
    if (Value && g->HandleAllocated()) {
        // The row with its panel comes into view, its top first when both do not fit.
        g->ScrollCellIntoView(TGridCoord{g->Col(), g->Row()}, true, true);
        const TRect row = g->CalcCellRangeRect(TGridRect{g->Col(), g->Row(), g->Col(), g->Row()}, false);
        const int bottom = g->VertAxis()->ContraStart();
        const int top = g->VertAxis()->FixedBoundary();
        // Example: the fixed boundary is at 20 and the bottom (ContraStart) at 300. A row spanning
        // 250..400 is 150 high, which fits in 280, so the shift is 400-300 = 100 and its bottom
        // meets the bottom edge. A row spanning 250..650 is 400 high, more than 280, so the shift
        // is 250-20 = 230 and its top meets the fixed boundary.
        if (row.Bottom > bottom) {
            const int64_t pos = g->VertScrollPos();
            const int shift = row.Height() > bottom - top ? row.Top - top : row.Bottom - bottom;
            g->SetTopPos(pos + shift);
            // The scroll moved the row, so the window is placed again.
            g->UpdateRowDetailPanelControl();
        }
    }
    g->Invalidate();
    g->UpdateScrollBars();
}

// ============================================================================================
// TRowDetailPanelControlEh
// ============================================================================================

TRowDetailPanelControlEh::TRowDetailPanelControlEh(TComponent* AOwner) : TCustomControl(AOwner)
{
    // csAcceptsControls lets controls be dropped on the panel. The 185×41 size holds only until
    // the grid first sets the bounds.
    ControlStyle = ControlStyle | TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csReplicatable};
    FWidth = 185;
    FHeight = 41;
    FParentColor = false;
}

// The result is nullptr unless the parent is a grid whose detail window is this very window, so a
// stray window never drives a grid's settings.
TCustomDBGridEh* TRowDetailPanelControlEh::Grid() const
{
    auto* grid = dynamic_cast<TCustomDBGridEh*>(Parent());
    return grid && grid->RowDetailPanelControl() == this ? grid : nullptr;
}

void TRowDetailPanelControlEh::FrameChanged()
{
    // The frame and the bar live outside the client area: its margins change with them.
    if (HandleAllocated())
        UpdateNonClient();
    Realign();
    Invalidate();
}

void TRowDetailPanelControlEh::SetBorderStyle(TBorderStyle Value)
{
    if (Value == FBorderStyle)
        return;
    FBorderStyle = Value;
    FrameChanged();
}

void TRowDetailPanelControlEh::SetVertSizing(bool Value)
{
    if (Value == FVertSizing)
        return;
    FVertSizing = Value;
    FrameChanged();
}

void TRowDetailPanelControlEh::SetSizingBarHeight(int Value)
{
    if (Value == FSizingBarHeight)
        return;
    FSizingBarHeight = Value;
    FrameChanged();
}

// The bevel edges, cuts and bar bevel do not enter FrameWidth or BarHeight, so these setters only
// repaint; frame and bar sizes go through FrameChanged.
void TRowDetailPanelControlEh::SetSizingBarBeveled(bool Value)
{
    if (Value == FSizingBarBeveled)
        return;
    FSizingBarBeveled = Value;
    Invalidate();
}

void TRowDetailPanelControlEh::SetBevelEdges(TBevelEdges Value)
{
    if (Value == FBevelEdges)
        return;
    FBevelEdges = Value;
    Invalidate();
}

void TRowDetailPanelControlEh::SetBevelInner(TBevelCut Value)
{
    if (Value == FBevelInner)
        return;
    FBevelInner = Value;
    Invalidate();
}

void TRowDetailPanelControlEh::SetBevelOuter(TBevelCut Value)
{
    if (Value == FBevelOuter)
        return;
    FBevelOuter = Value;
    Invalidate();
}

void TRowDetailPanelControlEh::SetBevelKind(TBevelKind Value)
{
    if (Value == FBevelKind)
        return;
    FBevelKind = Value;
    FrameChanged();
}

void TRowDetailPanelControlEh::SetBevelWidth(int Value)
{
    if (Value == FBevelWidth)
        return;
    FBevelWidth = Value;
    FrameChanged();
}

// The limits are only stored here. Heights are clamped by the panel settings' SetHeight.
void TRowDetailPanelControlEh::SetHeightConstraints(int MinHeight, int MaxHeight)
{
    FMinHeight = MinHeight;
    FMaxHeight = MaxHeight;
}

// Frame thickness per side. With bsSingle and bkFlat of width 2 it is 1+2 = 3. With bsSingle and
// another bevel kind of width 2 it is 1+4 = 5.
int TRowDetailPanelControlEh::FrameWidth() const
{
    int w = FBorderStyle == bsSingle ? 1 : 0;
    if (FBevelKind != bkNone)
        w += FBevelKind == bkFlat ? FBevelWidth : 2 * FBevelWidth;
    return w;
}

int TRowDetailPanelControlEh::BarHeight() const { return FVertSizing ? std::max(0, FSizingBarHeight) : 0; }

// The bar rectangle is in window coordinates, inside the frame at the bottom. For a 300×120 window
// with a frame of 1 and a bar of 8 it is (1,111,299,119).
TRect TRowDetailPanelControlEh::SizingBarRect() const
{
    if (!FVertSizing)
        return TRect(0, 0, 0, 0);
    const int f = FrameWidth();
    return TRect(f, FHeight - f - BarHeight(), FWidth - f, FHeight - f);
}

// The grab band reaches one bar height above the bar, into the client area. In the example above,
// Y runs from 103 to 118.
bool TRowDetailPanelControlEh::InSizingArea(int X, int Y) const
{
    if (!FVertSizing)
        return false;
    const TRect bar = SizingBarRect();
    return X >= bar.Left && X < bar.Right && Y >= bar.Top - FSizingBarHeight && Y < bar.Bottom;
}

// The proposed rectangle shrinks by the frame on each side and by the bar at the bottom, but never
// below zero height. A 300×120 window with a frame of 1 and a bar of 8 keeps a 298×110 client
// area.
void TRowDetailPanelControlEh::WMNCCalcSize(TMessage& M)
{
    auto* r = reinterpret_cast<TRect*>(M.LParam);
    const int f = FrameWidth();
    InflateRect(*r, -f, -f);
    r->Bottom = std::max(r->Top, r->Bottom - BarHeight());
}

// The frame is painted on the device context passed in LParam. The canvas is detached on exit so
// that it does not release a DC it does not own. The order is border, then bevel outline, then the
// bar: a shadow line and a highlight line across its top when beveled and at least 2 pixels high,
// and the rest filled with clBtnFace.
void TRowDetailPanelControlEh::WMNCPaint(TMessage& M)
{
    HDC dc = reinterpret_cast<HDC>(M.LParam);
    if (!dc)
        return;
    TCanvas frame;
    frame.SetHandle(dc);
    auto release = Finally([&frame] { frame.SetHandle(nullptr); });
    const TRect whole(0, 0, FWidth, FHeight);
    if (FBorderStyle == bsSingle) {
        frame.Brush()->SetColor(clWindowFrame);
        frame.FrameRect(whole);
    }
    if (FBevelKind != bkNone) {
        const int f = FBorderStyle == bsSingle ? 1 : 0;
        frame.Brush()->SetColor(Color());
        TRect bevel = whole;
        InflateRect(bevel, -f, -f);
        frame.Brush()->SetColor(clBtnShadow);
        frame.FrameRect(bevel);
    }
    if (FVertSizing && FSizingBarHeight > 0) {
        TRect bar = SizingBarRect();
        if (FSizingBarBeveled && bar.Height() >= 2) {
            frame.Pen()->SetColor(clBtnShadow);
            frame.Polyline({TPoint(bar.Left, bar.Top), TPoint(bar.Right, bar.Top)});
            frame.Pen()->SetColor(clBtnHighlight);
            frame.Polyline({TPoint(bar.Left, bar.Top + 1), TPoint(bar.Right, bar.Top + 1)});
            bar.Top += 2;
        }
        frame.Brush()->SetColor(clBtnFace);
        frame.FillRect(bar);
    }
}

void TRowDetailPanelControlEh::Paint()
{
    TCanvas* c = Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
}

// SizingBarRect and InSizingArea work in window coordinates, so client points are shifted by the
// non-client margins.
TPoint TRowDetailPanelControlEh::WindowPoint(TPoint ClientPoint) const
{
    return TPoint(ClientPoint.X + FNonClient.Left, ClientPoint.Y + FNonClient.Top);
}

void TRowDetailPanelControlEh::WMNCHitTest(TMessage& M)
{
    // The short casts sign-extend the packed coordinates, keeping negative screen positions
    // negative.
    const TPoint screen(short(LOWORD(M.LParam)), short(HIWORD(M.LParam)));
    const TPoint p = WindowPoint(ScreenToClient(screen));
    FLastHitPoint = p;
    // While the mouse is captured, as during a resize, the whole window reports client, so the
    // system does not start its own border sizing.
    if (!MouseCapture() && InSizingArea(p.X, p.Y))
        M.Result = HTBOTTOM;
    else
        M.Result = HTCLIENT;
}

void TRowDetailPanelControlEh::WMSetCursor(TMessage& M)
{
    TPoint screen;
    GetCursorPos(screen);
    const TPoint p = WindowPoint(ScreenToClient(screen));
    // The split cursor stays on during a drag even when the pointer leaves the bar.
    if (FVertSizing && (FSizing || InSizingArea(p.X, p.Y))) {
        ShowWindowCursor(crVSplit);
        M.Result = 1;
        return;
    }
    TCustomControl::WMSetCursor(M);
}

void TRowDetailPanelControlEh::Dispatch(TMessage& Message)
{
    if (Message.Msg == WM_NCLBUTTONDOWN && FVertSizing) {
        const TPoint screen(short(LOWORD(Message.LParam)), short(HIWORD(Message.LParam)));
        const TPoint p = WindowPoint(ScreenToClient(screen));
        // A non-client left press from the bar's top to the window's bottom starts the panel's own
        // resize. Result 0 marks it handled, so the base class never sees it.
        if (p.Y >= SizingBarRect().Top && p.Y < FHeight) {
            BeginSizing(p);
            Message.Result = 0;
            return;
        }
    }
    TCustomControl::Dispatch(Message);
}

void TRowDetailPanelControlEh::BeginSizing(TPoint WindowPos)
{
    FDownPos = WindowPos;
    // The pointer's distance from the window bottom is kept, so the edge does not jump. Pressed at
    // Y=115 on a window 120 high, the offset is -5; moving to Y=165 then asks for height 170.
    FDownHeightOffset = WindowPos.Y - FHeight;
    FSizing = true;
    SetMouseCapture(true);
}

void TRowDetailPanelControlEh::MouseMove(TShiftState Shift, int X, int Y)
{
    if (FSizing && MouseCapture()) {
        const TPoint p = WindowPoint(TPoint(X, Y));
        if (TCustomDBGridEh* grid = Grid())
            grid->RowDetailPanel()->SetHeight(p.Y - FDownHeightOffset);
        return;
    }
    TCustomControl::MouseMove(Shift, X, Y);
}

void TRowDetailPanelControlEh::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (FSizing) {
        FSizing = false;
        SetMouseCapture(false);
        return;
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

// Succeeds only when the window belongs to a grid that can take the focus.
bool TRowDetailPanelControlEh::FocusGrid()
{
    TCustomDBGridEh* grid = Grid();
    if (!grid || !grid->CanFocus())
        return false;
    grid->SetFocus();
    return true;
}

void TRowDetailPanelControlEh::KeyDown(Word& Key, TShiftState Shift)
{
    // The base handler runs first, so OnKeyDown sees Ctrl+Up before it is consumed.
    TCustomControl::KeyDown(Key, Shift);
    if (Key == VK_UP && Shift.Contains(ssCtrl) && FocusGrid())
        Key = 0;
}

void TRowDetailPanelControlEh::CMChildKey(TMessage& M)
{
    // Ctrl+Up leaves the panel from any control on it, a nested grid included.
    M.Result = 0;
    // The message carries only the key, so the modifier state is read directly; a negative value
    // means the key is down. Ctrl+Up with Shift or Alt also held is passed on.
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool others = GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_MENU) < 0;
    // Keys from the window itself are skipped here because KeyDown handles them.
    if (M.WParam == VK_UP && ctrl && !others && reinterpret_cast<TControl*>(M.LParam) != this && FocusGrid())
        M.Result = 1;
}

void TRowDetailPanelControlEh::WMContextMenu(TMessage& M)
{
    // Without the parent's menu the request ends here.
    if (!FParentPopupMenu && !PopupMenu()) {
        M.Result = 1;
        return;
    }
    TCustomControl::WMContextMenu(M);
}

// ============================================================================================
// The grid's part
// ============================================================================================

namespace {

// The grid column of the first visible data column (-1 when none shows).
int FirstVisibleRawColumn(TCustomDBGridEh* Grid)
{
    // The data column's index is turned into the grid's raw column, counting the indicator and the
    // fixed columns.
    TColumnEh* column = Grid->FirstVisibleColumn();
    return column ? Grid->DataToRawColumn(column->Index()) : -1;
}

}  // namespace

int TCustomDBGridEh::RowDetailGlyphAreaWidth() const
{
    // The glyph strip takes room in the rows only while the panel is Active.
    return FRowDetailPanel && FRowDetailPanel->Active() ? RowDetailGlyphWidthEh : 0;
}

bool TCustomDBGridEh::RowHasDetailPanel()
{
    // The event is asked only when the panel is Active and may clear the flag for the record being
    // read. That is the current record, or the record made current by InstantReadRecordEnter.
    bool has = FRowDetailPanel->Active();
    if (has && OnCheckRowHaveDetailPanel.Assigned())
        OnCheckRowHaveDetailPanel(this, has);
    return has;
}

int TCustomDBGridEh::RowDetailPanelExtraHeight(int DataRow)
{
    // Only the current row gets the extra height. For example, with TopDataOffset 1, data row 3 is
    // grid row 4. The window's laid-out height is preferred because it is already clamped to the
    // room available.
    if (!FRowDetailPanel->Active() || !FRowDetailPanel->Visible() || DataRow + TopDataOffset() != Row())
        return 0;
    return FRowDetailControl ? FRowDetailControl->Height() : FRowDetailPanel->Height();
}

void TCustomDBGridEh::HideRowDetailPanel()
{
    if (FRowDetailPanel && FRowDetailPanel->Visible())
        FRowDetailPanel->SetVisible(false);
}

void TCustomDBGridEh::CheckRowDetailPanelRecord()
{
    if (!FRowDetailPanel->Visible() || !DataLink()->Active())
        return;
    TDataSet* ds = DataLink()->DataSet();
    // The panel closes when the dataset empties or its current record is no longer the one the
    // panel was opened on.
    if (ds->IsEmpty() || ds->CompareBookmarks(ds->Bookmark(), FRowDetailBookmark) != 0)
        FRowDetailPanel->SetVisible(false);
}

void TCustomDBGridEh::UpdateRowDetailPanelControl()
{
    TRowDetailPanelControlEh* window = FRowDetailControl;
    if (!window)
        return;
    const int firstRaw = FirstVisibleRawColumn(this);
    // At design time the window shows whenever the panel is Active, so controls can be placed on
    // it.
    const bool open = FRowDetailPanel->Active() && (FRowDetailPanel->Visible() || Designing());
    bool show = false;
    TRect rowRect(0, 0, 0, 0);
    int rowDataHeight = 0;
    if (open && HandleAllocated() && firstRaw >= 0 && Row() >= TopDataOffset() && Row() < RowCount()) {
        window->SetVertSizing(FRowDetailPanel->VertSizing());
        window->SetSizingBarHeight(FRowDetailPanel->SizingBarHeight());
        window->SetSizingBarBeveled(FRowDetailPanel->SizingBarBeveled());
        window->SetHeightConstraints(FRowDetailPanel->MinHeight(), FRowDetailPanel->MaxHeight());
        // With frozen columns the window starts at the first scrollable column; otherwise it
        // starts at the first visible data column.
        const int startRaw = FrozenColCount() > 0 ? FixedColCount() : firstRaw;
        rowRect = CalcCellRangeRect(TGridRect{startRaw, Row(), startRaw, Row()}, false);
        rowDataHeight = GetDataRowHeight(Row() - TopDataOffset());
        // The current row must lie between the top row and the last visible row; a scrolled-away
        // row hides the window.
        const int lastRow = VertAxis()->RolLastVisCel() + FixedRowCount();
        show = Row() >= TopRow() && Row() <= lastRow && rowRect.Bottom > rowRect.Top;
    }
    if (show) {
        const int top = rowRect.Top + rowDataHeight;
        const int areaStart = HorzAxis()->FixedBoundary();
        const int areaStop = HorzAxis()->ContraStart();
        int treeArea = 0;
        // In a tree list the window starts past the current record's tree indent, read with that
        // record made current for the moment.
        if (HasIntMemTable() && IntMemTable()->GetViewAsTreeList() && DataRowsReadable()) {
            InstantReadRecordEnter(Row() - TopDataOffset());
            auto leave = Finally([this] { InstantReadRecordLeave(); });
            treeArea = GetCellTreeElmentsAreaWidth();
        }
        const int offset = treeArea + (rowRect.Left - areaStart) + FirstColumnLeadWidth();
        // Example: area 30..630, row left at 30, no tree indent, lead width 20. The offset is 20
        // and the room 580. Width 0 gives 580 minus the grid line width; Width 700 gives 580.
        const int room = std::max(0, areaStop - areaStart - offset);
        int width;
        if (FRowDetailPanel->Width() > 0)
            width = std::min(FRowDetailPanel->Width(), room);
        else
            width = std::max(0, room - GridLineWidth());
        // A panel higher than the room under its row takes what the row gets once scrolled to
        // the top of the rows: the grid then scrolls the row up to show the panel whole.
        const int roomDown = std::max(0, VertAxis()->ContraStart() - top);
        const int roomAtTop = std::max(0, VertAxis()->ContraStart() - VertAxis()->FixedBoundary() - rowDataHeight);
        // Example: ContraStart 400, fixed boundary 20, data row height 20, window top 300.
        // roomDown is 100 and roomAtTop 360. Height 120 stays 120, and showing the panel scrolls
        // it into view; Height 500 becomes 360; Height 0 becomes 100.
        int height = FRowDetailPanel->Height();
        if (height == 0)
            height = roomDown;
        else if (height > roomAtTop)
            height = roomAtTop;
        int left = areaStart + offset;
        if (UseRightToLeftAlignment())
            left = ClientWidth() - left - width;
        // The settings are copied to the window on each update; unchanged values are no-ops in the
        // window's setters.
        window->SetBorderStyle(FRowDetailPanel->BorderStyle());
        window->SetBevelEdges(FRowDetailPanel->BevelEdges());
        window->SetBevelInner(FRowDetailPanel->BevelInner());
        window->SetBevelOuter(FRowDetailPanel->BevelOuter());
        window->SetBevelKind(FRowDetailPanel->BevelKind());
        window->SetBevelWidth(FRowDetailPanel->BevelWidth());
        window->SetColor(FRowDetailPanel->Color());
        window->SetParentPopupMenu(FRowDetailPanel->ParentPopupMenu());
        window->SetBounds(left, top, width, height);
        window->SetVisible(true);
    } else {
        window->SetVisible(false);
        // At design time an inactive panel's window is also shrunk to nothing.
        if (Designing() && !FRowDetailPanel->Active())
            window->SetBounds(0, 0, 0, 0);
    }
    // The current row's height is recomputed so that it takes in or drops the panel's extra
    // height. This is skipped while the whole grid is being rebuilt.
    if (!FWholeGridChanged && Row() >= TopDataOffset() && Row() < RowCount())
        UpdateDataRowHeight(Row() - TopDataOffset());
}

void TCustomDBGridEh::RowDetailPanelLayoutChanged()
{
    if (FRowDetailPanel->Visible())
        UpdateRowDetailPanelControl();
}

int TCustomDBGridEh::DrawRowDetailGlyph(int DataRow, const TRect& ARect, TGridDrawState State)
{
    TCanvas* c = Canvas();
    TColor color = c->Brush()->GetColor();
    // On selected cells the style's highlight colour fills the glyph box, so the box matches the
    // cell background.
    if (State.Contains(gdSelected) && FStyle)
        FStyle->HighlightDataCellColor(this, Col(), DataRow + TopDataOffset(), RawToDataColumn(Col()), DataRow,
                                       QString(), State, false, color, nullptr);
    TRect box(ARect.Left, ARect.Top, std::min(ARect.Right, ARect.Left + RowDetailGlyphWidthEh), ARect.Bottom);
    c->Brush()->SetColor(color);
    c->FillRect(box);
    const bool open = FRowDetailPanel->Visible() && DataRow + TopDataOffset() == Row();
    const int dotPhase = (DefaultRowHeight() % 2 != 0 && TopRow() % 2 != 0) ? 1 : 0;
    // One glyph kind marks the open panel of the current row and another every closed one. The
    // phase argument is 1 only when both the default row height and TopRow are odd.
    DrawTreeViewGlyph(c, box, open ? 3 : 7, dotPhase, 1, 1, UseRightToLeftAlignment(), true,
                      TreeViewParams()->GetActualGlyphStyle());
    return RowDetailGlyphWidthEh;
}

// Returns the width used. Rows without a panel still get a blank strip in the current brush, so
// their text lines up with the rows that have a glyph.
int TCustomDBGridEh::DrawRowDetailStrip(int DataRow, const TRect& ARect, TGridDrawState State)
{
    if (RowDetailGlyphAreaWidth() == 0)
        return 0;
    if (RowHasDetailPanel())
        return DrawRowDetailGlyph(DataRow, ARect, State);
    const TRect box(ARect.Left, ARect.Top, std::min(ARect.Right, ARect.Left + RowDetailGlyphWidthEh), ARect.Bottom);
    Canvas()->FillRect(box);
    return RowDetailGlyphWidthEh;
}

void TCustomDBGridEh::DrawRowDetailArea(int ACol, TRect& ARect)
{
    const int dataRow = Row() - TopDataOffset();
    const int extra = RowDetailPanelExtraHeight(dataRow);
    // Nothing is drawn when there is no extra height, or when the cell is no taller than the panel
    // band.
    if (extra <= 0 || ARect.Height() <= extra)
        return;
    const TRect below(ARect.Left, ARect.Bottom - extra, ARect.Right, ARect.Bottom);
    TBrush* brush = Canvas()->Brush();
    const TColor old = brush->GetColor();
    // The band under the row is painted in the grid's colour; the panel window covers it.
    brush->SetColor(InternalColor());
    brush->SetStyle(bsSolid);
    Canvas()->FillRect(below);
    brush->SetColor(old);
    // The cells that start with the group indent: the first column's, or every panel's.
    const bool indented = RowPanelActive() ? ACol >= IndicatorOffset() && ACol < ColCount()
                                           : ACol == FirstVisibleRawColumn(this);
    if (FExtraFirstColumnWidth > 0 && indented)
        if (TGroupDataTreeNodeEh* node = GroupDataNodeOfRow(dataRow); node && node->NodeType() == dntDataSetRecordEh)
            DrawGroupIndentPart(dataRow, node, below, true);
    // The caller then draws the cell content only in the row's data part.
    ARect.Bottom -= extra;
}

bool TCustomDBGridEh::IsRowDetailGlyphClick(TMouseButton, TShiftState, int X, int Y)
{
    // Only data cells of dataset records qualify. Titles, the indicator, footers and group rows
    // return false before the geometry check.
    const TGridCoord cell = MouseCoord(X, Y);
    if (cell.X < 0 || cell.Y < 0)
        return false;
    TCellAreaHorzTypeEh horz;
    TCellAreaVertTypeEh vert;
    int dataCol = 0, dataRow = 0;
    GetCellType(cell.X, cell.Y, horz, vert, dataCol, dataRow);
    if (horz != hctDataEh || vert != vctDataEh)
        return false;
    // Group rows and group footers have no panel.
    if (GroupingRowsShown()) {
        TGroupDataTreeNodeEh* node = GroupDataNodeOfRow(dataRow);
        if (!node || node->NodeType() != dntDataSetRecordEh)
            return false;
    }
    return IsPointInRowDetailGlyph(X, Y);
}

bool TCustomDBGridEh::IsPointInRowDetailGlyph(int X, int Y)
{
    if (!FRowDetailPanel->Active())
        return false;
    const TGridCoord cell = MouseCoord(X, Y);
    // Only the first visible data column holds the glyph, and only data rows count.
    if (cell.X < 0 || cell.X != FirstVisibleRawColumn(this) || cell.Y < TopDataOffset() || cell.Y >= RowCount())
        return false;
    const int dataRow = cell.Y - TopDataOffset();
    bool has = false;
    int treeArea = 0;
    // The row's record is made current only for the check, so the event and the tree indent see
    // that row and not the grid's current record.
    if (DataLink()->Active() && DataRowsReadable() && dataRow < InstantReadRecordCount()) {
        InstantReadRecordEnter(dataRow);
        auto leave = Finally([this] { InstantReadRecordLeave(); });
        has = RowHasDetailPanel();
        treeArea = GetCellTreeElmentsAreaWidth();
    }
    if (!has)
        return false;
    // Outside row panel mode the glyph also sits past the extra first column width.
    if (!RowPanelActive())
        treeArea += ExtraFirstColumnWidth();
    const TRect r = CalcCellRangeRect(TGridRect{cell.X, cell.Y, cell.X, cell.Y}, false);
    const int distance = UseRightToLeftAlignment() ? r.Right - 1 - X : X - r.Left;
    // Measured from the cell's right edge in right-to-left mode. With the left edge at 30 and an
    // indent of 16, X hits from 46 up to, but not including, 46 plus the glyph width.
    return distance >= treeArea && distance < treeArea + RowDetailGlyphWidthEh;
}

int TCustomDBGridEh::MoveBy(int Distance)
{
    if (DataLink()->Active()) {
        // Moving is refused, returning 0, when a handler vetoes hiding the open panel.
        HideRowDetailPanel();
        if (FRowDetailPanel->Visible())
            return 0;
    }
    if (GroupingRowsShown())
        return DataGroupMoveBy(Distance, false);
    return DataLink()->MoveBy(Distance);
}

bool TCustomDBGridEh::FocusRowDetailPanel()
{
    TRowDetailPanelControlEh* window = FRowDetailControl;
    if (!window || !FRowDetailPanel->Visible() || !window->Visible())
        return false;
    TWinControl* target = nullptr;
    // ActiveControl is used only at run time, outside loading. Otherwise the first tab stop in the
    // window's tab order that can take focus gets it.
    if (FRowDetailPanel->ActiveControl() && !IsLoading() && !Designing())
        target = FRowDetailPanel->ActiveControl();
    if (!target) {
        std::vector<TWinControl*> order;
        window->GetTabOrderList(order);
        for (TWinControl* c : order)
            if (c->TabStop() && c->CanFocus()) {
                target = c;
                break;
            }
    }
    if (!target || !target->CanFocus())
        return false;
    target->SetFocus();
    return true;
}

bool TCustomDBGridEh::RowDetailGlyphMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // A true result means the click was consumed, including cases where nothing changed.
    if (Button != mbLeft || !IsRowDetailGlyphClick(Button, Shift, X, Y))
        return false;
    const TGridCoord cell = MouseCoord(X, Y);
    // A click on another row's glyph first closes the open panel (a veto stops here), moves to
    // that row, and opens the panel only if the move landed on it.
    if (cell.Y != Row()) {
        HideRowDetailPanel();
        if (FRowDetailPanel->Visible())
            return true;
        if (GroupingRowsShown())
            DataGroupMoveBy(cell.Y - Row(), false);
        else
            DataLink()->MoveBy(cell.Y - Row());
        if (cell.Y != Row())
            return true;
        FRowDetailPanel->SetVisible(true);
        return true;
    }
    // A click on the current row's glyph toggles the panel.
    FRowDetailPanel->SetVisible(!FRowDetailPanel->Visible());
    return true;
}

void TCustomDBGridEh::RowDetailPanelKeyDown(Word& Key, TShiftState Shift)
{
    if (!FRowDetailPanel->Active() || !DataLink()->Active() || DataLink()->DataSet()->IsEmpty())
        return;
    // The keys do nothing in tree-list view or on group rows.
    if (HasIntMemTable() && IntMemTable()->GetViewAsTreeList())
        return;
    if (GroupingRowsShown() && (!CurGroupDataNode() || CurGroupDataNode()->NodeType() != dntDataSetRecordEh))
        return;
    const bool ctrl = Shift.Contains(ssCtrl);
    const bool plain = !ctrl && !Shift.Contains(ssShift) && !Shift.Contains(ssAlt);
    switch (Key) {
    case VK_MULTIPLY:
    case VK_ADD:
    case VK_SUBTRACT: {
        if (!plain || !RowHasDetailPanel())
            return;
        // With no modifiers: Multiply toggles, Add opens and Subtract closes, and only on a row
        // that has a panel.
        const bool open = Key == VK_MULTIPLY ? !FRowDetailPanel->Visible() : Key == VK_ADD;
        FRowDetailPanel->SetVisible(open);
        Key = 0;
        return;
    }
    case VK_DOWN:
        // Ctrl+Down opens the panel and moves focus into it. Plain Down enters an open panel only
        // when something in it takes focus; otherwise the key is left for normal navigation.
        if (ctrl && !Shift.Contains(ssShift) && RowHasDetailPanel()) {
            FRowDetailPanel->SetVisible(true);
            FocusRowDetailPanel();
            Key = 0;
        } else if (plain && FRowDetailPanel->Visible() && FocusRowDetailPanel()) {
            Key = 0;
        }
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------- streaming

void TCustomDBGridEh::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    TCustomDBAxisGridEh::GetChildren(Proc, Root);
    // The window is streamed as the grid's child, so the controls on it are saved with the form.
    if (FRowDetailControl)
        Proc(FRowDetailControl);
}

void TCustomDBGridEh::ReadState(TReader* Reader)
{
    // The stream's detail window is the one the grid already has.
    auto savedCreate = Reader->OnCreateComponent;
    // The reader's original hook comes back even if reading raises.
    auto restore = Finally([&] { Reader->OnCreateComponent = savedCreate; });
    Reader->OnCreateComponent = [this, savedCreate](TReader* R, TComponentClass Class, TComponent*& Component) {
        // Any window class derived from the panel window maps onto the grid's existing window
        // instead of a new one. Other classes go to the original hook.
        if (Class && Class->InheritsFrom(&TRowDetailPanelControlEh::StaticClassInfo()) && FRowDetailControl) {
            Component = FRowDetailControl;
            return;
        }
        if (savedCreate)
            savedCreate(R, Class, Component);
    };
    TCustomDBAxisGridEh::ReadState(Reader);
}
