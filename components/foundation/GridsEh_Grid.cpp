// The base grid's structure: construction, counts, current cell and anchor, options,
// cell rectangles, locks, draw style and the default virtual operations.
#include "GridsEh.h"
#include "platform/rtl/Guards.h"

#include "GridToolCtrlsEh.h"
#include "platform/rtl/Filer.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Themes.h"
#include "platform/winapi/WinUser.h"

#include <algorithm>
#include <climits>

DOV_PUBLISHED(TCustomGridEh)
{
    // The published defaults: the grid's own colour defaults to clWindow and TabStop defaults to
    // true.
    PublishOwnColor(P, clWindow);
    P.Restate("TabStop").Default(true);
}

TCustomGridEh::TCustomGridEh(TComponent* AOwner) : TCustomControlEh(AOwner)
{
    ControlStyle = TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks, csGestures, csNeedsBorderPaint};
    // The axes are made first, because the width, height and count setters below work through
    // them.
    FHorzAxis = std::make_unique<TGridAxisDataEh>(this);
    FVertAxis = std::make_unique<TGridAxisDataEh>(this);
    FScrollBarSize = GetSystemMetrics(SM_CYHSCROLL);
    SetDefaultColWidth(50);
    SetDefaultRowHeight(20);
    FCanEditModify = true;
    FOptions = TGridOptionsEh{goFixedVertLineEh, goFixedHorzLineEh, goVertLineEh, goHorzLineEh,
                              goDrawFocusSelectedEh, goRowSizingEh, goColSizingEh, goRowMovingEh,
                              goColMovingEh, goEditingEh, goContraVertBoundaryLineEh, goContraHorzBoundaryLineEh};
    // These sizing and moving options come on in addition while the grid is being designed.
    FDesignOptionsBoost = TGridOptionsEh{goRowSizingEh, goColSizingEh, goColMovingEh};
    FGridLineWidth = 1;
    FFixedColor = clBtnFace;
    FBorderStyle = bsSingle;
    FEditorMode = false;
    FColor = clWindow;
    FParentColor = false;
    FTabStop = true;
    FFixedLineColor = clBlack;
    FOutBoundaryData = std::make_unique<TGridOutBoundaryDataEh>(this);
    FSizeGripPostion = sgpBottomRight;
    SetRolColCount(5);
    SetRolRowCount(5);
    SetFixedColCount(1);
    SetFixedRowCount(1);
    // The starting size is the column count times the default width, and the row count times the
    // default height.
    FWidth = ColCount() * DefaultColWidth();
    FHeight = RowCount() * DefaultRowHeight();
    FSelectionDrawParams = std::make_unique<TGridSelectionDrawParamsEh>(this);
}

// The parts a descendant may replace come from the factories here, once its own constructor
// has run; the grid lays itself out only after that.
void TCustomGridEh::AfterConstruction()
{
    TCustomControlEh::AfterConstruction();
    // The factories are virtual and are called here, not in the constructor, so a descendant's
    // overrides apply.
    UseDefaultDrawStyle();
    FHorzScrollBar.reset(CreateScrollBar(sbHorizontal));
    FVertScrollBar.reset(CreateScrollBar(sbVertical));
    FGridLineColors.reset(CreateGridLineColors());
    FOldHotTrackSpot.reset(CreateHotTrackSpot());
    FNewHotTrackSpot.reset(CreateHotTrackSpot());
    FBackgroundData.reset(CreateBackgroundData());

    FHorzScrollBarPanelControl = CreateHorzScrollBarPanel();
    FHorzScrollBarPanelControl->SetName(QStringLiteral("HorzScrollBarPanelControl"));
    FHorzScrollBarPanelControl->SetParent(this);
    FVertScrollBarPanelControl = CreateVertScrollBarPanel();
    FVertScrollBarPanelControl->SetName(QStringLiteral("VertScrollBarPanelControl"));
    FVertScrollBarPanelControl->SetParent(this);
    FCornerScrollBarPanelControl = CreateCornerPanel();
    FCornerScrollBarPanelControl->SetName(QStringLiteral("CornerScrollBarPanelControl"));
    FCornerScrollBarPanelControl->SetParent(this);
    FExtraSizeGripControl = Create<TSizeGripPanelEh>(this);
    FExtraSizeGripControl->SetGripActiveStatus(gasNeverEh);
    FExtraSizeGripControl->SetVisible(false);
    FExtraSizeGripControl->SetParent(this);

    // FConstructed is set last. Until then UpdateEditor returns early and UseDefaultDrawStyle does
    // not signal a style change; UpdateBoundaries then lays out the finished grid.
    FConstructed = true;
    UpdateBoundaries();
}

TGridScrollBarEh* TCustomGridEh::CreateScrollBar(TScrollBarKind AKind)
{
    return new TGridScrollBarEh(this, AKind);
}

TGridScrollBarPanelControlEh* TCustomGridEh::CreateHorzScrollBarPanel()
{
    return Create<TGridScrollBarPanelControlEh>(this, sbHorizontal);
}

TGridScrollBarPanelControlEh* TCustomGridEh::CreateVertScrollBarPanel()
{
    return Create<TGridScrollBarPanelControlEh>(this, sbVertical);
}

TSizeGripPanelEh* TCustomGridEh::CreateCornerPanel()
{
    return Create<TSizeGripPanelEh>(this);
}

void TCustomGridEh::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    // Children the grid owns itself (panels, size grip) are left out, so only controls owned
    // elsewhere are reported.
    TCustomControlEh::GetChildren(
        [this, &Proc](TComponent* Child) {
            if (Child->Owner() != this)
                Proc(Child);
        },
        Root);
}

TCustomGridEh::~TCustomGridEh()
{
    // Clearing FConstructed first makes UpdateEditor return at once during teardown.
    FConstructed = false;
    // The grid stops listening before the style pointer is dropped, so the style no longer
    // notifies it.
    if (FDrawStyle)
        FDrawStyle->RemoveChangeNotification(this);
    FDrawStyle = nullptr;
    // A sizing or moving line still showing is taken down.
    if (FGridState != gsNormalEh)
        HideMoveLine();
    delete FInplaceEdit;
    FInplaceEdit = nullptr;
    delete FSizingLineControl;
    FSizingLineControl = nullptr;
    delete FHorzScrollBarPanelControl;
    delete FVertScrollBarPanelControl;
    delete FCornerScrollBarPanelControl;
    delete FExtraSizeGripControl;
    FHorzScrollBarPanelControl = FVertScrollBarPanelControl = nullptr;
    FCornerScrollBarPanelControl = FExtraSizeGripControl = nullptr;
    FSelectionDrawParams.reset();
    FOutBoundaryData.reset();
    FGridLineColors.reset();
    FOldHotTrackSpot.reset();
    FNewHotTrackSpot.reset();
    // The axes and settings stay until the control is gone: the window layer may still ask
    // for the client geometry while it is being torn down.
    DestroyHandle();
    FHorzAxis.reset();
    FVertAxis.reset();
    FHorzScrollBar.reset();
    FVertScrollBar.reset();
    FBackgroundData.reset();
}

void TCustomGridEh::RaiseIndexError(const char* Msg)
{
    // Every index check in the grid reports through this exception type.
    throw EInvalidGridOperationEh(QString::fromLatin1(Msg));
}

// ---------------------------------------------------------------- counts

void TCustomGridEh::SetFixedColCount(int Value)
{
    // Setting the same count again does nothing, and a negative count throws. After the change the
    // current cell is pulled back into the valid range and the layout is redone.
    if (Value == FixedColCount())
        return;
    if (Value < 0)
        throw Exception(QStringLiteral("RolColCount can be less then 0"));
    FHorzAxis->SetFixedCelCountInternal(Value, DefaultColWidth());
    ClampCurrentCell();
    UpdateBoundaries();
}

void TCustomGridEh::SetFixedRowCount(int Value)
{
    if (Value == FixedRowCount())
        return;
    if (Value < 0)
        throw Exception(QStringLiteral("RolRowCount can be less then 0"));
    FVertAxis->SetFixedCelCountInternal(Value, DefaultRowHeight());
    ClampCurrentCell();
    UpdateBoundaries();
}

void TCustomGridEh::SetLeftCol(int Value)
{
    // Only a rolling column can be the left one. With one fixed column, Value 3 means rolling
    // index 2, whose start position becomes the scroll position.
    if (Value < FixedColCount() || Value >= ColCount())
        RaiseIndexError("Grid index out of range");
    int64_t pos = FHorzAxis->RolLocCelPosArr(Value - FixedColCount());
    // By pixels the view ends where the last column meets the edge; a start past that would
    // show an empty band until the next layout pulls the view back with a jump.
    if (HorzSmoothStep())
        pos = FHorzAxis->CheckRolStartVisPos(pos);
    FHorzAxis->SetRolStartVisPos(pos);
}

void TCustomGridEh::SetTopRow(int Value)
{
    if (Value < FixedRowCount() || Value >= RowCount())
        RaiseIndexError("Grid index out of range");
    // This works like SetLeftCol but without the pixel clamp.
    FVertAxis->SetRolStartVisPos(FVertAxis->RolLocCelPosArr(Value - FixedRowCount()));
}

void TCustomGridEh::SafeSetTopRow(int ARow)
{
    // Unlike SetTopRow this does no range check here; the axis scrolls to the rolling row by
    // pixels.
    FVertAxis->SafeSetRolStartVisCel(ARow - FixedRowCount(), sstByPixelEh);
}

void TCustomGridEh::DeleteCol(int ACol)
{
    // Only a rolling column can go, and never the last one.
    if (ACol < FixedColCount() || ACol >= ColCount() || GetRolColCount() <= 1)
        RaiseIndexError("Grid index out of range");
    // Text typed into a cell that goes goes with it, into no other cell.
    const bool editorsCellGoes = FInplaceCol == ACol;
    // The column is moved to the last place, and then the count drops by one, which removes it.
    MoveColExtent(ACol, ColCount() - 1);
    SetColCount(ColCount() - 1);
    if (editorsCellGoes)
        InvalidateEditor();
}

void TCustomGridEh::DeleteRow(int ARow)
{
    if (ARow < FixedRowCount() || ARow >= RowCount() || GetRolRowCount() <= 1)
        RaiseIndexError("Grid index out of range");
    const bool editorsCellGoes = FInplaceRow == ARow;
    {
        // Painting is held while the row goes. Finally unlocks even if the deletion throws, and
        // any invalidation asked for meanwhile happens once at the unlock.
        LockPaint();
        auto cleanup = Finally([&] { UnlockPaint(); });
        FVertAxis->DeleteRolCels(ARow - FixedRowCount(), 1);
        // A loaded row below the deleted one moves up one: with row 7 loaded and row 4 deleted,
        // the editor's row becomes 6.
        if (FInplaceRow > ARow)
            --FInplaceRow;
    }
    if (editorsCellGoes)
        InvalidateEditor();
}

// ---------------------------------------------------------------- current cell and anchor

void TCustomGridEh::SetCol(int Value)
{
    // Only a real change of column moves the cell, so UpdateEditor and Click do not run for
    // nothing.
    if (Value != FCurCell.X)
        MoveToCell(Value, FCurCell.Y);
}

void TCustomGridEh::SetRow(int Value)
{
    if (Value != FCurCell.Y)
        MoveToCell(FCurCell.X, Value);
}

void TCustomGridEh::SetCurrentCell(int ACol, int ARow, bool ScrollHorz, bool ScrollVert)
{
    // The whole range is allowed here, fixed and contra cells included. CanSelectCell can refuse
    // silently.
    if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount())
        RaiseIndexError("Grid index out of range");
    if (!CanSelectCell(ACol, ARow))
        return;
    const TGridRect oldSel = GetSelectionRect();
    const TGridCoord oldCur = FCurCell;
    const bool hadRange = HasRangeSelection();
    FCurCell = GridCoord(ACol, ARow);
    // Without goAlwaysShowEditorEh the editor hides, writing its text back to its cell, before the
    // move.
    if (!FOptions.Contains(goAlwaysShowEditorEh))
        HideEdit();
    // A current-cell move always collapses the selection onto the new cell.
    FAnchorCell = FCurCell;
    if (ScrollHorz || ScrollVert)
        ScrollCellIntoView(FCurCell, ScrollHorz, ScrollVert);
    // A former range needs the whole grid repainted; otherwise only the old and new cells change.
    if (hadRange) {
        Invalidate();
    } else {
        InvalidateCell(oldCur.X, oldCur.Y);
        InvalidateCell(FCurCell.X, FCurCell.Y);
    }
    SelectionChanged(oldSel);
    CurrentCellMoved(oldCur);
}

void TCustomGridEh::MoveToCell(int ACol, int ARow)
{
    SetCurrentCell(ACol, ARow, true, true);
    // After the move the editor is reloaded and placed for the new cell, and then Click fires.
    UpdateEditor();
    Click();
}

void TCustomGridEh::SetAnchorCell(int ACol, int ARow)
{
    if (FAnchorCell == GridCoord(ACol, ARow))
        return;
    // Unlike the current cell, the anchor is checked against the full counts, contra cells
    // included.
    if (ACol < 0 || ARow < 0 || ACol >= FullColCount() || ARow >= FullRowCount())
        RaiseIndexError("TCustomGridEh.SetAnchorCell: Grid index out of range");
    const TGridRect oldSel = GetSelectionRect();
    FAnchorCell = GridCoord(ACol, ARow);
    ScrollCellIntoView(FAnchorCell, true, true);
    SelectionChanged(oldSel);
}

void TCustomGridEh::MoveAnchorBy(int Flags)
{
    TGridCoord a = FAnchorCell;
    // The flag bits are 1 left, 2 right, 4 up and 8 down, and each step stays within the rolling
    // cells. Flags 9 from (3,5) give (2,6).
    if ((Flags & 1) && a.X - 1 >= FixedColCount())
        --a.X;
    if ((Flags & 2) && a.X + 1 <= ColCount() - 1)
        ++a.X;
    if ((Flags & 4) && a.Y - 1 >= FixedRowCount())
        --a.Y;
    if ((Flags & 8) && a.Y + 1 <= RowCount() - 1)
        ++a.Y;
    if (!(a == FAnchorCell))
        SetAnchorCell(a.X, a.Y);
}

void TCustomGridEh::UnlockPaint()
{
    // An unlock at zero is ignored. Only the outermost unlock repaints, and only if an
    // invalidation was asked for while painting was held.
    if (FLockPaint == 0 || --FLockPaint > 0 || !FInvalidateOnUnlock)
        return;
    FInvalidateOnUnlock = false;
    Invalidate();
}

bool TCustomGridEh::InvalidateWhenUnlocked()
{
    // This returns true when the request was deferred to UnlockPaint.
    if (FLockPaint == 0)
        return false;
    FInvalidateOnUnlock = true;
    return true;
}

void TCustomGridEh::Invalidate()
{
    // A walk that sizes every row under the lock would otherwise invalidate the window (and
    // every control in it) once per row.
    if (!InvalidateWhenUnlocked())
        TCustomControlEh::Invalidate();
}

void TCustomGridEh::ClampCurrentCell()
{
    // Before the axes exist there are no counts to clamp against.
    if (!FHorzAxis || !FVertAxis)
        return;
    Invalidate();
    // Frozen cells among the fixed ones can be current. With 2 fixed and 1 frozen column the first
    // allowed column is 1, and every bound is floored at 0.
    FCurCell.X = std::clamp(FCurCell.X, std::max(0, FixedColCount() - FrozenColCount()), std::max(0, ColCount() - 1));
    FCurCell.Y = std::clamp(FCurCell.Y, std::max(0, FixedRowCount() - FrozenRowCount()), std::max(0, RowCount() - 1));
    FAnchorCell = FCurCell;
}

// Where the cell at Index stands after the cell at FromIndex was moved to ToIndex.
static int MovedCelIndex(int Index, int FromIndex, int ToIndex)
{
    // For a move from 2 to 5: index 2 becomes 5, indexes 3 to 5 each drop by one, and others stay.
    // For a move from 5 to 2, indexes 2 to 4 each rise by one.
    if (Index == FromIndex)
        return ToIndex;
    if (FromIndex < ToIndex && Index > FromIndex && Index <= ToIndex)
        return Index - 1;
    if (FromIndex > ToIndex && Index >= ToIndex && Index < FromIndex)
        return Index + 1;
    return Index;
}

void TCustomGridEh::ColumnMoved(int FromIndex, int ToIndex)
{
    // The anchor follows the current cell only if it was on it, so a range selection keeps its
    // anchor.
    const bool anchorFollows = FAnchorCell == FCurCell;
    FCurCell.X = MovedCelIndex(FCurCell.X, FromIndex, ToIndex);
    if (anchorFollows)
        FAnchorCell = FCurCell;
}

bool TCustomGridEh::IsActiveControl()
{
    // When there is a parent form, its active control decides. Otherwise the window focus must be
    // on the grid or on a control inside it, such as the editor.
    if (TCustomForm* form = GetParentForm())
        return form->ActiveControl() == this;
    if (!HandleAllocated())
        return false;
    HWND f = GetFocus();
    if (!f)
        return false;
    if (f == Handle())
        return true;
    for (TWinControl* c = FindControl(f); c; c = c->Parent())
        if (c == this)
            return true;
    return false;
}

// ---------------------------------------------------------------- options and appearance

void TCustomGridEh::SetOptions(TGridOptionsEh Value)
{
    if (Value == FOptions)
        return;
    // Whole-row selection and an always-shown editor exclude each other, and row selection wins.
    if (Value.Contains(goRowSelectEh))
        Value.Exclude(goAlwaysShowEditorEh);
    FOptions = Value;
    // When editor mode is off, the editor still shows or hides to follow goAlwaysShowEditorEh.
    if (!FEditorMode) {
        if (FOptions.Contains(goAlwaysShowEditorEh))
            ShowEditor();
        else
            HideEdit();
    }
    if (FOptions.Contains(goRowSelectEh))
        SetCurrentCell(FCurCell.X, FCurCell.Y, true, false);
    if (HandleAllocated())
        UpdateBoundaries();
    Invalidate();
}

void TCustomGridEh::SetFixedColor(TColor Value)
{
    if (FFixedColor == Value)
        return;
    FFixedColor = Value;
    Invalidate();
}

void TCustomGridEh::SetFlat(bool Value)
{
    if (FFlat == Value)
        return;
    FFlat = Value;
    UpdateFixedLineColor();
    FlatChanged();
    Invalidate();
}

void TCustomGridEh::UpdateFixedLineColor()
{
    // A flat grid draws fixed lines in mid grey, not black.
    FFixedLineColor = FFlat ? TColor(RGB(128, 128, 128)) : clBlack;
}

void TCustomGridEh::SetBorderStyle(TBorderStyle Value)
{
    if (FBorderStyle == Value)
        return;
    FBorderStyle = Value;
    if (HandleAllocated())
        RecreateWnd();
}

void TCustomGridEh::CreateParams(TCreateParams& Params)
{
    TCustomControlEh::CreateParams(Params);
    // WS_CLIPCHILDREN keeps the grid's painting off the editor and the panels it contains.
    Params.Style |= WS_TABSTOP | WS_CLIPCHILDREN;
    if (FBorderStyle == bsSingle) {
        // The single border is drawn as a client edge in place of the plain window border.
        Params.Style &= ~WS_BORDER;
        Params.ExStyle |= WS_EX_CLIENTEDGE;
    }
}

void TCustomGridEh::SetSizeGripAlwaysShow(bool Value)
{
    if (FSizeGripAlwaysShow == Value)
        return;
    FSizeGripAlwaysShow = Value;
    LayoutScrollBarPanels();
}

void TCustomGridEh::SetSizeGripPostion(TSizeGripPosition Value)
{
    if (FSizeGripPostion == Value)
        return;
    FSizeGripPostion = Value;
    LayoutScrollBarPanels();
}

void TCustomGridEh::UseDefaultDrawStyle()
{
    // The grid stops listening to the old style before switching.
    if (FDrawStyle)
        FDrawStyle->RemoveChangeNotification(this);
    FDrawStyle = GetDefaultGridDrawStyle();
    if (FDrawStyle)
        FDrawStyle->AddChangeNotification(this);
    else if (FConstructed)   // a grid still being made has nothing laid out to change yet
        DrawStyleChanged();
}

void TCustomGridEh::SetDrawStyle(TGridDrawStyleEh* Value)
{
    if (FDrawStyle)
        FDrawStyle->RemoveChangeNotification(this);
    FDrawStyle = nullptr;
    if (!Value) {
        // back on the default style (or on none): either way the grid draws anew
        UseDefaultDrawStyle();
        if (FDrawStyle)
            DrawStyleChanged();
        return;
    }
    FDrawStyle = Value;
    FDrawStyle->AddChangeNotification(this);
    DrawStyleChanged();
}

bool TCustomGridEh::GetDrawFocusFrame()
{
    // Without a style, a focus frame is drawn and the selection is classic.
    return FDrawStyle ? FDrawStyle->DrawFocusFrame() : true;
}

TGridSelectionDrawStyleEh TCustomGridEh::GetSelectionStyle()
{
    return FDrawStyle ? FDrawStyle->GetActualSelectionStyle() : gsdsClassicEh;
}

bool TCustomGridEh::IsThemedSelectionCell(TGridDrawState State)
{
    // Themed cells are possible only when the system styles are on.
    if (!StyleServicesEnabled())
        return false;
    const TGridSelectionDrawStyleEh s = FSelectionDrawParams->GetActualSelectionStyle();
    if (s == gsdsGridThemedEh && State.Contains(gdFocused))
        return true;
    if (s == gsdsListViewThemedEh && (State.Contains(gdFocused) || State.Contains(gdCurrent)))
        return true;
    // Under either themed style, whole-row selection also themes the selected rows.
    return (s == gsdsGridThemedEh || s == gsdsListViewThemedEh) && FOptions.Contains(goRowSelectEh) &&
           (State.Contains(gdSelected) || State.Contains(gdRowSelected));
}

bool TCustomGridEh::SameHotTrackSpot(TGridHotTrackSpotEh* Spot1, TGridHotTrackSpotEh* Spot2)
{
    return Spot1->Col == Spot2->Col && Spot1->Row == Spot2->Row;
}

bool TCustomGridEh::CanSizeAxis(bool Flag)
{
    // Resizing needs lines to grab: true checks the horizontal line options, false the vertical
    // ones.
    if (Flag)
        return FOptions.Contains(goFixedHorzLineEh) || FOptions.Contains(goHorzLineEh);
    return FOptions.Contains(goFixedVertLineEh) || FOptions.Contains(goVertLineEh);
}

bool TCustomGridEh::FocusGrid()
{
    if (CanFocus())
        SetFocus();
    // This always returns true, even when the grid could not take the focus.
    return true;
}

bool TCustomGridEh::AdjustMoveIndexes(int& FromIndex, int& ToIndex, TPoint)
{
    // Dropping on the left side of a later position lands before it: a move from 2 to 5 becomes 2
    // to 4.
    if (FromIndex < ToIndex && !FMovePosRightSite)
        --ToIndex;
    return true;
}

bool TCustomGridEh::CanFireCellMouseEvent(TMessage& Message)
{
    const TPoint p = SmallPointToPointEh(Message.LParam);
    // Only in the normal or selecting state, and only for a point with no negative coordinate, do
    // cell mouse events fire.
    return (FGridState == gsNormalEh || FGridState == gsSelectingEh) && p.X >= 0 && p.Y >= 0;
}

void TCustomGridEh::CellMouseClick(TGridCoord Cell, TMouseButton Button, TShiftState Shift, const TRect& ACellRect,
                                   TPoint GridMousePos, TPoint CellMousePos)
{
    bool processed = false;
    // A handler that sets processed stops the default handling.
    if (OnCellMouseClick)
        OnCellMouseClick(this, Cell, Button, Shift, CellMousePos.X, CellMousePos.Y, processed);
    if (!processed)
        DefaultCellMouseClick(Cell, Button, Shift, ACellRect, GridMousePos, CellMousePos);
}

void TCustomGridEh::CellMouseDown(TGridCoord Cell, TMouseButton Button, TShiftState Shift, const TRect& ACellRect,
                                  TPoint GridMousePos, TPoint CellMousePos)
{
    bool processed = false;
    if (OnCellMouseDown)
        OnCellMouseDown(this, Cell, Button, Shift, CellMousePos.X, CellMousePos.Y, processed);
    if (!processed)
        DefaultCellMouseDown(Cell, Button, Shift, ACellRect, GridMousePos, CellMousePos);
}

void TCustomGridEh::InvalidateSpotCell(TGridHotTrackSpotEh* Spot)
{
    // Spots outside the grid, such as -1 for no cell, are skipped.
    if (Spot->Col >= 0 && Spot->Row >= 0 && Spot->Col < FullColCount() && Spot->Row < FullRowCount())
        InvalidateCell(Spot->Col, Spot->Row);
}

// ---------------------------------------------------------------- axis owner

void TCustomGridEh::AxisExtentChanged(TGridAxisDataEh* Axis, int Index)
{
    // Only a fixed or contra cell's change alters the boundaries; a rolling cell's change does
    // not.
    if (Index < Axis->FixedCelCount() || Index >= Axis->CelCount())
        UpdateBoundaries();
    if (Axis == FHorzAxis.get())
        HorzAxisChanged();
    else
        VertAxisChanged();
}

void TCustomGridEh::HorzAxisChanged()
{
    // While either position array is out of date, the editor's rectangle cannot be computed, so it
    // stays where it is.
    if (!FHorzAxis->RolLocCelPosArrObsolete() && !FVertAxis->RolLocCelPosArrObsolete())
        UpdateEditor();
}

void TCustomGridEh::VertAxisChanged()
{
    if (!FHorzAxis->RolLocCelPosArrObsolete() && !FVertAxis->RolLocCelPosArrObsolete())
        UpdateEditor();
}

void TCustomGridEh::CelMoved(TGridAxisDataEh* Axis, int FromIndex, int ToIndex)
{
    Invalidate();
    // The editor's text is that of its cell wherever the cell now stands.
    int& inplace = Axis == FHorzAxis.get() ? FInplaceCol : FInplaceRow;
    // Only a loaded index (>= 0) is remapped; -1 stays "none".
    if (inplace >= 0)
        inplace = MovedCelIndex(inplace, FromIndex, ToIndex);
    if (Axis == FHorzAxis.get())
        ColumnMoved(FromIndex, ToIndex);
    else
        RowMoved(FromIndex, ToIndex);
}

void TCustomGridEh::CheckUpdateCellPositions()
{
    // The position arrays are brought up to date before any geometry is read from them.
    if (FHorzAxis)
        FHorzAxis->CheckUpdateRolCelPosArr();
    if (FVertAxis)
        FVertAxis->CheckUpdateRolCelPosArr();
}

// ---------------------------------------------------------------- cell rectangles

// Start and end of an index range along one axis; False for an empty range.
static bool AxisSpan(TGridAxisDataEh* A, int64_t ScrollPos, int First, int Last, bool Clip, int64_t& Start,
                     int64_t& Stop)
{
    // Three zones have their own origin: fixed cells sum their lengths from the client start,
    // rolling cells are offset from FixedBoundary by the scroll position, and contra cells sum
    // from ContraStart. With FixedBoundary 20, position 100 and scroll 60, a rolling cell starts
    // at 60.
    if (Last < First || First < 0 || Last >= A->FullCelCount())
        return false;
    const int fixed = A->FixedCelCount(), cc = A->CelCount();
    auto edges = [&](int i, int64_t& s, int64_t& e) {
        if (i < fixed) {
            int64_t x = A->FGridClientStart;
            for (int k = 0; k < i; ++k)
                x += A->FixedCelLens(k);
            s = x;
            e = x + A->FixedCelLens(i);
        } else if (i < cc) {
            s = A->FixedBoundary() + (A->RolLocCelPosArr(i - fixed) - ScrollPos);
            e = s + A->RolCelLens(i - fixed);
        } else {
            int64_t x = A->ContraStart();
            for (int k = cc; k < i; ++k)
                x += A->ContraCelLens(k - cc);
            s = x;
            e = x + A->ContraCelLens(i - cc);
        }
    };
    int64_t s1, e1, s2, e2;
    edges(First, s1, e1);
    edges(Last, s2, e2);
    Start = s1;
    Stop = e2;
    // Clipping keeps rolling cells between the fixed boundary and the contra start. A range ending
    // in fixed cells stops at the contra start.
    if (Clip) {
        if (First >= fixed && First < cc && Start < A->FixedBoundary())
            Start = A->FixedBoundary();
        if (Last >= fixed && Last < cc) {
            if (Stop < A->FixedBoundary())
                Stop = A->FixedBoundary() - 1;
            else if (Stop > A->ContraStart())
                Stop = A->ContraStart();
        }
        if (Last < fixed && Stop > A->ContraStart())
            Stop = A->ContraStart();
    }
    // If clipping pushed the start past the end, the range shows nothing.
    return Start <= Stop;
}

TRect TCustomGridEh::CalcCellRangeRect(const TGridRect& R, bool Clip)
{
    CheckUpdateCellPositions();
    int64_t l, r, t, b;
    if (!AxisSpan(FHorzAxis.get(), HorzScrollPos(), R.Left, R.Right, Clip, l, r) ||
        !AxisSpan(FVertAxis.get(), VertScrollPos(), R.Top, R.Bottom, Clip, t, b))
        return TRect(0, 0, 0, 0);
    // Values are kept within half the int range, so later arithmetic on the rectangle cannot
    // overflow.
    auto c = [](int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN / 2, INT_MAX / 2)); };
    TRect rect(c(l), c(t), c(r), c(b));
    if (rect.Right < rect.Left || rect.Bottom < rect.Top)
        return TRect(0, 0, 0, 0);
    // Positions are mirrored for right-to-left, unless the canvas already mirrors them.
    if (UseRightToLeftAlignment() && !FCanvasRightToLeftReflected)
        FHorzAxis->SwapRightToLeftPoses(rect.Left, rect.Right);
    return rect;
}

void TCustomGridEh::InvalidateGridRect(const TGridRect& R)
{
    if (!HandleAllocated())
        return;
    const TRect r = CalcCellRangeRect(R, true);
    // Ranges with no visible area cause no repaint.
    if (r.Right <= r.Left || r.Bottom <= r.Top)
        return;
    InvalidateRect(Handle(), &r, false);
}

void TCustomGridEh::InvalidateCell(int ACol, int ARow)
{
    InvalidateGridRect(TGridRect{ACol, ARow, ACol, ARow});
}

void TCustomGridEh::InvalidateCol(int ACol)
{
    if (!HandleAllocated())
        return;
    // This covers the fixed rows and the rolling rows up to the last visible one, and then the
    // contra rows as a second range.
    InvalidateGridRect(TGridRect{ACol, 0, ACol, FVertAxis->RolLastVisCel() + FixedRowCount()});
    if (ContraRowCount() > 0)
        InvalidateGridRect(TGridRect{ACol, RowCount(), ACol, FullRowCount() - 1});
}

void TCustomGridEh::InvalidateRow(int ARow)
{
    if (!HandleAllocated())
        return;
    // As InvalidateCol, but across the columns of one row.
    InvalidateGridRect(TGridRect{0, ARow, FHorzAxis->RolLastVisCel() + FixedColCount(), ARow});
    if (ContraColCount() > 0)
        InvalidateGridRect(TGridRect{ColCount(), ARow, FullColCount() - 1, ARow});
}

// The cell under a coordinate along one axis; -1 when none.
static int AxisCellAt(TGridAxisDataEh* A, int P, bool ContraStartIsContra)
{
    // A point before the client start lies on no cell.
    if (P < A->FGridClientStart)
        return -1;
    if (P < A->FixedBoundary()) {
        int x = A->FGridClientStart;
        for (int i = 0; i < A->FixedCelCount(); ++i) {
            x += A->FixedCelLens(i);
            if (P < x)
                return i;
        }
        return -1;
    }
    // The vertical axis counts a point exactly on the contra start as contra; the horizontal axis
    // counts it as rolling.
    if (P > A->ContraStart() || (ContraStartIsContra && P == A->ContraStart())) {
        if (P >= A->FGridClientStop)
            return -1;
        int x = A->ContraStart();
        for (int i = 0; i < A->ContraCelCount(); ++i) {
            x += A->ContraCelLens(i);
            if (P < x)
                return A->CelCount() + i;
        }
        return -1;
    }
    // Rolling cells: a binary search from the scroll position.
    const int64_t pos = A->RolStartVisPos() + (P - A->FixedBoundary());
    // A point past the end of the rolling cells lies on no cell.
    if (pos >= A->RolLen())
        return -1;
    int cel = 0, ofs = 0;
    A->RolCellAtPos(pos, cel, ofs);
    return cel + A->FixedCelCount();
}

TGridCoord TCustomGridEh::CellAtPoint(int X, int Y)
{
    CheckUpdateCellPositions();
    // Under right-to-left the X coordinate is mirrored first, because the axis measures from its
    // logical start.
    if (UseRightToLeftAlignment())
        X = FHorzAxis->RightToLeftReflect(X);
    return GridCoord(AxisCellAt(FHorzAxis.get(), X, false), AxisCellAt(FVertAxis.get(), Y, true));
}

TGridCoord TCustomGridEh::MouseCoord(int X, int Y)
{
    TGridCoord c = CellAtPoint(X, Y);
    // A point on no cell along either axis gives (-1,-1) for both.
    if (c.X == -1 || c.Y == -1)
        c = GridCoord(-1, -1);
    return c;
}

// ---------------------------------------------------------------- life cycle

void TCustomGridEh::Loaded()
{
    TCustomControlEh::Loaded();
    // Once properties are loaded, the layout is redone from the loaded values.
    UpdateBoundaries();
}

void TCustomGridEh::Resize()
{
    TCustomControlEh::Resize();
    UpdateBoundaries();
}

// ---------------------------------------------------------------- streaming

void TCustomGridEh::DefineProperties(TFiler* Filer)
{
    TCustomControlEh::DefineProperties(Filer);
    // Cell extents are streamed only when FSaveCellExtents is set.
    if (!FSaveCellExtents)
        return;
    auto* ancestor = dynamic_cast<TCustomGridEh*>(Filer->Ancestor());
    auto defineAxis = [&](const QString& Name, TGridAxisDataEh* Axis, bool Horz) {
        // An inherited form writes the extents only when they differ from the ancestor's.
        const bool hasData = !ancestor || !AxisCelLensEqual(Axis, Horz ? ancestor->FHorzAxis.get() : ancestor->FVertAxis.get());
        Filer->DefineProperty(
            Name,
            [this, Horz](TReader* Reader) {
                Reader->ReadListBegin();
                int i = 0;
                while (!Reader->EndOfList()) {
                    const int v = Reader->ReadInteger();
                    // When reading, entries beyond the current count are read but ignored.
                    if (Horz && i < ColCount())
                        SetColWidths(i, v);
                    else if (!Horz && i < RowCount())
                        SetRowHeights(i, v);
                    ++i;
                }
                Reader->ReadListEnd();
            },
            [this, Horz](TWriter* Writer) {
                Writer->WriteListBegin();
                const int n = Horz ? ColCount() : RowCount();
                for (int i = 0; i < n; ++i)
                    Writer->WriteInteger(Horz ? ColWidths(i) : RowHeights(i));
                Writer->WriteListEnd();
            },
            hasData);
    };
    defineAxis(QStringLiteral("ColWidths"), FHorzAxis.get(), true);
    defineAxis(QStringLiteral("RowHeights"), FVertAxis.get(), false);
}
