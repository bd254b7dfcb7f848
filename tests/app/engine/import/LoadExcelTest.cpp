// The workbook import on the demo catalogs: small workbooks written for each case, the
// job run against the stand-in window, its boxes answered by the hook, and "#svexceltmp"
// read back on the summary connection.
#include "app/engine/support/EngineJobFixture.h"
#include "app/engine/uLoadExcelThread.h"
#include "platform/sheets/BiffFixture.h"
#include "platform/sheets/SheetFixtures.h"
#include "platform/sheets/SheetCells.h"
#include "platform/sheets/XlsxWriter.h"
#include "support/GiantCellWorkbook.h"
#include "support/QStringPrint.h"
#include "support/TestData.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>

using namespace enginetest;

namespace {

constexpr int kDate = -1;   // placeholder style: the writer's short date

// One worksheet row: cells by column.
struct TRow {
    std::map<int, TXlsxCell> Cells;
    TRow& Text(int col, const QString& v)
    {
        Cells[col] = TXlsxCell::MakeText(col, v);
        return *this;
    }
    TRow& Num(int col, double v)
    {
        Cells[col] = TXlsxCell::MakeNumber(col, v);
        return *this;
    }
    TRow& Date(int col, QDate d)
    {
        Cells[col] = TXlsxCell::MakeNumber(col, double(QDate(1899, 12, 30).daysTo(d)), kDate);
        return *this;
    }
    TRow& Drop(int col)
    {
        Cells.erase(col);
        return *this;
    }
};

// A filled e-invoice row as the tax authority writes it.
TRow Invoice(const QString& number, const QString& unn = QStringLiteral("190000001"), const QString& branch = QString())
{
    TRow r;
    r.Text(1, QStringLiteral("112")).Text(2, unn).Text(4, QStringLiteral("ООО \"Ромашка\""));
    if (!branch.isEmpty())
        r.Text(3, branch);
    r.Text(11, QStringLiteral("Филиал №2")).Text(14, QStringLiteral("Иванов И.И.")).Text(15, number);
    r.Date(20, QDate(2024, 2, 10)).Text(38, QStringLiteral("ТТН-0042")).Date(39, QDate(2024, 2, 9));
    r.Num(41, 1000.5).Num(43, 200.1).Num(44, 1200.6);
    return r;
}

// Rows from sheet row firstRow down, shifted right by colOffset columns.
void WriteBook(const QString& path, const std::vector<TRow>& rows, int firstRow = 1, int colOffset = 0)
{
    TXlsxWriter w(path);
    const int dateStyle = w.DateStyle();
    w.BeginSheet(QStringLiteral("Лист1"));
    int r = firstRow;
    for (const TRow& row : rows) {
        std::vector<TXlsxCell> cells;
        for (auto [col, cell] : row.Cells) {
            cell.Col = col + colOffset;
            if (cell.Style == kDate)
                cell.Style = dateStyle;
            cells.push_back(cell);
        }
        w.WriteRow(r++, cells);
    }
    w.EndSheet();
    w.Close();
}

// The rows as the book of an .xls: texts as LABEL records, numbers as NUMBER records, dates in the short
// date format; a cell given a formula (sheet row, column) is a FORMULA record keeping that result.
struct TXlsFormula {
    TXlsFormula(QByteArray result, int flags = 0, QByteArray after = {}, QByteArray expression = {})
        : Result(std::move(result)), Flags(flags), After(std::move(after)), Expression(std::move(expression))
    {
    }
    QByteArray Result;
    int Flags;
    QByteArray After;        // records right after it, as its text result
    QByteArray Expression;   // its parsed tokens; none: a stand-in that is no formula one can work out
};
BiffBook XlsBook(const std::vector<TRow>& rows, const std::map<std::pair<int, int>, TXlsFormula>& formulas = {})
{
    BiffBook book;
    book.DimLastRow = int(rows.size()) - 1;
    book.DimLastCol = 43;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (const auto& [col, cell] : rows[r].Cells) {
            BiffCell c;
            c.Row = int(r);
            c.Col = col - 1;
            if (formulas.count({int(r) + 1, col}))
                continue;
            if (cell.CellKind == TXlsxCell::Text) {
                c.CellKind = BiffCell::Label;
                c.Text = cell.Str;
            } else {
                c.CellKind = BiffCell::Number;
                c.Num = cell.Num;
                c.Xf = cell.Style == kDate ? 1 : 0;
            }
            book.Cells.push_back(c);
        }
    }
    // =ROUND(AO*AP/100;2) or the like, as a program that calculates nothing writes it
    const QByteArray expression = QByteArray::fromHex("1E140042020000");
    for (const auto& [at, f] : formulas)
        book.FirstSheetTail += biff::FormulaRecord(at.first - 1, at.second - 1, f.Result, 15, f.Flags,
                                                   f.Expression.isEmpty() ? expression : f.Expression) +
                               f.After;
    return book;
}

// The rows as the sheet XML of an .xlsx: texts inline, dates in style 1 (the short date); a cell
// given here (sheet row, column) is written as this XML inside its <c>, after its reference.
QString SheetXml(const std::vector<TRow>& rows, const std::map<std::pair<int, int>, QString>& cellXml = {})
{
    QString xml;
    for (size_t r = 0; r < rows.size(); ++r) {
        const QString row = QString::number(r + 1);
        xml += "<row r=\"" + row + "\">";
        for (const auto& [col, cell] : rows[r].Cells) {
            const QString ref = QString::fromLatin1(SheetColumnName(col)) + row;
            if (const auto own = cellXml.find({int(r) + 1, col}); own != cellXml.end())
                xml += "<c r=\"" + ref + "\"" + own->second + "</c>";
            else if (cell.CellKind == TXlsxCell::Text)
                xml += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + cell.Str.toHtmlEscaped() + "</t></is></c>";
            else
                xml += "<c r=\"" + ref + "\"" + (cell.Style == kDate ? " s=\"1\"" : "") + "><v>" +
                       QString::number(cell.Num, 'g', 17) + "</v></c>";
        }
        xml += "</row>";
    }
    return xml;
}

TRow Caption()
{
    TRow r;
    r.Text(1, QStringLiteral("Код страны поставщика")).Text(2, QStringLiteral("УНН поставщика"));
    r.Text(15, QStringLiteral("Номер ЭСЧФ")).Text(44, QStringLiteral("Стоимость с НДС"));
    return r;
}

// The caption row and count e-invoice rows below it, numbered from 1.
std::vector<TRow> CaptionAndInvoices(int count)
{
    std::vector<TRow> rows{Caption()};
    for (int i = 1; i <= count; ++i)
        rows.push_back(Invoice(QStringLiteral("190000001-2024-%1").arg(i, 10, 10, QLatin1Char('0'))));
    return rows;
}

// The caption line and an e-invoice line of a csv of 44 columns, ';'-separated, in UTF-8.
QByteArray CsvCaptionLine()
{
    return QStringLiteral("Код страны поставщика").toUtf8() + QByteArray(43, ';') + "\r\n";
}

QByteArray CsvInvoiceLine(const QString& number, const QByteArray& name)
{
    QList<QByteArray> row(44);
    row[0] = "112";
    row[1] = "190000001";
    row[3] = name;
    row[14] = number.toUtf8();
    row[19] = "10.02.2024";
    row[42] = "200,1";
    row[43] = "1 200,6";
    return row.join(';') + "\r\n";
}

struct TStored {
    QString Invoice, NamePredpr, Signer, Recipient, DocNumber, SvPlace;
    int64_t IdPredpr = 0;
    Variant DopUnn, DocDate;
    TDateTime DateTrans = 0;
    Currency Vat, Cost, CostVat;
    int Status = 0;
};

class Import : public EngineJobTest {
protected:
    void Start(const QString& filial = QString())
    {
        demo::TDemoOptions o;
        o.Size = 3;
        o.Filial = filial;
        model = demo::BuildDemoModel(o);
        demo::WriteDemoDatabases(model, dir.path());
        OpenDataModule(dir.filePath(QStringLiteral("Config.ini")));
    }
    QString Path(const QString& name) { return dir.filePath(name); }
    // The demo's first two branch numbers: the one a branch-mode test runs as, and another.
    static std::pair<int, int> TwoBranches()
    {
        demo::TDemoOptions o;
        o.Size = 3;
        const demo::TDemoModel probe = demo::BuildDemoModel(o);
        return {probe.Branches[0].Number, probe.Branches[1].Number};
    }

    void Run(const QStringList& paths)
    {
        TStringList list;
        list.AddStrings(paths);
        auto* job = new TLoadExcelProcess(true, &list, w->MainProgressBar, w->MainStatusBar, w->MainPageControl,
                                          w->LoadExcelFileBtn, w->UpdateBtn, w->InstrumentsPanel, w->MainMenu);
        list.Clear();   // the window's dialog list may change once the job has it
        RunJob(job);
    }

    std::vector<TStored> Table()
    {
        auto qHolder = CreateUnique<TADOQuery>(nullptr);
        TADOQuery& q = *qHolder;
        q.SetConnection(dm->SvodMDBConnection);
        q.SQL()->SetText(QStringLiteral(
            "SELECT invoicefullname, idPredpr, namePredpr, dopunn, signerfio, recipientname, docnumber, docdate,\n"
            " datetrans, ndsexcel, totalcostinv, totalcostvatinv, svplace, status\nFROM #svexceltmp\nORDER BY invoicefullname"));
        q.Open();
        std::vector<TStored> out;
        for (q.First(); !q.Eof(); q.Next()) {
            TStored s;
            s.Invoice = q.FieldByName(QStringLiteral("invoicefullname"))->AsString();
            s.IdPredpr = q.FieldByName(QStringLiteral("idPredpr"))->AsLargeInt();
            s.NamePredpr = q.FieldByName(QStringLiteral("namePredpr"))->AsString();
            s.DopUnn = q.FieldByName(QStringLiteral("dopunn"))->Value();
            s.Signer = q.FieldByName(QStringLiteral("signerfio"))->AsString();
            s.Recipient = q.FieldByName(QStringLiteral("recipientname"))->AsString();
            s.DocNumber = q.FieldByName(QStringLiteral("docnumber"))->AsString();
            s.DocDate = q.FieldByName(QStringLiteral("docdate"))->Value();
            s.DateTrans = q.FieldByName(QStringLiteral("datetrans"))->AsDateTime();
            s.Vat = q.FieldByName(QStringLiteral("ndsexcel"))->AsCurrency();
            s.Cost = q.FieldByName(QStringLiteral("totalcostinv"))->AsCurrency();
            s.CostVat = q.FieldByName(QStringLiteral("totalcostvatinv"))->AsCurrency();
            s.SvPlace = q.FieldByName(QStringLiteral("svplace"))->AsString();
            s.Status = q.FieldByName(QStringLiteral("status"))->AsInteger();
            out.push_back(s);
        }
        return out;
    }
    QStringList Numbers()
    {
        QStringList n;
        for (const TStored& s : Table())
            n << s.Invoice;
        return n;
    }
    void ExpectWindowRestored()
    {
        ExpectControlsRestored();
        EXPECT_EQ(w->MainStatusBar->SimpleText(), QStringLiteral("Обработка завершена"));
    }
    // The load of a workbook the reader refuses: one box, naming the file and saying why in
    // Russian, that the load was cancelled; the rows loaded before stay.
    void ExpectRefusedWhole(const QString& path, const QString& why, const QStringList& kept)
    {
        boxes.Boxes.clear();
        Run({path});
        EXPECT_EQ(Numbers(), kept);
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        QString text = boxes.Boxes[0].Text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Произошла ошибка с текстом: Не удалось прочитать книгу %1: %2").arg(path, why)))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("\nЗагрузка отменена, прежние данные не изменены."))) << text.toStdString();
        text.remove(path);
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << text.toStdString();
        ExpectWindowRestored();
    }
    // One cell of each case's row written as its own XML, after a row that loads (its column 1
    // given as FirstColumnXml when not empty); the cases' rows are all refused, each naming its
    // cell and what it holds. The box shows ten rows: more cases take another workbook.
    struct TBadCell {
        int Col;
        QString Xml;    // the cell's XML after its reference
        QString Told;   // the row's reason, after "в ячейке "
    };
    void ExpectBadCellsRefused(const QString& name, const std::vector<TBadCell>& cases,
                               const QString& FirstColumnXml = QString())
    {
        if (!dm)
            Start();
        boxes.Boxes.clear();
        const auto number = [](int i) { return QStringLiteral("190000001-2024-%1").arg(i, 10, 10, QLatin1Char('0')); };
        std::vector<TRow> rows = {Caption(), Invoice(number(1))};
        std::map<std::pair<int, int>, QString> xml;
        if (!FirstColumnXml.isEmpty())
            xml[{2, 1}] = FirstColumnXml;
        QStringList want = {QStringLiteral("Не загружено строк: %1.").arg(cases.size())};
        for (size_t i = 0; i < cases.size(); ++i) {
            const int row = int(i) + 3;
            // written in place of a cell, so the row is given one in every column
            rows.push_back(Invoice(number(row - 1)).Text(cases[i].Col, QString()));
            xml[{row, cases[i].Col}] = cases[i].Xml;
            const QString invoice = cases[i].Col == 15 ? QString() : QStringLiteral(", ЭСЧФ ") + number(row - 1);
            want << QStringLiteral("%1, строка %2%3: в ячейке ").arg(name).arg(row).arg(invoice) + cases[i].Told;
        }
        XlsxParts p;
        p.XfNumFmtIds = {0, 14};
        p.SheetData = SheetXml(rows, xml);
        WriteXlsx(Path(name), p);
        Run({Path(name)});

        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].Text.split(u'\n'), want);
        EXPECT_EQ(Numbers(), QStringList{number(1)});
        ExpectWindowRestored();
    }
};

Currency Money(int64_t thousandths) { return Currency::FromRaw(thousandths * 10); }

const QString kN1 = QStringLiteral("190000001-2024-0000000001");
const QString kN2 = QStringLiteral("190000001-2024-0000000002");
const QString kN3 = QStringLiteral("190000001-2024-0000000003");

}  // namespace

TEST_F(Import, RowsBelowTheCaptionWithTheirValues)
{
    Start();
    TRow title;
    title.Text(4, QStringLiteral("Сведения об ЭСЧФ, полученных покупателем"));
    TRow blank;
    blank.Text(15, QString());   // a row with nothing in it: skipped without a box
    TRow noDates = Invoice(kN2, QStringLiteral("190000002"), QStringLiteral("0007"));
    noDates.Drop(39).Text(10, QStringLiteral(" 3 "));
    WriteBook(Path(QStringLiteral("a.xlsx")), {title, Caption(), Invoice(kN1), noDates, TRow().Text(1, QStringLiteral("112"))});
    Run({Path(QStringLiteral("a.xlsx"))});

    EXPECT_TRUE(boxes.Boxes.empty());
    const std::vector<TStored> t = Table();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].Invoice, kN1);
    EXPECT_EQ(t[0].IdPredpr, 1900000010000LL);
    EXPECT_EQ(t[0].NamePredpr, QStringLiteral("190000001 - ООО \"Ромашка\""));
    EXPECT_TRUE(VarIsNull(t[0].DopUnn));
    EXPECT_EQ(t[0].Signer, QStringLiteral("Иванов И.И."));
    EXPECT_EQ(t[0].Recipient, QStringLiteral("Филиал №2"));
    EXPECT_EQ(t[0].DocNumber, QStringLiteral("ТТН-0042"));
    EXPECT_EQ(VarToDateTime(t[0].DocDate), EncodeDate(2024, 2, 9));
    EXPECT_EQ(t[0].DateTrans, EncodeDate(2024, 2, 10));
    EXPECT_EQ(t[0].Vat, Money(200100));
    EXPECT_EQ(t[0].Cost, Money(1000500));
    EXPECT_EQ(t[0].CostVat, Money(1200600));
    EXPECT_EQ(t[0].SvPlace, QStringLiteral("П"));
    EXPECT_EQ(t[0].Status, 5);
    // a branch number with leading zeros keeps them in the identifier and the name
    EXPECT_EQ(t[1].IdPredpr, 1900000020007LL);
    EXPECT_EQ(t[1].NamePredpr, QStringLiteral("190000002 0007 - ООО \"Ромашка\""));
    EXPECT_EQ(VarToStr(t[1].DopUnn), QStringLiteral("3"));
    EXPECT_TRUE(VarIsNull(t[1].DocDate));
    ExpectWindowRestored();
}

// Where the rows start: the first filled column-1 cell that is not the caption, else row 3; a
// row with an e-invoice number passed over that way is told.
TEST_F(Import, FirstDataRowRule)
{
    Start();
    struct Case {
        const char* name;
        std::vector<TRow> rows;
        int firstRow, colOffset;
        QStringList imported;
        QString said;   // the box's text, "" for none
    };
    TRow titleInCol1;
    titleInCol1.Text(1, QStringLiteral("Реестр ЭСЧФ"));
    TRow noCol1 = Invoice(kN1);
    noCol1.Drop(1);
    TRow noCol1b = Invoice(kN2);
    noCol1b.Drop(1);
    const std::vector<Case> cases = {
        {"caption first", {Caption(), Invoice(kN1), Invoice(kN2)}, 1, 0, {kN1, kN2}, {}},
        // the used range starts at C4: columns and rows count from there
        {"range not at A1", {Caption(), Invoice(kN1), Invoice(kN2)}, 4, 2, {kN1, kN2}, {}},
        // other text above the caption: the rows start there, so the caption row is read as
        // data and fails on its identifier
        {"title in column 1", {titleInCol1, Caption(), Invoice(kN1)}, 1, 0, {kN1},
         QStringLiteral("Не загружено строк: 1.\ntitle in column 1.xlsx, строка 2, ЭСЧФ Номер ЭСЧФ: в ячейке B2 (столбец 2) "
                        "не УНП: УНН поставщика")},
        // nothing in column 1 but the caption: from row 3, so row 2 is passed over
        {"only the caption in column 1", {Caption(), noCol1, noCol1b}, 1, 0, {kN2},
         QStringLiteral("В файле only the caption in column 1.xlsx не прочитано: строка 2 с номером ЭСЧФ стоит выше строки 3, "
                        "с которой начинается чтение: в столбце 1 нет ни одного значения.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Boxes.clear();
        const QString p = Path(QString::fromUtf8(c.name) + QStringLiteral(".xlsx"));
        WriteBook(p, c.rows, c.firstRow, c.colOffset);
        Run({p});
        EXPECT_EQ(Numbers(), c.imported);
        ASSERT_EQ(boxes.Boxes.size(), c.said.isEmpty() ? 0u : 1u);
        if (!c.said.isEmpty()) {
            EXPECT_EQ(boxes.Boxes[0].Text, c.said);
        }
    }
}

TEST_F(Import, RepeatedNumberAcrossFilesFailsItsRowOnly)
{
    Start();
    WriteBook(Path(QStringLiteral("one.xlsx")), {Caption(), Invoice(kN1), Invoice(kN2)});
    WriteBook(Path(QStringLiteral("two.xlsx")), {Caption(), Invoice(kN2), Invoice(kN3)});
    // a path written with back-slashes still shows the bare file name
    QFile::copy(Path(QStringLiteral("two.xlsx")), Path(QStringLiteral("dir\\two.xlsx")));
    Run({Path(QStringLiteral("one.xlsx")), Path(QStringLiteral("dir\\two.xlsx"))});

    EXPECT_EQ(Numbers(), (QStringList{kN1, kN2, kN3}));
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text, QStringLiteral("Не загружено строк: 1.\ntwo.xlsx, строка 2, ЭСЧФ ") + kN2 +
                                       QStringLiteral(": ЭСЧФ с этим номером уже загружен"));
    EXPECT_EQ(boxes.Boxes[0].Flags, UINT(MB_OK | MB_ICONERROR));
    ExpectWindowRestored();

    // the next import starts from an empty table
    boxes.Boxes.clear();
    Run({Path(QStringLiteral("two.xlsx"))});
    EXPECT_EQ(Numbers(), (QStringList{kN2, kN3}));
    EXPECT_TRUE(boxes.Boxes.empty());
}

// A load replaces the one before it only as a whole: an empty or broken file among the chosen
// ones leaves the rows loaded before, and keeps none of the failed load's own.
TEST_F(Import, AFailedLoadLeavesThePreviousOne)
{
    Start();
    WriteBook(Path(QStringLiteral("first.xlsx")), {Caption(), Invoice(kN1)});
    WriteBook(Path(QStringLiteral("second.xlsx")), {Caption(), Invoice(kN2), Invoice(kN3)});
    for (const char* name : {"empty.xlsx", "empty.csv", "broken.xlsx"}) {
        QFile f(Path(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        if (QByteArray(name).startsWith("broken"))
            f.write(QByteArrayLiteral("PK\x03\x04 this is no workbook"));
    }
    Run({Path(QStringLiteral("first.xlsx"))});
    ASSERT_EQ(Numbers(), QStringList{kN1});

    struct Case {
        const char* name;
        QStringList files;
        QString culprit;
    };
    const QString second = Path(QStringLiteral("second.xlsx"));
    const std::vector<Case> cases = {
        {"an empty workbook after a good one", {second, Path(QStringLiteral("empty.xlsx"))}, QStringLiteral("empty.xlsx")},
        {"an empty csv after a good one", {second, Path(QStringLiteral("empty.csv"))}, QStringLiteral("empty.csv")},
        {"a broken workbook first", {Path(QStringLiteral("broken.xlsx")), second}, QStringLiteral("broken.xlsx")},
        {"a broken workbook last", {second, Path(QStringLiteral("broken.xlsx"))}, QStringLiteral("broken.xlsx")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Boxes.clear();
        Run(c.files);
        EXPECT_EQ(Numbers(), QStringList{kN1});
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        const QString text = boxes.Boxes[0].Text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Произошла ошибка с текстом: "))) << text.toStdString();
        EXPECT_TRUE(text.contains(c.culprit)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Загрузка отменена, прежние данные не изменены."))) << text.toStdString();
        ExpectWindowRestored();
    }
    // a load that succeeds replaces it
    Run({second});
    EXPECT_EQ(Numbers(), (QStringList{kN2, kN3}));
}

// A workbook chosen together with its own copy: every row of the copy repeats a number. One box
// tells that the copy gave no row, how many rows were not loaded and names the first of them,
// in Russian.
TEST_F(Import, TheRowErrorsOfALoadShowInOneBox)
{
    Start();
    std::vector<TRow> rows{Caption()};
    QStringList numbers;
    for (int i = 1; i <= 25; ++i) {
        numbers << QStringLiteral("190000001-2024-%1").arg(i, 10, 10, QLatin1Char('0'));
        rows.push_back(Invoice(numbers.back()));
    }
    WriteBook(Path(QStringLiteral("kk.xlsx")), rows, 2);   // the caption on sheet row 2
    ASSERT_TRUE(QFile::copy(Path(QStringLiteral("kk.xlsx")), Path(QStringLiteral("kk - копия.xlsx"))));
    Run({Path(QStringLiteral("kk.xlsx")), Path(QStringLiteral("kk - копия.xlsx"))});

    EXPECT_EQ(Numbers(), numbers);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    const QStringList lines = boxes.Boxes[0].Text.split(u'\n');
    ASSERT_EQ(lines.size(), 13) << boxes.Boxes[0].Text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Из файла kk - копия.xlsx не загружено ни одной строки: не принято строк: 25 (причины ниже)."));
    EXPECT_EQ(lines[1], QStringLiteral("Не загружено строк: 25."));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(lines[2 + i], QStringLiteral("kk - копия.xlsx, строка %1, ЭСЧФ %2: ЭСЧФ с этим номером уже загружен")
                                    .arg(3 + i)
                                    .arg(numbers[i]));
    EXPECT_EQ(lines[12], QStringLiteral("...и ещё 15."));
    EXPECT_EQ(boxes.Boxes[0].Flags, UINT(MB_OK | MB_ICONERROR));
    ExpectWindowRestored();
}

// Column 10 is a branch number, which the comparison takes as the branches' own numbers
// (smallint): a row whose column 10 is no such number is refused and named, so that it does not
// bring every later reconciliation down with an overflow nobody can place.
TEST_F(Import, ARowWhoseBranchNumberIsNoBranchNumberIsRefused)
{
    Start();
    auto row = [](int n, const QString& dop) {
        TRow r = Invoice(QStringLiteral("190000001-2024-%1").arg(n, 10, 10, QLatin1Char('0')));
        r.Text(10, dop);
        return r;
    };
    TRow number = Invoice(QStringLiteral("190000001-2024-0000000005"));
    number.Num(10, 70000);
    WriteBook(Path(QStringLiteral("d.xlsx")), {Caption(), row(1, QStringLiteral("40000")), row(2, QStringLiteral("5а")),
                                               row(3, QStringLiteral("2,5")), row(4, QStringLiteral(" 02 ")), number});
    Run({Path(QStringLiteral("d.xlsx"))});
    EXPECT_EQ(Numbers(), QStringList{QStringLiteral("190000001-2024-0000000004")});
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text, QStringLiteral("Не загружено строк: 4.\n"
                                                  "d.xlsx, строка 2, ЭСЧФ 190000001-2024-0000000001: в ячейке J2 (столбец 10) не номер филиала: 40000\n"
                                                  "d.xlsx, строка 3, ЭСЧФ 190000001-2024-0000000002: в ячейке J3 (столбец 10) не номер филиала: 5а\n"
                                                  "d.xlsx, строка 4, ЭСЧФ 190000001-2024-0000000003: в ячейке J4 (столбец 10) не номер филиала: 2,5\n"
                                                  "d.xlsx, строка 6, ЭСЧФ 190000001-2024-0000000005: в ячейке J6 (столбец 10) не номер филиала: 70000"));
    EXPECT_EQ(Table()[0].DopUnn.AsInteger(), 2);
    ExpectWindowRestored();
    // the comparison reads the loaded rows
    dm->CrSvodInv->ExecSQL();
    TADOQuery* compare = dm->SelectSvodInv;
    compare->Parameters()->ParamByName(QStringLiteral("FirstDate"))->SetValue(Variant(QStringLiteral("01.02.2024")));
    compare->Parameters()->ParamByName(QStringLiteral("SecondDate"))->SetValue(Variant(QStringLiteral("29.02.2024")));
    compare->Parameters()->ParamByName(QStringLiteral("isFilial"))->SetValue(Variant(false));
    EXPECT_NO_THROW(compare->Open());
    EXPECT_EQ(compare->RecordCount(), 1);
}

// A row's texts land as the table takes them: blanks past a column's size are dropped (an
// e-invoice number with a trailing blank after its 25 characters loads as the number), other
// excess is the row's error, never a name stored cut; a name that just fits is stored whole.
TEST_F(Import, ARowsTextsLandAsTheTableTakesThem)
{
    Start();
    const QString prefix = QStringLiteral("190000001 - ");
    const QString fits = QString(200 - prefix.size(), u'Я'), over = fits + u'я';
    WriteBook(Path(QStringLiteral("long.xlsx")),
              {Caption(), Invoice(kN1 + QStringLiteral(" ")).Text(4, fits + QStringLiteral("   ")), Invoice(kN2).Text(4, over),
               Invoice(kN3 + QStringLiteral("  "))});
    Run({Path(QStringLiteral("long.xlsx"))});

    EXPECT_EQ(Numbers(), (QStringList{kN1, kN3}));
    EXPECT_EQ(Table().front().NamePredpr, prefix + fits);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    const QString said = boxes.Boxes[0].Text;
    EXPECT_TRUE(said.contains(QStringLiteral("long.xlsx, строка 3, ЭСЧФ ") + kN2 +
                              QStringLiteral(": в ячейке D3 (столбец 4, наименование контрагента) длина текста 189, допустимо не более 188")))
        << said.toStdString();
    EXPECT_FALSE(said.contains(kN1)) << said.toStdString();
    EXPECT_FALSE(said.contains(kN3)) << said.toStdString();
    ExpectWindowRestored();
}

// A UNN, a branch number or a document number the sheet keeps as a number loads as its digits,
// never in exponent form; the code's branch number gets back the leading zeros a number drops.
TEST_F(Import, NumbersInTextColumnsLoadAsTheirDigits)
{
    Start();
    WriteBook(Path(QStringLiteral("numbers.xlsx")),
              {Caption(), Invoice(kN1).Num(2, 190000001).Num(3, 12).Num(10, 2).Num(38, 1234567890123456),
               Invoice(kN2, QStringLiteral("190000001"), QStringLiteral("0012")).Num(38, 42)});
    Run({Path(QStringLiteral("numbers.xlsx"))});

    EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].Text.toStdString();
    const std::vector<TStored> t = Table();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].IdPredpr, 1900000010012);
    EXPECT_EQ(t[0].NamePredpr, QStringLiteral("190000001 0012 - ООО \"Ромашка\""));
    EXPECT_EQ(t[0].DocNumber, QStringLiteral("1234567890123456"));
    EXPECT_EQ(t[0].DopUnn.AsInteger(), 2);
    EXPECT_EQ(t[1].IdPredpr, t[0].IdPredpr);
    EXPECT_EQ(t[1].DocNumber, QStringLiteral("42"));
    ExpectWindowRestored();
}

// A text too long for its column is told by the workbook cell it comes from, with its length
// and the length the column takes, so the user can shorten it there.
TEST_F(Import, ATextTooLongIsToldByItsCellAndLengths)
{
    Start();
    const QString n4 = QStringLiteral("190000001-2024-0000000004"), n5 = QStringLiteral("190000001-2024-0000000005");
    const QString n6 = QStringLiteral("190000001-2024-0000000007");
    struct Case {
        TRow Row;
        QString Invoice, Reason;
    };
    const std::vector<Case> cases = {
        {Invoice(kN1).Text(11, QString(201, u'п')), kN1, QStringLiteral("в ячейке K2 (столбец 11, получатель) длина текста 201, допустимо не более 200")},
        {Invoice(kN2).Text(14, QString(71, u'ф') + QStringLiteral("  ")), kN2,
         QStringLiteral("в ячейке N3 (столбец 14, подписавший) длина текста 71, допустимо не более 70")},
        {Invoice(kN3 + u'9'), kN3 + u'9', QStringLiteral("в ячейке O4 (столбец 15, номер ЭСЧФ) длина текста 26, допустимо не более 25")},
        // what the user cannot see is named
        {Invoice(n6 + QChar(0x00A0)), n6 + QChar(0x00A0),
         QStringLiteral("в ячейке O5 (столбец 15, номер ЭСЧФ) длина текста 26, допустимо не более 25; в конце текста стоят неразрывные пробелы")},
        {Invoice(n4).Text(38, QString(51, u'7')), n4, QStringLiteral("в ячейке AL6 (столбец 38, номер документа) длина текста 51, допустимо не более 50")},
        // the name follows the UNN and the branch number in its column of the table
        {Invoice(n5, QStringLiteral("190000001"), QStringLiteral("0012")).Text(4, QString(200, u'Н')), n5,
         QStringLiteral("в ячейке D7 (столбец 4, наименование контрагента) длина текста 200, допустимо не более 183")},
    };
    std::vector<TRow> rows{Caption()};
    for (const Case& c : cases) rows.push_back(c.Row);
    rows.push_back(Invoice(QStringLiteral("190000001-2024-0000000006")));
    WriteBook(Path(QStringLiteral("long.xlsx")), rows);
    Run({Path(QStringLiteral("long.xlsx"))});

    EXPECT_EQ(Numbers(), QStringList{QStringLiteral("190000001-2024-0000000006")});
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    QStringList want{QStringLiteral("Не загружено строк: %1.").arg(cases.size())};
    for (size_t i = 0; i < cases.size(); ++i)
        want << QStringLiteral("long.xlsx, строка %1, ЭСЧФ %2: %3").arg(i + 2).arg(cases[i].Invoice, cases[i].Reason);
    EXPECT_EQ(boxes.Boxes[0].Text.split(u'\n'), want);
    ExpectWindowRestored();
}

TEST(CellToCurrency, EitherDecimalMarkUnderEitherLocale)
{
    const QChar saved = FormatSettings.DecimalSeparator;
    const QChar savedThousand = FormatSettings.ThousandSeparator;
    struct Case {
        Variant cell;
        int64_t thousandths;
    };
    const std::vector<Case> cases = {
        {Variant(QStringLiteral("1 234,56")), 1234560}, {Variant(QStringLiteral("1 234.56")), 1234560},
        {Variant(QStringLiteral("12 345 678.9")), 12345678900}, {Variant(1234.5), 1234500},
        {Variant(QString()), 0}, {Variant(), 0}, {Variant(QStringLiteral("-0,125")), -125},
        // blanks nobody sees: no-break, narrow no-break, thin and zero-width spaces, a tab
        {Variant(QStringLiteral("20\u00A0000,00")), 20000000}, {Variant(QStringLiteral("1\u202F234\u202F567.5")), 1234567500},
        {Variant(QStringLiteral("\u20091\u2009000,25\t")), 1000250}, {Variant(QStringLiteral("3\u200B000\uFEFF")), 3000000},
    };
    for (QChar sep : {u',', u'.'}) {
        FormatSettings.DecimalSeparator = sep;
        FormatSettings.ThousandSeparator = sep == u',' ? QChar(0xA0) : u',';
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 under '%2'").arg(VarToStr(c.cell)).arg(sep).toStdString());
            EXPECT_EQ(TLoadExcelProcess::CellToCurrency(c.cell), Money(c.thousandths));
        }
        EXPECT_THROW(TLoadExcelProcess::CellToCurrency(Variant(QStringLiteral("сто"))), EConvertError);
    }
    FormatSettings.DecimalSeparator = saved;
    FormatSettings.ThousandSeparator = savedThousand;
}

TEST_F(Import, MoneyTextImportsUnderAPointLocale)
{
    Start();
    const QChar saved = FormatSettings.DecimalSeparator;
    FormatSettings.DecimalSeparator = u'.';
    TRow r = Invoice(kN1);
    r.Text(41, QStringLiteral("1 000,5")).Text(43, QStringLiteral("200.1")).Drop(44);
    WriteBook(Path(QStringLiteral("m.xlsx")), {Caption(), r});
    Run({Path(QStringLiteral("m.xlsx"))});
    FormatSettings.DecimalSeparator = saved;
    const std::vector<TStored> t = Table();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].Cost, Money(1000500));
    EXPECT_EQ(t[0].Vat, Money(200100));
    EXPECT_EQ(t[0].CostVat, Money(0));
    EXPECT_TRUE(boxes.Boxes.empty());
}

// Amounts as office programs write them as text: thousands grouped by no-break spaces.
TEST_F(Import, AmountsGroupedByNoBreakSpacesLoadWhole)
{
    Start();
    TRow nbsp = Invoice(kN1), narrow = Invoice(kN2);
    nbsp.Text(41, QStringLiteral("100\u00A0000,00")).Text(43, QStringLiteral("20\u00A0000,00")).Text(44, QStringLiteral("120\u00A0000,00"));
    narrow.Text(41, QStringLiteral("1\u202F000\u202F000,5")).Text(43, QStringLiteral("200\u202F000,1"))
        .Text(44, QStringLiteral("1\u202F200\u202F000,6"));
    WriteBook(Path(QStringLiteral("nbsp.xlsx")), {Caption(), nbsp, narrow});
    Run({Path(QStringLiteral("nbsp.xlsx"))});

    EXPECT_TRUE(boxes.Boxes.empty()) << (boxes.Boxes.empty() ? std::string() : boxes.Boxes[0].Text.toStdString());
    const std::vector<TStored> t = Table();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].Cost, Money(100000000));
    EXPECT_EQ(t[0].Vat, Money(20000000));
    EXPECT_EQ(t[0].CostVat, Money(120000000));
    EXPECT_EQ(t[1].Cost, Money(1000000500));
    EXPECT_EQ(t[1].Vat, Money(200000100));
    EXPECT_EQ(t[1].CostVat, Money(1200000600));
    ExpectWindowRestored();
}

TEST_F(Import, BadCellsAreRowErrorsAndTheRestImports)
{
    Start();
    TRow badDate = Invoice(kN1);
    badDate.Text(20, QStringLiteral("вчера"));
    TRow badMoney = Invoice(kN2);
    badMoney.Text(43, QStringLiteral("двести"));
    TRow badUnn = Invoice(QStringLiteral("190000001-2024-0000000004"), QStringLiteral("19000000X"));
    // the cell that is no number is named; digits that together are too long for a code, both
    TRow badBranch = Invoice(QStringLiteral("190000001-2024-0000000005"), QStringLiteral("190000001"), QStringLiteral("5а"));
    TRow tooLong = Invoice(QStringLiteral("190000001-2024-0000000006"), QStringLiteral("1900000011234567"), QStringLiteral("0001"));
    WriteBook(Path(QStringLiteral("bad.xlsx")), {Caption(), badDate, badMoney, Invoice(kN3), badUnn, badBranch, tooLong});
    Run({Path(QStringLiteral("bad.xlsx"))});

    EXPECT_EQ(Numbers(), QStringList{kN3});
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text.split(u'\n'),
              (QStringList{QStringLiteral("Не загружено строк: 5."),
                           QStringLiteral("bad.xlsx, строка 2, ЭСЧФ ") + kN1 + QStringLiteral(": в ячейке T2 (столбец 20) не дата: вчера"),
                           QStringLiteral("bad.xlsx, строка 3, ЭСЧФ ") + kN2 + QStringLiteral(": в ячейке AQ3 (столбец 43) не число: двести"),
                           QStringLiteral("bad.xlsx, строка 5, ЭСЧФ 190000001-2024-0000000004: в ячейке B5 (столбец 2) не УНП: 19000000X"),
                           QStringLiteral("bad.xlsx, строка 6, ЭСЧФ 190000001-2024-0000000005: в ячейке C6 (столбец 3) не номер "
                                          "филиала: 5а"),
                           QStringLiteral("bad.xlsx, строка 7, ЭСЧФ 190000001-2024-0000000006: в ячейках B7 и C7 (столбцы 2 и 3) "
                                          "не УНП и номер филиала: 1900000011234567 0001")}));
    ExpectWindowRestored();
}

// A date the summary table cannot hold (before 1753, after 9999, no number at all) is a row
// error naming the sheet row, never a made-up date; the first and last days that fit import.
TEST_F(Import, DatesOutsideTheTablesRangeAreRowErrors)
{
    Start();
    struct Case {
        int col;
        double value;   // a day number, written as a date-formatted cell
        const char* text;   // or a typed date
    };
    const Case bad[] = {
        {20, 1e308, nullptr}, {20, -1e308, nullptr}, {20, std::nan(""), nullptr}, {39, 3000000, nullptr},
        {39, -693594, nullptr}, {20, 0, "31.12.1752"}, {39, -53689, nullptr},
    };
    std::vector<TRow> rows{Caption()};
    QStringList badNumbers;
    for (size_t i = 0; i < std::size(bad); ++i) {
        const QString number = QStringLiteral("190000001-2024-00000001%1").arg(i, 2, 10, QLatin1Char('0'));
        TRow r = Invoice(number);
        if (bad[i].text)
            r.Text(bad[i].col, QString::fromUtf8(bad[i].text));
        else
            r.Cells[bad[i].col] = TXlsxCell::MakeNumber(bad[i].col, bad[i].value, kDate);
        rows.push_back(r);
        badNumbers << number;
    }
    TRow first = Invoice(kN1), last = Invoice(kN2);
    first.Date(20, QDate(1753, 1, 1)).Date(39, QDate(1753, 1, 1));
    last.Date(20, QDate(9999, 12, 31));
    last.Cells[39] = TXlsxCell::MakeNumber(39, double(QDate(1899, 12, 30).daysTo(QDate(9999, 12, 31))) + 0.999, kDate);
    rows.push_back(first);
    rows.push_back(last);
    WriteBook(Path(QStringLiteral("dates.xlsx")), rows, 3);   // the caption on sheet row 3
    Run({Path(QStringLiteral("dates.xlsx"))});

    EXPECT_EQ(Numbers(), (QStringList{kN1, kN2}));
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    const QStringList lines = boxes.Boxes[0].Text.split(u'\n');
    ASSERT_EQ(lines.size(), int(std::size(bad)) + 1) << boxes.Boxes[0].Text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Не загружено строк: %1.").arg(std::size(bad)));
    for (size_t i = 0; i < std::size(bad); ++i) {
        SCOPED_TRACE(i);
        const QString want = QStringLiteral("dates.xlsx, строка %1, ЭСЧФ %2: в ячейке %3 (столбец %4) дата вне допустимого "
                                            "диапазона (01.01.1753 - 31.12.9999)")
                                 .arg(4 + i)
                                 .arg(badNumbers[int(i)])
                                 .arg(QString::fromLatin1(SheetColumnName(bad[i].col)) + QString::number(4 + i))
                                 .arg(bad[i].col);
        EXPECT_TRUE(lines[int(i) + 1].startsWith(want)) << lines[int(i) + 1].toStdString();
    }
    const std::vector<TStored> t = Table();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].DateTrans, EncodeDate(1753, 1, 1));
    EXPECT_EQ(t[1].DateTrans, EncodeDate(9999, 12, 31));
    ExpectWindowRestored();
}

// A sheet narrower than the 44 columns a row is read from ends the load with one box that
// names the file and the columns it lacks; the load keeps nothing of its own, the rows of the
// load before stay and the window is given back.
TEST_F(Import, NarrowSheets)
{
    auto cut = [](TRow r, int lastCol) {
        for (auto it = r.Cells.begin(); it != r.Cells.end();)
            it = it->first > lastCol ? r.Cells.erase(it) : std::next(it);
        return r;
    };
    struct TCase {
        const char* File;
        int Columns;
        const char* Lacking;
    };
    const TCase cases[] = {
        {"c43.xlsx", 43, "AR"},
        {"c30.xlsx", 30, "AL, AM, AO, AQ, AR"},
        {"c3.xlsx", 3, "D, J, K, N, O, T, AL, AM, AO, AQ, AR"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        Start();
        const QString file = QString::fromLatin1(c.File);
        WriteBook(Path(QStringLiteral("before.xlsx")), {Caption(), Invoice(kN3)});
        Run({Path(QStringLiteral("before.xlsx"))});
        WriteBook(Path(QStringLiteral("wide.xlsx")), {Caption(), Invoice(kN1)});
        WriteBook(Path(file), {cut(Caption(), c.Columns), cut(Invoice(kN2), c.Columns).Text(c.Columns, QStringLiteral("x"))});
        Run({Path(QStringLiteral("wide.xlsx")), Path(file)});

        EXPECT_EQ(Numbers(), QStringList{kN3});
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].Text, QStringLiteral("Произошла ошибка с текстом: В файле %1 нет столбцов %2: это не "
                                                      "файл камерального контроля\nЗагрузка отменена, прежние данные "
                                                      "не изменены.")
                                           .arg(file, QString::fromLatin1(c.Lacking)));
        ExpectWindowRestored();
        TearDown();
        boxes.Boxes.clear();
    }
}

// A table that starts at column B (column A empty, so the used range starts there) and ends a
// column short, at AR: the box names the column it lacks as the user sees it, AS, from an .xlsx,
// an .xls and a csv alike.
TEST_F(Import, ASheetStartingAtColumnBNamesTheColumnItLacksAsShown)
{
    Start();
    const auto shifted = [](const TRow& r) {
        TRow out;
        for (const auto& [col, cell] : r.Cells)
            if (col < 44)
                out.Cells[col + 1] = cell;
        return out;
    };
    const std::vector<TRow> rows = {shifted(Caption()), shifted(Invoice(kN1))};
    WriteBook(Path(QStringLiteral("b.xlsx")), rows);
    WriteFile(Path(QStringLiteral("b.xls")), MakeXls(XlsBook(rows)));
    QFile csv(Path(QStringLiteral("b.csv")));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write(';' + CsvCaptionLine().replace(QByteArray(43, ';'), QByteArray(42, ';')) + ';' +
              CsvInvoiceLine(kN1, "ООО").replace(";1 200,6", ""));
    csv.close();

    for (const QString& file : {QStringLiteral("b.xlsx"), QStringLiteral("b.xls"), QStringLiteral("b.csv")}) {
        SCOPED_TRACE(file.toStdString());
        boxes.Boxes.clear();
        Run({Path(file)});
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].Text, QStringLiteral("Произошла ошибка с текстом: В файле %1 нет столбцов AS: это не файл "
                                                      "камерального контроля\nЗагрузка отменена, прежние данные не изменены.")
                                           .arg(file));
        ExpectWindowRestored();
    }
}

// One value left of the table widens the used range by a column, so every column would be read
// from its neighbour: below the table or above it, in a workbook or a csv written from one, the
// load is refused naming the file, the caption's cell and the value's; the load before stays.
TEST_F(Import, AValueLeftOfTheTableIsToldByItsCell)
{
    Start();
    WriteBook(Path(QStringLiteral("before.xlsx")), {Caption(), Invoice(kN3)});
    Run({Path(QStringLiteral("before.xlsx"))});
    ASSERT_EQ(Numbers(), QStringList{kN3});

    std::vector<TRow> table{Caption()};
    for (int i = 1; i <= 7; ++i)
        table.push_back(Invoice(QStringLiteral("190000001-2024-%1").arg(10 + i, 10, 10, QLatin1Char('0'))));
    // column 0 shifted by one: column A, left of the table in B3:AS10
    const TRow stray = TRow().Text(0, QStringLiteral("x"));
    std::vector<TRow> below = table;
    below.push_back(TRow());
    below.push_back(stray);
    WriteBook(Path(QStringLiteral("below.xlsx")), below, 3, 1);
    std::vector<TRow> above{stray, TRow()};
    above.insert(above.end(), table.begin(), table.end());
    WriteBook(Path(QStringLiteral("above.xlsx")), above, 1, 1);
    // the same table saved as a csv: an empty first field on every line, then a last line
    QByteArray lines = ';' + CsvCaptionLine();
    for (int i = 1; i <= 3; ++i)
        lines += ';' + CsvInvoiceLine(QStringLiteral("190000001-2024-%1").arg(20 + i, 10, 10, QLatin1Char('0')), "ООО");
    for (const auto& [name, last] : {std::pair{"x.csv", QByteArray("x\r\n")}, std::pair{"nul.csv", QByteArray("\0\r\n", 3)}}) {
        QFile f(Path(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines + last);
    }

    struct TCase {
        QString File, Said;
    };
    const QString head = QStringLiteral("заголовок «Код страны поставщика» стоит в ячейке %1, а столбцы читаются от столбца A: "
                                        "левее таблицы в ячейке %2 значение «%3»");
    const TCase cases[] = {
        {QStringLiteral("below.xlsx"), head.arg(QStringLiteral("B3"), QStringLiteral("A12"), QStringLiteral("x"))},
        {QStringLiteral("above.xlsx"), head.arg(QStringLiteral("B3"), QStringLiteral("A1"), QStringLiteral("x"))},
        {QStringLiteral("x.csv"), head.arg(QStringLiteral("B1"), QStringLiteral("A5"), QStringLiteral("x"))},
        {QStringLiteral("nul.csv"),
         head.arg(QStringLiteral("B1"), QStringLiteral("A5"), QStringLiteral("?")) + QStringLiteral(" (в строке 5 файла нулевой байт)")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        boxes.Boxes.clear();
        Run({Path(c.File)});
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        const QString text = boxes.Boxes[0].Text;
        EXPECT_TRUE(text.contains(QStringLiteral("В файле ") + c.File + u' ' + c.Said)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Загрузка отменена, прежние данные не изменены."))) << text.toStdString();
        EXPECT_EQ(Numbers(), QStringList{kN3});
        ExpectWindowRestored();
    }
}

// A file that gives no row says so, naming itself and why, beside the files that load: rows
// below the caption whose column 1 is empty are passed over down to a last line that fills it
// ("x", or a NUL byte, which is also the row's own error); rows without a number; a table of
// nothing but captions.
TEST_F(Import, AFileThatGivesNoRowIsToldByName)
{
    Start();
    WriteBook(Path(QStringLiteral("good.xlsx")), {Caption(), Invoice(kN1)});
    QByteArray lines = CsvCaptionLine();
    for (int i = 1; i <= 3; ++i)
        lines += CsvInvoiceLine(QStringLiteral("190000001-2024-%1").arg(20 + i, 10, 10, QLatin1Char('0')), "ООО").mid(3);
    for (const auto& [name, last] : {std::pair{"x.csv", QByteArray("x\r\n")}, std::pair{"nul.csv", QByteArray("\0\r\n", 3)}}) {
        QFile f(Path(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines + last);
    }
    WriteBook(Path(QStringLiteral("captions.xlsx")), {Caption(), Caption()});
    WriteBook(Path(QStringLiteral("numberless.xlsx")), {Caption(), Invoice(kN2).Drop(15), Invoice(kN3).Drop(15)});

    const QString unread = QStringLiteral("строки 2-4 (с номером ЭСЧФ: 3) стоят выше строки 5, с которой начинается чтение: "
                                          "это первая строка, где заполнен столбец 1 («%1»)");
    struct TCase {
        QString File, Said;
    };
    const TCase cases[] = {
        {QStringLiteral("x.csv"), QStringLiteral("Из файла x.csv не загружено ни одной строки: ") + unread.arg(QStringLiteral("x")) + u'.'},
        {QStringLiteral("nul.csv"), QStringLiteral("Из файла nul.csv не загружено ни одной строки: ") + unread.arg(QStringLiteral("?")) +
                                        QStringLiteral(", в строке 5 файла нулевой байт; не принято строк: 1 (причины ниже).\n"
                                                       "Не загружено строк: 1.\nnul.csv, строка 5: в строке 5 файла нулевой байт")},
        {QStringLiteral("numberless.xlsx"), QStringLiteral("Из файла numberless.xlsx не загружено ни одной строки: в строках 2-3 "
                                                           "нет номера ЭСЧФ (столбец 15).")},
        {QStringLiteral("captions.xlsx"), QStringLiteral("Из файла captions.xlsx не загружено ни одной строки: ниже строки "
                                                         "заголовка нет строк.")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        boxes.Boxes.clear();
        Run({Path(QStringLiteral("good.xlsx")), Path(c.File)});
        EXPECT_EQ(Numbers(), QStringList{kN1});
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].Text, c.Said);
        ExpectWindowRestored();
    }
}

// Many files that give no row: the box names the first ten, counts the others, and the row
// errors after them are capped alike.
TEST_F(Import, ManyFilesThatGiveNoRowAreCountedPastTheFirstTen)
{
    Start();
    QStringList paths{Path(QStringLiteral("good.xlsx"))};
    WriteBook(paths.front(), {Caption(), Invoice(kN1)});
    for (int i = 1; i <= 14; ++i) {
        paths << Path(QStringLiteral("empty%1.xlsx").arg(i, 2, 10, QLatin1Char('0')));
        WriteBook(paths.back(), {Caption()});
    }
    paths << Path(QStringLiteral("copy.xlsx"));
    std::vector<TRow> copy{Caption()};
    for (int i = 0; i < 12; ++i)
        copy.push_back(Invoice(kN1));
    WriteBook(paths.back(), copy);
    Run(paths);
    EXPECT_EQ(Numbers(), QStringList{kN1});
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    const QStringList lines = boxes.Boxes[0].Text.split(u'\n');
    ASSERT_EQ(lines.size(), 10 + 1 + 1 + 10 + 1) << boxes.Boxes[0].Text.toStdString();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(lines[i], QStringLiteral("Из файла empty%1.xlsx не загружено ни одной строки: ниже строки заголовка нет строк.")
                                .arg(i + 1, 2, 10, QLatin1Char('0')));
    // four more empty ones and the copy
    EXPECT_EQ(lines[10], QStringLiteral("...и ещё 5."));
    EXPECT_EQ(lines[11], QStringLiteral("Не загружено строк: 12."));
    EXPECT_EQ(lines[22], QStringLiteral("...и ещё 2."));
}

// A file whose one value is a text longer than a cell holds (a 300 MiB cell of a workbook, a
// csv of one 40 MB line) is refused for that, not as an empty file.
TEST_F(Import, AFileOfOneOverlongTextIsToldSo)
{
    Start();
    testsupport::WriteGiantCellWorkbook(Path(QStringLiteral("giant.xlsx")), int64_t(300) << 20, true);
    {
        QFile f(Path(QStringLiteral("line.csv")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(40'000'000, 'x') + "\r\n");
    }
    const std::pair<QString, QString> cases[] = {{QStringLiteral("giant.xlsx"), QStringLiteral("C2")},
                                                  {QStringLiteral("line.csv"), QStringLiteral("A1")}};
    for (const auto& [file, cell] : cases) {
        SCOPED_TRACE(file.toStdString());
        boxes.Boxes.clear();
        Run({Path(file)});
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].Text, QStringLiteral("Произошла ошибка с текстом: В файле %1 нет ни одного значения, которое "
                                                      "удалось прочитать: в ячейке %2 текст длиннее 32767 знаков\nЗагрузка "
                                                      "отменена, прежние данные не изменены.")
                                           .arg(file, cell));
        ExpectWindowRestored();
    }
}

// A csv of three columns chosen as the workbook says so by name.
TEST_F(Import, ThreeColumnCsvIsNamedWithTheColumnsItLacks)
{
    Start();
    QFile f(Path(QStringLiteral("list.csv")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("a;b;c\n1;2;3\n");
    f.close();
    Run({Path(QStringLiteral("list.csv"))});
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_TRUE(boxes.Boxes[0].Text.contains(QStringLiteral("В файле list.csv нет столбцов D, J"))) << boxes.Boxes[0].Text.toStdString();
    EXPECT_FALSE(boxes.Boxes[0].Text.contains(QStringLiteral("out of bounds")));
}

TEST_F(Import, UnreadableWorkbookEndsTheImportWithTheWindowRestored)
{
    Start();
    WriteBook(Path(QStringLiteral("before.xlsx")), {Caption(), Invoice(kN3)});
    Run({Path(QStringLiteral("before.xlsx"))});
    WriteBook(Path(QStringLiteral("good.xlsx")), {Caption(), Invoice(kN1)});
    QFile bad(Path(QStringLiteral("broken.xlsx")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArrayLiteral("PK\x03\x04 this is no workbook"));
    bad.close();
    Run({Path(QStringLiteral("good.xlsx")), Path(QStringLiteral("broken.xlsx")), Path(QStringLiteral("missing.xlsx"))});

    EXPECT_EQ(Numbers(), QStringList{kN3});
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_TRUE(boxes.Boxes[0].Text.startsWith(QStringLiteral("Произошла ошибка с текстом: ")));
    EXPECT_TRUE(boxes.Boxes[0].Text.contains(QStringLiteral("broken.xlsx"))) << boxes.Boxes[0].Text.toStdString();
    ExpectWindowRestored();
}

TEST_F(Import, CsvWorkbook)
{
    Start();
    QFile f(Path(QStringLiteral("kk.csv")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QStringList caption(44), row(44);
    caption[0] = QStringLiteral("Код страны поставщика");
    caption[14] = QStringLiteral("Номер ЭСЧФ");
    row[0] = QStringLiteral("112");
    row[1] = QStringLiteral("190000001");
    row[2] = QStringLiteral("0012");
    row[3] = QStringLiteral("\"ООО \"\"Ромашка\"\"\"");
    row[13] = QStringLiteral("Петров П.П.");
    row[14] = kN1;
    row[19] = QStringLiteral("10.02.2024");
    row[40] = QStringLiteral("1 000,50");
    row[42] = QStringLiteral("200,1");
    row[43] = QStringLiteral("1 200,60");
    f.write((caption.join(u';') + QStringLiteral("\r\n") + row.join(u';') + QStringLiteral("\r\n")).toUtf8());
    f.close();
    Run({f.fileName()});

    EXPECT_TRUE(boxes.Boxes.empty()) << (boxes.Boxes.empty() ? std::string() : boxes.Boxes[0].Text.toStdString());
    const std::vector<TStored> t = Table();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].IdPredpr, 1900000010012LL);
    EXPECT_EQ(t[0].NamePredpr, QStringLiteral("190000001 0012 - ООО \"Ромашка\""));
    EXPECT_EQ(t[0].DateTrans, EncodeDate(2024, 2, 10));
    EXPECT_EQ(t[0].Cost, Money(1000500));
    EXPECT_EQ(t[0].CostVat, Money(1200600));
}

// A csv that says it is UTF-8 stays UTF-8 when a byte is not: that row is a row error naming
// the file's line, and every other row keeps its Cyrillic text.
TEST_F(Import, CsvWithABomAndABadByteReportsTheLine)
{
    Start();
    QFile f(Path(QStringLiteral("bom.csv")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBF" + CsvCaptionLine() + CsvInvoiceLine(kN1, QStringLiteral("ООО Ромашка").toUtf8()) +
            CsvInvoiceLine(kN2, QStringLiteral("ООО Лют").toUtf8() + "\xFF" + QStringLiteral("ик").toUtf8()) +
            CsvInvoiceLine(kN3, QStringLiteral("ЧУП Василёк").toUtf8()));
    f.close();
    Run({f.fileName()});

    EXPECT_EQ(Numbers(), (QStringList{kN1, kN3}));
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_TRUE(boxes.Boxes[0].Text.startsWith(QStringLiteral("Не загружено строк: 1.\nbom.csv, строка 3, ЭСЧФ ") +
                                               kN2 + QStringLiteral(": в строке 3 файла байты не в кодировке UTF-8")))
        << boxes.Boxes[0].Text.toStdString();
    const std::vector<TStored> t = Table();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].NamePredpr, QStringLiteral("190000001 - ООО Ромашка"));
    EXPECT_EQ(t[1].NamePredpr, QStringLiteral("190000001 - ЧУП Василёк"));
    ExpectWindowRestored();
}

// A text longer than a cell holds (a workbook) and a NUL in a field (a csv) each fail their
// row with a row error naming the row and the cell or line; the other rows import.
TEST_F(Import, UnreadableCellsAreRowErrorsNamingTheirPlace)
{
    Start();
    TRow longName = Invoice(kN1);
    longName.Text(4, QString(40000, u'Я'));
    WriteBook(Path(QStringLiteral("long.xlsx")), {Caption(), longName, Invoice(kN2)});
    const QString kN4 = QStringLiteral("190000001-2024-0000000004");
    QFile f(Path(QStringLiteral("nul.csv")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(CsvCaptionLine() + CsvInvoiceLine(kN3, QByteArray("ООО Рома") + '\0' + "шка")
            + CsvInvoiceLine(kN4, QStringLiteral("ООО Лютик").toUtf8()));
    f.close();
    Run({Path(QStringLiteral("long.xlsx")), f.fileName()});

    EXPECT_EQ(Numbers(), (QStringList{kN2, kN4}));
    QString said;
    for (const auto& box : boxes.Boxes)
        said += box.Text + u'\n';
    EXPECT_TRUE(said.contains(QStringLiteral("long.xlsx, строка 2, ЭСЧФ ") + kN1 +
                              QStringLiteral(": в ячейке D2 текст длиннее 32767 знаков")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("nul.csv, строка 2, ЭСЧФ ") + kN3 + QStringLiteral(": в строке 2 файла нулевой байт")))
        << said.toStdString();
    ExpectWindowRestored();
}

// In branch mode a row is kept when it carries the branch's number, or one of the branch's
// signers in any letter case, or neither a number nor a signer.
TEST_F(Import, BranchModeKeepsTheBranchsRows)
{
    demo::TDemoOptions o;
    o.Size = 3;
    const demo::TDemoModel probe = demo::BuildDemoModel(o);
    ASSERT_GE(probe.Branches.size(), 2u);
    const int mine = probe.Branches[0].Number, other = probe.Branches[1].Number;
    Start(QString::number(mine));
    const demo::TDemoSigner* ours = nullptr;
    const demo::TDemoSigner* theirs = nullptr;
    for (const demo::TDemoSigner& s : model.Signers) {
        if (s.Filial == mine && !ours) ours = &s;
        if (s.Filial == other && !theirs) theirs = &s;
    }
    ASSERT_TRUE(ours && theirs);
    ASSERT_NE(ours->Fio, ours->Fio.toUpper());

    auto row = [&](int n, const QString& dop, const QString& signer) {
        TRow r = Invoice(QStringLiteral("190000001-2024-%1").arg(n, 10, 10, QLatin1Char('0')));
        r.Text(10, dop).Text(14, signer);
        return r;
    };
    WriteBook(Path(QStringLiteral("b.xlsx")),
              {Caption(),
               row(1, QString::number(mine), QStringLiteral("Кто-то Иной")),          // our number
               row(2, QString::number(other), QStringLiteral("  ") + ours->Fio.toUpper() + QStringLiteral(" ")),   // our signer
               row(3, QString::number(other), QStringLiteral("Кто-то Иной")),         // theirs
               row(4, QString(), QString()),                                          // neither
               row(5, QString(), QStringLiteral("Кто-то Иной")),                      // unknown signer
               row(6, QString::number(other), theirs->Fio)});                         // their signer
    Run({Path(QStringLiteral("b.xlsx"))});

    EXPECT_TRUE(boxes.Boxes.empty());
    EXPECT_EQ(Numbers(), (QStringList{QStringLiteral("190000001-2024-0000000001"), QStringLiteral("190000001-2024-0000000002"),
                                      QStringLiteral("190000001-2024-0000000004")}));
    // the signer is stored as written
    EXPECT_EQ(Table()[1].Signer, QStringLiteral("  ") + ours->Fio.toUpper() + QStringLiteral(" "));
    ExpectWindowRestored();

    // a workbook of the other branch alone gives no row, and says so beside the one that loads
    WriteBook(Path(QStringLiteral("theirs.xlsx")), {Caption(), row(3, QString::number(other), QStringLiteral("Кто-то Иной")),
                                                    row(6, QString::number(other), theirs->Fio)});
    Run({Path(QStringLiteral("b.xlsx")), Path(QStringLiteral("theirs.xlsx"))});
    EXPECT_EQ(Numbers().size(), 3);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text, QStringLiteral("Из файла theirs.xlsx не загружено ни одной строки: строк других филиалов: 2."));
}

// In branch mode a row is the branch's as the comparison counts it: its branch number as a
// number ("05" is branch 5, and so is a configured "05"), its signer as the signer list holds
// it, blanks after the name not counted.
TEST_F(Import, BranchModeTakesTheBranchAsTheComparisonDoes)
{
    demo::TDemoOptions o;
    o.Size = 3;
    const demo::TDemoModel probe = demo::BuildDemoModel(o);
    const int mine = probe.Branches[0].Number, other = probe.Branches[1].Number;
    for (const QString& configured : {QString::number(mine), QStringLiteral("0") + QString::number(mine)}) {
        SCOPED_TRACE(configured.toStdString());
        TearDown();
        boxes.Boxes.clear();
        demo::TDemoOptions mode = o;
        mode.Filial = QString::number(mine);
        model = demo::BuildDemoModel(mode);
        demo::WriteDemoDatabases(model, dir.path());
        // the branch as the file names it
        {
            QFile ini(dir.filePath(QStringLiteral("Config.ini")));
            ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
            QString text = QString::fromUtf8(ini.readAll());
            ini.close();
            text.replace(QStringLiteral("filial=%1\n").arg(mine), QStringLiteral("filial=%1\n").arg(configured));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ini.write(text.toUtf8());
        }
        OpenDataModule(dir.filePath(QStringLiteral("Config.ini")));
        ASSERT_EQ(dm->Filial, configured);
        dm->InsertDararedSigner(int16_t(mine), QStringLiteral("Петров П.П.  "));

        auto row = [&](int n, const QString& dop, const QString& signer) {
            TRow r = Invoice(QStringLiteral("190000001-2024-%1").arg(n, 10, 10, QLatin1Char('0')));
            r.Text(10, dop).Text(14, signer);
            return r;
        };
        WriteBook(Path(QStringLiteral("b.xlsx")),
                  {Caption(), row(1, QStringLiteral("0") + QString::number(mine), QStringLiteral("Кто-то Иной")),
                   row(2, QString::number(mine), QStringLiteral("Кто-то Иной")),
                   row(3, QString::number(other), QStringLiteral("петров п.п.")),
                   row(4, QString::number(other), QStringLiteral("Кто-то Иной"))});
        Run({Path(QStringLiteral("b.xlsx"))});
        EXPECT_TRUE(boxes.Boxes.empty()) << (boxes.Boxes.empty() ? std::string() : boxes.Boxes[0].Text.toStdString());
        EXPECT_EQ(Numbers(), (QStringList{QStringLiteral("190000001-2024-0000000001"), QStringLiteral("190000001-2024-0000000002"),
                                          QStringLiteral("190000001-2024-0000000003")}));
        ExpectWindowRestored();
    }
}

// In branch mode a signer's name is matched as the list holds it, whatever white space stands
// around it on either side: a name copied from a document ends in a no-break space in the list
// and in the workbook alike, and a tab or a no-break space on one side only does not matter.
TEST_F(Import, BranchModeMatchesSignersWhateverWhiteSpaceSurroundsThem)
{
    const auto [mine, other] = TwoBranches();
    Start(QString::number(mine));
    const QString nbsp(QChar(0x00A0));
    dm->InsertDararedSigner(int16_t(mine), QStringLiteral("Сидорова С.С.") + nbsp);
    dm->InsertDararedSigner(int16_t(mine), QStringLiteral("Орлов О.О.\t"));
    dm->InsertDararedSigner(int16_t(mine), QStringLiteral("Зайцев З.З."));
    dm->InsertDararedSigner(int16_t(other), QStringLiteral("Чужой Ч.Ч.") + nbsp);

    auto row = [&](int n, const QString& signer) {
        TRow r = Invoice(QStringLiteral("190000001-2024-%1").arg(n, 10, 10, QLatin1Char('0')));
        r.Text(10, QString::number(other)).Text(14, signer);
        return r;
    };
    WriteBook(Path(QStringLiteral("b.xlsx")),
              {Caption(), row(1, QStringLiteral("Сидорова С.С.") + nbsp),                  // spelled as the list spells it
               row(2, QStringLiteral("Сидорова С.С.")),                                   // without the no-break space
               row(3, QStringLiteral("Орлов О.О.") + nbsp),
               row(4, nbsp + QStringLiteral("Зайцев З.З.\t")),
               row(5, QStringLiteral("Чужой Ч.Ч.") + nbsp),                               // the other branch's signer
               row(6, nbsp)});                                                             // no signer but the other branch's number
    Run({Path(QStringLiteral("b.xlsx"))});
    EXPECT_EQ(Numbers(), (QStringList{QStringLiteral("190000001-2024-0000000001"), QStringLiteral("190000001-2024-0000000002"),
                                      QStringLiteral("190000001-2024-0000000003"), QStringLiteral("190000001-2024-0000000004")}));
    // the signer is stored as written
    ASSERT_EQ(Table().size(), 4u);
    EXPECT_EQ(Table()[0].Signer, QStringLiteral("Сидорова С.С.") + nbsp);
    ExpectWindowRestored();
}

// In branch mode the signers are asked for by the branch's number: a configured branch that is
// no number ends the import with the message that names Config.ini, the previous load kept.
TEST_F(Import, ABranchNumberThatIsNoIntegerEndsTheImport)
{
    Start(QStringLiteral("2 OR 1=1"));
    WriteBook(Path(QStringLiteral("p.xlsx")), {Caption(), Invoice(kN1)});
    Run({Path(QStringLiteral("p.xlsx"))});
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    const QString text = boxes.Boxes[0].Text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Произошла ошибка с текстом: Номер филиала \"2 OR 1=1\" в Config.ini"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Загрузка отменена, прежние данные не изменены."))) << text.toStdString();
    EXPECT_FALSE(WorkbookLoaded());
    ExpectWindowRestored();
}

// The window may re-open the shared signer query while the job runs (its branch filter);
// the job goes on with the signers it took at the start.
TEST_F(Import, BranchSignersAreTheJobsOwnSnapshot)
{
    const auto [mine, other] = TwoBranches();
    Start(QString::number(mine));
    QString ourSigner, theirSigner;
    for (const demo::TDemoSigner& s : model.Signers) {
        if (s.Filial == mine && ourSigner.isEmpty()) ourSigner = s.Fio;
        if (s.Filial == other && theirSigner.isEmpty()) theirSigner = s.Fio;
    }
    ASSERT_FALSE(ourSigner.isEmpty() || theirSigner.isEmpty());
    TRow ours = Invoice(kN2);
    ours.Text(10, QString::number(other)).Text(14, ourSigner);
    TRow theirs = Invoice(kN3);
    theirs.Text(10, QString::number(other)).Text(14, theirSigner);
    WriteBook(Path(QStringLiteral("s.xlsx")), {Caption(), ours, theirs});

    // The UI thread holds the connection, so the job waits at its first statement after taking
    // the snapshot, until the window has re-opened the query for another branch.
    TADOQuery* signers = CompDM->SelectSignersByFilialQ;
    signers->Close();
    std::unique_lock<TRecursiveTimedMutex> held(dm->SvodMDBConnection->Mutex());
    TStringList list;
    list.Add(Path(QStringLiteral("s.xlsx")));
    auto* job = new TLoadExcelProcess(true, &list, w->MainProgressBar, w->MainStatusBar, w->MainPageControl,
                                      w->LoadExcelFileBtn, w->UpdateBtn, w->InstrumentsPanel, w->MainMenu);
    job->Start();
    QElapsedTimer waited;
    waited.start();
    while (!signers->Active() && waited.elapsed() < 30000)
        CheckSynchronize(5);
    EXPECT_TRUE(signers->Active());
    CompDM->GetSignersByFilial(Variant(other));   // what the window's branch filter does
    held.unlock();
    job->WaitFor();
    delete job;
    EXPECT_TRUE(boxes.Boxes.empty());
    EXPECT_EQ(Numbers(), QStringList{kN2});
}

// The demo's own desk-audit workbook, imported as a whole, gives back exactly the rows the
// generator wrote (in branch mode: the branch's share of them).
TEST_F(Import, DemoWorkbookRoundTrip)
{
    for (bool branchMode : {false, true}) {
        SCOPED_TRACE(branchMode ? "branch mode" : "all branches");
        TearDown();
        demo::TDemoOptions o;
        o.Size = 10;
        const demo::TDemoModel probe = demo::BuildDemoModel(o);
        const int mine = probe.Branches[0].Number;
        Start(branchMode ? QString::number(mine) : QString());
        QStringList signers;
        for (const demo::TDemoSigner& s : model.Signers)
            if (s.Filial == mine)
                signers << s.Fio.toLower();

        std::map<QString, const demo::TDemoWorkbookRow*> expected;
        for (const demo::TDemoWorkbookRow& r : model.Workbook) {
            const bool kept = !branchMode || (r.DopUnn == 0 && r.Signer.trimmed().isEmpty()) || r.DopUnn == mine ||
                              signers.contains(r.Signer.trimmed().toLower());
            if (kept)
                expected[r.Invoice] = &r;
        }
        ASSERT_GT(expected.size(), 3u);
        if (branchMode) {
            ASSERT_LT(expected.size(), model.Workbook.size());
        }
        Run({dir.filePath(QStringLiteral("desk_audit.xlsx"))});
        EXPECT_TRUE(boxes.Boxes.empty());

        const std::vector<TStored> t = Table();
        ASSERT_EQ(t.size(), expected.size());
        for (const TStored& s : t) {
            SCOPED_TRACE(s.Invoice.toStdString());
            ASSERT_TRUE(expected.count(s.Invoice));
            const demo::TDemoWorkbookRow& r = *expected[s.Invoice];
            const QString branch = r.SupplierBranch ? QStringLiteral("%1").arg(r.SupplierBranch, 4, 10, QLatin1Char('0')) : QString();
            EXPECT_EQ(s.IdPredpr, StrToInt64(r.SupplierUnn + (branch.isEmpty() ? QStringLiteral("0000") : branch)));
            EXPECT_EQ(s.NamePredpr, branch.isEmpty() ? r.SupplierUnn + QStringLiteral(" - ") + r.SupplierName
                                                     : r.SupplierUnn + u' ' + branch + QStringLiteral(" - ") + r.SupplierName);
            EXPECT_EQ(VarToStr(s.DopUnn), r.DopUnn ? QString::number(r.DopUnn) : QString());
            EXPECT_EQ(s.Signer, r.Signer);
            EXPECT_EQ(s.DocNumber, r.DocNumber);
            EXPECT_EQ(s.DateTrans, EncodeDate(r.DateTransaction.year(), r.DateTransaction.month(), r.DateTransaction.day()));
            EXPECT_EQ(VarIsNull(s.DocDate), !r.DocDate.isValid());
            EXPECT_EQ(s.Vat, Money(r.Vat));
            EXPECT_EQ(s.Cost, Money(r.Cost));
            EXPECT_EQ(s.CostVat, Money(r.CostVat));
        }
    }
}

// The demo workbook with its VAT as formulas (=ROUND(AO*AP/100;2)), saved by LibreOffice Calc as
// .xls and as .xlsx (tests/data/sheets, from tools/make_formula_workbooks.py): each loads every
// row with the VAT Calc calculated, the same from either file.
constexpr int64_t kFormulaVatTotal = 258058450;   // thousandths, as xlrd sums the .xls's column AQ
TEST_F(Import, FormulaVatLoadsTheSameFromXlsAndXlsx)
{
    Start();
    std::map<QString, Currency> vat[2];
    Currency total[2];
    const char* const files[] = {"demo_vat_formulas.xls", "demo_vat_formulas.xlsx"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(files[i]);
        Run({TestDataDir() + QStringLiteral("/sheets/") + QString::fromLatin1(files[i])});
        EXPECT_TRUE(boxes.Boxes.empty());
        for (const TStored& s : Table()) {
            vat[i][s.Invoice] = s.Vat;
            total[i] += s.Vat;
        }
        EXPECT_EQ(vat[i].size(), model.Workbook.size());
        EXPECT_EQ(total[i], Money(kFormulaVatTotal));
        // no row lost its VAT: each is its cost's share at the row's rate, as Calc rounded it
        for (const demo::TDemoWorkbookRow& r : model.Workbook) {
            if (r.Vat != 0) {
                EXPECT_NE(vat[i][r.Invoice], Currency()) << r.Invoice.toStdString();
            }
        }
    }
    EXPECT_EQ(vat[0], vat[1]);
}

namespace {

// The box's line for a file whose formulas hold no values: the step that has a spreadsheet program
// calculate them (opened and saved again as it is, a workbook keeps what it held) in the menus of
// the two programs' Russian interfaces, and that the other workbooks of the load go with it.
QString Advice(const QString& file, int rows)
{
    return QStringLiteral("В файле %1 у формул нет вычисленных значений (строк: %2). Откройте книгу в программе электронных "
                          "таблиц, пересчитайте все формулы (LibreOffice Calc: Данные → Содержимое ячейки (или "
                          "Вычислить) → Пересчитать безусловно, Ctrl+Shift+F9; Gnumeric: Правка → Пересчитать, F9) и "
                          "сохраните её. Затем загрузите все файлы КК снова вместе: каждая загрузка заменяет предыдущую.")
        .arg(file)
        .arg(rows);
}

}  // namespace

// Workbooks written by programs that calculate no formulas: an .xls whose formulas keep the
// empty text in place of their results, an .xlsx whose formulas keep empty values, an .xlsx
// whose formulas keep 0 and that asks for them to be calculated on opening. None loads a row
// with a VAT of 0: each such row is refused naming the file and the cells, and the box says how
// to get the values; a row of the same file without formulas loads, an absent amount as 0.
TEST_F(Import, FormulasWithoutCalculatedValuesAreNeverLoadedAsZero)
{
    Start();
    const std::vector<TRow> rows = {Caption(), Invoice(kN1), Invoice(kN2).Drop(41), Invoice(kN3)};
    const QByteArray emptyText = biff::SpecialResult(3);
    WriteFile(Path(QStringLiteral("xlwt.xls")),
              MakeXls(XlsBook(rows, {{{2, 43}, {emptyText}}, {{2, 44}, {emptyText, 3}}, {{4, 43}, {emptyText}}})));
    const QString round = QStringLiteral("><f>ROUND(AO%1*AP%1/100,2)</f>");
    XlsxParts openpyxl;
    openpyxl.XfNumFmtIds = {0, 14};
    openpyxl.FullCalcOnLoad = true;
    openpyxl.SheetData = SheetXml(rows, {{{2, 43}, round.arg(2) + "<v/>"}, {{2, 44}, QStringLiteral("><f>AO2+AQ2</f><v></v>")},
                                         {{4, 43}, round.arg(4) + "<v/>"}});
    WriteXlsx(Path(QStringLiteral("openpyxl.xlsx")), openpyxl);
    XlsxParts xlsxwriter = openpyxl;
    // the row without a 0 kept holds its value
    xlsxwriter.SheetData = SheetXml(rows, {{{2, 43}, round.arg(2) + "<v>0</v>"}, {{2, 44}, QStringLiteral("><f>AO2+AQ2</f><v>0</v>")},
                                           {{3, 43}, round.arg(3) + "<v>200.1</v>"}, {{4, 43}, round.arg(4) + "<v>0</v>"}});
    WriteXlsx(Path(QStringLiteral("xlsxwriter.xlsx")), xlsxwriter);

    for (const QString& name : {QStringLiteral("xlwt.xls"), QStringLiteral("openpyxl.xlsx"), QStringLiteral("xlsxwriter.xlsx")}) {
        SCOPED_TRACE(name.toStdString());
        boxes.Boxes.clear();
        Run({Path(name)});
        const std::vector<TStored> t = Table();
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].Invoice, kN2);
        EXPECT_EQ(t[0].Vat, Money(200100));
        EXPECT_EQ(t[0].Cost, Currency());
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].Text.split(u'\n'),
                  (QStringList{Advice(name, 2),
                               QStringLiteral("Не загружено строк: 2."),
                               QStringLiteral("%1, строка 2, ЭСЧФ %2: у формул в файле нет вычисленных значений: ячейки AQ2, AR2")
                                   .arg(name, kN1),
                               QStringLiteral("%1, строка 4, ЭСЧФ %2: у формулы в файле нет вычисленного значения: ячейка AQ4")
                                   .arg(name, kN3)}));
        EXPECT_EQ(boxes.Boxes[0].Flags, UINT(MB_OK | MB_ICONERROR));
        ExpectWindowRestored();
    }
}

// A row is not passed over for a formula the file keeps no value of: not for an e-invoice number
// that reads empty, nor, in branch mode, as another branch's for a signer that reads empty.
TEST_F(Import, NoRowIsPassedOverForAFormulaWithoutValue)
{
    const auto [mine, other] = TwoBranches();
    Start(QString::number(mine));
    const QString kN4 = QStringLiteral("190000001-2024-0000000004");
    const std::vector<TRow> rows = {Caption(), Invoice(kN1), Invoice(kN2).Text(10, QString::number(other)),
                                    Invoice(kN3).Text(10, QString::number(other)).Text(14, QStringLiteral("Кто-то Иной")),
                                    Invoice(kN4).Text(10, QString::number(mine))};
    XlsxParts p;
    p.XfNumFmtIds = {0, 14};
    p.FullCalcOnLoad = true;
    p.SheetData = SheetXml(rows, {{{2, 15}, QStringLiteral("><f>A1</f><v/>")}, {{3, 14}, QStringLiteral("><f>A1</f><v/>")}});
    WriteXlsx(Path(QStringLiteral("b.xlsx")), p);
    Run({Path(QStringLiteral("b.xlsx"))});

    EXPECT_EQ(Numbers(), QStringList{kN4});
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text.split(u'\n'),
              (QStringList{Advice(QStringLiteral("b.xlsx"), 2),
                           QStringLiteral("Не загружено строк: 2."),
                           QStringLiteral("b.xlsx, строка 2: у формулы в файле нет вычисленного значения: ячейка O2"),
                           QStringLiteral("b.xlsx, строка 3, ЭСЧФ %1: у формулы в файле нет вычисленного значения: ячейка N3").arg(kN2)}));
    ExpectWindowRestored();
}

namespace {

// A formula of an .xls's row: its cell of column AO (41) times 2, or the VAT of its cost at its
// rate, =ROUND(AO*AP/100;2), as BIFF8 tokens.
QByteArray XlsRowFormula(int row, bool vat)
{
    const auto ref = [row](int col) {
        QByteArray b(1, '\x44');
        biff::Put16(b, row - 1);
        biff::Put16(b, 0xC000 | (col - 1));
        return b;
    };
    return vat ? ref(41) + ref(42) + QByteArray::fromHex("05" "1E6400" "06" "1E0200" "411B00")
               : ref(41) + QByteArray::fromHex("1E0200" "05");
}

// The rows as an .xlsx and as an .xls, each cell given (sheet row, column) a formula keeping that
// number as its result: its row's AO times 2, or its row's VAT.
void WriteKeptResults(const QString& name, const std::vector<TRow>& rows, const std::map<std::pair<int, int>, double>& kept,
                      bool vat = false)
{
    std::map<std::pair<int, int>, QString> xml;
    std::map<std::pair<int, int>, TXlsFormula> records;
    for (const auto& [at, v] : kept) {
        const QString f = (vat ? QStringLiteral("ROUND(AO%1*AP%1/100,2)") : QStringLiteral("AO%1*2")).arg(at.first);
        xml[at] = QStringLiteral("%1><f>%2</f><v>%3</v>")
                      .arg(at.second == 20 ? QStringLiteral(" s=\"1\"") : QString(), f, QString::number(v, 'g', 17));
        records.insert_or_assign(at, TXlsFormula(biff::NumberResult(v), 0, {}, XlsRowFormula(at.first, vat)));
    }
    XlsxParts p;
    p.XfNumFmtIds = {0, 14};
    p.SheetData = SheetXml(rows, xml);
    WriteXlsx(name + QStringLiteral(".xlsx"), p);
    WriteFile(name + QStringLiteral(".xls"), MakeXls(XlsBook(rows, records)));
}

}  // namespace

// A workbook whose formulas were never calculated, opened and saved again without recalculating
// (as spreadsheet programs do as they come), keeps 0 for each of them and no longer asks for them
// to be calculated. Where a row shows that 0 is none (a date of day 0, amounts that do not add up
// with it) the row is refused with the advice, from an .xlsx and an .xls alike; and since the
// workbook has then shown that its 0s are no results, so is every row keeping 0 in an amount:
// one whose amounts add up with it, one missing an amount, one whose every amount is a kept 0.
TEST_F(Import, FormulasKeepingAZeroTheWorkbookBeliesAreRefused)
{
    Start();
    const QString kN4 = QStringLiteral("190000001-2024-0000000004"), kN5 = QStringLiteral("190000001-2024-0000000005");
    const QString kN6 = QStringLiteral("190000001-2024-0000000006");
    const std::vector<TRow> rows = {Caption(),     Invoice(kN1), Invoice(kN2).Num(44, 1000.5), Invoice(kN3), Invoice(kN4),
                                    Invoice(kN5).Drop(44), Invoice(kN6)};
    // (sheet row, column) of each formula keeping 0
    std::map<std::pair<int, int>, double> zeros;
    for (const auto& at : {std::pair{2, 43}, {3, 43}, {4, 20}, {5, 43}, {5, 44}, {6, 43}, {7, 41}, {7, 43}, {7, 44}})
        zeros[at] = 0;
    WriteKeptResults(Path(QStringLiteral("resaved")), rows, zeros);

    for (const QString& name : {QStringLiteral("resaved.xlsx"), QStringLiteral("resaved.xls")}) {
        SCOPED_TRACE(name.toStdString());
        boxes.Boxes.clear();
        Run({Path(name)});
        EXPECT_EQ(Numbers(), QStringList());
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        const QString told = QStringLiteral("формулы книги не пересчитаны, как видно по строке 2");
        EXPECT_EQ(boxes.Boxes[0].Text.split(u'\n'),
                  (QStringList{Advice(name, 6), QStringLiteral("Из файла %1 не загружено ни одной строки: не принято строк: 6 "
                                                               "(причины ниже).").arg(name),
                               QStringLiteral("Не загружено строк: 6."),
                               QStringLiteral("%1, строка 2, ЭСЧФ %2: у формулы в файле сохранён 0 вместо вычисленного значения: "
                                              "ячейка AQ2 (суммы строки не сходятся: 1000,5 + 0 ≠ 1200,6)").arg(name, kN1),
                               QStringLiteral("%1, строка 3, ЭСЧФ %2: у формулы в файле сохранён 0 вместо вычисленного значения: "
                                              "ячейка AQ3 (%3)").arg(name, kN2, told),
                               QStringLiteral("%1, строка 4, ЭСЧФ %2: у формулы в файле сохранён 0 вместо вычисленного значения: "
                                              "ячейка T4 (дата 30.12.1899)").arg(name, kN3),
                               QStringLiteral("%1, строка 5, ЭСЧФ %2: у формул в файле сохранён 0 вместо вычисленных значений: "
                                              "ячейки AQ5, AR5 (суммы строки не сходятся: 1000,5 + 0 ≠ 0)").arg(name, kN4),
                               QStringLiteral("%1, строка 6, ЭСЧФ %2: у формулы в файле сохранён 0 вместо вычисленного значения: "
                                              "ячейка AQ6 (%3)").arg(name, kN5, told),
                               QStringLiteral("%1, строка 7, ЭСЧФ %2: у формул в файле сохранён 0 вместо вычисленных значений: "
                                              "ячейки AO7, AQ7, AR7 (%3)").arg(name, kN6, told)}));
        ExpectWindowRestored();
    }
}

// The same rows recalculated: a VAT formula whose 0 is real loads, however the amounts were
// typed: a cost of a thousandth more than the kopecks the sheet shows (10,005 shown as 10,01,
// halves away from zero as spreadsheets round), every amount a formula, a kept 0 that no row
// belies though no amount tells (the whole row kept 0).
TEST_F(Import, AVatOfZeroLoadsWhereItsRowAddsUpAsTheSheetShowsIt)
{
    Start();
    const QString kN4 = QStringLiteral("190000001-2024-0000000004");
    const std::vector<TRow> rows = {Caption(), Invoice(kN1).Num(41, 10.005).Num(44, 10.01),
                                    Invoice(kN2).Num(41, -10.005).Num(44, -10.01), Invoice(kN3), Invoice(kN4)};
    std::map<std::pair<int, int>, double> kept{{{2, 43}, 0}, {{3, 43}, 0}, {{4, 41}, 1000}, {{4, 43}, 0}, {{4, 44}, 1000},
                                               {{5, 41}, 0},  {{5, 43}, 0}, {{5, 44}, 0}};
    WriteKeptResults(Path(QStringLiteral("recalculated")), rows, kept, true);

    for (const QString& name : {QStringLiteral("recalculated.xlsx"), QStringLiteral("recalculated.xls")}) {
        SCOPED_TRACE(name.toStdString());
        boxes.Boxes.clear();
        Run({Path(name)});
        EXPECT_TRUE(boxes.Boxes.empty()) << (boxes.Boxes.empty() ? "" : boxes.Boxes[0].Text.toStdString());
        const std::vector<TStored> t = Table();
        ASSERT_EQ(t.size(), 4u);
        const int64_t want[][3] = {{10005, 0, 10010}, {-10005, 0, -10010}, {1000000, 0, 1000000}, {0, 0, 0}};
        for (size_t i = 0; i < t.size(); ++i) {
            SCOPED_TRACE(t[i].Invoice.toStdString());
            EXPECT_EQ(t[i].Cost, Money(want[i][0]));
            EXPECT_EQ(t[i].Vat, Money(want[i][1]));
            EXPECT_EQ(t[i].CostVat, Money(want[i][2]));
        }
    }
}

// A workbook recalculated by Gnumeric (tests/data/sheets, from tools/make_gnumeric_workbooks.py):
// its VAT =ROUND(AO*AP/100,2) and totals =AO+AQ hold what they give. The VATs of 0 load: at rate
// 0, on a cost of 0, in a row whose every amount is a formula (1000 / 0 / 1000). The row whose
// typed total is a kopeck off its cost and VAT of 0 is refused for that alone, as an error of its
// own amounts: its VAT is what its formula gives, so nothing tells to recalculate.
TEST_F(Import, AVatOfZeroLoadsBesideARowAKopeckOff)
{
    Start();
    QStringList loaded;
    for (int i : {1, 2, 3, 4, 6})
        loaded << QStringLiteral("190000001-2024-%1").arg(i, 10, 10, QLatin1Char('0'));
    for (const char* file : {"gnumeric_zero_vat.xls", "gnumeric_zero_vat.xlsx"}) {
        SCOPED_TRACE(file);
        boxes.Boxes.clear();
        Run({TestDataDir() + QStringLiteral("/sheets/") + QString::fromLatin1(file)});
        EXPECT_EQ(Numbers(), loaded);
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].Text,
                  QStringLiteral("Не загружено строк: 1.\n%1, строка 6, ЭСЧФ 190000001-2024-0000000005: суммы строки не "
                                 "сходятся: 1000 + 0 ≠ 1000,01 (ячейки AO6, AQ6, AR6)")
                      .arg(QString::fromLatin1(file)));
        const std::vector<TStored> t = Table();
        ASSERT_EQ(t.size(), 5u);
        const int64_t want[][3] = {{1000500, 200100, 1200600}, {500000, 0, 500000}, {0, 0, 0}, {1000000, 0, 1000000},
                                   {300000, 30000, 330000}};
        for (size_t i = 0; i < t.size(); ++i) {
            SCOPED_TRACE(t[i].Invoice.toStdString());
            EXPECT_EQ(t[i].Cost, Money(want[i][0]));
            EXPECT_EQ(t[i].Vat, Money(want[i][1]));
            EXPECT_EQ(t[i].CostVat, Money(want[i][2]));
        }
    }
}

// A date column takes a date, a day number or a text that reads as a date. A Boolean, an error
// value or nothing where the transfer date must be is refused naming its cell, never loaded as a
// day of 1899 that falls out of every period; an empty document date stays none.
TEST_F(Import, ADateColumnTakesOnlyDates)
{
    Start();
    const QString kN4 = QStringLiteral("190000001-2024-0000000004"), kN5 = QStringLiteral("190000001-2024-0000000005");
    const QString kN6 = QStringLiteral("190000001-2024-0000000006"), kN7 = QStringLiteral("190000001-2024-0000000007");
    const std::vector<TRow> rows = {Caption(),
                                    Invoice(kN1),
                                    Invoice(kN2),
                                    Invoice(kN3),
                                    Invoice(kN4),
                                    Invoice(kN5).Drop(20),
                                    Invoice(kN6).Text(20, QStringLiteral("10.02.2024")).Text(39, QStringLiteral("09.02.2024")),
                                    Invoice(kN7).Num(20, 45332).Drop(39)};
    XlsxParts p;
    p.XfNumFmtIds = {0, 14};
    p.SheetData = SheetXml(rows, {{{2, 20}, QStringLiteral(" t=\"b\"><v>1</v>")},
                                  {{3, 39}, QStringLiteral(" t=\"b\"><v>0</v>")},
                                  {{4, 20}, QStringLiteral(" t=\"e\"><v>#N/A</v>")},
                                  {{5, 39}, QStringLiteral(" t=\"e\"><f>1/0</f><v>#DIV/0!</v>")}});
    WriteXlsx(Path(QStringLiteral("dates.xlsx")), p);
    Run({Path(QStringLiteral("dates.xlsx"))});

    ASSERT_EQ(boxes.Boxes.size(), 1u);
    const QString prefix = QStringLiteral("dates.xlsx, строка %1, ЭСЧФ %2: в ячейке ");
    EXPECT_EQ(boxes.Boxes[0].Text.split(u'\n'),
              (QStringList{QStringLiteral("Не загружено строк: 5."),
                           prefix.arg(2).arg(kN1) + QStringLiteral("T2 (столбец 20) не дата: логическое значение ИСТИНА"),
                           prefix.arg(3).arg(kN2) + QStringLiteral("AM3 (столбец 39) не дата: логическое значение ЛОЖЬ"),
                           prefix.arg(4).arg(kN3) + QStringLiteral("T4 (столбец 20) не дата: ошибка #N/A"),
                           prefix.arg(5).arg(kN4) + QStringLiteral("AM5 (столбец 39) не дата: ошибка #DIV/0!"),
                           prefix.arg(6).arg(kN5) + QStringLiteral("T6 (столбец 20) нет даты")}));
    const std::vector<TStored> t = Table();
    ASSERT_EQ(Numbers(), (QStringList{kN6, kN7}));
    EXPECT_EQ(t[0].DateTrans, EncodeDate(2024, 2, 10));
    EXPECT_EQ(t[0].DocDate.AsDateTime(), EncodeDate(2024, 2, 9));
    EXPECT_EQ(t[1].DateTrans, EncodeDate(2024, 2, 10));
    EXPECT_TRUE(t[1].DocDate.IsNull());
    ExpectWindowRestored();
}

// An amount column takes a number or a text that reads as one. A Boolean, an error value, a date
// or any other text is refused naming its cell and, in Russian, what it holds; so is a number
// too large for an amount.
TEST_F(Import, AnAmountColumnTakesOnlyNumbers)
{
    ExpectBadCellsRefused(QStringLiteral("amounts.xlsx"),
                          {{41, QStringLiteral(" t=\"b\"><v>1</v>"), QStringLiteral("AO3 (столбец 41) не число: логическое значение ИСТИНА")},
                           {43, QStringLiteral(" t=\"b\"><v>0</v>"), QStringLiteral("AQ4 (столбец 43) не число: логическое значение ЛОЖЬ")},
                           {44, QStringLiteral(" t=\"e\"><v>#N/A</v>"), QStringLiteral("AR5 (столбец 44) не число: ошибка #N/A")},
                           {43, QStringLiteral(" t=\"e\"><f>1/0</f><v>#DIV/0!</v>"),
                            QStringLiteral("AQ6 (столбец 43) не число: ошибка #DIV/0!")},
                           {41, QStringLiteral(" s=\"1\"><v>45332</v>"), QStringLiteral("AO7 (столбец 41) не число: дата 10.02.2024")},
                           {44, QStringLiteral(" t=\"inlineStr\"><is><t>двести</t></is>"),
                            QStringLiteral("AR8 (столбец 44) не число: двести")},
                           {41, QStringLiteral("><v>1e20</v>"), QStringLiteral("AO9 (столбец 41) сумма вне допустимого диапазона: 1E20")}});
}

// An error value or a Boolean in a column read as text is refused naming its cell, never loaded
// as "#N/A" or "True" for a number, a counterparty or a signer; in place of the e-invoice number
// the row's line names no number. Column 1 only tells where the rows start: an error value there
// loads its row.
TEST_F(Import, AnErrorValueOrABooleanInATextColumnIsRefusedNamingItsCell)
{
    ExpectBadCellsRefused(QStringLiteral("texts.xlsx"),
                          {{15, QStringLiteral(" t=\"e\"><v>#N/A</v>"), QStringLiteral("O3 (столбец 15) не текст: ошибка #N/A")},
                           {2, QStringLiteral(" t=\"e\"><v>#VALUE!</v>"), QStringLiteral("B4 (столбец 2) не текст: ошибка #VALUE!")},
                           {3, QStringLiteral(" t=\"e\"><v>#REF!</v>"), QStringLiteral("C5 (столбец 3) не текст: ошибка #REF!")},
                           {4, QStringLiteral(" t=\"e\"><v>#NAME?</v>"),
                            QStringLiteral("D6 (столбец 4) не текст: ошибка #NAME?")},
                           {10, QStringLiteral(" t=\"e\"><v>#N/A</v>"), QStringLiteral("J7 (столбец 10) не текст: ошибка #N/A")},
                           {11, QStringLiteral(" t=\"e\"><v>#NULL!</v>"), QStringLiteral("K8 (столбец 11) не текст: ошибка #NULL!")},
                           {14, QStringLiteral(" t=\"e\"><v>#NUM!</v>"), QStringLiteral("N9 (столбец 14) не текст: ошибка #NUM!")},
                           {38, QStringLiteral(" t=\"e\"><v>#DIV/0!</v>"),
                            QStringLiteral("AL10 (столбец 38) не текст: ошибка #DIV/0!")}},
                          QStringLiteral(" t=\"e\"><v>#N/A</v>"));
    ExpectBadCellsRefused(QStringLiteral("booleans.xlsx"),
                          {{4, QStringLiteral(" t=\"b\"><v>1</v>"), QStringLiteral("D3 (столбец 4) не текст: логическое значение ИСТИНА")},
                           {14, QStringLiteral(" t=\"b\"><v>0</v>"), QStringLiteral("N4 (столбец 14) не текст: логическое значение ЛОЖЬ")},
                           {11, QStringLiteral(" t=\"b\"><v>1</v>"), QStringLiteral("K5 (столбец 11) не текст: логическое значение ИСТИНА")},
                           {38, QStringLiteral(" t=\"b\"><f>1=1</f><v>1</v>"),
                            QStringLiteral("AL6 (столбец 38) не текст: логическое значение ИСТИНА")},
                           {15, QStringLiteral(" t=\"b\"><v>1</v>"), QStringLiteral("O7 (столбец 15) не текст: логическое значение ИСТИНА")},
                           {3, QStringLiteral(" t=\"b\"><v>0</v>"), QStringLiteral("C8 (столбец 3) не текст: логическое значение ЛОЖЬ")}});
}

// An .xls whose workbook stream cannot be read whole, or that holds two books, is refused as a
// whole: the box names the file and says why in Russian, and the load before stays. Never are
// the constants read with the formulas' VAT lost, nor the cells of two books mixed.
TEST_F(Import, AnXlsThatCannotBeReadWholeIsRefused)
{
    Start();
    // the VAT as formulas with their results kept, as a spreadsheet program saves them
    const QByteArray vat = biff::NumberResult(200.1);
    const QByteArray stream = biff::WorkbookStream(XlsBook({Caption(), Invoice(kN1), Invoice(kN2)}, {{{2, 43}, {vat}}, {{3, 43}, {vat}}}));
    BiffBook other;
    BiffCell vat466;
    vat466.Row = 1;
    vat466.Col = 42;
    vat466.Num = 4.66;
    other.Cells = {vat466};
    other.DimLastRow = 1;
    other.DimLastCol = 42;
    const QByteArray otherStream = biff::WorkbookStream(other);
    const auto xls = [&](const QString& name, const std::function<void(biff::CfbFile&)>& damage) {
        biff::CfbFile f{{biff::CfbEntry{QStringLiteral("Workbook"), stream}}};
        damage(f);
        WriteFile(Path(name), biff::CompoundFile(f));
        return Path(name);
    };
    const QString sound = xls(QStringLiteral("sound.xls"), [](biff::CfbFile&) {});
    Run({sound});
    ASSERT_TRUE(boxes.Boxes.empty());
    ASSERT_EQ(Table().size(), 2u);
    EXPECT_EQ(Table()[1].Vat, Money(200100));
    WriteBook(Path(QStringLiteral("before.xlsx")), {Caption(), Invoice(kN3)});
    Run({Path(QStringLiteral("before.xlsx"))});

    const QString damaged[] = {
        xls(QStringLiteral("past its sectors.xls"), [](biff::CfbFile& f) { f.Entries[0].SizeDelta = 4096; }),
        xls(QStringLiteral("cutoff.xls"), [](biff::CfbFile& f) { f.MiniStreamCutoff = 0xFFFFFFFF; }),
        xls(QStringLiteral("storage.xls"), [](biff::CfbFile& f) { f.Entries[0].Type = 1; }),
        xls(QStringLiteral("two books.xls"), [&](biff::CfbFile& f) { f.Entries.push_back({QStringLiteral("Workbook"), otherStream}); }),
    };
    for (const QString& path : damaged) {
        SCOPED_TRACE(path.toStdString());
        ExpectRefusedWhole(path, QString(), {kN3});
    }
}

// An .xls whose sheet would be read in part (a cell record whose length covers the next 30
// records, an RK of 8,224 bytes, an end of sheet in its middle, a sheet that ends before the
// blocks of rows its index lists) is refused as a whole: the box names the file and the sheet,
// in Russian, and the load before stays.
TEST_F(Import, AnXlsWhoseSheetIsDamagedIsRefusedNamingTheSheet)
{
    Start();
    const std::vector<TRow> rows = CaptionAndInvoices(40);
    BiffBook book = XlsBook(rows);
    for (BiffCell& c : book.Cells)
        if (c.Col == 40)
            c.CellKind = BiffCell::Rk;   // the cost, 1000.5, as spreadsheet programs keep it
    const QByteArray flat = biff::WorkbookStream(book);
    book.RowBlocks = true;
    const QByteArray blocks = biff::WorkbookStream(book);
    WriteFile(Path(QStringLiteral("sound.xls")), biff::CompoundFile(blocks));
    Run({Path(QStringLiteral("sound.xls"))});
    ASSERT_TRUE(boxes.Boxes.empty());
    ASSERT_EQ(Table().size(), 40u);
    WriteBook(Path(QStringLiteral("before.xlsx")), {Caption(), Invoice(kN3)});
    Run({Path(QStringLiteral("before.xlsx"))});

    QByteArray rk = blocks;
    qToLittleEndian<quint16>(8224, rk.data() + biff::FindRecord(blocks, 0x027E, 3) + 2);
    const QByteArray eof("\x0A\0\0\0", 4);
    const struct {
        QString name;
        QByteArray stream;
        QString why;
    } cases[] = {
        {QStringLiteral("covering.xls"), biff::CoverNext(blocks, biff::FindRecord(blocks, 0x0203, 100), 30),
         QStringLiteral("на листе «Первый» запись числа длиной ")},
        {QStringLiteral("rk.xls"), rk, QStringLiteral("на листе «Первый» запись числа длиной 8224 вместо 10")},
        {QStringLiteral("end in the middle.xls"), QByteArray(flat).insert(biff::FindRecord(flat, 0x0204, 200), eof),
         QStringLiteral("за концом листа «Первый»")},
        {QStringLiteral("closed early.xls"), blocks.left(biff::RecordEnd(blocks, biff::FindRecord(blocks, 0x00D7))) + eof,
         QStringLiteral("лист «Первый» кончается раньше своих строк: прочитано блоков строк 1 из 2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        WriteFile(Path(c.name), biff::CompoundFile(c.stream));
        ExpectRefusedWhole(Path(c.name), QStringLiteral("файл повреждён: ") + c.why, {kN3});
    }
}

// A sheet cut short after an end record of its own, nothing after it, from writers that keep no
// index of blocks of rows: only its rows tell, and each way is refused naming the sheet. Its ROW
// records say rows hold cells they do not (the dimensions given no length, as some writers keep
// them); or only its dimensions give rows past the last one read; or its index lists no blocks and
// gives rows past it. The same sheets whole load every row, whatever their ROW records say of rows
// of formatting alone: no cell, or column A alone (as one writer gives every row column A first).
TEST_F(Import, AnXlsSheetCutShortIsToldByItsRows)
{
    Start();
    const std::vector<TRow> rows = CaptionAndInvoices(40);
    BiffBook flat = XlsBook(rows);
    BiffBook blocks = flat;
    blocks.RowBlocks = true;
    blocks.IndexAndDbCells = false;
    blocks.RowOnly = {45};
    blocks.DimLastRow = 45;
    BiffBook fromA = blocks;
    fromA.RowsFromColumnA = true;
    for (const auto& [name, book] : {std::pair{"blocks.xls", blocks}, std::pair{"from A.xls", fromA}}) {
        SCOPED_TRACE(name);
        WriteFile(Path(QString::fromLatin1(name)), MakeXls(book));
        Run({Path(QString::fromLatin1(name))});
        EXPECT_TRUE(boxes.Boxes.empty());
        EXPECT_EQ(Table().size(), 40u);
    }
    WriteBook(Path(QStringLiteral("before.xlsx")), {Caption(), Invoice(kN3)});
    Run({Path(QStringLiteral("before.xlsx"))});

    const QByteArray eof("\x0A\0\0\0", 4);
    const auto cut = [&](const QByteArray& stream, int row) { return stream.left(biff::FindCellOfRow(stream, row)) + eof; };
    BiffBook indexed = flat;
    biff::Record(indexed.FirstSheetHead, 0x020B, QByteArray::fromHex("00000000" "00000000" "29000000" "00000000"));
    const struct {
        QString name;
        QByteArray stream;
        QString why;
    } cases[] = {
        {QStringLiteral("rows.xls"), cut(biff::WithoutDimensions(biff::WorkbookStream(blocks)), 36),
         QStringLiteral("в строках 37-41 (всего 5) нет ячеек, указанных в их записях строк")},
        {QStringLiteral("dimensions.xls"), cut(biff::WorkbookStream(flat), 20),
         QStringLiteral("прочитано строк 20 из 41, указанных в его размерах")},
        {QStringLiteral("index.xls"), cut(biff::WithoutDimensions(biff::WorkbookStream(indexed)), 20),
         QStringLiteral("прочитано строк 20 из 41, указанных в его указателе строк")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        WriteFile(Path(c.name), biff::CompoundFile(c.stream));
        ExpectRefusedWhole(Path(c.name), QStringLiteral("файл повреждён: лист «Первый» кончается раньше своих строк: ") + c.why,
                           {kN3});
    }
}

// A ROW record's columns are a hint of layout: Gnumeric gives the sheet's columns (A to AR) to
// every row it keeps a height or a hidden flag of, empty or not. Its workbook (tests/data/sheets,
// from tools/make_gnumeric_workbooks.py) with empty rows set higher between the e-invoices and
// below them, and an empty hidden row among them, loads every e-invoice: its blocks of rows are
// closed and its sheet goes on after them, so nothing of it is missing.
TEST_F(Import, AGnumericXlsWithHeightsOnEmptyRowsLoadsWhole)
{
    Start();
    Run({TestDataDir() + QStringLiteral("/sheets/gnumeric_row_heights.xls")});
    EXPECT_TRUE(boxes.Boxes.empty()) << (boxes.Boxes.empty() ? "" : boxes.Boxes[0].Text.toStdString());
    QStringList want;
    for (int i = 1; i <= 6; ++i)
        want << QStringLiteral("190000001-2024-%1").arg(i, 10, 10, QLatin1Char('0'));
    EXPECT_EQ(Numbers(), want);
}

// Formula text results longer than a record load whole, in the layouts writers give them:
// Gnumeric's (BIFF8: the STRING's bytes going on in CONTINUE records, no width byte; BIFF7: an
// over-long STRING going on) and LibreOffice's (a width byte opening each CONTINUE). The texts
// stand in a column the import does not read; their rows load with no box.
TEST_F(Import, LongFormulaTextsLoadWhole)
{
    Start();
    const QString ya(5000, QChar(u'я')), latin = u'x' + QString(9000, QChar(u'b'));
    const struct {
        QString name;
        bool biff5, widthBytes;
    } books[] = {{QStringLiteral("gnumeric8.xls"), false, false},
                 {QStringLiteral("gnumeric7.xls"), true, false},
                 {QStringLiteral("libreoffice.xls"), false, true}};
    for (const auto& b : books) {
        SCOPED_TRACE(b.name.toStdString());
        const QByteArray text = biff::SpecialResult(0);
        BiffBook book = XlsBook({Caption(), Invoice(kN1), Invoice(kN2)},
                                {{{2, 5}, {text, 0, biff::LongStringRecords(ya, !b.biff5, b.biff5, b.widthBytes)}},
                                 {{3, 5}, {text, 0, biff::LongStringRecords(latin, false, b.biff5, b.widthBytes)}}});
        book.Biff5 = b.biff5;
        WriteFile(Path(b.name), MakeXls(book));
        boxes.Boxes.clear();
        Run({Path(b.name)});
        EXPECT_TRUE(boxes.Boxes.empty()) << (boxes.Boxes.empty() ? std::string() : boxes.Boxes[0].Text.toStdString());
        const std::vector<TStored> t = Table();
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[0].Invoice, kN1);
        EXPECT_EQ(t[1].NamePredpr, QStringLiteral("190000001 - ООО \"Ромашка\""));
        EXPECT_EQ(t[1].Vat, Money(200100));
    }
}

// An older-format workbook loads its rows with the counterparties' names, signers and recipients
// whole, in the Russian code page and in code page 1200 as Gnumeric keeps it from the newer .xls
// it converted (Cyrillic in UTF-16, plain ASCII a byte a character), a note of 3,000 characters
// going on in CONTINUE records beside them. A damaged sheet's box names it in either.
TEST_F(Import, AnOlderFormatWorkbookLoadsItsCyrillicTextsWhole)
{
    Start();
    WriteBook(Path(QStringLiteral("before.xlsx")), {Caption(), Invoice(kN3)});
    const std::vector<TRow> rows = {Caption(), Invoice(kN1).Text(5, QString(3000, QChar(u'ж'))),
                                    Invoice(kN2).Text(4, QStringLiteral("ИП Петров")).Text(14, QStringLiteral("Петров П.П.")),
                                    Invoice(kN3).Text(4, QStringLiteral("Alfa Trade LLC")).Text(11, QStringLiteral("Branch 2"))};
    for (const int codePage : {1251, 1200}) {
        SCOPED_TRACE(codePage);
        BiffBook book = XlsBook(rows);
        book.Biff5 = true;
        book.CodePage = codePage;
        const QString path = Path(QStringLiteral("older%1.xls").arg(codePage));
        WriteFile(path, MakeXls(book));
        boxes.Boxes.clear();
        Run({path});
        EXPECT_TRUE(boxes.Boxes.empty()) << (boxes.Boxes.empty() ? std::string() : boxes.Boxes[0].Text.toStdString());
        const std::vector<TStored> t = Table();
        ASSERT_EQ(t.size(), 3u);
        const QString names[] = {QStringLiteral("ООО \"Ромашка\""), QStringLiteral("ИП Петров"), QStringLiteral("Alfa Trade LLC")};
        const QString signers[] = {QStringLiteral("Иванов И.И."), QStringLiteral("Петров П.П."), QStringLiteral("Иванов И.И.")};
        const QString recipients[] = {QStringLiteral("Филиал №2"), QStringLiteral("Филиал №2"), QStringLiteral("Branch 2")};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(t[size_t(i)].NamePredpr, QStringLiteral("190000001 - ") + names[i]);
            EXPECT_EQ(t[size_t(i)].Signer, signers[i]);
            EXPECT_EQ(t[size_t(i)].Recipient, recipients[i]);
            EXPECT_EQ(t[size_t(i)].Vat, Money(200100));
        }
        EXPECT_EQ(t[0].DateTrans, EncodeDate(2024, 2, 10));

        Run({Path(QStringLiteral("before.xlsx"))});
        book.FirstSheetTail = QByteArray::fromHex("03020F00") + QByteArray(15, '\0');   // a number a byte too long
        WriteFile(path, MakeXls(book));
        ExpectRefusedWhole(path, QStringLiteral("файл повреждён: на листе «Первый» запись числа длиной 15 вместо 14"), {kN3});
    }
}

// A workbook whose first tab is a chart sheet loads from its first worksheet, .xls and .xlsx
// alike.
TEST_F(Import, AChartSheetBeforeTheFirstWorksheetIsPassedOver)
{
    Start();
    const std::vector<TRow> rows = {Caption(), Invoice(kN1), Invoice(kN2)};
    BiffBook book = XlsBook(rows);
    book.SheetsBefore = {{QStringLiteral("Диаграмма"), 2, 0x0020, QByteArray::fromHex("02101000") + QByteArray(16, '\0')}};
    WriteFile(Path(QStringLiteral("chart.xls")), MakeXls(book));
    XlsxParts x;
    x.XfNumFmtIds = {0, 14};
    x.SheetData = SheetXml(rows);
    x.SheetsBefore = {{QStringLiteral("chartsheet"),
                       QStringLiteral("<chartsheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>")}};
    WriteXlsx(Path(QStringLiteral("chart.xlsx")), x);
    for (const QString& name : {QStringLiteral("chart.xls"), QStringLiteral("chart.xlsx")}) {
        SCOPED_TRACE(name.toStdString());
        boxes.Boxes.clear();
        Run({Path(name)});
        EXPECT_TRUE(boxes.Boxes.empty()) << (boxes.Boxes.empty() ? std::string() : boxes.Boxes[0].Text.toStdString());
        EXPECT_EQ(Numbers(), (QStringList{kN1, kN2}));
        EXPECT_EQ(Table()[1].Vat, Money(200100));
        ExpectWindowRestored();
    }
}
