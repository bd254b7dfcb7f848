// The desk-audit workbook import: reads the first worksheet of each chosen workbook and
// inserts one row per e-invoice into the summary connection's "#svexceltmp", which each
// import empties first. In branch mode only the rows of the configured branch are kept.
// An import replaces the previous one as a whole or not at all; the rows it could not take
// are told in one box at its end.
#pragma once

#include "uBaseCompThread.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/Variants.h"

#include <vector>

struct TLoadedWorkbook;

class TLoadExcelProcess : public TBaseCompThread {
public:
    // FilePaths is copied: the window's dialog may change its list while the job runs.
    TLoadExcelProcess(bool CreateSuspended, TStrings* FilePaths, TProgressBar* ProgressBar, TStatusBar* StatusBar,
                      TPageControl* PageControl, TButton* LoadExcelFileBtn, TButton* UpdateBtn, TPanel* InsPanel,
                      TMainMenu* MainMenu);
    TLoadExcelProcess(bool CreateSuspended, TStrings* FilePaths, TJobState* State);
    ~TLoadExcelProcess() override;

    // A money cell: its text with blanks dropped and either decimal mark turned into the
    // locale's, then read as currency; an empty cell is 0. EConvertError when no number.
    static Currency CellToCurrency(const Variant& cell);
    // A cell's value as the sheet holds it, for error messages.
    static QString CellValueText(const Variant& cell);

protected:
    void Execute() override;

    TStringList FilePaths;   // full paths of the chosen files, in the order chosen

private:
    void LoadFile(class TExcelApplication& excel, const QString& path);
    // What became of a row that raised no error.
    enum class TRowOutcome { Imported, NoInvoice, OtherBranch };
    TRowOutcome ImportRow(const class TVariantMatrix& values, int row);
    TDateTime CellToDate(const class TVariantMatrix& values, int row, int col) const;
    bool RowOfTheBranch(const QString& signer, const Variant& dopunn) const;
    void TakeSignerSnapshot();

    // A row that was not imported, for the box at the end.
    struct TRowError {
        QString File;
        int SheetRow;
        QString Invoice, Reason;
    };
    void AddRowError(const QString& File, int Row, const QString& Invoice, const QString& Reason);
    QString RowErrorsText() const;

    std::vector<TRowError> FRowErrors;   // the first few, in the order met
    std::vector<TLoadedWorkbook> FLoaded;   // each file read, with the rows it gave
    QStringList FFileNotes;   // files that gave fewer rows than they hold, and why
    int FRowErrorCount = 0;
    bool FIsFilial = false;
    QString FFilial;
    int FFilialNumber = 0;   // FFilial as the statements take it
    QStringList FSigners;   // the branch's signers, taken once at the start
    int FFirstSheetRow = 1;  // sheet row of the used range's first row, for row errors
    int FUncalculatedRow = 0;   // sheet row showing the file saved without recalculating, 0 none
};
