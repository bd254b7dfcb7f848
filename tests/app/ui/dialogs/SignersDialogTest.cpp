// The signers list dialog and its record dialog over the demo summary catalog.
#include "DialogsFixture.h"

#include "app/ui/uAddUpdDararedSigner.h"
#include "app/ui/uFilterSettings.h"
#include "components/dbgrid/DBGridEh.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

using namespace dialogtests;

namespace {

class SignersDialog : public ListDialogs {
protected:
    // Creates the signers list dialog without an owner, so the returned pointer destroys it when
    // the test ends. Call it only after Start, because the tests expect the dialog, as it is
    // created, to bind to the data module's open list query.
    std::unique_ptr<TfrmFilterSettings> Open()
    {
        auto f = CreateUnique<TfrmFilterSettings>(nullptr);
        return f;
    }
    // The name of a signer configured for the branch.
    QString Fio(int filial)
    {
        for (const demo::TDemoSigner& s : model.Signers)
            if (s.Filial == filial)
                return s.Fio;
        return QString();
    }
    // Closes and reopens the list query so that rows written since it last opened are seen. It
    // then scans for a row whose filial and fio match exactly and returns its idRecord, or 0 when
    // none matches. Stored text must equal the argument character for character, which is how the
    // tests prove trimming. The scan moves the cursor of the same query the dialog's grid shows.
    int SignerId(int filial, const QString& fio)
    {
        TADOQuery* q = dm->SelectDararedSingersQ;
        q->Close();
        q->Open();
        for (q->First(); !q->Eof(); q->Next())
            if (q->FieldByName(QStringLiteral("filial"))->AsInteger() == filial &&
                q->FieldByName(QStringLiteral("fio"))->AsString() == fio)
                return q->FieldByName(QStringLiteral("idRecord"))->AsInteger();
        return 0;
    }
    // Checks each command on both the tool bar and the popup menu. The change flag covers both
    // editing and deleting, and filling is checked on the tool button only.
    void ExpectCommands(TfrmFilterSettings* f, bool add, bool change, bool fill)
    {
        EXPECT_EQ(Enabled(f->AddToolBtn), add);
        EXPECT_EQ(Enabled(f->AddPMBtn), add);
        EXPECT_EQ(Enabled(f->EditToolBtn), change);
        EXPECT_EQ(Enabled(f->EditPMBtn), change);
        EXPECT_EQ(Enabled(f->DeleteToolBtn), change);
        EXPECT_EQ(Enabled(f->DeletePMBtn), change);
        EXPECT_EQ(Enabled(f->FillSprToolBtn), fill);
    }
};

}  // namespace

// On the head body with the demo signers, the grid shows every configured signer, read-only, in
// two columns, and every command is enabled.
TEST_F(SignersDialog, ShowsTheListFromItsResource)
{
    Start();
    auto f = Open();
    EXPECT_EQ(f->Text(), QStringLiteral("Настройка фильтров"));
    EXPECT_EQ(f->ClientWidth(), 497);
    EXPECT_EQ(f->ClientHeight(), 531);
    TDBGridEh* grid = f->FilterSettingsDBGridEh;
    ASSERT_NE(grid->DataSource(), nullptr);
    EXPECT_EQ(grid->DataSource()->DataSet(), dm->SelectDararedSingersQ);
    EXPECT_TRUE(dm->SelectDararedSingersQ->Active());
    EXPECT_EQ(dm->SelectDararedSingersQ->RecordCount(), int(model.Signers.size()));
    EXPECT_FALSE(grid->Options().Contains(dgEditing));
    EXPECT_EQ(grid->PopupMenu(), f->FilterSettingPM);
    ASSERT_EQ(grid->Columns()->Count(), 2);
    EXPECT_EQ(grid->Columns()->Items(0)->Title()->Caption(), QStringLiteral("Филиал"));
    EXPECT_EQ(grid->Columns()->Items(0)->Width(), 90);
    EXPECT_EQ(grid->Columns()->Items(1)->FieldName(), QStringLiteral("fio"));
    EXPECT_EQ(grid->Columns()->Items(1)->Width(), 320);
    ExpectCommands(f.get(), true, true, true);
}

TEST_F(SignersDialog, AnEmptyListDisablesChangeAndDelete)
{
    Start();
    // The table is emptied before the dialog opens, so its query opens on no rows; adding and
    // filling stay enabled.
    Sql(QStringLiteral("DELETE FROM DararedSigners"));
    auto f = Open();
    ExpectCommands(f.get(), true, false, true);
}

TEST_F(SignersDialog, InBranchModeEveryEditingCommandStaysDisabled)
{
    // In branch "2" the list still holds rows, so the disabled commands come from branch mode and
    // not from an empty list. RefreshSigners is run again to show it keeps that state.
    Start(QStringLiteral("2"));
    auto f = Open();
    EXPECT_FALSE(dm->SelectDararedSingersQ->IsEmpty());
    ExpectCommands(f.get(), false, false, false);
    f->RefreshSigners();
    ExpectCommands(f.get(), false, false, false);
}

TEST_F(SignersDialog, AddingStoresTheTrimmedEntryAndRefreshes)
{
    Start();
    // The table starts empty, so a count of exactly one after adding means one row was added.
    Sql(QStringLiteral("DELETE FROM DararedSigners"));
    auto f = Open();
    QString caption;
    // Both inputs carry spaces around them, while SignerId looks for filial 7 and the bare name,
    // so a hit proves both values were trimmed. The answer must be scripted before the click that
    // opens the record dialog.
    ThenRecord<TfrmAddUpdDararedSigner>(QStringLiteral(" 7 "), QStringLiteral("  Петров П.П.  "), &TfrmAddUpdDararedSigner::FIOEdit,
                                        &caption);
    f->AddPMBtn->Click();   // the popup item clicks the tool button
    EXPECT_EQ(caption, QStringLiteral("Добавление записи"));
    EXPECT_NE(SignerId(7, QStringLiteral("Петров П.П.")), 0);
    EXPECT_EQ(Count(QStringLiteral("DararedSigners")), 1);
    ExpectCommands(f.get(), true, true, true);
    // cancelling changes nothing
    user.Then(mrCancel);
    f->AddToolBtn->Click();
    EXPECT_EQ(Count(QStringLiteral("DararedSigners")), 1);
}

TEST_F(SignersDialog, TheRecordDialogRefusesAndStaysOpen)
{
    Start();
    const demo::TDemoSigner& known = model.Signers.front();
    struct Case {
        QString filial, fio, text;
        UINT icon;
    };
    // The duplicate case puts a space before a known signer's name, so it is refused only if the
    // name is trimmed before the duplicate check.
    const Case cases[] = {
        {QString(), QStringLiteral("Иванов И.И."), QStringLiteral("Филиал не введён"), MB_ICONWARNING},
        {QStringLiteral("  "), QStringLiteral("Иванов И.И."), QStringLiteral("Филиал не введён"), MB_ICONWARNING},
        {QStringLiteral("5"), QStringLiteral("   "), QStringLiteral("ФИО не введено"), MB_ICONWARNING},
        {QString::number(known.Filial), QStringLiteral(" ") + known.Fio, QStringLiteral("Запись с заданными значениями уже существует."),
         MB_ICONERROR},
        // only pasting gets a letter in
        {QStringLiteral("5x"), QStringLiteral("Иванов И.И."), QStringLiteral("Произошла ошибка с текстом: номер филиала \"5x\" не является целым числом."),
         MB_ICONERROR},
    };
    const int before = Count(QStringLiteral("DararedSigners"));
    // Each case fills a fresh record dialog directly and presses Save, with OK scripted for the
    // one box expected. ModalResult staying mrNone means the dialog stays open for another try.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text.toStdString());
        auto d = CreateUnique<TfrmAddUpdDararedSigner>(nullptr);
        d->FilialEdit->SetText(k.filial);
        d->FIOEdit->SetText(k.fio);
        user.Then(IDOK);
        d->SaveBtn->Click();
        EXPECT_EQ(LastBoxText(), k.text);
        EXPECT_EQ(LastBoxIcon(), k.icon);
        EXPECT_EQ(d->ModalResult(), mrNone);
    }
    EXPECT_EQ(Count(QStringLiteral("DararedSigners")), before);
}

TEST_F(SignersDialog, ChangingWorksOnTheCurrentRow)
{
    Start();
    auto f = Open();
    TDataSet* list = dm->SelectDararedSingersQ;
    // Moving to the second row proves the dialog edits the current row and not the first one.
    list->Next();
    const int id = list->FieldByName(QStringLiteral("idRecord"))->AsInteger();
    const QString filial = list->FieldByName(QStringLiteral("filial"))->AsString();
    const QString fio = list->FieldByName(QStringLiteral("fio"))->AsString();
    QString caption;
    QStringList shown;
    ThenRecord<TfrmAddUpdDararedSigner>(QStringLiteral("9"), QStringLiteral("Сидоров С.С."), &TfrmAddUpdDararedSigner::FIOEdit,
                                        &caption, &shown);
    f->EditToolBtn->Click();
    EXPECT_EQ(caption, QStringLiteral("Обновление записи"));
    // The record dialog must open prefilled with the current row's filial and name.
    EXPECT_EQ(shown, (QStringList{filial, fio}));
    // The same idRecord under the new values means the row was updated in place, which the
    // unchanged count confirms.
    EXPECT_EQ(SignerId(9, QStringLiteral("Сидоров С.С.")), id);
    EXPECT_EQ(Count(QStringLiteral("DararedSigners")), int(model.Signers.size()));
}

// Another instance deleted the entry while this list showed it: the change cannot be stored,
// which is said, and the record dialog stays open as on the database's refusals.
TEST_F(SignersDialog, ChangingAnEntryDeletedMeanwhileIsToldAndNotTakenForDone)
{
    Start();
    auto f = Open();
    TDataSet* list = dm->SelectDararedSingersQ;
    const int id = list->FieldByName(QStringLiteral("idRecord"))->AsInteger();
    // Deleting through plain SQL leaves the row in the dialog's open query, as a second window of
    // the program would.
    Sql(QStringLiteral("DELETE FROM DararedSigners WHERE idRecord = %1").arg(id));
    ThenRecord<TfrmAddUpdDararedSigner>(QStringLiteral("9"), QStringLiteral("Сидоров С.С."), &TfrmAddUpdDararedSigner::FIOEdit);
    // This second answer is for the refusal box that should follow the record dialog.
    user.Then(IDOK);
    f->EditToolBtn->Click();
    // Exactly two calls are expected: the record dialog and then the box. With only one, the
    // dialog would have closed as if the change had been stored.
    ASSERT_EQ(user.Calls.size(), 2u) << "the change was taken for done";
    EXPECT_EQ(LastBoxText(), kEntryGone);
    EXPECT_EQ(LastBoxIcon(), UINT(MB_ICONERROR));
    EXPECT_EQ(SignerId(9, QStringLiteral("Сидоров С.С.")), 0);
    EXPECT_EQ(Count(QStringLiteral("DararedSigners")), int(model.Signers.size()) - 1);
}

TEST_F(SignersDialog, DeletingAsksFirstAndShowsTheRefusal)
{
    Start();
    auto f = Open();
    const int all = int(model.Signers.size());
    TDataSet* list = dm->SelectDararedSingersQ;
    const int id = list->FieldByName(QStringLiteral("idRecord"))->AsInteger();

    // The first attempt is declined at the question, so exactly one box is shown and no row goes.
    user.Then(IDNO);
    f->DeleteToolBtn->Click();
    ASSERT_EQ(user.Calls.size(), 1u);
    EXPECT_EQ(user.Calls[0].Text, QStringLiteral("Вы действительно хотите удалить запись?"));
    EXPECT_EQ(user.Calls[0].Caption, QStringLiteral("Удаление записи"));
    EXPECT_EQ(user.Calls[0].Icon, UINT(MB_ICONQUESTION));
    EXPECT_EQ(Count(QStringLiteral("DararedSigners")), all);

    // This confirmed attempt goes through the popup item. The reduced row count of the list shows
    // the dialog requeried after deleting.
    user.Then(IDYES);
    f->DeletePMBtn->Click();
    EXPECT_EQ(Count(QStringLiteral("DararedSigners")), all - 1);
    EXPECT_EQ(list->RecordCount(), all - 1);
    EXPECT_FALSE(list->Locate(QStringLiteral("idRecord"), Variant(id), {}));

    // Pointing the delete query at a missing table forces a database failure. Two answers are
    // scripted: Yes for the question and OK for the warning that reports the failure.
    dm->DeleteDararedSingersQ->SQL()->SetText(QStringLiteral("DELETE FROM NoSuchTable WHERE idRecord = :idRecord"));
    user.Then(IDYES).Then(IDOK);
    f->DeleteToolBtn->Click();
    EXPECT_TRUE(LastBoxText().startsWith(QStringLiteral("Ошибка удаления записи с тестом: "))) << LastBoxText().toStdString();
    EXPECT_EQ(LastBoxIcon(), UINT(MB_ICONWARNING));
    EXPECT_EQ(Count(QStringLiteral("DararedSigners")), all - 1);
}

TEST_F(SignersDialog, FillingFromTheSavedReconciliationSkipsKnownEntries)
{
    Start();
    const demo::TDemoSigner& known = model.Signers.front();
    // Seven rows are staged. (2, 'Новиков Н.Н.') appears twice but should be added once, and (3, '
    // Новиков Н.Н.') should be added once after trimming. The known signer, the NULL filial and
    // the blank or NULL names are skipped, which gives two new rows in all.
    Sql(QStringLiteral("INSERT INTO tmpDararedInv (filial, signerfio) VALUES (2, 'Новиков Н.Н.')"));
    Sql(QStringLiteral("INSERT INTO tmpDararedInv (filial, signerfio) VALUES (2, 'Новиков Н.Н.')"));
    // Single quotes in the name are doubled so that it survives as an SQL string literal.
    Sql(QStringLiteral("INSERT INTO tmpDararedInv (filial, signerfio) VALUES (%1, '%2')").arg(known.Filial).arg(QString(known.Fio).replace(u'\'', QStringLiteral("''"))));
    Sql(QStringLiteral("INSERT INTO tmpDararedInv (filial, signerfio) VALUES (NULL, 'Без Филиала')"));
    Sql(QStringLiteral("INSERT INTO tmpDararedInv (filial, signerfio) VALUES (3, '   ')"));
    Sql(QStringLiteral("INSERT INTO tmpDararedInv (filial, signerfio) VALUES (3, NULL)"));
    Sql(QStringLiteral("INSERT INTO tmpDararedInv (filial, signerfio) VALUES (3, ' Новиков Н.Н.')"));
    auto f = Open();
    const int all = int(model.Signers.size());
    user.Then(IDOK);
    f->FillSprToolBtn->Click();
    // Only the completion box is shown; the skipped rows raise no boxes of their own.
    ASSERT_EQ(user.Calls.size(), 1u);
    EXPECT_EQ(user.Calls[0].Text, QStringLiteral("Обработка завершена"));
    EXPECT_EQ(user.Calls[0].Icon, UINT(MB_ICONINFORMATION));
    EXPECT_EQ(Count(QStringLiteral("DararedSigners")), all + 2);
    EXPECT_NE(SignerId(3, QStringLiteral("Новиков Н.Н.")), 0);
    EXPECT_EQ(dm->SelectDararedSingersQ->RecordCount(), all + 2);
}

TEST_F(SignersDialog, FillingReportsAFailureOtherThanADuplicate)
{
    Start();
    Sql(QStringLiteral("INSERT INTO tmpDararedInv (filial, signerfio) VALUES (2, 'Новиков Н.Н.')"));
    Sql(QStringLiteral("INSERT INTO tmpDararedInv (filial, signerfio) VALUES (3, 'Новиков Н.Н.')"));
    auto f = Open();
    // With the insert query pointed at a missing table, both staged rows fail in the same way.
    dm->InsertDararedSingersQ->SQL()->SetText(QStringLiteral("INSERT INTO NoSuchTable(filial, fio) VALUES (:filial, :fio)"));
    user.Then(IDOK);
    f->FillSprToolBtn->Click();
    ASSERT_EQ(user.Calls.size(), 1u);
    const QString text = user.Calls[0].Text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Ошибка добавления записи с тестом: "))) << text.toStdString();
    // One line of text means the repeated failure was reported once and not once per row.
    EXPECT_FALSE(text.contains(u'\n')) << "the same failure is reported once";
    EXPECT_EQ(user.Calls[0].Icon, UINT(MB_ICONERROR));
    EXPECT_EQ(Count(QStringLiteral("DararedSigners")), int(model.Signers.size()));
}

TEST_F(SignersDialog, TheBranchEditTakesFourDigitsOnly)
{
    Start();
    auto d = CreateUnique<TfrmAddUpdDararedSigner>(nullptr);
    d->Show();
    d->FilialEdit->SetFocus();
    // Characters are sent as text-only key presses to the edit's widget. Letters, the hyphen and
    // the space are dropped, and of the digits 1 to 5 only the first four fit, which leaves
    // "1234".
    for (QChar c : QStringLiteral("1a2-3 45")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(d->FilialEdit->Widget(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(d->FilialEdit->Widget(), &release);
    }
    EXPECT_EQ(d->FilialEdit->Text(), QStringLiteral("1234"));
    d->Hide();
}

// The name edit takes as many characters as the list's column holds; a longer name that still
// reaches the list (set by the program) is refused by the column, never stored cut.
TEST_F(SignersDialog, ANameLongerThanTheColumnIsNeitherTypedNorStoredCut)
{
    Start();
    auto d = CreateUnique<TfrmAddUpdDararedSigner>(nullptr);
    d->Show();
    d->FIOEdit->SetFocus();
    // 101 presses are sent, one more than the edit accepts, so exactly 100 characters remain.
    for (int i = 0; i < 101; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ж"));
        QApplication::sendEvent(d->FIOEdit->Widget(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ж"));
        QApplication::sendEvent(d->FIOEdit->Widget(), &release);
    }
    EXPECT_EQ(d->FIOEdit->Text(), QString(100, u'ж'));
    d->Hide();

    const int before = Count(QStringLiteral("DararedSigners"));
    // At 101 characters, this name is passed straight to the data module, bypassing the edit's
    // limit.
    const QString longName = QString(100, u'Ж') + u'ж';
    struct Case {
        const char* what;
        std::function<void()> run;
        QString prefix;
    };
    // This is the first demo signer's id, which the change case uses as its target row.
    const int id = SignerId(model.Signers.front().Filial, model.Signers.front().Fio);
    const Case cases[] = {
        {"add", [&] { dm->InsertDararedSigner(5, longName); }, QStringLiteral("Ошибка добавления записи с тестом: ")},
        {"change", [&] { dm->UpdateDararedSigner(id, 5, longName); }, QStringLiteral("Ошибка обновления записи с тестом: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        // Only the data module's operation exception is caught. If nothing is thrown, the error
        // stays empty and the prefix check fails.
        try {
            c.run();
        } catch (const EDBOperationException& e) {
            error = e.Message();
        }
        EXPECT_TRUE(error.startsWith(c.prefix)) << error.toStdString();
        // The message must carry the database's own truncation error, which shows the column
        // refused the value rather than storing it cut.
        EXPECT_TRUE(error.contains(QLatin1String("String or binary data would be truncated"))) << error.toStdString();
    }
    EXPECT_EQ(Count(QStringLiteral("DararedSigners")), before);
    // LIKE 'ЖЖЖ%' would find any name stored cut from the long value.
    EXPECT_EQ(Count(QStringLiteral("DararedSigners WHERE fio LIKE 'ЖЖЖ%'")), 0);
    // The changed row is still found under its original name, so the failed update left it
    // untouched.
    EXPECT_NE(SignerId(model.Signers.front().Filial, model.Signers.front().Fio), 0);   // the changed entry kept its name
}
