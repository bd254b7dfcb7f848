// The data-aware edit's value and text flow: what it shows focused and unfocused, what typing
// and assigning write through the link, the input the field refuses, read-only data, and the
// keys the edit handles itself.
#include "support/AppEnvironment.h"
#include "support/EditorFixtures.h"
#include "support/ErrorCapture.h"
#include "support/WidgetInput.h"

#include "components/editors/DBCtrlsEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/rtl/Guards.h"
#include "platform/vcl/Forms.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

using namespace testsupport;

namespace {

// Fixture with a form, the edit under test and the base fixture's other control, plus a memory
// table with five fields and two records. SetUp builds everything, then each test binds the edit
// with Bind to the field it needs.
class EditDataTest : public EditorOnForm<TDBEditEh> {
public:
    // Table the edit reads, built in SetUp with the form passed as owner. Tests use it to read
    // back what the edit wrote and to check the table's State.
    TMemTableEh* t = nullptr;

    void SetUp() override
    {
        t = Create<TMemTableEh>(form.get());
        // Field sizes matter: Name holds 12 characters and Code 5, and the MaxLength test expects
        // exactly these numbers.
        t->FieldDefs()->Add(QStringLiteral("Name"), ftString, 12);
        t->FieldDefs()->Add(QStringLiteral("Sum"), ftFloat);
        t->FieldDefs()->Add(QStringLiteral("Qty"), ftInteger);
        t->FieldDefs()->Add(QStringLiteral("Note"), ftMemo);
        t->FieldDefs()->Add(QStringLiteral("Code"), ftWideString, 5);
        // CreateDataSet opens the table. It must come before AppendRecord, since appending needs
        // an open table.
        t->CreateDataSet();
        // Values of the first record that the tests compare against: Name "Рога", Sum 12.5, Qty 3,
        // a two-line Note and Code "A1".
        t->AppendRecord({Variant(QStringLiteral("Рога")), Variant(12.5), Variant(3),
                         Variant(QStringLiteral("строка 1\nстрока 2")), Variant(QStringLiteral("A1"))});
        // The second record has Qty 4 and an empty Note. Only tests that move with Next ever reach
        // it.
        t->AppendRecord({Variant(QStringLiteral("Копыта")), Variant(7.25), Variant(4), Variant(QString()),
                         Variant(QStringLiteral("B2"))});
        // First puts every test on the first record, with the table browsing rather than editing.
        t->First();
        src = Create<TDataSource>(form.get());
        src->SetDataSet(t);
        ShowEditors(QStringLiteral("SumEdit"));
    }

    // Sends a key straight to the edit's HandleKeyPress, with an optional character. Backspace and
    // Esc pass their control characters 8 and 27 as well, so both the key path and the character
    // path run.
    void Key(Word key, TShiftState shift = {}, QChar ch = QChar())
    {
        edit->HandleKeyPress(key, ch, shift);
    }
};

// With no field bound, the typed text stays in the control until the focus leaves. The link's
// DataIndependentValue then holds the same string, "42,5", not a number.
TEST_F(EditDataTest, DataIndependentEditHoldsItsOwnValue)
{
    Focus(edit);
    Type(QStringLiteral("42,5"));
    EXPECT_EQ(edit->Text(), QStringLiteral("42,5"));
    Focus(other);   // leaving writes the text into the link's own value
    EXPECT_EQ(edit->DataLink()->DataIndependentValue.AsString(), QStringLiteral("42,5"));
    EXPECT_EQ(edit->Value().AsString(), QStringLiteral("42,5"));

    // SetValue needs no focus change: the text and the link's value both read "7" at once.
    edit->SetValue(Variant(7));
    EXPECT_EQ(edit->Text(), QStringLiteral("7"));
    EXPECT_EQ(edit->DataLink()->DataIndependentValue.AsString(), QStringLiteral("7"));
}

TEST_F(EditDataTest, FocusSwitchesBetweenDisplayTextAndEditText)
{
    // OnGetText gives "12.5 руб." when asked for display text and "12.5" when asked for edit text.
    // The edit asks for the display text while unfocused and for the edit text while focused.
    t->FieldByName(QStringLiteral("Sum"))->OnGetText = TFieldGetTextEvent([](TField* f, QString& s, bool display) {
        s = (display ? QStringLiteral("%1 руб.") : QStringLiteral("%1")).arg(f->AsFloat());
    });
    Bind(QStringLiteral("Sum"));
    EXPECT_EQ(edit->Text(), QStringLiteral("12.5 руб."));
    Focus(edit);
    EXPECT_EQ(edit->Text(), QStringLiteral("12.5"));
    Focus(other);
    EXPECT_EQ(edit->Text(), QStringLiteral("12.5 руб."));
}

TEST_F(EditDataTest, TextAndValueAreWrittenThroughTheLinkAtOnce)
{
    Bind(QStringLiteral("Sum"));
    // Assigning Text on a bound edit puts the table into dsEdit and converts at once. "3,75" reads
    // as 3.75, so the decimal separator here is a comma.
    edit->SetText(QStringLiteral("3,75"));
    EXPECT_EQ(t->State(), dsEdit);
    EXPECT_DOUBLE_EQ(t->FieldByName(QStringLiteral("Sum"))->AsFloat(), 3.75);
    // Modified stays false because nothing is left pending: the text is already in the field.
    EXPECT_FALSE(edit->Modified);

    edit->SetValue(Variant(9.5));
    EXPECT_DOUBLE_EQ(t->FieldByName(QStringLiteral("Sum"))->AsFloat(), 9.5);
    // The value is the text; it is the field that holds the number.
    EXPECT_EQ(edit->Value().VarType(), varUString);
    // Posting keeps the value assigned through SetValue.
    t->Post();
    EXPECT_DOUBLE_EQ(t->FieldByName(QStringLiteral("Sum"))->AsFloat(), 9.5);
}

TEST_F(EditDataTest, TypingEditsTheRecordAndLeavingWritesTheField)
{
    Bind(QStringLiteral("Name"));
    Focus(edit);
    // Focusing alone does not start editing. Only the first typed character moves the table to
    // dsEdit.
    EXPECT_EQ(t->State(), dsBrowse);
    Key(VK_END);
    Type(QStringLiteral("!"));
    EXPECT_EQ(t->State(), dsEdit);
    EXPECT_EQ(edit->Text(), QStringLiteral("Рога!"));
    // While the focus stays, the typed text lives only in the control, and the field still reads
    // "Рога".
    EXPECT_EQ(t->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Рога"));
    Focus(other);
    EXPECT_EQ(t->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Рога!"));
    t->Post();
    // After Post and Next, the edit reloads its text from the new record.
    t->Next();
    EXPECT_EQ(edit->Text(), QStringLiteral("Копыта"));
}

// Text the field refuses: the field's conversion error, the field keeps its value and the
// control shows the field's value again.
TEST_F(EditDataTest, RefusedTextRaisesTheFieldsErrorAndShowsTheFieldAgain)
{
    // Each case gives a field, text it refuses, and the value it keeps.
    struct Case {
        const char* field;
        const char* text;
        const char* kept;
    };
    // "двенадцать" is not a number, "3,5" is not an integer, and 99999999999 is larger than
    // 2147483647, the largest 32-bit integer.
    const Case cases[] = {
        {"Sum", "двенадцать", "12.5"},
        {"Qty", "3,5", "3"},
        {"Qty", "99999999999", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Rebinding each round makes the control show the field afresh before the next attempt.
        Bind(QString::fromUtf8(c.field));
        TField* f = t->FieldByName(QString::fromUtf8(c.field));
        const QString before = f->AsString();
        // ErrorOf runs the call and returns the raised message, or "<no error>" when nothing was
        // raised. The message must contain the refused text.
        const QString err = ErrorOf([&] { edit->SetText(QString::fromUtf8(c.text)); });
        EXPECT_NE(err, QStringLiteral("<no error>"));
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.text))) << err.toStdString();
        EXPECT_EQ(f->AsString(), before);
        EXPECT_EQ(edit->Text(), f->DisplayText());
        // Cancel drops whatever edit state the attempt left, so every case starts from browse.
        t->Cancel();
    }
}

TEST_F(EditDataTest, ReadOnlyDataIsNeitherEditedNorWritten)
{
    struct Case {
        const char* name;
        std::function<void(EditDataTest&)> make;
    };
    // Three places can make Name read-only: the control, the field and the whole dataset.
    const Case cases[] = {
        {"control", [](EditDataTest& s) { s.edit->SetReadOnly(true); }},
        {"field", [](EditDataTest& s) { s.t->FieldByName(QStringLiteral("Name"))->SetReadOnly(true); }},
        {"dataset", [](EditDataTest& s) { s.t->SetReadOnly(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three flags are cleared first, because the previous case left one of them set.
        edit->SetReadOnly(false);
        t->SetReadOnly(false);
        t->FieldByName(QStringLiteral("Name"))->SetReadOnly(false);
        Bind(QStringLiteral("Name"));
        c.make(*this);
        Focus(edit);
        Key(VK_END);
        Type(QStringLiteral("x"));
        // Backspace and Delete must fail too, not only typing: the text stays "Рога" and the table
        // stays browsing.
        Key(VK_BACK, {}, QChar(8));
        Key(VK_DELETE);
        EXPECT_EQ(edit->Text(), QStringLiteral("Рога"));
        EXPECT_EQ(t->State(), dsBrowse);
        EXPECT_FALSE(edit->EditCanModify());
        Focus(other);
        EXPECT_EQ(t->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Рога"));
    }
}

TEST_F(EditDataTest, CharactersTheFieldRefusesAreNotTyped)
{
    Bind(QStringLiteral("Qty"));
    Focus(edit);
    Key(VK_END);
    // The integer field refuses 'a' but takes '7', which is appended after the existing "3" to
    // give "37".
    Type(QStringLiteral("a7"));
    EXPECT_EQ(edit->Text(), QStringLiteral("37"));
}

// The edit's own key handler runs before the field judges the character: what it makes of a
// key is what is typed, and a key it drops does not start editing the record.
TEST_F(EditDataTest, KeyHandlerSpeaksBeforeTheFieldJudgesTheCharacter)
{
    Bind(QStringLiteral("Sum"));
    // The handler turns '.' into the decimal separator and drops '7' by setting the character to
    // null. The edit then judges the character the handler left.
    edit->OnKeyPress = TKeyPressEvent([](TObject*, QChar& k) {
        if (k == u'.')
            k = FormatSettings.DecimalSeparator;
        else if (k == u'7')
            k = QChar();
    });
    Focus(edit);
    testsupport::Type(edit, QStringLiteral("7"));
    // The dropped '7' left nothing to type, so editing never started.
    EXPECT_EQ(t->State(), dsBrowse);
    edit->SelectAll();
    testsupport::Type(edit, QStringLiteral("2.5"));
    // The typed '.' arrived as the comma separator, and leaving writes 2.5 into the field.
    EXPECT_EQ(edit->Text(), QStringLiteral("2,5"));
    Focus(other);
    EXPECT_DOUBLE_EQ(t->FieldByName(QStringLiteral("Sum"))->AsFloat(), 2.5);
}

// A field with an edit mask and a display text of its own: unfocused the edit shows the
// display text as it stands, focused the edit text in the mask, for the plain and the combo
// box edit alike.
TEST_F(EditDataTest, DisplayTextNeedNotFitTheFieldsEditMask)
{
    // A separate table with one 9-character Phone field. Its stored value "123-45-67" fits the
    // mask, while the display text adds a prefix and does not.
    auto* phones = Create<TMemTableEh>(form.get());
    phones->FieldDefs()->Add(QStringLiteral("Phone"), ftString, 9);
    phones->CreateDataSet();
    phones->AppendRecord({Variant(QStringLiteral("123-45-67"))});
    TField* phone = phones->FieldByName(QStringLiteral("Phone"));
    phone->SetEditMask(QStringLiteral("!000-00-00;1;_"));
    phone->OnGetText = TFieldGetTextEvent([](TField* f, QString& s, bool display) {
        s = display ? QStringLiteral("тел. ") + f->AsString() : f->AsString();
    });
    auto* source = Create<TDataSource>(form.get());
    source->SetDataSet(phones);
    // The combo box runs the same checks as the plain edit, through their shared base
    // TCustomDBEditEh.
    auto* combo = PlaceOn<TDBComboBoxEh>(form.get(), 10, 100, 200, 21);
    // The focus starts on the other control, so both edits begin unfocused.
    Focus(other);
    for (TCustomDBEditEh* e : {static_cast<TCustomDBEditEh*>(edit), static_cast<TCustomDBEditEh*>(combo)}) {
        SCOPED_TRACE(e->ClassName().toStdString());
        e->SetDataSource(source);
        e->SetDataField(QStringLiteral("Phone"));
        EXPECT_EQ(e->EditText(), QStringLiteral("тел. 123-45-67"));
        Focus(e);
        EXPECT_EQ(e->EditText(), QStringLiteral("123-45-67"));
        Focus(other);
        EXPECT_EQ(e->EditText(), QStringLiteral("тел. 123-45-67"));
        // A round trip through the focus never changes the stored value.
        EXPECT_EQ(phone->AsString(), QStringLiteral("123-45-67"));
    }
}

TEST_F(EditDataTest, EscTakesTheFieldsValueBackAndSelectsIt)
{
    Bind(QStringLiteral("Name"));
    Focus(edit);
    Key(VK_END);
    Type(QStringLiteral("xyz"));
    // Esc throws away "xyz", shows the field's value again and selects all 4 of its characters.
    Key(VK_ESCAPE, {}, QChar(27));
    EXPECT_EQ(edit->Text(), QStringLiteral("Рога"));
    EXPECT_EQ(edit->SelLength(), 4);
}

TEST_F(EditDataTest, EnterAndTabAreCharactersOnlyWhenWanted)
{
    edit->SetWordWrap(true);
    Focus(edit);
    Type(QStringLiteral("ab"));
    // The edit is unbound and wraps, yet while WantReturns is off the CR and LF characters are not
    // typed.
    edit->Perform(WM_CHAR, 13, 0);
    edit->Perform(WM_CHAR, 10, 0);
    EXPECT_EQ(edit->Text(), QStringLiteral("ab"));
    // The dialog code asks for all keys only after SetWantReturns, and for Tab only after
    // SetWantTabs.
    EXPECT_EQ(edit->Perform(WM_GETDLGCODE) & DLGC_WANTALLKEYS, 0);
    edit->SetWantReturns(true);
    EXPECT_NE(edit->Perform(WM_GETDLGCODE) & DLGC_WANTALLKEYS, 0);
    EXPECT_EQ(edit->Perform(WM_GETDLGCODE) & DLGC_WANTTAB, 0);
    edit->SetWantTabs(true);
    EXPECT_NE(edit->Perform(WM_GETDLGCODE) & DLGC_WANTTAB, 0);
}

TEST_F(EditDataTest, MaxLengthFollowsTheStringFieldSize)
{
    Bind(QStringLiteral("Name"));
    // An unset MaxLength follows the bound string field's size, changing to 5 when the binding
    // moves to Code.
    EXPECT_EQ(edit->MaxLength(), 12);
    edit->SetDataField(QStringLiteral("Code"));
    EXPECT_EQ(edit->MaxLength(), 5);
    // A length the user set stays.
    edit->SetMaxLength(3);
    edit->SetDataField(QStringLiteral("Name"));
    EXPECT_EQ(edit->MaxLength(), 3);
}

TEST_F(EditDataTest, MemoFieldIsShownAndWrittenAsItStands)
{
    Bind(QStringLiteral("Note"));
    // The memo's line break is kept as it is, and SetText writes the memo field at once.
    EXPECT_EQ(edit->Text(), QStringLiteral("строка 1\nстрока 2"));
    edit->SetText(QStringLiteral("одна"));
    EXPECT_EQ(t->FieldByName(QStringLiteral("Note"))->AsString(), QStringLiteral("одна"));
}

TEST_F(EditDataTest, OnUpdateDataCanTakeOverTheWrite)
{
    Bind(QStringLiteral("Name"));
    int calls = 0;
    // Counts its calls and assigns its own text. By setting handled, it keeps the edit from
    // writing the field.
    struct Handler {
        TDBEditEh* edit;
        int* calls;
        void Run(TObject*, bool& handled)
        {
            ++*calls;
            // Assigning the text here must not come back into the write.
            edit->SetText(QStringLiteral("Своё"));
            handled = true;
        }
    } h{edit, &calls};
    // The event keeps the address of h, a local that stays alive for the rest of the test.
    edit->OnUpdateData = TUpdateDataEventEh(&h, &Handler::Run);
    edit->SetText(QStringLiteral("Чужое"));
    // A single call proves that the SetText inside the handler did not start another write.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(t->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Рога"));
    EXPECT_EQ(edit->Text(), QStringLiteral("Своё"));
    EXPECT_FALSE(edit->Modified);
}

TEST_F(EditDataTest, MultiFieldLinkShowsAndWritesItsFirstField)
{
    // With MultiFields on, DataField is a semicolon-separated list. Field() is the first of the
    // list and the only one the edit writes; Code keeps "A1".
    edit->DataLink()->SetMultiFields(true);
    Bind(QStringLiteral("Name;Code"));
    ASSERT_EQ(edit->DataLink()->FieldsCount(), 2);
    EXPECT_EQ(edit->Field()->FieldName(), QStringLiteral("Name"));
    EXPECT_EQ(edit->Text(), QStringLiteral("Рога"));
    edit->SetText(QStringLiteral("Рожки"));
    EXPECT_EQ(t->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Рожки"));
    EXPECT_EQ(t->FieldByName(QStringLiteral("Code"))->AsString(), QStringLiteral("A1"));
}

TEST_F(EditDataTest, DataSourceRemovedUnbindsTheEdit)
{
    Bind(QStringLiteral("Name"));
    // Deleting the data source clears the edit's DataSource and empties its text. src is then
    // nulled because it no longer points at a live object.
    delete src;
    src = nullptr;
    EXPECT_EQ(edit->DataSource(), nullptr);
    EXPECT_EQ(edit->Text(), QString());
}

// The field the edit shows freed while its table is open: the edit lets go of it and shows
// nothing, without an error (the freeing runs no further than the field's destructor), and the
// table goes on without the field.
TEST_F(EditDataTest, AFieldFreedUnderTheEditLeavesItEmpty)
{
    Bind(QStringLiteral("Name"));
    ASSERT_EQ(edit->Text(), QStringLiteral("Рога"));
    std::vector<QString> reported;
    // Finally puts the previous handler back at scope exit. Meanwhile the replacement rethrows the
    // current exception so its Message can be recorded.
    auto reporting = Finally([previous = ApplicationHandleException] { ApplicationHandleException = previous; });
    ApplicationHandleException = [&](TObject*) {
        try {
            throw;
        } catch (const Exception& e) {
            reported.push_back(e.Message());
        }
    };
    // The field itself is deleted while the table stays open.
    delete t->FieldByName(QStringLiteral("Name"));
    EXPECT_EQ(reported, std::vector<QString>{});
    EXPECT_EQ(edit->Field(), nullptr);
    EXPECT_EQ(edit->Text(), QString());
    EXPECT_TRUE(t->Active());
    // The table goes on without the field: Next reaches Qty 4, and the edit stays empty.
    t->Next();
    EXPECT_EQ(t->FieldByName(QStringLiteral("Qty"))->AsInteger(), 4);
    EXPECT_EQ(edit->Text(), QString());
    // Grabbing the widget makes it paint while no field is bound.
    edit->Widget()->grab();
}

TEST_F(EditDataTest, LeavingWithRefusedTextKeepsTheFocusInTheEdit)
{
    Bind(QStringLiteral("Qty"));
    Focus(edit);
    Key(VK_END);
    Type(QStringLiteral("2"));
    // Set after "32" is typed, the validator refuses any write into Qty.
    t->FieldByName(QStringLiteral("Qty"))->OnValidate = TFieldNotifyEvent([](TField*) {
        throw Exception(QStringLiteral("Количество не больше 10"));
    });
    // The error reaches the application's box when the window system moves the focus, and
    // the caller when code does.
    std::vector<QString> errors;
    // Collects errors that reach the application's OnException, to sit alongside the one ErrorOf
    // catches.
    struct Sink {
        std::vector<QString>* errors;
        void Run(TObject*, Exception* e) { errors->push_back(e->Message()); }
    } sink{&errors};
    Application->OnException = TExceptionEvent(&sink, &Sink::Run);
    auto restore = Finally([] { Application->OnException = TExceptionEvent(); });
    const QString raised = ErrorOf([&] { Focus(other); });
    errors.push_back(raised);
    // Whichever path brought an error, it must be the validator's message. Entries holding "<no
    // error>" are skipped.
    for (const QString& e : errors) {
        if (e != QStringLiteral("<no error>")) {
            EXPECT_EQ(e, QStringLiteral("Количество не больше 10"));
        }
    }
    // The edit keeps the focus and its text "32", fully selected (2 characters), while the field
    // still holds 3.
    EXPECT_TRUE(edit->Focused());
    EXPECT_EQ(edit->Text(), QStringLiteral("32"));
    EXPECT_EQ(edit->SelLength(), 2);
    EXPECT_EQ(t->FieldByName(QStringLiteral("Qty"))->AsInteger(), 3);
}

}  // namespace

namespace {

TEST_F(EditDataTest, PostingTheDatasetWritesTheTypedText)
{
    Bind(QStringLiteral("Name"));
    Focus(edit);
    edit->SelectAll();
    Type(QStringLiteral("Рожки"));
    EXPECT_EQ(edit->Text(), QStringLiteral("Рожки"));
    // Post writes the control's pending text without the focus leaving, and Modified is then
    // false.
    t->Post();
    EXPECT_EQ(t->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Рожки"));
    EXPECT_EQ(edit->Text(), QStringLiteral("Рожки"));
    EXPECT_FALSE(edit->Modified);
}

}  // namespace
