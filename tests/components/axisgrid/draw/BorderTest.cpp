// The grid's own border: when a flat grid draws it, on which edges, in which colour, and what
// that does to the client area and the window.
#include "DrawFixture.h"
#include "platform/vcl/Forms.h"
#include "support/AppEnvironment.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The completed axis grid, counting its window's re-creations.
class TBorderGrid : public TDrawTestGrid {
public:
    using TDrawTestGrid::TDrawTestGrid;
    // Counts ApplyWindowStyle calls made while csRecreating is set, that is, re-creations of the
    // grid's window.
    int Recreations = 0;

protected:
    // Counts first, then delegates, so the window style is still applied as usual.
    void ApplyWindowStyle() override
    {
        if (ControlState.Contains(csRecreating))
            ++Recreations;
        TDrawTestGrid::ApplyWindowStyle();
    }
};

// A 320 x 240 form holding a 200 x 100 grid at (10,10) that is flat, not Ctl3D and white. Its
// window is created up front so that the Recreations counter can see later re-creations.
class BorderTest : public ::testing::Test {
protected:
    std::unique_ptr<TForm> form = CreateUnique<TForm>(nullptr);
    TBorderGrid* grid = nullptr;

    void SetUp() override
    {
        form->SetBounds(0, 0, 320, 240);
        grid = Create<TBorderGrid>(form.get());
        grid->SetParent(form.get());
        grid->SetBounds(10, 10, 200, 100);
        grid->SetFlat(true);
        grid->SetCtl3D(false);
        grid->SetColor(clWhite);
        grid->HandleNeeded();
    }

    // Paints the grid through PaintTo onto a white bitmap of the grid's size. RGB32 makes pixel
    // values directly comparable with qRgb.
    QImage Paint()
    {
        TBitmap bmp(grid->Width(), grid->Height());
        bmp.Canvas()->Brush()->SetColor(clWhite);
        bmp.Canvas()->FillRect(TRect(0, 0, grid->Width(), grid->Height()));
        grid->PaintTo(bmp.Canvas(), 0, 0);
        return bmp.Image().convertToFormat(QImage::Format_RGB32);
    }
    // The grid as its window shows it.
    QImage Shown() { return grid->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// Flat, no colour and all four edges: the grid draws no border, and the client area is the full
// 200 x 100.
TEST_F(BorderTest, AFlatGridWithoutColourDrawsNoBorderOfItsOwn)
{
    EXPECT_FALSE(grid->Border()->ExtendedDraw());
    EXPECT_EQ(grid->BorderWidthDrawn(), 0);
    EXPECT_EQ(grid->ClientWidth(), 200);
    EXPECT_EQ(grid->ClientHeight(), 100);
}

TEST_F(BorderTest, AColourMakesItDrawAOnePixelBorderAndRemakesTheWindow)
{
    const int before = grid->Recreations;
    grid->Border()->SetColor(clRed);
    EXPECT_TRUE(grid->Border()->ExtendedDraw());
    EXPECT_EQ(grid->BorderWidthDrawn(), 1);
    EXPECT_GT(grid->Recreations, before);
    // One pixel on each side is reserved: 200 - 2 = 198 wide and 100 - 2 = 98 high.
    EXPECT_EQ(grid->ClientWidth(), 198);
    EXPECT_EQ(grid->ClientHeight(), 98);

    const QImage img = Paint();
    const QRgb red = qRgb(255, 0, 0);
    // Rows 0, 50 and 99 are sampled at the outer columns 0 and 199, and columns 0, 100 and 199 at
    // the outer rows 0 and 99. This checks all four lines at their ends and their middle.
    for (int y : {0, 50, 99}) {
        EXPECT_EQ(img.pixel(0, y), red) << y;
        EXPECT_EQ(img.pixel(199, y), red) << y;
    }
    for (int x : {0, 100, 199}) {
        EXPECT_EQ(img.pixel(x, 0), red) << x;
        EXPECT_EQ(img.pixel(x, 99), red) << x;
    }
    EXPECT_NE(img.pixel(1, 50), red) << "one pixel wide";

    // The same colour again changes nothing.
    const int after = grid->Recreations;
    grid->Border()->SetColor(clRed);
    EXPECT_EQ(grid->Recreations, after);
}

TEST_F(BorderTest, AnEdgeLeftOutIsNeitherReservedNorDrawn)
{
    grid->Border()->SetColor(clRed);
    grid->Border()->SetEdgeBorders(TEdgeBorders{ebTop, ebRight, ebBottom});
    // Only the left pixel is released, so 200 - 1 = 199 wide. The top line still starts at x = 0.
    EXPECT_EQ(grid->ClientWidth(), 199);
    const QImage img = Paint();
    EXPECT_NE(img.pixel(0, 50), qRgb(255, 0, 0)) << "no left line";
    EXPECT_EQ(img.pixel(199, 50), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 0, 0)) << "the top line runs from the left edge";
}

// Right to left the border is the mirror image of the left-to-right one: each side line stands
// on the other side, with the client area moved off it, coloured or the platform's edge.
TEST_F(BorderTest, RightToLeftTheBorderIsTheMirrorImage)
{
    struct Case {
        const char* what;
        TColor colour;
        TEdgeBorders edges;
    } cases[] = {
        {"red, no left edge", clRed, {ebTop, ebRight, ebBottom}},
        {"red, left and top", clRed, {ebLeft, ebTop}},
        {"edge, no left edge", clNone, {ebTop, ebRight, ebBottom}},
        {"edge, left and top", clNone, {ebLeft, ebTop}},
    };
    // A side pixel as the comparison sees it: the red line, some other line, or the grid's white.
    auto side = [](const QImage& img, int x, int y) {
        // Masking the alpha byte leaves 0xRRGGBB for the comparison.
        const QRgb p = img.pixel(x, y) & 0xFFFFFF;
        return p == 0xFF0000 ? 'r' : p == 0xFFFFFF ? ' ' : 'e';
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        grid->Border()->SetColor(c.colour);
        grid->Border()->SetEdgeBorders(c.edges);
        grid->SetBiDiMode(bdLeftToRight);
        const QImage ltr = Shown();
        const int clientWidth = grid->ClientWidth();
        grid->SetBiDiMode(bdRightToLeft);
        const QImage rtl = Shown();
        // The mode is set back to left to right so the next case starts from it.
        grid->SetBiDiMode(bdLeftToRight);
        EXPECT_EQ(grid->ClientWidth(), clientWidth);
        const int w = ltr.width();
        // The rows start at 1 and end before the last one, which keeps the top and bottom lines
        // out. Stepping by 7 samples along the sides.
        for (int y = 1; y < ltr.height() - 1; y += 7) {
            EXPECT_EQ(side(rtl, 0, y), side(ltr, w - 1, y)) << y;
            EXPECT_EQ(side(rtl, w - 1, y), side(ltr, 0, y)) << y;
        }
        // At least one side line is drawn in every case, so the mirror check never compares two
        // blank sides.
        EXPECT_TRUE(side(ltr, 0, 50) != ' ' || side(ltr, w - 1, 50) != ' ') << "a side line is drawn";
    }
}

// A flat grid draws its own border whenever an edge is left out or Ctl3D is on. With left and top
// only, 199 x 99; with all four edges and 2-D, 200; with Ctl3D, 198.
TEST_F(BorderTest, NotAllFourEdgesOrCtl3DAlsoMakeAFlatGridDrawItsOwnBorder)
{
    grid->Border()->SetEdgeBorders(TEdgeBorders{ebLeft, ebTop});
    EXPECT_TRUE(grid->Border()->ExtendedDraw());
    EXPECT_EQ(grid->ClientWidth(), 199);
    EXPECT_EQ(grid->ClientHeight(), 99);
    grid->Border()->SetEdgeBorders(TEdgeBorders{ebLeft, ebTop, ebRight, ebBottom});
    EXPECT_FALSE(grid->Border()->ExtendedDraw());
    EXPECT_EQ(grid->ClientWidth(), 200);
    grid->SetCtl3D(true);
    EXPECT_TRUE(grid->Border()->ExtendedDraw());
    EXPECT_EQ(grid->ClientWidth(), 198);
    // Without a colour the edge is the platform's sunken one: not the grid's white.
    const QImage img = Paint();
    EXPECT_NE(img.pixel(0, 50), qRgb(255, 255, 255));
}

// With bsNone nothing is drawn even with a colour, and the client area keeps its 200 width. A
// non-flat grid leaves the border to the platform's frame. RecreateBorderWnd follows each style
// change.
TEST_F(BorderTest, ARaisedGridOrASingleStyleDecideTheWidth)
{
    grid->Border()->SetColor(clRed);
    grid->SetBorderStyle(bsNone);
    grid->RecreateBorderWnd();
    EXPECT_EQ(grid->BorderWidthDrawn(), 0) << "only a single border is drawn";
    EXPECT_EQ(grid->ClientWidth(), 200);
    grid->SetBorderStyle(bsSingle);
    grid->SetFlat(false);
    grid->RecreateBorderWnd();
    EXPECT_FALSE(grid->Border()->ExtendedDraw()) << "not flat: the platform's frame";
    EXPECT_EQ(grid->BorderWidthDrawn(), 0);
}

// An explicit ExtendedDraw is marked stored and draws a one-pixel border without any colour.
// Clearing the stored flag brings back the computed value.
TEST_F(BorderTest, ExtendedDrawWrittenStaysUntilUnstored)
{
    grid->Border()->SetExtendedDraw(true);
    EXPECT_TRUE(grid->Border()->ExtendedDrawStored());
    EXPECT_EQ(grid->BorderWidthDrawn(), 1);
    grid->Border()->SetExtendedDrawStored(false);
    EXPECT_FALSE(grid->Border()->ExtendedDraw()) << "back to the default of a flat 2-D grid";
}

}  // namespace
