/*
 * Implements a tagged value: a type code plus either an inline integer, double or pointer, or a
 * payload block counted through Ref that holds text, BCD, a timestamp or a one-dimensional array.
 * Release frees a payload when its last reference goes, and MutableArr copies a still-shared array
 * block before SetElement writes to it. KindOf folds the type codes into a few kinds, and the
 * conversion, comparison and arithmetic routines switch on those kinds, raising the typed variant
 * errors for pairs they cannot handle. VarCompareValue is the relation behind the comparison
 * operators, and BinaryOp chooses the arithmetic by the most dominant kind of its operands.
 */
#include "Variants.h"

#include <cfloat>
#include <climits>
#include <cmath>

// ---- payloads ----

namespace {

// One payload type serves varUString, varOleStr and varString, and every instance is created
// through NewStr.
struct StrPayload final : Variant::Payload {
    explicit StrPayload(const QString& s) : Str(s) {}
    QString Str;
};
// Blank texts are common in table columns: they all share one block that is never freed.
StrPayload* NewStr(const QString& s)
{
    if (!s.isEmpty())
        return new StrPayload(s);
    // A function-local static is built once, even under concurrent first calls. Each handed-out
    // reference is counted, so a later Release on it stays balanced.
    static StrPayload* const blank = new StrPayload(QString());
    blank->Ref.fetch_add(1, std::memory_order_relaxed);
    return blank;
}

struct BcdPayload final : Variant::Payload {
    explicit BcdPayload(const TBcd& b) : Bcd(b) {}
    TBcd Bcd;
};
struct TimeStampPayload final : Variant::Payload {
    explicit TimeStampPayload(const TSQLTimeStamp& ts) : Ts(ts) {}
    TSQLTimeStamp Ts;
};

}  // namespace

// Low is the index of Items[0], so the high bound is Low + size - 1. When ElemType is not
// varVariant, SetElement converts each stored value to that type.
struct Variant::ArrayData final : Variant::Payload {
    int Low = 0;
    TVarType ElemType = varVariant;
    std::vector<Variant> Items;
};

// Raw access for the routines below, which build and read values by tag.
struct VariantAccess {
    static Variant Make(TVarType t, int64_t i)
    {
        Variant v;
        v.FType = t;
        v.FInt = i;
        return v;
    }
    static Variant MakeDouble(TVarType t, double d)
    {
        Variant v;
        v.FType = t;
        v.FDouble = d;
        return v;
    }
    static Variant MakeRef(TVarType t, Variant::Payload* p)
    {
        Variant v;
        v.FType = t;
        v.FRef = p;
        return v;
    }
    // The payload comes back through a so the caller can fill Low and Items before the value is
    // used. The tag is varArray ORed with the element type.
    static Variant NewArray(TVarType elemType, Variant::ArrayData*& a)
    {
        a = new Variant::ArrayData;
        a->ElemType = elemType;
        return MakeRef(TVarType(varArray | elemType), a);
    }
    static int64_t Int(const Variant& v) { return v.FInt; }
    static uint64_t UInt(const Variant& v) { return v.FUInt; }
    static double Dbl(const Variant& v) { return v.FDouble; }
    static const void* Ptr(const Variant& v) { return v.FPtr; }
    // These casts do not check the tag, so callers must test the kind first, as the switches on
    // KindOf below do.
    static const QString& Str(const Variant& v) { return static_cast<const StrPayload*>(v.FRef)->Str; }
    static const TBcd& Bcd(const Variant& v) { return static_cast<const BcdPayload*>(v.FRef)->Bcd; }
    static const TSQLTimeStamp& Ts(const Variant& v) { return static_cast<const TimeStampPayload*>(v.FRef)->Ts; }
    static const Variant::ArrayData& Arr(const Variant& v) { return *static_cast<const Variant::ArrayData*>(v.FRef); }
    // Copy on write: a count of 1 means this value is the only holder and may change the block in
    // place. Otherwise the items are copied, this value's reference to the shared block is
    // released, and the copy is taken instead.
    static Variant::ArrayData& MutableArr(Variant& v)
    {
        auto* a = static_cast<Variant::ArrayData*>(v.FRef);
        if (a->Ref.load(std::memory_order_acquire) != 1) {
            auto* copy = new Variant::ArrayData;
            copy->Low = a->Low;
            copy->ElemType = a->ElemType;
            copy->Items = a->Items;
            // Release comes after the copy, so the old block stays alive while its items are being
            // read.
            v.Release();
            v.FRef = copy;
            a = copy;
        }
        return *a;
    }
};

using VA = VariantAccess;

// fetch_sub returns the count before the decrement, so 1 means this was the last reference.
// acq_rel makes writes by other holders visible before the delete.
void Variant::Release() noexcept
{
    if (FRef->Ref.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete FRef;
}

// ---- kinds and errors ----

namespace {

// BinaryOp relies on this order: every kind from kErr on (errors, objects, arrays, other) is
// rejected by a single >= test.
enum Kind { kEmpty, kNull, kInt, kUInt, kFloat, kCurr, kDate, kStr, kBool, kBcd, kTs, kErr, kObj, kArr, kOther };

// The array flag is tested first, so any array is kArr. Boolean is its own kind even though it is
// stored in FInt like the integers.
Kind KindOf(TVarType t)
{
    if (t & varArray)
        return kArr;
    switch (t) {
    case varEmpty: return kEmpty;
    case varNull: return kNull;
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64:
        return kInt;
    case varUInt64: return kUInt;
    case varSingle: case varDouble: return kFloat;
    case varCurrency: return kCurr;
    case varDate: return kDate;
    case varOleStr: case varString: case varUString: return kStr;
    case varBoolean: return kBool;
    case varFMTBcd: return kBcd;
    case varSQLTimeStamp: return kTs;
    case varError: return kErr;
    case varObject: return kObj;
    default: return kOther;
    }
}

inline Kind KindOf(const Variant& v) { return KindOf(v.VarType()); }

[[noreturn]] void CastError(TVarType from, TVarType to)
{
    throw EVariantTypeCastError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                                    .arg(VarTypeAsText(from), VarTypeAsText(to)));
}

[[noreturn]] void OverflowError(TVarType from, TVarType to)
{
    throw EVariantOverflowError(QStringLiteral("Overflow while converting variant of type (%1) into type (%2)")
                                    .arg(VarTypeAsText(from), VarTypeAsText(to)));
}

[[noreturn]] void InvalidOp()
{
    throw EVariantInvalidOpError(QStringLiteral("Invalid variant operation"));
}

[[noreturn]] void BadIndex()
{
    throw EVariantBadIndexError(QStringLiteral("Variant or safe array index out of bounds"));
}

[[noreturn]] void ZeroDivide()
{
    throw EZeroDivide(QStringLiteral("Floating point division by zero"));
}

// Text to a number: the regional number form, or the boolean words as -1 / 0.
bool TextToDouble(const QString& s, double& d)
{
    // The regional number form is tried first. Only then are the words True and False accepted,
    // trimmed and in any case, so " true " gives -1.
    if (TryStrToFloat(s, d))
        return true;
    const QString t = s.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        d = -1;
        return true;
    }
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        d = 0;
        return true;
    }
    return false;
}

// Rounds ties to even; false when the result does not fit [lo, hi].
bool RoundToInt64(double d, int64_t lo, int64_t hi, int64_t& out)
{
    // NaN must leave here: every comparison below is false for NaN, so it would otherwise reach
    // the int64_t cast.
    if (std::isnan(d))
        return false;
    // nearbyint uses the current rounding mode, which by default rounds ties to even: 2.5 becomes
    // 2 and 3.5 becomes 4.
    const double r = std::nearbyint(d);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (r >= 9223372036854775808.0 || r < -9223372036854775808.0)
        return false;
    const int64_t i = int64_t(r);
    if (i < lo || i > hi)
        return false;
    out = i;
    return true;
}

// Currency raw value divided by 10000, ties to even.
int64_t CurrencyToInt(int64_t raw)
{
    // Integer division truncates toward zero and the remainder takes the sign of raw, so the
    // fix-up steps away from zero. Raw 25000 gives 2 and raw 35000 gives 4. Raw -15000 gives q -1
    // with remainder -5000, then -2.
    int64_t q = raw / 10000;
    const int64_t r = raw % 10000;
    const int64_t ar = r < 0 ? -r : r;
    if (ar > 5000 || (ar == 5000 && (q & 1) != 0))
        q += raw < 0 ? -1 : 1;
    return q;
}

// Scales to ten-thousandths before rounding, so 1.23456 gives raw 12346. The full int64 range is
// allowed because raw is the stored value itself.
bool DoubleToCurrencyRaw(double d, int64_t& raw)
{
    return RoundToInt64(d * 10000.0, INT64_MIN, INT64_MAX, raw);
}

// The largest whole amount whose raw value, times 10000, still fits int64: 922337203685477.
constexpr int64_t kMaxCurrencyUnits = INT64_MAX / 10000;

// Converts by kind to an integer in [lo, hi]. The early returns have already been range-checked by
// RoundToInt64, and the breaks are checked at the end. Empty gives 0 with no check, since every
// caller's range holds 0.
int64_t ToInt(const Variant& v, TVarType target, int64_t lo, int64_t hi)
{
    const TVarType t = v.VarType();
    int64_t r = 0;
    switch (KindOf(t)) {
    case kEmpty:
        return 0;
    case kInt:
    case kBool:
        r = VA::Int(v);
        break;
    case kUInt:
        // An unsigned value above INT64_MAX has no int64 form, so it overflows for every target.
        if (VA::UInt(v) > uint64_t(INT64_MAX))
            OverflowError(t, target);
        r = int64_t(VA::UInt(v));
        break;
    case kFloat:
    case kDate:
        if (!RoundToInt64(VA::Dbl(v), lo, hi, r))
            OverflowError(t, target);
        return r;
    case kCurr:
        r = CurrencyToInt(VA::Int(v));
        break;
    case kStr: {
        const QString& s = VA::Str(v);
        // Whole-number text is read as int64 first so large values keep every digit. Other text
        // goes through a double and is rounded, so "12.5" gives 12.
        if (TryStrToInt64(s, r))
            break;
        double d;
        if (!TextToDouble(s, d))
            CastError(t, target);
        if (!RoundToInt64(d, lo, hi, r))
            OverflowError(t, target);
        return r;
    }
    case kBcd: {
        const double d = BcdToDouble(VA::Bcd(v));
        if (!RoundToInt64(d, lo, hi, r))
            OverflowError(t, target);
        // Below 9e15 the double holds every whole number exactly (the limit is 2^53, about
        // 9.007e15), so the rounded value stands. Larger values are re-read from the BCD digits
        // and range-checked at the end.
        if (std::fabs(d) < 9.0e15)
            return r;
        r = BcdToInteger(VA::Bcd(v));
        break;
    }
    // A timestamp converts to its TDateTime number and is rounded like a double.
    case kTs: {
        TDateTime d;
        if (!TrySQLTimeStampToDateTime(VA::Ts(v), d))
            CastError(t, target);
        if (!RoundToInt64(d, lo, hi, r))
            OverflowError(t, target);
        return r;
    }
    default:
        CastError(t, target);
    }
    // Paths that break are range-checked here, e.g. Int64 70000 converted to Smallint overflows.
    if (r < lo || r > hi)
        OverflowError(t, target);
    return r;
}

QString BoolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

}  // namespace

// ---- construction ----

Variant::Variant(bool v) : FType(varBoolean) { FInt = v ? -1 : 0; }
// Like the Boolean above, which stores True as -1, integers live in the 64-bit FInt whatever their
// declared width. unsigned becomes varLongWord, zero-extended.
Variant::Variant(int v) : FType(varInteger) { FInt = v; }
Variant::Variant(unsigned v) : FType(varLongWord) { FInt = v; }
// Both 64-bit signed forms become varInt64. The unsigned 64-bit forms below become varUInt64 and
// are kept in FUInt.
Variant::Variant(long v) : FType(varInt64) { FInt = v; }
Variant::Variant(long long v) : FType(varInt64) { FInt = v; }
Variant::Variant(unsigned long v) : FType(varUInt64) { FUInt = v; }
Variant::Variant(unsigned long long v) : FType(varUInt64) { FUInt = v; }
Variant::Variant(double v) : FType(varDouble) { FDouble = v; }
Variant::Variant(Currency v) : FType(varCurrency) { FInt = v.Value; }
// Text constructors go through NewStr, so blank texts share one block. A const char* is read as
// UTF-8.
Variant::Variant(const QString& v) : FType(varUString) { FRef = NewStr(v); }
Variant::Variant(const char* v) : FType(varUString) { FRef = NewStr(QString::fromUtf8(v)); }
Variant::Variant(QChar v) : FType(varUString) { FRef = NewStr(QString(v)); }
Variant::Variant(const TBcd& v) : FType(varFMTBcd) { FRef = new BcdPayload(v); }
Variant::Variant(const TSQLTimeStamp& v) : FType(varSQLTimeStamp) { FRef = new TimeStampPayload(v); }

Variant Variant::Null() { return VA::Make(varNull, 0); }
Variant Variant::FromDate(TDateTime d) { return VA::MakeDouble(varDate, d); }
Variant Variant::FromSmallint(int16_t v) { return VA::Make(varSmallint, v); }
Variant Variant::FromShortInt(int8_t v) { return VA::Make(varShortInt, v); }
Variant Variant::FromByte(uint8_t v) { return VA::Make(varByte, v); }
Variant Variant::FromWord(uint16_t v) { return VA::Make(varWord, v); }
// Single is stored widened to double, and AsString later prints it with 7 significant digits.
Variant Variant::FromSingle(float v) { return VA::MakeDouble(varSingle, double(v)); }
Variant Variant::FromUInt64(uint64_t v) { return Variant(static_cast<unsigned long long>(v)); }
Variant Variant::FromOleStr(const QString& v) { return VA::MakeRef(varOleStr, NewStr(v)); }
Variant Variant::FromString(const QString& v) { return VA::MakeRef(varString, NewStr(v)); }
Variant Variant::FromError(int32_t scode) { return VA::Make(varError, scode); }
// The pointer is stored inline, not as a counted payload.
Variant Variant::FromObject(const void* p)
{
    Variant v;
    v.FType = varObject;
    v.FPtr = p;
    return v;
}

// ---- conversions ----

int32_t Variant::AsInteger() const { return int32_t(ToInt(*this, varInteger, INT32_MIN, INT32_MAX)); }
int64_t Variant::AsInt64() const { return ToInt(*this, varInt64, INT64_MIN, INT64_MAX); }

// Handles the cases ToInt cannot: UInt64 as stored, doubles up to 2^64, and text that parses as
// unsigned. The rest goes through ToInt, where a negative result raises overflow.
uint64_t Variant::AsUInt64() const
{
    switch (KindOf(FType)) {
    case kUInt:
        return FUInt;
    case kFloat:
    case kDate: {
        const double r = std::nearbyint(FDouble);
        // 18446744073709551616.0 is exactly 2^64, so anything at or above it does not fit. NaN is
        // rejected explicitly because its comparisons are false.
        if (std::isnan(r) || r < 0 || r >= 18446744073709551616.0)
            OverflowError(FType, varUInt64);
        return uint64_t(r);
    }
    case kStr: {
        bool ok = false;
        // Trimmed and parsed as unsigned decimal, so values above INT64_MAX read in full.
        const uint64_t u = VA::Str(*this).trimmed().toULongLong(&ok);
        if (ok)
            return u;
        break;
    }
    default:
        break;
    }
    const int64_t i = ToInt(*this, varUInt64, INT64_MIN, INT64_MAX);
    if (i < 0)
        OverflowError(FType, varUInt64);
    return uint64_t(i);
}

// Empty reads as 0 and True as -1. Null, errors, objects and arrays raise a cast error.
double Variant::AsDouble() const
{
    switch (KindOf(FType)) {
    case kEmpty: return 0;
    case kInt:
    case kBool: return double(FInt);
    case kUInt: return double(FUInt);
    case kFloat:
    case kDate: return FDouble;
    // Currency is stored in ten-thousandths, so raw 12345 reads as 1.2345.
    case kCurr: return double(FInt) / 10000.0;
    case kStr: {
        double d;
        if (!TextToDouble(VA::Str(*this), d))
            CastError(FType, varDouble);
        return d;
    }
    case kBcd: return BcdToDouble(VA::Bcd(*this));
    case kTs: {
        TDateTime d;
        if (!TrySQLTimeStampToDateTime(VA::Ts(*this), d))
            CastError(FType, varDouble);
        return d;
    }
    default:
        CastError(FType, varDouble);
    }
}

// Whole numbers are scaled exactly after a range check. Text tries the currency parser before
// falling back to a double. Doubles and dates round to the nearest ten-thousandth.
Currency Variant::AsCurrency() const
{
    int64_t raw = 0;
    switch (KindOf(FType)) {
    case kEmpty:
        return Currency();
    case kInt:
    case kBool:
        // Checked before multiplying, since FInt * 10000 could overflow int64; e.g. 3 becomes raw
        // 30000.
        if (FInt > kMaxCurrencyUnits || FInt < -kMaxCurrencyUnits)
            OverflowError(FType, varCurrency);
        return Currency::FromRaw(FInt * 10000);
    case kUInt:
        if (FUInt > uint64_t(kMaxCurrencyUnits))
            OverflowError(FType, varCurrency);
        return Currency::FromRaw(int64_t(FUInt) * 10000);
    case kCurr:
        return Currency::FromRaw(FInt);
    case kFloat:
    case kDate:
        if (!DoubleToCurrencyRaw(FDouble, raw))
            OverflowError(FType, varCurrency);
        return Currency::FromRaw(raw);
    case kStr: {
        Currency c;
        // The currency parser comes first so decimal text keeps exact ten-thousandths. The double
        // fallback also accepts True and False.
        if (TryStrToCurr(VA::Str(*this), c))
            return c;
        double d;
        if (!TextToDouble(VA::Str(*this), d))
            CastError(FType, varCurrency);
        if (!DoubleToCurrencyRaw(d, raw))
            OverflowError(FType, varCurrency);
        return Currency::FromRaw(raw);
    }
    case kBcd: {
        Currency c;
        if (!BcdToCurr(VA::Bcd(*this), c))
            OverflowError(FType, varCurrency);
        return c;
    }
    case kTs: {
        TDateTime d;
        if (!TrySQLTimeStampToDateTime(VA::Ts(*this), d))
            CastError(FType, varCurrency);
        if (!DoubleToCurrencyRaw(d, raw))
            OverflowError(FType, varCurrency);
        return Currency::FromRaw(raw);
    }
    default:
        CastError(FType, varCurrency);
    }
}

// Text is read as a date-time, not as a number. Numbers, money and BCD pass through AsDouble as
// the date-time value.
TDateTime Variant::AsDateTime() const
{
    switch (KindOf(FType)) {
    case kStr: {
        TDateTime d;
        if (!TryStrToDateTime(VA::Str(*this), d))
            CastError(FType, varDate);
        return d;
    }
    case kTs: {
        TDateTime d;
        if (!TrySQLTimeStampToDateTime(VA::Ts(*this), d))
            CastError(FType, varDate);
        return d;
    }
    case kEmpty: case kInt: case kBool: case kUInt: case kFloat: case kDate: case kCurr: case kBcd:
        return AsDouble();
    default:
        CastError(FType, varDate);
    }
}

// Any nonzero number is true, with money judged by its raw value. Text goes through TryStrToBool.
// Timestamps, Null and the other kinds raise.
bool Variant::AsBoolean() const
{
    switch (KindOf(FType)) {
    case kEmpty: return false;
    case kInt:
    case kBool:
    case kCurr: return FInt != 0;
    case kUInt: return FUInt != 0;
    case kFloat:
    case kDate: return FDouble != 0;
    case kStr: {
        bool b;
        if (!TryStrToBool(VA::Str(*this), b))
            CastError(FType, varBoolean);
        return b;
    }
    case kBcd: return BcdToDouble(VA::Bcd(*this)) != 0;
    default:
        CastError(FType, varBoolean);
    }
}

// Returns a pointer into the text payload, valid only while a Variant still holds that payload.
// The result is null for any non-text kind.
const QString* Variant::StringRef() const { return KindOf(FType) == kStr ? &VA::Str(*this) : nullptr; }

QString Variant::AsString() const
{
    switch (KindOf(FType)) {
    case kEmpty: return QString();
    case kInt: return IntToStr(FInt);
    case kUInt: return UIntToStr(FUInt);
    case kBool: return BoolText(FInt != 0);
    case kFloat:
        // Single values print with 7 significant digits so the widening does not show: 0.1f held
        // as double is 0.100000001490116..., which prints as 0.1.
        return FType == varSingle ? FloatToStrF(FDouble, ffGeneral, 7, 0) : FloatToStr(FDouble);
    case kCurr: return CurrToStr(Currency::FromRaw(FInt));
    case kDate: return DateTimeToStr(FDouble);
    case kStr: return VA::Str(*this);
    case kBcd: return BcdToStr(VA::Bcd(*this));
    case kTs: return SQLTimeStampToStr(QString(), VA::Ts(*this));
    default:
        CastError(FType, varUString);
    }
}

TBcd Variant::AsBcd() const
{
    switch (KindOf(FType)) {
    case kEmpty: return IntegerToBcd(0);
    case kInt:
    case kBool: return IntegerToBcd(FInt);
    case kUInt:
        // A UInt64 above INT64_MAX goes through its decimal text instead of IntegerToBcd.
        if (FUInt > uint64_t(INT64_MAX)) {
            TBcd b;
            if (!TryStrToBcd(QString::number(FUInt), b))
                OverflowError(FType, varFMTBcd);
            return b;
        }
        return IntegerToBcd(int64_t(FUInt));
    case kFloat:
    case kDate: return DoubleToBcd(FDouble);
    case kCurr: return CurrToBcd(Currency::FromRaw(FInt));
    case kStr: {
        TBcd b;
        if (!TryStrToBcd(VA::Str(*this), b))
            CastError(FType, varFMTBcd);
        return b;
    }
    case kBcd: return VA::Bcd(*this);
    case kTs: return DoubleToBcd(AsDouble());
    default:
        CastError(FType, varFMTBcd);
    }
}

TSQLTimeStamp Variant::AsSQLTimeStamp() const
{
    switch (KindOf(FType)) {
    case kTs: return VA::Ts(*this);
    case kEmpty: case kInt: case kBool: case kUInt: case kFloat: case kDate: case kCurr: case kBcd: case kStr:
        try {
            return DateTimeToSQLTimeStamp(AsDateTime());
        } catch (const EVariantTypeCastError&) {
            CastError(FType, varSQLTimeStamp);
        }
    default:
        CastError(FType, varSQLTimeStamp);
    }
}

void* Variant::AsObject() const
{
    switch (KindOf(FType)) {
    case kEmpty:
    case kNull: return nullptr;
    case kObj: return const_cast<void*>(FPtr);
    // An integer is taken as an address. Empty and Null give a null pointer, and other kinds
    // raise.
    case kInt: return reinterpret_cast<void*>(static_cast<intptr_t>(FInt));
    case kUInt: return reinterpret_cast<void*>(static_cast<uintptr_t>(FUInt));
    default:
        CastError(FType, varObject);
    }
}

int32_t Variant::AsError() const
{
    if (FType != varError)
        CastError(FType, varError);
    return int32_t(FInt);
}

// ---- arrays ----

int Variant::ArrayLowBound() const
{
    if (!IsArray())
        InvalidOp();
    return VA::Arr(*this).Low;
}

int Variant::ArrayHighBound() const
{
    if (!IsArray())
        InvalidOp();
    const auto& a = VA::Arr(*this);
    // An empty array has high = Low - 1, e.g. Low 1 with no items gives 0.
    return a.Low + int(a.Items.size()) - 1;
}

int Variant::ArrayCount() const
{
    if (!IsArray())
        InvalidOp();
    return int(VA::Arr(*this).Items.size());
}

Variant Variant::GetElement(int index) const
{
    if (!IsArray())
        InvalidOp();
    const auto& a = VA::Arr(*this);
    // Computed in int64 so that index - Low cannot overflow int. The element is returned by value.
    const int64_t i = int64_t(index) - a.Low;
    if (i < 0 || i >= int64_t(a.Items.size()))
        BadIndex();
    return a.Items[size_t(i)];
}

void Variant::SetElement(int index, const Variant& v)
{
    if (!IsArray())
        InvalidOp();
    {
        const auto& a = VA::Arr(*this);
        const int64_t i = int64_t(index) - a.Low;
        if (i < 0 || i >= int64_t(a.Items.size()))
            BadIndex();
    }
    // Convert before detaching, so a failed conversion leaves the array untouched.
    const TVarType et = VA::Arr(*this).ElemType;
    Variant value = et == varVariant ? v : VarAsType(v, et);
    auto& a = VA::MutableArr(*this);
    // The index is recomputed on the detached block, whose Low matches the one already checked.
    a.Items[size_t(int64_t(index) - a.Low)] = std::move(value);
}

Variant VarArrayCreate(int low, int high, TVarType elementType)
{
    // Allows high = low - 1 for an empty array; e.g. low 1, high 3 gives three items.
    if (int64_t(high) < int64_t(low) - 1)
        throw EVariantError(QStringLiteral("Error creating variant or safe array"));
    // The element type must be a plain type code with no flag bits, and must not be Null.
    if ((elementType & ~varTypeMask) != 0 || elementType == varNull)
        throw EVariantError(QStringLiteral("Error creating variant or safe array"));
    // Each item starts as Empty converted to the element type: 0 for Integer, the shared blank for
    // text, and Empty for varVariant.
    const Variant init = elementType == varVariant ? Variant() : VarAsType(Variant(), elementType);
    Variant::ArrayData* a;
    Variant r = VA::NewArray(elementType, a);
    a->Low = low;
    a->Items.assign(size_t(int64_t(high) - low + 1), init);
    return r;
}

// Built with element type varVariant and low bound 0, taken from ArrayData's default.
Variant VarArrayOf(std::initializer_list<Variant> values)
{
    Variant::ArrayData* a;
    Variant r = VA::NewArray(varVariant, a);
    a->Items.assign(values.begin(), values.end());
    return r;
}

Variant VarArrayOf(const std::vector<Variant>& values)
{
    Variant::ArrayData* a;
    Variant r = VA::NewArray(varVariant, a);
    a->Items = values;
    return r;
}

// Only one-dimensional arrays exist here, so the count is 1 or 0.
int VarArrayDimCount(const Variant& v) { return v.IsArray() ? 1 : 0; }

int VarArrayLowBound(const Variant& v, int dim)
{
    if (!v.IsArray())
        InvalidOp();
    // Any dimension other than 1 is out of range.
    if (dim != 1)
        BadIndex();
    return v.ArrayLowBound();
}

int VarArrayHighBound(const Variant& v, int dim)
{
    if (!v.IsArray())
        InvalidOp();
    if (dim != 1)
        BadIndex();
    return v.ArrayHighBound();
}

// ---- tests and names ----

bool VarIsNull(const Variant& v) { return v.VarType() == varNull; }
bool VarIsEmpty(const Variant& v) { return v.VarType() == varEmpty; }
bool VarIsClear(const Variant& v) { return v.VarType() == varEmpty; }
bool VarIsArray(const Variant& v) { return v.IsArray(); }
bool VarIsStr(const Variant& v) { return KindOf(v) == kStr; }
// Boolean and UInt64 count as ordinal. VarIsFloat counts Currency and BCD but not Date, so a Date
// is neither.
bool VarIsOrdinal(const Variant& v)
{
    const Kind k = KindOf(v);
    return k == kInt || k == kUInt || k == kBool;
}
bool VarIsFloat(const Variant& v)
{
    const Kind k = KindOf(v);
    return k == kFloat || k == kCurr || k == kBcd;
}
bool VarIsNumeric(const Variant& v) { return VarIsOrdinal(v) || VarIsFloat(v); }
bool VarIsType(const Variant& v, TVarType t) { return v.VarType() == t; }
TVarType VarType(const Variant& v) { return v.VarType(); }
bool VarIsSQLTimeStamp(const Variant& v) { return v.VarType() == varSQLTimeStamp; }
bool VarIsFMTBcd(const Variant& v) { return v.VarType() == varFMTBcd; }

QString VarTypeAsText(TVarType t)
{
    if (t & varArray)
        return QStringLiteral("Array of ") + VarTypeAsText(TVarType(t & varTypeMask));
    switch (t) {
    case varEmpty: return QStringLiteral("Empty");
    case varNull: return QStringLiteral("Null");
    case varSmallint: return QStringLiteral("Smallint");
    case varInteger: return QStringLiteral("Integer");
    case varSingle: return QStringLiteral("Single");
    case varDouble: return QStringLiteral("Double");
    case varCurrency: return QStringLiteral("Currency");
    case varDate: return QStringLiteral("Date");
    case varOleStr: return QStringLiteral("OleStr");
    case varDispatch: return QStringLiteral("Dispatch");
    case varError: return QStringLiteral("Error");
    case varBoolean: return QStringLiteral("Boolean");
    case varVariant: return QStringLiteral("Variant");
    case varUnknown: return QStringLiteral("Unknown");
    case varShortInt: return QStringLiteral("ShortInt");
    case varByte: return QStringLiteral("Byte");
    case varWord: return QStringLiteral("Word");
    case varLongWord: return QStringLiteral("LongWord");
    case varInt64: return QStringLiteral("Int64");
    case varUInt64: return QStringLiteral("UInt64");
    case varObject: return QStringLiteral("Object");
    case varString: return QStringLiteral("String");
    case varUString: return QStringLiteral("UnicodeString");
    case varSQLTimeStamp: return QStringLiteral("SQLTimeStamp");
    case varFMTBcd: return QStringLiteral("FMTBcd");
    // Unknown codes print as $ followed by four uppercase hex digits, e.g. 0x4A becomes "$004A".
    default: return QStringLiteral("$%1").arg(t, 4, 16, QLatin1Char('0')).toUpper();
    }
}

// Null gives the empty text instead of the cast error AsString would raise.
QString VarToStr(const Variant& v) { return v.IsNull() ? QString() : v.AsString(); }
QString VarToStrDef(const Variant& v, const QString& def) { return v.IsNull() ? def : v.AsString(); }

// The same type returns v unchanged, and Empty or Null targets always succeed. After that, a Null
// source, an array source or an array target raises.
Variant VarAsType(const Variant& v, TVarType t)
{
    const TVarType from = v.VarType();
    if (from == t)
        return v;
    if (t == varEmpty)
        return Variant();
    if (t == varNull)
        return Variant::Null();
    if (from == varNull || v.IsArray() || (t & varArray))
        CastError(from, t);
    switch (t) {
    // Integer targets share ToInt with each target's own bounds: 300 to Byte overflows, and 2.5 to
    // Byte gives 2.
    case varSmallint: return Variant::FromSmallint(int16_t(ToInt(v, t, INT16_MIN, INT16_MAX)));
    case varShortInt: return Variant::FromShortInt(int8_t(ToInt(v, t, INT8_MIN, INT8_MAX)));
    case varByte: return Variant::FromByte(uint8_t(ToInt(v, t, 0, UINT8_MAX)));
    case varWord: return Variant::FromWord(uint16_t(ToInt(v, t, 0, UINT16_MAX)));
    case varLongWord: return Variant(unsigned(ToInt(v, t, 0, UINT32_MAX)));
    case varInteger: return Variant(int(ToInt(v, t, INT32_MIN, INT32_MAX)));
    case varInt64: return Variant(static_cast<long long>(ToInt(v, t, INT64_MIN, INT64_MAX)));
    case varUInt64: return Variant::FromUInt64(v.AsUInt64());
    case varSingle: {
        const double d = v.AsDouble();
        // Finite doubles beyond FLT_MAX raise. Infinities and NaN pass through to the float.
        if (std::isfinite(d) && std::fabs(d) > FLT_MAX)
            OverflowError(from, t);
        return Variant::FromSingle(float(d));
    }
    case varDouble: return Variant(v.AsDouble());
    case varCurrency: return Variant(v.AsCurrency());
    case varDate: return Variant::FromDate(v.AsDateTime());
    case varBoolean: return Variant(v.AsBoolean());
    case varUString: return Variant(v.AsString());
    case varOleStr: return Variant::FromOleStr(v.AsString());
    case varString: return Variant::FromString(v.AsString());
    case varFMTBcd: return Variant(v.AsBcd());
    case varSQLTimeStamp: return Variant(v.AsSQLTimeStamp());
    case varObject: return Variant::FromObject(v.AsObject());
    case varVariant: return v;
    default:
        CastError(from, t);
    }
}

Variant VarSQLTimeStampCreate(const TSQLTimeStamp& ts) { return Variant(ts); }
Variant VarSQLTimeStampCreate(TDateTime d) { return Variant(DateTimeToSQLTimeStamp(d)); }
Variant VarFMTBcdCreate(const TBcd& b) { return Variant(b); }

// A value that does not fit the precision and scale is reported as an overflow from text.
Variant VarFMTBcdCreate(const QString& s, int precision, int scale)
{
    TBcd normalized;
    if (!NormalizeBcd(StrToBcd(s), normalized, precision, scale))
        OverflowError(varUString, varFMTBcd);
    return Variant(normalized);
}

TBcd VarToBcd(const Variant& v) { return v.AsBcd(); }
TDateTime VarToDateTime(const Variant& v) { return v.AsDateTime(); }

Variant VarArrayFromBytes(const QByteArray& bytes)
{
    Variant::ArrayData* a;
    Variant r = VA::NewArray(varByte, a);
    a->Items.reserve(size_t(bytes.size()));
    // Each char goes through uint8_t so bytes above 127 keep values 128 to 255 rather than turning
    // negative.
    for (char c : bytes)
        a->Items.push_back(Variant::FromByte(uint8_t(c)));
    return r;
}

QByteArray VarArrayToBytes(const Variant& v)
{
    if (v.VarType() != (varArray | varByte))
        CastError(v.VarType(), varArray | varByte);
    // The type test demands an array of Byte, whose items SetElement converts to Byte, so each
    // FInt is read directly as a byte.
    const auto& items = VA::Arr(v).Items;
    QByteArray bytes(qsizetype(items.size()), Qt::Uninitialized);
    for (size_t i = 0; i < items.size(); ++i)
        bytes[qsizetype(i)] = char(uint8_t(VA::Int(items[i])));
    return bytes;
}

// ---- comparison ----

namespace {

TVariantRelationship Rel(int c) { return c < 0 ? vrLessThan : c > 0 ? vrGreaterThan : vrEqual; }

// NaN is unordered against everything, itself included, and yields vrNotEqual.
TVariantRelationship RelDouble(double a, double b)
{
    if (a < b) return vrLessThan;
    if (a > b) return vrGreaterThan;
    if (a == b) return vrEqual;
    return vrNotEqual;  // NaN
}

// Empty counts as the integer 0 in these comparisons.
bool IsIntLike(Kind k) { return k == kInt || k == kBool || k == kEmpty || k == kUInt; }

TVariantRelationship CompareInts(const Variant& a, const Variant& b)
{
    const Kind ka = KindOf(a), kb = KindOf(b);
    // With an unsigned side, each value is split into sign and magnitude so no int64 or uint64
    // conversion can overflow.
    if (ka == kUInt || kb == kUInt) {
        // Unsigned against signed: a negative signed value is always the smaller one.
        auto split = [](const Variant& v, Kind k, bool& neg, uint64_t& mag) {
            if (k == kUInt) { neg = false; mag = VA::UInt(v); return; }
            const int64_t i = k == kEmpty ? 0 : VA::Int(v);
            neg = i < 0;
            // uint64_t(0) - uint64_t(i) gives the magnitude even for INT64_MIN, whose negation has
            // no int64 form.
            mag = neg ? uint64_t(0) - uint64_t(i) : uint64_t(i);
        };
        bool na, nb;
        uint64_t ma, mb;
        split(a, ka, na, ma);
        split(b, kb, nb, mb);
        if (na != nb) return na ? vrLessThan : vrGreaterThan;
        if (ma == mb) return vrEqual;
        // For two negatives the larger magnitude is the smaller value: -5 against -3 has 5 > 3 and
        // gives vrLessThan.
        return (ma < mb) != na ? vrLessThan : vrGreaterThan;
    }
    const int64_t x = ka == kEmpty ? 0 : VA::Int(a);
    const int64_t y = kb == kEmpty ? 0 : VA::Int(b);
    return x < y ? vrLessThan : x > y ? vrGreaterThan : vrEqual;
}

// Money against money or integers, exactly.
__int128 CurrencyRaw128(const Variant& v, Kind k)
{
    switch (k) {
    case kCurr: return VA::Int(v);
    case kUInt: return __int128(VA::UInt(v)) * 10000;
    case kEmpty: return 0;
    default: return __int128(VA::Int(v)) * 10000;
    }
}

}  // namespace

// Returns vrEqual, vrLessThan or vrGreaterThan, and vrNotEqual for unordered pairs such as Null or
// NaN. Raises when the two kinds cannot meet.
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b)
{
    const Kind ka = KindOf(a), kb = KindOf(b);
    // Same kind of number or date: the column case, compared without conversions.
    if (ka == kb) {
        // Same-kind integers of any width, money, doubles and dates compare by stored value. Two
        // NaNs give vrNotEqual.
        switch (ka) {
        case kInt:
        case kCurr: {
            const int64_t x = VA::Int(a), y = VA::Int(b);
            return x < y ? vrLessThan : x > y ? vrGreaterThan : vrEqual;
        }
        case kFloat:
        case kDate:
            return RelDouble(VA::Dbl(a), VA::Dbl(b));
        default:
            break;
        }
    }
    // Null is equal only to Null and is unordered against everything else, arrays included,
    // without raising.
    if (ka == kNull || kb == kNull)
        return ka == kb ? vrEqual : vrNotEqual;
    if (ka == kArr || kb == kArr || ka == kOther || kb == kOther)
        InvalidOp();
    if (ka == kEmpty && kb == kEmpty)
        return vrEqual;
    // Empty stands for the blank text against text, so Empty equals "". Identical texts skip the
    // locale compare.
    if ((ka == kStr || ka == kEmpty) && (kb == kStr || kb == kEmpty)) {
        const QString sa = ka == kStr ? VA::Str(a) : QString();
        const QString sb = kb == kStr ? VA::Str(b) : QString();
        if (sa == sb)
            return vrEqual;
        return Rel(AnsiCompareStr(sa, sb));
    }
    // Error codes compare only with error codes. An error against any other kind raises a cast
    // error naming that kind.
    if (ka == kErr || kb == kErr) {
        if (ka != kb)
            CastError(ka == kErr ? b.VarType() : a.VarType(), varError);
        return Rel(VA::Int(a) < VA::Int(b) ? -1 : VA::Int(a) > VA::Int(b) ? 1 : 0);
    }
    // An object against an integer compares the integer as an address. Against text, AsObject
    // raises.
    if (ka == kObj || kb == kObj) {
        const auto pa = reinterpret_cast<uintptr_t>(a.AsObject());
        const auto pb = reinterpret_cast<uintptr_t>(b.AsObject());
        return pa < pb ? vrLessThan : pa > pb ? vrGreaterThan : vrEqual;
    }
    // From here on, the first test that matches decides what both sides convert to: BCD, then
    // date-time, Boolean pairs, text pairings, double, money, and finally integers.
    if (ka == kBcd || kb == kBcd)
        return Rel(BcdCompare(a.AsBcd(), b.AsBcd()));
    // A date against a number compares both as date-time numbers, with Empty as 0. Against text,
    // the text is parsed as a date-time, not as a number.
    if (ka == kTs || kb == kTs || ka == kDate || kb == kDate)
        return RelDouble(a.AsDateTime(), b.AsDateTime());
    if (ka == kBool && kb == kBool)  // False sorts before True
        return Rel(int(VA::Int(a) == 0 ? 0 : 1) - int(VA::Int(b) == 0 ? 0 : 1));
    // Text converts toward the other side. Against a Boolean both become Booleans, so "True"
    // equals True. Against money both become Currency exactly. Otherwise both become doubles, so
    // "10" against 9 is vrGreaterThan.
    if (ka == kStr || kb == kStr) {
        const Kind other = ka == kStr ? kb : ka;
        if (other == kBool)
            return Rel(int(a.AsBoolean() ? 1 : 0) - int(b.AsBoolean() ? 1 : 0));
        if (other == kCurr) {
            const Currency x = a.AsCurrency(), y = b.AsCurrency();
            return x < y ? vrLessThan : x > y ? vrGreaterThan : vrEqual;
        }
        return RelDouble(a.AsDouble(), b.AsDouble());
    }
    if (ka == kFloat || kb == kFloat)
        return RelDouble(a.AsDouble(), b.AsDouble());
    // Money against integers is exact in 128 bits: 1.5 (raw 15000) against 2 (raw 20000) is
    // vrLessThan.
    if (ka == kCurr || kb == kCurr) {
        const __int128 x = CurrencyRaw128(a, ka), y = CurrencyRaw128(b, kb);
        return x < y ? vrLessThan : x > y ? vrGreaterThan : vrEqual;
    }
    // Booleans against integers land here and compare their stored values, so True (-1) is below
    // 0.
    if (IsIntLike(ka) && IsIntLike(kb))
        return CompareInts(a, b);
    CastError(b.VarType(), a.VarType());
}

bool operator==(const Variant& a, const Variant& b)
{
    const TVarType ta = a.VarType(), tb = b.VarType();
    // Fast paths for the common same-kind cases.
    if (ta == tb) {
        switch (KindOf(ta)) {
        case kEmpty:
        case kNull: return true;
        case kInt:
        case kBool:
        case kCurr: return VA::Int(a) == VA::Int(b);
        case kFloat:
        case kDate: return VA::Dbl(a) == VA::Dbl(b);
        default: break;
        }
    }
    // Null never equals a non-Null value, and this answers false before VarCompareValue is asked.
    // Other pairs can still raise there, e.g. two arrays.
    if (ta == varNull || tb == varNull)
        return false;
    return VarCompareValue(a, b) == vrEqual;
}

// Each of these asks VarCompareValue. A Null against a non-Null value, or a NaN, gives vrNotEqual,
// so all four return false.
bool operator<(const Variant& a, const Variant& b) { return VarCompareValue(a, b) == vrLessThan; }
bool operator>(const Variant& a, const Variant& b) { return VarCompareValue(a, b) == vrGreaterThan; }
bool operator<=(const Variant& a, const Variant& b)
{
    const auto r = VarCompareValue(a, b);
    return r == vrLessThan || r == vrEqual;
}
bool operator>=(const Variant& a, const Variant& b)
{
    const auto r = VarCompareValue(a, b);
    return r == vrGreaterThan || r == vrEqual;
}

// Empty and Null match only their own kind, unlike ==, where Empty equals 0 and the blank text.
bool VarSameValue(const Variant& a, const Variant& b)
{
    const Kind ka = KindOf(a), kb = KindOf(b);
    if (ka == kEmpty || ka == kNull || kb == kEmpty || kb == kNull)
        return ka == kb;
    return a == b;
}

// ---- arithmetic ----

namespace {

enum Op { opAdd, opSub, opMul, opDiv };

// Narrows to Integer when the result fits and no operand was wide: 2 + 3 is Integer 5, while Int64
// 2 + 3 is Int64 5.
Variant IntResult(int64_t r, bool wide)
{
    if (!wide && r >= INT32_MIN && r <= INT32_MAX)
        return Variant(int(r));
    return Variant(static_cast<long long>(r));
}

// Overflow raises only when finite inputs produced an infinity. Infinite inputs carry through, and
// NaN results never raise.
Variant DoubleResult(double r, double x, double y)
{
    if (std::isinf(r) && std::isfinite(x) && std::isfinite(y))
        throw EOverflow(QStringLiteral("Floating point overflow"));
    return Variant(r);
}

Variant DoubleOp(Op op, double x, double y)
{
    switch (op) {
    case opAdd: return DoubleResult(x + y, x, y);
    case opSub: return DoubleResult(x - y, x, y);
    case opMul: return DoubleResult(x * y, x, y);
    case opDiv:
        // Any zero divisor raises, 0 / 0 included.
        if (y == 0)
            ZeroDivide();
        return DoubleResult(x / y, x, y);
    }
    return Variant();
}

[[noreturn]] void CurrencyOverflow()
{
    throw EVariantOverflowError(QStringLiteral("Arithmetic overflow occurred"));
}

// Raises the variant overflow error rather than truncating when the 128-bit raw value leaves
// int64.
Currency CurrencyFrom128(__int128 raw)
{
    if (raw > INT64_MAX || raw < INT64_MIN)
        CurrencyOverflow();
    return Currency::FromRaw(int64_t(raw));
}

// n / d rounded ties to even.
__int128 DivRound(__int128 n, __int128 d)
{
    // Ties move the truncated quotient to the even neighbour: 7 / 2 gives 4, 5 / 2 gives 2, and -7
    // / 2 gives -4.
    __int128 q = n / d;
    __int128 r = n % d;
    if (r < 0) r = -r;
    __int128 ad = d < 0 ? -d : d;
    if (2 * r > ad || (2 * r == ad && (q & 1) != 0))
        q += ((n < 0) != (d < 0)) ? -1 : 1;
    return q;
}

// Adds and subtracts raw ten-thousandths in 128 bits and raises when the result leaves int64.
// Multiplication and division depend on which sides are money.
Variant CurrencyOp(Op op, const Variant& a, Kind ka, const Variant& b, Kind kb)
{
    // Text meets money as money.
    auto raw = [](const Variant& v, Kind& k) -> __int128 {
        // Text met by money is parsed as Currency and then counts as money itself, so "3" times
        // money multiplies as two amounts.
        if (k != kStr)
            return CurrencyRaw128(v, k);
        k = kCurr;
        return v.AsCurrency().Value;
    };
    const __int128 x = raw(a, ka);
    const __int128 y = raw(b, kb);
    switch (op) {
    case opAdd: return Variant(CurrencyFrom128(x + y));
    case opSub: return Variant(CurrencyFrom128(x - y));
    case opMul:
        // Money times money carries scale 10^8 and is divided back by 10000, ties to even: 1.5 *
        // 2.5 is 15000 * 25000 = 375000000, then raw 37500, or 3.75. With only one money side, the
        // other raw value divides back to its count exactly, since it is a multiple of 10000: 3 *
        // 1.25 is 3 * 12500 = 37500.
        if (ka == kCurr && kb == kCurr)
            return Variant(CurrencyFrom128(DivRound(x * y, 10000)));
        // Money times a count: exact.
        return Variant(CurrencyFrom128(ka == kCurr ? x * (y / 10000) : (x / 10000) * y));
    case opDiv:
        if (y == 0)
            ZeroDivide();
        // Money divided by a count rounds to the nearest ten-thousandth, ties to even: 10 / 3 is
        // 100000 / 3, giving raw 33333, or 3.3333. Any other division is done in doubles.
        if (ka == kCurr && kb != kCurr)
            return Variant(CurrencyFrom128(DivRound(x, y / 10000)));
        return DoubleOp(opDiv, a.AsDouble(), b.AsDouble());
    }
    return Variant();
}

// Works in int64 with Empty as 0 and True as -1, so True + 1 gives Integer 0.
Variant IntOp(Op op, const Variant& a, Kind ka, const Variant& b, Kind kb)
{
    auto fitsInt64 = [](const Variant& v, Kind k) { return k != kUInt || VA::UInt(v) <= uint64_t(INT64_MAX); };
    // Division always runs in doubles, so 7 / 2 gives Double 3.5. So does any operation with a
    // UInt64 above INT64_MAX.
    if (op == opDiv || !fitsInt64(a, ka) || !fitsInt64(b, kb))
        return DoubleOp(op, a.AsDouble(), b.AsDouble());
    const int64_t x = ka == kEmpty ? 0 : VA::Int(a);
    const int64_t y = kb == kEmpty ? 0 : VA::Int(b);
    // Int64 or UInt64 operands keep the result Int64. Otherwise IntResult narrows it, e.g. Integer
    // 2147483647 + 1 gives Int64 2147483648.
    const bool wide = a.VarType() == varInt64 || b.VarType() == varInt64 || ka == kUInt || kb == kUInt;
    int64_t r;
    bool overflow = false;
    switch (op) {
    case opAdd: overflow = __builtin_add_overflow(x, y, &r); break;
    case opSub: overflow = __builtin_sub_overflow(x, y, &r); break;
    default: overflow = __builtin_mul_overflow(x, y, &r); break;
    }
    // On int64 overflow the same operation is redone in doubles instead of wrapping.
    if (overflow)
        return DoubleOp(op, double(x), double(y));
    return IntResult(r, wide);
}

Variant DateOp(Op op, const Variant& a, Kind ka, const Variant& b, Kind kb)
{
    // Both operands are read as date-time numbers, so a text operand must parse as a date-time.
    const double x = a.AsDateTime(), y = b.AsDateTime();
    const bool da = ka == kDate || ka == kTs, db = kb == kDate || kb == kTs;
    const bool toTs = ka == kTs || kb == kTs;
    auto result = [toTs](double d) {
        return toTs ? Variant(DateTimeToSQLTimeStamp(d)) : Variant::FromDate(d);
    };
    switch (op) {
    case opAdd: return result(x + y);
    // A date minus a date is a plain Double count, e.g. 10.5 - 10.0 gives 0.5. Adding, or a
    // difference with only one date-time side, keeps a date. A timestamp operand makes that result
    // a timestamp.
    case opSub: return da && db ? Variant(x - y) : result(x - y);
    default: return DoubleOp(op, x, y);
    }
}

// Every operand becomes a TBcd first, so BCD dominates any other numeric kind.
Variant BcdOp(Op op, const Variant& a, const Variant& b)
{
    const TBcd x = a.AsBcd(), y = b.AsBcd();
    TBcd r;
    switch (op) {
    case opAdd: BcdAdd(x, y, r); break;
    case opSub: BcdSubtract(x, y, r); break;
    case opMul: BcdMultiply(x, y, r); break;
    case opDiv: BcdDivide(x, y, r); break;
    }
    return Variant(r);
}

Variant BinaryOp(Op op, const Variant& a, const Variant& b)
{
    const Kind ka = KindOf(a), kb = KindOf(b);
    // Null propagates before any other check, so Null plus an array is Null rather than an error.
    if (ka == kNull || kb == kNull)
        return Variant::Null();
    if (ka == kArr || kb == kArr || ka >= kErr || kb >= kErr)
        InvalidOp();
    if (ka == kEmpty && kb == kEmpty)
        return Variant();
    // Only + between texts and Empty concatenates: "1" + "2" is "12". By contrast, "1" + 2 reaches
    // the double path below and gives 3.0.
    if (op == opAdd && (ka == kStr || kb == kStr) && (ka == kStr || ka == kEmpty) && (kb == kStr || kb == kEmpty)) {
        const QString s = (ka == kStr ? VA::Str(a) : QString()) + (kb == kStr ? VA::Str(b) : QString());
        // The result keeps the text type of the first text operand.
        const TVarType t = ka == kStr ? a.VarType() : b.VarType();
        if (t == varOleStr) return Variant::FromOleStr(s);
        if (t == varString) return Variant::FromString(s);
        return Variant(s);
    }
    // The order of these tests is the precedence of kinds: BCD, then dates, doubles, money, text
    // read as a number, and finally integers.
    if (ka == kBcd || kb == kBcd)
        return BcdOp(op, a, b);
    if (ka == kTs || kb == kTs || ka == kDate || kb == kDate)
        return DateOp(op, a, ka, b, kb);
    if (ka == kFloat || kb == kFloat)
        return DoubleOp(op, a.AsDouble(), b.AsDouble());
    if (ka == kCurr || kb == kCurr)
        return CurrencyOp(op, a, ka, b, kb);
    if (ka == kStr || kb == kStr)
        return DoubleOp(op, a.AsDouble(), b.AsDouble());
    return IntOp(op, a, ka, b, kb);
}

}  // namespace

Variant operator+(const Variant& a, const Variant& b) { return BinaryOp(opAdd, a, b); }
Variant operator-(const Variant& a, const Variant& b) { return BinaryOp(opSub, a, b); }
Variant operator*(const Variant& a, const Variant& b) { return BinaryOp(opMul, a, b); }
Variant operator/(const Variant& a, const Variant& b) { return BinaryOp(opDiv, a, b); }

Variant Variant::operator-() const
{
    switch (KindOf(FType)) {
    case kEmpty:
    case kNull: return *this;
    case kInt:
    case kBool:
        // Negating INT64_MIN has no int64 result, so it becomes a double.
        if (FInt == INT64_MIN)
            return Variant(-double(FInt));
        // Narrow types go through IntResult: negating Integer INT32_MIN gives Int64 2147483648,
        // and negating True (-1) gives Integer 1.
        return IntResult(-FInt, FType == varInt64);
    case kUInt:
        // A UInt64 up to INT64_MAX negates to Int64, and larger values become doubles.
        if (FUInt <= uint64_t(INT64_MAX))
            return Variant(static_cast<long long>(-int64_t(FUInt)));
        return Variant(-double(FUInt));
    case kFloat:
    // Single, Double and Date keep their type when negated.
    case kDate: return VA::MakeDouble(FType, -FDouble);
    case kCurr:
        if (FInt == INT64_MIN)
            CurrencyOverflow();
        return Variant(Currency::FromRaw(-FInt));
    case kStr: return Variant(-AsDouble());
    case kBcd: {
        TBcd r;
        BcdSubtract(IntegerToBcd(0), VA::Bcd(*this), r);
        return Variant(r);
    }
    default:
        InvalidOp();
    }
}
