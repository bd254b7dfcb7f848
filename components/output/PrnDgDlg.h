// The grid print's setup dialog: margins, fitting, column widths, row stretching, colour and
// the print font. One dialog serves the run; it is made on first use and owned by the
// application.
#pragma once

#include "PrnDbgeh.h"
#include "platform/vcl/Forms.h"

class TGroupBox;
class TLabel;
class TEdit;
class TCheckBox;
class TRadioGroup;
class TButton;

class TfPrnDBGridEhSetupDialog : public TForm {
    DOV_PERSISTENT(TfPrnDBGridEhSetupDialog, TForm)
public:
    explicit TfPrnDBGridEhSetupDialog(TComponent* AOwner);
    ~TfPrnDBGridEhSetupDialog() override;
    void AfterConstruction() override;

    TGroupBox* gbPrintFields = nullptr;
    TLabel* lUpMargin = nullptr;
    TLabel* lLowMargin = nullptr;
    TLabel* lLeftMargin = nullptr;
    TLabel* lRightMargin = nullptr;
    TEdit* seUpMargin = nullptr;
    TEdit* seLowMargin = nullptr;
    TEdit* seLeftMargin = nullptr;
    TEdit* seRightMargin = nullptr;
    TCheckBox* cbFitWidthToPage = nullptr;
    TRadioGroup* rgFitingType = nullptr;
    TCheckBox* cbOptimalColWidths = nullptr;
    TCheckBox* cbAutoStretch = nullptr;
    TCheckBox* cbColored = nullptr;
    TLabel* lPrintFont = nullptr;
    TEdit* ePrintFont = nullptr;
    TButton* bPrintFont = nullptr;
    TButton* bPrinterSetupDialog = nullptr;
    TButton* bOk = nullptr;
    TButton* bCancel = nullptr;

    void FormShow(TObject* Sender);
    void cbFitWidthToPageClick(TObject* Sender);
    void bPrintFontClick(TObject* Sender);
    void bPrinterSetupDialogClick(TObject* Sender);
    void bOkClick(TObject* Sender);
    // Leaving a margin edit for another control checks it at once and keeps the focus on it
    // when it is refused.
    void seMarginExit(TObject* Sender);

    // Fills the controls from the component, shows the dialog and, on OK with every field
    // valid, writes the settings back. True when they were written.
    bool Execute(TPrintDBGridEh* Print);

private:
    // Reads the four margins into Out; false after telling the user which field is wrong.
    // With Only, checks that edit alone (and its pair across the sheet).
    bool CheckMargins(TPageParams& Out, TEdit* Only = nullptr);
    TPrintDBGridEh* FPrint = nullptr;
    bool FRefusing = false;
};

// The shared setup dialog.
TfPrnDBGridEhSetupDialog* PrnDBGridEhSetupDialog();
