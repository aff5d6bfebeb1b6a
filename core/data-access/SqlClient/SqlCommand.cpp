/*
 * Turns a command and its parameters into SQL batches, binds their values to ODBC parameters, runs
 * them and reads what the server sends back. Every execute method goes through run(): it checks
 * the connection, asks plan() for the batches, sends each staging batch with its results ignored,
 * then sends the final call. runBatch() binds each value through bind(), executes, and walks every
 * result, handing result sets to a consumer and adding up row counts. After a table-collecting
 * run, the last result set fills the output parameters in m_parameters, so parameter() shows them
 * afterwards.
 */
#include "data-access/SqlClient/SqlCommand.h"

#include "data-access/SqlClient/OdbcSupport.h"
#include "data-access/SqlClient/SqlException.h"
#include "data-access/SqlClient/SqlRowReader.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <vector>

namespace ZOLT::Win10::Core::Helpers {

namespace {

// Decides when tables are staged (total values above 2098) and sizes the staging INSERTs; a table
// of 5 columns is staged 419 rows per batch (2095 values).
constexpr int MaxValuesPerCall =
    2098;  // the server takes 2100 parameters per call, two of them the text and its declarations
// Unstaged tables get one INSERT per 1000 rows, so 2500 rows become INSERTs of 1000, 1000 and 500.
constexpr int MaxRowsPerInsert = 1000;  // the server's limit of rows in one VALUES list
// Counted in UTF-16 code units: 4001 units select SQL_WLONGVARCHAR, 4000 stay SQL_WVARCHAR.
constexpr int MaxShortText = 4000;  // longer text goes as nvarchar(max), else the driver cuts it
constexpr int MaxShortBinary = 8000;  // likewise varbinary(max)
// Ends in a space so it can be put straight in front of any batch text.
const QString XactAbort = QStringLiteral("SET XACT_ABORT ON; ");

// Built once and shared; it allows an ASCII letter or underscore followed by letters, digits or
// underscores, so spaces, brackets, dots and '@' are refused.
const QRegularExpression& identifierPattern()
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re;
}

// "DRUFT.Proc" or "[DRUFT].[Proc]" -> "[DRUFT].[Proc]"; anything else is refused.
QString quotedName(const QString& name, const char* what)
{
    // Each dot-separated part is checked on its own, so "a..b" fails on its empty part and "[a.b]"
    // fails because neither half is fully bracketed.
    QStringList parts = name.split(u'.');
    for (QString& part : parts) {
        // "[]" leaves an empty part, which the pattern then refuses.
        if (part.startsWith(u'[') && part.endsWith(u']'))
            part = part.mid(1, part.size() - 2);
        if (!identifierPattern().match(part).hasMatch())
            throw SqlException(QStringLiteral("'%1' is not a valid %2 name.").arg(name, QLatin1String(what)));
        part = u'[' + part + u']';
    }
    return parts.join(u'.');
}

// "Id" becomes "@Id"; "@@Id" is refused because the part after the first '@' still starts with
// '@'.
QString parameterName(const QString& name)
{
    const QString withAt = name.startsWith(u'@') ? name : u'@' + name;
    if (!identifierPattern().match(withAt.mid(1)).hasMatch())
        throw SqlException(QStringLiteral("'%1' is not a valid parameter name.").arg(name));
    return withAt;
}

// Used only to declare output variables; text and binary are declared max and decimals as 38,10
// whatever the value holds. An unlisted enum value gives an empty type.
QString declaredType(SqlType type)
{
    switch (type) {
    case SqlType::Int:
        return QStringLiteral("int");
    case SqlType::BigInt:
        return QStringLiteral("bigint");
    case SqlType::NVarChar:
        return QStringLiteral("nvarchar(max)");
    case SqlType::Bit:
        return QStringLiteral("bit");
    case SqlType::Float:
        return QStringLiteral("float");
    case SqlType::Decimal:
        return QStringLiteral("decimal(38,10)");
    case SqlType::DateTime:
        return QStringLiteral("datetime");
    case SqlType::VarBinary:
        return QStringLiteral("varbinary(max)");
    }
    return {};
}

// One bound value; its buffer lives until the statement has run.
struct Binding
{
    // Defaults that every case of bind() overwrites for its type.
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLSMALLINT sqlType = SQL_WVARCHAR;
    SQLULEN size = 1;
    SQLSMALLINT digits = 0;
    // Raw bytes in the layout of cType; indicator holds their byte length or SQL_NULL_DATA.
    QByteArray buffer;
    SQLLEN indicator = 0;
};

// Copies the object's bytes, which suits the plain scalars and SQL_TIMESTAMP_STRUCT it is used
// for.
template<typename T> QByteArray bytesOf(const T& v)
{
    return QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
}

// A null value still gets a typed zero buffer; only the indicator set at the end marks it null.
Binding bind(const SqlValue& value)
{
    Binding b;
    const bool null = value.isNull();
    switch (value.type()) {
    case SqlType::Int:
        b.cType = SQL_C_SLONG, b.sqlType = SQL_INTEGER, b.size = 10;
        b.buffer = bytesOf(null ? qint32(0) : value.toInt());
        break;
    case SqlType::BigInt:
        b.cType = SQL_C_SBIGINT, b.sqlType = SQL_BIGINT, b.size = 19;
        b.buffer = bytesOf(null ? qint64(0) : value.toInt64());
        break;
    case SqlType::Bit:
        b.cType = SQL_C_BIT, b.sqlType = SQL_BIT, b.size = 1;
        b.buffer = bytesOf(static_cast<unsigned char>(!null && value.toBool()));
        break;
    case SqlType::Float:
        b.cType = SQL_C_DOUBLE, b.sqlType = SQL_FLOAT, b.size = 53;
        b.buffer = bytesOf(null ? 0.0 : value.toDouble());
        break;
    case SqlType::Decimal: {
        b.cType = SQL_C_CHAR, b.sqlType = SQL_DECIMAL;
        // Null decimals bind the text "0" as decimal(18,0).
        SqlDecimal d{QStringLiteral("0"), 18, 0};
        if (!null) {
            d = value.toDecimal();
            SqlDecimal checked;
            if (!SqlDecimal::fromText(d.digits, &checked))
                throw SqlException(QStringLiteral("'%1' is not a decimal number.").arg(d.digits));
            // The declared precision and scale are widened to what the text needs: if the text
            // needs 5,2 and the value asks for 3,1, the binding is 5,2; asking for 20,4 keeps
            // 20,4.
            d.precision = qBound(checked.precision, d.precision, 38);
            d.scale = qBound(checked.scale, d.scale, d.precision);
            d.digits = checked.digits;
        }
        b.size = SQLULEN(d.precision), b.digits = SQLSMALLINT(d.scale);
        b.buffer = d.digits.toLatin1();
        break;
    }
    case SqlType::DateTime: {
        // Size 23 with 3 digits is datetime's millisecond precision; a null value sends the zeroed
        // struct.
        b.cType = SQL_C_TYPE_TIMESTAMP, b.sqlType = SQL_TYPE_TIMESTAMP, b.size = 23, b.digits = 3;
        SQL_TIMESTAMP_STRUCT ts{};
        if (!null) {
            const QDateTime dt = value.toDateTime();
            if (!dt.isValid())
                throw SqlException(QStringLiteral("An invalid date cannot be sent to the database."));
            const QDate date = dt.date();
            const QTime time = dt.time();
            // The fraction field is in nanoseconds, so 250 ms becomes 250000000.
            ts = {SQLSMALLINT(date.year()),           SQLUSMALLINT(date.month()),  SQLUSMALLINT(date.day()),
                  SQLUSMALLINT(time.hour()),          SQLUSMALLINT(time.minute()), SQLUSMALLINT(time.second()),
                  SQLUINTEGER(time.msec()) * 1000000u};
        }
        b.buffer = bytesOf(ts);
        break;
    }
    case SqlType::NVarChar: {
        const QString text = null ? QString() : value.toText();
        b.cType = SQL_C_WCHAR;
        b.sqlType = text.size() > MaxShortText ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
        // The column size is in characters and never below 1, while the buffer holds two bytes per
        // code unit.
        b.size = SQLULEN(qMax<qsizetype>(1, text.size()));
        b.buffer = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        break;
    }
    case SqlType::VarBinary: {
        b.cType = SQL_C_BINARY;
        b.buffer = null ? QByteArray() : value.toBytes();
        // The same split as text, at 8000 bytes.
        b.sqlType = b.buffer.size() > MaxShortBinary ? SQL_LONGVARBINARY : SQL_VARBINARY;
        b.size = SQLULEN(qMax<qsizetype>(1, b.buffer.size()));
        break;
    }
    }
    // Taken before the padding below, so an empty string or byte array keeps length 0 while its
    // buffer gains one byte.
    b.indicator = null ? SQL_NULL_DATA : SQLLEN(b.buffer.size());
    if (b.buffer.isEmpty())
        b.buffer = QByteArray(1, '\0');  // the driver wants a real address even for empty values
    return b;
}

// A table-valued parameter's cell takes the type of its column.
SqlValue asColumnType(const SqlValue& v, SqlType type)
{
    // A cell already of the column's type is kept; a null becomes a typed null; anything else goes
    // through the matching accessor.
    if (v.type() == type)
        return v;
    if (v.isNull())
        return SqlValue::null(type);
    switch (type) {
    case SqlType::Int:
        return SqlValue(v.toInt());
    case SqlType::BigInt:
        return SqlValue::bigInt(v.toInt64());
    case SqlType::NVarChar:
        return SqlValue(v.toText());
    case SqlType::Bit:
        return SqlValue(v.toBool());
    case SqlType::Float:
        return SqlValue(v.toDouble());
    case SqlType::Decimal:
        return SqlValue(v.toDecimal());
    case SqlType::DateTime:
        return SqlValue(v.toDateTime());
    case SqlType::VarBinary:
        return SqlValue(v.toBytes());
    }
    return v;
}

// A result set kept whole, for the callers that want tables.
SqlTable tableOf(SqlRowReader& reader)
{
    // Every row holds columnCount values read in column order.
    SqlTable table;
    table.columns = reader.columns();
    const int count = reader.columnCount();
    while (reader.read()) {
        QList<SqlValue> row;
        row.reserve(count);
        for (int c = 0; c < count; ++c)
            row.append(reader.value(c));
        table.rows.append(std::move(row));
    }
    return table;
}

}  // namespace

SqlCommand::SqlCommand(const QString& text, SqlConnection* connection, SqlCommandType type)
    : m_text(text),
      m_connection(connection),
      m_type(type),
      m_timeout(connection ? connection->settings().commandTimeout : 30)
{}

SqlParameter& SqlCommand::addWithValue(const QString& name, const SqlValue& value)
{
    // The name is normalised and validated here, so a bad name fails when added rather than when
    // executed.
    m_parameters.append(SqlParameter{parameterName(name), value, false, {}, {}});
    return m_parameters.last();
}

SqlParameter& SqlCommand::addTable(const QString& name, const QString& tableTypeName, const SqlTable& table)
{
    // Only validates the type name; the unquoted name is stored and quoted again by plan().
    quotedName(tableTypeName, "table type");
    m_parameters.append(SqlParameter{parameterName(name), SqlValue(), false, tableTypeName, table});
    return m_parameters.last();
}

SqlParameter& SqlCommand::addOutput(const QString& name, SqlType type)
{
    // A typed null, so plan() can declare the variable and run() can convert the returned value to
    // this type.
    m_parameters.append(SqlParameter{parameterName(name), SqlValue::null(type), true, {}, {}});
    return m_parameters.last();
}

const SqlParameter& SqlCommand::parameter(const QString& name) const
{
    // Adds the '@' but does not validate; matching ignores case and the first match wins.
    const QString wanted = name.startsWith(u'@') ? name : u'@' + name;
    for (const SqlParameter& p : m_parameters)
        if (p.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return p;
    throw SqlException(QStringLiteral("The command has no parameter '%1'.").arg(wanted));
}

QList<SqlCommand::Batch> SqlCommand::plan() const
{
    // Text commands go unchanged as a single batch.
    if (m_type == SqlCommandType::Text) {
        if (!m_parameters.isEmpty())
            throw SqlException(QStringLiteral("Parameters are only sent with stored-procedure calls."));
        return {Batch{m_text, {}}};
    }

    qsizetype total = 0;
    for (const SqlParameter& p : m_parameters)
        total += !p.tableTypeName.isEmpty() ? p.table.rowCount() * p.table.columnCount() : (p.output ? 0 : 1);
    const bool staged = total > MaxValuesPerCall;

    QList<Batch> batches;
    Batch call;
    QStringList head;
    QStringList arguments;
    QStringList outputs;
    bool hasTables = false;
    // Numbered per kind so each table, output and date variable gets a distinct name such as @zt1,
    // @zo1 or @zd1.
    int table = 0, output = 0, date = 0;
    for (const SqlParameter& p : m_parameters) {
        if (!p.tableTypeName.isEmpty()) {
            hasTables = true;
            const QString var = QStringLiteral("@zt%1").arg(++table);
            const QString type = quotedName(p.tableTypeName, "table type");
            // At least 1, so the staging row count below never divides by zero.
            const int columns = qMax(1, p.table.columnCount());
            QList<SqlValue> cells;
            for (const QList<SqlValue>& row : p.table.rows) {
                // Every row must have exactly the table's column count.
                if (row.size() != p.table.columnCount())
                    throw SqlException(QStringLiteral("A row of %1 does not match its columns.").arg(p.name));
                for (int c = 0; c < row.size(); ++c)
                    cells.append(asColumnType(row[c], p.table.columns[c].type));
            }
            // One marker per column, e.g. "(?,?,?)" for three columns.
            const QString tuple = u'(' + QStringList(p.table.columnCount(), QStringLiteral("?")).join(u',') + u')';
            // Unstaged INSERTs go into the call's head; staged ones become separate batches, each
            // carrying its own slice of the cells.
            const auto inserts = [&](const QString& target, int rowsPerInsert, QList<Batch>* separate) {
                for (int start = 0; start < p.table.rowCount(); start += rowsPerInsert) {
                    const int rows = qMin(rowsPerInsert, p.table.rowCount() - start);
                    const QString sql =
                        QStringLiteral("INSERT INTO %1 VALUES %2;").arg(target, QStringList(rows, tuple).join(u','));
                    if (separate)
                        separate->append(Batch{sql, cells.mid(qsizetype(start) * columns, qsizetype(rows) * columns)});
                    else
                        head << sql;
                }
            };
            head << QStringLiteral("DECLARE %1 %2;").arg(var, type);
            if (!staged) {
                inserts(var, MaxRowsPerInsert, nullptr);
                // Table cells and date values join call.values in parameter order while the head
                // is built, matching the order of their markers in the head.
                call.values += cells;
            } else {
                // A session temporary table outlives the batches that fill it; the
                // call then copies it into its table variable.
                const QString temp = QStringLiteral("#zt%1").arg(table);
                // Creates the temporary table with the table type's columns by selecting from an
                // empty variable of that type, after dropping one left over in the session.
                batches.append(Batch{QStringLiteral("IF OBJECT_ID('tempdb..%1') IS NOT NULL DROP TABLE %1; "
                                                    "DECLARE %2 %3; SELECT * INTO %1 FROM %2;")
                                         .arg(temp, var, type),
                                     {}});
                // Rows per staging batch stay within both limits; a table wider than 2098 columns
                // still sends one row per batch.
                inserts(temp, qMin(MaxRowsPerInsert, qMax(1, MaxValuesPerCall / columns)), &batches);
                // The call copies the staged rows into its variable and drops the temporary table.
                head << QStringLiteral("INSERT INTO %1 SELECT * FROM %2; DROP TABLE %2;").arg(var, temp);
            }
            arguments << QStringLiteral("%1=%2").arg(p.name, var);
        } else if (p.output) {
            const QString var = QStringLiteral("@zo%1").arg(++output);
            head << QStringLiteral("DECLARE %1 %2;").arg(var, declaredType(p.value.type()));
            arguments << QStringLiteral("%1=%2 OUTPUT").arg(p.name, var);
            // Returned as a column named without the '@', in the order the outputs were added.
            outputs << QStringLiteral("%1 AS [%2]").arg(var, p.name.mid(1));
        } else if (p.value.type() == SqlType::DateTime) {
            // The driver sends dates as datetime2; this variable hands the procedure a datetime.
            const QString var = QStringLiteral("@zd%1").arg(++date);
            // The date's marker sits in the head, so its value is appended now, in step with table
            // cells.
            head << QStringLiteral("DECLARE %1 datetime = ?;").arg(var);
            call.values.append(p.value);
            arguments << QStringLiteral("%1=%2").arg(p.name, var);
        } else {
            arguments << p.name + QStringLiteral("=?");
        }
    }
    // Plain inputs come last because their markers sit in the EXEC argument list after the whole
    // head.
    for (const SqlParameter& p : m_parameters)
        if (p.tableTypeName.isEmpty() && !p.output && p.value.type() != SqlType::DateTime)
            call.values.append(p.value);
    // Values that are not table cells are never staged, so, for example, 2099 plain inputs fail
    // here.
    if (call.values.size() > MaxValuesPerCall)
        throw SqlException(QStringLiteral("The call carries %1 values; the server takes at most %2 in one call.")
                               .arg(call.values.size())
                               .arg(MaxValuesPerCall));

    // All or nothing: by default the server ends only the failing statement, so
    // a failed INSERT would leave its table empty or partly filled and the batch
    // would go on to run the procedure with it (an order stored without all its
    // lines while the till reports a failure). XACT_ABORT ends the whole batch at
    // the first error. Every batch of a call with tables says so itself: a SET in
    // a parameterised batch lasts only as long as that batch.
    if (hasTables) {
        // Staging batches carry their own SET for the reason above.
        for (Batch& staging : batches)
            staging.text.prepend(XactAbort);
        // NOCOUNT keeps the DECLAREs and INSERTs from reporting row counts into the sum runBatch
        // builds; it is turned off again before the procedure runs.
        call.text =
            XactAbort + QStringLiteral("SET NOCOUNT ON; ") + head.join(u' ') + QStringLiteral(" SET NOCOUNT OFF; ");
    } else if (!head.isEmpty()) {
        // Without tables the head holds only output and date declarations.
        call.text = head.join(u' ') + u' ';
    }
    // The procedure name is validated here, so a bad name fails at execution.
    call.text += QStringLiteral("EXEC ") + quotedName(m_text, "procedure");
    if (!arguments.isEmpty())
        call.text += u' ' + arguments.join(QStringLiteral(", "));
    call.text += u';';
    // This SELECT is the last result set, which run() takes back off.
    if (!outputs.isEmpty())
        call.text += QStringLiteral(" SELECT ") + outputs.join(QStringLiteral(", ")) + u';';
    batches.append(call);
    return batches;
}

void SqlCommand::runBatch(const Batch& batch, qint64* rowsAffected, const ResultConsumer& onResult) const
{
    std::vector<Binding> bindings;
    // Binding every value first means a value that cannot be sent throws before a statement handle
    // exists.
    bindings.reserve(size_t(batch.values.size()));  // no reallocation: the driver keeps the buffer addresses
    for (const SqlValue& v : batch.values)
        bindings.push_back(bind(v));

    // Freed when it leaves scope, on success or on throw.
    Odbc::Handle stmt(SQL_HANDLE_STMT, m_connection->nativeHandle());
    SQLSetStmtAttr(stmt.get(), SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(m_timeout)),
                   0);
    for (size_t i = 0; i < bindings.size(); ++i) {
        Binding& b = bindings[i];
        // Parameters are numbered from 1 in the order of the text's markers.
        Odbc::check(SQLBindParameter(stmt.get(), SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, b.cType, b.sqlType, b.size,
                                     b.digits, b.buffer.data(), SQLLEN(b.buffer.size()), &b.indicator),
                    stmt, "A parameter could not be bound.");
    }

    // A copy, because SQLExecDirectW takes a non-const pointer.
    QString text = batch.text;
    Odbc::check(SQLExecDirectW(stmt.get(), reinterpret_cast<SQLWCHAR*>(text.data()), SQLINTEGER(text.size())), stmt,
                "The command failed.");
    // A failure of onResult leaves the rest of the results unread; they are
    // drained all the same, and an error of the server's among them wins.
    std::exception_ptr failure;
    // A result with columns is a result set; one without is a row count.
    for (int index = 0;;) {
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt.get(), &columns);
        if (columns > 0) {
            // The index counts result sets only, not row counts.
            SqlRowReader reader(stmt, columns, index++);
            // After the consumer has failed once, later result sets are not handed to it.
            if (!failure) {
                try {
                    onResult(reader);
                } catch (...) {
                    // A failure the reader itself reports goes on at once, leaving the remaining
                    // results undrained.
                    if (reader.failed())
                        throw;
                    failure = std::current_exception();
                }
            }
        } else {
            SQLLEN rows = -1;
            if (Odbc::succeeded(SQLRowCount(stmt.get(), &rows)) && rows >= 0)
                *rowsAffected = qMax<qint64>(*rowsAffected, 0) + rows;
        }
        const SQLRETURN rc = SQLMoreResults(stmt.get());
        if (rc == SQL_NO_DATA)
            break;
        // An error of the server's thrown here replaces a stored consumer failure.
        Odbc::check(rc, stmt, "The command failed.");
    }
    if (failure)
        std::rethrow_exception(failure);
}

SqlCommand::Outcome SqlCommand::run(const ResultConsumer* onResult)
{
    if (!m_connection || !m_connection->isOpen())
        throw SqlException(QStringLiteral("The command needs an open connection."));
    const QList<Batch> batches = plan();
    Outcome out;
    // Staging row counts are collected here only to be discarded.
    qint64 stagingRows = -1;
    const ResultConsumer ignore = [](SqlRowReader&) {};
    // Every batch but the last is a staging batch.
    for (qsizetype i = 0; i + 1 < batches.size(); ++i) {
        runBatch(batches[i], &stagingRows, ignore);
        if (m_batchAnswered)
            m_batchAnswered();
    }
    // Output parameters are not read on this path; executeReader refuses them.
    if (onResult) {
        runBatch(batches.last(), &out.rowsAffected, *onResult);
        return out;
    }
    runBatch(batches.last(), &out.rowsAffected, [&out](SqlRowReader& reader) { out.tables.append(tableOf(reader)); });

    // The output values come back as the batch's last result set.
    QList<SqlParameter*> outputs;
    for (SqlParameter& p : m_parameters)
        if (p.output)
            outputs.append(&p);
    if (!outputs.isEmpty()) {
        // The output row must be a single row with one column per output parameter.
        if (out.tables.isEmpty() || out.tables.last().rowCount() != 1
            || out.tables.last().columnCount() != outputs.size())
            throw SqlException(QStringLiteral("The output values of the call did not arrive."));
        // Removed, so callers see only the procedure's own result sets.
        const SqlTable values = out.tables.takeLast();
        for (int i = 0; i < outputs.size(); ++i)
            outputs[i]->value = asColumnType(values.rows[0][i], outputs[i]->value.type());
    }
    return out;
}

void SqlCommand::executeReader(const ResultConsumer& onResult)
{
    for (const SqlParameter& p : m_parameters)
        if (p.output)
            throw SqlException(QStringLiteral("A call with output parameters is read into tables."));
    run(&onResult);
}

int SqlCommand::executeNonQuery()
{
    const qint64 rows = run().rowsAffected;
    // -1 when no count arrived; larger sums are clamped to INT32_MAX.
    return rows < 0 ? -1 : int(qMin<qint64>(rows, INT32_MAX));
}

std::optional<SqlValue> SqlCommand::executeScalar()
{
    const Outcome out = run();
    // Also nullopt when the only result set was the output values, as run() has removed it.
    if (out.tables.isEmpty() || out.tables.first().rows.isEmpty() || out.tables.first().columns.isEmpty())
        return std::nullopt;
    return out.tables.first().rows.first().first();
}

QList<SqlTable> SqlCommand::fill()
{
    if (m_connection && m_connection->isOpen())
        return run().tables;
    // An open connection is used as it is; a missing one fails.
    if (!m_connection)
        throw SqlException(QStringLiteral("The command has no connection."));
    m_connection->open();
    // Created only after open() succeeds, so a failed open is not followed by close(), but any
    // failure of run() is.
    struct Closer
    {
        SqlConnection* c;
        ~Closer() { c->close(); }
    } closer{m_connection};
    return run().tables;
}

}  // namespace ZOLT::Win10::Core::Helpers
