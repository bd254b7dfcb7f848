// Axis geometry of the grids and the small coordinate and extents routines they share.
#include "GridsEh.h"

#include "ToolCtrlsEh.h"

#include <algorithm>
#include <climits>

// ---------------------------------------------------------------- unit routines

TGridCoord GridCoord(int ACol, int ARow)
{
    return TGridCoord{ACol, ARow};
}

// Each corner coordinate is taken from both inputs independently, so any two opposite corners give
// the same rectangle; for example (5,1) and (2,4) give Left 2, Right 5, Top 1, Bottom 4.
TGridRect NormalizedGridRect(TGridCoord Coord1, TGridCoord Coord2)
{
    TGridRect r;
    r.Left = std::min(Coord1.X, Coord2.X);
    r.Right = std::max(Coord1.X, Coord2.X);
    r.Top = std::min(Coord1.Y, Coord2.Y);
    r.Bottom = std::max(Coord1.Y, Coord2.Y);
    return r;
}

// Both edges are inclusive, so a rectangle from NormalizedGridRect with equal corners still
// contains its single cell.
bool PointInGridRect(int Col, int Row, const TGridRect& Rect)
{
    return Col >= Rect.Left && Col <= Rect.Right && Row >= Rect.Top && Row <= Rect.Bottom;
}

void ArrayFillRange(TIntegerDynArray& Extents, int StartIndex, int Count, int Value)
{
    // The sum is taken in 64 bits so that a huge Count cannot wrap around and slip past the length
    // check.
    if (StartIndex < 0 || Count < 0 || int64_t(StartIndex) + Count > int64_t(Extents.size()))
        throw Exception(QStringLiteral("ArrayFillRange: range out of Length(Extents)"));
    std::fill(Extents.begin() + StartIndex, Extents.begin() + StartIndex + Count, Value);
}

void ArrayMoveExtent(TIntegerDynArray& Extents, int FromIndex, int ToIndex)
{
    // On an empty array every index is accepted and nothing happens.
    if (Extents.empty())
        return;
    const int n = int(Extents.size());
    if (FromIndex < 0 || FromIndex >= n || ToIndex < 0 || ToIndex >= n)
        throw Exception(QStringLiteral("ArrayMoveExtent: index out of Length(Extents)"));
    // Rotation shifts the cells between the two places by one; for example {a,b,c,d} with
    // FromIndex 0 and ToIndex 2 becomes {b,c,a,d}, and with FromIndex 2 and ToIndex 0 becomes
    // {c,a,b,d}.
    if (FromIndex < ToIndex)
        std::rotate(Extents.begin() + FromIndex, Extents.begin() + FromIndex + 1, Extents.begin() + ToIndex + 1);
    else if (FromIndex > ToIndex)
        std::rotate(Extents.begin() + ToIndex, Extents.begin() + FromIndex, Extents.begin() + FromIndex + 1);
}

// Positions are 64-bit, but cell offsets are returned as int, so differences beyond the int range
// saturate instead of wrapping.
static int ClampToInt(int64_t v)
{
    return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// The last cell whose start is <= Pos (so a zero-length cell never "contains" a position
// when a longer cell starts at the same place); cell 0 for positions before the first start.
static void FindPosInPosData(const int64_t* P, int n, int64_t Pos, int& ACel, int& ACelOffset)
{
    if (n <= 0) {
        ACel = 0;
        ACelOffset = 0;
        return;
    }
    // A position before the first start maps to cell 0 with a negative offset.
    if (Pos < P[0]) {
        ACel = 0;
    } else {
        // upper_bound finds the first start greater than Pos; the cell before it is the answer, so
        // for starts {0,20,20,50} and Pos 20 the result is cell 2, not the zero-length cell 1.
        const int64_t* it = std::upper_bound(P, P + n, Pos);
        ACel = int(it - P) - 1;
    }
    ACelOffset = ClampToInt(Pos - P[ACel]);
}

void FindPosInPosArray(const TInt64DynArray& PosArr, int64_t Pos, int& ACel, int& ACelOffset)
{
    FindPosInPosData(PosArr.data(), int(PosArr.size()), Pos, ACel, ACelOffset);
}

// Fixed, rolling and contra cells are all compared through the full axis index.
bool AxisCelLensEqual(TGridAxisDataEh* Axis1, TGridAxisDataEh* Axis2)
{
    if (Axis1->FullCelCount() != Axis2->FullCelCount())
        return false;
    for (int i = 0; i < Axis1->FullCelCount(); ++i)
        if (Axis1->CelLens(i) != Axis2->CelLens(i))
            return false;
    return true;
}

// ---------------------------------------------------------------- TGridAxisDataEh

TGridAxisDataEh::TGridAxisDataEh(TGridAxisOwnerEh* AGrid) : FGrid(AGrid) {}

// Full axis indexes run over the fixed cells, then the rolling cells, then the contra cells; each
// part is read from its own storage with a local index.
int TGridAxisDataEh::GetCelLens(int Index) const
{
    if (Index < FFixedCelCount)
        return FFixedCelLens[size_t(Index)];
    if (Index < GetCelCount())
        return GetRolCelLens(Index - FFixedCelCount);
    return FContraCelLens[size_t(Index - GetCelCount())];
}

// Returns the position in the sorted FRolOwnLens of the first listed cell whose Index is not less
// than Index, which equals the count of listed cells before Index.
size_t TGridAxisDataEh::OwnLenAt(int Index) const
{
    // Fast path for cells at or past the end of the list, which covers appending and the common
    // case of an axis with no listed cells.
    if (FRolOwnLens.empty() || FRolOwnLens.back().Index < Index)
        return FRolOwnLens.size();
    return size_t(std::partition_point(FRolOwnLens.begin(), FRolOwnLens.end(),
                                       [Index](const TRolCelLenEh& e) { return e.Index < Index; }) -
                  FRolOwnLens.begin());
}

int TGridAxisDataEh::GetRolCelLens(int Index) const
{
    const size_t k = OwnLenAt(Index);
    // Only cells whose length differs from FRolCommonLen are listed; any other cell has the common
    // length.
    return k < FRolOwnLens.size() && FRolOwnLens[k].Index == Index ? FRolOwnLens[k].Len : FRolCommonLen;
}

// Start of rolling cell Index (0 .. RolCelCount).
int64_t TGridAxisDataEh::RolCelPos(int Index)
{
    UpdateRolOwnSums();
    // Each listed cell before Index adds its difference from the common length; with common 20 and
    // listed {2:50},{5:10}, the sums are {0,30,20}, so cell 3 starts at 3*20+30=90 and cell 6 at
    // 6*20+20=140.
    return int64_t(Index) * FRolCommonLen + FRolOwnSums[OwnLenAt(Index)];
}

// Another common length: every cell keeps its length, those that differ from the new one are
// listed. Costs one pass over the cells, so it is only done when the new length is the
// majority's (cells added to an empty axis, or more cells added than there were).
void TGridAxisDataEh::SetRolCommonLen(int Value)
{
    if (Value == FRolCommonLen)
        return;
    // Merges the old list with a walk over all cells, so every cell keeps its actual length
    // whichever list it ends up in.
    std::vector<TRolCelLenEh> own;
    size_t k = 0;
    for (int i = 0; i < FRolCelCount; ++i) {
        int len = FRolCommonLen;
        if (k < FRolOwnLens.size() && FRolOwnLens[k].Index == i)
            len = FRolOwnLens[k++].Len;
        if (len != Value)
            own.push_back({i, len});
    }
    FRolOwnLens.swap(own);
    FRolCommonLen = Value;
    // Every sum depends on the common length, so all positions are recomputed.
    MarkPositionsObsolete(0);
}

// The last cell whose start is <= Pos, cell 0 for positions before the first start (the same
// search as FindPosInPosData, over cells of the common length and the listed ones).
void TGridAxisDataEh::FindRolCel(int64_t Pos, int& ACel, int& ACelOffset)
{
    if (FRolCelCount <= 0) {
        ACel = 0;
        ACelOffset = 0;
        return;
    }
    // Negative positions give cell 0 with a negative offset, as in FindPosInPosData.
    if (Pos < 0) {
        ACel = 0;
        ACelOffset = ClampToInt(Pos);
        return;
    }
    UpdateRolOwnSums();
    const int64_t common = FRolCommonLen;
    // The last listed cell that starts at or before Pos, then the run of common cells after it.
    const size_t m = FRolOwnLens.size();
    // Binary search over listed cells: lo ends as the count of listed cells that start at or
    // before Pos.
    size_t lo = 0, hi = m;
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (int64_t(FRolOwnLens[mid].Index) * common + FRolOwnSums[mid] <= Pos)
            lo = mid + 1;
        else
            hi = mid;
    }
    int first;        // first cell of the run of common cells that holds the answer
    int64_t start;    // its start
    int cel;          // the answer when Pos lies before that run
    // No listed cell starts at or before Pos, so the answer lies in the run of common cells from
    // cell 0.
    if (lo == 0) {
        first = 0;
        start = 0;
        cel = 0;
    } else {
        const TRolCelLenEh& e = FRolOwnLens[lo - 1];
        cel = e.Index;
        const int64_t at = int64_t(e.Index) * common + FRolOwnSums[lo - 1];
        first = e.Index + 1;
        start = at + e.Len;
        // Pos falls inside the last listed cell found, or that cell is the last one on the axis;
        // example with common 20 and listed {2:50}: Pos 60 gives cell 2 at 40, offset 20.
        if (Pos < start || first >= FRolCelCount) {
            ACel = cel;
            ACelOffset = ClampToInt(Pos - at);
            return;
        }
    }
    // The run of common cells ends at the next listed cell, or at the end of the axis.
    const int end = lo < m ? FRolOwnLens[lo].Index : FRolCelCount;   // the run is first .. end-1
    if (first < end) {
        // With a common length of zero, every cell of the run starts at the same place, so the
        // step count is taken past the run and clamped to its last cell, keeping the rule of the
        // last start at or before Pos.
        const int64_t steps = common > 0 ? (Pos - start) / common : int64_t(end) - first;
        // The clamp also sends positions past the end of the axis to the last cell of the run,
        // with an offset beyond its length; with listed {2:50}, Pos 100 gives steps (100-90)/20=0,
        // so cell 3, offset 10.
        cel = int(std::min<int64_t>(int64_t(first) + steps, end - 1));
    }
    ACel = cel;
    ACelOffset = ClampToInt(Pos - RolCelPos(cel));
}

void TGridAxisDataEh::SetCelLens(int Index, int Value)
{
    if (Index < FFixedCelCount)
        SetFixedCelLens(Index, Value);
    else if (Index < GetCelCount())
        SetRolCelLens(Index - FFixedCelCount, Value);
    else
        SetContraCelLens(Index - GetCelCount(), Value);
}

void TGridAxisDataEh::SetFixedCelLens(int Index, int Value)
{
    // Setting an unchanged length neither notifies the grid nor changes anything.
    if (FFixedCelLens[size_t(Index)] == Value)
        return;
    FFixedCelLens[size_t(Index)] = Value;
    if (FGrid)
        FGrid->AxisExtentChanged(this, Index);
}

void TGridAxisDataEh::SetContraCelLens(int Index, int Value)
{
    if (FContraCelLens[size_t(Index)] == Value)
        return;
    FContraCelLens[size_t(Index)] = Value;
    // The grid is told the full axis index, so the contra index is shifted past the fixed and
    // rolling cells.
    if (FGrid)
        FGrid->AxisExtentChanged(this, Index + GetCelCount());
}

void TGridAxisDataEh::SetRolCelLens(int Index, int Value)
{
    const size_t k = OwnLenAt(Index);
    const bool listed = k < FRolOwnLens.size() && FRolOwnLens[k].Index == Index;
    if ((listed ? FRolOwnLens[k].Len : FRolCommonLen) == Value)
        return;
    // The cell must be listed here, since an unlisted cell already has the common length and
    // returned above.
    if (Value == FRolCommonLen)
        FRolOwnLens.erase(FRolOwnLens.begin() + std::ptrdiff_t(k));
    else if (listed)
        FRolOwnLens[k].Len = Value;
    else
        FRolOwnLens.insert(FRolOwnLens.begin() + std::ptrdiff_t(k), TRolCelLenEh{Index, Value});
    // The cell's own start holds, but the sums include its length.
    MarkPositionsObsolete(Index);
    if (FGrid) {
        FGrid->AxisExtentChanged(this, Index + FFixedCelCount);
        // The changed length can move the current cell's place, so the grid is asked to bring it
        // back into range after the extent notice.
        FGrid->ClampCurrentCell();
    }
}

void TGridAxisDataEh::MarkPositionsObsolete(int FromIndex)
{
    // Several changes before the next update keep the smallest index; marking 10 and then 4 leaves
    // FObsoleteFrom at 4.
    FObsoleteFrom = FRolOwnSumsStale ? std::min(FObsoleteFrom, FromIndex) : FromIndex;
    FRolOwnSumsStale = true;
    FRolLocCelPosArrObsolete = true;
}

void TGridAxisDataEh::UpdateRolOwnSums()
{
    if (!FRolOwnSumsStale)
        return;
    // Listed cells before FObsoleteFrom kept their indexes and lengths: their sums hold.
    const size_t m = FRolOwnLens.size();
    // Sums of listed cells before the first obsolete one are reused, and the loop starts from the
    // first sum that can differ.
    const size_t from = std::min(OwnLenAt(std::max(FObsoleteFrom, 0)), m);
    // The resize keeps the existing leading sums that the loop does not rewrite.
    FRolOwnSums.resize(m + 1);
    FRolOwnSums[0] = 0;
    for (size_t k = from; k < m; ++k)
        FRolOwnSums[k + 1] = FRolOwnSums[k] + (FRolOwnLens[k].Len - int64_t(FRolCommonLen));
    FRolOwnSumsStale = false;
}

int64_t TGridAxisDataEh::GetRolLocCelPosArr(int Index)
{
    // Refreshes the sums and visible cells if positions were marked obsolete, and tells the grid
    // once they are current.
    CheckUpdateRolCelPosArr();
    return RolCelPos(Index);
}

void TGridAxisDataEh::SetFrozenCelCount(int Value)
{
    if (Value == FFrozenCelCount)
        return;
    // Frozen cells are a part of the fixed cells, so their count ranges from 0 to FFixedCelCount.
    if (Value < 0 || Value > FFixedCelCount)
        throw EInvalidGridOperationEh(QStringLiteral("Grid index out of range"));
    FFrozenCelCount = Value;
    if (FGrid)
        FGrid->UpdateBoundaries();
}

void TGridAxisDataEh::SetRolCelCount(int Value)
{
    if (Value == FRolCelCount)
        return;
    if (Value <= 0)
        throw Exception(QStringLiteral("RolCelCount can't be less then 1"));
    // Cells are always added or removed at the end of the rolling area.
    if (Value > FRolCelCount)
        InsertRolCels(FRolCelCount, Value - FRolCelCount);
    else
        DeleteRolCels(Value, FRolCelCount - Value);
}

void TGridAxisDataEh::SetAllCelLens(int Value)
{
    // The default length is also stored, so cells inserted or contra cells added later take this
    // length.
    FDefaultCelLen = Value;
    std::fill(FFixedCelLens.begin(), FFixedCelLens.end(), Value);
    FRolOwnLens.clear();
    FRolCommonLen = Value;
    std::fill(FContraCelLens.begin(), FContraCelLens.end(), Value);
    MarkPositionsObsolete(0);
    if (FGrid) {
        FGrid->UpdateBoundaries();
        FGrid->AxisExtentChanged(this, 0);
        FGrid->ClampCurrentCell();
    }
}

void TGridAxisDataEh::InsertRolCels(int Index, int Count)
{
    if (Count < 0)
        ToolCtrlsEhDetail::RaiseArrayRangeError("ArrayInsertRange: (Amount < 0)");
    if (Index < 0)
        ToolCtrlsEhDetail::RaiseArrayRangeError("ArrayInsertRange: (StartIndex < 0)");
    if (Index > FRolCelCount)
        ToolCtrlsEhDetail::RaiseArrayRangeError("ArrayInsertRange: StartIndex > Length(Extents)");
    // When at least as many cells are added as exist, the default becomes the common length first,
    // so the list holds the old cells rather than the new ones; inserting 15 cells of default 30
    // into 10 cells of common 20 lists the 10 old cells with 20.
    if (FDefaultCelLen != FRolCommonLen && Count >= FRolCelCount)
        SetRolCommonLen(FDefaultCelLen);
    const size_t k = OwnLenAt(Index);
    // Listed cells at or after the insertion point move up by Count to make room.
    for (size_t j = k; j < FRolOwnLens.size(); ++j)
        FRolOwnLens[j].Index += Count;
    if (FDefaultCelLen != FRolCommonLen) {
        // Each new cell is listed only while the default differs from the common length, for
        // example {4,30},{5,30},{6,30} for 3 cells of 30 inserted at 4 among cells of 20.
        std::vector<TRolCelLenEh> added(static_cast<size_t>(Count));
        for (int i = 0; i < Count; ++i)
            added[size_t(i)] = {Index + i, FDefaultCelLen};
        FRolOwnLens.insert(FRolOwnLens.begin() + std::ptrdiff_t(k), added.begin(), added.end());
    }
    FRolCelCount += Count;
    MarkPositionsObsolete(Index);
    if (FGrid)
        FGrid->ClampCurrentCell();
}

void TGridAxisDataEh::DeleteRolCels(int Index, int Count)
{
    // There is always at least one rolling cell.
    if (Count > 0 && int64_t(FRolCelCount) - Count < 1 && Index >= 0 && int64_t(Index) + Count <= FRolCelCount)
        throw Exception(QStringLiteral("RolCelCount can't be less then 1"));
    if (Count < 0)
        ToolCtrlsEhDetail::RaiseArrayRangeError("ArrayDeleteRange: (Amount < 0)");
    if (Index < 0)
        ToolCtrlsEhDetail::RaiseArrayRangeError("ArrayDeleteRange: (StartIndex < 0)");
    if (int64_t(Index) + Count > FRolCelCount)
        ToolCtrlsEhDetail::RaiseArrayRangeError("ArrayDeleteRange: StartIndex + Amount > Length(Extents)");
    // The listed cells inside the deleted range lie between from and to; those after it move down
    // by Count.
    const size_t from = OwnLenAt(Index), to = OwnLenAt(Index + Count);
    for (size_t j = to; j < FRolOwnLens.size(); ++j)
        FRolOwnLens[j].Index -= Count;
    FRolOwnLens.erase(FRolOwnLens.begin() + std::ptrdiff_t(from), FRolOwnLens.begin() + std::ptrdiff_t(to));
    FRolCelCount -= Count;
    MarkPositionsObsolete(Index);
    if (FGrid)
        FGrid->ClampCurrentCell();
}

void TGridAxisDataEh::SetContraCelCount(int Value)
{
    if (Value == FContraCelCount)
        return;
    if (Value < 0)
        throw Exception(QStringLiteral("ContraCelCount can't be less then 0"));
    const size_t old = FContraCelLens.size();
    // Shrinking drops the trailing contra cells, while growing fills the new ones with the default
    // length.
    FContraCelLens.resize(size_t(Value));
    for (size_t i = old; i < FContraCelLens.size(); ++i)
        FContraCelLens[i] = FDefaultCelLen;
    FContraCelCount = Value;
    if (FGrid) {
        FGrid->ClampCurrentCell();
        FGrid->UpdateBoundaries();
    }
}

// The grid is not notified from here, and the frozen count is cut back so it never exceeds the
// fixed count.
void TGridAxisDataEh::SetFixedCelCountInternal(int Value, int Len)
{
    const size_t old = FFixedCelLens.size();
    FFixedCelLens.resize(size_t(Value));
    for (size_t i = old; i < FFixedCelLens.size(); ++i)
        FFixedCelLens[i] = Len;
    FFixedCelCount = Value;
    if (FFrozenCelCount > Value)
        FFrozenCelCount = Value;
}

void TGridAxisDataEh::MoveCel(int FromIndex, int ToIndex)
{
    const int cc = GetCelCount();
    const int full = FullCelCount();
    // Area codes: -1 out of range, 0 fixed, 1 rolling, 2 contra; a cell can only move within its
    // own area.
    auto area = [&](int i) { return i < 0 || i >= full ? -1 : i < FFixedCelCount ? 0 : i < cc ? 1 : 2; };
    const int a = area(FromIndex);
    if (a < 0 || a != area(ToIndex))
        throw Exception(QStringLiteral("MoveCel in different areas[FromIndex:%D, ToIndex:%D"),
                        {FromIndex, ToIndex});
    if (a == 0) {
        ArrayMoveExtent(FFixedCelLens, FromIndex, ToIndex);
    } else if (a == 1) {
        const int from = FromIndex - FFixedCelCount, to = ToIndex - FFixedCelCount;
        const int len = GetRolCelLens(from);
        // The cells between shift by one towards the old place.
        const size_t k = OwnLenAt(from);
        // The moved cell's own entry is removed first and added back at its new place if its
        // length is not the common one.
        if (k < FRolOwnLens.size() && FRolOwnLens[k].Index == from)
            FRolOwnLens.erase(FRolOwnLens.begin() + std::ptrdiff_t(k));
        // Closing the gap at from and then opening one at to renumbers the other cells; for from 1
        // and to 4, entry 3 becomes 2 and entry 5 stays 5, and for from 4 and to 1, entry 2
        // becomes 3.
        for (TRolCelLenEh& e : FRolOwnLens) {
            if (e.Index > from)
                --e.Index;
            if (e.Index >= to)
                ++e.Index;
        }
        if (len != FRolCommonLen)
            FRolOwnLens.insert(FRolOwnLens.begin() + std::ptrdiff_t(OwnLenAt(to)), TRolCelLenEh{to, len});
        // Starts before the lower of the two places are unchanged.
        MarkPositionsObsolete(std::min(from, to));
    } else {
        ArrayMoveExtent(FContraCelLens, FromIndex - cc, ToIndex - cc);
    }
    if (FGrid)
        FGrid->CelMoved(this, FromIndex, ToIndex);
}

// ---- client coordinates ----

int TGridAxisDataEh::GetGridClientStart()
{
    // The grid's cached positions are brought up to date before the stored bound is read.
    CheckUpdateAxises();
    return FGridClientStart;
}

int TGridAxisDataEh::GetGridClientStop()
{
    CheckUpdateAxises();
    return FGridClientStop;
}

int TGridAxisDataEh::GetRolClientLen() const
{
    // The rolling area lies between the fixed boundary and the start of the contra cells, and is 0
    // when they overlap.
    return std::max(0, FContraStart - FFixedBoundary);
}

int TGridAxisDataEh::RolInClientBoundary()
{
    // The client coordinate where the rolling content ends, never past the contra start; with
    // fixed boundary 50, length 300, scrolled 100 and contra start 400 it is 250.
    const int64_t end = int64_t(FFixedBoundary) + GetRolLen() - FRolStartVisPos;
    return int(std::min<int64_t>(FContraStart, end));
}

int TGridAxisDataEh::GetScrollStep() const
{
    // One twentieth of the rolling area, and at least 1, so an area of 130 steps by 6.
    const int s = (FContraStart - FFixedBoundary) / 20;
    return s == 0 ? 1 : s;
}

void TGridAxisDataEh::SwapRightToLeftPoses(int& Pos1, int& Pos2) const
{
    // Mirrors the interval inside the window and swaps the ends so Pos1 stays the lower one; with
    // a width of 100, (10,30) becomes (70,90).
    const int w = FWinClientBoundSto - FWinClientBoundSta;
    const int p1 = Pos1;
    Pos1 = w - Pos2;
    Pos2 = w - p1;
}

// ---- scrolling ----

int64_t TGridAxisDataEh::GetRolLen()
{
    CheckUpdateRolCelPosArr();
    if (FRolCelCount <= 0)
        return 0;
    // The start of the cell past the last one is the total rolling length.
    return RolCelPos(FRolCelCount);
}

void TGridAxisDataEh::RolCellAtPos(int64_t Pos, int& ACel, int& ACelOffset)
{
    CheckUpdateRolCelPosArr();
    FindRolCel(Pos, ACel, ACelOffset);
}

void TGridAxisDataEh::SetRolStartVisPos(int64_t Value)
{
    if (Value == FRolStartVisPos)
        return;
    // Checks that the value lies within 0 .. RolLen.
    if (Value > GetRolLen())
        throw Exception(QStringLiteral("RolStartVisPos can't be > RolLen"));
    if (Value < 0)
        throw Exception(QStringLiteral("RolStartVisPos can't be < 0"));
    const int64_t oldPos = FRolStartVisPos;
    FRolStartVisPos = Value;
    // Visible cells are recomputed for the new scroll position before the grid is told about the
    // move.
    CheckUpdateRolCelPosArr();
    UpdateVisCells();
    if (FGrid)
        FGrid->AxisScrollPosChanged(this, oldPos);
}

int64_t TGridAxisDataEh::CheckRolStartVisPos(int64_t ARolStartVisPos)
{
    // The scroll position lies within 0 .. RolLen - RolClientLen; with length 1000 and area 300,
    // 800 becomes 700, and content shorter than the area always gives 0.
    int64_t v = std::min(ARolStartVisPos, GetRolLen() - GetRolClientLen());
    return v < 0 ? 0 : v;
}

int TGridAxisDataEh::CalcMaxStartCellFor(int RolFinishCell)
{
    CheckUpdateRolCelPosArr();
    if (RolFinishCell <= 0)
        return std::max(RolFinishCell, 0);
    // The smallest start cell from which RolFinishCell still ends inside the area; with cells of
    // 20, an area of 50 and finish cell 9, the end is 200, firstStart 150, cell 7 holds 149, so
    // the answer is 8.
    const int64_t end = RolCelPos(RolFinishCell) + GetRolCelLens(RolFinishCell);
    const int64_t firstStart = end - GetRolClientLen();
    // The smallest start cell whose start is not before firstStart: the one after the last
    // cell that starts before it.
    if (firstStart <= 0)
        return 0;
    int cel = 0, ofs = 0;
    FindRolCel(firstStart - 1, cel, ofs);
    // A finish cell longer than the area is its own start cell.
    return std::min(cel + 1, RolFinishCell);
}

void TGridAxisDataEh::SafeSetRolStartVisCel(int NewStartCell, TScrollStepTypeEh ScrollStepType)
{
    if (NewStartCell < 0)
        NewStartCell = 0;
    if (NewStartCell >= FRolCelCount)
        NewStartCell = FRolCelCount - 1;
    // Reached only when there are no rolling cells.
    if (NewStartCell < 0)
        return;
    int64_t target = GetRolLocCelPosArr(NewStartCell);
    const int64_t maxPos = GetRolLen() - GetRolClientLen();
    if (target > maxPos) {
        // When stepping by cells, the view stops at the start of a cell that leaves the last cell
        // whole, rather than at the exact maximum position.
        if (ScrollStepType == sstByCellEh) {
            const int s = CalcMaxStartCellFor(FRolCelCount - 1);
            SetRolStartVisPos(GetRolLocCelPosArr(s));
            return;
        }
        target = maxPos;
    }
    SetRolStartVisPos(CheckRolStartVisPos(target));
}

// ---- upkeep ----

void TGridAxisDataEh::CheckUpdateRolCelPosArr()
{
    // Positions are recomputed only after a change marked them obsolete, and the grid hears of it
    // only then.
    if (!FRolLocCelPosArrObsolete)
        return;
    UpdateRolCelPosArr();
    if (FGrid)
        FGrid->CellPositionsUpdated();
}

void TGridAxisDataEh::UpdateRolCelPosArr()
{
    UpdateRolOwnSums();
    FRolLocCelPosArrObsolete = false;
    UpdateVisCells();
}

void TGridAxisDataEh::UpdateVisCells()
{
    FindRolCel(FRolStartVisPos, FRolStartVisCel, FRolStartVisCelOfst);
    CalcRolLastVisCels();
}

void TGridAxisDataEh::CalcRolLastVisCels()
{
    // -1 marks that no cell is visible.
    FRolLastVisCel = -1;
    FRolLastFullVisCel = -1;
    if (FFixedBoundary < FContraStart) {
        if (FRolCelCount <= 0)
            return;
        int cel = 0, ofs = 0;
        // Looks up the cell at the last pixel of the area; with cells of 20, scroll 0 and area 50,
        // pixel 49 is cell 2 at offset 9, which is cut off, so the last whole cell is 1.
        FindRolCel(FRolStartVisPos + GetRolClientLen() - 1, cel, ofs);
        FRolLastVisCel = cel;
        if (ofs < GetRolCelLens(cel) - 1 && cel > FRolStartVisCel)
            FRolLastFullVisCel = cel - 1;
        else
            FRolLastFullVisCel = cel;
    } else {
        // With no room for rolling cells, the fields hold the fixed cell that reaches the contra
        // start; for fixed lengths 30,30,30 from 0 and contra start 50, cell 1 ends at 60, giving
        // 1 and 2.
        int64_t end = FGridClientStart;
        for (int i = 0; i < FFixedCelCount; ++i) {
            end += FFixedCelLens[size_t(i)];
            if (end >= FContraStart) {
                FRolLastFullVisCel = i;
                FRolLastVisCel = (end > FContraStart && i != FFixedCelCount - 1) ? i + 1 : i;
                break;
            }
        }
    }
}

void TGridAxisDataEh::CheckUpdateAxises()
{
    // With a grid, the grid refreshes the positions for all its axes; without one, the axis
    // refreshes its own.
    if (FGrid)
        FGrid->CheckUpdateCellPositions();
    else
        CheckUpdateRolCelPosArr();
}
