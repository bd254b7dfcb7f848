// The zero-exclusion list dialog and its record dialog over the demo summary catalog.
#include "DialogsFixture.h"

#include "app/ui/uAddUpdZeroExclude.h"
#include "app/ui/uZeroExcludeSettings.h"
#include "components/dbgrid/DBGridEh.h"

using namespace dialogtests;

namespace {

// Exactly 25 characters, the length the record dialog accepts; the first test asserts it, so the
// cases that cut or lengthen it by one stay one short or one long.
const QString Invoice25 = QStringLiteral("200000001-2024-0000000777");

class ZeroExcludeDialog : public ListDialogs {
protected:
    // Add governs the toolbar and popup-menu add buttons; change governs both edit and both delete
    // buttons, so edit and delete are expected to be enabled or disabled together.
    void ExpectCommands(TfrmZeroExcludeSettings* f, bool add, bool change)
    {
        EXPECT_EQ(Enabled(f->AddToolBtn), add);
        EXPECT_EQ(Enabled(f->AddPMBtn), add);
        EXPECT_EQ(Enabled(f->EditToolBtn), change);
        EXPECT_EQ(Enabled(f->EditPMBtn), change);
        EXPECT_EQ(Enabled(f->DeleteToolBtn), change);
        EXPECT_EQ(Enabled(f->DeletePMBtn), change);
    }
    // Counts the stored rows that match both the filial and the invoice number.
    int Entries(int filial, const QString& invoice)
    {
        return Count(QStringLiteral("DararedZeroExclude WHERE filial = %1 AND invoice = '%2'").arg(filial).arg(invoice));
    }
};

}  // namespace

TEST_F(ZeroExcludeDialog, ShowsTheListWithTheKeyColumnHidden)
{
    Start();
    ASSERT_EQ(Invoice25.size(), 25);
    auto f = CreateUnique<TfrmZeroExcludeSettings>(nullptr);
    EXPECT_EQ(f->Text(), QStringLiteral("Настройка обнуления ЭЧСФ"));
    TDBGridEh* grid = f->ZeroExcludeDBGridEh;
    EXPECT_EQ(grid->DataSource()->DataSet(), dm->SelectZeroExcludeQ);
    EXPECT_EQ(dm->SelectZeroExcludeQ->RecordCount(), int(model.ZeroExcludes.size()));
    ASSERT_EQ(grid->Columns()->Count(), 3);
    // The first column is present but hidden.
    EXPECT_FALSE(grid->Columns()->Items(0)->Visible());
    EXPECT_EQ(grid->Columns()->Items(2)->Title()->Caption(), QStringLiteral("ЭСЧФ"));
    EXPECT_FALSE(grid->Options().Contains(dgEditing));
    // Change and delete are expected enabled only when the demo catalog holds at least one entry.
    ExpectCommands(f.get(), true, !model.ZeroExcludes.empty());
}

TEST_F(ZeroExcludeDialog, InBranchModeTheListCanOnlyBeViewed)
{
    Start(QStringLiteral("2"));
    auto f = CreateUnique<TfrmZeroExcludeSettings>(nullptr);
    EXPECT_EQ(dm->SelectZeroExcludeQ->RecordCount(), int(model.ZeroExcludes.size()));
    ExpectCommands(f.get(), false, false);
    // The refresh is checked too, so that reloading the list cannot enable the commands in branch
    // mode.
    f->RefreshZeroExcludes();
    ExpectCommands(f.get(), false, false);
}

TEST_F(ZeroExcludeDialog, TheInvoiceNumberMustHaveTwentyFiveCharacters)
{
    Start();
    struct Case {
        // The two invoices with spaces trace the trimming: "  " + 23 characters + "  " is 27 long
        // but 23 once trimmed, so it is refused; " " + 25 characters + " " is 27 long but 25 once
        // trimmed, so it is saved.
        QString filial, invoice, text;   // text "": saved
    };
    const QString wrong = QStringLiteral("Номер ЭСЧФ введён неправильно");
    const Case cases[] = {
        {QStringLiteral("2"), Invoice25.left(24), wrong},
        {QStringLiteral("2"), Invoice25 + u'1', wrong},
        {QStringLiteral("2"), QStringLiteral("  ") + Invoice25.left(23) + QStringLiteral("  "), wrong},
        {QString(), Invoice25, QStringLiteral("Филиал не введён")},
        {QStringLiteral("2"), QStringLiteral(" ") + Invoice25 + QStringLiteral(" "), QString()},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.invoice.toStdString());
        // Clearing the calls makes each case judge only its own message boxes.
        user.Calls.clear();
        auto d = CreateUnique<TfrmAddUpdZeroExclude>(nullptr);
        d->FilialEdit->SetText(k.filial);
        d->InvoiceEdit->SetText(k.invoice);
        // Only a refused case gets an OK queued for its warning box; the saving case expects no
        // box at all.
        if (!k.text.isEmpty())
            user.Then(IDOK);
        d->SaveBtn->Click();
        if (k.text.isEmpty()) {
            EXPECT_TRUE(user.Calls.empty());
            EXPECT_EQ(d->ModalResult(), mrOk);
        } else {
            EXPECT_EQ(LastBoxText(), k.text);
            EXPECT_EQ(LastBoxIcon(), UINT(MB_ICONWARNING));
            EXPECT_EQ(d->ModalResult(), mrNone);
        }
    }
    // Only the last case saves, and it is stored trimmed, so exactly one row matches filial 2 and
    // the bare invoice, and the table grows by one.
    EXPECT_EQ(Entries(2, Invoice25), 1);
    EXPECT_EQ(Count(QStringLiteral("DararedZeroExclude")), int(model.ZeroExcludes.size()) + 1);
}

TEST_F(ZeroExcludeDialog, AddingAndChangingThroughTheRecordDialog)
{
    Start();
    // The table is emptied so change and delete start disabled, and the entry added below is the
    // row the edit then opens.
    Sql(QStringLiteral("DELETE FROM DararedZeroExclude"));
    auto f = CreateUnique<TfrmZeroExcludeSettings>(nullptr);
    ExpectCommands(f.get(), true, false);

    QString caption;
    ThenRecord<TfrmAddUpdZeroExclude>(QStringLiteral("4"), Invoice25, &TfrmAddUpdZeroExclude::InvoiceEdit, &caption);
    f->AddPMBtn->Click();
    EXPECT_EQ(caption, QStringLiteral("Добавление записи"));
    EXPECT_EQ(Entries(4, Invoice25), 1);
    ExpectCommands(f.get(), true, true);

    QStringList shown;
    const QString other = QStringLiteral("200000002-2024-0000000001");
    ThenRecord<TfrmAddUpdZeroExclude>(QStringLiteral("5"), other, &TfrmAddUpdZeroExclude::InvoiceEdit, &caption, &shown);
    f->EditPMBtn->Click();
    EXPECT_EQ(caption, QStringLiteral("Обновление записи"));
    // The edit dialog opens with the current row's values, which are those of the entry just
    // added.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("4"), Invoice25}));
    // The edit replaces the row rather than adding a second one.
    EXPECT_EQ(Entries(4, Invoice25), 0);
    EXPECT_EQ(Entries(5, other), 1);
}

// Another instance deleted the entry while this list showed it: the change is said not to be
// stored, and the record dialog stays open.
TEST_F(ZeroExcludeDialog, ChangingAnEntryDeletedMeanwhileIsToldAndNotTakenForDone)
{
    Start();
    ASSERT_FALSE(model.ZeroExcludes.empty());
    auto f = CreateUnique<TfrmZeroExcludeSettings>(nullptr);
    // The list's current row is deleted behind the form's back, so the list still shows it.
    const int id = dm->SelectZeroExcludeQ->FieldByName(QStringLiteral("idRecord"))->AsInteger();
    Sql(QStringLiteral("DELETE FROM DararedZeroExclude WHERE idRecord = %1").arg(id));
    ThenRecord<TfrmAddUpdZeroExclude>(QStringLiteral("4"), Invoice25, &TfrmAddUpdZeroExclude::InvoiceEdit);
    user.Then(IDOK);
    f->EditToolBtn->Click();
    // Two calls mean the record dialog and then the error box; a single call means no box said the
    // change failed.
    ASSERT_EQ(user.Calls.size(), 2u) << "the change was taken for done";
    EXPECT_EQ(LastBoxText(), kEntryGone);
    EXPECT_EQ(LastBoxIcon(), UINT(MB_ICONERROR));
    EXPECT_EQ(Entries(4, Invoice25), 0);
}

TEST_F(ZeroExcludeDialog, TheDataModulesRefusalIsShownAndTheDialogStays)
{
    Start();
    // Pointing the update at a table that does not exist makes the data module's update fail.
    dm->UpdateZeroExcludeQ->SQL()->SetText(
        QStringLiteral("UPDATE NoSuchTable SET filial = :filial, invoice = :invoice WHERE idRecord = :idRecord"));
    auto d = CreateUnique<TfrmAddUpdZeroExclude>(nullptr, Invoice25, 3, 1);
    EXPECT_EQ(d->FilialEdit->Text(), QStringLiteral("3"));
    user.Then(IDOK);
    d->SaveBtn->Click();
    // The box shows fixed text followed by the error's own detail.
    EXPECT_TRUE(LastBoxText().startsWith(QStringLiteral("Ошибка обновления записи с тестом: "))) << LastBoxText().toStdString();
    EXPECT_EQ(LastBoxIcon(), UINT(MB_ICONERROR));
    EXPECT_EQ(d->ModalResult(), mrNone);
}

TEST_F(ZeroExcludeDialog, DeletingTheLastEntryDisablesChangeAndDelete)
{
    Start();
    Sql(QStringLiteral("DELETE FROM DararedZeroExclude"));
    // A single entry, so deleting it empties the list.
    dm->InsertZeroExclude(2, Invoice25);
    auto f = CreateUnique<TfrmZeroExcludeSettings>(nullptr);
    ExpectCommands(f.get(), true, true);
    user.Then(IDYES);
    f->DeletePMBtn->Click();
    EXPECT_EQ(user.Calls.back().Caption, QStringLiteral("Удаление записи"));
    EXPECT_EQ(Count(QStringLiteral("DararedZeroExclude")), 0);
    // With the list empty, change and delete are disabled while add stays enabled.
    ExpectCommands(f.get(), true, false);
}
