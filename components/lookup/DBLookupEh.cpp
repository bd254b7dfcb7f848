// The lookup combo box: key and text kept in step through the list source's dataset.
#include "DBLookupEh.h"

#include "components/foundation/ToolCtrlsEh.h"
#include "components/foundation/core/ToolCtrlsEh_Core.h"
#include "components/lookup/DBLookupGridsEh.h"
#include "platform/db/DB.h"
#include "platform/vcl/Clipbrd.h"

#include <algorithm>

DOV_ENUM_INFO(TDBLookupComboboxEhStyle, csDropDownEh, csDropDownListEh)

DOV_PUBLISHED(TCustomDBLookupComboboxEh)
{
    P.Prop("KeyField", &TCustomDBLookupComboboxEh::KeyField, &TCustomDBLookupComboboxEh::SetKeyField);
    P.Prop("ListField", &TCustomDBLookupComboboxEh::ListField, &TCustomDBLookupComboboxEh::SetListField);
    P.Prop("ListFieldIndex", &TCustomDBLookupComboboxEh::ListFieldIndex, &TCustomDBLookupComboboxEh::SetListFieldIndex)
        .Default(0);
    P.Prop("ListSource", &TCustomDBLookupComboboxEh::ListSource, &TCustomDBLookupComboboxEh::SetListSource);
    P.Prop("Style", &TCustomDBLookupComboboxEh::Style, &TCustomDBLookupComboboxEh::SetStyle).Default(csDropDownListEh);
    P.Prop("CaseInsensitiveTextSearch", &TCustomDBLookupComboboxEh::CaseInsensitiveTextSearch,
           &TCustomDBLookupComboboxEh::SetCaseInsensitiveTextSearch)
        .Default(true);
    P.Prop("Flat", &TCustomDBLookupComboboxEh::Flat, &TCustomDBLookupComboboxEh::SetFlat).Default(false);
    P.Prop("Text", &TCustomDBLookupComboboxEh::Text, &TCustomDBLookupComboboxEh::SetText);
    P.Event("OnKeyValueChanged", &TCustomDBLookupComboboxEh::OnKeyValueChanged);
    P.Event("OnNotInList", &TCustomDBLookupComboboxEh::OnNotInList);
}

DOV_PUBLISHED(TDBLookupComboboxEh) {}

namespace {

// Raises a counter for the length of a scope: the control's own moves of the list dataset.
struct CounterScope {
    int& counter;
    explicit CounterScope(int& c) : counter(c) { ++counter; }
    ~CounterScope() { --counter; }
};

struct FlagScope {
    bool& flag;
    bool old;
    explicit FlagScope(bool& f) : flag(f), old(f) { flag = true; }
    ~FlagScope() { flag = old; }
};

bool IsNone(const Variant& v)
{
    return v.IsNull() || v.IsEmpty();
}

QString ListFieldText(TField* f)
{
    if (!f)
        return QString();
    if (dynamic_cast<TMemoField*>(f) || dynamic_cast<TWideMemoField*>(f))
        return f->AsString();
    return f->DisplayText();
}

}  // namespace

// ============================================================================================
// The list link
// ============================================================================================

void TListSourceLinkEh::ActiveChanged()
{
    FControl->ListFieldsChanged();
}

void TListSourceLinkEh::LayoutChanged()
{
    FControl->ListFieldsChanged();
}

void TListSourceLinkEh::DataSetChanged()
{
    FControl->ListDataChanged();
}

// ============================================================================================
// Creation and properties
// ============================================================================================

TCustomDBLookupComboboxEh::TCustomDBLookupComboboxEh(TComponent* AOwner) : TCustomDBEditEh(AOwner)
{
    FListLink = new TListSourceLinkEh(this);
}

TCustomDBLookupComboboxEh::~TCustomDBLookupComboboxEh()
{
    FListLink->SetDataSource(nullptr);
    delete FListLink;
}

TDataSet* TCustomDBLookupComboboxEh::ListDataSet() const
{
    TDataSet* ds = FListLink->DataSet();
    return ds && ds->Active() ? ds : nullptr;
}

void TCustomDBLookupComboboxEh::SetKeyField(const QString& Value)
{
    if (FKeyFieldName == Value)
        return;
    FKeyFieldName = Value;
    ListFieldsChanged();
}

void TCustomDBLookupComboboxEh::SetListField(const QString& Value)
{
    if (FListFieldName == Value)
        return;
    FListFieldName = Value;
    ListFieldsChanged();
}

void TCustomDBLookupComboboxEh::SetListFieldIndex(int Value)
{
    if (FListFieldIndex == Value)
        return;
    FListFieldIndex = Value;
    ListFieldsChanged();
}

void TCustomDBLookupComboboxEh::SetListSource(TDataSource* Value)
{
    if (FListSource == Value)
        return;
    if (FListSource)
        FListSource->RemoveFreeNotification(this);
    FListSource = Value;
    if (FListSource)
        FListSource->FreeNotification(this);
    FListLink->SetDataSource(Value);
    ListFieldsChanged();
}

void TCustomDBLookupComboboxEh::SetStyle(TDBLookupComboboxEhStyle Value)
{
    FStyle = Value;
    UpdateReadOnlyState();
}

void TCustomDBLookupComboboxEh::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomDBEditEh::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FListSource)
        SetListSource(nullptr);
}

void TCustomDBLookupComboboxEh::UpdateKeyTextIndependent()
{
    FKeyTextIndependent = !DataSource() && DataField().isEmpty() && !FListSource && FListFieldName.isEmpty() &&
                          FKeyFieldName.isEmpty();
}

// ============================================================================================
// Fields of the list
// ============================================================================================

void TCustomDBLookupComboboxEh::ListFieldsChanged()
{
    FListActive = false;
    FKeyFields.clear();
    FListFields.clear();
    FListField = nullptr;
    if (TDataSet* ds = ListDataSet(); ds && !FKeyFieldName.isEmpty()) {
        // A name that is not in the list leaves the control without a list.
        try {
            ds->GetFieldList(FKeyFields, FKeyFieldName);
            if (!FListFieldName.isEmpty())
                ds->GetFieldList(FListFields, FListFieldName);
            else
                FListFields = FKeyFields;
            FListField = FListFields[FListFieldIndex >= 0 && FListFieldIndex < int(FListFields.size())
                                         ? size_t(FListFieldIndex) : 0];
            FListActive = true;
        } catch (const EDatabaseError&) {
            FKeyFields.clear();
            FListFields.clear();
            FListField = nullptr;
        }
    }
    UpdateKeyTextIndependent();
    UpdateReadOnlyState();
    const bool modified = Modified;
    if (FListActive)
        DataChanged();
    else if (!FKeyTextIndependent)
        SetTextQuietly(QString());
    Modified = modified;
}

void TCustomDBLookupComboboxEh::ListDataChanged()
{
    // A change by someone else may have renamed, added or removed the shown row; the open
    // list moving through the records is not one.
    const bool listMoving = FListVisible && FDataList && FDataList->InrenalListDataChanging();
    if (FListActive && !IsInternalListDataChanging() && !FInternalTextSetting && !listMoving)
        ResetDisplayText();
}

QString TCustomDBLookupComboboxEh::CurrentListText() const
{
    return ListFieldText(FListField);
}

Variant TCustomDBLookupComboboxEh::CurrentKeyValue() const
{
    if (FKeyFields.size() == 1)
        return FKeyFields[0]->Value();
    std::vector<Variant> values;
    for (TField* f : FKeyFields)
        values.push_back(f->Value());
    return VarArrayOf(values);
}

// ============================================================================================
// Key and text
// ============================================================================================

bool TCustomDBLookupComboboxEh::LocateKey()
{
    CounterScope internal(FInternalListChange);
    TDataSet* ds = ListDataSet();
    if (IsNone(FKeyValue) || !ds || FKeyFields.empty())
        return false;
    if (FKeyFields.size() > 1 && (!FKeyValue.IsArray() || FKeyValue.ArrayCount() != int(FKeyFields.size())))
        return false;
    try {
        // Stepping and completing leave the list on the key already: no search then.
        if (!ds->IsEmpty() && VarEqualsEh(CurrentKeyValue(), FKeyValue))
            return true;
        return ds->Locate(FKeyFieldName, FKeyValue, {});
    } catch (const std::exception&) {
        return false;
    }
}

void TCustomDBLookupComboboxEh::SetTextQuietly(const QString& AText)
{
    FlagScope setting(FInternalTextSetting);
    if (AText != EditText())
        TCustomMaskEdit::SetEditText(AText);
}

void TCustomDBLookupComboboxEh::SetKeyValueInternal(const Variant& Value)
{
    if (VarEqualsEh(FKeyValue, Value))
        return;
    FKeyValue = Value;
    KeyValueChanged();
}

void TCustomDBLookupComboboxEh::KeyValueChanged()
{
    FDataLink->Modified();
    Modified = true;
    if (!FKeyTextIndependent) {
        if (FListActive && LocateKey())
            SetTextQuietly(CurrentListText());
        if (FListVisible && FDataList)
            FDataList->SetKeyValue(FKeyValue);
        if (FStyle == csDropDownListEh && HandleAllocated() && Focused())
            SelectAll();
    }
    if (OnKeyValueChanged)
        OnKeyValueChanged(this);
}

void TCustomDBLookupComboboxEh::SetKeyValue(const Variant& Value)
{
    SetKeyValueInternal(Value);
    if (!FDataPosting) {
        try {
            UpdateData();
        } catch (...) {
            FDataLink->Reset();
            throw;
        }
    }
    if (FListActive && !LocateKey())
        SetTextQuietly(QString());
}

void TCustomDBLookupComboboxEh::ResetDisplayText()
{
    if (FKeyTextIndependent)
        return;
    if (FListActive && LocateKey())
        SetTextQuietly(CurrentListText());
    else
        SetTextQuietly(QString());
}

void TCustomDBLookupComboboxEh::Clear()
{
    SetKeyValue(Variant::Null());
}

Variant TCustomDBLookupComboboxEh::InternalGetValue()
{
    return FKeyTextIndependent ? TCustomDBEditEh::InternalGetValue() : FKeyValue;
}

void TCustomDBLookupComboboxEh::InternalSetValue(const Variant& AValue)
{
    if (FKeyTextIndependent) {
        TCustomDBEditEh::InternalSetValue(AValue);
        return;
    }
    SetKeyValueInternal(AValue);
    if (FListActive && !LocateKey())
        SetTextQuietly(QString());
}

void TCustomDBLookupComboboxEh::InternalSetText(const QString& AText)
{
    if (FKeyTextIndependent) {
        TCustomDBEditEh::InternalSetText(AText);
        return;
    }
    // In list style a text that is not in the list is not shown.
    if (FStyle == csDropDownEh)
        SetTextQuietly(AText);
    LocateListText(AText, false);
}

void TCustomDBLookupComboboxEh::DataChanged()
{
    if (FKeyTextIndependent) {
        TCustomDBEditEh::DataChanged();
        return;
    }
    if (DataIndepended() && FDataLink->DataIndependentValue.VarType() == varUString && FStyle == csDropDownEh) {
        SetTextQuietly(FDataLink->DataIndependentValue.AsString());
        LocateListText(Text(), false);
        Modified = false;
        return;
    }
    Variant key = Variant::Null();
    if (TField* f = FDataLink->Field())
        key = f->Value();
    else if (DataIndepended())
        key = FDataLink->DataIndependentValue;
    FKeyValue = key;
    if (FListActive) {
        if (LocateKey())
            SetTextQuietly(CurrentListText());
        else
            SetTextQuietly(QString());
    }
    UpdateReadOnlyState();
    Modified = false;
}

void TCustomDBLookupComboboxEh::UpdateData()
{
    if (FKeyTextIndependent) {
        TCustomDBEditEh::UpdateData();
        return;
    }
    {
        CounterScope internal(FInternalListChange);
        TDataSet* ds = ListDataSet();
        if (FListActive && OnNotInList && ds &&
            !ds->Locate(FListField->FieldName(), Variant(Text()), {loCaseInsensitive})) {
            bool recheck = false;
            OnNotInList(this, Text(), recheck);
            if (recheck && ds->Locate(FListField->FieldName(), Variant(Text()), {loCaseInsensitive}))
                SetKeyValueInternal(CurrentKeyValue());
        }
    }
    bool handled = false;
    DoUpdateData(handled);
    if (!handled) {
        // Free text typed in drop-down style that names no row is stored as the text itself.
        if (DataIndepended() && FStyle == csDropDownEh && !Text().isEmpty() && IsNone(FKeyValue))
            FDataLink->SetValue(Variant(Text()));
        else
            FDataLink->SetValue(FKeyValue);
    }
    Modified = false;
}

// ============================================================================================
// Searching
// ============================================================================================

bool TCustomDBLookupComboboxEh::CanModifyKey(bool Edit)
{
    if (!(FKeyTextIndependent || FListActive) || ReadOnly())
        return false;
    if (!DataSource())
        return true;
    if (!FDataLink->Field())
        return false;
    return Edit ? FDataLink->Edit() : FDataLink->CanModify();
}

bool TCustomDBLookupComboboxEh::LocateListText(const QString& AText, bool Partial)
{
    CounterScope internal(FInternalListChange);
    TDataSet* ds = ListDataSet();
    if (!FListActive || !ds || !CanModifyKey(true))
        return false;
    if (!Partial && LocateKey() && CurrentListText() == AText && Text() == AText)
        return true;
    try {
        const QString field = FListField->FieldName();
        TLocateOptions options;
        if (Partial)
            options << loPartialKey;
        bool found = ds->Locate(field, Variant(AText), options);
        if (!found && FCaseInsensitiveTextSearch)
            found = ds->Locate(field, Variant(AText), options << loCaseInsensitive);
        if (!found) {
            if (FStyle == csDropDownEh)
                SetKeyValueInternal(Variant::Null());
            return false;
        }
        const QString listText = CurrentListText();
        const Variant key = CurrentKeyValue();
        const bool textChanged = listText != EditText();
        {
            FlagScope setting(FInternalTextSetting);
            SetKeyValueInternal(key);
            TCustomMaskEdit::SetEditText(listText);
        }
        const int typed = std::min(int(AText.size()), int(listText.size()));
        SetSelStart(typed);
        SetSelLength(int(listText.size()) - typed);
        if (textChanged)
            Change();
        return true;
    } catch (const std::exception&) {
        if (FStyle == csDropDownEh) {
            SetKeyValueInternal(Variant::Null());
        } else {
            SetTextQuietly(EditText());
            SetSelStart(int(Text().size()));
            SetSelLength(0);
        }
        return false;
    }
}

void TCustomDBLookupComboboxEh::ProcessSearchKey(const QString& KeyText)
{
    if (!FListField || (FListField->FieldKind() != fkData && FListField->FieldKind() != fkInternalCalc) ||
        !CanModifyKey(true))
        return;
    const int len = int(Text().size());
    int selStart = std::min(SelStart(), SelStart() + SelLength());
    const int selLength = std::abs(SelLength());
    if (KeyText == QString(QChar(8))) {
        // Backspace grows the completed tail by one character; a whole selection collapses.
        if (selLength >= len && len > 0) {
            SetSelStart(len);
            SetSelLength(0);
            return;
        }
        const int start = std::max(selStart - 1, 0);
        SetSelStart(start);
        SetSelLength(len - start);
        return;
    }
    const QString searchText = Text().left(selStart) + KeyText;
    if (searchText.isEmpty())
        return;
    LocateListText(searchText, true);
}

void TCustomDBLookupComboboxEh::SelectNextValue(bool IsPrior)
{
    CounterScope internal(FInternalListChange);
    TDataSet* ds = ListDataSet();
    if (!ds || !FListActive || !CanModifyKey(true))
        return;
    if (LocateKey())
        ds->MoveBy(IsPrior ? -1 : 1);
    else
        ds->First();
    if (ds->IsEmpty())
        return;
    SetKeyValueInternal(CurrentKeyValue());
    SetTextQuietly(CurrentListText());
    if (Focused())
        SelectAll();
}

// ============================================================================================
// The edit's steps
// ============================================================================================

bool TCustomDBLookupComboboxEh::IsDataActive()
{
    return TCustomDBEditEh::IsDataActive() && FListActive;
}

TAlignment TCustomDBLookupComboboxEh::DefaultAlignment() const
{
    return FKeyTextIndependent ? TCustomDBEditEh::DefaultAlignment() : taLeftJustify;
}

bool TCustomDBLookupComboboxEh::IsValidChar(QChar InputChar)
{
    if (FListActive && FListField)
        return FListField->IsValidChar(InputChar);
    return TCustomDBEditEh::IsValidChar(InputChar);
}

void TCustomDBLookupComboboxEh::UpdateReadOnlyState()
{
    // In list style the control writes the text itself: typing goes through the search.
    if (FStyle == csDropDownListEh && !FKeyTextIndependent)
        SetEditReadOnly(true);
    else
        TCustomDBEditEh::UpdateReadOnlyState();
}

void TCustomDBLookupComboboxEh::KeyDown(Word& Key, TShiftState Shift)
{
    // Paging and stepping keys go to the open list.
    if (FListVisible && FDataList && !Shift.Contains(ssAlt) &&
        (Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN ||
         ((Key == VK_HOME || Key == VK_END) && Shift.Contains(ssCtrl)))) {
        FDataList->Perform(WM_KEYDOWN, Key, 0);
        Key = 0;
        return;
    }
    TCustomDBEditEh::KeyDown(Key, Shift);
    if (Key == 0 || FKeyTextIndependent)
        return;
    if ((Key == VK_UP || Key == VK_DOWN) && !Shift.Contains(ssAlt) && FListActive) {
        SelectNextValue(Key == VK_UP);
        Key = 0;
        return;
    }
    if (Key == VK_DELETE && CanModifyKey(true)) {
        if (FStyle == csDropDownListEh) {
            const bool whole = std::abs(SelLength()) >= int(Text().size());
            TField* f = FDataLink->Field();
            if (whole && (!f || !f->Required())) {
                SetKeyValueInternal(Variant::Null());
                SetTextQuietly(QString());
            }
            Key = 0;
        }
    }
}

void TCustomDBLookupComboboxEh::KeyPress(QChar& Key)
{
    if (FListVisible && (Key == QChar(13) || Key == QChar(27))) {
        CloseUp(Key == QChar(13));
        Key = QChar(0);
        return;
    }
    TCustomDBEditEh::KeyPress(Key);
    if (Key.isNull() || FKeyTextIndependent || FStyle != csDropDownListEh)
        return;
    if (Key == QChar(8)) {
        ProcessSearchKey(QString(QChar(8)));
        Key = QChar(0);
        return;
    }
    if (Key.unicode() <= 31)
        return;
    QString typed = GetCompleteKeyPress();
    if (typed.isEmpty())
        typed = QString(Key);
    ProcessSearchKey(typed);
    Key = QChar(0);
}

void TCustomDBLookupComboboxEh::WMChar(TMessage& M)
{
    TCustomDBEditEh::WMChar(M);
    if (FKeyTextIndependent || FStyle != csDropDownEh)
        return;
    const auto c = char16_t(M.WParam);
    if (c == 0 || (c < 32 && c != 8) || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0)
        return;
    const int len = int(Text().size());
    const int caret = std::min(SelStart(), SelStart() + SelLength());
    if (caret != len || SelLength() != 0 || c == 8) {
        if (LocateListText(Text(), false)) {
            SetSelStart(caret);
            SetSelLength(int(Text().size()) - caret);
        }
    } else {
        ProcessSearchKey(QString());
    }
}

void TCustomDBLookupComboboxEh::WMPaste(TMessage& M)
{
    if (FKeyTextIndependent || ReadOnly()) {
        TCustomDBEditEh::WMPaste(M);
        return;
    }
    if (FStyle == csDropDownListEh) {
        if (Clipboard()->HasFormat(CF_TEXT))
            ProcessSearchKey(Clipboard()->AsText());
        return;
    }
    TCustomDBEditEh::WMPaste(M);
    LocateListText(Text(), false);
}

bool TCustomDBLookupComboboxEh::DoMouseWheelDown(TShiftState Shift, TPoint MousePos)
{
    if (!TCustomDBEditEh::DoMouseWheelDown(Shift, MousePos) && Shift.Empty() && !ReadOnly() && FListActive) {
        SelectNextValue(false);
        return true;
    }
    return false;
}

bool TCustomDBLookupComboboxEh::DoMouseWheelUp(TShiftState Shift, TPoint MousePos)
{
    if (!TCustomDBEditEh::DoMouseWheelUp(Shift, MousePos) && Shift.Empty() && !ReadOnly() && FListActive) {
        SelectNextValue(true);
        return true;
    }
    return false;
}

// ============================================================================================
// The drop-down list
// ============================================================================================

TEditButtonEh* TCustomDBLookupComboboxEh::CreateEditButton()
{
    return Create<TVisibleEditButtonEh>(static_cast<TWinControl*>(this));
}

void TCustomDBLookupComboboxEh::EditButtonDownDefaultAction(TEditButtonEh* EditButton, TEditButtonControlEh*,
                                                           bool TopButton, bool&, bool& Handled)
{
    if (EditButton->Style() == ebsUpDownEh || EditButton->Style() == ebsAltUpDownEh) {
        SelectNextValue(TopButton);
        Handled = true;
        return;
    }
    if (FListVisible)
        CloseUp(false);
    else
        DropDown(EditButton);
}

// The press opened or closed the list already.
void TCustomDBLookupComboboxEh::EditButtonClickDefaultAction(TEditButtonEh*, TEditButtonControlEh*, bool& Handled)
{
    Handled = true;
}

void TCustomDBLookupComboboxEh::DropDown(TEditButtonEh* AEditButton)
{
    CounterScope internal(FInternalListChange);
    TDataSet* ds = ListDataSet();
    if (!FListActive || FListVisible || !ds)
        return;
    if (Enabled() && !Focused()) {
        if (!CanFocus())
            return;
        SetFocus();
    }
    if (OnDropDown)
        OnDropDown(this);
    TEditButtonEh* button = AEditButton ? AEditButton : GetFirstDefaultActionEditButton();
    if (button)
        SetDropDownState(button, GetEditButtonControlByEditButton(button));
    if (!FDataList) {
        FDataList = Create<TPopupDataGridEh>(this);
        FDataList->SetVisible(false);
        FDataList->HandleNeeded();
        FDataList->OnMouseCloseUp = TDataListMouseCloseUpEventEh(this, &TCustomDBLookupComboboxEh::DataListCloseUp);
    }
    FDataList->SetKeyValue(Variant::Null());
    FDataList->SetColor(Color());
    FDataList->SetFont(Font());
    FDataList->SetReadOnly(!CanModifyKey(false));
    // a list that knows its size shows no empty rows; one that does not shows them all
    int rows = FDropDownRows;
    if (ds->IsSequenced() && ds->RecordCount() > 0)
        rows = std::min(ds->RecordCount(), FDropDownRows);
    FDataList->SetKeyField(FKeyFieldName);
    FDataList->SetListField(FListFieldName.isEmpty() ? FKeyFieldName : FListFieldName);
    FDataList->SetListFieldIndex(FListFieldIndex);
    FDataList->SetListSource(FListLink->DataSource());
    FDataList->SetRowCount(rows);
    FDataList->SetWidth(std::max(FDataList->Width(), Width()));
    FDataList->SetKeyValue(FKeyValue);
    TPoint pos;
    PlaceDropDownUnderControl(this, FDataList, taLeftJustify, pos);
    FDataList->SetBounds(pos.X, pos.Y, std::max(Width(), FDataList->Width()), FDataList->Height());
    // Columns fitted to the width leave no horizontal bar eating the rows; the height is taken
    // again once shown, when the grid knows its real row and bar sizes.
    FDataList->SetAutoFitColWidths(true);
    FDataList->SetVisible(true);
    FDataList->SetRowCount(rows);
    PlaceDropDownUnderControl(this, FDataList, taLeftJustify, pos);
    FDataList->SetBounds(pos.X, pos.Y, std::max(Width(), FDataList->Width()), FDataList->Height());
    FListVisible = true;
    FDroppedDown = true;
}

void TCustomDBLookupComboboxEh::CloseUp(bool Accept)
{
    if (!FListVisible)
        return;
    if (HWND capture = GetCapture())
        if (TWinControl* holder = FindControl(capture))
            holder->Perform(WM_CANCELMODE, 0, 0);
    const Variant chosen = FDataList->KeyValue();
    FDataList->SetVisible(false);
    FDataList->SetAutoFitColWidths(false);
    FDataList->SetListSource(nullptr);
    FListVisible = false;
    TCustomDBEditEh::CloseUp(Accept);
    if (Accept && CanModifyKey(true)) {
        SetKeyValueInternal(chosen);
        if (FListActive && LocateKey())
            SetTextQuietly(CurrentListText());
        if (Focused())
            SelectAll();
    } else if (FStyle == csDropDownEh && Focused()) {
        SelectAll();
    }
    ClearDropDownState();
    if (OnCloseUp)
        OnCloseUp(this, Accept);
}

void TCustomDBLookupComboboxEh::CMWantSpecialKey(TMessage& M)
{
    const Word key = Word(M.WParam);
    if (FListVisible && (key == VK_RETURN || key == VK_ESCAPE)) {
        M.Result = 1;
        return;
    }
    TCustomDBEditEh::CMWantSpecialKey(M);
}

void TCustomDBLookupComboboxEh::WMKillFocus(TMessage& M)
{
    TCustomDBEditEh::WMKillFocus(M);
    // The focus gone anywhere but the list closes it unaccepted.
    if (FListVisible && !(FDataList && HWND(M.WParam) == FDataList->Handle()))
        CloseUp(false);
}
