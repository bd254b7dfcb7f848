// Grouping in the data grid: rows of the group tree's flat list (group rows, records, group
// footers), their painting and heights, the current row among tree nodes with the dataset
// following it, and the keys on group rows and group footers.
#include "DBGridEh.h"
#include "DBGridEhToolCtrls.h"
#include "DBGridEh_Paint.h"
#include "DBGridEh_GroupView.h"

#include "components/foundation/ToolCtrlsEh.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/VarOrder.h"
#include "platform/winapi/WinUser.h"

#include <algorithm>

// Insert on a group row adds a record to the group as Insert elsewhere does: only where the
// grid lets records be inserted or appended.
static bool GroupRowsMayAdd(TCustomDBGridEh* g)
{
    const TDBGridEhAllowedOperations ops = g->AllowedOperations();
    return g->DataSource() && g->DataSource()->DataSet() && g->DataSource()->DataSet()->Active() &&
           g->DataSource()->DataSet()->CanModify() && !g->ReadOnly() && g->Options().Contains(dgEditing) &&
           (ops.Contains(alopInsertEh) || ops.Contains(alopAppendEh));
}

namespace {

// Indent of one group level, in pixels.
constexpr int GroupLevelIndentEh = 18;

// Every group and footer row of a build asks with the same few fonts: the last answer is kept.
int WgHeightIn(TFont* AFont)
{
    static TFont* measured = nullptr;
    static int height = 0;
    if (measured && measured->Equals(AFont) && measured->PixelsPerInch == AFont->PixelsPerInch)
        return height;
    height = MeasureCanvasEh(AFont)->TextHeight(QStringLiteral("Wg"));
    if (!measured) {
        measured = new TFont();
        FreeWhenApplicationGoesEh([] {
            delete measured;
            measured = nullptr;
        });
    }
    measured->PixelsPerInch = AFont->PixelsPerInch;
    measured->Assign(AFont);
    return height;
}

bool IsGroupNode(TGroupDataTreeNodeEh* Node) { return Node && Node->NodeType() == dntDataGroupEh; }
bool IsFooterNode(TGroupDataTreeNodeEh* Node) { return Node && Node->NodeType() == dntDataGroupFooterEh; }
bool IsRecordNode(TGroupDataTreeNodeEh* Node) { return Node && Node->NodeType() == dntDataSetRecordEh; }

// A custom style's window colours become the grid's internal ones.
void AdjustGroupColorsEh(TCustomDBGridEh* Grid, TFont* AFont, TColor& AColor)
{
    (void)Grid;
    (void)AFont;
    (void)AColor;
}

}  // namespace

// ============================================================================================
// Rows of the flat list
// ============================================================================================

TGroupDataTreeNodeEh* TCustomDBGridEh::GroupDataNodeOfRow(int DataRow)
{
    if (!GroupingRowsShown())
        return nullptr;
    TGridGroupDataTreeEh* tree = FDataGrouping->GroupDataTree();
    if (DataRow < 0 || DataRow >= tree->FlatVisibleCount())
        return nullptr;
    return tree->GetFlatVisibleItem(DataRow);
}

void TCustomDBGridEh::UpdateExtraFirstColumnWidth()
{
    int w = 0;
    if (GroupingRowsShown()) {
        int levels = FDataGrouping->ActiveGroupLevelsCount();
        if (!FDataGrouping->ShiftFolldataGroupRow())
            --levels;
        w = std::max(0, levels) * GroupLevelIndentEh;
    }
    if (w == FExtraFirstColumnWidth)
        return;
    FExtraFirstColumnWidth = w;
    if (!IsLoading())
        UpdateColWidths();
}

int TCustomDBGridEh::CurGroupFlatIndex() const
{
    if (!FCurGroupDataNode || !FDataGrouping)
        return -1;
    return FDataGrouping->GroupDataTree()->IndexOfVisibleNode(FCurGroupDataNode);
}

namespace {

// Holds the grid's reaction to flat list rebuilds until the end of a scope.
class TGroupingBatchEh {
public:
    explicit TGroupingBatchEh(int& Counter) : FCounter(Counter) { ++FCounter; }
    ~TGroupingBatchEh() { --FCounter; }
    TGroupingBatchEh(const TGroupingBatchEh&) = delete;
    TGroupingBatchEh& operator=(const TGroupingBatchEh&) = delete;

private:
    int& FCounter;
};

}  // namespace

void TCustomDBGridEh::GroupingFlatListChanged()
{
    if (FGroupingBatch > 0) {
        FGroupRowsDirty = true;
        return;
    }
    FollowGroupRows();
}

// Rows and heights from the flat list, then the current row: the same node when it is still a
// row, else the row of the table's current record; rows that came or went above it keep it in
// view (a press locks the view where the user put it).
void TCustomDBGridEh::FollowGroupRows()
{
    FGroupRowsDirty = false;
    // The current node may have been freed with others (a level or a footer gone): it is kept
    // only while it is still a row.
    TGridGroupDataTreeEh* tree = FDataGrouping->GroupDataTree();
    if (tree->TakeNodesLeft() && FCurGroupDataNode) {
        const auto& flat = tree->FlatVisibleList();
        if (std::find(flat.begin(), flat.end(), FCurGroupDataNode) == flat.end())
            FCurGroupDataNode = nullptr;
    }
    UpdateExtraFirstColumnWidth();
    GroupingUpdateRowCount();
    const int idx = CurGroupFlatIndex();
    if (idx >= 0) {
        SetCurGroupDataNode(FCurGroupDataNode, true);
        // The row may keep its index while the rows or footers around it take more room.
        ShowCurrentRow();
    } else {
        FCurGroupDataNode = nullptr;
        SelectDataGroupNodeByViewNo(DataRowsReadable() ? FIntMemTable->GetInstantReadCurRow() : -1, false);
    }
    FollowRowDetailPanel();
}

void TCustomDBGridEh::FollowRowDetailPanel()
{
    if (!FRowDetailPanel || !FRowDetailPanel->Visible())
        return;
    // The heights were set afresh: the panel's room is given back to the row it stands under.
    if (GroupingRowsShown() && !IsRecordNode(FCurGroupDataNode)) {
        HideRowDetailPanel();
        return;
    }
    CheckRowDetailPanelRecord();
    if (FRowDetailPanel->Visible())
        UpdateRowDetailPanelControl();
}

bool TCustomDBGridEh::GroupingMTEventReceived(int RowNum, TMTViewEventTypeEh Event)
{
    if (!FDataGrouping || !FDataGrouping->IsGroupingWorks()) {
        FCurGroupDataNode = nullptr;
        UpdateExtraFirstColumnWidth();
        return false;
    }
    TGridGroupDataTreeEh* tree = FDataGrouping->GroupDataTree();
    // The grouping rebuilds the tree itself when its update ends.
    if (tree->UpdateCount() > 0)
        return true;
    // The change may free the current node.
    FCurGroupDataNode = nullptr;
    const int generation = FDataGrouping->FlatListGeneration();
    {
        TGroupingBatchEh batch(FGroupingBatch);
        switch (Event) {
        case mtRowInsertedEh:
            tree->RecordInserted(RowNum);
            break;
        case mtRowChangedEh:
            tree->RecordChanged(RowNum);
            break;
        case mtRowDeletedEh:
            tree->RecordDeleted(RowNum);
            break;
        case mtRowMovedEh:
        case mtViewDataChangedEh:
            tree->RebuildDataTreeEx(FIntMemTable);
            break;
        }
    }
    // The current node was let go above.
    tree->TakeNodesLeft();
    FGroupRowsDirty = false;
    UpdateExtraFirstColumnWidth();
    if (!GroupingRowsShown())
        return false;
    const int cur = DataRowsReadable() ? FIntMemTable->GetInstantReadCurRow() : -1;
    // Told while the dataset posts a record, the grid follows without moving the dataset:
    // moving would post the record again, into the row it had.
    TDataSet* ds = FDataLink ? FDataLink->DataSet() : nullptr;
    const bool posting = ds && (ds->State() == dsEdit || ds->State() == dsInsert);
    const bool wasMoving = std::exchange(FInternalUpdatingDatasetPos, FInternalUpdatingDatasetPos || posting);
    auto restore = Finally([&] { FInternalUpdatingDatasetPos = wasMoving; });
    if (Event == mtRowChangedEh && FDataGrouping->FlatListGeneration() == generation) {
        // The same rows: a check mark must not cost a pass over every shown row.
        SelectDataGroupNodeByViewNo(cur, false);
        // The record's own row: a group row that starts at the same record keeps its height.
        const int flat = tree->IndexOfVisibleNode(tree->GetNodeByRecordViewNo(RowNum));
        if (flat >= 0)
            UpdateDataRowHeight(flat);
        Invalidate();
        return true;
    }
    GroupingUpdateRowCount();
    // A cancelled insert leaves before the dataset has a cursor again: the row named is gone,
    // and choosing a row now would move the dataset. Its resync selects the row.
    if (Event == mtRowDeletedEh && cur >= FIntMemTable->InstantReadRowCount())
        return true;
    SelectDataGroupNodeByViewNo(cur, Event == mtRowInsertedEh);
    FollowRowDetailPanel();
    return true;
}

void TCustomDBGridEh::GroupingTableGone()
{
    if (!FDataGrouping || BeingDestroyed())
        return;
    FCurGroupDataNode = nullptr;
    TGridGroupDataTreeEh* tree = FDataGrouping->GroupDataTree();
    tree->RebuildDataTreeEx(nullptr);
    tree->TakeNodesLeft();
    FGroupRowsDirty = false;
}

void TCustomDBGridEh::GroupingUpdateRowCount()
{
    TGridGroupDataTreeEh* tree = FDataGrouping->GroupDataTree();
    SetupFixedRows();
    if (FullFooterRowCount() > 0)
        SetupFooterRows();
    const int count = tree->FlatVisibleCount();
    const bool empty = !FIntMemTable || FIntMemTable->InstantReadRowCount() == 0;
    SetRowCountSafe(TopDataOffset() + count + (empty || count == 0 ? 1 : 0));
    GroupingUpdateRowHeights();
    // Grouped rows of a table read on demand fill the client area as ungrouped ones do.
    FetchVisibleRecords();
    UpdateScrollBars();
    Invalidate();
}

std::vector<int> TCustomDBGridEh::GroupRowHeightsKey()
{
    // Everything the heights of a walk depend on; with the same key the rows already have them.
    // The levels and footers are those the last walk met: the flat list still holds them while
    // its generation stays the same.
    std::vector<int> key{FDataGrouping->FlatListGeneration(), FRowHeightResets, RowCount(), TopDataOffset(),
                         FStdDefaultRowHeight,
                         Options().Contains(dgRowLines) ? GridLineWidth() : -1};
    for (TGridDataGroupLevelEh* level : FGroupRowHeightLevels) {
        bool active = false;
        for (int i = 0; i < FDataGrouping->ActiveGroupLevelsCount() && !active; ++i)
            active = FDataGrouping->ActiveGroupLevels(i) == level;
        if (!active)
            return {};
        key.push_back(GroupLevelRowHeight(level));
    }
    for (TGridDataGroupFooterEh* footer : FGroupRowHeightFooters)
        key.push_back(GroupFooterRowHeight(footer));
    return key;
}

void TCustomDBGridEh::GroupingUpdateRowHeights()
{
    if (!HandleAllocated())
        return;
    TGridGroupDataTreeEh* tree = FDataGrouping->GroupDataTree();
    const bool perRow = OptionsEh().Contains(dghAutoFitRowHeight) && DataRowsReadable();
    // A layout after a record edit must not walk every row again: the rows that changed were
    // sized by the event that changed them.
    const bool keyed = !perRow && !OnDataGroupGetRowParams;
    if (keyed && !FGroupRowHeightsKey.empty() && FGroupRowHeightsKey[0] == FDataGrouping->FlatListGeneration() &&
        GroupRowHeightsKey() == FGroupRowHeightsKey)
        return;
    FGroupRowHeightsKey.clear();
    FGroupRowHeightLevels.clear();
    FGroupRowHeightFooters.clear();
    LockPaint();
    auto unlock = Finally([this] { UnlockPaint(); });
    ResetRowsToStdHeight();
    // Whether the rows of every group level and every group footer are as high as a data row.
    auto stdHeightsOnly = [this] {
        for (int i = 0; i < FDataGrouping->GroupLevels()->Count(); ++i)
            if (GroupLevelRowHeight(FDataGrouping->GroupLevels()->Items(i)) != FStdDefaultRowHeight)
                return false;
        for (int i = 0; i < FDataGrouping->Footers()->Count(); ++i)
            if (GroupFooterRowHeight(FDataGrouping->Footers()->Items(i)) != FStdDefaultRowHeight)
                return false;
        return true;
    };
    if (keyed && stdHeightsOnly()) {
        // The reset gave every row its height: no node of the flat list needs reading.
        // The levels of the collection only: one being freed may still be listed as active.
        for (int i = 0; i < FDataGrouping->GroupLevels()->Count(); ++i) {
            TGridDataGroupLevelEh* level = FDataGrouping->GroupLevels()->Items(i);
            for (int a = 0; a < FDataGrouping->ActiveGroupLevelsCount(); ++a)
                if (FDataGrouping->ActiveGroupLevels(a) == level)
                    FGroupRowHeightLevels.push_back(level);
        }
        for (int i = 0; i < FDataGrouping->Footers()->Count(); ++i)
            FGroupRowHeightFooters.push_back(FDataGrouping->Footers()->Items(i));
        FGroupRowHeightsKey = GroupRowHeightsKey();
        return;
    }
    const int top = TopDataOffset();
    const int count = std::min(tree->FlatVisibleCount(), RowCount() - top);
    // Group rows of one level share their height unless the application sizes them.
    std::vector<int> levelHeights;
    for (int i = 0; i < count; ++i) {
        // The type comes from the flat list: a record's node is not read unless it is sized.
        if (tree->GetFlatVisibleType(i) == dntDataSetRecordEh) {
            if (perRow)
                UpdateDataRowHeight(i);
            continue;
        }
        TGroupDataTreeNodeEh* node = tree->GetFlatVisibleItem(i);
        int h = -1;
        if (IsGroupNode(node) && !OnDataGroupGetRowParams) {
            const auto at = std::find(FGroupRowHeightLevels.begin(), FGroupRowHeightLevels.end(), node->DataGroupLevel());
            if (at != FGroupRowHeightLevels.end())
                h = levelHeights[size_t(at - FGroupRowHeightLevels.begin())];
        }
        if (h < 0) {
            h = CalcDataGroupNodeRowHeight(node);
            if (IsGroupNode(node)) {
                FGroupRowHeightLevels.push_back(node->DataGroupLevel());
                levelHeights.push_back(h);
            }
        }
        if (IsFooterNode(node) &&
            std::find(FGroupRowHeightFooters.begin(), FGroupRowHeightFooters.end(), node->DataGroupFooter()) ==
                FGroupRowHeightFooters.end())
            FGroupRowHeightFooters.push_back(node->DataGroupFooter());
        SetGridRowHeightWithLine(top + i, h);
    }
    if (keyed)
        FGroupRowHeightsKey = GroupRowHeightsKey();
}

TColumnEh* TCustomDBGridEh::FirstVisibleColumn()
{
    return VisibleAxisBars()->Count() > 0 ? static_cast<TColumnEh*>(VisibleAxisBars()->Items(0)) : nullptr;
}

// The record a row stands for in the table: a record row its own, a footer the record before
// it, a group row its first record; nullptr when there is none.
static TGroupDataTreeNodeEh* StandInRecord(TGridGroupDataTreeEh* Tree, TGroupDataTreeNodeEh* Node)
{
    while (IsFooterNode(Node)) {
        const int at = Tree->IndexOfVisibleNode(Node);
        Node = at > 0 ? Tree->GetFlatVisibleItem(at - 1) : nullptr;
    }
    while (IsGroupNode(Node))
        Node = Node->Count() > 0 ? Node->GetDataItem(0) : nullptr;
    return IsRecordNode(Node) ? Node : nullptr;
}

void TCustomDBGridEh::GroupingUpdateActiveRow()
{
    if (FInternalUpdatingDatasetPos || !DataRowsReadable())
        return;
    const int cur = FIntMemTable->GetInstantReadCurRow();
    const int idx = CurGroupFlatIndex();
    // Work done with the controls disabled (a job walking the table) that left the cursor on
    // the record a group row or a footer stands for keeps that row current: giving the controls
    // back must not open the group. A move of the cursor onto that record shows the record.
    if (FShowingControlsBack && idx >= 0 && Row() - TopDataOffset() == idx) {
        TGroupDataTreeNodeEh* record = StandInRecord(FDataGrouping->GroupDataTree(), FCurGroupDataNode);
        if (record && record->DataSetRecordViewNo() == cur)
            return;
    }
    SelectDataGroupNodeByViewNo(cur, true);
    InvalidateFooterRows();
}

bool TCustomDBGridEh::BeginGroupDataSetMove()
{
    if (FInternalUpdatingDatasetPos)
        return false;
    FInternalUpdatingDatasetPos = true;
    return true;
}

void TCustomDBGridEh::EndGroupDataSetMove()
{
    FInternalUpdatingDatasetPos = false;
    if (GroupingRowsShown() && DataRowsReadable())
        SelectDataGroupNodeByViewNo(FIntMemTable->GetInstantReadCurRow(), true);
}

// ============================================================================================
// Heights
// ============================================================================================

int TCustomDBGridEh::GroupLevelRowHeight(TGridDataGroupLevelEh* Level)
{
    const int line = (Options().Contains(dgRowLines) || GridLineParams()->DataHorzLines()) ? GridLineWidth() : 0;
    if (Level->RowHeight() == 0 && Level->RowLines() == 0)
        return WgHeightIn(Level->Font()) + (Flat() ? 1 : 3) + line;
    return (Level->RowLines() > 0 ? WgHeightIn(Level->Font()) * Level->RowLines() : 0) + Level->RowHeight();
}

int TCustomDBGridEh::GroupFooterRowHeight(TGridDataGroupFooterEh* Footer)
{
    TDBGridFooterParamsEh* fp = FooterParams();
    int h = 0;
    for (int i = 0; i < Footer->ColumnItems()->Count(); ++i) {
        TFont* f = Footer->ColumnItems()->Items(i)->Font();
        int ih;
        if (fp->RowLines() > 0 || fp->RowHeight() > 0)
            ih = WgHeightIn(f) * fp->RowLines() + fp->RowHeight();
        else
            ih = WgHeightIn(f) + (Flat() ? 1 : 3) + (Options().Contains(dgRowLines) ? GridLineWidth() : 0);
        h = std::max(h, ih);
    }
    return h == 0 ? FStdDefaultRowHeight : h;
}

int TCustomDBGridEh::CalcDataGroupNodeRowHeight(TGroupDataTreeNodeEh* Node)
{
    if (!HandleAllocated() || !Node)
        return 0;
    int h = 0;
    if (IsGroupNode(Node)) {
        TGridDataGroupLevelEh* level = Node->DataGroupLevel();
        h = GroupLevelRowHeight(level);
        if (OnDataGroupGetRowParams && DataRowsReadable()) {
            TGroupRowParamsEh* params = FGroupRowParams.get();
            FIntMemTable->InstantReadEnter(std::max(0, Node->DataSetRecordViewNo()));
            auto leave = Finally([this] { FIntMemTable->InstantReadLeave(); });
            params->FColor = clNone;
            params->FImageList = nullptr;
            params->FImageIndex = 0;
            params->FGroupRowText = level->GetGroupRowText(Node);
            params->FFont->Assign(Canvas()->Font());
            OnDataGroupGetRowParams(this, Node, params);
            if (params->FImageList)
                h = std::max(h, params->FImageList->Height() + 2);
        }
    } else if (IsFooterNode(Node)) {
        h = GroupFooterRowHeight(Node->DataGroupFooter());
    }
    return h;
}

// ============================================================================================
// Current row and dataset position
// ============================================================================================

void TCustomDBGridEh::SetCurGroupDataNode(TGroupDataTreeNodeEh* Node, bool ShowCell)
{
    TGridGroupDataTreeEh* tree = FDataGrouping->GroupDataTree();
    if (!Node || Node == tree->Root())
        return;
    const bool changed = Node != FCurGroupDataNode;
    FCurGroupDataNode = Node;
    {
        TGroupingBatchEh batch(FGroupingBatch);
        tree->ExpandNodePathToView(Node);
    }
    if (FGroupRowsDirty) {
        FGroupRowsDirty = false;
        GroupingUpdateRowCount();
    }
    const int top = TopDataOffset();
    int target = CurGroupFlatIndex() + top;
    if (target >= RowCount() || target < top)
        target = FixedRowCount();
    // Records read on while the view scrolls to the row would rebuild the groups before the
    // table stands on the row's record, and the row would go back to the record left.
    ++FFetchHeld;
    auto release = Finally([this] { --FFetchHeld; });
    if (target != Row()) {
        InvalidateRow(Row());
        if (!IsRecordNode(Node))
            HideEditor();
        // A row moved to is brought into view, a group row as a record (a key would leave it
        // out of sight otherwise); a press on a row keeps the view where the user put it,
        // across and down alike.
        const bool scroll = ShowCell && !FLockAutoShowCurCell;
        const int col = Col() < FixedColCount() && FixedColCount() < ColCount() ? FixedColCount() : Col();
        FocusCell(col, target, scroll, scroll);
        InvalidateEditor();
        InvalidateRow(Row());
        SyncDataSetToGroupNode();
    } else if (changed) {
        InvalidateRow(Row());
        SyncDataSetToGroupNode();
    }
    if (Options().Contains(dgAlwaysShowEditor) && IsRecordNode(Node))
        ShowEditor();
    // A group row and its first record share the table's cursor: the navigator's record
    // buttons follow the row itself.
    if (changed)
        for (TGridScrollBarPanelControlEh* control : {HorzScrollBarPanelControl(), VertScrollBarPanelControl()})
            if (auto* panel = dynamic_cast<TDBGridEhScrollBarPanelControl*>(control))
                panel->DataSetChanged();
    release.Dismiss();
    if (--FFetchHeld == 0)
        FetchVisibleRecords();
}

void TCustomDBGridEh::MoveToCell(int ACol, int ARow)
{
    // A row set by the program (or the base grid's keys) is the current node, group row or
    // record, and the table stands on its record.
    if (TGroupDataTreeNodeEh* node = GroupDataNodeOfRow(ARow - TopDataOffset()); node && node != FCurGroupDataNode)
        SetCurGroupDataNode(node, true);
    TCustomDBAxisGridEh::MoveToCell(ACol, ARow);
}

void TCustomDBGridEh::SelectDataGroupNodeOrParent(TGroupDataTreeNodeEh* Node)
{
    if (!Node) {
        FCurGroupDataNode = nullptr;
        return;
    }
    TGridGroupDataTreeEh* tree = FDataGrouping->GroupDataTree();
    TGroupDataTreeNodeEh* n = Node;
    while (n && n != tree->Root() && !tree->GetPathVisible(n, true))
        n = n->ParentNode();
    if (!n || n == tree->Root())
        return;
    SetCurGroupDataNode(n, true);
}

void TCustomDBGridEh::SelectDataGroupNodeByViewNo(int ViewNo, bool ShowAll)
{
    TGridGroupDataTreeEh* tree = FDataGrouping->GroupDataTree();
    // A number no record node holds (none, or a record the tree does not know) makes no other
    // row current in its stead: the grid and the table's cursor stay where they are.
    TGroupDataTreeNodeEh* node = ViewNo >= 0 ? tree->GetNodeByRecordViewNo(ViewNo) : nullptr;
    if (ShowAll)
        SetCurGroupDataNode(node, true);
    else
        SelectDataGroupNodeOrParent(node);
}

void TCustomDBGridEh::SyncDataSetToGroupNode()
{
    if (FInternalUpdatingDatasetPos || !FDataLink || !FDataLink->Active() || !FDataGrouping->IsGroupingWorks())
        return;
    TGroupDataTreeNodeEh* node = StandInRecord(FDataGrouping->GroupDataTree(), FCurGroupDataNode);
    if (!node)
        return;
    TDataSet* ds = FDataLink->DataSet();
    const int target = node->DataSetRecordViewNo();
    // Moving would post a record being inserted; a record already current needs no move.
    if (ds->State() == dsInsert || (DataRowsReadable() && FIntMemTable->GetInstantReadCurRow() == target))
        return;
    FInternalUpdatingDatasetPos = true;
    auto done = Finally([this] { FInternalUpdatingDatasetPos = false; });
    const int recNo = ds->RecNo();
    if (recNo > 0)
        ds->MoveBy(target + 1 - recNo);
    else
        ds->SetRecNo(target + 1);
}

TGroupDataTreeNodeEh* TCustomDBGridEh::InsertingRecordNode()
{
    TDataSet* ds = FDataLink->DataSet();
    if (!ds || ds->State() != dsInsert || !GroupingRowsShown() || !DataRowsReadable())
        return nullptr;
    return FDataGrouping->GroupDataTree()->GetNodeByRecordViewNo(FIntMemTable->GetInstantReadCurRow());
}

int TCustomDBGridEh::DroppedInsertRow()
{
    TGroupDataTreeNodeEh* node = InsertingRecordNode();
    // Alone in its group, the record takes the group's rows with it.
    if (!node || node != FCurGroupDataNode || !node->ParentNode() || node->ParentNode()->Count() < 2)
        return -1;
    return CurGroupFlatIndex();
}

void TCustomDBGridEh::GroupRowsStepBy(int Distance, TShiftState Shift)
{
    if (GroupedShiftExtends(Shift))
        ExtendSelectionBy(Distance);
    else
        DataGroupMoveBy(Distance, false);
}

int TCustomDBGridEh::DataGroupMoveBy(int Distance, bool AllowAppend)
{
    TDataSet* ds = FDataLink->DataSet();
    TGridGroupDataTreeEh* tree = FDataGrouping->GroupDataTree();
    // The row of a dropped new record: the rows above it keep their places.
    int dropped = -1;
    if (Distance != 0 && ds && (ds->State() == dsEdit || ds->State() == dsInsert)) {
        if (ds->Modified()) {
            ds->Post();
        } else {
            dropped = DroppedInsertRow();
            ds->Cancel();
        }
    }
    // The cursor went to the record the new one had pushed down, maybe in another group: the
    // move starts next to where the new record was.
    if (dropped > 0 && dropped - 1 < tree->FlatVisibleCount())
        SetCurGroupDataNode(tree->GetFlatVisibleItem(dropped - 1), false);
    else
        dropped = -1;
    const int count = tree->FlatVisibleCount();
    FCurGroupDataListBof = false;
    FCurGroupDataListEof = false;
    if (count == 0) {
        FCurGroupDataListBof = true;
        FCurGroupDataListEof = true;
        return 0;
    }
    const int cur = dropped > 0 && Distance < 0 ? dropped : std::max(0, CurGroupFlatIndex());
    int target = cur + Distance;
    if (Distance <= 0) {
        if (target < 0) {
            FCurGroupDataListBof = true;
            target = 0;
        }
    } else if (target >= count) {
        FCurGroupDataListEof = true;
        if (IsRecordNode(FCurGroupDataNode) && cur == count - 1) {
            const int viewNo = FCurGroupDataNode->DataSetRecordViewNo();
            // The record's own key, placed after it.
            Variant key = tree->GetKeyValueForViewRecNo(viewNo);
            if (key.IsArray())
                key.SetElement(VarArrayHighBound(key, 1), Variant(viewNo + 1));
            FDataGrouping->SetInsertingKeyValue(key);
            if (AllowAppend) {
                if (viewNo == FIntMemTable->InstantReadRowCount() - 1) {
                    ds->Append();
                } else {
                    ds->Next();
                    ds->Insert();
                }
            } else {
                // A move that stays on the current row (at either end) still shows that row:
                // the wheel or the bar may have taken the view away from it.
                ShowCurrentRow();
            }
            return 0;
        }
        target = count - 1;
    }
    SetCurGroupDataNode(tree->GetFlatVisibleItem(target), true);
    if (target == cur)
        ShowCurrentRow();
    return target - cur;
}

// ============================================================================================
// Keys
// ============================================================================================

void TCustomDBGridEh::KeyDown(Word& Key, TShiftState Shift)
{
    // The application's handler sees every key first, group rows and detail keys too.
    TCustomControlEh::KeyDown(Key, Shift);
    if (Key == 0)
        return;
    if (!FDataLink->Active()) {
        NavigationKeyDown(Key, Shift);
        return;
    }
    TGroupDataTreeNodeEh* node = GroupingRowsShown() ? FCurGroupDataNode : nullptr;
    // Searching starts from any row: a group row's search goes on from that row.
    if (node && !IsRecordNode(node) && (SearchPanelKeyDown(Key, Shift) || FindDialogKeyDown(Key, Shift)))
        return;
    // Ctrl+Home and Ctrl+End go to the first and last row from any row: dropped on a group row
    // or a footer, the next key would move from the top of the grid instead of from its end.
    if (node && !IsRecordNode(node) && (Key == VK_HOME || Key == VK_END) && Shift.Contains(ssCtrl) &&
        !Shift.Contains(ssAlt)) {
        RecordKeyDown(Key, Shift);
        return;
    }
    // The top row of a grouped grid is a group row: Up there, and Ctrl+Up on any group row or
    // footer, reach the filter row as they do from a record.
    if (node && !IsRecordNode(node) && Key == VK_UP && !Shift.Contains(ssAlt) && UpKeyEntersFilterRow(Shift)) {
        Key = 0;
        return;
    }
    if (node && IsGroupNode(node)) {
        GroupRowKeyDown(Key, Shift);
        return;
    }
    if (node && IsFooterNode(node)) {
        GroupFooterKeyDown(Key, Shift);
        return;
    }
    ShortcutKeyDown(Key, Shift);
    if (Key == 0)
        return;
    RowDetailPanelKeyDown(Key, Shift);
    if (Key == 0)
        return;
    // A record row takes the record keys, grouped or not; their moves go through MoveBy, which
    // walks the group rows while grouping works.
    RecordKeyDown(Key, Shift);
    if (Key == 0)
        return;
    // A page with Shift extends a multi-selection (among group rows along the rows); a page
    // without it leaves the selection as a click would.
    const bool pageMove = !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
    if (pageMove && (Key == VK_PRIOR || Key == VK_NEXT)) {
        const int rows = Key == VK_PRIOR ? -VisibleDataRowCount() : VisibleDataRowCount();
        const bool extend = Shift.Contains(ssShift) && FOptions.Contains(dgMultiSelect) &&
                            (node ? GroupedShiftExtends(Shift) : RecordsSelectable() || SelectionAllowed(gstRectangle));
        if (extend) {
            ExtendSelectionBy(rows);
        } else {
            ClearSelectionOnClick();
            MoveBy(rows);
        }
        Key = 0;
        return;
    }
    NavigationKeyDown(Key, Shift);
}

namespace {

TColumnEh* TabColumnEh(TCustomDBGridEh* Grid, bool First)
{
    return First ? Grid->Columns()->GetFirstTabColumn() : Grid->Columns()->GetLastTabColumn();
}

void SelectColumnEh(TCustomDBGridEh* Grid, TColumnEh* Column)
{
    if (Column)
        Grid->SetSelectedIndex(Column->Index());
}

}  // namespace

void TCustomDBGridEh::GroupRowKeyDown(Word& Key, TShiftState Shift)
{
    TGroupDataTreeNodeEh* node = FCurGroupDataNode;
    TGridGroupDataTreeEh* tree = FDataGrouping->GroupDataTree();
    const bool ctrl = Shift.Contains(ssCtrl);
    TGridDataGroupLevelEh* level = node->DataGroupLevel();
    // Expanding and collapsing rebuild the flat list: the rows follow once, after the key.
    {
    TGroupingBatchEh batch(FGroupingBatch);
    switch (Key) {
    case VK_TAB:
        if (!Shift.Contains(ssAlt)) {
            const bool back = Shift.Contains(ssShift);
            ClearSelectionOnClick();
            DataGroupMoveBy(back ? -1 : 1, false);
            if (!IsGroupNode(FCurGroupDataNode))
                SelectColumnEh(this, TabColumnEh(this, !back));
        }
        break;
    case VK_ESCAPE:
        FDataLink->Reset();
        ResetSelection();
        if (!Options().Contains(dgAlwaysShowEditor))
            HideEditor();
        if (GridState() == gsRowSizingEh || GridState() == gsColSizingEh || GridState() == gsColMovingEh ||
            FDBGridEhState == dgsColSizing || FDBGridEhState == dgsRowMoving ||
            FDBGridEhState == dgsGroupPanelTitleMoving)
            Perform(WM_CANCELMODE, 0, 0);
        break;
    case VK_PRIOR:
        GroupRowsStepBy(-VisibleDataRowCount(), Shift);
        break;
    case VK_NEXT:
        GroupRowsStepBy(VisibleDataRowCount(), Shift);
        break;
    case VK_LEFT:
        if (node->Expanded())
            tree->Collapse(node, false);
        else
            ScrollDataBy(-ColWidths(std::max(LeftCol(), FixedColCount())) / 2, 0);
        break;
    case VK_RIGHT:
        if (!node->Expanded())
            tree->Expand(node, false);
        else
            ScrollDataBy(ColWidths(std::max(LeftCol(), FixedColCount())) / 2, 0);
        break;
    case VK_UP:
        GroupRowsStepBy(-1, Shift);
        break;
    case VK_DOWN:
        GroupRowsStepBy(1, Shift);
        break;
    case VK_INSERT:
        if (GroupRowsMayAdd(this)) {
            ClearSelectionOnClick();
            if (node->CanAppendDataRec())
                node->AppendDataRec(FIntMemTable, FDataLink->DataSet());
        }
        break;
    case VK_MULTIPLY:
        if (ctrl)
            ToggleGroupLevelNodesEh(node);
        else
            node->SetExpanded(!node->Expanded());
        break;
    case VK_ADD:
        if (ctrl)
            level->ExpandNodes();
        else
            tree->Expand(node, false);
        break;
    case VK_SUBTRACT:
        if (ctrl)
            level->CollapseNodes();
        else
            tree->Collapse(node, false);
        break;
    default:
        return;
    }
    }
    Key = 0;
    if (FGroupRowsDirty && FGroupingBatch == 0)
        FollowGroupRows();
}

void TCustomDBGridEh::GroupFooterKeyDown(Word& Key, TShiftState Shift)
{
    TGroupDataTreeNodeEh* node = FCurGroupDataNode;
    switch (Key) {
    case VK_TAB: {
        const bool back = Shift.Contains(ssShift);
        TColumnEh* cur = SelectedIndex() >= 0 && SelectedIndex() < Columns()->Count()
                             ? Columns()->Items(SelectedIndex())
                             : nullptr;
        TColumnEh* next = cur ? Columns()->GetNextTabColumn(cur, !back) : nullptr;
        if (next && next != cur && cur != TabColumnEh(this, back)) {
            SelectColumnEh(this, next);
        } else {
            DataGroupMoveBy(back ? -1 : 1, false);
            SelectColumnEh(this, TabColumnEh(this, !back));
        }
        break;
    }
    case VK_PRIOR:
        GroupRowsStepBy(-VisibleDataRowCount(), Shift);
        break;
    case VK_NEXT:
        GroupRowsStepBy(VisibleDataRowCount(), Shift);
        break;
    case VK_UP:
        GroupRowsStepBy(-1, Shift);
        break;
    case VK_DOWN:
        GroupRowsStepBy(1, Shift);
        break;
    case VK_HOME:
        SelectColumnEh(this, TabColumnEh(this, true));
        break;
    case VK_END:
        SelectColumnEh(this, TabColumnEh(this, false));
        break;
    case VK_LEFT:
    case VK_RIGHT:
        if (Options().Contains(dgRowSelect))
            return;
        NavigationKeyDown(Key, Shift);
        return;
    case VK_INSERT:
        if (GroupRowsMayAdd(this) && node->CanAppendDataRec())
            node->ParentNode()->AppendDataRec(FIntMemTable, FDataLink->DataSet());
        break;
    default:
        return;
    }
    Key = 0;
}

void TCustomDBGridEh::DataInsert()
{
    TDataSet* ds = FDataLink->DataSet();
    if (FDataGrouping->IsGroupingWorks() && DataRowsReadable())
        FDataGrouping->SetInsertingKeyValue(
            FDataGrouping->GroupDataTree()->GetKeyValueForViewRecNo(FIntMemTable->GetInstantReadCurRow()));
    ds->Insert();
}

void TCustomDBGridEh::DataAppend() { FDataLink->DataSet()->Append(); }

// ============================================================================================
// Painting
// ============================================================================================

bool TCustomDBGridEh::HighlightGroupDataCellColor(int DataCol, int DataRow, TFont* AFont, TColor& AColor,
                                                  TGridDrawState& State, const QString& Text)
{
    (void)DataCol;
    (void)Text;
    const bool current = DataRow + TopDataOffset() == Row();
    if (current)
        State << gdSelected;
    const bool selected = State.Contains(gdSelected);
    const bool gridFocused = Focused() || (InplaceEditor() && InplaceEditor()->Focused());
    const bool show = (selected || current) &&
                      (Options().Contains(dgAlwaysShowSelection) ||
                       ((gridFocused || current) && OptionsEh().Contains(dghHighlightFocus))) &&
                      UpdateLock() == 0;
    if (!show)
        return false;
    TDBGridEhStyle* style = ActualStyle();
    if (gridFocused) {
        AColor = style ? style->GetSelectionColor() : clHighlight;
        AFont->SetColor(style ? style->GetSelectionFontColor() : clHighlightText);
    } else if (current) {
        AColor = style ? style->GetSelectionInactiveColor() : clBtnFace;
        AFont->SetColor(style ? style->GetSelectionFontColor() : clHighlightText);
    } else {
        AColor = clBtnFace;
    }
    return true;
}

namespace {

// The line colour under group rows.
TColor GroupLineColorEh(TCustomDBGridEh* Grid, TGridDataGroupsEh* Groups)
{
    const TColor c = Groups->GroupRowDefValues()->BottomLine()->Color();
    return c == clDefault ? Grid->GridLineParams()->BrightColor() : c;
}

}  // namespace

void TCustomDBGridEh::ScrollPositionChanged(int64_t OldHorzPos, int64_t OldVertPos)
{
    const bool horz = OldHorzPos != HorzScrollPos();
    TCustomDBAxisGridEh::ScrollPositionChanged(OldHorzPos, OldVertPos);
    // A group row cuts its text at the first total in view, which changes as totals scroll
    // out: a copied picture would keep pieces of the old text.
    if (horz && HandleAllocated() && GroupingRowsShown())
        Invalidate();
    // Rows scrolled into a client area the table has not filled yet are read from its driver.
    if (HasIntMemTable())
        FetchVisibleRecords();
    // The filter editor stays over its cell, the detail panel under its row.
    if (FFilterEditMode)
        UpdateFilterEdit(false);
    if (OnTopLeftChanged)
        OnTopLeftChanged(this);
    if (OldVertPos != VertScrollPos())
        RowDetailPanelLayoutChanged();
}

void TCustomDBGridEh::DrawGroupDataCell(int ACol, int ARow, TGroupDataTreeNodeEh* Node, TGridDrawState AState,
                                        const TRect& ARect)
{
    TCanvas* cv = Canvas();
    TGridDataGroupLevelEh* level = Node->DataGroupLevel();
    const int dataRow = ARow - TopDataOffset();
    const TColor lineColor = GroupLineColorEh(this, FDataGrouping.get());
    const bool horzLines = Options().Contains(dgRowLines) && GridLineParams()->DataHorzLines();
    TGridDrawState state = AState;

    // Trailing fixed columns are painted cell by cell.
    if (ACol >= ColCount()) {
        cv->Font()->Assign(level->Font());
        TColor color = level->Color();
        HighlightGroupDataCellColor(ACol, dataRow, cv->Font(), color, state, QString());
        cv->Brush()->SetColor(color);
        cv->FillRect(ARect);
        if (horzLines) {
            cv->Pen()->SetColor(lineColor);
            PolylineRTL({TPoint(ARect.Left, ARect.Bottom - 1), TPoint(ARect.Right, ARect.Bottom - 1)});
        }
        return;
    }
    if (std::find(FDrawnGroupList.begin(), FDrawnGroupList.end(), Node) != FDrawnGroupList.end())
        return;
    FDrawnGroupList.push_back(Node);

    QString text = level->GetGroupRowText(Node);
    if (ARow == Row() && IsActiveControl())
        state << gdFocused;

    // The band runs from the first data column (or the frozen area) to the last visible column.
    TRect band = ARect;
    band.Left = GroupRowBandLeadCell(ARow).Left;
    {
        int right = ARect.Right;
        for (int c = ACol + 1; c < ColCount(); ++c)
            right += ColWidths(c);
        band.Right = right;
        if (Options().Contains(dgColLines))
            --band.Right;
    }
    if (horzLines)
        band.Bottom -= 1;

    // Indent: the enclosing levels' boxes, innermost rightmost.
    const int depth = Node->Level();
    TGroupDataTreeNodeEh* next = dataRow + 1 < FDataGrouping->GroupDataTree()->FlatVisibleCount()
                                     ? FDataGrouping->GroupDataTree()->GetFlatVisibleItem(dataRow + 1)
                                     : nullptr;
    const bool indentLines = Options().Contains(dgRowLines) ||
                             FDataGrouping->GroupRowDefValues()->BottomLine()->Color() != clDefault;
    TGroupDataTreeNodeEh* anc = Node->ParentNode();
    for (int lvl = depth - 1; lvl >= 1 && anc; --lvl) {
        TRect box(band.Left + (lvl - 1) * GroupLevelIndentEh, ARect.Top, band.Left + lvl * GroupLevelIndentEh,
                  ARect.Bottom);
        cv->Brush()->SetColor(anc->DataGroupLevel() ? anc->DataGroupLevel()->Color() : Color());
        cv->FillRect(box);
        if (indentLines) {
            cv->Pen()->SetColor(GridLineParams()->GetDataVertColor());
            PolylineRTL({TPoint(box.Right - 1, box.Top), TPoint(box.Right - 1, box.Bottom)});
            const bool groupEnds = !next || next->Level() <= lvl ||
                                   (IsFooterNode(next) && next->Level() == lvl + 1 &&
                                    !FDataGrouping->ShiftFolldataGroupRow());
            if (groupEnds) {
                cv->Pen()->SetColor(GridLineParams()->GetDataHorzColor());
                PolylineRTL({TPoint(box.Left, box.Bottom - 1), TPoint(box.Right, box.Bottom - 1)});
            }
        }
        anc = anc->ParentNode();
    }
    band.Left += (depth - 1) * GroupLevelIndentEh;

    cv->Font()->Assign(level->Font());
    TColor color = level->Color();
    AdjustGroupColorsEh(this, cv->Font(), color);
    HighlightGroupDataCellColor(ACol, dataRow, cv->Font(), color, state, text);

    TGroupRowParamsEh* params = FGroupRowParams.get();
    params->FColor = color;
    params->FFont->Assign(cv->Font());
    params->FGroupRowText = text;
    params->FState = state;
    params->FImageList = nullptr;
    params->FImageIndex = 0;
    if (OnDataGroupGetRowParams)
        OnDataGroupGetRowParams(this, Node, params);
    color = params->FColor;
    text = params->FGroupRowText;
    cv->Font()->Assign(params->FFont);
    cv->Brush()->SetColor(color);

    const int topMargin = Flat() ? 1 : 2;
    const bool bottomLayout =
        (level->RowHeightStored() || level->RowLinesStored()) && (level->RowHeight() > 0 || level->RowLines() > 0) &&
        !params->FImageList;

    // Expand box.
    TRect expand(band.Left, ARect.Top, band.Left + GroupLevelIndentEh, band.Bottom);
    cv->FillRect(expand);
    {
        TRect glyph = expand;
        if (bottomLayout)
            glyph.Top = std::max(glyph.Top, glyph.Bottom - WgHeightIn(cv->Font()) - topMargin);
        const TUnmirroredScope unmirrored(cv, UseRightToLeftAlignment(), glyph);
        DrawTreeViewGlyph(cv, glyph, Node->Expanded() ? 3 : 7, 0, 1, 1, unmirrored.Active(), true,
                          TreeViewParams()->GetActualGlyphStyle());
    }
    if (horzLines) {
        cv->Pen()->SetColor(Node->Expanded() && FDataGrouping->ShiftFolldataGroupRow() ? level->Color() : lineColor);
        PolylineRTL({TPoint(expand.Left, band.Bottom), TPoint(expand.Right, band.Bottom)});
    }

    TRect textRect(expand.Right, ARect.Top, band.Right, band.Bottom);

    // The first footer's values inside the band.
    if (level->FooterInGroupRow() && level->VisibleFootersCount() > 0 && Node->FooterItemCount() > 0) {
        TGroupDataTreeNodeEh* footerNode = Node->GetFooterItem(0);
        TGridDataGroupFooterEh* footer = footerNode->DataGroupFooter();
        const int firstVisible = FirstVisibleColumn()
                                     ? FirstVisibleColumn()->Index()
                                     : 0;
        bool started = false;
        for (int i = 0; i < Columns()->Count() && i < footer->ColumnItems()->Count(); ++i) {
            TGridDataGroupFooterColumnItemEh* item = footer->ColumnItems()->Items(i);
            if (!started && (item->ValueType() == gfvNonEh || i <= firstVisible))
                continue;
            const int raw = DataToRawColumn(i);
            if (!Columns()->Items(i)->Visible() || raw < LeftCol())
                continue;
            const TRect cell = CellRect(raw, ARow);
            if (cell.Right <= cell.Left)
                continue;
            if (!started) {
                started = true;
                textRect.Right = std::min(textRect.Right, cell.Left);
            }
            // The whole cell, as data cells are painted: an edge that cuts the column cuts the
            // total's far end, and a right-aligned total keeps its place.
            const TRect whole = CalcCellRangeRect(TGridRect{raw, ARow, raw, ARow}, false);
            TRect fr(whole.Left, whole.Top, whole.Right, band.Bottom);
            DrawGroupFooterCell(raw, ARow, i, footerNode, state, fr);
        }
        cv->Font()->Assign(params->FFont);
        cv->Brush()->SetColor(color);
    }

    // Image.
    if (params->FImageList && params->FImageIndex >= 0) {
        const int w = params->FImageList->Width() + 4;
        TRect img(textRect.Left, textRect.Top, textRect.Left + w, textRect.Bottom);
        cv->FillRect(img);
        params->FImageList->Draw(cv, img.Left + 2, img.Top + 1, params->FImageIndex);
        textRect.Left = img.Right;
    }

    if (textRect.Right > textRect.Left) {
        if (bottomLayout) {
            const int th = WgHeightIn(cv->Font());
            cv->FillRect(textRect);
            TRect r = textRect;
            r.Top = std::max(textRect.Top, textRect.Bottom - th - 2 * topMargin);
            WriteTextInRect(cv, r, false, 2, topMargin, text, taLeftJustify, tlTop, false, false, 0, 0,
                            UseRightToLeftAlignment(), true);
        } else {
            WriteTextInRect(cv, textRect, !BackgroundShowing() || color != Color(), 2, topMargin, text,
                            taLeftJustify, tlTop, false, false, 0, 0, UseRightToLeftAlignment(), true);
        }
    }
    if (horzLines) {
        cv->Pen()->SetColor(lineColor);
        PolylineRTL({TPoint(textRect.Left, band.Bottom), TPoint(band.Right + 1, band.Bottom)});
    }
    if (state.Contains(gdFocused) && !Designing() && UpdateLock() == 0 && IsActiveControl() && GetDrawFocusFrame()) {
        TRect focus(expand.Left, ARect.Top, band.Right, band.Bottom);
        cv->DrawFocusRect(focus);
    }
}

void TCustomDBGridEh::DrawDataCellGroupIndent(int DataRow, TGroupDataTreeNodeEh* Node, const TRect& ARect)
{
    // A row with its detail panel open ends under the panel, where the indent goes on.
    DrawGroupIndentPart(DataRow, Node, ARect, RowDetailPanelExtraHeight(DataRow) == 0);
}

void TCustomDBGridEh::DrawGroupIndentPart(int DataRow, TGroupDataTreeNodeEh* Node, const TRect& ARect, bool RowEnds)
{
    TCanvas* cv = Canvas();
    TGridGroupDataTreeEh* tree = FDataGrouping->GroupDataTree();
    const TRect area(ARect.Left, ARect.Top, ARect.Left + FExtraFirstColumnWidth, ARect.Bottom);
    cv->Brush()->SetColor(Color());
    cv->FillRect(area);
    TGroupDataTreeNodeEh* next = DataRow + 1 < tree->FlatVisibleCount() ? tree->GetFlatVisibleItem(DataRow + 1) : nullptr;
    if (!next)
        cv->Pen()->SetColor(GridLineParams()->GetDarkColor());
    else if (IsGroupNode(next))
        cv->Pen()->SetColor(GridLineParams()->GetDataHorzColor());
    else if (IsFooterNode(next))
        cv->Pen()->SetColor(FooterParams()->HorzLineColor());
    if (RowEnds && !IsRecordNode(next))
        PolylineRTL({TPoint(area.Left, area.Bottom - 1), TPoint(area.Right, area.Bottom - 1)});

    const bool shift = FDataGrouping->ShiftFolldataGroupRow();
    const bool lines = Options().Contains(dgRowLines) || GridLineParams()->DataHorzLines() ||
                       FDataGrouping->GroupRowDefValues()->BottomLine()->Color() != clDefault;
    // Enclosing groups from the innermost outwards.
    TGroupDataTreeNodeEh* anc = Node->ParentNode();
    if (!shift && anc)
        anc = anc->ParentNode();
    int boxes = FExtraFirstColumnWidth / GroupLevelIndentEh;
    for (int b = boxes; b >= 1 && anc && anc != tree->Root(); --b) {
        TRect box(area.Left + (b - 1) * GroupLevelIndentEh, area.Top, area.Left + b * GroupLevelIndentEh,
                  area.Bottom);
        cv->Brush()->SetColor(anc->DataGroupLevel() ? anc->DataGroupLevel()->Color() : Color());
        cv->FillRect(box);
        if (lines) {
            cv->Pen()->SetColor(GridLineParams()->GetDataVertColor());
            PolylineRTL({TPoint(box.Right - 1, box.Top), TPoint(box.Right - 1, box.Bottom)});
            const bool groupEnds = !next || next->Level() <= anc->Level();
            if (RowEnds && Options().Contains(dgRowLines) && groupEnds) {
                cv->Pen()->SetColor(GridLineParams()->GetDataHorzColor());
                PolylineRTL({TPoint(box.Left, box.Bottom - 1), TPoint(box.Right, box.Bottom - 1)});
            }
        }
        anc = anc->ParentNode();
    }
}

void TCustomDBGridEh::DrawGroupFooterIndent(int DataRow, TGroupDataTreeNodeEh* Node, const TRect& ARect)
{
    TCanvas* cv = Canvas();
    TGridGroupDataTreeEh* tree = FDataGrouping->GroupDataTree();
    const bool shift = FDataGrouping->ShiftFolldataGroupRow();
    const int depth = Node->Level();
    const int width = std::max(0, (depth - 1) * GroupLevelIndentEh - (shift ? 0 : GroupLevelIndentEh));
    const TRect area(ARect.Left, ARect.Top, ARect.Left + width, ARect.Bottom);
    cv->Brush()->SetColor(Color());
    cv->FillRect(area);
    if (Options().Contains(dgRowLines) || GridLineParams()->DataHorzLines() || FooterParams()->HorzLines()) {
        cv->Pen()->SetColor(FooterParams()->HorzLineColor());
        PolylineRTL({TPoint(area.Left, area.Bottom - 1), TPoint(area.Right, area.Bottom - 1)});
    }
    TGroupDataTreeNodeEh* next = DataRow + 1 < tree->FlatVisibleCount() ? tree->GetFlatVisibleItem(DataRow + 1) : nullptr;
    TGroupDataTreeNodeEh* anc = Node->ParentNode();
    if (!shift && anc)
        anc = anc->ParentNode();
    for (int b = width / GroupLevelIndentEh; b >= 1 && anc && anc != tree->Root(); --b) {
        TRect box(area.Left + (b - 1) * GroupLevelIndentEh, area.Top, area.Left + b * GroupLevelIndentEh,
                  area.Bottom);
        cv->Brush()->SetColor(anc->DataGroupLevel() ? anc->DataGroupLevel()->Color() : Color());
        cv->FillRect(box);
        cv->Pen()->SetColor(GridLineParams()->GetDataVertColor());
        PolylineRTL({TPoint(box.Right - 1, box.Top), TPoint(box.Right - 1, box.Bottom)});
        if (!next || next->Level() <= anc->Level()) {
            cv->Pen()->SetColor(GridLineParams()->GetDataHorzColor());
            PolylineRTL({TPoint(box.Left, box.Bottom - 1), TPoint(box.Right, box.Bottom - 1)});
        }
        anc = anc->ParentNode();
    }
}

void TCustomDBGridEh::DrawGroupFooterCell(int ACol, int ARow, int DataCol, TGroupDataTreeNodeEh* Node,
                                          TGridDrawState AState, const TRect& ARect)
{
    TCanvas* cv = Canvas();
    const int dataRow = ARow - TopDataOffset();
    TRect rect = ARect;
    TColumnEh* column = DataCol >= 0 && DataCol < Columns()->Count() ? Columns()->Items(DataCol) : nullptr;
    const bool inBand = IsGroupNode(GroupDataNodeOfRow(dataRow));
    if (!inBand && column && column == FirstVisibleColumn()) {
        DrawGroupFooterIndent(dataRow, Node, rect);
        const bool shift = FDataGrouping->ShiftFolldataGroupRow();
        rect.Left += std::max(0, (Node->Level() - 1 - (shift ? 0 : 1)) * GroupLevelIndentEh);
        if (Options().Contains(dgRowLines) || GridLineParams()->DataHorzLines() || FooterParams()->HorzLines())
            rect.Bottom -= 1;
    }
    TGridDataGroupFooterEh* footer = Node->DataGroupFooter();
    const int itemIdx = column ? footer->ColumnItems()->ItemIndexByColumn(column) : -1;
    TGridDataGroupFooterColumnItemEh* item = itemIdx >= 0 ? footer->ColumnItems()->Items(itemIdx) : nullptr;
    Variant value;
    QString text;
    TColor color = footer->Color();
    cv->Font()->Assign(footer->Font());
    TAlignment alignment = taRightJustify;
    if (item) {
        value = item->AggrValue(Node);
        text = item->ConvertToDisplayText(value);
        color = item->Color();
        cv->Font()->Assign(item->Font());
        alignment = item->Alignment();
    }
    TGridDrawState state = AState;
    if (!inBand)
        HighlightDataCellColor(DataCol, dataRow, text, state, color, cv->Font());

    TGroupFooterParamsEh* params = FGroupFooterParams.get();
    params->FColor = color;
    params->FText = text;
    params->FFont->Assign(cv->Font());
    params->FState = state;
    params->FValue = value;
    if (OnDataGroupGetFooterParams && item)
        OnDataGroupGetFooterParams(this, Node, item, params);
    cv->Font()->Assign(params->FFont);
    cv->Brush()->SetColor(params->FColor);
    const int xOffs = 2;
    const int yOffs = Flat() ? 1 : 2;
    WriteTextInRect(cv, rect, true, xOffs, yOffs, params->FText, alignment, column ? column->Layout() : tlTop,
                    false, column ? column->EndEllipsis() : false, 0, 0, UseRightToLeftAlignment(), true);
}

// ============================================================================================
// Group rows under the mouse
// ============================================================================================

TGroupDataTreeNodeEh* TCustomDBGridEh::GroupRowAt(int X, int Y, bool& OnExpandBox)
{
    OnExpandBox = false;
    const TGridCoord cell = MouseCoord(X, Y);
    TGroupDataTreeNodeEh* node = GroupDataNodeOfRow(cell.Y - TopDataOffset());
    // The frozen columns are data columns too: only the indicator is outside the band.
    if (!IsGroupNode(node) || cell.X < FixedColCount() - FrozenColCount())
        return nullptr;
    const TRect lead = GroupRowBandLeadCell(cell.Y);
    const int distance = UseRightToLeftAlignment() ? lead.Right - 1 - X : X - lead.Left;
    const int boxStart = (node->Level() - 1) * GroupLevelIndentEh;
    OnExpandBox = distance >= boxStart && distance < boxStart + GroupLevelIndentEh;
    return node;
}

TRect TCustomDBGridEh::GroupRowBandLeadCell(int ARow)
{
    // Unclipped: scrolled by pixels, the band's start lies left of the view like its column's.
    const int first = FixedColCount() - FrozenColCount();
    return CalcCellRangeRect(TGridRect{first, ARow, first, ARow}, false);
}

void TCustomDBGridEh::ToggleGroupNodeExpanded(TGroupDataTreeNodeEh* Node)
{
    if (!IsGroupNode(Node))
        return;
    TGridGroupDataTreeEh* tree = FDataGrouping->GroupDataTree();
    {
        TGroupingBatchEh batch(FGroupingBatch);
        if (Node->Expanded())
            tree->Collapse(Node, false);
        else
            tree->Expand(Node, false);
    }
    if (FGroupRowsDirty)
        FollowGroupRows();
}

// ============================================================================================
// The view kept across work on every row
// ============================================================================================

TDBGridEhGroupViewEh::TDBGridEhGroupViewEh(TCustomDBGridEh* Grid) : FGrid(Grid)
{
    if (!Grid->GroupingRowsShown())
        return;
    FTaken = true;
    ForEachGroup([this](TGroupDataTreeNodeEh* Node, const TKeyPath& Path) {
        if (Node->Expanded())
            FExpanded.push_back(Path);
    });
    std::sort(FExpanded.begin(), FExpanded.end(), &PathLess);
    FVertPos = Grid->VertScrollPos();
    FHorzPos = Grid->HorzScrollPos();
    TGroupDataTreeNodeEh* cur = Grid->CurGroupDataNode();
    if (!cur || Grid->DataGrouping()->GroupDataTree()->IndexOfVisibleNode(cur) < 0)
        return;
    FCurType = cur->NodeType();
    TGroupDataTreeNodeEh* group = cur;
    if (IsFooterNode(cur)) {
        group = cur->ParentNode();
        for (int i = 0; group && i < group->FooterItemCount(); ++i)
            if (group->GetFooterItem(i) == cur)
                FCurFooter = i;
    }
    if (IsRecordNode(cur)) {
        TDataSet* ds = Grid->DataSource() ? Grid->DataSource()->DataSet() : nullptr;
        if (ds && ds->Active() && !ds->IsEmpty())
            FCurRecord = ds->GetBookmark();
        return;
    }
    for (TGroupDataTreeNodeEh* n = group; n && n != Grid->DataGrouping()->GroupDataTree()->Root(); n = n->ParentNode())
        FCurPath.insert(FCurPath.begin(), n->KeyValue());
}

bool TDBGridEhGroupViewEh::PathLess(const TKeyPath& A, const TKeyPath& B)
{
    // Exact keys: groups whose keys differ in case alone are different groups.
    return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(), [](const Variant& X, const Variant& Y) {
        return VarOrder(X, Y, vcOrdinal) < 0;
    });
}

void TDBGridEhGroupViewEh::ForEachGroup(const std::function<void(TGroupDataTreeNodeEh*, const TKeyPath&)>& Proc) const
{
    TGridDataGroupsEh* groups = FGrid->DataGrouping();
    const int levels = groups->ActiveGroupLevelsCount();
    TKeyPath path;
    // Groups of the innermost level hold records, every other one groups only.
    std::function<void(TGroupDataTreeNodeEh*)> walk = [&](TGroupDataTreeNodeEh* Parent) {
        if (int(path.size()) >= levels)
            return;
        for (int i = 0; i < Parent->Count(); ++i) {
            TGroupDataTreeNodeEh* n = Parent->GetDataItem(i);
            if (!IsGroupNode(n))
                continue;
            path.push_back(n->KeyValue());
            Proc(n, path);
            walk(n);
            path.pop_back();
        }
    };
    walk(groups->GroupDataTree()->Root());
}

TGroupDataTreeNodeEh* TDBGridEhGroupViewEh::GroupOfPath(const TKeyPath& Path) const
{
    TGroupDataTreeNodeEh* found = nullptr;
    ForEachGroup([&](TGroupDataTreeNodeEh* Node, const TKeyPath& P) {
        if (!found && !PathLess(P, Path) && !PathLess(Path, P))
            found = Node;
    });
    return found;
}

void TDBGridEhGroupViewEh::Restore()
{
    if (!FTaken || !FGrid->GroupingRowsShown())
        return;
    TGridGroupDataTreeEh* tree = FGrid->DataGrouping()->GroupDataTree();
    {
        tree->BeginUpdate();
        auto done = Finally([tree] { tree->EndUpdate(); });
        ForEachGroup([this](TGroupDataTreeNodeEh* Node, const TKeyPath& Path) {
            const bool open = std::binary_search(FExpanded.begin(), FExpanded.end(), Path, &PathLess);
            if (Node->Expanded() != open)
                Node->SetExpanded(open);
        });
    }
    tree->RebuildFlatVisibleList();

    TGroupDataTreeNodeEh* cur = nullptr;
    if (FCurType == dntDataSetRecordEh) {
        TDataSet* ds = FGrid->DataSource() ? FGrid->DataSource()->DataSet() : nullptr;
        IMemTableEh* table = FGrid->DataGrouping()->IntMemTable();
        if (ds && ds->Active() && !FCurRecord.isEmpty() && ds->BookmarkValid(FCurRecord)) {
            if (ds->CompareBookmarks(ds->GetBookmark(), FCurRecord) != 0)
                ds->GotoBookmark(FCurRecord);
            if (table)
                cur = tree->GetNodeByRecordViewNo(table->GetInstantReadCurRow());
        }
    } else if (!FCurPath.empty()) {
        cur = GroupOfPath(FCurPath);
        if (cur && FCurType == dntDataGroupFooterEh)
            cur = FCurFooter >= 0 && FCurFooter < cur->FooterItemCount() ? cur->GetFooterItem(FCurFooter) : nullptr;
    }
    if (cur && FGrid->GroupingRowsShown())
        FGrid->SetCurGroupDataNode(cur, false);
    FGrid->SetVertScrollPos(FGrid->VertAxis()->CheckRolStartVisPos(FVertPos));
    FGrid->SetHorzScrollPos(FGrid->HorzAxis()->CheckRolStartVisPos(FHorzPos));
}
