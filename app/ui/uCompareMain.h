// The main window: the period, the counterparty and the jobs of the reconciliation engine
// (start-up, settings and jobs), and the result views with their filters, sorting and check
// marks.
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/vcl/WaitInput.h"

#include <atomic>
#include <memory>

class TPanel;
class TLabel;
class TDateTimePicker;
class TDBLookupComboboxEh;
class TButton;
class TProgressBar;
class TCheckBox;
class TPageControl;
class TTabSheet;
class TDBGridEh;
class TGroupBox;
class TRadioGroup;
class TStatusBar;
class TOpenDialog;
class TSaveDialog;
class TPopupMenu;
class TMainMenu;
class TMenuItem;
class TJobState;
class TCustomDBGridEh;
class TDataSet;

class TDBGridEhExport;
class TPrintDBGridEh;
class TfrmComparer : public TForm {
    // ==== start-up, settings and jobs ====
    DOV_PERSISTENT(TfrmComparer, TForm)
private:
    TJobState* FJobState = nullptr;
    // The counterparty the saved reconciliation shown was loaded for (0: all).
    int64_t FShownSavedPredprId = 0;
    // Binds the result grid to the live result or to the saved table.
    void BindResultGrid(bool Saved);
    // A job made by a command has not ended yet: its controls may still be enabled in the
    // moment before it disables them, and a second job must not start then.
    bool JobRunning() const;
    // An edit still open in the results (a check mark just ticked) is posted, as a move to
    // another row would post it, before the window closes or a job takes the results away (a
    // save deletes the unchecked rows, a load closes the table, a run unbinds it). One that
    // cannot be written is told and given up. False when the user chose meanwhile not to wait
    // for the write and to close the window: the command that posted starts nothing.
    void PostPendingEdit(TDataSet* Table);
    bool PostPendingMarks();

public:
    // Reads the form resource; FormCreate runs at its end.
    explicit TfrmComparer(TComponent* AOwner);

    // Where "Config.ini" is looked for; empty: where the data module reads it (the folder
    // of the executable unless a test names another).
    static QString ConfigPath;
    QString ConfigFileName() const;
    // The window's caption as its form resource holds it: the program's name in boxes shown
    // before the window exists.
    static QString StoredCaption();

    // Components of the form resource.
    TPanel* TopPanel = nullptr;
    TLabel *FirstDTPLbl = nullptr, *SecondDTPLbl = nullptr, *PredprLbl = nullptr;
    TDateTimePicker *FirstDTP = nullptr, *SecondDTP = nullptr;
    TDBLookupComboboxEh* PredprDBLCBEh = nullptr;
    TButton *SearchBtn = nullptr, *UpdateBtn = nullptr, *LoadExcelFileBtn = nullptr;
    TProgressBar* MainProgressBar = nullptr;
    TCheckBox* SelfProvCB = nullptr;
    TPageControl* MainPageControl = nullptr;
    TTabSheet *InvTabSheet = nullptr, *DuplicatesFilialTabSheet = nullptr, *DuplicatesOblpoTabSheet = nullptr,
              *InfoSheet = nullptr;
    TDBGridEh *InvDBGridEh = nullptr, *SubInvDBGridEh = nullptr, *DuplicatesFilialDBGridEh = nullptr,
              *DuplicatesOblpoDBGridEh = nullptr, *SubDuplicatesOblpoDBGridEh = nullptr, *InvoicesDuplDBGridEh = nullptr;
    TGroupBox* InvoicesDuplGB = nullptr;
    TPanel* FiltersPanel = nullptr;
    TRadioGroup* FilialRG = nullptr;
    TCheckBox* ShowMatchesCB = nullptr;
    TButton *FilterBtn = nullptr, *ClearFilterBtn = nullptr;
    TPanel* InstrumentsPanel = nullptr;
    TButton* ShowFiltersBtn = nullptr;
    TStatusBar* MainStatusBar = nullptr;
    TOpenDialog* XLSOpenDialog = nullptr;
    TSaveDialog *XLSSaveDialog = nullptr, *CSVSaveDialog = nullptr;
    TPopupMenu* StatePM = nullptr;
    TMenuItem *SetHidePMBtn = nullptr, *SetNotHidePMBtn = nullptr, *ShowAllStatePMBtn = nullptr,
              *ShowNotHideStatePMBtn = nullptr;
    TMainMenu* MainMenu = nullptr;
    TMenuItem *StateMMBtn = nullptr, *SaveStateMMBtn = nullptr, *LoadStateMMBtn = nullptr, *ExportMMBtn = nullptr,
              *ExportExcelMMBtn = nullptr, *ExportCSVMMBtn = nullptr, *ExportPrintMMBtn = nullptr,
              *SettingsMMBtn = nullptr, *FilterSettingsMMBtn = nullptr, *ZeroExcludeMMBtn = nullptr;

    // The controls a job borrows, and whether one runs.
    TJobState* JobState() const { return FJobState; }

    // Commands.
    void FormCreate(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void UpdateBtnClick(TObject* Sender);
    void LoadExcelFileBtnClick(TObject* Sender);
    void SaveStateMMBtnClick(TObject* Sender);
    void LoadStateMMBtnClick(TObject* Sender);
    void SearchBtnClick(TObject* Sender);
    void FilterSettingsMMBtnClick(TObject* Sender);
    void ZeroExcludeMMBtnClick(TObject* Sender);
    void MainPageControlChange(TObject* Sender);

    // The enterprise id the jobs get: 0 when the counterparty selector holds none.
    int64_t SelectedPredprId() const;

protected:
    // An error of FormCreate goes to the application's error box; the window opens all the same.
    void DoCreate() override;

public:
    // ==== end of start-up, settings and jobs ====

    // ==== result views, filters, sorting and check marks ====
public:
    void FilterBtnClick(TObject* Sender);
    void ClearFilterBtnClick(TObject* Sender);
    void ShowFiltersBtnClick(TObject* Sender);
    void InvDBGridEhSortMarkingChanged(TObject* Sender);
    void StatePMPopup(TObject* Sender);
    void SetHidePMBtnClick(TObject* Sender);
    void SetNotHidePMBtnClick(TObject* Sender);
    void ShowAllStatePMBtnClick(TObject* Sender);
    void ShowNotHideStatePMBtnClick(TObject* Sender);
    void InvDBGridEhCheckRowHaveDetailPanel(TCustomDBGridEh* Sender, bool& RowHaveDetailPanel);
    void InvDBGridEhRowDetailPanelShow(TCustomDBGridEh* Sender, bool& CanShow);
    void DuplicatesOblpoDBGridEhRowDetailPanelShow(TCustomDBGridEh* Sender, bool& CanShow);

    // Filtering off, the text set, filtering on; a table a job is filling keeps its filter.
    void SetGridFilter(TCustomDBGridEh* Grid, const QString& Text);
    // The sort markers of the grid, in marking order, become the order of the result it shows
    // (the live one or a saved one).
    void ApplyGridSortMarkers(TCustomDBGridEh* Grid);
    // That order as SortByFields takes it for the table; empty without markers it can follow.
    QString GridSortOrder(TCustomDBGridEh* Grid, TDataSet* Table) const;
    // The check mark of the selected rows of the saved reconciliation (or of its current row
    // when none is selected); each one is written at once.
    void MarkSelectedRows(bool Value);
    void SetCurrentRowHide(bool Value);

    // Which table the result grid shows, by the name of its data source.
    bool ShowsLiveResult() const;
    bool ShowsSavedResult() const;
    // The result grid's current row is a record, not a group row or a group's footer.
    bool CurrentRowIsRecord() const;

private:
    void SetGridFiltered(TCustomDBGridEh* Grid, bool Value);
    // A filter command pressed while a job fills one of the tables it changes waits for the
    // job's end (the status line says Notice); true when it waits.
    bool FilterWaitsForJob(void (TfrmComparer::*Command)(TObject*), const QString& Notice);
    // The ledger entries of the row into the detail query.
    void ShowRowEntries(TDataSet* Row, class TADOQuery* Query);
    // ==== end of result views, filters, sorting and check marks ====

    // ==== closing while a save runs ====
public:
    // The window asked to close while its save runs stays until the save is over (written or
    // cancelled, which its box says), and asks meanwhile whether the save is to be given up.
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    bool CloseWaitsForSave() const { return FCloseAfterSave; }

private:
    void StartSave(class TSaveDararedState* Job);
    void SaveEnded();
    // A job's box takes the place of the question: one box at a time.
    void JobBoxShows(TObject* Sender);
    bool FSaving = false;
    bool FCloseAfterSave = false;
    std::shared_ptr<std::atomic<bool>> FSaveGiveUp;
    TGiveUpQuestion FSaveQuestion;
    // ==== end of closing while a save runs ====

    // ==== export commands ====
public:
    void ExportExcelMMBtnClick(TObject* Sender);
    void ExportCSVMMBtnClick(TObject* Sender);
    // "Камеральный контроль " and the period's two dates as dd.mm.yyyy.
    QString DefaultExportFileName() const;
    // The grid of the visible tab, or nullptr on the information tab.
    TDBGridEh* ActiveOutputGrid() const;

private:
    // A tick still in edit is written before the columns change for the export; when it cannot
    // be, the box starts with NotMade and no file is written.
    void ExportActiveGrid(TSaveDialog* Dialog, std::unique_ptr<TDBGridEhExport> (*ExpClass)(), const QString& DoneText,
                          const QString& NotMade);
    // ==== end of export commands ====

    // ==== print command ====
public:
    TPrintDBGridEh* PrintDBGridEh = nullptr;
    void ExportPrintMMBtnClick(TObject* Sender);
    void PrintDBGridEhAfterPrint(TObject* Sender);
    // The preview's "Настройка принтера": the setup dialog, then the same grid laid out again.
    void PrintDBGridEhPrinterSetupDialog(TObject* Sender);
    // While the pages are laid out: the window's commands, tab changes and jobs wait.
    bool Printing() const { return FPrinting; }

private:
    // Binds the print component to the grid and lays it out into the preview under the title.
    void PreviewGrid(TDBGridEh* Grid, const QString& Title);
    // Lays the bound grid out into the preview, the window held meanwhile.
    void LayOutPrint();
    bool FPrinting = false;
    // ==== end of print command ====
};

extern TfrmComparer* frmComparer;
