// The grid print's setup dialog, worked through the dialog hook and real clicks: what it shows,
// what OK and Cancel write, and margins it refuses without writing anything.
#include "components/output/PrnDgDlg.h"
#include "components/output/PrViewEh.h"
#include "components/output/PrvFrmEh.h"
#include "platform/rtl/Guards.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/StdCtrls.h"
#include "support/DBGridFixtures.h"
#include "support/DialogScript.h"
#include "support/WidgetInput.h"

using namespace testsupport;

namespace {

// Each test gets its own component and dialog script. The script answers the modal forms and
// message boxes in the order queued and records each one in Calls.
class PrintSetupDialog : public ::testing::Test {
public:
    std::unique_ptr<TPrintDBGridEh> prn = CreateUnique<TPrintDBGridEh>(nullptr);
    TDialogScript script;

    // Clicks at the button's centre so the real mouse path runs, not a direct call of its handler.
    static void Click(TButton* b) { LeftClick(b->Widget(), QPoint(b->Width() / 2, b->Height() / 2)); }

    // The next modal form is worked by Work, then its own modal result stands.
    void ThenWork(std::function<void(TfPrnDBGridEhSetupDialog*)> Work)
    {
        // A form of another type fails the check without a crash, because Work runs only when the
        // cast succeeds.
        script.Then([Work](TDialogCall& c) {
            auto* d = dynamic_cast<TfPrnDBGridEhSetupDialog*>(c.Form);
            EXPECT_NE(d, nullptr);
            if (d)
                Work(d);
            return 0;
        });
    }
    // These values differ from the defaults, so the dialog can be seen showing them. The right
    // margin stays at 2.
    void SetSettings()
    {
        prn->Page()->SetTopMargin(Currency::FromInt(1));
        prn->Page()->SetLeftMargin(Currency::FromDouble(1.5));
        prn->SetOptions({pghFitGridToPageWidth, pghFitingByColWidths, pghColored});
        prn->SetPrintFontName(QStringLiteral("Tahoma"));
    }
};

TEST_F(PrintSetupDialog, ShowsTheSettingsAndOkWritesTheChangesBack)
{
    SetSettings();
    ThenWork([](TfPrnDBGridEhSetupDialog* d) {
        EXPECT_EQ(d->Caption(), QStringLiteral("Настройка принтера"));
        EXPECT_EQ(d->seUpMargin->Text(), QStringLiteral("1"));
        // FloatToStr writes the locale's decimal mark, which is what the edit shows.
        EXPECT_EQ(d->seLeftMargin->Text(), FloatToStr(1.5));
        EXPECT_EQ(d->seRightMargin->Text(), QStringLiteral("2"));
        EXPECT_TRUE(d->cbFitWidthToPage->Checked());
        EXPECT_TRUE(d->rgFitingType->Enabled());
        // Item 1 is the by-widths fitting kind set here. Item 0 clears that option, as the check
        // after OK shows.
        EXPECT_EQ(d->rgFitingType->ItemIndex(), 1);
        EXPECT_TRUE(d->cbColored->Checked());
        EXPECT_FALSE(d->cbOptimalColWidths->Checked());
        EXPECT_EQ(d->ePrintFont->Text(), QStringLiteral("Tahoma"));
        EXPECT_TRUE(d->bPrinterSetupDialog->Enabled());   // the PDF printer is always listed

        d->seUpMargin->SetText(QStringLiteral("2.5"));    // either decimal mark
        d->seLowMargin->SetText(QStringLiteral("0,75"));
        d->rgFitingType->SetItemIndex(0);
        d->cbColored->SetChecked(false);
        d->cbOptimalColWidths->SetChecked(true);
        d->cbAutoStretch->SetChecked(true);
        d->ePrintFont->SetText(QString());
        Click(d->bOk);
    });
    EXPECT_TRUE(prn->PrinterSetupDialog());
    EXPECT_EQ(prn->Page()->TopMargin(), Currency::FromDouble(2.5));
    EXPECT_EQ(prn->Page()->BottomMargin(), Currency::FromDouble(0.75));
    EXPECT_EQ(prn->Page()->LeftMargin(), Currency::FromDouble(1.5));
    // Fit to width is kept and by-widths is gone with item 0. Colored is off, and optimal widths
    // and auto-stretch are on.
    EXPECT_EQ(prn->Options(), TPrintDBGridEhOptions({pghFitGridToPageWidth, pghOptimalColWidths, pghRowAutoStretch}));
    EXPECT_TRUE(prn->PrintFontName().isEmpty());
}

TEST_F(PrintSetupDialog, CancelLeavesEverySettingAsItWas)
{
    SetSettings();
    ThenWork([](TfPrnDBGridEhSetupDialog* d) {
        d->seUpMargin->SetText(QStringLiteral("3"));
        d->cbFitWidthToPage->SetChecked(false);
        d->ePrintFont->SetText(QStringLiteral("Arial"));
        Click(d->bCancel);
    });
    // Cancel returns false and leaves every value as it was.
    EXPECT_FALSE(prn->PrinterSetupDialog());
    EXPECT_EQ(prn->Page()->TopMargin(), Currency::FromInt(1));
    EXPECT_EQ(prn->Options(), TPrintDBGridEhOptions({pghFitGridToPageWidth, pghFitingByColWidths, pghColored}));
    EXPECT_EQ(prn->PrintFontName(), QStringLiteral("Tahoma"));
}

// A bad margin is named, the dialog stays open, and nothing of what was changed with it lands,
// neither the other margins nor the options.
TEST_F(PrintSetupDialog, ABadMarginIsNamedAndNothingIsWritten)
{
    struct TCase {
        // A pointer to the member picks which edit to spoil, so one loop covers each margin field.
        TEdit* TfPrnDBGridEhSetupDialog::*Edit;
        const char* Text;
        const char* Field;
    };
    const TCase cases[] = {
        {&TfPrnDBGridEhSetupDialog::seLeftMargin, "abc", "«Левый»"},
        {&TfPrnDBGridEhSetupDialog::seUpMargin, "", "«Верхний»"},
        {&TfPrnDBGridEhSetupDialog::seLowMargin, "-1", "«Нижний»"},
        {&TfPrnDBGridEhSetupDialog::seRightMargin, "60", "«Правый»"},    // wider than any sheet
        {&TfPrnDBGridEhSetupDialog::seLeftMargin, "80", "«Левый»"},
        {&TfPrnDBGridEhSetupDialog::seLowMargin, "1e6", "«Нижний»"},
    };
    SetSettings();
    for (const TCase& tc : cases) {
        SCOPED_TRACE(tc.Text);
        bool stayedOpen = false;
        ThenWork([&](TfPrnDBGridEhSetupDialog* d) {
            // The right margin and the Colored box are changed along with the bad field. Neither
            // change may land.
            d->seRightMargin->SetText(QStringLiteral("1"));
            d->cbColored->SetChecked(false);
            (d->*tc.Edit)->SetText(QString::fromUtf8(tc.Text));
            Click(d->bOk);
            // A result still at mrNone after OK means the dialog did not close.
            stayedOpen = d->ModalResult() == mrNone;
        });
        script.Then(IDOK);   // the error box
        const size_t before = script.Calls.size();
        EXPECT_FALSE(prn->PrinterSetupDialog());
        // Exactly two calls follow, in order: the setup form and then its error box.
        ASSERT_EQ(script.Calls.size(), before + 2);
        const TDialogCall& box = script.Calls[before + 1];
        EXPECT_EQ(box.Kind, TDialogKind::MessageBox);
        EXPECT_EQ(box.Icon, UINT(MB_ICONERROR));
        EXPECT_TRUE(box.Text.contains(QString::fromUtf8(tc.Field))) << box.Text.toStdString();
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(prn->Page()->RightMargin(), Currency::FromInt(2));
        EXPECT_EQ(prn->Page()->TopMargin(), Currency::FromInt(1));
        EXPECT_TRUE(prn->Options().Contains(pghColored));
    }
}

TEST_F(PrintSetupDialog, TopAndBottomTogetherTallerThanTheSheetAreRefused)
{
    ThenWork([](TfPrnDBGridEhSetupDialog* d) {
        // 20 + 20 is taller than any sheet. The later field, the bottom margin, is the one named,
        // with the unit in centimetres.
        d->seUpMargin->SetText(QStringLiteral("20"));
        d->seLowMargin->SetText(QStringLiteral("20"));
        Click(d->bOk);
    });
    script.Then(IDOK);
    EXPECT_FALSE(prn->PrinterSetupDialog());
    ASSERT_EQ(script.Calls.size(), 2u);
    EXPECT_TRUE(script.Calls[1].Text.contains(QStringLiteral("«Нижний»")));
    EXPECT_TRUE(script.Calls[1].Text.contains(QStringLiteral("см")));
    // The untouched default 2 shows the top margin of 20 was not written either.
    EXPECT_EQ(prn->Page()->TopMargin(), Currency::FromInt(2));
}

TEST_F(PrintSetupDialog, InInchesTheSheetIsMeasuredInInches)
{
    prn->SetUnits(Inches);
    ThenWork([](TfPrnDBGridEhSetupDialog* d) {
        d->seLeftMargin->SetText(QStringLiteral("4.5"));
        d->seRightMargin->SetText(QStringLiteral("4.5"));   // 9 in. on a sheet 8.3 or 8.5 in. wide
        Click(d->bOk);
    });
    script.Then(IDOK);
    EXPECT_FALSE(prn->PrinterSetupDialog());
    ASSERT_EQ(script.Calls.size(), 2u);
    // The sheet size in the message is given in inches when the component's units are inches.
    EXPECT_TRUE(script.Calls[1].Text.contains(QStringLiteral("дюйм")));
}

// Confirming the form by other means than its OK button still checks every field.
TEST_F(PrintSetupDialog, AnOkResultWithABadMarginStillWritesNothing)
{
    script.Then([](TDialogCall& c) {
        // The script queues this form first, so the cast needs no check. Returning mrOk without a
        // click still runs the field checks.
        static_cast<TfPrnDBGridEhSetupDialog*>(c.Form)->seUpMargin->SetText(QStringLiteral("x"));
        static_cast<TfPrnDBGridEhSetupDialog*>(c.Form)->cbColored->SetChecked(true);
        return int(mrOk);
    });
    script.Then(IDOK);
    EXPECT_FALSE(prn->PrinterSetupDialog());
    // A new component lacks Colored, and the refused OK must not add it.
    EXPECT_FALSE(prn->Options().Contains(pghColored));
    EXPECT_EQ(prn->Page()->TopMargin(), Currency::FromInt(2));
}

TEST_F(PrintSetupDialog, TheFitBoxTurnsTheFittingKindOnAndOff)
{
    ThenWork([](TfPrnDBGridEhSetupDialog* d) {
        // The fitting kind is disabled while fit to width is off.
        EXPECT_FALSE(d->rgFitingType->Enabled());
        // A real click near the box's left edge toggles it and enables the fitting kind through
        // its handler.
        LeftClick(d->cbFitWidthToPage->Widget(), QPoint(6, d->cbFitWidthToPage->Height() / 2));
        EXPECT_TRUE(d->cbFitWidthToPage->Checked());
        EXPECT_TRUE(d->rgFitingType->Enabled());
        d->rgFitingType->SetItemIndex(1);
        Click(d->bOk);
    });
    EXPECT_TRUE(prn->PrinterSetupDialog());
    EXPECT_TRUE(prn->Options().Contains(pghFitGridToPageWidth));
    EXPECT_TRUE(prn->Options().Contains(pghFitingByColWidths));
}

TEST_F(PrintSetupDialog, TheFontButtonPutsTheChosenNameIntoTheEdit)
{
    ThenWork([this](TfPrnDBGridEhSetupDialog* d) {
        d->ePrintFont->SetText(QStringLiteral("Tahoma"));
        // The first font dialog is cancelled and leaves the edit alone. The second one is seeded
        // with the edit's name and returns a new one.
        script.Then(IDCANCEL).Then([](TDialogCall& c) {
            EXPECT_EQ(c.FontName, QStringLiteral("Tahoma"));
            c.FontName = QStringLiteral("Courier New");
            return IDOK;
        });
        Click(d->bPrintFont);
        EXPECT_EQ(d->ePrintFont->Text(), QStringLiteral("Tahoma"));
        Click(d->bPrintFont);
        EXPECT_EQ(d->ePrintFont->Text(), QStringLiteral("Courier New"));
        Click(d->bOk);
    });
    EXPECT_TRUE(prn->PrinterSetupDialog());
    EXPECT_EQ(prn->PrintFontName(), QStringLiteral("Courier New"));
    // Call 1 is the first font dialog opened from the setup form.
    EXPECT_EQ(script.Calls.at(1).Kind, TDialogKind::Font);
}

// The preview's printer setup runs the dialog and lays the pages out again only on OK.
class PreviewSetup : public DBGridOverMemTable {
public:
    std::unique_ptr<TPrintDBGridEh> prn = CreateUnique<TPrintDBGridEh>(nullptr);
    // OnBeforePrint counts how many times the pages are laid out.
    int prints = 0;
    void Count(TObject*) { ++prints; }
};

TEST_F(PreviewSetup, OkLaysThePagesOutAgainAndCancelDoesNot)
{
    prn->SetDBGridEh(grid);
    prn->OnBeforePrint = TNotifyEvent(this, &PreviewSetup::Count);
    prn->Preview();
    ASSERT_EQ(prints, 1);
    TPreviewFormEh* form = PreviewForm();
    // The preview is closed even when an assertion ends the test early.
    auto close = Finally([form] { form->Close(); });
    TDialogScript script;
    script.Then(IDCANCEL);
    form->PreviewEh1->PrinterSetupDialog();
    // The cancelled setup did not lay the pages out again.
    EXPECT_EQ(prints, 1);
    script.Then([](TDialogCall& c) {
        auto* d = static_cast<TfPrnDBGridEhSetupDialog*>(c.Form);
        d->cbColored->SetChecked(true);
        return int(mrOk);
    });
    form->PreviewEh1->PrinterSetupDialog();
    // The OK result laid the pages out a second time and wrote the Colored option.
    EXPECT_EQ(prints, 2);
    EXPECT_TRUE(prn->Options().Contains(pghColored));
    EXPECT_EQ(script.Calls.size(), 2u);
}

// The preview stays for the run; a print component freed meanwhile takes its setup along: the
// button goes off at once, and neither a click on it nor the box's setup reaches the freed one.
TEST_F(PreviewSetup, APrintComponentFreedUnderItsPreviewTakesTheSetupAlong)
{
    prn->SetDBGridEh(grid);
    prn->Preview();
    TPreviewFormEh* form = PreviewForm();
    auto close = Finally([form] { form->Close(); });
    TToolButton* setup = form->tbtPrinterSetupDialog;
    ASSERT_TRUE(setup->Enabled());
    prn.reset();
    // Freeing the component disables the preview's setup button at once.
    EXPECT_FALSE(setup->Enabled());
    // A click at the disabled button's centre must open no setup form. None is queued, so one
    // would show up in the calls.
    LeftClick(form->tbrMain->Widget(), QPoint(setup->Left() + setup->Width() / 2, setup->Top() + setup->Height() / 2));
    TDialogScript script;
    script.Then(IDCANCEL);
    form->PreviewEh1->PrinterSetupDialog();
    // What is left is the platform's own setup of the preview's printer.
    EXPECT_EQ(script.Calls.size(), 1u);
}

}  // namespace
