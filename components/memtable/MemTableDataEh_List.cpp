// The records list with its change log, the data container, the auto-increment counter and
// the listeners of the container.
#include "MemTableDataEh.h"
#include "MemTableDataEh_Tell.h"
#include "platform/rtl/Guards.h"

#include <algorithm>
#include <atomic>
#include <exception>

// ---------------------------------------------------------------- TRecordsListEh

DOV_PUBLISHED(TRecordsListEh) {}

// The owner must be a TMemTableDataEh; anything else raises with its class name, or "nil" for
// none. The indexes are created only once the container is known, and DataChanged gives the list
// its first version.
TRecordsListEh::TRecordsListEh(TComponent* AMemTableData) : TComponent(nullptr)
{
    FMemTableData = dynamic_cast<TMemTableDataEh*>(AMemTableData);
    if (!FMemTableData)
        throw Exception(AMemTableData ? AMemTableData->ClassName() : QStringLiteral("nil"));
    ChangeName(QStringLiteral("RecordsList"));
    FIndexes = std::make_unique<TMTIndexesEh>(this);
    DataChanged();
}

// Records still in the change log are told they hold no log slot any more, before the log and the
// indexes go.
TRecordsListEh::~TRecordsListEh()
{
    for (TMemoryRecordEh* r : FDeltaList)
        if (r)
            r->FUpdateIndex = -1;
    FDeltaList.clear();
    FIndexes.reset();
    // the active and the deleted records go with their owners
}

TMTDataStructEh* TRecordsListEh::DataStruct() const
{
    return FMemTableData->DataStruct();
}

int TRecordsListEh::RecValCount() const
{
    return DataStruct()->Count();
}

// A new record is not attached. It gets a hash code unique within this list, one Null value per
// field, and no position until AttachRecord.
TMemoryRecordEh* TRecordsListEh::NewRecord()
{
    auto* r = new TMemoryRecordEh();
    r->FHashCode = FNewHashCode++;
    r->FRecordsList = this;
    r->FData.assign(size_t(RecValCount()), Variant::Null());
    return r;
}

void TRecordsListEh::DataChanged()
{
    // One clock for every list: a value once seen is never seen again, whatever the list.
    static std::atomic<quint64> clock{0};
    // fetch_add returns the value before the add, so the first version is 1 and 0 is never handed
    // out.
    FDataVersion = clock.fetch_add(1, std::memory_order_relaxed) + 1;
}

void TRecordsListEh::Notify(TMemoryRecordEh* MemRec, int Index, TRecordsListNotification Action)
{
    // A pure reorder (FOrderOnly, set by NotifyOrderChanged) keeps the data version, so
    // OrderStatuses stays valid through its own rlnListChangedEh.
    if (!FOrderOnly)
        DataChanged();
    if (FUpdateCount > 0) {
        // Indexes that refuse repeated keys follow every change at once, so a bracket checks
        // each record as it comes; the other indexes and the listeners catch up at its end.
        if (FIndexes)
            FIndexes->NotifyRefusing(MemRec, Index, Action);
        return;
    }
    if (FIndexes)
        FIndexes->Notify(MemRec, Index, Action);
    FMemTableData->NotifyDataEvent(MemRec, Index, Action);
}

// Called by the record sequence to tell a record which block holds it; the record arrives as
// void*.
void TRecordsListEh::SetRecBlock(void* Rec, TSeqBlockEh* Block)
{
    static_cast<TMemoryRecordEh*>(Rec)->FBlock = Block;
}

void TRecordsListEh::DeleteRec(void* Rec)
{
    // The owner takes the record and frees it as it goes out of scope.
    TMemoryRecordOwnerEh gone(static_cast<TMemoryRecordEh*>(Rec));
}

// The gone records lose their position, block and log slot, and are handed back in owners so the
// caller decides when they are freed. The kept records become the whole list, in the order given.
std::vector<TMemoryRecordOwnerEh> TRecordsListEh::KeepOnly(const std::vector<TMemoryRecordEh*>& Keep,
                                                            const std::vector<TMemoryRecordEh*>& Gone)
{
    std::vector<TMemoryRecordOwnerEh> owners;
    owners.reserve(Gone.size());
    for (TMemoryRecordEh* r : Gone) {
        r->FIndex = -1;
        r->FBlock = nullptr;
        DropFromDelta(r);
        owners.emplace_back(r);
    }
    AssignOrder(Keep);
    return owners;
}

void TRecordsListEh::Shifted()
{
    // A change of positions invalidates the read counter and the cached vector, and, through a new
    // stamp, every position a record holds.
    FSlowIndexReads = 0;
    FRecVecValid = false;
    if (++FStamp == 0) {
        // A stamp comes back only after 2^32 changes: no record may keep one from before.
        FStamp = 1;
        RenumberAll();
    }
}

// Gives each placed record, in order, its block, its position and the current stamp.
void TRecordsListEh::RenumberAll() const
{
    const uint32_t stamp = FStamp;
    int i = 0;
    FRecSeq.ForEachPlaced([&](void* p, TSeqBlockEh* b) {
        auto* r = static_cast<TMemoryRecordEh*>(p);
        r->FBlock = b;
        r->FIndex = i++;
        r->FIndexStamp = stamp;
    });
    FUntold = false;
}

int TRecordsListEh::FindIndex(const TMemoryRecordEh* Rec) const
{
    // The first question after a whole new order tells every record its place (the block Rec
    // names may be gone); many reads after one change (a walk, a sort): number everything once
    // instead.
    if (FUntold || ++FSlowIndexReads > 256) {
        RenumberAll();
        // a record the renumbering did not reach is not in the list
        return Rec->FIndexStamp == FStamp ? Rec->FIndex : -1;
    }
    // For a single record, its block says where to look. The answer is stamped, so it holds until
    // the next change.
    Rec->FIndex = FRecSeq.PositionOf(Rec, Rec->FBlock);
    Rec->FIndexStamp = FStamp;
    return Rec->FIndex;
}

const std::vector<TMemoryRecordEh*>& TRecordsListEh::Records() const
{
    // The vector is rebuilt lazily after a change cleared it. Callers that change the list while
    // using it copy it first, as DeleteRecords and CancelUpdates do.
    if (!FRecVecValid) {
        FRecVec.clear();
        FRecVec.reserve(size_t(Count()));
        ForEachRecord([this](TMemoryRecordEh* r) { FRecVec.push_back(r); });
        FRecVecValid = true;
    }
    return FRecVec;
}

void TRecordsListEh::AssignOrder(const std::vector<TMemoryRecordEh*>& Recs)
{
    FLastOrderFrom.clear();
    // The records lie scattered in memory: telling each its place here would cost a cache miss
    // per record, for positions that are seldom asked before the next order. They keep their
    // old blocks (non-null: they are attached) until the first question tells them all.
    FRecSeq.AssignUntold(Recs);
    FUntold = !Recs.empty();
    // Shifted marks the cached vector stale, so the vector is set only after it.
    Shifted();
    FRecVec = Recs;
    FRecVecValid = true;
}

void TRecordsListEh::TakeOrder(std::vector<TMemoryRecordEh*>& Recs, std::vector<int>& From)
{
    // The caller's vector is taken without copying, and the caller gets the previous one back.
    // From is swapped in only after AssignOrder, which clears FLastOrderFrom.
    FRecVec.swap(Recs);
    AssignOrder(FRecVec);
    FLastOrderFrom.swap(From);
}

void TRecordsListEh::AddToDelta(TMemoryRecordEh* Rec)
{
    // A record's log slot is its position in FDeltaList, so DropFromDelta can empty it without a
    // search.
    Rec->FUpdateIndex = int(FDeltaList.size());
    FDeltaList.push_back(Rec);
}

void TRecordsListEh::DropFromDelta(TMemoryRecordEh* Rec)
{
    // The slot is emptied only while it still holds this record, leaving a null hole that
    // CompactDelta closes later; either way the record is out of the log.
    if (Rec->FUpdateIndex >= 0 && size_t(Rec->FUpdateIndex) < FDeltaList.size()
        && FDeltaList[size_t(Rec->FUpdateIndex)] == Rec)
        FDeltaList[size_t(Rec->FUpdateIndex)] = nullptr;
    Rec->FUpdateIndex = -1;
}

void TRecordsListEh::FreeRecord(TMemoryRecordEh* Rec)
{
    // A record is freed only when no list holds it: not the deleted list, the change log or the
    // active list. Each refusal raises and leaves the record alone.
    if (std::any_of(FDeletedList.begin(), FDeletedList.end(), [Rec](const TMemoryRecordOwnerEh& d) { return d.get() == Rec; }))
        throw Exception(QStringLiteral("Can not delete Record if it present in DeletedList."));
    if (Rec->FUpdateIndex >= 0)
        throw Exception(QStringLiteral("Can not delete Record if it present in CachedUpdate pending list."));
    if (Rec->Attached())
        throw Exception(QStringLiteral("Can not delete Record if it present in active list."));
    TMemoryRecordOwnerEh gone(Rec);
}

bool TRecordsListEh::ApplyImmediate(TMemoryRecordEh* Rec, TUpdateKind Kind)
{
    // Without a listener for applying updates nothing is sent and the result is false. Otherwise
    // the change is replayed in a shadow container with cached updates on, so its log holds just
    // this record. A modify or delete starts from the oldest values fetched as unmodified, then
    // edits or deletes; an insert is posted with the new values. The listeners then apply the
    // shadow.
    if (!FMemTableData->HasApplyUpdatesListener())
        return false;
    auto shadow = CreateUnique<TMemTableDataShadowEh>(FMemTableData);
    TRecordsListEh* sl = shadow->RecordsList();
    sl->SetCachedUpdates(true);
    TNewRecordEh owned(sl->NewRecord());
    TMemoryRecordEh* s = owned.get();
    switch (Kind) {
    case ukModify:
        s->FData = Rec->ArrayFor(dvvOldestValue);
        sl->FetchRecord(s);
        s->Edit();
        s->FData = Rec->FData;
        s->Post();
        break;
    case ukInsert:
        s->FData = Rec->FData;
        s->Post();
        break;
    case ukDelete:
        s->FData = Rec->ArrayFor(dvvOldestValue);
        sl->FetchRecord(s);
        sl->DeleteRecord(s->Index());
        break;
    }
    // attached: the shadow's list owns it now (and may free it while applying)
    owned.release();
    FMemTableData->NotifyApplyUpdates(shadow.get());
    // Values the applying leaves in a still attached shadow record come back to the record, except
    // for a delete.
    if (Kind != ukDelete && s->Attached())
        Rec->FData = s->FData;
    return true;
}

void TRecordsListEh::InternTexts(TMemoryRecordEh* Rec)
{
    // The record's texts go to one interner per column; the table of interners is rebuilt when the
    // field count changes.
    TMTDataStructEh* ds = DataStruct();
    const int n = std::min(ds->Count(), int(Rec->FData.size()));
    if (int(FTextIntern.size()) != n)
        FTextIntern.assign(size_t(n), TColumnTextIntern());
    // A text equal to the last record's is that record's text, known already.
    const TMemoryRecordEh* last = Count() > 0 ? GetRec(Count() - 1) : nullptr;
    if (last && last->FData.size() < size_t(n))
        last = nullptr;
    for (int i = 0; i < n; ++i)
        FTextIntern[size_t(i)].Share(Rec->FData[size_t(i)], last ? &last->FData[size_t(i)] : nullptr);
}

// Order matters. The unique indexes may refuse on rlnRecAddingEh before anything changes.
// Auto-increment values and an immediate apply come before the record joins the sequence, and only
// for records not fetched. rlnRecAddedEh comes last, once position and status are set.
void TRecordsListEh::AttachRecord(TMemoryRecordEh* Rec, int Index, bool Fetching)
{
    if (Rec->FRecordsList != this)
        throw Exception(QStringLiteral("Record.RecordsList is not the same."));
    if (Rec->Attached())
        throw Exception(QStringLiteral("The record is already attached to RecordsList."));
    if (Index < 0 || Index > Count())
        throw EListError(QStringLiteral("List index out of bounds (%d)"), {Index});
    if (Rec->FData.size() != size_t(RecValCount()))
        Rec->FData.resize(size_t(RecValCount()), Variant::Null());
    InternTexts(Rec);
    Notify(Rec, Index, rlnRecAddingEh);
    if (!Fetching) {
        FMemTableData->AssignAutoIncValues(Rec);
        if (!FCachedUpdates)
            ApplyImmediate(Rec, ukInsert);
    }
    // Appending leaves every other position alone, so the cached vector just grows. An insertion
    // in the middle moves the later records and needs Shifted.
    const bool append = Index == Count();
    FRecSeq.Insert(Index, Rec);
    if (append) {
        if (FRecVecValid)
            FRecVec.push_back(Rec);
    } else {
        Shifted();
    }
    Rec->FIndex = Index;
    Rec->FIndexStamp = FStamp;
    // With cached updates the record enters the log as inserted unless it already has a slot;
    // without them it counts as unmodified at once.
    if (FCachedUpdates) {
        Rec->FUpdateStatus = usInserted;
        if (Rec->FUpdateIndex < 0)
            AddToDelta(Rec);
    } else {
        Rec->FUpdateStatus = usUnmodified;
    }
    Rec->FEditState = resBrowseEh;
    Notify(Rec, Index, rlnRecAddedEh);
}

int TRecordsListEh::AddRecord(TMemoryRecordEh* Rec)
{
    const int index = Count();
    AttachRecord(Rec, index, false);
    return index;
}

void TRecordsListEh::InsertRecord(int Index, TMemoryRecordEh* Rec)
{
    AttachRecord(Rec, Index, false);
}

int TRecordsListEh::FetchRecord(TMemoryRecordEh* Rec)
{
    // The guard turns cached updates off for the attach and restores the old setting after, so a
    // fetched record is unmodified and not logged.
    TRestoreGuard keepCached(FCachedUpdates, false);
    const int index = Count();
    AttachRecord(Rec, index, true);
    return index;
}

TMemoryRecordEh* TRecordsListEh::GetRec(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%d)"), {Index});
    return static_cast<TMemoryRecordEh*>(FRecSeq.At(Index));
}

void TRecordsListEh::SetRec(int Index, TMemoryRecordEh* Rec)
{
    TMemoryRecordEh* old = GetRec(Index);
    // The replaced record is neither freed nor reported to indexes or listeners; it is detached
    // and becomes the caller's.
    FRecSeq.Set(Index, Rec);
    // the record replaced leaves the list (the caller's now), its block no longer its own
    if (old != Rec) {
        old->FBlock = nullptr;
        old->FIndex = -1;
    }
    Rec->FEditState = resBrowseEh;
    if (FRecVecValid)
        FRecVec[size_t(Index)] = Rec;
    Rec->FIndex = Index;
    Rec->FIndexStamp = FStamp;
}

int TRecordsListEh::IndexOf(TMemoryRecordEh* Rec) const
{
    // A null record gives -1.
    if (!Rec)
        return -1;
    // An attached record of this list is in it; its position tells the records their places
    // first when they were not told since a new order.
    if (Rec->FRecordsList == this && Rec->Attached()) {
        const int i = Rec->Index();
        if (i >= 0 && GetRec(i) == Rec)
            return i;
    }
    const std::vector<TMemoryRecordEh*>& all = Records();
    const auto it = std::find(all.begin(), all.end(), Rec);
    return it == all.end() ? -1 : int(it - all.begin());
}

Variant TRecordsListEh::GetValue(int RecNo, int ValNo) const
{
    return GetRec(RecNo)->GetDataValue(ValNo, dvvValueEh);
}

void TRecordsListEh::SetValue(int Index, int ValNo, const Variant& Value)
{
    TMemoryRecordEh* r = GetRec(Index);
    // The value position is checked against the record's own values, not the field count.
    if (ValNo < 0 || size_t(ValNo) >= r->FData.size())
        throw EListError(QStringLiteral("List index out of bounds (%d)"), {ValNo});
    // Told as an edit's post is: the new value in place and the record's values before it kept
    // aside, so that a unique index refuses another record's key before anything changes.
    const bool copy = !r->HasEditCopy();
    if (copy)
        r->Ext().TmpOldRecValue = r->FData;
    Variant old = std::exchange(r->FData[size_t(ValNo)], Value);
    {
        // If rlnRecChangingEh fails, for example a unique index refusing the value, the old value
        // comes back and a copy made here is dropped.
        auto undo = OnFailure([&] {
            r->FData[size_t(ValNo)] = std::move(old);
            if (copy)
                r->DropEditCopy();
        });
        Notify(r, Index, rlnRecChangingEh);
    }
    if (copy)
        r->DropEditCopy();
    Notify(r, Index, rlnRecChangedEh);
}

void TRecordsListEh::DeleteRecord(int Index)
{
    // With cached updates, a record from the data source is only marked deleted and stays in the
    // list until the changes are merged or cancelled. A record inserted since then has nothing to
    // send, so it leaves the log and is deleted for good. Deleting a marked record again raises.
    TMemoryRecordEh* r = GetRec(Index);
    if (FCachedUpdates) {
        if (r->FUpdateStatus == usDeleted)
            throw Exception(QStringLiteral("Can't MarkDel the Deleted record"));
        if (r->FUpdateStatus != usInserted) {
            Notify(r, Index, rlnRecMarkingForDelEh);
            r->MergeChanges();
            r->FUpdateStatus = usDeleted;
            if (r->FUpdateIndex < 0)
                AddToDelta(r);
            Notify(r, Index, rlnRecMarkedForDelEh);
            return;
        }
        DropFromDelta(r);
    }
    PersistDeleteRecord(Index);
}

// Order: rlnRecDeletingEh, then the immediate apply when updates are not cached, then the record
// leaves the sequence, then rlnRecDeletedEh lets the indexes close the gap. Only once the record
// is out of the log is it freed.
void TRecordsListEh::PersistDeleteRecord(int Index)
{
    TMemoryRecordEh* r = GetRec(Index);
    Notify(r, Index, rlnRecDeletingEh);
    if (!FCachedUpdates)
        ApplyImmediate(r, ukDelete);
    FRecSeq.Erase(Index);
    Shifted();
    r->FIndex = -1;
    Notify(r, Index, rlnRecDeletedEh);
    DropFromDelta(r);
    FreeRecord(r);
}

// Like PersistDeleteRecord, but the record is neither applied nor freed: FDeletedList owns it
// until CleanupChangedRecs or MergeChangeLog.
void TRecordsListEh::PersistRemoveRecord(int Index)
{
    TMemoryRecordEh* r = GetRec(Index);
    Notify(r, Index, rlnRecDeletingEh);
    FDeletedList.emplace_back(r);
    FRecSeq.Erase(Index);
    Shifted();
    r->FIndex = -1;
    Notify(r, Index, rlnRecDeletedEh);
}

namespace {
// Marks the records of the ranges; checks every range before anything changes.
std::vector<char> MarkRanges(const TRecordsRangesEh& ranges, int count)
{
    // Example over 10 records: ranges (2,4) and (3,6) mark 2 to 6, since overlaps are allowed. A
    // range (5,3) raises with 5, and a range (8,12) raises with 12.
    for (const auto& [first, last] : ranges)
        if (first < 0 || last >= count || first > last)
            throw EListError(QStringLiteral("List index out of bounds (%d)"), {first < 0 || first > last ? first : last});
    std::vector<char> marks(size_t(count), 0);
    for (const auto& [first, last] : ranges)
        for (int i = first; i <= last; ++i)
            marks[size_t(i)] = 1;
    return marks;
}
}

void TRecordsListEh::DeleteRecords(const TRecordsRangesEh& RecordsRanges)
{
    if (FCachedUpdates)
        throw Exception(QStringLiteral("Delete a range of record in CachedUpdates mode is not supported"));
    const std::vector<char> marks = MarkRanges(RecordsRanges, Count());
    // A copy, because positions must stay as they were while the records are applied one by one.
    const std::vector<TMemoryRecordEh*> all = Records();
    // The records the provider has deleted leave the table also when a later one fails there:
    // the table keeps what the provider keeps.
    TRecordsRangesEh applied;
    auto agree = OnFailure([&] {
        if (!applied.empty())
            PersistDeleteRecords(applied);
    });
    for (size_t i = 0; i < marks.size(); ++i)
        if (marks[i]) {
            ApplyImmediate(all[i], ukDelete);
            // Adjacent applied positions join into one range: 3, 4 and 5 make (3,5); 3 and 5 make
            // (3,3) and (5,5).
            if (!applied.empty() && applied.back().second == int(i) - 1)
                applied.back().second = int(i);
            else
                applied.emplace_back(int(i), int(i));
        }
    agree.Dismiss();
    // Everything was applied, so the requested ranges leave the table.
    PersistDeleteRecords(RecordsRanges);
}

void TRecordsListEh::PersistDeleteRecords(const TRecordsRangesEh& RecordsRanges)
{
    // The records are cut out in one pass by setting a new order, not one by one, and a single
    // rlnListChangedEh tells the indexes and the listeners.
    const std::vector<char> marks = MarkRanges(RecordsRanges, Count());
    const std::vector<TMemoryRecordEh*> all = Records();
    std::vector<TMemoryRecordEh*> keep, gone;
    keep.reserve(all.size());
    for (size_t i = 0; i < all.size(); ++i)
        (marks[i] ? gone : keep).push_back(all[i]);
    // freed once the listeners have let go of them
    const std::vector<TMemoryRecordOwnerEh> freed = KeepOnly(keep, gone);
    Notify(nullptr, -1, rlnListChangedEh);
}

void TRecordsListEh::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    TMemoryRecordEh* r = GetRec(CurIndex);
    // Only checks that NewIndex is in range, before anything moves.
    GetRec(NewIndex);
    FRecSeq.Erase(CurIndex);
    FRecSeq.Insert(NewIndex, r);
    Shifted();
    // Inside an update bracket only indexes that refuse repeats follow; the listeners and the
    // other indexes catch up on the bracket's closing rlnListChangedEh.
    if (FUpdateCount > 0) {
        FIndexes->RecordMovedRefusing(r, CurIndex, NewIndex);
        return;
    }
    FIndexes->RecordMoved(r, CurIndex, NewIndex);
    FMemTableData->NotifyRecordMoved(r, CurIndex, NewIndex);
}

void TRecordsListEh::SortData(const TCompareRecords& Compare, TObject* ParamSort)
{
    if (FRecSeq.Empty())
        return;
    // Sort a snapshot: the comparison breaks ties by the records' positions, which stay as
    // they were until the sorted order is written back.
    RenumberAll();
    std::vector<TMemoryRecordEh*> snapshot(Records());
    std::stable_sort(snapshot.begin(), snapshot.end(), [&](TMemoryRecordEh* a, TMemoryRecordEh* b) {
        return Compare(a, b, ParamSort) < 0;
    });
    AssignOrder(snapshot);
    // Sent as an order change, so the data version stays.
    NotifyOrderChanged();
}

void TRecordsListEh::NotifyOrderChanged(uint32_t Statuses)
{
    TRestoreGuard orderOnly(FOrderOnly, true);
    TRestoreGuard statuses(FOrderStatuses, Statuses);
    // The given Statuses are stored with the sequence's change count and the data version;
    // OrderStatuses returns them only while neither moves.
    FOrderStatusesAt = FRecSeq.Changes();
    FOrderStatusesVersion = FDataVersion;
    Notify(nullptr, -1, rlnListChangedEh);
}

uint32_t TRecordsListEh::OrderStatuses() const
{
    // Any change to the sequence or the data since the order was set makes the statuses unknown,
    // so AnyStatusEh is returned.
    if (FOrderStatusesAt != FRecSeq.Changes() || FOrderStatusesVersion != FDataVersion)
        return AnyStatusEh;
    return FOrderStatuses;
}

void TRecordsListEh::CancelUpdates()
{
    // refused as a whole, before anything changes
    for (int i = 0; i < FIndexes->Count(); ++i)
        FIndexes->Items(i)->CheckKeysAfterCancel();
    const std::vector<TMemoryRecordEh*> all = Records();
    std::vector<TMemoryRecordEh*> keep, gone;
    keep.reserve(all.size());
    // Walks backwards and collects kept records in reverse, which std::reverse below undoes.
    // Inserted records go, modified ones take back their old values, and deleted ones are
    // unmarked; every kept record loses its update error.
    for (int i = int(all.size()) - 1; i >= 0; --i) {
        TMemoryRecordEh* r = all[size_t(i)];
        switch (r->FUpdateStatus) {
        case usModified:
            // swap puts the old values in place, and ClearOldData drops the values being
            // discarded.
            if (r->HasOldData())
                r->FData.swap(r->FExtra->OldData);
            r->ClearOldData();
            r->FUpdateStatus = usUnmodified;
            r->FUpdateIndex = -1;
            break;
        case usInserted:
            gone.push_back(r);
            continue;
        case usDeleted:
            r->FUpdateStatus = usUnmodified;
            r->FUpdateIndex = -1;
            break;
        default:
            break;
        }
        r->SetUpdateError(nullptr);
        keep.push_back(r);
    }
    std::reverse(keep.begin(), keep.end());
    // freed once the listeners have let go of them
    const std::vector<TMemoryRecordOwnerEh> freed = KeepOnly(keep, gone);
    // Kept records already lost their slots above; this clears the slot of any record still
    // logged, then the log itself.
    for (TMemoryRecordEh* r : FDeltaList)
        if (r)
            r->FUpdateIndex = -1;
    FDeltaList.clear();
    Notify(nullptr, -1, rlnListChangedEh);
}

void TRecordsListEh::MergeChangeLog()
{
    // Each logged record merges its changes; emptying FDeletedList lets its owners free the
    // records removed earlier.
    for (size_t i = 0; i < FDeltaList.size(); ++i)
        if (TMemoryRecordEh* r = FDeltaList[i])
            r->MergeChanges();
    FDeletedList.clear();
    FDeltaList.clear();
}

void TRecordsListEh::CleanupChangedRecs()
{
    // The deleted records come out of FDeletedList, leave the log, and are freed when this vector
    // goes at the end; the log is then compacted.
    std::vector<TMemoryRecordOwnerEh> deleted;
    deleted.swap(FDeletedList);
    for (const TMemoryRecordOwnerEh& r : deleted)
        DropFromDelta(r.get());
    CompactDelta();
}

// Closes the holes DropFromDelta left and renumbers the slots. Example: log [A, null, B] becomes
// [A, B], with B in slot 1.
void TRecordsListEh::CompactDelta()
{
    std::vector<TMemoryRecordEh*> keep;
    for (TMemoryRecordEh* r : FDeltaList)
        if (r) {
            r->FUpdateIndex = int(keep.size());
            keep.push_back(r);
        }
    FDeltaList.swap(keep);
}

void TRecordsListEh::RevertRecord(int Index)
{
    TMemoryRecordEh* r = GetRec(Index);
    // An inserted record has nothing to go back to, so it leaves the log and the list.
    if (r->FUpdateStatus == usInserted) {
        DropFromDelta(r);
        PersistDeleteRecord(Index);
    } else {
        r->RevertRecord();
    }
}

void TRecordsListEh::RefreshRecord(int Index, TMemoryRecordEh* FromRec)
{
    // Indexes and listeners follow the refreshed values like those of a post.
    TMemoryRecordEh* r = GetRec(Index);
    Notify(r, Index, rlnRecChangingEh);
    r->RefreshRecord(FromRec);
    Notify(r, Index, rlnRecChangedEh);
}

void TRecordsListEh::Clear()
{
    // Log slots are reset and the indexes emptied before the sequence frees the records, so
    // neither keeps pointers to them.
    FDeletedList.clear();
    for (TMemoryRecordEh* r : FDeltaList)
        if (r)
            r->FUpdateIndex = -1;
    FDeltaList.clear();
    for (int i = 0; i < FIndexes->Count(); ++i)
        FIndexes->Items(i)->ClearIndex();
    FRecSeq.Clear();   // frees the records
    FUntold = false;
    Shifted();
    ResetTextIntern();
    Notify(nullptr, -1, rlnListChangedEh);
}

void TRecordsListEh::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored. The outermost end sends one
    // rlnListChangedEh, on which the indexes not told rebuild and the listeners catch up.
    if (FUpdateCount == 0)
        return;
    if (--FUpdateCount == 0)
        Notify(nullptr, -1, rlnListChangedEh);
}

void TRecordsListEh::SetAutoIncValue(TMemoryRecordEh* Rec)
{
    FMemTableData->AssignAutoIncValues(Rec);
}

// ---------------------------------------------------------------- TAutoIncrementEh

DOV_PUBLISHED(TAutoIncrementEh)
{
    // Both properties default to -1.
    P.Prop("InitValue", &TAutoIncrementEh::InitValue, &TAutoIncrementEh::SetInitValue).Default(-1);
    P.Prop("Step", &TAutoIncrementEh::Step, &TAutoIncrementEh::SetStep).Default(-1);
}

void TAutoIncrementEh::SetInitValue(int v)
{
    // The counter follows a new initial value only while it has not moved from the old one.
    // Example: with init -1 and counter -1, setting 1 gives counter 1; with the counter already at
    // 5, it stays 5.
    if (FCurValue == FInitValue)
        FCurValue = v;
    FInitValue = v;
}

void TAutoIncrementEh::Assign(TPersistent* Source)
{
    // Copies only the step and the initial value; the counter moves with the initial value as
    // SetInitValue allows.
    if (auto* s = dynamic_cast<TAutoIncrementEh*>(Source)) {
        SetStep(s->FStep);
        SetInitValue(s->FInitValue);
        return;
    }
    TPersistent::Assign(Source);
}

// ---------------------------------------------------------------- TMemTableDataEh

DOV_PUBLISHED(TMemTableDataEh) {}

TMemTableDataEh::TMemTableDataEh(TComponent* AOwner) : TComponent(AOwner)
{
    // Holds the current structure and a second one in which BeginRestruct prepares changes; the
    // records list comes after both because it reads the structure.
    FDataStruct = Create<TMTDataStructEh>(this);
    FDataStruct->SetName(QStringLiteral("DataStruct"));
    FNewDataStruct = Create<TMTDataStructEh>(this);
    FRecordsList = CreateUnique<TRecordsListEh>(this);
    FAutoIncrement = std::make_unique<TAutoIncrementEh>();
}

TMemTableDataEh::~TMemTableDataEh()
{
    // Each SetDataObject(nullptr) ends in RemoveNotificator, so the loop shrinks the list until it
    // is empty. The records list goes before the structure it reads.
    while (!FNotificators.empty())
        FNotificators.back()->SetDataObject(nullptr);
    FRecordsList.reset();
    delete FDataStruct;
    FDataStruct = nullptr;
    delete FNewDataStruct;
    FNewDataStruct = nullptr;
    FAutoIncrement.reset();
}

void TMemTableDataEh::AddNotificator(TRecordsListNotificatorEh* RecordsListNotificator)
{
    // A listener is added only once; the first TRecordsViewEh among them becomes FTagView until it
    // is removed.
    if (std::find(FNotificators.begin(), FNotificators.end(), RecordsListNotificator) == FNotificators.end())
        FNotificators.push_back(RecordsListNotificator);
    if (!FTagView)
        FTagView = dynamic_cast<TRecordsViewEh*>(RecordsListNotificator);
}

void TMemTableDataEh::RemoveNotificator(TRecordsListNotificatorEh* RecordsListNotificator)
{
    if (RecordsListNotificator == FTagView)
        FTagView = nullptr;
    const auto it = std::find(FNotificators.begin(), FNotificators.end(), RecordsListNotificator);
    if (it != FNotificators.end())
        FNotificators.erase(it);
}

bool TMemTableDataEh::HasApplyUpdatesListener() const
{
    for (TRecordsListNotificatorEh* n : FNotificators)
        if (n->OnApplyUpdates)
            return true;
    return false;
}

void TMemTableDataEh::NotifyApplyUpdates(TMemTableDataEh* AMemTableData)
{
    TellListedEh(FNotificators, [&](TRecordsListNotificatorEh* n) { n->ApplyUpdates(AMemTableData); });
}

void TMemTableDataEh::NotifyDataEvent(TMemoryRecordEh* MemRec, int Index, TRecordsListNotification Action)
{
    TellDataEventEh(FNotificators, MemRec, Index, Action);
}

void TMemTableDataEh::NotifyRecordMoved(TMemoryRecordEh* MemRec, int OldIndex, int NewIndex)
{
    TellListedEh(FNotificators, [&](TRecordsListNotificatorEh* n) { n->RecordMoved(MemRec, OldIndex, NewIndex); });
}

void TMemTableDataEh::SetAutoIncrement(TAutoIncrementEh* Value)
{
    FAutoIncrement->Assign(Value);
}

// One value is drawn per record and given to every auto-increment field, so two such fields get
// the same number. A structure with none draws nothing, and the counter keeps its place.
void TMemTableDataEh::AssignAutoIncValues(TMemoryRecordEh* Rec)
{
    TMTDataStructEh* ds = DataStruct();
    bool any = false;
    for (int i = 0; i < ds->Count() && !any; ++i) {
        TMTDataFieldEh* f = ds->GetDataField(i);
        any = f->DataType() == ftAutoInc || f->GetAutoIncrement();
    }
    if (!any)
        return;
    const int value = AutoIncrement()->Promote();
    for (int i = 0; i < ds->Count(); ++i) {
        TMTDataFieldEh* f = ds->GetDataField(i);
        if (f->DataType() == ftAutoInc || f->GetAutoIncrement())
            Rec->SetDataValue(i, dvvValueEh, Variant(value));
    }
}

void TMemTableDataEh::NotifyStructChanged()
{
    // Only fields of type ftAutoInc are listed here, not those flagged by GetAutoIncrement.
    FIncFieldIndexes.clear();
    for (int i = 0; i < FDataStruct->Count(); ++i)
        if (FDataStruct->GetDataField(i)->DataType() == ftAutoInc)
            FIncFieldIndexes.push_back(i);
    // Records always have one slot per field, so positions never read past a record's values.
    if (FRecordsList) {
        FRecordsList->ResetTextIntern();
        const size_t n = size_t(FDataStruct->Count());
        for (TMemoryRecordEh* r : FRecordsList->Records()) {
            if (r->FData.size() != n)
                r->FData.resize(n, Variant::Null());
            // old values and an edit copy are read by position too (old values, cancel)
            if (r->FExtra) {
                if (!r->FExtra->OldData.empty())
                    r->FExtra->OldData.resize(n, Variant::Null());
                if (!r->FExtra->TmpOldRecValue.empty())
                    r->FExtra->TmpOldRecValue.resize(n, Variant::Null());
            }
        }
    }
    // Every listener hears of the change, also after one of them failed to follow it (a table
    // that cannot reopen): the first error is raised afterwards.
    std::exception_ptr first;
    TellListedEh(FNotificators, [&](TRecordsListNotificatorEh* n) {
        try {
            n->StructChanged(this);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    });
    if (first)
        std::rethrow_exception(first);
}

// A second BeginRestruct before a commit or cancel raises. The new structure starts as a copy of
// the current fields, each keeping its GUID.
TMTDataStructEh* TMemTableDataEh::BeginRestruct()
{
    if (FRestructMode)
        throw Exception(QStringLiteral("MemTableData already in RestructMode."));
    FNewDataStruct->BeginUpdate();
    FNewDataStruct->Clear();
    for (TMTDataFieldEh* f : FDataStruct->FList) {
        TMTDataFieldEh* nf = FNewDataStruct->CreateField(&f->ClassInfo());
        nf->Assign(f);
        nf->FGUID = f->FGUID;
    }
    FNewDataStruct->EndUpdate(false);
    FRestructMode = true;
    return FNewDataStruct;
}

void TMemTableDataEh::CancelRestruct()
{
    FRestructMode = false;
    FNewDataStruct->Clear();
}

void TMemTableDataEh::CommitRestruct()
{
    // The prepared structure replaces the current one; records are converted by field GUID.
    FRestructMode = false;
    FDataStruct->Assign(FNewDataStruct);
    FNewDataStruct->Clear();
}

// Returns the sum of what each listener fetched; a listener without OnFetchRecords adds 0.
int TMemTableDataEh::FetchRecords(int Count)
{
    int total = 0;
    TellListedEh(FNotificators, [&](TRecordsListNotificatorEh* n) { total += n->DoFetchRecords(Count); });
    return total;
}

void TMemTableDataEh::DestroyTable()
{
    ResetRecords();
    FDataStruct->Clear();
}

void TMemTableDataEh::ResetRecords()
{
    // The indexes themselves are removed, not just emptied; then the records go and the counter
    // restarts.
    FRecordsList->Indexes()->Clear();
    FRecordsList->Clear();
    FAutoIncrement->Reset();
}

// ---------------------------------------------------------------- shadow container

TMemTableDataShadowEh::TMemTableDataShadowEh(TMemTableDataEh* AMasterTable)
    : TMemTableDataEh(nullptr), FMasterTable(AMasterTable)
{
}

// A shadow has no structure of its own, so its records get one slot per field of the master.
TMTDataStructEh* TMemTableDataShadowEh::GetDataStruct() const
{
    return FMasterTable->DataStruct();
}

// ---------------------------------------------------------------- TRecordsListNotificatorEh

TRecordsListNotificatorEh::TRecordsListNotificatorEh(TComponent* AOwner) : TComponent(AOwner) {}

TRecordsListNotificatorEh::~TRecordsListNotificatorEh()
{
    // A DataEvent in progress on this listener learns through FFreedWhileTold that the listener
    // was freed.
    if (FFreedWhileTold)
        *FFreedWhileTold = true;
    Detach();
}

void TRecordsListNotificatorEh::Detach()
{
    // The data object is either a container or a view. The listener leaves whichever list holds it
    // and stops watching it for freeing.
    if (FDataObject) {
        if (auto* c = dynamic_cast<TMemTableDataEh*>(FDataObject))
            c->RemoveNotificator(this);
        else if (auto* v = dynamic_cast<TRecordsViewEh*>(FDataObject))
            v->RemoveNotificator(this);
        RemoveFreeNotification(FDataObject);
    }
    FDataObject = nullptr;
    FMemTableData = nullptr;
}

void TRecordsListNotificatorEh::SetDataObject(TComponent* Value)
{
    if (Value == FDataObject)
        return;
    // The listener hears rlnListChangingEh before leaving the old object and rlnListChangedEh
    // after joining the new one, even when the new one is null.
    DataEvent(nullptr, -1, rlnListChangingEh);
    Detach();
    if (Value) {
        if (auto* c = dynamic_cast<TMemTableDataEh*>(Value)) {
            c->AddNotificator(this);
            FMemTableData = c;
        } else if (auto* v = dynamic_cast<TRecordsViewEh*>(Value)) {
            v->AddNotificator(this);
            FMemTableData = v->MemTableData();
        }
        FreeNotification(Value);
        FDataObject = Value;
    }
    DataEvent(nullptr, -1, rlnListChangedEh);
}

void TRecordsListNotificatorEh::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // When the data object is freed, the listener detaches and so keeps no dangling pointer.
    if (Operation == opRemove && AComponent == FDataObject)
        SetDataObject(nullptr);
}

int TRecordsListNotificatorEh::DoFetchRecords(int Count)
{
    return OnFetchRecords ? OnFetchRecords(Count) : 0;
}

void TRecordsListNotificatorEh::AfterDataEvent(TMemoryRecordEh* MemRec, int Index, TRecordsListNotification Action)
{
    if (OnAfterDataEvent)
        OnAfterDataEvent(MemRec, Index, Action);
}

void TRecordsListNotificatorEh::DataEvent(TMemoryRecordEh* MemRec, int Index, TRecordsListNotification Action)
{
    if (OnDataEvent) {
        // the handler may free this listener: then nothing of it is touched any more
        bool freed = false;
        // Calls nest: each points FFreedWhileTold at its own flag and keeps the outer one. If the
        // handler frees the listener, the destructor sets the flag; the guard then touches no
        // member and passes the news to the outer call.
        bool* const outer = std::exchange(FFreedWhileTold, &freed);
        auto restore = Finally([&] {
            if (!freed)
                FFreedWhileTold = outer;
            else if (outer)
                *outer = true;
        });
        OnDataEvent(MemRec, Index, Action);
        if (freed)
            return;
    }
    // After the handler, the four closing notifications go to their own methods, and the others
    // stop here.
    switch (Action) {
    case rlnRecAddedEh: RecordAdded(MemRec, Index); break;
    case rlnRecChangedEh: RecordChanged(MemRec, Index); break;
    case rlnRecDeletedEh: RecordDeleted(MemRec, Index); break;
    case rlnListChangedEh: ListChanged(); break;
    default: break;
    }
}

void TRecordsListNotificatorEh::RecordMoved(TMemoryRecordEh* MemRec, int OldIndex, int NewIndex)
{
    if (OnRecordMoved)
        OnRecordMoved(MemRec, OldIndex, NewIndex);
}

void TRecordsListNotificatorEh::StructChanged(TMemTableDataEh* AMemTableData)
{
    if (OnStructChanged)
        OnStructChanged(AMemTableData);
}

void TRecordsListNotificatorEh::ApplyUpdates(TMemTableDataEh* AMemTableData)
{
    if (OnApplyUpdates)
        OnApplyUpdates(AMemTableData);
}
