// Memory records: value arrays by version, edit states, post, cancel, merge and revert.
#include "MemTableDataEh.h"
#include "platform/rtl/Guards.h"

#include <exception>

// Deletes a new record only while no list holds it; once it is attached, the list owns it and this
// deleter leaves it alone.
void TNewRecordDeleterEh::operator()(TMemoryRecordEh* Rec) const
{
    if (!Rec->Attached())
        delete Rec;
}

TMemoryRecordEh::TMemoryRecordEh() = default;

TMemoryRecordEh::~TMemoryRecordEh() = default;

// Creates the extra block lazily on first write access; read-only accessors check FExtra instead,
// so plain records never allocate it.
TMemoryRecordEh::Extra& TMemoryRecordEh::Ext()
{
    if (!FExtra)
        FExtra = std::make_unique<Extra>();
    return *FExtra;
}

// Frees the extra block once Empty() reports nothing left, so a record returns to its compact form
// after edits and cached changes settle.
void TMemoryRecordEh::TrimExtra()
{
    if (FExtra && FExtra->Empty())
        FExtra.reset();
}

void TMemoryRecordEh::DropEditCopy()
{
    if (FExtra) {
        // Swapping with a temporary releases the vector's storage as well as its elements before
        // TrimExtra checks for emptiness.
        TRecDataValues().swap(FExtra->TmpOldRecValue);
        TrimExtra();
    }
}

void TMemoryRecordEh::ClearOldData()
{
    if (FExtra) {
        TRecDataValues().swap(FExtra->OldData);
        TrimExtra();
    }
}

const TRecDataValues& TMemoryRecordEh::OldData() const
{
    // A shared empty array answers when there is no extra block, so reading old data never forces
    // an allocation.
    static const TRecDataValues empty;
    return FExtra ? FExtra->OldData : empty;
}

void TMemoryRecordEh::SetUpdateError(TUpdateErrorEh* v)
{
    // The record takes ownership of v through reset; returning on the same pointer keeps reset
    // from destroying the object it is handed, and clearing to null on a record without extra data
    // allocates nothing.
    if (v == UpdateError())
        return;
    if (!v && !FExtra)
        return;
    Ext().UpdateError.reset(v);
    TrimExtra();
}

// FData holds working values, TmpOldRecValue the pre-edit snapshot during an edit, and OldData the
// values before a cached modification. Example: after Edit and a change to field 0, dvvCurValueEh
// reads the snapshot, dvvEditValueEh reads FData, and dvvOldestValue prefers OldData when it
// exists.
const TRecDataValues& TMemoryRecordEh::ArrayFor(TDataValueVersionEh Version) const
{
    switch (Version) {
    case dvvOldValueEh:
        if (!HasOldData())
            throw Exception(QStringLiteral("TMemoryRecordEh.GetDataValues: Old values is not accessible."));
        return FExtra->OldData;
    case dvvCurValueEh:
        return HasEditCopy() ? FExtra->TmpOldRecValue : FData;
    case dvvEditValueEh:
        if (!HasEditCopy())
            throw Exception(QStringLiteral("TMemoryRecordEh.GetDataValues: Edit values is not accessible."));
        return FData;
    case dvvOldestValue:
        if (HasOldData())
            return FExtra->OldData;
        return HasEditCopy() ? FExtra->TmpOldRecValue : FData;
    case dvvRefreshValue:
        return HasOldData() ? FExtra->OldData : FData;
    case dvvValueEh:
    default:
        return FData;
    }
}

TRecDataValues& TMemoryRecordEh::ArrayFor(TDataValueVersionEh Version, bool)
{
    // The bool only picks this writable overload; it reuses the const selection so both follow the
    // same rules and throws.
    return const_cast<TRecDataValues&>(static_cast<const TMemoryRecordEh*>(this)->ArrayFor(Version));
}

Variant TMemoryRecordEh::GetDataValue(int FieldIndex, TDataValueVersionEh Version) const
{
    const TRecDataValues& a = ArrayFor(Version);
    if (FieldIndex < 0 || size_t(FieldIndex) >= a.size())
        throw EListError(QStringLiteral("List index out of bounds (%d)"), {FieldIndex});
    return a[size_t(FieldIndex)];
}

void TMemoryRecordEh::SetDataValue(int FieldIndex, TDataValueVersionEh Version, const Variant& Value)
{
    TRecDataValues& a = ArrayFor(Version, true);
    if (FieldIndex < 0 || size_t(FieldIndex) >= a.size())
        throw EListError(QStringLiteral("List index out of bounds (%d)"), {FieldIndex});
    const TMTDataStructEh* ds = DataStruct();
    // Without a data structure, or for an index past its field count, the value is cast with
    // varVariant as the target type.
    const TVarType vt = ds && FieldIndex < ds->Count() ? ds->GetDataField(FieldIndex)->VarDataType() : varVariant;
    CastToFieldVarTypeEh(a[size_t(FieldIndex)], Value, vt);
}

Variant TMemoryRecordEh::GetDataValues(const QString& FieldNames, TDataValueVersionEh Version) const
{
    // Checked here so a multi-field request fails before any result array is built.
    if (Version == dvvOldValueEh && !HasOldData())
        throw Exception(QStringLiteral("TMemoryRecordEh.GetDataValues: Old values is not accessible."));
    // A semicolon marks a field list; the result is a zero-based variant array in list order, e.g.
    // "A;B" fills elements 0 and 1, while a single name returns a plain value.
    if (FieldNames.contains(u';')) {
        std::vector<TMTDataFieldEh*> fields;
        DataStruct()->GetFieldList(fields, FieldNames);
        Variant r = VarArrayCreate(0, int(fields.size()) - 1, varVariant);
        for (size_t i = 0; i < fields.size(); ++i)
            r.SetElement(int(i), GetDataValue(fields[i]->Index(), Version));
        return r;
    }
    return GetDataValue(DataStruct()->FieldByName(FieldNames)->Index(), Version);
}

void TMemoryRecordEh::SetDataValues(const QString& FieldNames, TDataValueVersionEh Version, const Variant& VarValue)
{
    if (FieldNames.contains(u';')) {
        std::vector<TMTDataFieldEh*> fields;
        DataStruct()->GetFieldList(fields, FieldNames);
        // The input array may start at any low bound: with bounds 1..2, A gets element 1 and B
        // element 2. Fields are set one at a time, so a throw midway leaves earlier fields
        // written.
        const int lo = VarValue.ArrayLowBound();
        for (size_t i = 0; i < fields.size(); ++i)
            SetDataValue(fields[i]->Index(), Version, VarValue.GetElement(lo + int(i)));
        return;
    }
    SetDataValue(DataStruct()->FieldIndex(FieldNames), Version, VarValue);
}

Variant TMemoryRecordEh::GetDataIndexValues(const TIntArray& FieldIndexes, TDataValueVersionEh Version) const
{
    // One index yields a scalar, not a one-element array, and the setter reads a scalar in the
    // same case, so the two round-trip.
    if (FieldIndexes.size() == 1)
        return GetDataValue(FieldIndexes[0], Version);
    Variant r = VarArrayCreate(0, int(FieldIndexes.size()) - 1, varVariant);
    for (size_t i = 0; i < FieldIndexes.size(); ++i)
        r.SetElement(int(i), GetDataValue(FieldIndexes[i], Version));
    return r;
}

void TMemoryRecordEh::SetDataIndexValues(const TIntArray& FieldIndexes, TDataValueVersionEh Version,
                                         const Variant& VarValue)
{
    if (FieldIndexes.size() == 1) {
        SetDataValue(FieldIndexes[0], Version, VarValue);
        return;
    }
    const int lo = VarValue.ArrayLowBound();
    for (size_t i = 0; i < FieldIndexes.size(); ++i)
        SetDataValue(FieldIndexes[i], Version, VarValue.GetElement(lo + int(i)));
}

void TMemoryRecordEh::Edit()
{
    // Only a browsing record starts an edit; a second Edit keeps the first snapshot, which Cancel
    // restores and Post may move to OldData.
    if (FEditState != resBrowseEh)
        return;
    Ext().TmpOldRecValue = FData;
    FEditState = resEditEh;
    FEditChanged = false;
}

void TMemoryRecordEh::EditForRefresh()
{
    // A refresh edit takes no snapshot; it may not start over a pending edit or insert because
    // that would lose their values.
    if (FEditState == resEditEh || FEditState == resInsertEh)
        throw Exception(QStringLiteral("procedure TMemoryRecordEh.EditForRefresh: The MemoryRecord is in resEditEh state."));
    // Indexes and value lists take the key the record has before the refresh here, so that
    // the post (or a cancel, which keeps what was read) moves it to the refreshed one.
    if (FEditState == resBrowseEh && Attached())
        FRecordsList->Notify(this, Index(), rlnRecChangingEh);
    FEditState = resEditForRefresh;
    FEditChanged = false;
}

namespace {
[[noreturn]] void NotInEditMode()
{
    DatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
}
}

void TMemoryRecordEh::Post()
{
    switch (FEditState) {
    case resBrowseEh:
        // NotInEditMode never returns, so this case does not fall into the insert branch.
        NotInEditMode();
    case resInsertEh:
        FRecordsList->AddRecord(this);
        return;
    case resEditEh: {
        TRecordsListEh* list = FRecordsList;
        list->Notify(this, Index(), rlnRecChangingEh);
        // Without cached updates the change goes to the provider now. One the provider
        // refuses stays posted here and logged, as a cached one is, for the caller to post
        // again or to cancel; its error is raised once the record is told as changed.
        std::exception_ptr refused;
        bool applied = false;
        // Catching ApplyImmediate's exception lets the record still leave edit state and announce
        // rlnRecChangedEh before the error is rethrown.
        if (!list->CachedUpdates()) {
            try {
                applied = list->ApplyImmediate(this, ukModify);
            } catch (...) {
                refused = std::current_exception();
            }
        }
        if (list->CachedUpdates() || refused) {
            // Only an unmodified status becomes usModified; any other status is kept, and a record
            // already in the delta is not added twice.
            if (FUpdateStatus == usUnmodified)
                FUpdateStatus = usModified;
            if (FUpdateIndex < 0)
                list->AddToDelta(this);
            // Only the first cached modification turns the snapshot into OldData; if a field goes
            // 1→2 and later 2→3, OldData keeps 1.
            if (FUpdateStatus == usModified && !HasOldData() && HasEditCopy())
                FExtra->OldData.swap(FExtra->TmpOldRecValue);
        } else if (applied && FUpdateIndex >= 0 && FUpdateStatus == usModified) {
            // a change refused before has reached the provider with this one
            MergeChanges();
            list->CompactDelta();
        }
        DropEditCopy();
        FEditState = resBrowseEh;
        list->Notify(this, Index(), rlnRecChangedEh);
        if (refused)
            std::rethrow_exception(refused);
        return;
    }
    case resEditForRefresh:
        // Nothing was copied for a refresh edit, so posting just returns to browsing and announces
        // the refreshed key.
        FEditState = resBrowseEh;
        FRecordsList->Notify(this, Index(), rlnRecChangedEh);
        return;
    }
}

void TMemoryRecordEh::Cancel()
{
    switch (FEditState) {
    case resBrowseEh:
        NotInEditMode();
    case resInsertEh:
        // An inserted record not yet in the list destroys itself; the caller must not touch it
        // after Cancel returns.
        delete this;
        return;
    case resEditEh:
        // Swapping puts the snapshot back as the working values; the edited values are then
        // discarded with the copy.
        if (HasEditCopy())
            FData.swap(FExtra->TmpOldRecValue);
        DropEditCopy();
        FEditState = resBrowseEh;
        return;
    case resEditForRefresh:
        // No copy was taken: the refreshed values stay, and are told like a post's.
        FEditState = resBrowseEh;
        if (Attached())
            FRecordsList->Notify(this, Index(), rlnRecChangedEh);
        return;
    }
}

void TMemoryRecordEh::MergeChanges()
{
    // Accepts the record's pending change as settled; a record with no status and no delta slot
    // has nothing to merge.
    if (FUpdateStatus == usUnmodified && FUpdateIndex < 0)
        return;
    if (FUpdateStatus == usDeleted && Attached())
        FRecordsList->PersistRemoveRecord(Index());
    ClearOldData();
    FUpdateStatus = usUnmodified;
    if (FUpdateIndex >= 0) {
        // The delta slot is nulled, not erased, so other records' FUpdateIndex positions stay
        // valid.
        FRecordsList->FDeltaList[size_t(FUpdateIndex)] = nullptr;
        FUpdateIndex = -1;
    }
    SetUpdateError(nullptr);
}

void TMemoryRecordEh::RevertRecord()
{
    if (FUpdateStatus == usModified) {
        // The values it goes back to are told as an edit's, so a unique index refuses a key
        // another record has taken meanwhile, before anything changes.
        if (HasOldData()) {
            Ext().TmpOldRecValue = FData;
            FData.swap(FExtra->OldData);
        }
        // If a notice throws, this swaps FData and OldData back and drops the copy, leaving values
        // and status as before.
        auto undo = OnFailure([this] {
            if (HasEditCopy()) {
                FData.swap(FExtra->OldData);
                DropEditCopy();
            }
        });
        FRecordsList->Notify(this, Index(), rlnRecChangingEh);
        undo.Dismiss();
        // After a successful notice, the copy and OldData (now holding the discarded edits) are
        // both released.
        DropEditCopy();
        ClearOldData();
        FUpdateStatus = usUnmodified;
        FRecordsList->Notify(this, Index(), rlnRecChangedEh);
    } else if (FUpdateStatus == usDeleted) {
        // A cached deletion is undone by status alone, framed by changing and changed notices; the
        // values are untouched.
        FRecordsList->Notify(this, Index(), rlnRecChangingEh);
        FUpdateStatus = usUnmodified;
        FRecordsList->Notify(this, Index(), rlnRecChangedEh);
    }
    // The update error is cleared whatever the status was, including records that had nothing to
    // revert.
    SetUpdateError(nullptr);
}

void TMemoryRecordEh::RefreshRecord(TMemoryRecordEh* Rec)
{
    // Its values change here without a notice of the list.
    if (FRecordsList)
        FRecordsList->DataChanged();
    // A modified record keeps its pending edits in FData and takes the fetched values as OldData,
    // so a later revert goes back to them; any other record has its working values replaced.
    if (FUpdateStatus == usModified)
        Ext().OldData = Rec->FData;
    else
        FData = Rec->FData;
}
