/*
 * Drives fake_sqlserver.py through two ports: the first takes the driver's SQL connections, and
 * the second is a control channel that speaks one compact JSON object per line. start() must
 * succeed before any scripting call, since every such call goes through request(), which writes
 * one line and blocks for one reply line. Replies that lack a true "ok" leave their error text in
 * m_error.
 */
#include "FakeSqlServer.h"

#include <QJsonDocument>

namespace ZoltTest {

bool FakeSqlServer::start(const QString& user, const QString& password, const QStringList& extraArgs)
{
    // Kept so connectionString() can rebuild the login later.
    m_user = user;
    m_password = password;
    if (!m_service.start(QStringLiteral("fake_sqlserver.py"),
                         QStringList{QStringLiteral("--user"), user, QStringLiteral("--password"), password}
                             + extraArgs)) {
        m_error = m_service.error();
        return false;
    }
    // The control channel is the second port from the LISTENING line.
    m_control.connectToHost(QStringLiteral("127.0.0.1"), m_service.port(1));
    if (!m_control.waitForConnected(5000)) {
        m_error = QStringLiteral("control channel: ") + m_control.errorString();
        return false;
    }
    return true;
}

void FakeSqlServer::stop()
{
    // Drops the control socket at once, before the process is stopped.
    m_control.abort();
    m_service.stop();
}

QString FakeSqlServer::connectionString(const QString& extra) const
{
    // Doubles embedded quotes so the quoted value survives parsing: a"b becomes "a""b".
    QString quoted = m_password;
    quoted.replace(u'"', QStringLiteral("\"\""));
    QString s = QStringLiteral("Data Source=127.0.0.1,%1;Initial Catalog=shop;User ID=%2;Password=\"%3\"")
                    .arg(port())
                    .arg(m_user, quoted);
    // Extra keywords follow after a separating semicolon; none is added when extra is empty.
    if (!extra.isEmpty())
        s += u';' + extra;
    return s;
}

// Builds {"columns":[{"name","type"}...],"rows":[[...]...]}, the shape the fake expects under
// "results".
QJsonObject FakeSqlServer::resultSet(const QList<FakeColumn>& columns, const QList<QJsonArray>& rows)
{
    QJsonArray cols, data;
    for (const FakeColumn& c : columns)
        cols.append(QJsonObject{{QStringLiteral("name"), c.name}, {QStringLiteral("type"), c.type}});
    for (const QJsonArray& r : rows)
        data.append(r);
    return QJsonObject{{QStringLiteral("columns"), cols}, {QStringLiteral("rows"), data}};
}

// key is "proc" or "text", matching a procedure name or the exact query text.
bool FakeSqlServer::script(const QString& key, const QString& name, const QJsonObject& reply)
{
    return request({{QStringLiteral("cmd"), QStringLiteral("script")}, {key, name}, {QStringLiteral("reply"), reply}})
        .value(QStringLiteral("ok"))
        .toBool();
}

bool FakeSqlServer::scriptProc(const QString& procedure, const QJsonObject& reply)
{
    return script(QStringLiteral("proc"), procedure, reply);
}

bool FakeSqlServer::scriptText(const QString& text, const QJsonObject& reply)
{
    return script(QStringLiteral("text"), text, reply);
}

// Each object becomes one result set of the scripted reply, in order.
bool FakeSqlServer::scriptResults(const QString& procedure, const QList<QJsonObject>& resultSets)
{
    QJsonArray sets;
    for (const QJsonObject& rs : resultSets)
        sets.append(rs);
    return scriptProc(procedure, {{QStringLiteral("results"), sets}});
}

// Scripts the procedure to answer with a server error of the given number and message.
bool FakeSqlServer::scriptError(const QString& procedure, int number, const QString& message)
{
    return scriptProc(procedure,
                      {{QStringLiteral("error"),
                        QJsonObject{{QStringLiteral("number"), number}, {QStringLiteral("message"), message}}}});
}

bool FakeSqlServer::setSilent(bool silent)
{
    return request({{QStringLiteral("cmd"), QStringLiteral("silent")}, {QStringLiteral("on"), silent}})
        .value(QStringLiteral("ok"))
        .toBool();
}

// Inserts into the named table type then fail with this error.
bool FakeSqlServer::failInserts(const QString& tableTypeName, int number, const QString& message)
{
    return request({{QStringLiteral("cmd"), QStringLiteral("failInsert")},
                    {QStringLiteral("typeName"), tableTypeName},
                    {QStringLiteral("error"),
                     QJsonObject{{QStringLiteral("number"), number}, {QStringLiteral("message"), message}}}})
        .value(QStringLiteral("ok"))
        .toBool();
}

// Returns true only when the fake answers with a true "ok".
bool FakeSqlServer::clear()
{
    return request({{QStringLiteral("cmd"), QStringLiteral("clear")}}).value(QStringLiteral("ok")).toBool();
}

QJsonArray FakeSqlServer::calls()
{
    return request({{QStringLiteral("cmd"), QStringLiteral("calls")}}).value(QStringLiteral("calls")).toArray();
}

QJsonArray FakeSqlServer::logins()
{
    return request({{QStringLiteral("cmd"), QStringLiteral("logins")}}).value(QStringLiteral("logins")).toArray();
}

// Each refusal comes back as a string; non-string entries become empty strings.
QStringList FakeSqlServer::tlsRefusals()
{
    QStringList out;
    for (const QJsonValue& v :
         request({{QStringLiteral("cmd"), QStringLiteral("tls")}}).value(QStringLiteral("refusals")).toArray())
        out << v.toString();
    return out;
}

// An empty object when no calls were recorded.
QJsonObject FakeSqlServer::lastCall()
{
    const QJsonArray all = calls();
    return all.isEmpty() ? QJsonObject() : all.last().toObject();
}

// Waits up to ten seconds for each chunk of data until a whole line is in. On silence it returns
// an empty object, so the bool helpers give false and the list helpers give empty lists.
QJsonObject FakeSqlServer::request(const QJsonObject& message)
{
    m_control.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
    m_control.flush();
    while (!m_control.canReadLine()) {
        if (!m_control.waitForReadyRead(10000)) {
            m_error = QStringLiteral("control channel: no answer");
            return {};
        }
    }
    const QJsonObject reply = QJsonDocument::fromJson(m_control.readLine()).object();
    // An unparsable reply becomes an empty object and so also sets m_error, here to an empty
    // string.
    if (!reply.value(QStringLiteral("ok")).toBool())
        m_error = reply.value(QStringLiteral("error")).toString();
    return reply;
}

}  // namespace ZoltTest
