// The filter row under the titles paints each column's filter text on the filter row's colour
// with a drop-down button at the right; inside the titles a filtered column's title shows a
// button and the funnel mark beside it.
#include "support/DBGridFixtures.h"

#include "components/foundation/ToolCtrlsEh.h"

#include <QImage>
#include <QWidget>

using namespace testsupport;

namespace {

class FilterPainting : public DBGridOverMemTable {
protected:
    QImage Painted()
    {
        grid->Invalidate();
        PumpDBGrid();
        return grid->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    static uint32_t Rgb(TColor c)
    {
        const uint32_t ref = ColorToRGB(c);
        return ((ref & 0xFF) << 16) | (ref & 0xFF00) | ((ref >> 16) & 0xFF);
    }
    static int InkIn(const QImage& img, const TRect& r)
    {
        int ink = 0;
        for (int y = std::max(0, r.Top); y < std::min(img.height(), r.Bottom); ++y)
            for (int x = std::max(0, r.Left); x < std::min(img.width(), r.Right); ++x)
                ink += qGray(img.pixel(x, y)) < 110;
        return ink;
    }
    // Pixels of a rectangle that differ from a colour.
    static int OtherThan(const QImage& img, const TRect& r, uint32_t Colour)
    {
        int n = 0;
        for (int y = std::max(0, r.Top); y < std::min(img.height(), r.Bottom); ++y)
            for (int x = std::max(0, r.Left); x < std::min(img.width(), r.Right); ++x)
                n += (img.pixel(x, y) & 0xFFFFFF) != Colour;
        return n;
    }
    int Raw(const char* Field) { return grid->DataToRawColumn(grid->FindFieldColumn(QLatin1String(Field))->Index()); }
    TSTColumnFilterEh* Filter(const char* Field) { return grid->FindFieldColumn(QLatin1String(Field))->STFilter(); }
    int ButtonWidth() { return grid->Flat() ? DefaultEditButtonWidth() + (ThemesEnabledEh() ? 0 : 1) : GetSystemMetrics(SM_CXVSCROLL); }
};

TEST_F(FilterPainting, TheFilterRowShowsEachColumnsTextOnItsColourWithAButton)
{
    grid->FindFieldColumn(QStringLiteral("Name"))->SetWidth(120);
    grid->STFilter()->SetVisible(true);
    grid->STFilter()->SetColor(TColor(0x00C0F0FF));
    Filter("Name")->SetExpressionStr(QStringLiteral("~Аль%"));
    const QImage img = Painted();
    const TRect name = grid->CellRect(Raw("Name"), 1);
    const TRect code = grid->CellRect(Raw("Code"), 1);
    // The cell's rectangle holds its right and bottom lines.
    const TRect nameText(name.Left, name.Top, name.Right - ButtonWidth() - 2, name.Bottom - 1);
    const TRect codeText(code.Left, code.Top, code.Right - ButtonWidth() - 2, code.Bottom - 1);
    EXPECT_GT(InkIn(img, nameText), 0) << "the filter text";
    EXPECT_EQ(InkIn(img, codeText), 0) << "no filter, no text";
    // The text area is the filter row's colour, the button at the right is not.
    const uint32_t colour = Rgb(TColor(0x00C0F0FF));
    EXPECT_EQ(img.pixel((codeText.Left + codeText.Right) / 2, (code.Top + code.Bottom) / 2) & 0xFFFFFF, colour);
    EXPECT_GT(OtherThan(img, TRect(code.Right - ButtonWidth() - 1, code.Top, code.Right - 1, code.Bottom - 1), colour), 0);

    // The titles are painted as before: no button, no mark.
    const TRect title = grid->CellRect(Raw("Name"), 0);
    EXPECT_TRUE(IsRectEmpty(grid->TitleFilterButtonAt(Raw("Name"), 0)));
    grid->STFilter()->SetVisible(false);
    const QImage plain = Painted();
    EXPECT_EQ(plain.copy(title.Left, title.Top, title.Width(), title.Height()),
              img.copy(title.Left, title.Top, title.Width(), title.Height()));
}

TEST_F(FilterPainting, InTheTitlesAFilteredColumnShowsItsMark)
{
    grid->FindFieldColumn(QStringLiteral("Name"))->SetWidth(120);
    grid->STFilter()->SetVisible(true);
    grid->STFilter()->SetLocation(stflInTitleFilterEh);
    const QImage before = Painted();
    const TRect button = grid->TitleFilterButtonAt(Raw("Name"), 0);
    ASSERT_FALSE(IsRectEmpty(button));
    const TRect title = grid->CellRect(Raw("Name"), 0);
    EXPECT_EQ(button.Right, title.Right - 1);
    EXPECT_LE(button.Width(), ButtonWidth());
    // The mark sits left of the button at the top, only while the column has a filter.
    const TRect mark(button.Left - 6, title.Top, button.Left, title.Top + 8);
    Filter("Name")->SetExpressionStr(QStringLiteral("~Аль%"));
    const QImage filtered = Painted();
    EXPECT_NE(filtered.copy(mark.Left, mark.Top, mark.Width(), mark.Height()),
              before.copy(mark.Left, mark.Top, mark.Width(), mark.Height()));
    const TRect codeTitle = grid->CellRect(Raw("Code"), 0);
    EXPECT_EQ(filtered.copy(codeTitle.Left, codeTitle.Top, codeTitle.Width(), codeTitle.Height()),
              before.copy(codeTitle.Left, codeTitle.Top, codeTitle.Width(), codeTitle.Height()));
    // Drawn only while its list is open, the button leaves the title alone otherwise.
    grid->STFilter()->SetFilterButtonDrawTime(fbdtWhenCellHotEh);
    EXPECT_TRUE(IsRectEmpty(grid->TitleFilterButtonAt(Raw("Name"), 0)));
}

}  // namespace
