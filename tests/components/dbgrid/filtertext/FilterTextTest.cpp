// Reading the filter text a user types into a column filter, and writing conditions back as
// dataset filter text. The texts and error messages are those the filter row shows.
#include "components/dbgrid/DbUtilsEh.h"

#include "platform/rtl/SysUtils.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// Wraps VarArrayOf so the case tables can write lists briefly.
Variant Arr(std::initializer_list<Variant> v) { return VarArrayOf(v); }

// Operands equal in type kind and value (arrays element by element, Null only to Null).
bool SameOperand(const Variant& A, const Variant& B)
{
    // A Null operand matches only another Null.
    if (A.IsNull() || B.IsNull())
        return A.IsNull() && B.IsNull();
    // Arrays are compared element by element from each array's own low bound, so two arrays with
    // different bounds still compare equal when their elements match.
    if (A.IsArray() || B.IsArray()) {
        if (!A.IsArray() || !B.IsArray() || A.ArrayCount() != B.ArrayCount())
            return false;
        for (int i = 0; i < A.ArrayCount(); ++i)
            if (!SameOperand(A.GetElement(A.ArrayLowBound() + i), B.GetElement(B.ArrayLowBound() + i)))
                return false;
        return true;
    }
    // A string never equals a non-string, even if their texts are the same; the string "10"
    // differs from the number 10.
    if (VarIsStr(A) != VarIsStr(B))
        return false;
    // Two values of the same kind are compared by their VarToStr text.
    return VarToStr(A) == VarToStr(B);
}

// Formats an operand for failure messages: Null as "Null", arrays as [a|b], strings in single
// quotes, and any other value with a leading '#'.
std::string Show(const Variant& V)
{
    if (V.IsNull())
        return "Null";
    if (V.IsArray()) {
        std::string s = "[";
        for (int i = V.ArrayLowBound(); i <= V.ArrayHighBound(); ++i)
            s += (i > V.ArrayLowBound() ? "|" : "") + Show(V.GetElement(i));
        return s + "]";
    }
    return (VarIsStr(V) ? "'" : "#") + VarToStr(V).toStdString() + (VarIsStr(V) ? "'" : "");
}

// One parser case: the input text, the column's operand type, the default operator, and the two
// expected conditions with their connective. Result is the expected return value, and in this
// table it is true only for texts with two conditions.
struct ParseCase {
    const char* Text;
    TSTOperandTypeEh Type;
    TSTFilterDefaultOperatorEh Default;
    TSTFilterOperatorEh Op1;
    Variant Operand1;
    TSTFilterOperatorEh Relation;
    TSTFilterOperatorEh Op2;
    Variant Operand2;
    bool Result;
};

TEST(FilterText, ReadsConditionsOfEveryForm)
{
    const Variant N = Variant::Null();
    const ParseCase cases[] = {
        // Null tests.
        {"= Null", botString, fdoAuto, foNull, N, foNon, foNon, N, false},
        {"<> Null", botNumber, fdoAuto, foNotNull, N, foNon, foNon, N, false},
        {"!= Null", botNumber, fdoAuto, foNotNull, N, foNon, foNon, N, false},
        {"=null", botDateTime, fdoAuto, foNull, N, foNon, foNon, N, false},
        // Null after another operator is no condition of the grammar: the text is one Like.
        {"> Null", botNumber, fdoAuto, foLike, "> Null", foNon, foNon, N, false},
        // Relational operators convert their operand to the column's type.
        {"> 5", botNumber, fdoAuto, foGreaterThan, 5.0, foNon, foNon, N, false},
        {">=-2,5", botNumber, fdoAuto, foGreaterOrEqual, -2.5, foNon, foNon, N, false},
        {"<= 10", botString, fdoAuto, foLessOrEqual, "10", foNon, foNon, N, false},
        {"< 01.02.2024", botDateTime, fdoAuto, foLessThan, Variant::FromDate(EncodeDate(2024, 2, 1)), foNon, foNon, N,
         false},
        {"> now", botDateTime, fdoAuto, foGreaterThan, "now", foNon, foNon, N, false},
        // Like and Not Like take the operand as typed.
        {"!~ a%", botString, fdoAuto, foNotLike, "a%", foNon, foNon, N, false},
        {"~abc", botString, fdoAuto, foLike, "abc", foNon, foNon, N, false},
        {"not like 'x_'", botString, fdoAuto, foNotLike, "x_", foNon, foNon, N, false},
        // Lists: a list of doubles, values as written (leading spaces kept), "Null" in a number list.
        {"in (1,2,3)", botNumber, fdoAuto, foIn, Arr({1.0, 2.0, 3.0}), foNon, foNon, N, false},
        {"in (a, b)", botString, fdoAuto, foIn, Arr({"a", " b"}), foNon, foNon, N, false},
        {"in (1,Null)", botNumber, fdoAuto, foIn, Arr({1.0, N}), foNon, foNon, N, false},
        {"!in ('x','y')", botString, fdoAuto, foNotIn, Arr({"x", "y"}), foNon, foNon, N, false},
        {"Not In (7)", botNumber, fdoAuto, foNotIn, 7.0, foNon, foNon, N, false},
        // A list without its closing bracket is one Like on the whole text.
        {"in (a,b", botString, fdoAuto, foLike, "in (a,b", foNon, foNon, N, false},
        // Bare operands take the column's default operator, with "%" where it asks for one.
        {"abc", botString, fdoAuto, foLike, "abc", foNon, foNon, N, false},
        {"abc", botString, fdoContains, foLike, "%abc%", foNon, foNon, N, false},
        {"%abc", botString, fdoBeginsWith, foLike, "%abc", foNon, foNon, N, false},
        {"abc", botString, fdoEndsWith, foLike, "%abc", foNon, foNon, N, false},
        {"abc", botString, fdoDoesntBeginWith, foNotLike, "abc%", foNon, foNon, N, false},
        {"12", botNumber, fdoAuto, foEqual, 12.0, foNon, foNon, N, false},
        {"12", botNumber, fdoGreaterThan, foGreaterThan, 12.0, foNon, foNon, N, false},
        // Numbers as the grid shows them: grouped by threes with blanks or no-break spaces.
        {"1 000", botNumber, fdoAuto, foEqual, 1000.0, foNon, foNon, N, false},
        {"> 20\u00A0750\u00A0615,18", botNumber, fdoAuto, foGreaterThan, 20750615.18, foNon, foNon, N, false},
        {"= '-1 000,5'", botNumber, fdoAuto, foEqual, -1000.5, foNon, foNon, N, false},
        {">= 1 000 AND < 2\u00A0000", botNumber, fdoAuto, foGreaterOrEqual, 1000.0, foAND, foLessThan, 2000.0, true},
        {"1 000", botString, fdoAuto, foLike, "1 000", foNon, foNon, N, false},
        // Quotes: a doubled quote stands for one; spaces and "=" inside a word stay.
        {"'O''Brien'", botString, fdoAuto, foLike, "O'Brien", foNon, foNon, N, false},
        {"= 'a AND b'", botString, fdoAuto, foEqual, "a AND b", foNon, foNon, N, false},
        {"a b", botString, fdoAuto, foLike, "a b", foNon, foNon, N, false},
        {"a=b", botString, fdoAuto, foLike, "a=b", foNon, foNon, N, false},
        {"  ~ёлка  ", botString, fdoAuto, foLike, "ёлка", foNon, foNon, N, false},
        // Two conditions.
        {"> 1 AND < 10", botNumber, fdoAuto, foGreaterThan, 1.0, foAND, foLessThan, 10.0, true},
        {">1 & <10", botNumber, fdoAuto, foGreaterThan, 1.0, foAND, foLessThan, 10.0, true},
        {"~a% | ~b%", botString, fdoAuto, foLike, "a%", foOR, foLike, "b%", true},
        {"= Null OR = 3", botNumber, fdoAuto, foNull, N, foOR, foEqual, 3.0, true},
        {"> 1 and <> null", botNumber, fdoAuto, foGreaterThan, 1.0, foAND, foNotNull, N, true},
        {"= x OR in ('y','z')", botString, fdoAuto, foEqual, "x", foOR, foIn, Arr({"y", "z"}), true},
        // A bare first operand goes on to its connective.
        {"1 OR 2", botNumber, fdoAuto, foEqual, 1.0, foOR, foEqual, 2.0, true},
        {"a OR b", botString, fdoAuto, foLike, "a", foOR, foLike, "b", true},
        {"ив OR ёж", botString, fdoContains, foLike, "%ив%", foOR, foLike, "ёж", true},
        // An empty text is no condition.
        {"   ", botString, fdoAuto, foNon, N, foNon, foNon, N, false},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.Text);
        // The operand type is set before parsing because the parser converts operands to it. The
        // expected fields check that parsing leaves the type unchanged.
        TSTFilterExpressionEh e;
        e.ExpressionType = c.Type;
        // Decoded as UTF-8 because some of the texts hold Cyrillic letters and no-break spaces.
        const bool result = ParseSTFilterExpressionText(QString::fromUtf8(c.Text), e, c.Default);
        EXPECT_EQ(e.ExpressionType, c.Type);
        EXPECT_EQ(e.Operator1, c.Op1);
        EXPECT_TRUE(SameOperand(e.Operand1, c.Operand1)) << Show(e.Operand1) << " vs " << Show(c.Operand1);
        EXPECT_EQ(e.Relation, c.Relation);
        EXPECT_EQ(e.Operator2, c.Op2);
        EXPECT_TRUE(SameOperand(e.Operand2, c.Operand2)) << Show(e.Operand2) << " vs " << Show(c.Operand2);
        EXPECT_EQ(result, c.Result);
    }
}

// Malformed texts name what is wrong, followed by the whole text as the user typed it.
TEST(FilterText, RefusesMalformedTextsWithTheirReason)
{
    const struct {
        const char* Text;
        const char* Message;
    } cases[] = {
        {"'abc", "Отсутствует кавычка: 'abc"},
        {"= 'abc", "Отсутствует кавычка: = 'abc"},
        {"a in b", "'(' пропущена: a in b"},
        {"in 5", "'(' пропущена: in 5"},
        {"> 5 AND", "Ошибка в выражении: > 5 AND"},
        {"(", "Ошибка в выражении: ("},
        {"AND 5", "Ошибка в выражении: AND 5"},
        {"> 1 OR OR 2", "Ошибка в выражении: > 1 OR OR 2"},
        {"Null", "Пропущено выражение после оператора: Null"},
        {"!Null", "Пропущено выражение после оператора: !Null"},
        {"Not Null", "Пропущено выражение после оператора: Not Null"},
        {"> AND", "Пропущено выражение после оператора: > AND"},
        {"> 1 OR > Null", "Пропущено выражение перед Null: > 1 OR > Null"},
        {"> 1 OR )", "Неверное выражение: > 1 OR )"},
        {"> '5' xyz", "Пропущен AND или OR: > '5' xyz"},
        {"'a' 'b'", "Пропущен AND или OR: 'a' 'b'"},
        // A third condition is refused rather than dropped.
        {"> 1 AND < 5 AND > 2", "Неверное выражение: > 1 AND < 5 AND > 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TSTFilterExpressionEh e;
        // Every malformed text is read as if for a string column.
        e.ExpressionType = botString;
        try {
            ParseSTFilterExpressionText(QString::fromUtf8(c.Text), e, fdoAuto);
            // Reached only when parsing throws nothing, which counts as a failure.
            ADD_FAILURE() << "no error";
        } catch (const Exception& E) {
            // The message is compared whole, so both the reason and the echoed text must match.
            EXPECT_EQ(E.Message(), QString::fromUtf8(c.Message));
        }
    }
}

// A value the column's type cannot take raises the platform's conversion error.
TEST(FilterText, OperandsThatDoNotConvertRaiseConversionErrors)
{
    // (a grouping that is not by threes is no number the grid shows)
    for (const auto& [text, type] : {std::pair{"> abc", botNumber}, std::pair{"~5%", botNumber},
                                     std::pair{"= 31.02.2024", botDateTime}, std::pair{"in (1,x)", botNumber},
                                     std::pair{"= 1 00", botNumber}, std::pair{"= 1000 000", botNumber},
                                     std::pair{"= 1 000 00", botNumber}}) {
        SCOPED_TRACE(text);
        TSTFilterExpressionEh e;
        e.ExpressionType = type;
        // Only this conversion error type is accepted. Any other exception, or no exception at
        // all, fails the case.
        EXPECT_THROW(ParseSTFilterExpressionText(QString::fromUtf8(text), e, fdoAuto), EVariantTypeCastError);
    }
}

TEST(FilterText, TablesOfOperatorsAndTypes)
{
    EXPECT_EQ(STFilterOperatorSQLText(foNotLike), "NOT LIKE");
    EXPECT_EQ(STFilterOperatorSQLText(foNotNull), "IS NOT NULL");
    // foNotEqualToNull and foNotNull are separate operators with different SQL texts.
    EXPECT_EQ(STFilterOperatorSQLText(foNotEqualToNull), "<> NULL");
    EXPECT_EQ(STFilterOperatorDisplayText(foNotIn), "!In");
    EXPECT_EQ(STFilterOperatorDisplayText(foNull), "Null");
    EXPECT_EQ(DefaultOperatorToSTFilterOperator(fdoDoesntEndWith), foNotLike);
    EXPECT_EQ(DefaultOperatorToSTFilterOperator(fdoNotIn), foNotIn);
    EXPECT_EQ(FieldTypeToSTOperandType(ftWideMemo), botString);
    EXPECT_EQ(FieldTypeToSTOperandType(ftLargeint), botNumber);
    EXPECT_EQ(FieldTypeToSTOperandType(ftTimeStamp), botDateTime);
    // Boolean fields get their own operand type. Blob and Single fields map to botNon.
    EXPECT_EQ(FieldTypeToSTOperandType(ftBoolean), botBoolean);
    EXPECT_EQ(FieldTypeToSTOperandType(ftBlob), botNon);
    EXPECT_EQ(FieldTypeToSTOperandType(ftSingle), botNon);
}

// ---------------------------------------------------------------- writing conditions

QString Condition(TSTFilterOperatorEh Op, const Variant& Operand, const QString& Field = QStringLiteral("F"),
                  int NullSyntax = 0, bool Like = true)
{
    QString text;
    // Writes one condition for the given field list with no extra callbacks. Like decides whether
    // Not Like is written as a Like test or as <>, and NullSyntax 0 or 1 decides between IS NULL
    // and <> NULL, as the expectations below show.
    DefaultSTFilterExpressionToString(Op, Operand, Field, nullptr, nullptr, Like, NullSyntax, false, text);
    return text;
}

TEST(FilterText, WritesConditionsAsDatasetFilterText)
{
    // The number 5.5 is written with a decimal comma, as 5,5.
    EXPECT_EQ(Condition(foGreaterThan, 5.5), " [F] > 5,5");
    EXPECT_EQ(Condition(foEqual, "O'Brien"), " [F] = 'O''Brien'");
    EXPECT_EQ(Condition(foNull, Variant::Null()), " [F] IS NULL");
    EXPECT_EQ(Condition(foNotNull, Variant::Null(), "F", 1), " [F] <> NULL");
    EXPECT_EQ(Condition(foLike, "a%"), " [F] Like 'a%'");
    EXPECT_EQ(Condition(foNotLike, "a%"), " Not ( [F] Like 'a%')");
    EXPECT_EQ(Condition(foNotLike, "a%", "F", 0, false), " [F] <> 'a%'");
    // An In list is written as an OR of one equality per element.
    EXPECT_EQ(Condition(foIn, Arr({"a", "b"})), " ([F] = 'a' OR [F] = 'b')");
    // A Null element inside a list is written as an Is Null test, and the whole Not In is wrapped
    // in NOT.
    EXPECT_EQ(Condition(foNotIn, Arr({"a", Variant::Null()})), " NOT ([F] = 'a' OR [F] Is Null)");
    // A field list "A;B" with an array operand pairs each field with its element and joins the
    // pairs with AND.
    EXPECT_EQ(Condition(foEqual, Arr({1.0, "x"}), "A;B"), "(  [A] = 1 AND  [B] = 'x' )");
    EXPECT_EQ(Condition(foIn, Arr({Arr({1.0, "x"}), Arr({2.0, "y"})}), "A;B"),
              " ((  [A] = 1 AND  [B] = 'x' ) OR (  [A] = 2 AND  [B] = 'y' ))");
    QString text;
    // A date literal is written as a quoted dd.mm.yyyy text.
    STFilterValueToFilterLiteral(Variant::FromDate(EncodeDate(2024, 3, 9)), text);
    EXPECT_EQ(text, "'09.03.2024'");
    // Passing a callback replaces the default literal with whatever text the callback sets.
    STFilterValueToFilterLiteral(Variant::FromDate(EncodeDate(2024, 3, 9)), text,
                                 [](TObject*, const Variant& V, QString& T) { T = "#" + DateToStr(V.AsDateTime()); });
    EXPECT_EQ(text, "#09.03.2024");
}

// ---------------------------------------------------------------- fuzzing

// Random and mutated texts: the reader answers with a condition or with one of its messages
// (or the platform's conversion error), and never loops, crashes or leaves a half-made answer
// that writes back as nonsense. DOV_FUZZ_ROUNDS raises the count (the sanitizer pass does).
TEST(FilterTextFuzz, RandomAndMutatedTextsAnswerSafely)
{
    // These are the message prefixes the parser may use. Any other message fails the test.
    const QStringList reasons{QStringLiteral("Отсутствует кавычка: "),
                              QStringLiteral("'(' пропущена: "),
                              QStringLiteral("Ошибка в выражении: "),
                              QStringLiteral("Пропущено выражение после оператора: "),
                              QStringLiteral("Пропущено выражение перед Null: "),
                              QStringLiteral("Неверное выражение: "),
                              QStringLiteral("Пропущен AND или OR: ")};
    const QStringList samples{QStringLiteral("> 5 AND < 10"), QStringLiteral("in ('a','b''c', d)"),
                              QStringLiteral("!~ %ёлка_ OR = Null"), QStringLiteral("Not In (1,2,Null)"),
                              QStringLiteral("= 'O''Brien' | ~[x]%"), QStringLiteral("<> 01.02.2024 & >= now"),
                              QStringLiteral("a b c d = e f")};
    // The alphabet mixes operator characters, quotes, brackets, digits, the letters of the
    // keywords in both cases, Cyrillic letters, a tab and a control character.
    const QString alphabet = QStringLiteral(" !=<>~&|()',%_[]\"-.+0123456789aAnNdDoOrRtTiIlLuUеЁё\t\x01");
    // DOV_FUZZ_ROUNDS is used only when it is positive; otherwise the base is 300.
    const int base = qEnvironmentVariableIntValue("DOV_FUZZ_ROUNDS") > 0 ? qEnvironmentVariableIntValue("DOV_FUZZ_ROUNDS") : 300;
    // The default runs 300 × 10 = 3000 rounds.
    const int rounds = base * 10;
    // A fixed seed gives the same sequence of texts on each run, so a failing text can be
    // reproduced.
    QRandomGenerator rng(20240912);
    // Each round uses the next operand type in turn (round % 5).
    const TSTOperandTypeEh types[] = {botNon, botString, botNumber, botDateTime, botBoolean};
    for (int round = 0; round < rounds; ++round) {
        QString text;
        // Every third round builds a random text of 0 to 39 characters from the alphabet.
        if (round % 3 == 0) {
            const int len = int(rng.bounded(40));
            for (int i = 0; i < len; ++i)
                text += alphabet[int(rng.bounded(int(alphabet.size())))];
        } else {
            // Other rounds take a sample, chosen by the round number, and apply 1 to 6 random
            // edits to it.
            text = samples[round % samples.size()];
            const int edits = 1 + int(rng.bounded(6));
            for (int k = 0; k < edits; ++k) {
                // An empty text can only be edited at position 0.
                const int at = text.isEmpty() ? 0 : int(rng.bounded(int(text.size())));
                const QChar ch = alphabet[int(rng.bounded(int(alphabet.size())))];
                // The five edits are: replace one character, insert one, remove 1 to 4, copy up to
                // 11 characters from a random position, or insert " OR ".
                switch (rng.bounded(5)) {
                case 0: if (!text.isEmpty()) text[at] = ch; break;
                case 1: text.insert(at, ch); break;
                case 2: text.remove(at, 1 + int(rng.bounded(4))); break;
                // The copy may start at the very end of the text, and then it inserts nothing.
                case 3: text.insert(at, text.mid(int(rng.bounded(int(text.size()) + 1)), int(rng.bounded(12)))); break;
                case 4: text.insert(at, QStringLiteral(" OR ")); break;
                }
            }
        }
        // Now and then a long text of many words, where every space looks ahead.
        if (round % 97 == 0)
            for (int i = 0; i < 400; ++i)
                text += (i % 5 == 4 ? QStringLiteral(" 'q") : QStringLiteral(" w")) + QString::number(i);
        // A fresh expression each round, so no field can carry over from an earlier parse.
        TSTFilterExpressionEh e;
        e.ExpressionType = types[round % 5];
        // Picks the default operator by number, from 0 up to fdoDoesntContain.
        const TSTFilterDefaultOperatorEh def = TSTFilterDefaultOperatorEh(rng.bounded(int(fdoDoesntContain) + 1));
        try {
            ParseSTFilterExpressionText(text, e, def);
        } catch (const EVariantTypeCastError&) {
            continue;
        } catch (const Exception& E) {
            bool known = false;
            for (const QString& r : reasons)
                known = known || (E.Message().startsWith(r) && text.contains(E.Message().mid(r.size())));
            ASSERT_TRUE(known) << E.Message().toStdString() << " for " << text.toStdString();
            continue;
        }
        // After a successful parse, the first operator is never a value or a connective.
        ASSERT_NE(e.Operator1, foValue) << text.toStdString();
        ASSERT_NE(e.Operator1, foAND) << text.toStdString();
        ASSERT_NE(e.Operator1, foOR) << text.toStdString();
        ASSERT_TRUE(e.Relation == foNon || e.Relation == foAND || e.Relation == foOR) << text.toStdString();
        // A second operator is present exactly when a connective is present.
        ASSERT_EQ(e.Relation == foNon, e.Operator2 == foNon) << text.toStdString();
        QString written;
        // Writes the first condition using Like syntax and IS NULL.
        DefaultSTFilterExpressionToString(e.Operator1, e.Operand1, QStringLiteral("F"), nullptr, nullptr, true, 0,
                                          false, written);
        // When the parser found no condition (foNon, as for a blank text), the output is not
        // checked for [F].
        if (e.Operator1 != foNon) {
            ASSERT_TRUE(written.contains(QStringLiteral("[F]"))) << text.toStdString();
        }
    }
}

}  // namespace
