// The navigator beside the horizontal scroll bar on a real X server: shown by the bar's extra
// panel, the record count and the totals of selected cells, button states, the buttons' actions
// (the delete of selected rows, the repeat of a held button), right-to-left order, and the
// search panel placed inside it.
#include "support/GridOnXServer.h"
#include "support/DialogScript.h"
#include "support/GroupedGrid.h"
#include "support/MenuWaiting.h"
#include "support/ServerInput.h"

#include "components/dbgrid/DBGridEhToolCtrls.h"
#include "platform/rtl/Guards.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/winapi/TextBoxes.h"

#include <functional>

using namespace testsupport;

namespace {

// The fixture gives each test a 560×220 grid over five records with the navigator already shown in
// the horizontal bar's extra panel and the table on Code 1. Two ways of pressing are kept apart:
// Press and ReleaseOn send Qt mouse events straight to the button's parent widget, and can leave a
// button held down, while Click goes through the display server as a real click would.
class Navigator : public GridOnXServer {
protected:
    void SetUp() override
    {
        // The skip comes before MakeGrid, so without a display server no form or grid is built at
        // all.
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeGrid({{QStringLiteral("Code"), ftInteger}, {QStringLiteral("Name"), ftString, 20},
                  {QStringLiteral("Amount"), ftInteger}},
                 560, 220);
        // Amount equals Code in every record, so the totals tests can be checked by hand: a block
        // over Codes 1 to 3 sums to 6 and the whole column sums to 1+2+3+4+5 = 15.
        for (int i = 1; i <= 5; ++i)
            table->AppendRecord({Variant(i), Variant(QStringLiteral("Имя %1").arg(i)), Variant(i)});
        // The states table in ButtonStatesFollow… and the expectations that Code() is 1 after a
        // click both rest on starting from the first record.
        table->First();
        // The navigator is this extra panel: Nav() reaches the same object through the scroll bar
        // panel control, so showing it here is what puts it beside the bar.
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
    // The press lands at the control's centre in its parent widget's coordinates, with mapToGlobal
    // supplying the screen position. sendEvent delivers it at once, and with Release false the
    // button stays held, which the repeat test needs.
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
    // The middle of a control of the navigator, in the navigator's window.
    static QPoint Middle(TControl* C) { return QPoint(C->Left() + C->Width() / 2, C->Top() + C->Height() / 2); }
    // A real click on a button of the navigator.
    void Click(TNavigateBtnEh B) { ServerClick(Nav()->Widget(), Middle(Button(B))); }
    void SetRightToLeft(bool Rtl)
    {
        grid->SetBiDiMode(Rtl ? bdRightToLeft : bdLeftToRight);
        WaitEvents(30);
    }
    // Any earlier selection is cleared first so the totals come from this one alone. Block false
    // selects the whole Amount column (five values, sum 15); Block true anchors a rectangle at
    // Code 1 and extends it with the second call's true to Code 3 (three values, sum 6).
    void SelectAmounts(bool Block)
    {
        grid->Selection()->Clear();
        const int amount = Column(QStringLiteral("Amount"))->Index();
        if (!Block) {
            grid->Selection()->Columns()->Select(Column(QStringLiteral("Amount")), false);
        } else {
            grid->Selection()->Rect()->Select(amount, BookmarkWhere(table, QStringLiteral("Code"), Variant(1)), false);
            grid->Selection()->Rect()->Select(amount, BookmarkWhere(table, QStringLiteral("Code"), Variant(3)), true);
        }
        WaitEvents(20);
    }
    // WaitEvents after the release lets the button's action and any repaint finish before the
    // caller reads state.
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
    // Left to right the navigator starts the panel and the scroll bar begins exactly where the
    // navigator ends.
    EXPECT_EQ(Nav()->Left(), 0);
    EXPECT_EQ(BarPanel()->ScrollBar()->Left(), Nav()->Width());
    EXPECT_EQ(Nav()->Width(), Nav()->OptimalWidth());
    const int h = Nav()->ClientHeight();
    // The buttons are as wide as the navigator's client area is high, so each one is square.
    EXPECT_EQ(Button(nbFirstEh)->Width(), h) << "square buttons";
    EXPECT_EQ(Button(nbFirstEh)->Hint, QStringLiteral("Первая запись"));
    EXPECT_EQ(Button(nbRefreshEh)->Hint, QStringLiteral("Обновить данные"));
    // Hiding the extra panel must hide the navigator and give its room back, so the scroll bar
    // returns to left 0.
    Bar()->ExtraPanel()->SetVisible(false);
    WaitEvents(20);
    EXPECT_FALSE(Nav()->Visible());
    EXPECT_EQ(BarPanel()->ScrollBar()->Left(), 0);
}

TEST_F(Navigator, ButtonStatesFollowTheDataSetAndTheAllowedOperations)
{
    // Each row gives whether a button is enabled on the first record, on the last record and on an
    // empty table.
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
    // A pointer to a member picks which of the three columns to check, so one loop serves all
    // three situations.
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
    // dgMultiSelect is turned on because the Selection rectangle is used below.
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    const int amount = Column(QStringLiteral("Amount"))->Index();
    table->First();
    const TBookmark top = table->GetBookmark();
    // MoveBy(2) from record 1 stops on record 3, so the block covers Amounts 1, 2 and 3: Sum 6,
    // Count 3, Average 2, Min 1, Max 3.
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
    // The first item has a non-empty span in the panel's text, and the right-click test later aims
    // at the middle of that span.
    EXPECT_LT(Nav()->SelectionInfoPanelData()[0].StartPos, Nav()->SelectionInfoPanelData()[0].EndPos);
    grid->Selection()->Clear();
    WaitEvents(20);
    // Once the selection is cleared the text goes empty and the totals button hides.
    EXPECT_TRUE(Nav()->GetSelectionInfoPanelText().isEmpty());
    EXPECT_FALSE(Nav()->SelectionInfo()->Visible());
}

// The totals come after the buttons: the navigator widens to show them whole beside the bar,
// and a right click on a value opens the menu whose Copy puts that value on the clipboard, both
// ways round.
TEST_F(Navigator, TheTotalsShowWholeAndARightClickOnAValueCopiesIt)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    struct Case {
        bool block, rtl;
        const char* sum;
    };
    // Four cases, block or whole column, each both left to right and right to left; the expected
    // sum is 6 for the block and 15 for the column.
    for (const Case& c : {Case{true, false, "6"}, Case{false, false, "15"}, Case{true, true, "6"}, Case{false, true, "15"}}) {
        SCOPED_TRACE(std::string(c.block ? "block" : "column") + (c.rtl ? " right to left" : ""));
        SetRightToLeft(c.rtl);
        grid->Selection()->Clear();
        WaitEvents(20);
        // The width is taken with nothing selected, so the check after it shows that the totals
        // themselves widened the navigator.
        const int before = Nav()->Width();
        SelectAmounts(c.block);
        TNavButtonEh* totals = Nav()->SelectionInfo();
        ASSERT_TRUE(totals->Visible());
        EXPECT_GT(Nav()->Width(), before);
        EXPECT_GE(totals->Left(), 0);
        EXPECT_LE(totals->Left() + totals->Width(), Nav()->ClientWidth());
        const TRect bar = BarPanel()->ScrollBar()->BoundsRect();
        // The bar may lie on either side of the navigator depending on direction, but the two must
        // never overlap.
        EXPECT_TRUE(bar.Right <= Nav()->Left() || bar.Left >= Nav()->Left() + Nav()->Width())
            << "bar " << bar.Left << ".." << bar.Right << ", navigator " << Nav()->Left() << "+" << Nav()->Width();
        ASSERT_FALSE(Nav()->SelectionInfoPanelData().empty());
        const TSelectionInfoPanelDataItemEh sum = Nav()->SelectionInfoPanelData()[0];
        ASSERT_EQ(sum.Text, QString::fromLatin1(c.sum));
        // A placeholder goes on the clipboard first, so a value left over from the previous case
        // cannot pass the check.
        Clipboard()->SetAsText(QStringLiteral("-"));
        // The handler is set before the click: once the context menu appears it triggers the
        // action whose text is Copy.
        WhenMenuShows([](QMenu* m) {
            for (QAction* a : m->actions())
                if (a->text() == QStringLiteral("Copy"))
                    ClickMenuAction(m, a);
        });
        // StartPos and EndPos are measured inside the totals button, so the button's Left is added
        // to aim at the middle of the sum's text.
        ServerClick(Nav()->Widget(), QPoint(totals->Left() + (sum.StartPos + sum.EndPos) / 2, Middle(totals).y()),
                    Qt::RightButton);
        // WaitFor polls, because the menu and its Copy act only after the click has been
        // processed.
        EXPECT_TRUE(WaitFor([&] { return Clipboard()->AsText() == QString::fromLatin1(c.sum); }))
            << Clipboard()->AsText().toStdString();
    }
}

// A grid that forbids an operation while its navigator shows: the button goes grey at once and
// a click on it changes nothing, asks nothing (a delete confirmed with OK would delete).
TEST_F(Navigator, AButtonTheGridForbidsDoesNothingWhenClicked)
{
    // With delete confirmation on, any delete would raise a box, so a zero box count proves the
    // forbidden click asked nothing.
    grid->SetOptions(grid->Options() | TDBGridOptions{dgConfirmDelete});
    const TDBGridEhAllowedOperations all{alopInsertEh, alopUpdateEh, alopDeleteEh, alopAppendEh};
    struct Case {
        const char* what;
        std::function<void()> forbid;
        TNavigateBtnEh button;
    };
    const Case cases[] = {
        {"read-only grid", [&] { grid->SetReadOnly(true); }, nbDeleteEh},
        {"read-only grid", [&] { grid->SetReadOnly(true); }, nbInsertEh},
        {"read-only grid", [&] { grid->SetReadOnly(true); }, nbEditEh},
        {"no delete", [&] { grid->SetAllowedOperations({alopInsertEh, alopUpdateEh, alopAppendEh}); }, nbDeleteEh},
        {"no insert nor append", [&] { grid->SetAllowedOperations({alopUpdateEh, alopDeleteEh}); }, nbInsertEh},
        {"no update", [&] { grid->SetAllowedOperations({alopInsertEh, alopDeleteEh, alopAppendEh}); }, nbEditEh},
        {"read-only table", [&] { table->SetReadOnly(true); }, nbDeleteEh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " button " + std::to_string(int(c.button)));
        // Every operation is allowed again and the record set back to Code 3 before each case,
        // because the previous case's forbid is still in force.
        grid->SetReadOnly(false);
        grid->SetAllowedOperations(all);
        table->SetReadOnly(false);
        table->SetRecNo(3);
        WaitEvents(20);
        // The button must start enabled, so the case really tests the change the forbid causes and
        // not a button that was grey all along.
        ASSERT_TRUE(Button(c.button)->Enabled());
        c.forbid();
        WaitEvents(20);
        EXPECT_FALSE(Button(c.button)->Enabled());
        TBoxCounter boxes(nullptr);
        Click(c.button);
        EXPECT_EQ(boxes.Count, 0) << boxes.LastText.toStdString();
        // Nothing changed: all five records remain, no edit or insert started, and Code 3 is still
        // current.
        EXPECT_EQ(table->RecordCount(), 5);
        EXPECT_EQ(table->State(), dsBrowse);
        EXPECT_EQ(Code(), 3);
    }
    // Allowed again, the same click deletes after OK.
    grid->SetReadOnly(false);
    grid->SetAllowedOperations(all);
    table->SetReadOnly(false);
    WaitEvents(20);
    // With everything allowed, the same click raises exactly one box and one record goes.
    TBoxCounter boxes(nullptr);
    Click(nbDeleteEh);
    EXPECT_EQ(boxes.Count, 1);
    EXPECT_EQ(table->RecordCount(), 4);
}

// The refresh button reads the table again and leaves the current record current.
TEST_F(Navigator, RefreshKeepsTheCurrentRecord)
{
    // Record 4 is not the last, so Next must stay enabled after the refresh; that also shows the
    // position was kept.
    table->SetRecNo(4);
    WaitEvents(20);
    Click(nbRefreshEh);
    EXPECT_EQ(Code(), 4);
    EXPECT_EQ(table->RecordCount(), 5);
    EXPECT_TRUE(Button(nbNextEh)->Enabled());
}

// Right to left the navigator stands at the bar's other end and is the mirror image of itself
// left to right, its border beside the bar; each button works where it shows.
TEST_F(Navigator, RightToLeftTheNavigatorIsTheMirrorImage)
{
    SetTextAsBoxes(true);
    // Finally turns box text off again when the test ends, whether or not its checks pass.
    auto boxes = Finally([] { SetTextAsBoxes(false); });
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    table->SetRecNo(3);
    SelectAmounts(true);
    // Both arrays are indexed by the bool: 0 holds the left-to-right picture and button middles, 1
    // the right-to-left ones.
    QImage pictures[2];
    QPoint places[2][10];
    for (const bool rtl : {false, true}) {
        SetRightToLeft(rtl);
        const TRect r = Nav()->BoundsRect();
        // Left to right the navigator's left edge is at 0; right to left its right edge meets the
        // panel's client width.
        EXPECT_EQ(rtl ? BarPanel()->ClientWidth() - r.Right : r.Left, 0) << rtl;
        // Both grabs are converted to RGB32 so their pixels compare value for value.
        pictures[rtl] = Nav()->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The cast walks the ten buttons as enum values 0 to 9.
        for (int b = 0; b < 10; ++b)
            places[rtl][b] = Middle(Button(TNavigateBtnEh(b)));
    }
    ASSERT_EQ(pictures[0].size(), pictures[1].size());
    // mirrored(true, false) flips only horizontally, so it is the left-to-right picture seen right
    // to left.
    const QImage mirrored = pictures[0].mirrored(true, false);
    int differ = 0;
    QRect where;
    for (int y = 0; y < mirrored.height(); ++y)
        for (int x = 0; x < mirrored.width(); ++x)
            if (mirrored.pixel(x, y) != pictures[1].pixel(x, y)) {
                ++differ;
                where |= QRect(x, y, 1, 1);
            }
    EXPECT_EQ(differ, 0) << "differs in " << where.x() << "," << where.y() << " " << where.width() << "x" << where.height()
                         << " of " << mirrored.width() << "x" << mirrored.height();
    const int w = Nav()->Width();
    for (int b = 0; b < 10; ++b)
        EXPECT_NEAR(places[1][b].x(), w - 1 - places[0][b].x(), 1) << b;
    struct Step {
        TNavigateBtnEh button;
        int code;
    };
    // From record 3: Last goes to 5, Prior to 4, First to 1 and Next to 2, so each button acts at
    // the place where it now shows.
    for (const Step& s : {Step{nbLastEh, 5}, Step{nbPriorEh, 4}, Step{nbFirstEh, 1}, Step{nbNextEh, 2}}) {
        Click(s.button);
        EXPECT_EQ(Code(), s.code) << int(s.button);
    }
}

// Grouped by name, records 1, 3 and 5 stand together on screen: a block over 1 and 3 totals
// those two, not 2 that lies between them in the table.
TEST_F(Navigator, ARectangleOverAGroupedGridTotalsTheRecordsItShows)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    for (table->First(); !table->Eof(); table->Next()) {
        table->Edit();
        // Odd Codes get Name A and even Codes B, so grouping by Name puts 1, 3 and 5 together and
        // 2 and 4 in the other group.
        table->FieldByName(QStringLiteral("Name"))->SetAsString(Code() % 2 == 1 ? QStringLiteral("A") : QStringLiteral("B"));
        table->Post();
    }
    GroupRowsBy(grid, Column(QStringLiteral("Name")));
    WaitEvents(50);
    const int amount = Column(QStringLiteral("Amount"))->Index();
    // In grouped order Codes 1 and 3 are neighbours, so the block holds Amounts 1 and 3: Sum 4,
    // Count 2, Average 2.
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
    // Code 2 is the first record of group B, so one step up from it reaches that group's row.
    table->Locate(QStringLiteral("Code"), Variant(2), TLocateOptions());
    WaitEvents(50);
    ASSERT_EQ(grid->CurGroupDataNode()->NodeType(), dntDataSetRecordEh);
    struct Step {
        Qt::Key key;
        bool onRecord;
    };
    // Up moves onto group B's row and Down comes back to Code 2. The table never leaves Code 2,
    // yet Insert, Delete and Edit must be enabled only on the record.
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
    // With nothing selected the text is the record count alone; once rows are selected their count
    // follows in brackets.
    EXPECT_EQ(Nav()->RecordsInfoText(), QStringLiteral("5"));
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    // The loop selects the rows of Codes 1 and 2, giving "5 (2)".
    for (int i = 0; i < 2; ++i) {
        grid->SelectedRows()->SetCurrentRowSelected(true);
        table->Next();
    }
    WaitEvents(20);
    EXPECT_EQ(Nav()->RecordsInfoText(), QStringLiteral("5 (2)"));
}

TEST_F(Navigator, DeleteWithRowsSelectedDeletesTheSelection)
{
    // Rows 2 and 4 are selected and record 5, which is not selected, is made current, so the
    // result shows that delete takes the selection and not the current record.
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect, dgConfirmDelete});
    for (int code : {2, 4}) {
        table->SetRecNo(code);
        grid->SelectedRows()->SetCurrentRowSelected(true);
    }
    table->SetRecNo(5);
    // The dialog script answers the single box with OK and records its text.
    TDialogScript user;
    user.Then(mrOk);
    Press(Button(nbDeleteEh));
    ASSERT_EQ(user.Calls.size(), 1u);
    EXPECT_EQ(user.Calls[0].Text, QStringLiteral("Delete all selected records?"));
    QList<int> codes;
    for (table->First(); !table->Eof(); table->Next())
        codes << Code();
    // 2 and 4 are gone; 5 stays although it was current.
    EXPECT_EQ(codes, (QList<int>{1, 3, 5}));
}

TEST_F(Navigator, ACancelledDeleteKeepsTheRecord)
{
    // Cancel is the answer given, so the single delete confirmation must leave all five records.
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
    // The handler counts each button it is asked about and claims only Next as handled.
    grid->OnNavigatorPanelButtonClick = [&asked](TCustomDBGridEh*, int Button, bool& Handled) {
        ++asked;
        Handled = Button == nbNextEh;
    };
    int after = 0;
    Nav()->OnNavClick = [&after](TObject*, TNavigateBtnEh) { ++after; };
    // Next is handled by the event, so the table stays on Code 1; Last is not, so the default
    // action moves to 5. OnNavClick still fires for both, which gives after = 2.
    Press(Button(nbNextEh));
    EXPECT_EQ(Code(), 1) << "handled by the event";
    Press(Button(nbLastEh));
    EXPECT_EQ(Code(), 5);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(after, 2);
}

TEST_F(Navigator, AHeldNextButtonRepeatsAndTheFirstDoesNot)
{
    // Sixty records leave room for repeats before the end of the table is reached.
    for (int i = 6; i <= 60; ++i)
        table->AppendRecord({Variant(i), Variant(QStringLiteral("Имя %1").arg(i)), Variant(i)});
    table->First();
    Press(Button(nbNextEh), false);
    // One click, then after 400 ms and every 100 ms: two repeats come while it is held.
    EXPECT_TRUE(WaitFor([&] { return Code() >= 3; }));
    ReleaseOn(Button(nbNextEh));
    // Where the held button stopped is recorded so the 300 ms wait can show that no repeat comes
    // after the release.
    const int reached = Code();
    WaitEvents(300);
    EXPECT_EQ(Code(), reached) << "the release stops the repeat";
    // First is held for 600 ms, past the first repeat delay, and the table must still end on
    // record 1.
    Press(Button(nbFirstEh), false);
    WaitEvents(600);
    ReleaseOn(Button(nbFirstEh));
    EXPECT_EQ(Code(), 1);
}

TEST_F(Navigator, RightToLeftTheButtonsRunFromTheRight)
{
    // The form is set right to left as well as the grid.
    form->SetBiDiMode(bdRightToLeft);
    SetRightToLeft(true);
    // Right to left the moving buttons run Last, Next, Prior, First from left to right, the
    // reverse of left-to-right order.
    EXPECT_LT(Button(nbLastEh)->Left(), Button(nbNextEh)->Left());
    EXPECT_LT(Button(nbNextEh)->Left(), Button(nbPriorEh)->Left());
    EXPECT_LT(Button(nbPriorEh)->Left(), Button(nbFirstEh)->Left());
    // The others follow them leftwards, the mirror of left to right.
    EXPECT_LT(Button(nbInsertEh)->Left(), Button(nbLastEh)->Left());
    EXPECT_LT(Button(nbRefreshEh)->Left(), Button(nbInsertEh)->Left());
}

TEST_F(Navigator, TheSearchPanelSitsInsideTheNavigatorThinner)
{
    grid->SearchPanel()->SetEnabled(true);
    // Placed in the extra panel, the search panel becomes a child of the navigator and the grid
    // gives it no top indent.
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
    // The editor is centred when it is shorter than the panel: for a panel 20 high and text 14
    // high, (20+14)/2−14 = 3, the same as (20−14)/2.
    EXPECT_EQ(panel->FindEditor()->Top(), th < panel->Height() ? (panel->Height() + th) / 2 - th : 0);
    // Back at the grid top it leaves the navigator.
    grid->SearchPanel()->SetLocation(splGridTopEh);
    WaitEvents(30);
    EXPECT_EQ(panel->Parent(), grid);
    // Back at the top, the grid's top indent makes room for exactly the panel's height.
    EXPECT_EQ(grid->OutBoundaryData()->TopIndent(), panel->Height());
    EXPECT_FALSE(panel->FindEditor()->MiniHeight());
}

// A form frees its components last made first: a table made after the grid closes while the
// grid and its navigator still stand, whatever the grid has selected.
TEST(NavigatorOverATableFreedFirst, FreeingTheFormLeavesTheGridQuietly)
{
    if (!XvfbEnvironment::Available())
        GTEST_SKIP() << "no display server";
    // The four kinds of selection are each checked while the form frees its components.
    enum class Selected { Nothing, Rows, Rectangle, All };
    for (Selected selected : {Selected::Nothing, Selected::Rows, Selected::Rectangle, Selected::All}) {
        SCOPED_TRACE(int(selected));
        // The unique pointer owns the form, and the form owns every component created with it as
        // owner.
        auto form = CreateUnique<TForm>(nullptr);
        form->SetBounds(60, 320, 420, 240);
        auto* src = Create<TDataSource>(form.get());
        auto* grid = Create<TDBGridEh>(form.get());
        grid->SetParent(form.get());
        grid->SetBounds(5, 5, 400, 200);
        grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
        dynamic_cast<THorzDBGridEhScrollBar*>(grid->HorzScrollBar())->ExtraPanel()->SetVisible(true);
        // The table is created after the grid, so by the order the comment above describes it is
        // freed while the grid still stands.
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
            // Column index 1 is the Amount column here, the second of the two fields.
            grid->Selection()->Rect()->Select(1, top, false);
            grid->Selection()->Rect()->Select(1, table->GetBookmark(), true);
            break;
        }
        case Selected::All: grid->Selection()->SelectAll(); break;
        }
        WaitEvents(20);
        // Freeing the form frees its components, and sending the posted DeferredDelete events runs
        // any deletions they queued while being freed.
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WaitEvents(20);
    }
}

}  // namespace
