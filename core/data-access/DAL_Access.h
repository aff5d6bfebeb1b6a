#pragma once
// What every DAL_ class shares: one database call (a fresh connection from the
// configured connection string, one command, released on every path) and the
// readers that turn result cells into record values by the shop's null rules.

#include "data-access/SqlClient/SqlCommand.h"
#include "data-access/SqlClient/SqlConnection.h"
#include "data-access/SqlClient/SqlException.h"
#include "data-access/SqlClient/SqlRowReader.h"
#include "data-access/SqlClient/SqlTable.h"
#include "models/Decimal.h"
#include "models/ObservableList.h"
#include "models/ZOLT_Product.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ZOLT::Win10::Core::Helpers::Dal {

// Where every call takes its connection string from. The services layer above
// installs it (the connection string in use); nothing here reaches up for it.
using ConnectionStringSource = QString (*)();
void SetConnectionStringSource(ConnectionStringSource source);

// One call: the connection and the command on it, made from the current
// connection string. The command is released before the connection, also
// when a step throws. Both are shared with the call's worker thread, which
// keeps them while it runs: a call given up (see DAL_Access.Wait.h) ends on
// its own, after its caller has gone.
class DbCall
{
public:
    // A stored procedure by default; the category list is the one text query.
    explicit DbCall(const QString& commandText, SqlCommandType type = SqlCommandType::StoredProcedure);
    DbCall(const DbCall&) = delete;
    DbCall& operator=(const DbCall&) = delete;

    // Parameters go to the server in the order they are added.
    DbCall& add(const QString& name, const SqlValue& value);

    SqlCommand& command() { return m_parts->command; }
    SqlConnection& connection() { return m_parts->connection; }

    // Open, execute, close.
    void nonQuery();
    std::optional<SqlValue> scalar();
    // The table reader: every result set, with its own open and close.
    QList<SqlTable> fill();
    // The same call read as it arrives: each result set in turn, row by row,
    // nothing kept. When onResult fails, the rest is drained, the connection
    // closed, and its error goes on (an error of the server's wins).
    void read(const ResultConsumer& onResult);

private:
    struct Parts
    {
        Parts(const QString& connectionString, const QString& commandText, SqlCommandType type)
            : connection(connectionString),
              command(commandText, &connection, type)
        {}
        // In this order: the command goes first.
        SqlConnection connection;
        SqlCommand command;
    };
    // Runs work on the open connection, waiting as DAL_Access.Wait.h says.
    void run(std::function<void(Parts&)> work);

    std::shared_ptr<Parts> m_parts;
};

// Read as text: a database null is an empty (not a null) text.
QString textOf(const SqlValue& value);
// The number rules of the columns that read a null as 0.
int intOrZero(const SqlValue& value);
double doubleOrZero(const SqlValue& value);

// A scalar read as integer: no row gives 0, a database null fails.
int scalarInt(const std::optional<SqlValue>& scalar);

// A double as the database's decimal, to 15 significant digits (2.675 stays 2.675).
SqlValue decimalValue(double value);

// The app's decimal from a cell; a null reads as 0.
Models::Decimal decimalOrZero(const SqlValue& value);

// Characters of a text, not UTF-16 units.
qsizetype characterCount(const QString& text);

// Fails with a clear message when a call returned fewer result sets than it must.
void requireResultSets(const QList<SqlTable>& sets, int count, const QString& what);

// The position of a named column (exact name first, else ignoring case);
// fails when the result has no such column. Mappings look their columns up
// once, before the first row, and only when there is a row to map.
int column(const SqlTable& table, const QString& name);
int column(const SqlRowReader& rows, const QString& name);
// The same over any rows that answer columnIndex (the product lists' own).
template<class Result> int columnOf(const Result& result, const QString& name)
{
    const int index = result.columnIndex(name);
    if (index < 0)
        throw SqlException(QStringLiteral("Column '%1' does not belong to the result.").arg(name));
    return index;
}

// The positions of the named columns, in the order named.
template<std::size_t N> std::array<int, N> columnsOf(const SqlTable& table, const std::array<const char*, N>& names)
{
    std::array<int, N> out{};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = column(table, QLatin1String(names[i]));
    return out;
}

// One new record per row, in row order: map(record, row, column positions).
// The columns are looked up only when there is a row.
template<class T, std::size_t N, class Map>
QList<std::shared_ptr<T>> mapRows(const SqlTable& table, const std::array<const char*, N>& names, Map&& map)
{
    QList<std::shared_ptr<T>> items;
    if (table.rows.isEmpty())
        return items;
    const std::array<int, N> c = columnsOf(table, names);
    items.reserve(table.rowCount());
    for (const QList<SqlValue>& row : table.rows) {
        auto item = std::make_shared<T>();
        map(*item, row, c);
        items.append(std::move(item));
    }
    return items;
}

// The first result set of a call, or an empty table when it returned none.
inline const SqlTable& firstTable(const QList<SqlTable>& sets)
{
    static const SqlTable none;
    return sets.isEmpty() ? none : sets.first();
}

// Child rows grouped by the owner id in one of their columns, in one pass:
// each owner keeps the positions of its rows in result order as a chain
// through one array, so grouping allocates nothing per owner. Rows whose key
// is null belong to nobody.
class RowGroups
{
public:
    RowGroups(const SqlTable& table, const char* keyColumn);

    // The owner's first row, or -1.
    int first(int owner) const { return m_ends.value(owner, {-1, -1}).first; }
    // The row after `row` of the same owner, or -1.
    int next(int row) const { return m_next[size_t(row)]; }
    // How many rows the owner has.
    int count(int owner) const
    {
        int n = 0;
        for (int r = first(owner); r >= 0; r = next(r))
            ++n;
        return n;
    }
    // Calls f(row position) for each row of the owner, in result order.
    template<class F> void forEach(int owner, F&& f) const
    {
        for (int r = first(owner); r >= 0; r = next(r))
            f(r);
    }

private:
    QHash<int, std::pair<int, int>> m_ends;  // owner -> first and last row
    std::vector<int> m_next;
};

// The product lists: the first result set gives the products in row order,
// the second their tiers (Tax 1.0 when tax-exempt, else taxvalue; stable by
// Qty), and, when given, the third their unit of weight.
Models::ObservableListPtr<Models::ZOLT_Product> mapProducts(const SqlTable& products, const SqlTable& tiers,
                                                            const SqlTable* units, double taxvalue);
// The same mapping while the call's rows arrive, each straight into its
// record; `what` names the list when result sets are missing.
Models::ObservableListPtr<Models::ZOLT_Product> readProducts(DbCall& call, double taxvalue, bool withUnits,
                                                             const QString& what);

}  // namespace ZOLT::Win10::Core::Helpers::Dal
