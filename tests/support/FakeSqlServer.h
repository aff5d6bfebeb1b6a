#pragma once
// Drives tests/fakes/fake_sqlserver.py: a SQL Server stand-in that the real
// ODBC driver talks to. A test scripts the reply of each procedure or text
// command and reads back every call as the server received it.
//
// A reply is a JSON object:
//   {"results": [resultSet(...), ...], "rowCount": n, "output": value,
//    "error": {"number": n, "message": "...", "severity": 16}, "returnStatus": n}
// A call is {"kind": "proc"|"text", "name": "DRUFT.Proc", "text": batch,
//   "params": [{"name": "@X", "type": "int", "value": 1}, ...]}; a table-valued
//   parameter has "type": "table", "typeName" and "rows" of {"type", "value"} cells,
//   an output parameter "output": true. Decimals travel as digit text, dates as
//   ISO text with milliseconds, bytes as Base64.

#include "FakeService.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTcpSocket>

namespace ZoltTest {

struct FakeColumn
{
    QString name;
    QString type;  // "int", "bigint", "bit", "float", "decimal(18,4)", "datetime", "nvarchar", "varbinary", ...(max)
};

// The columns of "DRUFT.OrderSummary": one row per order line, the order's
// payment repeated on each.
inline QList<FakeColumn> OrderSummaryColumns()
{
    return {{QStringLiteral("OrderId"), QStringLiteral("int")},
            {QStringLiteral("CustomOrderNumber"), QStringLiteral("nvarchar")},
            {QStringLiteral("Orderdate"), QStringLiteral("datetime")},
            {QStringLiteral("Id"), QStringLiteral("int")},
            {QStringLiteral("ProductId"), QStringLiteral("int")},
            {QStringLiteral("ProductName"), QStringLiteral("nvarchar")},
            {QStringLiteral("Sku"), QStringLiteral("nvarchar")},
            {QStringLiteral("Gtin"), QStringLiteral("nvarchar")},
            {QStringLiteral("CurrentPrice"), QStringLiteral("decimal(18,4)")},
            {QStringLiteral("Quantity"), QStringLiteral("int")},
            {QStringLiteral("UnitPrice"), QStringLiteral("decimal(18,4)")},
            {QStringLiteral("UnitTax"), QStringLiteral("decimal(18,4)")},
            {QStringLiteral("UnitPriceInclTax"), QStringLiteral("decimal(18,4)")},
            {QStringLiteral("Price"), QStringLiteral("decimal(18,4)")},
            {QStringLiteral("TaxAmount"), QStringLiteral("decimal(18,4)")},
            {QStringLiteral("PriceInclTax"), QStringLiteral("decimal(18,4)")},
            {QStringLiteral("PaymentTotal"), QStringLiteral("decimal(18,4)")},
            {QStringLiteral("Cash"), QStringLiteral("decimal(18,4)")},
            {QStringLiteral("OnCard"), QStringLiteral("decimal(18,4)")},
            {QStringLiteral("Change"), QStringLiteral("decimal(18,4)")},
            {QStringLiteral("Debit"), QStringLiteral("bit")},
            {QStringLiteral("Visa"), QStringLiteral("bit")},
            {QStringLiteral("MasterCard"), QStringLiteral("bit")},
            {QStringLiteral("Amex"), QStringLiteral("bit")},
            {QStringLiteral("Other"), QStringLiteral("bit")},
            {QStringLiteral("Discover"), QStringLiteral("bit")}};
}

class FakeSqlServer
{
public:
    static constexpr const char* DefaultUser = "till";
    static constexpr const char* DefaultPassword = "S3cret;pw";

    // Starts the fake; it accepts only this user and password. extraArgs go to
    // the fake as they are, e.g. {"--tls-cert", CERT, "--tls-key", KEY}.
    bool start(const QString& user = QLatin1String(DefaultUser),
               const QString& password = QLatin1String(DefaultPassword), const QStringList& extraArgs = {});
    void stop();
    quint16 port() const { return m_service.port(0); }
    QString error() const { return m_error; }

    // "Data Source=127.0.0.1,<port>;Initial Catalog=shop;User ID=...;Password=..." plus extra.
    QString connectionString(const QString& extra = {}) const;

    static QJsonObject resultSet(const QList<FakeColumn>& columns, const QList<QJsonArray>& rows);

    bool scriptProc(const QString& procedure, const QJsonObject& reply);
    bool scriptText(const QString& text, const QJsonObject& reply);
    bool scriptResults(const QString& procedure, const QList<QJsonObject>& resultSets);
    bool scriptError(const QString& procedure, int number, const QString& message);
    bool setSilent(bool silent);
    // Every INSERT into a table of this type fails with a run-time error that,
    // as on the server, ends only its statement unless the batch set XACT_ABORT ON.
    bool failInserts(const QString& tableTypeName, int number, const QString& message);
    bool clear();  // forgets scripts and calls

    QJsonArray calls();
    QJsonObject lastCall();
    QJsonArray logins();  // {"user", "app", "language", "database", "readOnlyIntent"} of each login
    QStringList tlsRefusals();  // TLS handshakes that the client broke off (TLS mode)

private:
    bool script(const QString& key, const QString& name, const QJsonObject& reply);
    QJsonObject request(const QJsonObject& message);

    FakeService m_service;
    QTcpSocket m_control;
    QString m_user, m_password, m_error;
};

}  // namespace ZoltTest
