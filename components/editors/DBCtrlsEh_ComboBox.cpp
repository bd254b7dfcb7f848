// The combo box edit: items and key items, the value and text flow, searching and completing
// typed text, keys, the mouse, and the drop-down list.
#include "components/editors/DBCtrlsEh.h"
#include "components/editors/DBCtrlsEh_Published.h"

#include "components/foundation/GridsEh.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"
#include "platform/winapi/WinUser.h"

namespace {
// Each modifier bit is set only while its key is down at this moment, building the same value a
// TShortCut holds. Example: Down with Alt held gives VK_DOWN | 0x8000.
TShortCut ShortCutFromKeyboard(Word Key)
{
    TShortCut s = Key;
    if (GetKeyState(VK_SHIFT) < 0)
        s |= 0x2000;
    if (GetKeyState(VK_CONTROL) < 0)
        s |= 0x4000;
    if (GetKeyState(VK_MENU) < 0)
        s |= 0x8000;
    return s;
}

// daLeft, and any value not listed, maps to left justified.
TAlignment ToAlignment(TDropDownAlign Align)
{
    switch (Align) {
    case daRight: return taRightJustify;
    case daCenter: return taCenter;
    default: return taLeftJustify;
    }
}
}

// ============================================================================================
// TDropDownBoxEh
// ============================================================================================

DOV_PUBLISHED(TDropDownBoxEh)
{
    P.Prop("Align", &TDropDownBoxEh::Align, &TDropDownBoxEh::SetAlign).Default(daLeft);
    P.Prop("AutoDrop", &TDropDownBoxEh::AutoDrop, &TDropDownBoxEh::SetAutoDrop).Default(false);
    P.Prop("Rows", &TDropDownBoxEh::Rows, &TDropDownBoxEh::SetRows).Default(7);
    P.Prop("Sizable", &TDropDownBoxEh::Sizable, &TDropDownBoxEh::SetSizable).Default(false);
    P.Prop("Width", &TDropDownBoxEh::Width, &TDropDownBoxEh::SetWidth).Default(0);
}

// The five settings are copied as they are. Any other source goes to the base class.
void TDropDownBoxEh::Assign(TPersistent* Source)
{
    if (auto* s = dynamic_cast<TDropDownBoxEh*>(Source)) {
        FAlign = s->FAlign;
        FAutoDrop = s->FAutoDrop;
        FRows = s->FRows;
        FWidth = s->FWidth;
        FSizable = s->FSizable;
        return;
    }
    TPersistent::Assign(Source);
}

// ============================================================================================
// Creation
// ============================================================================================

DOV_PUBLISHED(TCustomDBComboBoxEh) {}

DOV_PUBLISHED(TDBComboBoxEh)
{
    using C = TDBComboBoxEh;
    PublishDBEditCommonEh(P);
    P.Prop("CaseInsensitiveTextSearch", &C::CaseInsensitiveTextSearch, &C::SetCaseInsensitiveTextSearch)
        .Default(true);
    P.Prop("DropDownBox", &C::DropDownBox, &C::SetDropDownBox);
    P.Prop("EditButton", &C::EditButton, &C::SetEditButton);
    P.Prop("EditMask", &C::EditMask, &C::SetEditMask).Stored(&C::IsEditMaskStored);
    P.Prop("Items", &C::Items, &C::SetItems);
    P.Prop("KeyItems", &C::KeyItems, &C::SetKeyItems);
    // The limit flag is written only when it was set explicitly. Otherwise the value is computed
    // on each read.
    P.Prop("LimitTextToListValues", &C::LimitTextToListValues, &C::SetLimitTextToListValues)
        .Stored(&C::LimitTextToListValuesStored);
    P.Prop("LimitTextToListValuesStored", &C::LimitTextToListValuesStored, &C::SetLimitTextToListValuesStored)
        .Default(false);
    P.Prop("MaxLength", &C::MaxLength, &C::SetMaxLength).Default(0);
    P.Prop("Text", &C::Text, &C::SetText);
    P.Prop("WordWrap", &C::WordWrap, &C::SetWordWrap).Default(false);
    P.Event("OnButtonClick", &C::OnButtonClick);
    P.Event("OnButtonDown", &C::OnButtonDown);
    P.Event("OnCloseUp", &C::OnCloseUp);
    P.Event("OnDropDown", &C::OnDropDown);
    P.Event("OnGetItemImageIndex", &C::OnGetItemImageIndex);
    P.Prop("OnNotInList", &C::OnNotInList, &C::SetOnNotInList);
}

TDBComboBoxEh::TDBComboBoxEh(TComponent* AOwner) : TCustomDBComboBoxEh(AOwner) {}

TCustomDBComboBoxEh::TCustomDBComboBoxEh(TComponent* AOwner) : TCustomDBEditEh(AOwner) {}

void TCustomDBComboBoxEh::AfterConstruction()
{
    // The edit's creation steps already ask for the value, the read-only rule and the image,
    // which read the lists.
    FItems = new TStringList;
    // Items are searched without regard to case by default. Keys are compared exactly, so a key
    // matches only when spelled the same.
    FItems->SetCaseSensitive(false);
    FItems->OnChange = TNotifyEvent(this, &TCustomDBComboBoxEh::ItemsChanged);
    FKeyItems = new TStringList;
    FKeyItems->SetCaseSensitive(true);
    FKeyItems->OnChange = TNotifyEvent(this, &TCustomDBComboBoxEh::KeyItemsChanged);
    // The drop-down settings also exist before the base steps run.
    FDropDownBox = CreateDropDownBox();
    TCustomDBEditEh::AfterConstruction();
}

TCustomDBComboBoxEh::~TCustomDBComboBoxEh()
{
    // The list window shows Items; it goes before them.
    delete FPopupListbox;
    FPopupListbox = nullptr;
    delete FDropDownBox;
    FDropDownBox = nullptr;
    // The change handlers are cleared before each list is freed, so nothing calls back into a box
    // that is half destroyed.
    FKeyItems->OnChange = nullptr;
    delete FKeyItems;
    FKeyItems = nullptr;
    FItems->OnChange = nullptr;
    delete FItems;
    FItems = nullptr;
}

// This is the factory for the settings object; a derived box can return its own kind.
TDropDownBoxEh* TCustomDBComboBoxEh::CreateDropDownBox()
{
    return new TDropDownBoxEh(this);
}

TEditButtonEh* TCustomDBComboBoxEh::CreateEditButton()
{
    return Create<TVisibleEditButtonEh>(static_cast<TWinControl*>(this));
}

// ============================================================================================
// Properties
// ============================================================================================

void TCustomDBComboBoxEh::SetItems(TStrings* Value)
{
    // The source is copied into the box's own list, which fires OnChange and so ItemsChanged.
    FItems->Assign(Value);
}

void TCustomDBComboBoxEh::SetKeyItems(TStrings* Value)
{
    FKeyItems->Assign(Value);
}

void TCustomDBComboBoxEh::SetDropDownBox(TDropDownBoxEh* Value)
{
    FDropDownBox->Assign(Value);
}

void TCustomDBComboBoxEh::SetItemIndex(int Value)
{
    EditPutAndUpdate([&] { InternalSetItemIndex(Value); }, true, false);
}

// Unless set explicitly, the text is limited to list values when there are key items and no
// OnNotInList handler. Example: 3 key items and no handler give true; after a handler is assigned,
// the result is false.
bool TCustomDBComboBoxEh::LimitTextToListValues() const
{
    if (FLimitTextToListValuesStored)
        return FLimitTextToListValues;
    return FKeyItems->Count() > 0 && !FOnNotInList;
}

// An explicit value always marks the setting stored; the early return applies only when it is
// stored already with this value.
void TCustomDBComboBoxEh::SetLimitTextToListValues(bool Value)
{
    if (FLimitTextToListValuesStored && Value == FLimitTextToListValues)
        return;
    SetLimitTextToListValuesStored(true);
    FLimitTextToListValues = Value;
    UpdateReadOnlyState();
}

// Example: the default is true because there are keys and no handler. Turning the stored flag on
// freezes true as the value even if a handler is added later.
void TCustomDBComboBoxEh::SetLimitTextToListValuesStored(bool Value)
{
    if (Value == FLimitTextToListValuesStored)
        return;
    // Either way the value is the default at the moment of the change.
    FLimitTextToListValuesStored = false;
    FLimitTextToListValues = LimitTextToListValues();
    FLimitTextToListValuesStored = Value;
    UpdateReadOnlyState();
}

void TCustomDBComboBoxEh::SetCaseInsensitiveTextSearch(bool Value)
{
    if (FCaseInsensitiveTextSearch == Value)
        return;
    FCaseInsensitiveTextSearch = Value;
    // Only the list's own comparisons follow this. FindItem gets its case rule from the callers.
    FItems->SetCaseSensitive(!Value);
}

void TCustomDBComboBoxEh::SetOnNotInList(const TNotInListEventEh& Value)
{
    FOnNotInList = Value;
    // The default of LimitTextToListValues follows the handler.
    UpdateReadOnlyState();
}

// The list is made lazily, once. A factory result that is not a window is freed and replaced with
// a TPopupListboxEh. Only a TPopupListboxEh gets the mouse-up and image handlers. The list starts
// hidden and without a parent window.
TWinControl* TCustomDBComboBoxEh::GetPopupListbox()
{
    if (FPopupListbox)
        return FPopupListbox;
    TComponent* made = nullptr;
    if (FPopupListboxClass && FPopupListboxClass->CreateComponent)
        made = FPopupListboxClass->CreateComponent(this);
    FPopupListbox = made ? dynamic_cast<TWinControl*>(made) : nullptr;
    if (!FPopupListbox) {
        delete made;
        FPopupListbox = Create<TPopupListboxEh>(this);
    }
    FPopupListbox->SetVisible(false);
    FPopupListbox->SetParentWindow(nullptr);
    if (auto* list = dynamic_cast<TPopupListboxEh*>(FPopupListbox)) {
        list->SetCtl3D(true);
        list->OnMouseUp = TMouseEvent(this, &TCustomDBComboBoxEh::PopupListboxMouseUp);
        list->OnGetImageIndex = TListGetImageIndexEventEh(this, &TCustomDBComboBoxEh::PopupListboxGetImageIndex);
    }
    return FPopupListbox;
}

// This is null while the list is closed, or when the list is not a TCustomListboxEh.
TCustomListboxEh* TCustomDBComboBoxEh::OpenList() const
{
    return FListVisible ? dynamic_cast<TCustomListboxEh*>(FPopupListbox) : nullptr;
}

void TCustomDBComboBoxEh::PopupListboxMouseUp(TObject*, TMouseButton Button, TShiftState, int X, int Y)
{
    auto* list = dynamic_cast<TPopupListboxEh*>(FPopupListbox);
    // The list closes only when it reports that this release ends the choice. The choice is
    // accepted only when the release lies inside the list.
    if (Button == mbLeft && list && list->IsMouseUpCloseListbox())
        CloseUp(PtInRect(list->ClientRect(), TPoint(X, Y)));
}

void TCustomDBComboBoxEh::PopupListboxGetImageIndex(TObject*, int ItemIndex, int& ImageIndex)
{
    if (OnGetItemImageIndex)
        OnGetItemImageIndex(this, ItemIndex, ImageIndex);
}

// ============================================================================================
// Items
// ============================================================================================

void TCustomDBComboBoxEh::ItemsChanged(TObject*)
{
    // New lists are no edit of the user's: leaving the control must not write them back.
    const bool linkModified = FDataLink->IsModified();
    const bool modified = Modified;
    // The Finally guard puts both modified flags back even if a step below throws.
    auto restore = Finally([&] {
        FDataLink->SetModified(linkModified);
        Modified = modified;
    });
    FItemsCount = FItems->Count();
    FKeyBased = FKeyItems->Count() > 0;
    if (FKeyBased) {
        // Only pairs of item and key are usable. Example: 5 items and 3 keys leave 3 usable items;
        // items 3 and 4 are never shown or chosen.
        FItemsCount = std::min(FItemsCount, FKeyItems->Count());
        // The text shows the item of the key the control holds, as far as the new lists know it.
        InternalSetValue(FVarValue);
    }
    // The default limit depends on the key count, so the read-only state is worked out again.
    UpdateReadOnlyState();
    UpdateItemIndexFromText();
    ResetMaxLength();
    if (TCustomListboxEh* list = OpenList()) {
        list->SetCount(FItemsCount);
        list->Invalidate();
    }
}

void TCustomDBComboBoxEh::KeyItemsChanged(TObject* Sender)
{
    ItemsChanged(Sender);
    // New keys can change which item the bound field's key names, so the value is read again from
    // the data link.
    LinkDataChanged(nullptr);
}

void TCustomDBComboBoxEh::RequestItemsList()
{
    // The handler is asked only while Items is empty, so it can fill the list once, on first need.
    if (FItems->Count() == 0 && OnGetItemsList)
        OnGetItemsList(this);
}

// The first match wins. Example: with items "Apple" and "Apricot", the prefix "Ap" finds 0. An
// empty text as a prefix matches the first usable item; as an exact text it matches only an empty
// item.
int TCustomDBComboBoxEh::FindItem(const QString& AText, bool Prefix, bool IgnoreCase) const
{
    // Only the usable items: an item without a key can be neither shown as a value nor chosen.
    const int len = int(AText.size());
    for (int i = 0; i < FItemsCount; ++i) {
        const QString item = FItems->Strings(i);
        if (item.size() < len || (!Prefix && item.size() != len))
            continue;
        const QString head = Prefix ? item.left(len) : item;
        if ((IgnoreCase ? AnsiCompareText(head, AText) : CompareStr(head, AText)) == 0)
            return i;
    }
    return -1;
}

void TCustomDBComboBoxEh::UpdateItemIndexFromText()
{
    FItemIndex = FindItem(EditText(), false, FCaseInsensitiveTextSearch);
    UpdatePopupListItemIndex();
    UpdateImageIndex();
}

void TCustomDBComboBoxEh::UpdatePopupListItemIndex()
{
    if (TCustomListboxEh* list = OpenList()) {
        list->SetItemIndex(FItemIndex);
        list->Invalidate();
    }
}

void TCustomDBComboBoxEh::InternalSetItemIndex(int Value)
{
    // Asking for the current index changes nothing, not even the text.
    if (Value == FItemIndex)
        return;
    RequestItemsList();
    // An index outside the usable items clears the value to Null, in list-based and key-based
    // boxes alike.
    if (Value < 0 || Value >= FItemsCount) {
        FItemIndex = -1;
        FVarValue = Variant::Null();
    } else {
        FItemIndex = Value;
        if (FKeyBased)
            FVarValue = Variant(FKeyItems->Strings(Value));
    }
    UpdateImageIndex();
    UpdatePopupListItemIndex();
    const int index = FItemIndex;
    // Setting the text calls Change, which looks the index up again by text and finds the first
    // equal item.
    if (index >= 0)
        TCustomMaskEdit::SetEditText(FItems->Strings(index));
    else if (FKeyBased)
        // A key-based text only takes list texts, and an empty one is none of them.
        TCustomMaskEdit::SetEditText(QString());
    else
        InternalSetText(QString());
    // Of equal texts the chosen one stays current.
    FItemIndex = index;
}

// ============================================================================================
// Value and text
// ============================================================================================

Variant TCustomDBComboBoxEh::InternalGetValue()
{
    return FKeyBased ? FVarValue : TCustomDBEditEh::InternalGetValue();
}

void TCustomDBComboBoxEh::InternalSetValue(const Variant& AValue)
{
    if (!FKeyBased) {
        TCustomDBEditEh::InternalSetValue(AValue);
        UpdateItemIndexFromText();
        return;
    }
    // The key is kept even when no item has it; the text is then empty and the index -1.
    FVarValue = AValue;
    const int index = KeyItemIndex(AValue);
    TCustomMaskEdit::SetEditText(index >= 0 ? FItems->Strings(index) : QString());
    FItemIndex = index;
    UpdateImageIndex();
    UpdatePopupListItemIndex();
}

int TCustomDBComboBoxEh::KeyItemIndex(const Variant& AKey) const
{
    if (AKey.IsNull() || AKey.IsEmpty())
        return -1;
    // The key lookup is exact. IndexOf's -1 for an unknown key passes through, and a key beyond
    // the usable items also gives -1. Example: with 3 keys and 2 items, the third key gives -1.
    const int index = FKeyItems->IndexOf(SafeVarToStr(AKey));
    // A key without an item is not among the values either.
    return index < FItemsCount ? index : -1;
}

bool TCustomDBComboBoxEh::ShowsValue(const Variant& AValue)
{
    // Without keys, the value is shown exactly when its string form equals the text.
    if (!FKeyBased)
        return SafeVarToStr(AValue) == Text();
    const bool none = AValue.IsNull() || AValue.IsEmpty();
    const bool heldNone = FVarValue.IsNull() || FVarValue.IsEmpty();
    // With keys, the values must agree: both none, or equal as strings. The index and text must
    // also be those the key names.
    if (none != heldNone || (!none && SafeVarToStr(AValue) != SafeVarToStr(FVarValue)))
        return false;
    const int index = KeyItemIndex(AValue);
    return index == FItemIndex && EditText() == (index >= 0 ? FItems->Strings(index) : QString());
}

void TCustomDBComboBoxEh::InternalSetText(const QString& AText)
{
    if (!FKeyBased) {
        TCustomDBEditEh::InternalSetText(AText);
        UpdateItemIndexFromText();
        return;
    }
    const int index = FindItem(AText, false, FCaseInsensitiveTextSearch);
    // Text that matches no item is ignored in a key-based box: the value, index and text stay as
    // they were.
    if (index < 0)
        return;
    FItemIndex = index;
    UpdateImageIndex();
    UpdatePopupListItemIndex();
    // The matching item's key becomes the value before the text is set, so anything reacting to
    // the text already sees the new key.
    FVarValue = Variant(FKeyItems->Strings(index));
    TCustomDBEditEh::InternalSetText(AText);
    // As in InternalSetItemIndex, the chosen index is put back in case the text lookup found an
    // earlier equal item.
    FItemIndex = index;
}

void TCustomDBComboBoxEh::Clear()
{
    // A key-based box clears by dropping the key, which also empties the text.
    if (FKeyBased)
        SetValue(Variant::Null());
    else
        TCustomDBEditEh::Clear();
}

void TCustomDBComboBoxEh::DataChanged()
{
    if (TField* f = FDataLink->Field()) {
        Variant value;
        bool handled = false;
        // A handler that sets handled supplies the value itself; then mask, alignment and length
        // are not taken from the field.
        if (OnGetFieldData)
            OnGetFieldData(this, value, handled);
        const bool editable = FFocused && FDataLink->CanModify();
        if (!handled) {
            if (dynamic_cast<TMemoField*>(f) || dynamic_cast<TWideMemoField*>(f))
                value = Variant(f->AsString());
            else if (FKeyBased && f->IsNull())
                value = Variant::Null();
            else
                value = Variant(editable || FKeyBased ? f->Text() : f->DisplayText());
            if (f->Alignment() != FAlignment)
                Invalidate();
            if (!FAssignedValues.Contains(evEditMaskEh))
                TCustomMaskEdit::SetEditMask(f->EditMask());
            // A non-key string field gives its size as the length limit, only while no limit is
            // set and not at design time.
            if (!ComponentState().Contains(csDesigning) && !FKeyBased && IsStringField(f) && MaxLength() == 0)
                SetMaxLength(f->Size());
        }
        if (editable || FKeyBased) {
            const Variant shown = value.IsNull() || value.IsEmpty() ? Variant::Null() : Variant(SafeVarToStr(value));
            // The same value again leaves the window alone: the first keystroke of a record puts
            // the dataset into edit state, which reloads the value, and must not lose the
            // selection it is about to replace.
            if (!ShowsValue(shown))
                InternalSetValue(shown);
        } else {
            ShowDisplayText(SafeVarToStr(value));
        }
    } else {
        if (!FAssignedValues.Contains(evEditMaskEh))
            TCustomMaskEdit::SetEditMask(QString());
        // Without a field, a data-independent box shows its own stored value. A bound key-based
        // box drops its key, and a bound list-based box empties its text.
        if (DataIndepended() && FKeyBased)
            InternalSetValue(FDataLink->DataIndependentValue);
        else if (DataIndepended())
            TCustomMaskEdit::SetEditText(SafeVarToStr(FDataLink->DataIndependentValue));
        else if (FKeyBased)
            // The dataset went away: no key is held any more.
            InternalSetValue(Variant::Null());
        else
            TCustomMaskEdit::SetEditText(QString());
        // Nothing chosen from an open list can reach a dataset that is gone.
        if (!DataIndepended())
            CloseUp(false);
    }
    UpdateReadOnlyState();
    // Loading from the data source is not a user edit.
    Modified = false;
}

void TCustomDBComboBoxEh::UpdateFieldFromText()
{
    // Bound and key-based boxes write the value as a string, which for key-based boxes is the key.
    // Only a data-independent list box writes its edit text.
    if (!DataIndepended() || FKeyBased)
        FDataLink->SetText(SafeVarToStr(Value()));
    else
        FDataLink->SetText(EditText());
}

void TCustomDBComboBoxEh::UpdateData()
{
    // The handler runs only when the text matches no usable item.
    if (FOnNotInList && FItemIndex == -1) {
        bool recheck = false;
        const QString typed = Text();
        FOnNotInList(this, typed, recheck);
        // The handler may have added the text to the lists (which shows the held value again):
        // then the typed text is a value like any other.
        if (recheck) {
            const int index = FindItem(typed, false, FCaseInsensitiveTextSearch);
            if (index >= 0) {
                // The index is reset first, because InternalSetItemIndex does nothing when asked
                // for the index it already holds.
                FItemIndex = -1;
                InternalSetItemIndex(index);
            }
        }
    }
    TCustomDBEditEh::UpdateData();
}

void TCustomDBComboBoxEh::ResetMaxLength()
{
    if (MaxLength() <= 0)
        return;
    // A key-based box drops any length limit; a list-based box resets it the edit's way.
    if (FKeyBased)
        SetMaxLength(0);
    else
        TCustomDBEditEh::ResetMaxLength();
}

TAlignment TCustomDBComboBoxEh::DefaultAlignment() const
{
    return FKeyBased ? taLeftJustify : TCustomDBEditEh::DefaultAlignment();
}

bool TCustomDBComboBoxEh::UseRightToLeftAlignment() const
{
    // A key-based box shows item texts, not the field's value: it mirrors by the alignment
    // it shows, whatever the bound key field's own alignment.
    if (!FKeyBased)
        return TCustomDBEditEh::UseRightToLeftAlignment();
    // A key-based box mirrors only when right to left is in use and the shown text is left
    // justified.
    return TControl::UseRightToLeftAlignment() && Alignment() == taLeftJustify;
}

bool TCustomDBComboBoxEh::IsValidChar(QChar InputChar)
{
    // Every character passes in a key-based box; typed text is matched against the items, not
    // checked against the field.
    return FKeyBased || TCustomDBEditEh::IsValidChar(InputChar);
}

void TCustomDBComboBoxEh::UpdateReadOnlyState()
{
    // Limited to the list, the control edits the text itself.
    if (LimitTextToListValues())
        SetEditReadOnly(true);
    else
        TCustomDBEditEh::UpdateReadOnlyState();
}

void TCustomDBComboBoxEh::UpdateImageIndex()
{
    // The image index starts as the item index, -1 when no item is current, and the handler may
    // change it.
    FDefaultItemIndex = FItemIndex;
    if (OnGetItemImageIndex)
        OnGetItemImageIndex(this, FItemIndex, FDefaultItemIndex);
    TCustomDBEditEh::UpdateImageIndex();
}

int TCustomDBComboBoxEh::DefaultImageIndex()
{
    return FDefaultItemIndex;
}

QString TCustomDBComboBoxEh::GetDisplayTextForPaintCopy()
{
    TField* f = Field();
    // Only key-based boxes painting a copy for a bound field map the field's key through the
    // lists. Other cases, or design time without an active link, use the edit's own text.
    if (!FKeyBased || !f || !ControlState.Contains(csPaintCopy) ||
        (ComponentState().Contains(csDesigning) && !FDataLink->Active()))
        return TCustomDBEditEh::GetDisplayTextForPaintCopy();
    const int index = FKeyItems->IndexOf(f->Text());
    // An unknown key, or one beyond the usable items, paints as empty.
    if (index < 0 || index >= FItemsCount)
        return QString();
    const QString s = FItems->Strings(index);
    if (CharCase() == ecUpperCase)
        return AnsiUpperCase(s);
    if (CharCase() == ecLowerCase)
        return AnsiLowerCase(s);
    return s;
}

TColor TCustomDBComboBoxEh::GetPopupListboxColor()
{
    return Color();
}

TFont* TCustomDBComboBoxEh::GetPopupListboxFont()
{
    return Font();
}

void TCustomDBComboBoxEh::Change()
{
    // The index is looked up first, so the base change handlers see the item that matches the new
    // text.
    UpdateItemIndexFromText();
    TCustomDBEditEh::Change();
}

// ============================================================================================
// Searching and completing
// ============================================================================================

bool TCustomDBComboBoxEh::LocateItemByText(const QString& AText, bool Prefix)
{
    // Nothing is searched while the text cannot be changed.
    if (!EditCanModify())
        return false;
    const int old = FItemIndex;
    try {
        int found = FindItem(AText, Prefix, false);
        // An exact-case match is tried first; the case-insensitive pass runs only when the box
        // allows it.
        if (found < 0 && FCaseInsensitiveTextSearch)
            found = FindItem(AText, Prefix, true);
        if (found < 0) {
            // Unmatched text clears the index only when the text is not limited to list values.
            if (!LimitTextToListValues())
                InternalSetItemIndex(-1);
        } else {
            InternalSetItemIndex(found);
            TCustomMaskEdit::SetEditText(FItems->Strings(found));
            FItemIndex = found;
            // The caret at the end, the completed part selected.
            const int len = int(Text().size());
            const int typed = std::min(int(AText.size()), len);
            SetSelStart(typed);
            SetSelLength(len - typed);
        }
        return FItemIndex != old;
    } catch (...) {
        FItemIndex = old;
        return false;
    }
}

bool TCustomDBComboBoxEh::TypeTextIntoList(const QString& AText)
{
    // The box needs a field, or to be data independent, and the text must be changeable.
    if ((!DataIndepended() && !Field()) || !EditCanModify())
        return false;
    const int len = int(Text().size());
    // A selection made right to left has a negative length; its start is taken as the smaller end.
    const int selStart = std::min(SelStart(), SelStart() + SelLength());
    const int selLength = std::abs(SelLength());
    if (AText == QString(QChar(8))) {
        // Backspace moves the boundary of the typed part one character to the left.
        const int grown = selLength >= len ? 1 : selLength + 1;
        const int start = std::max(len - grown, 0);
        SetSelStart(start);
        SetSelLength(len - start);
        return false;
    }
    // The typed text replaces the selection and everything after it. Example: "Apple" with the
    // caret at 2 and "r" typed searches for the prefix "Apr".
    const QString newText = Text().left(selStart) + AText;
    RequestItemsList();
    if (newText.isEmpty() || FItems->Count() == 0)
        return false;
    return LocateItemByText(newText, true);
}

// ============================================================================================
// Keys
// ============================================================================================

bool TCustomDBComboBoxEh::IsEditButtonShortCut(Word Key) const
{
    // The key counts as a shortcut when it matches the main button's or any extra button's
    // shortcut, with the modifiers held now.
    const TShortCut s = ShortCutFromKeyboard(Key);
    if (FEditButton->ShortCut() == s)
        return true;
    for (int i = 0; i < FEditButtons->Count(); ++i)
        if (FEditButtons->Items(i)->ShortCut() == s)
            return true;
    return false;
}

bool TCustomDBComboBoxEh::RouteKeyToList(TMessage& Message)
{
    const Word key = Word(Message.WParam);
    // A button shortcut is left to the edit, so the shortcut that opened the list can still act on
    // it.
    if (!FPopupListbox || IsEditButtonShortCut(key))
        return false;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    // Page and arrow keys always go to the list; Home and End go only with Ctrl held, so that
    // alone they still move the caret.
    if (key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN ||
        ((key == VK_HOME || key == VK_END) && ctrl)) {
        FPopupListbox->Perform(Message.Msg, Message.WParam, Message.LParam);
        return true;
    }
    return false;
}

void TCustomDBComboBoxEh::WndProc(TMessage& Message)
{
    // Keys reach the list only while it is shown; otherwise the edit handles them.
    if (FListVisible && (Message.Msg == WM_KEYDOWN || Message.Msg == WM_SYSKEYDOWN) && RouteKeyToList(Message))
        return;
    TCustomDBEditEh::WndProc(Message);
}

void TCustomDBComboBoxEh::KeyDown(Word& Key, TShiftState Shift)
{
    TCustomDBEditEh::KeyDown(Key, Shift);
    // A key the base class consumed is not looked at again.
    if (Key == 0)
        return;
    if (Key == VK_UP || Key == VK_DOWN) {
        const bool wholeSelected = std::abs(SelLength()) == int(Text().size());
        // Up and Down step through the items only while the list is closed, and in a word-wrapped
        // box only when the whole text is selected; otherwise they move the caret between lines.
        if (!ReadOnly() && !FListVisible && (!WordWrap() || wholeSelected) && EditCanModify()) {
            SelectNextValue(Key == VK_UP);
            Key = 0;
        }
        return;
    }
    const bool limited = LimitTextToListValues();
    // In a limited box, Delete drops the value unless the bound field is required.
    if (Key == VK_DELETE && limited && (DataIndepended() || !Field() || !Field()->Required()) && !ReadOnly() &&
        EditCanModify()) {
        InternalSetValue(Variant::Null());
        return;
    }
    // Ctrl+V goes through WM_PASTE, so WMPaste can match the clipboard text against the items.
    if (Key == 'V' && Shift == TShiftState{ssCtrl} && limited && !ReadOnly()) {
        Perform(WM_PASTE, 0, 0);
        Key = 0;
    }
}

void TCustomDBComboBoxEh::KeyPress(QChar& Key)
{
    // While the list is open, Enter accepts the highlighted item and Escape cancels; neither
    // reaches the edit.
    if (FListVisible && (Key == QChar(13) || Key == QChar(27))) {
        CloseUp(Key == QChar(13));
        Key = QChar(0);
        return;
    }
    TCustomDBEditEh::KeyPress(Key);
    if (Key.isNull())
        return;
    const bool limited = LimitTextToListValues() && !ReadOnly();
    if (Key == QChar(8) && limited) {
        TypeTextIntoList(QString(QChar(8)));
        Key = QChar(0);
        return;
    }
    if (Key.unicode() <= 31)
        return;
    // The first printable key opens the list when AutoDrop is on.
    if (FDropDownBox->AutoDrop() && !FListVisible)
        DropDown();
    // In a limited box the key is consumed: the text changes only through matching against the
    // items. When GetCompleteKeyPress returns nothing, the key itself is typed.
    if (limited) {
        QString typed = GetCompleteKeyPress();
        if (typed.isEmpty())
            typed = QString(Key);
        TypeTextIntoList(typed);
        Key = QChar(0);
    }
}

void TCustomDBComboBoxEh::WMChar(TMessage& M)
{
    TCustomDBEditEh::WMChar(M);
    // This runs after the edit has inserted the character. Limited boxes are left out here because
    // KeyPress already handled them.
    const auto c = char16_t(M.WParam);
    // Typing only: control characters other than Backspace complete nothing.
    if (c == 0 || (c < 32 && c != 8) || c == u'.' || LimitTextToListValues() || GetKeyState(VK_CONTROL) < 0)
        return;
    const int len = int(Text().size());
    const int caret = std::min(SelStart(), SelStart() + SelLength());
    // With the caret inside the text, a selection, or Backspace, only an exact match of the whole
    // text is sought, so deleting never completes the text again. If one is found, the text from
    // the caret on is selected.
    if (caret != len || SelLength() != 0 || c == 8) {
        RequestItemsList();
        if (LocateItemByText(Text(), false)) {
            SetSelStart(caret);
            SetSelLength(int(Text().size()) - caret);
        }
    } else {
        // With the caret at the end, the empty typed text makes the whole text a prefix. Example:
        // "Ap" completes to "Apple" with "ple" selected.
        TypeTextIntoList(QString());
    }
}

void TCustomDBComboBoxEh::WMPaste(TMessage& M)
{
    if (!LimitTextToListValues()) {
        TCustomDBEditEh::WMPaste(M);
        return;
    }
    // In a limited box, pasted text is typed at the selection like keys; a clipboard without text
    // is ignored.
    if (Clipboard()->HasFormat(CF_TEXT))
        TypeTextIntoList(Clipboard()->AsText());
}

void TCustomDBComboBoxEh::CMWantSpecialKey(TMessage& M)
{
    const Word key = Word(M.WParam);
    // While the list is open, the box claims Enter and Escape so the form's default and cancel
    // buttons do not take them.
    if (FListVisible && (key == VK_RETURN || key == VK_ESCAPE)) {
        M.Result = 1;
        return;
    }
    TCustomDBEditEh::CMWantSpecialKey(M);
}

void TCustomDBComboBoxEh::SelectNextValue(bool IsPrior)
{
    if (!EditCanModify())
        return;
    RequestItemsList();
    const int old = FItemIndex;
    // Example with 4 items: Prior from 0 stays at 0, and from -1 goes to 3. Next from -1 goes to
    // 0, and from 3 stays. A new value gets its text selected.
    if (IsPrior) {
        if (FItemIndex > 0)
            InternalSetItemIndex(FItemIndex - 1);
        else if (FItemIndex < 0 && FItemsCount > 0)
            InternalSetItemIndex(FItemsCount - 1);
    } else if (FItemIndex < FItemsCount - 1) {
        InternalSetItemIndex(FItemIndex + 1);
    }
    if (FItemIndex != old)
        SelectAll();
}

// ============================================================================================
// Mouse
// ============================================================================================

void TCustomDBComboBoxEh::CMMouseWheel(TMessage& M)
{
    if (FListVisible && FPopupListbox) {
        // An open list gets the wheel first; only when it does not handle it does the edit scroll
        // values.
        if (FPopupListbox->Perform(CM_MOUSEWHEEL, M.WParam, M.LParam) != 0) {
            M.Result = 1;
            return;
        }
    }
    TCustomDBEditEh::CMMouseWheel(M);
}

bool TCustomDBComboBoxEh::DoMouseWheelDown(TShiftState Shift, TPoint MousePos)
{
    if (TCustomDBEditEh::DoMouseWheelDown(Shift, MousePos))
        return true;
    // The wheel steps values only without modifiers, while the text is editable, and when the data
    // link can enter edit mode.
    if (Shift.Contains(ssShift) || Shift.Contains(ssCtrl) || Shift.Contains(ssAlt) || ReadOnly() ||
        !FDataLink->Edit())
        return false;
    SelectNextValue(false);
    return true;
}

bool TCustomDBComboBoxEh::DoMouseWheelUp(TShiftState Shift, TPoint MousePos)
{
    if (TCustomDBEditEh::DoMouseWheelUp(Shift, MousePos))
        return true;
    if (Shift.Contains(ssShift) || Shift.Contains(ssCtrl) || Shift.Contains(ssAlt) || ReadOnly() ||
        !FDataLink->Edit())
        return false;
    SelectNextValue(true);
    return true;
}

bool TCustomDBComboBoxEh::TextAreaPoint(TPoint P)
{
    // Any point counts as text area unless it lies inside the visible buttons box.
    return !(FButtonsBox && FButtonsBox->Visible() && PtInRect(GetButtonsBoxRect(), P));
}

void TCustomDBComboBoxEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (!LimitTextToListValues()) {
        TCustomDBEditEh::MouseDown(Button, Shift, X, Y);
        return;
    }
    // The text is not the window's to edit: only the control's own mouse events, then the list.
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button == mbLeft && TextAreaPoint(TPoint(X, Y)) && Enabled() && !FDroppedDown &&
        !Shift.Contains(ssDouble)) {
        if (CanFocus() && !Focused())
            SetFocus();
        // The click that follows this press must not close the list it opens.
        FNoClickCloseUp = true;
        DropDown();
    }
}

void TCustomDBComboBoxEh::DoClick()
{
    if (LimitTextToListValues()) {
        // A click closes an open limited list unless this press opened it. The flag is cleared
        // either way.
        if (FListVisible && !FNoClickCloseUp)
            CloseUp(false);
        FNoClickCloseUp = false;
    }
    TCustomDBEditEh::DoClick();
}

void TCustomDBComboBoxEh::MouseMove(TShiftState Shift, int X, int Y)
{
    if (FListVisible && PassPressToDropDownEh(FPopupListbox, this, WM_MOUSEMOVE, X, Y))
        return;
    // A press that opened the list and drags into it releases the edit's capture and starts as a
    // press in the list. Coordinates are packed as 16-bit words.
    if (FListVisible && FPopupListbox && MouseCapture()) {
        // A press that opened the list and drags into it goes on as a press in the list.
        const TPoint p = FPopupListbox->ScreenToClient(ClientToScreen(TPoint(X, Y)));
        if (PtInRect(FPopupListbox->ClientRect(), p)) {
            SetMouseCapture(false);
            FPopupListbox->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(p.X), WORD(p.Y)));
            return;
        }
    }
    TCustomDBEditEh::MouseMove(Shift, X, Y);
}

void TCustomDBComboBoxEh::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft && FListVisible && PassPressToDropDownEh(FPopupListbox, this, WM_LBUTTONUP, X, Y))
        return;
    TCustomDBEditEh::MouseUp(Button, Shift, X, Y);
}

void TCustomDBComboBoxEh::EditButtonMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft && FListVisible &&
        PassPressToDropDownEh(FPopupListbox, dynamic_cast<TControl*>(Sender), WM_LBUTTONUP, X, Y))
        return;
    TCustomDBEditEh::EditButtonMouseUp(Sender, Button, Shift, X, Y);
}

void TCustomDBComboBoxEh::EditButtonMouseMove(TObject* Sender, TShiftState Shift, int X, int Y)
{
    auto* control = dynamic_cast<TControl*>(Sender);
    if (FListVisible && PassPressToDropDownEh(FPopupListbox, control, WM_MOUSEMOVE, X, Y))
        return;
    // Only drags from the main button's control carry over into the list.
    if (FListVisible && FPopupListbox && control && control->MouseCapture() &&
        control == GetEditButtonControlByEditButton(FEditButton)) {
        const TPoint p = FPopupListbox->ScreenToClient(control->ClientToScreen(TPoint(X, Y)));
        if (PtInRect(FPopupListbox->ClientRect(), p)) {
            control->SetMouseCapture(false);
            FPopupListbox->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(p.X), WORD(p.Y)));
            return;
        }
    }
    TCustomDBEditEh::EditButtonMouseMove(Sender, Shift, X, Y);
}

void TCustomDBComboBoxEh::WMSetCursor(TMessage& M)
{
    // A limited box shows an arrow, because its text is not typed in.
    if (LimitTextToListValues()) {
        ShowWindowCursor(crArrow);
        M.Result = 1;
        return;
    }
    TCustomDBEditEh::WMSetCursor(M);
}

// ============================================================================================
// Buttons
// ============================================================================================

void TCustomDBComboBoxEh::EditButtonDownDefaultAction(TEditButtonEh* EditButton, TEditButtonControlEh*,
                                                      bool TopButton, bool&, bool& Handled)
{
    // Up-down buttons step values instead of opening the list; the top half steps back. The press
    // counts as handled even when the box cannot edit.
    if (EditButton->Style() == ebsUpDownEh || EditButton->Style() == ebsAltUpDownEh) {
        if (!ReadOnly() && FDataLink->Edit())
            SelectNextValue(TopButton);
        Handled = true;
        return;
    }
    // A press on an open list's button is left to the click, which closes the list.
    if (!FDroppedDown) {
        // The click that follows the press would otherwise close the list just opened.
        DropDown(EditButton);
        FNoClickCloseUp = true;
    }
}

// ============================================================================================
// The drop-down list
// ============================================================================================

void TCustomDBComboBoxEh::DropDown(TEditButtonEh* AEditButton)
{
    if (FListVisible)
        return;
    // Without a given button, the first button with the default action is marked as pressed.
    TEditButtonEh* button = AEditButton ? AEditButton : GetFirstDefaultActionEditButton();
    if (button)
        SetDropDownState(button, GetEditButtonControlByEditButton(button));
    // A list that fails to open leaves the box closed and ready for the next press.
    auto undo = OnFailure([this] {
        if (FPopupListbox)
            FPopupListbox->SetVisible(false);
        FListVisible = false;
        ClearDropDownState();
    });
    if (OnDropDown)
        OnDropDown(this);
    auto* list = dynamic_cast<TPopupListboxEh*>(GetPopupListbox());
    // A list that is not a TPopupListboxEh is never opened; the box stays closed.
    if (!list) {
        ClearDropDownState();
        return;
    }
    RequestItemsList();
    list->SetColor(GetPopupListboxColor());
    list->SetFont(GetPopupListboxFont());
    list->SetBiDiMode(BiDiMode());
    TCustomImageList* images = Images();
    list->SetImageList(images);
    int itemHeight = list->GetTextHeight();
    // Rows are as tall as the images when UseImageHeight is set and the images are at least as
    // tall as the text.
    if (images && FEditImage->UseImageHeight() && itemHeight <= images->Height())
        itemHeight = images->Height();
    list->SetItemHeight(itemHeight);
    list->SetExtItems(FItems);
    // Only the usable items are offered.
    list->SetCount(FItemsCount);
    list->SetItemIndex(FItemIndex < FItemsCount ? FItemIndex : -1);
    int rows = FDropDownBox->Rows();
    int width;
    // A width of -1 fits the widest usable item plus padding and the border; a positive width is
    // taken as given; 0 uses the edit's width. The list is never narrower than the edit.
    if (FDropDownBox->Width() == -1) {
        TCanvas* c = MeasureCanvasEh(Font());
        int widest = 0;
        for (int i = 0; i < FItemsCount; ++i)
            widest = std::max(widest, c->TextWidth(FItems->Strings(i)));
        width = widest + (images ? images->Width() + 9 : 5) + list->GetBorderSize();
    } else if (FDropDownBox->Width() > 0) {
        width = FDropDownBox->Width();
    } else {
        width = Width();
    }
    width = std::max(width, Width());
    // Example: Rows 7 with 3 items shows 3 rows; no items still shows 1.
    if (FItemsCount < rows)
        rows = std::max(FItemsCount, 1);
    list->SetWidth(width);
    list->SetRowCount(rows);
    TDropDownAlign align = FDropDownBox->Align();
    // Right to left, left and right alignment swap, so the list lines up with the mirrored edit.
    if (UseRightToLeftAlignment()) {
        if (align == daLeft)
            align = daRight;
        else if (align == daRight)
            align = daLeft;
    }
    TPoint pos;
    PlaceDropDownUnderControl(this, list, ToAlignment(align), pos);
    list->SetBounds(pos.X, pos.Y, list->Width(), list->Height());
    list->SetVisible(true);
    FListVisible = true;
    // What the size grip does from here on is the user's.
    FListOpenedWidth = list->Width();
    FListOpenedHeight = list->Height();
    FDroppedDown = true;
}

void TCustomDBComboBoxEh::CloseUp(bool Accept)
{
    if (!FListVisible)
        return;
    // The list pointer is taken before hiding; a list of another kind gives index -1 on accepting,
    // which clears the choice.
    auto* list = dynamic_cast<TCustomListboxEh*>(FPopupListbox);
    // Whoever holds the mouse capture is told to cancel, so no pressed state outlives the list.
    if (HWND capture = GetCapture())
        if (TWinControl* holder = FindControl(capture))
            holder->Perform(WM_CANCELMODE, 0, 0);
    FPopupListbox->SetVisible(false);
    auto* popup = dynamic_cast<TPopupListboxEh*>(FPopupListbox);
    // A list the user resized with its grip passes its new row count and width to the settings,
    // and the next opening uses them.
    if (popup && (popup->Width() != FListOpenedWidth || popup->Height() != FListOpenedHeight)) {
        FDropDownBox->SetRows(popup->FittingRowCount());
        FDropDownBox->SetWidth(popup->Width());
    }
    if (FPopupListbox->Focused() && CanFocus())
        SetFocus();
    FListVisible = false;
    // A choice that fails still leaves the box closed and ready for the next press.
    auto undo = OnFailure([this] { ClearDropDownState(); });
    TCustomDBEditEh::CloseUp(Accept);
    if (OnClosingUp)
        OnClosingUp(this, Accept);
    // An accepted choice is written only when the box is not read-only and the data link can enter
    // edit mode.
    if (Accept && !ReadOnly() && FDataLink->Edit()) {
        InternalSetItemIndex(list ? list->ItemIndex() : -1);
        if (Focused())
            SelectAll();
    }
    // OnCloseUp runs last, after the drop-down state is cleared and any choice is applied.
    ClearDropDownState();
    if (OnCloseUp)
        OnCloseUp(this, Accept);
}

void TCustomDBComboBoxEh::WMKillFocus(TMessage& M)
{
    const HWND to = HWND(M.WParam);
    // Focus moving to the list itself keeps it open; any other loss of focus closes it without
    // accepting.
    if (FListVisible && !(FPopupListbox && to && to == FPopupListbox->HandleIfAllocated()))
        CloseUp(false);
    TCustomDBEditEh::WMKillFocus(M);
}

void TCustomDBComboBoxEh::CMCancelMode(TMessage& M)
{
    TCustomDBEditEh::CMCancelMode(M);
    auto* sender = reinterpret_cast<TControl*>(M.LParam);
    // Cancel mode from anything but this box, its list, or a child of the list closes the list
    // without accepting.
    if (FListVisible && sender != this && sender != FPopupListbox &&
        !(sender && FPopupListbox && sender->Parent() == FPopupListbox))
        CloseUp(false);
}
