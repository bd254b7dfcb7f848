// Row panel mode: the places of the columns inside the panel cell from their lines, hidden
// columns, scaling that keeps neighbours touching, and hit-testing inside the cell.
#include "support/DBGridFixtures.h"

using namespace testsupport;

namespace {

// Fixture for placement tests. MakeColumns must run before At is read, because At returns a
// reference into the column's stored placement, which RelayoutCellsInRowPanel fills in.
class RowPanel : public DBGridOnForm {
public:
    // Columns with the given widths, line positions and line heights.
    void MakeColumns(std::initializer_list<std::array<int, 3>> Specs)
    {
        grid->BeginLayout();
        grid->Columns()->Clear();
        // Each spec is {width, first line, number of lines}; the column index follows the order of
        // the specs.
        for (const auto& s : Specs) {
            TColumnEh* c = grid->Columns()->Add();
            c->SetWidth(s[0]);
            c->SetInRowLinePos(s[1]);
            c->SetInRowLineHeight(s[2]);
        }
        grid->EndLayout();
        // The relayout runs after EndLayout, so the placements read through At come from the new
        // widths and lines.
        grid->Columns()->RelayoutCellsInRowPanel();
    }
    const TColumnEhInRowPanelPlacement& At(int I) { return grid->Columns()->Items(I)->InRowPanelPlacement(); }
    int Line() { return grid->GridLineWidth(); }
};

}  // namespace

TEST_F(RowPanel, ColumnsTakeTheirLinesLeftToRight)
{
    // Two side by side on line 0, one at the left of line 1, and one over lines 0 and 1 that
    // starts right of the wider of them.
    MakeColumns({{50, 0, 1}, {60, 0, 1}, {150, 1, 1}, {40, 0, 2}});
    const int g = Line();
    // g is the separator between places, h the height of one panel line.
    const int h = grid->InRowPanelLineHeight();
    struct Expected {
        int left, top, width, height;
    };
    const Expected expected[] = {
        {0, 0, 50, (g + h) - 1},
        {50 + g, 0, 60, (g + h) - 1},
        {0, g + h, 150, (g + h) - 1},
        {150 + g, 0, 40, 2 * (g + h) - 1},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(At(i).Left, expected[i].left) << i;
        EXPECT_EQ(At(i).Top, expected[i].top) << i;
        EXPECT_EQ(At(i).Width, expected[i].width) << i;
        EXPECT_EQ(At(i).Height, expected[i].height) << i;
        EXPECT_EQ(At(i).DataCellLeft, At(i).Left) << i;
        EXPECT_EQ(At(i).DataCellWidth, At(i).Width) << i;
    }
    // The cell's width reaches the right edge of the rightmost place: 150+g+40.
    EXPECT_EQ(grid->RowPanelMasterCellWidth(), 150 + g + 40);
    EXPECT_EQ(grid->RowPanelMasterCellHeight(), 2 * (g + h) - 1);
}

TEST_F(RowPanel, AHiddenColumnTakesNoRoomAndOddLinesReadAsTheFirst)
{
    MakeColumns({{50, 0, 1}, {70, 0, 1}, {30, 0, 1}});
    grid->Columns()->Items(1)->SetVisible(false);
    // Hiding a column does not move the others until the panel is laid out again.
    grid->Columns()->RelayoutCellsInRowPanel();
    EXPECT_EQ(At(1).Width, 0);
    // The hidden column keeps a zero-width slot, so the third column starts where the first ends:
    // 50+g.
    EXPECT_EQ(At(2).Left, At(1).Left);
    EXPECT_EQ(At(2).Left, 50 + Line());

    TColumnEh* c = grid->Columns()->Items(0);
    // The setters clamp their input: a negative line becomes 0, and any height below 1 becomes 1.
    c->SetInRowLinePos(-3);
    c->SetInRowLineHeight(0);
    EXPECT_EQ(c->InRowLinePos(), 0);
    EXPECT_EQ(c->InRowLineHeight(), 1);
    c->SetInRowLineHeight(-2);
    EXPECT_EQ(c->InRowLineHeight(), 1);
}

TEST_F(RowPanel, ScalingKeepsTouchingColumnsTouching)
{
    MakeColumns({{50, 0, 1}, {50, 0, 1}, {33, 0, 1}});
    const int g = Line();
    // The ratios are applied one after another, so the widths compound (2/3, then 3/7, then 7/5).
    // After each step, every left edge must still equal the previous column's right edge plus g.
    for (const auto& ratio : {std::pair{2, 3}, std::pair{3, 7}, std::pair{7, 5}}) {
        grid->Columns()->ScaleWidths(ratio.first, ratio.second);
        for (int i = 0; i + 1 < 3; ++i)
            EXPECT_EQ(At(i).Left + At(i).Width + g, At(i + 1).Left) << ratio.first << "/" << ratio.second;
    }
}

TEST_F(RowPanel, HitTestingFindsTheColumnUnderAPoint)
{
    MakeColumns({{50, 0, 1}, {60, 0, 1}, {150, 1, 1}});
    const int h = grid->InRowPanelLineHeight();
    EXPECT_EQ(grid->GetColumnInRowPanelAtPos(TPoint(10, 2), true), grid->Columns()->Items(0));
    EXPECT_EQ(grid->GetColumnInRowPanelAtPos(TPoint(60, 2), false), grid->Columns()->Items(1));
    EXPECT_EQ(grid->GetColumnInRowPanelAtPos(TPoint(100, h + 3), false), grid->Columns()->Items(2));
    // Right of the second column on line 0 nothing lies.
    EXPECT_EQ(grid->GetColumnInRowPanelAtPos(TPoint(140, 2), true), nullptr);
    TRect r;
    EXPECT_EQ(grid->GetCellRectInRowPanelAtPos(TPoint(100, h + 3), r, false), grid->Columns()->Items(2));
    // The rectangle spans the whole place: 0 to 150 across, and Top to Top+Height down.
    EXPECT_EQ(r, TRect(0, At(2).Top, 150, At(2).Top + At(2).Height));
    EXPECT_EQ(grid->GetCellRectInRowPanelAtPos(TPoint(140, 2), r, false), nullptr);
    // A miss also zeroes the out rectangle.
    EXPECT_EQ(r, TRect(0, 0, 0, 0));
}

TEST_F(RowPanel, SwitchingTheModeOnMakesTheFirstColumnCurrent)
{
    MakeColumns({{50, 0, 1}, {60, 0, 1}});
    grid->SetCol(grid->IndicatorOffset() + 1);
    grid->RowPanel()->SetActive(true);
    EXPECT_TRUE(grid->RowPanelActive());
    // Switching the mode on moves the current column back to the first one after the indicator.
    EXPECT_EQ(grid->Col(), grid->IndicatorOffset());
    // Another row panel's settings are copied.
    auto other = std::make_unique<TGridRowPanelEh>(grid);
    other->SetNavKeysNavigationType(rpntCellToCellEh);
    // Assigning copies the other panel's settings, including its inactive state, so the mode goes
    // off.
    grid->SetRowPanel(other.get());
    EXPECT_FALSE(grid->RowPanelActive());
    EXPECT_EQ(grid->RowPanel()->NavKeysNavigationType(), rpntCellToCellEh);
}
