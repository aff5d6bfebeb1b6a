/*
 * A TCP proxy on the loopback address that hands each client connection to a fresh upstream socket
 * on the same machine and cuts the answer short. Client bytes go upstream as they arrive; upstream
 * bytes pile up in a per-connection buffer until a blank line ends the header block, and then the
 * client gets at most the first m_keep bytes and is disconnected.
 */
#include "CuttingProxy.h"

#include <QTcpSocket>

namespace ZoltTest {

CuttingProxy::CuttingProxy(quint16 upstreamPort, int keepBytes) : m_upstream(upstreamPort), m_keep(keepBytes)
{
    m_server.listen(QHostAddress::LocalHost);
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
        while (QTcpSocket* client = m_server.nextPendingConnection()) {
            ++m_connections;
            // Parented to the client, so the client's deleteLater also frees it, and the buffer
            // goes with the client's destroyed signal.
            auto* upstream = new QTcpSocket(client);
            auto* reply = new QByteArray;
            QObject::connect(client, &QObject::destroyed, [reply] { delete reply; });
            upstream->connectToHost(QHostAddress::LocalHost, m_upstream);
            QObject::connect(client, &QTcpSocket::readyRead, upstream,
                             [client, upstream] { upstream->write(client->readAll()); });
            // Sends bytes the client wrote before the upstream connection was open.
            QObject::connect(upstream, &QTcpSocket::connected, upstream,
                             [client, upstream] { upstream->write(client->readAll()); });
            QObject::connect(upstream, &QTcpSocket::readyRead, client, [this, client, upstream, reply] {
                reply->append(upstream->readAll());
                // A whole header block is in once the blank line has come.
                if (!reply->contains("\r\n\r\n"))
                    return;
                // A zero or negative m_keep passes nothing on; a short reply is passed on whole.
                if (m_keep > 0)
                    client->write(reply->left(m_keep));
                client->flush();
                client->disconnectFromHost();
                // Breaks this lambda's link, so later upstream bytes never reach the closing
                // client.
                upstream->disconnect(client);
            });
            QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        }
    });
}

}  // namespace ZoltTest
