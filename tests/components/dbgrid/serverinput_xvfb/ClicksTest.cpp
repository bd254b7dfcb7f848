// Clicks and drags the X server makes on the data grid: a double click on a check box, a check
// box pressed as the rows are read again, a click on the cell that is current already, a record
// dragged while the rows change, a row border dragged in the indicator.
#include "ServerInputGrid.h"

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
