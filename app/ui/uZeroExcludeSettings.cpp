// The zero-exclusion list dialog; it works as the signers list without the fill command.
#include "uZeroExcludeSettings.h"

#include "uAddUpdZeroExclude.h"
#include "uFilterSettings.h"

#include "app/engine/uCompDM.h"
#include "components/dbgrid/DBGridEh.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/PopupMenus.h"

// Runs the zero-exclusion list dialog over CompDM->SelectZeroExcludeQ, using the listdialogs
// helpers from the signers list. Add and change open TfrmAddUpdZeroExclude modally, delete asks
// first and removes the record through CompDM, and each successful change reopens the list through
// RefreshZeroExcludes. Branch mode disables every command at creation. Outside branch mode, change
// and delete follow whether the list has rows, and the popup items click the toolbar buttons.
static void InitZeroExcludeSettingsResource() { Q_INIT_RESOURCE(uZeroExcludeSettings); }

// The form resource and the classes it names, once.
static void ZeroExcludeSettingsUnitStartUp()
{
    // The static local makes this run once, even though the signers list registers the same
    // classes separately.
    static const bool done = [] {
        InitZeroExcludeSettingsResource();
        RegisterClasses<TToolBar, TToolButton, TDBGridEh, TPopupMenu, TMenuItem>();
        return true;
    }();
    (void)done;
}

// Each name must match the one in this form's resource, or loading cannot bind that member or
// handler.
DOV_PUBLISHED(TfrmZeroExcludeSettings)
{
    P.Prop("ClientHeight", [](TfrmZeroExcludeSettings* f) { return f->ClientHeight(); },
           [](TfrmZeroExcludeSettings* f, int v) { f->SetClientHeight(v); })
        .Stored(false);
    P.Prop("ClientWidth", [](TfrmZeroExcludeSettings* f) { return f->ClientWidth(); },
           [](TfrmZeroExcludeSettings* f, int v) { f->SetClientWidth(v); })
        .Stored(false);
    P.Field("ZeroExcludeToolBar", &TfrmZeroExcludeSettings::ZeroExcludeToolBar);
    P.Field("AddToolBtn", &TfrmZeroExcludeSettings::AddToolBtn);
    P.Field("EditToolBtn", &TfrmZeroExcludeSettings::EditToolBtn);
    P.Field("DeleteToolBtn", &TfrmZeroExcludeSettings::DeleteToolBtn);
    P.Field("ZeroExcludeDBGridEh", &TfrmZeroExcludeSettings::ZeroExcludeDBGridEh);
    P.Field("ZeroExcludePM", &TfrmZeroExcludeSettings::ZeroExcludePM);
    P.Field("AddPMBtn", &TfrmZeroExcludeSettings::AddPMBtn);
    P.Field("EditPMBtn", &TfrmZeroExcludeSettings::EditPMBtn);
    P.Field("DeletePMBtn", &TfrmZeroExcludeSettings::DeletePMBtn);
    P.Method("FormCreate", &TfrmZeroExcludeSettings::FormCreate);
    P.Method("AddToolBtnClick", &TfrmZeroExcludeSettings::AddToolBtnClick);
    P.Method("EditToolBtnClick", &TfrmZeroExcludeSettings::EditToolBtnClick);
    P.Method("DeleteToolBtnClick", &TfrmZeroExcludeSettings::DeleteToolBtnClick);
    P.Method("AddPMBtnClick", &TfrmZeroExcludeSettings::AddPMBtnClick);
    P.Method("EditPMBtnClick", &TfrmZeroExcludeSettings::EditPMBtnClick);
    P.Method("DeletePMBtnClick", &TfrmZeroExcludeSettings::DeletePMBtnClick);
}

TfrmZeroExcludeSettings::TfrmZeroExcludeSettings(TComponent* AOwner) : TForm(AOwner) { ZeroExcludeSettingsUnitStartUp(); }

void TfrmZeroExcludeSettings::FormCreate(TObject*)
{
    // Passes all six commands, so branch mode leaves the list read-only. Outside branch mode,
    // RefreshZeroExcludes may still disable change and delete.
    listdialogs::EnableCommands({AddToolBtn, EditToolBtn, DeleteToolBtn}, {AddPMBtn, EditPMBtn, DeletePMBtn}, !CompDM->IsFilial);
    RefreshZeroExcludes();
}

void TfrmZeroExcludeSettings::RefreshZeroExcludes()
{
    // Add is left out, so it stays enabled on an empty list outside branch mode.
    listdialogs::ReopenList(CompDM->SelectZeroExcludeQ, {EditToolBtn, DeleteToolBtn}, {EditPMBtn, DeletePMBtn});
}

void TfrmZeroExcludeSettings::AddToolBtnClick(TObject*)
{
    // No record values are passed, unlike the change handler. The list is reopened only when the
    // dialog ends with OK.
    if (listdialogs::RecordDialogOk(Create<TfrmAddUpdZeroExclude>(this)))
        RefreshZeroExcludes();
}

void TfrmZeroExcludeSettings::EditToolBtnClick(TObject*)
{
    TDataSet* list = CompDM->SelectZeroExcludeQ;
    // Keeps the handler from reading fields when the list has no current row.
    if (list->IsEmpty())
        return;
    // Passes the current row's invoice, filial and idRecord, so the dialog works on that record.
    if (listdialogs::RecordDialogOk(Create<TfrmAddUpdZeroExclude>(this, list->FieldByName(QStringLiteral("invoice"))->AsString(),
                                                                  list->FieldByName(QStringLiteral("filial"))->AsInteger(),
                                                                  list->FieldByName(QStringLiteral("idRecord"))->AsInteger())))
        RefreshZeroExcludes();
}

void TfrmZeroExcludeSettings::DeleteToolBtnClick(TObject*)
{
    TDataSet* list = CompDM->SelectZeroExcludeQ;
    if (list->IsEmpty())
        return;
    // Read before the confirmation and captured by value, so the deleted record is the one that
    // was current when delete was pressed.
    const int id = list->FieldByName(QStringLiteral("idRecord"))->AsInteger();
    // A refusal from the data module is shown and leaves the list unchanged; on success the list
    // is reopened.
    listdialogs::ConfirmAndDelete([id] { CompDM->DeleteZeroExclude(id); }, [this] { RefreshZeroExcludes(); });
}

// The items delegate to the buttons, so the menu and the toolbar share one handler each.
void TfrmZeroExcludeSettings::AddPMBtnClick(TObject*) { AddToolBtn->Click(); }
void TfrmZeroExcludeSettings::EditPMBtnClick(TObject*) { EditToolBtn->Click(); }
void TfrmZeroExcludeSettings::DeletePMBtnClick(TObject*) { DeleteToolBtn->Click(); }

void TfrmZeroExcludeSettings::CMDialogKey(TMessage& M)
{
    // Runs the inherited handler first, so an Esc a control takes never reaches CloseOnEscape.
    TForm::CMDialogKey(M);
    listdialogs::CloseOnEscape(this, M);
}
