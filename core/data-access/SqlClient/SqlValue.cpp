/*
 * Converts between SQL types and their Qt forms: a server type name for each SqlType, decimal
 * parsing from text into canonical digits with precision and scale, and the typed reads of an
 * SqlValue. Each read tries the stored alternatives it accepts in turn and otherwise reaches
 * conversionFailed, which throws an SqlException whose message tells a database null apart from a
 * value of the wrong kind. Text is trimmed before a number, boolean or timestamp is parsed from
 * it.
 */
#include "data-access/SqlClient/SqlValue.h"

#include "data-access/SqlClient/SqlException.h"

#include <cmath>

namespace ZOLT::Win10::Core::Helpers {

// A value outside the listed enumerators falls through to an empty string.
QString sqlTypeName(SqlType type)
{
    switch (type) {
    case SqlType::Int:
        return QStringLiteral("int");
    case SqlType::BigInt:
        return QStringLiteral("bigint");
    case SqlType::NVarChar:
        return QStringLiteral("nvarchar");
    case SqlType::Bit:
        return QStringLiteral("bit");
    case SqlType::Float:
        return QStringLiteral("float");
    case SqlType::Decimal:
        return QStringLiteral("decimal");
    case SqlType::DateTime:
        return QStringLiteral("datetime");
    case SqlType::VarBinary:
        return QStringLiteral("varbinary");
    }
    return {};
}

namespace {

bool isSpace(char c)
{
    // The byte goes through uchar so values above 127 are tested as Latin-1 code points rather
    // than as negative numbers.
    return QChar::isSpace(char32_t(uchar(c)));
}
bool isSpace(char16_t c)
{
    return QChar::isSpace(char32_t(c));
}

// [sign] digits [. digits], at least one digit, surrounding white space
// allowed; read by hand, since every decimal cell of a result comes here.
template<class Char> bool parseDecimal(const Char* begin, const Char* end, SqlDecimal* out)
{
    while (begin < end && isSpace(*begin))
        ++begin;
    while (end > begin && isSpace(end[-1]))
        --end;
    const Char* p = begin;
    bool minus = false;
    if (p < end && (*p == '+' || *p == '-'))
        minus = *p++ == '-';
    const Char* whole = p;
    while (p < end && *p >= '0' && *p <= '9')
        ++p;
    const Char* wholeEnd = p;
    const Char* fraction = p;
    const Char* fractionEnd = p;
    if (p < end && *p == '.') {
        fraction = ++p;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
        fractionEnd = p;
    }
    // Anything left over, or no digit on either side of the point, rejects the text: "." and "1e5"
    // fail, while ".5" and "5." pass.
    if (p != end || (whole == wholeEnd && fraction == fractionEnd))
        return false;
    // Leading zeros are dropped but one digit is kept, so "007" becomes "7" and "000" becomes "0".
    while (wholeEnd - whole > 1 && *whole == '0')
        ++whole;
    // A whole part that is empty or a single zero adds no integer digits; the 38 limit counts the
    // integer digits plus every fraction digit, trailing zeros included.
    const bool wholeZero = whole == wholeEnd || (wholeEnd - whole == 1 && *whole == '0');
    const int integerDigits = wholeZero ? 0 : int(wholeEnd - whole);
    const int scale = int(fractionEnd - fraction);
    if (integerDigits + scale > 38)
        return false;
    bool fractionZero = true;
    for (const Char* f = fraction; f < fractionEnd && fractionZero; ++f)
        fractionZero = *f == '0';
    // The minus sign is kept only for a nonzero value, so "-0.00" becomes "0.00".
    const bool negative = minus && !(wholeZero && fractionZero);

    // The buffer is sized exactly: the optional sign, the whole digits or one written zero, then
    // the point and the fraction. For " -007.50 " that is 1 + 1 + 3 = 5 characters, "-7.50", with
    // scale 2 and precision 3.
    QString digits(qsizetype(negative) + qMax<qsizetype>(1, wholeEnd - whole) + (scale ? scale + 1 : 0),
                   Qt::Uninitialized);
    char16_t* q = reinterpret_cast<char16_t*>(digits.data());
    if (negative)
        *q++ = u'-';
    if (whole == wholeEnd)
        *q++ = u'0';
    for (const Char* w = whole; w < wholeEnd; ++w)
        *q++ = char16_t(uchar(*w));
    if (scale) {
        *q++ = u'.';
        for (const Char* f = fraction; f < fractionEnd; ++f)
            *q++ = char16_t(uchar(*f));
    }
    out->digits = std::move(digits);
    out->scale = scale;
    // Precision is at least 1, so "0" gets precision 1 and scale 0.
    out->precision = qMax(1, integerDigits + scale);
    return true;
}

}  // namespace

bool SqlDecimal::fromText(const QString& text, SqlDecimal* out)
{
    // The UTF-16 units of the string are parsed in place, without conversion.
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    return parseDecimal(p, p + text.size(), out);
}

bool SqlDecimal::fromText(QLatin1String text, SqlDecimal* out)
{
    return parseDecimal(text.data(), text.data() + text.size(), out);
}

SqlDecimal SqlDecimal::fromDouble(double value)
{
    SqlDecimal d;
    // The shortest fixed-notation text that reads back as the same double is parsed, so 0.1 gives
    // digits "0.1" with scale 1; a value whose text is not plain digits (infinity, not-a-number)
    // or needs more than 38 digits throws.
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!fromText(text, &d))
        throw SqlException(QStringLiteral("The number %1 cannot be sent as a decimal.").arg(value));
    return d;
}

SqlValue SqlValue::null(SqlType type)
{
    SqlValue v;
    v.m_type = type;
    // The type stays set beside the empty alternative, so a null still reports its SQL type.
    v.m_data = std::monostate{};
    return v;
}

SqlValue SqlValue::bigInt(qint64 v)
{
    SqlValue out;
    out.m_type = SqlType::BigInt;
    out.m_data = v;
    return out;
}

void SqlValue::conversionFailed(const char* target) const
{
    if (isNull())
        throw SqlException(QStringLiteral("A database null cannot be read as %1.").arg(QLatin1String(target)));
    throw SqlException(
        QStringLiteral("A %1 value cannot be read as %2.").arg(sqlTypeName(m_type), QLatin1String(target)));
}

qint64 SqlValue::toInt64() const
{
    if (auto* i = std::get_if<qint64>(&m_data))
        return *i;
    if (auto* b = std::get_if<bool>(&m_data))
        return *b ? 1 : 0;
    if (auto* d = std::get_if<double>(&m_data)) {
        // The bound keeps the rounded value inside the qint64 range, whose limit is about 9.22e18;
        // larger, infinite or not-a-number doubles fall through to the failure.
        if (std::isfinite(*d) && std::fabs(*d) < 9.2e18)
            return qint64(std::nearbyint(*d));  // halves to even, as the default rounding mode does
    }
    // A decimal is read back through a double parsed from its digit text and rounded the same way,
    // so "2.5" gives 2.
    if (auto* dec = std::get_if<SqlDecimal>(&m_data)) {
        bool ok = false;
        const double d = dec->digits.toDouble(&ok);
        if (ok && std::fabs(d) < 9.2e18)
            return qint64(std::nearbyint(d));
    }
    if (auto* s = std::get_if<QString>(&m_data)) {
        bool ok = false;
        // The text must be a plain integer after trimming: " 42 " gives 42 but "4.5" fails.
        const qint64 v = s->trimmed().toLongLong(&ok);
        if (ok)
            return v;
    }
    conversionFailed("integer");
}

qint32 SqlValue::toInt() const
{
    const qint64 v = toInt64();
    // The range check follows the 64-bit read, so 3000000000 from a bigint throws here instead of
    // wrapping.
    if (v < INT32_MIN || v > INT32_MAX)
        throw SqlException(QStringLiteral("The value %1 is too large for a 32-bit integer.").arg(v));
    return qint32(v);
}

bool SqlValue::toBool() const
{
    // Only a bit, an integer or the words true and false in any letter case convert; the text "1",
    // doubles and decimals fail.
    if (auto* b = std::get_if<bool>(&m_data))
        return *b;
    if (auto* i = std::get_if<qint64>(&m_data))
        return *i != 0;
    if (auto* s = std::get_if<QString>(&m_data)) {
        const QString t = s->trimmed();
        if (t.compare(u"true", Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(u"false", Qt::CaseInsensitive) == 0)
            return false;
    }
    conversionFailed("boolean");
}

double SqlValue::toDouble() const
{
    if (auto* d = std::get_if<double>(&m_data))
        return *d;
    if (auto* i = std::get_if<qint64>(&m_data))
        return double(*i);
    if (auto* b = std::get_if<bool>(&m_data))
        return *b ? 1.0 : 0.0;
    // ok stays false for any other alternative, such as a date or bytes, which then fails.
    bool ok = false;
    double v = 0;
    if (auto* dec = std::get_if<SqlDecimal>(&m_data))
        v = dec->digits.toDouble(&ok);
    else if (auto* s = std::get_if<QString>(&m_data))
        v = s->trimmed().toDouble(&ok);
    if (ok)
        return v;
    conversionFailed("double");
}

QString SqlValue::toText() const
{
    // A null yields a null QString, distinguishable from an empty one; a bit reads as "True" or
    // "False", a double in its shortest round-tripping form, a date as ISO 8601 with milliseconds
    // and bytes as hexadecimal text.
    return std::visit(
        [](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return QString();
            else if constexpr (std::is_same_v<T, qint64>)
                return QString::number(v);
            else if constexpr (std::is_same_v<T, QString>)
                return v;
            else if constexpr (std::is_same_v<T, bool>)
                return v ? QStringLiteral("True") : QStringLiteral("False");
            else if constexpr (std::is_same_v<T, double>)
                return QString::number(v, 'g', QLocale::FloatingPointShortest);
            else if constexpr (std::is_same_v<T, SqlDecimal>)
                return v.digits;
            else if constexpr (std::is_same_v<T, QDateTime>)
                return v.toString(Qt::ISODateWithMs);
            else
                return QString::fromLatin1(v.toHex());
        },
        m_data);
}

SqlDecimal SqlValue::toDecimal() const
{
    if (auto* dec = std::get_if<SqlDecimal>(&m_data))
        return *dec;
    // A 64-bit integer gets precision 19, the most digits a qint64 holds, and scale 0.
    if (auto* i = std::get_if<qint64>(&m_data))
        return SqlDecimal{QString::number(*i), 19, 0};
    if (auto* d = std::get_if<double>(&m_data))
        return SqlDecimal::fromDouble(*d);
    if (auto* b = std::get_if<bool>(&m_data))
        return SqlDecimal{*b ? QStringLiteral("1") : QStringLiteral("0"), 1, 0};
    SqlDecimal out;
    // Text goes through the same parser as fromText, so it needs plain digits and at most 38 of
    // them.
    if (auto* s = std::get_if<QString>(&m_data); s && SqlDecimal::fromText(*s, &out))
        return out;
    conversionFailed("decimal");
}

QDateTime SqlValue::toDateTime() const
{
    if (auto* dt = std::get_if<QDateTime>(&m_data))
        return *dt;
    if (auto* s = std::get_if<QString>(&m_data)) {
        // Text must be ISO 8601, optionally with milliseconds; anything that does not parse to a
        // valid date and time fails.
        const QDateTime dt = QDateTime::fromString(s->trimmed(), Qt::ISODateWithMs);
        if (dt.isValid())
            return dt;
    }
    conversionFailed("date and time");
}

QByteArray SqlValue::toBytes() const
{
    // Only a stored byte array converts; no text or other alternative is turned into bytes.
    if (auto* b = std::get_if<QByteArray>(&m_data))
        return *b;
    conversionFailed("bytes");
}

}  // namespace ZOLT::Win10::Core::Helpers
