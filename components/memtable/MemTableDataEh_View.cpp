// The records view: the filtered and sorted records a table shows, kept up to date with the
// records list change by change; a list-changed notice is the only thing that rebuilds it.
#include "MemTableDataEh.h"
#include "MemTableDataEh_Tell.h"
#include "platform/rtl/Guards.h"
#include "TextRanksEh.h"

#include <algorithm>
#include <atomic>

namespace {
// Hands out generation numbers from one counter shared by every view. Zero is never returned: if
// the counter yields zero on wrap-around, the next value is taken instead, so a record stamped
// with zero matches no view's generation.
uint32_t NextItemsGeneration()
{
    static std::atomic<uint32_t> next{1};
    uint32_t g = next.fetch_add(1);
    return g ? g : next.fetch_add(1);
}
}

TRecordsViewEh::TRecordsViewEh(TDataSet* ADataSet) : TRecordsListNotificatorEh(nullptr), FDataSet(ADataSet)
{
    // A fresh generation means no record carries this view's tag yet, so FindViewItem cannot take
    // any record as placed here before it is inserted.
    FItemsGeneration = NextItemsGeneration();
    CalcValuesChanged();
    // The order-by list, tree list and aggregates each receive this view and are created only
    // after the generation and calculated-values version exist.
    FOrderByList = std::make_unique<TRecordsViewOrderByList>(this);
    FMemoryTreeList = CreateUnique<TMemoryTreeListEh>(this);
    FAggregates = std::make_unique<TMTAggregatesEh>(this);
}

TRecordsViewEh::~TRecordsViewEh()
{
    // Going away is not a change the table or its grids should hear about.
    OnViewDataEvent = nullptr;
    OnViewRecordMovedEvent = nullptr;
    OnCalcLookupBuffer = nullptr;
    OnDataEvent = nullptr;
    // A non-zero disable count makes DataEvent and RecordMoved return before any view upkeep, so
    // notices that arrive while the view detaches do not rebuild or re-filter it.
    FDisableFilterCount = 1;
    SetDataObject(nullptr);
    FreeViewItems();
    // The loop ends only when each notificator's SetDataObject(nullptr) takes it out of
    // FNotificators; otherwise it would keep calling the same last entry.
    while (!FNotificators.empty())
        FNotificators.back()->SetDataObject(nullptr);
    // The helpers are released only after the rows and row items are gone and nothing else points
    // into the view.
    FAggregates.reset();
    FMemoryTreeList.reset();
    FOrderByList.reset();
}

TRecordsListEh* TRecordsViewEh::RecordsList() const
{
    // Null whenever the view is not attached to table data; the forwarding methods below
    // dereference it without a check.
    return FMemTableData ? FMemTableData->RecordsList() : nullptr;
}

int TRecordsViewEh::ViewItemsCount()
{
    // In tree mode the rows are the visible, expanded nodes; in flat mode they are the flat list's
    // entries.
    return FViewAsTreeList ? FMemoryTreeList->VisibleExpandedCount() : FMemoryViewList.Size();
}

int TRecordsViewEh::AccountableItemsCount()
{
    return FViewAsTreeList ? FMemoryTreeList->AccountableCount() : FMemoryViewList.Size();
}

TMemRecViewEh* TRecordsViewEh::GetRecordView(int Index)
{
    // Tree rows come from the tree list, and a missing node at Index is reported as the same list
    // error a flat out-of-range index gets.
    if (FViewAsTreeList) {
        TMemRecViewEh* n = FMemoryTreeList->GetVisibleExpandedItem(Index);
        if (!n)
            throw EListError(QStringLiteral("List index out of bounds (%d)"), {Index});
        return n;
    }
    // A flat row's item is made on first request through RowItem, after GetViewRecord has checked
    // the range.
    return RowItem(GetViewRecord(Index));
}

TMemoryRecordEh* TRecordsViewEh::GetViewRecord(int Index)
{
    // In tree mode the record comes from the node, so the index check happens in GetRecordView.
    if (FViewAsTreeList)
        return GetRecordView(Index)->Rec();
    if (Index < 0 || Index >= FMemoryViewList.Size())
        throw EListError(QStringLiteral("List index out of bounds (%d)"), {Index});
    return static_cast<TMemoryRecordEh*>(FMemoryViewList.At(Index));
}

TMemRecViewEh* TRecordsViewEh::RowItem(TMemoryRecordEh* Rec)
{
    // The map entry is created empty by operator[]; an empty slot means the item does not exist
    // yet.
    std::unique_ptr<TMemRecViewEh>& slot = FRowItems[Rec];
    if (!slot) {
        slot = std::make_unique<TMemRecViewEh>();
        slot->SetRec(Rec);
        // If the lookup handler throws, the guard erases the new entry, so a failed item never
        // stays in the map half built.
        auto forget = OnFailure([&] { FRowItems.erase(Rec); });
        // The lookup buffer is computed once, when the item is made; later changes go through
        // RecalcLookupBuffer.
        DoCalcLookupBuffer(slot.get());
    }
    return slot.get();
}

TMemRecViewEh* TRecordsViewEh::FindRowItem(TMemoryRecordEh* Rec) const
{
    const auto it = FRowItems.find(Rec);
    return it == FRowItems.end() ? nullptr : it->second.get();
}

void TRecordsViewEh::DropRowItem(TMemoryRecordEh* Rec)
{
    // Any calculated values cached for the dropped row must not be reused, so the version moves on
    // first.
    CalcValuesChanged();
    // The emptiness test skips a lookup in the common case where no row item was ever asked for.
    if (!FRowItems.empty())
        FRowItems.erase(Rec);
}

TMemoryRecordEh* TRecordsViewEh::GetAccountableRecord(int Index)
{
    if (FViewAsTreeList) {
        // Accountable rows in tree mode come from the tree list's own count and may differ from
        // the visible, expanded rows.
        TMemRecViewEh* n = FMemoryTreeList->GetAccountableItem(Index);
        if (!n)
            throw EListError(QStringLiteral("List index out of bounds (%d)"), {Index});
        return n->Rec();
    }
    return GetViewRecord(Index);
}

bool TRecordsViewEh::UsesRecTags() const
{
    // Only the one view the table data names as its tag view writes into the records' block and
    // generation fields; every other view finds its rows by scanning.
    return FMemTableData && FMemTableData->TagView() == this;
}

void TRecordsViewEh::TagRec(TMemoryRecordEh* Rec)
{
    // Stamping the current generation marks the record as placed in this view. FreeViewItems later
    // voids every stamp at once by changing the generation.
    if (UsesRecTags())
        Rec->FViewGeneration = FItemsGeneration;
}

// Static callback used while the flat list places records; it is given only the record and its new
// block.
void TRecordsViewEh::SetItemBlock(void* Rec, TSeqBlockEh* Block)
{
    // A record leaving the view may be gone already (a cleared list): it is not touched then.
    if (!Block)
        return;
    auto* r = static_cast<TMemoryRecordEh*>(Rec);
    // Only the view the record is tagged for writes its block: other views hold it too.
    const TMemTableDataEh* d = r->FRecordsList ? r->FRecordsList->MemTableData() : nullptr;
    const TRecordsViewEh* tag = d ? d->TagView() : nullptr;
    // The owner check makes sure the block belongs to the tag view's own list, because other views
    // place the same records in their own blocks.
    if (tag && Block->Owner == &tag->FMemoryViewList) {
        // a record the tagged view holds is one it shows now
        r->FViewBlock = Block;
        r->FViewGeneration = tag->FItemsGeneration;
    }
}

// While mirroring, the rows are exactly the records list in its order, so no blocks were written
// into the records; ending the mirror writes every placed block back before positions can diverge.
void TRecordsViewEh::EndMirror() const
{
    if (!FMirror)
        return;
    FMirror = false;
    // the records shown are alive: every change of the list since reached the view
    FMemoryViewList.ForEachPlaced([](void* r, TSeqBlockEh* b) { SetItemBlock(r, b); });
}

int TRecordsViewEh::FindViewItem(TMemoryRecordEh* Rec) const
{
    // An empty view holds nothing, so no tag or scan is consulted.
    if (FMemoryViewList.Empty())
        return -1;
    if (UsesRecTags()) {
        if (FMirror) {
            const TRecordsListEh* list = RecordsList();
            // FMirrorAt holds the list's order-change count from when mirroring began. If the
            // count is unchanged, row equals list index. Example: a record at list index 7 is row
            // 7, and a record from another list gets -1.
            if (list && list->OrderChanges() == FMirrorAt)
                return Rec->RecordsList() == list ? Rec->Index() : -1;
            EndMirror();
        }
        // A stamp from an older generation or a cleared block means the record is not in this view
        // now, even if it once was.
        if (Rec->FViewGeneration != FItemsGeneration || !Rec->FViewBlock)
            return -1;
        return FMemoryViewList.PositionOf(Rec, Rec->FViewBlock);
    }
    // Untagged views try the last row first, which is where an appended record lands in an
    // unsorted view. Otherwise they fall back to a linear scan.
    if (FMemoryViewList.Back() == Rec)
        return FMemoryViewList.Size() - 1;
    int i = 0, found = -1;
    FMemoryViewList.ForEach([&](void* r) {
        if (found < 0 && r == Rec)
            found = i;
        ++i;
    });
    return found;
}

void TRecordsViewEh::ViewInsert(int Pos, TMemoryRecordEh* Rec)
{
    // Inserting breaks the row-equals-index equality that mirroring relies on, so mirroring ends
    // before the list changes.
    EndMirror();
    FMemoryViewList.Insert(Pos, Rec);
    TagRec(Rec);
}

TMemoryRecordEh* TRecordsViewEh::ViewErase(int Pos)
{
    EndMirror();
    // Erasing also ends mirroring first, so the block write-back sees the list as it was.
    auto* rec = static_cast<TMemoryRecordEh*>(FMemoryViewList.Erase(Pos));
    // the record is alive here: it is being changed or deleted
    if (UsesRecTags())
        rec->FViewBlock = nullptr;
    return rec;
}

void TRecordsViewEh::AssignView(const std::vector<TMemoryRecordEh*>& Recs)
{
    // placing each record tags it
    FMirror = false;
    FMemoryViewList.Assign(reinterpret_cast<const std::vector<void*>&>(Recs));
}

std::vector<TMemoryRecordEh*> TRecordsViewEh::MemoryViewList() const
{
    std::vector<TMemoryRecordEh*> recs;
    ViewRecords(recs);
    return recs;
}

void TRecordsViewEh::ViewRecords(std::vector<TMemoryRecordEh*>& Recs) const
{
    // The vector is sized once to the row count and then filled in row order.
    Recs.resize(size_t(FMemoryViewList.Size()));
    size_t i = 0;
    FMemoryViewList.ForEach([&](void* r) { Recs[i++] = static_cast<TMemoryRecordEh*>(r); });
}

int TRecordsViewEh::IndexOf(TMemoryRecordEh* Rec)
{
    // Flat views use FindViewItem, which may use tags. Tree views compare every visible row,
    // starting from the last.
    if (!FViewAsTreeList)
        return FindViewItem(Rec);
    const int n = ViewItemsCount();
    for (int i = n - 1; i >= 0; --i)
        if (FMemoryTreeList->GetVisibleExpandedItem(i)->Rec() == Rec)
            return i;
    return -1;
}

Variant TRecordsViewEh::GetValue(int RecNo, int ValNo)
{
    // Reads the value shown in the given row straight from its record.
    return GetViewRecord(RecNo)->GetDataValue(ValNo, dvvValueEh);
}

void TRecordsViewEh::SetValue(int RecNo, int ValNo, const Variant& Value)
{
    // Editing methods turn a view row into the record's position in the records list and forward
    // the change there. The view then hears about it through DataEvent.
    RecordsList()->SetValue(GetViewRecord(RecNo)->Index(), ValNo, Value);
}

void TRecordsViewEh::SetRec(int Index, TMemoryRecordEh* Rec)
{
    RecordsList()->SetRec(GetViewRecord(Index)->Index(), Rec);
}

void TRecordsViewEh::DeleteRecord(int Index)
{
    RecordsList()->DeleteRecord(GetViewRecord(Index)->Index());
}

void TRecordsViewEh::RevertRecord(int Index)
{
    RecordsList()->RevertRecord(GetViewRecord(Index)->Index());
}

void TRecordsViewEh::RefreshRecord(int Index, TMemoryRecordEh* Rec)
{
    RecordsList()->RefreshRecord(GetViewRecord(Index)->Index(), Rec);
}

TRecDataValues TRecordsViewEh::GetOldRecVals(int Index)
{
    return GetViewRecord(Index)->OldData();
}

TMemoryRecordEh* TRecordsViewEh::NewRecord()
{
    // New and added records go to the records list; whether and where they show is decided when
    // its notices come back.
    return RecordsList()->NewRecord();
}

int TRecordsViewEh::AddRecord(TMemoryRecordEh* Rec)
{
    return RecordsList()->AddRecord(Rec);
}

void TRecordsViewEh::InsertRecord(int Index, TMemoryRecordEh* Rec)
{
    TRecordsListEh* list = RecordsList();
    // In tree mode the record goes into the list right after the record shown at row Index-1, with
    // Index clamped to the row count; a first row, or an empty view, puts it at list position 0.
    if (FViewAsTreeList) {
        if (Index <= 0 || ViewItemsCount() == 0)
            list->InsertRecord(0, Rec);
        else
            list->InsertRecord(GetViewRecord(std::min(Index, ViewItemsCount()) - 1)->Index() + 1, Rec);
        return;
    }
    // In flat mode the record goes before the record shown at Index. Example: rows showing list
    // records 4, 7 and 9: Index 1 inserts at list position 7, and Index 5 inserts at the end of
    // the list.
    if (FMemoryViewList.Empty())
        list->InsertRecord(0, Rec);
    else if (Index >= FMemoryViewList.Size())
        list->InsertRecord(list->Count(), Rec);
    else
        list->InsertRecord(GetViewRecord(std::max(Index, 0))->Index(), Rec);
}

void TRecordsViewEh::MergeChangeLog()
{
    RecordsList()->MergeChangeLog();
}

void TRecordsViewEh::CancelUpdates()
{
    RecordsList()->CancelUpdates();
}

void TRecordsViewEh::SetCachedUpdates(bool v)
{
    // The requested value is remembered and reaches the records list only while no lock is held.
    FCachedUpdates = v;
    if (FCachedUpdatesLockCount == 0 && RecordsList())
        RecordsList()->SetCachedUpdates(v);
}

void TRecordsViewEh::LockCachedUpdates()
{
    // Each lock forces cached updates off on the list; nested locks only raise the count.
    ++FCachedUpdatesLockCount;
    if (RecordsList())
        RecordsList()->SetCachedUpdates(false);
}

void TRecordsViewEh::UnlockCachedUpdates()
{
    // Surplus unlocks stop at zero. The remembered value is restored on the list only when the
    // last lock is released.
    if (FCachedUpdatesLockCount > 0)
        --FCachedUpdatesLockCount;
    if (FCachedUpdatesLockCount == 0 && RecordsList())
        RecordsList()->SetCachedUpdates(FCachedUpdates);
}

bool TRecordsViewEh::RecordPassesFilter(TMemoryRecordEh* Rec)
{
    // The status filter is checked first and is cheap. The user filter runs only on records whose
    // status passes, and no user filter means pass.
    if (!FStatusFilter.Contains(Rec->UpdateStatus()))
        return false;
    return OnFilterRecord ? OnFilterRecord(Rec) : true;
}

void TRecordsViewEh::CalcValuesChanged()
{
    // One clock for every view: a value once seen is never seen again, whatever the view.
    static std::atomic<quint64> clock{0};
    // One process-wide counter: relaxed order is enough because only uniqueness matters. The first
    // version handed out is 1.
    FCalcValuesVersion = clock.fetch_add(1, std::memory_order_relaxed) + 1;
}

void TRecordsViewEh::FreeViewItems()
{
    CalcValuesChanged();
    // Records may already be gone (a cleared list): forget every remembered block at once.
    FItemsGeneration = NextItemsGeneration();
    // records leaving the view are not touched (SetItemBlock ignores them)
    FMirror = false;
    FMemoryViewList.Drop();
    // Row items go too, and with them their lookup buffers.
    FRowItems.clear();
}

void TRecordsViewEh::DoCalcLookupBuffer(TMemRecViewEh* Item)
{
    // The handler fills the item's lookup buffer from its record. With no handler the buffer is
    // left as it is.
    if (OnCalcLookupBuffer)
        OnCalcLookupBuffer(Item->Rec(), Item);
}

void TRecordsViewEh::RecalcLookupBuffer(TMemRecViewEh* Item)
{
    CalcValuesChanged();
    // Old values are cleared first, so any slot the handler does not set reads empty rather than
    // stale.
    for (Variant& v : Item->LookupBuffer())
        v.Clear();
    DoCalcLookupBuffer(Item);
}

void TRecordsViewEh::UpdateAllLookupBuffer()
{
    CalcValuesChanged();
    auto recalc = [this](TMemRecViewEh* item) { RecalcLookupBuffer(item); };
    // In tree mode every visible row's item is fetched through GetRecordView and recomputed.
    if (FViewAsTreeList) {
        const int n = ViewItemsCount();
        for (int i = 0; i < n; ++i)
            recalc(GetRecordView(i));
        return;
    }
    // Rows without an item compute their buffer when the item is made.
    if (FRowItems.empty())
        return;
    // In flat mode only items that already exist are recomputed, walking the rows in order.
    for (TMemoryRecordEh* r : MemoryViewList())
        if (TMemRecViewEh* item = FindRowItem(r))
            recalc(item);
}

// Rebuilds the rows from the records list after a list change, a filter change or a mode switch,
// then sorts or notifies exactly once.
void TRecordsViewEh::RefreshFilteredRecsList()
{
    // The rows' items go, and their calculated values are computed anew when asked; for the
    // same records in a new order those are the values they had.
    if (!FMemTableData || !FMemTableData->RecordsList() || !FMemTableData->RecordsList()->OrderOnlyNotice())
        CalcValuesChanged();
    // A single pass is possible in flat mode when there is no record filter, or when the filter
    // handler reports that it filters nothing now.
    const bool onePass = FMemTableData && !FViewAsTreeList && (!OnFilterRecord || (OnFiltersRecords && !OnFiltersRecords()));
    if (onePass) {
        // No filter code runs before the rows are replaced: the blocks of the old rows are
        // reused; their records only need to lose their tags.
        FItemsGeneration = NextItemsGeneration();
        FRowItems.clear();
    } else {
        FreeViewItems();
    }
    if (FMemTableData && !FViewAsTreeList) {
        const std::vector<TMemoryRecordEh*>* candidates = nullptr;
        // The prefilter handler may supply a candidate list, or return null to mean all of the
        // records list.
        if (OnGetPrefilteredList)
            candidates = OnGetPrefilteredList();
        if (!candidates)
            candidates = &FMemTableData->RecordsList()->Records();
        const auto& elements = reinterpret_cast<const std::vector<void*>&>(*candidates);
        TRecordsListEh* list = FMemTableData->RecordsList();
        // Mirroring is off until the one branch that can mirror turns it back on.
        FMirror = false;
        // OrderStatuses carries one bit per update status found among the list's records. If every
        // such status passes the filter, the whole list is shown as it is.
        if (onePass && candidates == &list->Records() && StatusesPass(list->OrderStatuses())) {
            // A sort read every record's status for this order: none is dropped, and none is
            // visited now.
            FMemoryViewList.AssignUntold(*candidates);
            // a view that keeps no places in the records finds its rows without them
            FMirror = UsesRecTags();
            // Later FindViewItem calls compare this count with the list's current one to know
            // whether the mirror still holds.
            FMirrorAt = list->OrderChanges();
        } else if (onePass) {
            // Only the status filter: each record is checked and placed in one visit.
            FMemoryViewList.AssignIf(
                elements, [this](void* r) { return FStatusFilter.Contains(static_cast<TMemoryRecordEh*>(r)->UpdateStatus()); },
                [](void* r, TSeqBlockEh* b, int) { SetItemBlock(r, b); });
        } else {
            // The buffer of the last refresh is reused: a fresh one's pages fault in one by one.
            thread_local std::vector<TMemoryRecordEh*> spare;
            std::vector<TMemoryRecordEh*> recs = std::move(spare);
            recs.clear();
            recs.reserve(candidates->size());
            const size_t n = candidates->size();
            // The status field is prefetched 24 records ahead and the data 12 ahead, so each is in
            // cache by the time the filter reads it.
            constexpr size_t ahead = 24;
            for (size_t i = 0; i < n; ++i) {
                // after a sort the records lie scattered in memory; the values a filter reads
                // lie apart from their record
                if (i + ahead < n)
                    __builtin_prefetch(&(*candidates)[i + ahead]->FUpdateStatus);
                if (i + ahead / 2 < n)
                    __builtin_prefetch((*candidates)[i + ahead / 2]->Data().data());
                TMemoryRecordEh* r = (*candidates)[i];
                if (RecordPassesFilter(r))
                    recs.push_back(r);
            }
            AssignView(recs);
            // The filled vector's capacity is kept for the next refresh.
            spare = std::move(recs);
        }
    }
    if (FViewAsTreeList) {
        // Node states are recomputed from the filter. Unless a node is filtered even when its
        // parent shows, the children of visible nodes are shown as well.
        FMemoryTreeList->UpdateNodesState(nullptr);
        if (!FMemoryTreeList->FilterNodeIfParentVisible)
            FMemoryTreeList->ShowChildrenOfVisibleNodes(nullptr);
        FMemoryTreeList->VisibleItemsBecomeObsolete();
    }
    // SortView sends the list-changed notice itself in both of its branches, so only an unsorted
    // view notifies here.
    if (!FSortOrder.isEmpty())
        SortView();
    else
        ViewDataEvent(nullptr, -1, rlnListChangedEh);
}

// True when every status present in the bitmask passes the status filter. Example: a mask with the
// bits of statuses s1 and s2 passes only if the filter contains both; an empty mask always passes.
bool TRecordsViewEh::StatusesPass(uint32_t Statuses) const
{
    for (int s = usUnmodified; s <= usDeleted; ++s)
        if ((Statuses & (1u << s)) && !FStatusFilter.Contains(TUpdateStatus(s)))
            return false;
    return true;
}

TRecordsViewEh::TViewSnapshot TRecordsViewEh::TakeSnapshot()
{
    TViewSnapshot s;
    // The flat rows are copied as record pointers, in row order.
    s.Flat = MemoryViewList();
    if (FViewAsTreeList) {
        // Tree nodes are walked depth-first with an explicit stack, recording each node with its
        // visibility.
        std::vector<TBaseTreeNodeEh*> stack(FMemoryTreeList->Root()->Items().begin(), FMemoryTreeList->Root()->Items().end());
        while (!stack.empty()) {
            auto* n = static_cast<TMemRecViewEh*>(stack.back());
            stack.pop_back();
            s.TreeVisible.emplace_back(n, n->NodeVisible());
            stack.insert(stack.end(), n->Items().begin(), n->Items().end());
        }
    }
    return s;
}

void TRecordsViewEh::RestoreSnapshot(const TViewSnapshot& Snapshot)
{
    // Dropping items and tags first means AssignView re-places every record cleanly. The
    // snapshot's records and nodes must still exist.
    FreeViewItems();
    AssignView(Snapshot.Flat);
    if (FViewAsTreeList) {
        for (const auto& [node, visible] : Snapshot.TreeVisible)
            node->SetVisible(visible);
        FMemoryTreeList->VisibleItemsBecomeObsolete();
    }
    ViewDataEvent(nullptr, -1, rlnListChangedEh);
}

void TRecordsViewEh::SetSortOrder(const QString& Value)
{
    // An identical order string does nothing, so no re-sort happens.
    if (Value == FSortOrder)
        return;
    FOrderByList->ParseOrderByStr(Value);
    for (int i = 0; i < FOrderByList->Count(); ++i) {
        TOrderByItemEh* item = FOrderByList->GetItem(i);
        // MTFieldIndex is the field index that SortByKeySnapshot reads. The parsed FieldIndex is
        // copied into it, along with the current case setting.
        item->MTFieldIndex = item->FieldIndex;
        item->CaseIns = FSortOrderCaseInsensitive;
    }
    FSortOrder = Value;
    SortView();
}

void TRecordsViewEh::SetSortOrderCaseInsensitive(bool Value)
{
    if (Value == FSortOrderCaseInsensitive)
        return;
    FSortOrderCaseInsensitive = Value;
    // Only the case flag changes on each item, but the view is sorted again.
    for (int i = 0; i < FOrderByList->Count(); ++i)
        FOrderByList->GetItem(i)->CaseIns = Value;
    SortView();
}

int TRecordsViewEh::CompareViewRecords(TMemoryRecordEh* Rec1, TMemoryRecordEh* Rec2)
{
    // A custom comparison handler takes precedence over the default field comparison.
    if (!FSortOrder.isEmpty()) {
        if (OnCompareRecords)
            return OnCompareRecords(Rec1, Rec2, FOrderByList.get());
        return CompareRecordsByOrderEh(Rec1, Rec2, FOrderByList.get());
    }
    // An unsorted view orders by list position. The indexes are non-negative, so the difference
    // cannot overflow.
    return Rec1->Index() - Rec2->Index();
}

void TRecordsViewEh::SortView()
{
    // The custom handler is used unless it reports that it compares in store order; in that case
    // the faster key-snapshot sort with the order-by list is used instead.
    if (OnCompareRecords && !(OnCompareIsStoreOrder && OnCompareIsStoreOrder())) {
        SortData(OnCompareRecords, FOrderByList.get());
    } else {
        SortByKeySnapshot(FOrderByList.get());
        ViewDataEvent(nullptr, -1, rlnListChangedEh);
    }
    if (FViewAsTreeList)
        FMemoryTreeList->SetSortOrder(FSortOrder);
}

void TRecordsViewEh::SortData(const TCompareRecords& Compare, TObject* ParamSort)
{
    // A stable sort over a snapshot of the items; the comparison is only ever asked "less".
    if (FMemoryViewList.Size() > 1) {
        std::vector<TMemoryRecordEh*> snapshot = MemoryViewList();
        std::stable_sort(snapshot.begin(), snapshot.end(), [&](TMemoryRecordEh* a, TMemoryRecordEh* b) {
            return Compare(a, b, ParamSort) < 0;
        });
        AssignView(snapshot);
    }
    ViewDataEvent(nullptr, -1, rlnListChangedEh);
}

int TRecordsViewEh::FindInsertPosition(TMemoryRecordEh* Rec, int Hint)
{
    const int n = FMemoryViewList.Size();
    auto recAt = [this](int i) { return static_cast<TMemoryRecordEh*>(FMemoryViewList.At(i)); };
    if (n == 0)
        return 0;
    // a changed record whose key did not move keeps its place without a search
    if (Hint >= 0 && Hint <= n && (Hint == 0 || CompareViewRecords(Rec, recAt(Hint - 1)) >= 0)
        && (Hint == n || CompareViewRecords(Rec, recAt(Hint)) <= 0))
        return Hint;
    // The binary search relies on the rows already being in the view's order. It returns the first
    // row not ordered before Rec, so Rec goes before any row that compares equal.
    return FMemoryViewList.PartitionPoint(
        [&](void* r) { return CompareViewRecords(static_cast<TMemoryRecordEh*>(r), Rec) < 0; });
}

void TRecordsViewEh::SetStatusFilter(TUpdateStatusSet Value)
{
    if (Value == FStatusFilter)
        return;
    // Any real change of the status filter rebuilds the rows.
    FStatusFilter = Value;
    RefreshFilteredRecsList();
}

void TRecordsViewEh::SetViewAsTreeList(bool Value)
{
    if (Value == FViewAsTreeList)
        return;
    FViewAsTreeList = Value;
    if (Value) {
        // Entering tree mode drops the flat items and tags, then builds the tree from all records.
        FreeViewItems();
        RebuildMemoryTreeList();
    } else {
        // Leaving tree mode empties the tree. In both directions the rows are rebuilt afterwards.
        FMemoryTreeList->Clear();
    }
    RefreshFilteredRecsList();
}

void TRecordsViewEh::RebuildMemoryTreeList()
{
    // A detached view has no records, so the tree is emptied instead.
    if (!FMemTableData) {
        FMemoryTreeList->Clear();
        return;
    }
    FMemoryTreeList->BuildFromRecords(FMemTableData->RecordsList()->Records());
}

void TRecordsViewEh::SetTreeViewKeyFieldName(const QString& Value)
{
    // Changing a key field name recomputes the field index lists at once.
    FTreeViewKeyFieldName = Value;
    UpdateFields();
}

void TRecordsViewEh::SetTreeViewRefParentFieldName(const QString& Value)
{
    FTreeViewRefParentFieldName = Value;
    UpdateFields();
}

void TRecordsViewEh::UpdateFields()
{
    // The lists are cleared first, so a detached view or an empty name leaves them empty.
    FTreeViewKeyFields.clear();
    FTreeViewRefParentFields.clear();
    if (!FMemTableData)
        return;
    if (!FTreeViewKeyFieldName.isEmpty())
        FTreeViewKeyFields = FMemTableData->DataStruct()->FieldsIndex(FTreeViewKeyFieldName);
    if (!FTreeViewRefParentFieldName.isEmpty())
        FTreeViewRefParentFields = FMemTableData->DataStruct()->FieldsIndex(FTreeViewRefParentFieldName);
}

void TRecordsViewEh::StructChanged(TMemTableDataEh* AMemTableData)
{
    // The key positions follow the new structure also when the table failed to reopen on it.
    auto update = Finally([this] { UpdateFields(); });
    TRecordsListNotificatorEh::StructChanged(AMemTableData);
}

void TRecordsViewEh::AddNotificator(TRecordsListNotificatorEh* RecordsListNotificator)
{
    // A notificator already listed is not added again, so each gets a notice once.
    if (std::find(FNotificators.begin(), FNotificators.end(), RecordsListNotificator) == FNotificators.end())
        FNotificators.push_back(RecordsListNotificator);
}

void TRecordsViewEh::RemoveNotificator(TRecordsListNotificatorEh* RecordsListNotificator)
{
    // Removing one that is not listed does nothing.
    const auto it = std::find(FNotificators.begin(), FNotificators.end(), RecordsListNotificator);
    if (it != FNotificators.end())
        FNotificators.erase(it);
}

void TRecordsViewEh::ViewDataEvent(TMemoryRecordEh* MemRec, int Index, TRecordsListNotification Action)
{
    // Notification order is fixed: mark changed, recompute aggregates, call the view's own
    // handler, then tell the listed notificators.
    FCatchChanged = true;
    FAggregates->Recalc();
    if (OnViewDataEvent)
        OnViewDataEvent(MemRec, Index, Action);
    TellDataEventEh(FNotificators, MemRec, Index, Action);
}

void TRecordsViewEh::ViewRecordMoved(TMemoryRecordEh* MemRec, int OldIndex, int NewIndex)
{
    if (OnViewRecordMovedEvent)
        OnViewRecordMovedEvent(MemRec, OldIndex, NewIndex);
    // Notificators hear of the move after the view's own handler.
    TellListedEh(FNotificators, [&](TRecordsListNotificatorEh* n) { n->RecordMoved(MemRec, OldIndex, NewIndex); });
}

void TRecordsViewEh::CheckTreeReferenceLoop(TMemoryRecordEh* MemRec)
{
    // Called on the adding and changing notices, so a record whose parent link would form a loop
    // throws before the added or changed notice is handled.
    if (FMemoryTreeList->CheckReferenceLoop(MemRec, Variant()))
        throw Exception(QStringLiteral("Reference-loop found"));
}

void TRecordsViewEh::FlatDataEvent(TMemoryRecordEh* MemRec, int, TRecordsListNotification Action)
{
    // Keeps the flat rows in step with a single record change instead of rebuilding them.
    switch (Action) {
    case rlnRecAddedEh:
        // An added record shows only if it passes the filters, and then at its sorted place.
        if (RecordPassesFilter(MemRec)) {
            const int pos = FindInsertPosition(MemRec, -1);
            ViewInsert(pos, MemRec);
            ViewDataEvent(MemRec, pos, rlnRecAddedEh);
        }
        break;
    case rlnRecChangedEh:
    case rlnRecMarkedForDelEh: {
        // A changed record is taken out and filtered again. Outcome: shown before and after gives
        // a move notice (if the row differs) plus the same action; shown only after gives "added";
        // shown only before gives "deleted"; shown neither time sends nothing.
        const int oldPos = FindViewItem(MemRec);
        if (oldPos >= 0)
            ViewErase(oldPos);
        const bool passes = RecordPassesFilter(MemRec);
        int newPos = -1;
        if (passes) {
            // The old row is the hint, so an edit that leaves the sort key alone keeps the
            // record's row without a search.
            newPos = FindInsertPosition(MemRec, oldPos);
            ViewInsert(newPos, MemRec);
            // its item stays, but its lookup values follow the record's new key values
            if (TMemRecViewEh* item = FindRowItem(MemRec))
                RecalcLookupBuffer(item);
        } else {
            // A record that no longer passes loses its item and any cached calculated values.
            DropRowItem(MemRec);
        }
        if (oldPos >= 0 && passes) {
            if (oldPos != newPos)
                ViewRecordMoved(MemRec, oldPos, newPos);
            ViewDataEvent(MemRec, newPos, Action);
        } else if (passes) {
            ViewDataEvent(MemRec, newPos, rlnRecAddedEh);
        } else if (oldPos >= 0) {
            ViewDataEvent(MemRec, oldPos, rlnRecDeletedEh);
        }
        break;
    }
    case rlnRecDeletedEh: {
        const int oldPos = FindViewItem(MemRec);
        // A record that was never shown produces no notice.
        if (oldPos >= 0) {
            ViewErase(oldPos);
            DropRowItem(MemRec);
            ViewDataEvent(MemRec, oldPos, rlnRecDeletedEh);
        }
        break;
    }
    case rlnListChangedEh:
        // A list-changed notice is the one action that rebuilds the whole flat view.
        RefreshFilteredRecsList();
        break;
    default:
        break;
    }
}

void TRecordsViewEh::TreeDataEvent(TMemoryRecordEh* MemRec, int, TRecordsListNotification Action)
{
    TMemoryTreeListEh* tree = FMemoryTreeList.get();
    // The field names are copied once for all the tree calls below.
    const QString keys = FTreeViewKeyFieldName, parents = FTreeViewRefParentFieldName;
    switch (Action) {
    case rlnRecAddingEh:
    case rlnRecChangingEh:
        // Only a check runs here. Returning skips the closing notice, because nothing has changed
        // yet.
        CheckTreeReferenceLoop(MemRec);
        return;
    case rlnRecAddedEh: {
        // The added record's node is placed under the parent its key fields name.
        TMemRecViewEh* node = tree->AddChildAtKey(QString(), keys, parents, MemRec);
        tree->UpdateNodeState(node, true);
        break;
    }
    case rlnRecChangedEh: {
        TMemRecViewEh* node = tree->GetNode(nullptr, MemRec);
        // A record that lost its node (marked deleted, then reverted) comes back.
        if (!node)
            node = tree->AddChildAtKey(QString(), keys, parents, MemRec);
        else
            tree->UpdateParent(node, keys, parents, MemRec, true);
        tree->UpdateNodeState(node, true);
        break;
    }
    case rlnRecDeletedEh:
    case rlnRecMarkedForDelEh: {
        TMemRecViewEh* node = tree->GetNode(nullptr, MemRec);
        if (!node)
            return;
        std::vector<TMemoryRecordEh*> recs;
        tree->GetRecordsList(recs, node, true);
        // The parent is remembered before the delete. The records collected under the node are
        // placed again by their keys, and the parent's state is updated unless it is the root.
        TMemRecViewEh* parent = node->NodeParent();
        tree->DeleteNode(node, true);
        for (TMemoryRecordEh* r : recs) {
            TMemRecViewEh* n = tree->AddChildAtKey(QString(), keys, parents, r);
            tree->UpdateNodeState(n, true);
        }
        if (parent && parent != tree->Root())
            tree->UpdateNodeState(parent, true);
        break;
    }
    case rlnListChangedEh:
        // The tree is rebuilt from all records and then refreshed; the refresh sends the notice.
        RebuildMemoryTreeList();
        RefreshFilteredRecsList();
        return;
    default:
        return;
    }
    // Every tree change that falls through here invalidates the visible rows and sends one
    // list-changed notice.
    tree->VisibleItemsBecomeObsolete();
    ViewDataEvent(nullptr, -1, rlnListChangedEh);
}

void TRecordsViewEh::DataEvent(TMemoryRecordEh* MemRec, int Index, TRecordsListNotification Action)
{
    // The base notificator sees every notice, even while filtering is disabled.
    TRecordsListNotificatorEh::DataEvent(MemRec, Index, Action);
    if (FDisableFilterCount > 0)
        return;
    if (FViewAsTreeList)
        TreeDataEvent(MemRec, Index, Action);
    else
        FlatDataEvent(MemRec, Index, Action);
    switch (Action) {
    // Aggregates follow the five actions that can change which rows exist.
    case rlnRecAddedEh: case rlnRecChangedEh: case rlnRecDeletedEh: case rlnListChangedEh: case rlnRecMarkedForDelEh:
        FAggregates->Recalc();
        break;
    default:
        break;
    }
}

void TRecordsViewEh::RecordMoved(TMemoryRecordEh* MemRec, int OldIndex, int NewIndex)
{
    TRecordsListNotificatorEh::RecordMoved(MemRec, OldIndex, NewIndex);
    if (FDisableFilterCount > 0)
        return;
    if (FViewAsTreeList) {
        // In tree mode, a moved record's node is moved among its siblings to stand before the
        // first sibling with a greater list index, or becomes the last child when there is none.
        TMemRecViewEh* node = FMemoryTreeList->GetNode(nullptr, MemRec);
        if (!node || !node->NodeParent())
            return;
        TMemRecViewEh* parent = node->NodeParent();
        TMemRecViewEh* before = nullptr;
        for (int i = 0; i < parent->NodesCount(); ++i) {
            TMemRecViewEh* s = parent->NodeItems(i);
            if (s != node && s->Rec()->Index() > MemRec->Index()) {
                before = s;
                break;
            }
        }
        if (before)
            FMemoryTreeList->MoveTo(node, before, naInsertEh, true);
        else
            FMemoryTreeList->MoveTo(node, parent, naAddChildEh, true);
        ViewDataEvent(nullptr, -1, rlnListChangedEh);
        return;
    }
    // The other items kept their relative list order, so the item's place follows from the
    // view's own ordering (list order when unsorted).
    const int oldPos = FindViewItem(MemRec);
    if (oldPos < 0)
        return;
    ViewErase(oldPos);
    const int newPos = FindInsertPosition(MemRec, oldPos);
    ViewInsert(newPos, MemRec);
    // This path sends a list-changing notice with no record and index -1.
    ViewDataEvent(nullptr, -1, rlnListChangingEh);
}

Variant TRecordsViewEh::CalcAggrFieldFunc(const QString& FieldName, const QString& AggrFuncName)
{
    // COUNT of "*" returns Count() directly, with no field lookup.
    if (FieldName == QStringLiteral("*") && AggrFuncName == QStringLiteral("COUNT"))
        return Variant(Count());
    const int field = FMemTableData ? FMemTableData->DataStruct()->FieldIndex(FieldName) : -1;
    // An unknown field name, or a detached view, throws.
    if (field < 0)
        throw Exception(QStringLiteral("Invalid field name: ") + FieldName);
    enum { fSum, fCount, fMin, fMax, fAvg } fn;
    if (AggrFuncName == QStringLiteral("SUM")) fn = fSum;
    else if (AggrFuncName == QStringLiteral("COUNT")) fn = fCount;
    else if (AggrFuncName == QStringLiteral("MIN")) fn = fMin;
    else if (AggrFuncName == QStringLiteral("MAX")) fn = fMax;
    else if (AggrFuncName == QStringLiteral("AVG")) fn = fAvg;
    else throw Exception(QStringLiteral("Unsupported aggrigate function: ") + AggrFuncName);
    Variant result(0);
    Variant best = Variant::Null();
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        const Variant v = GetValue(i, field);
        // Null and empty values are skipped by every function, so COUNT counts only values that
        // are present.
        if (v.IsNull() || v.IsEmpty())
            continue;
        switch (fn) {
        case fSum: case fAvg: result = result + v; break;
        case fCount: result = result + Variant(1); break;
        // MIN and MAX start from null and keep it when no value is present, so they return null in
        // that case.
        case fMin: if (best.IsNull() || CompareValuesEh(v, best) < 0) best = v; break;
        case fMax: if (best.IsNull() || CompareValuesEh(v, best) > 0) best = v; break;
        }
    }
    switch (fn) {
    case fMin: case fMax: return best;
    // An empty view has no average.
    case fAvg: return n == 0 ? Variant::Null() : result / Variant(n);
    default: return result;
    }
}

namespace {

// One sort key of every shown record, side by side, in the cheapest form that orders it.
struct KeyColumn {
    // Fill chooses the form from the column's values. fInt also covers money, stored as its
    // integer Value.
    enum Form { fInt, fDouble, fText, fVariant } form = fVariant;
    // The caller sets both flags before Fill, because Fill calls PrepareTexts, which reads
    // caseIns.
    bool desc = false, caseIns = false;
    std::vector<int64_t> ints;
    std::vector<double> doubles;
    std::vector<QString> texts;   // folded to lower case when compared without case
    std::vector<int> ranks;       // instead of texts, when the texts repeat
    std::vector<Variant> values;
    // One byte per row: 1 when the key is null or empty. Null keys get no value in the typed
    // vectors.
    std::vector<uint8_t> nulls;

    void Fill(const std::vector<TMemoryRecordEh*>& recs, int field)
    {
        const size_t n = recs.size();
        nulls.assign(n, 0);
        static const Variant null = Variant::Null();
        auto at = [&](TMemoryRecordEh* r) -> const Variant& {
            // A field index outside a record's values reads as null, so short records sort with
            // the nulls.
            return field >= 0 && size_t(field) < r->Data().size() ? r->ValueRef(field) : null;
        };
        // Each flag stays true only while every non-null value is of its family.
        bool allInt = true, allCurr = true, allDouble = true, allText = true;
        for (TMemoryRecordEh* r : recs) {
            const Variant& v = at(r);
            switch (v.VarType()) {
            case varNull: case varEmpty: break;
            case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
            case varInt64:
                allCurr = allDouble = allText = false; break;
            case varCurrency: allInt = allDouble = allText = false; break;
            case varDouble: case varDate: allInt = allCurr = allText = false; break;
            case varString: case varOleStr: case varUString: allInt = allCurr = allDouble = false; break;
            default: allInt = allCurr = allDouble = allText = false; break;
            }
        }
        // Example: integers mixed with money clear both allInt and allCurr and fall to fVariant. A
        // column of nothing but nulls keeps every flag true and becomes fInt, with every row null.
        form = (allInt || allCurr) ? fInt : allDouble ? fDouble : allText ? fText : fVariant;
        switch (form) {
        case fInt: ints.resize(n); break;
        case fDouble: doubles.resize(n); break;
        case fText: texts.resize(n); break;
        case fVariant: values.resize(n); break;
        }
        for (size_t i = 0; i < n; ++i) {
            const Variant& v = at(recs[i]);
            if (v.IsNull() || v.IsEmpty()) {
                nulls[i] = 1;
                // Only the variant form keeps the null itself, because CompareValuesEh handles
                // nulls on that path.
                if (form == fVariant)
                    values[i] = v;
                continue;
            }
            switch (form) {
            // Money is compared by its stored integer Value, with no conversion to double.
            case fInt: ints[i] = v.VarType() == varCurrency ? v.AsCurrency().Value : v.AsInt64(); break;
            case fDouble: doubles[i] = v.AsDouble(); break;
            case fText: texts[i] = v.AsString(); break;
            case fVariant: values[i] = v; break;
            }
        }
        if (form == fText)
            PrepareTexts();
        // NaN would break the ordering of doubles: leave such columns to the general comparison.
        if (form == fDouble)
            for (double d : doubles)
                if (d != d) {
                    form = fVariant;
                    // The variant values are re-read from the records, nulls included, since the
                    // doubles never held them.
                    values.resize(n);
                    for (size_t i = 0; i < n; ++i)
                        values[i] = at(recs[i]);
                    break;
                }
    }

    // As the records list's sort by fields: texts that repeat (names, statuses) are folded and
    // compared once each, and become ranks; otherwise each text is folded once, not per comparison.
    void PrepareTexts()
    {
        const size_t n = texts.size();
        // When ranks are built they replace the texts, and the texts' memory is released.
        if (RankRepeatedTextsEh(n, caseIns, [&](size_t i) { return nulls[i] ? nullptr : &texts[i]; }, ranks)) {
            texts.clear();
            texts.shrink_to_fit();
            return;
        }
        // Otherwise each text is folded once here, so comparisons need no case handling.
        if (caseIns)
            for (size_t i = 0; i < n; ++i)
                if (!nulls[i])
                    texts[i] = AnsiLowerCase(texts[i]);
    }

    int Compare(int a, int b) const
    {
        int r;
        if (form == fVariant) {
            r = CompareValuesEh(values[size_t(a)], values[size_t(b)], caseIns);
        } else if (nulls[size_t(a)] || nulls[size_t(b)]) {
            // Nulls come before values: a null against a non-null gives 0-1 = -1; two nulls are
            // equal. Descending order negates this and puts nulls last.
            r = int(nulls[size_t(b)]) - int(nulls[size_t(a)]);
        } else {
            switch (form) {
            case fInt: r = ints[size_t(a)] < ints[size_t(b)] ? -1 : (ints[size_t(b)] < ints[size_t(a)] ? 1 : 0); break;
            case fDouble: r = doubles[size_t(a)] < doubles[size_t(b)] ? -1 : (doubles[size_t(b)] < doubles[size_t(a)] ? 1 : 0); break;
            default:
                if (!ranks.empty()) {
                    r = ranks[size_t(a)] < ranks[size_t(b)] ? -1 : (ranks[size_t(b)] < ranks[size_t(a)] ? 1 : 0);
                } else {
                    const int c = AnsiCompareStr(texts[size_t(a)], texts[size_t(b)]);
                    r = c < 0 ? -1 : (c > 0 ? 1 : 0);
                }
            }
        }
        // Descending negates every result, including the null ordering.
        return desc ? -r : r;
    }
};

} // namespace

void TRecordsViewEh::SortByKeySnapshot(TOrderByList* OrderBy)
{
    // Sorts the view's current rows by the order-by items. Notifying is left to SortView.
    const std::vector<TMemoryRecordEh*> recs = MemoryViewList();
    const size_t n = recs.size();
    if (n < 2)
        return;
    // Same order as CompareRecordsByOrderEh, on keys copied once into contiguous columns, so
    // the sort touches no record; ties fall back to the list positions, which stay put here.
    std::vector<KeyColumn> cols(size_t(OrderBy ? OrderBy->Count() : 0));
    for (size_t c = 0; c < cols.size(); ++c) {
        const TOrderByItemEh* item = OrderBy->GetItem(int(c));
        cols[c].desc = item->Desc;
        cols[c].caseIns = item->CaseIns;
        cols[c].Fill(recs, item->MTFieldIndex);
    }
    // List positions are copied once and serve as the final tie-breaker.
    std::vector<int> listIndex(n);
    for (size_t i = 0; i < n; ++i)
        listIndex[i] = recs[i]->Index();
    std::vector<int> perm(n);
    for (size_t i = 0; i < n; ++i)
        perm[i] = int(i);
    // The fast path needs exactly one column, and it must be in integer form.
    if (cols.size() == 1 && cols[0].form == KeyColumn::fInt) {
        // One numeric key (money, integers): sort plain tuples, nulls first.
        struct K { int64_t key; int list; int pos; uint8_t notNull; };
        const KeyColumn& c = cols[0];
        std::vector<K> keys(n);
        for (size_t i = 0; i < n; ++i)
            keys[i] = {c.nulls[i] ? 0 : c.ints[i], listIndex[i], int(i), uint8_t(c.nulls[i] ? 0 : 1)};
        const bool desc = c.desc;
        // Nulls sort first ascending and last descending, matching KeyColumn::Compare. Ties keep
        // list order in both directions, matching the general path.
        std::stable_sort(keys.begin(), keys.end(), [desc](const K& a, const K& b) {
            if (a.notNull != b.notNull)
                return desc ? a.notNull > b.notNull : a.notNull < b.notNull;
            if (a.key != b.key)
                return desc ? a.key > b.key : a.key < b.key;
            return a.list < b.list;
        });
        for (size_t i = 0; i < n; ++i)
            perm[i] = keys[i].pos;
    } else {
        auto less = [&](int a, int b) {
            for (const KeyColumn& c : cols)
                if (const int r = c.Compare(a, b))
                    return r < 0;
            return listIndex[size_t(a)] < listIndex[size_t(b)];
        };
        // Records that are in order already cost one comparison each; the list positions are
        // unique, so the order is total and need not be kept stable.
        bool inOrder = true;
        // The pre-check costs n-1 comparisons. An already ordered view skips the sort and keeps
        // the identity order.
        for (size_t i = 1; i < n && inOrder; ++i)
            inOrder = less(int(i - 1), int(i));
        if (!inOrder)
            std::sort(perm.begin(), perm.end(), less);
    }
    std::vector<TMemoryRecordEh*> sorted(n);
    // perm[i] is the old row of the record that goes to row i.
    for (size_t i = 0; i < n; ++i)
        sorted[i] = recs[size_t(perm[i])];
    // Reassignment ends mirroring and places, and tags, each record at its new row.
    AssignView(sorted);
}

int TRecordsViewOrderByList::GetFieldIndex(const QString& FieldName)
{
    // Resolves a field name against the attached table's structure; -1 when detached.
    TMemTableDataEh* d = FRecordsView->MemTableData();
    return d ? d->DataStruct()->FieldIndex(FieldName) : -1;
}
