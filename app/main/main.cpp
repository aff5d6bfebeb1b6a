// The till's process entry.

#include "App.h"

#include <QCoreApplication>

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
        return Platform::Application::Start(argc, argv, [] { new App(); });
    }
};

} // namespace ZOLT::Win10

int main(int argc, char** argv)
{
    return ZOLT::Win10::Program::Main(argc, argv);
}
