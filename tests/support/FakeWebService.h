#pragma once
// Test-side handle on one of the HTTP stand-ins (tests/fakes/data_service.py,
// print_service.py): starts it, scripts its replies and reads back what it
// was sent, through its /__control/ paths (see tests/fakes/fakehttp.py).

#include "FakeService.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace ZoltTest {

struct RecordedRequest
{
    QString method;
    QString target;  // exactly as sent, query included
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QString path() const { return target.section(QLatin1Char('?'), 0, 0); }
    bool hasHeader(const QByteArray& name) const;
    QByteArray header(const QByteArray& name) const;  // first of that name, any case; empty when missing
};

struct ScriptedReply
{
    ScriptedReply() = default;
    ScriptedReply(int status_, const QString& body_) : status(status_), body(body_) {}

    int status = 200;
    QString body;
    std::optional<QString> charset = QStringLiteral("utf-8");  // nullopt: Content-Type names none
    QString contentType = QStringLiteral("application/json");
    int delayMs = 0;
    QString contentEncoding;  // "gzip" or "deflate": the body goes packed
    QString method;  // empty: any verb
    QString path;  // empty: any path; else compared with the path as sent
    bool repeat = false;  // false: answers one request only
};

class FakeWebService
{
public:
    bool start(const QString& script);
    void stop() { m_process.stop(); }
    QString error() const { return m_error; }

    quint16 port() const { return m_process.port(); }
    // http://127.0.0.1:<port> followed by path.
    QString baseUrl(const QString& path = QStringLiteral("/")) const;

    // Replies are used in the order they were scripted, first match wins.
    bool script(const ScriptedReply& reply);
    bool script(int status, const QString& body) { return script(ScriptedReply(status, body)); }
    QList<RecordedRequest> requests();
    bool clearRequests();
    bool reset();

private:
    std::optional<QByteArray> control(const QByteArray& verb, const QString& what, const QByteArray& body = {});

    FakeService m_process;
    QString m_error;
};

}  // namespace ZoltTest
