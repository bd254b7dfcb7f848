// The table as the detail of a master dataset: the link to the master's data source, the choice
// of detail mode, the local restriction to the master's key (through an index over the detail
// fields), and the provider re-read with the master's values as parameters.
#include "MemTableEh.h"

#include "DataDriverEh.h"
#include "platform/rtl/Guards.h"

#include <algorithm>

// ---------------------------------------------------------------- TMasterDataLinkEh

void TMasterDataLinkEh::ResolveFields()
{
    // If resolving the names throws, the guard empties FFields, so the link never keeps the fields
    // of a former master dataset.
    auto clear = OnFailure([this] { FFields.clear(); });
    std::vector<TField*> list;
    // With the link inactive, no dataset or no names, the list stays empty and FFields ends up
    // empty.
    if (Active() && DataSet() && !FFieldNames.isEmpty())
        DataSet()->GetFieldList(list, FFieldNames);
    // FFields is assigned only after the whole list has been resolved, so a partly resolved list
    // never replaces it.
    FFields = std::move(list);
}

void TMasterDataLinkEh::ActiveChanged()
{
    // Resolving comes first because RecordChanged and MasterFieldValues both read FFields, and the
    // callbacks below may call them.
    ResolveFields();
    // A closed detail table, or one being destroyed, gets no callback.
    if (!FDataSet->Active() || FDataSet->ComponentState().Contains(csDestroying))
        return;
    // An active master raises OnMasterChange and an inactive one raises OnMasterDisable;
    // InitMasterDetail wires both to MasterChanged.
    if (Active()) {
        if (OnMasterChange)
            OnMasterChange(FDataSet);
    } else if (OnMasterDisable) {
        OnMasterDisable(FDataSet);
    }
}

void TMasterDataLinkEh::CheckBrowseMode()
{
    // the master leaves its record: a pending edit of the detail belongs to it
    if (FDataSet->Active())
        FDataSet->CheckBrowseMode();
}

void TMasterDataLinkEh::RecordChanged(TField* Field)
{
    // While the master is in dsSetKey, its field values are search keys being typed rather than a
    // record, so they must not move the detail.
    if (!DataSource() || DataSource()->State() == dsSetKey || !FDataSet->Active())
        return;
    // A null Field means the whole record changed. A single field only counts when it is one of
    // the link fields: with link field ID, an edit of another master field is ignored.
    if (Field && std::find(FFields.begin(), FFields.end(), Field) == FFields.end())
        return;
    if (OnMasterChange)
        OnMasterChange(FDataSet);
}

void TMasterDataLinkEh::SetFieldNames(const QString& Value)
{
    if (Value == FFieldNames)
        return;
    // The old names and fields are kept so that the guard can restore both if ActiveChanged throws
    // while resolving the new names.
    const QString oldNames = FFieldNames;
    const std::vector<TField*> oldFields = FFields;
    FFieldNames = Value;
    auto undo = OnFailure([&] {
        FFieldNames = oldNames;
        FFields = oldFields;
    });
    ActiveChanged();
}

// ---------------------------------------------------------------- TSortedVarlistEh

bool TSortedVarlistEh::FindKeyValueIndex(const Variant& Value, int& Index) const
{
    // Binary search over items sorted by Value. It returns true with Index at an equal item, or
    // false with Index at the insertion point. Example: searching for 4 in [1,3,3,5] moves lo to
    // 2, then 3, then hi to 2, and gives Index 3 and false.
    int lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        TVariantRelationship r = vrNotEqual;
        // A comparison that throws counts as vrNotEqual, so both cases end in the same exception
        // below.
        try {
            r = VarCompareEh(FItems[size_t(mid)]->Value, Value);
        } catch (const Exception&) {
            r = vrNotEqual;
        }
        if (r == vrNotEqual)
            throw Exception(QStringLiteral("TSortedVarlistEh.FindKeyValueIndex: values is not comparable."));
        if (r == vrLessThan) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (r == vrEqual) {
                // Setting lo to mid while hi is mid-1 ends the loop at once, so Index is the equal
                // item hit first, not necessarily the lowest one. Example: searching for 3 in
                // [3,3,3] gives Index 1.
                lo = mid;
                found = true;
            }
        }
    }
    Index = lo;
    return found;
}

bool TSortedVarlistEh::Contains(const Variant& Value) const
{
    int i = 0;
    return FindKeyValueIndex(Value, i);
}

int TSortedVarlistEh::Add(TSortedVarItemEh* Item)
{
    // Ownership is taken before the search, so the item is freed if the search throws on values
    // that cannot be compared.
    std::unique_ptr<TSortedVarItemEh> owned(Item);
    int i = 0;
    // The found flag is ignored: a duplicate value goes in at the equal item's index, ahead of
    // that item, and the list stays sorted.
    FindKeyValueIndex(Item->Value, i);
    FItems.insert(FItems.begin() + i, std::move(owned));
    return i;
}

// ---------------------------------------------------------------- the table's own detail index

namespace {

// Keeps an index that is not one of the store's in step with the store's records.
class TDetailIndexKeeperEh : public TRecordsListNotificatorEh {
public:
    // The keeper does not own the index; DropOwnDetailIndex destroys the keeper before the index.
    TDetailIndexKeeperEh(TComponent* AOwner, TMTIndexEh* Index) : TRecordsListNotificatorEh(AOwner), FIndex(Index) {}
    void DataEvent(TMemoryRecordEh* MemRec, int Index, TRecordsListNotification Action) override
    {
        // Notices are forwarded only while the keeper is attached to a data object.
        if (MemTableData())
            FIndex->Notify(MemRec, Index, Action);
    }
    void RecordMoved(TMemoryRecordEh* MemRec, int OldIndex, int NewIndex) override
    {
        if (MemTableData())
            FIndex->RecordMoved(MemRec, OldIndex, NewIndex);
    }

private:
    TMTIndexEh* FIndex;
};

// Gives the names separated by ';', the form passed to GetIndexForFields and SetFields.
QString JoinFieldNames(const std::vector<TField*>& Fields)
{
    QStringList names;
    for (TField* f : Fields)
        names << f->FieldName();
    return names.join(u';');
}

} // namespace

void TCustomMemTableEh::DropOwnDetailIndex()
{
    // The keeper goes first, so no notice can reach the index once it is freed.
    FOwnDetailIndexKeeper.reset();
    FOwnDetailIndex.reset();
}

// ---------------------------------------------------------------- properties

void TCustomMemTableEh::InitMasterDetail()
{
    FMasterDataLink = std::make_unique<TMasterDataLinkEh>(this);
    FMasterDataLink->OnMasterChange = TNotifyEvent(this, &TCustomMemTableEh::MasterChanged);
    // a master that closes ends detail mode like one that goes away
    FMasterDataLink->OnMasterDisable = TNotifyEvent(this, &TCustomMemTableEh::MasterChanged);
    // The view asks DetailPrefilteredList for the restricted record list that PrepareDetailRecList
    // builds.
    FRecordsView->OnGetPrefilteredList = TGetPrefilteredListEventEh(this, &TCustomMemTableEh::DetailPrefilteredList);
}

void TCustomMemTableEh::CheckDetailLink(TDataSet* Master, const QString& MasterNames, const QString& DetailNames)
{
    // When a dataset is active, fields are counted by resolving their names; otherwise by
    // splitting the names. A zero count on either side skips the comparison, so one side may be
    // set before the other. Example: master "A;B" with detail "X" gives 2 against 1 and raises an
    // error.
    int masterCount = 0;
    if (Master && Master->Active() && !MasterNames.isEmpty()) {
        std::vector<TField*> list;
        Master->GetFieldList(list, MasterNames);
        masterCount = int(list.size());
    } else {
        masterCount = int(SplitFieldNames(MasterNames).size());
    }
    int detailCount = 0;
    if (FActive && !DetailNames.isEmpty()) {
        std::vector<TField*> list;
        GetFieldList(list, DetailNames);
        for (TField* f : list)
            if (!f->IsDataField() || f->FieldNo() < 1)
                DatabaseError(QStringLiteral("Detail field '%1' is not a data field").arg(f->DisplayName()), this);
        detailCount = int(list.size());
    } else {
        detailCount = int(SplitFieldNames(DetailNames).size());
    }
    if (masterCount > 0 && detailCount > 0 && masterCount != detailCount)
        DatabaseError(QStringLiteral("MasterFields \"%1\" and DetailFields \"%2\" name different numbers of fields")
                          .arg(MasterNames, DetailNames),
                      this);
}

void TCustomMemTableEh::SetMasterSource(TDataSource* Value)
{
    if (Value == MasterSource())
        return;
    // A source that already depends on this table would close a loop of data links.
    if (Value && Value->IsLinkedTo(this))
        DatabaseError(QString::fromLatin1(DBMsg::CircularDataLink), this);
    // The check runs before the link changes, so a mismatch leaves the former source in place.
    CheckDetailLink(Value ? Value->DataSet() : nullptr, MasterFields(), FDetailFields);
    FMasterDataLink->SetDataSource(Value);
    UpdateDetailMode(true);
}

void TCustomMemTableEh::SetMasterFields(const QString& Value)
{
    if (Value == MasterFields())
        return;
    CheckDetailLink(FMasterDataLink->Active() ? FMasterDataLink->DataSet() : nullptr, Value, FDetailFields);
    FMasterDataLink->SetFieldNames(Value);
    UpdateDetailMode(true);
}

void TCustomMemTableEh::SetDetailFields(const QString& Value)
{
    if (Value == FDetailFields)
        return;
    CheckDetailLink(FMasterDataLink->Active() ? FMasterDataLink->DataSet() : nullptr, MasterFields(), Value);
    FDetailFields = Value;
    UpdateDetailMode(true);
}

void TCustomMemTableEh::SetMasterDetailSide(TMasterDetailSideEh Value)
{
    if (Value == FMasterDetailSide)
        return;
    FMasterDetailSide = Value;
    // The mode is updated without a refresh because the side switch does its own: the provider
    // side reopens the table, and the self sides take fresh master values and refilter.
    UpdateDetailMode(false);
    if (!FDetailMode || !FActive)
        return;
    if (Value == mdsOnProviderEh) {
        Close();
        Open();
    } else {
        FMasterValues = MasterFieldValues();
        RefilterView();
    }
}

// ---------------------------------------------------------------- detail mode

bool TCustomMemTableEh::MasterHasRecord() const
{
    TDataSet* m = FMasterDataLink->Active() ? FMasterDataLink->DataSet() : nullptr;
    return m && m->Active() && !m->IsEmpty();
}

// Empty (not Null) when the master has no current record: then no detail record matches.
Variant TCustomMemTableEh::MasterFieldValues() const
{
    const std::vector<TField*>& fields = FMasterDataLink->Fields();
    if (fields.empty() || !MasterHasRecord())
        return Variant();
    // One field yields a plain value and several yield an array, the two shapes
    // RecordMatchesMaster tells apart.
    if (fields.size() == 1)
        return fields[0]->Value();
    std::vector<Variant> values;
    values.reserve(fields.size());
    for (TField* f : fields)
        values.push_back(f->Value());
    return VarArrayOf(values);
}

void TCustomMemTableEh::UpdateDetailMode(bool Refresh)
{
    bool mode = false;
    std::vector<TField*> detail;
    std::vector<int> dataIdx;
    // With the table closed or without fields, the mode stays false and the field lists are
    // emptied.
    if (FActive && FieldCount() > 0) {
        CheckDetailLink(FMasterDataLink->Active() ? FMasterDataLink->DataSet() : nullptr, MasterFields(), FDetailFields);
        if (!FDetailFields.isEmpty())
            GetFieldList(detail, FDetailFields);
        for (TField* f : detail)
            dataIdx.push_back(f->FieldNo() - 1);
        // The provider side needs only an active link. The local sides also need resolved detail
        // fields and master fields.
        if (FMasterDetailSide == mdsOnProviderEh)
            mode = FMasterDataLink->Active();
        else
            mode = !detail.empty() && FMasterDataLink->Active() && !FMasterDataLink->Fields().empty();
    }
    const bool fieldsChanged = detail != FDetailFieldList;
    FDetailFieldList = std::move(detail);
    FDetailDataIdx = std::move(dataIdx);
    // An own index built for other fields is stale, and without a mode or on the provider side
    // there is no local restriction to serve.
    if (fieldsChanged || !mode || FMasterDetailSide == mdsOnProviderEh)
        DropOwnDetailIndex();
    if (mode != FDetailMode) {
        FDetailMode = mode;
        // Master values are kept only for the sides that restrict the rows locally.
        FMasterValues = mode && FMasterDetailSide != mdsOnProviderEh ? MasterFieldValues() : Variant();
        if (Refresh && FActive) {
            if (FMasterDetailSide == mdsOnSelfEh)
                RefilterView();
            else
                RefreshDetailFromProvider();
        }
    } else if (Refresh && FActive && mode && fieldsChanged && LocalDetailFilter()) {
        // other detail fields in force: the rows shown must follow them
        FMasterValues = MasterFieldValues();
        RefilterView();
    }
}

void TCustomMemTableEh::MasterChanged(TObject*)
{
    if (!FActive)
        return;
    // a pending edit of the detail belongs to the former master record
    if (State() == dsEdit || State() == dsInsert)
        CheckBrowseMode();
    // The former mode is taken before UpdateDetailMode so that a change of mode is still seen
    // below.
    const bool oldMode = FDetailMode;
    UpdateDetailMode(false);
    switch (FMasterDetailSide) {
    case mdsOnSelfEh:
    case mdsOnSelfAfterProviderEh: {
        const Variant values = MasterFieldValues();
        // Nothing to do when the mode is unchanged and either it is off or the key is the same, as
        // when the master moves to another record with an equal key.
        if (oldMode == FDetailMode && (!FDetailMode || VarEqualsEh(values, FMasterValues)))
            return;
        FMasterValues = values;
        if (FMasterDetailSide == mdsOnSelfEh)
            RefilterView();
        else
            RefreshDetailFromProvider();
        break;
    }
    case mdsOnProviderEh:
        RefreshDetailFromProvider();
        break;
    }
}

void TCustomMemTableEh::SetReaderParamsFromMaster()
{
    TDataSet* m = MasterSource() ? MasterSource()->DataSet() : nullptr;
    if (!m || !m->Active() || m->State() == dsSetKey || !FDataDriver)
        return;
    FDataDriver->SetReaderParamsFromCursor(m);
    // Keys the provider has already served are recorded, so RefreshDetailFromProvider does not ask
    // for them again.
    if (FMasterDetailSide == mdsOnSelfAfterProviderEh) {
        const Variant v = MasterFieldValues();
        if (!v.IsEmpty() && !FMasterValList.Contains(v))
            FMasterValList.Add(new TSortedVarItemEh(v));
    }
}

void TCustomMemTableEh::RefreshDetailFromProvider()
{
    TDataSet* m = MasterSource() ? MasterSource()->DataSet() : nullptr;
    // The provider is used only for an active master that is not in dsSetKey, and only when a data
    // driver is set.
    const bool served = m && m->Active() && m->State() != dsSetKey && FDataDriver;
    if (!served) {
        // without the provider's answer the local restriction still follows the mode
        if (FActive && FMasterDetailSide == mdsOnSelfAfterProviderEh)
            RefilterView();
        return;
    }
    // Controls stay disabled while the table reopens or the reader is switched, so they see one
    // change at the end.
    TDisableControlsGuard<TCustomMemTableEh> controls(this);
    if (FMasterDetailSide == mdsOnProviderEh) {
        // The table reopens only when the driver reports that the reader's parameters changed.
        if (FDataDriver->RefreshReaderParamsFromCursor(m)) {
            Close();
            Open();
        }
        return;
    }
    if (FMasterDetailSide != mdsOnSelfAfterProviderEh)
        return;
    const Variant v = MasterFieldValues();
    // For a key not yet served, the rest of the current reader is fetched first, then the reader
    // is released and a new one is obtained with this master's parameters.
    if (!v.IsEmpty() && !FMasterValList.Contains(v)) {
        // what the former reader still holds stays in the store; the next reader serves this master
        FetchFromDriver(-1);
        FDataDriver->ConsumerClosed(this);
        if (FDataSetReader)
            FDataSetReader->RemoveFreeNotification(this);
        SetReaderParamsFromMaster();
        FDataSetReader = FDataDriver->GetDataReader();
        if (FDataSetReader)
            FDataSetReader->FreeNotification(this);
    }
    RefilterView();
}

void TCustomMemTableEh::CloseMasterDetail()
{
    // Returns every piece of detail state to the state of no detail mode, including the list of
    // keys already served.
    FMasterValList.Clear();
    FDetailMode = false;
    FMasterValues = Variant();
    FDetailFieldList.clear();
    FDetailDataIdx.clear();
    FDetailRecList.clear();
    FDetailRecListActive = false;
    DropOwnDetailIndex();
}

// ---------------------------------------------------------------- the local restriction

bool TCustomMemTableEh::RecordMatchesMaster(TMemoryRecordEh* Rec) const
{
    // Without master values, or without detail fields, no record matches.
    if (FMasterValues.IsEmpty() || FDetailDataIdx.empty())
        return false;
    const size_t n = FDetailDataIdx.size();
    if (n == 1)
        return VarEqualsEh(Rec->ValueRef(FDetailDataIdx[0]), FMasterValues);
    // A multi-field key must be an array with exactly one element per detail field; anything else
    // matches nothing.
    if (!FMasterValues.IsArray() || FMasterValues.ArrayCount() != int(n))
        return false;
    // Array elements are read from the array's own lower bound, which may not be zero.
    const int lo = FMasterValues.ArrayLowBound();
    for (size_t i = 0; i < n; ++i)
        if (!VarEqualsEh(Rec->ValueRef(FDetailDataIdx[i]), FMasterValues.GetElement(lo + int(i))))
            return false;
    return true;
}

void TCustomMemTableEh::PrepareDetailRecList()
{
    FDetailRecList.clear();
    FDetailRecListActive = false;
    // In these cases the list stays inactive and DetailPrefilteredList returns null.
    if (!FActive || !LocalDetailFilter() || FDetailFieldList.empty() || FRecordsView->ViewAsTreeList())
        return;
    if (FMasterValues.IsEmpty()) {
        // no master record: the empty list shows nothing
        FDetailRecListActive = true;
        return;
    }
    const QString names = JoinFieldNames(FDetailFieldList);
    TRecordsListEh* list = FInternMemTableData->RecordsList();
    TMTIndexEh* index = list->Indexes()->GetIndexForFields(names);
    // An active store index over the same fields is preferred, and the own index becomes
    // unnecessary.
    if (index && index->Active()) {
        DropOwnDetailIndex();
    } else {
        if (!FOwnDetailIndex) {
            std::unique_ptr<TMTIndexEh> own(TMTIndexEh::CreateApart(list));
            own->SetActive(true);
            // The keeper keeps the own index in step with the store's records while that index
            // lives.
            FOwnDetailIndexKeeper = CreateUnique<TDetailIndexKeeperEh>(nullptr, own.get());
            FOwnDetailIndexKeeper->SetDataObject(FInternMemTableData.get());
            FOwnDetailIndex = std::move(own);
            // built once, after the keeper's attach notice
            FOwnDetailIndex->SetFields(names);
        }
        index = FOwnDetailIndex.get();
    }
    // the filter compares a master's key the index cannot answer for record by record
    if (!index->LooksUpAsCompared(FMasterValues))
        return;
    // the view shows the matching records in the order of the records list
    std::vector<TIndexItemEh*> items;
    items.reserve(128);
    index->FillMatchedKeyList(FMasterValues, items);
    // Matches come back in key order; sorting by RecIndex restores the order of the records list.
    std::sort(items.begin(), items.end(), [](const TIndexItemEh* a, const TIndexItemEh* b) { return a->RecIndex < b->RecIndex; });
    FDetailRecList.reserve(items.size());
    for (TIndexItemEh* i : items)
        FDetailRecList.push_back(list->GetRec(i->RecIndex));
    FDetailRecListActive = true;
}

const std::vector<TMemoryRecordEh*>* TCustomMemTableEh::DetailPrefilteredList()
{
    // Null tells the view that no restricted list is in force.
    return FDetailRecListActive ? &FDetailRecList : nullptr;
}

void TCustomMemTableEh::AssignMasterValuesToNewRecord()
{
    if (!FDetailMode || FDetailFieldList.empty())
        return;
    const std::vector<TField*>& master = FMasterDataLink->Fields();
    // With unequal counts, nothing can be paired, so nothing is assigned.
    if (master.size() != FDetailFieldList.size())
        return;
    // a record without its master would vanish from the view at its post
    if (!MasterHasRecord())
        DatabaseError(QStringLiteral("Cannot insert a detail record: the master has no current record"), this);
    // Detail and master fields are paired by position, the order in which their names are listed.
    for (size_t i = 0; i < master.size(); ++i)
        FDetailFieldList[i]->SetValue(master[i]->Value());
}
