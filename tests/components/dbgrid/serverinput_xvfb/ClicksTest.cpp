// Clicks and drags the X server makes on the data grid: a double click on a check box, a check
// box pressed as the rows are read again, a click on the cell that is current already, a record
// dragged while the rows change, a row border dragged in the indicator.
#include "ServerInputGrid.h"
#include "support/DialogScript.h"

using namespace testsupport;

namespace {

class ServerClicks : public ServerInputGrid {};

// The first click of a double click ticks the box; the second one is the double click, which
// steps the value only for a column that asks for it, and its release steps nothing.
TEST_F(ServerClicks, ADoubleClickOnACheckBoxStepsItOnce)
{
    const int top = grid->TopDataOffset();
    for (bool byDoubleClick : {false, true}) {
        SCOPED_TRACE(byDoubleClick ? "stepped by the double click" : "stepped by the click");
        Column(QStringLiteral("Done"))->SetDblClickNextVal(byDoubleClick);
        const int code = byDoubleClick ? 3 : 2;
        ClickCell(QStringLiteral("Done"), top + code - 1, 2);
        EXPECT_TRUE(Done(code));
        PauseClicks();
        // A single click then steps it only without the double-click rule.
        ClickCell(QStringLiteral("Done"), top + code - 1);
        EXPECT_EQ(Done(code), byDoubleClick);
        PauseClicks();
    }
}

TEST_F(ServerClicks, AClickOnTheCurrentCellOpensItsEditor)
{
    const int top = grid->TopDataOffset();
    SelectColumn(QStringLiteral("Name"));
    ClickCell(QStringLiteral("Name"), top + 1);
    EXPECT_EQ(CurrentName(), QStringLiteral("Abd"));
    EXPECT_FALSE(grid->InplaceEditorVisible()) << "the click that makes a cell current";
    PauseClicks();
    ClickCell(QStringLiteral("Code"), top + 1);
    EXPECT_FALSE(grid->InplaceEditorVisible()) << "a click on another column of the row";
    PauseClicks();
    ClickCell(QStringLiteral("Code"), top + 1);
    ASSERT_TRUE(grid->InplaceEditorVisible());
    EXPECT_EQ(grid->InplaceEditor()->Text(), QStringLiteral("2"));
    // A check box has no text to edit: the current one is stepped, no editor comes.
    PauseClicks();
    ClickCell(QStringLiteral("Done"), top + 1);
    PauseClicks();
    ClickCell(QStringLiteral("Done"), top + 1);
    EXPECT_FALSE(grid->InplaceEditorVisible());
    EXPECT_FALSE(Done(2));
}

// The rows are read again while the button is down on a check box: the release lands on another
// record (or the one pressed is gone), so nothing is ticked, neither the record under the pointer
// nor the one the cursor stands on now.
TEST_F(ServerClicks, ACheckBoxPressedAsTheRowsAreReadAgainTicksNothing)
{
    const int top = grid->TopDataOffset();
    const QPoint box = OnScreen(CellPoint(RawCol(QStringLiteral("Done")), top + 1));
    mouse.Press(box);
    ASSERT_TRUE(WaitFor([&] { return table->FieldByName(QStringLiteral("Code"))->AsInteger() == 2; }));
    table->DisableControls();
    table->EmptyTable();
    for (int code : {4, 3, 2, 1})
        table->AppendRecord({Variant(code), Variant(QStringLiteral("N%1").arg(code)), Variant(false)});
    table->EnableControls();
    mouse.Release();
    WaitEvents(200);
    for (int code = 1; code <= 4; ++code)
        EXPECT_FALSE(Done(code)) << code;
    // The next click is taken as ever.
    PauseClicks();
    ClickCell(QStringLiteral("Done"), top + 1);
    EXPECT_TRUE(Done(3));
}

// A record dragged by its indicator cell while the rows change under the drag: the record the
// hand took moves, wherever it went meanwhile, and one read anew is no longer there to move.
TEST_F(ServerClicks, ARecordDraggedAsTheRowsChangeMovesOnlyItself)
{
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghRecordMoving});
    auto codes = [&] {
        QString s;
        table->DisableControls();
        for (table->First(); !table->Eof(); table->Next())
            s += table->FieldByName(QStringLiteral("Code"))->AsString();
        table->EnableControls();
        return s;
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* after;
    };
    const Case cases[] = {
        // 1 2 3 4 with 2 taken; a 9 comes first, so 2 stands in the row below and is dropped
        // under the 3 that is now in the row it is let go on.
        {"a record added above it",
         [&] {
             table->First();
             table->Insert();
             table->FieldByName(QStringLiteral("Code"))->SetAsInteger(9);
             table->Post();
         },
         "91324"},
        {"the rows read again",
         [&] {
             table->EmptyTable();
             for (int code : {1, 2, 3, 4})
                 table->AppendRecord({Variant(code), Variant(QStringLiteral("N%1").arg(code)), Variant(false)});
         },
         "1234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int top = grid->TopDataOffset();
        const QPoint taken = OnScreen(CellPoint(0, top + 1));
        mouse.Press(taken);
        WaitEvents(50);
        mouse.MoveTo(taken + QPoint(0, 8));
        ASSERT_TRUE(WaitFor([&] { return grid->DBGridEhState() == dgsRowMoving; }));
        table->DisableControls();
        c.change();
        table->EnableControls();
        mouse.MoveTo(OnScreen(CellPoint(0, top + 3)));
        WaitEvents(50);
        mouse.Release();
        ASSERT_TRUE(WaitFor([&] { return grid->DBGridEhState() == dgsNormal; }));
        EXPECT_EQ(codes(), QString::fromLatin1(c.after));
        PauseClicks();
    }
}

// The row border dragged in the indicator, on whichever side the indicator stands, gives every
// row the new height, as the grid's row height.
TEST_F(ServerClicks, ARowBorderDraggedInTheIndicatorSizesEveryRow)
{
    for (TBiDiMode mode : {bdLeftToRight, bdRightToLeft}) {
        SCOPED_TRACE(mode == bdLeftToRight ? "left to right" : "right to left");
        grid->SetRowHeight(0);
        grid->SetBiDiMode(mode);
        grid->SetRowSizingAllowed(true);
        WaitEvents(50);
        const int row = grid->TopDataOffset();
        const int before = grid->RowHeights(row);
        const TRect r = grid->CellRect(0, row);
        const QPoint border = OnScreen(TPoint((r.Left + r.Right) / 2, r.Bottom - 1));
        mouse.Press(border);
        WaitEvents(30);
        mouse.MoveTo(border + QPoint(0, 10));
        WaitEvents(30);
        mouse.Release();
        ASSERT_TRUE(WaitFor([&] { return grid->RowHeights(row) != before; }));
        EXPECT_EQ(grid->RowHeights(row), before + 10);
        for (int r2 = row + 1; r2 < grid->RowCount(); ++r2)
            EXPECT_EQ(grid->RowHeights(r2), before + 10) << "row " << r2;
        EXPECT_EQ(grid->RowHeight(), grid->StdDefaultRowHeight());
        // A record added later takes it too.
        table->AppendRecord({Variant(9), Variant(QStringLiteral("Zz")), Variant(false)});
        WaitEvents(30);
        EXPECT_EQ(grid->RowHeights(grid->RowCount() - 1), before + 10);
        table->Delete();
        PauseClicks();
    }
}

}  // namespace

namespace {

// Wheel turns as the X server makes them (buttons 4 and 5), with Shift and Control held on the
// keyboard: over an in-memory table a turn with Shift moves the current record, one at a time or,
// with Control too, by a page of rows; a handler of the turn takes it instead.
TEST_F(ServerClicks, AWheelTurnedWithShiftMovesTheRecord)
{
    const QPoint over = OnScreen(CellPoint(RawCol(QStringLiteral("Name")), grid->TopDataOffset() + 1));
    const xcb_keycode_t shift = keyboard.KeyCodeOf(0xffe1), control = keyboard.KeyCodeOf(0xffe3);
    auto turn = [&](bool Down, std::initializer_list<xcb_keycode_t> Held) {
        for (xcb_keycode_t k : Held)
            keyboard.Down(k);
        mouse.Press(over, Down ? 5 : 4);
        mouse.Release(Down ? 5 : 4);
        for (xcb_keycode_t k : Held)
            keyboard.Up(k);
        WaitEvents(80);
    };
    auto code = [&] { return table->FieldByName(QStringLiteral("Code"))->AsInteger(); };
    ASSERT_EQ(code(), 1);
    turn(true, {shift});
    EXPECT_EQ(code(), 2);
    turn(false, {shift});
    EXPECT_EQ(code(), 1);
    turn(true, {});
    EXPECT_EQ(code(), 1) << "a plain turn scrolls the rows only";
    ASSERT_GE(grid->VisibleDataRowCount(), 3);
    turn(true, {shift, control});
    EXPECT_EQ(code(), 4) << "a page of rows";
    turn(false, {shift, control});
    EXPECT_EQ(code(), 1);

    int down = 0;
    grid->OnMouseWheelDown = [&](TObject*, TShiftState Shift, TPoint, bool& Handled) {
        down += Shift.Contains(ssShift);
        Handled = true;
    };
    turn(true, {shift});
    EXPECT_EQ(down, 1);
    EXPECT_EQ(code(), 1);
}

}  // namespace

namespace {

// A column's trailing border dragged in the titles, on whichever side the columns start, widens
// the column by the distance the hand went outwards, with or without tracing.
TEST_F(ServerClicks, AColumnBorderDraggedOutwardsWidensTheColumn)
{
    TColumnEh* code = Column(QStringLiteral("Code"));
    const int w0 = code->Width();
    for (TBiDiMode mode : {bdLeftToRight, bdRightToLeft})
        for (bool traced : {false, true}) {
            SCOPED_TRACE(testing::Message() << (mode == bdLeftToRight ? "left to right" : "right to left")
                                            << (traced ? ", traced" : ""));
            code->SetWidth(w0);
            grid->SetBiDiMode(mode);
            TDBGridEhOptions opts = grid->OptionsEh();
            traced ? opts.Include(dghTraceColSizing) : opts.Exclude(dghTraceColSizing);
            grid->SetOptionsEh(opts);
            WaitEvents(50);
            const TRect r = grid->CellRect(RawCol(QStringLiteral("Code")), 0);
            const bool rtl = mode == bdRightToLeft;
            const int outwards = rtl ? -1 : 1;
            const QPoint border = OnScreen(TPoint(rtl ? r.Left : r.Right - 1, (r.Top + r.Bottom) / 2));
            mouse.Press(border);
            WaitEvents(30);
            mouse.MoveTo(border + QPoint(15 * outwards, 0));
            WaitEvents(30);
            mouse.MoveTo(border + QPoint(30 * outwards, 0));
            WaitEvents(30);
            mouse.Release();
            ASSERT_TRUE(WaitFor([&] { return grid->GridState() == gsNormalEh; }));
            EXPECT_EQ(code->Width(), w0 + 30);
            PauseClicks();
        }
}

}  // namespace

namespace {

class ServerClicksAway : public ServerInputGrid {
protected:
    void SetUp() override
    {
        ServerInputGrid::SetUp();
        if (IsSkipped())
            return;
        AddOtherControl();
        WaitEvents(30);
    }
    void ClickOther()
    {
        const TPoint s = other->ClientToScreen(TPoint(10, other->Height() / 2));
        mouse.Click(QPoint(s.X, s.Y));
        WaitEvents(100);
    }
    bool GridHasFocus()
    {
        QWidget* f = QApplication::focusWidget();
        return f && (f == grid->Widget() || grid->Widget()->isAncestorOf(f));
    }
};

// A record inserted by the Insert key and left untouched goes when a click takes the focus to
// another control, only with the option to cancel it on exit; a touched one stays.
TEST_F(ServerClicksAway, AClickElsewhereDropsAnUntouchedInsertOnlyWithCancelOnExit)
{
    for (bool cancelOnExit : {true, false}) {
        SCOPED_TRACE(cancelOnExit ? "cancel on exit" : "kept on exit");
        TDBGridOptions opts = grid->Options();
        cancelOnExit ? opts.Include(dgCancelOnExit) : opts.Exclude(dgCancelOnExit);
        grid->SetOptions(opts);
        PauseClicks();
        ClickCell(QStringLiteral("Name"), grid->TopDataOffset());
        ASSERT_TRUE(WaitFor([&] { return GridHasFocus(); }));
        KeyClick(0xff63);  // Insert
        ASSERT_EQ(table->State(), dsInsert);
        ClickOther();
        ASSERT_TRUE(WaitFor([&] { return !GridHasFocus(); }));
        EXPECT_EQ(table->State(), cancelOnExit ? dsBrowse : dsInsert);
        table->Cancel();
        EXPECT_EQ(table->RecordCount(), 4);
    }
}

// A typed value the field refuses when a click leaves the grid: the error is shown once, the
// focus stays in the grid and the record keeps the typed text in its editor.
TEST_F(ServerClicksAway, AValueTheFieldRefusesKeepsTheFocusInTheGridAfterAClickElsewhere)
{
    TField* name = table->FieldByName(QStringLiteral("Name"));
    name->OnValidate = TFieldNotifyEvent([](TField* F) {
        if (F->AsString() == QStringLiteral("zz"))
            throw Exception(QStringLiteral("Bad name"));
    });
    SelectColumn(QStringLiteral("Name"));
    KeyClick(0xffbf);  // F2
    ASSERT_TRUE(grid->InplaceEditorVisible());
    keyboard.Click(keyboard.KeyCodeOf('a'), {keyboard.KeyCodeOf(0xffe3)});
    KeyClick('z');
    KeyClick('z');
    ASSERT_EQ(grid->InplaceEditor()->Text(), QStringLiteral("zz"));
    TDialogScript script;
    script.Then(IDOK);
    ClickOther();
    ASSERT_TRUE(WaitFor([&] { return script.Calls.size() >= 1u; }));
    WaitEvents(100);
    EXPECT_EQ(script.Calls.size(), 1u);
    EXPECT_TRUE(GridHasFocus()) << "the focus left a grid with a refused value";
    EXPECT_EQ(table->State(), dsEdit);
    EXPECT_EQ(grid->InplaceEditor()->Text(), QStringLiteral("zz"));
    table->Cancel();
}

}  // namespace
