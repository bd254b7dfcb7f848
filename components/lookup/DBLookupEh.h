// The lookup combo box: an edit whose value is a key of the list source's dataset and whose
// text is the list field of the row with that key. Typing searches the list (in list style the
// text can only be a list entry), Up and Down step through it, Delete clears the key.
#pragma once

#include "components/axisgrid/DBAxisGridsEh_BarsLook.h"
#include "components/dbgrid/DBGridEh.h"
#include "components/editors/DBCtrlsEh.h"
#include "components/lookup/DBLookupEh_TextIndex.h"
#include "platform/rtl/Variants.h"

#include <vector>

class TDataSource;
class TCustomDBLookupComboboxEh;
class TPopupDataGridEh;

enum TDBLookupComboboxEhStyle { csDropDownEh, csDropDownListEh };

// Sender, the drop-down box's dataset, the typed text, how it filters and the list field names.
using TDropDownBoxApplyTextFilterEventEh = Delegate<void(TObject* Sender, TDataSet* DataSet, const QString& FilterText,
                                                         TLSAutoFilterTypeEh FilterType, const QString& ListFieldNames)>;

// The combo box's drop-down settings: rows and width (kept when the user resizes the list with
// its grip), alignment, the special row, columns, the text filter of its own list source.
class TLookupComboboxDropDownBoxEh : public TColumnDropDownBoxEh {
    DOV_PERSISTENT(TLookupComboboxDropDownBoxEh, TColumnDropDownBoxEh)
public:
    TLookupComboboxDropDownBoxEh(TPersistent* AOwner, ILookupGridOwner* OwnerIntf)
        : TColumnDropDownBoxEh(AOwner, OwnerIntf)
    {
    }
    // The special row goes with the other settings: it is this box's, and a copy without it
    // would show another text for the keys it stands for.
    void Assign(TPersistent* Source) override;
};

// The control's link to its bound dataset, over the master fields (several at once): a change of
// the dataset's fields resolves the data fields again, a lookup field among them included.
class TDataSourceLinkEh : public TFieldDataLinkEh {
public:
    explicit TDataSourceLinkEh(TCustomDBLookupComboboxEh* Control) : FControl(Control) { SetMultiFields(true); }

protected:
    void LayoutChanged() override;

private:
    TCustomDBLookupComboboxEh* FControl;
};

// Follows the list source: its opening and closing resolve the fields again, its data changes
// made by others refresh the shown text and make the typing index be read again.
class TListSourceLinkEh : public TDataLink {
public:
    explicit TListSourceLinkEh(TCustomDBLookupComboboxEh* Control) : FControl(Control) { SetVisualControl(true); }

protected:
    void ActiveChanged() override;
    void LayoutChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int Distance) override;
    void RecordChanged(TField* Field) override;
    void EditingChanged() override;

private:
    TCustomDBLookupComboboxEh* FControl;
};

class TCustomDBLookupComboboxEh : public TCustomDBEditEh, public ILookupGridOwner {
    DOV_PERSISTENT(TCustomDBLookupComboboxEh, TCustomDBEditEh)
public:
    explicit TCustomDBLookupComboboxEh(TComponent* AOwner);
    ~TCustomDBLookupComboboxEh() override;

    // Bound to a lookup field, the field's own key fields and list: both read empty then, and
    // setting them is refused.
    QString KeyField() const { return FLookupMode ? QString() : FKeyFieldName; }
    void SetKeyField(const QString& Value);
    QString ListField() const { return FListFieldName; }
    void SetListField(const QString& Value);
    int ListFieldIndex() const { return FListFieldIndex; }
    void SetListFieldIndex(int Value);
    TDataSource* ListSource() const { return FLookupMode ? nullptr : FListSource; }
    void SetListSource(TDataSource* Value);
    TDBLookupComboboxEhStyle Style() const { return FStyle; }
    void SetStyle(TDBLookupComboboxEhStyle Value);
    bool CaseInsensitiveTextSearch() const { return FCaseInsensitiveTextSearch; }
    void SetCaseInsensitiveTextSearch(bool Value) { FCaseInsensitiveTextSearch = Value; }

    // The key of the chosen row; Null when none is chosen; an array of values for several key
    // fields. Bound, the key is written into the master fields, putting the record into edit.
    Variant KeyValue() const { return FKeyValue; }
    virtual void SetKeyValue(const Variant& Value);
    // DataField names the dataset fields holding the key (";"-separated), or one lookup field,
    // whose key fields then hold it and whose lookup dataset is the list.
    QString GetDataField() const override { return FDataFieldName; }
    void SetDataField(const QString& Value) override;
    void SetDataSource(TDataSource* Value) override;
    bool LookupMode() const { return FLookupMode; }
    // Unbinds the control and takes its list away: a plain edit again.
    void ClearDataProps();
    // The list is open with its key field (and list fields) found.
    bool ListActive() const { return FListActive; }
    // No list and no binding: a plain edit whose text has no key.
    bool KeyTextIndependent() const { return FKeyTextIndependent; }
    // The field whose text the control shows.
    TField* ShownListField() const { return FListField; }

    // Positions the list on the current key; false when it is not there (errors included).
    virtual bool LocateKey();
    // Finds the text in the list field (with Partial, as a prefix) and takes that row's key.
    virtual bool LocateListText(const QString& AText, bool Partial);
    virtual void SelectNextValue(bool IsPrior);
    virtual void ResetDisplayText();
    void Clear() override;
    void UpdateData() override;

    // The drop-down list of the list source, opened on the current key.
    virtual void DropDown(TEditButtonEh* AEditButton = nullptr);
    void CloseUp(bool Accept) override;
    bool ListVisible() const { return FListVisible; }
    TPopupDataGridEh* DataList() const { return FDataList; }
    TLookupComboboxDropDownBoxEh* DropDownBox() const { return FDropDownBox; }
    void SetDropDownBox(TLookupComboboxDropDownBoxEh* Value) { FDropDownBox->Assign(Value); }
    bool UseRightToLeftAlignment() const override;

    // The text filter of the drop-down box's list source: the handler's, or the default one.
    void RefilterDropDownBoxListSource(const QString& FilterText);
    void DefaultDropDownBoxApplyTextFilter(TDataSet* DataSet, const QString& FieldName, const QString& FilterText,
                                           TLSAutoFilterTypeEh FilterType);

    // ---- ILookupGridOwner: the drop-down box reaches the list's columns and options ----
    void RegisterFreeNotification(TComponent* AComponent) override;
    ILookupListGridEh* GetDataList() override;
    TDBLookupGridEhOptions GetOptions() override;
    void SetOptions(TDBLookupGridEhOptions Value) override;

    TNotifyEvent OnKeyValueChanged;
    TCloseUpEventEh OnCloseUp;
    TNotifyEvent OnDropDown;
    TNotInListEventEh OnNotInList;
    TDropDownBoxApplyTextFilterEventEh OnDropDownBoxApplyTextFilter;
    // The drop-down list's own events, handed to it each time it drops down.
    TCheckTitleEhBtnEvent OnDropDownBoxCheckButton;
    TDrawColumnEhCellEvent OnDropDownBoxDrawColumnCell;
    TGetCellEhParamsEvent OnDropDownBoxGetCellParams;
    TNotifyEvent OnDropDownBoxSortMarkingChanged;
    TTitleEhClickEvent OnDropDownBoxTitleBtnClick;

protected:
    friend class TListSourceLinkEh;
    friend class TDataSourceLinkEh;

    virtual bool CanModifyKey(bool Edit);
    virtual void KeyValueChanged();
    virtual void ListDataChanged();
    // A change of the list's rows (not a move of its cursor): the typing index is read again.
    void ListRowsChanged();
    virtual void ProcessSearchKey(const QString& KeyText);
    virtual void ListFieldsChanged();
    // Resolves DataField on the bound dataset: the master fields, and whether it is a lookup field.
    virtual void DataFieldsChanged();
    // The list link follows the drop-down box's own list source while the control has the focus.
    virtual void UpdateListSource();
    virtual void SpecRowChanged(TObject* Sender);
    bool IsInternalListDataChanging() const { return FInternalListChange > 0; }
    void SetFocused(bool Value) override;

    bool IsDataActive() override;
    TFieldDataLinkEh* CreateDataLink() override;
    TEditButtonEh* CreateEditButton() override;
    void UpdateState() override;
    void EditButtonDownDefaultAction(TEditButtonEh* EditButton, TEditButtonControlEh* EditButtonControl,
                                     bool TopButton, bool& AutoRepeat, bool& Handled) override;
    void EditButtonClickDefaultAction(TEditButtonEh* EditButton, TEditButtonControlEh* EditButtonControl,
                                      bool& Handled) override;
    void CMWantSpecialKey(TMessage& M) override;
    void WMKillFocus(TMessage& M) override;
    TAlignment DefaultAlignment() const override;
    Variant InternalGetValue() override;
    bool IsValidChar(QChar InputChar) override;
    void DataChanged() override;
    void InternalSetText(const QString& AText) override;
    void InternalSetValue(const Variant& AValue) override;
    void UpdateReadOnlyState() override;

    void Notification(TComponent* AComponent, TOperation Operation) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyUp(Word& Key, TShiftState Shift) override;
    void KeyPress(QChar& Key) override;
    void WMChar(TMessage& M) override;
    void WMPaste(TMessage& M) override;
    void WMCut(TMessage& M) override;
    void EMReplaceSel(TMessage& M) override;
    bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
    bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;

    // The mouse (DBLookupEh_Mouse.cpp): in list style a press on the text drops the list down
    // and the next click closes it; a press dragged into the open list goes on there.
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void EditButtonMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) override;
    void EditButtonMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void WMSetCursor(TMessage& M) override;
    void CMMouseWheel(TMessage& M) override;

private:
    // List style over a list: the text is only ever a list entry.
    bool ListStyleText() const { return FStyle == csDropDownListEh && !FKeyTextIndependent; }
    // Hands a mouse message of From (at X, Y of From) to the open list when the list is tracking
    // a press, or, for a move of a press From holds, when the mouse reaches the list's rows.
    bool PassMouseToList(TControl* From, UINT Msg, int X, int Y);

    QString FKeyFieldName;   // in lookup mode the lookup field's
    QString FListFieldName;
    QString FDataFieldName;
    bool FLookupMode = false;
    QString FLookupResultFieldName;
    TDataSource* FLookupSource = nullptr;   // the lookup field's dataset, in lookup mode
    bool FDataFieldsUpdating = false;
    bool FClearingDataProps = false;
    int FListFieldIndex = 0;
    TDataSource* FListSource = nullptr;
    TListSourceLinkEh* FListLink = nullptr;
    TDBLookupComboboxEhStyle FStyle = csDropDownListEh;
    bool FCaseInsensitiveTextSearch = true;
    Variant FKeyValue = Variant::Null();
    bool FListActive = false;
    bool FKeyTextIndependent = true;
    std::vector<TField*> FKeyFields;
    std::vector<TField*> FListFields;
    TField* FListField = nullptr;
    int FInternalListChange = 0;
    TPopupDataGridEh* FDataList = nullptr;
    TLookupComboboxDropDownBoxEh* FDropDownBox = nullptr;
    bool FListVisible = false;
    bool FListColumnsMoved = false;
    bool FInternalTextSetting = false;
    // The list field's texts for typing; read on the first search after a change of the rows.
    TListTextIndexEh FTextIndex;
    // Greater than 0 while the control only moves the list's cursor (its change events are no
    // change of the rows).
    int FListMoving = 0;

    TDataSet* ListDataSet() const;
    void UpdateKeyTextIndependent();
    // Raises when the list dataset follows the control's own data source.
    void CheckNotCircular() const;
    void CheckNotLookupMode() const;
    void TakeListSource(TDataSource* Value);
    // The key held by the master fields of the current record.
    Variant MasterValue() const;
    void SetKeyValueInternal(const Variant& Value);
    // The shown list text of the list's current row (remembered with the row's key and value).
    QString CurrentListText() const;
    // Shows the key's text again after someone else changed the list, when that needs no move
    // of the list's cursor; false when the row must be read.
    bool KeyTextStillHolds(TDataSet* DataSet);
    mutable Variant FReadKey;
    mutable Variant FReadValue;
    mutable QString FReadText;
    Variant CurrentKeyValue() const;
    void SetTextQuietly(const QString& AText);
    // Puts the list on the first row whose list text is AText (or starts with it), retrying
    // without case when CaseInsensitiveTextSearch says so.
    bool FindListText(TDataSet* DataSet, const QString& AText, bool Partial);
    bool TextIndexUsable(TDataSet* DataSet) const;
    void DataListCloseUp(TObject* Sender, bool Accept) { CloseUp(Accept); }
    void DataListColumnMoved(TObject*, int, int) { FListColumnsMoved = true; }
    TPopupDataGridEh* DataListNeeded();
    // The special row stands for the key: it shows and holds it, or it shows for keys that are
    // not in the list and Found says the key is not.
    bool SpecRowHoldsKey(bool Found) const;
    // The text for the key: the special row's, the found row's list text, or none.
    QString TextForKey(bool Found) const;
    // The drop-down box's list source is filtering while its list is open.
    bool AutoFilterActive() const;
};

class TDBLookupComboboxEh : public TCustomDBLookupComboboxEh {
    DOV_PERSISTENT(TDBLookupComboboxEh, TCustomDBLookupComboboxEh)
public:
    explicit TDBLookupComboboxEh(TComponent* AOwner) : TCustomDBLookupComboboxEh(AOwner) {}
};
