// The drop-down data grid: a lookup grid in a top-most tool window that never takes the focus.
#include "DBLookupGridsEh.h"

#include "components/foundation/ToolCtrlsEh.h"
#include "platform/rtl/Guards.h"
#include "platform/winapi/Windows.h"

#include <algorithm>

DOV_PUBLISHED(TPopupDataGridEh)
{
}

TPopupDataGridEh::TPopupDataGridEh(TComponent* AOwner) : TDBLookupGridEh(AOwner) { FPopup = true; }

// The base AfterConstruction runs first, so hints and the always-shown size grip are set over
// whatever it leaves.
void TPopupDataGridEh::AfterConstruction()
{
    TDBLookupGridEh::AfterConstruction();
    SetShowHint(true);
    TCustomDBGridEh::SetSizeGripAlwaysShow(true);
}

// The grid becomes a top-level popup instead of a child, and leaves the tab order. Without Ctl3D
// it gets a flat system border; with Ctl3D, PaintBorder draws its raised edge.
void TPopupDataGridEh::CreateParams(TCreateParams& Params)
{
    TDBLookupGridEh::CreateParams(Params);
    Params.Style &= ~(WS_CHILD | WS_TABSTOP);
    Params.Style |= WS_POPUP;
    if (!FCtl3D)
        Params.Style |= WS_BORDER;
    // shown under an edit that keeps the focus
    Params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
}

// Style bits are read only when the window is created, so a change on a live window needs
// RecreateWnd. An unchanged value recreates nothing.
void TPopupDataGridEh::SetCtl3D(bool Value)
{
    if (FCtl3D == Value)
        return;
    FCtl3D = Value;
    if (HandleAllocated())
        RecreateWnd();
}

void TPopupDataGridEh::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    // Refusing activation and skipping the base handler keeps the focus on the edit below the
    // list.
    case WM_MOUSEACTIVATE:
        Message.Result = MA_NOACTIVATE;
        return;
    case CM_CANCELMODE:
        // A press anywhere but on the list or the control that owns it closes it, taking
        // nothing. A list without an owning control (a column's) is closed by its editor.
        if (Visible() && dynamic_cast<TControl*>(Owner()) &&
            !PressBelongsToList(reinterpret_cast<TControl*>(Message.LParam)) && OnMouseCloseUp)
            OnMouseCloseUp(this, false);
        break;
    case WM_SIZEGRIPNOTIFY_EH:
        // Only the placement notice comes by this number; the deferred layout has its own.
        SetSizeGripPostion(MovedSizeGripPosition(SizeGripPostion(), TSizeGripChangePosition(Message.WParam)));
        // The grip notice is fully handled here: the moved position comes from WParam, and the
        // base handler is skipped.
        return;
    default:
        break;
    }
    TDBLookupGridEh::WndProc(Message);
}

// The base border is painted first, then a raised outer edge over the whole window rectangle. A
// null DC, no Ctl3D, no drawn border width or an active custom style leave only the base painting.
void TPopupDataGridEh::PaintBorder(HDC WindowDC)
{
    TDBLookupGridEh::PaintBorder(WindowDC);
    if (!WindowDC || !FCtl3D || BorderWidthDrawn() <= 0 || (Style() && Style()->IsCustomStyleActive()))
        return;
    TRect r(0, 0, Width(), Height());
    DrawEdge(WindowDC, r, BDR_RAISEDOUTER, BF_RECT);
}

// Walks up the parent chain from the pressed control. Reaching this grid or its owning control
// counts as the list's own press; a null target yields false.
bool TPopupDataGridEh::PressBelongsToList(TControl* Target) const
{
    const auto* owner = dynamic_cast<const TControl*>(Owner());
    for (const TControl* c = Target; c; c = c->Parent())
        if (c == this || c == owner)
            return true;
    return false;
}

// Outside loading and destruction the size is clamped. Width is at least two scroll-bar widths (34
// pixels for a bar 17 wide). Height is at least border, one data row, the special row and titles.
void TPopupDataGridEh::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    int w = AWidth;
    int h = AHeight;
    if (!ComponentState().Contains(csLoading) && !ComponentState().Contains(csDestroying)) {
        w = std::max(w, 2 * GetSystemMetrics(SM_CXVSCROLL));
        h = std::max(h, GetBorderHeight() + GetLookupDataRowHeight() + GetSpecRowHeight() + TitleHeight());
    }
    // Compared before the base call, which changes Width and Height.
    const bool sized = w != Width() || h != Height();
    TDBLookupGridEh::SetBounds(ALeft, ATop, w, h);
    if (sized)
        FSizeGripResized = true;
}

void TPopupDataGridEh::Resize()
{
    FSizeGripResized = true;
    TDBLookupGridEh::Resize();
    Invalidate();
}

void TPopupDataGridEh::KeyValueChanged()
{
    TDBLookupGridEh::KeyValueChanged();
    // Fires only while KeyDown, MouseDown or MouseMove is running, so key values set by code raise
    // no OnUserKeyValueChange.
    if (FUserKeyValueChanged && OnUserKeyValueChange)
        OnUserKeyValueChange(this);
}

void TPopupDataGridEh::ColumnMoved(int FromIndex, int ToIndex)
{
    TDBLookupGridEh::ColumnMoved(FromIndex, ToIndex);
    // the owner keeps the new column order once the list closes
    if (FOnColumnMoved)
        FOnColumnMoved(this, RawToDataColumn(FromIndex), RawToDataColumn(ToIndex));
}

void TPopupDataGridEh::KeyDown(Word& Key, TShiftState Shift)
{
    // Restoring the saved value rather than clearing it keeps an outer call's flag intact, in
    // nested calls and on exceptions.
    const bool was = FUserKeyValueChanged;
    FUserKeyValueChanged = true;
    auto reset = Finally([&] { FUserKeyValueChanged = was; });
    TDBLookupGridEh::KeyDown(Key, Shift);
}

void TPopupDataGridEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    const bool was = FUserKeyValueChanged;
    FUserKeyValueChanged = true;
    auto reset = Finally([&] { FUserKeyValueChanged = was; });
    FKeySelection = true;
    TDBLookupGridEh::MouseDown(Button, Shift, X, Y);
    // A press on the grid's own areas (titles, grip, scroll bars) chooses nothing.
    if (!FTracking)
        FKeySelection = false;
}

void TPopupDataGridEh::MouseMove(TShiftState Shift, int X, int Y)
{
    const bool was = FUserKeyValueChanged;
    FUserKeyValueChanged = true;
    auto reset = Finally([&] { FUserKeyValueChanged = was; });
    // Hot tracking: with no button held and no tracking drag, on an editable key, inside the
    // client area and in normal state, the record under the pointer becomes current before the
    // base handler sees the move.
    const bool buttonUp = !Shift.Contains(ssLeft) && !Shift.Contains(ssRight) && !Shift.Contains(ssMiddle);
    if (buttonUp && !FTracking && !FReadOnly && CanModifyKey() && X >= 0 && Y >= 0 && X < ClientWidth() &&
        Y < ClientHeight() && DBGridEhState() == dgsNormal)
        SelectRecordAtPoint(X, Y);
    TDBLookupGridEh::MouseMove(Shift, X, Y);
}

void TPopupDataGridEh::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // Read before the base call. A release that ends a non-normal grid state closes nothing.
    const bool normal = DBGridEhState() == dgsNormal;
    TDBLookupGridEh::MouseUp(Button, Shift, X, Y);
    if (!normal || !FKeySelection)
        return;
    FKeySelection = false;
    // A release beyond the window closes the list without taking a value. Inside, only a release
    // over the data rows and left of the client edge takes one; titles and other areas leave the
    // list open.
    const bool outside = X < 0 || Y < 0 || X >= Width() || Y >= Height();
    if (outside) {
        if (OnMouseCloseUp)
            OnMouseCloseUp(this, false);
        return;
    }
    const TRect data = DataRect();
    if (Y >= data.Top && Y < data.Bottom && X < ClientWidth() && OnMouseCloseUp)
        OnMouseCloseUp(this, true);
}

void TPopupDataGridEh::ResetHighlightSubstr(const QString& Text)
{
    FHighlightText = Text;
    FHighlightColor = Text.isEmpty() ? clNone : TColor(RGB(255, 255, 150));
    Invalidate();
}

void TPopupDataGridEh::DoDrawColumnCell(const TRect& Rect, int DataCol, TColumnEh* Column, TGridDrawState State)
{
    // Only the first visible column gets the highlight, drawn before the base drawing. Without a
    // Style, the horizontal margin is 3.
    if (!FHighlightText.isEmpty() && Column && Column == FirstVisibleColumn()) {
        // Painted where the cell's own text lies: the same margins the cell text was written with.
        TColCellParamsEh* params = DataCellParams();
        const int horzOffs = Style() ? Style()->GetDataCellHorzOffset(this, Column) : 3;
        const int vertOffs =
            DataCellVertOffsetEh(horzOffs, Flat(), false, StdDefaultTextHeight() >= StdDefaultRowHeight() - 1);
        WriteTextHighlightedRTL(Canvas(), Rect, horzOffs, vertOffs, params->FText, params->FAlignment, false, false,
                                FHighlightText, true, FHighlightColor, Column->UseRightToLeftAlignment());
    }
    TDBLookupGridEh::DoDrawColumnCell(Rect, DataCol, Column, State);
}

TGridAxisBarsEh* TPopupDataGridEh::ListColumns() { return AxisBars(); }

TAxisBarDefValuesEh* TPopupDataGridEh::ListColumnDefValues() { return AxisBarDefValues(); }

// For " Name ;;Code", index 1 gives "Code". An index out of range gives an empty string.
QString TPopupDataGridEh::ListFieldName(int Index)
{
    const QStringList names = ListField().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return Index >= 0 && Index < names.size() ? names[Index].trimmed() : QString();
}

void TPopupDataGridEh::SetOnMouseCloseUp(const TDataListMouseCloseUpEventEh& Value)
{
    OnMouseCloseUp = Value;
}

// ---------------------------------------------------------------- unit

namespace {

// Created hidden and without an owner, so only the editor using it closes it on a press elsewhere.
ILookupListGridEh* MakeBarDataList()
{
    auto* list = Create<TPopupDataGridEh>(nullptr);
    list->SetVisible(false);
    return list;
}

}  // namespace

void DBLookupGridsEhUnitStartUp() { SetAxisBarDataListFactoryEh(&MakeBarDataList); }
