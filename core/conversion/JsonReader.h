#pragma once

#include "models/Decimal.h"
#include "models/Errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QJsonValue>
#include <QString>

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
    char peek();
    // Consumes a null and returns true, or leaves anything else.
    bool tryNull();

    void beginObject();
    // The next member's name, or false at the closing brace. `first` starts
    // true for each object. The view lives until the next read.
    bool nextMember(bool& first, std::string_view& name);
    void beginArray();
    // Whether another element follows, or false at the closing bracket.
    bool nextElement(bool& first);

    bool readBool();
    qint32 readInt32();
    double readDouble();
    Models::Decimal readDecimal();
    QString readString();  // null for a JSON null
    QByteArray readBytes();  // Base64; null for a JSON null
    QDateTime readDateTime();
    QJsonValue readJsonValue();
    void skipValue();

    // Only whitespace may follow the value that was read.
    void finish();

    // The member being read, named in error messages.
    void setMember(std::string_view name) { m_member = name; }

    [[noreturn]] void fail(const QString& what) const;

private:
    void skipWhitespace();
    void expect(char c);
    std::string_view scanNumber();
    // The string's content as UTF-8 (escapes decoded into `scratch` when
    // there are any).
    std::string_view readRawString(std::string& scratch);
    QString readStringContent();
    void enter();
    void leave() { --m_depth; }
    void expectLiteral(std::string_view literal);

    const char* m_begin;
    const char* m_p;
    const char* m_end;
    int m_depth = 0;
    std::string_view m_member;
    std::string m_keyScratch;
};

}  // namespace ZOLT::Win10::Core::Helpers
