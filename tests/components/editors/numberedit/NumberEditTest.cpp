// The number edit: typing keeps a valid number, grouped; range and decimal places; steps by
// keys, buttons and the wheel; display format vs edit format; bad input against a field; the
// drop-down calculator.
#include "support/AppEnvironment.h"
#include "support/EditorFixtures.h"
#include "support/ErrorCapture.h"

#include "components/editors/CalculatorEh.h"
#include "components/editors/DBCtrlsEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Forms.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>

using namespace testsupport;

namespace {

// Built as a QString so it can be joined with literals in the expected texts.
const QString NB = QString(QChar(0x00A0));   // the thousands separator

// The fixture table has one float, one integer, one smallint and one largeint field. The range
// checks of each field type can be tried against it.
class NumberEditTest : public EditorOnForm<TDBNumberEditEh> {
public:
    TMemTableEh* t = nullptr;

    void SetUp() override
    {
        t = Create<TMemTableEh>(form.get());
        t->FieldDefs()->Add(QStringLiteral("Sum"), ftFloat);
        t->FieldDefs()->Add(QStringLiteral("Qty"), ftInteger);
        t->FieldDefs()->Add(QStringLiteral("Small"), ftSmallint);
        t->FieldDefs()->Add(QStringLiteral("Big"), ftLargeint);
        t->CreateDataSet();
        // The record values 12.5, 3, 7 and 5 are what the bad-input cases expect the fields to
        // keep.
        t->AppendRecord({Variant(12.5), Variant(3), Variant(7), Variant(int64_t(5))});
        t->First();
        src = Create<TDataSource>(form.get());
        src->SetDataSet(t);
        ShowEditors();
    }
    // Passes a virtual key straight to the edit's handler with no character and no Qt event. The
    // step tests use it for arrow keys.
    void Key(Word key, TShiftState shift = {}) { edit->HandleKeyPress(key, QChar(), shift); }
    double Val() { return edit->Value().AsDouble(); }
};

// Worked cases: the no-break space is removed; a second comma is dropped ("12,3,4" gives "12,34");
// a sign is kept only in first place ("1-2" gives "12", "+-5" gives "+5"). An exponent's sign is
// dropped ("1,5E-3"), a second E is dropped ("1e2e3" gives "1e23"), and a point is dropped ("12.5"
// gives "125").
TEST(NumberText, FilterKeepsOneNumberShape)
{
    struct Case { const char* In; const char* Out; };
    const Case cases[] = {
        {"1" "\xC2\xA0" "234,5", "1234,5"}, {"12,3,4", "12,34"}, {"-12", "-12"}, {"1-2", "12"},
        {"+-5", "+5"}, {"1,5E3", "1,5E3"},  {"1,5E-3", "1,5E3"},  {"1e2e3", "1e23"},  {"abc", ""},
        {"12.5", "125"}, {"-", "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TCustomDBNumberEditEh::FilterNumberText(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;
}

// Keeps only the part before ';' and removes text quoted with ' or " (a doubled quote counts as
// part of the quoted text). It also removes '%' and shortens "E+00" to "E+0". An empty format
// stays empty.
TEST(NumberText, EditFormatKeepsThePlaceholdersOfTheFirstSection)
{
    struct Case { const char* In; const char* Out; };
    const Case cases[] = {
        {",0.00 'руб.'", ",0.00"}, {"#,##0.00;-#,##0.00", "#,##0.00"}, {"0.00E+00", "0.00E+0"},
        {"\"N\"0.0", "0.0"},      {"0.0%", "0.0"},                    {"'it''s'0", "0"}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TCustomDBNumberEditEh::EditFormatFromDisplayFormat(QString::fromUtf8(c.In)),
                  QString::fromUtf8(c.Out))
            << c.In;
}

// When Max exceeds Min, both bounds clamp. Otherwise a bound applies only if the other one is
// zero: (10, 0) lifts 3 to 10, and (0, -5) lowers 3 to -5. With both nonzero in the wrong order,
// (5, 3), neither applies.
TEST_F(NumberEditTest, RangeAndRounding)
{
    struct Case { double Min, Max; unsigned Places; double In, Out; };
    const Case cases[] = {
        {0, 100, 2, 150, 100},   {0, 100, 2, -5, 0},      {10, 0, 2, 3, 10},   {10, 0, 2, 1e6, 1e6},
        {0, -5, 2, 3, -5},       {0, -5, 2, -100, -100},  {5, 3, 2, 100, 100}, {5, 3, 2, 1, 1},
        {0, 0, 0, 2.5, 2},       {0, 0, 0, 3.5, 4},       {0, 0, 2, 1.005, 1}, {0, 0, 1, 1.25, 1.2},
        {0, 0, 2, 1e30, 1e30},   {0, 0, 2, -9e17, -9e17}, {0, 0, 38, 1.23456, 1.23456},
    };
    // Rounding cases: ties go to the even digit (2.5 gives 2, 3.5 gives 4, 1.25 gives 1.2). The
    // value 1.005 at two places gives 1. At 38 places, and for 1e30 and -9e17, the value stays as
    // it is.
    for (const Case& c : cases) {
        edit->SetMinValue(c.Min);
        edit->SetMaxValue(c.Max);
        edit->SetDecimalPlaces(c.Places);
        EXPECT_DOUBLE_EQ(edit->NormalizeValue(c.In), c.Out) << c.Min << " " << c.Max << " " << c.In;
    }
}

// With the format ",0.00", digits are regrouped into thousands as they are typed.
TEST_F(NumberEditTest, TypingKeepsAValidNumberGroupedByThousands)
{
    edit->SetDisplayFormat(QStringLiteral(",0.00"));
    Focus(edit);
    Type(QStringLiteral("1234567"));
    EXPECT_EQ(edit->Text(), "1" + NB + "234" + NB + "567");
    EXPECT_DOUBLE_EQ(Val(), 1234567);
    Type(QStringLiteral("x"));      // refused
    Type(QStringLiteral(".5"));     // the point becomes the decimal separator
    EXPECT_EQ(edit->Text(), "1" + NB + "234" + NB + "567,5");
    Type(QStringLiteral("55"));     // two decimal places: the third digit is refused
    EXPECT_EQ(edit->Text(), "1" + NB + "234" + NB + "567,55");
    EXPECT_DOUBLE_EQ(Val(), 1234567.55);
    // Backspace right after a separator only steps over it.
    edit->SetSelStart(6);
    edit->SetSelLength(0);
    Type(QString(QChar(VK_BACK)));
    // Position 6 is just after the no-break space at index 5 ("1 234 567"). Backspace moves the
    // caret to 5 and deletes nothing.
    EXPECT_EQ(edit->SelStart(), 5);
    EXPECT_EQ(edit->Text(), "1" + NB + "234" + NB + "567,55");
    // Leaving shows the display format.
    Focus(other);
    EXPECT_EQ(edit->Text(), "1" + NB + "234" + NB + "567,55");
    // With no field bound, the value is kept in DataIndependentValue.
    EXPECT_DOUBLE_EQ(edit->DataLink()->DataIndependentValue.AsDouble(), 1234567.55);
}

// The edit's own key handler sees every key as typed before the number edit judges it: a
// handler that turns the "ю" key of the Russian layout into a point types the decimal
// separator.
TEST_F(NumberEditTest, KeyHandlerSeesTheKeyBeforeTheNumberJudgesIt)
{
    QString seen;
    // Records each character and turns "ю" into a point, which the edit then takes as the decimal
    // separator. The "x" reaches the handler but is still refused.
    edit->OnKeyPress = TKeyPressEvent([&](TObject*, QChar& k) {
        seen += k;
        if (k == QChar(0x044E))
            k = u'.';
    });
    Focus(edit);
    Type(QString::fromUtf8("2\u044E5x"));
    EXPECT_EQ(seen, QString::fromUtf8("2\u044E5x"));
    EXPECT_EQ(edit->Text(), QStringLiteral("2,5"));
    EXPECT_DOUBLE_EQ(Val(), 2.5);
}

// A sign is refused while negatives are out of range. A comma is refused at zero places. At two
// places, 15 integer digits is the most, so a 16th digit is refused and, after 15 digits, so are
// decimals. An E typed with its digits is dropped as well.
TEST_F(NumberEditTest, RefusedKeys)
{
    struct Case { double Min, Max; unsigned Places; const char* Keys; const char* Text; };
    const Case cases[] = {
        {0, 100, 2, "-5", "5"},                         // no sign when only positives are allowed
        {0, 0, 0, "12,5", "125"},                       // no decimals
        {0, 0, 2, "-3", "-3"},
        {0, 0, 2, "1-", "1"},
        {0, 0, 2, "123456789012345,12", "123456789012345,"},   // also after the separator
        {0, 0, 2, "1234567890123456", "123456789012345"},   // 17 - 2 integer digits at most
        {0, 0, 1, "1,5E3", "1,5"},                      // an unfinished exponent is no number
        {0, 0, 1, "1,55", "1,5"},
    };
    for (const Case& c : cases) {
        edit->SetMinValue(c.Min);
        edit->SetMaxValue(c.Max);
        edit->SetDecimalPlaces(c.Places);
        // Each case starts from a null value. Focusing the other control ends the case's editing.
        edit->SetValue(Variant::Null());
        Focus(edit);
        Type(QString::fromUtf8(c.Keys));
        EXPECT_EQ(edit->Text(), QString::fromUtf8(c.Text)) << c.Keys;
        Focus(other);
    }
}

// SetText accepts an exponent, but the text is shown again without it.
TEST_F(NumberEditTest, TextWithAnExponent)
{
    edit->SetDecimalPlaces(1);
    edit->SetText(QStringLiteral("1,5E3"));
    EXPECT_DOUBLE_EQ(Val(), 1500);
    EXPECT_EQ(edit->Text(), "1500");
}

// The clamp happens while typing: the value is already 100 before the focus leaves.
TEST_F(NumberEditTest, TypedValueIsClampedAndRounded)
{
    edit->SetMinValue(0);
    edit->SetMaxValue(100);
    Focus(edit);
    Type(QStringLiteral("150"));
    EXPECT_DOUBLE_EQ(Val(), 100);
    Focus(other);
    EXPECT_EQ(edit->Text(), "100");
}

// Trace with increment 2.5: from empty, Down gives 2.5. Up twice gives 7.5, Down gives 5. With the
// bounds (0, 6), Up clamps to 6, and three Downs give 3.5, 1 and then 0, clamped from -1.5.
TEST_F(NumberEditTest, IncrementsByKeysButtonsAndWheel)
{
    edit->SetIncrement(2.5);
    Focus(edit);
    Key(VK_DOWN);   // from empty: +Increment either way
    EXPECT_DOUBLE_EQ(Val(), 2.5);
    Key(VK_UP);
    Key(VK_UP);
    EXPECT_DOUBLE_EQ(Val(), 7.5);
    // After each step the whole text is selected.
    EXPECT_EQ(edit->SelLength(), int(edit->Text().size()));
    Key(VK_DOWN);
    EXPECT_DOUBLE_EQ(Val(), 5);
    edit->SetMinValue(0);
    edit->SetMaxValue(6);
    Key(VK_UP);
    EXPECT_DOUBLE_EQ(Val(), 6);
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_DOUBLE_EQ(Val(), 0);

    auto wheel = [&](int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // A vertical angle delta of +120 is one step up, so the value goes from 0 to 2.5.
        QWheelEvent e(QPointF(5, 5), edit->Widget()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(edit->Widget(), &e);
    };
    wheel(120);
    EXPECT_DOUBLE_EQ(Val(), 2.5);
    wheel(120, Qt::ShiftModifier);   // a shift key held: not a step
    EXPECT_DOUBLE_EQ(Val(), 2.5);

    // Up/down buttons.
    TEditButtonEh* spin = edit->EditButton();
    spin->SetStyle(ebsUpDownEh);
    spin->SetVisible(true);
    Pump();
    TEditButtonControlEh* control = edit->GetEditButtonControlByEditButton(spin);
    ASSERT_NE(control, nullptr);
    bool autoRepeat = false;
    // Going by the values, true steps up (2.5 to 5) and false steps down (two presses take 5 to
    // 0).
    control->EditButtonDown(true, autoRepeat);
    EXPECT_DOUBLE_EQ(Val(), 5);
    control->EditButtonDown(false, autoRepeat);
    control->EditButtonDown(false, autoRepeat);
    EXPECT_DOUBLE_EQ(Val(), 0);

    // Read-only: no steps.
    edit->SetReadOnly(true);
    Key(VK_UP);
    control->EditButtonDown(true, autoRepeat);
    wheel(120);
    EXPECT_DOUBLE_EQ(Val(), 0);
}

TEST_F(NumberEditTest, DisplayFormatUnfocusedEditFormatFocused)
{
    // Bound to Sum, the edit shows the display format while unfocused. While focused it shows the
    // edit format taken from it.
    Bind(QStringLiteral("Sum"));
    edit->SetDisplayFormat(QStringLiteral(",0.00 'руб.'"));
    t->Edit();
    t->FieldByName(QStringLiteral("Sum"))->SetValue(Variant(1234.5));
    t->Post();
    EXPECT_EQ(edit->Text(), "1" + NB + "234,50 руб.");
    Focus(edit);
    EXPECT_EQ(edit->EditFormat(), ",0.00");
    EXPECT_EQ(edit->Text(), "1" + NB + "234,50");
    Focus(other);
    EXPECT_EQ(edit->Text(), "1" + NB + "234,50 руб.");

    // The field's format when the control has none; currency without a format.
    auto* sum = static_cast<TFloatField*>(t->FieldByName(QStringLiteral("Sum")));
    auto* edit2 = Create<TDBNumberEditEh>(form.get());
    edit2->SetParent(form.get());
    // With no format of its own, the edit uses the field's display format, so "0.0" gives "1234,5"
    // with no grouping.
    sum->SetDisplayFormat(QStringLiteral("0.0"));
    edit2->SetDataSource(src);
    edit2->SetDataField(QStringLiteral("Sum"));
    EXPECT_EQ(edit2->DisplayFormat(), "0.0");
    EXPECT_EQ(edit2->Text(), "1234,5");
    sum->SetDisplayFormat(QString());
    edit2->SetCurrency(true);
    // In currency mode with no formats, the edit format is ",#.00" and the text matches CurrToStrF
    // with two digits.
    EXPECT_EQ(edit2->EditFormat(), ",#.00");
    EXPECT_EQ(edit2->Text(), CurrToStrF(Currency::FromDouble(1234.5), ffCurrency, 2));
    // Past the currency type's range the number is shown, not an overflow.
    edit2->SetValue(Variant(1e30));
    EXPECT_FALSE(edit2->Text().isEmpty());
    // The field takes 1e30 even though the text is not in currency form.
    EXPECT_DOUBLE_EQ(sum->AsFloat(), 1e30);
}

TEST_F(NumberEditTest, DecimalPlacesRoundWhatIsTyped)
{
    Bind(QStringLiteral("Sum"));
    edit->SetDecimalPlaces(0);
    Focus(edit);
    edit->SelectAll();
    Type(QStringLiteral("42"));
    Type(QStringLiteral(","));   // refused
    EXPECT_EQ(edit->Text(), "42");
    edit->SetDecimalPlaces(1);
    edit->SelectAll();
    // At one place, the third typed character is refused, leaving "2,2". That value reaches the
    // field when the focus leaves.
    Type(QStringLiteral("2,25"));
    EXPECT_EQ(edit->Text(), "2,2");
    Focus(other);
    EXPECT_DOUBLE_EQ(t->FieldByName(QStringLiteral("Sum"))->AsFloat(), 2.2);
}

// Bad input against a bound field: a text that is no number, a number past the field's range,
// a number past 64 bits.
TEST_F(NumberEditTest, BadInputLeavesTheFieldAndShowsItsValue)
{
    // The cases are: text with no number, blanks, 100000 in a smallint, 5e9 in an integer, and
    // 1E30 in a largeint, all refused. A float field takes 1E30 and -7,25.
    struct Case { const char* Field; const char* Text; bool Raises; double FieldAfter; };
    const Case cases[] = {
        {"Sum", "abc", true, 12.5},
        {"Sum", "   ", true, 12.5},
        {"Small", "100000", true, 7},
        {"Qty", "5000000000", true, 3},
        {"Big", "1E30", true, 5},
        {"Sum", "1E30", false, 1e30},
        {"Sum", "-7,25", false, -7.25},
    };
    for (const Case& c : cases) {
        // Each case starts in browse state on the first record, whatever the previous case left.
        t->Cancel();
        t->First();
        if (t->State() != dsBrowse)
            t->Cancel();
        Bind(QString::fromUtf8(c.Field));
        TField* f = t->FieldByName(QString::fromUtf8(c.Field));
        const Variant before = f->Value();
        bool raised = false;
        try {
            edit->SetText(QString::fromUtf8(c.Text));
        } catch (const Exception&) {
            raised = true;
        }
        EXPECT_EQ(raised, c.Raises) << c.Field << " " << c.Text;
        EXPECT_DOUBLE_EQ(f->AsFloat(), c.FieldAfter) << c.Field << " " << c.Text;
        if (c.Raises) {
            EXPECT_TRUE(VarEqualsEh(f->Value(), before)) << c.Field << " " << c.Text;
            // After a refused text, the edit shows the field's display text again.
            EXPECT_EQ(edit->Text(), f->DisplayText()) << c.Field << " " << c.Text;
        }
        if (t->State() != dsBrowse)
            t->Cancel();
        // Writes the value back so the next case sees the original record.
        t->Edit();
        f->SetValue(before);
        t->Post();
    }
}

TEST_F(NumberEditTest, PasteReplacesTheValueOrLeavesTheText)
{
    Focus(edit);
    Type(QStringLiteral("12"));
    // Grouped text with a comma is read as 3456.75 and replaces the typed 12 completely.
    Clipboard()->SetAsText("3" + NB + "456,75");
    edit->Perform(WM_PASTE, 0, 0);
    EXPECT_DOUBLE_EQ(Val(), 3456.75);
    // Clipboard text that is no number is refused: the text and the value stay as they were.
    Clipboard()->SetAsText(QStringLiteral("пусто"));
    const QString before = edit->Text();
    edit->Perform(WM_PASTE, 0, 0);
    EXPECT_EQ(edit->Text(), before);
    EXPECT_DOUBLE_EQ(Val(), 3456.75);
}

// Ctrl+V with more decimals than the edit keeps is refused as typing them is, not rounded.
TEST_F(NumberEditTest, PasteWithMoreDecimalsThanKeptIsRefusedAsTypingIs)
{
    struct Case { unsigned Places; const char* Pasted; bool Taken; double After; };
    const Case cases[] = {
        {2, "0.125", false, 12.5}, {2, "0,125", false, 12.5}, {2, "0,120", false, 12.5}, {2, "0.12", true, 0.12},
        {1, "1,5E3", true, 1500},  {0, "3,5", false, 12.5},   {0, "3,", false, 12.5},   {0, "7", true, 7},
        {3, "0.125", true, 0.125},
    };
    Focus(edit);
    for (const Case& c : cases) {
        edit->SetDecimalPlaces(c.Places);
        edit->SetValue(Variant(12.5));
        const QString before = edit->Text();
        Clipboard()->SetAsText(QString::fromUtf8(c.Pasted));
        // Ctrl+V is sent as a key event with the control character 22 as its text.
        testsupport::Key(edit, Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
        EXPECT_DOUBLE_EQ(Val(), c.After) << c.Places << " " << c.Pasted;
        if (!c.Taken) {
            EXPECT_EQ(edit->Text(), before) << c.Places << " " << c.Pasted;
        }
    }
    // Typing the third decimal is refused alike.
    edit->SetDecimalPlaces(2);
    edit->SetValue(Variant::Null());
    Type(QStringLiteral("0,125"));
    EXPECT_EQ(edit->Text(), QStringLiteral("0,12"));
}

// Opened from the edit button, the calculator is its own window, but the focus stays in the edit.
// Keys therefore reach the calculator through the edit.
TEST_F(NumberEditTest, CalculatorDropsDownAndHandsItsValueBack)
{
    Bind(QStringLiteral("Sum"));
    edit->EditButton()->SetVisible(true);
    Pump();
    Focus(edit);
    TEditButtonControlEh* button = edit->GetEditButtonControlByEditButton(edit->EditButton());
    ASSERT_NE(button, nullptr);
    bool autoRepeat = false;
    button->EditButtonDown(false, autoRepeat);
    ASSERT_TRUE(edit->CalculatorVisible());
    EXPECT_TRUE(edit->DroppedDown());
    auto* calc = dynamic_cast<TPopupCalculatorEh*>(edit->GetDropDownCalculator());
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->DisplayText(), "12,5");
    EXPECT_TRUE(calc->Widget()->isWindow());
    EXPECT_EQ(QApplication::focusWidget(), edit->Widget());

    // Keys typed into the edit go to the calculator: "0 - 3 Enter" computes, Enter accepts.
    auto press = [&](int qtKey, const QString& text) {
        QKeyEvent k(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
        QApplication::sendEvent(edit->Widget(), &k);
        QKeyEvent r(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
        QApplication::sendEvent(edit->Widget(), &r);
    };
    // "c" clears the calculator first, so the calculation does not start from 12,5.
    press(Qt::Key_C, "c");
    press(Qt::Key_0, "0");
    press(Qt::Key_Minus, "-");
    press(Qt::Key_3, "3");
    // The first Return computes and the calculator stays open. The second Return accepts, closes
    // it and sets the value to -3.
    press(Qt::Key_Return, "\r");
    EXPECT_TRUE(edit->CalculatorVisible());
    EXPECT_EQ(calc->DisplayText(), "-3");
    press(Qt::Key_Return, "\r");
    EXPECT_FALSE(edit->CalculatorVisible());
    EXPECT_FALSE(edit->DroppedDown());
    EXPECT_DOUBLE_EQ(Val(), -3);
    Focus(other);
    EXPECT_DOUBLE_EQ(t->FieldByName(QStringLiteral("Sum"))->AsFloat(), -3);

    // Escape closes without taking the value; so does an error on Enter's "Ok".
    Focus(edit);
    button->EditButtonDown(false, autoRepeat);
    ASSERT_TRUE(edit->CalculatorVisible());
    press(Qt::Key_9, "9");
    press(Qt::Key_Escape, "\x1b");
    EXPECT_FALSE(edit->CalculatorVisible());
    EXPECT_DOUBLE_EQ(Val(), -3);
    button->EditButtonDown(false, autoRepeat);
    press(Qt::Key_1, "1");
    press(Qt::Key_Slash, "/");
    press(Qt::Key_0, "0");
    press(Qt::Key_Return, "\r");
    // Dividing by zero shows "Error". CloseUp(true) then leaves the value at -3.
    EXPECT_EQ(calc->DisplayText(), "Error");
    edit->CloseUp(true);
    EXPECT_DOUBLE_EQ(Val(), -3);

    // Losing the focus closes it without accepting.
    button->EditButtonDown(false, autoRepeat);
    press(Qt::Key_7, "7");
    // Losing the focus closes the calculator without accepting, so the field keeps -3.
    Focus(other);
    EXPECT_FALSE(edit->CalculatorVisible());
    EXPECT_DOUBLE_EQ(t->FieldByName(QStringLiteral("Sum"))->AsFloat(), -3);
}

// While the calculator is down the keys are its own: Delete clears it and the arrows leave
// the edit's value alone.
TEST_F(NumberEditTest, KeysGoToTheOpenCalculator)
{
    Bind(QStringLiteral("Sum"));
    Focus(edit);
    edit->DropDown();
    ASSERT_TRUE(edit->CalculatorVisible());
    auto* calc = dynamic_cast<TPopupCalculatorEh*>(edit->GetDropDownCalculator());
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->DisplayText(), "12,5");
    // Delete clears the calculator to "0". The arrows neither step the edit's value nor put the
    // table into edit state.
    testsupport::Key(edit, Qt::Key_Delete);
    EXPECT_EQ(calc->DisplayText(), "0");
    testsupport::Key(edit, Qt::Key_Up);
    testsupport::Key(edit, Qt::Key_Down);
    EXPECT_TRUE(edit->CalculatorVisible());
    EXPECT_DOUBLE_EQ(Val(), 12.5);
    EXPECT_EQ(t->State(), dsBrowse);
    testsupport::Key(edit, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    EXPECT_FALSE(edit->CalculatorVisible());
    EXPECT_DOUBLE_EQ(Val(), 12.5);
}

TEST_F(NumberEditTest, FieldFallbacksAndAlignment)
{
    // The field's bounds are used while the edit has none of its own. Setting MaxValue on the edit
    // overrides the field's and marks only that value as assigned.
    auto* qty = static_cast<TIntegerField*>(t->FieldByName(QStringLiteral("Qty")));
    qty->SetMinValue(1);
    qty->SetMaxValue(50);
    Bind(QStringLiteral("Qty"));
    EXPECT_EQ(edit->MinValue(), 1);
    EXPECT_EQ(edit->MaxValue(), 50);
    edit->SetMaxValue(10);
    EXPECT_EQ(edit->MaxValue(), 10);
    EXPECT_TRUE(edit->AssignedValues().Contains(evMaxValueEh));
    EXPECT_FALSE(edit->AssignedValues().Contains(evMinValueEh));
    EXPECT_EQ(edit->Alignment(), qty->Alignment());
    // An unbound edit is right-aligned, has a null value and shows an empty text.
    auto* free = Create<TDBNumberEditEh>(form.get());
    EXPECT_EQ(free->Alignment(), taRightJustify);
    EXPECT_TRUE(free->Value().IsNull());
    EXPECT_EQ(free->Text(), "");
}

}  // namespace

namespace {

TEST_F(NumberEditTest, OnlyOwnSettingsAreStored)
{
    // Only the display format and the maximum are set on the edit, so only they are written.
    // Minimum, currency and increment are written only once they are set.
    Bind(QStringLiteral("Sum"));
    edit->SetDisplayFormat(QStringLiteral("0.00"));
    edit->SetMaxValue(99);
    const QString text = ComponentToText(edit);
    EXPECT_TRUE(text.contains(QStringLiteral("DisplayFormat = '0.00'"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("MaxValue = 99"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("MinValue"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("currency"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Increment"))) << text.toStdString();
    edit->SetIncrement(0.5);
    EXPECT_TRUE(ComponentToText(edit).contains(QStringLiteral("Increment = 0.5")));
}

}  // namespace

namespace {

// Bound to a text field, the edit shows a text that is no number empty, without raising as
// the cursor moves onto its record, and a number typed over it is written. A table freed under
// typed text takes nothing.
class NumberEditOverText : public EditorOnForm<TDBNumberEditEh> {};

TEST_F(NumberEditOverText, ATextThatIsNoNumberShowsEmptyAndTakesATypedNumber)
{
    // A string field with one number text and one text that is no number.
    auto* t = Create<TMemTableEh>(form.get());
    t->FieldDefs()->Add(QStringLiteral("Note"), ftString, 20);
    t->CreateDataSet();
    t->AppendRecord({Variant(QStringLiteral("5"))});
    t->AppendRecord({Variant(QStringLiteral("abc"))});
    t->First();
    src = Create<TDataSource>(form.get());
    src->SetDataSet(t);
    ShowEditors();
    Bind("Note");
    EXPECT_EQ(edit->Text(), "5");
    // Moving onto the "abc" record raises nothing.
    EXPECT_EQ(ErrorOf([&] { t->Next(); }), "<no error>");
    EXPECT_EQ(edit->Text(), "");
    EXPECT_TRUE(edit->Value().IsNull());
    // Showing the record empty does not write to the field.
    EXPECT_EQ(t->FieldByName("Note")->AsString(), "abc");
    Focus(edit);
    edit->SelectAll();
    Type("12");
    Focus(other);
    EXPECT_EQ(t->FieldByName("Note")->AsString(), "12");

    Focus(edit);
    edit->SelectAll();
    Type("7");
    // The table is freed while typed text is still pending. Leaving the edit then writes nothing
    // and clears the text.
    delete t;
    Focus(other);
    EXPECT_EQ(edit->Text(), "");
}

}  // namespace

// The table closed or freed under the open calculator closes it unaccepted; Enter then takes
// nothing and nothing is written.
TEST_F(NumberEditTest, ClosingTheTableUnderTheCalculatorClosesIt)
{
    Bind(QStringLiteral("Sum"));
    std::vector<bool> closes;
    // Records the accept flag of each close.
    edit->OnCloseUp = [&](TObject*, bool accept) { closes.push_back(accept); };
    // Runs once with the table closed and once with it freed.
    for (const bool freed : {false, true}) {
        SCOPED_TRACE(freed ? "freed" : "closed");
        closes.clear();
        Focus(edit);
        edit->DropDown();
        ASSERT_TRUE(edit->CalculatorVisible());
        Type("7");
        if (freed) {
            delete t;
            // Clears the pointer so that later code does not use the freed table.
            t = nullptr;
        } else {
            t->Close();
        }
        EXPECT_FALSE(edit->CalculatorVisible());
        EXPECT_FALSE(edit->GetDropDownCalculator()->Widget()->isVisible());
        EXPECT_EQ(closes, std::vector<bool>({false}));
        // Enter is given straight to the handler after the close. It takes nothing and the text is
        // empty.
        edit->HandleKeyPress(0, QChar(u'\r'), {});
        EXPECT_EQ(edit->Text(), "");
        if (!freed) {
            t->Open();
            // The reopened table still holds 12.5; the typed 7 was never written.
            EXPECT_DOUBLE_EQ(t->FieldByName("Sum")->AsFloat(), 12.5);
        }
        Focus(other);
    }
}
