// The grid's own text search: records of the grid's dataset, and within each record the cells of
// the columns to search, until a cell's text matches.
#include "DBGridEh.h"

#include "platform/rtl/Guards.h"
#include "platform/winapi/Messages.h"
#include "platform/winapi/WinUser.h"

#include <time.h>

#include <algorithm>
#include <typeinfo>
#include <vector>

// ---------------------------------------------------------------- comparing texts

namespace {

// True when any UTF-16 code unit of s is half of a surrogate pair; for example "abc" gives false.
// The matcher uses it once, on the folded searched text, to choose between the unit-by-unit
// comparison and folding whole cells.
bool HasSurrogates(QStringView s)
{
    for (QChar c : s)
        if (c.isSurrogate())
            return true;
    return false;
}

}  // namespace

// The searched text is folded once here, so each Matches call has to fold only the cell; a text
// holding a surrogate sends every later comparison through MatchesFolded.
TTextMatcherEh::TTextMatcherEh(const QString& Text, TLocateTextMatchingEh Matching, bool CaseInsensitive)
    : FMatching(Matching), FCaseInsensitive(CaseInsensitive)
{
    FText = FoldSearchText(Text, CaseInsensitive);
    FTextHasSurrogates = HasSurrogates(FText);
}

// The fast path compares the cell unit by unit against the folded text without building a folded
// copy of the cell. The per-unit fold is never applied to a surrogate: such a cell is folded as a
// whole string and compared again.
bool TTextMatcherEh::Matches(QStringView Cell) const
{
    if (FTextHasSurrogates)
        return MatchesFolded(FoldSearchText(Cell.toString(), FCaseInsensitive));
    const qsizetype m = FText.size();
    const qsizetype n = Cell.size();
    const bool upper = FCaseInsensitive;
    const char16_t* p = reinterpret_cast<const char16_t*>(FText.constData());
    const char16_t* c = reinterpret_cast<const char16_t*>(Cell.data());
    // One code unit at a time; a surrogate pair in the cell sends it the long way.
    bool surrogate = false;
    // Compares the m units of the cell starting at At with the folded text; every caller has
    // already made sure At + m <= n. The first surrogate met sets the flag and gives false, so the
    // caller can retry the long way.
    auto equalAt = [&](qsizetype At) {
        for (qsizetype j = 0; j < m; ++j) {
            const char16_t u = c[At + j];
            if (QChar::isSurrogate(u)) {
                surrogate = true;
                return false;
            }
            if (FoldSearchUnit(u, upper) != p[j])
                return false;
        }
        return true;
    };
    bool hit = false;
    switch (FMatching) {
    // Lengths are compared first, so text "ab" against cell "abc" fails without looking at any
    // unit.
    case ltmWholeEh: hit = n == m && equalAt(0); break;
    // With an empty text m is 0, equalAt compares nothing and returns true, which is how an empty
    // text begins every cell.
    case ltmFromBegingEh: hit = n >= m && equalAt(0); break;
    case ltmAnyPartEh:
        // An empty text is found nowhere.
        if (m == 0 || n < m)
            return false;
        // Only start positions whose first unit matches call equalAt; i runs up to n - m, so for n
        // = 5 and m = 2 the starts 0 to 3 are tried. A surrogate at a start position only sets the
        // flag.
        for (qsizetype i = 0; i + m <= n && !hit; ++i) {
            const char16_t u = c[i];
            if (QChar::isSurrogate(u))
                surrogate = true;
            else if (FoldSearchUnit(u, upper) == p[0])
                hit = equalAt(i);
        }
        break;
    }
    // A hit from the unit path stands; a miss with no surrogate seen is final; only a miss where a
    // surrogate was met is checked again on the whole folded cell.
    if (hit || !surrogate)
        return hit;
    return MatchesFolded(FoldSearchText(Cell.toString(), FCaseInsensitive));
}

// Both sides are folded already, so plain view comparisons give the same empty-text rules as the
// fast path: never found anywhere, equal to an empty cell, a beginning of every cell.
bool TTextMatcherEh::MatchesFolded(QStringView Cell) const
{
    switch (FMatching) {
    case ltmWholeEh: return Cell == QStringView(FText);
    case ltmFromBegingEh: return Cell.startsWith(QStringView(FText));
    case ltmAnyPartEh: return !FText.isEmpty() && Cell.contains(QStringView(FText));
    }
    // Reached only for a matching mode outside the three handled ones.
    return false;
}

// ---------------------------------------------------------------- the columns to search

void SearchGridColumnsList(TCustomDBGridEh* Grid, const QString& FieldName, TLocateTextOptionsEh Options,
                           TColumnsEhList* Columns)
{
    // Cleared first, so that the list holds only this call's columns even when a branch below adds
    // none.
    Columns->Clear();
    TDBGridEhCenter* center = Grid->ActualCenter();
    auto readable = [&](TColumnEh* c) { return center->CanColumnValueReadAsText(Grid, c); };
    // A named field narrows the search to the one column that shows it, with no visibility or
    // readability check; when no column shows it the list stays empty and the search returns
    // false.
    if (!FieldName.isEmpty()) {
        if (TColumnEh* c = Grid->FindFieldColumn(FieldName))
            Columns->Add(c);
        return;
    }
    TDBGridEhSelection* sel = Grid->Selection();
    // Columns from the rectangle's left to its right index, bounded by the column count, that are
    // visible and readable.
    if (Options.Contains(ltoInsideSelection) && sel->SelectionType() == gstRectangle) {
        const int left = sel->Rect()->LeftCol();
        const int right = sel->Rect()->RightCol();
        for (int i = left; i <= right && i < Grid->Columns()->Count(); ++i) {
            TColumnEh* c = Grid->Columns()->Items(i);
            if (c->Visible() && readable(c))
                Columns->Add(c);
        }
        return;
    }
    // The selected columns in the selection's own order; only readability is checked here.
    if (Options.Contains(ltoInsideSelection) && sel->SelectionType() == gstColumns) {
        for (int i = 0; i < sel->Columns()->Count(); ++i)
            if (readable(sel->Columns()->Items(i)))
                Columns->Add(sel->Columns()->Items(i));
        return;
    }
    if (Options.Contains(ltoAllFieldsEh)) {
        TColumnsEhList searchable;
        Grid->SearchableColumns(&searchable);
        for (int i = 0; i < searchable.Count(); ++i)
            if (readable(searchable.Items(i)))
                Columns->Add(searchable.Items(i));
        return;
    }
    // Without any option, only the current column, when its index is in range; it is not checked
    // for readability.
    const int index = Grid->SelectedIndex();
    if (index >= 0 && index < Grid->Columns()->Count())
        Columns->Add(Grid->Columns()->Items(index));
}

// ---------------------------------------------------------------- the walk

namespace {

// Milliseconds of a clock cheap enough to read after every examined cell (a few ms coarse).
int64_t CoarseMilliseconds()
{
    // The coarse monotonic clock is not moved by wall-clock changes; tv_sec 12 with tv_nsec
    // 345678901 gives 12345 ms.
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The cursor of one search. Over an in-memory table in browse state it walks the rows of the
// table's view and reads them in place, the dataset moving only to a hit; otherwise it moves the
// dataset, whose controls are disabled meanwhile. In a grouped grid the rows come in the order
// the grid shows them: the group tree's, records of collapsed groups included.
class TGridTextWalkEh {
public:
    // Table mode needs an in-memory table, a dataset in browse state and a view that is not a tree
    // list; otherwise FTable stays null and every move goes through the dataset.
    TGridTextWalkEh(TCustomDBGridEh* Grid, TDataSet* DataSet, TLocateTextOptionsEh Options, TColumnsEhList* Columns)
        : FGrid(Grid), FDataSet(DataSet)
    {
        IMemTableEh* mt = Grid->IntMemTable();
        if (mt && DataSet->State() == dsBrowse && !mt->GetViewAsTreeList())
            FTable = mt;
        // Columns that show their field's stored text are read straight from the records.
        if (FTable) {
            // One entry per listed column: the record index of its field (FieldNo - 1) when the
            // grid gives a stored-text view for it, else -1; one FView is kept for all such
            // columns, the last one found.
            FStoredIndex.assign(size_t(Columns->Count()), -1);
            for (int i = 0; i < Columns->Count(); ++i)
                if (TRecordsViewEh* view = Grid->StoredTextView(Columns->Items(i))) {
                    FView = view;
                    FStoredIndex[size_t(i)] = Columns->Items(i)->Field()->FieldNo() - 1;
                }
        }
        TDBGridEhSelection* sel = Grid->Selection();
        // Only a bookmark-rows or rectangle selection restricts the rows; a columns selection
        // leaves FSelKind at gstNon.
        if (Options.Contains(ltoInsideSelection) &&
            (sel->SelectionType() == gstRecordBookmarks || sel->SelectionType() == gstRectangle))
            FSelKind = sel->SelectionType();
        if (FTable) {
            // The walk starts at the table's current row, clamped into the rows read; with no rows
            // it is 0.
            FRowCount = FTable->InstantReadRowCount();
            FRow = std::clamp(FTable->GetInstantReadCurRow(), 0, std::max(0, FRowCount - 1));
            if (Grid->GroupingRowsShown())
                TakeGroupOrder();
        }
        if (FSelKind == gstRecordBookmarks) {
            // In table mode each bookmark becomes a place and rows the grid does not show are
            // dropped; in dataset mode only valid bookmarks are kept. Grouped places are sorted
            // into display order.
            TBookmarkListEh* rows = Grid->SelectedRows();
            for (int i = 0; i < rows->Count(); ++i) {
                const TBookmark& bm = rows->GetItem(i);
                if (FTable) {
                    const int r = PlaceOfRow(FTable->InstantReadIndexOfBookmark(bm));
                    if (r >= 0)
                        FSelRows.push_back(r);
                } else if (DataSet->BookmarkValid(bm)) {
                    FSelBookmarks.push_back(bm);
                }
            }
            if (FGrouped)
                std::sort(FSelRows.begin(), FSelRows.end());
        } else if (FSelKind == gstRectangle) {
            FRectTopBM = sel->Rect()->TopRow();
            FRectBottomBM = sel->Rect()->BottomRow();
            if (FTable) {
                // The rectangle's ends as places; grouped, they are swapped so that the top place
                // is never below the bottom one.
                FRectTop = PlaceOfRow(FTable->InstantReadIndexOfBookmark(FRectTopBM));
                FRectBottom = PlaceOfRow(FTable->InstantReadIndexOfBookmark(FRectBottomBM));
                if (FGrouped && FRectTop > FRectBottom)
                    std::swap(FRectTop, FRectBottom);
            }
        }
        // Paired with EnableControls in the destructor, so the records the walk visits are not
        // shown by the dataset's controls.
        if (!FTable)
            FDataSet->DisableControls();
    }

    ~TGridTextWalkEh()
    {
        // Runs when the search's inner block closes, before RestoreBookmark moves the dataset
        // back.
        LeaveRow();
        if (!FTable)
            FDataSet->EnableControls();
    }

    TGridTextWalkEh(const TGridTextWalkEh&) = delete;
    TGridTextWalkEh& operator=(const TGridTextWalkEh&) = delete;

    int SelectedCount() const { return FTable ? int(FSelRows.size()) : int(FSelBookmarks.size()); }

    // A group or footer row is current: the walk stands between the records before it and
    // those after it, so that a step reaches the first of them on its side. False otherwise.
    bool StandBetweenRecords(bool Forward)
    {
        // FBetween is set only by TakeGroupOrder. With a group row at place 7, forward gives FRow
        // 6 so the next NextRecord lands on 7; backward gives FRow 7 so PriorRecord lands on 6.
        if (FBetween < 0)
            return false;
        FRow = Forward ? FBetween - 1 : FBetween;
        return true;
    }

    // The current record among the selected rows; when it is not one of them, the first selected
    // row becomes current.
    void PlaceAmongSelectedRows()
    {
        if (FSelKind != gstRecordBookmarks)
            return;
        // With no selected rows FSelPos stays 0 and nothing moves.
        FSelPos = 0;
        if (FTable) {
            const auto it = std::find(FSelRows.begin(), FSelRows.end(), FRow);
            if (it != FSelRows.end())
                FSelPos = int(it - FSelRows.begin());
            else if (!FSelRows.empty())
                FRow = FSelRows.front();
            return;
        }
        const TBookmark cur = FDataSet->GetBookmark();
        for (size_t i = 0; i < FSelBookmarks.size(); ++i)
            if (FDataSet->CompareBookmarks(FSelBookmarks[i], cur) == 0) {
                FSelPos = int(i);
                return;
            }
        if (!FSelBookmarks.empty())
            FDataSet->GotoBookmark(FSelBookmarks.front());
    }

    void GoToStart(bool Forward)
    {
        // Both end flags are reset, then the walk stands on the first or last record of its range;
        // an empty selection or an unresolved rectangle end sets both flags so the search loop
        // stops at once.
        FForwardEnd = FBackwardEnd = false;
        if (FSelKind == gstRecordBookmarks) {
            const int count = SelectedCount();
            if (count == 0) {
                FForwardEnd = FBackwardEnd = true;
                return;
            }
            FSelPos = Forward ? 0 : count - 1;
            if (FTable)
                FRow = FSelRows[size_t(FSelPos)];
            else
                FDataSet->GotoBookmark(FSelBookmarks[size_t(FSelPos)]);
            return;
        }
        if (FSelKind == gstRectangle) {
            if (FTable) {
                const int r = Forward ? FRectTop : FRectBottom;
                if (r < 0) {
                    FForwardEnd = FBackwardEnd = true;
                    return;
                }
                FRow = r;
            } else {
                FDataSet->GotoBookmark(Forward ? FRectTopBM : FRectBottomBM);
            }
            return;
        }
        if (FTable) {
            // The last record is the driver's last, as the dataset's Last would read it.
            if (!Forward)
                FetchMore(-1);
            // Ungrouped table mode with no rows also ends at once, leaving FRow at -1 for a
            // backward start.
            FRow = Forward ? 0 : FRowCount - 1;
            if (FRowCount == 0)
                FForwardEnd = FBackwardEnd = true;
        } else if (Forward)
            FDataSet->First();
        else
            FDataSet->Last();
    }

    void NextRecord()
    {
        // Each branch sets an end flag instead of moving past its last record; a rectangle ends at
        // its bottom row.
        if (FSelKind == gstRecordBookmarks) {
            if (FSelPos < SelectedCount() - 1) {
                ++FSelPos;
                if (FTable)
                    FRow = FSelRows[size_t(FSelPos)];
                else
                    FDataSet->GotoBookmark(FSelBookmarks[size_t(FSelPos)]);
            } else {
                FForwardEnd = true;
            }
            return;
        }
        if (FSelKind == gstRectangle && AtRectRow(false)) {
            FForwardEnd = true;
            return;
        }
        if (FTable) {
            // At the last row read, a batch of 256 more is fetched first, so a partly fetched
            // table is searched on to its driver's end.
            if (FRow + 1 >= FRowCount)
                FetchMore(FetchBatch);
            FForwardEnd = FRow + 1 >= FRowCount;
            if (!FForwardEnd)
                ++FRow;
        } else {
            FDataSet->Next();
            FForwardEnd = FDataSet->Eof();
        }
    }

    void PriorRecord()
    {
        if (FSelKind == gstRecordBookmarks) {
            if (FSelPos > 0) {
                --FSelPos;
                if (FTable)
                    FRow = FSelRows[size_t(FSelPos)];
                else
                    FDataSet->GotoBookmark(FSelBookmarks[size_t(FSelPos)]);
            } else {
                FBackwardEnd = true;
            }
            return;
        }
        if (FSelKind == gstRectangle && AtRectRow(true)) {
            FBackwardEnd = true;
            return;
        }
        // No fetch is needed backward: every row before the walk is read already.
        if (FTable) {
            FBackwardEnd = FRow <= 0;
            if (!FBackwardEnd)
                --FRow;
        } else {
            FDataSet->Prior();
            FBackwardEnd = FDataSet->Bof();
        }
    }

    bool AtEnd(bool Forward) const { return Forward ? FForwardEnd : FBackwardEnd; }

    // Whether the cell of the listed column at Position in the current record matches.
    bool CellMatches(TColumnEh* Column, int Position, bool MatchFormat, const TTextMatcherEh& Matcher)
    {
        // Stored-text columns read the record's value directly, looked up once per row through
        // FRecRow; a string value is matched in place, any other through VarToStr. An out-of-range
        // index falls through to the entered path.
        if (FTable) {
            const int stored = FStoredIndex[size_t(Position)];
            if (stored >= 0) {
                if (FRecRow != FRow) {
                    FRec = FView->GetViewRecord(ViewRow());
                    FRecRow = FRow;
                }
                if (FRec && size_t(stored) < FRec->Data().size()) {
                    const Variant& v = FRec->ValueRef(stored);
                    if (const QString* text = v.StringRef())
                        return Matcher.Matches(*text);
                    return Matcher.Matches(VarToStr(v));
                }
            }
            // Other columns are read by entering the row, so that the column's DisplayText or
            // EditText reads that record; a row is entered once and left before another is
            // entered.
            if (FEntered != FRow) {
                LeaveRow();
                FTable->InstantReadEnter(ViewRow());
                FEntered = FRow;
            }
        }
        return Matcher.Matches(MatchFormat ? Column->DisplayText() : Column->EditText());
    }

    // The hit's record becomes the dataset's current one.
    void TakeHit()
    {
        // In dataset mode the dataset already stands on the hit. In table mode the dataset moves
        // by the difference: current row 3 and hit row 10 give MoveBy(7).
        LeaveRow();
        if (!FTable)
            return;
        const int cur = FTable->GetInstantReadCurRow();
        const int row = ViewRow();
        if (row != cur)
            FDataSet->MoveBy(row - cur);
    }

    // Whether the dataset itself moved during the walk (a failed search then puts it back).
    bool DataSetMoved() const { return !FTable; }

private:
    // The table's row at the walk's place.
    int ViewRow() const { return FGrouped ? FOrder[size_t(FRow)] : FRow; }
    // The walk's place of a table row (-1: the grid does not show it).
    int PlaceOfRow(int Row) const
    {
        // Ungrouped, a place and a table row are the same number.
        if (!FGrouped)
            return Row;
        return Row >= 0 && size_t(Row) < FPlaceOfRow.size() ? FPlaceOfRow[size_t(Row)] : -1;
    }

    // Takes the table rows in the group tree's order, drops those not read yet (at or above
    // FRowCount), and builds the inverse map. When a group or footer node is current and the tree
    // gave a place, that place becomes FBetween; otherwise the current table row maps to its
    // place, or to 0 when the grid does not show it.
    void TakeGroupOrder()
    {
        TGroupDataTreeNodeEh* cur = FGrid->CurGroupDataNode();
        int mark = -1;
        FGrid->DataGrouping()->GroupDataTree()->RecordRowsInOrder(FOrder, cur, &mark);
        FOrder.erase(std::remove_if(FOrder.begin(), FOrder.end(), [&](int r) { return r >= FRowCount; }),
                     FOrder.end());
        FPlaceOfRow.assign(size_t(FRowCount), -1);
        for (size_t i = 0; i < FOrder.size(); ++i)
            FPlaceOfRow[size_t(FOrder[i])] = int(i);
        FGrouped = true;
        const int tableRow = FRow;
        FRowCount = int(FOrder.size());
        if (cur && cur->NodeType() != dntDataSetRecordEh && mark >= 0) {
            FBetween = mark;
            FRow = std::clamp(mark, 0, std::max(0, FRowCount - 1));
        } else {
            FRow = std::max(0, PlaceOfRow(tableRow));
        }
    }

    // A table whose driver still holds records reads on past its last row, as the dataset's own
    // moves would (all of them for Count -1). Rows picked by a selection or ordered by the group
    // tree are all read already. True when rows came.
    bool FetchMore(int Count)
    {
        // Only plain table mode fetches: no selection and no grouping.
        if (!FTable || FGrouped || FSelKind != gstNon)
            return false;
        // The entered row is left and the cached record dropped, so that both are looked up again
        // after the fetch.
        LeaveRow();
        FRecRow = -1;
        const int before = FRowCount;
        FTable->FetchRecords(Count);
        FRowCount = FTable->InstantReadRowCount();
        return FRowCount > before;
    }

    bool AtRectRow(bool Top) const
    {
        // Table mode compares places; dataset mode compares the current bookmark with the
        // rectangle's end.
        if (FTable)
            return FRow == (Top ? FRectTop : FRectBottom);
        return FDataSet->CompareBookmarks(FDataSet->GetBookmark(), Top ? FRectTopBM : FRectBottomBM) == 0;
    }

    void LeaveRow()
    {
        if (FTable && FEntered >= 0) {
            FEntered = -1;
            FTable->InstantReadLeave();
        }
    }

    // Rows asked of the driver each time a forward walk reaches the last row read.
    static constexpr int FetchBatch = 256;

    TCustomDBGridEh* FGrid;
    TDataSet* FDataSet;
    IMemTableEh* FTable = nullptr;
    bool FGrouped = false;
    std::vector<int> FOrder;        // grouped: the table row at each place
    std::vector<int> FPlaceOfRow;   // grouped: the place of each table row
    // The place a current group or footer row stood at, -1 when a record was current.
    int FBetween = -1;
    TDBGridEhSelectionType FSelKind = gstNon;
    TRecordsViewEh* FView = nullptr;
    std::vector<int> FStoredIndex;
    const TMemoryRecordEh* FRec = nullptr;
    // The row FRec was read for, -1 when none.
    int FRecRow = -1;
    int FRow = 0;
    int FRowCount = 0;
    // The row entered through InstantReadEnter, -1 when none.
    int FEntered = -1;
    std::vector<int> FSelRows;
    std::vector<TBookmark> FSelBookmarks;
    TBookmark FRectTopBM, FRectBottomBM;
    int FRectTop = -1, FRectBottom = -1;
    // Index into FSelRows or FSelBookmarks of the current selected row.
    int FSelPos = 0;
    bool FForwardEnd = false;
    bool FBackwardEnd = false;
};

bool EscapeWaiting(TCustomDBGridEh* Grid)
{
    // Without a window there is no queue to look at.
    if (!Grid->HandleAllocated())
        return false;
    TMsg msg;
    // The key is only peeked, not removed, so the grid still receives it after the search stops.
    return PeekMessage(msg, Grid->Handle(), WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE) && msg.wParam == VK_ESCAPE;
}

}  // namespace

bool SearchGridDataSetText(TCustomDBGridEh* AGrid, const QString& FieldName, const QString& Text,
                           TLocateTextOptionsEh Options, TLocateTextDirectionEh Direction,
                           TLocateTextMatchingEh Matching, unsigned TimeOut)
{
    const int64_t started = CoarseMilliseconds();
    TDataSet* ds = AGrid && AGrid->DataSource() ? AGrid->DataSource()->DataSet() : nullptr;
    // A table a job is filling is not read.
    if (!ds || !ds->Active() || !AGrid->DataRowsReadable() || ds->IsEmpty())
        return false;
    TColumnsEhList columns;
    SearchGridColumnsList(AGrid, FieldName, Options, &columns);
    if (columns.Count() == 0 || !AGrid->VisibleAxisBars() || AGrid->VisibleAxisBars()->Count() == 0)
        return false;

    TDBGridSearchPanelEh* panel = AGrid->SearchPanel();
    const bool panelActive = panel && panel->Active();
    int colPos = 0;
    // With row select, no active panel and no field, the search starts at the first listed column;
    // otherwise at the panel's found column or the current column, mapped to its place in the
    // list, or 0 when it is not listed.
    if (!(!panelActive && AGrid->Options().Contains(dgRowSelect) && FieldName.isEmpty())) {
        const int start = std::max(0, panelActive ? panel->FoundColumnIndex() : AGrid->SelectedIndex());
        for (int i = 0; i < columns.Count(); ++i)
            if (columns.Items(i)->Index() == start) {
                colPos = i;
                break;
            }
    }
    const int lastPos = columns.Count() - 1;
    const bool allFields = Options.Contains(ltoAllFieldsEh);
    const bool forward = Direction != ltdUpEh;
    const bool matchFormat = Options.Contains(ltoMatchFormatEh);
    const TTextMatcherEh matcher(Text, Matching, Options.Contains(ltoCaseInsensitiveEh));

    // The position is kept before anything moves, so a failed search comes back to it.
    AGrid->SaveBookmark();
    bool found = false;
    bool moved = false;
    {
        TGridTextWalkEh walk(AGrid, ds, Options, &columns);
        moved = walk.DataSetMoved();
        walk.PlaceAmongSelectedRows();

        // With all fields a step moves across columns first and to the next or prior record only
        // past the last or first column; otherwise the column stays and only the record moves.
        auto step = [&] {
            if (allFields && forward) {
                if (colPos < lastPos) {
                    ++colPos;
                    return;
                }
                colPos = 0;
                walk.NextRecord();
            } else if (allFields) {
                if (colPos > 0) {
                    --colPos;
                    return;
                }
                colPos = lastPos;
                walk.PriorRecord();
            } else if (forward) {
                walk.NextRecord();
            } else {
                walk.PriorRecord();
            }
        };

        // Searching all starts at the first record and column and checks that cell; other
        // directions step first so the current cell is not found again. From a group row, colPos
        // is set so the step crosses to the neighbouring record at its first or last column.
        if (Direction == ltdAllEh) {
            walk.GoToStart(true);
            colPos = 0;
        } else {
            if (walk.StandBetweenRecords(forward))
                colPos = forward ? lastPos : 0;
            step();
        }
        bool wrapped = false;
        const bool stopOnEscape = Options.Contains(ltoStopOnEscape);
        for (;;) {
            // The first end wraps to the range's start; a second end, or a range with nothing in
            // it, stops the search.
            if (walk.AtEnd(forward)) {
                if (wrapped)
                    break;
                walk.GoToStart(forward);
                colPos = forward ? 0 : lastPos;
                wrapped = true;
                if (walk.AtEnd(forward))
                    break;
            }
            TColumnEh* column = columns.Items(colPos);
            if (walk.CellMatches(column, colPos, matchFormat, matcher)) {
                found = true;
                walk.TakeHit();
                // A hidden column (the one the rows are grouped by) cannot be current.
                if (panelActive)
                    panel->SetFoundColumnIndex(column->Index());
                else if (column->Visible())
                    AGrid->SetSelectedIndex(column->Index());
                break;
            }
            // Escape and the time limit are checked after each examined cell.
            if (stopOnEscape && EscapeWaiting(AGrid))
                break;
            if (TimeOut > 0 && CoarseMilliseconds() - started > int64_t(TimeOut))
                break;
            step();
        }
    }
    // Only dataset mode moves the dataset during the walk; table mode moves it only onto a hit, so
    // a miss there needs no restore.
    if (!found && moved)
        AGrid->RestoreBookmark();
    return found;
}
