// The filter drop-down a grid opens under a column's title: sort and clear commands, the
// condition dialog, and the column's values to tick. The grid reads the ticks when it closes
// with OK.
#pragma once

#include "FilterDropDownFormsEh.h"
#include "components/dbgrid/DBGridEh.h"

class TDBGridFilterDropDownForm;

// A menu button that can draw a sort marker at its left.
class TDBGridMenuButtonEh : public TMenuButtonEh {
    DOV_PERSISTENT(TDBGridMenuButtonEh, TMenuButtonEh)
public:
    explicit TDBGridMenuButtonEh(TComponent* AOwner) : TMenuButtonEh(AOwner) {}
    TSortMarkerEh SortState() const { return FSortState; }
    void SetSortState(TSortMarkerEh Value) { FSortState = Value; }

protected:
    void DrawGlyphArea(TCanvas* Canvas, const TRect& ARect) override;
    TSortMarkerEh FSortState = smNoneEh;
};

// The commands of the form's buttons; each finds the column through the form.
class TDBGridDDFormFilterPopupListboxItemEh : public TCustomListboxItemEh {
public:
    TDBGridFilterDropDownForm* Form(TCustomListboxEh* Listbox);
    TColumnEh* Column(TCustomListboxEh* Listbox);
};

class TDDFormListboxItemEhSort : public TDBGridDDFormFilterPopupListboxItemEh {
public:
    explicit TDDFormListboxItemEhSort(TSortMarkerEh SortState) : FSortState(SortState) {}
    bool IsDataItem() override { return false; }
    void Execute(TCustomListboxEh* Listbox, int Index, TShiftState Shift, TPoint Pos) override;

private:
    TSortMarkerEh FSortState;
};

class TDDFormListboxItemEhSpec : public TDBGridDDFormFilterPopupListboxItemEh {
public:
    enum TType { ptFilterSpecItemClearFilter, ptFilterSpecItemClearColumnFilter, ptFilterSpecItemDialog, ptFilterApply };
    explicit TDDFormListboxItemEhSpec(TType Type) : FType(Type) {}
    bool IsDataItem() override { return false; }
    void Execute(TCustomListboxEh* Listbox, int Index, TShiftState Shift, TPoint Pos) override;

private:
    TType FType;
};

class TDBGridFilterDropDownForm : public TFilterDropDownForm, public IDBGridFilterDropDownFormEh {
    DOV_PERSISTENT(TDBGridFilterDropDownForm, TFilterDropDownForm)
public:
    explicit TDBGridFilterDropDownForm(TComponent* AOwner);
    ~TDBGridFilterDropDownForm() override;
    void AfterConstruction() override;

    TColumnEh* Column() const { return FColumn; }

    // ---- what the grid uses ----
    TCustomForm* Form() override { return this; }
    void SetColumn(TColumnEh* Column) override { FColumn = Column; }
    TStrings* BaseList() override { return FBaseList; }
    void InitDataForBaseList() override { TFilterDropDownForm::InitDataForBaseList(); }
    std::vector<bool>& ListValuesCheckingState() override { return FListValuesCheckingState; }

    // Runs the button's command, then closes the form as a cancel.
    virtual void MenuButtonClick(TObject* Sender);
    void RealignControls() override;

    TDBGridMenuButtonEh* FSortButton1 = nullptr;
    TDBGridMenuButtonEh* FSortButton2 = nullptr;
    TDBGridMenuButtonEh* FLineMenuButton1 = nullptr;
    TDBGridMenuButtonEh* FClearFilterButton = nullptr;
    TDBGridMenuButtonEh* FClearColumnFilterButton = nullptr;
    TDBGridMenuButtonEh* FCustomFilterButton = nullptr;
    TDBGridMenuButtonEh* FLineMenuButton2 = nullptr;

private:
    TDBGridMenuButtonEh* MakeButton(const QString& Caption, TSortMarkerEh SortState, TCustomListboxItemEh* Action);
    TColumnEh* FColumn = nullptr;
};

// The shared form: made on first call, owned by the application, then reused.
TDBGridFilterDropDownForm* GetDBGridFilterDropDownForm();

extern const QString SClearColumnFilterEh;   // "(Очистить фильтр в столбце)"

// The unit's start-up: classes registered and the grid's getter set; once.
void DBGridFilterDropDownFormsUnitStartUp();
