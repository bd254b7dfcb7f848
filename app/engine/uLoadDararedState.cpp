#include "uLoadDararedState.h"

#include "JobErrors.h"
#include "uCompDM.h"

#include "components/memtable/MemTableEh.h"

QString LoadedStateStatusText(int Count)
{
    const int tens = Count % 100, units = Count % 10;
    const char16_t* rows = (tens >= 11 && tens <= 14) ? u"строк"
                           : units == 1               ? u"строка"
                           : units >= 2 && units <= 4 ? u"строки"
                                                      : u"строк";
    return QStringLiteral("Загружена сохранённая сверка: %1 %2").arg(Count).arg(QString::fromUtf16(rows));
}

TLoadDararedState::TLoadDararedState(bool CreateSuspended, int64_t AidPredpr, TProgressBar* ProgressBar, TStatusBar* StatusBar,
                                     TPageControl* PageControl, TButton* LoadExcelFileBtn, TButton* UpdateBtn, TPanel* InsPanel,
                                     TMainMenu* MainMenu)
    : TBaseCompThread(CreateSuspended, ProgressBar, StatusBar, PageControl, LoadExcelFileBtn, UpdateBtn, InsPanel, MainMenu)
{
    FRead.idPredpr = AidPredpr;
}

TLoadDararedState::TLoadDararedState(bool CreateSuspended, int64_t AidPredpr, TJobState* State)
    : TBaseCompThread(CreateSuspended, State)
{
    FRead.idPredpr = AidPredpr;
}

void TLoadDararedState::Execute()
{
    try {
        SyncControlsEnabled(false);
        SyncProgressBarStyle(pbstMarquee);
        ReadSavedRows(FRead);
        SyncProgressBarStyle(pbstNormal);
        SyncControlsEnabled(true);
    } catch (const EThread&) {
        // the application is going down: nothing left to show
    }
}

void TBaseCompThread::ReadSavedRows(const TSavedRowsRead& What)
{
    TMemTableEh* table = CompDM->TmpDararedInvMemTableEh;
    TADOQuery* q = CompDM->SelectTmpDararedInv;
    bool controlsDisabled = false;
    // Whatever the status bar said before (the last refresh's count) is not about this table.
    SyncStatusText(QStringLiteral("Загрузка сохранённой сверки..."));
    try {
        SyncDisableControls(table);
        controlsDisabled = true;
        // The current row by what the rows read again still say of it: a checked record keeps
        // its number, an unchecked one is written anew under another.
        const bool keep = What.KeepCurrent && table->Active() && !table->IsEmpty();
        Variant record, invoice, filial;
        if (keep) {
            record = table->FieldByName(QStringLiteral("idRecord"))->Value();
            invoice = table->FieldByName(QStringLiteral("invoicefullname"))->Value();
            filial = table->FieldByName(QStringLiteral("filial"))->Value();
        }
        CompDM->TmpDararedOrder.clear();
        // A closed table keeps its rows: those shown so far go before the new ones are read
        // (the grid reads none of them while its controls are off). A row still in edit is
        // left to the closing.
        if (table->Active() && table->State() == dsBrowse)
            table->EmptyTable();
        table->Close();
        q->Close();
        q->SQL()->SetStrings(2, What.idPredpr > 0 ? QStringLiteral("WHERE ISNULL(idPredpr,0)=") + QString::number(What.idPredpr)
                                                  : QStringLiteral("-- Условие для предприятия"));
        q->Open();
        if (!q->IsEmpty()) {
            table->Open();
            const QString order = What.Order.isEmpty() ? QStringLiteral("namepredpr,invoicefullname") : What.Order;
            table->SortByFields(order);
            CompDM->TmpDararedOrder = order;
            const bool found =
                keep && (table->Locate(QStringLiteral("idRecord"), record, {}) ||
                         (VarIsNull(filial) ? table->Locate(QStringLiteral("invoicefullname"), invoice, {})
                                            : table->Locate(QStringLiteral("invoicefullname;filial"), VarArrayOf({invoice, filial}), {})));
            if (!found)
                table->First();
            SyncStatusText(LoadedStateStatusText(q->RecordCount()));
        } else {
            SyncStatusText(QStringLiteral("Сохранённые данные не найдены."));
            SyncInfoDialog(QStringLiteral("Сохранённые данные не найдены."));
        }
    } catch (const EThread&) {
        throw;
    } catch (...) {
        // the saved table could not be read: say so and give the window back
        const QString why = CurrentErrorText();
        SyncStatusText(QStringLiteral("Ошибка загрузки сохранённой сверки"));
        SyncErrorDialog(QStringLiteral("Ошибка загрузки сохранённой сверки с текстом: ") + why);
    }
    if (controlsDisabled)
        SyncEnableControls(table);
}
