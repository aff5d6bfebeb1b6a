#pragma once
// Opens a web address in the system's browser.

#include <QUrl>

namespace ZOLT::Platform::Launcher {

// Only http and https addresses are handed to the desktop: another scheme
// (file:, a custom handler) could open or run something on the till.
// Answers whether the desktop took the address.
bool LaunchUri(const QUrl& address);

}  // namespace ZOLT::Platform::Launcher
