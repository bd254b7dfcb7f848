// Edits the cell editor must refuse, and failures it must survive: a character the field does
// not take, a read-only column, field or grid, a dataset that will not edit, a record whose
// post raises, keys that close an open list, and keys while a job holds the table.
#include "EditorOnXServer.h"
#include "support/ServerInput.h"
#include "support/DialogScript.h"

using namespace testsupport;

namespace {

class EditorRefusals : public EditorOnXServer {
protected:
    // The Name column's editor shown always, its pick list holding the lines; nullptr when
    // the editor is not the axis grid's.
    TDBAxisGridInplaceEdit* NameWithPickList(const QString& Lines)
    {
        grid->Columns()->Items(1)->PickList()->SetText(Lines);
        grid->SetOptions(grid->Options() | TDBGridOptions{dgAlwaysShowEditor});
        OpenOn(QStringLiteral("Name"));
        return dynamic_cast<TDBAxisGridInplaceEdit*>(Editor());
    }
};

// Every refusal leaves the record's values, the dataset's state and the editor's text alone.
TEST_F(EditorRefusals, RefusedEditsChangeNothing)
{
    struct Case {
        const char* what;
        const char* field;
        std::function<void()> refuse;
        std::function<void()> undo;
    };
    const Case cases[] = {
        {"a letter in an integer field", "Code", [] {}, [] {}},
        {"a read-only column", "Name",
         [this] { grid->Columns()->Items(1)->SetReadOnly(true); },
         [this] { grid->Columns()->Items(1)->SetReadOnly(false); }},
        {"a read-only field", "Name",
         [this] { table->FieldByName(QStringLiteral("Name"))->SetReadOnly(true); },
         [this] { table->FieldByName(QStringLiteral("Name"))->SetReadOnly(false); }},
        {"a read-only grid", "Name", [this] { grid->SetReadOnly(true); },
         [this] { grid->SetReadOnly(false); }},
        {"updates not allowed", "Name",
         [this] {
             grid->SetAllowedOperations(TDBGridEhAllowedOperations{alopInsertEh, alopDeleteEh, alopAppendEh});
         },
         [this] {
             grid->SetAllowedOperations(
                 TDBGridEhAllowedOperations{alopInsertEh, alopUpdateEh, alopDeleteEh, alopAppendEh});
         }},
        {"a grid without editing", "Name",
         [this] { grid->SetOptions(grid->Options() - TDBGridOptions{dgEditing}); },
         [this] { grid->SetOptions(grid->Options() | TDBGridOptions{dgEditing}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.refuse();
        SelectColumn(QString::fromLatin1(c.field));
        const QString before = Value(c.field);
        Key(Qt::Key_F2);
        const QString shown = EditorShown() ? EditorText() : QString();
        Type(QStringLiteral("ж"));
        if (QString::fromLatin1(c.field) != QStringLiteral("Code")) {
            Key(Qt::Key_Delete);
            Key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        }
        EXPECT_EQ(table->State(), dsBrowse);
        EXPECT_EQ(Value(c.field), before);
        if (EditorShown()) {
            EXPECT_EQ(EditorText(), shown);
        }
        Key(Qt::Key_Down);
        Key(Qt::Key_Up);
        EXPECT_EQ(Value(c.field), before);
        c.undo();
        Esc();
    }
}

TEST_F(EditorRefusals, ADataSetThatWillNotEditShowsItsErrorOnceAndKeepsTheText)
{
    table->BeforeEdit = TDataSetNotifyEvent([](TDataSet*) { throw Exception(QStringLiteral("Запись заблокирована")); });
    SelectColumn(QStringLiteral("Name"));
    Key(Qt::Key_F2);
    ASSERT_TRUE(EditorShown());
    {
        TDialogScript script;
        script.Then(IDOK);
        Type(QStringLiteral("ж"));
        WaitEvents(30);
        ASSERT_EQ(script.Calls.size(), 1u);
        EXPECT_TRUE(script.Calls[0].Text.startsWith(QStringLiteral("Запись заблокирована")));
    }
    EXPECT_EQ(table->State(), dsBrowse);
    EXPECT_EQ(EditorText(), QStringLiteral("Петров"));
    EXPECT_EQ(Value("Name"), QStringLiteral("Петров"));
    table->BeforeEdit = TDataSetNotifyEvent();
    Type(QStringLiteral("а"));
    EXPECT_EQ(EditorText(), QStringLiteral("Петрова")) << "the editor works once the dataset edits again";
    EXPECT_EQ(table->State(), dsEdit);
}

// A post that raises, by the dataset's own check or by a required field left empty: the error
// is shown once, the record stays in edit on its row and the editor keeps the typed text.
TEST_F(EditorRefusals, APostThatRaisesKeepsTheRecordInEditAndTheEditorsText)
{
    struct Case {
        const char* what;
        bool required;
        QString typed;
        QString message;
    };
    const Case cases[] = {
        {"the dataset's check", false, QStringLiteral("Кузнецов"), QStringLiteral("Сумма не сходится")},
        {"a required field left empty", true, QString(), QStringLiteral("Code")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TField* name = table->FieldByName(QStringLiteral("Name"));
        TField* code = table->FieldByName(QStringLiteral("Code"));
        code->SetRequired(c.required);
        if (!c.required)
            table->BeforePost = TDataSetNotifyEvent([](TDataSet*) { throw Exception(QStringLiteral("Сумма не сходится")); });
        grid->SetOptions(grid->Options() | TDBGridOptions{dgAlwaysShowEditor});
        OpenOn(c.required ? QStringLiteral("Code") : QStringLiteral("Name"));
        if (c.typed.isEmpty())
            Key(Qt::Key_Delete);
        else
            Type(c.typed);
        {
            TDialogScript script;
            script.Then(IDOK);
            Key(Qt::Key_Down);
            WaitEvents(30);
            ASSERT_EQ(script.Calls.size(), 1u);
            EXPECT_TRUE(script.Calls[0].Text.contains(c.message)) << script.Calls[0].Text.toStdString();
        }
        EXPECT_EQ(table->State(), dsEdit);
        EXPECT_EQ(table->RecNo(), 1);
        EXPECT_TRUE(EditorShown());
        EXPECT_TRUE(EditorFocused());
        EXPECT_EQ(EditorText(), c.typed);
        EXPECT_EQ(grid->Row(), grid->TopDataOffset()) << "the grid's row stayed on the record";

        // Mended, the same Down posts and moves on.
        table->BeforePost = TDataSetNotifyEvent();
        Key(Qt::Key_A, Qt::ControlModifier);
        Type(c.required ? QStringLiteral("7") : QStringLiteral("Орлов"));
        Key(Qt::Key_Down);
        EXPECT_EQ(table->RecNo(), 2);
        table->First();
        EXPECT_EQ(Value(c.required ? "Code" : "Name"), c.required ? QStringLiteral("7") : QStringLiteral("Орлов"));
        code->SetRequired(false);
        table->Edit();
        code->SetAsInteger(1);
        name->SetAsString(QStringLiteral("Петров"));
        table->Post();
    }
}

// Enter and Esc that close an open pick list belong to the list: the editor stays open on the
// cell with the keyboard, and the keys typed right after go into it.
TEST_F(EditorRefusals, KeysThatCloseAListDoNotAlsoActOnTheCell)
{
    TDBAxisGridInplaceEdit* editor = NameWithPickList(QStringLiteral("Алексеев\nБорисов\nВасильев"));
    ASSERT_NE(editor, nullptr);

    Key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(editor->ListVisible());
    Key(Qt::Key_Down);
    const QString chosen = EditorText();
    ASSERT_NE(chosen, QStringLiteral("Петров"));
    Enter();
    EXPECT_FALSE(editor->ListVisible());
    EXPECT_TRUE(EditorShown());
    EXPECT_TRUE(EditorFocused());
    EXPECT_EQ(table->RecNo(), 1);
    EXPECT_EQ(Value("Name"), chosen);
    EXPECT_EQ(EditorText(), chosen);

    // Esc closes the list and nothing more: the cell keeps the text it shows and the record
    // stays in edit.
    Key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(editor->ListVisible());
    Key(Qt::Key_Down);
    const QString browsed = EditorText();
    Esc();
    EXPECT_FALSE(editor->ListVisible());
    EXPECT_TRUE(EditorShown());
    EXPECT_TRUE(EditorFocused());
    EXPECT_EQ(EditorText(), browsed);
    EXPECT_EQ(table->State(), dsEdit) << "Esc in the list undid the record";
    EXPECT_EQ(Value("Name"), chosen);

    // Keys queued behind the one that closes the list arrive in the editor.
    Key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(editor->ListVisible());
    const QString before = EditorText();
    QWidget* w = editor->Widget();
    QApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier));
    QApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Down, Qt::AltModifier));
    QApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier));
    QApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, Qt::Key_F2, Qt::NoModifier));
    QApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("а")));
    QApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("а")));
    WaitEvents(50);
    EXPECT_FALSE(editor->ListVisible());
    EXPECT_EQ(EditorText(), before + QStringLiteral("а"));
    Esc();
    Esc();
    EXPECT_EQ(Value("Name"), QStringLiteral("Петров"));
}

// While the cell editor's list is open, the wheel turned over the grid scrolls the list; the
// rows and the record stay where they are.
TEST_F(EditorRefusals, TheWheelOverTheGridScrollsAnOpenList)
{
    QStringList names;
    for (int i = 0; i < 30; ++i)
        names << QStringLiteral("Имя %1").arg(i, 2, 10, QChar('0'));
    TDBAxisGridInplaceEdit* editor = NameWithPickList(names.join(QChar('\n')));
    ASSERT_NE(editor, nullptr);
    Key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(editor->ListVisible());
    ASSERT_EQ(editor->PickList()->TopIndex(), 0);
    const TPoint at = CellPoint(grid->DataToRawColumn(0), grid->TopDataOffset() + 1);
    ServerWheel(grid->Widget(), QPoint(at.X, at.Y), -120);
    EXPECT_GT(editor->PickList()->TopIndex(), 0);
    EXPECT_TRUE(editor->ListVisible());
    EXPECT_EQ(table->RecNo(), 1);
    ServerWheel(grid->Widget(), QPoint(at.X, at.Y), 120);
    EXPECT_EQ(editor->PickList()->TopIndex(), 0);
    Esc();
}

// A job takes the table: the grid is disabled and the table's controls with it. Keys then do
// nothing, and when the job gives the table back the record, its typed text and the editor are
// as they were.
TEST_F(EditorRefusals, KeysWhileAJobHoldsTheTableDoNothingAndLoseNothing)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgAlwaysShowEditor, dgTabs});
    OpenOn(QStringLiteral("Name"));
    Type(QStringLiteral("Кузнецов"));
    table->DisableControls();
    grid->SetEnabled(false);
    WaitEvents(30);
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Tab, Qt::Key_Escape, Qt::Key_Return, Qt::Key_F2})
        Key(k);
    Type(QStringLiteral("ж"));
    EXPECT_EQ(table->State(), dsEdit);
    EXPECT_EQ(table->RecNo(), 1);
    EXPECT_EQ(Value("Name"), QStringLiteral("Петров")) << "the typed text reached the field while the job ran";
    EXPECT_EQ(EditorText(), QStringLiteral("Кузнецов"));

    grid->SetEnabled(true);
    table->EnableControls();
    grid->SetFocus();
    WaitEvents(30);
    EXPECT_TRUE(EditorShown());
    EXPECT_EQ(EditorText(), QStringLiteral("Кузнецов"));
    EXPECT_EQ(SelectedField(), QStringLiteral("Name"));
    Key(Qt::Key_Down);
    EXPECT_EQ(table->RecNo(), 2);
    table->First();
    EXPECT_EQ(Value("Name"), QStringLiteral("Кузнецов"));
}

}  // namespace
