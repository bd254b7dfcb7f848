#include "BiffFixture.h"
#include "SheetFixtures.h"
#include "components/output/export/ReadBack.h"
#include "platform/sheets/NumberFormats.h"
#include "platform/sheets/Workbook.h"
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
    book.DimLastRow = 6;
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
    const QByteArray good = biff::WorkbookStream(book);
    // not in the fixture's padding record, which takes most of the globals
    const int padFrom = int(good.indexOf(QByteArray::fromHex("EF006810"))), padTo = padFrom + 4 + 4200;
    ASSERT_GT(padFrom, 0);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("records.xls"));
    std::mt19937 rnd(86);
    const int rounds = 3 * (qEnvironmentVariableIntValue("DOV_FUZZ_ROUNDS") > 0 ? qEnvironmentVariableIntValue("DOV_FUZZ_ROUNDS") : 60);
    for (int round = 0; round < rounds; ++round) {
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
        {"a number cut short", record(0x0203, b2(u32(0))), QStringLiteral("запись ячейки повреждена (короче, чем нужно)")},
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

} // namespace
