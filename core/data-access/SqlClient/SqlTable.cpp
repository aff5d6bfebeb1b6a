/*
 * Finds columns by name and reads table cells by row and column name, throwing SqlException when
 * the column or the row is missing.
 */
#include "data-access/SqlClient/SqlTable.h"

#include "data-access/SqlClient/SqlException.h"

namespace ZOLT::Win10::Core::Helpers {

int SqlTable::columnIndexIn(const QList<SqlColumn>& columns, const QString& name)
{
    // The exact pass runs over every column first, so a name differing only in case never shadows
    // an exact match further on.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name == name)
            return i;
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const SqlValue& SqlTable::value(int row, const QString& column) const
{
    const int index = columnIndex(column);
    if (index < 0)
        throw SqlException(QStringLiteral("Column '%1' does not belong to the result.").arg(column));
    // Checked after the column, so a bad name is reported before a bad row.
    if (row < 0 || row >= rows.size())
        throw SqlException(QStringLiteral("There is no row at position %1.").arg(row));
    return rows[row][index];
}

}  // namespace ZOLT::Win10::Core::Helpers
