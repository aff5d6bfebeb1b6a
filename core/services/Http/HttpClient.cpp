#include "services/Http/HttpClient.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>

#include "models/UiWait.h"

#include <algorithm>
#include <atomic>
#include <cstring>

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

// A request body that can be read once and never rewound: Qt's HTTP layer
// then cannot send the request a second time by itself.
class OneShotBody : public QIODevice
{
public:
    explicit OneShotBody(QByteArray data) : m_data(std::move(data))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    qint64 size() const override { return m_data.size(); }
    qint64 bytesAvailable() const override { return m_data.size() - m_read + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return m_read >= m_data.size(); }
    bool reset() override { return false; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = std::min(maxSize, qint64(m_data.size()) - m_read);
        if (n <= 0)
            return m_read >= m_data.size() ? -1 : 0;
        std::memcpy(data, m_data.constData() + m_read, size_t(n));
        m_read += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_read = 0;
};

}  // namespace

namespace {

std::atomic<qint64> s_defaultIdleMs{HttpClient::DefaultIdleTimeout.count()};

}  // namespace

void HttpClient::setDefaultIdleTimeout(std::chrono::milliseconds idle)
{
    s_defaultIdleMs.store(idle.count());
}

std::chrono::milliseconds HttpClient::defaultIdleTimeout()
{
    return std::chrono::milliseconds(s_defaultIdleMs.load());
}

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
        throw HttpError(HttpError::Kind::InvalidAddress, QStringLiteral("\"%1\" is not a valid address.").arg(uri));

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

bool HttpClient::isSafeVerb(const QByteArray& verb)
{
    const QByteArray upper = verb.toUpper();
    return upper == "GET" || upper == "HEAD" || upper == "OPTIONS";
}

QString HttpClient::send(const QByteArray& verb, const QString& uri, const std::optional<QString>& body)
{
    const QUrl url = resolve(uri);
    if (!QCoreApplication::instance())
        throw HttpError(HttpError::Kind::Network, QStringLiteral("The HTTP client needs a running application."));

    // Nothing goes out unless its answer can be waited for.
    Models::UiWait::RefuseIfWaiting();
    if (!m_manager)
        m_manager = std::make_unique<QNetworkAccessManager>();

    const bool once = !isSafeVerb(verb);
    QNetworkRequest request(url);
    for (const auto& [name, value] : m_headers)
        request.setRawHeader(name, value);

    // The body outlives the reply that reads it.
    std::unique_ptr<OneShotBody> upload;
    std::unique_ptr<QNetworkReply> reply;
    if (once) {
        upload = std::make_unique<OneShotBody>(body.value_or(QString()).toUtf8());
        request.setHeader(QNetworkRequest::ContentLengthHeader, upload->size());
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        reply.reset(m_manager->sendCustomRequest(request, verb, upload.get()));
    } else if (body) {
        reply.reset(m_manager->sendCustomRequest(request, verb, body->toUtf8()));
    } else {
        reply.reset(m_manager->sendCustomRequest(request, verb));
    }

    // Read as it comes, into a buffer that never passes the cap: Qt's own
    // buffer stays within ReadChunk, and its network thread reads no further
    // until this side has taken the bytes.
    reply->setReadBufferSize(ReadChunk);
    // A request with a body starts a turn of the event loop later, and only then
    // does the network thread listen for the size: say it again at that turn.
    QMetaObject::invokeMethod(
        reply.get(), [r = reply.get()] { r->setReadBufferSize(ReadChunk); }, Qt::QueuedConnection);
    // Room for the whole cap at once, as address space only (pages count once
    // bytes land in them): growing by steps would copy the bytes and hold the
    // old block and the new one together. One byte more tells a reply that
    // passes the cap.
    QByteArray received;
    received.reserve(m_maxReplySize + 1);
    bool tooLarge = false;
    bool bodyStarted = false;
    bool anyByteBack = false;
    std::optional<std::chrono::milliseconds> timedOut;  // which bound ended the wait
    const auto stop = [&] {
        if (!reply->isFinished())
            reply->abort();
    };
    // Read straight into the buffer until nothing is left. A packed reply
    // (Qt unpacks gzip, deflate, br and zstd itself) counts by the unpacked
    // bytes, which Qt makes only as they are read: a reply that unpacks without
    // end stops at the cap like any other.
    const auto take = [&] {
        while (!tooLarge && reply->isOpen()) {
            const qsizetype held = received.size();
            const qint64 room = m_maxReplySize + 1 - held;
            received.resize(held + qsizetype(std::min(ReadChunk, room)));
            const qint64 n = reply->read(received.data() + held, received.size() - held);
            received.resize(held + qsizetype(std::max<qint64>(n, 0)));
            if (n <= 0)
                return;
            anyByteBack = true;
            if (received.size() > m_maxReplySize) {
                tooLarge = true;
                stop();
            }
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), [&] {
        anyByteBack = true;
        bool ok = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && announced > m_maxReplySize && !tooLarge) {
            tooLarge = true;
            stop();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), take);
    // A packed reply that cannot be unpacked, or that Qt refuses as a bomb,
    // fails without finishing while the peer goes on sending: end it (a turn
    // later, as the failure is told from inside a read).
    QObject::connect(reply.get(), &QNetworkReply::errorOccurred, reply.get(), stop, Qt::QueuedConnection);

    bool stopped = false;  // the cashier stopped waiting
    if (!reply->isFinished()) {
        QTimer idle;
        QTimer total;
        const auto end = Models::UiWait::Run(
            QStringLiteral("the service at %1")
                .arg(url.port() > 0 ? QStringLiteral("%1:%2").arg(url.host()).arg(url.port()) : url.host()),
            Models::UiWait::Stop::Offered, [&](const Models::UiWait::Done& done) {
                QObject::connect(reply.get(), &QNetworkReply::finished, reply.get(), done);
                const auto expire = [&, done](std::chrono::milliseconds bound) {
                    if (timedOut || reply->isFinished())
                        return;
                    timedOut = bound;
                    stop();
                    done();
                };
                idle.setSingleShot(true);
                QObject::connect(&idle, &QTimer::timeout, &idle, [&, expire] { expire(m_idleTimeout); });
                // Any byte either way shows the service is still there.
                const auto alive = [&] {
                    if (!timedOut && m_idleTimeout.count() > 0)
                        idle.start(m_idleTimeout);
                };
                QObject::connect(reply.get(), &QNetworkReply::uploadProgress, &idle, [&, alive](qint64 sent, qint64) {
                    bodyStarted = bodyStarted || sent > 0;
                    alive();
                });
                QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &idle, alive);
                QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &idle, alive);
                total.setSingleShot(true);
                QObject::connect(&total, &QTimer::timeout, &total, [&, expire] { expire(m_timeout); });
                alive();
                if (m_timeout.count() > 0)
                    total.start(m_timeout);
            });
        if (end == Models::UiWait::End::Stopped && !reply->isFinished()) {
            stopped = true;
            stop();
        }
    }
    take();

    const QString what = QStringLiteral("%1 %2").arg(QString::fromLatin1(verb), shown(url));
    const QNetworkReply::NetworkError error = reply->error();
    // Failures that end before anything was sent leave nothing behind.
    const bool neverSent = !bodyStarted
        && (error == QNetworkReply::ConnectionRefusedError || error == QNetworkReply::HostNotFoundError
            || error == QNetworkReply::ProxyConnectionRefusedError || error == QNetworkReply::ProxyNotFoundError
            || error == QNetworkReply::SslHandshakeFailedError);
    const bool uncertain = once && !neverSent;
    const QString mayHave = uncertain ? QStringLiteral(" The service may have carried it out.") : QString();

    if (stopped)
        throw HttpError(HttpError::Kind::Network,
                        QStringLiteral("The till stopped waiting for the reply to %1.%2").arg(what, mayHave), 0,
                        uncertain);
    if (timedOut) {
        const qint64 ms = timedOut->count();
        const QString seconds = ms % 1000 == 0 ? QString::number(ms / 1000) : QString::number(double(ms) / 1000.0);
        throw HttpError(HttpError::Kind::Network,
                        (anyByteBack ? QStringLiteral("The reply to %1 stopped: nothing came for %2 seconds.%3")
                                     : QStringLiteral("No reply to %1 within %2 seconds.%3"))
                            .arg(what, seconds, mayHave),
                        0, uncertain);
    }
    if (tooLarge)
        throw HttpError(HttpError::Kind::TooLarge,
                        QStringLiteral("The reply to %1 is larger than %2 MB and was cut off.%3")
                            .arg(what)
                            .arg(m_maxReplySize / (1024 * 1024))
                            .arg(once ? QStringLiteral(" The service may have carried it out.") : QString()),
                        0, once);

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
    // Qt unpacks a packed reply itself; it fails one that is damaged, or that
    // unpacks to far more than was sent (a bomb), in words of its own.
    if (error == QNetworkReply::UnknownContentError && !reply->rawHeader("Content-Encoding").isEmpty())
        throw HttpError(HttpError::Kind::Decoding,
                        QStringLiteral("The packed reply to %1 could not be unpacked: it is damaged, or it unpacks to "
                                       "far more than was sent.%2")
                            .arg(what, once ? QStringLiteral(" The service may have carried it out.") : QString()),
                        0, once);
    if (error != QNetworkReply::NoError || !status.isValid()) {
        // A resend refused because the body cannot be rewound: the connection
        // closed after the request went out.
        const QString reason = error == QNetworkReply::ContentReSendError
            ? QStringLiteral("the connection closed before a complete reply came back")
            : reply->errorString();
        throw HttpError(HttpError::Kind::Network, QStringLiteral("%1 failed: %2.%3").arg(what, reason, mayHave), 0,
                        uncertain);
    }

    try {
        return decodeBody(received, reply->rawHeader("Content-Type"));
    } catch (const HttpError& e) {
        // The service did answer with success: whatever was asked was done.
        throw HttpError(e.kind(), e.message(), 0, once);
    }
}

}  // namespace ZOLT::Win10::Core::Services
