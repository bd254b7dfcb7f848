// Up and Down with the cell editor open: a row one text line high leaves the editor for the
// next or previous record, writing the edit; a row with room for more lines walks the lines of
// the wrapped text and leaves only from its first or last line, and only where the editor is
// always shown.
#include "EditorOnXServer.h"

using namespace testsupport;

namespace {

class EditorLines : public EditorOnXServer {
protected:
    // Opens the editor on the Name of a record with the caret at a position (-1: the text's end).
    void OpenNameAt(int RecNo, int Caret)
    {
        table->SetRecNo(RecNo);
        WaitEvents(10);
        OpenOn(QStringLiteral("Name"));
        Editor()->SetSelStart(Caret < 0 ? int(EditorText().size()) : Caret);
        Editor()->SetSelLength(0);
    }
    int CaretLine() { return Editor()->LineFromChar(-1); }
};

// The default row is as high as one line of text with its margins: the editor does not wrap,
// so the arrows move to the neighbouring record even from the middle of the text.
TEST_F(EditorLines, AOneLineRowLeavesTheEditorByUpAndDownAndWritesTheEdit)
{
    struct Case {
        bool always;
        Qt::Key key;
        int from, to;
    };
    const Case cases[] = {
        {false, Qt::Key_Down, 1, 2},
        {false, Qt::Key_Up, 2, 1},
        {true, Qt::Key_Down, 1, 2},
        {true, Qt::Key_Up, 3, 2},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.always) + " from " + std::to_string(c.from);
        AlwaysShowEditor(c.always);
        OpenNameAt(c.from, 3);
        EXPECT_FALSE(static_cast<TDBAxisGridInplaceEdit*>(Editor())->WordWrap()) << what;
        const QString written = EditorText().insert(3, QStringLiteral("ов"));
        Type(QStringLiteral("ов"));
        Key(c.key);
        EXPECT_EQ(table->RecNo(), c.to) << what;
        EXPECT_EQ(table->State(), dsBrowse) << what << ": the edit is posted";
        EXPECT_EQ(EditorShown(), c.always) << what;
        table->SetRecNo(c.from);
        EXPECT_EQ(Value("Name"), written) << what;
    }
}

class EditorWrappedLines : public EditorLines {
protected:
    const QString longName = QStringLiteral("Петров Иван Сергеевич");
    int lines = 0;

    void Fill() override
    {
        table->AppendRecord({Variant(1), Variant(QStringLiteral("Иванов")), Variant(10)});
        table->AppendRecord({Variant(2), Variant(longName.left(20)), Variant(20)});
        table->AppendRecord({Variant(3), Variant(QStringLiteral("Сидоров")), Variant(30)});
    }
    void SetUp() override
    {
        EditorLines::SetUp();
        if (IsSkipped())
            return;
        grid->SetRowLines(2);
        Column(QStringLiteral("Name"))->SetWidth(70);
        WaitEvents(20);
        OpenNameAt(2, 0);
        lines = Editor()->LineCount();
        Esc();
    }
};

// Down walks down the lines, Up walks up; at the last (first) line the key leaves the record
// where the editor is always shown and stays put otherwise. The whole text selected leaves at
// once where the editor is always shown.
TEST_F(EditorWrappedLines, UpAndDownWalkTheLinesAndLeaveOnlyFromTheEdgeLine)
{
    ASSERT_TRUE(static_cast<TDBAxisGridInplaceEdit*>(Editor())->WordWrap());
    ASSERT_GE(lines, 2) << "the name must wrap in the narrow column";
    // From one end of the text line by line to the other, then once more at the edge line.
    auto walk = [&](bool always, bool down) {
        OpenNameAt(2, down ? 0 : -1);
        const Qt::Key key = down ? Qt::Key_Down : Qt::Key_Up;
        for (int i = 1; i < lines; ++i) {
            Key(key);
            ASSERT_EQ(table->RecNo(), 2);
            EXPECT_EQ(CaretLine(), down ? i : lines - 1 - i);
        }
        Key(key);
        if (always) {
            EXPECT_EQ(table->RecNo(), down ? 3 : 1);
        } else {
            EXPECT_EQ(table->RecNo(), 2);
            EXPECT_TRUE(EditorFocused());
            EXPECT_EQ(CaretLine(), down ? lines - 1 : 0);
        }
        Esc();
    };
    for (bool always : {false, true}) {
        SCOPED_TRACE(always ? "always shown" : "shown on demand");
        AlwaysShowEditor(always);
        walk(always, true);
        walk(always, false);

        table->SetRecNo(2);
        OpenOn(QStringLiteral("Name"));  // the whole text selected
        Key(Qt::Key_Down);
        EXPECT_EQ(table->RecNo(), always ? 3 : 2);
        Esc();
    }
    EXPECT_EQ(table->RecordCount(), 3);
}

// A column that does not wrap keeps its text on one line in the same high row, also after the
// editor wrapped for another cell, and the arrows leave it from anywhere.
TEST_F(EditorWrappedLines, AColumnWithoutWrappingStaysOnOneLineInAHighRow)
{
    AlwaysShowEditor(false);
    Column(QStringLiteral("Name"))->SetWordWrap(false);
    WaitEvents(20);
    OpenNameAt(2, 3);
    EXPECT_FALSE(static_cast<TDBAxisGridInplaceEdit*>(Editor())->WordWrap());
    EXPECT_EQ(Editor()->LineCount(), 1);
    Key(Qt::Key_Down);
    EXPECT_EQ(table->RecNo(), 3);
}

}  // namespace
