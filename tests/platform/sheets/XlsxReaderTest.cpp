/*
 * Tests reading the first worksheet of an xlsx workbook. Each test builds a package in a temporary
 * directory, either from XlsxParts through WriteXlsx or through TXlsxWriter, then reads it with
 * ReadXlsxFirstSheet and checks the TSheetCells it returns or the EExcelError message it raises.
 * Positions in TSheetCells count from 1 within the used range, so (1, 1) is the sheet's FirstRow
 * and FirstCol. XlsxStretchTest lowers the global XlsxStretchBytes so that sheets are read in many
 * small blocks, and restores it after each test. A DOCTYPE with an internal subset sends a part to
 * the general XML reader, whose result is the reference for the block scanner on hand-made, random
 * and damaged sheets built from fixed seeds.
 */
#include "SheetFixtures.h"
#include "platform/sheets/Workbook.h"
#include "support/AddressSpaceLimit.h"
#include "support/GiantCellWorkbook.h"

#include <QFileInfo>

#include <QRegularExpression>
#include <array>
#include <cmath>
#include <optional>
#include <random>

namespace {

// Asserts that two reads gave the same sheet; the cell-by-cell walk, which names the first
// difference, runs only when they differ (a damaged sheet may span 16,384 columns).
void ExpectSameCells(const TSheetCells& got, const TSheetCells& expected)
{
    // SameAs alone decides the outcome. A failing ASSERT below returns from this helper only, not
    // from the calling test, so callers check HasFatalFailure afterwards.
    if (got.SameAs(expected))
        return;
    // Counts and bounds are compared first, so the walk below never indexes one sheet past the
    // other's range. A mismatch here ends the helper before the walk starts.
    ASSERT_EQ(got.CellCount(), expected.CellCount());
    ASSERT_EQ(got.FirstRow(), expected.FirstRow());
    ASSERT_EQ(got.FirstCol(), expected.FirstCol());
    ASSERT_EQ(got.RowCount(), expected.RowCount());
    ASSERT_EQ(got.ColCount(), expected.ColCount());
    // Rows and columns run from 1, as TSheetCells counts them inside the used range. Kind is
    // compared as int so that gtest can print both values.
    for (int r = 1; r <= got.RowCount(); ++r) {
        ASSERT_EQ(got.RowProblem(r), expected.RowProblem(r)) << r;
        for (int c = 1; c <= got.ColCount(); ++c) {
            ASSERT_EQ(int(got.Kind(r, c)), int(expected.Kind(r, c))) << r << ' ' << c;
            ASSERT_EQ(got.Number(r, c), expected.Number(r, c)) << r << ' ' << c;
            ASSERT_EQ(got.Text(r, c), expected.Text(r, c)) << r << ' ' << c;
        }
    }
}

// One entry of the cell-kind table. cellXml is spliced in right after the cell's reference, so it
// starts either with attributes or with the '>' that closes the start tag; a self-closing entry is
// reopened by the test.
struct CellCase {
    const char* name;
    const char* cellXml;   // the attributes and children of one <c>, without r
    TCellKind kind;
    double num;            // Number, Date, Error code, Boolean as 0/1
    const char* text;      // Text
};

// Styles of the shared fixture: index -> numFmtId.
//  0 General, 1 id 14, 2 id 22, 3 "dd/mm/yyyy;@", 4 "[Red]0.00", 5 "0.00 "days"",
//  6 id 4, 7 "[$-419]d mmmm yyyy", 8 id 20, 9 "[h]:mm", 10 "_-* #,##0.00\ _-"
const CellCase kCases[] = {
    {"shared string", R"(t="s"><v>0</v>)", TCellKind::Text, 0, "Код страны поставщика"},
    {"shared rich string", R"(t="s"><v>1</v>)", TCellKind::Text, 0, "Счёт № 5"},
    {"phonetic hint left out", R"(t="s"><v>2</v>)", TCellKind::Text, 0, "漢字"},
    {"escaped control character", R"(t="s"><v>3</v>)", TCellKind::Text, 0, "a\rb"},
    {"inline string", R"(t="inlineStr"><is><t>встроенный</t></is>)", TCellKind::Text, 0, "встроенный"},
    {"inline rich string", R"(t="inlineStr"><is><r><t>ab</t></r><r><rPr/><t xml:space="preserve"> cd</t></r></is>)",
     TCellKind::Text, 0, "ab cd"},
    {"number", R"(><v>1234.5</v>)", TCellKind::Number, 1234.5, ""},
    {"number with exponent", R"(t="n"><v>1.5E-3</v>)", TCellKind::Number, 0.0015, ""},
    {"true", R"(t="b"><v>1</v>)", TCellKind::Boolean, 1, ""},
    {"false", R"(t="b"><v>0</v>)", TCellKind::Boolean, 0, ""},
    {"formula cached number", R"(><f>SUM(B1:B2)</f><v>42</v>)", TCellKind::Number, 42, ""},
    {"formula cached text", R"(t="str"><f>A1&amp;"x"</f><v>abc</v>)", TCellKind::Text, 0, "abc"},
    {"formula cached empty text", R"(t="str"><f>""</f><v></v>)", TCellKind::Text, 0, ""},
    {"formula cached boolean", R"(t="b"><f>1=1</f><v>1</v>)", TCellKind::Boolean, 1, ""},
    {"formula cached date", R"(s="1"><f>TODAY()</f><v>45366</v>)", TCellKind::Date, 45366, ""},
    {"error value", R"(t="e"><f>NA()</f><v>#N/A</v>)", TCellKind::Error, 2042, ""},
    {"division error", R"(t="e"><v>#DIV/0!</v>)", TCellKind::Error, 2007, ""},
    {"built-in short date 14", R"(s="1"><v>45366</v>)", TCellKind::Date, 45366, ""},
    {"built-in date time 22", R"(s="2"><v>45366.5</v>)", TCellKind::Date, 45366.5, ""},
    {"custom dd/mm/yyyy;@", R"(s="3"><v>45322</v>)", TCellKind::Date, 45322, ""},
    {"[Red] is no day", R"(s="4"><v>12.5</v>)", TCellKind::Number, 12.5, ""},
    {"quoted d is no day", R"(s="5"><v>3</v>)", TCellKind::Number, 3, ""},
    {"built-in number 4", R"(s="6"><v>1000.25</v>)", TCellKind::Number, 1000.25, ""},
    {"locale prefixed long date", R"(s="7"><v>34851</v>)", TCellKind::Date, 34851, ""},
    {"built-in time 20", R"(s="8"><v>0.75</v>)", TCellKind::Date, 0.75, ""},
    {"elapsed hours", R"(s="9"><v>1.25</v>)", TCellKind::Date, 2.25, ""},
    {"accounting format", R"(s="10"><v>7</v>)", TCellKind::Number, 7, ""},
    {"1 Jan 1900", R"(s="1"><v>1</v>)", TCellKind::Date, 2, ""},
    {"28 Feb 1900", R"(s="1"><v>59</v>)", TCellKind::Date, 60, ""},
    {"1 Mar 1900", R"(s="1"><v>61</v>)", TCellKind::Date, 61, ""},
    {"negative date-formatted stays a number", R"(s="1"><v>-5</v>)", TCellKind::Number, -5, ""},
    {"ISO date cell", R"(t="d"><v>2024-03-15T12:00:00</v>)", TCellKind::Date, 45366.5, ""},
    {"styled blank", R"(s="1"/>)", TCellKind::Empty, 0, ""},
    {"empty value", R"(s="1"><v></v>)", TCellKind::Empty, 0, ""},
};

// Builds the workbook parts most tests start from. It adds four shared strings (plain, two rich
// runs, a phonetic run that must be dropped, and an _x000D_ escape), six custom number formats and
// the style list that cells pick from through their s attribute.
XlsxParts CaseParts()
{
    XlsxParts p;
    // t="s" cells with <v>0</v> to <v>3</v> expect these items in this order. Later tests append
    // items from index 4 on, so inserting anything here would shift what they read.
    p.SharedStrings = {
        "<t>Код страны поставщика</t>",
        "<r><rPr><b/></rPr><t xml:space=\"preserve\">Счёт </t></r><r><t>№ 5</t></r>",
        "<t>漢字</t><rPh sb=\"0\" eb=\"1\"><t>カンジ</t></rPh><phoneticPr fontId=\"1\"/>",
        "<t>a_x000D_b</t>",
    };
    // Custom ids here start at 164. The ids 4, 14, 20 and 22 in XfNumFmtIds are built-in formats
    // and have no numFmt entry of their own.
    p.NumFmts = {
        R"(<numFmt numFmtId="164" formatCode="dd/mm/yyyy;@"/>)",
        R"(<numFmt numFmtId="165" formatCode="[Red]0.00"/>)",
        R"(<numFmt numFmtId="166" formatCode="0.00 &quot;days&quot;"/>)",
        R"(<numFmt numFmtId="167" formatCode="[$-419]d mmmm yyyy"/>)",
        R"(<numFmt numFmtId="168" formatCode="[h]:mm"/>)",
        R"(<numFmt numFmtId="169" formatCode="_-* #,##0.00\ _-"/>)",
    };
    // The position in this list is the style index: s="0" is General (id 0), s="1" is id 14, s="3"
    // is id 164 ("dd/mm/yyyy;@"), s="9" is id 168 ("[h]:mm") and s="10" is id 169.
    p.XfNumFmtIds = {0, 14, 22, 164, 165, 166, 4, 167, 20, 168, 169};
    return p;
}

// Turns a 1-based column number into letters, in base 26 with no zero digit. For 28, (27 % 26)
// gives 'B' and col becomes 27 / 26 = 1, which gives 'A', so the result is "AB". 26 gives "Z" and
// 27 gives "AA". A column of 0 or less gives an empty string.
QString ColName(int col)
{
    QString s;
    for (; col > 0; col = (col - 1) / 26)
        s.prepend(QChar(u'A' + (col - 1) % 26));
    return s;
}

// Each test gets its own temporary directory, removed together with the fixture. This lets several
// tests reuse the same file names without meeting each other's files.
class XlsxReaderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const QString& name) const { return dir.filePath(name); }
};

// Every case sits in its own column of row 2, so the table also exercises wide sparse rows.
TEST_F(XlsxReaderTest, CellKindsAsTheAutomationGivesThem)
{
    XlsxParts p = CaseParts();
    // All cases go into row 2 starting at column B. The used range therefore begins at (2, 2), and
    // case i lands in column i + 1 of TSheetCells.
    QString row = "<row r=\"2\">";
    int col = 2;
    // cellXml follows the reference after a space, so `t="s"><v>0</v>` becomes `<c r="B2"
    // t="s"><v>0</v></c>`. A self-closing case such as `s="1"/>` is reopened as `s="1">` so that
    // the appended </c> closes it.
    for (const auto& c : kCases)
        row += QStringLiteral("<c r=\"%1%2\" %3</c>")
                   .arg(ColName(col++))
                   .arg(2)
                   .arg(QString::fromUtf8(c.cellXml).endsWith(u"/>") ? QString::fromUtf8(c.cellXml).chopped(2) + ">"
                                                                      : QString::fromUtf8(c.cellXml));
    row += "</row>";
    p.SheetData = row;
    WriteXlsx(Path("kinds.xlsx"), p);

    // FirstRow and FirstCol of 2 show that the empty row 1 and the empty column A are left out of
    // the used range.
    const TSheetCells cells = ReadXlsxFirstSheet(Path("kinds.xlsx"));
    EXPECT_EQ(cells.FirstRow(), 2);
    EXPECT_EQ(cells.FirstCol(), 2);
    EXPECT_EQ(cells.RowCount(), 1);
    // ColCount equals the number of cases because every case widens the range by one column,
    // including the styled blank and the empty value at the end, which read as Empty.
    EXPECT_EQ(cells.ColCount(), int(std::size(kCases)));
    // Result column 1 is sheet column B, where the first case sits.
    col = 1;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The expected dates include an adjustment for early 1900 serials. Serials 1 and 59 come
        // back as 2 and 60, and 1.25 under "[h]:mm" comes back as 2.25. 61, the time 0.75 and -5
        // stay as written, and -5 also stays a Number. Errors compare as numeric codes, for
        // example #N/A as 2042.
        EXPECT_EQ(int(cells.Kind(1, col)), int(c.kind));
        // Text cases check Text only and Boolean cases check Boolean. Every other kind, including
        // Date serials and Error codes, is checked through Number within 1e-9.
        if (c.kind == TCellKind::Text)
            EXPECT_EQ(cells.Text(1, col), QString::fromUtf8(c.text));
        else if (c.kind == TCellKind::Boolean)
            EXPECT_EQ(cells.Boolean(1, col), c.num != 0);
        else
            EXPECT_NEAR(cells.Number(1, col), c.num, 1e-9);
        ++col;
    }
}

// A formula keeps its last result in <v>; programs that calculate nothing leave it out, leave it
// empty, or put 0 there and ask for every formula to be calculated on opening. Such formulas
// are noted, by the scanner and the general XML reader alike (a DOCTYPE sends the sheet there),
// and so is a kept 0 without that request, which a workbook saved again uncalculated keeps: as
// the 0 its formula gives from the values kept, as one it does not give, or as untold (a
// formula not worked out here, a cell of a shared formula whose first cell is not there). The
// cell of a shared formula takes its first cell's text, moved to it.
TEST_F(XlsxReaderTest, FormulasWithoutAKeptResultAreNoted)
{
    using R = TFormulaResult;
    // plain is the expected result in an ordinary workbook. calcOnLoad is the result expected when
    // FullCalcOnLoad marks the workbook to be recalculated on opening.
    const struct {
        const char* name;
        const char* cellXml;
        R plain, calcOnLoad;   // without and with the request to calculate on opening
    } cases[] = {
        {"an empty value", R"(<f>ROUND(AO2*AP2/100,2)</f><v/>)", R::Missing, R::Missing},
        {"no value", R"(<f>A1</f>)", R::Missing, R::Missing},
        {"0 kept, which the formula gives", R"(<f>A1+B1</f><v>0</v>)", R::CheckedZero, R::Missing},
        {"0 kept by a shared formula", R"(<f t="shared" si="0"/><v>0</v>)", R::KeptZero, R::Missing},
        {"a number kept", R"(<f>A1</f><v>200.1</v>)", R::Kept, R::Kept},
        {"the empty text", R"(t="str"><f>""</f><v></v>)", R::EmptyText, R::EmptyText},
        {"a text kept", R"(t="str"><f>A1</f><v>abc</v>)", R::Kept, R::Kept},
        {"false kept", R"(t="b"><f>1=2</f><v>0</v>)", R::Kept, R::Kept},
        {"0 without a formula", R"(<v>0</v>)", R::Kept, R::Kept},
        {"0 kept, which the formula does not give", R"(<f>E1*2</f><v>0</v>)", R::StaleZero, R::Missing},
        {"0 kept by a formula not worked out", R"(<f>IF(E1,1,0)</f><v>0</v>)", R::KeptZero, R::Missing},
        {"0 kept by a shared formula's first cell", R"(<f t="shared" ref="L1:M1" si="1">D1*2</f><v>0</v>)", R::CheckedZero,
         R::Missing},
        {"0 kept by the next cell of it: E1*2", R"(<f t="shared" si="1"/><v>0</v>)", R::StaleZero, R::Missing},
    };
    // Cases fill row 1 from column A, so the formulas refer to the cases themselves. A1 and B1
    // keep no result and count as 0, so A1+B1 in C1 gives 0 and C1's kept 0 is CheckedZero. E1
    // keeps 200.1, so E1*2 gives 400.2 and the 0 kept in J1 is StaleZero.
    QString row = "<row r=\"1\">";
    int col = 1;
    for (const auto& c : cases) {
        const QString xml = QString::fromUtf8(c.cellXml);
        // A case that starts with an attribute (t=...) needs a space after the reference. The
        // others start with a child element and need the start tag closed first.
        row += "<c r=\"" + ColName(col++) + "1" + (xml.startsWith(u't') ? "\" " : "\">") + xml + "</c>";
    }
    row += "</row>";
    // All four combinations write the same row under the same file name, and each write replaces
    // the package from the previous pass.
    for (const bool calcOnLoad : {false, true}) {
        for (const bool general : {false, true}) {
            SCOPED_TRACE(testing::Message() << (calcOnLoad ? "calculated on opening" : "as kept") << (general ? ", general reader" : ""));
            XlsxParts p;
            p.SheetData = row;
            p.FullCalcOnLoad = calcOnLoad;
            // A DOCTYPE with an internal subset routes the sheet to the general XML reader. Both
            // routes must note the same formula results.
            if (general)
                p.SheetProlog = "<!DOCTYPE worksheet [ <!ENTITY unused \"x\"> ]>";
            WriteXlsx(Path("formulas.xlsx"), p);
            const TSheetCells cells = ReadXlsxFirstSheet(Path("formulas.xlsx"));
            ASSERT_EQ(cells.ColCount(), int(std::size(cases)));
            col = 1;
            // The shared formula si="1" starts at L1 as D1*2, and D1 keeps 0, so L1's 0 is
            // CheckedZero. M1 is one column to the right, so its text moves to E1*2 = 400.2 and
            // its 0 is StaleZero. No first cell carries si="0", so D1's 0 stays KeptZero.
            for (const auto& c : cases) {
                SCOPED_TRACE(c.name);
                EXPECT_EQ(int(cells.FormulaResult(1, col++)), int(calcOnLoad ? c.calcOnLoad : c.plain));
            }
            EXPECT_EQ(cells.Kind(1, 3), TCellKind::Number);   // the cell reads as it stands
        }
    }
}

TEST_F(XlsxReaderTest, Date1904SystemShiftsSerials)
{
    XlsxParts p = CaseParts();
    p.Date1904 = true;
    // A1 has style 1 (numFmtId 14) and is therefore a date; B1 has no style. 43904 + 1462 = 45366,
    // the gap between the 1904 and 1900 date systems, so the date is reported as a 1900 serial.
    p.SheetData = R"(<row r="1"><c r="A1" s="1"><v>43904</v></c><c r="B1"><v>43904</v></c></row>)";
    WriteXlsx(Path("d1904.xlsx"), p);
    const TSheetCells cells = ReadXlsxFirstSheet(Path("d1904.xlsx"));
    EXPECT_EQ(cells.Kind(1, 1), TCellKind::Date);
    EXPECT_DOUBLE_EQ(cells.Number(1, 1), 45366);   // 15 Mar 2024
    EXPECT_EQ(cells.Kind(1, 2), TCellKind::Number); // plain numbers are not shifted
    EXPECT_DOUBLE_EQ(cells.Number(1, 2), 43904);
}

TEST_F(XlsxReaderTest, FirstSheetInTabOrderEvenWhenHidden)
{
    XlsxParts p = CaseParts();
    // The hidden first sheet is still the one read. The text of the visible second sheet must not
    // appear.
    p.FirstSheetHidden = true;
    p.SheetData = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>скрытый</t></is></c></row>)";
    p.SecondSheetData = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>видимый</t></is></c></row>)";
    WriteXlsx(Path("hidden.xlsx"), p);
    EXPECT_EQ(ReadXlsxFirstSheet(Path("hidden.xlsx")).Text(1, 1), u"скрытый");
}

// The first worksheet in tab order is read: chart, dialog and macro sheets before it are passed
// over (a dialog's or a macro sheet's cells are never read). A workbook with no worksheet is refused.
TEST_F(XlsxReaderTest, SheetsOfOtherKindsBeforeTheFirstWorksheetArePassedOver)
{
    // The chart sheet holds no sheetData, but the dialog and macro sheets each hold 99 in A1.
    // Reading 1 therefore shows they were passed over and the worksheet after them was read.
    const QString ns = QStringLiteral("xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"");
    const QString cells = QStringLiteral("<sheetData><row r=\"1\"><c r=\"A1\"><v>99</v></c></row></sheetData>");
    const QString chart = "<chartsheet " + ns + "><sheetPr/><drawing r:id=\"rId1\"/></chartsheet>";
    const QString dialog = "<dialogsheet " + ns + ">" + cells + "</dialogsheet>";
    const QString macro = "<worksheet " + ns + ">" + cells + "</worksheet>";
    XlsxParts p = CaseParts();
    p.SheetData = R"(<row r="1"><c r="A1"><v>1</v></c></row>)";
    // The worksheet itself is hidden as well, so hiding plays no part in which sheet is chosen.
    p.FirstSheetHidden = true;
    // Each list is written, in order, before the worksheet. The last list puts three other kinds
    // together in a row.
    for (const auto& before : QList<QList<std::pair<QString, QString>>>{
             {{"chartsheet", chart}}, {{"dialogsheet", dialog}}, {{"xlMacrosheet", macro}},
             {{"chartsheet", chart}, {"xlIntlMacrosheet", macro}, {"dialogsheet", dialog}}}) {
        // The trace names only the first kind of the list, which tells the four passes apart.
        SCOPED_TRACE(before.front().first.toStdString());
        p.SheetsBefore = before;
        WriteXlsx(Path("charts.xlsx"), p);
        const TSheetCells read = ReadXlsxFirstSheet(Path("charts.xlsx"));
        EXPECT_EQ(read.RowCount(), 1);
        EXPECT_EQ(read.Number(1, 1), 1);
    }

    // Once the worksheet itself is written as a chart sheet, no sheet with cells is left. The read
    // must be refused with a message naming the file.
    p.SheetsBefore = {{"chartsheet", chart}};
    p.FirstSheetType = QStringLiteral("chartsheet");
    WriteXlsx(Path("charts.xlsx"), p);
    try {
        ReadXlsxFirstSheet(Path("charts.xlsx"));
        ADD_FAILURE() << "read, not refused";
    } catch (const EExcelError& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Не удалось прочитать книгу %1: в книге нет ни одного листа с ячейками").arg(Path("charts.xlsx")));
    }
}

TEST_F(XlsxReaderTest, UsedRangeIsTheBoundingBoxNotTheDimension)
{
    XlsxParts p = CaseParts();
    // The dimension claims A1:Z100, but the expected range comes from the cells: C3 to F7, which
    // is 5 rows by 4 columns. Row 5 carries spans but no cells and does not widen it.
    p.BeforeSheetData = R"(<dimension ref="A1:Z100"/>)";
    p.SheetData = R"(<row r="3"><c r="C3" t="s"><v>0</v></c></row>)"
                  R"(<row r="5" spans="1:10"/>)"
                  R"(<row r="7"><c r="F7"><v>5</v></c></row>)";
    WriteXlsx(Path("range.xlsx"), p);
    const TSheetCells cells = ReadXlsxFirstSheet(Path("range.xlsx"));
    EXPECT_EQ(cells.FirstRow(), 3);
    EXPECT_EQ(cells.FirstCol(), 3);
    EXPECT_EQ(cells.RowCount(), 5);
    EXPECT_EQ(cells.ColCount(), 4);
    EXPECT_EQ(cells.Text(1, 1), u"Код страны поставщика");
    // (5, 4) is F7: row 7 - 3 + 1 and column F - C + 1.
    EXPECT_EQ(cells.Kind(5, 4), TCellKind::Number);
    EXPECT_EQ(cells.Kind(3, 2), TCellKind::Empty);   // a gap inside the range
    EXPECT_EQ(cells.Kind(6, 1), TCellKind::Empty);   // outside the range
}

TEST_F(XlsxReaderTest, ImplicitPositionsAndUnorderedCells)
{
    XlsxParts p = CaseParts();
    // Rows and cells without r follow their predecessor; a later row may come first.
    p.SheetData = R"(<row r="2"><c r="B2"><v>22</v></c></row>)"
                  R"(<row r="1"><c><v>11</v></c><c><v>12</v></c></row>)"
                  R"(<row><c r="B2"><v>99</v></c></row>)";
    WriteXlsx(Path("implicit.xlsx"), p);
    // Row 1's two unnumbered cells become A1 and B1. The last row has no r, follows row 1 and so
    // is row 2; its B2 replaces the 22 written earlier.
    const TSheetCells cells = ReadXlsxFirstSheet(Path("implicit.xlsx"));
    EXPECT_EQ(cells.RowCount(), 2);
    EXPECT_EQ(cells.ColCount(), 2);
    EXPECT_DOUBLE_EQ(cells.Number(1, 1), 11);
    EXPECT_DOUBLE_EQ(cells.Number(1, 2), 12);
    EXPECT_DOUBLE_EQ(cells.Number(2, 2), 99);   // the later cell at B2 wins
    EXPECT_EQ(cells.Kind(2, 1), TCellKind::Empty);
}

TEST_F(XlsxReaderTest, EmptySheetIsOneEmptyCell)
{
    XlsxParts p = CaseParts();
    // No SheetData is given at all. The result is still a 1×1 range holding one Empty cell, not
    // zero rows.
    WriteXlsx(Path("empty.xlsx"), p);
    const TSheetCells cells = ReadXlsxFirstSheet(Path("empty.xlsx"));
    EXPECT_EQ(cells.RowCount(), 1);
    EXPECT_EQ(cells.ColCount(), 1);
    EXPECT_EQ(cells.Kind(1, 1), TCellKind::Empty);
}

TEST_F(XlsxReaderTest, WriterRoundTrip)
{
    // Shared and inline strings, in both date systems, must read back the same values.
    for (bool shared : {true, false}) {
        for (bool date1904 : {false, true}) {
            SCOPED_TRACE(QStringLiteral("shared %1, 1904 %2").arg(shared).arg(date1904).toStdString());
            const QString path = Path("written.xlsx");
            {
                // The writer is closed inside its own scope before the file is read.
                TXlsxWriter w(path);
                w.SetSharedStrings(shared);
                w.SetDate1904(date1904);
                // The int that CustomFormatStyle returns is passed as the style argument to
                // MakeNumber and MakeBlank below.
                const int dateStyle = w.CustomFormatStyle("dd.mm.yyyy");
                w.BeginSheet("Скрытый", true);
                // The dimension A1:A1 does not match the cells. The checks below expect the range
                // taken from the cells, B4 to F7.
                w.SetDimension("A1:A1");
                // Columns are given as numbers, so 2 is B. "0012" written as text must keep its
                // leading zeros, and the markup characters must come back unescaped.
                w.WriteRow(4, {TXlsxCell::MakeText(2, "0012"), TXlsxCell::MakeText(3, "Текст <&> \"кавычки\""),
                               TXlsxCell::MakeNumber(5, 1234.56)});
                // Both dates pass through DateSerial. The reads below expect 45366 and 45366.25
                // back whether or not the workbook uses 1904 dates.
                w.WriteRow(6, {TXlsxCell::MakeNumber(2, w.DateSerial(45366), dateStyle),
                               TXlsxCell::MakeNumber(3, w.DateSerial(45366.25), w.DateStyle()),
                               TXlsxCell::MakeBoolean(4, true), TXlsxCell::MakeError(5, "#REF!")});
                // Cells of a row need not come in column order: F7 is written before D7, and F7's
                // styled blank still widens the range.
                w.WriteRow(7, {TXlsxCell::MakeFormula(2, "B4+1", 13), TXlsxCell::MakeFormulaText(3, "B4", "0012"),
                               TXlsxCell::MakeBlank(6, dateStyle), TXlsxCell::MakeText(4, "0012")});
                w.BeginSheet("Второй");
                w.WriteRow(1, {TXlsxCell::MakeText(1, "другой лист")});
                w.Close();
            }
            // Result row 1 is sheet row 4 and result column 1 is column B, so (3, 4) is E6 and (4,
            // 5) is F7.
            const TSheetCells c = ReadXlsxFirstSheet(path);
            EXPECT_EQ(c.FirstRow(), 4);
            EXPECT_EQ(c.FirstCol(), 2);
            EXPECT_EQ(c.RowCount(), 4);
            EXPECT_EQ(c.ColCount(), 5);   // B..F, F being the styled blank
            EXPECT_EQ(c.Text(1, 1), u"0012");
            EXPECT_EQ(c.Text(1, 2), u"Текст <&> \"кавычки\"");
            EXPECT_DOUBLE_EQ(c.Number(1, 4), 1234.56);
            EXPECT_EQ(c.Kind(3, 1), TCellKind::Date);
            EXPECT_DOUBLE_EQ(c.Number(3, 1), 45366);
            EXPECT_EQ(c.Kind(3, 2), TCellKind::Date);
            EXPECT_DOUBLE_EQ(c.Number(3, 2), 45366.25);
            EXPECT_TRUE(c.Boolean(3, 3));
            EXPECT_EQ(c.Kind(3, 4), TCellKind::Error);
            // #REF! is expected as the error code 2023.
            EXPECT_DOUBLE_EQ(c.Number(3, 4), 2023);
            EXPECT_DOUBLE_EQ(c.Number(4, 1), 13);
            EXPECT_EQ(c.Text(4, 2), u"0012");
            EXPECT_EQ(c.Text(4, 3), u"0012");
            EXPECT_EQ(c.Kind(4, 5), TCellKind::Empty);
        }
    }
}

// Megabytes of sheet XML arrive through many reads of the zip entry.
TEST_F(XlsxReaderTest, LargeSheetStreamsThroughManyBlocks)
{
    const QString path = Path("large.xlsx");
    // 30,000 rows of three cells each. Column 2 uses only 100 distinct texts, while column 3 has a
    // new text in every row.
    const int rows = 30000;
    {
        TXlsxWriter w(path);
        for (int r = 1; r <= rows; ++r)
            w.WriteRow(r, {TXlsxCell::MakeNumber(1, r), TXlsxCell::MakeText(2, QStringLiteral("строка %1").arg(r % 100)),
                           TXlsxCell::MakeText(3, QStringLiteral("уникальная %1").arg(r))});
        w.Close();
    }
    const TSheetCells c = ReadXlsxFirstSheet(path);
    ASSERT_EQ(c.RowCount(), rows);
    ASSERT_EQ(c.ColCount(), 3);
    // Samples the first rows, the last row and a few between them instead of checking all 30,000.
    for (int r : {1, 2, 4097, 12345, rows}) {
        EXPECT_DOUBLE_EQ(c.Number(r, 1), r);
        EXPECT_EQ(c.Text(r, 2), QStringLiteral("строка %1").arg(r % 100));
        EXPECT_EQ(c.Text(r, 3), QStringLiteral("уникальная %1").arg(r));
    }
}

// make writes the broken file at the given path, or nothing for the missing-file case. messagePart
// must appear in the error text.
struct BadCase {
    const char* name;
    std::function<void(const QString&)> make;
    const char* messagePart;
};

TEST_F(XlsxReaderTest, BrokenFilesRaiseNamingTheFile)
{
    const BadCase cases[] = {
        {"missing file", [](const QString&) {}, "не найден"},
        {"garbage bytes", [](const QString& p) { WriteFile(p, QByteArray("PK\x03\x04 this is not a zip at all")); },
         "повреждён"},
        {"truncated zip",
         [](const QString& p) {
             // A valid workbook cut to half its size. The end of the file, where a zip keeps its
             // central directory, is lost.
             XlsxParts parts = CaseParts();
             parts.SheetData = R"(<row r="1"><c r="A1"><v>1</v></c></row>)";
             WriteXlsx(p, parts);
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.resize(f.size() / 2);
         },
         "повреждён"},
        {"zip without a workbook",
         [](const QString& p) { TXlsxWriter::WritePackage(p, {{"readme.txt", "hello"}}); }, "workbook.xml"},
        {"malformed sheet XML",
         [](const QString& p) {
             XlsxParts parts = CaseParts();
             parts.SheetData = R"(<row r="1"><c r="A1"><v>1</v></row>)";
             WriteXlsx(p, parts);
         },
         "sheet2.xml"},
        {"malformed styles XML",
         [](const QString& p) {
             XlsxParts parts = CaseParts();
             parts.SheetData = R"(<row r="1"><c r="A1"><v>1</v></c></row>)";
             // The numFmt element is never closed, so styles.xml is not well-formed.
             parts.NumFmts = {R"(<numFmt numFmtId="164" formatCode="0.00")"};
             WriteXlsx(p, parts);
         },
         "styles.xml"},
        {"shared string index out of range",
         [](const QString& p) {
             XlsxParts parts = CaseParts();
             // The fixture's string table has items 0 to 3 only, and the index 17 must be named in
             // the message.
             parts.SheetData = R"(<row r="1"><c r="A1" t="s"><v>17</v></c></row>)";
             WriteXlsx(p, parts);
         },
         "17"},
        {"number no conversion takes, after a long one",
         [](const QString& p) {
             XlsxParts parts = CaseParts();
             // 9e999 does not fit a double. The long but convertible number before it is read
             // first, so the failing conversion is not the first one in the sheet.
             parts.SheetData = R"(<row r="1"><c r="A1"><v>12345.670000000001</v></c><c r="B1"><v>9e999</v></c></row>)";
             WriteXlsx(p, parts);
         },
         "9e999"},
        {"bad cell reference",
         [](const QString& p) {
             XlsxParts parts = CaseParts();
             // "1A" puts the row digits before the column letters.
             parts.SheetData = R"(<row r="1"><c r="1A"><v>1</v></c></row>)";
             WriteXlsx(p, parts);
         },
         "1A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path(QStringLiteral("bad %1.xlsx").arg(QString::fromUtf8(c.name)));
        // Each case writes its own file, whose name is built from the case's name.
        c.make(path);
        try {
            // This list reads through ReadFirstWorksheet, and every case must end in an
            // EExcelError.
            ReadFirstWorksheet(path);
            ADD_FAILURE() << "no exception";
        } catch (const EExcelError& e) {
            EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.messagePart))) << e.Message().toStdString();
            // The reason is the user's language: no English text of the zip or XML library
            // (the file's and the parts' own names and the program's aside).
            QString reason = e.Message();
            // Removing the path, "Excel" and any part name ending in .xml (such as
            // xl/worksheets/sheet2.xml) leaves only the reason. A run of four or more Latin
            // letters left in it would be text from a library.
            reason.remove(path).remove(QStringLiteral("Excel")).remove(QRegularExpression(QStringLiteral("[\\w/.]+\\.xml")));
            EXPECT_FALSE(reason.contains(QRegularExpression(QStringLiteral("[A-Za-z]{4,}")))) << e.Message().toStdString();
        }
    }
}

} // namespace

namespace {

// Sheet XML is read in blocks of XlsxStretchBytes, a large sheet's inflated on a second thread;
// tiny blocks here make a small sheet take that road and put block ends inside tags and texts.
class XlsxStretchTest : public XlsxReaderTest {
protected:
    // XlsxStretchBytes is a global. Saving it in SetUp and restoring it in TearDown keeps one
    // test's small blocks from reaching the next test.
    void SetUp() override { saved = XlsxStretchBytes; }
    void TearDown() override { XlsxStretchBytes = saved; }
    int saved = 0;

    // Rows 1..n: a number, an inline string, a shared string, a date; prefix "x:" or "".
    static QString Rows(int n, const QString& px, bool numbered = true)
    {
        QString xml;
        for (int r = 1; r <= n; ++r) {
            xml += numbered ? QStringLiteral("<%1row r=\"%2\">").arg(px).arg(r) : QStringLiteral("<%1row>").arg(px);
            // r is the number in column A. Column C cycles through shared items r % 4, which are 0
            // to 3, and column D uses style 1, so it holds a date of 45000 + r.
            QString cells = QStringLiteral("<%1c r=\"A%2\"><%1v>%2</%1v></%1c>"
                                           "<%1c r=\"B%2\" t=\"inlineStr\"><%1is><%1t>строка %2</%1t></%1is></%1c>"
                                           "<%1c r=\"C%2\" t=\"s\"><%1v>%3</%1v></%1c>"
                                           "<%1c r=\"D%2\" s=\"1\"><%1v>%4</%1v></%1c></%1row>")
                                .arg(px).arg(r).arg(r % 4).arg(45000 + r);
            // Unnumbered rows also lose their cells' references, which the regex strips, so
            // positions come from order alone.
            if (!numbered)
                cells.replace(QRegularExpression(" r=\"[A-D]\\d+\""), QString());
            xml += cells;
        }
        return xml;
    }

    // Expects exactly what Rows(n) wrote. Rows 4 and 5 pick shared items 0 and 1 (4 % 4 and 5 %
    // 4), whose texts are known from the fixture.
    static void Check(const TSheetCells& c, int n)
    {
        ASSERT_EQ(c.RowCount(), n);
        ASSERT_EQ(c.ColCount(), 4);
        for (int r = 1; r <= n; ++r) {
            ASSERT_DOUBLE_EQ(c.Number(r, 1), r);
            ASSERT_EQ(c.Text(r, 2), QStringLiteral("строка %1").arg(r));
            ASSERT_EQ(c.Kind(r, 3), TCellKind::Text);
            ASSERT_EQ(c.Kind(r, 4), TCellKind::Date);
            ASSERT_DOUBLE_EQ(c.Number(r, 4), 45000 + r);
        }
        EXPECT_EQ(c.Text(4, 3), u"Код страны поставщика");
        EXPECT_EQ(c.Text(5, 3), u"Счёт № 5");
    }
};

TEST_F(XlsxStretchTest, StretchesGiveTheSameCellsAsOneRead)
{
    XlsxParts p = CaseParts();
    p.SheetData = Rows(2000, QString());
    WriteXlsx(Path("stretches.xlsx"), p);
    // 1024 bytes splits the sheet into many blocks, while 4 MiB takes it in one. Both must give
    // the same cells.
    for (int stretch : {1024, 4 << 20}) {
        SCOPED_TRACE(stretch);
        XlsxStretchBytes = stretch;
        Check(ReadXlsxFirstSheet(Path("stretches.xlsx")), 2000);
    }
}

// Styled blanks (<c r=".."/>, no value) cost nothing each: only the two cells with values are
// kept, while the used range still reaches the farthest blank, whichever stretch read it.
TEST_F(XlsxStretchTest, BlanksAreNotKeptButWidenTheUsedRange)
{
    XlsxParts p = CaseParts();
    static const char* const columns[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"};
    QString xml;
    // Rows 2 to 6000 each hold ten styled blanks, A to J. B3 holds 7 instead and C7 holds text.
    for (int r = 2; r <= 6000; ++r) {
        xml += QStringLiteral("<row r=\"%1\">").arg(r);
        for (const char* c : columns)
            xml += r == 3 && c[0] == 'B'   ? QStringLiteral("<c r=\"B3\"><v>7</v></c>")
                   : r == 7 && c[0] == 'C' ? QStringLiteral("<c r=\"C7\" t=\"inlineStr\"><is><t>семь</t></is></c>")
                                           : QStringLiteral("<c r=\"%1%2\" s=\"1\"/>").arg(QLatin1String(c)).arg(r);
        xml += QStringLiteral("</row>");
    }
    // One last unstyled blank at Z6001 widens the range to 26 columns and to 6000 rows (2 to 6001)
    // without adding a cell.
    xml += QStringLiteral("<row r=\"6001\"><c r=\"Z6001\"/></row>");
    p.SheetData = xml;
    WriteXlsx(Path("blanks.xlsx"), p);
    for (int stretch : {4096, 4 << 20}) {
        SCOPED_TRACE(stretch);
        XlsxStretchBytes = stretch;
        const TSheetCells c = ReadXlsxFirstSheet(Path("blanks.xlsx"));
        // Only B3 and C7 count as kept cells.
        EXPECT_EQ(c.CellCount(), 2u);
        EXPECT_EQ(c.FirstRow(), 2);
        EXPECT_EQ(c.FirstCol(), 1);
        EXPECT_EQ(c.RowCount(), 6000);
        EXPECT_EQ(c.ColCount(), 26);
        // (2, 2) is B3 and (6, 3) is C7, counted from row 2 and column A.
        EXPECT_DOUBLE_EQ(c.Number(2, 2), 7);
        EXPECT_EQ(c.Text(6, 3), u"семь");
        EXPECT_EQ(c.Kind(1, 1), TCellKind::Empty);
        EXPECT_EQ(c.Kind(6000, 26), TCellKind::Empty);
    }
}

// A part that inflates far past anything a workbook holds is refused, not read into memory.
TEST_F(XlsxStretchTest, PartInflatingPastTheBoundIsRefused)
{
    XlsxParts p = CaseParts();
    p.SheetData = Rows(2000, QString());
    WriteXlsx(Path("bomb.xlsx"), p);
    // The part-size bound is a global too. At 64 KiB it is smaller than what the 2000-row sheet
    // inflates to.
    const int64_t savedBound = XlsxMaxPartBytes;
    XlsxMaxPartBytes = 64 * 1024;
    try {
        ReadXlsxFirstSheet(Path("bomb.xlsx"));
        ADD_FAILURE() << "a part past the bound was read";
    } catch (const EExcelError& e) {
        EXPECT_TRUE(e.Message().contains(u"распаковывается")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(u"bomb.xlsx")) << e.Message().toStdString();
    }
    // The bound is restored before the second read, which must then succeed. The restore runs even
    // if the first read did not throw, because ADD_FAILURE does not leave the test.
    XlsxMaxPartBytes = savedBound;
    Check(ReadXlsxFirstSheet(Path("bomb.xlsx")), 2000);
}

// A cell holds at most 32,767 characters (UTF-16 units, as a spreadsheet counts them). A longer
// text is not kept: its row gets a problem naming the cell, and the row's other cells are read.
// Block ends of 1 KiB fall inside the texts and their escapes.
TEST_F(XlsxStretchTest, TextLongerThanACellHoldsIsARowProblem)
{
    // 32768 units is one past the limit.
    const QString over = QString(32768, u'x');
    QString astral;
    // Each U+1F600 takes two UTF-16 units. 16384 of them make 32768 units, one past the limit,
    // although they are only 16384 characters.
    for (int i = 0; i < 16384; ++i)
        astral += QStringLiteral("\U0001F600");
    QString escapes;
    // Each _x0041_ stands for one 'A'. The 32767 escapes are far longer in the file but reach
    // exactly the limit once decoded.
    for (int i = 0; i < 32767; ++i)
        escapes += QStringLiteral("_x0041_");
    XlsxParts p = CaseParts();   // shared strings 0-3 are the cases' own
    p.SharedStrings += {
        "<t>" + QString(32767, u'я') + "</t>",                                             // 4
        "<t>" + over + "</t>",                                                             // 5
        "<r><t>" + QString(16384, u'a') + "</t></r><r><t>" + QString(16384, u'b') + "</t></r>",   // 6
        "<t>" + escapes + "</t>",                                                          // 7
        "<t>" + astral + "</t>",                                                           // 8
    };
    // An empty kept means the cell must be Empty and its row must carry a problem. No case expects
    // an empty text to be kept.
    const struct {
        const char* name;
        QString cellXml;   // the attributes and children of the <c> in column B
        QString kept;      // the text kept; empty: none, the row has a problem
    } cases[] = {
        {"shared, 32767 two-byte letters", R"(t="s"><v>4</v>)", QString(32767, u'я')},
        {"shared, one past", R"(t="s"><v>5</v>)", {}},
        {"the same shared text again", R"(t="s"><v>5</v>)", {}},
        {"shared, two runs together past", R"(t="s"><v>6</v>)", {}},
        {"shared, 32767 escaped letters", R"(t="s"><v>7</v>)", QString(32767, u'A')},
        {"shared, 16384 characters past the basic plane", R"(t="s"><v>8</v>)", {}},
        {"inline, one past", R"(t="inlineStr"><is><t>)" + over + "</t></is>", {}},
        {"inline, at the limit", R"(t="inlineStr"><is><t>)" + over.chopped(1) + "</t></is>", over.chopped(1)},
        {"formula text, one past", R"(t="str"><f>REPT("x",32768)</f><v>)" + over + "</v>", {}},
        {"CDATA, at the limit", R"(t="str"><v><![CDATA[)" + over.chopped(2) + "]]]></v>", over.chopped(2) + u']'},
        {"CDATA, one past", R"(t="str"><v><![CDATA[)" + over + "]]></v>", {}},
    };
    // One row per case. A holds the row number, B holds the case and C holds shared item 0, which
    // shows that the row's other cells survive a refused text.
    int r = 1;
    for (const auto& c : cases) {
        p.SheetData += QStringLiteral("<row r=\"%1\"><c r=\"A%1\"><v>%1</v></c><c r=\"B%1\" %2</c>"
                                      "<c r=\"C%1\" t=\"s\"><v>0</v></c></row>")
                           .arg(r)
                           .arg(c.cellXml);
        ++r;
    }
    WriteXlsx(Path("long.xlsx"), p);

    // With 1 KiB, block ends fall inside the long texts and their escapes. 1 MiB takes the whole
    // sheet in one block.
    for (int block : {1024, 1 << 20}) {
        SCOPED_TRACE(block);
        XlsxStretchBytes = block;
        const TSheetCells cells = ReadXlsxFirstSheet(Path("long.xlsx"));
        ASSERT_EQ(cells.RowCount(), int(std::size(cases)));
        ASSERT_EQ(cells.ColCount(), 3);
        r = 1;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_DOUBLE_EQ(cells.Number(r, 1), r);
            EXPECT_EQ(cells.Text(r, 3), u"Код страны поставщика");
            // The CDATA case at the limit holds 32766 x's and then "]]]>", whose first ']' belongs
            // to the text, giving 32767 units. Item 5 is used twice, so a refused text must be
            // refused again on its second use.
            if (c.kept.isEmpty()) {
                EXPECT_EQ(cells.Kind(r, 2), TCellKind::Empty);
                const QString problem = cells.RowProblem(r);
                // The problem names the cell as "B<row> " with a trailing space, so B1 does not
                // match B10, and it names the limit 32767.
                EXPECT_TRUE(problem.contains(QStringLiteral("B%1 ").arg(r)) && problem.contains(u"32767"))
                    << problem.toStdString();
            } else {
                EXPECT_EQ(cells.Text(r, 2), c.kept);
                EXPECT_EQ(cells.RowProblem(r), QString());
            }
            ++r;
        }
    }
}

// A workbook of a few MB whose one cell inflates to 1,900 MiB (under the zip-bomb bound) is
// read without keeping that text: the reader needs a few hundred MiB at most, and says which cell.
TEST_F(XlsxStretchTest, GiantTextCellIsReadInBoundedMemory)
{
    // Cell C2 inflates to 1900 MiB, yet the package on disk must stay under 16 MiB.
    testsupport::WriteGiantCellWorkbook(Path("giant.xlsx"), int64_t(1900) << 20);
    ASSERT_LT(QFileInfo(Path("giant.xlsx")).size(), 16 << 20);
    TSheetCells cells;
    {
        // The 512 MiB address-space limit ends with this scope. A read that held C2's text in
        // memory could not succeed inside it.
        TAddressSpaceLimit limit(rlim_t(512) << 20);
        cells = ReadXlsxFirstSheet(Path("giant.xlsx"));
    }
    // Row 2 keeps A2 and D2 on both sides of the refused C2, and row 3 after it is read as well.
    ASSERT_EQ(cells.RowCount(), 3);
    ASSERT_EQ(cells.ColCount(), 4);
    EXPECT_EQ(cells.Text(1, 1), u"до");
    EXPECT_DOUBLE_EQ(cells.Number(2, 1), 1);
    EXPECT_EQ(cells.Kind(2, 3), TCellKind::Empty);
    EXPECT_DOUBLE_EQ(cells.Number(2, 4), 2);
    EXPECT_TRUE(cells.RowProblem(2).contains(u"C2 ")) << cells.RowProblem(2).toStdString();
    EXPECT_EQ(cells.RowProblem(1), QString());
    EXPECT_EQ(cells.Text(3, 1), u"до");
}

TEST_F(XlsxStretchTest, PrefixedElementsKeepTheirNamespace)
{
    // Every element carries the x: prefix bound to the spreadsheet namespace. The cells must read
    // exactly as the unprefixed Rows(2000) do.
    const QString sheet = "<?xml version=\"1.0\"?>\n<x:worksheet "
                          "xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                          "<x:dimension ref=\"A1\"/><x:sheetData>" + Rows(2000, "x:") + "</x:sheetData>"
                          "<x:mergeCells count=\"0\"/></x:worksheet>";
    QList<QPair<QString, QByteArray>> parts;
    XlsxStretchBytes = 1024;
    // A sheet part is the only thing that differs: write the whole package again by hand.
    const QString rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // rel ends in '/', so a relationship type is rel followed by its name. chopped(1) drops that
    // '/' to give the r namespace used in the workbook.
    parts.append({"_rels/.rels", Utf8("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                      "<Relationship Id=\"a\" Type=\"" + rel + "officeDocument\" Target=\"xl/workbook.xml\"/>"
                                      "</Relationships>")});
    parts.append({"xl/workbook.xml", Utf8("<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                          "xmlns:r=\"" + rel.chopped(1) + "\"><sheets><sheet name=\"Л\" sheetId=\"1\" "
                                          "r:id=\"s\"/></sheets></workbook>")});
    parts.append({"xl/_rels/workbook.xml.rels",
                  Utf8("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"s\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                       "<Relationship Id=\"t\" Type=\"" + rel + "styles\" Target=\"styles.xml\"/>"
                       "<Relationship Id=\"u\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/>"
                       "</Relationships>")});
    // Two styles: s="1" is numFmtId 14, a date, which column D of Rows needs.
    parts.append({"xl/styles.xml", Utf8("<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                        "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>")});
    QString sst = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    // Shared items 0 to 3 come from the fixture, so Check's texts for rows 4 and 5 still hold.
    for (const QString& si : CaseParts().SharedStrings)
        sst += "<si>" + si + "</si>";
    parts.append({"xl/sharedStrings.xml", Utf8(sst + "</sst>")});
    parts.append({"xl/worksheets/sheet1.xml", Utf8(sheet)});
    TXlsxWriter::WritePackage(Path("prefixed.xlsx"), parts);
    Check(ReadXlsxFirstSheet(Path("prefixed.xlsx")), 2000);
}

TEST_F(XlsxStretchTest, UnnumberedRowsAreCountedFromTheStart)
{
    XlsxParts p = CaseParts();
    // Row 1 is numbered, the 2000 after it and their cells are not: they are rows 2..2001.
    p.SheetData = Rows(1, QString()) + Rows(2000, QString(), false);
    WriteXlsx(Path("unnumbered.xlsx"), p);
    XlsxStretchBytes = 1024;
    const TSheetCells c = ReadXlsxFirstSheet(Path("unnumbered.xlsx"));
    ASSERT_EQ(c.RowCount(), 2001);
    // Row 2001 is the 2000th unnumbered row; Rows restarts its own counter, so A2001 holds 2000.
    // Row 2 is the first unnumbered row, so its D holds 45000 + 1.
    EXPECT_DOUBLE_EQ(c.Number(2001, 1), 2000);
    EXPECT_EQ(c.Text(2001, 2), u"строка 2000");
    EXPECT_DOUBLE_EQ(c.Number(2, 4), 45001);
}

// A tag or a comment many blocks long is put together across them, around cells read in place.
TEST_F(XlsxStretchTest, MarkupLongerThanManyBlocksIsPutTogether)
{
    XlsxParts p = CaseParts();
    // Row 1001 opens with a comment of 20000 dashes turned into "- " pairs, because "--" may not
    // appear inside an XML comment. Its A1001 carries a 9000-letter attribute, and both the
    // comment and the attribute span many 1 KiB blocks.
    p.SheetData = Rows(1000, QString()) + "<row r=\"1001\"><!-- " + QString(20000, u'-').replace(QStringLiteral("--"), QStringLiteral("- "))
                  + " --><c r=\"A1001\" x=\"" + QString(9000, u'ж') + "\"><v>5</v></c><c r=\"B1001\" t=\"s\"><v>1</v></c></row>"
                  + Rows(1002, QString()).mid(Rows(1001, QString()).size());
    WriteXlsx(Path("long markup.xlsx"), p);
    for (int stretch : {1024, 4096}) {
        SCOPED_TRACE(stretch);
        XlsxStretchBytes = stretch;
        const TSheetCells c = ReadXlsxFirstSheet(Path("long markup.xlsx"));
        ASSERT_EQ(c.RowCount(), 1002);
        EXPECT_DOUBLE_EQ(c.Number(1000, 1), 1000);
        EXPECT_DOUBLE_EQ(c.Number(1001, 1), 5);
        EXPECT_EQ(c.Text(1001, 2), u"Счёт № 5");
        EXPECT_DOUBLE_EQ(c.Number(1002, 1), 1002);
        EXPECT_EQ(c.Text(1002, 2), u"строка 1002");
        EXPECT_DOUBLE_EQ(c.Number(1002, 4), 46002);
    }
}

TEST_F(XlsxStretchTest, BrokenXmlInALaterStretchRaises)
{
    XlsxParts p = CaseParts();
    // 1500 good rows place the unclosed cell of row 1501 many 1 KiB blocks into the sheet. The
    // error must still name the file.
    p.SheetData = Rows(1500, QString()) + "<row r=\"1501\"><c r=\"A1501\"><v>1</v></row>" + "<row r=\"1502\"/>";
    WriteXlsx(Path("broken.xlsx"), p);
    XlsxStretchBytes = 1024;
    try {
        ReadXlsxFirstSheet(Path("broken.xlsx"));
        ADD_FAILURE() << "no exception";
    } catch (const EExcelError& e) {
        EXPECT_TRUE(e.Message().contains(Path("broken.xlsx"))) << e.Message().toStdString();
    }
}

} // namespace

namespace {

// The sheet XML is read by a byte scanner in blocks: markup it must take as a general XML reader
// would, with blocks of 1 KiB so that tags, entities and characters fall across block ends.
TEST_F(XlsxStretchTest, ScannerReadsMarkupAsXmlDoes)
{
    struct Case {
        const char* name;
        const char* cellXml;   // a whole <c> in column A of its own row
        TCellKind kind;
        double num;
        const char* text;
    };
    // Each expected value is what an XML reader makes of the markup. &#115; in t is the letter s,
    // so that cell reads shared item 0; the commented-out <v>9</v> is ignored; and CDATA keeps
    // "<b>&amp;" exactly as written.
    const Case cases[] = {
        {"entities and character references", R"(<c r="A%1" t="inlineStr"><is><t>a&amp;b&lt;&gt;&quot;&apos;&#1046;&#x416;&#x1F600;</t></is></c>)",
         TCellKind::Text, 0, "a&b<>\"'ЖЖ😀"},
        {"single quotes, type before reference", R"(<c t='b' s='0' r='A%1'><v>1</v></c>)", TCellKind::Boolean, 1, ""},
        {"spaces around = and before >", "<c  r = \"A%1\"\n t =\t\"n\" ><v>2.5</v ></c >", TCellKind::Number, 2.5, ""},
        {"self-closing cell with a style", R"(<c r="A%1" s="1"/>)", TCellKind::Empty, 0, ""},
        {"CDATA keeps markup characters", R"(<c r="A%1" t="str"><v><![CDATA[<b>&amp;]]></v></c>)", TCellKind::Text, 0, "<b>&amp;"},
        {"stray > in text", R"(<c r="A%1" t="inlineStr"><is><t>a > b</t></is></c>)", TCellKind::Text, 0, "a > b"},
        {"> and / inside an attribute value", R"(<c r="A%1" x:y="a>b/" xmlns:x="urn:x"><v>7</v></c>)", TCellKind::Number, 7, ""},
        {"comment and processing instruction in a cell", R"(<c r="A%1"><!-- <v>9</v> --><v>5</v><?note x?></c>)", TCellKind::Number, 5, ""},
        {"type given by a character reference", R"(<c r="A%1" t="&#115;"><v>0</v></c>)", TCellKind::Text, 0, "Код страны поставщика"},
        {"value with surrounding blanks", "<c r=\"A%1\"><v> 12\n</v></c>", TCellKind::Number, 12, ""},
        {"prefixed cell inside plain row", R"(<s:c r="A%1" xmlns:s="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><s:v>3</s:v></s:c>)",
         TCellKind::Number, 3, ""},
    };
    // Long texts of entities and multi-byte characters, so that some fall across every block end.
    QString longXml, longText;
    // Each round adds "&amp;Ж&#x416;" and a digit, which decode to "&ЖЖ" and the same digit. 700
    // rounds run well past 1 KiB.
    for (int i = 0; i < 700; ++i) {
        longXml += QStringLiteral("&amp;Ж&#x416;%1").arg(i % 10);
        longText += QStringLiteral("&ЖЖ%1").arg(i % 10);
    }
    XlsxParts p = CaseParts();
    // This item becomes index 4, after the fixture's four items; the last row reads it in column
    // B.
    p.SharedStrings.append("<t>" + longXml + "</t>");
    int r = 1;
    for (const Case& c : cases) {
        // %1 in each case is the row number, so case i is cell Ai of row i.
        p.SheetData += QStringLiteral("<row r=\"%1\">").arg(r) + QString::fromUtf8(c.cellXml).arg(r) + "</row>";
        ++r;
    }
    // The last row holds the long text twice: inline in A, and through the string table in B.
    p.SheetData += QStringLiteral("<row r=\"%1\"><c r=\"A%1\" t=\"inlineStr\"><is><t>%2</t></is></c>"
                                  "<c r=\"B%1\" t=\"s\"><v>4</v></c></row>").arg(r).arg(longXml);
    WriteXlsx(Path("markup.xlsx"), p);

    for (int block : {1024, 1 << 20}) {
        SCOPED_TRACE(block);
        XlsxStretchBytes = block;
        const TSheetCells cells = ReadXlsxFirstSheet(Path("markup.xlsx"));
        ASSERT_EQ(cells.RowCount(), int(std::size(cases)) + 1);
        int row = 1;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(int(cells.Kind(row, 1)), int(c.kind));
            if (c.kind == TCellKind::Text)
                EXPECT_EQ(cells.Text(row, 1), QString::fromUtf8(c.text));
            else
                EXPECT_DOUBLE_EQ(cells.Number(row, 1), c.num);
            ++row;
        }
        EXPECT_EQ(cells.Text(row, 1), longText);
        EXPECT_EQ(cells.Text(row, 2), longText);
    }
}

// The scanner takes the usual cell in one piece and leaves any other shape to its general
// road; a sheet holding both, cut into blocks anywhere, must give every cell exactly as the
// general XML reader gives it (a DOCTYPE with an internal subset sends the sheet there).
TEST_F(XlsxStretchTest, ScannerGivesEveryCellAsTheGeneralReader)
{
    // %1 is the reference, %2 a shared index, %3 a random number, %4 a date serial and %5 an edge
    // number. The shapes include an unnumbered cell, extra attributes, blanks, a value ending in a
    // newline, a trailing extLst and formulas without a value.
    const char* const shapes[] = {
        R"(<c r="%1" t="s"><v>%2</v></c>)",
        R"(<c r="%1"><v>%3</v></c>)",
        R"(<c r="%1" s="1"><v>%4</v></c>)",
        R"(<c r="%1" t="b"><v>1</v></c>)",
        R"(<c r="%1" t="e"><v>#N/A</v></c>)",
        R"(<c r="%1" t="inlineStr"><is><t>встроенный %2</t></is></c>)",
        R"(<c r="%1" t="str"><f>A1&amp;"x"</f><v>итог &amp; %2</v></c>)",
        R"(<c t='s' r='%1'><v>%2</v></c>)",
        R"(<c r="%1" s="1"/>)",
        R"(<c r="%1"><v></v></c>)",
        R"(<c  r="%1"  cm="1" t="n" ><v> %3 </v></c>)",
        R"(<c r="%1" x14ac:dy="0.25" xmlns:x14ac="urn:x"><v>%3</v></c>)",
        R"(<c r="%1" a="1" b="2" cm="3" t="n" s="0"><v>%3</v></c>)",
        R"(<c r="%1" t="str"><v>длинный текст ячейки, больше шестидесяти четырёх байт: %2</v></c>)",
        "<c r=\"%1\"><v>%3\n</v></c>",
        R"(<c r="%1" t="inlineStr"><v>просто %2</v></c>)",
        R"(<c t="s"><v>%2</v></c>)",
        R"(<c r="%1" t="s"><v>%2</v><extLst/></c>)",
        R"(<c r="%1" t="d"><v>2024-03-15T12:00:00</v></c>)",
        R"(<c r="%1" s="2"><v>%4.25</v></c>)",
        R"(<c r="%1" t="s"><v>%2</v></c >)",
        R"(<c r="%1" t="str"><v>&#1046;%2&lt;</v></c>)",
        R"(<c r="%1" t="b"><v>0</v></c>)",
        R"(<c r="%1"><v>%5</v></c>)",
        R"(<c s="2" r="%1" t="n"><v>%5</v></c>)",
        R"(<c r="%1"><f>SUM(A1:A2)</f><v/></c>)",
        R"(<c r="%1"><f t="shared" si="0"/></c>)",
        R"(<c r="%1" t="str"><f>""</f><v></v></c>)",
    };
    // Number texts on both sides of the shortest road's limits (15 digits, one point, no exponent).
    const char* const numbers[] = {"-0", "007", "1.", "-.5", "1e5", "123456789012345", "1234567890123456",
                                   "0.12345678901234", "0.1234567890123456789", "9007199254740993", "-98765.4321",
                                   "+42", "45123.999999999999", "3.0", "12.", "1.5E-3"};
    XlsxParts p = CaseParts();
    // The fixed seed produces the same sheet on every run, so a failure can be reproduced.
    std::mt19937 rnd(47);
    QString sheet;
    for (int r = 1; r <= 3000; ++r) {
        // One row in 50 has no r and follows the row before it.
        sheet += rnd() % 50 ? QStringLiteral("<row r=\"%1\" spans=\"1:30\">").arg(r) : QStringLiteral("<row>");
        // Columns start at A, B or C and step by 1 or 2, up to 30, which is AD.
        for (int col = 1 + int(rnd() % 3); col <= 30; col += 1 + int(rnd() % 2)) {
            QString ref = ColName(col) + QString::number(r);
            // One reference in 40 is written in lowercase.
            if (rnd() % 40 == 0)
                ref = ref.toLower();
            // A number from -1000 to 999.999 in thousandths, written with 17 significant digits.
            // One time in seven it is replaced by 1.5E-3.
            const double number = (int(rnd() % 2000000) - 1000000) / 1000.0;
            // Replaced by name: a shape leaves out some of the five, which arg() would shift.
            sheet += QString::fromUtf8(shapes[rnd() % std::size(shapes)])
                         .replace(QStringLiteral("%1"), ref)
                         .replace(QStringLiteral("%2"), QString::number(rnd() % 4))
                         .replace(QStringLiteral("%3"), rnd() % 7 ? QString::number(number, 'g', 17) : QStringLiteral("1.5E-3"))
                         .replace(QStringLiteral("%4"), QString::number(45000 + int(rnd() % 1000)))
                         .replace(QStringLiteral("%5"), QString::fromUtf8(numbers[rnd() % std::size(numbers)]));
        }
        sheet += "</row>";
    }
    p.SheetData = sheet;
    WriteXlsx(Path("scanned.xlsx"), p);
    // The same cells are written again, and the DOCTYPE sends this copy to the general reader,
    // whose result is the expected one.
    p.SheetProlog = "<!DOCTYPE worksheet [ <!ENTITY unused \"x\"> ]>";
    WriteXlsx(Path("general.xlsx"), p);

    // The expected sheet is read with the block size in force before the loop changes it.
    const TSheetCells expected = ReadXlsxFirstSheet(Path("general.xlsx"));
    ASSERT_EQ(expected.RowCount(), 3000);
    for (int block : {1024, 1 << 20}) {
        SCOPED_TRACE(block);
        XlsxStretchBytes = block;
        ExpectSameCells(ReadXlsxFirstSheet(Path("scanned.xlsx")), expected);
        // A failed ASSERT only left ExpectSameCells. Stopping here avoids repeating the comparison
        // with the other block size.
        if (HasFatalFailure())
            return;
    }
}

// The string table's usual item is taken from where it lies, any other shape by the scanner's
// general road; both must give the texts the general XML reader gives (a DOCTYPE with an
// internal subset sends the table there), with blocks ending anywhere in the items.
TEST_F(XlsxStretchTest, StringTableGivesEveryItemAsTheGeneralReader)
{
    // 900 rounds of a letter, a digit and an emoji, which take 2, 1 and 4 bytes in UTF-8, so the
    // text runs far past 1 KiB.
    QString longText;
    for (int i = 0; i < 900; ++i)
        longText += QStringLiteral("Ж%1😀").arg(i % 10);
    XlsxParts p;
    p.SharedStrings = {
        "<t>простой текст</t>",
        "<t xml:space=\"preserve\"> с пробелами </t>",
        "<t>漢字 😀 ü</t>",
        "<t>a_x000D_b_x0041_</t>",
        "<t></t>",
        "<t>a &amp; b &lt;c&gt; &#1046;</t>",
        "<t>перенос\nстроки</t>",
        "<t>таб\tуляция</t>",
        "<r><t>ab</t></r><r><rPr/><t xml:space=\"preserve\"> cd</t></r>",
        "<t>漢字</t><rPh sb=\"0\" eb=\"1\"><t>カンジ</t></rPh>",
        "<t xml:space='preserve'>одинарные кавычки</t>",
        "<t>" + longText + "</t>",
        "<t>" + longText + "&amp;</t>",
        "<t>x</t >",
    };
    // Three rows of 14 cells each. Row r, column i + 1 reads item (i + r) % 14, so every item is
    // read in a different column on each row. For example, row 1, column 11 reads item 11, the
    // long text.
    for (int r = 1; r <= 3; ++r) {
        p.SheetData += QStringLiteral("<row r=\"%1\">").arg(r);
        for (int i = 0; i < p.SharedStrings.size(); ++i)
            p.SheetData += QStringLiteral("<c r=\"%1%2\" t=\"s\"><v>%3</v></c>").arg(ColName(i + 1)).arg(r).arg((i + r) % p.SharedStrings.size());
        p.SheetData += "</row>";
    }
    WriteXlsx(Path("table scanned.xlsx"), p);
    // Only the string table gets the DOCTYPE. The sheet stays on the scanner in both files.
    p.SharedStringsProlog = "<!DOCTYPE sst [ <!ENTITY unused \"x\"> ]>";
    WriteXlsx(Path("table general.xlsx"), p);

    const TSheetCells expected = ReadXlsxFirstSheet(Path("table general.xlsx"));
    ASSERT_EQ(expected.ColCount(), p.SharedStrings.size());
    // Checks the reference itself before comparing against it, so that a wrong general reading
    // cannot pass unnoticed.
    EXPECT_EQ(expected.Text(1, 11), longText);
    for (int block : {1024, 1 << 20}) {
        SCOPED_TRACE(block);
        XlsxStretchBytes = block;
        const TSheetCells got = ReadXlsxFirstSheet(Path("table scanned.xlsx"));
        ASSERT_EQ(got.RowCount(), expected.RowCount());
        ASSERT_EQ(got.ColCount(), expected.ColCount());
        for (int r = 1; r <= got.RowCount(); ++r)
            for (int c = 1; c <= got.ColCount(); ++c)
                EXPECT_EQ(got.Text(r, c), expected.Text(r, c)) << r << ' ' << c;
    }
}

// The scanner reads a run of the usual cells, and the rows between them, by a short road of its
// own; a cell or row it finds one more space in ("<c  r=...", "<row  r=...") goes the long road.
// Damaged sheets, each read once as written and once with that space, must give the same cells
// or both be refused. DOV_FUZZ_ROUNDS raises the count (the sanitizer pass does).
TEST_F(XlsxStretchTest, DamagedPlainCellsReadAsByTheLongRoad)
{
    const char* const shapes[] = {
        R"(<c r="%1" t="s"><v>%2</v></c>)", R"(<c r="%1"><v>%3</v></c>)", R"(<c r="%1" s="1"><v>%4</v></c>)",
        R"(<c t='s' r='%1'><v>%2</v></c>)", R"(<c r="%1" s="2"/>)", R"(<c r="%1"></c>)", R"(<c s="1" r="%1" t="n"><v>%3</v></c>)",
        R"(<c t="s"><v>%2</v></c>)", R"(<c><v>%3</v></c>)", R"(<c r="%1"><v>%5</v></c>)", R"(<c r="%1" s="1"><v>%5</v></c>)",
    };
    // Numbers past the short road's own conversion: more than 15 digits, an exponent, a sign.
    const char* const numbers[] = {"12345.670000000001", "0.10000000000000001", "-98765432109876543", "1.5E-3", "-7e+2",
                                   "+42", "-.5", "12.", "1e5"};
    // Row start tags: plain, with extra attributes, with single quotes, without r, and with a
    // prefixed o:r whose value differs from r.
    const char* const rows[] = {R"(<row r="%1">)", R"(<row r="%1" spans="1:12" x14ac:dyDescent="0.25">)",
                                R"(<row r="%1" ht='15' customHeight="1">)", R"(<row>)", R"(<row r="%1" o:r="%2">)"};
    std::mt19937 rnd(2026);
    QString base;
    // Rows are numbered 7, 14 and so on up to 280, leaving gaps between them.
    for (int r = 1; r <= 40; ++r) {
        base += QString::fromUtf8(rows[rnd() % std::size(rows)])
                    .replace(QStringLiteral("%1"), QString::number(r * 7))
                    .replace(QStringLiteral("%2"), QString::number(r * 7 + 3));
        // Columns of one, two and three letters, up to the sheet's last.
        const int colBase = std::array{0, 0, 20, 695, 16372}[rnd() % 5];
        // With base 695 the columns run from 696 (ZT) to 707 (AAE), crossing from two letters to
        // three at 703 (AAA). With base 16372 they can reach 16384, which is XFD.
        for (int col = 1 + int(rnd() % 3); col <= 12; col += 1 + int(rnd() % 2))
            base += QString::fromUtf8(shapes[rnd() % std::size(shapes)])
                        .replace(QStringLiteral("%1"), ColName(colBase + col) + QString::number(r * 7))
                        .replace(QStringLiteral("%2"), QString::number(rnd() % 4))
                        .replace(QStringLiteral("%3"), QString::number((int(rnd() % 2000000) - 1000000) / 1000.0, 'g', 17))
                        .replace(QStringLiteral("%4"), QString::number(45000 + int(rnd() % 1000)))
                        .replace(QStringLiteral("%5"), QString::fromUtf8(numbers[rnd() % std::size(numbers)]));
        base += "</row>";
    }
    // Bytes the damage draws from: markup characters, the letters of the cell and row tags, and
    // digit, sign and exponent characters. Digits, '.', '-' and space appear twice, so they are
    // drawn more often.
    const QByteArray alphabet = "<>/\"' =crstv0123456789.-:&;#xAZaz\n0123456789.- eE+";
    const int rounds = qEnvironmentVariableIntValue("DOV_FUZZ_ROUNDS") > 0 ? qEnvironmentVariableIntValue("DOV_FUZZ_ROUNDS") : 120;
    // Blocks end inside the sheet's cells, yet the sheet stays under four blocks: no inflating
    // thread is started for each of the many reads, which under a loaded machine waits long.
    XlsxStretchBytes = 4096;
    // The base sheet must lie between two and three blocks of 4096, so block ends fall inside
    // cells. If the base's size drifts out of that band, this check fails.
    ASSERT_GT(base.toUtf8().size(), 2 * 4096);
    ASSERT_LT(base.toUtf8().size(), 3 * 4096);
    XlsxParts p = CaseParts();
    int read = 0;
    for (int round = 0; round < rounds; ++round) {
        QByteArray sheet = base.toUtf8();
        // One or two damages per round: overwrite a byte, insert a byte, or remove one to three
        // bytes.
        for (int m = 1 + int(rnd() % 2); m > 0; --m) {
            const int at = int(rnd() % unsigned(sheet.size()));
            const char ch = alphabet[int(rnd() % unsigned(alphabet.size()))];
            switch (rnd() % 3) {
            case 0: sheet[at] = ch; break;
            case 1: sheet.insert(at, ch); break;
            default: sheet.remove(at, 1 + int(rnd() % 3)); break;
            }
        }
        SCOPED_TRACE(sheet.toStdString());
        p.SheetData = QString::fromUtf8(sheet);
        WriteXlsx(Path("damaged short.xlsx"), p);
        // The long-road copy differs only by a second space after "<c " and "<row ", applied after
        // the short copy has been written.
        p.SheetData.replace(QStringLiteral("<c "), QStringLiteral("<c  ")).replace(QStringLiteral("<row "), QStringLiteral("<row  "));
        WriteXlsx(Path("damaged long.xlsx"), p);
        std::optional<TSheetCells> shortRoad, longRoad;
        try {
            shortRoad = ReadXlsxFirstSheet(Path("damaged short.xlsx"));
        } catch (const EExcelError&) {
        }
        try {
            longRoad = ReadXlsxFirstSheet(Path("damaged long.xlsx"));
        } catch (const EExcelError&) {
        }
        // Both copies must be refused or both read. A sheet that one road refuses and the other
        // reads fails the test at once.
        ASSERT_EQ(shortRoad.has_value(), longRoad.has_value());
        if (!shortRoad)
            continue;
        ++read;
        ExpectSameCells(*shortRoad, *longRoad);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(read, rounds / 10);   // the damage leaves enough sheets readable to compare
}

// What a general XML reader refuses, the scanner refuses too, naming the file and the part.
TEST_F(XlsxStretchTest, MalformedMarkupRaisesNamingThePart)
{
    // Each case breaks XML in one place. part names the package part that the message must
    // contain.
    const struct {
        const char* name;
        const char* sheetData;
        const char* sharedString;   // an extra <si> item, when not null
        const char* part;
    } cases[] = {
        {"unknown entity", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>a&nbsp;b</t></is></c></row>)", nullptr, "sheet2.xml"},
        {"ampersand without a reference", R"(<row r="1"><c r="A1" t="str"><v>a & b</v></c></row>)", nullptr, "sheet2.xml"},
        {"surrogate character reference", R"(<row r="1"><c r="A1" t="str"><v>&#xD800;</v></c></row>)", nullptr, "sheet2.xml"},
        {"unquoted attribute", R"(<row r="1"><c r=A1><v>1</v></c></row>)", nullptr, "sheet2.xml"},
        {"< in an attribute value", R"(<row r="1"><c r="A<1"><v>1</v></c></row>)", nullptr, "sheet2.xml"},
        {"crossed end tags", R"(<row r="1"><c r="A1"><v>1</c></v></row>)", nullptr, "sheet2.xml"},
        {"prefix differs in the end tag", R"(<row r="1"><c r="A1"><v>1</v></x:c></row>)", nullptr, "sheet2.xml"},
        {"cell ended in capitals", R"(<row r="1"><c r="A1" t="s"><v>0</v></C></row>)", nullptr, "sheet2.xml"},
        {"value ended by the cell", R"(<row r="1"><c r="A1"><v>1</c></row>)", nullptr, "sheet2.xml"},
        {"slash apart from the cell's end", R"(<row r="1"><c r="A1" / ></row>)", nullptr, "sheet2.xml"},
        {"sheet ends inside a cell", R"(<row r="1"><c r="A1"><v>1</v>)", nullptr, "sheet2.xml"},
        {"unclosed comment", R"(<row r="1"><!-- <c r="A1"><v>1</v></c></row>)", nullptr, "sheet2.xml"},
        {"broken string table", "", "<t>a</b>", "sharedStrings.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XlsxParts p = CaseParts();
        p.SheetData = QString::fromUtf8(c.sheetData);
        // The extra item goes after the fixture's four items. In the string-table case the sheet
        // itself is empty.
        if (c.sharedString)
            p.SharedStrings.append(QString::fromUtf8(c.sharedString));
        const QString path = Path(QStringLiteral("bad markup %1.xlsx").arg(QString::fromUtf8(c.name)));
        WriteXlsx(path, p);
        try {
            ReadXlsxFirstSheet(path);
            ADD_FAILURE() << "no exception";
        } catch (const EExcelError& e) {
            EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.part))) << e.Message().toStdString();
        }
    }
}

} // namespace
