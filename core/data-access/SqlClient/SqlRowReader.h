#pragma once
// One result set of a running command, read row by row: every column is bound
// to a buffer of its own and the typed getters read straight from there;
// nothing is kept once the next row is read. A value longer than its buffer
// (a long text, a picture) is read on to its end when its row is fetched; a
// result none of whose values can be longer comes many rows to a fetch.
// Rows can also be read in blocks kept for later (SqlRowBlock): the rows of
// many-row fetches land straight in the block, others are copied into it.

#include "data-access/SqlClient/SqlTable.h"

#include <QList>
#include <QStringView>

#include <memory>
#include <utility>
#include <vector>

namespace ZOLT::Win10::Core::Helpers {

namespace Odbc {
class Handle;
}
struct SqlCellView;
class SqlRowBlock;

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
    // Empties the block (made for this reader) and reads the next rows into
    // it, as many as it has room for; false when none was left. A result is
    // read either row by row or in blocks, not both.
    bool read(SqlRowBlock& block);
    // True once the driver failed while reading: the statement cannot go on.
    bool failed() const { return m_failed; }

private:
    friend class SqlRowBlock;
    struct Cell;
    const Cell& cell(int column) const;
    SqlCellView cellView(int column) const override;
    void bindColumns();
    void unbind();
    enum class Reading { NotYet, ByRow, InBlocks };
    void startReading(Reading how);
    // One fetch into the bound buffers; false when no row came.
    bool fetch();
    bool nextRow();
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
    Reading m_reading = Reading::NotYet;
};

// Rows of a reader kept in one buffer, to be read back later (on another
// thread, say) with the reader's own typed reads. Rows fetched many at a time
// stay as the driver wrote them; rows fetched one at a time (a result that
// may hold long values) are copied in, each value in its own length.
class SqlRowBlock final : public SqlRowCells
{
public:
    // Room for about `rows` rows of the reader's current result set.
    SqlRowBlock(const SqlRowReader& reader, int rows);
    ~SqlRowBlock();
    SqlRowBlock(const SqlRowBlock&) = delete;
    SqlRowBlock& operator=(const SqlRowBlock&) = delete;

    // Whether the block was made for rows of this reader's result set.
    bool holdsRowsOf(const SqlRowReader& reader) const
    {
        return m_reader == &reader && m_resultIndex == reader.resultIndex();
    }
    int rowCount() const { return m_rows; }
    int resultIndex() const { return m_resultIndex; }
    const QList<SqlColumn>& columns() const { return m_columns; }

    // Moves to the next row; false after the last one.
    bool read();
    // A text cell's characters in place, while the block holds them; a null
    // view for a database null. Only for a text column (else toText).
    QStringView textView(int column) const;

private:
    friend class SqlRowReader;
    struct Place;
    struct Copied
    {
        qsizetype at;  // in m_bytes
        qsizetype size;  // -1 for a null
    };

    SqlCellView cellView(int column) const override;
    void clear();
    // Rows fetched many at a time: where the driver writes fetch `rowset`.
    char* rowset(int rowset) const;
    // Rows fetched one at a time: copies the reader's current row.
    void append(const SqlRowReader& reader);
    bool full() const;

    const SqlRowReader* m_reader;
    QList<SqlColumn> m_columns;
    int m_resultIndex;
    int m_columnCount;
    int m_room;  // rows
    int m_rows = 0;
    int m_row = -1;
    // The current row: its copied cells, or its fetch of many rows and its place there.
    const char* m_at = nullptr;
    qsizetype m_inRowset = 0;
    std::unique_ptr<Place[]> m_places;
    // Fetches of many rows, one after another, each laid out as the reader binds it.
    unsigned long m_rowsPerFetch;
    qsizetype m_rowsetBytes = 0;
    std::unique_ptr<char[]> m_rowsets;
    // Rows copied one at a time.
    std::vector<Copied> m_cells;
    std::unique_ptr<char[]> m_bytes;
    qsizetype m_used = 0;
    qsizetype m_capacity = 0;
};

}  // namespace ZOLT::Win10::Core::Helpers
