/*
 * Provides a memo-editing form that works either as a drop-down or as a modal dialog. It exchanges
 * its text through a dynamic-parameter list whose first item carries the value. ShowMemoEditor
 * fills that list, shows the shared form modally and reads the first item back on OK. The init and
 * return handlers move the text between that item and Memo1. MemoEditFormsUnitStartUp runs its
 * body once: it registers the streamed classes and installs ShowMemoEditor as EditMemoTextHook and
 * this form as DBEditEhMemoEditFormClass.
 */
#include "MemoEditFormsEh.h"

#include "components/editors/DBCtrlsEh.h"
#include "components/foundation/core/DynVarsEh.h"
#include "platform/rtl/Guards.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <memory>

static void InitMemoEditFormsResource() { Q_INIT_RESOURCE(MemoEditFormsEh); }

TEditMemoTextProcEh EditMemoTextHook = nullptr;

DOV_PUBLISHED(TMemoEditWinEh)
{
    P.Prop("ClientHeight", [](TMemoEditWinEh* f) { return f->ClientHeight(); },
           [](TMemoEditWinEh* f, int v) { f->SetClientHeight(v); })
        .Stored(false);
    P.Prop("ClientWidth", [](TMemoEditWinEh* f) { return f->ClientWidth(); },
           [](TMemoEditWinEh* f, int v) { f->SetClientWidth(v); })
        .Stored(false);
    P.Event("OnInitForm", &TMemoEditWinEh::OnInitForm);
    P.Event("OnReturnParams", &TMemoEditWinEh::OnReturnParams);
    P.Field("Memo1", &TMemoEditWinEh::Memo1);
    P.Field("Panel1", &TMemoEditWinEh::Panel1);
    P.Field("sbOk", &TMemoEditWinEh::sbOk);
    P.Field("SpeedButton2", &TMemoEditWinEh::SpeedButton2);
    P.Field("Bevel1", &TMemoEditWinEh::Bevel1);
    P.Method("CustomDropDownFormEhInitForm", &TMemoEditWinEh::CustomDropDownFormEhInitForm);
    P.Method("CustomDropDownFormEhReturnParams", &TMemoEditWinEh::CustomDropDownFormEhReturnParams);
    P.Method("sbOkClick", &TMemoEditWinEh::sbOkClick);
    P.Method("SpeedButton2Click", &TMemoEditWinEh::SpeedButton2Click);
}

TMemoEditWinEh::TMemoEditWinEh(TComponent* AOwner) : TCustomDropDownFormEh(AOwner) {}

void TMemoEditWinEh::AfterConstruction()
{
    // Startup runs before the base's AfterConstruction, and its once-only guard makes the call do
    // nothing for every later instance.
    MemoEditFormsUnitStartUp();
    TCustomDropDownFormEh::AfterConstruction();
}

TMemoEditWinEh* TMemoEditWinEh::GetGlobalRef()
{
    return static_cast<TMemoEditWinEh*>(DropDownFormSharedInstance(StaticClassInfo()));
}

void TMemoEditWinEh::CustomDropDownFormEhInitForm(TCustomDropDownFormEh*, TDynVarsEh* DynParams)
{
    const int count = DynParams ? DynParams->Count() : 0;
    // Zero items choose pspByFieldNamesEh, one chooses pspFieldValueEh, and two or more choose
    // pspRecordValuesEh; the single value ShowMemoEditor passes gives pspFieldValueEh.
    FPassParams = count == 0 ? pspByFieldNamesEh : count == 1 ? pspFieldValueEh : pspRecordValuesEh;
    if (count > 0)
        Memo1->SetText(DynParams->GetItem(0)->AsString());
    // OK is disabled when read-only, and sbOkClick also refuses to set mrOk in that case, so a
    // read-only edit can only end as a cancel.
    sbOk->SetEnabled(!ReadOnly());
    Memo1->SetReadOnly(ReadOnly());
    // The memo takes the keys, also those a drop-down's owner hands on; the form is not up
    // yet, so it is noted as a loaded form would note it.
    if (Showing() && Memo1->CanFocus())
        SetActiveControl(Memo1);
    else
        FActiveControl = Memo1;
}

void TMemoEditWinEh::CustomDropDownFormEhReturnParams(TCustomDropDownFormEh*, TDynVarsEh* DynParams)
{
    // Writes only into an existing first item; a null or empty list gets nothing back.
    if (DynParams && DynParams->Count() > 0)
        DynParams->GetItem(0)->SetValue(Variant(Memo1->Text()));
}

void TMemoEditWinEh::sbOkClick(TObject*)
{
    if (ReadOnly())
        return;
    SetModalResult(mrOk);
    // A drop-down shown without a modal loop is closed explicitly; in modal mode the result set
    // above is left to end the form.
    if (DropDownMode() && !ModalMode())
        Close();
}

void TMemoEditWinEh::SpeedButton2Click(TObject*)
{
    SetModalResult(mrCancel);
    if (DropDownMode() && !ModalMode())
        Close();
}

void TMemoEditWinEh::KeyDown(Word& Key, TShiftState Shift)
{
    // The memo wants every key, Escape too; the form sees it first and cancels.
    if (Key == VK_ESCAPE && Shift.Empty()) {
        // Zeroing Key keeps the base handler from also acting on the Escape.
        Key = 0;
        SpeedButton2Click(this);
        return;
    }
    TCustomDropDownFormEh::KeyDown(Key, Shift);
}

bool ShowMemoEditor(QString& Text, const TRect&, bool ReadOnly)
{
    TMemoEditWinEh* form = TMemoEditWinEh::GetGlobalRef();
    auto* interactable = dynamic_cast<IDynParamsInteractableEh*>(form);
    // The shared form must expose the parameter interface; if it does not, the edit fails without
    // being shown.
    if (!interactable)
        return false;
    auto params = std::make_unique<TDynVarsEh>(nullptr);
    params->CreateDynVar(QString(), Variant(Text));
    interactable->SetDynParams(params.get());
    // The Finally is declared after params, so it is destroyed first and detaches the list on
    // every exit before the unique_ptr frees it.
    auto detach = Finally([&] { interactable->SetDynParams(nullptr); });
    form->SetReadOnly(ReadOnly);
    if (form->ShowModal() != mrOk)
        return false;
    TDynVarsEh* back = nullptr;
    // The result is read back through GetDynParams rather than from params, and a null or empty
    // list counts as failure even after OK.
    interactable->GetDynParams(back);
    if (!back || back->Count() == 0)
        return false;
    Text = back->GetItem(0)->AsString();
    return true;
}

void MemoEditFormsUnitStartUp()
{
    // The static initialiser runs the lambda once; later calls only read done.
    static const bool done = [] {
        InitMemoEditFormsResource();
        RegisterClasses<TMemo, TBevel, TPanel, TSpeedButton, TMemoEditWinEh>();
        EditMemoTextHook = &ShowMemoEditor;
        DBEditEhMemoEditFormClass = &TMemoEditWinEh::StaticClassInfo();
        return true;
    }();
    (void)done;
}
