// The in-memory table as a tree: the TreeList settings, node state of the current record,
// expansion events, locating inside collapsed branches, and moving records (in a tree view by
// rewriting their parent reference).
#include "MemTableEh.h"

#include "platform/rtl/Guards.h"

#include <algorithm>

// ---------------------------------------------------------------- TMemTableTreeListEh

DOV_PUBLISHED(TMemTableTreeListEh)
{
    P.Prop("Active", &TMemTableTreeListEh::Active, &TMemTableTreeListEh::SetActive).Default(false);
    P.Prop("KeyFieldName", &TMemTableTreeListEh::KeyFieldName, &TMemTableTreeListEh::SetKeyFieldName);
    P.Prop("RefParentFieldName", &TMemTableTreeListEh::RefParentFieldName, &TMemTableTreeListEh::SetRefParentFieldName);
    P.Prop("DefaultNodeExpanded", &TMemTableTreeListEh::DefaultNodeExpanded, &TMemTableTreeListEh::SetDefaultNodeExpanded)
        .Default(false);
    P.Prop("DefaultNodeHasChildren", &TMemTableTreeListEh::DefaultNodeHasChildren,
           &TMemTableTreeListEh::SetDefaultNodeHasChildren)
        .Default(false);
    // FullBuildCheck and FilterNodeIfParentVisible are published with default true and the others
    // with default false. The constructor sets the tree's FullBuildCheck to true so a new object
    // matches that default.
    P.Prop("FullBuildCheck", &TMemTableTreeListEh::FullBuildCheck, &TMemTableTreeListEh::SetFullBuildCheck).Default(true);
    P.Prop("FilterNodeIfParentVisible", &TMemTableTreeListEh::FilterNodeIfParentVisible,
           &TMemTableTreeListEh::SetFilterNodeIfParentVisible)
        .Default(true);
}

// Both expansion events of the tree are routed to the table. Every node expansion or collapse,
// whatever starts it, therefore passes through TreeNodeExpanding and TreeNodeExpandedChanged.
TMemTableTreeListEh::TMemTableTreeListEh(TCustomMemTableEh* AMemTable) : FMemTable(AMemTable)
{
    TMemoryTreeListEh* tree = Tree();
    tree->FullBuildCheck = true;
    tree->OnExpandedChanging = TTreeNodeNotifyResultEvent(FMemTable, &TCustomMemTableEh::TreeNodeExpanding);
    tree->OnExpandedChanged = TTreeNodeNotifyEvent(FMemTable, &TCustomMemTableEh::TreeNodeExpandedChanged);
}

TMemoryTreeListEh* TMemTableTreeListEh::Tree() const
{
    // The tree settings are not kept in this object. Each getter and setter reaches the tree list
    // through the records view.
    return FMemTable->RecordsView()->MemoryTreeList();
}

TPersistent* TMemTableTreeListEh::GetOwner() const
{
    return FMemTable;
}

// Assign sets Active last, so a switch to the tree view happens only after the source's key,
// parent and node settings are in place. A source that is not a tree-list settings object goes to
// the base Assign.
void TMemTableTreeListEh::Assign(TPersistent* Source)
{
    auto* s = dynamic_cast<TMemTableTreeListEh*>(Source);
    if (!s) {
        TPersistent::Assign(Source);
        return;
    }
    SetKeyFieldName(s->KeyFieldName());
    SetRefParentFieldName(s->RefParentFieldName());
    SetDefaultNodeExpanded(s->DefaultNodeExpanded());
    SetDefaultNodeHasChildren(s->DefaultNodeHasChildren());
    SetFullBuildCheck(s->FullBuildCheck());
    SetFilterNodeIfParentVisible(s->FilterNodeIfParentVisible());
    SetActive(s->Active());
}

bool TMemTableTreeListEh::Active() const
{
    // While the owner is loading, Active reports the value SetActive remembered rather than the
    // view's state. Loaded applies that value afterwards.
    if (FMemTable->ComponentState().Contains(csLoading))
        return FLoadingActive;
    return FMemTable->RecordsView()->ViewAsTreeList();
}

void TMemTableTreeListEh::SetActive(bool Value)
{
    // During loading the value is only stored, so the view is not switched before the linking
    // field names have been read.
    if (FMemTable->ComponentState().Contains(csLoading)) {
        FLoadingActive = Value;
        return;
    }
    TRecordsViewEh* view = FMemTable->RecordsView();
    if (Value == view->ViewAsTreeList())
        return;
    TMemoryRecordEh* cur = nullptr;
    // Pending edits are ended before the current record is remembered. TreeRowsChanged can then
    // put the cursor back on that record in the new layout.
    if (FMemTable->Active()) {
        FMemTable->CheckBrowseMode();
        cur = FMemTable->Rec();
    }
    FMemTable->DisableControls();
    // The guard re-enables controls even if switching the view throws.
    auto enable = Finally([this] { FMemTable->EnableControls(); });
    view->SetViewAsTreeList(Value);
    FMemTable->TreeRowsChanged(cur);
}

QString TMemTableTreeListEh::KeyFieldName() const
{
    return FMemTable->RecordsView()->TreeViewKeyFieldName();
}

QString TMemTableTreeListEh::RefParentFieldName() const
{
    return FMemTable->RecordsView()->TreeViewRefParentFieldName();
}

namespace {
// A shown tree whose linking fields changed hangs its records anew.
void RebuildShownTree(TCustomMemTableEh* Table)
{
    TRecordsViewEh* view = Table->RecordsView();
    // A flat view has no tree to rehang.
    if (!view->ViewAsTreeList())
        return;
    view->RebuildMemoryTreeList();
    // The filtered list is refreshed after the rebuild, so it is taken from the new hierarchy.
    view->RefreshFilteredRecsList();
}
}

void TMemTableTreeListEh::SetKeyFieldName(const QString& Value)
{
    if (Value == KeyFieldName())
        return;
    // The current record is captured before the name changes so TreeRowsChanged can find its new
    // row. On an inactive table it is null, and TreeRowsChanged returns at once.
    TMemoryRecordEh* cur = FMemTable->Active() ? FMemTable->Rec() : nullptr;
    FMemTable->RecordsView()->SetTreeViewKeyFieldName(Value);
    RebuildShownTree(FMemTable);
    FMemTable->TreeRowsChanged(cur);
}

void TMemTableTreeListEh::SetRefParentFieldName(const QString& Value)
{
    if (Value == RefParentFieldName())
        return;
    TMemoryRecordEh* cur = FMemTable->Active() ? FMemTable->Rec() : nullptr;
    FMemTable->RecordsView()->SetTreeViewRefParentFieldName(Value);
    RebuildShownTree(FMemTable);
    FMemTable->TreeRowsChanged(cur);
}

// These four settings pass straight through to the tree list. No rebuild or TreeRowsChanged
// follows them here.
bool TMemTableTreeListEh::DefaultNodeExpanded() const { return Tree()->DefaultNodeExpanded; }
void TMemTableTreeListEh::SetDefaultNodeExpanded(bool Value) { Tree()->DefaultNodeExpanded = Value; }
bool TMemTableTreeListEh::DefaultNodeHasChildren() const { return Tree()->DefaultNodeHasChildren; }
void TMemTableTreeListEh::SetDefaultNodeHasChildren(bool Value) { Tree()->DefaultNodeHasChildren = Value; }
bool TMemTableTreeListEh::FullBuildCheck() const { return Tree()->FullBuildCheck; }
void TMemTableTreeListEh::SetFullBuildCheck(bool Value) { Tree()->FullBuildCheck = Value; }
bool TMemTableTreeListEh::FilterNodeIfParentVisible() const { return Tree()->FilterNodeIfParentVisible; }
void TMemTableTreeListEh::SetFilterNodeIfParentVisible(bool Value) { Tree()->FilterNodeIfParentVisible = Value; }

void TMemTableTreeListEh::ExpandAll(bool Expand)
{
    // Outside browse state no record is followed; TreeRowsChanged then only rebuilds the visible
    // items and returns.
    TMemoryRecordEh* cur = FMemTable->Active() && FMemTable->State() == dsBrowse ? FMemTable->Rec() : nullptr;
    {
        // Each node's change only marks the rows obsolete; they are rebuilt once below.
        FMemTable->DisableControls();
        auto enable = Finally([this] { FMemTable->EnableControls(); });
        if (Expand)
            Tree()->Expand(nullptr, true);
        else
            Tree()->Collapse(nullptr, true);
        // TreeRowsChanged runs inside the disabled block, so the rows are rebuilt once for the
        // whole expand or collapse.
        FMemTable->TreeRowsChanged(cur);
    }
    // A full collapse can hide the current record inside a branch. TreeRowOfNode then puts the
    // cursor on the nearest shown ancestor, so AfterScroll is raised. Expanding never hides a row,
    // so it needs no AfterScroll.
    if (!Expand && FMemTable->Active())
        FMemTable->DoAfterScroll();
}

void TMemTableTreeListEh::FullCollapse()
{
    ExpandAll(false);
}

void TMemTableTreeListEh::FullExpand()
{
    ExpandAll(true);
}

bool TMemTableTreeListEh::Locate(const QString& KeyFields, const Variant& KeyValues, TLocateOptions Options)
{
    FMemTable->CheckBrowseMode();
    // An empty table matches nothing.
    if (FMemTable->Bof() && FMemTable->Eof())
        return false;
    std::vector<TField*> fields;
    FMemTable->GetFieldList(fields, KeyFields);
    const int n = int(fields.size());
    // Options are applied through LocateValueMatches only for a single key field with non-empty
    // options. Several key fields, or no options, compare each value exactly with VarEqualsEh.
    // LocateKeyAt picks the k-th of the n key values.
    const bool asText = !Options.Empty() && !KeyFields.contains(u';');
    TMemoryTreeListEh* tree = Tree();
    // Values are read as a buffer reading through to the node's record would read them, so
    // calculated key fields come from the node.
    TMTRecBuf b;
    b.UseMemRec = true;
    TMemRecViewEh* found = nullptr;
    // The search walks the tree's accountable items rather than the shown rows, so a match inside
    // a collapsed branch is found. The first match in tree order wins.
    const int count = tree->AccountableCount();
    for (int i = 0; i < count && !found; ++i) {
        TMemRecViewEh* node = tree->GetAccountableItem(i);
        b.MemRec = node->Rec();
        b.RecView = node;
        bool match = true;
        for (int k = 0; k < n && match; ++k) {
            const Variant v = b.GetValue(fields[size_t(k)]);
            const Variant key = LocateKeyAt(KeyValues, k, n);
            match = asText ? LocateValueMatches(v, key, true, Options) : VarEqualsEh(v, key);
        }
        if (match)
            found = node;
    }
    if (!found)
        return false;
    // Ancestors first, so each node is on a shown row when it expands.
    std::vector<TMemRecViewEh*> path;
    // The path holds the found node and its ancestors, stopping below the root and at any node
    // without a record. For a node under A then B, the path is [found, B, A]; it is expanded as A,
    // B, found.
    for (TMemRecViewEh* a = found; a && a != tree->Root() && a->Rec(); a = a->NodeParent())
        path.push_back(a);
    {
        FMemTable->DisableControls();
        auto enable = Finally([this] { FMemTable->EnableControls(); });
        for (auto it = path.rbegin(); it != path.rend(); ++it)
            tree->Expand(*it, false);
    }
    // The result is whatever GotoRec reports for the found record.
    return FMemTable->GotoRec(found->Rec());
}

// ---------------------------------------------------------------- the table: loading

void TCustomMemTableEh::Loaded()
{
    TDataSet::Loaded();
    // This runs after the base Loaded so SetActive takes its normal path. The flag is cleared
    // first so it does not linger.
    if (FTreeList->FLoadingActive) {
        FTreeList->FLoadingActive = false;
        FTreeList->SetActive(true);
    }
}

// ---------------------------------------------------------------- node state of the current record

TMemRecViewEh* TCustomMemTableEh::TreeNode()
{
    CheckActive();
    return RecView();
}

int TCustomMemTableEh::TreeNodeChildCount()
{
    CheckActive();
    TMemRecViewEh* n = RecView();
    // Returns -1 when the current record has no node, otherwise the count of its visible child
    // nodes.
    return n ? n->VisibleNodesCount() : -1;
}

bool TCustomMemTableEh::TreeNodeHasChildren()
{
    CheckActive();
    TMemRecViewEh* n = RecView();
    return n && n->NodeHasChildren();
}

void TCustomMemTableEh::SetTreeNodeExpanded(bool Value)
{
    CheckActive();
    TMTRecBuf* b = nullptr;
    if (!GetCurrentRecBuf(b) || !b)
        return;
    TMemRecViewEh* node = BufNode(b);
    // A buffer without a node keeps the wish in NewTreeNodeExpanded for ApplyNewTreeNodeState to
    // apply later.
    if (!node) {
        b->NewTreeNodeExpanded = Value;
        return;
    }
    TMemoryRecordEh* cur = b->MemRec;
    // The expansion events run once, from the node's own change.
    {
        // With FTreeRowsQuiet set, TreeNodeExpandedChanged only marks the visible items obsolete.
        // The single TreeRowsChanged below then rebuilds them and follows cur. The guard restores
        // the previous flag when the block ends.
        TRestoreGuard<bool> quiet(FTreeRowsQuiet, true);
        node->SetNodeExpanded(Value);
    }
    TreeRowsChanged(cur);
}

void TCustomMemTableEh::SetTreeNodeHasVisibleChildren(bool Value)
{
    CheckActive();
    TMTRecBuf* b = nullptr;
    if (!GetCurrentRecBuf(b) || !b)
        return;
    TMemRecViewEh* node = BufNode(b);
    if (!node) {
        b->NewTreeNodeHasChildren = Value;
        return;
    }
    node->SetNodeHasVisibleChildren(Value);
    Resync({});
}

// Only true wishes are applied, so a false flag leaves the node's present state alone. Expanding
// is quiet for the same reason as in SetTreeNodeExpanded, but no row rebuild follows here.
void TCustomMemTableEh::ApplyNewTreeNodeState(TMTRecBuf* Buffer, TMemoryRecordEh* Rec)
{
    if (!FRecordsView->ViewAsTreeList() || !Buffer)
        return;
    TMemRecViewEh* node = FRecordsView->MemoryTreeList()->GetNode(nullptr, Rec);
    if (!node)
        return;
    if (Buffer->NewTreeNodeHasChildren)
        node->SetNodeHasVisibleChildren(true);
    if (Buffer->NewTreeNodeExpanded) {
        TRestoreGuard<bool> quiet(FTreeRowsQuiet, true);
        node->SetNodeExpanded(true);
    }
}

// ---------------------------------------------------------------- expansion callbacks

bool TCustomMemTableEh::TreeNodeExpanding(TBaseTreeNodeEh* Node)
{
    auto* node = static_cast<TMemRecViewEh*>(Node);
    bool allow = true;
    // Collapsing an expanded node is always allowed and raises no event.
    if (node->NodeExpanded())
        return allow;
    // The records-view handler runs first. Since allow is passed on to the table's handler, that
    // handler sees the earlier decision and may override it.
    if (OnRecordsViewTreeNodeExpanding)
        OnRecordsViewTreeNodeExpanding(this, node, allow);
    if (!Active() || !OnTreeNodeExpanding)
        return allow;
    // The row as shown now: the cursor's buffer may not have caught up with earlier changes.
    const int row = TreeRowOfNode(node);
    if (node == RecView()) {
        OnTreeNodeExpanding(this, row >= 0 ? row + 1 : RecNo(), allow);
        return allow;
    }
    // TreeRowOfNode may return the row of a shown ancestor. The node gets its own row number only
    // when that row really holds it; the guard is held on that row while the handler runs.
    if (row >= 0 && ViewNodeAt(row) == node) {
        TInstantReadGuardEh g(this, row);
        OnTreeNodeExpanding(this, row + 1, allow);
    } else {
        // A node on no shown row has no record number to read it by.
        OnTreeNodeExpanding(this, -1, allow);
    }
    return allow;
}

void TCustomMemTableEh::TreeNodeExpandedChanged(TBaseTreeNodeEh* Node)
{
    // The records-view handler is raised even while the table is inactive.
    if (OnRecordsViewTreeNodeExpanded)
        OnRecordsViewTreeNodeExpanded(this, static_cast<TMemRecViewEh*>(Node));
    if (!Active())
        return;
    // While controls are disabled or the change is quiet, the rows are only marked obsolete. The
    // code that started the change, such as ExpandAll or SetTreeNodeExpanded, then rebuilds them
    // once. Event receivers are notified in both branches.
    if (ControlsDisabled() || FTreeRowsQuiet) {
        FRecordsView->MemoryTreeList()->VisibleItemsBecomeObsolete();
    } else {
        TreeRowsChanged(State() == dsBrowse ? Rec() : nullptr);
        DoAfterScroll();
    }
    NotifyEventReceivers(-1, mtViewDataChangedEh, -1);
}

int TCustomMemTableEh::TreeRowOfNode(TMemRecViewEh* Node)
{
    TMemoryTreeListEh* tree = FRecordsView->MemoryTreeList();
    TMemRecViewEh* n = Node;
    // The loop climbs from the node to the first node that is visible and has a visible path. For
    // a node inside a collapsed branch whose top A sits on row 4, the result is 4.
    while (n && n != tree->Root() && !(n->NodeVisible() && tree->GetPathVisible(n, true)))
        n = n->NodeParent();
    if (!n || n == tree->Root())
        return -1;
    // The row is found by a linear scan of the visible expanded items, so the cost grows with the
    // number of shown rows.
    const int count = tree->VisibleExpandedCount();
    for (int i = 0; i < count; ++i)
        if (tree->GetVisibleExpandedItem(i) == n)
            return i;
    return -1;
}

void TCustomMemTableEh::TreeRowsChanged(TMemoryRecordEh* Current)
{
    if (!Active())
        return;
    const bool tree = FRecordsView->ViewAsTreeList();
    // Visible items are rebuilt even outside browse state. The cursor is moved only while browsing
    // and not in instant-read mode.
    if (tree)
        FRecordsView->MemoryTreeList()->BuildVisibleItems();
    if (State() != dsBrowse || FInstantReadMode)
        return;
    int row = -1;
    if (Current)
        row = tree ? TreeRowOfNode(FRecordsView->MemoryTreeList()->GetNode(nullptr, Current))
                   : FRecordsView->IndexOf(Current);
    const int rows = ViewRowCount();
    // Without a found row, the old position is kept and clamped into range. With FRecordPos 7 and
    // 5 rows the row is 4; with no rows it becomes -1.
    if (row < 0)
        row = std::min(std::max(FRecordPos, 0), rows - 1);
    FRecordPos = row;
    if (row >= 0)
        FInstantReadCurRowNum = row;
    TDataSet::Resync({});
    FRecordsViewUpdated = false;
}

// ---------------------------------------------------------------- moving records

bool TCustomMemTableEh::MoveRecord(int FromIndex, int ToIndex, int TreeLevel, bool CheckOnly)
{
    // MoveRecordStep returns 1 for moved (or movable when only checking), 0 for nothing to do or
    // bad input, and -1 for a veto or a reference loop. MoveRecord reports only the first as true.
    return MoveRecordStep(FromIndex, ToIndex, TreeLevel, CheckOnly) > 0;
}

int TCustomMemTableEh::MoveRecordStep(int FromIndex, int ToIndex, int TreeLevel, bool CheckOnly)
{
    if (!Active())
        return 0;
    if (!CheckOnly)
        CheckBrowseMode();
    const int rows = ViewRowCount();
    // ToIndex may equal the row count, meaning past the last row. A flat view rejects that
    // position just below.
    if (FromIndex < 0 || FromIndex >= rows || ToIndex < 0 || ToIndex > rows)
        return 0;
    TRecordsListEh* list = FRecordsView->RecordsList();
    TMemoryRecordEh* cur = Rec();

    if (!FRecordsView->ViewAsTreeList()) {
        if (ToIndex >= rows || FromIndex == ToIndex)
            return 0;
        if (CheckOnly)
            return 1;
        TMemoryRecordEh* moved = FRecordsView->GetViewRecord(FromIndex);
        BeginViewUpdate();
        auto endUpdate = Finally([this] { EndViewUpdate(false); });
        // A flat move works on the records list, which the view's sorting or filtering may not
        // follow. The row is therefore read again, and mtRowMovedEh is sent only when it really
        // changed.
        list->Move(moved->Index(), FRecordsView->GetViewRecord(ToIndex)->Index());
        const int now = FRecordsView->IndexOf(moved);
        if (now >= 0 && now != FromIndex)
            NotifyEventReceivers(ViewRowToRowNum(now), mtRowMovedEh, ViewRowToRowNum(FromIndex));
        TreeRowsChanged(cur);
        return 1;
    }

    TMemoryTreeListEh* tree = FRecordsView->MemoryTreeList();
    const TIntArray& keyFields = FRecordsView->TreeViewKeyFields();
    const TIntArray& refFields = FRecordsView->TreeViewRefParentFields();
    // The key and parent-reference fields must pair one to one.
    if (keyFields.empty() || keyFields.size() != refFields.size())
        return 0;
    auto nodeAt = [&](int i) { return i >= 0 && i < rows ? ViewNodeAt(i) : nullptr; };
    TMemRecViewEh* node = ViewNodeAt(FromIndex);
    TMemRecViewEh *prev = nullptr, *next = nullptr;
    // Moving down, the record lands after the row at ToIndex and before the row after it. Moving
    // up, it lands after ToIndex-1 and before ToIndex.
    if (FromIndex < ToIndex) {
        prev = nodeAt(ToIndex);
        // moving down, the last row is never the one to go before
        next = ToIndex + 1 < rows - 1 ? nodeAt(ToIndex + 1) : nullptr;
    } else {
        prev = ToIndex > 0 ? nodeAt(ToIndex - 1) : nullptr;
        next = nodeAt(ToIndex);
    }
    enum { After, Before, Child } how;
    TMemRecViewEh* target = nullptr;
    // The placement is chosen in this order: a same-level previous row puts the record after it,
    // and a same-level next row puts it before that row. Otherwise a shallower previous row
    // becomes its parent. A deeper previous row is climbed to its ancestor at TreeLevel, and the
    // move is refused if the climb reaches a child of the root first.
    if (prev && prev->NodeLevel() == TreeLevel) {
        how = After;
        target = prev;
    } else if (next && next->NodeLevel() == TreeLevel) {
        how = Before;
        target = next;
    } else if (prev && prev->NodeLevel() < TreeLevel) {
        how = Child;
        target = prev;
    } else if (prev && prev->NodeLevel() > TreeLevel) {
        TMemRecViewEh* a = prev;
        while (a->NodeLevel() > TreeLevel) {
            if (a->NodeParent() == tree->Root())
                return 0;
            a = a->NodeParent();
        }
        how = After;
        target = a;
    } else {
        return 0;
    }
    if (target == node)
        return 0;

    TMemoryRecordEh* rec = node->Rec();
    TMemoryRecordEh* targetRec = target->Rec();
    // Take recPos 2 and targetPos 5. After gives appointedIndex 5 and newPos 5; Before gives
    // appointedIndex 4 and newPos 4. With recPos 7 and After, both become 6. Child keeps the list
    // position and appoints index 0.
    const int recPos = rec->Index(), targetPos = targetRec->Index();
    Variant newRef;
    TMemRecViewEh* appointedParent = nullptr;
    int appointedIndex = 0;
    int newPos = recPos;   // the record's place in the records list after the move
    switch (how) {
    case After:
        // Copying the target's own parent reference makes the moved record the target's sibling.
        newRef = targetRec->GetDataIndexValues(refFields, dvvValueEh);
        appointedParent = target->NodeParent();
        appointedIndex = targetPos + (recPos >= targetPos ? 1 : 0);
        newPos = recPos < targetPos ? targetPos : targetPos + 1;
        break;
    case Before:
        newRef = targetRec->GetDataIndexValues(refFields, dvvValueEh);
        appointedParent = target->NodeParent();
        appointedIndex = targetPos - (recPos < targetPos ? 1 : 0);
        newPos = recPos < targetPos ? targetPos - 1 : targetPos;
        break;
    case Child:
        // Copying the target's key values as the parent reference makes the moved record the
        // target's child.
        newRef = targetRec->GetDataIndexValues(keyFields, dvvValueEh);
        appointedParent = target;
        appointedIndex = 0;
        break;
    }
    const bool sameRef = VarEqualsEh(rec->GetDataIndexValues(refFields, dvvValueEh), newRef);
    // Neither the parent nor the list position would change.
    if (sameRef && newPos == recPos)
        return 0;
    if (OnRecordsViewCheckMoveNode && !OnRecordsViewCheckMoveNode(this, node, appointedParent, appointedIndex))
        return -1;
    // A new reference that the tree reports as a loop is refused like a veto.
    if (tree->CheckReferenceLoop(rec, newRef))
        return -1;
    // A check stops here, before any change. CheckBrowseMode was skipped for checks as well.
    if (CheckOnly)
        return 1;

    BeginViewUpdate();
    auto endUpdate = Finally([this] { EndViewUpdate(false); });
    if (!sameRef) {
        rec->Edit();
        // If setting the reference or posting fails, the record's edit is cancelled.
        auto undo = OnFailure([rec] { rec->Cancel(); });
        rec->SetDataValues(FRecordsView->TreeViewRefParentFieldName(), dvvValueEh, newRef);
        rec->Post();
    }
    // The position is capped at the last list index.
    if (newPos != recPos)
        list->Move(rec->Index(), std::min(newPos, list->Count() - 1));
    // cur was taken before the move, so the cursor stays on the record it was on.
    TreeRowsChanged(cur);
    return 1;
}

bool TCustomMemTableEh::MoveRecords(TBMListEh* BookmarkList, int ToRecNo, int TreeLevel, bool CheckOnly)
{
    if (!Active() || !BookmarkList)
        return false;
    const int rows = ViewRowCount();
    std::vector<TMemoryRecordEh*> recs;
    for (int i = 0; i < BookmarkList->Count(); ++i) {
        // The record the bookmark names, wherever it stands now; one gone since moves nothing.
        const int n = BookmarkRow(BookmarkList->GetItem(i)) + 1;
        if (n >= 1 && n <= rows)
            recs.push_back(FRecordsView->GetViewRecord(n - 1));
    }
    if (recs.empty())
        return false;
    if (!CheckOnly) {
        CheckBrowseMode();
        BeginViewUpdate();
    }
    // The view update is ended only when it was begun, that is, when not checking.
    auto endUpdate = Finally([&] {
        if (!CheckOnly)
            EndViewUpdate(true);
    });
    int to = ToRecNo - 1;
    bool refused = false, moved = false;
    // Records are moved from the last bookmark to the first, and each one's current row is looked
    // up again. Example: target 10, records on rows 2 and 5. The row-5 record goes to 10; then row
    // 2 lies above the target, so the target drops to 9.
    for (int k = int(recs.size()) - 1; k >= 0; --k) {
        const int from = FRecordsView->IndexOf(recs[size_t(k)]);
        if (k != int(recs.size()) - 1 && from < to)
            --to;
        const int r = MoveRecordStep(from, to, TreeLevel, CheckOnly);
        // Any refusal stops the loop, but moves already made stay.
        if (r < 0) {
            refused = true;
            break;
        }
        moved = moved || r > 0;
    }
    // The bookmark list is refilled from the records' new rows and sorted so it follows the new
    // order.
    if (!CheckOnly) {
        for (int i = BookmarkList->Count() - 1; i >= 0; --i)
            BookmarkList->DeleteItem(i);
        for (TMemoryRecordEh* r : recs) {
            const int row = FRecordsView->IndexOf(r);
            if (row >= 0)
                BookmarkList->AppendItem(RecNoToBookmark(row + 1));
        }
        BookmarkList->CustomSort(this, [](TBMListEh* l, TDataSet* ds, int a, int b) {
            return ds->CompareBookmarks(l->GetItem(a), l->GetItem(b));
        });
    }
    // True only when no step was refused and at least one step moved or could move.
    return !refused && moved;
}
