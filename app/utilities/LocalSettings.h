#pragma once
// The app's local settings: a small key-value store that survives restarts.
//
// A value is text, a 32-bit integer or a boolean and keeps its kind; a key that
// was never written is absent, and each reader brings its own default. Every
// write replaces the settings file atomically, so a crash leaves the old store
// or the new one, never half of one.
//
// "dbConnShop" holds a password, so its value never goes into the settings
// file: it is kept in the desktop's secret store, or in a file beside the
// settings that only the current user can read (see SecretStore). A plain text
// found under that key in the settings file is read as it stands.

#include "services/LocalSettingsView.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QVariant>

#include <memory>

namespace ZOLT::Win10::Helpers {

class SecretStore;

// The keys of the app's settings.
struct SettingKeys
{
    static inline const QString DbConnShop = QStringLiteral("dbConnShop");  // text, kept protected
    static inline const QString DataUrl = QStringLiteral("DataUrl");  // text
    static inline const QString UseAPI = QStringLiteral("UseAPI");  // boolean
    static inline const QString PrintUrl = QStringLiteral("PrintUrl");  // text
    static inline const QString TaxRate = QStringLiteral("TaxRate");  // text: per cent, current culture
    static inline const QString CacheExpiry = QStringLiteral("CacheExpiry");  // 32-bit integer, hours
    static inline const QString WebHomeUrl = QStringLiteral("WebHomeUrl");  // text: the web page viewer's own page
    // text: the addresses of the shell's three web links (absent or empty:
    // the link opens "WebHomeUrl")
    static inline const QString WebShopUrl = QStringLiteral("WebShopUrl");
    static inline const QString WebSupportUrl = QStringLiteral("WebSupportUrl");
    static inline const QString WebSuppliersUrl = QStringLiteral("WebSuppliersUrl");
};

// What start-up and the app-wide state read when a key is absent. (The
// settings screen shows defaults of its own.)
struct StartupDefaults
{
    static inline const QString ConnectionString =
        QStringLiteral("Data Source=*server*\\*instance*;Initial Catalog=*dbname*;User Id=*user*;Password=*password*");
    static inline const QString DataUrl = QStringLiteral("http://localhost:5000/api/");
    static constexpr bool UseAPI = true;
    static constexpr double TaxRatePercent = 13;
    static constexpr qint32 CacheExpiryHours = 18;
};

class LocalSettings
{
public:
    // The store of this app, in its config folder. Created on first use, so
    // the application's organisation and name must be set by then.
    static LocalSettings& current();

    // A store kept in the file at filePath; protected values go to the secret
    // store under this app's name, or to a folder "protected" beside the file.
    explicit LocalSettings(const QString& filePath);
    ~LocalSettings();
    LocalSettings(const LocalSettings&) = delete;
    LocalSettings& operator=(const LocalSettings&) = delete;

    QString filePath() const { return m_filePath; }

    bool contains(const QString& key) const;

    // The value under key: a QString, a qint32 or a bool; an invalid QVariant
    // when the key is absent (or a protected value can no longer be reached).
    QVariant value(const QString& key) const;

    // Stores value under key, replacing what was there. Only text, 32-bit
    // integers and booleans are kept; any other kind is std::invalid_argument.
    // A failed write (disk full, no access) is a FileError and leaves the
    // store as it was.
    void setValue(const QString& key, const QVariant& value);

    // Moves a protected value found in plain text in the settings file (an
    // older till, or a file written by hand) into the protected store, and
    // makes the settings file readable by its owner only. For start-up; a
    // failure is a FileError and leaves the value where it was.
    void secureStore();

    // Readers with a default for an absent key. A number held as text is read
    // in the current culture (white space, sign, decimal separator, exponent
    // and group separators accepted); ok tells whether the value converted.
    QString text(const QString& key, const QString& fallback = {}) const;
    double number(const QString& key, double fallback, bool* ok = nullptr) const;
    qint32 integer(const QString& key, qint32 fallback, bool* ok = nullptr) const;
    bool flag(const QString& key, bool fallback) const;

    // Keys whose values are kept protected for the current user.
    static bool isProtectedKey(const QString& key);

    // Number conversion shared by the readers (and by screens that read a
    // number typed as text): culture-aware, see number().
    static double toDouble(const QVariant& value, bool* ok);

private:
    void load();
    void save(const QHash<QString, QVariant>& values) const;

    QString m_filePath;
    std::unique_ptr<SecretStore> m_secrets;
    // Recursive: waiting for the secret store turns the event loop, which may
    // read a setting again on this thread.
    mutable QRecursiveMutex m_mutex;
    // Plain values as stored; a protected key maps to the place it is kept
    // (a SecretLocation), or to a QString found in the file in the clear.
    QHash<QString, QVariant> m_values;
    mutable QHash<QString, QString> m_secretCache;
};

// The read-only view that core reads its settings through (the print client
// reads "PrintUrl" on every receipt). Start-up hands one over the app's store
// to Core::Services::LocalSettingsView::SetCurrent.
class LocalSettingsStoreView : public Core::Services::LocalSettingsView
{
public:
    explicit LocalSettingsStoreView(const LocalSettings& store) : m_store(store) {}

    // The value as text: an integer in decimal, a boolean as "True"/"False".
    std::optional<QString> Text(const QString& key) const override;

private:
    const LocalSettings& m_store;
};

}  // namespace ZOLT::Win10::Helpers
