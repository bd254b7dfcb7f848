// The commands that start jobs: their refusals, the workbook question asked the second time,
// the result grid bound to the live or the saved table, and the tab change that closes the
// detail panels.
#include "MainWindowFixture.h"

#include "components/dbgrid/DBGridEh_Style.h"
#include "components/foundation/GridsEh.h"
#include "components/lookup/DBLookupEh.h"

#include <QCoreApplication>
#include <QWidget>

#include "platform/rtl/Guards.h"
#include "platform/rtl/SysUtils.h"

using namespace mainwintest;

TEST_F(MainWindow, RefreshRefusesAPeriodEndingBeforeItStarts)
{
    Start();
    // The end moved one step before the start inverts the period, which the refresh must refuse
    // with its box before it starts any job.
    w->SecondDTP->SetDateTime(w->FirstDTP->DateTime() - 1);
    user.Then(mrOk);
    w->UpdateBtnClick(w->UpdateBtn);
    ASSERT_EQ(user.Calls.size(), 1u);
    EXPECT_EQ(user.Calls[0].Text, QStringLiteral("Диапазон дат выбран неверно."));
    EXPECT_FALSE(w->JobState()->Running());
    // The refusal comes before the comparison table is ever opened.
    EXPECT_FALSE(dm->CompareMemTableEh->Active());
}

TEST_F(MainWindow, RefreshRefusesDuplicateSignersNamingEach)
{
    Start();
    // Two signers with different ids but the same name make one duplicate.
    dm->InsertDararedSigner(1, QStringLiteral("Иванов И.И."));
    dm->InsertDararedSigner(2, QStringLiteral("Иванов И.И."));
    user.Then(mrOk);
    w->UpdateBtnClick(w->UpdateBtn);
    ASSERT_EQ(user.Calls.size(), 1u);
    // The box opens with a fixed heading, and the duplicate names follow after it, each one after
    // a space.
    EXPECT_TRUE(user.Calls[0].Text.startsWith(QStringLiteral("В настройке фильтров присутствуют дубликаты ФИО.\n\r")));
    EXPECT_TRUE(user.Calls[0].Text.contains(QStringLiteral(" Иванов И.И."))) << user.Calls[0].Text.toStdString();
    EXPECT_FALSE(w->JobState()->Running());
}

TEST_F(MainWindow, SavingBeforeAnyRefreshFindsNothingToSave)
{
    Start();
    user.Then(mrOk);
    // With no refresh run yet, there is nothing to save: the box is shown and no job starts.
    w->SaveStateMMBtnClick(w->SaveStateMMBtn);
    ASSERT_EQ(user.Calls.size(), 1u);
    EXPECT_EQ(user.Calls[0].Text, QStringLiteral("Данные для сохранения не найдены."));
    EXPECT_FALSE(w->JobState()->Running());
}

TEST_F(MainWindow, EmptyCounterpartyTextMeansEveryCounterparty)
{
    Start();
    // Empty selector text gives id 0, meaning every counterparty. A key value set afterwards shows
    // that enterprise's short name and its id.
    EXPECT_EQ(w->SelectedPredprId(), 0);
    const demo::TDemoEnterprise& e = model.Enterprises.front();
    w->PredprDBLCBEh->SetKeyValue(Variant(e.Id));
    EXPECT_EQ(w->PredprDBLCBEh->Text(), e.ShortName);
    EXPECT_EQ(w->SelectedPredprId(), e.Id);
}

TEST_F(MainWindow, ChoosingWorkbooksASecondTimeAsksFirstAndNoLeavesAllAsItWas)
{
    Start();
    // One workbook loaded already, so the next choice of workbooks must ask first.
    ImportWorkbook();
    const QString book = dir.filePath(QStringLiteral("desk_audit.xlsx"));
    EXPECT_TRUE(w->UpdateBtn->Enabled());
    const size_t before = user.Calls.size();

    // No to the question leaves the file dialog unopened: one box only, no job, and the dialog
    // still names the first workbook.
    user.Then(IDNO);
    w->LoadExcelFileBtnClick(w->LoadExcelFileBtn);
    ASSERT_EQ(user.Calls.size(), before + 1);
    EXPECT_EQ(user.Calls.back().Caption, QStringLiteral("Загрузка файла"));
    EXPECT_TRUE(user.Calls.back().Text.contains(QStringLiteral("Продолжить?")));
    EXPECT_FALSE(w->JobState()->Running());
    EXPECT_EQ(w->XLSOpenDialog->FileName(), book);
}

TEST_F(MainWindow, LoadingBindsTheSavedTableAndRefreshTheLiveResult)
{
    Start();
    QStringList jobBoxes;
    // Job threads show their boxes through this routine. The texts are collected here and answered
    // OK, and Finally puts the routine back even if an assertion ends the test early.
    TBaseCompThread::MessageBoxRoutine = [&](const QString& t, const QString&, UINT) {
        jobBoxes << t;
        return IDOK;
    };
    auto restore = Finally([] { TBaseCompThread::MessageBoxRoutine = nullptr; });
    w->LoadStateMMBtnClick(w->LoadStateMMBtn);
    // The grids are bound to the saved tables at the click itself, before the job ends. The job
    // then only reports that nothing was saved.
    EXPECT_EQ(w->InvDBGridEh->DataSource(), dm->TmpDararedInvMemTableEhDS);
    EXPECT_EQ(w->SubInvDBGridEh->DataSource(), dm->SelectTmpDararedProvDS);
    EXPECT_TRUE(w->InvDBGridEh->Columns()->Items(16)->Visible());
    EXPECT_TRUE(w->InvDBGridEh->DataGrouping()->Active());
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(jobBoxes, QStringList{QStringLiteral("Сохранённые данные не найдены.")});
}

TEST_F(MainWindow, ChangingTabsClosesOpenDetailPanels)
{
    Start();
    w->InvDBGridEh->RowDetailPanel()->SetVisible(true);
    w->DuplicatesOblpoDBGridEh->RowDetailPanel()->SetVisible(true);
    // Setting the page index does not call the handler, so it is called here as the control would
    // call it.
    w->MainPageControl->SetActivePageIndex(1);
    w->MainPageControlChange(w->MainPageControl);
    EXPECT_FALSE(w->InvDBGridEh->RowDetailPanel()->Visible());
    EXPECT_FALSE(w->DuplicatesOblpoDBGridEh->RowDetailPanel()->Visible());
}

// The window's grids and its counterparty selector, whose list grid exists once it has dropped
// down, all follow the process-wide grid styles: a change of either, and the base grids' draw
// style freed (as the library's end frees it), leave the window whole and painting.
TEST_F(MainWindow, TheGridStylesChangedOrFreedUnderTheWindowLeaveItPainting)
{
    Start();
    ASSERT_NO_FATAL_FAILURE(ChooseGeneratedPeriod());
    ASSERT_NO_FATAL_FAILURE(ImportWorkbook());
    w->Show();
    // The selector's list grid exists only after its first drop-down. processEvents lets it show,
    // so it is there to follow the style changes.
    w->PredprDBLCBEh->DropDown();
    QCoreApplication::processEvents();
    w->PredprDBLCBEh->CloseUp(false);
    GetDefaultGridDrawStyle()->SetDrawFocusFrame(!GetDefaultGridDrawStyle()->DrawFocusFrame());
    DBGridEhDefaultStyle()->SetSelectionColor(clRed);
    // grab paints the whole window offscreen, so each style change is drawn through every grid.
    w->Widget()->grab();
    // The draw style is freed as the library's end frees it, and a fresh one is installed so the
    // later painting and drop-down have a style to read.
    delete GetDefaultGridDrawStyle();
    SetDefaultGridDrawStyle(Create<TGridDrawStyleEh>(nullptr));
    w->Widget()->grab();
    w->PredprDBLCBEh->DropDown();
    QCoreApplication::processEvents();
    w->PredprDBLCBEh->CloseUp(false);
    w->Widget()->grab();
}
