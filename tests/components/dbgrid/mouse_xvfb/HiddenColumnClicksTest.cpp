// A column hidden while the grid is shown gives its place up at once: a click there takes the
// column that moved in, and no point of the grid stands for the hidden column any more.
#include "MouseDrag.h"
#include "support/MenuWaiting.h"

#include "platform/vcl/Menus.h"
#include "platform/vcl/PopupMenus.h"

using namespace testsupport;

namespace {

class HiddenColumnClicks : public GridMouseDrag {
protected:
    void SetUp() override
    {
        GridMouseDrag::SetUp();
        if (IsSkipped())
            return;
        WidenColumns(90);
    }
    void WidenColumns(int Width)
    {
        for (int i = 0; i < grid->Columns()->Count(); ++i)
            grid->Columns()->Items(i)->SetWidth(Width);
        WaitEvents(30);
    }
    static TPoint Middle(const TRect& R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }
    void ClickAt(TPoint P)
    {
        Press(P);
        Release(P);
        PauseClicks();
    }
    // Every point of the row lies in a shown column or in none.
    void ExpectOnlyShownColumnsAlong(int Y)
    {
        for (int x = 0; x < grid->ClientWidth(); ++x) {
            const TGridCoord c = grid->MouseCoord(x, Y);
            if (c.X >= grid->IndicatorOffset()) {
                EXPECT_TRUE(grid->Columns()->Items(grid->RawToDataColumn(c.X))->Visible()) << "x " << x;
            }
        }
    }
};

// Unticked in the indicator title's menu while the menu is up, as the user does.
TEST_F(HiddenColumnClicks, AColumnHiddenFromTheMenuLeavesItsPlaceToTheNext)
{
    grid->IndicatorTitle()->TitleButton = true;
    WaitEvents(30);
    const int row = grid->TopDataOffset() + 2;
    const TRect nameCell = grid->CellRect(RawCol(QStringLiteral("Name")), row);
    bool shown = false;
    WhenMenuShows([&](QMenu* m) {
        shown = true;
        TPopupMenu* menu = nullptr;
        grid->BuildIndicatorTitleMenu(menu);
        menu->Items()->Items(0)->Items(1)->Click();
        WaitEvents(30);
        m->close();
    });
    ClickAt(Middle(grid->CellRect(0, 0)));
    ASSERT_TRUE(shown);
    ASSERT_FALSE(Column(QStringLiteral("Name"))->Visible());
    ExpectOnlyShownColumnsAlong(Middle(nameCell).Y);
    ClickAt(Middle(nameCell));
    EXPECT_EQ(SelectedField(), QStringLiteral("Sum"));
    EXPECT_EQ(CurrentCode(), 3);
}

TEST_F(HiddenColumnClicks, TheLastColumnHiddenWhileScrolledToItTakesNoClick)
{
    WidenColumns(180);
    const int row = grid->TopDataOffset() + 2;
    SelectColumn(QStringLiteral("Sum"));
    WaitEvents(30);
    const TRect sumCell = grid->CellRect(RawCol(QStringLiteral("Sum")), row);
    ASSERT_FALSE(IsRectEmpty(sumCell));
    SelectColumn(QStringLiteral("Name"));
    Column(QStringLiteral("Sum"))->SetVisible(false);
    WaitEvents(30);
    ExpectOnlyShownColumnsAlong(Middle(sumCell).Y);
    ClickAt(Middle(sumCell));
    EXPECT_NE(SelectedField(), QStringLiteral("Sum"));
}

}  // namespace
