// The in-memory table: the standing sort order, one-off sorts of the records list by fields or
// by computed values, indexes from the index definitions and the aggregates switch.
#include "MemTableEh.h"
#include "platform/rtl/CodeOrder.h"
#include "platform/rtl/Guards.h"
#include "RadixSortEh.h"
#include "TextRanksEh.h"

#include <climits>
#include <cstring>
#include <typeinfo>

namespace {
bool IsTextValue(const Variant& v)
{
    const TVarType t = v.VarType();
    return t == varString || t == varOleStr || t == varUString;
}

int CompareSortValues(const Variant& A, const Variant& B, bool CaseFold)
{
    return CompareValuesEh(A, B, CaseFold);
}

bool IsTextType(TFieldType t)
{
    return t == ftString || t == ftMemo || t == ftFmtMemo || t == ftFixedChar || t == ftWideString || t == ftOraClob
           || t == ftFixedWideChar || t == ftWideMemo;
}

// Large buffers of the last sort, kept for the next: the pages of a fresh one fault in one by
// one. A sort takes them out while it runs (a notice it sends may sort another table).
struct SortScratch {
    std::vector<std::vector<uint64_t>> Keys;
    std::vector<std::pair<uint64_t, uint64_t>> Keyed, Spare;   // key, position
    std::vector<uint64_t> WordSpare;
    std::vector<TMemoryRecordEh*> Order;
    std::vector<int> From;
};
thread_local SortScratch scratch;

std::vector<uint64_t> TakeKeys()
{
    if (scratch.Keys.empty())
        return {};
    std::vector<uint64_t> k = std::move(scratch.Keys.back());
    scratch.Keys.pop_back();
    return k;
}

void GiveKeys(std::vector<uint64_t>& Keys)
{
    if (Keys.capacity() > 0)
        scratch.Keys.push_back(std::move(Keys));
}

// The sort keys of one order item of a large sort, prepared once per record (by the record's
// position in the records list).
struct PreparedSort {
    struct Item {
        int DataIndex = -1;
        bool Text = false;
        bool Fold = false;   // compared without case: texts folded to lower case
        bool Desc = false;
        // Each record's key as one unsigned number that orders as the value comparison
        // (Null and Empty 0, descending already inverted); empty when the values do not
        // allow it.
        std::vector<uint64_t> Keys;
        // Rank of each record's text among the distinct texts (-1: not a text); empty when
        // the texts hardly repeat.
        std::vector<int> Ranks;
        // Otherwise, for a key without case: each record's folded text.
        std::vector<QString> Folded;
        std::vector<char> IsText;
        // Otherwise each record's text in place (nullptr: not a text), and whether it orders
        // by code.
        std::vector<const QString*> Texts;
        std::vector<char> ByCode;
    };
    std::vector<Item> Items;
    uint32_t Statuses = TRecordsListEh::AnyStatusEh;   // of every record, when a pass read them all
    ~PreparedSort()
    {
        for (Item& p : Items)
            GiveKeys(p.Keys);
    }
};

// Rewrites keys in the list's order as words that order the same, each with its position in
// its PosBits low bits, when the bits in which the keys differ leave room for it.
bool PackPositions(std::vector<uint64_t>& Keys, int& PosBits)
{
    const size_t n = Keys.size();
    PosBits = 1;
    while ((uint64_t(1) << PosBits) < n)
        ++PosBits;
    uint64_t any = 0, all = ~uint64_t(0);
    for (const uint64_t k : Keys) {
        any |= k;
        all &= k;
    }
    // Bits every key shares order nothing: only those from the lowest differing one up to the
    // highest are kept.
    const uint64_t differ = any ^ all;
    const int low = differ ? __builtin_ctzll(differ) : 0;
    const int width = differ ? 64 - __builtin_clzll(differ) - low : 0;
    if (width + PosBits > 64)
        return false;
    const uint64_t keep = (uint64_t(1) << width) - 1;
    for (size_t i = 0; i < n; ++i)
        Keys[i] = (((Keys[i] >> low) & keep) << PosBits) | i;
    return true;
}

// Numbers of one family as keys in the value comparison's order: doubles (NaN after every
// number, -0 as 0) or 64-bit integers; 0 is left for Null and Empty.
constexpr uint64_t SignBit = uint64_t(1) << 63;

uint64_t DoubleKey(double d)
{
    if (d != d)
        return UINT64_MAX;
    if (d == 0)
        d = 0;
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return (b & SignBit) ? ~b : (b | SignBit);
}

enum KeyFamily { kfNone, kfDouble, kfInteger, kfCurrency };

KeyFamily FamilyOf(TVarType t)
{
    switch (t) {
    case varDouble: case varDate: case varSingle:
        return kfDouble;
    case varSmallint: case varInteger: case varBoolean: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64:
        return kfInteger;
    case varCurrency:
        return kfCurrency;
    default:
        return kfNone;
    }
}

// Each record's key for a column of numbers of one family (the value comparison orders such
// numbers by value alone), written as Put(position, key); false, part written, for anything
// else.
template <typename Put>
bool NumberKeys(int DataIndex, const std::vector<TMemoryRecordEh*>& recs, Put&& put, uint32_t& Statuses)
{
    const size_t count = recs.size();
    KeyFamily family = kfNone;
    uint32_t statuses = 0;
    // Records in the order of an earlier sort lie scattered in memory: fetch a record a few
    // steps ahead (its head, with the status, and the part that points to its values; the
    // two may lie in different lines), and the value of one it fetched before.
    constexpr size_t ahead = 16;
    for (size_t r = 0; r < count; ++r) {
        if (r + 2 * ahead < count) {
            __builtin_prefetch(recs[r + 2 * ahead]);
            __builtin_prefetch(&recs[r + 2 * ahead]->Data());
        }
        if (r + ahead < count)
            __builtin_prefetch(&recs[r + ahead]->ValueRef(DataIndex));
        // the status comes with the record's head, fetched already
        statuses |= 1u << recs[r]->UpdateStatus();
        const Variant& v = recs[r]->ValueRef(DataIndex);
        const TVarType t = v.VarType();
        if (t == varEmpty || t == varNull) {
            put(r, 0);
            continue;
        }
        const KeyFamily f = FamilyOf(t);
        if (f == kfNone || (family != kfNone && f != family))
            return false;
        family = f;
        if (f == kfDouble) {
            put(r, DoubleKey(v.AsDouble()));
        } else {
            const int64_t i = f == kfCurrency ? v.AsCurrency().Value : v.AsInt64();
            if (i == INT64_MIN)
                return false;   // its key would be Null's
            put(r, uint64_t(i) ^ SignBit);
        }
    }
    Statuses = statuses;
    return true;
}

// The keys of a column of numbers; none when its values do not allow them. Statuses: as
// TRecordsListEh::NotifyOrderChanged's, when every record was read.
void PrepareNumberKeys(PreparedSort::Item& p, const std::vector<TMemoryRecordEh*>& recs, uint32_t& Statuses)
{
    std::vector<uint64_t> keys = TakeKeys();
    keys.resize(recs.size());
    auto giveBack = Finally([&] { GiveKeys(keys); });
    if (NumberKeys(p.DataIndex, recs, [&](size_t r, uint64_t k) { keys[r] = k; }, Statuses))
        p.Keys = std::move(keys);
}

// Ranked texts become keys when the other values are Null or Empty.
void RanksToKeys(PreparedSort::Item& p, const std::vector<TMemoryRecordEh*>& recs)
{
    const size_t count = p.Ranks.size();
    std::vector<uint64_t> keys = TakeKeys();
    keys.resize(count);
    auto giveBack = Finally([&] { GiveKeys(keys); });
    for (size_t r = 0; r < count; ++r) {
        if (p.Ranks[r] >= 0) {
            keys[r] = uint64_t(p.Ranks[r]) + 1;
            continue;
        }
        const TVarType t = recs[r]->ValueRef(p.DataIndex).VarType();
        if (t != varEmpty && t != varNull)
            return;
        keys[r] = 0;
    }
    p.Keys = std::move(keys);
    p.Ranks.clear();
}

// A folded text compared under the collation orders as the case-insensitive comparison.
// Statuses: as TRecordsListEh::NotifyOrderChanged's, when every record was read.
void PrepareTextKey(PreparedSort::Item& p, const std::vector<TMemoryRecordEh*>& recs, uint32_t& Statuses)
{
    const int count = int(recs.size());
    // texts that repeat (names of enterprises, statuses) are folded and compared once each;
    // the status comes with the record's head, read for its value anyway
    uint32_t statuses = 0;
    const bool few = RankRepeatedTextsEh(size_t(count), p.Fold, [&](size_t r) -> const QString* {
        statuses |= 1u << recs[r]->UpdateStatus();
        const Variant& v = recs[r]->ValueRef(p.DataIndex);
        return IsTextValue(v) ? v.StringRef() : nullptr;
    }, p.Ranks);
    if (few) {
        Statuses = statuses;
        return;
    }
    statuses = 0;
    if (!p.Fold) {
        // compared in place under the collation; numbers need not meet the collator
        p.Texts.assign(size_t(count), nullptr);
        p.ByCode.assign(size_t(count), 0);
        for (int r = 0; r < count; ++r) {
            statuses |= 1u << recs[size_t(r)]->UpdateStatus();
            const Variant& v = recs[size_t(r)]->ValueRef(p.DataIndex);
            const QString* text = IsTextValue(v) ? v.StringRef() : nullptr;
            p.Texts[size_t(r)] = text;
            p.ByCode[size_t(r)] = text && AnsiOrdersByCode(*text);
        }
        Statuses = statuses;
        return;
    }
    p.Folded.resize(size_t(count));
    p.IsText.assign(size_t(count), 0);
    for (int r = 0; r < count; ++r) {
        statuses |= 1u << recs[size_t(r)]->UpdateStatus();
        const Variant& v = recs[size_t(r)]->ValueRef(p.DataIndex);
        if (IsTextValue(v)) {
            p.Folded[size_t(r)] = AnsiLowerCase(v.AsString());
            p.IsText[size_t(r)] = 1;
        }
    }
    Statuses = statuses;
}
}

int TMTOrderByList::GetFieldIndex(const QString& FieldName)
{
    if (TField* f = FTable->FindField(FieldName))
        return f->Index();
    // A closed table may not have made its fields yet; the store's fields are the ones it will have.
    if (!FTable->Active() && FTable->RecordsStore()->DataStruct()->FieldIndex(FieldName) >= 0)
        return FTable->RecordsStore()->DataStruct()->FieldIndex(FieldName);
    return -1;
}

void TCustomMemTableEh::SetSortOrder(const QString& Value)
{
    if (Value == FSortOrder)
        return;
    // The rows move under the cursor: an unposted edit would be read over.
    if (Active())
        CheckBrowseMode();
    // The view parses first: a text it rejects is not kept.
    if (Active())
        FRecordsView->SetSortOrder(Value);
    FSortOrder = Value;
    ApplySortOrder();
}

void TCustomMemTableEh::ApplySortOrder()
{
    FRecordsView->SetSortOrder(Active() ? FSortOrder : QString());
    if (Active()) {
        CursorPosChanged();
        UpdateCursorPos();
        TDataSet::Resync({});
    }
}

TOrderByList* TCustomMemTableEh::ParseOrderByText(const QString& Exp)
{
    auto list = std::make_unique<TMTOrderByList>(this);
    if (!Exp.trimmed().isEmpty())
        list->ParseOrderByStr(Exp);
    const bool ci = FilterOptions().Contains(foCaseInsensitive);
    for (int i = 0; i < list->Count(); ++i) {
        TOrderByItemEh* it = list->GetItem(i);
        it->CaseIns = ci;
        it->MTFieldIndex = 0;
        it->ExtObjIndex = 0;
    }
    return list.release();
}

TOrderByList* TCustomMemTableEh::ViewParseOrderBy(const QString& Text)
{
    return ParseOrderByText(Text);
}

void TCustomMemTableEh::SortByOrderText(const QString& OrderByStr)
{
    // A closed table sorts nothing, but a text it cannot parse is refused all the same.
    if (OrderByStr.isEmpty())
        return;
    std::unique_ptr<TOrderByList> list(ParseOrderByText(OrderByStr));
    SortRecords(list.get());
}

void TCustomMemTableEh::SortWithExternalProc(const TGetOrderVarValueProcEh& OrderValueProc,
                                             const std::vector<bool>& DescDirections)
{
    const int n = int(DescDirections.size());
    auto list = std::make_unique<TMTOrderByList>(this);
    for (int i = 0; i < n; ++i) {
        auto* it = new TOrderByItemEh;
        it->FieldIndex = -1;
        it->Desc = DescDirections[size_t(i)];
        it->CaseIns = FilterOptions().Contains(foCaseInsensitive);
        it->ExtObjIndex = i;
        list->Add(it);
    }
    TRecordsListEh* rl = FMemData->RecordsList();
    FSortingValues.assign(size_t(rl->Count()), Variant::Null());
    for (int r = 0; r < rl->Count(); ++r) {
        TMemoryRecordEh* rec = rl->Rec(r);
        TMTRecBuf* b = Buf(AllocRecordBuffer());
        FInstantBuffers.push_back(b);
        FInstantReadMode = true;
        FillBufferFromRecord(b, rec, -1);
        auto undo = OnFailure([this] { FSortingValues.clear(); });
        auto leave = Finally([this] { InstantReadLeave(); });
        if (n < 2) {
            Variant v = Variant::Null();
            OrderValueProc(v, 0);
            FSortingValues[size_t(r)] = v;
        } else {
            std::vector<Variant> vals(static_cast<size_t>(n));
            for (int k = 0; k < n; ++k) {
                Variant v = Variant::Null();
                OrderValueProc(v, k);
                vals[size_t(k)] = v;
            }
            FSortingValues[size_t(r)] = VarArrayOf(vals);
        }
    }
    FGetOrderVarValueProc = OrderValueProc;
    auto values = Finally([this] {
        FGetOrderVarValueProc = nullptr;
        FSortingValues.clear();
    });
    SortRecords(list.get());
}

void TCustomMemTableEh::SortRecords(TOrderByList* OrderList)
{
    // The records are sorted, not the rows the filter lets through: a filter that hides
    // every row still has its records brought into the order for when it lets them through.
    if (!Active() || FMemData->RecordsList()->Count() == 0)
        return;
    CheckBrowseMode();
    if (FInstantReadMode)
        throw Exception(QStringLiteral("Sort data in InstantReadMode is not allowed."));
    FFilterError = nullptr;
    // Keys that are not stored values (calculated fields) are read once per record before the
    // sort, not once per comparison.
    bool computed = false;
    auto* ml = dynamic_cast<TMTOrderByList*>(OrderList);
    if (!FGetOrderVarValueProc && ml) {
        for (int i = 0; i < ml->Count(); ++i) {
            const int fi = ml->GetItem(i)->FieldIndex;
            if (fi < 0 || fi >= FieldCount() || !Fields()->Fields(fi)->IsDataField()
                || Fields()->Fields(fi)->FieldNo() < 1)
                computed = true;
        }
    }
    if (computed) {
        TRecordsListEh* rl = FMemData->RecordsList();
        FSortingValues.assign(size_t(rl->Count()), Variant::Null());
        const int n = ml->Count();
        std::vector<char> done(size_t(rl->Count()), 0);
        auto readOne = [&](TMemoryRecordEh* rec, TMemRecViewEh* node) {
            TMTRecBuf* b = Buf(AllocRecordBuffer());
            FInstantBuffers.push_back(b);
            FInstantReadMode = true;
            FillBufferFromRecord(b, rec, -1);
            b->RecView = node;
            if (!node && CalcFieldsCount() > 0) {
                // a record the view does not show: compute its calculated values in the buffer
                b->UseMemRec = true;
                b->NeedUpdateCalcFields = true;
                auto leave = OnFailure([this] { InstantReadLeave(); });
                GetCalcFields(reinterpret_cast<TRecordBuffer>(b));
            }
            std::vector<Variant> vals(static_cast<size_t>(n));
            for (int k = 0; k < n; ++k) {
                const int fi = ml->GetItem(k)->FieldIndex;
                Variant v;
                if (fi >= 0 && fi < FieldCount())
                    Fields()->Fields(fi)->GetData(v);
                vals[size_t(k)] = v;
            }
            InstantReadLeave();
            FSortingValues[size_t(rec->Index())] = n == 1 ? vals[0] : VarArrayOf(vals);
            done[size_t(rec->Index())] = 1;
        };
        if (!FRecordsView->ViewAsTreeList())
            for (TMemoryRecordEh* rec : FRecordsView->MemoryViewList())
                readOne(rec, FRecordsView->FindRowItem(rec));
        for (int r = 0; r < rl->Count(); ++r)
            if (!done[size_t(r)])
                readOne(rl->Rec(r), nullptr);
        FGetOrderVarValueProc = [](Variant&, int) {};
    }
    // Plain keys of a large list: every text key is prepared once (texts that repeat get their
    // rank among the distinct texts; without case each text is folded once), then the sort
    // compares prepared keys.
    std::unique_ptr<PreparedSort> prepared;
    TRecordsListEh* list = FMemData->RecordsList();
    if (!computed && !FGetOrderVarValueProc && ml && !FRecordsView->ViewAsTreeList() && list->Count() >= 512
        && OwnRecordComparison()) {
        prepared = std::make_unique<PreparedSort>();
        const std::vector<TMemoryRecordEh*>& recs = list->Records();
        for (int i = 0; i < ml->Count(); ++i) {
            TOrderByItemEh* it = ml->GetItem(i);
            TField* f = Fields()->Fields(it->FieldIndex);
            PreparedSort::Item p;
            p.DataIndex = f->FieldNo() - 1;
            p.Desc = it->Desc;
            p.Text = IsTextType(f->DataType());
            p.Fold = p.Text && it->CaseIns;
            if (p.Text) {
                PrepareTextKey(p, recs, prepared->Statuses);
                // Alone, ranked texts sort as (key, position) pairs; among several keys the
                // smaller ranks serve as well.
                if (!p.Ranks.empty() && ml->Count() == 1)
                    RanksToKeys(p, recs);
            } else {
                PrepareNumberKeys(p, recs, prepared->Statuses);
            }
            if (p.Desc && !p.Keys.empty())
                for (uint64_t& k : p.Keys)
                    k = ~k;
            prepared->Items.push_back(std::move(p));
        }
    }
    {
        auto values = Finally([&] {
            if (computed) {
                FGetOrderVarValueProc = nullptr;
                FSortingValues.clear();
            }
        });
        if (prepared) {
            // Sort over the prepared keys, then write the order back as the records list's
            // own sort does (positions renumbered, one list-changed notice).
            const std::vector<TMemoryRecordEh*>& recs = list->Records();
            const size_t count = recs.size();
            std::vector<TMemoryRecordEh*> sorted = std::move(scratch.Order);
            sorted.resize(count);
            // Where each record of the new order was: readers that kept the old order follow it.
            std::vector<int> from = std::move(scratch.From);
            if (from.capacity() < count)
                list->ReleaseLastOrderFrom(from);
            from.resize(count);
            const std::vector<PreparedSort::Item>& items = prepared->Items;
            int posBits = 0;
            if (items.size() == 1 && !items[0].Keys.empty()
                && PackPositions(prepared->Items[0].Keys, posBits)) {
                // One key that leaves room for the position in its word: the words sort
                // stably by their key bits alone, each carrying where its record was.
                std::vector<uint64_t>& words = prepared->Items[0].Keys;
                RadixSortWordsEh(words, scratch.WordSpare, posBits);
                const uint64_t mask = (uint64_t(1) << posBits) - 1;
                for (size_t i = 0; i < count; ++i) {
                    from[i] = int(words[i] & mask);
                    sorted[i] = recs[size_t(from[i])];
                }
            } else if (items.size() == 1 && !items[0].Keys.empty()) {
                // One key: (key, position) pairs in the list's order sort stably by key alone.
                std::vector<std::pair<uint64_t, uint64_t>> keyed = std::move(scratch.Keyed);
                keyed.resize(count);
                for (size_t i = 0; i < count; ++i)
                    keyed[i] = {items[0].Keys[i], i};
                auto spare = std::move(scratch.Spare);
                RadixSortEh(keyed, spare, [](const std::pair<uint64_t, uint64_t>& x) { return x.first; });
                for (size_t i = 0; i < count; ++i) {
                    from[i] = int(keyed[i].second);
                    sorted[i] = recs[keyed[i].second];
                }
                scratch.Keyed = std::move(keyed);
                scratch.Spare = std::move(spare);
            } else {
                auto byItems = [&](int x, int y) {
                    for (const PreparedSort::Item& p : items) {
                        int c;
                        const int rx = p.Ranks.empty() ? -1 : p.Ranks[size_t(x)];
                        const int ry = p.Ranks.empty() ? -1 : p.Ranks[size_t(y)];
                        if (rx >= 0 && ry >= 0) {
                            c = rx < ry ? -1 : (rx > ry ? 1 : 0);
                        } else if (!p.Keys.empty()) {
                            const uint64_t kx = p.Keys[size_t(x)], ky = p.Keys[size_t(y)];
                            if (kx != ky)
                                return kx < ky;
                            continue;
                        } else if (!p.Folded.empty() && p.IsText[size_t(x)] && p.IsText[size_t(y)])
                            c = AnsiCompareStr(p.Folded[size_t(x)], p.Folded[size_t(y)]);
                        else if (!p.Texts.empty() && p.Texts[size_t(x)] && p.Texts[size_t(y)])
                            c = p.ByCode[size_t(x)] && p.ByCode[size_t(y)]
                                    ? CompareStr(*p.Texts[size_t(x)], *p.Texts[size_t(y)])
                                    : AnsiCompareStr(*p.Texts[size_t(x)], *p.Texts[size_t(y)]);
                        else
                            c = CompareSortValues(recs[size_t(x)]->ValueRef(p.DataIndex),
                                                  recs[size_t(y)]->ValueRef(p.DataIndex), false);
                        if (c != 0)
                            return p.Desc ? c > 0 : c < 0;
                    }
                    return x < y;   // ties keep the previous order
                };
                for (size_t i = 0; i < count; ++i)
                    from[i] = int(i);
                // Rows that came in order already (a query's ORDER BY on the same keys) cost
                // one comparison each instead of a sort's n log n.
                bool inOrder = true;
                for (size_t i = 1; i < count && inOrder; ++i)
                    inOrder = byItems(int(i - 1), int(i));
                if (!inOrder)
                    std::sort(from.begin(), from.end(), byItems);
                for (size_t i = 0; i < count; ++i)
                    sorted[i] = recs[size_t(from[i])];
            }
            const uint32_t statuses = prepared->Statuses;
            prepared.reset();
            list->TakeOrder(sorted, from);
            scratch.Order = std::move(sorted);
            scratch.From = std::move(from);
            list->NotifyOrderChanged(statuses);
        } else if (FRecordsView->ViewAsTreeList())
            FRecordsView->MemoryTreeList()->SortData(
                TCompareNodesEh(this, &TCustomMemTableEh::CompareTreeNodes), OrderList, true);
        else
            FMemData->RecordsList()->SortData(TCompareRecords(this, &TCustomMemTableEh::CompareRecords),
                                                         OrderList);
    }
    ClearBuffers();
    FRecordPos = -1;
    TDataSet::Resync({});
    RaiseFilterError();
}


bool TCustomMemTableEh::OwnRecordComparison() const
{
    const std::type_info& t = typeid(*this);
    return t == typeid(TMemTableEh) || t == typeid(TCustomMemTableEh);
}

int TCustomMemTableEh::CompareRecords(TMemoryRecordEh* Rec1, TMemoryRecordEh* Rec2, TObject* ParamSort)
{
    auto* list = dynamic_cast<TOrderByList*>(ParamSort);
    if (!list || list->Count() == 0 || FieldCount() == 0)
        return Rec1->Index() - Rec2->Index();
    auto* ml = dynamic_cast<TMTOrderByList*>(list);
    if (!ml)
        return CompareRecordsByOrderEh(Rec1, Rec2, list);
    const int n = ml->Count();
    if (FGetOrderVarValueProc) {
        const Variant& a = FSortingValues[size_t(Rec1->Index())];
        const Variant& b = FSortingValues[size_t(Rec2->Index())];
        for (int k = 0; k < n; ++k) {
            TOrderByItemEh* it = ml->GetItem(k);
            const Variant va = n == 1 ? a : (a.IsArray() ? a.GetElement(a.ArrayLowBound() + k) : Variant());
            const Variant vb = n == 1 ? b : (b.IsArray() ? b.GetElement(b.ArrayLowBound() + k) : Variant());
            bool fold = false;
            if (it->CaseIns) {
                const int fi = it->FieldIndex;
                fold = fi < 0 || (fi < FieldCount() && IsTextType(Fields()->Fields(fi)->DataType()));
            }
            int c = CompareSortValues(va, vb, fold);
            if (it->Desc)
                c = -c;
            if (c != 0)
                return c;
        }
        return Rec1->Index() - Rec2->Index();
    }
    for (int k = 0; k < n; ++k) {
        TOrderByItemEh* it = ml->GetItem(k);
        int di = it->MTFieldIndex;
        bool text = false;
        if (it->FieldIndex >= 0 && it->FieldIndex < FieldCount() && Active()) {
            TField* f = Fields()->Fields(it->FieldIndex);
            di = f->FieldNo() - 1;
            text = IsTextType(f->DataType());
        } else if (di >= 0 && di < FMemData->DataStruct()->Count()) {
            text = IsTextType(FMemData->DataStruct()->DataFields(di)->DataType());
        }
        if (di < 0)
            continue;
        int c = CompareSortValues(Rec1->ValueRef(di), Rec2->ValueRef(di), it->CaseIns && text);
        if (it->Desc)
            c = -c;
        if (c != 0)
            return c;
    }
    return Rec1->Index() - Rec2->Index();
}

int TCustomMemTableEh::CompareTreeNodes(TBaseTreeNodeEh* Node1, TBaseTreeNodeEh* Node2, TObject* ParamSort)
{
    return CompareRecords(static_cast<TMemRecViewEh*>(Node1)->Rec(), static_cast<TMemRecViewEh*>(Node2)->Rec(),
                          ParamSort);
}

void TCustomMemTableEh::CreateIndexesFromDefs()
{
    if (!FIndexDefs || FIndexDefs->Count() == 0)
        return;
    TMTIndexesEh* idx = FMemData->RecordsList()->Indexes();
    for (int i = 0; i < FIndexDefs->Count(); ++i) {
        TIndexDef* d = FIndexDefs->Items(i);
        TMTIndexEh* existing = idx->GetIndexForFields(d->Fields);
        TMTIndexEh* x = existing ? existing : idx->Add();
        if (!existing)
            x->SetFields(d->Fields);
        // Definitions over the same fields share one index, which is unique when any of them is.
        bool unique = false, primary = false;
        for (int j = 0; j < FIndexDefs->Count(); ++j) {
            const TIndexDef* other = FIndexDefs->Items(j);
            if (SameText(other->Fields, x->Fields())) {
                unique = unique || other->Options.Contains(ixUnique);
                primary = primary || other->Options.Contains(ixPrimary);
            }
        }
        x->SetUnical(unique);
        x->SetPrimary(primary);
        // an index that is on is kept in step already: switching it on again would rebuild it
        if (!x->Active())
            x->SetActive(true);
    }
}

bool TCustomMemTableEh::AggregatesActive() const
{
    return FRecordsView->Aggregates()->Active();
}

void TCustomMemTableEh::SetAggregatesActive(bool Value)
{
    if (Value == AggregatesActive())
        return;
    auto resync = Finally([this] {
        for (const auto& [f, a] : FAggFields)
            static_cast<TAggregateField*>(f)->SetResultType(a->DataType());
        if (Active() && !FAggFields.empty()) {
            UpdateCursorPos();
            Resync({});
        }
    });
    FRecordsView->Aggregates()->SetActive(Value);
}
