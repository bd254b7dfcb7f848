// Case mapping, comparison, trimming, searching, quoting and replacing.
#include "platform/rtl/SysUtils.h"
#include "TestPrint.h"
#include "support/Utf8.h"

#include <QCollator>
#include <QLocale>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {
using testsupport::U;
}

// Checks case mapping, ordinal and collated comparisons, trimming, searching, copying, quoting,
// replacing and prefix tests. The plain functions map and fold ASCII letters only and compare by
// code unit. The Ansi functions map every letter and compare with a collator in Russian alphabet
// order, yet must stay a strict total order and agree with that collator. Most tests run tables or
// random texts, checking each function and its mirror (a comparison with swapped arguments, a
// quote with its dequote) against the same row.
TEST(Strings, AsciiCaseLeavesOtherLettersAlone)
{
    // Cyrillic letters pass through unchanged; only a to z change case.
    EXPECT_EQ(UpperCase(U("привет abc_z")), U("привет ABC_Z"));
    EXPECT_EQ(LowerCase(U("ПРИВЕТ ABC")), U("ПРИВЕТ abc"));
}

TEST(Strings, AnsiCaseMapsEveryLetterAndKeepsLength)
{
    const struct {
        const char* in;
        const char* upper;
        const char* lower;
    } cases[] = {
        {"ёлка Ёж", "ЁЛКА ЁЖ", "ёлка ёж"},
        {"Привет, World 1", "ПРИВЕТ, WORLD 1", "привет, world 1"},
        {"straße", "STRAßE", "straße"},       // never "SS": positions must survive
        {"ﬁx", "ﬁX", "ﬁx"},                   // ligature has no one-character upper form
        {"ÄöÜ", "ÄÖÜ", "äöü"},
        {"\xF0\x90\x90\xA8x", "\xF0\x90\x90\x80X", "\xF0\x90\x90\xA8x"},  // outside the BMP
        {"", "", ""},
    };
    // Mapping is one character to one, so ß and the ﬁ ligature stay as they are. A letter outside
    // the BMP, stored as a surrogate pair, still changes case.
    for (const auto& c : cases) {
        const QString in = U(c.in);
        EXPECT_EQ(AnsiUpperCase(in), U(c.upper)) << c.in;
        EXPECT_EQ(AnsiLowerCase(in), U(c.lower)) << c.in;
        // Equal length keeps every index into the input valid in the mapped text.
        EXPECT_EQ(AnsiUpperCase(in).size(), in.size()) << c.in;
        EXPECT_EQ(AnsiLowerCase(in).size(), in.size()) << c.in;
    }
}

TEST(Strings, OrdinalComparisons)
{
    const struct {
        const char* a;
        const char* b;
        int str;
        int text;
    } cases[] = {
        {"a", "b", -1, -1},
        {"b", "a", 1, 1},
        {"abc", "abc", 0, 0},
        {"A", "a", -1, 0},
        {"ab", "a", 1, 1},
        {"", "", 0, 0},
        {"", "a", -1, -1},
        {"a", "_", 1, -1},    // text is folded to upper case: 'A' < '_' < 'a'
        {"я", "а", 1, 1},     // code order, not the alphabet's
        {"Я", "я", -1, -1},   // only ASCII letters are folded
    };
    // CompareText folds to upper case before comparing codes. So 'a' becomes 'A' (0x41) and sorts
    // before '_' (0x5F), while CompareStr keeps 'a' (0x61) after it. Exact -1, 0 or 1 are
    // expected, so returning a code difference would fail.
    for (const auto& c : cases) {
        EXPECT_EQ(CompareStr(U(c.a), U(c.b)), c.str) << c.a << " / " << c.b;
        EXPECT_EQ(CompareText(U(c.a), U(c.b)), c.text) << c.a << " / " << c.b;
        EXPECT_EQ(SameText(U(c.a), U(c.b)), c.text == 0) << c.a << " / " << c.b;
    }
}

TEST(Strings, RussianCollationOrder)
{
    QStringList words = {U("Я"), U("ж"), U("Ё"), U("ёлка"), U("ель"), U("Е"), U("ё"), U("А"), U("е"),
                         U("еда"), U("ёж")};
    // Sorting uses AnsiCompareStr as strict less-than, which only works if it is a consistent
    // order.
    std::sort(words.begin(), words.end(),
              [](const QString& a, const QString& b) { return AnsiCompareStr(a, b) < 0; });
    // "ё" is "е" with a lesser difference: after "е", before "ж"; lower case before upper.
    const QStringList expected = {U("А"), U("е"), U("Е"), U("ё"), U("Ё"), U("еда"), U("ёж"),
                                  U("ёлка"), U("ель"), U("ж"), U("Я")};
    EXPECT_EQ(words, expected);
}

TEST(Strings, AnsiComparisonsWithAndWithoutCase)
{
    const struct {
        const char* a;
        const char* b;
        int str;
        int text;
    } cases[] = {
        {"ПРИВЕТ", "привет", 1, 0},
        {"Ёлка", "ёлка", 1, 0},
        {"ёлка", "елка", 1, 1},     // "ё" stays distinct from "е" in both
        {"а", "Б", -1, -1},
        {"Я", "а", 1, 1},
        {"10", "9", -1, -1},        // no numeric ordering
        {"", "а", -1, -1},
        {"abc", "abc", 0, 0},
        {"Zeta", "Альфа", -1, -1},  // Latin names sort before Cyrillic ones
    };
    // Each row is also checked with its arguments swapped, and the result must be negated, so both
    // comparisons are antisymmetric.
    for (const auto& c : cases) {
        const QString a = U(c.a), b = U(c.b);
        EXPECT_EQ(AnsiCompareStr(a, b), c.str) << c.a << " / " << c.b;
        EXPECT_EQ(AnsiCompareStr(b, a), -c.str) << c.a << " / " << c.b;
        EXPECT_EQ(AnsiCompareText(a, b), c.text) << c.a << " / " << c.b;
        EXPECT_EQ(AnsiCompareText(b, a), -c.text) << c.a << " / " << c.b;
        EXPECT_EQ(AnsiSameText(a, b), c.text == 0) << c.a << " / " << c.b;
        EXPECT_EQ(AnsiSameStr(a, b), c.str == 0) << c.a << " / " << c.b;
    }
}

TEST(Strings, NumbersWithDashesCompareAsUnderTheCollator)
{
    // Texts of digits and '-' skip the collator; the order must stay the collator's.
    QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    collator.setCaseSensitivity(Qt::CaseSensitive);
    const QString alphabet = QStringLiteral("0123456789-");
    // A fixed seed gives the same 20,000 pairs on every run.
    uint32_t seed = 7;
    // This is a linear congruential step that drops the low 8 bits, which have short periods in
    // such generators.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    auto text = [&] {
        QString s;
        // Each text has a length of 0 to 7, drawn from the eleven characters.
        for (uint32_t n = next() % 8; n > 0; --n)
            s += alphabet[int(next() % uint32_t(alphabet.size()))];
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        // Two pairs in three are independent. In every third, b shares a prefix of 0 to 3
        // characters with a, which produces near ties and prefixes.
        const QString a = text(), b = i % 3 ? text() : a.left(int(next() % 4)) + text();
        const int c = collator.compare(a, b);
        // Where the collator returns a tie, CompareStr's ordinal sign decides, so the expected
        // result is never 0 for texts that differ.
        const int expected = c < 0 ? -1 : c > 0 ? 1 : CompareStr(a, b);
        // ASSERT stops at the first mismatch, so one bad pair does not flood the output with
        // thousands of failures.
        ASSERT_EQ(AnsiCompareStr(a, b), expected) << a.toStdString() << " / " << b.toStdString();
    }
    // one letter or blank among them and the collator decides
    EXPECT_EQ(AnsiCompareStr(U("1-a"), U("1-A")), -1);
    // For a blank against a dash only antisymmetry is required, not which comes first.
    EXPECT_EQ(AnsiCompareStr(U("12 3"), U("12-3")), -AnsiCompareStr(U("12-3"), U("12 3")));
}

TEST(Strings, AnsiSameTextFoldsLettersOutsideTheBmp)
{
    // The two texts differ only in the case of a letter outside the BMP and of ж. They match when
    // case is ignored and differ when it is not.
    EXPECT_TRUE(AnsiSameText(U("\xF0\x90\x90\xA8ж"), U("\xF0\x90\x90\x80Ж")));
    EXPECT_FALSE(AnsiSameStr(U("\xF0\x90\x90\xA8ж"), U("\xF0\x90\x90\x80Ж")));
}

TEST(Strings, AnsiCompareIsATotalOrderEvenForTextsTheCollatorIgnores)
{
    // Control characters weigh nothing to the collator; sorted lists still need them apart.
    const QString a = U("ab"), b = QStringLiteral("a\u0001b");
    // These texts would tie under the collator, yet both Ansi comparisons must still tell them
    // apart and stay antisymmetric.
    EXPECT_NE(AnsiCompareStr(a, b), 0);
    EXPECT_EQ(AnsiCompareStr(a, b), -AnsiCompareStr(b, a));
    EXPECT_NE(AnsiCompareText(a, b), 0);
    EXPECT_EQ(AnsiCompareText(a, b), -AnsiCompareText(b, a));
}

TEST(Strings, CollationIsUsableFromSeveralThreads)
{
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    // Four threads each make 2,000 pairs of calls at once. Wrong results go into an atomic counter
    // so none are lost, and it is read only after every join.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                if (AnsiCompareText(U("Ёлка"), U("ЁЛКА")) != 0 || AnsiCompareStr(U("А"), U("Я")) != -1)
                    ++wrong;
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(Strings, TrimDropsControlsAndSpacesOnly)
{
    // Every character at or below a space counts as blank: here tab, newline, U+0001 and carriage
    // return. U+00A0 is above that and is kept.
    const QString s = QStringLiteral(" \t\n\u0001абв \r");
    EXPECT_EQ(Trim(s), U("абв"));
    EXPECT_EQ(TrimLeft(s), QStringLiteral("абв \r"));
    EXPECT_EQ(TrimRight(s), QStringLiteral(" \t\n\u0001абв"));
    const QString nbsp = QStringLiteral("\u00A0x\u00A0");
    EXPECT_EQ(Trim(nbsp), nbsp);
    // A text made only of blanks trims to empty.
    EXPECT_EQ(Trim(U("   ")), QString());
    EXPECT_EQ(TrimLeft(U("")), QString());
}

TEST(Strings, PositionsAreOneBasedAndEmptyFindsNothing)
{
    // Positions are 1-based and 0 means not found. An empty pattern never matches, not even in an
    // empty text.
    const struct {
        const char* sub;
        const char* s;
        int offset;
        int expected;
    } cases[] = {
        {"b", "abc", 1, 2},
        {"a", "abc", 1, 1},
        {"c", "abc", 1, 3},
        {"x", "abc", 1, 0},
        {"", "abc", 1, 0},
        {"a", "", 1, 0},
        {"", "", 1, 0},
        {"abcd", "abc", 1, 0},
        {"ё", "елка ёлка", 1, 6},
        {"a", "aXa", 2, 3},
        {"a", "aXa", 3, 3},
        {"a", "aXa", 4, 0},
        {"a", "aXa", 0, 0},
        {"a", "aXa", -1, 0},
    };
    // The offset is the 1-based start of the search. In aXa, offset 2 skips the first a and finds
    // the third character, and 4 is past the end. Offsets of 0 or below find nothing rather than
    // being clamped.
    for (const auto& c : cases) {
        EXPECT_EQ(PosEx(U(c.sub), U(c.s), c.offset), c.expected) << c.sub << " in " << c.s << " @" << c.offset;
        // Pos and AnsiPos take no offset, so they are checked only on rows that start at 1.
        if (c.offset == 1) {
            EXPECT_EQ(Pos(U(c.sub), U(c.s)), c.expected) << c.sub << " in " << c.s;
            EXPECT_EQ(AnsiPos(U(c.sub), U(c.s)), c.expected) << c.sub << " in " << c.s;
        }
    }
}

TEST(Strings, CopyIsClamped)
{
    const QString s = U("abcdef");
    const struct {
        int index, count;
        const char* expected;
    } cases[] = {
        {2, 3, "bcd"}, {1, 6, "abcdef"}, {0, 3, "abc"}, {-5, 2, "ab"}, {5, 100, "ef"},
        {6, 1, "f"},   {7, 1, ""},       {2, 0, ""},    {2, -1, ""},
    };
    // The index is 1-based and clamped from below, so 0 and -5 start at the first character and
    // (-5, 2) gives ab. A count past the end stops there. Index 7 of six characters, or a count of
    // 0 or less, gives empty.
    for (const auto& c : cases)
        EXPECT_EQ(Copy(s, c.index, c.count), U(c.expected)) << c.index << "," << c.count;
    EXPECT_EQ(StringOfChar(u'ж', 3), U("жжж"));
    EXPECT_EQ(StringOfChar(u'ж', -1), QString());
}

TEST(Strings, Quoting)
{
    // The quote inside is doubled, then the whole text is wrapped in quotes.
    EXPECT_EQ(QuotedStr(U("It's")), U("'It''s'"));
    EXPECT_EQ(QuotedStr(U("")), U("''"));
    EXPECT_EQ(AnsiQuotedStr(U("a\"b"), u'"'), U("\"a\"\"b\""));

    // '''' dequotes to a single quote: the outer pair is dropped and the doubled quote inside is
    // halved.
    const struct {
        const char* in;
        const char* out;
    } dequoted[] = {
        {"'It''s'", "It's"},
        {"''", ""},
        {"''''", "'"},
        {"'a'b", "a"},      // text after the closing quote is not part of the value
        {"abc", "abc"},     // not quoted: unchanged
        {"'abc", "'abc"},   // never closed: unchanged
        {"", ""},
    };
    for (const auto& c : dequoted)
        EXPECT_EQ(AnsiDequotedStr(U(c.in), u'\''), U(c.out)) << c.in;

    // Dequoting what QuotedStr or AnsiQuotedStr produced must restore the text exactly. This
    // includes texts made only of quotes and texts holding the other kind of quote.
    for (const char* s : {"", "'", "''", "a'b''c'", "ООО \"Ромашка\""}) {
        EXPECT_EQ(AnsiDequotedStr(QuotedStr(U(s)), u'\''), U(s)) << s;
        EXPECT_EQ(AnsiDequotedStr(AnsiQuotedStr(U(s), u'"'), u'"'), U(s)) << s;
    }
}

TEST(Strings, StringReplace)
{
    const struct {
        const char* s;
        const char* from;
        const char* to;
        int flags;
        const char* expected;
    } cases[] = {
        {"aaa", "a", "b", 0, "baa"},
        {"aaa", "a", "b", rfReplaceAll, "bbb"},
        {"aaaa", "aa", "a", rfReplaceAll, "aa"},     // matches do not overlap
        {"abc", "", "x", rfReplaceAll, "abc"},
        {"", "a", "x", rfReplaceAll, ""},
        {"abc", "B", "x", rfReplaceAll, "abc"},
        {"abc", "B", "x", rfReplaceAll | rfIgnoreCase, "axc"},
        {"Ёлка и ёлка", "ЁЛКА", "ель", rfReplaceAll | rfIgnoreCase, "ель и ель"},
        {"Ёлка и ёлка", "ЁЛКА", "ель", rfIgnoreCase, "ель и ёлка"},
        {"ßa", "A", "b", rfIgnoreCase, "ßb"},           // positions line up after case mapping
        {"straße", "SSE", "x", rfReplaceAll | rfIgnoreCase, "straße"},
        {"a.b.c", ".", "", rfReplaceAll, "abc"},
    };
    // Without rfReplaceAll only the first match is replaced. After each match the search resumes
    // past it, so aaaa with aa to a gives aa. rfIgnoreCase matches Ёлка against ЁЛКА, but ß never
    // matches SSE because it is not expanded.
    for (const auto& c : cases)
        EXPECT_EQ(StringReplace(U(c.s), U(c.from), U(c.to), c.flags), U(c.expected)) << c.s << " " << c.from;
}

TEST(Strings, StartsAndEndsTextIgnoreCase)
{
    // Both functions ignore case for Cyrillic letters as well. An empty prefix or suffix always
    // matches, even in an empty text, and ё does not match е.
    EXPECT_TRUE(StartsText(U("ПРИ"), U("привет")));
    EXPECT_TRUE(EndsText(U("ВЕТ"), U("привет")));
    EXPECT_TRUE(StartsText(U(""), U("x")));
    EXPECT_TRUE(EndsText(U(""), U("")));
    EXPECT_FALSE(StartsText(U("abc"), U("ab")));
    EXPECT_FALSE(EndsText(U("ё"), U("е")));
    EXPECT_FALSE(StartsText(U("вет"), U("привет")));
}
