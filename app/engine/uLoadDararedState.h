// Loading a saved reconciliation (of one counterparty or all) into TmpDararedInvMemTableEh.
// The query over tmpDararedInv stays open afterwards: check marks are written through it.
#pragma once

#include "uBaseCompThread.h"

#include <cstdint>

// What a read of the saved reconciliation into TmpDararedInvMemTableEh takes.
struct TSavedRowsRead {
    int64_t idPredpr = 0;   // 0 or less: all counterparties
    // The order the rows come in (as SortByFields takes it); empty: by counterparty and
    // e-invoice number.
    QString Order;
    // The current row stays on its record where the rows read still hold it, else on the row
    // of its e-invoice (in its branch); otherwise the first row is current.
    bool KeepCurrent = false;
};

class TLoadDararedState : public TBaseCompThread {
public:
    TLoadDararedState(bool CreateSuspended, int64_t idPredpr, TProgressBar* ProgressBar, TStatusBar* StatusBar,
                      TPageControl* PageControl, TButton* LoadExcelFileBtn, TButton* UpdateBtn, TPanel* InsPanel,
                      TMainMenu* MainMenu);
    TLoadDararedState(bool CreateSuspended, int64_t idPredpr, TJobState* State);
    // The order the saved rows come in (as SortByFields takes it); set before Start. Empty:
    // by counterparty and e-invoice number.
    void SetResultOrder(const QString& Order) { FRead.Order = Order; }

protected:
    void Execute() override;

private:
    TSavedRowsRead FRead;
};

// The status bar's text once Count saved rows are shown: "Загружена сохранённая сверка: 21 строка".
QString LoadedStateStatusText(int Count);
