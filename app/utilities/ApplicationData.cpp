#include "utilities/ApplicationData.h"

#include "utilities/LocalSettings.h"

#include <QDir>
#include <QStandardPaths>

namespace ZOLT::Win10::Helpers {

namespace {
QString ensured(QStandardPaths::StandardLocation location)
{
    const QString path = QStandardPaths::writableLocation(location);
    QDir().mkpath(path);
    return path;
}
}  // namespace

QString ApplicationData::localFolder()
{
    return ensured(QStandardPaths::AppLocalDataLocation);
}

QString ApplicationData::temporaryFolder()
{
    // Per user and per app, unlike /tmp, so nobody else can plant a file there.
    return ensured(QStandardPaths::CacheLocation);
}

LocalSettings& ApplicationData::localSettings()
{
    return LocalSettings::current();
}

QString ApplicationData::localFile(const QString& name)
{
    return QDir(localFolder()).filePath(name);
}

}  // namespace ZOLT::Win10::Helpers
