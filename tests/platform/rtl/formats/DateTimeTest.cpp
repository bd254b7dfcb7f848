/*
 * Checks the date and time routines against QDate and against the Russian and invariant format
 * settings. A value counts whole days from 1899-12-30, with the time of day as the fraction. The
 * tests cover encoding and decoding, calendar helpers, month arithmetic, token-driven formatting,
 * and parsing text back into values. Dt builds most values by adding a date and a time. Error
 * cases go through ConvertErrorOf and compare the exact message, and each Try form must leave its
 * output argument unchanged when it fails.
 */
#include "FormatsTestUtil.h"

#include <QDate>

namespace {

// Adding works because the date is the integer part and the time the fraction in [0, 1). For
// example, Dt(2026,3,5,7,4,9,45) is 46086 plus 25449.045 / 86400, about 0.2945.
TDateTime Dt(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0)
{
    return EncodeDate(y, m, d) + EncodeTime(h, n, s, ms);
}

TEST(EncodeDate, AgreesWithTheCalendarOverCenturies)
{
    const QDate epoch(1899, 12, 30);
    // Steps 997 days before 1800 and 13 days after, so the loop spans years 1 to 9999 and checks
    // recent dates more densely. Each date checks encoding, decoding and day of week against
    // QDate.
    for (QDate d(1, 1, 1); d.year() <= 9999; d = d.addDays(d.year() < 1800 ? 997 : 13)) {
        // daysTo from the 1899-12-30 epoch is exactly the expected encoded value, negative for
        // earlier dates.
        const double expected = double(epoch.daysTo(d));
        ASSERT_EQ(EncodeDate(d.year(), d.month(), d.day()), expected) << d.toString(Qt::ISODate).toStdString();
        int y = 0, m = 0, day = 0;
        DecodeDate(expected, y, m, day);
        ASSERT_EQ(QDate(y, m, day), d);
        // QDate numbers Monday 1 to Sunday 7. d % 7 + 1 turns Sunday 7 into 1 and Monday 1 into 2,
        // the numbering DayOfWeek must use.
        ASSERT_EQ(DayOfWeek(expected), d.dayOfWeek() % 7 + 1);   // 1 = Sunday
    }
}

TEST(EncodeDate, BadArgumentsRaiseThePlatformText)
{
    EXPECT_EQ(ConvertErrorOf([] { EncodeDate(2025, 2, 29); }), "Invalid argument to date encode");
    EXPECT_EQ(ConvertErrorOf([] { EncodeDate(0, 1, 1); }), "Invalid argument to date encode");
    EXPECT_EQ(ConvertErrorOf([] { EncodeDate(2026, 13, 1); }), "Invalid argument to date encode");
    EXPECT_EQ(ConvertErrorOf([] { EncodeTime(24, 0, 0, 0); }), "Invalid argument to time encode");
    EXPECT_EQ(ConvertErrorOf([] { EncodeTime(1, 60, 0, 0); }), "Invalid argument to time encode");
    EXPECT_EQ(ConvertErrorOf([] { EncodeTime(1, 0, 0, 1000); }), "Invalid argument to time encode");
    // d starts at 5 so the next check can show that a failed TryEncodeDate leaves its output
    // alone; 31 April does not exist.
    TDateTime d = 5;
    EXPECT_FALSE(TryEncodeDate(2026, 4, 31, d));
    EXPECT_EQ(d, 5);
    EXPECT_TRUE(TryEncodeDate(2024, 2, 29, d));
}

TEST(DecodeTime, RoundsToTheMillisecondAcrossMidnight)
{
    int h, n, s, ms, y, m, d;
    // 46086 is 2026-03-05, as DateOf confirms below. The fraction is within a millisecond of 1, so
    // decoding rounds into the next day at 0:00:00.000.
    const TDateTime almost = 46086.0 + 0.99999999999;   // a few microseconds before midnight
    DecodeTime(almost, h, n, s, ms);
    DecodeDate(almost, y, m, d);
    EXPECT_EQ(QDate(y, m, d), QDate(2026, 3, 6));
    // Every part is non-negative, so a sum of zero means each part is zero.
    EXPECT_EQ(h + n + s + ms, 0);
    DecodeTime(Dt(2026, 3, 5, 7, 4, 9, 45), h, n, s, ms);
    EXPECT_EQ(std::make_tuple(h, n, s, ms), std::make_tuple(7, 4, 9, 45));
    // Before 1899-12-30 the time is still a positive fraction: -1.25 is 29.12.1899 6:00.
    DecodeDate(-1.25, y, m, d);
    // The date comes from the integer part truncated toward zero, -1, and the time from the
    // magnitude of the fraction: 0.25 × 24 = 6 hours.
    DecodeTime(-1.25, h, n, s, ms);
    EXPECT_EQ(QDate(y, m, d), QDate(1899, 12, 29));
    EXPECT_EQ(h, 6);
}

TEST(Calendar, LeapYearsAndMonthLengths)
{
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_FALSE(IsLeapYear(2026));
    EXPECT_EQ(DaysInAMonth(2024, 2), 29);
    EXPECT_EQ(DaysInAMonth(2026, 2), 28);
    EXPECT_EQ(DaysInAMonth(2026, 4), 30);
    EXPECT_EQ(DaysInAMonth(2026, 12), 31);
    // DayOfWeek counts Sunday as 1, so Thursday is 5.
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 10)), 5);   // Thursday
}

TEST(IncMonth, ClampsTheDayToTheMonthsEnd)
{
    // IncMonth moves From by Months, and the day is clamped to the target month's length. The -13
    // case crosses back more than a year, and the 0 case must leave the date unchanged.
    const struct {
        QDate From;
        int Months;
        QDate Expected;
    } cases[] = {
        {{2024, 1, 31}, 1, {2024, 2, 29}},  {{2023, 1, 31}, 1, {2023, 2, 28}},
        {{2024, 3, 31}, -1, {2024, 2, 29}}, {{2026, 11, 15}, 3, {2027, 2, 15}},
        {{2026, 1, 31}, -13, {2024, 12, 31}}, {{2026, 5, 31}, 0, {2026, 5, 31}},
        {{2026, 8, 31}, 1, {2026, 9, 30}},  {{2024, 2, 29}, 12, {2025, 2, 28}},
    };
    for (const auto& c : cases) {
        const TDateTime r = IncMonth(EncodeDate(c.From.year(), c.From.month(), c.From.day()), c.Months);
        int y, m, d;
        DecodeDate(r, y, m, d);
        EXPECT_EQ(QDate(y, m, d), c.Expected) << c.From.toString().toStdString() << " + " << c.Months;
    }
    // Only the date part moves, here 31 January to 28 February 2026, and the 18:30 time of day
    // stays intact.
    EXPECT_DOUBLE_EQ(TimeOf(IncMonth(Dt(2026, 1, 31, 18, 30), 1)), EncodeTime(18, 30, 0, 0));
    // One month past December 9999 leaves the supported years, so IncMonth raises instead of
    // returning a value.
    EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1), 1), EConvertError);
}

TEST(DateOf, SplitsDateAndTime)
{
    const TDateTime d = Dt(2026, 3, 5, 7, 4, 9, 45);
    // DateOf is compared exactly. TimeOf uses EXPECT_DOUBLE_EQ because removing the date part can
    // lose low bits of the fraction.
    EXPECT_EQ(DateOf(d), 46086.0);
    EXPECT_DOUBLE_EQ(TimeOf(d), EncodeTime(7, 4, 9, 45));
    // Now, Date and Time each read the clock separately, so the checks only use relations that
    // hold across a tick: Now is on or after today's date and less than a day past it.
    EXPECT_GE(Now(), Date());
    EXPECT_LT(Now() - Date(), 1.0);
    EXPECT_LT(Time(), 1.0);
}

TEST(FormatDateTime, Tokens)
{
    const TDateTime d = Dt(2026, 3, 5, 7, 4, 9, 45);   // a Thursday
    const TDateTime evening = Dt(2026, 3, 5, 19, 0, 0, 0);
    // Each case formats Value with RU. The expectations pin down the tokens: m means minutes right
    // after an h token and the month otherwise; ddddd and dddddd expand the short and long date
    // formats; c omits a midnight time; quoted text is literal; an unclosed quote runs to the end;
    // unknown characters are copied; an empty format acts like c.
    const struct {
        const char* Format;
        TDateTime Value;
        const char* Expected;
    } cases[] = {
        {"dd.MM.yyyy", d, "05.03.2026"},
        {"d.m.yy", d, "5.3.26"},
        {"y", d, "26"},
        {"ddd", d, "Чт"},
        {"dddd", d, "четверг"},
        {"mmm", d, "мар"},
        {"d mmmm yyyy", d, "5 марта 2026"},
        {"ddddd", d, "05.03.2026"},
        {"dddddd", d, "5 марта 2026 г."},
        {"h:nn:ss", d, "7:04:09"},
        {"hh:mm:ss.zzz", d, "07:04:09.045"},   // m after h is minutes
        {"hh:MM", d, "07:04"},
        {"h:m", d, "7:4"},
        {"nn mm", d, "04 03"},                  // not after h: the month
        {"z", d, "45"},
        {"t", d, "7:04"},
        {"tt", d, "7:04:09"},
        {"c", d, "05.03.2026 7:04:09"},
        {"c", EncodeDate(2026, 3, 5), "05.03.2026"},
        {"h:nn am/pm", d, "7:04 am"},
        {"h AM/PM", evening, "7 PM"},
        {"h a/p", d, "7 a"},
        {"hh A/P", EncodeDate(2026, 3, 5), "12 A"},
        {"hh", evening, "19"},
        {"hh 'ч' nn 'мин'", d, "07 ч 04 мин"},
        {"yyyy/mm/dd", d, "2026.03.05"},        // '/' is the settings' date separator
        {"\"yy\"yy", d, "yy26"},
        {"'unclosed", d, "unclosed"},
        {"x-q", d, "x-q"},
        {"", d, "05.03.2026 7:04:09"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(Q(c.Format), c.Value, RU), Q(c.Expected)) << c.Format;
}

TEST(FormatDateTime, FormatsThatNameThemselvesStop)
{
    TFormatSettings fs = RU;
    // The short date format itself contains c and ddddd. The expected "|" shows that nested
    // self-references expand to nothing instead of recursing.
    fs.ShortDateFormat = "c|ddddd";
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2026, 3, 5), fs), "|");
}

TEST(DateTimeToStr, ShortDateThenLongTimeUnlessMidnight)
{
    // Without a settings argument these use the global FormatSettings, which the RussianDefaults
    // test shows holds the Russian values.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2026, 3, 5)), "05.03.2026");
    EXPECT_EQ(DateTimeToStr(Dt(2026, 3, 5, 7, 4, 9)), "05.03.2026 7:04:09");
    EXPECT_EQ(DateToStr(Dt(2026, 3, 5, 7, 4, 9)), "05.03.2026");
    EXPECT_EQ(TimeToStr(Dt(2026, 3, 5, 7, 4, 9)), "7:04:09");
    // INV writes dates month first with '/' and uses a 24-hour long time, as the following lines
    // expect.
    EXPECT_EQ(DateToStr(EncodeDate(2026, 3, 5), INV), "03/05/2026");
    EXPECT_EQ(FormatDateTime("dddd, d mmmm", EncodeDate(2026, 3, 5), INV), "Thursday, 5 March");
    EXPECT_EQ(TimeToStr(Dt(2026, 3, 5, 19, 4, 9), INV), "19:04:09");
    QString s;
    // DateTimeToString writes into s instead of returning a string. The mm right after yyyy is
    // read as the month.
    DateTimeToString(s, "yyyymmdd", EncodeDate(2026, 3, 5));
    EXPECT_EQ(s, "20260305");
}

TEST(StrToDate, ParsesByTheShortDateOrder)
{
    // Read at run time because a date written without a year takes the current one.
    const int thisYear = QDate::currentDate().year();
    const struct {
        const char* Text;
        QDate Expected;
    } cases[] = {
        {"05.03.2026", {2026, 3, 5}},
        {" 5.3.2026 ", {2026, 3, 5}},
        {"5 . 3 . 2026", {2026, 3, 5}},
        {"5.3.26", {2026, 3, 5}},
        {"5.3.99", {1999, 3, 5}},                 // two-digit years by the century window
        {"5.3.30", {2030, 3, 5}},
        {"29.02.2024", {2024, 2, 29}},
        {"2026.03.05", {2026, 3, 5}},             // a four-digit year first reads as year-month-day
        {"5.3", {thisYear, 3, 5}},
    };
    for (const auto& c : cases) {
        int y, m, d;
        DecodeDate(StrToDate(Q(c.Text), RU), y, m, d);
        EXPECT_EQ(QDate(y, m, d), c.Expected) << c.Text;
    }
    int y, m, d;
    // INV reads month first, so 03/05 is 5 March.
    DecodeDate(StrToDate("03/05/2026", INV), y, m, d);
    EXPECT_EQ(QDate(y, m, d), QDate(2026, 3, 5));
}

TEST(StrToDate, BadTextRaisesWithTheText)
{
    // Every entry must fail the same way. They include out-of-range parts, wrong separators,
    // trailing text, a time after the date, missing parts, and years outside 1 to 9999.
    const char* bad[] = {"", "  ", "abc", "32.01.2026", "29.02.2025", "1.13.2026", "05-03-2026",
                         "05.03.2026x", "05..2026", "0.0.0", "5.", "5", "9999999999.1.1",
                         "05.03.2026 10:00", "05.03.-2026", "05.03.10000"};
    for (const char* text : bad) {
        EXPECT_EQ(ConvertErrorOf([&] { StrToDate(Q(text), RU); }),
                  Q("'%1' is not a valid date").replace("%1", Q(text)));
        // v starts at 7 so the next check can show that a failed TryStrToDate leaves it unchanged.
        TDateTime v = 7;
        EXPECT_FALSE(TryStrToDate(Q(text), v, RU)) << text;
        EXPECT_EQ(v, 7);
    }
    // The Def form returns its default, 3, instead of raising.
    EXPECT_EQ(StrToDateDef("x", 3), 3);
}

TEST(StrToTime, HoursMinutesSecondsAndMarkers)
{
    // Fields are hours, minutes, seconds and milliseconds. Digits after a comma count as
    // milliseconds, so ",5" is 5 ms. 12 AM becomes hour 0, while 12 PM stays 12.
    const struct {
        const char* Text;
        int H, N, S, Ms;
    } cases[] = {
        {"7:04:09", 7, 4, 9, 0}, {"7:04", 7, 4, 0, 0},      {"19:00:00,5", 19, 0, 0, 5},
        {"7 PM", 19, 0, 0, 0},   {"12:00 AM", 0, 0, 0, 0},  {"12:30 pm", 12, 30, 0, 0},
        {" 23:59:59 ", 23, 59, 59, 0}, {"10", 10, 0, 0, 0},
    };
    for (const auto& c : cases) {
        int h, n, s, ms;
        DecodeTime(StrToTime(Q(c.Text)), h, n, s, ms);
        EXPECT_EQ(std::make_tuple(h, n, s, ms), std::make_tuple(c.H, c.N, c.S, c.Ms)) << c.Text;
    }
    // Rejected inputs include hours over 23, minutes over 59, a trailing colon, AM/PM with hours
    // outside 1 to 12, 1000 milliseconds, and '-' as a separator.
    for (const char* text : {"25:00", "7:60", "7:", "13 PM", "0 AM", "x", "", "7:00:00,1000", "7-00"}) {
        EXPECT_EQ(ConvertErrorOf([&] { StrToTime(Q(text)); }), Q("'%1' is not a valid time").replace("%1", Q(text)));
    }
}

TEST(StrToDateTime, DateTimeOrTimeAlone)
{
    EXPECT_DOUBLE_EQ(StrToDateTime("05.03.2026 7:04:09"), Dt(2026, 3, 5, 7, 4, 9));
    EXPECT_DOUBLE_EQ(StrToDateTime("05.03.2026"), EncodeDate(2026, 3, 5));
    EXPECT_DOUBLE_EQ(StrToDateTime("10:30"), EncodeTime(10, 30, 0, 0));
    // A date before the epoch combines the negative day -1 with the positive fraction 0.25, giving
    // -1.25. A time-only text, as on the line above, gives a value below 1.
    EXPECT_DOUBLE_EQ(StrToDateTime("29.12.1899 6:00"), -1.25);
    // A bad time after a valid date, extra text after the time, or no readable text all raise with
    // the "date and time" message.
    for (const char* text : {"05.03.2026 25:00", "05.03.2026 x", "x", "", "05.03.2026 7:04 8"}) {
        EXPECT_EQ(ConvertErrorOf([&] { StrToDateTime(Q(text)); }),
                  Q("'%1' is not a valid date and time").replace("%1", Q(text)));
    }
    EXPECT_EQ(StrToDateTimeDef("x", 4), 4);
}

TEST(StrToDateTime, ReadsBackWhatDateTimeToStrWrote)
{
    for (const TFormatSettings* fs : {&RU, &INV}) {
        // Includes the first and last supported years and a midnight value, whose text omits the
        // time. That way both the date-only and the date-and-time parse paths must read back
        // exactly.
        for (TDateTime d : {Dt(2026, 3, 5, 7, 4, 9), Dt(1999, 12, 31, 23, 59, 59), Dt(1, 1, 1), Dt(9999, 12, 31, 12)}) {
            EXPECT_DOUBLE_EQ(StrToDateTime(DateTimeToStr(d, *fs), *fs), d);
        }
    }
}

} // namespace
