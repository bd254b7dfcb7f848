// The filter row on a real X server: clicking and typing into filter cells, the keys that move
// between them and back to the data, and the editor's drop-down list of commands and values.
#include "FilterOnXServer.h"
#include "platform/winapi/WinUser.h"
#include "support/DialogScript.h"
#include "support/ServerInput.h"

using namespace testsupport;

namespace {

class FilterRow : public FilterGridOnXServer {
protected:
    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeFilterGrid({{QStringLiteral("Code"), ftInteger}, {QStringLiteral("Name"), ftString, 20}, {QStringLiteral("Sum"), ftFloat}},
                       500, 260, [this] {
                           AddOtherControl();
                           const QStringList names{QStringLiteral("Петров"), QStringLiteral("Иванов"),
                                                   QStringLiteral("Иваненко"), QStringLiteral("Ёлкин"),
                                                   QStringLiteral("Сидоров")};
                           for (int i = 0; i < names.size(); ++i)
                               table->AppendRecord({Variant(i + 1), Variant(names[i]), Variant(10.0 * (i + 1))});
                       });
        Show();
    }

    int FilterRowIndex() { return grid->TopDataOffset() - 1; }
    QWidget* EditWidget() { return grid->FilterEdit() ? grid->FilterEdit()->Widget() : nullptr; }
    int Records()
    {
        int n = 0;
        TBookmark bm = table->Bookmark();
        for (table->First(); !table->Eof(); table->Next())
            ++n;
        return n;
    }
};

TEST_F(FilterRow, ClickingAFilterCellTypingAndEnterFilters)
{
    ASSERT_EQ(grid->TopDataOffset(), 2);
    MouseClick(CellPoint(RawCol(QStringLiteral("Name")), FilterRowIndex()));
    ASSERT_TRUE(grid->FilterEditMode());
    EXPECT_EQ(grid->FilterColumn(), Column(QStringLiteral("Name")));
    ASSERT_NE(EditWidget(), nullptr);
    EXPECT_TRUE(EditWidget()->isVisible());
    EXPECT_EQ(Focus(), EditWidget());
    Type(QStringLiteral("~Ив%"));
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(Column(QStringLiteral("Name"))->STFilter()->ExpressionStr(), "~Ив%");
    EXPECT_EQ(Names(), QStringList({"Иванов", "Иваненко"}));
    // Back to the data: the filter cell shows the text, the rows stay filtered.
    Key(Qt::Key_Down);
    EXPECT_FALSE(grid->FilterEditMode());
    EXPECT_EQ(Focus(), grid->Widget());
    EXPECT_EQ(SelectedField(), "Name");
    EXPECT_EQ(grid->GetFilterCellText(Column(QStringLiteral("Name"))->Index()), "~Ив%");
}

TEST_F(FilterRow, KeysMoveBetweenFilterCellsAndBackToTheData)
{
    table->Next();
    table->Next();
    SelectColumn(QStringLiteral("Code"));
    // Up enters the filter row only from the first record, Ctrl+Up from anywhere.
    Key(Qt::Key_Up);
    EXPECT_FALSE(grid->FilterEditMode());
    Key(Qt::Key_Up, Qt::ControlModifier);
    ASSERT_TRUE(grid->FilterEditMode());
    EXPECT_EQ(grid->FilterColumn(), Column(QStringLiteral("Code")));
    // Right with the caret at the end goes on; from the last cell it wraps to the first.
    Key(Qt::Key_Right);
    EXPECT_EQ(grid->FilterColumn(), Column(QStringLiteral("Name")));
    Type(QStringLiteral("ab"));
    Key(Qt::Key_Left);
    EXPECT_EQ(grid->FilterColumn(), Column(QStringLiteral("Name"))) << "the caret was not at the start";
    Key(Qt::Key_Home);
    Key(Qt::Key_Left);
    EXPECT_EQ(grid->FilterColumn(), Column(QStringLiteral("Code")));
    EXPECT_EQ(Column(QStringLiteral("Name"))->STFilter()->ExpressionStr(), "ab") << "leaving stores the text";
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(grid->FilterColumn(), Column(QStringLiteral("Sum")));
    Key(Qt::Key_End);
    Key(Qt::Key_Right);
    EXPECT_EQ(grid->FilterColumn(), Column(QStringLiteral("Code")));
    // Ctrl+Down goes back to the record the grid was on (Up moved it one up), Down to the
    // first one shown.
    Key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_FALSE(grid->FilterEditMode());
    EXPECT_EQ(CurrentName(), "Иванов");
    Key(Qt::Key_Up, Qt::ControlModifier);
    ASSERT_TRUE(grid->FilterEditMode());
    Key(Qt::Key_Down);
    EXPECT_EQ(CurrentName(), "Петров");
}

// Tab steps through the editable filter cells, skipping a column without one; the cell
// editor and the filter editor never show together.
TEST_F(FilterRow, TabStepsOverFilterCellsAndTheCellEditorEndsFilterEditing)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgTabs, dgEditing});
    Column(QStringLiteral("Code"))->STFilter()->SetVisible(false);
    MouseClick(CellPoint(RawCol(QStringLiteral("Name")), FilterRowIndex()));
    ASSERT_TRUE(grid->FilterEditMode());
    Key(Qt::Key_Tab);
    EXPECT_EQ(grid->FilterColumn(), Column(QStringLiteral("Sum")));
    Key(Qt::Key_Tab);
    EXPECT_EQ(grid->FilterColumn(), Column(QStringLiteral("Name"))) << "wraps past the column without a filter cell";
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(grid->FilterColumn(), Column(QStringLiteral("Sum")));
    EXPECT_EQ(Focus(), EditWidget());

    Type(QStringLiteral(">15"));
    grid->ShowEditor();
    WaitEvents(30);
    EXPECT_FALSE(grid->FilterEditMode());
    EXPECT_FALSE(EditWidget()->isVisible());
    EXPECT_EQ(Column(QStringLiteral("Sum"))->STFilter()->ExpressionStr(), ">15") << "the text typed is kept";
    // A click on the column without a filter cell starts nothing.
    MouseClick(CellPoint(RawCol(QStringLiteral("Code")), FilterRowIndex()));
    EXPECT_FALSE(grid->FilterEditMode());
}

TEST_F(FilterRow, TheEditorsListTogglesValuesAndRunsCommands)
{
    MouseClick(CellPoint(RawCol(QStringLiteral("Name")), FilterRowIndex()));
    ASSERT_TRUE(grid->FilterEditMode());
    Key(Qt::Key_Down, Qt::AltModifier);
    TInplaceFilterEditEh* edit = grid->FilterEdit();
    ASSERT_TRUE(edit->ListVisible());
    TCustomListboxEh* list = edit->DroppedList();
    ASSERT_NE(list, nullptr);
    QStringList rows;
    for (int i = 0; i < list->Items()->Count(); ++i)
        rows << list->Items()->Strings(i);
    EXPECT_EQ(rows, QStringList({"(Очистить фильтр)", "(Применить фильтр)", "(Условие...)", "(Все)", "(Не пустые)", "Ёлкин",
                                 "Иваненко", "Иванов", "Петров", "Сидоров"}));
    // Clicking value rows ticks each and keeps the list open. The mouse comes over a row
    // before it presses, as a hand moves it.
    const auto clickRow = [list](int Index) { ClickListRow(list, Index); };
    clickRow(6);
    clickRow(7);
    EXPECT_TRUE(edit->ListVisible());
    EXPECT_EQ(Column(QStringLiteral("Name"))->STFilter()->ExpressionStr(), "in ('Иваненко','Иванов')");
    EXPECT_EQ(edit->Text(), "in ('Иваненко','Иванов')");
    // A command row closes the list and runs.
    clickRow(1);
    EXPECT_FALSE(edit->ListVisible());
    EXPECT_EQ(Names(), QStringList({"Иванов", "Иваненко"}));
    EXPECT_EQ(edit->Text(), "in ('Иваненко','Иванов')") << "a command row's text is not copied into the editor";
    Key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(edit->ListVisible());
    clickRow(0);
    EXPECT_EQ(Records(), 5);
    EXPECT_EQ(Column(QStringLiteral("Name"))->STFilter()->ExpressionStr(), "");
}

// A text the grammar refuses is reported when it is stored, and the column keeps its filter.
TEST_F(FilterRow, ARefusedTextIsReportedAndTheColumnKeepsItsFilter)
{
    Column(QStringLiteral("Sum"))->STFilter()->SetExpressionStr(QStringLiteral("> 20"));
    MouseClick(CellPoint(RawCol(QStringLiteral("Sum")), FilterRowIndex()));
    ASSERT_TRUE(grid->FilterEditMode());
    Key(Qt::Key_F2);
    Type(QStringLiteral(" AND"));
    TDialogScript script;
    script.Then(IDOK);
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    ASSERT_EQ(script.Calls.size(), 1u);
    EXPECT_EQ(script.Calls[0].Text, "Ошибка в выражении: > 20 AND.");
    EXPECT_EQ(Column(QStringLiteral("Sum"))->STFilter()->ExpressionStr(), "> 20");
    EXPECT_EQ(Records(), 5);
}

TEST_F(FilterRow, InTheTitlesNoEditorShowsAndTheButtonOpensTheDropDown)
{
    grid->STFilter()->SetLocation(stflInTitleFilterEh);
    WaitEvents(50);
    EXPECT_EQ(grid->TopDataOffset(), 1);
    grid->SetFilterEditMode(true);
    EXPECT_FALSE(grid->FilterEditMode());
    const TRect button = grid->TitleFilterButtonAt(RawCol(QStringLiteral("Name")), 0);
    ASSERT_FALSE(IsRectEmpty(button));
    MouseClick(TPoint((button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2));
    TDBGridFilterDropDownForm* form = GetDBGridFilterDropDownForm();
    ASSERT_TRUE(form->Showing());
    EXPECT_TRUE(grid->InTitleFilterListboxVisible());
    EXPECT_EQ(form->Column(), Column(QStringLiteral("Name")));
    EXPECT_EQ(form->BaseList()->Count(), 5);
    form->bCancelClick(nullptr);
    WaitEvents(30);
    EXPECT_FALSE(grid->InTitleFilterListboxVisible());
}

// The wheel anywhere over the grid, while a filter cell is edited, steps the editor through the
// column's values and passes over the command rows; the records stay where they are.
TEST_F(FilterRow, TheWheelStepsTheFilterEditorThroughTheValues)
{
    MouseClick(CellPoint(RawCol(QStringLiteral("Name")), FilterRowIndex()));
    ASSERT_TRUE(grid->FilterEditMode());
    TInplaceFilterEditEh* edit = grid->FilterEdit();
    const TPoint data = CellPoint(RawCol(QStringLiteral("Code")), grid->TopDataOffset() + 2);
    const auto wheel = [this](TPoint P, int Delta, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
        ServerWheel(grid->Widget(), QPoint(P.X, P.Y), Delta, Mods);
    };
    wheel(data, -120);
    EXPECT_EQ(edit->Text(), "Ёлкин");
    wheel(data, -120);
    EXPECT_EQ(edit->Text(), "Иваненко");
    wheel(data, 120);
    EXPECT_EQ(edit->Text(), "Ёлкин");
    EXPECT_EQ(CurrentName(), "Петров");
    EXPECT_TRUE(grid->FilterEditMode());
    // Over the editor itself the same.
    ServerWheel(EditWidget(), QPoint(5, EditWidget()->height() / 2), -120);
    EXPECT_EQ(edit->Text(), "Иваненко");
    // A wheel the editor leaves alone (Shift held) is the grid's own: one record down, and no
    // passing it back and forth between the two.
    wheel(data, -120, Qt::ShiftModifier);
    EXPECT_EQ(edit->Text(), "Иваненко");
    EXPECT_EQ(CurrentName(), "Иванов");
}

// While the drop-down under a title is open, the wheel over the grid scrolls its list of values.
TEST_F(FilterRow, TheWheelScrollsTheOpenTitleDropDownsList)
{
    for (int i = 0; i < 40; ++i)
        table->AppendRecord({Variant(100 + i), Variant(QStringLiteral("Имя %1").arg(i, 2, 10, QChar('0'))), Variant(1.0)});
    table->First();
    grid->STFilter()->SetLocation(stflInTitleFilterEh);
    WaitEvents(50);
    TDBGridFilterDropDownForm* form = OpenTitleDropDown(QStringLiteral("Name"));
    ASSERT_TRUE(form->Showing());
    TCustomListboxEh* list = form->FilterList();
    ASSERT_EQ(list->TopIndex(), 0);
    const TPoint data = CellPoint(RawCol(QStringLiteral("Code")), grid->TopDataOffset() + 1);
    ServerWheel(grid->Widget(), QPoint(data.X, data.Y), -120);
    EXPECT_GT(list->TopIndex(), 0);
    EXPECT_EQ(CurrentName(), "Петров");
    ServerWheel(grid->Widget(), QPoint(data.X, data.Y), 120);
    EXPECT_EQ(list->TopIndex(), 0);
    EXPECT_TRUE(form->Showing());
}

}  // namespace
