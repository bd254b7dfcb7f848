// Keys that fold a tree of records and walk the cells of the row panel, on a real X server.
#include "support/GridOnXServer.h"

using namespace testsupport;

namespace {

class TreeKeys : public GridKeys {
protected:
    // a > b > c, and d: only a and d show until a unfolds.
    void MakeTree()
    {
        // The table is closed and its field definitions are replaced, so the fields the fixture
        // made are dropped. CreateDataSet then builds an empty table that has only Id, ParentId
        // and Name.
        table->Close();
        table->FieldDefs()->Clear();
        table->FieldDefs()->Add(QStringLiteral("Id"), ftInteger);
        table->FieldDefs()->Add(QStringLiteral("ParentId"), ftInteger);
        table->FieldDefs()->Add(QStringLiteral("Name"), ftString, 20);
        table->CreateDataSet();
        // a and d have a null ParentId, so they are the roots. b points at a, and c points at b.
        table->AppendRecord({Variant(1), Variant::Null(), Variant(QStringLiteral("a"))});
        table->AppendRecord({Variant(2), Variant(1), Variant(QStringLiteral("b"))});
        table->AppendRecord({Variant(3), Variant(2), Variant(QStringLiteral("c"))});
        table->AppendRecord({Variant(4), Variant::Null(), Variant(QStringLiteral("d"))});
        // The tree list links each ParentId to an Id. Once it is active the nodes start folded, so
        // the table shows only the roots ("a,d").
        table->TreeList()->SetKeyFieldName(QStringLiteral("Id"));
        table->TreeList()->SetRefParentFieldName(QStringLiteral("ParentId"));
        table->TreeList()->SetActive(true);
        // The current record is put on a and Name is made the grid's column before the events are
        // pumped. Each test then starts from a known cell.
        table->First();
        SelectColumn(QStringLiteral("Name"));
        WaitEvents(30);
    }
    // Returns the names of the records the table currently shows, in order and joined by commas.
    // For example, it gives "a,d" while a is folded.
    QString ShownNames()
    {
        QStringList names;
        const TBookmark at = table->Bookmark();
        // Controls are disabled so the grid does not follow the walk. The bookmark brings the
        // cursor back to where the test left it.
        table->DisableControls();
        for (table->First(); !table->Eof(); table->Next())
            names << CurrentName();
        // The bookmark is restored before controls are enabled again, so the grid only ever sees
        // the original record.
        table->SetBookmark(at);
        table->EnableControls();
        return names.join(QLatin1Char(','));
    }
    // A key of the numeric keypad with the character it types.
    static void Pad(Qt::Key K, const char* Ch) { Key(K, Qt::KeypadModifier, QString::fromLatin1(Ch)); }
};

TEST_F(TreeKeys, KeypadKeysFoldAndUnfoldTheCurrentNodeWithoutTyping)
{
    MakeTree();
    ASSERT_EQ(ShownNames(), QStringLiteral("a,d"));
    struct Step {
        Qt::Key key;
        const char* ch;
        const char* shown;
    };
    // Each step gives a key, the character it types and the rows expected afterwards. A second +
    // on an unfolded node and a second - on a folded node change nothing, while * toggles: the
    // first * unfolds a, showing "a,b,d", and the second folds it again.
    const Step steps[] = {
        {Qt::Key_Plus, "+", "a,b,d"},     {Qt::Key_Plus, "+", "a,b,d"}, {Qt::Key_Minus, "-", "a,d"},
        {Qt::Key_Minus, "-", "a,d"},      {Qt::Key_Asterisk, "*", "a,b,d"}, {Qt::Key_Asterisk, "*", "a,d"},
    };
    // After every key the cursor stays on a, no editor opens and the table stays in browse. This
    // shows the typed character went to the tree and not to the cell.
    for (const Step& s : steps) {
        Pad(s.key, s.ch);
        EXPECT_EQ(ShownNames(), QString::fromLatin1(s.shown)) << s.ch;
        EXPECT_EQ(CurrentName(), QStringLiteral("a")) << s.ch;
        EXPECT_FALSE(grid->InplaceEditorVisible()) << "the character " << s.ch << " opened the editor";
        EXPECT_EQ(table->State(), dsBrowse) << s.ch;
    }
    // The grid shows the rows the table shows: the unfolded child is the grid's next row.
    Pad(Qt::Key_Plus, "+");
    // a was unfolded just before, so Down lands on b. This shows the grid's next row is the child
    // the table now shows.
    Key(Qt::Key_Down);
    EXPECT_EQ(CurrentName(), QStringLiteral("b"));
    // + now unfolds b, so c appears between b and d.
    Pad(Qt::Key_Plus, "+");
    EXPECT_EQ(ShownNames(), QStringLiteral("a,b,c,d"));
    Key(Qt::Key_Down);
    EXPECT_EQ(CurrentName(), QStringLiteral("c"));
}

// Without MakeTree there is no active tree list, so the keypad + falls through to the grid. It
// opens the in-place editor with "+" as its text.
TEST_F(TreeKeys, OutsideATreeThePlusCharacterStillEdits)
{
    SelectColumn(QStringLiteral("Name"));
    Pad(Qt::Key_Plus, "+");
    EXPECT_TRUE(grid->InplaceEditorVisible());
    EXPECT_EQ(grid->InplaceEditor()->Text(), QStringLiteral("+"));
    // Escape closes the editor, and Cancel drops the edit that the typed character began.
    Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    table->Cancel();
}

// Code and Name on the panel's first line, Sum and Kind on its second, all as wide:
//   Code | Name
//   Sum  | Kind
class PanelKeys : public GridKeys {
protected:
    // A skipped fixture has no grid set up, so the rest of SetUp is left out.
    void SetUp() override
    {
        GridKeys::SetUp();
        if (IsSkipped())
            return;
        // dgTabs makes Tab move between cells inside the grid, which the Tab test needs.
        grid->SetOptions(grid->Options() | TDBGridOptions{dgTabs});
        // All four columns get the same width, so the panel's two lines line up: Code sits over
        // Sum and Name sits over Kind.
        for (const char* name : {"Code", "Name", "Sum", "Kind"})
            Column(QString::fromLatin1(name))->SetWidth(80);
        Column(QStringLiteral("Sum"))->SetInRowLinePos(1);
        Column(QStringLiteral("Kind"))->SetInRowLinePos(1);
        grid->RowPanel()->SetActive(true);
        WaitEvents(30);
    }
    // Gives the field of the column that the panel's keyboard cell is on.
    QString PanelField() { return grid->Columns()->Items(grid->InRowPanelCol())->FieldName(); }
    // Presses each key in turn and records "RecNo:Field" after each one. The whole path is
    // compared at the end, so a failure shows every step.
    void Walk(const QList<std::pair<Qt::Key, Qt::KeyboardModifiers>>& Keys, const QStringList& Expected)
    {
        QStringList seen;
        for (const auto& k : Keys) {
            Key(k.first, k.second);
            seen << QStringLiteral("%1:%2").arg(table->RecNo()).arg(PanelField());
        }
        EXPECT_EQ(seen, Expected);
    }
};

// The walk from record 2: Right goes from Code to Name, and a second Right at the line's end stays
// put. Down drops to Kind under Name, and Left goes to Sum. Up returns to Code, and a second Up
// leaves the top line into record 1's bottom line at Sum. Down then comes back to record 2's Code,
// and a further Down goes to Sum.
TEST_F(PanelKeys, CellToCellArrowsWalkThePanelAndCrossRecordsAtItsTopAndBottom)
{
    grid->RowPanel()->SetNavKeysNavigationType(rpntCellToCellEh);
    // Starting on record 2 gives Up a record above to cross into.
    table->Next();
    WaitEvents(20);
    ASSERT_EQ(PanelField(), QStringLiteral("Code"));
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    Walk({{Qt::Key_Right, none}, {Qt::Key_Right, none}, {Qt::Key_Down, none}, {Qt::Key_Left, none},
          {Qt::Key_Left, none}, {Qt::Key_Up, none}, {Qt::Key_Up, none}, {Qt::Key_Down, none}, {Qt::Key_Down, none}},
         {"2:Name", "2:Name", "2:Kind", "2:Sum", "2:Sum", "2:Code", "1:Sum", "2:Code", "2:Sum"});
    // Up from the first record's top line goes nowhere.
    table->First();
    // The panel cell is put back on Code, on the top line of the first record.
    grid->SetInRowPanelCol(Column(QStringLiteral("Code"))->Index());
    Walk({{Qt::Key_Up, none}}, {"1:Code"});
}

// With no navigation type set, Down and Up change the record while the cell stays on Code.
TEST_F(PanelKeys, RowToRowArrowsMoveRecordsAndKeepTheCell)
{
    Walk({{Qt::Key_Down, Qt::NoModifier}, {Qt::Key_Down, Qt::NoModifier}, {Qt::Key_Up, Qt::NoModifier}},
         {"2:Code", "3:Code", "2:Code"});
}

TEST_F(PanelKeys, TabFollowsTheChosenOrderAndSkipsReadOnlyCells)
{
    // Backtab is sent with Shift, which is how the key arrives with Shift+Tab.
    const auto tab = std::pair(Qt::Key_Tab, Qt::KeyboardModifiers(Qt::NoModifier));
    const auto back = std::pair(Qt::Key_Backtab, Qt::KeyboardModifiers(Qt::ShiftModifier));
    // Column by column: the cells under each other first.
    Walk({tab, tab, tab, tab, back}, {"1:Sum", "1:Name", "1:Kind", "2:Code", "1:Kind"});

    table->First();
    grid->SetInRowPanelCol(Column(QStringLiteral("Code"))->Index());
    // With left-to-right priority and Sum read-only, the order becomes Code, Name, Kind. Sum is
    // skipped in both directions, so Backtab from Kind reaches Name.
    grid->RowPanel()->SetTabNavigationType(rpntLeftToRightPriorityEh);
    Column(QStringLiteral("Sum"))->SetReadOnly(true);
    WaitEvents(20);
    Walk({tab, tab, tab, back, back}, {"1:Name", "1:Kind", "2:Code", "1:Kind", "1:Name"});
}

}  // namespace

namespace {

TEST_F(PanelKeys, TheEditorOpensOnThePanelCellUnderTheKeyboard)
{
    grid->RowPanel()->SetNavKeysNavigationType(rpntCellToCellEh);
    Key(Qt::Key_Right);
    ASSERT_EQ(PanelField(), QStringLiteral("Name"));
    // The grid's selected column and the panel's cell agree, so the editor and SelectedField act
    // on Name.
    EXPECT_EQ(grid->SelectedIndex(), grid->InRowPanelCol());
    EXPECT_EQ(grid->SelectedField()->FieldName(), QStringLiteral("Name"));
    Key(Qt::Key_F2);
    ASSERT_TRUE(grid->InplaceEditorVisible());
    // F2 opens on the current text, and the typed letter is appended to it. Return posts "Петрова"
    // on the same record, which Code 1 confirms.
    EXPECT_EQ(grid->InplaceEditor()->Text(), QStringLiteral("Петров"));
    Type(QStringLiteral("а"));
    Key(Qt::Key_Return);
    EXPECT_EQ(CurrentName(), QStringLiteral("Петрова"));
    EXPECT_EQ(table->FieldByName(QStringLiteral("Code"))->AsInteger(), 1);

    // Setting the current column from code moves the panel's cell too.
    grid->SetSelectedIndex(Column(QStringLiteral("Kind"))->Index());
    // Moving the selected column to Kind from code also moves the panel cell, so F2 then edits
    // Kind.
    EXPECT_EQ(PanelField(), QStringLiteral("Kind"));
    Key(Qt::Key_F2);
    ASSERT_TRUE(grid->InplaceEditorVisible());
    EXPECT_EQ(grid->InplaceEditor()->Text(), QStringLiteral("A"));
}

TEST_F(PanelKeys, TypingSearchesTheCellUnderTheKeyboard)
{
    grid->RowPanel()->SetNavKeysNavigationType(rpntCellToCellEh);
    // dghPreferIncSearch makes typed characters start an incremental search instead of opening the
    // editor.
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghPreferIncSearch});
    Key(Qt::Key_Right);
    ASSERT_EQ(PanelField(), QStringLiteral("Name"));
    // The search runs on Name, the panel cell under the keyboard. "ив" finds Иванов, and the
    // search text takes the record's case, "Ив".
    Type(QStringLiteral("ив"));
    EXPECT_EQ(CurrentName(), QStringLiteral("Иванов"));
    EXPECT_EQ(grid->InplaceSearchText(), QStringLiteral("Ив"));
}

}  // namespace

namespace {

// The editor sits on the place of the panel cell under the keyboard, not over the whole panel,
// and moving to the next place of the same record keeps what was typed.
TEST_F(PanelKeys, TheEditorSitsOnThePlaceAndTabKeepsTheTypedTextForTheNextPlace)
{
    grid->RowPanel()->SetNavKeysNavigationType(rpntCellToCellEh);
    Key(Qt::Key_Right);
    ASSERT_EQ(PanelField(), QStringLiteral("Name"));
    Key(Qt::Key_F2);
    ASSERT_TRUE(grid->InplaceEditorVisible());
    TInplaceEdit* editor = grid->InplaceEditor();
    // Gives the rectangle of a field's place in the panel on the grid's current row.
    const auto placeOf = [this](const char* Field) {
        return grid->RowPanelPlaceRect(Column(QString::fromLatin1(Field)), grid->Row());
    };
    // The editor covers only Name's place, not the whole panel.
    EXPECT_EQ(editor->BoundsRect(), placeOf("Name"));
    Type(QStringLiteral("а"));
    // Tab posts the typed text to Name before moving on. The editor then reopens on Kind's place
    // with Kind's text.
    Key(Qt::Key_Tab);
    ASSERT_EQ(PanelField(), QStringLiteral("Kind"));
    EXPECT_EQ(table->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Петрова"));
    ASSERT_TRUE(grid->InplaceEditorVisible());
    EXPECT_EQ(editor->Text(), QStringLiteral("A"));
    EXPECT_EQ(editor->BoundsRect(), placeOf("Kind"));
    // "A" is one character long, so a selection length of 1 means the whole text is selected.
    EXPECT_EQ(editor->SelLength(), 1) << "the new place's text is selected whole";
    Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    table->Cancel();
}

}  // namespace

namespace {

// A place scrolled out of sight comes back into view when its editor opens.
TEST_F(PanelKeys, OpeningTheEditorScrollsItsPlaceBackIntoView)
{
    grid->RowPanel()->SetNavKeysNavigationType(rpntCellToCellEh);
    // A 420-wide Name pushes its place past the client's right edge.
    Column(QStringLiteral("Name"))->SetWidth(420);
    WaitEvents(30);
    Key(Qt::Key_Right);
    ASSERT_EQ(PanelField(), QStringLiteral("Name"));
    // Scrolling back to the left edge puts Name's place out of sight before F2.
    grid->SetLeftPos(0);
    WaitEvents(30);
    ASSERT_EQ(grid->HorzScrollPos(), 0);
    Key(Qt::Key_F2);
    ASSERT_TRUE(grid->InplaceEditorVisible());
    // Opening the editor scrolls right until the place's right edge fits the client. The editor
    // then sits on the place.
    EXPECT_GT(grid->HorzScrollPos(), 0);
    const TRect place = grid->RowPanelPlaceRect(Column(QStringLiteral("Name")), grid->Row());
    EXPECT_LE(place.Right, grid->ClientWidth());
    EXPECT_EQ(grid->InplaceEditor()->BoundsRect(), place);
    Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    table->Cancel();
}

}  // namespace
