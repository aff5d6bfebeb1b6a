#pragma once
// Files that appear whole or not at all. The bytes go into a hidden temporary
// file in the target's folder (a name no listing of the app's files matches),
// which is flushed to the disk and only then renamed to its name; a crash
// before the rename leaves at most the hidden file, never a half one under
// the real name.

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
    // Creates path holding bytes. False, with nothing written, when path
    // already exists: an existing file is never replaced. Other failures are
    // FileError.
    static bool createNew(const QString& path, const QByteArray& bytes);

    // Creates or replaces path holding bytes (the old content stays whole
    // until the new one is on the disk). Failures are FileError.
    static void replace(const QString& path, const QByteArray& bytes);

    // The same for content too large to hold in memory: write streams it
    // into the hidden file (a seekable device) and throws on failure, which
    // leaves the old content in place. Failures are FileError or write's own.
    static void replaceWith(const QString& path, const std::function<void(QIODevice&)>& write);

    // Called between the flush to the disk and the rename, with the hidden
    // file's path: lets a test end the process there, as a power cut would.
    static void setBeforeRenameHookForTesting(std::function<void(const QString&)> hook);
};

} // namespace ZOLT::Win10::Helpers
