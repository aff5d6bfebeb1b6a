#pragma once

#include "models/Decimal.h"
#include "models/Errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace ZOLT::Win10::Core::Helpers {

// A text that is not JSON, or a value that does not fit where it is read.
ZOLT_DECLARE_ERROR(JsonError, Models::ZoltError)

// A pull reader over UTF-8 JSON text that keeps member order and the digits
// of numbers, so that the caller reads each value straight into its member.
class JsonReader
{
public:
    static constexpr int kMaxDepth = 64;

    explicit JsonReader(QByteArrayView utf8);

    // The next value's first character, after whitespace; 0 at the end.
    char peek()
    {
        // Compact text has no whitespace between tokens.
        if (m_p<m_end&& static_cast<unsigned char>(*m_p)> ' ')
            return *m_p;
        return peekPastWhitespace();
    }
    // Consumes a null and returns true, or leaves anything else.
    bool tryNull()
    {
        if (peek() != 'n')
            return false;
        expectLiteral("null");
        return true;
    }

    void beginObject();
    // The next member's name, or false at the closing brace. `first` starts
    // true for each object. The view lives until the next read.
    bool nextMember(bool& first, std::string_view& name);
    // Consumes the next member's name and its colon when the name is written
    // as exactly `name`, without escapes or whitespace, and clears `first`;
    // otherwise leaves the text as it is for nextMember.
    bool nextMemberIs(bool& first, std::string_view name)
    {
        const char* p = m_p;
        if (!first) {
            if (p >= m_end || *p != ',')
                return false;
            ++p;
        }
        const std::size_t n = name.size();
        if (std::size_t(m_end - p) < n + 3 || p[0] != '"' || p[n + 1] != '"' || p[n + 2] != ':'
            || !SameBytes(p + 1, name.data(), n))
            return false;
        m_p = p + n + 3;
        first = false;
        return true;
    }
    void beginArray();
    // Whether another element follows, or false at the closing bracket.
    bool nextElement(bool& first);

    bool readBool();
    qint32 readInt32();
    double readDouble();
    Models::Decimal readDecimal();
    QString readString();  // null for a JSON null
    // The next string as UTF-8, in place when it holds no escapes (else
    // decoded into `scratch`); false for a JSON null. The view lives until
    // the next read.
    bool readUtf8(std::string_view& text, std::string& scratch);
    QByteArray readBytes();  // Base64; null for a JSON null
    QDateTime readDateTime();
    QJsonValue readJsonValue();
    void skipValue();

    // Only whitespace may follow the value that was read.
    void finish();

    // Bytes read so far, and the whole text's length.
    qsizetype offset() const { return m_p - m_begin; }
    qsizetype length() const { return m_end - m_begin; }
    // How many objects and arrays enclose the read position.
    int depth() const { return m_depth; }

    // Short byte runs compared without a library call: member names are a
    // few bytes long and compared once per member. Overlapping loads cover
    // the tail instead of a byte loop.
    static bool SameBytes(const char* a, const char* b, std::size_t n)
    {
        if (n >= 8) {
            for (std::size_t i = 0; i + 8 < n; i += 8) {
                if (load<std::uint64_t>(a + i) != load<std::uint64_t>(b + i))
                    return false;
            }
            return load<std::uint64_t>(a + n - 8) == load<std::uint64_t>(b + n - 8);
        }
        if (n >= 4)
            return load<std::uint32_t>(a) == load<std::uint32_t>(b)
                && load<std::uint32_t>(a + n - 4) == load<std::uint32_t>(b + n - 4);
        if (n >= 2)
            return load<std::uint16_t>(a) == load<std::uint16_t>(b) && a[n - 1] == b[n - 1];
        return n == 0 || a[0] == b[0];
    }

    // The member being read, named in error messages.
    void setMember(std::string_view name) { m_member = name; }

    [[noreturn]] void fail(const QString& what) const;

private:
    template<class Word> static Word load(const char* p)
    {
        Word w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }
    char peekPastWhitespace();
    void skipWhitespace();
    void expect(char c);
    std::string_view scanNumber();
    qint32 readInt32Checked();
    double readDoubleChecked();
    // The string's content as UTF-8 (escapes decoded into `scratch` when
    // there are any).
    std::string_view readRawString(std::string& scratch);
    QString readStringContent();
    void enter();
    void leave() { --m_depth; }
    void expectLiteral(std::string_view literal)
    {
        if (std::size_t(m_end - m_p) < literal.size() || !SameBytes(m_p, literal.data(), literal.size()))
            failLiteral();
        m_p += literal.size();
    }
    [[noreturn]] void failLiteral() const;

    const char* m_begin;
    const char* m_p;
    const char* m_end;
    int m_depth = 0;
    std::string_view m_member;
    std::string m_keyScratch;
};

}  // namespace ZOLT::Win10::Core::Helpers
