// The signers list dialog.
#include "uFilterSettings.h"

#include "uAddUpdDararedSigner.h"

#include "app/engine/uCompDM.h"
#include "components/dbgrid/DBGridEh.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/PopupMenus.h"

#include <memory>

// Runs the signers list dialog and the list helpers it shares with the zero-exclusion list. The
// grid shows CompDM->SelectDararedSingersQ. Add and change open TfrmAddUpdDararedSigner modally,
// delete removes the record through CompDM after a confirmation, and fill inserts signers taken
// from CompDM->SelectTmpDararedInv. After any of these succeeds, RefreshSigners reopens the query,
// and change and delete follow whether it has rows. Branch mode (CompDM->IsFilial) disables every
// command at creation and keeps ReopenList from enabling them again. The popup items only click
// the matching toolbar buttons.
static void InitFilterSettingsResource() { Q_INIT_RESOURCE(uFilterSettings); }

// The form resource and the classes it names, once.
static void FilterSettingsUnitStartUp()
{
    // The static local's initializer runs only on the first call, so the resource is initialised
    // and the classes registered once, however many dialogs are created.
    static const bool done = [] {
        InitFilterSettingsResource();
        RegisterClasses<TToolBar, TToolButton, TDBGridEh, TPopupMenu, TMenuItem>();
        return true;
    }();
    (void)done;
}

namespace {

// The database turns a repeated entry away with this text (the data module's translation).
const QString DuplicateEntryText = QStringLiteral("Запись с заданными значениями уже существует.");

}  // namespace

// Publishes fields, handlers and client size under the names the form resource uses, so loading
// the resource can bind its components and events to these members. A renamed member needs the
// same name here.
DOV_PUBLISHED(TfrmFilterSettings)
{
    P.Prop("ClientHeight", [](TfrmFilterSettings* f) { return f->ClientHeight(); },
           [](TfrmFilterSettings* f, int v) { f->SetClientHeight(v); })
        .Stored(false);
    P.Prop("ClientWidth", [](TfrmFilterSettings* f) { return f->ClientWidth(); },
           [](TfrmFilterSettings* f, int v) { f->SetClientWidth(v); })
        .Stored(false);
    P.Field("FilterSettingsToolBar", &TfrmFilterSettings::FilterSettingsToolBar);
    P.Field("AddToolBtn", &TfrmFilterSettings::AddToolBtn);
    P.Field("EditToolBtn", &TfrmFilterSettings::EditToolBtn);
    P.Field("DeleteToolBtn", &TfrmFilterSettings::DeleteToolBtn);
    P.Field("ToolButton1", &TfrmFilterSettings::ToolButton1);
    P.Field("FillSprToolBtn", &TfrmFilterSettings::FillSprToolBtn);
    P.Field("FilterSettingsDBGridEh", &TfrmFilterSettings::FilterSettingsDBGridEh);
    P.Field("FilterSettingPM", &TfrmFilterSettings::FilterSettingPM);
    P.Field("AddPMBtn", &TfrmFilterSettings::AddPMBtn);
    P.Field("EditPMBtn", &TfrmFilterSettings::EditPMBtn);
    P.Field("DeletePMBtn", &TfrmFilterSettings::DeletePMBtn);
    P.Method("FormCreate", &TfrmFilterSettings::FormCreate);
    P.Method("AddToolBtnClick", &TfrmFilterSettings::AddToolBtnClick);
    P.Method("EditToolBtnClick", &TfrmFilterSettings::EditToolBtnClick);
    P.Method("DeleteToolBtnClick", &TfrmFilterSettings::DeleteToolBtnClick);
    P.Method("FillSprToolBtnClick", &TfrmFilterSettings::FillSprToolBtnClick);
    P.Method("AddPMBtnClick", &TfrmFilterSettings::AddPMBtnClick);
    P.Method("EditPMBtnClick", &TfrmFilterSettings::EditPMBtnClick);
    P.Method("DeletePMBtnClick", &TfrmFilterSettings::DeletePMBtnClick);
}

namespace listdialogs {

// Sets every listed button and item to one state. FormCreate passes the whole command set;
// ReopenList passes only the change commands.
void EnableCommands(std::initializer_list<TControl*> Buttons, std::initializer_list<TMenuItem*> Items, bool Enabled)
{
    for (TControl* b : Buttons)
        if (b)
            b->SetEnabled(Enabled);
    for (TMenuItem* i : Items)
        if (i)
            i->SetEnabled(Enabled);
}

void ReopenList(TDataSet* List, std::initializer_list<TControl*> Buttons, std::initializer_list<TMenuItem*> Items)
{
    // Close followed by Open re-runs the query, so the grid shows rows added, changed or deleted
    // since it was last opened.
    List->Close();
    List->Open();
    // In branch mode the commands stay disabled as FormCreate left them. Otherwise an empty list
    // disables only the commands passed in, which read the current row.
    if (!CompDM->IsFilial)
        EnableCommands(Buttons, Items, !List->IsEmpty());
}

void CloseOnEscape(TCustomForm* List, TMessage& M)
{
    // A nonzero Result means the inherited handler or a control already took the key. Only an Esc
    // that nothing took closes the list.
    if (M.Result != 0 || M.WParam != VK_ESCAPE)
        return;
    List->Close();
    // Marks the key as handled so it is not processed further.
    M.Result = 1;
}

bool RecordDialogOk(TCustomForm* Dialog)
{
    // The unique_ptr owns the dialog before ShowModal, so it is freed even if ShowModal throws.
    // Dialog must not be null, and the caller must not use it afterwards.
    const std::unique_ptr<TCustomForm> owned(Dialog);
    return Dialog->ShowModal() == mrOk;
}

void ConfirmAndDelete(const std::function<void()>& Delete, const std::function<void()>& Refresh)
{
    // Any answer but Yes, including closing the box, returns without deleting.
    if (Application->MessageBox(QStringLiteral("Вы действительно хотите удалить запись?"), QStringLiteral("Удаление записи"),
                                MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Refresh follows Delete inside the try, so it is skipped when Delete throws and the list is
    // left as it was.
    try {
        Delete();
        Refresh();
    } catch (const EDBOperationException& e) {
        Application->MessageBox(e.Message(), Application->Title, MB_OK | MB_ICONWARNING);
    }
}

}  // namespace listdialogs

// The one-time start-up runs in the constructor body, after the TForm base is constructed.
TfrmFilterSettings::TfrmFilterSettings(TComponent* AOwner) : TForm(AOwner) { FilterSettingsUnitStartUp(); }

void TfrmFilterSettings::FormCreate(TObject*)
{
    // In branch mode this disables all seven commands, fill included. Outside branch mode
    // RefreshSigners may then disable change and delete again.
    listdialogs::EnableCommands({AddToolBtn, EditToolBtn, DeleteToolBtn, FillSprToolBtn}, {AddPMBtn, EditPMBtn, DeletePMBtn},
                                !CompDM->IsFilial);
    RefreshSigners();
}

void TfrmFilterSettings::RefreshSigners()
{
    // Only change and delete are passed, so add and fill stay enabled on an empty list outside
    // branch mode.
    listdialogs::ReopenList(CompDM->SelectDararedSingersQ, {EditToolBtn, DeleteToolBtn}, {EditPMBtn, DeletePMBtn});
}

void TfrmFilterSettings::AddToolBtnClick(TObject*)
{
    // The dialog is built with no record values, unlike the change handler. The list is reopened
    // only when the dialog ends with OK.
    if (listdialogs::RecordDialogOk(Create<TfrmAddUpdDararedSigner>(this)))
        RefreshSigners();
}

void TfrmFilterSettings::EditToolBtnClick(TObject*)
{
    TDataSet* list = CompDM->SelectDararedSingersQ;
    // The button is normally disabled on an empty list; this check still keeps the handler from
    // reading fields when there is no current row.
    if (list->IsEmpty())
        return;
    // Passes the current row's fio, filial and idRecord, so the dialog works on that record.
    if (listdialogs::RecordDialogOk(Create<TfrmAddUpdDararedSigner>(this, list->FieldByName(QStringLiteral("fio"))->AsString(),
                                                                    list->FieldByName(QStringLiteral("filial"))->AsInteger(),
                                                                    list->FieldByName(QStringLiteral("idRecord"))->AsInteger())))
        RefreshSigners();
}

void TfrmFilterSettings::DeleteToolBtnClick(TObject*)
{
    TDataSet* list = CompDM->SelectDararedSingersQ;
    if (list->IsEmpty())
        return;
    // The id is read before the confirmation box and captured by value, so the deleted record is
    // the one that was current when delete was pressed.
    const int id = list->FieldByName(QStringLiteral("idRecord"))->AsInteger();
    listdialogs::ConfirmAndDelete([id] { CompDM->DeleteDararedSigner(id); }, [this] { RefreshSigners(); });
}

void TfrmFilterSettings::FillSprToolBtnClick(TObject*)
{
    // A signer already on the list is turned away by the database and skipped; any other
    // refusal is collected and shown, so a failed fill never passes for a finished one.
    QStringList errors;
    // Reopening re-reads the saved reconciliation, so the fill sees its current rows.
    TDataSet* saved = CompDM->SelectTmpDararedInv;
    saved->Close();
    saved->Open();
    for (saved->First(); !saved->Eof(); saved->Next()) {
        TField* filial = saved->FieldByName(QStringLiteral("filial"));
        const QString fio = saved->FieldByName(QStringLiteral("signerfio"))->AsString().trimmed();
        // Rows with a null branch, or a name that is blank after trimming, are skipped without an
        // insert and without counting as errors.
        if (filial->IsNull() || fio.isEmpty())
            continue;
        try {
            // The branch value is narrowed to int16_t, so only values within that type's range
            // pass unchanged.
            CompDM->InsertDararedSigner(int16_t(filial->AsInteger()), fio);
        } catch (const EDBOperationException& e) {
            // Duplicates are recognised by the exact message text. Any other message is kept once,
            // so a refusal repeated on 100 rows gives one line.
            if (e.Message() != DuplicateEntryText && !errors.contains(e.Message()))
                errors.append(e.Message());
        }
    }
    // The list is reopened even when some inserts failed, so rows inserted before the failures
    // show.
    RefreshSigners();
    // Example: two duplicate refusals and three refusals with the same other message give an error
    // box with that single line. A run whose only refusals are duplicates gives the completion
    // box.
    if (errors.isEmpty())
        Application->MessageBox(QStringLiteral("Обработка завершена"), Application->Title, MB_OK | MB_ICONINFORMATION);
    else
        Application->MessageBox(errors.join(u'\n'), Application->Title, MB_OK | MB_ICONERROR);
}

// Each popup item clicks its toolbar button, so both run one handler. The items are enabled and
// disabled together with the buttons.
void TfrmFilterSettings::AddPMBtnClick(TObject*) { AddToolBtn->Click(); }
void TfrmFilterSettings::EditPMBtnClick(TObject*) { EditToolBtn->Click(); }
void TfrmFilterSettings::DeletePMBtnClick(TObject*) { DeleteToolBtn->Click(); }

void TfrmFilterSettings::CMDialogKey(TMessage& M)
{
    // The inherited handler runs first, so the form's controls get the key before Esc can close
    // the list.
    TForm::CMDialogKey(M);
    listdialogs::CloseOnEscape(this, M);
}
