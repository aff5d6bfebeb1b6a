#pragma once
// A proxy on 127.0.0.1 that passes everything through between a client and a
// real service, HTTP or TDS alike, except the answer to the one request that
// carries a marker (the order's path, the order procedure's name): that
// request reaches the service whole, then its answer is lost once, as on a
// flaky network. Later connections pass through untouched.
// It runs on the test's own thread; the client's wait turns its event loop.

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>

namespace ZoltTest {

class MarkedFaultProxy
{
public:
    enum class Fault {
        Drop,  // the connection closes once the service has answered
        Cut,  // only the first keepBytes of the answer come back, then it closes
        Hold,  // the answer is held for holdMs, then the connection closes
    };

    MarkedFaultProxy(quint16 upstreamPort, QByteArray marker, Fault fault, int keepBytes = 0, int holdMs = 0);

    quint16 port() const { return m_server.serverPort(); }
    // Whether the marked request went through and its answer was lost.
    bool struck() const { return m_struck; }

    // The marker as a TDS client sends a name (UTF-16LE).
    static QByteArray utf16(const char* text);

private:
    QTcpServer m_server;
    quint16 m_upstream;
    QByteArray m_marker;
    Fault m_fault;
    int m_keep;
    int m_holdMs;
    bool m_armed = true;
    bool m_struck = false;
};

}  // namespace ZoltTest
