// Exact decimals and date-times in the embedded engine's storage forms.
#include "SqlInternal.h"

#include <array>
#include <cmath>
#include <QLocale>

namespace sqlimpl {

// Returns 10^n from a table of 10^0..10^38 built on first use. Any n outside 0..38 gets 10^38, so
// callers that may pass a larger exponent test the range first, as rescale and DecDiv do.
i128 Pow10(int n)
{
    static const auto table = [] {
        std::array<i128, 39> t{};
        t[0] = 1;
        for (size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] * 10;
        return t;
    }();
    return n >= 0 && n < 39 ? table[size_t(n)] : table[38];
}

namespace {

using u128 = unsigned __int128;
// The largest power of ten a 64-bit chunk holds whole. DecToBytes peels the fraction into 18-digit
// chunks with it, nine base-100 bytes each.
constexpr uint64_t kP18 = 1000000000000000000ull;

// Negating in unsigned arithmetic keeps the most negative i128 from overflowing.
u128 absU(i128 v) { return v < 0 ? u128(0) - u128(v) : u128(v); }
// At most 38 digits, the coefficient limit every Dec result is held to.
bool fits38(i128 v) { return absU(v) < u128(Pow10(kDecMaxDigits)); }
bool fitsI64(i128 v) { return v >= INT64_MIN && v <= INT64_MAX; }

// v / 10^k, k in 1..38, rounded half away from zero or cut
i128 dropDigits(i128 v, int k, bool cut)
{
    const i128 f = Pow10(k);
    i128 q = v / f;
    // Rounds on the remainder. With k = 2, 1250 leaves q 12 and remainder 50, and 50 * 2 >= 100
    // moves q to 13; -1250 gives -13. With cut, the quotient keeps C++'s truncation toward zero.
    if (!cut && absU(v % f) * 2 >= u128(f)) q += v < 0 ? -1 : 1;
    return q;
}

// A value of up to 256 bits (little-endian limbs) and its sign: the exact intermediate of
// the rare sums, products and quotients that pass 128 bits before their result is rounded.
struct Wide {
    // Limb w[0] is the lowest. The limbs hold only the magnitude; the sign sits in neg.
    uint64_t w[4] = {};
    bool neg = false;
    bool over = false;   // passed 256 bits
};

// Puts |v| in the low two limbs and keeps its sign apart: the sign-magnitude form every Wide
// helper works on.
Wide wideOf(i128 v)
{
    Wide r;
    const u128 m = absU(v);
    r.w[0] = uint64_t(m);
    r.w[1] = uint64_t(m >> 64);
    r.neg = v < 0;
    return r;
}

// Multiplies the magnitude by a 64-bit factor limb by limb. A carry out of the top limb sets over
// instead of being dropped.
void mulSmall(Wide& x, uint64_t m)
{
    u128 carry = 0;
    for (uint64_t& l : x.w) {
        const u128 p = u128(l) * m + carry;
        l = uint64_t(p);
        carry = p >> 64;
    }
    if (carry) x.over = true;
}

// Multiplies by 10^k in steps of at most 10^19, the largest power of ten below 2^64. For example,
// k = 40 runs 10^19, 10^19, then 10^2. A k of 0 or less leaves x unchanged.
void mulPow10(Wide& x, int k)
{
    for (; k > 0; k -= 19) mulSmall(x, uint64_t(Pow10(std::min(k, 19))));
}

// Divides the magnitude in place, from the top limb down, and returns the remainder. Each step's
// 128-bit dividend is the previous remainder followed by one limb, so nothing overflows. d must
// not be 0.
uint64_t divSmall(Wide& x, uint64_t d)
{
    u128 rem = 0;
    for (int i = 3; i >= 0; --i) {
        const u128 cur = (rem << 64) | x.w[i];
        x.w[i] = uint64_t(cur / d);
        rem = cur % d;
    }
    return uint64_t(rem);
}

// x becomes the quotient (toward zero); returns the remainder's magnitude
u128 divWide(Wide& x, u128 d)
{
    // Divisors that fit 64 bits take the limb-wise path; larger ones use bit-at-a-time long
    // division.
    if ((d >> 64) == 0) return divSmall(x, uint64_t(d));
    Wide q;
    q.neg = x.neg;
    u128 rem = 0;
    for (int bit = 255; bit >= 0; --bit) {
        // rem may fill all 128 bits before the shift. Its lost top bit is kept in top, and when it
        // is set the true value is surely at least d. The wrapped subtraction then leaves the
        // right remainder.
        const bool top = (rem >> 127) != 0;
        rem = (rem << 1) | ((x.w[bit / 64] >> (bit % 64)) & 1);
        if (top || rem >= d) {
            rem -= d;
            q.w[bit / 64] |= uint64_t(1) << (bit % 64);
        }
    }
    x = q;
    return rem;
}

// Compares magnitudes only, from the top limb down; signs play no part.
int cmpMag(const Wide& a, const Wide& b)
{
    for (int i = 3; i >= 0; --i)
        if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
    return 0;
}

void addMag(Wide& a, const Wide& b)
{
    u128 carry = 0;
    for (int i = 0; i < 4; ++i) {
        const u128 s = u128(a.w[i]) + b.w[i] + carry;
        a.w[i] = uint64_t(s);
        carry = s >> 64;
    }
    if (carry) a.over = true;
}

// The borrow is read from the wrapped 128-bit difference, whose high bits are set when a limb
// underflows. The precondition keeps the result non-negative.
void subMag(Wide& a, const Wide& b)   // |a| >= |b|
{
    uint64_t borrow = 0;
    for (int i = 0; i < 4; ++i) {
        const u128 s = u128(a.w[i]) - b.w[i] - borrow;
        a.w[i] = uint64_t(s);
        borrow = (s >> 64) ? 1 : 0;
    }
}

// Equal signs add magnitudes. Otherwise the larger magnitude keeps its sign and loses the smaller
// one. Equal magnitudes give zero carrying a's sign.
Wide addWide(Wide a, const Wide& b)
{
    if (a.neg == b.neg) { addMag(a, b); return a; }
    if (cmpMag(a, b) >= 0) { subMag(a, b); return a; }
    Wide r = b;
    subMag(r, a);
    return r;
}

// Schoolbook product of two 2-limb magnitudes into at most four limbs, so it never sets over. The
// sign is the exclusive or of the operand signs.
Wide mulWide(i128 a, i128 b)
{
    const u128 x = absU(a), y = absU(b);
    const uint64_t xs[2] = {uint64_t(x), uint64_t(x >> 64)}, ys[2] = {uint64_t(y), uint64_t(y >> 64)};
    Wide r;
    for (int i = 0; i < 2; ++i) {
        u128 carry = 0;
        for (int j = 0; j < 2; ++j) {
            const u128 p = u128(xs[i]) * ys[j] + r.w[i + j] + carry;
            r.w[i + j] = uint64_t(p);
            carry = p >> 64;
        }
        r.w[i + 2] = uint64_t(carry);
    }
    r.neg = (a < 0) != (b < 0);
    return r;
}

// Accepts only magnitudes below 10^38 held in the low two limbs. A larger or overflowed value
// reports failure, which the callers turn into the overflow error.
bool wideToDec(const Wide& x, int scale, Dec& r)
{
    if (x.over || x.w[2] || x.w[3]) return false;
    const u128 m = (u128(x.w[1]) << 64) | x.w[0];
    if (m >= u128(Pow10(kDecMaxDigits))) return false;
    r.c = x.neg ? -i128(m) : i128(m);
    r.scale = scale;
    return true;
}

// x has `have` places; the result gets `scale`
bool finish(Wide x, int have, int scale, Dec& r)
{
    // Dropping places divides out all but the last dropped digit, then rounds on that digit alone,
    // half away from zero by magnitude. Example: 123456 with have 5 and scale 2 is divided by 100
    // to 1234, then by 10 to 123 with remainder 4, so it stays 1.23.
    if (have > scale) {
        int rest = have - scale - 1;   // all dropped digits but the first decide nothing
        for (; rest > 0; rest -= 19) divSmall(x, uint64_t(Pow10(std::min(rest, 19))));
        if (divSmall(x, 10) >= 5) {
            Wide one;
            one.w[0] = 1;
            addMag(x, one);
        }
    } else mulPow10(x, scale - have);
    return wideToDec(x, scale, r);
}

// c has `have` places (up to 76)
bool rescale(i128 c, int have, int scale, bool cut, Dec& r)
{
    // Lowers the scale through dropDigits (more than 38 dropped digits leaves 0) or raises it by
    // multiplying, which fails on i128 overflow. Either way the result must fit 38 digits.
    // Example: c 1235 with have 3 at scale 2 rounds to 124.
    if (have > scale) c = have - scale > kDecMaxDigits ? 0 : dropDigits(c, have - scale, cut);
    else if (have < scale && __builtin_mul_overflow(c, Pow10(scale - have), &c)) return false;
    if (!fits38(c)) return false;
    r.c = c;
    r.scale = scale;
    return true;
}

// digits without sign or point: the integer part (leading zeros allowed), then the fraction
bool decFromDigits(bool neg, const char* intPart, int ni, const char* frac, int nf, Dec& d)
{
    // Leading zeros are stripped so they don't count against the 38 digits. Fraction digits are
    // kept only while the total stays at 38, and the first dropped one rounds the rest half up by
    // magnitude. Example: '007.125' gives c 7125 at scale 3.
    while (ni > 0 && *intPart == '0') { ++intPart; --ni; }
    if (ni > kDecMaxDigits) return false;
    const int keep = std::min(nf, kDecMaxDigits - ni);
    u128 c = 0;
    for (int i = 0; i < ni; ++i) c = c * 10 + u128(intPart[i] - '0');
    for (int i = 0; i < keep; ++i) c = c * 10 + u128(frac[i] - '0');
    int scale = keep;
    if (keep < nf && frac[keep] >= '5' && ++c == u128(Pow10(kDecMaxDigits))) {   // 0.99...9 past 38 digits
        // A round that reaches 10^38 costs one place. A fraction of 38 nines followed by 5 becomes
        // c 10^37 at scale 37, which is 1. With no places to give, the value cannot fit.
        if (scale == 0) return false;
        c /= 10;
        --scale;
    }
    d.c = neg ? -i128(c) : i128(c);
    d.scale = scale;
    return true;
}

// |c| as decimal digits
std::string digitsOf(i128 v)
{
    u128 u = absU(v);
    char buf[48];
    int n = 0;
    // Divides in 128 bits only while the value needs them, then finishes in 64 bits. Digits come
    // out lowest first and are reversed. Zero yields '0'; the sign is left to the caller.
    while (u >> 64) { buf[n++] = char('0' + int(u % 10)); u /= 10; }
    uint64_t s = uint64_t(u);
    do { buf[n++] = char('0' + int(s % 10)); s /= 10; } while (s);
    return std::string(std::make_reverse_iterator(buf + n), std::make_reverse_iterator(buf));
}

} // namespace

int DecToBytes(const Dec& d, char* buf)
{
    int n = 0;
    i128 ip;        // floor of the value
    u128 frac = 0;  // the rest times 10^scale
    const int s = std::clamp(d.scale, 0, kDecMaxDigits);
    if (s == 0) ip = d.c;
    else if (fitsI64(d.c) && s <= 18) {
        const int64_t c = int64_t(d.c), f = int64_t(Pow10(s));
        int64_t q = c / f, r = c % f;
        if (r < 0) { r += f; --q; }
        ip = q;
        frac = uint64_t(r);
    } else {
        const i128 f = Pow10(s);
        i128 q = d.c / f, r = d.c % f;
        if (r < 0) { r += f; --q; }
        ip = q;
        frac = u128(r);
    }
    if (fitsI64(ip)) {
        buf[n++] = 'N';
        const uint64_t u = uint64_t(int64_t(ip)) ^ (uint64_t(1) << 63);
        for (int i = 7; i >= 0; --i) buf[n++] = char(uint8_t(u >> (8 * i)));
    } else {
        buf[n++] = ip < 0 ? 'M' : 'O';
        const u128 u = u128(ip) ^ (u128(1) << 127);
        for (int i = 15; i >= 0; --i) buf[n++] = char(uint8_t(u >> (8 * i)));
    }
    if (frac) {
        int digits = s;
        // An odd number of places gets one more zero digit so the digits pair into whole bytes.
        // 0.5 at scale 1 is written as the byte 50, which DecFromBlob reads back as one place.
        if (digits % 2) { frac *= 10; ++digits; }
        int bytes = digits / 2;
        uint8_t fb[19];
        // Fills fb from its last byte backwards, nine bytes per 18-digit chunk. fb holds at most
        // 19 bytes, which is 38 places.
        for (int i = bytes - 1; i >= 0;) {
            uint64_t chunk;
            if ((frac >> 64) == 0) { chunk = uint64_t(frac) % kP18; frac = uint64_t(frac) / kP18; }
            else { chunk = uint64_t(frac % kP18); frac /= kP18; }
            for (int k = 0; k < 9 && i >= 0; ++k, --i) { fb[i] = uint8_t(chunk % 100); chunk /= 100; }
        }
        while (bytes > 0 && fb[bytes - 1] == 0) --bytes;
        for (int i = 0; i < bytes; ++i) buf[n++] = char(fb[i]);
    }
    return n;
}

// Turns money held as units of 1/10000 into the exact bytes DecToBytes would write at scale
// places, without building a Dec. Returns 0 when scale is outside 0..4 or the integer digits
// exceed precision - scale. Example: raw 12345 at scale 2 gives div 100, q 123, floor 1, fraction
// byte 23.
int CurrencyToDecBytes(int64_t raw, int precision, int scale, char* buf)
{
    if (scale < 0 || scale > 4) return 0;
    static constexpr int64_t kP10[] = {1, 10, 100, 1000, 10000};
    // the places dropped rounded half away from zero, as DecRescale does
    const int64_t div = kP10[4 - scale];
    int64_t q = raw / div;
    const int64_t r = raw % div;
    if ((r < 0 ? -r : r) * 2 >= div && r != 0) q += raw < 0 ? -1 : 1;
    // the integer digits within precision - scale, as DecFits has it
    if (precision > 0 && precision <= 18) {
        const uint64_t a = q < 0 ? uint64_t(0) - uint64_t(q) : uint64_t(q);
        int64_t limit = 1;
        // q already carries scale places, so |q| < 10^precision is the same test as at most
        // precision - scale integer digits. The 1..18 bound keeps limit inside int64.
        for (int k = 0; k < precision; ++k) limit *= 10;
        if (a >= uint64_t(limit)) return 0;
    }
    // the stored form of DecToBytes: the floor as 'N' and 8 bytes, then the fraction in base 100
    const int64_t unit = kP10[scale];
    // Floor division again. raw -12345 at scale 2 gives q -123, then ip -2 and frac 77, since -2 +
    // 0.77 = -1.23.
    int64_t ip = q / unit, frac = q % unit;
    if (frac < 0) {
        frac += unit;
        --ip;
    }
    int n = 0;
    buf[n++] = 'N';
    const uint64_t u = uint64_t(ip) ^ (uint64_t(1) << 63);
    for (int i = 7; i >= 0; --i) buf[n++] = char(uint8_t(u >> (8 * i)));
    if (frac) {
        int digits = scale;
        uint64_t f = uint64_t(frac);
        // Scales 1 and 3 pad a zero digit to fill the last pair, as DecToBytes does.
        if (digits % 2) {
            f *= 10;
            ++digits;
        }
        int bytes = digits / 2;
        uint8_t fb[2];
        for (int i = bytes - 1; i >= 0; --i) {
            fb[i] = uint8_t(f % 100);
            f /= 100;
        }
        while (bytes > 0 && fb[bytes - 1] == 0) --bytes;
        for (int i = 0; i < bytes; ++i) buf[n++] = char(fb[i]);
    }
    return n;
}

// Copies DecToBytes' output into a QByteArray of exactly that length.
QByteArray DecToBlob(const Dec& d)
{
    char buf[kDecBlobMax];
    return QByteArray(buf, DecToBytes(d, buf));
}

// Checks the layout only: a known tag, the head length, at most 19 fraction bytes (38 places), and
// a last byte in 1..99, since DecToBytes never ends on a zero byte. Any blob of this shape passes,
// whatever wrote it.
bool IsDecBlob(const void* p, int n)
{
    if (!p || n < 9) return false;
    const uint8_t* b = static_cast<const uint8_t*>(p);
    int head;
    switch (b[0]) {
    case 'N': head = 9; break;
    case 'M': case 'O': head = 17; break;
    case 'D': return n == 18 && b[17] == 0;   // the form of earlier builds
    default: return false;
    }
    return n == head || (n > head && n <= head + 19 && b[n - 1] != 0 && b[n - 1] < 100);
}

// Reverses DecToBytes. The floor's sign bit is flipped back and the fraction bytes are read as
// base-100 digits. A last byte ending in 0 marks the pad digit of an odd scale, which is removed.
// The value is floor * 10^scale + fraction. Expects a blob IsDecBlob accepted.
Dec DecFromBlob(const void* p, int n)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    Dec d;
    if (b[0] == 'D') {   // value * 10^8 of earlier builds
        u128 u = 0;
        for (int i = 1; i <= 16; ++i) u = (u << 8) | b[i];
        d.c = i128(u ^ (u128(1) << 127));
        d.scale = 8;
        // The 'D' form always carries 8 places. Trailing zeros are stripped so the scale is the
        // smallest that holds the value.
        while (d.scale > 0 && d.c % 10 == 0) { d.c /= 10; --d.scale; }
        return d;
    }
    int pos;
    i128 ip;
    if (b[0] == 'N') {
        uint64_t u = 0;
        for (int i = 1; i <= 8; ++i) u = (u << 8) | b[i];
        ip = int64_t(u ^ (uint64_t(1) << 63));
        pos = 9;
    } else {
        u128 u = 0;
        for (int i = 1; i <= 16; ++i) u = (u << 8) | b[i];
        ip = i128(u ^ (u128(1) << 127));
        pos = 17;
    }
    const int k = n - pos;
    if (k <= 0) { d.c = ip; return d; }
    u128 f;
    // Up to 9 bytes (18 digits) fit a uint64; longer fractions accumulate in 128 bits.
    if (k <= 9) {
        uint64_t g = 0;
        for (int i = pos; i < n; ++i) g = g * 100 + b[i];
        if (b[n - 1] % 10 == 0) g /= 10;
        f = g;
    } else {
        f = 0;
        for (int i = pos; i < n; ++i) f = f * 100 + b[i];
        if (b[n - 1] % 10 == 0) f /= 10;
    }
    // Example: the bytes 12 and 50 give 1250, cut to 125, with scale 2*2-1 = 3, that is 0.125.
    d.scale = 2 * k - (b[n - 1] % 10 == 0 ? 1 : 0);
    d.c = ip * Pow10(d.scale) + i128(f);
    return d;
}

// Accepts an optional sign, digits and at most one point, with digits on at least one side of it,
// so '5.' and '.5' pass. Exponents, inner spaces, a second point and a lone point or sign fail.
// Surrounding whitespace is trimmed.
bool DecFromText(const QString& text, Dec& d)
{
    const QString s = text.trimmed();
    int i = 0;
    const int n = int(s.size());
    bool neg = false;
    if (i < n && (s[i] == u'-' || s[i] == u'+')) { neg = s[i] == u'-'; ++i; }
    std::string ip, fp;
    bool dot = false;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c == u'.' && !dot) { dot = true; continue; }
        if (c < u'0' || c > u'9') return false;
        (dot ? fp : ip) += char(c);
    }
    if (ip.empty() && fp.empty()) return false;
    return decFromDigits(neg, ip.data(), int(ip.size()), fp.data(), int(fp.size()), d);
}

// Places the point scale digits from the right and pads zeros so at least one integer digit shows:
// c 5 at scale 3 prints '0.005'. Trailing zeros within the scale are kept.
QString DecToText(const Dec& d)
{
    const int scale = std::clamp(d.scale, 0, kDecMaxDigits);
    std::string digits = digitsOf(d.c);
    if (int(digits.size()) <= scale) digits.insert(0, size_t(scale + 1) - digits.size(), '0');
    if (scale > 0) digits.insert(digits.size() - size_t(scale), 1, '.');
    if (d.c < 0) digits.insert(0, 1, '-');
    return QString::fromLatin1(digits.data(), qsizetype(digits.size()));
}

Dec DecFromInt(int64_t v)
{
    Dec d;
    d.c = v;
    return d;
}

// Goes through the shortest decimal text of the double, so 0.1 becomes exactly 0.1 and not its
// binary expansion. NaN, infinities and values whose text has more than 38 integer digits raise
// the overflow error.
Dec DecFromDouble(double v)
{
    Dec d;
    if (!std::isfinite(v) || !DecFromText(QString::number(v, 'f', QLocale::FloatingPointShortest), d))
        throw ESqlError(QStringLiteral("Arithmetic overflow error converting float to data type numeric."), 8115);
    return d;
}

double DecToDouble(const Dec& d)
{
    // Integers below 2^53 in magnitude convert exactly; everything else is parsed from its decimal
    // text.
    if (d.scale == 0 && fitsI64(d.c) && (d.c < 0 ? -d.c : d.c) < (int64_t(1) << 53)) return double(int64_t(d.c));
    return DecToText(d).toDouble();
}

bool DecRescale(const Dec& d, int scale, Dec& out, bool cut)
{
    // A target scale outside 0..38 is clamped. cut chooses truncation over rounding half away from
    // zero.
    return rescale(d.c, d.scale, std::clamp(scale, 0, kDecMaxDigits), cut, out);
}

// Allows at most precision - scale integer digits, measured on the coefficient at its own scale.
// Example: numeric(5,2) with 123.4 (c 1234, scale 1) allows e = 4 digits, and 1234 fits. A
// precision of 0 or less means no limit.
bool DecFits(const Dec& d, int precision, int scale)
{
    if (precision <= 0) return true;
    const int e = precision - scale + d.scale;   // digits of the coefficient allowed
    if (e >= kDecMaxDigits) return fits38(d.c);
    return e >= 0 && absU(d.c) < u128(Pow10(e));
}

// Aligns both coefficients to the larger scale and adds in i128 when neither the scaling nor the
// sum overflows: 1.5 + 0.25 is 150 + 25 = 175 at 2 places. The sum is then rounded to scale.
// Otherwise the same steps run in Wide and finish rounds the result.
bool DecAdd(const Dec& a, const Dec& b, int scale, Dec& r)
{
    const int m = std::max(a.scale, b.scale);
    i128 x, y, s;
    if (!__builtin_mul_overflow(a.c, Pow10(m - a.scale), &x) && !__builtin_mul_overflow(b.c, Pow10(m - b.scale), &y) &&
        !__builtin_add_overflow(x, y, &s))
        return rescale(s, m, scale, false, r);
    Wide wx = wideOf(a.c), wy = wideOf(b.c);
    mulPow10(wx, m - a.scale);
    mulPow10(wy, m - b.scale);
    return finish(addWide(wx, wy), m, scale, r);
}

// The product's places are the sum of the operands' places. 1.5 * 2.25 is 3375 at 3 places before
// rounding to scale. Products past i128 are formed exactly in Wide.
bool DecMul(const Dec& a, const Dec& b, int scale, Dec& r)
{
    i128 p;
    if (!__builtin_mul_overflow(a.c, b.c, &p)) return rescale(p, a.scale + b.scale, scale, false, r);
    return finish(mulWide(a.c, b.c), a.scale + b.scale, scale, r);
}

// Scales the dividend so the integer quotient has exactly scale places, then truncates toward
// zero. 1 / 3 at scale 6 gives e 6 and 1000000 / 3 = 333333. A negative e scales the divisor
// instead. b.c must be nonzero; the callers check it.
bool DecDiv(const Dec& a, const Dec& b, int scale, Dec& r)
{
    const int e = scale - a.scale + b.scale;   // the dividend's coefficient is scaled by 10^e
    r.scale = scale;
    if (e < 0) {
        i128 dv;
        // A divisor that cannot be scaled within i128, or by more than 38 places, exceeds any
        // 38-digit dividend, so the quotient is 0.
        r.c = -e > kDecMaxDigits || __builtin_mul_overflow(b.c, Pow10(-e), &dv) ? 0 : a.c / dv;
        return true;
    }
    i128 n;
    if (e <= kDecMaxDigits && !__builtin_mul_overflow(a.c, Pow10(e), &n)) {
        r.c = n / b.c;
        return fits38(r.c);
    }
    Wide w = wideOf(a.c);
    mulPow10(w, e);
    // A dividend past 256 bits would give a quotient far beyond 38 digits, since the divisor is
    // below 10^38.
    if (w.over) return false;
    const bool neg = w.neg != (b.c < 0);
    divWide(w, absU(b.c));
    w.neg = neg;
    return wideToDec(w, scale, r);
}

// The remainder is taken at the larger of the two scales, with the dividend's sign as C++'s %
// gives it. Example: 7.5 % 2 aligns to 75 % 20 = 15 at one place, which is 1.5.
bool DecMod(const Dec& a, const Dec& b, Dec& r)
{
    const int m = std::max(a.scale, b.scale);
    i128 x, y;
    const bool ox = __builtin_mul_overflow(a.c, Pow10(m - a.scale), &x), oy = __builtin_mul_overflow(b.c, Pow10(m - b.scale), &y);
    r.scale = m;
    if (oy) r.c = a.c;   // the divisor is beyond the dividend: the dividend stays (with m places, it fits)
    else if (!ox) r.c = x % y;
    else {
        Wide w = wideOf(a.c);
        mulPow10(w, m - a.scale);
        const i128 rem = i128(divWide(w, absU(y)));
        r.c = a.c < 0 ? -rem : rem;
    }
    return fits38(r.c);
}

// ---- the runtime's BCD

TBcd DecToBcd(const Dec& d, int scale)
{
    // Rescales to the requested places first; a value that cannot take them keeps its own scale.
    Dec x;
    if (!DecRescale(d, scale, x)) x = d;
    // |c|'s digits, last first, without a string (one per decimal cell read)
    uint8_t rev[48];
    int n = 0;
    u128 u = absU(x.c);
    while (u >> 64) { rev[n++] = uint8_t(u % 10); u /= 10; }
    uint64_t low = uint64_t(u);
    do { rev[n++] = uint8_t(low % 10); low /= 10; } while (low);
    // Leading zeros give a value below one a digit before the point. 0.05 at 2 places has the
    // digit 5 and lead 2, packed as 0 0 5 with Precision 3.
    const int lead = std::max(0, x.scale + 1 - n);   // at least one integer digit
    TBcd b;
    b.Precision = uint8_t(n + lead);
    // Bit 7 is the sign and the low bits the places. Digits are packed two per byte, the first in
    // the high nibble.
    b.SignSpecialPlaces = uint8_t((x.c < 0 ? 0x80 : 0) | x.scale);
    for (int k = 0; k < n + lead; ++k) {
        const uint8_t dg = k < lead ? 0 : rev[n - 1 - (k - lead)];
        if (k % 2 == 0) b.Fraction[k / 2] = uint8_t(dg << 4);
        else b.Fraction[k / 2] |= dg;
    }
    return b;
}

Dec BcdToDec(const TBcd& b)
{
    // Splits the nibbles at places into integer and fraction digits and rebuilds the value through
    // decFromDigits. So more than 38 digits round the fraction, or raise the overflow error when
    // the integer part alone is too long.
    const int places = b.SignSpecialPlaces & 0x3F;
    // The digit count is capped at 64, the local buffer's size.
    const int n = std::min<int>(b.Precision, 64);
    char digits[64];
    for (int k = 0; k < n; ++k) {
        const uint8_t byte = b.Fraction[k / 2];
        digits[k] = char('0' + ((k % 2 == 0) ? (byte >> 4) : (byte & 0x0F)));
    }
    const int ni = std::max(0, n - places);
    std::string frac(size_t(std::max(0, places - n)), '0');   // places beyond the digits are leading zeros
    frac.append(digits + ni, size_t(n - ni));
    Dec d;
    if (!decFromDigits((b.SignSpecialPlaces & 0x80) != 0, digits, ni, frac.data(), int(frac.size()), d))
        throw ESqlError(QStringLiteral("Arithmetic overflow error converting numeric to data type numeric."), 8115);
    return d;
}

// ---- dates

DateParts SplitDate(double dt)
{
    // 0001-01-01 .. 9999-12-31 23:59:59.999 as days since 1899-12-30
    if (!std::isfinite(dt) || dt < -693593.0 || dt >= 2958466.0)
        throw ESqlError(QStringLiteral("The conversion of a date value to a datetime data type resulted in an out-of-range value."));
    // Rounds to whole milliseconds, then takes the floor day so a negative value keeps a
    // non-negative time. Example: -0.25 gives ms -21600000, day -1 and rest 64800000, which is
    // 18:00 on 1899-12-29.
    int64_t ms = llround(dt * 86400000.0);
    int64_t day = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
    int64_t rest = ms - day * 86400000;
    DateParts p{};
    CivilFromDays(day, p.y, p.m, p.d);
    p.h = int(rest / 3600000); p.mi = int(rest / 60000 % 60); p.s = int(rest / 1000 % 60); p.ms = int(rest % 1000);
    return p;
}

namespace {

template <class C>
void putCanon(double dt, C* buf)
{
    // Writes exactly 23 characters, 'yyyy-mm-dd hh:mm:ss.fff' with zero-padded fields, without a
    // terminator. One body serves both char and char16_t buffers.
    const DateParts p = SplitDate(dt);
    auto put = [&](int at, int v, int width) {
        for (int k = width - 1; k >= 0; --k) { buf[at + k] = C('0' + v % 10); v /= 10; }
    };
    put(0, p.y, 4); buf[4] = C('-'); put(5, p.m, 2); buf[7] = C('-'); put(8, p.d, 2); buf[10] = C(' ');
    put(11, p.h, 2); buf[13] = C(':'); put(14, p.mi, 2); buf[16] = C(':'); put(17, p.s, 2); buf[19] = C('.'); put(20, p.ms, 3);
}

}  // namespace

QString DateToCanon(double dt)
{
    char16_t buf[kCanonDateLength];
    putCanon(dt, buf);
    return QString(reinterpret_cast<const QChar*>(buf), kCanonDateLength);
}

// out needs room for the 23 characters; no terminator is written.
void DateToCanonBytes(double dt, char* out) { putCanon(dt, out); }

namespace {

// Gregorian leap rule: a year divisible by 4 but not by 100, or divisible by 400, gives February
// 29 days.
bool validDate(int y, int m, int d)
{
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    static const int dim[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int maxd = dim[m - 1] + (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0) ? 1 : 0);
    return d <= maxd;
}

// The canonical form over any text: at(i) gives the i-th character's code.
template <typename At>
bool isCanon(int n, At at)
{
    // Takes a length and an accessor so QString text and raw bytes share one check. It tests only
    // the shape, digits and separators, not whether the fields are in range.
    if (n != 23) return false;
    static const char pattern[] = "dddd-dd-dd dd:dd:dd.ddd";
    for (int i = 0; i < 23; ++i) {
        const unsigned c = at(i);
        if (pattern[i] == 'd' ? (c < '0' || c > '9') : c != unsigned(pattern[i])) return false;
    }
    return true;
}

// A canonical text (checked by the caller) as a date-time; false when the day does not exist.
template <typename At>
bool canonValue(At at, double& dt)
{
    auto num = [&](int from, int width) {
        int v = 0;
        for (int k = 0; k < width; ++k) v = v * 10 + int(at(from + k) - '0');
        return v;
    };
    // The date fields are validated; the time fields are not. An hour of 25 simply adds past the
    // day, which is why stored values must also pass CanonTimeWithinDay.
    int y = num(0, 4), m = num(5, 2), d = num(8, 2);
    if (!validDate(y, m, d)) return false;
    dt = double(DaysFromCivil(y, m, d)) + (num(11, 2) * 3600000.0 + num(14, 2) * 60000.0 + num(17, 2) * 1000.0 + num(20, 3)) / 86400000.0;
    return true;
}

// time part "hh:mm[:ss[.fff]]" with optional AM/PM
bool parseTime(const QString& s, double& frac)
{
    // An empty time is midnight. An AM or PM suffix is removed first; 12 AM becomes 0, and hours
    // before 12 with PM gain 12. Seconds may carry a point or comma fraction, rounded to
    // milliseconds: '1:05:30.5 PM' gives 13:05:30.500.
    QString t = s.trimmed();
    frac = 0;
    if (t.isEmpty()) return true;
    bool pm = false, am = false;
    if (t.endsWith(QLatin1String("PM"), Qt::CaseInsensitive)) { pm = true; t.chop(2); t = t.trimmed(); }
    else if (t.endsWith(QLatin1String("AM"), Qt::CaseInsensitive)) { am = true; t.chop(2); t = t.trimmed(); }
    QStringList hm = t.split(u':');
    if (hm.size() < 2 || hm.size() > 3) return false;
    bool ok1, ok2, ok3 = true;
    int h = hm[0].toInt(&ok1), mi = hm[1].toInt(&ok2);
    double sec = 0;
    if (hm.size() == 3) { QString ss = hm[2]; ss.replace(u',', u'.'); sec = ss.toDouble(&ok3); }
    if (!ok1 || !ok2 || !ok3 || h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 || sec >= 60) return false;
    if (pm && h < 12) h += 12;
    if (am && h == 12) h = 0;
    frac = (h * 3600 + mi * 60) / 86400.0 + std::round(sec * 1000) / 86400000.0;
    return true;
}

}  // namespace

// Shape check only: a canonical-looking text whose day does not exist still passes.
bool IsCanonDate(const QString& s)
{
    return isCanon(int(s.size()), [&](int i) { return unsigned(s[i].unicode()); });
}

// Text of any other shape falls back to the general parser with year, month, day order.
bool CanonToDate(const QString& s, double& dt)
{
    auto at = [&](int i) { return unsigned(s[i].unicode()); };
    if (isCanon(int(s.size()), at)) return canonValue(at, dt);
    return ParseDateText(s, QStringLiteral("ymd"), dt);
}

// The bytes must be exactly canonical; nothing else is parsed.
bool CanonBytesToDate(const char* p, int n, double& dt)
{
    auto at = [&](int i) { return unsigned(static_cast<unsigned char>(p[i])); };
    return isCanon(n, at) && canonValue(at, dt);
}

// Reads only the hour, minute and second fields, so p needs at least the first 19 canonical
// characters.
bool CanonTimeWithinDay(const char* p)
{
    // an hour past 23 or a minute or second past 59 reads as a later time, written otherwise
    const auto two = [p](int i) { return (p[i] - '0') * 10 + (p[i + 1] - '0'); };
    return two(11) <= 23 && two(14) <= 59 && two(17) <= 59;
}

// A stored datetime counts only when it is canonical, within one day's clock, and on a real date.
bool StoredDateValue(const char* p, int n, double& dt)
{
    auto at = [&](int i) { return unsigned(static_cast<unsigned char>(p[i])); };
    return isCanon(n, at) && CanonTimeWithinDay(p) && canonValue(at, dt);
}

// Reads a decimal blob that money can hold exactly into units of 1/10000, plus the places it
// shows. Floor 3 with byte 25 gives raw 32500 and 2 places; byte 50 gives 35000 and 1 place. Other
// tags, more than four places or values past int64 are refused.
bool StoredDecimalCurrency(const void* p, int n, int64_t& raw, int& places)
{
    // 'N', the floor in 8 bytes, up to two base-100 digits of fraction without a trailing zero byte
    const uint8_t* b = static_cast<const uint8_t*>(p);
    if (!b || n < 9 || n > 11 || b[0] != 'N') return false;
    for (int k = 9; k < n; ++k)
        if (b[k] >= 100) return false;
    if (n > 9 && b[n - 1] == 0) return false;
    uint64_t u = 0;
    for (int k = 1; k <= 8; ++k) u = (u << 8) | b[k];
    i128 r = i128(int64_t(u ^ (uint64_t(1) << 63))) * 10000;
    if (n >= 10) r += b[9] * 100;
    if (n == 11) r += b[10];
    if (r > INT64_MAX || r < INT64_MIN) return false;
    raw = int64_t(r);
    places = n == 9 ? 0 : 2 * (n - 9) - (b[n - 1] % 10 == 0 ? 1 : 0);
    return true;
}

// Splits the text at the first space, or at a 'T' in position 10, into a date part and a time
// part. Text whose date part holds a colon is all time and lands on day 2, 1900-01-01. Eight
// digits read as yyyymmdd. Otherwise three numbers separated by '/', '-' or '.' take fmt's letter
// order, and two-digit years below 50 become 20xx: '05.03.24' under 'dmy' is 2024-03-05.
bool ParseDateText(const QString& text, const QString& fmt, double& dt, bool isoYearFirst)
{
    QString s = text.trimmed();
    if (s.isEmpty()) { dt = 2; return true; }   // 1900-01-01
    QString datePart = s, timePart;
    int sp = s.indexOf(u' ');
    int tpos = s.indexOf(u'T');
    if (tpos == 10) { sp = 10; isoYearFirst = true; }   // ISO 8601 with T
    if (sp >= 0) { datePart = s.left(sp); timePart = s.mid(sp + 1); }
    if (datePart.contains(u':')) { timePart = s; datePart.clear(); }
    double frac = 0;
    if (!parseTime(timePart, frac)) return false;
    if (datePart.isEmpty()) { dt = 2 + frac; return true; }
    int y = 0, m = 0, d = 0;
    bool allDigits = std::all_of(datePart.begin(), datePart.end(), [](QChar c) { return c.isDigit(); });
    if (allDigits && datePart.size() == 8) {
        y = datePart.left(4).toInt(); m = datePart.mid(4, 2).toInt(); d = datePart.mid(6, 2).toInt();
    } else {
        QString norm = datePart;
        norm.replace(u'/', u'.').replace(u'-', u'.');
        QStringList parts = norm.split(u'.');
        if (parts.size() != 3) return false;
        int a[3];
        for (int i = 0; i < 3; ++i) {
            bool ok;
            a[i] = parts[i].toInt(&ok);
            if (!ok || parts[i].isEmpty()) return false;
        }
        QString order = fmt.toLower();
        // a leading four-digit year: month and day follow in the format's order
        if (parts[0].size() == 4)
            order = !isoYearFirst && order.indexOf(u'd') < order.indexOf(u'm') ? QStringLiteral("ydm") : QStringLiteral("ymd");
        for (int i = 0; i < 3; ++i) {
            // A format shorter than three letters reads the remaining numbers as days.
            QChar c = i < order.size() ? order[i] : QChar(u'd');
            if (c == u'y') y = a[i];
            else if (c == u'm') m = a[i];
            else d = a[i];
            if (c == u'y' && parts[i].size() <= 2) y = a[i] + (a[i] < 50 ? 2000 : 1900);
        }
    }
    if (!validDate(y, m, d)) return false;
    dt = double(DaysFromCivil(y, m, d)) + frac;
    return true;
}

} // namespace sqlimpl
