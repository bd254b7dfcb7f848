// Keys of the data grid after the user scrolled it with the mouse: a key that finds the current
// cell where it is already takes the view back to it.
#include "support/GridOnXServer.h"
#include "support/QStringPrint.h"
#include "support/ServerInput.h"

#include "components/foundation/GridToolCtrlsEh.h"

#include <QTest>

using namespace testsupport;

namespace {

class ScrolledKeys : public GridOnXServer {
protected:
    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeGrid({{QStringLiteral("Code"), ftInteger},
                  {QStringLiteral("Name"), ftString, 40},
                  {QStringLiteral("City"), ftString, 40},
                  {QStringLiteral("Street"), ftString, 40},
                  {QStringLiteral("Note"), ftString, 40}},
                 400, 200);
        for (int i = 0; i < 5; ++i)
            table->AppendRecord({Variant(i + 1), Variant(QStringLiteral("Имя %1").arg(i + 1)), Variant(QStringLiteral("Город")),
                                 Variant(QStringLiteral("Улица")), Variant(QStringLiteral("Примечание"))});
        table->First();
        for (int i = 0; i < grid->Columns()->Count(); ++i)
            grid->Columns()->Items(i)->SetWidth(150);
        ShowAndFocus(form.get(), grid);
        grid->SetFocus();
        WaitEvents(50);
    }
    // The horizontal bar's thumb pressed and drawn past the bar's right end, at the window
    // system's door.
    void DragHorizontalThumbToTheEnd()
    {
        TScrollBar* bar = grid->HorzScrollBarPanelControl()->ScrollBar();
        QWidget* w = bar->Widget();
        const TRect t = bar->ThumbRect();
        const QPoint from = w->mapTo(w->window(), QPoint((t.Left + t.Right) / 2, (t.Top + t.Bottom) / 2));
        const QPoint to = w->mapTo(w->window(), QPoint(w->width() - 1, (t.Top + t.Bottom) / 2));
        QWindow* win = ServerWindowOf(w);
        QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(win, QPoint((from.x() + to.x()) / 2, from.y()));
        QTest::mouseMove(win, to);
        QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, to);
        WaitEvents(30);
    }
};

TEST_F(ScrolledKeys, HomeAfterTheThumbWasDraggedShowsTheFirstColumnAgain)
{
    SelectColumn(QStringLiteral("Code"));
    ASSERT_TRUE(grid->HorzScrollBar()->IsScrollBarShowing());
    const int first = grid->LeftCol();
    ASSERT_EQ(grid->Col(), first);
    DragHorizontalThumbToTheEnd();
    ASSERT_GT(grid->LeftCol(), first) << "the thumb scrolled nothing";
    ASSERT_EQ(SelectedField(), QStringLiteral("Code"));
    ServerKey(grid->Widget(), Qt::Key_Home);
    EXPECT_EQ(SelectedField(), QStringLiteral("Code"));
    EXPECT_EQ(grid->LeftCol(), first);
    EXPECT_EQ(grid->HorzScrollPos(), 0);
}

// With the first and the last column hidden, Home and End go to the first and last column shown,
// never to a cell the user cannot see.
TEST_F(ScrolledKeys, HomeAndEndSkipHiddenColumns)
{
    Column(QStringLiteral("Code"))->SetVisible(false);
    Column(QStringLiteral("Note"))->SetVisible(false);
    SelectColumn(QStringLiteral("City"));
    WaitEvents(20);
    ServerKey(grid->Widget(), Qt::Key_End);
    EXPECT_EQ(SelectedField(), QStringLiteral("Street"));
    ServerKey(grid->Widget(), Qt::Key_Home);
    EXPECT_EQ(SelectedField(), QStringLiteral("Name"));
    EXPECT_EQ(grid->HorzScrollPos(), 0);
}

// Left and Right step over a hidden column and stay on the first and last column shown, right
// to left too; Tab and Shift+Tab as well: no hidden cell becomes current, where nothing is
// framed and keys act on what nobody sees.
TEST_F(ScrolledKeys, ArrowsAndTabSkipHiddenColumns)
{
    Column(QStringLiteral("Code"))->SetVisible(false);
    Column(QStringLiteral("City"))->SetVisible(false);
    Column(QStringLiteral("Note"))->SetVisible(false);
    for (const bool rtl : {false, true}) {
        SCOPED_TRACE(rtl ? "right to left" : "left to right");
        grid->SetBiDiMode(rtl ? bdRightToLeft : bdLeftToRight);
        SelectColumn(QStringLiteral("Name"));
        WaitEvents(20);
        const Qt::Key back = rtl ? Qt::Key_Right : Qt::Key_Left, on = rtl ? Qt::Key_Left : Qt::Key_Right;
        const struct {
            Qt::Key Key;
            const char* Then;
        } steps[] = {{back, "Name"},        {Qt::Key_Down, "Name"}, {on, "Street"},
                     {on, "Street"},        {back, "Name"},         {Qt::Key_Tab, "Street"},
                     {Qt::Key_Backtab, "Name"}, {Qt::Key_Up, "Name"}};
        for (const auto& step : steps) {
            ServerKey(grid->Widget(), step.Key, step.Key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            EXPECT_EQ(SelectedField(), QString::fromLatin1(step.Then)) << QKeySequence(step.Key).toString().toStdString();
        }
    }
}

}  // namespace

namespace {

// The rows of MakeGroupedByKind in a grid that shows only a few of them:
//   0 G:A  1 R2  2 R4  3 R5  4 G:B  5 R1  6 R3
class ScrolledGroupedKeys : public GridOnXServer {
protected:
    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeGroupedByKind(400, 110, false);
        // as the result grid: records change, none is added (Down on the last row stays there)
        grid->SetAllowedOperations(TDBGridEhAllowedOperations{alopUpdateEh});
        ShowAndFocus(form.get(), grid);
        grid->SetFocus();
        WaitEvents(50);
    }
    int CurRow() { return grid->Row() - grid->TopDataOffset(); }
    bool Shown() { return grid->Row() >= grid->TopRow() && grid->Row() <= grid->LastFullVisibleRow(); }
    void Wheel(int Notches)
    {
        QWidget* w = grid->Widget();
        for (int i = 0; i < std::abs(Notches); ++i)
            ServerWheel(w, QPoint(w->width() / 2, w->height() / 2), Notches > 0 ? -120 : 120);
    }
};

// Ctrl+Home and Ctrl+End reach the first and last row from a group row as from a record; a key
// that cannot go past the end the current row stands at brings that row back into view after
// the wheel took the view away.
TEST_F(ScrolledGroupedKeys, KeysGoFromTheCurrentRowWhereverTheViewIs)
{
    ASSERT_EQ(CurRow(), 5);
    ASSERT_LT(grid->LastFullVisibleRow() - grid->TopRow() + 1, 7) << "every row fits the grid";
    struct Step {
        const char* Name;
        int Wheel;   // notches turned first (down > 0)
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        int Row;
    };
    const Step steps[] = {
        {"Up onto a group row", 0, Qt::Key_Up, Qt::NoModifier, 4},
        {"Ctrl+End from a group row", 0, Qt::Key_End, Qt::ControlModifier, 6},
        {"Ctrl+Home from a record", 0, Qt::Key_Home, Qt::ControlModifier, 0},
        {"Ctrl+End from the first group row", 0, Qt::Key_End, Qt::ControlModifier, 6},
        {"Down on the last row after the wheel went up", -5, Qt::Key_Down, Qt::NoModifier, 6},
        {"Ctrl+End on the last row after the wheel went up", -5, Qt::Key_End, Qt::ControlModifier, 6},
        {"Ctrl+Home", 0, Qt::Key_Home, Qt::ControlModifier, 0},
        {"Up on the first row after the wheel went down", 5, Qt::Key_Up, Qt::NoModifier, 0},
        {"Ctrl+Home on the first row after the wheel went down", 5, Qt::Key_Home, Qt::ControlModifier, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Name);
        const int top = grid->TopRow();
        Wheel(s.Wheel);
        if (s.Wheel != 0) {
            ASSERT_NE(grid->TopRow(), top) << "the wheel scrolled nothing";
            ASSERT_FALSE(Shown()) << "the current row is still in view";
        }
        ServerKey(grid->Widget(), s.Key, s.Mods);
        EXPECT_EQ(CurRow(), s.Row);
        EXPECT_TRUE(Shown()) << "row " << grid->Row() << " while rows " << grid->TopRow() << " to "
                             << grid->LastFullVisibleRow() << " are shown";
    }
    EXPECT_EQ(table->State(), dsBrowse);
}

}  // namespace
