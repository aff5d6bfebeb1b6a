#pragma once
// The installed program's identity: the name people see and its four-part
// version. Both are set once in the build (CMakeLists.txt) and handed to the
// application at start (app/main); tests may set their own.

#include <QString>
#include <QtGlobal>

namespace ZOLT::Platform {

struct PackageVersion
{
    quint16 Major = 0;
    quint16 Minor = 0;
    quint16 Build = 0;
    quint16 Revision = 0;
};

class Package
{
public:
    // The application's display name (its name when none is set).
    static QString DisplayName();

    // The application's version read as major.minor.build.revision: missing
    // parts are 0, and a part beyond 65535 is 65535.
    static PackageVersion Version();
};

}  // namespace ZOLT::Platform
