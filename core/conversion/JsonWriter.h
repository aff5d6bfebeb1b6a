#pragma once

#include "models/Decimal.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <string_view>

namespace ZOLT::Win10::Core::Helpers {

// Writes the JSON form as UTF-8: no indentation, doubles with 15 significant
// digits (17 when 15 do not read back), ".0" on whole numbers, decimals in
// their stored digits. The caller writes keys and elements in order.
class JsonWriter
{
public:
    JsonWriter();

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // Before each member of an object.
    void key(std::string_view name);
    // Before each element of an array.
    void element();

    void writeNull();
    void writeBool(bool value);
    void writeInt(qint64 value);
    void writeDouble(double value);
    void writeDecimal(const Models::Decimal& value);
    void writeString(const QString& value);
    void writeBytes(const QByteArray& value);  // Base64, null when null
    void writeDateTime(const QDateTime& value);
    void writeJsonValue(const QJsonValue& value);

    QByteArray take();

private:
    char* reserve(qsizetype n)
    {
        if (m_end - m_cur < n)
            grow(n);
        return m_cur;
    }
    void grow(qsizetype n);
    void put(char c)
    {
        *reserve(1) = c;
        ++m_cur;
    }
    void put(std::string_view text);
    void separator()
    {
        if (!m_first)
            put(',');
        m_first = false;
    }

    QByteArray m_buffer;
    char* m_cur = nullptr;
    char* m_end = nullptr;
    bool m_first = true;
};

}  // namespace ZOLT::Win10::Core::Helpers
