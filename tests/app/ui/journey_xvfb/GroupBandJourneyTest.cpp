// The counterparty rows of the result grid, which is wider than its window: scrolled sideways
// by pixels, each row's [+] box is where a press opens the group, as far as it is in view, and
// a press on the counterparty's name leaves the group as it is.
#include "support/GroupBoxUnderScroll.h"
#include "support/ProgramOnXServer.h"

using namespace journey;

namespace {

class GroupBandJourney : public ProgramOnXServer {};

TEST_F(GroupBandJourney, TheBoxOpensTheGroupWhereItIsDrawnAtEveryScroll)
{
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    TDBGridEh* g = Grid();
    ASSERT_GE(Tree()->FlatVisibleCount(), 2);
    // the first row is current: its presses change nothing of the second one's picture
    TGroupDataTreeNodeEh* current = Tree()->GetFlatVisibleItem(0);
    TGroupDataTreeNodeEh* other = Tree()->GetFlatVisibleItem(1);
    ASSERT_EQ(g->Row(), RowOfFlatIndex(0));
    ASSERT_EQ(other->NodeType(), dntDataGroupEh);
    g->SetHorzScrollPos(0);
    const int first = g->DataToRawColumn(g->FirstVisibleColumn()->Index());
    ASSERT_GT(g->HorzAxis()->RolLen(), g->HorzAxis()->RolClientLen()) << "the result is wider than the window";
    testsupport::GroupBoxUnderScroll box(g, g->CellRect(first, RowOfFlatIndex(1)).Left,
                                         [this](TPoint P) { Click(Grid(), P); });
    const int width = g->ColWidths(first);
    for (const int pos : {0, 4, 12, 30, width - 10, width + 25})
        ASSERT_NO_FATAL_FAILURE(box.Check(pos, other, current));
    EXPECT_TRUE(user.Calls.empty());
}

}  // namespace
