// Keys typed on a cell whose editor is closed, as the keyboard gives them through the X server:
// the first one opens the editor with its character and every later one follows it in order,
// whatever the pace of the typing, down to keys that wait while the editor opens.
#include "EditorOnXServer.h"

#include "support/QStringPrint.h"
#include "support/ServerKeyboard.h"

#include <functional>

using namespace testsupport;

namespace {

class TypedKeys : public EditorOnXServer {
protected:
    TServerKeyboard keyboard;
    int entersLetGo = 0;

    void SetUp() override
    {
        EditorOnXServer::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(keyboard.Available()) << "the X server has no test extension";
        ASSERT_TRUE(WaitFor([&] { return keyboard.FocusWindow() == xcb_window_t(form->Widget()->winId()); }));
        grid->OnKeyUp = [this](TObject*, Word& Key, TShiftState) { entersLetGo += Key == VK_RETURN; };
    }

    // The keys of Text, then Enter, pressed Gap ms apart; back once the grid has seen Enter let
    // go and nothing is left to do.
    void TypeAndEnter(const QString& Text, int Gap)
    {
        const std::vector<xcb_keycode_t> keys = keyboard.KeysOfTextAndEnter(Text);
        ASSERT_FALSE(keys.empty()) << "no key types " << Text.toStdString();
        entersLetGo = 0;
        keyboard.Type(keys, Gap);
        ASSERT_TRUE(WaitFor([&] { return entersLetGo == 1 && PendingMessageCount() == 0; }));
    }
};

TEST_F(TypedKeys, EveryKeyReachesTheCellInTheOrderTyped)
{
    struct Case {
        const char* Column;
        QString Typed;
        std::function<void(TColumnEh*)> Setup;
    };
    const Case cases[] = {
        {"Name", QStringLiteral("abc"), nullptr},
        {"Name", QStringLiteral("сад"), nullptr},
        {"Sum", QStringLiteral("907"), nullptr},
        {"Name", QStringLiteral("abc"), [](TColumnEh* c) { c->PickList()->SetText(QStringLiteral("bca\nabc\ncab")); }},
        {"Sum", QStringLiteral("907"), [](TColumnEh* c) { c->SetButtonStyle(cbsDropDown); }},
    };
    for (const Case& c : cases) {
        TColumnEh* column = Column(QString::fromLatin1(c.Column));
        column->PickList()->Clear();
        column->SetButtonStyle(cbsAuto);
        if (c.Setup)
            c.Setup(column);
        for (int gap : {0, 30, 120, 250}) {
            SCOPED_TRACE(c.Typed.toStdString() + " into " + c.Column + ", " + std::to_string(gap) + " ms apart");
            table->First();
            SelectColumn(QString::fromLatin1(c.Column));
            ASSERT_FALSE(EditorShown());
            ASSERT_EQ(table->State(), dsBrowse);
            TypeAndEnter(c.Typed, gap);
            EXPECT_FALSE(EditorShown()) << EditorText().toStdString();
            EXPECT_EQ(Value(c.Column), c.Typed) << "Enter writes the cell";
            table->Cancel();
        }
    }
}

// The indicator shown or hidden by the program shifts every grid column: what the user types
// next still goes into the column that was current.
TEST_F(TypedKeys, KeysTypedAfterTheIndicatorCameOrWentReachTheCurrentColumn)
{
    struct Case {
        const char* What;
        std::function<void()> Change;
    };
    const Case cases[] = {
        {"indicator hidden", [this] { grid->SetOptions(grid->Options() - TDBGridOptions{dgIndicator}); }},
        {"record numbers shown", [this] { grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghShowRecNo}); }},
        {"record numbers hidden", [this] { grid->SetOptionsEh(grid->OptionsEh() - TDBGridEhOptions{dghShowRecNo}); }},
        {"row check boxes shown",
         [this] {
             grid->SetIndicatorOptions(grid->IndicatorOptions() | TDBGridEhIndicatorOptions{gioShowRowselCheckboxesEh});
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        table->First();
        SelectColumn(QStringLiteral("Name"));
        ASSERT_EQ(table->State(), dsBrowse);
        c.Change();
        WaitEvents(20);
        EXPECT_EQ(SelectedField(), QStringLiteral("Name"));
        const QString typed = QStringLiteral("ab%1").arg(++n);
        TypeAndEnter(typed, 0);
        EXPECT_EQ(Value("Name"), typed);
        EXPECT_EQ(Value("Code"), QStringLiteral("1"));
        EXPECT_EQ(Value("Sum"), QStringLiteral("10"));
        table->Cancel();
    }
}

// The program lays the grid out anew while the user is typing into a cell: what was typed stays in
// the editor, the next key goes on after it and Enter writes it all.
TEST_F(TypedKeys, TextTypedBeforeTheGridIsLaidOutAnewStaysInTheCell)
{
    auto* sharing = Create<TMemTableEh>(form.get());
    sharing->SetExternalMemData(table);
    sharing->Open();
    struct Case {
        const char* What;
        std::function<void()> Change;
    };
    const Case cases[] = {
        {"indicator hidden", [this] { grid->SetOptions(grid->Options() - TDBGridOptions{dgIndicator}); }},
        {"indicator shown", [this] { grid->SetOptions(grid->Options() | TDBGridOptions{dgIndicator}); }},
        {"record numbers shown", [this] { grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghShowRecNo}); }},
        {"record numbers hidden", [this] { grid->SetOptionsEh(grid->OptionsEh() - TDBGridEhOptions{dghShowRecNo}); }},
        {"row check boxes shown",
         [this] {
             grid->SetIndicatorOptions(grid->IndicatorOptions() | TDBGridEhIndicatorOptions{gioShowRowselCheckboxesEh});
         }},
        {"edited column widened", [this] { Column(QStringLiteral("Name"))->SetWidth(140); }},
        {"titles hidden", [this] { grid->SetOptions(grid->Options() - TDBGridOptions{dgTitles}); }},
        {"titles shown", [this] { grid->SetOptions(grid->Options() | TDBGridOptions{dgTitles}); }},
        {"column before it hidden", [this] { Column(QStringLiteral("Code"))->SetVisible(false); }},
        {"column before it shown", [this] { Column(QStringLiteral("Code"))->SetVisible(true); }},
        {"another record changed",
         [&] {
             sharing->Last();
             sharing->Edit();
             sharing->FieldByName(QStringLiteral("Sum"))->SetAsInteger(sharing->FieldByName(QStringLiteral("Sum"))->AsInteger() + 1);
             sharing->Post();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Not the first record: its row number moves with the rows above the data.
        table->First();
        table->Next();
        const QString code = Value("Code");
        SelectColumn(QStringLiteral("Name"));
        ASSERT_EQ(table->State(), dsBrowse);
        ASSERT_TRUE(keyboard.Type(QStringLiteral("ab")));
        ASSERT_TRUE(WaitFor([&] { return EditorShown() && EditorText() == QStringLiteral("ab"); }));
        c.Change();
        WaitEvents(20);
        EXPECT_TRUE(EditorShown());
        EXPECT_EQ(EditorText(), QStringLiteral("ab"));
        TypeAndEnter(QStringLiteral("c"), 0);
        EXPECT_EQ(Value("Name"), QStringLiteral("abc"));
        EXPECT_EQ(Value("Code"), code);
        table->Cancel();
    }
}

}  // namespace
