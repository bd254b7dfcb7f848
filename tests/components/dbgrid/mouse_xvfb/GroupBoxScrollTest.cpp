// The expand box of a group row in a grid whose columns scroll by pixels: it goes with the first
// column, and a press takes it where it is drawn, partly under the indicator and not at all once
// scrolled out, when a press there lands on the group's text.
#include "support/GridOnXServer.h"
#include "support/GroupBoxUnderScroll.h"

using namespace testsupport;

namespace {

class GroupBoxScroll : public GridOnXServer {
protected:
    // The rows of MakeGroupedByKind in columns wider than the grid, the band in a colour the
    // glyph does not use.
    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeGroupedByKind(420, 260, false);
        for (int i = 0; i < grid->Columns()->Count(); ++i)
            grid->Columns()->Items(i)->SetWidth(120);
        grid->DataGrouping()->GroupLevels()->Items(0)->SetColor(TColor(0x00A0E0C8));
        ShowAndFocus(form.get(), grid);
        WaitEvents(50);
    }
};

TEST_F(GroupBoxScroll, APressTakesTheBoxWhereItIsDrawn)
{
    const int top = grid->TopDataOffset();
    TGroupDataTreeNodeEh* a = grid->GroupDataNodeOfRow(0);
    TGroupDataTreeNodeEh* b = grid->GroupDataNodeOfRow(4);
    ASSERT_TRUE(a && b && a->Expanded() && b->Expanded());
    ASSERT_EQ(grid->Row(), top + 5) << "a record is current, not a group row";
    const int first = RawCol(QStringLiteral("Code"));
    ASSERT_EQ(grid->HorzScrollPos(), 0);
    GroupBoxUnderScroll box(grid, grid->CellRect(first, top).Left, [this](TPoint P) { MouseClick(P); });
    // unscrolled, a few pixels, the box half under the indicator, the box out of view, the first
    // column partly and wholly out
    const int width = grid->ColWidths(first);
    for (const int pos : {0, 4, 12, 30, width - 10, width + 25})
        ASSERT_NO_FATAL_FAILURE(box.Check(pos, a, b));
}

}  // namespace
