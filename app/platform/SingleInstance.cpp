#include "platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <sys/socket.h>
#include <unistd.h>

namespace ZOLT::Platform {

namespace {

const QByteArray ActivateMessage = QByteArrayLiteral("activate\n");

QString folderOrRuntime(const QString& folder)
{
    if (!folder.isEmpty())
        return folder;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

// Only the same user may bring our window to the front.
bool peerIsThisUser(const QLocalSocket* socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == getuid();
}

}  // namespace

SingleInstance::SingleInstance(const QString& key, const QString& folder)
    : m_socketPath(QDir(folderOrRuntime(folder)).filePath(key + QStringLiteral(".socket"))),
      m_lock(QDir(folderOrRuntime(folder)).filePath(key + QStringLiteral(".lock")))
{
    // Never taken as stale by age: only a lock whose process is gone is.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::TryBecomePrimary()
{
    if (!m_lock.tryLock(0)) {
        if (m_lock.error() == QLockFile::LockFailedError)
            return false;  // held by a live instance (a dead one's lock is taken over)
        // A folder we cannot write must not keep the till from starting.
        qWarning("The till cannot make sure that it runs only once: %s cannot be created.",
                 qPrintable(QDir::toNativeSeparators(m_lock.fileName())));
        return true;
    }
    // We hold the lock, so a socket file here is a leftover.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath))
        qWarning("Later launches cannot reach this instance: %s", qPrintable(m_server->errorString()));
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    return true;
}

bool SingleInstance::ActivatePrimary(int timeoutMs)
{
    // The running instance may hold the lock and not listen yet.
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(int(deadline.remainingTime()))) {
            socket.write(ActivateMessage);
            const bool sent = socket.waitForBytesWritten(int(deadline.remainingTime()));
            socket.disconnectFromServer();
            return sent;
        }
        QThread::msleep(50);
    }
    return false;
}

void SingleInstance::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine() == ActivateMessage)
                    emit ActivationRequested();
            }
        });
    }
}

}  // namespace ZOLT::Platform
