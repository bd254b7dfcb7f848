// The counterparty rows of the result grid, which is wider than its window: scrolled sideways
// by pixels, each row's [+] box is where a press opens the group, as far as it is in view, and
// a press on the counterparty's name leaves the group as it is; the cream band of the groups
// goes on beside open ledger entries down to the next row.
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

TEST_F(GroupBandJourney, TheGroupsBandGoesOnBesideOpenEntries)
{
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_NO_FATAL_FAILURE(OpenSomeEntries());
    TDBGridEh* g = Grid();
    const int row = g->Row();
    const TRect cell = g->CellRect(g->DataToRawColumn(g->FirstVisibleColumn()->Index()), row);
    const int dataBottom = cell.Top + g->GetDataRowHeight(row - g->TopDataOffset());
    TWinControl* panel = g->RowDetailPanelControl();
    ASSERT_TRUE(panel->Visible());
    ASSERT_EQ(panel->Top(), dataBottom);
    ASSERT_EQ(g->ExtraFirstColumnWidth(), 18);
    const TColor cream = g->DataGrouping()->GroupLevels()->Items(0)->Color();
    const QImage img = testsupport::SettledShot(g, QStringLiteral("group-band-open-entries"));
    // the band's inside, from the record's data down to the panel's bottom
    const TRect band(cell.Left + 2, cell.Top + 2, cell.Left + 15, panel->Top() + panel->Height() - 2);
    EXPECT_EQ(testsupport::PixelsIn(img, band, cream), band.Width() * band.Height());
}

}  // namespace
