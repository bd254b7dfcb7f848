// The main window: start-up, settings and the commands that start the jobs.
#include "uCompareMain.h"

#include "app/engine/uBaseCompThread.h"
#include "app/engine/uCompDM.h"
#include "app/engine/uCompareDataThread.h"
#include "app/engine/uLoadDararedState.h"
#include "app/engine/uLoadExcelThread.h"
#include "app/engine/uSaveDararedState.h"
#include "app/ui/uFilterSettings.h"
#include "app/ui/uZeroExcludeSettings.h"
#include "app/ui/uSearch.h"
#include "components/dbgrid/DBGridEh.h"
#include "components/gridtools/DBGridEhFindDlgs.h"
#include "components/lookup/DBLookupEh.h"
#include "components/memtable/MemTableEh.h"
#include "components/output/PrnDbgeh.h"
#include "platform/rtl/DataModule.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Streams.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/PopupMenus.h"
#include "platform/vcl/StdCtrls.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

TfrmComparer* frmComparer = nullptr;

static void InitComparerResource() { Q_INIT_RESOURCE(uCompareMain); }

DOV_PUBLISHED(TfrmComparer)
{
    // start-up, settings and jobs
    P.Prop("ClientHeight", [](TfrmComparer* f) { return f->ClientHeight(); },
           [](TfrmComparer* f, int v) { f->SetClientHeight(v); })
        .Stored(false);
    P.Prop("ClientWidth", [](TfrmComparer* f) { return f->ClientWidth(); },
           [](TfrmComparer* f, int v) { f->SetClientWidth(v); })
        .Stored(false);
    P.Field("TopPanel", &TfrmComparer::TopPanel);
    P.Field("FirstDTPLbl", &TfrmComparer::FirstDTPLbl);
    P.Field("SecondDTPLbl", &TfrmComparer::SecondDTPLbl);
    P.Field("PredprLbl", &TfrmComparer::PredprLbl);
    P.Field("FirstDTP", &TfrmComparer::FirstDTP);
    P.Field("SecondDTP", &TfrmComparer::SecondDTP);
    P.Field("PredprDBLCBEh", &TfrmComparer::PredprDBLCBEh);
    P.Field("SearchBtn", &TfrmComparer::SearchBtn);
    P.Field("UpdateBtn", &TfrmComparer::UpdateBtn);
    P.Field("LoadExcelFileBtn", &TfrmComparer::LoadExcelFileBtn);
    P.Field("MainProgressBar", &TfrmComparer::MainProgressBar);
    P.Field("SelfProvCB", &TfrmComparer::SelfProvCB);
    P.Field("MainPageControl", &TfrmComparer::MainPageControl);
    P.Field("InvTabSheet", &TfrmComparer::InvTabSheet);
    P.Field("DuplicatesFilialTabSheet", &TfrmComparer::DuplicatesFilialTabSheet);
    P.Field("DuplicatesOblpoTabSheet", &TfrmComparer::DuplicatesOblpoTabSheet);
    P.Field("InfoSheet", &TfrmComparer::InfoSheet);
    P.Field("InvDBGridEh", &TfrmComparer::InvDBGridEh);
    P.Field("SubInvDBGridEh", &TfrmComparer::SubInvDBGridEh);
    P.Field("DuplicatesFilialDBGridEh", &TfrmComparer::DuplicatesFilialDBGridEh);
    P.Field("DuplicatesOblpoDBGridEh", &TfrmComparer::DuplicatesOblpoDBGridEh);
    P.Field("SubDuplicatesOblpoDBGridEh", &TfrmComparer::SubDuplicatesOblpoDBGridEh);
    P.Field("InvoicesDuplDBGridEh", &TfrmComparer::InvoicesDuplDBGridEh);
    P.Field("InvoicesDuplGB", &TfrmComparer::InvoicesDuplGB);
    P.Field("FiltersPanel", &TfrmComparer::FiltersPanel);
    P.Field("FilialRG", &TfrmComparer::FilialRG);
    P.Field("ShowMatchesCB", &TfrmComparer::ShowMatchesCB);
    P.Field("FilterBtn", &TfrmComparer::FilterBtn);
    P.Field("ClearFilterBtn", &TfrmComparer::ClearFilterBtn);
    P.Field("InstrumentsPanel", &TfrmComparer::InstrumentsPanel);
    P.Field("ShowFiltersBtn", &TfrmComparer::ShowFiltersBtn);
    P.Field("MainStatusBar", &TfrmComparer::MainStatusBar);
    P.Field("XLSOpenDialog", &TfrmComparer::XLSOpenDialog);
    P.Field("XLSSaveDialog", &TfrmComparer::XLSSaveDialog);
    P.Field("CSVSaveDialog", &TfrmComparer::CSVSaveDialog);
    P.Field("StatePM", &TfrmComparer::StatePM);
    P.Field("SetHidePMBtn", &TfrmComparer::SetHidePMBtn);
    P.Field("SetNotHidePMBtn", &TfrmComparer::SetNotHidePMBtn);
    P.Field("ShowAllStatePMBtn", &TfrmComparer::ShowAllStatePMBtn);
    P.Field("ShowNotHideStatePMBtn", &TfrmComparer::ShowNotHideStatePMBtn);
    P.Field("MainMenu", &TfrmComparer::MainMenu);
    P.Field("StateMMBtn", &TfrmComparer::StateMMBtn);
    P.Field("SaveStateMMBtn", &TfrmComparer::SaveStateMMBtn);
    P.Field("LoadStateMMBtn", &TfrmComparer::LoadStateMMBtn);
    P.Field("ExportMMBtn", &TfrmComparer::ExportMMBtn);
    P.Field("ExportExcelMMBtn", &TfrmComparer::ExportExcelMMBtn);
    P.Field("ExportCSVMMBtn", &TfrmComparer::ExportCSVMMBtn);
    P.Field("ExportPrintMMBtn", &TfrmComparer::ExportPrintMMBtn);
    P.Field("SettingsMMBtn", &TfrmComparer::SettingsMMBtn);
    P.Field("FilterSettingsMMBtn", &TfrmComparer::FilterSettingsMMBtn);
    P.Field("ZeroExcludeMMBtn", &TfrmComparer::ZeroExcludeMMBtn);
    P.Method("FormCreate", &TfrmComparer::FormCreate);
    P.Method("FormClose", &TfrmComparer::FormClose);
    P.Method("UpdateBtnClick", &TfrmComparer::UpdateBtnClick);
    P.Method("LoadExcelFileBtnClick", &TfrmComparer::LoadExcelFileBtnClick);
    P.Method("SaveStateMMBtnClick", &TfrmComparer::SaveStateMMBtnClick);
    P.Method("LoadStateMMBtnClick", &TfrmComparer::LoadStateMMBtnClick);
    P.Method("SearchBtnClick", &TfrmComparer::SearchBtnClick);
    P.Method("FilterSettingsMMBtnClick", &TfrmComparer::FilterSettingsMMBtnClick);
    P.Method("ZeroExcludeMMBtnClick", &TfrmComparer::ZeroExcludeMMBtnClick);
    P.Method("MainPageControlChange", &TfrmComparer::MainPageControlChange);

    // result views, filters, sorting and check marks
    P.Method("FilterBtnClick", &TfrmComparer::FilterBtnClick);
    P.Method("ClearFilterBtnClick", &TfrmComparer::ClearFilterBtnClick);
    P.Method("ShowFiltersBtnClick", &TfrmComparer::ShowFiltersBtnClick);
    P.Method("InvDBGridEhSortMarkingChanged", &TfrmComparer::InvDBGridEhSortMarkingChanged);
    P.Method("StatePMPopup", &TfrmComparer::StatePMPopup);
    P.Method("SetHidePMBtnClick", &TfrmComparer::SetHidePMBtnClick);
    P.Method("SetNotHidePMBtnClick", &TfrmComparer::SetNotHidePMBtnClick);
    P.Method("ShowAllStatePMBtnClick", &TfrmComparer::ShowAllStatePMBtnClick);
    P.Method("ShowNotHideStatePMBtnClick", &TfrmComparer::ShowNotHideStatePMBtnClick);
    P.Method("InvDBGridEhCheckRowHaveDetailPanel", &TfrmComparer::InvDBGridEhCheckRowHaveDetailPanel);
    P.Method("InvDBGridEhRowDetailPanelShow", &TfrmComparer::InvDBGridEhRowDetailPanelShow);
    P.Method("DuplicatesOblpoDBGridEhRowDetailPanelShow", &TfrmComparer::DuplicatesOblpoDBGridEhRowDetailPanelShow);

    // export commands
    P.Method("ExportExcelMMBtnClick", &TfrmComparer::ExportExcelMMBtnClick);
    P.Method("ExportCSVMMBtnClick", &TfrmComparer::ExportCSVMMBtnClick);

    // print command
    P.Field("PrintDBGridEh", &TfrmComparer::PrintDBGridEh);
    P.Method("ExportPrintMMBtnClick", &TfrmComparer::ExportPrintMMBtnClick);
    P.Method("PrintDBGridEhAfterPrint", &TfrmComparer::PrintDBGridEhAfterPrint);
    P.Method("PrintDBGridEhPrinterSetupDialog", &TfrmComparer::PrintDBGridEhPrinterSetupDialog);

}

namespace {

// The classes the form resource names, registered once before the first window is read.
void RegisterComparerClasses()
{
    static const bool done = [] {
        RegisterClasses<TPanel, TLabel, TDateTimePicker, TDBLookupComboboxEh, TButton, TProgressBar, TCheckBox,
                        TPageControl, TTabSheet, TDBGridEh, TGroupBox, TRadioGroup, TStatusBar, TOpenDialog,
                        TSaveDialog, TPopupMenu, TMainMenu, TMenuItem, TRowDetailPanelControlEh, TPrintDBGridEh,
                        TfrmComparer>();
        InitComparerResource();
        // Ctrl+F opens the find dialog in the row-detail grids, which have no search panel.
        DBGridEhFindDlgsUnitStartUp();
        return true;
    }();
    (void)done;
}

const QString kSettings = QStringLiteral("Settings");
const QString kSelfProv = QStringLiteral("SelfProv");

}  // namespace

TfrmComparer::TfrmComparer(TComponent* AOwner) : TForm(AOwner)
{
    RegisterComparerClasses();
}

void TfrmComparer::DoCreate()
{
    try {
        TForm::DoCreate();
    } catch (...) {
        Application->HandleException(this);
    }
    // every box of the program carries the window's caption (with the branch it names)
    Application->Title = Caption();
}

QString TfrmComparer::ConfigPath;

QString TfrmComparer::ConfigFileName() const
{
    if (!ConfigPath.isEmpty())
        return ConfigPath;
    return TCompDM::ConfigPath.isEmpty() ? DefaultConfigPath() : TCompDM::ConfigPath;
}

QString TfrmComparer::StoredCaption()
{
    RegisterComparerClasses();
    TMemoryStream binary;
    if (!ReadFormResource(TfrmComparer::StaticClassInfo().Name, binary))
        return QString();
    TReader r(&binary);
    r.ReadSignature();
    TFilerFlags flags;
    int position = 0;
    r.ReadPrefix(flags, position);
    r.ReadStr();   // class
    r.ReadStr();   // name
    while (!r.EndOfList()) {
        if (r.ReadStr() == QLatin1String("Caption"))
            return r.ReadString();
        r.SkipValue();
    }
    return QString();
}

void TfrmComparer::FormCreate(TObject*)
{
    FJobState = Create<TJobState>(this);
    FJobState->SetControls(MainProgressBar, MainStatusBar, MainPageControl, LoadExcelFileBtn, UpdateBtn, InstrumentsPanel,
                           MainMenu);
    FJobState->WatchUIThreadWaits();
    FJobState->OnJobBox = TNotifyEvent(this, &TfrmComparer::JobBoxShows);
    OnCloseQuery = TCloseQueryEvent(this, &TfrmComparer::FormCloseQuery);

    CompDM->SelectPlatPredpr->Close();
    CompDM->SelectPlatPredpr->Open();

    CompDM->SelectOblDopUnn->Close();
    CompDM->SelectOblDopUnn->Open();
    for (CompDM->SelectOblDopUnn->First(); !CompDM->SelectOblDopUnn->Eof(); CompDM->SelectOblDopUnn->Next())
        FilialRG->Items()->Add(CompDM->SelectOblDopUnn->FieldByName(QStringLiteral("dopUnn"))->AsString());

    DuplicatesOblpoTabSheet->TabVisible = !CompDM->IsFilial;
    FilialRG->SetEnabled(!CompDM->IsFilial);
    SaveStateMMBtn->SetEnabled(!CompDM->IsFilial);
    if (CompDM->IsFilial)
        SetCaption(Caption() + QStringLiteral(" - ") + CompDM->Filial);

    const TDateTime now = Now();
    FirstDTP->SetDateTime(now);
    SecondDTP->SetDateTime(now);

    MainPageControl->SetActivePageIndex(0);

    StateMMBtn->ImageIndex = 5;
    ExportMMBtn->ImageIndex = 8;
    SettingsMMBtn->ImageIndex = 10;

    const QString ini = ConfigFileName();
    if (FileExists(ini)) {
        TIniFile file(ini);
        const QString stored = file.ReadString(kSettings, kSelfProv, QStringLiteral("0"));
        bool checked = false;
        if (!TryStrToBool(stored, checked))
            throw EConvertError(QStringLiteral("В файле настроек \"%1\" в разделе [%2] значение %3=\"%4\" не является "
                                               "логическим (0 или -1). Флажок \"%5\" снят.")
                                    .arg(QDir::toNativeSeparators(ini), kSettings, kSelfProv, stored, SelfProvCB->Caption()));
        SelfProvCB->SetChecked(checked);
    }
}

void TfrmComparer::PostPendingEdit(TDataSet* Table)
{
    if (!Table || !Table->Active() || Table->DataRefilling() || (Table->State() != dsEdit && Table->State() != dsInsert))
        return;
    try {
        Table->CheckBrowseMode();
    } catch (...) {
        if (Table->State() == dsEdit || Table->State() == dsInsert)
            Table->Cancel();
        Application->HandleException(this);
    }
}

bool TfrmComparer::PostPendingMarks()
{
    TDataSource* result = InvDBGridEh->DataSource();
    PostPendingEdit(result ? result->DataSet() : nullptr);
    // the saved reconciliation keeps its tick while the grid shows the live result
    PostPendingEdit(CompDM ? CompDM->TmpDararedInvMemTableEh : nullptr);
    return !ClosingWithoutWaiting(Widget());
}

void TfrmComparer::FormClose(TObject*, TCloseAction&)
{
    PostPendingMarks();
    const QString ini = ConfigFileName();
    if (!FileExists(ini))
        return;
    // The window closes whatever becomes of the setting: a file that cannot be written is said
    // once with the reason, and the setting is only written when it differs from what the file
    // holds. The file itself keeps its old text whole (the ini writer never writes in place).
    int why = 0;
    try {
        TIniFile file(ini);
        const QString value = BoolToStr(SelfProvCB->Checked());
        if (file.ReadString(kSettings, kSelfProv, QString()) != value || !file.ValueExists(kSettings, kSelfProv))
            file.WriteString(kSettings, kSelfProv, value);
        return;
    } catch (const EIniFileException& e) {
        why = e.ErrorCode;
    } catch (const Exception&) {
    }
    MessageDlg(QStringLiteral("Настройка \"%1\" не сохранена: не удаётся записать файл настроек \"%2\": %3.")
                   .arg(SelfProvCB->Caption(), QDir::toNativeSeparators(ini), FileWriteFailureText(ini, why)),
               mtWarning, {mbOK});
}

int64_t TfrmComparer::SelectedPredprId() const
{
    // By the key, not the text: an enterprise the catalog has no short name for shows none
    // once chosen, and is still the one chosen.
    const Variant key = PredprDBLCBEh->KeyValue();
    if (VarIsNull(key) || VarIsEmpty(key))
        return 0;
    return StrToInt64(VarToStr(key));
}

void TfrmComparer::BindResultGrid(bool Saved)
{
    InvDBGridEh->DataGrouping()->SetActive(false);
    InvDBGridEh->SetDataSource(Saved ? CompDM->TmpDararedInvMemTableEhDS : CompDM->CompareMemTableEhDS);
    InvDBGridEh->DataGrouping()->SetActive(true);
    InvDBGridEh->Columns()->Items(16)->SetVisible(Saved);
    SubInvDBGridEh->SetDataSource(Saved ? CompDM->SelectTmpDararedProvDS : CompDM->SelectSprProvDS);
}

bool TfrmComparer::JobRunning() const
{
    return FJobState && FJobState->Running();
}

void TfrmComparer::UpdateBtnClick(TObject*)
{
    if (JobRunning())
        return;
    // a check mark ticked and not yet written is one the job keeps
    if (!PostPendingMarks())
        return;
    if (SecondDTP->Date() < FirstDTP->Date()) {
        MessageDlg(QStringLiteral("Диапазон дат выбран неверно."), mtError, {mbOK});
        return;
    }
    QString fios;
    if (CompDM->CheckDararedSignersDuplicates(fios)) {
        MessageDlg(QStringLiteral("В настройке фильтров присутствуют дубликаты ФИО.\n\r") + fios, mtError, {mbOK});
        return;
    }
    const int64_t idPredpr = SelectedPredprId();
    BindResultGrid(false);

    TDBGridColumnsEh* cols = InvDBGridEh->Columns();
    auto* job = new TCompareData(true, idPredpr, FirstDTP->DateTime(), SecondDTP->DateTime(), SelfProvCB->Checked(),
                                 FJobState, cols->Items(8)->Footer(), cols->Items(9)->Footer(), cols->Items(11)->Footer());
    // the new rows come in the order the titles' markers show
    job->SetResultOrder(GridSortOrder(InvDBGridEh, CompDM->CompareMemTableEh));
    job->SetFreeOnTerminate(true);
    job->SetPriority(tpNormal);
    job->Start();
}

void TfrmComparer::LoadExcelFileBtnClick(TObject*)
{
    if (JobRunning())
        return;
    // A load replaces the whole last one, whatever files it takes: the question names what goes.
    if (const std::vector<TLoadedWorkbook>& loaded = CompDM->LoadedWorkbooks; !loaded.empty()) {
        QStringList files;
        for (const TLoadedWorkbook& book : loaded)
            files << QStringLiteral("%1 — строк: %2").arg(ExtractFileName(book.Path)).arg(book.Rows);
        const bool one = loaded.size() == 1;
        const QString text =
            (QStringList{one ? QStringLiteral("Файл камерального контроля уже был загружен в программу:")
                             : QStringLiteral("Файлы камерального контроля уже были загружены в программу:")} +
             BoxListLines(files) +
             QStringList{(one ? QStringLiteral("Новая загрузка заменит его") : QStringLiteral("Новая загрузка заменит их все")) +
                             QStringLiteral(": выберите вместе все нужные файлы."),
                         QStringLiteral("Продолжить?")})
                .join(u'\n');
        if (MessageBox(Handle(), text, QStringLiteral("Загрузка файла"), MB_ICONWARNING | MB_YESNO) == IDNO)
            return;
    }
    if (!XLSOpenDialog->Execute())
        return;
    // the job keeps its own copy of the list: the dialog may be shown again while it runs
    auto* job = new TLoadExcelProcess(true, XLSOpenDialog->Files(), FJobState);
    job->SetFreeOnTerminate(true);
    job->SetPriority(tpNormal);
    job->Start();
}

void TfrmComparer::SaveStateMMBtnClick(TObject*)
{
    if (JobRunning())
        return;
    // a check mark ticked and not yet written is one the job keeps
    if (!PostPendingMarks())
        return;
    if (!CompDM->CompareMemTableEh->Active()) {
        MessageDlg(QStringLiteral("Данные для сохранения не найдены."), mtWarning, {mbOK});
        return;
    }
    auto* job = new TSaveDararedState(true, FJobState);
    // The save writes the unchecked rows anew, under new numbers: the saved reconciliation shown
    // is read again as F6 reads it, so that what the user ticks next is written.
    if (ShowsSavedResult())
        job->SetReadSavedAfter({FShownSavedPredprId, GridSortOrder(InvDBGridEh, CompDM->TmpDararedInvMemTableEh), true});
    StartSave(job);
}

void TfrmComparer::StartSave(TSaveDararedState* Job)
{
    FSaveGiveUp = std::make_shared<std::atomic<bool>>(false);
    Job->SetGiveUp(FSaveGiveUp);
    FSaving = true;
    FJobState->RunAfterJob(QStringLiteral("SaveEnded"), [this] { SaveEnded(); });
    Job->SetFreeOnTerminate(true);
    Job->SetPriority(tpNormal);
    Job->Start();
}

void TfrmComparer::FormCloseQuery(TObject*, bool& CanClose)
{
    if (!FSaving)
        return;
    CanClose = false;
    FCloseAfterSave = true;
    // the user chose not to wait for a write that held the window up: nor for the save
    if (ClosingWithoutWaiting(Widget())) {
        FSaveGiveUp->store(true);
        FSaveQuestion.Dismiss();
        GiveUpKeptInput(Widget());
        return;
    }
    const bool busy = MainStatusBar->SimpleText() == TJobState::LockWaitNotice();
    FSaveQuestion.Ask(Widget(),
                      (busy ? QStringLiteral("Сводная база занята другой программой, сохранение ждёт её.")
                            : QStringLiteral("Сверка ещё сохраняется."))
                          + QStringLiteral(" Окно закроется после сохранения.\n\nНе ждать и отменить сохранение?"),
                      [this, giveUp = FSaveGiveUp] {
                          giveUp->store(true);
                          // what was given to the window meanwhile goes with it, named
                          GiveUpKeptInput(Widget());
                      });
}

void TfrmComparer::JobBoxShows(TObject*)
{
    FSaveQuestion.Dismiss();
}

void TfrmComparer::SaveEnded()
{
    FSaving = false;
    FSaveQuestion.Dismiss();
    if (!std::exchange(FCloseAfterSave, false))
        return;
    // What the user gave the window meanwhile is done, or named in a box, before it closes and
    // the program ends; not waiting for the save gives it up with the save.
    if (FSaveGiveUp && FSaveGiveUp->load())
        GiveUpKeptInput(Widget());
    RunAfterKeptInput(Widget(), [this] { Close(); });
}

void TfrmComparer::LoadStateMMBtnClick(TObject*)
{
    if (JobRunning())
        return;
    // the load reads the saved table anew: a tick not yet written would be lost
    if (!PostPendingMarks())
        return;
    BindResultGrid(true);
    // the saved result is what the user works in next; the load gives the keyboard back to it,
    // unless it is in the grid's own search box already, where the user goes on typing
    TWinControl* keyboard = ActiveControl();
    const bool inGrid = keyboard && (keyboard == InvDBGridEh || InvDBGridEh->ContainsControl(keyboard));
    if (MainPageControl->ActivePage() == InvDBGridEh->Parent() && InvDBGridEh->CanFocus() && !inGrid)
        InvDBGridEh->SetFocus();
    FShownSavedPredprId = SelectedPredprId();
    auto* job = new TLoadDararedState(true, FShownSavedPredprId, FJobState);
    // the saved rows come in the order the titles' markers show, as a refresh's do
    job->SetResultOrder(GridSortOrder(InvDBGridEh, CompDM->TmpDararedInvMemTableEh));
    job->SetFreeOnTerminate(true);
    job->SetPriority(tpNormal);
    job->Start();
}


namespace {

// A dialog owned by the window, shown modally and freed when it closes.
template <typename TDialog> void ShowDialog(TComponent* Owner)
{
    std::unique_ptr<TDialog> dialog(Create<TDialog>(Owner));
    dialog->ShowModal();
}

}  // namespace

void TfrmComparer::FilterSettingsMMBtnClick(TObject*) { ShowDialog<TfrmFilterSettings>(this); }

void TfrmComparer::ZeroExcludeMMBtnClick(TObject*) { ShowDialog<TfrmZeroExcludeSettings>(this); }

// Served while a job runs too: each statement of the search takes the connection's lock.
void TfrmComparer::SearchBtnClick(TObject*)
{
    std::unique_ptr<TfrmSearch> dialog(Create<TfrmSearch>(this, PredprDBLCBEh));
    dialog->ShowModal();
}

void TfrmComparer::MainPageControlChange(TObject*)
{
    // both detail grids of the live result read one query
    for (TDBGridEh* grid : {InvDBGridEh, DuplicatesOblpoDBGridEh})
        if (grid->RowDetailPanel()->Visible())
            grid->RowDetailPanel()->SetVisible(false);
}
