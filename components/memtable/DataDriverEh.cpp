// Data drivers: reading a provider dataset into a record store and writing the store's changes
// back to it.
#include "DataDriverEh.h"

#include "MemTableEh.h"
#include "platform/db/RecordNotFound.h"
#include "platform/rtl/Guards.h"

#include <typeinfo>

// Decides by the order of TFieldType. The range ftUnknown..ftAutoInc, the six listed types and the
// range ftVariant..ftExtended qualify. UpdateKeyFields uses this to pick default key fields.
bool IsKeyCapableFieldTypeEh(TFieldType t)
{
    if (t >= ftUnknown && t <= ftAutoInc)
        return true;
    switch (t) {
    case ftFixedChar: case ftWideString: case ftLargeint: case ftADT: case ftArray: case ftReference:
        return true;
    default:
        return t >= ftVariant && t <= ftExtended;
    }
}

DOV_PUBLISHED(TDataDriverEh) {}

DOV_PUBLISHED(TDataSetDriverEh)
{
    P.Prop("KeyFields", &TDataSetDriverEh::KeyFields, &TDataSetDriverEh::SetKeyFields);
    P.Prop("ProviderDataSet", &TDataSetDriverEh::ProviderDataSet, &TDataSetDriverEh::SetProviderDataSet);
    // ResolveToDataSet defaults to true, so DefaultUpdateRecord writes changes into the provider
    // unless it is turned off.
    P.Prop("ResolveToDataSet", &TDataSetDriverEh::ResolveToDataSet, &TDataSetDriverEh::SetResolveToDataSet).Default(true);
    P.Event("OnAssignFieldValue", &TDataSetDriverEh::OnAssignFieldValue);
    P.Event("OnBuildDataStruct", &TDataSetDriverEh::OnBuildDataStruct);
    P.Event("OnProduceDataReader", &TDataSetDriverEh::OnProduceDataReader);
    P.Event("OnReadRecord", &TDataSetDriverEh::OnReadRecord);
    P.Event("OnRefreshRecord", &TDataSetDriverEh::OnRefreshRecord);
    P.Event("OnUpdateError", &TDataSetDriverEh::OnUpdateError);
    P.Event("OnUpdateRecord", &TDataSetDriverEh::OnUpdateRecord);
}

TDataDriverEh::TDataDriverEh(TComponent* AOwner) : TComponent(AOwner) {}

TDataDriverEh::~TDataDriverEh()
{
    // Setting EOF first deletes a reader the driver owns. Then the consuming memtable is detached
    // and provider notifications stop.
    SetProviderEOF(true);
    if (auto* t = dynamic_cast<TCustomMemTableEh*>(FDataDriverConsumer))
        t->SetDataDriver(nullptr);
    if (FProviderDataSet)
        FProviderDataSet->RemoveFreeNotification(this);
}

void TDataDriverEh::SetProviderDataSet(TDataSet* Value)
{
    if (Value == FProviderDataSet)
        return;
    // A memtable that uses this driver cannot also be its provider, since it would read from
    // itself.
    if (auto* t = dynamic_cast<TCustomMemTableEh*>(Value); t && t->DataDriver() == this)
        DatabaseError(QStringLiteral("Circular of ProviderDataSet and TMemTableEh.DataDriver assigning is not allowed"), this);
    if (FProviderDataSet)
        FProviderDataSet->RemoveFreeNotification(this);
    // A reader that was the old provider is dropped, so the next GetDataReader produces one from
    // the new provider.
    if (FReaderDataSet == FProviderDataSet)
        FReaderDataSet = nullptr;
    FProviderDataSet = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TDataDriverEh::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // A freed reader also invalidates the field map, whose TField pointers belonged to it.
    if (AComponent == FReaderDataSet) {
        FReaderDataSet = nullptr;
        FReaderDataSetFreeOnEof = false;
        FFieldMapBuilt = false;
    }
    if (AComponent == FProviderDataSet)
        FProviderDataSet = nullptr;
    if (AComponent == FDataDriverConsumer)
        FDataDriverConsumer = nullptr;
}

void TDataDriverEh::SetProviderEOF(bool Value)
{
    if (Value == FProviderEOF)
        return;
    FProviderEOF = Value;
    // An owned reader is detached through SetReader before it is deleted, so the driver stops
    // listening to it first.
    if (Value && FReaderDataSetFreeOnEof && FReaderDataSet) {
        TDataSet* r = FReaderDataSet;
        SetReader(nullptr);
        FReaderDataSetFreeOnEof = false;
        delete r;
    }
}

void TDataDriverEh::SetReader(TDataSet* Reader)
{
    if (Reader == FReaderDataSet)
        return;
    // the provider is heard of as the provider
    if (FReaderDataSet && FReaderDataSet != FProviderDataSet)
        FReaderDataSet->RemoveFreeNotification(this);
    FReaderDataSet = Reader;
    if (Reader && Reader != FProviderDataSet)
        Reader->FreeNotification(this);
}

// ---------------------------------------------------------------- reader and structure

TDataSet* TDataDriverEh::GetDataReader()
{
    // The field map is cleared on every call. The current reader is reused until EOF; after that a
    // new one is produced, with the old reader passed in so a handler can keep it. FProviderEOF is
    // reset directly, not through SetProviderEOF.
    FDataToRecFields.clear();
    FFieldMapBuilt = false;
    if (FReaderDataSet && !FProviderEOF)
        return FReaderDataSet;
    bool freeOnEof = false;
    FProviderEOF = false;
    TDataSet* reader = FReaderDataSet;
    if (OnProduceDataReader)
        OnProduceDataReader(this, reader, freeOnEof);
    else
        DefaultProduceDataReader(reader, freeOnEof);
    SetReader(reader);
    FReaderDataSetFreeOnEof = freeOnEof;
    return FReaderDataSet;
}

void TDataDriverEh::DefaultProduceDataReader(TDataSet*& DataSet, bool& FreeOnEof)
{
    // With no provider, the reader stays as passed in. Otherwise the provider is opened if needed,
    // rewound to its first row, and never freed at EOF.
    if (!FProviderDataSet)
        return;
    if (!FProviderDataSet->Active())
        FProviderDataSet->Open();
    FProviderDataSet->First();
    FreeOnEof = false;
    DataSet = FProviderDataSet;
}

void TDataDriverEh::BuildDataStruct(TMTDataStructEh* DataStruct)
{
    // An OnBuildDataStruct handler builds the structure on its own. With only OnProduceDataReader,
    // the produced reader's fields are used without AdjustDataStruct.
    if (OnBuildDataStruct)
        OnBuildDataStruct(this, DataStruct);
    else if (OnProduceDataReader) {
        if (TDataSet* r = GetDataReader())
            DataStruct->BuildStructFromFields(r->Fields());
    } else
        DefaultBuildDataStruct(DataStruct);
}

void TDataDriverEh::DefaultBuildDataStruct(TMTDataStructEh* DataStruct)
{
    if (FReaderDataSet) {
        DataStruct->BuildStructFromFields(FReaderDataSet->Fields());
        AdjustDataStruct(FReaderDataSet->Fields(), DataStruct);
    } else if (FProviderDataSet) {
        // A provider with no fields yet is opened just long enough to copy its field definitions.
        if (FProviderDataSet->FieldCount() == 0) {
            FProviderDataSet->Open();
            DataStruct->BuildStructFromFields(FProviderDataSet->Fields());
            FProviderDataSet->Close();
        } else {
            DataStruct->BuildStructFromFields(FProviderDataSet->Fields());
        }
        AdjustDataStruct(FProviderDataSet->Fields(), DataStruct);
    }
}

// ---------------------------------------------------------------- reading

int TDataDriverEh::ReadData(TMemTableDataEh* MemTableData, int Count)
{
    // A negative Count reads to EOF, zero reads nothing, and 10 stops after ten records. The
    // record held in TNewRecordEh is discarded at EOF and handed to the list once fetched.
    if (FProviderEOF || Count == 0)
        return 0;
    TRecordsListEh* list = MemTableData->RecordsList();
    int n = 0;
    for (;;) {
        TNewRecordEh rec(list->NewRecord());
        bool eof = false;
        if (OnReadRecord)
            OnReadRecord(this, MemTableData, rec.get(), eof);
        else
            DefaultReadRecord(MemTableData, rec.get(), eof);
        if (eof) {
            rec.reset();
            SetProviderEOF(true);
            break;
        }
        list->FetchRecord(rec.get());
        rec.release();   // the list owns it now
        ++n;
        if (Count > 0 && n >= Count)
            break;
    }
    return n;
}

void TDataDriverEh::DefaultReadRecord(TMemTableDataEh* MemTableData, TMemoryRecordEh* MemRec, bool& ProviderEOF)
{
    TDataSet* r = FReaderDataSet;
    if (!r || !r->Active() || r->Eof()) {
        ProviderEOF = true;
        return;
    }
    TMTDataStructEh* st = MemTableData->DataStruct();
    const int n = st->Count();
    // A driver of the plain kinds, without a hook per value, reads each value straight into the
    // record's slot, as DefaultAssignFieldValue would store it.
    const std::type_info& kind = typeid(*this);
    // The direct path is taken only by a driver of exactly these two classes, with no
    // OnAssignFieldValue handler and a slot for every data field. Any other case goes through
    // AssignFieldValue for every field.
    if (OnAssignFieldValue || (kind != typeid(TDataSetDriverEh) && kind != typeid(TDataDriverEh))
        || int(MemRec->Data().size()) < n) {
        for (int i = 0; i < n; ++i)
            AssignFieldValue(MemTableData, MemRec, i, dvvValueEh, r);
    } else {
        // The map from data fields to reader fields is rebuilt when it is unbuilt or the field
        // count has changed.
        if (!FFieldMapBuilt || int(FDataToRecFields.size()) != n) {
            FDataToRecFields.assign(size_t(n), nullptr);
            for (int i = 0; i < n; ++i)
                FDataToRecFields[size_t(i)] = r->FindField(st->DataFields(i)->GetFieldName());
            FFieldMapBuilt = true;
        }
        TRecDataValues& a = MemRec->Data();
        for (int i = 0; i < n; ++i) {
            TField* f = FDataToRecFields[size_t(i)];
            // A mapped field that belongs to another dataset is looked up again by name in this
            // reader.
            if (f && f->DataSet() != r)
                f = r->FindField(st->DataFields(i)->GetFieldName());
            if (!f)
                continue;
            Variant& slot = a[size_t(i)];
            // A field with no data becomes Null. A value of another type is moved out, the slot is
            // emptied, and SetDataValue stores it converted; varVariant slots accept any type.
            if (!f->GetData(slot)) {
                slot = Variant::Null();
                continue;
            }
            const TVarType vt = st->GetDataField(i)->VarDataType();
            if (slot.VarType() != vt && vt != varVariant) {
                const Variant v = std::move(slot);
                slot = Variant::Null();
                MemRec->SetDataValue(i, dvvValueEh, v);
            }
        }
    }
    // The reader advances only after a record is read, so EOF is reported on the call after the
    // last row.
    r->Next();
    ProviderEOF = false;
}

void TDataDriverEh::AssignFieldValue(TMemTableDataEh* MemTableData, TMemoryRecordEh* MemRec, int DataFieldIndex,
                                     TDataValueVersionEh DataValueVersion, TDataSet* ReaderDataSet)
{
    if (OnAssignFieldValue)
        OnAssignFieldValue(this, MemTableData, MemRec, DataFieldIndex, DataValueVersion, ReaderDataSet);
    else
        DefaultAssignFieldValue(MemTableData, MemRec, DataFieldIndex, DataValueVersion, ReaderDataSet);
}

void TDataDriverEh::DefaultAssignFieldValue(TMemTableDataEh* MemTableData, TMemoryRecordEh* MemRec,
                                            int DataFieldIndex, TDataValueVersionEh DataValueVersion,
                                            TDataSet* ReaderDataSet)
{
    TMTDataStructEh* st = MemTableData->DataStruct();
    // Builds the same field map lazily against ReaderDataSet. An index outside the map gives no
    // field, and the record is left unchanged.
    if (!FFieldMapBuilt || int(FDataToRecFields.size()) != st->Count()) {
        FDataToRecFields.assign(size_t(st->Count()), nullptr);
        for (int i = 0; i < st->Count(); ++i)
            FDataToRecFields[size_t(i)] = ReaderDataSet->FindField(st->DataFields(i)->GetFieldName());
        FFieldMapBuilt = true;
    }
    TField* f = DataFieldIndex >= 0 && DataFieldIndex < int(FDataToRecFields.size())
                    ? FDataToRecFields[size_t(DataFieldIndex)] : nullptr;
    if (f && f->DataSet() != ReaderDataSet)
        f = ReaderDataSet->FindField(st->DataFields(DataFieldIndex)->GetFieldName());
    if (!f)
        return;
    Variant v;
    if (!f->GetData(v))
        v = Variant::Null();
    // A current value already of the slot's type goes in as it is, without a second copy
    // (texts would count their references twice over a whole read).
    if (DataValueVersion == dvvValueEh) {
        TRecDataValues& a = MemRec->Data();
        if (DataFieldIndex < int(a.size()) && DataFieldIndex < st->Count()) {
            const TVarType vt = st->GetDataField(DataFieldIndex)->VarDataType();
            const TVarType t = v.VarType();
            if (t == vt || t == varNull || vt == varVariant) {
                a[size_t(DataFieldIndex)] = std::move(v);
                return;
            }
        }
    }
    // Reached for versions other than dvvValueEh, for values that need conversion, and for an
    // index past the record's slots.
    MemRec->SetDataValue(DataFieldIndex, DataValueVersion, v);
}

// ---------------------------------------------------------------- writing back

QString TDataDriverEh::UpdateKeyFields() const
{
    // Explicit KeyFields win, and with no provider the result is empty. Otherwise every data field
    // of a key-capable type is joined: ID and Name of such types give "ID;Name".
    if (!FKeyFields.isEmpty() || !FProviderDataSet)
        return FKeyFields;
    QStringList names;
    for (TField* f : FProviderDataSet->Fields()->List())
        if (f->FieldKind() == fkData && IsKeyCapableFieldTypeEh(f->DataType()))
            names << f->FieldName();
    return names.join(u';');
}

int TDataDriverEh::UpdateRecord(TMemTableDataEh* MemTableData, TMemoryRecordEh* MemRec)
{
    if (OnUpdateRecord) {
        // A handler's record always counts as one applied record.
        OnUpdateRecord(this, MemTableData, MemRec);
        return 1;
    }
    return DefaultUpdateRecord(MemTableData, MemRec);
}

int TDataDriverEh::ApplyUpdates(TMemTableDataEh* MemTableData)
{
    TRecordsListEh* list = MemTableData->RecordsList();
    int count = 0;
    // The list shrinks as records merge: walk a copy.
    const std::vector<TMemoryRecordEh*> delta = list->DeltaList();
    for (TMemoryRecordEh* rec : delta) {
        if (!rec)
            continue;
        TUpdateErrorActionEh action = ueaBreakRaiseEh;
        // On EDatabaseError the handler picks the action. Raise rethrows and leaves later records
        // and the cleanup undone. Retry runs the update again. Abort stops before merging. Skip
        // keeps the change pending. Continue merges it despite the error. Only successes are
        // counted.
        for (;;) {
            try {
                UpdateRecord(MemTableData, rec);
                ++count;
                action = ueaCountinueEh;
                break;
            } catch (EDatabaseError& e) {
                action = ueaBreakRaiseEh;
                if (OnUpdateError)
                    OnUpdateError(this, MemTableData, rec, action);
                else
                    DefaultUpdateError(MemTableData, rec, action);
                if (action == ueaBreakRaiseEh)
                    throw;
                // Each handled failure, including a retried one, records its error on the record.
                rec->SetUpdateError(new TUpdateErrorEh(new EDatabaseError(e.Message())));
                if (action == ueaRetryEh)
                    continue;
                break;
            }
        }
        if (action == ueaBreakAbortEh)
            break;
        if (action != ueaCountinueSkip)
            rec->MergeChanges();
    }
    list->CleanupChangedRecs();
    return count;
}

void TDataDriverEh::DefaultUpdateError(TMemTableDataEh*, TMemoryRecordEh*, TUpdateErrorActionEh& Action)
{
    // With no handler, every update error propagates.
    Action = ueaBreakRaiseEh;
}

int TDataDriverEh::DefaultUpdateRecord(TMemTableDataEh* MemTableData, TMemoryRecordEh* MemRec)
{
    TDataSet* p = FProviderDataSet;
    // Returns 0 when resolving is off or there is no provider; ApplyUpdates still counts the
    // record.
    if (!FResolveToDataSet || !p)
        return 0;
    if (!p->Active())
        p->Open();
    // The provider's current row is restored from the saved bookmark on every exit, and an edit or
    // insert left open by a failure is cancelled.
    TBookmark saved = p->Bookmark();
    TMTDataStructEh* st = MemTableData->DataStruct();
    const TUpdateStatus status = MemRec->UpdateStatus();
    auto restore = [&] {
        if (!saved.isEmpty() && p->Active() && p->BookmarkValid(saved)) {
            try {
                p->GotoBookmark(saved);
            } catch (...) {
            }
        }
    };
    auto back = Finally(restore);
    auto cancel = OnFailure([p] {
        if (p->State() == dsEdit || p->State() == dsInsert)
            p->Cancel();
    });
    const QString keys = UpdateKeyFields();
    // Modified and deleted rows are located by their oldest values, so a record whose key was
    // edited still finds its original row. One key field gives a scalar, several give a variant
    // array, and an unknown key name raises.
    if (status == usModified || status == usDeleted) {
        std::vector<int> idx;
        for (const QString& k : SplitFieldNames(keys)) {
            const int i = st->FieldIndex(k);
            if (i < 0)
                DatabaseErrorFmt(QString::fromLatin1(DBMsg::FieldNotFound), {k}, this);
            idx.push_back(i);
        }
        Variant keyValues;
        if (idx.size() == 1)
            keyValues = MemRec->GetDataValue(idx[0], dvvOldestValue);
        else {
            std::vector<Variant> vals;
            for (int i : idx)
                vals.push_back(MemRec->GetDataValue(i, dvvOldestValue));
            keyValues = VarArrayOf(vals);
        }
        // A row that is gone is an update error, not a success: the change stays pending
        // unless the error action says otherwise.
        if (idx.empty() || !p->Locate(keys, keyValues, {}))
            RecordNotFoundError(QString::fromLatin1(DataDriverRecordNotFound), this);
        // A deleted row that was the current one takes the saved bookmark with it, so nothing is
        // restored.
        if (status == usDeleted && p->CompareBookmarks(p->Bookmark(), saved) == 0)
            saved.clear();
    }
    if (status == usDeleted) {
        p->Delete();
    } else {
        const TBookmark located = status == usModified ? p->Bookmark() : TBookmark();
        // a filtered provider moves off a row its filter no longer lets through
        const int shown = status == usInserted && p->Filtered() ? p->RecordCount() : -1;
        if (status == usModified)
            p->Edit();
        else
            p->Insert();
        for (int i = 0; i < st->Count(); ++i) {
            TField* f = p->FindField(st->DataFields(i)->GetFieldName());
            // Fields the provider lacks, read-only fields and fields not of kind fkData are not
            // written.
            if (!f || f->ReadOnly() || f->FieldKind() != fkData)
                continue;
            f->SetAsVariant(MemRec->GetDataValue(i, dvvValueEh));
        }
        p->Post();
        // The values come back only from the row just written: one the provider's filter hides
        // now leaves another row current, whose values would make the record that row.
        if (status == usModified ? p->CompareBookmarks(p->Bookmark(), located) != 0
                                 : shown >= 0 && p->RecordCount() != shown + 1)
            return 1;
        // values the provider gave the row (identities, defaults) come back into the record;
        // one that will not convert leaves the record as it was, its refresh ended
        TRecDataValues before = MemRec->Data();
        MemRec->EditForRefresh();
        // On failure the snapshot is swapped back before Cancel, so the record keeps the values it
        // had before the refresh.
        auto undo = OnFailure([&] {
            MemRec->Data().swap(before);
            MemRec->Cancel();
        });
        for (int i = 0; i < st->Count(); ++i)
            if (TField* f = p->FindField(st->DataFields(i)->GetFieldName())) {
                Variant v;
                if (!f->GetData(v))
                    v = Variant::Null();
                MemRec->SetDataValue(i, dvvValueEh, v);
            }
        MemRec->Post();
    }
    return 1;
}

// ---------------------------------------------------------------- refresh, parameters, closing

void TDataDriverEh::RefreshRecord(TMemoryRecordEh* MemRecord)
{
    if (OnRefreshRecord)
        OnRefreshRecord(this, MemRecord->RecordsList()->MemTableData(), MemRecord);
    else
        DefaultRefreshRecord(MemRecord);
}

void TDataDriverEh::DefaultRefreshRecord(TMemoryRecordEh* MemRecord)
{
    TDataSet* p = FProviderDataSet;
    if (!p)
        return;
    // Refreshing needs explicit KeyFields; the list UpdateKeyFields derives is not used here.
    if (FKeyFields.isEmpty())
        throw Exception(QStringLiteral("It is required to set DataDriver.KeyFields to refresh record values"));
    TMemTableDataEh* data = MemRecord->RecordsList()->MemTableData();
    TMTDataStructEh* st = data->DataStruct();
    const TBookmark saved = p->Bookmark();
    // A modified record is located by its old value, since its current key may hold unsaved edits.
    const TDataValueVersionEh ver = MemRecord->UpdateStatus() == usModified ? dvvOldValueEh : dvvValueEh;
    std::vector<Variant> vals;
    for (const QString& k : SplitFieldNames(FKeyFields)) {
        const int i = st->FieldIndex(k);
        if (i < 0)
            DatabaseErrorFmt(QString::fromLatin1(DBMsg::FieldNotFound), {k}, this);
        vals.push_back(MemRecord->GetDataValue(i, ver));
    }
    const Variant key = vals.size() == 1 ? vals[0] : VarArrayOf(vals);
    if (!p->Locate(FKeyFields, key, {}))
        throw Exception(QStringLiteral("Key is not found in ProviderDataSet"));
    // The map is reset before and after, because AssignFieldValue builds it here against the
    // provider rather than the reader.
    FFieldMapBuilt = false;
    auto back = Finally([&] {
        if (!saved.isEmpty() && p->BookmarkValid(saved))
            p->GotoBookmark(saved);
    });
    // Through a refresh edit, as the SQL drivers do: the records list tells its indexes and
    // listeners that the record's values changed.
    MemRecord->EditForRefresh();
    auto cancel = OnFailure([&] { MemRecord->Cancel(); });
    for (int i = 0; i < st->Count(); ++i)
        AssignFieldValue(data, MemRecord, i, dvvRefreshValue, p);
    FFieldMapBuilt = false;
    MemRecord->Post();
}

void TDataDriverEh::ConsumerClosed(TObject*)
{
    if (FProviderDataSet)
        FProviderDataSet->Close();
    // Closing the consumer also frees a reader the driver owns, through the EOF flag.
    SetProviderEOF(true);
}

void TDataDriverEh::RefreshReader()
{
    // Refresh is followed by First, so the next read starts from the provider's first row.
    if (FProviderDataSet && FProviderDataSet->Active()) {
        FProviderDataSet->Refresh();
        FProviderDataSet->First();
    }
}

bool TDataDriverEh::RefreshReaderParamsFromCursor(TDataSet* DataSet)
{
    auto* ps = dynamic_cast<IProviderSupportNG*>(FProviderDataSet);
    TParams* params = ps && DataSet ? ps->PSGetParams() : nullptr;
    // Without a provider that exposes parameters, or without a cursor, nothing needs refreshing.
    // Returns true when any parameter with a same-named field differs from it; parameters without
    // such a field are ignored.
    if (!params)
        return false;
    for (int i = 0; i < params->Count(); ++i) {
        TParam* p = params->Items(i);
        if (TField* f = DataSet->FindField(p->Name()))
            if (!VarEqualsEh(p->Value(), f->AsVariant()))
                return true;
    }
    return false;
}

void TDataDriverEh::SetReaderParamsFromCursor(TDataSet* DataSet)
{
    auto* ps = dynamic_cast<IProviderSupportNG*>(FProviderDataSet);
    TParams* params = ps && DataSet ? ps->PSGetParams() : nullptr;
    if (!params)
        return;
    for (int i = 0; i < params->Count(); ++i) {
        TParam* p = params->Items(i);
        // Bound parameters keep their values.
        if (p->Bound())
            continue;
        // a parameter the master has no field for is an error in the link, not a Null key
        TField* f = DataSet->FieldByName(p->Name());
        p->AssignFieldValue(f, f->AsVariant());
        // Marked unbound afterwards, so the next call takes the value from the master again.
        p->SetBound(false);
    }
    // The changed list is handed back through PSSetParams.
    ps->PSSetParams(params);
}
