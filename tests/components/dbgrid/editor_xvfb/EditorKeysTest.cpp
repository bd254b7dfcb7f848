// The cell editor at the keyboard: moving between cells and rows with the text written back,
// the arrows that leave the editor only at the text's ends, Esc undoing the cell and then the
// row, Enter writing the cell and closing the editor, F2 opening it.
#include "EditorOnXServer.h"
#include "support/ServerKeyboard.h"

using namespace testsupport;

namespace {

class EditorKeys : public EditorOnXServer {};

TEST_F(EditorKeys, TheEditorFollowsTabAndDownAndEachCellKeepsItsText)
{
    AlwaysShowEditor(true);
    OpenOn(QStringLiteral("Name"));
    Type(QStringLiteral("Кузнецов"));
    Key(Qt::Key_Tab);
    EXPECT_EQ(SelectedField(), QStringLiteral("Sum"));
    ASSERT_TRUE(EditorShown());
    EXPECT_TRUE(EditorFocused());
    EXPECT_EQ(EditorText(), QStringLiteral("10"));
    EXPECT_EQ(Value("Name"), QStringLiteral("Кузнецов")) << "leaving the cell writes its text";
    EXPECT_EQ(table->State(), dsEdit);

    Type(QStringLiteral("15"));
    Key(Qt::Key_Down);
    EXPECT_EQ(table->RecNo(), 2);
    EXPECT_EQ(table->State(), dsBrowse);
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(EditorText(), QStringLiteral("20"));

    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(SelectedField(), QStringLiteral("Name"));
    EXPECT_EQ(EditorText(), QStringLiteral("Иванов"));
    Key(Qt::Key_Up);
    EXPECT_EQ(EditorText(), QStringLiteral("Кузнецов"));
    EXPECT_EQ(Value("Sum"), QStringLiteral("15")) << "the record was posted by Down";
}

TEST_F(EditorKeys, LeavingTheCellWithoutAlwaysShowWritesTheTextAndClosesTheEditor)
{
    AlwaysShowEditor(false);
    OpenOn(QStringLiteral("Name"));
    Type(QStringLiteral("Кузнецов"));
    Key(Qt::Key_Tab);
    EXPECT_EQ(SelectedField(), QStringLiteral("Sum"));
    EXPECT_EQ(Value("Name"), QStringLiteral("Кузнецов"));
    EXPECT_FALSE(EditorShown() && EditorText() == QStringLiteral("Кузнецов"))
        << "the editor still shows the left cell's text";
    Key(Qt::Key_Down);
    EXPECT_EQ(table->RecNo(), 2);
    table->First();
    EXPECT_EQ(Value("Name"), QStringLiteral("Кузнецов"));
}

// Left, Right, Home and End move the caret inside the text and leave the cell only from the
// text's end they point to (or with the whole text selected); without the always-shown editor
// they never leave it.
TEST_F(EditorKeys, ArrowsLeaveTheEditorOnlyAtTheTextsEnds)
{
    struct Case {
        bool always;
        int caret;  // -1: the whole text selected
        Qt::Key key;
        const char* field;  // the column afterwards
        int caretAfter;     // -1: not checked
    };
    const Case cases[] = {
        {true, 3, Qt::Key_Right, "Name", 4},   {true, 6, Qt::Key_Right, "Sum", -1},
        {true, -1, Qt::Key_Right, "Sum", -1},  {true, 3, Qt::Key_Left, "Name", 2},
        {true, 0, Qt::Key_Left, "Code", -1},   {true, -1, Qt::Key_Left, "Code", -1},
        {true, 3, Qt::Key_End, "Name", 6},     {true, 6, Qt::Key_End, "Sum", -1},
        {true, 3, Qt::Key_Home, "Name", 0},    {false, 6, Qt::Key_Right, "Name", 6},
        {false, 0, Qt::Key_Left, "Name", 0},   {false, -1, Qt::Key_Right, "Name", -1},
    };
    for (const Case& c : cases) {
        AlwaysShowEditor(c.always);
        table->First();
        OpenOn(QStringLiteral("Name"));
        if (c.caret >= 0) {
            Editor()->SetSelStart(c.caret);
            Editor()->SetSelLength(0);
        }
        Key(c.key);
        const std::string what = std::to_string(c.always) + " caret " + std::to_string(c.caret) + " key " +
                                 std::to_string(int(c.key));
        EXPECT_EQ(SelectedField(), QString::fromLatin1(c.field)) << what;
        if (c.caretAfter >= 0) {
            EXPECT_TRUE(EditorFocused()) << what;
            EXPECT_EQ(Editor()->SelStart(), c.caretAfter) << what;
        }
        EXPECT_EQ(table->RecNo(), 1) << what;
        Esc();
        Esc();
    }
    // A one-line row of a text column: Up and Down leave from the middle of the text.
    AlwaysShowEditor(true);
    table->First();
    OpenOn(QStringLiteral("Name"));
    Editor()->SetSelStart(3);
    Editor()->SetSelLength(0);
    Key(Qt::Key_Down);
    EXPECT_EQ(table->RecNo(), 2);
    Key(Qt::Key_Up);
    EXPECT_EQ(table->RecNo(), 1);
}

TEST_F(EditorKeys, EscUndoesTheCellThenTheRecord)
{
    for (bool always : {true, false}) {
        AlwaysShowEditor(always);
        OpenOn(QStringLiteral("Name"));
        Type(QStringLiteral("Кузнецов"));
        Key(Qt::Key_Tab);
        if (!EditorShown())
            Key(Qt::Key_F2);
        Key(Qt::Key_A, Qt::ControlModifier);
        Type(QStringLiteral("99"));

        Esc();
        EXPECT_EQ(table->State(), dsEdit) << always;
        EXPECT_EQ(Value("Name"), QStringLiteral("Кузнецов")) << always;
        EXPECT_EQ(Value("Sum"), QStringLiteral("10")) << always;
        EXPECT_EQ(EditorShown(), always) << always;
        if (always) {
            EXPECT_EQ(EditorText(), QStringLiteral("10")) << "the cell shows its value again";
        }

        Esc();
        EXPECT_EQ(table->State(), dsBrowse) << always;
        EXPECT_EQ(Value("Name"), QStringLiteral("Петров")) << always;
        EXPECT_EQ(table->RecordCount(), 3);
    }
}

TEST_F(EditorKeys, EnterWritesTheCellClosesTheEditorAndOpensItAgain)
{
    AlwaysShowEditor(false);
    OpenOn(QStringLiteral("Name"));
    Type(QStringLiteral("Кузнецов"));
    Enter();
    EXPECT_FALSE(EditorShown());
    EXPECT_EQ(Value("Name"), QStringLiteral("Кузнецов"));
    EXPECT_EQ(table->State(), dsEdit) << "Enter writes the cell, it does not post the record";
    EXPECT_EQ(Focus(), grid->Widget());
    Enter();
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(EditorText(), QStringLiteral("Кузнецов"));
    Esc();
    Esc();
    EXPECT_EQ(Value("Name"), QStringLiteral("Петров"));

    // With Enter as Tab it moves to the next column and on to the next record.
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghEnterAsTab});
    AlwaysShowEditor(true);
    OpenOn(QStringLiteral("Sum"));
    Type(QStringLiteral("77"));
    Enter();
    EXPECT_EQ(table->RecNo(), 2);
    EXPECT_EQ(SelectedField(), QStringLiteral("Code"));
    EXPECT_TRUE(EditorShown());
    table->First();
    EXPECT_EQ(Value("Sum"), QStringLiteral("77"));
}

TEST_F(EditorKeys, F2OpensTheEditorWithTheCaretAtTheEndAndInsideDropsTheSelection)
{
    AlwaysShowEditor(false);
    SelectColumn(QStringLiteral("Name"));
    Key(Qt::Key_F2);
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(Editor()->SelLength(), 0);
    EXPECT_EQ(Editor()->SelStart(), 6);
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Editor()->SelLength(), 6);
    Key(Qt::Key_F2);
    EXPECT_TRUE(EditorShown());
    EXPECT_EQ(Editor()->SelLength(), 0);
    Type(QStringLiteral("а"));
    EXPECT_EQ(EditorText(), QStringLiteral("Петрова"));
    EXPECT_EQ(table->State(), dsEdit);
}

}  // namespace

namespace {

// The grid's own keys typed by the X server's keyboard into the open editor: Ctrl+F starts the
// grid's search, the digits typed search, Enter ends it with the editor back on the record
// found; Ctrl+' takes the value of the record above into the editor.
TEST_F(EditorKeys, CtrlFAndCtrlApostropheInTheEditorAreTheGrids)
{
    TServerKeyboard keyboard;
    ASSERT_TRUE(keyboard.Available()) << "the X server has no test extension";
    const xcb_keycode_t ctrl = keyboard.KeyCodeOf(0xffe3);
    AlwaysShowEditor(true);
    grid->SetOptionsEh((grid->OptionsEh() | TDBGridEhOptions{dghIncSearch}) - TDBGridEhOptions{dghDialogFind});
    SelectColumn(QStringLiteral("Sum"));
    ASSERT_TRUE(WaitFor([&] { return EditorShown() && EditorFocused(); }));
    keyboard.Click(keyboard.KeyCodeOf('f'), {ctrl});
    ASSERT_TRUE(WaitFor([&] { return grid->InplaceSearching(); }));
    keyboard.Click(keyboard.KeyCodeOf('3'));
    EXPECT_TRUE(WaitFor([&] { return table->RecNo() == 3; }));
    EXPECT_EQ(grid->InplaceSearchText(), QStringLiteral("3"));
    keyboard.Click(keyboard.KeyCodeOf(0xff0d));
    EXPECT_TRUE(WaitFor([&] { return !grid->InplaceSearching() && EditorShown(); }));
    EXPECT_EQ(EditorText(), QStringLiteral("30"));
    EXPECT_EQ(table->State(), dsBrowse);

    SelectColumn(QStringLiteral("Name"));
    ASSERT_TRUE(WaitFor([&] { return EditorShown() && EditorFocused(); }));
    keyboard.Click(keyboard.KeyCodeOf(0x27), {ctrl});
    EXPECT_TRUE(WaitFor([&] { return EditorText() == QStringLiteral("Иванов"); })) << EditorText().toStdString();
    EXPECT_EQ(table->RecNo(), 3);
    EXPECT_EQ(table->State(), dsEdit);
    table->Cancel();
}

}  // namespace
