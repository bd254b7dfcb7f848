// A drop-down form that lists values with tick boxes under a search box, closed with OK or
// Cancel, and its menu-like buttons. The grid's filter drop-down builds on it.
#pragma once

#include "components/foundation/DropDownFormEh.h"
#include "components/foundation/GridsEh.h"
#include "platform/vcl/Buttons.h"

#include <vector>

class TDBEditEh;
class TButton;
class TFilterDropDownForm;

// ============================================================================================
// Menu-like buttons
// ============================================================================================

// A flat button drawn as a menu item: a separator for the caption "-", the highlight when the
// mouse is over it or it has the focus.
class TMenuButtonEh : public TBitBtn {
    DOV_PERSISTENT(TMenuButtonEh, TBitBtn)
public:
    explicit TMenuButtonEh(TComponent* AOwner);

    TCustomListboxItemEh* ActionItem() const { return FActionItem; }
    void SetActionItem(TCustomListboxItemEh* Value) { FActionItem = Value; }
    int CaptionMargin() const { return FCaptionMargin; }
    void SetCaptionMargin(int Value);
    TFilterDropDownForm* DropDownForm() const { return FDropDownForm; }
    void SetDropDownForm(TFilterDropDownForm* Value) { FDropDownForm = Value; }
    bool MouseInControl() const { return FMouseInControl; }

protected:
    void DrawItem(const DRAWITEMSTRUCT& DrawItemStruct) override;
    // What a descendant draws at the left after the face (the grid's sort marker).
    virtual void DrawGlyphArea(TCanvas* Canvas, const TRect& ARect) {}
    void CMMouseEnter(TMessage& M) override;
    void CMMouseLeave(TMessage& M) override;

    TCustomListboxItemEh* FActionItem = nullptr;
    bool FMouseInControl = false;
    int FCaptionMargin = 0;
    TFilterDropDownForm* FDropDownForm = nullptr;
};

// ============================================================================================
// The rows of the form's list
// ============================================================================================

// A row finds its form as the owner of the list it is drawn in.
class TDDFormFilterPopupListboxItemEh : public TCustomListboxItemEh {
public:
    TFilterDropDownForm* Form(TCustomListboxEh* Listbox);
};

class TDDFormListboxItemEhData : public TDDFormFilterPopupListboxItemEh {
public:
    void GetDisplayText(TCustomListboxEh* Listbox, int Index, QString& Text) override;
    void DrawItem(TCustomListboxEh* Listbox, int Index, const TRect& ARect, TGridDrawState State) override;
    void MouseDown(TCustomListboxEh* Listbox, int Index, TMouseButton Button, TShiftState Shift, TPoint Pos) override;
    void MouseMove(TCustomListboxEh* Listbox, int Index, TShiftState Shift, TPoint Pos) override;
    void MouseUp(TCustomListboxEh* Listbox, int Index, TShiftState Shift, TMouseButton Button, TPoint Pos) override;
    void Execute(TCustomListboxEh* Listbox, int Index, TShiftState Shift, TPoint Pos) override;
};

// Ticks or unticks every row shown.
class TDDFormListboxItemEhSelectAll : public TDDFormFilterPopupListboxItemEh {
public:
    bool IsDataItem() override { return false; }
    void DrawItem(TCustomListboxEh* Listbox, int Index, const TRect& ARect, TGridDrawState State) override;
    void MouseDown(TCustomListboxEh* Listbox, int Index, TMouseButton Button, TShiftState Shift, TPoint Pos) override;
    void MouseUp(TCustomListboxEh* Listbox, int Index, TShiftState Shift, TMouseButton Button, TPoint Pos) override;
    void Execute(TCustomListboxEh* Listbox, int Index, TShiftState Shift, TPoint Pos) override;
};

TDDFormListboxItemEhData* DDFormListboxItemEhData();
TDDFormListboxItemEhSelectAll* DDFormListboxItemEhSelectAll();

// ============================================================================================
// TFilterDropDownForm
// ============================================================================================

class TFilterDropDownForm : public TCustomDropDownFormEh {
    DOV_PERSISTENT(TFilterDropDownForm, TCustomDropDownFormEh)
public:
    explicit TFilterDropDownForm(TComponent* AOwner);
    ~TFilterDropDownForm() override;
    void AfterConstruction() override;

    // The form resource's components.
    TPanel* Panel1 = nullptr;
    TButton* bOk = nullptr;
    TButton* bCancel = nullptr;

    TDBEditEh* SearchEdit() const { return FSearchEdit; }
    TCustomListboxEh* FilterList() const { return FFilterList; }
    // Every value, in order; the list shows those that contain the search text.
    TStringList* BaseList() const { return FBaseList; }
    // One tick per BaseList entry.
    std::vector<bool>& ListValuesCheckingState() { return FListValuesCheckingState; }
    // The BaseList entry of each row shown (-1 for the select-all row).
    const std::vector<int>& ListRefCheckingState() const { return FListRefCheckingState; }
    TCheckBoxState SelectAllState() const { return FSelectAllState; }
    int MenuItemHeight() const { return FMenuItemHeight; }
    int LeftMargin() const { return FLeftMargin; }

    // The rows again from BaseList and the search text.
    virtual void UpdateFilterList();
    virtual void SearchEditButtonClick(TObject* Sender, bool& Handled);
    virtual void FilterListKeyPress(TObject* Sender, QChar& Key);
    // The list takes the keys and the search text is cleared.
    virtual void Init();
    // Rows without an object become value rows; one tick (off) per entry.
    virtual void InitDataForBaseList();
    virtual void RealignControls();

    void InitForm(TWinControl* Host, TDynVarsEh* DynParams) override;
    void SearchEditChange(TObject* Sender);
    void bOkClick(TObject* Sender);
    void bCancelClick(TObject* Sender);
    // The select-all row's state from the ticks of the rows shown.
    void UpdateSelectAllState();

    // The list state the rows keep here.
    int FPopupListboxDownIndex = -1;
    int FPopupListboxDragHoverIndex = -1;
    bool FEnterNotClearData = false;
    bool FInFilterListBox = false;
    TCheckBoxState FSelectAllState = cbUnchecked;

protected:
    bool KeepsGlobalRef() const override { return true; }

    TDBEditEh* FSearchEdit = nullptr;
    TCustomListboxEh* FFilterList = nullptr;
    bool FInternalChanging = false;
    TStringList* FBaseList = nullptr;
    std::vector<bool> FListValuesCheckingState;
    std::vector<int> FListRefCheckingState;
    int FMenuItemHeight = 0;
    int FLeftMargin = 0;
};

// The shared form: made on first call, owned by the application, then reused.
TFilterDropDownForm* GetFilterDropDownForm();
using TGetFilterDropDownFormProcEh = TFilterDropDownForm* (*)();
extern TGetFilterDropDownFormProcEh FilterDropDownFormProc;

// Texts of the form.
extern const QString SSelectAllEh;   // "(Выбрать все элементы)"

// The unit's start-up: classes registered, the getter stored; once.
void FilterDropDownFormsUnitStartUp();
