/*
 * Builds JSON text by appending into m_buffer through the cursor m_cur, growing the buffer when
 * reserve needs more room. The caller drives the layout: beginObject, then key and a value for
 * each member, then endObject; or beginArray, element before each value, then endArray; take hands
 * over the finished bytes. m_first records whether the next member or element is the first in its
 * container, so key and element know whether a comma is due. NaN, infinities, invalid dates and
 * null strings or bytes are written in the forms JsonReader reads back.
 */
#include "conversion/JsonWriter.h"

#include <QJsonArray>
#include <QJsonObject>

#include <charconv>
#include <cmath>
#include <cstring>

namespace ZOLT::Win10::Core::Helpers {

namespace {

// A double in the layout of a "G" format of `precision` digits, given its
// significant digits (no trailing zeros) and decimal exponent.
char* layoutGeneral(char* out, bool negative, std::string_view digits, int exponent, int precision)
{
    if (negative)
        *out++ = '-';
    const int n = int(digits.size());
    // Scientific layout is used for exponents below -4 or at least `precision`. For example digits
    // "15" give "1.5E+20" at exponent 20, "150" at exponent 2 and "0.015" at exponent -2.
    if (exponent < -4 || exponent >= precision) {
        *out++ = digits[0];
        if (n > 1) {
            *out++ = '.';
            std::memcpy(out, digits.data() + 1, n - 1);
            out += n - 1;
        }
        *out++ = 'E';
        *out++ = exponent < 0 ? '-' : '+';
        const int e = std::abs(exponent);
        if (e < 10)
            *out++ = '0';
        // Exponents below ten get a leading zero, so exponent -5 is written as "E-05".
        out = std::to_chars(out, out + 4, e).ptr;
    } else if (exponent >= 0) {
        // Places beyond the significant digits are filled with zeros, so digits "15" at exponent 3
        // give "1500".
        const int whole = exponent + 1;
        for (int i = 0; i < whole; ++i)
            *out++ = i < n ? digits[i] : '0';
        if (n > whole) {
            *out++ = '.';
            std::memcpy(out, digits.data() + whole, n - whole);
            out += n - whole;
        }
    } else {
        *out++ = '0';
        *out++ = '.';
        // A negative exponent e needs -e - 1 zeros after the point, so exponent -3 with digits
        // "25" gives "0.0025".
        for (int i = 0; i < -exponent - 1; ++i)
            *out++ = '0';
        std::memcpy(out, digits.data(), n);
        out += n;
    }
    return out;
}

// Appends ".0" when the number text has neither a point nor an exponent.
char* ensureDecimalPlace(char* begin, char* end)
{
    // Keeps a written number visibly non-integral. "3" becomes "3.0", while "1E+20" is left as it
    // is. The caller must leave room for two more bytes.
    for (char* p = begin; p != end; ++p) {
        if (*p == '.' || *p == 'E' || *p == 'e')
            return end;
    }
    *end++ = '.';
    *end++ = '0';
    return end;
}

// to_chars in scientific form without a precision gives the shortest digits that read back. For
// example 0.1 gives "1e-01", which is split here into digits "1" and exponent -1 and laid out as
// "0.1".
char* formatDouble(char* out, double value)
{
    // The shortest text that reads back has at most 15 digits exactly when
    // the 15-digit text reads back, and then the digits are the same.
    char sci[40];
    const auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    const char* p = sci;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[24];
    int n = 0;
    for (; p != res.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            digits[n++] = *p;
    }
    int exponent = 0;
    ++p;  // 'e'
    const bool expNegative = *p == '-';
    // The exponent's sign is read separately and from_chars parses only its digits after the sign.
    std::from_chars(p + 1, res.ptr, exponent);
    if (expNegative)
        exponent = -exponent;

    char* begin = out;
    // Up to 15 significant digits are written in the 15-digit general layout. Longer values fall
    // back to 17 digits, which always read back, with the exponent letter made upper case to
    // match.
    if (n <= 15) {
        out = layoutGeneral(out, negative, std::string_view(digits, n), exponent, 15);
    } else {
        out = std::to_chars(out, out + 40, value, std::chars_format::general, 17).ptr;
        for (char* q = begin; q != out; ++q) {
            if (*q == 'e')
                *q = 'E';
        }
    }
    return ensureDecimalPlace(begin, out);
}

char* twoDigits(char* out, int v)
{
    *out++ = char('0' + v / 10);
    *out++ = char('0' + v % 10);
    return out;
}

}  // namespace

JsonWriter::JsonWriter()
{
    grow(4096);
}

// Grows to twice the current size, or to what is used plus n plus 4096 when that is larger. The
// first call from the constructor gives 8192 bytes. The cursor and end are recomputed because the
// resize may move the data.
void JsonWriter::grow(qsizetype n)
{
    const qsizetype used = m_cur ? m_cur - m_buffer.data() : 0;
    const qsizetype capacity = std::max<qsizetype>(m_buffer.size() * 2, used + n + 4096);
    m_buffer.resize(capacity);
    m_cur = m_buffer.data() + used;
    m_end = m_buffer.data() + m_buffer.size();
}

void JsonWriter::put(std::string_view text)
{
    char* out = reserve(qsizetype(text.size()));
    std::memcpy(out, text.data(), text.size());
    m_cur += text.size();
}

// Cuts the buffer to the bytes written and moves it out. The null cursor makes a later grow start
// from zero used bytes.
QByteArray JsonWriter::take()
{
    m_buffer.truncate(m_cur - m_buffer.data());
    m_cur = m_end = nullptr;
    return std::move(m_buffer);
}

// A new container has no members yet, so the first key or element after it writes no comma.
void JsonWriter::beginObject()
{
    put('{');
    m_first = true;
}

void JsonWriter::endObject()
{
    put('}');
    m_first = false;
}

void JsonWriter::beginArray()
{
    put('[');
    m_first = true;
}

void JsonWriter::endArray()
{
    put(']');
    m_first = false;
}

// Reserves the name plus four bytes for the comma, the two quotes and the colon.
void JsonWriter::key(std::string_view name)
{
    // Member names and map keys are plain ASCII: nothing to escape.
    char* out = reserve(qsizetype(name.size()) + 4);
    if (!m_first)
        *out++ = ',';
    *out++ = '"';
    std::memcpy(out, name.data(), name.size());
    out += name.size();
    *out++ = '"';
    *out++ = ':';
    m_cur = out;
    m_first = true;  // the value follows the colon without a comma
}

// Writes the comma when an element came before this one, then marks the slot so the value itself
// adds none.
void JsonWriter::element()
{
    separator();
    m_first = true;
}

void JsonWriter::writeNull()
{
    put("null");
    m_first = false;
}

void JsonWriter::writeBool(bool value)
{
    put(value ? std::string_view("true") : std::string_view("false"));
    m_first = false;
}

// 24 bytes are enough for any qint64, which takes at most 20 characters with its sign.
void JsonWriter::writeInt(qint64 value)
{
    char* out = reserve(24);
    m_cur = std::to_chars(out, out + 24, value).ptr;
    m_first = false;
}

// m_first is cleared before the early returns so that every path leaves it false.
void JsonWriter::writeDouble(double value)
{
    m_first = false;
    if (std::isnan(value))
        return put("\"NaN\"");
    if (std::isinf(value))
        return put(value > 0 ? std::string_view("\"Infinity\"") : std::string_view("\"-Infinity\""));
    char* out = reserve(48);
    m_cur = formatDouble(out, value);
}

// Writes the decimal's own text, adding ".0" when it has no point, so a whole value still reads as
// a decimal. Two extra bytes are reserved for that.
void JsonWriter::writeDecimal(const Models::Decimal& value)
{
    const std::string text = value.toStdString();
    char* out = reserve(qsizetype(text.size()) + 2);
    std::memcpy(out, text.data(), text.size());
    m_cur = ensureDecimalPlace(out, out + text.size());
    m_first = false;
}

// A null QString becomes JSON null and an empty one becomes "". Other text is written as UTF-8,
// escaping only quotes, backslashes and control characters.
void JsonWriter::writeString(const QString& value)
{
    m_first = false;
    if (value.isNull())
        return put("null");
    static constexpr char kHex[] = "0123456789abcdef";
    const qsizetype n = value.size();
    char* out = reserve(n * 6 + 2);
    *out++ = '"';
    const char16_t* s = reinterpret_cast<const char16_t*>(value.constData());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 0x80) {
            if (c >= 0x20 && c != '"' && c != '\\') {
                *out++ = char(c);
                continue;
            }
            *out++ = '\\';
            switch (c) {
            case '"':
                *out++ = '"';
                break;
            case '\\':
                *out++ = '\\';
                break;
            case '\b':
                *out++ = 'b';
                break;
            case '\f':
                *out++ = 'f';
                break;
            case '\n':
                *out++ = 'n';
                break;
            case '\r':
                *out++ = 'r';
                break;
            case '\t':
                *out++ = 't';
                break;
            default:
                *out++ = 'u';
                *out++ = '0';
                *out++ = '0';
                *out++ = kHex[c >> 4];
                *out++ = kHex[c & 0xF];
            }
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // The pair is combined into one code point; D83D followed by DE00 gives U+1F600,
            // written as four UTF-8 bytes. The second unit is consumed here.
            const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
            ++i;
            *out++ = char(0xF0 | (cp >> 18));
            *out++ = char(0x80 | ((cp >> 12) & 0x3F));
            *out++ = char(0x80 | ((cp >> 6) & 0x3F));
            *out++ = char(0x80 | (cp & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A lone surrogate has no UTF-8 form: keep it as an escape.
            *out++ = '\\';
            *out++ = 'u';
            for (int shift = 12; shift >= 0; shift -= 4)
                *out++ = kHex[(c >> shift) & 0xF];
        } else {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    *out++ = '"';
    m_cur = out;
}

void JsonWriter::writeBytes(const QByteArray& value)
{
    m_first = false;
    if (value.isNull())
        return put("null");
    const QByteArray encoded = value.toBase64();
    put('"');
    put(std::string_view(encoded.constData(), encoded.size()));
    put('"');
}

// Writes yyyy-MM-ddTHH:mm:ss, then a fraction only when milliseconds are non-zero, then Z for UTC
// or a ±HH:mm offset. An invalid value is written as the "no date" text, which readDateTime turns
// back into an invalid QDateTime.
void JsonWriter::writeDateTime(const QDateTime& value)
{
    m_first = false;
    if (!value.isValid())
        return put("\"0001-01-01T00:00:00\"");  // the "no date" value
    const QDate d = value.date();
    const QTime t = value.time();
    char* out = reserve(40);
    *out++ = '"';
    // The year is clamped to 0–9999 so that it always takes exactly four digits.
    const int year = std::clamp(d.year(), 0, 9999);
    out = twoDigits(out, year / 100);
    out = twoDigits(out, year % 100);
    *out++ = '-';
    out = twoDigits(out, d.month());
    *out++ = '-';
    out = twoDigits(out, d.day());
    *out++ = 'T';
    out = twoDigits(out, t.hour());
    *out++ = ':';
    out = twoDigits(out, t.minute());
    *out++ = ':';
    out = twoDigits(out, t.second());
    if (int ms = t.msec()) {
        *out++ = '.';
        // Trailing zeros are trimmed, so 120 ms is written as ".12" and 5 ms as ".005". The loop
        // stops because ms is non-zero here.
        char frac[3] = {char('0' + ms / 100), char('0' + ms / 10 % 10), char('0' + ms % 10)};
        int len = 3;
        while (frac[len - 1] == '0')
            --len;
        std::memcpy(out, frac, len);
        out += len;
    }
    if (value.timeSpec() == Qt::UTC) {
        *out++ = 'Z';
    } else {
        // For example an offset of -18000 seconds is written as "-05:00".
        const int offset = value.offsetFromUtc();
        const int minutes = std::abs(offset) / 60;
        *out++ = offset < 0 ? '-' : '+';
        out = twoDigits(out, minutes / 60);
        *out++ = ':';
        out = twoDigits(out, minutes % 60);
    }
    *out++ = '"';
    m_cur = out;
}

void JsonWriter::writeJsonValue(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return writeBool(value.toBool());
    case QJsonValue::Double:
        // A number equal to its integer conversion is written as an integer, so 3.0 gives "3" and
        // 2.5 goes through writeDouble.
        if (value.toDouble() == double(value.toInteger()))
            return writeInt(value.toInteger());
        return writeDouble(value.toDouble());
    case QJsonValue::String:
        return writeString(value.toString());
    case QJsonValue::Array: {
        beginArray();
        for (const QJsonValue& item : value.toArray()) {
            element();
            writeJsonValue(item);
        }
        return endArray();
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        beginObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // Keys of outside data may need escaping: write them as strings.
            if (!m_first)
                put(',');
            // Each value clears m_first, so the next member gets its comma. Setting it true after
            // the colon mirrors key(), so the value that follows writes no comma.
            m_first = true;
            writeString(it.key());
            put(':');
            m_first = true;
            writeJsonValue(it.value());
        }
        return endObject();
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return writeNull();
    }
}

}  // namespace ZOLT::Win10::Core::Helpers
