#include "BiffFixture.h"
#include "SheetFixtures.h"
#include "components/output/export/ReadBack.h"
#include "platform/sheets/NumberFormats.h"
#include "platform/sheets/Workbook.h"
#include "support/TestData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <optional>
#include <random>

namespace {

BiffCell Cell(int row, int col, BiffCell::Kind kind, double num = 0, int xf = 0)
{
    BiffCell c;
    c.Row = row;
    c.Col = col;
    c.CellKind = kind;
    c.Num = num;
    c.Sst = int(num);
    c.Xf = xf;
    return c;
}

class XlsReaderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Write(const QString& name, const BiffBook& book)
    {
        const QString path = dir.filePath(name);
        WriteFile(path, MakeXls(book));
        return path;
    }
};

// Cells from C3 to F5 while the sheet declares A1:J20.
TEST_F(XlsReaderTest, BasicCellsAndTheUsedRange)
{
    BiffBook book;
    book.SharedStrings = {"Код страны поставщика", "ООО «Ромашка»"};
    book.DimLastRow = 19;
    book.DimLastCol = 9;
    book.Cells = {
        Cell(2, 2, BiffCell::SstText, 0),
        Cell(2, 3, BiffCell::SstText, 1),
        Cell(2, 5, BiffCell::Number, 1234.56),
        Cell(3, 2, BiffCell::Rk, 190000001),
        Cell(3, 3, BiffCell::Rk, 12.5),
        Cell(3, 4, BiffCell::Number, 45366, 1),   // short date
        Cell(3, 5, BiffCell::Number, 45322, 2),   // custom dd/mm/yyyy
    };
    BiffCell label = Cell(4, 4, BiffCell::Label);
    label.Text = "0012";
    book.Cells.push_back(label);

    const TSheetCells cells = ReadXlsFirstSheet(Write("basic.xls", book));
    EXPECT_EQ(cells.FirstRow(), 3);
    EXPECT_EQ(cells.FirstCol(), 3);
    EXPECT_EQ(cells.RowCount(), 3);
    EXPECT_EQ(cells.ColCount(), 4);
    EXPECT_EQ(cells.Text(1, 1), u"Код страны поставщика");
    EXPECT_EQ(cells.Text(1, 2), u"ООО «Ромашка»");
    EXPECT_EQ(cells.Kind(1, 3), TCellKind::Empty);
    EXPECT_DOUBLE_EQ(cells.Number(1, 4), 1234.56);
    EXPECT_EQ(cells.Kind(2, 1), TCellKind::Number);
    EXPECT_DOUBLE_EQ(cells.Number(2, 1), 190000001);
    EXPECT_DOUBLE_EQ(cells.Number(2, 2), 12.5);
    EXPECT_EQ(cells.Kind(2, 3), TCellKind::Date);
    EXPECT_DOUBLE_EQ(cells.Number(2, 3), 45366);
    EXPECT_EQ(cells.Kind(2, 4), TCellKind::Date);
    EXPECT_DOUBLE_EQ(cells.Number(2, 4), 45322);
    EXPECT_EQ(cells.Text(3, 3), u"0012");
}

TEST_F(XlsReaderTest, Date1904AndHiddenFirstSheet)
{
    BiffBook book;
    book.Date1904 = true;
    book.FirstSheetHidden = true;
    book.DimLastRow = 0;
    book.DimLastCol = 1;
    book.Cells = {Cell(0, 0, BiffCell::Number, 43904, 1), Cell(0, 1, BiffCell::Number, 7)};
    book.SecondSheetCells = {Cell(0, 0, BiffCell::Number, 99)};
    const TSheetCells cells = ReadXlsFirstSheet(Write("d1904.xls", book));
    ASSERT_EQ(cells.ColCount(), 2);
    EXPECT_EQ(cells.Kind(1, 1), TCellKind::Date);
    EXPECT_DOUBLE_EQ(cells.Number(1, 1), 45366);
    EXPECT_DOUBLE_EQ(cells.Number(1, 2), 7);
}

TEST_F(XlsReaderTest, BrokenFilesRaiseNamingTheFile)
{
    BiffBook book;
    book.Cells = {Cell(0, 0, BiffCell::Number, 1)};
    const QByteArray good = MakeXls(book);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"garbage.xls", QByteArray("this is no workbook at all, just text\n").repeated(40)},
        {"truncated.xls", good.left(700)},
        {"bad signature.xls", QByteArray(good).replace(0, 4, "XXXX")},
        // A password-protected .xlsx is a compound file holding the encrypted package.
        {"protected.xlsx", biff::CompoundFile(QByteArray(4096, '\x5A'), QStringLiteral("EncryptedPackage"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        WriteFile(path, c.bytes);
        try {
            ReadFirstWorksheet(path);
            ADD_FAILURE() << "no exception";
        } catch (const EExcelError& e) {
            EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
        }
    }
}

// Boolean and error cells are values of their own, not the integers of their bytes.
TEST_F(XlsReaderTest, BooleanAndErrorCellsKeepTheirKind)
{
    BiffBook book;
    book.DimLastCol = 2;
    book.Cells = {Cell(0, 0, BiffCell::Boolean, 1), Cell(0, 1, BiffCell::Boolean, 0), Cell(0, 2, BiffCell::Error, 0x2A)};
    const TSheetCells cells = ReadXlsFirstSheet(Write("boolerr.xls", book));
    ASSERT_EQ(cells.ColCount(), 3);
    EXPECT_EQ(cells.Kind(1, 1), TCellKind::Boolean);
    EXPECT_TRUE(cells.Boolean(1, 1));
    EXPECT_EQ(cells.Kind(1, 2), TCellKind::Boolean);
    EXPECT_FALSE(cells.Boolean(1, 2));
    EXPECT_EQ(cells.Kind(1, 3), TCellKind::Error);
    EXPECT_EQ(cells.Number(1, 3), 2042);   // #N/A
}

// The workbooks LibreOffice Calc wrote from tools/make_formula_workbooks.py: each formula gives
// the result Calc calculated and kept in the file, the same from the .xls as from the .xlsx.
QString SheetsData(const QString& name) { return TestDataDir() + QStringLiteral("/sheets/") + name; }

TEST(XlsFormulaResults, LibreOfficeWorkbooksGiveTheKeptResults)
{
    TDateTime march15;
    ASSERT_TRUE(MakeDateTime(2024, 3, 15, 0, 0, 0, 0, march15));
    const struct {
        TCellKind Kind;
        double Num;
        QString Text;
    } expected[] = {
        {TCellKind::Number, 14, {}},            // =2+3*4
        {TCellKind::Number, 200.1, {}},         // =ROUND(1000.5*20/100;2)
        {TCellKind::Number, 28, {}},            // =B1*2
        {TCellKind::Date, march15, {}},         // =DATE(2024;3;15) shown as a date
        {TCellKind::Text, 0, QStringLiteral("АБВ")},
        {TCellKind::Text, 0, QString()},        // =""
        {TCellKind::Text, 0, QString(5000, QChar(u'я'))},   // longer than a record: carried on
        {TCellKind::Text, 0, u'x' + QString(9000, QChar(u'b'))},
        {TCellKind::Boolean, 1, {}},
        {TCellKind::Boolean, 0, {}},
        {TCellKind::Error, 2007, {}},           // #DIV/0!
        {TCellKind::Error, 2042, {}},           // #N/A
        {TCellKind::Error, 2015, {}},           // #VALUE!
        {TCellKind::Error, 2015, {}},           // =SQRT(-1): Calc keeps its argument error as #VALUE!
        {TCellKind::Number, 1, {}},             // TRUE without a formula, which Calc writes as 1
    };
    for (const char* file : {"formula_results.xls", "formula_results.xlsx"}) {
        SCOPED_TRACE(file);
        const TSheetCells cells = ReadFirstWorksheet(SheetsData(QString::fromLatin1(file)));
        ASSERT_EQ(cells.RowCount(), int(std::size(expected)));
        ASSERT_EQ(cells.ColCount(), 2);
        for (int row = 1; row <= cells.RowCount(); ++row) {
            SCOPED_TRACE(cells.Text(row, 1).toStdString());
            const auto& e = expected[row - 1];
            EXPECT_EQ(cells.Kind(row, 2), e.Kind);
            if (e.Kind == TCellKind::Text)
                EXPECT_EQ(cells.Text(row, 2), e.Text);
            else if (e.Kind == TCellKind::Boolean)
                EXPECT_EQ(cells.Boolean(row, 2), e.Num != 0);
            else
                EXPECT_DOUBLE_EQ(cells.Number(row, 2), e.Num);
        }
    }
}

// Every cell of the LibreOffice .xls files as Debian's xlrd reads them: kind and value alike.
TEST(XlsFormulaResults, EveryCellAsXlrdReadsIt)
{
    DOV_SKIP_WITHOUT_XLRD();
    for (const char* file : {"formula_results.xls", "demo_vat_formulas.xls"}) {
        SCOPED_TRACE(file);
        const QString path = SheetsData(QString::fromLatin1(file));
        QProcess p;
        p.start(readback::XlrdPython(),
                {QStringLiteral("-c"),
                 QStringLiteral("import json,sys,xlrd\n"
                                "book=xlrd.open_workbook(sys.argv[1])\n"
                                "s=book.sheet_by_index(0)\n"
                                "json.dump({'date1904':book.datemode,'cells':[[[c.ctype,c.value] for c in s.row(r)]\n"
                                "  for r in range(s.nrows)]},sys.stdout)"),
                 path});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QJsonObject doc = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        const QJsonArray rows = doc.value(QStringLiteral("cells")).toArray();
        ASSERT_GT(rows.size(), 10);

        const TSheetCells cells = ReadXlsFirstSheet(path);
        int compared = 0;
        for (int r = 0; r < rows.size(); ++r) {
            const QJsonArray row = rows[r].toArray();
            for (int c = 0; c < row.size(); ++c) {
                const int ctype = row[c].toArray()[0].toInt();
                const QJsonValue value = row[c].toArray()[1];
                const int ourRow = r + 2 - cells.FirstRow(), ourCol = c + 2 - cells.FirstCol();
                SCOPED_TRACE(testing::Message() << SheetColumnName(c + 1).constData() << r + 1);
                const TCellKind kind = cells.Kind(ourRow, ourCol);
                switch (ctype) {
                case 0:   // empty
                case 6:   // blank
                    EXPECT_EQ(kind, TCellKind::Empty);
                    continue;
                case 1:
                    ASSERT_EQ(kind, TCellKind::Text);
                    EXPECT_EQ(cells.Text(ourRow, ourCol), value.toString());
                    break;
                case 2:
                    ASSERT_EQ(kind, TCellKind::Number);
                    EXPECT_EQ(cells.Number(ourRow, ourCol), value.toDouble());
                    break;
                case 3: {
                    ASSERT_EQ(kind, TCellKind::Date);
                    TDateTime d;
                    ASSERT_TRUE(SerialToDateTime(value.toDouble(), doc.value(QStringLiteral("date1904")).toInt() == 1, d));
                    EXPECT_EQ(cells.Number(ourRow, ourCol), d);
                    break;
                }
                case 4:
                    ASSERT_EQ(kind, TCellKind::Boolean);
                    EXPECT_EQ(cells.Boolean(ourRow, ourCol), value.toInt() != 0);
                    break;
                case 5:
                    ASSERT_EQ(kind, TCellKind::Error);
                    EXPECT_EQ(cells.Number(ourRow, ourCol), 2000 + value.toInt());
                    break;
                default:
                    ADD_FAILURE() << "xlrd cell type " << ctype;
                }
                ++compared;
            }
        }
        EXPECT_GT(compared, 14);
    }
}

namespace formula {

// A FORMULA record with its 8-byte result as stored; the parsed expression is left empty.
QByteArray Record(int row, int col, const QByteArray& result, int xf = 15)
{
    QByteArray b;
    biff::Put16(b, row);
    biff::Put16(b, col);
    biff::Put16(b, xf);
    b += result;
    biff::Put16(b, 0);
    biff::Put32(b, 0);
    biff::Put16(b, 0);
    QByteArray rec;
    biff::Record(rec, 0x0006, b);
    return rec;
}
QByteArray Number(double v)
{
    QByteArray b;
    biff::PutDouble(b, v);
    return b;
}
// Type 0 text (in a STRING record), 1 Boolean, 2 error, 3 empty text.
QByteArray Special(int type, int value = 0)
{
    return QByteArray(1, char(type)) + '\0' + char(value) + QByteArray(3, '\0') + QByteArray("\xFF\xFF", 2);
}
QByteArray Chars(const QString& s, bool wide)
{
    QByteArray b;
    for (QChar c : s) {
        if (wide)
            biff::Put16(b, c.unicode());
        else
            b.append(char(c.unicode()));
    }
    return b;
}

} // namespace formula

// Results the LibreOffice files do not show: a text carried on in records of another width, a
// text that comes after the shared formula it heads, a number shown as a date in a 1904 workbook.
TEST_F(XlsReaderTest, FormulaResultsOfEveryShape)
{
    BiffBook book;
    book.Date1904 = true;
    book.DimLastRow = 5;
    book.DimLastCol = 1;
    book.Cells = {Cell(0, 0, BiffCell::Number, 1)};
    QByteArray& t = book.FirstSheetTail;
    t += formula::Record(1, 0, formula::Special(0));
    QByteArray text;
    biff::Put16(text, 7);
    text += '\0' + formula::Chars(QStringLiteral("abc"), false);
    biff::Record(t, 0x0207, text);
    biff::Record(t, 0x003C, '\x01' + formula::Chars(QStringLiteral("дéж"), true));
    biff::Record(t, 0x003C, '\0' + formula::Chars(QStringLiteral("z"), false));
    t += formula::Record(2, 0, formula::Special(0));
    biff::Record(t, 0x04BC, QByteArray(10, '\0'));   // the shared formula it heads
    QByteArray shared;
    biff::Put16(shared, 2);
    shared += '\x01' + formula::Chars(QStringLiteral("ок"), true);
    biff::Record(t, 0x0207, shared);
    t += formula::Record(3, 0, formula::Number(43904), 16);   // short date: 15 March 2024 in 1904 days
    t += formula::Record(3, 1, formula::Special(3));
    t += formula::Record(4, 0, formula::Special(2, 0x07));
    t += formula::Record(4, 1, formula::Special(1, 1));
    // a text result whose STRING record never comes leaves the cell empty
    t += formula::Record(5, 0, formula::Special(0));

    const TSheetCells cells = ReadXlsFirstSheet(Write("shapes.xls", book));
    ASSERT_EQ(cells.RowCount(), 5);   // not the formula whose text never came
    EXPECT_EQ(cells.Text(2, 1), u"abcдéжz");
    EXPECT_EQ(cells.Text(3, 1), u"ок");
    EXPECT_EQ(cells.Kind(4, 1), TCellKind::Date);
    EXPECT_DOUBLE_EQ(cells.Number(4, 1), 45366);
    EXPECT_EQ(cells.Kind(4, 2), TCellKind::Text);
    EXPECT_EQ(cells.Text(4, 2), u"");
    EXPECT_EQ(cells.Kind(5, 1), TCellKind::Error);
    EXPECT_EQ(cells.Number(5, 1), 2007);
    EXPECT_EQ(cells.Kind(5, 2), TCellKind::Boolean);
    EXPECT_TRUE(cells.Boolean(5, 2));
}

// Damaged copies of the LibreOffice workbook are read or refused with the file named, never
// more. DOV_FUZZ_ROUNDS raises the count (the sanitizer pass does).
TEST(XlsFormulaResults, DamagedWorkbooksAreReadOrRefused)
{
    QFile f(SheetsData(QStringLiteral("formula_results.xls")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.xls"));
    std::mt19937 rnd(78);
    const int rounds = qEnvironmentVariableIntValue("DOV_FUZZ_ROUNDS") > 0 ? qEnvironmentVariableIntValue("DOV_FUZZ_ROUNDS") : 60;
    for (int round = 0; round < rounds; ++round) {
        QByteArray bytes = good;
        for (int m = 1 + int(rnd() % 8); m > 0; --m) {
            // past the container's header most rounds, so the workbook stream itself is hit
            const int at = 512 + int(rnd() % unsigned(bytes.size() - 512));
            switch (rnd() % 3) {
            case 0: bytes[at] = char(rnd()); break;
            case 1: bytes[at] = char(0xFF); break;
            default: bytes.truncate(at); break;
            }
            if (bytes.size() <= 512)
                break;
        }
        WriteFile(path, bytes);
        try {
            ReadXlsFirstSheet(path);
        } catch (const EExcelError& e) {
            EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
        }
    }
}

} // namespace
