// Currency, BCD values and SQL time stamps.
#include "FormatsTestUtil.h"

#include "platform/rtl/FMTBcd.h"
#include "platform/rtl/SqlTimSt.h"

#include <cmath>

namespace {

// Shorthands that parse and print BCD with RU, so the texts below use comma decimals.
TBcd B(const char* text) { return StrToBcd(Q(text), RU); }
QString S(const TBcd& b) { return BcdToStr(b, RU); }

TEST(Currency, FromDoubleRoundsHalvesToEven)
{
    // Raw counts ten-thousandths. Halves go to even (0,00015 → 2, 0,00025 → 2), and the largest
    // whole value 922337203685477 converts exactly.
    const struct {
        double Value;
        int64_t Raw;
    } cases[] = {
        {0.00005, 0}, {0.00015, 2}, {0.00025, 2}, {-0.00015, -2}, {1.23455, 12346}, {1.23445, 12344},
        {0.1, 1000}, {1234.5678, 12345678}, {-0.00004, 0}, {922337203685477.0, 9223372036854770000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Currency::FromDouble(c.Value).Value, c.Raw) << c.Value;
    // 1e15 is beyond the range of about 9,2e14. NaN and infinity also raise EOverflow.
    EXPECT_THROW(Currency::FromDouble(1e15), EOverflow);
    EXPECT_THROW(Currency::FromDouble(-1e300), EOverflow);
    EXPECT_THROW(Currency::FromDouble(std::nan("")), EOverflow);
    EXPECT_THROW(Currency::FromDouble(INFINITY), EOverflow);
}

TEST(Currency, CheckedArithmetic)
{
    const Currency max = Currency::FromRaw(INT64_MAX);
    const Currency min = Currency::FromRaw(INT64_MIN);
    const Currency tick = Currency::FromRaw(1);
    // max + tick would wrap past INT64_MAX, so the operator raises EOverflow with the platform
    // text instead.
    try {
        (void)(max + tick);
        ADD_FAILURE() << "no overflow";
    } catch (const EOverflow& e) {
        EXPECT_EQ(e.Message(), "Floating point overflow");
    }
    EXPECT_THROW((void)(min - tick), EOverflow);
    // 10^10 × 10^10 = 10^20 is out of range, and dividing max by 0,5 doubles it.
    EXPECT_THROW((void)(Currency::FromInt(10000000000) * Currency::FromInt(10000000000)), EOverflow);
    EXPECT_THROW((void)(max / Currency::FromRaw(5000)), EOverflow);
    try {
        (void)(Currency::FromInt(1) / Currency());
        ADD_FAILURE() << "no division error";
    } catch (const EZeroDivide& e) {
        EXPECT_EQ(e.Message(), "Floating point division by zero");
    }
    // sum is checked after the throw to show that an overflowing += changes nothing.
    Currency sum = max;
    EXPECT_THROW(sum += tick, EOverflow);
    EXPECT_EQ(sum, max) << "a failed addition leaves the amount alone";

    // Quotients round to four places: 10/3 is 3,3333 and 2/3 is 0,6667, with the same magnitude
    // for negatives.
    EXPECT_EQ((Currency::FromInt(10) / Currency::FromInt(3)).Value, 33333);
    EXPECT_EQ((Currency::FromInt(2) / Currency::FromInt(3)).Value, 6667);
    EXPECT_EQ((Currency::FromInt(-2) / Currency::FromInt(3)).Value, -6667);
    // 0,0005 × 0,5 = 0,00025 lies exactly between raw 2 and raw 3 and goes to the even 2. Likewise
    // 0,0015 × 0,5 = 0,00075 goes to 8.
    EXPECT_EQ((Currency::FromRaw(5) * Currency::FromRaw(5000)).Value, 2);    // 0,00025 -> even
    EXPECT_EQ((Currency::FromRaw(15) * Currency::FromRaw(5000)).Value, 8);   // 0,00075 -> even
    EXPECT_EQ((Currency::FromRaw(12345678) * Currency::FromInt(-2)).Value, -24691356);
    EXPECT_EQ((max - max).Value, 0);
    // INT64_MIN + INT64_MAX is -1 raw, so mixed signs at the edges don't overflow.
    EXPECT_EQ((min + max).Value, -1);
}

TEST(Bcd, PackedLayout)
{
    // Digits pack two per byte, high nibble first, from Fraction[0]. Precision counts the seven
    // digits, SignSpecialPlaces holds the three places, and unused nibbles are zero.
    const TBcd b = B("1234,567");
    EXPECT_EQ(b.Precision, 7);
    EXPECT_EQ(b.SignSpecialPlaces, 3);
    EXPECT_EQ(b.Fraction[0], 0x12);
    EXPECT_EQ(b.Fraction[1], 0x34);
    EXPECT_EQ(b.Fraction[2], 0x56);
    EXPECT_EQ(b.Fraction[3], 0x70);
    EXPECT_EQ(b.Fraction[4], 0x00);

    const TBcd n = B("-0,5");
    // The high bit of SignSpecialPlaces marks a negative value, and the low bits keep the place
    // count 1, giving 0x81.
    EXPECT_EQ(n.SignSpecialPlaces, 0x81);
    EXPECT_TRUE(IsBcdNegative(n));
    EXPECT_EQ(BcdScale(n), 1);

    TBcd raw;   // a value built by hand, as a driver hands it over: 18 digits, 3 places
    raw.Precision = 18;
    raw.SignSpecialPlaces = 3;
    raw.Fraction[6] = 0x01;   // 000000000000012345: thirteen zeros, then 12,345
    raw.Fraction[7] = 0x23;
    raw.Fraction[8] = 0x45;
    // The leading zero digits count toward the stored Precision of 18 but not toward BcdPrecision,
    // which reports 5, the digits from the first nonzero one.
    EXPECT_EQ(S(raw), "12,345");
    EXPECT_EQ(BcdPrecision(raw), 5);
}

TEST(Bcd, TextRoundTrips)
{
    // Each text must print back unchanged, including 64 integer digits and 63 places.
    for (const char* text : {"1234,567", "-0,5", "0", "1", "-1", "0,001",
                             "1234567890123456789012345678901234567890123456789012345678901234",
                             "0,123456789012345678901234567890123456789012345678901234567890123"}) {
        EXPECT_EQ(S(B(text)), Q(text));
    }
    // Printing drops leading and trailing zeros, and zero loses its minus.
    EXPECT_EQ(S(B("1,50")), "1,5");
    EXPECT_EQ(S(B("-0,00")), "0");
    EXPECT_EQ(S(B(" +007,10 ")), "7,1");
    EXPECT_EQ(BcdToStr(StrToBcd("3.25", TFormatSettings::Invariant()), TFormatSettings::Invariant()), "3.25");
    EXPECT_EQ(S(NullBcd()), "0");
}

TEST(Bcd, BadTextRaisesWithTheText)
{
    // Rejected inputs include no digits, extra separators, exponents, the invariant '.', grouping,
    // hex, and 65 digits, one more than fit.
    for (const char* text : {"", "-", "1,2,3", "abc", "1e5", "--1", "1.5", "1 000", "0x1",
                             "12345678901234567890123456789012345678901234567890123456789012345"}) {
        EXPECT_EQ(ConvertErrorOf([&] { StrToBcd(Q(text), RU); }),
                  Q("'%1' is not a valid BCD value").replace("%1", Q(text)));
        TBcd b;
        EXPECT_FALSE(TryStrToBcd(Q(text), b, RU)) << text;
    }
}

TEST(Bcd, ComparesByValue)
{
    // Equality compares values, so trailing zeros and the sign of zero don't matter, and NullBcd
    // equals 0.
    EXPECT_TRUE(B("1,50") == B("1,5"));
    EXPECT_TRUE(B("-0") == B("0"));
    EXPECT_TRUE(NullBcd() == B("0"));
    EXPECT_FALSE(B("1,5") == B("-1,5"));
    // BcdCompare returns -1, 0 or 1 by numeric value, so among negatives -2 ranks above -10.
    EXPECT_EQ(BcdCompare(B("2"), B("10")), -1);
    EXPECT_EQ(BcdCompare(B("-2"), B("-10")), 1);
    EXPECT_EQ(BcdCompare(B("0,001"), B("0")), 1);
    EXPECT_EQ(BcdCompare(B("-0,001"), B("0")), -1);
    EXPECT_EQ(BcdCompare(B("007"), B("7,000")), 0);
}

TEST(Bcd, Arithmetic)
{
    // Results print without trailing zeros, so 999,999 + 0,001 shows as 1000.
    const struct {
        const char* A;
        char Op;
        const char* B;
        const char* Expected;
    } cases[] = {
        {"0,1", '+', "0,2", "0,3"},
        {"1", '-', "2,5", "-1,5"},
        {"-1", '-', "-1", "0"},
        {"999,999", '+', "0,001", "1000"},
        {"1,5", '*', "-2", "-3"},
        {"-0,5", '*', "-0,5", "0,25"},
        {"123456789", '*', "987654321", "121932631112635269"},
        {"10", '/', "4", "2,5"},
        {"1", '/', "8", "0,125"},
        {"-7", '/', "2", "-3,5"},
        {"0", '/', "3", "0"},
        {"1000", '/', "0,001", "1000000"},
    };
    for (const auto& c : cases) {
        TBcd r;
        switch (c.Op) {
        case '+': BcdAdd(B(c.A), B(c.B), r); break;
        case '-': BcdSubtract(B(c.A), B(c.B), r); break;
        case '*': BcdMultiply(B(c.A), B(c.B), r); break;
        default: BcdDivide(B(c.A), B(c.B), r); break;
        }
        EXPECT_EQ(S(r), Q(c.Expected)) << c.A << c.Op << c.B;
    }
    TBcd third;
    // 1/3 never terminates, so the quotient fills the maximum 63 places. 2/3 rounds its last place
    // up.
    BcdDivide(B("1"), B("3"), third);
    EXPECT_EQ(BcdScale(third), 63);
    EXPECT_TRUE(S(third).startsWith("0,333333333333"));
    TBcd twoThirds;
    BcdDivide(B("2"), B("3"), twoThirds);
    EXPECT_TRUE(S(twoThirds).endsWith("67")) << "the last place is rounded";
    TBcd sum;
    BcdAdd(B("1,50"), B("1,50"), sum);
    // Addition keeps the larger scale, 2, even though the value 3 prints with no places.
    EXPECT_EQ(BcdScale(sum), 2);
}

TEST(Bcd, OverflowAndDivisionByZeroRaise)
{
    // Sixty-four nines fill every digit, so adding 1, multiplying by 10 or dividing by 0,1 would
    // need a 65th.
    const TBcd nines = B("9999999999999999999999999999999999999999999999999999999999999999");
    TBcd r;
    EXPECT_THROW(BcdAdd(nines, B("1"), r), EBcdOverflowException);
    EXPECT_THROW(BcdMultiply(nines, B("10"), r), EBcdOverflowException);
    EXPECT_THROW(BcdDivide(nines, B("0,1"), r), EBcdOverflowException);
    EXPECT_THROW(BcdDivide(B("1"), B("0,000"), r), EZeroDivide);
    // A product with too many places keeps the integer digits and rounds the places off.
    BcdMultiply(B("0,5"), B("0,000000000000000000000000000000000000000000000000000000000000001"), r);
    // 0,5 × 10^-63 = 5 × 10^-64, which rounds at 63 places up to 10^-63 instead of raising.
    EXPECT_EQ(S(r), "0,000000000000000000000000000000000000000000000000000000000000001");
    // 1e100 has more than 64 integer digits, and NaN has no digits; both raise the BCD overflow.
    EXPECT_THROW(DoubleToBcd(1e100), EBcdOverflowException);
    EXPECT_THROW(DoubleToBcd(std::nan("")), EBcdOverflowException);
}

TEST(Bcd, CurrencyAndNumberRoundTrips)
{
    // Each raw value, both int64 extremes included, must survive the trip from Currency to BCD and
    // back.
    for (int64_t raw : {int64_t(0), int64_t(-12345678), int64_t(1), INT64_MAX, INT64_MIN}) {
        Currency back;
        ASSERT_TRUE(BcdToCurr(CurrToBcd(Currency::FromRaw(raw)), back));
        EXPECT_EQ(back.Value, raw);
    }
    EXPECT_EQ(S(CurrToBcd(Currency::FromRaw(-12345678))), "-1234,5678");
    Currency c;
    // what database columns hand over: up to 18 digits and at most 4 places, and the edges of
    // the currency range
    const std::pair<const char*, int64_t> exact[] = {
        {"-1234,567", -12345670}, {"12345678901234,5678", 123456789012345678}, {"0", 0}, {"-0,0001", -1}, {"1", 10000},
        {"922337203685477", 9223372036854770000}, {"-922337203685477,5808", INT64_MIN}, {"922337203685477,5807", INT64_MAX},
    };
    for (const auto& [text, raw] : exact) {
        ASSERT_TRUE(BcdToCurr(B(text), c)) << text;
        EXPECT_EQ(c.Value, raw) << text;
    }
    // 922337203685478 is beyond the largest whole currency value, so BcdToCurr returns false
    // instead of raising. The cases below also show extra places rounding half to even.
    EXPECT_FALSE(BcdToCurr(B("922337203685478"), c));
    ASSERT_TRUE(BcdToCurr(NullBcd(), c));
    EXPECT_EQ(c.Value, 0);
    EXPECT_FALSE(BcdToCurr(B("922337203685477,5808"), c));
    EXPECT_FALSE(BcdToCurr(B("100000000000000000000"), c));
    ASSERT_TRUE(BcdToCurr(B("0,00005"), c));
    EXPECT_EQ(c.Value, 0);
    ASSERT_TRUE(BcdToCurr(B("0,00015"), c));
    EXPECT_EQ(c.Value, 2);

    // DoubleToBcd gives 0,1 rather than the binary expansion of the double. 1e-70 lies below the
    // 63 places and becomes 0.
    EXPECT_EQ(S(DoubleToBcd(0.1)), "0,1");
    EXPECT_EQ(S(DoubleToBcd(-1234.5678)), "-1234,5678");
    EXPECT_EQ(S(DoubleToBcd(1e-70)), "0");
    EXPECT_EQ(BcdToDouble(B("1234,5678")), 1234.5678);
    EXPECT_EQ(BcdToDouble(B("-0,1")), -0.1);

    EXPECT_EQ(S(IntegerToBcd(INT64_MIN)), "-9223372036854775808");
    EXPECT_EQ(BcdToInteger(IntegerToBcd(INT64_MIN)), INT64_MIN);
    // Without the flag, halves round away from zero (2,5 → 3). With true, the fraction is cut
    // toward zero.
    EXPECT_EQ(BcdToInteger(B("2,5")), 3);
    EXPECT_EQ(BcdToInteger(B("-2,5")), -3);
    EXPECT_EQ(BcdToInteger(B("2,9"), true), 2);
    EXPECT_EQ(BcdToInteger(B("-2,9"), true), -2);
    // One past INT64_MAX does not fit and raises.
    EXPECT_THROW(BcdToInteger(B("9223372036854775808")), EBcdOverflowException);
}

TEST(Bcd, NormalizeToAFieldsSize)
{
    TBcd out;
    // Rescales to the given precision and places, rounding half away from zero: 12,3456 becomes
    // 12,346 and -0,0005 becomes -0,001.
    ASSERT_TRUE(NormalizeBcd(B("12,3456"), out, 18, 3));
    EXPECT_EQ(out.Precision, 18);
    EXPECT_EQ(BcdScale(out), 3);
    EXPECT_EQ(S(out), "12,346");
    ASSERT_TRUE(NormalizeBcd(B("-0,0005"), out, 18, 3));
    EXPECT_EQ(S(out), "-0,001");
    // With precision 5 and 2 places, 2 is stored as the digits 002,00. The 2 lands in the high
    // nibble of Fraction[1], and the pad nibble stays zero.
    ASSERT_TRUE(NormalizeBcd(B("2"), out, 5, 2));
    EXPECT_EQ(out.Fraction[0], 0x00);
    EXPECT_EQ(out.Fraction[1], 0x20);
    EXPECT_EQ(out.Fraction[2], 0x00);
    EXPECT_EQ(S(out), "2");
    // 15 integer digits plus 3 places fill 18 exactly. Rounding ,9996 carries into a 16th integer
    // digit and fails, as do 16 integer digits, a zero precision, and more places than precision.
    EXPECT_TRUE(NormalizeBcd(B("999999999999999,999"), out, 18, 3));
    EXPECT_FALSE(NormalizeBcd(B("999999999999999,9996"), out, 18, 3)) << "rounding carries past the size";
    EXPECT_FALSE(NormalizeBcd(B("1234567890123456"), out, 18, 3));
    EXPECT_FALSE(NormalizeBcd(B("1"), out, 0, 0));
    EXPECT_FALSE(NormalizeBcd(B("1"), out, 5, 6));
}

TEST(Bcd, FormattedLikeNumbers)
{
    // The kinds match FloatToStrF. -1234,565 rounds away from zero to -1234,57.
    EXPECT_EQ(BcdToStrF(B("1234,567"), ffNumber, 18, 2, RU), Q("1" NB "234,57"));
    EXPECT_EQ(BcdToStrF(B("-1234,565"), ffCurrency, 18, 2, RU), Q("-1" NB "234,57 ₽"));
    EXPECT_EQ(BcdToStrF(B("0,5"), ffFixed, 18, 0, RU), "1");
    EXPECT_EQ(BcdToStrF(B("1234,5"), ffGeneral, 18, 0, RU), "1234,5");
}

TEST(SQLTimeStamp, RoundTripsAndChecks)
{
    const TDateTime d = EncodeDate(2026, 3, 5) + EncodeTime(7, 4, 9, 45);
    // Fractions holds the milliseconds here, 45 for .045.
    const TSQLTimeStamp ts = DateTimeToSQLTimeStamp(d);
    EXPECT_EQ(ts.Year, 2026);
    EXPECT_EQ(ts.Month, 3);
    EXPECT_EQ(ts.Day, 5);
    EXPECT_EQ(ts.Hour, 7);
    EXPECT_EQ(ts.Minute, 4);
    EXPECT_EQ(ts.Second, 9);
    EXPECT_EQ(ts.Fractions, 45u);
    EXPECT_DOUBLE_EQ(SQLTimeStampToDateTime(ts), d);
    EXPECT_EQ(SQLTimeStampToStr("dd.mm.yyyy hh:nn:ss.zzz", ts), "05.03.2026 07:04:09.045");
    // An empty format falls back to short date plus long time, as in DateTimeToStr.
    EXPECT_EQ(SQLTimeStampToStr("", ts), "05.03.2026 7:04:09");
    // The text has no milliseconds, so it is compared with a stamp built from 7:04:09.000.
    EXPECT_EQ(StrToSQLTimeStamp("05.03.2026 7:04:09"), DateTimeToSQLTimeStamp(EncodeDate(2026, 3, 5) + EncodeTime(7, 4, 9, 0)));

    TSQLTimeStamp bad = ts;
    bad.Month = 13;
    // Each field is checked: month 13, 1000 in Fractions, and 29 February in a non-leap year are
    // all refused.
    EXPECT_EQ(ConvertErrorOf([&] { SQLTimeStampToDateTime(bad); }), "Invalid SQL date/time values");
    bad = ts;
    bad.Fractions = 1000;
    TDateTime out = 1;
    EXPECT_FALSE(TrySQLTimeStampToDateTime(bad, out));
    bad = ts;
    bad.Day = 29;
    bad.Month = 2;
    bad.Year = 2025;
    EXPECT_FALSE(TrySQLTimeStampToDateTime(bad, out));

    // A default-constructed stamp converts to 0 rather than raising, and it formats as an empty
    // string.
    EXPECT_EQ(SQLTimeStampToDateTime(TSQLTimeStamp()), 0);   // an empty stamp: no date
    EXPECT_EQ(SQLTimeStampToStr("dd.mm.yyyy", TSQLTimeStamp()), "");
    EXPECT_THROW(StrToSQLTimeStamp("31.02.2026"), EConvertError);
}

} // namespace
