// The in-memory table: filling it from other datasets and tables, writing its records into
// another dataset, taking over structures, and reading and writing table files.
#include "MemTableEh.h"

#include "DataDriverEh.h"
#include "platform/rtl/Guards.h"

namespace {

// A store field counts as auto-increment by its type or by its own flag.
bool IsAutoIncDataField(const TMTDataFieldEh* f)
{
    return f->DataType() == ftAutoInc || f->GetAutoIncrement();
}

// The same test for a dataset field, through its AutoGenerateValue.
bool IsAutoIncField(const TField* f)
{
    return f->DataType() == ftAutoInc || f->AutoGenerateValue() == arAutoInc;
}

// Types the record store cannot hold a value of.
bool IsForeignToStore(TFieldType t)
{
    // Everything declared after ftExtended in the field type enumeration counts as foreign, along
    // with the four types named here.
    return t == ftCursor || t == ftArray || t == ftReference || t == ftDataSet || t > ftExtended;
}

void DropForeignDefs(TFieldDefs* Defs)
{
    // Walks backwards because deleting a definition removes it from Defs, so the indexes below i
    // stay valid; kept definitions are searched in their child definitions too.
    for (int i = Defs->Count() - 1; i >= 0; --i) {
        TFieldDef* d = Defs->Items(i);
        if (IsForeignToStore(d->DataType()))
            delete d;
        else if (d->HasChildDefs())
            DropForeignDefs(d->ChildDefs());
    }
}

} // namespace

// ---------------------------------------------------------------- from and to other datasets

int TCustomMemTableEh::LoadFromDataSet(TDataSet* Source, int RecordCount, TLoadMode Mode, bool UseCachedUpdates)
{
    // A null source or the table itself returns 0 without touching either dataset.
    if (!Source || Source == this)
        return 0;
    const bool sourceWasActive = Source->Active();
    TDisableControlsGuard<TDataSet> sourceControls(Source);
    // Declared after the source guard, so it runs before that guard on exit: a source opened here
    // is closed again while its controls are still disabled.
    auto closeSource = Finally([&] {
        if (!sourceWasActive)
            Source->Close();
    });
    TDisableControlsGuard<TDataSet> ownControls(this);
    Source->Open();
    Source->CheckBrowseMode();
    Source->UpdateCursorPos();

    // Both copy modes drop the current store and rebuild its structure from the source's fields.
    if (Mode == lmCopy || Mode == lmCopyStructureOnly) {
        Close();
        FMemData->DestroyTable();
        FMemData->DataStruct()->BuildStructFromFields(Source->Fields());
        InternalInitFieldDefs();
    }
    if (Mode == lmCopyStructureOnly)
        return 0;

    if (!Active())
        Open();
    CheckBrowseMode();
    // RecordCount <= 0 copies from the first source record to the end; a positive count starts at
    // the source's current record.
    if (RecordCount <= 0)
        Source->First();

    TMTDataStructEh* st = FMemData->DataStruct();
    const int n = st->Count();
    // Source field per data field of the store, matched by name once.
    std::vector<TField*> from(size_t(n), nullptr);
    std::vector<bool> autoInc(size_t(n), false), copiedInc(size_t(n), false);
    bool anyAutoInc = false;
    for (int i = 0; i < n; ++i) {
        TMTDataFieldEh* df = st->GetDataField(i);
        from[size_t(i)] = Source->FindField(df->GetFieldName());
        // In lmAppend auto-increment fields get new numbers; in the other modes their values are
        // copied and passCounter moves the counter past them.
        autoInc[size_t(i)] = Mode == lmAppend && IsAutoIncDataField(df);
        copiedInc[size_t(i)] = !autoInc[size_t(i)] && IsAutoIncDataField(df);
        anyAutoInc = anyAutoInc || autoInc[size_t(i)];
    }
    // Copied auto-increment values move the counter past them, so records added later
    // never repeat one.
    TAutoIncrementEh* counter = FMemData->AutoIncrement();
    // With step 1 and CurValue 5, a copied 7 sets CurValue to 8, while a copied 3 leaves it
    // unchanged; with step -1 and CurValue 5, a copied 2 sets it to 1. A step of 0 is treated as
    // 1.
    auto passCounter = [counter](const Variant& v) {
        if (v.IsNull() || v.IsEmpty())
            return;
        const int x = v.AsInteger();
        const int step = counter->Step() == 0 ? 1 : counter->Step();
        if ((step > 0 && counter->CurValue() <= x) || (step < 0 && counter->CurValue() >= x))
            counter->SetCurValue(x + step);
    };
    // Only when both flags hold does each record go through Append and Post; otherwise records are
    // built directly in the store.
    const bool throughDataSet = UseCachedUpdates && CachedUpdates();
    int count = 0;
    while (!Source->Eof()) {
        if (throughDataSet) {
            Append();
            // If a field assignment or the post throws, the append is cancelled so the table is
            // not left in insert.
            auto cancel = OnFailure([this] { Cancel(); });
            for (TField* f : Fields()->List()) {
                if (f->FieldKind() != fkData || (Mode == lmAppend && IsAutoIncField(f)))
                    continue;
                if (TField* sf = Source->FindField(f->FieldName()))
                    f->SetAsVariant(sf->AsVariant());
            }
            Post();
        } else {
            TNewRecordEh owned(FRecordsView->NewRecord());
            TMemoryRecordEh* rec = owned.get();
            // One value is taken per record and written to every auto-increment slot of that
            // record.
            const Variant nextInc = anyAutoInc ? Variant(FMemData->AutoIncrement()->Promote()) : Variant();
            for (int i = 0; i < n; ++i) {
                if (autoInc[size_t(i)]) {
                    rec->SetDataValue(i, dvvValueEh, nextInc);
                } else if (TField* sf = from[size_t(i)]) {
                    Variant v;
                    // A source field without data is stored as Null.
                    if (!sf->GetData(v))
                        v = Variant::Null();
                    if (copiedInc[size_t(i)])
                        passCounter(v);
                    rec->SetDataValue(i, dvvValueEh, v);
                }
            }
            // The record is released from its owner only after FetchRecord returns, so a throw
            // before that frees it.
            FMemData->RecordsList()->FetchRecord(rec);
            owned.release();   // the records list owns it now
        }
        ++count;
        // Stops before Next, leaving the source on the last copied record; for example RecordCount
        // 3 copies three records.
        if (RecordCount > 0 && count >= RecordCount)
            break;
        Source->Next();
    }
    // Fetched records pass no post that the totals add up: the load is told to the table's
    // receivers as a change of everything, which also merges with the notice of a single
    // record held meanwhile.
    if (count > 0 && !throughDataSet)
        NotifyEventReceivers(-1, mtViewDataChangedEh, -1);
    First();
    return count;
}

int TCustomMemTableEh::LoadFromMemTableEh(TCustomMemTableEh* Source, int RecordCount, TLoadMode Mode,
                                          TMemTableLoadOptionsEh LoadOptions)
{
    // A table loaded from itself (or from a table showing the same store) would destroy the
    // records it is reading.
    if (!Source || Source == this || Source->FMemData == FMemData)
        return 0;
    // Remembered so the table reopens after a copy mode closed it.
    const bool wasActive = Active();
    TDisableControlsGuard<TDataSet> controls(this);
    TMTDataStructEh* st = FMemData->DataStruct();
    TMemTableDataEh* srcData = Source->FMemData;

    // Takes the source's store structure, then copies the display label, alignment and visibility
    // of every field found by name.
    if (Mode == lmCopy || Mode == lmCopyStructureOnly) {
        Close();
        FMemData->DestroyTable();
        st->Assign(srcData->DataStruct());
        for (TField* f : Source->Fields()->List())
            if (TMTDataFieldEh* df = st->FindField(f->FieldName())) {
                df->SetDisplayLabel(f->DisplayLabel());
                df->SetAlignment(f->Alignment());
                df->SetVisible(f->Visible());
            }
    }

    // The source records to copy.
    std::vector<TMemoryRecordEh*> recs;
    if (Mode != lmCopyStructureOnly) {
        // tloDisregardFilterEh walks every record in the source store; otherwise tree views use
        // their accountable items and other views their visible rows.
        const bool whole = LoadOptions.Contains(tloDisregardFilterEh);
        TRecordsViewEh* sv = Source->FRecordsView.get();
        const bool tree = !whole && sv->ViewAsTreeList();
        const int total = whole ? srcData->RecordsList()->Count() : tree ? sv->AccountableItemsCount() : sv->ViewItemsCount();
        int first = 0, last = total;
        // A positive count starts at the source's current record: with RecNo 4, RecordCount 10 and
        // 8 rows, first is 3 and last is 8, so 5 records are copied.
        if (RecordCount > 0) {
            first = total;
            if (Source->Active() && !Source->IsEmpty()) {
                TMemoryRecordEh* cur = Source->Rec();
                if (whole)
                    first = cur ? cur->Index() : total;
                else if (tree) {
                    for (int i = 0; i < total; ++i)
                        if (sv->GetAccountableRecord(i) == cur) {
                            first = i;
                            break;
                        }
                } else
                    first = Source->RecNo() - 1;
            }
            // A current record that cannot be found copies nothing, because first becomes total.
            if (first < 0)
                first = total;
            last = std::min(total, first + RecordCount);
        }
        recs.reserve(size_t(std::max(0, last - first)));
        for (int i = first; i < last; ++i)
            recs.push_back(whole ? srcData->RecordsList()->Rec(i)
                                 : tree ? sv->GetAccountableRecord(i) : sv->GetViewRecord(i));
    }

    // Target slot per source value: by name when appending, else by position.
    const int srcCount = srcData->DataStruct()->Count();
    // In lmAppend slots are matched by field name; in the other modes by position, where source
    // fields beyond the target's count stay at -1 and are skipped.
    std::vector<int> to(size_t(srcCount), -1);
    for (int i = 0; i < srcCount; ++i)
        if (Mode == lmAppend)
            to[size_t(i)] = st->FieldIndex(srcData->DataStruct()->GetDataField(i)->GetFieldName());
        else if (i < st->Count())
            to[size_t(i)] = i;

    int count = 0;
    {
        TRecordsListEh* list = FMemData->RecordsList();
        // The records list stays in update for the whole copy.
        TUpdateGuard<TRecordsListEh> update(list);
        // With tloUseCachedUpdatesEh records are added through the view; without it they are
        // fetched straight into the list.
        const bool logged = LoadOptions.Contains(tloUseCachedUpdatesEh);
        for (TMemoryRecordEh* from : recs) {
            TNewRecordEh owned(list->NewRecord());
            TMemoryRecordEh* rec = owned.get();
            for (int i = 0; i < srcCount; ++i)
                if (to[size_t(i)] >= 0)
                    rec->SetDataValue(to[size_t(i)], dvvValueEh, from->ValueRef(i));
            if (logged)
                FRecordsView->AddRecord(rec);
            else
                list->FetchRecord(rec);
            owned.release();   // the records list owns it now
            ++count;
        }
    }

    // The table reopens when it was active before or the option asks for it.
    if (LoadOptions.Contains(tloOpenOnLoad) || wasActive)
        Open();
    // Field order follows the source's field order for fields found by name.
    if (Active())
        for (TField* sf : Source->Fields()->List())
            if (TField* f = FindField(sf->FieldName()))
                f->SetIndex(sf->Index());
    return count;
}

// A null destination or the table itself returns 0.
int TCustomMemTableEh::SaveToDataSet(TDataSet* Dest, int RecordCount)
{
    if (!Dest || Dest == this)
        return 0;
    CheckBrowseMode();
    UpdateCursorPos();
    TDisableControlsGuard<TDataSet> destControls(Dest);
    TDisableControlsGuard<TDataSet> ownControls(this);
    if (Dest->Active())
        Dest->CheckBrowseMode();
    else
        Dest->Open();
    // RecordCount <= 0 saves from the first record; a positive count saves from the current
    // record.
    if (RecordCount <= 0)
        First();
    // Dest field per table field of the same name.
    std::vector<std::pair<TField*, TField*>> pairs;
    // Only data fields of the destination that have a table field of the same name are filled.
    for (TField* df : Dest->Fields()->List())
        if (df->FieldKind() == fkData)
            if (TField* f = FindField(df->FieldName()))
                pairs.emplace_back(df, f);
    int count = 0;
    while (!Eof()) {
        Dest->Append();
        {
            // A failure while filling or posting cancels the destination's append before
            // rethrowing.
            auto cancel = OnFailure([Dest] { Dest->Cancel(); });
            for (auto& [df, f] : pairs)
                df->SetAsVariant(f->AsVariant());
            Dest->Post();
        }
        ++count;
        if (RecordCount > 0 && count >= RecordCount)
            break;
        Next();
    }
    Dest->First();
    return count;
}

// The table must be closed; every field is deleted, back to front; with a null source the field
// definitions are left as they were.
void TCustomMemTableEh::CopyStructure(TDataSet* Source)
{
    CheckInactive();
    for (int i = FieldCount() - 1; i >= 0; --i)
        delete Fields()->Fields(i);
    if (!Source)
        return;
    Source->FieldDefs()->Update();
    FieldDefs()->Assign(Source->FieldDefs());
    // Definitions of types the store cannot hold are removed after copying, including child
    // definitions.
    DropForeignDefs(FieldDefs());
}

// Persistent fields win: they clear the definitions, so the structure is built from the fields;
// definitions are used only when there are no fields. With neither, the structure is left as it is
// and the table opens.
void TCustomMemTableEh::CreateDataSet()
{
    CheckInactive();
    // Persistent fields decide the structure, not definitions left by an earlier open.
    if (FieldCount() > 0)
        FieldDefs()->Clear();
    // Foreign types are checked only on the field path, since DropForeignDefs is not applied to
    // definitions here.
    if (FieldDefs()->Count() == 0)
        for (TField* f : Fields()->List())
            if ((f->FieldKind() == fkData || f->FieldKind() == fkInternalCalc) && IsForeignToStore(f->DataType()))
                DatabaseErrorFmt(QStringLiteral("Field '%s' is of an unknown type"), {f->DisplayName()}, this);
    TMTDataStructEh* st = FMemData->DataStruct();
    if (FieldDefs()->Count() > 0) {
        FMemData->ResetRecords();
        st->BeginUpdate();
        st->Clear();
        st->BuildStructFromFieldDefs(FieldDefs());
        st->EndUpdate(true);
    } else if (FieldCount() > 0) {
        FMemData->ResetRecords();
        st->BeginUpdate();
        st->Clear();
        st->BuildStructFromFields(Fields());
        st->EndUpdate(true);
    }
    Open();
}

void TCustomMemTableEh::DestroyTable()
{
    Close();
    FMemData->DestroyTable();
}

// ---------------------------------------------------------------- files

void TCustomMemTableEh::SaveToFile(const QString& FileName, TDfmStreamFormatEh Format)
{
    TMemoryStream bin;
    FMemData->SaveToStream(&bin);
    // The binary form is always written first; the text format is a conversion of it.
    if (Format == dfmTextEh) {
        bin.SetPosition(0);
        TMemoryStream text;
        ObjectBinaryToText(&bin, &text);
        text.SaveToFile(FileName);
    } else {
        bin.SaveToFile(FileName);
    }
}

void TCustomMemTableEh::LoadFromFile(const QString& FileName)
{
    TMemoryStream file;
    {
        // The file stream is closed at the end of this block, before any parsing.
        TFileStream fs(FileName, fmOpenRead | fmShareDenyWrite);
        file.CopyFrom(&fs, 0);
    }
    file.SetPosition(0);
    if (TestStreamFormat(&file) == sofUnknown)
        throw Exception(QStringLiteral("Invalid stream format."));
    const bool wasActive = Active();
    // The file is read into a store of its own: a damaged file raises before the table
    // is touched.
    auto read = CreateUnique<TMemTableDataEh>(nullptr);
    read->LoadFromStream(&file);
    CheckLoadedStore(read.get());
    Close();
    // The file goes into the table's own store, also when it showed another table's records:
    // those stay as they are.
    TCustomMemTableEh* const shown = FExternalMemData;
    // Detaches from another table's store, whose records stay untouched.
    if (shown)
        ShowStoreOf(nullptr);
    TMemTableDataEh* own = FInternMemTableData.get();
    // the own records wait aside until the new ones have opened
    auto kept = CreateUnique<TMemTableDataEh>(nullptr);
    // kept takes the table's old records and own takes the loaded ones, so the old records can be
    // restored.
    kept->TakeOver(own);
    own->TakeOver(read.get());
    // A table that was closed stays closed with the new records; kept and the old records are
    // freed on return.
    if (!wasActive)
        return;
    // If opening fails, the old records and any attachment are restored, the table reopens on
    // them, and the error is rethrown.
    try {
        Open();
    } catch (...) {
        Close();
        own->TakeOver(kept.get());
        if (shown)
            ShowStoreOf(shown);
        Open();
        throw;
    }
}

// A file is refused before it replaces anything: one without a structure has no table in
// it, and a date outside the platform's range cannot be shown or computed with.
void TCustomMemTableEh::CheckLoadedStore(TMemTableDataEh* Store)
{
    TMTDataStructEh* st = Store->DataStruct();
    if (st->Count() == 0)
        DatabaseError(QStringLiteral("MemTable doesn't have data."), this);
    std::vector<int> dates;
    for (int i = 0; i < st->Count(); ++i) {
        const TFieldType t = st->DataFields(i)->DataType();
        if (t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp)
            dates.push_back(i);
    }
    if (dates.empty())
        return;
    // Each date-typed value is checked except null, empty and SQL timestamp variants; the rest are
    // read as doubles.
    for (const TMemoryRecordEh* rec : Store->RecordsList()->Records())
        for (int i : dates) {
            const Variant& v = rec->ValueRef(i);
            if (v.IsNull() || v.IsEmpty() || (v.VarType() & varTypeMask) == varSQLTimeStamp)
                continue;
            const double d = v.AsDouble();
            if (!IsValidDateTimeValue(d))
                DateTimeRangeError(d, st->DataFields(i)->FieldNameProp());
        }
}

// ---------------------------------------------------------------- the store with the form

void TCustomMemTableEh::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    TDataSet::GetChildren(Proc, Root);
    TMemTableDataEh* d = FInternMemTableData.get();
    // Only a table with its own store streams it as a child.
    if (FExternalMemData)
        return;
    // With a driver the store is streamed only under mtoPersistentStructEh; without one, only when
    // it has a structure.
    if (FDataDriver ? !FOptions.Contains(mtoPersistentStructEh) : d->DataStruct()->Count() == 0)
        return;
    // The structure is always written and records only without a driver; both flags are restored
    // after Proc.
    TRestoreGuard<bool> st(d->StoreStructInStream, true);
    TRestoreGuard<bool> recs(d->StoreRecordsInStream, !FDataDriver);
    Proc(d);
}

void TCustomMemTableEh::ReadState(TReader* Reader)
{
    TRestoreGuard<decltype(Reader->OnCreateComponent)> hook(Reader->OnCreateComponent);
    auto outer = Reader->OnCreateComponent;
    // Creating a store class reuses the table's internal store; other classes go to the previous
    // handler, which is restored on exit.
    Reader->OnCreateComponent = [this, outer](TReader* r, TComponentClass cls, TComponent*& c) {
        if (cls && cls->InheritsFrom(&TMemTableDataEh::StaticClassInfo()))
            c = FInternMemTableData.get();
        else if (outer)
            outer(r, cls, c);
    };
    TDataSet::ReadState(Reader);
}

// ---------------------------------------------------------------- provider key

QString TCustomMemTableEh::ProviderKeyFields()
{
    if (!FIndexDefs)
        return {};
    // Returns the fields of the first index marked primary, or empty when there is none.
    for (int i = 0; i < FIndexDefs->Count(); ++i)
        if (FIndexDefs->Items(i)->GetOptions().Contains(ixPrimary))
            return FIndexDefs->Items(i)->GetFields();
    return {};
}

void TCustomMemTableEh::MarkProviderKeyFields()
{
    const QStringList keys = SplitFieldNames(ProviderKeyFields());
    if (keys.isEmpty())
        return;
    for (TField* f : Fields()->List())
        for (const QString& k : keys)
            if (AnsiSameText(f->FieldName(), k)) {
                TProviderFlags pf = f->ProviderFlags();
                pf.Include(pfInKey);
                f->SetProviderFlags(pf);
            }
}
