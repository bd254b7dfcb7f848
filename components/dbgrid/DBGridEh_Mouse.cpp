// The data grid's mouse: presses, moves and releases over titles, data rows and the indicator;
// title clicks with the sort-marker cycle; selecting by clicking and dragging; the cursors and
// the timers that keep a drag going while the mouse rests outside the data area.
#include "DBGridEh.h"
#include "DBGridEh_TreeElements.h"

#include "platform/rtl/Guards.h"
#include "platform/winapi/WinUser.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool StepsByClickEh(TColumnEh* Column)
{
    const TAxisBarEhType type = Column->GetBarType();
    return type == ctKeyImageList || type == ctCheckboxes;
}

}  // namespace

// ---------------------------------------------------------------- sort markers

void TCustomDBGridEh::ApplySortMarking()
{
    if (!FOptionsEh.Contains(dghAutoSortMarking))
        return;
    if (OnSortMarkingChanged)
        OnSortMarkingChanged(this);
    else
        DefaultApplySorting();
}

void TCustomDBGridEh::DoTitleBtnClick(int ACol) { TitleButtonClicked(ACol, TShiftState()); }

void TCustomDBGridEh::TitleButtonClicked(int ACol, TShiftState Shift)
{
    // In row panel mode every title shares one grid column: the pressed place names it.
    const int dataCol = RowPanelActive() && FPressedDataCol >= 0 ? FPressedDataCol : RawToDataColumn(ACol);
    TColumnEh* column = PaintedColumn(dataCol);
    if (!column)
        return;
    TitleBtnClick(dataCol, column);
    FSortMarking = Shift.Contains(ssCtrl);
    TDBGridEhCenter* center = ActualCenter();
    if (!center->ColumnValueTypeIsComparable(this, column)) {
        FSortMarking = false;
        throw Exception(QStringLiteral("Сортировка по этому полю невозможна"));
    }
    if (FOptionsEh.Contains(dghAutoSortMarking))
        static_cast<TColumnTitleEh*>(column->Title())->SetNextSortMarkerValue(FSortMarking);
    if (!FSortMarking)
        ApplySortMarking();
}

void TCustomDBGridEh::KeyUp(Word& Key, TShiftState Shift)
{
    if (Key == VK_CONTROL && FSortMarking) {
        FSortMarking = false;
        ApplySortMarking();
    }
    TCustomDBAxisGridEh::KeyUp(Key, Shift);
}

// ---------------------------------------------------------------- current column

int TCustomDBGridEh::GetSelectedIndex()
{
    // The panel is one grid column: its current cell is the column under the keyboard.
    return RowPanelActive() ? FInRowPanelCol : Col() - FIndicatorOffset;
}

void TCustomDBGridEh::SetSelectedIndex(int Value) { ChangeSelectedIndex(Value, 0, false); }

bool TCustomDBGridEh::MoveToPressedRow(int ARow)
{
    TDataSet* ds = FDataLink->DataSet();
    // Leaving an edited record posts it, and the post may take its row out of the view or move it
    // (a filter, the order, the groups): the rows under the pointer move with it. The record the
    // press landed on is looked for after the post.
    TBookmark pressed;
    if (ds->State() == dsEdit || ds->State() == dsInsert) {
        const int dataRow = ARow - TopDataOffset();
        TGroupDataTreeNodeEh* node = GroupingRowsShown() ? GroupDataNodeOfRow(dataRow) : nullptr;
        if ((!node || node->NodeType() == dntDataSetRecordEh) && DataRowsReadable()) {
            InstantReadRecordEnter(dataRow);
            auto leave = Finally([this] { InstantReadRecordLeave(); });
            pressed = ds->Bookmark();
        }
    }
    MoveBy(ARow - Row());
    if (pressed.isEmpty())
        return true;
    if (GroupingRowsShown() && FIntMemTable) {
        TGridGroupDataTreeEh* tree = FDataGrouping->GroupDataTree();
        const int viewNo = FIntMemTable->InstantReadIndexOfBookmark(pressed);
        TGroupDataTreeNodeEh* node = viewNo >= 0 ? tree->GetNodeByRecordViewNo(viewNo) : nullptr;
        if (!node || tree->IndexOfVisibleNode(node) < 0)
            return false;
        if (node != FCurGroupDataNode)
            SetCurGroupDataNode(node, false);
        return true;
    }
    if (ds->CompareBookmarks(pressed, CurrentBookmarkEh()) == 0)
        return true;
    if (!ds->BookmarkValid(pressed))
        return false;
    ds->GotoBookmark(pressed);
    return true;
}

TBookmark TCustomDBGridEh::CurrentBookmarkEh()
{
    TDataSet* ds = FDataLink && FDataLink->Active() ? FDataLink->DataSet() : nullptr;
    return ds && !ds->IsEmpty() ? ds->Bookmark() : TBookmark();
}

void TCustomDBGridEh::ChangeSelectedIndex(int Value, int Step, bool ExtendRect)
{
    // A block holds records: over none there is nothing to take along.
    const bool extend = ExtendRect && !FOptions.Contains(dgRowSelect) && SelectionAllowed(gstRectangle) &&
                        FDataLink->Active() && !FDataLink->DataSet()->IsEmpty();
    if (extend && FSelection->SelectionType() != gstRectangle) {
        FSelection->Clear();
        FSelection->Rect()->Select(SelectedIndex(), CurrentBookmarkEh(), false);
    }
    if (FDataLink->Active())
        FDataLink->UpdateRecord();
    const int count = Columns()->Count() - ContraColCount();
    if (count <= 0)
        return;
    Value = std::clamp(Value, 0, count - 1);
    if (Step != 0) {
        while (Value >= 0 && Value < count && !PaintedColumn(Value)->Visible())
            Value += Step > 0 ? 1 : -1;
        if (Value < 0 || Value >= count)
            return;
    }
    if (Value != SelectedIndex()) {
        if (!FInColExit) {
            const int before = SelectedIndex();
            FInColExit = true;
            auto reset = Finally([&] { FInColExit = false; });
            ColExit();
            if (SelectedIndex() != before)
                return;
        }
        if (!FOptions.Contains(dgAlwaysShowEditor))
            HideEditor();
        if (RowPanelActive())
            SetInRowPanelCol(Value);
        else if (!FOptions.Contains(dgRowSelect))
            SetCol(DataToRawColumn(Value));
        if (TColumnEh* column = PaintedColumn(Value))
            if (!StepsByClickEh(column) && FOptions.Contains(dgAlwaysShowEditor))
                ShowEditor();
        ColEnter();
    }
    if (extend)
        FSelection->Rect()->Select(SelectedIndex(), CurrentBookmarkEh(), true);
    // The typed text was matched in the column left: the next character starts anew.
    if (!FInplaceSearchingInProcess)
        StopInplaceSearch();
    if (TColumnEh* column = PaintedColumn(SelectedIndex()))
        Columns()->SetUpDownBaseColumn(column);
}

// ---------------------------------------------------------------- tree elements and group rows

bool TCustomDBGridEh::CellTreeElementMouseDown(int X, int Y, bool TestOnly)
{
    // The elements stand in the first visible column of a tree table's rows; the row panel
    // places that column elsewhere and group rows draw their own boxes.
    if (!HasIntMemTable() || !FIntMemTable->GetViewAsTreeList() || GroupingRowsShown() || RowPanelActive() ||
        !DataRowsReadable())
        return false;
    TColumnEh* first = FirstVisibleColumn();
    const TGridCoord cell = MouseCoord(X, Y);
    if (!first || cell.X != DataToRawColumn(first->Index()) || cell.Y < TopDataOffset() ||
        cell.Y >= RowCount() - FullFooterRowCount())
        return false;
    const int dataRow = cell.Y - TopDataOffset();
    if (dataRow >= InstantReadRecordCount())
        return false;
    int area = 0;
    bool expanded = false;
    {
        InstantReadRecordEnter(dataRow);
        auto leave = Finally([this] { InstantReadRecordLeave(); });
        area = GetCellTreeElmentsAreaWidth();
        expanded = FIntMemTable->GetTreeNodeExpanded();
    }
    const TRect r = CalcCellRangeRect(TGridRect{cell.X, cell.Y, cell.X, cell.Y}, false);
    const int distance = UseRightToLeftAlignment() ? r.Right - 1 - X : X - r.Left;
    if (distance < 0 || distance >= area)
        return false;
    if (TestOnly)
        return true;

    TDataSet* ds = FDataLink->DataSet();
    FDataLink->UpdateRecord();
    ds->CheckBrowseMode();
    const TBookmark current = ds->Bookmark();
    const int topRow = TopRow();
    int goToRecNo = -1;
    ds->DisableControls();
    {
        auto enable = Finally([&] {
            // The pressed row is not the current one: the current record stays, and the rows
            // stay where they were on the screen.
            LockPaint();
            FLockAutoShowCurCell = true;
            auto unlock = Finally([this] {
                FLockAutoShowCurCell = false;
                UnlockPaint();
            });
            if (goToRecNo > 0)
                ds->SetRecNo(goToRecNo);
            else if (!current.isEmpty() && ds->BookmarkValid(current))
                ds->SetBookmark(current);
            ds->EnableControls();
            if (topRow >= FixedRowCount() && topRow < RowCount())
                SafeSetTopRow(topRow);
        });
        // Only the node's own element, the last level of the area, folds; the lines left of
        // it belong to the ancestors.
        if (distance >= area - TreeLevelWidthEh)
            goToRecNo = FIntMemTable->SetTreeNodeExpandedAtRow(dataRow, !expanded);
    }
    Invalidate();
    UpdateScrollBars();
    return true;
}

void TCustomDBGridEh::DataGroupRowMouseDown(TMouseButton, TShiftState Shift, TObject* Node, int X, int Y)
{
    auto* node = static_cast<TGroupDataTreeNodeEh*>(Node);
    bool onBox = false;
    GroupRowAt(X, Y, onBox);
    if (onBox) {
        const bool detailShown = RowDetailPanel()->Visible();
        if (detailShown)
            HideRowDetailPanel();
        // The rows stay where they are on the screen, the current one moved by the fold or not.
        TRestoreGuard<bool> keepView(FLockAutoShowCurCell, true);
        // Ctrl takes the whole level along.
        if (Shift.Contains(ssCtrl) && node->DataGroupLevel())
            ToggleGroupLevelNodesEh(node);
        else
            ToggleGroupNodeExpanded(node);
        if (detailShown && !RowDetailPanel()->Visible())
            RowDetailPanel()->SetVisible(true);
        return;
    }
    // the pressed row is on the screen already: the view stays
    SetCurGroupDataNode(node, false);
}

int TCustomDBGridEh::EditButtonIndexAt(int ACol, int ARow, int InCellY, int InCellX, TColumnEh*)
{
    if (ARow < GetTitleRowsCount()) {
        const TRect cell = CellRect(ACol, ARow);
        const TPoint p(cell.Left + InCellX, cell.Top + InCellY);
        const TRect button = TitleFilterButtonAtPos(p.X, p.Y);
        return !IsRectEmpty(button) && PtInRect(button, p) ? 0 : -1;
    }
    // No cell edit buttons here yet.
    return -1;
}

// ---------------------------------------------------------------- tracking

bool TCustomDBGridEh::TitlePressedAt(int X, int Y)
{
    const TGridCoord cell = MouseCoord(X, Y);
    if (!PtInRect(ClientRect(), TPoint(X, Y)) || cell.Y != 0 || cell.X != FPressedCol || InMultiTitleHeaders(X, Y))
        return false;
    if (!RowPanelActive())
        return true;
    TColumnEh* column = RowPanelColumnAt(X, Y);
    return column && column->Index() == FPressedDataCol;
}

void TCustomDBGridEh::TrackTitleButton(int X, int Y)
{
    const bool pressed = TitlePressedAt(X, Y);
    if (pressed == FPressed)
        return;
    FPressed = pressed;
    if (HandleAllocated())
        for (int r = 0; r < GetTitleRowsCount(); ++r)
            InvalidateRow(r);
}

void TCustomDBGridEh::CancelTracking()
{
    const bool titleShown = FTracking && FPressed;
    FTracking = false;
    FPressed = false;
    FDataTracking = false;
    FIndicatorPressed = false;
    FSelecting = false;
    if (titleShown && HandleAllocated())
        for (int r = 0; r < GetTitleRowsCount(); ++r)
            InvalidateRow(r);
    FPressedCol = -1;
    FPressedDataCol = -1;
    SetMouseCapture(false);
}

void TCustomDBGridEh::CancelGridState()
{
    if (RowPanelColumnMoving())
        EndRowPanelColumnMoving(false);
    FTitleMovePendingCol = -1;
    if (FDBGridEhState == dgsRowMoving)
        EndDataRowMoving(0, 0, false);
    if (TraceColSizing())
        EndTraceColSizing();
    // A drag over the group panel takes its insertion mark along.
    if (FDBGridEhState == dgsGroupPanelTitleMoving)
        EndGroupPanelMoving(false, 0, 0);
    StopMouseTimer(AutoScrollTimerId);
    FDBGridEhState = dgsNormal;
    if (FTracking || FDataTracking || FIndicatorPressed)
        CancelTracking();
    TCustomDBAxisGridEh::CancelGridState();
}

void TCustomDBGridEh::DefaultCellMouseClick(TGridCoord Cell, TMouseButton Button, TShiftState Shift, const TRect&,
                                            TPoint, TPoint CellMousePos)
{
    ActualCenter()->CellMouseClick(this, Cell, Button, Shift, CellMousePos.X, CellMousePos.Y);
}

bool TCustomDBGridEh::CanCellDblClick(TGridCoord Cell, TMouseButton Button, TPoint CellPos, TPoint GridPos,
                                      TShiftState Shift)
{
    // A double click on a tree element comes as a second press on it.
    if (CellTreeElementMouseDown(GridPos.X, GridPos.Y, true))
        return false;
    return TCustomDBAxisGridEh::CanCellDblClick(Cell, Button, CellPos, GridPos, Shift);
}

// ---------------------------------------------------------------- selecting records by rows

bool TCustomDBGridEh::CurrentRowIsRecordEh()
{
    return !GroupingRowsShown() || (FCurGroupDataNode && FCurGroupDataNode->NodeType() == dntDataSetRecordEh);
}

int TCustomDBGridEh::RowsMoveBy(int Distance)
{
    if (GroupingRowsShown())
        return DataGroupMoveBy(Distance, false);
    return FDataLink->DataSet()->MoveBy(Distance);
}

void TCustomDBGridEh::ExtendSelectionBy(int Distance)
{
    if (FOptions.Contains(dgRowSelect) || !SelectionAllowed(gstRectangle)) {
        ExtendRowSelectionBy(Distance, true);
        return;
    }
    TDBGridEhSelectionRect* rect = FSelection->Rect();
    if (FSelection->SelectionType() != gstRectangle && CurrentRowIsRecordEh())
        rect->Select(SelectedIndex(), CurrentBookmarkEh(), false);
    RowsMoveBy(Distance);
    // A group row holds no cell of a block: the block waits at its last record.
    if (CurrentRowIsRecordEh())
        rect->Select(SelectedIndex(), CurrentBookmarkEh(), true);
}

void TCustomDBGridEh::ExtendRowSelectionBy(int Distance, bool Select)
{
    TDataSet* ds = FDataLink->DataSet();
    const int step = Distance > 0 ? 1 : -1;
    // Among group rows the steps go along the rows, not the table's order: group rows and
    // footers are passed over, and the side of the anchor is judged by its row.
    const bool grouped = GroupingRowsShown();
    auto onRecord = [this] { return CurrentRowIsRecordEh(); };
    int anchorRow = -1;
    // A record hidden in a collapsed group stands at its group's row.
    auto findAnchorRow = [&] { anchorRow = grouped ? GroupRowOfBookmark(FSelectionAnchor) : -1; };
    // Where the current row stands against the anchor: negative before it, 0 on it.
    auto sideOfAnchor = [&] {
        return grouped ? CurGroupFlatIndex() - anchorRow : ds->CompareBookmarks(ds->Bookmark(), FSelectionAnchor);
    };
    auto anchorKnown = [&] { return !FSelectionAnchor.isEmpty() && (!grouped || anchorRow >= 0); };
    // A keyboard extension that starts afresh takes the row it starts on along; going back past
    // it later unselects the rows left. From a group row or footer, no record to take along,
    // the extension goes on from the anchor it has.
    if (Select && Distance != 0 && !FSelecting && onRecord() &&
        (FSelectionAnchor.isEmpty() || !FBookmarks->CurrentRowSelected())) {
        FSelectionAnchor = CurrentBookmarkEh();
        FSelectionAnchorSelected = false;
        FBookmarks->SetCurrentRowSelected(true);
    }
    if (Select)
        findAnchorRow();
    for (int moved = 0; moved != Distance; moved += step) {
        // Moving back toward the anchor gives the left record the other state.
        if (Select && onRecord() && anchorKnown() && step * sideOfAnchor() < 0)
            FBookmarks->SetCurrentRowSelected(FSelectionAnchorSelected);
        if (RowsMoveBy(step) == 0)
            break;
        if (Select && onRecord()) {
            // A new record dropped on the way moves the rows after it, the anchor's among them.
            findAnchorRow();
            if (!anchorKnown() || step * sideOfAnchor() > 0)
                FBookmarks->SetCurrentRowSelected(!anchorKnown() || !FSelectionAnchorSelected);
        }
    }
}

// ---------------------------------------------------------------- press

void TCustomDBGridEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    SetSearchPanelFilterOn(false);
    if (Button == mbRight)
        SetMouseCapture(true);
    FCellTreeElementMouseDown = false;
    FStartShiftState = Shift;
    FPressedCell = TGridCoord{-1, -1};
    FPressedRect = TRect();
    FPressedDataCol = -1;
    FDownMousePos = TPoint(X, Y);
    FMoveMousePos = FDownMousePos;

    const TGridCoord cell = MouseCoord(X, Y);
    // A press among the data rows ends the editing of a filter cell; a text the filter refuses
    // stops the press here, before the focus moves, with the cell and its editor as they were.
    if (FFilterEditMode && cell.X >= 0 && cell.Y >= TopDataOffset() && cell.Y < RowCount())
        StopEditFilter();
    if (!Designing() && !AcquireFocus()) {
        SetMouseCapture(false);
        return;
    }
    FPressedCell = cell;
    FPressedRect = CellRect(cell.X, cell.Y);
    if (RowPanelActive() && cell.X >= FIndicatorOffset && cell.Y >= 0 && cell.Y < GetTitleRowsCount()) {
        RowPanelTitleMouseDown(Button, Shift, X, Y);
        return;
    }
    if (InGroupPanel(X, Y)) {
        GroupPanelMouseDown(X, Y);
        TCustomControlEh::MouseDown(Button, Shift, X, Y);
        return;
    }

    if (Button == mbLeft && Shift.Contains(ssDouble)) {
        // The release ending a double click is no click of its own: a check box stepped by the
        // first click is not stepped back by it.
        FPressedCell = TGridCoord{-1, -1};
        int sizingPos = 0, sizingOfs = 0, sizingCol = -1;
        // A table a job holds (its controls disabled) is not read for the data's widths.
        if (FOptionsEh.Contains(dghDblClickOptimizeColWidth) && (!FDataLink->Active() || DataRowsReadable()) &&
            TitleColSizingHitTest(X, Y, sizingPos, sizingOfs, sizingCol) == dgsColSizing) {
            // A double click on a title border fits that column; it is no double click.
            if (TColumnEh* column = PaintedColumn(RawToDataColumn(sizingCol))) {
                TDBGridEhCenter* center = ActualCenter();
                OptimizeColumnWidth(column, center->ColWidthsOptimizationMaxWaitingTime());
                TCustomControlEh::MouseDown(Button, Shift, X, Y);
                return;
            }
        }
        if (cell.Y >= TopDataOffset() && cell.X >= FIndicatorOffset) {
            TColumnEh* column = PaintedColumn(RawToDataColumn(cell.X));
            if (column && StepsByClickEh(column) && column->DblClickNextVal() && column->CanModify(true))
                column->SetNextFieldValue(Shift.Contains(ssShift) ? -1 : 1);
        }
        DblClick();
        TCustomControlEh::MouseDown(Button, Shift, X, Y);
        return;
    }

    if (IsSizingPos(X, Y) || cell.X < 0 || cell.Y < 0) {
        TCustomDBAxisGridEh::MouseDown(Button, Shift, X, Y);
        BeginTraceColSizing();
        return;
    }

    if (MouseCursorAt(X, Y) == crDownArrowEh) {
        if (TColumnEh* column = PaintedColumn(RawToDataColumn(cell.X))) {
            InvalidateColumnEh(column);
            FDBGridEhState = dgsColSelecting;
            StartMouseTimer(AutoScrollTimerId, 60);
            TDBGridEhSelectionCols* columns = FSelection->Columns();
            if (Shift.Contains(ssShift)) {
                columns->SelectShift(column);
            } else if (Shift.Contains(ssCtrl)) {
                columns->InvertSelect(column);
            } else {
                Invalidate();
                columns->Select(column, false);
            }
            TCustomControlEh::MouseDown(Button, Shift, X, Y);
            return;
        }
    }

    // Title rows.
    if (cell.Y < TopDataOffset() && cell.X < FIndicatorOffset && cell.Y < GetTitleRowsCount() && Button == mbLeft &&
        !Designing()) {
        IndicatorTitleMouseDown(cell, Button, Shift, X, Y);
        TCustomControlEh::MouseDown(Button, Shift, X, Y);
        return;
    }
    if (cell.Y < TopDataOffset()) {
        const int dataCol = RawToDataColumn(cell.X);
        TColumnEh* column = cell.X >= FIndicatorOffset ? PaintedColumn(dataCol) : nullptr;
        if (!Designing() && column && Button == mbLeft && cell.Y < GetTitleRowsCount()) {
            const TRect button = TitleFilterButtonAt(cell.X, cell.Y);
            if (!IsRectEmpty(button) && PtInRect(button, TPoint(X, Y))) {
                TitleFilterButtonMouseDown(column, button);
                TCustomControlEh::MouseDown(Button, Shift, X, Y);
                return;
            }
        }
        // The headers above the leaves belong to no single column's title button.
        if (!Designing() && column && Button == mbLeft && !InMultiTitleHeaders(X, Y)) {
            bool enabled = column->Title()->TitleButton();
            CheckTitleButton(column->Index(), enabled);
            if (enabled) {
                if (MouseCapture()) {
                    FTracking = true;
                    FPressedCol = cell.X;
                    FPressedDataCol = dataCol;
                    TrackTitleButton(X, Y);
                }
                TCustomControlEh::MouseDown(Button, Shift, X, Y);
                return;
            }
        }
        if (FDataLink->Active())
            FDataLink->UpdateRecord();
        if (!Designing() && column && Button == mbLeft && FOptionsEh.Contains(dghColumnMove) && MouseCapture()) {
            // The column moves only once the mouse has gone past the drag threshold.
            HideEditor();
            FTitleMovePendingCol = cell.X;
            TCustomControlEh::MouseDown(Button, Shift, X, Y);
            return;
        }
        TCustomDBAxisGridEh::MouseDown(Button, Shift, X, Y);
        return;
    }

    TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
    // The footer rows come after RowCount, so every row below it shows data or a group.
    if (!ds || cell.Y >= RowCount()) {
        TCustomControlEh::MouseDown(Button, Shift, X, Y);
        return;
    }
    if (GroupingRowsShown()) {
        bool onBox = false;
        if (GroupRowAt(X, Y, onBox) && ds->State() == dsEdit) {
            // The record being edited is posted before the grid leaves it, as a move to
            // another record would post it; its post may group the rows anew, so the row
            // under the mouse is looked up after it.
            FDataLink->UpdateRecord();
            ds->CheckBrowseMode();
        }
        if (TGroupDataTreeNodeEh* node = GroupRowAt(X, Y, onBox)) {
            DataGroupRowMouseDown(Button, Shift, node, X, Y);
            TCustomControlEh::MouseDown(Button, Shift, X, Y);
            return;
        }
    }
    FCellTreeElementMouseDown = CellTreeElementMouseDown(X, Y, false);
    if (FCellTreeElementMouseDown) {
        TCustomControlEh::MouseDown(Button, Shift, X, Y);
        return;
    }

    const bool inIndicator = cell.X < FIndicatorOffset;
    const bool multi = FOptions.Contains(dgMultiSelect);
    const bool rowSelect = FOptions.Contains(dgRowSelect);
    const bool checkboxes = FIndicatorOptions.Contains(gioShowRowselCheckboxesEh);
    const bool rectAllowed = SelectionAllowed(gstRectangle);
    int dataCol = RawToDataColumn(cell.X);
    TColumnEh* column = inIndicator ? nullptr : PaintedColumn(dataCol);
    if (!inIndicator && RowPanelActive()) {
        // The press picks the column whose place in the panel lies under it.
        column = RowPanelColumnAt(X, Y);
        if (column)
            dataCol = column->Index();
    }
    if (inIndicator && Button == mbLeft && FOptionsEh.Contains(dghRecordMoving) && MouseCapture() &&
        BeginDataRowMoving(X, Y, true)) {
        if (cell.Y != Row())
            MoveBy(cell.Y - Row());
        BeginDataRowMoving(X, Y, false);
        TCustomControlEh::MouseDown(Button, Shift, X, Y);
        return;
    }
    bool showEditor = false, invalidateEditor = false;
    {
        BeginUpdate();
        auto unlock = Finally([&] {
            FLockAutoShowCurCell = false;
            EndUpdate();
        });
        FDataLink->UpdateRecord();
        HideEditor();
        const TGridCoord oldCur{Col(), Row()};
        const int oldSelected = SelectedIndex();
        const TBookmark oldBookmark = CurrentBookmarkEh();
        FLockAutoShowCurCell = true;

        if (IsRowDetailGlyphClick(Button, Shift, X, Y)) {
            if (cell.Y != Row())
                MoveBy(cell.Y - Row());
            if (cell.Y == Row())
                RowDetailPanel()->SetVisible(!RowDetailPanel()->Visible());
            return;
        }
        const bool shiftExtends = Shift.Contains(ssShift) && multi && (rowSelect || inIndicator);
        const int oldPanelCol = FInRowPanelCol;
        // the press acts on the record it landed on, or on none
        if (!shiftExtends && cell.Y != Row() && !MoveToPressedRow(cell.Y)) {
            FPressedCell = TGridCoord{-1, -1};
            return;
        }
        if (column)
            ChangeSelectedIndex(dataCol, 0, false);
        // The panel is one grid cell per record: the place made current is the grid's click,
        // as a cell made current is out of the mode.
        if (RowPanelActive() && !inIndicator && (Row() != oldCur.Y || FInRowPanelCol != oldPanelCol))
            Click();
        if (!MouseCapture())
            return;
        const bool pressedSelected =
            FSelection->SelectionType() != gstNon && column && FSelection->DataCellSelected(dataCol, CurrentBookmarkEh());
        if (FAutoDrag && Button == mbLeft && !Shift.Contains(ssShift) && pressedSelected) {
            FSelectedCellPressed = true;
            return;
        }
        if (!inIndicator && !(multi && rowSelect)) {
            FTracking = true;
            FDataTracking = true;
            if (!Shift.Contains(ssCtrl) && !Shift.Contains(ssShift) && (Button != mbRight || !pressedSelected))
                ClearSelectionOnClick();
            if (column && rectAllowed && Button == mbLeft && !(ds->Bof() && ds->Eof())) {
                if (Shift.Contains(ssShift)) {
                    TDBGridEhSelectionRect* rect = FSelection->Rect();
                    if (FSelection->SelectionType() != gstRectangle)
                        rect->Select(RawToDataColumn(oldCur.X), oldBookmark, false);
                    rect->Select(dataCol, CurrentBookmarkEh(), true);
                }
                FDBGridEhState = dgsRectSelecting;
            }
        }
        if (RecordsSelectable() && ((rowSelect && !checkboxes) || inIndicator || (!rectAllowed && !checkboxes))) {
            FSelecting = false;
            if (Shift.Contains(ssShift) && cell.Y != Row()) {
                FSelecting = true;
                FAntiSelection = true;
                FSelectionAnchor = TBookmark();
                // A group row holds no record to start the range with: the range is the
                // record rows passed.
                if (CurrentRowIsRecordEh())
                    FBookmarks->SetCurrentRowSelected(true);
                ExtendRowSelectionBy(cell.Y - Row(), true);
            } else if (Button == mbLeft &&
                       (Shift.Contains(ssCtrl) || !FOptionsEh.Contains(dghClearSelection) || checkboxes)) {
                FBookmarks->SetCurrentRowSelected(!FBookmarks->CurrentRowSelected());
            } else if (Button == mbLeft) {
                ClearSelectionOnClick();
                FBookmarks->SetCurrentRowSelected(true);
            }
            if ((rowSelect || !rectAllowed || inIndicator) && MouseCapture()) {
                FIndicatorPressed = true;
                FTracking = true;
                FSelecting = true;
                FSelectionAnchorSelected = !FBookmarks->CurrentRowSelected();
                FSelectionAnchor = CurrentBookmarkEh();
                FAntiSelection =
                    Shift.Contains(ssCtrl) || !FOptionsEh.Contains(dghClearSelection) || checkboxes;
                FDBGridEhState = dgsRowSelecting;
            }
        }
        // A press on the cell that was current already starts editing it.
        const bool onCurrent = oldCur.Y == Row() && oldSelected == SelectedIndex();
        if (Button == mbLeft && !inIndicator)
            showEditor = !FFilterEditMode && (onCurrent || FOptions.Contains(dgAlwaysShowEditor));
        else
            invalidateEditor = true;
        if (column && StepsByClickEh(column)) {
            FPressedCell = cell;
            FPressedCellRecord = CurrentBookmarkEh();
            FPressedCellEditing = ds->State() == dsEdit || ds->State() == dsInsert;
        }
    }
    if (showEditor)
        ShowEditor();
    else if (invalidateEditor)
        InvalidateEditor();
    TCustomControlEh::MouseDown(Button, Shift, X, Y);
}

// ---------------------------------------------------------------- move

void TCustomDBGridEh::MouseMove(TShiftState Shift, int X, int Y)
{
    if (RowPanelColumnMoving()) {
        FMouseShift = Shift;
        TrackRowPanelColumnMoving(Shift, X, Y);
        FMoveMousePos = TPoint(X, Y);
        TCustomControlEh::MouseMove(Shift, X, Y);
        return;
    }
    if (RowPanelActive() && FPressedDataCol >= 0 && MouseCapture() && FOptionsEh.Contains(dghColumnMove) &&
        GetTitleRowsCount() > 0 && MouseCoord(FDownMousePos.X, FDownMousePos.Y).Y == 0 &&
        GridState() == gsNormalEh && FDBGridEhState == dgsNormal &&
        (std::abs(X - FDownMousePos.X) > 3 || std::abs(Y - FDownMousePos.Y) > 3)) {
        FMoveMousePos = TPoint(X, Y);
        BeginRowPanelColumnMoving(Shift, X, FPressedDataCol, Y);
        TCustomControlEh::MouseMove(Shift, X, Y);
        return;
    }
    FMoveMousePos = TPoint(X, Y);
    if (TraceColSizing()) {
        TrackTraceColSizing(X);
        TCustomControlEh::MouseMove(Shift, X, Y);
        return;
    }
    if (FDBGridEhState == dgsRowMoving) {
        const int row = MouseCoord(X, Y).Y;
        if (row >= TopDataOffset() && row <= LastFullVisibleRow() + 1)
            TrackDataRowMoving(X, row, TPoint(X, Y));
        TCustomControlEh::MouseMove(Shift, X, Y);
        return;
    }
    if (FTitleMovePendingCol >= 0) {
        if (std::abs(X - FDownMousePos.X) > 3 || std::abs(Y - FDownMousePos.Y) > 3) {
            const int col = FTitleMovePendingCol;
            FTitleMovePendingCol = -1;
            BeginMoveAt(col, FDownMousePos.X, FDownMousePos.Y);
            TCustomDBAxisGridEh::MouseMove(Shift, X, Y);
        }
        return;
    }
    if (FSelectedCellPressed) {
        // The platform has no drag-and-drop of controls: the move only ends the click.
        FSelectedCellPressed = false;
        return;
    }
    if (FDBGridEhState == dgsGroupPanelTitleDown &&
        (std::abs(X - FDownMousePos.X) > 3 || std::abs(Y - FDownMousePos.Y) > 3))
        StartGroupPanelLevelMoving(X, Y);
    // A title carried up over the group panel is dropped there as a level, and carried back
    // down it moves as a column again.
    const bool overGroupPanel =
        FDataGrouping->GroupPanelVisible() && Y >= 0 && Y < FDataGrouping->Top() + GroupPanelHeight();
    if (GridState() == gsColMovingEh && overGroupPanel && !RowPanelActive()) {
        const int dataCol = RawToDataColumn(MoveIndex());
        TCustomDBAxisGridEh::CancelGridState();
        if (dataCol >= 0 && dataCol < Columns()->Count())
            StartGroupPanelColumnMoving(dataCol, X, Y);
    }
    // A column gone meanwhile stays on the panel's drag, which drops nothing.
    TColumnEh* carried = FDBGridEhState == dgsGroupPanelTitleMoving ? GroupPanelMovingColumn() : nullptr;
    if (carried && !overGroupPanel && Y >= OutBoundaryData()->TopIndent()) {
        const int rawCol = DataToRawColumn(carried->Index());
        HideMoveLine();
        FDBGridEhState = dgsNormal;
        FGroupPanelMovingColumnID = -1;
        BeginMoveAt(rawCol, X, Y);
        TCustomDBAxisGridEh::MouseMove(Shift, X, Y);
        return;
    }
    if (FDBGridEhState == dgsGroupPanelTitleMoving) {
        GroupPanelMouseMove(X, Y);
        return;
    }
    if (FDBGridEhState == dgsColSelecting) {
        FMouseShift = Shift;
        const TRect r = DataRect();
        if (X >= r.Left && X < r.Right) {
            const TRect title = CellRect(LeftCol(), 0);
            const TGridCoord cell = MouseCoord(X, (title.Top + title.Bottom) / 2);
            TColumnEh* column = cell.X >= FIndicatorOffset ? PaintedColumn(RawToDataColumn(cell.X)) : nullptr;
            if (column && column != FSelection->Columns()->ShiftCol())
                FSelection->Columns()->SelectShift(column);
        } else {
            AutoScrollStep();
        }
        TCustomDBAxisGridEh::MouseMove(Shift, X, Y);
        return;
    }
    if (FTracking && FPressedCol >= 0) {
        TrackTitleButton(X, Y);
        if (FDBGridEhState != dgsTitleDown && FOptionsEh.Contains(dghColumnMove) &&
            (std::abs(X - FDownMousePos.X) > 3 || std::abs(Y - FDownMousePos.Y) > 3)) {
            const int col = FPressedCol;
            CancelTracking();
            SetMouseCapture(true);
            BeginMoveAt(col, FDownMousePos.X, FDownMousePos.Y);
        }
        TCustomDBAxisGridEh::MouseMove(Shift, X, Y);
        return;
    }
    TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
    if (ds && (FIndicatorPressed || FDataTracking || FDBGridEhState == dgsRectSelecting)) {
        // The point is kept inside the scrolling data area, so a drag past an edge still selects
        // up to the edge.
        const int firstRow = TopDataOffset();
        const int lastRow = std::min(LastFullVisibleRow(), RowCount() - 1);
        TGridCoord cell = MouseCoord(X, Y);
        if (Y < CellRect(FIndicatorOffset, firstRow).Top)
            cell.Y = firstRow;
        else if (cell.Y < 0 || cell.Y > lastRow)
            cell.Y = lastRow;
        const bool extending = !(FDownMousePos == TPoint(X, Y));
        // still on the cell pressed: no other row is reached, whatever rows moved under it
        const bool onPressed = FPressedCell.X >= 0 && PtInRect(FPressedRect, TPoint(X, Y));
        if (cell.Y >= firstRow && cell.Y != Row() && !onPressed) {
            const bool rowMode = FIndicatorPressed && FDBGridEhState != dgsRectSelecting;
            if (FDBGridEhState == dgsRectSelecting && FSelection->SelectionType() != gstRectangle) {
                // The rectangle is anchored where the drag left the current cell.
                FSelection->Clear();
                FSelection->Rect()->Select(SelectedIndex(), CurrentBookmarkEh(), false);
            }
            if (rowMode && extending && Shift.Contains(ssLeft))
                ExtendRowSelectionBy(cell.Y - Row(), true);
            else
                RowsMoveBy(cell.Y - Row());
            if (FDBGridEhState == dgsRectSelecting)
                FSelection->Rect()->Select(SelectedIndex(), CurrentBookmarkEh(), true);
        }
        if (FDataTracking && cell.X >= FIndicatorOffset && cell.X < ColCount() && cell.X != Col()) {
            const int dataCol = RawToDataColumn(cell.X);
            ChangeSelectedIndex(dataCol, dataCol > SelectedIndex() ? 1 : -1,
                                FDBGridEhState == dgsRectSelecting && SelectionAllowed(gstRectangle));
        }
        FDownMousePos = TPoint(X, Y);
        FMouseShift = Shift;
        // Outside the data area the timer keeps the selection moving while the mouse rests.
        AutoScrollStep();
        return;
    }
    TCustomDBAxisGridEh::MouseMove(Shift, X, Y);
}

// ---------------------------------------------------------------- release

void TCustomDBGridEh::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (RowPanelColumnMoving()) {
        EndRowPanelColumnMoving(true);
        FPressedDataCol = -1;
        TCustomControlEh::MouseUp(Button, Shift, X, Y);
        return;
    }
    if (RowPanelActive() && (GridState() == gsColSizingEh || GridState() == gsRowSizingEh)) {
        RowPanelSizingMouseUp(GridState(), Shift, X, Y);
        FPressedDataCol = -1;
        TCustomControlEh::MouseUp(Button, Shift, X, Y);
        return;
    }
    if (FSelectedCellPressed) {
        FSelectedCellPressed = false;
        if (Shift.Contains(ssCtrl) && FOptions.Contains(dgRowSelect))
            FBookmarks->SetCurrentRowSelected(!FBookmarks->CurrentRowSelected());
        else
            ClearSelectionOnClick();
    }
    if (FDBGridEhState == dgsGroupPanelTitleMoving) {
        EndGroupPanelMoving(true, X, Y);
        TCustomControlEh::MouseUp(Button, Shift, X, Y);
        return;
    }
    if (FDBGridEhState == dgsGroupPanelTitleDown) {
        GroupPanelTitleMouseUp(X, Y);
        TCustomControlEh::MouseUp(Button, Shift, X, Y);
        return;
    }
    if (FDBGridEhState == dgsRowMoving) {
        EndDataRowMoving(X, Y, true);
        TCustomControlEh::MouseUp(Button, Shift, X, Y);
        return;
    }
    FTitleMovePendingCol = -1;
    const bool traced = TraceColSizing();
    if (traced) {
        TrackTraceColSizing(X);
        EndTraceColSizing();
    }
    FDBGridEhState = dgsNormal;
    FSelecting = false;
    const TGridCoord cell = MouseCoord(X, Y);

    if (FTracking && FPressedCol >= 0) {
        const int col = FPressedCol, dataCol = FPressedDataCol;
        const bool onTitle = TitlePressedAt(X, Y);
        CancelTracking();
        FPressedDataCol = dataCol;
        if (onTitle)
            TitleButtonClicked(col, Shift);
    }
    FPressedDataCol = -1;
    const bool sizing = traced || GridState() == gsColSizingEh || GridState() == gsRowSizingEh;
    if (FTracking || FDataTracking || FIndicatorPressed)
        CancelTracking();
    // A drag over data cells runs the timer in the normal state too.
    StopMouseTimer(AutoScrollTimerId);
    {
        // A row border dragged in the indicator sets the height of every row: the base grid's
        // release sizes the one row, and the change of the axis takes its height for all.
        FDefaultRowChanged = GridState() == gsRowSizingEh;
        auto noted = Finally([this] { FDefaultRowChanged = false; });
        TCustomDBAxisGridEh::MouseUp(Button, Shift, X, Y);
    }

    // A release where the press was is on the cell pressed, whatever rows a post moved under
    // the pointer meanwhile.
    const TGridCoord at = FPressedCell.X >= 0 && PtInRect(FPressedRect, TPoint(X, Y)) ? FPressedCell : cell;
    if (sizing || at.X < 0 || at.Y < 0)
        return;
    if (InplaceEditorVisible() && PtInRect(InplaceEditor()->BoundsRect(), TPoint(X, Y)))
        return;
    TColumnEh* column = at.X < FIndicatorOffset ? nullptr
                        : RowPanelActive()      ? RowPanelColumnAt(X, Y)
                                                : PaintedColumn(RawToDataColumn(at.X));
    if (at.Y < TopDataOffset()) {
        if (Button == mbLeft && column)
            TitleClick(column);
        return;
    }
    if (FCellTreeElementMouseDown)
        return;
    CellClick(column);

    // Check box and image cells step on a click of either button in the pressed cell, when the
    // record pressed is still the current one: rows read again meanwhile put others under it.
    if (column && at == FPressedCell && StepsByClickEh(column) && !column->DblClickNextVal() &&
        PressedRecordCurrent() && column->CanModify(true))
        column->SetNextFieldValue(Shift.Contains(ssShift) ? -1 : 1);
    FPressedCell = TGridCoord{-1, -1};
    FPressedCellRecord = TBookmark();
}

bool TCustomDBGridEh::PressedRecordCurrent()
{
    // The press made the record it landed on current; a post may have moved its row since.
    TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
    if (!ds || !CurrentRowIsRecordEh())
        return false;
    // A record being edited has no bookmark; it stays current until its edit ends.
    if (FPressedCellRecord.isEmpty())
        return FPressedCellEditing && (ds->State() == dsEdit || ds->State() == dsInsert);
    // The bookmarks' bytes are compared, not the records they name: the record pressed may be
    // gone, and equal bytes name the same record.
    return CurrentBookmarkEh() == FPressedCellRecord;
}

// ---------------------------------------------------------------- drag timers

TPoint TCustomDBGridEh::CursorClientPos()
{
    TPoint p;
    GetCursorPos(p);
    return ScreenToClient(p);
}

int TCustomDBGridEh::MouseTimerInterval(unsigned Id) const
{
    return Id >= AutoScrollTimerId && Id <= RowPanelMoveTimerId ? FMouseTimerIntervals[Id - AutoScrollTimerId] : -1;
}

void TCustomDBGridEh::StartMouseTimer(unsigned Id, int Interval)
{
    int& current = FMouseTimerIntervals[Id - AutoScrollTimerId];
    // Restarting with the same interval on every mouse move would keep the timer from ever
    // firing while the mouse moves.
    if (current == Interval || !HandleAllocated())
        return;
    SetTimer(Handle(), Id, UINT(Interval));
    current = Interval;
}

void TCustomDBGridEh::StopMouseTimer(unsigned Id)
{
    int& current = FMouseTimerIntervals[Id - AutoScrollTimerId];
    if (current >= 0 && HandleAllocated())
        KillTimer(HandleIfAllocated(), Id);
    current = -1;
}

bool TCustomDBGridEh::MouseTimerTick(unsigned Id)
{
    switch (Id) {
    case AutoScrollTimerId:
        if (FIndicatorPressed || FDataTracking || FDBGridEhState == dgsColSelecting)
            AutoScrollStep();
        else
            StopMouseTimer(Id);
        return true;
    case RowMovingTimerId:
        if (FDBGridEhState == dgsRowMoving) {
            const TPoint p = CursorClientPos();
            TrackDataRowMoving(p.X, MouseCoord(p.X, p.Y).Y, p);
        } else {
            StopMouseTimer(Id);
        }
        return true;
    case RowPanelMoveTimerId:
        if (RowPanelColumnMoving()) {
            const TPoint p = CursorClientPos();
            TrackRowPanelColumnMoving(FMouseShift, p.X, p.Y, true);
        } else {
            StopMouseTimer(Id);
        }
        return true;
    default: return false;
    }
}

// ---------------------------------------------------------------- automatic scrolling

void TCustomDBGridEh::AutoScrollStep()
{
    const TRect r = DataRect();
    if (FDBGridEhState == dgsColSelecting) {
        const TPoint p = CursorClientPos();
        // Right to left the columns after the last one shown lie left of the data area: the
        // sides and distances are taken as the columns run.
        const bool rtl = UseRightToLeftAlignment();
        const bool pastEnd = rtl ? p.X < r.Left : p.X >= r.Right;
        const bool beforeStart = rtl ? p.X >= r.Right : p.X < r.Left;
        if (pastEnd) {
            const int last = LastFullVisibleCol();
            if (last < ColCount() - 1 && last != LeftCol())
                SetLeftCol(LeftCol() + 1);
            if (TColumnEh* column = PaintedColumn(RawToDataColumn(LastFullVisibleCol())))
                Selection()->Columns()->SelectShift(column);
            StartMouseTimer(AutoScrollTimerId, std::max(0, 200 - 10 * (rtl ? r.Left - p.X : p.X - r.Right)));
        } else if (beforeStart) {
            if (LeftCol() > FixedColCount())
                SetLeftCol(LeftCol() - 1);
            const int col = LeftCol() > FixedColCount() ? LeftCol() - 1 : LeftCol();
            if (TColumnEh* column = PaintedColumn(RawToDataColumn(col)))
                Selection()->Columns()->SelectShift(column);
            StartMouseTimer(AutoScrollTimerId, std::max(0, 200 - 10 * (rtl ? p.X - r.Right : r.Left - p.X)));
        }
        return;
    }

    const TPoint p = FDownMousePos;
    int dirY = 0, distY = 0;
    if (p.Y < r.Top) {
        dirY = -1;
        distY = r.Top - p.Y;
    } else if (p.Y >= r.Bottom) {
        dirY = 1;
        distY = p.Y - r.Bottom + 1;
    }
    int dirX = 0, distX = 0;
    // Records dragged in the indicator lie left of the data cells: only a drag over cells scrolls
    // sideways, so only it counts the horizontal distance.
    if (FDataTracking && p.X < r.Left) {
        dirX = -1;
        distX = r.Left - p.X;
    } else if (FDataTracking && p.X >= r.Right) {
        dirX = 1;
        distX = p.X - r.Right + 1;
    }
    if (UseRightToLeftAlignment())
        dirX = -dirX;
    const int dist = std::max(distX, distY);
    const int rows = dirY * std::min(dist / 6, 8);
    if (dirX == 0 && dirY == 0) {
        StopMouseTimer(AutoScrollTimerId);
        return;
    }
    TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
    {
        BeginUpdate();
        auto unlock = Finally([this] { EndUpdate(); });
        if (ds && dirY != 0 && rows != 0 && FDBGridEhState != dgsRectSelecting) {
            if (FIndicatorPressed)
                ExtendRowSelectionBy(rows, FMouseShift.Contains(ssLeft));
            else
                RowsMoveBy(rows);
        }
        if (dirX != 0 && FDataTracking) {
            if (dirX < 0 && LeftCol() > FixedColCount())
                SetLeftCol(LeftCol() - 1);
            else if (dirX > 0 && LastFullVisibleCol() < ColCount() - 1)
                SetLeftCol(LeftCol() + 1);
        }
        // The panel is one grid column: a sideways drag does not walk its cells.
        if (FDBGridEhState != dgsRowSelecting && dirX != 0 && FDataTracking && !RowPanelActive())
            ChangeSelectedIndex(SelectedIndex() + dirX, dirX, FDBGridEhState == dgsRectSelecting);
        if (ds && FDBGridEhState == dgsRectSelecting) {
            if (rows != 0)
                RowsMoveBy(rows);
            FSelection->Rect()->Select(SelectedIndex(), CurrentBookmarkEh(), true);
        }
    }
    if (HandleAllocated())
        Update();
    StartMouseTimer(AutoScrollTimerId, std::max(0, 200 - 15 * dist));
}

// ---------------------------------------------------------------- cursors

bool TCustomDBGridEh::IsColumnSelectionPos(int X, int Y)
{
    if (!FOptions.Contains(dgTitles) || FOptions.Contains(dgRowSelect) || !SelectionAllowed(gstColumns))
        return false;
    const TGridCoord cell = MouseCoord(X, Y);
    if (cell.Y != 0 || cell.X < FIndicatorOffset)
        return false;
    const TRect r = CellRect(cell.X, cell.Y);
    // The title's filter button is pressed, not its column selected.
    if (PtInRect(TitleFilterButtonAtPos(X, Y), TPoint(X, Y)))
        return false;
    return Y >= r.Bottom - std::min(7, r.Height());
}

TCursor TCustomDBGridEh::MouseCursorAt(int X, int Y)
{
    TDBGridEhState state = FDBGridEhState;
    if (state == dgsNormal && GridState() == gsNormalEh) {
        int pos = 0, ofs = 0, index = 0;
        state = TitleColSizingHitTest(X, Y, pos, ofs, index);
    }
    if (state == dgsColSizing)
        return crHSplit;
    if (!FDataLink->Active() || !FOptions.Contains(dgMultiSelect) || IsSizingPos(X, Y) ||
        CellTreeElementMouseDown(X, Y, true))
        return crDefault;
    const TGridCoord cell = MouseCoord(X, Y);
    if (cell.X >= 0 && cell.X < FIndicatorOffset && cell.Y >= GetTitleRowsCount() && cell.Y < RowCount() &&
        !FDataLink->DataSet()->IsEmpty() && SelectionAllowed(gstRecordBookmarks) &&
        !IndicatorOptions().Contains(gioShowRowselCheckboxesEh))
        return UseRightToLeftAlignment() ? crLeftArrowEh : crRightArrowEh;
    if (IsColumnSelectionPos(X, Y))
        return crDownArrowEh;
    return crDefault;
}

void TCustomDBGridEh::WMSetCursor(TMessage& M)
{
    if (LOWORD(M.LParam) == HTCLIENT) {
        const TPoint p = CursorClientPos();
        const TCursor cursor = MouseCursorAt(p.X, p.Y);
        if (cursor != crDefault) {
            // The selection cursors come from resources once the screen exists.
            DBAxisGridEhDefaultCenter();
            ShowWindowCursor(cursor);
            M.Result = 1;
            return;
        }
    }
    TCustomDBAxisGridEh::WMSetCursor(M);
}

// ---------------------------------------------------------------- vertical scroll bar

void TCustomDBGridEh::ScrollVert(int Code, int64_t Pos) { VertScrollBarMessage(Code, Pos); }

void TCustomDBGridEh::VertScrollBarMessage(int ScrollCode, int64_t Pos)
{
    if (IsExtendedScrolling()) {
        TCustomDBAxisGridEh::ScrollVert(ScrollCode, Pos);
        return;
    }
    if (!FDataLink->Active())
        return;
    TDataSet* ds = FDataLink->DataSet();
    const bool sequenced = FSumList->IsSequenced();
    switch (ScrollCode) {
    case SB_LINEUP: ds->MoveBy(-FDataLink->ActiveRecord() - 1); break;
    case SB_LINEDOWN: ds->MoveBy(FDataLink->RecordCount() - FDataLink->ActiveRecord()); break;
    case SB_PAGEUP: ds->MoveBy(-VisibleDataRowCount()); break;
    case SB_PAGEDOWN: ds->MoveBy(VisibleDataRowCount()); break;
    case SB_THUMBPOSITION:
        if (sequenced) {
            const int count = FSumList->RecordCount();
            if (count > 0)
                FSumList->SetRecNo(int(std::clamp<int64_t>(Pos, 1, count)));
            break;
        }
        // The five positions of a bar that knows no record numbers.
        switch (Pos) {
        case 0: ds->First(); break;
        case 1: ds->MoveBy(-VisibleDataRowCount()); break;
        case 3: ds->MoveBy(VisibleDataRowCount()); break;
        case 4: ds->Last(); break;
        default: break;
        }
        break;
    case SB_THUMBTRACK:
        // Without record numbers the thumb's place means nothing until it is let go.
        if (VertScrollBar()->Tracking() && sequenced)
            ds->MoveBy(int(Pos - FSumList->RecNo()));
        break;
    case SB_TOP: ds->First(); break;
    case SB_BOTTOM: ds->Last(); break;
    default: break;
    }
}
