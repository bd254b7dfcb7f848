// A column hidden while the grid is shown gives its place up at once: a click there takes the
// column that moved in, and no point of the grid stands for the hidden column any more.
#include "MouseDrag.h"
#include "support/MenuWaiting.h"

#include "platform/vcl/Menus.h"
#include "platform/vcl/PopupMenus.h"

#include <functional>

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

namespace {

// Hidden while the table's controls are disabled (as while a job fills it), while the grid is
// not shown, and while the row detail panel is open: each time the place goes to the next column.
TEST_F(HiddenColumnClicks, TheColumnsPlaceIsFreedWhateverTheGridIsDoing)
{
    struct Case {
        const char* Name;
        std::function<void()> Before, After;
    };
    const Case cases[] = {
        {"controls disabled", [&] { table->DisableControls(); }, [&] { table->EnableControls(); }},
        {"grid not shown", [&] { grid->SetVisible(false); }, [&] { grid->SetVisible(true); }},
        {"detail panel open",
         [&] {
             grid->RowDetailPanel()->SetActive(true);
             grid->RowDetailPanel()->SetHeight(40);
             WaitEvents(30);
             grid->RowDetailPanel()->SetVisible(true);
         },
         [&] {
             grid->RowDetailPanel()->SetVisible(false);
             grid->RowDetailPanel()->SetActive(false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Column(QStringLiteral("Name"))->SetVisible(true);
        WaitEvents(30);
        c.Before();
        WaitEvents(30);
        const TRect nameCell = grid->CellRect(RawCol(QStringLiteral("Name")), grid->TopDataOffset());
        Column(QStringLiteral("Name"))->SetVisible(false);
        WaitEvents(30);
        c.After();
        WaitEvents(30);
        ExpectOnlyShownColumnsAlong(Middle(nameCell).Y);
    }
}

// In a grouped grid whose group column is hidden and whose detail panel is active (the result
// grid's layout), the first shown column moves over and back, and a column hidden after it
// still gives its place up.
TEST_F(HiddenColumnClicks, AGroupedGridsFirstColumnComesAndGoes)
{
    grid->RowDetailPanel()->SetActive(true);
    GroupOpenBy(QStringLiteral("Code"));
    Column(QStringLiteral("Code"))->SetVisible(false);
    WaitEvents(30);
    const TRect nameCell = grid->CellRect(RawCol(QStringLiteral("Name")), grid->TopDataOffset() + 1);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Column(QStringLiteral("Name"))->SetVisible(false);
        WaitEvents(30);
        ExpectOnlyShownColumnsAlong(Middle(nameCell).Y);
        Column(QStringLiteral("Name"))->SetVisible(true);
        Column(QStringLiteral("Code"))->SetVisible(round == 0);
        WaitEvents(30);
    }
}

}  // namespace

namespace {

// A hidden column keeps its grid column at no width: the filter editor opens over the cell
// clicked, also with a hidden column before it, and moves with that cell when another column
// is hidden while it is open; a click on the cell lands in the editor.
TEST_F(HiddenColumnClicks, TheFilterEditorLiesOverItsOwnCellPastHiddenColumns)
{
    grid->STFilter()->SetVisible(true);
    Column(QStringLiteral("Code"))->SetVisible(false);
    WaitEvents(30);
    const int filterRow = grid->TopDataOffset() - 1;
    ASSERT_GE(filterRow, 0);
    auto sumFilterCell = [&] { return grid->CellRect(RawCol(QStringLiteral("Sum")), filterRow); };
    auto expectOverSumCell = [&] {
        ASSERT_TRUE(grid->FilterEditMode());
        ASSERT_EQ(grid->FilterColumn(), Column(QStringLiteral("Sum")));
        TWinControl* editor = grid->FilterEdit();
        const TRect cell = sumFilterCell();
        EXPECT_TRUE(editor->Widget()->isVisible());
        EXPECT_GE(editor->Left(), cell.Left);
        EXPECT_LE(editor->Left() + editor->Width(), cell.Right + 1);
        EXPECT_GT(editor->Width(), cell.Width() / 2);
        const TPoint inCell = grid->ClientToScreen(Middle(cell));
        EXPECT_EQ(QApplication::widgetAt(inCell.X, inCell.Y), editor->Widget());
    };
    ClickAt(Middle(sumFilterCell()));
    expectOverSumCell();
    Column(QStringLiteral("Name"))->SetVisible(false);
    WaitEvents(30);
    expectOverSumCell();
    Column(QStringLiteral("Name"))->SetVisible(true);
    Column(QStringLiteral("Code"))->SetVisible(true);
    WaitEvents(30);
    expectOverSumCell();
}

}  // namespace
