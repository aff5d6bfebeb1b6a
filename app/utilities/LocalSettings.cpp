/*
 * Keeps the till's local settings, each one text, a 32-bit integer or a boolean, in a JSON file
 * that is read once at construction and rewritten whole through AtomicFile on every change. Values
 * live in a map guarded by a mutex; a protected key stores its text in a SecretStore and puts only
 * the name of the place where it is kept into the file, with the text cached in memory after the
 * first read. setValue writes the file before it changes the map in memory. The typed readers
 * (text, number, integer, flag) go through value() and fall back to the caller's default when a
 * key is absent or cannot be converted.
 */
#include "utilities/LocalSettings.h"

#include "utilities/AtomicFile.h"
#include "utilities/SecretStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMutexLocker>
#include <QStandardPaths>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace ZOLT::Win10::Helpers {

namespace {

// In the settings file a protected key maps to an object that says where its
// value is kept; the value itself is never written there.
const QString ProtectedMarker = QStringLiteral("protectedIn");

// A protected value in memory: where it is kept.
struct SecretLocation
{
    // Stored in the value map in place of the secret text, so that save() can write where the
    // secret is kept and value() knows to fetch it.
    SecretStore::Location location;
};

// Only these three kinds can be set; a double is refused even when it is whole, and so is a 64-bit
// integer.
bool isKeptKind(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

}  // namespace

}  // namespace ZOLT::Win10::Helpers

// Must stand at global scope; it lets a SecretLocation sit in the same QVariant map as plain
// values and be told apart from them by its metatype.
Q_DECLARE_METATYPE(ZOLT::Win10::Helpers::SecretLocation)

namespace ZOLT::Win10::Helpers {

LocalSettings& LocalSettings::current()
{
    // Built on the first call and shared afterwards; the file is named settings.json and lives in
    // the platform's per-application configuration directory.
    static LocalSettings store(QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
                                   .filePath(QStringLiteral("settings.json")));
    return store;
}

LocalSettings::LocalSettings(const QString& filePath) : m_filePath(QFileInfo(filePath).absoluteFilePath())
{
    // The service name under which secrets are kept falls back to "ShopPos" when no application
    // name has been set.
    const QString service =
        QCoreApplication::applicationName().isEmpty() ? QStringLiteral("ShopPos") : QCoreApplication::applicationName();
    m_secrets =
        std::make_unique<SecretStore>(service, QFileInfo(m_filePath).dir().filePath(QStringLiteral("protected")));
    load();
}

LocalSettings::~LocalSettings() = default;

bool LocalSettings::isProtectedKey(const QString& key)
{
    return key == QLatin1String("dbConnShop");
}

void LocalSettings::load()
{
    QFile file(m_filePath);
    // A missing file leaves the map empty, so every reader returns its fallback.
    if (!file.exists())
        return;
    QJsonParseError error{};
    QJsonDocument doc;
    // A file that exists but cannot be opened leaves doc null and is treated like an unreadable
    // one, so it is also moved aside.
    if (file.open(QIODevice::ReadOnly))
        doc = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    if (!doc.isObject()) {
        // Keep the unreadable file for whoever looks into it, and start from the
        // readers' defaults instead of refusing to run the till.
        const QString aside = m_filePath + QStringLiteral(".unreadable");
        // QFile::rename does not overwrite an existing target, so an older copy set aside earlier
        // is removed first.
        QFile::remove(aside);
        QFile::rename(m_filePath, aside);
        qWarning("The local settings file %s could not be read (%s); it was kept as %s and the defaults apply.",
                 qPrintable(m_filePath), qPrintable(error.errorString()), qPrintable(aside));
        return;
    }

    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        const QJsonValue v = it.value();
        if (v.isString()) {
            m_values.insert(it.key(), v.toString());
        } else if (v.isBool()) {
            m_values.insert(it.key(), v.toBool());
        } else if (v.isDouble() && std::trunc(v.toDouble()) == v.toDouble()
                   && v.toDouble() >= std::numeric_limits<qint32>::min()
                   && v.toDouble() <= std::numeric_limits<qint32>::max()) {
            m_values.insert(it.key(), static_cast<qint32>(v.toDouble()));
        } else if (auto where = v.isObject() && isProtectedKey(it.key())
                       ? SecretStore::locationFromName(v.toObject().value(ProtectedMarker).toString())
                       : std::nullopt) {
            m_values.insert(it.key(), QVariant::fromValue(SecretLocation{*where}));
        } else {
            qWarning("The local setting %s holds no text, 32-bit integer or boolean; it counts as absent.",
                     qPrintable(it.key()));
        }
    }
}

// Writes the map it is given rather than m_values, so setValue can store a candidate map before
// committing it.
void LocalSettings::save(const QHash<QString, QVariant>& values) const
{
    QJsonObject root;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QVariant& v = it.value();
        if (v.metaType() == QMetaType::fromType<SecretLocation>()) {
            root.insert(it.key(),
                        QJsonObject{{ProtectedMarker, SecretStore::locationName(v.value<SecretLocation>().location)}});
        } else if (v.metaType().id() == QMetaType::Bool) {
            root.insert(it.key(), v.toBool());
        } else if (v.metaType().id() == QMetaType::Int) {
            root.insert(it.key(), v.toInt());
        } else {
            // Any kind other than those tested above is written as its text.
            root.insert(it.key(), v.toString());
        }
    }

    // The first save creates the configuration directory.
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    AtomicFile::replace(m_filePath, QJsonDocument(root).toJson(QJsonDocument::Indented), AtomicFile::Access::OwnerOnly);
}

bool LocalSettings::contains(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

QVariant LocalSettings::value(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return {};
    // Plain values are returned as stored; only a SecretLocation needs a lookup.
    if (it->metaType() != QMetaType::fromType<SecretLocation>())
        return *it;

    const auto cached = m_secretCache.constFind(key);
    if (cached != m_secretCache.constEnd())
        return *cached;
    const std::optional<QString> secret = m_secrets->read(key, it->value<SecretLocation>().location);
    // A failed read is not cached, so the next call tries the secret store again.
    if (!secret) {
        qWarning("The protected setting %s could not be read; its default applies.", qPrintable(key));
        return {};
    }
    m_secretCache.insert(key, *secret);
    return *secret;
}

void LocalSettings::setValue(const QString& key, const QVariant& value)
{
    if (key.isEmpty())
        throw std::invalid_argument("a setting needs a key");
    // The checks come before the lock, so a rejected call leaves both the file and the map
    // untouched.
    if (!isKeptKind(value))
        throw std::invalid_argument("a setting holds text, a 32-bit integer or a boolean");

    QMutexLocker lock(&m_mutex);
    QHash<QString, QVariant> next = m_values;
    // A protected key given an integer or a boolean is stored in the file like any other value,
    // and its cached secret is dropped.
    if (isProtectedKey(key) && value.metaType().id() == QMetaType::QString) {
        // The secret is written before the file that points to it, and the cache is updated only
        // after the file has been saved.
        const SecretStore::Location where = m_secrets->write(key, value.toString());
        next.insert(key, QVariant::fromValue(SecretLocation{where}));
        save(next);
        m_secretCache.insert(key, value.toString());
    } else {
        next.insert(key, value);
        save(next);
        m_secretCache.remove(key);
    }
    // Memory changes only after save() returns, so a save that throws leaves the map as it was.
    m_values = std::move(next);
}

void LocalSettings::secureStore()
{
    QMutexLocker lock(&m_mutex);
    // Restricts the file to its owner only when a group or other bit is set; if that fails, it
    // throws FileError.
    if (QFileInfo::exists(m_filePath)
        && (QFile::permissions(m_filePath)
            & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther))
        && !QFile::setPermissions(m_filePath, QFile::ReadOwner | QFile::WriteOwner))
        throw FileError(QStringLiteral("The settings file %1 cannot be restricted to its owner.")
                            .arg(QDir::toNativeSeparators(m_filePath)));
    // Iterates over a copy because setValue replaces m_values; a protected key that was loaded as
    // plain text is written again, which moves its text into the secret store.
    const QHash<QString, QVariant> values = m_values;
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (isProtectedKey(it.key()) && it->metaType().id() == QMetaType::QString)
            setValue(it.key(), *it);
    }
}

double LocalSettings::toDouble(const QVariant& value, bool* ok)
{
    bool converted = false;
    double result = 0;
    switch (value.metaType().id()) {
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        result = QLocale().toDouble(text, &converted);
        break;
    }
    case QMetaType::Int:
    case QMetaType::Bool:
    case QMetaType::Double:
        result = value.toDouble(&converted);
        break;
    // Other kinds count as not converted and give 0.
    default:
        break;
    }
    if (ok)
        *ok = converted;
    return converted ? result : 0;
}

QString LocalSettings::text(const QString& key, const QString& fallback) const
{
    const QVariant v = value(key);
    // A boolean comes back as "true" or "false" and an integer as its digits, as
    // QVariant::toString gives them.
    return v.isValid() ? v.toString() : fallback;
}

double LocalSettings::number(const QString& key, double fallback, bool* ok) const
{
    const QVariant v = value(key);
    if (!v.isValid()) {
        // An absent key is not a failure: ok is true and the fallback is the answer.
        if (ok)
            *ok = true;
        return fallback;
    }
    bool converted = false;
    const double d = toDouble(v, &converted);
    if (ok)
        *ok = converted;
    // A value that is present but not numeric sets ok to false and gives the fallback.
    return converted ? d : fallback;
}

qint32 LocalSettings::integer(const QString& key, qint32 fallback, bool* ok) const
{
    const QVariant v = value(key);
    bool converted = true;
    qint32 result = fallback;
    // A boolean reads as 1 or 0.
    if (v.metaType().id() == QMetaType::Int || v.metaType().id() == QMetaType::Bool) {
        result = v.toInt();
    } else if (v.isValid()) {
        // Text is parsed as a whole number in the current locale, so "12.5" fails and yields the
        // fallback with ok false.
        result = QLocale().toInt(v.toString().trimmed(), &converted);
        if (!converted)
            result = fallback;
    }
    if (ok)
        *ok = converted;
    return result;
}

bool LocalSettings::flag(const QString& key, bool fallback) const
{
    const QVariant v = value(key);
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool();
    if (v.metaType().id() == QMetaType::Int)
        return v.toInt() != 0;
    if (v.metaType().id() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    // Text other than "true" or "false" in any case, such as "1" or "yes", gives the fallback, as
    // does an absent key.
    return fallback;
}

std::optional<QString> LocalSettingsStoreView::Text(const QString& key) const
{
    const QVariant v = m_store.value(key);
    if (!v.isValid())
        return std::nullopt;
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

}  // namespace ZOLT::Win10::Helpers
