// The navigator beside the horizontal scroll bar on a real X server: shown by the bar's extra
// panel, the record count and the totals of selected cells, button states, the buttons' actions
// (the delete of selected rows, the repeat of a held button), right-to-left order, and the
// search panel placed inside it.
#include "support/GridOnXServer.h"
#include "support/DialogScript.h"
#include "support/GroupedGrid.h"

#include "components/dbgrid/DBGridEhToolCtrls.h"

using namespace testsupport;

namespace {

class Navigator : public GridOnXServer {
protected:
    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeGrid({{QStringLiteral("Code"), ftInteger}, {QStringLiteral("Name"), ftString, 20},
                  {QStringLiteral("Amount"), ftInteger}},
                 560, 220);
        for (int i = 1; i <= 5; ++i)
            table->AppendRecord({Variant(i), Variant(QStringLiteral("Имя %1").arg(i)), Variant(i)});
        table->First();
        Bar()->ExtraPanel()->SetVisible(true);
        ShowAndFocus(form.get(), grid);
        grid->SetFocus();
        WaitEvents(50);
    }
    THorzDBGridEhScrollBar* Bar() { return dynamic_cast<THorzDBGridEhScrollBar*>(grid->HorzScrollBar()); }
    TDBGridEhScrollBarPanelControl* BarPanel()
    {
        return dynamic_cast<TDBGridEhScrollBarPanelControl*>(grid->HorzScrollBarPanelControl());
    }
    TDBGridEhNavigatorPanel* Nav() { return BarPanel()->ExtraPanel(); }
    TNavButtonEh* Button(TNavigateBtnEh B) { return Nav()->NavButton(B); }
    int Code() { return table->FieldByName(QStringLiteral("Code"))->AsInteger(); }
    void Press(TControl* C, bool Release = true)
    {
        QWidget* w = C->Parent()->Widget();
        const QPointF at(C->Left() + C->Width() / 2, C->Top() + C->Height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        if (Release)
            ReleaseOn(C);
    }
    void ReleaseOn(TControl* C)
    {
        QWidget* w = C->Parent()->Widget();
        const QPointF at(C->Left() + C->Width() / 2, C->Top() + C->Height() / 2);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w, &release);
        WaitEvents(20);
    }
};

TEST_F(Navigator, TheBarsExtraPanelShowsItBesideTheScrollBar)
{
    ASSERT_TRUE(Nav()->Visible());
    EXPECT_TRUE(Bar()->IsScrollBarShowing()) << "the bar shows for the navigator alone";
    EXPECT_EQ(Nav()->Left(), 0);
    EXPECT_EQ(BarPanel()->ScrollBar()->Left(), Nav()->Width());
    EXPECT_EQ(Nav()->Width(), Nav()->OptimalWidth());
    const int h = Nav()->ClientHeight();
    EXPECT_EQ(Button(nbFirstEh)->Width(), h) << "square buttons";
    EXPECT_EQ(Button(nbFirstEh)->Hint, QStringLiteral("Первая запись"));
    EXPECT_EQ(Button(nbRefreshEh)->Hint, QStringLiteral("Обновить данные"));
    Bar()->ExtraPanel()->SetVisible(false);
    WaitEvents(20);
    EXPECT_FALSE(Nav()->Visible());
    EXPECT_EQ(BarPanel()->ScrollBar()->Left(), 0);
}

TEST_F(Navigator, ButtonStatesFollowTheDataSetAndTheAllowedOperations)
{
    struct State {
        TNavigateBtnEh button;
        bool onFirst, onLast, empty;
    };
    const State states[] = {
        {nbFirstEh, false, true, false}, {nbPriorEh, false, true, false}, {nbNextEh, true, false, false},
        {nbLastEh, true, false, false},  {nbInsertEh, true, true, true},  {nbDeleteEh, true, true, false},
        {nbEditEh, true, true, true},    {nbPostEh, false, false, false}, {nbCancelEh, false, false, false},
        {nbRefreshEh, true, true, true},
    };
    auto check = [&](bool State::*which, const char* where) {
        for (const State& s : states)
            EXPECT_EQ(Button(s.button)->Enabled(), s.*which) << where << " button " << int(s.button);
    };
    check(&State::onFirst, "first record");
    table->Last();
    WaitEvents(10);
    check(&State::onLast, "last record");
    table->EmptyTable();
    WaitEvents(10);
    check(&State::empty, "empty table");
    // Nothing may be inserted: editing an empty table has nothing to edit.
    grid->SetAllowedOperations(TDBGridEhAllowedOperations{alopUpdateEh, alopDeleteEh});
    table->Refresh();
    WaitEvents(10);
    EXPECT_FALSE(Button(nbInsertEh)->Enabled());
    EXPECT_FALSE(Button(nbEditEh)->Enabled());
    EXPECT_TRUE(Button(nbRefreshEh)->Enabled());
}

TEST_F(Navigator, EditingEnablesPostAndCancel)
{
    Press(Button(nbEditEh));
    EXPECT_EQ(table->State(), dsEdit);
    EXPECT_TRUE(Button(nbPostEh)->Enabled());
    EXPECT_TRUE(Button(nbCancelEh)->Enabled());
    EXPECT_FALSE(Button(nbEditEh)->Enabled());
    Press(Button(nbCancelEh));
    EXPECT_EQ(table->State(), dsBrowse);
}

TEST_F(Navigator, ARectangleOverNumbersShowsItsTotals)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    const int amount = Column(QStringLiteral("Amount"))->Index();
    table->First();
    const TBookmark top = table->GetBookmark();
    table->MoveBy(2);
    const TBookmark bottom = table->GetBookmark();
    grid->Selection()->Rect()->Select(amount, top, false);
    grid->Selection()->Rect()->Select(amount, bottom, true);
    WaitEvents(20);
    EXPECT_EQ(Nav()->GetSelectionInfoPanelText(),
              QStringLiteral(" Sum: 6    Count: 3    Average: 2    Min: 1    Max: 3 "));
    EXPECT_TRUE(Nav()->SelectionInfo()->Visible());
    ASSERT_EQ(Nav()->SelectionInfoPanelData().size(), 5u);
    EXPECT_EQ(Nav()->SelectionInfoPanelData()[0].Text, QStringLiteral("6"));
    EXPECT_LT(Nav()->SelectionInfoPanelData()[0].StartPos, Nav()->SelectionInfoPanelData()[0].EndPos);
    grid->Selection()->Clear();
    WaitEvents(20);
    EXPECT_TRUE(Nav()->GetSelectionInfoPanelText().isEmpty());
    EXPECT_FALSE(Nav()->SelectionInfo()->Visible());
}

// Grouped by name, records 1, 3 and 5 stand together on screen: a block over 1 and 3 totals
// those two, not 2 that lies between them in the table.
TEST_F(Navigator, ARectangleOverAGroupedGridTotalsTheRecordsItShows)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    for (table->First(); !table->Eof(); table->Next()) {
        table->Edit();
        table->FieldByName(QStringLiteral("Name"))->SetAsString(Code() % 2 == 1 ? QStringLiteral("A") : QStringLiteral("B"));
        table->Post();
    }
    GroupRowsBy(grid, Column(QStringLiteral("Name")));
    WaitEvents(50);
    const int amount = Column(QStringLiteral("Amount"))->Index();
    grid->Selection()->Rect()->Select(amount, BookmarkWhere(table, QStringLiteral("Code"), Variant(1)), false);
    grid->Selection()->Rect()->Select(amount, BookmarkWhere(table, QStringLiteral("Code"), Variant(3)), true);
    WaitEvents(20);
    EXPECT_EQ(Nav()->GetSelectionInfoPanelText(),
              QStringLiteral(" Sum: 4    Count: 2    Average: 2    Min: 1    Max: 3 "));
}

// Up from a group's first record onto its group row leaves the table on that record: the
// buttons that act on a record follow the row all the same.
TEST_F(Navigator, RecordButtonsFollowTheRowBetweenAGroupRowAndItsFirstRecord)
{
    for (table->First(); !table->Eof(); table->Next()) {
        table->Edit();
        table->FieldByName(QStringLiteral("Name"))->SetAsString(Code() % 2 == 1 ? QStringLiteral("A") : QStringLiteral("B"));
        table->Post();
    }
    GroupRowsBy(grid, Column(QStringLiteral("Name")));
    table->Locate(QStringLiteral("Code"), Variant(2), TLocateOptions());
    WaitEvents(50);
    ASSERT_EQ(grid->CurGroupDataNode()->NodeType(), dntDataSetRecordEh);
    struct Step {
        Qt::Key key;
        bool onRecord;
    };
    for (const Step& s : {Step{Qt::Key_Up, false}, Step{Qt::Key_Down, true}}) {
        Key(s.key);
        ASSERT_EQ(Code(), 2) << "the table stays on the group's first record";
        EXPECT_EQ(grid->CurGroupDataNode()->NodeType(), s.onRecord ? dntDataSetRecordEh : dntDataGroupEh);
        for (TNavigateBtnEh b : {nbInsertEh, nbDeleteEh, nbEditEh})
            EXPECT_EQ(Button(b)->Enabled(), s.onRecord) << "key " << int(s.key) << " button " << int(b);
        EXPECT_TRUE(Button(nbRefreshEh)->Enabled());
    }
}

TEST_F(Navigator, TheRecordCountTellsTheSelectedRows)
{
    EXPECT_EQ(Nav()->RecordsInfoText(), QStringLiteral("5"));
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    for (int i = 0; i < 2; ++i) {
        grid->SelectedRows()->SetCurrentRowSelected(true);
        table->Next();
    }
    WaitEvents(20);
    EXPECT_EQ(Nav()->RecordsInfoText(), QStringLiteral("5 (2)"));
}

TEST_F(Navigator, DeleteWithRowsSelectedDeletesTheSelection)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect, dgConfirmDelete});
    for (int code : {2, 4}) {
        table->SetRecNo(code);
        grid->SelectedRows()->SetCurrentRowSelected(true);
    }
    table->SetRecNo(5);
    TDialogScript user;
    user.Then(mrOk);
    Press(Button(nbDeleteEh));
    ASSERT_EQ(user.Calls.size(), 1u);
    EXPECT_EQ(user.Calls[0].Text, QStringLiteral("Delete all selected records?"));
    QList<int> codes;
    for (table->First(); !table->Eof(); table->Next())
        codes << Code();
    EXPECT_EQ(codes, (QList<int>{1, 3, 5}));
}

TEST_F(Navigator, ACancelledDeleteKeepsTheRecord)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgConfirmDelete});
    TDialogScript user;
    user.Then(mrCancel);
    Press(Button(nbDeleteEh));
    ASSERT_EQ(user.Calls.size(), 1u);
    EXPECT_EQ(user.Calls[0].Text, QStringLiteral("Delete record?"));
    EXPECT_EQ(table->RecordCount(), 5);
}

TEST_F(Navigator, TheGridsEventMayTakeAButtonOver)
{
    int asked = 0;
    grid->OnNavigatorPanelButtonClick = [&asked](TCustomDBGridEh*, int Button, bool& Handled) {
        ++asked;
        Handled = Button == nbNextEh;
    };
    int after = 0;
    Nav()->OnNavClick = [&after](TObject*, TNavigateBtnEh) { ++after; };
    Press(Button(nbNextEh));
    EXPECT_EQ(Code(), 1) << "handled by the event";
    Press(Button(nbLastEh));
    EXPECT_EQ(Code(), 5);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(after, 2);
}

TEST_F(Navigator, AHeldNextButtonRepeatsAndTheFirstDoesNot)
{
    for (int i = 6; i <= 60; ++i)
        table->AppendRecord({Variant(i), Variant(QStringLiteral("Имя %1").arg(i)), Variant(i)});
    table->First();
    Press(Button(nbNextEh), false);
    // One click, then after 400 ms and every 100 ms: two repeats come while it is held.
    EXPECT_TRUE(WaitFor([&] { return Code() >= 3; }));
    ReleaseOn(Button(nbNextEh));
    const int reached = Code();
    WaitEvents(300);
    EXPECT_EQ(Code(), reached) << "the release stops the repeat";
    Press(Button(nbFirstEh), false);
    WaitEvents(600);
    ReleaseOn(Button(nbFirstEh));
    EXPECT_EQ(Code(), 1);
}

TEST_F(Navigator, RightToLeftReversesTheFirstFourButtons)
{
    form->SetBiDiMode(bdRightToLeft);
    grid->SetBiDiMode(bdRightToLeft);
    Nav()->SetBiDiMode(bdRightToLeft);
    Nav()->ArrangeControls();
    EXPECT_LT(Button(nbLastEh)->Left(), Button(nbNextEh)->Left());
    EXPECT_LT(Button(nbNextEh)->Left(), Button(nbPriorEh)->Left());
    EXPECT_LT(Button(nbPriorEh)->Left(), Button(nbFirstEh)->Left());
    EXPECT_LT(Button(nbFirstEh)->Left(), Button(nbInsertEh)->Left());
}

TEST_F(Navigator, TheSearchPanelSitsInsideTheNavigatorThinner)
{
    grid->SearchPanel()->SetEnabled(true);
    grid->SearchPanel()->SetLocation(splHorzScrollBarExtraPanelEh);
    WaitEvents(30);
    TDBGridSearchPanelControlEh* panel = grid->SearchPanelControl();
    ASSERT_EQ(panel->Parent(), Nav());
    EXPECT_TRUE(panel->Visible());
    EXPECT_EQ(grid->OutBoundaryData()->TopIndent(), 0);
    EXPECT_EQ(panel->Width(), panel->CalcAutoWidthForHeight(Nav()->ClientHeight()));
    EXPECT_TRUE(panel->FindEditor()->MiniHeight());
    const int th = panel->FindEditor()->GetTextHeight();
    EXPECT_EQ(panel->FindEditor()->Height(), th);
    EXPECT_EQ(panel->FindEditor()->Top(), th < panel->Height() ? (panel->Height() + th) / 2 - th : 0);
    // Back at the grid top it leaves the navigator.
    grid->SearchPanel()->SetLocation(splGridTopEh);
    WaitEvents(30);
    EXPECT_EQ(panel->Parent(), grid);
    EXPECT_EQ(grid->OutBoundaryData()->TopIndent(), panel->Height());
    EXPECT_FALSE(panel->FindEditor()->MiniHeight());
}

// A form frees its components last made first: a table made after the grid closes while the
// grid and its navigator still stand, whatever the grid has selected.
TEST(NavigatorOverATableFreedFirst, FreeingTheFormLeavesTheGridQuietly)
{
    if (!XvfbEnvironment::Available())
        GTEST_SKIP() << "no display server";
    enum class Selected { Nothing, Rows, Rectangle, All };
    for (Selected selected : {Selected::Nothing, Selected::Rows, Selected::Rectangle, Selected::All}) {
        SCOPED_TRACE(int(selected));
        auto form = CreateUnique<TForm>(nullptr);
        form->SetBounds(60, 320, 420, 240);
        auto* src = Create<TDataSource>(form.get());
        auto* grid = Create<TDBGridEh>(form.get());
        grid->SetParent(form.get());
        grid->SetBounds(5, 5, 400, 200);
        grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
        dynamic_cast<THorzDBGridEhScrollBar*>(grid->HorzScrollBar())->ExtraPanel()->SetVisible(true);
        auto* table = Create<TMemTableEh>(form.get());
        table->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
        table->FieldDefs()->Add(QStringLiteral("Amount"), ftInteger);
        table->CreateDataSet();
        for (int i = 1; i <= 3; ++i)
            table->AppendRecord({Variant(i), Variant(10 * i)});
        table->First();
        src->SetDataSet(table);
        grid->SetDataSource(src);
        ShowAndFocus(form.get(), grid);
        switch (selected) {
        case Selected::Nothing: break;
        case Selected::Rows: grid->SelectedRows()->SetCurrentRowSelected(true); break;
        case Selected::Rectangle: {
            const TBookmark top = table->GetBookmark();
            table->Last();
            grid->Selection()->Rect()->Select(1, top, false);
            grid->Selection()->Rect()->Select(1, table->GetBookmark(), true);
            break;
        }
        case Selected::All: grid->Selection()->SelectAll(); break;
        }
        WaitEvents(20);
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WaitEvents(20);
    }
}

}  // namespace
