#pragma once
// The spreadsheet export of the reports: a result table written as an
// Office Open XML workbook (one worksheet "Sheet1"). Failures are thrown:
// asking for the file and showing a failure belong to the report screens.
//
// The package holds only the workbook, one worksheet, a styles part and the
// parts every package has (content types, relationships): no shared strings,
// no column widths. The styles part holds one cell format beyond the base
// one, the date format that date cells name (s="1"): a date cell without a
// format shows as a serial number. The first row holds the column names;
// then one row per table row, one cell per value in column order (a null
// included, so later cells stay under their columns). Each cell is typed by
// its value's own kind:
//   boolean                        t="b"   1 or 0
//   16-, 32-, 64-bit signed int    t="n"   exact decimal digits
//   float, double, decimal         t="n"   the double's shortest invariant text (1234.5)
//   date-time                      t="d"   yyyy-MM-ddTHH:mm:ss.fff, no zone; s="1"
//   null                           t="str" empty
//   anything else                  t="str" its ordinary text (unsigned and 8-bit
//                                          integers, characters, text, bytes as 0x…)
// Text that XML cannot hold (control characters, unpaired surrogates) is
// written as the format's own _xHHHH_ escape, and a text longer than the
// 32,767 characters a cell holds is cut there, so the file always opens.

#include "data-access/SqlClient/SqlTable.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

class QIODevice;

namespace ZOLT::Win10::Helpers::AppHelpers {

// A result table as the export reads it. Values are QVariants of the value's
// own kind (bool, short, int, qlonglong, quint8, uint, float, double,
// Core::Models::Decimal, QDateTime, QString, ...); a null is an invalid
// QVariant.
class ExportTable
{
public:
    virtual ~ExportTable() = default;
    virtual int ColumnCount() const = 0;
    virtual QString ColumnName(int column) const = 0;
    virtual qsizetype RowCount() const = 0;
    virtual QVariant Value(qsizetype row, int column) const = 0;
};

// A report procedure's table. The SQL client reads tinyint, smallint and int
// alike; the column's server type gives the value its own width back
// (tinyint is an unsigned 8-bit value, smallint a 16-bit one, real a float).
class SqlExportTable : public ExportTable
{
public:
    explicit SqlExportTable(const Core::Helpers::SqlTable& table);
    int ColumnCount() const override;
    QString ColumnName(int column) const override;
    qsizetype RowCount() const override;
    QVariant Value(qsizetype row, int column) const override;

private:
    enum class Width { Usual, UnsignedByte, Short, Single };
    const Core::Helpers::SqlTable& m_table;
    QList<Width> m_widths;
};

// Writes the complete package of table to out, which must be open for
// writing and seekable (a file or a buffer). Failures are FileError; out then
// holds no usable package.
void WriteWorkbook(const ExportTable& table, QIODevice& out);

// The complete package of dataTable in memory. filePath is the file the user
// picked; the package does not depend on it.
QByteArray ExportDataTableToExcel(const ExportTable& dataTable, const QString& filePath = {});

// Replaces the file at path whole with the package of table: it is written
// beside the file under a temporary name, flushed to the disk and only then
// renamed, so a failure (full disk, read-only folder) leaves the earlier file
// as it was. Failures are FileError.
void SaveWorkbook(const ExportTable& table, const QString& path);

}  // namespace ZOLT::Win10::Helpers::AppHelpers
