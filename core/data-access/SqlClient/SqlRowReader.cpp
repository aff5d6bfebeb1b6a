#include "data-access/SqlClient/SqlRowReader.h"

#include "data-access/SqlClient/OdbcSupport.h"
#include "data-access/SqlClient/SqlException.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace ZOLT::Win10::Core::Helpers {

namespace {

// Most names, codes and units fit these at once; a longer value is read on
// from where its buffer ended. Declared sizes smaller than these shrink them.
constexpr SQLLEN TextBufferChars = 1024;
constexpr SQLLEN BinaryBufferBytes = 8192;
constexpr SQLLEN DecimalBufferBytes = 64;  // 38 digits, sign, point and NUL
// Rows fetched at once when no value of the result can outgrow its buffer (a
// longer value is read on with SQLGetData, which needs one row at a time).
constexpr SQLULEN RowsPerFetch = 128;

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

struct SqlRowReader::Cell
{
    SqlType type = SqlType::NVarChar;
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLLEN capacity = 0;  // bytes of the bound buffer of one row
    std::unique_ptr<char[]> buffer;  // capacity bytes for each row of a fetch
    std::unique_ptr<SQLLEN[]> indicators;  // one for each row of a fetch
    // The current row's bytes and length.
    const char* data = nullptr;
    SQLLEN indicator = 0;
    // The value's bytes: `head` of them in the buffer, then `rest` when it was longer.
    qsizetype head = 0;
    QByteArray rest;

    bool null() const { return indicator == SQL_NULL_DATA; }
    template<class T> T as() const
    {
        T v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
};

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
        SQLColAttributeW(m_statement, col, SQL_DESC_TYPE_NAME, typeName, sizeof typeName, &typeNameBytes, nullptr);
        SqlColumn c;
        c.name = QString::fromUtf16(reinterpret_cast<const char16_t*>(name), qMin<int>(nameLength, 255));
        c.type = typeOfColumn(sqlType);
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
    SQLFreeStmt(m_statement, SQL_UNBIND);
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
        if (column.type == SqlType::NVarChar)
            fits = fits && column.size > 0 && column.size <= TextBufferChars;
        else if (column.type == SqlType::VarBinary)
            fits = fits && column.size > 0 && column.size <= BinaryBufferBytes;
    }
    m_rowsPerFetch = fits ? RowsPerFetch : 1;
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
            cell.cType = SQL_C_SBIGINT, cell.capacity = sizeof(qint64);
            break;
        case SqlType::Bit:
            cell.cType = SQL_C_BIT, cell.capacity = 1;
            break;
        case SqlType::Float:
            cell.cType = SQL_C_DOUBLE, cell.capacity = sizeof(double);
            break;
        case SqlType::Decimal:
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
            cell.capacity = ((declared > 0 ? std::min(declared, TextBufferChars) : TextBufferChars) + 1) * 2;
            break;
        }
        cell.buffer.reset(new char[size_t(cell.capacity) * m_rowsPerFetch]());
        cell.indicators.reset(new SQLLEN[m_rowsPerFetch]());
        cell.data = cell.buffer.get();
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

bool SqlRowReader::read()
{
    const Odbc::Handle& stmt = m_handle;
    if (m_position + 1 < m_fetched) {
        ++m_position;
    } else {
        m_fetched = 0;
        const SQLRETURN rc = SQLFetch(m_statement);
        if (rc == SQL_NO_DATA)
            return false;
        if (rc != SQL_SUCCESS && !(rc == SQL_SUCCESS_WITH_INFO && !Odbc::hasError(stmt))) {
            m_failed = true;
            Odbc::raise(stmt, QStringLiteral("A result row could not be read."));
        }
        if (m_fetched == 0)
            return false;
        m_position = 0;
    }
    if (m_status && m_status[m_position] == SQL_ROW_ERROR) {
        m_failed = true;
        throw SqlException(QStringLiteral("A result row could not be read."));
    }
    for (int i = 0; i < columnCount(); ++i) {
        Cell& cell = m_cells[size_t(i)];
        cell.data = cell.buffer.get() + qsizetype(m_position) * cell.capacity;
        cell.indicator = cell.indicators[m_position];
        if (!cell.rest.isEmpty())
            cell.rest.clear();
        if (cell.null())
            continue;
        if (cell.cType == SQL_C_WCHAR || cell.cType == SQL_C_BINARY) {
            const SQLLEN room = cell.cType == SQL_C_WCHAR ? cell.capacity - 2 : cell.capacity;
            if (cell.indicator == SQL_NO_TOTAL || cell.indicator > room)
                readRest(i);
            else
                cell.head = qsizetype(cell.indicator);
        } else if (cell.cType == SQL_C_CHAR) {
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
        if (first && total >= 0 && indicator >= 0 && indicator != total - SQLLEN(cell.head)) {
            // A driver that starts the value again: take it whole from here.
            if (indicator != total) {
                m_failed = true;
                throw SqlException(
                    QStringLiteral("The value in column '%1' could not be read whole.").arg(m_columns[column].name));
            }
            cell.head = 0;
        }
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
        d.precision = c.meta.size > 0 ? c.meta.size : d.precision;
        d.scale = c.meta.scale;
        return SqlValue(d);
    }
    case SqlType::DateTime: {
        const auto ts = c.as<SQL_TIMESTAMP_STRUCT>();
        return SqlValue(QDateTime(QDate(ts.year, ts.month, ts.day),
                                  QTime(ts.hour, ts.minute, ts.second, int(ts.fraction / 1000000u))));
    }
    case SqlType::VarBinary:
        return SqlValue(bytesOf(c));
    case SqlType::NVarChar:
        return SqlValue(textOf(c));
    }
    return {};
}

// The typed reads: the cell's own kind straight from its bytes, anything
// else (and a null) through SqlValue, which holds the conversion rules.
qint32 readInt(const CellView& c)
{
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
            const auto [end, error] = std::from_chars(c.head, c.head + c.headSize, v);
            if (error == std::errc() && end == c.head + c.headSize)
                return v == 0 ? 0.0 : v;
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
    if (c.type != SqlType::VarBinary || c.null)
        return valueOf(c).toBytes();
    return bytesOf(c);
}

}  // namespace

const SqlRowReader::Cell& SqlRowReader::cell(int column) const
{
    if (column < 0 || column >= columnCount())
        throw SqlException(QStringLiteral("There is no column at position %1.").arg(column));
    return m_cells[size_t(column)];
}

SqlCellView SqlRowReader::cellView(int column) const
{
    const Cell& c = cell(column);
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

// ---- rows copied out of a reader

SqlRowBlock::SqlRowBlock(const QList<SqlColumn>& columns, int resultIndex, int rows)
    : m_columns(columns),
      m_resultIndex(resultIndex),
      m_columnCount(int(columns.size()))
{
    m_cells.reserve(size_t(rows) * size_t(m_columnCount));
    m_bytes.reserve(qsizetype(rows) * m_columnCount * 16);
}

void SqlRowBlock::reset(const QList<SqlColumn>& columns, int resultIndex)
{
    m_columns = columns;
    m_resultIndex = resultIndex;
    m_columnCount = int(columns.size());
    m_rows = 0;
    m_row = -1;
    m_bytes.resize(0);  // keeps its room
    m_cells.clear();
}

void SqlRowBlock::append(const SqlRowReader& reader)
{
    // One resize of each store a row, then plain copies.
    qsizetype need = 0;
    for (int i = 0; i < m_columnCount; ++i) {
        const SqlRowReader::Cell& c = reader.m_cells[size_t(i)];
        if (!c.null())
            need += c.head + c.rest.size();
    }
    qsizetype at = m_bytes.size();
    if (m_bytes.capacity() < at + need)
        m_bytes.reserve(std::max(at + need, 2 * m_bytes.capacity()));
    m_bytes.resize(at + need);
    char* bytes = m_bytes.data();
    const size_t first = m_cells.size();
    m_cells.resize(first + size_t(m_columnCount));
    std::pair<qsizetype, qsizetype>* cells = m_cells.data() + first;
    for (int i = 0; i < m_columnCount; ++i) {
        const SqlRowReader::Cell& c = reader.m_cells[size_t(i)];
        if (c.null()) {
            cells[i] = {0, -1};
            continue;
        }
        std::memcpy(bytes + at, c.data, size_t(c.head));
        if (!c.rest.isEmpty())
            std::memcpy(bytes + at + c.head, c.rest.constData(), size_t(c.rest.size()));
        const qsizetype size = c.head + c.rest.size();
        cells[i] = {at, size};
        at += size;
    }
    ++m_rows;
}

bool SqlRowBlock::read()
{
    if (m_row + 1 >= m_rows)
        return false;
    ++m_row;
    return true;
}

SqlCellView SqlRowBlock::cellView(int column) const
{
    if (column < 0 || column >= m_columnCount || m_row < 0)
        throw SqlException(QStringLiteral("There is no column at position %1.").arg(column));
    const auto [start, size] = m_cells[size_t(m_row) * size_t(m_columnCount) + size_t(column)];
    const SqlColumn& meta = m_columns[column];
    return {meta, meta.type, size < 0, m_bytes.constData() + start, qMax<qsizetype>(size, 0), nullptr, 0};
}

}  // namespace ZOLT::Win10::Core::Helpers
