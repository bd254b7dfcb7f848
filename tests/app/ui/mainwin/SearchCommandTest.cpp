// The window's "Поиск" button: the enterprise search works on the counterparty selector, also
// while a job works on the summary database.
#include "MainWindowFixture.h"

#include "app/ui/uSearch.h"
#include "components/lookup/DBLookupEh.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/StdCtrls.h"

using namespace mainwintest;

TEST_F(MainWindow, SearchSelectsTheHitInTheCounterpartySelectorAlsoWhileAJobRuns)
{
    Start();
    // self-paying enterprises whose taxpayer number no other self-paying one shares
    std::vector<const demo::TDemoEnterprise*> targets;
    for (const demo::TDemoEnterprise& e : model.Enterprises) {
        if (e.Id != e.IdPlat || e.Unn.isEmpty())
            continue;
        int same = 0;
        for (const demo::TDemoEnterprise& o : model.Enterprises)
            same += o.Id == o.IdPlat && o.Unn.contains(e.Unn);
        if (same == 1)
            targets.push_back(&e);
    }
    ASSERT_GE(targets.size(), 2u);

    auto searchFor = [&](const demo::TDemoEnterprise* target) {
        user.Then([&, target](TDialogCall& c) {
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
    };
    searchFor(targets[0]);
    ASSERT_EQ(user.Calls.size(), 1u);
    EXPECT_EQ(w->SelectedPredprId(), targets[0]->Id);
    EXPECT_EQ(w->PredprDBLCBEh->Text(), targets[0]->ShortName);

    // While a job runs the search is served all the same.
    w->JobState()->SetRunning(true);
    searchFor(targets[1]);
    w->JobState()->SetRunning(false);
    ASSERT_EQ(user.Calls.size(), 2u);
    EXPECT_EQ(w->SelectedPredprId(), targets[1]->Id);
    EXPECT_EQ(w->PredprDBLCBEh->Text(), targets[1]->ShortName);
}

// An enterprise the catalog knows without a short name shows an empty text once found; the
// jobs get it all the same, not every counterparty.
TEST_F(MainWindow, AFoundEnterpriseWithoutAShortNameIsTheOneTheJobsGet)
{
    Start();
    const demo::TDemoEnterprise* target = nullptr;
    for (const demo::TDemoEnterprise& e : model.Enterprises)
        if (e.Id == e.IdPlat && !e.Unn.isEmpty() && !target)
            target = &e;
    ASSERT_NE(target, nullptr);
    dm->SvodMDBConnection->Execute(QStringLiteral("UPDATE tbPredpr SET NamePredprShort = NULL WHERE idPredpr = %1").arg(target->Id));
    dm->SelectPlatPredpr->Close();
    dm->SelectPlatPredpr->Open();
    user.Then([&](TDialogCall& c) {
        auto* f = dynamic_cast<TfrmSearch*>(c.Form);
        EXPECT_NE(f, nullptr);
        if (!f)
            return int(mrCancel);
        f->SearchRG->SetItemIndex(1);
        f->SearchEdit->SetText(target->Unn);
        f->SearchBtn->Click();
        EXPECT_EQ(f->SearchQuery->FieldByName(QStringLiteral("idPredpr"))->AsLargeInt(), target->Id);
        return int(mrOk);
    });
    w->SearchBtnClick(w->SearchBtn);
    EXPECT_TRUE(w->PredprDBLCBEh->Text().isEmpty());
    EXPECT_EQ(w->SelectedPredprId(), target->Id);

    // emptied again, every counterparty
    w->PredprDBLCBEh->SetKeyValue(Variant::Null());
    EXPECT_EQ(w->SelectedPredprId(), 0);
}
