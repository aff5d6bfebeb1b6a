#pragma once
// One result set of a running command, read row by row: every column is bound
// to a buffer of its own and the typed getters read straight from there;
// nothing is kept once the next row is read. A value longer than its buffer
// (a long text, a picture) is read on to its end when its row is fetched; a
// result none of whose values can be longer comes many rows to a fetch.

#include "data-access/SqlClient/SqlTable.h"

#include <QList>

#include <memory>
#include <utility>
#include <vector>

namespace ZOLT::Win10::Core::Helpers {

namespace Odbc {
class Handle;
}
struct SqlCellView;

// The typed reads of the current row's cells, for the reader and its
// blocks alike. The reads are those of SqlValue (a database null fails them,
// with SqlValue's message); toText gives a null text for a database null.
class SqlRowCells
{
public:
    bool isNull(int column) const;
    qint32 toInt(int column) const;
    qint64 toInt64(int column) const;
    bool toBool(int column) const;
    double toDouble(int column) const;
    QString toText(int column) const;
    QByteArray toBytes(int column) const;
    SqlValue value(int column) const;

protected:
    SqlRowCells() = default;
    ~SqlRowCells() = default;

private:
    virtual SqlCellView cellView(int column) const = 0;
};

class SqlRowReader final : public SqlRowCells
{
public:
    // Describes and binds the result set now current on the statement; made by
    // the command that runs it.
    SqlRowReader(const Odbc::Handle& statement, int columnCount, int resultIndex);
    ~SqlRowReader();
    SqlRowReader(const SqlRowReader&) = delete;
    SqlRowReader& operator=(const SqlRowReader&) = delete;

    // 0 for the first result set of the command, 1 for the second, ...
    int resultIndex() const { return m_resultIndex; }
    const QList<SqlColumn>& columns() const { return m_columns; }
    int columnCount() const { return int(m_columns.size()); }
    // Exact name first, else ignoring case; -1 when there is none.
    int columnIndex(const QString& name) const;

    // Moves to the next row; false after the last one.
    bool read();
    // True once the driver failed while reading: the statement cannot go on.
    bool failed() const { return m_failed; }

private:
    friend class SqlRowBlock;
    struct Cell;
    const Cell& cell(int column) const;
    SqlCellView cellView(int column) const override;
    void bindColumns();
    void unbind();
    void readRest(int column);

    const Odbc::Handle& m_handle;
    void* m_statement;
    int m_resultIndex;
    bool m_failed = false;
    QList<SqlColumn> m_columns;
    std::unique_ptr<Cell[]> m_cells;
    // Rows come in fetches of m_rowsPerFetch; m_fetched of them arrived in the last one.
    unsigned long m_rowsPerFetch = 1;
    unsigned long m_fetched = 0;
    unsigned long m_position = 0;
    std::unique_ptr<unsigned short[]> m_status;
};

// Rows copied out of a reader into one buffer, to be read back later (on
// another thread, say) with the reader's own typed reads.
class SqlRowBlock final : public SqlRowCells
{
public:
    // Room for `rows` rows of small values is made at once.
    SqlRowBlock(const QList<SqlColumn>& columns, int resultIndex, int rows = 0);
    // Empties the block for rows of another (or the same) result, keeping its room.
    void reset(const QList<SqlColumn>& columns, int resultIndex);

    // Copies the reader's current row.
    void append(const SqlRowReader& reader);
    int rowCount() const { return m_rows; }
    qsizetype byteCount() const { return m_bytes.size(); }

    int resultIndex() const { return m_resultIndex; }
    const QList<SqlColumn>& columns() const { return m_columns; }

    // Moves to the next copied row; false after the last one.
    bool read();

private:
    SqlCellView cellView(int column) const override;

    QList<SqlColumn> m_columns;
    int m_resultIndex;
    int m_columnCount;
    int m_rows = 0;
    int m_row = -1;
    QByteArray m_bytes;
    std::vector<std::pair<qsizetype, qsizetype>> m_cells;  // start and size in m_bytes; size -1 for a null
};

}  // namespace ZOLT::Win10::Core::Helpers
