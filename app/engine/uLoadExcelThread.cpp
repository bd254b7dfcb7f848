#include "uLoadExcelThread.h"
#include "platform/rtl/Guards.h"

#include "JobErrors.h"
#include "uCompDM.h"

#include "platform/sheets/SheetCells.h"
#include "platform/sheets/Workbook.h"
#include "platform/vcl/Dialogs.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace {

const QString kCaptionRow = QStringLiteral("Код страны поставщика");

// Why a row was not imported, told in the user's words.
DOV_DECLARE_EXCEPTION(ERowError, Exception);

// An error value (#N/A) reads as its text here, where a cell is only looked at; a row's values
// are read through RowText, which refuses one.
QString CellText(const TVariantMatrix& v, int row, int col)
{
    const TSheetCells& cells = v.Cells();
    if (cells.Kind(row, col) == TCellKind::Error)
        return SheetErrorText(int(cells.Number(row, col)));
    return VarToStr(v(row, col));
}
QString CellTrimmed(const TVariantMatrix& v, int row, int col) { return CellText(v, row, col).trimmed(); }

// A signer's name as the workbook's and the list's are compared: without the white space at
// either end, no-break spaces and tabs included, so that one spelling matches itself.
QString SignerAsMatched(const QString& name) { return name.trimmed(); }

// Column 1 tells where the rows start: the first filled cell that is not the caption.
int FirstDataRow(const TVariantMatrix& values, int rowCount)
{
    for (int row = 1; row <= rowCount; ++row) {
        const QString c = CellTrimmed(values, row, 1);
        if (!c.isEmpty() && c != kCaptionRow)
            return row;
    }
    return 3;
}

// A cell's value as a box shows it: control characters (a NUL byte) as "?", a long text cut.
QString ShownValue(const Variant& v)
{
    QString text = VarToStr(v);
    for (QChar& c : text)
        if (c.unicode() < 0x20)
            c = u'?';
    return text.size() > 40 ? text.left(40) + QStringLiteral("...") : text;
}

// A cell as a box names it: its sheet address, from the range's row and column.
QString CellAddress(const TSheetCells& cells, int row, int col)
{
    return QString::fromLatin1(SheetColumnName(cells.FirstCol() + col - 1)) + QString::number(cells.FirstRow() + row - 1);
}

// A cell as a row error names it: its address and its column's number, with what the column
// means when that is told.
QString CellPlace(const TSheetCells& cells, int row, int col, const QString& Meaning = QString())
{
    const QString column = Meaning.isEmpty() ? QString::number(col) : QString::number(col) + QStringLiteral(", ") + Meaning;
    return QStringLiteral("в ячейке %1 (столбец %2) ").arg(CellAddress(cells, row, col), column);
}

// What a cell holds, as a row error tells it: a Boolean, an error value or a date by its kind,
// anything else as it reads.
QString CellHolds(const TVariantMatrix& values, int row, int col)
{
    const TSheetCells& cells = values.Cells();
    switch (cells.Kind(row, col)) {
    case TCellKind::Boolean:
        return QStringLiteral("логическое значение ") +
               (cells.Boolean(row, col) ? QStringLiteral("ИСТИНА") : QStringLiteral("ЛОЖЬ"));
    case TCellKind::Error:
        return QStringLiteral("ошибка ") + SheetErrorText(int(cells.Number(row, col)));
    case TCellKind::Date:
        return QStringLiteral("дата ") + TLoadExcelProcess::CellValueText(values(row, col));
    case TCellKind::Empty:
    case TCellKind::Number:
    case TCellKind::Text:
        break;
    }
    return VarToStr(values(row, col));
}

// Refuses the row for a cell that is not what its column takes (Expected: "дата", "число", "УНП").
[[noreturn]] void RefuseCell(const TVariantMatrix& values, int row, int col, const QString& Expected)
{
    throw ERowError(CellPlace(values.Cells(), row, col) + QStringLiteral("не ") + Expected + QStringLiteral(": ") +
                    CellHolds(values, row, col));
}

// A text a row is read from. An error value or a Boolean is refused: loaded, "#N/A" or "True"
// would stand for an e-invoice number, a counterparty or a signer. A number is a UNN or a
// document number typed as one: a whole number reads as its digits, never in exponent form.
QString RowText(const TVariantMatrix& values, int row, int col)
{
    const TSheetCells& cells = values.Cells();
    switch (cells.Kind(row, col)) {
    case TCellKind::Error:
    case TCellKind::Boolean:
        RefuseCell(values, row, col, QStringLiteral("текст"));
    case TCellKind::Number:
        if (const double n = cells.Number(row, col); n == std::trunc(n) && std::fabs(n) < 0x1p53)
            return QString::number(int64_t(n));
        break;
    case TCellKind::Empty:
    case TCellKind::Date:
    case TCellKind::Text:
        break;
    }
    return VarToStr(values(row, col));
}
QString RowTrimmed(const TVariantMatrix& values, int row, int col) { return RowText(values, row, col).trimmed(); }

// Refuses a row whose UNN (column 2) and branch number (column 3) write no enterprise code,
// naming the cell that is no number, or both when both are none or their digits are too many.
[[noreturn]] void RefuseIdentifier(const TVariantMatrix& values, int row, const QString& unn, const QString& branch)
{
    const auto digits = [](const QString& s) {
        return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    const bool unnBad = !digits(unn), branchBad = !branch.isEmpty() && !digits(branch);
    if (branchBad && !unnBad)
        RefuseCell(values, row, 3, QStringLiteral("номер филиала"));
    if (unnBad != branchBad || branch.isEmpty())
        RefuseCell(values, row, 2, QStringLiteral("УНП"));
    const TSheetCells& cells = values.Cells();
    throw ERowError(QStringLiteral("в ячейках %1 и %2 (столбцы 2 и 3) не УНП и номер филиала: %3 %4")
                        .arg(CellAddress(cells, row, 2), CellAddress(cells, row, 3), CellHolds(values, row, 2),
                             CellHolds(values, row, 3))
                        .trimmed());
}

// The rows are read column by column from the used range's first column. A caption row that
// stands further right (a value left of the table widens the range) would have every column
// read from its neighbour: the file is refused, naming what stands left of the table.
void CheckCaptionColumn(const TSheetCells& cells, const QString& fileName)
{
    const auto [captionRow, captionCol] = cells.FindText(kCaptionRow);
    if (captionCol <= 1)
        return;
    QString stray;
    for (int r = 1; r <= cells.RowCount() && stray.isEmpty(); ++r)
        for (int c = 1; c < captionCol && stray.isEmpty(); ++c)
            if (cells.Kind(r, c) != TCellKind::Empty) {
                stray = QStringLiteral("в ячейке %1 значение «%2»")
                            .arg(CellAddress(cells, r, c), ShownValue(SheetCellToVariant(cells, r, c)));
                if (const QString problem = cells.RowProblem(r); !problem.isEmpty())
                    stray += QStringLiteral(" (") + problem + u')';
            }
    if (stray.isEmpty())
        stray = QStringLiteral("есть оформленные пустые ячейки");
    throw EExcelError(QStringLiteral("В файле %1 заголовок «%2» стоит в ячейке %3, а столбцы читаются от столбца %4: "
                                     "левее таблицы %5. Удалите лишнее левее таблицы и загрузите файл снова")
                          .arg(fileName, kCaptionRow, CellAddress(cells, captionRow, captionCol),
                               QString::fromLatin1(SheetColumnName(cells.FirstCol())), stray));
}

// Rows with an e-invoice number between the caption and the row reading starts from are never
// read: what they are and why, for the box at the end ("" when there are none). Rows are told
// by their sheet rows.
QString RowsPassedOver(const TVariantMatrix& values, int rowCount, int firstRow, int firstSheetRow)
{
    const auto [captionRow, captionCol] = values.Cells().FindText(kCaptionRow);
    const int from = captionCol == 1 && captionRow < firstRow ? captionRow + 1 : 1;
    int count = 0, first = 0, last = 0;
    for (int row = from; row < firstRow && row <= rowCount; ++row)
        if (!CellText(values, row, 15).isEmpty() && CellTrimmed(values, row, 1) != kCaptionRow) {
            ++count;
            last = firstSheetRow + row - 1;
            if (!first)
                first = last;
        }
    if (count == 0)
        return QString();
    QString text = (count == 1 ? QStringLiteral("строка %1 с номером ЭСЧФ стоит").arg(first)
                               : QStringLiteral("строки %1-%2 (с номером ЭСЧФ: %3) стоят").arg(first).arg(last).arg(count)) +
                   QStringLiteral(" выше строки %1, с которой начинается чтение: ").arg(firstSheetRow + firstRow - 1);
    if (firstRow > rowCount || CellTrimmed(values, firstRow, 1).isEmpty())
        return text + QStringLiteral("в столбце 1 нет ни одного значения");
    text += QStringLiteral("это первая строка, где заполнен столбец 1 («%1»)").arg(ShownValue(values(firstRow, 1)));
    if (const QString problem = values.Cells().RowProblem(firstRow); !problem.isEmpty())
        text += QStringLiteral(", ") + problem;
    return text;
}

// The columns a row is read from; a short sheet names the missing ones by the letters the user
// sees, counted from the used range's first column.
constexpr int kReadColumns[] = {2, 3, 4, 10, 11, 14, 15, 20, 38, 39, 41, 43, 44};
QStringList LackingColumns(const TSheetCells& cells)
{
    QStringList out;
    for (int c : kReadColumns)
        if (c > cells.ColCount())
            out << QString::fromLatin1(SheetColumnName(cells.FirstCol() + c - 1));
    return out;
}

constexpr int kInvoiceColumn[] = {15};
constexpr int kBranchColumns[] = {10, 14};

// A row whose formulas the file keeps no values of: told, with what to do, once for the file.
DOV_DECLARE_EXCEPTION(EFormulaWithoutValue, ERowError);

// Raises EFormulaWithoutValue naming the cells among cols whose formula the file keeps no value
// of: none at all, or, where a number or a date is read, the empty text that programs which
// calculate nothing put in place of every result. Loaded, either would be an amount of 0 or a
// date left out that the workbook never said.
void CheckFormulaValues(const TSheetCells& cells, int row, std::span<const int> cols)
{
    QStringList lacking;
    for (const int col : cols) {
        const TFormulaResult kept = cells.FormulaResult(row, col);
        const bool numberOrDate = col == 20 || col == 39 || col == 41 || col == 43 || col == 44;
        if (kept == TFormulaResult::Missing || (kept == TFormulaResult::EmptyText && numberOrDate))
            lacking << CellAddress(cells, row, col);
    }
    if (lacking.size() == 1)
        throw EFormulaWithoutValue(QStringLiteral("у формулы в файле нет вычисленного значения: ячейка ") + lacking[0]);
    if (lacking.size() > 1)
        throw EFormulaWithoutValue(QStringLiteral("у формул в файле нет вычисленных значений: ячейки ") +
                                   lacking.join(QStringLiteral(", ")));
}

// Money as a sheet shows it to the kopeck: halves away from zero, as spreadsheets round.
Currency ToKopeck(Currency c)
{
    const int64_t rest = c.Value % 100;
    return Currency::FromRaw(c.Value - rest + (rest >= 50 ? 100 : rest <= -50 ? -100 : 0));
}

constexpr int kAmountColumns[] = {41, 43, 44};   // without VAT, VAT, with VAT

// A formula keeping the number 0, whatever is known of it.
bool KeepsZero(TFormulaResult r)
{
    return r == TFormulaResult::KeptZero || r == TFormulaResult::StaleZero || r == TFormulaResult::CheckedZero;
}

QStringList KeptZeroAmounts(const TSheetCells& cells, int row)
{
    QStringList out;
    for (const int col : kAmountColumns)
        if (KeepsZero(cells.FormulaResult(row, col)))
            out << CellAddress(cells, row, col);
    return out;
}

// The formulas of a row keeping a 0 the row shows to be none: no e-invoice is dated by day 0,
// and an amount of 0 must leave the row's three amounts adding up (without VAT + VAT = with VAT)
// as the sheet shows them, to the kopeck. A row missing an amount, or whose every amount is
// such a 0, cannot tell. Where each such 0 is what its formula gives (CheckedZero), the row
// shows its amounts, not its formulas, to be wrong (Sums alone).
struct TBeliedZeros {
    QStringList Cells, Why;
    QString Sums;              // the amounts that do not add up, where they do not
    bool FormulasGiveThem = false;
};
TBeliedZeros BeliedZeros(const TVariantMatrix& values, int row)
{
    const TSheetCells& cells = values.Cells();
    TBeliedZeros out;
    for (const int col : {20, 39})
        if (KeepsZero(cells.FormulaResult(row, col))) {
            out.Cells << CellAddress(cells, row, col);
            out.Why << QStringLiteral("дата %1").arg(DateToStr(0));
        }
    const QStringList moneyZeros = KeptZeroAmounts(cells, row);
    if (!moneyZeros.isEmpty()) {
        Currency amount[3];
        bool judged = true;
        for (int i = 0; const int col : kAmountColumns) {
            const TCellKind kind = cells.Kind(row, col);
            judged = judged && (kind == TCellKind::Number || kind == TCellKind::Text) &&
                     TryStrToCurr(UpdateDecimalSeparator(CellText(values, row, col)), amount[i]);
            amount[i] = ToKopeck(amount[i]);
            ++i;
        }
        int64_t sum = 0;
        if (judged && (__builtin_add_overflow(amount[0].Value, amount[1].Value, &sum) || sum != amount[2].Value)) {
            out.Sums = QStringLiteral("суммы строки не сходятся: %1 + %2 ≠ %3")
                           .arg(CurrToStr(amount[0]), CurrToStr(amount[1]), CurrToStr(amount[2]));
            out.FormulasGiveThem = out.Cells.isEmpty();
            for (const int col : kAmountColumns)
                out.FormulasGiveThem = out.FormulasGiveThem && cells.FormulaResult(row, col) != TFormulaResult::KeptZero &&
                                       cells.FormulaResult(row, col) != TFormulaResult::StaleZero;
            out.Cells << moneyZeros;
            out.Why << out.Sums;
        }
    }
    out.Why.removeDuplicates();
    return out;
}

// A workbook whose formulas were never calculated, opened and saved again without recalculating,
// keeps 0 for every one of them. A row showing a 0 to be none is refused; once a formula of the
// workbook is shown to keep a 0 that a recalculation would change (uncalculatedRow, its sheet
// row; 0 where none is), a kept 0 of an amount tells nothing wherever it stands, even where the
// amounts add up (0 + 0 = 0), and its row is refused too. Where the workbook shows nothing of
// the kind, a row whose amounts do not add up with 0s its formulas give is refused for its
// amounts alone: a recalculation would not mend it.
void CheckKeptZeros(const TVariantMatrix& values, int row, int uncalculatedRow)
{
    auto [zeros, why, sums, formulasGiveThem] = BeliedZeros(values, row);
    if (uncalculatedRow > 0) {
        for (const QString& cell : KeptZeroAmounts(values.Cells(), row))
            if (!zeros.contains(cell))
                zeros << cell;
    } else if (formulasGiveThem) {
        const TSheetCells& cells = values.Cells();
        QStringList amounts;
        for (const int col : kAmountColumns)
            amounts << CellAddress(cells, row, col);
        throw ERowError(sums + QStringLiteral(" (ячейки ") + amounts.join(QStringLiteral(", ")) + u')');
    }
    if (zeros.isEmpty())
        return;
    if (why.isEmpty())
        why << QStringLiteral("формулы книги не пересчитаны, как видно по строке %1").arg(uncalculatedRow);
    throw EFormulaWithoutValue((zeros.size() == 1 ? QStringLiteral("у формулы в файле сохранён 0 вместо вычисленного значения: ячейка ")
                                                  : QStringLiteral("у формул в файле сохранён 0 вместо вычисленных значений: ячейки ")) +
                               zeros.join(QStringLiteral(", ")) + QStringLiteral(" (") + why.join(QStringLiteral("; ")) + u')');
}

// What the summary table's datetime column takes, inside what the runtime's dates can show:
// 1 January 1753 (day -53688, any time of it) to 31 December 9999.
constexpr TDateTime kFirstDay = -53688, kPastLastDay = 2958466;

// The workbook cell a text too long for the table comes from, told so the user can shorten it
// there; the counterparty's name shares its column with the UNN and branch put before it.
QString TooLongCellText(const TSheetCells& cells, int row, const TTextTooLong& Text, int NamePrefix)
{
    struct TColumn {
        const char* Param;
        int Col;
        const char* Meaning;
    };
    static const TColumn columns[] = {{"namePredpr", 4, "наименование контрагента"}, {"recipientname", 11, "получатель"},
                                      {"signerfio", 14, "подписавший"},            {"invoicefullname", 15, "номер ЭСЧФ"},
                                      {"docnumber", 38, "номер документа"}};
    for (const TColumn& c : columns) {
        if (Text.Param.compare(QLatin1String(c.Param), Qt::CaseInsensitive) != 0)
            continue;
        const int prefix = c.Col == 4 ? NamePrefix : 0;
        return CellPlace(cells, row, c.Col, QString::fromUtf8(c.Meaning)) +
               TextTooLongText(Text.Length - prefix, Text.Limit - prefix);
    }
    return QStringLiteral("значение \"%1\" ").arg(Text.Param) + TextTooLongText(Text.Length, Text.Limit);
}

}  // namespace

TLoadExcelProcess::TLoadExcelProcess(bool CreateSuspended, TStrings* AFilePaths, TProgressBar* ProgressBar,
                                     TStatusBar* StatusBar, TPageControl* PageControl, TButton* LoadExcelFileBtn,
                                     TButton* UpdateBtn, TPanel* InsPanel, TMainMenu* MainMenu)
    : TBaseCompThread(CreateSuspended, ProgressBar, StatusBar, PageControl, LoadExcelFileBtn, UpdateBtn, InsPanel, MainMenu)
{
    if (AFilePaths)
        FilePaths.AddStrings(AFilePaths);
}

TLoadExcelProcess::TLoadExcelProcess(bool CreateSuspended, TStrings* AFilePaths, TJobState* State)
    : TBaseCompThread(CreateSuspended, State)
{
    if (AFilePaths)
        FilePaths.AddStrings(AFilePaths);
}

TLoadExcelProcess::~TLoadExcelProcess() = default;

Currency TLoadExcelProcess::CellToCurrency(const Variant& cell)
{
    return StrToCurr(UpdateDecimalSeparator(VarToStr(cell)));
}

QString TLoadExcelProcess::CellValueText(const Variant& cell)
{
    // A date cell's number past the calendar's first and last day shows as that number: as a
    // date it would read as some other day.
    constexpr double kFirstShownDay = -693593, kPastLastShownDay = 2958466;
    if (VarType(cell) == varDate) {
        const double day = cell.AsDouble();
        if (!(day >= kFirstShownDay && day < kPastLastShownDay))
            return FloatToStr(day);
    }
    return VarToStr(cell);
}

void TLoadExcelProcess::Execute()
{
    TExcelApplication excel;
    excel.SetDisplayAlerts(false);

    SyncControlsEnabled(false);
    SyncProgressBarStyle(pbstMarquee);
    FRowErrors.clear();
    FRowErrorCount = 0;
    FFileNotes.clear();
    FLoaded.clear();
    bool failed = false;
    QString failure;
    try {
        auto cleanup = Finally([&] {
            SyncStatusText(QStringLiteral("Выгрузка файла камерального контроля..."));
            excel.Quit();
        });
        if (!CompDM)
            throw Exception(QStringLiteral("Модуль данных не создан"));
        FIsFilial = CompDM->IsFilial;
        FFilial = CompDM->Filial;
        if (FIsFilial)
            TakeSignerSnapshot();
        // The table is dropped and made anew inside the transaction, so a load that fails
        // (an empty or unreadable file) gives the previous load back whole.
        AllOrNothing(*CompDM->SvodMDBConnection, [&] {
            CompDM->CrExcelTemp->ExecSQL();
            for (int i = 0; i < FilePaths.Count(); ++i)
                LoadFile(excel, FilePaths[i]);
        });
        // what the table now holds, for the question before the next load replaces it
        Synchronize(TThreadMethod([this] { CompDM->LoadedWorkbooks = FLoaded; }));
    } catch (...) {
        failed = true;
        failure = CurrentErrorText();
    }
    // Whatever ended the import, the window gets its controls back.
    try {
        if (failed)
            SyncErrorDialog(QStringLiteral("Произошла ошибка с текстом: ") + failure +
                            QStringLiteral("\nЗагрузка отменена, прежние данные не изменены."));
        else if (FRowErrorCount > 0 || !FFileNotes.isEmpty())
            SyncErrorDialog((BoxListLines(FFileNotes) + (FRowErrorCount > 0 ? QStringList{RowErrorsText()} : QStringList()))
                                .join(u'\n'));
        // the reconciliation reads the loaded workbook: without one the refresh stays off
        if (!failed)
            SyncRefreshReady();
        SyncStatusText(QStringLiteral("Обработка завершена"));
    } catch (const EThread&) {
        return;   // the application is going down: nothing left to show
    }
    SyncControlsEnabled(true);
    SyncProgressBarStyle(pbstNormal);
}

void TLoadExcelProcess::AddRowError(const QString& File, int Row, const QString& Invoice, const QString& Reason)
{
    ++FRowErrorCount;
    if (int(FRowErrors.size()) < kBoxListShown)
        FRowErrors.push_back({File, FFirstSheetRow + Row - 1, Invoice, Reason});
}

QString TLoadExcelProcess::RowErrorsText() const
{
    QStringList rows;
    for (const TRowError& e : FRowErrors) {
        QString row = QStringLiteral("%1, строка %2").arg(e.File, QString::number(e.SheetRow));
        if (!e.Invoice.isEmpty())
            row += QStringLiteral(", ЭСЧФ ") + e.Invoice;
        rows << row + QStringLiteral(": ") + e.Reason;
    }
    return (QStringList{QStringLiteral("Не загружено строк: %1.").arg(FRowErrorCount)} + BoxListLines(rows, FRowErrorCount))
        .join(u'\n');
}

// The import keeps its own copy of the branch's signers: the shared query is reopened by
// the window (branch filter), so it is read once, on the UI thread, and not touched again.
void TLoadExcelProcess::TakeSignerSnapshot()
{
    // the branch number reaches the statement only as a number: anything else ends the import
    // with the message that names Config.ini, before the table is touched
    const int filial = FilialSqlNumber(FFilial);
    FFilialNumber = filial;
    QStringList names;
    Synchronize(TThreadMethod([filial, &names] {
        CompDM->GetSignersByFilial(Variant(filial));
        TADOQuery* q = CompDM->SelectSignersByFilialQ;
        for (q->First(); !q->Eof(); q->Next()) {
            names << SignerAsMatched(q->FieldByName(QStringLiteral("fio"))->AsString());
        }
        q->First();
    }));
    FSigners = names;
}

void TLoadExcelProcess::LoadFile(TExcelApplication& excel, const QString& path)
{
    const QString fileName = ExtractFileName(path);
    SyncStatusText(QStringLiteral("Загрузка файла ") + fileName);
    excel.Workbooks().Open(path, true);
    TExcelWorksheet& sheet = excel.Workbooks(1).Worksheets(1);
    const int rowCount = sheet.UsedRange().Rows().Count();
    FFirstSheetRow = sheet.UsedRange().Row();
    const TVariantMatrix values = sheet.UsedRange().Value();
    const TSheetCells& cells = values.Cells();
    if (cells.CellCount() == 0) {
        // a sheet whose only contents could not be read is not empty: what kept them is told
        if (const QString problem = cells.FirstRowProblem().second; !problem.isEmpty())
            throw EExcelError(QStringLiteral("В файле %1 нет ни одного значения, которое удалось прочитать: %2")
                                  .arg(fileName, problem));
        // an empty file is no desk-audit workbook: loading it would only empty the table
        throw EExcelError(QStringLiteral("Файл %1 пуст").arg(fileName));
    }
    CheckCaptionColumn(cells, fileName);
    // nor is a sheet narrower than the columns the rows are read from: one message that says
    // so, rather than an index error for each of its rows
    if (const QStringList lacking = LackingColumns(cells); !lacking.isEmpty())
        throw EExcelError(QStringLiteral("В файле %1 нет столбцов %2: это не файл камерального контроля")
                              .arg(fileName, lacking.join(QStringLiteral(", "))));
    SyncStatusText(QStringLiteral("Вставка записей ") + fileName + QStringLiteral(" в таблицу..."));

    const int firstRow = FirstDataRow(values, rowCount);
    // one formula keeping a 0 a recalculation would change tells the workbook saved without
    // recalculating, of every kept 0
    const int staleRow = cells.FindFormulaResult(TFormulaResult::StaleZero).first;
    FUncalculatedRow = staleRow != 0 ? FFirstSheetRow + staleRow - 1 : 0;
    int imported = 0, otherBranch = 0, refused = 0, uncalculated = 0;
    for (int row = firstRow; row <= rowCount; ++row) {
        QString reason;
        try {
            switch (ImportRow(values, row)) {
            case TRowOutcome::Imported: ++imported; break;
            case TRowOutcome::NoInvoice: break;
            case TRowOutcome::OtherBranch: ++otherBranch; break;
            }
            continue;
        } catch (const EFormulaWithoutValue& e) {
            reason = e.Message();
            ++uncalculated;
        } catch (const ERowError& e) {
            reason = e.Message();
        } catch (const EInsExcelTempException& e) {
            reason = e.Message().contains(QStringLiteral("duplicate key"), Qt::CaseInsensitive)
                         ? QStringLiteral("ЭСЧФ с этим номером уже загружен")
                         : e.Message();
        } catch (const EVariantTypeCastError&) {
            reason = QStringLiteral("значение ячейки не преобразуется в дату или число");
        } catch (const EThread&) {
            throw;   // the UI thread is gone
        } catch (...) {
            reason = QStringLiteral("ошибка с текстом: ") + CurrentErrorText();
        }
        ++refused;
        // an error value or a Boolean in place of the number is told by the reason alone
        const TCellKind invoiceKind = cells.Kind(row, 15);
        AddRowError(fileName, row,
                    invoiceKind == TCellKind::Error || invoiceKind == TCellKind::Boolean ? QString() : CellText(values, row, 15),
                    reason);
    }
    excel.Workbooks().Close();
    FLoaded.push_back({path, imported});

    // Opened and saved again as it is, a workbook keeps what its formulas held: the values come
    // only from a recalculation of every formula. A new load replaces the whole last one, so the
    // other workbooks go with this one. The menus are named as the Russian interfaces name them:
    // Calc's submenu called Calculate in English is «Содержимое ячейки» in 7.4's translation and
    // «Вычислить» in others, so both are named.
    if (uncalculated > 0)
        FFileNotes << QStringLiteral("В файле %1 у формул нет вычисленных значений (строк: %2). Откройте книгу в программе "
                                     "электронных таблиц, пересчитайте все формулы (LibreOffice Calc: Данные → Содержимое "
                                     "ячейки (или Вычислить) → Пересчитать безусловно, Ctrl+Shift+F9; Gnumeric: Правка → "
                                     "Пересчитать, F9) "
                                     "и сохраните её. Затем загрузите все файлы КК снова вместе: каждая загрузка заменяет "
                                     "предыдущую.")
                          .arg(fileName)
                          .arg(uncalculated);
    // rows passed over are told, and so is a file that gave no row, with why
    const QString unread = RowsPassedOver(values, rowCount, firstRow, FFirstSheetRow);
    if (imported > 0) {
        if (!unread.isEmpty())
            FFileNotes << QStringLiteral("В файле %1 не прочитано: %2.").arg(fileName, unread);
        return;
    }
    QStringList why;
    if (!unread.isEmpty())
        why << unread;
    if (refused > 0)
        why << QStringLiteral("не принято строк: %1 (причины ниже)").arg(refused);
    if (otherBranch > 0)
        why << QStringLiteral("строк других филиалов: %1").arg(otherBranch);
    if (why.isEmpty())
        why << (firstRow <= rowCount ? QStringLiteral("в строках %1-%2 нет номера ЭСЧФ (столбец 15)")
                                           .arg(FFirstSheetRow + firstRow - 1)
                                           .arg(FFirstSheetRow + rowCount - 1)
                                     : QStringLiteral("ниже строки заголовка нет строк"));
    FFileNotes << QStringLiteral("Из файла %1 не загружено ни одной строки: %2.").arg(fileName, why.join(QStringLiteral("; ")));
}

// A date cell as a date-time: a date, a day number or a text that reads as a date. Any other
// cell is a row error naming it: read as a date, a Boolean would be day -1 or 0 of 1899 and an
// empty cell day 0, and the row would fall out of every period. So is a number no table date
// stands for (NaN, 1e308, a day before 1753 or after 9999), never a made-up date.
TDateTime TLoadExcelProcess::CellToDate(const TVariantMatrix& values, int row, int col) const
{
    const TSheetCells& cells = values.Cells();
    const QString at = CellPlace(cells, row, col);
    switch (cells.Kind(row, col)) {
    case TCellKind::Empty:
        throw ERowError(at + QStringLiteral("нет даты"));
    case TCellKind::Boolean:
    case TCellKind::Error:
        RefuseCell(values, row, col, QStringLiteral("дата"));
    case TCellKind::Number:
    case TCellKind::Date:
    case TCellKind::Text:
        break;
    }
    const Variant cell = values(row, col);
    TDateTime d;
    try {
        d = VarToDateTime(cell);
    } catch (const EVariantError&) {
        RefuseCell(values, row, col, QStringLiteral("дата"));
    } catch (const EConvertError&) {
        RefuseCell(values, row, col, QStringLiteral("дата"));
    }
    // Compared to the millisecond the date is kept with; before the epoch the day is the whole
    // part toward zero, so -53688.5 is noon of 1 January 1753. NaN fails both tests.
    constexpr double kMSecsPerDay = 86400000;
    const double ms = std::round(d * kMSecsPerDay);
    if (ms > (kFirstDay - 1) * kMSecsPerDay && ms < kPastLastDay * kMSecsPerDay)
        return d;
    throw ERowError(at + QStringLiteral("дата вне допустимого диапазона (01.01.1753 - 31.12.9999): ") + CellValueText(cell));
}

// The branch of a row as the comparison takes it: the workbook's branch number lands in a number
// column ("05" is branch 5), and signers are matched without case and without the white space
// around a name.
bool TLoadExcelProcess::RowOfTheBranch(const QString& cellSigner, const Variant& dopunn) const
{
    const QString signer = SignerAsMatched(cellSigner);
    if (signer.isEmpty() && VarIsNull(dopunn))
        return true;
    if (!VarIsNull(dopunn)) {
        const QString text = VarToStr(dopunn);
        bool number = false;
        const int n = text.toInt(&number);
        if (number ? n == FFilialNumber : text == FFilial)
            return true;
    }
    for (const QString& s : FSigners)
        if (s.compare(signer, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

TLoadExcelProcess::TRowOutcome TLoadExcelProcess::ImportRow(const TVariantMatrix& values, int row)
{
    // a row the reader could not read faithfully is not imported half garbled
    const QString problem = values.Cells().RowProblem(row);
    if (!problem.isEmpty())
        throw ERowError(problem);
    const TSheetCells& cells = values.Cells();
    const QString invoice = RowText(values, row, 15);
    if (invoice.isEmpty()) {
        CheckFormulaValues(cells, row, kInvoiceColumn);
        return TRowOutcome::NoInvoice;
    }
    const QString dopText = RowTrimmed(values, row, 10);
    const Variant dopunn = dopText.isEmpty() ? Variant::Null() : Variant(dopText);
    if (FIsFilial) {
        // the branch's own rows are told by these: none is passed over for values the file lacks
        CheckFormulaValues(cells, row, kBranchColumns);
        if (!RowOfTheBranch(RowText(values, row, 14), dopunn))
            return TRowOutcome::OtherBranch;
    }
    CheckFormulaValues(cells, row, kReadColumns);
    CheckKeptZeros(values, row, FUncalculatedRow);

    const QString unn = RowTrimmed(values, row, 2);
    QString branch = RowTrimmed(values, row, 3);
    // the code takes four digits of the branch: a number has dropped the leading zeros
    if (const double n = cells.Number(row, 3); cells.Kind(row, 3) == TCellKind::Number && n >= 0 && n < 10000 &&
                                               n == std::trunc(n))
        branch = QStringLiteral("%1").arg(int(n), 4, 10, QLatin1Char('0'));
    const QString name = RowTrimmed(values, row, 4);
    int64_t idPredpr;
    if (!TryStrToInt64(unn + (branch.isEmpty() ? QStringLiteral("0000") : branch), idPredpr))
        RefuseIdentifier(values, row, unn, branch);
    const QString namePredpr = branch.isEmpty() ? unn + QStringLiteral(" - ") + name
                                                : unn + u' ' + branch + QStringLiteral(" - ") + name;
    // an empty document date is none; anything else in the cell has to be a date
    const TCellKind docKind = cells.Kind(row, 39);
    const Variant docdate = docKind == TCellKind::Empty || (docKind == TCellKind::Text && CellTrimmed(values, row, 39).isEmpty())
                                ? Variant::Null()
                                : Variant::FromDate(CellToDate(values, row, 39));

    // in the order of the statement's arguments, so the first bad cell is the one reported
    const QString docNumber = RowText(values, row, 38);
    const QString recipient = RowText(values, row, 11);
    const QString signer = RowText(values, row, 14);
    const TDateTime datetrans = CellToDate(values, row, 20);
    // an empty amount is 0; anything but a number or a text that reads as one is refused
    // naming its cell and what it holds
    const auto money = [&](int col) {
        const TCellKind kind = cells.Kind(row, col);
        if (kind == TCellKind::Number || kind == TCellKind::Text || kind == TCellKind::Empty) {
            try {
                return CellToCurrency(values(row, col));
            } catch (const EConvertError&) {
            }
            if (kind == TCellKind::Number && std::isfinite(cells.Number(row, col)))
                throw ERowError(CellPlace(cells, row, col) + QStringLiteral("сумма вне допустимого диапазона: ") +
                                CellHolds(values, row, col));
        }
        RefuseCell(values, row, col, QStringLiteral("число"));
    };
    const Currency ndsexcel = money(43);
    const Currency totalcostinv = money(41);
    const Currency totalcostvatinv = money(44);
    // the comparison takes the row's branch as the branches' own numbers are kept (smallint): any
    // other value would end every reconciliation with an overflow that names no row
    if (!dopText.isEmpty()) {
        bool number = false;
        const int n = dopText.toInt(&number);
        if (!number || n < -32768 || n > 32767)
            RefuseCell(values, row, 10, QStringLiteral("номер филиала"));
    }
    try {
        CompDM->InsertExcelTemp(idPredpr, namePredpr, invoice, docNumber, QStringLiteral("П"), recipient, signer,
                                datetrans, 5, ndsexcel, totalcostinv, totalcostvatinv, docdate, dopunn);
    } catch (const EInsExcelTempException&) {
        const std::optional<TTextTooLong> tooLong = FindTextTooLong(CompDM->InsExcelTempQ);
        if (!tooLong)
            throw;
        QString reason = TooLongCellText(cells, row, *tooLong, int(namePredpr.size() - name.size()));
        // a text that fits but for spaces nobody sees at its end (the server drops plain ones only)
        const QString value = VarToStr(CompDM->InsExcelTempQ->Parameters()->ParamByName(tooLong->Param)->Value());
        qsizetype seen = value.size();
        while (seen > 0 && value[seen - 1].isSpace())
            --seen;
        if (seen <= tooLong->Limit)
            reason += value[seen] == QChar(0x00A0) ? QStringLiteral("; в конце текста стоят неразрывные пробелы")
                                                   : QStringLiteral("; в конце текста стоят невидимые знаки");
        throw ERowError(reason);
    }
    return TRowOutcome::Imported;
}

