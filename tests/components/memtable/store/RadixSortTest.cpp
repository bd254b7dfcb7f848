// The stable radix sort of words that the one-key sort packs its keys and positions into.
#include "components/memtable/RadixSortEh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// RadixSortWordsEh must give exactly what std::stable_sort gives when words are compared only by
// their bits from lowBit up, so bits below lowBit never change the order and words with equal
// upper bits keep their input order.
TEST(RadixSortWordsTest, OrdersAsAStableSortByTheBitsFromTheLowOneUp)
{
    struct Case {
        const char* name;
        size_t n;
        int lowBit;
        // the word at i from a random number
        uint64_t (*make)(size_t i, uint64_t r);
    };
    // Several cases put the index i in the bits below lowBit, which makes stability visible. For
    // example, "few keys above the positions" stores r%7 from bit 20 and i below it, so every key
    // group must come out with ascending i. "all equal above the low bit" stores 999-i, which must
    // stay descending.
    const Case cases[] = {
        {"any 64 bits", 70000, 0, [](size_t, uint64_t r) { return r; }},
        {"few keys above the positions", 70000, 20, [](size_t i, uint64_t r) { return ((r % 7) << 20) | i; }},
        {"keys in the top bits only", 5000, 13, [](size_t i, uint64_t r) { return ((r % 3) << 62) | i; }},
        {"bits below the low one ignored", 5000, 8, [](size_t, uint64_t r) { return r & 0xFFFF; }},
        {"descending", 5000, 0, [](size_t i, uint64_t) { return ~uint64_t(i); }},
        {"all equal above the low bit", 1000, 10, [](size_t i, uint64_t) { return (uint64_t(42) << 10) | (999 - i); }},
        {"the top bit alone", 1000, 63, [](size_t i, uint64_t r) { return (r & (uint64_t(1) << 63)) | i; }},
        {"two", 2, 0, [](size_t i, uint64_t) { return uint64_t(1) - i; }},
        {"one", 1, 0, [](size_t, uint64_t r) { return r; }},
        {"none", 0, 0, [](size_t, uint64_t r) { return r; }},
    };
    // A fixed seed makes every run sort the same words, and one spare vector is passed to every
    // case in turn.
    std::mt19937_64 rng(7);
    std::vector<uint64_t> spare;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint64_t> words(c.n);
        for (size_t i = 0; i < c.n; ++i)
            words[i] = c.make(i, rng());
        std::vector<uint64_t> want = words;
        std::stable_sort(want.begin(), want.end(), [&](uint64_t a, uint64_t b) { return (a >> c.lowBit) < (b >> c.lowBit); });
        RadixSortWordsEh(words, spare, c.lowBit);
        EXPECT_EQ(words, want);
    }
}

}  // namespace
