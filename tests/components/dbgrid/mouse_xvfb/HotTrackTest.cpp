// The cell under the mouse on a real X server: title filter buttons drawn only near the mouse
// come and go as it moves, and with dghHotTrack the row under the mouse is lit.
#include "support/GridOnXServer.h"

using namespace testsupport;

namespace {

class HotTrack : public GridOnXServer {
protected:
    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeGrid(true);
        for (int i = 1; i <= 5; ++i)
            table->AppendRecord({Variant(i), Variant(QStringLiteral("Имя %1").arg(i)), Variant(i * 10)});
        table->First();
        ShowAndFocus(form.get(), grid);
        WaitEvents(50);
    }
    void FilterButtonsIn(TDBGridFilterButtonDrawTimeEh DrawTime)
    {
        grid->STFilter()->SetVisible(true);
        grid->STFilter()->SetLocation(stflInTitleFilterEh);
        grid->STFilter()->SetFilterButtonDrawTime(DrawTime);
        WaitEvents(50);
    }
    // The columns (by field) whose title shows its filter button now.
    QString ButtonsShown()
    {
        QStringList shown;
        for (const char* f : {"Code", "Name", "Sum"})
            if (!IsRectEmpty(grid->TitleFilterButtonAt(RawCol(QString::fromLatin1(f)), 0)))
                shown << QString::fromLatin1(f);
        return shown.join(QLatin1Char(','));
    }
};

TEST_F(HotTrack, AFilterButtonShownInTheHotCellFollowsTheMouse)
{
    FilterButtonsIn(fbdtWhenCellHotEh);
    const int top = grid->TopDataOffset();
    EXPECT_EQ(ButtonsShown().toStdString(), "");
    const struct {
        const char* over;
        int row;
        const char* shown;
    } moves[] = {{"Code", 0, "Code"}, {"Name", 0, "Name"}, {"Name", top + 1, ""}, {"Sum", 0, "Sum"}};
    for (const auto& m : moves) {
        SCOPED_TRACE(testing::Message() << m.over << " " << m.row);
        MouseMove(CellPoint(RawCol(QString::fromLatin1(m.over)), m.row));
        EXPECT_EQ(ButtonsShown().toStdString(), m.shown);
    }
}

TEST_F(HotTrack, FilterButtonsShownInTheHotRowComeWithTheMouseOverTheTitles)
{
    FilterButtonsIn(fbdtWhenRowHotEh);
    EXPECT_EQ(ButtonsShown().toStdString(), "");
    MouseMove(CellPoint(RawCol(QStringLiteral("Name")), 0));
    EXPECT_EQ(ButtonsShown().toStdString(), "Code,Name,Sum");
    MouseMove(CellPoint(RawCol(QStringLiteral("Name")), grid->TopDataOffset() + 2));
    EXPECT_EQ(ButtonsShown().toStdString(), "");
}

// The current row is the first; the mouse lights the third and then the fourth.
TEST_F(HotTrack, TheRowUnderTheMouseIsLitWithHotTracking)
{
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghHotTrack, dghRowHighlight});
    const int top = grid->TopDataOffset();
    const int name = RawCol(QStringLiteral("Name"));
    auto background = [&](int Row) {
        WaitEvents(50);
        const QImage shot = SettledShot(grid);
        const TRect r = grid->CellRect(name, Row);
        return shot.pixel(r.Right - 3, r.Top + 2) & 0xFFFFFF;
    };
    const uint32_t plain = background(top + 2);
    MouseMove(CellPoint(name, top + 2));
    EXPECT_NE(background(top + 2), plain) << "the row under the mouse is not lit";
    EXPECT_EQ(background(top + 3), plain);
    MouseMove(CellPoint(RawCol(QStringLiteral("Code")), top + 3));
    EXPECT_EQ(background(top + 2), plain) << "the row the mouse left stays lit";
    EXPECT_NE(background(top + 3), plain);
}

}  // namespace
