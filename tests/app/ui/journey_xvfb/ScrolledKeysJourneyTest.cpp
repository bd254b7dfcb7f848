// Keys in the grouped result grid after the user scrolled it by the wheel, the bar and pages: a
// key moves from the row that is current, never from a row the user did not go to.
#include "support/ProgramOnXServer.h"
#include "support/ServerInput.h"
#include "support/ServerKeyboard.h"

#include "components/foundation/GridToolCtrlsEh.h"

#include <QTest>

using namespace journey;
using namespace testsupport;

namespace {

class ScrolledKeysJourney : public ProgramOnXServer {
protected:
    ::testing::AssertionResult CurrentRowOnScreen()
    {
        const int row = Grid()->Row(), top = Grid()->TopRow(), last = Grid()->LastFullVisibleRow();
        if (row >= top && row <= last)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "row " << row << " while rows " << top << " to " << last << " are shown";
    }
};

// Every counterparty open, the first record clicked; then, after the view was moved one way or
// another, three pages down, three up, Ctrl+End and Down: the last row is current and shown.
TEST_F(ScrolledKeysJourney, CtrlEndAndDownStayAtTheEndAfterEveryKindOfScroll)
{
    StartProgram(10);
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    Grid()->DataGrouping()->GroupLevels()->Items(0)->ExpandNodes();
    const int rows = Tree()->FlatVisibleCount();
    ASSERT_GT(rows, Grid()->VisibleRowCount()) << "the rows fit the window";
    ASSERT_TRUE(GiveKeyboard(Grid()));
    QWidget* g = Grid()->Widget();
    const QPoint middle(g->width() / 2, g->height() / 2);
    TScrollBar* bar = Grid()->VertScrollBarPanelControl()->ScrollBar();
    const TRect down = bar->SecondButtonRect();
    struct Prelude {
        const char* Name;
        std::function<void()> Do;
    };
    const Prelude preludes[] = {
        {"nothing", [] {}},
        {"the wheel down and back up",
         [&] {
             for (const int delta : {-120, 120})
                 for (int i = 0; i < 5; ++i)
                     ServerWheel(g, middle, delta);
         }},
        {"the bar's arrow", [&] {
             for (int i = 0; i < 3; ++i)
                 ServerClick(bar->Widget(), QPoint((down.Left + down.Right) / 2, (down.Top + down.Bottom) / 2));
         }},
    };
    for (const Prelude& p : preludes) {
        SCOPED_TRACE(std::string("after ") + p.Name);
        ClickRow(1, 1);
        ASSERT_EQ(Grid()->CurGroupDataNode()->NodeType(), dntDataSetRecordEh);
        p.Do();
        for (const Qt::Key page : {Qt::Key_PageDown, Qt::Key_PageUp})
            for (int i = 0; i < 3; ++i)
                ServerKey(g, page);
        ServerKey(g, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(Grid()->Row(), RowOfFlatIndex(rows - 1)) << "Ctrl+End";
        ServerKey(g, Qt::Key_Down);
        EXPECT_EQ(Grid()->Row(), RowOfFlatIndex(rows - 1)) << "Down";
        EXPECT_TRUE(CurrentRowOnScreen());
    }
    EXPECT_TRUE(user.Calls.empty());
}

// The horizontal thumb dragged to the right end with the first column current: Home shows that
// column again, as End and Home would.
TEST_F(ScrolledKeysJourney, HomeAfterTheHorizontalThumbShowsTheFirstColumn)
{
    StartProgram(10);
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    Grid()->DataGrouping()->GroupLevels()->Items(0)->ExpandNodes();
    ASSERT_TRUE(Grid()->HorzScrollBar()->IsScrollBarShowing()) << "the columns fit the window";
    const int first = Grid()->FirstVisibleColumn()->Index();
    ClickRow(1, first);
    ASSERT_EQ(Grid()->SelectedIndex(), first);
    ASSERT_EQ(Grid()->HorzScrollPos(), 0);
    TScrollBar* bar = Grid()->HorzScrollBarPanelControl()->ScrollBar();
    QWidget* b = bar->Widget();
    const TRect t = bar->ThumbRect();
    const QPoint from = b->mapTo(b->window(), QPoint((t.Left + t.Right) / 2, (t.Top + t.Bottom) / 2));
    const QPoint to = b->mapTo(b->window(), QPoint(b->width() - 1, (t.Top + t.Bottom) / 2));
    QTest::mousePress(ServerWindowOf(b), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(ServerWindowOf(b), to);
    QTest::mouseRelease(ServerWindowOf(b), Qt::LeftButton, Qt::NoModifier, to);
    WaitEvents(50);
    ASSERT_GT(Grid()->HorzScrollPos(), 0) << "the thumb scrolled nothing";
    ServerKey(Grid()->Widget(), Qt::Key_Home);
    EXPECT_EQ(Grid()->SelectedIndex(), first);
    EXPECT_EQ(Grid()->HorzScrollPos(), 0);
    EXPECT_TRUE(CurrentRowOnScreen());
}

}  // namespace

namespace {

// The result grid hides its first column (the counterparty, shown by the grouping) and, for the
// live result, its last (the tick box). Real keys: Left on the first column shown and Down keep
// to that column, so Right goes on to the next one; Right on the last column shown and Up keep
// to it; in the saved result Space there ticks the record Up went to.
TEST_F(ScrolledKeysJourney, LeftAndRightKeepToTheColumnsShown)
{
    TServerKeyboard keyboard;
    ASSERT_TRUE(keyboard.Available()) << "the X server has no test extension";
    const xcb_keycode_t left = keyboard.KeyCodeOf(0xff51), right = keyboard.KeyCodeOf(0xff53),
                        up = keyboard.KeyCodeOf(0xff52), down = keyboard.KeyCodeOf(0xff54),
                        end = keyboard.KeyCodeOf(0xff57), space = keyboard.KeyCodeOf(0x20);
    StartProgram(4);
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "saved result" : "live result");
        if (saved) {
            ASSERT_NO_FATAL_FAILURE(SaveAndLoad());
        }
        Grid()->DataGrouping()->GroupLevels()->Items(0)->ExpandNodes();
        int at = 0;   // a record with another record after it
        auto record = [&](int i) { return Tree()->GetFlatVisibleItem(i)->NodeType() == dntDataSetRecordEh; };
        while (at + 1 < Tree()->FlatVisibleCount() && !(record(at) && record(at + 1)))
            ++at;
        ASSERT_LT(at + 1, Tree()->FlatVisibleCount()) << "no two records in a row";
        const int first = Grid()->FirstVisibleColumn()->Index();
        int last = Grid()->Columns()->Count() - 1;
        while (!Grid()->Columns()->Items(last)->Visible())
            --last;
        ASSERT_FALSE(Grid()->Columns()->Items(0)->Visible());
        ASSERT_EQ(last < Grid()->Columns()->Count() - 1, !saved) << "the tick box is shown in the saved result only";
        Grid()->SetHorzScrollPos(0);   // the last pass ended on the last column
        ClickRow(at, first);
        ASSERT_TRUE(GiveKeyboard(Grid()));
        ASSERT_TRUE(WaitFor([&] { return keyboard.FocusWindow() == Grid()->Widget()->effectiveWinId(); }));
        ASSERT_EQ(Grid()->Row(), RowOfFlatIndex(at));
        ASSERT_EQ(Grid()->SelectedIndex(), first);

        keyboard.Click(left);
        keyboard.Click(down);
        ASSERT_TRUE(WaitFor([&] { return Grid()->Row() == RowOfFlatIndex(at + 1); })) << "Down";
        EXPECT_EQ(Grid()->SelectedIndex(), first) << "Left left the columns shown";
        keyboard.Click(right);
        EXPECT_TRUE(WaitFor([&] { return Grid()->SelectedIndex() != first; }));
        EXPECT_EQ(Grid()->SelectedIndex(), first + 1);

        keyboard.Click(end);
        ASSERT_TRUE(WaitFor([&] { return Grid()->SelectedIndex() == last; })) << "End";
        keyboard.Click(right);
        keyboard.Click(up);
        ASSERT_TRUE(WaitFor([&] { return Grid()->Row() == RowOfFlatIndex(at); })) << "Up";
        EXPECT_EQ(Grid()->SelectedIndex(), last) << "Right left the columns shown";
        if (saved) {
            TDataSet* t = GridData(Grid());
            keyboard.Click(space);
            EXPECT_TRUE(WaitFor([&] { return t->State() == dsEdit && t->FieldByName(QStringLiteral("hide"))->AsBoolean(); }))
                << "Space ticked nothing";
        }
    }
}

}  // namespace
