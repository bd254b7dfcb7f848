// The grid print's setup dialog on the X server: a margin edit is checked as the user leaves it
// for another control, and a refused one keeps the focus.
#include "support/XvfbEnvironment.h"

#include "components/output/PrnDgDlg.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "support/DialogScript.h"
#include "support/ScreenPictures.h"
#include "support/WidgetInput.h"

using namespace testsupport;

namespace {

class SetupDialogFocus : public ::testing::Test {
public:
    std::unique_ptr<TPrintDBGridEh> prn;
    TDialogScript script;

    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        prn = CreateUnique<TPrintDBGridEh>(nullptr);
    }
    // Runs Work on the shown dialog, then cancels it unless Work closed it.
    bool Run(std::function<void(TfPrnDBGridEhSetupDialog*)> Work)
    {
        script.Then([Work](TDialogCall& c) {
            auto* d = static_cast<TfPrnDBGridEhSetupDialog*>(c.Form);
            WaitEvents(100);
            Work(d);
            return d->ModalResult() == mrNone ? int(mrCancel) : int(d->ModalResult());
        });
        const bool ok = prn->PrinterSetupDialog();
        // A window shown again is not activated on a server without a window manager: each
        // run gets the dialog afresh.
        delete PrnDBGridEhSetupDialog();
        return ok;
    }
    static void Focus(TfPrnDBGridEhSetupDialog* d, TWinControl* c)
    {
        ActivateUntil(
            d->Widget(), [&] { return QApplication::focusWidget() == c->Widget(); }, [&] { c->SetFocus(); });
    }
    static bool HasFocus(TWinControl* c)
    {
        WaitEvents(50);
        return QApplication::focusWidget() == c->Widget();
    }
};

TEST_F(SetupDialogFocus, ARefusedMarginKeepsTheFocusAndAGoodOneLetsItGo)
{
    struct TCase {
        TEdit* TfPrnDBGridEhSetupDialog::*Edit;
        const char* Text;
        const char* Message;   // "" when the field is taken
    };
    const TCase cases[] = {
        {&TfPrnDBGridEhSetupDialog::seLeftMargin, "80", "«Левый»"},
        {&TfPrnDBGridEhSetupDialog::seUpMargin, "abc", "«Верхний»"},
        {&TfPrnDBGridEhSetupDialog::seRightMargin, "-2", "«Правый»"},
        {&TfPrnDBGridEhSetupDialog::seLowMargin, "1,5", ""},
        {&TfPrnDBGridEhSetupDialog::seLeftMargin, "3.25", ""},
    };
    for (const TCase& tc : cases) {
        SCOPED_TRACE(tc.Text);
        const bool refused = *tc.Message != 0;
        const size_t before = script.Calls.size();
        Run([&](TfPrnDBGridEhSetupDialog* d) {
            TEdit* edit = d->*tc.Edit;
            Focus(d, edit);
            ASSERT_TRUE(HasFocus(edit));
            if (refused)
                script.Then(IDOK);   // the error box
            edit->SetText(QString::fromUtf8(tc.Text));
            PressKey(edit->Widget(), Qt::Key_Tab);
            EXPECT_EQ(HasFocus(edit), refused);
            EXPECT_EQ(d->ActiveControl() == edit, refused);
            EXPECT_EQ(edit->Text(), QString::fromUtf8(tc.Text));
        });
        ASSERT_EQ(script.Calls.size(), before + (refused ? 2 : 1));
        if (refused) {
            const TDialogCall& box = script.Calls.back();
            EXPECT_EQ(box.Kind, TDialogKind::MessageBox);
            EXPECT_EQ(box.Icon, UINT(MB_ICONERROR));
            EXPECT_TRUE(box.Text.contains(QString::fromUtf8(tc.Message))) << box.Text.toStdString();
        }
    }
    // Cancelled every time: nothing was written.
    EXPECT_EQ(prn->Page()->LeftMargin(), Currency::FromInt(2));
}

// A margin past what the value holds, or past the paper, is refused once, in Russian, naming
// the field and what it may hold; Esc then leaves the dialog with nothing written.
TEST_F(SetupDialogFocus, AMarginPastThePaperIsRefusedOnceAndEscLeaves)
{
    for (const char* typed : {"9999999999999999", "1e300", "100000000000000"}) {
        SCOPED_TRACE(typed);
        int boxes = 0;
        QString told;
        bool left = false;
        Run([&](TfPrnDBGridEhSetupDialog* d) {
            Focus(d, d->seUpMargin);
            // a box that kept coming back stops once the field holds a margin the dialog takes
            TBoxCounter counter([d] { d->seUpMargin->SetText(QStringLiteral("1")); });
            d->seUpMargin->SetText(QString::fromUtf8(typed));
            PressKey(d->seUpMargin->Widget(), Qt::Key_Tab);
            EXPECT_TRUE(HasFocus(d->seUpMargin));
            PressKey(d->seUpMargin->Widget(), Qt::Key_Escape);
            left = d->ModalResult() == mrCancel;
            boxes = counter.Count;
            told = counter.LastText;
        });
        EXPECT_EQ(boxes, 1);
        EXPECT_TRUE(left);
        EXPECT_TRUE(told.contains(QStringLiteral("«Верхний»"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("от 0 до"))) << told.toStdString();
        EXPECT_EQ(prn->Page()->TopMargin(), Currency::FromInt(2));
    }
}

// The pair across the sheet is what must fit: the second of two tall margins is the one refused,
// by a click on another control as well as by Tab.
TEST_F(SetupDialogFocus, TheSecondOfTwoMarginsThatCoverTheSheetIsRefusedWhereItIsLeft)
{
    Run([this](TfPrnDBGridEhSetupDialog* d) {
        Focus(d, d->seUpMargin);
        d->seUpMargin->SetText(QStringLiteral("20"));
        PressKey(d->seUpMargin->Widget(), Qt::Key_Tab);
        ASSERT_TRUE(HasFocus(d->seLowMargin));
        d->seLowMargin->SetText(QStringLiteral("20"));
        script.Then(IDOK);
        LeftClick(d->seRightMargin->Widget(), QPoint(6, d->seRightMargin->Height() / 2));
        EXPECT_TRUE(HasFocus(d->seLowMargin));
    });
    ASSERT_EQ(script.Calls.size(), 2u);
    EXPECT_TRUE(script.Calls[1].Text.contains(QStringLiteral("«Нижний»"))) << script.Calls[1].Text.toStdString();
    EXPECT_TRUE(script.Calls[1].Text.contains(QStringLiteral("высотой")));
}

// Cancel leaves a bad field without a word; OK names it once and keeps the dialog open.
TEST_F(SetupDialogFocus, CancelLeavesABadFieldSilentlyAndOkNamesItOnce)
{
    Run([](TfPrnDBGridEhSetupDialog* d) {
        Focus(d, d->seLeftMargin);
        d->seLeftMargin->SetText(QStringLiteral("x"));
        LeftClick(d->bCancel->Widget(), QPoint(d->bCancel->Width() / 2, d->bCancel->Height() / 2));
    });
    EXPECT_EQ(script.Calls.size(), 1u);

    Run([this](TfPrnDBGridEhSetupDialog* d) {
        Focus(d, d->seLeftMargin);
        d->seLeftMargin->SetText(QStringLiteral("x"));
        script.Then(IDOK);
        LeftClick(d->bOk->Widget(), QPoint(d->bOk->Width() / 2, d->bOk->Height() / 2));
        EXPECT_EQ(d->ModalResult(), mrNone);
        EXPECT_TRUE(HasFocus(d->seLeftMargin));
    });
    EXPECT_EQ(script.Calls.size(), 3u);
    EXPECT_EQ(prn->Page()->LeftMargin(), Currency::FromInt(2));
}

}  // namespace
