/*
 * Reads the name and version set on the Qt application; Version splits the version string into
 * four clamped 16-bit parts.
 */
#include "platform/Package.h"

#include <QGuiApplication>
#include <QVersionNumber>

#include <algorithm>

namespace ZOLT::Platform {

QString Package::DisplayName()
{
    return QGuiApplication::applicationDisplayName();
}

PackageVersion Package::Version()
{
    const QVersionNumber number = QVersionNumber::fromString(QCoreApplication::applicationVersion());
    // Example: "2.5" gives 2.5.0.0.
    const auto part = [&](int index) { return quint16(std::clamp(number.segmentAt(index), 0, 65535)); };
    return {part(0), part(1), part(2), part(3)};
}

}  // namespace ZOLT::Platform
