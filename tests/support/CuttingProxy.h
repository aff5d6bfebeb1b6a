#pragma once
// A proxy on 127.0.0.1 that forwards each request to a real service and then
// loses the answer, as a flaky network does: it drops the connection once the
// request has gone through, or passes on only the first bytes of the reply.
// It runs on the test's own thread; the client's wait turns its event loop.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

namespace ZoltTest {

class CuttingProxy
{
public:
    // keepBytes < 0: close without passing anything back once the service
    // has answered; otherwise pass on that many bytes of the reply, then close.
    CuttingProxy(quint16 upstreamPort, int keepBytes);

    quint16 port() const { return m_server.serverPort(); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port()); }
    // Connections the client opened to the proxy.
    int connections() const { return m_connections; }

private:
    QTcpServer m_server;
    quint16 m_upstream;
    int m_keep;
    int m_connections = 0;
};

}  // namespace ZoltTest
