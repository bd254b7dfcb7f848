// The blocked list behind the grouping's per-row lists, against a plain vector doing the same;
// the records' kept values, against plain vectors.
#include "components/gridtools/core/DBGridEhGrouping.h"
#include "components/gridtools/core/DBGridEhGrouping_Blocks.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// Small blocks, so that a few hundred elements split, join and drop many of them.
using Small = TBlockListEh<int, 8>;

// Same elements, read every way, and blocks within their bounds.
void ExpectSame(const Small& L, const std::vector<int>& V)
{
    ASSERT_EQ(L.size(), V.size());
    ASSERT_EQ(L.ToVector(), V);
    for (size_t i = 0; i < V.size(); ++i)
        ASSERT_EQ(L[i], V[i]) << "at " << i;
    // Backwards and at random: reads that miss the block read last.
    for (size_t i = V.size(); i-- > 0;)
        ASSERT_EQ(L[i], V[i]) << "at " << i;
    size_t i = 0;
    for (auto it = L.begin(); it != L.end(); ++it, ++i) {
        ASSERT_EQ(*it, V[i]);
        ASSERT_EQ(size_t(it - L.begin()), i);
    }
    ASSERT_EQ(i, V.size());
    size_t small = 0;
    for (size_t b = 0; b < L.BlockCount(); ++b) {
        ASSERT_GT(L.BlockSize(b), 0u);
        ASSERT_LE(L.BlockSize(b), 2 * Small::kTargetBlock);
        const bool isSmall = L.BlockSize(b) < Small::kTargetBlock / 2;
        // No two neighbours both small: the count of blocks stays bounded by the size.
        ASSERT_FALSE(isSmall && small == b && b > 0) << "blocks " << b - 1 << " and " << b;
        if (isSmall)
            small = b + 1;
    }
    ASSERT_LE(L.BlockCount(), 4 * V.size() / Small::kTargetBlock + 1);
}

TEST(BlockList, RandomEditsMatchAVector)
{
    std::mt19937 rnd(20261213);
    Small list;
    std::vector<int> vec;
    int next = 0;
    auto pick = [&](size_t n) { return size_t(rnd() % (n + 1)); };
    for (int step = 0; step < 4000; ++step) {
        SCOPED_TRACE(step);
        const size_t at = pick(vec.size());
        // Phases of growth and of shrinking, down to nothing.
        unsigned op = rnd() % 10;
        if ((step / 500) % 2 == 1 && op < 5)
            op = 8;
        switch (op) {
        case 0: case 1: case 2:
            list.insert(list.begin() + long(at), next);
            vec.insert(vec.begin() + long(at), next++);
            break;
        case 3: {
            // A run of rows, like a group with its records.
            std::vector<int> run(rnd() % 40);
            std::iota(run.begin(), run.end(), next);
            next += int(run.size());
            list.insert(list.begin() + long(at), run.begin(), run.end());
            vec.insert(vec.begin() + long(at), run.begin(), run.end());
            break;
        }
        case 4: {
            const size_t count = rnd() % 20;
            list.insert(list.begin() + long(at), count, -1);
            vec.insert(vec.begin() + long(at), count, -1);
            break;
        }
        case 5: case 6: case 7:
            if (at < vec.size()) {
                list.erase(list.begin() + long(at));
                vec.erase(vec.begin() + long(at));
            }
            break;
        case 8: {
            const size_t end = std::min(vec.size(), at + rnd() % 50);
            list.erase(list.begin() + long(at), list.begin() + long(end));
            vec.erase(vec.begin() + long(at), vec.begin() + long(end));
            break;
        }
        default:
            if (at < vec.size()) {
                list[at] = next;
                vec[at] = next++;
            }
            break;
        }
        if (step % 50 == 0 || vec.size() < 20)
            ExpectSame(list, vec);
        else
            ASSERT_EQ(list, vec);
    }
    ExpectSame(list, vec);
}

TEST(BlockList, FillsResizesAndClearsLikeAVector)
{
    Small list;
    std::vector<int> vec;
    for (int i = 0; i < 100; ++i) {
        list.push_back(i);
        vec.push_back(i);
    }
    ExpectSame(list, vec);
    list.resize(130, 7);
    vec.resize(130, 7);
    ExpectSame(list, vec);
    list.resize(45);
    vec.resize(45);
    ExpectSame(list, vec);
    list.assign(33, 5);
    vec.assign(33, 5);
    ExpectSame(list, vec);
    // Written through iterators, as the tree copies a group's records into its rows.
    std::iota(list.begin() + 3, list.begin() + 30, 100);
    std::iota(vec.begin() + 3, vec.begin() + 30, 100);
    ExpectSame(list, vec);
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
    list.insert(list.end(), 3, 9);
    ExpectSame(list, {9, 9, 9});
}

TEST(BlockList, ReadsOutsideTheListThrowLikeAVector)
{
    Small list{1, 2, 3};
    EXPECT_EQ(list.at(2), 3);
    EXPECT_THROW(list.at(3), std::out_of_range);
    EXPECT_THROW(Small().at(0), std::out_of_range);
}

// Records' kept values of several counts (a few per slot, a block's worth per slot, and past
// the pools), made, moved, made again and freed in random order across many blocks: each keeps
// exactly what was written into it, texts included.
TEST(KeptValues, EachHolderKeepsItsOwnValuesThroughMovesAndReuse)
{
    const size_t counts[] = {1, 2, 1000, 5000};
    std::mt19937 rnd(11);
    std::vector<TKeptValuesEh> held(600);
    std::vector<std::vector<QString>> expected(held.size());
    const auto check = [&] {
        for (size_t h = 0; h < held.size(); ++h) {
            ASSERT_EQ(bool(held[h]), !expected[h].empty()) << "holder " << h;
            for (size_t v = 0; v < expected[h].size(); ++v)
                ASSERT_EQ(held[h][v].AsString(), expected[h][v]) << "holder " << h << " value " << v;
        }
    };
    for (int step = 0; step < 4000; ++step) {
        const size_t h = rnd() % held.size();
        switch (rnd() % 4) {
        case 0:
        case 1: {
            const size_t count = counts[rnd() % std::size(counts)];
            held[h].Make(count);
            expected[h].assign(count, QString());
            for (size_t v = 0; v < count; v += 1 + v / 8) {
                expected[h][v] = QString::number(step) + u'.' + QString::number(v);
                held[h][v] = Variant(expected[h][v]);
            }
            break;
        }
        case 2: {
            const size_t to = rnd() % held.size();
            held[to] = std::move(held[h]);
            if (to != h) {
                expected[to] = std::move(expected[h]);
                expected[h].clear();
            }
            break;
        }
        default:
            held[h].reset();
            expected[h].clear();
        }
        if (step % 500 == 0)
            check();
    }
    check();
}

}  // namespace

