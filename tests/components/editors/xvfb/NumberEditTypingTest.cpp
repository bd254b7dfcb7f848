// The number edit and its calculator under keys and clicks the X server hands to the program,
// as the user's keyboard and mouse give them (not events sent to the control).
#include "EditOnXServer.h"

#include "components/editors/CalculatorEh.h"
#include "platform/rtl/SysUtils.h"

using namespace testsupport;

namespace {

class NumberEditTyping : public EditOnXServer<TDBNumberEditEh> {
protected:
    void SetUp() override
    {
        EditOnXServer::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Edit->SetDisplayFormat(QStringLiteral(",0.00"));
        ShowFocused();
    }
    TPopupCalculatorEh* Calculator() { return dynamic_cast<TPopupCalculatorEh*>(Edit->GetDropDownCalculator()); }
    // A click on the button drops the calculator down; nil when it did not come.
    TPopupCalculatorEh* DropCalculator()
    {
        Pointer.Click(ButtonCentre());
        if (!WaitFor([&] { return Edit->CalculatorVisible() && Calculator()->Widget()->isVisible(); }))
            return nullptr;
        return Calculator();
    }

    const QString Nbsp = QString(QChar(0x00A0));
};

TEST_F(NumberEditTyping, TypedDigitsAreGroupedAndTheArrowsStep)
{
    Type(QStringLiteral("1234567"));
    ASSERT_TRUE(Shows(QStringLiteral("1") + Nbsp + QStringLiteral("234") + Nbsp + QStringLiteral("567")));
    EXPECT_DOUBLE_EQ(Edit->Value().AsDouble(), 1234567);
    // "." on the keyboard is the decimal separator; a third decimal is refused.
    Type(QStringLiteral(".257"));
    ASSERT_TRUE(Shows(QStringLiteral("1") + Nbsp + QStringLiteral("234") + Nbsp + QStringLiteral("567,25")));
    EXPECT_DOUBLE_EQ(Edit->Value().AsDouble(), 1234567.25);
    // Backspace right after a separator only steps over it.
    for (int i = 0; i < 6; ++i)
        Key(xkey::Left);
    ASSERT_TRUE(WaitFor([&] { return Edit->SelStart() == 6; }));
    Key(xkey::BackSpace);
    EXPECT_TRUE(Shows(QStringLiteral("1") + Nbsp + QStringLiteral("234") + Nbsp + QStringLiteral("567,25")));
    EXPECT_TRUE(WaitFor([&] { return Edit->SelStart() == 5; }));
    Key(xkey::Up);
    EXPECT_TRUE(WaitFor([&] { return Edit->Value().AsDouble() == 1234568.25; }));
}

TEST_F(NumberEditTyping, ARangeFromZeroRefusesTheMinusAndClampsTheValue)
{
    Edit->SetMinValue(0);
    Edit->SetMaxValue(100);
    Type(QStringLiteral("-150"));
    ASSERT_TRUE(Shows(QStringLiteral("150")));
    EXPECT_DOUBLE_EQ(Edit->Value().AsDouble(), 100);
    Other->SetFocus();
    EXPECT_TRUE(Shows(QStringLiteral("100,00")));
}

TEST_F(NumberEditTyping, FromAnEmptyValueDownStepsUp)
{
    Edit->SetIncrement(5);
    Key(xkey::Down);
    EXPECT_TRUE(WaitFor([&] { return !Edit->Value().IsNull() && Edit->Value().AsDouble() == 5; }));
}

// Wheel notches over the edit step its value; over the edit with the calculator down they step
// the calculator's number, which Enter then hands over.
TEST_F(NumberEditTyping, WheelNotchesStepTheValueOrTheOpenCalculator)
{
    Edit->SetValue(Variant(10.0));
    const QPoint middle = Screen(Edit, TPoint(Edit->Width() / 3, Edit->Height() / 2));
    Pointer.Wheel(middle, true, 2);
    ASSERT_TRUE(WaitFor([&] { return Edit->Value().AsDouble() == 12; }));
    Pointer.Wheel(middle, false);
    ASSERT_TRUE(WaitFor([&] { return Edit->Value().AsDouble() == 11; }));
    ASSERT_NE(DropCalculator(), nullptr);
    Pointer.Wheel(middle, true, 3);
    EXPECT_TRUE(WaitFor([&] { return Calculator()->DisplayText() == QStringLiteral("14"); }));
    EXPECT_EQ(Edit->Value().AsDouble(), 11);
    Key(xkey::Return);
    ASSERT_TRUE(WaitFor([&] { return !Edit->CalculatorVisible(); }));
    EXPECT_EQ(Edit->Value().AsDouble(), 14);
}

// The calculator dropped by a click on the button takes the keys while it is down; Enter
// computes what is pending before it accepts, also with a left operand of 0.
TEST_F(NumberEditTyping, TheCalculatorComputesAPendingOperationBeforeItAccepts)
{
    TPopupCalculatorEh* calc = DropCalculator();
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), Edit->Widget());
    Type(QStringLiteral("0-3"));
    ASSERT_TRUE(WaitFor([&] { return calc->DisplayText() == QStringLiteral("3"); }));
    Key(xkey::Return);
    ASSERT_TRUE(WaitFor([&] { return calc->DisplayText() == QStringLiteral("-3"); }));
    EXPECT_TRUE(Edit->CalculatorVisible());
    Key(xkey::Return);
    ASSERT_TRUE(WaitFor([&] { return !Edit->CalculatorVisible(); }));
    EXPECT_DOUBLE_EQ(Edit->Value().AsDouble(), -3);
    // Escape closes it and keeps the value.
    ASSERT_NE(DropCalculator(), nullptr);
    Type(QStringLiteral("9"));
    Key(xkey::Escape);
    ASSERT_TRUE(WaitFor([&] { return !Edit->CalculatorVisible(); }));
    EXPECT_DOUBLE_EQ(Edit->Value().AsDouble(), -3);
}

// Keys pressed right after the click, before the program has shown the calculator, reach it.
TEST_F(NumberEditTyping, KeysTypedAheadOfTheCalculatorReachIt)
{
    Pointer.Click(ButtonCentre());
    Type(QStringLiteral("12-5"));
    Keyboard.Click(Keyboard.KeyCodeOf(xkey::Return));
    Keyboard.Click(Keyboard.KeyCodeOf(xkey::Return));
    EXPECT_TRUE(WaitFor([&] { return !Edit->Value().IsNull() && Edit->Value().AsDouble() == 7; }));
    EXPECT_FALSE(Edit->CalculatorVisible());
}

// The calculator's own buttons, clicked with the mouse, work in the window that never takes
// the focus; a click on a button does not close it.
TEST_F(NumberEditTyping, TheCalculatorsButtonsTakeClicks)
{
    TPopupCalculatorEh* calc = DropCalculator();
    ASSERT_NE(calc, nullptr);
    const auto click = [&](const char* name) {
        auto* b = dynamic_cast<TControl*>(calc->FindComponent(QLatin1String(name)));
        ASSERT_NE(b, nullptr) << name;
        Pointer.Click(Centre(b));
        WaitEvents(30);
    };
    click("SpeedButton1");    // 7
    click("SpeedButton13");   // +
    click("SpeedButton6");    // 2
    ASSERT_TRUE(WaitFor([&] { return calc->DisplayText() == QStringLiteral("2"); }));
    EXPECT_TRUE(Edit->CalculatorVisible());
    click("spEqual");         // "=": computes
    ASSERT_TRUE(WaitFor([&] { return calc->DisplayText() == QStringLiteral("9"); }));
    EXPECT_TRUE(Edit->CalculatorVisible());
    click("spEqual");         // "Ok": accepts
    ASSERT_TRUE(WaitFor([&] { return !Edit->CalculatorVisible(); }));
    EXPECT_DOUBLE_EQ(Edit->Value().AsDouble(), 9);
}

// Right to left the calculator hangs under the edit with its right edge at the edit's and takes
// clicks there.
TEST_F(NumberEditTyping, RightToLeftTheCalculatorAlignsWithTheRightEdge)
{
    Edit->SetBiDiMode(bdRightToLeft);
    TPopupCalculatorEh* calc = DropCalculator();
    ASSERT_NE(calc, nullptr);
    QWidget* w = calc->Widget();
    const QPoint editRight = Edit->Widget()->mapToGlobal(QPoint(Edit->Width(), Edit->Height()));
    EXPECT_EQ(w->geometry().right() + 1, editRight.x());
    EXPECT_EQ(w->geometry().top(), editRight.y());
    auto* seven = dynamic_cast<TControl*>(calc->FindComponent(QStringLiteral("SpeedButton1")));
    ASSERT_NE(seven, nullptr);
    Pointer.Click(Centre(seven));
    EXPECT_TRUE(WaitFor([&] { return calc->DisplayText() == QStringLiteral("7"); }));
    Key(xkey::Return);
    ASSERT_TRUE(WaitFor([&] { return !Edit->CalculatorVisible(); }));
    EXPECT_DOUBLE_EQ(Edit->Value().AsDouble(), 7);
}

}  // namespace
