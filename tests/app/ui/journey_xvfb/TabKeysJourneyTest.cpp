// The result tabs chosen from the keyboard: with the keyboard on the tabs, Ctrl+Tab and
// Ctrl+Shift+Tab go round the tabs shown, as the arrows, Home and End do, and Tab goes on into
// the grid of the tab chosen. A grid keeps Tab for itself: Ctrl+Tab and Ctrl+Shift+Tab take the
// keyboard out of it, to the controls around it. A tab chosen so closes open ledger entries as a
// click on it does.
#include "support/ProgramOnXServer.h"
#include "support/ServerKeyboard.h"

using namespace journey;

namespace {

class TabKeysJourney : public ProgramOnXServer {
protected:
    void CtrlTab(bool Back = false)
    {
        if (Back)
            Key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        else
            Key(Qt::Key_Tab, Qt::ControlModifier);
    }
    static bool HasKeyboard(TWinControl* c)
    {
        return testsupport::WaitFor([&] { return QApplication::focusWidget() == c->Widget(); });
    }
};

TEST_F(TabKeysJourney, CtrlTabOnTheTabsGoesRoundThemAndTabGoesIntoTheGridOfTheTabChosen)
{
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_NO_FATAL_FAILURE(OpenSomeEntries());
    ASSERT_TRUE(GiveKeyboard(w->MainPageControl));

    for (int page : {1, 2, 3, 0}) {
        SCOPED_TRACE(page);
        CtrlTab();
        ASSERT_EQ(w->MainPageControl->ActivePageIndex(), page);
        EXPECT_TRUE(HasKeyboard(w->MainPageControl));
        EXPECT_FALSE(Grid()->RowDetailPanel()->Visible());
    }
    CtrlTab(true);
    EXPECT_EQ(w->MainPageControl->ActivePageIndex(), 3);
    CtrlTab(true);
    EXPECT_EQ(w->MainPageControl->ActivePageIndex(), 2);
    Key(Qt::Key_Tab);
}

// Once the keyboard is in the result grid, Tab stays the grid's own (the next cell), and
// Ctrl+Tab and Ctrl+Shift+Tab lead out of it, to the button after it and to the tabs before it,
// and on from there to the dates. Keys through the X server.
TEST_F(TabKeysJourney, CtrlTabTakesTheKeyboardOutOfTheGridToTheControlsAroundIt)
{
    testsupport::TServerKeyboard keyboard;
    ASSERT_TRUE(keyboard.Available()) << "the X server has no test extension";
    const xcb_keycode_t tab = keyboard.KeyCodeOf(0xff09), ctrl = keyboard.KeyCodeOf(0xffe3),
                        shift = keyboard.KeyCodeOf(0xffe1);
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_TRUE(GiveKeyboard(Grid()));
    ASSERT_TRUE(testsupport::WaitFor([&] { return keyboard.FocusWindow() == w->Widget()->effectiveWinId(); }));

    const int column = Grid()->SelectedIndex(), row = GridData(Grid())->RecNo();
    keyboard.Click(tab);
    EXPECT_TRUE(testsupport::WaitFor([&] { return Grid()->SelectedIndex() != column || GridData(Grid())->RecNo() != row; }))
        << "Tab moved to no other cell";
    EXPECT_TRUE(HasKeyboard(Grid()));

    keyboard.Click(tab, {ctrl});
    EXPECT_TRUE(HasKeyboard(w->ShowFiltersBtn));
    keyboard.Click(tab);
    EXPECT_TRUE(HasKeyboard(w->FirstDTP)) << "Tab after the last button did not come round to the dates";

    ASSERT_TRUE(GiveKeyboard(Grid()));
    keyboard.Click(tab, {ctrl, shift});
    EXPECT_TRUE(HasKeyboard(w->MainPageControl));
    EXPECT_EQ(w->MainPageControl->ActivePageIndex(), 0) << "Ctrl+Shift+Tab chose a tab";
    keyboard.Click(tab, {shift});
    EXPECT_TRUE(HasKeyboard(w->SelfProvCB));
}

TEST_F(TabKeysJourney, OnTheTabsTheArrowsHomeAndEndChoose)
{
    StartProgram();
    ASSERT_TRUE(GiveKeyboard(w->MainPageControl));
    Key(Qt::Key_Right);
    EXPECT_EQ(w->MainPageControl->ActivePageIndex(), 1);
    EXPECT_TRUE(HasKeyboard(w->MainPageControl)) << "the arrow took the keyboard off the tabs";
    Key(Qt::Key_End);
    EXPECT_EQ(w->MainPageControl->ActivePageIndex(), 3);
    Key(Qt::Key_Left);
    EXPECT_EQ(w->MainPageControl->ActivePageIndex(), 2);
    Key(Qt::Key_Home);
    EXPECT_EQ(w->MainPageControl->ActivePageIndex(), 0);
    Key(Qt::Key_Left);
    EXPECT_EQ(w->MainPageControl->ActivePageIndex(), 3);
    EXPECT_TRUE(HasKeyboard(w->MainPageControl));
}

// A tab clicked while the keyboard is in the grid of the tab that goes: the grid of the tab
// shown takes it, so the keys work there at once; a keyboard elsewhere stays where it is.
TEST_F(TabKeysJourney, ATabClickedTakesTheKeyboardFromTheGridThatGoesToTheGridShown)
{
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_TRUE(GiveKeyboard(Grid()));
    auto clickTab = [&](int Page) {
        const TRect t = w->MainPageControl->TabRect(Page);
        Click(w->MainPageControl, TPoint((t.Left + t.Right) / 2, (t.Top + t.Bottom) / 2));
        ASSERT_EQ(w->MainPageControl->ActivePageIndex(), Page);
    };
    ASSERT_NO_FATAL_FAILURE(clickTab(2));
    TDBGridEh* duplicates = w->DuplicatesOblpoDBGridEh;
    ASSERT_TRUE(HasKeyboard(duplicates));
    TDataSet* rows = GridData(duplicates);
    ASSERT_GE(rows->RecordCount(), 2);
    const int recNo = rows->RecNo();
    Key(Qt::Key_Down);
    EXPECT_EQ(rows->RecNo(), recNo + 1) << "Down did not move the row of the grid shown";

    ASSERT_TRUE(GiveKeyboard(w->SelfProvCB));
    ASSERT_NO_FATAL_FAILURE(clickTab(0));
    EXPECT_TRUE(HasKeyboard(w->SelfProvCB));
}

class BranchTabKeysJourney : public TabKeysJourney {
protected:
    BranchTabKeysJourney() { Branch = QStringLiteral("2"); }
};

// In branch mode the organisation's duplicates have no tab: the keys pass over it.
TEST_F(BranchTabKeysJourney, TheHiddenTabIsPassedOver)
{
    StartProgram();
    ASSERT_TRUE(GiveKeyboard(w->MainPageControl));
    CtrlTab();
    ASSERT_EQ(w->MainPageControl->ActivePageIndex(), 1);
    CtrlTab();
    EXPECT_EQ(w->MainPageControl->ActivePageIndex(), 3);
    CtrlTab(true);
    EXPECT_EQ(w->MainPageControl->ActivePageIndex(), 1);
}

}  // namespace
