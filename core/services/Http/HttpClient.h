#pragma once
// A small synchronous HTTP client for the JSON services of the shop.
//
// One client is made for one operation and dropped at its end; it owns its
// own network manager, so nothing lingers between operations. A call blocks
// its caller until the reply is in, but keeps the thread's event loop turning
// without user input: the window repaints while the till waits, and a second
// click cannot re-enter the handler that is waiting.
//
// Relative references resolve against the base address as RFC 3986 says
// (QUrl::resolved): "/x" replaces the base path, "x" its last segment. Bodies
// go out in UTF-8; replies are decoded by the charset they name, else UTF-8.
// Every failure is an HttpError.
//
// A request that changes data (every verb but GET, HEAD and OPTIONS) goes out
// exactly once. Qt's HTTP layer would send it again by itself when the
// connection closes before the reply is complete; its body therefore goes out
// from a device that cannot be rewound, which turns such a resend into an
// error, and HTTP/2 (with its own resends) is not offered for it. A failure
// after the request may have reached the service says so
// (HttpError::mayHaveTakenEffect): the caller decides, the client never
// retries.
//
// A reply larger than maxReplySize() (64 MiB by default: a catalogue of some
// 100,000 products without pictures; the shop's is well under 1 MiB) is cut
// off and fails, so an endless reply cannot fill the till's memory. The cap
// holds while the reply is read: Qt's network thread buffers at most
// ReadChunk bytes ahead of us, however fast the peer sends. A packed reply
// (Qt unpacks it) counts by its unpacked bytes.
//
// A service that sends nothing for idleTimeout() (30 s by default) ends the
// wait; every byte that comes or goes starts that time again, so a slow but
// steady reply is never cut. timeout() bounds the whole call instead (none by
// default), for a question that must be answered quickly or not at all.

#include "services/Http/HttpError.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace ZOLT::Win10::Core::Services {

class HttpClient
{
public:
    // How long a service may stay silent before the till stops waiting. It is
    // the database's command time-out: the web service answers from the same
    // database, and a list of 100,000 products is built before its first byte
    // goes out (a few seconds on a small shop server). It also outlasts the
    // pauses of a poor mobile link, whose lost packets are sent again after
    // 1 + 2 + 4 + 8 s. Whatever the speed of the link, bytes that keep coming
    // start it again.
    static constexpr std::chrono::milliseconds DefaultIdleTimeout{std::chrono::seconds(30)};
    // What Qt's network thread may read ahead of the caller.
    static constexpr qint64 ReadChunk = 256 * 1024;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The address relative references resolve against. It is checked when a
    // request needs it: empty or not absolute fails that request, unsent.
    void setBaseAddress(const QString& base) { m_base = base; }
    QString baseAddress() const { return m_base; }

    // Sent with every request of this client (a later value for the same
    // name replaces the earlier one).
    void setHeader(const QByteArray& name, const QByteArray& value);

    // The bound of the whole call; zero (the default) sets none.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds timeout() const { return m_timeout; }
    // The longest silence of the service; a new client starts with
    // defaultIdleTimeout().
    void setIdleTimeout(std::chrono::milliseconds idle) { m_idleTimeout = idle; }
    std::chrono::milliseconds idleTimeout() const { return m_idleTimeout; }

    // The idle bound of the clients made from now on, for the whole process
    // (tests shorten it to run in seconds).
    static void setDefaultIdleTimeout(std::chrono::milliseconds idle);
    static std::chrono::milliseconds defaultIdleTimeout();

    static constexpr qint64 DefaultMaxReplySize = 64LL * 1024 * 1024;
    void setMaxReplySize(qint64 bytes) { m_maxReplySize = bytes; }
    qint64 maxReplySize() const { return m_maxReplySize; }

    // Whether a verb only reads (GET, HEAD, OPTIONS), so that sending it
    // twice does no harm.
    static bool isSafeVerb(const QByteArray& verb);

    // uri is an absolute address or a reference relative to the base address.
    // The result is the decoded reply text.
    QString get(const QString& uri);
    QString post(const QString& uri, const QString& body);
    QString put(const QString& uri, const QString& body);
    QString deleteResource(const QString& uri, const QString& body = {});
    // Any verb; no body (nullopt) only makes sense for GET.
    QString send(const QByteArray& verb, const QString& uri, const std::optional<QString>& body);

    // The address a reference reaches; throws HttpError(InvalidAddress).
    QUrl resolve(const QString& uri) const;

    // Decodes a reply body by the charset of its Content-Type (UTF-8 when it
    // names none); throws HttpError(Decoding) for a charset we cannot read.
    static QString decodeBody(const QByteArray& body, const QByteArray& contentType);

private:
    QString m_base;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    std::chrono::milliseconds m_timeout{0};
    std::chrono::milliseconds m_idleTimeout = defaultIdleTimeout();
    qint64 m_maxReplySize = DefaultMaxReplySize;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

}  // namespace ZOLT::Win10::Core::Services
