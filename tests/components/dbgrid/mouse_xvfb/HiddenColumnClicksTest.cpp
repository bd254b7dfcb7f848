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

namespace {

// The grid changes under the open filter editor: a column before it hidden inside an update
// or a layout (as the program does around an export), or the titles growing a line. The editor
// follows its cell each time, and its old place is the grid's again.
TEST_F(HiddenColumnClicks, TheOpenFilterEditorFollowsItsCell)
{
    struct Case {
        const char* Name;
        std::function<void()> Change;
    };
    const Case cases[] = {
        {"a column hidden inside an update",
         [&] {
             grid->BeginUpdate();
             Column(QStringLiteral("Code"))->SetVisible(false);
             grid->EndUpdate();
         }},
        {"a column hidden inside a layout",
         [&] {
             grid->BeginLayout();
             Column(QStringLiteral("Code"))->SetVisible(false);
             grid->EndLayout();
         }},
        {"the titles grow a line",
         [&] {
             grid->TitleParams()->SetMultiTitle(true);
             Column(QStringLiteral("Name"))->Title()->SetCaption(QStringLiteral("Док|Имя"));
         }},
    };
    grid->STFilter()->SetVisible(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Column(QStringLiteral("Code"))->SetVisible(true);
        grid->TitleParams()->SetMultiTitle(false);
        Column(QStringLiteral("Name"))->Title()->SetCaption(QStringLiteral("Name"));
        WaitEvents(30);
        const int filterRow = grid->TopDataOffset() - 1;
        const TRect oldCell = grid->CellRect(RawCol(QStringLiteral("Sum")), filterRow);
        ClickAt(Middle(oldCell));
        ASSERT_TRUE(grid->FilterEditMode());
        ASSERT_EQ(grid->FilterColumn(), Column(QStringLiteral("Sum")));
        c.Change();
        WaitEvents(30);
        TWinControl* editor = grid->FilterEdit();
        ASSERT_TRUE(grid->FilterEditMode());
        ASSERT_TRUE(editor->Widget()->isVisible());
        const TRect cell = grid->CellRect(RawCol(QStringLiteral("Sum")), grid->TopDataOffset() - 1);
        ASSERT_NE(cell, oldCell);
        EXPECT_GE(editor->Left(), cell.Left);
        EXPECT_LE(editor->Left() + editor->Width(), cell.Right + 1);
        EXPECT_GE(editor->Top(), cell.Top);
        EXPECT_LE(editor->Top() + editor->Height(), cell.Bottom + 1);
        grid->SetFocus();
        WaitEvents(30);
    }
}

}  // namespace

namespace {

// The result grid's make-up: grouped, multi-line titles, a footer, the row detail strip and the
// filter row; also with fitted columns. Whatever columns are hidden, widened, scrolled or
// selected, with the controls or the layout locked, groups toggled, the detail opened and a
// filter edited, the grid and its windows over the rows answer the mouse at every point as they
// do once resized: nothing waits for a resize to come right.
class GridAnswersAsResized : public GridMouseDrag {
protected:
    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeGroupedByKind(500, 260, false);
        grid->TitleParams()->SetMultiTitle(true);
        const char* titles[] = {"Код", "Док|Имя", "Док|Сумма", "Вид", "Флаг"};
        for (int i = 0; i < 5; ++i) {
            grid->Columns()->Items(i)->Title()->SetCaption(QString::fromUtf8(titles[i]));
            grid->Columns()->Items(i)->SetWidth(60 + 25 * i);
        }
        grid->SetFooterRowCount(1);
        grid->RowDetailPanel()->SetActive(true);
        grid->STFilter()->SetVisible(true);
        ShowAndFocus(form.get(), grid);
        WaitEvents(30);
    }
    // What a press at each point (every 2 pixels across, 4 down) would take.
    std::string Answers()
    {
        char buf[160];
        snprintf(buf, sizeof buf, "scroll %lld of %lld, rows %d, row %d, top %d, down %lld of %lld\n",
                 (long long)grid->HorzScrollPos(), (long long)grid->HorzAxis()->RolLen(), grid->RowCount(), grid->Row(),
                 grid->TopRow(), (long long)grid->VertScrollPos(), (long long)grid->VertAxis()->RolLen());
        std::string out = buf;
        // the grid's own windows over its rows: the detail panel and the filter editor
        for (TWinControl* w : {static_cast<TWinControl*>(grid->RowDetailPanelControl()), static_cast<TWinControl*>(grid->FilterEdit())}) {
            if (w && w->Widget()->isVisible()) {
                snprintf(buf, sizeof buf, "window %d,%d %dx%d\n", w->Left(), w->Top(), w->Width(), w->Height());
                out += buf;
            }
        }
        for (int y = 0; y < grid->ClientHeight(); y += 4) {
            snprintf(buf, sizeof buf, "y %d:", y);
            out += buf;
            for (int x = 0; x < grid->ClientWidth(); x += 2) {
                const TGridCoord c = grid->MouseCoord(x, y);
                int pos = 0, ofs = 0, col = -1;
                const bool sizing = grid->TitleColSizingHitTest(x, y, pos, ofs, col) == dgsColSizing;
                bool onBox = false;
                const bool group = grid->GroupRowAt(x, y, onBox) != nullptr;
                snprintf(buf, sizeof buf, " %d,%d%s%s%s%s", c.X, c.Y, sizing ? "s" : "", group ? "g" : "",
                         onBox ? "b" : "", grid->IsPointInRowDetailGlyph(x, y) ? "d" : "");
                out += buf;
            }
            out += "\n";
        }
        return out;
    }
    void Walk();
    void ExpectAsAfterResize(const std::string& What)
    {
        WaitEvents(30);
        const std::string before = Answers();
        // narrower first: a wider grid could pull the view back from the right end
        grid->SetWidth(grid->Width() - 1);
        WaitEvents(30);
        grid->SetWidth(grid->Width() + 1);
        WaitEvents(30);
        const std::string after = Answers();
        if (before == after)
            return;
        size_t i = 0;
        while (before[i] == after[i])
            ++i;
        const size_t line = before.rfind('\n', i) == std::string::npos ? 0 : before.rfind('\n', i) + 1;
        ADD_FAILURE() << What << "\n" << before.substr(0, before.find("y 0")) << "\n" << after.substr(0, after.find("y 0"))
                      << "\nbefore: " << before.substr(line, 200) << "\nafter:  " << after.substr(line, 200);
    }
};

// Sixty random steps, the same each run.
void GridAnswersAsResized::Walk()
{
    std::srand(1);
    for (int step = 0; step < 60 && !HasFailure(); ++step) {
        const int i = std::rand() % 5;
        const int what = std::rand() % 11;
        TColumnEh* c = grid->Columns()->Items(i);
        ExpectAsAfterResize([&] {
            switch (what) {
            case 0: c->SetVisible(!c->Visible()); return "shown or hidden";
            case 1: c->SetWidth(30 + std::rand() % 150); return "widened";
            case 2: grid->SetHorzScrollPos(grid->HorzAxis()->CheckRolStartVisPos(std::rand() % 400)); return "scrolled";
            case 3:
                if (c->Visible())
                    grid->SetSelectedIndex(i);
                return "selected";
            case 4:
                grid->BeginUpdate();
                c->SetVisible(!c->Visible());
                grid->EndUpdate();
                return "shown or hidden while the grid is updated";
            case 5:
                table->DisableControls();
                c->SetVisible(!c->Visible());
                table->EnableControls();
                return "shown or hidden while the controls are disabled";
            case 6:
                grid->BeginLayout();
                c->SetVisible(!c->Visible());
                grid->Columns()->Items((i + 1) % 5)->SetVisible(true);
                grid->EndLayout();
                return "two changed in one layout";
            case 7: grid->RowDetailPanel()->SetVisible(!grid->RowDetailPanel()->Visible()); return "detail opened or closed";
            case 8: table->SetRecNo(1 + std::rand() % 5); return "another record";
            case 10:
                if (c->Visible())
                    grid->StartEditFilter(i);
                return "filter edited";
            default:
                if (TGroupDataTreeNodeEh* n = grid->DataGrouping()->GroupDataTree()->GetFlatVisibleItem(0);
                    n && n->NodeType() == dntDataGroupEh)
                    n->SetExpanded(!n->Expanded());
                return "first group toggled";
            }
        }() + std::string(" (step ") + std::to_string(step) + ", column " + std::to_string(i) + ")");
    }
}


TEST_F(GridAnswersAsResized, WhateverHappensToTheColumns)
{
    Walk();
}

TEST_F(GridAnswersAsResized, WhateverHappensToFittedColumns)
{
    grid->SetAutoFitColWidths(true);
    WaitEvents(30);
    Walk();
}

}  // namespace
