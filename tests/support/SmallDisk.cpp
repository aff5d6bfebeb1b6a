/*
 * Mounts a 64 KiB tmpfs over a folder and then copies the folder's earlier content onto it. The
 * constructor drives shell tools through run(), which records the command and its standard error
 * in m_error on failure. fill() and makeReadOnly() act on the mounted disk, and the destructor
 * unmounts it, which brings back the untouched content underneath.
 */
#include "SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace ZoltTest {

// The path is made absolute so that mount, umount and cp all receive the same full path.
SmallDisk::SmallDisk(const QString& folder) : m_folder(QDir(folder).absolutePath())
{
    QDir().mkpath(m_folder);
    // What is in the folder now stays visible on the small disk.
    const QString saved = m_folder + QStringLiteral(".before-small-disk");
    // An old copy is removed first, because cp -a into an existing folder would nest the copy
    // inside it.
    QDir(saved).removeRecursively();
    // If the copy fails, nothing is mounted and mounted() stays false.
    if (!run({QStringLiteral("cp"), QStringLiteral("-a"), m_folder, saved}))
        return;
    if (!run({QStringLiteral("mount"), QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
              QStringLiteral("size=64k"), QStringLiteral("tmpfs"), m_folder}))
        return;
    m_mounted = true;
    // Passing the paths as $0 and $1 keeps spaces in them intact. The "/." form copies hidden
    // files as well.
    run({QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("cp -a \"$0\"/. \"$1\"/"), saved, m_folder});
    QDir(saved).removeRecursively();
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        run({QStringLiteral("umount"), m_folder});
}

bool SmallDisk::fill()
{
    QFile filler(QDir(m_folder).filePath(QStringLiteral("filler")));
    // Unbuffered makes each write reach the file system, so a short write shows at once that the
    // disk is full.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(512, 'x');
    while (filler.write(block) == block.size()) {}
    // The last bytes one at a time, to the very brim.
    while (filler.write("x", 1) == 1) {}
    return true;
}

bool SmallDisk::makeReadOnly()
{
    return run({QStringLiteral("mount"), QStringLiteral("-o"), QStringLiteral("remount,ro"), m_folder});
}

bool SmallDisk::run(const QStringList& args)
{
    QProcess process;
    process.start(args.first(), args.mid(1));
    // A timeout, a crash or a non-zero exit code each count as failure, and the message names the
    // command and quotes its trimmed standard error.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = QStringLiteral("%1: %2").arg(args.join(QLatin1Char(' ')),
                                               QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

}  // namespace ZoltTest
