// The keys that move the current row of the grouped result grid bring that row into view,
// whether it is a record or a counterparty's row: a row moved to out of sight would leave the
// user typing into something unseen.
#include "support/ProgramOnXServer.h"
#include "support/ServerInput.h"

using namespace journey;
using namespace testsupport;

namespace {

class GroupedKeysJourney : public ProgramOnXServer {
protected:
    // Where the current row stands: "on screen" when it is one of the rows shown whole.
    ::testing::AssertionResult CurrentRowOnScreen()
    {
        const int row = Grid()->Row(), top = Grid()->TopRow(), shown = Grid()->VisibleRowCount();
        if (row >= top && row < top + shown)
            return ::testing::AssertionSuccess();
        TGroupDataTreeNodeEh* node = Grid()->CurGroupDataNode();
        return ::testing::AssertionFailure()
               << "row " << row << " (" << (node && node->NodeType() == dntDataGroupEh ? "group" : "record")
               << ") while rows " << top << " to " << top + shown - 1 << " are shown";
    }
};

TEST_F(GroupedKeysJourney, EveryKeyThatMovesTheRowBringsItIntoView)
{
    StartProgram(12);
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    // Every counterparty open but the first and the last, so the list runs far past the window
    // and begins and ends with a closed counterparty's row.
    Grid()->DataGrouping()->GroupLevels()->Items(0)->ExpandNodes();
    TGroupDataTreeNodeEh* root = Tree()->Root();
    ASSERT_GE(root->Count(), 3);
    root->GetDataItem(0)->SetExpanded(false);
    root->GetDataItem(root->Count() - 1)->SetExpanded(false);
    const int rows = Tree()->FlatVisibleCount();
    ASSERT_GT(rows, Grid()->VisibleRowCount() + 10) << "the rows fit the window";
    ClickRow(0, 1);
    ASSERT_TRUE(GiveKeyboard(Grid()));
    ASSERT_EQ(Grid()->Row(), RowOfFlatIndex(0));

    struct Step {
        const char* Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        int Times;          // pressed this often, the row checked after each
        int Ends;           // the flat index the row ends at
        int ToARecord;      // pressed first until a record is current (Ctrl+Home and Ctrl+End are a record's keys)
    };
    const int pages = rows / Grid()->VisibleRowCount() + 1;
    const Step steps[] = {
        {"PageDown", Qt::Key_PageDown, Qt::NoModifier, pages, rows - 1, 0},
        {"PageUp", Qt::Key_PageUp, Qt::NoModifier, pages, 0, 0},
        {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, 1, rows - 1, Qt::Key_Down},
        {"Up", Qt::Key_Up, Qt::NoModifier, rows - 1, 0, 0},
        {"Down", Qt::Key_Down, Qt::NoModifier, rows - 1, rows - 1, 0},
        {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, 1, 0, Qt::Key_Up},
    };
    const auto onARecord = [&] { return Grid()->CurGroupDataNode()->NodeType() == dntDataSetRecordEh; };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Name);
        for (int i = 0; s.ToARecord && !onARecord() && i < rows; ++i)
            ServerKey(Grid()->Widget(), Qt::Key(s.ToARecord));
        ::testing::AssertionResult seen = ::testing::AssertionSuccess();
        for (int i = 0; i < s.Times && seen; ++i) {
            ServerKey(Grid()->Widget(), s.Key, s.Mods);
            seen = CurrentRowOnScreen() << " after press " << i + 1;
        }
        EXPECT_TRUE(seen);
        EXPECT_EQ(Grid()->Row(), RowOfFlatIndex(s.Ends));
    }
    EXPECT_TRUE(user.Calls.empty());
}

}  // namespace
