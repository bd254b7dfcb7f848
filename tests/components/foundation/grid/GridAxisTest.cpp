/*
 * Tests for TGridAxisDataEh, which holds one grid axis's cells as fixed, rolling and contra areas,
 * along with their lengths, start positions, lookup by pixel position, scroll limits and the last
 * visible cells. TRecordingOwner logs each notice from the axis as text, so tests can check which
 * call came last. AxisFixture builds an axis with a default length of 20, fixed cells of 10 pixels
 * and the given rolling lengths, and sets the client bounds directly. The randomised tests apply
 * changes to the axis and to a plain vector side by side and compare every length, start and
 * lookup. The last test covers the free array and rectangle helpers.
 */
#include "components/foundation/GridsEh.h"
#include "support/ErrorCapture.h"
#include "components/foundation/ToolCtrlsEh.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Records what the axis tells its grid.
struct TRecordingOwner : TGridAxisOwnerEh {
    // Calls holds one string per notice, in the order the axis sent them.
    QStringList Calls;
    void AxisExtentChanged(TGridAxisDataEh*, int Index) override { Calls << QStringLiteral("extent %1").arg(Index); }
    void ClampCurrentCell() override { Calls << QStringLiteral("clamp"); }
    void UpdateBoundaries() override { Calls << QStringLiteral("bounds"); }
    void CelMoved(TGridAxisDataEh*, int F, int T) override { Calls << QStringLiteral("moved %1 %2").arg(F).arg(T); }
    void AxisScrollPosChanged(TGridAxisDataEh*, int64_t Old) override { Calls << QStringLiteral("scroll %1").arg(Old); }
    void CellPositionsUpdated() override { Calls << QStringLiteral("positions"); }
    // Position checks are not recorded.
    void CheckUpdateCellPositions() override {}
};

// An axis with 1 fixed cell of 10 pixels and the given rolling lengths, in a client of
// ClientLen pixels starting at 0.
struct AxisFixture {
    // Owner is declared before Axis so that it is already built when Axis receives its address.
    TRecordingOwner Owner;
    TGridAxisDataEh Axis{&Owner};
    AxisFixture(std::vector<int> lens, int clientLen, int fixed = 1)
    {
        // The default length of 20 applies to cells added later by a count increase or an
        // insertion.
        Axis.SetDefaultCelLen(20);
        Axis.SetFixedCelCountInternal(fixed, 10);
        Axis.SetRolCelCount(int(lens.size()));
        for (size_t i = 0; i < lens.size(); ++i)
            Axis.SetRolCelLens(int(i), lens[i]);
        SetClient(clientLen);
        // Notices from the setup are dropped so that each test sees only its own.
        Owner.Calls.clear();
    }
    void SetClient(int clientLen)
    {
        // The rolling client runs from the fixed boundary to FContraStart; for example, a client
        // of 60 with one fixed cell leaves 60 - 10 = 50 pixels.
        Axis.FWinClientBoundSta = 0;
        Axis.FWinClientBoundSto = clientLen;
        Axis.FGridClientStart = 0;
        Axis.FGridClientStop = clientLen;
        Axis.FFixedBoundary = Axis.FixedCelCount() * 10;
        Axis.FContraStart = clientLen;
        Axis.CalcRolLastVisCels();
    }
};

TEST(GridAxis, PrefixSumsAndSearchMatchLinearReferenceWithZeroLengthCells)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> len(0, 3);
    std::vector<int> lens(300);
    for (int& l : lens)
        l = len(rng) == 0 ? 0 : len(rng) * 7;
    AxisFixture f(lens, 100);
    // Change lengths in the middle with reads in between: positions rebuilt from there on.
    for (int round = 0; round < 50; ++round) {
        const int i = int(rng() % lens.size());
        // New lengths are multiples of 5 from 0 to 15.
        lens[size_t(i)] = len(rng) * 5;
        f.Axis.SetRolCelLens(i, lens[size_t(i)]);
        int64_t pos = 0;
        for (size_t k = 0; k < lens.size(); ++k) {
            // Each start must equal the sum of all earlier lengths, even after a change in the
            // middle.
            ASSERT_EQ(f.Axis.RolLocCelPosArr(int(k)), pos) << "cell " << k << " round " << round;
            pos += lens[k];
        }
        ASSERT_EQ(f.Axis.RolLen(), pos);
        // Positions step by 3 from -3 to a little past the end, so both out-of-range sides are
        // covered.
        for (int64_t p = -3; p < pos + 5; p += 3) {
            int ref = 0;
            int64_t start = 0;
            for (size_t k = 0; k < lens.size(); ++k) {
                int64_t s = 0;
                for (size_t j = 0; j < k; ++j)
                    s += lens[j];
                // Zero-length cells share a start with the next cell, and the later one wins; a
                // negative p matches no cell and leaves cell 0 with a negative offset.
                if (s <= p) {
                    ref = int(k);
                    start = s;
                }
            }
            int cel = -1, ofs = -1;
            f.Axis.RolCellAtPos(p, cel, ofs);
            ASSERT_EQ(cel, ref) << "pos " << p;
            ASSERT_EQ(ofs, p - start) << "pos " << p;
            if (p >= 0 && p < pos) {
                // Inside the content the found cell is never one of zero length.
                ASSERT_GT(lens[size_t(cel)], 0) << "a position lies in a zero-length cell";
            }
        }
    }
}

// Lengths set, cells inserted, deleted and moved, the default and the common length changed,
// in any order: every length, start, the total and the cell at any position stay those of a
// plain array of lengths.
TEST(GridAxis, MixedChangesMatchAPlainArrayOfLengths)
{
    std::mt19937 rng(11);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    // The pool holds 0 twice and 17 three times, so equal and zero lengths come up often.
    const int lensToPick[] = {0, 0, 5, 17, 17, 17, 40};
    AxisFixture f({17, 17, 17}, 100);
    std::vector<int> lens{17, 17, 17};
    int def = 20;
    for (int round = 0; round < 400; ++round) {
        const int n = int(lens.size());
        switch (pick(8)) {
        case 0:
        case 1: {
            const int i = pick(n), v = lensToPick[pick(7)];
            lens[size_t(i)] = v;
            f.Axis.SetRolCelLens(i, v);
            break;
        }
        case 2: {
            // In one case of four the insertion is at least as long as the array; otherwise it is
            // 0 to 3 cells.
            const int at = pick(n + 1), count = pick(4) == 0 ? n + pick(5) : pick(4);
            lens.insert(lens.begin() + at, size_t(count), def);
            f.Axis.InsertRolCels(at, count);
            break;
        }
        case 3: {
            if (n < 2)
                break;
            // At most n - 1 cells are deleted so that one remains, and ranges running past the end
            // are skipped.
            const int at = pick(n), count = std::min(n - 1, 1 + pick(3));
            if (at + count > n)
                break;
            lens.erase(lens.begin() + at, lens.begin() + at + count);
            f.Axis.DeleteRolCels(at, count);
            break;
        }
        case 4: {
            const int from = pick(n), to = pick(n);
            ArrayMoveExtent(lens, from, to);
            // Axis indices include the one fixed cell, so rolling cell k is axis cell k + 1.
            f.Axis.MoveCel(from + 1, to + 1);
            break;
        }
        case 5:
            def = lensToPick[pick(7)];
            f.Axis.SetDefaultCelLen(def);
            break;
        case 6:
            // SetAllCelLens runs in only one of ten picks of this case.
            if (pick(10) == 0) {
                def = lensToPick[pick(7)];
                std::fill(lens.begin(), lens.end(), def);
                f.Axis.SetAllCelLens(def);
            }
            break;
        default: {
            // New cells from a count increase take the current default length.
            const int count = 1 + pick(60);
            lens.resize(size_t(count), def);
            f.Axis.SetRolCelCount(count);
            break;
        }
        }
        // Reads between changes at random, so that the sums are rebuilt from the middle too.
        if (pick(3) != 0)
            continue;
        ASSERT_EQ(f.Axis.RolCelCount(), int(lens.size()));
        std::vector<int64_t> starts;
        int64_t pos = 0;
        for (size_t k = 0; k < lens.size(); ++k) {
            ASSERT_EQ(f.Axis.RolCelLens(int(k)), lens[k]) << "cell " << k << " round " << round;
            // CelLens counts the fixed cell, so rolling cell k is index k + 1.
            ASSERT_EQ(f.Axis.CelLens(int(k) + 1), lens[k]);
            starts.push_back(pos);
            ASSERT_EQ(f.Axis.RolLocCelPosArr(int(k)), pos) << "cell " << k << " round " << round;
            pos += lens[k];
        }
        ASSERT_EQ(f.Axis.RolLen(), pos);
        for (int64_t p = -2; p < pos + 3; ++p) {
            int refCel = -1, refOfs = -1, cel = -1, ofs = -1;
            FindPosInPosArray(starts, p, refCel, refOfs);
            f.Axis.RolCellAtPos(p, cel, ofs);
            ASSERT_EQ(cel, refCel) << "pos " << p << " round " << round;
            ASSERT_EQ(ofs, refOfs) << "pos " << p << " round " << round;
        }
        for (int last = 0; last < int(lens.size()); last += 3) {
            // The smallest start cell from which cells up to `last` fit into the rolling client.
            const int64_t end = starts[size_t(last)] + lens[size_t(last)];
            int ref = last;
            // Step back while the span from an earlier start to the end of `last` still fits in
            // the rolling client.
            while (ref > 0 && end - starts[size_t(ref - 1)] <= f.Axis.RolClientLen())
                --ref;
            if (last > 0) {
                ASSERT_EQ(f.Axis.CalcMaxStartCellFor(last), ref) << "last " << last << " round " << round;
            }
        }
    }
}

TEST(GridAxis, OneRollingCell)
{
    AxisFixture f({33}, 100);
    EXPECT_EQ(f.Axis.RolLocCelPosArr(0), 0);
    EXPECT_EQ(f.Axis.RolLen(), 33);
    // Positions before 0 and beyond 33 still resolve to the only cell.
    for (int64_t p : {int64_t(-5), int64_t(0), int64_t(32), int64_t(1000)}) {
        int cel = -1, ofs = 0;
        f.Axis.RolCellAtPos(p, cel, ofs);
        EXPECT_EQ(cel, 0);
    }
}

TEST(GridAxis, CountsGrowShrinkAndRejectBadValues)
{
    AxisFixture f({1, 2, 3, 4, 5}, 100);
    f.Axis.SetRolCelCount(8);
    EXPECT_EQ(f.Axis.RolCelCount(), 8);
    // Cells 5 to 7 are new and take the default 20; CelCount 9 is 8 rolling cells plus 1 fixed.
    EXPECT_EQ(f.Axis.RolCelLens(5), 20);
    EXPECT_EQ(f.Axis.RolCelLens(7), 20);
    EXPECT_EQ(f.Axis.CelCount(), 9);
    f.Axis.SetRolCelCount(2);
    EXPECT_EQ(f.Axis.RolCelLens(0), 1);
    EXPECT_EQ(f.Axis.RolCelLens(1), 2);
    // Shrinking keeps the first lengths, so 1 + 2 gives 3.
    EXPECT_EQ(f.Axis.RolLen(), 3);

    // A failed change leaves the count at 2.
    EXPECT_EQ(ErrorOf([&] { f.Axis.SetRolCelCount(0); }), "RolCelCount can't be less then 1");
    EXPECT_EQ(f.Axis.RolCelCount(), 2);
    EXPECT_EQ(ErrorOf([&] { f.Axis.DeleteRolCels(0, 2); }), "RolCelCount can't be less then 1");
    EXPECT_EQ(f.Axis.RolCelCount(), 2);
    EXPECT_EQ(ErrorOf([&] { f.Axis.SetContraCelCount(-1); }), "ContraCelCount can't be less then 0");
    EXPECT_EQ(ErrorOf([&] { f.Axis.InsertRolCels(-1, 1); }), "ArrayInsertRange: (StartIndex < 0)");
    EXPECT_EQ(f.Axis.RolCelCount(), 2);

    f.Axis.SetContraCelCount(2);
    // The five cells are 1 fixed, 2 rolling and 2 contra.
    EXPECT_EQ(f.Axis.FullCelCount(), 5);
    // Axis index 4 is the second contra cell (1 fixed + 2 rolling + 1).
    EXPECT_EQ(f.Axis.CelLens(4), 20);
    f.Axis.SetCelLens(4, 7);
    EXPECT_EQ(f.Axis.ContraCelLens(1), 7);
    // SetCelLens reports the change by its full axis index.
    EXPECT_EQ(f.Owner.Calls.back(), "extent 4");
}

TEST(GridAxis, FrozenCountStaysWithinFixedCells)
{
    AxisFixture f({20, 20}, 100, 3);
    f.Axis.SetFrozenCelCount(2);
    EXPECT_EQ(f.Axis.FrozenCelCount(), 2);
    // The frozen count may not exceed the 3 fixed cells.
    EXPECT_THROW(f.Axis.SetFrozenCelCount(4), EInvalidGridOperationEh);
    f.Axis.SetFixedCelCountInternal(1, 10);
    // Lowering the fixed count to 1 pulls the frozen count down with it.
    EXPECT_EQ(f.Axis.FrozenCelCount(), 1);
}

TEST(GridAxis, ScrollPositionLimits)
{
    // 60 minus one fixed cell of 10 leaves a rolling client of 50, against a RolLen of 100.
    AxisFixture f({20, 20, 20, 20, 20}, 60);   // rolling client 50
    EXPECT_EQ(f.Axis.RolClientLen(), 50);
    // A start equal to RolLen is accepted, and the notice carries the old position 0.
    f.Axis.SetRolStartVisPos(100);
    EXPECT_EQ(f.Axis.RolStartVisPos(), 100);
    EXPECT_EQ(f.Owner.Calls.back(), "scroll 0");
    EXPECT_EQ(ErrorOf([&] { f.Axis.SetRolStartVisPos(101); }), "RolStartVisPos can't be > RolLen");
    EXPECT_EQ(f.Axis.RolStartVisPos(), 100);
    // CheckRolStartVisPos clamps to 100 - 50 = 50 at the top and to 0 at the bottom.
    EXPECT_EQ(f.Axis.CheckRolStartVisPos(1000), 50);
    EXPECT_EQ(f.Axis.CheckRolStartVisPos(-10), 0);

    f.Axis.SetRolStartVisPos(45);
    // Position 45 is cell 2 (which starts at 40) at offset 5; StartVisCel adds the fixed cell and
    // gives 3.
    EXPECT_EQ(f.Axis.RolStartVisCel(), 2);
    EXPECT_EQ(f.Axis.RolStartVisCelOfst(), 5);
    EXPECT_EQ(f.Axis.StartVisCel(), 3);

    AxisFixture small({20, 20}, 200);
    // The content is 40 pixels and fits in the 190 pixel client, so the only start allowed is 0.
    EXPECT_EQ(small.Axis.CheckRolStartVisPos(30), 0);
}

TEST(GridAxis, MaxStartCellAndSafeStartCell)
{
    AxisFixture f({20, 20, 20}, 60);   // rolling client 50
    // Cells 1 and 2 span 40 ≤ 50, but adding cell 0 makes 60, so the smallest start is 1.
    EXPECT_EQ(f.Axis.CalcMaxStartCellFor(2), 1);
    EXPECT_EQ(f.Axis.CalcMaxStartCellFor(0), 0);

    f.Axis.SafeSetRolStartVisCel(10, sstByPixelEh);
    // By pixel, the start is clamped to 60 - 50 = 10.
    EXPECT_EQ(f.Axis.RolStartVisPos(), 10);   // RolLen - RolClientLen
    f.Axis.SafeSetRolStartVisCel(0, sstByPixelEh);
    f.Axis.SafeSetRolStartVisCel(10, sstByCellEh);
    // By cell, the start is cell 1 at position 20.
    EXPECT_EQ(f.Axis.RolStartVisPos(), 20);   // a whole cell at the top, the last one whole
    f.Axis.SafeSetRolStartVisCel(-4, sstByCellEh);
    EXPECT_EQ(f.Axis.RolStartVisPos(), 0);

    AxisFixture wide({20, 80, 20}, 60);
    // Cell 1 is 80 pixels long, more than the 50 of room, so it can only start at itself.
    EXPECT_EQ(wide.Axis.CalcMaxStartCellFor(1), 1);   // the cell alone is longer than the room
}

TEST(GridAxis, LastVisibleCells)
{
    AxisFixture f({20, 20, 20, 20}, 60);   // rolling client 50: cells 0, 1 whole, 2 cut
    EXPECT_EQ(f.Axis.RolLastVisCel(), 2);
    EXPECT_EQ(f.Axis.RolLastFullVisCel(), 1);
    // The rolling area is 10 to 49, exactly 40 pixels for cells 0 and 1.
    f.SetClient(50);   // last visible pixel 39 is the end of cell 1
    EXPECT_EQ(f.Axis.RolLastVisCel(), 1);
    EXPECT_EQ(f.Axis.RolLastFullVisCel(), 1);
    // Only 15 rolling pixels are left, and cell 0 is cut.
    f.SetClient(25);   // one cut cell only: it counts as the last full one
    EXPECT_EQ(f.Axis.RolLastVisCel(), 0);
    EXPECT_EQ(f.Axis.RolLastFullVisCel(), 0);

    AxisFixture fixedOnly({20}, 100, 3);   // fixed 10 each, client ends at 25
    // FContraStart lies before the fixed boundary, which leaves no rolling room; the test pins the
    // results for two such ends.
    fixedOnly.Axis.FFixedBoundary = 30;
    fixedOnly.Axis.FContraStart = 25;
    fixedOnly.Axis.CalcRolLastVisCels();
    EXPECT_EQ(fixedOnly.Axis.RolLastFullVisCel(), 2);
    EXPECT_EQ(fixedOnly.Axis.RolLastVisCel(), 2);
    fixedOnly.Axis.FContraStart = 15;
    fixedOnly.Axis.CalcRolLastVisCels();
    EXPECT_EQ(fixedOnly.Axis.RolLastFullVisCel(), 1);
    EXPECT_EQ(fixedOnly.Axis.RolLastVisCel(), 2);
}

TEST(GridAxis, MoveCelWithinAnAreaOnly)
{
    AxisFixture f({1, 2, 3, 4}, 100);
    f.Axis.SetContraCelCount(1);
    f.Owner.Calls.clear();
    // Axis cells 1 to 3 are rolling cells 0 to 2, so [1,2,3,4] becomes [2,3,1,4] and cell 3 starts
    // at 2 + 3 + 1 = 6.
    f.Axis.MoveCel(1, 3);
    EXPECT_EQ(f.Owner.Calls.back(), "moved 1 3");
    EXPECT_EQ(f.Axis.RolCelLens(0), 2);
    EXPECT_EQ(f.Axis.RolCelLens(1), 3);
    EXPECT_EQ(f.Axis.RolCelLens(2), 1);
    EXPECT_EQ(f.Axis.RolLocCelPosArr(3), 6);

    // Axis 0 is fixed and axis 5 is the contra cell, so both moves cross areas and leave the
    // lengths as they were.
    EXPECT_EQ(ErrorOf([&] { f.Axis.MoveCel(0, 3); }), "MoveCel in different areas[FromIndex:0, ToIndex:3");
    EXPECT_EQ(ErrorOf([&] { f.Axis.MoveCel(4, 5); }), "MoveCel in different areas[FromIndex:4, ToIndex:5");
    EXPECT_EQ(f.Axis.RolCelLens(0), 2);
}

TEST(GridAxis, PositionsBeyond32Bits)
{
    AxisFixture f({}, 1000);
    f.Axis.SetDefaultCelLen(3000);
    // 3000 × 1,000,000 pixels is more than a 32-bit int can hold.
    f.Axis.SetRolCelCount(1000000);   // 3e9 pixels
    EXPECT_EQ(f.Axis.RolLen(), int64_t(3000) * 1000000);
    f.SetClient(1000);
    // 999000 whole cells of 3000 plus 17 gives cell 999000 at offset 17.
    const int64_t pos = int64_t(3000) * 999000 + 17;
    f.Axis.SetRolStartVisPos(pos);
    EXPECT_EQ(f.Axis.RolStartVisCel(), 999000);
    EXPECT_EQ(f.Axis.RolStartVisCelOfst(), 17);
}

TEST(GridAxis, ExtentRoutines)
{
    TIntegerDynArray a{1, 2, 3, 4, 5};
    // The element at 0 moves to 3, and elements 1 to 3 shift down by one.
    ArrayMoveExtent(a, 0, 3);
    EXPECT_EQ(a, (TIntegerDynArray{2, 3, 4, 1, 5}));
    ArrayMoveExtent(a, 4, 0);
    EXPECT_EQ(a, (TIntegerDynArray{5, 2, 3, 4, 1}));
    TIntegerDynArray empty;
    ArrayMoveExtent(empty, 0, 3);
    EXPECT_EQ(ErrorOf([&] { ArrayDeleteRange(a, -1, 1); }), "ArrayDeleteRange: (StartIndex < 0)");
    // 4 + 2 = 6 exceeds the length 5.
    EXPECT_EQ(ErrorOf([&] { ArrayDeleteRange(a, 4, 2); }), "ArrayDeleteRange: StartIndex + Amount > Length(Extents)");
    // The failed deletes left the array unchanged.
    EXPECT_EQ(a.size(), 5u);
    // Indices 1 and 2 are set to 9.
    ArrayFillRange(a, 1, 2, 9);
    EXPECT_EQ(a, (TIntegerDynArray{5, 9, 9, 4, 1}));

    // Each coordinate is ordered into its minimum and its maximum.
    EXPECT_EQ(NormalizedGridRect(GridCoord(5, 1), GridCoord(2, 7)), (TGridRect{2, 1, 5, 7}));
    // The rectangle's edges count as inside.
    EXPECT_TRUE(PointInGridRect(2, 7, TGridRect{2, 1, 5, 7}));
    EXPECT_FALSE(PointInGridRect(6, 7, TGridRect{2, 1, 5, 7}));

    AxisFixture f1({5, 6}, 100), f2({5, 6}, 100);
    EXPECT_TRUE(AxisCelLensEqual(&f1.Axis, &f2.Axis));
    f2.Axis.SetRolCelLens(1, 7);
    EXPECT_FALSE(AxisCelLensEqual(&f1.Axis, &f2.Axis));
}

} // namespace
