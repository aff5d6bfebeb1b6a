// The till's process entry.

#include "App.h"

#include <QGuiApplication>

namespace ZOLT::Win10 {

class Program
{
public:
    // Starts the application with the one App object; the arguments are not used.
    static int Main(int argc, char** argv)
    {
        // The per-user folders: ~/.local/share/Shop/ShopPos, ~/.config/Shop/ShopPos, ...
        QCoreApplication::setOrganizationName(QStringLiteral("Shop"));
        QCoreApplication::setApplicationName(QStringLiteral("ShopPos"));
        // Name and version as the build sets them (CMakeLists.txt).
        QGuiApplication::setApplicationDisplayName(QStringLiteral(ZOLT_APP_DISPLAY_NAME));
        QCoreApplication::setApplicationVersion(QStringLiteral(ZOLT_APP_VERSION));
        return Platform::Application::Start(argc, argv, [] { new App(); });
    }
};

} // namespace ZOLT::Win10

int main(int argc, char** argv)
{
    return ZOLT::Win10::Program::Main(argc, argv);
}
