// The evaluator of the compiled form (DBCommon.h describes it): filters and expressions of
// every dataset read through it.
#include "DBCommon.h"
#include "platform/rtl/Guards.h"

#include "DB.h"
#include "platform/rtl/FMTBcd.h"
#include "platform/rtl/SqlTimSt.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

// Evaluates a compiled filter or expression held as a byte buffer (FExprData), walking its nodes
// from offsets through NodeBase, Int and Word. Each node starts with a class and an operator as
// 32-bit values and then carries 16-bit operand words. EvalNode dispatches on the class and
// recurses into child nodes, while EvalOperand avoids copying constants and field values. Names
// and constant values sit in a pool that starts at Word(8) and are cached by offset in FPoolNames
// and FConstants. Function arguments are gathered in FArgs by list-element nodes, and EvalArgs
// saves and restores FArgs around each call, while LIKE goes through MatchLikePattern.
TExprEvaluator::~TExprEvaluator() = default;

// Returns Null for every aggregate name and argument node; EvalFunction sends SUM, MIN, MAX, AVG
// and COUNT here after checking only that a non-COUNT aggregate has an argument node.
Variant TExprEvaluator::Aggregate(const QString&, int)
{
    return Variant::Null();
}

void TExprEvaluator::BadExpression()
{
    throw Exception(QStringLiteral("Invalid compiled expression"));
}

// Reads the zero-terminated UTF-8 name at Word(8)+Off and caches it by Off, so later calls return
// the cached entry without reading the buffer again; with Word(8)=100 and Off=5 the name runs from
// byte 105 to the first zero byte, or to the end of the buffer if none follows.
const QString& TExprEvaluator::PoolName(int Off) const
{
    if (auto it = FPoolNames.find(Off); it != FPoolNames.end())
        return it->second;
    const int start = Word(8) + Off;
    int end = start;
    while (end < FExprData.size() && FExprData[end] != '\0')
        ++end;
    return FPoolNames.emplace(Off, QString::fromUtf8(FExprData.constData() + start, end - start)).first->second;
}

namespace {

bool IsText(const Variant& v)
{
    return VarIsStr(v);
}

[[noreturn]] void NotSupported(int cls, int op)
{
    throw Exception(QStringLiteral("Operator <%d:%d> not supported."), {cls, op});
}

int CompareTexts(const QString& a, const QString& b, bool caseIns)
{
    return CompareTextAs(a, b, caseIns ? vcLocaleNoCase : vcLocale);
}

// A value as text ('' for Null and Empty); a text is read where it lies.
const QString& TextOf(const Variant& v, QString& hold)
{
    // A caller must keep hold alive for as long as it uses the returned reference, because
    // non-text values are converted into it.
    if (const QString* s = v.StringRef())
        return *s;
    hold = VarToStr(v);
    return hold;
}

// Strips c from the chosen ends: ("xxaxx", 'x', left only) gives "axx", and a text made only of c
// gives "".
QString TrimChar(const QString& s, QChar c, bool left, bool right)
{
    int b = 0, e = int(s.size());
    if (left)
        while (b < e && s[b] == c)
            ++b;
    if (right)
        while (e > b && s[e - 1] == c)
            --e;
    return s.mid(b, e - b);
}

} // namespace

// Type is a compiled type code used as an index into map; wide text is read before the map, codes
// outside 0..26 give Null, and entries that map to a type the switch does not handle throw.
Variant TExprEvaluator::ReadConstant(int Type, int Size, int ValueOff) const
{
    const int pos = Word(8) + ValueOff;
    // Checks that the whole value lies inside the buffer before anything is read from p.
    if (pos < 0 || pos + Size > FExprData.size())
        throw Exception(QStringLiteral("Invalid compiled expression"));
    const char* p = FExprData.constData() + pos;
    if (Type == ecWideText) {
        // Wide text is a 16-bit little-endian byte count followed by UTF-16 data, so a count of 6
        // yields 3 characters.
        const int bytes = qFromLittleEndian<uint16_t>(p);
        return Variant(QString::fromUtf16(reinterpret_cast<const char16_t*>(p + 2), bytes / 2));
    }
    static const TFieldType map[] = {ftUnknown, ftString, ftDate, ftBlob, ftBoolean, ftSmallint, ftInteger,
                                     ftFloat, ftBCD, ftBytes, ftTime, ftDateTime, ftWord, ftInteger, ftUnknown,
                                     ftVarBytes, ftUnknown, ftUnknown, ftLargeint, ftLargeint, ftADT, ftArray,
                                     ftReference, ftDataSet, ftTimeStamp, ftFMTBcd, ftWideString};
    if (Type < 0 || Type > 26)
        return Variant::Null();
    const TFieldType ft = map[Type];
    switch (ft) {
    case ftString: case ftFixedChar: case ftWideString: case ftGuid:
        // Size counts a terminating zero, so Size 4 yields 3 characters and Size 0 yields "".
        return Variant(QString::fromLatin1(p, std::max(Size - 1, 0)));
    case ftSmallint: return Variant::FromSmallint(qFromLittleEndian<int16_t>(p));
    case ftInteger: case ftAutoInc: return Variant(int(qFromLittleEndian<int32_t>(p)));
    case ftWord: return Variant::FromWord(qFromLittleEndian<uint16_t>(p));
    // A boolean is stored in 16 bits, and any nonzero value reads as true.
    case ftBoolean: return Variant(qFromLittleEndian<uint16_t>(p) != 0);
    case ftFloat: case ftCurrency: {
        double d;
        std::memcpy(&d, p, 8);
        return Variant(d);
    }
    case ftBCD: case ftFMTBcd: {
        TBcd b;
        std::memcpy(&b, p, std::min<int>(Size, int(sizeof(TBcd))));
        Currency c;
        // A BCD value that does not fit a Currency becomes Null instead of throwing.
        if (!BcdToCurr(b, c))
            return Variant::Null();
        return Variant(c);
    }
    case ftDate:
        // A date is stored as a whole day count and is shifted by ExprDateDelta into the variant's
        // date scale.
        return Variant::FromDate(double(qFromLittleEndian<int32_t>(p)) - ExprDateDelta);
    case ftTime:
        // A time is milliseconds since midnight, so 43,200,000 becomes 0.5 of a day.
        return Variant::FromDate(double(qFromLittleEndian<int32_t>(p)) / 86400000.0);
    case ftDateTime: {
        double ms;
        std::memcpy(&ms, p, 8);
        // The milliseconds are rounded and then split into whole days and a fraction: 129,600,000
        // gives days 1 and fraction 0.5. Floor keeps the fraction non-negative when ms is
        // negative.
        ms = std::round(ms);
        const double days = std::floor(ms / 86400000.0);
        return Variant::FromDate(days - ExprDateDelta + (ms - days * 86400000.0) / 86400000.0);
    }
    case ftLargeint: return Variant(static_cast<long long>(qFromLittleEndian<int64_t>(p)));
    case ftTimeStamp: {
        TSQLTimeStamp ts;
        std::memcpy(&ts, p, std::min<int>(Size, int(sizeof(TSQLTimeStamp))));
        return VarSQLTimeStampCreate(ts);
    }
    default:
        throw Exception(QStringLiteral("Unsupported data type: [%d]."), {int(ft)});
    }
}

// Caches the decoded constant by node offset; W points at the node's three words holding type,
// size and value offset.
const Variant& TExprEvaluator::ConstantAt(int Off, int W) const
{
    if (auto it = FConstants.find(Off); it != FConstants.end())
        return it->second;
    return FConstants.emplace(Off, ReadConstant(Word(W), Word(W + 2), Word(W + 4))).first->second;
}

// Returns a reference into the constant cache, the field storage from FieldValueRef, or Hold, so
// the caller must keep Hold alive while it uses the result.
const Variant& TExprEvaluator::EvalOperand(int Off, Variant& Hold)
{
    const int base = NodeBase(Off);
    const int cls = Int(base);
    const int op = Int(base + 4);
    const int w = base + 8;
    if (cls == ncConst && op == coCONST2)
        return ConstantAt(Off, w);
    if (cls == ncField && op == coFIELD2) {
        if (const Variant* v = FieldValueRef(Word(w)))
            return *v;
        Hold = FieldValue(Word(w), PoolName(Word(w + 2)));
        return Hold;
    }
    Hold = EvalNode(Off);
    return Hold;
}

Variant TExprEvaluator::EvalNode(int Off)
{
    const int base = NodeBase(Off);
    const int cls = Int(base);
    const int op = Int(base + 4);
    const int w = base + 8;
    // Reads the options only when a text comparison or LIKE actually needs them.
    const auto caseInsensitive = [this] { return EvalOptions().Contains(foCaseInsensitive); };
    switch (cls) {
    case ncUnary: {
        switch (op) {
        case coISBLANK: case coNOTBLANK: {
            const Variant v = EvalNode(Word(w));
            // An empty text counts as blank and so do Null and Empty, but a number 0 does not.
            const bool blank = IsText(v) ? v.AsString().isEmpty() : (v.IsNull() || v.IsEmpty());
            return Variant(op == coISBLANK ? blank : !blank);
        }
        case coNOT: {
            const Variant v = EvalNode(Word(w));
            // NOT keeps Null as Null instead of turning it into true.
            if (v.IsNull())
                return Variant::Null();
            return Variant(!v.AsBoolean());
        }
        case coUPPER: case coLOWER: {
            const Variant v = EvalNode(Word(w));
            if (v.IsNull())
                return v;
            return Variant(op == coUPPER ? AnsiUpperCase(VarToStr(v)) : AnsiLowerCase(VarToStr(v)));
        }
        default:
            NotSupported(cls, op);
        }
    }
    case ncBinary: {
        // The left side is evaluated once and compared with each list value until the first match;
        // an empty list gives false.
        if (op == coIN) {
            const Variant left = EvalNode(Word(w));
            const std::vector<Variant> args = EvalArgs(Word(w + 2));
            for (const Variant& a : args)
                if (VarOrderEquals(left, a, {vcLocale, true, true}))
                    return Variant(true);
            return Variant(false);
        }
        // The holds keep computed operands alive while both sides are in use, since a reads from
        // holdA while b is evaluated.
        Variant holdA, holdB;
        const Variant& a = EvalOperand(Word(w), holdA);
        // False decides an AND and true an OR whatever the other side is, Null included; a
        // filter then reads one field, not both.
        if ((op == coAND || op == coOR) && !a.IsNull() && !a.IsEmpty() && a.AsBoolean() == (op == coOR))
            return Variant(op == coOR);
        const Variant& b = EvalOperand(Word(w + 2), holdB);
        switch (op) {
        case coEQ: case coNE: case coGT: case coLT: case coGE: case coLE: {
            int c;
            // If either side is text, both are compared as locale text, so the number 10 and the
            // text '9' compare as "10" < "9".
            if (IsText(a) || IsText(b)) {
                QString ta, tb;
                c = CompareTexts(TextOf(a, ta), TextOf(b, tb), caseInsensitive());
            } else if (a.IsNull() || b.IsNull() || a.IsEmpty() || b.IsEmpty()) {
                // Null and Empty sort before every value and equal each other, so Null = Null is
                // true and Null < 5 is true.
                const bool na = a.IsNull() || a.IsEmpty(), nb = b.IsNull() || b.IsEmpty();
                c = na && nb ? 0 : (na ? -1 : 1);
            } else {
                c = VarOrder(a, b);
            }
            switch (op) {
            case coEQ: return Variant(c == 0);
            case coNE: return Variant(c != 0);
            case coGT: return Variant(c > 0);
            case coLT: return Variant(c < 0);
            case coGE: return Variant(c >= 0);
            default: return Variant(c <= 0);
            }
        }
        case coAND: case coOR:
            // The right side decides as the left one does, so the order of the sides never
            // changes the answer.
            if (!b.IsNull() && !b.IsEmpty() && b.AsBoolean() == (op == coOR))
                return Variant(op == coOR);
            // This point is reached only when neither side decides the result, so true AND Null,
            // or false OR Null, gives Null.
            if (a.IsNull() || b.IsNull())
                return Variant::Null();
            return Variant(op == coAND ? (a.AsBoolean() && b.AsBoolean()) : (a.AsBoolean() || b.AsBoolean()));
        case coADD:
            // With text on either side a Null side becomes '', so 'a' + Null gives 'a'; only two
            // Nulls, or a Null beside a non-text value, give Null.
            if (a.IsNull() && b.IsNull())
                return Variant::Null();
            if (IsText(a) || IsText(b))
                return Variant(VarToStr(a) + VarToStr(b));
            if (a.IsNull() || b.IsNull())
                return Variant::Null();
            return a + b;
        case coSUB: case coMUL: case coDIV:
            if (a.IsNull() || b.IsNull())
                return Variant::Null();
            return op == coSUB ? a - b : (op == coMUL ? a * b : a / b);
        case coLIKE: {
            QString ta, tb;
            // Null sides become '' here, and case follows the evaluator's options.
            return Variant(MatchLikePattern(TextOf(a, ta), TextOf(b, tb), caseInsensitive()));
        }
        default:
            NotSupported(cls, op);
        }
    }
    case ncCompare: {
        if (op != coEQ && op != coNE && op != coLIKE)
            NotSupported(cls, op);
        // Operand words: case flag, prefix length, left node, right node.
        const bool ci = Word(w) == 1;
        const int partial = Word(w + 2);
        Variant holdA, holdB;
        QString ta, tb;
        const QString& a = TextOf(EvalOperand(Word(w + 4), holdA), ta);
        const QString& b = TextOf(EvalOperand(Word(w + 6), holdB), tb);
        if (op == coLIKE)
            return Variant(MatchLikePattern(a, b, ci));
        // A positive prefix length compares only that many leading characters: with 3, "abcdef"
        // equals "abcxyz".
        const bool eq = partial > 0 ? CompareTexts(a.left(partial), b.left(partial), ci) == 0 : CompareTexts(a, b, ci) == 0;
        return Variant(op == coEQ ? eq : !eq);
    }
    case ncField: {
        if (op != coFIELD2)
            NotSupported(cls, op);
        return FieldValue(Word(w), PoolName(Word(w + 2)));
    }
    case ncConst:
        if (op != coCONST2)
            NotSupported(cls, op);
        return ConstantAt(Off, w);
    case ncFunc: {
        if (op != coFUNC2)
            NotSupported(cls, op);
        // The name is upper-cased, so function names match in any case.
        return EvalFunction(PoolName(Word(w)).toUpper(), Word(w + 2));
    }
    case ncListElem: {
        if (op != coLISTELEM2)
            NotSupported(cls, op);
        // Appends this element's value and then evaluates the next element node, so arguments land
        // in FArgs in list order; a next offset of 0 ends the chain, and the returned true is
        // ignored by EvalArgs.
        FArgs.push_back(EvalNode(Word(w)));
        if (const int next = Word(w + 2))
            EvalNode(next);
        return Variant(true);
    }
    default:
        // A node class outside the handled ones evaluates to Null.
        return Variant::Null();
    }
}

// Moves the caller's partial FArgs aside so nested calls start from an empty list; the guard swaps
// them back if evaluation throws, and a ListNode of 0 gives no arguments.
std::vector<Variant> TExprEvaluator::EvalArgs(int ListNode)
{
    std::vector<Variant> saved;
    saved.swap(FArgs);
    {
        auto undo = OnFailure([&] { FArgs.swap(saved); });
        if (ListNode)
            EvalNode(ListNode);
    }
    std::vector<Variant> args;
    args.swap(FArgs);
    FArgs.swap(saved);
    return args;
}

Variant TExprEvaluator::EvalFunction(const QString& Name, int ArgNode)
{
    if (Name == QLatin1String("SUM") || Name == QLatin1String("MIN") || Name == QLatin1String("MAX")
        || Name == QLatin1String("AVG") || Name == QLatin1String("COUNT")) {
        // Only COUNT may be called without an argument node.
        if (ArgNode == 0 && Name != QLatin1String("COUNT"))
            throw Exception(QStringLiteral("Incorrect number of arguments in function <%s>"), {Name});
        return Aggregate(Name, ArgNode);
    }
    // Each call collects its own arguments, so calls nested in arguments do not disturb them.
    const std::vector<Variant> args = EvalArgs(ArgNode);
    const int n = int(args.size());
    auto need = [&](int lo, int hi) {
        if (n < lo || n > hi)
            throw Exception(QStringLiteral("Incorrect number of arguments in function <%s>"), {Name});
    };
    // For every function after this line except GETDATE, a Null or Empty first argument makes the
    // result Null.
    auto nullFirst = [&]() { return n > 0 && (args[0].IsNull() || args[0].IsEmpty()); };

    if (Name == QLatin1String("SUBSTRING")) {
        need(2, 3);
        if (nullFirst())
            return Variant::Null();
        const QString s = VarToStr(args[0]);
        const int start = args[1].AsInteger();
        // Without a length, the whole text length is passed so the copy runs to the end.
        const int len = n == 3 ? args[2].AsInteger() : int(s.size());
        return Variant(Copy(s, start, len));
    }
    if (Name == QLatin1String("UPPER") || Name == QLatin1String("LOWER")) {
        need(1, 1);
        if (nullFirst())
            return Variant::Null();
        const QString s = VarToStr(args[0]);
        return Variant(Name == QLatin1String("UPPER") ? AnsiUpperCase(s) : AnsiLowerCase(s));
    }
    if (Name == QLatin1String("TRIM") || Name == QLatin1String("TRIMLEFT") || Name == QLatin1String("TRIMRIGHT")) {
        need(1, 2);
        if (nullFirst())
            return Variant::Null();
        const QString s = VarToStr(args[0]);
        QChar c = u' ';
        if (n == 2) {
            const QString t = VarToStr(args[1]);
            // A second argument that is not exactly one character leaves the text untouched.
            if (t.size() != 1)
                return Variant(s);
            c = t[0];
        }
        // TRIM strips both ends, TRIMLEFT only the left and TRIMRIGHT only the right.
        return Variant(TrimChar(s, c, Name != QLatin1String("TRIMRIGHT"), Name != QLatin1String("TRIMLEFT")));
    }
    if (Name == QLatin1String("YEAR") || Name == QLatin1String("MONTH") || Name == QLatin1String("DAY")) {
        need(1, 1);
        if (nullFirst())
            return Variant::Null();
        int y, m, d;
        DecodeDate(args[0].AsDateTime(), y, m, d);
        return Variant(Name == QLatin1String("YEAR") ? y : (Name == QLatin1String("MONTH") ? m : d));
    }
    if (Name == QLatin1String("HOUR") || Name == QLatin1String("MINUTE") || Name == QLatin1String("SECOND")) {
        need(1, 1);
        if (nullFirst())
            return Variant::Null();
        int h, mi, s, ms;
        DecodeTime(args[0].AsDateTime(), h, mi, s, ms);
        return Variant(Name == QLatin1String("HOUR") ? h : (Name == QLatin1String("MINUTE") ? mi : s));
    }
    if (Name == QLatin1String("GETDATE")) {
        need(0, 0);
        return Variant::FromDate(Now());
    }
    if (Name == QLatin1String("DATE") || Name == QLatin1String("TIME")) {
        need(1, 1);
        if (nullFirst())
            return Variant::Null();
        const double d = args[0].AsDateTime();
        // DATE truncates toward zero and TIME takes the absolute fraction, so -1.25 gives day -1
        // and time 0.25.
        const double day = std::trunc(d);
        return Variant::FromDate(Name == QLatin1String("DATE") ? day : std::fabs(d - day));
    }
    // Reached only when no name above matched.
    throw Exception(QStringLiteral("Unsupported function: %s"), {Name});
}

bool TExprEvaluator::MatchLikePattern(const QString& AText, const QString& APattern, bool CaseInsensitive)
{
    // An exact equal matches even when the text itself contains wildcards.
    if (AText == APattern)
        return true;
    // A run of "%" is one; a "_" beside a "%" still takes one character.
    QString pattern = APattern;
    for (;;) {
        const QString before = pattern;
        pattern.replace(QStringLiteral("%%"), QStringLiteral("%"));
        if (pattern == before)
            break;
    }
    // A pattern made only of "%" matches every text, including the empty one.
    if (pattern == QStringLiteral("%"))
        return true;
    // An empty text never matches a pattern other than "%", so "_" against "" is false.
    if (AText.isEmpty() || pattern.isEmpty())
        return false;
    QString text = AText;
    if (CaseInsensitive) {
        text = AnsiUpperCase(text);
        pattern = AnsiUpperCase(pattern);
    }
    // Tests seg at position at: "_" matches any character, and a segment running past the end
    // fails.
    auto segMatchAt = [&](const QString& seg, int at) {
        if (at + seg.size() > text.size())
            return false;
        for (int k = 0; k < seg.size(); ++k)
            if (seg[k] != u'_' && seg[k] != text[at + k])
                return false;
        return true;
    };
    // Each segment between two "%" is placed at its first fit at or after t, and the segment after
    // the last "%" is anchored to the end of the text. For "a%b%c" on "axbyc", "a" matches, "b" is
    // found at 2 and "c" is placed at 4.
    int p = 0, t = 0;
    const int pl = int(pattern.size()), tl = int(text.size());
    while (p < pl && t < tl) {
        const QChar pc = pattern[p];
        // "%" is always the wildcard, also where the text holds a "%" itself.
        if (pc != u'%' && (pc == text[t] || pc == u'_')) {
            ++p;
            ++t;
            continue;
        }
        if (pc != u'%')
            return false;
        const int next = pattern.indexOf(u'%', p + 1);
        if (next < 0) {
            const QString seg = pattern.mid(p + 1);
            if (seg.isEmpty())
                return true;
            // at >= t keeps the end segment from overlapping text that was already matched.
            const int at = tl - int(seg.size());
            return at >= t && segMatchAt(seg, at);
        }
        const QString seg = pattern.mid(p + 1, next - p - 1);
        int found = -1;
        for (int at = t; at + seg.size() <= tl; ++at)
            if (segMatchAt(seg, at)) {
                found = at;
                break;
            }
        if (found < 0)
            return false;
        p = next;
        t = found + int(seg.size());
    }
    // Text left over after the pattern ends fails, so "ab" does not match "abc".
    if (t < tl)
        return false;
    // The text is used up: what is left of the pattern must take no character ("a%c" does
    // not match "a").
    for (; p < pl; ++p)
        if (pattern[p] != u'%')
            return false;
    return true;
}

