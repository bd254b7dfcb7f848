// Printing a data grid to the PDF printer and reading the file back with poppler's tools.
#include "components/output/DBGridEhImpExp.h"
#include "components/output/PdfReadBack.h"
#include "components/output/PrintMeasuring.h"
#include "components/output/PrnDbgeh.h"
#include "components/output/PrntsEh.h"
#include "components/output/PrvFrmEh.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Metafiles.h"
#include "platform/winapi/Devices.h"
#include "platform/rtl/Guards.h"
#include "support/DBGridFixtures.h"
#include "support/ErrorCapture.h"
#include "support/FileSizeLimit.h"
#include "support/GroupedGrid.h"
#include "support/PageDroppingPrinter.h"
#include "support/QStringPrint.h"
#include "support/ResolutionPrinter.h"
#include "support/WidgetInput.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>

using namespace testsupport;
using namespace pdfreadback;

namespace {

class GridPrint : public DBGridOverMemTable {
public:
    QTemporaryDir dir;
    std::unique_ptr<TPrintDBGridEh> prn = CreateUnique<TPrintDBGridEh>(nullptr);

    // Grouped by a "Kind" column shown for it, groups open, each group's footer summing "Sum".
    void GroupByKindWithSumFooters()
    {
        grid->Columns()->Add()->SetFieldName(QStringLiteral("Kind"));
        TDBGridEhDataGroupsEh* groups = grid->DataGrouping();
        groups->SetDefaultStateExpanded(true);
        TGridDataGroupFooterEh* footer = groups->Footers()->Add();
        footer->SetVisible(true);
        auto* level = static_cast<TDBGridEhDataGroupLevelEh*>(groups->GroupLevels()->Add());
        level->SetColumn(grid->FindFieldColumn(QStringLiteral("Kind")));
        groups->SetActive(true);
        TColumnEh* sum = grid->FindFieldColumn(QStringLiteral("Sum"));
        footer->ColumnItems()->Items(footer->ColumnItems()->ItemIndexByColumn(sum))->SetValueType(gfvSumEh);
    }

    void SetUp() override
    {
        DBGridOverMemTable::SetUp();
        if (!HaveTools())
            GTEST_SKIP() << "pdfinfo/pdftotext are not installed";
        prn->SetDBGridEh(grid);
        grid->Columns()->Clear();
        for (const char* f : {"Code", "Name", "Sum"}) {
            TColumnEh* c = grid->Columns()->Add();
            c->SetFieldName(QString::fromLatin1(f));
        }
    }
    // Prints through the current printer, made the PDF printer meanwhile.
    QString PrintToPdf(const QString& name = QStringLiteral("grid.pdf"))
    {
        const QString file = dir.filePath(name);
        auto pdf = PdfPrinter(file);
        TPrinter* before = SetPrinter(pdf.get());
        auto restore = Finally([before] { SetPrinter(before); });
        prn->Print();
        return file;
    }
    void AddRows(int n)
    {
        for (int i = 0; i < n; ++i)
            AddDBGridRow(table, 100 + i, QStringLiteral("Строка %1").arg(100 + i), Variant(1.0), QStringLiteral("C"));
        table->First();
    }
};

TEST_F(GridPrint, TitlesCellsAndTheDocumentTitleReachThePdf)
{
    grid->Columns()->Items(1)->Title()->SetCaption(QStringLiteral("Наименование"));
    prn->Title()->Add(QStringLiteral("Сверка за март"));
    const QString file = PrintToPdf();
    ASSERT_EQ(PageCount(file), 1);
    EXPECT_EQ(Title(file), QStringLiteral("Табличная информация"));
    const QString page = PagesText(file).value(0);
    for (const char* s : {"Сверка за март", "Наименование", "Альфа", "Гамма", "10,5"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(s))) << s << "\n" << page.toStdString();
}

TEST_F(GridPrint, RowsBreakOverPagesAndEveryPageRepeatsTitlesAndCountsItsPages)
{
    AddRows(300);
    prn->PageHeader()->CenterText()->Add(QStringLiteral("Лист &[Page] из &[PAGES]"));
    prn->PageFooter()->RightText()->Add(QStringLiteral("&&[Page]"));
    prn->PageHeader()->SetLineType(pcltSingleLine);
    const QString file = PrintToPdf();
    const int pages = PageCount(file);
    ASSERT_GT(pages, 1);
    const QStringList text = PagesText(file);
    ASSERT_EQ(text.size(), pages);
    for (int i = 0; i < pages; ++i) {
        EXPECT_TRUE(text[i].contains(QStringLiteral("Лист %1 из %2").arg(i + 1).arg(pages))) << i;
        EXPECT_TRUE(text[i].contains(QStringLiteral("&&[Page]"))) << i;
        EXPECT_TRUE(text[i].contains(QStringLiteral("Name"))) << i;
    }
    EXPECT_TRUE(text.back().contains(QStringLiteral("Строка 399")));
    // No row is printed twice or lost at a page break.
    EXPECT_EQ(text.join(QString()).count(QStringLiteral("Строка 2")), 100);
}

// The right and bottom edges of what a page holds, in inches.
QPointF InkEdgesInInches(const TMetafile& Page, int Ppi)
{
    const QImage img = Page.ToImage();
    int right = 0, bottom = 0;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(line[x]) > 0 && qGray(line[x]) < 160) {
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    }
    return QPointF(double(right) / Ppi, double(bottom) / Ppi);
}

// A printer coarser than the screen draws the grid as large as a fine one does, the size it
// has on the screen: it is not enlarged to whole printer dots per screen pixel, which would
// push columns and rows off the page.
TEST_F(GridPrint, ACoarsePrinterDrawsTheGridAsLargeAsAFineOne)
{
    for (int i = 0; i < 3; ++i)
        grid->Columns()->Items(i)->SetWidth(150);
    TResolutionPrinter coarse(72), fine(288);
    prn->PrintTo(&coarse);
    prn->PrintTo(&fine);
    const QPointF a = InkEdgesInInches(coarse.FirstPage, 72), b = InkEdgesInInches(fine.FirstPage, 288);
    ASSERT_GT(b.x(), 1.0);
    EXPECT_NEAR(a.x(), b.x(), b.x() * 0.05) << "the grid across: " << a.x() << " in against " << b.x() << " in";
    EXPECT_NEAR(a.y(), b.y(), b.y() * 0.1) << "the grid down: " << a.y() << " in against " << b.y() << " in";
    // Both as wide as on the screen, right of the 2 cm margin.
    const int screen = grid->Canvas()->Font()->PixelsPerInch > 0 ? grid->Canvas()->Font()->PixelsPerInch : 96;
    EXPECT_NEAR(b.x(), 2 / 2.54 + 3 * 151 / double(screen), 0.1);
}

// The texts a print draws on a 600-dot printer, with their rectangles.
struct TTextTops {
    QStringList Calls;
    // The left or top of the first text drawn reading Text, in printer dots; -1 when none is.
    int Left(const QString& Text) const { return Edge(Text, 0); }
    int Top(const QString& Text) const { return Edge(Text, 1); }
    int Edge(const QString& Text, int Index) const
    {
        const QString start = QStringLiteral("DrawText(") + Text + u';';
        for (const QString& c : Calls)
            if (c.startsWith(start))
                return c.mid(start.size()).section(u',', Index, Index).toInt();
        return -1;
    }
};
TTextTops DrawnTexts(TPrintDBGridEh* Print, TResolutionPrinter* Printer = nullptr)
{
    TResolutionPrinter own(600);
    TResolutionPrinter* printer = Printer ? Printer : &own;
    TTextTops tops;
    printer->Recorder = [&tops](const QString& Call) { tops.Calls << Call; };
    Print->PrintTo(printer);
    printer->Recorder = nullptr;
    return tops;
}

// A title height and title lines of the grid make its printed titles that high, as on the screen:
// the title height at the printer's scale, the lines of the tallest title font, its leading and a
// cell margin, and a little more under row lines. A caption that needs more keeps its lines.
TEST_F(GridPrint, TheGridsTitleHeightAndTitleLinesGiveThePrintedTitlesTheirHeight)
{
    // 600 dots an inch against the screen's 96: 6.25 dots a pixel, a cell margin of 12 (6 when
    // flat), 6 more under row lines (3 when flat).
    const int screen = grid->Canvas()->Font()->PixelsPerInch > 0 ? grid->Canvas()->Font()->PixelsPerInch : 96;
    ASSERT_EQ(screen, 96);
    auto titleHeight = [&](const QString& Caption = QStringLiteral("Code")) {
        const TTextTops tops = DrawnTexts(prn.get());
        return tops.Top(QStringLiteral("1")) - tops.Top(Caption);
    };
    // A line of the title font: a row of the grid's (the same) font is a line and two margins.
    const TTextTops plain = DrawnTexts(prn.get());
    const int line = plain.Top(QStringLiteral("2")) - plain.Top(QStringLiteral("1")) - 24;
    ASSERT_GT(line, 40);
    EXPECT_EQ(titleHeight(), line + 24);

    struct Case {
        const char* What;
        int Height, Lines;
        bool Flat, RowLines;
        int Expected;   // the font's leading is 0
    };
    const Case cases[] = {
        {"height", 40, 0, false, true, 250 + 12 + 6},
        {"lines", 0, 3, false, true, 3 * line + 12 + 6},
        {"both, flat", 20, 2, true, true, 125 + 2 * line + 6 + 3},
        {"without row lines", 0, 3, false, false, 3 * line + 12},
        {"below a line", 1, 0, false, true, line + 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        grid->SetTitleHeight(c.Height);
        grid->SetTitleLines(c.Lines);
        grid->SetFlat(c.Flat);
        grid->SetOptions(c.RowLines ? grid->Options() | TDBGridOptions{dgRowLines} : grid->Options().Exclude(dgRowLines));
        EXPECT_EQ(titleHeight(), c.Expected);
    }

    // Two lines asked for, a caption of three at its column's width: the caption keeps them.
    grid->SetFlat(false);
    grid->SetOptions(grid->Options() | TDBGridOptions{dgRowLines});
    grid->SetTitleHeight(0);
    grid->SetTitleLines(2);
    grid->Columns()->Items(0)->SetWidth(40);
    grid->Columns()->Items(0)->Title()->SetCaption(QStringLiteral("Code Code Code"));
    EXPECT_EQ(titleHeight(QStringLiteral("Code Code Code")), 3 * line + 24);
}

// A table shown as a tree prints its first column's texts indented by their level, the tree's
// lines and boxes before them, as the grid draws them; the column's optimal width makes room.
TEST_F(GridPrint, ATreePrintsItsLevelsWithTheirLinesAndBoxes)
{
    auto* tree = Create<TMemTableEh>(form.get());
    tree->FieldDefs()->Add(QStringLiteral("Id"), ftInteger);
    tree->FieldDefs()->Add(QStringLiteral("ParentId"), ftInteger);
    tree->FieldDefs()->Add(QStringLiteral("Name"), ftString, 20);
    tree->CreateDataSet();
    // a -> b -> c;  a -> d;  e
    const std::pair<int, Variant> rows[] = {{1, Variant::Null()}, {2, Variant(1)}, {3, Variant(2)}, {4, Variant(1)},
                                            {5, Variant::Null()}};
    const char* names[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i)
        tree->AppendRecord({Variant(rows[i].first), rows[i].second, Variant(QString::fromLatin1(names[i]))});
    tree->TreeList()->SetKeyFieldName(QStringLiteral("Id"));
    tree->TreeList()->SetRefParentFieldName(QStringLiteral("ParentId"));
    tree->TreeList()->SetDefaultNodeExpanded(true);
    tree->TreeList()->SetActive(true);
    grid->Columns()->Clear();
    grid->Columns()->Add()->SetFieldName(QStringLiteral("Name"));
    grid->Columns()->Add()->SetFieldName(QStringLiteral("Id"));
    Bind(tree);
    tree->First();
    ASSERT_TRUE(grid->HasIntMemTable());

    auto left = [](const TTextTops& Tops, const char* Text) { return Tops.Left(QLatin1String(Text)); };
    for (bool optimal : {false, true}) {
        SCOPED_TRACE(optimal);
        prn->SetOptions(optimal ? TPrintDBGridEhOptions{pghOptimalColWidths} : TPrintDBGridEhOptions{});
        TResolutionPrinter printer(600);
        const TTextTops tops = DrawnTexts(prn.get(), &printer);
        // 18 screen pixels a level: 112 dots at 600 dots an inch.
        const int a = left(tops, "a");
        ASSERT_GT(a, 0);
        EXPECT_EQ(left(tops, "b") - a, 112);
        EXPECT_EQ(left(tops, "c") - a, 224);
        EXPECT_EQ(left(tops, "d") - a, 112);
        EXPECT_EQ(left(tops, "e"), a);
        // The second column starts past the widest indented text.
        if (optimal) {
            const int id = left(tops, "1");
            EXPECT_GT(id, left(tops, "c") + 50);
        }
        // Ink of the boxes and lines left of "b" and "c", none left of "a"'s box.
        const QImage page = printer.FirstPage.ToImage();
        auto ink = [&](int Top, int From, int To) {
            int n = 0;
            for (int y = Top; y < Top + 60; ++y)
                for (int x = From; x < To; ++x)
                    n += qAlpha(page.pixel(x, y)) > 0 && qGray(page.pixel(x, y)) < 200;
            return n;
        };
        EXPECT_GT(ink(tops.Top(QStringLiteral("a")), a - 112 - 12, a - 12), 50);
        EXPECT_GT(ink(tops.Top(QStringLiteral("c")), a - 12, a + 224 - 12), 50);
    }
}

// A grouped grid prints each record's first cell after the indent of its groups, a line at
// each level's edge, and each group row's expand box with its text after it, as the grid draws
// them: the records stand under their group's text.
TEST_F(GridPrint, AGroupedGridPrintsItsRecordsIndentedUnderTheirGroupsBoxes)
{
    grid->Columns()->Add()->SetFieldName(QStringLiteral("Kind"));
    GroupRowsBy(grid, grid->FindFieldColumn(QStringLiteral("Kind")));
    PumpDBGrid();
    auto left = [](const TTextTops& Tops, const char* Text) { return Tops.Left(QString::fromUtf8(Text)); };
    for (const int levels : {1, 2}) {
        SCOPED_TRACE(levels);
        if (levels == 2) {
            auto* level = static_cast<TDBGridEhDataGroupLevelEh*>(grid->DataGrouping()->GroupLevels()->Add());
            level->SetColumn(grid->FindFieldColumn(QStringLiteral("Sum")));
            PumpDBGrid();
        }
        ASSERT_EQ(grid->ExtraFirstColumnWidth(), 18 * levels);
        TResolutionPrinter printer(600);
        const TTextTops tops = DrawnTexts(prn.get(), &printer);
        // 18 screen pixels a level: 112 dots at 600 dots an inch.
        const int title = left(tops, "Code");
        ASSERT_GT(title, 0);
        EXPECT_EQ(left(tops, "1") - title, 112 * levels);
        EXPECT_EQ(left(tops, "3") - title, 112 * levels);
        EXPECT_EQ(left(tops, "Kind: A (2)") - title, 112);
        if (levels == 2) {
            EXPECT_EQ(left(tops, "Sum: 20 (1)") - title, 224);
        }

        // A line down the record's row at each level's edge; the expand box's ink in the group row.
        const QImage page = printer.FirstPage.ToImage();
        const int x0 = title - 12;
        auto dark = [&](int X, int Y) { return qAlpha(page.pixel(X, Y)) > 0 && qGray(page.pixel(X, Y)) < 200; };
        auto column = [&](int X, const char* Row) {
            const int top = tops.Top(QString::fromUtf8(Row));
            int n = 0;
            for (int y = top; y < top + 40; ++y)
                for (int x = X - 3; x <= X + 3; ++x)
                    n += dark(x, y);
            return n;
        };
        for (int l = 1; l <= levels; ++l)
            EXPECT_GE(column(x0 + 112 * l, "1"), 30) << "level " << l;
        const int groupTop = tops.Top(QStringLiteral("Kind: A (2)"));
        int box = 0;
        for (int y = groupTop; y < groupTop + 60; ++y)
            for (int x = x0 + 12; x < x0 + 100; ++x)
                box += dark(x, y);
        EXPECT_GT(box, 50);
        // No line under the outer level between records of one group: it goes on below them.
        int across = 0;
        for (int y = tops.Top(QStringLiteral("3")); y < tops.Top(QStringLiteral("1")) + 20; ++y)
            for (int x = x0 + 12; x < x0 + 100; ++x)
                across += dark(x, y);
        EXPECT_EQ(across, 0);
    }
}

// A grid twice as wide as the page, fitted to it, prints its rows and titles half as high too,
// a row height and a title height of its own included.
TEST_F(GridPrint, AGridFittedToThePageShrinksItsRowAndTitleHeightsWithIt)
{
    grid->SetRowHeight(40);
    grid->SetTitleHeight(40);
    // 600 dots an inch, A4 less 2 cm a side: 4016 dots across, some 642 screen pixels.
    for (int i = 0; i < 3; ++i)
        grid->Columns()->Items(i)->SetWidth(427);
    const TTextTops full = DrawnTexts(prn.get());
    EXPECT_EQ(full.Top(QStringLiteral("2")) - full.Top(QStringLiteral("1")), 250);
    prn->SetOptions({pghFitGridToPageWidth});
    const TTextTops fitted = DrawnTexts(prn.get());
    // Fitted by 4016 / (3 x 428 x 6.25 + 6), a little under a half.
    EXPECT_NEAR(fitted.Top(QStringLiteral("2")) - fitted.Top(QStringLiteral("1")), 125, 2);
    EXPECT_NEAR(fitted.Top(QStringLiteral("1")) - fitted.Top(QStringLiteral("Code")), 125 + 6 + 3, 2);
}

TEST_F(GridPrint, FooterSumsCountThePrintedRows)
{
    grid->SetFooterRowCount(1);
    grid->Columns()->Items(2)->Footer()->SetValueType(fvtSum);
    grid->Columns()->Items(0)->Footer()->SetValueType(fvtCount);
    // The footer's own cells: the sum, and on its line under the codes the count of rows.
    const std::vector<TWordBox> words = Words(PrintToPdf());
    auto find = [&](const QString& text) {
        auto it = std::find_if(words.begin(), words.end(), [&](const TWordBox& w) { return w.Text == text; });
        return it == words.end() ? nullptr : &*it;
    };
    const TWordBox* sum = find(QStringLiteral("30,5"));
    const TWordBox* firstCode = find(QStringLiteral("1"));
    ASSERT_NE(sum, nullptr);
    ASSERT_NE(firstCode, nullptr);
    const auto count = std::find_if(words.begin(), words.end(), [&](const TWordBox& w) {
        return w.Text == QStringLiteral("3") && std::abs(w.YMin - sum->YMin) < 1 && w.XMin < firstCode->XMax + 1 &&
               w.XMax > firstCode->XMin - 1;
    });
    EXPECT_NE(count, words.end()) << "no count under the codes on the footer's line";
}

// The screen, the export and the print show one text for a footer total: the sum list's
// fixed-point total (rounded on the running total, ties to even: 1 + 312.5 gives 314, not the
// 313 of values rounded one by one) formatted by the summed field's type and format.
TEST_F(GridPrint, TheScreenTheExportAndThePrintShowOneFooterTotal)
{
    const double values[] = {0.0001, 0.03125};
    table->First();
    for (double v : values) {
        table->Edit();
        table->FieldByName(QStringLiteral("Sum"))->SetAsFloat(v);
        table->Post();
        table->Next();
    }
    table->First();
    static_cast<TFloatField*>(table->FieldByName(QStringLiteral("Sum")))->SetDisplayFormat(QStringLiteral("0.0000"));
    grid->SetFooterRowCount(1);
    grid->Columns()->Items(1)->Footer()->SetValueType(fvtCount);
    grid->Columns()->Items(2)->Footer()->SetValueType(fvtSum);
    grid->SumList()->SetActive(true);

    QString screenSum, screenCount;
    grid->GetFooterValue(0, grid->Columns()->Items(2), screenSum);
    grid->GetFooterValue(0, grid->Columns()->Items(1), screenCount);
    EXPECT_EQ(screenSum, QStringLiteral("0,0314"));
    EXPECT_EQ(screenCount, QStringLiteral("3"));

    TBytesStream text;
    ExportGridToStream(MakeExporter<TDBGridEhExportAsText>, grid, &text, true);
    const QStringList exported = CP1251ToUnicode(text.Bytes()).split(QStringLiteral("\r\n")).last().split(u'\t');
    EXPECT_EQ(exported, (QStringList{QString(), screenCount, screenSum}));

    const QString page = PagesText(PrintToPdf()).value(0);
    EXPECT_TRUE(page.contains(screenSum)) << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("0,03135"))) << page.toStdString();
}

// A field value footer shows the current record's value: the text and CSV exports and the
// print write the screen's text, not that of the record their walk passed last.
TEST_F(GridPrint, AFieldValueFooterIsWrittenAndPrintedAsTheScreenShowsIt)
{
    grid->SetFooterRowCount(1);
    grid->Columns()->Items(2)->SetWidth(200);
    TColumnFooterEh* footer = grid->Columns()->Items(2)->Footer();
    footer->SetValueType(fvtFieldValue);
    footer->SetFieldName(QStringLiteral("Sum"));
    footer->SetDisplayFormat(QStringLiteral("0.00' за строку'"));
    ASSERT_TRUE(table->Locate(QStringLiteral("Code"), Variant(2), {}));
    QString screen;
    grid->GetFooterValue(0, grid->Columns()->Items(2), screen);
    ASSERT_EQ(screen, QStringLiteral("20,00 за строку"));

    auto lastLine = [this](TDBGridEhExportClass Class) {
        TBytesStream out;
        ExportGridToStream(Class, grid, &out, true);
        return CP1251ToUnicode(out.Bytes()).split(QStringLiteral("\r\n")).last();
    };
    EXPECT_EQ(lastLine(MakeExporter<TDBGridEhExportAsText>), QStringLiteral("\t\t") + screen);
    EXPECT_EQ(lastLine(MakeExporter<TDBGridEhExportAsCSV>), QStringLiteral("\"\";\"\";\"") + screen + u'"');
    const QString page = PagesText(PrintToPdf()).value(0);
    EXPECT_TRUE(page.contains(screen)) << page.toStdString();
    EXPECT_EQ(table->FieldByName(QStringLiteral("Code"))->AsInteger(), 2);
}

// A sum footer over a column of texts stops neither the export nor the print: it adds the
// numbers the texts spell, as the screen's does, and has no text of its own.
TEST_F(GridPrint, ASumOverTextsStopsNeitherTheExportNorThePrint)
{
    table->First();
    for (const char* kind : {"12,5", "7.5"}) {
        table->Edit();
        table->FieldByName(QStringLiteral("Kind"))->SetAsString(QString::fromLatin1(kind));
        table->Post();
        table->Next();
    }
    table->First();
    grid->Columns()->Add()->SetFieldName(QStringLiteral("Kind"));
    grid->SetFooterRowCount(1);
    grid->Columns()->Items(3)->Footer()->SetValueType(fvtSum);
    grid->Columns()->Items(2)->Footer()->SetValueType(fvtSum);

    TBytesStream text;
    ASSERT_NO_THROW(ExportGridToStream(MakeExporter<TDBGridEhExportAsText>, grid, &text, true));
    EXPECT_EQ(CP1251ToUnicode(text.Bytes()).split(QStringLiteral("\r\n")).last(), QStringLiteral("\t\t30,5\t"));
    TDBGridEhExportAsXLS sheet;
    sheet.SetDBGridEh(grid);
    TBytesStream xls;
    ASSERT_NO_THROW(sheet.ExportToStream(&xls, true));
    EXPECT_EQ(sheet.FooterValue(0, 3), Currency::FromInt(20));
    EXPECT_EQ(sheet.FooterValue(0, 2), Currency::FromDouble(30.5));

    const QString file = PrintToPdf();
    ASSERT_EQ(PageCount(file), 1);
    EXPECT_TRUE(PagesText(file).value(0).contains(QStringLiteral("30,5")));
}

// A selection prints only what it selects, and the footer sums only the printed rows.
TEST_F(GridPrint, ASelectionPrintsOnlyWhatItSelects)
{
    grid->SetFooterRowCount(1);
    grid->Columns()->Items(2)->Footer()->SetValueType(fvtSum);
    TDBGridEhSelection* sel = grid->Selection();
    auto markOf = [&](int Row) {
        table->First();
        table->MoveBy(Row);
        return table->GetBookmark();
    };
    const struct {
        const char* What;
        std::function<void()> Select;
        QStringList Shown, Hidden;
    } cases[] = {
        {"rows",
         [&] {
             for (int row : {0, 2}) {
                 markOf(row);
                 grid->SelectedRows()->SetCurrentRowSelected(true);
             }
         },
         {"Code", "Sum", "Альфа", "Гамма"},
         {"Бета", "30,5"}},
        {"columns", [&] { sel->Columns()->InvertSelect(grid->Columns()->Items(1)); },
         {"Name", "Альфа", "Бета", "Гамма"},
         {"Code", "Sum", "10,5"}},
        {"a block",
         [&] {
             sel->Rect()->Select(1, markOf(1), false);
             sel->Rect()->Select(2, markOf(2), true);
         },
         {"Name", "Sum", "Бета", "Гамма"},
         {"Code", "Альфа", "10,5", "30,5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        sel->Clear();
        c.Select();
        table->First();
        const QString page = PagesText(PrintToPdf()).value(0);
        for (const QString& s : c.Shown)
            EXPECT_TRUE(page.contains(s)) << s.toStdString() << "\n" << page.toStdString();
        for (const QString& s : c.Hidden)
            EXPECT_FALSE(page.contains(s)) << s.toStdString() << "\n" << page.toStdString();
    }
    // The block's footer is the sum of its rows: 20 and null.
    EXPECT_EQ(PagesText(PrintToPdf()).value(0).count(QStringLiteral("20")), 2);
}

TEST_F(GridPrint, AWideGridSplitsIntoBandsUnlessFittedToThePageWidth)
{
    for (int i = 0; i < grid->Columns()->Count(); ++i)
        grid->Columns()->Items(i)->SetWidth(400);
    const QString banded = PrintToPdf(QStringLiteral("banded.pdf"));
    const QStringList bands = PagesText(banded);
    ASSERT_EQ(PageCount(banded), 3);
    EXPECT_TRUE(bands[0].contains(QStringLiteral("Code")) && !bands[0].contains(QStringLiteral("Альфа")));
    EXPECT_TRUE(bands[1].contains(QStringLiteral("Альфа")));
    EXPECT_TRUE(bands[2].contains(QStringLiteral("10,5")));

    prn->SetOptions(TPrintDBGridEhOptions{pghFitGridToPageWidth});
    const QString fitted = PrintToPdf(QStringLiteral("fitted.pdf"));
    ASSERT_EQ(PageCount(fitted), 1);
    const QString page = PagesText(fitted).value(0);
    EXPECT_TRUE(page.contains(QStringLiteral("Альфа")) && page.contains(QStringLiteral("10,5"))) << page.toStdString();

    prn->SetOptions(TPrintDBGridEhOptions{pghFitGridToPageWidth, pghFitingByColWidths});
    EXPECT_EQ(PageCount(PrintToPdf(QStringLiteral("narrowed.pdf"))), 1);
}

TEST_F(GridPrint, GroupRowsAndGroupFootersPrintAndTheTotalsCountDataRowsOnly)
{
    AddRows(200);   // kind "C": a group that runs over several pages
    GroupByKindWithSumFooters();
    grid->SetFooterRowCount(1);
    grid->Columns()->Items(0)->Footer()->SetValueType(fvtCount);
    PumpDBGrid();

    const QString file = PrintToPdf();
    const QStringList pages = PagesText(file);
    ASSERT_GT(pages.size(), 1);
    const QString all = pages.join(QString());
    for (const char* s : {"Kind: A (2)", "Kind: B (1)", "Kind: C (200)", "Строка 299", "Гамма"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(s))) << s;
    // Group sums: 10,5 for A, 20 for B, 200 for C; the grid's count is of the 203 records only.
    EXPECT_TRUE(pages.back().contains(QStringLiteral("200"))) << pages.back().toStdString();
    EXPECT_TRUE(pages.back().contains(QStringLiteral("203"))) << pages.back().toStdString();
    // The whole data's group footer prints its total ahead of the grid's own footer.
    const int total = pages.back().indexOf(QStringLiteral("230,5"));
    EXPECT_GE(total, 0) << pages.back().toStdString();
    EXPECT_LT(total, pages.back().lastIndexOf(QStringLiteral("203")));
    EXPECT_EQ(all.count(QStringLiteral("Строка ")), 200);
}

// Folded groups print as their group rows only, yet their records stay in the grid's totals: the
// printed footer shows the screen's sum and count, not those of the records that print.
TEST_F(GridPrint, AGroupedGridsFooterTotalsCoverTheRecordsOfFoldedGroupsAsOnTheScreen)
{
    GroupByKindWithSumFooters();
    grid->SetFooterRowCount(1);
    grid->SumList()->SetActive(true);
    grid->Columns()->Items(0)->Footer()->SetValueType(fvtCount);
    grid->Columns()->Items(2)->Footer()->SetValueType(fvtSum);
    grid->DataGrouping()->GroupLevels()->Items(0)->CollapseNodes();
    PumpDBGrid();
    QString count, sum;
    grid->GetFooterValue(0, grid->Columns()->Items(0), count);
    grid->GetFooterValue(0, grid->Columns()->Items(2), sum);
    ASSERT_EQ(QStringList({count, sum}), QStringList({"3", "30,5"}));
    // The texts of the lowest line drawn: the grid's footer.
    const TTextTops drawn = DrawnTexts(prn.get());
    QStringList bottom;
    int lowest = -1;
    for (const QString& call : drawn.Calls) {
        if (!call.startsWith(QStringLiteral("DrawText(")))
            continue;
        const int at = int(call.indexOf(u';'));
        const QString text = call.mid(9, at - 9);
        const int top = call.mid(at + 1).section(u',', 1, 1).toInt();
        if (top > lowest)
            bottom.clear(), lowest = top;
        if (top == lowest && !text.isEmpty())
            bottom << text;
    }
    bottom.sort();
    EXPECT_EQ(bottom, QStringList({"3", "30,5"}));
}

// A record left in edit that its post hides (a tick under a filter of unticked rows): the print
// posts it first, so its group's count, the group rows after it and every total are of the
// rows printed.
TEST_F(GridPrint, AnEditThatItsPostHidesLeavesNoTraceInTheGroupsOrTotals)
{
    GroupByKindWithSumFooters();
    grid->SetFooterRowCount(1);
    grid->Columns()->Items(0)->Footer()->SetValueType(fvtCount);
    grid->Columns()->Items(2)->Footer()->SetValueType(fvtSum);
    table->SetFilter(QStringLiteral("Code < 100"));
    table->SetFiltered(true);
    AddDBGridRow(table, 4, QStringLiteral("Дельта"), Variant(7.25), QStringLiteral("B"));
    PumpDBGrid();
    // Альфа, first of group A, still in edit.
    ASSERT_TRUE(table->Locate(QStringLiteral("Code"), Variant(1), {}));
    table->Edit();
    table->FieldByName(QStringLiteral("Code"))->SetAsInteger(101);

    const QString page = PagesText(PrintToPdf()).value(0).simplified();
    EXPECT_EQ(table->State(), dsBrowse);
    // Each group row over its own records; A's footer sums Гамма's null, B's 27,25, and so do
    // the whole data's footer and the grid's; the count is of the three rows printed.
    EXPECT_TRUE(page.endsWith(QStringLiteral(
        "Kind: A (1) 3 Гамма A Kind: B (2) 2 Бета 20 B 4 Дельта 7,25 B 27,25 27,25 3 27,25")))
        << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("Альфа"))) << page.toStdString();
}

// Альфа and Гамма of kind A stand together on screen, Бета of B between them in the table.
TEST_F(GridPrint, ABlockOfAGroupedGridPrintsTheRecordsItShows)
{
    grid->Columns()->Add()->SetFieldName(QStringLiteral("Kind"));
    GroupRowsBy(grid, grid->FindFieldColumn(QStringLiteral("Kind")));
    PumpDBGrid();
    grid->Selection()->Rect()->Select(1, BookmarkWhere(table, QStringLiteral("Code"), Variant(1)), false);
    grid->Selection()->Rect()->Select(1, BookmarkWhere(table, QStringLiteral("Code"), Variant(3)), true);
    const QString page = PagesText(PrintToPdf()).value(0);
    EXPECT_TRUE(page.contains(QStringLiteral("Альфа")) && page.contains(QStringLiteral("Гамма"))) << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("Бета"))) << page.toStdString();
}

TEST_F(GridPrint, HiddenDuplicatesStillShowOnTheFirstRowOfEveryPage)
{
    grid->Columns()->Clear();
    grid->Columns()->Add()->SetFieldName(QStringLiteral("Kind"));
    grid->Columns()->Add()->SetFieldName(QStringLiteral("Name"));
    grid->Columns()->Items(0)->SetHideDuplicates(true);
    table->Last();
    for (int i = 0; i < 300; ++i)
        AddDBGridRow(table, 1000 + i, QStringLiteral("Строка %1").arg(i), Variant(1.0), QStringLiteral("Итог"));
    table->First();
    const QStringList pages = PagesText(PrintToPdf());
    ASSERT_GT(pages.size(), 1);
    for (const QString& page : pages)
        EXPECT_EQ(page.count(QStringLiteral("Итог")), 1) << page.toStdString();
}

TEST_F(GridPrint, ANarrowColumnsTitleWrapsOverSeveralLines)
{
    TColumnEh* name = grid->Columns()->Items(1);
    name->Title()->SetCaption(QStringLiteral("Сумма НДС по книге покупок"));
    name->SetWidth(60);
    const QString page = PagesText(PrintToPdf()).value(0);
    EXPECT_FALSE(page.contains(QStringLiteral("Сумма НДС по книге покупок")));
    for (const char* w : {"Сумма", "книге", "покупок"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(w))) << w << "\n" << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Альфа")));
}

TEST_F(GridPrint, LongCellTextsWrapWithRowAutoStretch)
{
    table->First();
    table->Edit();
    table->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("один два три четыре пять шесть"));
    table->Post();
    table->First();
    grid->Columns()->Items(1)->SetWidth(40);
    prn->SetOptions(TPrintDBGridEhOptions{pghRowAutoStretch});
    const QString page = PagesText(PrintToPdf()).value(0);
    EXPECT_TRUE(page.contains(QStringLiteral("шесть")));
    EXPECT_FALSE(page.contains(QStringLiteral("один два три четыре пять шесть")));
}

TEST_F(GridPrint, TheCurrentRecordComesBackAndAClosedDatasetPrintsNothing)
{
    table->RecNo();
    table->Last();
    const Variant code = table->FieldByName(QStringLiteral("Code"))->Value();
    int before = 0, after = 0;
    prn->OnBeforePrint = [&](TObject*) { ++before; };
    prn->OnAfterPrint = [&](TObject*) { ++after; };
    PrintToPdf();
    EXPECT_EQ(table->FieldByName(QStringLiteral("Code"))->Value(), code);
    EXPECT_FALSE(table->ControlsDisabled());
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);

    table->Close();
    const QString file = PrintToPdf(QStringLiteral("closed.pdf"));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
}

TEST_F(GridPrint, MarginsLargerThanThePaperAreAnErrorWithNoFileLeft)
{
    prn->Page()->SetLeftMargin(Currency::FromInt(30));
    int after = 0;
    prn->OnAfterPrint = [&](TObject*) { ++after; };
    const QString file = dir.filePath(QStringLiteral("bad.pdf"));
    EXPECT_THROW(
        {
            auto pdf = PdfPrinter(file);
            TPrinter* prev = SetPrinter(pdf.get());
            auto restore = Finally([prev] { SetPrinter(prev); });
            prn->Print();
        },
        EPrintLayoutEh);
    EXPECT_EQ(after, 0);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(table->ControlsDisabled());
}

TEST_F(GridPrint, AStoppedJobEndsAtTheNextPageAndGivesTheGridBack)
{
    AddRows(500);
    table->MoveBy(7);
    const int code = table->FieldByName(QStringLiteral("Code"))->AsInteger();
    TPageDroppingPrinter full;
    prn->PrintTo(&full);
    ASSERT_GT(full.Pages, 3);

    TPageDroppingPrinter stopped;
    stopped.StopAfter = 2;
    int after = 0;
    prn->OnAfterPrint = [&](TObject*) { ++after; };
    prn->PrintTo(&stopped);
    EXPECT_EQ(stopped.Pages, 2);
    EXPECT_TRUE(stopped.Ended);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(table->FieldByName(QStringLiteral("Code"))->AsInteger(), code);
    EXPECT_FALSE(table->ControlsDisabled());
}

// A long print into the preview measures every row before its first page; meanwhile the
// window is up with the walk's progress, and its stop button ends the job before any page:
// the window says the print was stopped and has no page to show or print.
TEST_F(GridPrint, ThePreviewShowsTheWalkBeforeTheFirstPageAndItsStopEndsIt)
{
    AddRows(3000);
    table->MoveBy(11);
    const int code = table->FieldByName(QStringLiteral("Code"))->AsInteger();
    prn->SetOptions(TPrintDBGridEhOptions{pghFitGridToPageWidth, pghRowAutoStretch, pghOptimalColWidths});
    TPrinterPreview* rec = PrinterPreview();
    rec->PrivatePrinter()->SetPrinterIndex(rec->Printers()->IndexOf(TPrinter::PdfPrinterName()));
    TPreviewFormEh* form = PreviewForm();
    form->Hide();
    QString status;
    bool shown = false, stoppable = false;
    // Runs as soon as the job lets the window's messages through.
    QTimer::singleShot(0, [&] {
        status = form->stbMain->SimpleText();
        shown = form->Visible();
        stoppable = form->tbStop->Enabled();
        TToolButton* stop = form->tbStop;
        if (shown)
            LeftClick(form->tbrMain->Widget(),
                      QPoint(stop->Left() + stop->Width() / 2, stop->Top() + stop->Height() / 2));
    });
    prn->Preview();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(stoppable);
    EXPECT_TRUE(status.startsWith(QStringLiteral("Подбор ширины столбцов: "))) << status.toStdString();
    EXPECT_TRUE(rec->Aborted());
    EXPECT_FALSE(rec->Printing());
    EXPECT_EQ(form->stbMain->SimpleText(), QStringLiteral("Печать остановлена"));
    EXPECT_EQ(rec->PageCount(), 0);
    EXPECT_FALSE(form->tbtPrint->Enabled());
    EXPECT_FALSE(form->PreviewEh1->DrawPanel()->Visible());
    const QString file = dir.filePath(QStringLiteral("stopped.pdf"));
    rec->PrivatePrinter()->SetOutputFileName(file);
    rec->Print();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(table->FieldByName(QStringLiteral("Code"))->AsInteger(), code);
    EXPECT_FALSE(table->ControlsDisabled());

    // The next job shows its pages again.
    prn->SetOptions(TPrintDBGridEhOptions{});
    prn->Preview();
    EXPECT_GT(rec->PageCount(), 1);
    EXPECT_TRUE(form->PreviewEh1->DrawPanel()->Visible());
    EXPECT_TRUE(form->tbtPrint->Enabled());
    EXPECT_EQ(form->stbMain->SimpleText(), QStringLiteral("Страница 1 из %1").arg(rec->PageCount()));
    form->Hide();
}

// Printing over an earlier PDF without the preview when the disk fills up on the way: the
// print fails with the file's name and the earlier file stays whole, nothing left beside it.
TEST_F(GridPrint, APrintOverAnEarlierPdfOnAFullDiskKeepsIt)
{
    const QString file = PrintToPdf(QStringLiteral("Сверка.pdf"));
    QFile earlier(file);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    const QByteArray before = earlier.readAll();
    earlier.close();
    AddRows(400);
    const qint64 whole = QFileInfo(PrintToPdf(QStringLiteral("measure.pdf"))).size();
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("measure.pdf"))));
    // The disk fills up halfway, or only at the document's last byte.
    for (const qint64 room : {qint64(before.size() / 2), whole - 1}) {
        SCOPED_TRACE(room);
        QString error;
        {
            TFileSizeLimit full{rlim_t(room)};
            error = ErrorOf<EPrinter>([&] { PrintToPdf(QStringLiteral("Сверка.pdf")); });
        }
        EXPECT_TRUE(error.startsWith(QStringLiteral("Не удалось записать файл \"%1\"").arg(QDir::toNativeSeparators(file))))
            << error.toStdString();
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), before);
        earlier.close();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Сверка.pdf")});
        EXPECT_FALSE(table->ControlsDisabled());
    }
    EXPECT_EQ(PageCount(file), 1);
}

}  // namespace

namespace {

// Captions split by "|" print as a tree: the shared word once over its columns, each column
// its own rest, and no "|" on the page; the titles grow to hold both levels.
TEST_F(GridPrint, MultiLevelTitlesPrintTheSharedCaptionOnceOverItsColumns)
{
    grid->Columns()->Items(0)->Title()->SetCaption(QStringLiteral("ЭСЧФ|Номер"));
    grid->Columns()->Items(1)->Title()->SetCaption(QStringLiteral("ЭСЧФ|Покупатель"));
    grid->Columns()->Items(2)->Title()->SetCaption(QStringLiteral("Сумма"));
    grid->SetUseMultiTitle(true);
    const QString page = PagesText(PrintToPdf()).value(0);
    EXPECT_EQ(page.count(QStringLiteral("ЭСЧФ")), 1) << page.toStdString();
    for (const char* s : {"Номер", "Покупатель", "Сумма", "Альфа"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(s))) << s << "\n" << page.toStdString();
    EXPECT_FALSE(page.contains(u'|')) << page.toStdString();
    // The shared caption comes before the captions under it, which come before the data.
    EXPECT_LT(page.indexOf(QStringLiteral("ЭСЧФ")), page.indexOf(QStringLiteral("Номер")));
    EXPECT_LT(page.indexOf(QStringLiteral("Покупатель")), page.indexOf(QStringLiteral("Альфа")));

    // Without the tree the caption prints as written.
    grid->SetUseMultiTitle(false);
    const QString flat = PagesText(PrintToPdf(QStringLiteral("flat.pdf"))).value(0);
    EXPECT_EQ(flat.count(QStringLiteral("ЭСЧФ")), 2) << flat.toStdString();
    EXPECT_TRUE(flat.contains(u'|')) << flat.toStdString();
}

// A shared caption cut by a band edge goes on across the next page band; each column's own
// caption prints on its page.
TEST_F(GridPrint, AMultiLevelTitleCutByABandGoesOnOnTheNextPage)
{
    grid->Columns()->Items(0)->Title()->SetCaption(QStringLiteral("ЭСЧФ|Номер"));
    grid->Columns()->Items(1)->Title()->SetCaption(QStringLiteral("ЭСЧФ|Покупатель"));
    grid->Columns()->Items(2)->Title()->SetCaption(QStringLiteral("Сумма"));
    for (int i = 0; i < 3; ++i)
        grid->Columns()->Items(i)->SetWidth(500);
    grid->SetUseMultiTitle(true);
    const QString file = PrintToPdf();
    ASSERT_EQ(PageCount(file), 3);
    const QStringList pages = PagesText(file);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Номер")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Покупатель")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("Сумма")));
    EXPECT_FALSE(pages[2].contains(QStringLiteral("ЭСЧФ")));
}

// A check-box column prints boxes, not its values' texts.
TEST_F(GridPrint, ACheckBoxColumnPrintsBoxesInsteadOfItsTexts)
{
    TColumnEh* kind = grid->Columns()->Add();
    kind->SetFieldName(QStringLiteral("Kind"));
    kind->Title()->SetCaption(QStringLiteral("Да"));
    auto words = [](const QString& page) { return page.split(QRegularExpression(QStringLiteral("\\s+"))); };
    EXPECT_TRUE(words(PagesText(PrintToPdf(QStringLiteral("texts.pdf"))).value(0)).contains(QStringLiteral("B")));
    kind->KeyList()->Add(QStringLiteral("A"));
    kind->KeyList()->Add(QStringLiteral("B"));
    kind->SetCheckboxes(true);
    const QString page = PagesText(PrintToPdf()).value(0);
    EXPECT_TRUE(page.contains(QStringLiteral("Да")));
    EXPECT_TRUE(page.contains(QStringLiteral("Гамма")));
    EXPECT_FALSE(words(page).contains(QStringLiteral("A"))) << page.toStdString();
    EXPECT_FALSE(words(page).contains(QStringLiteral("B"))) << page.toStdString();
}

}  // namespace

namespace {

// A page as poppler draws it, at 72 dots per inch, so its pixels are the PDF's points.
QImage RenderPage(const QString& file, int page = 1)
{
    QTemporaryDir out;
    Run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"),
                                     QString::number(page), QStringLiteral("-l"), QString::number(page),
                                     QStringLiteral("-png"), QStringLiteral("-singlefile"), file,
                                     out.filePath(QStringLiteral("p"))});
    return QImage(out.filePath(QStringLiteral("p.png"))).convertToFormat(QImage::Format_RGB32);
}

// The pixels of a page close to a colour, and the box around them.
struct TSpot {
    int Count = 0;
    QRect Box;
};
TSpot Spot(const QImage& Page, QRgb Color)
{
    TSpot s;
    for (int y = 0; y < Page.height(); ++y)
        for (int x = 0; x < Page.width(); ++x) {
            const QRgb p = Page.pixel(x, y);
            if (std::abs(qRed(p) - qRed(Color)) < 40 && std::abs(qGreen(p) - qGreen(Color)) < 40
                && std::abs(qBlue(p) - qBlue(Color)) < 40) {
                ++s.Count;
                s.Box |= QRect(x, y, 1, 1);
            }
        }
    return s;
}

// The box (points) of the first word on the page that reads Word, as poppler places it; an
// empty box at -1 when there is none.
QRectF WordBox(const QString& file, const QString& Word, int page = 1)
{
    for (const TWordBox& w : Words(file))
        if (w.Page == page - 1 && w.Text == Word)
            return QRectF(QPointF(w.XMin, w.YMin), QPointF(w.XMax, w.YMax));
    return QRectF(-1, -1, 0, 0);
}

double WordLeft(const QString& file, const QString& Word, int page = 1) { return WordBox(file, Word, page).left(); }

int PageWidthPoints(const QString& file)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x")).match(Info(file));
    return int(m.captured(1).toDouble());
}

QImage Solid(QColor c, int w = 16, int h = 16)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

// The cell and footer events colour, set the font of and word the printed cells as they do the
// painted ones, and the column widths make room for the texts the events give.
TEST_F(GridPrint, TheCellAndFooterEventsPrintAsTheyPaint)
{
    grid->OnGetCellParams = [](TObject*, TColumnEh* c, TFont*, TColor& Background, TGridDrawState) {
        if (c->Grid()->DataSource()->DataSet()->FieldByName(QStringLiteral("Code"))->AsInteger() == 2)
            Background = clRed;
    };
    grid->Columns()->Items(1)->SetOnGetCellParams([](TObject* Sender, bool, TColCellParamsEh* Params) {
        auto* c = static_cast<TColumnEh*>(Sender);
        if (c->Field()->DataSet()->FieldByName(QStringLiteral("Code"))->AsInteger() == 3)
            Params->SetText(QStringLiteral("Гамма без суммы за период"));
    });
    grid->SetFooterRowCount(1);
    grid->Columns()->Items(2)->Footer()->SetValueType(fvtSum);
    grid->OnGetFooterParams = [](TObject*, int, int, TColumnEh* c, TFont*, TColor& Background, TAlignment&,
                                 TGridDrawState, QString& Text) {
        if (c->FieldName() == QStringLiteral("Sum")) {
            Text = QStringLiteral("Итого:") + Text;
            Background = clLime;
        }
    };
    prn->SetOptions({pghColored, pghOptimalColWidths});
    const QString file = PrintToPdf();
    const QString page = PagesText(file).value(0);
    EXPECT_TRUE(page.contains(QStringLiteral("Гамма без суммы за период"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Итого:30,5"))) << page.toStdString();

    const QImage img = RenderPage(file);
    const TSpot red = Spot(img, qRgb(255, 0, 0));
    const QRectF beta = WordBox(file, QStringLiteral("Бета"));
    ASSERT_GT(red.Count, 100);
    EXPECT_LE(red.Box.top(), beta.top());
    EXPECT_GE(red.Box.bottom() + 1, beta.bottom());
    const QRectF total = WordBox(file, QStringLiteral("Итого:30,5"));
    const TSpot lime = Spot(img, qRgb(0, 255, 0));
    ASSERT_GT(lime.Count, 20);
    EXPECT_TRUE(QRectF(lime.Box).adjusted(-1, -1, 1, 1).contains(total.center()));
}

// A header, footer or print title of several lines prints them one under the other, a footer's
// last line at the page's foot, and the grid starts under the header's last line, an empty first
// one included.
TEST_F(GridPrint, HeadersAndFootersOfSeveralLinesPrintEachLineAndKeepOffTheGrid)
{
    prn->PageHeader()->LeftText()->SetText(QStringLiteral("\r\nОтчёт"));
    prn->PageFooter()->RightText()->SetText(QStringLiteral("Подпись\r\nДата"));
    prn->PageFooter()->SetLineType(pcltSingleLine);
    prn->Title()->SetText(QStringLiteral("\r\nСверка"));
    const QString file = PrintToPdf();
    EXPECT_TRUE(PagesText(file).value(0).contains(QStringLiteral("Сверка")));
    const QRectF report = WordBox(file, QStringLiteral("Отчёт")), code = WordBox(file, QStringLiteral("Code"));
    const QRectF sign = WordBox(file, QStringLiteral("Подпись")), date = WordBox(file, QStringLiteral("Дата"));
    ASSERT_GE(report.top(), 0) << PagesText(file).value(0).toStdString();
    ASSERT_GE(sign.top(), 0) << PagesText(file).value(0).toStdString();
    ASSERT_GE(date.top(), 0);
    EXPECT_LE(report.bottom(), WordBox(file, QStringLiteral("Сверка")).top());
    EXPECT_LE(WordBox(file, QStringLiteral("Сверка")).bottom(), code.top());
    EXPECT_GE(date.top(), sign.bottom() - 1);
    EXPECT_GT(sign.top(), WordBox(file, QStringLiteral("Гамма")).bottom());
    // The last line at the foot of the page: 2 cm above the paper's edge.
    const double foot = 842 - 72 * 2 / 2.54;
    EXPECT_NEAR(date.bottom(), foot, 3);
}

// A grid whose rows are several lines high prints them so high, each text wrapped over its
// lines as on the screen, without the stretching option.
TEST_F(GridPrint, RowsOfSeveralLinesPrintTheirLinesWrapped)
{
    table->First();
    table->Edit();
    table->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Один два три четыре пять шесть"));
    table->Post();
    grid->Columns()->Items(1)->SetWidth(60);
    grid->SetRowLines(3);
    const QString file = PrintToPdf();
    const QString page = PagesText(file).value(0);
    EXPECT_TRUE(page.contains(QStringLiteral("шесть"))) << page.toStdString();
    const QRectF one = WordBox(file, QStringLiteral("1")), two = WordBox(file, QStringLiteral("2"));
    const QRectF title = WordBox(file, QStringLiteral("Code"));
    // Three lines a row: the second row starts three lines below the first.
    EXPECT_GT(two.top() - one.top(), 2.5 * one.height()) << one.top() << " " << two.top();
    EXPECT_LT(two.top() - one.top(), 4 * one.height()) << one.top() << " " << two.top();
    EXPECT_GT(one.top(), title.bottom());
}

// A flat grid keeps its texts closer to their rows' lines in print too: half the vertical cell
// margin, so each row is two screen pixels lower than a raised grid's.
TEST_F(GridPrint, AFlatGridPrintsItsRowsWithTheSmallerMargin)
{
    auto pitch = [&](const QString& Name) {
        const QString file = PrintToPdf(Name);
        return WordBox(file, QStringLiteral("2")).top() - WordBox(file, QStringLiteral("1")).top();
    };
    const double raised = pitch(QStringLiteral("raised.pdf"));
    grid->SetFlat(true);
    const double flat = pitch(QStringLiteral("flat.pdf"));
    // Two screen pixels are 1.5 points.
    EXPECT_NEAR(raised - flat, 1.5, 0.3) << raised << " " << flat;
}

class GridPrintImages : public GridPrint {
public:
    TImageList* images = nullptr;
    TColumnEh* kind = nullptr;
    void SetUp() override
    {
        GridPrint::SetUp();
        if (IsSkipped())
            return;
        images = Create<TImageList>(form.get());
        images->SetSize(16, 16);
        images->AddImage(Solid(Qt::red));
        images->AddImage(Solid(Qt::blue));
        kind = grid->Columns()->Add();
        kind->SetFieldName(QStringLiteral("Kind"));
        kind->SetWidth(80);
        kind->KeyList()->Add(QStringLiteral("A"));
        kind->KeyList()->Add(QStringLiteral("B"));
        kind->SetImageList(images);
    }
};

// Rows A, B, A: two red images and a blue one, each the size it has on the screen (16 pixels
// at 96 per inch are 12 points), and no key texts.
TEST_F(GridPrintImages, AKeyImageListColumnPrintsItsImagesInsteadOfItsKeys)
{
    const QString file = PrintToPdf();
    const QImage page = RenderPage(file);
    const TSpot red = Spot(page, qRgb(255, 0, 0)), blue = Spot(page, qRgb(0, 0, 255));
    ASSERT_GT(blue.Count, 0);
    EXPECT_NEAR(double(red.Count) / blue.Count, 2.0, 0.3);
    EXPECT_NEAR(blue.Box.width(), 12, 2);
    EXPECT_NEAR(blue.Box.height(), 12, 2);
    // The blue image sits in the second data row, under the first red one, in one column.
    EXPECT_GT(blue.Box.top(), red.Box.top());
    EXPECT_NEAR(blue.Box.left(), red.Box.left(), 1);
    const QStringList words = PagesText(file).value(0).split(QRegularExpression(QStringLiteral("\\s+")));
    EXPECT_FALSE(words.contains(QStringLiteral("A")));
    EXPECT_FALSE(words.contains(QStringLiteral("B")));
    EXPECT_TRUE(words.contains(QStringLiteral("Бета")));
}

// With image and text, the image comes first and the key's text follows it in the same cell.
TEST_F(GridPrintImages, AnImageAndTextColumnPrintsTheImageLeftOfItsText)
{
    kind->PickList()->Add(QStringLiteral("Первый"));
    kind->PickList()->Add(QStringLiteral("Второй"));
    kind->SetShowImageAndText(true);
    const QString file = PrintToPdf();
    const TSpot blue = Spot(RenderPage(file), qRgb(0, 0, 255));
    ASSERT_GT(blue.Count, 0);
    const double b = WordLeft(file, QStringLiteral("Второй"));
    ASSERT_GT(b, 0);
    EXPECT_LE(blue.Box.right(), b);
    EXPECT_LT(b - blue.Box.right(), 8);
}

// A column over a picture field prints the picture: at its screen size when it fits, narrowed
// to the column keeping its proportions when it does not; a row grows to hold it.
TEST_F(GridPrint, PicturesOfAGraphicFieldPrintScaledIntoTheirCells)
{
    auto* photos = Create<TMemTableEh>(form.get());
    photos->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
    photos->FieldDefs()->Add(QStringLiteral("Photo"), ftGraphic);
    photos->CreateDataSet();
    auto add = [&](int code, TColor color, int w, int h) {
        TBitmap pic(w, h);
        pic.Canvas()->Brush()->SetColor(color);
        pic.Canvas()->FillRect(TRect(0, 0, w, h));
        photos->Append();
        photos->FieldByName(QStringLiteral("Code"))->SetAsInteger(code);
        photos->FieldByName(QStringLiteral("Photo"))->Assign(&pic);
        photos->Post();
    };
    add(1, clLime, 64, 32);     // 48 x 24 points
    add(2, clBlue, 960, 160);   // wider than its column
    photos->First();
    Bind(photos);
    grid->SetDrawGraphicData(true);
    grid->Columns()->Clear();
    grid->Columns()->Add()->SetFieldName(QStringLiteral("Code"));
    TColumnEh* photo = grid->Columns()->Add();
    photo->SetFieldName(QStringLiteral("Photo"));
    photo->SetWidth(300);

    const QString file = PrintToPdf();
    const QImage page = RenderPage(file);
    const TSpot green = Spot(page, qRgb(0, 255, 0)), blue = Spot(page, qRgb(0, 0, 255));
    ASSERT_GT(green.Count, 0);
    ASSERT_GT(blue.Count, 0);
    EXPECT_NEAR(green.Box.width(), 48, 2);
    EXPECT_NEAR(green.Box.height(), 24, 2);
    // Narrowed to the column (300 screen pixels, 225 points, less the cell margins).
    EXPECT_LE(blue.Box.width(), 226);
    EXPECT_GT(blue.Box.width(), 210);
    EXPECT_NEAR(double(blue.Box.width()) / blue.Box.height(), 6.0, 0.3);
    // The second row starts below the first picture.
    EXPECT_GT(blue.Box.top(), green.Box.bottom());
}

// A right-to-left grid prints its first column at the right and the page header's left text
// on the right side.
TEST_F(GridPrint, ARightToLeftGridPrintsItsColumnsMirrored)
{
    grid->Columns()->Items(0)->Title()->SetCaption(QStringLiteral("Код"));
    grid->Columns()->Items(1)->Title()->SetCaption(QStringLiteral("Имя"));
    grid->Columns()->Items(2)->Title()->SetCaption(QStringLiteral("Итог"));
    prn->PageHeader()->LeftText()->Add(QStringLiteral("Слева"));
    const QString ltr = PrintToPdf(QStringLiteral("ltr.pdf"));
    EXPECT_LT(WordLeft(ltr, QStringLiteral("Код")), WordLeft(ltr, QStringLiteral("Имя")));
    EXPECT_LT(WordLeft(ltr, QStringLiteral("Альфа")), WordLeft(ltr, QStringLiteral("Итог")));
    EXPECT_LT(WordLeft(ltr, QStringLiteral("Слева")), PageWidthPoints(ltr) / 2);

    grid->SetBiDiMode(bdRightToLeft);
    const QString rtl = PrintToPdf(QStringLiteral("rtl.pdf"));
    const double code = WordLeft(rtl, QStringLiteral("Код")), name = WordLeft(rtl, QStringLiteral("Имя")),
                 sum = WordLeft(rtl, QStringLiteral("Итог"));
    ASSERT_GT(code, 0);
    EXPECT_GT(code, name);
    EXPECT_GT(name, sum);
    EXPECT_GT(WordLeft(rtl, QStringLiteral("Альфа")), sum);
    EXPECT_GT(WordLeft(rtl, QStringLiteral("Слева")), PageWidthPoints(rtl) / 2);
    // The whole grid stays on the page, against its right margin.
    EXPECT_GT(code, PageWidthPoints(rtl) / 2);
}

// The formatted texts come before the titles and after the last row, with their names
// replaced while printing and given back afterwards.
TEST_F(GridPrint, TextsBeforeAndAfterTheGridFrameItWithSubstitutesReplaced)
{
    prn->BeforeGridText()->Add(QStringLiteral("Акт сверки за %Period%"));
    prn->AfterGridText()->Add(QStringLiteral("Главный бухгалтер %who%"));
    // A value holding its own name is inserted once.
    prn->SetSubstitutes({QStringLiteral("%PERIOD%"), QStringLiteral("март 2026"), QStringLiteral("%WHO%"),
                         QStringLiteral("%who% Петрова")});
    const QString page = PagesText(PrintToPdf()).value(0);
    const qsizetype before = page.indexOf(QStringLiteral("Акт сверки за март 2026"));
    const qsizetype title = page.indexOf(QStringLiteral("Name"));
    const qsizetype last = page.indexOf(QStringLiteral("Гамма"));
    const qsizetype after = page.indexOf(QStringLiteral("Главный бухгалтер %who% Петрова"));
    ASSERT_GE(before, 0) << page.toStdString();
    ASSERT_GE(after, 0) << page.toStdString();
    EXPECT_LT(before, title);
    EXPECT_LT(last, after);
    EXPECT_EQ(prn->BeforeGridText()->Strings(0), QStringLiteral("Акт сверки за %Period%"));
    EXPECT_EQ(prn->AfterGridText()->Strings(0), QStringLiteral("Главный бухгалтер %who%"));
}

// A text longer than a page goes on over the next pages; the grid follows the text before it,
// the text after it follows the grid, and the page count covers all of it.
TEST_F(GridPrint, LongTextsBreakOverPagesAndThePageCountHoldsThem)
{
    struct TCase {
        bool Before;
    };
    for (const TCase tc : {TCase{true}, TCase{false}}) {
        SCOPED_TRACE(tc.Before ? "before" : "after");
        prn = CreateUnique<TPrintDBGridEh>(nullptr);
        prn->SetDBGridEh(grid);
        prn->PageFooter()->CenterText()->Add(QStringLiteral("Лист &[Page] из &[Pages]"));
        TStrings* text = tc.Before ? prn->BeforeGridText() : prn->AfterGridText();
        for (int i = 1; i <= 150; ++i)
            text->Add(QStringLiteral("Примечание %1").arg(i));
        const QString file = PrintToPdf(tc.Before ? QStringLiteral("before.pdf") : QStringLiteral("after.pdf"));
        const int pages = PageCount(file);
        ASSERT_GT(pages, 1);
        // Recorded pages, as the preview keeps them, break where the printer's do.
        TPageDroppingPrinter recorded;
        prn->PrintTo(&recorded);
        EXPECT_EQ(recorded.Pages, pages);
        const QStringList texts = PagesText(file);
        const QString all = texts.join(QString());
        for (int i = 0; i < pages; ++i)
            EXPECT_TRUE(texts.value(i).contains(QStringLiteral("Лист %1 из %2").arg(i + 1).arg(pages))) << i;
        // Each note stands once in the text: the one at a page break only on the page it fits.
        for (int i = 1; i <= 150; ++i)
            EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("Примечание %1\\b").arg(i))), 1) << i;
        EXPECT_EQ(all.count(QStringLiteral("Альфа")), 1);
        if (tc.Before) {
            EXPECT_LT(all.indexOf(QStringLiteral("Примечание 150")), all.indexOf(QStringLiteral("Альфа")));
            EXPECT_FALSE(texts.front().contains(QStringLiteral("Альфа")));
        } else {
            EXPECT_TRUE(texts.front().contains(QStringLiteral("Гамма")));
            EXPECT_TRUE(texts.back().contains(QStringLiteral("Примечание 150")));
        }
    }
}

// In row-panel mode each record prints as its panel: the third column on the second line under
// the first, titles likewise, and a record's panel ends before the next record's begins.
TEST_F(GridPrint, ARowPanelGridPrintsEachRecordAsItsPanel)
{
    grid->Columns()->Items(2)->SetInRowLinePos(1);
    grid->RowPanel()->SetActive(true);
    PumpDBGrid();
    ASSERT_GT(grid->RowPanelMasterCellWidth(), 0);
    const QString file = PrintToPdf();
    EXPECT_EQ(PageCount(file), 1);
    const QRectF code = WordBox(file, QStringLiteral("Code")), name = WordBox(file, QStringLiteral("Name")),
                 sum = WordBox(file, QStringLiteral("Sum"));
    ASSERT_GE(sum.top(), 0);
    EXPECT_NEAR(code.top(), name.top(), 1);
    EXPECT_GT(name.left(), code.right());
    EXPECT_GT(sum.top(), code.bottom());
    EXPECT_LT(sum.left(), name.left());
    const QRectF alpha = WordBox(file, QStringLiteral("Альфа")), value = WordBox(file, QStringLiteral("10,5")),
                 beta = WordBox(file, QStringLiteral("Бета"));
    EXPECT_GT(alpha.top(), sum.bottom());
    EXPECT_GT(value.top(), alpha.bottom());
    EXPECT_LT(value.left(), alpha.left());
    EXPECT_GT(beta.top(), value.bottom());
}

// The application's result grid: fourteen amount columns, too wide for a portrait page.
// Texts that repeat over the rows are measured once per column and scale: the print comes out
// as when every cell is measured, its widths, wrapped lines and page breaks alike. Names wrap
// between words, a long word is cut inside, other texts fit their lines; one column is bold.
TEST_F(GridPrint, TextsMeasuredOnceGiveTheWidthsWrapsAndPagesOfEveryCellMeasured)
{
    auto* t = Create<TMemTableEh>(form.get());
    t->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
    t->FieldDefs()->Add(QStringLiteral("Name"), ftString, 200);
    t->FieldDefs()->Add(QStringLiteral("Word"), ftString, 100);
    t->FieldDefs()->Add(QStringLiteral("Sum"), ftFloat);
    t->CreateDataSet();
    const QString longName = QStringLiteral(
        "Общество с ограниченной ответственностью «Торговый дом Бета и партнёры» Минский район, "
        "деревня Боровляны, улица Первомайская, дом 12, корпус 3");
    const QString names[] = {QStringLiteral("Альфа"), longName, QStringLiteral("Гамма Дельта")};
    const QString words[] = {QStringLiteral("Без-пробелов-очень-длинное-слово-что-не-влезает-в-свой-столбец-никогда"),
                             QStringLiteral("Коротко"), QStringLiteral("x")};
    for (int i = 0; i < 240; ++i) {
        t->Append();
        t->FieldByName(QStringLiteral("Code"))->SetAsInteger(i % 13);
        t->FieldByName(QStringLiteral("Name"))->SetAsString(names[i % 3]);
        // Some texts come once only.
        t->FieldByName(QStringLiteral("Word"))->SetAsString(i % 5 == 0 ? QStringLiteral("№%1-А").arg(i) : words[i % 3]);
        t->FieldByName(QStringLiteral("Sum"))->SetAsFloat((i % 7) * 1234.5 + (i % 11 == 0 ? i : 0));
        t->Post();
    }
    t->First();
    Bind(t);
    grid->Columns()->Clear();
    for (const char* f : {"Code", "Name", "Word", "Sum"}) {
        TColumnEh* c = grid->Columns()->Add();
        c->SetFieldName(QString::fromLatin1(f));
    }
    grid->Columns()->Items(1)->SetWidth(120);
    grid->Columns()->Items(2)->SetWidth(80);
    grid->Columns()->Items(2)->Font()->SetStyle(TFontStyles{fsBold});

    const bool before = PrintTextsMeasuredOnce();
    auto restore = Finally([before] { SetPrintTextsMeasuredOnce(before); });
    // Optimal widths fitted to the page measure every text twice, at full and at the fitted
    // scale; the columns' own widths make the long texts wrap.
    const TPrintDBGridEhOptions options[] = {{pghFitGridToPageWidth, pghRowAutoStretch, pghOptimalColWidths},
                                             {pghRowAutoStretch}};
    for (const TPrintDBGridEhOptions& o : options) {
        prn->SetOptions(o);
        SetPrintTextsMeasuredOnce(false);
        const QString every = PrintToPdf(QStringLiteral("every.pdf"));
        SetPrintTextsMeasuredOnce(true);
        const QString once = PrintToPdf(QStringLiteral("once.pdf"));

        ASSERT_GT(PageCount(every), 1);
        EXPECT_EQ(PageCount(once), PageCount(every));
        const std::vector<TWordBox> a = Words(every), b = Words(once);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(b[i].Text, a[i].Text) << i;
            EXPECT_EQ(b[i].Page, a[i].Page) << a[i].Text.toStdString();
            EXPECT_DOUBLE_EQ(b[i].XMin, a[i].XMin) << a[i].Text.toStdString();
            EXPECT_DOUBLE_EQ(b[i].YMin, a[i].YMin) << a[i].Text.toStdString();
            EXPECT_DOUBLE_EQ(b[i].XMax, a[i].XMax) << a[i].Text.toStdString();
        }
        if (o.Contains(pghOptimalColWidths))
            continue;
        // The long name wrapped: its first and last words stand on different lines.
        auto first = [&](const QString& Text) {
            for (const TWordBox& w : b)
                if (w.Text == Text)
                    return w;
            TWordBox none;
            none.Page = -1;
            return none;
        };
        const TWordBox opening = first(QStringLiteral("Общество")), closing = first(QStringLiteral("Боровляны,"));
        ASSERT_EQ(opening.Page, 0);
        ASSERT_EQ(closing.Page, 0);
        EXPECT_GT(closing.YMin, opening.YMax);
    }
}

// Without the page count in a header or footer, pages are drawn while the rows are still being
// measured: each as soon as the row that no longer fits it is measured. They must be the very
// pages drawn after the walk, which a footer counting the pages waits for: the footer is given
// the same words once as the count and once as plain text.
TEST_F(GridPrint, PagesDrawnDuringTheWalkAreThoseDrawnAfterIt)
{
    AddRows(1300);
    for (int i = 0; i < 1300; i += 97) {
        table->SetRecNo(i + 1);
        table->Edit();
        table->FieldByName(QStringLiteral("Name"))->SetAsString(
            QStringLiteral("Строка %1 с длинным названием, что переносится на другую строку ячейки").arg(i));
        table->Post();
    }
    table->First();
    grid->Columns()->Items(1)->SetWidth(90);
    grid->SetFooterRowCount(1);
    grid->Columns()->Items(0)->Footer()->SetValueType(fvtCount);
    grid->Columns()->Items(2)->Footer()->SetValueType(fvtSum);
    prn->SetOptions(TPrintDBGridEhOptions{pghFitGridToPageWidth, pghRowAutoStretch});
    prn->BeforeGridText()->Add(QStringLiteral("Перед таблицей"));
    prn->AfterGridText()->Add(QStringLiteral("После таблицы"));

    // A recorder that notes whether the walk still went on once a page was done.
    struct TWalkWatch : TPageDroppingPrinter {
        bool WalkAfterAPage = false;
        void LayoutProgress(const QString& Text) override
        {
            if (Pages > 1 && Text.startsWith(QStringLiteral("Разбивка на страницы")))
                WalkAfterAPage = true;
        }
    };
    auto print = [&](const QString& Footer, const QString& Name, bool* WalkAfterAPage) {
        prn->PageFooter()->CenterText()->Clear();
        prn->PageFooter()->CenterText()->Add(Footer);
        TWalkWatch watch;
        prn->PrintTo(&watch);
        *WalkAfterAPage = watch.WalkAfterAPage;
        return PrintToPdf(Name);
    };
    auto compare = [&](const QString& Case) {
        SCOPED_TRACE(Case.toStdString());
        bool counted = true, plain = false;
        const QString after = print(QStringLiteral("Лист &[Page] из &[Pages]"), Case + QStringLiteral("-after.pdf"), &counted);
        const int pages = PageCount(after);
        ASSERT_GT(pages, 5);
        const QString during =
            print(QStringLiteral("Лист &[Page] из %1").arg(pages), Case + QStringLiteral("-during.pdf"), &plain);
        EXPECT_FALSE(counted);
        EXPECT_TRUE(plain);

        ASSERT_EQ(PageCount(during), pages);
        const std::vector<TWordBox> a = Words(after), b = Words(during);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(b[i].Text, a[i].Text) << i;
            EXPECT_EQ(b[i].Page, a[i].Page) << a[i].Text.toStdString();
            EXPECT_DOUBLE_EQ(b[i].XMin, a[i].XMin) << a[i].Text.toStdString();
            EXPECT_DOUBLE_EQ(b[i].YMin, a[i].YMin) << a[i].Text.toStdString();
            EXPECT_DOUBLE_EQ(b[i].XMax, a[i].XMax) << a[i].Text.toStdString();
        }
        const QStringList texts = PagesText(during);
        EXPECT_TRUE(texts.front().contains(QStringLiteral("Перед таблицей")));
        EXPECT_TRUE(texts.back().contains(QStringLiteral("После таблицы")));
        // The footer counts every row once.
        EXPECT_TRUE(texts.back().contains(QString::number(table->RecordCount()))) << texts.back().toStdString();
    };
    compare(QStringLiteral("rows"));

    // Grouped: group rows, group footers and the whole data's group footer among the rows.
    GroupByKindWithSumFooters();
    PumpDBGrid();
    compare(QStringLiteral("groups"));
}

// A job stopped while the rows are still measured keeps the pages it drew meanwhile, as a job
// stopped while drawing does; one stopped before any page was drawn keeps none.
TEST_F(GridPrint, AJobStoppedDuringTheWalkKeepsThePagesItDrew)
{
    AddRows(1300);
    prn->SetOptions(TPrintDBGridEhOptions{pghRowAutoStretch});
    // Stopped as the walk shows its progress, once a page is done.
    struct TStopInWalk : TPrinterPreview {
        int AfterPages = 0;
        int PagesAtStop = -1;
        TStopInWalk() : TPrinterPreview(nullptr)
        {
            PrivatePrinter()->SetPrinterIndex(Printers()->IndexOf(TPrinter::PdfPrinterName()));
        }
        void LayoutProgress(const QString& Text) override
        {
            TPrinterPreview::LayoutProgress(Text);
            if (Text.startsWith(QStringLiteral("Разбивка на страницы")) && PageCount() > AfterPages && !Aborted()) {
                PagesAtStop = PageCount();
                Abort();
            }
        }
    };
    TStopInWalk drawing;
    drawing.AfterPages = 1;
    prn->PrintTo(&drawing);
    EXPECT_TRUE(drawing.Aborted());
    EXPECT_FALSE(drawing.Printing());
    EXPECT_GT(drawing.PagesAtStop, 1);
    EXPECT_EQ(drawing.PageCount(), drawing.PagesAtStop);

    // Counting the pages, nothing is drawn before the walk ends: stopped in it, none is kept.
    prn->PageFooter()->CenterText()->Add(QStringLiteral("&[Page] из &[Pages]"));
    TStopInWalk counting;
    prn->PrintTo(&counting);
    EXPECT_TRUE(counting.Aborted());
    EXPECT_EQ(counting.PagesAtStop, 1);   // the first page, begun but not drawn on
    EXPECT_EQ(counting.PageCount(), 0);
}

class FittedGridPrint : public GridPrint {
public:
    static constexpr int Columns = 14;
    TMemTableEh* amounts = nullptr;

    void SetUp() override
    {
        GridPrint::SetUp();
        if (IsSkipped())
            return;
        amounts = Create<TMemTableEh>(form.get());
        for (int c = 0; c < Columns; ++c)
            amounts->FieldDefs()->Add(QStringLiteral("A%1").arg(c), ftFloat);
        amounts->CreateDataSet();
        for (int r = 0; r < 3; ++r) {
            amounts->Append();
            for (int c = 0; c < Columns; ++c)
                amounts->FieldByName(QStringLiteral("A%1").arg(c))->SetAsFloat(Amount(r, c));
            amounts->Post();
        }
        amounts->First();
        Bind(amounts);
        grid->Columns()->Clear();
        for (int c = 0; c < Columns; ++c) {
            TColumnEh* col = grid->Columns()->Add();
            col->SetFieldName(QStringLiteral("A%1").arg(c));
            col->SetWidth(75);
        }
    }
    static double Amount(int Row, int Col) { return 1234567.25 + Row * 100 + Col; }
    static QString AmountText(int Row, int Col) { return FormatFloat(QStringLiteral("0.00"), Amount(Row, Col)); }
};

TEST_F(FittedGridPrint, AGridFittedToThePageWidthScalesItsTextWithItsColumns)
{
    prn->SetOptions(TPrintDBGridEhOptions{pghRowAutoStretch});
    const QString banded = PrintToPdf(QStringLiteral("banded.pdf"));
    prn->SetOptions(TPrintDBGridEhOptions{pghFitGridToPageWidth, pghRowAutoStretch});
    const QString fitted = PrintToPdf(QStringLiteral("fitted.pdf"));
    ASSERT_EQ(PageCount(fitted), 1);

    const std::vector<TWordBox> words = Words(fitted);
    auto find = [](const std::vector<TWordBox>& In, const QString& Text) {
        for (const TWordBox& w : In)
            if (w.Text == Text)
                return w;
        TWordBox none;
        none.Page = -1;
        return none;
    };
    // Every amount stays whole on one line.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < Columns; ++c)
            EXPECT_EQ(find(words, AmountText(r, c)).Page, 0) << AmountText(r, c).toStdString();

    // The right-aligned amounts of two neighbouring columns are a column width apart, so the
    // fitted print's scale is that distance against the full-size one; the text shrinks alike.
    const std::vector<TWordBox> full = Words(banded);
    const TWordBox fullA = find(full, AmountText(0, 0)), fullB = find(full, AmountText(0, 1));
    const TWordBox fitA = find(words, AmountText(0, 0)), fitB = find(words, AmountText(0, 1));
    ASSERT_EQ(fullB.Page, 0);
    ASSERT_EQ(fitB.Page, 0);
    const double scale = (fitB.XMax - fitA.XMax) / (fullB.XMax - fullA.XMax);
    ASSERT_LT(scale, 0.8);
    EXPECT_NEAR(fitA.Height() / fullA.Height(), scale, 0.05 * scale)
        << "full " << fullA.Height() << " fitted " << fitA.Height();
}

}  // namespace
