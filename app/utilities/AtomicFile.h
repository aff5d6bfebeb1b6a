#pragma once
// The one door through which the app writes whole files: files appear whole
// or not at all. The bytes go into a hidden temporary file in the target's
// folder (a name no listing of the app's files matches); every step is
// checked — write, flush to the disk, rename — and only then is the folder
// synced so that the rename survives a power cut. A failure at any step
// (a full disk, a read-only folder) removes the temporary file, leaves the
// old file as it was and is a FileError naming the file and the cause.

#include "models/Errors.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

namespace ZOLT::Win10::Helpers {

// A file that could not be created, written, read or removed.
class FileError : public Core::Models::ZoltError
{
public:
    using ZoltError::ZoltError;
    void raise() const override { throw *this; }
    FileError* clone() const override { return new FileError(*this); }
};

class AtomicFile
{
public:
    // Who may read the file: OwnerOnly (0600) for settings and secrets;
    // Default keeps the mode of the file it replaces, else 0666 less the umask.
    enum class Access { Default, OwnerOnly };

    // Creates path holding bytes. False, with nothing written, when path
    // already exists: an existing file is never replaced. Other failures are
    // FileError.
    static bool createNew(const QString& path, const QByteArray& bytes, Access access = Access::Default);

    // Creates or replaces path holding bytes (the old content stays whole
    // until the new one is on the disk). Failures are FileError.
    static void replace(const QString& path, const QByteArray& bytes, Access access = Access::Default);

    // Removes the hidden temporary files that a write cut short (a kill, a
    // power cut) left in folder; the number removed. For start-up, while no
    // other write of this till runs.
    static int removeStaleTemporaryFiles(const QString& folder);

    // The steps of a write, for the test seam below.
    enum class Step { Create, Write, Sync, Rename };

    // Test seam: called before each step with the target's path; a non-zero
    // result makes that step fail with that errno (ENOSPC, EROFS, ...). An
    // empty function turns the seam off.
    static void setFaultForTesting(std::function<int(Step, const QString& path)> fault);

    // The same for content too large to hold in memory: write streams it
    // into the hidden file (a seekable device) and throws on failure, which
    // leaves the old content in place. Failures are FileError or write's own.
    static void replaceWith(const QString& path, const std::function<void(QIODevice&)>& write);

    // Called between the flush to the disk and the rename, with the hidden
    // file's path: lets a test end the process there, as a power cut would.
    static void setBeforeRenameHookForTesting(std::function<void(const QString&)> hook);
};

}  // namespace ZOLT::Win10::Helpers
