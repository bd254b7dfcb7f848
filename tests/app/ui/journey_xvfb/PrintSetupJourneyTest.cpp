// The print preview's "Настройка принтера" as the user meets it over the grouped result: OK lays
// the same pages out again (every row of every group, the window held meanwhile), a margin past
// the paper is refused once and Esc gives the keyboard back to the preview, and a job running
// beside the preview keeps the pages as they are.
#include "support/ProgramOnXServer.h"

#include "components/output/PrViewEh.h"
#include "components/output/PrnDbgeh.h"
#include "components/output/PrnDgDlg.h"
#include "components/output/PrvFrmEh.h"
#include "platform/rtl/Guards.h"
#include "platform/vcl/ComCtrls.h"
#include "support/WidgetInput.h"

using namespace journey;
using testsupport::WaitFor;

namespace {

class PrintSetupJourney : public ProgramOnXServer {
protected:
    TPreviewFormEh* preview = nullptr;

    void TearDown() override
    {
        if (PreviewForm())
            PreviewForm()->Hide();
        ProgramOnXServer::TearDown();
    }
    QString Status() const { return preview->stbMain->SimpleText(); }
    int Pages() const { return preview->PreviewEh1->PageCount(); }
    TGridDataGroupLevelEh* FirstLevel() const { return Grid()->DataGrouping()->GroupLevels()->Items(0); }

    // The result reconciled, its groups collapsed as the user sees them, then Ctrl+P: the
    // preview up with every page laid out. Enough invoices for a few pages that the collapsed
    // group rows would fill only one of.
    void PreviewTheResult()
    {
        StartProgram(60);
        ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
        FirstLevel()->CollapseNodes();
        ASSERT_TRUE(GiveKeyboard(Grid()));
        Key(Qt::Key_P, Qt::ControlModifier);
        preview = PreviewForm();
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(WaitFor([&] { return preview->Visible() && !preview->PreviewEh1->Printer()->Printing(); }));
        ASSERT_EQ(Status(), QStringLiteral("Страница 1 из %1").arg(Pages()));
    }
    // The preview's toolbar button pressed with the mouse.
    void ClickSetup()
    {
        TToolButton* b = preview->tbtPrinterSetupDialog;
        ASSERT_TRUE(b->Enabled());
        testsupport::LeftClick(preview->tbrMain->Widget(),
                               QPoint(b->Left() + b->Width() / 2, b->Top() + b->Height() / 2));
    }
    static bool Active(TCustomForm* f) { return WaitFor([&] { return f->Widget()->isActiveWindow(); }); }
};

// 645 records on six pages became the eight group rows on one: the pages laid out again after OK
// hold every row, as the print command's own did, and the window waits while they are laid out.
TEST_F(PrintSetupJourney, OkWithNothingChangedLaysOutTheSamePagesAgain)
{
    ASSERT_NO_FATAL_FAILURE(PreviewTheResult());
    const int pages = Pages();
    const QString status = Status();
    const int collapsed = Tree()->FlatVisibleCount();
    // more pages than the collapsed group rows fill
    ASSERT_GT(pages, 1);

    bool held = false, allRows = false;
    struct TDuring : TObject {
        std::function<void()> Proc;
        void Fire(TObject*) { Proc(); }
    } during;
    during.Proc = [&] {
        held = w->Printing() && !w->UpdateBtn->Enabled() && !w->MainPageControl->Enabled();
        allRows = Tree()->FlatVisibleCount() > collapsed;
    };
    w->PrintDBGridEh->OnBeforePrint = TNotifyEvent(&during, &TDuring::Fire);
    auto unhook = Finally([&] { w->PrintDBGridEh->OnBeforePrint = nullptr; });
    user.Then([&](TDialogCall& c) {
        auto* d = dynamic_cast<TfPrnDBGridEhSetupDialog*>(c.Form);
        EXPECT_NE(d, nullptr);
        if (!d || !Active(d))
            return int(mrCancel);
        Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        return int(mrNone);
    });
    ClickSetup();
    ASSERT_EQ(user.Calls.size(), 1u);
    ASSERT_TRUE(WaitFor([&] { return !preview->PreviewEh1->Printer()->Printing(); }));
    EXPECT_TRUE(held);
    EXPECT_TRUE(allRows);
    EXPECT_EQ(Pages(), pages);
    EXPECT_EQ(Status(), status);
    // the grid on the screen is given back collapsed, and the window its commands
    EXPECT_EQ(Tree()->FlatVisibleCount(), collapsed);
    EXPECT_FALSE(w->Printing());
    EXPECT_TRUE(w->UpdateBtn->Enabled());
}

// "9999999999999999" in "Верхний" and Tab: one Russian box naming the field and what it takes,
// the keyboard kept in the field; Esc leaves, the keyboard back in the preview, the pages kept.
TEST_F(PrintSetupJourney, AMarginPastThePaperIsRefusedOnceAndEscGivesTheKeyboardBack)
{
    ASSERT_NO_FATAL_FAILURE(PreviewTheResult());
    const int pages = Pages();
    TPreviewBox* box = preview->PreviewEh1;
    ASSERT_TRUE(GiveKeyboard(box));
    int boxes = 0;
    QString told;
    bool kept = false, left = false;
    user.Then([&](TDialogCall& c) {
        auto* d = dynamic_cast<TfPrnDBGridEhSetupDialog*>(c.Form);
        EXPECT_NE(d, nullptr);
        if (!d || !Active(d) || !GiveKeyboard(d->seUpMargin))
            return int(mrCancel);
        // a box that kept coming back stops once the field holds a margin the dialog takes
        testsupport::TBoxCounter counter([d] { d->seUpMargin->SetText(QStringLiteral("1")); });
        d->seUpMargin->SetText(QString());
        Type(QStringLiteral("9999999999999999"));
        Key(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        kept = WaitFor([&] { return d->seUpMargin->Focused() && d->Widget()->isActiveWindow(); });
        Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
        left = d->ModalResult() == mrCancel;
        boxes = counter.Count;
        told = counter.LastText;
        return int(mrNone);
    });
    ClickSetup();
    ASSERT_EQ(user.Calls.size(), 1u);
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(told.startsWith(QStringLiteral("Поле «Верхний»: допустим отступ от 0 до "))) << told.toStdString();
    EXPECT_TRUE(kept);
    EXPECT_TRUE(left);
    EXPECT_TRUE(WaitFor([&] { return preview->Widget()->isActiveWindow() && box->Focused(); }));
    EXPECT_EQ(w->PrintDBGridEh->Page()->TopMargin(), Currency::FromInt(1));
    EXPECT_EQ(Pages(), pages);
}

// The preview stays beside the window: a job started there since owns the grid's tables, so the
// setup is refused in so many words and the pages stay as they were.
TEST_F(PrintSetupJourney, WhileAJobRunsTheSetupIsRefusedAndThePagesStay)
{
    ASSERT_NO_FATAL_FAILURE(PreviewTheResult());
    const int pages = Pages();
    w->JobState()->SetRunning(true);
    auto end = Finally([&] { w->JobState()->SetRunning(false); });
    user.Then(IDOK);
    ClickSetup();
    ASSERT_EQ(user.Calls.size(), 1u);
    EXPECT_EQ(user.Calls[0].Kind, TDialogKind::MessageBox);
    EXPECT_EQ(user.Calls[0].Icon, UINT(MB_ICONWARNING));
    EXPECT_EQ(user.Calls[0].Text,
              QStringLiteral("Идёт обработка данных. Настройка печати будет доступна после её окончания."));
    EXPECT_EQ(Pages(), pages);
    EXPECT_FALSE(w->Printing());
}

}  // namespace
