// The list dialogs worked with the mouse: the grid's popup menu changes and deletes the row
// under the pointer through the record dialog and the question, as the tool buttons do.
#include "support/MenuWaiting.h"
#include "support/ProgramOnXServer.h"
#include "support/ServerInput.h"

#include "app/engine/uCompDM.h"
#include "app/ui/uAddUpdDararedSigner.h"
#include "app/ui/uFilterSettings.h"
#include "components/dbgrid/DBGridEh.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

using namespace journey;
using testsupport::WaitFor;

namespace {

// Helpers that work a list dialog's grid with the pointer and read the signers' table straight
// from the data module's connection.
class ListDialogsJourney : public ProgramOnXServer {
protected:
    // Returns WaitFor's result, so false means the form never became the active window within
    // WaitFor's wait; clicks are sent only to an active dialog.
    static bool Active(TCustomForm* f) { return WaitFor([&] { return f->Widget()->isActiveWindow(); }); }

    // A right click on the grid's current row and the item of that caption chosen from the
    // menu that shows; false when no menu showed.
    static bool ChooseFromPopup(TDBGridEh* Grid, const QString& Caption)
    {
        // The pointer aims at the middle of data column 1 on the grid's current row, so the menu
        // opens over the row that was made current before.
        const TRect r = Grid->CellRect(Grid->DataToRawColumn(1), Grid->Row());
        bool shown = false;
        // The handler is set before the click so it is in place when the menu shows; '&'
        // accelerators are stripped before comparing, and a menu with no matching item is closed
        // so it does not stay open.
        testsupport::WhenMenuShows([&](QMenu* m) {
            shown = true;
            for (QAction* a : m->actions())
                if (a->text().remove(u'&') == Caption) {
                    testsupport::ClickMenuAction(m, a);
                    return;
                }
            m->close();
        });
        Click(Grid, TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2), Qt::RightButton);
        testsupport::WaitEvents(100);
        return shown;
    }

    int64_t SignerCount(const QString& Fio)
    {
        // Held by the unique_ptr so the query is deleted when the function returns.
        TADOQuery* q = Create<TADOQuery>(nullptr);
        const std::unique_ptr<TADOQuery> owned(q);
        q->SetConnection(dm->SvodMDBConnection);
        q->SQL()->SetText(QStringLiteral("SELECT COUNT(*) AS n FROM DararedSigners WHERE fio = '") + Fio + u'\'');
        q->Open();
        return q->FieldByName(QStringLiteral("n"))->AsInteger();
    }
};

TEST_F(ListDialogsJourney, TheSignersPopupChangesAndDeletesTheRowUnderThePointer)
{
    StartProgram();
    const QString fio = QStringLiteral("Проверочная Ольга Игоревна");
    // A signer with filial 77 gives the record dialog known values to compare against.
    dm->InsertDararedSigner(int16_t(77), fio);
    QString caption, filial, name;
    int afterDelete = -1;
    bool changeShown = false, deleteShown = false;
    // The answer for the list dialog: it locates the signer, queues the record dialog's answer
    // before "Изменить" and IDYES for the question before "Удалить", then closes with mrCancel.
    user.Then([&](TDialogCall& c) {
        auto* f = dynamic_cast<TfrmFilterSettings*>(c.Form);
        EXPECT_NE(f, nullptr);
        if (!f || !Active(f))
            return int(mrCancel);
        TDataSet* list = dm->SelectDararedSingersQ;
        // Locate makes the signer the current row, which ChooseFromPopup aims at.
        EXPECT_TRUE(list->Locate(QStringLiteral("fio"), Variant(fio), {}));
        testsupport::WaitEvents(30);
        user.Then([&](TDialogCall& r) {
            auto* record = dynamic_cast<TfrmAddUpdDararedSigner*>(r.Form);
            EXPECT_NE(record, nullptr);
            if (record && Active(record)) {
                caption = record->Caption();
                filial = record->FilialEdit->Text();
                name = record->FIOEdit->Text();
            }
            return int(mrCancel);
        });
        changeShown = ChooseFromPopup(f->FilterSettingsDBGridEh, QStringLiteral("Изменить"));
        // Cancelling the record dialog must leave the same signer current, so the delete acts on
        // it.
        EXPECT_EQ(list->FieldByName(QStringLiteral("fio"))->AsString(), fio);
        user.Then(IDYES);
        deleteShown = ChooseFromPopup(f->FilterSettingsDBGridEh, QStringLiteral("Удалить"));
        // Counted while the list dialog is still open, right after the delete.
        afterDelete = int(SignerCount(fio));
        return int(mrCancel);
    });
    w->FilterSettingsMMBtn->Click();
    EXPECT_TRUE(changeShown);
    EXPECT_EQ(caption, QStringLiteral("Обновление записи"));
    EXPECT_EQ(filial, QStringLiteral("77"));
    EXPECT_EQ(name, fio);
    EXPECT_TRUE(deleteShown);
    // Three calls in order: the list dialog, the record dialog and the delete question.
    ASSERT_EQ(user.Calls.size(), 3u);
    EXPECT_EQ(user.Calls[2].Text, QStringLiteral("Вы действительно хотите удалить запись?"));
    EXPECT_EQ(user.Calls[2].Caption, QStringLiteral("Удаление записи"));
    EXPECT_EQ(afterDelete, 0);
}

}  // namespace
