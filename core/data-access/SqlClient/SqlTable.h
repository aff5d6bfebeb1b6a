#pragma once
// One in-memory result set: column names and SQL types, then the rows with
// database nulls kept. Also the shape of a table-valued parameter.

#include "data-access/SqlClient/SqlValue.h"

#include <QList>
#include <QString>

namespace ZOLT::Win10::Core::Helpers {

struct SqlColumn
{
    QString name;
    SqlType type = SqlType::NVarChar;
    QString typeName;  // the server's own name of the column type, e.g. "int", "nvarchar"
    int size = 0;  // characters or bytes; for decimals the precision
    int scale = 0;
};

class SqlTable
{
public:
    QList<SqlColumn> columns;
    QList<QList<SqlValue>> rows;

    void addColumn(const QString& name, SqlType type)
    {
        columns.append(SqlColumn{name, type, sqlTypeName(type), 0, 0});
    }
    void addRow(QList<SqlValue> row) { rows.append(std::move(row)); }

    int rowCount() const { return int(rows.size()); }
    int columnCount() const { return int(columns.size()); }

    // Column lookup by name: an exact match first, else the first match that
    // ignores letter case; -1 when there is none.
    int columnIndex(const QString& name) const { return columnIndexIn(columns, name); }
    static int columnIndexIn(const QList<SqlColumn>& columns, const QString& name);
    bool hasColumn(const QString& name) const { return columnIndex(name) >= 0; }

    // The cell of a named column; fails with a clear message when the column is missing.
    const SqlValue& value(int row, const QString& column) const;
};

}  // namespace ZOLT::Win10::Core::Helpers
