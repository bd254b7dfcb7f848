// The data grid at the keyboard: record keys (Tab over editable columns, Enter as Tab, Esc,
// Home/End, appending by Down, Ctrl+Delete), check-box columns by Space and Delete, and the
// incremental search that typing starts.
#include "DBGridEh.h"

#include "components/editors/DBCtrlsEh_Edit.h"
#include "platform/rtl/Guards.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Forms.h"
#include "platform/winapi/Messages.h"
#include "platform/winapi/WinUser.h"

#include <algorithm>
#include <limits>
#include <typeinfo>
#include <vector>

namespace {

constexpr UINT_PTR InplaceSearchTimerId = 2;

bool NoModifiers(TShiftState Shift)
{
    return !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt) && !Shift.Contains(ssShift);
}

bool CtrlOnly(TShiftState Shift)
{
    return Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt) && !Shift.Contains(ssShift);
}

bool DataSetEditingOrSettingKey(TDataSet* DataSet)
{
    const TDataSetState s = DataSet->State();
    return s == dsEdit || s == dsInsert || s == dsSetKey;
}

}  // namespace

// ---------------------------------------------------------------- keys of record rows

void TCustomDBGridEh::ShortcutKeyDown(Word& Key, TShiftState Shift)
{
    const TDBGridEhOptions opts = OptionsEh();
    if (Key == VK_OEM_7 && CtrlOnly(Shift)) {
        SetValueFromPrevRecord();
        Key = 0;
        return;
    }
    const TShortCut shortCut = ShortCutOfKeyEh(Key, Shift);
    if (shortCut == DBGridEhInTitleFilterKey) {
        TColumnEh* column = KeyColumn();
        if (column && TitleFilterShown(column)) {
            DropDownInTitleFilter(column);
            Key = 0;
            return;
        }
    }
    if (SearchPanelKeyDown(Key, Shift))
        return;
    if (shortCut == DBGridEhInplaceSearchKey && opts.Contains(dghIncSearch)) {
        if (FInplaceSearching && opts.Contains(dghDialogFind) && DBGridEhInplaceSearchKey == DBGridEhFindDialogKey) {
            // The second press hands the text typed so far to the find dialog.
            const QString text = FInplaceSearchText;
            StopInplaceSearch();
            ExecuteFindDialog(text, IsFindDialogShowAsModal());
        } else {
            // Also a search typing started goes on without its pause from now on.
            StartInplaceSearch(QString(), -1, ltdAllEh);
        }
        Key = 0;
        return;
    }
    if (FindDialogKeyDown(Key, Shift))
        return;
    if (Key == 'F' && CtrlOnly(Shift))
        return;
    if (!FInplaceSearching)
        return;
    if ((Key == VK_RETURN || Key == VK_ESCAPE || Key == VK_F2) && NoModifiers(Shift)) {
        StopInplaceSearch();
        Key = 0;
    } else if (Key == VK_BACK && NoModifiers(Shift)) {
        int cut = 1;
        if (FInplaceSearchText.size() >= 2 && FInplaceSearchText.back().isLowSurrogate())
            cut = 2;
        FInplaceSearchText.chop(std::min<int>(cut, FInplaceSearchText.size()));
        InvalidateRow(Row());
        if (FInplaceSearchTimeOut >= 0) {
            SetTimer(Handle(), InplaceSearchTimerId, UINT(FInplaceSearchTimeOut));
            FInplaceSearchTimerActive = true;
        }
        Key = 0;
    } else if (Key == VK_RETURN && CtrlOnly(Shift)) {
        StartInplaceSearch(QString(), FInplaceSearchTimeOut, ltdDownEh);
        Key = 0;
    } else if (Key == VK_RETURN && Shift.Contains(ssCtrl) && Shift.Contains(ssShift)) {
        StartInplaceSearch(QString(), FInplaceSearchTimeOut, ltdUpEh);
        Key = 0;
    } else if (Key == 'V' && CtrlOnly(Shift)) {
        StartInplaceSearch(Clipboard()->AsText(), FInplaceSearchTimeOut, ltdAllEh);
        Key = 0;
    }
}

bool TCustomDBGridEh::SearchPanelKeyDown(Word& Key, TShiftState Shift)
{
    if (!SearchPanel()->Enabled() || ShortCutOfKeyEh(Key, Shift) != SearchPanel()->ShortCut())
        return false;
    SetSearchPanelFilterOn(true);
    Key = 0;
    return true;
}

bool TCustomDBGridEh::FindDialogKeyDown(Word& Key, TShiftState Shift)
{
    if (!OptionsEh().Contains(dghDialogFind) || ShortCutOfKeyEh(Key, Shift) != DBGridEhFindDialogKey)
        return false;
    Key = 0;
    ExecuteFindDialog(QString(), IsFindDialogShowAsModal());
    return true;
}

void TCustomDBGridEh::SetValueFromPrevRecord()
{
    TColumnEh* column = KeyColumn();
    if (!FDataLink->Active() || !column || !column->Field())
        return;
    const bool grouped = HasIntMemTable() && GroupingRowsShown();
    int row = FDataLink->ActiveRecord();
    if (grouped)
        row = FCurGroupDataNode ? FCurGroupDataNode->DataSetRecordViewNo() : -1;
    else if (HasIntMemTable())
        row = FIntMemTable->GetInstantReadCurRow();
    // A plain dataset has only its buffered records: nothing above the first visible row.
    if (row <= 0 || !column->CanModify(true))
        return;
    TField* field = column->Field();
    Variant value;
    QString text;
    {
        if (grouped)
            FIntMemTable->InstantReadEnter(row - 1);
        else
            InstantReadRecordEnter(row - 1);
        auto leave = Finally([&] {
            if (grouped)
                FIntMemTable->InstantReadLeave();
            else
                InstantReadRecordLeave();
        });
        value = field->FieldKind() == fkLookup ? FDataLink->DataSet()->FieldValues(field->KeyFields()) : field->Value();
        text = field->AsString();
    }
    FSelection->Clear();
    column->UpdateDataValues(text, value, false);
    ShowEditor();
    if (InplaceEditorVisible())
        InplaceEditor()->SelectAll();
}

TColumnEh* TCustomDBGridEh::KeyColumn()
{
    // In the row panel the current column is the panel's cell under the keyboard.
    const int sel = RowPanelActive() ? InRowPanelCol() : SelectedIndex();
    return sel >= 0 && sel < Columns()->Count() ? Columns()->Items(sel) : nullptr;
}

bool TCustomDBGridEh::KeyStepsCurrentColumn()
{
    TColumnEh* column = KeyColumn();
    if (!column || Options().Contains(dgRowSelect))
        return false;
    const TAxisBarEhType type = column->GetBarType();
    return type == ctCheckboxes || type == ctKeyImageList;
}

bool TCustomDBGridEh::InsertingUntouchedAtEnd()
{
    return InsertingUntouched() && FDataLink->DataSet()->Eof();
}

bool TCustomDBGridEh::GroupedShiftExtends(TShiftState Shift)
{
    // A new record has no place among the selected ones yet: the move drops or posts it first.
    return Shift.Contains(ssShift) && RecordsSelectable() && FDataLink->DataSet()->State() != dsInsert;
}

bool TCustomDBGridEh::KeysMayAppend()
{
    TDataSet* ds = FDataLink->DataSet();
    return ds->CanModify() && !ReadOnly() && Options().Contains(dgEditing) && AllowedOperations().Contains(alopAppendEh);
}

bool TCustomDBGridEh::OnLastGroupRow()
{
    return CurGroupFlatIndex() == FDataGrouping->GroupDataTree()->FlatVisibleCount() - 1;
}

void TCustomDBGridEh::DownKeyDown(TShiftState Shift)
{
    TDataSet* ds = FDataLink->DataSet();
    const bool mayAppend = KeysMayAppend();
    if (GroupingRowsShown()) {
        // The group rows' own end: a new record nobody typed into stays there; elsewhere the
        // move drops it and starts from where it stood.
        const bool last = OnLastGroupRow();
        if (InsertingUntouched() && last)
            return;
        const bool extend = GroupedShiftExtends(Shift);
        if (extend)
            ExtendSelectionBy(1);
        // At the last row the extension takes the row along and the move may still append.
        if (!extend || last)
            DataGroupMoveBy(1, mayAppend);
        return;
    }
    if (InsertingUntouched()) {
        // A new record nobody typed into: at the end it stays, elsewhere it goes.
        if (!ds->Eof())
            ds->Cancel();
        return;
    }
    if (Shift.Contains(ssShift) && RecordsSelectable())
        ExtendSelectionBy(1);
    else
        MoveBy(1);
    if (ds->Eof() && mayAppend && ds->State() == dsBrowse)
        DataAppend();
}

void TCustomDBGridEh::UpKeyDown(TShiftState Shift)
{
    if (GroupingRowsShown()) {
        // An untouched new record goes, and the move starts from where it stood.
        GroupRowsStepBy(-1, Shift);
        return;
    }
    if (InsertingUntouchedAtEnd()) {
        FDataLink->DataSet()->Cancel();
        return;
    }
    if (Shift.Contains(ssShift) && RecordsSelectable())
        ExtendSelectionBy(-1);
    else
        MoveBy(-1);
}

void TCustomDBGridEh::TabKeyDown(bool Back)
{
    const int count = Columns()->Count();
    const int cur = SelectedIndex();
    auto editable = [this](int i) { return Columns()->Items(i)->IsEditable(); };
    int next = -1;
    if (Back) {
        for (int i = cur - 1; i >= 0 && next < 0; --i)
            if (editable(i))
                next = i;
    } else {
        for (int i = cur + 1; i < count && next < 0; ++i)
            if (editable(i))
                next = i;
    }
    if (next >= 0) {
        SetSelectedIndex(next);
    } else if (Back) {
        TDataSet* ds = FDataLink->DataSet();
        const bool atStart = GroupingRowsShown() ? CurGroupFlatIndex() <= 0 : ds->Bof();
        if (atStart && !InsertingUntouchedAtEnd())
            return;
        UpKeyDown(TShiftState{});
        if (GroupingRowsShown() && FCurGroupDataNode && FCurGroupDataNode->NodeType() == dntDataSetRecordEh)
            if (TColumnEh* last = Columns()->GetLastTabColumn())
                SetSelectedIndex(last->Index());
    } else {
        TDataSet* ds = FDataLink->DataSet();
        const bool atEnd = GroupingRowsShown() ? OnLastGroupRow()
                                               : ds->Eof() || (ds->RecNo() > 0 && ds->RecNo() == ds->RecordCount());
        if (atEnd && !KeysMayAppend() && !InsertingUntouched())
            return;
        DownKeyDown(TShiftState{});
        if (TColumnEh* first = Columns()->GetFirstTabColumn())
            SetSelectedIndex(first->Index());
    }
    if (EditorMode())
        InvalidateEditor();
}

void TCustomDBGridEh::RecordKeyDown(Word& Key, TShiftState Shift)
{
    TDataSet* ds = FDataLink->DataSet();
    const bool ctrl = Shift.Contains(ssCtrl);
    const bool shift = Shift.Contains(ssShift);
    const bool alt = Shift.Contains(ssAlt);
    const bool singleColumn = Options().Contains(dgRowSelect) || VisibleAxisBars()->Count() <= 1;
    if (Key == VK_RETURN && OptionsEh().Contains(dghEnterAsTab) && !ctrl && !alt)
        Key = VK_TAB;

    // Home and End go to the first and last record; with grouping to the first and last group
    // row, as the table's first record may stand anywhere among them.
    const bool extendable = shift && Options().Contains(dgMultiSelect) && RecordsSelectable() &&
                            (!GroupingRowsShown() || GroupedShiftExtends(Shift));
    auto toFirstOrLast = [&] {
        if (extendable) {
            // The extension stops at the edge, so any distance reaching it will do; on the edge
            // row itself a step still takes that row along.
            int distance = ds->RecordCount() > 0 ? ds->RecordCount() : std::numeric_limits<int>::max();
            if (GroupingRowsShown()) {
                const int cur = CurGroupFlatIndex();
                distance = std::max(1, Key == VK_HOME ? cur : FDataGrouping->GroupDataTree()->FlatVisibleCount() - 1 - cur);
            }
            ExtendSelectionBy(Key == VK_HOME ? -distance : distance);
            Key = 0;
            return;
        }
        ClearSelectionOnClick();
        if (GroupingRowsShown()) {
            const int rows = FDataGrouping->GroupDataTree()->FlatVisibleCount();
            MoveBy(Key == VK_HOME ? -rows : rows);
        } else if (Key == VK_HOME) {
            ds->First();
        } else {
            ds->Last();
        }
        Key = 0;
    };
    if (ctrl && !alt) {
        // To the first or last record the grid holds in its buffer, extending a multi-selection.
        auto toBufferEdge = [&](bool First) {
            // The in-memory table's rows are read in place, so its link holds no window of them:
            // the rows on screen are the window there.
            int distance = First ? -FDataLink->ActiveRecord() : FDataLink->RecordCount() - 1 - FDataLink->ActiveRecord();
            if (HasIntMemTable()) {
                const int lastShown = std::min(TopRow() + VisibleDataRowCount(), RowCount()) - 1;
                distance = First ? TopRow() - Row() : lastShown - Row();
            }
            if (extendable) {
                ExtendSelectionBy(distance);
            } else {
                if (!shift)
                    ClearSelectionOnClick();
                MoveBy(distance);
            }
            Key = 0;
        };
        auto toEdgeColumn = [&](bool First) {
            TColumnEh* column = First ? FirstVisibleColumn() : nullptr;
            for (int i = Columns()->Count() - 1; !First && i >= 0 && !column; --i)
                if (Columns()->Items(i)->Visible())
                    column = Columns()->Items(i);
            if (column)
                SetSelectedIndex(column->Index());
            Key = 0;
        };
        switch (Key) {
        case VK_HOME:
        case VK_END:
            toFirstOrLast();
            return;
        case VK_UP:
            if (UpKeyEntersFilterRow(Shift)) {
                Key = 0;
                return;
            }
            toBufferEdge(true);
            return;
        case VK_PRIOR:
            toBufferEdge(true);
            return;
        case VK_DOWN:
        case VK_NEXT:
            toBufferEdge(false);
            return;
        case VK_LEFT:
        case VK_RIGHT:
            if (!shift)
                toEdgeColumn(Key == VK_LEFT);
            return;
        case 'A':
            if (!shift) {
                if (!ExecuteEditAction(geaSelectAllEh) && RecordsSelectable())
                    SelectedRows()->SelectAll();
                Key = 0;
            }
            return;
        case VK_INSERT:
        case 'C':
            if (!shift && ExecuteEditAction(geaCopyEh))
                Key = 0;
            return;
        case 'V':
            if (!shift && ExecuteEditAction(geaPasteEh))
                Key = 0;
            return;
        case 'X':
            if (!shift && ExecuteEditAction(geaCutEh))
                Key = 0;
            return;
        case VK_DELETE: {
            Key = 0;
            if (EditActions().Contains(geaDeleteEh) && Selection()->SelectionType() != gstNon) {
                ExecuteEditAction(geaDeleteEh);
                return;
            }
            if (ReadOnly() || ds->IsEmpty() || !ds->CanModify() || !AllowedOperations().Contains(alopDeleteEh))
                return;
            if (!ConfirmDelete())
                return;
            if (SelectedRows()->Count() > 0)
                SelectedRows()->Delete();
            else
                ds->Delete();
            return;
        }
        default: return;
        }
    }
    if (RowPanelKeyDown(Key, Shift) || (NoModifiers(Shift) && TreeNodeKeyDown(Key))) {
        Key = 0;
        return;
    }
    switch (Key) {
    case VK_TAB:
        if (!alt) {
            TabKeyDown(shift);
            Key = 0;
        }
        return;
    case VK_ESCAPE:
        if (NoModifiers(Shift)) {
            FDataLink->Reset();
            ResetSelection();
            // Editor mode ends too, or the focus coming back would show the editor again.
            if (!Options().Contains(dgAlwaysShowEditor))
                HideEdit();
            if (Tracking())
                CancelTracking();
            // A sizing or a move the mouse is making is given up as well.
            const TGridStateEh state = GridState();
            if (state == gsColSizingEh || state == gsRowSizingEh || state == gsColMovingEh ||
                state == gsRowMovingEh || FDBGridEhState == dgsColSizing || FDBGridEhState == dgsRowMoving ||
                FDBGridEhState == dgsGroupPanelTitleMoving || TraceColSizing() || RowPanelColumnMoving())
                Perform(WM_CANCELMODE, 0, 0);
            Key = 0;
        }
        return;
    case VK_UP:
        if (!alt) {
            if (UpKeyEntersFilterRow(Shift)) {
                Key = 0;
                return;
            }
            UpKeyDown(Shift);
            Key = 0;
        }
        return;
    case VK_DOWN:
        if (!alt) {
            DownKeyDown(Shift);
            Key = 0;
        }
        return;
    case VK_LEFT:
    case VK_RIGHT:
        // Shift takes a block of cells along to the neighbouring column.
        if (shift && !alt && Options().Contains(dgMultiSelect) && !Options().Contains(dgRowSelect) &&
            SelectionAllowed(gstRectangle)) {
            const int step = (Key == VK_RIGHT) != UseRightToLeftAlignment() ? 1 : -1;
            ChangeSelectedIndex(SelectedIndex() + step, step, true);
            Key = 0;
        } else if (!Options().Contains(dgRowSelect)) {
            // A plain step to the neighbouring column leaves the selection as a click would.
            ClearSelectionOnClick();
        }
        return;
    case VK_HOME:
    case VK_END:
        if (singleColumn && !alt) {
            toFirstOrLast();
        } else if (shift && !alt && Options().Contains(dgMultiSelect) && SelectionAllowed(gstRectangle) &&
                   !RowPanelActive()) {
            // The block of cells reaches the first or last column of the row.
            TColumnEh* edge = Key == VK_HOME ? FirstVisibleColumn() : nullptr;
            for (int i = Columns()->Count() - 1; Key == VK_END && i >= 0 && !edge; --i)
                if (Columns()->Items(i)->Visible())
                    edge = Columns()->Items(i);
            if (edge)
                ChangeSelectedIndex(edge->Index(), Key == VK_HOME ? 1 : -1, true);
            Key = 0;
        } else if (!alt && !shift && !RowPanelActive()) {
            // The first scrolling or the last column the user can see: a hidden column keeps
            // its place among the grid's columns, and a cell there would be current unseen. The
            // view follows also when the column is current already, scrolled away by the bar.
            TColumnEh* edge = nullptr;
            const int count = Columns()->Count();
            for (int n = 0; n < count && !edge; ++n) {
                const int i = Key == VK_HOME ? n : count - 1 - n;
                if (Columns()->Items(i)->Visible() && (Key == VK_END || DataToRawColumn(i) >= FixedColCount()))
                    edge = Columns()->Items(i);
            }
            if (edge) {
                ClearSelectionOnClick();
                ChangeSelectedIndex(edge->Index(), 0, false);
                ScrollCellIntoView(GridCoord(Col(), Row()), true, Row() < TopRow() || Row() > LastFullVisibleRow());
            }
            Key = 0;
        }
        return;
    case VK_INSERT:
        if (shift && !ctrl && !alt) {
            Key = 0;
            if (FInplaceSearching)
                StartInplaceSearch(Clipboard()->AsText(), FInplaceSearchTimeOut, ltdAllEh);
            else
                ExecuteEditAction(geaPasteEh);
            return;
        }
        if (NoModifiers(Shift) && ds->CanModify() && !ReadOnly() && Options().Contains(dgEditing)) {
            ClearSelectionOnClick();
            if (AllowedOperations().Contains(alopInsertEh))
                DataInsert();
            else if (AllowedOperations().Contains(alopAppendEh))
                DataAppend();
            Key = 0;
        }
        return;
    case VK_DELETE:
        if (shift && !alt) {
            if (ExecuteEditAction(geaCutEh))
                Key = 0;
            return;
        }
        // A check-box or key image value is cleared, as far as the field allows it.
        if (!shift && !alt && KeyStepsCurrentColumn()) {
            TColumnEh* column = KeyColumn();
            TField* field = column->Field();
            if (field && !field->Required() && column->CanModify(true)) {
                column->UpdateDataValues(QString(), Variant::Null(), false);
                Key = 0;
            }
        }
        return;
    default: return;
    }
}

bool TCustomDBGridEh::TreeNodeKeyDown(Word Key)
{
    if (Key != VK_MULTIPLY && Key != VK_ADD && Key != VK_SUBTRACT)
        return false;
    if (!HasIntMemTable() || !FIntMemTable->GetViewAsTreeList() || FDataLink->DataSet()->IsEmpty())
        return false;
    const bool expand = Key == VK_MULTIPLY ? !FIntMemTable->GetTreeNodeExpanded() : Key == VK_ADD;
    FIntMemTable->SetTreeNodeExpandedAtRow(FIntMemTable->GetInstantReadCurRow(), expand);
    return true;
}

namespace {

// The data place of a column inside the panel.
struct PanelPlace {
    int Left, Top, Right, Bottom;
};

PanelPlace PlaceOf(TColumnEh* Column)
{
    const TColumnEhInRowPanelPlacement& p = Column->InRowPanelPlacement();
    return {p.DataCellLeft, p.Top, p.DataCellLeft + p.DataCellWidth, p.Top + p.Height};
}

bool Overlap(int A1, int A2, int B1, int B2) { return A1 < B2 && B1 < A2; }

}  // namespace

bool TCustomDBGridEh::MovedToNeighbourRecord(bool Up)
{
    TDataSet* ds = FDataLink->DataSet();
    const int recNo = ds->RecNo();
    const TDataSetState state = ds->State();
    if (Up)
        UpKeyDown(TShiftState{});
    else
        DownKeyDown(TShiftState{});
    return ds->RecNo() != recNo || ds->State() != state;
}

bool TCustomDBGridEh::RowPanelKeyDown(Word Key, TShiftState Shift)
{
    if (!RowPanelActive())
        return false;
    const bool tab = Key == VK_TAB && !Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl);
    const bool arrow = (Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN) && NoModifiers(Shift) &&
                       RowPanel()->NavKeysNavigationType() == rpntCellToCellEh;
    if (!tab && !arrow)
        return false;
    std::vector<TColumnEh*> shown;
    for (int i = 0; i < Columns()->Count(); ++i)
        if (Columns()->Items(i)->Visible() && Columns()->Items(i)->InRowPanelPlacement().DataCellWidth > 0)
            shown.push_back(Columns()->Items(i));
    if (shown.empty())
        return false;
    const int curIndex = InRowPanelCol();
    TColumnEh* cur = curIndex >= 0 && curIndex < Columns()->Count() ? Columns()->Items(curIndex) : shown.front();
    const PanelPlace at = PlaceOf(cur);

    if (tab) {
        // Tab visits the editable cells column by column (up to down first) or line by line.
        const bool byLines = RowPanel()->TabNavigationType() == rpntLeftToRightPriorityEh;
        auto order = [byLines](TColumnEh* C) {
            const PanelPlace p = PlaceOf(C);
            return byLines ? std::pair(p.Top, p.Left) : std::pair(p.Left, p.Top);
        };
        std::vector<TColumnEh*> editable;
        for (TColumnEh* c : shown)
            if (c->IsEditable())
                editable.push_back(c);
        if (editable.empty())
            return true;
        std::stable_sort(editable.begin(), editable.end(),
                         [&order](TColumnEh* A, TColumnEh* B) { return order(A) < order(B); });
        const bool back = Shift.Contains(ssShift);
        const auto here = order(cur);
        TColumnEh* next = nullptr;
        if (back) {
            for (auto it = editable.rbegin(); it != editable.rend() && !next; ++it)
                if (order(*it) < here)
                    next = *it;
        } else {
            for (auto it = editable.begin(); it != editable.end() && !next; ++it)
                if (here < order(*it))
                    next = *it;
        }
        if (next) {
            SetInRowPanelCol(next->Index());
            return true;
        }
        // Past the last cell the next record begins at its first cell, and the other way round.
        if (MovedToNeighbourRecord(back))
            SetInRowPanelCol((back ? editable.back() : editable.front())->Index());
        return true;
    }

    // The nearest cell in the arrow's direction that shares a line (Left, Right) or a stretch of
    // the width (Up, Down) with the current one.
    TColumnEh* best = nullptr;
    int bestDistance = 0;
    for (TColumnEh* c : shown) {
        if (c == cur)
            continue;
        const PanelPlace p = PlaceOf(c);
        int distance = -1;
        switch (Key) {
        case VK_LEFT:
            if (p.Right <= at.Left && Overlap(p.Top, p.Bottom, at.Top, at.Top + 1))
                distance = at.Left - p.Right;
            break;
        case VK_RIGHT:
            if (p.Left >= at.Right && Overlap(p.Top, p.Bottom, at.Top, at.Top + 1))
                distance = p.Left - at.Right;
            break;
        case VK_UP:
            if (p.Bottom <= at.Top && Overlap(p.Left, p.Right, at.Left, at.Left + 1))
                distance = at.Top - p.Bottom;
            break;
        default:
            if (p.Top >= at.Bottom && Overlap(p.Left, p.Right, at.Left, at.Left + 1))
                distance = p.Top - at.Bottom;
            break;
        }
        if (distance >= 0 && (!best || distance < bestDistance)) {
            best = c;
            bestDistance = distance;
        }
    }
    if (best) {
        SetInRowPanelCol(best->Index());
        return true;
    }
    if (Key == VK_LEFT || Key == VK_RIGHT)
        return true;
    // From the top or bottom line the neighbouring record, entering it on the far line under
    // the same place.
    if (!MovedToNeighbourRecord(Key == VK_UP))
        return true;
    TColumnEh* entry = nullptr;
    for (TColumnEh* c : shown) {
        const PanelPlace p = PlaceOf(c);
        if (!Overlap(p.Left, p.Right, at.Left, at.Left + 1))
            continue;
        if (!entry || (Key == VK_UP ? p.Bottom > PlaceOf(entry).Bottom : p.Top < PlaceOf(entry).Top))
            entry = c;
    }
    if (entry)
        SetInRowPanelCol(entry->Index());
    return true;
}

void TCustomDBGridEh::DrawInplaceSearchMatch(TColumnEh* Column, TCanvas* Canvas, TColCellParamsEh* Params,
                                             const QString& CellText, bool WordWrap, int TopMargin, int LeftMargin,
                                             const TRect& TextRect, int DataRow)
{
    if (!FInplaceSearching || FInplaceSearchText.isEmpty() || !Params->FState.Contains(gdFocused) ||
        !IsCurrentDataRow(DataRow) || Designing() || UpdateLock() != 0)
        return;
    if (Column != InplaceSearchColumn())
        return;
    if (!Options().Contains(dgAlwaysShowSelection) && !Focused())
        return;
    TCustomForm* form = ::GetParentForm(this);
    if (!form || form->ActiveControl() != this)
        return;
    // The search text has the found value's spelling, so it covers the start of the cell's text.
    const QString& match = FInplaceSearchText;
    TAlignment alignment = Params->FAlignment;
    int rightMargin = 0;
    if (alignment != taLeftJustify)
        rightMargin = Canvas->TextWidth(CellText.mid(match.size()));
    if (match.front().direction() == QChar::DirR) {
        if (alignment == taLeftJustify)
            alignment = taRightJustify;
        else if (alignment == taRightJustify)
            alignment = taLeftJustify;
    }
    const TColor brush = Canvas->Brush()->GetColor();
    const TColor font = Canvas->Font()->GetColor();
    Canvas->Brush()->SetColor(DBGridEhInplaceSearchColor);
    Canvas->Font()->SetColor(DBGridEhInplaceSearchTextColor);
    TRect r = TextRect;
    if (LeftMargin > 0)
        ++r.Bottom;
    // The found colour fills the stretch of the cell under the typed part of the text.
    const int whole = Canvas->TextWidth(CellText);
    int x = r.Left + LeftMargin;
    if (alignment == taRightJustify)
        x = r.Right - LeftMargin - whole;
    else if (alignment == taCenter)
        x = r.Left + (r.Width() - whole) / 2;
    TRect box(std::max(x, r.Left), r.Top, std::min(x + Canvas->TextWidth(match), r.Right), r.Bottom);
    if (box.Left >= box.Right)
        box = r;
    HRGN saved = SelectClipRectEh(Canvas, box);
    WriteCellText(Column, Canvas, !WordWrap, 0, rightMargin, false, WordWrap, Column->Layout(), alignment, match,
                  TopMargin, LeftMargin, true, r);
    RestoreClipRegionEh(Canvas, saved);
    Canvas->Brush()->SetColor(brush);
    Canvas->Font()->SetColor(font);
}

// ---------------------------------------------------------------- characters

void TCustomDBGridEh::KeyPress(QChar& Key)
{
    if (OptionsEh().Contains(dghEnterAsTab) && Key == QChar(13))
        Key = QChar(9);
    if (!Options().Contains(dgAlwaysShowEditor) && Key == QChar(13) && FDataLink->Active())
        FDataLink->UpdateData();
    TCustomDBAxisGridEh::KeyPress(Key);
    if (Key.isNull())
        return;
    const bool prefer = OptionsEh().Contains(dghPreferIncSearch) && !Options().Contains(dgAlwaysShowEditor) &&
                        !InplaceEditorVisible();
    if ((FInplaceSearching || prefer) && Key.unicode() >= 32 && FDataLink->Active() &&
        !DataSetEditingOrSettingKey(FDataLink->DataSet())) {
        const QString typed = FCompleteKeyPress.isNull() ? QString(Key) : QString(FCompleteKeyPress);
        StartInplaceSearch(typed, FInplaceSearching ? FInplaceSearchTimeOut : DBGridEhInplaceSearchTimeInterval,
                           ltdAllEh);
        Key = QChar(0);
    }
}

void TCustomDBGridEh::WMChar(TMessage& M)
{
    QChar ch(char16_t(M.WParam));
    TColumnEh* column = KeyColumn();
    if (column && ch == QChar('.') && column->Field() && dynamic_cast<TNumericField*>(column->Field()) &&
        FormatSettings.DecimalSeparator != QChar('.')) {
        ch = FormatSettings.DecimalSeparator;
        M.WParam = WPARAM(ch.unicode());
    }
    FCompleteKeyPress = ch;
    auto clear = Finally([this] { FCompleteKeyPress = QChar(); });

    if (ch == QChar(' ') && KeyStepsCurrentColumn() && FDataLink->Active()) {
        TCustomControlEh::WMChar(M);
        if (M.Result == 0 && column->CanModify(true))
            column->SetNextFieldValue(GetKeyState(VK_SHIFT) < 0 ? -1 : 1);
        return;
    }
    if (!FDataLink->Active()) {
        TCustomDBAxisGridEh::WMChar(M);
        return;
    }
    const bool typingEdits = column && Options().Contains(dgEditing) && !ReadOnly() && column->IsEditable();
    const bool searchWanted =
        FInplaceSearching || (OptionsEh().Contains(dghIncSearch) && !typingEdits) ||
        (OptionsEh().Contains(dghPreferIncSearch) && !Options().Contains(dgAlwaysShowEditor) && !InplaceEditorVisible());
    if (searchWanted && (ch.unicode() >= 32 || ch == QChar(8)) && !DataSetEditingOrSettingKey(FDataLink->DataSet())) {
        if (!FInplaceSearching && ch == QChar(8))
            return;
        // The key-press path: the application's OnKeyPress, then the search.
        QChar key = ch;
        KeyPress(key);
        if (!key.isNull() && ch.unicode() >= 32 && !FInplaceSearching && !DataSetEditingOrSettingKey(FDataLink->DataSet())) {
            StartInplaceSearch(QString(ch), DBGridEhInplaceSearchTimeInterval, ltdAllEh);
        }
        return;
    }
    // On a tree or with the detail panel these characters fold and unfold; they never open the
    // editor.
    const bool foldKeys = (HasIntMemTable() && FIntMemTable->GetViewAsTreeList()) || RowDetailPanel()->Active();
    if (foldKeys && (ch == QChar('*') || ch == QChar('+') || ch == QChar('-'))) {
        QChar key = ch;
        KeyPress(key);
        return;
    }
    TCustomDBAxisGridEh::WMChar(M);
}

// ---------------------------------------------------------------- incremental search

TColumnEh* TCustomDBGridEh::InplaceSearchColumn()
{
    if (Options().Contains(dgRowSelect))
        return FirstVisibleColumn();
    return KeyColumn();
}

void TCustomDBGridEh::StartInplaceSearch(const QString& Text, int TimeOut, TLocateTextDirectionEh Direction)
{
    if (!FDataLink->Active())
        return;
    QString candidate = FInplaceSearchText + Text;
    bool found = false;
    if (!candidate.isEmpty()) {
        if (TColumnEh* column = InplaceSearchColumn()) {
            FInplaceSearchingInProcess = true;
            auto done = Finally([this] { FInplaceSearchingInProcess = false; });
            TLocateTextOptionsEh options{ltoStopOnEscape};
            if (column->CaseInsensitiveTextSearch())
                options << ltoCaseInsensitiveEh;
            // A number is matched as it is typed into the editor when the center prefers that.
            const bool byEditText = column->Field() && dynamic_cast<TNumericField*>(column->Field()) &&
                                    ActualCenter()->PreferEditFormatForNumberFields;
            if (!byEditText)
                options << ltoMatchFormatEh;
            found = LocateText(QString(), candidate, options, Direction, ltmFromBegingEh, lttInAllNodesEh, 0);
            if (found) {
                // The search text takes the found value's spelling.
                const QString foundText = byEditText ? column->EditText() : column->DisplayText();
                candidate = foundText.left(candidate.size());
                // The found row shows in the middle of the view, where the eye looks for it.
                if (HasIntMemTable())
                    SetTopRowFor(VisibleDataRowCount() / 2);
            }
        }
    }
    HideEditor();
    FInplaceSearching = true;
    if (found)
        FInplaceSearchText = candidate;
    Invalidate();
    FInplaceSearchTimeOut = TimeOut;
    if (FInplaceSearchTimerActive)
        KillTimer(Handle(), InplaceSearchTimerId);
    FInplaceSearchTimerActive = TimeOut >= 0;
    if (FInplaceSearchTimerActive)
        SetTimer(Handle(), InplaceSearchTimerId, UINT(TimeOut));
}

void TCustomDBGridEh::StopInplaceSearch()
{
    if (!FInplaceSearching)
        return;
    if (FInplaceSearchTimerActive && HandleAllocated())
        KillTimer(Handle(), InplaceSearchTimerId);
    FInplaceSearchTimerActive = false;
    FInplaceSearching = false;
    FInplaceSearchText.clear();
    Invalidate();
    if (Options().Contains(dgAlwaysShowEditor) && IsAlwaysShowEditor())
        ShowEditor();
}

void TCustomDBGridEh::CurrentCellMoved(TGridCoord OldCurrent)
{
    TCustomDBAxisGridEh::CurrentCellMoved(OldCurrent);
    // Arrows and Home/End that the base grid moves end a search in the column left, as a click
    // on another column does.
    if (Col() != OldCurrent.X && !FInplaceSearchingInProcess)
        StopInplaceSearch();
}

void TCustomDBGridEh::WMTimer(TMessage& M)
{
    if (M.WParam == InplaceSearchTimerId) {
        StopInplaceSearch();
        return;
    }
    if (MouseTimerTick(unsigned(M.WParam)))
        return;
    TCustomDBAxisGridEh::WMTimer(M);
}

TRecordsViewEh* TCustomDBGridEh::StoredTextView(TColumnEh* Column)
{
    // Only the plain in-memory table: a descendant may read its values its own way.
    TDataSet* ds = FDataLink->DataSet();
    if (!ds || typeid(*ds) != typeid(TMemTableEh) || ds->State() != dsBrowse)
        return nullptr;
    auto* table = static_cast<TMemTableEh*>(ds);
    if (table->InstantReadMode() || table->OnGetFieldValue)
        return nullptr;
    TField* field = Column->Field();
    if (!field || field->FieldKind() != fkData || field->FieldNo() < 1 || field->OnGetText)
        return nullptr;
    if (typeid(*field) != typeid(TStringField) && typeid(*field) != typeid(TWideStringField))
        return nullptr;
    // The column shows the field's text as it is: no lookup, key list, format or images.
    if ((Column->LookupParams() && Column->LookupParams()->LookupActive()) || Column->KeyListHasItems() ||
        !Column->DisplayFormat().isEmpty() || Column->ImageList())
        return nullptr;
    return table->RecordsView();
}
