// The in-memory table: creation, opening and closing, record buffers, bookmarks, cursor moves
// and field values.
#include "MemTableEh.h"

#include "DataDriverEh.h"
#include "platform/rtl/Guards.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------- TMTRecBuf

int TMTRecBuf::Slot(TField* Field) const
{
    // Data fields take the slots 0..DataCount-1 by their field number (field 1 gives slot 0).
    // Every other field follows them by its Offset: with DataCount 5, offset 2 gives slot 7. A
    // negative offset gives -1, which every caller treats as a field with no slot.
    if (Field->IsDataField())
        return Field->FieldNo() - 1;
    const int off = Field->Offset();
    return off < 0 ? -1 : DataCount + off;
}

// While the buffer reads through to its record (UseMemRec), data fields come from the record and
// other fields from the view node's lookup buffer. Anything that side cannot supply falls back to
// the buffer's own Values, and a slot outside them reads as Null.
Variant TMTRecBuf::GetValue(TField* Field) const
{
    if (UseMemRec) {
        if (Field->IsDataField()) {
            const int i = Field->FieldNo() - 1;
            // A record with fewer columns than the field number falls through to the buffer's own
            // copy instead of reading past its data.
            if (MemRec && i >= 0 && size_t(i) < MemRec->Data().size())
                return MemRec->ValueRef(i);
        } else if (RecView) {
            const int off = Field->Offset();
            TRecDataValues& lb = RecView->LookupBuffer();
            if (off >= 0 && size_t(off) < lb.size())
                return lb[size_t(off)];
        }
    }
    const int s = Slot(Field);
    if (s < 0 || size_t(s) >= Values.size())
        return Variant::Null();
    return Values[size_t(s)];
}

// Reading through, the old value is the one the record kept before its change, and the current
// value when it kept none. A buffer with its own values has no separate old value and answers with
// its current slot.
Variant TMTRecBuf::GetOldValue(TField* Field) const
{
    if (UseMemRec && MemRec && Field->IsDataField()) {
        const int i = Field->FieldNo() - 1;
        // A field without a field number has no column in the record, so it is Null before the
        // record is asked.
        if (i < 0)
            return Variant::Null();
        if (MemRec->HasOldData())
            return MemRec->GetDataValue(i, dvvOldValueEh);
        return GetValue(Field);
    }
    const int s = Slot(Field);
    if (s < 0 || size_t(s) >= Values.size())
        return Variant::Null();
    return Values[size_t(s)];
}

// Writes follow the same split as GetValue: calculated values of a read-through buffer go where
// GetValue will read them, and data fields go to the buffer's own Values.
void TMTRecBuf::SetValue(TField* Field, const Variant& v)
{
    // The lookup buffer belongs to the view node, so every buffer that shows this row sees the
    // value. It grows to fit: offset 3 with two entries makes four.
    if (UseMemRec && !Field->IsDataField()) {
        if (RecView) {
            const int off = Field->Offset();
            TRecDataValues& lb = RecView->LookupBuffer();
            if (off >= 0) {
                if (size_t(off) >= lb.size())
                    lb.resize(size_t(off) + 1);
                lb[size_t(off)] = v;
            }
            return;
        }
        // A buffer without a view node (a record a filter tests) holds its calculated values
        // itself, so the filter reads what was just calculated.
        const int s = Slot(Field);
        if (s >= 0 && size_t(s) < Values.size())
            Values[size_t(s)] = v;
        return;
    }
    // Copy on first write: the record stays as it is until the post.
    if (UseMemRec)
        TakeValues(true);
    // A field with no slot, or a slot past Values, is dropped without an error.
    const int s = Slot(Field);
    if (s >= 0 && size_t(s) < Values.size())
        Values[size_t(s)] = v;
}

// Leaves the buffer holding its own values. With a readable record, the record's data columns are
// copied into the first DataCount slots and the node's lookup values after them; otherwise all
// slots become Null. In both cases the buffer stops reading through.
void TMTRecBuf::TakeValues(bool RecordReadable)
{
    if (UseMemRec && !(RecordReadable && MemRec)) {
        // nothing left to read: no values of a record it showed before
        std::fill(Values.begin(), Values.end(), Variant::Null());
    } else if (UseMemRec) {
        const TRecDataValues& d = MemRec->Data();
        // Only as many columns as both the record and the buffer hold are copied.
        for (int i = 0; i < DataCount && size_t(i) < d.size(); ++i)
            Values[size_t(i)] = d[size_t(i)];
        if (RecView) {
            const TRecDataValues& lb = RecView->LookupBuffer();
            // Lookup entry k lands in slot DataCount + k, the slot Slot gives a field of offset k.
            for (size_t k = 0; k < lb.size() && DataCount + k < Values.size(); ++k)
                Values[DataCount + k] = lb[k];
        }
    }
    UseMemRec = false;
}

// Values is resized only when the total count changes, so a reused buffer of the same shape keeps
// its storage; the values are always reset to Null.
void TMTRecBuf::SetLength(int DataLen, int CalcLen)
{
    DataCount = DataLen;
    if (int(Values.size()) != DataLen + CalcLen)
        Values.resize(size_t(DataLen + CalcLen));
    Clear();
}

void TMTRecBuf::Clear()
{
    // A buffer read through its record holds no values of its own: nothing to release.
    for (Variant& v : Values)
        if (!v.IsNull())
            v = Variant::Null();
}

// INT_MIN marks a new record without a row (see InternalInitRecord). Its bookmark then carries
// only the row number, without the record part.
TBookmark TMTRecBuf::BufBookmarkAsTBookmark() const
{
    return TCustomMemTableEh::RecordBookmark(Bookmark, Bookmark == INT_MIN ? nullptr : MemRec);
}

// ---------------------------------------------------------------- creation

DOV_PUBLISHED(TCustomMemTableEh) {}

// The table owns its own store and reads from it through FMemData. The view is created here and
// its callbacks bound to this table's methods, but it is attached to the store only in
// AfterConstruction.
TCustomMemTableEh::TCustomMemTableEh(TComponent* AOwner) : TDataSet(AOwner)
{
    // The thread that built the table is kept as the one its notices belong to.
    FNoticeThread = std::this_thread::get_id();
    FInternMemTableData = CreateUnique<TMemTableDataEh>(nullptr);
    FInternMemTableData->SetName(QStringLiteral("MemTableData"));
    FMemData = FInternMemTableData.get();
    FRecordsView = CreateUnique<TRecordsViewEh>(this);
    TRecordsViewEh* v = FRecordsView.get();
    // Each view callback is bound to a table method, so filtering, ordering, tree comparison,
    // lookup values, fetching and structure changes of the view are all answered by this table.
    v->OnFilterRecord = TFilterRecordEventEh(this, &TCustomMemTableEh::FilterRecordForView);
    v->OnFiltersRecords = Delegate<bool()>(this, &TCustomMemTableEh::FiltersViewRecords);
    v->OnParseOrderByStr = TParseOrderByStrEventEh(this, &TCustomMemTableEh::ViewParseOrderBy);
    v->OnCompareRecords = TCompareRecords(this, &TCustomMemTableEh::CompareRecords);
    v->OnCompareIsStoreOrder = Delegate<bool()>(this, &TCustomMemTableEh::OwnRecordComparison);
    v->OnCompareTreeNode = TCompareTreeNodeEventEh(this, &TCustomMemTableEh::CompareTreeNodes);
    v->OnViewDataEvent = TViewDataEventEh(this, &TCustomMemTableEh::ViewDataEvent);
    v->OnDataEvent = TRecordsListNotificatorDataEventEh(this, &TCustomMemTableEh::WatchEditedRecord);
    v->OnViewRecordMovedEvent = TViewRecordMovedEventEh(this, &TCustomMemTableEh::ViewRecordMoved);
    v->OnCalcLookupBuffer = TCalcLookupBufferEventEh(this, &TCustomMemTableEh::CalcLookupBuffer);
    v->OnFetchRecords = TRecordsListFetchRecordsEventEh(this, &TCustomMemTableEh::ViewFetchRecords);
    v->OnStructChanged = TRecordsListApplyUpdatesEventEh(this, &TCustomMemTableEh::StoreStructChanged);
    FParams = std::make_unique<TParams>(this);
    FExtraFilters = std::make_unique<TMemTableFiltersEh>(this);
    InitMasterDetail();
    FTreeList = std::make_unique<TMemTableTreeListEh>(this);
    // Room for eight nested instant reads before the vector has to grow.
    FInstantBuffers.reserve(8);
}

// Attaching the view to the store sends data events back into the table, which a descendant
// may handle: only once the whole table is constructed.
void TCustomMemTableEh::AfterConstruction()
{
    // The base part is finished before the view is attached, since attaching may already send data
    // events.
    TDataSet::AfterConstruction();
    FRecordsView->SetDataObject(FInternMemTableData.get());
    FRecordsView->SetCachedUpdates(false);
}

// The shared alive flag is cleared first, so anything holding FAlive sees the table as gone before
// the teardown starts.
TCustomMemTableEh::~TCustomMemTableEh()
{
    *FAlive = false;
    Destroying();
    // A control that fails on the close must not end the program from a destructor: its error
    // is shown and the table is freed all the same.
    try {
        Close();
    } catch (...) {
        InternalHandleException();
    }
    // The master link goes before the external store is dropped, and both go before the table's
    // own store is freed below.
    FMasterDataLink.reset();
    SetExternalMemData(nullptr);
    // A table that showed these records goes back to its own ones; one that cannot reopen on
    // them shows its error and stays closed, and this table is freed all the same.
    while (!FAttachedTables.empty()) {
        TCustomMemTableEh* attached = FAttachedTables.back();
        try {
            attached->SetExternalMemData(nullptr);
        } catch (...) {
            attached->InternalHandleException();
            if (attached->FExternalMemData == this)   // its close failed
                attached->ShowStoreOf(nullptr);
        }
    }
    // The driver is released as SetDataDriver releases it; the view's OnApplyUpdates is left as it
    // is, since the view is freed just below.
    if (FDataDriver) {
        FDataDriver->SetDataDriverConsumer(nullptr);
        FDataDriver->RemoveFreeNotification(this);
        FDataDriver = nullptr;
    }
    // The filters and the view are freed before the store they read from.
    FExtraFilters.reset();
    FRecordsView.reset();
    FInternMemTableData.reset();
    FRecordCache.clear();
    FEventReceivers.clear();
}

// Created on first use, so a table that never asks for index definitions has none.
TIndexDefs* TCustomMemTableEh::IndexDefs()
{
    if (!FIndexDefs)
        FIndexDefs = std::make_unique<TIndexDefs>(this);
    return FIndexDefs.get();
}

// A driver serves one table: one that serves another table is taken from it first. A driver is
// refused while an external store is shown, and the view applies updates through the table only
// while a driver is set.
void TCustomMemTableEh::SetDataDriver(TDataDriverEh* Value)
{
    if (Value == FDataDriver)
        return;
    if (Value && FExternalMemData)
        throw Exception(QStringLiteral("Assigning to DataDriver is not allowed if ExternalMemData is assigned"));
    if (FDataDriver) {
        FDataDriver->SetDataDriverConsumer(nullptr);
        FDataDriver->RemoveFreeNotification(this);
    }
    if (Value) {
        if (auto* other = dynamic_cast<TCustomMemTableEh*>(Value->GetDataDriverConsumer()); other && other != this)
            other->SetDataDriver(nullptr);
        Value->SetDataDriverConsumer(this);
        Value->FreeNotification(this);
    }
    FDataDriver = Value;
    FRecordsView->OnApplyUpdates = Value ? TRecordsListApplyUpdatesEventEh(this, &TCustomMemTableEh::ViewApplyUpdates)
                                         : TRecordsListApplyUpdatesEventEh();
}

void TCustomMemTableEh::SetReadOnly(bool Value)
{
    if (Value == FReadOnly)
        return;
    // The flag changes, then deDataSetChange lets linked controls pick up the new read-only state.
    FReadOnly = Value;
    DataEvent(deDataSetChange, 0);
}

// The case-insensitive text option is kept in step with foCaseInsensitive of the filter options
// and with the view's sort order, so filtering and sorting compare text alike.
void TCustomMemTableEh::SetOptions(TMemTableOptionsEh Value)
{
    if (Value == FOptions)
        return;
    FOptions = Value;
    TFilterOptions fo = FilterOptions();
    const bool ci = Value.Contains(mtoTextFieldsCaseInsensitive);
    if (ci)
        fo.Include(foCaseInsensitive);
    else
        fo.Exclude(foCaseInsensitive);
    SetFilterOptions(fo);
    FRecordsView->SetSortOrderCaseInsensitive(ci);
}

// Read from the store's record list but set through the view, which passes the setting on to the
// list it shows.
bool TCustomMemTableEh::CachedUpdates() const
{
    return FMemData->RecordsList()->CachedUpdates();
}

void TCustomMemTableEh::SetCachedUpdates(bool Value)
{
    FRecordsView->SetCachedUpdates(Value);
}

bool TCustomMemTableEh::HasCachedChanges() const
{
    return FMemData->RecordsList()->HasCachedChanges();
}

void TCustomMemTableEh::DriverStructChanged()
{
    DataEvent(deFieldListChange, 0);
}

// Only removals matter: each reference to the removed component is cleared, the driver and the
// external store through their setters so their links are undone too.
void TCustomMemTableEh::Notification(TComponent* AComponent, TOperation Operation)
{
    TDataSet::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FDataDriver)
        SetDataDriver(nullptr);
    if (AComponent == FDataSetReader)
        FDataSetReader = nullptr;
    if (AComponent == FExternalMemData)
        SetExternalMemData(nullptr);
    // a receiver that forgot to unregister is not called after it is gone
    UnregisterEventReceiver(AComponent);
}

// ---------------------------------------------------------------- opening and closing

void TCustomMemTableEh::OpenCursor(bool InfoQuery)
{
    // An open that fails closes what it opened as a close does, the driver's provider too:
    // the next open reads from the provider's first row, not on from where this one stopped.
    auto undo = OnFailure([this, InfoQuery] {
        // An info query opened nothing of its own, so there is nothing to undo.
        if (InfoQuery)
            return;
        // Once FActive is set the failure came from the open itself, and InternalClose undoes all
        // of it, reader and driver included.
        if (FActive) {
            InternalClose();
            return;
        }
        if (FDataSetReader) {
            FDataSetReader->RemoveFreeNotification(this);
            FDataSetReader = nullptr;
        }
        if (FDataDriver)
            FDataDriver->ConsumerClosed(this);
    });
    // A data open prepares the store before the base open calls InternalOpen: reader, records and
    // structure.
    if (!InfoQuery) {
        TMTDataStructEh* st = FMemData->DataStruct();
        if (FDataDriver) {
            // The reader's parameters come from the master only when the detail filtering is not
            // done by this table itself.
            if (MasterSource() && FMasterDetailSide != mdsOnSelfEh)
                SetReaderParamsFromMaster();
            FDataSetReader = FDataDriver->GetDataReader();
            if (FDataSetReader)
                FDataSetReader->FreeNotification(this);
            // With a persistent structure only the records are dropped. Otherwise the structure is
            // rebuilt: from the persistent data fields if there are any, or by the driver.
            if (FOptions.Contains(mtoPersistentStructEh)) {
                FMemData->ResetRecords();
            } else {
                FMemData->ResetRecords();
                bool persistent = false;
                // A single data field is enough to make the fields persistent; calculated or
                // aggregate fields alone are not.
                for (TField* f : Fields()->List())
                    if (f->FieldKind() == fkData)
                        persistent = true;
                st->BeginUpdate();
                // EndUpdate runs even when building the structure fails, so the structure never
                // stays in an update.
                auto endUpdate = Finally([st] { st->EndUpdate(true); });
                st->Clear();
                if (persistent)
                    st->BuildStructFromFields(Fields());
                else
                    FDataDriver->BuildDataStruct(st);
            }
        } else if (st->Count() == 0) {
            DatabaseError(QStringLiteral("MemTable doesn't have data."), this);
        }
        CreateIndexesFromDefs();
        // FActive is set before the base open, so the undo above knows that InternalClose has to
        // run.
        FActive = true;
    }
    TDataSet::OpenCursor(InfoQuery);
    if (!InfoQuery) {
        // The detail mode and the filter are applied only after the base open has bound the fields
        // they read.
        UpdateDetailMode(false);
        RefilterView();
    }
}

void TCustomMemTableEh::InternalInitFieldDefs()
{
    // The field definitions are always rebuilt from the store's current structure.
    FieldDefs()->Clear();
    FMemData->DataStruct()->BuildFieldDefsFromStruct(FieldDefs());
}

void TCustomMemTableEh::InternalOpen()
{
    // A bookmark holds at least a 4-byte row number; record bookmarks add the record part after
    // it.
    FBookmarkSize = 4;
    InternalInitFieldDefs();
    FieldDefs()->SetUpdated(true);
    const std::vector<TField*> own = Fields()->List();
    const bool onlyAggregates = !own.empty()
        && std::all_of(own.begin(), own.end(), [](TField* f) { return f->FieldKind() == fkAggregate; });
    // Table fields are created when there are no persistent fields, or when the only ones are
    // aggregates.
    if (DefaultFields() || onlyAggregates) {
        // Aggregate fields alone do not describe the records: the data fields are made as for a
        // table without persistent fields, and the aggregates follow them.
        CreateFields();
        // Made fields are remembered for InternalClose to delete. Each aggregate is then moved to
        // the end in turn, keeping their order: own [A,B] after [A,B,x,y] gives [B,x,y,A], then
        // [x,y,A,B].
        if (onlyAggregates) {
            for (TField* f : Fields()->List())
                if (std::find(own.begin(), own.end(), f) == own.end())
                    FFieldsBesideAggregates.push_back(f);
            for (TField* f : own)
                f->SetIndex(FieldCount() - 1);
        }
        TMTDataStructEh* st = FMemData->DataStruct();
        // Each field takes the properties of the store field of the same name; a field without one
        // keeps its own.
        for (TField* f : Fields()->List())
            if (TMTDataFieldEh* df = st->FindField(f->FieldName()))
                df->AssignPropsTo(f);
        MarkProviderKeyFields();
    }
    BindFields(true);
    // A table with no fields at all cannot open.
    if (FieldCount() == 0)
        DatabaseError(QStringLiteral("No fields defined. Cannot create dataset."), this);
    UpdateCalcSlots();
    // The record size is reset, and the cursor and the instant-read row stand before the first row
    // until the base open reads.
    FRecBufSize = -1;
    FRecordPos = -1;
    FInstantReadCurRowNum = -1;
    RecreateFilterExpr();
    FRecordsView->UpdateFields();
    ResetAggregates();
    // set while closed and not a sort over these fields: the open fails once and the
    // text is dropped, so the next open is not refused for it again
    auto dropOrder = OnFailure([this] { FSortOrder.clear(); });
    FRecordsView->SetSortOrder(FSortOrder);
}

// Counts data and calculated slots, and maps each field index to its place among the non-data
// fields: [data, calc, data, lookup] gives [-1, 0, -1, 1].
void TCustomMemTableEh::UpdateCalcSlots()
{
    FDataCount = FMemData->DataStruct()->Count();
    FCalcCount = CalcFieldsCount();
    FCalcFieldIndexes.assign(size_t(FieldCount()), -1);
    int n = 0;
    for (int i = 0; i < FieldCount(); ++i) {
        TField* f = Fields()->Fields(i);
        if (!f->IsDataField())
            FCalcFieldIndexes[size_t(i)] = n++;
    }
}

// Every close increments FEditsDropped, so a count read before it no longer matches after it.
void TCustomMemTableEh::InternalClose()
{
    // Undoes what the open set up: master link, filter expression, counters, aggregates, field
    // binding, made fields, cursor, edit state, and the reader and driver.
    ++FEditsDropped;
    CloseMasterDetail();
    FActive = false;
    FFilterExpr.reset();
    FAutoInc = 1;
    ResetAggregates();
    BindFields(false);
    // Default fields are destroyed along with the fields made next to aggregate-only fields, which
    // are moved out of the member first so it is empty while they are deleted.
    if (DefaultFields())
        DestroyFields();
    const std::vector<TField*> made = std::move(FFieldsBesideAggregates);
    FFieldsBesideAggregates.clear();
    for (TField* f : made)
        delete f;
    FRecordPos = -1;
    FRefusedEditRec = nullptr;
    FEditRec = nullptr;
    FEditRecGone = false;
    FInstantReadCurRowNum = -1;
    if (FDataSetReader) {
        FDataSetReader->RemoveFreeNotification(this);
        FDataSetReader = nullptr;
    }
    if (FDataDriver)
        FDataDriver->ConsumerClosed(this);
}

void TCustomMemTableEh::EmptyTable()
{
    // a closed table keeps its records, as closing does
    if (!Active())
        return;
    // A pending edit is ended before the records go.
    CheckBrowseMode();
    {
        BeginViewUpdate();
        // done becomes true only when all steps have run, so a failed clear ends the view update
        // with false.
        bool done = false;
        auto endUpdate = Finally([&] { EndViewUpdate(done); });
        FMemData->RecordsList()->Clear();
        // The auto-increment counter restarts along with the records.
        FMemData->AutoIncrement()->Reset();
        FRecordPos = -1;
        done = true;
    }
    // Buffers that still point at freed records are cleared before the resync fills them again.
    ClearBuffers();
    Resync({});
}

void TCustomMemTableEh::StoreStructChanged(TMemTableDataEh*)
{
    // Only an open table in a settled state reopens; while opening, the open itself builds on the
    // new structure.
    if (!FActive || State() == dsOpening || State() == dsInactive)
        return;
    // For the reopen FDataDriver is held at null so the open keeps the store's new structure
    // rather than asking the driver to build one, and it is put back when the guard ends.
    TRestoreGuard<TDataDriverEh*> keepDriver(FDataDriver, nullptr);
    Close();
    // A structure without fields stays closed, since the open would refuse a store without data.
    if (FMemData->DataStruct()->Count() > 0)
        Open();
}

// ---------------------------------------------------------------- buffers

TRecordBuffer TCustomMemTableEh::AllocRecordBuffer()
{
    // Buffers are never freed one by one: each stays in FRecordCache and is reused once it is no
    // longer in use.
    TMTRecBuf* b = nullptr;
    // From the end: the buffers the dataset holds come first, so a buffer of instant reading
    // (taken and given back once per row read) is found at once.
    for (auto c = FRecordCache.rbegin(); c != FRecordCache.rend(); ++c)
        if (!(*c)->InUse) {
            b = c->get();
            break;
        }
    // No free buffer: a new one joins the cache, which owns it.
    if (!b) {
        FRecordCache.push_back(std::make_unique<TMTRecBuf>());
        b = FRecordCache.back().get();
    }
    // Every read-through setting is reset, so a reused buffer keeps nothing of the row it showed
    // before.
    b->InUse = true;
    b->RecordNumber = -2;
    b->RecView = nullptr;
    b->MemRec = nullptr;
    b->UseMemRec = false;
    b->IsInsertRow = false;
    b->NeedUpdateCalcFields = false;
    b->SetLength(FMemData->DataStruct()->Count(), CalcFieldsCount());
    // The handle is the buffer's own address; Buf turns it back into the buffer.
    return reinterpret_cast<TRecordBuffer>(b);
}

// The buffer goes back to the cache with its values cleared and its links dropped; the caller's
// handle is zeroed.
void TCustomMemTableEh::FreeRecordBuffer(TRecordBuffer& Buffer)
{
    TMTRecBuf* b = Buf(Buffer);
    if (b) {
        b->InUse = false;
        b->RecordNumber = -1;
        b->Clear();
        b->RecView = nullptr;
        b->MemRec = nullptr;
        b->UseMemRec = false;
        b->IsInsertRow = false;
    }
    Buffer = 0;
}

// The cache is emptied only when no buffer is in use, since a handle still held would otherwise
// point at freed memory.
void TCustomMemTableEh::FreeBufferCache()
{
    for (auto& c : FRecordCache)
        if (c->InUse)
            return;
    FRecordCache.clear();
}

// Makes the buffer read through to Rec. The bookmark is the row plus one (row 0 gives 1), and
// RecordNumber is the row itself; CalcLookupBuffer passes -1, giving bookmark 0.
void TCustomMemTableEh::FillBufferFromRecord(TMTRecBuf* B, TMemoryRecordEh* Rec, int ViewRow)
{
    B->Bookmark = ViewRow + 1;
    B->RecordNumber = ViewRow;
    B->BookmarkFlag = bfCurrent;
    B->MemRec = Rec;
    B->RecView = nullptr;
    B->UseMemRec = true;
    B->IsInsertRow = false;
    B->NeedUpdateCalcFields = false;
}

TMemRecViewEh* TCustomMemTableEh::ViewNodeAt(int Row)
{
    return FRecordsView->GetRecordView(Row);
}

void TCustomMemTableEh::FillBufferFromRow(TMTRecBuf* B, int Row)
{
    // The view node is attached only where the buffer needs it: in a tree, or when there are
    // calculated values to keep on the node.
    FillBufferFromRecord(B, FRecordsView->GetViewRecord(Row), Row);
    // A flat row gets its item only for calculated values; the others on demand (BufNode).
    if (FRecordsView->ViewAsTreeList() || CalcFieldsCount() > 0)
        B->RecView = ViewNodeAt(Row);
}

// Finds the node of a flat row on demand and keeps it in the buffer. A new record, a tree row or a
// record no longer in the view is not looked up.
TMemRecViewEh* TCustomMemTableEh::BufNode(TMTRecBuf* B)
{
    if (B && !B->RecView && B->MemRec && !B->IsInsertRow && !FRecordsView->ViewAsTreeList()
        && FRecordsView->IndexOf(B->MemRec) >= 0)
        B->RecView = FRecordsView->RowItem(B->MemRec);
    return B ? B->RecView : nullptr;
}

// Moves FRecordPos by GetMode and fills the buffer from the row it reaches. The position runs from
// -1 (before the first row) to the row count (after the last).
TGetResult TCustomMemTableEh::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck)
{
    TGetResult result = grOK;
    int rows = ViewRowCount();
    switch (GetMode) {
    case gmCurrent:
        if (FRecordPos < 0 || FRecordPos >= rows)
            result = grError;
        break;
    case gmNext:
        // At the last row the driver is asked for more: one record, or everything left when
        // FetchAllOnOpen is set. The row count is then read again.
        if (FRecordPos >= rows - 1 && FDataDriver && !FDataDriver->ProviderEOF()) {
            {
                BeginViewUpdate();
                auto endUpdate = Finally([this] { EndViewUpdate(false); });
                FetchFromDriver(FFetchAllOnOpen ? -1 : 1);
            }
            rows = ViewRowCount();
        }
        if (FRecordPos < rows - 1) {
            ++FRecordPos;
        } else {
            // Past the end the cursor stands after the last row, where gmPrior returns to the
            // last.
            FRecordPos = rows;
            result = grEOF;
        }
        break;
    case gmPrior:
        if (FRecordPos > 0) {
            // From after the end, rows 10 and position 10, the cursor goes to row 9. A position
            // beyond a shrunk view also lands on the last row: rows 0 and position 3 give -1,
            // which is BOF.
            FRecordPos = std::min(FRecordPos, rows) - 1;
            if (FRecordPos < 0) {
                FRecordPos = -1;
                FInstantReadCurRowNum = 0;
                result = grBOF;
            }
        } else {
            FRecordPos = -1;
            FInstantReadCurRowNum = 0;
            result = grBOF;
        }
        break;
    }
    // The instant-read row follows the cursor only while it is on or past a row.
    if (FRecordPos >= 0)
        FInstantReadCurRowNum = FRecordPos;
    if (result == grOK) {
        FillBufferFromRow(Buf(Buffer), FRecordPos);
    } else if (result == grError && DoCheck) {
        DatabaseError(QString::fromLatin1(DBMsg::NoDataFound), this);
    }
    return result;
}

// Before the first row: the next gmNext reads row 0.
void TCustomMemTableEh::InternalFirst()
{
    FRecordPos = -1;
    FInstantReadCurRowNum = 0;
}

void TCustomMemTableEh::InternalLast()
{
    // Last needs every row, so the driver is read to its end first.
    if (FDataDriver && !FDataDriver->ProviderEOF()) {
        BeginViewUpdate();
        auto endUpdate = Finally([this] { EndViewUpdate(false); });
        FetchFromDriver(-1);
    }
    const int rows = ViewRowCount();
    FRecordPos = rows;
    const TDataSetState s = State();
    // In the edit states the row being inserted counts, so with 10 rows the current instant-read
    // row is 10 rather than 9.
    FInstantReadCurRowNum = (s == dsEdit || s == dsInsert || s == dsSetKey) ? rows : rows - 1;
}

void TCustomMemTableEh::InternalInitRecord(TRecordBuffer Buffer)
{
    TMTRecBuf* b = Buf(Buffer);
    b->Clear();
    b->RecView = nullptr;
    b->MemRec = nullptr;
    b->UseMemRec = false;
    b->IsInsertRow = false;
    b->NewTreeNodeExpanded = b->NewTreeNodeHasChildren = false;
    // INT_MIN marks a record with no row yet, as InternalSetToRecord and BufBookmarkAsTBookmark
    // read it.
    b->Bookmark = INT_MIN;
    b->BookmarkFlag = bfInserted;
    b->RecordNumber = -1;
}

void TCustomMemTableEh::ClearCalcFields(TRecordBuffer Buffer)
{
    TMTRecBuf* b = Buf(Buffer);
    if (!b)
        return;
    // A read-through buffer with a node keeps its calculated values on the node, so those are
    // cleared there.
    if (b->UseMemRec && b->RecView) {
        for (Variant& v : b->RecView->LookupBuffer())
            v = Variant::Null();
        return;
    }
    // Otherwise the calculated slots are those after the data slots.
    for (size_t i = size_t(b->DataCount); i < b->Values.size(); ++i)
        b->Values[i] = Variant::Null();
}

void TCustomMemTableEh::CalculateFields(TRecordBuffer Buffer)
{
    TMTRecBuf* b = Buf(Buffer);
    // A buffer reading through to a record takes its calculated values from the view node.
    if (b && b->UseMemRec && b->RecView && !b->NeedUpdateCalcFields)
        return;
    TDataSet::CalculateFields(Buffer);
}

// Fills a view node's calculated values. The temp buffer is made to read through to the record and
// node under dsFilter, so calculation writes go to the node's lookup buffer.
void TCustomMemTableEh::CalcLookupBuffer(TMemoryRecordEh* MemRec, TMemRecViewEh* Node)
{
    // Nothing to do when closed, with no calculated fields, no temp buffer or no node.
    if (!FActive || CalcFieldsCount() == 0 || !TempBuffer() || !Node)
        return;
    Node->SetLookupBufferLength(CalcFieldsCount());
    TMTRecBuf* tb = Buf(TempBuffer());
    const TDataSetState old = SetTempState(dsFilter);
    FillBufferFromRecord(tb, MemRec, -1);
    tb->RecView = Node;
    tb->NeedUpdateCalcFields = true;
    // The flag and the state are restored even if a calculation event fails.
    auto restore = Finally([&] {
        tb->NeedUpdateCalcFields = false;
        RestoreState(old);
    });
    GetCalcFields(TempBuffer());
}

// ---------------------------------------------------------------- bookmarks

int TCustomMemTableEh::BookmarkToRecNo(const TBookmark& Bookmark)
{
    // The first 4 bytes are the 1-based row number, in host byte order; a shorter bookmark gives
    // -1.
    if (Bookmark.size() < 4)
        return -1;
    int32_t n = 0;
    std::memcpy(&n, Bookmark.constData(), 4);
    return n;
}

TBookmark TCustomMemTableEh::RecNoToBookmark(int RecNo)
{
    const int32_t n = RecNo;
    return TBookmark(reinterpret_cast<const char*>(&n), 4);
}

namespace {

// After the row number: the record's serial in its list and its address. The address is only
// compared, never followed, since the record may be freed; the serial tells apart a new record
// that was given a freed one's address.
struct BookmarkedRecord {
    uint32_t Serial = 0;
    quintptr Address = 0;
};
// Row number, serial and address: 16 bytes where a pointer takes 8.
constexpr qsizetype RecordBookmarkSize = 4 + sizeof(uint32_t) + sizeof(quintptr);

// A bookmark with only a row number has no record part, and false is returned.
bool ReadBookmarkedRecord(const TBookmark& Bookmark, BookmarkedRecord& Out)
{
    if (Bookmark.size() < RecordBookmarkSize)
        return false;
    // Byte by byte: the compiler cannot see the size check and warns about the empty array.
    uchar bytes[sizeof(Out.Serial) + sizeof(Out.Address)];
    for (qsizetype i = 0; i < qsizetype(sizeof(bytes)); ++i)
        bytes[i] = uchar(Bookmark.at(4 + i));
    std::memcpy(&Out.Serial, bytes, sizeof(Out.Serial));
    std::memcpy(&Out.Address, bytes + sizeof(Out.Serial), sizeof(Out.Address));
    return true;
}

// The address and the serial must both match; either alone may belong to another record.
bool IsBookmarkedRecord(const TMemoryRecordEh* Rec, const BookmarkedRecord& B)
{
    return reinterpret_cast<quintptr>(Rec) == B.Address && Rec->HashCode() == B.Serial;
}

}  // namespace

// Without a record the bookmark is just the row number; with one it gains the record part that
// BookmarkRow checks.
TBookmark TCustomMemTableEh::RecordBookmark(int RecNo, const TMemoryRecordEh* Rec)
{
    TBookmark bm = RecNoToBookmark(RecNo);
    if (!Rec)
        return bm;
    BookmarkedRecord b{Rec->HashCode(), reinterpret_cast<quintptr>(Rec)};
    bm.append(reinterpret_cast<const char*>(&b.Serial), sizeof(b.Serial));
    bm.append(reinterpret_cast<const char*>(&b.Address), sizeof(b.Address));
    return bm;
}

// Gives the 0-based row a bookmark stands for, or -1. A row number alone is taken as it is when in
// range. With a record part, the row must hold that record; otherwise the rows around it are
// searched.
int TCustomMemTableEh::BookmarkRow(const TBookmark& Bookmark)
{
    if (!Active() || Bookmark.isEmpty())
        return -1;
    const int count = ViewRowCount();
    const int row = BookmarkToRecNo(Bookmark) - 1;
    BookmarkedRecord b;
    if (!ReadBookmarkedRecord(Bookmark, b))
        return row >= 0 && row < count ? row : -1;
    // An emptied table has no row to look outwards from.
    if (count == 0)
        return -1;
    if (row >= 0 && row < count && IsBookmarkedRecord(FRecordsView->GetViewRecord(row), b))
        return row;
    // Rows inserted, deleted or re-sorted since: look outwards from where it was, nearest first.
    const int from = std::clamp(row, 0, std::max(count - 1, 0));
    for (int d = 0; from - d >= 0 || from + d < count; ++d) {
        if (from - d >= 0 && IsBookmarkedRecord(FRecordsView->GetViewRecord(from - d), b))
            return from - d;
        if (d > 0 && from + d < count && IsBookmarkedRecord(FRecordsView->GetViewRecord(from + d), b))
            return from + d;
    }
    return -1;
}

TMemRecViewEh* TCustomMemTableEh::BookmarkToRec(const TBookmark& Bookmark)
{
    const int row = BookmarkRow(Bookmark);
    return row < 0 ? nullptr : ViewNodeAt(row);
}

bool TCustomMemTableEh::BookmarkValid(const TBookmark& Bookmark)
{
    return BookmarkRow(Bookmark) >= 0;
}

// Empty bookmarks sort first. Then the row number decides, then serial and address. Two row-only
// bookmarks of the same row read no record part, both parts stay zero, and they compare equal.
int TCustomMemTableEh::CompareBookmarks(const TBookmark& B1, const TBookmark& B2)
{
    const bool e1 = B1.isEmpty(), e2 = B2.isEmpty();
    if (e1 || e2)
        return e1 && e2 ? 0 : (e1 ? -1 : 1);
    const int a = BookmarkToRecNo(B1), b = BookmarkToRecNo(B2);
    if (a != b)
        return a < b ? -1 : 1;
    // the same row held by two records at different times: they are not the same bookmark
    BookmarkedRecord r1, r2;
    ReadBookmarkedRecord(B1, r1);
    ReadBookmarkedRecord(B2, r2);
    if (r1.Serial != r2.Serial)
        return r1.Serial < r2.Serial ? -1 : 1;
    return r1.Address < r2.Address ? -1 : (r1.Address > r2.Address ? 1 : 0);
}

TBookmark TCustomMemTableEh::GetBookmark()
{
    // During an instant read the bookmark is that of the row being read, not of the cursor.
    if (FInstantReadMode)
        return FInstantBuffers.back()->BufBookmarkAsTBookmark();
    return TDataSet::GetBookmark();
}

void TCustomMemTableEh::GetBookmarkData(TRecordBuffer Buffer, TBookmark& Data)
{
    Data = Buf(Buffer)->BufBookmarkAsTBookmark();
}

void TCustomMemTableEh::SetBookmarkData(TRecordBuffer Buffer, const TBookmark& Data)
{
    // Only the row number is taken into the buffer; the record part is rebuilt from MemRec when
    // asked.
    if (Data.size() >= 4)
        Buf(Buffer)->Bookmark = BookmarkToRecNo(Data);
}

TBookmarkFlag TCustomMemTableEh::GetBookmarkFlag(TRecordBuffer Buffer)
{
    return Buf(Buffer)->BookmarkFlag;
}

void TCustomMemTableEh::SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value)
{
    Buf(Buffer)->BookmarkFlag = Value;
}

void TCustomMemTableEh::InternalGotoBookmark(const TBookmark& Bookmark)
{
    // The bookmark's record is searched as BookmarkRow does, so it is found even after rows moved.
    const int row = BookmarkRow(Bookmark);
    if (row < 0)
        DatabaseError(QString::fromLatin1(DBMsg::RecordNotFound), this);
    FRecordPos = row;
    FInstantReadCurRowNum = FRecordPos;
}

void TCustomMemTableEh::InternalSetToRecord(TRecordBuffer Buffer)
{
    const int n = Buf(Buffer)->Bookmark;
    if (n == INT_MIN)
        return;   // a new record has no row yet
    // A row number out of range places the cursor at an end: with 5 rows, 9 gives 5 (after the
    // last) and 0 gives -1. FInstantReadCurRowNum then keeps its value.
    if (n < 1 || n > ViewRowCount()) {
        // the row went away meanwhile (deleted or filtered out): stand after the last one
        FRecordPos = std::min(std::max(n - 1, -1), ViewRowCount());
        return;
    }
    FRecordPos = n - 1;
    FInstantReadCurRowNum = FRecordPos;
}

// ---------------------------------------------------------------- cursor and counts

int TCustomMemTableEh::RecordCount() const
{
    CheckActive();
    // Counts the rows the view shows, after filtering.
    return const_cast<TCustomMemTableEh*>(this)->ViewRowCount();
}

int TCustomMemTableEh::RecNo() const
{
    CheckActive();
    TMTRecBuf* b = nullptr;
    if (!GetCurrentRecBuf(b) || !b)
        return -1;
    // 1-based; a new record's buffer has RecordNumber -1 and gives 0.
    return b->RecordNumber + 1;
}

void TCustomMemTableEh::SetRecNo(int Value)
{
    CheckBrowseMode();
    // An out-of-range number is ignored, with no scroll events.
    if (Value < 1 || Value > ViewRowCount())
        return;
    DoBeforeScroll();
    FRecordPos = Value - 1;
    FInstantReadCurRowNum = FRecordPos;
    Resync({});
    DoAfterScroll();
}

TUpdateStatus TCustomMemTableEh::UpdateStatus() const
{
    CheckActive();
    // Taken from the record at the current row; without a row the record is unmodified.
    const int r = RecNo();
    if (r < 1)
        return usUnmodified;
    auto* self = const_cast<TCustomMemTableEh*>(this);
    if (r > self->ViewRowCount())
        return usUnmodified;
    return self->FRecordsView->GetViewRecord(r - 1)->UpdateStatus();
}

TMemoryRecordEh* TCustomMemTableEh::Rec()
{
    TMTRecBuf* b = nullptr;
    // Null for a new record, which has no record yet.
    return GetCurrentRecBuf(b) && b ? b->MemRec : nullptr;
}

TMemRecViewEh* TCustomMemTableEh::RecView()
{
    TMTRecBuf* b = nullptr;
    return GetCurrentRecBuf(b) && b ? BufNode(b) : nullptr;
}

TUpdateErrorEh* TCustomMemTableEh::UpdateError()
{
    TMemoryRecordEh* r = Rec();
    return r ? r->UpdateError() : nullptr;
}

// Picks the buffer that holds the current values in this state. In instant reading it is the
// innermost instant buffer, unless IgnoreInstantRead asks for the dataset's own.
bool TCustomMemTableEh::GetCurrentRecBuf(TMTRecBuf*& Buffer, bool IgnoreInstantRead) const
{
    Buffer = nullptr;
    if (FInstantReadMode && !IgnoreInstantRead) {
        Buffer = FInstantBuffers.back();
        return true;
    }
    TRecordBuffer b = 0;
    switch (State()) {
    case dsBrowse:
        // An empty browsing table has no current record.
        if (IsEmpty())
            return false;
        b = ActiveBuffer();
        break;
    case dsEdit: case dsInsert: case dsNewValue: case dsOldValue: case dsCurValue:
        b = ActiveBuffer();
        break;
    case dsCalcFields: case dsInternalCalc:
        b = CalcBuffer();
        break;
    case dsFilter:
        b = TempBuffer();
        break;
    default:
        return false;
    }
    Buffer = Buf(b);
    return Buffer != nullptr;
}

// ---------------------------------------------------------------- field values

bool TCustomMemTableEh::GetFieldData(TField* Field, Variant& Value)
{
    TMTRecBuf* b = nullptr;
    if (!GetCurrentRecBuf(b)) {
        Value = Variant::Null();
        return false;
    }
    // Old and current values come from the cursor's record, not from the edit buffer, whose
    // values are those of the edit in progress.
    const TDataSetState s = State();
    // fromRecord lives only for this call and reads the record and node directly, leaving the edit
    // buffer untouched.
    TMTRecBuf fromRecord;
    // Only a posted record qualifies, and for a calculated field only a buffer with a node to read
    // from.
    if ((s == dsOldValue || s == dsCurValue) && !FInstantReadMode && b->MemRec && b->BookmarkFlag == bfCurrent
        && (Field->IsDataField() || b->RecView)) {
        fromRecord.MemRec = b->MemRec;
        fromRecord.RecView = b->RecView;
        fromRecord.UseMemRec = true;
        b = &fromRecord;
    }
    if (Field->FieldKind() == fkAggregate)
        Value = AggregateFieldValue(Field);
    else
        Value = s == dsOldValue ? b->GetOldValue(Field) : b->GetValue(Field);
    // The handler sees, and may replace, every value read.
    if (OnGetFieldValue)
        OnGetFieldValue(this, Field, Value);
    // True only when there is a value: Null and Empty both count as none.
    return !(Value.IsNull() || Value.IsEmpty());
}

void TCustomMemTableEh::SetFieldData(TField* Field, const Variant& Value)
{
    // Aggregate values are computed from the rows, never written.
    if (Field->FieldKind() == fkAggregate)
        DatabaseErrorFmt(QString::fromLatin1(DBMsg::FieldReadOnly), {Field->DisplayName()}, this);
    const TDataSetState s = State();
    // Writes in these states send no deFieldChange to controls.
    const bool quiet = s == dsCalcFields || s == dsFilter || s == dsNewValue || s == dsInternalCalc;
    // A calculated field may be written while fields are calculated or filtered without the write
    // check.
    if (Field->IsDataField() || (s != dsCalcFields && s != dsInternalCalc && s != dsFilter))
        CheckFieldWrite(Field);
    // These kinds are kept and read as loaded, but the table has no way to write them.
    const TFieldType t = Field->DataType();
    if (t == ftFmtMemo || t == ftParadoxOle || t == ftDBaseOle || t == ftTypedBinary)
        DatabaseErrorFmt(QStringLiteral("Неподдерживаемый тип (%s) для поля %s"),
                         {QString::fromLatin1(FieldTypeName(t)), Field->DisplayName()}, this);
    TMTRecBuf* b = nullptr;
    // Writes go to the dataset's buffer, never to an instant-read buffer.
    if (!GetCurrentRecBuf(b, true) || !b)
        return;
    // The value is validated before the handler may change it, so the handler's result is not
    // validated.
    Field->Validate(Value);
    Variant v = Value;
    if (OnSetFieldValue)
        OnSetFieldValue(this, Field, v);
    b->SetValue(Field, v);
    if (!quiet)
        DataEvent(deFieldChange, NativeInt(Field));
}

bool TCustomMemTableEh::GetFieldDataAsObject(TField* Field, TObject*& Value)
{
    Variant v;
    const bool r = GetFieldData(Field, v);
    // A false read leaves no object, whatever the variant held.
    Value = r ? static_cast<TObject*>(v.AsObject()) : nullptr;
    return r;
}

void TCustomMemTableEh::SetFieldDataAsObject(TField* Field, TObject* Value)
{
    SetFieldData(Field, Value ? Variant::FromObject(Value) : Variant::Null());
}

// ---------------------------------------------------------------- instant reading

void TCustomMemTableEh::InstantReadEnter(int RowNum)
{
    // Each entry pushes its own buffer, so instant reads nest; InstantReadLeave pops them in
    // reverse.
    TMTRecBuf* b = Buf(AllocRecordBuffer());
    FInstantBuffers.push_back(b);
    FInstantReadMode = true;
    const TDataSetState s = State();
    // The mode is already set, so reading the current row does not move the cursor again.
    const int cur = GetInstantReadCurRow();
    // The row under edit is read from the active buffer, so the values of the edit in progress
    // show.
    if ((s == dsEdit || s == dsInsert) && RowNum == cur && EditedRecordAtRow(RowNum)) {
        TMTRecBuf* a = Buf(ActiveBuffer());
        b->Values = a->Values;
        b->DataCount = a->DataCount;
        b->UseMemRec = a->UseMemRec;
        b->MemRec = a->MemRec;
        b->RecView = a->RecView;
        b->Bookmark = a->Bookmark;
        b->BookmarkFlag = a->BookmarkFlag;
        b->RecordNumber = a->RecordNumber;
        // A new row has no record and no stored row; IsInsertRow lets InstantReadViewRow place it.
        if (s == dsInsert) {
            b->IsInsertRow = true;
            b->MemRec = nullptr;
            b->RecView = nullptr;
            b->RecordNumber = -1;
        }
        return;
    }
    const int row = StoredRowOf(RowNum, s, cur);
    // A row out of range leaves the buffer as allocated, with all values Null.
    if (row >= 0)
        FillBufferFromRow(b, row);
}

// Only an edit can lose its row; a new record is always at the current row.
bool TCustomMemTableEh::EditedRecordAtRow(int RowNum)
{
    // A record being posted may have left its row meanwhile (moved by the order, hidden by a
    // filter): the row then holds another record.
    if (State() != dsEdit)
        return true;
    TMemoryRecordEh* edited = Buf(ActiveBuffer())->MemRec;
    return !edited || (RowNum >= 0 && RowNum < ViewRowCount() && FRecordsView->GetViewRecord(RowNum) == edited);
}

int TCustomMemTableEh::StoredRowOf(int RowNum, TDataSetState State, int CurRow)
{
    // While a record is inserted, the rows after it are one further down than the view's.
    const int row = State == dsInsert && RowNum > CurRow ? RowNum - 1 : RowNum;
    return row >= 0 && row < ViewRowCount() ? row : -1;
}

TMemoryRecordEh* TCustomMemTableEh::InstantReadRecordAt(int RowNum)
{
    // The current row as entering reads it, without settling the cursor again.
    const TDataSetState s = State();
    // The row saved by the last cursor move, read without UpdateCursorPos.
    const int cur = FInstantReadCurRowNum;
    if ((s == dsEdit || s == dsInsert) && RowNum == cur && EditedRecordAtRow(RowNum))
        return s == dsInsert ? nullptr : Buf(ActiveBuffer())->MemRec;
    const int row = StoredRowOf(RowNum, s, cur);
    return row >= 0 ? FRecordsView->GetViewRecord(row) : nullptr;
}

void TCustomMemTableEh::InstantReadRecords(std::vector<TMemoryRecordEh*>& Recs)
{
    const TDataSetState s = State();
    // In the edit states and in a tree, each row is mapped as InstantReadRecordAt maps it; the new
    // row's entry is null.
    if (s == dsEdit || s == dsInsert || FRecordsView->ViewAsTreeList()) {
        Recs.resize(size_t(std::max(InstantReadRowCount(), 0)));
        for (size_t row = 0; row < Recs.size(); ++row)
            Recs[row] = InstantReadRecordAt(int(row));
        return;
    }
    FRecordsView->ViewRecords(Recs);
}

void TCustomMemTableEh::InstantReadLeave()
{
    // A leave without an enter is an error rather than a pop from an empty stack.
    if (FInstantBuffers.empty())
        throw Exception(QStringLiteral("TCustomMemTableEh not in instant read mode."));
    TRecordBuffer h = reinterpret_cast<TRecordBuffer>(FInstantBuffers.back());
    FInstantBuffers.pop_back();
    FreeRecordBuffer(h);
    // Still in instant reading while outer entries remain.
    FInstantReadMode = !FInstantBuffers.empty();
}

int TCustomMemTableEh::GetInstantReadCurRow()
{
    // Outside instant reading the cursor position is brought up to date first.
    if (Active() && !FInstantReadMode)
        UpdateCursorPos();
    return FInstantReadCurRowNum;
}

int TCustomMemTableEh::InstantReadIndexOfBookmark(const TBookmark& Bookmark)
{
    return BookmarkRow(Bookmark);
}

int TCustomMemTableEh::InstantReadRowCount()
{
    // While the view is updating the cursor is not synced; the count includes a row being
    // inserted.
    if (FRecordsViewUpdating == 0 && Active() && !FInstantReadMode)
        UpdateCursorPos();
    return ViewRowCount() + (State() == dsInsert ? 1 : 0);
}

// Gives the view row of the row being read. During an insert at 3, the new row gives 3, stored row
// 3 gives 4 and stored row 2 gives 2.
int TCustomMemTableEh::InstantReadViewRow()
{
    if (!FInstantReadMode)
        return GetInstantReadCurRow();
    TMTRecBuf* b = FInstantBuffers.back();
    if (State() == dsInsert) {
        const int cur = FInstantReadCurRowNum;
        if (b->IsInsertRow)
            return cur;
        return b->RecordNumber >= cur ? b->RecordNumber + 1 : b->RecordNumber;
    }
    return b->RecordNumber;
}

TMemoryRecordEh* TCustomMemTableEh::GetRec()
{
    CheckActive();
    return Rec();
}

// ---------------------------------------------------------------- tree state of the current row

bool TCustomMemTableEh::GetViewAsTreeList()
{
    return FRecordsView->ViewAsTreeList();
}

bool TCustomMemTableEh::GetTreeNodeExpanded()
{
    CheckActive();
    TMemRecViewEh* n = RecView();
    return n && n->NodeExpanded();
}

bool TCustomMemTableEh::GetTreeNodeHasVisibleChildren()
{
    CheckActive();
    TMemRecViewEh* n = RecView();
    return n && n->NodeHasVisibleChildren();
}

int TCustomMemTableEh::GetTreeNodeLevel()
{
    CheckActive();
    TMemRecViewEh* n = RecView();
    return n ? n->NodeLevel() : -1;
}

int TCustomMemTableEh::GetPrevTreeNodeLevel()
{
    CheckActive();
    // The previous row is r - 2 in 0-based terms; the first row has none.
    const int r = RecNo();
    if (!FRecordsView->ViewAsTreeList() || r <= 1)
        return -1;
    return ViewNodeAt(r - 2)->NodeLevel();
}

int TCustomMemTableEh::GetNextTreeNodeLevel()
{
    CheckActive();
    const int r = RecNo();
    // The next row's 0-based index is r itself; the last row has none.
    if (!FRecordsView->ViewAsTreeList() || r >= ViewRowCount())
        return -1;
    return ViewNodeAt(r)->NodeLevel();
}

bool TCustomMemTableEh::TreeNodeAncestorHasNextSibling(int Level)
{
    CheckActive();
    TMemRecViewEh* n = RecView();
    if (Level <= 0 || !n)
        return false;
    // Climbs to the current row's ancestor at Level, then looks for a visible sibling after it.
    while (n && n->NodeLevel() > Level)
        n = n->NodeParent();
    if (!n)
        return false;
    TMemRecViewEh* p = n->NodeParent();
    if (!p)
        return false;
    for (int i = n->NodeIndex() + 1; i < p->NodesCount(); ++i)
        if (p->NodeItems(i)->NodeVisible())
            return true;
    return false;
}

int TCustomMemTableEh::SetTreeNodeExpandedAtRow(int RowNum, bool Value)
{
    CheckActive();
    TMemRecViewEh* cur = RecView();
    TMemRecViewEh* node = nullptr;
    {
        // The node of RowNum is read through an instant read, leaving the cursor where it is.
        TInstantReadGuardEh g(this, RowNum);
        node = RecView();
    }
    if (!node)
        return -1;
    {
        // The node changes quietly; the visible rows are rebuilt once afterwards.
        TRestoreGuard<bool> quiet(FTreeRowsQuiet, true);
        node->SetNodeExpanded(Value);
    }
    FRecordsView->MemoryTreeList()->BuildVisibleItems();
    int result = -1;
    // A collapse can hide the current row: the cursor then moves to its nearest visible ancestor
    // (not above level 1), and that ancestor's 1-based row is returned; otherwise -1.
    if (cur && FRecordsView->IndexOf(cur->Rec()) < 0) {
        TMemRecViewEh* a = cur;
        while (a && FRecordsView->IndexOf(a->Rec()) < 0 && a->NodeLevel() > 1)
            a = a->NodeParent();
        if (a && a->Rec()) {
            const int row = FRecordsView->IndexOf(a->Rec());
            if (row >= 0) {
                result = row + 1;
                FRecordPos = row;
            }
        }
    } else if (cur) {
        FRecordPos = FRecordsView->IndexOf(cur->Rec());
    }
    // Receivers are told the view changed before the buffers are filled again.
    NotifyEventReceivers(-1, mtViewDataChangedEh, -1);
    Resync({});
    DoAfterScroll();
    return result;
}

bool TCustomMemTableEh::GotoRec(TMemoryRecordEh* ARec)
{
    CheckActive();
    const int n = ViewRowCount();
    // A linear search over the view; a record not shown gives false without moving.
    for (int i = 0; i < n; ++i)
        if (FRecordsView->GetViewRecord(i) == ARec) {
            SetRecNo(i + 1);
            return true;
        }
    return false;
}

namespace {

// A sum of doubles runs in a plain double (held) and is written to its variant only when
// something else comes, or at the end: the same additions in the same order.
struct RunningSumEh {
    explicit RunningSumEh(Variant& ASum) : Sum(ASum) {}
    Variant& Sum;
    double Held = 0;
    bool Holding = false;

    void WriteHeld()
    {
        if (Holding)
            Sum = Variant(Held);
        Holding = false;
    }
    void Add(const Variant& V)
    {
        // Doubles added as the variant arithmetic adds them, without its dispatch; anything
        // else (and an overflow) takes that arithmetic.
        double d = 0;
        // The held path goes on only while both sides are doubles and the sum stays finite.
        if ((Holding || Sum.VarType() == varDouble) && V.VarType() == varDouble &&
            std::isfinite(d = (Holding ? Held : Sum.AsDouble()) + V.AsDouble())) {
            Held = d;
            Holding = true;
        } else {
            WriteHeld();
            Sum = Sum.IsNull() ? V : Sum + V;
        }
    }
};

// The values a range aggregate takes for numbers, by the value's own type whatever its field's:
// those of every number type, and dates, which are compared but never summed.
bool AggregatedNumber(TVarType Type)
{
    // Dates count as numbers here; the callers exclude them from sums.
    switch (Type) {
    case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency: case varDate:
    case varShortInt: case varByte: case varWord: case varLongWord: case varInt64: case varFMTBcd:
        return true;
    default:
        return false;
    }
}

// Rows From..To (from 1) of the view, each record handed to Visit. A flat view is read in
// order from its blocks rather than row by row through its index.
template <class F>
void EachViewRecord(TRecordsViewEh& View, int From, int To, int Count, F&& Visit)
{
    std::vector<TMemoryRecordEh*> recs;
    // The whole list is read only for a flat view and a range of more than 64 rows covering over
    // half of them: rows 1..100 of 150 qualify. A list shorter than To falls back to reading rows
    // one by one.
    bool byList = !View.ViewAsTreeList() && To - From > 64 && 2 * (To - From + 1) > Count;
    if (byList) {
        View.ViewRecords(recs);
        byList = recs.size() >= size_t(To);
    }
    for (int row = From; row <= To; ++row)
        Visit(byList ? recs[size_t(row - 1)] : View.GetViewRecord(row - 1));
}

}  // namespace

void TCustomMemTableEh::GetSumsOfFields(const QStringList& FieldNames, std::vector<Variant>& Sums)
{
    // Each name has a sum, Null for an unknown field or a table with no rows.
    Sums.assign(size_t(FieldNames.size()), Variant::Null());
    if (!Active())
        return;
    struct Field {
        int Index;
        RunningSumEh Run;
    };
    std::vector<Field> fields;
    for (qsizetype i = 0; i < FieldNames.size(); ++i) {
        if (TMTDataFieldEh* df = FMemData->DataStruct()->FindField(FieldNames[i]))
            fields.push_back({df->Index(), RunningSumEh(Sums[size_t(i)])});
    }
    const int count = ViewRowCount();
    if (fields.empty() || count < 1)
        return;
    EachViewRecord(*FRecordsView, 1, count, count, [&](TMemoryRecordEh* rec) {
        for (Field& f : fields) {
            // Only numbers other than dates are summed.
            const Variant& v = rec->ValueRef(f.Index);
            if (const TVarType t = v.VarType(); t != varDate && AggregatedNumber(t))
                f.Run.Add(v);
        }
    });
    // Sums still held as doubles are written out at the end.
    for (Field& f : fields)
        f.Run.WriteHeld();
}

namespace {

// Sum, count, average, minimum and maximum of one field over the records Walk hands to its
// visitor.
template <class W>
void AggregateRecordsEh(TMTDataFieldEh* Field, TAggrResultArr& R, TAggrFunctionsEh AggrFuncs, W&& Walk)
{
    // Nulls and empties are skipped entirely. Any other value counts when Count or Avg is asked;
    // only numbers go on. Example: 2, 4 and Null with Sum and Avg give count 2, sum 6, average 3.
    const int fi = Field->Index();
    int cnt = 0;
    RunningSumEh sum(R[agfSumEh]);
    Walk([&](TMemoryRecordEh* rec) {
        const Variant& v = rec->ValueRef(fi);
        if (v.IsNull() || v.IsEmpty())
            return;
        if (AggrFuncs.Contains(agfCountEh) || AggrFuncs.Contains(agfAvg))
            ++cnt;
        const TVarType t = v.VarType();
        if (!AggregatedNumber(t))
            return;
        if ((AggrFuncs.Contains(agfSumEh) || AggrFuncs.Contains(agfAvg)) && t != varDate)
            sum.Add(v);
        // Minimum and maximum include dates, compared by CompareValuesEh.
        if (AggrFuncs.Contains(agfMin) && (R[agfMin].IsNull() || CompareValuesEh(R[agfMin], v) > 0))
            R[agfMin] = v;
        if (AggrFuncs.Contains(agfMax) && (R[agfMax].IsNull() || CompareValuesEh(R[agfMax], v) < 0))
            R[agfMax] = v;
    });
    sum.WriteHeld();
    // Count is always written: 0 when it was not asked for.
    R[agfCountEh] = Variant(cnt);
    if (AggrFuncs.Contains(agfAvg) && !R[agfSumEh].IsNull() && cnt > 0)
        R[agfAvg] = R[agfSumEh] / Variant(cnt);
}

// The empty result is what a caller gets back for a closed table, a bad range or an unknown field.
void ClearAggregatesEh(TAggrResultArr& R)
{
    R[agfSumEh] = Variant::Null();
    R[agfCountEh] = Variant(0);
    R[agfAvg] = Variant::Null();
    R[agfMin] = Variant::Null();
    R[agfMax] = Variant::Null();
}

}  // namespace

void TCustomMemTableEh::GetAggregatedValuesForRange(const TBookmark& FromBM, const TBookmark& ToBM,
                                                    const QString& FieldName, TAggrResultArr& R,
                                                    TAggrFunctionsEh AggrFuncs)
{
    // The results are cleared first, so every early return leaves the empty result.
    ClearAggregatesEh(R);
    if (!Active())
        return;
    const int count = ViewRowCount();
    int from = 1, to = count;
    // Only the bookmarks' row numbers are read, 1-based, not their record parts. An empty bookmark
    // means the first or last row; one out of range gives the empty result.
    if (!FromBM.isEmpty()) {
        from = BookmarkToRecNo(FromBM);
        if (from < 1 || from > count)
            return;
    }
    if (!ToBM.isEmpty()) {
        to = BookmarkToRecNo(ToBM);
        if (to < 1 || to > count)
            return;
    }
    // A row count alone needs no records: rows 3 to 7 give 5.
    if (FieldName.isEmpty() && AggrFuncs == TAggrFunctionsEh{agfCountEh}) {
        R[agfCountEh] = Variant(to - from + 1);
        return;
    }
    if (TMTDataFieldEh* df = FMemData->DataStruct()->FindField(FieldName))
        AggregateRecordsEh(df, R, AggrFuncs, [&](auto&& Visit) { EachViewRecord(*FRecordsView, from, to, count, Visit); });
}

void TCustomMemTableEh::GetAggregatedValuesForRows(const std::vector<int>& Rows, const QString& FieldName,
                                                   TAggrResultArr& R, TAggrFunctionsEh AggrFuncs)
{
    ClearAggregatesEh(R);
    if (!Active())
        return;
    TMTDataFieldEh* df = FMemData->DataStruct()->FindField(FieldName);
    if (!df)
        return;
    const int count = ViewRowCount();
    // Rows are 0-based here; those out of range are skipped, and a row listed twice counts twice.
    AggregateRecordsEh(df, R, AggrFuncs, [&](auto&& Visit) {
        for (int row : Rows)
            if (row >= 0 && row < count)
                Visit(FRecordsView->GetViewRecord(row));
    });
}

void TCustomMemTableEh::RegisterEventReceiver(TComponent* Receiver)
{
    if (!Receiver)
        return;
    // A receiver is listed once; the free notice lets Notification unregister it when it goes.
    if (std::find(FEventReceivers.begin(), FEventReceivers.end(), Receiver) == FEventReceivers.end())
        FEventReceivers.push_back(Receiver);
    Receiver->FreeNotification(this);
}

void TCustomMemTableEh::UnregisterEventReceiver(TComponent* Receiver)
{
    const auto it = std::find(FEventReceivers.begin(), FEventReceivers.end(), Receiver);
    if (it != FEventReceivers.end())
        FEventReceivers.erase(it);
}

quint64 TCustomMemTableEh::RecordsDataVersion()
{
    // 0 when there is no store to ask.
    return FMemData ? FMemData->RecordsList()->DataVersion() : 0;
}

quint64 TCustomMemTableEh::CalculatedValuesVersion()
{
    // A looked-up value follows another dataset, which tells this one nothing.
    if (!FRecordsView || FRecordsView->ViewAsTreeList())
        return 0;
    for (TField* f : Fields()->List())
        if (f->FieldKind() == fkLookup)
            return 0;
    return FRecordsView->CalcValuesVersion();
}

const std::vector<int>* TCustomMemTableEh::LastSortFrom()
{
    if (!FMemData || FMemData->RecordsList()->LastOrderFrom().empty())
        return nullptr;
    // Points into the record list; null when its last order is empty.
    return &FMemData->RecordsList()->LastOrderFrom();
}

// ---------------------------------------------------------------- TMemTableEh

DOV_PUBLISHED(TMemTableEh)
{
    // Registers the published properties with their defaults; FieldDefs and IndexDefs are stored
    // only when IsFieldDefsStored allows.
    P.Prop("Active", &TMemTableEh::Active, &TMemTableEh::SetActive).Default(false);
    P.Prop("AutoCalcFields", &TMemTableEh::AutoCalcFields, &TMemTableEh::SetAutoCalcFields).Default(true);
    P.Prop("AggregatesActive", &TMemTableEh::AggregatesActive, &TMemTableEh::SetAggregatesActive).Default(false);
    P.Prop("AutoIncrement", &TMemTableEh::AutoIncrement);
    P.Prop("CachedUpdates", &TMemTableEh::CachedUpdates, &TMemTableEh::SetCachedUpdates).Default(false);
    P.Prop("DataDriver", &TMemTableEh::GetDataDriverProp, &TMemTableEh::SetDataDriver);
    P.Prop("DetailFields", &TMemTableEh::DetailFields, &TMemTableEh::SetDetailFields);
    P.Prop("ExternalMemData", &TMemTableEh::ExternalMemData, &TMemTableEh::SetExternalMemData);
    P.Prop("FieldDefs", &TMemTableEh::FieldDefsProp).Stored(&TMemTableEh::IsFieldDefsStored);
    P.Prop("FetchAllOnOpen", &TMemTableEh::FetchAllOnOpen, &TMemTableEh::SetFetchAllOnOpen).Default(false);
    P.Prop("Filter", &TMemTableEh::Filter, &TMemTableEh::SetFilter);
    P.Prop("Filtered", &TMemTableEh::Filtered, &TMemTableEh::SetFiltered).Default(false);
    P.Prop("MasterDetailSide", &TMemTableEh::MasterDetailSide, &TMemTableEh::SetMasterDetailSide).Default(mdsOnSelfEh);
    P.Prop("MasterFields", &TMemTableEh::MasterFields, &TMemTableEh::SetMasterFields);
    P.Prop("MasterSource", &TMemTableEh::MasterSource, &TMemTableEh::SetMasterSource);
    P.Prop("IndexDefs", &TMemTableEh::IndexDefsProp).Stored(&TMemTableEh::IsFieldDefsStored);
    P.Prop("Options", &TMemTableEh::Options, &TMemTableEh::SetOptions).Default(TMemTableOptionsEh{});
    P.Prop("Params", &TMemTableEh::Params);
    P.Prop("ReadOnly", &TMemTableEh::ReadOnly, &TMemTableEh::SetReadOnly).Default(false);
    P.Prop("SortOrder", &TMemTableEh::SortOrder, &TMemTableEh::SetSortOrder);
    P.Prop("StoreDefs", &TMemTableEh::StoreDefs, &TMemTableEh::SetStoreDefs).Default(false);
    P.Prop("TreeList", &TMemTableEh::TreeList);
    P.Event("AfterCancel", &TMemTableEh::AfterCancel);
    P.Event("AfterClose", &TMemTableEh::AfterClose);
    P.Event("AfterDelete", &TMemTableEh::AfterDelete);
    P.Event("AfterEdit", &TMemTableEh::AfterEdit);
    P.Event("AfterInsert", &TMemTableEh::AfterInsert);
    P.Event("AfterOpen", &TMemTableEh::AfterOpen);
    P.Event("AfterPost", &TMemTableEh::AfterPost);
    P.Event("AfterRefresh", &TMemTableEh::AfterRefresh);
    P.Event("AfterScroll", &TMemTableEh::AfterScroll);
    P.Event("BeforeCancel", &TMemTableEh::BeforeCancel);
    P.Event("BeforeClose", &TMemTableEh::BeforeClose);
    P.Event("BeforeDelete", &TMemTableEh::BeforeDelete);
    P.Event("BeforeEdit", &TMemTableEh::BeforeEdit);
    P.Event("BeforeInsert", &TMemTableEh::BeforeInsert);
    P.Event("BeforeOpen", &TMemTableEh::BeforeOpen);
    P.Event("BeforePost", &TMemTableEh::BeforePost);
    P.Event("BeforeRefresh", &TMemTableEh::BeforeRefresh);
    P.Event("BeforeScroll", &TMemTableEh::BeforeScroll);
    P.Event("OnCalcFields", &TMemTableEh::OnCalcFields);
    P.Event("OnDeleteError", &TMemTableEh::OnDeleteError);
    P.Event("OnEditError", &TMemTableEh::OnEditError);
    // OnFilterRecord is a property with a setter rather than a plain event, so assigning it goes
    // through SetOnFilterRecord.
    P.Prop("OnFilterRecord", &TMemTableEh::OnFilterRecord, &TMemTableEh::SetOnFilterRecord);
    P.Event("OnGetFieldValue", &TMemTableEh::OnGetFieldValue);
    P.Event("OnNewRecord", &TMemTableEh::OnNewRecord);
    P.Event("OnPostError", &TMemTableEh::OnPostError);
    P.Event("OnSetFieldValue", &TMemTableEh::OnSetFieldValue);
}
