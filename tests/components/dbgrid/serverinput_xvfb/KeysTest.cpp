// Keys the X server makes for the data grid: an incremental search typed in one column ends
// when the current column changes, by a key or a click; Ctrl+' and the way up to the filter row
// on a grouped grid.
#include "ServerInputGrid.h"
#include "support/GroupedGrid.h"
#include "support/QStringPrint.h"

using namespace testsupport;

namespace {

class ServerKeys : public ServerInputGrid {
protected:
    void SetUp() override
    {
        ServerInputGrid::SetUp();
        if (IsSkipped())
            return;
        grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghPreferIncSearch});
        SelectColumn(QStringLiteral("Name"));
    }
};

TEST_F(ServerKeys, TypingSearchesAndAnotherColumnStartsTheSearchAnew)
{
    KeyClick('a');
    KeyClick('b');
    EXPECT_EQ(CurrentName(), QStringLiteral("Abc"));
    EXPECT_EQ(grid->InplaceSearchText(), QStringLiteral("Ab"));
    KeyClick('x');
    EXPECT_EQ(grid->InplaceSearchText(), QStringLiteral("Ab")) << "a letter that matches nothing";
    KeyClick('d');
    EXPECT_EQ(CurrentName(), QStringLiteral("Abd"));
    KeyClick(0xff1b);  // Esc

    struct Case {
        const char* how;
        std::function<void()> leave, back;
    };
    const Case cases[] = {
        {"Right and Left", [&] { KeyClick(0xff53); }, [&] { KeyClick(0xff51); }},
        {"clicks", [&] { ClickCell(QStringLiteral("Code"), grid->Row()); },
         [&] {
             PauseClicks();
             ClickCell(QStringLiteral("Name"), grid->Row());
             PauseClicks();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        KeyClick('b');
        ASSERT_EQ(CurrentName(), QStringLiteral("Bcd"));
        ASSERT_TRUE(grid->InplaceSearching());
        c.leave();
        EXPECT_NE(SelectedField(), QStringLiteral("Name"));
        EXPECT_FALSE(grid->InplaceSearching());
        EXPECT_TRUE(grid->InplaceSearchText().isEmpty());
        c.back();
        ASSERT_EQ(SelectedField(), QStringLiteral("Name"));
        // The first letter searches from the start again, not on from what the old search held.
        KeyClick('a');
        EXPECT_EQ(CurrentName(), QStringLiteral("Abc"));
        EXPECT_EQ(grid->InplaceSearchText(), QStringLiteral("A"));
        KeyClick(0xff1b);  // Esc
    }
}

// Grouped by Done, both groups open: G:false, Abc, Abd, G:true, Bcd, Bce.
class GroupedServerKeys : public ServerInputGrid {
protected:
    void SetUp() override
    {
        ServerInputGrid::SetUp();
        if (IsSkipped())
            return;
        for (int code : {3, 4}) {
            table->Locate(QStringLiteral("Code"), Variant(code), {});
            table->Edit();
            table->FieldByName(QStringLiteral("Done"))->SetAsBoolean(true);
            table->Post();
        }
        GroupRowsBy(grid, Column(QStringLiteral("Done")));
        WaitEvents(20);
        SelectColumn(QStringLiteral("Name"));
    }
    QString Names()
    {
        QString all;
        for (int code = 1; code <= 4; ++code)
            all += table->Lookup(QStringLiteral("Code"), Variant(code), QStringLiteral("Name")).AsString() + u' ';
        return all;
    }
    void CtrlApostrophe()
    {
        keyboard.Click(keyboard.KeyCodeOf(0x27), {keyboard.KeyCodeOf(0xffe3)});
        WaitEvents(60);
    }
};

// Ctrl+' takes the value of the record above into the current record's cell; a group row has no
// record of its own to take it, so nothing is written anywhere, also under the group row of the
// second group, whose first record has one above it.
TEST_F(GroupedServerKeys, CtrlApostropheOnAGroupRowWritesNothing)
{
    const QString before = Names();
    for (int code : {1, 3}) {
        SCOPED_TRACE(code);
        table->Locate(QStringLiteral("Code"), Variant(code), {});
        WaitEvents(20);
        KeyClick(0xff52);  // Up, to the group row
        ASSERT_EQ(grid->CurGroupDataNode()->NodeType(), dntDataGroupEh);
        CtrlApostrophe();
        EXPECT_EQ(table->State(), dsBrowse);
        EXPECT_FALSE(grid->InplaceEditorVisible());
        KeyClick(0xff54);  // Down, posting whatever was written
        EXPECT_EQ(Names(), before);
    }

    // On a record the key still works.
    table->Locate(QStringLiteral("Code"), Variant(2), {});
    WaitEvents(20);
    ASSERT_EQ(CurrentName(), QStringLiteral("Abd"));
    CtrlApostrophe();
    ASSERT_TRUE(grid->InplaceEditorVisible());
    EXPECT_EQ(grid->InplaceEditor()->Text(), QStringLiteral("Abc"));
    KeyClick(0xff1b);  // Esc
}

// With the filter row under the titles, Up from the top row of the grid and Ctrl+Up from any
// row reach the filter row; the top row of a grouped grid is a group row, and group rows and
// records alike take the keys there, into the current column.
TEST_F(GroupedServerKeys, UpFromTheTopRowAndCtrlUpFromAnyRowReachTheFilterRow)
{
    grid->STFilter()->SetVisible(true);
    WaitEvents(20);
    const xcb_keycode_t ctrl = keyboard.KeyCodeOf(0xffe3);
    const xcb_keycode_t up = keyboard.KeyCodeOf(0xff52);
    auto ctrlKey = [&](xcb_keysym_t Sym) {
        keyboard.Click(keyboard.KeyCodeOf(Sym), {ctrl});
        WaitEvents(60);
    };
    struct Case {
        const char* what;
        std::function<void()> walk;  // to the row the key is pressed on
        TGroupDataTreeNodeTypeEh on;
        bool withCtrl;
    };
    const Case cases[] = {
        {"Up on the top group row", [&] { ctrlKey(0xff50); }, dntDataGroupEh, false},
        // the last row, the record above it and the group row above both
        {"Ctrl+Up on the second group row",
         [&] {
             ctrlKey(0xff57);
             KeyClick(0xff52);
             KeyClick(0xff52);
         },
         dntDataGroupEh, true},
        {"Ctrl+Up on a record", [&] { ctrlKey(0xff57); }, dntDataSetRecordEh, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.walk();
        ASSERT_EQ(grid->CurGroupDataNode()->NodeType(), c.on);
        ASSERT_FALSE(grid->FilterEditMode());
        if (c.withCtrl)
            keyboard.Click(up, {ctrl});
        else
            keyboard.Click(up);
        ASSERT_TRUE(WaitFor([&] { return grid->FilterEditMode(); }));
        EXPECT_EQ(grid->FilterCol(), Column(QStringLiteral("Name"))->Index());
        grid->StopEditFilter();
        grid->SetFocus();
        WaitEvents(20);
    }
}

}  // namespace

namespace {

// A name typed into a cell of the third record, and a change through another table showing the
// same records before Enter and Down: the name lands on the record it was typed into, and Down
// goes on from there to the record below it.
TEST_F(ServerInputGrid, ANameTypedWhileAnotherTableChangesTheRecordsIsPostedOnItsRecord)
{
    auto* sharing = Create<TMemTableEh>(form.get());
    sharing->SetExternalMemData(table);
    sharing->Open();
    const struct {
        const char* What;
        std::function<void()> Change;
        const char* Names;
    } cases[] = {
        {"a record inserted above",
         [&] {
             sharing->First();
             sharing->InsertRecord({Variant(9), Variant(QStringLiteral("New")), Variant(false)});
         },
         "New Abc Abd xy Bce"},
        {"a record above deleted",
         [&] {
             sharing->First();
             sharing->Delete();
         },
         "Abd xy Bce"},
    };
    // The view row of the record on the grid's current row, -1 on a group row.
    auto currentRowRecord = [&](bool Grouped) {
        const int row = grid->Row() - grid->TopDataOffset();
        if (!Grouped)
            return row;
        TGridGroupDataTreeEh* tree = grid->DataGrouping()->GroupDataTree();
        return row >= 0 && row < tree->FlatVisibleCount() && tree->GetFlatVisibleType(row) == dntDataSetRecordEh
                   ? tree->GetFlatVisibleItem(row)->DataSetRecordViewNo()
                   : -1;
    };
    for (bool grouped : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.What) + (grouped ? ", grouped" : ""));
            grid->DataGrouping()->SetActive(false);
            grid->DataGrouping()->GroupLevels()->Clear();
            table->EmptyTable();
            const char* names[] = {"Abc", "Abd", "Bcd", "Bce"};
            for (int i = 0; i < 4; ++i)
                table->AppendRecord({Variant(i + 1), Variant(QString::fromLatin1(names[i])), Variant(false)});
            if (grouped)
                GroupRowsBy(grid, Column(QStringLiteral("Done")));
            table->Locate(QStringLiteral("Code"), Variant(3), {});
            SelectColumn(QStringLiteral("Name"));
            ASSERT_TRUE(WaitFor([&] { return currentRowRecord(grouped) == 2; }));
            KeyClick('x');
            KeyClick('y');
            ASSERT_TRUE(WaitFor([&] { return table->State() == dsEdit && grid->InplaceEditorVisible(); }));
            c.Change();
            KeyClick(xkey::Return);
            ASSERT_TRUE(WaitFor([&] { return !grid->InplaceEditorVisible(); }));
            KeyClick(xkey::Down);
            ASSERT_TRUE(WaitFor([&] { return table->State() == dsBrowse; }));
            QStringList shown;
            for (int i = 0; i < table->InstantReadRowCount(); ++i) {
                TInstantReadGuardEh read(table, i);
                shown << table->FieldByName(QStringLiteral("Name"))->AsString();
            }
            EXPECT_EQ(shown.join(u' '), QString::fromLatin1(c.Names));
            EXPECT_EQ(CurrentName(), QStringLiteral("Bce"));
            EXPECT_EQ(currentRowRecord(grouped), table->RecNo() - 1);
        }
}

}  // namespace
