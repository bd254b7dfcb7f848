// The data grid's selection: rows, a cell rectangle, columns or everything.
#pragma once

#include "components/foundation/GridsEh.h"
#include "components/foundation/core/ToolCtrlsEh_Core.h"
#include "DBGridEh_Columns.h"

class TCustomDBGridEh;
class TDataSet;

enum TDBGridEhSelectionType { gstRecordBookmarks, gstRectangle, gstColumns, gstAll, gstNon };
DOV_ENUM_INFO(TDBGridEhSelectionType, gstRecordBookmarks, gstRectangle, gstColumns, gstAll, gstNon)
using TDBGridEhAllowedSelections = TSet<TDBGridEhSelectionType>;

inline constexpr TDBGridEhAllowedSelections DBGridEhAllSelections{gstRecordBookmarks, gstRectangle, gstColumns,
                                                                  gstAll};

// A data column and a record; column -1 with an empty bookmark is no cell.
struct TDBCell {
    int Col = -1;
    TBookmark Row;
};

// The parts in which two client rectangles differ: up to four pieces around their intersection,
// or both rectangles when they do not meet; unused slots are empty. Returns the non-empty count.
int SelectionRectsDifferenceEh(const TRect& A, const TRect& B, TRect (&Out)[4]);

// ============================================================================================
// TBookmarkListEh: the grid's selected records
// ============================================================================================

class TBookmarkListEh : public TBMListEh {
public:
    explicit TBookmarkListEh(TCustomDBGridEh* AGrid);
    // Detached from the grid first, so the base list's clearing reaches no grid.
    ~TBookmarkListEh() override;

    TCustomDBGridEh* Grid() const { return FGrid; }

    void Clear() override;
    TGridRect SelectionToGridRect();
    void Assign(TBookmarkListEh* Source);
    void SetCurrentRowSelected(bool Value) override;
    // Takes the entries again where their records stand now in the grid's in-memory table.
    void FollowTableRows();

protected:
    TDataSet* GetDataSet() const override;
    void Invalidate() override;
    void InvalidateCache() override;
    void UpdateState() override;

private:
    TCustomDBGridEh* FGrid;
    bool FFollowingRows = false;
};

// ============================================================================================
// TDBGridEhSelectionRect: a rectangle between two cells
// ============================================================================================

class TDBGridEhSelectionRect : public TObject {
public:
    explicit TDBGridEhSelectionRect(TCustomDBGridEh* AGrid) : FGrid(AGrid) {}

    TCustomDBGridEh* Grid() const { return FGrid; }
    // EInvalidGridOperationEh while the dataset is not open.
    TBookmark TopRow() const;
    TBookmark BottomRow() const;
    int LeftCol() const;
    int RightCol() const;
    const TDBCell& Anchor() const { return FAnchor; }
    const TDBCell& ShiftCell() const { return FShiftCell; }

    void Clear();
    void Assign(TDBGridEhSelectionRect* Source);
    void Select(int DataCol, const TBookmark& RowBookmark, bool AddSel);
    bool DataCellSelected(int DataCol, const TBookmark& DataRow) const;
    TGridRect SelectionToGridRect();
    // The records the grid shows inside the rectangle, top to bottom as shown: what every walk
    // over the rectangle (copy, export, clearing, paste, print, totals) takes.
    std::vector<TBookmark> ShownRecords();
    // Takes the corners again where their records stand now; a corner whose record is gone
    // ends the selection.
    void FollowRows();

private:
    void CheckOpen(const char* Text) const;

    TDBCell FAnchor;
    TCustomDBGridEh* FGrid;
    TDBCell FShiftCell;
};

// ============================================================================================
// TDBGridEhSelectionCols: selected columns in column-index order
// ============================================================================================

class TDBGridEhSelectionCols : public TColumnsEhList {
public:
    explicit TDBGridEhSelectionCols(TCustomDBGridEh* AGrid);
    ~TDBGridEhSelectionCols() override;

    TCustomDBGridEh* Grid() const { return FGrid; }
    TColumnEh* Anchor() const { return FAnchor; }
    TColumnEh* ShiftCol() const { return FShiftCol; }

    void Clear() override;
    void Refresh();
    void Select(TColumnEh* Column, bool AddSel);
    void SelectShift(TColumnEh* Column);
    void InvertSelect(TColumnEh* Column);
    TGridRect SelectionToGridRect();
    // Inserted before the first column with a larger index.
    void AddColumn(TColumnEh* Column);
    // The column leaves the grid: it leaves the list, the anchor and the Shift record.
    void Forget(TColumnEh* Column);
    // The list as the grid shows its columns now: a hidden column leaves it (nothing of it is
    // painted selected), the others stand in the order shown.
    void FollowColumns();

private:
    void ClearOtherKind();
    void SetKindFromList();

    TColumnEh* FAnchor = nullptr;
    TCustomDBGridEh* FGrid;
    TColumnEh* FShiftCol = nullptr;
    TColumnsEhList* FShiftSelectedCols;
};

// ============================================================================================
// TDBGridEhSelection: which kind is selected, and its data
// ============================================================================================

class TDBGridEhSelection : public TObject {
public:
    // Always the grid's own: its parts paint and notify through the grid.
    explicit TDBGridEhSelection(TCustomDBGridEh* AGrid);
    ~TDBGridEhSelection() override;

    TDBGridEhSelectionCols* Columns() const { return FColumns; }
    TCustomDBGridEh* Grid() const { return FGrid; }
    TDBGridEhSelectionRect* Rect() const { return FRect; }
    TDBGridEhSelectionType SelectionType() const { return FSelectionType; }
    void SetSelectionType(TDBGridEhSelectionType Value);
    // The grid's selected rows.
    TBookmarkListEh* Rows() const;

    bool DataCellSelected(int DataCol, const TBookmark& DataRow);
    TGridRect SelectionToGridRect();
    void Clear();
    void SelectAll();
    void Refresh();
    void UpdateState();
    void Assign(TDBGridEhSelection* Source);
    void LinkActive(bool Value);
    virtual void SelectionChanged();

private:
    TDBGridEhSelectionCols* FColumns;
    TCustomDBGridEh* FGrid;
    TDBGridEhSelectionRect* FRect;
    TDBGridEhSelectionType FSelectionType = gstNon;
};
