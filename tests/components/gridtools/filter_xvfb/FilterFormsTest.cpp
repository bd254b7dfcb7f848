// The filter drop-down form under a title and the condition dialog, on a real X server.
#include "FilterOnXServer.h"
#include "platform/winapi/WinUser.h"
#include "support/DialogScript.h"
#include "support/StringsText.h"

#include "components/editors/DBCtrlsEh.h"
#include "platform/vcl/StdCtrls.h"

using namespace testsupport;

namespace {

// Fixture for every test below: a shown grid over an integer Code, a string Name and a float Sum
// column, with five records and the column filters placed in the titles, so each test opens
// drop-downs and dialogs on the same five rows.
class FilterForms : public FilterGridOnXServer {
protected:
    void SetUp() override
    {
        // These tests drive real windows, so with no display server the whole test is skipped
        // instead of failing on the first window.
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeFilterGrid({{QStringLiteral("Code"), ftInteger}, {QStringLiteral("Name"), ftString, 20}, {QStringLiteral("Sum"), ftFloat}},
                       500, 260, [this] {
                           // Three names begin with "Ив" in differing case, so the search "ив"
                           // below keeps exactly those three, ИВАШОВ included.
                           const QStringList names{QStringLiteral("Петров"), QStringLiteral("Иванов"),
                                                   QStringLiteral("Иваненко"), QStringLiteral("ИВАШОВ"),
                                                   QStringLiteral("Сидоров")};
                           // Record i gets Code i+1 and Sum 10*(i+1), except the fifth (Сидоров),
                           // whose Sum is Null: Петров has 10, Иванов 20, Иваненко 30, ИВАШОВ 40.
                           // The Sum tests below depend on these numbers.
                           for (int i = 0; i < names.size(); ++i)
                               table->AppendRecord({Variant(i + 1), Variant(names[i]),
                                                    i == 4 ? Variant::Null() : Variant(10.0 * (i + 1))});
                       });
        // Puts the filter in the column titles, which is where the title drop-down the tests open
        // lives.
        grid->STFilter()->SetLocation(stflInTitleFilterEh);
        Show();
    }

    // Reads back each list item's display text in list order, including the select-all item at
    // index 0, so the tests compare what the user sees.
    QStringList Rows(TDBGridFilterDropDownForm* F)
    {
        QStringList rows;
        for (int i = 0; i < F->FilterList()->Items()->Count(); ++i) {
            QString text;
            F->FilterList()->GetItemDisplayText(i, text);
            rows << text;
        }
        return rows;
    }
};

// The list is sorted, with select-all first. ListValuesCheckingState has one entry per value
// without select-all, in list order: Иваненко, Иванов, ИВАШОВ, Петров, Сидоров.
TEST_F(FilterForms, SearchNarrowsTheRowsAndSelectAllTicksOnlyThose)
{
    TDBGridFilterDropDownForm* f = OpenTitleDropDown(QStringLiteral("Name"));
    ASSERT_TRUE(f->Showing());
    EXPECT_EQ(Rows(f), QStringList({"(Выбрать все элементы)", "Иваненко", "Иванов", "ИВАШОВ", "Петров", "Сидоров"}));
    f->SearchEdit()->SetText(QStringLiteral("ив"));
    EXPECT_EQ(Rows(f), QStringList({"(Выбрать все элементы)", "Иваненко", "Иванов", "ИВАШОВ"}));
    // Row 0 is select-all; with the search active it ticks only the three rows shown.
    ClickListRow(f->FilterList(), 0);
    EXPECT_EQ(f->SelectAllState(), cbChecked);
    f->SearchEdit()->SetText(QString());
    // Once the search is cleared, three of the five values are ticked, so select-all is neither
    // checked nor unchecked but grayed.
    EXPECT_EQ(f->SelectAllState(), cbGrayed);
    EXPECT_EQ(f->ListValuesCheckingState(), (std::vector<bool>{true, true, true, false, false}));
    f->bOk->Click();
    // Lets the form close and the filter apply before the checks.
    WaitEvents(30);
    EXPECT_FALSE(f->Showing());
    EXPECT_EQ(Column(QStringLiteral("Name"))->STFilter()->ExpressionStr(), "in ('Иваненко','Иванов','ИВАШОВ')");
    // Names come back in record order (Иванов, Иваненко, ИВАШОВ), not in the list's sorted order.
    EXPECT_EQ(Names(), QStringList({"Иванов", "Иваненко", "ИВАШОВ"}));
    // Opening again shows the ticks of the condition.
    f = OpenTitleDropDown(QStringLiteral("Name"));
    ASSERT_TRUE(f->Showing());
    EXPECT_EQ(f->ListValuesCheckingState(), (std::vector<bool>{true, true, true, false, false}));
}

TEST_F(FilterForms, TheSearchBoxsClearButtonShowsItsPictureAndClears)
{
    TDBGridFilterDropDownForm* f = OpenTitleDropDown(QStringLiteral("Name"));
    ASSERT_TRUE(f->Showing());
    TDBEditEh* search = f->SearchEdit();
    search->SetText(QStringLiteral("ив"));
    // Lets the events of the text change be handled before the clear button is inspected.
    WaitEvents(50);
    TEditButtonEh* clear = search->EditButtons()->Items(0);
    ASSERT_TRUE(clear->Enabled());
    TEditButtonControlEh* button = search->GetEditButtonControlByEditButton(clear);
    ASSERT_NE(button, nullptr);
    // The button's rectangle within the search box's window.
    const TPoint topLeft = search->ScreenToClient(button->ClientToScreen(TPoint(0, 0)));
    const TRect r(topLeft.X, topLeft.Y, topLeft.X + button->Width(), topLeft.Y + button->Height());
    const QImage shot = SettledShot(search->Widget(), QStringLiteral("filter-search-clear"), search->Height());
    int ink = 0;
    // The loops clamp the rectangle to the image so that no pixel outside the shot is read. Each
    // pixel's alpha is masked off before it is compared with black.
    for (int y = std::max(0, r.Top); y < std::min(shot.height(), r.Bottom); ++y)
        for (int x = std::max(0, r.Left); x < std::min(shot.width(), r.Right); ++x)
            ink += (shot.pixel(x, y) & 0xFFFFFF) == PixelOf(clBlack);
    // More than five black pixels inside the button counts as the picture being drawn.
    EXPECT_GT(ink, 5) << "the cancel picture is drawn on the button";
    const TPoint mid((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    // Pressed where the window system would deliver it: the innermost window under the point.
    QWidget* w = search->Widget();
    const QPoint g = w->mapToGlobal(QPoint(mid.X, mid.Y));
    // childAt finds the innermost child widget under the point and falls back to the box itself;
    // the local position is recomputed from the global one for that target.
    QWidget* target = w->childAt(QPoint(mid.X, mid.Y)) ? w->childAt(QPoint(mid.X, mid.Y)) : w;
    const QPointF local(target->mapFromGlobal(g));
    QMouseEvent press(QEvent::MouseButtonPress, local, QPointF(g), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    // The release carries no held buttons, so press plus release make one click.
    QMouseEvent release(QEvent::MouseButtonRelease, local, QPointF(g), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    WaitEvents(50);
    EXPECT_EQ(search->Text(), QString());
    // Six rows: select-all plus the five values.
    EXPECT_EQ(Rows(f).size(), 6) << "every value shows again";
}

// The shared form belongs to the application, which may free it before the process ends: the
// next request makes a new one instead of handing out the freed one.
TEST_F(FilterForms, AFreedDropDownFormIsMadeAnewOnTheNextRequest)
{
    // Frees the current shared form. The getter must then hand out one that is registered among
    // the application's components again.
    delete GetDBGridFilterDropDownForm();
    TDBGridFilterDropDownForm* again = GetDBGridFilterDropDownForm();
    bool owned = false;
    // A linear scan of the application's components for the new pointer.
    for (int i = 0; i < Application->ComponentCount(); ++i)
        owned = owned || Application->Components(i) == again;
    ASSERT_TRUE(owned);
}

TEST_F(FilterForms, OkWithNothingTickedClearsAndCancelChangesNothing)
{
    // Starts from an applied condition, so the drop-down opens with only Петров ticked.
    Column(QStringLiteral("Name"))->STFilter()->SetExpressionStr(QStringLiteral("= Петров"));
    grid->ApplyFilter();
    TDBGridFilterDropDownForm* f = OpenTitleDropDown(QStringLiteral("Name"));
    // Row 5 is Сидоров (0 is select-all, then Иваненко, Иванов, ИВАШОВ, Петров). Ticking it and
    // then cancelling must leave the condition as it was.
    ClickListRow(f->FilterList(), 5);
    f->bCancelClick(nullptr);
    WaitEvents(30);
    EXPECT_EQ(Column(QStringLiteral("Name"))->STFilter()->ExpressionStr(), "= Петров");
    f = OpenTitleDropDown(QStringLiteral("Name"));
    // Row 4 is Петров, the only ticked value; unticking it leaves nothing ticked.
    ClickListRow(f->FilterList(), 4);
    EXPECT_EQ(f->SelectAllState(), cbUnchecked);
    f->bOk->Click();
    WaitEvents(30);
    // OK with nothing ticked empties the condition, and all five records show again.
    EXPECT_EQ(Column(QStringLiteral("Name"))->STFilter()->ExpressionStr(), "");
    EXPECT_EQ(Names().size(), 5);
}

// Dragging over rows gives the range the opposite of the first row's tick.
TEST_F(FilterForms, ADragOverRowsSetsTheRange)
{
    TDBGridFilterDropDownForm* f = OpenTitleDropDown(QStringLiteral("Name"));
    // Row 2 is Иванов, the second value, so its tick is the only one set.
    ClickListRow(f->FilterList(), 2);
    ASSERT_EQ(f->ListValuesCheckingState(), (std::vector<bool>{false, true, false, false, false}));
    TCustomListboxEh* list = f->FilterList();
    // Maps a list row to the centre of its first cell, in the list widget's coordinates.
    const auto at = [list](int Row) {
        const TRect r = list->CellRectEx(0, Row);
        return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    };
    QWidget* w = list->Widget();
    // Events go straight to the list widget. Moves carry NoButton as the button that changed but
    // keep LeftButton as held, as a real drag does.
    const auto send = [w](QEvent::Type T, QPoint P, Qt::MouseButton B, Qt::MouseButtons Bs) {
        QMouseEvent e(T, QPointF(P), w->mapToGlobal(QPointF(P)), B, Bs, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    // The drag starts on the ticked row 2 and ends on row 5, so rows 2 to 5 are all unticked.
    send(QEvent::MouseButtonPress, at(2), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, at(4), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, at(5), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at(5), Qt::LeftButton, Qt::NoButton);
    WaitEvents(30);
    EXPECT_EQ(f->ListValuesCheckingState(), (std::vector<bool>{false, false, false, false, false}));
    // The drag starts on the unticked row 1 and ends on row 3, so rows 1 to 3 are ticked:
    // Иваненко, Иванов, ИВАШОВ.
    send(QEvent::MouseButtonPress, at(1), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, at(3), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at(3), Qt::LeftButton, Qt::NoButton);
    WaitEvents(30);
    EXPECT_EQ(f->ListValuesCheckingState(), (std::vector<bool>{true, true, true, false, false}));
}

TEST_F(FilterForms, SortButtonClosesTheFormAndSetsTheMarker)
{
    // The condition is set but not applied; the sort click must leave its text alone.
    Column(QStringLiteral("Sum"))->STFilter()->SetExpressionStr(QStringLiteral("> 5"));
    TDBGridFilterDropDownForm* f = OpenTitleDropDown(QStringLiteral("Sum"));
    ASSERT_TRUE(f->Showing());
    // Clicks inside the second sort button of the form.
    LeftClick(f->FSortButton2->Widget(), QPoint(20, 5));
    WaitEvents(50);
    EXPECT_FALSE(f->Showing());
    EXPECT_EQ(Column(QStringLiteral("Sum"))->Title()->SortMarker(), smDownEh);
    EXPECT_EQ(Column(QStringLiteral("Sum"))->STFilter()->ExpressionStr(), "> 5");
}

// An empty value shows as "(Пустые)" and chooses the blanks: the empty text of a text column,
// Null of a number column.
TEST_F(FilterForms, AnEmptyValueShowsAsEmpties)
{
    // A sixth record with a Null Name and Sum 60. Name then has six values (five names plus the
    // blank), and Sum has six (10, 20, 30, 40, 60 and Сидоров's Null). With select-all, each list
    // has seven rows.
    table->AppendRecord({Variant(6), Variant::Null(), Variant(60.0)});
    const struct {
        const char* Column;
        const char* Text;
        const char* OnlyRow;   // the one row let through, when the blanks are Null
    } cases[] = {{"Name", "=''", nullptr}, {"Sum", "=Null", "Сидоров"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Column);
        TDBGridFilterDropDownForm* f = OpenTitleDropDown(QString::fromLatin1(c.Column));
        QStringList rows = Rows(f);
        ASSERT_EQ(rows.size(), 7);
        EXPECT_EQ(rows[1], "(Пустые)");
        // Row 1 is the "(Пустые)" row, directly after select-all.
        ClickListRow(f->FilterList(), 1);
        f->bOk->Click();
        WaitEvents(30);
        EXPECT_EQ(Column(QString::fromLatin1(c.Column))->STFilter()->ExpressionStr(), QString::fromLatin1(c.Text));
        if (c.OnlyRow) {
            EXPECT_EQ(Names(), QStringList({QString::fromUtf8(c.OnlyRow)}));
        }
        // The filter is cleared and applied, so the next case starts from all records.
        grid->ClearFilter();
        grid->ApplyFilter();
    }
}

// ---------------------------------------------------------------- the condition dialog

TDBGridEhSimpleFilterDialog* DialogOf(TDialogCall& Call) { return dynamic_cast<TDBGridEhSimpleFilterDialog*>(Call.Form); }

// Picks the operator by its dialog code and types the value. For example, code 11 with "ван"
// writes "~%ван%", and code 1 writes an equality.
void ChooseRow(TComboBox* Sign, TDBComboBoxEh* Value, int Code, const QString& Text)
{
    TDBGridEhSimpleFilterDialog::SelectCode(Sign, Code);
    Value->SetText(Text);
}

// Answers the dialog with OK after filling its first row; a second row is joined by Or, and
// without one the second row is left without an operator.
TDialogScript::TAnswer Fill(int Code, const QString& Text, int OrCode = 0, const QString& OrText = QString())
{
    // The answer captures by value, so it stays valid when the dialog is shown later by
    // ShowSimpleFilterDialog.
    return [=](TDialogCall& c) {
        TDBGridEhSimpleFilterDialog* d = DialogOf(c);
        ChooseRow(d->ComboBox1, d->DBComboBoxEh1, Code, Text);
        if (OrCode) {
            d->rbOr->SetChecked(true);
            ChooseRow(d->ComboBox2, d->DBComboBoxEh2, OrCode, OrText);
        } else {
            // Code 0 leaves the second row without an operator, so no second condition is written.
            TDBGridEhSimpleFilterDialog::SelectCode(d->ComboBox2, 0);
        }
        return mrOk;
    };
}

// A contains-row is written, then read back by showing the dialog again and cancelling.
TEST_F(FilterForms, TheDialogWritesAndReadsBackItsRows)
{
    TColumnEh* name = Column(QStringLiteral("Name"));
    TDialogScript script;
    script.Then([](TDialogCall& c) {
        TDBGridEhSimpleFilterDialog* d = DialogOf(c);
        EXPECT_EQ(d->Caption(), "Пользовательский фильтр");
        ChooseRow(d->ComboBox1, d->DBComboBoxEh1, 11, QStringLiteral("ван"));
        // The value combo of the Name column offers five items.
        EXPECT_EQ(d->DBComboBoxEh1->Items()->Count(), 5);
        return mrOk;
    });
    // ShowSimpleFilterDialog returns true when the script answers OK, and false on cancel.
    ASSERT_TRUE(ShowSimpleFilterDialog(name));
    EXPECT_EQ(name->STFilter()->ExpressionStr(), "~%ван%");
    // Shown again, the rows are what was chosen.
    script.Then([](TDialogCall& c) {
        TDBGridEhSimpleFilterDialog* d = DialogOf(c);
        EXPECT_EQ(d->ComboBox1->Items()->Strings(d->ComboBox1->ItemIndex()), "содержит");
        EXPECT_EQ(d->DBComboBoxEh1->Text(), "ван");
        EXPECT_EQ(TDBGridEhSimpleFilterDialog::SelectedCode(d->ComboBox2), 0);
        return mrCancel;
    });
    EXPECT_FALSE(ShowSimpleFilterDialog(name));
    EXPECT_EQ(name->STFilter()->ExpressionStr(), "~%ван%");
}

// On Sum, the dialog offers eleven operators and no pattern ones. Codes 3 and 5 write ">" and "<".
TEST_F(FilterForms, TheDialogJoinsTwoRowsWithOr)
{
    TColumnEh* sum = Column(QStringLiteral("Sum"));
    TDialogScript script;
    script.Then([](TDialogCall& c) {
        TDBGridEhSimpleFilterDialog* d = DialogOf(c);
        // A number column offers no pattern operators.
        EXPECT_EQ(d->ComboBox1->Items()->Count(), 11);
        EXPECT_EQ(d->ComboBox1->Items()->IndexOf(QStringLiteral("начинается с")), -1);
        ChooseRow(d->ComboBox1, d->DBComboBoxEh1, 3, QStringLiteral("40"));
        d->rbOr->SetChecked(true);
        ChooseRow(d->ComboBox2, d->DBComboBoxEh2, 5, QStringLiteral("15"));
        return mrOk;
    });
    ASSERT_TRUE(ShowSimpleFilterDialog(sum));
    // After the filter is applied, no record is above 40; Петров (10) is below 15, and so is
    // Сидоров's Null.
    EXPECT_EQ(sum->STFilter()->ExpressionStr(), ">40 OR <15");
    grid->ApplyFilter();
    // In the datasets' filter language Null sorts before every number.
    EXPECT_EQ(Names(), QStringList({"Петров", "Сидоров"}));
}

// The pattern of a value is made before it is quoted: quotes stay single inside, "%" inside.
TEST_F(FilterForms, PatternsOfQuotedValuesReadBackAsTyped)
{
    // Each case gives an operator code, the typed value, the expected condition text, and the
    // operand that text reads back to. For example, code 11 with " О'Б" is written with the inner
    // quote doubled, yet reads back to "% О'Б%".
    TColumnEh* name = Column(QStringLiteral("Name"));
    const struct {
        int Code;
        const char* Value;
        const char* Text;
        const char* Operand;
    } cases[] = {{11, " О'Б", "~'% О''Б%'", "% О'Б%"},
                 {7, "(x)", "~'(x)%'", "(x)%"},
                 {1, "'q", "='''q'", "'q"},
                 {13, "a_b", "~a_b", "a_b"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Value);
        TDialogScript script;
        script.Then(Fill(k.Code, QString::fromUtf8(k.Value)));
        ASSERT_TRUE(ShowSimpleFilterDialog(name));
        EXPECT_EQ(name->STFilter()->ExpressionStr(), QString::fromUtf8(k.Text));
        EXPECT_EQ(VarToStr(name->STFilter()->Expression().Operand1), QString::fromUtf8(k.Operand));
    }
}

// A typed value is a value, never grammar: whatever the operator, the condition holds the value
// as typed, the dialog shows it again as typed, and OK on an untouched dialog keeps the text.
TEST_F(FilterForms, TypedValuesReadBackAsTypedAndAnUntouchedDialogKeepsTheText)
{
    // Each case gives a column, an operator code, the typed value, the operator expected, and the
    // expected operand as ValueText shows it. Codes 15 and 16 take a list split on commas outside
    // quotes, shown as [a|b] with <Null> for a Null item.
    const struct {
        const char* Column;
        int Code;
        const char* Value;
        TSTFilterOperatorEh Op;
        const char* Operand;
    } cases[] = {
        {"Name", 1, " abc", foEqual, " abc"},
        {"Name", 1, "abc ", foEqual, "abc "},
        {"Name", 1, "'q", foEqual, "'q"},
        {"Name", 2, "it's", foNotEqual, "it's"},
        {"Name", 1, "made in china", foEqual, "made in china"},
        {"Name", 1, "black or white", foEqual, "black or white"},
        {"Name", 3, "x and", foGreaterThan, "x and"},
        {"Name", 1, "null", foEqual, "null"},
        {"Name", 2, "not me", foNotEqual, "not me"},
        {"Name", 1, "(x)", foEqual, "(x)"},
        {"Name", 1, "a,b", foEqual, "a,b"},
        {"Name", 7, " ab", foLike, " ab%"},
        {"Name", 8, "'q", foNotLike, "'q%"},
        {"Name", 9, "a_b", foLike, "%a_b"},
        {"Name", 11, "50%", foLike, "%50%%"},
        {"Name", 12, "x, y", foNotLike, "%x, y%"},
        {"Name", 11, "%", foLike, "%%%"},
        {"Name", 13, "a%b_", foLike, "a%b_"},
        {"Name", 14, "in or not", foNotLike, "in or not"},
        {"Name", 15, "a,'b,c', d", foIn, "[a|b,c| d]"},
        {"Name", 15, "in,or,(x),'it''s'", foIn, "[in|or|(x)|it's]"},
        {"Name", 16, "null,x ", foNotIn, "[null|x ]"},
        {"Sum", 1, "1,5", foEqual, "1,5"},
        {"Sum", 15, "'1,5',2,Null", foIn, "[1,5|2|<Null>]"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 «%3»").arg(QString::fromLatin1(k.Column)).arg(k.Code).arg(QString::fromUtf8(k.Value)).toStdString());
        TColumnEh* col = Column(QString::fromLatin1(k.Column));
        // Clearing first means each case's first dialog opens without rows left from the previous
        // case.
        col->STFilter()->Clear();
        const QString value = QString::fromUtf8(k.Value);
        TDialogScript script;
        script.Then(Fill(k.Code, value));
        // Checks the operator, the operand and that there is no second row (Relation is foNon).
        // The expression text is attached to each failure.
        const auto expectTyped = [&](const char* When) {
            const TSTFilterExpressionEh e = col->STFilter()->Expression();
            const std::string text = std::string(When) + ": " + col->STFilter()->ExpressionStr().toStdString();
            EXPECT_EQ(e.Operator1, k.Op) << text;
            EXPECT_EQ(ValueText(e.Operand1), QString::fromUtf8(k.Operand)) << text;
            EXPECT_EQ(e.Relation, foNon) << text;
        };
        ASSERT_TRUE(ShowSimpleFilterDialog(col));
        expectTyped("typed");
        // Shown again as typed (a list may come back quoted otherwise); a change of the join
        // alone makes the dialog write its rows anew.
        script.Then([&](TDialogCall& c) {
            TDBGridEhSimpleFilterDialog* d = DialogOf(c);
            EXPECT_EQ(TDBGridEhSimpleFilterDialog::SelectedCode(d->ComboBox1), k.Code);
            // Lists are not compared as text, since they may come back quoted.
            if (k.Op != foIn && k.Op != foNotIn) {
                EXPECT_EQ(d->DBComboBoxEh1->Text(), value);
            }
            // Flipping the join changes nothing in the condition itself, but it makes the dialog
            // write its rows again.
            d->rbOr->SetChecked(!d->rbOr->Checked());
            return mrOk;
        });
        ASSERT_TRUE(ShowSimpleFilterDialog(col));
        expectTyped("shown and written again");
        const QString written = col->STFilter()->ExpressionStr();
        // A bare OK on an untouched dialog must leave the text exactly as written.
        script.Then(mrOk);
        ASSERT_TRUE(ShowSimpleFilterDialog(col));
        EXPECT_EQ(col->STFilter()->ExpressionStr(), written);
    }
    // Texts typed by hand, opened and closed with OK, stay as they were.
    for (const char* text : {"=' abc'", "= abc", "~%abc%", "in (a, b)", "~' ab%'", "!~ %x", ">'b' OR <'a'"}) {
        SCOPED_TRACE(text);
        TColumnEh* name = Column(QStringLiteral("Name"));
        name->STFilter()->SetExpressionStr(QString::fromUtf8(text));
        // Each text goes through the dialog twice, so no drift shows up on a second pass either.
        for (int time = 0; time < 2; ++time) {
            TDialogScript script;
            script.Then(mrOk);
            ASSERT_TRUE(ShowSimpleFilterDialog(name));
            EXPECT_EQ(name->STFilter()->ExpressionStr(), QString::fromUtf8(text));
        }
    }
}

// Two rows whose values read back alone still read back as two rows when joined.
TEST_F(FilterForms, TwoTypedRowsReadBackAsTyped)
{
    TColumnEh* name = Column(QStringLiteral("Name"));
    TDialogScript script;
    // The first value contains "or" and the second "and", but the condition still splits into just
    // the two rows, joined by OR.
    script.Then(Fill(1, QStringLiteral("Tom or"), 11, QStringLiteral("and Jerry")));
    ASSERT_TRUE(ShowSimpleFilterDialog(name));
    const TSTFilterExpressionEh e = name->STFilter()->Expression();
    EXPECT_EQ(e.Operator1, foEqual);
    EXPECT_EQ(VarToStr(e.Operand1), "Tom or");
    EXPECT_EQ(e.Relation, foOR);
    EXPECT_EQ(e.Operator2, foLike);
    EXPECT_EQ(VarToStr(e.Operand2), "%and Jerry%");
}

// A value the column cannot take is reported and the dialog stays with the user's entries.
TEST_F(FilterForms, ARefusedValueKeepsTheDialogOpen)
{
    TColumnEh* sum = Column(QStringLiteral("Sum"));
    TDialogScript script;
    // "много" is no number, so writing ">" with it on Sum is refused.
    script.Then(Fill(3, QStringLiteral("много")));
    // The script's second answer goes to the error box, and the third to the dialog shown again
    // with the entries kept.
    script.Then(IDOK);   // the error box
    script.Then([](TDialogCall& c) {
        TDBGridEhSimpleFilterDialog* d = DialogOf(c);
        EXPECT_EQ(d->DBComboBoxEh1->Text(), "много");
        return mrCancel;
    });
    EXPECT_FALSE(ShowSimpleFilterDialog(sum));
    // Three calls: the dialog, the error box, and the dialog again. Cancelling that last one
    // leaves the condition empty.
    ASSERT_EQ(script.Calls.size(), 3u);
    EXPECT_NE(script.Calls[1].Form, script.Calls[0].Form) << "the error shows in a box of its own";
    EXPECT_EQ(sum->STFilter()->ExpressionStr(), "");
}

}  // namespace
