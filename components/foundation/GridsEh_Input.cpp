// Keyboard navigation, mouse presses and moves, range selection, the timer that scrolls while
// the mouse is held outside the rolling area, cell mouse events and hot tracking.
#include "GridsEh.h"
#include "platform/rtl/Guards.h"

#include "platform/vcl/Forms.h"
#include "platform/winapi/Messages.h"
#include "platform/winapi/WinUser.h"

#include <algorithm>

// ---------------------------------------------------------------- keyboard

// A key that moves the current cell, whether or not it finds another one.
static bool IsCellMoveKey(Word Key, TShiftState Shift)
{
    if (Shift.Contains(ssAlt))
        return false;
    if (Shift.Contains(ssCtrl))
        return Key == VK_PRIOR || Key == VK_HOME || Key == VK_END;
    switch (Key) {
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
        return true;
    default:
        return false;
    }
}

// Whether the cell of the axis lies whole in the view (fixed and trailing cells always do).
static bool CellWhollyShown(TGridAxisDataEh* Axis, int Index)
{
    // The index is turned into a position among the rolling cells, so fixed cells (negative r) and
    // cells past the rolling ones take the early true.
    const int r = Index - Axis->FixedCelCount();
    if (r < 0 || r >= Axis->RolCelCount())
        return true;
    // A first visible cell that is partly scrolled off does not count as whole. For example, start
    // cell 3 with an offset of 5 makes cell 4 the first whole one.
    const int first = Axis->RolStartVisCel() + (Axis->RolStartVisCelOfst() > 0 ? 1 : 0);
    return r >= first && r <= Axis->RolLastFullVisCel();
}

// The inherited handler runs first and may zero the key when it has handled it. The grid navigates
// only on a key that is still nonzero.
void TCustomGridEh::KeyDown(Word& Key, TShiftState Shift)
{
    TCustomControlEh::KeyDown(Key, Shift);
    if (Key != 0)
        NavigationKeyDown(Key, Shift);
}

// Works on a copy of the current cell, clamps it to the reachable range, and then either moves to
// it or scrolls the unchanged current cell back into view. Shift with range selection moves only
// the anchor and returns early.
void TCustomGridEh::NavigationKeyDown(Word& Key, TShiftState Shift)
{
    TGridCoord nc = FCurCell;
    const bool rtl = UseRightToLeftAlignment();
    TGridAxisDataEh* v = FVertAxis.get();
    const int fixedRows = FixedRowCount();

    // Takes the last row that ends inside the next page. For example, if the cell reported at the
    // limit is cell 20 at offset 5 of a 20-long cell, r is 19. Near the end of the rolling length
    // it takes the last rolling row instead.
    auto pageDownRow = [&]() {
        const int64_t visEnd = v->RolStartVisPos() + v->RolClientLen();
        int r;
        if (visEnd >= v->RolLen()) {
            r = v->RolCelCount() - 1;
        } else {
            const int64_t limit = visEnd + v->RolClientLen();
            if (limit >= v->RolLen()) {
                r = v->RolCelCount() - 1;
            } else {
                int cel = 0, ofs = 0;
                v->RolCellAtPos(limit, cel, ofs);
                r = ofs < v->RolCelLens(cel) ? cel - 1 : cel;
            }
        }
        // The result is at least one row past the current one, so Page Down always moves when rows
        // remain. The final clamp keeps it inside RowCount.
        int target = r + fixedRows;
        if (target <= FCurCell.Y)
            target = FCurCell.Y + 1;
        return target;
    };
    // Takes the first whole row one client length above the current top, or row 0 when that
    // position is at or before the start. The result is at least one row above the current row.
    auto pageUpRow = [&]() {
        const int64_t p = v->RolStartVisPos() - v->RolClientLen();
        int r = 0;
        if (p > 0) {
            int cel = 0, ofs = 0;
            v->RolCellAtPos(p, cel, ofs);
            r = ofs > 0 ? cel + 1 : cel;
        }
        int target = r + fixedRows;
        if (target >= FCurCell.Y)
            target = FCurCell.Y - 1;
        return target;
    };

    // Only arrows shift the anchor here. Other keys set it to where it already is, and the current
    // cell stays put. The anchor is kept between the first frozen column or row and the last of
    // the full counts.
    if (Shift.Contains(ssShift) && FOptions.Contains(goRangeSelectEh)) {
        TGridCoord a = FAnchorCell;
        switch (Key) {
        case VK_LEFT: --a.X; break;
        case VK_UP: --a.Y; break;
        case VK_RIGHT: ++a.X; break;
        case VK_DOWN: ++a.Y; break;
        default: break;
        }
        a.X = std::clamp(a.X, FixedColCount() - FrozenColCount(), FullColCount() - 1);
        a.Y = std::clamp(a.Y, FixedRowCount() - FrozenRowCount(), FullRowCount() - 1);
        SetAnchorCell(a.X, a.Y);
        return;
    }
    if (Shift.Contains(ssCtrl)) {
        switch (Key) {
        // Ctrl+PageUp goes to the top visible row and keeps the column.
        case VK_PRIOR: nc.Y = TopRow(); break;
        case VK_END:
            nc = GridCoord(ColCount() - 1, RowCount() - 1);
            // Right to left, a jump to a far corner repaints the whole grid.
            if (rtl)
                Invalidate();
            break;
        case VK_HOME:
            nc = GridCoord(FixedColCount(), FixedRowCount());
            if (rtl)
                Invalidate();
            break;
        default: break;
        }
    } else {
        switch (Key) {
        case VK_UP: --nc.Y; break;
        case VK_DOWN: ++nc.Y; break;
        // Left and right swap meaning when the grid is mirrored, and the step goes through
        // ArrowStepCol instead of a plain plus or minus one.
        case VK_LEFT: nc.X = ArrowStepCol(nc.X, rtl ? 1 : -1); break;
        case VK_RIGHT: nc.X = ArrowStepCol(nc.X, rtl ? -1 : 1); break;
        case VK_HOME: nc.X = FixedColCount(); break;
        case VK_END: nc.X = ColCount() - 1; break;
        case VK_NEXT: nc.Y = pageDownRow(); break;
        case VK_PRIOR: nc.Y = pageUpRow(); break;
        case VK_F2: SetEditorMode(true); break;
        case VK_TAB:
            if (!Shift.Contains(ssAlt)) {
                // Every step keeps the direction the key started with. From a frozen column the
                // walk never meets the current column again, so it makes one turn at most.
                const bool back = Shift.Contains(ssShift);
                // The loop stops at the first tab-stop column, on a return to the starting column,
                // or after one try for each non-fixed column.
                int steps = ColCount() - FixedColCount();
                do {
                    if (back) {
                        --nc.X;
                        if (nc.X < FixedColCount()) {
                            nc.X = ColCount() - 1;
                            --nc.Y;
                            if (nc.Y < FixedRowCount())
                                nc.Y = RowCount() - 1;
                        }
                    } else {
                        ++nc.X;
                        if (nc.X > ColCount() - 1) {
                            nc.X = FixedColCount();
                            ++nc.Y;
                            if (nc.Y > RowCount() - 1)
                                nc.Y = FixedRowCount();
                        }
                    }
                } while (!IsTabStopCol(nc.X) && nc.X != FCurCell.X && --steps > 0);
                // If no tab-stop column was found, the cell is left where it was.
                if (!IsTabStopCol(nc.X) && nc.X != FCurCell.X)
                    nc = FCurCell;
            }
            break;
        default: break;
        }
    }
    // Frozen columns and rows sit just before the fixed boundary, so the lowest reachable index is
    // fixed minus frozen, never below 0. For example, 2 fixed columns with 1 frozen give column 1.
    nc.X = std::clamp(nc.X, std::max(0, FixedColCount() - FrozenColCount()), ColCount() - 1);
    nc.Y = std::clamp(nc.Y, std::max(0, FixedRowCount() - FrozenRowCount()), RowCount() - 1);
    if (!(nc == FCurCell))
        MoveToCell(nc.X, nc.Y);
    else if (IsCellMoveKey(Key, Shift) && (!CellWhollyShown(FHorzAxis.get(), FCurCell.X) ||
                                           !CellWhollyShown(FVertAxis.get(), FCurCell.Y)))
        // The cell the key goes to is the current one, scrolled out of sight by the bar, the
        // wheel or a page: the key still takes the view to it.
        ScrollCellIntoView(FCurCell, true, true);
}

void TCustomGridEh::KeyPress(QChar& Key)
{
    TCustomControlEh::KeyPress(Key);
    // Enter toggles the editor only when editing is on and the editor is not always shown. Zeroing
    // the key keeps it from going further.
    if (!FOptions.Contains(goAlwaysShowEditorEh) && FOptions.Contains(goEditingEh) && Key == QChar(13)) {
        if (FEditorMode)
            HideEdit();
        else
            ShowEditor();
        Key = QChar(0);
    }
}

// Tells whether a key pressed in the in-place editor is taken by the grid for navigation instead
// of being left to the editor.
bool TCustomGridEh::EditorKeyNavigates(Word Key, TShiftState Shift)
{
    const bool always = FOptions.Contains(goAlwaysShowEditorEh);
    switch (Key) {
    case VK_TAB: return !Shift.Contains(ssAlt);
    case VK_ESCAPE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN: return true;
    case VK_INSERT: return !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
    case VK_DELETE: return Shift.Contains(ssCtrl);
    case VK_RIGHT:
    case VK_END:
    case VK_LEFT:
    // Horizontal keys leave the editor only in always-show mode: at once with Ctrl, otherwise only
    // when the caret or selection reaches the matching edge.
    case VK_HOME: {
        if (!always)
            return false;
        if (Shift.Contains(ssCtrl))
            return true;
        int selStart = 0, selEnd = 0, len = 0;
        if (!EditorSelection(selStart, selEnd, len))
            return false;
        // For a 5-character text, a selection of 5..5 or 0..5 lets Right and End navigate, and
        // 0..0 or 0..5 lets Left and Home navigate. A caret at 2..2 keeps all four in the editor.
        const bool nothingOrAll = selStart == selEnd || (selStart == 0 && selEnd == len);
        if (Key == VK_RIGHT || Key == VK_END)
            return nothingOrAll && selEnd == len;
        return nothingOrAll && selStart == 0;
    }
    default: return false;
    }
}

void TCustomGridEh::WMChar(TMessage& M)
{
    const QChar ch(char16_t(M.WParam));
    // Backspace and printable characters open the editor seeded with that character. Control
    // characters, and any character when editing is off or not allowed, go to the inherited
    // handler.
    if (FOptions.Contains(goEditingEh) && (ch == QChar(8) || ch.unicode() >= 32) && CanEditModify())
        ShowEditorChar(ch);
    else
        TCustomControlEh::WMChar(M);
}

void TCustomGridEh::WMGetDlgCode(TMessage& M)
{
    // Row-select mode asks the dialog manager for arrows only. Otherwise Tab and character keys
    // are claimed per option, so they reach the grid instead of moving dialog focus.
    M.Result = DLGC_WANTARROWS;
    if (FOptions.Contains(goRowSelectEh))
        return;
    if (FOptions.Contains(goTabsEh))
        M.Result |= DLGC_WANTTAB;
    if (FOptions.Contains(goEditingEh))
        M.Result |= DLGC_WANTCHARS;
}

void TCustomGridEh::CMWantSpecialKey(TMessage& M)
{
    TCustomControlEh::CMWantSpecialKey(M);
    // A nonzero result claims Enter as an ordinary key for the grid while editing is enabled.
    if (FOptions.Contains(goEditingEh) && (M.WParam & 0xFFFF) == VK_RETURN)
        M.Result = 1;
}

// ---------------------------------------------------------------- mouse

void TCustomGridEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The editor is hidden before any press is handled. If focusing the grid fails because focus
    // stays elsewhere, capture is released and the press is dropped.
    HideEditor();
    if (!Designing() && CanFocus()) {
        FocusGrid();
        if (!IsActiveControl()) {
            SetMouseCapture(false);
            return;
        }
    }
    if (Button == mbLeft && Shift.Contains(ssDouble)) {
        DblClick();
    } else if (Button == mbLeft) {
        bool moveLineShown = false;
        // A press on a line between headers starts sizing. For a right-to-left column, the
        // position is stored mirrored against the client width and mirrored back on release.
        CalcSizingState(X, Y, FGridState, FSizingIndex, FSizingPos, FSizingOfs);
        if (FGridState == gsColSizingEh || FGridState == gsRowSizingEh) {
            if (FGridState == gsColSizingEh && UseRightToLeftAlignment())
                FSizingPos = ClientWidth() - FSizingPos;
            DrawSizingLine();
            return;
        }
        const TGridCoord cell = CellAtPoint(X, Y);
        // Cells before the first frozen column or row, or past the counts, are not selectable.
        // Presses there can only start a row or column move from the fixed headers.
        const bool outside = cell.X < FixedColCount() - FrozenColCount() || cell.Y < FixedRowCount() - FrozenRowCount() ||
                             cell.X >= ColCount() || cell.Y >= RowCount();
        if (outside) {
            if (FOptions.Contains(goRowMovingEh) && cell.X >= 0 && cell.X < FixedColCount() &&
                cell.Y >= FixedRowCount() && cell.Y < RowCount()) {
                FMoveIndex = FMovePos = cell.Y;
                if (CanStartRowMove(FMoveIndex, FMovePos, TPoint(X, Y))) {
                    BeginRowMove(FMoveIndex);
                    moveLineShown = true;
                }
            } else if (FOptions.Contains(goColMovingEh) && cell.Y >= 0 && cell.Y < FixedRowCount() &&
                       cell.X >= FixedColCount() && cell.X < ColCount()) {
                int o = cell.X, d = cell.X;
                if (CanStartColMove(o, d, TPoint(X, Y))) {
                    BeginMoveAt(cell.X, X, Y);
                    moveLineShown = true;
                }
            }
        } else if (FOptions.Contains(goEditingEh)) {
            // With editing on, a press on the current cell opens the editor. A press elsewhere
            // moves the current cell, or with Shift only the anchor. The 60 ms scroll timer runs
            // only when range selection is on.
            if (cell == FCurCell) {
                ShowEditor();
            } else {
                if (FOptions.Contains(goRangeSelectEh)) {
                    FGridState = gsSelectingEh;
                    StartGridTimer(60);
                }
                if (Shift.Contains(ssShift))
                    SetAnchorCell(cell.X, cell.Y);
                else
                    SetCurrentCell(cell.X, cell.Y, true, true);
                UpdateEditor();
            }
            Click();
        } else {
            // Without editing, every press in the cells starts selecting and the scroll timer.
            FGridState = gsSelectingEh;
            StartGridTimer(60);
            if (Shift.Contains(ssShift))
                SetAnchorCell(cell.X, cell.Y);
            else
                SetCurrentCell(cell.X, cell.Y, true, true);
        }
        // If the inherited handler throws, a move line drawn above is taken down, and the
        // exception is not passed on.
        try {
            TCustomControlEh::MouseDown(Button, Shift, X, Y);
        } catch (...) {
            if (moveLineShown)
                HideMoveLine();
        }
        return;
    }
    TCustomControlEh::MouseDown(Button, Shift, X, Y);
}

void TCustomGridEh::MouseMove(TShiftState Shift, int X, int Y)
{
    // The sizing line is drawn once to erase it at the old position and again at the new one.
    if (FGridState == gsColSizingEh || FGridState == gsRowSizingEh) {
        DrawSizingLine();
        // The offset was taken in the unmirrored coordinates: right to left a column's line
        // lies that far the other way from the pointer.
        if (FGridState == gsRowSizingEh)
            FSizingPos = Y + FSizingOfs;
        else
            FSizingPos = UseRightToLeftAlignment() ? X - FSizingOfs : X + FSizingOfs;
        DrawSizingLine();
        TCustomControlEh::MouseMove(Shift, X, Y);
        return;
    }
    // With no drag in progress, the move only updates hot tracking.
    if (FGridState == gsNormalEh) {
        UpdateHotTrack(X, Y);
        TCustomControlEh::MouseMove(Shift, X, Y);
        return;
    }
    TGridCoord cell = CellAtPoint(X, Y);
    bool ignore = false;
    if (!Designing()) {
        // The target range stops at the last fully visible column and row. Past it the anchor
        // keeps its own coordinate, so the selection does not jump, and the timer does the
        // scrolling. With both coordinates outside, the move is ignored.
        const int minCol = FixedColCount() - FrozenColCount();
        const int maxCol = std::min(LastFullVisibleCol(), ColCount() - 1);
        const int minRow = FixedRowCount() - FrozenRowCount();
        const int maxRow = std::min(LastFullVisibleRow(), RowCount() - 1);
        const bool colIn = cell.X >= minCol && cell.X <= maxCol;
        const bool rowIn = cell.Y >= minRow && cell.Y <= maxRow;
        if (!colIn) {
            if (rowIn)
                cell.X = FAnchorCell.X;
            else
                ignore = true;
        }
        if (!rowIn)
            cell.Y = FAnchorCell.Y;
    }
    if (!ignore) {
        if (FGridState == gsSelectingEh) {
            if (!(cell == FAnchorCell) && cell.X >= 0 && cell.Y >= 0)
                SetAnchorCell(cell.X, cell.Y);
        } else if (FGridState == gsRowMovingEh) {
            TrackMoveLine(Y, cell.Y, TPoint(X, Y), true);
        } else if (FGridState == gsColMovingEh) {
            TrackMoveLine(X, cell.X, TPoint(X, Y), false);
        }
    }
    TCustomControlEh::MouseMove(Shift, X, Y);
}

void TCustomGridEh::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    const TGridStateEh state = FGridState;
    const TPoint pt(X, Y);
    switch (state) {
    case gsSelectingEh:
        // A last move takes the selection to the release point before the timer stops.
        MouseMove(Shift, X, Y);
        FGridState = gsNormalEh;
        StopGridTimer();
        UpdateEditor();
        Click();
        break;
    case gsColSizingEh:
    case gsRowSizingEh: {
        // Erasing the line first keeps the drawn line from being left on screen after the sizes
        // change.
        DrawSizingLine();
        FGridState = gsNormalEh;
        if (state == gsColSizingEh && UseRightToLeftAlignment())
            FSizingPos = ClientWidth() - FSizingPos;
        TGridAxisDataEh* axis = state == gsColSizingEh ? FHorzAxis.get() : FVertAxis.get();
        const int newLen = CalcSizingLength(axis);
        // Lengths of 1 or less are discarded, so a drag past the opposite edge leaves the size
        // unchanged.
        if (newLen > 1) {
            if (state == gsColSizingEh)
                SetColWidths(FSizingIndex, newLen);
            else
                SetRowHeights(FSizingIndex, newLen);
        }
        break;
    }
    case gsRowMovingEh: {
        HideMoveLine();
        StopGridTimer();
        FGridState = gsNormalEh;
        int from = FMoveIndex, to = FMovePos;
        // The move is committed only if the check passes and the source and destination differ
        // after it.
        if (CanFinishRowMove(from, to, pt) && from != to)
            MoveRowExtent(from, to);
        UpdateEditor();
        break;
    }
    case gsColMovingEh: {
        HideMoveLine();
        StopGridTimer();
        FGridState = gsNormalEh;
        int from = FMoveIndex, to = FMovePos;
        if (AdjustMoveIndexes(from, to, pt) && from != to)
            MoveColExtent(from, to);
        UpdateEditor();
        break;
    }
    default:
        UpdateEditor();
        break;
    }
    // Every path ends in the normal state, including states with no case of their own.
    FGridState = gsNormalEh;
    TCustomControlEh::MouseUp(Button, Shift, X, Y);
}

void TCustomGridEh::ButtonDown(TMessage& M, TMouseButton Button)
{
    // The press time is copied to the in-place editor too, so it can compare its own clicks with
    // the grid's.
    FLastClickTime = GridMessageTime();
    if (FInplaceEdit)
        FInplaceEdit->FClickTime = FLastClickTime;
    const TPoint p = SmallPointToPointEh(M.LParam);
    FMouseDownCell = CellAtPoint(p.X, p.Y);
    // Presses on a header row or column, where one coordinate is negative, still raise the cell
    // event. The in-cell point is taken from the cell rectangle: for a rectangle at (100, 40) and
    // a press at (130, 52), it is (30, 12).
    if (FMouseDownCell.X >= 0 || FMouseDownCell.Y >= 0) {
        const TRect r = CellRectEx(FMouseDownCell.X, FMouseDownCell.Y);
        CellMouseDown(FMouseDownCell, Button, KeysToShiftState(UINT(M.WParam)), r, p, TPoint(p.X - r.Left, p.Y - r.Top));
    } else {
        FMouseDownCell = GridCoord(-1, -1);
    }
}

void TCustomGridEh::ButtonUp(TMessage& M, TMouseButton Button, bool Double)
{
    const TPoint p = SmallPointToPointEh(M.LParam);
    const TGridCoord cell = CellAtPoint(p.X, p.Y);
    // A click event fires only when the release lands on the same real cell as the press.
    // Header-only cells with a negative coordinate never click.
    if (FMouseDownCell.X >= 0 && FMouseDownCell.Y >= 0 && cell == FMouseDownCell) {
        TShiftState shift = KeysToShiftState(UINT(M.WParam));
        if (Double)
            shift.Include(ssDouble);
        const TRect r = CellRectEx(cell.X, cell.Y);
        CellMouseClick(cell, Button, shift, r, p, TPoint(p.X - r.Left, p.Y - r.Top));
    }
}

void TCustomGridEh::WMLButtonDown(TMessage& M) { TCustomControlEh::WMLButtonDown(M); ButtonDown(M, mbLeft); }
void TCustomGridEh::WMRButtonDown(TMessage& M) { TCustomControlEh::WMRButtonDown(M); ButtonDown(M, mbRight); }
void TCustomGridEh::WMMButtonDown(TMessage& M) { TCustomControlEh::WMMButtonDown(M); ButtonDown(M, mbMiddle); }

template <class F> void TCustomGridEh::CellButtonUp(TMessage& M, TMouseButton Button, bool Double, F Inherited)
{
    // Whether to fire is decided on the message before the inherited handling runs, so that
    // handling cannot change the answer.
    const bool fire = CanFireCellMouseEvent(M);
    Inherited();
    if (fire)
        ButtonUp(M, Button, Double);
}

void TCustomGridEh::WMLButtonUp(TMessage& M) { CellButtonUp(M, mbLeft, false, [&] { TCustomControlEh::WMLButtonUp(M); }); }
void TCustomGridEh::WMRButtonUp(TMessage& M) { CellButtonUp(M, mbRight, false, [&] { TCustomControlEh::WMRButtonUp(M); }); }
void TCustomGridEh::WMMButtonUp(TMessage& M) { CellButtonUp(M, mbMiddle, false, [&] { TCustomControlEh::WMMButtonUp(M); }); }
// The grid's press handling fires the double-click event itself (not after a press that did
// something else), so the control's own firing is left out.
void TCustomGridEh::WMLButtonDblClk(TMessage& M) { CellButtonUp(M, mbLeft, true, [&] { DoMouseDown(M, mbLeft, {ssDouble}); }); }
void TCustomGridEh::WMRButtonDblClk(TMessage& M) { CellButtonUp(M, mbRight, true, [&] { TCustomControlEh::WMRButtonDblClk(M); }); }
void TCustomGridEh::WMMButtonDblClk(TMessage& M) { CellButtonUp(M, mbMiddle, true, [&] { TCustomControlEh::WMMButtonDblClk(M); }); }

// Decides whether a double-click message at the pointer may count as a double click.
bool TCustomGridEh::CanDblClickAtMessage(TMessage& Message)
{
    TMouseButton button = mbLeft;
    if (Message.Msg == WM_RBUTTONDBLCLK)
        button = mbRight;
    else if (Message.Msg == WM_MBUTTONDBLCLK)
        button = mbMiddle;
    const TShiftState shift = KeysToShiftState(UINT(Message.WParam));
    TPoint p = SmallPointToPointEh(Message.LParam);
    // The message packs coordinates into 16 bits each. On a control larger than that range the
    // pointer is read from the cursor instead.
    if (Width() > 32768 || Height() > 32768) {
        GetCursorPos(p);
        p = ScreenToClient(p);
    }
    const TGridCoord cell = CellAtPoint(p.X, p.Y);
    // Points outside every cell always allow the double click.
    if (cell.X < 0 && cell.Y < 0)
        return true;
    const TRect r = CellRectEx(cell.X, cell.Y);
    return CanCellDblClick(cell, button, TPoint(p.X - r.Left, p.Y - r.Top), p, shift);
}

void TCustomGridEh::WndProc(TMessage& Message)
{
    // The inherited handler runs first, so the mirrored alignment is in effect before the grip
    // side and scroll bars are worked out.
    if (Message.Msg == CM_BIDIMODECHANGED) {
        TCustomControlEh::WndProc(Message);
        // A turn mirrors the grid: the scroll bars change sides, and a drop-down's size grip goes
        // to the bottom corner at the end of the reading (its opener places it again by the side
        // the list opens to).
        if (FSizeGripAlwaysShow) {
            const TSizeGripPosition grip =
                MovedSizeGripPosition(SizeGripPostion(), UseRightToLeftAlignment() ? sgcpToLeft : sgcpToRight);
            if (grip != SizeGripPostion())
                SetSizeGripPostion(grip);
        }
        UpdateScrollBars();
        return;
    }
    if ((Message.Msg == WM_LBUTTONDBLCLK || Message.Msg == WM_RBUTTONDBLCLK || Message.Msg == WM_MBUTTONDBLCLK) &&
        !CanDblClickAtMessage(Message)) {
        // With double clicks turned off for the control, the message is treated as an ordinary
        // press. The finally guard restores the style even if the handler throws.
        ControlStyle.Exclude(csDoubleClicks);
        {
            auto cleanup = Finally([&] { ControlStyle.Include(csDoubleClicks); });
            TCustomControlEh::WndProc(Message);
        }
        return;
    }
    TCustomControlEh::WndProc(Message);
}

// ---------------------------------------------------------------- timer and states

void TCustomGridEh::StartGridTimer(int Interval)
{
    // Timer id 1 is shared by selection and moves. Starting it again with the same id replaces the
    // interval. With no window handle, nothing starts and the flag stays as it was.
    if (HandleAllocated()) {
        SetTimer(Handle(), 1, UINT(Interval));
        FTimerActive = true;
    }
}

void TCustomGridEh::StopGridTimer()
{
    if (FTimerActive && HandleAllocated())
        KillTimer(Handle(), 1);
    FTimerActive = false;
}

void TCustomGridEh::WMTimer(TMessage& M)
{
    // Ticks from other timers on this window are ignored. The pointer is read now, not taken from
    // the message.
    if (M.WParam != 1)
        return;
    TPoint p;
    GetCursorPos(p);
    TimerTick(ScreenToClient(p));
}

void TCustomGridEh::TimerTick(TPoint P)
{
    if (FGridState == gsSelectingEh) {
        // Bit 1 means the pointer is past the fixed boundary on the leading side, 2 past
        // ContraStart, 4 above the vertical fixed boundary, and 8 past its ContraStart.
        int flags = 0;
        if (!UseRightToLeftAlignment()) {
            if (P.X < FHorzAxis->FixedBoundary())
                flags |= 1;
            else if (P.X > FHorzAxis->ContraStart())
                flags |= 2;
        } else {
            // Right to left, both boundaries are mirrored against the client width and the bits
            // swap. For example, with width 500 and ContraStart 450, any X below 50 sets bit 2.
            const int cw = ClientWidth();
            if (P.X < cw - FHorzAxis->ContraStart())
                flags |= 2;
            else if (P.X > cw - FHorzAxis->FixedBoundary())
                flags |= 1;
        }
        if (P.Y < FVertAxis->FixedBoundary())
            flags |= 4;
        else if (P.Y > FVertAxis->ContraStart())
            flags |= 8;
        if (flags)
            MoveAnchorBy(flags);
    } else if (FGridState == gsRowMovingEh) {
        TrackMoveLine(P.Y, CellAtPoint(P.X, P.Y).Y, P, true);
    } else if (FGridState == gsColMovingEh) {
        // Left column and scroll position are compared before and after tracking to learn whether
        // the view moved right. The timer interval is then recomputed each tick from where the
        // pointer is on the screen.
        const int64_t oldLeft = LeftCol(), oldPos = HorzScrollPos();
        const TGridCoord cell = CellAtPoint(P.X, P.Y);
        TrackMoveLine(P.X, cell.X, P, false);
        const bool scrolledRight = LeftCol() > oldLeft || HorzScrollPos() > oldPos;
        TPoint sp = ClientToScreen(P);
        const int interval = ColMoveTimerInterval(P.X, sp.X, GetSystemMetrics(SM_CXSCREEN), scrolledRight);
        StartGridTimer(interval);
    }
}

void TCustomGridEh::CancelGridState()
{
    switch (FGridState) {
    case gsSelectingEh: StopGridTimer(); break;
    case gsRowSizingEh:
    // Drawing the sizing line once more erases it. No size is applied.
    case gsColSizingEh: DrawSizingLine(); break;
    case gsRowMovingEh:
    case gsColMovingEh:
        HideMoveLine();
        StopGridTimer();
        break;
    default: break;
    }
    FGridState = gsNormalEh;
}

void TCustomGridEh::WMCancelMode(TMessage& M)
{
    TCustomControlEh::WMCancelMode(M);
    CancelGridState();
}

void TCustomGridEh::CMCancelMode(TMessage& M)
{
    TCustomControlEh::CMCancelMode(M);
    CancelGridState();
}

void TCustomGridEh::WMSetCursor(TMessage& M)
{
    TGridStateEh state = FGridState;
    if (state == gsNormalEh) {
        // In the normal state, a probe at the pointer tells whether it sits on a sizing line, so
        // the split cursor shows on hover before any press. A result of 1 marks the message
        // handled.
        int idx = 0, pos = 0, ofs = 0;
        TPoint p;
        GetCursorPos(p);
        p = ScreenToClient(p);
        CalcSizingState(p.X, p.Y, state, idx, pos, ofs);
    }
    if ((state == gsRowSizingEh || state == gsColSizingEh) && HandleAllocated()) {
        ShowWindowCursor(state == gsRowSizingEh ? crVSplit : crHSplit);
        M.Result = 1;
        return;
    }
    TCustomControlEh::WMSetCursor(M);
}

// ---------------------------------------------------------------- focus

void TCustomGridEh::DoExit()
{
    TCustomControlEh::DoExit();
    // Leaving the grid closes the editor unless it is always shown.
    if (!FOptions.Contains(goAlwaysShowEditorEh))
        HideEdit();
}

void TCustomGridEh::WMKillFocus(TMessage& M)
{
    TCustomControlEh::WMKillFocus(M);
    Invalidate();
    // WParam names the window that receives focus. When that window belongs to the editor, the
    // editor stays open.
    if (!EditorOwnsWindow(HWND(M.WParam)))
        HideEditor();
}

void TCustomGridEh::WMSetFocus(TMessage& M)
{
    TCustomControlEh::WMSetFocus(M);
    // WParam names the window that lost focus. Focus coming back from the editor skips the repaint
    // and editor update.
    if (!EditorOwnsWindow(HWND(M.WParam))) {
        Invalidate();
        UpdateEditor();
    }
}

void TCustomGridEh::CMMouseLeave(TMessage& M)
{
    TCustomControlEh::CMMouseLeave(M);
    TPoint p;
    GetCursorPos(p);
    // The pointer is read again on leave, and that position updates the hot cell and hot spot.
    p = ScreenToClient(p);
    UpdateHotTrack(p.X, p.Y);
}

// ---------------------------------------------------------------- hot tracking

void TCustomGridEh::UpdateHotTrack(int X, int Y)
{
    if (Designing())
        return;
    const TGridCoord cell = CellAtPoint(X, Y);
    auto inside = [this](TGridCoord c) { return c.X >= 0 && c.Y >= 0 && c.X < FullColCount() && c.Y < FullRowCount(); };
    // Both the old and the new hot cell are invalidated, each only if it lies inside the full
    // counts, so the old one loses its highlight and the new one gains it.
    if (CellHotTrackable(cell.X, cell.Y)) {
        if (!(cell == FHotTrackCell)) {
            if (inside(FHotTrackCell))
                InvalidateCell(FHotTrackCell.X, FHotTrackCell.Y);
            FHotTrackCell = cell;
            if (inside(cell))
                InvalidateCell(cell.X, cell.Y);
        }
    } else if (FHotTrackCell.X >= 0 || FHotTrackCell.Y >= 0) {
        if (inside(FHotTrackCell))
            InvalidateCell(FHotTrackCell.X, FHotTrackCell.Y);
        FHotTrackCell = GridCoord(-1, -1);
    }
    // The in-cell position is refreshed only while the hot cell is inside, and otherwise keeps its
    // last value.
    if (inside(FHotTrackCell)) {
        const TRect r = CellRectEx(FHotTrackCell.X, FHotTrackCell.Y);
        FHotTrackInCellPos = TPoint(X - r.Left, Y - r.Top);
    }
    GetHotTrackSpotAt(FNewHotTrackSpot.get(), X, Y);
    // Spots at different places in the same cell also repaint. Both cells are invalidated before
    // the old spot takes the new one's values.
    if (!SameHotTrackSpot(FOldHotTrackSpot.get(), FNewHotTrackSpot.get())) {
        if (FNewHotTrackSpot->Col >= 0 && FNewHotTrackSpot->Row >= 0)
            InvalidateSpotCell(FNewHotTrackSpot.get());
        if (FOldHotTrackSpot->Col >= 0 && FOldHotTrackSpot->Row >= 0)
            InvalidateSpotCell(FOldHotTrackSpot.get());
        FOldHotTrackSpot->Assign(FNewHotTrackSpot.get());
    }
}

void TCustomGridEh::GetHotTrackSpotAt(TGridHotTrackSpotEh* Spot, int X, int Y)
{
    // In design mode the spot is left exactly as it was.
    if (Designing())
        return;
    const TGridCoord cell = CellAtPoint(X, Y);
    if (!CellHotTrackable(cell.X, cell.Y)) {
        Spot->Col = -1;
        Spot->Row = -1;
        return;
    }
    Spot->Col = cell.X;
    Spot->Row = cell.Y;
    if (cell.X >= 0 && cell.Y >= 0) {
        const TRect r = CellRectEx(cell.X, cell.Y);
        // For the left column or top row, the scrolled-off part of the first cell is added. For
        // example, X 10 with the rectangle at 0 and a left offset of 15 gives 25.
        Spot->InCellX = X - r.Left + (cell.X == LeftCol() ? LeftColOffset() : 0);
        Spot->InCellY = Y - r.Top + (cell.Y == TopRow() ? FVertAxis->RolStartVisCelOfst() : 0);
    }
}

void TCustomGridEh::CMFontChanged(TMessage& M)
{
    // The editor is told about the font before the inherited handler runs.
    EditorFontChanged();
    TCustomControlEh::CMFontChanged(M);
}
