// The filter row's editor and the rows of its drop-down list: sort and command rows, a
// separator and the column's values with tick boxes.
#pragma once

#include "DBGridEh.h"
#include "components/editors/DBCtrlsEh.h"

// ============================================================================================
// TInplaceFilterEditEh
// ============================================================================================

// The one editor the grid places over a filter cell; the grid is its holder.
class TInplaceFilterEditEh : public TDBComboBoxEh {
    DOV_PERSISTENT(TInplaceFilterEditEh, TDBComboBoxEh)
public:
    explicit TInplaceFilterEditEh(TComponent* AOwner);

    TCustomDBGridEh* Grid() const;
    // The column being edited; nullptr while hidden.
    TColumnEh* Column() const { return FColumn; }
    void SetColumn(TColumnEh* Value) { FColumn = Value; }

    // Ignored while the column's list rows are being operated.
    void CloseUp(bool Accept) override;
    // The next (previous) value row; command rows are passed over.
    void SelectNextValue(bool IsPrior) override;
    // The open drop-down list.
    TCustomListboxEh* DroppedList() const { return OpenList(); }
    // A wheel message is being handled: one the editor leaves climbs to the grid, which then
    // must not hand it back.
    bool InWheel() const { return FInWheel; }

protected:
    void CMMouseWheel(TMessage& M) override;
    TRect GetEditRect() override;
    // The list keeps its own row.
    void UpdateItemIndexFromText() override {}
    // A text that no row starts with stays as typed.
    bool LocateItemByText(const QString& AText, bool Prefix) override;
    TColor GetPopupListboxColor() override;
    TFont* GetPopupListboxFont() override;

private:
    TColumnEh* FColumn = nullptr;
    bool FInWheel = false;
};

// ============================================================================================
// The rows of filter lists
// ============================================================================================

enum TPopupListboxItemEhSpecType {
    ptFilterSpecItemClearFilter, ptFilterSpecItemAll, ptFilterSpecItemEmpties, ptFilterSpecItemNotEmties,
    ptFilterSpecItemDialog, ptFilterApply
};

// A row of a column's filter list; it finds its column and group level through the list.
class TDBGridFilterPopupListboxItemEh : public TPopupListboxItemEh {
public:
    // The in-title list's column when the list belongs to a grid, else the editor's column.
    virtual TColumnEh* GetColumn(TCustomListboxEh* Listbox);
    virtual TGridDataGroupLevelEh* GetGroupLevel(TCustomListboxEh* Listbox);
    // The grid of the list (through the editor or the grid owning it).
    TCustomDBGridEh* GetGrid(TCustomListboxEh* Listbox);
    // Applies the filters when the grid applies them on every change.
    void ApplyIfInstant(TCustomListboxEh* Listbox);
};

// A silver line across the middle.
class TPopupListboxItemEhLine : public TDBGridFilterPopupListboxItemEh {
public:
    bool IsDataItem() override { return false; }
    bool CloseOnExecute(TCustomListboxEh*, int) override { return false; }
    void DrawItem(TCustomListboxEh* Listbox, int Index, const TRect& ARect, TGridDrawState State) override;
};

// Sorts by the column (or the group level) in one direction.
class TPopupListboxItemEhSort : public TDBGridFilterPopupListboxItemEh {
public:
    explicit TPopupListboxItemEhSort(TSortMarkerEh SortState) : FSortState(SortState) {}
    TSortMarkerEh SortState() const { return FSortState; }
    bool IsDataItem() override { return false; }
    void DrawItem(TCustomListboxEh* Listbox, int Index, const TRect& ARect, TGridDrawState State) override;
    void Execute(TCustomListboxEh* Listbox, int Index, TShiftState Shift, TPoint Pos) override;

private:
    TSortMarkerEh FSortState;
};

// A command: clear, all, empties, not empties, condition dialog, apply.
class TPopupListboxItemEhSpec : public TDBGridFilterPopupListboxItemEh {
public:
    explicit TPopupListboxItemEhSpec(TPopupListboxItemEhSpecType Type) : FType(Type) {}
    TPopupListboxItemEhSpecType Type() const { return FType; }
    bool IsDataItem() override { return false; }
    void DrawItem(TCustomListboxEh* Listbox, int Index, const TRect& ARect, TGridDrawState State) override;
    void Execute(TCustomListboxEh* Listbox, int Index, TShiftState Shift, TPoint Pos) override;

private:
    TPopupListboxItemEhSpecType FType;
};

// A value of the column with its tick box; a drag with the button held ticks a range.
class TPopupListboxItemEhData : public TDBGridFilterPopupListboxItemEh {
public:
    bool IsDataItem() override { return true; }
    bool CloseOnExecute(TCustomListboxEh*, int) override { return false; }
    void GetDisplayText(TCustomListboxEh* Listbox, int Index, QString& Text) override;
    void DrawItem(TCustomListboxEh* Listbox, int Index, const TRect& ARect, TGridDrawState State) override;
    void MouseDown(TCustomListboxEh* Listbox, int Index, TMouseButton Button, TShiftState Shift, TPoint Pos) override;
    void MouseMove(TCustomListboxEh* Listbox, int Index, TShiftState Shift, TPoint Pos) override;
    using TPopupListboxItemEh::MouseUp;
    void MouseUp(TCustomListboxEh* Listbox, int Index, bool& CloseListbox, TShiftState Shift, TMouseButton Button,
                 TPoint Pos) override;
    void Execute(TCustomListboxEh* Listbox, int Index, TShiftState Shift, TPoint Pos) override;
};

// The shared rows (made at start-up, freed at exit).
TPopupListboxItemEhLine* PopupListboxItemEhLine();
TPopupListboxItemEhSort* PopupListboxItemEhSort(TSortMarkerEh SortState);
TPopupListboxItemEhSpec* PopupListboxItemEhSpec(TPopupListboxItemEhSpecType Type);
TPopupListboxItemEhData* PopupListboxItemEhData();

// Texts of the filter lists.
extern const QString SSortAscendingEh;      // "(Сортировка по возрастанию)"
extern const QString SSortDescendingEh;     // "(Сортировка по убыванию)"
extern const QString SClearFilterEh;        // "(Очистить фильтр)"
extern const QString SApplyFilterEh;        // "(Применить фильтр)"
extern const QString SCustomFilterEh;       // "(Условие...)"
extern const QString SAllValuesEh;          // "(Все)"
extern const QString SNotEmptiesEh;         // "(Не пустые)"
extern const QString SEmptiesEh;            // "(Пустые)"

// ============================================================================================
// The forms the filter row opens, reached through procedure variables their units set
// ============================================================================================

// The grid's side of the shared filter drop-down form.
class IDBGridFilterDropDownFormEh {
public:
    virtual ~IDBGridFilterDropDownFormEh() = default;
    virtual TCustomForm* Form() = 0;
    virtual void SetColumn(TColumnEh* Column) = 0;
    // All values of the column; the form shows them after InitDataForBaseList.
    virtual TStrings* BaseList() = 0;
    virtual void InitDataForBaseList() = 0;
    // One tick per entry of BaseList.
    virtual std::vector<bool>& ListValuesCheckingState() = 0;
    // The list of values (it takes the wheel turned over the grid while the form is open).
    virtual TCustomListboxEh* FilterList() const = 0;
};
using TGetDBGridFilterDropDownFormProcEh = IDBGridFilterDropDownFormEh* (*)();
extern TGetDBGridFilterDropDownFormProcEh DBGridFilterDropDownFormProc;

// The condition dialog of a column; True when it closed with OK.
using TShowSimpleFilterDialogProcEh = bool (*)(TColumnEh* Column);
extern TShowSimpleFilterDialogProcEh ShowSimpleFilterDialogProc;
