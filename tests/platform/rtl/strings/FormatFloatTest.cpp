// Format's float and money forms: they follow the process-wide regional settings.
#include "platform/rtl/SysUtils.h"
#include "TestPrint.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>

namespace {

using testsupport::U;
// Checks Format's fixed, number, money, exponent and general float forms against the process-wide
// FormatSettings. Ff passes a UTF-8 format string straight to Format. SettingsGuard copies
// FormatSettings when it is built and writes the copy back in its destructor, so a test can change
// the settings and later tests still see the originals, even after a failed assertion. A Currency
// raw value carries four decimal places, so FromRaw(-12345000) is -1234.5 and FromRaw(12345) is
// 1.2345.
QString Ff(const char* fmt, TVarRecs args) { return Format(U(fmt), args); }

// Restores the process-wide settings however the test ends.
struct SettingsGuard {
    // The copy is taken when the guard is built, so the guard must be declared before any setting
    // changes.
    TFormatSettings saved = FormatSettings;
    ~SettingsGuard() { FormatSettings = saved; }
};

const Currency kMinus1234_5 = Currency::FromRaw(-12345000);

} // namespace

TEST(FormatFloat, RussianSettings)
{
    SettingsGuard guard;
    FormatSettings = TFormatSettings::Russian();
    // Each row formats first and gives the expected text second. Under Russian settings the
    // decimal separator is a comma, thousands are grouped by U+00A0, and %m appends a space and ₽.
    // %1:s picks arguments by position, and %*.*f takes its width 7 and precision 1 from the
    // arguments that come before the value.
    const struct {
        QString got;
        const char* expected;
    } cases[] = {
        {Ff("%f", {1234.5}), "1234,50"},                      // two decimals by default
        {Ff("%.3f", {2.0}), "2,000"},
        {Ff("%.0f", {1234.4}), "1234"},
        {Ff("%.2f", {1.005}), "1,01"},                         // 15 digits: no binary noise
        {Ff("%8.1f|", {-2.26}), "    -2,3|"},
        {Ff("%-8.1f|", {2.26}), "2,3     |"},
        {Ff("%n", {1234567.891}), "1\u00A0234\u00A0567,89"},  // thousands by no-break space
        {Ff("%.0n", {1234.6}), "1\u00A0235"},
        {Ff("%m", {1234.5}), "1\u00A0234,50 ₽"},              // currency decimals by default
        {Ff("%.0m", {1234.5}), "1\u00A0235 ₽"},
        {Ff("%m", {kMinus1234_5}), "-1\u00A0234,50 ₽"},
        {Ff("%n", {Currency::FromRaw(12345678900)}), "1\u00A0234\u00A0567,89"},
        {Ff("%.4f", {Currency::FromRaw(12345)}), "1,2345"},
        {Ff("%e", {1234.5}), "1,23450000000000E+003"},
        {Ff("%.3e", {1234.5}), "1,23E+003"},
        {Ff("%e", {Currency::FromRaw(12345000)}), "1,23450000000000E+003"},
        {Ff("%g", {0.5}), "0,5"},
        {Ff("%g", {1234.5}), "1234,5"},
        {Ff("%1:s: %0:.2f", {3.14159, "пи"}), "пи: 3,14"},
        {Ff("%*.*f", {7, 1, 2.26}), "    2,3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, U(c.expected));
}

TEST(FormatFloat, FollowsChangedSettings)
{
    SettingsGuard guard;
    // The currency text is not touched here and still prints ₽, while CurrencyDecimals 3 turns 1.5
    // into 1.500.
    FormatSettings.DecimalSeparator = u'.';
    FormatSettings.ThousandSeparator = u',';
    FormatSettings.CurrencyDecimals = 3;
    EXPECT_EQ(Ff("%n", {1234.5}), U("1,234.50"));
    EXPECT_EQ(Ff("%f", {0.25}), U("0.25"));
    EXPECT_EQ(Ff("%m", {1.5}), U("1.500 ₽"));
}

TEST(FormatFloat, HugePrecisionIsClampedNotHonoured)
{
    // A precision of 50 is cut to 18. For 0.5 that gives 0, the separator and 18 digits: 20
    // characters.
    EXPECT_EQ(Ff("%.50f", {0.5}).size(), 2 + 18);
    // Extreme precisions in the e and g forms must not throw, whatever text they produce.
    EXPECT_NO_THROW(Ff("%.50e", {0.5}));
    EXPECT_NO_THROW(Ff("%.0e", {0.5}));
    EXPECT_NO_THROW(Ff("%.0g", {0.5}));
}

TEST(FormatFloat, FloatArgumentsFitNoOtherForm)
{
    // A float argument fits none of the integer, string, hex, unsigned or pointer forms.
    for (const char* fmt : {"%d", "%s", "%x", "%u", "%p"})
        EXPECT_THROW(Ff(fmt, {1.5}), EConvertError) << fmt;
    // A Currency argument is refused by %d in the same way.
    EXPECT_THROW(Ff("%d", {kMinus1234_5}), EConvertError);
}

TEST(FormatFloat, StrToBoolAcceptsRussianDecimals)
{
    SettingsGuard guard;
    FormatSettings = TFormatSettings::Russian();
    bool v = false;
    // Under Russian settings, decimal text is a boolean by being non-zero, so 0,5 is true and 0,0
    // is false.
    ASSERT_TRUE(TryStrToBool(U("0,5"), v));
    EXPECT_TRUE(v);
    ASSERT_TRUE(TryStrToBool(U("0,0"), v));
    EXPECT_FALSE(v);
}
