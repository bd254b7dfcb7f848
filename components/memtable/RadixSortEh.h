// Stable LSD radix sort by 64-bit keys, for the records list's sorts and their buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Sorts Items stably by the bits of KeyOf(item) from LowBit up (bits below it are not
// compared), 11 bits a pass; a digit every key shares costs no pass. Spare is scratch of the
// caller's, kept between sorts so that its pages are not faulted in again.
template <typename T, typename KeyOf>
void RadixSortEh(std::vector<T>& Items, std::vector<T>& Spare, KeyOf&& Key, int LowBit = 0)
{
    constexpr int bits = 11;
    constexpr size_t radix = size_t(1) << bits;
    constexpr uint64_t mask = radix - 1;
    const size_t n = Items.size();
    if (n < 2 || LowBit >= 64)
        return;
    const int passes = (64 - LowBit + bits - 1) / bits;
    std::vector<uint32_t> counts(size_t(passes) * radix, 0);
    for (const T& x : Items) {
        const uint64_t k = uint64_t(Key(x)) >> LowBit;
        for (int p = 0; p < passes; ++p)
            ++counts[size_t(p) * radix + ((k >> (p * bits)) & mask)];
    }
    Spare.resize(n);
    T* from = Items.data();
    T* to = Spare.data();
    bool inSpare = false;
    for (int p = 0; p < passes; ++p) {
        uint32_t* c = &counts[size_t(p) * radix];
        const int shift = LowBit + p * bits;
        if (c[(uint64_t(Key(from[0])) >> shift) & mask] == n)
            continue;
        uint32_t sum = 0;
        for (size_t d = 0; d < radix; ++d) {
            const uint32_t k = c[d];
            c[d] = sum;
            sum += k;
        }
        for (size_t i = 0; i < n; ++i)
            to[c[(uint64_t(Key(from[i])) >> shift) & mask]++] = from[i];
        std::swap(from, to);
        inSpare = !inSpare;
    }
    if (inSpare)
        Items.swap(Spare);
}

// Words sorted by their own bits from LowBit up.
inline void RadixSortWordsEh(std::vector<uint64_t>& Words, std::vector<uint64_t>& Spare, int LowBit = 0)
{
    RadixSortEh(Words, Spare, [](uint64_t w) { return w; }, LowBit);
}
