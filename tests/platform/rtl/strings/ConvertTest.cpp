// Integer and boolean text conversions and the 1251 code page.
#include "platform/rtl/SysUtils.h"
#include "TestPrint.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

namespace {
using testsupport::U;
}

// Checks the integer and boolean text conversions and the CP1251 code page conversions through
// table-driven gtest cases. Each row pairs an input text with an optional expected value, and
// every form of a conversion is checked against that same row: the Try form with its out
// parameter, the Def form with a fallback, and the throwing form. Text that fails must raise
// EConvertError, and the message must quote the input unchanged. The code page tests convert in
// both directions and require each of the 256 bytes to survive a round trip.
TEST(IntText, ToText)
{
    EXPECT_EQ(IntToStr(-5), U("-5"));
    // LLONG_MIN is the one 64-bit value whose magnitude does not fit a signed 64-bit integer, so
    // it needs its own case.
    EXPECT_EQ(IntToStr(LLONG_MIN), U("-9223372036854775808"));
    EXPECT_EQ(UIntToStr(ULLONG_MAX), U("18446744073709551615"));
    // The digits argument is a minimum width filled with zeros, never a cap. With 255, width 4
    // gives 00FF, width 1 still gives FF, and 0 at width 0 still prints one digit.
    EXPECT_EQ(IntToHex(255, 4), U("00FF"));
    EXPECT_EQ(IntToHex(255, 1), U("FF"));
    EXPECT_EQ(IntToHex(0, 0), U("0"));
    // A negative value prints as its 64-bit two's complement pattern, so -1 gives sixteen F's and
    // overruns width 2.
    EXPECT_EQ(IntToHex(-1, 2), U("FFFFFFFFFFFFFFFF"));
}

TEST(IntText, StrToIntTable)
{
    // An empty optional marks a text that must be rejected. Hex is read as a 32-bit pattern, so
    // $FFFFFFFF gives -1 and $80000000 gives INT_MIN. A minus sign before $80000000 is out of
    // range, and $100000000 is one digit too wide.
    const struct {
        const char* s;
        std::optional<int> v;
    } cases[] = {
        {"0", 0},
        {"  12  ", 12},
        {"\t5", 5},
        {"+7", 7},
        {"-7", -7},
        {"007", 7},
        {"$1F", 31},
        {"$1f", 31},
        {"0x1f", 31},
        {"0X1F", 31},
        {"-$10", -16},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"$7FFFFFFF", INT_MAX},
        {"$FFFFFFFF", -1},              // hex is a bit pattern: IntToHex output reads back
        {"$80000000", INT_MIN},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"--1", std::nullopt},
        {"1 2", std::nullopt},
        {"12a", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"0x-1", std::nullopt},
        {"$G", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"$100000000", std::nullopt},
        {"-$80000000", std::nullopt},
        {"1e3", std::nullopt},
        {"1.0", std::nullopt},
        {"1,0", std::nullopt},
        {"١٢", std::nullopt},           // only ASCII digits
        {"１２", std::nullopt},
        {"\xC2\xA0" "1", std::nullopt},    // no-break space is not a blank
    };
    for (const auto& c : cases) {
        const QString s = U(c.s);
        // The seed value is one that no row expects, so a Try call that succeeds without writing v
        // is caught by the check below.
        int v = 12345;
        EXPECT_EQ(TryStrToInt(s, v), c.v.has_value()) << c.s;
        // -999 is not a successful result in any row, so the fallback can always be told apart
        // from a parsed value.
        EXPECT_EQ(StrToIntDef(s, -999), c.v.value_or(-999)) << c.s;
        if (c.v) {
            EXPECT_EQ(v, *c.v) << c.s;
            EXPECT_EQ(StrToInt(s), *c.v) << c.s;
        } else {
            // Each rejected text must also make the throwing form raise EConvertError rather than
            // return some default.
            EXPECT_THROW(StrToInt(s), EConvertError) << c.s;
        }
    }
}

TEST(IntText, StrToInt64Table)
{
    // These are the same checks at 64 bits. Here $FFFFFFFF stays positive (4294967295), because
    // only sixteen F's fill the pattern and give -1.
    const struct {
        const char* s;
        std::optional<int64_t> v;
    } cases[] = {
        {"9223372036854775807", LLONG_MAX},
        {"-9223372036854775808", LLONG_MIN},
        {" 2147483648 ", 2147483648LL},
        {"$FFFFFFFF", 4294967295LL},
        {"$FFFFFFFFFFFFFFFF", -1},
        {"0x8000000000000000", LLONG_MIN},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"$10000000000000000", std::nullopt},
        {"x", std::nullopt},
    };
    for (const auto& c : cases) {
        const QString s = U(c.s);
        int64_t v = 0;
        EXPECT_EQ(TryStrToInt64(s, v), c.v.has_value()) << c.s;
        EXPECT_EQ(StrToInt64Def(s, 42), c.v.value_or(42)) << c.s;
        if (c.v) {
            EXPECT_EQ(v, *c.v) << c.s;
            EXPECT_EQ(StrToInt64(s), *c.v) << c.s;
        } else {
            EXPECT_THROW(StrToInt64(s), EConvertError) << c.s;
        }
    }
}

TEST(IntText, ErrorNamesTheTextExactly)
{
    // The inputs include blanks around text, an empty text and an overflow. The message quotes
    // each one as given, untrimmed, and an overflow gets the same wording as a bad character.
    for (const char* s : {"abc", " 12x ", "", "99999999999"}) {
        try {
            StrToInt(U(s));
            ADD_FAILURE() << s;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), U("'") + U(s) + U("' is not a valid integer value"));
        }
    }
    try {
        // Cyrillic input must come back in the message exactly as given.
        StrToInt64(U("сто"));
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), U("'сто' is not a valid integer value"));
    }
}

TEST(BoolText, TextsAndIntegers)
{
    const struct {
        const char* s;
        std::optional<bool> v;
    } cases[] = {
        {"True", true}, {"true", true}, {" FALSE ", false}, {"0", false}, {"1", true},
        {"-1", true},   {"$0", false},  {"yes", std::nullopt},  {"", std::nullopt},
        {"Истина", std::nullopt},
    };
    // Integer text counts as a boolean by being non-zero, so 1 and -1 are true and $0 is false. Of
    // the words, True and False are accepted in any case, while yes and Истина are rejected.
    for (const auto& c : cases) {
        bool v = false;
        EXPECT_EQ(TryStrToBool(U(c.s), v), c.v.has_value()) << c.s;
        if (c.v) {
            EXPECT_EQ(v, *c.v) << c.s;
            EXPECT_EQ(StrToBool(U(c.s)), *c.v) << c.s;
        }
    }
    try {
        StrToBool(U("yes"));
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), U("'yes' is not a valid boolean value"));
    }
    // With one argument the numeric form is used, and true becomes -1. StrToBool reads that text
    // back as true.
    EXPECT_EQ(BoolToStr(true), U("-1"));
    EXPECT_EQ(BoolToStr(false), U("0"));
    EXPECT_EQ(BoolToStr(true, true), U("True"));
    EXPECT_EQ(BoolToStr(false, true), U("False"));
}

TEST(CodePage1251, CyrillicLettersBothWays)
{
    // А..я are 0xC0..0xFF in alphabet order, Ё and ё sit apart.
    QString letters;
    QByteArray bytes;
    // Builds 64 consecutive code points from U+0410 together with the bytes 0xC0 to 0xFF, both in
    // step.
    for (int i = 0; i < 64; ++i) {
        letters += QChar(0x0410 + i);
        bytes += char(0xC0 + i);
    }
    letters += U("Ёё");
    bytes += "\xA8\xB8";
    EXPECT_EQ(UnicodeToCP1251(letters), bytes);
    EXPECT_EQ(CP1251ToUnicode(bytes), letters);
}

TEST(CodePage1251, EveryByteSurvivesARoundTrip)
{
    // Holds all 256 byte values in order, including 0 and the control range.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const QString text = CP1251ToUnicode(all);
    // The result must have one character per byte and no replacement character, so no byte is lost
    // or merged.
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(UnicodeToCP1251(text), all);
    EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
}

TEST(CodePage1251, PunctuationAndOtherSlavicLetters)
{
    const struct {
        const char* text;
        QByteArray bytes;
    } cases[] = {
        {"€№«»—–…", QByteArray("\x88\xB9\xAB\xBB\x97\x96\x85")},
        {"ЂЃЉЊЌЋЏђѓљњќћџ", QByteArray("\x80\x81\x8A\x8C\x8D\x8E\x8F\x90\x83\x9A\x9C\x9D\x9E\x9F")},
        {"ЎўЈҐЄЇІіґєјЅѕї", QByteArray("\xA1\xA2\xA3\xA5\xAA\xAF\xB2\xB3\xB4\xBA\xBC\xBD\xBE\xBF")},
        {"\xC2\xA0§©®°±µ¶·", QByteArray("\xA0\xA7\xA9\xAE\xB0\xB1\xB5\xB6\xB7")},
        {"‚„†‡‰‹‘’“”•™›", QByteArray("\x82\x84\x86\x87\x89\x8B\x91\x92\x93\x94\x95\x99\x9B")},
    };
    // Each row is checked in both directions, so a mapping that works only one way fails.
    for (const auto& c : cases) {
        EXPECT_EQ(UnicodeToCP1251(U(c.text)), c.bytes) << c.text;
        EXPECT_EQ(CP1251ToUnicode(c.bytes), U(c.text)) << c.text;
    }
}

TEST(CodePage1251, UnmappableCharactersBecomeQuestionMarks)
{
    // One '?' per character, also for a character outside the BMP; NUL is kept.
    const QString s = U("aä中Ж😀") + QChar(0) + QChar(0xD800) + U("z");
    // The characters ä, 中, the emoji (two UTF-16 units but one '?') and the lone surrogate 0xD800
    // each become a single '?'. Ж maps to its byte, and the NUL is appended as its own array
    // because a string literal would end at it.
    EXPECT_EQ(UnicodeToCP1251(s), QByteArray("a??\xC6?", 5) + QByteArray(1, '\0') + QByteArray("?z"));
    // An empty input yields an empty array.
    EXPECT_EQ(UnicodeToCP1251(QString()), QByteArray());
}
