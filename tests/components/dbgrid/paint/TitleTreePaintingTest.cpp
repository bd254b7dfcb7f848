// Multi-line titles are painted from the title tree: each column shows its leaf at the bottom
// of the title row, and a group caption is drawn once across the columns that share it.
#include "support/DBGridFixtures.h"
#include "components/dbgrid/DBGridEh_TitleTree.h"
#include "components/foundation/ToolCtrlsEh.h"

#include <QImage>
#include <QWidget>

using namespace testsupport;

namespace {

class TitleTreePainting : public DBGridOverMemTable {
protected:
    void SetUp() override
    {
        DBGridOverMemTable::SetUp();
        grid->BeginLayout();
        const char* captions[] = {"Суммы|Код", "Суммы|Имя", "Итог|Сумма", "Итог|Вид"};
        for (const char* text : captions) {
            TColumnEh* c = grid->Columns()->Add();
            c->Title()->SetCaption(QString::fromUtf8(text));
            c->SetWidth(90);
        }
        grid->Columns()->Items(0)->SetFieldName(QStringLiteral("Code"));
        grid->Columns()->Items(1)->SetFieldName(QStringLiteral("Name"));
        grid->Columns()->Items(2)->SetFieldName(QStringLiteral("Sum"));
        grid->Columns()->Items(3)->SetFieldName(QStringLiteral("Kind"));
        grid->EndLayout();
        grid->TitleParams()->SetMultiTitle(true);
        grid->TitleParams()->SetVertLines(true);
        PumpDBGrid();
    }
    QImage Painted()
    {
        PumpDBGrid();
        return grid->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Dark pixels of the band [top, bottom) between x0 and x1, and the mean x of them.
    static int Ink(const QImage& img, int x0, int x1, int top, int bottom, double* meanX = nullptr)
    {
        int n = 0;
        double sum = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = x0; x < x1; ++x)
                if (qGray(img.pixel(x, y)) < 110) {
                    ++n;
                    sum += x;
                }
        if (meanX)
            *meanX = n ? sum / n : -1;
        return n;
    }
};

}  // namespace

TEST_F(TitleTreePainting, AGroupCaptionIsCentredOverItsColumnsAndLinesStopAtTheLeaves)
{
    ASSERT_EQ(grid->LeafFieldArr().size(), 4u);
    THeadTreeNode* leaf = grid->LeafFieldArr()[0].FLeaf;
    ASSERT_NE(leaf->Host, nullptr);
    ASSERT_EQ(leaf->Host->Text, QStringLiteral("Суммы"));
    const QImage img = Painted();
    const int off = grid->IndicatorOffset();
    const TRect a = grid->CellRect(off, 0), b = grid->CellRect(off + 1, 0), c = grid->CellRect(off + 2, 0);
    // each band is as tall as its text
    const int textHeight = MeasureCanvasEh(grid->TitleFont())->TextHeight(QStringLiteral("Ay"));
    EXPECT_GE(leaf->Height, textHeight);
    EXPECT_GE(leaf->Host->Height, textHeight);
    ASSERT_GT(a.Height(), leaf->Height + 4) << "the title row holds the header band above the leaves";
    const int leafTop = a.Bottom - leaf->Height + 1;

    // The header band: one caption, centred over the two columns, with no line between them.
    double mean = 0;
    ASSERT_GT(Ink(img, a.Left, b.Right - 2, a.Top + 1, leafTop - 1, &mean), 10);
    EXPECT_NEAR(mean, (a.Left + b.Right) / 2.0, 6.0);
    // the leaf band: each column its own caption, and the vertical line between them
    EXPECT_GT(Ink(img, a.Left, a.Right - 2, leafTop, a.Bottom - 1), 10);
    EXPECT_GT(Ink(img, b.Left, b.Right - 2, leafTop, b.Bottom - 1), 10);
    const TColor line = grid->TitleParams()->GetVertLineColor();
    const uint32_t ref = ColorToRGB(line);
    const uint32_t rgb = ((ref & 0xFF) << 16) | (ref & 0xFF00) | ((ref >> 16) & 0xFF);
    const int x = a.Right - 1;
    EXPECT_EQ(img.pixel(x, a.Bottom - 3) & 0xFFFFFF, rgb);
    EXPECT_NE(img.pixel(x, a.Top + 2) & 0xFFFFFF, rgb);
    // the two groups are apart: the second group's caption sits over its own columns
    const TRect d = grid->CellRect(off + 3, 0);
    // (short of the last column's own title line, whose ink would pull the mean right)
    ASSERT_GT(Ink(img, c.Left, d.Right - 2, c.Top + 1, leafTop - 1, &mean), 10);
    EXPECT_NEAR(mean, (c.Left + d.Right) / 2.0, 6.0);
}

TEST_F(TitleTreePainting, EveryPaintDrawsTheGroupsAgain)
{
    const QImage first = Painted();
    grid->Invalidate();
    const QImage second = Painted();
    const int off = grid->IndicatorOffset();
    const TRect a = grid->CellRect(off, 0);
    THeadTreeNode* leaf = grid->LeafFieldArr()[0].FLeaf;
    const int leafTop = a.Bottom - leaf->Height + 1;
    EXPECT_EQ(Ink(first, a.Left, grid->CellRect(off + 1, 0).Right, a.Top + 1, leafTop - 1),
              Ink(second, a.Left, grid->CellRect(off + 1, 0).Right, a.Top + 1, leafTop - 1));
}

// Under multi-line titles a leaf caption stands in the middle of its column unless its title
// names an alignment of its own; plain titles keep to the left.
TEST_F(TitleTreePainting, LeafCaptionsAreCentredUnlessTheirTitleSaysOtherwise)
{
    // The leftmost dark column of a band.
    const auto firstInk = [](const QImage& img, int x0, int x1, int top, int bottom) {
        for (int x = x0; x < x1; ++x)
            for (int y = top; y < bottom; ++y)
                if (qGray(img.pixel(x, y)) < 110)
                    return x;
        return -1;
    };
    grid->Columns()->Items(1)->Title()->SetAlignment(taLeftJustify);
    const QImage img = Painted();
    const int off = grid->IndicatorOffset();
    const TRect a = grid->CellRect(off, 0), b = grid->CellRect(off + 1, 0);
    const int leafTop = a.Bottom - grid->LeafFieldArr()[0].FLeaf->Height + 1;
    double mean = 0;
    ASSERT_GT(Ink(img, a.Left, a.Right - 2, leafTop, a.Bottom - 1, &mean), 10);
    EXPECT_NEAR(mean, (a.Left + a.Right) / 2.0, 6.0);
    const int bInk = firstInk(img, b.Left + 1, b.Right - 2, leafTop, b.Bottom - 1);
    EXPECT_TRUE(bInk > b.Left && bInk < b.Left + 8) << bInk - b.Left;

    grid->TitleParams()->SetMultiTitle(false);
    const QImage plain = Painted();
    const TRect p = grid->CellRect(off, 0);
    const int pInk = firstInk(plain, p.Left + 1, p.Right - 2, p.Top + 1, p.Bottom - 1);
    EXPECT_TRUE(pInk > p.Left && pInk < p.Left + 8) << pInk - p.Left;
}

// With everything selected the group captions are highlighted like the leaves under them.
TEST_F(TitleTreePainting, GroupCaptionsTakeTheHighlightWhenEverythingIsSelected)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    PumpDBGrid();
    const int off = grid->IndicatorOffset();
    const TRect a = grid->CellRect(off, 0);
    THeadTreeNode* leaf = grid->LeafFieldArr()[0].FLeaf;
    const int leafTop = a.Bottom - leaf->Height + 1;
    // Near the left end of each band, clear of text and lines.
    auto header = [&](const QImage& img) { return img.pixel(a.Left + 3, a.Top + 3) & 0xFFFFFF; };
    auto leafPixel = [&](const QImage& img) { return img.pixel(a.Left + 3, leafTop + 2) & 0xFFFFFF; };
    const QImage plain = Painted();
    ASSERT_EQ(header(plain), leafPixel(plain));
    grid->Selection()->SelectAll();
    ASSERT_EQ(grid->Selection()->SelectionType(), gstAll);
    grid->Invalidate();
    const QImage all = Painted();
    EXPECT_NE(leafPixel(all), leafPixel(plain)) << "the leaf is highlighted";
    EXPECT_EQ(header(all), leafPixel(all));
}

// The leaf of the last column draws its right line itself where no boundary line stands there:
// in a fitted grid without the grid's boundaries.
TEST_F(TitleTreePainting, TheLastLeafOfAFittedGridDrawsItsOwnRightLine)
{
    grid->TitleParams()->SetVertLineColor(clRed);
    const uint32_t red = 0xFF0000;
    const TColor dark = ColorToRGB(grid->TitleParams()->GetHorzLineColor());
    const uint32_t boundary = ((dark & 0xFF) << 16) | (dark & 0xFF00) | ((dark >> 16) & 0xFF);
    struct Case {
        bool fitted, boundaries;
        uint32_t color;
    };
    for (const Case& c : {Case{true, false, red}, Case{false, false, boundary}, Case{true, true, boundary}}) {
        SCOPED_TRACE(testing::Message() << "fitted " << c.fitted << " boundaries " << c.boundaries);
        grid->SetAutoFitColWidths(c.fitted);
        grid->GridLineParams()->SetGridBoundaries(c.boundaries);
        const QImage img = Painted();
        const TRect cell = grid->CellRect(grid->DataToRawColumn(3), 0);
        // Up the leaf, in the lower half of the title row, at the right edge.
        QList<uint32_t> edge;
        for (int x = cell.Right - 1; x <= cell.Right; ++x)
            edge << (img.pixel(x, cell.Bottom - 4) & 0xFFFFFF);
        EXPECT_TRUE(edge.contains(c.color)) << std::hex << edge[0] << " " << edge[1];
    }
}
