// The date/time edit bound to a table: kinds, partial input completed on exit, stepping with
// keys and the wheel, the empty value, the drop-down calendar, and input it must refuse.
#include "components/editors/DBCtrlsEh.h"
#include "components/foundation/ToolCtrlsEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "support/AppEnvironment.h"
#include "support/EditorFixtures.h"

#include <QDate>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

using testsupport::Key;
using testsupport::PlaceOn;
using testsupport::ShowActive;

// Date serial plus time fraction, with milliseconds always 0. For example, Dt(2024, 3, 15) is
// midnight of that day.
TDateTime Dt(int y, int m, int d, int h = 0, int n = 0, int s = 0)
{
    return EncodeDate(y, m, d) + EncodeTime(h, n, s, 0);
}

// Digits map to Key_0..Key_9, a point maps to Key_Period, and every other character maps to Key_A.
// The character itself is always sent as the event text, so for letters the text decides what is
// typed.
void Type(TWinControl* c, const QString& text)
{
    for (QChar ch : text) {
        const int key = ch.isDigit() ? Qt::Key_0 + (ch.unicode() - '0') : (ch == u'.' ? Qt::Key_Period : Qt::Key_A);
        Key(c, key, Qt::NoModifier, QString(ch));
    }
}

// A vertical wheel event at a fixed local point. In these tests ±120 steps the element by one.
void Wheel(TWinControl* c, int delta)
{
    const QPointF local(5, 5);
    QWheelEvent e(local, c->Widget()->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(c->Widget(), &e);
}

// Converts the client point to screen coordinates and back to the widget's local ones. It then
// sends a left press and release, which is one click.
void Click(TWinControl* c, TPoint client)
{
    const TPoint s = c->ClientToScreen(client);
    const QPointF g(s.X, s.Y);
    QMouseEvent press(QEvent::MouseButtonPress, c->Widget()->mapFromGlobal(g), g, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(c->Widget(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, c->Widget()->mapFromGlobal(g), g, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(c->Widget(), &release);
}

// Returns the message of an Exception thrown by Fn, or empty text if Fn returns normally. Other
// exception types pass through.
QString Error(const std::function<void()>& Fn)
{
    try {
        Fn();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

class DateTimeEditTest : public ::testing::Test {
protected:
    std::unique_ptr<TForm> form = CreateUnique<TForm>(nullptr);
    TMemTableEh* table = nullptr;
    TDataSource* src = nullptr;
    TDBDateTimeEditEh* edit = nullptr;
    TDBEditEh* other = nullptr;   // takes the focus away
    // The record's value used throughout: 15 March 2024, 13:45:10.
    const TDateTime stored = Dt(2024, 3, 15, 13, 45, 10);

    void SetUp() override
    {
        table = Create<TMemTableEh>(form.get());
        table->FieldDefs()->Add(QStringLiteral("Stamp"), ftDateTime);
        table->FieldDefs()->Add(QStringLiteral("Note"), ftString, 20);
        table->CreateDataSet();
        // First puts the table on the only record, so the edit shows stored.
        table->AppendRecord({Variant::FromDate(stored), Variant(QStringLiteral("a"))});
        table->First();
        src = Create<TDataSource>(form.get());
        src->SetDataSet(table);

        form->SetBounds(100, 100, 400, 300);
        edit = PlaceOn<TDBDateTimeEditEh>(form.get(), 10, 10, 160, 22);
        edit->SetDataSource(src);
        edit->SetDataField(QStringLiteral("Stamp"));
        other = PlaceOn<TDBEditEh>(form.get(), 10, 60, 160, 22);
        other->SetTabOrder(0);   // the form starts there, so the date edit is entered by the test
        // Shown and active, so the SetFocus calls in Enter and Leave take effect.
        ShowActive(form.get());
    }

    TField* Stamp() { return table->FieldByName(QStringLiteral("Stamp")); }

    // Each helper asserts the focus really moved. A failed ASSERT only returns from the helper, so
    // the test goes on.
    void Enter()
    {
        edit->SetFocus();
        ASSERT_TRUE(edit->Focused());
    }
    void Leave()
    {
        other->SetFocus();
        ASSERT_FALSE(edit->Focused());
    }
    // Clears the whole text as a user would and types Keys.
    void Retype(const QString& Keys)
    {
        // Selecting all and deleting empties the masked text. The caret then goes back to position
        // 0, so the typed keys start at the first element.
        edit->SelectAll();
        Key(edit, Qt::Key_Delete);
        edit->SetSelStart(0);
        Type(edit, Keys);
    }
};

} // namespace

TEST_F(DateTimeEditTest, KindsGiveTheirFormatsAndShowTheFieldValue)
{
    struct Case {
        TDateTimeKindEh Kind;
        const char* Format;
        const char* Mask;
        const char* Text;
    };
    // The formats use '/' and ':' placeholders while the text shows the platform's '.' separators.
    // Changing the kind changes the format, the mask and the text, but not the value.
    const Case cases[] = {
        {dtkDateEh, "DD/MM/YYYY", "!99/99/9999;1; ", "15.03.2024"},
        {dtkTimeEh, "HH:NN:SS", "!99:99:99;1; ", "13:45:10"},
        {dtkDateTimeEh, "DD/MM/YYYY HH:NN:SS", "!99/99/9999 99:99:99;1; ", "15.03.2024 13:45:10"},
    };
    for (const Case& c : cases) {
        edit->SetKind(c.Kind);
        EXPECT_EQ(edit->EditFormat(), QString::fromLatin1(c.Format));
        EXPECT_EQ(edit->EditMask(), QString::fromLatin1(c.Mask));
        EXPECT_EQ(edit->EditText(), QString::fromLatin1(c.Text));
        EXPECT_DOUBLE_EQ(edit->Value().AsDateTime(), stored);
    }
    // A format of its own makes the kind custom; a wrong one raises and keeps the mask.
    edit->SetEditFormat(QStringLiteral("YYYY-MM-DD"));
    EXPECT_EQ(edit->Kind(), dtkCustomEh);
    EXPECT_EQ(edit->EditText(), QStringLiteral("2024-03-15"));
    // "YYY" is an invalid element length, so the call raises. The custom format and the mask built
    // from it stay.
    EXPECT_EQ(Error([&] { edit->SetEditFormat(QStringLiteral("DD.MM.YYY")); }),
              QStringLiteral("Invalid datetime format element length: \"Y\""));
    EXPECT_EQ(edit->EditMask(), QStringLiteral("!9999-99-99;1; "));
    EXPECT_EQ(edit->EditFormat(), QStringLiteral("YYYY-MM-DD"));
}

// Missing month and year are filled from today's date when the edit is left. A two-digit year goes
// through ExpandTwoDigitYear. The time of day comes from the field.
TEST_F(DateTimeEditTest, PartialInputIsCompletedFromTodayOnExit)
{
    const QDate today = QDate::currentDate();
    struct Case {
        const char* Keys;
        int Day, Month, Year;   // 0: today's
    };
    const Case cases[] = {
        {"9", 9, 0, 0},            // day only
        {"0902", 9, 2, 0},         // day and month
        {"090230", 9, 2, ExpandTwoDigitYear(30)},   // two-digit year, 60-year window
        {"090270", 9, 2, ExpandTwoDigitYear(70)},
        {"09021999", 9, 2, 1999},
    };
    for (const Case& c : cases) {
        Enter();
        Retype(QString::fromLatin1(c.Keys));
        Leave();
        // A 0 in a case means today's year or month.
        const int y = c.Year ? c.Year : today.year();
        const int m = c.Month ? c.Month : today.month();
        // the date-only edit keeps the field's time of day
        EXPECT_DOUBLE_EQ(Stamp()->AsDateTime(), Dt(y, m, c.Day, 13, 45, 10)) << c.Keys;
        EXPECT_EQ(edit->EditText(), FormatDateTime(QStringLiteral("dd.mm.yyyy"), Dt(y, m, c.Day))) << c.Keys;
    }
}

// "3104" is incomplete, and "31042024" is complete but impossible, so both leave the value null
// without raising. Typing "30" over the day gives 30.04.2024.
TEST_F(DateTimeEditTest, TypingAnImpossibleDateLeavesTheValueEmptyUntilValid)
{
    Enter();
    Retype(QStringLiteral("3104"));
    EXPECT_TRUE(edit->Value().IsNull());   // incomplete: no error, no value
    Type(edit, QStringLiteral("2024"));
    EXPECT_TRUE(edit->Value().IsNull());   // 31 April does not exist
    edit->SetSelStart(0);
    Type(edit, QStringLiteral("30"));
    EXPECT_DOUBLE_EQ(edit->Value().AsDateTime(), Dt(2024, 4, 30));
}

TEST_F(DateTimeEditTest, KeysAndWheelStepTheElementAtTheCaret)
{
    // With the date and time kind the text is "15.03.2024 13:45:10": day at 0–1, month at 3–4,
    // hours at 11–12 and minutes at 14–15.
    edit->SetKind(dtkDateTimeEh);
    Enter();
    edit->SetSelStart(0);
    // Up raises the day 15→16 and selects the day's two characters.
    Key(edit, Qt::Key_Up);
    EXPECT_EQ(edit->EditText(), QStringLiteral("16.03.2024 13:45:10"));
    EXPECT_EQ(edit->SelStart(), 0);
    EXPECT_EQ(edit->SelLength(), 2);
    EXPECT_DOUBLE_EQ(edit->Value().AsDateTime(), Dt(2024, 3, 16, 13, 45, 10));

    // Three Downs take month 3→2→1→12, wrapping within the element while the year stays 2024.
    edit->SetSelStart(4);   // the month
    Key(edit, Qt::Key_Down);
    Key(edit, Qt::Key_Down);
    Key(edit, Qt::Key_Down);
    EXPECT_EQ(edit->EditText(), QStringLiteral("16.12.2024 13:45:10"));

    edit->SetSelStart(15);   // the minutes
    // A +120 step adds one minute (45→46). Two −120 steps take it to 44.
    Wheel(edit, 120);
    EXPECT_EQ(edit->EditText(), QStringLiteral("16.12.2024 13:46:10"));
    Wheel(edit, -120);
    Wheel(edit, -120);
    EXPECT_EQ(edit->EditText(), QStringLiteral("16.12.2024 13:44:10"));

    // A typed separator jumps to the next element.
    edit->SetSelStart(0);
    Key(edit, Qt::Key_Period, Qt::NoModifier, QStringLiteral("."));
    EXPECT_EQ(edit->SelStart(), 3);
    EXPECT_EQ(edit->SelLength(), 2);

    Leave();
    // The stepped value is written to the field only when the edit is left.
    EXPECT_DOUBLE_EQ(Stamp()->AsDateTime(), Dt(2024, 12, 16, 13, 44, 10));
}

// The edit's key handler sees a key before the separator jump: a handler that turns the "ю"
// key of the Russian layout into a point makes it jump. The jump goes by the control's own
// format: in a year-first format the point after the year selects the month.
TEST_F(DateTimeEditTest, KeyHandlerSeesTheKeyBeforeASeparatorJumps)
{
    // Turns that character into a point before the edit looks at it, so the point's separator jump
    // happens.
    edit->OnKeyPress = TKeyPressEvent([](TObject*, QChar& k) {
        if (k == QChar(0x044E))
            k = u'.';
    });
    Enter();
    edit->SetSelStart(0);
    Key(edit, Qt::Key_A, Qt::NoModifier, QString(QChar(0x044E)));
    EXPECT_EQ(edit->EditText(), QStringLiteral("15.03.2024"));
    EXPECT_EQ(edit->SelStart(), 3);
    EXPECT_EQ(edit->SelLength(), 2);
    edit->SetEditFormat(QStringLiteral("YYYY.MM.DD"));
    ASSERT_EQ(edit->EditText(), QStringLiteral("2024.03.15"));
    edit->SetSelStart(0);
    Key(edit, Qt::Key_Period, Qt::NoModifier, QStringLiteral("."));
    // In "2024.03.15" the point at 0 skips the four-digit year and selects the month at 5–6.
    EXPECT_EQ(edit->SelStart(), 5);
    EXPECT_EQ(edit->SelLength(), 2);
}

// The day steps through 1..31 regardless of the month. From 30 April, Up shows 31.04 with a null
// value, and the next Up wraps to 01, which is valid again.
TEST_F(DateTimeEditTest, SteppingPastTheMonthEndEmptiesTheValueUntilCorrected)
{
    table->Edit();
    Stamp()->SetAsDateTime(Dt(2024, 4, 30));
    table->Post();
    Enter();
    edit->SetSelStart(0);
    Key(edit, Qt::Key_Up);
    EXPECT_EQ(edit->EditText(), QStringLiteral("31.04.2024"));
    EXPECT_TRUE(edit->Value().IsNull());
    Key(edit, Qt::Key_Up);
    EXPECT_EQ(edit->EditText(), QStringLiteral("01.04.2024"));
    EXPECT_DOUBLE_EQ(edit->Value().AsDateTime(), Dt(2024, 4, 1));
}

TEST_F(DateTimeEditTest, EmptyValue)
{
    edit->SetValue(Variant::Null());
    EXPECT_TRUE(Stamp()->IsNull());
    EXPECT_TRUE(edit->IsEmpty());
    // A null value shows the mask's blanks around the separators.
    EXPECT_EQ(edit->EditText(), QStringLiteral("  .  .    "));

    edit->SetValue(Variant::FromDate(Dt(2020, 1, 2)));
    EXPECT_FALSE(edit->IsEmpty());
    Enter();
    edit->SelectAll();
    Key(edit, Qt::Key_Delete);
    // Deleting all the text empties the value at once. The field becomes null only on Leave.
    EXPECT_TRUE(edit->Value().IsNull());
    Leave();
    EXPECT_TRUE(Stamp()->IsNull());
    EXPECT_TRUE(edit->IsEmpty());

    // A data-independent edit holds its own empty value.
    auto* free = Create<TDBDateTimeEditEh>(form.get());
    free->SetParent(form.get());
    EXPECT_TRUE(free->Value().IsNull());
    EXPECT_TRUE(free->IsEmpty());
    free->SetValue(Variant::FromDate(Dt(2021, 5, 6)));
    EXPECT_EQ(free->EditText(), QStringLiteral("06.05.2021"));
    free->SetValue(Variant::Null());
    EXPECT_TRUE(free->IsEmpty());
}

// With the time kind, "0805" fills the hours and minutes and the seconds become 00. The date part
// of the field, 15 March, is kept.
TEST_F(DateTimeEditTest, TimeKindKeepsTheDate)
{
    edit->SetKind(dtkTimeEh);
    Enter();
    Retype(QStringLiteral("0805"));
    Leave();
    EXPECT_DOUBLE_EQ(Stamp()->AsDateTime(), Dt(2024, 3, 15, 8, 5, 0));
    EXPECT_EQ(edit->EditText(), QStringLiteral("08:05:00"));
}

TEST_F(DateTimeEditTest, CalendarTakesTheDateWithEnterAndKeepsTheTime)
{
    edit->SetKind(dtkDateTimeEh);
    Enter();
    // Alt+Down opens the calendar while the focus stays in the edit.
    Key(edit, Qt::Key_Down, Qt::AltModifier);   // the drop-down button's shortcut
    ASSERT_TRUE(edit->CalendarVisible());
    TPopupMonthCalendarEh* cal = edit->DropDownCalendar();
    EXPECT_TRUE(cal->Widget()->isVisible());
    EXPECT_TRUE(edit->Focused());
    EXPECT_DOUBLE_EQ(cal->Date(), Dt(2024, 3, 15));
    EXPECT_TRUE(edit->DroppedDown());

    // While the calendar is dropped, arrows move its date: Right +1 day (16), Down +7 days (23).
    // The edit text changes only when Return accepts.
    Key(edit, Qt::Key_Right);   // arrows go to the calendar
    Key(edit, Qt::Key_Down);
    EXPECT_DOUBLE_EQ(cal->Date(), Dt(2024, 3, 23));
    EXPECT_EQ(edit->EditText(), QStringLiteral("15.03.2024 13:45:10"));
    Key(edit, Qt::Key_Return);
    EXPECT_FALSE(edit->CalendarVisible());
    EXPECT_FALSE(cal->Widget()->isVisible());
    EXPECT_FALSE(edit->DroppedDown());
    EXPECT_EQ(edit->EditText(), QStringLiteral("23.03.2024 13:45:10"));
    Leave();
    EXPECT_DOUBLE_EQ(Stamp()->AsDateTime(), Dt(2024, 3, 23, 13, 45, 10));
}

// closes records each close-up's accept flag. Escape gives false and a day click gives true.
TEST_F(DateTimeEditTest, CalendarEscapeLeavesTheValueAndAClickTakesADay)
{
    std::vector<bool> closes;
    edit->OnCloseUp = [&](TObject*, bool accept) { closes.push_back(accept); };
    Enter();
    edit->DropDown();
    TPopupMonthCalendarEh* cal = edit->DropDownCalendar();
    Key(edit, Qt::Key_Left);
    Key(edit, Qt::Key_Escape);
    EXPECT_FALSE(edit->CalendarVisible());
    EXPECT_EQ(edit->EditText(), QStringLiteral("15.03.2024"));
    EXPECT_DOUBLE_EQ(Stamp()->AsDateTime(), stored);

    edit->DropDown();
    // DayRect is in the calendar's client coordinates, and its centre is clicked.
    const TRect day = cal->DayRect(Dt(2024, 3, 5));
    ASSERT_GT(day.Width(), 0);
    Click(cal, TPoint((day.Left + day.Right) / 2, (day.Top + day.Bottom) / 2));
    EXPECT_FALSE(edit->CalendarVisible());
    EXPECT_EQ(edit->EditText(), QStringLiteral("05.03.2024"));
    EXPECT_EQ(closes, std::vector<bool>({false, true}));
    Leave();
    EXPECT_DOUBLE_EQ(Stamp()->AsDateTime(), Dt(2024, 3, 5, 13, 45, 10));
}

// Losing the focus closes the calendar without writing anything.
TEST_F(DateTimeEditTest, CalendarClosesWhenTheFocusGoesElsewhere)
{
    Enter();
    edit->DropDown();
    Leave();
    EXPECT_FALSE(edit->CalendarVisible());
    EXPECT_DOUBLE_EQ(Stamp()->AsDateTime(), stored);
}

TEST_F(DateTimeEditTest, BadInputIsRefused)
{
    struct Case {
        const char* Name;
        std::function<void()> Act;
        const char* Message;   // nullptr: any error
    };
    const Case cases[] = {
        {"text that is no date", [&] { edit->SetText(QStringLiteral("abc")); }, "Invalid datetime: \"abc\""},
        {"an impossible date", [&] { edit->SetText(QStringLiteral("31.02.2024")); },
         "Invalid datetime: \"31.02.2024\""},
        {"a value that is no date", [&] { edit->SetValue(Variant(QStringLiteral("завтра"))); }, nullptr},
        {"after year 9999", [&] { edit->SetValue(Variant::FromDate(EncodeDate(9999, 12, 31) + 1)); },
         nullptr},
        {"before year 1", [&] { edit->SetValue(Variant::FromDate(EncodeDate(1, 1, 1) - 1)); }, nullptr},
    };
    // Each case first retypes "01", so reverting to the field's "15.03.2024" after the refusal is
    // visible. Cancel drops any edit state the typing left on the table.
    for (const Case& c : cases) {
        // a half-typed text first, so showing the field's value again is visible
        Enter();
        Retype(QStringLiteral("01"));
        const QString msg = Error(c.Act);
        EXPECT_FALSE(msg.isEmpty()) << c.Name;
        if (c.Message) {
            EXPECT_EQ(msg, QString::fromUtf8(c.Message)) << c.Name;
        }
        EXPECT_DOUBLE_EQ(Stamp()->AsDateTime(), stored) << c.Name;
        EXPECT_EQ(edit->EditText(), QStringLiteral("15.03.2024")) << c.Name;
        EXPECT_DOUBLE_EQ(edit->Value().AsDateTime(), stored) << c.Name;
        table->Cancel();
    }
}

// The field refuses a date past the platform's range, so the edit never meets one.
TEST_F(DateTimeEditTest, ADateOutsideTheRangeIsRefusedByTheFieldAndTheEditKeepsItsDate)
{
    const TDateTime held = Stamp()->AsFloat();
    // Past the last representable year, so SetAsFloat raises and Cancel leaves the held value.
    const TDateTime far = EncodeDate(9999, 12, 31) + 400;
    table->Edit();
    EXPECT_ANY_THROW(Stamp()->SetAsFloat(far));
    table->Cancel();
    Enter();
    Leave();
    EXPECT_DOUBLE_EQ(Stamp()->AsFloat(), held);
}

TEST_F(DateTimeEditTest, ReadOnlyFieldOrDatasetTakesNothing)
{
    struct Case {
        const char* Name;
        std::function<void(bool)> Lock;
    };
    const Case cases[] = {
        {"read-only field", [&](bool on) { Stamp()->SetReadOnly(on); }},
        {"read-only table", [&](bool on) { table->SetReadOnly(on); }},
        {"read-only control", [&](bool on) { edit->SetReadOnly(on); }},
    };
    // Each lock must stop typing, key and wheel steps, and calendar acceptance, and the table
    // stays in browse. Unlocking at the end lets the next case start free.
    for (const Case& c : cases) {
        c.Lock(true);
        Enter();
        edit->SetSelStart(0);
        Type(edit, QStringLiteral("2"));
        Key(edit, Qt::Key_Up);
        Wheel(edit, 120);
        EXPECT_EQ(edit->EditText(), QStringLiteral("15.03.2024")) << c.Name;
        edit->DropDown();
        Key(edit, Qt::Key_Right);
        Key(edit, Qt::Key_Return);
        EXPECT_FALSE(edit->CalendarVisible()) << c.Name;
        EXPECT_EQ(edit->EditText(), QStringLiteral("15.03.2024")) << c.Name;
        Leave();
        EXPECT_DOUBLE_EQ(Stamp()->AsDateTime(), stored) << c.Name;
        EXPECT_EQ(table->State(), dsBrowse) << c.Name;
        c.Lock(false);
    }
}

TEST_F(DateTimeEditTest, ClosingTheDatasetUnderTheCalendarClosesIt)
{
    std::vector<bool> closes;
    edit->OnCloseUp = [&](TObject*, bool accept) { closes.push_back(accept); };
    Enter();
    edit->DropDown();
    table->Close();
    // Closing the table closes the calendar with accept false and leaves the edit empty. A later
    // Return has no value to take.
    EXPECT_FALSE(edit->CalendarVisible());
    EXPECT_FALSE(edit->DropDownCalendar()->Widget()->isVisible());
    EXPECT_EQ(closes, std::vector<bool>({false}));
    EXPECT_TRUE(edit->IsEmpty());
    Key(edit, Qt::Key_Return);   // nothing left to take it
    EXPECT_TRUE(edit->IsEmpty());
}

TEST_F(DateTimeEditTest, ButtonsDropTheCalendarAndStepTheElement)
{
    TEditButtonEh* spin = edit->EditButtons()->Add();
    spin->SetStyle(ebsUpDownEh);
    spin->SetVisible(true);
    Enter();
    TEditButtonControlEh* main = edit->GetEditButtonControlByEditButton(edit->EditButton());
    TEditButtonControlEh* updown = edit->GetEditButtonControlByEditButton(spin);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(updown, nullptr);

    // The main button toggles the calendar, and AlwaysDown shows whether it is dropped.
    Click(main, TPoint(main->Width() / 2, main->Height() / 2));
    EXPECT_TRUE(edit->CalendarVisible());
    EXPECT_TRUE(main->AlwaysDown());
    Click(main, TPoint(main->Width() / 2, main->Height() / 2));
    EXPECT_FALSE(edit->CalendarVisible());
    EXPECT_FALSE(main->AlwaysDown());
    EXPECT_EQ(edit->EditText(), QStringLiteral("15.03.2024"));

    edit->SetSelStart(3);   // the month
    // A click near the top of the up-down button steps the month up (3→4). Clicks near the bottom
    // step it down (4→3→2).
    Click(updown, TPoint(updown->Width() / 2, 2));
    EXPECT_EQ(edit->EditText(), QStringLiteral("15.04.2024"));
    Click(updown, TPoint(updown->Width() / 2, updown->Height() - 3));
    Click(updown, TPoint(updown->Width() / 2, updown->Height() - 3));
    EXPECT_EQ(edit->EditText(), QStringLiteral("15.02.2024"));
    Leave();
    EXPECT_DOUBLE_EQ(Stamp()->AsDateTime(), Dt(2024, 2, 15, 13, 45, 10));
}

TEST_F(DateTimeEditTest, WithoutAFormatTheTextIsThePlatformsDateTimeText)
{
    // With no format there is no mask. The text is the platform's date-time text, and SetText
    // accepts a time without seconds.
    edit->SetEditFormat(QString());
    EXPECT_EQ(edit->EditMask(), QString());
    EXPECT_EQ(edit->EditText(), QStringLiteral("15.03.2024 13:45:10"));
    edit->SetText(QStringLiteral("01.02.2023 10:00"));
    EXPECT_DOUBLE_EQ(Stamp()->AsDateTime(), Dt(2023, 2, 1, 10, 0, 0));
    // the platform's conversion error; the field keeps its value
    EXPECT_EQ(Error([&] { edit->SetText(QStringLiteral("abc")); }),
              QStringLiteral("'abc' is not a valid date and time"));
    EXPECT_DOUBLE_EQ(Stamp()->AsDateTime(), Dt(2023, 2, 1, 10, 0, 0));
    EXPECT_DOUBLE_EQ(edit->Value().AsDateTime(), Dt(2023, 2, 1, 10, 0, 0));
    table->Cancel();
}

TEST_F(DateTimeEditTest, TwoDigitYearLocaleIsTakenOnFocus)
{
    const TFormatSettings saved = FormatSettings;
    // The locale's two-digit year format is taken when the edit gets the focus. It gives
    // "DD/MM/YY" and a six-digit mask.
    FormatSettings.ShortDateFormat = QStringLiteral("dd.MM.yy");
    Enter();
    EXPECT_EQ(edit->EditFormat(), QStringLiteral("DD/MM/YY"));
    EXPECT_EQ(edit->EditMask(), QStringLiteral("!99/99/99;1; "));
    EXPECT_EQ(edit->EditText(), QStringLiteral("15.03.24"));
    Leave();
    FormatSettings = saved;
}

namespace {
class TFilterProbe : public TDBDateTimeEditEh {
public:
    using TDBDateTimeEditEh::TDBDateTimeEditEh;
    // accept starts false, so an item is kept only if FilterMRUItem sets it.
    bool Filter(const QString& Item)
    {
        bool accept = false;
        FilterMRUItem(Item, accept);
        return accept;
    }
};
} // namespace

TEST_F(DateTimeEditTest, RecentItemsAreFilteredByTheTypedStart)
{
    auto* probe = Create<TFilterProbe>(form.get());
    probe->SetParent(form.get());
    probe->SetValue(Variant::FromDate(Dt(2024, 3, 15)));
    // With the typed start "15.03.", only items beginning with it pass.
    probe->SetEditText(QStringLiteral("15.03.    "));
    EXPECT_TRUE(probe->Filter(QStringLiteral("15.03.2023")));
    EXPECT_FALSE(probe->Filter(QStringLiteral("16.03.2023")));
}

// A value set in the form resource comes back as a date; no value as no date.
TEST(DateTimeEditStreaming, ValueIsStoredInTheFormResourceAsADate)
{
    RegisterClasses<TDBDateTimeEditEh>();
    // Line is the text expected in the form resource for that value, and Text is what the
    // read-back copy shows.
    struct Case { Variant Value; const char* Line; QString Text; };
    const Case cases[] = {
        {Variant::FromDate(Dt(2024, 3, 15)), "  Value = 45366d\n", "15.03.2024"},
        {Variant::Null(), "  Value = Null\n", "  .  .    "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        auto form = CreateUnique<TForm>(nullptr);
        auto* edit = Create<TDBDateTimeEditEh>(form.get());
        edit->SetName(QStringLiteral("DocDate"));
        edit->SetParent(form.get());
        edit->SetValue(c.Value);
        const QString text = ComponentToText(form.get());
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.Line))) << text.toStdString();

        auto copyForm = CreateUnique<TForm>(nullptr);
        ReadComponentRes(text.toUtf8(), copyForm.get());
        auto* copy = dynamic_cast<TDBDateTimeEditEh*>(copyForm->FindComponent(QStringLiteral("DocDate")));
        ASSERT_NE(copy, nullptr);
        // Comparing VarType checks that a date comes back as a date and a null as a null.
        EXPECT_EQ(copy->Value().VarType(), c.Value.VarType());
        if (!c.Value.IsNull()) {
            EXPECT_EQ(copy->Value().AsDateTime(), c.Value.AsDateTime());
        }
        EXPECT_EQ(copy->Text(), c.Text);
    }
}

// A format the control refuses changes nothing: the format, the kind, the text and what the
// control writes to its form stay those it had.
TEST_F(DateTimeEditTest, ARefusedEditFormatLeavesTheControlAsItWas)
{
    // Three refused formats. After each one the kind, both formats and the text stay. Next and
    // First make the edit read the field again with the old format.
    const struct {
        const char* Name;
        std::function<void()> Act;
    } cases[] = {
        {"too long", [&] { edit->SetEditFormat(QStringLiteral("DD.MM.YYYYY")); }},
        {"too short", [&] { edit->SetEditFormat(QStringLiteral("D.MM.YYYY")); }},
        {"twice", [&] { edit->SetEditFormat(QStringLiteral("DD.MM.DD")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        edit->SetKind(dtkDateEh);
        const QString format = edit->EditFormat(), shown = edit->DateTimeFormat();
        EXPECT_FALSE(Error(c.Act).isEmpty());
        EXPECT_EQ(edit->Kind(), dtkDateEh);
        EXPECT_EQ(edit->EditFormat(), format);
        EXPECT_EQ(edit->DateTimeFormat(), shown);
        table->Next();
        table->First();
        EXPECT_EQ(edit->EditText(), QStringLiteral("15.03.2024"));
    }
    // A custom format refused keeps the custom one before it, and the form reads back.
    edit->SetEditFormat(QStringLiteral("DD.MM.YY"));
    EXPECT_FALSE(Error([&] { edit->SetEditFormat(QStringLiteral("DD.MM.YYY")); }).isEmpty());
    EXPECT_EQ(edit->EditFormat(), QStringLiteral("DD.MM.YY"));
    EXPECT_EQ(edit->EditText(), QStringLiteral("15.03.24"));
    // A second form checks that a refused format leaves the resource readable: reading it back
    // raises nothing and keeps "DD.MM.YY".
    RegisterClasses<TDBDateTimeEditEh>();
    auto saved = CreateUnique<TForm>(nullptr);
    auto* dated = Create<TDBDateTimeEditEh>(saved.get());
    dated->SetName(QStringLiteral("DocDate"));
    dated->SetParent(saved.get());
    dated->SetEditFormat(QStringLiteral("DD.MM.YY"));
    EXPECT_FALSE(Error([&] { dated->SetEditFormat(QStringLiteral("DD.MM.YYY")); }).isEmpty());
    const QString text = ComponentToText(saved.get());
    auto copyForm = CreateUnique<TForm>(nullptr);
    EXPECT_EQ(Error([&] { ReadComponentRes(text.toUtf8(), copyForm.get()); }), QString()) << text.toStdString();
    auto* copy = dynamic_cast<TDBDateTimeEditEh*>(copyForm->FindComponent(QStringLiteral("DocDate")));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->EditFormat(), QStringLiteral("DD.MM.YY"));
}

// Bound to a text field, the edit shows a date the text holds and shows a text that is no date
// empty; a date typed over that text is written, its missing time taken as none.
TEST_F(DateTimeEditTest, ADateTypedOverATextFieldThatHoldsNoDate)
{
    edit->SetDataField(QStringLiteral("Note"));
    // The text a text field shows when it holds no date, compared after "abc" is posted.
    const QString blank = edit->EditText();
    table->Edit();
    table->FieldByName("Note")->SetAsString("15.03.2024");
    table->Post();
    EXPECT_EQ(edit->Text(), "15.03.2024");
    table->Edit();
    table->FieldByName("Note")->SetAsString("abc");
    table->Post();
    EXPECT_EQ(edit->EditText(), blank);
    Enter();
    Retype("01022024");
    // ValidateEdit and then UpdateData write the typed date to the text field as DateTimeToStr of
    // that date at midnight.
    EXPECT_EQ(Error([&] { edit->ValidateEdit(); edit->UpdateData(); }), "");
    EXPECT_EQ(table->FieldByName("Note")->AsString(), DateTimeToStr(Dt(2024, 2, 1)));
    table->Cancel();
}

// Half-typed text dropped by a close, and the table freed under the focused edit: the reopened
// table keeps its value, and leaving writes nowhere.
TEST_F(DateTimeEditTest, TheTableClosedOrFreedUnderTypedText)
{
    // The comma expression reads the unbound edit's blank text before binding it again.
    const QString blank = (edit->SetDataField(QString()), edit->EditText());
    edit->SetDataField(QStringLiteral("Stamp"));
    Enter();
    Retype("0102");
    // Closing the table drops the half-typed "0102", so reopening and leaving keep the stored
    // value.
    table->Close();
    EXPECT_EQ(edit->EditText(), blank);
    table->Open();
    table->First();
    Leave();
    EXPECT_EQ(Stamp()->AsDateTime(), stored);
    Enter();
    table->Edit();
    Retype("02022022");
    delete table;
    // The pointer is cleared so nothing in the test touches the freed table. Leaving then writes
    // nowhere and shows the blank text.
    table = nullptr;
    Leave();
    EXPECT_EQ(edit->EditText(), blank);
}
