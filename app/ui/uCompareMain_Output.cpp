// The window's export and print commands: the grid of the visible tab to a worksheet, a CSV
// file or the print preview.
#include "uCompareMain.h"

#include "app/engine/uBaseCompThread.h"
#include "components/dbgrid/DBGridEh.h"
#include "components/dbgrid/DBGridEh_GroupView.h"
#include "components/output/DBGridEhImpExp.h"
#include "components/output/PrnDbgeh.h"
#include "platform/rtl/Guards.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"

#include <optional>

namespace {

// The counterparty name: hidden on the result tab because the grouping shows it.
constexpr int kNameColumn = 0;
// The check mark of the saved reconciliation.
constexpr int kCheckColumn = 16;

}  // namespace

QString TfrmComparer::DefaultExportFileName() const
{
    // Fixed, whatever the regional date format: separators of some locales are not allowed in names.
    const QString format = QStringLiteral("dd.mm.yyyy");
    return QStringLiteral("Камеральный контроль ") + FormatDateTime(format, FirstDTP->Date()) + QStringLiteral(" - ") +
           FormatDateTime(format, SecondDTP->Date());
}

TDBGridEh* TfrmComparer::ActiveOutputGrid() const
{
    switch (MainPageControl->ActivePageIndex()) {
    case 0:
        return InvDBGridEh;
    case 1:
        return DuplicatesFilialDBGridEh;
    case 2:
        return DuplicatesOblpoDBGridEh;
    default:
        return nullptr;
    }
}

void TfrmComparer::ExportActiveGrid(TSaveDialog* Dialog, TDBGridEhExportClass ExpClass, const QString& DoneText,
                                    const QString& NotMade)
{
    // A job owns the tables, and a print is reading the grid.
    if (JobRunning() || FPrinting)
        return;
    Dialog->SetFileName(DefaultExportFileName());
    if (!Dialog->Execute())
        return;
    TDBGridEh* grid = ActiveOutputGrid();
    if (!grid) {
        MessageDlg(QStringLiteral("Данная вкладка не учавствует в печати."), mtWarning, {mbOK});
        return;
    }
    TDataSet* ds = grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
    if (!ds || !ds->Active() || ds->IsEmpty()) {
        MessageDlg(QStringLiteral("Нет данных для выгрузки. Файл не записан."), mtWarning, {mbOK});
        return;
    }
    // the export shows what the catalog holds: a tick that cannot be written stops it
    PostPendingGridEdit(grid, NotMade);
    {
        TDBGridColumnsEh* columns = grid->Columns();
        TColumnEh* name = columns->Count() > kNameColumn ? columns->Items(kNameColumn) : nullptr;
        TColumnEh* check = grid == InvDBGridEh && ShowsSavedResult() && columns->Count() > kCheckColumn
                               ? columns->Items(kCheckColumn)
                               : nullptr;
        const bool nameWasVisible = name && name->Visible();
        const bool checkWasVisible = check && check->Visible();
        const int64_t horzPos = grid->HorzScrollPos();
        // The columns come back also when the export fails, and the view stays where it was.
        auto restore = Finally([&] {
            if (name)
                name->SetVisible(nameWasVisible);
            if (check)
                check->SetVisible(checkWasVisible);
            grid->SetHorzScrollPos(grid->HorzAxis()->CheckRolStartVisPos(horzPos));
        });
        if (name)
            name->SetVisible(true);
        if (check)
            check->SetVisible(false);
        ExportGridToFile(ExpClass, grid, Dialog->FileName(), true);
    }
    MessageDlg(DoneText, mtInformation, {mbOK});
}

void TfrmComparer::ExportExcelMMBtnClick(TObject*)
{
    ExportActiveGrid(XLSSaveDialog, MakeExporter<TDBGridEhExportAsXLS>, QStringLiteral("Выгрузка в Excel завершена."),
                     QStringLiteral("Выгрузка в Excel не выполнена"));
}

void TfrmComparer::ExportCSVMMBtnClick(TObject*)
{
    ExportActiveGrid(CSVSaveDialog, MakeExporter<TDBGridEhExportAsCSV>, QStringLiteral("Выгрузка в CSV завершена."),
                     QStringLiteral("Выгрузка в CSV не выполнена"));
}

void TfrmComparer::ExportPrintMMBtnClick(TObject*)
{
    if (JobRunning() || FPrinting)
        return;
    const QString format = QStringLiteral("dd.mm.yyyy");
    const QString period = QStringLiteral("за период с ") + FormatDateTime(format, FirstDTP->Date()) +
                           QStringLiteral(" по ") + FormatDateTime(format, SecondDTP->Date());
    switch (MainPageControl->ActivePageIndex()) {
    case 0:
        PreviewGrid(InvDBGridEh, QStringLiteral("Сверка камерального контроля ") + period);
        break;
    case 1:
        PreviewGrid(DuplicatesFilialDBGridEh, QStringLiteral("Дубликаты проводок в филиалах ") + period);
        break;
    case 2:
        PreviewGrid(DuplicatesOblpoDBGridEh, QStringLiteral("Дубликаты проводок в облпо ") + period);
        break;
    default:
        break;
    }
}

void TfrmComparer::PreviewGrid(TDBGridEh* Grid, const QString& Title)
{
    PrintDBGridEh->SetDBGridEh(Grid);
    PrintDBGridEh->Title()->Clear();
    PrintDBGridEh->Title()->Add(Title);
    LayOutPrint();
}

void TfrmComparer::LayOutPrint()
{
    // before the groups open for the print: a tick that waits for the catalog waits with the
    // window as the user left it, and one that cannot be written stops the print
    PostPendingGridEdit(PrintDBGridEh->DBGridEh(), QStringLiteral("Печать не выполнена"));
    // The layout lets events through between pages; the window's controls are taken the way
    // a job takes them, so nothing can pull the grid away meanwhile.
    FPrinting = true;
    if (FJobState)
        FJobState->SetRunning(true);
    auto release = Finally([this] {
        FPrinting = false;
        if (FJobState)
            FJobState->SetRunning(false);
    });
    // Every row of the result prints, not only the group rows the user sees collapsed, however
    // the layout was asked for: the print command or the preview's setup. The grid is then
    // given back as the user left it: the same groups open, the same current row and scroll
    // (the layout puts the record back, which opens its group), also when the print failed.
    TDBGridEh* grid = PrintDBGridEh->DBGridEh();
    std::optional<TDBGridEhGroupViewEh> view;
    if (grid == InvDBGridEh && grid->DataGrouping()->GroupLevels()->Count() > 0)
        view.emplace(grid);
    auto restoreView = Finally([&view] {
        if (view)
            view->Restore();
    });
    if (view)
        grid->DataGrouping()->GroupLevels()->Items(0)->ExpandNodes();
    PrintDBGridEh->Preview();
}

void TfrmComparer::PrintDBGridEhPrinterSetupDialog(TObject*)
{
    if (FPrinting)
        return;
    // The preview stays open beside the window: a job started since owns the grid's tables.
    if (JobRunning()) {
        MessageDlg(QStringLiteral("Идёт обработка данных. Настройка печати будет доступна после её окончания."),
                   mtWarning, {mbOK});
        return;
    }
    if (PrintDBGridEh->PrinterSetupDialog())
        LayOutPrint();
}

void TfrmComparer::PrintDBGridEhAfterPrint(TObject*)
{
    // The layout that raised it gives the grid back once it ends (LayOutPrint).
}
