// Binary-coded decimals: exact amounts of up to 64 digits, packed two digits a byte.
#include "FMTBcd.h"
#include "DecimalText.h"

#include <charconv>
#include <cmath>

namespace {

// The most digits a TBcd holds; Fit and NormalizeBcd keep every result within it.
constexpr int kMaxDigits = 64;
constexpr int kMaxPlaces = 63;   // six bits of SignSpecialPlaces

// value = Digits × 10^-Scale; Digits may have leading zeros and is never empty.
struct Num {
    bool Negative = false;
    std::string Digits = "0";
    int Scale = 0;

    // Zero or negative when every digit lies below the point: Digits "5" with Scale 2 is 0.05 and
    // gives -1.
    int IntDigits() const { return int(Digits.size()) - Scale; }
    // Zero is judged by the digits alone, so a Num can be a negative zero; callers test IsZero
    // before they write or compare the sign.
    bool IsZero() const { return Digits.find_first_not_of('0') == std::string::npos; }
};

[[noreturn]] void RaiseBcdOverflow() { throw EBcdOverflowException(QStringLiteral("BCD overflow")); }

void StripLeading(Num& n)   // leading zeros of the integer part, keeping one digit
{
    size_t k = 0;
    // Stops at the first non-zero integer digit, or when one integer digit is left; a number with
    // no integer digit is then padded to exactly one. Example: "00123" with Scale 2 becomes "123"
    // (1.23), and "5" with Scale 2 becomes "005" (0.05).
    while (k + 1 < n.Digits.size() && int(n.Digits.size() - k) > n.Scale && n.Digits[k] == '0')
        ++k;
    n.Digits.erase(0, k);
    if (int(n.Digits.size()) <= n.Scale)
        n.Digits.insert(0, size_t(n.Scale + 1 - int(n.Digits.size())), '0');
}

void StripTrailing(Num& n)   // trailing zeros of the fraction
{
    while (n.Scale > 0 && n.Digits.back() == '0') {
        n.Digits.pop_back();
        --n.Scale;
    }
}

// Magnitude +1 in the last place.
void Increment(std::string& digits)
{
    int i = int(digits.size()) - 1;
    while (i >= 0 && digits[size_t(i)] == '9') {
        digits[size_t(i)] = '0';
        --i;
    }
    // All nines carry out of the top, so "999" becomes "1000" and the digit count grows by one.
    if (i < 0)
        digits.insert(digits.begin(), '1');
    else
        ++digits[size_t(i)];
}

// Keeps `places` decimals, halves away from zero; more places are padded with zeros.
void Rescale(Num& n, int places)
{
    if (places >= n.Scale) {
        n.Digits.append(size_t(places - n.Scale), '0');
        n.Scale = places;
        return;
    }
    // Only the first dropped digit decides the rounding, which is all that rounding halves away
    // from zero needs. Example: "12345" with Scale 3 (12.345) kept to one place drops "45", sees
    // '4' and gives 12.3; "12355" gives 12.4.
    const size_t drop = size_t(n.Scale - places);
    if (drop > n.Digits.size())
        n.Digits.insert(0, drop - n.Digits.size(), '0');
    const bool up = n.Digits[n.Digits.size() - drop] >= '5';
    n.Digits.erase(n.Digits.size() - drop);
    n.Scale = places;
    // When every digit is dropped, "0" is left, and Increment can still lift it: "7" with Scale 1
    // (0.7) kept to zero places ends as "1".
    if (n.Digits.empty())
        n.Digits = "0";
    if (up)
        Increment(n.Digits);
}

// Fits the 64 digits: integer digits must fit, decimals are rounded off as far as needed.
void Fit(Num& n)
{
    StripLeading(n);
    const int intDigits = std::max(1, n.IntDigits());
    if (n.IntDigits() > kMaxDigits)
        RaiseBcdOverflow();
    // Places are limited both by the six-bit field and by the digits left after the integer part,
    // so 60 integer digits leave at most 4 places.
    const int maxPlaces = std::min(kMaxPlaces, kMaxDigits - intDigits);
    if (n.Scale > maxPlaces) {
        Rescale(n, maxPlaces);
        // Rounding can carry into a new integer digit (…999.99995 rounds up), so leading zeros are
        // stripped and the integer part is checked again.
        StripLeading(n);
        if (n.IntDigits() > kMaxDigits)
            RaiseBcdOverflow();
    }
    if (int(n.Digits.size()) > kMaxDigits) {   // the "0" kept before a 64-place fraction
        n.Digits.erase(0, 1);
    }
}

Num FromBcd(const TBcd& b)
{
    Num n;
    // Digits are read high nibble first. A nibble above 9 reads as 0, the scale is capped at the
    // precision, and bit 0x80 is the sign. Example: bytes 0x12 0x34 with Precision 4 and places 2
    // give "1234" with Scale 2, which is 12.34.
    const int precision = std::min<int>(b.Precision, kMaxDigits);
    if (precision == 0)
        return n;
    n.Digits.clear();
    for (int i = 0; i < precision; ++i) {
        const uint8_t byte = b.Fraction[i / 2];
        int digit = (i % 2 == 0) ? (byte >> 4) : (byte & 0x0F);
        if (digit > 9)
            digit = 0;
        n.Digits.push_back(char('0' + digit));
    }
    n.Scale = std::min(int(b.SignSpecialPlaces & 0x3F), precision);
    n.Negative = (b.SignSpecialPlaces & 0x80) != 0;
    return n;
}

TBcd ToBcd(Num n)
{
    Fit(n);
    TBcd b;
    b.Precision = uint8_t(n.Digits.size());
    b.SignSpecialPlaces = uint8_t(n.Scale & 0x3F);
    // A zero is never stored with the sign bit.
    if (n.Negative && !n.IsZero())
        b.SignSpecialPlaces |= 0x80;
    for (size_t i = 0; i < n.Digits.size(); ++i) {
        const uint8_t digit = uint8_t(n.Digits[i] - '0');
        b.Fraction[i / 2] |= (i % 2 == 0) ? uint8_t(digit << 4) : digit;
    }
    return b;
}

TDecimal ToDecimal(const Num& n)
{
    TDecimal d;
    d.Negative = n.Negative;
    d.Digits = n.Digits;
    // Gives Digits with no leading or trailing zeros and Exponent as the place of the point, so
    // the value is 0.<Digits> × 10^Exponent. "01234" with Scale 2 gives "1234" and 2; "005" with
    // Scale 2 gives "5" and -1; zero gives no digits and 0.
    d.Exponent = n.IntDigits();
    size_t lead = 0;
    while (lead < d.Digits.size() && d.Digits[lead] == '0')
        ++lead;
    d.Digits.erase(0, lead);
    d.Exponent -= int(lead);
    while (!d.Digits.empty() && d.Digits.back() == '0')
        d.Digits.pop_back();
    if (d.Digits.empty()) {
        d.Exponent = 0;
        d.Negative = false;
    }
    return d;
}

Num FromDecimal(const TDecimal& d)
{
    Num n;
    if (d.IsZero())
        return n;
    n.Negative = d.Negative;
    const int len = int(d.Digits.size());
    // An Exponent at least the digit count is a whole number padded with zeros ("12" with 4 gives
    // 1200); a smaller positive Exponent puts the point inside the digits; otherwise zeros go in
    // front ("5" with -1 gives "05", Scale 2).
    if (d.Exponent >= len) {
        if (d.Exponent > kMaxDigits)
            RaiseBcdOverflow();
        n.Digits = d.Digits + std::string(size_t(d.Exponent - len), '0');
        n.Scale = 0;
    } else if (d.Exponent > 0) {
        n.Digits = d.Digits;
        n.Scale = len - d.Exponent;
    } else {
        // An Exponent of -64 or lower means a value below 10^-64, which rounding to at most 63
        // places would make zero anyway.
        if (-d.Exponent > kMaxPlaces)   // far below the smallest place: zero
            return Num();
        n.Digits = std::string(size_t(-d.Exponent), '0') + d.Digits;
        n.Scale = len - d.Exponent;
    }
    return n;
}

// ---- magnitudes as digit strings

int CompareMag(std::string a, std::string b)
{
    // With leading zeros gone, the longer string is the larger magnitude, and strings of equal
    // length compare digit by digit.
    a.erase(0, std::min(a.find_first_not_of('0'), a.size()));
    b.erase(0, std::min(b.find_first_not_of('0'), b.size()));
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string AddMag(const std::string& a, const std::string& b)
{
    std::string r;
    int carry = 0;
    int i = int(a.size()) - 1, j = int(b.size()) - 1;
    // The loop runs once more for a final carry, so "95" + "7" gives "102".
    while (i >= 0 || j >= 0 || carry) {
        int s = carry + (i >= 0 ? a[size_t(i--)] - '0' : 0) + (j >= 0 ? b[size_t(j--)] - '0' : 0);
        r.push_back(char('0' + s % 10));
        carry = s / 10;
    }
    std::reverse(r.begin(), r.end());
    return r.empty() ? "0" : r;
}

std::string SubMag(const std::string& a, const std::string& b)   // a >= b
{
    std::string r;
    int borrow = 0;
    int i = int(a.size()) - 1, j = int(b.size()) - 1;
    // Only a's digits are walked, so the result keeps a's length with leading zeros; any extra
    // digits of b must be zeros when a >= b.
    while (i >= 0) {
        int s = (a[size_t(i--)] - '0') - borrow - (j >= 0 ? b[size_t(j--)] - '0' : 0);
        borrow = s < 0;
        if (s < 0)
            s += 10;
        r.push_back(char('0' + s));
    }
    std::reverse(r.begin(), r.end());
    return r.empty() ? "0" : r;
}

std::string MulMag(const std::string& a, const std::string& b)
{
    // Each digit product is added at i + j + 1, and carries then move left. The result has exactly
    // a.size() + b.size() digits, leading zeros included: "12" × "3" gives "036".
    std::vector<int> acc(a.size() + b.size(), 0);
    for (int i = int(a.size()) - 1; i >= 0; --i)
        for (int j = int(b.size()) - 1; j >= 0; --j)
            acc[size_t(i + j + 1)] += (a[size_t(i)] - '0') * (b[size_t(j)] - '0');
    for (int k = int(acc.size()) - 1; k > 0; --k) {
        acc[size_t(k - 1)] += acc[size_t(k)] / 10;
        acc[size_t(k)] %= 10;
    }
    std::string r;
    for (int v : acc)
        r.push_back(char('0' + v));
    return r;
}

Num Add(const Num& x, const Num& y, bool negateY)
{
    Num a = x, b = y;
    if (negateY)
        b.Negative = !b.Negative;
    const int scale = std::max(a.Scale, b.Scale);
    Rescale(a, scale);
    Rescale(b, scale);
    Num r;
    r.Scale = scale;
    if (a.Negative == b.Negative) {
        r.Digits = AddMag(a.Digits, b.Digits);
        r.Negative = a.Negative;
    } else if (CompareMag(a.Digits, b.Digits) >= 0) {
        r.Digits = SubMag(a.Digits, b.Digits);
        r.Negative = a.Negative;
    } else {
        r.Digits = SubMag(b.Digits, a.Digits);
        r.Negative = b.Negative;
    }
    return r;
}

int Compare(const Num& a, const Num& b)
{
    const bool az = a.IsZero(), bz = b.IsZero();
    // A zero counts as positive whatever its sign flag, so -0 equals 0; for two negatives the
    // magnitude order is reversed.
    const bool an = a.Negative && !az, bn = b.Negative && !bz;
    if (an != bn)
        return an ? -1 : 1;
    Num x = a, y = b;
    const int scale = std::max(x.Scale, y.Scale);
    Rescale(x, scale);
    Rescale(y, scale);
    const int c = CompareMag(x.Digits, y.Digits);
    return an ? -c : c;
}

bool ParseBcdText(const QString& text, QChar sep, Num& n)
{
    int i = 0;
    int end = int(text.size());
    // Characters with codes up to 32 (spaces and control characters) are trimmed at both ends.
    while (i < end && text[i].unicode() <= 32)
        ++i;
    while (end > i && text[end - 1].unicode() <= 32)
        --end;
    n = Num();
    if (i < end && (text[i] == u'-' || text[i] == u'+')) {
        n.Negative = text[i] == u'-';
        ++i;
    }
    std::string digits;
    int scale = 0;
    bool point = false;
    // Only digits and one separator are accepted, with no exponent or group separators. "12." and
    // ".5" parse; a lone sign fails because it has no digits. Example: "  -1,50 " with ',' gives
    // Negative, "150", Scale 2.
    for (; i < end; ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            digits.push_back(char(c.unicode()));
            if (point)
                ++scale;
        } else if (c == sep && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (digits.empty())
        return false;
    n.Digits = digits;
    n.Scale = scale;
    StripLeading(n);
    // Too many integer digits make the text invalid instead of raising; surplus decimals are
    // rounded off later by ToBcd.
    if (n.IntDigits() > kMaxDigits)
        return false;
    return true;
}

} // namespace

bool operator==(const TBcd& a, const TBcd& b) { return Compare(FromBcd(a), FromBcd(b)) == 0; }
int BcdCompare(const TBcd& a, const TBcd& b) { return Compare(FromBcd(a), FromBcd(b)); }
int BcdScale(const TBcd& b) { return FromBcd(b).Scale; }

int BcdPrecision(const TBcd& b)
{
    Num n = FromBcd(b);
    StripLeading(n);
    // For a value below 1 the count is its scale, so 0.05 gives 2, while 12.34 gives 4.
    return std::max(0, n.IntDigits() == 1 && n.Digits[0] == '0' ? n.Scale : int(n.Digits.size()));
}

bool IsBcdNegative(const TBcd& b)
{
    const Num n = FromBcd(b);
    return n.Negative && !n.IsZero();
}

TBcd NullBcd() { return TBcd(); }

bool TryStrToBcd(const QString& s, TBcd& b) { return TryStrToBcd(s, b, FormatSettings); }

bool TryStrToBcd(const QString& s, TBcd& b, const TFormatSettings& fs)
{
    Num n;
    if (!ParseBcdText(s, fs.DecimalSeparator, n))
        return false;
    b = ToBcd(n);
    return true;
}

TBcd StrToBcd(const QString& s) { return StrToBcd(s, FormatSettings); }

TBcd StrToBcd(const QString& s, const TFormatSettings& fs)
{
    TBcd b;
    if (!TryStrToBcd(s, b, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid BCD value").arg(s));
    return b;
}

QString BcdToStr(const TBcd& b) { return BcdToStr(b, FormatSettings); }

QString BcdToStr(const TBcd& b, const TFormatSettings& fs)
{
    Num n = FromBcd(b);
    // Stripping both ends gives the shortest text, so 012.3400 becomes "12.34", with no exponent
    // however small the value.
    StripLeading(n);
    StripTrailing(n);
    const int intLen = n.IntDigits();
    QString s = (n.Negative && !n.IsZero()) ? QStringLiteral("-") : QString();
    s += QString::fromLatin1(n.Digits.data(), intLen);
    if (n.Scale > 0)
        s += fs.DecimalSeparator + QString::fromLatin1(n.Digits.data() + intLen, n.Scale);
    return s;
}

QString BcdToStrF(const TBcd& b, TFloatFormat format, int precision, int digits)
{
    return BcdToStrF(b, format, precision, digits, FormatSettings);
}

QString BcdToStrF(const TBcd& b, TFloatFormat format, int precision, int digits, const TFormatSettings& fs)
{
    return DecimalToTextF(ToDecimal(FromBcd(b)), format, precision, digits, fs);
}

TBcd DoubleToBcd(double v)
{
    if (!std::isfinite(v))
        RaiseBcdOverflow();
    return ToBcd(FromDecimal(DecimalFromDouble(v)));
}

double BcdToDouble(const TBcd& b)
{
    const Num n = FromBcd(b);
    // Text such as "1234e-2" is parsed by std::from_chars, which rounds to the nearest double; the
    // sign is applied afterwards.
    const std::string text = n.Digits + "e-" + std::to_string(n.Scale);
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return n.Negative ? -v : v;
}

TBcd IntegerToBcd(int64_t v)
{
    Num n;
    n.Negative = v < 0;
    // Negating in uint64_t gives INT64_MIN its magnitude 9223372036854775808, which int64_t cannot
    // hold.
    n.Digits = std::to_string(v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v));
    return ToBcd(n);
}

int64_t BcdToInteger(const TBcd& b, bool truncate)
{
    Num n = FromBcd(b);
    // Truncation drops the fraction digits, toward zero; otherwise Rescale rounds halves away from
    // zero, so -2.5 gives -3. FromBcd caps Scale at the digit count, so the resize cannot
    // underflow.
    if (truncate) {
        n.Digits.resize(n.Digits.size() - size_t(n.Scale));
        if (n.Digits.empty())
            n.Digits = "0";
        n.Scale = 0;
    } else {
        Rescale(n, 0);
    }
    TDecimal d = ToDecimal(n);
    int64_t raw = 0;
    if (!DecimalToScaled(d, 0, raw))
        RaiseBcdOverflow();
    return raw;
}

TBcd CurrToBcd(Currency c)
{
    Num n;
    n.Negative = c.Value < 0;
    n.Digits = std::to_string(c.Value < 0 ? uint64_t(0) - uint64_t(c.Value) : uint64_t(c.Value));
    // The raw Currency value counts ten-thousandths: raw 123450 becomes "123450" with Scale 4,
    // which is 12.345.
    n.Scale = 4;
    return ToBcd(n);
}

bool BcdToCurr(const TBcd& b, Currency& c)
{
    // the usual case (money and decimal(18, 4) columns): up to 18 digits and 4 places need no
    // rounding and fit 64 bits before scaling, so the digits are read straight off
    const int places = b.SignSpecialPlaces & 0x3F;
    // Eighteen digits stay below 2^63, but multiplying by up to 10000 can still overflow;
    // __builtin_mul_overflow catches that and sends the value to the general path. Example:
    // "012345" with 2 places gives 12345 × 100, raw 1234500, which is 123.45.
    if (b.Precision <= 18 && places <= 4 && places <= b.Precision) {
        int64_t v = 0;
        for (int i = 0; i < b.Precision; ++i) {
            const uint8_t byte = b.Fraction[i / 2];
            const int digit = (i % 2 == 0) ? (byte >> 4) : (byte & 0x0F);
            v = v * 10 + (digit > 9 ? 0 : digit);
        }
        static constexpr int64_t kScale[] = {10000, 1000, 100, 10, 1};
        int64_t raw;
        if (!__builtin_mul_overflow(v, kScale[places], &raw)) {
            c = Currency::FromRaw((b.SignSpecialPlaces & 0x80) ? -raw : raw);
            return true;
        }
    }
    TDecimal d = ToDecimal(FromBcd(b));
    DecimalRoundDecimalsEven(d, 4);   // money rounds halves to even
    int64_t raw = 0;
    if (!DecimalToScaled(d, 4, raw))
        return false;
    c = Currency::FromRaw(raw);
    return true;
}

bool NormalizeBcd(const TBcd& in, TBcd& out, int precision, int places)
{
    // Rejects a precision outside 1..64 and places outside 0..min(63, precision).
    if (precision < 1 || precision > kMaxDigits || places < 0 || places > std::min(kMaxPlaces, precision))
        return false;
    Num n = FromBcd(in);
    Rescale(n, places);
    StripLeading(n);
    // An integer part of "0" counts as no integer digits, so 0.5 fits precision 1 with 1 place.
    // Example: 12.345 at precision 5 with 2 places rounds to "1235" (12.35) and is padded to
    // "01235".
    const int intDigits = (n.IntDigits() == 1 && n.Digits[0] == '0') ? 0 : n.IntDigits();
    if (intDigits > precision - places)
        return false;
    if (int(n.Digits.size()) < precision)
        n.Digits.insert(0, size_t(precision - int(n.Digits.size())), '0');
    else if (int(n.Digits.size()) > precision)   // only the "0" before a fraction that fills the precision
        n.Digits.erase(0, n.Digits.size() - size_t(precision));
    TBcd r;
    r.Precision = uint8_t(precision);
    r.SignSpecialPlaces = uint8_t(places);
    if (n.Negative && !n.IsZero())
        r.SignSpecialPlaces |= 0x80;
    for (size_t i = 0; i < n.Digits.size(); ++i) {
        const uint8_t digit = uint8_t(n.Digits[i] - '0');
        r.Fraction[i / 2] |= (i % 2 == 0) ? uint8_t(digit << 4) : digit;
    }
    out = r;
    return true;
}

void BcdAdd(const TBcd& a, const TBcd& b, TBcd& r) { r = ToBcd(Add(FromBcd(a), FromBcd(b), false)); }
void BcdSubtract(const TBcd& a, const TBcd& b, TBcd& r) { r = ToBcd(Add(FromBcd(a), FromBcd(b), true)); }

void BcdMultiply(const TBcd& a, const TBcd& b, TBcd& r)
{
    const Num x = FromBcd(a), y = FromBcd(b);
    Num p;
    p.Digits = MulMag(x.Digits, y.Digits);
    // The product is exact, since the digit strings multiply and the scales add; ToBcd then rounds
    // it to 64 digits, or raises when the integer part is too long.
    p.Scale = x.Scale + y.Scale;
    p.Negative = x.Negative != y.Negative;
    r = ToBcd(p);
}

void BcdDivide(const TBcd& a, const TBcd& b, TBcd& r)
{
    const Num x = FromBcd(a), y = FromBcd(b);
    if (y.IsZero())
        throw EZeroDivide(QStringLiteral("Floating point division by zero"));
    // Quotient truncated at 64 places: the first dropped digit is all that rounding half away needs.
    const int places = kMaxDigits;
    // The dividend gets 64 + y.Scale zeros, so the quotient read at scale 64 + x.Scale is x / y.
    // For 1 / 3 the quotient is "0" followed by 64 threes, which is later rounded to 63 places.
    std::string dividend = x.Digits + std::string(size_t(places + y.Scale), '0');
    std::string divisor = y.Digits;
    // The divisor keeps at least one digit, and it has a non-zero digit because y is not zero.
    divisor.erase(0, std::min(divisor.find_first_not_of('0'), divisor.size() - 1));
    std::string quotient;
    std::string rem = "0";
    for (char c : dividend) {
        rem.push_back(c);
        rem.erase(0, std::min(rem.find_first_not_of('0'), rem.size() - 1));
        int q = 0;
        // Each quotient digit comes from at most nine subtractions, since rem stays below ten
        // times the divisor.
        while (CompareMag(rem, divisor) >= 0) {
            rem = SubMag(rem, divisor);
            ++q;
        }
        quotient.push_back(char('0' + q));
    }
    Num n;
    n.Digits = quotient;
    n.Scale = places + x.Scale;
    n.Negative = x.Negative != y.Negative;
    StripLeading(n);
    if (n.IntDigits() > kMaxDigits)
        RaiseBcdOverflow();
    const int maxPlaces = std::min(kMaxPlaces, kMaxDigits - std::max(1, n.IntDigits()));
    if (n.Scale > maxPlaces)
        Rescale(n, maxPlaces);
    // Trailing zeros from the padding are stripped, so 1 / 4 is stored as 0.25.
    StripTrailing(n);
    r = ToBcd(n);
}
