// The empty space under the last row: each column's colour and vertical line carry on down to
// the footer, fading into the grid's colour in the gradient style.
#include "support/DBGridFixtures.h"

#include <QImage>
#include <QWidget>

using namespace testsupport;

namespace {

// Renders the grid after invalidating it and pumping events, reads pixels as COLORREF values, and
// compares them with a tolerance of 4 per channel. The test gives the grid a footer row and the
// name column its own yellow. It then measures the space between the last data row and the footer.
// For each vertical empty-space style, it checks the fill under the name column and the line at
// the sum column's right edge, at the top and bottom of that space.
class EmptySpace : public DBGridOverMemTable {
public:
    QImage Shot()
    {
        grid->Invalidate();
        PumpDBGrid();
        QImage img(grid->Width(), grid->Height(), QImage::Format_RGB32);
        grid->Widget()->render(&img);
        return img;
    }
    static COLORREF At(const QImage& Img, int X, int Y)
    {
        const QRgb c = Img.pixel(X, Y);
        // QRgb is reordered into COLORREF so it compares directly with ColorToRGB results.
        return RGB(qRed(c), qGreen(c), qBlue(c));
    }
    // The ends of a fade are a step or two into it.
    static bool Near(COLORREF A, COLORREF B)
    {
        return std::abs(GetRValue(A) - GetRValue(B)) <= 4 && std::abs(GetGValue(A) - GetGValue(B)) <= 4 &&
               std::abs(GetBValue(A) - GetBValue(B)) <= 4;
    }
};

TEST_F(EmptySpace, ColumnsColoursAndLinesGoOnDownToTheFooter)
{
    grid->SetFooterRowCount(1);
    TColumnEh* name = grid->FindFieldColumn(QStringLiteral("Name"));
    name->SetColor(clYellow);
    const int nameCol = grid->DataToRawColumn(name->Index());
    const int sumCol = grid->DataToRawColumn(grid->FindFieldColumn(QStringLiteral("Sum"))->Index());
    const int lastRow = grid->RowCount() - 1;
    PumpDBGrid();
    const TRect nameCell = grid->CellRect(nameCol, lastRow);
    const TRect sumCell = grid->CellRect(sumCol, lastRow);
    // One pixel below the last row's cell and two above the footer's top keep both samples clear
    // of row and footer lines.
    const int top = nameCell.Bottom + 1;
    const int bottom = grid->CellRect(nameCol, grid->RowCount()).Top - 2;
    // Over 100 pixels lets the midpoint sit well away from both ends of a fade.
    ASSERT_GT(bottom - top, 100) << "room under the rows";
    const COLORREF window = ColorToRGB(grid->Color());
    const COLORREF yellow = ColorToRGB(clYellow);
    const COLORREF line = ColorToRGB(grid->GridLineParams()->GetDataVertColor());
    // If the line matched the window colour, the gradient line's end could not be told from its
    // start.
    ASSERT_NE(line, window);
    const int x = (nameCell.Left + nameCell.Right) / 2;
    const int lineX = sumCell.Right - 1;

    struct Case {
        TDrawEmptySpaceStyle style;
        COLORREF fillTop, fillBottom, lineTop, lineBottom;
    };
    const Case cases[] = {
        {dessGradiendEh, yellow, window, line, window},
        {dessSolidEh, yellow, yellow, line, line},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.style));
        grid->GridLineParams()->SetVertEmptySpaceStyle(c.style);
        const QImage img = Shot();
        EXPECT_PRED2(Near, At(img, x, top), c.fillTop);
        EXPECT_PRED2(Near, At(img, x, bottom), c.fillBottom);
        EXPECT_PRED2(Near, At(img, lineX, top), c.lineTop);
        EXPECT_PRED2(Near, At(img, lineX, bottom), c.lineBottom);
        if (c.style == dessGradiendEh) {
            const COLORREF mid = At(img, x, (top + bottom) / 2);
            EXPECT_TRUE(!Near(mid, yellow) && !Near(mid, window)) << "fading half way: " << std::hex << mid;
        }
        // A column in the grid's own colour keeps it.
        EXPECT_EQ(At(img, (sumCell.Left + sumCell.Right) / 2, top), window);
    }
}

}  // namespace
