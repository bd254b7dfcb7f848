// The date edit under keys, wheel notches and clicks the X server hands to the program, as the
// user's keyboard and mouse give them (not events sent to the control).
#include "EditOnXServer.h"

#include "components/foundation/ToolCtrlsEh.h"
#include "platform/rtl/SysUtils.h"

#include <QDate>

using namespace testsupport;

namespace {

TDateTime Dt(int y, int m, int d, int h = 0, int n = 0, int s = 0)
{
    return EncodeDate(y, m, d) + EncodeTime(h, n, s, 0);
}

class DateTimeTyping : public EditOnXServer<TDBDateTimeEditEh> {
protected:
    bool Holds(TDateTime v) { return !Edit->Value().IsNull() && Edit->Value().AsDateTime() == v; }
    // A click on the button drops the calendar down; nil when it did not come.
    TPopupMonthCalendarEh* DropCalendar()
    {
        Pointer.Click(ButtonCentre());
        if (!WaitFor([&] { return Edit->CalendarVisible() && Edit->DropDownCalendar()->Widget()->isVisible(); }))
            return nullptr;
        return Edit->DropDownCalendar();
    }
};

TEST_F(DateTimeTyping, TypedDigitsFillTheMaskAndLeavingCompletesTheYear)
{
    ShowFocused();
    Key(xkey::Home);
    Type(QStringLiteral("0503"));
    ASSERT_TRUE(Shows(QStringLiteral("05.03.    ")));
    EXPECT_TRUE(Edit->Value().IsNull());
    Key(xkey::Tab);
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == Other->Widget(); }));
    EXPECT_TRUE(Holds(Dt(QDate::currentDate().year(), 3, 5)));
}

// Entered by Tab with a date in it, the digits typed replace the date; a date and time edit takes
// the time typed after the date.
TEST_F(DateTimeTyping, TypedOverTheDateEnteredByTab)
{
    Edit->SetKind(dtkDateTimeEh);
    Edit->SetValue(Variant::FromDate(Dt(2024, 3, 15, 13, 45, 10)));
    Edit->SetTabOrder(1);
    Other->SetTabOrder(0);
    ShowFocused(Other);
    Key(xkey::Tab);
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == Edit->Widget(); }));
    Type(QStringLiteral("050320250930"));
    ASSERT_TRUE(Shows(QStringLiteral("05.03.2025 09:30:  ")));
    Key(xkey::Tab);
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == Other->Widget(); }));
    EXPECT_TRUE(Holds(Dt(2025, 3, 5, 9, 30, 0)));
    EXPECT_EQ(Edit->EditText(), QStringLiteral("05.03.2025 09:30:00"));
}

TEST_F(DateTimeTyping, TheSeparatorJumpsAndTheArrowsAndTheWheelStepTheElement)
{
    Edit->SetValue(Variant::FromDate(Dt(2024, 3, 15)));
    ShowFocused();
    Key(xkey::Home);
    // From the day, the separator selects the month.
    Type(QStringLiteral("."));
    ASSERT_TRUE(WaitFor([&] { return Edit->SelStart() == 3 && Edit->SelLength() == 2; }));
    Key(xkey::Up);
    ASSERT_TRUE(Shows(QStringLiteral("15.04.2024")));
    EXPECT_TRUE(Holds(Dt(2024, 4, 15)));
    Key(xkey::Down);
    Key(xkey::Down);
    ASSERT_TRUE(Shows(QStringLiteral("15.02.2024")));
    const QPoint middle = Screen(Edit, TPoint(Edit->Width() / 3, Edit->Height() / 2));
    Pointer.Wheel(middle, true, 2);
    EXPECT_TRUE(Shows(QStringLiteral("15.04.2024")));
    Pointer.Wheel(middle, false);
    EXPECT_TRUE(Shows(QStringLiteral("15.03.2024")));
    EXPECT_TRUE(Holds(Dt(2024, 3, 15)));
}

// A click on the button drops the calendar down; a click on a day takes it, with the time of
// day the value had. Enter and Escape close the calendar opened again.
TEST_F(DateTimeTyping, TheCalendarTakesAClickedDayAndKeepsTheTime)
{
    Edit->SetKind(dtkDateTimeEh);
    Edit->SetValue(Variant::FromDate(Dt(2024, 3, 15, 13, 45, 10)));
    ShowFocused();
    TPopupMonthCalendarEh* cal = DropCalendar();
    ASSERT_NE(cal, nullptr);
    const TRect day = cal->DayRect(Dt(2024, 3, 5));
    ASSERT_GT(day.Width(), 0);
    Pointer.Click(Screen(cal, TPoint((day.Left + day.Right) / 2, (day.Top + day.Bottom) / 2)));
    ASSERT_TRUE(WaitFor([&] { return !Edit->CalendarVisible(); }));
    EXPECT_TRUE(Holds(Dt(2024, 3, 5, 13, 45, 10)));
    EXPECT_EQ(QApplication::focusWidget(), Edit->Widget());

    ASSERT_NE(DropCalendar(), nullptr);
    Key(xkey::Down);   // a week on, in the calendar
    Key(xkey::Escape);
    ASSERT_TRUE(WaitFor([&] { return !Edit->CalendarVisible(); }));
    EXPECT_TRUE(Holds(Dt(2024, 3, 5, 13, 45, 10)));

    ASSERT_NE(DropCalendar(), nullptr);
    Key(xkey::Down);
    Key(xkey::Return);
    ASSERT_TRUE(WaitFor([&] { return !Edit->CalendarVisible(); }));
    EXPECT_TRUE(Holds(Dt(2024, 3, 12, 13, 45, 10)));
}

// Pressed on the button, dragged into the calendar and let go on a day: that day is taken.
TEST_F(DateTimeTyping, ADragFromTheButtonOntoADayTakesIt)
{
    Edit->SetValue(Variant::FromDate(Dt(2024, 3, 15)));
    ShowFocused();
    TEditButtonControlEh* b = Edit->GetEditButtonControlByEditButton(Edit->EditButton());
    ASSERT_NE(b, nullptr);
    // where the calendar will hang: opened once to learn it, then closed
    TPopupMonthCalendarEh* cal = DropCalendar();
    ASSERT_NE(cal, nullptr);
    const TRect day = cal->DayRect(Dt(2024, 3, 20));
    ASSERT_GT(day.Width(), 0);
    const QPoint onDay = Screen(cal, TPoint((day.Left + day.Right) / 2, (day.Top + day.Bottom) / 2));
    Key(xkey::Escape);
    ASSERT_TRUE(WaitFor([&] { return !Edit->CalendarVisible(); }));
    const QPoint from = ButtonCentre();
    Pointer.Drag(from, {from + QPoint(0, 4), (from + onDay) / 2, onDay});
    EXPECT_TRUE(WaitFor([&] { return Holds(Dt(2024, 3, 20)); }));
    EXPECT_TRUE(WaitFor([&] { return !Edit->CalendarVisible(); }));
    EXPECT_TRUE(WaitFor([&] { return !b->Down(); }));
    // the next click opens it again
    Pointer.Click(ButtonCentre());
    EXPECT_TRUE(WaitFor([&] { return Edit->CalendarVisible(); }));
    Key(xkey::Escape);
    EXPECT_TRUE(WaitFor([&] { return !Edit->CalendarVisible(); }));
    EXPECT_TRUE(Holds(Dt(2024, 3, 20)));
}

// Keys pressed right after the click, before the program has shown the calendar, reach it.
TEST_F(DateTimeTyping, KeysTypedAheadOfTheCalendarReachIt)
{
    Edit->SetValue(Variant::FromDate(Dt(2024, 3, 15)));
    ShowFocused();
    Pointer.Click(ButtonCentre());
    Key(xkey::Down);
    Key(xkey::Return);
    EXPECT_TRUE(WaitFor([&] { return Holds(Dt(2024, 3, 22)); }));
    EXPECT_FALSE(Edit->CalendarVisible());
}

// Right to left the calendar hangs under the edit with its right edge at the edit's.
TEST_F(DateTimeTyping, RightToLeftTheCalendarAlignsWithTheRightEdge)
{
    Edit->SetBiDiMode(bdRightToLeft);
    Edit->SetValue(Variant::FromDate(Dt(2024, 3, 15)));
    ShowFocused();
    ASSERT_NE(DropCalendar(), nullptr);
    QWidget* cal = Edit->DropDownCalendar()->Widget();
    const QPoint editRight = Edit->Widget()->mapToGlobal(QPoint(Edit->Width(), Edit->Height()));
    EXPECT_EQ(cal->geometry().right() + 1, editRight.x());
    EXPECT_EQ(cal->geometry().top(), editRight.y());
    Key(xkey::Escape);
    EXPECT_TRUE(WaitFor([&] { return !Edit->CalendarVisible(); }));
}

}  // namespace
