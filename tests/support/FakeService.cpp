/*
 * Runs a Python fake as a child process and waits for the "LISTENING" line that carries its ports.
 * start() always calls stop() first, so one object can be restarted; port() then reads the ports
 * that start() parsed.
 */
#include "FakeService.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcessEnvironment>

#include <csignal>
#include <sys/prctl.h>

namespace ZoltTest {

FakeService::~FakeService()
{
    stop();
}

bool FakeService::start(const QString& script, const QStringList& args, int timeoutMs)
{
    stop();
    m_ports.clear();
    m_error.clear();

    m_process.setReadChannel(QProcess::StandardOutput);
    m_process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    // A test that crashes must not leave its fake running (and holding ctest's pipe).
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);

    // "-u" keeps Python's stdout unbuffered, so the LISTENING line arrives as soon as it is
    // printed.
    QStringList fullArgs{QStringLiteral("-u"), QDir(QStringLiteral(ZOLT_FAKES_DIR)).filePath(script)};
    fullArgs += args;
    m_process.start(QStringLiteral(ZOLT_PYTHON), fullArgs);
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("could not start %1: %2").arg(script, m_process.errorString());
        return false;
    }

    // Lines before LISTENING are dropped. The loop ends on that line, on the process leaving the
    // Running state, or at the deadline; in the last two cases line is empty.
    QDeadlineTimer deadline(timeoutMs);
    QByteArray line;
    while (!deadline.hasExpired()) {
        if (m_process.canReadLine()) {
            line = m_process.readLine().trimmed();
            if (line.startsWith("LISTENING"))
                break;
            line.clear();
            continue;
        }
        if (m_process.state() != QProcess::Running)
            break;
        // qMax keeps the wait at least 1 ms once the deadline is almost spent.
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    if (line.isEmpty()) {
        m_error = QStringLiteral("%1 did not report its port").arg(script);
        stop();
        return false;
    }
    // "LISTENING 41000 41001" gives the ports [41000, 41001]; a line with no ports makes start()
    // return false.
    const QList<QByteArray> parts = line.split(' ');
    for (int i = 1; i < parts.size(); ++i)
        m_ports.append(quint16(parts[i].toUInt()));
    return !m_ports.isEmpty();
}

void FakeService::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // Asks politely with SIGTERM first, then kills if the fake has not exited within three
    // seconds.
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool FakeService::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

quint16 FakeService::port(int index) const
{
    // An index past the parsed ports yields 0 rather than failing.
    return index < m_ports.size() ? m_ports[index] : 0;
}

QString testOutputDir()
{
    QString dir = qEnvironmentVariable("ZOLT_TEST_OUTPUT");
    // Without ZOLT_TEST_OUTPUT the folder sits under the system temp directory, and it is created
    // when missing.
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("zolt-test-output"));
    QDir().mkpath(dir);
    return dir;
}

}  // namespace ZoltTest
