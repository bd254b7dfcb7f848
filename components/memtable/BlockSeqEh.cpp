/*
 * Keeps the sequence as owned blocks plus a 1-based Fenwick tree of their sizes. Position lookups
 * descend the tree to a block and an offset. Insert and Erase change one block and add ±1 to the
 * tree, while Split, RemoveBlock and Reshape rebuild the tree and renumber each block's Ordinal.
 * Changes of order or membership bump FChanges, and FSetBlock tells elements of the block they
 * enter or leave.
 */
#include "BlockSeqEh.h"

#include <algorithm>
#include <stdexcept>

// Tree index Ordinal covers blocks 0..Ordinal-1. With Ordinal 6 the sum is FTree[6] + FTree[4].
int TBlockSeqEh::Prefix(int Ordinal) const
{
    int s = 0;
    for (int i = Ordinal; i > 0; i -= i & -i)
        s += FTree[size_t(i)];
    return s;
}

// Block Ordinal sits at tree index Ordinal+1, and ~i+1 equals -i. For block 2 in a tree of size 9,
// indices 3, 4 and 8 change.
void TBlockSeqEh::AddToTree(int Ordinal, int Delta)
{
    for (size_t i = size_t(Ordinal) + 1; i < FTree.size(); i += i & (~i + 1))
        FTree[i] += Delta;
}

// Builds the tree in linear time: each node adds its total to its parent, i + lowbit(i). It also
// renumbers every block's Ordinal, which PositionOf and AddToTree depend on.
void TBlockSeqEh::RebuildTree()
{
    const size_t n = FBlocks.size();
    FTree.assign(n + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        FBlocks[i]->Ordinal = int(i);
        FTree[i + 1] += int(FBlocks[i]->Items.size());
        const size_t up = (i + 1) + ((i + 1) & (~(i + 1) + 1));
        if (up <= n)
            FTree[up] += FTree[i + 1];
    }
}

int TBlockSeqEh::Find(int& Pos) const
{
    // Descend the Fenwick tree: the last block whose prefix is at most Pos.
    size_t at = 0;
    int rest = Pos;
    size_t step = 1;
    while (step * 2 < FTree.size())
        step *= 2;
    // Trace with block sizes 3 and 4 (tree 0,3,7) and Pos 5: FTree[2]=7 is too big and FTree[1]=3
    // fits, so the result is block 1 at offset 2. A Pos equal to a prefix lands at offset 0 of the
    // next block.
    for (; step > 0; step /= 2)
        if (at + step < FTree.size() && FTree[at + step] <= rest) {
            at += step;
            rest -= FTree[at];
        }
    Pos = rest;
    return int(at);   // blocks 0 .. at-1 hold Pos - rest elements
}

void* TBlockSeqEh::At(int Pos) const
{
    if (Pos < 0 || Pos >= FSize)
        throw std::out_of_range("block sequence position");
    const int b = Find(Pos);
    return FBlocks[size_t(b)]->Items[size_t(Pos)];
}

void TBlockSeqEh::Set(int Pos, void* Element)
{
    ++FChanges;
    if (Pos < 0 || Pos >= FSize)
        throw std::out_of_range("block sequence position");
    const int b = Find(Pos);
    TSeqBlockEh* block = FBlocks[size_t(b)].get();
    block->Items[size_t(Pos)] = Element;
    FSetBlock(Element, block);
}

void TBlockSeqEh::Insert(int Pos, void* Element)
{
    ++FChanges;
    if (Pos < 0 || Pos > FSize)
        throw std::out_of_range("block sequence position");
    if (FBlocks.empty()) {
        auto b = std::make_unique<TSeqBlockEh>();
        b->Owner = this;
        b->Items.reserve(16);
        FBlocks.push_back(std::move(b));
        RebuildTree();
    }
    int b;
    // Appending goes to the end of the last block, because Find(FSize) would run past the last
    // block.
    if (Pos == FSize) {
        b = int(FBlocks.size()) - 1;
        Pos = int(FBlocks.back()->Items.size());
    } else {
        b = Find(Pos);
    }
    TSeqBlockEh* block = FBlocks[size_t(b)].get();
    block->Items.insert(block->Items.begin() + Pos, Element);
    FSetBlock(Element, block);
    ++FSize;
    AddToTree(b, 1);
    // A block of 513 items splits into blocks of 256 and 257.
    if (block->Items.size() > kMaxBlock)
        Split(b);
}

void TBlockSeqEh::Split(int Ordinal)
{
    TSeqBlockEh* block = FBlocks[size_t(Ordinal)].get();
    auto next = std::make_unique<TSeqBlockEh>();
    next->Owner = this;
    const size_t half = block->Items.size() / 2;
    next->Items.reserve(kMaxBlock + 1);
    next->Items.assign(block->Items.begin() + std::ptrdiff_t(half), block->Items.end());
    block->Items.resize(half);
    for (void* e : next->Items)
        FSetBlock(e, next.get());
    FBlocks.insert(FBlocks.begin() + Ordinal + 1, std::move(next));
    // Once per kMaxBlock / 2 inserts: renumbering the blocks is amortised over them.
    RebuildTree();
}

void TBlockSeqEh::RemoveBlock(int Ordinal)
{
    FBlocks.erase(FBlocks.begin() + Ordinal);
    RebuildTree();
}

void* TBlockSeqEh::Erase(int Pos)
{
    ++FChanges;
    if (Pos < 0 || Pos >= FSize)
        throw std::out_of_range("block sequence position");
    const int b = Find(Pos);
    TSeqBlockEh* block = FBlocks[size_t(b)].get();
    void* e = block->Items[size_t(Pos)];
    block->Items.erase(block->Items.begin() + Pos);
    FSetBlock(e, nullptr);
    --FSize;
    // No block is ever left empty, so Front, Back and PartitionPoint can always read an item of
    // any block.
    if (block->Items.empty())
        RemoveBlock(b);
    else
        AddToTree(b, -1);
    return e;
}

int TBlockSeqEh::PositionOf(const void* Element, const TSeqBlockEh* Block) const
{
    // A null or foreign block gives -1. The search inside the block is linear.
    if (!Owns(Block))
        return -1;
    const auto it = std::find(Block->Items.begin(), Block->Items.end(), Element);
    if (it == Block->Items.end())
        return -1;
    return Prefix(Block->Ordinal) + int(it - Block->Items.begin());
}

void TBlockSeqEh::Reshape(size_t Count)
{
    ++FChanges;
    // Count 600 gives 3 blocks holding 256, 256 and 88. Count 0 gives no blocks. Surplus blocks
    // are destroyed without their elements being told.
    const size_t blocks = (Count + kFill - 1) / kFill;
    if (FBlocks.size() > blocks)
        FBlocks.resize(blocks);
    while (FBlocks.size() < blocks) {
        auto b = std::make_unique<TSeqBlockEh>();
        b->Owner = this;
        b->Items.reserve(kMaxBlock + 1);
        FBlocks.push_back(std::move(b));
    }
    for (size_t i = 0; i < blocks; ++i)
        FBlocks[i]->Items.resize(std::min(kFill, Count - i * kFill));
    FSize = int(Count);
    RebuildTree();
}

void TBlockSeqEh::Clear()
{
    ++FChanges;
    // Each element is told it has left, and is freed when FFree is set, before the blocks are
    // released.
    ForEach([this](void* e) {
        FSetBlock(e, nullptr);
        if (FFree)
            FFree(e);
    });
    FBlocks.clear();
    FTree.clear();
    FSize = 0;
}

void TBlockSeqEh::Drop()
{
    ++FChanges;
    FBlocks.clear();
    FTree.clear();
    FSize = 0;
}

void TBlockSeqEh::ToVector(std::vector<void*>& Out) const
{
    Out.clear();
    Out.reserve(size_t(FSize));
    ForEach([&](void* e) { Out.push_back(e); });
}
