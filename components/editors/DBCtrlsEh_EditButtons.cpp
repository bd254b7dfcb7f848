// The data-aware edit's buttons: presses, clicks and shortcuts, the default actions of the
// button styles, and the drop-down forms a button opens with the control's value or record.
#include "components/editors/DBCtrlsEh.h"

#include "components/foundation/DropDownFormEh.h"
#include "components/foundation/core/DynVarsEh.h"
#include "platform/rtl/Guards.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/PopupMenus.h"
#include "platform/winapi/WinUser.h"

// Maps each button control in the buttons box to the edit's main button or one of its extra
// buttons, and rebuilds that box only once the edit has a window. A press tries, in order, the
// down event, the button's drop-down form, its dropdown menu and the style's default action. A
// click runs the button's click, then the edit's click event, then the default action, and closes
// an open drop-down that nothing handled. Style defaults go through the replaceable
// DefaultDBEditEhButtonAction pointer. Forms open through ShowEditButtonDropDownForm and close
// through CloseEditButtonDropDownForm, which writes accepted values back, hides the form, posts a
// closed notice and deletes the parameter objects.
TDefaultEditButtonActionProcEh DefaultDBEditEhButtonAction = &DefaultEditButtonAction;
// While this is null, GetActualDropDownForm yields no form, and the ellipsis and glyph default
// action returns without marking the click handled.
const TClassInfo* DBEditEhMemoEditFormClass = nullptr;

// ============================================================================================
// The buttons and their controls
// ============================================================================================

void TCustomDBEditEh::SetEditButton(TEditButtonEh* Value)
{
    FEditButton->Assign(Value);
}

void TCustomDBEditEh::SetEditButtons(TEditButtonsEh* Value)
{
    FEditButtons->Assign(Value);
}

TEditButtonControlEh* TCustomDBEditEh::CreateEditButtonControl()
{
    auto* control = Create<TEditButtonControlEh>(this);
    control->ControlStyle.Include(csReplicatable);
    control->SetBounds(0, 0, 10, 17);
    control->SetVisible(true);
    return control;
}

void TCustomDBEditEh::CreateEditButtonControlEvent(TEditButtonControlEh*& EditButtonControl)
{
    // Fills the out parameter with a new control, in the shape of an event handler.
    EditButtonControl = CreateEditButtonControl();
}

TEditButtonEh* TCustomDBEditEh::ButtonOfLine(int Line) const
{
    if (Line == 0)
        return FEditButton;
    if (Line - 1 < FEditButtons->Count())
        return FEditButtons->Items(Line - 1);
    return nullptr;
}

int TCustomDBEditEh::LineOfButtonControl(TObject* ButtonControl)
{
    // A pending rebuild is flushed first so that the box's lines match the current buttons. The
    // result is -1 when the box does not hold the control.
    FlushEditButtonsChange();
    return FButtonsBox->LineOfControl(ButtonControl);
}

TEditButtonControlEh* TCustomDBEditEh::GetEditButtonControlByEditButton(TEditButtonEh* EditButton)
{
    // Linear search of the box's list. Gives null when no entry pairs a control with this button.
    FlushEditButtonsChange();
    for (int i = 0; i < FButtonsBox->ButtonsCount(); ++i)
        if (FButtonsBox->BtnCtlList()[size_t(i)].EditButton == EditButton)
            return FButtonsBox->BtnCtlList()[size_t(i)].EditButtonControl;
    return nullptr;
}

TEditButtonEh* TCustomDBEditEh::GetFirstDefaultActionEditButton()
{
    // The main button is checked first, then the extra buttons in collection order. Only a button
    // that is both visible and has a default action qualifies.
    FlushEditButtonsChange();
    if (FEditButton->DefaultAction() && FEditButton->GetVisible())
        return FEditButton;
    for (int i = 0; i < FEditButtons->Count(); ++i) {
        TEditButtonEh* b = FEditButtons->Items(i);
        if (b->DefaultAction() && b->GetVisible())
            return b;
    }
    return nullptr;
}

bool TCustomDBEditEh::DefaultActionForButton(TEditButtonEh* Button)
{
    // For the main button, visibility alone decides the parent-defined default.
    if (Button == FEditButton)
        return Button->GetVisible();
    TDropDownFormCallParamsEh* p = Button->DropDownFormParams();
    // An extra button gets a default only when nothing else would handle it: no click or down
    // handler, no form or non-empty form class name, and no dropdown menu. A button with only an
    // OnDown handler gets false.
    return !(Button->OnClick() || Button->OnDown() || (p && (p->DropDownForm() || !p->DropDownFormClassName().isEmpty())) ||
             Button->DropdownMenu());
}

void TCustomDBEditEh::UpdateEditButtonsState()
{
    // The box may not exist yet. In that case nothing is updated, not even the buttons'
    // parent-defined defaults.
    if (!FButtonsBox)
        return;
    FlushEditButtonsChange();
    // A disabled edit shows disabled buttons.
    FButtonsBox->SetEnabled(Enabled());
    FButtonsBox->SetBorderActive(FBorderActive);
    // A change still pending (the edit has no window yet) may have freed buttons the box's lines
    // name: the box takes the states when it is laid out again.
    if (!FButtonsChangePending)
        FButtonsBox->UpdateEditButtonControlsState();
    // Recomputed on every update, so adding or removing a handler changes the default the next
    // time the state is taken.
    FEditButton->SetParentDefinedDefaultAction(DefaultActionForButton(FEditButton));
    for (int i = 0; i < FEditButtons->Count(); ++i)
        FEditButtons->Items(i)->SetParentDefinedDefaultAction(DefaultActionForButton(FEditButtons->Items(i)));
}

void TCustomDBEditEh::EditButtonChanged(TObject*)
{
    // A new collection item reports itself from inside its construction: the box is rebuilt
    // when the buttons are next needed, not from here.
    FButtonsChangePending = true;
    // Only marks the change and repaints. FlushEditButtonsChange does the rebuild later.
    Invalidate();
}

void TCustomDBEditEh::FlushEditButtonsChange()
{
    // Without a window the flag stays set, so the first flush after the handle exists does the
    // rebuild.
    if (!FButtonsChangePending || !HandleAllocated())
        return;
    // Cleared before the updates for two reasons. UpdateEditButtonsState calls this method again,
    // and would otherwise recurse. It also skips the per-control state update while the flag is
    // still set.
    FButtonsChangePending = false;
    UpdateEditButtons();
    UpdateEditButtonsState();
    UpdateTextRect();
}

namespace {
void ClearImagesOf(TEditButtonEh* Button, TComponent* AComponent)
{
    // Each of the four image slots is compared on its own, so a list used in several slots is
    // cleared from all of them.
    TEditButtonImagesEh* im = Button->Images();
    if (im->NormalImages() == AComponent)
        im->SetNormalImages(nullptr);
    if (im->HotImages() == AComponent)
        im->SetHotImages(nullptr);
    if (im->PressedImages() == AComponent)
        im->SetPressedImages(nullptr);
    if (im->DisabledImages() == AComponent)
        im->SetDisabledImages(nullptr);
}
bool UsesImages(TEditButtonEh* Button, TComponent* AComponent)
{
    TEditButtonImagesEh* im = Button->Images();
    // A null component is never reported as used.
    return AComponent && (im->NormalImages() == AComponent || im->HotImages() == AComponent ||
                          im->PressedImages() == AComponent || im->DisabledImages() == AComponent);
}
}

void TCustomDBEditEh::ClearButtonImagesOf(TComponent* AComponent)
{
    // Each collection is checked for null before use.
    if (FEditButton)
        ClearImagesOf(FEditButton, AComponent);
    if (FEditButtons)
        for (int i = 0; i < FEditButtons->Count(); ++i)
            ClearImagesOf(FEditButtons->Items(i), AComponent);
}

void TCustomDBEditEh::EditButtonImagesRefComponentNotifyEvent(TObject*, TComponent* RefComponent)
{
    // Repaints on every change, even when no component is given.
    Invalidate();
    if (!RefComponent)
        return;
    bool used = UsesImages(FEditButton, RefComponent);
    // Stops at the first button found using the component.
    for (int i = 0; i < FEditButtons->Count() && !used; ++i)
        used = UsesImages(FEditButtons->Items(i), RefComponent);
    if (used)
        RefComponent->FreeNotification(this);
}

// ============================================================================================
// Presses and clicks
// ============================================================================================

int TEditButtonsBoxEh::LineOfControl(const TObject* ButtonControl) const
{
    // The index in the list is the button's line. Gives -1 when the control is absent.
    for (size_t i = 0; i < FBtnCtlList.size(); ++i)
        if (FBtnCtlList[i].EditButtonControl == ButtonControl)
            return int(i);
    return -1;
}

void PressEditButtonEh(TEditButtonEh* Button, TEditButtonControlEh* Control, bool& Handled,
                       const std::function<void(bool& Handled)>& Down,
                       const std::function<void(bool& Handled)>& DropDownForm,
                       const std::function<void(bool& Handled)>& DefaultAction)
{
    // Each stage runs only while Handled is still false: down handler, then form, then menu, then
    // default action.
    Down(Handled);
    if (!Handled)
        DropDownForm(Handled);
    if (Handled)
        return;
    if (TPopupMenu* menu = Button->DropdownMenu()) {
        // Under the control, and the button goes up at once.
        TPoint p = Control->ClientToScreen(TPoint(0, Control->Height()));
        if (menu->Alignment == paRight)
            p.X += Control->Width();
        menu->Popup(p.X, p.Y);
        LeftClickPending(Control);
        // The performed button-up releases the control's pressed state once Popup returns.
        Control->Perform(WM_LBUTTONUP, 0, 0);
        Handled = true;
    } else if (Button->DefaultAction()) {
        // Runs only for a button with a default action. A button with none of these stages leaves
        // Handled false.
        DefaultAction(Handled);
    }
}

void TCustomDBEditEh::EditButtonDown(TObject* Sender, bool TopButton, bool& AutoRepeat, bool& Handled)
{
    // Focus moves to the edit before any handler runs.
    if (CanFocus() && !Focused())
        SetFocus();
    Handled = false;
    auto* control = dynamic_cast<TEditButtonControlEh*>(Sender);
    const int line = LineOfButtonControl(Sender);
    if (!control || line < 0)
        return;
    TEditButtonEh* button = ButtonOfLine(line);
    // A disabled main button control ignores the press. Extra button controls are not checked
    // here.
    if (!button || (line == 0 && !control->Enabled()))
        return;
    PressEditButtonEh(
        button, control, Handled,
        [&](bool& handled) {
            // The main button uses the edit's OnButtonDown. An extra button uses its own OnDown.
            if (line == 0) {
                if (OnButtonDown)
                    OnButtonDown(this, TopButton, AutoRepeat, handled);
            } else if (button->OnDown()) {
                button->OnDown()(button, TopButton, AutoRepeat, handled);
            }
        },
        // The open event goes through the edit's opening step, so that a read-only edit opens
        // the form read-only here too.
        [&](bool& handled) {
            ShowEditButtonDropDownForm(
                this, FDataLink, Field(), handled,
                TDropDownFormCallbackProcEh(this, &TCustomDBEditEh::EditButtonDropDownFormCallback),
                TEditControlShowDropDownFormEventEh(this, &TCustomDBEditEh::EditButtonDropDownFormOpening), control,
                button, Variant(Text()));
        },
        [&](bool& handled) {
            // A main button that has an Action skips the default down action. Extra buttons always
            // take it.
            if (line != 0 || !button->Action())
                EditButtonDownDefaultAction(button, control, TopButton, AutoRepeat, handled);
        });
}

void TCustomDBEditEh::EditButtonClick(TObject* Sender)
{
    // The control may fail the cast while its line is still found. In that case the default action
    // and the close-up check get null.
    auto* control = dynamic_cast<TEditButtonControlEh*>(Sender);
    const int line = LineOfButtonControl(Sender);
    TEditButtonEh* button = line >= 0 ? ButtonOfLine(line) : nullptr;
    bool handled = false;
    if (button) {
        button->Click(this, handled);
        if (!handled && line == 0 && OnButtonClick)
            OnButtonClick(this, handled);
        // The default action also requires the global action pointer to be set.
        if (!handled && button->DefaultAction() && DefaultDBEditEhButtonAction)
            EditButtonClickDefaultAction(button, control, handled);
    }
    // A click on the button that dropped the form down closes it without accepting.
    // FNoClickCloseUp skips this once.
    if (!handled && FDroppedDown && !FNoClickCloseUp && control && control == FDroppedDownButtonControl)
        CloseUp(false);
    // Always reset, so the suppression lasts for a single click only.
    FNoClickCloseUp = false;
}

void TCustomDBEditEh::EditButtonMouseUp(TObject* Sender, TMouseButton, TShiftState, int X, int Y)
{
    // A release outside the button cancels the pending click close-up suppression.
    if (ButtonReleasedOutside(Sender, X, Y))
        FNoClickCloseUp = false;
}

void TCustomDBEditEh::EditButtonMouseMove(TObject*, TShiftState, int, int) {}

bool PassPressToDropDownEh(TWinControl* DropDown, TControl* From, UINT Msg, int X, int Y)
{
    // Forwards nothing, and returns false, unless the drop-down currently holds mouse capture.
    if (!DropDown || !From || !DropDown->MouseCapture())
        return false;
    // Converts From's client point to screen, then to the drop-down's client coordinates.
    const TPoint p = DropDown->ScreenToClient(From->ClientToScreen(TPoint(X, Y)));
    // A mouse move is sent with MK_LBUTTON set, so it reads as a drag. Each coordinate is cut to
    // 16 bits, keeping negative values: x = -5 becomes the low word 0xFFFB.
    DropDown->Perform(Msg, Msg == WM_MOUSEMOVE ? WPARAM(MK_LBUTTON) : WPARAM(0),
                      MAKELPARAM(WORD(int16_t(p.X)), WORD(int16_t(p.Y))));
    return true;
}

void TCustomDBEditEh::EditButtonDownDefaultAction(TEditButtonEh* EditButton, TEditButtonControlEh* EditButtonControl,
                                                  bool, bool&, bool& Handled)
{
    // The final true marks a press. The click path passes false, and the default action switches
    // on it.
    if (DefaultDBEditEhButtonAction)
        DefaultDBEditEhButtonAction(this, EditButton, EditButtonControl, Handled, true);
}

void TCustomDBEditEh::EditButtonClickDefaultAction(TEditButtonEh* EditButton, TEditButtonControlEh* EditButtonControl,
                                                   bool& Handled)
{
    if (DefaultDBEditEhButtonAction)
        DefaultDBEditEhButtonAction(this, EditButton, EditButtonControl, Handled, false);
}

void TCustomDBEditEh::DropDownButtonDown(TEditButtonControlEh*)
{
    // An open MRU list is closed without accepting.
    if (FMRUList->DroppedDown())
        FMRUList->CloseUp(false);
}

void TCustomDBEditEh::SetDropDownState(TEditButtonEh* Button, TEditButtonControlEh* ButtonControl)
{
    FDroppedDown = true;
    FDroppedDownButton = Button;
    FDroppedDownButtonControl = ButtonControl;
    // The control stays drawn pressed while dropped down. ShowEditButtonDropDownForm refuses to
    // reopen while AlwaysDown is set.
    if (ButtonControl)
        ButtonControl->SetAlwaysDown(true);
}

void TCustomDBEditEh::ClearDropDownState()
{
    // Undoes SetDropDownState, releasing the pressed look before the references are dropped.
    if (FDroppedDownButtonControl)
        FDroppedDownButtonControl->SetAlwaysDown(false);
    FDroppedDown = false;
    FDroppedDownButton = nullptr;
    FDroppedDownButtonControl = nullptr;
}

void TCustomDBEditEh::CloseUp(bool) {}

// ============================================================================================
// Drop-down forms
// ============================================================================================

bool TCustomDBEditEh::DataReadOnlyForForms() const { return FDataLink->ReadOnlyForForms(FReadOnly); }

void TCustomDBEditEh::CheckDataIsReadOnly(TObject*, bool& ReadOnly)
{
    // Can only widen ReadOnly; a caller's true is never cleared.
    ReadOnly = ReadOnly || DataReadOnlyForForms();
}

void TCustomDBEditEh::EditButtonDropDownFormOpening(TControl*, TEditButtonEh* Button, TCustomForm*& DropDownForm,
                                                    TDynVarsEh* DynParams)
{
    if (auto* form = dynamic_cast<TCustomDropDownFormEh*>(DropDownForm))
        form->SetReadOnly(FReadOnly || !FDataLink->CanModify());
    if (OnOpenDropDownForm)
        OnOpenDropDownForm(this, Button, DropDownForm, DynParams);
}

void TCustomDBEditEh::GetActualDropDownForm(TCustomForm*& DropDownForm, bool& FreeFormOnClose)
{
    // Reuses one shared instance of the class. Such a form is kept on close; when there is none,
    // FreeFormOnClose is left as the caller set it.
    DropDownForm = DBEditEhMemoEditFormClass ? DropDownFormSharedInstance(*DBEditEhMemoEditFormClass) : nullptr;
    if (DropDownForm)
        FreeFormOnClose = false;
}

void TCustomDBEditEh::ReleaseButtonControls()
{
    // Clears the pressed look on every control in the box, not just the one that dropped down.
    for (int i = 0; i < FButtonsBox->ButtonsCount(); ++i)
        if (TEditButtonControlEh* c = FButtonsBox->BtnCtlList()[size_t(i)].EditButtonControl)
            c->SetAlwaysDown(false);
}

void TCustomDBEditEh::DropDownFormCloseProc(TControl* EditControl, TEditButtonEh* Button, bool Accept,
                                            TCustomForm* DropDownForm, TDynVarsEh* DynParams)
{
    ReleaseButtonControls();
    if (OnCloseDropDownForm)
        OnCloseDropDownForm(EditControl, Button, Accept, DropDownForm, DynParams);
}

void TCustomDBEditEh::EditButtonDropDownFormCallback(TCustomForm* DropDownForm, bool Accept, TDynVarsEh* DynParams,
                                                     TDropDownFormSysParams* SysParams)
{
    // Releases the buttons before the close work, so they come up even when writing back fails.
    ReleaseButtonControls();
    CloseEditButtonDropDownForm(this, FDataLink, DropDownForm, OnCloseDropDownForm,
                                TSetVarValueProcEh(this, &TCustomDBEditEh::SetVarValue), SysParams, DynParams, Accept,
                                DataReadOnlyForForms());
}

void TCustomDBEditEh::RefreshButtonFormParams()
{
    // A form may be open on a button: its parameters must never keep a field that went away.
    auto refresh = [&](TEditButtonEh* b) {
        if (TDropDownFormCallParamsEh* p = b->DropDownFormParams()) {
            p->SetDataLink(FDataLink);
            p->SetField(Field());
        }
    };
    if (FEditButton)
        refresh(FEditButton);
    if (FEditButtons)
        for (int i = 0; i < FEditButtons->Count(); ++i)
            refresh(FEditButtons->Items(i));
}

void DefaultEditButtonAction(TWinControl* EditControl, TEditButtonEh* Button, TEditButtonControlEh* ButtonControl,
                             bool& Handled, bool FromDown)
{
    auto* edit = dynamic_cast<TCustomDBEditEh*>(EditControl);
    // Other controls, or a missing button, are ignored and Handled stays as passed.
    if (!edit || !Button)
        return;
    const TEditButtonStyleEh style = Button->Style();
    // Drop-down styles act on press and ellipsis or glyph styles on click. Any other style and
    // event pair does nothing.
    if ((style == ebsDropDownEh || style == ebsAltDropDownEh) && FromDown) {
        TDropDownFormCallParamsEh* p = Button->DropDownFormParams();
        if (!p)
            return;
        p->SetEditButton(Button);
        p->SetEditButtonControl(ButtonControl);
        p->SetEditControl(edit);
        // The parameters are tied to this edit for opening, closing, reading and writing the
        // value, and for the read-only check.
        p->SetOnOpenDropDownFormProc(
            TEditControlShowDropDownFormEventEh(edit, &TCustomDBEditEh::EditButtonDropDownFormOpening));
        p->SetOnCloseDropDownFormProc(
            TEditControlCloseDropDownFormEventEh(edit, &TCustomDBEditEh::DropDownFormCloseProc));
        p->SetDataLink(edit->FDataLink);
        p->SetField(edit->Field());
        p->SetOnSetVarValueProc(TSetVarValueProcEh(edit, &TCustomDBEditEh::SetVarValue));
        p->SetOnGetVarValueProc(TGetVarValueProcEh(edit, &TCustomDBEditEh::GetVarValue));
        // ShowEditButtonDropDownForm clears this getter again, so it affects only forms opened
        // from here.
        p->SetOnGetActualDropDownFormProc(TGetDropDownFormEventEh(edit, &TCustomDBEditEh::GetActualDropDownForm));
        p->OnCheckDataIsReadOnly = TCheckDataIsReadOnlyEventEh(edit, &TCustomDBEditEh::CheckDataIsReadOnly);
        p->ShowDropDownForm(Handled);
    } else if ((style == ebsEllipsisEh || style == ebsGlyphEh) && !FromDown) {
        TCustomForm* form =
            DBEditEhMemoEditFormClass ? DropDownFormSharedInstance(*DBEditEhMemoEditFormClass) : nullptr;
        auto* interact = dynamic_cast<IDynParamsInteractableEh*>(form);
        // Without a form that exchanges dynamic parameters, the click stays unhandled.
        if (!interact)
            return;
        const bool readOnly = edit->DataReadOnlyForForms();
        if (auto* dd = dynamic_cast<IDropDownFormEh*>(form))
            dd->SetReadOnly(readOnly);
        // Holds one unnamed variable with the edit's text. The unique pointer frees it when this
        // branch ends.
        auto params = CreateUnique<TDynVarsEh>(edit);
        params->CreateDynVar(QString(), Variant(edit->Text()));
        interact->SetDynParams(params.get());
        // Writes back only after mrOk on a writable edit, taking the first variable's value as
        // text.
        if (form->ShowModal() == mrOk && !readOnly) {
            TDynVarsEh* back = params.get();
            interact->GetDynParams(back);
            if (back && back->Count() > 0)
                edit->SetText(SafeVarToStr(back->GetItem(0)->Value()));
        }
        // Detached before the parameters are freed at the end of the branch.
        interact->SetDynParams(nullptr);
        // Marked handled whatever the dialog result.
        Handled = true;
    }
}

void ShowEditButtonDropDownForm(TWinControl* EditControl, TFieldDataLinkEh* DataLink, TField* Field, bool& Handled,
                                const TDropDownFormCallbackProcEh& CallbackProc,
                                const TEditControlShowDropDownFormEventEh& OpenEvent,
                                TEditButtonControlEh* ButtonControl, TEditButtonEh* Button, const Variant& Value)
{
    // A control already held down has a form open; the press is ignored and Handled is left
    // unchanged.
    if (ButtonControl && ButtonControl->AlwaysDown())
        return;
    // A closed notice posted by CloseEditButtonDropDownForm has not yet arrived. The press is
    // consumed, so the form just closed does not reopen at once.
    if (DropDownFormClosedNoticePending(EditControl, Button)) {
        Handled = true;
        return;
    }
    TDropDownFormCallParamsEh* q = Button ? Button->DropDownFormParams() : nullptr;
    if (!q)
        return;
    // The button's own form or form class (a default action may have left its own getter).
    q->SetEditControl(EditControl);
    // Clears any getter left by the default action, so the form comes from the button's own
    // settings.
    q->SetOnGetActualDropDownFormProc(TGetDropDownFormEventEh());
    bool freeFormOnClose = false;
    TCustomForm* form = q->FormOfSettings(EditControl, freeFormOnClose);
    TDropDownFormOpeningEh opening(EditControl, ButtonControl, Button);
    q->SetDataLink(DataLink);
    q->SetField(Field);
    opening.InitDynParams = [&](TDynVarsEh* DynParams) {
        // The dynamic parameters are filled from the data set, the field name and the value shown
        // in the edit.
        q->FillDynParams(DynParams, DataLink ? DataLink->DataSet() : nullptr, Field ? Field->FieldName() : QString(),
                         [&] { return Value; });
    };
    // The form is data read-only only when a field exists and is read-only.
    opening.DataReadOnly = [&] { return Field && Field->ReadOnly(); };
    if (OpenEvent)
        opening.Opening = [&](TCustomForm*& Form, TDynVarsEh* DynParams) {
            OpenEvent(EditControl, Button, Form, DynParams);
        };
    // The form is placed against the edit's screen rectangle.
    GetControlScreenRect(EditControl, opening.Bounds);
    opening.Callback = CallbackProc;
    OpenDropDownFormEh(*q, form, freeFormOnClose, opening, Handled);
}

void CloseEditButtonDropDownForm(TWinControl* EditControl, TFieldDataLinkEh* DataLink, TCustomForm* DropDownForm,
                                 const TEditControlCloseDropDownFormEventEh& CloseEvent,
                                 const TSetVarValueProcEh& SetVarValue, TDropDownFormSysParams* SysParams,
                                 TDynVarsEh* DynParams, bool Accept, bool ReadOnly)
{
    // Other system parameter types give no button. The closed notice then carries the edit itself.
    auto* editSys = dynamic_cast<TEditControlDropDownFormSysParams*>(SysParams);
    TEditButtonEh* button = editSys ? editSys->EditButton() : nullptr;
    TDropDownFormCallParamsEh* q = button ? button->DropDownFormParams() : nullptr;
    // The closed notice and the parameters go whatever happens below: otherwise a failed
    // write-back would leave the form unopenable.
    auto finish = Finally([&] {
        // Posted only when the edit has a window. ShowEditButtonDropDownForm checks for this
        // notice before opening again.
        if (EditControl && EditControl->HandleAllocated())
            PostMessage(EditControl->Handle(), WM_DROPDOWNFORMCLOSED_EH, WPARAM(EditControl->Handle()),
                        button ? LPARAM(button) : LPARAM(EditControl));
        delete DynParams;
        delete SysParams;
    });
    try {
        // Hidden in every case, also when writing back fails.
        auto hide = Finally([&] {
            if (DropDownForm)
                DropDownForm->Hide();
            // The form's size is stored only when the parameters ask for it.
            if (q && q->SaveFormSize() && DropDownForm)
                q->StoreFormSize(DropDownForm);
        });
        // Writes back only when accepted, writable, and given parameters. The link and field are
        // refreshed first.
        if (Accept && q && !ReadOnly && DynParams) {
            q->SetDataLink(DataLink);
            q->SetField(DataLink ? DataLink->Field() : nullptr);
            q->SetOnSetVarValueProc(SetVarValue);
            q->AssignBackDynParams(DynParams);
        }
    } catch (...) {
        // Errors from writing back or hiding are reported here, and the close event still runs.
        ReportDropDownFormError(DropDownForm, EditControl);
    }
    try {
        if (CloseEvent)
            CloseEvent(EditControl, nullptr, Accept, q ? q->DropDownForm() : nullptr, DynParams);
    } catch (...) {
        Application->HandleException(EditControl);
    }
}
