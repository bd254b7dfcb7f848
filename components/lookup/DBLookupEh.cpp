// The lookup combo box: key and text kept in step through the list source's dataset.
#include "DBLookupEh.h"

#include "components/editors/DBCtrlsEh_Published.h"
#include "components/foundation/ToolCtrlsEh.h"
#include "components/foundation/core/ToolCtrlsEh_Core.h"
#include "components/lookup/DBLookupGridsEh.h"
#include "platform/db/DB.h"
#include "platform/db/DBCommon.h"
#include "platform/rtl/Guards.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Menus.h"

#include <algorithm>

DOV_ENUM_INFO(TDBLookupComboboxEhStyle, csDropDownEh, csDropDownListEh)

DOV_PUBLISHED(TCustomDBLookupComboboxEh)
{
    using L = TCustomDBLookupComboboxEh;
    PublishDBEditCommonEh(P);
    P.Prop("EditButton", &L::EditButton, &L::SetEditButton);
    P.Prop("KeyField", &L::KeyField, &L::SetKeyField);
    P.Prop("ListField", &L::ListField, &L::SetListField);
    P.Prop("ListFieldIndex", &L::ListFieldIndex, &L::SetListFieldIndex).Default(0);
    P.Prop("ListSource", &L::ListSource, &L::SetListSource);
    P.Prop("Style", &L::Style, &L::SetStyle).Default(csDropDownListEh);
    P.Prop("CaseInsensitiveTextSearch", &L::CaseInsensitiveTextSearch, &L::SetCaseInsensitiveTextSearch)
        .Default(true);
    P.Prop("Text", &L::Text, &L::SetText);
    P.Prop("DropDownBox", &L::DropDownBox, &L::SetDropDownBox);
    P.Event("OnButtonClick", &L::OnButtonClick);
    P.Event("OnButtonDown", &L::OnButtonDown);
    P.Event("OnCloseUp", &L::OnCloseUp);
    P.Event("OnDropDown", &L::OnDropDown);
    P.Event("OnKeyValueChanged", &L::OnKeyValueChanged);
    P.Event("OnNotInList", &L::OnNotInList);
    P.Event("OnDropDownBoxApplyTextFilter", &L::OnDropDownBoxApplyTextFilter);
    P.Event("OnDropDownBoxCheckButton", &L::OnDropDownBoxCheckButton);
    P.Event("OnDropDownBoxDrawColumnCell", &L::OnDropDownBoxDrawColumnCell);
    P.Event("OnDropDownBoxGetCellParams", &L::OnDropDownBoxGetCellParams);
    P.Event("OnDropDownBoxSortMarkingChanged", &L::OnDropDownBoxSortMarkingChanged);
    P.Event("OnDropDownBoxTitleBtnClick", &L::OnDropDownBoxTitleBtnClick);
}

DOV_PUBLISHED(TLookupComboboxDropDownBoxEh)
{
    using B = TLookupComboboxDropDownBoxEh;
    P.Prop("Align", &B::Align, &B::SetAlign).Default(daLeft);
    P.Prop("AutoDrop", &B::AutoDrop, &B::SetAutoDrop).Default(false);
    P.Prop("Rows", &B::Rows, &B::SetRows).Default(7);
    P.Prop("ShowTitles", &B::ShowTitles, &B::SetShowTitles).Default(false);
    P.Prop("Sizable", &B::Sizable, &B::SetSizable).Default(false);
    P.Prop("SpecRow", &B::SpecRow, &B::SetSpecRow);
    P.Prop("Width", &B::Width, &B::SetWidth).Default(0);
}

DOV_PUBLISHED(TDBLookupComboboxEh) {}

void TLookupComboboxDropDownBoxEh::Assign(TPersistent* Source)
{
    TColumnDropDownBoxEh::Assign(Source);
    if (auto* box = dynamic_cast<TColumnDropDownBoxEh*>(Source); box && box->SpecRow() && SpecRow())
        SpecRow()->Assign(box->SpecRow());
}

namespace {

// Raises a counter for the length of a scope: the control's own moves of the list dataset.
struct CounterScope {
    int& counter;
    explicit CounterScope(int& c) : counter(c) { ++counter; }
    ~CounterScope() { --counter; }
};

// Greater than 0 while a box reads its key's row again after someone else changed the list: its
// moves of the shared cursor are no change of the list for the other boxes.
int gListRereads = 0;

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
// The links
// ============================================================================================

void TDataSourceLinkEh::LayoutChanged()
{
    TFieldDataLinkEh::LayoutChanged();
    if (FControl && !FControl->ComponentState().Contains(csDestroying))
        FControl->DataFieldsChanged();
}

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
    FControl->ListRowsChanged();
    FControl->ListDataChanged();
}

// A move of the cursor changes no row's text: nothing to show again (and a box that went after
// its own row would pull the cursor back from whoever moved it).
void TListSourceLinkEh::DataSetScrolled(int) {}

void TListSourceLinkEh::RecordChanged(TField*)
{
    FControl->FTextIndex.Clear();
}

// An edited row may be posted by the next move of the cursor.
void TListSourceLinkEh::EditingChanged()
{
    FControl->FTextIndex.Clear();
}

// ============================================================================================
// Creation and properties
// ============================================================================================

TCustomDBLookupComboboxEh::TCustomDBLookupComboboxEh(TComponent* AOwner) : TCustomDBEditEh(AOwner)
{
    FListLink = new TListSourceLinkEh(this);
    FLookupSource = Create<TDataSource>(nullptr);
    FDropDownBox = new TLookupComboboxDropDownBoxEh(this, this);
    FDropDownBox->SpecRow()->OnChanged = TNotifyEvent(this, &TCustomDBLookupComboboxEh::SpecRowChanged);
}

TCustomDBLookupComboboxEh::~TCustomDBLookupComboboxEh()
{
    FListLink->SetDataSource(nullptr);
    delete FListLink;
    delete FLookupSource;
    delete FDropDownBox;
    FDropDownBox = nullptr;
}

TFieldDataLinkEh* TCustomDBLookupComboboxEh::CreateDataLink()
{
    return Create<TDataSourceLinkEh>(this);
}

TPopupDataGridEh* TCustomDBLookupComboboxEh::DataListNeeded()
{
    if (!FDataList) {
        FDataList = Create<TPopupDataGridEh>(this);
        FDataList->SetVisible(false);
        FDataList->OnMouseCloseUp = TDataListMouseCloseUpEventEh(this, &TCustomDBLookupComboboxEh::DataListCloseUp);
    }
    return FDataList;
}

void TCustomDBLookupComboboxEh::RegisterFreeNotification(TComponent* AComponent)
{
    if (AComponent)
        AComponent->FreeNotification(this);
}

ILookupListGridEh* TCustomDBLookupComboboxEh::GetDataList()
{
    return DataListNeeded();
}

TDBLookupGridEhOptions TCustomDBLookupComboboxEh::GetOptions()
{
    return DataListNeeded()->LookupOptions();
}

void TCustomDBLookupComboboxEh::SetOptions(TDBLookupGridEhOptions Value)
{
    DataListNeeded()->SetLookupOptions(Value);
}

TDataSet* TCustomDBLookupComboboxEh::ListDataSet() const
{
    TDataSet* ds = FListLink->DataSet();
    return ds && ds->Active() ? ds : nullptr;
}

void TCustomDBLookupComboboxEh::CheckNotLookupMode() const
{
    if (FLookupMode)
        DatabaseError(QString::fromLatin1(DBMsg::LookupFieldDefinesProperty));
}

void TCustomDBLookupComboboxEh::SetKeyField(const QString& Value)
{
    CheckNotLookupMode();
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
    CheckNotLookupMode();
    TakeListSource(Value);
}

void TCustomDBLookupComboboxEh::TakeListSource(TDataSource* Value)
{
    if (FListSource == Value)
        return;
    if (FListSource)
        FListSource->RemoveFreeNotification(this);
    FListSource = Value;
    if (FListSource)
        FListSource->FreeNotification(this);
    // the link may stay where it is (the drop-down box's source, the lookup field's): the
    // fields and the control's kind are worked out again all the same
    TDataSource* before = FListLink->DataSource();
    UpdateListSource();
    if (FListLink->DataSource() == before)
        ListFieldsChanged();
}

void TCustomDBLookupComboboxEh::UpdateListSource()
{
    // The drop-down box's source may be filtered as the user types: it serves only while the
    // control has the focus.
    TDataSource* source = FLookupMode ? FLookupSource : FListSource;
    if (Focused() && FDropDownBox->ListSource() && !ComponentState().Contains(csDesigning))
        source = FDropDownBox->ListSource();
    if (FListLink->DataSource() == source)
        return;
    FListLink->SetDataSource(source);
    ListFieldsChanged();
}

void TCustomDBLookupComboboxEh::SetFocused(bool Value)
{
    TCustomDBEditEh::SetFocused(Value);
    UpdateListSource();
}

bool TCustomDBLookupComboboxEh::UseRightToLeftAlignment() const
{
    // Mirrored by the shown list field's alignment, as a bound edit is by its field's.
    if (!TControl::UseRightToLeftAlignment())
        return false;
    return !FListField || FListField->Alignment() == taLeftJustify;
}

void TCustomDBLookupComboboxEh::SpecRowChanged(TObject*)
{
    if (ComponentState().Contains(csLoading))
        return;
    if (FListActive)
        SetTextQuietly(TextForKey(LocateKey()));
    if (FDataList)
        FDataList->SetSpecRow(FDropDownBox->SpecRow());
}

void TCustomDBLookupComboboxEh::SetStyle(TDBLookupComboboxEhStyle Value)
{
    FStyle = Value;
    UpdateReadOnlyState();
}

void TCustomDBLookupComboboxEh::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomDBEditEh::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FListSource)
        TakeListSource(nullptr);
    if (FDropDownBox && AComponent == FDropDownBox->ListSource()) {
        FDropDownBox->SetListSource(nullptr);
        if (!ComponentState().Contains(csDestroying))
            UpdateListSource();
    }
    if (AComponent == FDataList) {
        FDataList = nullptr;
        FListVisible = false;
    }
}

void TCustomDBLookupComboboxEh::UpdateKeyTextIndependent()
{
    FKeyTextIndependent = FClearingDataProps || (!DataSource() && FDataFieldName.isEmpty() && !FListSource &&
                                                 FListFieldName.isEmpty() && FKeyFieldName.isEmpty());
}

void TCustomDBLookupComboboxEh::ClearDataProps()
{
    {
        // the control stays a plain edit on the way, rather than a half-set lookup
        FlagScope clearing(FClearingDataProps);
        SetDataSource(nullptr);
        SetDataField(QString());
        SetKeyField(QString());
        SetListField(QString());
        TakeListSource(nullptr);
    }
    UpdateKeyTextIndependent();
    UpdateReadOnlyState();
}

void TCustomDBLookupComboboxEh::CheckNotCircular() const
{
    TDataSource* source = DataSource();
    TDataSet* list = FListLink->DataSet();
    if (source && list && list->Active() && list->IsLinkedTo(source))
        DatabaseError(QString::fromLatin1(DBMsg::CircularDataLink));
}

// ============================================================================================
// Fields of the bound dataset
// ============================================================================================

void TCustomDBLookupComboboxEh::SetDataSource(TDataSource* Value)
{
    TCustomDBEditEh::SetDataSource(Value);
    DataFieldsChanged();
}

void TCustomDBLookupComboboxEh::SetDataField(const QString& Value)
{
    if (!ComponentState().Contains(csDesigning))
        ResetMaxLength();
    FDataFieldName = Value;
    DataFieldsChanged();
    UpdateEditButtonsState();
    Invalidate();
}

void TCustomDBLookupComboboxEh::UpdateState()
{
    TCustomDBEditEh::UpdateState();
    DataFieldsChanged();
}

void TCustomDBLookupComboboxEh::DataFieldsChanged()
{
    if (FDataFieldsUpdating || !FDataLink)
        return;
    FlagScope updating(FDataFieldsUpdating);
    TDataSource* source = DataSource();
    TDataSet* ds = source ? source->DataSet() : nullptr;
    TField* lookupField = nullptr;
    if (ds && ds->Active() && !FDataFieldName.isEmpty()) {
        CheckNotCircular();
        std::vector<TField*> fields;
        ds->GetFieldList(fields, FDataFieldName);
        if (fields.size() == 1 && fields[0]->FieldKind() == fkLookup)
            lookupField = fields[0];
    }
    const bool wasLookup = FLookupMode;
    const QString keyBefore = FKeyFieldName;
    QString linkFields = FDataFieldName;
    if (lookupField) {
        // the lookup field's key fields hold the key; its lookup dataset is the list
        FLookupMode = true;
        linkFields = lookupField->KeyFields();
        FKeyFieldName = lookupField->LookupKeyFields();
        FLookupResultFieldName = lookupField->LookupResultField();
        FLookupSource->SetDataSet(lookupField->LookupDataSet());
    } else if (FLookupMode) {
        FLookupMode = false;
        FKeyFieldName.clear();
        FLookupResultFieldName.clear();
        FLookupSource->SetDataSet(nullptr);
    }
    FDataLink->SetFieldName(linkFields);
    TDataSource* linkBefore = FListLink->DataSource();
    UpdateListSource();
    if (FListLink->DataSource() == linkBefore && (wasLookup != FLookupMode || keyBefore != FKeyFieldName))
        ListFieldsChanged();
    UpdateKeyTextIndependent();
    UpdateReadOnlyState();
    UpdateEditButtonsState();
    if (!FKeyTextIndependent)
        FDataLink->Reset();
}

Variant TCustomDBLookupComboboxEh::MasterValue() const
{
    return GetFieldsArrayValues(FDataLink->DataSet(), FDataLink->Fields());
}

// ============================================================================================
// Fields of the list
// ============================================================================================

void TCustomDBLookupComboboxEh::ListFieldsChanged()
{
    FTextIndex.Clear();
    // The open list shows the fields about to be resolved again (a closed dataset frees its
    // own): it closes first, taking nothing.
    if (FListVisible)
        CloseUp(false);
    FListActive = false;
    FKeyFields.clear();
    FListFields.clear();
    FListField = nullptr;
    // A name the list lacks leaves the control without a list; the error goes on to the caller.
    auto settle = Finally([this] {
        UpdateKeyTextIndependent();
        UpdateReadOnlyState();
        // Neither the control nor its record learn a change from the text shown again.
        const bool modified = Modified;
        const bool linkModified = FDataLink->IsModified();
        // A key chosen and not yet handed to the data link stays the user's choice: the list
        // read again shows its text instead of taking the link's older value.
        if (FListActive && modified)
            SetTextQuietly(TextForKey(LocateKey()));
        else if (FListActive)
            DataChanged();
        else if (!FKeyTextIndependent)
            SetTextQuietly(QString());
        Modified = modified;
        FDataLink->SetModified(linkModified);
    });
    TDataSet* ds = ListDataSet();
    if (!ds || FKeyFieldName.isEmpty())
        return;
    CheckNotCircular();
    std::vector<TField*> keyFields, listFields;
    ds->GetFieldList(keyFields, FKeyFieldName);
    if (!FListFieldName.isEmpty())
        ds->GetFieldList(listFields, FListFieldName);
    else
        listFields = keyFields;
    TField* shown;
    if (FLookupMode) {
        // the lookup field's result is what the control shows, first in the list
        shown = ds->FieldByName(FLookupResultFieldName);
        if (std::find(listFields.begin(), listFields.end(), shown) == listFields.end())
            listFields.insert(listFields.begin(), shown);
    } else {
        shown = listFields[FListFieldIndex >= 0 && FListFieldIndex < int(listFields.size()) ? size_t(FListFieldIndex) : 0];
    }
    FKeyFields = std::move(keyFields);
    FListFields = std::move(listFields);
    FListField = shown;
    FListActive = true;
}

bool TCustomDBLookupComboboxEh::SpecRowHoldsKey(bool Found) const
{
    TSpecRowEh* row = FDropDownBox->SpecRow();
    return row->Visible() && (row->LocateKey(FKeyValue) || (row->ShowIfNotInKeyList() && !Found));
}

QString TCustomDBLookupComboboxEh::TextForKey(bool Found) const
{
    if (SpecRowHoldsKey(Found))
        return FDropDownBox->SpecRow()->GetCellText(FListFieldIndex);
    return Found ? CurrentListText() : QString();
}

void TCustomDBLookupComboboxEh::ListRowsChanged()
{
    // The cursor moved by this control or by its open list (a locate resyncs the buffers and
    // reports a change) leaves the rows as they were.
    if (FListMoving == 0 && !(FDataList && FDataList->InrenalListDataChanging()))
        FTextIndex.Clear();
}

void TCustomDBLookupComboboxEh::ListDataChanged()
{
    // A change by someone else may have renamed, added or removed the shown row; the open
    // list moving through the records is not one, nor is another box reading its own row.
    // A row someone is inserting or editing is not searched: the search would post or cancel
    // it under their hands; its posting tells again.
    const bool listMoving = FListVisible && FDataList && FDataList->InrenalListDataChanging();
    TDataSet* ds = ListDataSet();
    if (!FListActive || IsInternalListDataChanging() || FInternalTextSetting || listMoving || !ds ||
        ds->State() != dsBrowse || gListRereads > 0)
        return;
    // The list is shared (a grid over it, another box, the program's own loops): whoever changed
    // it finds the cursor where they left it, and a box searching its text keeps the row it found.
    CounterScope internal(FInternalListChange);
    CounterScope rereading(gListRereads);
    if (KeyTextStillHolds(ds))
        return;
    const TBookmark at = ds->Bookmark();
    ResetDisplayText();
    if (!at.isEmpty() && ds->Bookmark() != at) {
        CounterScope moving(FListMoving);
        try {
            ds->GotoBookmark(at);
        } catch (const EDatabaseError&) {
            // the row is gone: the cursor stays on the key's
        }
    }
}

QString TCustomDBLookupComboboxEh::CurrentListText() const
{
    const QString text = ListFieldText(FListField);
    if (FListField) {
        FReadKey = CurrentKeyValue();
        FReadValue = FListField->Value();
        FReadText = text;
    }
    return text;
}

// Looked up without moving the cursor (a move inside someone else's search would leave them on
// this box's row): a key gone takes its text away, a row whose value is the one last read keeps
// its text. Anything else needs the row itself.
bool TCustomDBLookupComboboxEh::KeyTextStillHolds(TDataSet* DataSet)
{
    if (IsNone(FKeyValue)) {
        SetTextQuietly(TextForKey(false));
        return true;
    }
    Variant value;
    try {
        value = DataSet->Lookup(FKeyFieldName, FKeyValue, FListField->FieldName());
    } catch (const std::exception&) {
        return false;
    }
    if (value.IsEmpty()) {
        SetTextQuietly(TextForKey(false));
        return true;
    }
    const bool sameValue = value.IsNull() ? FReadValue.IsNull() : !FReadValue.IsNull() && VarEqualsEh(value, FReadValue);
    if (!sameValue || !VarEqualsEh(FReadKey, FKeyValue))
        return false;
    SetTextQuietly(SpecRowHoldsKey(true) ? TextForKey(true) : FReadText);
    return true;
}

Variant TCustomDBLookupComboboxEh::CurrentKeyValue() const
{
    return GetFieldsArrayValues(ListDataSet(), FKeyFields);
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
        CounterScope moving(FListMoving);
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
        if (FListActive && LocateKey() && !FDropDownBox->SpecRow()->LocateKey(FKeyValue))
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
    if (FDataLink->FieldsCount() == 0) {
        SetKeyValueInternal(Value);
        if (!FDataPosting) {
            try {
                UpdateData();
            } catch (...) {
                FDataLink->Reset();
                throw;
            }
        }
    } else if (FDataLink->Edit()) {
        // the record takes the key; the control follows through the data change
        FDataLink->SetValue(Value);
    }
    if (FListActive)
        SetTextQuietly(TextForKey(LocateKey()));
}

void TCustomDBLookupComboboxEh::ResetDisplayText()
{
    if (FKeyTextIndependent)
        return;
    SetTextQuietly(FListActive ? TextForKey(LocateKey()) : QString());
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
    if (FListActive)
        SetTextQuietly(TextForKey(LocateKey()));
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
    if (FDataLink->FieldsCount() > 0)
        key = MasterValue();
    else if (DataIndepended())
        key = FDataLink->DataIndependentValue;
    FKeyValue = key;
    if (FListActive)
        SetTextQuietly(TextForKey(LocateKey()));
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
        // Free text typed in drop-down style that names no row is stored as the text itself,
        // unless the special row shows: it then stands for a key that is not in the list.
        if (DataIndepended() && FStyle == csDropDownEh && !Text().isEmpty() && IsNone(FKeyValue) &&
            !FDropDownBox->SpecRow()->Visible())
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
    const TFieldsArrEh& master = FDataLink->Fields();
    if (master.empty() || !std::all_of(master.begin(), master.end(), [](TField* f) { return f->CanModify(); }))
        return false;
    return !Edit || FDataLink->Edit();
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
        if (!FindListText(ds, AText, Partial)) {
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

bool TCustomDBLookupComboboxEh::TextIndexUsable(TDataSet* DataSet) const
{
    // Rows changed with the controls disabled have told nobody yet; an edited row is posted
    // by the search.
    return FListField && IsLocateTextType(FListField->DataType()) &&
           (FListField->FieldKind() == fkData || FListField->FieldKind() == fkInternalCalc) &&
           DataSet->State() == dsBrowse && !DataSet->ControlsDisabled();
}

bool TCustomDBLookupComboboxEh::FindListText(TDataSet* DataSet, const QString& AText, bool Partial)
{
    TLocateOptions options;
    if (Partial)
        options << loPartialKey;
    if (TextIndexUsable(DataSet) && TListTextIndexEh::Searchable(AText)) {
        CounterScope moving(FListMoving);
        if (!FTextIndex.Built())
            FTextIndex.Build(DataSet, FListField);
        int row = FTextIndex.Find(AText, Partial, false);
        if (row < 0 && FCaseInsensitiveTextSearch) {
            row = FTextIndex.Find(AText, Partial, true);
            options << loCaseInsensitive;
        }
        if (row < 0)
            return false;
        bool moved = true;
        try {
            DataSet->GotoBookmark(FTextIndex.Bookmark(row));
        } catch (const EDatabaseError&) {
            moved = false;   // the row went away unseen: the dataset's own search decides
        }
        const QString found = moved ? VarToStr(FListField->Value()) : QString();
        if (moved && LocateValueMatches(Variant(found), Variant(AText), true, options))
            return true;
        // Folding finds every row the text comparison finds, and a few that the collation tells
        // apart: the dataset's own search decides those. A row that does not even fold alike
        // means rows changed unseen.
        if (!moved || !TListTextIndexEh::Matches(found, AText, Partial, options.Contains(loCaseInsensitive)))
            FTextIndex.Clear();
        options >> loCaseInsensitive;
    }
    CounterScope moving(FListMoving);
    const QString field = FListField->FieldName();
    bool found = DataSet->Locate(field, Variant(AText), options);
    if (!found && FCaseInsensitiveTextSearch)
        found = DataSet->Locate(field, Variant(AText), options << loCaseInsensitive);
    return found;
}

void TCustomDBLookupComboboxEh::ProcessSearchKey(const QString& KeyText)
{
    if (!FListField || (FListField->FieldKind() != fkData && FListField->FieldKind() != fkInternalCalc) ||
        !CanModifyKey(true))
        return;
    // The open list filtered by the typed text shows all its rows again while the search runs.
    TDataSet* filtered = AutoFilterActive() ? FDropDownBox->ListSource()->DataSet() : nullptr;
    if (filtered) {
        filtered->DisableControls();
        RefilterDropDownBoxListSource(QString());
    }
    auto enable = Finally([&] {
        if (filtered)
            filtered->EnableControls();
    });
    const int len = int(Text().size());
    int selStart = std::min(SelStart(), SelStart() + SelLength());
    const int selLength = std::abs(SelLength());
    if (KeyText == QString(QChar(8))) {
        // Backspace grows the completed tail by one character; a whole selection collapses.
        if (selLength >= len && len > 0) {
            SetSelStart(len);
            SetSelLength(0);
        } else {
            const int start = std::max(selStart - 1, 0);
            SetSelStart(start);
            SetSelLength(len - start);
        }
        if (filtered)
            RefilterDropDownBoxListSource(Text().left(std::min(SelStart(), SelStart() + SelLength())));
        return;
    }
    const QString before = Text().left(selStart);
    const QString searchText = before + KeyText;
    if (searchText.isEmpty())
        return;
    const bool found = LocateListText(searchText, true);
    // Filtered by the typed prefix as the found row spells it: a row found without case must
    // not be filtered away by a filter that compares with case.
    if (filtered)
        RefilterDropDownBoxListSource(found ? Text().left(searchText.size()) : before);
}

bool TCustomDBLookupComboboxEh::AutoFilterActive() const
{
    TDataSource* source = FDropDownBox->ListSource();
    return FListVisible && FDropDownBox->ListSourceAutoFilter() && source && source->DataSet();
}

void TCustomDBLookupComboboxEh::RefilterDropDownBoxListSource(const QString& FilterText)
{
    // The control's own change of the list: the text typed stays, whether or not the filter
    // lets the key's row through; the search that follows takes the key.
    CounterScope internal(FInternalListChange);
    TDataSource* source = FDropDownBox->ListSource();
    TDataSet* ds = source ? source->DataSet() : nullptr;
    const TLSAutoFilterTypeEh type = FDropDownBox->ListSourceAutoFilterType();
    if (OnDropDownBoxApplyTextFilter)
        OnDropDownBoxApplyTextFilter(this, ds, FilterText, type, FListFieldName);
    else
        DefaultDropDownBoxApplyTextFilter(ds, FListField ? FListField->FieldName() : FListFieldName, FilterText, type);
    if (FDataList)
        FDataList->ResetHighlightSubstr(type == lsftContainsEh ? FilterText : QString());
}

void TCustomDBLookupComboboxEh::DefaultDropDownBoxApplyTextFilter(TDataSet* DataSet, const QString& FieldName,
                                                                  const QString& FilterText,
                                                                  TLSAutoFilterTypeEh FilterType)
{
    ApplyDropDownBoxTextFilter(FDropDownBox, DataSet, FieldName, FilterText, FilterType);
}

void TCustomDBLookupComboboxEh::SelectNextValue(bool IsPrior)
{
    CounterScope internal(FInternalListChange);
    TDataSet* ds = ListDataSet();
    if (!ds || !FListActive || !CanModifyKey(true))
        return;
    if (LocateKey()) {
        CounterScope moving(FListMoving);
        ds->MoveBy(IsPrior ? -1 : 1);
    } else {
        CounterScope moving(FListMoving);
        ds->First();
    }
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
    // Paging and stepping keys go to the open list, and Ctrl, which its titles' sort marking
    // waits on.
    if (FListVisible && FDataList && !Shift.Contains(ssAlt) &&
        (Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN || Key == VK_CONTROL ||
         ((Key == VK_HOME || Key == VK_END) && Shift.Contains(ssCtrl)))) {
        FDataList->Perform(WM_KEYDOWN, Key, 0);
        Key = 0;
        return;
    }
    // The special row's shortcut (Alt+Del unless set otherwise) before the window, which
    // would delete with it in drop-down style.
    TSpecRowEh* specRow = FDropDownBox->SpecRow();
    if (!FKeyTextIndependent && specRow->Visible() && FListActive && specRow->ShortCut() != 0 &&
        ShortCutOfKeyEh(Key, Shift) == specRow->ShortCut() && CanModifyKey(true)) {
        SetKeyValueInternal(specRow->Value());
        SetTextQuietly(specRow->GetCellText(FListFieldIndex));
        SelectAll();
        Key = 0;
        return;
    }
    const bool deleting = Key == VK_DELETE && !Shift.Contains(ssShift);
    TCustomDBEditEh::KeyDown(Key, Shift);
    if (deleting && Key == 0 && FStyle == csDropDownEh && !FKeyTextIndependent) {
        // The window deleted and took the key: as after Backspace, the open list is filtered by
        // what is left (all of it when nothing is) and the key follows the text.
        if (AutoFilterActive())
            RefilterDropDownBoxListSource(Text());
        LocateListText(Text(), false);
        return;
    }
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
        if (std::abs(SelLength()) >= int(Text().size()) && AutoFilterActive())
            RefilterDropDownBoxListSource(QString());
    }
}

void TCustomDBLookupComboboxEh::KeyUp(Word& Key, TShiftState Shift)
{
    // Ctrl let go settles the sort markers Ctrl-clicked in the open list's titles.
    if (FListVisible && FDataList && Key == VK_CONTROL)
        FDataList->Perform(WM_KEYUP, Key, 0);
    TCustomDBEditEh::KeyUp(Key, Shift);
}

void TCustomDBLookupComboboxEh::KeyPress(QChar& Key)
{
    if (FListVisible && (Key == QChar(13) || Key == QChar(27))) {
        CloseUp(Key == QChar(13));
        Key = QChar(0);
        return;
    }
    TCustomDBEditEh::KeyPress(Key);
    if (Key.isNull() || FKeyTextIndependent)
        return;
    if (Key.unicode() > 31 && FDropDownBox->AutoDrop() && FListActive && !FListVisible)
        DropDown();
    if (FStyle != csDropDownListEh)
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
        if (AutoFilterActive())
            RefilterDropDownBoxListSource(Text());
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

// What is left after a cut names its row, or none: the key never stays with a text it is not.
void TCustomDBLookupComboboxEh::WMCut(TMessage& M)
{
    TCustomDBEditEh::WMCut(M);
    if (!FKeyTextIndependent && FStyle == csDropDownEh)
        LocateListText(Text(), false);
}

// A replacement of the selection by the program: in list style the text it would make is
// searched in the list (the text itself is only ever an entry); in drop-down style the text is
// replaced and, as after a paste, the key follows it.
void TCustomDBLookupComboboxEh::EMReplaceSel(TMessage& M)
{
    if (FKeyTextIndependent || FStyle != csDropDownListEh) {
        TCustomDBEditEh::EMReplaceSel(M);
        if (!FKeyTextIndependent)
            LocateListText(Text(), false);
        return;
    }
    const QString with = M.LParam ? *reinterpret_cast<const QString*>(M.LParam) : QString();
    const QString text = Text();
    const int start = std::min(SelStart(), SelStart() + SelLength());
    LocateListText(text.left(start) + with + text.mid(start + std::abs(SelLength())), false);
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
    if (!FListActive || FListVisible || !ListDataSet())
        return;
    if (Enabled() && !Focused()) {
        if (!CanFocus())
            return;
        SetFocus();
    }
    // the focus may have put the list on the drop-down box's own source
    TDataSet* ds = ListDataSet();
    if (!FListActive || FListVisible || !ds)
        return;
    if (OnDropDown)
        OnDropDown(this);
    TEditButtonEh* button = AEditButton ? AEditButton : GetFirstDefaultActionEditButton();
    if (button)
        SetDropDownState(button, GetEditButtonControlByEditButton(button));
    TPopupDataGridEh* list = DataListNeeded();
    list->HandleNeeded();
    CounterScope moving(FListMoving);
    list->SetKeyValue(Variant::Null());
    list->SetSpecRow(FDropDownBox->SpecRow());
    list->SetColor(Color());
    list->SetFont(Font());
    list->SetBiDiMode(BiDiMode());
    list->SetShowTitles(FDropDownBox->ShowTitles());
    list->SetUseMultiTitle(FDropDownBox->UseMultiTitle());
    list->SetReadOnly(!CanModifyKey(false));
    list->OnCheckButton = OnDropDownBoxCheckButton;
    list->OnDrawColumnCell = OnDropDownBoxDrawColumnCell;
    list->OnGetCellParams = OnDropDownBoxGetCellParams;
    list->OnSortMarkingChanged = OnDropDownBoxSortMarkingChanged;
    list->OnTitleBtnClick = OnDropDownBoxTitleBtnClick;
    // a list that knows its size shows no empty rows; one that does not shows them all
    const int maxRows = FDropDownBox->Rows();
    int rows = maxRows;
    if (ds->IsSequenced() && ds->RecordCount() > 0)
        rows = std::min(ds->RecordCount(), maxRows);
    list->SetKeyField(FKeyFieldName);
    if (FLookupMode) {
        // the lookup field's result leads the list
        QStringList names;
        for (TField* f : FListFields)
            names << f->FieldName();
        list->SetListField(names.join(u';'));
        list->SetListFieldIndex(int(std::find(FListFields.begin(), FListFields.end(), FListField) - FListFields.begin()));
    } else {
        list->SetListField(FListFieldName.isEmpty() ? FKeyFieldName : FListFieldName);
        list->SetListFieldIndex(FListFieldIndex);
    }
    list->SetAutoFitColWidths(false);
    list->SetListSource(FListLink->DataSource());
    list->SetRowCount(rows);
    const int width = FDropDownBox->Width();
    if (width == -1)
        list->SetClientWidth(list->GetColumnsWidthToFit());
    else if (width <= 0)
        list->SetWidth(Width());
    else
        list->SetWidth(width);
    if (list->Width() < Width())
        list->SetWidth(Width());
    list->SetKeyValue(FKeyValue);
    list->SetReadOnly(!CanModifyKey(false));
    FListColumnsMoved = false;
    list->SetOnColumnMoved(TDataListColumnMovedEventEh(this, &TCustomDBLookupComboboxEh::DataListColumnMoved));

    TAlignment align = FDropDownBox->Align() == daRight    ? taRightJustify
                       : FDropDownBox->Align() == daCenter ? taCenter
                                                           : taLeftJustify;
    if (UseRightToLeftAlignment() && align != taCenter)
        align = align == taLeftJustify ? taRightJustify : taLeftJustify;
    list->SetAutoFitColWidths(FDropDownBox->AutoFitColWidths());
    TPoint pos;
    PlaceDropDownUnderControl(this, list, align, pos);
    list->SetBounds(pos.X, pos.Y, list->Width(), list->Height());
    list->SetSizeGripAlwaysShow(FDropDownBox->Sizable());
    list->SetVisible(true);
    // the height is taken again once shown, when the grid knows its real row and bar sizes
    list->SetRowCount(rows);
    FListVisible = true;
    PlaceDropDownUnderControl(this, list, align, pos);
    list->SetBounds(pos.X, pos.Y, list->Width(), list->Height());
    Invalidate();
    list->SetSizeGripResized(false);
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
    // the size the user gave the list with its grip opens it next time
    if (FDataList->SizeGripResized()) {
        FDropDownBox->SetRows(FDataList->RowCount());
        FDropDownBox->SetWidth(FDataList->Width());
    }
    FDataList->SetOnColumnMoved(TDataListColumnMovedEventEh());
    FDataList->SetAutoFitColWidths(false);
    FDataList->SetListSource(nullptr);
    FListVisible = false;
    if (FListColumnsMoved && FDataList->ListColumns()->State() != csCustomized) {
        // the columns the user moved show the list fields in their new order from now on
        QString fields = FDataList->ListField();
        while (fields.endsWith(QLatin1Char(';')))
            fields.chop(1);
        FListFieldName = fields;
        FListFieldIndex = FDataList->ListFieldIndex();
        if (FDataList->SpecRow())
            FDropDownBox->SpecRow()->SetCellsText(FDataList->SpecRow()->CellsText());
        ListFieldsChanged();
    }
    FListColumnsMoved = false;
    TCustomDBEditEh::CloseUp(Accept);
    if (Accept && CanModifyKey(true)) {
        SetKeyValueInternal(chosen);
        if (FListActive)
            SetTextQuietly(TextForKey(LocateKey()));
        if (Focused())
            SelectAll();
    } else if (FStyle == csDropDownEh && Focused()) {
        SelectAll();
    }
    ClearDropDownState();
    if (FDropDownBox->ListSourceAutoFilter() && FDropDownBox->ListSource() && FDropDownBox->ListSource()->DataSet())
        RefilterDropDownBoxListSource(QString());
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
