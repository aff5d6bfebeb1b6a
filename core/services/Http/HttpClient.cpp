#include "services/Http/HttpClient.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>

namespace ZOLT::Win10::Core::Services {

namespace {

QString shown(const QUrl& url)
{
    // Never echo credentials from an address into a message.
    return url.toDisplayString(QUrl::RemoveUserInfo);
}

QByteArray charsetOf(const QByteArray& contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts[i].trimmed();
        const qsizetype eq = param.indexOf('=');
        if (eq < 0 || param.left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray value = param.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2).trimmed();
        return value;
    }
    return {};
}

} // namespace

HttpClient::HttpClient() = default;

// Aborts and frees whatever the manager still holds: a client is released on
// every path, also when a call has thrown.
HttpClient::~HttpClient() = default;

void HttpClient::setHeader(const QByteArray& name, const QByteArray& value)
{
    for (auto& header : m_headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    m_headers.append({name, value});
}

QString HttpClient::get(const QString& uri)
{
    return send("GET", uri, std::nullopt);
}

QString HttpClient::post(const QString& uri, const QString& body)
{
    return send("POST", uri, body);
}

QString HttpClient::put(const QString& uri, const QString& body)
{
    return send("PUT", uri, body);
}

QString HttpClient::deleteResource(const QString& uri, const QString& body)
{
    return send("DELETE", uri, body);
}

QUrl HttpClient::resolve(const QString& uri) const
{
    const QUrl reference(uri);
    if (!reference.isValid())
        throw HttpError(HttpError::Kind::InvalidAddress,
                        QStringLiteral("\"%1\" is not a valid address.").arg(uri));

    QUrl target = reference;
    if (reference.isRelative()) {
        if (m_base.trimmed().isEmpty())
            throw HttpError(HttpError::Kind::InvalidAddress,
                            QStringLiteral("No service address is set for the request to \"%1\".").arg(uri));
        const QUrl base(m_base, QUrl::StrictMode);
        if (!base.isValid() || base.isRelative())
            throw HttpError(HttpError::Kind::InvalidAddress,
                            QStringLiteral("The service address \"%1\" is not an absolute address.")
                                .arg(base.isValid() ? shown(base) : m_base));
        target = base.resolved(reference);
    }

    const QString scheme = target.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || target.host().isEmpty())
        throw HttpError(HttpError::Kind::InvalidAddress,
                        QStringLiteral("\"%1\" is not an http or https address.").arg(shown(target)));
    return target;
}

QString HttpClient::decodeBody(const QByteArray& body, const QByteArray& contentType)
{
    const QByteArray charset = charsetOf(contentType);
    if (charset.isEmpty())
        return QString::fromUtf8(body);
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        throw HttpError(HttpError::Kind::Decoding,
                        QStringLiteral("The reply is in the character set \"%1\", which cannot be read.")
                            .arg(QString::fromLatin1(charset)));
    return decoder.decode(body);
}

QString HttpClient::send(const QByteArray& verb, const QString& uri, const std::optional<QString>& body)
{
    const QUrl url = resolve(uri);
    if (!QCoreApplication::instance())
        throw HttpError(HttpError::Kind::Network, QStringLiteral("The HTTP client needs a running application."));

    if (!m_manager)
        m_manager = std::make_unique<QNetworkAccessManager>();

    QNetworkRequest request(url);
    for (const auto& [name, value] : m_headers)
        request.setRawHeader(name, value);

    std::unique_ptr<QNetworkReply> reply(
        body ? m_manager->sendCustomRequest(request, verb, body->toUtf8()) : m_manager->get(request));

    bool timedOut = false;
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            reply->abort();
            loop.quit();
        });
        timer.start(m_timeout);
        // Repaints and network events go on; clicks and keys wait.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    const QString what = QStringLiteral("%1 %2").arg(QString::fromLatin1(verb), shown(url));
    if (timedOut)
        throw HttpError(HttpError::Kind::Network,
                        QStringLiteral("No reply to %1 within %2 seconds.")
                            .arg(what)
                            .arg(std::chrono::duration_cast<std::chrono::seconds>(m_timeout).count()));

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        const int code = status.toInt();
        if (code < 200 || code > 299) {
            const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            throw HttpError(HttpError::Kind::Status,
                            QStringLiteral("The service answered %1%2 to %3.")
                                .arg(code)
                                .arg(reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason), what),
                            code);
        }
    }
    if (reply->error() != QNetworkReply::NoError || !status.isValid())
        throw HttpError(HttpError::Kind::Network,
                        QStringLiteral("%1 failed: %2").arg(what, reply->errorString()));

    return decodeBody(reply->readAll(), reply->rawHeader("Content-Type"));
}

} // namespace ZOLT::Win10::Core::Services
