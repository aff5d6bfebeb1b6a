#pragma once
// Keeps secrets (the connection string with its password) for the current
// user. The desktop's secret store is used where a session bus announces one;
// otherwise, or when it refuses, the secret goes into a file that only the
// current user can read, in a folder of its own outside the settings file.
// Secrets are never logged.

#include <QString>

#include <chrono>
#include <optional>

namespace ZOLT::Win10::Helpers {

class SecretStore
{
public:
    enum class Location { Keychain, File };

    // service names the entries in the secret store; folder holds the files
    // of the fallback.
    SecretStore(QString service, QString folder);

    // Stores secret under key and tells where it went. A failure of the
    // fallback file is a FileError.
    Location write(const QString& key, const QString& secret) const;

    // The secret kept under key at location; nothing when it cannot be read.
    std::optional<QString> read(const QString& key, Location location) const;

    // Whether the desktop's secret store can be asked at all: it lives on the
    // session bus, and without one it would only wait for its time-out.
    static bool secretServiceReachable();

    static QString locationName(Location location);
    static std::optional<Location> locationFromName(const QString& name);

    QString fallbackFile(const QString& key) const;

private:
    QString m_service;
    QString m_folder;
};

}  // namespace ZOLT::Win10::Helpers
