/*
 * Opens an address only when it is valid, http or https and has a host; otherwise it returns
 * false.
 */
#include "platform/Launcher.h"

#include <QDesktopServices>

namespace ZOLT::Platform::Launcher {

bool LaunchUri(const QUrl& address)
{
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || address.host().isEmpty())
        return false;
    return QDesktopServices::openUrl(address);
}

}  // namespace ZOLT::Platform::Launcher
