// The signers list's record dialog, and what both lists' record dialogs share.
#include "uAddUpdDararedSigner.h"

#include "app/engine/uCompDM.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Mask.h"

// Registers the form resource built into the program; only the start-up routine below calls it.
static void InitAddUpdDararedSignerResource() { Q_INIT_RESOURCE(uAddUpdDararedSigner); }

// The form resource and the classes it names, once.
static void AddUpdDararedSignerUnitStartUp()
{
    // A function-local static is initialised once, so the resource and component classes are
    // registered on the first constructor call only, and later dialogs skip it.
    static const bool done = [] {
        InitAddUpdDararedSignerResource();
        RegisterClasses<TLabel, TEdit, TBitBtn>();
        return true;
    }();
    (void)done;
}

// ClientHeight and ClientWidth are readable by the form reader but marked not stored; the four
// fields are bound by name to the components of the same names in the resource.
DOV_PUBLISHED(TListRecordDialog)
{
    P.Prop("ClientHeight", [](TListRecordDialog* f) { return f->ClientHeight(); },
           [](TListRecordDialog* f, int v) { f->SetClientHeight(v); })
        .Stored(false);
    P.Prop("ClientWidth", [](TListRecordDialog* f) { return f->ClientWidth(); },
           [](TListRecordDialog* f, int v) { f->SetClientWidth(v); })
        .Stored(false);
    P.Field("FilialLabel", &TListRecordDialog::FilialLabel);
    P.Field("FilialEdit", &TListRecordDialog::FilialEdit);
    P.Field("SaveBtn", &TListRecordDialog::SaveBtn);
    P.Field("CancelBtn", &TListRecordDialog::CancelBtn);
}

// Adds the signer's name field and binds SaveBtnClick by name, so the resource can wire it to the
// Save button.
DOV_PUBLISHED(TfrmAddUpdDararedSigner)
{
    P.Field("FIOLabel", &TfrmAddUpdDararedSigner::FIOLabel);
    P.Field("FIOEdit", &TfrmAddUpdDararedSigner::FIOEdit);
    P.Method("SaveBtnClick", &TfrmAddUpdDararedSigner::SaveBtnClick);
}

TListRecordDialog::TListRecordDialog(TComponent* AOwner) : TForm(AOwner) {}

// Only this constructor sets FIsUpdate, so a dialog made with the owner-only constructor adds a
// new record.
TListRecordDialog::TListRecordDialog(TComponent* AOwner, int filial, int idRecord)
    : TForm(AOwner), FIsUpdate(true), FidRecord(idRecord), FFilial(filial)
{
}

// Runs after the form resource has been read, so the edits already exist when the caption and the
// branch number are filled in for the chosen mode.
void TListRecordDialog::AfterConstruction()
{
    TForm::AfterConstruction();
    if (FIsUpdate) {
        SetText(QStringLiteral("Обновление записи"));
        FilialEdit->SetText(QString::number(FFilial));
    } else
        SetText(QStringLiteral("Добавление записи"));
}

static void Refuse(const QString& Text)
{
    Application->MessageBox(Text, Application->Title, MB_OK | MB_ICONWARNING);
}

// Checks run in a fixed order: an empty branch first, then the caller's refusal text, then the
// conversion. The dialog closes with mrOk only when Update or Insert returns without an exception;
// otherwise it stays open with the error shown.
void TListRecordDialog::SaveEntry(const QString& Refusal, const std::function<void(int16_t Filial)>& Update,
                                  const std::function<void(int16_t Filial)>& Insert)
{
    const QString filial = FilialEdit->Text().trimmed();
    if (filial.isEmpty())
        return Refuse(QStringLiteral("Филиал не введён"));
    if (!Refusal.isEmpty())
        return Refuse(Refusal);
    try {
        // Text that is not a number makes StrToInt raise, and the generic handler below reports it
        // with its message.
        const auto number = int16_t(StrToInt(filial));
        if (FIsUpdate)
            Update(number);
        else
            Insert(number);
        SetModalResult(mrOk);
    } catch (const EDBOperationException& e) {
        Application->MessageBox(e.Message(), Application->Title, MB_OK | MB_ICONERROR);
    } catch (const Exception& e) {
        Application->MessageBox(QStringLiteral("Произошла ошибка с текстом: ") + e.Message(), Application->Title,
                                MB_OK | MB_ICONERROR);
    }
}

TfrmAddUpdDararedSigner::TfrmAddUpdDararedSigner(TComponent* AOwner) : TListRecordDialog(AOwner)
{
    AddUpdDararedSignerUnitStartUp();
}

TfrmAddUpdDararedSigner::TfrmAddUpdDararedSigner(TComponent* AOwner, const QString& fio, int filial, int idRecord)
    : TListRecordDialog(AOwner, filial, idRecord), FFio(fio)
{
    AddUpdDararedSignerUnitStartUp();
}

void TfrmAddUpdDararedSigner::AfterConstruction()
{
    TListRecordDialog::AfterConstruction();
    if (FIsUpdate)
        FIOEdit->SetText(FFio);
}

// An empty name is passed as the refusal, so SaveEntry still checks the branch first: with both
// fields empty, the user is told about the branch. The lambdas capture fio by reference, which
// holds because SaveEntry calls them before this method returns.
void TfrmAddUpdDararedSigner::SaveBtnClick(TObject*)
{
    const QString fio = FIOEdit->Text().trimmed();
    SaveEntry(fio.isEmpty() ? QStringLiteral("ФИО не введено") : QString(),
              [&](int16_t number) { CompDM->UpdateDararedSigner(FidRecord, number, fio); },
              [&](int16_t number) { CompDM->InsertDararedSigner(number, fio); });
}
