// The drop-downs of the axis grid's in-place editor driven through window events: pick lists
// (with and without keys), the calendar of a date-time field, the calculator, drop-down forms
// with their write-back and close notice, and the list of recently used texts; each closed
// with and without taking its value, on an in-memory table and on an ADO query.
#include "support/AppEnvironment.h"
#include "support/AxisGridFixtures.h"
#include "support/DialogScript.h"

#include "components/editors/DBCtrlsEh.h"

#include "components/axisgrid/DBAxisGridsEh_DropDowns.h"
#include "components/editors/CalculatorEh.h"
#include "components/editors/DBCtrlsEh_ButtonsBox.h"
#include "components/foundation/DropDownFormEh.h"
#include "components/foundation/core/DynVarsEh.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using testsupport::PumpGrid;

// A drop-down form that gives back what the test put in Returned (by name); Enter or Accept()
// closes it with OK. It keeps what it was given.
class TValuesFormEh : public TCustomDropDownFormEh {
    // The other half of this macro pair is DOV_PUBLISHED(TValuesFormEh), which follows the
    // anonymous namespace.
    DOV_PERSISTENT(TValuesFormEh, TCustomDropDownFormEh)
public:
    explicit TValuesFormEh(TComponent* AOwner) : TCustomDropDownFormEh(AOwner) {}
    // Name and value pairs from the latest InitForm, in DynParams order. They are cleared on every
    // opening, so they never mix two openings.
    std::vector<std::pair<QString, Variant>> Given;
    // Set by the test before the form closes. ReturnParams turns each pair into a DynVar, in this
    // order, and the grid writes back only what is found here.
    std::vector<std::pair<QString, Variant>> Returned;
    // Read after the base InitForm has run, so a test can check the read-only state the grid
    // handed to the form.
    bool GivenReadOnly = false;
    // Counts InitForm calls across the whole fixture. Tests use it to tell whether a press opened
    // the form again, or whether a replacement form was opened instead of this one.
    int Opened = 0;

    // The base InitForm runs first, so the values recorded below are the ones the form holds after
    // its own setup.
    void InitForm(TWinControl* Host, TDynVarsEh* DynParams) override
    {
        TCustomDropDownFormEh::InitForm(Host, DynParams);
        ++Opened;
        GivenReadOnly = GetReadOnly();
        Given.clear();
        // DynParams may be null. The loop then records nothing and Given stays empty, which tests
        // that assert a non-empty Given would catch.
        for (int i = 0; DynParams && i < DynParams->Count(); ++i)
            Given.emplace_back(DynParams->GetItem(i)->Name(), DynParams->GetItem(i)->Value());
    }
    void ReturnParams(TWinControl* Host, TDynVarsEh* DynParams) override
    {
        // Clearing first means nothing the grid passed in is echoed back. With pspRecordValuesEh
        // and Returned holding only Code, for example, no Note variable exists on return.
        DynParams->Clear();
        for (const auto& [name, value] : Returned)
            DynParams->CreateDynVar(name, value);
        // The base ReturnParams runs only after the list is filled, so it sees the values from
        // Returned.
        TCustomDropDownFormEh::ReturnParams(Host, DynParams);
    }
    // The modal result is set before Close, so the close is seen as OK; Cancel below does the same
    // with mrCancel.
    void Accept()
    {
        SetModalResult(mrOk);
        Close();
    }
    void Cancel()
    {
        SetModalResult(mrCancel);
        Close();
    }
};

}  // namespace

// Sits outside the anonymous namespace, next to the fixtures' own macro.
DOV_PUBLISHED(TValuesFormEh) {}
AXIS_GRID_FIXTURES_PUBLISHED

namespace {

// Sends move, press and release to the same client point through Perform, so each is handled
// before the call returns. The move comes first so the control knows where the mouse is before the
// press. MAKELPARAM packs X into the low word and Y into the high word, each cut to 16 bits by
// WORD: a negative coordinate such as -30 travels as its low 16 bits.
void MouseClick(TWinControl* W, TPoint P)
{
    W->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(WORD(P.X), WORD(P.Y)));
    W->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(P.X), WORD(P.Y)));
    W->Perform(WM_LBUTTONUP, 0, MAKELPARAM(WORD(P.X), WORD(P.Y)));
}

// Sends the key press and its release straight to the control's widget with
// QApplication::sendEvent, so delivery is synchronous and does not depend on which widget has the
// focus. Text carries the typed character for keys that enter something, such as "/" or "0" for
// the calculator; other keys leave it empty.
void SendKey(TWinControl* W, int QtKey, Qt::KeyboardModifiers Mods = Qt::NoModifier, const QString& Text = QString())
{
    QKeyEvent press(QEvent::KeyPress, QtKey, Mods, Text);
    QApplication::sendEvent(W->Widget(), &press);
    QKeyEvent release(QEvent::KeyRelease, QtKey, Mods, Text);
    QApplication::sendEvent(W->Widget(), &release);
}

// True only for double, integer and currency variants; anything else, null or a string included,
// counts as no number. The calculator test uses it to see that a division by zero left no number
// to write.
bool IsNumberVariantForTest(const Variant& V)
{
    return V.VarType() == varDouble || V.VarType() == varInteger || V.VarType() == varCurrency;
}

// Rows with a date-time and a note, in an in-memory table or (parameter True) in a table of an
// embedded SQLite catalog read through an ADO query:
//   Code  Name     Sum    Kind  Stamp               Note
//   1     Альфа    10.5   A     11.12.2026 14:30    (null)
//   2     Бета     20     B     (null)              (null)
//   3     Гамма    (null) A     (null)              (null)
class DropDownGrid : public testsupport::AxisGridOnForm, public ::testing::WithParamInterface<bool> {
public:
    // Created with the fixture and destroyed with it.
    testsupport::TDialogScript dialogs;   // an error box nobody expects fails the test
    // Its path becomes the Data Source of the ADO connection, so each fixture instance gets its
    // own catalog directory. QTemporaryDir deletes the directory when the fixture is destroyed.
    QTemporaryDir dir;
    // Either the memory table or the ADO query, depending on the test parameter. Field() and every
    // test reach the values only through this pointer.
    TDataSet* table = nullptr;
    // The bars for the fields of the same names, created by SetUp in this order: Name, Sum, Kind,
    // Stamp, Note.
    TAxisBarEh* name = nullptr;
    TAxisBarEh* sum = nullptr;
    TAxisBarEh* kind = nullptr;
    TAxisBarEh* stamp = nullptr;
    TAxisBarEh* note = nullptr;

    // Neither data source fills Stamp when it is opened, so SetUp writes it afterwards. Record 1
    // gets 11.12.2026 14:30 and records 2 and 3 stay null, in both regimes alike.
    void SetUp() override
    {
        AxisGridOnForm::SetUp();
        form->SetBounds(0, 0, 700, 300);
        grid->SetBounds(5, 5, 680, 280);
        form->Show();
        // The parameter picks the data source: false is the memory table and true is the ADO
        // query. The instances are named MemTable and AdoQuery.
        if (GetParam())
            OpenQuery();
        else
            OpenTable();
        table->First();
        table->Edit();
        // A TDateTime counts days in its whole part and time of day in its fraction; 14:30 adds
        // 14.5/24, about 0.604 of a day.
        Field(QStringLiteral("Stamp"))->SetValue(Variant::FromDate(EncodeDate(2026, 12, 11) + EncodeTime(14, 30, 0, 0)));
        table->Post();
        // Returns to record 1 after the post, so the grid is bound with the first record current.
        table->First();
        Bind(table);
        name = AddBar(QStringLiteral("Name"));
        sum = AddBar(QStringLiteral("Sum"));
        kind = AddBar(QStringLiteral("Kind"));
        stamp = AddBar(QStringLiteral("Stamp"));
        note = AddBar(QStringLiteral("Note"));
        // The options are copied, changed and set back as a whole. goEditingEh is what lets
        // ShowEditor put an in-place editor on a cell.
        TGridOptionsEh o = grid->Options();
        o.Include(goEditingEh);
        grid->SetOptions(o);
    }

    // Defines the six fields, creates the data set and appends three rows. Stamp and Note are left
    // null here.
    void OpenTable()
    {
        auto* mt = Create<TMemTableEh>(form.get());
        mt->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
        mt->FieldDefs()->Add(QStringLiteral("Name"), ftString, 20);
        mt->FieldDefs()->Add(QStringLiteral("Sum"), ftFloat);
        mt->FieldDefs()->Add(QStringLiteral("Kind"), ftString, 5);
        mt->FieldDefs()->Add(QStringLiteral("Stamp"), ftDateTime);
        mt->FieldDefs()->Add(QStringLiteral("Note"), ftString, 40);
        mt->CreateDataSet();
        table = mt;
        // Sum is a Variant so that the third row can carry a null.
        const struct {
            int code;
            const char16_t* name;
            Variant sum;
            const char16_t* kind;
        } rows[] = {{1, u"Альфа", Variant(10.5), u"A"}, {2, u"Бета", Variant(20.0), u"B"},
                    {3, u"Гамма", Variant::Null(), u"A"}};
        for (const auto& r : rows) {
            table->Append();
            Field(QStringLiteral("Code"))->SetAsInteger(r.code);
            // The u"" literals are UTF-16, so fromUtf16 reads the Cyrillic names without a text
            // codec.
            Field(QStringLiteral("Name"))->SetAsString(QString::fromUtf16(r.name));
            Field(QStringLiteral("Sum"))->SetValue(r.sum);
            Field(QStringLiteral("Kind"))->SetAsString(QString::fromUtf16(r.kind));
            table->Post();
        }
    }

    // Opens the connection, creates and fills dd_t, then opens the query over it. Record order
    // matches the memory table because the query sorts by Code.
    void OpenQuery()
    {
        auto* conn = Create<TADOConnection>(form.get());
        // With the login prompt off, Open shows no login dialog that the dialog script would fail
        // the test on.
        conn->SetLoginPrompt(false);
        // The Data Source comes from the temporary directory, so no two fixture instances share a
        // catalog.
        conn->SetConnectionString(
            QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog=dropdowns;Data Source=%1;Create Catalog=True")
                .arg(dir.path()));
        conn->Open();
        conn->Execute(QStringLiteral("CREATE TABLE dd_t(Code int PRIMARY KEY, Name varchar(20), Sum float, "
                                     "Kind varchar(5), Stamp datetime, Note varchar(40))"));
        // The N'' prefix makes the Cyrillic names Unicode literals in SQL; the Kind codes are
        // plain ASCII.
        conn->Execute(QStringLiteral("INSERT INTO dd_t(Code, Name, Sum, Kind) VALUES (1, N'Альфа', 10.5, 'A')"));
        conn->Execute(QStringLiteral("INSERT INTO dd_t(Code, Name, Sum, Kind) VALUES (2, N'Бета', 20, 'B')"));
        conn->Execute(QStringLiteral("INSERT INTO dd_t(Code, Name, Sum, Kind) VALUES (3, N'Гамма', NULL, 'A')"));
        auto* query = Create<TADOQuery>(form.get());
        query->SetConnection(conn);
        query->SQL()->Add(QStringLiteral("SELECT Code, Name, Sum, Kind, Stamp, Note FROM dd_t ORDER BY Code"));
        query->Open();
        table = query;
    }

    // Adds a bar at the end of the grid's bars, bound to the field by its name.
    TAxisBarEh* AddBar(const QString& field)
    {
        TAxisBarEh* bar = grid->AxisBars()->Add();
        bar->SetFieldName(field);
        return bar;
    }

    // FieldByName on whichever data set is open, so the value returned is the current record's
    // value.
    TField* Field(const QString& n) { return table->FieldByName(n); }

    // The editor shown on the bar's cell of the current record, with the focus.
    TDBAxisGridInplaceEdit* EditorOn(TAxisBarEh* bar)
    {
        // The bar's column is selected first so that the editor opens on that cell. The grid takes
        // the focus before editor mode is switched on.
        grid->SetSelectedIndex(bar->Index());
        grid->SetFocus();
        grid->SetEditorMode(true);
        grid->ShowEditor();
        // Lets queued work run before the editor is looked up.
        PumpGrid();
        // The cast gives null when the grid has no editor or one of another class. Callers assert
        // on that.
        auto* editor = dynamic_cast<TDBAxisGridInplaceEdit*>(grid->InplaceEditor());
        if (editor)
            editor->UpdateContents();
        return editor;
    }

    // Reads the first line of the editor's button box, or gives null when the box is empty. Tests
    // treat it as the drop-down button: they check AlwaysDown on it and pass it to
    // ShowDropDownForm.
    TEditButtonControlEh* MainButton(TDBAxisGridInplaceEdit* editor)
    {
        return editor->ButtonsBox()->ButtonsCount() > 0 ? editor->ButtonsBox()->BtnCtlLine(0).EditButtonControl
                                                        : nullptr;
    }

    // Press and Release are the two halves of a click, kept apart so a test can move the mouse
    // between them, for example to drag out of the list before the release.
    void Press(TWinControl* W, TPoint P)
    {
        W->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(P.X), WORD(P.Y)));
    }
    void Release(TWinControl* W, TPoint P) { W->Perform(WM_LBUTTONUP, 0, MAKELPARAM(WORD(P.X), WORD(P.Y))); }
};

// ============================================================================================
// Pick lists
// ============================================================================================

TEST_P(DropDownGrid, PickListOffersOnlyItemsThatHaveAKeyAndIsAsHighAsItsRows)
{
    // Ten items but only four keys. The list must offer just the four items that have a key, the
    // ones with keys A to D.
    kind->PickList()->SetText(QStringLiteral("Аванс\nБезнал\nВзаимозачёт\nГарантия\nДолг\nЕщё\nЖ\nЗ\nИ\nК"));
    kind->KeyList()->SetText(QStringLiteral("A\nB\nC\nD"));
    // Record 1 is current, so the cell holds Kind "A".
    TDBAxisGridInplaceEdit* editor = EditorOn(kind);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->EditStyle(), esPickList);
    editor->DropDown();
    TPopupListboxEh* list = editor->PickList();
    ASSERT_TRUE(list && list->Visible());
    EXPECT_TRUE(editor->ListVisible());
    EXPECT_EQ(list->Items()->Count(), 4);
    // Four items are fewer than the list's rows, so it shrinks to exactly four item heights plus
    // its border.
    EXPECT_EQ(list->Height(), 4 * list->ItemHeight() + list->GetBorderSize());
    EXPECT_GE(list->Width(), editor->Width());
    // The text "A" is the key of the first item, which is the one shown and chosen.
    TEditButtonControlEh* button = MainButton(editor);
    ASSERT_NE(button, nullptr);
    // The button stays drawn down while the list is open; CloseUp(false) must clear that as well
    // as close the list.
    EXPECT_TRUE(button->AlwaysDown());
    editor->CloseUp(false);
    EXPECT_FALSE(list->Visible());
    EXPECT_FALSE(button->AlwaysDown());
    EXPECT_FALSE(editor->DroppedDown());
}

// A click on an item takes it when the release lies inside the list; a release outside or the
// keyboard's Escape leaves the cell as it was.
TEST_P(DropDownGrid, PickListClosesWithAndWithoutTakingTheItem)
{
    struct Case {
        const char* how;
        bool accepted;
    } cases[] = {{"click on the item", true}, {"release outside", false}, {"escape", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        table->First();
        name->PickList()->SetText(QStringLiteral("Альфа\nБета\nГамма\nДельта"));
        TDBAxisGridInplaceEdit* editor = EditorOn(name);
        ASSERT_NE(editor, nullptr);
        editor->DropDown();
        TPopupListboxEh* list = editor->PickList();
        ASSERT_TRUE(list && list->Visible());
        EXPECT_EQ(list->ItemIndex(), 0);   // "Альфа", the cell's text
        // A point halfway down the fourth item, index 3 ("Дельта"). With 16-pixel items, for
        // example, y is 3*16+8 = 56.
        const TPoint onDelta(10, list->ItemHeight() * 3 + list->ItemHeight() / 2);
        // how is a const char*, so it is wrapped in std::string to compare the text rather than
        // the pointer.
        if (std::string(c.how) == "click on the item") {
            MouseClick(list, onDelta);
        } else if (std::string(c.how) == "release outside") {
            list->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(WORD(onDelta.X), WORD(onDelta.Y)));
            Press(list, onDelta);
            // The drag ends 30 pixels above the list, outside it. The negative y is sent as its
            // low 16 bits.
            list->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(WORD(onDelta.X), WORD(-30)));
            Release(list, TPoint(onDelta.X, -30));
            // If the release outside left the list open, Escape closes it, so the later checks
            // still see a closed list and an untouched Альфа.
            if (list->Visible())
                SendKey(editor, Qt::Key_Escape);
        } else {
            list->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(WORD(onDelta.X), WORD(onDelta.Y)));
            // The mouse rests on Дельта, but Escape must still take nothing.
            SendKey(editor, Qt::Key_Escape);
        }
        PumpGrid();
        EXPECT_FALSE(list->Visible());
        EXPECT_FALSE(editor->ListVisible());
        if (c.accepted) {
            EXPECT_EQ(editor->Text(), QStringLiteral("Дельта"));
            EXPECT_EQ(grid->EditText(), QStringLiteral("Дельта"));
            EXPECT_EQ(Field(QStringLiteral("Name"))->AsString(), QStringLiteral("Дельта"));
        } else {
            EXPECT_EQ(editor->Text(), QStringLiteral("Альфа"));
            EXPECT_EQ(Field(QStringLiteral("Name"))->AsString(), QStringLiteral("Альфа"));
        }
        // An edit left open by a case is cancelled. The next case then starts in dsBrowse with
        // record 1's Name back to its stored value.
        if (table->State() != dsBrowse)
            table->Cancel();
        // Hiding the editor makes the next EditorOn show it afresh.
        grid->HideEditor();
    }
}

TEST_P(DropDownGrid, KeyAndPickListWritesTheKeyOfTheChosenItem)
{
    kind->PickList()->SetText(QStringLiteral("Аванс\nБезнал\nВзаимозачёт"));
    kind->KeyList()->SetText(QStringLiteral("A\nB\nC"));
    TDBAxisGridInplaceEdit* editor = EditorOn(kind);
    ASSERT_NE(editor, nullptr);
    editor->DropDown();
    TPopupListboxEh* list = editor->PickList();
    ASSERT_TRUE(list && list->Visible());
    // Two pixels into the third item, Взаимозачёт, whose key is C. The editor shows the item's
    // text while the field gets its key.
    MouseClick(list, TPoint(10, list->ItemHeight() * 2 + 2));
    EXPECT_EQ(editor->Text(), QStringLiteral("Взаимозачёт"));
    EXPECT_EQ(Field(QStringLiteral("Kind"))->AsString(), QStringLiteral("C"));
}

// The size the user gives the list with its grip opens it next time: rows are the whole items
// that fit in its client height.
TEST_P(DropDownGrid, PickListResizedByItsGripKeepsTheNewRowsAndWidth)
{
    // Twelve items are more than the list shows, so it opens seven item heights high plus its
    // border.
    name->PickList()->SetText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"));
    TDBAxisGridInplaceEdit* editor = EditorOn(name);
    ASSERT_NE(editor, nullptr);
    editor->DropDown();
    TPopupListboxEh* list = editor->PickList();
    ASSERT_TRUE(list && list->Visible());
    EXPECT_EQ(list->Height(), 7 * list->ItemHeight() + list->GetBorderSize());
    EXPECT_FALSE(list->SizeGripResized());
    // What the grip does: the window is made larger.
    list->SetBounds(list->Left(), list->Top(), list->Width() + 40, list->Height() + list->ItemHeight() * 3 + 5);
    ASSERT_TRUE(list->SizeGripResized());
    const int expectedRows = list->ClientHeight() / list->ItemHeight();
    const int expectedWidth = list->Width();
    editor->CloseUp(false);
    // CloseUp stores the resized rows and width in the bar, so the next DropDown opens at that
    // size.
    EXPECT_EQ(int(name->DropDownRows()), expectedRows);
    EXPECT_EQ(name->DropDownWidth(), expectedWidth);
    editor->DropDown();
    EXPECT_EQ(list->Width(), expectedWidth);
    // The flag is cleared on the next opening, so only a new drag counts as a resize.
    EXPECT_FALSE(list->SizeGripResized());
    editor->CloseUp(false);
}

// ============================================================================================
// The calendar
// ============================================================================================

// The day is chosen with a click in the calendar; the time of day the field holds stays.
TEST_P(DropDownGrid, CalendarTakesTheClickedDayAndKeepsTheTimeOfDay)
{
    struct Case {
        int row;
        TDateTime expected;
    } cases[] = {
        {1, EncodeDate(2026, 12, 20) + EncodeTime(14, 30, 0, 0)},
        {2, EncodeDate(2026, 12, 20)},   // a field without value: midnight
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        table->First();
        // Moves from record 1 by row-1 steps: none for row 1, one for row 2.
        table->MoveBy(c.row - 1);
        TDBAxisGridInplaceEdit* editor = EditorOn(stamp);
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(IsCalendarEditStyle(editor->EditStyle()));
        editor->DropDown();
        TPopupMonthCalendarEh* cal = editor->PopupMonthCalendar();
        ASSERT_TRUE(cal && cal->Visible());
        // Row 1's calendar must open on the field's day. For the null row the calendar is first
        // moved to December 2026, so that the 20th is in the month it shows.
        if (c.row == 1)
            EXPECT_EQ(cal->Date(), EncodeDate(2026, 12, 11));
        else
            cal->SetDate(EncodeDate(2026, 12, 1));
        // DayRect gives the cell of the 20th in the shown month. An empty rect would mean that day
        // is not shown, and the click would miss.
        const TRect day = cal->DayRect(EncodeDate(2026, 12, 20));
        ASSERT_FALSE(IsRectEmpty(day));
        // Clicks at the centre of the day's cell, using integer midpoints.
        MouseClick(cal, TPoint((day.Left + day.Right) / 2, (day.Top + day.Bottom) / 2));
        PumpGrid();
        EXPECT_FALSE(cal->Visible());
        EXPECT_FALSE(editor->ListVisible());
        TField* f = Field(QStringLiteral("Stamp"));
        ASSERT_FALSE(f->IsNull());
        // TDateTime is a double, so it is compared with EXPECT_DOUBLE_EQ.
        EXPECT_DOUBLE_EQ(f->AsDateTime(), c.expected);
        // Posts the edit the click began, so the next case starts in browse.
        if (table->State() != dsBrowse)
            table->Post();
        grid->HideEditor();
    }
}

TEST_P(DropDownGrid, CalendarClosedWithEscapeChangesNothing)
{
    table->First();
    TDBAxisGridInplaceEdit* editor = EditorOn(stamp);
    ASSERT_NE(editor, nullptr);
    editor->DropDown();
    TPopupMonthCalendarEh* cal = editor->PopupMonthCalendar();
    ASSERT_TRUE(cal && cal->Visible());
    // SetDate only moves the calendar. Escape then closes it without taking, so the field keeps
    // 11.12.2026 14:30.
    cal->SetDate(EncodeDate(2027, 1, 5));
    SendKey(editor, Qt::Key_Escape);
    PumpGrid();
    EXPECT_FALSE(cal->Visible());
    EXPECT_DOUBLE_EQ(Field(QStringLiteral("Stamp"))->AsDateTime(), EncodeDate(2026, 12, 11) + EncodeTime(14, 30, 0, 0));
}

// ============================================================================================
// The calculator
// ============================================================================================

TEST_P(DropDownGrid, CalculatorWritesANumberAndNothingElse)
{
    // cbsDropDown gives the Sum editor a drop-down style. The cast below checks that what opens is
    // a TPopupCalculatorEh.
    sum->SetButtonStyle(cbsDropDown);
    table->First();
    TDBAxisGridInplaceEdit* editor = EditorOn(sum);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(IsDropDownEditStyle(editor->EditStyle()));
    editor->DropDown();
    auto* calc = dynamic_cast<TPopupCalculatorEh*>(editor->ActiveList());
    ASSERT_TRUE(calc && calc->Visible());
    // The calculator opens on record 1's 10.5.
    EXPECT_DOUBLE_EQ(calc->GetValue().AsDouble(), 10.5);
    calc->SetValue(Variant(12.25));
    editor->CloseUp(true);
    EXPECT_FALSE(calc->Visible());
    EXPECT_DOUBLE_EQ(Field(QStringLiteral("Sum"))->AsFloat(), 12.25);

    // A division by zero leaves no number: the cell keeps what it had.
    editor->DropDown();
    ASSERT_TRUE(calc->Visible());
    // Typed while 12.25 is shown, these keys compute 12.25 / 0. Each key carries its character as
    // text.
    SendKey(calc, Qt::Key_Slash, Qt::NoModifier, QStringLiteral("/"));
    SendKey(calc, Qt::Key_0, Qt::NoModifier, QStringLiteral("0"));
    SendKey(calc, Qt::Key_Equal, Qt::NoModifier, QStringLiteral("="));
    // After the division the calculator holds no number variant, and CloseUp(true) must then leave
    // the field at 12.25.
    ASSERT_FALSE(IsNumberVariantForTest(calc->GetValue()));
    editor->CloseUp(true);
    EXPECT_DOUBLE_EQ(Field(QStringLiteral("Sum"))->AsFloat(), 12.25);

    // Closed without taking the value.
    editor->DropDown();
    // A value is set but the calculator closes without taking it, so the field keeps 12.25.
    calc->SetValue(Variant(99.0));
    editor->CloseUp(false);
    EXPECT_DOUBLE_EQ(Field(QStringLiteral("Sum"))->AsFloat(), 12.25);
}

// The caret leaves the cell while the calculator takes the keys and comes back however the
// calculator closes; a pick list keeps it. Opening and closing again must not pile hidings up.
TEST_P(DropDownGrid, CaretIsHiddenWhileTheCalculatorIsOpen)
{
    sum->SetButtonStyle(cbsDropDown);
    // Two items are enough to give Kind a pick list.
    kind->PickList()->SetText(QStringLiteral("A\nB"));
    struct Case {
        const char* what;
        bool calculator;
        bool escapeInList;
    } cases[] = {{"calculator, Alt+Down again", true, false},
                 {"calculator, Escape in it", true, true},
                 {"pick list, Alt+Down again", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        table->First();
        TDBAxisGridInplaceEdit* editor = EditorOn(c.calculator ? sum : kind);
        ASSERT_NE(editor, nullptr);
        // Two rounds show that each opening and closing leaves the hide count at 0. Without that,
        // the second round would count 2 rather than 1.
        for (int round = 0; round < 2; ++round) {
            // Two characters are selected before opening, so the calculator cases can check that
            // opening cleared the selection.
            editor->SetSelStart(0);
            editor->SetSelLength(2);
            // Alt+Down opens the list; a second Alt+Down, sent below, closes it again.
            SendKey(editor, Qt::Key_Down, Qt::AltModifier);
            PumpGrid();
            ASSERT_TRUE(editor->ListVisible());
            // Only the calculator hides the caret, once; a pick list leaves the count at 0.
            EXPECT_EQ(editor->CaretHideCount(), c.calculator ? 1 : 0);
            if (c.calculator) {
                EXPECT_EQ(editor->SelLength(), 0);
            }
            if (c.escapeInList) {
                // Escape goes to the open list itself, not to the editor.
                SendKey(editor->ActiveList(), Qt::Key_Escape);
            } else {
                SendKey(editor, Qt::Key_Down, Qt::AltModifier);
            }
            PumpGrid();
            EXPECT_FALSE(editor->ListVisible());
            EXPECT_EQ(editor->CaretHideCount(), 0);
        }
        if (table->State() != dsBrowse)
            table->Cancel();
        grid->HideEditor();
    }
}

// Refreshing the editor keeps its open list open, and a closing request made meanwhile does
// not close it; the lock is left as it was found.
TEST_P(DropDownGrid, RefreshingTheEditorKeepsAnOpenListOpen)
{
    name->PickList()->SetText(QStringLiteral("Альфа\nБета\nДельта"));
    table->First();
    TDBAxisGridInplaceEdit* editor = EditorOn(name);
    ASSERT_NE(editor, nullptr);
    // Opened with Alt+Down, as a user would open it.
    SendKey(editor, Qt::Key_Down, Qt::AltModifier);
    TPopupListboxEh* list = editor->PickList();
    ASSERT_TRUE(list && list->Visible());

    // Refreshing while the list is open must neither close it nor leave the lock set.
    grid->InvalidateEditor();
    EXPECT_TRUE(list->Visible());
    EXPECT_TRUE(editor->ListVisible());
    EXPECT_FALSE(editor->LockCloseList());

    // With the lock set, CloseUp(false) is ignored and the list stays visible.
    editor->SetLockCloseList(true);
    editor->CloseUp(false);
    EXPECT_TRUE(list->Visible());
    // A refresh during the lock keeps it set. The lock is then released so that the click below
    // can close the list.
    grid->InvalidateEditor();
    EXPECT_TRUE(editor->LockCloseList());
    editor->SetLockCloseList(false);

    // Closing afterwards still works and takes the item.
    MouseClick(list, TPoint(10, list->ItemHeight() + 2));
    EXPECT_FALSE(list->Visible());
    EXPECT_EQ(Field(QStringLiteral("Name"))->AsString(), QStringLiteral("Бета"));
}

// ============================================================================================
// Drop-down forms
// ============================================================================================

class DropDownFormGrid : public DropDownGrid {
public:
    // Created by SetUp and set as the Note bar's drop-down form. Tests fill Returned on it and
    // read what it was given.
    TValuesFormEh* ddForm = nullptr;
    void SetUp() override
    {
        DropDownGrid::SetUp();
        // Owned by the test form and sized before the Note bar takes it as its drop-down form.
        ddForm = Create<TValuesFormEh>(form.get());
        ddForm->SetBounds(0, 0, 200, 120);
        note->DropDownFormParams()->SetDropDownForm(ddForm);
    }
    // Opens the Note bar's form on record 1 with a null sender and the main button. Gives null
    // when no editor appeared. handled must come back true when the form was shown.
    TDBAxisGridInplaceEdit* OpenForm()
    {
        table->First();
        TDBAxisGridInplaceEdit* editor = EditorOn(note);
        if (!editor)
            return nullptr;
        bool handled = false;
        editor->ShowDropDownForm(nullptr, MainButton(editor), handled);
        EXPECT_TRUE(handled);
        return editor;
    }
};

// The form gets the bar's field under its name; what it returns under that name is written,
// not the first value it returns; a value it does not return leaves the field alone.
TEST_P(DropDownFormGrid, WriteBackTakesTheValueNamedAfterTheField)
{
    struct Case {
        TDropDownPassParamsEh pass;
        std::vector<std::pair<QString, Variant>> returned;
        QString expected;
    } cases[] = {
        {pspFieldValueEh, {{"Note", Variant(QStringLiteral("оплачено"))}}, QStringLiteral("оплачено")},
        {pspRecordValuesEh,
         {{"Code", Variant(77)}, {"Name", Variant(QStringLiteral("X"))}, {"Note", Variant(QStringLiteral("сверено"))}},
         QStringLiteral("сверено")},
        {pspRecordValuesEh, {{"Code", Variant(77)}}, QStringLiteral("было")},   // nothing under the field's name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.pass));
        // Note is set back to было before each case, so an earlier case's write cannot look like
        // this case's result.
        table->First();
        table->Edit();
        Field(QStringLiteral("Note"))->SetAsString(QStringLiteral("было"));
        table->Post();
        note->DropDownFormParams()->SetPassParams(c.pass);
        ddForm->Returned = c.returned;
        TDBAxisGridInplaceEdit* editor = OpenForm();
        ASSERT_NE(editor, nullptr);
        // Opened accumulates over the cases, so only "at least once" is checked.
        ASSERT_EQ(ddForm->Opened > 0, true);
        ASSERT_FALSE(ddForm->Given.empty());
        // In field-value mode the form gets just one pair, the Note field under its name.
        if (c.pass == pspFieldValueEh) {
            EXPECT_EQ(ddForm->Given.size(), 1u);
            EXPECT_EQ(ddForm->Given[0].first, QStringLiteral("Note"));
        }
        // While the form is open the main button is held down, and FixedDownButton is 0, the
        // position MainButton reads.
        EXPECT_TRUE(MainButton(editor)->AlwaysDown());
        EXPECT_EQ(editor->FixedDownButton(), 0);
        ddForm->Accept();
        PumpGrid();
        EXPECT_FALSE(MainButton(editor)->AlwaysDown());
        EXPECT_EQ(table->State(), dsBrowse);   // the edit it began, it posted
        EXPECT_EQ(Field(QStringLiteral("Note"))->AsString(), c.expected);
        // Case 2 returns Code 77, yet Code stays 1 because only the value named after the bar's
        // field is written.
        EXPECT_EQ(Field(QStringLiteral("Code"))->AsInteger(), 1);   // other values are not written
        grid->HideEditor();
    }
}

TEST_P(DropDownFormGrid, AssignBackFieldsSkipNamesTheFormDidNotReturn)
{
    note->DropDownFormParams()->SetPassParams(pspRecordValuesEh);
    // Both Name and Note are named for writing back, but the form returns only Note. Name must
    // keep Альфа rather than become null.
    note->DropDownFormParams()->SetAssignBackFieldNames(QStringLiteral("Name;Note"));
    ddForm->Returned = {{"Note", Variant(QStringLiteral("новое"))}};
    TDBAxisGridInplaceEdit* editor = OpenForm();
    ASSERT_NE(editor, nullptr);
    ddForm->Accept();
    PumpGrid();
    EXPECT_EQ(Field(QStringLiteral("Note"))->AsString(), QStringLiteral("новое"));
    EXPECT_EQ(Field(QStringLiteral("Name"))->AsString(), QStringLiteral("Альфа"));   // not nulled
}

TEST_P(DropDownFormGrid, ReadOnlyFieldAndCancelledFormWriteNothing)
{
    struct Case {
        bool readOnly;
        bool accept;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readOnly);
        // Set in every case, so the second case undoes the first one's read-only flag.
        Field(QStringLiteral("Note"))->SetReadOnly(c.readOnly);
        // Both cases return the same value, which either case would write if it wrote anything.
        ddForm->Returned = {{"Note", Variant(QStringLiteral("нельзя"))}};
        TDBAxisGridInplaceEdit* editor = OpenForm();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(ddForm->GivenReadOnly, c.readOnly);
        if (c.accept)
            ddForm->Accept();
        else
            ddForm->Cancel();
        PumpGrid();
        // Record 1's Note is null since SetUp, so AsString gives an empty string when nothing was
        // written.
        EXPECT_EQ(Field(QStringLiteral("Note"))->AsString(), QString());
        EXPECT_EQ(table->State(), dsBrowse);
        grid->HideEditor();
    }
}

// The press that closes the form reaches the button while the close notice still waits: it
// must not open the form again. Once the notice is handled the button opens it as usual.
TEST_P(DropDownFormGrid, ThePressThatClosedTheFormDoesNotReopenIt)
{
    TDBAxisGridInplaceEdit* editor = OpenForm();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(ddForm->Opened, 1);
    // Cancelling posts the close notice to the editor; PeekMessage with PM_NOREMOVE checks it is
    // queued and leaves it there.
    ddForm->Cancel();
    TMsg msg{};
    ASSERT_TRUE(PeekMessage(msg, editor->Handle(), WM_AXISGRIDFORMCLOSED_EH, WM_AXISGRIDFORMCLOSED_EH, PM_NOREMOVE));
    // The notice carries the editor's handle in wParam and the Note bar's pointer in lParam.
    EXPECT_EQ(msg.wParam, WPARAM(editor->Handle()));
    EXPECT_EQ(msg.lParam, LPARAM(note));
    bool handled = false;
    // While the notice is still queued, the button's call counts as handled but does not open the
    // form again, so Opened stays 1.
    editor->ShowDropDownForm(nullptr, MainButton(editor), handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(ddForm->Opened, 1);
    // After PumpGrid the same call opens the form again, and Opened reaches 2.
    PumpGrid();
    handled = false;
    editor->ShowDropDownForm(nullptr, MainButton(editor), handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(ddForm->Opened, 2);
    // The second opening is closed too, so the fixture does not end with the form open.
    ddForm->Cancel();
    PumpGrid();
}

// The close notice is a message of its own, apart from the other private messages the
// library posts or sends.
TEST(DropDownNotice, HasANumberNoOtherPrivateMessageUses)
{
    // WM_USER is in the list as well, so the notice is not the bare base value either.
    const UINT others[] = {WM_USER, WM_SIZEGRIPNOTIFY_EH, TPopupMonthCalendarEh::WM_CLOSEUP_ON_FOCUS_LOST,
                           CM_EDITIMAGECHANGEDEH, WM_DEFERREDLAYOUT_EH};
    for (UINT m : others)
        EXPECT_NE(WM_AXISGRIDFORMCLOSED_EH, m);
}

TEST_P(DropDownFormGrid, OpenEventMayReplaceTheFormAndCloseEventHearsTheOutcome)
{
    // A second form that the open event puts in place of ddForm.
    auto* other = Create<TValuesFormEh>(form.get());
    other->SetBounds(0, 0, 150, 100);
    std::vector<bool> closes;
    // Checks that the event gets this grid and the Note bar, with a null button, then swaps in the
    // other form.
    note->OnOpenDropDownForm = [&](TCustomDBAxisGridEh* g, TAxisBarEh* bar, TEditButtonEh* button, TCustomForm*& f,
                                   TDynVarsEh*) {
        EXPECT_EQ(g, grid);
        EXPECT_EQ(bar, note);
        EXPECT_EQ(button, nullptr);
        f = other;
    };
    // Records each close's accept flag and checks that the form it reports is the replacement.
    note->OnCloseDropDownForm = [&](TCustomDBAxisGridEh*, TAxisBarEh*, TEditButtonEh*, bool accept, TCustomForm* f,
                                    TDynVarsEh*) {
        EXPECT_EQ(f, other);
        closes.push_back(accept);
    };
    other->Returned = {{"Note", Variant(QStringLiteral("из другой формы"))}};
    TDBAxisGridInplaceEdit* editor = OpenForm();
    ASSERT_NE(editor, nullptr);
    // ddForm is never opened, only the replacement is. One close, accepted, must be heard, and the
    // replacement's value must be written.
    EXPECT_EQ(ddForm->Opened, 0);
    EXPECT_EQ(other->Opened, 1);
    other->Accept();
    PumpGrid();
    EXPECT_EQ(closes, std::vector<bool>{true});
    EXPECT_EQ(Field(QStringLiteral("Note"))->AsString(), QStringLiteral("из другой формы"));
}

TEST_P(DropDownFormGrid, UnregisteredFormClassIsAnErrorAndAFormWithoutTheInterfaceIsNotShown)
{
    // With no form object set, the class name is what the bar has to go by.
    note->DropDownFormParams()->SetDropDownForm(nullptr);
    note->DropDownFormParams()->SetDropDownFormClassName(QStringLiteral("TNoSuchFormEh"));
    table->First();
    TDBAxisGridInplaceEdit* editor = EditorOn(note);
    ASSERT_NE(editor, nullptr);
    bool handled = false;
    // The call must throw an exception with this message; reaching the next line means no error
    // was raised.
    try {
        editor->ShowDropDownForm(nullptr, MainButton(editor), handled);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Class 'TNoSuchFormEh' is not registered"));
    }
    // The exception leaves handled false.
    EXPECT_FALSE(handled);

    // A plain TForm, not a TCustomDropDownFormEh. The class name is cleared so that this form
    // object is used.
    auto* plain = Create<TForm>(form.get());
    note->DropDownFormParams()->SetDropDownFormClassName(QString());
    note->DropDownFormParams()->SetDropDownForm(plain);
    // Nothing is shown: handled stays false, the form stays hidden and the button is not held
    // down.
    editor->ShowDropDownForm(nullptr, MainButton(editor), handled);
    EXPECT_FALSE(handled);
    EXPECT_FALSE(plain->Visible());
    EXPECT_FALSE(MainButton(editor)->AlwaysDown());
}

// ============================================================================================
// The list of recently used texts
// ============================================================================================

class MRUGrid : public DropDownGrid {
public:
    void SetUp() override
    {
        DropDownGrid::SetUp();
        // The list is switched on with three texts, two of which begin with "Аль".
        note->MRUList()->SetActive(true);
        note->MRUList()->Items()->SetText(QStringLiteral("Альфа банк\nАльфа-Ком\nБета"));
    }
    // Set by OpenOnAl, so tests can reach the editor after opening the list.
    TDBAxisGridInplaceEdit* editor = nullptr;
    // The note cell's editor showing "Аль" with its MRU list open.
    TMRUListboxEh* OpenOnAl()
    {
        table->First();
        editor = EditorOn(note);
        if (!editor)
            return nullptr;
        // The text is set before ShowMRUList, so the list is filtered by "Аль".
        editor->SetText(QStringLiteral("Аль"));
        editor->ShowMRUList();
        // Gives null when the MRU control is of another class.
        return dynamic_cast<TMRUListboxEh*>(editor->GetMRUListControl());
    }
};

TEST_P(MRUGrid, ShowsTheTextsThatBeginWithTheEditorsTextAndTakesAClickedOne)
{
    TMRUListboxEh* box = OpenOnAl();
    ASSERT_TRUE(box && box->Visible());
    EXPECT_TRUE(note->MRUList()->DroppedDown());
    // Only the two texts that begin with "Аль" are shown, and none is selected at first.
    EXPECT_EQ(box->Items()->Count(), 2);
    EXPECT_EQ(box->ItemIndex(), -1);
    // Halfway down the second row, Альфа-Ком, which the click must put in the editor and the grid.
    MouseClick(box, TPoint(10, box->ItemHeight() + box->ItemHeight() / 2));
    EXPECT_FALSE(box->Visible());
    EXPECT_FALSE(note->MRUList()->DroppedDown());
    EXPECT_EQ(editor->Text(), QStringLiteral("Альфа-Ком"));
    EXPECT_EQ(grid->EditText(), QStringLiteral("Альфа-Ком"));
}

TEST_P(MRUGrid, ClosesWithoutTakingAndWhenNothingMatches)
{
    TMRUListboxEh* box = OpenOnAl();
    ASSERT_TRUE(box && box->Visible());
    // Even with a row selected, CloseMRUList(false) leaves the editor's "Аль" as it was.
    box->SetItemIndex(0);
    editor->CloseMRUList(false);
    EXPECT_FALSE(box->Visible());
    EXPECT_EQ(editor->Text(), QStringLiteral("Аль"));

    editor->ShowMRUList();
    ASSERT_TRUE(box->Visible());
    // No text begins with "Я", so showing the list again filters it to nothing and closes it.
    editor->SetText(QStringLiteral("Я"));
    editor->ShowMRUList();   // refiltered to nothing: closed
    EXPECT_FALSE(box->Visible());
    EXPECT_FALSE(note->MRUList()->DroppedDown());
}

TEST_P(MRUGrid, OpeningAListClosesTheMRUList)
{
    note->PickList()->SetText(QStringLiteral("Альфа\nБета"));
    table->First();
    TDBAxisGridInplaceEdit* editor = EditorOn(note);
    ASSERT_NE(editor, nullptr);
    // The pick list makes the Note editor a pick list, so DropDown opens that list and must close
    // the MRU list first.
    ASSERT_EQ(editor->EditStyle(), esPickList);
    editor->SetText(QStringLiteral("Аль"));
    editor->ShowMRUList();
    auto* box = editor->GetMRUListControl();
    ASSERT_TRUE(box->Visible());
    editor->DropDown();
    EXPECT_FALSE(box->Visible());
    EXPECT_FALSE(note->MRUList()->DroppedDown());
    EXPECT_TRUE(editor->ListVisible());
    editor->CloseUp(false);
}

// ============================================================================================
// The data list
// ============================================================================================

// A stand-in for the lookup list grid of the lookup controls: rows of 16 pixels, one per
// record of its list source; a release picks the row under it and closes through the editor.
class TFakeDataListEh : public TCustomControl, public ILookupListGridEh, public IAxisBarDataListEh {
public:
    explicit TFakeDataListEh(TComponent* AOwner) : TCustomControl(AOwner) {}
    // The most recent list made by MakeFakeDataList.
    static inline TFakeDataListEh* Last = nullptr;

    // Stored and given back as is.
    TSpecRowEh* Spec = nullptr;
    // The row count last set; it also fixes the height, 16 pixels a row.
    int Rows = 0;
    QString KeyFieldName, ListFieldName_;
    TDataSource* Source = nullptr;
    // The key of the row the list points to. Released rows, Up and Down, and SetKeyValue all
    // update it.
    Variant Key;
    // The list field's text of the row Key names, or empty when that row was not found.
    QString Selected;
    QString Highlight = QStringLiteral("<none>");
    // Reported as the width the columns need; tests set it per case.
    int FitWidth = 60;
    bool GripResized = false;
    // Stored by SetOnMouseCloseUp and called on every release.
    TDataListMouseCloseUpEventEh CloseUpEvent;

    // ILookupListGridEh
    TCustomControl* ListControl() override { return this; }
    TDBLookupGridEhOptions LookupOptions() const override { return {}; }
    void SetLookupOptions(TDBLookupGridEhOptions) override {}
    TGridAxisBarsEh* ListColumns() override { return nullptr; }
    TAxisBarDefValuesEh* ListColumnDefValues() override { return nullptr; }
    bool SortLocal() const override { return false; }
    void SetSortLocal(bool) override {}
    void SetListFieldName(const QString& Value) override { ListFieldName_ = Value; }
    void SetSpecRow(TSpecRowEh* Value) override { Spec = Value; }

    // IAxisBarDataListEh
    TSpecRowEh* SpecRow() override { return Spec; }
    int RowCount() override { return Rows; }
    // Sets the height to 16 pixels a row with no title or border added: 3 rows give 48 pixels.
    void SetRowCount(int Value) override
    {
        Rows = Value;
        SetHeight(Value * 16);
    }
    void SetShowTitles(bool) override {}
    void SetKeyField(const QString& Value) override { KeyFieldName = Value; }
    int ListFieldIndex() override { return 0; }
    void SetListFieldIndex(int) override {}
    QString ListFieldName(int Index) override { return Index == 0 ? ListFieldName_ : QString(); }
    void SetAutoFitColWidths(bool) override {}
    void SetUseMultiTitle(bool) override {}
    void SetListSource(TDataSource* Value) override { Source = Value; }
    int GetColumnsWidthToFit() override { return FitWidth; }
    void SetSortMarkerStyle(int) override {}
    void SetSizeGripAlwaysShow(bool) override {}
    bool SizeGripResized() override { return GripResized; }
    void SetSizeGripResized(bool Value) override { GripResized = Value; }
    void SetCtl3D(bool) override {}
    void SetParentCtl3D(bool) override {}
    Variant KeyValue() override { return Key; }
    // As a real list does: the row of the key becomes the selected one.
    void SetKeyValue(const Variant& Value) override
    {
        Key = Value;
        Selected.clear();
        // Searches only with a source, a non-null key and a key field name; otherwise Selected
        // stays empty. Locate moves the list source's cursor to the found row.
        if (TDataSet* ds = Source ? Source->DataSet() : nullptr; ds && !Value.IsNull() && !KeyFieldName.isEmpty() &&
                                                             ds->Locate(KeyFieldName, Value, {}))
            Selected = ds->FieldByName(ListFieldName_)->AsString();
    }
    // True only for a non-null key whose row was found with a non-empty text.
    bool LocateKey() override { return !Key.IsNull() && !Selected.isEmpty(); }
    QString SelectedItem() override { return Selected; }
    void ResetHighlightSubstr(const QString& Text) override { Highlight = Text; }
    // The client rect less the title strip at the top; with TitleHeight 16 the rows begin at y 16.
    TRect DataRect() override
    {
        TRect r = ClientRect();
        r.Top += TitleHeight;
        return r;
    }
    // 0 means no titles. The dragging test sets 16.
    int TitleHeight = 0;
    // Counts MouseDown calls, so the dragging test can see which moves pressed the list.
    int Presses = 0;
    void SetOnMouseCloseUp(const TDataListMouseCloseUpEventEh& Value) override { CloseUpEvent = Value; }
    void SetOnColumnMoved(const TDataListColumnMovedEventEh&) override {}
    void SetOnDrawMemoText(bool) override {}

protected:
    // Up and Down move to the neighbouring row, as a list grid does.
    void KeyDown(Word& AKey, TShiftState Shift) override
    {
        TCustomControl::KeyDown(AKey, Shift);
        TDataSet* ds = Source ? Source->DataSet() : nullptr;
        if (!ds || (AKey != VK_DOWN && AKey != VK_UP))
            return;
        // With no key, or one not found, the cursor goes to the first record instead of moving
        // from it. Next on the last record stays there, as TDataSet does.
        if (Key.IsNull() || !ds->Locate(KeyFieldName, Key, {}))
            ds->First();
        else if (AKey == VK_DOWN)
            ds->Next();
        else
            ds->Prior();
        // Key and text are taken from the row the cursor now stands on.
        Key = ds->FieldByName(KeyFieldName)->Value();
        Selected = ds->FieldByName(ListFieldName_)->AsString();
    }
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override
    {
        ++Presses;
        TCustomControl::MouseDown(Button, Shift, X, Y);
    }
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override
    {
        TCustomControl::MouseUp(Button, Shift, X, Y);
        // Only a release inside the client rect picks a row.
        const bool inside = PtInRect(ClientRect(), TPoint(X, Y));
        if (inside && Source && Source->DataSet()) {
            TDataSet* ds = Source->DataSet();
            ds->First();
            // The row is Y/16 counted from the first record: y 35 gives row 2, the third record.
            ds->MoveBy(Y / 16);
            Key = ds->FieldByName(KeyFieldName)->Value();
            Selected = ds->FieldByName(ListFieldName_)->AsString();
        }
        // Called for releases inside and outside alike; the flag tells the editor whether to take
        // the row.
        if (CloseUpEvent)
            CloseUpEvent(this, inside);
    }
};

// The factory DataListGrid installs. Each list it makes is created without an owner and recorded
// in Last.
ILookupListGridEh* MakeFakeDataList()
{
    TFakeDataListEh::Last = Create<TFakeDataListEh>(nullptr);
    return TFakeDataListEh::Last;
}

// The kinds of payment as the list source of the Kind bar: Code is what the cell holds.
class DataListGrid : public DropDownGrid {
public:
    TMemTableEh* kinds = nullptr;
    TDataSource* kindsSource = nullptr;

    void SetUp() override
    {
        // The factory is installed before the base SetUp, so data lists made while the fixture is
        // built come from it.
        SetAxisBarDataListFactoryEh(&MakeFakeDataList);
        DropDownGrid::SetUp();
        kinds = Create<TMemTableEh>(form.get());
        // A one-field list source with the codes A, B and C. Kind is both its key and the text it
        // shows.
        kinds->FieldDefs()->Add(QStringLiteral("Kind"), ftString, 5);
        kinds->CreateDataSet();
        for (const char* k : {"A", "B", "C"}) {
            kinds->Append();
            kinds->FieldByName(QStringLiteral("Kind"))->SetAsString(QString::fromLatin1(k));
            kinds->Post();
        }
        kindsSource = Create<TDataSource>(form.get());
        kindsSource->SetDataSet(kinds);
        kind->DropDownBox()->SetListSource(kindsSource);
        kind->DropDownBox()->SetListFieldNames(QStringLiteral("Kind"));
    }
    // The factory is removed after the base teardown, so later fixtures get the library's own
    // lists again.
    void TearDown() override
    {
        DropDownGrid::TearDown();
        SetAxisBarDataListFactoryEh(nullptr);
    }
    // Gives null when the editor's data list is not a TFakeDataListEh.
    TFakeDataListEh* List(TDBAxisGridInplaceEdit* editor) { return dynamic_cast<TFakeDataListEh*>(editor->DataList()); }
};

// As many rows as the list has records, up to the bar's rows; as wide as its columns, never
// narrower than the cell.
TEST_P(DataListGrid, OpensWithTheRowsItNeedsAndAtLeastTheCellsWidth)
{
    struct Case {
        unsigned rows;
        int width;
        int fit;
        int expectedRows;
    } cases[] = {{7, -1, 60, 3}, {2, -1, 300, 2}, {7, 0, 60, 3}, {7, 300, 60, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        kind->SetDropDownRows(c.rows);
        kind->SetDropDownWidth(c.width);
        TDBAxisGridInplaceEdit* editor = EditorOn(kind);
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(IsLookupEditStyle(editor->EditStyle()));
        TFakeDataListEh* list = List(editor);
        ASSERT_NE(list, nullptr);
        list->FitWidth = c.fit;
        editor->DropDown();
        ASSERT_TRUE(list->Visible());
        EXPECT_EQ(list->RowCount(), c.expectedRows);
        EXPECT_EQ(list->KeyFieldName, QStringLiteral("Kind"));
        EXPECT_EQ(editor->LookupSource()->DataSet(), kinds);
        // For example, with an 80-pixel editor: width -1 and fit 60 give 80, width 0 gives 80, and
        // width 300 gives 300.
        const int expectedWidth = c.width == -1 ? std::max(c.fit, editor->Width())
                                  : c.width < 1 ? editor->Width()
                                                : std::max(c.width, editor->Width());
        // When the columns' fit is wider than the cell, that width is checked on the client area,
        // not on the whole window.
        if (c.width == -1 && c.fit > editor->Width())
            EXPECT_EQ(list->ClientWidth(), c.fit);
        else
            EXPECT_EQ(list->Width(), expectedWidth);
        editor->CloseUp(false);
        EXPECT_FALSE(list->Visible());
        // Closing detaches the list from its source, and the editor's lookup source from the kinds
        // table.
        EXPECT_EQ(list->Source, nullptr);
        EXPECT_EQ(editor->LookupSource()->DataSet(), nullptr);
        grid->HideEditor();
    }
}

TEST_P(DataListGrid, AReleaseOnARowTakesItAndOneOutsideTakesNothing)
{
    table->First();
    TDBAxisGridInplaceEdit* editor = EditorOn(kind);
    ASSERT_NE(editor, nullptr);
    TFakeDataListEh* list = List(editor);
    ASSERT_NE(list, nullptr);
    editor->DropDown();
    ASSERT_TRUE(list->Visible());
    // y 200 lies below the 48 pixels of three rows, so the release is outside and the field keeps
    // A.
    list->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 200));
    list->Perform(WM_LBUTTONUP, 0, MAKELPARAM(5, 200));   // below the rows: outside
    EXPECT_FALSE(list->Visible());
    EXPECT_EQ(Field(QStringLiteral("Kind"))->AsString(), QStringLiteral("A"));
    EXPECT_EQ(editor->Text(), QStringLiteral("A"));

    editor->DropDown();
    ASSERT_TRUE(list->Visible());
    // y 35 gives row 35/16 = 2, the third record C, which goes to both the editor and the field.
    MouseClick(list, TPoint(5, 2 * 16 + 3));
    EXPECT_FALSE(list->Visible());
    EXPECT_EQ(editor->Text(), QStringLiteral("C"));
    EXPECT_EQ(Field(QStringLiteral("Kind"))->AsString(), QStringLiteral("C"));
}

// A filter the typed text put on the list source is gone when the list closes, whichever way.
TEST_P(DataListGrid, AutoFilterHighlightsTheTextAndIsRemovedWhenTheListCloses)
{
    kind->DropDownBox()->SetListSourceAutoFilter(true);
    // Filters the list source on texts that contain what was typed.
    kind->DropDownBox()->SetListSourceAutoFilterType(lsftContainsEh);
    // Run once closing without taking and once taking. Both must drop the filter and reset the
    // highlight.
    for (bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        TDBAxisGridInplaceEdit* editor = EditorOn(kind);
        ASSERT_NE(editor, nullptr);
        TFakeDataListEh* list = List(editor);
        ASSERT_NE(list, nullptr);
        editor->DropDown();
        // Filtering on "B" must pass that text to the list's highlight and put a non-empty filter
        // on the kinds table.
        editor->ApplyListAutoFilter(QStringLiteral("B"));
        EXPECT_EQ(list->Highlight, QStringLiteral("B"));
        EXPECT_TRUE(kinds->Filtered());
        EXPECT_FALSE(kinds->Filter().isEmpty());
        editor->CloseUp(accept);
        EXPECT_TRUE(kinds->Filter().isEmpty());
        EXPECT_EQ(list->Highlight, QString());
        grid->HideEditor();
    }
}

// Typing or deleting in the cell while the list is open moves the list along, so Enter takes
// what the cell shows, not the row the list opened on.
TEST_P(DataListGrid, EnterAfterTypingIntoTheOpenListTakesTheTypedItem)
{
    struct Case {
        const char* name;
        std::function<void(TDBAxisGridInplaceEdit*)> act;
        // What the open list must point to after the action: B after typing it, null after
        // deleting the text.
        Variant expected;
    } cases[] = {
        {"typed", [](TDBAxisGridInplaceEdit* e) { e->SelectAll(); SendKey(e, Qt::Key_B, Qt::NoModifier, QStringLiteral("B")); },
         Variant(QStringLiteral("B"))},
        {"deleted", [](TDBAxisGridInplaceEdit* e) { e->SelectAll(); SendKey(e, Qt::Key_Delete); }, Variant::Null()},
    };
    // Limits the cell to list values, so the text typed while the list is open moves the list.
    kind->SetLimitTextToListValues(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table->First();
        TDBAxisGridInplaceEdit* editor = EditorOn(kind);
        ASSERT_NE(editor, nullptr);
        TFakeDataListEh* list = List(editor);
        ASSERT_NE(list, nullptr);
        SendKey(editor, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(list->Visible());
        c.act(editor);
        // The list's key must follow the cell's text before Enter is pressed.
        EXPECT_TRUE(list->Key == c.expected) << "the open list shows " << VarToStr(list->Key).toStdString();
        SendKey(editor, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        EXPECT_FALSE(list->Visible());
        EXPECT_EQ(Field(QStringLiteral("Kind"))->AsString(), VarToStr(c.expected));
        grid->HideEditor();
        // Any open edit is cancelled and record 1's Kind is set back to A, so the next case starts
        // from A.
        if (table->State() == dsEdit)
            table->Cancel();
        table->First();
        table->Edit();
        Field(QStringLiteral("Kind"))->SetAsString(QStringLiteral("A"));
        table->Post();
    }
}

// Moving through the open list shows its row in the cell; Enter writes the row, Escape
// writes nothing.
TEST_P(DataListGrid, TheCellShowsTheRowTheKeysMoveTheListTo)
{
    for (bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        table->First();
        TDBAxisGridInplaceEdit* editor = EditorOn(kind);
        ASSERT_NE(editor, nullptr);
        TFakeDataListEh* list = List(editor);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(editor->Text(), QStringLiteral("A"));
        SendKey(editor, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(list->Visible());
        // The two Downs must leave the list on B and show it in the cell, selected.
        SendKey(editor, Qt::Key_Down);
        SendKey(editor, Qt::Key_Down);
        EXPECT_EQ(list->Selected, QStringLiteral("B"));
        EXPECT_EQ(editor->Text(), QStringLiteral("B"));
        EXPECT_EQ(editor->SelText(), QStringLiteral("B"));
        if (accept)
            SendKey(editor, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        else
            SendKey(editor, Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
        EXPECT_FALSE(list->Visible());
        // Enter writes B; Escape leaves the stored A.
        EXPECT_EQ(Field(QStringLiteral("Kind"))->AsString(), accept ? QStringLiteral("B") : QStringLiteral("A"));
        if (table->State() != dsBrowse)
            table->Cancel();
        grid->HideEditor();
    }
}

// Pressing the button and dragging into the open list presses the row under the mouse; its
// titles are no row.
TEST_P(DataListGrid, DraggingTheButtonIntoTheListPressesOnlyItsRows)
{
    TDBAxisGridInplaceEdit* editor = EditorOn(kind);
    ASSERT_NE(editor, nullptr);
    TFakeDataListEh* list = List(editor);
    ASSERT_NE(list, nullptr);
    // The first 16 pixels of the list are titles and count as no row.
    list->TitleHeight = 16;
    TEditButtonControlEh* button = MainButton(editor);
    ASSERT_NE(button, nullptr);
    // Pressing the button opens the list and captures the mouse for the button.
    Press(button, TPoint(3, 3));
    ASSERT_TRUE(list->Visible());
    ASSERT_TRUE(button->MouseCapture());
    // Converts a point in the list to the button's client coordinates through the screen, then
    // moves there with the left button held, as a drag from the button would.
    auto dragTo = [&](TPoint InList) {
        const TPoint p = button->ScreenToClient(list->ClientToScreen(InList));
        button->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(WORD(p.X), WORD(p.Y)));
    };
    // y 5 is inside the titles, so no press may reach the list. y 21 is in the first row and must
    // press it once.
    dragTo(TPoint(5, 5));
    EXPECT_EQ(list->Presses, 0) << "a drag over the titles pressed the list";
    dragTo(TPoint(5, 16 + 5));
    EXPECT_EQ(list->Presses, 1);
    editor->CloseUp(false);
}

// Every fixture runs twice: false for the memory table and true for the ADO query.
const auto kRegimes = ::testing::Values(false, true);
auto RegimeName = [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "AdoQuery" : "MemTable");
};
// The parameter name, MemTable or AdoQuery, is appended to each test's instance name.
INSTANTIATE_TEST_SUITE_P(Regimes, DropDownGrid, kRegimes, RegimeName);
INSTANTIATE_TEST_SUITE_P(Regimes, DropDownFormGrid, kRegimes, RegimeName);
INSTANTIATE_TEST_SUITE_P(Regimes, MRUGrid, kRegimes, RegimeName);
INSTANTIATE_TEST_SUITE_P(Regimes, DataListGrid, kRegimes, RegimeName);

}  // namespace
