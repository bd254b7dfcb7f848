// The data-aware edit: creation, the value and text flow between field and control, keys,
// focus, read-only logic and in-place services.
#include "components/editors/DBCtrlsEh.h"
#include "components/editors/DBCtrlsEh_Published.h"

#include "components/foundation/core/DynVarsEh.h"
#include "components/foundation/GridsEh.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"
#include "platform/winapi/WinUser.h"

// KeyDown compares this value with the ShortCut of each edit button; a key pressed with no
// modifier gives the bare key code. For example, Ctrl+Shift+S gives 'S' | scShift | scCtrl.
TShortCut ShortCutOfKeyEh(Word Key, TShiftState Shift)
{
    TShortCut s = Key;
    if (Shift.Contains(ssShift))
        s |= scShift;
    if (Shift.Contains(ssCtrl))
        s |= scCtrl;
    if (Shift.Contains(ssAlt))
        s |= scAlt;
    return s;
}

namespace {
// DataChanged uses this to load memo fields through AsString rather than through Text or
// DisplayText.
bool IsMemoField(const TField* F)
{
    return dynamic_cast<const TMemoField*>(F) || dynamic_cast<const TWideMemoField*>(F);
}
}

// A null field gives false, so ResetMaxLength can pass FindField's result straight in. Only
// ftString and ftWideString count; memo types do not.
bool IsStringField(const TField* F)
{
    return F && (F->DataType() == ftString || F->DataType() == ftWideString);
}

DOV_PUBLISHED(TCustomDBEditEh) {}

DOV_PUBLISHED(TDBEditEh)
{
    PublishDBEditCommonEh(P);
    // The mask is stored only when it was assigned explicitly, so a mask taken over from the field
    // is not written out with the control.
    P.Prop("EditMask", &TDBEditEh::EditMask, &TDBEditEh::SetEditMask).Stored(&TDBEditEh::IsEditMaskStored);
    P.Prop("Text", &TDBEditEh::Text, &TDBEditEh::SetText);
    P.Prop("WordWrap", &TDBEditEh::WordWrap, &TDBEditEh::SetWordWrap).Default(false);
}

TDBEditEh::TDBEditEh(TComponent* AOwner) : TCustomDBEditEh(AOwner) {}

// ============================================================================================
// Creation
// ============================================================================================

TCustomDBEditEh::TCustomDBEditEh(TComponent* AOwner) : TCustomMaskEdit(AOwner)
{
    // The edit starts auto-sized and selects its whole text on entry (see CMEnter).
    TCustomEdit::AutoSize = true;
    AutoSelect = true;
}

// Builds and wires the owned parts. The data link comes first because UpdateReadOnlyState (called
// further down) reads it. The MRU list and the image are created before UpdateImageIndex runs.
void TCustomDBEditEh::AfterConstruction()
{
    TCustomMaskEdit::AfterConstruction();
    ControlStyle.Include(csCaptureMouse);
    ControlStyle.Include(csReplicatable);
    // CreateDataLink and the other Create* factories are virtual, so a descendant can supply its
    // own link, buttons or image.
    FDataLink = CreateDataLink();
    FDataLink->SetControl(this);
    // These four link events are the only route by which the dataset's changes reach the control
    // (see the Link* handlers).
    FDataLink->OnDataChange = TNotifyEvent(this, &TCustomDBEditEh::LinkDataChanged);
    FDataLink->OnEditingChange = TNotifyEvent(this, &TCustomDBEditEh::LinkEditingChanged);
    FDataLink->OnUpdateData = TNotifyEvent(this, &TCustomDBEditEh::LinkUpdateData);
    FDataLink->OnActiveChange = TNotifyEvent(this, &TCustomDBEditEh::LinkActiveChanged);
    FEditButton = CreateEditButton();
    FEditButton->OnChanged = TNotifyEvent(this, &TCustomDBEditEh::EditButtonChanged);
    FEditButton->OnRefComponentChanged =
        TRefComponentNotifyEventEh(this, &TCustomDBEditEh::EditButtonImagesRefComponentNotifyEvent);
    FEditButtons = CreateEditButtons();
    FEditButtons->OnChanged = TNotifyEvent(this, &TCustomDBEditEh::EditButtonChanged);
    FEditButtons->OnRefComponentChanged =
        TRefComponentNotifyEventEh(this, &TCustomDBEditEh::EditButtonImagesRefComponentNotifyEvent);
    FEditImage = CreateEditImage();
    FMRUList = new TMRUListEh(this);
    FMRUList->OnSetDropDown = TSetDropDownEventEh(this, &TCustomDBEditEh::MRUListDropDown);
    FMRUList->OnSetCloseUp = TSetCloseUpEventEh(this, &TCustomDBEditEh::MRUListCloseUp);
    FDynProps = Create<TDynVarsEh>(this);
    FEmptyDataInfo = new TControlEmptyDataInfoEh(this);
    // FReadOnly is still false here, so the window starts locked unless the link is already
    // editing.
    UpdateReadOnlyState();
    UpdateImageIndex();
    // The buttons box starts with zero size and hidden; layout gives it space later.
    FButtonsBox = Create<TEditButtonsBoxEh>(this);
    FButtonsBox->SetBounds(0, 0, 0, 0);
    FButtonsBox->SetVisible(false);
    FButtonsBox->SetParent(this);
    FButtonsBox->SetOnDown(TButtonDownEventEh(this, &TCustomDBEditEh::EditButtonDown));
    FButtonsBox->SetOnButtonClick(TNotifyEvent(this, &TCustomDBEditEh::EditButtonClick));
    FButtonsBox->SetOnButtonMouseMove(TMouseMoveEvent(this, &TCustomDBEditEh::EditButtonMouseMove));
    FButtonsBox->SetOnButtonMouseUp(TMouseEvent(this, &TCustomDBEditEh::EditButtonMouseUp));
    FButtonsBox->SetOnCreateEditButtonControl(
        TCreateEditButtonControlEvent(this, &TCustomDBEditEh::CreateEditButtonControlEvent));
    FControlLabel = Create<TControlLabelEh>(this);
    // With free notification, Notification nulls FControlLabel when the label is freed elsewhere.
    // The destructor's delete then meets a null pointer and does nothing.
    FControlLabel->FreeNotification(this);
    FControlLabel->SetFocusControl(this);
    FControlLabelLocation = new TControlLabelLocationEh(this);
}

// Each owned part is deleted and its pointer nulled. Parts already cleared through Notification
// are null by then, and deleting null does nothing.
TCustomDBEditEh::~TCustomDBEditEh()
{
    delete FEditImage;
    FEditImage = nullptr;
    delete FEditButton;
    FEditButton = nullptr;
    delete FEditButtons;
    FEditButtons = nullptr;
    delete FDataLink;
    FDataLink = nullptr;
    delete FCanvas;
    FCanvas = nullptr;
    delete FMRUList;
    FMRUList = nullptr;
    delete FEmptyDataInfo;
    FEmptyDataInfo = nullptr;
    delete FButtonsBox;
    FButtonsBox = nullptr;
    delete FDynProps;
    FDynProps = nullptr;
    delete FControlLabel;
    FControlLabel = nullptr;
    delete FControlLabelLocation;
    FControlLabelLocation = nullptr;
}

bool TCustomDBEditEh::IsDataActive()
{
    // The control counts as active only when it is both enabled and bound to an active link.
    return Enabled() && FDataLink->Active();
}

TFieldDataLinkEh* TCustomDBEditEh::CreateDataLink()
{
    return Create<TFieldDataLinkEh>();
}

TEditButtonEh* TCustomDBEditEh::CreateEditButton()
{
    return Create<TEditButtonEh>(static_cast<TWinControl*>(this));
}

TEditButtonsEh* TCustomDBEditEh::CreateEditButtons()
{
    return Create<TEditButtonsEh>(this, TVisibleEditButtonEh::StaticClassInfo());
}

TEditImageEh* TCustomDBEditEh::CreateEditImage()
{
    return new TEditImageEh(this);
}

// When the link reports this, the edit reads and writes the link's own value
// (DataIndependentValue) instead of a dataset field. See DataChanged, UpdateFieldFromText and
// EditPutAndUpdate.
bool TCustomDBEditEh::DataIndepended() const
{
    return FDataLink->DataIndepended();
}

TAlignment TCustomDBEditEh::DefaultAlignment() const
{
    // Alignment() falls back to this when no alignment was assigned explicitly. With no field the
    // result is left alignment.
    if (TField* f = FDataLink->Field())
        return f->Alignment();
    return taLeftJustify;
}

QString TCustomDBEditEh::DefaultEditMask() const
{
    // An empty mask when no field is bound.
    if (TField* f = FDataLink->Field())
        return f->EditMask();
    return QString();
}

int TCustomDBEditEh::DefaultImageIndex()
{
    // -1: no image from the base edit.
    return -1;
}

QString TCustomDBEditEh::GetControlLabelCaption()
{
    // The label takes the field's display name. Without a field it shows the component name.
    if (TField* f = Field())
        return f->DisplayName();
    return Name();
}

// ============================================================================================
// Value and text
// ============================================================================================

QString TCustomDBEditEh::GetText() const
{
    // A masked edit reports MaskedText rather than the window text.
    return IsMasked() ? MaskedText() : TControl::Text();
}

void TCustomDBEditEh::EditPutAndUpdate(const std::function<void()>& Put, bool Designing, bool SkipWhenFocused)
{
    // At design time, a control bound to a field ignores writes, so the field's value stays what
    // the designer shows.
    if (Designing && ComponentState().Contains(csDesigning) && !DataIndepended())
        return;
    // The dataset goes into edit state before Put, so the link already edits the record when the
    // text changes.
    if (!DataIndepended())
        if (TDataSet* ds = FDataLink->DataSet())
            ds->Edit();
    Put();
    // While DoUpdateData runs, FDataPosting is set, so a write made from OnUpdateData does not
    // start another UpdateData. Undo passes SkipWhenFocused, so a focused edit keeps the restored
    // text until exit posts it.
    if (FDataPosting || (SkipWhenFocused && FFocused))
        return;
    // A value the field refuses: the control shows the field's value again.
    auto reset = OnFailure([&] { FDataLink->Reset(); });
    UpdateData();
}

void TCustomDBEditEh::SetText(const QString& Value)
{
    // Designing is true, so a bound control ignores text set at design time.
    EditPutAndUpdate([&] { InternalSetText(Value); }, true, false);
}

void TCustomDBEditEh::SetValue(const Variant& Value)
{
    SetValueAndPost(Value);
}

void TCustomDBEditEh::SetValueAndPost(const Variant& Value)
{
    EditPutAndUpdate([&] { InternalSetValue(Value); }, true, false);
}

Variant TCustomDBEditEh::InternalGetValue()
{
    // The base value is the text itself; descendants with typed values override this.
    return Variant(Text());
}

void TCustomDBEditEh::InternalSetText(const QString& AText)
{
    // A masked edit takes the text through the mask; otherwise the text goes straight to the
    // window.
    if (IsMasked())
        SetMaskedText(AText);
    else
        TCustomMaskEdit::SetEditText(AText);
}

void TCustomDBEditEh::InternalSetValue(const Variant& AValue)
{
    InternalSetText(SafeVarToStr(AValue));
}

void TCustomDBEditEh::Clear()
{
    // This goes through SetText, so the dataset enters edit state and the field receives the empty
    // text.
    SetText(QString());
}

bool TCustomDBEditEh::IsEmpty()
{
    return Text().isEmpty();
}

void TCustomDBEditEh::Undo()
{
    // Designing is false, so undo works at design time too.
    EditPutAndUpdate([&] { TCustomMaskEdit::Undo(); }, false, true);
}

void TCustomDBEditEh::Reset()
{
    FDataLink->Reset();
    SelectAll();
}

void TCustomDBEditEh::DoUpdateData(bool& Handled)
{
    // The flag is cleared by Finally even when the handler raises. Handled stays false when no
    // OnUpdateData is assigned.
    FDataPosting = true;
    auto restore = Finally([&] { FDataPosting = false; });
    if (OnUpdateData)
        OnUpdateData(this, Handled);
}

void TCustomDBEditEh::UpdateData()
{
    // The mask is validated only while the user is editing.
    if (FFocused)
        ValidateEdit();
    bool handled = false;
    DoUpdateData(handled);
    // A handler that set Handled has written the value itself, so the text is not copied into the
    // field.
    if (!handled)
        UpdateFieldFromText();
    // The text now matches the data, so it is no longer modified.
    Modified = false;
    // The text joins the MRU list only when auto-add is on, the list is active and the control is
    // showing.
    if (FMRUList->AutoAdd() && FMRUList->Active() && Showing())
        FMRUList->Add(Text());
}

void TCustomDBEditEh::UpdateFieldFromText()
{
    // A data-independent edit stores EditText, the window text as the mask edit holds it. A bound
    // edit stores Text, which is MaskedText when masked.
    FDataLink->SetText(DataIndepended() ? EditText() : Text());
}

bool TCustomDBEditEh::ExecuteAction(TBasicAction* Action)
{
    return FDataLink->ExecuteAction(Action);
}

bool TCustomDBEditEh::UpdateAction(TBasicAction* Action)
{
    return FDataLink->UpdateAction(Action);
}

bool TCustomDBEditEh::UseRightToLeftAlignment() const
{
    // As for every data-aware control: a right-to-left control mirrors a field's alignment
    // only where the field keeps the default (left) one; a right-aligned number stays put.
    if (!TControl::UseRightToLeftAlignment())
        return false;
    // A control with no field counts as default-aligned and is mirrored.
    TField* f = Field();
    return !f || f->Alignment() == taLeftJustify;
}

// ============================================================================================
// Data, field and settings
// ============================================================================================

TDataSource* TCustomDBEditEh::GetDataSource() const
{
    return FDataLink->DataSource();
}

void TCustomDBEditEh::SetDataSource(TDataSource* Value)
{
    // While loading, a link whose data source is fixed keeps it, and the value read from the
    // stream is not applied.
    if (!(FDataLink->DataSourceFixed() && ComponentState().Contains(csLoading)))
        FDataLink->SetDataSource(Value);
    // Free notification lets Notification drop the source when it is freed.
    if (Value)
        Value->FreeNotification(this);
    // The text is reloaded from the new source at once.
    LinkDataChanged(nullptr);
    Invalidate();
    // Remembered so that Notification can tell that a removed component is this control's data
    // source.
    FInternalDataSourceRef = Value;
}

QString TCustomDBEditEh::GetDataField() const
{
    return FDataLink->FieldName();
}

void TCustomDBEditEh::SetDataField(const QString& Value)
{
    // This clears a MaxLength that came from the old field's size, so DataChanged can take the new
    // field's size. At design time MaxLength is left as set.
    if (!ComponentState().Contains(csDesigning))
        ResetMaxLength();
    FDataLink->SetFieldName(Value);
    UpdateEditButtonsState();
    Invalidate();
}

TField* TCustomDBEditEh::Field() const
{
    return FDataLink->Field();
}

void TCustomDBEditEh::SetReadOnly(bool Value)
{
    // Setting the same value does nothing; a change recomputes the window lock through
    // EditingChanged.
    if (FReadOnly == Value)
        return;
    FReadOnly = Value;
    EditingChanged();
}

void TCustomDBEditEh::SetEditMask(const QString& Value)
{
    // Only a repeat of an already assigned mask is skipped. The first assignment always applies,
    // even with the same text, because it marks the mask as explicit.
    if (FAssignedValues.Contains(evEditMaskEh) && TCustomMaskEdit::EditMask() == Value)
        return;
    // While loading a data-independent control, the text is saved around the mask change and put
    // back afterwards, since setting a mask can alter the window text.
    const bool keepText = ComponentState().Contains(csLoading) && DataIndepended();
    const QString kept = keepText ? Text() : QString();
    TCustomMaskEdit::SetEditMask(Value);
    FAssignedValues.Include(evEditMaskEh);
    if (keepText)
        InternalSetText(kept);
    // A data-independent control pushes its text into the link's value; a bound one reloads the
    // text from its field under the new mask.
    if (DataIndepended())
        UpdateFieldFromText();
    else
        LinkDataChanged(nullptr);
}

TAlignment TCustomDBEditEh::Alignment() const
{
    // An explicitly assigned alignment wins; otherwise the field's alignment applies.
    return FAssignedValues.Contains(evAlignmentEh) ? FAlignment : DefaultAlignment();
}

void TCustomDBEditEh::SetAlignment(TAlignment Value)
{
    // The first explicit assignment counts as a change even when it equals FAlignment.
    const bool changed = FAlignment != Value || !FAssignedValues.Contains(evAlignmentEh);
    FAlignment = Value;
    FAssignedValues.Include(evAlignmentEh);
    // The window is recreated only for a change and not during loading; Loaded-time windows are
    // created with the final value.
    if (changed && !ComponentState().Contains(csLoading))
        RecreateWindow();
}

void TCustomDBEditEh::SetDynProps(TDynVarsEh* Value)
{
    // The edit keeps its own instance and copies the given one into it.
    FDynProps->Assign(Value);
}

void TCustomDBEditEh::SetHighlightRequired(bool Value)
{
    if (FHighlightRequired == Value)
        return;
    FHighlightRequired = Value;
    Invalidate();
}

// ============================================================================================
// The link's handlers and the state they drive
// ============================================================================================

void TCustomDBEditEh::LinkDataChanged(TObject*)
{
    // Order matters: the buttons' form parameters follow the field first, then the text reloads,
    // then the buttons update. The label can be null after Notification removed it.
    RefreshButtonFormParams();
    DataChanged();
    UpdateEditButtonsState();
    if (FControlLabel)
        FControlLabel->UpdateCaption();
}

void TCustomDBEditEh::LinkEditingChanged(TObject*)
{
    EditingChanged();
}

void TCustomDBEditEh::LinkUpdateData(TObject*)
{
    // The handler is skipped while posting, so a record update started inside UpdateData does not
    // run UpdateData again.
    if (!FDataPosting)
        UpdateData();
}

void TCustomDBEditEh::LinkActiveChanged(TObject*)
{
    UpdateState();
}

void TCustomDBEditEh::UpdateState()
{
    // Activating or closing the link drops a MaxLength taken from the old field and refreshes the
    // buttons.
    ResetMaxLength();
    UpdateEditButtonsState();
}

void TCustomDBEditEh::EditingChanged()
{
    UpdateReadOnlyState();
}

void TCustomDBEditEh::DataChanged()
{
    if (TField* f = FDataLink->Field()) {
        Variant value;
        bool handled = false;
        // A handler that sets Handled supplies the value itself. The field's mask, MaxLength and
        // alignment check are then skipped as well.
        if (OnGetFieldData)
            OnGetFieldData(this, value, handled);
        // The edit text is shown only while focused and the link can modify the record; otherwise
        // the field's display text is shown.
        const bool editable = FFocused && FDataLink->CanModify();
        if (!handled) {
            // Memo fields load their whole content through AsString, whatever the focus.
            if (IsMemoField(f))
                value = Variant(f->AsString());
            else
                value = Variant(editable ? f->Text() : f->DisplayText());
            if (f->Alignment() != FAlignment)
                Invalidate();
            // The field's mask applies only when no mask was assigned explicitly.
            if (!FAssignedValues.Contains(evEditMaskEh))
                TCustomMaskEdit::SetEditMask(f->EditMask());
            // At run time, a string field limits typing to its size when no MaxLength is set. For
            // example, a 20-character field with MaxLength 0 gives MaxLength 20; ResetMaxLength
            // later clears it while it still equals 20.
            if (!ComponentState().Contains(csDesigning) && IsStringField(f) && MaxLength() == 0)
                SetMaxLength(f->Size());
        }
        // The same text again leaves the window alone: the first keystroke of a record puts
        // the dataset into edit state, which reloads the text, and must not lose the
        // selection it is about to replace.
        const QString text = SafeVarToStr(value);
        if (editable) {
            if (text != Text())
                InternalSetText(text);
        } else if (text != EditText()) {
            // ShowDisplayText lifts MaxLength for the display text.
            ShowDisplayText(text);
        }
    } else {
        // With no field, the field's mask is dropped unless a mask was assigned explicitly.
        if (!FAssignedValues.Contains(evEditMaskEh))
            TCustomMaskEdit::SetEditMask(QString());
        // A data-independent control shows the link's own value; an unbound one shows empty text.
        const QString text = DataIndepended() ? SafeVarToStr(FDataLink->DataIndependentValue) : QString();
        if (text != EditText())
            TCustomMaskEdit::SetEditText(text);
    }
    // The lock is recomputed and Modified cleared, since the window now matches the data.
    UpdateReadOnlyState();
    Modified = false;
}

void TCustomDBEditEh::ShowDisplayText(const QString& AText)
{
    // As it stands: a field's display text need not fit its edit mask, nor the length that
    // typing is held to.
    const int limit = MaxLength();
    // Finally restores the limit even if setting the text raises. TCustomEdit's setter is called
    // directly, past the mask edit's own.
    SetMaxLength(0);
    auto restore = Finally([&] { SetMaxLength(limit); });
    TCustomEdit::SetEditText(AText);
}

void TCustomDBEditEh::ResetMaxLength()
{
    // Only a positive MaxLength can have come from a field. Without a data source or dataset,
    // nothing changes.
    if (MaxLength() <= 0)
        return;
    TDataSource* src = DataSource();
    if (!src || !src->DataSet())
        return;
    TField* f = src->DataSet()->FindField(DataField());
    // Only a limit equal to the current field's size is cleared. For example, MaxLength 20 with a
    // field size of 20 becomes 0, while MaxLength 10 with the same field stays 10.
    if (IsStringField(f) && f->Size() == MaxLength())
        SetMaxLength(0);
}

void TCustomDBEditEh::UpdateReadOnlyState()
{
    bool lock;
    // ReadOnly locks the window, but an in-place holder that reports it can modify still unlocks
    // it (see below).
    if (FReadOnly) {
        lock = true;
    } else {
        // Otherwise the window is locked unless the link is editing. An OnUpdateData handler
        // unlocks it while the dataset is in dsEdit, since the handler writes the value itself.
        lock = !FDataLink->Editing();
        if (lock && OnUpdateData && FDataLink->DataSet() && FDataLink->DataSet()->State() == dsEdit)
            lock = false;
    }
    if (lock && FInplaceMode && FIntfInplaceEditHolder && FIntfInplaceEditHolder->InplaceEditorCanModify(this))
        lock = false;
    SetEditReadOnly(lock);
}

void TCustomDBEditEh::SetEditReadOnly(bool Value)
{
    // This is the window's own lock, apart from the ReadOnly property kept in FReadOnly.
    TCustomMaskEdit::SetReadOnly(Value);
}

bool TCustomDBEditEh::EditCanModify()
{
    // Because of short-circuit evaluation, the link is asked to edit only when the control is not
    // read-only; asking may put the dataset into edit state.
    return !FReadOnly && FDataLink->Edit();
}

bool TCustomDBEditEh::IsValidChar(QChar InputChar)
{
    if (TField* f = Field())
        return f->IsValidChar(InputChar);
    // Without a field, every character is accepted.
    return true;
}

void TCustomDBEditEh::SetFocused(bool Value)
{
    if (FFocused == Value)
        return;
    FFocused = Value;
    // A non-left, unmasked edit repaints, since it paints its own text while unfocused (see
    // PaintEditWindow).
    if (FAlignment != taLeftJustify && !IsMasked())
        Invalidate();
    // The focus message came before: the flat frame and the buttons look active until now.
    UpdateBorderActive();
    // The reload swaps between display text and edit text according to the new FFocused.
    FDataLink->Reset();
}

void TCustomDBEditEh::Change()
{
    // The link is told first, then the image index follows the new text, and only then does the
    // inherited change event fire.
    FDataLink->Modified();
    Modified = true;
    UpdateImageIndex();
    TCustomMaskEdit::Change();
}

// ============================================================================================
// Keys
// ============================================================================================

void TCustomDBEditEh::KeyDown(Word& Key, TShiftState Shift)
{
    // The holder sees the key first; setting it to 0 stops all further handling.
    if (FInplaceMode && FIntfInplaceEditHolder) {
        FIntfInplaceEditHolder->InplaceEditorKeyDown(this, Key, Shift);
        if (Key == 0)
            return;
    }
    // The window edits the text inside the inherited step, so the link is put into edit
    // state before it, or the locked window would refuse the change.
    const bool asksEdit = Key == VK_DELETE || (Key == VK_INSERT && Shift.Contains(ssShift)) ||
                          (FWantReturns && Key == VK_RETURN) || (FWantTabs && Key == VK_TAB);
    // A read-only control does not ask for edit state; the window lock then refuses the change.
    if (asksEdit && !FReadOnly)
        FDataLink->Edit();
    TCustomMaskEdit::KeyDown(Key, Shift);
    if (Key == 0)
        return;
    const TShortCut shortCut = ShortCutOfKeyEh(Key, Shift);
    TEditButtonEh* found = nullptr;
    // FEditButton is tried first, then the list in order, and the first match wins. A shortcut of
    // 0 matches nothing.
    if (FEditButton->ShortCut() == shortCut && shortCut != 0)
        found = FEditButton;
    else
        for (int i = 0; i < FEditButtons->Count(); ++i)
            if (FEditButtons->Items(i)->ShortCut() == shortCut && shortCut != 0) {
                found = FEditButtons->Items(i);
                break;
            }
    // A disabled button's shortcut is no shortcut: the key keeps its own meaning.
    if (found && found->Enabled()) {
        // The button is pressed and then clicked through its control. The key is consumed even
        // when no button control exists.
        if (TEditButtonControlEh* bc = GetEditButtonControlByEditButton(found)) {
            bool autoRepeat = false;
            bc->EditButtonDown(false, autoRepeat);
            bc->Click();
        }
        Key = 0;
        return;
    }
    // Only Ctrl alone with A selects everything; Ctrl+Shift+A passes on.
    if (Key == 'A' && Shift == TShiftState{ssCtrl}) {
        SelectAll();
        Key = 0;
    }
}

void TCustomDBEditEh::KeyUp(Word& Key, TShiftState Shift)
{
    if (FInplaceMode && FIntfInplaceEditHolder)
        FIntfInplaceEditHolder->InplaceEditorKeyUp(this, Key, Shift);
    // A key the holder zeroed does not reach the inherited step.
    if (Key != 0)
        TCustomMaskEdit::KeyUp(Key, Shift);
}

void TCustomDBEditEh::KeyPress(QChar& Key)
{
    // TakeKeyPress runs only when the holder and the key handler left a key.
    if (OfferKeyToHandlers(Key))
        TakeKeyPress(Key);
}

bool TCustomDBEditEh::OfferKeyToHandlers(QChar& Key)
{
    if (FInplaceMode && FIntfInplaceEditHolder) {
        FIntfInplaceEditHolder->InplaceEditorKeyPress(this, Key);
        if (Key.isNull())
            return false;
    }
    // The call goes to TWinControl's KeyPress, which gives the key to the key handler without the
    // mask edit typing it.
    TWinControl::KeyPress(Key);
    return !Key.isNull();
}

void TCustomDBEditEh::TakeKeyPress(QChar& Key)
{
    const char16_t c = Key.unicode();
    if (c == 27) {
        // Esc takes the field's value back (the window's own reset would take its last text).
        FDataLink->Reset();
        SelectAll();
        Key = QChar(0);
        return;
    }
    // Enter without WantReturns, Tab without WantTabs and line feed never reach the window
    // (its events still see them).
    if ((c == 13 && !FWantReturns) || (c == 9 && !FWantTabs) || c == 10)
        return;
    // The field judges what the key handler made of the key (a "." turned into the decimal
    // separator is a valid digit of a number field).
    if (!DataIndepended() && c > 31 && Field() && !IsValidChar(Key)) {
        MessageBeep(0);
        Key = QChar(0);
        return;
    }
    // Control characters do not put the link into edit state, except backspace (8), Ctrl+V (22)
    // and Ctrl+X (24), which change the text.
    const bool control = c < 32 && c != 8 && c != 22 && c != 24;
    if (!control && !FReadOnly)
        FDataLink->Edit();
    // Read before typing: backspace in an already empty edit opens the MRU list below.
    const bool emptyBefore = Text().isEmpty();
    {
        // The edit types the character in its own key step; the handler has had the key.
        const TKeyPressEvent handler = OnKeyPress;
        // Cleared so the inherited step does not call the handler a second time; Finally restores
        // it even on error.
        OnKeyPress = nullptr;
        auto restore = Finally([&] { OnKeyPress = handler; });
        TCustomMaskEdit::KeyPress(Key);
    }
    // The list opens only when it is active, the control is showing and no drop-down is open.
    if (c == 8 && emptyBefore && FMRUList->Active() && Showing() && !FDroppedDown)
        FMRUList->DropDown();
}

void TCustomDBEditEh::WMChar(TMessage& M)
{
    // Every character here is one UTF-16 unit or a whole pair the platform delivers at once.
    FCompleteKeyPress = QString(QChar(char16_t(M.WParam)));
    TMsg next;
    // For a high surrogate, the next WM_CHAR is peeked without being removed, and its low unit is
    // appended. GetCompleteKeyPress then returns the whole pair while the inherited step runs, and
    // the value is cleared afterwards.
    if (QChar::isHighSurrogate(char16_t(M.WParam)) && HandleAllocated() &&
        PeekMessage(next, Handle(), WM_CHAR, WM_CHAR, PM_NOREMOVE) && next.message == WM_CHAR)
        FCompleteKeyPress += QChar(char16_t(next.wParam));
    auto clear = Finally([&] { FCompleteKeyPress.clear(); });
    TCustomMaskEdit::WMChar(M);
}

void TCustomDBEditEh::WMPaste(TMessage& M)
{
    // Paste, cut and undo through messages pass on only when the control may change, which also
    // puts the link into edit state.
    if (EditCanModify())
        TCustomMaskEdit::WMPaste(M);
}

void TCustomDBEditEh::WMCut(TMessage& M)
{
    if (EditCanModify())
        TCustomMaskEdit::WMCut(M);
}

void TCustomDBEditEh::WMUndo(TMessage& M)
{
    if (EditCanModify())
        TCustomMaskEdit::WMUndo(M);
}

void TCustomDBEditEh::WMGetDlgCode(TMessage& M)
{
    // Arrows and characters are always requested; tabs and Enter only by the Want* settings.
    M.Result = DLGC_WANTARROWS | DLGC_HASSETSEL | DLGC_WANTCHARS;
    if (FWantTabs)
        M.Result |= DLGC_WANTTAB;
    if (FWantReturns)
        M.Result |= DLGC_WANTALLKEYS;
    // An in-place holder that wants Tab passes that wish to the edit.
    if (FInplaceMode && FInplaceEditHolder) {
        if (FInplaceEditHolder->Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB)
            M.Result |= DLGC_WANTTAB;
    }
}

void TCustomDBEditEh::CMWantSpecialKey(TMessage& M)
{
    const Word key = Word(M.WParam);
    auto* list = dynamic_cast<TMRUListboxEh*>(FMRUListControl);
    // An open MRU list with a selected item claims Enter and Esc for itself.
    if (FMRUList->DroppedDown() && list && list->ItemIndex() >= 0 && (key == VK_RETURN || key == VK_ESCAPE)) {
        M.Result = 1;
        return;
    }
    TCustomMaskEdit::CMWantSpecialKey(M);
    // After the inherited answer, Esc is claimed while the text is modified, so TakeKeyPress can
    // restore the field. Enter is claimed in place.
    if (key == VK_ESCAPE && Modified)
        M.Result = 1;
    if (key == VK_RETURN && FInplaceMode)
        M.Result = 1;
}

// ============================================================================================
// Focus
// ============================================================================================

void TCustomDBEditEh::CMEnter(TMessage& M)
{
    // The focused state switches before the inherited step, so the edit text is loaded first.
    SetFocused(true);
    TCustomMaskEdit::CMEnter(M);
    // A negative GetKeyState means the left button is down. Entering by mouse click keeps the
    // click's caret instead of selecting all.
    if (AutoSelect && !(GetKeyState(VK_LBUTTON) < 0))
        SelectAll();
}

void TCustomDBEditEh::FixCaretAfterMask()
{
    // Nothing selected: the caret goes back to where the typing stopped.
    if (SelLength() == 0)
        SetSelStart(std::max(0, SelStart() - 2));
}

void TCustomDBEditEh::CMExit(TMessage& M)
{
    if (IsMasked() && !ComponentState().Contains(csDesigning)) {
        ValidateEdit();
        FixCaretAfterMask();
    }
    TCustomMaskEdit::CMExit(M);
    try {
        // If the record update fails, the text is selected, focus returns and the error is
        // rethrown. SetFocused(false) is then skipped, so the control stays in its edit view.
        FDataLink->UpdateRecord();
    } catch (...) {
        SelectAll();
        if (CanFocus())
            SetFocus();
        throw;
    }
    SetFocused(false);
    if (IsMasked() && !ComponentState().Contains(csDesigning))
        FixCaretAfterMask();
}

// ============================================================================================
// Messages
// ============================================================================================

void TCustomDBEditEh::Dispatch(TMessage& Message)
{
    // These four messages are handled here and go no further; all others reach the mask edit.
    switch (Message.Msg) {
    case CM_GETDATALINK: HandleCmGetDataLink(Message); return;
    case CM_HINTSHOW: HandleCmHintShow(Message); return;
    case CN_COMMAND: HandleCnCommand(Message); return;
    case CM_EDITIMAGECHANGEDEH: HandleEditImageChanged(Message); return;
    default: break;
    }
    TCustomMaskEdit::Dispatch(Message);
}

void TCustomDBEditEh::HandleCmGetDataLink(TMessage& M)
{
    // The answer carries the control's data link as a pointer.
    M.Result = LRESULT(static_cast<TDataLink*>(FDataLink));
}

void TCustomDBEditEh::DefaultHandler(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_CHAR: {
        const auto c = char16_t(Message.WParam);
        // These are dropped here too, matching TakeKeyPress, so the window never inserts them.
        if ((c == 13 && !FWantReturns) || (c == 9 && !FWantTabs) || c == 10)
            return;
        break;
    }
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK: {
        const TPoint p(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
        // Clicks on the buttons box or the image do not reach the window's own text handling,
        // unless the mouse is captured.
        if (!MouseCapture() && ((FButtonsBox->Visible() && PtInRect(GetButtonsBoxRect(), p)) ||
                                (FImageWidth > 0 && PtInRect(GetImageRect(), p))))
            return;
        break;
    }
    default: break;
    }
    TCustomMaskEdit::DefaultHandler(Message);
}

void TCustomDBEditEh::WndProc(TMessage& Message)
{
    if (FInplaceMode && FIntfInplaceEditHolder) {
        if (FIntfInplaceEditHolder->InplaceEditorWndProc(this, Message))
            return;
        // The holder's recorded first click, compared in screen position and time, turns a second
        // click into a double click, because the first click went to the holder.
        if (Message.Msg == WM_LBUTTONDOWN) {
            TPoint downPos;
            int downTime = 0;
            FIntfInplaceEditHolder->GetDownMousePosAndTime(downPos, downTime);
            const TPoint p = ClientToScreen(TPoint(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)));
            if (IsDoubleClick(downPos, p, int64_t(GridMessageTime()) - downTime))
                Message.Msg = WM_LBUTTONDBLCLK;
        }
        // In place, showing changes are left to the holder.
        if (Message.Msg == CM_SHOWINGCHANGED)
            return;
    }
    if ((Message.Msg == WM_KEYDOWN || Message.Msg == WM_SYSKEYDOWN) && RouteKeyToMRUList(Message))
        return;
    TCustomMaskEdit::WndProc(Message);
    // HandleCnCommand sets the flag during the inherited step. UserTextChanged runs once that step
    // is over.
    if (FUserTextChanged) {
        FUserTextChanged = false;
        UserTextChanged();
    }
}

void TCustomDBEditEh::HandleCnCommand(TMessage& M)
{
    // Only the flag is set here; the work happens in WndProc after the message.
    if (HIWORD(M.WParam) == EN_CHANGE)
        FUserTextChanged = true;
}

void TCustomDBEditEh::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomMaskEdit::Notification(AComponent, Operation);
    // Only removals matter here.
    if (Operation != opRemove)
        return;
    // The reference is cleared before SetDataSource so the source is not touched again; the
    // FDataLink check covers removals after the link is gone.
    if (AComponent == FInternalDataSourceRef && FDataLink) {
        FInternalDataSourceRef = nullptr;
        SetDataSource(nullptr);
    }
    if (FEditImage && AComponent == FEditImage->Images())
        SetImages(nullptr);
    // A removed popup menu is detached from the single button and from every listed button.
    if (auto* menu = dynamic_cast<TPopupMenu*>(AComponent)) {
        if (FEditButton && FEditButton->DropdownMenu() == menu)
            FEditButton->SetDropdownMenu(nullptr);
        if (FEditButtons)
            for (int i = 0; i < FEditButtons->Count(); ++i)
                if (FEditButtons->Items(i)->DropdownMenu() == menu)
                    FEditButtons->Items(i)->SetDropdownMenu(nullptr);
    }
    if (AComponent == FControlLabel)
        FControlLabel = nullptr;
    // While the edit itself is being destroyed, the buttons' images are left alone.
    if (!ComponentState().Contains(csDestroying))
        ClearButtonImagesOf(AComponent);
}

void TCustomDBEditEh::Loaded()
{
    TCustomMaskEdit::Loaded();
    // A MaxLength stored equal to the field's size is dropped, so the field's size applies afresh.
    ResetMaxLength();
    // At design time the text is loaded from the field so the designer shows the data.
    if (ComponentState().Contains(csDesigning))
        LinkDataChanged(nullptr);
    UpdateBorderActive();
    // The label's location was read after the edit's bounds: place the label by it now.
    AdjustLabelBounds();
}

// ============================================================================================
// In-place services
// ============================================================================================

void TCustomDBEditEh::SetInplaceEditHolder(TWinControl* AInplaceEditHolder)
{
    // Setting the same holder again does nothing. A null holder turns in-place mode off.
    if (AInplaceEditHolder == FInplaceEditHolder)
        return;
    FInplaceEditHolder = AInplaceEditHolder;
    FIntfInplaceEditHolder = nullptr;
    FInplaceMode = false;
    if (!AInplaceEditHolder)
        return;
    FIntfInplaceEditHolder = dynamic_cast<IInplaceEditHolderEh*>(AInplaceEditHolder);
    // The holder must implement IInplaceEditHolderEh; otherwise an exception is raised and
    // in-place mode stays off.
    if (!FIntfInplaceEditHolder)
        throw Exception(QStringLiteral("InplaceEditHolder have to support IInplaceEditHolderEh interface"));
    FInplaceMode = true;
}

void TCustomDBEditEh::Move(const TRect& Loc)
{
    // In place, an empty rectangle hides the editor. Move repaints every time, while UpdateLoc
    // repaints only when the editor was hidden.
    SetBoundsRect(Loc);
    if (FInplaceMode) {
        SetVisible(!IsRectEmpty(Loc));
        Invalidate();
        // The focus follows the holder: when the holder has it, the editor takes it.
        if (FInplaceEditHolder && FInplaceEditHolder->Focused() && CanFocus())
            SetFocus();
    }
}

void TCustomDBEditEh::UpdateLoc(const TRect& Loc)
{
    const bool wasHidden = !GetVisible();
    SetBoundsRect(Loc);
    if (FInplaceMode) {
        SetVisible(!IsRectEmpty(Loc));
        if (wasHidden)
            Invalidate();
        if (FInplaceEditHolder && FInplaceEditHolder->Focused() && CanFocus())
            SetFocus();
    }
}

void TCustomDBEditEh::Hide()
{
    const bool hadFocus = Focused();
    SetVisible(false);
    // Focus goes back to the holder only when the editor had it.
    if (FInplaceMode && hadFocus && FInplaceEditHolder && FInplaceEditHolder->CanFocus())
        FInplaceEditHolder->SetFocus();
}

void TCustomDBEditEh::SetFocus()
{
    // A hidden in-place editor refuses the focus.
    if (FInplaceMode && !GetVisible())
        return;
    TCustomMaskEdit::SetFocus();
}

bool TCustomDBEditEh::GetVisible() const
{
    return TControl::Visible();
}

void TCustomDBEditEh::SetVisible(bool Value)
{
    TControl::SetVisible(Value);
}

QString TCustomDBEditEh::KeptInputName()
{
    QString hint = FEmptyDataInfo ? FEmptyDataInfo->Text().trimmed() : QString();
    // Trailing dots and ellipsis characters (U+2026) are stripped, and the second trim drops the
    // space left before them. For example, "Find …" becomes "Find". Without empty-data info the
    // result is empty.
    while (hint.endsWith(u'.') || hint.endsWith(QChar(0x2026)))
        hint.chop(1);
    return hint.trimmed();
}
