#pragma once

#include <QString>
#include <QStringView>

#include <compare>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>

namespace ZOLT::Win10::Core::Models {

// The money type of receipts and reports: an exact base-ten number that keeps
// the digits it was given (12.50 stays 12.50, 12.5 stays 12.5). A mantissa of
// up to 96 bits with a scale of 0..28 digits after the point.
class Decimal
{
public:
    using Mantissa = __int128;
    static constexpr int kMaxScale = 28;

    constexpr Decimal() = default;
    template<std::integral I>
    constexpr Decimal(I value) : m_mantissa(static_cast<Mantissa>(value)) {}  // NOLINT: as exact as the integer

    // mantissa × 10^-scale; throws ZoltError when it does not fit.
    static Decimal FromParts(Mantissa mantissa, int scale);
    // The double's value to 15 significant digits, trailing zeros dropped
    // (2.675 gives 2.675). Throws ZoltError for NaN, infinities and values
    // beyond the range.
    static Decimal FromDouble(double value);
    // Invariant text: [sign] digits [. digits] [e|E [sign] digits].
    static std::optional<Decimal> TryParse(std::string_view text);
    static std::optional<Decimal> TryParse(QStringView text);
    // Throws ZoltError on text that is not a number.
    static Decimal Parse(QStringView text);

    Mantissa mantissa() const { return m_mantissa; }
    int scale() const { return m_scale; }
    bool isZero() const { return m_mantissa == 0; }
    bool isNegative() const { return m_mantissa < 0; }

    // The stored digits, invariant: "-12.50", "0.001", "12".
    std::string toStdString() const;
    QString toString() const;
    double toDouble() const;

    // Rounded to at most `decimals` places, halves to the even neighbour. A
    // value with fewer places is returned as it is.
    Decimal Round(int decimals) const;

    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    Decimal operator-() const;
    Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
    Decimal& operator-=(const Decimal& other) { return *this = *this - other; }
    Decimal& operator*=(const Decimal& other) { return *this = *this * other; }

    // By value: 12.5 == 12.50.
    friend bool operator==(const Decimal& a, const Decimal& b) { return compare(a, b) == 0; }
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) { return compare(a, b) <=> 0; }

private:
    static int compare(const Decimal& a, const Decimal& b);

    Mantissa m_mantissa = 0;
    int m_scale = 0;
};

// A plain decimal at the start of [text, end): an optional '-', digits (no
// other digit after a leading zero), an optional point with digits, and no
// exponent after it. Read to the nearest double, the value std::from_chars
// finds: digits that fit 2^53 with at most 22 places by one exact division
// (both numbers are exact doubles), longer ones by from_chars. Returns where
// the number ends, or null when the text does not start with one (the caller
// then reads it the full way).
const char* ReadPlainDecimal(const char* text, const char* end, double& value);

}  // namespace ZOLT::Win10::Core::Models
