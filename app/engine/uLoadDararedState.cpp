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
    : TBaseCompThread(CreateSuspended, ProgressBar, StatusBar, PageControl, LoadExcelFileBtn, UpdateBtn, InsPanel, MainMenu),
      idPredpr(AidPredpr)
{
}

TLoadDararedState::TLoadDararedState(bool CreateSuspended, int64_t AidPredpr, TJobState* State)
    : TBaseCompThread(CreateSuspended, State), idPredpr(AidPredpr)
{
}

void TLoadDararedState::Execute()
{
    TMemTableEh* table = CompDM->TmpDararedInvMemTableEh;
    TADOQuery* q = CompDM->SelectTmpDararedInv;
    bool controlsDisabled = false;
    try {
        SyncControlsEnabled(false);
        SyncProgressBarStyle(pbstMarquee);
        // Whatever the status bar said before (the last refresh's count) is not about this table.
        SyncStatusText(QStringLiteral("Загрузка сохранённой сверки..."));
        try {
            SyncDisableControls(table);
            controlsDisabled = true;
            CompDM->TmpDararedOrder.clear();
            table->Close();
            q->Close();
            q->SQL()->SetStrings(2, idPredpr > 0 ? QStringLiteral("WHERE ISNULL(idPredpr,0)=") + QString::number(idPredpr)
                                                 : QStringLiteral("-- Условие для предприятия"));
            q->Open();
            if (!q->IsEmpty()) {
                table->Open();
                const QString order = FResultOrder.isEmpty() ? QStringLiteral("namepredpr,invoicefullname") : FResultOrder;
                table->SortByFields(order);
                CompDM->TmpDararedOrder = order;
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
        SyncProgressBarStyle(pbstNormal);
        SyncControlsEnabled(true);
    } catch (const EThread&) {
        // the application is going down: nothing left to show
    }
}
