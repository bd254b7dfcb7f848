// The in-memory table: fetching from the data driver on demand, insert, edit, post, cancel and
// delete on the memory records, and writing changes through the driver.
#include "MemTableEh.h"

#include "DataDriverEh.h"
#include "platform/rtl/Guards.h"

#include <algorithm>

int TCustomMemTableEh::FetchFromDriver(int Count)
{
    if (!FDataDriver)
        return 0;
    FFilterError = nullptr;
    const int before = ViewRowCount();
    int n = FDataDriver->ReadData(FInternMemTableData.get(), Count);
    // records the view filters out do not count
    while (Count > 0 && !FDataDriver->ProviderEOF() && ViewRowCount() < before + Count)
        n += FDataDriver->ReadData(FInternMemTableData.get(), 1);
    RaiseFilterError();
    return n;
}

int TCustomMemTableEh::ViewFetchRecords(int Count)
{
    return FetchFromDriver(Count);
}

int TCustomMemTableEh::FetchRecords(int Count)
{
    if (!Active())
        return 0;
    BeginViewUpdate();
    int n = 0;
    auto endUpdate = Finally([&] { EndViewUpdate(n > 0); });
    n = FMemData->FetchRecords(Count);
    return n;
}

int TCustomMemTableEh::ApplyUpdatesToDriver(TMemTableDataEh* Store, int)
{
    if (FDataDriver)
        return FDataDriver->ApplyUpdates(Store);
    FRecordsView->MergeChangeLog();
    return 0;
}

void TCustomMemTableEh::ViewApplyUpdates(TMemTableDataEh* Store)
{
    ApplyUpdatesToDriver(Store, -1);
}

int TCustomMemTableEh::ApplyUpdates(int MaxErrors)
{
    CheckActive();
    const int n = ApplyUpdatesToDriver(FInternMemTableData.get(), MaxErrors);
    UpdateCursorPos();
    Resync({});
    return n;
}

void TCustomMemTableEh::CancelUpdates()
{
    FRecordsView->CancelUpdates();
    if (Active())
        Resync({});
}

void TCustomMemTableEh::MergeChangeLog()
{
    FRecordsView->MergeChangeLog();
}

void TCustomMemTableEh::RevertRecord()
{
    Cancel();
    CheckBrowseMode();
    if (IsEmpty())
        throw Exception(QStringLiteral("There are no records."));
    if (!FRecordsView->ViewAsTreeList())
        FRecordsView->RevertRecord(RecNo() - 1);
    Resync({});
}

void TCustomMemTableEh::RefreshRecord()
{
    CheckActive();
    if (FDataDriver && ViewRowCount() > 0) {
        UpdateCursorPos();
        if (FRecordPos >= 0 && FRecordPos < ViewRowCount()) {
            // The driver writes the values it reads again in place; the indexes learn of a key
            // that changed on the way as they learn of an edit.
            TMemoryRecordEh* rec = FRecordsView->GetViewRecord(FRecordPos);
            TMTIndexesEh* indexes = rec->RecordsList()->Indexes();
            indexes->Notify(rec, rec->Index(), rlnRecChangingEh);
            // also after a read that failed half-way: the values it wrote stay
            auto told = Finally([&] { indexes->Notify(rec, rec->Index(), rlnRecChangedEh); });
            FDataDriver->RefreshRecord(rec);
        }
    }
    Resync({});
}

void TCustomMemTableEh::CopyBufferToRecord(TMTRecBuf* Buffer, TMemoryRecordEh* R)
{
    if (State() == dsFilter)
        DatabaseError(QString::fromLatin1(DBMsg::NotEditing), this);
    for (TField* f : Fields()->List()) {
        if (f->FieldKind() != fkData)
            continue;
        const int i = f->FieldNo() - 1;
        if (i >= 0 && size_t(i) < R->Data().size())
            R->SetDataValue(i, dvvValueEh, Buffer->GetValue(f));
    }
}

void TCustomMemTableEh::InternalInsert()
{
    if (Eof()) {
        if (FDataDriver && !FDataDriver->ProviderEOF()) {
            Resync({});
            throw Exception(QStringLiteral("Attempt to append a record before all records have been read from DataDriver."));
        }
        FInstantReadCurRowNum = ViewRowCount();
        return;
    }
    // the row the new record goes in before, followed like an edited record
    FEditRec = FRecordPos >= 0 && FRecordPos < ViewRowCount() ? FRecordsView->GetViewRecord(FRecordPos) : nullptr;
    FEditRecHash = FEditRec ? FEditRec->HashCode() : 0;
    FEditRecGone = false;
}

void TCustomMemTableEh::DoOnNewRecord()
{
    for (TField* f : Fields()->List())
        if (!f->DefaultExpression().isEmpty() && f->CanModify())
            f->SetAsString(f->DefaultExpression());
    AssignMasterValuesToNewRecord();
    TDataSet::DoOnNewRecord();
}

void TCustomMemTableEh::InternalPost()
{
    FFilterError = nullptr;
    {
        BeginViewUpdate();
        auto endUpdate = Finally([this] { EndViewUpdate(false); });
        TDataSet::InternalPost();   // required fields
        if (State() == dsEdit) {
            // A record whose post the driver refused may have moved in the view or left it
            // since: the edit still belongs to it.
            TMemoryRecordEh* r = RefusedEditRecord();
            if (!r && FEditRecGone)
                // deleted through another table showing the same records: never another one
                DatabaseError(QString::fromLatin1(DBMsg::RecordNotFound), this);
            if (!r)
                r = FEditRec ? FEditRec : FRecordsView->GetViewRecord(FRecordPos);
            FRefusedEditRec = nullptr;
            r->Edit();
            CopyBufferToRecord(Buf(ActiveBuffer()), r);
            {
                // Without cached updates the records list hands the change to the driver
                // here; one it refuses stays posted in memory with its change logged.
                auto refused = OnFailure([&] {
                    if (!CachedUpdates() && r->EditState() == resBrowseEh && r->UpdateStatus() == usModified)
                        FRefusedEditRec = r;
                });
                r->Post();
            }
            FEditRec = nullptr;
            const int pos = FRecordsView->IndexOf(r);
            if (pos >= 0)
                FRecordPos = pos;
            else if (FRecordPos >= ViewRowCount())
                FRecordPos = ViewRowCount() - 1;
        } else {
            InternalAddRecord(ActiveBuffer(), Eof());
            FEditRec = nullptr;
        }
    }
    RaiseFilterError();
}

void TCustomMemTableEh::InternalAddRecord(TRecordBuffer Buffer, bool Append)
{
    TNewRecordEh owned(FRecordsView->NewRecord());
    TMemoryRecordEh* r = owned.get();
    CopyBufferToRecord(Buf(Buffer), r);
    if (Append)
        FRecordsView->AddRecord(r);
    else   // other tables may have taken rows away meanwhile
        FRecordsView->InsertRecord(std::clamp(FRecordPos, 0, ViewRowCount()), r);
    owned.release();   // the records list owns it now
    ApplyNewTreeNodeState(Buf(Buffer), r);
    const int pos = FRecordsView->IndexOf(r);
    if (pos >= 0)
        FRecordPos = pos;
}

void TCustomMemTableEh::InternalDelete()
{
    BeginViewUpdate();
    auto endUpdate = Finally([this] { EndViewUpdate(false); });
    FRecordsView->DeleteRecord(FRecordPos);
    if (FRecordPos >= ViewRowCount())
        FRecordPos = ViewRowCount() - 1;
}

TMemoryRecordEh* TCustomMemTableEh::RefusedEditRecord() const
{
    // Known by its place in the change log, where it stays until posted or cancelled.
    if (!FRefusedEditRec)
        return nullptr;
    const std::vector<TMemoryRecordEh*>& delta = FMemData->RecordsList()->DeltaList();
    return std::find(delta.begin(), delta.end(), FRefusedEditRec) != delta.end() ? FRefusedEditRec : nullptr;
}

void TCustomMemTableEh::InternalCancel()
{
    FRefusedEditRec = nullptr;
    ++FEditsDropped;
    {
        BeginViewUpdate();
        auto endUpdate = Finally([this] { EndViewUpdate(false); });
        TMemoryRecordEh* r = nullptr;
        if (State() == dsEdit && !FEditRecGone)
            r = FEditRec ? FEditRec
                : FRecordPos >= 0 && FRecordPos < ViewRowCount() ? FRecordsView->GetViewRecord(FRecordPos) : nullptr;
        FEditRec = nullptr;
        FEditRecGone = false;
        if (r && r->EditState() == resEditEh)
            r->Cancel();
        if (!CachedUpdates() && HasCachedChanges())
            FRecordsView->CancelUpdates();
    }
    if (State() == dsEdit) {
        TMTRecBuf* b = Buf(ActiveBuffer());
        if (b && b->MemRec)
            b->UseMemRec = true;
    }
}

void TCustomMemTableEh::InternalEdit()
{
    TMTRecBuf* b = Buf(ActiveBuffer());
    FEditRec = b && b->MemRec ? b->MemRec
               : FRecordPos >= 0 && FRecordPos < ViewRowCount() ? FRecordsView->GetViewRecord(FRecordPos) : nullptr;
    FEditRecHash = FEditRec ? FEditRec->HashCode() : 0;
    FEditRecGone = false;
}

TMemoryRecordEh* TCustomMemTableEh::LiveEditedRecord() const
{
    // Only an address still in the list is read; one reused by a newer record has another number.
    if (!FEditRec)
        return nullptr;
    const std::vector<TMemoryRecordEh*>& all = FMemData->RecordsList()->Records();
    if (std::find(all.begin(), all.end(), FEditRec) == all.end() || FEditRec->HashCode() != FEditRecHash)
        return nullptr;
    return FEditRec;
}

void TCustomMemTableEh::EditedRecordGone(bool Readable)
{
    // Buffers that read through to it keep what they showed, and never read it again.
    for (int i = 0; i <= BufferCount(); ++i)
        if (TMTRecBuf* b = Buf(Buffers(i)); b && b->MemRec == FEditRec) {
            b->TakeValues(Readable);
            b->MemRec = nullptr;
            b->RecView = nullptr;
        }
    FEditRec = nullptr;
    FEditRecGone = State() == dsEdit;
}

void TCustomMemTableEh::WatchEditedRecord(TMemoryRecordEh* MemRec, int, TRecordsListNotification Action)
{
    if (!FEditRec || (State() != dsEdit && State() != dsInsert))
        return;
    if ((Action == rlnRecDeletingEh || Action == rlnRecMarkingForDelEh) && MemRec == FEditRec)
        EditedRecordGone(true);
    else if (Action == rlnListChangedEh && !LiveEditedRecord())
        EditedRecordGone(false);
}

void TCustomMemTableEh::FollowPendingRow(int Index, TRecordsListNotification Action)
{
    // Only changes made elsewhere: the table's own post and delete place the cursor themselves.
    if (FRecordsViewUpdating > 0)
        return;
    if (State() == dsEdit) {
        const int pos = FEditRec ? FRecordsView->IndexOf(FEditRec) : -1;
        if (pos < 0) {
            FRecordPos = std::min(FRecordPos, ViewRowCount() - 1);
            return;
        }
        FRecordPos = pos;
        FInstantReadCurRowNum = pos;
        // the cursor is brought up to date from it before a cancel
        if (TMTRecBuf* b = Buf(ActiveBuffer())) {
            b->Bookmark = pos + 1;
            b->RecordNumber = pos;
        }
    } else if (State() == dsInsert && !Eof()) {
        // The new record goes in before the record it was inserted at, wherever that is now;
        // when that one is gone, where its row went.
        const int pos = FEditRec ? FRecordsView->IndexOf(FEditRec) : -1;
        if (pos >= 0)
            FRecordPos = pos;
        else if (Action == rlnRecAddedEh && Index < FRecordPos)
            ++FRecordPos;
        else if (Action == rlnRecDeletedEh && Index < FRecordPos)
            --FRecordPos;
        FRecordPos = std::clamp(FRecordPos, 0, ViewRowCount());
        FInstantReadCurRowNum = FRecordPos;
    }
}

void TCustomMemTableEh::InternalRefresh()
{
    TDisableControlsGuard controls(this);
    // Refresh stays on its record, found again in the view; one that is gone (hidden now, or
    // read anew from the driver) leaves the cursor on the row where it stood.
    const int row = FRecordPos;
    const int activeRecord = FActiveRecord;
    TMemoryRecordEh* const current =
        !FDataDriver && row >= 0 && row < ViewRowCount() ? FRecordsView->GetViewRecord(row) : nullptr;
    if (FDataDriver) {
        if (MasterSource() && FMasterDetailSide != mdsOnSelfEh) {
            // The provider runs anew with the current master's values, which may not be those
            // it ran with last; what was read for other master values goes with the records,
            // so each is asked for again when its master is visited.
            if (FMasterDetailSide == mdsOnSelfAfterProviderEh)
                FMasterValList.Clear();
            FDataDriver->ConsumerClosed(this);
            if (FDataSetReader)
                FDataSetReader->RemoveFreeNotification(this);
            FDataSetReader = nullptr;
            SetReaderParamsFromMaster();
        } else {
            FDataDriver->RefreshReader();
        }
        FDataSetReader = FDataDriver->GetDataReader();
        if (FDataSetReader)
            FDataSetReader->FreeNotification(this);
        BeginViewUpdate();
        auto endUpdate = Finally([this] { EndViewUpdate(false); });
        FMemData->RecordsList()->Clear();
        FMemData->AutoIncrement()->Reset();
        FRecordPos = -1;
        FInstantReadCurRowNum = -1;
        FetchFromDriver(FFetchAllOnOpen ? -1 : 1);
    }
    RefilterView();
    if (row < 0)
        return;
    int at = current ? FRecordsView->IndexOf(current) : -1;
    if (at < 0) {
        if (FDataDriver && ViewRowCount() <= row) {
            BeginViewUpdate();
            auto endUpdate = Finally([this] { EndViewUpdate(false); });
            FetchFromDriver(row + 1 - ViewRowCount());
        }
        at = std::min(row, ViewRowCount() - 1);
    }
    if (at < 0)
        return;
    // the framework reads the buffers around it, the record keeping its place in the window
    FRecordPos = at;
    FInstantReadCurRowNum = at;
    FActiveRecord = activeRecord;
}
