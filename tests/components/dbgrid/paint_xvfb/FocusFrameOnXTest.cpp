// The dotted frame of the focused cell on a real X server: drawn or left out as the grid's style
// says.
#include "support/GridOnXServer.h"

using namespace testsupport;

namespace {

class FocusFrameOnX : public GridOnXServer {
protected:
    TDBGridEhStyle* style = nullptr;
    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeGrid(false);
        for (int i = 1; i <= 3; ++i)
            table->AppendRecord({Variant(i), Variant(QStringLiteral("Имя %1").arg(i))});
        table->First();
        style = Create<TDBGridEhStyle>(form.get());
        grid->SetStyle(style);
        ShowAndFocus(form.get(), grid);
        WaitEvents(100);
    }
    QImage Shot()
    {
        grid->Repaint();
        return SettledShot(grid);
    }
    // The pixels of a cell's outermost ring, where the dotted frame lies.
    static QList<QRgb> Ring(const QImage& shot, const TRect& r)
    {
        QList<QRgb> out;
        for (int x = r.Left; x < r.Right - 1; ++x)
            out << shot.pixel(x, r.Top) << shot.pixel(x, r.Bottom - 2);
        for (int y = r.Top; y < r.Bottom - 1; ++y)
            out << shot.pixel(r.Left, y) << shot.pixel(r.Right - 2, y);
        return out;
    }
};

TEST_F(FocusFrameOnX, TheStyleDecidesWhetherTheFocusedCellIsFramed)
{
    ASSERT_TRUE(grid->Focused());
    const TRect focused = grid->CellRect(grid->Col(), grid->Row());
    const TRect other = grid->CellRect(grid->Col(), grid->Row() + 1);
    style->SetIsDrawFocusRect(true);
    const QImage framed = Shot();
    style->SetIsDrawFocusRect(false);
    const QImage plain = Shot();
    EXPECT_NE(Ring(framed, focused), Ring(plain, focused)) << "the frame comes and goes with the style";
    EXPECT_EQ(Ring(framed, other), Ring(plain, other)) << "other cells are never framed";
}

}  // namespace
