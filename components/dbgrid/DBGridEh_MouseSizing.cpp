// Where the mouse can grab a column border in the titles or a row border in the indicator.
#include "DBGridEh.h"

#include "components/foundation/GridToolCtrlsEh.h"
#include "platform/rtl/Guards.h"

#include <algorithm>

// Works out where a mouse press may start resizing or dragging, and carries out live column sizing
// and the drag-and-drop move of records. TitleColSizingHitTest finds a column border in the title
// rows and fills in its position, grab offset and column; IsSizingPos uses it to test the point,
// while CalcSizingState keeps the base class's row sizing only inside the indicator strip. Live
// sizing goes BeginTraceColSizing, then TrackTraceColSizing on each move, then EndTraceColSizing.
// A record drag goes BeginDataRowMoving, then TrackDataRowMoving, then EndDataRowMoving; these
// share the FMoveRow* fields, and MoveDraggedRows runs as a check while tracking and as the real
// move at the end.
TDBGridEhState TCustomDBGridEh::TitleColSizingHitTest(int X, int Y, int& SizingPos, int& SizingOfs, int& ColIndex)
{
    // In design mode the design options are added, so column sizing can be switched on for the
    // designer alone.
    TGridOptionsEh opts = TCustomGridEh::Options();
    if (Designing())
        opts = opts | FDesignOptionsBoost;
    // The panel's own borders are sized through the base state.
    if (!opts.Contains(goColSizingEh) || RowPanelActive())
        return dgsNormal;
    // Cell positions are brought up to date first, because the loop below reads cell rectangles.
    CheckUpdateCellPositions();
    // Borders are walked from the leading edge: in right to left the point and the cells'
    // rectangles (mirrored on screen unless the canvas is) are taken back to that order.
    const bool mirrored = UseRightToLeftAlignment();
    const bool rectsMirrored = mirrored && !CanvasRightToLeftReflected();
    if (mirrored) {
        int x = X;
        FHorzAxis->SwapRightToLeftPoses(X, x);
    }
    const int top = FVertAxis->GridClientStart();
    // Only the fixed rows at the top, from the client start up to the fixed boundary, can start a
    // column resize.
    if (Y < top || Y >= FVertAxis->FixedBoundary())
        return dgsNormal;
    const int L = Options().Contains(dgColLines) ? GridLineWidth() : 0;
    // The grab zone starts e pixels before the border and is at least 7 wide. With L = 1: e = 3
    // and zone = 7, so X from border-3 to border+4 hits. With L = 6 or more, e = 0 and the zone
    // starts at the border itself.
    const int e = L <= 6 ? (7 - L) / 2 : 0;
    const int zone = std::max(L, 7);
    auto hit = [&](int border, int col) {
        if (X < border - e || X > border + zone - e)
            return false;
        SizingPos = border;
        // The offset between the border and the pointer is kept, so a later position computed as
        // offset plus X keeps the border where it was grabbed instead of jumping to the pointer.
        SizingOfs = border - X;
        ColIndex = col;
        return true;
    };
    const int clientStop = FHorzAxis->GridClientStop();
    // The walk starts after the indicator columns, so they are never resized here. Where the zones
    // of two narrow columns overlap, the earlier column wins.
    for (int c = FIndicatorOffset; c < ColCount(); ++c) {
        TRect r = CellRectEx(c, 0);
        // Hidden columns of zero width have no border to grab.
        if (r.Right <= r.Left)
            continue;
        if (rectsMirrored)
            FHorzAxis->SwapRightToLeftPoses(r.Left, r.Right);
        // Cells that start past the visible client area end the walk.
        if (r.Left >= clientStop)
            break;
        // The line after the cell belongs to its border.
        if (hit(r.Right, c))
            return dgsColSizing;
    }
    return dgsNormal;
}

bool TCustomDBGridEh::IsSizingPos(int X, int Y)
{
    // The base class's sizing, which includes row sizing, is tested first.
    if (TCustomDBAxisGridEh::IsSizingPos(X, Y))
        return true;
    int pos = 0, ofs = 0, col = -1;
    // The title border test only counts while the grid is in its normal state. Its outputs are
    // thrown away here.
    return FDBGridEhState == dgsNormal && TitleColSizingHitTest(X, Y, pos, ofs, col) == dgsColSizing;
}

void TCustomDBGridEh::CalcSizingState(int X, int Y, TGridStateEh& State, int& SizingIndex, int& SizingPos,
                                      int& SizingOfs)
{
    // Row panel sizing takes precedence and leaves the base state alone.
    if (RowPanelSizingState(X, Y, State, SizingIndex, SizingPos, SizingOfs))
        return;
    TCustomDBAxisGridEh::CalcSizingState(X, Y, State, SizingIndex, SizingPos, SizingOfs);
    if (State != gsRowSizingEh)
        return;
    // The indicator width is the sum of the indicator columns. Row sizing stays only while the
    // pointer, measured from the leading edge, is inside that strip. Example: client start 0 and
    // width 12; X = 10 keeps the sizing and X = 12 cancels it.
    int indicator = 0;
    for (int c = 0; c < FIndicatorOffset; ++c)
        indicator += ColWidths(c);
    const int xl = UseRightToLeftAlignment() ? ClientWidth() - X : X;
    if (xl >= FHorzAxis->GridClientStart() + indicator) {
        State = gsNormalEh;
        SizingIndex = -1;
    }
}

// ---------------------------------------------------------------- moving columns

void TCustomDBGridEh::ColumnMoved(int FromIndex, int ToIndex)
{
    // The base class moves the raw columns, with their widths, before the column objects are
    // reordered.
    TCustomDBAxisGridEh::ColumnMoved(FromIndex, ToIndex);
    const int from = FromIndex - FIndicatorOffset, to = ToIndex - FIndicatorOffset;
    // Raw indexes are turned into data column indexes. A move that touches an indicator column or
    // a position outside the columns stops after the base step.
    if (from < 0 || to < 0 || from >= Columns()->Count() || to >= Columns()->Count())
        return;
    // Whether a filter edit is open is captured before anything moves.
    const bool filterEditing = FFilterEditMode && FilterColumn();
    {
        // The filter editor stays where it is until the columns settle, then moves once.
        FSTFilter->BeginUpdate();
        // Finally makes sure EndUpdate runs even if the reorder or the handler throws.
        auto settled = Finally([this] { FSTFilter->EndUpdate(); });
        // The grid's widths moved already; the columns follow, so a layout keeps the new order.
        Columns()->Items(from)->SetIndex(to);
        // The open filter editor keeps its column: its text is stored into that column's filter.
        if (filterEditing) {
            // The edited filter column index follows the move. Example: editing column 3 and
            // moving 1 to 4 gives 2; moving 5 to 2 gives 4.
            if (FFilterCol == from)
                FFilterCol = to;
            else if (from < FFilterCol && FFilterCol <= to)
                --FFilterCol;
            else if (to <= FFilterCol && FFilterCol < from)
                ++FFilterCol;
        }
        // The handler receives data column indexes, not raw ones.
        if (OnColumnMoved.Assigned())
            OnColumnMoved(this, from, to);
    }
    // FFilterEditMode is checked again because the handler may have closed the editor.
    if (filterEditing && FFilterEditMode)
        UpdateFilterEdit(false);
}

// ---------------------------------------------------------------- live column sizing

bool TCustomDBGridEh::TraceColSizing()
{
    // Live sizing needs all of the following: a column sizing state, the trace option, no active
    // row panel, and not design mode.
    return FGridState == gsColSizingEh && FOptionsEh.Contains(dghTraceColSizing) && !RowPanelActive() &&
           !Designing();
}

void TCustomDBGridEh::BeginTraceColSizing()
{
    // The column itself is the feedback: no sizing line.
    if (TraceColSizing() && FSizingLineShown)
        DrawSizingLine();
}

void TCustomDBGridEh::TrackTraceColSizing(int X)
{
    // The position is kept from the leading edge, so in right to left X is mirrored against the
    // client width before the grab offset is added.
    FSizingPos = FSizingOfs + (UseRightToLeftAlignment() ? ClientWidth() - X : X);
    const int column = FSizingIndex - FIndicatorOffset;
    // Indicator columns and indexes past the columns are not resized.
    if (column < 0 || column >= Columns()->Count())
        return;
    // With auto-fit widths, a position at or past that bound leaves the width unchanged.
    if (AutoFitColWidths() && FSizingPos >= FHorzAxis->ContraStart() + FSizingIndex - ColCount())
        return;
    const int line = Options().Contains(dgColLines) ? GridLineWidth() : 0;
    // The new width is the sized length minus the vertical grid line. The first visible column
    // also gives up its lead width, which is not part of the column's own width.
    int width = CalcSizingLength(FHorzAxis.get()) - line;
    if (Columns()->Items(column) == FirstVisibleColumn())
        width -= FirstColumnLeadWidth();
    // The width never drops below 1.
    Columns()->Items(column)->SetWidth(std::max(1, width));
}

void TCustomDBGridEh::EndTraceColSizing()
{
    // The state goes back to normal first. The scroll bars are updated afterwards because the
    // column widths have changed.
    FGridState = gsNormalEh;
    UpdateScrollBars();
}

// ---------------------------------------------------------------- moving records

bool TCustomDBGridEh::CanBeginRowMoving(int&, int&, TPoint) { return true; }

bool TCustomDBGridEh::BeginDataRowMoving(int X, int Y, bool TestOnly)
{
    // A drag needs an active dataset. With TestOnly set, the method only reports whether a drag
    // could start and changes no state.
    if (!FDataLink->Active())
        return false;
    TDataSet* ds = FDataLink->DataSet();
    const TGridCoord cell = MouseCoord(X, Y);
    const int first = TopDataOffset();
    // A drag only starts in an indicator column on a data row, and only in a non-empty dataset,
    // because Bof and Eof together mean there are no records.
    if (cell.X < 0 || cell.X >= FIndicatorOffset || cell.Y < first || cell.Y >= RowCount() ||
        (ds->Bof() && ds->Eof()))
        return false;
    // Grouped rows keep the order of their groups.
    if (GroupingRowsShown())
        return false;
    TBookmark bookmark;
    int level = -1;
    {
        // The record under the pointer is read without moving the cursor; Finally leaves that read
        // even when a call throws.
        InstantReadRecordEnter(cell.Y - first);
        auto leave = Finally([this] { InstantReadRecordLeave(); });
        bookmark = ds->Bookmark();
        if (HasIntMemTable() && FIntMemTable->GetViewAsTreeList())
            level = FIntMemTable->GetTreeNodeLevel();
    }
    // When records can be selected, the drag must start on a selected record, with no Shift, Ctrl
    // or Alt held at the time of the press.
    if (RecordsSelectable()) {
        if (FBookmarks->IndexOf(bookmark) < 0)
            return false;
        if (FStartShiftState.Contains(ssShift) || FStartShiftState.Contains(ssCtrl) ||
            FStartShiftState.Contains(ssAlt))
            return false;
    }
    if (TestOnly)
        return true;
    // Source and destination start out equal, so ending at once moves nothing unless the level was
    // changed.
    FMoveRowSour = FMoveRowDest = cell.Y;
    FMoveBookmarkSour = bookmark;
    FMoveRowSourLevel = level;
    int sour = FMoveRowSour, dest = FMoveRowDest;
    // Copies are passed, so the check cannot alter the stored rows.
    if (!CanBeginRowMoving(sour, dest, TPoint(X, Y)))
        return false;
    FDBGridEhState = dgsRowMoving;
    Repaint();
    // This also sets FMoveRowDestLevel, which the line's direction in DrawRowMoveLine depends on.
    FMoveRowLeftBounds = CalcRowMoveLevelPos(cell.Y, TPoint(X, Y), FMoveRowDestLevel);
    DrawRowMoveLine(FMoveRowLeftBounds, FHorzAxis->ContraStart());
    // The timer keeps the tracking running while the pointer rests outside the data rows, where
    // TrackDataRowMoving scrolls.
    StartMouseTimer(RowMovingTimerId, 60);
    FTracking = true;
    return true;
}

int TCustomDBGridEh::CalcRowMoveLevelPos(int ARow, TPoint Point, int& Level)
{
    // Records of a flat view keep no level.
    Level = -1;
    // Returns the leading x where the move line starts, and sets Level to the tree level a drop
    // would take. Without a tree view the result is 0 and the level -1.
    if (!HasIntMemTable() || !FIntMemTable->GetViewAsTreeList())
        return 0;
    const int first = TopDataOffset();
    const int lastData = RowCount() - 1;
    if (lastData < first)
        return 0;
    const int row = std::clamp(ARow, first, lastData);
    auto levelOf = [&](int R) {
        // Rows outside the data rows read as level 0, and the next row's level is raised to at
        // least 1.
        if (R < first || R > lastData)
            return 0;
        InstantReadRecordEnter(R - first);
        auto leave = Finally([this] { InstantReadRecordLeave(); });
        return FIntMemTable->GetTreeNodeLevel();
    };
    constexpr int indent = 18;
    const int L = levelOf(row), P = levelOf(row - 1), N = std::max(1, levelOf(row + 1));
    // Levels are measured from the first data cell's leading edge: the right one when right to left.
    const TRect cell = CellRect(FIndicatorOffset, row);
    const int x0 = UseRightToLeftAlignment() ? ClientWidth() - cell.Right : cell.Left;
    int start = x0 + L * indent;
    Level = L;
    int deepest = P;
    // Below the source row the line marks the gap under the row, so the next row's level applies,
    // and the pointer may deepen it only up to one level below the row itself.
    if (row > FMoveRowSour) {
        start = x0 + N * indent;
        Level = N;
        deepest = L;
    }
    const int threshold = row == FMoveRowSour ? x0 + N * indent : start;
    const int x = UseRightToLeftAlignment() ? ClientWidth() - Point.X : Point.X;
    // Moving the pointer right of the threshold picks a deeper level, capped at deepest + 1.
    // Example: indent 18, x0 = 20, L = 1, P = 2 gives start 38; x = 80 gives min(60 / 18, 3) = 3
    // and start 74.
    if (x > threshold) {
        Level = std::min((x - x0) / indent, deepest + 1);
        start = x0 + Level * indent;
    }
    return start;
}

void TCustomDBGridEh::TrackDataRowMoving(int, int ARow, TPoint Point)
{
    const int first = TopDataOffset();
    const int lastData = RowCount() - 1;
    const int lastFull = std::min(LastFullVisibleRow(), lastData);
    int level = -1;
    const int left = CalcRowMoveLevelPos(ARow, Point, level);
    const int dataTop = CellRect(FIndicatorOffset, first).Top;
    const int dataBottom = CellRect(FIndicatorOffset, lastFull).Bottom;
    int target = ARow;
    if (HasIntMemTable()) {
        // The same line and target inside the data area, or pushing past the first or last data
        // row, needs no redraw.
        if (left == FMoveRowLeftBounds) {
            if (target == FMoveRowDest && Point.Y >= dataTop && Point.Y < dataBottom)
                return;
            if (FMoveRowDest == first && Point.Y < dataTop)
                return;
            if (FMoveRowDest == lastData && Point.Y >= dataBottom)
                return;
        }
        // Above the data rows the view scrolls up one row per call, so the mouse timer keeps it
        // scrolling while the pointer stays there.
        if (Point.Y < dataTop) {
            if (FMoveRowDest != first && TopRow() > first) {
                SafeSetTopRow(TopRow() - 1);
                Repaint();
            }
            target = TopRow();
        } else if (Point.Y >= dataBottom) {
            if (lastFull < lastData) {
                SafeSetTopRow(TopRow() + 1);
                Repaint();
            }
            // The target is read after the scroll, so it is the new last full row.
            target = std::min(LastFullVisibleRow(), lastData);
        } else if (target < first || target > lastData) {
            target = FMoveRowDest;
        }
    } else {
        // The buffered regime scrolls the dataset: the target stays on the edge row.
        if (target == FMoveRowDest && Point.Y >= dataTop && Point.Y < dataBottom)
            return;
        TDataSet* ds = FDataLink->DataSet();
        // The active record is set to the buffer's edge before MoveBy, so the dataset scrolls by
        // one record past the visible rows.
        if (target > lastFull || Point.Y >= dataBottom) {
            FDataLink->SetActiveRecord(FDataLink->BufferCount() - 1);
            ds->MoveBy(1);
            target = lastFull;
        } else if (target < first || Point.Y < dataTop) {
            FDataLink->SetActiveRecord(0);
            ds->MoveBy(-1);
            target = first;
        }
    }
    // The move is only tested here. If it is refused, the destination, level and line stay as they
    // were.
    if (!MoveDraggedRows(target - first, level, true))
        return;
    FMoveRowDest = target;
    FMoveRowDestLevel = level;
    DrawRowMoveLine(left, FHorzAxis->ContraStart());
    // The new left bound is stored after drawing, so the next call can compare against what is on
    // screen.
    FMoveRowLeftBounds = left;
}

void TCustomDBGridEh::EndDataRowMoving(int X, int Y, bool Accept)
{
    StopMouseTimer(RowMovingTimerId);
    HideRowMoveLine();
    FDBGridEhState = dgsNormal;
    if (FTracking)
        CancelTracking();
    int from = FMoveRowSour, to = FMoveRowDest;
    // A drop counts as a change when either the row or the tree level differs from the start.
    const bool changed = FMoveRowDest != FMoveRowSour || FMoveRowDestLevel != FMoveRowSourLevel;
    if (Accept && changed && CanFinishRowMove(from, to, TPoint(X, Y)))
        MoveDraggedRows(FMoveRowDest - TopDataOffset(), FMoveRowDestLevel, false);
    // Source and destination go back to -1 whether or not a move happened.
    FMoveRowSour = FMoveRowDest = -1;
}

bool TCustomDBGridEh::MoveDraggedRows(int DataRow, int Level, bool TestOnly)
{
    // With a selection, every selected record moves. Otherwise only the record the drag started on
    // moves, through a one-item list.
    if (RecordsSelectable() && FBookmarks->Count() > 0)
        return MoveDataRows(FBookmarks, DataRow, TestOnly, Level);
    TBMListEh single;
    single.AppendItem(FMoveBookmarkSour);
    return MoveDataRows(&single, DataRow, TestOnly, Level);
}

bool TCustomDBGridEh::MoveDataRows(TBMListEh* BookmarkList, int DataRow, bool TestOnly, int Level)
{
    const int recNo = DataRowToRecNo(DataRow);
    if (OnMoveRecords.Assigned())
        return OnMoveRecords(this, BookmarkList, recNo, Level, TestOnly);
    return DefaultMoveDataRows(BookmarkList, recNo, Level, TestOnly);
}

bool TCustomDBGridEh::DefaultMoveDataRows(TBMListEh* BookmarkList, int ToRecNo, int TreeLevel, bool CheckOnly)
{
    if (HasIntMemTable())
        return FIntMemTable->MoveRecords(BookmarkList, ToRecNo, TreeLevel, CheckOnly);
    // No dataset of this program moves records on request.
    return false;
}

void TCustomDBGridEh::DrawRowMoveLine(int Left, int Right)
{
    const TRect r = CellRect(FIndicatorOffset, FMoveRowDest);
    // The line goes under the destination row when moving down, or on the source row when the
    // level becomes shallower; otherwise it goes above.
    const bool down = FMoveRowSour < FMoveRowDest ||
                      (FMoveRowSour == FMoveRowDest && FMoveRowDestLevel < FMoveRowSourLevel);
    const int y = down ? r.Bottom : r.Top;
    // The left end is kept inside the client area, and the line is at least 1 pixel long.
    const int left = std::max(Left, FHorzAxis->GridClientStart());
    FRowMoveLineRect = TRect(left, y, std::max(left + 1, Right), y + 1);
    // Left and Right run from the leading edge: mirrored onto the window when right to left.
    if (UseRightToLeftAlignment())
        FRowMoveLineRect = TRect(ClientWidth() - FRowMoveLineRect.Right, y, ClientWidth() - left, y + 1);
    FDataRowMoveVisible = true;
    // Without a window handle only the rectangle and the visibility flag are kept.
    if (!HandleAllocated())
        return;
    TGridMoveLineEh* line = GetGridMoveLine();
    // A line of another length (its level changed) is shown anew.
    if (line->Visible() && !line->IsVert() && line->Width() == FRowMoveLineRect.Width() + 8)
        line->MoveToFor(this, TPoint(FRowMoveLineRect.Left, y));
    else
        line->StartShow(this, TPoint(FRowMoveLineRect.Left, y), false, FRowMoveLineRect.Width(), nullptr);
}

void TCustomDBGridEh::HideRowMoveLine()
{
    // The flag is cleared even when no window handle exists yet.
    FDataRowMoveVisible = false;
    if (HandleAllocated())
        GetGridMoveLine()->SetVisible(false);
}
