#pragma once
// One running instance per user. The first instance holds a lock file and
// listens on a local socket, both in the user's private runtime folder; a
// later launch finds the lock taken, asks the running instance to come to the
// front and ends without touching anything else.

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace ZOLT::Platform {

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // key names the application (e.g. "Shop.ShopPos"); the lock file and the
    // socket are "<key>.lock" and "<key>.socket" in folder (by default the
    // user's runtime folder, which only the user can enter).
    explicit SingleInstance(const QString& key, const QString& folder = {});
    ~SingleInstance() override;

    // Takes the instance lock and starts listening: true for the first
    // instance. A lock or socket left behind by an instance that died is
    // cleared. False when another instance runs.
    bool TryBecomePrimary();

    // From a later launch: asks the running instance to activate its window.
    // False when none answered within timeoutMs.
    bool ActivatePrimary(int timeoutMs = 5000);

    QString SocketPath() const { return m_socketPath; }

signals:
    // On the first instance, for every later launch of the same user.
    void ActivationRequested();

private:
    void OnNewConnection();

    QString m_socketPath;
    QLockFile m_lock;
    QLocalServer* m_server = nullptr;
};

}  // namespace ZOLT::Platform
