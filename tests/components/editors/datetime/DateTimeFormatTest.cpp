// Edit formats, reading typed dates, composing values and stepping elements.
#include "components/editors/DBCtrlsEh.h"
#include "platform/rtl/SysUtils.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

// Restores the process-wide locale settings a test changes.
class FormatSettingsGuard {
public:
    // Copies every field of the global FormatSettings on construction so the destructor can put
    // back the ShortDateFormat values the locale test assigns in its loop.
    FormatSettingsGuard() : FSaved(FormatSettings) {}
    ~FormatSettingsGuard() { FormatSettings = FSaved; }

private:
    TFormatSettings FSaved;
};

// Runs Fn and returns the message of the Exception it throws, or a marker text when it returns
// normally, so error cases compare messages with EXPECT_EQ; exceptions of other types pass
// through.
QString Msg(const std::function<void()>& Fn)
{
    try {
        Fn();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

// A moment to the millisecond.
TDateTime Dtm(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0)
{
    // The time of day is added as a fraction of a day: noon adds 0.5 to the date's day count.
    return EncodeDate(y, m, d) + EncodeTime(h, n, s, ms);
}

} // namespace

TEST(DateTimeEditFormat, MaskAndPositionsOfTheDefaultDate)
{
    TDateTimeElementsMaskPosEh p;
    // Positions are 1-based: day takes characters 1-2, the slash 3, month 4-5, the slash 6 and
    // year 7-10; the mask starts with '!' and ends with ";1; ".
    EXPECT_EQ(ParseEditFormat(QStringLiteral("DD/MM/YYYY"), p), QStringLiteral("!99/99/9999;1; "));
    EXPECT_EQ(p.Day.Pos, 1);
    EXPECT_EQ(p.Month.Pos, 4);
    EXPECT_EQ(p.Year.Pos, 7);
    EXPECT_EQ(p.Year.Length, 4);
    EXPECT_FALSE(p.Hour.Present);
    // An element the format lacks reports Present false and Pos -1.
    EXPECT_EQ(p.Hour.Pos, -1);

    EXPECT_EQ(ParseEditFormat(QStringLiteral("DD/MM/YYYY HH:NN:SS"), p), QStringLiteral("!99/99/9999 99:99:99;1; "));
    // After the year ends at 10, the space is 11, so hour is 12-13, the colon 14, minutes 15-16,
    // another colon 17 and seconds 18-19.
    EXPECT_EQ(p.Hour.Pos, 12);
    EXPECT_EQ(p.Min.Pos, 15);
    EXPECT_EQ(p.Sec.Pos, 18);
}

TEST(DateTimeEditFormat, LiteralsEscapesAndMaskCharacters)
{
    struct Case {
        const char16_t* Format;
        const char16_t* Mask;
        const char16_t* DateTimeFormat;
        const char16_t* Template;
    };
    const Case cases[] = {
        // dots stay plain literals of the mask and get quoted for formatting
        {u"dd.mm.yyyy", u"!99.99.9999;1; ", u"DD'.'MM'.'YYYY", u"DD MM YYYY"},
        // a zero is a mask digit: emitted as a fixed literal
        {u"HH0NN", u"!99\\099;1; ", u"HH'0'NN", u"HH NN"},
        // an escaped zero is a raw mask character; an escaped element letter is a literal
        {u"DD\\0\\D", u"!990D;1; ", u"DD'0D'", u"DD  "},
        // a quote in a literal run is doubled
        {u"YY'MM", u"!99'99;1; ", u"YY''''MM", u"YY MM"},
        {u"HH:NN", u"!99:99;1; ", u"HH:NN", u"HH:NN"},
    };
    for (const Case& c : cases) {
        const QString f = QString::fromUtf16(c.Format);
        TDateTimeElementsMaskPosEh p;
        // In each case the step template is as long as the text the mask edits (for example
        // "HH0NN" gives five characters in both), with the element letters at the same positions.
        EXPECT_EQ(ParseEditFormat(f, p), QString::fromUtf16(c.Mask)) << f.toStdString();
        EXPECT_EQ(EditFormatToDateTimeFormat(f), QString::fromUtf16(c.DateTimeFormat)) << f.toStdString();
        EXPECT_EQ(EditFormatToStepTemplate(f), QString::fromUtf16(c.Template)) << f.toStdString();
    }
}

TEST(DateTimeEditFormat, FormatErrors)
{
    struct Case {
        const char16_t* Format;
        const char16_t* Message;
    };
    // A year of three letters and a day of one are refused for their length. Pos counts 1-based to
    // the first letter past the allowed run, the fifth Y being character 11 of "DD/MM/YYYYY".
    const Case cases[] = {
        {u"DD/MM/YYY", u"Invalid datetime format element length: \"Y\""},
        {u"D/MM/YY", u"Invalid datetime format element length: \"D\""},
        {u"DD/MM/YYYYY", u"Element in EditFormat: \"DD/MM/YYYYY\" is too long. Pos: 11"},
        {u"DDD", u"Element in EditFormat: \"DDD\" is too long. Pos: 3"},
        {u"DD/MM/DD", u"Duplicating datetime format element: \"D\""},
    };
    for (const Case& c : cases) {
        TDateTimeElementsMaskPosEh p;
        EXPECT_EQ(Msg([&] { ParseEditFormat(QString::fromUtf16(c.Format), p); }), QString::fromUtf16(c.Message));
    }
}

TEST(DateTimeEditFormat, DateOrderAndYearDigitsFollowTheLocale)
{
    FormatSettingsGuard guard;
    struct Case {
        const char* Short;
        bool Four;
        const char* Expected;
    };
    // The order of d, M and y in the short format decides the element order. "yyy" counts as a
    // four-digit year. "--" has no letters and falls back to DD/MM/YY.
    const Case cases[] = {
        {"dd.MM.yyyy", true, "DD/MM/YYYY"}, {"M/d/yy", false, "MM/DD/YY"},
        {"yyyy-MM-dd", true, "YYYY/MM/DD"}, {"yyy-MM-dd", true, "YYYY/MM/DD"},
        {"--", false, "DD/MM/YY"},
    };
    for (const Case& c : cases) {
        FormatSettings.ShortDateFormat = QString::fromLatin1(c.Short);
        EXPECT_EQ(LocaleHasFourDigitYear(), c.Four) << c.Short;
        EXPECT_EQ(DefaultDateEditFormat(LocaleHasFourDigitYear()), QString::fromLatin1(c.Expected)) << c.Short;
    }
}

TEST(DateTimeEditFormat, TwoDigitYearsUseASixtyYearWindow)
{
    // With 2026 as the current year the window runs from 1966 to 2065: 65 is 39 years ahead and 66
    // is 60 years back. Values of 100 or more are returned unchanged.
    EXPECT_EQ(ExpandTwoDigitYear(30, 2026), 2030);
    EXPECT_EQ(ExpandTwoDigitYear(65, 2026), 2065);
    EXPECT_EQ(ExpandTwoDigitYear(66, 2026), 1966);
    EXPECT_EQ(ExpandTwoDigitYear(70, 2026), 1970);
    EXPECT_EQ(ExpandTwoDigitYear(0, 2026), 2000);
    EXPECT_EQ(ExpandTwoDigitYear(100, 2026), 100);
    EXPECT_EQ(ExpandTwoDigitYear(1999, 2026), 1999);
}

TEST(DateTimeEditText, ReadingElements)
{
    TDateTimeElementsMaskPosEh p;
    ParseEditFormat(QStringLiteral("DD/MM/YYYY"), p);
    TDateTimePartsEh parts;
    // Characters are read at the element positions, so the dots in the text are accepted where the
    // format has slashes. An element the format lacks is -1.
    EXPECT_TRUE(ParseTextByMask(QStringLiteral("05.03.2024"), p, parts));
    EXPECT_EQ(parts.Day, 5);
    EXPECT_EQ(parts.Month, 3);
    EXPECT_EQ(parts.Year, 2024);
    EXPECT_EQ(parts.Hour, -1);

    // inner spaces ignored, a two-digit year typed into a four-digit element expanded
    EXPECT_TRUE(ParseTextByMask(QStringLiteral(" 5.3 .30  "), p, parts));
    EXPECT_EQ(parts.Day, 5);
    EXPECT_EQ(parts.Month, 3);
    EXPECT_EQ(parts.Year, ExpandTwoDigitYear(30));

    // a blank month and a letter in the year
    EXPECT_FALSE(ParseTextByMask(QStringLiteral("05.  .2x24"), p, parts));
    EXPECT_EQ(parts.Day, 5);
    EXPECT_EQ(parts.Month, -1);
    EXPECT_EQ(parts.Year, -1);

    EXPECT_FALSE(ParseTextByMask(QStringLiteral("  .  .    "), p, parts));
    EXPECT_TRUE(parts.AllAbsent());
}

TEST(DateTimeEditText, ComposingWithoutCompletion)
{
    TDateTimeElementsMaskPosEh date, time;
    ParseEditFormat(QStringLiteral("DD/MM/YYYY"), date);
    ParseEditFormat(QStringLiteral("HH:NN:SS"), time);

    // a date mask keeps the time of the previous value, a time mask its date
    Variant v = Variant::FromDate(Dtm(2020, 1, 2, 13, 45, 10, 500));
    TDateTimePartsEh parts;
    ParseTextByMask(QStringLiteral("28.02.2024"), date, parts);
    ASSERT_TRUE(ComposeDateTimeValue(parts, date, v, false));
    EXPECT_DOUBLE_EQ(v.AsDateTime(), Dtm(2024, 2, 28, 13, 45, 10, 500));

    ParseTextByMask(QStringLiteral("08:05:00"), time, parts);
    ASSERT_TRUE(ComposeDateTimeValue(parts, time, v, false));
    // Hours, minutes and seconds are replaced, but the 500 milliseconds of the previous value
    // survive.
    EXPECT_DOUBLE_EQ(v.AsDateTime(), Dtm(2024, 2, 28, 8, 5, 0, 500));

    // a time typed into an empty time edit is a pure time
    v = Variant::Null();
    ASSERT_TRUE(ComposeDateTimeValue(parts, time, v, false));
    // With no previous value the date part is zero, so the result is the time fraction alone.
    EXPECT_DOUBLE_EQ(v.AsDateTime(), EncodeTime(8, 5, 0, 0));

    // a partial date mask lands in 1900 when there is no previous value
    TDateTimeElementsMaskPosEh dayMonth;
    ParseEditFormat(QStringLiteral("DD.MM"), dayMonth);
    v = Variant::Null();
    ParseTextByMask(QStringLiteral("03.04"), dayMonth, parts);
    ASSERT_TRUE(ComposeDateTimeValue(parts, dayMonth, v, false));
    // No year element and no previous value: the year is 1900.
    EXPECT_DOUBLE_EQ(v.AsDateTime(), Dtm(1900, 4, 3));

    // incomplete or impossible: Null and a failure
    for (const char* t : {"05.  .2024", "31.04.2024", "29.02.2023", "00.13.2024"}) {
        v = Variant::FromDate(Dtm(2020, 1, 2));
        ParseTextByMask(QString::fromLatin1(t), date, parts);
        EXPECT_FALSE(ComposeDateTimeValue(parts, date, v, false)) << t;
        EXPECT_TRUE(v.IsNull()) << t;
    }

    // an empty text is Null and a success
    v = Variant::FromDate(Dtm(2020, 1, 2));
    ParseTextByMask(QStringLiteral("  .  .    "), date, parts);
    // Every element blank counts as a deliberate clear, not a failure.
    EXPECT_TRUE(ComposeDateTimeValue(parts, date, v, false));
    EXPECT_TRUE(v.IsNull());
}

TEST(DateTimeEditText, CompletionFromToday)
{
    TDateTimeElementsMaskPosEh date, dt;
    ParseEditFormat(QStringLiteral("DD/MM/YYYY"), date);
    ParseEditFormat(QStringLiteral("DD/MM/YYYY HH:NN:SS"), dt);
    // Today is read once; a 0 in a case field stands for today's part.
    const QDate today = QDate::currentDate();

    struct Case {
        const char* Text;
        int Year, Month, Day;   // 0: today's
    };
    const Case cases[] = {
        {"15.  .    ", 0, 0, 15},   // day only
        {"15.03.    ", 0, 3, 15},   // day and month
        {"15.03.30  ", 0, 3, 15},   // two-digit year (checked below)
        {"31.02.2023", 2023, 2, 28},   // past the month's end: its last day
        {"10.14.2023", 2023, 12, 10},  // month above 12
        {"  .  .1999", 1999, 0, 0},
    };
    for (const Case& c : cases) {
        Variant v = Variant::Null();
        TDateTimePartsEh parts;
        ParseTextByMask(QString::fromLatin1(c.Text), date, parts);
        ASSERT_TRUE(ComposeDateTimeValue(parts, date, v, true)) << c.Text;
        int y = 0, m = 0, d = 0;
        DecodeDate(v.AsDateTime(), y, m, d);
        // Characters from index 6 on are the year field; when they trim to two digits, the
        // expected year is the expanded 30.
        const int expectYear = QByteArray(c.Text).mid(6).trimmed().size() == 2 ? ExpandTwoDigitYear(30)
                                                                                : (c.Year ? c.Year : today.year());
        EXPECT_EQ(y, expectYear) << c.Text;
        EXPECT_EQ(m, c.Month ? c.Month : today.month()) << c.Text;
        // The day is capped at the month's length, so 31 in February 2023 gives 28.
        EXPECT_EQ(d, c.Day ? std::min(c.Day, DaysInAMonth(y, m)) : today.day()) << c.Text;
    }

    // hours, minutes and seconds are clamped, not refused
    Variant v = Variant::Null();
    TDateTimePartsEh parts;
    ParseTextByMask(QStringLiteral("01.02.2024 25:61:  "), dt, parts);
    ASSERT_TRUE(ComposeDateTimeValue(parts, dt, v, true));
    // Hour 25 becomes 23, minute 61 becomes 59, and the blank seconds become 0.
    EXPECT_DOUBLE_EQ(v.AsDateTime(), Dtm(2024, 2, 1, 23, 59, 0));
}

TEST(DateTimeEditText, NegativeDatesKeepTheirTime)
{
    TDateTimeElementsMaskPosEh date;
    ParseEditFormat(QStringLiteral("DD/MM/YYYY"), date);
    Variant v = Variant::FromDate(Dtm(2000, 1, 1, 6, 0, 0));
    TDateTimePartsEh parts;
    ParseTextByMask(QStringLiteral("29.12.1899"), date, parts);
    ASSERT_TRUE(ComposeDateTimeValue(parts, date, v, false));
    // 29.12.1899 is day -1. The kept 6:00 (0.25) is subtracted, giving -1.25 and not -1 + 0.25 =
    // -0.75, so the time still reads as 06:00 when decomposed.
    EXPECT_DOUBLE_EQ(v.AsDateTime(), -1.25);
    const TDateTimePartsEh back = DecomposeDateTimeValue(v);
    EXPECT_EQ(back.Day, 29);
    EXPECT_EQ(back.Hour, 6);
}

TEST(DateTimeEditStep, FindingTheElementAtTheCaret)
{
    // The template comes from "DD/MM/YYYY HH:NN", so it is 16 characters long; s is the element's
    // 1-based start and r its length.
    const QString t = EditFormatToStepTemplate(QStringLiteral("DD/MM/YYYY HH:NN"));
    QChar letter;
    int s = 0, r = 0;
    ASSERT_TRUE(FindDateTimeElement(t, 2, letter, s, r));
    EXPECT_EQ(letter, u'D');
    EXPECT_EQ(s, 1);
    // on a separator: the element after it
    ASSERT_TRUE(FindDateTimeElement(t, 3, letter, s, r));
    EXPECT_EQ(letter, u'M');
    EXPECT_EQ(s, 4);
    ASSERT_TRUE(FindDateTimeElement(t, 9, letter, s, r));
    EXPECT_EQ(letter, u'Y');
    EXPECT_EQ(s, 7);
    EXPECT_EQ(r, 4);
    EXPECT_FALSE(FindDateTimeElement(t, 11, letter, s, r));   // the space before the hour
    EXPECT_FALSE(FindDateTimeElement(t, 17, letter, s, r));   // past the end
}

TEST(DateTimeEditStep, WrapsWithinTheElement)
{
    struct Case {
        const char* Text;
        char Letter;
        int S, R;
        bool Up;
        const char* Expected;
    };
    // The ranges are fixed per letter: day 1-31 whatever the month, month 1-12, a four-digit year
    // 1-9999, a two-digit year 0-99, hour 0-23, and minutes and seconds 0-59. Stepping past one
    // end lands on the other.
    const Case cases[] = {
        {"31.04.2024", 'D', 1, 2, true, "01.04.2024"},   // 31 wraps even in a 30-day month
        {"01.04.2024", 'D', 1, 2, false, "31.04.2024"},
        {"  .12.2024", 'D', 1, 2, true, "01.12.2024"},   // blank reads as 0
        {"10.12.2024", 'M', 4, 2, true, "10.01.2024"},
        {"10.01.2024", 'M', 4, 2, false, "10.12.2024"},
        {"10.01.9999", 'Y', 7, 4, true, "10.01.0001"},
        {"10.01.0001", 'Y', 7, 4, false, "10.01.9999"},
        {"10.01.99", 'Y', 7, 2, true, "10.01.00"},
        {"10.01.00", 'Y', 7, 2, false, "10.01.99"},
        {"23:59", 'H', 1, 2, true, "00:59"},
        {"00:59", 'H', 1, 2, false, "23:59"},
        {"23:59", 'N', 4, 2, true, "23:00"},
        {"23:00", 'S', 4, 2, false, "23:59"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepDateTimeElementText(QString::fromLatin1(c.Text), QLatin1Char(c.Letter), c.S, c.R, c.Up),
                  QString::fromLatin1(c.Expected))
            << c.Text << " " << c.Letter;
}

TEST(DateTimeEditText, PlatformRange)
{
    // The accepted span runs from 1 January of year 1 to the last moment of 31 December 9999; a
    // day past that end fails.
    EXPECT_TRUE(IsDateTimeInRangeEh(EncodeDate(1, 1, 1)));
    EXPECT_TRUE(IsDateTimeInRangeEh(EncodeDate(9999, 12, 31) + 0.999));
    EXPECT_FALSE(IsDateTimeInRangeEh(EncodeDate(9999, 12, 31) + 1));
    // Below zero the fraction counts away from the day, so subtracting 0.5 from the first day
    // still lands on that day at noon, while subtracting a whole day leaves the range.
    EXPECT_TRUE(IsDateTimeInRangeEh(EncodeDate(1, 1, 1) - 0.5));   // its noon
    EXPECT_FALSE(IsDateTimeInRangeEh(EncodeDate(1, 1, 1) - 1));
    // NaN fails every comparison and is out of range.
    EXPECT_FALSE(IsDateTimeInRangeEh(std::nan("")));
}
