// The result tabs chosen from the keyboard: Ctrl+Tab and Ctrl+Shift+Tab from the grid of a tab
// go round the tabs shown, and the grid of the tab chosen takes the keyboard; with the keyboard
// on the tabs themselves the arrows, Home and End choose. A tab chosen so closes open ledger
// entries as a click on it does.
#include "support/ProgramOnXServer.h"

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

TEST_F(TabKeysJourney, CtrlTabGoesRoundTheTabsWithTheKeyboardInTheirGrids)
{
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_NO_FATAL_FAILURE(OpenSomeEntries());
    ASSERT_TRUE(GiveKeyboard(Grid()));

    TDBGridEh* const grids[] = {w->InvDBGridEh, w->DuplicatesFilialDBGridEh, w->DuplicatesOblpoDBGridEh,
                                w->InvoicesDuplDBGridEh};
    for (int page : {1, 2, 3, 0}) {
        SCOPED_TRACE(page);
        CtrlTab();
        ASSERT_EQ(w->MainPageControl->ActivePageIndex(), page);
        EXPECT_TRUE(HasKeyboard(grids[page]));
        EXPECT_FALSE(Grid()->RowDetailPanel()->Visible());
    }
    CtrlTab(true);
    EXPECT_EQ(w->MainPageControl->ActivePageIndex(), 3);
    EXPECT_TRUE(HasKeyboard(w->InvoicesDuplDBGridEh));
    CtrlTab(true);
    EXPECT_EQ(w->MainPageControl->ActivePageIndex(), 2);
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
    ASSERT_TRUE(GiveKeyboard(Grid()));
    CtrlTab();
    ASSERT_EQ(w->MainPageControl->ActivePageIndex(), 1);
    CtrlTab();
    EXPECT_EQ(w->MainPageControl->ActivePageIndex(), 3);
    EXPECT_TRUE(HasKeyboard(w->InvoicesDuplDBGridEh));
    CtrlTab(true);
    EXPECT_EQ(w->MainPageControl->ActivePageIndex(), 1);
}

}  // namespace
