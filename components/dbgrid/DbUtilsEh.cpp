// The filter grammar of column filters and the dataset-features registry.
#include "DbUtilsEh.h"
#include "DBGridEh.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <unordered_map>

namespace {

// ---------------------------------------------------------------- texts

const QString SQuoteMissing = QStringLiteral("Отсутствует кавычка: ");
// Each text is a message prefix: Fail appends the whole trimmed filter text, so a thrown message
// reads as the reason followed by the text that failed.
const QString SLeftBracketExpected = QStringLiteral("'(' пропущена: ");
const QString SErrorInExpression = QStringLiteral("Ошибка в выражении: ");
const QString SExpressionAfterOperatorMissing = QStringLiteral("Пропущено выражение после оператора: ");
const QString SExpressionBeforeNullMissing = QStringLiteral("Пропущено выражение перед Null: ");
const QString SIncorrectExpression = QStringLiteral("Неверное выражение: ");
const QString SAndOrMissing = QStringLiteral("Пропущен AND или OR: ");

// Both text tables are indexed by the operator's enum value, so each needs one entry for every
// value from 0 through foNotEqualToNull, in enum order.
constexpr int OperatorCount = int(foNotEqualToNull) + 1;

const std::array<QString, OperatorCount>& SQLTexts()
{
    // Built once on first call as a function-local static; the entries must follow the enum order
    // exactly, since STFilterOperatorSQLText indexes this array by the operator's value, and the
    // empty entries give no text for values that have none.
    static const std::array<QString, OperatorCount> texts{
        QString(),
        QStringLiteral("="),
        QStringLiteral("<>"),
        QStringLiteral(">"),
        QStringLiteral("<"),
        QStringLiteral(">="),
        QStringLiteral("<="),
        QStringLiteral("LIKE"),
        QStringLiteral("NOT LIKE"),
        QStringLiteral("IN"),
        QStringLiteral("NOT IN"),
        QStringLiteral("IS NULL"),
        QStringLiteral("IS NOT NULL"),
        QStringLiteral("AND"),
        QStringLiteral("OR"),
        QString(),
        QStringLiteral("= NULL"),
        QStringLiteral("<> NULL")};
    return texts;
}

const std::array<QString, OperatorCount>& DisplayTexts()
{
    // Like shows as "~" and Not Like as "!~", and the reader below parses both back: "!" is Not,
    // which turns the following "~" into Not Like. All four Null tests show the same word.
    static const std::array<QString, OperatorCount> texts{
        QString(),
        QStringLiteral("="),
        QStringLiteral("<>"),
        QStringLiteral(">"),
        QStringLiteral("<"),
        QStringLiteral(">="),
        QStringLiteral("<="),
        QStringLiteral("~"),
        QStringLiteral("!~"),
        QStringLiteral("In"),
        QStringLiteral("!In"),
        QStringLiteral("Null"),
        QStringLiteral("Null"),
        QStringLiteral("AND"),
        QStringLiteral("OR"),
        QString(),
        QStringLiteral("Null"),
        QStringLiteral("Null")};
    return texts;
}

// ---------------------------------------------------------------- the reader

// The Not keyword is no operator of its own: it turns the token after it.
constexpr int NotToken = -1;

// Operator signs, pairs before the single sign they begin with ("<=" and "<>" before "<").
// "(" alone is no operator: it is consumed and reads as nothing.
struct TOperatorSignEh {
    // The first character of the sign.
    char16_t First;
    // The second character of a two-character sign, or 0 for a one-character sign, which then
    // matches whatever follows.
    char16_t Second;
    // A TSTFilterOperatorEh value, or NotToken.
    int Op;
};
// ReadToken takes the first entry that matches, so the order decides: for "<>" the pair {'<','>'}
// is found before the single '<' and gives foNotEqual over two characters, while "<5" passes both
// pairs and stops at the single '<'.
constexpr TOperatorSignEh OperatorSigns[] = {
    {u'!', u'=', foNotEqual},       {u'!', 0, NotToken},      {u'&', 0, foAND},          {u'(', 0, foNon},
    {u'<', u'=', foLessOrEqual},    {u'<', u'>', foNotEqual}, {u'<', 0, foLessThan},     {u'=', 0, foEqual},
    {u'>', u'=', foGreaterOrEqual}, {u'>', 0, foGreaterThan}, {u'|', 0, foOR},           {u'~', 0, foLike},
};

// Relies on enum order: the range covers the comparisons, Like, Not Like, In and Not In, the
// operators whose operand is converted to the column's type; Null tests fall outside and keep no
// operand.
bool IsRelational(TSTFilterOperatorEh Op) { return Op >= foEqual && Op <= foNotIn; }
// Wider than IsRelational, as it also takes Null, Not Null, And and Or; an unquoted value stops
// before a space whose next token is any of these.
bool EndsValue(TSTFilterOperatorEh Op) { return Op >= foEqual && Op <= foOR; }

// A token: an operator (foNon for none), or an operand (a value or a list) with its value.
struct TTokenEh {
    // For operands this is foValue, or foIn when the value read is an array.
    TSTFilterOperatorEh Op = foNon;
    bool IsOperand = false;
    // An empty string for operator tokens; the text or Variant array read for operands.
    Variant Value;
};

// Reads one filter text. An unquoted value ends before a space that an operator follows, so
// reading a value looks at the token after each of its spaces. Those looks are kept per
// position, and worked out from the end of the text towards the position first asked for, so
// that a text of many words costs no more than a walk per word and no deep recursion.
class TSTFilterTextReaderEh {
public:
    // The text is copied and never changes, which keeps the look-ahead cache valid for the
    // reader's whole life.
    explicit TSTFilterTextReaderEh(const QString& Text) : S(Text), N(int(Text.size())) {}

    // Outside the text it gives a null character, so peeking one past the end never matches a
    // sign's second character or a bracket.
    QChar At(int P) const { return P >= 0 && P < N ? S[P] : QChar(0); }
    int Length() const { return N; }

    // Only ordinary spaces count. When nothing but spaces remains, P comes back unchanged: for "a
    // " from 1 the result is 1, not 3, which ReadValue uses to tell that no token follows a space.
    int SkipSpaces(int P) const
    {
        int q = P;
        while (q < N && S[q] == u' ')
            ++q;
        return q < N ? q : P;
    }

    [[noreturn]] void Fail(const QString& Reason) const { throw Exception(Reason + S); }

    // The token at P. Op comes in as the previous operator: after In or Not In the token is
    // the list that follows. Values are only built when NeedValue.
    TTokenEh ReadToken(int& P, TSTFilterOperatorEh Previous, bool ListFlag, bool NeedValue = true)
    {
        // After In or Not In the next token must be the list, so current starts as that operator
        // and the first pass reads a list whatever the character is; a Not clears this.
        const TSTFilterOperatorEh outerReset = (Previous == foIn || Previous == foNotIn) ? Previous : foNon;
        TSTFilterOperatorEh current = outerReset;
        int nots = 0;
        TTokenEh token;
        token.Value = QString();
        for (;;) {
            // At the end of the text the token is the operator carried in: foIn, not an operand,
            // after In; otherwise foNon.
            if (P >= N) {
                token.Op = current;
                break;
            }
            const QChar c = S[P];
            // A quote always starts a value, so quoted text is never a keyword: 'and' is the value
            // and.
            if (c == u'\'' || current == foIn || current == foNotIn) {
                token.Value = ReadValueList(P, ListFlag, NeedValue);
                token.Op = token.Value.IsArray() ? foIn : foValue;
                token.IsOperand = true;
                break;
            }
            int op = foNon;
            const QChar d = At(P + 1);
            const TOperatorSignEh* sign = std::find_if(std::begin(OperatorSigns), std::end(OperatorSigns),
                                                       [c, d](const TOperatorSignEh& O) {
                                                           return c == O.First && (O.Second == 0 || d == O.Second);
                                                       });
            const bool isOperator = sign != std::end(OperatorSigns);
            if (isOperator) {
                op = sign->Op;
                P += sign->Second == 0 ? 1 : 2;
            }
            if (!isOperator) {
                // The word only decides whether a keyword stands here; a non-keyword is then read
                // from P by ReadValue, which does not stop at the characters that end a word, so
                // "1.5" gives the word "1" but the value "1.5".
                const int end = WordEnd(P);
                const QString word = AnsiUpperCase(S.mid(P, end - P));
                const int keyword = Keyword(word);
                if (keyword == foNon) {
                    token.Value = ReadValueList(P, ListFlag, NeedValue);
                    if (token.Value.IsNull()) {
                        token.Op = foNon;
                    } else {
                        token.Op = token.Value.IsArray() ? foIn : foValue;
                        token.IsOperand = true;
                    }
                    break;
                }
                op = keyword;
                P = end;
            }
            P = SkipSpaces(P);
            // Not only counts; the loop goes on to read the token it applies to.
            if (op == NotToken) {
                ++nots;
                current = foNon;
                continue;
            }
            // Only the keyword yields foIn (no sign does), and it must be followed by an opening
            // bracket, which it consumes: "IN (1,2)" leaves P at "1", and "Not In (" reads as In,
            // then becomes Not In below.
            if (op == foIn) {
                if (At(P) != u'(')
                    Fail(SLeftBracketExpected);
                ++P;
            }
            token.Op = TSTFilterOperatorEh(op);
            break;
        }
        // Each Not turns Like, In and Null into their negations; before anything else it
        // leaves the token it began with, and what it read is lost.
        for (int level = nots - 1; level >= 0; --level) {
            switch (token.Op) {
            case foLike: token.Op = foNotLike; break;
            case foIn: token.Op = foNotIn; break;
            case foNull: token.Op = foNotNull; break;
            default: token.Op = level == 0 ? outerReset : foNon; break;
            }
        }
        // A token turned by Not is never an operand, even when a value was read under it.
        if (nots > 0) {
            token.IsOperand = false;
            token.Value = QString();
        }
        return token;
    }

private:
    // The word at P ends at a control character or at one of the grammar's characters.
    int WordEnd(int P) const
    {
        // For "x<5" the word is "x"; an empty word, when the text starts with one of these
        // characters, is no keyword and goes on to ReadValue.
        int q = P;
        while (q < N) {
            const QChar c = S[q];
            if (c.unicode() < 32)
                break;
            if (QStringView(u" !\"&'()+,-.<=>|~").contains(c))
                break;
            ++q;
        }
        return q;
    }

    // The caller upper-cases Word. The built-in English keywords are checked first, then the
    // entries of STFilterKeywords upper-cased the same way; empty entries never match.
    static int Keyword(const QString& Word)
    {
        if (Word.isEmpty())
            return foNon;
        if (Word == u"NOT")
            return NotToken;
        if (Word == u"AND")
            return foAND;
        if (Word == u"OR")
            return foOR;
        if (Word == u"LIKE")
            return foLike;
        if (Word == u"IN")
            return foIn;
        if (Word == u"NULL")
            return foNull;
        const TSTFilterKeywordsEh& k = STFilterKeywords();
        const auto is = [&Word](const QString& Key) { return !Key.isEmpty() && Word == AnsiUpperCase(Key); };
        if (is(k.Not))
            return NotToken;
        if (is(k.And))
            return foAND;
        if (is(k.Or))
            return foOR;
        if (is(k.Like))
            return foLike;
        if (is(k.In))
            return foIn;
        if (is(k.Null))
            return foNull;
        return foNon;
    }

    // In list mode each comma starts another value; reading stops at a Null value (end of text),
    // outside list mode, or when no comma follows. One value comes back as it is, several as a
    // Variant array: "1,2" gives two elements, and "1," gives "1" and Null.
    Variant ReadValueList(int& P, bool ListFlag, bool NeedValue)
    {
        std::vector<Variant> values;
        for (;;) {
            values.push_back(ReadValue(P, ListFlag, NeedValue));
            if (values.back().IsNull() || !ListFlag || At(P) != u',')
                break;
            ++P;
        }
        if (values.size() == 1)
            return values.front();
        return VarArrayOf(values);
    }

    // At the end of the text the value is Null, which callers take as no operand.
    Variant ReadValue(int& P, bool ListFlag, bool NeedValue)
    {
        if (P >= N)
            return Variant::Null();
        // Inside quotes a doubled quote stands for one quote, so 'it''s' gives it's; a text that
        // ends before the closing quote fails, and P ends just past the closing quote.
        if (S[P] == u'\'') {
            QString text;
            int q = P + 1;
            for (;;) {
                if (q >= N)
                    Fail(SQuoteMissing);
                if (S[q] == u'\'') {
                    if (At(q + 1) != u'\'')
                        break;
                    ++q;
                }
                // Without NeedValue the text is only walked and an empty string comes back, so
                // look-aheads still see an operand.
                if (NeedValue)
                    text += S[q];
                ++q;
            }
            P = q + 1;
            return NeedValue ? Variant(text) : Variant(QString());
        }
        // An unquoted value runs to a bracket, to a comma in list mode, or to a space whose next
        // token EndsValue. For "New York or Boston" the look after "New" is a value, so reading
        // goes on; the look after "York" is Or, so the value is "New York" without the space.
        int q = P;
        for (; q < N; ++q) {
            const QChar c = S[q];
            if (c == u'(' || c == u')' || (c == u',' && ListFlag))
                break;
            if (c == u' ') {
                const int next = SkipSpaces(q);
                if (next != q && EndsValue(LookAhead(next, ListFlag)))
                    break;
            }
        }
        const Variant value = NeedValue ? Variant(S.mid(P, q - P)) : Variant(QString());
        P = q;
        return value;
    }

    // The token after a space, as a value being read sees it.
    struct TLookEh {
        TSTFilterOperatorEh Op = foNon;
        // The message of a failed look, thrown only if that position is asked for.
        QString Error;
    };

    // A look starts at the first non-space after a space, the only kind of position ReadValue
    // passes to LookAhead.
    bool IsLookStart(int Q) const { return Q > 0 && Q < N && S[Q - 1] == u' ' && S[Q] != u' '; }

    // Kept per list mode, since a comma ends values only in list mode. On first use warming starts
    // at the end of the text, and each call fills the cache for every look start from the lowest
    // position done so far down to Q. Filling right to left means the nested ReadValue inside each
    // look finds every later look already cached and recurses no further.
    TSTFilterOperatorEh LookAhead(int Q, bool ListFlag)
    {
        std::unordered_map<int, TLookEh>& looks = FLooks[ListFlag ? 1 : 0];
        int& warmed = FWarmedFrom[ListFlag ? 1 : 0];
        if (warmed < 0)
            warmed = N;
        for (int q = warmed - 1; q >= Q; --q) {
            if (!IsLookStart(q))
                continue;
            TLookEh look;
            // A failed look is stored rather than thrown: warming visits look starts that no value
            // may ever ask for, and those must not fail the parse.
            try {
                int p = q;
                look.Op = ReadToken(p, foNon, ListFlag, false).Op;
            } catch (const Exception& E) {
                look.Error = E.Message();
            }
            looks.emplace(q, std::move(look));
            warmed = q;
        }
        // Everything down to Q is done, so the next call starts below Q; positions that are no
        // look start need no entry.
        if (warmed > Q)
            warmed = Q;
        // Q is always a look start that is cached by now; operator[] would otherwise add a default
        // foNon look.
        const TLookEh& look = looks[Q];
        if (!look.Error.isEmpty())
            throw Exception(look.Error);
        return look.Op;
    }

    QString S;
    int N;
    // One cache per list mode, keyed by position.
    std::unordered_map<int, TLookEh> FLooks[2];
    // The lowest position filled per list mode; -1 until first use.
    int FWarmedFrom[2] = {-1, -1};
};

// A number as the grid shows it: digits grouped by threes with a blank, a no-break space or the
// regional thousand separator, and the regional decimal separator. The grouping is dropped so
// the number converts; any other text is left to the conversion as it was.
QString UngroupedNumberText(const QString& Text)
{
    // The decimal separator is never a group mark, even when it equals a space or the thousand
    // separator.
    const QChar decimal = FormatSettings.DecimalSeparator;
    const auto isGroup = [decimal](QChar c) {
        return c != decimal && (c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F) ||
                                c == FormatSettings.ThousandSeparator);
    };
    const int n = int(Text.size());
    int i = 0;
    QString out;
    // A leading sign is kept.
    if (i < n && (Text[i] == u'-' || Text[i] == u'+'))
        out += Text[i++];
    // Counts digits since the last group mark. The first group may have one to three digits, every
    // later one exactly three, and the last run must be three; anything else returns Text
    // unchanged. With ',' as decimal, "1 234 567,89" gives "1234567,89", while "12 34" and "1234
    // 567" come back as they are.
    int run = 0;
    bool grouped = false;
    for (; i < n; ++i) {
        const QChar c = Text[i];
        if (c >= u'0' && c <= u'9') {
            ++run;
            out += c;
        } else if (isGroup(c)) {
            if (run == 0 || run > 3 || (grouped && run != 3))
                return Text;
            grouped = true;
            run = 0;
        } else {
            break;
        }
    }
    // A text with no group mark at all is also returned unchanged.
    if (!grouped || run != 3)
        return Text;
    return out + Text.mid(i);
}

// Operands of a comparison take the column's type; "Null" in a list stands for Null.
Variant ConvertOperand(const Variant& Value, TSTOperandTypeEh Type)
{
    // InList marks list elements: only there does a "Null" text, in any case, become Null, as in
    // In (1, Null).
    const auto one = [Type](const Variant& V, bool InList) -> Variant {
        if (InList && !V.IsNull() && VarToStr(V).compare(QLatin1String("Null"), Qt::CaseInsensitive) == 0)
            return Variant::Null();
        // For date columns NOW stays text rather than being converted.
        if (Type == botDateTime && VarToStr(V).compare(QLatin1String("NOW"), Qt::CaseInsensitive) == 0)
            return V;
        try {
            // Number text is ungrouped before it converts to double; other values convert straight
            // to double or date.
            if (Type == botNumber && VarIsStr(V))
                return VarAsType(Variant(UngroupedNumberText(VarToStr(V))), varDouble);
            return VarAsType(V, Type == botNumber ? varDouble : varDate);
        } catch (const EVariantError& E) {
            // A failed conversion is rethrown carrying the variant error's message and the
            // operand's text.
            throw ESTFilterOperandErrorEh(E.Message(), VarToStr(V));
        }
    };
    // String, Boolean and untyped columns keep their operand as read.
    if (Type != botNumber && Type != botDateTime)
        return Value;
    if (!Value.IsArray())
        return one(Value, false);
    // Arrays convert element by element into a copy with the same bounds.
    Variant result = Value;
    for (int i = Value.ArrayLowBound(); i <= Value.ArrayHighBound(); ++i)
        result.SetElement(i, one(Value.GetElement(i), true));
    return result;
}

bool IsNullTest(TSTFilterOperatorEh Op)
{
    // The four Null forms take no operand, so the writers append no literal after them.
    return Op == foNull || Op == foNotNull || Op == foEqualToNull || Op == foNotEqualToNull;
}

}  // namespace

// ============================================================================================
// Tables
// ============================================================================================

QString STFilterOperatorSQLText(TSTFilterOperatorEh Op) { return SQLTexts()[size_t(Op)]; }

// Indexed by enum value like the SQL table.
QString STFilterOperatorDisplayText(TSTFilterOperatorEh Op) { return DisplayTexts()[size_t(Op)]; }

// Begins, Ends and Contains map to Like and their negations to Not Like; the % wildcards are added
// when the text is parsed, not here. fdoAuto gives foNon, leaving the choice to the column's type.
TSTFilterOperatorEh DefaultOperatorToSTFilterOperator(TSTFilterDefaultOperatorEh Op)
{
    switch (Op) {
    case fdoAuto: return foNon;
    case fdoEqual: return foEqual;
    case fdoNotEqual: return foNotEqual;
    case fdoGreaterThan: return foGreaterThan;
    case fdoLessThan: return foLessThan;
    case fdoGreaterOrEqual: return foGreaterOrEqual;
    case fdoLessOrEqual: return foLessOrEqual;
    case fdoLike: return foLike;
    case fdoNotLike: return foNotLike;
    case fdoIn: return foIn;
    case fdoNotIn: return foNotIn;
    case fdoBeginsWith: case fdoEndsWith: case fdoContains: return foLike;
    case fdoDoesntBeginWith: case fdoDoesntEndWith: case fdoDoesntContain: return foNotLike;
    }
    // Values outside the enumerators also give foNon.
    return foNon;
}

// Types not listed give botNon, and a botNon column writes no filter text.
TSTOperandTypeEh FieldTypeToSTOperandType(TFieldType DataType)
{
    switch (DataType) {
    case ftString: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary: case ftCursor: case ftFixedChar: case ftWideString: case ftADT: case ftArray:
    case ftOraBlob: case ftOraClob: case ftVariant: case ftGuid: case ftFixedWideChar: case ftWideMemo:
    case ftOraInterval:
        return botString;
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD: case ftAutoInc:
    case ftLargeint: case ftFMTBcd: case ftLongWord: case ftShortint: case ftByte: case ftExtended:
        return botNumber;
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
        return botDateTime;
    case ftBoolean:
        return botBoolean;
    default:
        return botNon;
    }
}

const TSTFilterKeywordsEh& STFilterKeywords()
{
    // The empty Like entry is skipped by the reader, so only the word LIKE and "~" read as Like.
    static const TSTFilterKeywordsEh keywords{QStringLiteral("Not"), QStringLiteral("AND"), QStringLiteral("OR"),
                                             QString(), QStringLiteral("In"), QStringLiteral("Null")};
    return keywords;
}

// ============================================================================================
// Reading a filter text
// ============================================================================================

void ClearSTFilterExpression(TSTFilterExpressionEh& Expression)
{
    // ExpressionType is kept: parsing reads it to choose operators and conversions.
    Expression.Operator1 = foNon;
    Expression.Operand1 = Variant::Null();
    Expression.Relation = foNon;
    Expression.Operator2 = foNon;
    Expression.Operand2 = Variant::Null();
}

bool ParseSTFilterExpressionText(const QString& Text, TSTFilterExpressionEh& Expression,
                                 TSTFilterDefaultOperatorEh DefaultOperator)
{
    // Returns true only when two conditions joined by And or Or were read; one condition, a blank
    // text and the fallback return false, and a malformed text throws Exception. As the expression
    // is cleared first, a blank text leaves no condition.
    ClearSTFilterExpression(Expression);
    // Trimmed of spaces and control characters at both ends.
    int first = 0;
    int last = int(Text.size()) - 1;
    // Characters up to 32 count as blank, so tabs and other control characters are trimmed too.
    while (first <= last && Text[first].unicode() <= 32)
        ++first;
    while (last >= first && Text[last].unicode() <= 32)
        --last;
    const QString s = Text.mid(first, last - first + 1);
    if (s.isEmpty())
        return false;

    // A fresh reader per parse, so its look cache never outlives the text.
    TSTFilterTextReaderEh reader(s);
    bool result = false;
    bool listFlag = false;
    int p = reader.SkipSpaces(0);

    // A text of no known form is one Like condition on the whole text.
    const auto fallBack = [&]() {
        Expression.Operator1 = foLike;
        Expression.Operand1 = s;
        Expression.Relation = foNon;
        Expression.Operator2 = foNon;
        Expression.Operand2 = Variant::Null();
        return false;
    };

    const TTokenEh firstToken = reader.ReadToken(p, foNon, listFlag);
    if (firstToken.IsOperand && firstToken.Op == foValue) {
        // A bare operand takes the column's default operator.
        Variant value = firstToken.Value;
        if (DefaultOperator != fdoAuto) {
            Expression.Operator1 = DefaultOperatorToSTFilterOperator(DefaultOperator);
            // For "abc" fdoBeginsWith gives "abc%", fdoEndsWith gives "%abc" and fdoContains gives
            // "%abc%".
            if (DefaultOperator == fdoBeginsWith || DefaultOperator == fdoDoesntBeginWith ||
                DefaultOperator == fdoContains || DefaultOperator == fdoDoesntContain) {
                QString t = VarToStr(value);
                if (!t.startsWith(u'%'))
                    t += u'%';
                value = t;
            }
            if (DefaultOperator == fdoEndsWith || DefaultOperator == fdoDoesntEndWith ||
                DefaultOperator == fdoContains || DefaultOperator == fdoDoesntContain) {
                const QString t = VarToStr(value);
                if (!t.startsWith(u'%'))
                    value = u'%' + t;
            }
        } else if (value.IsArray()) {
            Expression.Operator1 = foIn;
        } else {
            // With fdoAuto a string column compares with Like, no wildcards added, and any other
            // with Equal.
            Expression.Operator1 = Expression.ExpressionType == botString ? foLike : foEqual;
        }
        Expression.Operand1 = value;
    } else {
        // AND or OR cannot begin a condition.
        if (firstToken.Op == foNon || firstToken.Op == foAND || firstToken.Op == foOR)
            reader.Fail(SErrorInExpression);
        if (firstToken.IsOperand) {
            // A list standing alone.
            Expression.Operator1 = foIn;
            Expression.Operand1 = firstToken.Value;
        } else {
            // In or Not In reads a comma list as its operand.
            if (firstToken.Op == foIn || firstToken.Op == foNotIn)
                listFlag = true;
            p = reader.SkipSpaces(p);
            Expression.Operator1 = firstToken.Op;
            // Passing the operator lets ReadToken read the list after In; in "= Null" the Null
            // keyword comes back as a non-operand foNull.
            const TTokenEh operand = reader.ReadToken(p, firstToken.Op, listFlag);
            // "= Null" and "<> Null" become Null tests; any other operator before Null, such as ">
            // Null", sends the whole text to the fallback.
            if (!operand.IsOperand && operand.Op == foNull) {
                if (firstToken.Op == foEqual)
                    Expression.Operator1 = foNull;
                else if (firstToken.Op == foNotEqual)
                    Expression.Operator1 = foNotNull;
                else
                    return fallBack();
            } else if (!operand.IsOperand) {
                reader.Fail(SExpressionAfterOperatorMissing);
            } else {
                Expression.Operand1 = operand.Value;
                // The list must close with ')': "In (1, 2" falls back to Like on the whole text.
                if (listFlag) {
                    p = reader.SkipSpaces(p);
                    if (reader.At(p) != u')')
                        return fallBack();
                    ++p;
                }
            }
            // Cleared so the connective and the second condition read without list commas.
            listFlag = false;
        }
    }

    // The connective and the second condition.
    p = reader.SkipSpaces(p);
    // Nothing left means one condition; left-over text that reads as no token falls back to Like.
    const TTokenEh connective = reader.ReadToken(p, foNon, listFlag);
    if (!connective.IsOperand && connective.Op == foNon) {
        if (p < reader.Length())
            return fallBack();
    } else {
        // For "= 1 = 2" the value stops before "= 2", and the "=" found here fails.
        if (connective.IsOperand || (connective.Op != foAND && connective.Op != foOR))
            reader.Fail(SAndOrMissing);
        Expression.Relation = connective.Op;
        p = reader.SkipSpaces(p);
        const TTokenEh second = reader.ReadToken(p, foNon, listFlag);
        bool secondList = false;
        // An And or Or with nothing after it passes here and fails in the check after this block.
        if (!second.IsOperand && second.Op == foNon) {
            if (p < reader.Length())
                reader.Fail(SIncorrectExpression);
        } else if (second.IsOperand) {
            if (second.Value.IsArray())
                Expression.Operator2 = foIn;
            else
                Expression.Operator2 = Expression.ExpressionType == botString ? foLike : foEqual;
            Expression.Operand2 = second.Value;
            result = true;
        } else {
            if (second.Op == foAND || second.Op == foOR)
                reader.Fail(SErrorInExpression);
            if (second.Op == foIn || second.Op == foNotIn) {
                listFlag = true;
                secondList = true;
            }
            p = reader.SkipSpaces(p);
            Expression.Operator2 = second.Op;
            const TTokenEh operand = reader.ReadToken(p, second.Op, listFlag);
            // Unlike the first condition, a Null after another operator fails here instead of
            // falling back.
            if (!operand.IsOperand && operand.Op == foNull) {
                if (second.Op == foEqual)
                    Expression.Operator2 = foNull;
                else if (second.Op == foNotEqual)
                    Expression.Operator2 = foNotNull;
                else
                    reader.Fail(SExpressionBeforeNullMissing);
            } else if (!operand.IsOperand) {
                reader.Fail(SExpressionAfterOperatorMissing);
            } else {
                Expression.Operand2 = operand.Value;
            }
            listFlag = false;
            result = true;
        }
        // Nothing may follow the second condition but the bracket of its list: a third
        // condition would otherwise be dropped without a word.
        if (result) {
            p = reader.SkipSpaces(p);
            if (secondList && reader.At(p) == u')')
                p = reader.SkipSpaces(p + 1);
            if (p < reader.Length())
                reader.Fail(SIncorrectExpression);
        }
    }

    // "= 1 AND" ends here: the second token was empty, so Operator2 stayed foNon.
    if ((Expression.Relation == foAND || Expression.Relation == foOR) && Expression.Operator2 == foNon)
        reader.Fail(SErrorInExpression);

    // Operands are converted only under relational operators; Null tests and absent conditions
    // hold Null, and a failed conversion throws ESTFilterOperandErrorEh.
    Expression.Operand1 = IsRelational(Expression.Operator1)
                              ? ConvertOperand(Expression.Operand1, Expression.ExpressionType)
                              : Variant::Null();
    Expression.Operand2 = IsRelational(Expression.Operator2)
                              ? ConvertOperand(Expression.Operand2, Expression.ExpressionType)
                              : Variant::Null();
    return result;
}

// ============================================================================================
// Writing filter texts
// ============================================================================================

void STFilterValueToFilterLiteral(const Variant& Value, QString& Text,
                                  const TSTFilterDateValueToStringEh& DateValueToString, TObject* UserData)
{
    // Doubles are written unquoted with FloatToStr; dates go through the callback when one is
    // given, else quoted DateTimeToStr; anything else, integers included, becomes quoted text with
    // quotes doubled, so O'Brien becomes 'O''Brien'.
    const TVarType type = VarType(Value) & varTypeMask;
    if (type == varDouble) {
        Text = FloatToStr(Value.AsDouble());
    } else if (type == varDate) {
        if (DateValueToString)
            DateValueToString(UserData, Value, Text);
        else
            Text = u'\'' + DateTimeToStr(Value.AsDateTime()) + u'\'';
    } else {
        QString t = VarToStr(Value);
        t.replace(QLatin1String("'"), QLatin1String("''"));
        Text = u'\'' + t + u'\'';
    }
}

namespace {

QString Bracketed(const QString& FieldName)
{
    // Wraps the name in the field-name bracket characters the filter uses.
    return QChar(STFilterFieldNameOpenBracket) + FieldName + QChar(STFilterFieldNameCloseBracket);
}

// "( [A] = 1 AND [B] = 'x' )": the i-th field of the list compares with element i.
QString MultiFieldFilterCondition(const QString& FieldNames, TSTFilterOperatorEh Operator, const Variant& Values,
                                  const TSTFilterDateValueToStringEh& DateValueToString, TObject* UserData)
{
    // Field names are split on ';' and trimmed; field i takes the element at low bound plus i, a
    // missing element gives a Null literal, and a scalar goes to the first field alone.
    QString result = QStringLiteral("( ");
    const QStringList names = FieldNames.split(u';');
    for (int i = 0; i < names.size(); ++i) {
        if (i > 0)
            result += QStringLiteral(" AND ");
        result += u' ' + Bracketed(names[i].trimmed()) + u' ' + STFilterOperatorSQLText(Operator);
        if (!IsNullTest(Operator)) {
            Variant element = Variant::Null();
            if (Values.IsArray()) {
                const int index = Values.ArrayLowBound() + i;
                if (index <= Values.ArrayHighBound())
                    element = Values.GetElement(index);
            } else if (i == 0) {
                element = Values;
            }
            QString literal;
            STFilterValueToFilterLiteral(element, literal, DateValueToString, UserData);
            result += u' ' + literal;
        }
    }
    return result + QStringLiteral(" )");
}

}  // namespace

void DefaultSTFilterExpressionToString(TSTFilterOperatorEh Operator, const Variant& Operand,
                                       const QString& FieldName, TDataSet* DataSet,
                                       const TSTFilterDateValueToStringEh& DateValueToString, bool LikeSupported,
                                       int NullSyntax, bool InSupported, QString& Result)
{
    const QString f = Bracketed(FieldName);
    const bool multiField = FieldName.contains(u';');
    // With NullSyntax 1 the Null tests are written with the "= NULL" and "<> NULL" texts instead
    // of the IS NULL forms.
    if (NullSyntax == 1) {
        if (Operator == foNull)
            Operator = foEqualToNull;
        else if (Operator == foNotNull)
            Operator = foNotEqualToNull;
    }
    Result.clear();
    switch (Operator) {
    case foIn:
    case foNotIn: {
        // Without In support the list becomes an OR chain: elements 1 and 2 on a bracketed field F
        // give " (F = 1 OR F = 2)", Null elements give "Is Null", and Not In is prefixed with "
        // NOT". With In support the literals are joined by " ,  ".
        Result = QStringLiteral(" (");
        if (InSupported)
            Result += f + (Operator == foIn ? QStringLiteral(" In(") : QStringLiteral(" Not In("));
        else if (Operator == foNotIn)
            Result = QStringLiteral(" NOT") + Result;
        std::vector<Variant> elements;
        if (Operand.IsArray())
            for (int i = Operand.ArrayLowBound(); i <= Operand.ArrayHighBound(); ++i)
                elements.push_back(Operand.GetElement(i));
        else
            elements.push_back(Operand);
        for (const Variant& e : elements) {
            // Each element of a multi-field list is one bracketed AND group, the groups joined by
            // OR.
            if (multiField) {
                Result += MultiFieldFilterCondition(FieldName, foEqual, e, DateValueToString, DataSet) +
                          QStringLiteral(" OR ");
            } else if (InSupported) {
                QString literal;
                STFilterValueToFilterLiteral(e, literal, DateValueToString, DataSet);
                Result += literal + QStringLiteral(" ,  ");
            } else if (e.IsNull()) {
                Result += f + QStringLiteral(" Is Null OR ");
            } else {
                QString literal;
                STFilterValueToFilterLiteral(e, literal, DateValueToString, DataSet);
                Result += f + QStringLiteral(" = ") + literal + QStringLiteral(" OR ");
            }
        }
        // Both separators, " OR " and " ,  ", are four characters, so this drops the last one.
        Result.chop(4);
        if (InSupported)
            Result += QStringLiteral(") ");
        Result += u')';
        break;
    }
    case foLike:
    case foNotLike: {
        QString literal;
        STFilterValueToFilterLiteral(Operand, literal, DateValueToString, DataSet);
        // Without Like support the pattern is compared with = or <> as it stands, % characters
        // included.
        if (LikeSupported) {
            if (Operator == foLike)
                Result = u' ' + f + QStringLiteral(" Like ") + literal;
            else
                Result = QStringLiteral(" Not (") + u' ' + f + QStringLiteral(" Like ") + literal + u')';
        } else {
            Result = u' ' + f + (Operator == foLike ? QStringLiteral(" = ") : QStringLiteral(" <> ")) + literal;
        }
        break;
    }
    // Comparisons and Null tests; a multi-field name compares every field at once.
    default:
        if (multiField) {
            Result = MultiFieldFilterCondition(FieldName, Operator, Operand, DateValueToString, DataSet);
        } else {
            Result = u' ' + f + u' ' + STFilterOperatorSQLText(Operator);
            if (!IsNullTest(Operator)) {
                QString literal;
                STFilterValueToFilterLiteral(Operand, literal, DateValueToString, DataSet);
                Result += u' ' + literal;
            }
        }
        break;
    }
}

QString ColumnSTFilterToFilterString(TColumnEh* Column, TSTFilterExpressionToStringEh ExpressionToString,
                                     const TSTFilterDateValueToStringEh& DateValueToString, bool UseFieldOrigin,
                                     bool LikeSupported, int NullSyntax)
{
    TSTColumnFilterEh* filter = Column->STFilter();
    const TSTFilterExpressionEh& e = filter->ExpressionRef();
    TField* field = Column->Field();
    // A lookup column filters on its first key field rather than on its own field.
    if (Column->LookupParams()->LookupActive() && !Column->LookupParams()->KeyFields().empty())
        field = Column->LookupParams()->KeyFields().front();
    // No text when the filter's type is botNon, the column has no field, or no first condition is
    // set.
    if (e.ExpressionType == botNon || !field || e.Operator1 == foNon)
        return QString();
    QString fieldName;
    // The field's Origin is used only when asked for, when it is set, and when the filter names no
    // data field of its own.
    if (UseFieldOrigin && !field->Origin().isEmpty() && filter->DataField().isEmpty())
        fieldName = field->Origin();
    else
        fieldName = filter->GetFilterFieldName();
    TCustomDBGridEh* grid = Column->Grid();
    // The data set reaches the writers as user data for the date callback; without a data source
    // it is null.
    TDataSet* ds = grid && grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;

    QString result;
    // In support is passed as false, so the default writer turns In lists into OR chains.
    ExpressionToString(e.Operator1, filter->GetOperand1(), fieldName, ds, DateValueToString, LikeSupported,
                       NullSyntax, false, result);
    if (e.Relation != foNon) {
        QString second;
        ExpressionToString(e.Operator2, filter->GetOperand2(), fieldName, ds, DateValueToString, LikeSupported,
                           NullSyntax, false, second);
        // The second text starts with a space, giving "... AND ..."; an OR pair is bracketed so it
        // stays one condition inside the AND chain that BuildGridFilterString builds.
        result += u' ' + STFilterOperatorSQLText(e.Relation) + second;
        if (e.Relation == foOR)
            result = u'(' + result + u')';
    }
    return result;
}

void BuildGridFilterString(TCustomDBGridEh* Grid, TSTFilterExpressionToStringEh ExpressionToString,
                           const TSTFilterDateValueToStringEh& DateValueToString, bool UseFieldOrigin,
                           bool LikeSupported, int NullSyntax, QString& Result)
{
    Result.clear();
    // Without a data set the result stays empty.
    if (!Grid || !Grid->DataSource() || !Grid->DataSource()->DataSet())
        return;
    TDBGridColumnsEh* columns = Grid->Columns();
    for (int i = 0; i < columns->Count(); ++i) {
        const QString text = ColumnSTFilterToFilterString(columns->Items(i), ExpressionToString, DateValueToString,
                                                          UseFieldOrigin, LikeSupported, NullSyntax);
        // Columns that write no filter text are skipped.
        if (!text.isEmpty())
            Result += text + QStringLiteral(" AND ");
    }
    // Removes "AND " of the last separator, leaving one trailing space; on an empty result it does
    // nothing.
    Result.chop(4);
}

