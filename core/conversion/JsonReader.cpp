/*
 * Parses UTF-8 JSON text on demand. The caller pulls each token in the order the expected document
 * is laid out, and each read moves the cursor m_p, which runs from m_begin to m_end, past what it
 * consumed. Containers are walked with beginObject/nextMember or beginArray/nextElement. Each of
 * those loops carries a `first` flag, and m_depth counts the enclosing levels so nesting stops at
 * kMaxDepth. Scalar reads try a fast path over the raw bytes and fall back to a checked parse, and
 * every error goes through fail, which throws JsonError naming the line, the position and the
 * member set by setMember.
 */
#include "conversion/JsonReader.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ZOLT::Win10::Core::Helpers {

namespace {

// Encodes one code point as one to four UTF-8 bytes, chosen by its magnitude; for example U+00E9
// gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The first '"' or '\\' in [p, end), or end; `ascii` turns false when a byte
// before it is not ASCII. Sixteen bytes at a time where SSE2 is at hand.
const char* findQuoteOrEscape(const char* p, const char* end, bool& ascii)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Each set bit of `stops` marks a byte that is a quote or a backslash, and each bit of
        // `high` marks a byte with its top bit set, that is, a byte outside ASCII.
        const unsigned stops =
            unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash))));
        const unsigned high = unsigned(_mm_movemask_epi8(bytes));
        if (stops) {
            // The lowest stop bit is the first quote or backslash. Only high bits below it count,
            // so with a stop at byte 5 the mask 0x1F checks bytes 0 to 4.
            const unsigned at = unsigned(__builtin_ctz(stops));
            if (high & ((1u << at) - 1))
                ascii = false;
            return p + at;
        }
        if (high)
            ascii = false;
        p += 16;
    }
#endif
    // The scalar tail ORs every byte it passes, so bit 7 of `high` is set exactly when any of them
    // was not ASCII. `ascii` is only ever cleared, so callers start it at true.
    unsigned char high = 0;
    while (p < end && *p != '"' && *p != '\\') {
        high |= static_cast<unsigned char>(*p);
        ++p;
    }
    if (high & 0x80)
        ascii = false;
    return p;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Wraps a piece of the text in single quotes for error messages, decoding it as UTF-8.
QString quoted(std::string_view text)
{
    return QLatin1Char('\'') + QString::fromUtf8(text.data(), qsizetype(text.size())) + QLatin1Char('\'');
}

}  // namespace

// m_begin stays at the very start even when a byte order mark is skipped, so offset() and error
// positions count the mark.
JsonReader::JsonReader(QByteArrayView utf8) : m_begin(utf8.data()), m_p(utf8.data()), m_end(utf8.data() + utf8.size())
{
    // A null view becomes an empty literal so that all three pointers are non-null and equal, and
    // every read then sees the end at once.
    if (!m_begin)
        m_begin = m_p = m_end = "";
    if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0)
        m_p += 3;  // a byte order mark
}

void JsonReader::fail(const QString& what) const
{
    int line = 1;
    const char* lineStart = m_begin;
    for (const char* q = m_begin; q < m_p; ++q) {
        if (*q == '\n') {
            ++line;
            lineStart = q + 1;
        }
    }
    QString message = what;
    if (!m_member.empty())
        message += QStringLiteral(" (member %1)").arg(quoted(m_member));
    message += QStringLiteral(" Line %1, position %2.").arg(line).arg(m_p - lineStart);
    throw JsonError(message);
}

void JsonReader::skipWhitespace()
{
    while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
        ++m_p;
}

char JsonReader::peekPastWhitespace()
{
    skipWhitespace();
    return m_p < m_end ? *m_p : '\0';
}

// Tells an early end of text apart from a wrong character, so the message can quote the character
// it found.
void JsonReader::expect(char c)
{
    if (peek() != c) {
        if (m_p >= m_end)
            fail(QStringLiteral("Unexpected end of text, expected '%1'.").arg(QLatin1Char(c)));
        fail(QStringLiteral("Unexpected character '%1', expected '%2'.").arg(QLatin1Char(*m_p)).arg(QLatin1Char(c)));
    }
    ++m_p;
}

void JsonReader::failLiteral() const
{
    fail(QStringLiteral("Unexpected value."));
}

// Each begin increments the depth and each closing bracket seen by nextMember or nextElement
// decrements it. The 65th nested container fails, which bounds the recursion of readJsonValue and
// skipValue.
void JsonReader::enter()
{
    if (++m_depth > kMaxDepth)
        fail(QStringLiteral("The text nests deeper than %1 levels.").arg(kMaxDepth));
}

void JsonReader::beginObject()
{
    if (peek() != '{')
        fail(QStringLiteral("Expected an object."));
    ++m_p;
    enter();
}

// Consumes the closing brace, or the comma that must separate members after the first, then the
// name and its colon. Only the first member may come without a comma.
bool JsonReader::nextMember(bool& first, std::string_view& name)
{
    char c = peek();
    if (c == '}') {
        ++m_p;
        leave();
        return false;
    }
    if (!first) {
        if (c != ',')
            fail(c ? QStringLiteral("Expected ',' or '}' after a member.") : QStringLiteral("Unexpected end of text."));
        ++m_p;
        c = peek();
    }
    first = false;
    if (c != '"')
        fail(QStringLiteral("Expected a member name."));
    // An escaped name is decoded into m_keyScratch, which skipValue also uses, so the view is only
    // good until the next read.
    name = readRawString(m_keyScratch);
    expect(':');
    return true;
}

void JsonReader::beginArray()
{
    if (peek() != '[')
        fail(QStringLiteral("Expected an array."));
    ++m_p;
    enter();
}

bool JsonReader::nextElement(bool& first)
{
    const char c = peek();
    if (c == ']') {
        ++m_p;
        leave();
        return false;
    }
    if (!first) {
        if (c != ',')
            fail(c ? QStringLiteral("Expected ',' or ']' after an element.")
                   : QStringLiteral("Unexpected end of text."));
        ++m_p;
    }
    first = false;
    return true;
}

// Advances over one number in JSON grammar and returns a view of its text without converting it. A
// leading zero is taken alone, so in "01" only "0" is consumed. Callers peek first, because no
// whitespace is skipped here.
std::string_view JsonReader::scanNumber()
{
    const char* start = m_p;
    auto digit = [&] { return m_p < m_end && *m_p >= '0' && *m_p <= '9'; };
    if (m_p < m_end && *m_p == '-')
        ++m_p;
    if (m_p < m_end && *m_p == '0')
        ++m_p;
    else if (digit())
        while (digit())
            ++m_p;
    else
        fail(QStringLiteral("Invalid number."));
    if (m_p < m_end && *m_p == '.') {
        ++m_p;
        if (!digit())
            fail(QStringLiteral("Invalid number."));
        while (digit())
            ++m_p;
    }
    if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
        ++m_p;
        if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
            ++m_p;
        if (!digit())
            fail(QStringLiteral("Invalid number."));
        while (digit())
            ++m_p;
    }
    return std::string_view(start, m_p - start);
}

// fail never returns, so no value is needed after the last branch.
bool JsonReader::readBool()
{
    const char c = peek();
    if (c == 't') {
        expectLiteral("true");
        return true;
    }
    if (c == 'f') {
        expectLiteral("false");
        return false;
    }
    fail(QStringLiteral("Expected true or false."));
}

// The fast path returns at once for up to nine digits, because 999,999,999 cannot overflow a
// 32-bit integer. For example "-123," gives -123 and leaves the cursor on the comma.
qint32 JsonReader::readInt32()
{
    // Up to nine digits without a sign's or a fraction's doubt fit as they
    // stand; anything else takes the checked way below.
    const char c = peek();
    const char* p = m_p + (c == '-' ? 1 : 0);
    if (p < m_end && *p >= '0' && *p <= '9') {
        std::uint32_t value = std::uint32_t(*p++ - '0');
        // A leading zero takes no more digits. If a digit follows it, the check below sends the
        // text down the checked path.
        if (value != 0) {
            const char* limit = std::min(m_end, p + 8);
            while (p < limit && isDigit(*p))
                value = value * 10 + std::uint32_t(*p++ - '0');
        }
        // A tenth digit, a fraction or an exponent after the digits means the value may not fit or
        // may not be whole. The checked path decides, and the cursor has not moved yet.
        if (p >= m_end || !(isDigit(*p) || *p == '.' || *p == 'e' || *p == 'E')) {
            m_p = p;
            return c == '-' ? -qint32(value) : qint32(value);
        }
    }
    return readInt32Checked();
}

// Reads the number as 64-bit so that values just past the 32-bit range can be reported. The cursor
// is put back to the number's start before fail, so the message points at it.
qint32 JsonReader::readInt32Checked()
{
    const char c = peek();
    if (c != '-' && (c < '0' || c > '9'))
        fail(c == 'n' ? QStringLiteral("Null is not a 32-bit integer.") : QStringLiteral("Expected a 32-bit integer."));
    const char* start = m_p;
    const std::string_view text = scanNumber();
    if (text.find_first_of(".eE") != std::string_view::npos) {
        m_p = start;
        fail(QStringLiteral("%1 is not a 32-bit integer.").arg(quoted(text)));
    }
    qint64 value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    // For example "2147483648" parses as a 64-bit value but is above the maximum, and a text too
    // long even for 64 bits fails in from_chars; both give the same message.
    if (res.ec != std::errc() || value < std::numeric_limits<qint32>::min()
        || value > std::numeric_limits<qint32>::max()) {
        m_p = start;
        fail(QStringLiteral("%1 is too large or too small for a 32-bit integer.").arg(quoted(text)));
    }
    return qint32(value);
}

// The cursor is already past whitespace after peek, so ReadPlainDecimal starts at the number. A
// non-null result is where the number ended; a null result sends the text to the checked parse.
double JsonReader::readDouble()
{
    // Plain decimals, as prices are written, without the checked way's scan.
    peek();
    double value = 0;
    if (const char* next = Models::ReadPlainDecimal(m_p, m_end, value)) {
        m_p = next;
        return value;
    }
    return readDoubleChecked();
}

double JsonReader::readDoubleChecked()
{
    const char c = peek();
    // The quoted forms NaN, Infinity and -Infinity are the ones JsonWriter writes for values JSON
    // numbers cannot hold. Any other string is an error.
    if (c == '"') {
        const char* start = m_p;
        std::string scratch;
        const std::string_view text = readRawString(scratch);
        if (text == "NaN")
            return std::numeric_limits<double>::quiet_NaN();
        if (text == "Infinity")
            return std::numeric_limits<double>::infinity();
        if (text == "-Infinity")
            return -std::numeric_limits<double>::infinity();
        m_p = start;
        fail(QStringLiteral("%1 is not a number.").arg(quoted(text)));
    }
    if (c != '-' && (c < '0' || c > '9'))
        fail(c == 'n' ? QStringLiteral("Null is not a number.") : QStringLiteral("Expected a number."));
    const char* start = m_p;
    const std::string_view text = scanNumber();
    double value = 0;
    // from_chars fails with a range error for texts such as "1e400", and the cursor is put back to
    // the start for the message.
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec != std::errc()) {
        m_p = start;
        fail(QStringLiteral("%1 is out of the range of a double.").arg(quoted(text)));
    }
    return value;
}

// Takes the exact digits of the number text, so no binary rounding comes between the text and
// Decimal::TryParse. An empty result means the value is out of the decimal's range.
Models::Decimal JsonReader::readDecimal()
{
    const char c = peek();
    if (c != '-' && (c < '0' || c > '9'))
        fail(c == 'n' ? QStringLiteral("Null is not a decimal.") : QStringLiteral("Expected a decimal number."));
    const char* start = m_p;
    const std::string_view text = scanNumber();
    const auto value = Models::Decimal::TryParse(text);
    if (!value) {
        m_p = start;
        fail(QStringLiteral("%1 is too large or too small for a decimal.").arg(quoted(text)));
    }
    return *value;
}

// Returns a string's content as UTF-8. Without escapes it is a view into the text itself;
// otherwise the content is decoded into `scratch` and the view refers to it, so it lasts only
// while `scratch` is unchanged.
std::string_view JsonReader::readRawString(std::string& scratch)
{
    skipWhitespace();
    if (m_p >= m_end || *m_p != '"')
        fail(QStringLiteral("Expected a string."));
    const char* start = ++m_p;
    bool ascii = true;
    m_p = findQuoteOrEscape(m_p, m_end, ascii);
    if (m_p >= m_end)
        fail(QStringLiteral("Unterminated string."));
    // This is the fast path: the first stop is the closing quote, so the bytes between the quotes
    // are the content as they stand.
    if (*m_p == '"')
        return std::string_view(start, m_p++ - start);

    // The run before the first backslash is copied as it is, then the rest is decoded byte by byte
    // until the closing quote.
    scratch.assign(start, m_p);
    while (true) {
        if (m_p >= m_end)
            fail(QStringLiteral("Unterminated string."));
        const char c = *m_p++;
        if (c == '"')
            break;
        if (c != '\\') {
            scratch.push_back(c);
            continue;
        }
        if (m_p >= m_end)
            fail(QStringLiteral("Unterminated string."));
        const char e = *m_p++;
        switch (e) {
        case '"':
            scratch.push_back('"');
            break;
        case '\\':
            scratch.push_back('\\');
            break;
        case '/':
            scratch.push_back('/');
            break;
        case 'b':
            scratch.push_back('\b');
            break;
        case 'f':
            scratch.push_back('\f');
            break;
        case 'n':
            scratch.push_back('\n');
            break;
        case 'r':
            scratch.push_back('\r');
            break;
        case 't':
            scratch.push_back('\t');
            break;
        case 'u': {
            auto hex4 = [&]() -> char32_t {
                if (m_end - m_p < 4)
                    fail(QStringLiteral("Invalid escape in a string."));
                char32_t v = 0;
                for (int i = 0; i < 4; ++i) {
                    const int h = hexValue(*m_p++);
                    if (h < 0)
                        fail(QStringLiteral("Invalid escape in a string."));
                    v = (v << 4) | char32_t(h);
                }
                return v;
            };
            char32_t cp = hex4();
            if (cp >= 0xD800 && cp <= 0xDBFF && m_end - m_p >= 6 && m_p[0] == '\\' && m_p[1] == 'u') {
                const char* save = m_p;
                m_p += 2;
                const char32_t low = hex4();
                if (low >= 0xDC00 && low <= 0xDFFF)
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                else
                    m_p = save;
            }
            if (cp >= 0xD800 && cp <= 0xDFFF)
                cp = 0xFFFD;  // a lone surrogate has no UTF-8 form
            appendUtf8(scratch, cp);
            break;
        }
        default:
            fail(QStringLiteral("Invalid escape in a string."));
        }
    }
    return scratch;
}

// Uses its own scratch so that the decoded bytes are copied into the QString before the buffer
// goes away.
QString JsonReader::readStringContent()
{
    std::string scratch;
    const std::string_view text = readRawString(scratch);
    // Non-null even when empty: an empty text is not an absent one.
    return text.empty() ? QString(QLatin1String("")) : QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A JSON null gives a null QString, and an empty string gives an empty but non-null one, so
// callers can tell the two apart.
QString JsonReader::readString()
{
    const char c = peek();
    if (c == 'n') {
        expectLiteral("null");
        return QString();
    }
    if (c != '"')
        fail(QStringLiteral("Expected a string."));
    // Without escapes the text is taken as it stands; ASCII needs no decoding.
    const char* start = m_p + 1;
    bool ascii = true;
    const char* end = findQuoteOrEscape(start, m_end, ascii);
    if (end < m_end && *end == '"') {
        m_p = end + 1;
        const qsizetype size = end - start;
        if (size == 0)
            return QString(QLatin1String(""));
        // ASCII is the same in Latin-1, so the cheaper conversion gives the same result.
        return ascii ? QString::fromLatin1(start, size) : QString::fromUtf8(start, size);
    }
    // The cursor is still on the opening quote, so the full decoder scans again from there. It
    // also reports an unterminated string.
    return readStringContent();
}

// Returns false for null and leaves `text` unchanged. Otherwise `text` follows the lifetime rules
// of readRawString.
bool JsonReader::readUtf8(std::string_view& text, std::string& scratch)
{
    const char c = peek();
    if (c == 'n') {
        expectLiteral("null");
        return false;
    }
    if (c != '"')
        fail(QStringLiteral("Expected a string."));
    text = readRawString(scratch);
    return true;
}

// readRawString rejects anything but a string. Decoding aborts on any character outside Base64,
// and the cursor goes back to the string's start for the message.
QByteArray JsonReader::readBytes()
{
    const char c = peek();
    if (c == 'n') {
        expectLiteral("null");
        return QByteArray();
    }
    const char* start = m_p;
    std::string scratch;
    const std::string_view text = readRawString(scratch);
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromRawData(text.data(), qsizetype(text.size())),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        m_p = start;
        fail(QStringLiteral("The text is not Base64."));
    }
    QByteArray bytes = std::move(decoded.decoded);
    // An empty string is made non-null so that it stays distinct from a JSON null.
    if (bytes.isNull())
        bytes = QByteArray("");
    return bytes;
}

// Accepts only yyyy-MM-ddTHH:mm:ss with up to seven fraction digits and an optional Z or ±HH:mm.
// Other suffixes, missing parts and invalid dates or times all go to bad().
QDateTime JsonReader::readDateTime()
{
    const char* start = m_p;
    std::string scratch;
    if (peek() != '"')
        fail(QStringLiteral("Expected a date and time."));
    const std::string_view t = readRawString(scratch);
    auto bad = [&]() {
        m_p = start;
        fail(QStringLiteral("%1 is not a date and time.").arg(quoted(t)));
    };
    // Reads a fixed-width run of decimal digits at `pos`. A text too short or a character that is
    // not a digit ends in bad().
    auto number = [&](std::size_t pos, std::size_t len) {
        int v = 0;
        if (pos + len > t.size())
            bad();
        for (std::size_t i = pos; i < pos + len; ++i) {
            if (t[i] < '0' || t[i] > '9')
                bad();
            v = v * 10 + (t[i] - '0');
        }
        return v;
    };
    // yyyy-MM-ddTHH:mm:ss[.fffffff][Z|±HH:mm]
    if (t.size() < 19 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':')
        bad();
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    std::size_t i = 19;
    int msec = 0;
    bool hasFraction = false;
    if (i < t.size() && t[i] == '.') {
        ++i;
        const std::size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        // One to seven fraction digits are allowed. Only the first three are kept and missing ones
        // are taken as zeros, so ".5" gives 500 ms and ".1234567" gives 123 ms.
        if (i == from || i - from > 7)
            bad();
        hasFraction = true;
        // Milliseconds are the clock's resolution; finer digits are dropped.
        for (std::size_t k = from; k < from + 3; ++k)
            msec = msec * 10 + (k < i ? t[k] - '0' : 0);
    }
    const QTime time(hour, minute, second, msec);
    if (!date.isValid() || !time.isValid())
        bad();
    // Without a suffix the time is taken as local time. The exact text 0001-01-01T00:00:00 with no
    // fraction is what JsonWriter writes for an invalid QDateTime, and it reads back as one.
    if (i == t.size()) {
        if (!hasFraction && t == std::string_view("0001-01-01T00:00:00"))
            return QDateTime();  // the "no date" value
        return QDateTime(date, time, Qt::LocalTime);
    }
    if (t[i] == 'Z' && i + 1 == t.size())
        return QDateTime(date, time, Qt::UTC);
    // An offset must be exactly sign, two digits, colon and two digits, at most 14 hours. For
    // example +05:30 gives (5 * 60 + 30) * 60 = 19800 seconds, and the result is converted to
    // local time.
    if ((t[i] == '+' || t[i] == '-') && i + 6 == t.size() && t[i + 3] == ':') {
        const int offset = (number(i + 1, 2) * 60 + number(i + 4, 2)) * 60;
        if (offset > 14 * 3600)
            bad();
        return QDateTime(date, time, Qt::OffsetFromUTC, t[i] == '-' ? -offset : offset).toLocalTime();
    }
    // bad() always throws through fail; the return only satisfies the compiler, because the lambda
    // is not marked noreturn.
    bad();
    return {};
}

// Builds a Qt value tree recursively, with depth bounded by enter(). Anything not matched by a
// leading character is parsed as a number, so an end of text or a stray character fails there as
// an invalid number.
QJsonValue JsonReader::readJsonValue()
{
    const char c = peek();
    switch (c) {
    case 'n':
        expectLiteral("null");
        return QJsonValue(QJsonValue::Null);
    case 't':
    case 'f':
        return readBool();
    case '"':
        return readStringContent();
    case '[': {
        beginArray();
        QJsonArray array;
        bool first = true;
        while (nextElement(first))
            array.append(readJsonValue());
        return array;
    }
    case '{': {
        beginObject();
        QJsonObject object;
        bool first = true;
        std::string_view name;
        while (nextMember(first, name)) {
            const QString key = QString::fromUtf8(name.data(), qsizetype(name.size()));
            // QJsonObject::insert replaces an existing key, so with duplicate member names the
            // last one wins.
            object.insert(key, readJsonValue());
        }
        return object;
    }
    default: {
        const std::string_view text = scanNumber();
        // Whole numbers that fit 64 bits stay exact as integers. A fraction, an exponent or a
        // larger value goes through double.
        if (text.find_first_of(".eE") == std::string_view::npos) {
            qint64 v = 0;
            if (std::from_chars(text.data(), text.data() + text.size(), v).ec == std::errc())
                return QJsonValue(v);
        }
        double d = 0;
        std::from_chars(text.data(), text.data() + text.size(), d);
        return d;
    }
    }
}

// Walks one value of any kind with the same checks as the reads, recursing into containers, and
// discards it.
void JsonReader::skipValue()
{
    const char c = peek();
    switch (c) {
    case 'n':
        return expectLiteral("null");
    case 't':
        return expectLiteral("true");
    case 'f':
        return expectLiteral("false");
    case '"':
        // Decoding into m_keyScratch replaces any member name view that an earlier nextMember
        // returned.
        readRawString(m_keyScratch);
        return;
    case '[': {
        beginArray();
        bool first = true;
        while (nextElement(first))
            skipValue();
        return;
    }
    case '{': {
        beginObject();
        bool first = true;
        std::string_view name;
        while (nextMember(first, name))
            skipValue();
        return;
    }
    // A zero from peek means the text ended where a value was required.
    case '\0':
        fail(QStringLiteral("Unexpected end of text."));
    default:
        if (c == '-' || (c >= '0' && c <= '9')) {
            scanNumber();
            return;
        }
        fail(QStringLiteral("Unexpected character '%1'.").arg(QLatin1Char(c)));
    }
}

// Clears the member name first so that a complaint about trailing text does not name the last
// member read.
void JsonReader::finish()
{
    m_member = {};
    if (peek() != '\0')
        fail(QStringLiteral("Additional text after the end of the value."));
}

}  // namespace ZOLT::Win10::Core::Helpers
