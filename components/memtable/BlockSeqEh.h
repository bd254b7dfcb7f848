// A sequence of element pointers kept in blocks of at most a few hundred, with a Fenwick tree
// over the block sizes. Inserting or removing in the middle moves one block, not the whole
// array; an element finds its position from the block it records in itself. Access by
// position, insert, erase and position-of cost O(B + log n) for the block size B.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct TSeqBlockEh {
    std::vector<void*> Items;
    int Ordinal = 0;              // position among the sequence's blocks
    const void* Owner = nullptr;  // the sequence
};

class TBlockSeqEh {
public:
    // Tells an element which block now holds it (nullptr when it leaves the sequence).
    using SetBlockFn = void (*)(void* Element, TSeqBlockEh* Block);
    // Frees an element the sequence owns.
    using FreeFn = void (*)(void* Element);
    // With Free, the sequence owns its elements: Clear and destruction free those it holds;
    // Erase hands the erased one to the caller.
    explicit TBlockSeqEh(SetBlockFn SetBlock, FreeFn Free = nullptr) : FSetBlock(SetBlock), FFree(Free) {}
    ~TBlockSeqEh() { Clear(); }
    TBlockSeqEh(const TBlockSeqEh&) = delete;
    TBlockSeqEh& operator=(const TBlockSeqEh&) = delete;

    int Size() const { return FSize; }
    bool Empty() const { return FSize == 0; }
    void* At(int Pos) const;
    void* Front() const { return FBlocks.front()->Items.front(); }
    void* Back() const { return FBlocks.back()->Items.back(); }
    void Insert(int Pos, void* Element);
    void PushBack(void* Element) { Insert(FSize, Element); }
    void* Erase(int Pos);
    void Set(int Pos, void* Element);
    // The position of an element held by Block; -1 when Block is not one of this sequence's.
    int PositionOf(const void* Element, const TSeqBlockEh* Block) const;
    bool Owns(const TSeqBlockEh* Block) const { return Block && Block->Owner == this; }
    // Counts every change of the content (order or membership): an owner that kept the count
    // knows whether something it derived from the content still holds.
    uint64_t Changes() const { return FChanges; }
    // Replaces the whole content (elements of the old content that are not in the new one are
    // neither told nor freed: callers free or re-add them).
    void Assign(const std::vector<void*>& Elements)
    {
        AssignWith(Elements, [this](void* e, TSeqBlockEh* b, int) { FSetBlock(e, b); });
    }
    // As Assign, but Placed(Element, Block, Position) is told instead of SetBlock, so an owner
    // that also numbers its elements touches each one once.
    template <typename Placed>
    void AssignWith(const std::vector<void*>& Elements, Placed&& Fn)
    {
        Reshape(Elements.size());
        const size_t n = Elements.size();
        size_t i = 0;
        for (const auto& b : FBlocks)
            for (void*& slot : b->Items) {
                if (i + kAhead < n)
                    FetchHead(Elements[i + kAhead]);
                slot = Elements[i];
                Fn(slot, b.get(), int(i));
                ++i;
            }
    }
    // As Assign, telling no element.
    template <typename T>
    void AssignUntold(const std::vector<T*>& Elements)
    {
        Reshape(Elements.size());
        size_t i = 0;
        for (const auto& b : FBlocks)
            for (void*& slot : b->Items)
                slot = Elements[i++];
    }
    // As AssignWith over the candidates Keep accepts, each visited once. Neither Keep nor
    // Placed may throw or read the sequence.
    template <typename Keep, typename Placed>
    void AssignIf(const std::vector<void*>& Candidates, Keep&& Pred, Placed&& Fn)
    {
        Reshape(Candidates.size());
        const size_t n = Candidates.size();
        size_t k = 0;
        for (size_t i = 0; i < n; ++i) {
            if (i + kAhead < n)
                FetchHead(Candidates[i + kAhead]);
            void* e = Candidates[i];
            if (!Pred(e))
                continue;
            TSeqBlockEh* b = FBlocks[k / kFill].get();
            b->Items[k % kFill] = e;
            Fn(e, b, int(k));
            ++k;
        }
        Reshape(k);
    }
    void Clear();
    // Empties the sequence without telling the elements, for an owner whose elements ignore
    // leaving it (and that frees none).
    void Drop();
    void ToVector(std::vector<void*>& Out) const;

    // The first position whose element is not "before" the target, for a predicate that is
    // True for a prefix of the sequence and False after it: O(log n) predicate calls.
    template <typename Before>
    int PartitionPoint(Before&& IsBefore) const
    {
        // Blocks whose last element is before the target lie wholly before the point.
        size_t lo = 0, hi = FBlocks.size();
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (IsBefore(FBlocks[mid]->Items.back()))
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo == FBlocks.size())
            return FSize;
        const std::vector<void*>& items = FBlocks[lo]->Items;
        size_t a = 0, b = items.size();
        while (a < b) {
            const size_t mid = a + (b - a) / 2;
            if (IsBefore(items[mid]))
                a = mid + 1;
            else
                b = mid;
        }
        return Prefix(int(lo)) + int(a);
    }

    template <typename F>
    void ForEach(F&& Fn) const
    {
        for (const auto& b : FBlocks)
            for (void* e : b->Items)
                Fn(e);
    }
    // Fn(Element, Block) for each element in order, for a walk that writes into every element:
    // after a reorder they lie scattered in memory, so the head of the one a few steps on is
    // fetched while this one is told.
    template <typename F>
    void ForEachPlaced(F&& Fn) const
    {
        const size_t blocks = FBlocks.size();
        for (size_t bi = 0; bi < blocks; ++bi) {
            TSeqBlockEh* b = FBlocks[bi].get();
            const std::vector<void*>& items = b->Items;
            const std::vector<void*>* next = bi + 1 < blocks ? &FBlocks[bi + 1]->Items : nullptr;
            const size_t n = items.size();
            for (size_t j = 0; j < n; ++j) {
                const size_t a = j + kAhead;
                if (a < n)
                    FetchHead(items[a]);
                else if (next && a - n < next->size())
                    FetchHead((*next)[a - n]);
                Fn(items[j], b);
            }
        }
    }

private:
    static constexpr size_t kMaxBlock = 512;
    static constexpr size_t kFill = kMaxBlock / 2;   // elements per block after an Assign
    // Elements in a new order lie scattered in memory: the heads of those a few steps ahead
    // are fetched while the current one is told.
    static constexpr size_t kAhead = 12;
    static void FetchHead(const void* Element)
    {
        __builtin_prefetch(Element, 1);
        __builtin_prefetch(static_cast<const char*>(Element) + 63, 1);
    }
    // Sum of the sizes of the blocks before block Ordinal.
    int Prefix(int Ordinal) const;
    void AddToTree(int Ordinal, int Delta);
    // The block holding Pos; Pos becomes the offset in it.
    int Find(int& Pos) const;
    void RebuildTree();
    // Blocks for Count elements (the existing ones reused), kFill each, slots unset; blocks
    // that stay keep the elements they hold.
    void Reshape(size_t Count);
    void Split(int Ordinal);
    void RemoveBlock(int Ordinal);

    std::vector<std::unique_ptr<TSeqBlockEh>> FBlocks;
    std::vector<int> FTree;   // 1-based Fenwick tree over the block sizes
    int FSize = 0;
    uint64_t FChanges = 0;
    SetBlockFn FSetBlock;
    FreeFn FFree;
};
