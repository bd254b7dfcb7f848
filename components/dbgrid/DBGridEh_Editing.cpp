// When the data grid lets its editor open and a cell's text change, and what it does when it
// loses the focus.
#include "DBGridEh.h"

#include "DBGridEh_CellEditor.h"

#include "components/memtable/MemTableEh.h"
#include "platform/rtl/Guards.h"

#include <algorithm>

bool TCustomDBGridEh::CanEditShow()
{
    if (!TCustomDBAxisGridEh::CanEditShow())
        return false;
    if (Selection()->SelectionType() != gstNon && OptionsEh().Contains(dghClearSelection) &&
        AllowedSelections().Contains(gstRectangle))
        return false;
    if (FInplaceSearching)
        return false;
    if (GroupingRowsShown() && FCurGroupDataNode)
        return FCurGroupDataNode->NodeType() == dntDataSetRecordEh;
    return true;
}

void TCustomDBGridEh::UpdateEditButtonsBox()
{
    // A group row or a group footer row has no record's cell to stand over.
    if (GroupingRowsShown() && FCurGroupDataNode && FCurGroupDataNode->NodeType() != dntDataSetRecordEh) {
        HideEditButtonsBox();
        return;
    }
    // In a row panel the current cell is the place of the panel column under the keyboard.
    const int selected = SelectedIndex();
    TColumnEh* column = selected >= 0 && selected < Columns()->Count() ? Columns()->Items(selected) : nullptr;
    if (!RowPanelActive() || !column || !column->EditButtonsBoxNeeded()) {
        TCustomDBAxisGridEh::UpdateEditButtonsBox();
        return;
    }
    column->SetupEditButtonsBox(GetEditButtonsBox(), column->GetEditButtonsBoxRect(GetEditRect(Col(), Row())));
}

bool TCustomDBGridEh::CanEditModify()
{
    if (GroupingRowsShown() && FCurGroupDataNode && FCurGroupDataNode->NodeType() != dntDataSetRecordEh)
        return false;
    TColumnEh* column = SelectedIndex() >= 0 && SelectedIndex() < Columns()->Count()
                            ? Columns()->Items(SelectedIndex())
                            : nullptr;
    if (FInplaceSearching || (column && column->GetBarType() == ctCheckboxes))
        return false;
    return CanEditModifyData();
}

bool TCustomDBGridEh::CanEditAxisBar(int Index)
{
    if (Index < 0 || Index >= Columns()->Count())
        return false;
    return Columns()->Items(Index)->CanModify(false) && Options().Contains(dgEditing);
}

bool TCustomDBGridEh::IsAlwaysShowEditor() { return Options().Contains(dgAlwaysShowEditor) && !FFilterEditMode; }

int TCustomDBGridEh::GetCellTreeElmentsAreaWidth()
{
    if (!HasIntMemTable() || !IntMemTable()->GetViewAsTreeList())
        return 0;
    return std::max(0, IntMemTable()->GetTreeNodeLevel() * 18);
}

bool TCustomDBGridEh::InsertingLastRecordOfGroup()
{
    TGroupDataTreeNodeEh* node = InsertingRecordNode();
    if (!node || FDataLink->DataSet()->Eof())
        return false;
    TGroupDataTreeNodeEh* group = node->ParentNode();
    return group && group->Count() > 0 && group->GetDataItem(group->Count() - 1) == node;
}

void TCustomDBGridEh::CancelEditing()
{
    if (!FDataLink->Active())
        return;
    TDataSet* ds = FDataLink->DataSet();
    // A record dropped from the end of its group would leave the cursor on the record that
    // follows it in the table, in another group; the grid stays with the group's last record.
    if (!InsertingLastRecordOfGroup() || !BeginGroupDataSetMove()) {
        ds->Cancel();
        return;
    }
    auto follow = Finally([this] { EndGroupDataSetMove(); });
    const int previous = FIntMemTable->GetInstantReadCurRow() - 1;
    // Cancelled before moving: a move would post what was typed into the new record.
    ds->Cancel();
    if (previous < 0)
        return;
    const int recNo = ds->RecNo();
    if (recNo > 0)
        ds->MoveBy(previous + 1 - recNo);
    else
        ds->SetRecNo(previous + 1);
}

bool TCustomDBGridEh::IsTabStopCol(int ACol)
{
    const int dataCol = RawToDataColumn(ACol);
    if (dataCol < 0 || dataCol >= Columns()->Count())
        return false;
    return Columns()->Items(dataCol)->IsEditable();
}

int TCustomDBGridEh::ArrowStepCol(int ACol, int Step)
{
    // A hidden column keeps its grid column at width 0: the step goes over it to the next column
    // shown, and stays when none is shown on that side, so no unseen cell becomes current.
    if (RowPanelActive())
        return ACol + Step;
    const int first = std::max(0, FixedColCount() - FrozenColCount()), last = ColCount() - 1;
    auto hidden = [this](int c) {
        TColumnEh* column = PaintedColumn(RawToDataColumn(c));
        return column && !column->Visible();
    };
    int c = ACol + Step;
    while (c >= first && c <= last && hidden(c))
        c += Step;
    return c < first || c > last ? ACol : c;
}

void TCustomDBGridEh::DoExit()
{
    if (FDataLink->Active()) {
        TDataSet* ds = FDataLink->DataSet();
        if (Options().Contains(dgCancelOnExit) && InsertingUntouched()) {
            ds->Cancel();
        } else {
            // A value the field refuses keeps the focus here; the error reaches the caller.
            bool posted = false;
            auto refocus = Finally([&] {
                if (!posted && CanFocus())
                    SetFocus();
            });
            FDataLink->UpdateData();
            posted = true;
        }
    }
    TCustomDBAxisGridEh::DoExit();
}

bool TCustomDBGridEh::InsertingUntouched()
{
    TDataSet* ds = FDataLink->DataSet();
    return ds && ds->State() == dsInsert && !ds->Modified() && !FDataLink->IsModified();
}

TInplaceEdit* TCustomDBGridEh::CreateEditor() { return Create<TDBGridInplaceEdit>(this); }

// ---------------------------------------------------------------- defaults of painting

TSortMarkerStyleEh TCustomDBGridEh::GetSortMarkerStyle() { return TitleParams()->SortMarkerStyle(); }

bool TCustomDBGridEh::GetDrawFocusFrame()
{
    TDBGridEhStyle* style = ActualStyle();
    return style ? style->IsDrawFocusRect() : TCustomDBAxisGridEh::GetDrawFocusFrame();
}

void TCustomDBGridEh::GetAxisBarCurrentCell(TAxisBarEh* Bar, int& ACol, int& ARow)
{
    ACol = Bar ? DataToRawColumn(Bar->Index()) : Col();
    ARow = Row();
}
