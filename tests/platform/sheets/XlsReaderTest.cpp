#include "BiffFixture.h"
#include "SheetFixtures.h"
#include "components/output/export/ReadBack.h"
#include "platform/sheets/NumberFormats.h"
#include "platform/sheets/Workbook.h"
#include "support/QStringPrint.h"
#include "support/TestData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <functional>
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

// Cells from C3 to F5 while the sheet declares A1:J5.
TEST_F(XlsReaderTest, BasicCellsAndTheUsedRange)
{
    BiffBook book;
    book.SharedStrings = {"Код страны поставщика", "ООО «Ромашка»"};
    book.DimLastRow = 4;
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


// Results the LibreOffice files do not show: a text carried on in records of another width, a
// text that comes after the shared formula it heads, a number shown as a date in a 1904 workbook,
// and a kept 0, noted (a workbook saved again without calculating keeps 0 for every formula).
TEST_F(XlsReaderTest, FormulaResultsOfEveryShape)
{
    BiffBook book;
    book.Date1904 = true;
    book.DimLastRow = 5;
    book.DimLastCol = 1;
    book.Cells = {Cell(0, 0, BiffCell::Number, 1)};
    QByteArray& t = book.FirstSheetTail;
    t += biff::FormulaRecord(1, 0, biff::SpecialResult(0));
    QByteArray text;
    biff::Put16(text, 7);
    text += '\0' + biff::Chars(QStringLiteral("abc"), false);
    biff::Record(t, 0x0207, text);
    biff::Record(t, 0x003C, '\x01' + biff::Chars(QStringLiteral("дéж"), true));
    biff::Record(t, 0x003C, '\0' + biff::Chars(QStringLiteral("z"), false));
    t += biff::FormulaRecord(2, 0, biff::SpecialResult(0));
    biff::Record(t, 0x04BC, QByteArray(10, '\0'));   // the shared formula it heads
    QByteArray shared;
    biff::Put16(shared, 2);
    shared += '\x01' + biff::Chars(QStringLiteral("ок"), true);
    biff::Record(t, 0x0207, shared);
    t += biff::FormulaRecord(3, 0, biff::NumberResult(43904), 16);   // short date: 15 March 2024 in 1904 days
    t += biff::FormulaRecord(3, 1, biff::SpecialResult(3));
    t += biff::FormulaRecord(4, 0, biff::SpecialResult(2, 0x07));
    t += biff::FormulaRecord(4, 1, biff::SpecialResult(1, 1));
    t += biff::FormulaRecord(5, 0, biff::NumberResult(0));

    const TSheetCells cells = ReadXlsFirstSheet(Write("shapes.xls", book));
    ASSERT_EQ(cells.RowCount(), 6);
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
    EXPECT_EQ(cells.Kind(6, 1), TCellKind::Number);
    EXPECT_EQ(cells.FormulaResult(6, 1), TFormulaResult::KeptZero);
    EXPECT_EQ(cells.FormulaResult(4, 1), TFormulaResult::Kept);
}

// A shared formula as LibreOffice writes one (its bytes taken from demo_vat_formulas.xls): each
// cell's record refers to the first cell of the range, whose definition follows that cell's
// record, in tokens relative to the cell. A 0 kept is worked out for each cell from its own row:
// a VAT of 1000,5 at 20% is no 0, one at rate 0 is; a cell past the definition's range is untold.
TEST_F(XlsReaderTest, ASharedFormulasZerosAreWorkedOutForEachCell)
{
    BiffBook book;
    book.DimLastRow = 3;
    book.DimLastCol = 42;
    const double costs[][2] = {{1000.5, 20}, {500, 0}, {300, 10}, {300, 10}};
    for (int r = 0; r < 4; ++r)
        book.Cells.insert(book.Cells.end(), {Cell(r, 40, BiffCell::Number, costs[r][0]), Cell(r, 41, BiffCell::Number, costs[r][1])});
    const QByteArray head = QByteArray::fromHex("0100002a00");   // the range's first cell, AQ1
    QByteArray& t = book.FirstSheetTail;
    t += biff::FormulaRecord(0, 42, biff::NumberResult(0), 15, 8, head);
    biff::Record(t, 0x04BC, QByteArray::fromHex("000002002a2a0003" "1500" "4c0000fec0" "4c0000ffc0" "05" "1e6400" "06" "1e0200" "411b00"));
    t += biff::FormulaRecord(1, 42, biff::NumberResult(0), 15, 8, head);
    t += biff::FormulaRecord(2, 42, biff::NumberResult(30), 15, 8, head);
    t += biff::FormulaRecord(3, 42, biff::NumberResult(0), 15, 8, head);

    const TSheetCells cells = ReadXlsFirstSheet(Write(QStringLiteral("shared.xls"), book));
    ASSERT_EQ(cells.FirstCol(), 41);
    EXPECT_EQ(cells.FormulaResult(1, 3), TFormulaResult::StaleZero);
    EXPECT_EQ(cells.FormulaResult(2, 3), TFormulaResult::CheckedZero);
    EXPECT_EQ(cells.FormulaResult(3, 3), TFormulaResult::Kept);
    EXPECT_EQ(cells.FormulaResult(4, 3), TFormulaResult::KeptZero);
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

// Damaged workbook streams in a sound container, so that the records themselves are hit: each is
// read, its damaged cells refusing their rows by name, or refused with the file named. The
// sanitizers watch every read. DOV_FUZZ_ROUNDS raises the count (the sanitizer pass does).
TEST(XlsRecords, DamagedStreamsAreReadOrRefused)
{
    BiffBook book;
    book.SharedStrings = {QStringLiteral("Код страны поставщика"), QString(300, QChar(u'ж')), QStringLiteral("x")};
    book.DimLastRow = 5;
    book.DimLastCol = 5;
    book.Cells = {Cell(0, 0, BiffCell::SstText, 0), Cell(0, 1, BiffCell::SstText, 1), Cell(1, 0, BiffCell::Number, 45351.75, 1),
                  Cell(1, 1, BiffCell::Rk, 12.5), Cell(1, 2, BiffCell::Boolean, 1), Cell(1, 3, BiffCell::Error, 7)};
    BiffCell label = Cell(2, 0, BiffCell::Label);
    label.Text = QStringLiteral("ООО «Ромашка»");
    book.Cells.push_back(label);
    QByteArray& t = book.FirstSheetTail;
    t += biff::FormulaRecord(3, 0, biff::SpecialResult(0)) + biff::StringRecord(QString(40, QChar(u'я')));
    biff::Record(t, 0x003C, '\x01' + biff::Chars(QStringLiteral("конец"), true));
    t += biff::FormulaRecord(3, 1, biff::NumberResult(200.1)) + biff::FormulaRecord(3, 2, biff::SpecialResult(3));
    QByteArray mulrk, mulblank;
    biff::Put16(mulrk, 4);
    biff::Put16(mulrk, 0);
    for (int i = 0; i < 3; ++i) {
        biff::Put16(mulrk, 15);
        biff::Put32(mulrk, quint32((i + 1) << 2 | 2));
    }
    biff::Put16(mulrk, 2);
    biff::Record(t, 0x00BD, mulrk);
    biff::Put16(mulblank, 5);
    biff::Put16(mulblank, 0);
    for (int i = 0; i < 5; ++i)
        biff::Put16(mulblank, 15);
    biff::Put16(mulblank, 4);
    biff::Record(t, 0x00BE, mulblank);
    // and an older book in code page 1200, its texts in UTF-16 or ASCII, long ones continued
    BiffBook older;
    older.Biff5 = true;
    older.CodePage = 1200;
    older.DimLastRow = 3;
    older.DimLastCol = 1;
    older.Cells = {label, Cell(1, 0, BiffCell::Label), Cell(2, 0, BiffCell::Number, 45351.75, 2)};
    older.Cells[1].Row = 1;
    older.Cells[1].Text = QString(1100, QChar(u'ж'));
    older.FirstSheetTail = biff::FormulaRecord(3, 0, biff::SpecialResult(0))
                           + biff::LongStringRecords(QStringLiteral("Note ") + QString(1100, QChar(u'я')), false, true, false, 1200);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("records.xls"));
    std::mt19937 rnd(86);
    const int rounds = 3 * (qEnvironmentVariableIntValue("DOV_FUZZ_ROUNDS") > 0 ? qEnvironmentVariableIntValue("DOV_FUZZ_ROUNDS") : 60);
    for (int round = 0; round < rounds; ++round) {
        const QByteArray good = biff::WorkbookStream(round % 3 == 2 ? older : book);
        // not in the fixture's padding record, which takes most of the globals
        const int padFrom = int(good.indexOf(QByteArray::fromHex("EF006810"))), padTo = padFrom + 4 + 4200;
        ASSERT_GT(padFrom, 0);
        QByteArray stream = good;
        for (int m = 1 + int(rnd() % 6); m > 0; --m) {
            int at = int(rnd() % unsigned(good.size() - (padTo - padFrom)));
            if (at >= padFrom)
                at += padTo - padFrom;
            if (at >= stream.size())
                continue;
            switch (rnd() % 10) {
            case 0: case 1: case 2: case 3: stream[at] = char(rnd()); break;
            case 4: case 5: case 6: stream[at] = char(0xFF); break;
            case 7: case 8: stream[at] = char(stream[at] + 1); break;
            default: stream.truncate(std::max(at, 8)); break;
            }
        }
        WriteFile(path, biff::CompoundFile(stream));
        try {
            const TSheetCells cells = ReadXlsFirstSheet(path);
            const QString problem = cells.FirstRowProblem().second;
            EXPECT_TRUE(problem.isEmpty() || problem.startsWith(QStringLiteral("в ячейке "))) << problem.toStdString();
        } catch (const EExcelError& e) {
            EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
        }
    }
}

// A refusal names the file and says why in Russian: nothing of a library's English in it.
void ExpectRussianRefusal(const QString& path, const std::function<void()>& read)
{
    try {
        read();
        ADD_FAILURE() << "read, not refused";
    } catch (const EExcelError& e) {
        QString why = e.Message();
        EXPECT_TRUE(why.contains(path)) << why.toStdString();
        why.remove(path);
        EXPECT_FALSE(why.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << why.toStdString();
    }
}

// Containers that readers disagree on or that cannot be read whole: each is refused in Russian
// or read as the sound file is, never in part, and two books in one file are never mixed.
TEST_F(XlsReaderTest, DamagedContainersAreRefusedOrReadWhole)
{
    BiffBook book;
    book.SharedStrings = {QStringLiteral("НДС")};
    book.Cells = {Cell(0, 0, BiffCell::SstText, 0), Cell(0, 1, BiffCell::Number, 20431483.18), Cell(1, 1, BiffCell::Rk, 7)};
    book.DimLastRow = book.DimLastCol = 1;
    const QByteArray stream = biff::WorkbookStream(book);
    BiffBook other;
    other.Cells = {Cell(0, 1, BiffCell::Number, 4.66)};
    other.DimLastCol = 1;
    const QByteArray otherStream = biff::WorkbookStream(other);
    const TSheetCells sound = ReadXlsFirstSheet(Write(QStringLiteral("sound.xls"), book));
    ASSERT_EQ(sound.Number(1, 2), 20431483.18);

    const auto withBook = [&](const std::function<void(biff::CfbFile&)>& change) {
        biff::CfbFile f{{biff::CfbEntry{QStringLiteral("Workbook"), stream}}};
        change(f);
        return biff::CompoundFile(f);
    };
    const QByteArray filler(4096, 'x');
    BiffBook longFormat = book;
    QByteArray format;
    biff::Put16(format, 165);
    biff::Put16(format, 65535);
    format += '\x01' + biff::Chars(QStringLiteral("dd.mm.yyyy"), true);
    biff::Record(longFormat.GlobalsTail, 0x041E, format);
    const struct {
        const char* name;
        QByteArray bytes;
        bool refused;
    } cases[] = {
        {"a stream 4,096 bytes past its sectors", withBook([](biff::CfbFile& f) { f.Entries[0].SizeDelta = 4096; }), true},
        {"a mini-stream cutoff of 2^32-1", withBook([](biff::CfbFile& f) { f.MiniStreamCutoff = 0xFFFFFFFF; }), true},
        {"the workbook entry typed a storage", withBook([](biff::CfbFile& f) { f.Entries[0].Type = 1; }), true},
        // a stream has no children: where its child points does not matter
        {"a child id past the directory", withBook([](biff::CfbFile& f) { f.Entries[0].Child = 40; }), false},
        {"the root's child past the directory", withBook([](biff::CfbFile& f) { f.RootChild = 40; }), true},
        {"a name length of 65,535", withBook([](biff::CfbFile& f) { f.Entries[0].NameBytes = 0xFFFF; }), true},
        {"two streams named Workbook", withBook([&](biff::CfbFile& f) {
             f.Entries.push_back({QStringLiteral("WORKBOOK"), otherStream});
         }), true},
        {"two streams named Book", withBook([&](biff::CfbFile& f) {
             f.Entries = {{QStringLiteral("Book"), stream}, {QStringLiteral("book"), otherStream}};
         }), true},
        {"a format claiming 65,535 characters", MakeXls(longFormat), true},
        {"the workbook after three other entries", withBook([&](biff::CfbFile& f) {
             f.Entries.insert(f.Entries.begin(), {{QStringLiteral("\x05SummaryInformation"), filler},
                                                  {QStringLiteral("\x05DocumentSummaryInformation"), filler},
                                                  {QStringLiteral("\x01CompObj"), filler}});
         }), false},
        {"a stream named WORKBOOK", withBook([](biff::CfbFile& f) { f.Entries[0].Name = QStringLiteral("WORKBOOK"); }), false},
        // a workbook saved for both old and new readers: the new one is the book
        {"a Workbook beside an older Book", withBook([&](biff::CfbFile& f) {
             f.Entries.insert(f.Entries.begin(), {QStringLiteral("Book"), otherStream});
         }), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("hostile.xls"));
        WriteFile(path, c.bytes);
        if (c.refused)
            ExpectRussianRefusal(path, [&] { ReadFirstWorksheet(path); });
        else
            EXPECT_TRUE(ReadFirstWorksheet(path).SameAs(sound));
    }
}

// Damaged cell records refuse their row, naming the cell; the rows around them read.
TEST_F(XlsReaderTest, DamagedCellRecordsRefuseTheirRowNamingTheCell)
{
    const auto record = [](int type, const QByteArray& body) {
        QByteArray r;
        biff::Record(r, type, body);
        return r;
    };
    // row, column and XF of B2, then what follows
    const auto b2 = [](const QByteArray& rest) {
        QByteArray b;
        biff::Put16(b, 1);
        biff::Put16(b, 1);
        biff::Put16(b, 15);
        return b + rest;
    };
    const auto u16 = [](int v) {
        QByteArray b;
        biff::Put16(b, v);
        return b;
    };
    const auto u32 = [](quint32 v) {
        QByteArray b;
        biff::Put32(b, v);
        return b;
    };
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    const QByteArray textFormula = biff::FormulaRecord(1, 1, biff::SpecialResult(0));
    QByteArray c2;
    biff::Put16(c2, 1);
    biff::Put16(c2, 2);
    biff::Put16(c2, 15);
    biff::PutDouble(c2, 5);
    const struct {
        const char* name;
        QByteArray records;
        QString problem;
    } cases[] = {
        {"a formula's text shorter than it says", textFormula + biff::StringRecord(QStringLiteral("abc"), 10),
         QStringLiteral("текст результата формулы короче, чем в нём указано")},
        {"a formula's text that never comes", textFormula + record(0x0203, c2), QStringLiteral("нет текста результата формулы")},
        {"a formula cut short", record(0x0006, b2(biff::NumberResult(5))), QStringLiteral("запись формулы оборвана")},
        {"a formula whose expression runs past it", record(0x0006, b2(biff::NumberResult(5) + u16(0) + u32(0) + u16(10) + u16(0))),
         QStringLiteral("запись формулы оборвана")},
        {"a formula of an unknown result kind", biff::FormulaRecord(1, 1, biff::SpecialResult(7)),
         QStringLiteral("у формулы неизвестный вид результата (7)")},
        {"a NUL in a label", record(0x0204, b2(u16(3) + '\x01' + biff::Chars(nul, true))),
         QStringLiteral("текст содержит нулевой знак")},
        {"a NUL in a shared string", record(0x00FD, b2(u32(1))), QStringLiteral("текст содержит нулевой знак")},
        {"a NUL in a formula's text", textFormula + biff::StringRecord(nul), QStringLiteral("текст содержит нулевой знак")},
        {"a label shorter than it says", record(0x0204, b2(u16(9) + '\x01' + biff::Chars(QStringLiteral("ab"), true))),
         QStringLiteral("текст короче, чем в нём указано")},
        {"a shared string past the table", record(0x00FD, b2(u32(99))),
         QStringLiteral("ссылка на несуществующую строку таблицы строк")},
        {"several numbers whose length and columns disagree", record(0x00BD, b2(u32(2) + u16(6))),
         QStringLiteral("запись ячеек повреждена (длина не сходится с числом ячеек)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BiffBook book;
        book.SharedStrings = {QStringLiteral("ok"), nul};
        book.Cells = {Cell(0, 0, BiffCell::Number, 1), Cell(2, 0, BiffCell::Number, 3)};
        book.DimLastRow = book.DimLastCol = 2;
        book.FirstSheetTail = c.records;
        const TSheetCells cells = ReadXlsFirstSheet(Write(QStringLiteral("damaged.xls"), book));
        EXPECT_EQ(cells.RowProblem(2), QStringLiteral("в ячейке B2 ") + c.problem);
        EXPECT_EQ(cells.Kind(2, 2), TCellKind::Empty);
        EXPECT_EQ(cells.RowProblem(1), QString());
        EXPECT_EQ(cells.RowProblem(3), QString());
        EXPECT_EQ(cells.Number(1, 1), 1);
        EXPECT_EQ(cells.Number(3, 1), 3);
    }
}

// The workbook stream in the file is refused as damaged, for why alone.
void ExpectDamaged(const QString& path, const QString& why)
{
    ExpectRussianRefusal(path, [&] { ReadXlsFirstSheet(path); });
    try {
        ReadXlsFirstSheet(path);
    } catch (const EExcelError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не удалось прочитать книгу %1: файл повреждён: %2").arg(path, why));
    }
}

// 120 rows of a text, a number, an RK and a Boolean, in blocks of rows listed by the sheet's
// index as spreadsheet programs write them, and below them a row given a height and no cell.
BiffBook BlockBook()
{
    BiffBook book;
    book.SharedStrings = {QStringLiteral("Код")};
    book.RowBlocks = true;
    book.RowOnly = {150};
    book.DimLastRow = 150;
    book.DimLastCol = 3;
    for (int r = 0; r < 120; ++r)
        book.Cells.insert(book.Cells.end(), {Cell(r, 0, BiffCell::SstText, 0), Cell(r, 1, BiffCell::Number, r + 0.5),
                                             Cell(r, 2, BiffCell::Rk, r), Cell(r, 3, BiffCell::Boolean, r % 2)});
    return book;
}

// A record of a fixed size whose length is another: the records after it are not where it puts
// them (it may cover the next 30, or cut into the next), so the file is refused naming the sheet,
// never read in part. The lengths writers give DIMENSIONS (14 or 10 bytes, or none) all read.
TEST_F(XlsReaderTest, ARecordOfAFixedSizeOfAnotherLengthRefusesTheFileNamingTheSheet)
{
    const QByteArray sound = biff::WorkbookStream(BlockBook());
    const QString path = dir.filePath(QStringLiteral("lengths.xls"));
    WriteFile(path, biff::CompoundFile(sound));
    const TSheetCells cells = ReadXlsFirstSheet(path);
    ASSERT_EQ(cells.RowCount(), 120);
    ASSERT_EQ(cells.Number(120, 2), 119.5);

    const auto covered = [&](int at, int count) { return biff::RecordEnd(biff::CoverNext(sound, at, count), at) - at - 4; };
    const auto withLength = [&](int at, int length) {
        QByteArray s = sound;
        qToLittleEndian<quint16>(quint16(length), s.data() + at + 2);
        return s;
    };
    const int number = biff::FindRecord(sound, 0x0203, 10), rk = biff::FindRecord(sound, 0x027E, 5),
              sst = biff::FindRecord(sound, 0x00FD, 3), boolean = biff::FindRecord(sound, 0x0205, 7),
              row = biff::FindRecord(sound, 0x0208, 40), dims = biff::FindRecord(sound, 0x0200),
              xf = biff::FindRecord(sound, 0x00E0, 16), eof = biff::FindRecord(sound, 0x0203, 50);
    QByteArray eofOfNumber = sound;
    eofOfNumber[eof] = 0x0A;
    eofOfNumber[eof + 1] = 0;
    const struct {
        const char* name;
        QByteArray stream;
        QString why;
    } cases[] = {
        {"a number whose length covers the next 30 records", biff::CoverNext(sound, number, 30),
         QStringLiteral("на листе «Первый» запись числа длиной %1 вместо 14 (с байта %2 потока книги)")
             .arg(covered(number, 30)).arg(number)},
        {"an RK of 8,224 bytes", withLength(rk, 8224),
         QStringLiteral("на листе «Первый» запись числа длиной 8224 вместо 10 (с байта %1 потока книги)").arg(rk)},
        {"a shared-string cell a byte short", withLength(sst, 9),
         QStringLiteral("на листе «Первый» запись ссылки на таблицу строк длиной 9 вместо 10 (с байта %1 потока книги)").arg(sst)},
        {"a Boolean covering the next record", biff::CoverNext(sound, boolean, 1),
         QStringLiteral("на листе «Первый» запись логического значения или ошибки длиной %1 вместо 8 (с байта %2 потока "
                        "книги)").arg(covered(boolean, 1)).arg(boolean)},
        {"a row covering the next", biff::CoverNext(sound, row, 1),
         QStringLiteral("на листе «Первый» запись строки листа длиной 36 вместо 16 (с байта %1 потока книги)").arg(row)},
        {"dimensions covering the first row", biff::CoverNext(sound, dims, 1),
         QStringLiteral("на листе «Первый» запись размеров листа длиной 34 вместо 14 (с байта %1 потока книги)").arg(dims)},
        {"a number turned into an end of sheet", eofOfNumber,
         QStringLiteral("на листе «Первый» запись конца листа длиной 14 вместо 0 (с байта %1 потока книги)").arg(eof)},
        {"a cell style covering the next", biff::CoverNext(sound, xf, 1),
         QStringLiteral("запись стиля ячеек длиной 44 вместо 20 (с байта %1 потока книги)").arg(xf)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, biff::CompoundFile(c.stream));
        ExpectDamaged(path, c.why);
    }

    for (const int length : {10, 0}) {
        SCOPED_TRACE(length);
        QByteArray dimensions;
        biff::Record(dimensions, 0x0200, QByteArray(length, '\0'));
        WriteFile(path, biff::CompoundFile(QByteArray(sound).replace(dims, 4 + 14, dimensions)));
        EXPECT_TRUE(ReadXlsFirstSheet(path).SameAs(cells));
    }
}

// A sheet that ends before its rows: its index lists more blocks of rows than it holds, or its
// records go on after its end. It is refused naming the sheet, never read in part. A sound
// sheet with zeros after its end reads whole, and so does an empty one whose index gives a row.
TEST_F(XlsReaderTest, ASheetThatEndsBeforeItsRowsIsRefusedNamingIt)
{
    const QByteArray sound = biff::WorkbookStream(BlockBook());
    const QString path = dir.filePath(QStringLiteral("ends.xls"));
    WriteFile(path, biff::CompoundFile(sound));
    const TSheetCells cells = ReadXlsFirstSheet(path);
    const QByteArray eof("\x0A\0\0\0", 4);
    const int thirdBlock = biff::FindRecord(sound, 0x0208, 64), secondBlockEnd = biff::RecordEnd(sound, biff::FindRecord(sound, 0x00D7, 1));
    BiffBook flat = BlockBook();
    flat.RowBlocks = false;
    flat.DimLastRow = 119;   // no ROW records: no row of formatting alone either
    const QByteArray flatSound = biff::WorkbookStream(flat);
    const int middle = biff::FindRecord(flatSound, 0x0203, 60);
    const struct {
        const char* name;
        QByteArray stream;
        QString why;
    } cases[] = {
        {"an end before the third block of rows, the rest after it", QByteArray(sound).insert(thirdBlock, eof),
         QStringLiteral("лист «Первый» кончается раньше своих строк: прочитано блоков строк 2 из 5, указанных в его указателе строк")},
        {"the sheet closed after its second block", sound.left(secondBlockEnd) + eof,
         QStringLiteral("лист «Первый» кончается раньше своих строк: прочитано блоков строк 2 из 5, указанных в его указателе строк")},
        {"an end in the middle of a sheet without an index", QByteArray(flatSound).insert(middle, eof),
         QStringLiteral("за концом листа «Первый» (байт %1 потока книги) идут ещё записи, а не другой лист").arg(middle + 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, biff::CompoundFile(c.stream));
        ExpectDamaged(path, c.why);
    }

    WriteFile(path, biff::CompoundFile(sound + QByteArray(700, '\0')));
    EXPECT_TRUE(ReadXlsFirstSheet(path).SameAs(cells));
    WriteFile(path, biff::CompoundFile(flatSound));
    EXPECT_TRUE(ReadXlsFirstSheet(path).SameAs(cells));
    BiffBook empty;
    biff::Record(empty.FirstSheetHead, 0x020B, QByteArray::fromHex("00000000" "00000000" "01000000" "00000000" "00000000"));
    biff::Record(empty.FirstSheetTail, 0x00D7, QByteArray(4, '\0'));
    EXPECT_EQ(ReadXlsFirstSheet(Write(QStringLiteral("empty.xls"), empty)).Kind(1, 1), TCellKind::Empty);
}

// Rows of formatting alone whose ROW records give the sheet's columns, between the cells and below
// them, in a sheet without an index of its rows: read whole wherever the sheet shows it went on
// past them (a cell of a later row, records after the cells); cut after its last cell, the same
// sheet is refused, naming only the rows past the cells read.
TEST_F(XlsReaderTest, RowsOfFormattingAloneOverTheSheetsColumnsAreNoCut)
{
    BiffBook book = BlockBook();
    book.IndexAndDbCells = false;
    book.RowsOverSheetColumns = true;
    book.RowOnly = {60, 130, 131, 150};
    QByteArray window;
    biff::Put16(window, 0x06B6);
    window.append(16, '\0');
    biff::Record(book.FirstSheetTail, 0x023E, window);
    const QString path = Write(QStringLiteral("spans.xls"), book);
    const TSheetCells cells = ReadXlsFirstSheet(path);
    EXPECT_EQ(cells.RowCount(), 120);
    EXPECT_EQ(cells.Number(120, 2), 119.5);
    EXPECT_EQ(cells.Kind(61, 1), TCellKind::Text);

    const QByteArray sound = biff::WorkbookStream(book);
    const QByteArray eof("\x0A\0\0\0", 4);
    WriteFile(path, biff::CompoundFile(sound.left(biff::FindCellOfRow(sound, 100)) + eof));
    ExpectDamaged(path, QStringLiteral("лист «Первый» кончается раньше своих строк: в строках 101-120 (всего 20) нет ячеек, "
                                       "указанных в их записях строк"));
}

// A formula's text result longer than a record reads whole in either layout writers give its
// CONTINUE records: each opening with a width byte, or the bytes simply going on (then a wide
// character may be split between two records); in BIFF5 the bytes go on. A text whose records
// hold other than its count's characters refuses its row.
TEST_F(XlsReaderTest, LongFormulaTextsReadWholeInEitherLayout)
{
    const QString ya(5000, QChar(u'я')), latin = u'x' + QString(9000, QChar(u'b'));
    // both layouts fit: two wide characters of three, then a CONTINUE of a width byte 0 and "z"
    QByteArray tieText, tie;
    biff::Put16(tieText, 3);
    tieText += '\x01' + biff::Chars(QStringLiteral("аб"), true);
    biff::Record(tie, 0x0207, tieText);
    biff::Record(tie, 0x003C, QByteArray("\0z", 2));
    QByteArray cut = biff::LongStringRecords(latin, false, false, false);
    qToLittleEndian<quint16>(9002, cut.data() + 4);
    const struct {
        const char* name;
        bool biff5;
        QByteArray records;
        QString text;
    } cases[] = {
        {"wide, each CONTINUE with its width byte", false, biff::LongStringRecords(ya, true, false, true), ya},
        {"wide, the bytes going on", false, biff::LongStringRecords(ya, true, false, false), ya},
        {"narrow, each CONTINUE with its width byte", false, biff::LongStringRecords(latin, false, false, true), latin},
        {"narrow, the bytes going on", false, biff::LongStringRecords(latin, false, false, false), latin},
        {"BIFF5", true, biff::LongStringRecords(latin, false, true, false), latin},
        {"BIFF5 in its code page", true, biff::LongStringRecords(ya, false, true, false), ya},
        {"where both layouts fit", false, tie, QStringLiteral("абz")},
        {"a character more than its records hold", false, cut, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BiffBook book;
        book.Biff5 = c.biff5;
        book.Cells = {Cell(0, 0, BiffCell::Number, 1), Cell(2, 0, BiffCell::Number, 3)};
        book.DimLastRow = 2;
        book.DimLastCol = 1;
        book.FirstSheetTail = biff::FormulaRecord(1, 1, biff::SpecialResult(0)) + c.records + biff::FormulaRecord(2, 1, biff::NumberResult(4));
        const TSheetCells cells = ReadXlsFirstSheet(Write(QStringLiteral("long.xls"), book));
        EXPECT_EQ(cells.Number(3, 2), 4);
        if (c.text.isEmpty()) {
            EXPECT_EQ(cells.RowProblem(2), QStringLiteral("в ячейке B2 текст результата формулы не сходится с длиной его записей"));
        } else {
            EXPECT_EQ(cells.FirstRowProblem().second, QString());
            EXPECT_EQ(cells.Text(2, 2), c.text);
        }
    }
}

// The first sheet of cells is read, whatever comes before it in tab order: a chart, a macro
// sheet, a module or a dialog (stored as a sheet of cells, its settings telling it apart) is
// passed over, and none of their cells read. A sheet whose list entry and substream disagree on
// its kind is refused, and so is a workbook without a sheet of cells.
TEST_F(XlsReaderTest, SheetsOfOtherKindsBeforeTheFirstSheetOfCellsArePassedOver)
{
    const QByteArray number99 = biff::CellRecord(Cell(0, 0, BiffCell::Number, 99), false);
    QByteArray dialog;
    biff::Record(dialog, 0x0081, QByteArray("\x10\x04", 2));
    const QByteArray dialogCells = dialog + number99;
    const BiffOtherSheet chart{QStringLiteral("Диаграмма"), 2, 0x0020, QByteArray::fromHex("02101000") + QByteArray(16, '\0')};
    const BiffOtherSheet macro{QStringLiteral("Макросы"), 1, 0x0040, number99};
    const BiffOtherSheet module{QStringLiteral("Модуль"), 6, 0x0006, QByteArray()};
    const BiffOtherSheet dialogSheet{QStringLiteral("Диалог"), 0, 0x0010, dialogCells};
    BiffBook book;
    book.Cells = {Cell(0, 0, BiffCell::Number, 1), Cell(1, 1, BiffCell::Number, 2)};
    book.DimLastRow = book.DimLastCol = 1;
    const TSheetCells alone = ReadXlsFirstSheet(Write(QStringLiteral("alone.xls"), book));
    for (const auto& before : std::vector<std::vector<BiffOtherSheet>>{{chart}, {macro}, {module}, {dialogSheet}, {chart, dialogSheet, macro}}) {
        SCOPED_TRACE(before.front().Name.toStdString());
        BiffBook b = book;
        b.SheetsBefore = before;
        b.FirstSheetHidden = before.size() > 1;
        EXPECT_TRUE(ReadXlsFirstSheet(Write(QStringLiteral("charts.xls"), b)).SameAs(alone));
    }

    BiffBook listedAsChart = book, chartAsCells = book, onlyADialog = book;
    listedAsChart.FirstSheetKind = 2;
    chartAsCells.SheetsBefore = {{QStringLiteral("Диаграмма"), 0, 0x0020, QByteArray()}};
    onlyADialog.FirstSheetHead = dialog;
    const struct {
        const char* name;
        const BiffBook& book;
        QString why;
    } refused[] = {
        {"a sheet of cells listed as a chart", listedAsChart,
         QStringLiteral("файл повреждён: лист «Первый» записан как лист с ячейками, а в списке листов книги он другого вида")},
        {"a chart listed as a sheet of cells", chartAsCells,
         QStringLiteral("файл повреждён: лист «Диаграмма» в списке листов книги — лист с ячейками, а записан как лист другого вида")},
        {"a dialog alone", onlyADialog, QStringLiteral("в книге нет ни одного листа с ячейками")},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const QString path = Write(QStringLiteral("kinds.xls"), c.book);
        try {
            ReadXlsFirstSheet(path);
            ADD_FAILURE() << "read, not refused";
        } catch (const EExcelError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Не удалось прочитать книгу %1: %2").arg(path, c.why));
        }
    }
}

// A date cell keeps its time of day, from a number as from a formula: 45351.75 in a format that
// shows the date alone is 29 February 2024 at 18:00 either way, as xlrd gives it.
TEST_F(XlsReaderTest, ADateCellKeepsItsTimeOfDay)
{
    BiffBook book;
    book.Cells = {Cell(0, 0, BiffCell::Number, 45351.75, 1), Cell(0, 1, BiffCell::Rk, 45351.75, 1),
                  Cell(0, 3, BiffCell::Number, 45351.75, 2)};
    book.FirstSheetTail = biff::FormulaRecord(0, 2, biff::NumberResult(45351.75), 16);
    book.DimLastCol = 3;
    const TSheetCells cells = ReadXlsFirstSheet(Write(QStringLiteral("time.xls"), book));
    ASSERT_EQ(cells.ColCount(), 4);
    for (int col = 1; col <= 4; ++col) {
        SCOPED_TRACE(col);
        EXPECT_EQ(cells.Kind(1, col), TCellKind::Date);
        EXPECT_EQ(cells.Number(1, col), 45351.75);
    }
}

// The used range is the cells' bounding box whatever DIMENSIONS declares, and rows lie where
// the records put them: a Boolean at row 60,001 reads there.
TEST_F(XlsReaderTest, CellsPastTheDeclaredDimensionsRead)
{
    BiffBook book;
    book.Cells = {Cell(0, 0, BiffCell::Number, 1), Cell(4, 3, BiffCell::Number, 2), Cell(60000, 1, BiffCell::Boolean, 1)};
    const TSheetCells cells = ReadXlsFirstSheet(Write(QStringLiteral("dims.xls"), book));
    EXPECT_EQ(cells.RowCount(), 60001);
    EXPECT_EQ(cells.ColCount(), 4);
    EXPECT_EQ(cells.Number(5, 4), 2);
    EXPECT_EQ(cells.Kind(60001, 2), TCellKind::Boolean);
    EXPECT_TRUE(cells.Boolean(60001, 2));
}

// The string table carried on in CONTINUE records: characters that change width at a record's
// end, formatting runs and phonetic data that run on past one, an item that starts a record.
TEST_F(XlsReaderTest, TheStringTableReadsAcrossItsContinuations)
{
    QByteArray sst, c1, c2, c3;
    biff::Put32(sst, 4);
    biff::Put32(sst, 4);
    biff::Put16(sst, 3);
    sst += '\0' + biff::Chars(QStringLiteral("abc"), false);
    biff::Put16(sst, 4);
    sst += '\x08';        // formatting runs
    biff::Put16(sst, 2);
    sst += biff::Chars(QStringLiteral("ab"), false);
    c1 += '\x01' + biff::Chars(QStringLiteral("жз"), true) + QByteArray(5, '\x11');
    c2 += QByteArray(3, '\x11');
    biff::Put16(c2, 2);
    c2 += '\x05';        // phonetic data, two bytes a character
    biff::Put32(c2, 6);
    c2 += biff::Chars(QStringLiteral("ок"), true) + QByteArray(2, '\x22');
    c3 += QByteArray(4, '\x22');
    biff::Put16(c3, 9);
    c3 += '\x01' + biff::Chars(QStringLiteral("последний"), true);
    BiffBook book;
    biff::Record(book.SstRecord, 0x00FC, sst);
    biff::Record(book.SstRecord, 0x003C, c1);
    biff::Record(book.SstRecord, 0x003C, c2);
    biff::Record(book.SstRecord, 0x003C, c3);
    for (int i = 0; i < 4; ++i)
        book.Cells.push_back(Cell(i, 0, BiffCell::SstText, i));
    book.DimLastRow = 3;
    const TSheetCells cells = ReadXlsFirstSheet(Write(QStringLiteral("sst.xls"), book));
    ASSERT_EQ(cells.RowCount(), 4);
    EXPECT_EQ(cells.Text(1, 1), u"abc");
    EXPECT_EQ(cells.Text(2, 1), u"abжз");
    EXPECT_EQ(cells.Text(3, 1), u"ок");
    EXPECT_EQ(cells.Text(4, 1), u"последний");
    EXPECT_EQ(cells.FirstRowProblem().second, QString());
}

// An older workbook, its stream named "Book": texts in the workbook's code page, in a cell and
// in a formula's result.
TEST_F(XlsReaderTest, AnOlderWorkbookReadsInItsCodePage)
{
    const auto bof = [](int type) {
        QByteArray b;
        biff::Put16(b, 0x0500);
        biff::Put16(b, type);
        biff::Put32(b, 0);
        return b;
    };
    const QByteArray hello = QByteArray::fromHex("CFF0E8E2E5F2");   // "Привет" in code page 1251
    const QByteArray world = QByteArray::fromHex("ECE8F0");         // "мир"
    QByteArray sheet;
    biff::Record(sheet, 0x0809, bof(0x0010));
    QByteArray label;
    biff::Put16(label, 0);
    biff::Put16(label, 0);
    biff::Put16(label, 15);
    biff::Put16(label, int(hello.size()));
    biff::Record(sheet, 0x0204, label + hello);
    sheet += biff::FormulaRecord(1, 0, biff::SpecialResult(0));
    QByteArray text;
    biff::Put16(text, int(world.size()));
    biff::Record(sheet, 0x0207, text + world);
    biff::Record(sheet, 0x000A, {});
    const auto globals = [&](quint32 sheetAt) {
        QByteArray g;
        biff::Record(g, 0x0809, bof(0x0005));
        QByteArray cp;
        biff::Put16(cp, 1251);
        biff::Record(g, 0x0042, cp);
        QByteArray bound;
        biff::Put32(bound, sheetAt);
        bound += QByteArray(2, '\0') + '\x04' + QByteArray::fromHex("CBE8F1F2");   // "Лист"
        biff::Record(g, 0x0085, bound);
        biff::Record(g, 0x000A, {});
        return g;
    };
    const QByteArray stream = globals(quint32(globals(0).size())) + sheet;
    const QString path = dir.filePath(QStringLiteral("old.xls"));
    WriteFile(path, biff::CompoundFile(stream, QStringLiteral("Book")));
    const TSheetCells cells = ReadFirstWorksheet(path);
    ASSERT_EQ(cells.RowCount(), 2);
    EXPECT_EQ(cells.Text(1, 1), u"Привет");
    EXPECT_EQ(cells.Text(2, 1), u"мир");
}

// Texts of an older workbook, in LABEL, STRING and RSTRING records, read whole however long:
// past 2,080 bytes they go on in CONTINUE records. Under code page 1200 they are as Gnumeric
// writes them when it saves a newer .xls in the older format: counted in bytes, in UTF-16, or a
// byte a character where the text is plain ASCII; its number formats and sheet names too. Bytes
// that are neither refuse their row.
TEST_F(XlsReaderTest, TextsOfAnOlderWorkbookReadWholeInItsCodePage)
{
    const QString texts[] = {QStringLiteral("ООО «Ромашка»"), QStringLiteral("Контрагент"), QStringLiteral("Note"),
                             QStringLiteral("x"), QStringLiteral("«№»"), QStringLiteral("Line1\nLine22"),
                             QString(1100, QChar(u'Ж')), QStringLiteral("Смесь ab ").repeated(1000), QString(5000, QChar(u'Q'))};
    const int n = int(std::size(texts));
    const auto rstring = [](int row, const QByteArray& bytes) {
        QByteArray b, rec;
        biff::Put16(b, row);
        biff::Put16(b, 0);
        biff::Put16(b, 15);
        biff::Put16(b, int(bytes.size()));
        b += bytes + QByteArray::fromHex("0204010D02");   // two runs of fonts
        biff::Record(rec, 0x00D6, b);
        return rec;
    };
    for (const int codePage : {1251, 1200}) {
        SCOPED_TRACE(codePage);
        BiffBook book;
        book.Biff5 = true;
        book.CodePage = codePage;
        book.CustomFormat = QStringLiteral("0\\ \\ш\\т");   // "10 шт", no date
        for (int i = 0; i < n; ++i) {
            book.Cells.push_back(Cell(i, 0, BiffCell::Label));
            book.Cells.back().Text = texts[i];
            book.FirstSheetTail += biff::FormulaRecord(i, 1, biff::SpecialResult(0))
                                   + biff::LongStringRecords(texts[i], false, true, false, codePage);
        }
        book.Cells.push_back(Cell(n, 0, BiffCell::Number, 10, 2));
        book.FirstSheetTail += rstring(n + 1, biff::Biff5Bytes(texts[0], codePage)) + rstring(n + 2, QByteArray("\xC0", 1));
        book.DimLastRow = n + 2;
        book.DimLastCol = 1;
        const QString path = Write(QStringLiteral("older.xls"), book);
        const TSheetCells cells = ReadXlsFirstSheet(path);
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(cells.RowProblem(i + 1), QString());
            EXPECT_EQ(cells.Text(i + 1, 1), texts[i]);
            EXPECT_EQ(cells.Text(i + 1, 2), texts[i]);
        }
        EXPECT_EQ(cells.Kind(n + 1, 1), TCellKind::Number);
        EXPECT_EQ(cells.Text(n + 2, 1), texts[0]);
        EXPECT_EQ(cells.RowProblem(n + 3), codePage == 1251 ? QString() : QStringLiteral("в ячейке A%1 текст не в кодировке книги (UTF-16)").arg(n + 3));

        // the sheet's name as a refusal gives it
        book.FirstSheetTail += QByteArray::fromHex("03020F00") + QByteArray(15, '\0');
        const QByteArray stream = biff::WorkbookStream(book);
        WriteFile(path, biff::CompoundFile(stream));
        ExpectDamaged(path, QStringLiteral("на листе «Первый» запись числа длиной 15 вместо 14 (с байта %1 потока книги)")
                                .arg(biff::FindRecord(stream, 0x0203, 1)));
    }
}

} // namespace
