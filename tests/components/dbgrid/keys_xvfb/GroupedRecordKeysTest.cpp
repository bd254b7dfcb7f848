// The record keys on the record rows of a grouped grid, through real key events: Tab and Enter
// as Tab over the editable columns, Home/End, the Ctrl keys, Delete on a check box and
// Ctrl+Delete (the group rows and footers after it as a fresh grouping builds them). The rows
// are not the table's order, so a move by the table's order shows.
#include "support/GridOnXServer.h"
#include "support/DialogScript.h"
#include "support/ServerKeyboard.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

class GroupedRecordKeys : public GridOnXServer {
protected:
    // The rows of MakeGroupedByKind, every record done.
    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeGroupedByKind(560, 260, true);
        Column(QStringLiteral("Sum"))->SetReadOnly(true);
        ShowAndFocus(form.get(), grid);
        grid->SetFocus();
        WaitEvents(50);
    }
    int CurRow() { return grid->Row() - grid->TopDataOffset(); }
    int Code() { return table->FieldByName(QStringLiteral("Code"))->AsInteger(); }
    void GoTo(int Code)
    {
        table->Locate(QStringLiteral("Code"), Variant(Code), TLocateOptions());
        WaitEvents(20);
    }
    TGridDataGroupFooterColumnItemEh* sumItem = nullptr;
    // A group footer summing Sum under every group.
    void AddSumFooter()
    {
        TDBGridEhDataGroupsEh* groups = grid->DataGrouping();
        TGridDataGroupFooterEh* footer = groups->Footers()->Add();
        footer->SetVisible(true);
        sumItem = footer->ColumnItems()->Items(footer->ColumnItems()->ItemIndexByColumn(Column(QStringLiteral("Sum"))));
        sumItem->SetValueType(gfvSumEh);
        WaitEvents(20);
    }
    // One word per row, read without moving the cursor: "G:<text>", "F:<sum>", "R<code>" or "R-"
    // for a record without a code.
    std::string Rows()
    {
        std::string out;
        for (int i = 0; i < grid->RowCount() - grid->TopDataOffset(); ++i) {
            TGroupDataTreeNodeEh* n = grid->GroupDataNodeOfRow(i);
            if (!out.empty())
                out += " ";
            if (!n) {
                out += "-";
            } else if (n->NodeType() == dntDataGroupEh) {
                out += "G:" + n->DataGroupLevel()->GetGroupRowText(n).toStdString();
            } else if (n->NodeType() == dntDataGroupFooterEh) {
                out += "F:" + VarToStr(sumItem->AggrValue(n)).toStdString();
            } else {
                table->InstantReadEnter(n->DataSetRecordViewNo());
                TField* code = table->FieldByName(QStringLiteral("Code"));
                out += code->IsNull() ? std::string("R-") : "R" + std::to_string(code->AsInteger());
                table->InstantReadLeave();
            }
        }
        return out;
    }
    // The selected records in row order, read without moving the cursor: "R4 R5 R1".
    std::string SelectedRecords()
    {
        TBookmarkListEh* sel = grid->SelectedRows();
        std::vector<int> viewNos;
        for (int i = 0; i < sel->Count(); ++i)
            viewNos.push_back(table->InstantReadIndexOfBookmark(sel->GetItem(i)));
        std::string out;
        for (int i = 0; i < grid->RowCount() - grid->TopDataOffset(); ++i) {
            TGroupDataTreeNodeEh* n = grid->GroupDataNodeOfRow(i);
            if (!n || n->NodeType() != dntDataSetRecordEh ||
                std::find(viewNos.begin(), viewNos.end(), n->DataSetRecordViewNo()) == viewNos.end())
                continue;
            table->InstantReadEnter(n->DataSetRecordViewNo());
            out += (out.empty() ? "R" : " R") + std::to_string(table->FieldByName(QStringLiteral("Code"))->AsInteger());
            table->InstantReadLeave();
        }
        return out;
    }
    // A mouse event at the middle of a cell of a data row (flat row index).
    void SendMouse(QEvent::Type Type, int RawCol, int Row, Qt::MouseButton Button, Qt::MouseButtons Buttons)
    {
        QWidget* w = grid->Widget();
        const TPoint p = CellPoint(RawCol, Row + grid->TopDataOffset());
        const QPointF at(p.X, p.Y);
        QMouseEvent e(Type, at, w->mapToGlobal(at), Button, Buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
        WaitEvents(20);
    }
    std::string FreshRows()
    {
        grid->DataGrouping()->SetActive(false);
        WaitEvents(20);
        grid->DataGrouping()->SetActive(true);
        WaitEvents(20);
        return Rows();
    }
};

TEST_F(GroupedRecordKeys, EachKeyLandsOnTheRowColumnAndRecordOfTheGroupRows)
{
    struct Case {
        const char* what;
        TDBGridOptions options;  // added to the grid's own
        int start;               // the record the key is pressed on
        const char* column;      // the column it is pressed in
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int row;                 // the flat row after the key
        const char* field;       // the current column after it
        int code;                // the table's record after it (0: a new record)
    };
    const TDBGridOptions tabs{dgTabs};
    const TDBGridOptions none{};
    const Case cases[] = {
        {"Tab skips the read-only column", tabs, 2, "Name", Qt::Key_Tab, Qt::NoModifier, 1, "Kind", 2},
        {"Tab from the last tab column goes to the next row, first tab column", tabs, 4, "Done", Qt::Key_Tab,
         Qt::NoModifier, 3, "Code", 5},
        {"Shift+Tab from the first tab column: the previous row, last tab column", tabs, 5, "Code", Qt::Key_Backtab,
         Qt::ShiftModifier, 2, "Done", 4},
        {"Tab at the last row appends to its group", tabs, 3, "Done", Qt::Key_Tab, Qt::NoModifier, 7, "Code", 0},
        {"Home with one row-selected column: the first row", TDBGridOptions{dgRowSelect}, 3, "Code", Qt::Key_Home,
         Qt::NoModifier, 0, "Code", 2},
        {"End with one row-selected column: the last row", TDBGridOptions{dgRowSelect}, 2, "Code", Qt::Key_End,
         Qt::NoModifier, 6, "Code", 3},
        {"Home without row selection: the first column", none, 3, "Name", Qt::Key_Home, Qt::NoModifier, 6, "Code", 3},
        {"Ctrl+Home: the first row, not the table's first record", none, 4, "Name", Qt::Key_Home,
         Qt::ControlModifier, 0, "Name", 2},
        {"Ctrl+End: the last row, not the table's last record", none, 1, "Name", Qt::Key_End, Qt::ControlModifier, 6,
         "Name", 3},
        {"Ctrl+Up: the top row shown", none, 3, "Name", Qt::Key_Up, Qt::ControlModifier, 0, "Name", 2},
        {"Ctrl+Down: the bottom row shown, nothing appended", none, 2, "Name", Qt::Key_Down, Qt::ControlModifier, 6,
         "Name", 3},
        {"Ctrl+Right: the last column", none, 4, "Name", Qt::Key_Right, Qt::ControlModifier, 2, "Done", 4},
        {"Ctrl+Left: the first column", none, 4, "Name", Qt::Key_Left, Qt::ControlModifier, 2, "Code", 4},
        {"Down moves among the rows, onto the next group row", none, 5, "Name", Qt::Key_Down, Qt::NoModifier, 4,
         "Name", 1},
        {"PageDown stops at the last row", none, 2, "Name", Qt::Key_PageDown, Qt::NoModifier, 6, "Name", 3},
        {"Down at the last row appends to its group", none, 3, "Name", Qt::Key_Down, Qt::NoModifier, 7, "Name", 0},
    };
    const TDBGridOptions own = grid->Options();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        grid->SetOptions(own | c.options);
        GoTo(c.start);
        SelectColumn(QString::fromLatin1(c.column));
        Key(c.key, c.mods);
        EXPECT_EQ(CurRow(), c.row);
        EXPECT_EQ(SelectedField(), QString::fromLatin1(c.field));
        if (c.code == 0) {
            EXPECT_EQ(table->State(), dsInsert);
            EXPECT_EQ(table->FieldByName(QStringLiteral("Kind"))->AsString(), QStringLiteral("B"))
                << "the new record joins the last group";
            EXPECT_EQ(Rows(), "G:Kind: A (3) R2 R4 R5 G:Kind: B (3) R1 R3 R-");
            table->Cancel();
            WaitEvents(20);
        } else {
            EXPECT_EQ(table->State(), dsBrowse);
            EXPECT_EQ(Code(), c.code);
        }
        EXPECT_EQ(table->RecordCount(), 5);
    }
}

TEST_F(GroupedRecordKeys, DownAtTheEndAppendsOnceUpDropsTheUntouchedRecordAndTheAppendOperationIsAsked)
{
    const std::string rows = "G:Kind: A (3) R2 R4 R5 G:Kind: B (2) R1 R3";
    GoTo(3);
    Key(Qt::Key_Down);
    ASSERT_EQ(table->State(), dsInsert);
    EXPECT_EQ(CurRow(), 7);
    Key(Qt::Key_Down);
    EXPECT_EQ(table->State(), dsInsert) << "Down on the untouched new record keeps it";
    EXPECT_EQ(CurRow(), 7);
    Key(Qt::Key_Up);
    EXPECT_EQ(table->State(), dsBrowse);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(CurRow(), 6);
    EXPECT_EQ(Code(), 3);

    // Without the append operation Down stops at the last row.
    grid->SetAllowedOperations(TDBGridEhAllowedOperations{alopInsertEh, alopUpdateEh, alopDeleteEh});
    Key(Qt::Key_Down);
    EXPECT_EQ(table->State(), dsBrowse);
    EXPECT_EQ(CurRow(), 6);
    EXPECT_EQ(Rows(), rows);
}

// The row a program makes current is the one the keyboard goes on from, a group row as a record
// row, and the table stands on its record.
TEST_F(GroupedRecordKeys, DownAfterTheProgramSetsTheRowGoesOnFromThatRow)
{
    TServerKeyboard keyboard;
    ASSERT_TRUE(keyboard.Available()) << "the X server has no test extension";
    ASSERT_TRUE(WaitFor([&] { return keyboard.FocusWindow() == form->Widget()->effectiveWinId(); }));
    ASSERT_EQ(Rows(), "G:Kind: A (3) R2 R4 R5 G:Kind: B (2) R1 R3");
    struct Case {
        const char* what;
        int start;     // the record current before
        int row;       // the flat row set
        int code;      // the table's record then: a group row's first
        int nextCode;  // the record after Down, on the row below
    };
    const Case cases[] = {
        {"a group row", 1, 0, 2, 2},
        {"a record row", 2, 5, 1, 3},
        {"the group row of the record current", 1, 4, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GoTo(c.start);
        grid->SetRow(grid->TopDataOffset() + c.row);
        EXPECT_EQ(grid->CurGroupDataNode(), grid->GroupDataNodeOfRow(c.row));
        EXPECT_EQ(Code(), c.code);
        keyboard.Click(keyboard.KeyCodeOf(xkey::Down));
        EXPECT_TRUE(WaitFor([&] { return CurRow() == c.row + 1; })) << CurRow();
        EXPECT_EQ(grid->CurGroupDataNode(), grid->GroupDataNodeOfRow(c.row + 1));
        EXPECT_EQ(Code(), c.nextCode);
        EXPECT_EQ(table->State(), dsBrowse);
    }
}

TEST_F(GroupedRecordKeys, EnterAsTabMovesOnToTheNextRowOfTheGroup)
{
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghEnterAsTab});
    GoTo(2);
    SelectColumn(QStringLiteral("Done"));
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(CurRow(), 2);
    EXPECT_EQ(Code(), 4);
    EXPECT_EQ(SelectedField(), QStringLiteral("Code"));
    Key(Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r"));
    EXPECT_EQ(CurRow(), 1);
    EXPECT_EQ(Code(), 2);
    EXPECT_EQ(SelectedField(), QStringLiteral("Done"));
}

TEST_F(GroupedRecordKeys, CtrlAOnARecordRowSelectsEveryRecord)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    GoTo(4);
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid->SelectedRows()->Count(), 5);
}

TEST_F(GroupedRecordKeys, DeleteClearsTheCheckBoxOfTheRecordRow)
{
    GoTo(4);
    SelectColumn(QStringLiteral("Done"));
    ASSERT_EQ(Column(QStringLiteral("Done"))->GetBarType(), ctCheckboxes);
    Key(Qt::Key_Delete);
    EXPECT_TRUE(table->FieldByName(QStringLiteral("Done"))->IsNull());
    EXPECT_EQ(Code(), 4);
    EXPECT_EQ(CurRow(), 2);

    // A required field keeps its value.
    table->Cancel();
    table->FieldByName(QStringLiteral("Done"))->SetRequired(true);
    Key(Qt::Key_Delete);
    EXPECT_FALSE(table->FieldByName(QStringLiteral("Done"))->IsNull());
}

TEST_F(GroupedRecordKeys, CtrlDeleteRemovesTheRecordAndTheGroupRowsMatchAFreshGrouping)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgConfirmDelete});
    AddSumFooter();
    struct Case {
        const char* what;
        int code;
        int answer;
        std::string rows;
    };
    const Case cases[] = {
        {"refused", 1, IDCANCEL, "G:Kind: A (3) R2 R4 R5 F:110 G:Kind: B (2) R1 R3 F:40"},
        {"from the middle of a group", 4, IDOK, "G:Kind: A (2) R2 R5 F:70 G:Kind: B (2) R1 R3 F:40"},
        {"a group's last record", 3, IDOK, "G:Kind: A (2) R2 R5 F:70 G:Kind: B (1) R1 F:10"},
        {"the last record of a group empties it", 1, IDOK, "G:Kind: A (2) R2 R5 F:70"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GoTo(c.code);
        {
            TDialogScript script;
            script.Then(c.answer);
            Key(Qt::Key_Delete, Qt::ControlModifier);
            ASSERT_EQ(script.Calls.size(), 1u);
            EXPECT_EQ(script.Calls[0].Text, QStringLiteral("Delete record?"));
        }
        WaitEvents(20);
        EXPECT_EQ(table->State(), dsBrowse);
        EXPECT_EQ(Rows(), c.rows);
        ASSERT_NE(grid->CurGroupDataNode(), nullptr);
        EXPECT_EQ(grid->CurGroupDataNode(), grid->GroupDataNodeOfRow(CurRow()));
        if (grid->CurGroupDataNode()->NodeType() == dntDataSetRecordEh) {
            EXPECT_EQ(grid->CurGroupDataNode()->DataSetRecordViewNo(), table->RecNo() - 1);
        }
        EXPECT_EQ(FreshRows(), c.rows);
    }
}

TEST_F(GroupedRecordKeys, ShiftArrowsExtendTheSelectionAlongTheRowsPassingOverGroupRows)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect, dgRowSelect});
    GoTo(4);
    struct Step {
        Qt::Key key;
        int row;               // the flat row after the key
        const char* selected;  // the selected records in row order
    };
    // Rows: 0 G:A  1 R2  2 R4  3 R5  4 G:B  5 R1  6 R3. In the table's order R5 is the last
    // record, so a move by that order would stop there or pick R1 and R3 wrongly.
    const Step steps[] = {
        {Qt::Key_Down, 3, "R4 R5"},       {Qt::Key_Down, 4, "R4 R5"},       {Qt::Key_Down, 5, "R4 R5 R1"},
        {Qt::Key_Down, 6, "R4 R5 R1 R3"}, {Qt::Key_Up, 5, "R4 R5 R1"},      {Qt::Key_Up, 4, "R4 R5"},
        {Qt::Key_Up, 3, "R4 R5"},         {Qt::Key_Up, 2, "R4"},            {Qt::Key_Up, 1, "R2 R4"},
        {Qt::Key_Up, 0, "R2 R4"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << (s.key == Qt::Key_Down ? "Shift+Down" : "Shift+Up") << " to row " << s.row);
        Key(s.key, Qt::ShiftModifier);
        EXPECT_EQ(CurRow(), s.row);
        EXPECT_EQ(SelectedRecords(), s.selected);
    }
    EXPECT_EQ(table->RecordCount(), 5);
    EXPECT_EQ(table->State(), dsBrowse);
}

// Without whole-row selection Shift and the arrows grow a block of cells: Shift+Right takes the
// next column along, Shift+Down and Up the records along the rows, a group row on the way
// leaving the block at its last record.
TEST_F(GroupedRecordKeys, ShiftArrowsWithoutRowSelectGrowABlockOfCellsAlongTheRows)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    GoTo(4);
    SelectColumn(QStringLiteral("Name"));
    const int name = Column(QStringLiteral("Name"))->Index();
    // The records whose Name cell the block holds, in row order.
    auto block = [&] {
        std::string out;
        for (int i = 0; i < grid->RowCount() - grid->TopDataOffset(); ++i) {
            TGroupDataTreeNodeEh* n = grid->GroupDataNodeOfRow(i);
            if (!n || n->NodeType() != dntDataSetRecordEh)
                continue;
            table->InstantReadEnter(n->DataSetRecordViewNo());
            const TBookmark bm = table->Bookmark();
            const std::string code = "R" + std::to_string(table->FieldByName(QStringLiteral("Code"))->AsInteger());
            table->InstantReadLeave();
            if (grid->Selection()->DataCellSelected(name, bm))
                out += (out.empty() ? "" : " ") + code;
        }
        return out;
    };
    Key(Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(grid->Selection()->SelectionType(), gstRectangle);
    EXPECT_EQ(grid->Selection()->Rect()->LeftCol(), name);
    EXPECT_GT(grid->Selection()->Rect()->RightCol(), name);
    EXPECT_EQ(block(), "R4");
    // Rows: 0 G:A  1 R2  2 R4  3 R5  4 G:B  5 R1  6 R3.
    const std::pair<Qt::Key, const char*> steps[] = {
        {Qt::Key_Down, "R4 R5"}, {Qt::Key_Down, "R4 R5"}, {Qt::Key_Down, "R4 R5 R1"},
        {Qt::Key_Up, "R4 R5 R1"}, {Qt::Key_Up, "R4 R5"},  {Qt::Key_Up, "R4"},  {Qt::Key_Up, "R2 R4"},
    };
    for (const auto& [key, selected] : steps) {
        SCOPED_TRACE(testing::Message() << (key == Qt::Key_Down ? "Shift+Down" : "Shift+Up") << " from row " << CurRow());
        Key(key, Qt::ShiftModifier);
        EXPECT_EQ(grid->Selection()->SelectionType(), gstRectangle);
        EXPECT_EQ(block(), selected);
    }
    EXPECT_EQ(grid->SelectedRows()->Count(), 0);
}

TEST_F(GroupedRecordKeys, PagesHomeEndCtrlArrowsAndShiftClicksSelectTheRowsBetweenInRowOrder)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect, dgRowSelect});
    struct Case {
        const char* what;
        int start;             // the record the extension starts on
        Qt::Key key;           // Qt::Key_unknown: a Shift+click on the row instead
        Qt::KeyboardModifiers mods;
        int row;               // the flat row after it
        const char* selected;
    };
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Case cases[] = {
        {"Shift+PageDown to the last row", 2, Qt::Key_PageDown, shift, 6, "R2 R4 R5 R1 R3"},
        {"Shift+PageUp to the first row, a group row", 3, Qt::Key_PageUp, shift, 0, "R2 R4 R5 R1 R3"},
        {"Ctrl+Shift+Down to the bottom row shown", 5, Qt::Key_Down, shift | Qt::ControlModifier, 6, "R5 R1 R3"},
        {"Ctrl+Shift+Up to the top row shown", 1, Qt::Key_Up, shift | Qt::ControlModifier, 0, "R2 R4 R5 R1"},
        {"Shift+click on a record row of the next group", 5, Qt::Key_unknown, shift, 6, "R5 R1 R3"},
        {"Shift+click on a record row of the group before", 1, Qt::Key_unknown, shift, 1, "R2 R4 R5 R1"},
        // By the table's order R1 is the first record and R5 the last.
        {"Shift+End from the first group", 4, Qt::Key_End, shift, 6, "R4 R5 R1 R3"},
        {"Shift+Home from the second group", 1, Qt::Key_Home, shift, 0, "R2 R4 R5 R1"},
        {"Ctrl+Shift+End", 2, Qt::Key_End, shift | Qt::ControlModifier, 6, "R2 R4 R5 R1 R3"},
        {"Ctrl+Shift+Home", 3, Qt::Key_Home, shift | Qt::ControlModifier, 0, "R2 R4 R5 R1 R3"},
        {"Shift+End on the last row takes it along", 3, Qt::Key_End, shift, 6, "R3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GoTo(c.start);
        grid->SelectedRows()->Clear();
        WaitEvents(20);
        if (c.key == Qt::Key_unknown)
            MouseClick(CellPoint(RawCol(QStringLiteral("Name")), c.row + grid->TopDataOffset()), c.mods);
        else
            Key(c.key, c.mods);
        EXPECT_EQ(CurRow(), c.row);
        EXPECT_EQ(SelectedRecords(), c.selected);
    }
    // Back with Shift from the end of the first extension unselects what it passed.
    const struct {
        int start;
        Qt::Key forth, back;
        const char* selected;
    } backs[] = {{2, Qt::Key_PageDown, Qt::Key_PageUp, "R2"}, {5, Qt::Key_End, Qt::Key_Home, "R2 R4 R5"}};
    for (const auto& b : backs) {
        SCOPED_TRACE(b.selected);
        GoTo(b.start);
        grid->SelectedRows()->Clear();
        Key(b.forth, shift);
        Key(b.back, shift);
        EXPECT_EQ(CurRow(), 0);
        EXPECT_EQ(SelectedRecords(), b.selected);
    }

    // From a group row a Shift+click selects the record rows passed, not the record the
    // dataset stands on under the group row.
    GoTo(5);
    Key(Qt::Key_Down);
    ASSERT_EQ(CurRow(), 4);
    grid->SelectedRows()->Clear();
    MouseClick(CellPoint(RawCol(QStringLiteral("Name")), 2 + grid->TopDataOffset()), shift);
    EXPECT_EQ(CurRow(), 2);
    EXPECT_EQ(SelectedRecords(), "R4 R5");
}

TEST_F(GroupedRecordKeys, DraggingOverTheIndicatorSelectsRecordRowsInRowOrderAndBackUnselects)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    ASSERT_TRUE(grid->Options().Contains(dgIndicator));
    auto send = [&](QEvent::Type Type, int Row, Qt::MouseButton Button, Qt::MouseButtons Buttons) {
        SendMouse(Type, 0, Row, Button, Buttons);
    };
    send(QEvent::MouseButtonPress, 3, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(SelectedRecords(), "R5");
    send(QEvent::MouseMove, 6, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(CurRow(), 6);
    EXPECT_EQ(SelectedRecords(), "R5 R1 R3");
    send(QEvent::MouseMove, 4, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(CurRow(), 4);
    EXPECT_EQ(SelectedRecords(), "R5");
    send(QEvent::MouseButtonRelease, 4, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(SelectedRecords(), "R5");
}

TEST_F(GroupedRecordKeys, DraggingOverDataCellsMovesAlongTheRows)
{
    // Without multi-selection a drag only moves the current row; R5 is the table's last record,
    // so a move in the table's order would stay on it.
    const int name = RawCol(QStringLiteral("Name"));
    GoTo(5);
    SendMouse(QEvent::MouseButtonPress, name, 3, Qt::LeftButton, Qt::LeftButton);
    SendMouse(QEvent::MouseMove, name, 5, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(CurRow(), 5);
    EXPECT_EQ(Code(), 1);
    SendMouse(QEvent::MouseMove, name, 1, Qt::NoButton, Qt::LeftButton);
    SendMouse(QEvent::MouseButtonRelease, name, 1, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(CurRow(), 1);
    EXPECT_EQ(Code(), 2);
    EXPECT_EQ(grid->SelectedRows()->Count(), 0);
}

}  // namespace
