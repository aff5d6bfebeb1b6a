#include "utilities/SecretStore.h"

#include "utilities/AtomicFile.h"

#include "models/UiWait.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <memory>
#include <stdexcept>

namespace ZOLT::Win10::Helpers {

namespace {

// Long enough for the desktop to ask the user to unlock the keyring, short
// enough that a secret store that never answers does not hold the till.
constexpr std::chrono::seconds KeychainWait{20};

// Runs a keychain job to its end on this thread and hands it back, or nothing
// when it did not finish in time; an abandoned job deletes itself once done.
template<class JobType> std::unique_ptr<JobType> runJob(JobType* job)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    bool finished = false;
    QTimer giveUp;
    giveUp.setSingleShot(true);
    Core::Models::UiWait::Run({}, Core::Models::UiWait::Stop::NotOffered, [&](const Core::Models::UiWait::Done& done) {
        QObject::connect(job, &QKeychain::Job::finished, &giveUp, [&finished, done] {
            finished = true;
            done();
        });
        QObject::connect(&giveUp, &QTimer::timeout, &giveUp, done);
        giveUp.start(KeychainWait);
        job->start();
    });
    if (!finished) {
        QObject::disconnect(job, nullptr, &giveUp, nullptr);
        job->setAutoDelete(true);
        return nullptr;
    }
    return std::unique_ptr<JobType>(job);
}

void checkKey(const QString& key)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!plain.match(key).hasMatch())
        throw std::invalid_argument("protected setting keys are plain names");
}

}  // namespace

SecretStore::SecretStore(QString service, QString folder) : m_service(std::move(service)), m_folder(std::move(folder))
{}

bool SecretStore::secretServiceReachable()
{
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

QString SecretStore::fallbackFile(const QString& key) const
{
    return QDir(m_folder).filePath(key);
}

SecretStore::Location SecretStore::write(const QString& key, const QString& secret) const
{
    checkKey(key);
    if (secretServiceReachable()) {
        auto* job = new QKeychain::WritePasswordJob(m_service);
        job->setKey(key);
        job->setTextData(secret);
        auto done = runJob(job);
        if (done && done->error() == QKeychain::NoError) {
            // The secret moved into the keyring: no copy may stay behind on disk.
            QFile::remove(fallbackFile(key));
            return Location::Keychain;
        }
    }

    QDir dir(m_folder);
    if (!dir.mkpath(QStringLiteral(".")))
        throw FileError(QStringLiteral("The folder for protected settings cannot be created."));
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    AtomicFile::replace(fallbackFile(key), secret.toUtf8(), AtomicFile::Access::OwnerOnly);
    return Location::File;
}

std::optional<QString> SecretStore::read(const QString& key, Location location) const
{
    checkKey(key);
    if (location == Location::Keychain) {
        if (!secretServiceReachable())
            return std::nullopt;
        auto* job = new QKeychain::ReadPasswordJob(m_service);
        job->setKey(key);
        auto done = runJob(job);
        if (!done || done->error() != QKeychain::NoError)
            return std::nullopt;
        return done->textData();
    }

    QFile file(fallbackFile(key));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

QString SecretStore::locationName(Location location)
{
    return location == Location::Keychain ? QStringLiteral("keychain") : QStringLiteral("file");
}

std::optional<SecretStore::Location> SecretStore::locationFromName(const QString& name)
{
    if (name == QLatin1String("keychain"))
        return Location::Keychain;
    if (name == QLatin1String("file"))
        return Location::File;
    return std::nullopt;
}

}  // namespace ZOLT::Win10::Helpers
