#pragma once
// A small tmpfs mounted over a folder for one test (the test runs as root),
// to see what the till's writes do on a disk that is full to the brim or
// read-only. The folder's own content is copied in first and comes back
// when the disk goes away.

#include <QString>

namespace ZoltTest {

class SmallDisk
{
public:
    // Mounts 64 KiB over folder; error() tells why when it could not.
    explicit SmallDisk(const QString& folder);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }

    // Fills the disk until not one more byte fits.
    bool fill();
    bool makeReadOnly();

private:
    bool run(const QStringList& args);

    QString m_folder;
    bool m_mounted = false;
    QString m_error;
};

}  // namespace ZoltTest
