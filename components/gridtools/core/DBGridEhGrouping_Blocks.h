// A sequence kept in blocks of a few thousand elements, for the grouping's per-row lists.
//
// A flat vector of the rows moves every element after the place of an insert or an erase; here
// only the rest of one block moves, and the starts of the blocks after it are adjusted, so one
// row coming or going costs the same at 25,000 rows as at a million (the starts are a few
// hundred integers). Reading by index finds the block by a binary search over the starts, or
// at once when it is the block read last (rows are read in runs); iterators walk a block as a
// plain array. Blocks hold between kBlock / 2 and 2 * kBlock elements, so their number stays
// within 4 * size / kBlock + 1 whatever the edits.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

template <typename T, std::size_t kBlock = 1024>
class TBlockListEh {
    static_assert(kBlock >= 4 && std::is_trivially_copyable_v<T>, "blocks of plain values");
    static constexpr std::size_t kMax = 2 * kBlock;
    static constexpr std::size_t kMin = kBlock / 2;

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;

    template <bool Const>
    class Iter {
        using List = std::conditional_t<Const, const TBlockListEh, TBlockListEh>;

    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const T*, T*>;
        using reference = std::conditional_t<Const, const T&, T&>;

        Iter() = default;
        // The mutable iterator converts to the constant one.
        template <bool C = Const, typename = std::enable_if_t<C>>
        Iter(const Iter<false>& Other) : FList(Other.FList), FBlock(Other.FBlock), FAt(Other.FAt), FEnd(Other.FEnd)
        {
        }

        reference operator*() const { return *FAt; }
        pointer operator->() const { return FAt; }
        reference operator[](difference_type N) const { return *(*this + N); }
        Iter& operator++()
        {
            // A position past a block's last element is the next block's first, so that one
            // place has one form.
            if (++FAt == FEnd && FBlock + 1 < FList->FBlocks.size())
                Enter(FBlock + 1, 0);
            return *this;
        }
        Iter operator++(int)
        {
            Iter was = *this;
            ++*this;
            return was;
        }
        Iter& operator--() { return *this = FList->At(Index() - 1); }
        Iter operator--(int)
        {
            Iter was = *this;
            --*this;
            return was;
        }
        Iter& operator+=(difference_type N)
        {
            const T* first = FList->FBlocks.empty() ? nullptr : FList->FBlocks[FBlock].data();
            const difference_type off = FAt - first + N;
            // Within the block: no search.
            if (off >= 0 && off < FEnd - first) {
                FAt += N;
                return *this;
            }
            return *this = FList->At(Index() + size_type(N));
        }
        Iter& operator-=(difference_type N) { return *this += -N; }
        friend Iter operator+(Iter I, difference_type N) { return I += N; }
        friend Iter operator+(difference_type N, Iter I) { return I += N; }
        friend Iter operator-(Iter I, difference_type N) { return I -= N; }
        friend difference_type operator-(const Iter& A, const Iter& B) { return difference_type(A.Index() - B.Index()); }
        friend bool operator==(const Iter& A, const Iter& B) { return A.FAt == B.FAt; }
        friend auto operator<=>(const Iter& A, const Iter& B) { return A.Index() <=> B.Index(); }

        // The element's position in the list.
        size_type Index() const
        {
            return FList->FBlocks.empty() ? 0 : FList->FStarts[FBlock] + size_type(FAt - FList->FBlocks[FBlock].data());
        }

    private:
        friend class TBlockListEh;
        template <bool>
        friend class Iter;
        Iter(List* L, size_type Block, size_type Offset) : FList(L) { Enter(Block, Offset); }
        void Enter(size_type Block, size_type Offset)
        {
            FBlock = Block;
            if (FList->FBlocks.empty()) {
                FAt = FEnd = nullptr;
                return;
            }
            auto& b = FList->FBlocks[Block];
            FAt = b.data() + Offset;
            FEnd = b.data() + b.size();
        }

        List* FList = nullptr;
        size_type FBlock = 0;
        pointer FAt = nullptr;
        pointer FEnd = nullptr;
    };
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    TBlockListEh() = default;
    TBlockListEh(std::initializer_list<T> Items) { insert(end(), Items.begin(), Items.end()); }

    size_type size() const { return FSize; }
    bool empty() const { return FSize == 0; }

    T& operator[](size_type I)
    {
        const size_type b = Locate(I);
        return FBlocks[b][I - FStarts[b]];
    }
    const T& operator[](size_type I) const
    {
        const size_type b = Locate(I);
        return FBlocks[b][I - FStarts[b]];
    }
    T& at(size_type I)
    {
        Check(I);
        return (*this)[I];
    }
    const T& at(size_type I) const
    {
        Check(I);
        return (*this)[I];
    }

    iterator begin() { return iterator(this, 0, 0); }
    iterator end() { return At(FSize); }
    const_iterator begin() const { return const_iterator(this, 0, 0); }
    const_iterator end() const { return At(FSize); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // Empties the list; its blocks' memory is kept for the next fill.
    void clear()
    {
        for (auto& b : FBlocks) {
            b.clear();
            FSpare.push_back(std::move(b));
        }
        FBlocks.clear();
        FStarts.clear();
        FSize = 0;
        FHint = 0;
    }
    void assign(size_type N, const T& V)
    {
        clear();
        Append(N, V);
    }
    void resize(size_type N, const T& V = T())
    {
        if (N > FSize)
            Append(N - FSize, V);
        else
            EraseAt(N, FSize);
    }
    void push_back(const T& V)
    {
        if (FBlocks.empty() || FBlocks.back().size() >= kBlock)
            NewBlock(FBlocks.size());
        FBlocks.back().push_back(V);
        ++FSize;
    }

    void insert(const_iterator Pos, const T& V) { InsertAt(Pos.Index(), 1, [&](T* Out, size_type) { *Out = V; }); }
    void insert(const_iterator Pos, size_type N, const T& V)
    {
        InsertAt(Pos.Index(), N, [&](T* Out, size_type Count) { std::fill_n(Out, Count, V); });
    }
    template <typename It, typename = std::enable_if_t<!std::is_integral_v<It>>>
    void insert(const_iterator Pos, It First, It Last)
    {
        InsertAt(Pos.Index(), size_type(std::distance(First, Last)), [&](T* Out, size_type Count) {
            for (size_type k = 0; k < Count; ++k, ++First)
                Out[k] = *First;
        });
    }
    void erase(const_iterator Pos) { EraseAt(Pos.Index(), Pos.Index() + 1); }
    void erase(const_iterator First, const_iterator Last) { EraseAt(First.Index(), Last.Index()); }

    std::vector<T> ToVector() const
    {
        std::vector<T> all;
        all.reserve(FSize);
        for (const auto& b : FBlocks)
            all.insert(all.end(), b.begin(), b.end());
        return all;
    }
    friend bool operator==(const TBlockListEh& A, const std::vector<T>& B)
    {
        return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin());
    }
    friend bool operator==(const TBlockListEh& A, const TBlockListEh& B)
    {
        return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin());
    }

    // The blocks' count and each one's size, for the tests of the bounds.
    size_type BlockCount() const { return FBlocks.size(); }
    size_type BlockSize(size_type Block) const { return FBlocks[Block].size(); }
    static constexpr size_type kTargetBlock = kBlock;

private:
    std::vector<std::vector<T>> FBlocks;
    std::vector<size_type> FStarts;   // the index of each block's first element
    std::vector<std::vector<T>> FSpare;
    size_type FSize = 0;
    mutable size_type FHint = 0;      // the block read last

    static void OutOfRange() { throw std::out_of_range("TBlockListEh: index out of range"); }
    void Check(size_type I) const
    {
        if (I >= FSize)
            OutOfRange();
    }

    // The block of the element at I (< size()).
    size_type Locate(size_type I) const
    {
        size_type b = FHint;
        if (b < FBlocks.size() && I - FStarts[b] < FBlocks[b].size())
            return b;
        // Runs of reads go on into the next block.
        if (++b < FBlocks.size() && I - FStarts[b] < FBlocks[b].size())
            return FHint = b;
        b = size_type(std::upper_bound(FStarts.begin(), FStarts.end(), I) - FStarts.begin()) - 1;
        return FHint = b;
    }
    // An iterator at I (<= size()).
    iterator At(size_type I)
    {
        if (I >= FSize)
            return FBlocks.empty() ? iterator(this, 0, 0) : iterator(this, FBlocks.size() - 1, FBlocks.back().size());
        const size_type b = Locate(I);
        return iterator(this, b, I - FStarts[b]);
    }
    const_iterator At(size_type I) const
    {
        if (I >= FSize)
            return FBlocks.empty() ? const_iterator(this, 0, 0)
                                   : const_iterator(this, FBlocks.size() - 1, FBlocks.back().size());
        const size_type b = Locate(I);
        return const_iterator(this, b, I - FStarts[b]);
    }

    void NewBlock(size_type At)
    {
        std::vector<T> b;
        if (!FSpare.empty()) {
            b = std::move(FSpare.back());
            FSpare.pop_back();
        }
        b.reserve(kBlock);
        FBlocks.insert(FBlocks.begin() + difference_type(At), std::move(b));
        FStarts.insert(FStarts.begin() + difference_type(At), At == 0 ? 0 : FStarts[At - 1] + FBlocks[At - 1].size());
    }
    void RecountStarts(size_type From)
    {
        for (size_type b = From; b < FBlocks.size(); ++b)
            FStarts[b] = b == 0 ? 0 : FStarts[b - 1] + FBlocks[b - 1].size();
    }
    void ShiftStarts(size_type After, difference_type Delta)
    {
        for (size_type b = After + 1; b < FStarts.size(); ++b)
            FStarts[b] += size_type(Delta);
    }
    void Append(size_type N, const T& V)
    {
        while (N > 0) {
            if (FBlocks.empty() || FBlocks.back().size() >= kBlock)
                NewBlock(FBlocks.size());
            auto& last = FBlocks.back();
            const size_type take = std::min(N, kBlock - last.size());
            last.insert(last.end(), take, V);
            FSize += take;
            N -= take;
        }
    }

    // Puts N elements, written by Fill(first, count), before the element at I.
    template <typename F>
    void InsertAt(size_type I, size_type N, F&& Fill)
    {
        if (I > FSize)
            OutOfRange();
        if (N == 0)
            return;
        if (FBlocks.empty())
            NewBlock(0);
        // At the end: into the last block, as a block's last elements.
        size_type b = I == FSize ? FBlocks.size() - 1 : Locate(I);
        std::vector<T>& block = FBlocks[b];
        const size_type off = I - FStarts[b];
        if (block.size() + N <= kMax) {
            const size_type had = block.size();
            block.resize(had + N);
            std::move_backward(block.begin() + difference_type(off), block.begin() + difference_type(had), block.end());
            Fill(block.data() + off, N);
            FSize += N;
            ShiftStarts(b, difference_type(N));
            return;
        }
        // The block overflows: it and the new elements are dealt into blocks of about kBlock.
        std::vector<T> all;
        all.reserve(block.size() + N);
        all.insert(all.end(), block.begin(), block.begin() + difference_type(off));
        all.resize(off + N);
        Fill(all.data() + off, N);
        all.insert(all.end(), block.begin() + difference_type(off), block.end());
        FSize += N;
        Deal(b, all);
    }
    // Block B's elements become All, dealt into as many blocks of about kBlock.
    void Deal(size_type B, const std::vector<T>& All)
    {
        const size_type pieces = std::max<size_type>(1, (All.size() + kBlock - 1) / kBlock);
        for (size_type k = 1; k < pieces; ++k)
            NewBlock(B + k);
        size_type from = 0;
        for (size_type k = 0; k < pieces; ++k) {
            const size_type to = All.size() * (k + 1) / pieces;
            auto& block = FBlocks[B + k];
            block.assign(All.begin() + difference_type(from), All.begin() + difference_type(to));
            from = to;
        }
        RecountStarts(B);
    }

    void EraseAt(size_type First, size_type Last)
    {
        if (First > Last || Last > FSize)
            OutOfRange();
        if (First == Last)
            return;
        size_type b = Locate(First);
        const size_type off = First - FStarts[b];
        const size_type count = Last - First;
        std::vector<T>& block = FBlocks[b];
        if (off + count <= block.size()) {
            block.erase(block.begin() + difference_type(off), block.begin() + difference_type(off + count));
            FSize -= count;
            ShiftStarts(b, -difference_type(count));
            if (block.size() < kMin)
                Mend(b);
            return;
        }
        // Across blocks: the first block's tail, the blocks within, the last one's head.
        size_type left = count - (block.size() - off);
        block.resize(off);
        size_type next = b + 1;
        while (left > 0 && FBlocks[next].size() <= left) {
            left -= FBlocks[next].size();
            FSpare.push_back(std::move(FBlocks[next]));
            FSpare.back().clear();
            FBlocks.erase(FBlocks.begin() + difference_type(next));
            FStarts.erase(FStarts.begin() + difference_type(next));
        }
        if (left > 0)
            FBlocks[next].erase(FBlocks[next].begin(), FBlocks[next].begin() + difference_type(left));
        FSize -= count;
        RecountStarts(b);
        // The next block's head went: it may be small as well.
        if (next < FBlocks.size() && FBlocks[next].size() < kMin)
            Mend(next);
        if (b < FBlocks.size() && FBlocks[b].size() < kMin)
            Mend(b);
    }
    // Block B became small: it goes when empty, or joins a neighbour when both fit in one, so
    // that no two neighbours are both small.
    void Mend(size_type B)
    {
        FHint = 0;
        if (FBlocks[B].empty()) {
            FSpare.push_back(std::move(FBlocks[B]));
            FBlocks.erase(FBlocks.begin() + difference_type(B));
            FStarts.erase(FStarts.begin() + difference_type(B));
            RecountStarts(B);
            return;
        }
        const bool intoPrev = B > 0 && FBlocks[B - 1].size() + FBlocks[B].size() <= kMax &&
                              (B + 1 >= FBlocks.size() || FBlocks[B - 1].size() <= FBlocks[B + 1].size());
        if (intoPrev) {
            Join(B - 1);
        } else if (B + 1 < FBlocks.size() && FBlocks[B].size() + FBlocks[B + 1].size() <= kMax) {
            Join(B);
        }
    }
    // Block B + 1's elements go to the end of block B.
    void Join(size_type B)
    {
        auto& into = FBlocks[B];
        auto& from = FBlocks[B + 1];
        into.insert(into.end(), from.begin(), from.end());
        from.clear();
        FSpare.push_back(std::move(from));
        FBlocks.erase(FBlocks.begin() + difference_type(B + 1));
        FStarts.erase(FStarts.begin() + difference_type(B + 1));
    }
};
