// Indexes of a records list: sorted (key, record position) items kept in step with every change
// of the list; unique and primary indexes refuse a key that exists.
#include "MemTableDataEh.h"
#include "platform/rtl/VarOrder.h"

#include <algorithm>

namespace {

// Throws unless both keys are single values or both are arrays of the same length, so a one-field
// key is never compared with a multi-field one; the order itself comes from CompareValuesEh.
int CompareKeys(const Variant& a, const Variant& b)
{
    if (a.IsArray() != b.IsArray() || (a.IsArray() && a.ArrayCount() != b.ArrayCount()))
        throw Exception(QStringLiteral("TMTIndexEh.FindKeyValueIndex: values is not comparable."));
    return CompareValuesEh(a, b);
}

// Items in key order, equal keys by record position.
bool ItemLess(const TIndexItemEh* x, const Variant& key, int recIndex)
{
    // Example: an item with key 5 at position 2, against key 5 at position 7, gives r 0 and 2 < 7,
    // so the item sorts first; InsertSorted relies on this key-then-position order.
    const int r = CompareKeys(x->Value, key);
    return r < 0 || (r == 0 && x->RecIndex < recIndex);
}

// A value of one kind looked up among values of the field's type, read as comparing the two
// reads it: a text among numbers, dates or flags as the value it spells (conversion errors
// pass); a number among texts as its text, which misses other spellings ("05"): Exact is then
// false. Null and values of the field's own kind stay as they are.
bool ReadAsKeyType(const Variant& v, TVarType fieldType, Variant& out, bool& Exact)
{
    // Only numbers and texts take part. Arrays, nulls, other kinds, and values already of the
    // field's kind come back unconverted (false).
    const TVarOrderKind kv = VarOrderKind(v.VarType()), kf = VarOrderKind(fieldType);
    const auto scalar = [](TVarOrderKind k) { return k == vokNumber || k == vokText; };
    if (!scalar(kv) || !scalar(kf) || kv == kf)
        return false;
    // A text field looks the value up by its text, e.g. 5 as "5".
    if (kf == vokText) {
        out = Variant(VarToStr(v));
        Exact = false;
        return true;
    }
    // A number-kind field gets the value converted to the field's own variant type, so CompareKeys
    // compares like with like.
    switch (fieldType) {
    case varBoolean: out = Variant(v.AsBoolean()); break;
    case varCurrency: out = Variant(v.AsCurrency()); break;
    case varDate: case varSQLTimeStamp: out = Variant::FromDate(v.AsDateTime()); break;
    case varFMTBcd: out = Variant(v.AsBcd()); break;
    // Every other number type is read as a double.
    default: out = Variant(v.AsDouble()); break;
    }
    return true;
}

} // namespace

DOV_PUBLISHED(TMTIndexEh) {}

TMTIndexEh::TMTIndexEh(TCollection* Collection) : TCollectionItem(Collection) {}

// The index belongs to no collection (nullptr), so RecordsList returns the list stored here.
TMTIndexEh* TMTIndexEh::CreateApart(TRecordsListEh* ARecordsList)
{
    auto* i = new TMTIndexEh(nullptr);
    i->FRecordsList = ARecordsList;
    return i;
}

TMTIndexEh::~TMTIndexEh() = default;

// The stored list comes first, then the owning TMTIndexesEh's list. An index with neither returns
// nullptr, and RebuildIndex then leaves it empty.
TRecordsListEh* TMTIndexEh::RecordsList() const
{
    if (FRecordsList)
        return FRecordsList;
    auto* c = dynamic_cast<TMTIndexesEh*>(Collection());
    return c ? c->RecList() : nullptr;
}

void TMTIndexEh::SetActive(bool Value)
{
    // Switching on an index that is on builds it anew (an index apart hears of no change).
    if (!Value && !FActive)
        return;
    FActive = Value;
    if (Value)
        RebuildIndex();
    else
        ClearIndex();
}

void TMTIndexEh::SetFields(const QString& Value)
{
    if (Value == FFields)
        return;
    FFields = Value;
    // A change of fields, primary or unique flag rebuilds the whole index, active or not.
    RebuildIndex();
}

void TMTIndexEh::SetPrimary(bool Value)
{
    if (Value == FPrimary)
        return;
    FPrimary = Value;
    RebuildIndex();
}

void TMTIndexEh::SetUnical(bool Value)
{
    if (Value == FUnical)
        return;
    FUnical = Value;
    RebuildIndex();
}

void TMTIndexEh::ClearIndex()
{
    FRecList.clear();
}

Variant TMTIndexEh::KeyOf(TMemoryRecordEh* Rec, TDataValueVersionEh Version) const
{
    return Rec->GetDataValues(FFields, Version);
}

// Builds from scratch one item per record not marked deleted, holding its current key and list
// position, then orders the items by key. FKeyTypes keeps the variant type of each indexed field
// in field order, which SearchKey uses to convert lookup values.
void TMTIndexEh::RebuildIndex()
{
    ClearIndex();
    FKeyTypes.clear();
    TRecordsListEh* list = RecordsList();
    if (FFields.isEmpty() || !list)
        return;
    FRecList.reserve(size_t(list->Count()));
    const TIntArray fields = list->DataStruct()->FieldsIndex(FFields);
    for (int f : fields)
        FKeyTypes.push_back(list->DataStruct()->GetDataField(f)->VarDataType());
    // Positions are counted here: after a new order of the list the records do not know theirs.
    int pos = 0;
    for (TMemoryRecordEh* r : list->Records()) {
        // A record deleted while changes are kept stays in the list until the changes are
        // merged, but its key is free, as when it was marked.
        if (r->UpdateStatus() == usDeleted) {
            ++pos;
            continue;
        }
        // A single field name reads the value directly. A list separated by ';' reads an array
        // through KeyOf, so whether a key is an array follows from the presence of ';'.
        const Variant key = fields.size() == 1 && !FFields.contains(u';') ? r->GetDataValue(fields[0], dvvValueEh)
                                                                       : KeyOf(r, dvvValueEh);
        FRecList.push_back(std::make_unique<TIndexItemEh>(key, pos++));
    }
    // Items were pushed in position order, and stable_sort keeps that order among equal keys, so
    // the result matches ItemLess (key, then position) as used by InsertSorted.
    std::stable_sort(FRecList.begin(), FRecList.end(), [](const TIndexItemOwnerEh& a, const TIndexItemOwnerEh& b) {
        return CompareKeys(a->Value, b->Value) < 0;
    });
}

TIndexItemEh* TMTIndexEh::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%d)"), {Index});
    return FRecList[size_t(Index)].get();
}

// Exact stays true unless some part of the key had to be read as text. A value of the wrong shape
// (an array for one field, or a single value or wrong count for several) comes back unchanged, and
// CompareKeys raises on it against any stored key.
Variant TMTIndexEh::SearchKey(const Variant& Value, bool& Exact) const
{
    Exact = true;
    const bool isArray = FFields.contains(u';');
    if (Value.IsArray() != isArray)
        return Value;
    Variant read;
    if (!isArray)
        return FKeyTypes.size() == 1 && ReadAsKeyType(Value, FKeyTypes[0], read, Exact) ? read : Value;
    if (Value.ArrayCount() != int(FKeyTypes.size()))
        return Value;
    Variant key = Value;
    // Element indexes start at the array's low bound, which need not be 0.
    const int low = Value.ArrayLowBound();
    for (size_t i = 0; i < FKeyTypes.size(); ++i)
        if (ReadAsKeyType(Value.GetElement(low + int(i)), FKeyTypes[i], read, Exact))
            key.SetElement(low + int(i), read);
    return key;
}

// True only when the lookup answers as a comparison with the field would: the shape fits and no
// part was read as text. A conversion that raises EVariantError gives false instead of
// propagating.
bool TMTIndexEh::LooksUpAsCompared(const Variant& Value) const
{
    if (Value.IsArray() != FFields.contains(u';'))
        return false;
    if (Value.IsArray() && Value.ArrayCount() != int(FKeyTypes.size()))
        return false;
    try {
        bool exact = true;
        SearchKey(Value, exact);
        return exact;
    } catch (const EVariantError&) {
        return false;
    }
}

// Converts the value as SearchKey does, then searches. Index is a matching item or, when none
// matches, the insertion point.
bool TMTIndexEh::FindKeyValueIndex(const Variant& Value, int& Index) const
{
    bool exact = true;
    return FindKey(SearchKey(Value, exact), Index);
}

// Binary search over the sorted items; on a match Index is the first matching item met, not
// necessarily the first of the equal keys. Example: keys [1,3,5], search 4: middle 1 (3<4) gives
// low 2; middle 2 (5>4) gives high 1; the loop ends with Index 2 and false. An empty index gives
// Index 0 and false.
bool TMTIndexEh::FindKey(const Variant& Value, int& Index) const
{
    int low = 0, high = Count() - 1;
    bool found = false;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int c = CompareKeys(FRecList[size_t(middle)]->Value, Value);
        if (c < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (c == 0) {
                low = middle;
                found = true;
                break;
            }
        }
    }
    Index = low;
    return found;
}

// On success Index turns from an item position into the record's position in the list.
bool TMTIndexEh::FindRecordIndexByKey(const Variant& Value, int& Index) const
{
    const bool found = FindKeyValueIndex(Value, Index);
    if (found)
        Index = FRecList[size_t(Index)]->RecIndex;
    return found;
}

// FindKey lands on any one of the equal keys, so matches are gathered both ways from it: those
// before it first, nearest first, then it and those after. List is appended to, not cleared.
void TMTIndexEh::FillMatchedKeyList(const Variant& Value, std::vector<TIndexItemEh*>& List) const
{
    bool exact = true;
    const Variant key = SearchKey(Value, exact);
    int i = 0;
    if (!FindKey(key, i))
        return;
    for (int j = i - 1; j >= 0 && CompareKeys(FRecList[size_t(j)]->Value, key) == 0; --j)
        List.push_back(FRecList[size_t(j)].get());
    for (int j = i; j < Count() && CompareKeys(FRecList[size_t(j)]->Value, key) == 0; ++j)
        List.push_back(FRecList[size_t(j)].get());
}

// Records are fetched by their stored positions, so these must be in step with the list.
void TMTIndexEh::FillMatchedRecsList(const Variant& Value, std::vector<TMemoryRecordEh*>& List) const
{
    std::vector<TIndexItemEh*> items;
    FillMatchedKeyList(Value, items);
    TRecordsListEh* list = RecordsList();
    for (TIndexItemEh* i : items)
        List.push_back(list->GetRec(i->RecIndex));
}

int TMTIndexEh::FindItemOfRecord(const Variant& Key, int RecIndex) const
{
    // Equal keys are many in a non-unique index: take the item of this very record.
    int i = 0;
    if (FindKey(Key, i)) {
        for (int j = i; j >= 0 && CompareKeys(FRecList[size_t(j)]->Value, Key) == 0; --j)
            if (FRecList[size_t(j)]->RecIndex == RecIndex)
                return j;
        for (int j = i + 1; j < Count() && CompareKeys(FRecList[size_t(j)]->Value, Key) == 0; ++j)
            if (FRecList[size_t(j)]->RecIndex == RecIndex)
                return j;
    }
    // A key not found, such as an old value the index never held, falls back to a scan of all
    // items. The result is -1 when the record has no item.
    for (int j = 0; j < Count(); ++j)
        if (FRecList[size_t(j)]->RecIndex == RecIndex)
            return j;
    return -1;
}

void TMTIndexEh::RemoveAt(int Pos)
{
    FRecList.erase(FRecList.begin() + Pos);
}

// Items at FromRecIndex or later move by Delta. After a delete at 3, ShiftRecIndexes(4, -1) turns
// positions 4 and 5 into 3 and 4.
void TMTIndexEh::ShiftRecIndexes(int FromRecIndex, int Delta)
{
    for (const TIndexItemOwnerEh& i : FRecList)
        if (i->RecIndex >= FromRecIndex)
            i->RecIndex += Delta;
}

void TMTIndexEh::InsertItem(int Pos, TIndexItemOwnerEh Item)
{
    // A position at or past the end appends.
    if (Pos >= Count())
        FRecList.push_back(std::move(Item));
    else
        FRecList.insert(FRecList.begin() + Pos, std::move(Item));
}

void TMTIndexEh::InsertSorted(TIndexItemOwnerEh Item)
{
    // lower_bound with ItemLess places the item before the first one greater by key and then
    // position, so equal keys stay in position order.
    const auto it = std::lower_bound(FRecList.begin(), FRecList.end(), Item,
                                     [](const TIndexItemOwnerEh& x, const TIndexItemOwnerEh& k) {
                                         return ItemLess(x.get(), k->Value, k->RecIndex);
                                     });
    InsertItem(int(it - FRecList.begin()), std::move(Item));
}

void TMTIndexEh::Notify(TMemoryRecordEh* MemRec, int Index, TRecordsListNotification Action)
{
    // Inactive or field-less indexes ignore every change. The "-ing" notifications come before the
    // list changes and may refuse it; the "-ed" ones bring the items in step after it.
    if (!FActive || FFields.isEmpty())
        return;
    switch (Action) {
    case rlnRecAddingEh:
        // Refuses the new key before the record joins the list whenever any item already holds it;
        // DatabaseError reports the fields and the value.
        if (FUnical || FPrimary) {
            const Variant key = KeyOf(MemRec, dvvValueEh);
            int pos = 0;
            if (FindKey(key, pos))
                DatabaseError(QStringLiteral("Unique key violation \r FieldNames: ") + FFields
                              + QStringLiteral("\r Value: \"") + VarArrayToText(key) + u'"');
        }
        break;
    case rlnRecAddedEh: {
        TRecordsListEh* list = RecordsList();
        // The record is already in the list here. When it was not appended (Index below the last
        // position), items at Index and later move up one so the new item can take Index.
        if (!list || Index < list->Count() - 1)
            ShiftRecIndexes(Index, 1);
        InsertSorted(std::make_unique<TIndexItemEh>(KeyOf(MemRec, dvvValueEh), Index));
        break;
    }
    case rlnRecChangingEh:
        // The key before the post (dvvCurValueEh) is kept for rlnRecChangedEh, which finds the
        // record's item by it.
        FOldValue = KeyOf(MemRec, dvvCurValueEh);
        if (FUnical || FPrimary) {
            const Variant key = KeyOf(MemRec, dvvValueEh);
            int pos = 0;
            // A record marked deleted holds no item: its key comes back here and must be free.
            const bool holdsKey = MemRec->UpdateStatus() != usDeleted && CompareKeys(key, FOldValue) == 0;
            if (!holdsKey && FindKey(key, pos))
                DatabaseError(QStringLiteral("Unical key violation ") + VarArrayToText(key));
        }
        break;
    case rlnRecChangedEh: {
        const int recIndex = MemRec->Index();
        // Takes the record's item out by its old key and puts it back sorted under the new key. A
        // record without an item gets a new one.
        const int at = FindItemOfRecord(FOldValue, recIndex);
        TIndexItemOwnerEh item;
        if (at >= 0) {
            item = std::move(FRecList[size_t(at)]);
            FRecList.erase(FRecList.begin() + at);
            item->Value = KeyOf(MemRec, dvvValueEh);
        } else {
            item = std::make_unique<TIndexItemEh>(KeyOf(MemRec, dvvValueEh), recIndex);
        }
        InsertSorted(std::move(item));
        break;
    }
    case rlnRecDeletedEh: {
        // Removes the record's item, then every later position drops by one, since the list has
        // closed the gap.
        const int at = FindItemOfRecord(KeyOf(MemRec, dvvValueEh), Index);
        if (at >= 0)
            RemoveAt(at);
        ShiftRecIndexes(Index + 1, -1);
        break;
    }
    case rlnRecMarkedForDelEh: {
        // The record stays in the list, so positions do not shift; only its item leaves, which
        // frees its key.
        const int at = FindItemOfRecord(KeyOf(MemRec, dvvValueEh), Index);
        if (at >= 0)
            RemoveAt(at);
        break;
    }
    case rlnListChangedEh:
        RebuildIndex();
        break;
    default:
        break;
    }
}

// Refuses a cancel whose restored values would repeat a key. Inserted records are left out and the
// rest take dvvRefreshValue; sorting puts any repeat side by side, where adjacent_find finds it.
void TMTIndexEh::CheckKeysAfterCancel() const
{
    TRecordsListEh* list = RecordsList();
    if (!RefusesRepeats() || !list)
        return;
    // the values a record goes back to: its old ones when modified, else its own; inserted
    // records leave
    std::vector<Variant> keys;
    keys.reserve(size_t(list->Count()));
    for (TMemoryRecordEh* r : list->Records())
        if (r->UpdateStatus() != usInserted)
            keys.push_back(KeyOf(r, dvvRefreshValue));
    auto less = [](const Variant& a, const Variant& b) { return CompareKeys(a, b) < 0; };
    std::stable_sort(keys.begin(), keys.end(), less);
    const auto twice = std::adjacent_find(keys.begin(), keys.end(),
                                          [](const Variant& a, const Variant& b) { return CompareKeys(a, b) == 0; });
    if (twice != keys.end())
        DatabaseError(QStringLiteral("Unical key violation ") + VarArrayToText(*twice));
}

// Example: moving 5 to 2 gives the item at 5 position 2 and turns 2..4 into 3..5; moving 2 to 5
// gives that item position 5 and turns 3..5 into 2..4.
void TMTIndexEh::RecordMoved(TMemoryRecordEh*, int OldIndex, int NewIndex)
{
    if (!FActive)
        return;
    for (const TIndexItemOwnerEh& i : FRecList) {
        if (i->RecIndex == OldIndex)
            i->RecIndex = NewIndex;
        else if (NewIndex < OldIndex && i->RecIndex >= NewIndex && i->RecIndex < OldIndex)
            ++i->RecIndex;
        else if (NewIndex > OldIndex && i->RecIndex > OldIndex && i->RecIndex <= NewIndex)
            --i->RecIndex;
    }
}

// ---------------------------------------------------------------- TMTIndexesEh

DOV_PUBLISHED(TMTIndexesEh) {}

TMTIndexesEh::TMTIndexesEh(TRecordsListEh* ARecList)
    : TCollection(TMTIndexEh::StaticClassInfo()), FRecList(ARecList)
{
}

// Returns the first index whose field list matches by SameText, or nullptr.
TMTIndexEh* TMTIndexesEh::GetIndexForFields(const QString& Fields) const
{
    for (int i = 0; i < Count(); ++i)
        if (SameText(Items(i)->Fields(), Fields))
            return Items(i);
    return nullptr;
}

void TMTIndexesEh::Notify(TMemoryRecordEh* MemRec, int Index, TRecordsListNotification Action)
{
    for (int i = 0; i < Count(); ++i)
        Items(i)->Notify(MemRec, Index, Action);
}

void TMTIndexesEh::RecordMoved(TMemoryRecordEh* MemRec, int OldIndex, int NewIndex)
{
    for (int i = 0; i < Count(); ++i)
        Items(i)->RecordMoved(MemRec, OldIndex, NewIndex);
}

// Used inside an update bracket: only indexes that refuse repeats hear each change, and the rest
// rebuild on the bracket's closing rlnListChangedEh.
void TMTIndexesEh::NotifyRefusing(TMemoryRecordEh* MemRec, int Index, TRecordsListNotification Action)
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->RefusesRepeats())
            Items(i)->Notify(MemRec, Index, Action);
}

void TMTIndexesEh::RecordMovedRefusing(TMemoryRecordEh* MemRec, int OldIndex, int NewIndex)
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->RefusesRepeats())
            Items(i)->RecordMoved(MemRec, OldIndex, NewIndex);
}
