#pragma once
// Starts one of the Python stand-ins of tests/fakes/ on 127.0.0.1 and stops it
// again. A fake prints one line "LISTENING <port> [<more ports>...]" on stdout
// once it accepts connections; everything after that goes to the test's log.

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace ZoltTest {

class FakeService
{
public:
    FakeService() = default;
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;
    ~FakeService();

    // script is a file name in tests/fakes/. Returns false (with error()) when
    // the fake did not come up within timeoutMs.
    bool start(const QString& script, const QStringList& args = {}, int timeoutMs = 15000);
    void stop();

    bool isRunning() const;
    quint16 port(int index = 0) const;  // the ports from the LISTENING line, in order
    QString error() const { return m_error; }

private:
    QProcess m_process;
    QList<quint16> m_ports;
    QString m_error;
};

// The folder where tests leave screenshots and other artefacts for people to look at.
QString testOutputDir();

}  // namespace ZoltTest
