// The group data tree: building it from the table's rows, keeping it up to date on single-row
// changes, footer values and the flat list of visible rows.
#include "DBGridEhGrouping.h"

#include "components/axisgrid/DBAxisGridsEh_Bars.h"
#include "components/foundation/core/ToolCtrlsEh_Core.h"
#include "components/memtable/MemTableEh.h"
#include "platform/db/DB.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/VarOrder.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <ranges>
#include <span>
#include <sys/mman.h>
#include <typeinfo>
#include <unordered_map>

namespace {

// The one order of values: keys of different kinds (a variant field's texts and numbers) are
// ordered by kind, so every key has a place and none raises.
int CompareKeys(const Variant& A, const Variant& B)
{
    return VarOrder(A, B);
}

// Row numbers of record nodes: plain integers, compared without the variant machinery.
// Takes a record's value V back out of a running value of that type; false when the value must
// be recomputed from the group's records (its maximum or minimum left, a sum of doubles is not
// held exactly, or V has no arithmetic).
bool TakeRecordValue(TGroupFooterValueTypeEh Type, Variant& AValue, int& Filled, TExactSumEh& Exact, const Variant& V)
{
    if (V.IsNull() || V.IsEmpty())
        return true;
    if (AValue.IsEmpty())
        return false;
    // A sum of doubles leaves by its exact sum, so no rounding residue of the value stays.
    const auto takeFrom = [&](const Variant& Sum, Variant& Rest) {
        if (V.VarType() != varDouble && Sum.VarType() != varDouble) {
            Rest = Sum - V;
            return true;
        }
        if (V.VarType() != varDouble || !Exact.Exact)
            return false;
        Exact.Add(V.AsDouble(), true);
        Rest = Variant(Exact.Value());
        return Exact.Exact;
    };
    switch (Type) {
    case gfvSumEh: {
        if (!VarIsNumeric(V))
            return false;
        // The last value gone: an empty sum is Null again.
        if (--Filled <= 0) {
            AValue = Variant::Null();
            Exact = TExactSumEh();
            return true;
        }
        Variant rest;
        if (!takeFrom(AValue, rest))
            return false;
        AValue = rest;
        return true;
    }
    case gfvAvgEh: {
        if (!VarIsNumeric(V))
            return false;
        --Filled;
        const int count = AValue.GetElement(1).AsInteger() - 1;
        Variant rest = Variant::Null();
        if (count <= 0)
            Exact = TExactSumEh();
        else if (!takeFrom(AValue.GetElement(0), rest))
            return false;
        AValue.SetElement(0, rest);
        AValue.SetElement(1, Variant(count));
        return true;
    }
    case gfvCountEh:
        --Filled;
        AValue = AValue - Variant(1);
        return true;
    case gfvMaxEh:
    case gfvMinEh: {
        if (--Filled <= 0) {
            AValue = Variant::Null();
            return true;
        }
        return VarOrder(AValue, V) != 0;
    }
    default:
        return true;
    }
}

// Adds V to the exact sum behind a sum or an average: a double that fits it, else its end.
void AddToExactSum(TGroupFooterValueTypeEh Type, TExactSumEh& Exact, const Variant& V)
{
    if ((Type != gfvSumEh && Type != gfvAvgEh) || V.IsNull() || V.IsEmpty())
        return;
    if (V.VarType() == varDouble)
        Exact.Add(V.AsDouble());
    else
        Exact.Exact = false;
}

// Whether a running sum or average adds doubles: only those round.
bool SumsDoubles(TGroupFooterValueTypeEh Type, const Variant& Accum)
{
    if (Type == gfvSumEh)
        return Accum.VarType() == varDouble;
    return Type == gfvAvgEh && Accum.IsArray() && Accum.GetElement(0).VarType() == varDouble;
}

int CompareRowNumbers(int A, int B)
{
    return A < B ? -1 : (A > B ? 1 : 0);
}

Variant KeyWithRow(const Variant& Key, int Row)
{
    Variant k = Key;
    if (k.IsArray())
        k.SetElement(k.ArrayHighBound(), Variant(Row));
    return k;
}

}  // namespace

// ---------------------------------------------------------------- node slots

namespace {

// Bytes (a whole number of 2 MB pages) mapped at a 2 MB boundary and offered to the system as
// large pages: fresh memory then costs a fault per 2 MB rather than per 4 KB. nullptr when the
// system maps nothing.
void* MapLargePages(std::size_t Bytes)
{
    constexpr std::size_t large = std::size_t(2) << 20;
    const std::size_t span = Bytes + large;
    void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t start = (at + large - 1) & ~(large - 1);
    if (start > at)
        munmap(p, start - at);
    if (start + Bytes < at + span)
        munmap(reinterpret_cast<void*>(start + Bytes), at + span - start - Bytes);
    madvise(reinterpret_cast<void*>(start), Bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(start);
}

// Blocks of equal slots for nodes: one allocation per block instead of one per node, the nodes
// of one build side by side. A block is aligned to its size, so a slot finds its block from its
// own address and carries no header. A block whose slots are all free again is released (one
// empty block is kept for the next node). Other sizes go to the general allocator: the size a
// node is freed with tells which.
// A block is one large page of the system, asked for as such: a build of a large tree would
// otherwise wait for a page fault every 4 KB of nodes, longer than making the nodes.
class TNodeSlotsEh {
public:
    // Hot: the bytes of a node read and written together, which should share a cache line.
    TNodeSlotsEh(std::size_t NodeSize, std::pair<std::size_t, std::size_t> Hot)
        : FSlotBytes((NodeSize + 15) & ~std::size_t(15)), FNodeSize(NodeSize), FLead(LeadFor(FSlotBytes, Hot)),
          FSlots(int((kBlockBytes - sizeof(Block) - FLead) / FSlotBytes))
    {
    }

    void* Take(std::size_t Size)
    {
        if (Size != FNodeSize)
            return ::operator new(Size);
        std::lock_guard<std::mutex> lock(FLock);
        Block* b = FPartial;
        if (!b) {
            b = FSpare ? FSpare : NewBlock();
            FSpare = nullptr;
            const bool mapped = b->Mapped;
            *b = Block{};
            b->Mapped = mapped;
            b->SlotBytes = FSlotBytes;
            Link(b);
        }
        FreeSlot* s = b->Free;
        if (s)
            b->Free = s->Next;
        else
            s = reinterpret_cast<FreeSlot*>(reinterpret_cast<char*>(b + 1) + FLead + std::size_t(b->Used++) * FSlotBytes);
        ++b->Live;
        if (!b->Free && b->Used == FSlots)
            Unlink(b);
        return s;
    }

    void Give(void* P, std::size_t Size) noexcept
    {
        if (Size != FNodeSize) {
            ::operator delete(P);
            return;
        }
        auto* s = static_cast<FreeSlot*>(P);
        Block* b = BlockOf(P);
        std::lock_guard<std::mutex> lock(FLock);
        s->Next = b->Free;
        b->Free = s;
        if (!b->Linked)
            Link(b);
        if (--b->Live > 0)
            return;
        Unlink(b);
        if (FSpare)
            FreeBlock(FSpare);
        FSpare = b;
    }

    // The slot size of the pool that gave P (a slot of a pool, not the general allocator's).
    static std::size_t SlotBytesOf(const void* P) { return BlockOf(P)->SlotBytes; }

private:
    struct FreeSlot {
        FreeSlot* Next;
    };
    struct alignas(16) Block {
        Block* Prev = nullptr;
        Block* Next = nullptr;
        FreeSlot* Free = nullptr;
        int Live = 0;
        int Used = 0;
        bool Linked = false;
        bool Mapped = false;   // from the system's pages, else from the general allocator
        std::size_t SlotBytes = 0;
    };
    static constexpr std::size_t kBlockBytes = std::size_t(2) << 20;
    static_assert(sizeof(Block) % 16 == 0);
    static Block* BlockOf(const void* P)
    {
        return reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(P) & ~(kBlockBytes - 1));
    }

    // The space left before the first slot so that every slot's hot bytes lie in one cache line
    // (blocks are aligned to far more than a line; slots a whole number of lines long keep it).
    static std::size_t LeadFor(std::size_t SlotBytes, std::pair<std::size_t, std::size_t> Hot)
    {
        constexpr std::size_t line = 64;
        if (SlotBytes % line != 0 || Hot.second <= Hot.first || Hot.second - Hot.first > line)
            return 0;
        for (std::size_t lead = 0; lead < line; lead += 16)
            if ((sizeof(Block) + lead + Hot.first) % line + (Hot.second - Hot.first) <= line)
                return lead;
        return 0;
    }

    // A block aligned to its size (so that the system can give it one large page); its pages
    // are touched only as slots are first used. Without such pages, the general allocator's.
    static Block* NewBlock()
    {
        void* p = MapLargePages(kBlockBytes);
        if (!p) {
            auto* b = static_cast<Block*>(::operator new(kBlockBytes, std::align_val_t(kBlockBytes)));
            b->Mapped = false;
            return b;
        }
        auto* b = static_cast<Block*>(p);
        b->Mapped = true;
        return b;
    }
    static void FreeBlock(Block* B) noexcept
    {
        if (B->Mapped)
            munmap(B, kBlockBytes);
        else
            ::operator delete(B, std::align_val_t(kBlockBytes));
    }

    // Blocks with a free or an unused slot.
    void Link(Block* B)
    {
        B->Prev = nullptr;
        B->Next = FPartial;
        if (FPartial)
            FPartial->Prev = B;
        FPartial = B;
        B->Linked = true;
    }
    void Unlink(Block* B)
    {
        if (!B->Linked)
            return;
        (B->Prev ? B->Prev->Next : FPartial) = B->Next;
        if (B->Next)
            B->Next->Prev = B->Prev;
        B->Linked = false;
    }

    const std::size_t FSlotBytes;
    const std::size_t FNodeSize;
    const std::size_t FLead;
    const int FSlots;   // per block
    std::mutex FLock;
    Block* FPartial = nullptr;
    Block* FSpare = nullptr;
};

// Two cache lines a node: every byte more is fresh memory a large grouping touches per record.
static_assert(sizeof(TGroupDataTreeNodeEh) <= 128);

// Never destroyed: nodes may outlive the statics of this library.
TNodeSlotsEh& NodeSlots()
{
    static auto* const pool = new TNodeSlotsEh(sizeof(TGroupDataTreeNodeEh), TGroupDataTreeNodeEh::ReSortFields());
    return *pool;
}

// Kept values come from slots as well, a pool per number of values (a tree keeps one number
// for all its records).
TNodeSlotsEh& KeptValueSlots(std::size_t Count)
{
    // The usual counts are read without a lock once their pool is made.
    constexpr std::size_t few = 16;
    static std::atomic<TNodeSlotsEh*> fewPools[few + 1];
    if (Count <= few)
        if (TNodeSlotsEh* pool = fewPools[Count].load(std::memory_order_acquire))
            return *pool;
    static std::mutex lock;
    static auto* const pools = new std::map<std::size_t, TNodeSlotsEh*>;
    std::lock_guard<std::mutex> guard(lock);
    TNodeSlotsEh*& pool = (*pools)[Count];
    if (!pool)
        pool = new TNodeSlotsEh(Count * sizeof(Variant), {0, 0});
    if (Count <= few)
        fewPools[Count].store(pool, std::memory_order_release);
    return *pool;
}

// Past this many values a record's values take an allocation of their own, marked by the low
// bit of the pointer, with their count ahead of them.
constexpr std::size_t kMaxPooledValues = 4096;
// A slot's size tells its number of values.
static_assert(sizeof(Variant) % 16 == 0);

}  // namespace

// ---------------------------------------------------------------- TKeptValuesEh

void TKeptValuesEh::Make(std::size_t Count)
{
    reset();
    if (Count == 0)
        return;
    void* p = nullptr;
    if (Count <= kMaxPooledValues) {
        p = KeptValueSlots(Count).Take(Count * sizeof(Variant));
    } else {
        auto* head = static_cast<std::size_t*>(::operator new(16 + Count * sizeof(Variant)));
        *head = Count;
        p = reinterpret_cast<char*>(head) + 16;
    }
    auto* values = static_cast<Variant*>(p);
    for (std::size_t i = 0; i < Count; ++i)
        new (values + i) Variant();
    FValues = Count <= kMaxPooledValues ? values : reinterpret_cast<Variant*>(reinterpret_cast<std::uintptr_t>(values) | 1);
}

void TKeptValuesEh::reset() noexcept
{
    if (!FValues)
        return;
    const auto at = reinterpret_cast<std::uintptr_t>(std::exchange(FValues, nullptr));
    auto* values = reinterpret_cast<Variant*>(at & ~std::uintptr_t(1));
    if (at & 1) {
        auto* head = reinterpret_cast<std::size_t*>(reinterpret_cast<char*>(values) - 16);
        for (std::size_t i = 0; i < *head; ++i)
            values[i].~Variant();
        ::operator delete(head);
        return;
    }
    const std::size_t bytes = TNodeSlotsEh::SlotBytesOf(values);
    const std::size_t count = bytes / sizeof(Variant);
    for (std::size_t i = 0; i < count; ++i)
        values[i].~Variant();
    KeptValueSlots(count).Give(values, bytes);
}

// ---------------------------------------------------------------- TGroupDataTreeNodeEh

void* TGroupDataTreeNodeEh::operator new(std::size_t Size) { return NodeSlots().Take(Size); }

void TGroupDataTreeNodeEh::operator delete(void* P, std::size_t Size) noexcept
{
    if (P)
        NodeSlots().Give(P, Size);
}

TGroupDataTreeNodeEh::TGroupDataTreeNodeEh() { FPlaceMayWait = true; }

void TGroupDataTreeNodeEh::TellItemPlaces()
{
    FItemPlacesWaiting = false;
    const std::vector<int>& rows = FPart->ItemRows;
    const TNodeList& items = Items();
    const size_t n = std::min(rows.size(), items.size());
    // The records lie apart in memory: the coming ones are fetched for writing meanwhile.
    constexpr size_t ahead = 8;
    for (size_t k = 0; k < n; ++k) {
        if (k + ahead < n)
            __builtin_prefetch(&static_cast<TGroupDataTreeNodeEh*>(items[k + ahead])->FIndex, 1);
        auto* r = static_cast<TGroupDataTreeNodeEh*>(items[k]);
        r->FIndex = int(k);
        r->FDataSetRecordViewNo = rows[k];
    }
}

std::pair<std::size_t, std::size_t> TGroupDataTreeNodeEh::ReSortFields()
{
    const TGroupDataTreeNodeEh probe;
    std::pair<std::size_t, std::size_t> span{SIZE_MAX, 0};
    const auto cover = [&](const auto& Field) {
        const auto at = std::size_t(reinterpret_cast<const char*>(&Field) - reinterpret_cast<const char*>(&probe));
        span = {std::min(span.first, at), std::max(span.second, at + sizeof(Field))};
    };
    cover(probe.FIndex);
    cover(probe.FRec);
    cover(probe.FDataSetRecordViewNo);
    cover(probe.FGroupDataTreeNodeType);
    return span;
}

TGridGroupDataTreeEh* TGroupDataTreeNodeEh::Tree() const { return static_cast<TGridGroupDataTreeEh*>(Owner()); }

void TGroupDataTreeNodeEh::SettleRow() const
{
    const TGridGroupDataTreeEh* tree = Tree();
    const uint32_t now = tree->RowShiftCount();
    if (FRowStamp == now)
        return;
    // A stamp from before the log's first entry: the node was right when the log began.
    const auto& shifts = tree->FRowShifts;
    size_t k = FRowStamp <= tree->FRowShiftBase ? 0 : size_t(FRowStamp - tree->FRowShiftBase);
    int row = FDataSetRecordViewNo;
    for (; k < shifts.size(); ++k)
        if (row >= shifts[k].From)
            row += shifts[k].Delta;
    FDataSetRecordViewNo = row;
    FRowStamp = now;
}

void TGroupDataTreeNodeEh::SetRowNo(int Row)
{
    FDataSetRecordViewNo = Row;
    if (const TGridGroupDataTreeEh* tree = Tree())
        FRowStamp = tree->RowShiftCount();
}

const std::vector<Variant>& TGroupDataTreeNodeEh::FooterValue() const
{
    static const std::vector<Variant> none;
    return FPart ? FPart->FooterValue : none;
}

Variant TGroupDataTreeNodeEh::FullKey() const
{
    return IsPlacedRecord() ? KeyWithRow(FFullKey, DataSetRecordViewNo()) : FFullKey;
}

int TGroupDataTreeNodeEh::Count() const { return std::max(0, GetCount() - FooterItemCount()); }

TGroupDataTreeNodeEh* TGroupDataTreeNodeEh::GetDataItem(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%d)"), {Index});
    return static_cast<TGroupDataTreeNodeEh*>(Items()[size_t(Index)]);
}

TGroupDataTreeNodeEh* TGroupDataTreeNodeEh::GetFooterItem(int Index) const
{
    // Read per record placed while building: the footers are the last items.
    const int footers = FooterItemCount();
    if (Index < 0 || Index >= footers)
        throw EListError(QStringLiteral("List index out of bounds (%d)"), {Index});
    const TNodeList& items = Items();
    return static_cast<TGroupDataTreeNodeEh*>(items[items.size() - size_t(footers - Index)]);
}

bool TGroupDataTreeNodeEh::RecordNodeLastInGroup() const
{
    const TGroupDataTreeNodeEh* p = ParentNode();
    return FGroupDataTreeNodeType == dntDataSetRecordEh && p && p->Count() > 0 && p->GetDataItem(p->Count() - 1) == this;
}

int TGroupDataTreeNodeEh::RowHeight()
{
    if (FRowHeightNeedUpdate)
        if (TGridGroupDataTreeEh* tree = Tree())
            tree->UpdateRowHeight(this);
    return FRowHeight;
}

void TGroupDataTreeNodeEh::ResetFooters()
{
    TGridGroupDataTreeEh* tree = Tree();
    TGridDataGroupsEh* groups = tree ? tree->GridDataGroups() : nullptr;
    if (!groups)
        return;
    TGridDataGroupFootersEh* footers = nullptr;
    if (this == tree->Root())
        footers = groups->Footers();
    else if (FGroupDataTreeNodeType == dntDataGroupEh && DataGroupLevel())
        footers = DataGroupLevel()->UsedFooters();
    const int wanted = footers ? footers->Count() : 0;
    // Footer nodes keep their objects where they can: removed from the end, added at the end.
    while (FooterItemCount() > wanted) {
        tree->DeleteNode(Items().back(), false);
        --FPart->FooterItemCount;
    }
    while (FooterItemCount() < wanted) {
        auto* f = static_cast<TGroupDataTreeNodeEh*>(tree->CreateNodeApart(QString(), nullptr));
        f->FGroupDataTreeNodeType = dntDataGroupFooterEh;
        tree->AddNode(f, this, naAddChildEh, false);
        ++Part().FooterItemCount;
    }
    for (int i = 0; i < wanted; ++i) {
        TGroupDataTreeNodeEh* f = GetFooterItem(i);
        f->Part().Footer = footers->Items(i);
        const size_t items = size_t(footers->Items(i)->ColumnItems()->Count());
        f->Part().FooterValue.assign(items, Variant());
        f->Part().FooterAccum.assign(items, Variant());
        f->Part().FooterFilled.assign(items, 0);
        f->Part().FooterExact.assign(items, TExactSumEh());
        f->RowDataChanged();
    }
}

bool TGroupDataTreeNodeEh::CanAppendDataRec() const
{
    const TGroupDataTreeNodeEh* group = this;
    if (FGroupDataTreeNodeType == dntDataGroupFooterEh) {
        group = ParentNode();
        if (!group || group->FooterItemCount() == 0 || group->GetFooterItem(0) != this)
            return false;
    }
    if (!group || group->FGroupDataTreeNodeType != dntDataGroupEh || !group->DataGroupLevel())
        return false;
    TGridDataGroupsEh* groups = Tree() ? Tree()->GridDataGroups() : nullptr;
    const int n = groups ? groups->ActiveGroupLevelsCount() : 0;
    return n > 0 && groups->ActiveGroupLevels(n - 1) == group->DataGroupLevel();
}

void TGroupDataTreeNodeEh::AppendDataRec(IMemTableEh* AIntMemTable, TDataSet* ADataSet)
{
    TGridDataGroupsEh* groups = Tree() ? Tree()->GridDataGroups() : nullptr;
    if (!groups || !AIntMemTable || !ADataSet || Count() == 0)
        return;
    TGroupDataTreeNodeEh* last = GetDataItem(Count() - 1);
    if (last->FGroupDataTreeNodeType != dntDataSetRecordEh)
        return;
    // The new record takes this group's keys and lands after its last record.
    groups->SetInsertingKeyValue(KeyWithRow(last->FFullKey, INT_MAX));
    const bool moveFlagSet = groups->BeginGridDataSetMove();
    auto done = Finally([&] {
        if (moveFlagSet)
            groups->EndGridDataSetMove();
    });
    const int lastRow = last->DataSetRecordViewNo();
    if (lastRow >= AIntMemTable->InstantReadRowCount() - 1) {
        ADataSet->Append();
    } else {
        TBookmark bm;
        {
            TInstantReadGuardEh read(AIntMemTable, lastRow);
            bm = ADataSet->Bookmark();
        }
        ADataSet->GotoBookmark(bm);
        ADataSet->Next();
        ADataSet->Insert();
    }
}

void TGroupDataTreeNodeEh::SortDataItems(TSortOrderEh SortOrder)
{
    const int n = Count();
    if (n < 2)
        return;
    SettleItems();
    const auto compare = [SortOrder](TBaseTreeNodeEh* a, TBaseTreeNodeEh* b) {
        return TGridGroupDataTreeEh::CompareNodes(static_cast<TGroupDataTreeNodeEh*>(a),
                                                  static_cast<TGroupDataTreeNodeEh*>(b), SortOrder);
    };
    // A level's order turned round finds its items in strictly the opposite order: reversing
    // them is what the stable sort would give, for one comparison per item instead of n log n.
    bool ascending = true, descending = true;
    TNodeList& items = ItemList();
    for (int i = 0; i + 1 < n && (ascending || descending); ++i) {
        const int c = compare(items[size_t(i)], items[size_t(i + 1)]);
        ascending = ascending && c <= 0;
        descending = descending && c > 0;
    }
    if (descending)
        std::reverse(items.begin(), items.begin() + n);
    else if (!ascending)
        std::stable_sort(items.begin(), items.begin() + n,
                         [&compare](TBaseTreeNodeEh* a, TBaseTreeNodeEh* b) { return compare(a, b) < 0; });
    for (int i = 0; i < n; ++i)
        static_cast<TGroupDataTreeNodeEh*>(items[size_t(i)])->FIndex = i;
    VisibleItemsBecomeObsolete();
    if (TGridGroupDataTreeEh* tree = Tree()) {
        tree->FKeptRowsValid = false;
        tree->FFlatShapeKept = false;
    }
}

void TGroupDataTreeNodeEh::SetDataItemsOrder(const std::vector<TGroupDataTreeNodeEh*>& Order)
{
    TNodeList& items = ItemList();
    for (size_t i = 0; i < Order.size(); ++i) {
        items[i] = Order[i];
        Order[i]->FIndex = int(i);
    }
    VisibleItemsBecomeObsolete();
}

void TGroupDataTreeNodeEh::VisibleChanged()
{
    if (TGridGroupDataTreeEh* tree = Tree()) {
        tree->FlatShapeChanged();
        if (!Visible())
            tree->NodeHidden();
    }
    TBaseTreeNodeEh::VisibleChanged();
}

void TGroupDataTreeNodeEh::DropRecordChildren()
{
    // Records are leaves; everything else keeps its order. Rows left untold go with them.
    FItemPlacesWaiting = false;
    TNodeList kept;
    kept.reserve(Items().size());
    TNodeList dropped;
    for (TBaseTreeNodeEh* n : Items())
        (static_cast<TGroupDataTreeNodeEh*>(n)->FGroupDataTreeNodeType == dntDataSetRecordEh ? dropped : kept).push_back(n);
    if (dropped.empty())
        return;
    if (TGridGroupDataTreeEh* tree = Tree())
        tree->FNodesLeft = true;
    TNodeList& items = ItemList();
    items.swap(kept);
    for (size_t i = 0; i < items.size(); ++i)
        static_cast<TGroupDataTreeNodeEh*>(items[i])->FIndex = int(i);
    FHasChildren = !items.empty();
    VisibleItemsBecomeObsolete();
    for (TBaseTreeNodeEh* n : dropped)
        delete n;
}

// ---------------------------------------------------------------- TGridGroupDataTreeEh

TGridGroupDataTreeEh::TGridGroupDataTreeEh(TGridDataGroupsEh* AGridDataGroups)
    : TTreeListEh(TreeNodeClass<TGroupDataTreeNodeEh>()), FGridDataGroups(AGridDataGroups)
{
}

// Identical texts compare equal under any collation, and a parent's groups hold keys that are
// pairwise unequal; so while a parent's groups all have text (or Null) keys, the group whose
// key is a record's very text is the one the ordered search would find, without comparing
// under the collation. Any other key, or a parent with other keys, takes the search.
struct TGridGroupDataTreeEh::TextIndex {
    struct Groups {
        QHash<QString, TGroupDataTreeNodeEh*> ByText;
        bool Usable = true;
    };
    std::unordered_map<TGroupDataTreeNodeEh*, Groups> ByParent;

    // Groups last found, by the very text object of their key: the table keeps one copy of a
    // repeated text, so most records name their group by a text object seen before, found here
    // without hashing or comparing its characters. An entry holds its text, so that those stay
    // as they are; the entries go whenever the index loses or refuses a group.
    struct Seen {
        TGroupDataTreeNodeEh* Parent = nullptr;
        QString Text;
        TGroupDataTreeNodeEh* Group = nullptr;
    };
    std::vector<Seen> Recent;
    int RecentBits = 0;
    size_t RecentMisses = 0;
    size_t RecentSlot(const TGroupDataTreeNodeEh* Parent, const QChar* Text) const
    {
        const uint64_t a = uint64_t(reinterpret_cast<uintptr_t>(Text)) ^ (uint64_t(reinterpret_cast<uintptr_t>(Parent)) << 1);
        return size_t((a * 0x9E3779B97F4A7C15ull) >> (64 - RecentBits));
    }
    TGroupDataTreeNodeEh* FindRecent(const TGroupDataTreeNodeEh* Parent, const QString& Text) const
    {
        if (Recent.empty())
            return nullptr;
        const Seen& s = Recent[RecentSlot(Parent, Text.constData())];
        return s.Parent == Parent && s.Text.constData() == Text.constData() && s.Text.size() == Text.size() ? s.Group : nullptr;
    }
    void NoteRecent(TGroupDataTreeNodeEh* Parent, const QString& Text, TGroupDataTreeNodeEh* Group)
    {
        // Grown (and emptied) while misses outnumber its entries, up to 64K of them.
        if (Recent.empty() || (++RecentMisses > Recent.size() && RecentBits < 16)) {
            RecentBits = Recent.empty() ? 8 : RecentBits + 1;
            Recent.assign(size_t(1) << RecentBits, Seen{});
            RecentMisses = 0;
        }
        Recent[RecentSlot(Parent, Text.constData())] = {Parent, Text, Group};
    }
    void ForgetRecent()
    {
        Recent.clear();
        RecentBits = 0;
        RecentMisses = 0;
    }

    // False when the group's key leaves the parent to the ordered search.
    static bool Add(Groups& G, TGroupDataTreeNodeEh* Group)
    {
        if (Group->NodeType() != dntDataGroupEh)
            return false;
        const Variant& key = Group->GroupKey();
        if (key.IsNull())
            return true;
        if (!VarIsStr(key))
            return false;
        const QString text = key.AsString();
        if (G.ByText.contains(text))
            return false;
        G.ByText.insert(text, Group);
        return true;
    }
};

TGridGroupDataTreeEh::~TGridGroupDataTreeEh() = default;

void TGridGroupDataTreeEh::ForgetGroupsByText()
{
    if (FGroupsByText && !FGroupsByText->ByParent.empty()) {
        FGroupsByText->ByParent.clear();
        FGroupsByText->ForgetRecent();
    }
}

TGroupDataTreeNodeEh* TGridGroupDataTreeEh::FindGroupByText(TGroupDataTreeNodeEh* Parent, const Variant& Key)
{
    if (!VarIsStr(Key))
        return nullptr;
    if (!FGroupsByText)
        FGroupsByText = std::make_unique<TextIndex>();
    const QString* text = Key.StringRef();
    if (text)
        if (TGroupDataTreeNodeEh* seen = FGroupsByText->FindRecent(Parent, *text))
            return seen;
    auto [it, made] = FGroupsByText->ByParent.try_emplace(Parent);
    TextIndex::Groups& g = it->second;
    if (made) {
        const int n = Parent->Count();
        for (int i = 0; i < n && g.Usable; ++i)
            g.Usable = TextIndex::Add(g, Parent->GetDataItem(i));
    }
    if (!g.Usable)
        return nullptr;
    const auto found = g.ByText.constFind(text ? *text : Key.AsString());
    if (found == g.ByText.cend())
        return nullptr;
    if (text)
        FGroupsByText->NoteRecent(Parent, *text, found.value());
    return found.value();
}

void TGridGroupDataTreeEh::GroupLeft(TGroupDataTreeNodeEh* Group, TGroupDataTreeNodeEh* OldParent)
{
    if (!FGroupsByText || FGroupsByText->ByParent.empty())
        return;
    auto& byParent = FGroupsByText->ByParent;
    FGroupsByText->ForgetRecent();
    // A parent's index is made only through its own parent's, so groups below one that has no
    // index have none either; a group with one may have lost its children unheard: all goes.
    if (byParent.count(Group)) {
        byParent.clear();
        return;
    }
    const auto it = byParent.find(OldParent);
    if (it == byParent.end() || !VarIsStr(Group->GroupKey()))
        return;
    QHash<QString, TGroupDataTreeNodeEh*>& byText = it->second.ByText;
    const auto found = byText.find(Group->GroupKey().AsString());
    if (found != byText.end() && found.value() == Group)
        byText.erase(found);
}

void TGridGroupDataTreeEh::GroupAdded(TGroupDataTreeNodeEh* Parent, TGroupDataTreeNodeEh* Group)
{
    if (!FGroupsByText)
        return;
    const auto it = FGroupsByText->ByParent.find(Parent);
    if (it != FGroupsByText->ByParent.end() && it->second.Usable) {
        it->second.Usable = TextIndex::Add(it->second, Group);
        if (!it->second.Usable)
            FGroupsByText->ForgetRecent();
    }
}

void TGridGroupDataTreeEh::Clear()
{
    FPlacesWaiting = false;
    FNodesLeft = true;
    ForgetGroupsByText();
    FFootersIncremental = false;
    DropFlatList();
    InvalidateRecordIndex();
    // Every node but the root goes: the log has nothing left to number.
    Root()->SettleRow();
    FRowShiftBase = RowShiftCount();
    FRowShifts.clear();
    TTreeListEh::Clear();
    Root()->Part().FooterItemCount = 0;
}

void TGridGroupDataTreeEh::NodeAttachmentChanged(TBaseTreeNodeEh* Node, bool Detached, int OldIndex, TBaseTreeNodeEh* OldParent)
{
    // A record leaves its slot; a placed record takes it in RecordPlaced, once it has its row.
    // A deleted group has lost its children already; one that moves with them takes the index.
    auto* n = static_cast<TGroupDataTreeNodeEh*>(Node);
    FKeptRowsValid = false;
    FFlatShapeKept = false;
    FNodesLeft = FNodesLeft || Detached;
    if (Detached && n->FGroupDataTreeNodeType == dntDataGroupEh)
        GroupLeft(n, static_cast<TGroupDataTreeNodeEh*>(OldParent));
    if (n->FGroupDataTreeNodeType == dntDataSetRecordEh) {
        const int row = n->DataSetRecordViewNo();
        if (Detached && FRecordIndexValid && row >= 0 && size_t(row) < FRecordIndex.size() &&
            FRecordIndex[size_t(row)] == n)
            FRecordIndex[size_t(row)] = nullptr;
    } else if (n->Count() > 0) {
        // A group's footers are no records: only a group with records moves any.
        InvalidateRecordIndex();
    }
    TTreeListEh::NodeAttachmentChanged(Node, Detached, OldIndex, OldParent);
}

IMemTableEh* TGridGroupDataTreeEh::IntMemTable() const
{
    return FGridDataGroups ? FGridDataGroups->IntMemTable() : nullptr;
}

// ---- keys

Variant TGridGroupDataTreeEh::KeyOfReadRecord(int Row)
{
    const int n = FGridDataGroups ? FGridDataGroups->ActiveGroupLevelsCount() : 0;
    // Filled in place: one key per record of a build, no list copied into it.
    Variant key = VarArrayCreate(0, n, varVariant);
    for (int i = 0; i < n; ++i)
        key.SetElement(i, FGridDataGroups->ActiveGroupLevels(i)->GetKeyValue());
    key.SetElement(n, Variant(Row));
    return key;
}

Variant TGridGroupDataTreeEh::GetKeyValueForViewRecNo(int ViewRecNo)
{
    IMemTableEh* table = IntMemTable();
    if (!table || table->GetInstantReadCurRow() == ViewRecNo)
        return KeyOfReadRecord(ViewRecNo);
    TInstantReadGuardEh read(table, ViewRecNo);
    return KeyOfReadRecord(ViewRecNo);
}

TGroupDataTreeNodeEh* TGridGroupDataTreeEh::GetNodeToInsertForKey1(TGroupDataTreeNodeEh* ParentNode, const Variant& Key,
                                                                   TNodeAttachModeEh& InsertMode, TSortOrderEh SortOrder,
                                                                   int* Position)
{
    const int count = ParentNode->Count();
    int at = 0;
    if (!Position)
        Position = &at;
    *Position = 0;
    if (count == 0) {
        InsertMode = naAddChildEh;
        return nullptr;
    }
    // > 0 when the item comes after Key in this order.
    auto order = [&](TGroupDataTreeNodeEh* item) {
        const int c = item->FGroupDataTreeNodeType == dntDataSetRecordEh && !Key.IsArray() && VarIsOrdinal(Key)
                          ? CompareRowNumbers(item->DataSetRecordViewNo(), Key.AsInteger())
                          : CompareKeys(item->KeyValue(), Key);
        return SortOrder == soAscEh ? c : -c;
    };
    TGroupDataTreeNodeEh* first = ParentNode->GetDataItem(0);
    if (order(first) > 0) {
        InsertMode = naInsertEh;
        return first;
    }
    TGroupDataTreeNodeEh* last = ParentNode->GetDataItem(count - 1);
    if (order(last) < 0) {
        InsertMode = naAddEh;
        *Position = count - 1;
        return last;
    }
    int lo = 0;
    int hi = count - 1;
    int mid = hi / 2;
    for (;;) {
        TGroupDataTreeNodeEh* item = ParentNode->GetDataItem(mid);
        const int c = order(item);
        if (c > 0)
            hi = mid;
        else if (c < 0)
            lo = mid;
        else {
            InsertMode = naAddChildEh;
            *Position = mid;
            return item;
        }
        const int next = (hi + lo) / 2;
        if (next == mid) {
            TGroupDataTreeNodeEh* after = ParentNode->GetDataItem(mid + 1);
            InsertMode = order(after) == 0 ? naAddChildEh : naInsertEh;
            *Position = mid + 1;
            return after;
        }
        mid = next;
    }
}

// ---- building

void TGridGroupDataTreeEh::AttachDataNode(TGroupDataTreeNodeEh* Node, TGroupDataTreeNodeEh* Parent,
                                          TGroupDataTreeNodeEh* Place, TNodeAttachModeEh Mode)
{
    // Footers stay last: "as the last data item" means before the parent's first footer.
    if (Place && Mode == naInsertEh) {
        AddNode(Node, Place, naInsertEh, true);
        return;
    }
    if (Parent->FooterItemCount() > 0)
        AddNode(Node, Parent->GetFooterItem(0), naInsertEh, true);
    else
        AddNode(Node, Parent, naAddChildEh, true);
}

struct TGridGroupDataTreeEh::ReadOnDemand {
    IMemTableEh* Table;
    int Row = -1;
    std::optional<TInstantReadGuardEh> Guard;
    void Open()
    {
        if (!Guard)
            Guard.emplace(Table, Row);
    }
};

struct TGridGroupDataTreeEh::BuildGroups {
    struct KeyOrder {
        bool Desc;
        bool operator()(const Variant& A, const Variant& B) const
        {
            const int c = CompareKeys(A, B);
            return Desc ? c > 0 : c < 0;
        }
    };
    using Groups = std::map<Variant, TGroupDataTreeNodeEh*, KeyOrder>;
    std::unordered_map<TGroupDataTreeNodeEh*, Groups> ByParent;
    // Groups made in this build, still without their footer nodes.
    std::vector<TGroupDataTreeNodeEh*> FooterLess;
    // Where the last key not found would go, so that its new group goes in without a second
    // search.
    TGroupDataTreeNodeEh* MissedParent = nullptr;
    Groups::iterator MissedAt;
};

TGroupDataTreeNodeEh* TGridGroupDataTreeEh::FindBuildGroup(TGroupDataTreeNodeEh* Parent, const Variant& Key,
                                                           TGridDataGroupLevelEh* Level)
{
    if (!FBuildGroups)
        FBuildGroups = std::make_unique<BuildGroups>();
    auto [it, made] = FBuildGroups->ByParent.try_emplace(Parent, BuildGroups::KeyOrder{Level->SortOrder() == soDescEh});
    BuildGroups::Groups& groups = it->second;
    if (made) {
        const int n = Parent->Count();
        for (int i = 0; i < n; ++i) {
            TGroupDataTreeNodeEh* item = Parent->GetDataItem(i);
            if (item->FGroupDataTreeNodeType == dntDataGroupEh)
                groups.emplace(item->GroupKey(), item);
        }
    }
    const auto at = groups.lower_bound(Key);
    if (at != groups.end() && !groups.key_comp()(Key, at->first))
        return at->second;
    FBuildGroups->MissedParent = Parent;
    FBuildGroups->MissedAt = at;
    return nullptr;
}

void TGridGroupDataTreeEh::AddBuildGroup(TGroupDataTreeNodeEh* Parent, TGroupDataTreeNodeEh* Group, const Variant& Key)
{
    if (FGrownParents.empty() || FGrownParents.back() != Parent)
        FGrownParents.push_back(Parent);
    // Last among the data items, before the footers; nothing after it to renumber.
    InsertNode(Group, Parent, Parent->Count(), false);
    // A parent searched in this build has its map; a group made under a new group is found
    // through the map its parent gets when first searched.
    if (!FBuildGroups)
        return;
    const auto it = FBuildGroups->ByParent.find(Parent);
    if (it == FBuildGroups->ByParent.end())
        return;
    // Map elements never go during a build: the place of the miss is still good.
    if (FBuildGroups->MissedParent == Parent)
        it->second.emplace_hint(FBuildGroups->MissedAt, Key, Group);
    else
        it->second.emplace(Key, Group);
    FBuildGroups->MissedParent = nullptr;
}

void TGridGroupDataTreeEh::SortGrownParents()
{
    std::sort(FGrownParents.begin(), FGrownParents.end());
    FGrownParents.erase(std::unique(FGrownParents.begin(), FGrownParents.end()), FGrownParents.end());
    std::vector<TGroupDataTreeNodeEh*> order;
    for (TGroupDataTreeNodeEh* parent : FGrownParents) {
        // A parent with more than the one group it was made with has a map of all its groups,
        // in their order; any other is sorted.
        const BuildGroups::Groups* groups = nullptr;
        if (FBuildGroups) {
            const auto it = FBuildGroups->ByParent.find(parent);
            groups = it == FBuildGroups->ByParent.end() ? nullptr : &it->second;
        }
        if (groups && int(groups->size()) == parent->Count()) {
            order.clear();
            for (const auto& [key, group] : *groups)
                order.push_back(group);
            parent->SetDataItemsOrder(order);
        } else if (parent->Count() > 1) {
            if (TGridDataGroupLevelEh* level = parent->GetDataItem(0)->DataGroupLevel())
                parent->SortDataItems(level->SortOrder());
        }
        UpdateNodeIndexes(parent, false);
    }
    FBuildGroups.reset();
    FGrownParents.clear();
}

void TGridGroupDataTreeEh::PlaceRecordNode(TGroupDataTreeNodeEh* Rec, const Variant& AKey, int RecViewNo,
                                           TGroupDataTreeNodeEh* Group)
{
    TGroupDataTreeNodeEh* parent = Group ? Group : Root();
    bool searched = true;
    const int levels = Group || !FGridDataGroups ? 0 : FGridDataGroups->ActiveGroupLevelsCount();
    const int low = AKey.IsArray() ? AKey.ArrayLowBound() : 0;
    for (int i = 0; i < levels; ++i) {
        TGridDataGroupLevelEh* level = FGridDataGroups->ActiveGroupLevels(i);
        const Variant k = AKey.IsArray() ? AKey.GetElement(low + i) : Variant();
        TGroupDataTreeNodeEh* place = nullptr;
        TNodeAttachModeEh mode = naAddChildEh;
        int at = 0;
        if (searched) {
            place = FindGroupByText(parent, k);
            if (!place)
                place = FBuilding ? FindBuildGroup(parent, k, level)
                                  : GetNodeToInsertForKey1(parent, k, mode, level->SortOrder(), &at);
            if (place && mode == naAddChildEh) {
                if (place->DataSetRecordViewNo() == -1)
                    place->SetRowNo(RecViewNo);
                parent = place;
                continue;
            }
        }
        if (FReadOnDemand)
            FReadOnDemand->Open();
        auto* group = static_cast<TGroupDataTreeNodeEh*>(CreateNodeApart(QString(), nullptr));
        if (FBuilding) {
            if (!FBuildGroups)
                FBuildGroups = std::make_unique<BuildGroups>();
            AddBuildGroup(parent, group, k);
        }
        else
            AttachDataNode(group, parent, place, mode);
        group->Part().Level = level;
        group->FGroupDataTreeNodeType = dntDataGroupEh;
        group->SetRowNo(RecViewNo);
        group->Part().KeyValue = k;
        group->Part().DisplayValue = level->GetKeyValueAsText(group);
        group->FExpanded = FGridDataGroups->DefaultStateExpanded();
        group->RowDataChanged();
        // A build's groups get their footers once their records are in: a record then goes
        // last, not before a footer (moving it and renumbering it).
        if (FBuilding)
            FBuildGroups->FooterLess.push_back(group);
        else
            group->ResetFooters();
        GroupAdded(parent, group);
        searched = false;
        parent = group;
    }
    TGroupDataTreeNodeEh* place = nullptr;
    TNodeAttachModeEh mode = naAddChildEh;
    if (searched) {
        // The rows of a build come in order: a record after the group's last goes last at once
        // (a build's record is always after the records placed before it).
        const int count = FBuilding ? 0 : parent->Count();
        TGroupDataTreeNodeEh* last = count > 0 ? parent->GetDataItem(count - 1) : nullptr;
        if (FBuilding) {
            mode = naAddEh;
        } else if (last && last->FGroupDataTreeNodeType == dntDataSetRecordEh && last->DataSetRecordViewNo() < RecViewNo) {
            place = last;
            mode = naAddEh;
        } else {
            place = GetNodeToInsertForKey1(parent, Variant(RecViewNo), mode, soAscEh);
        }
    }
    // An equal row number goes before the existing record.
    if (place && mode == naAddChildEh)
        mode = naInsertEh;
    if (FBuilding && !place && parent->FooterItemCount() > 0)
        // Before the group's first footer, as AttachDataNode puts it, without the general
        // attach's choice of mode.
        InsertNode(Rec, parent, parent->GetFooterItem(0)->Index(), true);
    else
        AttachDataNode(Rec, parent, place, mode);
    Rec->ForgetGroupPart();
    Rec->FGroupDataTreeNodeType = dntDataSetRecordEh;
    Rec->SetRowNo(RecViewNo);
    Rec->FFullKey = AKey;
    Rec->RowDataChanged();
    RecordPlaced(Rec);
}

TGroupDataTreeNodeEh* TGridGroupDataTreeEh::AddRecordNodeForKey(const Variant& AKey, int RecViewNo)
{
    auto* rec = static_cast<TGroupDataTreeNodeEh*>(CreateNodeApart(QString(), nullptr));
    auto undo = OnFailure([&] {
        if (!rec->Parent())
            delete rec;
    });
    PlaceRecordNode(rec, AKey, RecViewNo);
    return rec;
}

namespace {

// The very same value (kind and content), as opposed to equal under the collation or after a
// conversion: a key array holding one stands for a record whose field holds the other.
bool IdenticalValue(const Variant& A, const Variant& B)
{
    const TVarType t = A.VarType();
    if (t != B.VarType())
        return false;
    switch (t) {
    case varEmpty: case varNull:
        return true;
    case varDouble: case varDate: case varSingle: {
        const double a = A.AsDouble(), b = B.AsDouble();
        return std::memcmp(&a, &b, sizeof a) == 0;
    }
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64: case varBoolean:
        return A.AsInt64() == B.AsInt64();
    case varUString: case varString: case varOleStr: {
        // The table keeps one copy of a repeated text: mostly the same object.
        const QString* a = A.StringRef();
        const QString* b = B.StringRef();
        return a && b && (a == b || *a == *b);
    }
    default:
        return false;
    }
}

// Whether two keys of a build have the same bounds: a row after as many level values.
bool SameKeyShape(const Variant& A, const Variant& B, int Levels)
{
    return A.IsArray() && B.IsArray() && A.ArrayLowBound() == B.ArrayLowBound() && A.ArrayHighBound() == B.ArrayHighBound() &&
           A.ArrayHighBound() - A.ArrayLowBound() == Levels;
}

// A group's first record in a build, its key and that key's values of the levels, kept so
// that a record of the group is compared with them without reading the key array (one per
// group, scattered in memory).
struct FirstOfGroup {
    TGroupDataTreeNodeEh* Rec = nullptr;
    Variant Key;
    std::vector<Variant> Values;
    std::vector<const QString*> Texts;   // into Values, for the text ones
};

// The groups a build has placed records in, by the very text object of a level's key under
// its parent: the table keeps one copy of a repeated text, so most records find each of their
// groups in one probe, without hashing or comparing characters. A text object names one group
// for the whole build (groups are only added, and keys of one parent are pairwise unequal).
// The texts are held, so that no other text takes an address while it is in the table.
class BuildGroupsByText {
public:
    struct Entry {
        const TGroupDataTreeNodeEh* Parent = nullptr;
        const QChar* Text = nullptr;
        qsizetype Size = 0;
        TGroupDataTreeNodeEh* Group = nullptr;
        const FirstOfGroup* First = nullptr;   // innermost groups only
    };
    const Entry* Find(const TGroupDataTreeNodeEh* Parent, const QString& Text) const
    {
        if (FSlots.empty())
            return nullptr;
        for (size_t s = Home(Parent, Text.constData(), FBits);; s = (s + 1) & (FSlots.size() - 1)) {
            const Entry& e = FSlots[s];
            if (!e.Group)
                return nullptr;
            if (e.Text == Text.constData() && e.Parent == Parent && e.Size == Text.size())
                return &e;
        }
    }
    void Add(const TGroupDataTreeNodeEh* Parent, const QString& Text, TGroupDataTreeNodeEh* Group, const FirstOfGroup* First)
    {
        // Texts that are not shared would each take an entry: past a bound the rest go unlisted.
        if (Text.isEmpty() || FHeld.size() >= kMaxEntries || Find(Parent, Text))
            return;
        if ((FHeld.size() + 1) * 2 > FSlots.size())
            Grow();
        FHeld.push_back(Text);
        Put({Parent, Text.constData(), Text.size(), Group, First});
    }

private:
    static constexpr size_t kMaxEntries = size_t(1) << 16;
    static size_t Home(const void* Parent, const QChar* Text, int Bits)
    {
        const uint64_t a = uint64_t(reinterpret_cast<uintptr_t>(Text)) ^ (uint64_t(reinterpret_cast<uintptr_t>(Parent)) << 1);
        return size_t((a * 0x9E3779B97F4A7C15ull) >> (64 - Bits));
    }
    void Put(const Entry& E)
    {
        size_t s = Home(E.Parent, E.Text, FBits);
        while (FSlots[s].Group)
            s = (s + 1) & (FSlots.size() - 1);
        FSlots[s] = E;
    }
    void Grow()
    {
        std::vector<Entry> old;
        old.swap(FSlots);
        FBits = old.empty() ? 10 : FBits + 1;
        FSlots.resize(size_t(1) << FBits);
        for (const Entry& e : old)
            if (e.Group)
                Put(e);
    }
    std::vector<Entry> FSlots;
    int FBits = 0;
    std::vector<QString> FHeld;
};

// Frees a record node that did not get into the tree.
struct UnplacedNode {
    void operator()(TGroupDataTreeNodeEh* N) const
    {
        if (!N->Parent())
            delete N;
    }
};

}  // namespace

void TGridGroupDataTreeEh::RebuildDataTreeEx(IMemTableEh* AIntMemTable)
{
    // A re-sort tells only that the view changed: most of a rebuild is then wasted.
    SettleAllRows();
    if (AIntMemTable && ReorderRecordNodes(AIntMemTable))
        return;
    FRecordsReadVersion = 0;
    const quint64 version = AIntMemTable ? AIntMemTable->RecordsDataVersion() : 0;
    const bool footers = HasFooters();
    bool recordsRead = false;
    {
        BeginUpdate();
        auto done = Finally([&] { EndUpdate(); });
        DeleteRecordNodes();
        // The totals of the whole data, whatever footers the grouping had when it was built.
        Root()->ResetFooters();
        if (AIntMemTable) {
            const int rows = AIntMemTable->InstantReadRowCount();
            // The record index fills as the records are placed.
            FRecordIndex.assign(size_t(std::max(rows, 0)), nullptr);
            FRecordIndexValid = true;
            FRecordIndexExact = true;
            // Filled row by row: fresh memory is written once, not cleared first.
            FKeptRows.clear();
            FKeptRows.reserve(size_t(std::max(rows, 0)));
            // Footers that keep their records' values, or none: each record is read once, its
            // values and height taken while it is read for its key. Footer hooks of the
            // application read the records again, in tree order.
            recordsRead = FGridDataGroups && IntMemTable() == AIntMemTable && (!footers || CanKeepFootersIncremental());
            if (footers && recordsRead)
                PlanFooters();
            FBuilding = true;
            auto renumber = Finally([&] {
                FBuilding = false;
                std::vector<TGroupDataTreeNodeEh*> footerLess;
                if (FBuildGroups)
                    footerLess.swap(FBuildGroups->FooterLess);
                auto sort = Finally([&] { SortGrownParents(); });
                for (TGroupDataTreeNodeEh* group : footerLess)
                    group->ResetFooters();
            });
            // One key array, refilled for each row while no record keeps it; a record whose
            // group's first record has the very same key values shares that record's array
            // instead (a record's own row lives in its node), so that a build makes one array
            // per group, not one per record.
            const int levels = FGridDataGroups ? FGridDataGroups->ActiveGroupLevelsCount() : 0;
            // Keys and footer values of plain stored fields are taken from the record itself,
            // not through each field and the dataset: the same values (no hook, no conversion).
            std::vector<TField*> stored;
            auto* table = dynamic_cast<TCustomMemTableEh*>(AIntMemTable);
            bool direct = recordsRead && table && !table->OnGetFieldValue &&
                          (typeid(*table) == typeid(TMemTableEh) || typeid(*table) == typeid(TCustomMemTableEh)) &&
                          StoredValueFields(stored) && stored.size() == size_t(levels) + FAggrColumns.size();
            for (TField* f : stored)
                direct = direct && (!f || (f->DataSet() == table && f->IsDataField() && f->FieldNo() >= 1 &&
                                           typeid(*f) != typeid(TRefObjectField)));
            TMemoryRecordEh* read = nullptr;
            auto valueOf = [&read](TField* F) {
                if (!F)
                    return Variant::Null();
                const size_t i = size_t(F->FieldNo() - 1);
                if (!read || i >= read->Data().size())
                    return F->AsVariant();
                const Variant& v = read->ValueRef(int(i));
                return v.IsNull() || v.IsEmpty() ? Variant::Null() : v;
            };
            // With keys and values from the records and a height that does not depend on them,
            // the table's records are taken in one pass; a row is read through the table only
            // for a new group's text.
            int fixedHeight = 0;
            std::vector<TMemoryRecordEh*> recs;
            if (direct && FGridDataGroups->GridDataRowHeightFixed(fixedHeight)) {
                AIntMemTable->InstantReadRecords(recs);
                if (recs.size() != size_t(rows) || std::find(recs.begin(), recs.end(), nullptr) != recs.end())
                    recs.clear();
            }
            const bool straight = !recs.empty();
            ReadOnDemand onDemand{AIntMemTable, -1, std::nullopt};
            FReadOnDemand = straight ? &onDemand : nullptr;
            auto noDemand = Finally([&] { FReadOnDemand = nullptr; });
            Variant key;
            // Elements stay where they are: the text table points at them.
            std::unordered_map<TGroupDataTreeNodeEh*, FirstOfGroup> firstKeys;
            BuildGroupsByText byText;
            std::vector<Variant> values(size_t(std::max(levels, 0)));
            std::vector<const Variant*> refs(values.size());
            std::vector<const QString*> texts(values.size());
            const Variant nullValue = Variant::Null();
            std::vector<TGroupDataTreeNodeEh*> chain(size_t(std::max(levels, 0)));
            for (int row = 0; row < rows; ++row) {
                std::optional<TInstantReadGuardEh> guard;
                if (straight) {
                    onDemand.Guard.reset();
                    onDemand.Row = row;
                    read = recs[size_t(row)];
                } else {
                    guard.emplace(AIntMemTable, row);
                    TMTRecBuf* buf = nullptr;
                    read = direct && table->GetCurrentRecBuf(buf) && buf && buf->UseMemRec ? buf->MemRec : nullptr;
                }
                // The key values as valueOf gives them, read in place where the record holds
                // them: copied only for a record that has to keep them.
                for (int i = 0; i < levels; ++i) {
                    TField* f = read ? stored[size_t(i)] : nullptr;
                    const size_t at = f ? size_t(f->FieldNo() - 1) : 0;
                    if (read && (!f || at < read->Data().size())) {
                        const Variant* v = f ? &read->ValueRef(int(at)) : &nullValue;
                        refs[size_t(i)] = v->IsNull() || v->IsEmpty() ? &nullValue : v;
                    } else {
                        values[size_t(i)] = read ? valueOf(f) : FGridDataGroups->ActiveGroupLevels(i)->GetKeyValue();
                        refs[size_t(i)] = &values[size_t(i)];
                    }
                }
                // The record's group by its texts, and whether it shares the key of the group's
                // first record; then no key array is filled for it.
                TGroupDataTreeNodeEh* knownGroup = levels > 0 ? Root() : nullptr;
                const FirstOfGroup* knownFirst = nullptr;
                for (int i = 0; knownGroup && i < levels; ++i) {
                    const QString* text = refs[size_t(i)]->StringRef();
                    texts[size_t(i)] = text;
                    const BuildGroupsByText::Entry* e = text ? byText.Find(knownGroup, *text) : nullptr;
                    knownGroup = e ? e->Group : nullptr;
                    knownFirst = e ? e->First : nullptr;
                }
                bool shared = knownGroup && knownFirst && knownFirst->Rec;
                for (int i = 0; shared && i < levels; ++i) {
                    // Mostly the very text object the first record has.
                    const Variant& a = knownFirst->Values[size_t(i)];
                    const QString* t = knownFirst->Texts[size_t(i)];
                    shared = a.VarType() == refs[size_t(i)]->VarType() && t &&
                                     t->constData() == texts[size_t(i)]->constData() && t->size() == texts[size_t(i)]->size()
                                 ? true
                                 : IdenticalValue(a, *refs[size_t(i)]);
                }
                std::unique_ptr<TGroupDataTreeNodeEh, UnplacedNode> placing(
                    static_cast<TGroupDataTreeNodeEh*>(CreateNodeApart(QString(), nullptr)));
                TGroupDataTreeNodeEh* rec = placing.get();
                if (shared) {
                    PlaceRecordNode(rec, knownFirst->Key, row, knownGroup);
                    placing.release();
                } else {
                    for (int i = 0; i < levels; ++i)
                        if (refs[size_t(i)] != &values[size_t(i)])
                            values[size_t(i)] = *refs[size_t(i)];
                    if (!key.IsArray())
                        key = VarArrayCreate(0, levels, varVariant);
                    for (int i = 0; i < levels; ++i)
                        key.SetElement(i, values[size_t(i)]);
                    key.SetElement(levels, Variant(row));
                    PlaceRecordNode(rec, key, row, knownGroup);
                    placing.release();
                    TGroupDataTreeNodeEh* group = rec->ParentNode();
                    // A build only appends to a group: its first record, and that record's key, are
                    // known from then on without reading that record's node again (far back in memory).
                    auto [known, made] = firstKeys.try_emplace(group);
                    if (made) {
                        TGroupDataTreeNodeEh* first = group && group->Count() > 0 ? group->GetDataItem(0) : rec;
                        if (first == rec) {
                            known->second = {rec, rec->FFullKey, values, {}};
                        } else if (first->FGroupDataTreeNodeType == dntDataSetRecordEh && SameKeyShape(first->FFullKey, key, levels)) {
                            known->second = {first, first->FFullKey, {}, {}};
                            for (int i = 0; i < levels; ++i)
                                known->second.Values.push_back(first->FFullKey.GetElement(first->FFullKey.ArrayLowBound() + i));
                        }
                        for (const Variant& v : known->second.Values)
                            known->second.Texts.push_back(v.StringRef());
                    }
                    const FirstOfGroup& firstOf = known->second;
                    bool same = firstOf.Rec && firstOf.Rec != rec;
                    for (int i = 0; same && i < levels; ++i)
                        same = IdenticalValue(firstOf.Values[size_t(i)], values[size_t(i)]);
                    if (same)
                        rec->FFullKey = firstOf.Key;
                    else
                        key = Variant();
                    // The groups this record's texts name, for the records after it.
                    TGroupDataTreeNodeEh* up = group;
                    for (int i = levels - 1; i >= 0 && up; --i) {
                        chain[size_t(i)] = up;
                        up = up->ParentNode();
                    }
                    if (levels > 0 && up == Root()) {
                        TGroupDataTreeNodeEh* parent = Root();
                        for (int i = 0; i < levels; ++i) {
                            if (const QString* text = values[size_t(i)].StringRef())
                                byText.Add(parent, *text, chain[size_t(i)], i == levels - 1 ? &firstOf : nullptr);
                            parent = chain[size_t(i)];
                        }
                    }
                }
                rec->FRec = straight ? read : AIntMemTable->GetRec();
                FKeptRows.push_back({rec->FRec, rec, rec->ParentNode()});
                if (!recordsRead)
                    continue;
                if (footers && read && !FAggrColumns.empty()) {
                    rec->FAggrSource.Make(FAggrColumns.size());
                    for (size_t a = 0; a < FAggrColumns.size(); ++a)
                        rec->FAggrSource[a] = valueOf(stored[size_t(levels) + a]);
                } else if (footers) {
                    ReadAggrSource(rec);
                }
                rec->FRowHeight = straight ? fixedHeight : FGridDataGroups->GridDataRowHeight();
                rec->FRowHeightNeedUpdate = false;
            }
        }
        DeleteEmptyNodes(true);
        // Every row's node in the index and no node left out of it: the rows' records tell
        // the nodes from now on.
        FKeptRowsValid = AIntMemTable && FRecordIndexValid && FRecordIndexExact && FRecordIndex.size() == FKeptRows.size()
                        && std::all_of(FKeptRows.begin(), FKeptRows.end(), [](const KeptRow& k) { return k.Rec; });
    }
    if (!recordsRead)
        RecalcValuesAndHeights();
    else if (!footers || !CalcFooterValues(true, true))
        for (TGroupDataTreeNodeEh* n = GetFirst(); n; n = GetNext(n))
            if (n->FGroupDataTreeNodeType != dntDataSetRecordEh || n->FRowHeightNeedUpdate)
                UpdateRowHeight(n);
    NoteRecordsRead(AIntMemTable, version);
    RebuildFlatVisibleList();
}

bool TGridGroupDataTreeEh::StoredValueFields(std::vector<TField*>& Fields)
{
    bool calculated = false;
    return StoredValueFields(Fields, calculated) && !calculated;
}

bool TGridGroupDataTreeEh::StoredValueFields(std::vector<TField*>& Fields, bool& Calculated)
{
    Fields.clear();
    Calculated = false;
    // An edited record may be read with values its list does not hold yet.
    TDataSet* ds = FGridDataGroups ? FGridDataGroups->DataSet() : nullptr;
    if (!ds || ds->State() != dsBrowse)
        return false;
    const int levels = FGridDataGroups ? FGridDataGroups->ActiveGroupLevelsCount() : 0;
    for (int l = 0; l < levels; ++l) {
        TField* f = FGridDataGroups->ActiveGroupLevels(l)->StoredKeyField();
        if (!f)
            return false;
        Fields.push_back(f);
    }
    for (TAxisBarEh* column : FAggrColumns) {
        TField* f = column->Field();
        const bool calculated = f && f->FieldKind() == fkCalculated;
        if (f && f->FieldKind() != fkData && !calculated)
            return false;
        Calculated = Calculated || calculated;
        Fields.push_back(f);
    }
    return levels > 0;
}

void TGridGroupDataTreeEh::NoteRecordsRead(IMemTableEh* Table, quint64 Version)
{
    bool calculated = false;
    const bool known = Table && Table == IntMemTable() && StoredValueFields(FRecordsReadFields, calculated);
    FRecordsReadVersion = known ? Version : 0;
    FRecordsReadCalcVersion = known && calculated ? Table->CalculatedValuesVersion() : 0;
    if (calculated && FRecordsReadCalcVersion == 0)
        FRecordsReadVersion = 0;
}

bool TGridGroupDataTreeEh::RecordsReadHold(IMemTableEh* Table, quint64 Version)
{
    std::vector<TField*> fields;
    bool calculated = false;
    if (Version == 0 || Version != FRecordsReadVersion || !StoredValueFields(fields, calculated) ||
        fields != FRecordsReadFields)
        return false;
    return !calculated || Table->CalculatedValuesVersion() == FRecordsReadCalcVersion;
}

namespace {

// Fetches every cache line of a node.
void PrefetchNode(const void* N)
{
    for (std::size_t b = 0; b < sizeof(TGroupDataTreeNodeEh); b += 64)
        __builtin_prefetch(static_cast<const char*>(N) + b);
}

// Slot of an address in a table of 2^Bits slots (Fibonacci hashing).
size_t AddressHome(const void* Address, int Bits)
{
    return size_t((uint64_t(reinterpret_cast<uintptr_t>(Address)) * 0x9E3779B97F4A7C15ull) >> (64 - Bits));
}

// A stored value compared with itself needs no conversions or collation; anything else goes
// to the tree's equality.
bool SameKeyValue(const Variant& A, const Variant& B)
{
    const TVarType t = A.VarType();
    if (t == B.VarType()) {
        switch (t) {
        case varEmpty: case varNull:
            return true;
        case varDouble: case varDate: case varSingle:
            if (A.AsDouble() == B.AsDouble())
                return true;
            break;
        case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
        case varInt64: case varBoolean:
            if (A.AsInt64() == B.AsInt64())
                return true;
            break;
        case varUString: case varString: case varOleStr:
            if (A.AsString() == B.AsString())
                return true;
            break;
        default:
            break;
        }
    }
    return VarEqualsEh(A, B);
}

// Items found by an address each of them names, open addressing with the address kept in the
// slot: a search never reads an item. The address is compared, never followed. An item is taken
// once: a second search for its address finds nothing.
template <typename T> class AddressSlots {
public:
    // The slots live in Store, which keeps its memory from one use to the next.
    using Slot = std::pair<const void*, uintptr_t>;   // address, item (low bit: taken)
    AddressSlots(size_t Count, std::vector<Slot>& Store) : FSlots(Store)
    {
        while ((size_t(1) << FBits) < Count * 2)
            ++FBits;
        FSlots.assign(size_t(1) << FBits, Slot{});
    }
    // False when an item with the same address is there already (or the address is null).
    bool Add(const void* Address, T* Item)
    {
        if (!Address)
            return false;
        for (size_t s = Home(Address);; s = Next(s)) {
            Slot& slot = FSlots[s];
            if (!slot.first) {
                slot = {Address, reinterpret_cast<uintptr_t>(Item)};
                return true;
            }
            if (slot.first == Address)
                return false;
        }
    }
    void Prefetch(const void* Address) const { __builtin_prefetch(&FSlots[Home(Address)]); }
    T* Take(const void* Address)
    {
        if (!Address)
            return nullptr;
        for (size_t s = Home(Address);; s = Next(s)) {
            Slot& slot = FSlots[s];
            if (!slot.first)
                return nullptr;
            if (slot.first == Address) {
                if (slot.second & 1)
                    return nullptr;
                slot.second |= 1;
                return reinterpret_cast<T*>(slot.second & ~uintptr_t(1));
            }
        }
    }

private:
    size_t Next(size_t s) const { return (s + 1) & ((size_t(1) << FBits) - 1); }
    size_t Home(const void* Address) const { return AddressHome(Address, FBits); }
    int FBits = 4;
    std::vector<Slot>& FSlots;
};

}  // namespace

// Where each group's next record goes while a re-sort places its records: open addressing by
// the group's address, over few groups. The slots are kept from one re-sort to the next, and a
// slot another re-sort filled counts as free, so that none has to be cleared.
class TGridGroupDataTreeEh::GroupFills {
public:
    using Fill = GroupFill;
    GroupFills(size_t Groups, std::vector<Fill>& Store, unsigned& Use) : FSlots(Store)
    {
        size_t size = 16;
        while (size < Groups * 2 + 2)
            size *= 2;
        if (++Use == 0 || FSlots.size() < size) {
            FSlots.assign(std::max(size, FSlots.size()), Fill{});
            Use = 1;
        }
        FUse = Use;
        while ((size_t(1) << FBits) < FSlots.size())
            ++FBits;
    }
    // Group's fill, empty. Every group is taken before any is looked for.
    Fill& Take(const void* Group)
    {
        for (size_t s = AddressHome(Group, FBits);; s = Next(s)) {
            Fill& f = FSlots[s];
            if (f.Use != FUse) {
                f = Fill{Group, nullptr, nullptr, 0, FUse};
                return f;
            }
            if (f.Group == Group)
                return f;
        }
    }
    // The fill of a group taken: the slots before it on its way are this re-sort's, since
    // taking it took the first free one.
    Fill& operator[](const void* Group)
    {
        for (size_t s = AddressHome(Group, FBits);; s = Next(s))
            if (FSlots[s].Group == Group)
                return FSlots[s];
    }
    // The fill of Group when it was taken, nullptr otherwise.
    Fill* Find(const void* Group)
    {
        for (size_t s = AddressHome(Group, FBits);; s = Next(s)) {
            if (FSlots[s].Use != FUse)
                return nullptr;
            if (FSlots[s].Group == Group)
                return &FSlots[s];
        }
    }

private:
    size_t Next(size_t s) const { return (s + 1) & ((size_t(1) << FBits) - 1); }
    std::vector<Fill>& FSlots;
    unsigned FUse = 0;
    int FBits = 0;
};

bool TGridGroupDataTreeEh::ReorderRecordNodes(IMemTableEh* Table)
{
    if (FUpateCount > 0 || !FGridDataGroups || (HasFooters() && !IncrementalNow()))
        return false;
    const int levels = FGridDataGroups->ActiveGroupLevelsCount();
    const int rows = Table->InstantReadRowCount();
    if (levels == 0 || rows <= 0)
        return false;
    // The tree must be built for the active levels: groups at depths 1..levels, a record node
    // for every row below them. Record nodes are found by their record's address: a node may
    // outlive its record, so the record is not read through the node.
    // Values unchanged since every node was read: only the order is new.
    const quint64 version = Table->RecordsDataVersion();
    const bool reread = !RecordsReadHold(Table, version);
    // Nothing came or went since the rows' records were kept: the groups alone are walked (the
    // innermost hold nothing but records), and the nodes are found from the kept records.
    std::vector<TGroupDataTreeNodeEh*> upper;   // groups above the innermost level, parents first
    std::vector<TGroupDataTreeNodeEh*> inner;   // the groups of the innermost level
    bool followed = false, unchanged = false;
    if (!reread && FKeptRowsValid) {
        // Level by level, so parents come before their children.
        std::vector<std::pair<TGroupDataTreeNodeEh*, int>> order{{Root(), -1}};   // node, level index
        bool shaped = true;
        for (size_t i = 0; shaped && i < order.size(); ++i) {
            const auto [node, index] = order[i];
            if (index + 1 >= levels)
                continue;
            TGridDataGroupLevelEh* level = FGridDataGroups->ActiveGroupLevels(index + 1);
            const int count = node->Count();
            const auto& items = node->Items();
            for (int c = 0; c < count && shaped; ++c) {
                if (c + 8 < count)
                    PrefetchNode(items[size_t(c + 8)]);
                TGroupDataTreeNodeEh* child = Node(items[size_t(c)]);
                shaped = child->FGroupDataTreeNodeType == dntDataGroupEh && child->DataGroupLevel() == level;
                order.push_back({child, index + 1});
                (index + 2 == levels ? inner : upper).push_back(child);
            }
        }
        followed = shaped && FollowKeptRows(Table, rows, unchanged);
        if (unchanged) {
            NoteRecordsRead(Table, version);
            RebuildFlatVisibleList();
            return true;
        }
        if (!followed) {
            upper.clear();
            inner.clear();
        }
    }
    AddressSlots<TGroupDataTreeNodeEh> nodeOf(size_t(followed ? 0 : rows), FNodeByRecordSlots);
    int records = 0;
    if (!followed) {
        struct Frame {
            TGroupDataTreeNodeEh* Node;
            int Depth, Next;
        };
        std::vector<Frame> stack{{Root(), 0, 0}};
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.Next >= f.Node->Count()) {
                stack.pop_back();
                continue;
            }
            // The nodes lie wherever they were made: the coming ones are fetched, and then their
            // slots, while this one is looked at.
            const int count = f.Node->Count();
            if (f.Next + 8 < count)
                __builtin_prefetch(&Node(f.Node->Items()[size_t(f.Next + 8)])->FRec);
            if (f.Next + 4 < count) {
                const TGroupDataTreeNodeEh* soon = Node(f.Node->Items()[size_t(f.Next + 4)]);
                if (soon->FGroupDataTreeNodeType == dntDataSetRecordEh)
                    nodeOf.Prefetch(soon->FRec);
            }
            TGroupDataTreeNodeEh* child = f.Node->GetDataItem(f.Next++);
            const int depth = f.Depth;
            if (child->FGroupDataTreeNodeType == dntDataSetRecordEh) {
                if (depth != levels || (reread && !child->FFullKey.IsArray()) || ++records > rows
                    || !nodeOf.Add(child->FRec, child))
                    return false;
            } else {
                if (depth >= levels || child->DataGroupLevel() != FGridDataGroups->ActiveGroupLevels(depth))
                    return false;
                (depth + 1 == levels ? inner : upper).push_back(child);
                stack.push_back({child, depth + 1, 0});
            }
        }
    }
    if (!followed && records != rows)
        return false;

    // Each row's node, into the row index (refilled, not walked for); every record keeps its
    // keys and the values its footers hold. A row's record is read ahead, then its node
    // fetched, so that neither is waited for.
    if (!followed) {
        InvalidateRecordIndex();
        FRecordIndex.assign(size_t(rows), nullptr);
        FKeptRows.resize(size_t(rows));
    }
    const size_t aggr = FAggrColumns.size();
    const bool withAggr = IncrementalNow() && aggr > 0;
    std::vector<TField*> aggrFields(aggr, nullptr);
    for (size_t a = 0; withAggr && a < aggr; ++a)
        aggrFields[a] = FAggrColumns[a]->Field();
    constexpr int ahead = 16, half = ahead / 2;
    TMemoryRecordEh* coming[ahead];
    auto readAhead = [&](int Row) {
        coming[Row % ahead] = Table->InstantReadRecordAt(Row);
        nodeOf.Prefetch(coming[Row % ahead]);
    };
    auto take = [&](int Row) {
        TGroupDataTreeNodeEh* node = nodeOf.Take(coming[Row % ahead]);
        if (!node)
            return false;
        FRecordIndex[size_t(Row)] = node;
        FKeptRows[size_t(Row)] = {coming[Row % ahead], node, nullptr};
        if (reread)
            __builtin_prefetch(&node->FFullKey);
        if (Row + ahead < rows)
            readAhead(Row + ahead);
        return true;
    };
    for (int row = 0; !followed && row < std::min(ahead, rows); ++row)
        readAhead(row);
    for (int row = 0; !followed && row < std::min(half, rows); ++row)
        if (!take(row))
            return false;
    for (int row = 0; !followed && row < rows; ++row) {
        if (row + half < rows && !take(row + half))
            return false;
        if (!reread)
            continue;
        TGroupDataTreeNodeEh* node = FRecordIndex[size_t(row)];
        TInstantReadGuardEh read(Table, row);
        const Variant& key = node->FFullKey;
        const int low = key.ArrayLowBound();
        if (key.ArrayHighBound() - low != levels)
            return false;
        for (int l = 0; l < levels; ++l)
            if (!SameKeyValue(FGridDataGroups->ActiveGroupLevels(l)->GetKeyValue(), key.GetElement(low + l)))
                return false;
        if (withAggr) {
            if (!node->FAggrSource)
                return false;
            for (size_t a = 0; a < aggr; ++a)
                if (!SameKeyValue(aggrFields[a] ? aggrFields[a]->AsVariant() : Variant::Null(), node->FAggrSource[a]))
                    return false;
        }
    }

    bool refreshed = false;
    {
        BeginUpdate();
        auto done = Finally([&] { EndUpdate(); });
        // Rows in order: each group of the innermost level takes its records in their new
        // order into its items and their rows beside them; the records themselves are written
        // only when one is asked (TGroupDataTreeNodeEh::TellItemPlaces).
        // Groups and their parts lie apart in memory: a group is fetched well ahead of its use,
        // its part once the group is there.
        const size_t innerCount = inner.size();
        constexpr size_t groupsAhead = 32;
        GroupFills fills(innerCount, FGroupFills, FGroupFillUse);
        for (size_t i = 0; i < innerCount; ++i) {
            if (i + groupsAhead < innerCount)
                PrefetchNode(inner[i + groupsAhead]);
            if (i + groupsAhead / 2 < innerCount)
                if (const TGroupDataTreeNodeEh::TGroupPartEh* part = inner[i + groupsAhead / 2]->FPart.get())
                    __builtin_prefetch(&part->ItemRows);
            TGroupDataTreeNodeEh* g = inner[i];
            std::vector<int>& itemRows = g->Part().ItemRows;
            itemRows.resize(size_t(g->Count()));
            if (itemRows.empty())
                g->FDataSetRecordViewNo = -1;
            GroupFills::Fill& f = fills.Take(g);
            f.Items = g->ItemList().data();
            f.Rows = itemRows.data();
        }
        for (int row = 0; row < rows; ++row) {
            KeptRow& kept = FKeptRows[size_t(row)];
            if (!followed) {
                // The nodes lie wherever they were made: their parents are fetched ahead.
                if (row + 4 * ahead < rows)
                    __builtin_prefetch(&FKeptRows[size_t(row + 4 * ahead)].Node->FParent);
                kept.Group = kept.Node->ParentNode();
            }
            GroupFills::Fill& f = fills[kept.Group];
            if (f.Next == 0) {
                // A group's row is its first record's.
                TGroupDataTreeNodeEh* group = kept.Group;
                group->FDataSetRecordViewNo = row;
                group->FItemPlacesWaiting = true;
                group->VisibleItemsBecomeObsolete();
            }
            f.Items[f.Next] = kept.Node;
            f.Rows[f.Next++] = row;
        }
        FPlacesWaiting = true;
        // While the flat list holds the rows it held, each shown group's records go where its
        // old ones were, and no other row is visited.
        refreshed = FFlatShapeKept && FHiddenNodes == 0;
        for (size_t i = 0; i < innerCount && refreshed; ++i) {
            if (i + groupsAhead < innerCount)
                PrefetchNode(inner[i + groupsAhead]);
            refreshed = RefreshFlatBlock(inner[i]);
        }
        // Upper groups deepest first.
        for (auto g = upper.rbegin(); g != upper.rend(); ++g) {
            TGroupDataTreeNodeEh* group = *g;
            int first = -1;
            for (int i = 0; i < group->Count(); ++i) {
                const int v = group->GetDataItem(i)->DataSetRecordViewNo();
                if (v >= 0 && (first < 0 || v < first))
                    first = v;
            }
            group->FDataSetRecordViewNo = first;
        }
        FRecordIndexValid = true;
        FRecordIndexExact = true;
    }
    FKeptRowsValid = true;
    NoteRecordsRead(Table, version);
    if (refreshed) {
        FFlatByViewNo.clear();
        FFlatByViewNoValid = false;
        if (FGridDataGroups)
            FGridDataGroups->GridFlatListChanged();
    } else {
        RebuildFlatVisibleList();
    }
    return true;
}

bool TGridGroupDataTreeEh::FollowKeptRows(IMemTableEh* Table, int Rows, bool& Unchanged)
{
    Unchanged = false;
    const size_t rows = size_t(Rows);
    if (!FKeptRowsValid || FKeptRows.size() != rows || !FRecordIndexValid || !FRecordIndexExact
        || FRecordIndex.size() != rows)
        return false;
    std::vector<TMemoryRecordEh*>& now = FTableRecs;
    Table->InstantReadRecords(now);
    if (now.size() != rows)
        return false;
    bool same = true;
    for (size_t row = 0; row < rows && same; ++row)
        same = now[row] == FKeptRows[row].Rec;
    if (same) {
        Unchanged = true;
        return true;
    }
    // A sort tells where each row's record was; that must be where it was kept.
    const std::vector<int>* from = Table->LastSortFrom();
    if (!from || from->size() != rows)
        return false;
    std::vector<KeptRow>& next = FNextKeptRows;
    next.resize(rows);
    const int* was = from->data();
    const KeptRow* kept = FKeptRows.data();
    TMemoryRecordEh* const* recs = now.data();
    KeptRow* out = next.data();
    auto index = FRecordIndex.begin();
    constexpr size_t ahead = 16;
    for (size_t row = 0; row < rows; ++row, ++index) {
        if (row + ahead < rows && size_t(unsigned(was[row + ahead])) < rows)
            __builtin_prefetch(&kept[size_t(was[row + ahead])]);
        const size_t w = size_t(unsigned(was[row]));
        if (w >= rows || kept[w].Rec != recs[row]) {
            InvalidateRecordIndex();   // half rewritten
            return false;
        }
        out[row] = kept[w];
        *index = kept[w].Node;
    }
    FKeptRows.swap(next);
    return true;
}

void TGridGroupDataTreeEh::TellAllPlaces()
{
    if (!FPlacesWaiting)
        return;
    FPlacesWaiting = false;
    // Groups alone are visited: a group whose first data item is a record holds nothing else.
    std::vector<TGroupDataTreeNodeEh*> stack{Root()};
    while (!stack.empty()) {
        TGroupDataTreeNodeEh* node = stack.back();
        stack.pop_back();
        if (node->FItemPlacesWaiting) {
            node->TellItemPlaces();
            continue;
        }
        const int count = node->Count();
        const auto& items = node->Items();
        if (count == 0 || Node(items[0])->FGroupDataTreeNodeType != dntDataGroupEh)
            continue;
        for (int i = 0; i < count; ++i)
            if (Node(items[size_t(i)])->FGroupDataTreeNodeType == dntDataGroupEh)
                stack.push_back(Node(items[size_t(i)]));
    }
}

bool TGridGroupDataTreeEh::RefreshFlatBlock(TGroupDataTreeNodeEh* Group)
{
    const size_t count = size_t(Group->Count());
    // Not a row, or collapsed: none of its records is a row either.
    if (count == 0 || Group->FFlatGeneration != FFlatGeneration || !Group->Expanded())
        return true;
    const size_t at = size_t(Group->FlatIndexNow()) + 1;
    const size_t size = FFlatVisibleList.size();
    if (at + count > size || FFlatVisibleList[at - 1] != Group || FFlatTypes[at] != dntDataSetRecordEh ||
        FFlatTypes[at + count - 1] != dntDataSetRecordEh || (at + count < size && FFlatTypes[at + count] == dntDataSetRecordEh))
        return false;
    std::transform(Group->Items().begin(), Group->Items().begin() + long(count), FFlatVisibleList.begin() + long(at),
                   [](TBaseTreeNodeEh* n) { return static_cast<TGroupDataTreeNodeEh*>(n); });
    return true;
}

void TGridGroupDataTreeEh::DropFlatList()
{
    // The list would point at deleted nodes; it stays empty until it is rebuilt.
    FFlatShapeKept = false;
    FFlatVisibleList.clear();
    FFlatTypes.clear();
    FFlatByViewNo.clear();
    FFlatByViewNoValid = false;
    ForgetFlatShifts();
    ++FFlatGeneration;
}

void TGridGroupDataTreeEh::DeleteRecordNodes()
{
    InvalidateRecordIndex();
    DropFlatList();
    const int levels = FGridDataGroups ? FGridDataGroups->ActiveGroupLevelsCount() : 0;
    // Groups first lose their records; then a group without data items goes when its level is
    // no longer the active level at its depth.
    std::function<void(TGroupDataTreeNodeEh*)> walk = [&](TGroupDataTreeNodeEh* node) {
        node->DropRecordChildren();
        node->SetRowNo(-1);
        for (int i = node->Count() - 1; i >= 0; --i) {
            TGroupDataTreeNodeEh* child = node->GetDataItem(i);
            walk(child);
            if (child->FGroupDataTreeNodeType != dntDataGroupEh || child->Count() > 0)
                continue;
            const int depth = child->Level();
            if (depth > levels || FGridDataGroups->ActiveGroupLevels(depth - 1) != child->DataGroupLevel())
                DeleteNode(child, true);
        }
    };
    walk(Root());
}

void TGridGroupDataTreeEh::DeleteEmptyNodes(bool AfterBuild)
{
    DropFlatList();
    // A build leaves no group deeper than the levels, and puts records only below the innermost
    // level: the items of an innermost group are records, not read one by one here.
    const int levels = FGridDataGroups ? FGridDataGroups->ActiveGroupLevelsCount() : 0;
    // Children first, so a group left with only empty groups goes too.
    std::function<void(TGroupDataTreeNodeEh*)> walk = [&](TGroupDataTreeNodeEh* node) {
        if (AfterBuild && node->Level() >= levels)
            return;
        for (int i = node->Count() - 1; i >= 0; --i) {
            TGroupDataTreeNodeEh* child = node->GetDataItem(i);
            if (child->FGroupDataTreeNodeType != dntDataGroupEh)
                continue;
            walk(child);
            if (child->Count() == 0)
                DeleteNode(child, true);
        }
    };
    walk(Root());
}

void TGridGroupDataTreeEh::DeleteRecordNodesUpToLevel(int Level)
{
    if (Level < 1)
        Level = 1;
    TellAllPlaces();
    SettleAllRows();
    // Groups go with their records, which tell the index nothing.
    InvalidateRecordIndex();
    std::function<void(TGroupDataTreeNodeEh*)> walk = [&](TGroupDataTreeNodeEh* node) {
        if (node->Level() == Level - 1) {
            for (int i = node->Count() - 1; i >= 0; --i)
                DeleteNode(node->GetDataItem(i), false);
            UpdateNodeIndexes(node, false);
            return;
        }
        for (int i = 0; i < node->Count(); ++i)
            if (node->GetDataItem(i)->FGroupDataTreeNodeType == dntDataGroupEh)
                walk(node->GetDataItem(i));
    };
    walk(Root());
    RebuildFlatVisibleList();
}

void TGridGroupDataTreeEh::ResortLevel(int LevelIndex, TSortOrderEh SortOrder)
{
    {
        BeginUpdate();
        auto done = Finally([&] { EndUpdate(); });
        if (LevelIndex == 0)
            Root()->SortDataItems(SortOrder);
        else
            for (TGroupDataTreeNodeEh* n = GetFirstNodeAtLevel(LevelIndex); n; n = GetNextNodeAtLevel(n, LevelIndex))
                n->SortDataItems(SortOrder);
    }
    RebuildFlatVisibleList();
}

// ---- single-row changes

namespace {
// Shifts a node may have to apply when its number is read; beyond them the log is applied to
// every node at once.
constexpr size_t kMaxRowShifts = 256;
}  // namespace

void TGridGroupDataTreeEh::SettleAllRows()
{
    if (FRowShifts.empty())
        return;
    const uint32_t now = RowShiftCount();
    if (FRecordIndexValid && FRecordIndexExact) {
        // A record's slot is its number; groups apply the log each.
        const auto end = FRecordIndex.cend();
        auto ahead = FRecordIndex.cbegin() + long(std::min<size_t>(16, FRecordIndex.size()));
        int r = 0;
        for (auto it = FRecordIndex.cbegin(); it != end; ++it, ++r) {
            if (ahead != end) {
                if (*ahead)
                    __builtin_prefetch(&(*ahead)->FDataSetRecordViewNo, 1);
                ++ahead;
            }
            if (TGroupDataTreeNodeEh* n = *it) {
                n->FDataSetRecordViewNo = r;
                n->FRowStamp = now;
            }
        }
        std::vector<TGroupDataTreeNodeEh*> stack{Root()};
        while (!stack.empty()) {
            TGroupDataTreeNodeEh* node = stack.back();
            stack.pop_back();
            node->SettleRow();
            const int count = node->Count();
            if (count == 0 || Node(node->Items()[0])->FGroupDataTreeNodeType == dntDataSetRecordEh)
                continue;
            for (TBaseTreeNodeEh* item : node->Items())
                stack.push_back(Node(item));
        }
    } else {
        for (TGroupDataTreeNodeEh* n = GetFirst(); n; n = GetNext(n))
            n->SettleRow();
        Root()->SettleRow();
    }
    FRowShiftBase = now;
    FRowShifts.clear();
}

void TGridGroupDataTreeEh::ShiftRowNumbers(int From, int Delta)
{
    // A record's key value and the end of its full key are read from the number: every
    // record has its own before it is shifted.
    TellAllPlaces();
    if (FRecordIndexValid && FRecordIndexExact && FRowShifts.size() < kMaxRowShifts) {
        FRowShifts.push_back({From, Delta});
        MoveRecordSlots(From, Delta);
        return;
    }
    SettleAllRows();
    auto shift = [&](TGroupDataTreeNodeEh* n) { n->FDataSetRecordViewNo += Delta; };
    // With an index that holds every record, only the records at or after From are visited,
    // and the groups; otherwise every node is.
    const bool byIndex = FRecordIndexValid && FRecordIndexExact;
    std::function<void(TGroupDataTreeNodeEh*)> walk = [&](TGroupDataTreeNodeEh* node) {
        const auto& items = node->Items();
        size_t i = 0;
        if (byIndex && node->Count() > 0 &&
            static_cast<TGroupDataTreeNodeEh*>(items[0])->FGroupDataTreeNodeType == dntDataSetRecordEh)
            i = size_t(node->Count());
        for (; i < items.size(); ++i) {
            auto* n = static_cast<TGroupDataTreeNodeEh*>(items[i]);
            if (n->FDataSetRecordViewNo >= From)
                shift(n);
            if (n->FGroupDataTreeNodeType == dntDataGroupEh)
                walk(n);
        }
    };
    walk(Root());
    if (!FRecordIndexValid)
        return;
    const size_t size = FRecordIndex.size();
    if (byIndex) {
        const size_t from = std::min(size, size_t(std::max(From, 0)));
        const auto end = FRecordIndex.cend();
        auto ahead = FRecordIndex.cbegin() + long(std::min(size, from + 16));
        for (auto it = FRecordIndex.cbegin() + long(from); it != end; ++it) {
            // The rows' nodes lie anywhere after a sort: the coming ones are fetched meanwhile.
            if (ahead != end) {
                if (*ahead)
                    __builtin_prefetch(&(*ahead)->FDataSetRecordViewNo);
                ++ahead;
            }
            if (TGroupDataTreeNodeEh* n = *it)
                shift(n);
        }
    }
    MoveRecordSlots(From, Delta);
}

void TGridGroupDataTreeEh::MoveRecordSlots(int From, int Delta)
{
    const size_t size = FRecordIndex.size();
    // The slots follow the numbers: a gap opens at From, or the emptied slot before From closes.
    if (Delta > 0) {
        if (size_t(From) <= size)
            FRecordIndex.insert(FRecordIndex.begin() + From, size_t(Delta), nullptr);
        return;
    }
    const size_t lo = size_t(std::max(0, From + Delta));
    const size_t hi = std::min(size, size_t(std::max(0, From)));
    if (lo < hi) {
        if (std::any_of(FRecordIndex.begin() + long(lo), FRecordIndex.begin() + long(hi), [](auto* n) { return n; })) {
            InvalidateRecordIndex();
            return;
        }
        FRecordIndex.erase(FRecordIndex.begin() + long(lo), FRecordIndex.begin() + long(hi));
    }
}

void TGridGroupDataTreeEh::RecordInserted(int RecNum)
{
    IMemTableEh* table = IntMemTable();
    if (!table)
        return;
    bool splice = CanSpliceFlat();
    const int gen0 = FFlatGeneration;
    ShiftRowNumbers(RecNum, 1);
    const bool incremental = IncrementalNow();
    TDataSet* ds = FGridDataGroups->DataSet();
    bool inserting = false;
    TGroupDataTreeNodeEh* node = nullptr;
    {
        TInstantReadGuardEh read(table, RecNum);
        Variant key = KeyOfReadRecord(RecNum);
        Variant placeKey = key;
        inserting = ds && ds->State() == dsInsert && table->GetInstantReadCurRow() == RecNum;
        if (inserting && !FGridDataGroups->InsertingKeyValue().IsEmpty()) {
            placeKey = FGridDataGroups->InsertingKeyValue();
            FGridDataGroups->SetInsertingKeyValue(Variant());
            FGridDataGroups->SetDataSetkeyValue(placeKey);
            key = KeyOfReadRecord(RecNum);
        }
        node = AddRecordNodeForKey(placeKey, RecNum);
        node->FRec = table->GetRec();
        // The node keeps the record's real key, so a later change compares against the truth.
        node->FFullKey = key;
        if (incremental)
            ReadAggrSource(node);
    }
    // Groups made for the record come with their rows; so do the rows a path expanded to the
    // record shows.
    TGroupDataTreeNodeEh* parent = node->ParentNode();
    TGroupDataTreeNodeEh* top = parent ? NewestAncestor(node) : nullptr;
    splice = splice && FFlatGeneration == gen0 && parent;
    if (inserting) {
        for (TGroupDataTreeNodeEh* p = top->ParentNode(); splice && p && p != Root(); p = p->ParentNode())
            splice = p->Expanded();
        if (splice && top != node) {
            // The new groups have no rows yet: opening them changes no row the list holds.
            BeginUpdate();
            auto done = Finally([&] { EndUpdate(); });
            for (TGroupDataTreeNodeEh* p = parent; p != top->ParentNode(); p = p->ParentNode())
                p->SetExpanded(true);
            FFlatShapeKept = true;
        }
        ExpandNodePathToView(node);
    }
    const int gen = FFlatGeneration;
    if (splice) {
        if (top != node) {
            SpliceSubtreeIn(top);
        } else if (const int at = FlatRowOfRecord(node); at >= 0 && size_t(at) <= FFlatVisibleList.size()) {
            FFlatVisibleList.insert(FFlatVisibleList.begin() + at, node);
            FFlatTypes.insert(FFlatTypes.begin() + at, (unsigned char)dntDataSetRecordEh);
            ShiftFlatRows(at, 1);
        }
        FFlatShapeKept = true;
    }
    if (incremental && ApplyRecordToFooters(node, node->ParentNode(), 1)) {
        FinishTouchedFooters();
        UpdateRowHeight(node);
    } else {
        RecalcValuesAndHeights();
    }
    if (splice)
        FinishSplice(gen);
    else
        RebuildFlatVisibleList();
}

void TGridGroupDataTreeEh::RecordChanged(int RecordViewNo)
{
    TGroupDataTreeNodeEh* node = GetNodeByRecordViewNo(RecordViewNo);
    if (!node)
        return;
    bool incremental = IncrementalNow();
    Variant key;
    TKeptValuesEh before;
    auto readRow = [&] {
        key = KeyOfReadRecord(RecordViewNo);
        IMemTableEh* reading = IntMemTable();
        node->FRec = reading ? reading->GetRec() : nullptr;
        FKeptRowsValid = false;
        if (incremental) {
            before = std::move(node->FAggrSource);
            ReadAggrSource(node);
        }
    };
    IMemTableEh* table = IntMemTable();
    if (!table || table->GetInstantReadCurRow() == RecordViewNo) {
        readRow();
    } else {
        TInstantReadGuardEh read(table, RecordViewNo);
        readRow();
    }
    const bool moved = !VarEqualsEh(key, node->FullKey());
    if (incremental) {
        // The old values leave the footers the record leaves; the new ones enter where it lands.
        std::swap(before, node->FAggrSource);
        incremental = ApplyRecordToFooters(node, moved ? SurvivingAncestor(node) : node->ParentNode(), -1);
        std::swap(before, node->FAggrSource);
    }
    const int gen = FFlatGeneration;
    bool spliced = false;
    if (moved) {
        node->FFullKey = key;
        if (incremental)
            MoveRecordNodeSplicing(node, spliced);
        else
            UpdateRecordNodePosInTree(node);
    }
    if (incremental)
        incremental = ApplyRecordToFooters(node, node->ParentNode(), 1);
    node->RowDataChanged();
    if (incremental) {
        FinishTouchedFooters();
        if (spliced) {
            FinishSplice(gen);
        } else if (moved) {
            RebuildFlatVisibleList();
        } else if (FGridDataGroups) {
            // Same rows, new values in the group and footer rows.
            FGridDataGroups->GridRowValuesChanged();
            const int flat = IndexOfVisibleNode(node);
            if (flat >= 0)
                FGridDataGroups->GridRowHeightChanged(flat);
        }
        return;
    }
    if (RecalculateFootersValues())
        return;
    if (moved) {
        RebuildFlatVisibleList();
        return;
    }
    const int flat = IndexOfVisibleNode(node);
    if (flat >= 0)
        FGridDataGroups->GridRowHeightChanged(flat);
}

void TGridGroupDataTreeEh::RecordDeleted(int RecNum)
{
    TGroupDataTreeNodeEh* node = GetNodeByRecordViewNo(RecNum);
    TGroupDataTreeNodeEh* kept = node ? SurvivingAncestor(node) : nullptr;
    bool incremental = node && IncrementalNow();
    if (incremental)
        incremental = ApplyRecordToFooters(node, kept, -1);
    // Groups left without records go with all their rows.
    TGroupDataTreeNodeEh* parent = node ? node->ParentNode() : nullptr;
    TGroupDataTreeNodeEh* top = parent ? NewestAncestor(node) : nullptr;
    bool splice = parent && CanSpliceFlat();
    const int gen = FFlatGeneration;
    int at = -1, end = -1;
    if (splice && top == node) {
        at = FlatRowOfRecord(node);
        end = at + 1;
        splice = at < 0 || (size_t(at) < FFlatVisibleList.size() && FFlatVisibleList[size_t(at)] == node);
    } else if (splice) {
        at = IndexOfVisibleNode(top);
        end = at >= 0 ? FlatRowAfter(top) : -1;
        splice = end >= at;
    }
    if (splice) {
        if (at >= 0)
            ShiftFlatRows(end, at - end);
        DetachNode(node, true);
        delete node;
        // Innermost first, so that no group leaves with another inside it.
        for (TGroupDataTreeNodeEh* p = top != node ? parent : nullptr; p;) {
            TGroupDataTreeNodeEh* up = p == top ? nullptr : p->ParentNode();
            DeleteNode(p, true);
            p = up;
        }
        if (at >= 0) {
            FFlatVisibleList.erase(FFlatVisibleList.begin() + at, FFlatVisibleList.begin() + end);
            FFlatTypes.erase(FFlatTypes.begin() + at, FFlatTypes.begin() + end);
        }
        FFlatShapeKept = true;
    } else if (node) {
        DeleteRecordNode(node);
    }
    ShiftRowNumbers(RecNum + 1, -1);
    if (node)
        GroupsLostRecord(kept, RecNum, nullptr);
    if (incremental)
        FinishTouchedFooters();
    else
        RecalcValuesAndHeights();
    if (splice)
        FinishSplice(gen);
    else
        RebuildFlatVisibleList();
}

int TGridGroupDataTreeEh::FlatRowOfRecord(TGroupDataTreeNodeEh* Rec) const
{
    TGroupDataTreeNodeEh* parent = Rec->ParentNode();
    if (parent == Root())
        return Rec->Index();
    const int p = IndexOfVisibleNode(parent);
    return p >= 0 && parent->Expanded() ? p + 1 + Rec->Index() : -1;
}

TGroupDataTreeNodeEh* TGridGroupDataTreeEh::NewestAncestor(TGroupDataTreeNodeEh* Rec) const
{
    // Groups hold at least one data item: one that holds only this path was made for it (or
    // goes with it).
    TGroupDataTreeNodeEh* top = Rec;
    while (top->ParentNode() && top->ParentNode() != Root() && top->ParentNode()->Count() == 1)
        top = top->ParentNode();
    return top;
}

int TGridGroupDataTreeEh::FlatRowAfter(TGroupDataTreeNodeEh* From) const
{
    for (TGroupDataTreeNodeEh* c = From; c && c != Root(); c = c->ParentNode()) {
        const auto& items = c->Parent()->Items();
        for (size_t i = size_t(c->Index()) + 1; i < items.size(); ++i)
            if (const int row = IndexOfVisibleNode(Node(items[i])); row >= 0)
                return row;
    }
    return int(FFlatVisibleList.size());
}

bool TGridGroupDataTreeEh::IsFlatRow(const TGroupDataTreeNodeEh* Parent, int Index) const
{
    const auto* n = static_cast<const TGroupDataTreeNodeEh*>(Parent->Items()[size_t(Index)]);
    if (!n->Visible())
        return false;
    if (n->FGroupDataTreeNodeType != dntDataGroupFooterEh)
        return true;
    // The table's totals are not rows; a level may show its first footer in the group row;
    // hidden footers keep their nodes but are no rows.
    if (Parent == Root())
        return false;
    if (Index == Parent->Count() && Parent->DataGroupLevel() && Parent->DataGroupLevel()->FooterInGroupRow())
        return false;
    return n->DataGroupFooter() && n->DataGroupFooter()->Visible();
}

void TGridGroupDataTreeEh::SpliceSubtreeIn(TGroupDataTreeNodeEh* Top)
{
    TGroupDataTreeNodeEh* up = Top->ParentNode();
    if (up != Root() && (!up->Expanded() || IndexOfVisibleNode(up) < 0))
        return;
    std::vector<TGroupDataTreeNodeEh*> rows{Top};
    std::function<void(TGroupDataTreeNodeEh*)> walk = [&](TGroupDataTreeNodeEh* node) {
        const int count = node->GetCount();
        for (int i = 0; i < count; ++i) {
            if (!IsFlatRow(node, i))
                continue;
            rows.push_back(Node(node->Items()[size_t(i)]));
            if (rows.back()->Expanded() && rows.back()->GetCount() > 0)
                walk(rows.back());
        }
    };
    if (Top->Expanded())
        walk(Top);
    const int at = FlatRowAfter(Top);
    ShiftFlatRows(at, int(rows.size()));
    FFlatVisibleList.insert(FFlatVisibleList.begin() + at, rows.begin(), rows.end());
    FFlatTypes.insert(FFlatTypes.begin() + at, rows.size(), (unsigned char)dntDataSetRecordEh);
    for (size_t k = 0; k < rows.size(); ++k) {
        TGroupDataTreeNodeEh* n = rows[k];
        FFlatTypes[size_t(at) + k] = (unsigned char)n->FGroupDataTreeNodeType;
        // Records take their rows from their group's.
        if (n->FGroupDataTreeNodeType != dntDataSetRecordEh) {
            n->FFlatIndex = at + int(k);
            n->FFlatGeneration = FFlatGeneration;
            n->FFlatStamp = FlatShiftCount();
        }
    }
}

int TGroupDataTreeNodeEh::FlatIndexNow() const
{
    const TGridGroupDataTreeEh* tree = Tree();
    const uint32_t now = tree->FlatShiftCount();
    if (FFlatStamp != now) {
        const auto& shifts = tree->FFlatShifts;
        size_t k = FFlatStamp <= tree->FFlatShiftBase ? 0 : size_t(FFlatStamp - tree->FFlatShiftBase);
        for (; k < shifts.size(); ++k)
            if (FFlatIndex >= shifts[k].From)
                FFlatIndex += shifts[k].Delta;
        FFlatStamp = now;
    }
    return FFlatIndex;
}

void TGridGroupDataTreeEh::ShiftFlatRows(int From, int Delta)
{
    FFlatShifts.push_back({From, Delta});
}

void TGridGroupDataTreeEh::ForgetFlatShifts()
{
    FFlatShiftBase = FlatShiftCount();
    FFlatShifts.clear();
}

void TGridGroupDataTreeEh::FinishSplice(int Gen)
{
    if (FFlatGeneration != Gen || !CanSpliceFlat()) {
        RebuildFlatVisibleList();
        return;
    }
    FFlatByViewNo.clear();
    FFlatByViewNoValid = false;
    if (FGridDataGroups)
        FGridDataGroups->GridFlatListChanged();
}

void TGridGroupDataTreeEh::DetachRecordNode(TGroupDataTreeNodeEh* Node)
{
    DropFlatList();
    auto* parent = Node->ParentNode();
    DetachNode(Node, true);
    while (parent && parent != Root() && parent->Count() == 0) {
        auto* up = parent->ParentNode();
        DeleteNode(parent, true);
        parent = up;
    }
}

void TGridGroupDataTreeEh::DeleteRecordNode(TGroupDataTreeNodeEh* Node)
{
    if (!Node || Node == Root())
        return;
    DetachRecordNode(Node);
    delete Node;
}

void TGridGroupDataTreeEh::UpdateRecordNodePosInTree(TGroupDataTreeNodeEh* Node)
{
    // The node object moves, so whoever holds it (the grid's current node) stays valid.
    const Variant key = Node->FFullKey;
    const int row = Node->DataSetRecordViewNo();
    TGroupDataTreeNodeEh* kept = SurvivingAncestor(Node);
    DetachRecordNode(Node);
    auto undo = OnFailure([&] { delete Node; });
    PlaceDetachedRecord(Node, key, row);
    GroupsLostRecord(kept, row, Node);
}

void TGridGroupDataTreeEh::PlaceDetachedRecord(TGroupDataTreeNodeEh* Node, const Variant& Key, int Row)
{
    IMemTableEh* table = IntMemTable();
    if (table) {
        TInstantReadGuardEh read(table, Row);
        PlaceRecordNode(Node, Key, Row);
    } else {
        PlaceRecordNode(Node, Key, Row);
    }
}

void TGridGroupDataTreeEh::MoveRecordNodeSplicing(TGroupDataTreeNodeEh* Node, bool& Spliced)
{
    Spliced = false;
    TGroupDataTreeNodeEh* from = Node->ParentNode();
    const int at = from && CanSpliceFlat() && (from == Root() || from->Count() > 1) ? FlatRowOfRecord(Node) : -2;
    if (at == -2 || (at >= 0 && (size_t(at) >= FFlatVisibleList.size() || FFlatVisibleList[size_t(at)] != Node))) {
        UpdateRecordNodePosInTree(Node);
        return;
    }
    const Variant key = Node->FFullKey;
    const int row = Node->DataSetRecordViewNo();
    TGroupDataTreeNodeEh* kept = SurvivingAncestor(Node);
    if (at >= 0)
        ShiftFlatRows(at + 1, -1);
    DetachNode(Node, true);
    if (at >= 0) {
        FFlatVisibleList.erase(FFlatVisibleList.begin() + at);
        FFlatTypes.erase(FFlatTypes.begin() + at);
    }
    {
        auto undo = OnFailure([&] {
            delete Node;
            DropFlatList();
        });
        PlaceDetachedRecord(Node, key, row);
    }
    GroupsLostRecord(kept, row, Node);
    // A group made for the record is a new row: the list is built again.
    TGroupDataTreeNodeEh* to = Node->ParentNode();
    if (to != Root() && to->Count() < 2) {
        DropFlatList();
        return;
    }
    if (const int to_at = FlatRowOfRecord(Node); to_at >= 0 && size_t(to_at) <= FFlatVisibleList.size()) {
        FFlatVisibleList.insert(FFlatVisibleList.begin() + to_at, Node);
        FFlatTypes.insert(FFlatTypes.begin() + to_at, (unsigned char)dntDataSetRecordEh);
        ShiftFlatRows(to_at, 1);
    }
    FFlatShapeKept = true;
    Spliced = true;
}

void TGridGroupDataTreeEh::GroupsLostRecord(TGroupDataTreeNodeEh* From, int Row, TGroupDataTreeNodeEh* Rec)
{
    for (TGroupDataTreeNodeEh* g = From; g && g != Root(); g = g->ParentNode()) {
        if (g->DataSetRecordViewNo() != Row)
            continue;
        bool holds = false;
        for (TGroupDataTreeNodeEh* p = Rec ? Rec->ParentNode() : nullptr; p && !holds; p = p->ParentNode())
            holds = p == g;
        if (holds)
            continue;
        TGroupDataTreeNodeEh* first = g;
        while (first && first->FGroupDataTreeNodeType == dntDataGroupEh)
            first = first->Count() > 0 ? first->GetDataItem(0) : nullptr;
        g->SetRowNo(first ? first->DataSetRecordViewNo() : -1);
    }
}

// ---- footers

void TGridGroupDataTreeEh::RebuildFooters()
{
    // Footer nodes come and go among the groups' items.
    TellAllPlaces();
    SettleAllRows();
    std::function<void(TGroupDataTreeNodeEh*)> walk = [&](TGroupDataTreeNodeEh* node) {
        for (int i = 0; i < node->Count(); ++i) {
            TGroupDataTreeNodeEh* child = node->GetDataItem(i);
            if (child->FGroupDataTreeNodeType == dntDataGroupEh) {
                child->ResetFooters();
                walk(child);
            }
        }
    };
    walk(Root());
    Root()->ResetFooters();
    RecalcValuesAndHeights();
    RebuildFlatVisibleList();
}

bool TGridGroupDataTreeEh::HasFooters() const
{
    if (!FGridDataGroups)
        return false;
    if (FGridDataGroups->Footers()->Count() > 0)
        return true;
    TGridDataGroupLevelsEh* levels = FGridDataGroups->GroupLevels();
    for (int i = 0; i < levels->Count(); ++i)
        if (!levels->Items(i)->ParentFooters() && levels->Items(i)->Footers()->Count() > 0)
            return true;
    return false;
}

namespace {
template <typename F>
void ForEachFooterNode(TGroupDataTreeNodeEh* Node, F&& Step)
{
    for (int i = 0; i < Node->FooterItemCount(); ++i)
        Step(Node->GetFooterItem(i));
}

// Scratch doubles the size of the table, for one pass: fresh small pages cost a fault each,
// so the array is mapped aligned to large pages where the system gives them.
class TScratchDoublesEh {
public:
    explicit TScratchDoublesEh(std::size_t Count)
    {
        constexpr std::size_t large = std::size_t(2) << 20;
        const std::size_t bytes = std::max<std::size_t>(Count, 1) * sizeof(double);
        if (bytes >= large) {
            FBytes = (bytes + large - 1) & ~(large - 1);
            if (void* p = MapLargePages(FBytes)) {
                FData = static_cast<double*>(p);
                return;
            }
        }
        FBytes = 0;
        FOwned.reset(new double[std::max<std::size_t>(Count, 1)]);
        FData = FOwned.get();
    }
    ~TScratchDoublesEh()
    {
        if (FBytes)
            munmap(FData, FBytes);
    }
    TScratchDoublesEh(const TScratchDoublesEh&) = delete;
    TScratchDoublesEh& operator=(const TScratchDoublesEh&) = delete;
    double* get() const { return FData; }

private:
    double* FData = nullptr;
    std::size_t FBytes = 0;
    std::unique_ptr<double[]> FOwned;
};
}

bool TGridGroupDataTreeEh::CalcFooterValues(bool AndRowHeights, bool RecordsRead)
{
    FFootersIncremental = false;
    FTouchedFooters.clear();
    FFooterItemsToRecompute.clear();
    if (!HasFooters())
        return false;
    const bool incremental = CanKeepFootersIncremental();
    FExactSums = incremental;
    if (incremental)
        PlanFooters();
    // The records are read by their rows, one after the other.
    TellAllPlaces();
    SettleAllRows();
    // The groups in tree order, gathered by the pass over the records: finishing them reads no
    // record node again.
    std::vector<TGroupDataTreeNodeEh*> groups;
    if (RecordsRead && incremental)
        AddKeptValuesToFooters(groups);
    else
        AggregateRecords(AndRowHeights, incremental, groups);
    // Each node's footers finalized, and each group's row measured before its own footers are.
    const auto finishFooters = [&](TGroupDataTreeNodeEh* node) {
        ForEachFooterNode(node, [&](TGroupDataTreeNodeEh* f) {
            FinalizeFooterNode(f);
            if (AndRowHeights && node != Root())
                UpdateRowHeight(f);
        });
    };
    finishFooters(Root());
    for (TGroupDataTreeNodeEh* group : groups) {
        if (AndRowHeights)
            UpdateRowHeight(group);
        finishFooters(group);
    }
    FFootersIncremental = incremental;
    return true;
}

void TGridGroupDataTreeEh::AggregateRecords(bool AndRowHeights, bool incremental, std::vector<TGroupDataTreeNodeEh*>& Groups)
{
    // Every footer node starts empty.
    std::vector<TGroupDataTreeNodeEh*> records;
    if (IMemTableEh* t = IntMemTable())
        records.reserve(size_t(std::max(0, t->InstantReadRowCount())));
    std::function<void(TGroupDataTreeNodeEh*)> clear = [&](TGroupDataTreeNodeEh* node) {
        ForEachFooterNode(node, [](TGroupDataTreeNodeEh* f) {
            const size_t items = size_t(f->DataGroupFooter() ? f->DataGroupFooter()->ColumnItems()->Count() : 0);
            f->Part().FooterValue.assign(items, Variant());
            f->Part().FooterAccum.assign(items, Variant());
            f->Part().FooterFilled.assign(items, 0);
            f->Part().FooterExact.assign(items, TExactSumEh());
        });
        const int count = node->Count();
        for (int i = 0; i < count; ++i) {
            // Records of a group lie apart in memory: the coming ones are fetched meanwhile.
            if (i + 8 < count)
                __builtin_prefetch(&node->GetDataItem(i + 8)->FGroupDataTreeNodeType);
            TGroupDataTreeNodeEh* child = node->GetDataItem(i);
            if (child->FGroupDataTreeNodeType == dntDataSetRecordEh) {
                records.push_back(child);
                continue;
            }
            if (child->FGroupDataTreeNodeType == dntDataGroupEh)
                Groups.push_back(child);
            clear(child);
        }
    };
    clear(Root());

    // Each record is read once: into the footers of every enclosing group and of the root,
    // and, while it is read, its row height.
    IMemTableEh* table = IntMemTable();
    const size_t count = records.size();
    for (size_t r = 0; r < count; ++r) {
        TGroupDataTreeNodeEh* rec = records[r];
        rec->FAggrSource.reset();
        const int row = rec->DataSetRecordViewNo();
        if (!table || row < 0) {
            if (AndRowHeights)
                UpdateRowHeight(rec);
            continue;
        }
        TInstantReadGuardEh read(table, row);
        if (incremental) {
            ReadAggrSource(rec);
            for (TGroupDataTreeNodeEh* p = rec->ParentNode(); p; p = p->ParentNode())
                ForEachFooterNode(p, [&](TGroupDataTreeNodeEh* f) {
                    if (const FooterPlan* plan = PlanOf(f))
                        AddToFooterNode(f, *plan, rec, 1);
                });
        } else {
            for (TGroupDataTreeNodeEh* p = rec->ParentNode(); p; p = p->ParentNode())
                ForEachFooterNode(p, [&](TGroupDataTreeNodeEh* f) {
                    if (!f->DataGroupFooter())
                        return;
                    TGridDataGroupFooterColumnItemsEh* items = f->DataGroupFooter()->ColumnItems();
                    const int n = std::min(items->Count(), int(f->Part().FooterAccum.size()));
                    for (int j = 0; j < n; ++j)
                        items->Items(j)->AggregateValue(f->Part().FooterAccum[size_t(j)], rec);
                });
        }
        if (AndRowHeights) {
            rec->FRowHeightNeedUpdate = false;
            rec->FRowHeight = FGridDataGroups->GridDataRowHeight();
        }
    }
}

void TGridGroupDataTreeEh::AddKeptValuesToFooters(std::vector<TGroupDataTreeNodeEh*>& Groups)
{
    // One walk in tree order empties each node's footers and adds each record's kept values to
    // the footers of every node above it, in the same order per footer as a record by record
    // pass; what a footer item adds a record with is looked up once per group, not per record.
    struct Adder {
        TGridDataGroupFooterColumnItemEh* Item;
        TGroupFooterValueTypeEh Type;
        int Slot;
        Variant* Accum;
        int* Filled;
        TExactSumEh* Exact;
        // A sum of doubles runs in Sum while Pending: *Accum is then Variant(Sum) once written.
        double Sum = 0;
        bool Pending = false;
    };
    const auto flush = [](Adder& Add) {
        if (Add.Pending)
            *Add.Accum = Variant(Add.Sum);
        Add.Pending = false;
    };
    static const Variant null = Variant::Null();
    // What AddRecordValue makes of a value, the running double sum kept up to date.
    const auto addValue = [&](Adder& Add, const Variant& V) {
        flush(Add);
        TGridDataGroupFooterColumnItemEh::AddRecordValue(Add.Type, *Add.Accum, V);
        AddToExactSum(Add.Type, *Add.Exact, V);
        if (!V.IsNull() && !V.IsEmpty())
            ++*Add.Filled;
        if (Add.Type == gfvSumEh && Add.Accum->VarType() == varDouble) {
            Add.Sum = Add.Accum->AsDouble();
            Add.Pending = true;
        }
    };
    // Values that read no record depend only on how many records there are.
    const auto addCount = [](Adder& Add, TGroupDataTreeNodeEh* Rec) {
        if (*Add.Filled < 2)
            Add.Item->AggregateValue(*Add.Accum, Rec);
        ++*Add.Filled;
    };

    // The groups' records lie apart in memory, but the kept rows list them in row order, which
    // within each group is the tree's order: one pass over them copies the kept values, when all
    // are doubles or nulls, into one array in tree order, and the walk reads the records' values
    // from there instead of from each record.
    const size_t width = FAggrColumns.size();
    std::vector<TGroupDataTreeNodeEh*> leaves;
    std::vector<int> starts;
    std::optional<TScratchDoublesEh> gathered;
    const auto gather = [&]() -> bool {
        if (!FKeptRowsValid || width == 0 || FKeptRows.empty() || FKeptRows.size() * width * sizeof(double) < KeptValuesArrayBytes)
            return false;
        // The nodes whose data items are records, in tree order; a node holding records and
        // groups both is left to the walk.
        std::function<bool(TGroupDataTreeNodeEh*)> collect = [&](TGroupDataTreeNodeEh* node) {
            const int count = node->Count();
            if (count == 0)
                return true;
            const auto& items = node->Items();
            if (Node(items[0])->FGroupDataTreeNodeType == dntDataSetRecordEh) {
                leaves.push_back(node);
                return true;
            }
            for (int i = 0; i < count; ++i) {
                TGroupDataTreeNodeEh* child = Node(items[size_t(i)]);
                if (child->FGroupDataTreeNodeType == dntDataSetRecordEh || !collect(child))
                    return false;
            }
            return true;
        };
        if (!collect(Root()))
            return false;
        starts.reserve(leaves.size() + 1);
        size_t total = 0;
        for (TGroupDataTreeNodeEh* leaf : leaves) {
            starts.push_back(int(total));
            total += size_t(leaf->Count());
        }
        starts.push_back(int(total));
        if (total != FKeptRows.size() || total > size_t(INT_MAX))
            return false;
        GroupFills fills(leaves.size(), FGroupFills, FGroupFillUse);
        for (size_t l = 0; l < leaves.size(); ++l) {
            GroupFill& fill = fills.Take(leaves[l]);
            fill.Items = const_cast<TBaseTreeNodeEh**>(leaves[l]->Items().data());
            fill.Rows = &starts[l];
            fill.Next = 0;
        }
        // A column only counted needs no more than whether each value is there.
        std::vector<char> counted(width, 1);
        for (const FooterPlan& plan : FFooterPlans)
            for (size_t j = 0; j < plan.Slots.size(); ++j)
                if (plan.Slots[j] >= 0 && size_t(plan.Slots[j]) < width &&
                    (int(j) >= plan.Footer->ColumnItems()->Count() ||
                     plan.Footer->ColumnItems()->Items(int(j))->ValueType() != gfvCountEh))
                    counted[size_t(plan.Slots[j])] = 0;
        gathered.emplace(total * width);
        // A null in the array; a value that is not finite keeps the walk on the records.
        constexpr double none = std::numeric_limits<double>::quiet_NaN();
        const KeptRow* rows = FKeptRows.data();
        const size_t rowCount = FKeptRows.size();
        for (size_t r = 0; r < rowCount; ++r) {
            // Record nodes come from slots freed and taken again: row order is not memory
            // order, so the coming ones, then their kept values, are fetched meanwhile.
            constexpr size_t ahead = 16;
            if (r + ahead < rowCount)
                __builtin_prefetch(&rows[r + ahead].Node->FAggrSource);
            if (r + ahead / 2 < rowCount)
                if (const Variant* soon = rows[r + ahead / 2].Node->FAggrSource.get())
                    __builtin_prefetch(soon);
            const KeptRow& kept = rows[r];
            GroupFill* fill = fills.Find(kept.Group);
            if (!fill)
                return false;
            // Each row's record must be the next one of its group's items, as the walk meets it.
            const int at = fill->Next++;
            if (at >= fill->Rows[1] - fill->Rows[0] || fill->Items[at] != kept.Node)
                return false;
            double* out = gathered->get() + size_t(fill->Rows[0] + at) * width;
            const TKeptValuesEh& values = kept.Node->FAggrSource;
            if (!values) {
                std::fill(out, out + width, none);
                continue;
            }
            for (size_t a = 0; a < width; ++a) {
                const Variant& v = values[a];
                if (v.IsNull() || v.IsEmpty()) {
                    out[a] = none;
                } else if (counted[a]) {
                    out[a] = 0;
                } else if (v.VarType() == varDouble) {
                    const double d = v.AsDouble();
                    if (!std::isfinite(d))
                        return false;
                    out[a] = d;
                } else {
                    return false;
                }
            }
        }
        return true;
    };
    const bool fromGathered = gather();
    size_t nextLeaf = 0;

    // Items that read no record are counted apart: their values change only with a group's
    // first two records.
    std::vector<Adder> adders;
    std::vector<Adder> counters;
    std::function<void(TGroupDataTreeNodeEh*)> walk = [&](TGroupDataTreeNodeEh* node) {
        const size_t mark = adders.size();
        const size_t countersMark = counters.size();
        ForEachFooterNode(node, [&](TGroupDataTreeNodeEh* f) {
            TGroupDataTreeNodeEh::TGroupPartEh& part = f->Part();
            const size_t count = size_t(f->DataGroupFooter() ? f->DataGroupFooter()->ColumnItems()->Count() : 0);
            part.FooterValue.assign(count, Variant());
            part.FooterAccum.assign(count, Variant());
            part.FooterFilled.assign(count, 0);
            part.FooterExact.assign(count, TExactSumEh());
            const FooterPlan* plan = PlanOf(f);
            if (!plan)
                return;
            TGridDataGroupFooterColumnItemsEh* items = f->DataGroupFooter()->ColumnItems();
            for (size_t j = 0; j < plan->Slots.size(); ++j) {
                TGridDataGroupFooterColumnItemEh* item = items->Items(int(j));
                (plan->Slots[j] == -2 ? counters : adders)
                    .push_back({item, item->ValueType(), plan->Slots[j], &part.FooterAccum[j], &part.FooterFilled[j],
                                &part.FooterExact[j]});
            }
        });
        const auto& items = node->Items();
        int count = node->Count();
        if (fromGathered && nextLeaf < leaves.size() && leaves[nextLeaf] == node) {
            const double* values = gathered->get() + size_t(starts[nextLeaf]) * width;
            ++nextLeaf;
            for (Adder& add : counters) {
                int i = 0;
                for (; i < count && *add.Filled < 2; ++i)
                    addCount(add, Node(items[size_t(i)]));
                *add.Filled += count - i;
            }
            // Each item over the group's records on its own: items add up apart, and the sum
            // stays in a register.
            for (Adder& add : adders) {
                if (add.Slot < 0) {
                    for (int i = 0; i < count; ++i)
                        addValue(add, null);
                    continue;
                }
                const double* v = values + add.Slot;
                double sum = add.Sum;
                bool pending = add.Pending;
                TExactSumEh exact = *add.Exact;
                int filled = 0;
                for (int i = 0; i < count; ++i, v += width) {
                    const double d = *v;
                    if (pending) {
                        // A null leaves a running double sum as it is.
                        if (std::isnan(d))
                            continue;
                        const double next = sum + d;
                        if (std::isfinite(next)) {
                            sum = next;
                            exact.Add(d);
                            ++filled;
                            continue;
                        }
                    }
                    add.Sum = sum;
                    add.Pending = pending;
                    *add.Filled += filled;
                    *add.Exact = exact;
                    filled = 0;
                    addValue(add, std::isnan(d) ? null : Variant(d));
                    sum = add.Sum;
                    pending = add.Pending;
                    exact = *add.Exact;
                }
                add.Sum = sum;
                add.Pending = pending;
                *add.Filled += filled;
                *add.Exact = exact;
            }
            count = 0;
        }
        for (int i = 0; i < count; ++i) {
            // Records of a group lie apart in memory: the coming ones, then their kept values,
            // are fetched meanwhile.
            constexpr int ahead = 16;
            if (i + ahead < count) {
                const auto* soon = Node(items[size_t(i + ahead)]);
                __builtin_prefetch(&soon->FGroupDataTreeNodeType);
                __builtin_prefetch(&soon->FAggrSource);
            }
            if (i + ahead / 2 < count)
                if (const Variant* kept = Node(items[size_t(i + ahead / 2)])->FAggrSource.get())
                    __builtin_prefetch(kept);
            TGroupDataTreeNodeEh* child = Node(items[size_t(i)]);
            if (child->FGroupDataTreeNodeType != dntDataSetRecordEh) {
                if (child->FGroupDataTreeNodeType == dntDataGroupEh)
                    Groups.push_back(child);
                walk(child);
                continue;
            }
            for (Adder& add : counters)
                addCount(add, child);
            for (Adder& add : adders) {
                const Variant& v = add.Slot >= 0 && child->FAggrSource ? child->FAggrSource[size_t(add.Slot)] : null;
                // Doubles added to a double sum as AddRecordValue adds them, without writing the
                // variant each time.
                if (add.Pending && v.VarType() == varDouble) {
                    const double sum = add.Sum + v.AsDouble();
                    if (std::isfinite(sum)) {
                        add.Sum = sum;
                        add.Exact->Add(v.AsDouble());
                        ++*add.Filled;
                        continue;
                    }
                }
                addValue(add, v);
            }
        }
        for (size_t a = mark; a < adders.size(); ++a)
            flush(adders[a]);
        adders.resize(mark);
        counters.resize(countersMark);
    };
    walk(Root());
}

// ---- incremental footers

bool TGridGroupDataTreeEh::CanKeepFootersIncremental() const
{
    return FGridDataGroups && IntMemTable() && !FGridDataGroups->FooterValueHooksAssigned();
}

bool TGridGroupDataTreeEh::IncrementalNow() const
{
    return FFootersIncremental && CanKeepFootersIncremental() && HasFooters();
}

void TGridGroupDataTreeEh::ColumnGone(TAxisBarEh* Column)
{
    if (std::find(FAggrColumns.begin(), FAggrColumns.end(), Column) == FAggrColumns.end())
        return;
    FAggrColumns.clear();
    FFooterPlans.clear();
    FFootersIncremental = false;
}

void TGridGroupDataTreeEh::PlanFooters()
{
    FAggrColumns.clear();
    FFooterPlans.clear();
    auto plan = [&](TGridDataGroupFootersEh* footers) {
        for (int i = 0; footers && i < footers->Count(); ++i) {
            TGridDataGroupFooterEh* footer = footers->Items(i);
            if (std::any_of(FFooterPlans.begin(), FFooterPlans.end(), [&](const FooterPlan& p) { return p.Footer == footer; }))
                continue;
            FooterPlan p{footer, {}};
            TGridDataGroupFooterColumnItemsEh* items = footer->ColumnItems();
            for (int j = 0; j < items->Count(); ++j) {
                TGridDataGroupFooterColumnItemEh* item = items->Items(j);
                TAxisBarEh* column = item->Column();
                if (!TGridDataGroupFooterColumnItemEh::IsAggregateType(item->ValueType())) {
                    p.Slots.push_back(-2);
                } else if (!column || !item->Field()) {
                    p.Slots.push_back(-1);
                } else {
                    auto at = std::find(FAggrColumns.begin(), FAggrColumns.end(), column);
                    p.Slots.push_back(int(at - FAggrColumns.begin()));
                    if (at == FAggrColumns.end())
                        FAggrColumns.push_back(column);
                }
            }
            FFooterPlans.push_back(std::move(p));
        }
    };
    plan(FGridDataGroups->Footers());
    for (int i = 0; i < FGridDataGroups->ActiveGroupLevelsCount(); ++i)
        plan(FGridDataGroups->ActiveGroupLevels(i)->UsedFooters());
}

const TGridGroupDataTreeEh::FooterPlan* TGridGroupDataTreeEh::PlanOf(TGroupDataTreeNodeEh* FooterNode) const
{
    TGridDataGroupFooterEh* footer = FooterNode->DataGroupFooter();
    if (!footer)
        return nullptr;
    for (const FooterPlan& p : FFooterPlans)
        if (p.Footer == footer)
            return int(p.Slots.size()) == footer->ColumnItems()->Count() &&
                           p.Slots.size() == FooterNode->Part().FooterAccum.size() &&
                           p.Slots.size() == FooterNode->Part().FooterExact.size()
                       ? &p
                       : nullptr;
    return nullptr;
}

void TGridGroupDataTreeEh::ReadAggrSource(TGroupDataTreeNodeEh* Rec)
{
    const size_t n = FAggrColumns.size();
    if (n == 0) {
        Rec->FAggrSource.reset();
        return;
    }
    Rec->FAggrSource.Make(n);
    for (size_t i = 0; i < n; ++i) {
        TField* f = FAggrColumns[i]->Field();
        Rec->FAggrSource[i] = f ? f->AsVariant() : Variant::Null();
    }
}

void TGridGroupDataTreeEh::AddToFooterNode(TGroupDataTreeNodeEh* F, const FooterPlan& Plan, TGroupDataTreeNodeEh* Rec, int Sign,
                                           bool Single)
{
    TGridDataGroupFooterColumnItemsEh* items = F->DataGroupFooter()->ColumnItems();
    TGroupDataTreeNodeEh::TGroupPartEh& part = F->Part();
    static const Variant null = Variant::Null();
    const int n = int(Plan.Slots.size());
    for (int j = 0; j < n; ++j) {
        Variant& accum = part.FooterAccum[size_t(j)];
        const int slot = Plan.Slots[size_t(j)];
        int& filled = part.FooterFilled[size_t(j)];
        if (slot == -2) {
            // Values that read no record depend only on how many records there are (one or
            // more): past two records they no longer change.
            if (Sign > 0) {
                if (filled < 2)
                    items->Items(j)->AggregateValue(accum, Rec);
                ++filled;
            } else {
                accum = Variant();
                for (int k = std::min(--filled, 2); k > 0; --k)
                    items->Items(j)->AggregateValue(accum, Rec);
            }
            continue;
        }
        TGridDataGroupFooterColumnItemEh* item = items->Items(j);
        const TGroupFooterValueTypeEh type = item->ValueType();
        TExactSumEh& exact = part.FooterExact[size_t(j)];
        const Variant& v = slot >= 0 && Rec->FAggrSource ? Rec->FAggrSource[size_t(slot)] : null;
        if (Sign > 0) {
            TGridDataGroupFooterColumnItemEh::AddRecordValue(type, accum, v);
            AddToExactSum(type, exact, v);
            if (!v.IsNull() && !v.IsEmpty())
                ++filled;
            // A sum of doubles not held exactly is the sum in the records' order.
            if (Single && !exact.Exact && SumsDoubles(type, accum))
                FFooterItemsToRecompute.emplace_back(F, j);
        } else if (!TakeRecordValue(type, accum, filled, exact, v)) {
            FFooterItemsToRecompute.emplace_back(F, j);
        }
    }
}

bool TGridGroupDataTreeEh::ApplyRecordToFooters(TGroupDataTreeNodeEh* Rec, TGroupDataTreeNodeEh* From, int Sign)
{
    for (TGroupDataTreeNodeEh* p = From; p; p = p->ParentNode())
        for (int i = 0; i < p->FooterItemCount(); ++i) {
            TGroupDataTreeNodeEh* f = p->GetFooterItem(i);
            if (!f->DataGroupFooter())
                continue;
            const FooterPlan* plan = PlanOf(f);
            if (!plan)
                return false;
            AddToFooterNode(f, *plan, Rec, Sign, true);
            if (std::find(FTouchedFooters.begin(), FTouchedFooters.end(), f) == FTouchedFooters.end())
                FTouchedFooters.push_back(f);
        }
    return true;
}

TGroupDataTreeNodeEh* TGridGroupDataTreeEh::SurvivingAncestor(TGroupDataTreeNodeEh* Rec) const
{
    TGroupDataTreeNodeEh* p = Rec->ParentNode();
    while (p && p != Root() && p->Count() <= 1)
        p = p->ParentNode();
    return p;
}

void TGridGroupDataTreeEh::FinalizeFooterNode(TGroupDataTreeNodeEh* F)
{
    if (!F->DataGroupFooter())
        return;
    TGridDataGroupFooterColumnItemsEh* items = F->DataGroupFooter()->ColumnItems();
    const int n = std::min(items->Count(), int(F->Part().FooterAccum.size()));
    F->Part().FooterValue.resize(F->Part().FooterAccum.size());
    const std::vector<TExactSumEh>& exact = F->Part().FooterExact;
    for (int j = 0; j < n; ++j) {
        Variant value = F->Part().FooterAccum[size_t(j)];
        // A sum of doubles held exactly shows that sum, rounded once.
        const TGroupFooterValueTypeEh type = items->Items(j)->ValueType();
        if (FExactSums && size_t(j) < exact.size() && exact[size_t(j)].Exact && SumsDoubles(type, value)) {
            if (type == gfvSumEh)
                value = Variant(exact[size_t(j)].Value());
            else
                value.SetElement(0, Variant(exact[size_t(j)].Value()));
        }
        items->Items(j)->FinalizeValue(value);
        F->Part().FooterValue[size_t(j)] = std::move(value);
    }
}

void TGridGroupDataTreeEh::FinishTouchedFooters()
{
    // A maximum or minimum that left is found again among its own group's kept values.
    for (auto [f, j] : FFooterItemsToRecompute) {
        const FooterPlan* plan = PlanOf(f);
        if (!plan)
            continue;
        const int slot = plan->Slots[size_t(j)];
        const TGroupFooterValueTypeEh type = f->DataGroupFooter()->ColumnItems()->Items(j)->ValueType();
        Variant& accum = f->Part().FooterAccum[size_t(j)];
        int& filled = f->Part().FooterFilled[size_t(j)];
        TExactSumEh& exact = f->Part().FooterExact[size_t(j)];
        accum = Variant();
        filled = 0;
        exact = TExactSumEh();
        std::vector<TGroupDataTreeNodeEh*> stack{f->ParentNode()};
        while (!stack.empty()) {
            TGroupDataTreeNodeEh* node = stack.back();
            stack.pop_back();
            for (int i = node->Count() - 1; i >= 0; --i) {
                TGroupDataTreeNodeEh* child = node->GetDataItem(i);
                if (child->FGroupDataTreeNodeType != dntDataSetRecordEh) {
                    stack.push_back(child);
                    continue;
                }
                const Variant v = slot >= 0 && child->FAggrSource ? child->FAggrSource[size_t(slot)] : Variant::Null();
                TGridDataGroupFooterColumnItemEh::AddRecordValue(type, accum, v);
                AddToExactSum(type, exact, v);
                if (!v.IsNull() && !v.IsEmpty())
                    ++filled;
            }
        }
    }
    for (TGroupDataTreeNodeEh* f : FTouchedFooters) {
        FinalizeFooterNode(f);
        f->RowDataChanged();
        if (f->ParentNode() && f->ParentNode() != Root())
            f->ParentNode()->RowDataChanged();
    }
    FTouchedFooters.clear();
    FFooterItemsToRecompute.clear();
}

bool TGridGroupDataTreeEh::RecalculateFootersValues()
{
    if (!CalcFooterValues(true))
        return false;
    RebuildFlatVisibleList();
    return true;
}

// Footer values and, in the same pass over the records, all row heights.
void TGridGroupDataTreeEh::RecalcValuesAndHeights()
{
    if (!CalcFooterValues(true))
        UpdateAllDataRowHeights();
}

// ---- row heights

void TGridGroupDataTreeEh::UpdateRowHeight(TGroupDataTreeNodeEh* Node)
{
    Node->FRowHeightNeedUpdate = false;
    if (!FGridDataGroups) {
        Node->FRowHeight = 0;
        return;
    }
    if (Node->FGroupDataTreeNodeType != dntDataSetRecordEh) {
        Node->FRowHeight = FGridDataGroups->GridGroupNodeRowHeight(Node);
        return;
    }
    IMemTableEh* table = IntMemTable();
    const int row = Node->DataSetRecordViewNo();
    if (!table || row < 0) {
        Node->FRowHeight = 0;
        return;
    }
    TInstantReadGuardEh read(table, row);
    Node->FRowHeight = FGridDataGroups->GridDataRowHeight();
}

void TGridGroupDataTreeEh::UpdateAllDataRowHeights()
{
    TellAllPlaces();
    SettleAllRows();
    for (TGroupDataTreeNodeEh* n = GetFirst(); n; n = GetNext(n))
        UpdateRowHeight(n);
}

// ---- the flat list

void TGridGroupDataTreeEh::RebuildFlatVisibleList()
{
    FFlatShapeKept = false;
    FFlatVisibleList.clear();
    FFlatTypes.clear();
    FFlatByViewNo.clear();
    FFlatByViewNoValid = false;
    ForgetFlatShifts();
    const int gen = ++FFlatGeneration;
    TGroupDataTreeNodeEh* root = Root();
    const bool noneHidden = FHiddenNodes == 0;
    auto push = [&](TGroupDataTreeNodeEh* n) {
        n->FFlatIndex = int(FFlatVisibleList.size());
        n->FFlatGeneration = gen;
        FFlatVisibleList.push_back(n);
        FFlatTypes.push_back((unsigned char)n->FGroupDataTreeNodeType);
    };
    std::function<void(TGroupDataTreeNodeEh*)> walk = [&](TGroupDataTreeNodeEh* node) {
        const int data = node->Count();
        int i = 0;
        // A group's records are its data items in a row: they go in as one block, and their
        // flat positions follow from the group's (IndexOfVisibleNode).
        if (noneHidden && data > 0 &&
            static_cast<TGroupDataTreeNodeEh*>(node->Items()[0])->FGroupDataTreeNodeType == dntDataSetRecordEh) {
            // Appended as one range: the list writes it straight into its last block.
            const auto records = std::span(node->Items().data(), size_t(data)) |
                                 std::views::transform([](TBaseTreeNodeEh* n) { return static_cast<TGroupDataTreeNodeEh*>(n); });
            FFlatVisibleList.insert(FFlatVisibleList.end(), records.begin(), records.end());
            FFlatTypes.resize(FFlatVisibleList.size(), (unsigned char)dntDataSetRecordEh);
            i = data;
        }
        const auto& items = node->Items();
        const int count = node->GetCount();
        for (; i < count; ++i) {
            // Groups and their records lie apart in memory: a coming group is fetched, then
            // the list of its items and its first item, so that the copy above never waits.
            if (i + 8 < count)
                __builtin_prefetch(items[size_t(i + 8)]);
            if (i + 4 < count) {
                const TBaseTreeNodeEh* soon = items[size_t(i + 4)];
                const auto& list = soon->Items();
                if (soon->Expanded() && !list.empty()) {
                    __builtin_prefetch(list[0]);
                    const char* p = reinterpret_cast<const char*>(list.data());
                    for (size_t b = 0; b < list.size() * sizeof(list[0]); b += 64)
                        __builtin_prefetch(p + b);
                }
            }
            if (!IsFlatRow(node, i))
                continue;
            auto* n = static_cast<TGroupDataTreeNodeEh*>(items[size_t(i)]);
            push(n);
            if (n->Expanded() && n->GetCount() > 0)
                walk(n);
        }
    };
    walk(root);
    FFlatShapeKept = true;
    if (FGridDataGroups)
        FGridDataGroups->GridFlatListChanged();
}

// ---- expanding

void TGridGroupDataTreeEh::ExpandedChanged(TBaseTreeNodeEh* Node)
{
    FFlatShapeKept = false;
    TTreeListEh::ExpandedChanged(Node);
    if (FUpateCount == 0)
        RebuildFlatVisibleList();
}

void TGridGroupDataTreeEh::ExpandNodePathToView(TGroupDataTreeNodeEh* Node)
{
    if (!Node)
        return;
    bool changed = false;
    {
        BeginUpdate();
        auto done = Finally([&] { EndUpdate(); });
        for (TGroupDataTreeNodeEh* p = Node->ParentNode(); p && p != Root(); p = p->ParentNode())
            if (!p->Expanded()) {
                p->SetExpanded(true);
                changed = true;
            }
    }
    if (changed && FUpateCount == 0)
        RebuildFlatVisibleList();
}

// ---- search

void TGridGroupDataTreeEh::InvalidateRecordIndex()
{
    FRecordIndexValid = false;
    FRecordIndexExact = false;
    FRecordIndex.clear();
    FKeptRowsValid = false;
}

void TGridGroupDataTreeEh::RecordPlaced(TGroupDataTreeNodeEh* Rec)
{
    const int row = Rec->DataSetRecordViewNo();
    if (!FRecordIndexValid || row < 0)
        return;
    if (size_t(row) >= FRecordIndex.size())
        FRecordIndex.resize(size_t(row) + 1, nullptr);
    TGroupDataTreeNodeEh*& slot = FRecordIndex[size_t(row)];
    // Two records of one number: which comes first in the tree is for a fresh walk to say.
    if (slot && slot != Rec)
        InvalidateRecordIndex();
    else
        slot = Rec;
}

TGroupDataTreeNodeEh* TGridGroupDataTreeEh::GetNodeByRecordViewNo(int RecordViewNo)
{
    if (RecordViewNo < 0)
        return nullptr;
    if (!FRecordIndexValid) {
        TellAllPlaces();
        SettleAllRows();
        FRecordIndex.clear();
        FRecordIndexExact = true;
        for (TGroupDataTreeNodeEh* n = GetFirst(); n; n = GetNext(n)) {
            if (n->FGroupDataTreeNodeType != dntDataSetRecordEh || n->DataSetRecordViewNo() < 0)
                continue;
            const size_t vn = size_t(n->DataSetRecordViewNo());
            if (vn >= FRecordIndex.size())
                FRecordIndex.resize(vn + 1, nullptr);
            if (!FRecordIndex[vn])
                FRecordIndex[vn] = n;
            else
                FRecordIndexExact = false;
        }
        FRecordIndexValid = true;
    }
    return size_t(RecordViewNo) < FRecordIndex.size() ? FRecordIndex[size_t(RecordViewNo)] : nullptr;
}

int TGridGroupDataTreeEh::IndexOfVisibleNode(TGroupDataTreeNodeEh* Node) const
{
    if (!Node)
        return -1;
    int i = -1;
    if (Node->FFlatGeneration == FFlatGeneration) {
        i = Node->FlatIndexNow();
    } else if (Node->FGroupDataTreeNodeType == dntDataSetRecordEh && Node->Parent()) {
        // A record entered with its group's block: it sits its index after the group's row.
        TGroupDataTreeNodeEh* parent = Node->ParentNode();
        if (parent == Root()) {
            i = Node->Index();
        } else {
            const int p = IndexOfVisibleNode(parent);
            if (p < 0 || !parent->Expanded())
                return -1;
            i = p + 1 + Node->Index();
        }
    }
    return i >= 0 && size_t(i) < FFlatVisibleList.size() && FFlatVisibleList[size_t(i)] == Node ? i : -1;
}

int TGridGroupDataTreeEh::IndexOfVisibleRecordViewNo(int RecordViewNo)
{
    if (!FFlatByViewNoValid) {
        SettleAllRows();
        // Built on demand: most flat lists are never asked.
        FFlatByViewNo.clear();
        auto note = [&](int v, size_t i) {
            if (v < 0)
                return;
            if (size_t(v) >= FFlatByViewNo.size())
                FFlatByViewNo.resize(size_t(v) + 1, -1);
            if (FFlatByViewNo[size_t(v)] < 0)
                FFlatByViewNo[size_t(v)] = int(i);
        };
        const size_t size = FFlatVisibleList.size();
        for (size_t i = 0; i < size; ++i) {
            TGroupDataTreeNodeEh* n = FFlatVisibleList[i];
            if (FFlatTypes[i] == dntDataSetRecordEh) {
                note(n->DataSetRecordViewNo(), i);
                continue;
            }
            note(n->DataSetRecordViewNo(), i);
            // A group whose records wait for their rows shows them right after its own row:
            // their rows are read beside its items, not from the records.
            const size_t count = size_t(n->Count());
            if (!n->FItemPlacesWaiting || count == 0 || i + count >= size ||
                !std::equal(n->Items().begin(), n->Items().begin() + long(count), FFlatVisibleList.begin() + long(i + 1)))
                continue;
            const std::vector<int>& rows = n->FPart->ItemRows;
            for (size_t k = 0; k < count; ++k)
                note(rows[k], i + 1 + k);
            i += count;
        }
        FFlatByViewNoValid = true;
    }
    return RecordViewNo >= 0 && size_t(RecordViewNo) < FFlatByViewNo.size() ? FFlatByViewNo[size_t(RecordViewNo)] : -1;
}

void TGridGroupDataTreeEh::RecordRowsInOrder(std::vector<int>& Rows, const TGroupDataTreeNodeEh* Mark, int* MarkPos)
{
    TellAllPlaces();
    SettleAllRows();
    Rows.clear();
    if (MarkPos)
        *MarkPos = -1;
    for (TGroupDataTreeNodeEh* n = GetFirst(); n; n = GetNext(n)) {
        if (n == Mark && MarkPos)
            *MarkPos = int(Rows.size());
        if (n->FGroupDataTreeNodeType == dntDataSetRecordEh && n->DataSetRecordViewNo() >= 0)
            Rows.push_back(n->DataSetRecordViewNo());
    }
}

TGroupDataTreeNodeEh* TGridGroupDataTreeEh::GetFirstNodeAtLevel(int Level) const
{
    for (TGroupDataTreeNodeEh* n = GetFirst(); n; n = GetNext(n))
        if (n->Level() == Level && n->FGroupDataTreeNodeType == dntDataGroupEh)
            return n;
    return nullptr;
}

TGroupDataTreeNodeEh* TGridGroupDataTreeEh::GetNextNodeAtLevel(TGroupDataTreeNodeEh* ANode, int Level) const
{
    // Pre-order, never below Level.
    TBaseTreeNodeEh* n = ANode;
    while (n) {
        if (n->Level() < Level && n->GetCount() > 0) {
            n = n->Items().front();
        } else {
            TBaseTreeNodeEh* next = nullptr;
            while (n != FRoot && !(next = GetNextSibling(n)))
                n = n->Parent();
            if (n == FRoot)
                return nullptr;
            n = next;
        }
        auto* g = static_cast<TGroupDataTreeNodeEh*>(n);
        if (g->Level() == Level && g->FGroupDataTreeNodeType == dntDataGroupEh)
            return g;
    }
    return nullptr;
}

int TGridGroupDataTreeEh::CompareNodes(TGroupDataTreeNodeEh* Node1, TGroupDataTreeNodeEh* Node2, TSortOrderEh SortOrder)
{
    if (Node1->FGroupDataTreeNodeType != dntDataGroupEh)
        return 0;
    const int c = CompareKeys(Node1->KeyValue(), Node2->KeyValue());
    return SortOrder == soDescEh ? -c : c;
}
