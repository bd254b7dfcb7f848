#include "uSaveDararedState.h"

#include "JobErrors.h"
#include "uCompDM.h"

#include "components/memtable/MemTableEh.h"
#include "platform/ado/SqlEngine.h"
#include "platform/rtl/WaitGiveUp.h"

namespace {

// A failed ledger rewrite, which ends the save; its text is the box's text as it stands.
DOV_DECLARE_EXCEPTION(ESaveStepError, Exception);

const QString& SaveCancelledNote()
{
    static const QString note = QStringLiteral("\nСохранение отменено, прежние данные не изменены.");
    return note;
}

// The user chose not to wait for the catalog and to close the window: no error of the program.
const QString& SaveGivenUpText()
{
    static const QString text = QStringLiteral("Сверка не сохранена: вы решили не ждать, пока другая программа освободит "
                                               "сводную базу данных. Ранее сохранённая сверка не изменена.");
    return text;
}

}  // namespace

// The whole save is one transaction of the summary catalog: a save that fails or is cut off
// anywhere leaves the previous save as it was, and readers see either the one or the other.
void TSaveDararedState::Execute()
{
    bool saved = false;
    bool controlsDisabled = false;
    // Another program writing the summary catalog holds the save up to its statements'
    // time-out: the status bar says why nothing moves meanwhile.
    TLockWaitWatch lockWait([this](bool Waiting) {
        QueueWaitNotice(Waiting ? TJobState::LockWaitNotice() : QString());
    });
    TWaitGiveUpScope giveUp(FGiveUp);
    try {
        SyncControlsEnabled(false);
        SyncProgressBarStyle(pbstMarquee);
        QString failure;
        try {
            AllOrNothing(*CompDM->SvodMDBConnection, [&] {
                try {
                    CompDM->DelTmpDararedInvQ->ExecSQL();
                } catch (const Exception& e) {
                    throw EDelTmpDararedInvException(
                        QStringLiteral("Ошибка удаление информации из таблицы tmpDararedInv, с текстом: ") + e.Message());
                }
                SyncDisableControls(CompDM->CompareMemTableEh);
                controlsDisabled = true;
                SaveRows();
                try {
                    CompDM->RewriteInsTmpDararedProv->ExecSQL();
                } catch (const EThread&) {
                    throw;
                } catch (...) {
                    throw ESaveStepError(QStringLiteral("Ошибка перезаписи проводок с текстом: ") + CurrentErrorText());
                }
            });
            saved = true;
        } catch (const EThread&) {
            throw;
        } catch (const EDelTmpDararedInvException& e) {
            failure = e.Message();
        } catch (const ESaveStepError& e) {
            failure = e.Message();
        } catch (...) {
            failure = QStringLiteral("Ошибка сохранения текущей сверки, с текстом: ") + CurrentErrorText();
        }
        // the result grid gets its notices back whatever ended the save
        if (controlsDisabled)
            SyncEnableControls(CompDM->CompareMemTableEh);
        if (!saved && WaitGivenUp() && failure.contains(GivenUpWaitText()))
            SyncInfoDialog(SaveGivenUpText());
        else if (!saved)
            SyncErrorDialog(failure + SaveCancelledNote());
        else if (FReadSaved)
            ReadSavedRows(*FReadSaved);
        SyncProgressBarStyle(pbstNormal);
        SyncControlsEnabled(true);
        // only a save that went through says it is done
        if (saved)
            SyncInfoDialog(QStringLiteral("Сохранение завершено"));
    } catch (const EThread&) {
        // the application is going down: nothing left to show
    }
}

// Every row of the comparison query the run left open, whatever the grid's filter shows;
// the statement itself skips a row that is saved already. A row the table refuses is reported
// and the next one follows; any other failure (a full disk, a lost connection) ends the save.
void TSaveDararedState::SaveRows()
{
    TADOQuery* q = CompDM->SelectSvodInv;
    static const char* const kNames[] = {"idPredpr", "invoicefullname", "datetrans",    "status",         "recipientname",
                                         "signerfio", "namepredpr",     "docnumber",    "docdate",        "ndsexcel",
                                         "ndsspr",    "ndsinvoice",     "totalcostinv", "totalcostvatinv", "filial",
                                         "svplace",   "numbuhspr",      "numdocpart"};
    TField* f[18];
    for (int i = 0; i < 18; ++i)
        f[i] = q->FieldByName(QString::fromLatin1(kNames[i]));
    for (q->First(); !q->Eof(); q->Next()) {
        try {
            CompDM->InsertTmpDararedInv(f[0]->Value(), f[1]->Value(), f[2]->Value(), f[3]->Value(), f[4]->Value(),
                                        f[5]->Value(), f[6]->Value(), f[7]->Value(), f[8]->Value(), f[9]->Value(),
                                        f[10]->Value(), f[11]->Value(), f[12]->Value(), f[13]->Value(), f[14]->Value(),
                                        f[15]->Value(), f[16]->Value(), f[17]->Value());
        } catch (const EInsTmpDararedInvException& e) {
            if (!RowRefused() || !CompDM->SvodMDBConnection->InTransaction())
                throw;
            SyncErrorDialog(QStringLiteral("Произошла ошибка с текстом: ") + e.Message());
        }
    }
}
