// Lookup data of a grid column: resolving its key and list fields, following both datasets,
// and the sorted key/display cache.
#include "components/editors/DBLookupUtilsEh.h"

#include "platform/rtl/ComponentRef.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <utility>

namespace {

// Raised when a lookup setting is changed while the key link's data source is fixed.
const char* const NotAllowedInCtrlGrid = "Operation not allowed in a DBCtrlGrid";
// Raised by FindKey when a stored key and the sought key cannot be compared, so the binary search
// has no direction to take.
const char* const KeysNotComparable = "TMTIndexEh.FindKeyValueIndex: values is not comparable.";

}  // namespace

// ============================================================================================
// TLookupListEh
// ============================================================================================

TLookupListEh::~TLookupListEh()
{
    // Clear only empties the vector of pairs; the Variants go with their elements.
    Clear();
}

void TLookupListEh::Add(const Variant& AKeyValue, const Variant& ADisplayValue)
{
    FList.push_back({AKeyValue, ADisplayValue});
}

void TLookupListEh::Clear()
{
    FList.clear();
}

void TLookupListEh::SortData()
{
    // An empty list would give R = -1, so the sort is skipped for it.
    if (!FList.empty())
        QuickSort(0, Count() - 1);
}

void TLookupListEh::QuickSort(int L, int R)
{
    int I;
    do {
        I = L;
        int J = R;
        // The pivot is kept as an index, not a copy of the key, so it must be re-pointed after
        // each swap that moves it.
        int P = (L + R) >> 1;
        do {
            while (VarCompareEh(FList[size_t(I)].KeyValue, FList[size_t(P)].KeyValue) == vrLessThan)
                ++I;
            while (VarCompareEh(FList[size_t(J)].KeyValue, FList[size_t(P)].KeyValue) == vrGreaterThan)
                --J;
            if (I <= J) {
                std::swap(FList[size_t(I)], FList[size_t(J)]);
                // the pivot is followed by index, so it moves with the exchange
                if (P == I)
                    P = J;
                else if (P == J)
                    P = I;
                ++I;
                --J;
            }
        } while (I <= J);
        // The left part [L, J] is sorted by recursion; the loop then continues with [I, R].
        if (L < J)
            QuickSort(L, J);
        L = I;
    } while (I < R);
}

// Binary search over pairs sorted by SortData. For keys 1, 3, 5 and a sought 4: mid = 1 (3 < 4)
// gives lo = 2, then mid = 2 (5 > 4) gives hi = 1. The search returns false with Index = 2, the
// place where 4 would be inserted.
bool TLookupListEh::FindKey(const Variant& AKeyValue, int& Index) const
{
    int lo = 0;
    int hi = Count() - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) >> 1;
        const TVariantRelationship rel = VarCompareEh(FList[size_t(mid)].KeyValue, AKeyValue);
        // An incomparable key cannot be ordered, so the search raises instead of guessing a half.
        if (rel == vrNotEqual)
            throw Exception(QString::fromLatin1(KeysNotComparable));
        if (rel == vrLessThan) {
            lo = mid + 1;
        } else if (rel == vrEqual) {
            Index = mid;
            return true;
        } else {
            hi = mid - 1;
        }
    }
    // On a miss, lo is the first position whose key is greater than the sought one, or Count() if
    // there is none.
    Index = lo;
    return false;
}

bool TLookupListEh::SamePairs(const TLookupListEh& Other) const
{
    // The four-iterator std::equal also compares lengths, so lists of different size are never the
    // same.
    return std::equal(FList.begin(), FList.end(), Other.FList.begin(), Other.FList.end(),
                      [](const TLookupPairEh& a, const TLookupPairEh& b) {
                          return VarEqualsEh(a.KeyValue, b.KeyValue) && VarEqualsEh(a.DisplayValue, b.DisplayValue);
                      });
}

Variant TLookupListEh::ValueOfKey(const Variant& AKeyValue) const
{
    int index = 0;
    // FindKey needs sorted pairs, so a list filled by Add without SortData may miss keys.
    if (FindKey(AKeyValue, index))
        return FList[size_t(index)].DisplayValue;
    return Variant::Null();
}

// ============================================================================================
// The two links
// ============================================================================================

// Follows the grid's dataset: its opening, closing and new layouts rebind the key fields.
class TDBLookupDataEh::TDataSourceLinkEh : public TDataLink {
public:
    TDBLookupDataEh* FLookupData = nullptr;

protected:
    // The base handling runs first, so the link's Active() state is current when the key fields
    // are rebound.
    void ActiveChanged() override
    {
        TDataLink::ActiveChanged();
        if (FLookupData)
            FLookupData->BindKeyFields();
    }
    void LayoutChanged() override
    {
        if (FLookupData)
            FLookupData->BindKeyFields();
    }
    void RecordChanged(TField* Field) override { TDataLink::RecordChanged(Field); }
};

// Follows the list dataset through the internal data source.
class TDBLookupDataEh::TListSourceLinkEh : public TDataLink {
public:
    // The visual-control flag is set on the link before any data source is assigned to it.
    TListSourceLinkEh() { SetVisualControl(true); }
    TDBLookupDataEh* FLookupData = nullptr;

protected:
    void ActiveChanged() override
    {
        if (FLookupData)
            FLookupData->BindLookupFields();
    }
    void LayoutChanged() override
    {
        if (FLookupData)
            FLookupData->BindLookupFields();
    }
    // Any change to the list's data may alter the key/display pairs the column shows.
    void DataSetChanged() override
    {
        if (FLookupData)
            FLookupData->ListDataChanged();
    }
};

// ============================================================================================
// TDBLookupDataEh
// ============================================================================================

DOV_PUBLISHED(TDBLookupDataEh)
{
    using L = TDBLookupDataEh;
    // The four names and the dataset are not streamed while the column is bound to a lookup field,
    // because they then come from that field.
    P.Prop("KeyFieldNames", &L::KeyFieldNames, &L::SetKeyFieldNames).Stored(&L::LookupDataIsStored);
    // The default matches the field's initial value of true.
    P.Prop("LookupCache", &L::LookupCache, &L::SetLookupCache).Default(true);
    P.Prop("LookupDataSet", &L::LookupDataSet, &L::SetLookupDataSet).Stored(&L::LookupDataIsStored);
    P.Prop("LookupDisplayFieldName", &L::LookupDisplayFieldName, &L::SetLookupDisplayFieldName)
        .Stored(&L::LookupDataIsStored);
    P.Prop("LookupKeyFieldNames", &L::LookupKeyFieldNames, &L::SetLookupKeyFieldNames)
        .Stored(&L::LookupDataIsStored);
}

TDBLookupDataEh::TDBLookupDataEh(TCollectionItem* AColumn)
    : FAxisBar(AColumn), FColumn(dynamic_cast<IDBLookupColumnEh*>(AColumn))
{
    FDataLink = new TDataSourceLinkEh;
    FDataLink->FLookupData = this;
    // The internal source is owned here and feeds the list link; only its dataset is switched
    // between the own list dataset and the lookup field's one.
    FInternalLookupSource = Create<TDataSource>(nullptr);
    FInternalLookupSource->SetName(QStringLiteral("FInternalLookupSource"));
    FLookupLink = new TListSourceLinkEh;
    FLookupLink->FLookupData = this;
    FLookupLink->SetDataSource(FInternalLookupSource);
    // The cache exists for the object's whole life; RefreshLookupListCache only clears and refills
    // it.
    FLookupListCache = new TLookupListEh;
    // A column copied or streamed after its own list dataset is freed must not reach it.
    FListWatcher = Create<TFreeNotifier>([this](TComponent* Freed) { ListDataSetFreed(Freed); });
}

TDBLookupDataEh::~TDBLookupDataEh()
{
    // The links' notifications would reach a half-freed object.
    FDataLink->FLookupData = nullptr;
    // The list link is also cut off before the deletes below.
    FLookupLink->FLookupData = nullptr;
    delete FListWatcher;
    delete FDataLink;
    delete FInternalLookupSource;
    delete FLookupLink;
    delete FLookupListCache;
}

TField* TDBLookupDataEh::BoundField() const
{
    return FColumn ? FColumn->LookupBoundField() : nullptr;
}

// The column's field while in field mode; its settings stand for the own ones.
TField* TDBLookupDataEh::BoundLookupField() const
{
    // In field mode each Get... accessor below returns the lookup field's setting instead of the
    // stored own one.
    return FLookupInDataField ? BoundField() : nullptr;
}

TComponent* TDBLookupDataEh::Grid() const
{
    return FColumn ? FColumn->LookupGrid() : nullptr;
}

TDataSource* TDBLookupDataEh::DataSource() const
{
    return FColumn ? FColumn->LookupGridDataSource() : nullptr;
}

QString TDBLookupDataEh::GetKeyFieldNames() const
{
    TField* f = BoundLookupField();
    return f ? f->KeyFields() : FKeyFieldNames;
}

QString TDBLookupDataEh::GetLookupKeyFieldNames() const
{
    TField* f = BoundLookupField();
    return f ? f->LookupKeyFields() : FLookupKeyFieldNames;
}

TDataSet* TDBLookupDataEh::GetLookupDataSet() const
{
    TField* f = BoundLookupField();
    return f ? f->LookupDataSet() : FLookupDataSet;
}

QString TDBLookupDataEh::GetLookupDisplayFieldName() const
{
    TField* f = BoundLookupField();
    return f ? f->LookupResultField() : FLookupDisplayFieldName;
}

void TDBLookupDataEh::CheckCanSetLookupProperty()
{
    // In field mode the field defines these settings, so setting them here would have no effect
    // and is refused.
    if (FLookupInDataField)
        DatabaseError(QString::fromLatin1(DBMsg::LookupFieldDefinesProperty));
    if (FDataLink->DataSourceFixed())
        DatabaseError(QString::fromLatin1(NotAllowedInCtrlGrid));
}

template <typename F>
void TDBLookupDataEh::InOneNotice(F&& Change)
{
    // The counter nests, so only the outermost call flushes. For example, Assign's five setters
    // each notify, yet the column hears one LookupDataChanged at the end.
    ++FNoticeLock;
    try {
        Change();
    } catch (...) {
        // The lock is released and the pending notice delivered even when the change raises,
        // before the exception goes on.
        --FNoticeLock;
        FlushNotice();
        throw;
    }
    --FNoticeLock;
    FlushNotice();
}

void TDBLookupDataEh::FlushNotice()
{
    // The last use of this.
    if (FNoticeLock == 0 && std::exchange(FNoticePending, false) && FColumn)
        FColumn->LookupDataChanged();
}

void TDBLookupDataEh::SetKeyFieldNames(const QString& Value)
{
    CheckCanSetLookupProperty();
    // An unchanged name skips rebinding and any notice.
    if (Value == FKeyFieldNames)
        return;
    FKeyFieldNames = Value;
    BindKeyFields();
}

void TDBLookupDataEh::SetLookupKeyFieldNames(const QString& Value)
{
    CheckCanSetLookupProperty();
    if (Value == FLookupKeyFieldNames)
        return;
    FLookupKeyFieldNames = Value;
    BindLookupFields();
}

void TDBLookupDataEh::SetLookupDisplayFieldName(const QString& Value)
{
    CheckCanSetLookupProperty();
    if (Value == FLookupDisplayFieldName)
        return;
    FLookupDisplayFieldName = Value;
    BindLookupFields();
}

void TDBLookupDataEh::SetLookupDataSet(TDataSet* Value)
{
    CheckCanSetLookupProperty();
    if (Value == FLookupDataSet)
        return;
    InOneNotice([&] {
        // The watcher is passed along with the reference, and the grid is registered for the
        // dataset's free notification as well.
        SetComponentRef<TDataSet>(FListWatcher, FLookupDataSet, Value);
        if (Value && Grid())
            Value->FreeNotification(Grid());
        LookupDataSetChanged();
        // The internal source may have let go of a freed dataset already and so tells nothing:
        // the flags are brought up to date here.
        BindLookupFields();
    });
}

void TDBLookupDataEh::ListDataSetFreed(TComponent* DataSet)
{
    // Only the own list dataset is handled; other freed components are ignored.
    if (FLookupDataSet != DataSet)
        return;
    // Also in field mode, where the own setting only waits: the field's dataset is its own.
    FLookupDataSet = nullptr;
    // In field mode the internal source follows the field's dataset, so only the stored setting is
    // dropped.
    if (FLookupInDataField)
        return;
    LookupDataSetChanged();
    BindLookupFields();
}

void TDBLookupDataEh::SetLookupCache(bool Value)
{
    if (Value == FLookupCache)
        return;
    FLookupCache = Value;
    // RefreshLookupListCache clears first and refills only when caching is on, so switching the
    // cache off empties it.
    RefreshLookupListCache();
}

void TDBLookupDataEh::LookupDataSetChanged()
{
    FInternalLookupSource->SetDataSet(GetLookupDataSet());
}

void TDBLookupDataEh::Assign(TPersistent* Source)
{
    // The source is read through its getters, so a source in field mode hands over its field's
    // settings as own ones. Each setter still raises if this object is in field mode.
    if (auto* src = dynamic_cast<TDBLookupDataEh*>(Source)) {
        InOneNotice([&] {
            SetKeyFieldNames(src->GetKeyFieldNames());
            SetLookupCache(src->LookupCache());
            SetLookupDataSet(src->GetLookupDataSet());
            SetLookupDisplayFieldName(src->GetLookupDisplayFieldName());
            SetLookupKeyFieldNames(src->GetLookupKeyFieldNames());
        });
        return;
    }
    TPersistent::Assign(Source);
}

void TDBLookupDataEh::CheckNotCircular()
{
    TDataSource* source = DataSource();
    // The list dataset must not be linked to the grid's own data source; that would make the
    // lookup feed on itself.
    if (source && FLookupLink->Active() && FLookupLink->DataSet()->IsLinkedTo(source))
        DatabaseError(QString::fromLatin1(DBMsg::CircularDataLink));
}

void TDBLookupDataEh::BindKeyFields()
{
    // Setting the link's data source below can fire ActiveChanged or LayoutChanged, which call
    // back here; the flag stops that re-entry.
    if (FDataFieldsUpdating)
        return;
    InOneNotice([&] {
        FDataFieldsUpdating = true;
        // Cleared also when binding raises, so that a corrected setting binds again.
        auto clearFlag = Finally([&] { FDataFieldsUpdating = false; });

        FKeyFields.clear();
        CheckNotCircular();
        TField* f = BoundField();
        const bool lookupField =
            f && !f->ComponentState().Contains(csDestroying) && f->FieldKind() == fkLookup;
        const QString names = lookupField ? f->KeyFields() : FKeyFieldNames;
        // With no key field names, the key link is detached, so LookupActive stays false.
        FDataLink->SetDataSource(names.isEmpty() ? nullptr : DataSource());
        // Resolved on an open dataset only: a closed one may have lost its default fields, and
        // closing the grid's dataset must not raise.
        TDataSet* ds = FDataLink->DataSet();
        if (ds && ds->Active())
            FKeyFields = GetFieldsArrayByNames(ds, Grid(), names);
        SetLookupInDataField(lookupField);

        // While the updating flag is set, BindLookupFields skips its own state updates. Clearing
        // the flag next lets both updates run once, after keys and list fields are bound.
        BindLookupFields();
        FDataFieldsUpdating = false;
        UpdateLookupIsSetUp();
        UpdateLookupActive();
    });
}

void TDBLookupDataEh::SetLookupInDataField(bool Value)
{
    TField* f = BoundField();
    TDataSet* expected = f ? f->LookupDataSet() : nullptr;
    // Nothing changes when the mode is the same and the internal source already has the expected
    // dataset.
    if (Value == FLookupInDataField && FInternalLookupSource->DataSet() == expected)
        return;
    FLookupInDataField = Value;
    // In field mode the list is the field's lookup dataset, otherwise the own one.
    FInternalLookupSource->SetDataSet(Value && f ? f->LookupDataSet() : FLookupDataSet);
    if (Value)
        FLookupLink->SetDataSource(FInternalLookupSource);
    BindLookupFields();
}

void TDBLookupDataEh::BindLookupFields()
{
    InOneNotice([&] {
        // What the cache was built from: another display or key field makes other pairs.
        TField* const oldDisplay = FLookupDisplayField;
        const TFieldsArrEh oldKeys = FLookupKeyFields;
        FLookupDisplayField = nullptr;
        FLookupKeyFields.clear();
        FLookupLink->SetDataSource(FInternalLookupSource);

        bool active = false;
        const QString keyNames = GetLookupKeyFieldNames();
        if (FLookupLink->Active() && !keyNames.isEmpty()) {
            CheckNotCircular();
            TDataSet* list = FLookupLink->DataSet();
            FLookupKeyFields = GetFieldsArrayByNames(list, Grid(), keyNames);
            const QString displayName = GetLookupDisplayFieldName();
            if (!displayName.isEmpty()) {
                FLookupDisplayField = list->FindField(displayName);
                if (!FLookupDisplayField)
                    DatabaseErrorFmt(QString::fromLatin1(DBMsg::FieldNotFound), {displayName}, Grid());
            }
            active = !FLookupKeyFields.empty() && FLookupDisplayField;
        }
        // For example, switching an active lookup's display field from one field to another
        // rebuilds the cache even though it stays active.
        if (active != FLookupListActive || (active && (FLookupDisplayField != oldDisplay || FLookupKeyFields != oldKeys))) {
            FLookupListActive = active;
            RefreshLookupListCache();
        }
        if (!FDataFieldsUpdating) {
            UpdateLookupIsSetUp();
            UpdateLookupActive();
        }
    });
}

bool TDBLookupDataEh::ComputeLookupActive() const
{
    // All five conditions are needed: key fields, list key fields, a display field, and both links
    // active.
    return !FKeyFields.empty() && !FLookupKeyFields.empty() && FLookupDisplayField && FDataLink->Active()
        && FLookupLink->Active();
}

void TDBLookupDataEh::NotifyColumn()
{
    // Inside InOneNotice the notice is only marked, and FlushNotice sends it later.
    if (FNoticeLock > 0) {
        FNoticePending = true;
        return;
    }
    if (FColumn)
        FColumn->LookupDataChanged();
}

void TDBLookupDataEh::UpdateLookupActive()
{
    const bool active = ComputeLookupActive();
    // The column hears of every update while active, even with no change, but when inactive only
    // on the transition to false.
    if (active || active != FLookupActive) {
        FLookupActive = active;
        NotifyColumn();
    }
}

void TDBLookupDataEh::UpdateLookupIsSetUp()
{
    // The active flag is refreshed here without a notice of its own; UpdateLookupActive, called
    // after this in both binders, does the notifying.
    FLookupActive = ComputeLookupActive();
    // Being set up depends only on the four settings, not on whether either dataset is open.
    const bool setUp = !GetKeyFieldNames().isEmpty() && !GetLookupKeyFieldNames().isEmpty()
        && !GetLookupDisplayFieldName().isEmpty() && GetLookupDataSet();
    if (setUp || setUp != FLookupIsSetUp) {
        FLookupIsSetUp = setUp;
        NotifyColumn();
    }
}

Variant TDBLookupDataEh::GetLookupValue()
{
    if (!FDataLink->Active() || !FLookupListActive || FKeyFields.empty())
        return Variant::Null();
    // The key is read from the grid dataset's current record.
    const Variant key = GetFieldsArrayValues(FDataLink->DataSet(), FKeyFields);
    if (FLookupCache)
        return FLookupListCache->ValueOfKey(key);
    TDataSet* list = GetLookupDataSet();
    if (!list || !list->Active())
        return Variant::Null();
    // Without the cache, each call searches the list dataset; an empty result is returned as Null,
    // like a cache miss.
    Variant result = FLookupLink->DataSet()->Lookup(GetLookupKeyFieldNames(), key, GetLookupDisplayFieldName());
    return result.IsEmpty() ? Variant::Null() : result;
}

void TDBLookupDataEh::RefreshLookupListCache()
{
    FLookupListCache->Clear();
    if (!FLookupListActive || !FLookupCache)
        return;
    // The list fields were resolved on the link's dataset, which is the effective one.
    TDataSet* list = FLookupLink->DataSet();
    if (!list)
        return;
    // The list is put into browse mode before its records are scanned.
    list->CheckBrowseMode();
    FillLookupListCache(list, *FLookupListCache);
    // Texts the grid kept from the old pairs must go.
    NotifyColumn();
}

void TDBLookupDataEh::FillLookupListCache(TDataSet* list, TLookupListEh& Into)
{
    // Read aside: whoever browses the list keeps their record, and its controls hear nothing.
    list->ScanRecords([&] {
        Into.Add(GetFieldsArrayValues(list, FLookupKeyFields), FLookupDisplayField->Value());
        return true;
    });
    // The pairs are sorted after filling so that ValueOfKey's binary search works.
    Into.SortData();
}

void TDBLookupDataEh::ListDataChanged()
{
    // A column bound to a lookup field shows what the field reads from the list now, as its
    // other readers do; own settings keep their cache until it is refreshed. A move of the
    // list's cursor changes no pair and tells the column nothing; a record being edited tells
    // again once posted.
    TDataSet* list = FLookupLink->DataSet();
    // Only field mode reacts, and only while the list is browsing, so an edit in progress is seen
    // once it is posted.
    if (!FLookupInDataField || !FLookupListActive || !list || list->State() != dsBrowse)
        return;
    if (FLookupCache) {
        // A fresh list is built aside and compared, so unchanged pairs cost no notice to the
        // column.
        TLookupListEh pairs;
        FillLookupListCache(list, pairs);
        if (pairs.SamePairs(*FLookupListCache))
            return;
        FLookupListCache->Swap(pairs);
    }
    // Without the cache, every such change in browse state is passed on to the column.
    if (FColumn)
        FColumn->LookupListDataChanged();
}
