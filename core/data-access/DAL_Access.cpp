/*
 * Keeps the hook every DbCall takes its connection string from and builds a call's shared
 * connection and command. It also holds the cell readers and column lookups the DAL_ classes map
 * rows with. Nulls read as empty text or zero, and decimals pass through Models::Decimal both
 * ways.
 */
#include "data-access/DAL_Access.h"

#include "data-access/SqlClient/SqlException.h"

#include <atomic>

namespace ZOLT::Win10::Core::Helpers::Dal {

namespace {

// Atomic, so installing a source and reading it from a worker thread do not race.
std::atomic<ConnectionStringSource> s_connectionStringSource{nullptr};

QString CurrentConnectionString()
{
    const ConnectionStringSource source = s_connectionStringSource.load();
    // With no source installed the call fails here, before any connection is made.
    if (!source)
        throw SqlException(QStringLiteral("No connection string is configured for the database."));
    return source();
}

}  // namespace

void SetConnectionStringSource(ConnectionStringSource source)
{
    s_connectionStringSource.store(source);
}

// The connection string is read once here, so a source change reaches only calls made after it.
DbCall::DbCall(const QString& commandText, SqlCommandType type)
    : m_parts(std::make_shared<Parts>(CurrentConnectionString(), commandText, type))
{}

DbCall& DbCall::add(const QString& name, const SqlValue& value)
{
    m_parts->command.addWithValue(name, value);
    return *this;
}

QString textOf(const SqlValue& value)
{
    QString text = value.toText();
    // A null reads as empty, so callers cannot tell a database null from an empty text.
    if (text.isNull())
        text = QStringLiteral("");
    return text;
}

int intOrZero(const SqlValue& value)
{
    return value.isNull() ? 0 : value.toInt();
}

double doubleOrZero(const SqlValue& value)
{
    return value.isNull() ? 0.0 : value.toDouble();
}

int scalarInt(const std::optional<SqlValue>& scalar)
{
    return scalar ? scalar->toInt() : 0;
}

SqlValue decimalValue(double value)
{
    SqlDecimal d;
    // The double goes through Models::Decimal's text; digits that SqlDecimal rejects fail with the
    // digits in the message.
    const QString digits = Models::Decimal::FromDouble(value).toString();
    if (!SqlDecimal::fromText(digits, &d))
        throw SqlException(QStringLiteral("The number %1 cannot be sent as a decimal.").arg(digits));
    return SqlValue(d);
}

Models::Decimal decimalOrZero(const SqlValue& value)
{
    if (value.isNull())
        return {};
    // A float column reads as the decimal of its 15 significant digits, as a
    // price sent the other way does (0.1 + 0.2 is 0.3, not 0.30000000000000004).
    if (value.type() == SqlType::Float)
        return Models::Decimal::FromDouble(value.toDouble());
    // Any other type is read as SqlDecimal digits and parsed.
    return Models::Decimal::Parse(value.toDecimal().digits);
}

qsizetype characterCount(const QString& text)
{
    qsizetype n = 0;
    for (const QChar c : text)
        n += c.isLowSurrogate() ? 0 : 1;
    return n;
}

void requireResultSets(const QList<SqlTable>& sets, int count, const QString& what)
{
    if (sets.size() < count)
        throw SqlException(
            QStringLiteral("%1 needs %2 result sets; the database returned %3.").arg(what).arg(count).arg(sets.size()));
}
int column(const SqlTable& table, const QString& name)
{
    return columnOf(table, name);
}

int column(const SqlRowReader& rows, const QString& name)
{
    return columnOf(rows, name);
}

RowGroups::RowGroups(const SqlTable& table, const char* keyColumn)
{
    // With no rows the key column is never looked up, so a rowless result without that column does
    // not fail.
    if (table.rows.isEmpty())
        return;
    const int key = column(table, QLatin1String(keyColumn));
    m_next.assign(size_t(table.rowCount()), -1);
    m_ends.reserve(table.rowCount());
    for (int r = 0; r < table.rowCount(); ++r) {
        const SqlValue& owner = table.rows[r][key];
        if (owner.isNull())
            continue;
        auto ends = m_ends.find(owner.toInt());
        if (ends == m_ends.end()) {
            m_ends.insert(owner.toInt(), {r, r});
        } else {
            // Worked case: keys 5, 7, 5 give ends 5→{0,0} and 7→{1,1}. Row 2 then sets m_next[0]=2
            // and moves 5's end to 2, so forEach(5) visits 0 then 2, and each last row keeps -1.
            m_next[size_t(ends->second)] = r;
            ends->second = r;
        }
    }
}
}  // namespace ZOLT::Win10::Core::Helpers::Dal
