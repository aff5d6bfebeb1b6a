#include "utilities/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZOLT::Win10::Helpers {

namespace {

const QString TemporaryPrefix = QStringLiteral(".pending-");

std::function<void(const QString&)>& beforeRenameHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

std::function<int(AtomicFile::Step, const QString&)>& faultSeam()
{
    static std::function<int(AtomicFile::Step, const QString&)> fault;
    return fault;
}

// 0, or the errno a test wants this step to fail with.
int injected(AtomicFile::Step step, const QString& path)
{
    const auto& fault = faultSeam();
    return fault ? fault(step, path) : 0;
}

QString describe(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

FileError failure(const QString& what, const QString& path, int error)
{
    return FileError(QStringLiteral("The file %1 could not be %2: %3")
                         .arg(describe(path), what, QString::fromLocal8Bit(std::strerror(error))));
}

mode_t processUmask()
{
    static const mode_t mask = [] {
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    return mask;
}

mode_t modeFor(const QString& target, AtomicFile::Access access)
{
    if (access == AtomicFile::Access::OwnerOnly)
        return S_IRUSR | S_IWUSR;
    struct stat existing
    {};
    if (::stat(QFile::encodeName(target).constData(), &existing) == 0)
        return existing.st_mode & 07777;
    return 0666 & ~processUmask();
}

// The hidden file beside the target, written and on the disk; removed again
// when a step fails.
class TemporaryFile
{
public:
    // Writes fd's content; 0, or the errno of the failed step.
    using Fill = std::function<int(int fd)>;

    TemporaryFile(const QString& target, AtomicFile::Access access, const Fill& fill) : m_target(target)
    {
        QByteArray name =
            QFile::encodeName(QFileInfo(target).dir().filePath(TemporaryPrefix + QStringLiteral("XXXXXX")));
        int error = injected(AtomicFile::Step::Create, target);
        const int fd = error ? -1 : ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            throw failure(QStringLiteral("created"), target, error ? error : errno);
        m_path = QFile::decodeName(name);

        // Restricted before the content is in it.
        error = ::fchmod(fd, modeFor(target, access)) == 0 ? 0 : errno;
        try {
            if (!error)
                error = fill(fd);
        } catch (...) {
            ::close(fd);
            discard();
            throw;
        }
        if (!error)
            error = injected(AtomicFile::Step::Sync, target);
        if (!error && ::fsync(fd) != 0)
            error = errno;
        if (::close(fd) != 0 && !error && errno != EINTR)
            error = errno;
        if (error) {
            discard();
            throw failure(QStringLiteral("written"), target, error);
        }
    }
    ~TemporaryFile() { discard(); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    QString path() const { return m_path; }
    // The file now lives under its real name.
    void release() { m_path.clear(); }

private:
    void discard()
    {
        if (!m_path.isEmpty())
            ::unlink(QFile::encodeName(m_path).constData());
        m_path.clear();
    }

    QString m_target;
    QString m_path;
};

// Fills a hidden file with bytes, every write checked.
TemporaryFile::Fill WriteAll(const QString& target, const QByteArray& bytes)
{
    return [target, bytes](int fd) {
        for (qsizetype done = 0; done < bytes.size();) {
            if (const int error = injected(AtomicFile::Step::Write, target))
                return error;
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return n < 0 ? errno : EIO;
            done += n;
        }
        return 0;
    };
}

// Makes a finished rename in folder survive a power cut. The file is in
// place already, so a failure here is only worth a warning: reporting the
// write as failed would make the caller write it a second time.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        qWarning("The folder %s could not be synced to the disk: %s", qPrintable(describe(folder)),
                 std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
}

// Renames from to to unless to exists, in one step where the file system
// can; false when to exists.
bool renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    if (const int error = injected(AtomicFile::Step::Rename, to))
        throw failure(QStringLiteral("created"), to, error);
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (errno != EINVAL && errno != ENOSYS)
        throw failure(QStringLiteral("created"), to, errno);
    // The file system cannot rename without replacing: a hard link can.
    if (::link(src.constData(), dst.constData()) != 0) {
        if (errno == EEXIST)
            return false;
        throw failure(QStringLiteral("created"), to, errno);
    }
    ::unlink(src.constData());
    return true;
}

// Renames the finished hidden file to target, replacing what was there.
void moveIntoPlace(TemporaryFile& temp, const QString& target)
{
    if (const auto& hook = beforeRenameHook())
        hook(temp.path());
    int error = injected(AtomicFile::Step::Rename, target);
    if (!error && std::rename(QFile::encodeName(temp.path()).constData(), QFile::encodeName(target).constData()) != 0)
        error = errno;
    if (error)
        throw failure(QStringLiteral("written"), target, error);
    temp.release();
    syncFolder(QFileInfo(target).absolutePath());
}

}  // namespace

bool AtomicFile::createNew(const QString& path, const QByteArray& bytes, Access access)
{
    const QFileInfo target(path);
    if (target.exists())
        return false;

    TemporaryFile temp(target.absoluteFilePath(), access, WriteAll(target.absoluteFilePath(), bytes));
    if (const auto& hook = beforeRenameHook())
        hook(temp.path());
    if (!renameNoReplace(temp.path(), target.absoluteFilePath()))
        return false;  // the temporary file goes with `temp`
    temp.release();
    syncFolder(target.absolutePath());
    return true;
}

void AtomicFile::replace(const QString& path, const QByteArray& bytes, Access access)
{
    const QString target = QFileInfo(path).absoluteFilePath();
    TemporaryFile temp(target, access, WriteAll(target, bytes));
    moveIntoPlace(temp, target);
}

void AtomicFile::replaceWith(const QString& path, const std::function<void(QIODevice&)>& write)
{
    const QString target = QFileInfo(path).absoluteFilePath();
    TemporaryFile temp(target, Access::Default, [&](int fd) {
        QFile file;
        if (!file.open(fd, QIODevice::ReadWrite, QFileDevice::DontCloseHandle))
            return EBADF;
        write(file);  // a throw discards the hidden file
        if (const int error = injected(Step::Write, target))
            return error;
        // A full disk can show only when the last buffered bytes go out.
        errno = 0;
        if (!file.flush() || file.error() != QFileDevice::NoError)
            return errno ? errno : EIO;
        return 0;
    });
    moveIntoPlace(temp, target);
}

int AtomicFile::removeStaleTemporaryFiles(const QString& folder)
{
    QDir dir(folder);
    int removed = 0;
    const QStringList names =
        dir.entryList({TemporaryPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        removed += dir.remove(name) ? 1 : 0;
    return removed;
}

void AtomicFile::setFaultForTesting(std::function<int(Step, const QString&)> fault)
{
    faultSeam() = std::move(fault);
}

void AtomicFile::setBeforeRenameHookForTesting(std::function<void(const QString&)> hook)
{
    beforeRenameHook() = std::move(hook);
}

}  // namespace ZOLT::Win10::Helpers
