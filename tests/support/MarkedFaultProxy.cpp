/*
 * Relays bytes in both directions between each accepted client and a fresh upstream connection,
 * all on the thread that owns the QTcpServer. While armed, it collects what each client sends. The
 * first connection whose collected bytes contain the marker disarms the proxy, and that
 * connection's next answer from upstream is lost by dropping it, cutting it or holding it, which
 * also sets m_struck. Every other connection, and every connection after that one, is relayed
 * untouched.
 */
#include "MarkedFaultProxy.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace ZoltTest {

MarkedFaultProxy::MarkedFaultProxy(quint16 upstreamPort, QByteArray marker, Fault fault, int keepBytes, int holdMs)
    : m_upstream(upstreamPort),
      m_marker(std::move(marker)),
      m_fault(fault),
      m_keep(keepBytes),
      m_holdMs(holdMs)
{
    // Listening on port 0 of the loopback address lets the system choose the port that port()
    // reports.
    m_server.listen(QHostAddress::LocalHost);
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
        while (QTcpSocket* client = m_server.nextPendingConnection()) {
            // The upstream socket is parented to the client, so it is deleted along with the
            // client.
            auto* upstream = new QTcpSocket(client);
            // What the client sent on this connection, and whether this
            // connection carries the marked request.
            auto sent = std::make_shared<QByteArray>();
            auto marked = std::make_shared<bool>(false);
            upstream->connectToHost(QHostAddress::LocalHost, m_upstream);
            auto forward = [this, client, upstream, sent, marked] {
                const QByteArray bytes = client->readAll();
                if (m_armed && !*marked) {
                    sent->append(bytes);
                    if (sent->contains(m_marker)) {
                        *marked = true;
                        // Disarming here makes the fault strike on one connection only.
                        m_armed = false;
                    }
                }
                upstream->write(bytes);
            };
            QObject::connect(client, &QTcpSocket::readyRead, upstream, forward);
            // Running forward on connect also passes on whatever the client sent while the
            // upstream connection was still being made.
            QObject::connect(upstream, &QTcpSocket::connected, upstream, forward);
            QObject::connect(upstream, &QTcpSocket::readyRead, client, [this, client, upstream, marked] {
                const QByteArray answer = upstream->readAll();
                if (!*marked) {
                    client->write(answer);
                    return;
                }
                // The service has the request and has answered: lose the answer.
                m_struck = true;
                // Cutting both directions stops any further bytes from passing. The client's own
                // deleteLater hook remains, because its context is the client itself.
                upstream->disconnect(client);
                client->disconnect(upstream);
                // The QPointer makes a delayed close do nothing if the client has already been
                // deleted.
                QPointer<QTcpSocket> guard(client);
                auto close = [guard] {
                    if (guard) {
                        guard->flush();
                        guard->disconnectFromHost();
                    }
                };
                // Never the whole answer, however short it is.
                if (m_fault == Fault::Cut && answer.size() > 1)
                    client->write(answer.left(std::clamp<qsizetype>(m_keep, 1, answer.size() - 1)));
                if (m_fault == Fault::Hold)
                    QTimer::singleShot(m_holdMs, client, close);
                else
                    close();
            });
            QObject::connect(upstream, &QTcpSocket::disconnected, client, [client, upstream] {
                // Whatever upstream sent last is relayed before the client is closed.
                client->write(upstream->readAll());
                client->flush();
                client->disconnectFromHost();
            });
            QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        }
    });
}

QByteArray MarkedFaultProxy::utf16(const char* text)
{
    const QString s = QString::fromLatin1(text);
    // The raw UTF-16 units are copied in host byte order. On a little-endian host, "AB" becomes
    // the bytes 'A', 0, 'B', 0.
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

}  // namespace ZoltTest
