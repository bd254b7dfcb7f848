// The data grid: construction, options and data notifications; rows, heights and scrolling;
// the title tree; cell, title and fixed-cell painting; lines and right-to-left mapping.
#pragma once

#include "components/axisgrid/DBAxisGridsEh.h"
#include "components/foundation/ToolCtrlsEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/PopupMenus.h"
#include "DBGridEh_Columns.h"
#include "DBGridEh_Params.h"
#include "DBGridEh_SumList.h"
#include "DBGridEh_Selection.h"
#include "DBGridEh_Grouping.h"
#include "DBGridEh_RowDetail.h"
#include "DBGridEh_Filter.h"

#include <atomic>
#include <functional>
#include <set>
#include <unordered_set>

class TCustomDBGridEh;
class TDBGridEhStyle;
class TColumnsEhList;
class TDBGridColumnsEh;
class TBMListEh;
class TColumnDefValuesEh;
class TCustomImageList;

// ============================================================================================
// Option sets
// ============================================================================================

enum TDBGridOption {
    dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
    dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit, dgMultiSelect
};
DOV_ENUM_INFO(TDBGridOption, dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColumnResize, dgColLines,
              dgRowLines, dgTabs, dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit, dgMultiSelect)
using TDBGridOptions = TSet<TDBGridOption>;

enum TDBGridEhOption {
    dghFixed3D, dghFrozen3D, dghFooter3D, dghData3D, dghResizeWholeRightPart, dghHighlightFocus, dghClearSelection,
    dghFitRowHeightToText, dghAutoSortMarking, dghMultiSortMarking, dghEnterAsTab, dghTraceColSizing, dghIncSearch,
    dghPreferIncSearch, dghRowHighlight, dghDblClickOptimizeColWidth, dghDialogFind, dghRecordMoving, dghShowRecNo,
    dghColumnResize, dghColumnMove, dghAutoFitRowHeight, dghHotTrack, dghExtendVertLines
};
DOV_ENUM_INFO(TDBGridEhOption, dghFixed3D, dghFrozen3D, dghFooter3D, dghData3D, dghResizeWholeRightPart,
              dghHighlightFocus, dghClearSelection, dghFitRowHeightToText, dghAutoSortMarking, dghMultiSortMarking,
              dghEnterAsTab, dghTraceColSizing, dghIncSearch, dghPreferIncSearch, dghRowHighlight,
              dghDblClickOptimizeColWidth, dghDialogFind, dghRecordMoving, dghShowRecNo, dghColumnResize,
              dghColumnMove, dghAutoFitRowHeight, dghHotTrack, dghExtendVertLines)
using TDBGridEhOptions = TSet<TDBGridEhOption>;

enum TDBGridEhIndicatorOption { gioShowRowIndicatorEh, gioShowRecNoEh, gioShowRowselCheckboxesEh };
DOV_ENUM_INFO(TDBGridEhIndicatorOption, gioShowRowIndicatorEh, gioShowRecNoEh, gioShowRowselCheckboxesEh)
using TDBGridEhIndicatorOptions = TSet<TDBGridEhIndicatorOption>;

enum TEditButtonsShowOptionEh {
    sebShowOnlyForCurCellEh, sebShowOnlyForCurRowEh, sebShowOnlyWhenGridActiveEh, sebShowOnlyWhenDataEditingEh
};
DOV_ENUM_INFO(TEditButtonsShowOptionEh, sebShowOnlyForCurCellEh, sebShowOnlyForCurRowEh,
              sebShowOnlyWhenGridActiveEh, sebShowOnlyWhenDataEditingEh)
using TEditButtonsShowOptionsEh = TSet<TEditButtonsShowOptionEh>;

// The grid's own mouse tracking state, kept beside the base grid's.
enum TDBGridEhState {
    dgsNormal, dgsRowSelecting, dgsColSelecting, dgsRectSelecting, dgsPosTracing, dgsTitleDown, dgsColSizing,
    dgsRowMoving, dgsTitleFilterButtonDown, dgsGroupPanelTitleMoving, dgsGroupPanelTitleDown
};
DOV_ENUM_INFO(TDBGridEhState, dgsNormal, dgsRowSelecting, dgsColSelecting, dgsRectSelecting, dgsPosTracing,
              dgsTitleDown, dgsColSizing, dgsRowMoving, dgsTitleFilterButtonDown, dgsGroupPanelTitleMoving,
              dgsGroupPanelTitleDown)

// The options a new grid starts with.
inline constexpr TDBGridOptions DBGridDefaultOptions{dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines,
                                                     dgRowLines, dgTabs, dgConfirmDelete, dgCancelOnExit};
inline constexpr TDBGridEhOptions DBGridEhDefaultOptionsEh{dghFixed3D, dghHighlightFocus, dghClearSelection,
                                                           dghDialogFind, dghColumnResize, dghColumnMove,
                                                           dghExtendVertLines};

// ============================================================================================
// Events of the grid
// ============================================================================================

using TDBGridClickEvent = Delegate<void(TColumnEh* Column)>;
using TTitleEhClickEvent = Delegate<void(TObject* Sender, int ACol, TColumnEh* Column)>;
using TCheckTitleEhBtnEvent = Delegate<void(TObject* Sender, int ACol, TColumnEh* Column, bool& Enabled)>;
using TGetCellEhParamsEvent =
    Delegate<void(TObject* Sender, TColumnEh* Column, TFont* AFont, TColor& Background, TGridDrawState State)>;
using TMovedEvent = Delegate<void(TObject* Sender, int FromIndex, int ToIndex)>;

// ============================================================================================
// TGridDataLinkEh: the data grid's link to its dataset
// ============================================================================================

class TGridDataLinkEh : public TAxisGridDataLinkEh {
public:
    explicit TGridDataLinkEh(TCustomDBGridEh* AGrid);
    TCustomDBGridEh* DBGrid() const;

    // Between the dataset's DisableControls and the notices of its EnableControls: the data
    // change that EnableControls sends comes while this is still true.
    bool ControlsComingBack() const { return FControlsDisabled; }

protected:
    // The grid hears of the opened or closed dataset, then lays out its scroll bars again.
    void ActiveChanged() override;
    // Controls given back: the search panel's filter held meanwhile filters the rows first.
    void DisabledStateChanged(bool Disabled) override;

private:
    bool FControlsDisabled = false;
};

// ============================================================================================
// Menus of the grid: the indicator title's kinds of items and the items that carry objects
// ============================================================================================

enum TDBGridEhStyleIndicatorTitleMenuEh { itmVisibleColumnsEh, itmCut, itmCopy, itmPaste, itmDelete, itmSelectAll };
DOV_ENUM_INFO(TDBGridEhStyleIndicatorTitleMenuEh, itmVisibleColumnsEh, itmCut, itmCopy, itmPaste, itmDelete,
              itmSelectAll)
using TDBGridEhStyleIndicatorTitleMenusEh = TSet<TDBGridEhStyleIndicatorTitleMenuEh>;
inline constexpr TDBGridEhStyleIndicatorTitleMenusEh DBGridEhAllIndicatorTitleMenus{
    itmVisibleColumnsEh, itmCut, itmCopy, itmPaste, itmDelete, itmSelectAll};

// A menu item of the grid: its kind of indicator title item, or the object it stands for (a
// group footer's column item) with the value type it sets.
class TDBGridEhMenuItem : public TMenuItem {
    DOV_PERSISTENT(TDBGridEhMenuItem, TMenuItem)
public:
    explicit TDBGridEhMenuItem(TComponent* AOwner) : TMenuItem(AOwner) {}
    TCustomDBGridEh* Grid = nullptr;
    TDBGridEhStyleIndicatorTitleMenuEh TitleMenu = itmVisibleColumnsEh;
    TObject* TagObject = nullptr;
    TGroupFooterValueTypeEh ValueType = gfvNonEh;
};

// An item of the visible-columns sub-menu; its click keeps the menu open.
class TColumnEhMenuItem : public TMenuItemEh {
    DOV_PERSISTENT(TColumnEhMenuItem, TMenuItemEh)
public:
    explicit TColumnEhMenuItem(TComponent* AOwner) : TMenuItemEh(AOwner) {}
    TColumnEh* ColumnEh = nullptr;
    // The column's ID in the grid's columns: the item can outlive the column (columns made
    // anew while the menu is up), so a click finds it again by this and never trusts ColumnEh.
    int ColumnID = -1;
};

// Where a popup menu was asked for: the cell, the point inside it, what kind of cell it is,
// its column and, over grouped rows, the row's tree node.
struct TDBGridEhCellPopupInfo {
    TPoint MousePos{-1, -1};
    TGridCoord Cell{-1, -1};
    TPoint InCellPos;
    TCellAreaTypeEh CellType;
    TColumnEh* Column = nullptr;
    TGroupDataTreeNodeEh* Node = nullptr;
};

// ============================================================================================
// TDBGridEhCenter: the policy object every grid consults (only what the grid itself needs yet)
// ============================================================================================

class TDBGridEhCenter : public TDBAxisGridEhCenter {
    DOV_PERSISTENT(TDBGridEhCenter, TDBAxisGridEhCenter)
public:
    TDBGridEhCenter() = default;
    // Grids still registered fall back to no center.
    ~TDBGridEhCenter() override;

    // The grids that use this center (a grid is listed once).
    void AddChangeNotification(TCustomDBGridEh* Grid);
    void RemoveChangeNotification(TCustomDBGridEh* Grid);
    bool GridInChangeNotification(TCustomDBGridEh* Grid) const;
    int GridCount() const { return int(FGrids.size()); }

    // Nothing to do: the center keeps no state its grids depend on.
    void Changed() override {}

    // ---- filtering, sorting and moving records through the dataset-features registry ----
    // OnApplyFilter when assigned, else DefaultApplyFilter.
    virtual void ApplyFilter(TCustomDBGridEh* Grid);
    // The feature object of the grid's dataset filters it; without one nothing happens.
    virtual void DefaultApplyFilter(TCustomDBGridEh* Grid);
    // OnApplySorting when assigned, else DefaultApplySorting.
    virtual void ApplySorting(TCustomDBGridEh* Grid);
    // The feature object of the grid's dataset sorts it; without one nothing happens.
    virtual void DefaultApplySorting(TCustomDBGridEh* Grid);
    virtual bool MoveRecords(TCustomDBGridEh* Grid, TBMListEh* BookmarkList, int ToRecNo, bool CheckOnly);
    // The feature object's move, or False.
    virtual bool DefaultMoveRecords(TCustomDBGridEh* Grid, TBMListEh* BookmarkList, int ToRecNo, bool CheckOnly);
    virtual void DataSetTextOperation(TCustomDBGridEh* Grid, const QString& Text1, const QString& Text2, bool Flag);

    // ---- text search and the find dialog ----
    // OnLocateText when assigned, else DefaultLocateText.
    virtual bool LocateText(TCustomDBGridEh* Grid, const QString& FieldName, const QString& Text,
                            TLocateTextOptionsEh Options, TLocateTextDirectionEh Direction,
                            TLocateTextMatchingEh Matching, TLocateTextTreeFindRangeEh TreeFindRange,
                            unsigned TimeOut);
    // The feature object's search, else SearchGridDataSetText (the tree range does not reach it).
    virtual bool DefaultLocateText(TCustomDBGridEh* Grid, const QString& FieldName, const QString& Text,
                                   TLocateTextOptionsEh Options, TLocateTextDirectionEh Direction,
                                   TLocateTextMatchingEh Matching, TLocateTextTreeFindRangeEh TreeFindRange,
                                   unsigned TimeOut);
    // The feature object's find dialog, else the one the find dialog's unit registered.
    virtual void ExecuteFindDialog(TCustomDBGridEh* Grid, const QString& Text, const QString& ColumnFieldName,
                                   bool Modal);
    Delegate<bool(TCustomDBGridEh* Grid, const QString& FieldName, const QString& Text,
                  TLocateTextOptionsEh Options, TLocateTextDirectionEh Direction, TLocateTextMatchingEh Matching,
                  TLocateTextTreeFindRangeEh TreeFindRange, unsigned TimeOut)>
        OnLocateText;

    // ---- menus ----
    // The grid's own choice (InternalGetCellPopupMenu) and building (InternalBuildCellPopupMenu).
    virtual TPopupMenu* GetCellPopupMenu(TCustomDBGridEh* Grid, const TDBGridEhCellPopupInfo& Info);
    virtual void BuildCellPopupMenu(TCustomDBGridEh* Grid, TPopupMenu* Menu, const TDBGridEhCellPopupInfo& Info);
    // OnBuildIndicatorTitleMenu when assigned, else DefaultBuildIndicatorTitleMenu.
    virtual void BuildIndicatorTitleMenu(TCustomDBGridEh* Grid, TPopupMenu*& Menu);
    // Without a menu the shared one, emptied; the kinds of IndicatorTitleMenus in order, then the
    // indicator title's own drop-down menu.
    virtual void DefaultBuildIndicatorTitleMenu(TCustomDBGridEh* Grid, TPopupMenu*& Menu);
    // OnIndicatorTitleMouseDown first; DefaultIndicatorTitleMouseDown unless it processed the press.
    virtual void IndicatorTitleMouseDown(TCustomDBGridEh* Grid, TGridCoord Cell, TMouseButton Button,
                                         TShiftState Shift, int X, int Y);
    // The grid's own indicator-title handling.
    virtual void DefaultIndicatorTitleMouseDown(TCustomDBGridEh* Grid, TGridCoord Cell, TMouseButton Button,
                                                TShiftState Shift, int X, int Y);
    TDBGridEhStyleIndicatorTitleMenusEh IndicatorTitleMenus = DBGridEhAllIndicatorTitleMenus;
    Delegate<void(TCustomDBGridEh* Grid, TPopupMenu*& Menu)> OnBuildIndicatorTitleMenu;

    // ---- filter and sort decisions ----
    // fdoEqual for a lookup or a filter key field, else the operator set for the column's type.
    virtual TSTFilterDefaultOperatorEh GetSTFilterDefaultOperator(TCustomDBGridEh* Grid, TColumnEh* Column,
                                                                  const TSTFilterExpressionEh& Expression);
    // Ascending for smUpEh, descending for smDownEh; raises for smNoneEh.
    virtual TSortOrderEh GetSortOrderForSortMarker(TCustomDBGridEh* Grid, TColumnEh* Column, TSortMarkerEh Marker);
    // The marker of a first title click: ascending for text and memo fields, else descending.
    virtual TSortMarkerEh GetFirstSortMarkerState(TCustomDBGridEh* Grid, TColumnEh* Column);
    // Whether the column's values read as text (searching); True without a field.
    virtual bool CanColumnValueReadAsText(TCustomDBGridEh* Grid, TColumnEh* Column);

    // ---- the rows of filter lists ----
    // The grid's DefaultFillSTFilterListValues.
    virtual void DefaultFillSTFilterListValues(TCustomDBGridEh* Grid, TColumnEh* Column, TStrings* Items);
    // Sort, clear, apply, condition, all and not-empty rows.
    virtual void DefaultFillSTFilterListCommandValues(TCustomDBGridEh* Grid, TColumnEh* Column, TStrings* Items);
    // The feature object's rows, else StandardFillSTFilterListDataValues.
    virtual void DefaultFillSTFilterListDataValues(TCustomDBGridEh* Grid, TColumnEh* Column, TStrings* Items);
    // The column's distinct values among the records the other columns' filters let through.
    virtual void StandardFillSTFilterListDataValues(TCustomDBGridEh* Grid, TColumnEh* Column, TStrings* Items);

    // ---- cell events ----
    // The event first; the default unless the event set Processed.
    virtual void CellMouseClick(TCustomGridEh* Grid, TGridCoord Cell, TMouseButton Button, TShiftState Shift, int X,
                                int Y);
    virtual void DefaultCellMouseClick(TCustomGridEh* Grid, TGridCoord Cell, TMouseButton Button, TShiftState Shift,
                                       int X, int Y) {}
    // Hooks for descendants.
    virtual void GetColCellParams(TCustomDBGridEh* Grid, TColumnEh* Column, TColCellParamsEh* Params) {}
    virtual void GetTitleParams(TCustomDBGridEh* Grid, TColumnEh* Column, TObject* Params) {}

    // ---- settings ----
    bool FilterEditCloseUpApplyFilter() const { return FFilterEditCloseUpApplyFilter; }
    void SetFilterEditCloseUpApplyFilter(bool Value) { FFilterEditCloseUpApplyFilter = Value; }
    TSTFilterDefaultOperatorEh STFilterDefaultStringOperator = fdoAuto;
    TSTFilterDefaultOperatorEh STFilterDefaultNumberOperator = fdoAuto;
    TSTFilterDefaultOperatorEh STFilterDefaultBooleanOperator = fdoAuto;
    TSTFilterDefaultOperatorEh STFilterDefaultDateTimeOperator = fdoAuto;
    bool PreferEditFormatForNumberFields = false;
    bool UseExtendedScrollingForMemTable = true;

    TDBGridEhNotifyEvent OnApplyFilter;
    TGridEhCellMouseEvent OnCellMouseClick;
    TGridEhCellMouseEvent OnIndicatorTitleMouseDown;
    TDBGridEhFillSTFilterListValuesEvent OnFillSTFilterListValues;
    // The grid's own DefaultCalcIndicatorRowNumAreaWidth.
    virtual int CalcIndicatorRowNumAreaWidth(TCustomDBGridEh* Grid);
    // The caption of a group level's box: the column title's caption.
    virtual void GetGroupLevelCaption(TCustomDBGridEh* Grid, TColumnEh* Column, QString& Text);
    // Whether the column's values can be compared (sorting, grouping); True without a field.
    virtual bool ColumnValueTypeIsComparable(TCustomDBGridEh* Grid, TColumnEh* Column);
    // Hooks before the row detail panel opens or closes; clearing the flag refuses.
    virtual void RowDetailPanelShow(TCustomDBGridEh* Grid, bool& CanShow);
    virtual void RowDetailPanelHide(TCustomDBGridEh* Grid, bool& CanHide);

    Delegate<void(TCustomDBGridEh* Grid)> OnApplySorting;

    // How long a double click on a title border may scan rows to fit a column (ms).
    int ColWidthsOptimizationMaxWaitingTime() const { return FColWidthsOptimizationMaxWaitingTime; }
    void SetColWidthsOptimizationMaxWaitingTime(int Value) { FColWidthsOptimizationMaxWaitingTime = Value; }

private:
    std::vector<TCustomDBGridEh*> FGrids;
    bool FFilterEditCloseUpApplyFilter = false;
    int FColWidthsOptimizationMaxWaitingTime = 2000;
};

// The process-wide center every new grid takes.
TDBGridEhCenter* DBGridEhDefaultCenter();

// The find dialog, registered by its unit when that starts (nullptr until then).
using TDBGridEhShowFindDialogProc = void (*)(TCustomDBGridEh* Grid, const QString& Text,
                                             const QString& ColumnFieldName, bool Modal,
                                             TColumnsEhList* ColumnList);
extern TDBGridEhShowFindDialogProc DBGridEhFindDialogProc;

// The clipboard and delete operations on a grid's selection (All: the whole grid). They live in
// the export unit, which fills these in when it starts; until then the edit-action keys do
// nothing.
struct TDBGridEhEditActionProcs {
    void (*Copy)(TCustomDBGridEh* Grid, bool All);
    void (*Cut)(TCustomDBGridEh* Grid, bool All);
    void (*Paste)(TCustomDBGridEh* Grid, bool All);
    void (*Delete)(TCustomDBGridEh* Grid, bool All);
};
extern TDBGridEhEditActionProcs DBGridEhEditActions;

// ============================================================================================
// Unit start-up and close-down
// ============================================================================================

// Key combinations and constants of keyboard handling and search.
extern TShortCut DBGridEhInplaceSearchKey;           // Ctrl+F
extern TShortCut DBGridEhInplaceSearchNextKey;       // Ctrl+Enter
extern TShortCut DBGridEhInplaceSearchPriorKey;      // Ctrl+Shift+Enter
extern TShortCut DBGridEhSetValueFromPrevRecordKey;  // Ctrl+'
extern TShortCut DBGridEhFindDialogKey;              // Ctrl+F again, while searching
extern TShortCut DBGridEhInTitleFilterKey;           // Ctrl+T
extern int DBGridEhInplaceSearchTimeInterval;        // ms
extern TColor DBGridEhInplaceSearchColor;            // found text background
extern TColor DBGridEhInplaceSearchTextColor;        // found text
extern int DBGridEhSearchPanelSearchTimeLimit;       // ms

// The indicator glyphs (arrow, edit, insert, multi-dot, multi-arrow, white arrow, white arrow on
// the found-text colour) and the sort markers (down, up, drop-down, small down, small up).
TCustomImageList* DBGridEhIndicators();
TCustomImageList* DBGridEhSortMarkerImages();
// Arial, one pixel lower than the sort marker glyph: the digits of the sort index.
TFont* DBGridEhSortMarkerFont();

// Once per process (also run before main).
void DBGridEhUnitStartUp();
void DBGridEhUnitCloseDown();

// What a stored column or grid layout brings back.
enum TColumnEhRestoreParam {
    crpColIndexEh, crpColWidthsEh, crpSortMarkerEh, crpColVisibleEh, crpDropDownRowsEh, crpDropDownWidthEh,
    crpRowPanelColPlacementEh
};
DOV_ENUM_INFO(TColumnEhRestoreParam, crpColIndexEh, crpColWidthsEh, crpSortMarkerEh, crpColVisibleEh,
              crpDropDownRowsEh, crpDropDownWidthEh, crpRowPanelColPlacementEh)
using TColumnEhRestoreParams = TSet<TColumnEhRestoreParam>;
enum TDBGridEhRestoreParam {
    grpColIndexEh, grpColWidthsEh, grpSortMarkerEh, grpColVisibleEh, grpRowHeightEh, grpDropDownRowsEh,
    grpDropDownWidthEh, grpRowPanelColPlacementEh
};
DOV_ENUM_INFO(TDBGridEhRestoreParam, grpColIndexEh, grpColWidthsEh, grpSortMarkerEh, grpColVisibleEh,
              grpRowHeightEh, grpDropDownRowsEh, grpDropDownWidthEh, grpRowPanelColPlacementEh)
using TDBGridEhRestoreParams = TSet<TDBGridEhRestoreParam>;

class TCustomIniFile;
class TRegIniFile;
class TInplaceFilterEditEh;
class TDBGridSearchPanelControlEh;
class TTextMatcherEh;
class TCustomListboxEh;
class TDynVarsEh;
class TDropDownFormSysParams;
class TGridDataGroupLevelEh;

// ============================================================================================
// TCustomDBGridEh
// ============================================================================================

class TCustomDBGridEh : public TCustomDBAxisGridEh, public IMTEventReceiverEh {
    // ==== construction, options and data notifications ====
    DOV_PERSISTENT(TCustomDBGridEh, TCustomDBAxisGridEh)
public:
    explicit TCustomDBGridEh(TComponent* AOwner);
    ~TCustomDBGridEh() override;
    void AfterConstruction() override;

    // ---- options ----
    TDBGridOptions Options() const { return FOptions; }
    void SetOptions(TDBGridOptions Value);
    TDBGridEhOptions OptionsEh() const { return FOptionsEh; }
    void SetOptionsEh(TDBGridEhOptions Value);
    TDBGridEhIndicatorOptions IndicatorOptions() const { return FIndicatorOptions; }
    void SetIndicatorOptions(TDBGridEhIndicatorOptions Value);
    TEditButtonsShowOptionsEh EditButtonsShowOptions() const { return FEditButtonsShowOptions; }
    void SetEditButtonsShowOptions(TEditButtonsShowOptionsEh Value);
    // Makes dgColumnResize and the pair dghColumnResize, dghColumnMove agree, then sets the base
    // grid's column sizing and moving from the result.
    void SyncColumnSizingOptions(TDBGridOptions AOptions, TDBGridEhOptions AOptionsEh);

    // ---- properties ----
    void SetDataSource(TDataSource* Value) override;
    TDBGridColumnsEh* Columns() const;
    void SetColumns(TDBGridColumnsEh* Value);
    TColumnDefValuesEh* ColumnDefValues() const;
    void SetColumnDefValues(TColumnDefValuesEh* Value);
    int FooterRowCount() const { return FFooterRowCount; }
    void SetFooterRowCount(int Value);
    int RowHeight() const { return FNewRowHeight; }
    void SetRowHeight(int Value);
    int RowLines() const { return FRowLines; }
    void SetRowLines(int Value);
    bool RowSizingAllowed() const { return FRowSizingAllowed; }
    void SetRowSizingAllowed(bool Value);
    int ContraColCount() const { return GetContraColCount(); }
    void SetContraColCount(int Value);
    TDBGridEhStyle* Style() const { return FStyle; }
    void SetStyle(TDBGridEhStyle* Value);
    TDBGridEhCenter* Center() const { return FCenter; }
    // The center that serves the grid: its own, else the process-wide default.
    TDBGridEhCenter* ActualCenter() const { return FCenter ? FCenter : DBGridEhDefaultCenter(); }
    void SetCenter(TDBGridEhCenter* Value);
    // The grid's Color until a value was set once.
    TColor EvenRowColor() const;
    void SetEvenRowColor(TColor Value);
    bool EvenRowColorStored() const { return FEvenRowColorStored; }
    TColor OddRowColor() const;
    void SetOddRowColor(TColor Value);
    bool OddRowColorStored() const { return FOddRowColorStored; }
    TColumnsEhList* SortMarkedColumns() const { return FSortMarkedColumns; }
    TDBGridEhState DBGridEhState() const { return FDBGridEhState; }
    void SetDBGridEhState(TDBGridEhState Value) { FDBGridEhState = Value; }
    bool TryUseMemTableInt() const { return FTryUseMemTableInt; }
    void SetTryUseMemTableInt(bool Value);
    bool WholeGridChanged() const { return FWholeGridChanged; }
    bool SuppressDataSetChanged() const { return FSuppressDataSetChanged; }
    void SetSuppressDataSetChanged(bool Value) { FSuppressDataSetChanged = Value; }

    // ---- indicator ----
    int IndicatorOffset() const { return FIndicatorOffset; }
    // Grid column of a column index and back.
    int DataToRawColumn(int ACol) const { return ACol + FIndicatorOffset; }
    int RawToDataColumn(int ACol) const { return ACol - FIndicatorOffset; }
    int CalcIndicatorColWidth();
    virtual int DefaultCalcIndicatorRowNumAreaWidth();
    bool CheckIndicatorColWidthChanged();
    int RecNoTextWidth() const { return FRecNoTextWidth; }
    int RowselCheckboxesWidth() const { return FRowselCheckboxesWidth; }
    virtual bool IndicatorVisible();

    // ---- lookups and requests ----
    TColumnEh* FindFieldColumn(const QString& FieldName) const;
    TColumnEh* GetFieldColumns(const QString& FieldName) const;
    // The columns the sort markers name reach the dataset through the center.
    virtual void DefaultApplySorting();
    virtual TColor GetColumnFontColor(TColumnEh* Column, TGridDrawState State);
    virtual TColor GetColumnColor(TColumnEh* Column, TGridDrawState State);
    // Whether the grid reads its dataset through IMemTableEh.
    bool GridHasIntMemTable() const { return FIntMemTable != nullptr; }
    // Asks the dataset for IMemTableEh again and registers with the table that answers.
    void UpdateIntMemTable();
    // Rebuilds SortMarkedColumns from the column titles, in sort index order, without gaps.
    void SetSortMarkedColumns();

    // ---- IMTEventReceiverEh ----
    void MTEventReceived(int RowNum, TMTViewEventTypeEh Event, int OldRowNum) override;

    // ---- events ----
    TDBGridClickEvent OnCellClick;
    TNotifyEvent OnColEnter;
    TNotifyEvent OnColExit;
    TMovedEvent OnColumnMoved;
    TDBGridClickEvent OnTitleClick;
    TTitleEhClickEvent OnTitleBtnClick;
    TCheckTitleEhBtnEvent OnCheckButton;
    TGetCellEhParamsEvent OnGetCellParams;
    TNotifyEvent OnSelectionChanged;

    // ---- new virtual operations of this area ----
    virtual void CellClick(TColumnEh* Column);
    // False for an index outside the columns, without asking OnCheckButton.
    virtual bool CheckTitleButton(int ACol, bool& Enabled);
    virtual void ColEnter();
    virtual void ColExit();
    virtual void TitleBtnClick(int ACol, TColumnEh* Column);
    virtual void TitleClick(TColumnEh* Column);
    virtual void DoSelectionChanged();

    // ---- overrides of the axis grid ----
    void DataChanged() override;
    void ScrollPositionChanged(int64_t OldHorzPos, int64_t OldVertPos) override;
    void CurrentCellMoved(TGridCoord OldCurrent) override;
    // On a grouped grid the row made current takes its node along: the keys go on from it.
    void MoveToCell(int ACol, int ARow) override;
    void LinkActive(bool Value) override;
    void GetCellParams(TAxisBarEh* Bar, TFont* AFont, TColor& Background, TGridDrawState& State) override;
    QString GetAxisBarsPropertyName() override;
    // Titles without values of their own follow the title parameters; multi-line titles are
    // centred.
    TAlignment GetDefaultTitleAlignment() override;
    TColor GetDefaultTitleColor() override;
    TAxisGridDataLinkEh* CreateDataLink() override;
    TGridAxisBarsEh* CreateAxisBars() override;
    TAxisBarDefValuesEh* CreateAxisBarDefValues() override;
    // One empty lookup cache entry per row of the in-memory table.
    void ResetBarLookupValues(TAxisBarEh* Bar) override;

protected:
    void DefineProperties(TFiler* Filer) override;
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateWnd() override;
    void Paint() override;
    // Footer, column footer and grouping fonts, own column widths and pixel heights follow a
    // change of screen density.
    void ChangeScale(int M, int D) override;

    void ReadOldFooterColor(TReader* Reader);

    // What the data link reports.
    friend class TGridDataLinkEh;

    // The table the grid registered with for row events, and that table as a dataset.
    IMemTableEh* FEventSource = nullptr;
    TDataSet* FEventSourceDataSet = nullptr;

    TDBGridEhCenter* FCenter = nullptr;
    TDBGridEhStyle* FStyle = nullptr;
    TColumnsEhList* FSortMarkedColumns = nullptr;

    TDBGridOptions FOptions;
    TDBGridEhOptions FOptionsEh;
    TDBGridEhIndicatorOptions FIndicatorOptions;
    TEditButtonsShowOptionsEh FEditButtonsShowOptions;
    uint8_t FIndicatorOffset = 1;
    bool FTryUseMemTableInt = true;
    TDBGridEhState FDBGridEhState = dgsNormal;

    // Geometry caches, kept by the row and column layout.
    int FStdDefaultRowHeight = 0;
    int FStdDefaultTextHeight = 0;
    int FTitleRowHeight = 0;
    int FRowLines = 0;
    int FNewRowHeight = 0;
    int FRecNoTextWidth = 0;
    int FRowselCheckboxesWidth = 0;
    int FLastVisibleCol = 0;
    bool FColWidthsChanged = false;
    // A setting the row heights depend on changed inside an update: they follow its layout.
    bool FDataRowHeightsDue = false;
    bool FSizeChanged = false;

    int FPressedCol = -1;
    int FPressedDataCol = -1;
    int FOldActiveRecord = -1;
    // The table a record is being read from (InstantReadRecordEnter): left even when the grid
    // lets go of it meanwhile, forgotten when it goes.
    IMemTableEh* FInstantReadTable = nullptr;
    bool FInstantReadByLink = false;
    bool FTopLeftVisible = true;
    bool FUpdateFields = true;
    TGridCoord FOldTopLeft{0, 0};
    int FFooterRowCount = 0;
    bool FRowSizingAllowed = false;

    TColor FEvenRowColor = clWindow;
    TColor FOddRowColor = clWindow;
    bool FEvenRowColorStored = false;
    bool FOddRowColorStored = false;

    bool FWholeGridChanged = false;
    // Counts the times the grid's data or columns went or were made anew: a paint that sees it
    // change under an event it called stops there (StopPaintIfDataWent).
    uint32_t FDataStamp = 0;
    bool FSuppressDataSetChanged = false;
    bool FInternalUpdatingDatasetPos = false;
    // The data change EnableControls sends is being shown.
    bool FShowingControlsBack = false;
    bool FFetchingRecords = false;
    int FFetchHeld = 0;   // rows are read on only once the table stands on the row moved to
    // ==== end of construction, options and data notifications ====

    // ==== rows, heights, scrolling and title tree ====
public:
    // Where a grid cell lies (GetCellType): left of the data columns or in them; in the
    // title rows, the filter row under them, the data rows or the footer rows.
    enum TCellAreaHorzTypeEh { hctIndicatorEh = 0, hctDataEh = 1 };
    enum TCellAreaVertTypeEh { vctTitleEh = 0, vctSubTitleEh = 1, vctDataEh = 2, vctFooterEh = 4 };

    // ---- row layout ----
    // Grid row of the first data row: title rows plus a filter row under them.
    int TopDataOffset();
    int DataRowCount() { return RowCount() - TopDataOffset(); }
    int VisibleDataRowCount() { return VisibleRowCount(); }
    virtual int GetTitleRowsCount();
    virtual bool FilterRowInTitle();
    // The height of a fixed row in AFont with the row settings given (0 lines and height: one
    // line of text).
    int ParamsRowFullHeight(TFont* AFont, int Lines, int Height);
    // The height of the row under the titles.
    int FilterRowHeight();
    virtual int FullFooterRowCount();
    // The footer area's first rows show the whole data's visible group footers while group
    // rows are shown; the column footers follow them.
    int DataGroupFooterRowCount();
    void DrawDataGroupFooterCell(TGroupDataTreeNodeEh* Node, TColumnEh* Column, TGridDrawState State,
                                 const TRect& ARect, int TopMargin, int Margin);
    // The root's footer node of such a footer row (nullptr for a column footer row).
    TGroupDataTreeNodeEh* DataGroupFooterNode(int FooterRow);
    void GetCellType(int ACol, int ARow, TCellAreaHorzTypeEh& HorzType, TCellAreaVertTypeEh& VertType,
                     int& ColIndex, int& RowIndex);
    // 1-based record number of a data row (0 while the link is inactive).
    int DataRowToRecNo(int DataRow);
    virtual bool IsExtendedScrolling();

    // ---- heights ----
    int StdDefaultRowHeight() const { return FStdDefaultRowHeight; }
    int StdDefaultTextHeight() const { return FStdDefaultTextHeight; }
    int TitleRowHeight() const { return FTitleRowHeight; }
    // Heights and widths without the grid line the base grid keeps in each row and column.
    int DefaultRowHeight() const override;
    void SetDefaultRowHeight(int Value);
    int GridRowHeightWithoutLine(int ARow) const;
    void SetGridRowHeightWithLine(int ARow, int Value);
    int GridColWidthWithoutLine(int ACol) const;
    void SetGridColWidthWithLine(int ACol, int Value);
    // The standard data row height from the font alone ("Wg" and the row margin).
    void CalcStdDefaultRowHeight();
    void UpdateAllDataRowHeights();
    // After a change of what the heights depend on: at once, or with the layout an update waits for.
    void DataRowHeightsChanged();
    void UpdateAllGridDataRowHeights();
    void UpdateFooterRowHeights();
    void UpdateGroupFooterRowHeights();
    // Computed footer row heights, one per footer row (empty until the window exists).
    const std::vector<int>& CalculatedFooterRowHeights() const { return FCalculatedFooterRowHeights; }
    virtual void UpdateDataRowHeight(int DataRow);
    virtual int GetDataRowHeight(int DataRow);
    virtual int CalcCurrentRowHeight();
    // True, with the height, when CalcCurrentRowHeight gives every record the same height
    // without reading it.
    bool CurrentRowHeightFixed(int& Height) const;

    // ---- row count and position ----
    virtual void UpdateRowCount();
    virtual void UpdateAfterSizeChange();
    void UpdateActiveRow() override;
    void DataSetScrolled(int Distance) override;
    void MoveAnchorBy(int Flags) override;
    void ScrollDataBy(int DX, int DY);
    // Sets RowCount, first moving a current row that would fall off to the new last row.
    void SetRowCountSafe(int Value);
    bool SizeChanged() const { return FSizeChanged; }
    bool LockAutoShowCurCell() const { return FLockAutoShowCurCell; }
    void SetLockAutoShowCurCell(bool Value) { FLockAutoShowCurCell = Value; }

    // ---- reading a row without moving the cursor (always in pairs) ----
    void InstantReadRecordEnter(int DataRow);
    void InstantReadRecordLeave();
    int InstantReadRecordCount();
    bool IsCurrentDataRow(int DataRow);
    // Whether rows may be read now: an open dataset that no job is filling.
    bool DataRowsReadable();

    // ---- input kept while the window's thread waits ----
    // The dataset and its opening, the visible columns, the records in their order and the rows
    // of the groups shown.
    QString KeptInputView() override;
    // The record or group and the column of a data cell, or the column of a title.
    QString KeptInputAim(int X, int Y, QString& Words) override;

    // ---- position around bulk operations ----
    void SaveBookmark();
    void RestoreBookmark();
    void SaveVertPos(const QString& KeyFieldNames);
    void RestoreVertPos(const QString& KeyFieldNames);

    // ---- scroll bars and wheel ----
    TGridScrollBarEh* CreateScrollBar(TScrollBarKind AKind) override;
    void GetVertScrollBarParams(int64_t& APosition, int64_t& AMin, int64_t& APageSize, int64_t& AMax) override;
    void UpdateScrollBars() override;
    bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
    bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;

    // ---- title tree ----
    virtual bool IsUseMultiTitle();
    class THeadTreeNode* HeadTree();
    std::vector<struct TLeafFieldRecEh>& LeafFieldArr();
    // What each column's title leaf is made of (caption, width, line and marker room).
    void FillHeadLeafSources(std::vector<struct THeadLeafSourceEh>& Sources);

    // Fired for each data row height computed (dghAutoFitRowHeight or grouping).
    Delegate<void(TObject* Sender, int& RowHeight)> OnGetRowHeight;

    // The columns' widths into the grid's column widths, the indicator's width into column 0.
    void UpdateColWidths() override;

protected:
    void InternalLayout() override;
    void VertAxisChanged() override;
    void FlatChanged() override;
    void Resize() override;
    // The filter editor follows its cell whatever moved the cells.
    void UpdateBoundaries() override;
    void MemTableUpdateRowCount();
    void MemTableUpdateActiveRow(int Distance);
    void FetchVisibleRecords();
    bool DoWheel(bool Down, TShiftState Shift, TPoint MousePos);
    // The standard and title heights of a layout, and the title tree when titles are multi-line.
    void CalcStdRowAndTitleHeights();
    void CalcTitleRowHeight();
    void SetupFooterRows();
    int SetupFixedRows();
    void ResetRowsToStdHeight();
    void BringCurrentRowToTable(int TableRow);
    void InvalidateFooterRows();
    void SetTopRowFor(int Offset);
    // The current row scrolled into view when it is off the screen.
    void ShowCurrentRow();

    int FTitleHeightFull = 0;
    bool FDefaultRowChanged = false;
    TBookmark FLockedBookmark;
    int FLookedOffset = 0;
    Variant FLookedKeyValue;
    bool FLockAutoShowCurCell = false;
    int64_t FVertScrollRecNo = 0;
    std::vector<int> FCalculatedFooterRowHeights;

private:
    struct TTitleTreeStoreEh;
    struct TTitleTreeStoreFreeEh {
        void operator()(TTitleTreeStoreEh* Store) const;
    };
    std::unique_ptr<TTitleTreeStoreEh, TTitleTreeStoreFreeEh> FTitleTree;
    // ==== end of rows, heights, scrolling and title tree ====

    // ==== column sizing and layout storage ====
public:
    // Columns share the client width by their initial widths.
    bool AutoFitColWidths() const { return FAutoFitColWidths; }
    void SetAutoFitColWidths(bool Value);
    int MinAutoFitWidth() const { return FMinAutoFitWidth; }
    void SetMinAutoFitWidth(int Value);
    virtual bool AutoFitColWidthsActive();
    // Columns kept in view while scrolling sideways; not below the scrollable column count.
    int FrozenCols() const { return FFrozenCols; }
    void SetFrozenCols(int Value);

    // Widths from the titles, the data (at most CheckRowCount records, -1 all; at most
    // MaxWaitingTime ms, 0 no limit) and the footers.
    void OptimizeColsWidth(const std::vector<TColumnEh*>& ColumnsList, int CheckRowCount, int MaxWaitingTime);
    void OptimizeAllColsWidth(int CheckRowCount, int MaxWaitingTime);
    void OptimizeColumnWidth(TColumnEh* Column, int MaxWaitingTime);
    // The current cell takes the value of the record above it (Ctrl+'), in the editor.
    void SetValueFromPrevRecord();
    // What a title and a data cell of the current record need: text, images, glyphs, buttons.
    int OptimalTitleWidth(TColumnEh* Column);
    int OptimalDataCellWidth(TColumnEh* Column, bool FirstVisible);

    // The section a registry layout goes under: the form's class, the owner path, the name.
    QString LayoutSectionName();
    void SaveColumnsLayout(TRegIniFile* ARegIni);
    void SaveColumnsLayout(TCustomIniFile* ACustIni, const QString& Section);
    void SaveColumnsLayoutIni(const QString& IniFileName, const QString& Section, bool DeleteSection);
    void RestoreColumnsLayout(TRegIniFile* ARegIni, TColumnEhRestoreParams RestoreParams);
    void RestoreColumnsLayout(TCustomIniFile* ACustIni, const QString& Section, TColumnEhRestoreParams RestoreParams);
    void RestoreColumnsLayoutIni(const QString& IniFileName, const QString& Section,
                                 TColumnEhRestoreParams RestoreParams);
    void SaveGridLayout(TRegIniFile* ARegIni);
    void SaveGridLayout(TCustomIniFile* ACustIni, const QString& Section);
    void SaveGridLayoutIni(const QString& IniFileName, const QString& Section, bool DeleteSection);
    void RestoreGridLayout(TRegIniFile* ARegIni, TDBGridEhRestoreParams RestoreParams);
    void RestoreGridLayout(TCustomIniFile* ACustIni, const QString& Section, TDBGridEhRestoreParams RestoreParams);
    void RestoreGridLayoutIni(const QString& IniFileName, const QString& Section,
                              TDBGridEhRestoreParams RestoreParams);

    TNotifyEvent OnColWidthsChanged;

protected:
    // The grid's column widths (a dragged border) back into the columns.
    void HorzAxisChanged() override;
    virtual void ColWidthsChanged();
    // Shares the client width among the fitting columns.
    void AutoFitColumns();
    // The vertical scroll bar came or went: fitted columns take the new client width.
    void ScrollBarShowingChanged() override;
    // The style's sizes (sort markers, text offset) take part in the layout.
    void DrawStyleChanged() override;
    void StoreInitWidths();

private:
    void WriteColumnsLayout(TCustomIniFile* Ini, const QString& Section, bool Erase);
    void ReadColumnsLayout(TCustomIniFile* Ini, const QString& Section, TColumnEhRestoreParams Params);
    void WriteRowSettings(TCustomIniFile* Ini, const QString& Section, const QString& Key);
    void ReadRowSettings(TCustomIniFile* Ini, const QString& Section, const QString& Key);

    bool FAutoFitColWidths = false;
    int FMinAutoFitWidth = 0;
    int FFrozenCols = 0;

    // ---- where borders can be grabbed ----
public:
    // A column border in the title rows: dgsColSizing with the border's position, the distance
    // of X from it and the column's grid index; dgsNormal elsewhere.
    TDBGridEhState TitleColSizingHitTest(int X, int Y, int& SizingPos, int& SizingOfs, int& ColIndex);
    bool IsSizingPos(int X, int Y) override;

protected:
    // Rows are sized only by their borders in the indicator.
    void CalcSizingState(int X, int Y, TGridStateEh& State, int& SizingIndex, int& SizingPos,
                         int& SizingOfs) override;
    void GetSizingBounds(int& Start, int& Stop) override;
    // ==== end of column sizing and layout storage ====

    // ==== mouse: moving and sizing columns and rows ====
public:
    // Record moving by the indicator (dghRecordMoving).
    virtual bool BeginDataRowMoving(int X, int Y, bool TestOnly);
    virtual bool CanBeginRowMoving(int& SourceRow, int& DestRow, TPoint Point);
    // Start of the move line and the tree level it stands for (0 and -1 without a tree).
    virtual int CalcRowMoveLevelPos(int ARow, TPoint Point, int& Level);
    virtual void TrackDataRowMoving(int X, int ARow, TPoint Point);
    virtual void EndDataRowMoving(int X, int Y, bool Accept);
    virtual bool MoveDraggedRows(int DataRow, int Level, bool TestOnly);
    virtual bool MoveDataRows(TBMListEh* BookmarkList, int DataRow, bool TestOnly, int Level);
    virtual bool DefaultMoveDataRows(TBMListEh* BookmarkList, int ToRecNo, int TreeLevel, bool CheckOnly);
    void DrawRowMoveLine(int Left, int Right);
    void HideRowMoveLine();
    int MoveRowSour() const { return FMoveRowSour; }
    int MoveRowDest() const { return FMoveRowDest; }
    bool DataRowMoveVisible() const { return FDataRowMoveVisible; }
    // The move line while it shows (client coordinates; empty when hidden).
    TRect RowMoveLineRect() const { return FDataRowMoveVisible ? FRowMoveLineRect : TRect(0, 0, 0, 0); }

    Delegate<bool(TObject* Sender, TBMListEh* BookmarkList, int ToRecNo, int TreeLevel, bool CheckOnly)> OnMoveRecords;

protected:
    void ColumnMoved(int FromIndex, int ToIndex) override;
    // Live column sizing: the press, each move and the release.
    bool TraceColSizing();
    void BeginTraceColSizing();
    void TrackTraceColSizing(int X);
    void EndTraceColSizing();

private:
    int FMoveRowSour = -1, FMoveRowDest = -1;
    int FMoveRowSourLevel = -1, FMoveRowDestLevel = -1;
    int FMoveRowLeftBounds = 0;
    TBookmark FMoveBookmarkSour;
    bool FDataRowMoveVisible = false;
    TRect FRowMoveLineRect;
    // A title pressed with column moving allowed, until the drag threshold is passed.
    int FTitleMovePendingCol = -1;
    // ==== end of mouse: moving and sizing columns and rows ====

    // ==== data cell, title, indicator and fixed-cell painting ====
public:
    // ---- routines for the application's cell painting events ----
    // The cell as the grid paints it by default, for OnDrawColumnCell handlers.
    void DefaultDrawColumnCell(const TRect& Rect, int DataCol, TColumnEh* Column, TGridDrawState State);
    using TCustomDBAxisGridEh::DefaultDrawDataCell;
    // The field's display text aligned by the field, for OnDrawDataCell handlers.
    void DefaultDrawDataCell(const TRect& Rect, TField* Field, TGridDrawState State);
    // The default painting of a data cell from filled parameters; AreaRect is the cell after
    // the group indent, tree elements and detail expander.
    void DefaultDrawColumnDataCell(TGridCoord Cell, TGridCoord AreaCell, TColumnEh* Column, const TRect& AreaRect,
                                   TColCellParamsEh* Params);
    // Whether the column shows the same value in the neighbouring row (previous or next).
    bool CheckColumnDuplicateValues(TColumnEh* Column, int DataRow, bool CheckPrevRow, const QString& Text);

    // ---- editor texts of a column ----
    QString GetEditMask(int ACol, int ARow) override;
    QString GetEditText(int ACol, int ARow) override;

    // ---- painting events ----
    TDrawColumnEhCellEvent OnDrawColumnCell;
    TDrawDataCellEvent OnDrawDataCell;
    TDBGridEhAdvDrawColumnDataEvent OnAdvDrawDataCell;
    TGetFooterParamsEventEh OnGetFooterParams;
    TDrawFooterCellEventEh OnDrawFooterCell;
    Delegate<void(TObject* Sender, TColumnEh* Column, TFont* AFont, TColor& Background, TSortMarkerEh& SortMarker,
                  bool IsDown)>
        OnGetBtnParams;

    // ---- shared decisions of fixed cells ----
    bool CellHave3DFrame(int ACol, int ARow, TGridDrawState State, const TRect& ARect) override;
    TGridCellFillStyleEh GetFixedCellFillStyle() override;
    virtual bool CellDrawnByThemes(int ACol, int ARow, bool The3DRect, TCellAreaTypeEh CellType,
                                   TGridDrawState AState, int DataRow, int DataCol);
    virtual bool HighlightNonDataCellColor(int ACol, int ARow, TFont* AFont, TColor& AColor, bool CellMultiSelected,
                                           TGridDrawState AState, TCellAreaTypeEh CellType, int DataRow,
                                           int DataCol);
    // The height of a title-tree node's subtree as its captions need it.
    virtual int CalcHeadTreeHeights(class THeadTreeNode* Node);

    // ---- data cells ----
    bool CheckFillDataCell(TGridCoord Cell, TGridCoord AreaCell, TAxisBarEh* Column, const TRect& AreaRect,
                           TAxisColCellParamsEh* Params) override;
    bool HighlightDataCellColor(int DataCol, int DataRow, const QString& Value, TGridDrawState State, TColor& AColor,
                                TFont* AFont) override;
    int GetEditButtonTransparency(int ACol, int ARow, TAxisColCellParamsEh* Params, const TRect& ARect) override;
    virtual bool IsCurrentRowSelectionVisible();
    virtual bool IsThemedSelectionDataCell(int ACol, int ARow, TGridDrawState State);
    virtual void DrawThemedSelectionCell(int ACol, int ARow, bool RowSelect, TGridDrawState State,
                                         const TRect& ARect);
    void EditingChanged() override;

protected:
    void DrawCellContent(int ACol, int ARow, TGridDrawState State, const TRect& ARect) override;
    void DrawEmptySpace(int ACol, int ARow, const TRect& ARect) override;
    // An application event called while painting freed or rebuilt what the paint holds (the
    // table, its source or fields, the columns): the paint ends here and comes again.
    void StopPaintIfDataWent(uint32_t Stamp);
    virtual void DrawDataCell(int ACol, int ARow, TGridDrawState AState, const TRect& ARect, int DataRow,
                              int DataCol);
    virtual void DoDrawColumnCell(const TRect& Rect, int DataCol, TColumnEh* Column, TGridDrawState State);
    virtual void DoDrawDataCell(const TRect& Rect, TField* Field, TGridDrawState State);

    // ---- title area, indicator and footer cells ----
    virtual void DrawTitleAreaCell(int ACol, int ARow, TGridDrawState AState, const TRect& ARect, int DataRow,
                                   int DataCol);
    virtual void DrawTitleCell(TColumnEh* Column, const TRect& ARect, struct TDBGirdDrawTitleStateEh& DrawState,
                               TGridDrawState AState);
    // The multi-line title's group captions above a leaf cell whose caption starts at LeafRect.
    void DrawTitleGroupCaptions(class THeadTreeNode* Leaf, TColumnEh* Column, const TRect& LeafRect,
                                const struct TDBGirdDrawTitleStateEh& LeafState, TGridDrawState AState);
    // Returns whether the cell was drawn highlighted (also in Highlight).
    virtual bool DrawSubTitleRowCell(int ACol, int ARow, bool& Highlight, TGridDrawState AState, const TRect& ARect,
                                     TCellAreaTypeEh CellType, int DataRow, int DataCol);
    virtual void DrawIndicatorCell(int ACol, int ARow, TGridDrawState AState, const TRect& ARect, int DataRow,
                                   int DataCol);
    virtual void DrawIndicatorGlyph(const TRect& ARect, int GlyphKind, int OffsetX, int OffsetY);
    // The background of an indicator-column cell in Color: themed, gradient or plain by the
    // indicator's fill style, with its 3-D frame.
    void DrawIndicatorBackground(int ACol, int ARow, TGridDrawState AState, const TRect& ARect,
                                 TCellAreaTypeEh CellType, int DataRow, int DataCol, TColor Color, bool Selected,
                                 bool Pressed);
    virtual void DrawIndicatorDropDownSign(const TRect& ARect, bool Highlighted);
    virtual void DrawTitleFilterMark(const TRect& ARect, bool Highlighted);
    virtual void DrawFooterCell(int ACol, int ARow, TGridDrawState AState, const TRect& ARect, int FooterRow,
                                int DataCol);

    // The cell's 3-D frame and themed fill as the data cell painter decides them.
    bool DataCellHas3DFrame(int ACol, int ARow, TGridDrawState State);
    // Whether the column's edit buttons show in this cell.
    bool EditButtonsShownInCell(TColumnEh* Column, int ACol, int ARow);
    // The grid's cell parameters are of the data grid's own class.
    TAxisColCellParamsEh* CreateColCellParams() override;
    TColCellParamsEh* DataCellParams();
    // The text of a data cell of the current record after the cell-parameter events, as it is
    // painted; Font is the one the events may change.
    QString ShownDataCellText(TColumnEh* Column, TFont* Font);
    // EventsSee: an event is handed the parameters, so all of them are filled.
    void FillDataCellTextParams(TColumnEh* Column, TColCellParamsEh* Params, TFont* Font, TColor Background,
                                TGridDrawState State, const QString& Text, bool EventsSee);

    TDBGridEhStyle* ActualStyle() const;
    // The column shown in a data column (nullptr outside the columns).
    TColumnEh* PaintedColumn(int DataCol) const;
    TCellAreaTypeEh CellAreaType(int ACol, int ARow, int& DataCol, int& DataRow);

    // The grid row whose indicator glyph was drawn last (-1: none).
    int FSelRow = -1;
    // What the data cell painter hands from DrawDataCell to the default painting of the cell.
    TRect FDataCellRect;
    // ==== end of data cell, title, indicator and fixed-cell painting ====

    // ==== grid lines, right-to-left mapping and tree elements ====
    friend class TDBGridEhStyle;

public:
    // Which lines of a cell are drawn and in which colour, by the area the cell lies in.
    void GetGridLineParams(int ACol, int ARow, TGridCellBorderTypeEh BorderType, bool& Visible, TColor& Color,
                           bool& Extend) override;
    // Text with its found parts highlighted, and an image of a list, kept unmirrored in a
    // right-to-left grid; RightToLeftColumn swaps the alignment for a column that reads
    // right to left.
    void WriteTextHighlightedRTL(TCanvas* ACanvas, const TRect& ARect, int HorzMargin, int TopOffset,
                                 const QString& Text, TAlignment Alignment, bool CenterVert, bool MultyL,
                                 const QString& SearchText, bool IgnoreCase, TColor HighlightColor,
                                 bool RightToLeftColumn);
    void DrawImageRTL(TCustomImageList* ImageList, TBitmap* Bitmap, TCanvas* ACanvas, const TRect& ARect,
                      int ImageIndex, int Offset, TAlignment Alignment, const TRect& VisibleRect);
    // The tree elements at the left of a data cell of a table shown as a tree.
    virtual void DrawCellTreeElements(int DataCol, int DataRow, bool The3DRect, const TRect& ARect,
                                      TGridDrawState AState);
    // The element row of the node being read; LinesOnly continues the lines of the node below
    // the row (the detail area), DrawRowLines paints over the row line under the elements.
    void DrawTreeElements(TCanvas* ACanvas, const TRect& ARect, bool LinesOnly, bool DrawRowLines);
    void PaintBorder(HDC WindowDC) override;
    // ==== end of grid lines, right-to-left mapping and tree elements ====

    // ==== parameter objects ====
public:
    // The parameter objects are made with the grid (below) and freed with it; writing one
    // assigns into it. The line parameters and the background come from the base grid's
    // factories, overridden here.
    TDBGridTitleParamsEh* TitleParams() const { return FTitleParams.get(); }
    void SetTitleParams(TDBGridTitleParamsEh* Value) { FTitleParams->Assign(Value); }
    TDBGridIndicatorParamsEh* IndicatorParams() const { return FIndicatorParams.get(); }
    void SetIndicatorParams(TDBGridIndicatorParamsEh* Value) { FIndicatorParams->Assign(Value); }
    TDBGridFooterParamsEh* FooterParams() const { return FFooterParams.get(); }
    void SetFooterParams(TDBGridFooterParamsEh* Value) { FFooterParams->Assign(Value); }
    TGridTreeViewParamsEh* TreeViewParams() const { return FTreeViewParams.get(); }
    void SetTreeViewParams(TGridTreeViewParamsEh* Value) { FTreeViewParams->Assign(Value); }
    TGridEmptyDataInfoEh* EmptyDataInfo() const { return FEmptyDataInfo.get(); }
    void SetEmptyDataInfo(TGridEmptyDataInfoEh* Value) { FEmptyDataInfo->Assign(Value); }
    TDBGridEhIndicatorTitle* IndicatorTitle() const { return FIndicatorTitle.get(); }
    void SetIndicatorTitle(TDBGridEhIndicatorTitle* Value) { FIndicatorTitle->Assign(Value); }
    TDBGridLineParamsEh* GridLineParams() const;
    void SetGridLineParams(TDBGridLineParamsEh* Value);
    TDBGridBackgroundDataEh* BackgroundData() const;
    void SetBackgroundData(TDBGridBackgroundDataEh* Value);

    // Views of the parameter objects' settings.
    TFont* FooterFont() const;
    void SetFooterFont(TFont* Value);
    TColor FooterColor() const;
    void SetFooterColor(TColor Value);
    TCustomImageList* TitleImages() const;
    void SetTitleImages(TCustomImageList* Value);
    bool UseMultiTitle() const;
    void SetUseMultiTitle(bool Value);
    int VTitleMargin() const;
    void SetVTitleMargin(int Value);
    int TitleHeight() const;
    void SetTitleHeight(int Value);
    int TitleLines() const;
    void SetTitleLines(int Value);
    // The title font is TitleParams.Font; setting it relayouts when titles are shown.
    void SetTitleFont(TFont* Value) override;
    TFont* GetTitleFont() override;

    TGridLineColorsEh* CreateGridLineColors() override;
    TGridBackgroundDataEh* CreateBackgroundData() override;

private:
    std::unique_ptr<TDBGridTitleParamsEh> FTitleParams{new TDBGridTitleParamsEh(this)};
    std::unique_ptr<TDBGridIndicatorParamsEh> FIndicatorParams{new TDBGridIndicatorParamsEh(this)};
    std::unique_ptr<TDBGridFooterParamsEh> FFooterParams{new TDBGridFooterParamsEh(this)};
    std::unique_ptr<TGridEmptyDataInfoEh> FEmptyDataInfo{new TGridEmptyDataInfoEh(this)};
    std::unique_ptr<TDBGridEhIndicatorTitle> FIndicatorTitle{new TDBGridEhIndicatorTitle(this)};
    std::unique_ptr<TGridTreeViewParamsEh> FTreeViewParams{new TGridTreeViewParamsEh(this)};
    // ==== end of parameter objects ====

    // ==== footer values, footer drawing and sum list ====
public:
    // The sum list is made with the grid and freed with it; writing it assigns into it.
    TDBGridEhSumList* SumList() const { return FSumList.get(); }
    void SetSumList(TDBGridEhSumList* Value);
    // The text of footer row Row (0-based) of Column.
    virtual void GetFooterValue(int Row, TColumnEh* Column, QString& Text);
    // The text of a sum or count footer for a total (raw x 10000), formatted by the type of the
    // field it sums; false, with an empty text, for a sum without a field of a summed type.
    bool FooterTotalText(int Row, TColumnEh* Column, Currency Total, QString& Text);
    // The default painting of one footer cell, for OnDrawFooterCell handlers.
    void DefaultDrawFooterCell(const TRect& Rect, int DataCol, int Row, TColumnEh* Column, TGridDrawState State);
    virtual void GetFooterParams(int DataCol, int Row, TColumnEh* Column, TFont* AFont, TColor& Background,
                                 TAlignment& Alignment, TGridDrawState State, QString& Text);
    void InvalidateFooter();
    void InvalidateTitle();

    // Whether the clipboard and delete operations are available now.
    bool CheckCopyAction();
    bool CheckCutAction();
    bool CheckPasteAction();
    bool CheckDeleteAction();
    bool CheckSelectAllAction();
    // The edit actions as the keys and the indicator title's menu offer them: possible now and
    // allowed by EditActions (the clipboard and delete ones only once the export unit started).
    bool EditActionEnabled(TGridEditActionEh Action);
    // Runs the action on the grid's selection when it is enabled; answers whether it ran.
    bool ExecuteEditAction(TGridEditActionEh Action);
    TGridEditActionsEh EditActions() const { return FEditActions; }
    void SetEditActions(TGridEditActionsEh Value) { FEditActions = Value; }

    TNotifyEvent OnSumListRecalcAll;
    TNotifyEvent OnSumListAfterRecalcAll;

protected:
    void SumListChanged(TObject* Sender);
    void SumListRecalcAll(TObject* Sender);
    void SumListAfterRecalcAll(TObject* Sender);
    // The dataset of the data source, or nullptr, handed to the sum list.
    void UpdateSumListDataSet();

private:
    std::unique_ptr<TDBGridEhSumList> FSumList;
    TGridEditActionsEh FEditActions;
    // ==== end of footer values, footer drawing and sum list ====

    // ==== selection and mouse ====
public:
    // ---- selection ----
    // The selected records (the rows store of Selection).
    TBookmarkListEh* SelectedRows() const { return FBookmarks; }
    TDBGridEhSelection* Selection() const { return FSelection; }
    TDBGridEhAllowedSelections AllowedSelections() const { return FAllowedSelections; }
    void SetAllowedSelections(TDBGridEhAllowedSelections Value);
    // gstNon always; another kind only with dgMultiSelect and the kind allowed; rectangles and
    // columns only without dgRowSelect.
    bool SelectionAllowed(TDBGridEhSelectionType Kind);
    // Whether records may be selected: multi-select with gstRecordBookmarks allowed.
    bool RecordsSelectable() { return SelectionAllowed(gstRecordBookmarks); }
    // Whether a cell (fixed cells included) belongs to the selection.
    bool CellMultiSelected(int ACol, int ARow, const TBookmark& RowBookmark, int DataCol);
    // Asks "Delete record?" or "Delete all selected records?" with dgConfirmDelete.
    bool ConfirmDelete();
    void ResetSelection();
    void ClearSelectionOnClick();
    // Selection info of the scroll-bar panels, then OnSelectionChanged.
    virtual void SelectionChangedNotify();
    bool AutoDrag() const { return FAutoDrag; }
    void SetAutoDrag(bool Value) { FAutoDrag = Value; }
    // Grid column of a shown column (-1 when hidden); repaints that column.
    int GridColumnOf(TColumnEh* Column) const;
    void InvalidateColumnEh(TColumnEh* Column);
    // Row of a record among the shown group rows; a record of a collapsed group stands on the
    // row of its closest shown group. -1 when there is none.
    int GroupRowOfBookmark(const TBookmark& Bookmark);
    // Data rows of two bookmarks (top <= bottom in bookmark order): positions in the in-memory
    // table's view (among the shown group rows in either order, when grouping is shown), else
    // the first buffered row at or after Top and the last at or before Bottom.
    // Clamp maps a top before the buffer to row 0, one not found to the buffer's row count, and a
    // bottom after the buffer to the last visible data row.
    bool DataRowRangeOf(const TBookmark& TopBookmark, const TBookmark& BottomBookmark, int& Top, int& Bottom,
                        bool Clamp);
    // Client rectangle of a cell range given by data columns and bookmarks, in either order.
    TRect DataRangeScreenRect(int DataCol1, int DataCol2, const TBookmark& Row1, const TBookmark& Row2);
    // The records the grid shows from the row of one bookmark to the row of the other, top to
    // bottom as shown: while group rows are shown the record rows between the two rows on screen
    // (group rows and records of collapsed groups are not shown ones), otherwise the table's
    // records from the earlier bookmark to the later. Visit gets each record's bookmark and its row
    // in the in-memory table's view (-1 without one); it returns false to stop. The dataset's
    // position is kept.
    void ForEachShownRecord(const TBookmark& Row1, const TBookmark& Row2,
                            const std::function<bool(const TBookmark&, int)>& Visit);

    // ---- mouse ----
    // Sorting after a change of the sort markers: OnSortMarkingChanged, else DefaultApplySorting.
    virtual void ApplySortMarking();
    // Ctrl was held at the last title click: the sorting waits for Ctrl to be released.
    bool SortMarking() const { return FSortMarking; }
    // Makes a column current; Step skips invisible columns in its direction; ExtendRect
    // stretches a cell rectangle to the new current cell.
    void ChangeSelectedIndex(int Value, int Step, bool ExtendRect);
    int GetSelectedIndex() override;
    // Writing the current column is ChangeSelectedIndex (Value, 0, false).
    void SetSelectedIndex(int Value) override;
    virtual bool CellTreeElementMouseDown(int X, int Y, bool TestOnly);
    // A press on a group row (Node is a TGroupDataTreeNodeEh).
    virtual void DataGroupRowMouseDown(TMouseButton Button, TShiftState Shift, TObject* Node, int X, int Y);
    // -1 none, 0 the main or filter button, n >= 1 the nth edit button.
    int EditButtonIndexAt(int ACol, int ARow, int InCellY, int InCellX, TColumnEh* Column);
    // The title click of a tracked title: OnTitleBtnClick and the sort-marker step; Ctrl marks
    // one more column and leaves the sorting until Ctrl is released.
    virtual void DoTitleBtnClick(int ACol);
    void TitleButtonClicked(int ACol, TShiftState Shift);
    bool Tracking() const { return FTracking; }
    bool TitlePressed() const { return FPressed; }
    int PressedCol() const { return FPressedCol; }
    int PressedDataCol() const { return FPressedDataCol; }
    // Timers of mouse drags, each on its own id (the base grid's moving and selecting keep 1,
    // the incremental search 2). The interval is -1 while the timer is off.
    enum : unsigned { AutoScrollTimerId = 3, RowMovingTimerId = 4, RowPanelMoveTimerId = 5 };
    int MouseTimerInterval(unsigned Id) const;
    // The cursor the grid shows over a client point while no drag runs (crDefault: the
    // base grid's).
    TCursor MouseCursorAt(int X, int Y);

    TNotifyEvent OnSortMarkingChanged;

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyUp(Word& Key, TShiftState Shift) override;
    bool CanCellDblClick(TGridCoord Cell, TMouseButton Button, TPoint CellPos, TPoint GridPos,
                         TShiftState Shift) override;
    // A cell click the grid's own event left unprocessed goes on to the grid's center.
    void DefaultCellMouseClick(TGridCoord Cell, TMouseButton Button, TShiftState Shift, const TRect& ACellRect,
                               TPoint GridMousePos, TPoint CellMousePos) override;
    // The cells that follow the mouse: any with dghHotTrack; else the titles that hold filter
    // buttons and the indicator.
    bool CellHotTrackable(int ACol, int ARow) override;
    // Rows lit by the mouse repaint as it moves, and title filter buttons shown only near the
    // mouse come and go.
    void UpdateHotTrack(int X, int Y) override;
    void CancelGridState() override;
    // Ends title, data and indicator tracking and releases the capture.
    void CancelTracking();
    // Recomputes whether the tracked title is drawn pressed.
    void TrackTitleButton(int X, int Y);
    // The point lies on the tracked title (row 0, the pressed column or panel place).
    bool TitlePressedAt(int X, int Y);
    // The current record's bookmark (empty without one).
    TBookmark CurrentBookmarkEh();
    // A press's move to the grid row ARow: to the record shown there when pressed, wherever the
    // post of the record left moves it. False when that record is gone.
    bool MoveToPressedRow(int ARow);
    // The current row is a record's, as every row is without group rows.
    bool CurrentRowIsRecordEh();
    // The record a check box press made current is still the current one.
    bool PressedRecordCurrent();
    // Moves by Distance rows: along the group rows while grouping shows them, else records.
    int RowsMoveBy(int Distance);
    // Moves the cursor by Distance records; with Select the records passed take the selection
    // anchor's state, and records left on the way back to the anchor lose it.
    void ExtendRowSelectionBy(int Distance, bool Select);
    // A move with Shift: a block of cells grows to the row reached where the grid allows blocks,
    // otherwise the records on the way are selected.
    void ExtendSelectionBy(int Distance);
    void StartMouseTimer(unsigned Id, int Interval);
    void StopMouseTimer(unsigned Id);
    // A tick of one of the drag timers; false for other ids.
    bool MouseTimerTick(unsigned Id);
    // Where the mouse pointer is, in client coordinates.
    TPoint CursorClientPos();
    // The title's bottom strip where a press selects columns.
    bool IsColumnSelectionPos(int X, int Y);

private:
    friend class TDBGridEhSelection;
    friend class TBookmarkListEh;
    friend class TDBGridEhSelectionRect;
    friend class TDBGridEhSelectionCols;

    TBookmarkListEh* FBookmarks = nullptr;
    TDBGridEhSelection* FSelection = nullptr;
    TDBGridEhAllowedSelections FAllowedSelections = DBGridEhAllSelections;
    bool FAutoDrag = false;

    bool FTracking = false;
    bool FPressed = false;
    bool FDataTracking = false;
    bool FIndicatorPressed = false;
    bool FSelecting = false;
    bool FAntiSelection = false;
    TBookmark FSelectionAnchor;
    bool FSelectionAnchorSelected = false;
    bool FSelectedCellPressed = false;
    // Where the pressed cell lay when pressed: the pointer stays on it while a post moves rows
    // under it.
    TRect FPressedRect;
    bool FCellTreeElementMouseDown = false;
    // The record a press on a check box or key image cell made current: its release steps that
    // record's value only.
    TBookmark FPressedCellRecord;
    bool FPressedCellEditing = false;
    bool FSortMarking = false;
    bool FInColExit = false;
    TShiftState FStartShiftState;
    TShiftState FMouseShift;
    TRect FTrackingStateRect;
    int FMouseTimerIntervals[3] = {-1, -1, -1};
    // ==== end of selection and mouse ====

    // ==== grouping in the grid ====
public:
    // ---- settings and state ----
    TDBGridEhDataGroupsEh* DataGrouping() const { return FDataGrouping.get(); }
    // Assigns Active, the levels and GroupPanelVisible.
    void SetDataGrouping(TDBGridEhDataGroupsEh* Value);
    // Grouping works and has at least one active level: rows are the group tree's flat list.
    bool GroupingRowsShown();
    // The tree node of the grid's current row.
    TGroupDataTreeNodeEh* CurGroupDataNode() const { return FCurGroupDataNode; }
    // The tree node of a data row (nullptr outside the flat list).
    TGroupDataTreeNodeEh* GroupDataNodeOfRow(int DataRow);
    // The group indent in front of the first visible column, and that column.
    int ExtraFirstColumnWidth() const { return FExtraFirstColumnWidth; }
    // What the first visible column's cell holds before the column's own width: the group
    // indent and the detail glyph's strip.
    int FirstColumnLeadWidth() const { return FExtraFirstColumnWidth + RowDetailGlyphAreaWidth(); }
    TColumnEh* FirstVisibleColumn();
    TGroupRowParamsEh* GroupRowParams() const { return FGroupRowParams.get(); }
    TGroupFooterParamsEh* GroupFooterParams() const { return FGroupFooterParams.get(); }

    // ---- group panel ----
    void GroupPanelChanged();
    void LayoutGroupPanel();
    // The panel's height in the grid's top area (0 when not shown).
    int GroupPanelHeight();
    virtual void DrawGroupPanelLevel(const TRect& ARect, TDBGridEhDataGroupLevelEh* Level);
    // Returns whether the press was on a level box.
    bool GroupPanelMouseDown(int X, int Y);
    void StartGroupPanelLevelMoving(int X, int Y);
    void GroupPanelMouseMove(int X, int Y);
    void EndGroupPanelMoving(bool Accept, int X, int Y);
    void GroupPanelTitleMouseUp(int X, int Y);
    // The active-level index a drop at X lands on, and where the insertion mark goes.
    int GetGroupPanelDropPos(int X, TPoint& MarkPos, int& MarkHeight);
    // A column title dragged onto the panel starts a drop of that column (-1 for a level box).
    void StartGroupPanelColumnMoving(int DataCol, int X, int Y);
    // The column whose title is carried over the panel, nullptr when none is or it has gone.
    TColumnEh* GroupPanelMovingColumn();
    // A level box dropped on the column titles: the level goes, its column shows again.
    void DropGroupLevelOnTitles(int ActiveLevelIndex);
    // Whether a client point lies on the group panel.
    bool InGroupPanel(int X, int Y);
    // The group row under a point and whether the point is on its expand box.
    TGroupDataTreeNodeEh* GroupRowAt(int X, int Y, bool& OnExpandBox);
    // The whole cell a group row's band starts in (the first data column's, or the frozen
    // area's), where the columns are scrolled to: the band's leading edge for painting and mouse.
    TRect GroupRowBandLeadCell(int ARow);
    // Expands a collapsed group row or collapses an expanded one, keeping the current row.
    void ToggleGroupNodeExpanded(TGroupDataTreeNodeEh* Node);
    int PressedDataGroupLevelIdx() const { return FPressedDataGroupLevelIdx; }
    int GroupDataMovingIndex() const { return FGroupDataMovingIndex; }

    // ---- group rows and group footers ----
    virtual void DrawGroupDataCell(int ACol, int ARow, TGroupDataTreeNodeEh* Node, TGridDrawState AState,
                                   const TRect& ARect);
    virtual void DrawDataCellGroupIndent(int DataRow, TGroupDataTreeNodeEh* Node, const TRect& ARect);
    // The indent over part of a record's row; the lines that close the row only where it ends.
    void DrawGroupIndentPart(int DataRow, TGroupDataTreeNodeEh* Node, const TRect& ARect, bool RowEnds);
    virtual void DrawGroupFooterCell(int ACol, int ARow, int DataCol, TGroupDataTreeNodeEh* Node,
                                     TGridDrawState AState, const TRect& ARect);
    virtual void DrawGroupFooterIndent(int DataRow, TGroupDataTreeNodeEh* Node, const TRect& ARect);
    virtual bool HighlightGroupDataCellColor(int DataCol, int DataRow, TFont* AFont, TColor& AColor,
                                             TGridDrawState& State, const QString& Text);
    virtual int CalcDataGroupNodeRowHeight(TGroupDataTreeNodeEh* Node);
    int GroupLevelRowHeight(TGridDataGroupLevelEh* Level);
    int GroupFooterRowHeight(TGridDataGroupFooterEh* Footer);
    // The height of a row of the footer area, whole-data group footers first.
    int FooterRowHeight(int FooterRow);

    // ---- current row and dataset position ----
    void SetCurGroupDataNode(TGroupDataTreeNodeEh* Node, bool ShowCell);
    void SelectDataGroupNodeOrParent(TGroupDataTreeNodeEh* Node);
    void SelectDataGroupNodeByViewNo(int ViewNo, bool ShowAll);
    void SyncDataSetToGroupNode();
    int DataGroupMoveBy(int Distance, bool AllowAppend);
    bool CurGroupDataListBof() const { return FCurGroupDataListBof; }
    bool CurGroupDataListEof() const { return FCurGroupDataListEof; }

    // ---- what the grouping's tree asks of the grid ----
    // The flat list was rebuilt: rows, heights and the current row follow.
    void GroupingFlatListChanged();
    void UpdateExtraFirstColumnWidth();
    // Around a dataset move the tree makes: the grid does not reposition meanwhile, then
    // selects the node of the dataset's record.
    bool BeginGroupDataSetMove();
    void EndGroupDataSetMove();

    // ---- keys ----
    virtual void GroupRowKeyDown(Word& Key, TShiftState Shift);
    virtual void GroupFooterKeyDown(Word& Key, TShiftState Shift);
    void DataInsert();
    void DataAppend();

    // ---- events ----
    TDBGridEhNotifyEvent OnActiveGroupingStructChanged;
    TDBGridEhDataGroupGetGroupRowTextEvent OnDataGroupGetRowText;
    TDBGridEhDataGroupGetGroupRowParamsEvent OnDataGroupGetRowParams;
    TDBGridEhDataGroupGetGroupFooterParamsEvent OnDataGroupGetFooterParams;
    TGridDataGroupFooterItemAggregateValueEvent OnDataGroupFooterAggregateValue;
    TGridDataGroupFooterItemFinalizeValueEvent OnDataGroupFooterFinalizeValue;
    TGridDataGroupFooterItemToDisplayTextEvent OnDataGroupFooterToDisplayText;

protected:
    void KeyDown(Word& Key, TShiftState Shift) override;
    void DrawTopOutBoundary(const TRect& ARect) override;
    // The tree follows a row event of the table; answers whether the grid's rows were handled.
    bool GroupingMTEventReceived(int RowNum, TMTViewEventTypeEh Event);
    // A row notice on the rows of an ungrouped grid.
    void ApplyFlatRowNotice(int RowNum, TMTViewEventTypeEh Event, int OldRowNum);
    // The table went (freed, unbound or closed): its record nodes go, then the groups left empty.
    void GroupingTableGone();
    // The node of the record the dataset inserts, while grouped rows show it.
    TGroupDataTreeNodeEh* InsertingRecordNode();
    // The flat row of the current record when it is a new record the dataset inserts into a
    // group it shares; -1 otherwise.
    int DroppedInsertRow();
    // Row count, heights and current row from the flat list.
    void GroupingUpdateRowCount();
    void GroupingUpdateRowHeights();
    std::vector<int> GroupRowHeightsKey();
    void GroupingUpdateActiveRow();

    std::unique_ptr<TDBGridEhDataGroupsEh> FDataGrouping;
    std::unique_ptr<TGroupRowParamsEh> FGroupRowParams;
    std::unique_ptr<TGroupFooterParamsEh> FGroupFooterParams;
    TGroupDataTreeNodeEh* FCurGroupDataNode = nullptr;
    bool FCurGroupDataListBof = false;
    bool FCurGroupDataListEof = false;
    std::vector<TGroupDataTreeNodeEh*> FDrawnGroupList;
    int FExtraFirstColumnWidth = 0;
    int FPressedDataGroupLevelIdx = -1;
    int FGroupDataMovingIndex = -1;
    // The level whose box is carried: levels may come and go before it is let go.
    TGridDataGroupLevelEh* FGroupDataMovingLevel = nullptr;
    // The ID of the column whose title is carried: columns may move, go or be made anew
    // before it is let go.
    int FGroupPanelMovingColumnID = -1;
    bool FGroupPanelPressed = false;
    // While above zero the flat list may change under the grid: the rows follow once at the end.
    int FGroupingBatch = 0;
    bool FGroupRowsDirty = false;
    // The key of the last full walk of group row heights (empty when none holds) and the levels
    // and footers that walk met.
    std::vector<int> FGroupRowHeightsKey;
    std::vector<TGridDataGroupLevelEh*> FGroupRowHeightLevels;
    std::vector<TGridDataGroupFooterEh*> FGroupRowHeightFooters;
    // Counts resets of every row to the standard height.
    int FRowHeightResets = 0;
    // Index of the current node in the flat list (-1 when it is not a row), found without
    // touching the node, which a tree change may have freed.
    int CurGroupFlatIndex() const;
    void FollowGroupRows();
    // ==== end of grouping in the grid ====

    // ==== row detail panel and row panel ====
public:
    // ---- row detail panel ----
    TRowDetailPanelEh* RowDetailPanel() const { return FRowDetailPanel.get(); }
    // Copies Active.
    void SetRowDetailPanel(TRowDetailPanelEh* Value) { FRowDetailPanel->Assign(Value); }
    // The window under the current row, a child named "RowDetailData".
    TRowDetailPanelControlEh* RowDetailPanelControl() const { return FRowDetailControl; }
    // Places, sizes and shows or hides the window for the current row.
    void UpdateRowDetailPanelControl();
    // Whether the row being read has a detail panel (Active, then OnCheckRowHaveDetailPanel).
    bool RowHasDetailPanel();
    // Paints the glyph strip of a row; returns the width used.
    virtual int DrawRowDetailGlyph(int DataRow, const TRect& ARect, TGridDrawState State);
    // In the first visible column of a grid with the panel active: the glyph of a row that has
    // a panel, else an empty strip. Returns the width taken (0 elsewhere).
    int DrawRowDetailStrip(int DataRow, const TRect& ARect, TGridDrawState State);
    // Under the current row's data, while its panel is open: the grid's colour, and the group
    // indent going on down in the cell that has one; the cell keeps the data part (ARect is cut
    // to it).
    void DrawRowDetailArea(int ACol, TRect& ARect);
    // A press in the glyph strip of a data row that has a panel.
    virtual bool IsRowDetailGlyphClick(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual bool IsPointInRowDetailGlyph(int X, int Y);
    // Moves the cursor; an open panel that refuses to close keeps it (0 returned).
    int MoveBy(int Distance);
    // Extra width of the first visible column for the glyph strip (0 while inactive).
    int RowDetailGlyphAreaWidth() const;
    // The height the current row grows by while its panel is open.
    int RowDetailPanelExtraHeight(int DataRow);
    // The panel closes when the current record changed or the dataset became empty.
    void CheckRowDetailPanelRecord();
    // Closes an open panel (the close handlers may refuse).
    void HideRowDetailPanel();
    // Moves the focus into the open panel (its ActiveControl, else its first tab stop).
    bool FocusRowDetailPanel();
    // A press on the glyph strip: the pressed row becomes current and its panel opens or
    // closes. Returns whether the press was on the strip (the press is then handled).
    bool RowDetailGlyphMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    // The panel's keys on a record row: numpad * toggles, + opens, - closes; Ctrl+Down opens
    // and moves the focus in; Down moves the focus into an open panel. Clears a handled key.
    void RowDetailPanelKeyDown(Word& Key, TShiftState Shift);

    Delegate<void(TCustomDBGridEh* Sender, bool& CanShow)> OnRowDetailPanelShow;
    Delegate<void(TCustomDBGridEh* Sender, bool& CanHide)> OnRowDetailPanelHide;
    Delegate<void(TCustomDBGridEh* Sender, bool& RowHaveDetailPanel)> OnCheckRowHaveDetailPanel;

    // ---- row panel mode ----
    TGridRowPanelEh* RowPanel() const { return FRowPanel.get(); }
    // Copies Active; no object while loading switches the mode on.
    void SetRowPanel(TGridRowPanelEh* Value);
    bool RowPanelActive() const { return FRowPanel && FRowPanel->Active(); }
    int OriginCol() const { return Col(); }
    void SetOriginCol(int Value) { SetCol(Value); }
    // Height of one line of the panel (the title font's "Wg" plus margins).
    virtual int InRowPanelLineHeight();
    int RowPanelMasterCellWidth() const { return FMasterCellWidth; }
    int RowPanelMasterCellHeight() const { return FMasterCellHeight; }
    void SetRowPanelMasterCellSize(int Width, int Height);
    TColumnEh* GetColumnInRowPanelAtPos(TPoint Pos, bool IsTitleCell);
    TColumnEh* GetCellRectInRowPanelAtPos(TPoint Pos, TRect& CellRect, bool IncludeLines);
    virtual void DrawRowPanelTitleCell(int ACol, int ARow, TGridDrawState AState, const TRect& ARect);
    virtual void DrawRowPanelDataCell(int ACol, int ARow, TGridDrawState AState, const TRect& ARect, int DataRow);
    virtual void DrawRowPanelFooterCell(int ACol, int ARow, TGridDrawState AState, const TRect& ARect, int FooterRow);
    // The layout's part in row panel mode: places the columns and sorts them by their places;
    // then the rows, titles and footers take the panel's height.
    void LayoutRowPanelColumns();
    // Fitted columns: the places are scaled to the client width.
    void FitRowPanelColumns();
    void ApplyRowPanelHeights();
    // Lines under and after a column's place in a panel cell.
    void DrawRowPanelPlaceLines(const TRect& Cell, const TRect& Place, TColor Color);
    // The drawing state of one column in a panel: the keyboard's column of the current row is
    // the selected one.
    TGridDrawState RowPanelColumnState(TColumnEh* Column, bool CurrentRow, TGridDrawState AState);
    // The column under the keyboard inside the panel; setting it brings its cell into view.
    int InRowPanelCol() const { return FInRowPanelCol; }
    void SetInRowPanelCol(int Value);
    // Scrolls horizontally so that the column's data cell is in view.
    void ScrollRowPanelColumnIntoView(int ColumnIndex);
    // ---- row panel mode: moving and sizing columns with the mouse ----
    // A title dragged past the threshold: the column follows the mouse in a drag box; the move
    // mark shows where it will land (after the target column, on the target line).
    void BeginRowPanelColumnMoving(TShiftState Shift, int X, int ColumnIndex, int Y);
    void BeginRowPanelColumnMovingAt(TShiftState Shift, int X, const TRect& Rect, int ColumnIndex, int Y);
    // ByTimer: a tick while the mouse rests outside the grid scrolls on.
    void TrackRowPanelColumnMoving(TShiftState Shift, int X, int Y, bool ByTimer = false);
    void EndRowPanelColumnMoving(bool Accept);
    void DrawRowPanelMoveMark(bool Show);
    // Widens the column up to the next column on its lines, or to the panel's right edge.
    void RowPanelFitColumnWidth(int ColumnIndex);
    bool RowPanelColumnMoving() const { return FRowPanelDragColumn >= 0; }
    // Column after which the dragged one goes (-1 before the first) and its line.
    int RowPanelMoveTarget() const { return FToMoveColumnIndex; }
    int RowPanelMoveTargetLine() const { return FToMoveInRowLinePos; }
    // Client rectangle of a column's place in the panel cell of a grid row (the title place on
    // title rows, the data place elsewhere).
    TRect RowPanelPlaceRect(TColumnEh* Column, int ARow);
    // In a row panel a picture column's buttons stand over its place in the panel.
    void UpdateEditButtonsBox() override;

protected:
    // The panel cell scrolls by pixels.
    bool HorzSmoothStep() override;
    // In a row panel the editor sits on the place of the panel column under the keyboard.
    TRect GetEditRect(int ACol, int ARow) override;
    // The detail window belongs to the grid; the controls on it to the form.
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
    void ReadState(TReader* Reader) override;
    // Re-places the panel's window after the grid's layout.
    void RowDetailPanelLayoutChanged();
    // After the group rows were built again: the panel goes with its record's row, or closes
    // when the current row is no longer that record.
    void FollowRowDetailPanel();
    // The panel's title borders: within 3 pixels of a place's right edge sizes its width, of its
    // bottom its height. Index is the column's.
    bool RowPanelSizingState(int X, int Y, TGridStateEh& State, int& Index, int& Pos, int& Ofs);
    // A press on a title of the panel: sizing, the title button, or a column to drag.
    void RowPanelTitleMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    // The release that ends a sizing started on the panel's titles.
    void RowPanelSizingMouseUp(TGridStateEh State, TShiftState Shift, int X, int Y);
    // The column of the panel whose place lies under a client point of a panel cell.
    TColumnEh* RowPanelColumnAt(int X, int Y);

private:
    friend class TRowDetailPanelEh;
    friend class TGridRowPanelEh;
    std::unique_ptr<TRowDetailPanelEh> FRowDetailPanel{new TRowDetailPanelEh(this)};
    TRowDetailPanelControlEh* FRowDetailControl = nullptr;
    std::unique_ptr<TGridRowPanelEh> FRowPanel{new TGridRowPanelEh(this)};
    // The record the open panel belongs to.
    TBookmark FRowDetailBookmark;
    int FMasterCellWidth = 0;
    int FMasterCellHeight = 0;
    int FInRowPanelCol = 0;
    int FRowPanelDragColumn = -1;
    int FToMoveColumnIndex = -1;
    int FToMoveInRowLinePos = 0;
    TRect FDragCellRect;
    TPoint FTopLeftCellOffset;
    bool FRowPanelMoveMarkShown = false;
    // The press that started a sizing with Shift: the feedback spans the sized place only.
    TShiftState FRowPanelSizingShift;
    // ==== end of row detail panel and row panel ====

    // ==== keyboard, incremental search, editing conditions and cell editor ====
public:
    // Adds Text to the incremental search and looks for it from the current record; a
    // TimeOut below 0 keeps the search running until a key or a move ends it.
    void StartInplaceSearch(const QString& Text, int TimeOut, TLocateTextDirectionEh Direction);
    void StopInplaceSearch();
    bool InplaceSearching() const { return FInplaceSearching; }
    QString InplaceSearchText() const { return FInplaceSearchText; }
    int InplaceSearchTimeOut() const { return FInplaceSearchTimeOut; }
    bool InplaceSearchTimerActive() const { return FInplaceSearchTimerActive; }
    // The data column the incremental search matches in.
    TColumnEh* InplaceSearchColumn();
    QChar GetCompleteKeyPress() const { return FCompleteKeyPress; }
    // The records of the plain in-memory table whose stored text is what Column shows, read
    // without a record buffer; nullptr when the column's text takes more than that.
    TRecordsViewEh* StoredTextView(TColumnEh* Column);
    bool CanEditShow() override;
    bool CanEditModify() override;
    bool IsTabStopCol(int ACol) override;
    int ArrowStepCol(int ACol, int Step) override;
    // Room of the tree elements in the first column: 18 pixels per level of the row being read.
    int GetCellTreeElmentsAreaWidth() override;
    // Esc on a record without a pending cell text: the record's edit is cancelled.
    void CancelEditing() override;

protected:
    bool CanEditAxisBar(int Index) override;
    bool IsAlwaysShowEditor() override;
    TInplaceEdit* CreateEditor() override;
    // The sort markers of a column's drop-down list follow the titles'.
    TSortMarkerStyleEh GetSortMarkerStyle() override;
    // The focus frame is the grid style's choice.
    bool GetDrawFocusFrame() override;
    // A column's own grid column in the current row.
    void GetAxisBarCurrentCell(TAxisBarEh* Bar, int& ACol, int& ARow) override;
    void DoExit() override;
    void KeyPress(QChar& Key) override;
    void WMChar(TMessage& M) override;
    void WMTimer(TMessage& M) override;
    // The keys of a record row that the base grid's navigation does not know; clears the
    // handled key.
    void RecordKeyDown(Word& Key, TShiftState Shift);
    // Shortcuts and the keys of a running incremental search.
    void ShortcutKeyDown(Word& Key, TShiftState Shift);
    // The search panel's and the find dialog's short cuts, which group and footer rows take as
    // well; true (and the key cleared) when one was pressed.
    bool SearchPanelKeyDown(Word& Key, TShiftState Shift);
    bool FindDialogKeyDown(Word& Key, TShiftState Shift);
    // Tab and Shift+Tab over the editable columns, stepping to the next or previous record.
    void TabKeyDown(bool Back);
    // Down: an untouched inserted record is dropped (or kept at the end); at the end a new
    // record is appended where the grid allows it.
    void DownKeyDown(TShiftState Shift);
    void UpKeyDown(TShiftState Shift);
    // Shift on a record row of a grouped grid extends a selection of records along the rows.
    bool GroupedShiftExtends(TShiftState Shift);
    // The dataset, the grid and its allowed operations let the keys append a record.
    bool KeysMayAppend();
    // The current row is the last of the group rows shown.
    bool OnLastGroupRow();
    // A step along the group rows, extending the selection of records with Shift.
    void GroupRowsStepBy(int Distance, TShiftState Shift);
    // The dataset inserts a record that neither it nor the editor changed.
    bool InsertingUntouched();
    bool InsertingUntouchedAtEnd();
    // Grouped rows, and the dataset inserts a record before others that is its group's last row.
    bool InsertingLastRecordOfGroup();
    // The column the keys act on: the current one, or the row panel's cell under the keyboard.
    TColumnEh* KeyColumn();
    // The current column is a check-box or key image column the keys step or clear.
    bool KeyStepsCurrentColumn();
    // Numpad *, + and - on a table shown as a tree: toggle, expand or collapse the current node.
    bool TreeNodeKeyDown(Word Key);
    // Arrows and Tab between the cells of the row panel; false when the key is not theirs.
    bool RowPanelKeyDown(Word Key, TShiftState Shift);
    // Up or Down to the neighbouring record; false when the record stayed.
    bool MovedToNeighbourRecord(bool Up);
    // The typed part of a running incremental search, written over the current cell's text in
    // the found-text colours.
    void DrawInplaceSearchMatch(TColumnEh* Column, TCanvas* Canvas, TColCellParamsEh* Params, const QString& CellText,
                                bool WordWrap, int TopMargin, int LeftMargin, const TRect& TextRect, int DataRow);

private:
    bool FInplaceSearching = false;
    QString FInplaceSearchText;
    int FInplaceSearchTimeOut = 0;
    bool FInplaceSearchTimerActive = false;
    bool FInplaceSearchingInProcess = false;
    QChar FCompleteKeyPress;
    friend class TDBGridInplaceEdit;
    // ==== end of keyboard, incremental search, editing conditions and cell editor ====

    // ==== hints, hit-testing and window messages ====
public:
    // Client rectangle of the data cells, and the same range as grid coordinates.
    TRect DataRect();
    TGridRect DataBox();
    // One step of scrolling while a selection is dragged outside the data area; restarts or
    // stops timer 1.
    virtual void AutoScrollStep();
    // A command of the vertical scroll bar: rows scroll by pixels over an in-memory table,
    // otherwise the dataset moves.
    virtual void VertScrollBarMessage(int ScrollCode, int64_t Pos);

    // Fired before the column's; Processed keeps the column's from firing.
    TDBGridEhHintShowPauseEvent OnHintShowPause;
    TDBGridEhDataHintShowEvent OnDataHintShow;

protected:
    void ScrollVert(int Code, int64_t Pos) override;
    void WndProc(TMessage& Message) override;
    void WMSetCursor(TMessage& M) override;
    void CMHintShowPause(TMessage& M);
    void CMHintShow(TMessage& M);
    // An open list of the cell editor, the filter editor or the open list under a title takes
    // the wheel before the rows do.
    void CMMouseWheel(TMessage& M) override;
    // The title and footer tool tip of a cell; false when there is none.
    // The column a hint over Cell is about, and the rectangle it covers (a panel's place).
    TColumnEh* HintColumnAt(TGridCoord Cell);
    TRect HintCellRect(TGridCoord Cell, TColumnEh* Column);
    bool TitleToolTip(TGridCoord Cell, TColumnEh* Column, struct THintInfo& Info);
    bool FooterToolTip(TGridCoord Cell, TColumnEh* Column, struct THintInfo& Info);
    bool DataHint(TGridCoord Cell, TColumnEh* Column, struct THintInfo& Info);
    // ==== end of hints, hit-testing and window messages ====

    // ==== text search, the find dialog and the search panel ====
public:
    // The center's text search, under the hourglass; a hit under grouping makes the found
    // record's row current. TimeOut in milliseconds, 0 for none.
    virtual bool LocateText(const QString& FieldName, const QString& Text, TLocateTextOptionsEh Options,
                            TLocateTextDirectionEh Direction, TLocateTextMatchingEh Matching,
                            TLocateTextTreeFindRangeEh TreeFindRange, unsigned TimeOut);
    virtual bool IsFindDialogShowAsModal() { return true; }
    // The find dialog through the center, with Text to look for.
    void ExecuteFindDialog(const QString& Text, bool Modal);
    // A column's title as menus and the find dialog list it: the lines of a multi-line title
    // joined by " - ".
    QString ColumnListCaption(TColumnEh* Column);
    // The columns a search over all fields looks in, in order: the hidden columns the rows are
    // grouped by (every group row shows their values), then the visible columns.
    void SearchableColumns(TColumnsEhList* List);

    // The search panel's settings (writing assigns) and its window.
    TDBGridSearchPanelEh* SearchPanel() const { return FSearchPanel.get(); }
    void SetSearchPanel(TDBGridSearchPanelEh* Value);
    TDBGridSearchPanelControlEh* SearchPanelControl() const { return FSearchPanelControl; }
    // The panel's editor holds the input (switched on by the panel's short cut, a click into the
    // editor or a find button; off by Tab, Esc, the cancel button or a press in the grid).
    bool SearchEditorMode() const { return FSearchEditorMode; }
    void SetSearchPanelFilterOn(bool Value);
    // Shows the panel and gives its editor the focus, or gives the focus back to the grid.
    void ActivateSearchPanel(bool Value);
    // The search panel is active and its editor has the focus and a text.
    bool IsSearchingState();
    QString GetSearchingText();
    // Only records with a cell containing Text stay; an empty Text filters nothing (it cancels
    // the filter, as emptying the panel's text does).
    void SearchPanelApplyFilter(const QString& Text);
    void SearchPanelCancelFilter();
    // The record filter of the search panel.
    void SearchPanelFilterRecord(TDataSet* DataSet, bool& Accept);
    // The filter registered with the in-memory table while the panel filters (else nullptr).
    TMemTableFilterItemEh* SearchFilterObj() const { return FFilterObj; }
    QString SearchFilterText() const { return FSearchFilter; }
    // A column leaves the grid: the selection lets go of it, and an applied search text is
    // judged again over the columns that stay.
    void ColumnRemoved(TColumnEh* Column);
    // A column's looked-up texts changed with its list, not with the records: an applied search
    // text is judged again.
    void LookupTextsChanged();
    // A column shows another field (or none): an applied search text is judged again, by the
    // next layout or by RejudgeSearchFilterForColumns outside one.
    void ColumnFieldChanged() { FSearchColumnsChanged = true; }
    void RejudgeSearchFilterForColumns();
    // A dataset that is no longer the grid's, or closed, gets its own filter event back.
    void CheckLastDataSetFilter();
    // The search panel's text is applied to the rows, or its filter removed, where that was
    // held while a job had the dataset (its controls disabled) and filtered it on its thread.
    void ApplyHeldSearchFilter();
    // Places the panel's window at the grid top or in the navigator, or hides it.
    void PlaceSearchPanel();
    // The top area's height: the search panel and the group panel. True when it changed.
    virtual bool UpdateTopIndent();

    // While the search editor mode is on, the search panel takes the focus instead.
    void SetFocus() override;
    // The navigator's record count and selection totals follow a selection change.
    void ScrollBarPanelsSelectionChanged();
    // Records selected as rows, or all records, go after the question of ConfirmDelete.
    void DeleteSelectionRecords();
    // The navigator asks the grid before a button acts; Handled stops the button's own action.
    Delegate<void(TCustomDBGridEh* Grid, int Button, bool& Handled)> OnNavigatorPanelButtonClick;

    // ---- highlighted text in data cells ----
    // A request highlights its text in the cells of its columns until removed (not owned).
    void AddHighlightTextParams(TGridHighlightTextParamsEh* Params);
    void RemoveHighlightTextParams(TGridHighlightTextParamsEh* Params);
    const std::vector<TGridHighlightTextParamsEh*>& HighlightTextParamsList() const { return FHighlightTextParamsList; }
    // The search panel's text and the requests' texts over a data cell's written text.
    void DrawTextHighlights(TColumnEh* Column, TCanvas* Canvas, TColCellParamsEh* Params, const QString& CellText,
                            bool WordWrap, int TopMargin, int LeftMargin, const TRect& TextRect);

    // ---- popup menus ----
    TDBGridEhPopupMenuParams* PopupMenuParams() const { return FPopupMenuParams.get(); }
    void SetPopupMenuParams(TDBGridEhPopupMenuParams* Value) { FPopupMenuParams->Assign(Value); }
    // The menu of a cell (the center decides; nullptr for none).
    TPopupMenu* GetCellPopupMenu(const TDBGridEhCellPopupInfo& Info);
    // The grid aggregate menu of a group footer, a column's or title's menu, the grid's menu, the
    // indicator title menu, in that order; with BuildMenuOnPopup the shared menu built anew.
    virtual TPopupMenu* InternalGetCellPopupMenu(const TDBGridEhCellPopupInfo& Info);
    // The aggregate items of a customizable group footer cell and the indicator title menu's items.
    virtual void InternalBuildCellPopupMenu(TPopupMenu* Menu, const TDBGridEhCellPopupInfo& Info);
    // The aggregates the footer item's column can apply, then "(Empty)"; into Menu, or into the
    // grid's own aggregate menu when Menu is nullptr (Menu then points at it).
    void BuildGroupFooterPopupMenu(TGridDataGroupFooterColumnItemEh* Item, TPopupMenu*& Menu);
    void GroupFooterMenuItemClick(TObject* Sender);
    // The footer column item of a group footer cell (nullptr elsewhere).
    TGridDataGroupFooterColumnItemEh* GroupFooterItemAt(const TDBGridEhCellPopupInfo& Info);
    // The cell under a client point (or the current cell for -1, -1) as a popup request sees it.
    TDBGridEhCellPopupInfo CellPopupInfo(TPoint MousePos);

    // ---- the indicator's title ----
    // OnIndicatorTitleMouseDown of the grid, else the center's handling.
    void IndicatorTitleMouseDown(TGridCoord Cell, TMouseButton Button, TShiftState Shift, int X, int Y);
    // A title button opens the indicator title menu under the cell; otherwise, with rows
    // selectable, the press selects everything or clears the selection.
    virtual void DefaultIndicatorTitleMouseDown(TGridCoord Cell, TMouseButton Button, TShiftState Shift, int X, int Y);
    // OnBuildIndicatorTitleMenu of the grid, else the center's.
    void BuildIndicatorTitleMenu(TPopupMenu*& Menu);
    virtual void DefaultBuildIndicatorTitleMenu(TPopupMenu*& Menu);
    // The click of the indicator title menu's items.
    void IndicatorTitleMenuItemClick(TObject* Sender);
    void VisibleColumnsMenuItemClick(TObject* Sender);
    // The indicator title is drawn pressed while its menu is up.
    bool IndicatorTitleDown() const { return FIndicatorTitleDown; }
    TGridEhCellMouseEvent OnIndicatorTitleMouseDown;
    Delegate<void(TCustomDBGridEh* Grid, TPopupMenu*& Menu)> OnBuildIndicatorTitleMenu;

    // ---- the loading overlay ----
    // A shaded picture of the grid with Caption ("Loading..." when empty) in a box, faded in over
    // RenderDuration ms (-1: the style's); nested calls count.
    void StartLoadingStatus(const QString& Caption = QString(), int RenderDuration = -1);
    // The call that brings the count to 0 fades the overlay out and ends it.
    void FinishLoadingStatus(int RenderDuration = -1);
    bool ShowingLoadingMode() const { return FShowingLoadingMode; }
    int LoadingModeCallCount() const { return FLoadingModeCallCount; }
    QString LoadingModeText() const { return FLoadingModeText; }
    // The overlay picture while it shows (nullptr otherwise).
    TBitmap* LoadingModeBitmap() const { return FLoadingModeBitmap.get(); }

protected:
    void DoContextPopup(TPoint MousePos, bool& Handled) override;
    // The overlay's picture over the grid's image.
    void ComposeLoadingBitmap(TBitmap* GridImage);
    // The fade from one picture to another in frames of Duration ms altogether.
    void AnimateLoadingFade(TBitmap* From, TBitmap* To, int Duration);
    // The grid's image at client size, painted without the overlay.
    std::unique_ptr<TBitmap> GridImage();
    // One frame of a fade (Alpha of the new picture) goes on the screen.
    virtual void LoadingFrameShown(TBitmap* Frame, int Alpha);
    // While a fade runs or the overlay shows, the grid shows that picture instead of itself.
    bool PaintLoadingOverlay();
    virtual TDBGridSearchPanelControlEh* CreateSearchPanelControl();
    TGridScrollBarPanelControlEh* CreateHorzScrollBarPanel() override;
    TGridScrollBarPanelControlEh* CreateVertScrollBarPanel() override;
    // The navigator beside the horizontal bar follows the bar's extra panel settings.
    void LayoutScrollBarPanels() override;
    void RestoreDataSetFilterEvent();

private:
    friend class TDBGridSearchPanelEh;
    // Registers the search panel's record filter with the grid's dataset for FSearchFilter.
    void InstallSearchFilter();
    // The filter of a text still applied, taken up by the dataset the link has become active on.
    void ReinstallSearchFilter();
    // The grid's dataset is with a job (its controls disabled): applying or removing the filter
    // waits until it is handed back. True when it waits.
    bool HoldSearchFilterForJob();
    // The applied text judged again over every record: the columns it looks in have changed.
    void RejudgeSearchFilter();
    // Which rows or columns the applied text looks in, taken from the selection as it is applied.
    void TakeSearchFilterScope();
    // Whether a row the table shows is of a record in FSearchFilterRecords.
    bool AnySearchFilterRecordShown();
    std::unique_ptr<TDBGridSearchPanelEh> FSearchPanel{new TDBGridSearchPanelEh(this)};
    TDBGridSearchPanelControlEh* FSearchPanelControl = nullptr;
    std::unique_ptr<TDBGridEhPopupMenuParams> FPopupMenuParams{new TDBGridEhPopupMenuParams(this)};
    bool FSearchEditorMode = false;
    QString FSearchFilter;
    // Made once per applied text: the filter asks it for every record.
    std::unique_ptr<TTextMatcherEh> FSearchFilterMatcher;
    // What the applied text looks in: the cells shown; only the records of the rows selected
    // when it was applied (the selection of rows ends then); or the columns the grid selects,
    // read when a record is judged.
    enum TSearchFilterScopeEh { sfsShownEh, sfsRowsEh, sfsColumnsEh };
    TSearchFilterScopeEh FSearchFilterScope = sfsShownEh;
    // Those records as the table's bookmarks name them (where each lives and its number in its
    // list): compared with the record judged, never followed.
    std::set<std::pair<quintptr, uint32_t>> FSearchFilterRecords;
    // A column left the grid or took another field since the last layout.
    bool FSearchColumnsChanged = false;
    TMemTableFilterItemEh* FFilterObj = nullptr;
    TDataSet* FLastDataSet = nullptr;
    TFilterRecordEvent FLastFilterPanelEvent;
    // Set on a job's thread where the filter let rows through unread, or where applying or
    // cancelling waited for a job; cleared on the UI thread when the rows are filtered again.
    std::atomic<bool> FSearchFilterHeld{false};
    std::vector<TGridHighlightTextParamsEh*> FHighlightTextParamsList;
    TPopupMenu* FGroupFooterPopupMenu = nullptr;
    bool FIndicatorTitleDown = false;
    QString FLoadingModeText;
    int FLoadingModeCallCount = 0;
    bool FShowingLoadingMode = false;
    std::unique_ptr<TBitmap> FLoadingModeBitmap;
    TBitmap* FLoadingFrame = nullptr;
    // ==== end of text search, the find dialog and the search panel ====

    // ==== column filters and the filter row ====
public:
    // The filter row's settings; writing one assigns Visible and Local.
    TSTDBGridEhFilter* STFilter() const { return FSTFilter.get(); }
    void SetSTFilter(TSTDBGridEhFilter* Value) { FSTFilter->Assign(Value); }
    // Applies the column filters: OnApplyFilter when assigned, else DefaultApplyFilter.
    void ApplyFilter();
    // The center's filter policy, inside a paint lock.
    virtual void DefaultApplyFilter();
    // Clears every column filter; the data keeps its filter until the next ApplyFilter.
    void ClearFilter();
    // Takes a filter text being edited into its column, then applies; footers recalculate.
    void InternalApplyFilter();

    TDBGridEhNotifyEvent OnApplyFilter;

    // ---- editing the filter row ----
    bool FilterEditMode() const { return FFilterEditMode; }
    // Index of the column whose filter is edited (-1 for none), and that column.
    int FilterCol() const { return FFilterCol; }
    TColumnEh* FilterColumn() const;
    // The shared editor of the filter cells (nullptr until first used).
    TInplaceFilterEditEh* FilterEdit() const { return FFilterEdit; }
    // The filter row is shown under the titles and the column's filter cell can be edited.
    bool IsFilterCellEditable(int Index);
    QString GetFilterCellText(int Index);
    // The grid row just above the first data row.
    bool IsFilterRowCell(int ACol, int ARow);
    // True starts editing in the current column's filter cell, False ends it.
    void SetFilterEditMode(bool Value);
    void StartEditFilter(int Index);
    void StopEditFilter();
    // Hides the editor, its text going into its column's filter.
    void HideFilterEdit();
    // Places the editor over its cell again (Reinit: and loads it anew).
    void UpdateFilterEdit(bool Reinit);
    virtual void InitFilterEdit(int Index);
    virtual void UpdateFilterFromEdit(int Index);
    virtual bool FilterEditCanShow();
    // Fills the rows of a filter list (events, else the default rows) and widens Width to
    // fit the command rows.
    void FillFilterEditList(TSTColumnFilterEh* Filter, TStrings* Items, int& Width, TCustomListboxEh* Listbox);

    // ---- the filter drop-down under a title ----
    void DropDownInTitleFilter(TColumnEh* Column);
    void ShowInTitleFilterDropDown(TColumnEh* Column, TRect Rect);
    TColumnEh* InTitleFilterListboxColumn() const { return FInTitleFilterListboxColumn; }
    // The group level whose box opened the in-title list, while that list is up; nil for a title.
    TGridDataGroupLevelEh* InTitleFilterListboxGroupLevel() const;
    bool InTitleFilterListboxVisible() const { return FInTitleFilterListboxVisible; }
    // The filter button of a title cell in client coordinates (empty where none is drawn).
    TRect TitleFilterButtonAt(int ACol, int ARow);
    // The filter button of the title under a client point, with its column: in row panel mode
    // the one of the place under the point. Empty where none is drawn.
    TRect TitleFilterButtonAtPos(int X, int Y, TColumnEh** Column = nullptr);
    // A title cell, with multi-line titles only its column's own leaf at the bottom of it.
    TRect TitleLeafRect(int ACol, int ARow);
    // Whether a point lies on the headers above a column's leaf, which other columns share.
    bool InMultiTitleHeaders(int X, int Y);

    // ---- the rows of filter lists (each goes to the center) ----
    // The command rows, then the data rows.
    virtual void DefaultFillSTFilterListValues(TColumnEh* Column, TStrings* Items);
    virtual void DefaultFillSTFilterListCommandValues(TColumnEh* Column, TStrings* Items);
    virtual void DefaultFillSTFilterListDataValues(TColumnEh* Column, TStrings* Items);
    TDBGridEhFillSTFilterListValuesEvent OnFillSTFilterListValues;

    // The filter cell editor's keys: moves between filter cells and back to the data.
    void InplaceEditorKeyDown(TWinControl* Control, Word& Key, TShiftState Shift) override;
    void InplaceEditorKeyPress(TWinControl* Control, QChar& Key) override;
    // Showing the cell editor ends the editing of the filter row.
    void ShowEditor() override;
    // The filter editor follows the cell editor's refreshes.
    void InvalidateEditor() override;

protected:
    virtual TInplaceFilterEditEh* CreateFilterEdit();
    // The window messages of the filter row (presses on filter cells, the drop-down's closing,
    // an apply that waited for a job); true when handled.
    bool FilterWndProc(TMessage& Message);
    // Moves the editing to another filter cell: Step 1 or -1 from the current one (wrapping),
    // or 0 and From a first cell to try walking in the direction Dir.
    void StepFilterCell(int Step);
    void JumpFilterCell(bool Last);
    // A press on a title's filter button opens its drop-down, or closes the open one.
    void TitleFilterButtonMouseDown(TColumnEh* Column, const TRect& ButtonRect);
    void CloseInTitleFilterDropDown();
    // Up on the first record, or Ctrl+Up, goes into the filter row; true when it did.
    bool UpKeyEntersFilterRow(TShiftState Shift);
    // A job fills the dataset: applying waits until it has ended.
    bool FilterApplyMustWait();
    // After a data change: an apply that waited runs once the rows may be read again.
    void CheckPendingFilterApply();
    void FilterEditKeyPress(TObject* Sender, QChar& Key);
    // Ctrl+Space in the filter editor's open list: the selected row runs and the list stays
    // open; false without such a row.
    bool RunFilterListRowInPlace();
    void FilterEditExit(TObject* Sender) {}
    void FilterEditCloseUp(TObject* Sender, bool Accept);
    void FilterEditClosingUp(TObject* Sender, bool& Accept);
    void FilterEditGetItemsList(TObject* Sender);
    void InTitleFilterDropDownClosed(TCustomForm* Form, bool Accept, TDynVarsEh* DynParams,
                                     TDropDownFormSysParams* SysParams);
    // The editor's cell in client coordinates.
    TRect FilterEditRect();
    // The column (or group level) whose filter drop-down is open under its title.
    TColumnEh* FInTitleFilterListboxColumn = nullptr;
    TGridDataGroupLevelEh* FInTitleFilterListboxGroupLevel = nullptr;
    // ---- painting ----
    // The filter lies inside the titles and this column has one.
    bool TitleFilterShown(TColumnEh* Column);
    // The title's filter button is drawn now.
    bool TitleFilterButtonShown(TColumnEh* Column, int ACol, int ARow);
    // The button's place in a title cell whose content lies in Inner.
    TRect TitleFilterButtonRect(const TRect& Inner, const TRect& CellRect, bool The3DRect);
    // The filter button of a title cell (or a panel's title place) in client coordinates.
    TRect TitleFilterButtonInCell(int ACol, int ARow, const TRect& Cell);
    void DrawTitleFilterButton(TColumnEh* Column, const TRect& ButtonRect, const TRect& CellRect,
                               const struct TDBGirdDrawTitleStateEh& DrawState, TGridDrawState AState, bool Plain);
    virtual void DrawFilterRowCell(TColumnEh* Column, int ACol, int ARow, const TRect& ARect, TGridDrawState AState);
    TCellAreaTypeEh CellAreaTypeOf(int ACol, int ARow);

private:
    friend class TInplaceFilterEditEh;
    std::unique_ptr<TSTDBGridEhFilter> FSTFilter{new TSTDBGridEhFilter(this)};
    // The mouse is over the titles' row of filter buttons (for buttons shown while it is).
    bool FMouseInTrackRowRect = false;
    int FFilterCol = -1;
    bool FFilterEditMode = false;
    TInplaceFilterEditEh* FFilterEdit = nullptr;
    bool FInTitleFilterListboxVisible = false;
    std::unique_ptr<TDynVarsEh> FInTitleFilterDynVars;
    // An apply asked for while a job filled the dataset waits for the job to end.
    bool FFilterApplyPending = false;
    // ==== end of column filters and the filter row ====
};

// ============================================================================================
// TDBGridEh: the data grid with its properties published
// ============================================================================================

class TDBGridEh : public TCustomDBGridEh {
    DOV_PERSISTENT(TDBGridEh, TCustomDBGridEh)
public:
    explicit TDBGridEh(TComponent* AOwner) : TCustomDBGridEh(AOwner) {}
};
