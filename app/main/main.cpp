// The till's process entry.

#include "App.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace ZOLT::Win10 {

namespace {

// The per-user runtime folder (the one-till lock lives there). A session sets
// XDG_RUNTIME_DIR; where none does (a service, a shell over ssh) the till
// makes the private folder Qt would fall back to itself, without the
// warnings Qt prints each time it looks for it.
void EnsureRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QByteArray folder = "/tmp/runtime-" + QByteArray::number(::getuid());
    ::mkdir(folder.constData(), 0700);
    struct stat info
    {};
    if (::lstat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid()) {
        ::chmod(folder.constData(), 0700);
        ::setenv("XDG_RUNTIME_DIR", folder.constData(), 1);
    }
}

}  // namespace

class Program
{
public:
    // Starts the application with the one App object; the arguments are not used.
    static int Main(int argc, char** argv)
    {
        EnsureRuntimeFolder();
        // The per-user folders: ~/.local/share/Shop/ShopPos, ~/.config/Shop/ShopPos, ...
        QCoreApplication::setOrganizationName(QStringLiteral("Shop"));
        QCoreApplication::setApplicationName(QStringLiteral("ShopPos"));
        // Name and version as the build sets them (CMakeLists.txt).
        QGuiApplication::setApplicationDisplayName(QStringLiteral(ZOLT_APP_DISPLAY_NAME));
        QCoreApplication::setApplicationVersion(QStringLiteral(ZOLT_APP_VERSION));
        // The catalogue is read while the window system is reached.
        App::StartReadingCatalogue();
        return Platform::Application::Start(argc, argv, [] { new App(); });
    }
};

}  // namespace ZOLT::Win10

int main(int argc, char** argv)
{
    return ZOLT::Win10::Program::Main(argc, argv);
}
