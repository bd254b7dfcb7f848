// The filter row on a real X server: clicking and typing into filter cells, the keys that move
// between them and back to the data, and the editor's drop-down list of commands and values.
#include "FilterOnXServer.h"
#include "platform/winapi/WinUser.h"
#include "support/DialogScript.h"
#include "support/GroupedGrid.h"
#include "support/ServerInput.h"
#include "support/ServerKeyboard.h"

#include <functional>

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

// The editor shows the filter row's font and colour as they are now: after a change of the
// grid's font, which the row follows, or of the row's own, and again when it is shown anew.
TEST_F(FilterRow, TheEditorFollowsTheFilterRowsFont)
{
    MouseClick(CellPoint(RawCol(QStringLiteral("Name")), FilterRowIndex()));
    ASSERT_TRUE(grid->FilterEditMode());
    ASSERT_NE(EditWidget(), nullptr);
    auto* edit = grid->FilterEdit();
    const auto fits = [&] {
        const TRect cell = grid->CellRect(RawCol(QStringLiteral("Name")), FilterRowIndex());
        return edit->Font()->Equals(grid->STFilter()->Font()) && edit->Color() == grid->STFilter()->GetColor() &&
               edit->Height() == cell.Height() && edit->Top() == cell.Top;
    };
    ASSERT_TRUE(fits());
    const int size = grid->Font()->GetSize();
    struct Step {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"the grid's font", [&] { grid->Font()->SetSize(size + 8); }},
        {"the row's own font and colour",
         [&] {
             grid->STFilter()->Font()->SetStyle(TFontStyles{fsBold});
             grid->STFilter()->SetColor(TColor(0x00E0FFFF));
         }},
        {"the row's font while the editor is hidden",
         [&] {
             Key(Qt::Key_Down);
             ASSERT_FALSE(grid->FilterEditMode());
             grid->STFilter()->Font()->SetSize(size + 3);
             MouseClick(CellPoint(RawCol(QStringLiteral("Name")), FilterRowIndex()));
             ASSERT_TRUE(grid->FilterEditMode());
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        TFont old;
        old.Assign(edit->Font());
        step.change();
        EXPECT_TRUE(WaitFor(fits)) << edit->Font()->GetSize() << " " << grid->STFilter()->Font()->GetSize();
        EXPECT_FALSE(edit->Font()->Equals(&old));
        EXPECT_TRUE(EditWidget()->isVisible());
    }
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

// A cell entered with a text has it all selected and the caret at its end: Left and Home move
// inside the text first, and only from its start do they leave the cell.
TEST_F(FilterRow, LeftAndHomeInAWholeSelectedTextStayInTheCell)
{
    Column(QStringLiteral("Name"))->STFilter()->SetExpressionStr(QStringLiteral("Ив"));
    SelectColumn(QStringLiteral("Code"));
    Key(Qt::Key_Up, Qt::ControlModifier);
    ASSERT_TRUE(grid->FilterEditMode());
    Key(Qt::Key_Right);
    ASSERT_EQ(grid->FilterColumn(), Column(QStringLiteral("Name")));
    ASSERT_EQ(grid->FilterEdit()->SelLength(), 2) << "entered with its text selected";
    Key(Qt::Key_Home);
    EXPECT_EQ(grid->FilterColumn(), Column(QStringLiteral("Name")));
    EXPECT_EQ(grid->FilterEdit()->CaretPos(), 0);
    Key(Qt::Key_Left);
    EXPECT_EQ(grid->FilterColumn(), Column(QStringLiteral("Code"))) << "from the start Left goes on";

    Key(Qt::Key_Right);
    ASSERT_EQ(grid->FilterColumn(), Column(QStringLiteral("Name")));
    Key(Qt::Key_Left);
    EXPECT_EQ(grid->FilterColumn(), Column(QStringLiteral("Name")));
    EXPECT_EQ(grid->FilterEdit()->SelLength(), 0);
    // A selection dragged back to the start has its caret there.
    Key(Qt::Key_End);
    Key(Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(grid->FilterEdit()->CaretPos(), 0);
    Key(Qt::Key_Left);
    EXPECT_EQ(grid->FilterColumn(), Column(QStringLiteral("Code")));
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

// Ctrl+Space in the open list ticks the selected value row and keeps the list open, so a
// second value joins the first. Keys through the X server, which give Ctrl+Space no character.
TEST_F(FilterRow, CtrlSpaceTicksValueRowsAndTheListStaysOpen)
{
    TServerKeyboard keyboard;
    ASSERT_TRUE(keyboard.Available()) << "the X server has no test extension";
    const xcb_keycode_t ctrl = keyboard.KeyCodeOf(0xffe3), alt = keyboard.KeyCodeOf(0xffe9),
                        down = keyboard.KeyCodeOf(0xff54), space = keyboard.KeyCodeOf(0x20);
    MouseClick(CellPoint(RawCol(QStringLiteral("Name")), FilterRowIndex()));
    ASSERT_TRUE(WaitFor([&] { return Focus() == EditWidget(); }));
    ASSERT_TRUE(WaitFor([&] { return keyboard.FocusWindow() == form->Widget()->effectiveWinId(); }));
    keyboard.Click(down, {alt});
    TInplaceFilterEditEh* edit = grid->FilterEdit();
    ASSERT_TRUE(WaitFor([&] { return edit->ListVisible(); }));
    TCustomListboxEh* list = edit->DroppedList();
    const auto select = [&](int Row) {
        for (int i = 0; i < 12 && list->ItemIndex() < Row; ++i) {
            const int was = list->ItemIndex();
            keyboard.Click(down);
            WaitFor([&] { return list->ItemIndex() != was; });
        }
        return list->ItemIndex() == Row;
    };
    ASSERT_TRUE(select(6)) << list->ItemIndex();
    keyboard.Click(space, {ctrl});
    EXPECT_TRUE(WaitFor([&] { return Column(QStringLiteral("Name"))->STFilter()->ExpressionStr() == "='Иваненко'"; }))
        << Column(QStringLiteral("Name"))->STFilter()->ExpressionStr().toStdString();
    ASSERT_TRUE(select(7));
    keyboard.Click(space, {ctrl});
    EXPECT_TRUE(WaitFor([&] {
        return Column(QStringLiteral("Name"))->STFilter()->ExpressionStr() == "in ('Иваненко','Иванов')";
    })) << Column(QStringLiteral("Name"))->STFilter()->ExpressionStr().toStdString();
    EXPECT_TRUE(edit->ListVisible());
    EXPECT_EQ(list->ItemIndex(), 7);
    EXPECT_EQ(edit->Text(), "in ('Иваненко','Иванов')");
}

// A text typed on past the values it started like stays as typed: "1" completes to a value,
// the next digit leaves every value behind. Keys through the X server.
TEST_F(FilterRow, ATextTypedPastTheListsValuesStaysAsTyped)
{
    TServerKeyboard keyboard;
    ASSERT_TRUE(keyboard.Available()) << "the X server has no test extension";
    ASSERT_TRUE(WaitFor([&] { return keyboard.FocusWindow() == form->Widget()->effectiveWinId(); }));
    const struct {
        const char* field;
        const char* typed;
    } cases[] = {{"Code", "12"}, {"Sum", "15"}, {"Code", "3x"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const QString field = QString::fromLatin1(c.field);
        MouseClick(CellPoint(RawCol(field), FilterRowIndex()));
        ASSERT_TRUE(WaitFor([&] { return grid->FilterColumn() == Column(field) && Focus() == EditWidget(); }));
        for (const char* ch = c.typed; *ch; ++ch)
            keyboard.Click(keyboard.KeyCodeOf(xcb_keysym_t(*ch)));
        EXPECT_TRUE(WaitFor([&] { return grid->FilterEdit()->Text() == QLatin1String(c.typed); }))
            << grid->FilterEdit()->Text().toStdString();
        grid->FilterEdit()->SetText(QString());
    }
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

// A list that fails to fill reports its error and leaves the editor's button ready: the next
// press opens the list, in that column and in the others.
TEST_F(FilterRow, AListThatFailsToOpenLeavesTheButtonReady)
{
    int failures = 1;
    grid->OnFillSTFilterListValues =
        TDBGridEhFillSTFilterListValuesEvent([&failures](TCustomDBGridEh*, TColumnEh*, TStrings*, bool&) {
            if (failures-- > 0)
                throw Exception(QStringLiteral("Список значений недоступен"));
        });
    MouseClick(CellPoint(RawCol(QStringLiteral("Name")), FilterRowIndex()));
    ASSERT_TRUE(grid->FilterEditMode());
    TInplaceFilterEditEh* edit = grid->FilterEdit();
    TDialogScript script;
    script.Then(IDOK);
    Key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_EQ(script.Calls.size(), 1u);
    EXPECT_EQ(script.Calls[0].Text, "Список значений недоступен.");
    EXPECT_FALSE(edit->ListVisible());
    EXPECT_FALSE(edit->DroppedDown());
    Key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(edit->ListVisible());
    Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    EXPECT_FALSE(edit->ListVisible());
    Key(Qt::Key_Right, Qt::ControlModifier);
    ASSERT_EQ(grid->FilterColumn(), Column(QStringLiteral("Sum")));
    Key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(edit->ListVisible());
    EXPECT_EQ(script.Calls.size(), 1u);
}

// A command row chosen while the cell holds a refused text reports the error; the list closes
// and opens again at the next press, and the text stays in the cell.
TEST_F(FilterRow, ACommandThatFailsOnARefusedTextLeavesTheButtonReady)
{
    for (const QString& command : {QStringLiteral("(Применить фильтр)"), QStringLiteral("(Условие...)")}) {
        SCOPED_TRACE(command.toStdString());
        MouseClick(CellPoint(RawCol(QStringLiteral("Sum")), FilterRowIndex()));
        ASSERT_TRUE(grid->FilterEditMode());
        TInplaceFilterEditEh* edit = grid->FilterEdit();
        edit->SetText(QString());
        Type(QStringLiteral("> 5 AND"));
        Key(Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(edit->ListVisible());
        TCustomListboxEh* list = edit->DroppedList();
        const int row = list->Items()->IndexOf(command);
        ASSERT_GE(row, 0);
        TDialogScript script;
        script.Then(IDOK);
        ClickListRow(list, row);
        ASSERT_EQ(script.Calls.size(), 1u);
        EXPECT_EQ(script.Calls[0].Text, "Ошибка в выражении: > 5 AND.");
        EXPECT_FALSE(edit->ListVisible());
        EXPECT_FALSE(edit->DroppedDown());
        EXPECT_EQ(edit->Text(), "> 5 AND");
        Key(Qt::Key_Down, Qt::AltModifier);
        EXPECT_TRUE(edit->ListVisible());
        Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
        EXPECT_EQ(Column(QStringLiteral("Sum"))->STFilter()->ExpressionStr(), "");
        edit->SetText(QString());
    }
}

// Leaving a cell that holds a refused text reports the error once; the cell keeps its text and
// its editor, which keeps the keyboard, and the records stay where they were.
TEST_F(FilterRow, LeavingACellWithARefusedTextKeepsTheTextAndTheEditor)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgTabs, dgEditing});
    table->Next();
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Down", [] { Key(Qt::Key_Down); }},
        {"Tab", [] { Key(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")); }},
        {"a click on a data cell",
         [this] { MouseClick(CellPoint(RawCol(QStringLiteral("Code")), grid->TopDataOffset() + 3)); }},
    };
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        // Not a double click with the click of the round before.
        WaitEvents(int(GetDoubleClickTime()) + 50);
        MouseClick(CellPoint(RawCol(QStringLiteral("Sum")), FilterRowIndex()));
        ASSERT_TRUE(grid->FilterEditMode());
        TInplaceFilterEditEh* edit = grid->FilterEdit();
        Type(QStringLiteral("> 5 AND"));
        TDialogScript script;
        script.Then(IDOK);
        leave();
        WaitEvents(30);
        ASSERT_EQ(script.Calls.size(), 1u);
        EXPECT_EQ(script.Calls[0].Text, "Ошибка в выражении: > 5 AND.");
        EXPECT_TRUE(grid->FilterEditMode());
        EXPECT_EQ(grid->FilterColumn(), Column(QStringLiteral("Sum")));
        EXPECT_TRUE(EditWidget()->isVisible());
        EXPECT_EQ(Focus(), EditWidget());
        EXPECT_EQ(edit->Text(), "> 5 AND");
        EXPECT_EQ(CurrentName(), "Иванов");
        // The next key goes on with the text in the cell; mended, it is taken on leaving.
        Key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        Key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        Key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        Key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        EXPECT_EQ(edit->Text(), "> 5");
        Key(Qt::Key_Down);
        EXPECT_FALSE(grid->FilterEditMode());
        EXPECT_EQ(Column(QStringLiteral("Sum"))->STFilter()->ExpressionStr(), "> 5");
        Column(QStringLiteral("Sum"))->STFilter()->SetExpressionStr(QString());
        table->First();
        table->Next();
        EXPECT_EQ(script.Calls.size(), 1u);
    }
}

// Enter on the open list after values were ticked with the mouse keeps the ticks and applies them.
TEST_F(FilterRow, EnterAfterTickingWithTheMouseAppliesTheTicks)
{
    MouseClick(CellPoint(RawCol(QStringLiteral("Name")), FilterRowIndex()));
    ASSERT_TRUE(grid->FilterEditMode());
    TInplaceFilterEditEh* edit = grid->FilterEdit();
    Key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(edit->ListVisible());
    TCustomListboxEh* list = edit->DroppedList();
    ClickListRow(list, list->Items()->IndexOf(QStringLiteral("Петров")));
    ClickListRow(list, list->Items()->IndexOf(QStringLiteral("Иванов")));
    ASSERT_EQ(Column(QStringLiteral("Name"))->STFilter()->ExpressionStr(), "in ('Иванов','Петров')");
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_FALSE(edit->ListVisible());
    EXPECT_EQ(Column(QStringLiteral("Name"))->STFilter()->ExpressionStr(), "in ('Иванов','Петров')");
    EXPECT_EQ(edit->Text(), "in ('Иванов','Петров')");
    EXPECT_EQ(Names(), QStringList({"Петров", "Иванов"}));
    // A row the keys move to afterwards is chosen as before: only that one.
    Key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(edit->ListVisible());
    for (int i = 0; i < 10 && !dynamic_cast<TPopupListboxItemEhData*>(list->ItemObject(list->ItemIndex())); ++i)
        Key(Qt::Key_Down);
    const int chosen = list->ItemIndex();
    ASSERT_TRUE(dynamic_cast<TPopupListboxItemEhData*>(list->ItemObject(chosen)));
    const QString value = list->Items()->Strings(chosen);
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(Column(QStringLiteral("Name"))->STFilter()->ExpressionStr(), "='" + value + "'");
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

// A level box of the group panel shows its column's filter button while the filter row is in
// the titles: a click there opens that column's list below the box and leaves the grouping and
// its order as they were.
TEST_F(FilterRow, AGroupLevelsFilterButtonOpensItsColumnsList)
{
    grid->STFilter()->SetLocation(stflInTitleFilterEh);
    TDBGridEhDataGroupsEh* groups = grid->DataGrouping();
    groups->SetGroupPanelVisible(true);
    GroupRowsBy(grid, Column(QStringLiteral("Sum")));
    WaitEvents(50);
    ASSERT_EQ(groups->ActiveGroupLevelsCount(), 1);
    TDBGridEhDataGroupLevelEh* level = groups->ActiveDBGroupLevel(0);
    const TSortOrderEh order = level->SortOrder();
    TDBGridFilterDropDownForm* form = GetDBGridFilterDropDownForm();
    const TRect box = level->GroupPanelRect();
    const QPoint button(box.Right - 7, groups->Top() + (box.Top + box.Bottom) / 2);
    ServerClick(grid->Widget(), button);
    ASSERT_TRUE(WaitFor([&] { return form->Showing(); }));
    EXPECT_TRUE(grid->InTitleFilterListboxVisible());
    EXPECT_EQ(form->Column(), Column(QStringLiteral("Sum")));
    EXPECT_EQ(grid->InTitleFilterListboxGroupLevel(), level);
    EXPECT_EQ(form->BaseList()->Count(), 5);
    form->bCancelClick(nullptr);
    EXPECT_TRUE(WaitFor([&] { return !grid->InTitleFilterListboxVisible(); }));
    EXPECT_EQ(grid->InTitleFilterListboxGroupLevel(), nullptr);
    EXPECT_EQ(groups->ActiveGroupLevelsCount(), 1);
    EXPECT_EQ(level->SortOrder(), order);
    EXPECT_EQ(grid->DBGridEhState(), dgsNormal);

    // Under the titles the filter row has no buttons there: the box gives up the button's room.
    const int buttonWidth = Column(QStringLiteral("Sum"))->Title()->GetFilterButtonAreaWidth();
    ASSERT_GT(buttonWidth, 0);
    grid->STFilter()->SetLocation(stflUnderTitleFilterEh);
    WaitEvents(50);
    const TRect narrow = level->GroupPanelRect();
    EXPECT_EQ(narrow.Width(), box.Width() - buttonWidth);
}

// In row panel mode every title place holds its column's drop-down button: a real click on it
// opens that column's list, and on the place beside the button opens none.
TEST_F(FilterRow, InRowPanelModeEachTitlePlacesButtonOpensItsColumnsList)
{
    grid->STFilter()->SetLocation(stflInTitleFilterEh);
    Column(QStringLiteral("Sum"))->SetInRowLinePos(1);
    grid->RowPanel()->SetActive(true);
    WaitEvents(50);
    TDBGridFilterDropDownForm* form = GetDBGridFilterDropDownForm();
    // Right to left the button stands at the place's left end, as it is painted.
    for (const bool rtl : {false, true})
        for (const char* field : {"Name", "Sum", "Code"}) {
            SCOPED_TRACE(std::string(field) + (rtl ? " right to left" : ""));
            grid->SetBiDiMode(rtl ? bdRightToLeft : bdLeftToRight);
            WaitEvents(20);
            TColumnEh* column = Column(QString::fromLatin1(field));
            const TRect place = grid->RowPanelPlaceRect(column, 0);
            ServerClick(grid->Widget(), QPoint(rtl ? place.Left + 5 : place.Right - 6, (place.Top + place.Bottom) / 2));
            ASSERT_TRUE(WaitFor([&] { return form->Showing(); }));
            EXPECT_TRUE(grid->InTitleFilterListboxVisible());
            EXPECT_EQ(form->Column(), column);
            form->bCancelClick(nullptr);
            EXPECT_TRUE(WaitFor([&] { return !grid->InTitleFilterListboxVisible(); }));
        }
    grid->SetBiDiMode(bdLeftToRight);
    WaitEvents(20);
    ServerClick(grid->Widget(), [&] {
        const TRect place = grid->RowPanelPlaceRect(Column(QStringLiteral("Name")), 0);
        return QPoint(place.Left + 8, (place.Top + place.Bottom) / 2);
    }());
    EXPECT_FALSE(form->Showing());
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


// A click on a filter cell starts editing it with the caret where the click was, as a click in
// any edit does; a double click there selects the whole text.
TEST_F(FilterRow, AClickOnAFilterCellPutsTheCaretWhereItWas)
{
    TServerPointer mouse;
    if (!mouse.Available())
        GTEST_SKIP() << "the X server has no test extension";
    Column(QStringLiteral("Name"))->STFilter()->SetExpressionStr(QStringLiteral("abcdefgh"));
    WaitEvents(30);
    const TRect cell = grid->CellRect(RawCol(QStringLiteral("Name")), FilterRowIndex());
    const int y = (cell.Top + cell.Bottom) / 2;
    struct Case {
        const char* what;
        int x, clicks;
        int caret, selected;
    };
    const Case cases[] = {
        {"before the text", cell.Left + 3, 1, 0, 0},
        {"past its end", cell.Right - 30, 1, 8, 0},
        {"twice", cell.Left + 3, 2, 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        grid->StopEditFilter();
        grid->SetFocus();
        WaitEvents(int(GetDoubleClickTime()) + 50);
        const TPoint at = grid->ClientToScreen(TPoint(c.x, y));
        mouse.Click(QPoint(at.X, at.Y), c.clicks);
        ASSERT_TRUE(WaitFor([&] { return grid->FilterEditMode() && Focus() == EditWidget(); }));
        WaitEvents(50);
        EXPECT_EQ(grid->FilterEdit()->CaretPos(), c.caret);
        EXPECT_EQ(std::abs(grid->FilterEdit()->SelLength()), c.selected);
    }
}

}  // namespace
