// The number edit and its calculator under keys and clicks the X server hands to the program,
// as the user's keyboard and mouse give them (not events sent to the control).
#include "support/ScreenPictures.h"
#include "support/ServerKeyboard.h"
#include "support/XvfbEnvironment.h"

#include "components/editors/CalculatorEh.h"
#include "components/editors/DBCtrlsEh.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"

#include <QApplication>
#include <QWidget>

using namespace testsupport;

namespace {

class NumberEditTyping : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        ASSERT_TRUE(Keyboard.Available()) << "the X server has no test extension";
        Form = CreateUnique<TForm>(nullptr);
        Form->SetBounds(300, 300, 320, 160);
        Edit = Create<TDBNumberEditEh>(Form.get());
        Edit->SetParent(Form.get());
        Edit->SetBounds(10, 10, 200, 22);
        Other = Create<TDBEditEh>(Form.get());
        Other->SetParent(Form.get());
        Other->SetBounds(10, 100, 100, 22);
        Edit->SetDisplayFormat(QStringLiteral(",0.00"));
        ShowAndFocus(Form.get(), Edit);
        ASSERT_EQ(QApplication::focusWidget(), Edit->Widget());
        ASSERT_TRUE(WaitFor([&] { return Keyboard.FocusWindow() == xcb_window_t(Form->Widget()->winId()); }));
    }
    void TearDown() override
    {
        Form.reset();
        WaitEvents(50);
    }

    void Key(xcb_keysym_t Sym)
    {
        Keyboard.Click(Keyboard.KeyCodeOf(Sym));
        WaitEvents(20);
    }
    void Type(const QString& Text)
    {
        ASSERT_TRUE(Keyboard.Type(Text)) << Text.toStdString();
    }
    // Waits until the edit's text reads Text.
    ::testing::AssertionResult Shows(const QString& Text)
    {
        if (WaitFor([&] { return Edit->Text() == Text; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the edit shows \"" << Edit->Text().toStdString() << "\", not \""
                                             << Text.toStdString() << "\"";
    }
    TPopupCalculatorEh* Calculator() { return dynamic_cast<TPopupCalculatorEh*>(Edit->GetDropDownCalculator()); }

    TServerKeyboard Keyboard;
    TServerPointer Pointer;
    std::unique_ptr<TForm> Form;
    TDBNumberEditEh* Edit = nullptr;
    TDBEditEh* Other = nullptr;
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
    const TPoint m = Edit->ClientToScreen(TPoint(Edit->Width() / 3, Edit->Height() / 2));
    const QPoint middle(m.X, m.Y);
    Pointer.Wheel(middle, true, 2);
    ASSERT_TRUE(WaitFor([&] { return Edit->Value().AsDouble() == 12; }));
    Pointer.Wheel(middle, false);
    ASSERT_TRUE(WaitFor([&] { return Edit->Value().AsDouble() == 11; }));
    Edit->EditButton()->SetVisible(true);
    WaitEvents(100);
    TEditButtonControlEh* button = Edit->GetEditButtonControlByEditButton(Edit->EditButton());
    ASSERT_NE(button, nullptr);
    const TPoint at = button->ClientToScreen(TPoint(button->Width() / 2, button->Height() / 2));
    Pointer.Click(QPoint(at.X, at.Y));
    ASSERT_TRUE(WaitFor([&] { return Edit->CalculatorVisible(); }));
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
    Edit->EditButton()->SetVisible(true);
    WaitEvents(100);
    TEditButtonControlEh* button = Edit->GetEditButtonControlByEditButton(Edit->EditButton());
    ASSERT_NE(button, nullptr);
    const TPoint at = button->ClientToScreen(TPoint(button->Width() / 2, button->Height() / 2));
    Pointer.Click(QPoint(at.X, at.Y));
    ASSERT_TRUE(WaitFor([&] { return Edit->CalculatorVisible(); }));
    TPopupCalculatorEh* calc = Calculator();
    ASSERT_NE(calc, nullptr);
    ASSERT_TRUE(WaitFor([&] { return calc->Widget()->isVisible(); }));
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
    Pointer.Click(QPoint(at.X, at.Y));
    ASSERT_TRUE(WaitFor([&] { return Edit->CalculatorVisible(); }));
    Type(QStringLiteral("9"));
    Key(xkey::Escape);
    ASSERT_TRUE(WaitFor([&] { return !Edit->CalculatorVisible(); }));
    EXPECT_DOUBLE_EQ(Edit->Value().AsDouble(), -3);
}

// Keys pressed right after the click, before the program has shown the calculator, reach it.
TEST_F(NumberEditTyping, KeysTypedAheadOfTheCalculatorReachIt)
{
    Edit->EditButton()->SetVisible(true);
    WaitEvents(100);
    TEditButtonControlEh* button = Edit->GetEditButtonControlByEditButton(Edit->EditButton());
    ASSERT_NE(button, nullptr);
    const TPoint at = button->ClientToScreen(TPoint(button->Width() / 2, button->Height() / 2));
    Pointer.Click(QPoint(at.X, at.Y));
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
    Edit->EditButton()->SetVisible(true);
    WaitEvents(100);
    TEditButtonControlEh* button = Edit->GetEditButtonControlByEditButton(Edit->EditButton());
    ASSERT_NE(button, nullptr);
    const TPoint at = button->ClientToScreen(TPoint(button->Width() / 2, button->Height() / 2));
    Pointer.Click(QPoint(at.X, at.Y));
    ASSERT_TRUE(WaitFor([&] { return Edit->CalculatorVisible(); }));
    TPopupCalculatorEh* calc = Calculator();
    ASSERT_NE(calc, nullptr);
    ASSERT_TRUE(WaitFor([&] { return calc->Widget()->isVisible(); }));
    const auto click = [&](const char* name) {
        auto* b = dynamic_cast<TControl*>(calc->FindComponent(QLatin1String(name)));
        ASSERT_NE(b, nullptr) << name;
        const TPoint p = b->ClientToScreen(TPoint(b->Width() / 2, b->Height() / 2));
        Pointer.Click(QPoint(p.X, p.Y));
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
    Edit->EditButton()->SetVisible(true);
    WaitEvents(100);
    TEditButtonControlEh* button = Edit->GetEditButtonControlByEditButton(Edit->EditButton());
    ASSERT_NE(button, nullptr);
    const TPoint at = button->ClientToScreen(TPoint(button->Width() / 2, button->Height() / 2));
    Pointer.Click(QPoint(at.X, at.Y));
    ASSERT_TRUE(WaitFor([&] { return Edit->CalculatorVisible(); }));
    TPopupCalculatorEh* calc = Calculator();
    QWidget* w = calc->Widget();
    ASSERT_TRUE(WaitFor([&] { return w->isVisible(); }));
    const QPoint editRight = Edit->Widget()->mapToGlobal(QPoint(Edit->Width(), Edit->Height()));
    EXPECT_EQ(w->geometry().right() + 1, editRight.x());
    EXPECT_EQ(w->geometry().top(), editRight.y());
    auto* seven = dynamic_cast<TControl*>(calc->FindComponent(QStringLiteral("SpeedButton1")));
    ASSERT_NE(seven, nullptr);
    const TPoint p = seven->ClientToScreen(TPoint(seven->Width() / 2, seven->Height() / 2));
    Pointer.Click(QPoint(p.X, p.Y));
    EXPECT_TRUE(WaitFor([&] { return calc->DisplayText() == QStringLiteral("7"); }));
    Keyboard.Click(Keyboard.KeyCodeOf(xkey::Return));
    ASSERT_TRUE(WaitFor([&] { return !Edit->CalculatorVisible(); }));
    EXPECT_DOUBLE_EQ(Edit->Value().AsDouble(), 7);
}

}  // namespace
