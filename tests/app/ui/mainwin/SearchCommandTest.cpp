// The window's "Поиск" button: the enterprise search works on the counterparty selector, and
// is not opened while a job holds the summary database.
#include "MainWindowFixture.h"

#include "app/ui/uSearch.h"
#include "components/lookup/DBLookupEh.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/StdCtrls.h"

using namespace mainwintest;

TEST_F(MainWindow, SearchSelectsTheHitInTheCounterpartySelectorButNotWhileAJobRuns)
{
    Start();
    const demo::TDemoEnterprise* target = nullptr;
    // a self-paying enterprise whose taxpayer number no other self-paying one shares
    for (const demo::TDemoEnterprise& e : model.Enterprises) {
        if (e.Id != e.IdPlat || e.Unn.isEmpty())
            continue;
        int same = 0;
        for (const demo::TDemoEnterprise& o : model.Enterprises)
            same += o.Id == o.IdPlat && o.Unn.contains(e.Unn);
        if (same == 1)
            target = &e;
    }
    ASSERT_NE(target, nullptr);

    user.Then([&](TDialogCall& c) {
        auto* f = dynamic_cast<TfrmSearch*>(c.Form);
        EXPECT_NE(f, nullptr);
        if (!f)
            return int(mrCancel);
        EXPECT_EQ(f->LookupCB, w->PredprDBLCBEh);
        f->SearchRG->SetItemIndex(1);
        f->SearchEdit->SetText(target->Unn);
        f->SearchBtn->Click();
        return int(mrOk);
    });
    w->SearchBtnClick(w->SearchBtn);
    ASSERT_EQ(user.Calls.size(), 1u);
    EXPECT_EQ(w->SelectedPredprId(), target->Id);
    EXPECT_EQ(w->PredprDBLCBEh->Text(), target->ShortName);

    // While a job runs the button opens nothing and the selection stays.
    w->JobState()->SetRunning(true);
    w->SearchBtnClick(w->SearchBtn);
    w->JobState()->SetRunning(false);
    EXPECT_EQ(user.Calls.size(), 1u);
    EXPECT_EQ(w->SelectedPredprId(), target->Id);
}
