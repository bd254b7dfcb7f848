// The grid's find dialog on a real X server: opened by Ctrl+F from the grid and from its cell
// editor, the column, matching and direction choices, "Все" searching from the top once and on
// down afterwards, Ctrl turning the direction, the text history, and the tree row hidden for a
// plain table.
#include "FindOnXServer.h"
#include "support/DialogScript.h"

#include "components/editors/DBCtrlsEh.h"
#include "platform/vcl/StdCtrls.h"

#include <functional>

using namespace testsupport;

namespace {

// The fixture builds a three-column table of five records, shows its grid, and offers OpenDialog
// to show the find dialog beside it with the keyboard in the text box. Tests drive the dialog in
// two ways: directly, by setting its boxes and calling bFindClick, or through Ctrl+F, where a
// TDialogScript step stands in for the user and answers the dialog with mrCancel. Code is i + 1,
// so the expected Code values are also record numbers. The run keeps a single dialog between
// tests, which is why a test that needs first-opening choices calls ForgetDialog first.
class FindDialog : public FindGridOnXServer {
protected:
    void SetUp() override
    {
        // Without a display server every test is skipped rather than failed.
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeGrid({{QStringLiteral("Code"), ftInteger}, {QStringLiteral("Name"), ftString, 20},
                  {QStringLiteral("Note"), ftString, 20}},
                 500, 200);
        // Records 1, 3 and 5 contain "альфа" in some letter case, and only record 5 is all lower
        // case. The Note column holds n1 to n5.
        const QStringList names{QStringLiteral("Альфа"), QStringLiteral("Бета"), QStringLiteral("Альфа-2"),
                                QStringLiteral("Гамма"), QStringLiteral("альфа-3")};
        for (int i = 0; i < names.size(); ++i)
            table->AppendRecord({Variant(i + 1), Variant(names[i]), Variant(QStringLiteral("n%1").arg(i + 1))});
        // Each test starts on record 1, Code 1.
        table->First();
        ShowGrid();
    }
    // The dialog shown beside the grid, not modal, with the choices a new one offers and its
    // text box focused.
    TDBGridEhFindDlg* OpenDialog(const QString& Text = QString())
    {
        ShowDBGridEhFindDialog(grid, Text, QString(), false, nullptr);
        TDBGridEhFindDlg* dlg = DBGridEhFindDlg();
        FreshChoices(dlg);
        // Later typing goes to whichever widget holds the keyboard. So the window is activated and
        // the text box refocused until it holds the keyboard; otherwise typed text could land in
        // the grid.
        EXPECT_TRUE(ActivateUntil(
            dlg->Widget(), [&] { return Focus() == dlg->cbText->Widget(); }, [&] { dlg->cbText->SetFocus(); }))
            << "the text box never took the keyboard";
        return dlg;
    }
    void Enter(Qt::KeyboardModifiers Mods = Qt::NoModifier) { Key(Qt::Key_Return, Mods, QStringLiteral("\r")); }
};

TEST_F(FindDialog, CtrlFOpensItModallyOnTheCurrentColumn)
{
    // The choices checked are those of the run's first opening.
    ForgetDialog();
    SelectColumn(QStringLiteral("Name"));
    TDialogScript user;
    TDBGridEhFindDlg* seen = nullptr;
    user.Then([&](TDialogCall& call) {
        seen = dynamic_cast<TDBGridEhFindDlg*>(call.Form);
        if (seen) {
            EXPECT_EQ(seen->Caption(), QStringLiteral("Поиск"));
            EXPECT_EQ(seen->cbFindIn->Text(), QStringLiteral("Name"));
            EXPECT_EQ(seen->cbFindIn->Items()->Strings(seen->cbFindIn->Items()->Count() - 1), QStringLiteral("<Все>"));
            EXPECT_EQ(seen->cbFindDirection->Text(), QStringLiteral("Все"));
            EXPECT_EQ(seen->cbMatchinType->Text(), QStringLiteral("С любой части поля"));
            EXPECT_FALSE(seen->cbCharCase->Checked());
            EXPECT_TRUE(seen->cbUseFormat->Checked());
            EXPECT_EQ(seen->ActiveControl(), seen->cbText);
        }
        return int(mrCancel);
    });
    Key(Qt::Key_F, Qt::ControlModifier);
    // seen stays null if the script was never called or was called for another form.
    ASSERT_NE(seen, nullptr) << "no find dialog";
    EXPECT_FALSE(seen->Visible());
}

TEST_F(FindDialog, CtrlFInTheCellEditorHandsOverTheSelectedText)
{
    SelectColumn(QStringLiteral("Name"));
    table->Next();
    Key(Qt::Key_F2);
    // F2 opens the cell editor on record 2, whose Name is "Бета".
    ASSERT_TRUE(grid->InplaceEditorVisible());
    auto* editor = dynamic_cast<TCustomEdit*>(grid->InplaceEditor());
    ASSERT_NE(editor, nullptr);
    editor->SetSelStart(0);
    // The first two characters are selected, which gives the expected "Бе".
    editor->SetSelLength(2);
    TDialogScript user;
    QString text;
    user.Then([&](TDialogCall& call) {
        if (auto* dlg = dynamic_cast<TDBGridEhFindDlg*>(call.Form))
            text = dlg->cbText->Text();
        return int(mrCancel);
    });
    Key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(text, QStringLiteral("Бе"));
}

TEST_F(FindDialog, AllSearchesFromTheTopOnceThenGoesOnDownAndCtrlTurnsBack)
{
    // Starting from the last record shows that the first press with "Все" still begins at record
    // 1.
    table->Last();
    TDBGridEhFindDlg* dlg = OpenDialog();
    // The last entry of the column list is "<Все>", so every column is searched.
    dlg->cbFindIn->SetItemIndex(dlg->cbFindIn->Items()->Count() - 1);
    Type(QStringLiteral("альфа"));
    Enter();
    EXPECT_EQ(Code(), 1) << "the first press starts at the first record";
    EXPECT_FALSE(dlg->IsFirstTry());
    Enter();
    EXPECT_EQ(Code(), 3);
    Enter();
    EXPECT_EQ(Code(), 5);
    Enter(Qt::ControlModifier);
    // Case-insensitive matching from any part finds 1, 3 and 5 going down, and Ctrl from 5 goes
    // back to 3.
    EXPECT_EQ(Code(), 3) << "Ctrl searches upwards";
    // A changed text starts from the top again.
    Type(QStringLiteral("-"));
    // "альфа-" matches only records 3 and 5. Starting again from the top lands on 3.
    EXPECT_TRUE(dlg->IsFirstTry());
    Enter();
    EXPECT_EQ(Code(), 3);
}

TEST_F(FindDialog, TheChoicesOfTheDialogReachTheSearch)
{
    TDBGridEhFindDlg* dlg = OpenDialog();
    struct Case {
        const char* text;
        const char* findIn;   // title caption, or nullptr for all
        int matching;
        int direction;
        bool caseSensitive;
        int from;
        int expected;   // 0: nothing, the record stays
    };
    const Case cases[] = {
        {"альфа", "Name", 0, 2, true, 1, 5},
        {"альфа", "Name", 1, 2, false, 4, 1},
        {"Альфа", "Name", 2, 1, false, 1, 3},
        {"n4", "Name", 0, 2, false, 1, 0},
        {"n4", nullptr, 1, 2, false, 1, 4},
        {"альфа", "Name", 0, 0, false, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        table->SetRecNo(c.from);
        // A search without a hit says nothing: no box is answered.
        TDialogScript user;
        dlg->cbText->SetText(QString::fromUtf8(c.text));
        dlg->cbFindIn->SetItemIndex(c.findIn ? dlg->cbFindIn->Items()->IndexOf(QString::fromLatin1(c.findIn))
                                             : dlg->cbFindIn->Items()->Count() - 1);
        dlg->cbMatchinType->SetItemIndex(c.matching);
        dlg->cbFindDirection->SetItemIndex(c.direction);
        dlg->cbCharCase->SetChecked(c.caseSensitive);
        // The button handler runs directly, so no key events are involved.
        dlg->bFindClick(dlg->bFind);
        EXPECT_EQ(Code(), c.expected ? c.expected : c.from);
    }
}

// The one dialog of the run keeps the history and the choices between openings; only the column
// follows the grid's current one.
TEST_F(FindDialog, AnOpeningKeepsTheChoicesAndTheHistoryOfTheOneBefore)
{
    SelectColumn(QStringLiteral("Note"));
    TDBGridEhFindDlg* dlg = OpenDialog(QStringLiteral("Бета"));
    dlg->cbText->Items()->Clear();
    dlg->cbFindIn->SetItemIndex(dlg->cbFindIn->Items()->IndexOf(QStringLiteral("Name")));
    dlg->cbMatchinType->SetItemIndex(1);
    dlg->cbFindDirection->SetItemIndex(1);
    dlg->cbCharCase->SetChecked(true);
    dlg->cbUseFormat->SetChecked(false);
    // Whole-field, case-sensitive "Бета" searched down from record 1 finds record 2.
    dlg->bFindClick(dlg->bFind);
    ASSERT_EQ(Code(), 2);
    CloseDialog(dlg);
    table->First();
    // A different current column checks that only the column choice follows the grid.
    SelectColumn(QStringLiteral("Code"));

    TDialogScript user;
    user.Then([&](TDialogCall& call) {
        auto* again = dynamic_cast<TDBGridEhFindDlg*>(call.Form);
        if (!again)
            return int(mrCancel);
        EXPECT_EQ(again, dlg) << "one dialog serves the run";
        EXPECT_EQ(again->cbFindIn->Text(), QStringLiteral("Code"));
        EXPECT_EQ(again->cbMatchinType->Text(), QStringLiteral("Поля целиком"));
        EXPECT_EQ(again->cbFindDirection->Text(), QStringLiteral("Вниз"));
        EXPECT_TRUE(again->cbCharCase->Checked());
        EXPECT_FALSE(again->cbUseFormat->Checked());
        EXPECT_EQ(again->cbText->Items()->IndexOf(QStringLiteral("Бета")), 0);
        // The kept case counts: the name in other letters is not found.
        again->cbFindIn->SetItemIndex(again->cbFindIn->Items()->IndexOf(QStringLiteral("Name")));
        again->cbText->SetText(QStringLiteral("бета"));
        again->bFindClick(again->bFind);
        EXPECT_EQ(Code(), 1);
        return int(mrCancel);
    });
    Key(Qt::Key_F, Qt::ControlModifier);
    // Exactly one script call shows that Ctrl+F opened the dialog.
    EXPECT_EQ(user.Calls.size(), 1u) << "no dialog";
}

TEST_F(FindDialog, ATitleCaptionThatOccursTwiceSelectsTheFirstColumn)
{
    // Two titles now read "Имя", and the grid's current column is the second of them.
    Column(QStringLiteral("Code"))->Title()->SetCaption(QStringLiteral("Имя"));
    Column(QStringLiteral("Name"))->Title()->SetCaption(QStringLiteral("Имя"));
    SelectColumn(QStringLiteral("Name"));
    TDBGridEhFindDlg* dlg = OpenDialog();
    EXPECT_EQ(dlg->cbFindIn->ItemIndex(), 0);
    ASSERT_EQ(dlg->FindColumnsList()->Count(), 1);
    // Only the first column with the caption goes into the search list, even though Name is
    // current.
    EXPECT_EQ(dlg->FindColumnsList()->Items(0), Column(QStringLiteral("Code")));
}

TEST_F(FindDialog, APlainTableHidesTheTreeRowAndShortensTheDialog)
{
    TDBGridEhFindDlg* dlg = OpenDialog();
    EXPECT_FALSE(dlg->dbcTreeFindRange->Visible());
    EXPECT_FALSE(dlg->Label4->Visible());
    // The client area ends where the hidden tree row would begin.
    EXPECT_EQ(dlg->ClientHeight(), dlg->dbcTreeFindRange->Top());
    EXPECT_LT(dlg->Height(), dlg->SourceHeight());
}

TEST_F(FindDialog, TheSameTextSearchedTwiceIsListedOnce)
{
    TDBGridEhFindDlg* dlg = OpenDialog();
    dlg->cbFindIn->SetItemIndex(dlg->cbFindIn->Items()->IndexOf(QStringLiteral("Name")));
    dlg->cbText->Items()->Clear();
    // Searching "бета" again moves it to the top instead of adding a second entry, so the list
    // reads бета, гамма.
    for (const char* t : {"бета", "гамма", "бета"}) {
        dlg->cbText->SetText(QString::fromUtf8(t));
        dlg->bFindClick(dlg->bFind);
    }
    EXPECT_EQ(dlg->cbText->Items()->Count(), 2);
    EXPECT_EQ(dlg->cbText->Items()->Strings(0), QStringLiteral("бета"));
    EXPECT_EQ(dlg->cbText->Items()->Strings(1), QStringLiteral("гамма"));
}

TEST_F(FindDialog, WithoutAnOpenDataSetAPressOnlyKeepsTheText)
{
    TDBGridEhFindDlg* dlg = OpenDialog();
    // With the data set closed, the press records the text but searches nothing, so the next press
    // still counts as a first try.
    table->Close();
    dlg->cbText->SetText(QStringLiteral("омега"));
    dlg->bFindClick(dlg->bFind);
    EXPECT_GE(dlg->cbText->Items()->IndexOf(QStringLiteral("омега")), 0);
    EXPECT_TRUE(dlg->IsFirstTry());
}

// The dialog left open names the columns the grid made itself; binding or opening the data again
// makes them anew, and the next search looks in the new column of the caption chosen.
TEST_F(FindDialog, AColumnChosenBeforeTheGridMadeItsColumnsAnewIsSearchedByItsCaption)
{
    // csDefault means the grid made its columns itself, so each route below makes it rebuild them.
    ASSERT_EQ(grid->Columns()->State(), csDefault);
    TDataSource* first = grid->DataSource();
    auto* second = Create<TDataSource>(form.get());
    second->SetDataSet(table);
    const struct {
        const char* What;
        std::function<void()> Run;
    } routes[] = {
        {"the table closed and opened",
         [&] {
             table->Close();
             table->Open();
         }},
        {"another source of the table", [&] { grid->SetDataSource(grid->DataSource() == first ? second : first); }},
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.What);
        table->First();
        // "гамма" is the Name of record 4.
        TDBGridEhFindDlg* dlg = OpenDialog(QStringLiteral("гамма"));
        dlg->cbFindIn->SetItemIndex(dlg->cbFindIn->Items()->IndexOf(QStringLiteral("Name")));
        route.Run();
        // Pending events are processed so the grid can rebuild its columns before the search.
        WaitEvents(20);
        dlg->bFindClick(dlg->bFind);
        EXPECT_EQ(Code(), 4);
        EXPECT_EQ(dlg->cbFindIn->Text(), QStringLiteral("Name"));
        CloseDialog(dlg);
    }
}

TEST_F(FindDialog, EscClosesTheDialogThatIsNotModal)
{
    TDBGridEhFindDlg* dlg = OpenDialog();
    ASSERT_TRUE(dlg->Visible());
    // The press closes the window that has the focus; the release has nowhere to go.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    // Only the key press is delivered, straight to the focused widget.
    QApplication::sendEvent(Focus(), &esc);
    WaitEvents(50);
    EXPECT_FALSE(dlg->Visible());
}

}  // namespace
