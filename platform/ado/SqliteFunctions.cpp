// The SQL Server semantics registered on every SQLite connection: the TSQL collation,
// strict conversions, exact arithmetic and aggregates, and the string and date functions
// the translator maps T-SQL calls to.
#include "SqliteFunctions.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>
#include <cstring>
#include <string>
#include <sqlite3.h>

namespace sqlimpl {

// ---------------------------------------------------------------- collation

static inline uint32_t nextCp(const unsigned char*& p, const unsigned char* e)
{
    // Decodes one UTF-8 character by the length its lead byte announces, taking continuation bytes
    // only up to e.
    uint32_t c = *p++;
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    c &= (0x3F >> extra);
    while (extra-- > 0 && p < e) c = (c << 6) | (*p++ & 0x3F);
    return c;
}

static inline uint32_t fold(uint32_t c)
{
    // Upper-cases for comparison. ASCII and the Cyrillic lower-case blocks move by fixed offsets
    // onto their capitals, characters past U+FFFF stay as they are, and the rest go through Qt's
    // toUpper.
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
    // the Russian letters without a table look-up
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if (c >= 0x400 && c <= 0x42F) return c;
    if (c > 0xFFFF) return c;
    return QChar(char16_t(c)).toUpper().unicode();
}

// Case-insensitive ordering of UTF-8 texts that ignores trailing spaces, so 'abc' equals 'ABC  '.
// It skips the equal prefix in 8-byte words, then walks ASCII byte by byte, then decodes and folds
// code points. When one text is a prefix of the other, the longer sorts after. Returns -1, 0 or 1.
int TsqlCompare(int n1, const void* a, int n2, const void* b)
{
    const unsigned char* p1 = static_cast<const unsigned char*>(a);
    const unsigned char* p2 = static_cast<const unsigned char*>(b);
    while (n1 > 0 && p1[n1 - 1] == ' ') --n1;
    while (n2 > 0 && p2[n2 - 1] == ' ') --n2;
    const unsigned char *e1 = p1 + n1, *e2 = p2 + n2;
    // equal bytes are equal characters: skip the common prefix, then step back to the start
    // of a character a difference may have split
    const unsigned char* const s1 = p1;
    // Word equality is all this loop needs. A mismatch only ends the skip, so the byte order
    // inside a word doesn't matter.
    while (e1 - p1 >= 8 && e2 - p2 >= 8) {
        uint64_t w1, w2;
        std::memcpy(&w1, p1, 8);
        std::memcpy(&w2, p2, 8);
        if (w1 != w2) break;
        p1 += 8;
        p2 += 8;
    }
    // ASCII, the common case, compares byte for byte with its letters folded; the first byte
    // beyond it (a character boundary in both texts) hands over to the general road
    while (p1 < e1 && p2 < e2) {
        uint32_t c1 = *p1, c2 = *p2;
        // A byte past ASCII in either text ends this loop at an offset both texts reached
        // together.
        if ((c1 | c2) >= 0x80) break;
        if (c1 != c2) {
            if (c1 - 'a' < 26u) c1 -= 32;
            if (c2 - 'a' < 26u) c2 -= 32;
            if (c1 != c2) return c1 < c2 ? -1 : 1;
        }
        ++p1;
        ++p2;
    }
    while (p1 < e1 && p2 < e2 && *p1 == *p2) {
        ++p1;
        ++p2;
    }
    // The common prefix may end inside a multibyte character. Stepping both pointers back over
    // continuation bytes (10xxxxxx) reaches that character's shared lead byte, so nextCp decodes
    // whole characters.
    while (p1 < e1 && p2 < e2 && p1 > s1 && (*p1 & 0xC0) == 0x80) {
        --p1;
        --p2;
    }
    while (p1 < e1 && p2 < e2) {
        uint32_t c1 = fold(nextCp(p1, e1)), c2 = fold(nextCp(p2, e2));
        if (c1 != c2) {
            // ё sorts with е, as the Russian alphabet has it
            uint32_t k1 = c1 == 0x401 ? 0x415 * 2 + 1 : c1 * 2, k2 = c2 == 0x401 ? 0x415 * 2 + 1 : c2 * 2;
            return k1 < k2 ? -1 : 1;
        }
    }
    if (p1 < e1) return 1;
    if (p2 < e2) return -1;
    return 0;
}

// SQLite collation callback; its user-data argument is not used.
static int collate(void*, int n1, const void* a, int n2, const void* b) { return TsqlCompare(n1, a, n2, b); }

// ---------------------------------------------------------------- values

V ValueOf(sqlite3_value* v)
{
    // Maps SQLite's storage class onto V. A blob whose layout IsDecBlob accepts becomes an exact
    // decimal and any other stays binary. Text is decoded from UTF-8 with its byte length.
    V r;
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: break;
    case SQLITE_INTEGER: r.k = V::Int; r.i = sqlite3_value_int64(v); break;
    case SQLITE_FLOAT: r.k = V::Real; r.r = sqlite3_value_double(v); break;
    case SQLITE_TEXT:
        r.k = V::Text;
        r.s = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
        break;
    case SQLITE_BLOB: {
        const void* p = sqlite3_value_blob(v);
        int n = sqlite3_value_bytes(v);
        if (IsDecBlob(p, n)) { r.k = V::Dec; r.d = DecFromBlob(p, n); }
        else { r.k = V::Blob; r.b = QByteArray(static_cast<const char*>(p), n); }
        break;
    }
    }
    return r;
}

void SetResult(sqlite3_context* ctx, const V& v)
{
    // Decimals go back in their stored blob form. SQLITE_TRANSIENT makes SQLite copy each buffer,
    // so locals and temporaries can be passed.
    switch (v.k) {
    case V::Null: sqlite3_result_null(ctx); break;
    case V::Int: sqlite3_result_int64(ctx, v.i); break;
    case V::Real: sqlite3_result_double(ctx, v.r); break;
    case V::Text: {
        QByteArray u = v.s.toUtf8();
        sqlite3_result_text(ctx, u.constData(), u.size(), SQLITE_TRANSIENT);
        break;
    }
    case V::Dec: {
        char b[kDecBlobMax];
        sqlite3_result_blob(ctx, b, DecToBytes(v.d, b), SQLITE_TRANSIENT);
        break;
    }
    case V::Blob: sqlite3_result_blob(ctx, v.b.constData(), v.b.size(), SQLITE_TRANSIENT); break;
    }
}

// Type name for error messages; any other type, Int included, reads 'int'.
static const char* intName(TSqlDataType t)
{
    switch (t) {
    case TSqlDataType::Bit: return "bit";
    case TSqlDataType::TinyInt: return "tinyint";
    case TSqlDataType::SmallInt: return "smallint";
    case TSqlDataType::BigInt: return "bigint";
    default: return "int";
    }
}

// Names the source type in a numeric overflow message from the value's kind. Integers outside
// int32 read as bigint; decimals and blobs read as numeric.
static QString textName(const V& v)
{
    switch (v.k) {
    case V::Text: return QStringLiteral("varchar");
    case V::Int: return v.i >= INT32_MIN && v.i <= INT32_MAX ? QStringLiteral("int") : QStringLiteral("bigint");
    case V::Real: return QStringLiteral("float");
    default: return QStringLiteral("numeric");
    }
}

// Converts to 64 bits without testing the target type's range, which Convert does afterwards.
// Reals and decimals are truncated toward zero and empty text is 0. Text that is no whole number
// raises the conversion error; for bit, 'true' and 'false' are also accepted.
int64_t ToInt64(const V& v, TSqlDataType to)
{
    switch (v.k) {
    case V::Int: return v.i;
    case V::Real:
        // The negated comparison also rejects NaN.
        if (!(v.r > -9.3e18 && v.r < 9.3e18))
            throw ESqlError(QStringLiteral("Arithmetic overflow error converting float to data type %1.").arg(QLatin1String(intName(to))));
        return int64_t(v.r);
    case V::Dec: {
        // Integer part by division, truncated toward zero: -2.7 gives -2.
        const i128 q = v.d.c / Pow10(v.d.scale);
        if (q > INT64_MAX || q < INT64_MIN)
            throw ESqlError(QStringLiteral("Arithmetic overflow error converting numeric to data type %1.").arg(QLatin1String(intName(to))));
        return int64_t(q);
    }
    case V::Text: {
        QString s = v.s.trimmed();
        if (s.isEmpty()) return 0;
        if (to == TSqlDataType::Bit) {
            if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return 1;
            if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return 0;
        }
        bool ok;
        qlonglong r = s.toLongLong(&ok);
        if (!ok)
            throw ESqlError(QStringLiteral("Conversion failed when converting the varchar value '%1' to data type %2.")
                                .arg(v.s, QLatin1String(intName(to))));
        return r;
    }
    default:
        throw ESqlError(QStringLiteral("Implicit conversion from data type varbinary to %1 is not allowed.").arg(QLatin1String(intName(to))));
    }
}

Dec ToDec(const V& v)
{
    switch (v.k) {
    case V::Int: return DecFromInt(v.i);
    case V::Real: return DecFromDouble(v.r);
    case V::Dec: return v.d;
    case V::Text: {
        Dec d;
        if (DecFromText(v.s, d)) return d;
        // Separates a well-formed number that DecFromText refused, having too many integer digits,
        // from text that is no number. Each case raises its own message.
        static const QRegularExpression number(QStringLiteral("^\\s*[-+]?\\d+(\\.\\d*)?\\s*$"));
        if (number.match(v.s).hasMatch())   // a number of more than 38 integer digits
            throw ESqlError(QStringLiteral("Arithmetic overflow error converting varchar to data type numeric."), 8115);
        throw ESqlError(QStringLiteral("Error converting data type varchar to numeric."));
    }
    default: throw ESqlError(QStringLiteral("Error converting data type varbinary to numeric."));
    }
}

double ToReal(const V& v)
{
    switch (v.k) {
    case V::Int: return double(v.i);
    case V::Real: return v.r;
    case V::Dec: return DecToDouble(v.d);
    case V::Text: {
        bool ok;
        double r = v.s.trimmed().toDouble(&ok);
        if (!ok) throw ESqlError(QStringLiteral("Error converting data type varchar to float."));
        return r;
    }
    default: throw ESqlError(QStringLiteral("Error converting data type varbinary to float."));
    }
}

QString FloatToText(double v, int style)
{
    char buf[64];
    // Style 1 keeps 8 significant digits and style 2 keeps 16. Other styles use %g with 6.
    std::snprintf(buf, sizeof buf, style == 1 ? "%.7e" : style == 2 ? "%.15e" : "%.6g", v);
    QString s = QString::fromLatin1(buf);
    // the exponent has at least three digits: 1e+006
    const int e = int(s.indexOf(u'e'));
    if (e >= 0) {
        // Example: 1.5e6 prints as '1.5e+06'. Its exponent has 2 digits, so one zero goes in after
        // the sign, giving '1.5e+006'.
        const int digits = int(s.size()) - e - 2;
        if (digits < 3) s.insert(e + 2, QString(3 - digits, u'0'));
    }
    return s;
}

QString ToText(const V& v)
{
    switch (v.k) {
    case V::Int: return QString::number(v.i);
    case V::Real: return FloatToText(v.r);
    case V::Dec: return DecToText(v.d);
    case V::Text: return v.s;
    default: return QString::fromLatin1(v.b.toHex());
    }
}

// Numbers count days from 1900-01-01, which is 2 in this day count. Canonical text from the engine
// is read by position; statement text, and text of any other shape, goes through ParseDateText
// under fmt.
double ToDate(const V& v, const QString& fmt, bool userText, bool isoYearFirst)
{
    switch (v.k) {
    case V::Int: return 2.0 + double(v.i);
    case V::Real: return 2.0 + v.r;
    case V::Dec: return 2.0 + DecToDouble(v.d);
    case V::Text: {
        double dt;
        if (!userText && IsCanonDate(v.s) ? !CanonToDate(v.s, dt) : !ParseDateText(v.s, fmt, dt, isoYearFirst))
            throw ESqlError(QStringLiteral("Conversion failed when converting date and/or time from character string."));
        return dt;
    }
    default: throw ESqlError(QStringLiteral("Explicit conversion from data type varbinary to datetime is not allowed."));
    }
}

// datetime keeps time in 1/300 s: milliseconds end in 0, 3 or 7, and .999 is the next second.
// Counted in whole milliseconds, so that a half tick (.995) rounds up at any time of day.
static double RoundToDateTimeTicks(double dt)
{
    const double day = std::floor(dt);
    const int64_t ms = llround((dt - day) * 86400000.0);
    // Rounds milliseconds to 1/300 s ticks and back. 995 ms is tick 299, shown as 997 ms; 999 ms
    // is tick 300, which is 1000 ms, the next second.
    const int64_t ticks = (ms * 3 + 5) / 10;
    return day + double((ticks * 10 + 1) / 3) / 86400000.0;
}

// The first and last moments of datetime and smalldatetime (days since 1899-12-30).
static bool inDateRange(TSqlDataType type, double dt)
{
    // Only lower bounds here, plus smalldatetime's end before 23:59:30 on 2079-06-06. Years past
    // 9999 are refused by SplitDate, and Date and other types pass.
    if (type == TSqlDataType::DateTime) return dt >= double(DaysFromCivil(1753, 1, 1));
    if (type == TSqlDataType::SmallDateTime)
        return dt >= double(DaysFromCivil(1900, 1, 1)) && dt < double(DaysFromCivil(2079, 6, 6)) + 1439.5 / 1440.0;
    return true;
}

[[noreturn]] static void dateOutOfRange(TSqlDataType type, const V& v)
{
    // Text sources get the varchar out-of-range message; numbers get the arithmetic overflow one.
    const QString name = type == TSqlDataType::SmallDateTime ? QStringLiteral("smalldatetime") : QStringLiteral("datetime");
    if (v.k == V::Text)
        throw ESqlError(QStringLiteral("The conversion of a varchar data type to a %1 data type resulted in an out-of-range value.").arg(name), 242);
    throw ESqlError(QStringLiteral("Arithmetic overflow error converting expression to data type %1.").arg(name), 8115);
}

// Casts a value to a declared type, as CAST or an assignment does, and NULL passes through. assign
// makes over-long text an error instead of cutting it. dateFormat orders the parts of date text,
// and userText marks text taken from the statement. Types not handled come back unchanged.
V Convert(const V& v, const TSqlTypeInfo& t, bool assign, const QString& dateFormat, bool userText)
{
    if (v.k == V::Null) return v;
    V r;
    using T = TSqlDataType;
    switch (t.Type) {
    // Any nonzero value becomes 1.
    case T::Bit: r.k = V::Int; r.i = ToInt64(v, t.Type) != 0 ? 1 : 0; return r;
    case T::TinyInt: case T::SmallInt: case T::Int: case T::BigInt: {
        int64_t x = ToInt64(v, t.Type);
        int64_t lo = t.Type == T::TinyInt ? 0 : t.Type == T::SmallInt ? -32768 : t.Type == T::Int ? INT32_MIN : INT64_MIN;
        int64_t hi = t.Type == T::TinyInt ? 255 : t.Type == T::SmallInt ? 32767 : t.Type == T::Int ? INT32_MAX : INT64_MAX;
        // Only tinyint and smallint, from an integer source, get the message naming the value.
        // Every other out-of-range case gets the generic overflow.
        if ((x < lo || x > hi) && (t.Type == T::TinyInt || t.Type == T::SmallInt) && v.k == V::Int)
            throw ESqlError(QStringLiteral("Arithmetic overflow error for data type %1, value = %2.").arg(QLatin1String(intName(t.Type))).arg(x), 220);
        if (x < lo || x > hi)
            throw ESqlError(QStringLiteral("Arithmetic overflow error converting expression to data type %1.").arg(QLatin1String(intName(t.Type))), 8115);
        r.k = V::Int; r.i = x;
        return r;
    }
    case T::Decimal: case T::Money: {
        const Dec x = ToDec(v);
        const int scale = t.Type == T::Money ? 4 : t.Scale;
        // numeric without a precision defaults to 18; money is held as numeric(19,4).
        const int prec = t.Type == T::Money ? 19 : (t.Precision ? t.Precision : 18);
        Dec d;
        // The value is rounded to the type's scale before its integer digits are measured: 999.995
        // into numeric(5,2) rounds to 1000.00 and fails.
        if (!DecRescale(x, scale, d) || !DecFits(d, prec, scale))
            throw ESqlError(QStringLiteral("Arithmetic overflow error converting %1 to data type %2.")
                                .arg(textName(v), t.Type == T::Money ? QStringLiteral("money") : QStringLiteral("numeric")), 8115);
        r.k = V::Dec; r.d = d;
        return r;
    }
    case T::Float: r.k = V::Real; r.r = ToReal(v); return r;
    case T::Char: case T::VarChar: case T::NChar: case T::NVarChar: {
        QString s = ToText(v);
        if (v.k == V::Dec && t.Size > 0 && s.size() > t.Size)   // numbers do not fit: an error, as the server
            throw ESqlError(QStringLiteral("Arithmetic overflow error converting numeric to data type varchar."));
        // Trailing spaces are dropped first, so 'ab   ' fits varchar(2) even on assignment. Only
        // characters beyond that are cut, or, on assignment, raise the truncation error.
        if (t.Size > 0 && s.size() > t.Size) {
            QString trimmed = s;
            while (trimmed.size() > t.Size && trimmed.endsWith(u' ')) trimmed.chop(1);
            if (trimmed.size() > t.Size) {
                if (assign) throw ESqlError(QStringLiteral("String or binary data would be truncated."), 8152);
                trimmed = trimmed.left(t.Size);
            }
            s = trimmed;
        }
        r.k = V::Text; r.s = s;
        return r;
    }
    case T::DateTime: case T::SmallDateTime: case T::Date: {
        // the stored form already, when its milliseconds are on the type's 1/300 s ticks
        if (t.Type == T::DateTime && !userText && v.k == V::Text && IsCanonDate(v.s) && QStringLiteral("037").contains(v.s.back())
            && v.s >= QLatin1String("1753"))
            return v;
        // Date reads year-first text in ISO order. datetime rounds to its ticks, smalldatetime to
        // the nearest minute, and date drops the time. Only after that rounding is the range
        // checked.
        double dt = ToDate(v, dateFormat, userText, t.Type == T::Date);
        if (t.Type == T::DateTime) dt = RoundToDateTimeTicks(dt);
        if (t.Type == T::SmallDateTime) dt = std::round(dt * 1440.0) / 1440.0;
        if (t.Type == T::Date) dt = std::floor(dt);
        if (!inDateRange(t.Type, dt)) dateOutOfRange(t.Type, v);
        r.k = V::Text; r.s = DateToCanon(dt);
        return r;
    }
    default: return v;
    }
}

// ---------------------------------------------------------------- helpers

static const QString& sessionDateFormat(sqlite3_context* ctx)
{
    // Every function's user data is the connection's FunctionHost, handed over in
    // RegisterFunctions.
    return static_cast<FunctionHost*>(sqlite3_user_data(ctx))->DateFormat();
}

// Runs a function body and turns an Exception or std::exception into SQLite's error result with
// its message; other exception types are not caught. An error replaces any result the body set
// before throwing.
template <class F>
static void guarded(sqlite3_context* ctx, F f)
{
    try {
        f();
    } catch (const Exception& e) {
        QByteArray m = e.Message().toUtf8();
        sqlite3_result_error(ctx, m.constData(), m.size());
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

static TSqlTypeInfo typeArgs(sqlite3_value** a)
{
    // Four consecutive arguments: the type number, size, precision and scale.
    TSqlTypeInfo t;
    t.Type = TSqlDataType(sqlite3_value_int(a[0]));
    t.Size = sqlite3_value_int(a[1]);
    t.Precision = sqlite3_value_int(a[2]);
    t.Scale = sqlite3_value_int(a[3]);
    return t;
}

// The last argument: bit 1 an assignment (too long text is an error), bit 2 text of the
// statement (a date in it is read under the session's DATEFORMAT).
static void fnConv(sqlite3_context* ctx, int, sqlite3_value** a)
{
    guarded(ctx, [&] {
        // The arguments are the value, the four type arguments, then the flags.
        const int how = sqlite3_value_int(a[5]);
        SetResult(ctx, Convert(ValueOf(a[0]), typeArgs(a + 1), (how & 1) != 0, sessionDateFormat(ctx), (how & 2) != 0));
    });
}

[[noreturn]] static void badStyle(int style, const char* from)
{
    throw ESqlError(QStringLiteral("%1 is not a valid style number when converting from %2 to a character string.")
                        .arg(style).arg(QLatin1String(from)), 281);
}

// money as text by CONVERT's style: 0 two places, 1 two places and thousands commas, 2 and
// 126 four places
static void fnMoneyText(sqlite3_context* ctx, int, sqlite3_value** a)
{
    guarded(ctx, [&] {
        const V v = ValueOf(a[0]);
        if (v.k == V::Null) { sqlite3_result_null(ctx); return; }
        const int style = sqlite3_value_int(a[1]);
        if (style != 0 && style != 1 && style != 2 && style != 126) badStyle(style, "money");
        Dec d;
        // Two places for styles 0 and 1, four for the rest; a value that cannot take them keeps
        // its own scale.
        if (!DecRescale(ToDec(v), style == 0 || style == 1 ? 2 : 4, d)) d = ToDec(v);
        QString s = DecToText(d);
        if (style == 1) {
            const int sign = s.startsWith(u'-') ? 1 : 0;
            // Inserts a comma every three integer digits leftward from the point, stopping before
            // a sign: '-1234567.89' becomes '-1,234,567.89'.
            for (int k = int(s.indexOf(u'.')) - 3; k > sign; k -= 3) s.insert(k, u',');
        }
        V r; r.k = V::Text; r.s = s;
        SetResult(ctx, r);
    });
}

// float as text by CONVERT's style (0, 1, 2)
static void fnFloatText(sqlite3_context* ctx, int, sqlite3_value** a)
{
    guarded(ctx, [&] {
        const V v = ValueOf(a[0]);
        if (v.k == V::Null) { sqlite3_result_null(ctx); return; }
        // Only styles 0, 1 and 2 are produced; style 3 gets its own message.
        const int style = sqlite3_value_int(a[1]);
        if (style == 3) throw ESqlError(QStringLiteral("construct CONVERT style 3 of float is not supported by the embedded engine"));
        if (style != 0 && style != 1 && style != 2) badStyle(style, "float");
        V r; r.k = V::Text; r.s = FloatToText(ToReal(v), style);
        SetResult(ctx, r);
    });
}


// CONVERT with a style. Canonical date text going to a text type is first formatted by the style,
// then fitted to the target size by Convert. Text going to a date is read in the day, month and
// year order the style implies. Style 0 leaves the formatting to Convert, and unlisted styles keep
// the canonical text.
static void fnConvert(sqlite3_context* ctx, int, sqlite3_value** a)
{
    guarded(ctx, [&] {
        V v = ValueOf(a[0]);
        TSqlTypeInfo t = typeArgs(a + 1);
        int style = sqlite3_value_int(a[5]);
        const bool userText = style < 0;   // text of the statement into a date: -1 - style
        // Example: -105 becomes style 104 with userText set.
        if (userText) style = -1 - style;
        if (t.IsText() && v.k == V::Text && IsCanonDate(v.s) && style) {
            double dt;
            CanonToDate(v.s, dt);
            int y, m, d;
            CivilFromDays(int64_t(std::floor(dt)), y, m, d);
            // hh:mm:ss taken straight from the canonical text, characters 11 to 18.
            QString time = v.s.mid(11, 8);
            QString out;
            switch (style) {
            case 104: out = QString::asprintf("%02d.%02d.%04d", d, m, y); break;
            case 4: out = QString::asprintf("%02d.%02d.%02d", d, m, y % 100); break;
            case 103: out = QString::asprintf("%02d/%02d/%04d", d, m, y); break;
            case 101: out = QString::asprintf("%02d/%02d/%04d", m, d, y); break;
            case 112: out = QString::asprintf("%04d%02d%02d", y, m, d); break;
            case 23: out = v.s.left(10); break;
            case 20: case 120: out = v.s.left(19); break;
            case 108: out = time; break;
            default: out = v.s; break;
            }
            V r; r.k = V::Text; r.s = out;
            SetResult(ctx, Convert(r, t, false, sessionDateFormat(ctx)));
            return;
        }
        QString fmt = sessionDateFormat(ctx);
        if (t.IsDate() && v.k == V::Text) {
            // Day-first styles read dmy and month-first styles mdy. Styles not listed keep the
            // session's format.
            if (style == 104 || style == 103 || style == 4 || style == 3) fmt = QStringLiteral("dmy");
            else if (style == 101 || style == 1) fmt = QStringLiteral("mdy");
            // the styles that start with the year read month before day, whatever the session's format
            else if (style == 102 || style == 111 || style == 2 || style == 11 || style == 20 || style == 21 || style == 23
                     || style == 120 || style == 121 || style == 126 || style == 127)
                fmt = QStringLiteral("ymd");
        }
        SetResult(ctx, Convert(v, t, false, fmt, userText));
    });
}

// ---- arithmetic

[[noreturn]] static void numericOverflow()
{
    throw ESqlError(QStringLiteral("Arithmetic overflow error converting expression to data type numeric."), 8115);
}


// An exact result gets `scale` places (-1: the operands decide): sums and products are
// rounded to them, quotients cut.
static V arith(char op, const V& a, const V& b, int scale = -1)
{
    // The operand kinds pick the arithmetic. Any NULL gives NULL, and two texts joined with '+'
    // concatenate. Otherwise any real makes it floating point, any decimal makes it exact, and
    // 64-bit integers are the rest.
    V r;
    if (a.k == V::Null || b.k == V::Null) return r;
    if (op == '+' && a.k == V::Text && b.k == V::Text) { r.k = V::Text; r.s = a.s + b.s; return r; }
    bool real = a.k == V::Real || b.k == V::Real;
    bool dec = a.k == V::Dec || b.k == V::Dec;
    if (real) {
        double x = ToReal(a), y = ToReal(b);
        r.k = V::Real;
        switch (op) {
        case '+': r.r = x + y; break;
        case '-': r.r = x - y; break;
        case '*': r.r = x * y; break;
        default:
            if (y == 0) throw ESqlError(QStringLiteral("Divide by zero error encountered."));
            r.r = x / y;
        }
        return r;
    }
    if (dec) {
        const Dec x = ToDec(a), y = ToDec(b);
        // without the result's type: the server's rule for operands of precision 38
        if (scale < 0) scale = op == '*' ? std::min(x.scale + y.scale, kDecMaxDigits) : op == '/' ? std::max(6, x.scale - y.scale) : std::max(x.scale, y.scale);
        r.k = V::Dec;
        bool ok;
        switch (op) {
        case '+': ok = DecAdd(x, y, scale, r.d); break;
        // Subtraction adds the negated coefficient; negating a value below 10^38 cannot overflow.
        case '-': ok = DecAdd(x, Dec{-y.c, y.scale}, scale, r.d); break;
        case '*': ok = DecMul(x, y, scale, r.d); break;
        default:
            if (y.c == 0) throw ESqlError(QStringLiteral("Divide by zero error encountered."));
            ok = DecDiv(x, y, scale, r.d);
        }
        if (!ok) numericOverflow();
        return r;
    }
    int64_t x = ToInt64(a, TSqlDataType::BigInt), y = ToInt64(b, TSqlDataType::BigInt);
    r.k = V::Int;
    bool ovf = false;
    switch (op) {
    case '+': ovf = __builtin_add_overflow(x, y, &r.i); break;
    case '-': ovf = __builtin_sub_overflow(x, y, &r.i); break;
    case '*': ovf = __builtin_mul_overflow(x, y, &r.i); break;
    default:
        if (y == 0) throw ESqlError(QStringLiteral("Divide by zero error encountered."));
        // INT64_MIN / -1 is the only quotient outside the 64-bit range.
        ovf = x == INT64_MIN && y == -1;
        if (!ovf) r.i = x / y;
    }
    if (ovf) throw ESqlError(QStringLiteral("Arithmetic overflow error converting expression to data type bigint."), 8115);
    return r;
}

// With a third argument, the places of the result's type.
template <char Op>
static void fnArith(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    guarded(ctx, [&] {
        // A third argument is clamped to 0..38 places; without one, arith derives the places.
        SetResult(ctx, arith(Op, ValueOf(a[0]), ValueOf(a[1]), argc > 2 ? std::clamp(sqlite3_value_int(a[2]), 0, kDecMaxDigits) : -1));
    });
}

// Integer results keep their type's range: SQLite computes in 64 bits (and turns an
// overflow of those into a float), the server raises an overflow error. The second argument
// names the type: 0 int, 1 bigint, 2 smallint, 3 tinyint.
static void fnCheckInt(sqlite3_context* ctx, int, sqlite3_value** a)
{
    struct Range { const char* message; int64_t lo, hi; };
    static const Range ranges[] = {
        {"Arithmetic overflow error converting expression to data type int.", INT32_MIN, INT32_MAX},
        {"Arithmetic overflow error converting expression to data type bigint.", INT64_MIN, INT64_MAX},
        {"Arithmetic overflow error converting expression to data type smallint.", -32768, 32767},
        {"Arithmetic overflow error converting expression to data type tinyint.", 0, 255}};
    // A float arriving here means SQLite left 64-bit integers, so it counts as an overflow for
    // every type, bigint included.
    const int type = sqlite3_value_type(a[0]);
    // Type numbers outside 0..3 are clamped onto the table.
    const Range& r = ranges[std::clamp(sqlite3_value_int(a[1]), 0, 3)];
    if (type == SQLITE_FLOAT || (type == SQLITE_INTEGER && (sqlite3_value_int64(a[0]) > r.hi || sqlite3_value_int64(a[0]) < r.lo))) {
        sqlite3_result_error(ctx, r.message, -1);
        return;
    }
    // Values in range, text included, pass unchanged with their storage class.
    sqlite3_result_value(ctx, a[0]);
}

// OFFSET n ROWS and FETCH NEXT m ROWS as LIMIT takes them, checked as the server does
static void fnOffset(sqlite3_context* ctx, int, sqlite3_value** a)
{
    guarded(ctx, [&] {
        const int64_t n = ToInt64(ValueOf(a[0]), TSqlDataType::BigInt);
        // A negative offset raises the server's error; zero is allowed.
        if (sqlite3_value_type(a[0]) == SQLITE_NULL || n < 0)
            throw ESqlError(QStringLiteral("The offset specified in a OFFSET clause may not be negative."), 10742);
        sqlite3_result_int64(ctx, n);
    });
}

static void fnFetch(sqlite3_context* ctx, int, sqlite3_value** a)
{
    guarded(ctx, [&] {
        const int64_t n = ToInt64(ValueOf(a[0]), TSqlDataType::BigInt);
        // Unlike OFFSET, zero rows are refused.
        if (sqlite3_value_type(a[0]) == SQLITE_NULL || n <= 0)
            throw ESqlError(QStringLiteral("The number of rows provided for a FETCH clause must be greater then zero."), 10744);
        sqlite3_result_int64(ctx, n);
    });
}

static void fnMod(sqlite3_context* ctx, int, sqlite3_value** a)
{
    guarded(ctx, [&] {
        V x = ValueOf(a[0]), y = ValueOf(a[1]);
        if (x.k == V::Null || y.k == V::Null) { sqlite3_result_null(ctx); return; }
        // Floats are refused whatever the other operand is.
        if (x.k == V::Real || y.k == V::Real)
            throw ESqlError(QStringLiteral("The data types float and int are incompatible in the modulo operator."));
        V r;
        if (x.k == V::Dec || y.k == V::Dec) {
            // Decimal remainders keep the dividend's sign at the larger scale, as DecMod computes
            // them.
            const Dec dx = ToDec(x), dy = ToDec(y);
            if (dy.c == 0) throw ESqlError(QStringLiteral("Divide by zero error encountered."));
            r.k = V::Dec;
            if (!DecMod(dx, dy, r.d)) numericOverflow();
        } else {
            int64_t ix = ToInt64(x, TSqlDataType::BigInt), iy = ToInt64(y, TSqlDataType::BigInt);
            if (iy == 0) throw ESqlError(QStringLiteral("Divide by zero error encountered."));
            r.k = V::Int;
            // A divisor of -1 always leaves 0, and INT64_MIN % -1 is undefined in C++.
            r.i = iy == -1 ? 0 : ix % iy;
        }
        SetResult(ctx, r);
    });
}

// A decimal result that must fit its type's precision (ROUND keeps the argument's type).
static void fnFit(sqlite3_context* ctx, int, sqlite3_value** a)
{
    guarded(ctx, [&] {
        V v = ValueOf(a[0]);
        // The arguments are the value, then precision and scale. Non-decimal values pass without a
        // check.
        if (v.k == V::Dec && !DecFits(v.d, sqlite3_value_int(a[1]), sqlite3_value_int(a[2])))
            numericOverflow();
        sqlite3_result_value(ctx, a[0]);
    });
}

// An exact number as text with the places of its type (the stored form keeps none).
static void fnDecText(sqlite3_context* ctx, int, sqlite3_value** a)
{
    // Example: 1.5 read back from a numeric(10,2) column prints '1.50' when the second argument is
    // 2. A value that cannot take the places prints at its own scale, and non-decimals pass
    // through.
    V v = ValueOf(a[0]);
    if (v.k != V::Dec) { sqlite3_result_value(ctx, a[0]); return; }
    Dec shown;
    if (DecRescale(v.d, sqlite3_value_int(a[1]), shown)) v.d = shown;
    QByteArray u = DecToText(v.d).toUtf8();
    sqlite3_result_text(ctx, u.constData(), u.size(), SQLITE_TRANSIENT);
}

// A stored decimal in the present form (catalogs of earlier builds hold another).
static void fnDecForm(sqlite3_context* ctx, int, sqlite3_value** a)
{
    // Rewrites a decimal blob of any tag through DecToBytes; everything else is returned as it is.
    const V v = ValueOf(a[0]);
    if (v.k == V::Dec) SetResult(ctx, v);
    else sqlite3_result_value(ctx, a[0]);
}

// A scalar subquery: one value, NULL for none, the server's error 512 for more.
struct OneState {
    // Copy of the first value, owned here and freed in oneFinal.
    sqlite3_value* v;
    // Rows seen. SQLite zero-fills aggregate memory on first use, so both fields start empty.
    int64_t n;
};

static const char* kSubqueryRows = "Subquery returned more than 1 value. This is not permitted when the subquery follows "
                                   "=, !=, <, <= , >, >= or when the subquery is used as an expression.";

// Keeps the first row's value and raises the error on the second; later rows only count.
static void oneStep(sqlite3_context* ctx, int, sqlite3_value** a)
{
    OneState* s = static_cast<OneState*>(sqlite3_aggregate_context(ctx, sizeof(OneState)));
    if (!s) return;
    if (++s->n == 1) s->v = sqlite3_value_dup(a[0]);
    else if (s->n == 2) sqlite3_result_error(ctx, kSubqueryRows, -1);
}

static void oneFinal(sqlite3_context* ctx)
{
    OneState* s = static_cast<OneState*>(sqlite3_aggregate_context(ctx, 0));
    // No rows means no aggregate memory was allocated, so the result is NULL.
    if (!s) { sqlite3_result_null(ctx); return; }
    if (s->n > 1) sqlite3_result_error(ctx, kSubqueryRows, -1);
    else if (s->v) sqlite3_result_value(ctx, s->v);
    else sqlite3_result_null(ctx);
    // sqlite3_value_free accepts NULL; clearing the pointer leaves no freed value in the state.
    sqlite3_value_free(s->v);
    s->v = nullptr;
}

// ---- aggregates

struct SumState {
    // Set by the first non-NULL value; without it the sum is NULL.
    bool any;
    int kind;    // 0 int, 1 real, 2 decimal
    // Running integer sum while kind is 0; it seeds the other kinds on promotion.
    int64_t i;
    // Running floating sum once any real value has arrived.
    double r;
    unsigned char dbuf[16];   // i128, unaligned: SQLite's aggregate memory is only 8-byte aligned
    // Count of non-NULL values, the divisor tsql_avg uses.
    int64_t count;
    // Places of the decimal sum held in dbuf.
    int scale;
    // Set when a step raised an error, so later steps and the final function add nothing.
    bool failed;
};

// memcpy moves the i128 through the byte buffer, so no aligned 16-byte access happens.
static i128 getD(const SumState* s) { i128 v; memcpy(&v, s->dbuf, sizeof v); return v; }
static void setD(SumState* s, i128 v) { memcpy(s->dbuf, &v, sizeof v); }

// Adds one value and promotes the running kind. Integers become decimal on the first decimal, and
// any kind becomes real on the first real; it never goes back. Text and binary values raise an
// error.
static void sumStep(sqlite3_context* ctx, int, sqlite3_value** a)
{
    SumState* s = static_cast<SumState*>(sqlite3_aggregate_context(ctx, sizeof(SumState)));
    if (!s || s->failed) return;
    guarded(ctx, [&] {
        V v = ValueOf(a[0]);
        if (v.k == V::Null) return;
        if (v.k == V::Text || v.k == V::Blob) {
            s->failed = true;
            throw ESqlError(QStringLiteral("Operand data type varchar is invalid for sum operator."));
        }
        s->any = true;
        ++s->count;
        if (v.k == V::Real && s->kind != 1) {
            // The sum so far converts to double once; later values add in floating point.
            s->r = s->kind == 0 ? double(s->i) : DecToDouble(Dec{getD(s), s->scale});
            s->kind = 1;
        }
        // The integer sum so far becomes a decimal with 0 places.
        if (v.k == V::Dec && s->kind == 0) { setD(s, s->i); s->kind = 2; }
        switch (s->kind) {
        case 0:
            if (__builtin_add_overflow(s->i, v.i, &s->i)) {
                s->failed = true;
                throw ESqlError(QStringLiteral("Arithmetic overflow error converting expression to data type bigint."));
            }
            break;
        case 1: s->r += ToReal(v); break;
        default: {
            const Dec d = ToDec(v);
            i128 sum = getD(s);
            // Fast path: same places and a sum still within 38 digits, added in i128 without
            // DecAdd.
            if (d.scale == s->scale && !__builtin_add_overflow(sum, d.c, &sum) && sum < Pow10(kDecMaxDigits) && sum > -Pow10(kDecMaxDigits)) {
                setD(s, sum);
                break;
            }
            Dec total;
            // Otherwise DecAdd aligns places, so the scale grows to the widest one seen: 1.5 then
            // 0.25 makes the sum 1.75 at 2 places.
            if (!DecAdd(Dec{getD(s), s->scale}, d, std::max(s->scale, d.scale), total)) {
                s->failed = true;
                numericOverflow();
            }
            setD(s, total.c);
            s->scale = total.scale;
        }
        }
    });
}

// Builds the result from the kind reached. It is NULL when no row, or no non-NULL value, came.
static V sumValue(const SumState* s)
{
    V r;
    if (!s || !s->any) return r;
    if (s->kind == 0) { r.k = V::Int; r.i = s->i; }
    else if (s->kind == 1) { r.k = V::Real; r.r = s->r; }
    else { r.k = V::Dec; r.d.c = getD(s); r.d.scale = s->scale; }
    return r;
}

static void sumFinal(sqlite3_context* ctx)
{
    SumState* s = static_cast<SumState*>(sqlite3_aggregate_context(ctx, 0));
    if (s && s->failed) return;
    SetResult(ctx, sumValue(s));
}

// Divides the sum by the count through arith. An integer average truncates toward zero (7 / 2 is
// 3), a decimal one takes at least 6 places, and a real one is plain division.
static void avgFinal(sqlite3_context* ctx)
{
    SumState* s = static_cast<SumState*>(sqlite3_aggregate_context(ctx, 0));
    if (s && s->failed) return;
    V sum = sumValue(s);
    if (sum.k == V::Null) { sqlite3_result_null(ctx); return; }
    V n; n.k = V::Int; n.i = s->count;
    guarded(ctx, [&] { SetResult(ctx, arith('/', sum, n)); });
}

// ---- strings

static QString textArg(sqlite3_value* v) { return ToText(ValueOf(v)); }
static bool isNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }
// A text result handed over with its length is kept without a terminating NUL, and SQLite
// then copies it once more whenever the text is asked for (by the next function, by the
// reader of the row). Handed over as NUL-terminated, it is kept terminated.
static void resultBytes(sqlite3_context* ctx, const char* p, int n)
{
    // A text already NUL-terminated, with no inner NUL, is passed with length -1 as it is, and an
    // empty text as the literal ''. p[n] must be readable, as it is for text from SQLite values
    // and for QByteArray data.
    if (n == 0 || (p[n] == 0 && !std::memchr(p, 0, size_t(n)))) {
        sqlite3_result_text(ctx, n == 0 ? "" : p, -1, SQLITE_TRANSIENT);
        return;
    }
    char buf[128];
    // Short texts are copied to a local buffer to gain the terminator. Longer ones, or ones with
    // an inner NUL, go with their length.
    if (n < int(sizeof buf) && !std::memchr(p, 0, size_t(n))) {
        std::memcpy(buf, p, size_t(n));
        buf[n] = 0;
        sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
        return;
    }
    sqlite3_result_text(ctx, p, n, SQLITE_TRANSIENT);
}

static void resultText(sqlite3_context* ctx, const QString& s)
{
    const QByteArray u = s.toUtf8();
    resultBytes(ctx, u.constData(), int(u.size()));   // a QByteArray ends in a NUL
}

// Only spaces are removed, not tabs or other whitespace.
static QString rtrimBlanks(QString s)
{
    while (s.endsWith(u' ')) s.chop(1);
    return s;
}

// Eight bytes at a time: the high bit of any byte marks a character past ASCII.
static bool allAscii(const char* p, int n)
{
    uint64_t any = 0;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        any |= w;
    }
    for (; i < n; ++i) any |= static_cast<unsigned char>(p[i]);
    return (any & 0x8080808080808080ull) == 0;
}

// The bytes of a text argument in which every byte is ASCII: positions of characters are
// then positions of bytes, and the functions below answer without decoding it into a QString.
static bool asciiArg(sqlite3_value* v, const char*& p, int& n)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT) return false;
    p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    n = sqlite3_value_bytes(v);
    return p && allAscii(p, n);
}

// The bytes of a text argument, whatever they hold. An ASCII byte is never part of a longer
// character, so a run of ASCII bytes at the start or the end of the text is as many
// characters there: RIGHT and LEFT look at the bytes they take, SUBSTRING at those up to
// where it stops.
static bool textBytes(sqlite3_value* v, const char*& p, int& n)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT) return false;
    p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    n = sqlite3_value_bytes(v);
    return p != nullptr;
}

// An integer argument stored as one and small enough that no arithmetic on it overflows.
static bool smallIntArg(sqlite3_value* v, int64_t& x)
{
    // Only values stored as integers qualify, so the fast paths below never see a text or real
    // argument.
    if (sqlite3_value_type(v) != SQLITE_INTEGER) return false;
    x = sqlite3_value_int64(v);
    return x >= INT32_MIN && x <= INT32_MAX;
}

static void fnLen(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (isNull(a[0])) { sqlite3_result_null(ctx); return; }
    const char* p;
    int n;
    // LEN counts characters without trailing spaces. For all-ASCII text the byte count is the
    // answer; other text is decoded, and its UTF-16 units are counted.
    if (asciiArg(a[0], p, n)) {
        while (n > 0 && p[n - 1] == ' ') --n;
        sqlite3_result_int(ctx, n);
        return;
    }
    sqlite3_result_int(ctx, rtrimBlanks(textArg(a[0])).size());
}

static void fnSubstring(sqlite3_context* ctx, int, sqlite3_value** a)
{
    const char* p;
    int n;
    int64_t start, len;
    // Fast path for text with integer start and length. Positions are 1-based, run from max(start,
    // 1) up to start + len, and stop at the text's end. SUBSTRING('abcdef', 2, 3) gives from 2 and
    // to 5, 'bcd'; SUBSTRING('abc', 0, 2) gives only 'a'.
    if (textBytes(a[0], p, n) && smallIntArg(a[1], start) && smallIntArg(a[2], len) && len >= 0) {
        const int64_t from = std::max<int64_t>(start, 1), to = std::min<int64_t>(start + len, int64_t(n) + 1);
        // When every byte up to the slice's end is ASCII, byte and character positions agree. An
        // empty slice needs no check.
        if (to <= from || allAscii(p, int(to - 1))) {
            resultBytes(ctx, to > from ? p + (from - 1) : p, to > from ? int(to - from) : 0);
            return;
        }
    }
    guarded(ctx, [&] {
        // The general path takes any argument kinds: NULL yields NULL, and a negative length
        // raises the server's error.
        if (isNull(a[0]) || isNull(a[1]) || isNull(a[2])) { sqlite3_result_null(ctx); return; }
        QString s = textArg(a[0]);
        int64_t start = ToInt64(ValueOf(a[1]), TSqlDataType::Int), len = ToInt64(ValueOf(a[2]), TSqlDataType::Int);
        if (len < 0) throw ESqlError(QStringLiteral("Invalid length parameter passed to the substring function."));
        // Here positions count UTF-16 units of the decoded text.
        int64_t from = std::max<int64_t>(start, 1), to = std::min<int64_t>(start + len, int64_t(s.size()) + 1);
        resultText(ctx, to > from ? s.mid(int(from - 1), int(to - from)) : QString());
    });
}

static void fnLeftRight(sqlite3_context* ctx, sqlite3_value** a, bool right)
{
    const char* p;
    int n;
    int64_t count;
    // Fast path: k = min(count, bytes) bytes from the chosen end. If they are all ASCII, they are
    // exactly the first or last k characters and are returned as they stand.
    if (textBytes(a[0], p, n) && smallIntArg(a[1], count) && count >= 0) {
        const int k = int(std::min<int64_t>(count, n));
        const char* from = right ? p + (n - k) : p;
        if (allAscii(from, k)) {
            resultBytes(ctx, from, k);
            return;
        }
    }
    guarded(ctx, [&] {
        if (isNull(a[0]) || isNull(a[1])) { sqlite3_result_null(ctx); return; }
        QString s = textArg(a[0]);
        int64_t n = ToInt64(ValueOf(a[1]), TSqlDataType::Int);
        // A negative count raises an error naming the function.
        if (n < 0) throw ESqlError(QStringLiteral("Invalid length parameter passed to the %1 function.").arg(right ? QStringLiteral("right") : QStringLiteral("left")));
        resultText(ctx, right ? s.right(int(std::min<int64_t>(n, s.size()))) : s.left(int(std::min<int64_t>(n, s.size()))));
    });
}
static void fnLeft(sqlite3_context* ctx, int, sqlite3_value** a) { fnLeftRight(ctx, a, false); }
static void fnRight(sqlite3_context* ctx, int, sqlite3_value** a) { fnLeftRight(ctx, a, true); }

// Text as the pattern matcher reads it: UTF-16 of a QString, or ASCII bytes as they are.
template <class C>
struct TextView {
    const C* d = nullptr;
    int n = 0;
    int size() const { return n; }
    C operator[](int i) const { return d[i]; }
    int indexOf(C c, int from) const
    {
        for (int i = from; i < n; ++i)
            if (d[i] == c) return i;
        return -1;
    }
};
static TextView<char16_t> viewOf(const QString& s) { return {reinterpret_cast<const char16_t*>(s.constData()), int(s.size())}; }
// The UTF-16 overload folds through Qt per unit. The char overload folds ASCII letters only, which
// is all a char view holds.
static inline char16_t upperOf(char16_t c) { return QChar(c).toUpper().unicode(); }
static inline char upperOf(char c) { return c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c; }

// LIKE patterns: % _ [abc] [a-z] [^...]; letters compared without case.
template <class C>
static bool matchHere(const TextView<C>& p, int pi, const TextView<C>& s, int si, bool anchorEnd, int* endOut, int esc = -1)
{
    // Matches the pattern from pi against the text from si. anchorEnd demands the text be used up
    // when the pattern is, and endOut, when given, receives where the match stopped. Letters
    // compare through upperOf, class ranges compare folded codes, and a '[' with no later ']' is
    // an ordinary character.
    while (pi < p.size()) {
        const C c = p[pi];
        if (esc >= 0 && int(c) == esc) {
            // the escape character takes the next one literally; at the pattern's end nothing matches
            if (pi + 1 >= p.size() || si >= s.size() || upperOf(p[pi + 1]) != upperOf(s[si])) return false;
            pi += 2;
            ++si;
            continue;
        }
        if (c == C('%')) {
            while (pi < p.size() && p[pi] == C('%')) ++pi;
            // A run of % at the pattern's end matches the rest of the text.
            if (pi == p.size()) { if (endOut) *endOut = s.size(); return true; }
            // Tries every split point recursively, the empty rest included.
            for (int k = si; k <= s.size(); ++k)
                if (matchHere(p, pi, s, k, anchorEnd, endOut, esc)) return true;
            return false;
        }
        if (si >= s.size()) return false;
        if (c == C('_')) { ++pi; ++si; continue; }
        if (c == C('[')) {
            const int close = p.indexOf(C(']'), pi + 1);
            if (close > pi) {
                int from = pi + 1;
                const int to = close;
                const bool neg = from < to && p[from] == C('^');
                if (neg) ++from;
                const C x = upperOf(s[si]);
                bool in = false;
                for (int k = from; k < to; ++k) {
                    // A range needs a character on both sides of '-', so in [a-] the '-' is
                    // literal.
                    if (k + 2 < to && p[k + 1] == C('-')) {
                        if (x >= upperOf(p[k]) && x <= upperOf(p[k + 2])) in = true;
                        k += 2;
                    } else if (upperOf(p[k]) == x) in = true;
                }
                // in equal to neg means a plain class missed or a negated class hit.
                if (in == neg) return false;
                pi = close + 1;
                ++si;
                continue;
            }
        }
        if (upperOf(c) != upperOf(s[si])) return false;
        ++pi;
        ++si;
    }
    if (anchorEnd && si != s.size()) return false;
    if (endOut) *endOut = si;
    return true;
}

// tsql_like(pattern, text[, escape])
static void fnLike(sqlite3_context* ctx, int n, sqlite3_value** a)
{
    guarded(ctx, [&] {
        // The pattern comes first and the text second; a NULL in any argument gives NULL. An
        // escape must be exactly one character.
        if (isNull(a[0]) || isNull(a[1]) || (n > 2 && isNull(a[2]))) { sqlite3_result_null(ctx); return; }
        int esc = -1;
        if (n > 2) {
            const QString e = textArg(a[2]);
            if (e.size() != 1)
                throw ESqlError(QStringLiteral("The invalid escape character \"%1\" was specified in a LIKE predicate.").arg(e), 506);
            esc = e.at(0).unicode();
        }
        QString p = textArg(a[0]), s = textArg(a[1]);
        // Trailing spaces of the text are ignored unless the pattern ends with one. 'abc  ' LIKE
        // 'abc' is true; 'abc' LIKE 'abc ' is false.
        if (!p.endsWith(u' ')) s = rtrimBlanks(s);
        sqlite3_result_int(ctx, matchHere(viewOf(p), 0, viewOf(s), 0, true, nullptr, esc) ? 1 : 0);
    });
}

// Gives the 1-based position of the first match. Without a leading %, only the text's start is
// tried; without a trailing %, the match must reach the text's end. Example: '%b%' in 'abc' fails
// at 0, matches at 1 and returns 2.
template <class C>
static int patindexOf(const TextView<C>& p, const TextView<C>& s)
{
    const bool lead = p.size() > 0 && p[0] == C('%');
    TextView<C> inner = p;
    while (inner.n > 0 && inner[0] == C('%')) {
        ++inner.d;
        --inner.n;
    }
    const bool trail = inner.n > 0 && inner[inner.n - 1] == C('%');
    for (int i = 0; i <= (lead ? s.size() : 0); ++i) {
        if (matchHere(inner, 0, s, i, !trail, nullptr)) {
            if (inner.size() == 0 && i >= s.size() && s.size() != 0) break;
            return inner.size() == 0 ? (s.size() == 0 ? 0 : 1) : i + 1;
        }
    }
    return 0;
}

// An ASCII pattern read once per statement (kept as the pattern argument's auxiliary data).
// A pattern that is one character, _ or one [class] between leading and trailing % answers
// with the first character it accepts; the table of those is drawn from the matcher itself.
struct PatternPlan {
    std::string bytes;   // the pattern read, to tell a kept plan from one of another pattern
    // Set for a pattern whose core, between leading and trailing %, is one character, _, or one
    // [class].
    bool single = false;
    // For each ASCII code, whether the core accepts that one character.
    bool accepts[128] = {};

    // Example: '%[0-9]%' trims to the core '[0-9]', a whole class, so single is set and accepts is
    // true for '0' to '9'. Patterns such as 'a%' or '%ab%' leave single false and run the full
    // matcher.
    explicit PatternPlan(const char* p, int n) : bytes(p, size_t(n))
    {
        int from = 0, to = n;
        while (from < to && p[from] == '%') ++from;
        const bool lead = from > 0;
        while (to > from && p[to - 1] == '%') --to;
        const bool trail = to < n;
        const int core = to - from;
        single = lead && trail
                 && ((core == 1) || (core > 1 && p[from] == '[' && TextView<char>{p + from, core}.indexOf(']', 1) == core - 1));
        if (!single) return;
        const TextView<char> inner{p + from, n - from};
        for (int c = 0; c < 128; ++c) {
            const char ch = char(c);
            // The matcher reads the core with its trailing %, so a one-character text is accepted
            // exactly when the core accepts that character.
            accepts[c] = matchHere(inner, 0, TextView<char>{&ch, 1}, 0, false, nullptr);
        }
    }
    int indexIn(const char* s, int n) const
    {
        // Patterns that are not single run patindexOf on the stored bytes.
        if (!single) return patindexOf(TextView<char>{bytes.data(), int(bytes.size())}, TextView<char>{s, n});
        for (int i = 0; i < n; ++i)
            if (accepts[static_cast<unsigned char>(s[i])]) return i + 1;
        return 0;
    }
};

static void deletePlan(void* p) { delete static_cast<PatternPlan*>(p); }

static void fnPatindex(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) { sqlite3_result_null(ctx); return; }
    const char *sp;
    int sn;
    // ASCII text against an ASCII pattern uses a PatternPlan, kept as SQLite auxiliary data on
    // argument 0, so a constant pattern is analysed once per statement. A kept plan is reused only
    // when its bytes equal the current pattern. All other inputs run the UTF-16 matcher.
    if (sqlite3_value_type(a[0]) == SQLITE_TEXT && asciiArg(a[1], sp, sn)) {
        const char* pp = reinterpret_cast<const char*>(sqlite3_value_text(a[0]));
        const int pn = sqlite3_value_bytes(a[0]);
        auto* plan = static_cast<PatternPlan*>(sqlite3_get_auxdata(ctx, 0));
        const bool kept = plan && pp && int(plan->bytes.size()) == pn && std::memcmp(plan->bytes.data(), pp, size_t(pn)) == 0;
        if (kept) {
            sqlite3_result_int(ctx, plan->indexIn(sp, sn));
            return;
        }
        if (pp && allAscii(pp, pn)) {
            plan = new PatternPlan(pp, pn);
            // The answer is taken before the plan is handed over, because sqlite3_set_auxdata may
            // delete it at once.
            sqlite3_result_int(ctx, plan->indexIn(sp, sn));
            sqlite3_set_auxdata(ctx, 0, plan, deletePlan);   // owns the plan from here, or frees it
            return;
        }
    }
    QString p = textArg(a[0]), s = textArg(a[1]);
    sqlite3_result_int(ctx, patindexOf(viewOf(p), viewOf(s)));
}

// Case-insensitive search of the first argument in the second from a 1-based start; a start below
// 1, or NULL, counts as 1. The result is 0 when nothing is found or the search text is empty.
static void fnCharindex(sqlite3_context* ctx, int n, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) { sqlite3_result_null(ctx); return; }
    QString f = textArg(a[0]), s = textArg(a[1]);
    int start = n > 2 && !isNull(a[2]) ? std::max(1, sqlite3_value_int(a[2])) : 1;
    if (f.isEmpty()) { sqlite3_result_int(ctx, 0); return; }
    int k = s.indexOf(f, start - 1, Qt::CaseInsensitive);
    sqlite3_result_int(ctx, k + 1);
}

static void fnUpper(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (isNull(a[0])) { sqlite3_result_null(ctx); return; }
    QString s = textArg(a[0]);
    // Case mapping per UTF-16 unit through QChar, so a mapping that would change the text's length
    // is not applied.
    for (QChar& c : s) c = c.toUpper();
    resultText(ctx, s);
}

static void fnLower(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (isNull(a[0])) { sqlite3_result_null(ctx); return; }
    QString s = textArg(a[0]);
    for (QChar& c : s) c = c.toLower();
    resultText(ctx, s);
}

static void fnLtrim(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (isNull(a[0])) { sqlite3_result_null(ctx); return; }
    QString s = textArg(a[0]);
    int i = 0;
    while (i < s.size() && s[i] == u' ') ++i;
    resultText(ctx, s.mid(i));
}

static void fnRtrim(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (isNull(a[0])) { sqlite3_result_null(ctx); return; }
    resultText(ctx, rtrimBlanks(textArg(a[0])));
}

static void fnReplace(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1]) || isNull(a[2])) { sqlite3_result_null(ctx); return; }
    QString s = textArg(a[0]), f = textArg(a[1]), r = textArg(a[2]);
    // Case-insensitive, as the TSQL collation compares; an empty search text leaves the text
    // unchanged.
    if (!f.isEmpty()) s.replace(f, r, Qt::CaseInsensitive);
    resultText(ctx, s);
}

// The third argument, when not 0, is where the result stops (8,000 bytes of varchar, 4,000
// characters of nvarchar: the server's limit unless the text is of a max type).
static void fnReplicate(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) { sqlite3_result_null(ctx); return; }
    // A negative count gives NULL. With a cap, times is limited before repeating. Example: 'ab'
    // 10000 times under a cap of 8000 repeats 4001 times, 8002 characters, then cuts to 8000.
    const int64_t n = sqlite3_value_int64(a[1]);
    if (n < 0) { sqlite3_result_null(ctx); return; }
    const QString s = textArg(a[0]);
    const int64_t cap = argc > 2 ? sqlite3_value_int64(a[2]) : 0;
    const int64_t times = cap > 0 && !s.isEmpty() ? std::min<int64_t>(n, cap / s.size() + 1) : n;
    QString r = s.repeated(qsizetype(times));
    if (cap > 0 && r.size() > cap) r.truncate(qsizetype(cap));
    resultText(ctx, r);
}

// 1 when the text converts to any number type: int, numeric, float (with an e or d
// exponent) or money (a currency sign, a sign either side of it, thousands commas), so
// that '$', '+', '.' and ',' count too
static bool isNumericText(const QString& text)
{
    static const QRegularExpression money(QStringLiteral(
        "^\\s*[+-]?\\s*[$\\x{00A2}-\\x{00A5}\\x{20A0}-\\x{20CF}\\x{FE69}\\x{FF04}\\x{FFE0}\\x{FFE1}\\x{FFE5}\\x{FFE6}]?\\s*[+-]?[0-9,]*(\\.[0-9]*)?\\s*$"));
    static const QRegularExpression real(QStringLiteral("^\\s*[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eEdD][+-]?[0-9]+)?\\s*$"));
    // Blank text is not numeric, although the money pattern alone would accept it.
    if (text.trimmed().isEmpty()) return false;
    return money.match(text).hasMatch() || real.match(text).hasMatch();
}

static void fnIsnumeric(sqlite3_context* ctx, int, sqlite3_value** a)
{
    // NULL gives 0 and every non-text value gives 1, blobs included; text is matched against the
    // two patterns.
    V v = ValueOf(a[0]);
    if (v.k == V::Null) { sqlite3_result_int(ctx, 0); return; }
    if (v.k != V::Text) { sqlite3_result_int(ctx, 1); return; }
    sqlite3_result_int(ctx, isNumericText(v.s) ? 1 : 0);
}

static void fnAbs(sqlite3_context* ctx, int, sqlite3_value** a)
{
    guarded(ctx, [&] {
        V v = ValueOf(a[0]);
        // INT64_MIN has no positive counterpart in 64 bits. Text is converted to float, while
        // binary raises the conversion error.
        if (v.k == V::Int && v.i == INT64_MIN)
            throw ESqlError(QStringLiteral("Arithmetic overflow error converting expression to data type bigint."), 8115);
        if (v.k == V::Int) v.i = v.i < 0 ? -v.i : v.i;
        else if (v.k == V::Real) v.r = std::fabs(v.r);
        else if (v.k == V::Dec) v.d.c = v.d.c < 0 ? -v.d.c : v.d.c;
        else if (v.k != V::Null) { v.r = std::fabs(ToReal(v)); v.k = V::Real; }
        SetResult(ctx, v);
    });
}

static void fnRound(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    guarded(ctx, [&] {
        V v = ValueOf(a[0]);
        int n = sqlite3_value_int(a[1]);
        const bool cut = argc > 2 && sqlite3_value_type(a[2]) != SQLITE_NULL && sqlite3_value_int(a[2]) != 0;   // ROUND(x, n, 1) truncates
        // Rounds x to a multiple of f, half away from zero unless cut. ROUND(1250, -2) gives q 12
        // and remainder 50, and 100 >= 100 makes it 1300.
        auto toStep = [&](i128 x, i128 f) {
            i128 q = x / f, r = x % f;
            if (!cut && (r < 0 ? -r : r) * 2 >= f) q += x < 0 ? -1 : 1;
            return q * f;
        };
        // Text is rounded as a decimal, so the result is a decimal too.
        if (v.k == V::Text) {
            v.d = ToDec(v);
            v.k = V::Dec;
        }
        if (v.k == V::Dec) {
            // past 38 digits every value rounds to zero; a carry past 38 digits is caught by tsql_fit
            if (n < v.d.scale) v.d.c = v.d.scale - n > kDecMaxDigits ? 0 : toStep(v.d.c, Pow10(v.d.scale - n));
        } else if (v.k == V::Real) {
            double f = std::pow(10.0, n);
            v.r = cut ? std::trunc(v.r * f) / f : std::round(v.r * f) / f;
        } else if (v.k == V::Int && n < 0) {
            if (n < -18) v.i = 0;
            else v.i = int64_t(toStep(v.i, Pow10(-n)));
        }
        SetResult(ctx, v);
    });
}

// ---- dates

static double dateArg(sqlite3_context* ctx, sqlite3_value* v) { return ToDate(ValueOf(v), sessionDateFormat(ctx)); }

// one value per statement, as the server evaluates it once, on datetime's ticks
static void fnGetdate(sqlite3_context* ctx, int, sqlite3_value**)
{
    // The moment comes from the host, so every call within one statement sees the same value. It
    // is rounded onto datetime's ticks and returned as canonical text.
    resultText(ctx, DateToCanon(RoundToDateTimeTicks(static_cast<FunctionHost*>(sqlite3_user_data(ctx))->StatementTime())));
}

// Session values are read from the host at call time, which is why these are registered as not
// deterministic.
static void fnRowcount(sqlite3_context* ctx, int, sqlite3_value**)
{
    sqlite3_result_int64(ctx, static_cast<FunctionHost*>(sqlite3_user_data(ctx))->RowCount());
}

static void fnError(sqlite3_context* ctx, int, sqlite3_value**)
{
    sqlite3_result_int(ctx, static_cast<FunctionHost*>(sqlite3_user_data(ctx))->LastError());
}

static void fnTrancount(sqlite3_context* ctx, int, sqlite3_value**)
{
    sqlite3_result_int(ctx, static_cast<FunctionHost*>(sqlite3_user_data(ctx))->TranCount());
}


template <bool Scope>
static void fnIdentity(sqlite3_context* ctx, int, sqlite3_value**)
{
    const auto* host = static_cast<FunctionHost*>(sqlite3_user_data(ctx));
    int64_t v = 0;
    // Scope picks the scope identity over the last identity; a host without a value gives NULL.
    if (Scope ? host->ScopeIdentity(v) : host->LastIdentity(v))
        sqlite3_result_int64(ctx, v);
    else
        sqlite3_result_null(ctx);
}

// Adds whole months through year * 12 + month and clamps the day to the target month's length,
// keeping the time. January 31 plus one month is February 28, or 29 in a leap year. Years outside
// 1..9999 raise the overflow error.
static double addMonths(double dt, int64_t months)
{
    double day = std::floor(dt);
    double frac = dt - day;
    int y, m, d;
    CivilFromDays(int64_t(day), y, m, d);
    int64_t total = int64_t(y) * 12 + (m - 1) + months;
    y = int(total / 12);
    m = int(total % 12) + 1;
    static const int dim[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int maxd = dim[m - 1] + (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0) ? 1 : 0);
    if (y < 1 || y > 9999) throw ESqlError(QStringLiteral("Adding a value to a 'datetime' column caused an overflow."));
    return double(DaysFromCivil(y, m, std::min(d, maxd))) + frac;
}

// A fourth argument names the result's type, whose range the result must keep.
static void fnDateadd(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (isNull(a[1]) || isNull(a[2])) { sqlite3_result_null(ctx); return; }
        QString part = textArg(a[0]);
        int64_t n = ToInt64(ValueOf(a[1]), TSqlDataType::Int);
        double dt = dateArg(ctx, a[2]);
        // Part names match only in lower case. day, dayofyear and weekday all add days, and the
        // time parts add fractions of a day.
        if (part == QLatin1String("year")) dt = addMonths(dt, n * 12);
        else if (part == QLatin1String("quarter")) dt = addMonths(dt, n * 3);
        else if (part == QLatin1String("month")) dt = addMonths(dt, n);
        else if (part == QLatin1String("day") || part == QLatin1String("dayofyear") || part == QLatin1String("weekday")) dt += double(n);
        else if (part == QLatin1String("week")) dt += 7.0 * double(n);
        else if (part == QLatin1String("hour")) dt += double(n) / 24.0;
        else if (part == QLatin1String("minute")) dt += double(n) / 1440.0;
        else if (part == QLatin1String("second")) dt += double(n) / 86400.0;
        else if (part == QLatin1String("millisecond")) dt += double(n) / 86400000.0;
        else throw ESqlError(QStringLiteral("'%1' is not a recognized dateadd option.").arg(part));
        // Without a fourth argument the type is Unknown and inDateRange accepts any result.
        // SplitDate inside DateToCanon still refuses years outside 1..9999.
        const TSqlDataType type = argc > 3 ? TSqlDataType(sqlite3_value_int(a[3])) : TSqlDataType::Unknown;
        if (!inDateRange(type, dt))
            throw ESqlError(QStringLiteral("Adding a value to a '%1' column caused an overflow.")
                                .arg(type == TSqlDataType::SmallDateTime ? QStringLiteral("smalldatetime") : QStringLiteral("datetime")), 517);
        resultText(ctx, DateToCanon(dt));
    });
}

// Counts boundaries crossed, not elapsed time, so 2023-12-31 to 2024-01-01 is one year and one
// month. Weeks step at each Sunday: day 1 of this count, 1899-12-31, is a Sunday, and (day + 6) /
// 7 rises there.
static void fnDatediff(sqlite3_context* ctx, int, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (isNull(a[1]) || isNull(a[2])) { sqlite3_result_null(ctx); return; }
        QString part = textArg(a[0]);
        double x = dateArg(ctx, a[1]), y = dateArg(ctx, a[2]);
        int y1, m1, d1, y2, m2, d2;
        CivilFromDays(int64_t(std::floor(x)), y1, m1, d1);
        CivilFromDays(int64_t(std::floor(y)), y2, m2, d2);
        int64_t r;
        if (part == QLatin1String("year")) r = y2 - y1;
        else if (part == QLatin1String("quarter")) r = (y2 * 4 + (m2 - 1) / 3) - (y1 * 4 + (m1 - 1) / 3);
        else if (part == QLatin1String("month")) r = (y2 * 12 + m2) - (y1 * 12 + m1);
        else if (part == QLatin1String("day")) r = int64_t(std::floor(y)) - int64_t(std::floor(x));
        else if (part == QLatin1String("week")) r = (int64_t(std::floor(y)) + 6) / 7 - (int64_t(std::floor(x)) + 6) / 7;
        else if (part == QLatin1String("hour")) r = int64_t(std::floor(y * 24 + 1e-9)) - int64_t(std::floor(x * 24 + 1e-9));
        else if (part == QLatin1String("minute")) r = int64_t(std::floor(y * 1440 + 1e-9)) - int64_t(std::floor(x * 1440 + 1e-9));
        else if (part == QLatin1String("second") || part == QLatin1String("millisecond")) {
            // boundaries crossed, counted on whole milliseconds
            const int64_t a = llround(x * 86400000.0), b = llround(y * 86400000.0);
            if (part == QLatin1String("millisecond")) r = b - a;
            else r = (b >= 0 ? b / 1000 : -((-b + 999) / 1000)) - (a >= 0 ? a / 1000 : -((-a + 999) / 1000));
        }
        else throw ESqlError(QStringLiteral("'%1' is not a recognized datediff option.").arg(part));
        sqlite3_result_int64(ctx, r);
    });
}

// Takes every part from the floor day and that day's rounded milliseconds; an unknown part raises
// the datepart error. Example: the weekday of day 1, a Sunday, is 1, and of day 0, a Saturday, is
// 7.
static int64_t datePartOf(const QString& part, double dt)
{
    int64_t day = int64_t(std::floor(dt));
    int y, m, d;
    CivilFromDays(day, y, m, d);
    int64_t ms = llround((dt - double(day)) * 86400000.0);
    if (part == QLatin1String("year")) return y;
    if (part == QLatin1String("quarter")) return (m - 1) / 3 + 1;
    if (part == QLatin1String("month")) return m;
    if (part == QLatin1String("day")) return d;
    if (part == QLatin1String("dayofyear")) return day - DaysFromCivil(y, 1, 1) + 1;
    if (part == QLatin1String("weekday")) { int64_t r = ((day % 7) + 7) % 7; return r == 0 ? 7 : r; }   // 1899-12-30 was a Saturday; Sunday = 1
    if (part == QLatin1String("hour")) return ms / 3600000;
    if (part == QLatin1String("minute")) return ms / 60000 % 60;
    if (part == QLatin1String("second")) return ms / 1000 % 60;
    if (part == QLatin1String("millisecond")) return ms % 1000;
    throw ESqlError(QStringLiteral("'%1' is not a recognized datepart option.").arg(part));
}

static void fnDatepart(sqlite3_context* ctx, int, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (isNull(a[1])) { sqlite3_result_null(ctx); return; }
        sqlite3_result_int64(ctx, datePartOf(textArg(a[0]), dateArg(ctx, a[1])));
    });
}

static void fnDatename(sqlite3_context* ctx, int, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (isNull(a[1])) { sqlite3_result_null(ctx); return; }
        const QString part = textArg(a[0]);
        const double dt = dateArg(ctx, a[1]);
        const int64_t day = int64_t(std::floor(dt));
        int y, m, d;
        CivilFromDays(day, y, m, d);
        static const char* months[] = {"January", "February", "March", "April", "May", "June", "July",
                                       "August", "September", "October", "November", "December"};
        // The list starts at Saturday because day 0 of this count is one. Month and weekday give
        // English names; other parts give their number as text.
        static const char* days[] = {"Saturday", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday"};
        if (part == QLatin1String("month")) resultText(ctx, QLatin1String(months[m - 1]));
        else if (part == QLatin1String("weekday")) resultText(ctx, QLatin1String(days[((day % 7) + 7) % 7]));
        else resultText(ctx, QString::number(datePartOf(part, dt)));   // the other parts: the number as text
    });
}

// ---------------------------------------------------------------- registration

void RegisterFunctions(sqlite3* db, FunctionHost* host)
{
    // Registers the TSQL collation, the scalar functions and the aggregates on one connection,
    // with host as user data. Deterministic functions let SQLite evaluate constant calls once and
    // allow them in index expressions. The ones reading the clock or session state are not
    // deterministic. A name with several argument counts is registered once per count.
    const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_collation(db, "TSQL", SQLITE_UTF8, nullptr, collate);
    struct F { const char* name; int n; void (*f)(sqlite3_context*, int, sqlite3_value**); bool deterministic; };
    // Each row holds the SQL name, the argument count, the callback and whether the function is
    // deterministic.
    static const F fs[] = {
        {"tsql_conv", 6, fnConv, true},         {"tsql_convert", 6, fnConvert, true},
        {"tsql_add", 2, fnArith<'+'>, true},    {"tsql_sub", 2, fnArith<'-'>, true},
        {"tsql_mul", 2, fnArith<'*'>, true},    {"tsql_div", 2, fnArith<'/'>, true},
        {"tsql_mul", 3, fnArith<'*'>, true},    {"tsql_div", 3, fnArith<'/'>, true},
        {"tsql_add", 3, fnArith<'+'>, true},    {"tsql_sub", 3, fnArith<'-'>, true},
        {"tsql_len", 1, fnLen, true},           {"tsql_substring", 3, fnSubstring, true},
        {"tsql_left", 2, fnLeft, true},         {"tsql_right", 2, fnRight, true},
        {"tsql_patindex", 2, fnPatindex, true}, {"tsql_charindex", 2, fnCharindex, true},
        {"tsql_charindex", 3, fnCharindex, true}, {"tsql_upper", 1, fnUpper, true},
        {"tsql_lower", 1, fnLower, true},       {"tsql_ltrim", 1, fnLtrim, true},
        {"tsql_rtrim", 1, fnRtrim, true},       {"tsql_replace", 3, fnReplace, true},
        {"tsql_replicate", 2, fnReplicate, true}, {"tsql_isnumeric", 1, fnIsnumeric, true},
        {"tsql_abs", 1, fnAbs, true},           {"tsql_round", 2, fnRound, true},
        {"tsql_like", 2, fnLike, true},         {"tsql_getdate", 0, fnGetdate, false},
        {"tsql_like", 3, fnLike, true},
        {"tsql_dateadd", 3, fnDateadd, true},   {"tsql_datediff", 3, fnDatediff, true},
        {"tsql_datepart", 2, fnDatepart, true}, {"tsql_datename", 2, fnDatename, true},
        {"tsql_ckint", 2, fnCheckInt, true},    {"tsql_mod", 2, fnMod, true},
        {"tsql_fit", 3, fnFit, true},           {"tsql_dectext", 2, fnDecText, true},
        {"tsql_round", 3, fnRound, true},       {"tsql_decform", 1, fnDecForm, true},       {"tsql_trancount", 0, fnTrancount, false},
        {"tsql_scope_identity", 0, fnIdentity<true>, false}, {"tsql_identity", 0, fnIdentity<false>, false},
        {"tsql_rowcount", 0, fnRowcount, false}, {"tsql_error", 0, fnError, false},
        {"tsql_replicate", 3, fnReplicate, true}, {"tsql_dateadd", 4, fnDateadd, true},
        {"tsql_moneytext", 2, fnMoneyText, true}, {"tsql_floattext", 2, fnFloatText, true},
        {"tsql_offset", 1, fnOffset, true},     {"tsql_fetch", 1, fnFetch, true},
    };
    for (const F& f : fs)
        sqlite3_create_function_v2(db, f.name, f.n, f.deterministic ? det : SQLITE_UTF8, host, f.f, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "tsql_sum", 1, SQLITE_UTF8, host, nullptr, sumStep, sumFinal, nullptr);
    // tsql_avg shares sumStep with tsql_sum and differs only in its final function.
    sqlite3_create_function_v2(db, "tsql_avg", 1, SQLITE_UTF8, host, nullptr, sumStep, avgFinal, nullptr);
    // tsql_one takes a scalar subquery's rows: NULL for none, the value for one, error 512 for
    // more.
    sqlite3_create_function_v2(db, "tsql_one", 1, SQLITE_UTF8, host, nullptr, oneStep, oneFinal, nullptr);
}

} // namespace sqlimpl
