// The cell editor over the first column of a table viewed as a tree: the tree elements stay
// visible inside the editor, its text starts after them, and a press on the node element
// expands or collapses the current record's node.
#include "EditorOnXServer.h"
#include "support/ImageLists.h"
#include "support/WidgetInput.h"
#include "support/ServerKeyboard.h"
#include "support/DialogScript.h"


using namespace testsupport;

namespace {

class EditorTree : public EditorOnXServer {
protected:
    // Code is the node's key and Sum its parent's: Петров holds Иванов.
    void Fill() override
    {
        table->AppendRecord({Variant(1), Variant(QStringLiteral("Петров")), Variant::Null()});
        table->AppendRecord({Variant(2), Variant(QStringLiteral("Иванов")), Variant(1)});
        table->AppendRecord({Variant(3), Variant(QStringLiteral("Сидоров")), Variant::Null()});
        table->TreeList()->SetKeyFieldName(QStringLiteral("Code"));
        table->TreeList()->SetRefParentFieldName(QStringLiteral("Sum"));
        table->TreeList()->SetDefaultNodeExpanded(true);
        table->TreeList()->SetActive(true);
    }
    int VisibleRows() { return grid->IntMemTable()->InstantReadRowCount(); }
    void PressEditorAt(int X)
    {
        QWidget* w = Editor()->Widget();
        LeftClick(w, QPoint(X, w->height() / 2));
        WaitEvents(30);
    }
};

TEST_F(EditorTree, ThePressOnTheNodeElementTogglesTheNodeAndAPressBesideItDoesNot)
{
    OpenOn(QStringLiteral("Code"));
    ASSERT_EQ(grid->GetCellTreeElmentsAreaWidth(), 18) << "a root row has one level";
    ASSERT_EQ(VisibleRows(), 3);

    PressEditorAt(9);
    EXPECT_EQ(VisibleRows(), 2) << "the node did not collapse";
    EXPECT_FALSE(table->TreeNodeExpanded());
    EXPECT_EQ(table->RecNo(), 1);
    PressEditorAt(9);
    EXPECT_EQ(VisibleRows(), 3) << "the node did not expand again";

    PressEditorAt(30);
    EXPECT_EQ(VisibleRows(), 3) << "a press on the text toggled the node";

    // Leaving the tree column: the same press is a press on the text.
    OpenOn(QStringLiteral("Name"));
    PressEditorAt(9);
    EXPECT_EQ(VisibleRows(), 3);
}

TEST_F(EditorTree, TheEditorShowsTheTreeElementsAndStartsItsTextAfterThem)
{
    for (int row = 1; row <= 2; ++row) {
        SCOPED_TRACE(row);
        table->SetRecNo(row);
        OpenOn(QStringLiteral("Code"));
        WaitEvents(50);
        const int area = grid->GetCellTreeElmentsAreaWidth();
        EXPECT_EQ(area, 18 * row);
        auto* editor = dynamic_cast<TDBAxisGridInplaceEdit*>(Editor());
        ASSERT_NE(editor, nullptr);
        TRect text;
        editor->GetEditTextRect(text);
        EXPECT_GE(text.Left, area);

        const QImage shot = SettledShot(Editor()->Widget(), QString(), Editor()->Height());
        const uint32_t background = shot.pixel(shot.width() - 3, 1) & 0xFFFFFF;
        int ink = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = area - 18; x < area; ++x)
                if ((shot.pixel(x, y) & 0xFFFFFF) != background)
                    ++ink;
        EXPECT_GT(ink, 0) << "the node element is not painted in the editor";
        Esc();
    }
}

// A name typed into the record, then a press of the X server's own pointer on the node element
// inside the editor, at the leading edge in either direction: the node folds and unfolds and
// the typed name stays, posted as a press on the grid's own node element posts it.
TEST_F(EditorTree, ThePressOnTheNodeElementKeepsWhatWasTypedIntoTheRecord)
{
    TServerPointer mouse;
    TServerKeyboard keyboard;
    ASSERT_TRUE(keyboard.Available()) << "the X server has no test extension";
    AlwaysShowEditor(true);
    const xcb_keycode_t shift = keyboard.KeyCodeOf(0xffe1), tab = keyboard.KeyCodeOf(0xff09);
    for (TBiDiMode mode : {bdLeftToRight, bdRightToLeft}) {
        SCOPED_TRACE(mode == bdLeftToRight ? "left to right" : "right to left");
        grid->SetBiDiMode(mode);
        table->SetRecNo(1);
        SelectColumn(QStringLiteral("Name"));
        ASSERT_TRUE(WaitFor([&] { return EditorShown() && EditorFocused(); }));
        keyboard.Click(keyboard.KeyCodeOf('x'));
        ASSERT_TRUE(WaitFor([&] { return EditorText().contains(u'x'); })) << EditorText().toStdString();
        const QString typed = EditorText();
        keyboard.Click(tab, {shift});
        ASSERT_TRUE(WaitFor([&] { return SelectedField() == QStringLiteral("Code") && EditorShown(); }));
        ASSERT_EQ(Value("Name"), typed);

        QWidget* w = Editor()->Widget();
        const QPoint node = w->mapToGlobal(QPoint(mode == bdLeftToRight ? 9 : w->width() - 9, w->height() / 2));
        mouse.Click(node);
        EXPECT_TRUE(WaitFor([&] { return VisibleRows() == 2; })) << "the node did not fold";
        EXPECT_EQ(Value("Name"), typed);
        EXPECT_EQ(table->State(), dsBrowse);
        EXPECT_EQ(table->RecNo(), 1);
        WaitEvents(int(GetDoubleClickTime()) + 50);
        mouse.Click(node);
        EXPECT_TRUE(WaitFor([&] { return VisibleRows() == 3; })) << "the node did not unfold";
        EXPECT_EQ(Value("Name"), typed);
        WaitEvents(int(GetDoubleClickTime()) + 50);
    }

    // A post that raises: the error is shown once, the node stays open and the edit stays.
    table->BeforePost = TDataSetNotifyEvent([](TDataSet*) { throw Exception(QStringLiteral("Сумма не сходится")); });
    SelectColumn(QStringLiteral("Name"));
    ASSERT_TRUE(WaitFor([&] { return EditorShown() && EditorFocused(); }));
    keyboard.Click(keyboard.KeyCodeOf('y'));
    ASSERT_TRUE(WaitFor([&] { return EditorText().contains(u'y'); }));
    const QString typed = EditorText();
    keyboard.Click(tab, {shift});
    ASSERT_TRUE(WaitFor([&] { return SelectedField() == QStringLiteral("Code") && EditorShown(); }));
    QWidget* w = Editor()->Widget();
    {
        TDialogScript script;
        script.Then(IDOK);
        mouse.Click(w->mapToGlobal(QPoint(w->width() - 9, w->height() / 2)));
        ASSERT_TRUE(WaitFor([&] { return script.Calls.size() == 1; }));
        EXPECT_TRUE(script.Calls[0].Text.contains(QStringLiteral("Сумма не сходится")));
    }
    EXPECT_EQ(VisibleRows(), 3);
    EXPECT_EQ(table->State(), dsEdit);
    EXPECT_EQ(Value("Name"), typed);
    table->BeforePost = TDataSetNotifyEvent();
    table->Cancel();
}

// With the first column hidden the tree stands in the next one; the cell's image follows the
// tree elements there, as the text does, instead of lying over them.
TEST_F(EditorTree, TheImageOfTheFirstShownColumnStandsAfterTheTreeElements)
{
    grid->Columns()->Items(0)->SetVisible(false);
    TImageList* images = testsupport::MakeSolidImageList(form.get(), Qt::red);
    TColumnEh* name = grid->Columns()->Items(1);
    name->SetImageList(images);
    name->SetShowImageAndText(true);
    name->SetNotInKeyListIndex(0);
    table->SetRecNo(1);
    OpenOn(QStringLiteral("Name"));
    WaitEvents(50);
    const int area = grid->GetCellTreeElmentsAreaWidth();
    ASSERT_EQ(area, 18);
    auto* editor = dynamic_cast<TDBAxisGridInplaceEdit*>(Editor());
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->ImageIndex(), 0);
    TRect text;
    editor->GetEditTextRect(text);
    ASSERT_GE(text.Left, area + 16);

    const QImage shot = SettledShot(Editor()->Widget(), QString(), Editor()->Height());
    auto redIn = [&](int From, int To) {
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = From; x < To; ++x) {
                const QRgb p = shot.pixel(x, y);
                if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60)
                    ++n;
            }
        return n;
    };
    EXPECT_EQ(redIn(0, area), 0) << "the image lies over the tree elements";
    EXPECT_GT(redIn(area, text.Left), 0) << "the image is not beside the text";
    Esc();
}

}  // namespace

namespace {

// The underline of a required field still empty is painted over the edit, not under it.
TEST_F(EditorOnXServer, ARequiredEmptyFieldIsUnderlinedInRedWhileTheRecordIsEdited)
{
    table->FieldByName(QStringLiteral("Code"))->SetRequired(true);
    grid->Columns()->Items(0)->SetHighlightRequired(true);
    auto redPixels = [this] {
        WaitEvents(50);
        const QImage shot = SettledShot(Editor()->Widget(), QString(), Editor()->Height());
        int red = 0;
        for (int x = 0; x < shot.width(); ++x)
            if ((shot.pixel(x, shot.height() - 1) & 0xFFFFFF) == 0xFF0000)
                ++red;
        return red;
    };
    Key(Qt::Key_Insert);
    ASSERT_EQ(table->State(), dsInsert);
    OpenOn(QStringLiteral("Code"));
    EXPECT_GT(redPixels(), 0) << "no underline under the empty required cell";
    Esc();
    Esc();
    table->First();
    OpenOn(QStringLiteral("Code"));
    Type(QStringLiteral("5"));
    EXPECT_EQ(redPixels(), 0) << "a cell with a value is underlined";
    Esc();
    Esc();
}

}  // namespace
