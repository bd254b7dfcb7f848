// Stable LSD radix sort of 64-bit words, for the records list's and the sort's own buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Sorts Words by their bits from LowBit up, stably (bits below LowBit are carried along, not
// compared), 11 bits a pass; a digit every word shares costs no pass. Spare is scratch of the
// caller's, kept between sorts so that its pages are not faulted in again.
inline void RadixSortWordsEh(std::vector<uint64_t>& Words, std::vector<uint64_t>& Spare, int LowBit = 0)
{
    constexpr int bits = 11;
    constexpr size_t radix = size_t(1) << bits;
    constexpr uint64_t mask = radix - 1;
    const size_t n = Words.size();
    if (n < 2 || LowBit >= 64)
        return;
    const int passes = (64 - LowBit + bits - 1) / bits;
    std::vector<uint32_t> counts(size_t(passes) * radix, 0);
    for (const uint64_t w : Words) {
        const uint64_t k = w >> LowBit;
        for (int p = 0; p < passes; ++p)
            ++counts[size_t(p) * radix + ((k >> (p * bits)) & mask)];
    }
    Spare.resize(n);
    uint64_t* from = Words.data();
    uint64_t* to = Spare.data();
    bool inSpare = false;
    for (int p = 0; p < passes; ++p) {
        uint32_t* c = &counts[size_t(p) * radix];
        const int shift = LowBit + p * bits;
        if (c[(from[0] >> shift) & mask] == n)
            continue;
        uint32_t sum = 0;
        for (size_t d = 0; d < radix; ++d) {
            const uint32_t k = c[d];
            c[d] = sum;
            sum += k;
        }
        for (size_t i = 0; i < n; ++i)
            to[c[(from[i] >> shift) & mask]++] = from[i];
        std::swap(from, to);
        inSpare = !inSpare;
    }
    if (inSpare)
        Words.swap(Spare);
}
