/*
 * Implements the money arithmetic on a 128-bit mantissa and a scale. Arithmetic and parsed results
 * pass through FromParts or normalise, which round half to even down to 28 places and then shed
 * places until the mantissa fits 96 bits, throwing ZoltError when none are left. TryParse and
 * FromDouble build a raw mantissa and scale for FromParts; addition aligns both operands to the
 * larger scale, and multiplication adds the scales. ReadPlainDecimal separately reads plain
 * decimal text into a double.
 */
#include "models/Decimal.h"

#include "models/Errors.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace ZOLT::Win10::Core::Models {

namespace {

using Mantissa = Decimal::Mantissa;

// 2^96 - 1: the largest mantissa of the money type.
constexpr Mantissa kMaxMantissa = (static_cast<Mantissa>(1) << 96) - 1;

// Holds 10^0 through 10^38; 10^38 is the largest power of ten a signed 128-bit integer holds.
constexpr auto kPowersOfTen = [] {
    std::array<Mantissa, 39> powers{};
    powers[0] = 1;
    for (std::size_t i = 1; i < powers.size(); ++i)
        powers[i] = powers[i - 1] * 10;
    return powers;
}();

constexpr Mantissa pow10(int n)
{
    return kPowersOfTen[n];
}

[[noreturn]] void overflow()
{
    throw ZoltError(QStringLiteral("Value was either too large or too small for a Decimal."));
}

Mantissa absolute(Mantissa m)
{
    return m < 0 ? -m : m;
}

// m / 10^digits, the half going to the even neighbour.
Mantissa divideHalfEven(Mantissa m, int digits)
{
    if (digits <= 0)
        return m;
    // Any 128-bit mantissa is below 10^39, so dividing by more than 38 digits leaves less than a
    // half, which rounds to 0.
    if (digits > 38)
        return 0;
    const Mantissa divisor = pow10(digits);
    Mantissa q = m / divisor;
    const Mantissa r = absolute(m % divisor);
    const Mantissa twice = r * 2;  // r < 10^38, fits
    // Truncation rounds q toward zero; more than half, or exactly half with q odd, steps away from
    // zero: 25 gives 2, 35 gives 4, -35 gives -4.
    if (twice > divisor || (twice == divisor && (q % 2) != 0))
        q += (m < 0 ? -1 : 1);
    return q;
}

// Brings a raw result into range: at most 28 places, mantissa within 96 bits,
// giving up places (rounded half to even) before giving up.
Decimal normalise(Mantissa m, int scale)
{
    if (scale > Decimal::kMaxScale) {
        m = divideHalfEven(m, scale - Decimal::kMaxScale);
        scale = Decimal::kMaxScale;
    }
    while (absolute(m) > kMaxMantissa && scale > 0) {
        m = divideHalfEven(m, 1);
        --scale;
    }
    if (absolute(m) > kMaxMantissa)
        overflow();
    return Decimal::FromParts(m, scale);
}

// a and b brought to the same scale, or false when that overflows.
bool align(Mantissa& a, int sa, Mantissa& b, int sb, int& scale)
{
    scale = std::max(sa, sb);
    // The smaller-scaled operand is multiplied up: 1.5 (15, scale 1) and 2.25 (225, scale 2)
    // become 150 and 225 at scale 2.
    return !__builtin_mul_overflow(a, pow10(scale - sa), &a) && !__builtin_mul_overflow(b, pow10(scale - sb), &b);
}

}  // namespace

Decimal Decimal::FromParts(Mantissa mantissa, int scale)
{
    if (scale < 0) {
        // A negative scale is multiplied out to scale 0, so (5, -3) becomes 5000; below -38 the
        // power table has no entry.
        if (scale < -38 || __builtin_mul_overflow(mantissa, pow10(-scale), &mantissa))
            overflow();
        scale = 0;
    }
    if (scale > kMaxScale || absolute(mantissa) > kMaxMantissa)
        return normalise(mantissa, scale);
    Decimal d;
    d.m_mantissa = mantissa;
    d.m_scale = scale;
    return d;
}

Decimal Decimal::FromDouble(double value)
{
    if (!std::isfinite(value))
        overflow();
    if (value == 0.0)
        return Decimal();
    // 15 significant digits: d.dddddddddddddde±XX
    char buf[40];
    // Precision 14 in scientific form gives 15 significant digits: 2.675 prints as
    // 2.67500000000000e+00, read below as 267500000000000 with exponent 0.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    std::string_view text(buf, res.ptr - buf);
    const auto e = text.find('e');
    int exponent = 0;
    // The exponent's plus sign is skipped because std::from_chars does not accept one.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
    Mantissa m = 0;
    int digits = 0;
    for (char c : text.substr(0, e)) {
        if (c >= '0' && c <= '9') {
            m = m * 10 + (c - '0');
            ++digits;
        }
    }
    // Continuing 2.675: scale 14, and stripping trailing zeros leaves 2675 at scale 3. 1e20 gives
    // scale -6, which FromParts multiplies out.
    int scale = (digits - 1) - exponent;
    while (scale > 0 && m % 10 == 0) {
        m /= 10;
        --scale;
    }
    if (value < 0)
        m = -m;
    if (scale > kMaxScale + 15)
        return Decimal();  // far below the smallest step
    return FromParts(m, scale);
}

std::optional<Decimal> Decimal::TryParse(std::string_view text)
{
    // Digits are added only while the mantissa is below 10^36, so m*10+9 stays well inside 128
    // bits.
    constexpr Mantissa kAccumulateLimit = pow10(36);
    std::size_t i = 0;
    const std::size_t n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    Mantissa m = 0;
    int scale = 0;
    bool tooLarge = false;
    bool roundUp = false;
    bool dropping = false;
    auto isDigit = [&](std::size_t k) { return k < n && text[k] >= '0' && text[k] <= '9'; };
    const std::size_t intStart = i;
    for (; isDigit(i); ++i) {
        // Integer digits past the limit set tooLarge, and the text is rejected below even if a
        // negative exponent would bring it into range.
        if (m < kAccumulateLimit)
            m = m * 10 + (text[i] - '0');
        else
            tooLarge = true;
    }
    const bool hasInt = i > intStart;
    bool hasFraction = false;
    if (i < n && text[i] == '.') {
        const std::size_t fracStart = ++i;
        for (; isDigit(i); ++i) {
            if (!dropping && m < kAccumulateLimit) {
                m = m * 10 + (text[i] - '0');
                ++scale;
            } else if (!dropping) {
                dropping = true;  // places past 36 digits: only the first decides
                roundUp = text[i] >= '5';
            }
        }
        hasFraction = i > fracStart;
    }
    if (!hasInt && !hasFraction)
        return std::nullopt;
    int exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            expNegative = text[i++] == '-';
        const std::size_t expStart = i;
        for (; isDigit(i); ++i) {
            // Exponent digits past 100000 are consumed but ignored: a huge positive exponent makes
            // FromParts throw, giving nullopt; a huge negative one rounds the mantissa to 0.
            if (exponent < 100000)
                exponent = exponent * 10 + (text[i] - '0');
        }
        if (i == expStart)
            return std::nullopt;
        if (expNegative)
            exponent = -exponent;
    }
    if (i != n || tooLarge)
        return std::nullopt;
    // Applied to the magnitude before the sign, so the one dropped digit rounds away from zero.
    if (roundUp)
        m += 1;
    // Zero of any form returns 0 at scale 0, so "0.00" does not keep its places.
    if (m == 0)
        return Decimal();
    try {
        return FromParts(negative ? -m : m, scale - exponent);
    } catch (const ZoltError&) {
        return std::nullopt;
    }
}

std::optional<Decimal> Decimal::TryParse(QStringView text)
{
    // toLatin1 turns characters outside Latin-1 into '?', which the digit checks reject.
    const QByteArray latin = text.trimmed().toLatin1();
    return TryParse(std::string_view(latin.constData(), latin.size()));
}

Decimal Decimal::Parse(QStringView text)
{
    if (auto d = TryParse(text))
        return *d;
    throw ZoltError(QStringLiteral("Input string '%1' was not in a correct format.").arg(text));
}

std::string Decimal::toStdString() const
{
    Mantissa m = absolute(m_mantissa);
    char digits[48];
    int len = 0;
    do {
        digits[len++] = char('0' + int(m % 10));
        m /= 10;
    } while (m != 0);
    // Digits are collected least significant first and padded until there are more of them than
    // places, so mantissa 1 at scale 3 prints "0.001".
    while (len <= m_scale)
        digits[len++] = '0';
    std::string out;
    out.reserve(len + 2);
    if (m_mantissa < 0)
        out.push_back('-');
    for (int i = len - 1; i >= 0; --i) {
        out.push_back(digits[i]);
        if (i == m_scale && i != 0)
            out.push_back('.');
    }
    return out;
}

QString Decimal::toString() const
{
    return QString::fromLatin1(toStdString());
}

double Decimal::toDouble() const
{
    const std::string text = toStdString();
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

Decimal Decimal::Round(int decimals) const
{
    if (decimals < 0)
        decimals = 0;
    if (m_scale <= decimals)
        return *this;
    // 2.675 rounded to 2 places divides 2675 by 10: remainder 5 is exactly half and 267 is odd, so
    // the result is 2.68.
    return FromParts(divideHalfEven(m_mantissa, m_scale - decimals), decimals);
}

Decimal operator+(const Decimal& a, const Decimal& b)
{
    Mantissa x = a.m_mantissa, y = b.m_mantissa, sum;
    int scale;
    if (!align(x, a.m_scale, y, b.m_scale, scale) || __builtin_add_overflow(x, y, &sum))
        overflow();
    return normalise(sum, scale);
}

Decimal operator-(const Decimal& a, const Decimal& b)
{
    return a + (-b);
}

Decimal operator*(const Decimal& a, const Decimal& b)
{
    Mantissa x = a.m_mantissa, y = b.m_mantissa, product;
    int sx = a.m_scale, sy = b.m_scale;
    // Only absurd operands overflow 128 bits; they give up their last places.
    while (__builtin_mul_overflow(x, y, &product)) {
        if (sx == 0 && sy == 0)
            overflow();
        if (sx >= sy) {
            x = divideHalfEven(x, 1);
            --sx;
        } else {
            y = divideHalfEven(y, 1);
            --sy;
        }
    }
    // The scales can add up to 56; normalise rounds the product back to at most 28.
    return normalise(product, sx + sy);
}

Decimal Decimal::operator-() const
{
    Decimal d = *this;
    d.m_mantissa = -d.m_mantissa;
    return d;
}

int Decimal::compare(const Decimal& a, const Decimal& b)
{
    // Whole parts first, then the places brought to 28 digits: no overflow for
    // any pair of values in range.
    const Mantissa ia = a.m_mantissa / pow10(a.m_scale);
    const Mantissa ib = b.m_mantissa / pow10(b.m_scale);
    if (ia != ib)
        return ia < ib ? -1 : 1;
    // Division and remainder both truncate toward zero, so fractions keep the sign: -1.5 and -1.25
    // share whole part -1, and -5e27 below -2.5e27 puts -1.5 first.
    const Mantissa fa = (a.m_mantissa % pow10(a.m_scale)) * pow10(kMaxScale - a.m_scale);
    const Mantissa fb = (b.m_mantissa % pow10(b.m_scale)) * pow10(kMaxScale - b.m_scale);
    return fa < fb ? -1 : (fa > fb ? 1 : 0);
}

const char* ReadPlainDecimal(const char* text, const char* end, double& value)
{
    static constexpr double PowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const bool negative = text < end && *text == '-';
    const char* p = text + (negative ? 1 : 0);
    if (p >= end || !isDigit(*p))
        return nullptr;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int places = 0;
    // A leading zero is taken alone: on "012" the number ends after the 0 and the pointer returned
    // is at the 1.
    if (*p == '0') {
        ++p;
    } else {
        while (p < end && isDigit(*p)) {
            // Past 19 digits the mantissa wraps, but such text then fails the test below and goes
            // to from_chars.
            mantissa = mantissa * 10 + std::uint64_t(*p++ - '0');
            ++digits;
        }
    }
    if (p < end && *p == '.') {
        const char* fraction = ++p;
        while (p < end && isDigit(*p)) {
            mantissa = mantissa * 10 + std::uint64_t(*p++ - '0');
            ++digits;
        }
        places = int(p - fraction);
        if (places == 0)
            return nullptr;  // "1." is not a plain decimal
    }
    if (p < end && (*p == 'e' || *p == 'E'))
        return nullptr;
    // Here the mantissa is below 2^53 and places within 22, so both are exact doubles and one
    // division rounds correctly: "12.34" is 1234 / 100.
    if (digits <= 15 || (digits <= 19 && mantissa <= (std::uint64_t(1) << 53) && places <= 22)) {
        value = double(mantissa) / PowersOfTen[places];
        if (negative)
            value = -value;
        return p;
    }
    return std::from_chars(text, p, value).ec == std::errc() ? p : nullptr;
}

}  // namespace ZOLT::Win10::Core::Models
