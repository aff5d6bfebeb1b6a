#pragma once
// The till's own configuration of the database driver.
//
// The driver checks a server's certificate only when a section of its
// configuration file names the trusted certificates ("ca file"), and it finds
// that file through the FREETDSCONF environment variable, else ~/.freetds.conf,
// else the system's. So every connection names a section that this class
// writes into a file of the till's own: one per process, owner-only, in the
// user's runtime folder. The variable is set once, before the first connection,
// on the thread that makes every connection, and never changed afterwards; the
// user's and the system's files are then never read, so nothing in them can
// weaken the check.

#include "data-access/SqlClient/SqlConnectionString.h"

#include <QString>

namespace ZOLT::Win10::Core::Helpers {

class DriverConfig
{
public:
    // The name of the section for these settings, written to the file before it
    // is returned. Throws SqlException with a clear message when the server's
    // name cannot be found, the certificate file cannot be read, or the file
    // cannot be written.
    static QString sectionFor(const SqlConnectionString& settings);

    // The section's lines for these settings: host is the name the driver
    // connects to (and the certificate must carry), caFile "system" or a file.
    static QString sectionText(const SqlConnectionString& settings, const QString& host, const QString& caFile);

    // The configuration file of this process (empty before the first connection).
    static QString filePath();
};

}  // namespace ZOLT::Win10::Core::Helpers
