/*
 * Checks the Variant and array helpers: equality and ordering of scalars, Null and Variant arrays,
 * joining array elements into text, and inserting and deleting ranges in Variant arrays and plain
 * vectors. It also checks text search in a string list and in a text, which field types count as
 * numeric, and text direction. Most tests are tables, where each row holds inputs, the expected
 * result and a label streamed into the failure message.
 */
#include "components/foundation/core/ToolCtrlsEh_Core.h"

#include <gtest/gtest.h>

namespace {

TEST(VarEqualsEh, ScalarsArraysAndFailures)
{
    struct Case { Variant a, b; bool equal; const char* what; };
    // Empty equals neither 0 nor "", and numbers of other kinds compare by value. Incompatible
    // kinds return false instead of raising. Arrays must have the same length and equal elements;
    // two arrays without elements are unequal, and one element that cannot compare makes the whole
    // result false.
    const Case cases[] = {
        {Variant(), 0, false, "Empty is not 0 here"},
        {Variant(), "", false, "Empty is not blank here"},
        {Variant(), Variant(), true, "Empty and Empty"},
        {Variant::Null(), Variant::Null(), true, "Null and Null"},
        {Variant::Null(), 0, false, "Null and 0"},
        {5, 5.0, true, "numbers of other kinds"},
        {"abc", 5, false, "incompatible kinds do not raise"},
        {VarArrayOf({1, 2}), VarArrayOf({1, 2}), true, "equal arrays"},
        {VarArrayOf({1, 2}), VarArrayOf({1, 3}), false, "one element differs"},
        {VarArrayOf({1, 2}), 1, false, "array and scalar"},
        {1, VarArrayOf({1}), false, "scalar and array"},
        {VarArrayOf({1, 2}), VarArrayOf({1, 2, 3}), false, "other lengths"},
        {VarArrayOf({}), VarArrayOf({}), false, "arrays without elements"},
        {VarArrayOf({"a", 1}), VarArrayOf({"a", "x"}), false, "element that cannot compare"},
        {VarArrayOf({Variant::Null(), "a"}), VarArrayOf({Variant::Null(), "a"}), true, "Null elements"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VarEqualsEh(c.a, c.b), c.equal) << c.what;
}

TEST(VarCompareEh, NullFirstAndArraysByElement)
{
    struct Case { Variant a, b; TVariantRelationship r; const char* what; };
    // Null orders before any value, Empty included. Arrays are ordered by their first differing
    // element, with a Null element before 0. An array against a scalar, or two arrays without
    // elements, give vrNotEqual.
    const Case cases[] = {
        {Variant::Null(), 5, vrLessThan, "Null before values"},
        {5, Variant::Null(), vrGreaterThan, "values after Null"},
        {Variant::Null(), Variant::Null(), vrEqual, "Null and Null"},
        {Variant::Null(), Variant(), vrLessThan, "Null before Empty"},
        {"a", "b", vrLessThan, "texts"},
        {VarArrayOf({1, 2}), VarArrayOf({1, 3}), vrLessThan, "second element decides"},
        {VarArrayOf({2, 0}), VarArrayOf({1, 9}), vrGreaterThan, "first element decides"},
        {VarArrayOf({1, "a"}), VarArrayOf({1, "a"}), vrEqual, "equal arrays"},
        {VarArrayOf({Variant::Null(), 1}), VarArrayOf({0, 1}), vrLessThan, "Null element first"},
        {VarArrayOf({1}), 1, vrNotEqual, "array and scalar"},
        {VarArrayOf({}), VarArrayOf({}), vrNotEqual, "arrays without elements"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VarCompareEh(c.a, c.b), c.r) << c.what;
    // Unlike VarEqualsEh, text against a number raises here instead of returning a result.
    EXPECT_THROW(VarCompareEh("abc", 1), EVariantTypeCastError);
}

TEST(VarArrayToText, JoinsElementsSkippingLeadingBlanks)
{
    // Empty elements before the first non-empty one are dropped, but later ones keep their place:
    // {"", "a", "", "b"} gives "a, , b".
    EXPECT_EQ(VarArrayToText(VarArrayOf({"", "a", "", "b"})), QStringLiteral("a, , b"));
    // Nested arrays are flattened into the list, and a trailing Null leaves an empty item after
    // the last separator.
    EXPECT_EQ(VarArrayToText(VarArrayOf({1, VarArrayOf({2, 3}), Variant::Null()})), QStringLiteral("1, 2, 3, "));
    EXPECT_EQ(VarArrayToText(Variant::Null()), QString());
    QString out = QStringLiteral("old");
    // This form writes into out, replacing "old"; a scalar gives its own text.
    VarArrayToText(Variant(7), out);
    EXPECT_EQ(out, QStringLiteral("7"));
}

TVariantArrayEh Ints(std::initializer_list<int> v) { return TVariantArrayEh(v.begin(), v.end()); }

TEST(ArrayRanges, InsertShiftsUpAndLeavesShiftedValuesInTheGap)
{
    TVariantArrayEh a = Ints({1, 2, 3});
    // Inserting 2 at index 1 of {1,2,3} moves 2 and 3 up to indices 3 and 4, and the gap keeps
    // them too: {1,2,3,2,3}.
    ArrayInsertRange(a, 1, 2);
    ASSERT_EQ(a.size(), 5u);
    const int expected[] = {1, 2, 3, 2, 3};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a[size_t(i)].AsInteger(), expected[i]) << i;

    TVariantArrayEh b = Ints({1, 2});
    ArrayInsertRange(b, 2, 2);  // at the end: Unassigned
    ASSERT_EQ(b.size(), 4u);
    EXPECT_TRUE(b[2].IsEmpty());
    EXPECT_TRUE(b[3].IsEmpty());

    TVariantArrayEh c = Ints({1});
    // {1} with 3 inserted at 0 has size 4: 1 moves to index 3, index 0 keeps 1, and indices 1 and
    // 2, past the old end, are Unassigned.
    ArrayInsertRange(c, 0, 3);  // gap longer than the shifted part: past the old end is Unassigned
    EXPECT_EQ(c[0].AsInteger(), 1);
    EXPECT_TRUE(c[1].IsEmpty());
    EXPECT_EQ(c[3].AsInteger(), 1);
}

TEST(ArrayRanges, DeleteShiftsDown)
{
    TVariantArrayEh a = Ints({1, 2, 3, 4, 5});
    // Deleting 2 from index 1 of {1,2,3,4,5} leaves {1,4,5}.
    ArrayDeleteRange(a, 1, 2);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[1].AsInteger(), 4);
    // A start equal to the size with an amount of 0 is accepted and changes nothing.
    ArrayDeleteRange(a, 3, 0);
    EXPECT_EQ(a.size(), 3u);
}

TEST(ArrayRanges, BadRangesRaiseAndLeaveTheArrayAlone)
{
    struct Case { bool insert; int start, amount; const char* message; };
    // For {1,2,3}, insert accepts a start up to 3, so 4 raises; delete needs start plus amount up
    // to 3, so 2+2 raises. Negative values raise too.
    const Case cases[] = {
        {true, 0, -1, "ArrayInsertRange: (Amount < 0)"},
        {true, 4, 1, "ArrayInsertRange: StartIndex > Length(Extents)"},
        {true, -1, 1, "ArrayInsertRange: (StartIndex < 0)"},
        {false, 0, -1, "ArrayDeleteRange: (Amount < 0)"},
        {false, 2, 2, "ArrayDeleteRange: StartIndex + Amount > Length(Extents)"},
        {false, -1, 1, "ArrayDeleteRange: (StartIndex < 0)"},
    };
    for (const auto& c : cases) {
        TVariantArrayEh a = Ints({1, 2, 3});
        QString message;
        try {
            if (c.insert)
                ArrayInsertRange(a, c.start, c.amount);
            else
                ArrayDeleteRange(a, c.start, c.amount);
        } catch (const Exception& e) {
            message = e.Message();
        }
        EXPECT_EQ(message, QString::fromLatin1(c.message));
        // After a raise the array keeps its size and first element.
        ASSERT_EQ(a.size(), 3u) << c.message;
        EXPECT_EQ(a[0].AsInteger(), 1) << c.message;
    }
}

TEST(ArrayRanges, WorkOnPlainVectorsToo)
{
    std::vector<int> extents{10, 20, 30};
    // The same routines take a std::vector<int>; inserting 1 at 0 repeats 10 in the gap.
    ArrayInsertRange(extents, 0, 1);
    EXPECT_EQ(extents, (std::vector<int>{10, 10, 20, 30}));
    ArrayDeleteRange(extents, 1, 3);
    EXPECT_EQ(extents, (std::vector<int>{10}));
    // A negative start raises even when the amount is 0.
    EXPECT_THROW(ArrayDeleteRange(extents, -1, 0), Exception);
}

TEST(IndexOfTextInStrings, PrefixAndCaseOptions)
{
    TStringList list;
    list.Add(QStringLiteral("a"));
    list.Add(QStringLiteral("abc"));
    list.Add(QStringLiteral("AB"));
    list.Add(QStringLiteral("Ёлка"));
    list.Add(QStringLiteral("ab"));
    struct Case { QString text; TLocateOptions options; int index; const char* what; };
    // loPartialKey matches items that begin with the text, while without it the whole item must
    // match. loCaseInsensitive folds case, Cyrillic too. The first match in list order wins, so
    // folded "ab" finds "AB" at 2 before "ab" at 4; -1 means no match.
    const Case cases[] = {
        {"ab", {loPartialKey}, 1, "prefix finds a longer item"},
        {"ab", {}, 4, "whole text needs the same length and case"},
        {"ab", {loCaseInsensitive}, 2, "case folded"},
        {"AB", {loCaseInsensitive, loPartialKey}, 1, "prefix without case"},
        {"ёЛ", {loCaseInsensitive, loPartialKey}, 3, "Cyrillic prefix without case"},
        {"ёЛ", {loPartialKey}, -1, "Cyrillic prefix with case"},
        {"abcd", {loPartialKey}, -1, "items shorter than the text are skipped"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IndexOfTextInStrings(&list, c.text, c.options), c.index) << c.what;
}

TEST(FindTextOccurrences, OverlappingHitsAndCase)
{
    // pos starts as {99} to show that the vector is cleared before the hits are filled in.
    std::vector<int> pos{99};
    // Hits may overlap, so "aa" in "aaaa" is found at 0, 1 and 2.
    EXPECT_TRUE(FindTextOccurrences(QStringLiteral("aaaa"), QStringLiteral("aa"), pos, false));
    EXPECT_EQ(pos, (std::vector<int>{0, 1, 2}));
    // The last argument is ignoreCase; with false there is no match, false is returned and pos is
    // left empty.
    EXPECT_FALSE(FindTextOccurrences(QStringLiteral("Дом дом"), QStringLiteral("ДОМ"), pos, false));
    EXPECT_TRUE(pos.empty());
    EXPECT_TRUE(FindTextOccurrences(QStringLiteral("Дом дом"), QStringLiteral("ДОМ"), pos, true));
    EXPECT_EQ(pos, (std::vector<int>{0, 4}));
    // An empty search text finds nothing.
    EXPECT_FALSE(FindTextOccurrences(QStringLiteral("abc"), QString(), pos, false));
}

// The highlight finds what the search matched: a typed space across the no-break space of a
// shown amount, and е for ё when case does not count.
TEST(FindTextOccurrences, NoBreakSpacesAndYoAsTheSearchMatchesThem)
{
    struct Case {
        QString text, search;
        bool ignoreCase;
        std::vector<int> hits;
    };
    // A typed space matches a no-break space in both modes. With case ignored, е also matches ё,
    // so "ел" hits at 0 and 7; with case kept, only the lower-case "ёл" at 7 matches.
    const Case cases[] = {
        {QStringLiteral("1\u00A0234,50"), QStringLiteral(" 234"), false, {1}},
        {QStringLiteral("1\u00A0234,50"), QStringLiteral("1 2"), true, {0}},
        {QStringLiteral("Ёлкин, ёлка"), QStringLiteral("ел"), true, {0, 7}},
        {QStringLiteral("Ёлкин"), QStringLiteral("ЕЛ"), true, {0}},
        {QStringLiteral("Ёлкин, ёлка"), QStringLiteral("ел"), false, {}},
        {QStringLiteral("Ёлкин, ёлка"), QStringLiteral("ёл"), false, {7}},
    };
    for (const Case& c : cases) {
        std::vector<int> pos;
        EXPECT_EQ(FindTextOccurrences(c.text, c.search, pos, c.ignoreCase), !c.hits.empty()) << c.search.toStdString();
        EXPECT_EQ(pos, c.hits) << c.search.toStdString();
    }
}

TEST(FieldTypes, NumericTypes)
{
    // The numeric set includes the two BCD types; AutoInc, Largeint, Single and Extended are
    // outside it.
    for (TFieldType t : {ftSmallint, ftInteger, ftWord, ftFloat, ftCurrency, ftBCD, ftFMTBcd})
        EXPECT_TRUE(IsNumericFieldType(t)) << FieldTypeName(t);
    for (TFieldType t : {ftString, ftAutoInc, ftLargeint, ftBoolean, ftDate, ftSingle, ftExtended})
        EXPECT_FALSE(IsNumericFieldType(t)) << FieldTypeName(t);
}

TEST(IsRightToLeftText, DirectionOfTheFirstCharacter)
{
    struct Case { QString text; bool def; bool result; const char* what; };
    // Empty text returns false whatever the default. Hebrew, Arabic letters and Arabic-Indic
    // digits give true, and Cyrillic gives false. A European digit or a blank as the first
    // character gives back the default.
    const Case cases[] = {
        {QString(), true, false, "empty text"},
        {QStringLiteral("שלום"), false, true, "Hebrew"},
        {QStringLiteral("مرحبا"), false, true, "Arabic letter"},
        {QString(QChar(0x0661)), false, true, "Arabic-Indic digit"},
        {QStringLiteral("Привет"), true, false, "Cyrillic"},
        {QStringLiteral("1abc"), true, true, "European digit gives the default"},
        {QStringLiteral(" x"), false, false, "blank gives the default"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsRightToLeftText(c.text, c.def), c.result) << c.what;
}

}  // namespace
