// The grid print's setup dialog.
#include "PrnDgDlg.h"
#include "PrntsEh.h"

#include "components/foundation/ToolCtrlsEh.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Mask.h"
#include "platform/rtl/Guards.h"
#include "platform/vcl/StdCtrls.h"

#include <cmath>

// Q_INIT_RESOURCE is not run when the file loads; PrnDgDlgUnitStartUp calls it the first time a
// dialog is built.
static void InitPrnDgDlgResource() { Q_INIT_RESOURCE(PrnDgDlg); }

namespace {

// Runs on each dialog's AfterConstruction, but the static's initializer does its work only once
// per process: it registers the resource and the control classes the form uses before
// TForm::AfterConstruction runs.
void PrnDgDlgUnitStartUp()
{
    // C++ runs a function-local static's initializer exactly once, even if calls race, so the
    // registration is never repeated.
    static const bool done = [] {
        InitPrnDgDlgResource();
        RegisterClasses<TGroupBox, TLabel, TEdit, TCheckBox, TRadioGroup, TButton, TfPrnDBGridEhSetupDialog>();
        return true;
    }();
    (void)done;
}

// The instance PrnDBGridEhSetupDialog hands out. The destructor clears it, so a deleted dialog is
// never returned.
TfPrnDBGridEhSetupDialog* gSetupDialog = nullptr;

// A label's caption as the user reads it.
QString FieldName(TLabel* Label) { return Label->Caption().remove(u'&'); }

// The number in a margin edit; either decimal mark is taken, as users type both.
bool ParseMargin(const QString& Text, double& Value)
{
    QString s = Text.trimmed();
    // Both '.' and ',' become the locale's separator, so "1.5" and "1,5" read alike. A text
    // holding both marks, such as "1,000.5", ends up with two separators and fails the parse.
    s.replace(u'.', FormatSettings.DecimalSeparator).replace(u',', FormatSettings.DecimalSeparator);
    // Empty text is refused before parsing. isfinite keeps out an infinity or NaN if the parse
    // yields one, so later pixel arithmetic stays finite.
    return !s.isEmpty() && TryStrToFloat(s, Value) && std::isfinite(Value);
}

}  // namespace

// Lists by name every control field and event handler of the form, each paired with its member
// pointer.
DOV_PUBLISHED(TfPrnDBGridEhSetupDialog)
{
    P.Field("gbPrintFields", &TfPrnDBGridEhSetupDialog::gbPrintFields);
    P.Field("lUpMargin", &TfPrnDBGridEhSetupDialog::lUpMargin);
    P.Field("lLowMargin", &TfPrnDBGridEhSetupDialog::lLowMargin);
    P.Field("lLeftMargin", &TfPrnDBGridEhSetupDialog::lLeftMargin);
    P.Field("lRightMargin", &TfPrnDBGridEhSetupDialog::lRightMargin);
    P.Field("seUpMargin", &TfPrnDBGridEhSetupDialog::seUpMargin);
    P.Field("seLowMargin", &TfPrnDBGridEhSetupDialog::seLowMargin);
    P.Field("seLeftMargin", &TfPrnDBGridEhSetupDialog::seLeftMargin);
    P.Field("seRightMargin", &TfPrnDBGridEhSetupDialog::seRightMargin);
    P.Field("cbFitWidthToPage", &TfPrnDBGridEhSetupDialog::cbFitWidthToPage);
    P.Field("rgFitingType", &TfPrnDBGridEhSetupDialog::rgFitingType);
    P.Field("cbOptimalColWidths", &TfPrnDBGridEhSetupDialog::cbOptimalColWidths);
    P.Field("cbAutoStretch", &TfPrnDBGridEhSetupDialog::cbAutoStretch);
    P.Field("cbColored", &TfPrnDBGridEhSetupDialog::cbColored);
    P.Field("lPrintFont", &TfPrnDBGridEhSetupDialog::lPrintFont);
    P.Field("ePrintFont", &TfPrnDBGridEhSetupDialog::ePrintFont);
    P.Field("bPrintFont", &TfPrnDBGridEhSetupDialog::bPrintFont);
    P.Field("bPrinterSetupDialog", &TfPrnDBGridEhSetupDialog::bPrinterSetupDialog);
    P.Field("bOk", &TfPrnDBGridEhSetupDialog::bOk);
    P.Field("bCancel", &TfPrnDBGridEhSetupDialog::bCancel);
    P.Method("FormShow", &TfPrnDBGridEhSetupDialog::FormShow);
    P.Method("cbFitWidthToPageClick", &TfPrnDBGridEhSetupDialog::cbFitWidthToPageClick);
    P.Method("bPrintFontClick", &TfPrnDBGridEhSetupDialog::bPrintFontClick);
    P.Method("bPrinterSetupDialogClick", &TfPrnDBGridEhSetupDialog::bPrinterSetupDialogClick);
    P.Method("bOkClick", &TfPrnDBGridEhSetupDialog::bOkClick);
    P.Method("seMarginExit", &TfPrnDBGridEhSetupDialog::seMarginExit);
}

TfPrnDBGridEhSetupDialog::TfPrnDBGridEhSetupDialog(TComponent* AOwner) : TForm(AOwner) {}

TfPrnDBGridEhSetupDialog::~TfPrnDBGridEhSetupDialog()
{
    // Only clears the shared pointer when it points at this dialog, so deleting some other
    // instance leaves the shared one in place.
    if (gSetupDialog == this)
        gSetupDialog = nullptr;
}

void TfPrnDBGridEhSetupDialog::AfterConstruction()
{
    // Registration happens before the base AfterConstruction, so it is in place whatever the base
    // does next.
    PrnDgDlgUnitStartUp();
    TForm::AfterConstruction();
}

void TfPrnDBGridEhSetupDialog::FormShow(TObject*)
{
    // The check runs on every show, so the printer setup button is disabled when no printer is
    // installed and enabled again once one is added.
    bPrinterSetupDialog->SetEnabled(Printer()->Printers()->Count() > 0);
}

void TfPrnDBGridEhSetupDialog::cbFitWidthToPageClick(TObject*)
{
    // The fitting choice only means something while fitting to width is on. Execute sets the same
    // enabled state when it fills the controls.
    rgFitingType->SetEnabled(cbFitWidthToPage->Checked());
}

void TfPrnDBGridEhSetupDialog::bPrintFontClick(TObject*)
{
    // unique_ptr frees the font dialog when the handler returns, so each click works on a fresh
    // dialog.
    auto dialog = std::unique_ptr<TFontDialog>(Create<TFontDialog>(this));
    // Only the font name travels both ways; size and style chosen in the dialog are not kept. An
    // empty edit leaves the dialog's default name.
    if (!ePrintFont->Text().isEmpty())
        dialog->Font()->SetName(ePrintFont->Text());
    // Cancelling the font dialog leaves the edit unchanged.
    if (dialog->Execute())
        ePrintFont->SetText(dialog->Font()->GetName());
}

void TfPrnDBGridEhSetupDialog::bPrinterSetupDialogClick(TObject*)
{
    auto dialog = std::unique_ptr<TPrinterSetupDialog>(Create<TPrinterSetupDialog>(this));
    // The result is not read. Anything this dialog changes is seen later by CheckMargins, because
    // VirtualPrinter asks the current printer on every call.
    dialog->Execute();
}

void TfPrnDBGridEhSetupDialog::bOkClick(TObject*)
{
    // The parsed margins are thrown away; Execute parses the fields again after ShowModal returns.
    // OK closes the form only when every field passes. Otherwise refuse shows the message and
    // keeps the dialog open with the focus on the bad field.
    TPageParams margins;
    if (CheckMargins(margins))
        SetModalResult(mrOk);
}

void TfPrnDBGridEhSetupDialog::seMarginExit(TObject* Sender)
{
    // Only TEdit senders are checked. ActiveControl is read as the control the focus is moving to.
    auto* edit = dynamic_cast<TEdit*>(Sender);
    TWinControl* next = ActiveControl();
    // Cancel leaves without a word and OK checks every field itself; a refusal moving the focus
    // back is no second leaving.
    if (!edit || FRefusing || !Showing() || ModalResult() != mrNone || next == bCancel || next == bOk)
        return;
    // Only this edit is checked, together with its partner across the sheet. The parsed value is
    // dropped: the check is there for its message and the focus it keeps.
    TPageParams margins;
    CheckMargins(margins, edit);
}

bool TfPrnDBGridEhSetupDialog::CheckMargins(TPageParams& Out, TEdit* Only)
{
    // Ties each margin edit to the label named in the error message and to the TPageParams setter
    // that stores its value.
    struct TField {
        TEdit* Edit;
        TLabel* Label;
        void (TPageParams::*Set)(Currency);
    };
    // The order matters: entries 0 and 1 are the vertical pair and 2 and 3 the horizontal one. The
    // loop treats i >= 2 as across the sheet, and blame picks First or First + 1 from this layout.
    const TField fields[] = {{seUpMargin, lUpMargin, &TPageParams::SetTopMargin},
                             {seLowMargin, lLowMargin, &TPageParams::SetBottomMargin},
                             {seLeftMargin, lLeftMargin, &TPageParams::SetLeftMargin},
                             {seRightMargin, lRightMargin, &TPageParams::SetRightMargin}};
    // Always returns false, so each failing check can simply return refuse(...).
    auto refuse = [this](const TField& f, const QString& Why) {
        Application->MessageBox(QStringLiteral("Поле «%1»: %2").arg(FieldName(f.Label), Why), Application->Title,
                                MB_OK | MB_ICONERROR);
        // Taking the focus back refuses the leaving under way; whatever edit OK's check leaves
        // is checked by this very check.
        if (f.Edit->CanFocus()) {
            // While SetFocus pulls the focus back, it fires the exit event of whichever edit is
            // being left. FRefusing makes seMarginExit ignore that event, and Finally clears the
            // flag even if SetFocus throws.
            FRefusing = true;
            auto done = Finally([this] { FRefusing = false; });
            f.Edit->SetFocus();
        }
        return false;
    };
    // The margins must leave room on the current printer's paper, as the print will ask.
    const TMeasureUnits units = FPrint ? FPrint->Units() : MM;
    TVirtualPrinter* v = VirtualPrinter();
    // A resolution of zero or less is replaced by 600, so the conversions below never divide by
    // zero.
    const int ppiX = v->PixelsPerInchX() > 0 ? v->PixelsPerInchX() : 600;
    const int ppiY = v->PixelsPerInchY() > 0 ? v->PixelsPerInchY() : 600;
    // MM margins are converted at 2.54 per inch, which reads them as centimetres, and the unit
    // word matches. Other units use 1, which reads them as inches.
    const double perInch = units == MM ? 2.54 : 1;
    const QString unitName = units == MM ? QStringLiteral("см") : QStringLiteral("дюйм.");
    auto paper = [&](int Pixels, int Ppi) {
        // Example: a full width of 4960 pixels at 600 ppi in MM gives 4960/600 × 2.54 = 20.997.
        // Multiplied by 100 and rounded that is 2100, divided by 100 it is 21, so the text reads
        // "21" plus the unit word.
        return FloatToStr(std::round(double(Pixels) / Ppi * perInch * 100) / 100) + u' ' + unitName;
    };

    // Each field's number; a field left alone is checked with its partner across the sheet only
    // when the partner holds a number itself. No margin reaches across the whole sheet, which
    // also keeps every one far inside what the stored value holds.
    bool valid[4] = {};
    for (int i = 0; i < 4; ++i) {
        const TField& f = fields[i];
        // Without Only every field reports its own errors. With Only, any other field that fails
        // is skipped silently and left invalid.
        const bool own = !Only || f.Edit == Only;
        const bool across = i >= 2;
        // The full page size includes the unprintable strips, so a margin is measured from the
        // paper's edge.
        const int sheet = across ? v->FullPageWidth() : v->FullPageHeight();
        const int ppi = across ? ppiX : ppiY;
        double value = 0;
        // A bad own field ends the check at once. A bad field that is not its own keeps valid[i]
        // false, which also keeps its pair out of the fit test below.
        if (!ParseMargin(f.Edit->Text(), value)) {
            if (own)
                return refuse(f, QStringLiteral("«%1» не является числом.").arg(f.Edit->Text()));
            continue;
        }
        // The range check is done in pixels. For example, 2 cm at 600 ppi is 2 × 600 / 2.54 ≈ 472
        // pixels; a margin is refused once it reaches the whole sheet.
        if (value < 0 || value * ppi / perInch >= sheet) {
            if (own)
                return refuse(f, QStringLiteral("допустим отступ от 0 до %1 (%2 листа).")
                                     .arg(paper(sheet, ppi), across ? QStringLiteral("ширина") : QStringLiteral("высота")));
            continue;
        }
        // Only fields that parse and fall in range are written into Out; the others keep Out's own
        // values.
        valid[i] = true;
        (Out.*f.Set)(Currency::FromDouble(value));
    }
    // Probes a copy of Out with the other axis zeroed, so only the pair under test can make
    // PageRect throw. An EPrintLayoutEh means that pair leaves no room on the page.
    auto fits = [&](bool Across) {
        TPageParams probe;
        probe.Assign(&Out);
        if (Across) {
            probe.SetTopMargin(Currency());
            probe.SetBottomMargin(Currency());
        } else {
            probe.SetLeftMargin(Currency());
            probe.SetRightMargin(Currency());
        }
        try {
            prnlayout::PageRect(&probe, units, ppiX, ppiY, v->PageWidth(), v->PageHeight(), v->FullPageWidth(),
                                v->FullPageHeight());
        } catch (const EPrintLayoutEh&) {
            return false;
        }
        return true;
    };
    // The field to blame for a pair that does not fit: the one left, else the one that alone
    // covers the sheet, else the second of the pair.
    auto blame = [&](int First, double Alone, int Full) {
        if (Only)
            return fields[First].Edit == Only ? First : First + 1;
        return Alone >= Full ? First : First + 1;
    };
    // A pair is tested when no single edit is given or when the given edit belongs to it, so
    // leaving the top edit never reports on the left and right margins.
    auto pairOwned = [&](int First) { return !Only || fields[First].Edit == Only || fields[First + 1].Edit == Only; };
    // The horizontal pair is tested first, so when both pairs fail the left/right message is the
    // one shown. Both fields of a pair must have been read for it to be tested.
    if (valid[2] && valid[3] && pairOwned(2) && !fits(true))
        return refuse(fields[blame(2, Out.LeftMargin().ToDouble() * ppiX / perInch, v->FullPageWidth())],
                      QStringLiteral("левый и правый отступы вместе не оставляют места на листе шириной %1.")
                          .arg(paper(v->FullPageWidth(), ppiX)));
    if (valid[0] && valid[1] && pairOwned(0) && !fits(false))
        return refuse(fields[blame(0, Out.TopMargin().ToDouble() * ppiY / perInch, v->FullPageHeight())],
                      QStringLiteral("верхний и нижний отступы вместе не оставляют места на листе высотой %1.")
                          .arg(paper(v->FullPageHeight(), ppiY)));
    // With Only, true says nothing about the other fields, which were not reported on.
    return true;
}

bool TfPrnDBGridEhSetupDialog::Execute(TPrintDBGridEh* Print)
{
    // FPrint is kept so CheckMargins can take the print's units, including the checks run from
    // seMarginExit inside the modal loop.
    FPrint = Print;
    TPageParams* page = Print->Page();
    // The margins are shown through FloatToStr in the locale's format; ParseMargin takes either
    // decimal mark back.
    seUpMargin->SetText(FloatToStr(page->TopMargin().ToDouble()));
    seLowMargin->SetText(FloatToStr(page->BottomMargin().ToDouble()));
    seLeftMargin->SetText(FloatToStr(page->LeftMargin().ToDouble()));
    seRightMargin->SetText(FloatToStr(page->RightMargin().ToDouble()));
    const TPrintDBGridEhOptions options = Print->Options();
    cbFitWidthToPage->SetChecked(options.Contains(pghFitGridToPageWidth));
    // Radio item 1 stands for pghFitingByColWidths and item 0 for its absence; the write-back
    // below uses the same mapping.
    rgFitingType->SetItemIndex(options.Contains(pghFitingByColWidths) ? 1 : 0);
    rgFitingType->SetEnabled(cbFitWidthToPage->Checked());
    cbOptimalColWidths->SetChecked(options.Contains(pghOptimalColWidths));
    cbAutoStretch->SetChecked(options.Contains(pghRowAutoStretch));
    cbColored->SetChecked(options.Contains(pghColored));
    ePrintFont->SetText(Print->PrintFontName());

    // Cancel or closing the window returns false and leaves the component untouched.
    if (ShowModal() != mrOk)
        return false;
    // Everything is checked before anything is written, so a bad field changes nothing.
    TPageParams margins;
    // Every field is checked in full again, so the values written are exactly the ones read now.
    if (!CheckMargins(margins))
        return false;
    page->Assign(&margins);
    // Starting from the options read before the dialog opened keeps any option the dialog has no
    // control for.
    TPrintDBGridEhOptions o = options;
    auto put = [&o](TPrintDBGridEhOption Option, bool On) {
        if (On)
            o.Include(Option);
        else
            o.Exclude(Option);
    };
    put(pghFitGridToPageWidth, cbFitWidthToPage->Checked());
    put(pghFitingByColWidths, rgFitingType->ItemIndex() == 1);
    put(pghOptimalColWidths, cbOptimalColWidths->Checked());
    put(pghRowAutoStretch, cbAutoStretch->Checked());
    put(pghColored, cbColored->Checked());
    Print->SetOptions(o);
    // The font name is trimmed; an empty name is passed on as it is.
    Print->SetPrintFontName(ePrintFont->Text().trimmed());
    return true;
}

TfPrnDBGridEhSetupDialog* PrnDBGridEhSetupDialog()
{
    // The dialog is made on the first call with Application as owner and freed when the
    // application goes. Its destructor resets gSetupDialog, so a later call would build a new one.
    if (!gSetupDialog) {
        gSetupDialog = Create<TfPrnDBGridEhSetupDialog>(Application);
        FreeWhenApplicationGoesEh([] { delete gSetupDialog; });
    }
    return gSetupDialog;
}
