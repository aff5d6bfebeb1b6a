/*
 * Measures ProductsForPOS against a fake SQL Server run as a Python child process, beside a raw
 * ODBC fetch of the same result sets. FakeServer starts the process and reads its two ports from
 * its first output line. It then holds a TCP control connection, over which the reply to the
 * stored procedure is scripted as JSON. For each size, RunDal scripts the reply built by Reply and
 * alternates timed raw fetches with driver calls. It adds a raw row, a driver row and a ratio row
 * to the table. The data service's static connection string is set once, before any size.
 */
#include "DalBench.h"

#include "data-access/DAL_Products.h"
#include "data-access/SqlClient/SqlConnection.h"
#include "services/SqlServerDataService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>

#include <random>

#include <sql.h>
#include <sqlext.h>

namespace TillBench {

using namespace ZOLT::Win10::Core;

namespace {

const QString User = QStringLiteral("till");
const QString Password = QStringLiteral("bench-pw");

class FakeServer
{
public:
    // Kills a child that is still running and waits up to 3 s for it to end.
    ~FakeServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    bool start()
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments({QStringLiteral(ZOLT_FAKES_DIR "/fake_sqlserver.py"), QStringLiteral("--user"), User,
                                QStringLiteral("--password"), Password});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        // Start fails if the process does not start within 5 s or prints nothing within 10 s. The
        // first line must read "LISTENING <tds-port> <control-port>"; any other shape also fails.
        if (!m_process.waitForStarted(5000) || !m_process.waitForReadyRead(10000))
            return false;
        const QList<QByteArray> words = m_process.readLine().trimmed().split(' ');
        if (words.size() != 3 || words[0] != "LISTENING")
            return false;
        m_tds = words[1].toUShort();
        m_control.connectToHost(QStringLiteral("127.0.0.1"), words[2].toUShort());
        return m_control.waitForConnected(5000);
    }

    // Uses the TDS port announced in start(), so the result is meaningful only after start()
    // succeeded.
    QString connectionString() const
    {
        return QStringLiteral("Data Source=127.0.0.1,%1;Initial Catalog=shop;User ID=%2;Password=%3")
            .arg(m_tds)
            .arg(User, Password);
    }

    // Sends one compact JSON line, then waits up to 60 s per read for one reply line. Returns true
    // only when that reply has "ok": true; a reply that is not JSON gives an empty object, and so
    // false.
    bool script(const QJsonObject& message)
    {
        m_control.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
        while (!m_control.canReadLine()) {
            if (!m_control.waitForReadyRead(60000))
                return false;
        }
        return QJsonDocument::fromJson(m_control.readLine()).object().value(QStringLiteral("ok")).toBool();
    }

private:
    QProcess m_process;
    QTcpSocket m_control;
    quint16 m_tds = 0;
};

// The column list must be in the same order as the cells of each row, which are positional arrays.
QJsonObject ResultSet(const QList<QPair<QString, QString>>& columns, const QJsonArray& rows)
{
    QJsonArray cols;
    for (const auto& [name, type] : columns)
        cols.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("type"), type}});
    return QJsonObject{{QStringLiteral("columns"), cols}, {QStringLiteral("rows"), rows}};
}

// Money(12345) gives "123.45" and Money(7) gives "0.07"; the cents are padded to two digits.
QString Money(int cents)
{
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// The three result sets of a shop of n products: the products, three tier
// rows for every product in no order of products, a unit for every tenth.
QJsonObject Reply(int n)
{
    // A fixed seed, so a given n always yields the same prices and the same tier order.
    std::mt19937 rng(20261216);
    std::uniform_int_distribution<int> cents(50, 20000);
    QJsonArray products, tiers, units;
    for (int i = 1; i <= n; ++i) {
        // The cells follow the 14 columns of the first result set in order, ending with a null
        // ImageBinary. Every seventh product is inactive and every fourth is tax exempt. The GTIN
        // of product 3 is "0400000000003".
        products.append(QJsonArray{i, i % 7 != 0, QStringLiteral("Product %1 organic whole milk 2%").arg(i),
                                   QStringLiteral("0%1").arg(400000000000LL + i), QStringLiteral("SKU-%1").arg(i), true,
                                   false, i % 250, 5, Money(cents(rng)), Money(0),
                                   QStringLiteral("Fresh from the farm"), i % 4 == 0, QJsonValue()});
        if (i % 10 == 0)
            units.append(QJsonArray{i, QStringLiteral("kg")});
    }
    // Each product appears three times, shuffled, so tier rows come in no product order, while
    // tier ids still run 1..3n in row order.
    std::vector<int> owners;
    for (int i = 1; i <= n; ++i)
        owners.insert(owners.end(), {i, i, i});
    std::shuffle(owners.begin(), owners.end(), rng);
    int id = 0;
    for (const int owner : owners) {
        ++id;
        // The quantity is 2 + id % 12, which lies in 2..13.
        tiers.append(QJsonArray{id, owner, 2 + id % 12, Money(cents(rng))});
    }
    const QString text = QStringLiteral("nvarchar");
    QJsonArray results{
        ResultSet({{QStringLiteral("ProductId"), QStringLiteral("int")},
                   {QStringLiteral("Active"), QStringLiteral("bit")},
                   {QStringLiteral("Name"), text},
                   {QStringLiteral("Gtin"), text},
                   {QStringLiteral("Sku"), text},
                   {QStringLiteral("HasTierPrices"), QStringLiteral("bit")},
                   {QStringLiteral("MarkAsnew"), QStringLiteral("bit")},
                   {QStringLiteral("StockQuantity"), QStringLiteral("int")},
                   {QStringLiteral("MinStockQuantity"), QStringLiteral("int")},
                   {QStringLiteral("Price"), QStringLiteral("decimal(18,4)")},
                   {QStringLiteral("OldPrice"), QStringLiteral("decimal(18,4)")},
                   {QStringLiteral("ShortDescription"), QStringLiteral("nvarchar(max)")},
                   {QStringLiteral("IsTaxExempt"), QStringLiteral("bit")},
                   {QStringLiteral("ImageBinary"), QStringLiteral("varbinary(max)")}},
                  products),
        ResultSet({{QStringLiteral("Id"), QStringLiteral("int")},
                   {QStringLiteral("ProductId"), QStringLiteral("int")},
                   {QStringLiteral("Quantity"), QStringLiteral("int")},
                   {QStringLiteral("Price"), QStringLiteral("decimal(18,4)")}},
                  tiers),
        ResultSet({{QStringLiteral("ProductId"), QStringLiteral("int")}, {QStringLiteral("UoM"), text}}, units)};
    return QJsonObject{{QStringLiteral("results"), results}};
}

// Every cell of every result set fetched into C buffers bound to the columns,
// 256 rows per fetch, nothing built from them: the floor any client pays.
// (Bound arrays are the fastest plain ODBC read of this driver: about a third
// below a read of each cell with SQLGetData.) Fails loudly when the driver does.
constexpr SQLULEN RawRowsPerFetch = 256;

// Opens its own connection, runs the procedure and reads every result set. The checksum is
// returned so that no read can be dropped, and the total row count goes out through rows.
qint64 RawFetch(const QString& connectionString, qint64* rows)
{
    Helpers::SqlConnection connection(connectionString);
    connection.open();
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, SQLHDBC(connection.nativeHandle()), &stmt);
    SQLULEN fetched = 0;
    // Column-wise binding with 256-row arrays. After each SQLFetch, fetched holds how many rows
    // were filled, which may be fewer in the last block.
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, SQLPOINTER(SQL_BIND_BY_COLUMN), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, SQLPOINTER(RawRowsPerFetch), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    std::u16string text = u"EXEC [DRUFT].[ProductsForPOS]";
    SQLRETURN rc = SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR*>(text.data()), SQLINTEGER(text.size()));
    qint64 checksum = 0;
    *rows = 0;
    struct Column
    {
        SQLSMALLINT type = 0;
        SQLLEN width = 0;
        std::vector<char> data;
        std::vector<SQLLEN> indicators;
    };
    while (SQL_SUCCEEDED(rc)) {
        SQLSMALLINT count = 0;
        SQLNumResultCols(stmt, &count);
        // Slot 0 stays unused, so columns[c] matches ODBC's 1-based column numbers.
        std::vector<Column> columns(size_t(count) + 1);
        for (SQLUSMALLINT c = 1; c <= count; ++c) {
            Column& column = columns[c];
            SQLULEN size = 0;
            SQLSMALLINT sqlType = 0, digits = 0, nullable = 0, nameLength = 0;
            // The column name is not asked for (null buffer of length 0); only the SQL type
            // decides the binding.
            SQLDescribeColW(stmt, c, nullptr, 0, &nameLength, &sqlType, &size, &digits, &nullable);
            switch (sqlType) {
            case SQL_INTEGER:
                column.type = SQL_C_SLONG, column.width = sizeof(SQLINTEGER);
                break;
            case SQL_BIT:
                column.type = SQL_C_BIT, column.width = 1;
                break;
            case SQL_DECIMAL:
            case SQL_NUMERIC:
                // Decimals are read as text of up to 64 bytes, binaries as up to 64 bytes, and
                // anything else as 256 UTF-16 units. Longer values are cut, which ODBC reports as
                // success with info, so the fetch loop goes on.
                column.type = SQL_C_CHAR, column.width = 64;
                break;
            case SQL_BINARY:
            case SQL_VARBINARY:
            case SQL_LONGVARBINARY:
                column.type = SQL_C_BINARY, column.width = 64;
                break;
            default:
                column.type = SQL_C_WCHAR, column.width = 2 * 256;
            }
            // One buffer holds 256 cells of the column's width end to end; an int column gets 4 ×
            // 256 = 1024 bytes.
            column.data.resize(size_t(column.width) * RawRowsPerFetch);
            column.indicators.resize(RawRowsPerFetch);
            SQLBindCol(stmt, c, column.type, column.data.data(), column.width, column.indicators.data());
        }
        for (;;) {
            rc = SQLFetch(stmt);
            if (rc == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(rc)) {
                std::fprintf(stderr, "the raw fetch failed\n");
                std::abort();
            }
            *rows += qint64(fetched);
            for (SQLUSMALLINT c = 1; c <= count; ++c) {
                const Column& column = columns[c];
                for (SQLULEN r = 0; r < fetched; ++r)
                    checksum += column.type == SQL_C_SLONG ? reinterpret_cast<const SQLINTEGER*>(column.data.data())[r]
                                                           : column.indicators[r];
            }
        }
        // Unbound before moving on, because these buffers are freed when this pass of the loop
        // ends, and the next result set has different columns.
        SQLFreeStmt(stmt, SQL_UNBIND);
        // After the third result set this returns SQL_NO_DATA, which ends the loop.
        rc = SQLMoreResults(stmt);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return checksum;
}

}  // namespace

void RunDal(Table& table, const Options& options)
{
    FakeServer server;
    // Without the server, a message is printed and the table gets no DAL rows.
    if (!server.start()) {
        std::fprintf(stderr, "the fake SQL Server did not start\n");
        return;
    }
    // A static setting, so that the DAL's own connections reach the fake server.
    Services::SqlServerDataService::AppConnectionString = server.connectionString();
    for (const int n : options.sizes) {
        QJsonObject reply = Reply(n);
        // Each size replaces the scripted reply; if the server refuses one, all remaining sizes
        // are abandoned.
        if (!server.script({{QStringLiteral("cmd"), QStringLiteral("script")},
                            {QStringLiteral("proc"), QStringLiteral("DRUFT.ProductsForPOS")},
                            {QStringLiteral("reply"), reply}})) {
            std::fprintf(stderr, "the fake SQL Server took no reply\n");
            return;
        }
        // The reply is released before measuring, so its memory is not held during the runs.
        reply = {};
        Row driver, raw, ratio;
        driver.measure = QStringLiteral("ProductsForPOS through the driver (fetch + map)");
        raw.measure = QStringLiteral("raw ODBC fetch of the same result sets");
        ratio.measure = QStringLiteral("ProductsForPOS / raw fetch (ratio, same run)");
        driver.products = raw.products = ratio.products = n;
        ratio.unit = QStringLiteral("x");
        ratio.target = QStringLiteral("<= 1.5x");
        // Half of options.runs, or a third above 60000 products, but never fewer than 3: the
        // defaults of 15 runs and 50000 products give 7.
        const int runs = std::max(3, n > 60000 ? options.runs / 3 : options.runs / 2);
        qint64 rows = 0, products = 0;
        RawFetch(server.connectionString(), &rows);  // the fake encodes its reply once
        for (int r = 0; r < runs; ++r) {
            // Alternated, so both see the same state of the machine.
            QElapsedTimer clock;
            clock.start();
            RawFetch(server.connectionString(), &rows);
            raw.figures.add(Ms(clock));
            clock.restart();
            auto list = Helpers::DAL_Products::ProductsForPOS(1.13, false);
            driver.figures.add(Ms(clock));
            // The product count is kept from the last run. The list is dropped outside both timed
            // spans.
            products = list ? list->size() : 0;
            list.reset();
        }
        // Samples are paired by run index, so each ratio compares two reads taken back to back.
        for (size_t i = 0; i < driver.figures.samples.size(); ++i)
            ratio.figures.add(driver.figures.samples[i] / raw.figures.samples[i]);
        // Only the median of the paired ratios decides whether the target is met.
        ratio.met = ratio.figures.median() <= 1.5;
        driver.note = QStringLiteral("%1 products").arg(products);
        raw.note = QStringLiteral("%1 rows").arg(rows);
        // The min/min and median/median figures are computed from the separate rows, so they can
        // differ from the median of the paired ratios.
        ratio.note = QStringLiteral("min/min %1x, median/median %2x")
                         .arg(driver.figures.min() / raw.figures.min(), 0, 'f', 2)
                         .arg(driver.figures.median() / raw.figures.median(), 0, 'f', 2);
        table.add(std::move(raw));
        table.add(std::move(driver));
        table.add(std::move(ratio));
    }
}

}  // namespace TillBench
