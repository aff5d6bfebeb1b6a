/*
 * Implements the non-template storage operations and the helpers the header's templates share.
 * Each public operation wraps its work in run, so argument checks and file errors happen on a pool
 * thread and arrive through the future instead of being thrown to the caller. fileIn keeps names
 * inside their folder, readWhole turns an unreadable file into a FileError, and SaveFileAsync maps
 * each collision option onto AtomicFile's replace or createNew.
 */
#include "utilities/SettingsStorageExtensions.h"

#include "platform/ArgumentException.h"

namespace ZOLT::Win10::Helpers {

using ZOLT::Platform::ArgumentException;

QString SettingsStorageExtensions::fileIn(const QDir& folder, const QString& name, const char* parameter)
{
    // Rejects a name holding a slash or a NUL character, and the names "." and "..", before any
    // path is built.
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(0)) || name == QLatin1String(".")
        || name == QLatin1String(".."))
        throw ArgumentException("The file name must name a file in the folder", parameter);
    return folder.filePath(name);
}

QByteArray SettingsStorageExtensions::readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("The file %1 could not be read: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    return file.readAll();
}

QString SettingsStorageExtensions::textOf(const QVariant& value, const QString& key)
{
    // Only a stored QString passes; a qint32 or bool under the key is a ZoltError, not converted
    // to text.
    if (value.metaType().id() != QMetaType::QString)
        throw Core::Models::ZoltError(QStringLiteral("The setting \"%1\" does not hold text.").arg(key));
    return value.toString();
}

void SettingsStorageExtensions::SaveString(LocalSettings& settings, const QString& key, const QString& value)
{
    settings.setValue(key, value);
}

QFuture<QString> SettingsStorageExtensions::SaveFileAsync(const QDir& folder, const std::optional<QByteArray>& content,
                                                          const QString& fileName, CreationCollisionOption options)
{
    return run([folder, content, fileName, options]() -> QString {
        // Checked inside the work, so even this ArgumentException reaches the future.
        if (!content)
            throw ArgumentException("Value cannot be null.", "content");
        if (fileName.isEmpty())
            throw ArgumentException("File name is null or empty. Specify a valid file name", "fileName");
        const QString path = fileIn(folder, fileName, "fileName");

        // Both options overwrite the whole file atomically; OpenIfExists keeps nothing of the old
        // content.
        switch (options) {
        case CreationCollisionOption::ReplaceExisting:
        case CreationCollisionOption::OpenIfExists:
            AtomicFile::replace(path, *content);
            return path;
        case CreationCollisionOption::FailIfExists:
            if (!AtomicFile::createNew(path, *content))
                throw FileError(QStringLiteral("The file %1 already exists.").arg(QDir::toNativeSeparators(path)));
            return path;
        // Example: with "report.json" taken, "report (2).json" is tried, then "report (3).json",
        // until createNew succeeds; completeBaseName keeps inner dots, so "a.b.json" becomes "a.b
        // (2).json".
        case CreationCollisionOption::GenerateUniqueName: {
            const QFileInfo info(path);
            const QString base = info.completeBaseName();
            const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
            QString candidate = path;
            for (int n = 2; !AtomicFile::createNew(candidate, *content); ++n)
                candidate = folder.filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix));
            return candidate;
        }
        }
        Q_UNREACHABLE();
    });
}

QFuture<std::optional<QByteArray>> SettingsStorageExtensions::ReadFileAsync(const QDir& folder, const QString& fileName)
{
    return run([folder, fileName]() -> std::optional<QByteArray> {
        const QString path = fileIn(folder, fileName, "fileName");
        // A missing path or a folder gives nullopt; only an existing file that cannot be opened
        // becomes a FileError.
        if (!QFileInfo(path).isFile())
            return std::nullopt;
        return readWhole(path);
    });
}

QFuture<std::optional<QByteArray>> SettingsStorageExtensions::ReadBytesAsync(const QString& filePath)
{
    return run([filePath]() -> std::optional<QByteArray> {
        if (filePath.isEmpty())
            return std::nullopt;
        return readWhole(filePath);
    });
}

}  // namespace ZOLT::Win10::Helpers
