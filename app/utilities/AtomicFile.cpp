#include "utilities/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace ZOLT::Win10::Helpers {

namespace {

std::function<void(const QString&)>& beforeRenameHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

QString describe(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Makes a finished rename in folder survive a power cut.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Renames from to to unless to exists, in one step where the file system
// can; false when to exists.
bool renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (errno != EINVAL && errno != ENOSYS)
        throw FileError(QStringLiteral("The file %1 could not be created: %2")
                            .arg(describe(to), QString::fromLocal8Bit(std::strerror(errno))));
    // The file system cannot rename without replacing: a hard link can.
    if (::link(src.constData(), dst.constData()) != 0) {
        if (errno == EEXIST)
            return false;
        throw FileError(QStringLiteral("The file %1 could not be created: %2")
                            .arg(describe(to), QString::fromLocal8Bit(std::strerror(errno))));
    }
    ::unlink(src.constData());
    return true;
}

} // namespace

bool AtomicFile::createNew(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    if (target.exists())
        return false;

    QTemporaryFile temp(target.dir().filePath(QStringLiteral(".pending-XXXXXX")));
    if (!temp.open())
        throw FileError(QStringLiteral("The file %1 could not be created: %2").arg(describe(path), temp.errorString()));
    if (temp.write(bytes) != bytes.size() || !temp.flush() || ::fsync(temp.handle()) != 0)
        throw FileError(QStringLiteral("The file %1 could not be written: %2").arg(describe(path), temp.errorString()));
    temp.close();

    if (const auto& hook = beforeRenameHook())
        hook(temp.fileName());

    if (!renameNoReplace(temp.fileName(), target.absoluteFilePath()))
        return false;  // the temporary file goes with `temp`
    temp.setAutoRemove(false);
    syncFolder(target.absolutePath());
    return true;
}

void AtomicFile::replace(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // Flushed before the commit: a small write sits in the buffer, and a full
    // disk found only while committing would leave an empty file in its place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() || !file.commit())
        throw FileError(QStringLiteral("The file %1 could not be written: %2").arg(describe(path), file.errorString()));
}

void AtomicFile::replaceWith(const QString& path, const std::function<void(QIODevice&)>& write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(QStringLiteral("The file %1 could not be written: %2").arg(describe(path), file.errorString()));
    write(file);  // a throw discards the hidden file
    // A full disk can show only when the last buffered bytes go out.
    if (!file.flush() || !file.commit())
        throw FileError(QStringLiteral("The file %1 could not be written: %2").arg(describe(path), file.errorString()));
    syncFolder(QFileInfo(path).absolutePath());
}

void AtomicFile::setBeforeRenameHookForTesting(std::function<void(const QString&)> hook)
{
    beforeRenameHook() = std::move(hook);
}

} // namespace ZOLT::Win10::Helpers
