/*
 * Reads the rows of one ODBC result into typed values. The constructor describes every column and
 * binds it to a buffer sized by its type. When every text and binary column has a declared size
 * that fits its buffer, 128 rows are fetched at once with a row-status array; otherwise one row is
 * fetched at a time and a longer value is read on with SQLGetData into the cell's rest. A result
 * is read either row by row through read() or into an SqlRowBlock through read(block), never both:
 * a block either copies single-row fetches into its own byte store or has whole rowsets bound
 * straight into its memory. SqlCellView gives both paths the same typed reads.
 */
#include "data-access/SqlClient/SqlRowReader.h"

#include "data-access/SqlClient/OdbcSupport.h"
#include "data-access/SqlClient/SqlException.h"
#include "models/Decimal.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>

namespace ZOLT::Win10::Core::Helpers {

namespace {

// Most names, codes and units fit these at once; a longer value is read on
// from where its buffer ended. Declared sizes smaller than these shrink them.
constexpr SQLLEN TextBufferChars = 1024;
constexpr SQLLEN BinaryBufferBytes = 8192;
// Decimals arrive as text, so 64 bytes hold the longest one with room to spare.
constexpr SQLLEN DecimalBufferBytes = 64;  // 38 digits, sign, point and NUL
// Rows fetched at once when no value of the result can outgrow its buffer (a
// longer value is read on with SQLGetData, which needs one row at a time).
constexpr SQLULEN RowsPerFetch = 128;

// smallint and tinyint join Int, and every integer is bound as 64-bit, so one read serves them
// all.
SqlType typeOfColumn(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
        return SqlType::Int;
    case SQL_BIGINT:
        return SqlType::BigInt;
    case SQL_BIT:
        return SqlType::Bit;
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
        return SqlType::Float;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        return SqlType::Decimal;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TIMESTAMP:
    case SQL_DATE:
        return SqlType::DateTime;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return SqlType::VarBinary;
    default:
        return SqlType::NVarChar;  // every other kind arrives as its text
    }
}

}  // namespace

// Holds one column's bound buffers for all rows of a fetch, plus the current row's view into them.
struct SqlRowReader::Cell
{
    SqlType type = SqlType::NVarChar;
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLLEN capacity = 0;  // bytes of the bound buffer of one row
    std::unique_ptr<char[]> buffer;  // capacity bytes for each row of a fetch
    std::unique_ptr<SQLLEN[]> indicators;  // one for each row of a fetch
    // The current row's bytes and length.
    const char* data = nullptr;
    // A copy of the current row's indicator; SQL_NULL_DATA marks null.
    SQLLEN indicator = 0;
    // The value's bytes: `head` of them in the buffer, then `rest` when it was longer.
    qsizetype head = 0;
    QByteArray rest;

    bool null() const { return indicator == SQL_NULL_DATA; }
    // memcpy reads the value without relying on the alignment of data.
    template<class T> T as() const
    {
        T v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
};

// If a column cannot be described, the constructor throws before binding, so no buffer is left
// bound.
SqlRowReader::SqlRowReader(const Odbc::Handle& statement, int columnCount, int resultIndex)
    : m_handle(statement),
      m_statement(statement.get()),
      m_resultIndex(resultIndex),
      m_cells(new Cell[size_t(std::max(columnCount, 0))])
{
    for (SQLUSMALLINT col = 1; col <= columnCount; ++col) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        const SQLRETURN rc = SQLDescribeColW(m_statement, col, name, SQLSMALLINT(std::size(name)), &nameLength,
                                             &sqlType, &size, &digits, &nullable);
        if (!Odbc::succeeded(rc)) {
            m_failed = true;
            throw SqlException(QStringLiteral("A result column could not be described."));
        }
        SQLWCHAR typeName[64] = {};
        SQLSMALLINT typeNameBytes = 0;
        // The return code is not checked: the zeroed buffer leaves typeName empty when the call
        // fails.
        SQLColAttributeW(m_statement, col, SQL_DESC_TYPE_NAME, typeName, sizeof typeName, &typeNameBytes, nullptr);
        SqlColumn c;
        // nameLength is the name's full length and may exceed the buffer, so it is clamped to the
        // 255 characters the buffer can hold.
        c.name = QString::fromUtf16(reinterpret_cast<const char16_t*>(name), qMin<int>(nameLength, 255));
        c.type = typeOfColumn(sqlType);
        // The driver reports bytes; dividing by 2 gives UTF-16 code units.
        c.typeName = QString::fromUtf16(reinterpret_cast<const char16_t*>(typeName), qMin<int>(typeNameBytes / 2, 63));
        c.size = int(qMin<SQLULEN>(size, INT32_MAX));
        c.scale = digits;
        m_columns.append(c);
    }
    bindColumns();
}

SqlRowReader::~SqlRowReader()
{
    unbind();
}

// The buffers go with the reader: the driver must no longer write into them.
void SqlRowReader::unbind()
{
    // Unbinding comes first, so the driver no longer writes into buffers this reader is about to
    // free.
    SQLFreeStmt(m_statement, SQL_UNBIND);
    // The array size and status pointer are reset only in multi-row mode, which is the only mode
    // that changes them.
    if (m_rowsPerFetch != 1) {
        SQLSetStmtAttr(m_statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
        SQLSetStmtAttr(m_statement, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
    }
    SQLSetStmtAttr(m_statement, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
}

void SqlRowReader::bindColumns()
{
    // Several rows a fetch only when every value fits its buffer.
    bool fits = true;
    for (const SqlColumn& column : std::as_const(m_columns)) {
        // A size of zero or below counts as unknown, and any such column forces fetching one row
        // at a time.
        if (column.type == SqlType::NVarChar)
            fits = fits && column.size > 0 && column.size <= TextBufferChars;
        else if (column.type == SqlType::VarBinary)
            fits = fits && column.size > 0 && column.size <= BinaryBufferBytes;
    }
    m_rowsPerFetch = fits ? RowsPerFetch : 1;
    // The fetched-row count is needed in both modes, since fetch reports end of data through it.
    SQLSetStmtAttr(m_statement, SQL_ATTR_ROWS_FETCHED_PTR, &m_fetched, 0);
    if (m_rowsPerFetch != 1) {
        m_status.reset(new SQLUSMALLINT[m_rowsPerFetch]());
        if (!Odbc::succeeded(
                SQLSetStmtAttr(m_statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(m_rowsPerFetch), 0))
            || !Odbc::succeeded(SQLSetStmtAttr(m_statement, SQL_ATTR_ROW_STATUS_PTR, m_status.get(), 0))) {
            m_failed = true;
            unbind();
            throw SqlException(QStringLiteral("The rows of a result could not be fetched together."));
        }
    }
    for (int i = 0; i < columnCount(); ++i) {
        Cell& cell = m_cells[size_t(i)];
        const SqlColumn& column = m_columns[i];
        const SQLLEN declared = column.size > 0 ? SQLLEN(column.size) : 0;
        cell.type = column.type;
        switch (column.type) {
        case SqlType::Int:
        case SqlType::BigInt:
            // Int and BigInt share one 8-byte binding; readInt narrows the value when reading.
            cell.cType = SQL_C_SBIGINT, cell.capacity = sizeof(qint64);
            break;
        case SqlType::Bit:
            cell.cType = SQL_C_BIT, cell.capacity = 1;
            break;
        case SqlType::Float:
            cell.cType = SQL_C_DOUBLE, cell.capacity = sizeof(double);
            break;
        case SqlType::Decimal:
            // Decimals are bound as NUL-terminated characters and parsed later from their digits.
            cell.cType = SQL_C_CHAR, cell.capacity = DecimalBufferBytes;
            break;
        case SqlType::DateTime:
            cell.cType = SQL_C_TYPE_TIMESTAMP, cell.capacity = sizeof(SQL_TIMESTAMP_STRUCT);
            break;
        case SqlType::VarBinary:
            cell.cType = SQL_C_BINARY;
            cell.capacity = declared > 0 ? std::min(declared, BinaryBufferBytes) : BinaryBufferBytes;
            break;
        case SqlType::NVarChar:
            cell.cType = SQL_C_WCHAR;
            // One character is added for the terminator. For example, a declared size of 50 gives
            // (50+1)*2 = 102 bytes; an unknown or larger size gives 2050.
            cell.capacity = ((declared > 0 ? std::min(declared, TextBufferChars) : TextBufferChars) + 1) * 2;
            break;
        }
        // Zero-filled, capacity bytes for each row; the driver lays rows out column-wise at that
        // stride.
        cell.buffer.reset(new char[size_t(cell.capacity) * m_rowsPerFetch]());
        cell.indicators.reset(new SQLLEN[m_rowsPerFetch]());
        cell.data = cell.buffer.get();
        // A fixed-size value fills its buffer. nextRow overwrites this for counted and character
        // values.
        cell.head = qsizetype(cell.capacity);  // a value of fixed size fills its buffer
        if (!Odbc::succeeded(SQLBindCol(m_statement, SQLUSMALLINT(i + 1), cell.cType, cell.buffer.get(), cell.capacity,
                                        cell.indicators.get()))) {
            m_failed = true;
            unbind();
            throw SqlException(QStringLiteral("A result column could not be bound."));
        }
    }
}

int SqlRowReader::columnIndex(const QString& name) const
{
    return SqlTable::columnIndexIn(m_columns, name);
}

// The first call fixes the mode, repeating the same mode is allowed, and switching modes throws.
void SqlRowReader::startReading(Reading how)
{
    if (m_reading == how)
        return;
    if (m_reading != Reading::NotYet)
        throw SqlException(QStringLiteral("A result is read either row by row or in blocks, not both."));
    m_reading = how;
}

// m_fetched is zeroed first so that a fetch returning no rows reads as false.
// SQL_SUCCESS_WITH_INFO counts as success only when no error record comes with it.
bool SqlRowReader::fetch()
{
    m_fetched = 0;
    const SQLRETURN rc = SQLFetch(m_statement);
    if (rc == SQL_NO_DATA)
        return false;
    if (rc != SQL_SUCCESS && !(rc == SQL_SUCCESS_WITH_INFO && !Odbc::hasError(m_handle))) {
        m_failed = true;
        Odbc::raise(m_handle, QStringLiteral("A result row could not be read."));
    }
    m_position = 0;
    return m_fetched != 0;
}

bool SqlRowReader::read()
{
    startReading(Reading::ByRow);
    return nextRow();
}

bool SqlRowReader::nextRow()
{
    // Moves within the current rowset, and fetches the next one only when the rowset is used up.
    if (m_position + 1 < m_fetched)
        ++m_position;
    else if (!fetch())
        return false;
    // m_status exists only in multi-row mode, so a single-row fetch skips this check.
    if (m_status && m_status[m_position] == SQL_ROW_ERROR) {
        m_failed = true;
        throw SqlException(QStringLiteral("A result row could not be read."));
    }
    for (int i = 0; i < columnCount(); ++i) {
        Cell& cell = m_cells[size_t(i)];
        // Points each cell at this row's slot, for example row 3 of a cell with capacity 102
        // starts at byte 306.
        cell.data = cell.buffer.get() + qsizetype(m_position) * cell.capacity;
        cell.indicator = cell.indicators[m_position];
        // rest is cleared only when it holds bytes, so rows with short values avoid the call.
        if (!cell.rest.isEmpty())
            cell.rest.clear();
        if (cell.null())
            continue;
        if (cell.cType == SQL_C_WCHAR || cell.cType == SQL_C_BINARY) {
            const SQLLEN room = cell.cType == SQL_C_WCHAR ? cell.capacity - 2 : cell.capacity;
            // For example, a 3000-byte text in a 2050-byte buffer has room 2048; 3000 > 2048, so
            // readRest fetches the remainder.
            if (cell.indicator == SQL_NO_TOTAL || cell.indicator > room)
                readRest(i);
            else
                cell.head = qsizetype(cell.indicator);
        } else if (cell.cType == SQL_C_CHAR) {
            // A decimal's length is its text up to the NUL, at most the capacity.
            cell.head = qsizetype(qstrnlen(cell.data, size_t(cell.capacity)));
        }
    }
    return true;
}

// The part of a value that did not fit its buffer. The driver goes on from
// where the bound read stopped; the lengths it reports show whether it did.
void SqlRowReader::readRest(int column)
{
    Cell& cell = m_cells[size_t(column)];
    if (m_rowsPerFetch != 1) {  // cannot happen: such a result is fetched a row at a time
        m_failed = true;
        throw SqlException(
            QStringLiteral("The value in column '%1' is longer than its column.").arg(m_columns[column].name));
    }
    const Odbc::Handle& stmt = m_handle;
    const bool wide = cell.cType == SQL_C_WCHAR;
    const SQLLEN terminator = wide ? 2 : 0;
    const SQLLEN total = cell.indicator;  // SQL_NO_TOTAL when the driver did not say
    // The bound read filled the buffer apart from the terminator.
    cell.head = qsizetype(cell.capacity - terminator);
    char chunk[16384];
    for (bool first = true;; first = false) {
        SQLLEN indicator = 0;
        const SQLRETURN rc =
            SQLGetData(m_statement, SQLUSMALLINT(column + 1), cell.cType, chunk, sizeof chunk, &indicator);
        if (rc == SQL_NO_DATA)
            break;
        if (!Odbc::succeeded(rc) || Odbc::hasError(stmt)) {
            m_failed = true;
            Odbc::raise(stmt, QStringLiteral("A value could not be read."));
        }
        // After a bound read of 2048 of 3000 bytes, the next part should report 952. A report of
        // 3000 means the driver started over, so head drops to 0 and the whole value is taken into
        // rest. Any other length throws.
        if (first && total >= 0 && indicator >= 0 && indicator != total - SQLLEN(cell.head)) {
            // A driver that starts the value again: take it whole from here.
            if (indicator != total) {
                m_failed = true;
                throw SqlException(
                    QStringLiteral("The value in column '%1' could not be read whole.").arg(m_columns[column].name));
            }
            cell.head = 0;
        }
        // When the part is longer than the chunk, the driver writes one chunk less its terminator.
        // For example, an indicator of 20000 for wide text appends 16382 bytes and loops.
        const bool partial = indicator == SQL_NO_TOTAL || indicator > SQLLEN(sizeof chunk) - terminator;
        cell.rest.append(chunk, partial ? qsizetype(sizeof chunk - size_t(terminator)) : qsizetype(indicator));
        if (!partial)
            break;
    }
}

// One cell's bytes as the typed reads decode them: the bound buffer's part,
// then the rest of a long value.
struct SqlCellView
{
    const SqlColumn& meta;
    SqlType type;
    bool null;
    // head and headSize are the first part of the value; rest is null with size 0 when nothing
    // followed.
    const char* head;
    qsizetype headSize;
    const char* rest;
    qsizetype restSize;

    template<class T> T as() const
    {
        T v;
        std::memcpy(&v, head, sizeof v);
        return v;
    }
};

namespace {

using CellView = SqlCellView;

QString textOf(const CellView& c)
{
    // Sizes in bytes become UTF-16 code units. Joining two parts fills one uninitialized string
    // instead of appending.
    const qsizetype head = c.headSize / 2, rest = c.restSize / 2;
    if (rest == 0)
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(c.head), head);
    QString text(head + rest, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    std::memcpy(out, c.head, size_t(head) * 2);
    std::memcpy(out + head, c.rest, size_t(rest) * 2);
    return text;
}

QByteArray bytesOf(const CellView& c)
{
    QByteArray bytes(c.head, c.headSize);
    bytes.append(c.rest, c.restSize);
    return bytes;
}

SqlValue valueOf(const CellView& c)
{
    if (c.null)
        return SqlValue::null(c.type);
    switch (c.type) {
    case SqlType::Int:
        // The value was bound as 64-bit, so it is narrowed here.
        return SqlValue(qint32(c.as<qint64>()));
    case SqlType::BigInt:
        return SqlValue::bigInt(c.as<qint64>());
    case SqlType::Bit:
        return SqlValue(c.as<unsigned char>() != 0);
    case SqlType::Float:
        return SqlValue(c.as<double>());
    case SqlType::Decimal: {
        const QLatin1String text(c.head, c.headSize);
        SqlDecimal d;
        if (!SqlDecimal::fromText(text, &d))
            throw SqlException(QStringLiteral("The decimal '%1' could not be read.").arg(text));
        // Precision comes from the column's declared size when it is known, otherwise from the
        // parsed text; scale always comes from the column.
        d.precision = c.meta.size > 0 ? c.meta.size : d.precision;
        d.scale = c.meta.scale;
        return SqlValue(d);
    }
    case SqlType::DateTime: {
        const auto ts = c.as<SQL_TIMESTAMP_STRUCT>();
        // The driver gives fractions in nanoseconds, so 123456789 becomes 123 milliseconds.
        return SqlValue(QDateTime(QDate(ts.year, ts.month, ts.day),
                                  QTime(ts.hour, ts.minute, ts.second, int(ts.fraction / 1000000u))));
    }
    case SqlType::VarBinary:
        return SqlValue(bytesOf(c));
    case SqlType::NVarChar:
        return SqlValue(textOf(c));
    }
    // Reached only for a type the switch does not list.
    return {};
}

// The typed reads: the cell's own kind straight from its bytes, anything
// else (and a null) through SqlValue, which holds the conversion rules.
qint32 readInt(const CellView& c)
{
    // The cell's own type is read straight from its bytes; anything else, including null, goes
    // through SqlValue's conversions.
    if (c.type == SqlType::Int && !c.null)
        return qint32(c.as<qint64>());
    return valueOf(c).toInt();
}

qint64 readInt64(const CellView& c)
{
    if ((c.type == SqlType::Int || c.type == SqlType::BigInt) && !c.null)
        return c.as<qint64>();
    return valueOf(c).toInt64();
}

bool readBool(const CellView& c)
{
    if (c.type == SqlType::Bit && !c.null)
        return c.as<unsigned char>() != 0;
    return valueOf(c).toBool();
}

double readDouble(const CellView& c)
{
    if (!c.null) {
        switch (c.type) {
        case SqlType::Float:
            return c.as<double>();
        case SqlType::Int:
        case SqlType::BigInt:
            return double(c.as<qint64>());
        case SqlType::Decimal: {
            // The digits as the driver wrote them, rounded once to the nearest
            // double, as the decimal's text would be; zero has no sign.
            double v = 0;
            // The plain parser is tried first and from_chars is the fallback, and either one must
            // use every byte. Comparing v with 0 turns -0 into 0.
            if (Models::ReadPlainDecimal(c.head, c.head + c.headSize, v) == c.head + c.headSize)
                return v == 0 ? 0.0 : v;
            const auto [end, error] = std::from_chars(c.head, c.head + c.headSize, v);
            if (error == std::errc() && end == c.head + c.headSize)
                return v == 0 ? 0.0 : v;
            // Text neither parser reads whole falls through to SqlValue.
            break;
        }
        default:
            break;
        }
    }
    return valueOf(c).toDouble();
}

QString readText(const CellView& c)
{
    if (c.type != SqlType::NVarChar)
        return valueOf(c).toText();
    return c.null ? QString() : textOf(c);
}

QByteArray readBytes(const CellView& c)
{
    // Null binary and non-binary columns both go through SqlValue's conversion.
    if (c.type != SqlType::VarBinary || c.null)
        return valueOf(c).toBytes();
    return bytesOf(c);
}

}  // namespace

// Every typed read checks the column index here, so an index out of range throws.
const SqlRowReader::Cell& SqlRowReader::cell(int column) const
{
    if (column < 0 || column >= columnCount())
        throw SqlException(QStringLiteral("There is no column at position %1.").arg(column));
    return m_cells[size_t(column)];
}

SqlCellView SqlRowReader::cellView(int column) const
{
    const Cell& c = cell(column);
    // The view points into the cell's buffers and is valid only until the next row is read.
    return {m_columns[column], c.type, c.null(), c.data, c.head, c.rest.constData(), c.rest.size()};
}

bool SqlRowCells::isNull(int column) const
{
    return cellView(column).null;
}

qint32 SqlRowCells::toInt(int column) const
{
    return readInt(cellView(column));
}

qint64 SqlRowCells::toInt64(int column) const
{
    return readInt64(cellView(column));
}

bool SqlRowCells::toBool(int column) const
{
    return readBool(cellView(column));
}

double SqlRowCells::toDouble(int column) const
{
    return readDouble(cellView(column));
}

QString SqlRowCells::toText(int column) const
{
    return readText(cellView(column));
}

QByteArray SqlRowCells::toBytes(int column) const
{
    return readBytes(cellView(column));
}

SqlValue SqlRowCells::value(int column) const
{
    return valueOf(cellView(column));
}

// ---- rows kept in blocks

namespace {

// Copied rows of a block hold up to this many bytes of values (pictures,
// say), however few rows that is.
constexpr qsizetype CopiedBytesPerBlock = qsizetype(1) << 20;

// Rounds up to a multiple: Aligned(1001, 8) is 1008 and Aligned(1000, 8) stays 1000.
constexpr qsizetype Aligned(qsizetype bytes, qsizetype to)
{
    return (bytes + to - 1) / to * to;
}

}  // namespace

// Where a column's values are in a block, and how long they are.
struct SqlRowBlock::Place
{
    enum Kind { Fixed, Chars, Counted };  // own size; NUL-terminated digits; as the indicator says
    Kind kind = Fixed;
    SQLLEN capacity = 0;  // bytes of one row's buffer
    SQLLEN room = 0;  // of a counted value, without the terminator
    // In each fetch of many rows: the offsets of the values and the indicators.
    qsizetype data = 0;
    qsizetype indicator = 0;
};

// Lays out one rowset's memory column by column from the reader's cells; this layout is used only
// when the reader fetches many rows at once.
SqlRowBlock::SqlRowBlock(const SqlRowReader& reader, int rows)
    : m_reader(&reader),
      m_columns(reader.columns()),
      m_resultIndex(reader.resultIndex()),
      m_columnCount(reader.columnCount()),
      m_places(new Place[size_t(m_columnCount)]),
      m_rowsPerFetch(reader.m_rowsPerFetch)
{
    rows = std::max(rows, 1);
    const auto perFetch = qsizetype(m_rowsPerFetch);
    qsizetype at = 0;
    for (int i = 0; i < m_columnCount; ++i) {
        const SqlRowReader::Cell& cell = reader.m_cells[size_t(i)];
        Place& place = m_places[size_t(i)];
        place.capacity = cell.capacity;
        if (cell.cType == SQL_C_WCHAR || cell.cType == SQL_C_BINARY) {
            place.kind = Place::Counted;
            place.room = cell.cType == SQL_C_WCHAR ? cell.capacity - 2 : cell.capacity;
        } else if (cell.cType == SQL_C_CHAR) {
            place.kind = Place::Chars;
        }
        place.data = at;
        // For example, a 102-byte text cell takes 102*128 = 13056 bytes, already a multiple of
        // SQLLEN's alignment, followed by 128 indicators.
        at += Aligned(qsizetype(cell.capacity) * perFetch, alignof(SQLLEN));
        place.indicator = at;
        at += qsizetype(sizeof(SQLLEN)) * perFetch;
    }
    if (m_rowsPerFetch > 1) {
        m_rowsetBytes = Aligned(at, 64);
        // The room is rounded down to whole rowsets, with at least one. For example, 500 rows give
        // 3 rowsets and room for 384; 10 rows still give room for 128.
        const qsizetype rowsets = std::max<qsizetype>(1, rows / perFetch);
        m_room = int(rowsets * perFetch);
        m_rowsets.reset(new char[size_t(rowsets * m_rowsetBytes)]);
    } else {
        m_room = rows;
        // In single-row mode each row keeps one Copied entry for each column, pointing into
        // m_bytes.
        m_cells.resize(size_t(rows) * size_t(m_columnCount));
    }
}

SqlRowBlock::~SqlRowBlock() = default;

// Only the counters are reset; the buffers are kept for reuse.
void SqlRowBlock::clear()
{
    m_rows = 0;
    m_row = -1;
    m_at = nullptr;
    m_used = 0;
}

char* SqlRowBlock::rowset(int rowset) const
{
    return m_rowsets.get() + qsizetype(rowset) * m_rowsetBytes;
}

bool SqlRowBlock::full() const
{
    // The byte limit matters only in single-row mode, since rowset fetches never add to m_used.
    return m_rows >= m_room || m_used >= CopiedBytesPerBlock;
}

void SqlRowBlock::append(const SqlRowReader& reader)
{
    const SqlRowReader::Cell* from = reader.m_cells.get();
    qsizetype need = 0;
    for (int i = 0; i < m_columnCount; ++i) {
        // One extra byte for each value covers the even-byte padding added below.
        if (!from[i].null())
            need += from[i].head + from[i].rest.size() + 1;
    }
    // The store at least doubles and starts at 64 KiB, so repeated appends copy the used bytes
    // rarely. A later cellView can point into it even for an empty value.
    if (!m_bytes || m_used + need > m_capacity) {  // an empty value too points at bytes: it is not null
        const qsizetype capacity = std::max(m_used + need, std::max<qsizetype>(2 * m_capacity, 64 * 1024));
        std::unique_ptr<char[]> bytes(new char[size_t(capacity)]);
        if (m_used > 0)
            std::memcpy(bytes.get(), m_bytes.get(), size_t(m_used));
        m_bytes = std::move(bytes);
        m_capacity = capacity;
    }
    char* out = m_bytes.get();
    Copied* cells = m_cells.data() + size_t(m_rows) * size_t(m_columnCount);
    for (int i = 0; i < m_columnCount; ++i) {
        const SqlRowReader::Cell& c = from[i];
        if (c.null()) {
            // A size of -1 marks null.
            cells[i] = {0, -1};
            continue;
        }
        // Values of a fixed size are copied as such, without a call.
        switch (c.head) {
        case 1:
            std::memcpy(out + m_used, c.data, 1);
            break;
        case 8:
            std::memcpy(out + m_used, c.data, 8);
            break;
        default:
            std::memcpy(out + m_used, c.data, size_t(c.head));
        }
        if (!c.rest.isEmpty())
            std::memcpy(out + m_used + c.head, c.rest.constData(), size_t(c.rest.size()));
        const qsizetype size = c.head + c.rest.size();
        cells[i] = {m_used, size};
        // For example, a 3-byte value advances m_used by 4.
        m_used += size + (size & 1);  // each value starts on an even byte: texts are read in place as UTF-16
    }
    ++m_rows;
}

bool SqlRowBlock::read()
{
    if (m_row + 1 >= m_rows)
        return false;
    ++m_row;
    if (!m_rowsets) {
        // In single-row mode m_at points at this row's Copied entries. In rowset mode it points at
        // the current rowset, and m_inRowset selects the row within it.
        m_at = reinterpret_cast<const char*>(m_cells.data() + size_t(m_row) * size_t(m_columnCount));
    } else if (m_row == 0) {
        m_at = m_rowsets.get();
        m_inRowset = 0;
    } else if (++m_inRowset == qsizetype(m_rowsPerFetch)) {
        m_at += m_rowsetBytes;
        m_inRowset = 0;
    }
    return true;
}

SqlCellView SqlRowBlock::cellView(int column) const
{
    if (column < 0 || column >= m_columnCount || m_row < 0)
        throw SqlException(QStringLiteral("There is no column at position %1.").arg(column));
    const SqlColumn& meta = m_columns[column];
    if (!m_rowsets) {
        const Copied c = reinterpret_cast<const Copied*>(m_at)[column];
        // A copied value is always whole in its head, so rest is never used here.
        return {meta, meta.type, c.size < 0, m_bytes.get() + c.at, std::max<qsizetype>(c.size, 0), nullptr, 0};
    }
    const Place& place = m_places[size_t(column)];
    SQLLEN indicator;
    // Indicators are copied out rather than read through a pointer cast, so the read does not rely
    // on alignment.
    std::memcpy(&indicator, m_at + place.indicator + m_inRowset * qsizetype(sizeof indicator), sizeof indicator);
    const char* data = m_at + place.data + m_inRowset * qsizetype(place.capacity);
    if (indicator == SQL_NULL_DATA)
        return {meta, meta.type, true, data, 0, nullptr, 0};
    qsizetype size = qsizetype(place.capacity);
    if (place.kind == Place::Counted)
        size = qsizetype(indicator);  // checked against the room when fetched
    else if (place.kind == Place::Chars)
        size = qsizetype(qstrnlen(data, size_t(place.capacity)));
    return {meta, meta.type, false, data, size, nullptr, 0};
}

QStringView SqlRowBlock::textView(int column) const
{
    const SqlCellView c = cellView(column);
    if (c.type != SqlType::NVarChar)
        throw SqlException(QStringLiteral("The column at position %1 holds no text.").arg(column));
    if (c.null)
        return {};
    // The view points into the block's memory, so it lasts only until the block is refilled.
    return {reinterpret_cast<const char16_t*>(c.head), c.headSize / 2};  // a block's value is whole in its head
}

// Fills the block from the current position and returns false once the result has no more rows.
// Rows already read one at a time can no longer be read in blocks.
bool SqlRowReader::read(SqlRowBlock& block)
{
    if (!block.holdsRowsOf(*this))
        throw SqlException(QStringLiteral("The block was made for another result."));
    startReading(Reading::InBlocks);
    block.clear();
    if (m_rowsPerFetch == 1) {
        // Single-row mode copies each row after nextRow, so long values already have their rest.
        while (!block.full() && nextRow())
            block.append(*this);
        return block.m_rows > 0;
    }
    // Each fetch of many rows goes straight into the block, the columns bound
    // to its next free part.
    for (int rowset = 0; !block.full(); ++rowset) {
        char* at = block.rowset(rowset);
        for (int i = 0; i < columnCount(); ++i) {
            const Cell& cell = m_cells[size_t(i)];
            const SqlRowBlock::Place& place = block.m_places[size_t(i)];
            if (!Odbc::succeeded(SQLBindCol(m_statement, SQLUSMALLINT(i + 1), cell.cType, at + place.data,
                                            cell.capacity, reinterpret_cast<SQLLEN*>(at + place.indicator)))) {
                m_failed = true;
                throw SqlException(QStringLiteral("A result column could not be bound."));
            }
        }
        if (!fetch())
            break;
        for (unsigned long r = 0; r < m_fetched; ++r) {
            if (m_status[r] == SQL_ROW_ERROR) {
                m_failed = true;
                throw SqlException(QStringLiteral("A result row could not be read."));
            }
        }
        for (int i = 0; i < columnCount(); ++i) {
            const SqlRowBlock::Place& place = block.m_places[size_t(i)];
            if (place.kind != SqlRowBlock::Place::Counted)
                continue;
            const auto* indicators = reinterpret_cast<const SQLLEN*>(at + place.indicator);
            for (unsigned long r = 0; r < m_fetched; ++r) {
                // A value longer than its room would have lost bytes, so it throws rather than
                // keep a truncated value.
                if (indicators[r] != SQL_NULL_DATA && (indicators[r] < 0 || indicators[r] > place.room)) {
                    m_failed = true;  // cannot happen: such a result is fetched a row at a time
                    throw SqlException(
                        QStringLiteral("The value in column '%1' is longer than its column.").arg(m_columns[i].name));
                }
            }
        }
        block.m_rows += int(m_fetched);
        // A short rowset means the result has ended, so no further fetch is attempted.
        if (m_fetched < m_rowsPerFetch)
            break;  // the last rows of the result
    }
    return block.m_rows > 0;
}

}  // namespace ZOLT::Win10::Core::Helpers
