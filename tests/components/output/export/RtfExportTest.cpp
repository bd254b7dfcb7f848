// The RTF writer: its bytes where the layout is fixed, and its tables as pandoc, LibreOffice
// and our own rich-edit reader read them back.
#include "RtfReadBack.h"
#include "components/output/DBGridEhImpExp.h"
#include "platform/vcl/RichEditRtf.h"
#include "support/DBGridFixtures.h"

#include <QTextDocument>

using namespace testsupport;
using namespace rtfreadback;

namespace {

class RtfExport : public DBGridOverMemTable {
public:
    QTemporaryDir dir;

    void SetUp() override
    {
        DBGridOverMemTable::SetUp();
        grid->Columns()->Clear();
        for (const char* f : {"Code", "Name", "Sum"}) {
            TColumnEh* c = grid->Columns()->Add();
            c->SetFieldName(QString::fromLatin1(f));
            c->SetWidth(64);
        }
    }
    QByteArray Rtf(bool all = true)
    {
        TBytesStream s;
        ExportGridToStream(MakeExporter<TDBGridEhExportAsRTF>, grid, &s, all);
        return s.Bytes();
    }
    QString Save(const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("grid.rtf"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    void SetName(int code, const QString& name)
    {
        ASSERT_TRUE(table->Locate(QStringLiteral("Code"), Variant(code), {}));
        table->Edit();
        table->FieldByName(QStringLiteral("Name"))->SetAsString(name);
        table->Post();
    }
};

// Without a selection only the current cell is written: the whole document, byte for byte.
TEST_F(RtfExport, AOneCellDocumentIsWrittenInTheFixedLayout)
{
    grid->SetFlat(true);
    grid->SetSelectedIndex(0);
    table->First();
    const COLORREF face = ColorToRGB(clBtnFace);
    const QString faceEntry = face == 0 || face == 0xFFFFFF ? QString()
                                                            : QStringLiteral("\\red%1\\green%2\\blue%3;")
                                                                  .arg(face & 0xFF)
                                                                  .arg((face >> 8) & 0xFF)
                                                                  .arg((face >> 16) & 0xFF);
    const QString expected =
        QStringLiteral("{\\rtf0\\ansi\r\n"
                       "{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;%1}\r\n"
                       "{\\fonttbl\\f0\\fnil %2;}\r\n"
                       "\\trowd\\trgaph40\r\n"
                       "\\clbrdrl\\brdrs\\brdrcf0\r\n"
                       "\\clbrdrt\\brdrs\\brdrcf0\r\n"
                       "\\clbrdrb\\brdrs\\brdrcf0\r\n"
                       "\\clbrdrr\\brdrs\\brdrcf0\r\n"
                       "\\clcfpat1\\clcbpat1\\clshdng0\\cellx960\r\n"
                       "{\\trrh0\r\n"
                       "\\pard\\intbl{\\qr\\sb12\\sa12\\fs%3\\f0\\cf0\\cb1 1\\cell}\r\n"
                       "\\pard\\intbl\\row}\r\n"
                       "}")
            .arg(faceEntry)
            .arg(grid->Columns()->Items(0)->Font()->GetName())
            .arg(2 * grid->Columns()->Items(0)->Font()->GetSize());
    EXPECT_EQ(Rtf(false).toStdString(), expected.toStdString());
}

TEST_F(RtfExport, CellEdgesAreTheRunningColumnWidthsInTwipsAndSpacingFollowsFlatness)
{
    const QByteArray raised = Rtf();
    EXPECT_TRUE(raised.contains("\\cellx960\r\n"));
    EXPECT_TRUE(raised.contains("\\cellx1920\r\n"));
    EXPECT_TRUE(raised.contains("\\cellx2880\r\n"));
    EXPECT_FALSE(raised.contains("\\cellx3840"));
    // Title row, three records: four rows of three cells.
    EXPECT_EQ(raised.count("\\sb24\\sa24"), 12);
    EXPECT_EQ(raised.count("\\row}"), 4);

    grid->SetFlat(true);
    const QByteArray flat = Rtf();
    EXPECT_EQ(flat.count("\\sb12\\sa12"), 12);
    EXPECT_EQ(flat.count("\\sb24"), 0);
}

// Texts that hold RTF's own characters, line breaks and Cyrillic, in titles, cells and footers.
TEST_F(RtfExport, SpecialCharactersAndCyrillicReadBackWhole)
{
    grid->Columns()->Items(1)->Title()->SetCaption(QStringLiteral("Имя {\\}"));
    SetName(1, QStringLiteral("C:\\Отчёты\\{2020}"));
    SetName(2, QStringLiteral("a}{b"));
    SetName(3, QStringLiteral("Москва,\r\nул. Тверская"));
    grid->SetFooterRowCount(1);
    grid->Columns()->Items(1)->Footer()->SetValueType(fvtStaticText);
    grid->Columns()->Items(1)->Footer()->SetValue(QStringLiteral("Итого \\ {всего}"));
    grid->Columns()->Items(2)->Footer()->SetValueType(fvtSum);

    const QByteArray rtf = Rtf();
    for (char c : rtf)
        ASSERT_LT(uchar(c), 0x80) << "the document is plain ASCII";
    EXPECT_TRUE(rtf.contains("C:\\\\\\u1054\\'3f\\u1090\\'3f\\u1095\\'3f\\u1105\\'3f\\u1090\\'3f\\u1099\\'3f\\\\\\{2020\\}"));
    EXPECT_TRUE(rtf.contains(" a\\}\\{b\\cell}"));

    const TTable expected = {
        {"Code", "Имя {\\}", "Sum"},
        {"1", "C:\\Отчёты\\{2020}", "10,5"},
        {"2", "a}{b", "20"},
        {"3", "Москва,\nул. Тверская", ""},
        {"", "Итого \\ {всего}", "30,5"},
    };
    const QString path = Save(rtf);

    QTextDocument doc;
    ASSERT_TRUE(RichEditRtf::ReadRtf(rtf, &doc).Ok);
    const QString plain = doc.toPlainText();
    for (const QStringList& row : expected)
        for (const QString& cell : row)
            EXPECT_TRUE(plain.contains(cell)) << cell.toStdString();

    if (HasPandoc()) {
        const std::vector<TTable> tables = PandocTables(path);
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(Show(tables[0]), Show(expected));
    }
    if (SofficePath().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed: its reading is not checked";
    const std::vector<TTable> tables = LibreOfficeTables(path);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(Show(tables[0]), Show(expected));
}

// Every character after a Cyrillic letter or a non-breaking blank stays in pandoc's plain text:
// digits, blanks and punctuation right after an escaped character included.
TEST_F(RtfExport, PandocReadsTheCharacterAfterEveryEscapedOne)
{
    const QString names[] = {QStringLiteral("Строка1"), QStringLiteral("Ёж, ёлка. Я"), QStringLiteral("№5 (итог)")};
    for (int code = 1; code <= 3; ++code)
        SetName(code, names[code - 1]);
    grid->Columns()->Items(2)->SetDisplayFormat(QStringLiteral("#,##0.00"));
    if (!HasPandoc())
        GTEST_SKIP() << "pandoc is not installed";
    const QString plain = PandocPlain(Save(Rtf()));
    for (const QString& text : {names[0], names[1], names[2], QStringLiteral("10,50"), QStringLiteral("20,00")})
        EXPECT_TRUE(plain.contains(text)) << text.toStdString() << "\n" << plain.toStdString();
    SetName(1, QStringLiteral("x"));
    table->Edit();
    table->FieldByName(QStringLiteral("Sum"))->SetAsFloat(1234.5);
    table->Post();
    const QString thousands = PandocPlain(Save(Rtf()));
    EXPECT_TRUE(thousands.contains(QStringLiteral("1\u00A0234,50"))) << thousands.toStdString();
}

// "Сумма|НДС" and "Сумма|Всего" share a header over two columns; "Код" spans both levels.
TEST_F(RtfExport, MultiLevelTitlesBecomeBlocksOfCellsWithoutInnerBorders)
{
    grid->Columns()->Items(0)->Title()->SetCaption(QStringLiteral("Код"));
    grid->Columns()->Items(1)->Title()->SetCaption(QStringLiteral("Сумма|НДС"));
    grid->Columns()->Items(2)->Title()->SetCaption(QStringLiteral("Сумма|Всего"));
    grid->SetUseMultiTitle(true);
    grid->SetVTitleMargin(10);
    const QByteArray rtf = Rtf();

    // The two title rows' definitions: border words before each cell edge.
    auto definition = [&](int row) {
        int at = -1;
        for (int i = 0; i <= row; ++i)
            at = int(rtf.indexOf("\\trowd", at + 1));
        return rtf.mid(at, rtf.indexOf("{\\trrh0", at) - at);
    };
    auto cellBorders = [](const QByteArray& def, int cell) {
        const QList<QByteArray> parts = def.split('x');   // "\cellx" ends each cell's words
        QByteArray words = parts[cell];
        QString sides;
        for (const char* side : {"l", "t", "b", "r"})
            if (words.contains(QByteArray("\\clbrdr") + side))
                sides += QLatin1String(side);
        return sides;
    };
    const QByteArray top = definition(0), bottom = definition(1);
    EXPECT_EQ(cellBorders(top, 0), QStringLiteral("ltr"));    // "Код" continues below
    EXPECT_EQ(cellBorders(top, 1), QStringLiteral("ltb"));    // "Сумма" continues right
    EXPECT_EQ(cellBorders(top, 2), QStringLiteral("tbr"));
    EXPECT_EQ(cellBorders(bottom, 0), QStringLiteral("lbr"));
    EXPECT_EQ(cellBorders(bottom, 1), QStringLiteral("ltbr"));
    EXPECT_EQ(cellBorders(bottom, 2), QStringLiteral("ltbr"));
    // Centred, with the spacing from the title margin: 10 / 2 / 96 * 1440 - 20 = 55 twips.
    EXPECT_EQ(rtf.count("{\\qc\\sb55\\sa55"), 6);

    if (!HasPandoc())
        GTEST_SKIP() << "pandoc is not installed";
    const std::vector<TTable> tables = PandocTables(Save(rtf));
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_GE(tables[0].size(), 3u);
    EXPECT_EQ(Show({tables[0][0], tables[0][1], tables[0][2]}),
              Show({{"Код", "Сумма", ""}, {"", "НДС", "Всего"}, {"1", "Альфа", "10,5"}}));
}

// Colours the cell and footer events choose reach the colour table and the cells.
TEST_F(RtfExport, EventColoursGoToTheColourTableAndTheCells)
{
    grid->OnGetCellParams = [](TObject*, TColumnEh* c, TFont* f, TColor& background, TGridDrawState) {
        if (c->FieldName() == QStringLiteral("Sum")) {
            background = clRed;
            f->SetColor(clBlue);
            f->SetStyle(TFontStyles{fsBold, fsItalic});
        }
    };
    grid->SetFooterRowCount(1);
    grid->OnGetFooterParams = [](TObject*, int, int, TColumnEh*, TFont*, TColor& background, TAlignment& alignment,
                                 TGridDrawState, QString& text) {
        background = clYellow;
        alignment = taCenter;
        text = QStringLiteral("f");
    };
    const QByteArray rtf = Rtf();
    const QByteArray table = rtf.left(rtf.indexOf("}\r\n"));
    const int red = int(table.split(';').indexOf("\\red255\\green0\\blue0"));
    const int blue = int(table.split(';').indexOf("\\red0\\green0\\blue255"));
    const int yellow = int(table.split(';').indexOf("\\red255\\green255\\blue0"));
    ASSERT_GE(red, 3);
    ASSERT_GE(blue, 3);
    ASSERT_GE(yellow, 3);
    // Shading and cell background of the three Sum cells, then the footer's three cells.
    EXPECT_EQ(rtf.count(QStringLiteral("\\clcbpat%1\\clshdng0\\cellx2880").arg(red).toLatin1()), 3);
    EXPECT_EQ(rtf.count(QStringLiteral("\\b\\i\\f0\\cf%1\\cb%2 ").arg(blue).arg(red).toLatin1()), 3);
    EXPECT_EQ(rtf.count(QStringLiteral("\\clcbpat%1\\clshdng0\\cellx").arg(yellow).toLatin1()), 3);
    EXPECT_EQ(rtf.count(QStringLiteral("\\cb%1 f\\cell}").arg(yellow).toLatin1()), 3);
    EXPECT_EQ(rtf.count("{\\qc"), 3);
}

// Each cell is painted in its title's, column's, event's or footer's colour by our reader, which
// reads the shading words by their meaning, and by a reader that takes the background colour
// word alone: a full shading in the pattern colour alone reads black to such readers.
TEST_F(RtfExport, EveryCellIsPaintedInItsColourHoweverAReaderTakesTheShadingWords)
{
    grid->Columns()->Items(0)->Title()->SetColor(clAqua);
    grid->Columns()->Items(1)->SetColor(clMoneyGreen);
    grid->OnGetCellParams = [](TObject*, TColumnEh* c, TFont*, TColor& background, TGridDrawState) {
        if (c->FieldName() == QStringLiteral("Sum"))
            background = clRed;
    };
    grid->SetFooterRowCount(1);
    grid->Columns()->Items(2)->Footer()->SetValueType(fvtSum);
    grid->OnGetFooterParams = [](TObject*, int, int, TColumnEh*, TFont*, TColor& background, TAlignment&,
                                 TGridDrawState, QString&) { background = clYellow; };
    auto name = [](TColor c) {
        const COLORREF rgb = ColorToRGB(c);
        return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF)).name();
    };
    QStringList expected = {name(clAqua), name(grid->Columns()->Items(1)->Title()->Color()),
                            name(grid->Columns()->Items(2)->Title()->Color())};
    for (int row = 0; row < 3; ++row)
        expected << name(grid->Columns()->Items(0)->Color()) << name(clMoneyGreen) << name(clRed);
    expected << name(clYellow) << name(clYellow) << name(clYellow);

    const QByteArray rtf = Rtf();
    EXPECT_EQ(BackgroundWordColours(rtf).join(u' ').toStdString(), expected.join(u' ').toStdString());
    // One paragraph per cell, then the empty one after the table.
    EXPECT_EQ(OurReadersColours(rtf).join(u' ').toStdString(), (expected + QStringList{QString()}).join(u' ').toStdString());
    if (!HasPandoc())
        GTEST_SKIP() << "pandoc is not installed";
    const std::vector<TTable> tables = PandocTables(Save(rtf));
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(Show(tables[0]), Show({{"Code", "Name", "Sum"}, {"1", "Альфа", "10,5"}, {"2", "Бета", "20"}, {"3", "Гамма", ""},
                                     {"", "", "30,5"}}));
}

// The document built in place for the clipboard is the streamed one, byte for byte, also when
// the colour table outgrows the room kept before the body.
TEST_F(RtfExport, TheDocumentInPlaceIsTheStreamedOne)
{
    auto inPlace = [this] {
        TDBGridEhExportAsRTF rtf;
        rtf.SetDBGridEh(grid);
        return rtf.ExportToBytes(true);
    };
    EXPECT_EQ(inPlace(), Rtf());
    for (int code = 100; code < 400; ++code)
        table->AppendRecord({Variant(code), Variant(QStringLiteral("n")), Variant(1.0)});
    // A colour of its own for every cell: a table of some 900 colours.
    grid->OnGetCellParams = [this](TObject*, TColumnEh* c, TFont*, TColor& background, TGridDrawState) {
        background = TColor(uint32_t(table->FieldByName(QStringLiteral("Code"))->AsInteger() * 4 + c->Index()));
    };
    const QByteArray streamed = Rtf();
    ASSERT_GT(streamed.indexOf("{\\fonttbl"), 16 * 1024);
    EXPECT_EQ(inPlace(), streamed);
}

// Nothing reaches the target before the whole body is built.
TEST_F(RtfExport, AnErrorInTheWalkWritesNothingAndRestoresTheGrid)
{
    table->First();
    table->Next();
    grid->OnGetCellParams = [](TObject*, TColumnEh* c, TFont*, TColor&, TGridDrawState) {
        if (c->Field()->DataSet()->RecNo() == 3)
            throw Exception(QStringLiteral("boom"));
    };
    TBytesStream s;
    EXPECT_THROW(ExportGridToStream(MakeExporter<TDBGridEhExportAsRTF>, grid, &s, true), Exception);
    EXPECT_EQ(s.Size(), 0);
    EXPECT_EQ(table->FieldByName(QStringLiteral("Code"))->AsInteger(), 2);
    EXPECT_FALSE(table->ControlsDisabled());
}

}  // namespace
