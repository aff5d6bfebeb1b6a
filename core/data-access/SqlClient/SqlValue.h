#pragma once
// A value as the SQL Server client sends and reads it: the SQL type travels with
// the value, and a database null keeps its type.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <variant>

namespace ZOLT::Win10::Core::Helpers {

enum class SqlType {
    Int,  // 32-bit integer
    BigInt,  // 64-bit integer (read only; smaller integer columns read as Int)
    NVarChar,  // text
    Bit,  // boolean
    Float,  // double
    Decimal,  // exact decimal with its own precision and scale
    DateTime,  // date and time
    VarBinary,  // bytes
};

QString sqlTypeName(SqlType type);

// An exact decimal as the database knows it: the digits as text ("-12.3400")
// plus precision and scale. Converted to the app's own decimal type above this layer.
struct SqlDecimal
{
    QString digits;
    int precision = 18;
    int scale = 0;

    // Precision and scale taken from the digits themselves ("2.675" -> 4, 3).
    // Returns false for text that is not a plain decimal number.
    static bool fromText(const QString& text, SqlDecimal* out);
    static bool fromText(QLatin1String text, SqlDecimal* out);
    // The double's shortest round-trip text, as a decimal.
    static SqlDecimal fromDouble(double value);
    bool operator==(const SqlDecimal&) const = default;
};

class SqlValue
{
public:
    SqlValue() = default;  // null nvarchar
    SqlValue(qint32 v) : m_type(SqlType::Int), m_data(qint64(v)) {}
    SqlValue(const QString& v) : m_type(SqlType::NVarChar), m_data(v.isNull() ? QStringLiteral("") : v) {}
    SqlValue(const char16_t* v) : SqlValue(QString::fromUtf16(v)) {}
    SqlValue(const char*) = delete;  // would silently become a bit; say QString or u"..."
    SqlValue(bool v) : m_type(SqlType::Bit), m_data(v) {}
    SqlValue(double v) : m_type(SqlType::Float), m_data(v) {}
    SqlValue(const SqlDecimal& v) : m_type(SqlType::Decimal), m_data(v) {}
    SqlValue(const QDateTime& v) : m_type(SqlType::DateTime), m_data(v) {}
    SqlValue(const QByteArray& v) : m_type(SqlType::VarBinary), m_data(v) {}

    static SqlValue null(SqlType type);
    static SqlValue bigInt(qint64 v);

    SqlType type() const { return m_type; }
    bool isNull() const { return std::holds_alternative<std::monostate>(m_data); }

    // Strict reads: the value must be of that kind (integers widen, Int reads as double).
    qint64 toInt64() const;
    qint32 toInt() const;
    bool toBool() const;
    double toDouble() const;
    QString toText() const;  // any value's text form; null gives empty text
    SqlDecimal toDecimal() const;
    QDateTime toDateTime() const;
    QByteArray toBytes() const;

    bool operator==(const SqlValue& other) const = default;

private:
    SqlType m_type = SqlType::NVarChar;
    std::variant<std::monostate, qint64, QString, bool, double, SqlDecimal, QDateTime, QByteArray> m_data;

    [[noreturn]] void conversionFailed(const char* target) const;
};

}  // namespace ZOLT::Win10::Core::Helpers
