// The data grid's selection: the bookmark list, the rectangle, the column list and the object
// that says which of them is active.
#include "DBGridEh.h"

#include "platform/rtl/Guards.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/winapi/WinUser.h"

#include <QSet>

#include <algorithm>
#include <cstring>

namespace {

// The all -1 rectangle that every SelectionToGridRect below returns when there is nothing to
// report: no selection, a closed dataset, or no selected row found.
constexpr TGridRect NoGridRectEh{-1, -1, -1, -1};

// Yields the dataset only when the grid, its data link, the link's activity, the dataset and the
// dataset's activity all check out; any gap gives null, so callers test a single pointer.
TDataSet* OpenDataSetEh(TCustomDBGridEh* Grid)
{
    if (!Grid || !Grid->DataLink() || !Grid->DataLink()->Active())
        return nullptr;
    TDataSet* ds = Grid->DataLink()->DataSet();
    return ds && ds->Active() ? ds : nullptr;
}

int CompareRowsEh(TDataSet* DataSet, const TBookmark& A, const TBookmark& B)
{
    return DataSet->CompareBookmarks(A, B);
}

// A bookmark object is the same when it shares its bytes, not merely their value.
bool SameBookmarkObjectEh(const TBookmark& A, const TBookmark& B)
{
    // Two copies that share one buffer count as the same object; equal bytes held in separate
    // buffers do not.
    return A.constData() == B.constData() && A.size() == B.size();
}

}  // namespace

// Up to four pieces around the intersection of A and B, inside their union, each made only of
// parts that lie in A or in B: what must be repainted when a range changes from A to B.
int SelectionRectsDifferenceEh(const TRect& A, const TRect& B, TRect (&Out)[4])
{
    // Slots left unused stay empty rectangles, so callers test each slot with IsRectEmpty rather
    // than trusting the count.
    for (TRect& r : Out)
        r = TRect();
    TRect inter;
    // Disjoint ranges: both whole rectangles are repainted. The 2 counts slots, not non-empty
    // ones; when A is an empty rectangle (no previous range), Out[0] is empty.
    if (!IntersectRect(inter, A, B)) {
        Out[0] = A;
        Out[1] = B;
        return 2;
    }
    // Bounds of the union. Example: A=(0,0,10,10), B=(5,0,15,10) give inter=(5,0,10,10), left=0,
    // right=15, top=0, bottom=10; Out[0] clips to (0,0,5,10) from A, Out[2] to (10,0,15,10) from
    // B, Out[1] and Out[3] have no height, so 2 is returned.
    const int left = std::min(A.Left, B.Left), right = std::max(A.Right, B.Right);
    const int top = std::min(A.Top, B.Top), bottom = std::max(A.Bottom, B.Bottom);
    // Left and right pieces span the intersection's rows; top and bottom pieces the union's width,
    // each clipped to whichever of A and B reaches there.
    auto piece = [&](const TRect& r) {
        // A piece touching both A and B becomes the bounding box of its two clippings; a piece
        // touching neither is empty.
        TRect ia, ib, u;
        const bool inA = IntersectRect(ia, r, A), inB = IntersectRect(ib, r, B);
        if (inA && inB)
            UnionRect(u, ia, ib);
        else
            u = inA ? ia : (inB ? ib : TRect());
        return u;
    };
    Out[0] = piece(TRect(left, inter.Top, inter.Left, inter.Bottom));
    Out[1] = piece(TRect(left, top, right, inter.Top));
    Out[2] = piece(TRect(inter.Right, inter.Top, right, inter.Bottom));
    Out[3] = piece(TRect(left, inter.Bottom, right, bottom));
    int n = 0;
    for (const TRect& r : Out)
        if (!IsRectEmpty(r))
            ++n;
    return n;
}

// ============================================================================================
// TBookmarkListEh
// ============================================================================================

TBookmarkListEh::TBookmarkListEh(TCustomDBGridEh* AGrid) : FGrid(AGrid) {}

// FGrid is nulled before the base Clear, so any method of this class that runs during teardown
// finds no grid and skips repainting and notifying.
TBookmarkListEh::~TBookmarkListEh()
{
    FGrid = nullptr;
    TBMListEh::Clear();
}

// Goes through DataSource and, unlike OpenDataSetEh, does not require the dataset to be active.
TDataSet* TBookmarkListEh::GetDataSet() const
{
    if (!FGrid || !FGrid->DataSource())
        return nullptr;
    return FGrid->DataSource()->DataSet();
}

void TBookmarkListEh::Invalidate()
{
    if (FGrid)
        FGrid->Invalidate();
}

// Ignored when there is no dataset or it has no records. Only the current row is repainted, and
// only once the window exists.
void TBookmarkListEh::SetCurrentRowSelected(bool Value)
{
    TDataSet* ds = GetDataSet();
    if (!ds || ds->IsEmpty())
        return;
    TBMListEh::SetCurrentRowSelected(Value);
    if (FGrid && FGrid->HandleAllocated())
        FGrid->InvalidateRow(FGrid->Row());
}

// After the base cache is rebuilt, the selection object is brought in line with the list. Example:
// a rectangle is active and a row is added to the list, so Count is 1; the rectangle is cleared
// and the kind becomes gstRecordBookmarks.
void TBookmarkListEh::InvalidateCache()
{
    TBMListEh::InvalidateCache();
    // FFollowingRows is set by FollowTableRows while it rewrites entries in bulk; it calls this
    // method once when it is done.
    if (FFollowingRows || !FGrid || !FGrid->Selection())
        return;
    TDBGridEhSelection* sel = FGrid->Selection();
    if (Count() > 0 && sel->SelectionType() != gstRecordBookmarks) {
        if (sel->SelectionType() != gstNon)
            sel->Clear();
        sel->SetSelectionType(gstRecordBookmarks);
    }
    // UpdateState drops the kind to gstNon when the list has emptied.
    sel->UpdateState();
    FGrid->SelectionChangedNotify();
}

// An in-memory table's bookmark is the row it was taken at followed by the record: once the
// rows shift (a sort, a filter, a record added above) a bookmark read now of a selected record
// no longer equals its entry, and the selected rows would paint and toggle as unselected.
void TBookmarkListEh::FollowTableRows()
{
    // Runs only over an in-memory table whose rows can be read, and only in browse state, not
    // while a record is being edited or inserted.
    TDataSet* ds = OpenDataSetEh(FGrid);
    if (Count() == 0 || !ds || !FGrid->GridHasIntMemTable() || !FGrid->DataRowsReadable() || ds->State() != dsBrowse)
        return;
    // The row prefix is read below as an int32 with memcpy; the bytes after it identify the record
    // whatever its row.
    constexpr qsizetype RowPart = 4;
    QSet<QByteArray> records;
    for (int i = 0; i < Count(); ++i) {
        // Without the record part there is nothing to follow.
        if (GetItem(i).size() <= RowPart)
            return;
        records.insert(GetItem(i).mid(RowPart));
    }
    IMemTableEh* table = FGrid->IntMemTable();
    const int rows = table->InstantReadRowCount();
    // Mostly nothing moved (an edit posted): each entry still reads back at its own row.
    bool moved = false;
    // Cheap check first. Stored rows are 1-based (row - 1 is read), so a row outside 1..rows, or a
    // different bookmark read at that row, means the rows moved.
    for (int i = 0; i < Count() && !moved; ++i) {
        int32_t row = 0;
        std::memcpy(&row, GetItem(i).constData(), RowPart);
        if (row < 1 || row > rows) {
            moved = true;
            break;
        }
        // The guard positions the table on that view row for the guard's scope, so Bookmark()
        // reads that row.
        TInstantReadGuardEh read(table, row - 1);
        moved = ds->Bookmark() != GetItem(i);
    }
    if (!moved)
        return;
    // Rebuilds the list in current view order, keeping each row whose record part is listed. The
    // walk stops once as many rows are found as there are distinct records. Example: entries taken
    // at rows 3 and 7, and a sort puts those records at rows 1 and 4; now holds the bookmarks read
    // at rows 1 and 4.
    std::vector<TBookmark> now;
    now.reserve(size_t(records.size()));
    for (int r = 0; r < rows && qsizetype(now.size()) < records.size(); ++r) {
        TInstantReadGuardEh read(table, r);
        const TBookmark bm = ds->Bookmark();
        if (records.contains(bm.mid(RowPart)))
            now.push_back(bm);
    }
    // Entry-by-entry equality with the rebuilt list means nothing changed, so there is nothing to
    // write or repaint.
    bool same = int(now.size()) == Count();
    for (int i = 0; same && i < Count(); ++i)
        same = now[size_t(i)] == GetItem(i);
    if (same)
        return;
    {
        // One notice for the whole list, not one per entry.
        FFollowingRows = true;
        auto done = Finally([this] { FFollowingRows = false; });
        // The first entries are overwritten in place. Leftover entries, for records no longer
        // found (filtered out, deleted), are removed from the end so the indices still to visit
        // stay valid.
        for (int i = 0; i < int(now.size()); ++i)
            SetItem(i, now[size_t(i)]);
        for (int i = Count() - 1; i >= int(now.size()); --i)
            DeleteItem(i);
    }
    // One cache rebuild, state check and repaint for the whole list.
    InvalidateCache();
    UpdateState();
    Invalidate();
}

void TBookmarkListEh::UpdateState()
{
    if (FGrid && FGrid->Selection())
        FGrid->Selection()->UpdateState();
}

// An empty list is not passed to the base Clear at all.
void TBookmarkListEh::Clear()
{
    if (Count() > 0)
        TBMListEh::Clear();
}

// Returns a bounding box from the first to the last selected row found, across all grid columns;
// unselected rows between them are included.
TGridRect TBookmarkListEh::SelectionToGridRect()
{
    if (!FGrid || Count() == 0 || !OpenDataSetEh(FGrid) || !FGrid->DataRowsReadable())
        return NoGridRectEh;
    TDataSet* ds = OpenDataSetEh(FGrid);
    int first = -1, last = -1;
    int from = 0, to = FGrid->InstantReadRecordCount() - 1;
    // For an in-memory table, only the window from the top visible data row is scanned. The bound
    // from + VisibleDataRowCount is inclusive, so one row past the window is read too.
    if (FGrid->GridHasIntMemTable()) {
        from = std::max(0, FGrid->TopRow() - FGrid->TopDataOffset());
        to = std::min(to, from + FGrid->VisibleDataRowCount());
    }
    for (int r = from; r <= to; ++r) {
        FGrid->InstantReadRecordEnter(r);
        // Each Enter is paired with a Leave, even when IndexOf throws.
        auto leave = Finally([&] { FGrid->InstantReadRecordLeave(); });
        if (IndexOf(ds->Bookmark()) >= 0) {
            if (first < 0)
                first = r;
            last = r;
        }
    }
    if (first < 0)
        return NoGridRectEh;
    // Converts data rows to grid rows. Example: selected data rows 2 and 5 with TopDataOffset 1
    // give grid rows 3..6.
    const int offset = FGrid->TopDataOffset();
    return TGridRect{0, first + offset, FGrid->ColCount() - 1, last + offset};
}

void TBookmarkListEh::Assign(TBookmarkListEh* Source)
{
    // Source must not be null. Its entries are appended in its order after this list is emptied.
    Clear();
    for (int i = 0; i < Source->Count(); ++i)
        AppendItem(Source->GetItem(i));
}

// ============================================================================================
// TDBGridEhSelectionRect
// ============================================================================================

void TDBGridEhSelectionRect::CheckOpen(const char* Text) const
{
    // Each corner accessor calls this first, so a closed dataset throws with the given text
    // instead of comparing bookmarks.
    if (!OpenDataSetEh(FGrid))
        throw EInvalidGridOperationEh(QString::fromUtf8(Text));
}

TBookmark TDBGridEhSelectionRect::TopRow() const
{
    CheckOpen("Error in TDBGridEhSelectionRect.GetBottomRow");
    // Of the two corner rows, the one the dataset orders first; on a tie the anchor's row is
    // returned.
    return CompareRowsEh(OpenDataSetEh(FGrid), FAnchor.Row, FShiftCell.Row) <= 0 ? FAnchor.Row : FShiftCell.Row;
}

TBookmark TDBGridEhSelectionRect::BottomRow() const
{
    CheckOpen("Error in TDBGridEhSelectionRect.GetBottomRow");
    return CompareRowsEh(OpenDataSetEh(FGrid), FAnchor.Row, FShiftCell.Row) <= 0 ? FShiftCell.Row : FAnchor.Row;
}

int TDBGridEhSelectionRect::LeftCol() const
{
    CheckOpen("Error in TDBGridEhSelectionRect.GetBottomRow");
    // Corner columns are data column indexes, not raw grid columns.
    return std::min(FAnchor.Col, FShiftCell.Col);
}

int TDBGridEhSelectionRect::RightCol() const
{
    CheckOpen("Error in TDBGridEhSelectionRect.GetBottomRow");
    return std::max(FAnchor.Col, FShiftCell.Col);
}

bool TDBGridEhSelectionRect::DataCellSelected(int DataCol, const TBookmark& DataRow) const
{
    CheckOpen("Error in function TDBGridEhSelectionRect.CellSelected");
    // The cheap column test comes first; the row test below takes one of three orders.
    if (DataCol < LeftCol() || DataCol > RightCol())
        return false;
    if (FGrid->GroupingRowsShown()) {
        // Between the corners' rows as shown: the table's order puts other records between them.
        int top = -1, bottom = -1;
        // With grouping shown, a record in a collapsed group maps to its nearest visible ancestor
        // row (GroupRowOfBookmark), so the whole group row counts as inside.
        if (!FGrid->DataRowRangeOf(FAnchor.Row, FShiftCell.Row, top, bottom, false))
            return false;
        const int row = FGrid->GroupRowOfBookmark(DataRow);
        return row >= top && row <= bottom;
    }
    if (FGrid->GridHasIntMemTable()) {
        // Between the rows its corner records stand in now, as every walk over it takes them.
        IMemTableEh* table = FGrid->IntMemTable();
        const int a = table->InstantReadIndexOfBookmark(FAnchor.Row);
        const int b = table->InstantReadIndexOfBookmark(FShiftCell.Row);
        const int row = table->InstantReadIndexOfBookmark(DataRow);
        // A corner or row that is no longer in the table gives false.
        return a >= 0 && b >= 0 && row >= std::min(a, b) && row <= std::max(a, b);
    }
    TDataSet* ds = OpenDataSetEh(FGrid);
    // Otherwise the dataset's own bookmark order decides, inclusive at both ends.
    return CompareRowsEh(ds, TopRow(), DataRow) <= 0 && CompareRowsEh(ds, DataRow, BottomRow()) <= 0;
}

void TDBGridEhSelectionRect::FollowRows()
{
    TDataSet* ds = OpenDataSetEh(FGrid);
    // Runs only when a rectangle exists (anchor column not negative) and the dataset is in browse
    // state.
    if (FAnchor.Col < 0 || !ds || ds->State() != dsBrowse)
        return;
    // A corner is the bookmark of its record read where the record stands now.
    auto readNow = [&](const TBookmark& Row, TBookmark& Now) {
        // Without an in-memory table the bookmark is kept as it is and only checked for validity.
        // With one, the record is found by index and its bookmark is read again at its current
        // row.
        if (!FGrid->GridHasIntMemTable()) {
            Now = Row;
            return ds->BookmarkValid(Row);
        }
        IMemTableEh* table = FGrid->IntMemTable();
        const int r = table->InstantReadIndexOfBookmark(Row);
        if (r < 0)
            return false;
        TInstantReadGuardEh read(table, r);
        Now = ds->Bookmark();
        return true;
    };
    TBookmark anchor, shift;
    if (!readNow(FAnchor.Row, anchor) || !readNow(FShiftCell.Row, shift)) {
        // Its record is gone (deleted, filtered out): no rows lie between the corners any more.
        FGrid->Selection()->Clear();
        return;
    }
    // Computed before the anchor is replaced, so a one-record rectangle keeps both corners on one
    // bookmark object. Select relies on that identity when it decides what to repaint.
    const bool oneRow = SameBookmarkObjectEh(FAnchor.Row, FShiftCell.Row);
    // Assigned only when the bytes differ, so an unchanged corner keeps its bookmark object.
    if (anchor != FAnchor.Row)
        FAnchor.Row = anchor;
    if (oneRow)
        FShiftCell.Row = FAnchor.Row;
    else if (shift != FShiftCell.Row)
        FShiftCell.Row = shift;
}

void TDBGridEhSelectionRect::Clear()
{
    // Other methods treat FAnchor.Col < 0 as having no rectangle.
    FAnchor = TDBCell();
    FShiftCell = TDBCell();
    FGrid->Invalidate();
    FGrid->SelectionChangedNotify();
}

void TDBGridEhSelectionRect::Assign(TDBGridEhSelectionRect* Source)
{
    // Clear repaints and notifies once; the copied corners then take effect without another
    // notice.
    Clear();
    FAnchor = Source->FAnchor;
    FShiftCell = Source->FShiftCell;
}

void TDBGridEhSelectionRect::Select(int DataCol, const TBookmark& RowBookmark, bool AddSel)
{
    TDBGridEhSelection* sel = FGrid->Selection();
    // A selection of another kind is cleared before the rectangle changes.
    if (sel->SelectionType() != gstRectangle && sel->SelectionType() != gstNon)
        sel->Clear();
    const TDBCell oldAnchor = FAnchor, oldShift = FShiftCell;
    const TDBCell cell{DataCol, RowBookmark};
    // The anchor moves only when there is no rectangle yet or AddSel is false; the shift corner
    // always follows the new cell.
    if (FAnchor.Col < 0 || !AddSel)
        FAnchor = cell;
    FShiftCell = cell;

    TDataSet* ds = OpenDataSetEh(FGrid);
    // A single-cell range is not a rectangle. Example: clicking (2, bmX) puts both corners there,
    // so the kind stays gstNon; a later AddSel call at (4, bmY) keeps the anchor and sets
    // gstRectangle.
    const bool sameCell =
        FAnchor.Col == FShiftCell.Col && ds && CompareRowsEh(ds, FAnchor.Row, FShiftCell.Row) == 0;
    if (!sameCell)
        sel->SetSelectionType(gstRectangle);
    else if (sel->SelectionType() == gstRectangle)
        sel->SetSelectionType(gstNon);

    // With no window nothing is repainted, and SelectionChangedNotify is not reached either.
    if (!FGrid->HandleAllocated())
        return;
    // Only the parts in which the old and new ranges differ are repainted. Two corners lie in one
    // record only when they hold one bookmark object (both set from the same bookmark).
    int oldLeft = oldAnchor.Col, oldRight = oldShift.Col;
    const bool oldOneRow = SameBookmarkObjectEh(oldAnchor.Row, oldShift.Row);
    const bool newOneRow = SameBookmarkObjectEh(FAnchor.Row, FShiftCell.Row);
    const bool oldSingle = oldOneRow && oldAnchor.Col == oldShift.Col;
    const bool newSingle = newOneRow && FAnchor.Col == FShiftCell.Col;
    // When a single cell turns into a one-row span of several columns, or back, the old range
    // widens to every visible column so the whole row repaints.
    if ((oldSingle && newOneRow && FAnchor.Col != FShiftCell.Col) ||
        (oldOneRow && oldAnchor.Col != oldShift.Col && newSingle)) {
        oldLeft = 0;
        oldRight = FGrid->VisibleAxisBars()->Count() - 1;
    }
    const TRect oldRect =
        oldAnchor.Col < 0 ? TRect() : FGrid->DataRangeScreenRect(oldLeft, oldRight, oldAnchor.Row, oldShift.Row);
    const TRect newRect = FGrid->DataRangeScreenRect(FAnchor.Col, FShiftCell.Col, FAnchor.Row, FShiftCell.Row);
    TRect pieces[4];
    SelectionRectsDifferenceEh(oldRect, newRect, pieces);
    for (const TRect& r : pieces)
        if (!IsRectEmpty(r))
            InvalidateRect(FGrid->Handle(), &r, false);
    // Corners count as changed by column or by bookmark object identity, not by bookmark bytes.
    const bool changed = oldAnchor.Col != FAnchor.Col || !SameBookmarkObjectEh(oldAnchor.Row, FAnchor.Row) ||
                         oldShift.Col != FShiftCell.Col || !SameBookmarkObjectEh(oldShift.Row, FShiftCell.Row);
    if (changed)
        FGrid->SelectionChangedNotify();
}

std::vector<TBookmark> TDBGridEhSelectionRect::ShownRecords()
{
    std::vector<TBookmark> rows;
    // Empty when there is no rectangle or the dataset is closed. Otherwise the bookmarks run from
    // one corner row to the other in the order the grid shows them.
    if (FAnchor.Col < 0 || !OpenDataSetEh(FGrid))
        return rows;
    FGrid->ForEachShownRecord(FAnchor.Row, FShiftCell.Row, [&rows](const TBookmark& Row, int) {
        rows.push_back(Row);
        return true;
    });
    return rows;
}

TGridRect TDBGridEhSelectionRect::SelectionToGridRect()
{
    TDataSet* ds = OpenDataSetEh(FGrid);
    if (!ds || FAnchor.Col < 0)
        return NoGridRectEh;
    int top = -1, bottom = -1;
    // Unclamped, so the grid rectangle is reported only when both corner rows map to data rows;
    // columns are turned into raw grid columns.
    if (!FGrid->DataRowRangeOf(TopRow(), BottomRow(), top, bottom, false))
        return NoGridRectEh;
    const int offset = FGrid->TopDataOffset();
    return TGridRect{FGrid->DataToRawColumn(LeftCol()), top + offset, FGrid->DataToRawColumn(RightCol()),
                     bottom + offset};
}

// ============================================================================================
// TDBGridEhSelectionCols
// ============================================================================================

TDBGridEhSelectionCols::TDBGridEhSelectionCols(TCustomDBGridEh* AGrid)
    : FGrid(AGrid), FShiftSelectedCols(new TColumnsEhList())
{
}

TDBGridEhSelectionCols::~TDBGridEhSelectionCols()
{
    // This object owns the list of columns changed by shift selection.
    delete FShiftSelectedCols;
    FShiftSelectedCols = nullptr;
}

void TDBGridEhSelectionCols::AddColumn(TColumnEh* Column)
{
    // Keeps the list sorted by column Index. Example: listed indexes [1,4] and Index 3 insert at
    // position 1, giving [1,3,4]. Duplicates are not checked here; callers test IndexOf first.
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Index() > Column->Index()) {
            Insert(i, Column);
            FGrid->SelectionChangedNotify();
            return;
        }
    Add(Column);
    FGrid->SelectionChangedNotify();
}

void TDBGridEhSelectionCols::Clear()
{
    const bool had = Count() > 0;
    // Listed columns are repainted before the list is emptied, while they are still known.
    if (FGrid && FGrid->HandleAllocated())
        for (int i = 0; i < Count(); ++i)
            FGrid->InvalidateColumnEh(Items(i));
    TColumnsEhList::Clear();
    FAnchor = nullptr;
    TDBGridEhSelection* sel = FGrid ? FGrid->Selection() : nullptr;
    if (!sel)
        return;
    // Leaving another kind goes through SetSelectionType, which notifies. When the kind is already
    // gstNon, one notice is sent only if columns were listed.
    if (sel->SelectionType() != gstNon)
        sel->SetSelectionType(gstNon);
    else if (had)
        FGrid->SelectionChangedNotify();
}

void TDBGridEhSelectionCols::Forget(TColumnEh* Column)
{
    // Every reference to the column is dropped, including anchor and shift column, even when it
    // was not listed.
    FShiftSelectedCols->Remove(Column);
    if (FAnchor == Column)
        FAnchor = nullptr;
    if (FShiftCol == Column)
        FShiftCol = nullptr;
    if (IndexOf(Column) < 0)
        return;
    Remove(Column);
    FGrid->Invalidate();
    // The last listed column leaving a column selection turns the kind to gstNon, which notifies;
    // otherwise a notice is sent here.
    if (Count() == 0 && FGrid->Selection()->SelectionType() == gstColumns)
        FGrid->Selection()->SetSelectionType(gstNon);
    else
        FGrid->SelectionChangedNotify();
}

void TDBGridEhSelectionCols::FollowColumns()
{
    // Walks backwards so Forget's removal does not skip an item. Refresh then drops columns gone
    // from the grid and re-sorts.
    for (int i = Count() - 1; i >= 0; --i)
        if (!Items(i)->Visible())
            Forget(Items(i));
    Refresh();
}

void TDBGridEhSelectionCols::ClearOtherKind()
{
    TDBGridEhSelection* sel = FGrid->Selection();
    // Any other active kind is cleared before the column list changes.
    if (sel->SelectionType() != gstColumns && sel->SelectionType() != gstNon)
        sel->Clear();
}

void TDBGridEhSelectionCols::SetKindFromList()
{
    FGrid->Selection()->SetSelectionType(Count() > 0 ? gstColumns : gstNon);
}

void TDBGridEhSelectionCols::Select(TColumnEh* Column, bool AddSel)
{
    ClearOtherKind();
    // Without AddSel the list starts empty. Anchor and shift column both become this column, and
    // the shift record is emptied so the next shift range starts fresh from here.
    if (!AddSel)
        Clear();
    if (IndexOf(Column) < 0)
        AddColumn(Column);
    FGrid->InvalidateColumnEh(Column);
    FAnchor = Column;
    FShiftCol = Column;
    FGrid->Selection()->SetSelectionType(gstColumns);
    FShiftSelectedCols->Clear();
}

void TDBGridEhSelectionCols::InvertSelect(TColumnEh* Column)
{
    ClearOtherKind();
    const int i = IndexOf(Column);
    if (i < 0) {
        AddColumn(Column);
    } else {
        // Removing the last column makes SetKindFromList set gstNon.
        Delete(i);
        FGrid->SelectionChangedNotify();
    }
    FGrid->InvalidateColumnEh(Column);
    FAnchor = Column;
    FShiftCol = Column;
    SetKindFromList();
    FShiftSelectedCols->Clear();
}

void TDBGridEhSelectionCols::Refresh()
{
    TDBGridColumnsEh* columns = FGrid->Columns();
    // Keeps only items whose object is still in the grid's column collection, compared by pointer.
    for (int i = Count() - 1; i >= 0; --i) {
        bool found = false;
        for (int c = 0; c < columns->Count() && !found; ++c)
            found = columns->Items(c) == TObjectList::Items(i);
        if (!found)
            Delete(i);
    }
    if (FAnchor && IndexOf(FAnchor) < 0)
        FAnchor = nullptr;
    // The comparator's sign orders by Index, restoring the order AddColumn keeps.
    Sort([](void* A, void* B) {
        return static_cast<TColumnEh*>(A)->Index() - static_cast<TColumnEh*>(B)->Index();
    });
}

void TDBGridEhSelectionCols::SelectShift(TColumnEh* Column)
{
    ClearOtherKind();
    // With no anchor, a shift click acts as an added plain selection.
    if (!FAnchor) {
        Select(Column, true);
        FAnchor = Column;
        return;
    }
    TDBGridColumnsEh* columns = FGrid->Columns();
    const int anchorIndex = FAnchor->Index();
    const int newIndex = Column->Index();
    const int prevIndex = FShiftCol ? FShiftCol->Index() : anchorIndex;
    const bool anchorSelected = IndexOf(FAnchor) >= 0;
    // The anchor-to-new-column range takes the anchor's state. The walk also spans the previous
    // shift column, so columns left outside the new range are reverted. Example: anchor 2
    // selected, previous shift 6, new 4: the walk covers 2..6, columns 3..4 are added, and
    // recorded columns 5..6 are reverted and unrecorded.
    const int rangeLo = std::min(anchorIndex, newIndex), rangeHi = std::max(anchorIndex, newIndex);
    const int walkLo = std::min({prevIndex, newIndex, anchorIndex}), walkHi = std::max({prevIndex, newIndex, anchorIndex});
    // Column indexes past the grid's column count are not walked.
    for (int i = walkLo; i <= walkHi && i < columns->Count(); ++i) {
        TColumnEh* c = columns->Items(i);
        const bool listed = IndexOf(c) >= 0;
        const int recorded = FShiftSelectedCols->IndexOf(c);
        if (i >= rangeLo && i <= rangeHi) {
            // The anchor is skipped, as are columns already in the anchor's state and hidden
            // columns when adding.
            if (c == FAnchor || listed == anchorSelected || (anchorSelected && !c->Visible()))
                continue;
            if (anchorSelected)
                AddColumn(c);
            else
                Remove(c);
            // Recorded only when its state changed, so going back never touches a column the
            // user chose on its own.
            if (recorded < 0)
                FShiftSelectedCols->Add(c);
            FGrid->InvalidateColumnEh(c);
        } else if (recorded >= 0) {
            if (listed)
                Remove(c);
            else
                AddColumn(c);
            FShiftSelectedCols->Delete(recorded);
            FGrid->InvalidateColumnEh(c);
        }
    }
    FGrid->SelectionChangedNotify();
    FShiftCol = Column;
    SetKindFromList();
}

TGridRect TDBGridEhSelectionCols::SelectionToGridRect()
{
    int lo = -1, hi = -1;
    for (int i = 0; i < Count(); ++i) {
        // Columns not shown on the grid are skipped. The span runs from the lowest to the highest
        // grid column and over every grid row, fixed rows included.
        const int col = FGrid->GridColumnOf(Items(i));
        if (col < 0)
            continue;
        lo = lo < 0 ? col : std::min(lo, col);
        hi = std::max(hi, col);
    }
    if (lo < 0)
        return NoGridRectEh;
    return TGridRect{lo, 0, hi, FGrid->RowCount() - 1};
}

// ============================================================================================
// TDBGridEhSelection
// ============================================================================================

TDBGridEhSelection::TDBGridEhSelection(TCustomDBGridEh* AGrid)
    : FColumns(new TDBGridEhSelectionCols(AGrid)), FGrid(AGrid), FRect(new TDBGridEhSelectionRect(AGrid))
{
}

TDBGridEhSelection::~TDBGridEhSelection()
{
    delete FColumns;
    delete FRect;
}

TBookmarkListEh* TDBGridEhSelection::Rows() const { return FGrid->SelectedRows(); }

void TDBGridEhSelection::SetSelectionType(TDBGridEhSelectionType Value)
{
    // Changes the kind only, not the parts' contents. The same kind is a no-op; otherwise it
    // notifies and repaints the editor.
    if (Value == FSelectionType)
        return;
    FSelectionType = Value;
    SelectionChanged();
    if (FGrid)
        FGrid->InvalidateEditor();
}

void TDBGridEhSelection::SelectionChanged()
{
    if (FGrid)
        FGrid->SelectionChangedNotify();
}

bool TDBGridEhSelection::DataCellSelected(int DataCol, const TBookmark& DataRow)
{
    switch (FSelectionType) {
    case gstRecordBookmarks: return Rows()->IndexOf(DataRow) >= 0;
    case gstRectangle: return DataCol >= 0 && FRect->DataCellSelected(DataCol, DataRow);
    case gstColumns: {
        // A data column maps to the column object painted there before the list is searched.
        TColumnEh* column = DataCol >= 0 && FGrid ? FGrid->PaintedColumn(DataCol) : nullptr;
        return column && FColumns->IndexOf(column) >= 0;
    }
    case gstAll: return true;
    case gstNon: return false;
    }
    return false;
}

TGridRect TDBGridEhSelection::SelectionToGridRect()
{
    switch (FSelectionType) {
    case gstRecordBookmarks: return Rows()->SelectionToGridRect();
    case gstRectangle: return FRect->SelectionToGridRect();
    case gstColumns: return FColumns->SelectionToGridRect();
    case gstAll: return FGrid ? TGridRect{0, 0, FGrid->ColCount(), FGrid->RowCount()} : NoGridRectEh;
    case gstNon: break;
    }
    return NoGridRectEh;
}

void TDBGridEhSelection::Clear()
{
    // The kind is set to gstNon before the part is cleared, so the part's own Clear finds no
    // active kind. TDBGridEhSelectionCols::Clear then only notifies instead of calling
    // SetSelectionType again.
    const TDBGridEhSelectionType old = FSelectionType;
    FSelectionType = gstNon;
    // Runs when Clear ends, even on an exception. The editor is shown again only while the grid is
    // not being destroyed and the always-show-editor option is on.
    auto editor = Finally([&] {
        if (FGrid && !FGrid->BeingDestroyed() && FGrid->Options().Contains(dgAlwaysShowEditor) &&
            FGrid->IsAlwaysShowEditor())
            FGrid->ShowEditor();
    });
    switch (old) {
    case gstRecordBookmarks: Rows()->Clear(); break;
    case gstRectangle: FRect->Clear(); break;
    case gstColumns: FColumns->Clear(); break;
    case gstAll:
        SelectionChanged();
        if (FGrid)
            FGrid->Invalidate();
        break;
    case gstNon: break;
    }
}

void TDBGridEhSelection::SelectAll()
{
    if (FSelectionType == gstAll)
        return;
    // Any other kind is cleared first, so only one kind of selection is ever held.
    if (FSelectionType != gstNon)
        Clear();
    FSelectionType = gstAll;
    if (FGrid)
        FGrid->Invalidate();
    SelectionChanged();
}

void TDBGridEhSelection::UpdateState()
{
    // An empty column list or bookmark list cannot stay active; the kind falls back to gstNon and
    // the grid repaints.
    if ((FSelectionType == gstColumns && FColumns->Count() == 0) ||
        (FSelectionType == gstRecordBookmarks && Rows()->Count() == 0)) {
        SetSelectionType(gstNon);
        if (FGrid)
            FGrid->Invalidate();
    }
}

void TDBGridEhSelection::Refresh()
{
    if (FSelectionType == gstColumns) {
        FColumns->Refresh();
        if (FColumns->Count() == 0) {
            SetSelectionType(gstNon);
            if (FGrid)
                FGrid->Invalidate();
        }
    } else if (FSelectionType == gstRecordBookmarks && Rows()->DataSet()) {
        // Bookmarks are moved to their records' current rows before the base refresh.
        Rows()->FollowTableRows();
        Rows()->Refresh();
    } else if (FSelectionType == gstRectangle) {
        FRect->FollowRows();
    }
}

void TDBGridEhSelection::Assign(TDBGridEhSelection* Source)
{
    // Clears only when the kinds differ. Columns are copied through the base list, so there are no
    // notices and the source's order is kept. The kind is written directly at the end.
    if (Source->FSelectionType != FSelectionType)
        Clear();
    switch (Source->FSelectionType) {
    case gstRecordBookmarks: Rows()->Assign(Source->Rows()); break;
    case gstRectangle: FRect->Assign(Source->FRect); break;
    case gstColumns:
        FColumns->TColumnsEhList::Clear();
        for (int i = 0; i < Source->FColumns->Count(); ++i)
            FColumns->Add(Source->FColumns->Items(i));
        break;
    case gstAll: SelectAll(); break;
    case gstNon: break;
    }
    FSelectionType = Source->FSelectionType;
}

void TDBGridEhSelection::LinkActive(bool Value)
{
    // The row list is told first; then the whole selection is dropped.
    Rows()->LinkActive(Value);
    Clear();
}

// ============================================================================================
// The grid's selection operations
// ============================================================================================

void TCustomDBGridEh::SetAllowedSelections(TDBGridEhAllowedSelections Value)
{
    if (FAllowedSelections == Value)
        return;
    FAllowedSelections = Value;
    // An active kind that is no longer allowed is cleared at once.
    if (FSelection && FSelection->SelectionType() != gstNon &&
        !SelectionAllowed(FSelection->SelectionType()))
        FSelection->Clear();
}

bool TCustomDBGridEh::SelectionAllowed(TDBGridEhSelectionType Kind)
{
    // gstNon is always allowed. Every other kind needs dgMultiSelect and a place in the allowed
    // set; rectangle and column kinds are also refused under dgRowSelect.
    if (Kind == gstNon)
        return true;
    if (!FOptions.Contains(dgMultiSelect) || !FAllowedSelections.Contains(Kind))
        return false;
    if ((Kind == gstRectangle || Kind == gstColumns) && FOptions.Contains(dgRowSelect))
        return false;
    return true;
}

bool TCustomDBGridEh::CellMultiSelected(int ACol, int ARow, const TBookmark& RowBookmark, int DataCol)
{
    if (!FSelection || FSelection->SelectionType() == gstNon)
        return false;
    if (FSelection->SelectionType() == gstAll)
        return true;
    TCellAreaHorzTypeEh horz;
    TCellAreaVertTypeEh vert;
    int colIndex = 0, rowIndex = 0;
    GetCellType(ACol, ARow, horz, vert, colIndex, rowIndex);
    if (vert == vctDataEh) {
        // In the indicator column only bookmark selection shows.
        if (horz == hctIndicatorEh)
            return FSelection->SelectionType() == gstRecordBookmarks && FBookmarks->IndexOf(RowBookmark) >= 0;
        return FSelection->DataCellSelected(DataCol, RowBookmark);
    }
    // Outside data rows (titles and similar), only column selection marks data columns.
    if (horz != hctDataEh || FSelection->SelectionType() != gstColumns)
        return false;
    TColumnEh* column = PaintedColumn(DataCol);
    return column && FSelection->Columns()->IndexOf(column) >= 0;
}

bool TCustomDBGridEh::ConfirmDelete()
{
    // Fewer than two bookmarks give the single-record question.
    const QString question = FBookmarks->Count() < 2 ? QStringLiteral("Delete record?")
                                                     : QStringLiteral("Delete all selected records?");
    // Without dgConfirmDelete, deletion goes ahead without asking.
    if (!FOptions.Contains(dgConfirmDelete))
        return true;
    const HWND focused = GetFocus();
    // Focus returns to the control that held it before the dialog, whatever the answer.
    auto refocus = Finally([&] {
        if (focused)
            ::SetFocus(focused);
    });
    // Any answer but Cancel confirms.
    return MessageDlg(question, mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}) != mrCancel;
}

void TCustomDBGridEh::ResetSelection()
{
    // Bookmarks are cleared only in multi-select mode. Repainting happens only when a selection
    // was active.
    if (FOptions.Contains(dgMultiSelect))
        FBookmarks->Clear();
    FSelecting = false;
    if (FSelection->SelectionType() != gstNon) {
        FSelection->Clear();
        Invalidate();
        InvalidateEditor();
    }
}

void TCustomDBGridEh::ClearSelectionOnClick()
{
    // FSelecting is reset even when the option leaves the selection in place.
    if (FOptionsEh.Contains(dghClearSelection))
        ResetSelection();
    FSelecting = false;
}

void TCustomDBGridEh::SelectionChangedNotify()
{
    // No notices go out while the grid is being destroyed.
    if (BeingDestroyed())
        return;
    ScrollBarPanelsSelectionChanged();
    DoSelectionChanged();
}

// ---------------------------------------------------------------- screen positions of selections

int TCustomDBGridEh::GridColumnOf(TColumnEh* Column) const
{
    // -1 for no column, a hidden column, or one owned by another grid.
    if (!Column || !Column->Visible() || Column->Grid() != this)
        return -1;
    // Every column keeps its grid column, a hidden one at no width; a row panel shows them all
    // in one cell.
    if (RowPanelActive() && ColCount() == FIndicatorOffset + 1)
        return FIndicatorOffset;
    const int raw = DataToRawColumn(Column->Index());
    // A raw column past the grid's columns gives -1.
    return raw < ColCount() ? raw : -1;
}

void TCustomDBGridEh::InvalidateColumnEh(TColumnEh* Column)
{
    const int col = GridColumnOf(Column);
    if (col >= 0 && HandleAllocated())
        InvalidateCol(col);
}

int TCustomDBGridEh::GroupRowOfBookmark(const TBookmark& Bookmark)
{
    // -1 unless grouping is shown with an in-memory table and the bookmark is non-empty.
    if (!GroupingRowsShown() || !FIntMemTable || Bookmark.isEmpty())
        return -1;
    TGridGroupDataTreeEh* tree = FDataGrouping->GroupDataTree();
    const int viewNo = FIntMemTable->InstantReadIndexOfBookmark(Bookmark);
    TGroupDataTreeNodeEh* node = viewNo >= 0 ? tree->GetNodeByRecordViewNo(viewNo) : nullptr;
    // Climbs from the record's node toward the root; the first visible node's row is returned. A
    // record inside a collapsed group therefore maps to its group row.
    for (; node && node != tree->Root(); node = node->ParentNode()) {
        const int row = tree->IndexOfVisibleNode(node);
        if (row >= 0)
            return row;
    }
    return -1;
}

bool TCustomDBGridEh::DataRowRangeOf(const TBookmark& TopBookmark, const TBookmark& BottomBookmark, int& Top,
                                     int& Bottom, bool Clamp)
{
    Top = Bottom = -1;
    TDataSet* ds = OpenDataSetEh(this);
    // Top and Bottom are -1 on every early return.
    if (!ds || !DataRowsReadable())
        return false;
    if (GroupingRowsShown()) {
        // The group rows order the records their own way: the table's order says nothing here.
        const int a = GroupRowOfBookmark(TopBookmark), b = GroupRowOfBookmark(BottomBookmark);
        Top = std::min(a, b);
        Bottom = std::max(a, b);
        return Top >= 0;
    }
    if (HasIntMemTable()) {
        // Where the records stand now, whichever order their bookmarks were taken in.
        const int a = FIntMemTable->InstantReadIndexOfBookmark(TopBookmark);
        const int b = FIntMemTable->InstantReadIndexOfBookmark(BottomBookmark);
        if (a < 0 || b < 0)
            return false;
        Top = std::min(a, b);
        Bottom = std::max(a, b);
        return true;
    }
    // Scans the data link's buffered records: Top is the first record at or after TopBookmark,
    // Bottom the last at or before BottomBookmark. Example: buffer b0..b9 with TopBookmark before
    // b0 and BottomBookmark equal to b3 gives Top 0 and Bottom 3. A range that lies wholly above
    // the buffer leaves Bottom at -1.
    const int n = FDataLink->RecordCount();
    const int oldActive = FDataLink->ActiveRecord();
    // The data link's active record is put back when the function ends.
    auto restore = Finally([&] { FDataLink->SetActiveRecord(oldActive); });
    for (int r = 0; r < n; ++r) {
        FDataLink->SetActiveRecord(r);
        const TBookmark bm = ds->Bookmark();
        if (Top < 0 && ds->CompareBookmarks(bm, TopBookmark) >= 0)
            Top = r;
        if (ds->CompareBookmarks(bm, BottomBookmark) <= 0)
            Bottom = r;
    }
    // Clamping: a top before the buffer gives 0, a top past every buffered record gives n, and a
    // bottom past the buffer gives the last visible row.
    if (Clamp && n > 0) {
        FDataLink->SetActiveRecord(0);
        if (ds->CompareBookmarks(TopBookmark, ds->Bookmark()) < 0)
            Top = 0;
        else if (Top < 0)
            Top = n;
        FDataLink->SetActiveRecord(n - 1);
        if (ds->CompareBookmarks(BottomBookmark, ds->Bookmark()) > 0)
            Bottom = std::max(0, VisibleDataRowCount() - 1);
    }
    return Top >= 0 && Bottom >= 0;
}

TRect TCustomDBGridEh::DataRangeScreenRect(int DataCol1, int DataCol2, const TBookmark& Row1, const TBookmark& Row2)
{
    TDataSet* ds = OpenDataSetEh(this);
    if (!ds || DataCol1 < 0 || DataCol2 < 0)
        return TRect();
    // Corners are ordered by the dataset. The range is clamped, so a partly scrolled-off range
    // still yields its visible cells.
    const bool ordered = ds->CompareBookmarks(Row1, Row2) <= 0;
    int top = -1, bottom = -1;
    if (!DataRowRangeOf(ordered ? Row1 : Row2, ordered ? Row2 : Row1, top, bottom, true))
        return TRect();
    const int offset = TopDataOffset();
    return CellRangeRect(DataToRawColumn(std::min(DataCol1, DataCol2)), top + offset,
                         DataToRawColumn(std::max(DataCol1, DataCol2)), bottom + offset);
}

void TCustomDBGridEh::ForEachShownRecord(const TBookmark& Row1, const TBookmark& Row2,
                                         const std::function<bool(const TBookmark&, int)>& Visit)
{
    // Visit returning false stops the walk. Its second argument is the view row, or -1 in the
    // plain dataset walk.
    TDataSet* ds = OpenDataSetEh(this);
    if (!ds || Row1.isEmpty() || Row2.isEmpty())
        return;
    auto readAt = [&](int ViewRow) {
        TInstantReadGuardEh read(FIntMemTable, ViewRow);
        return ds->Bookmark();
    };
    // Read also while the walk's caller holds the dataset's controls disabled: the rows are
    // what the grid showed when the walk began.
    if (GroupingRowsShown()) {
        // The group rows order the records their own way: the table's order says nothing here.
        const int a = GroupRowOfBookmark(Row1), b = GroupRowOfBookmark(Row2);
        const int top = std::min(a, b), bottom = std::max(a, b);
        if (top < 0)
            return;
        TGridGroupDataTreeEh* tree = FDataGrouping->GroupDataTree();
        for (int i = top; i <= bottom && i < tree->FlatVisibleCount(); ++i) {
            // Group header rows are skipped; only record rows are visited.
            if (tree->GetFlatVisibleType(i) != dntDataSetRecordEh)
                continue;
            const int viewRow = tree->GetFlatVisibleItem(i)->DataSetRecordViewNo();
            if (viewRow >= 0 && !Visit(readAt(viewRow), viewRow))
                return;
        }
        return;
    }
    if (HasIntMemTable()) {
        // From the upper corner record to the lower one where they stand now: a sort since the
        // rectangle was made may have turned their bookmarks' order.
        const int a = FIntMemTable->InstantReadIndexOfBookmark(Row1);
        const int b = FIntMemTable->InstantReadIndexOfBookmark(Row2);
        if (a < 0 || b < 0)
            return;
        for (int r = std::min(a, b); r <= std::max(a, b); ++r)
            if (!Visit(readAt(r), r))
                return;
        return;
    }
    // The plain walk moves the dataset cursor with controls disabled, returns to the starting
    // bookmark at the end, and stops at the far corner or at the end of the data.
    const bool ordered = ds->CompareBookmarks(Row1, Row2) <= 0;
    const TBookmark& from = ordered ? Row1 : Row2;
    const TBookmark& to = ordered ? Row2 : Row1;
    TDisableControlsGuard<TDataSet> controls(ds);
    const TBookmark at = ds->Bookmark();
    auto back = Finally([&] { ds->GotoBookmark(at); });
    ds->GotoBookmark(from);
    while (!ds->Eof()) {
        const TBookmark row = ds->Bookmark();
        if (!Visit(row, -1) || ds->CompareBookmarks(row, to) == 0)
            return;
        ds->Next();
    }
}
