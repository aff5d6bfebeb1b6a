#include "FakeWebService.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <memory>

namespace ZoltTest {

// Header names are compared without regard to case, so "content-type" finds "Content-Type".
bool RecordedRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The first header of that name wins when a name repeats.
QByteArray RecordedRequest::header(const QByteArray& name) const
{
    for (const auto& header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    return {};
}

// The error of an earlier call is cleared, so error() only ever describes this start.
bool FakeWebService::start(const QString& script)
{
    m_error.clear();
    if (!m_process.start(script)) {
        m_error = m_process.error();
        return false;
    }
    return true;
}

QString FakeWebService::baseUrl(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

bool FakeWebService::script(const ScriptedReply& reply)
{
    // A charset of nullopt goes out as JSON null.
    QJsonObject rule{
        {QStringLiteral("status"), reply.status},
        {QStringLiteral("body"), reply.body},
        {QStringLiteral("charset"), reply.charset ? QJsonValue(*reply.charset) : QJsonValue()},
        {QStringLiteral("contentType"), reply.contentType},
        {QStringLiteral("delayMs"), reply.delayMs},
        {QStringLiteral("repeat"), reply.repeat},
    };
    // Optional keys are sent only when set, so their absence means any encoding, verb or path.
    if (!reply.contentEncoding.isEmpty())
        rule.insert(QStringLiteral("contentEncoding"), reply.contentEncoding);
    if (!reply.method.isEmpty())
        rule.insert(QStringLiteral("method"), reply.method);
    if (!reply.path.isEmpty())
        rule.insert(QStringLiteral("path"), reply.path);
    return control("POST", QStringLiteral("replies"), QJsonDocument(rule).toJson(QJsonDocument::Compact)).has_value();
}

QList<RecordedRequest> FakeWebService::requests()
{
    QList<RecordedRequest> result;
    // A failed control call yields an empty list; the reason is left in m_error.
    const auto data = control("GET", QStringLiteral("requests"));
    if (!data)
        return result;
    const QJsonArray list = QJsonDocument::fromJson(*data).array();
    for (const QJsonValue& item : list) {
        const QJsonObject object = item.toObject();
        RecordedRequest request;
        request.method = object.value(QStringLiteral("method")).toString();
        request.target = object.value(QStringLiteral("target")).toString();
        // Each header travels as a two-element array of name and value.
        for (const QJsonValue& pair : object.value(QStringLiteral("headers")).toArray())
            request.headers.append({pair[0].toString().toUtf8(), pair[1].toString().toUtf8()});
        // The body travels as Base64, so binary bodies survive the JSON round trip.
        request.body = QByteArray::fromBase64(object.value(QStringLiteral("body")).toString().toLatin1());
        result.append(request);
    }
    return result;
}

bool FakeWebService::clearRequests()
{
    return control("DELETE", QStringLiteral("requests")).has_value();
}

bool FakeWebService::reset()
{
    return control("POST", QStringLiteral("reset")).has_value();
}

std::optional<QByteArray> FakeWebService::control(const QByteArray& verb, const QString& what, const QByteArray& body)
{
    // Declared before the reply, so the unique_ptr deletes the reply before its manager goes away.
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(baseUrl(QStringLiteral("/__control/") + what)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, verb, body));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The ten-second timer bounds the wait when the fake never answers; either signal ends the
    // loop.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // A reply that has already finished needs no loop.
    if (!reply->isFinished())
        loop.exec();
    // A reply still unfinished after the wait is reported as "no reply" rather than by its error
    // string.
    if (!reply->isFinished() || reply->error() != QNetworkReply::NoError) {
        m_error = QStringLiteral("control %1 %2 failed: %3")
                      .arg(QString::fromLatin1(verb), what,
                           reply->isFinished() ? reply->errorString() : QStringLiteral("no reply"));
        return std::nullopt;
    }
    return reply->readAll();
}

}  // namespace ZoltTest
