#include "utilities/NetworkInformation.h"

#include <QMutex>
#include <QMutexLocker>
#include <QNetworkInformation>

namespace ZOLT::Win10::Helpers {

namespace {

// Answers 204 with no body; served over plain HTTP so that a wrong clock or a
// missing certificate store cannot make the till think it is offline.
const QUrl DefaultProbeAddress(QStringLiteral("http://connectivitycheck.gstatic.com/generate_204"));

struct Overrides
{
    QMutex mutex;
    std::optional<bool> networkAvailable;
    std::optional<QUrl> probeAddress;
};

Overrides& overrides()
{
    static Overrides o;
    return o;
}

} // namespace

bool NetworkInformation::IsNetworkAvailable()
{
    {
        Overrides& o = overrides();
        QMutexLocker lock(&o.mutex);
        if (o.networkAvailable)
            return *o.networkAvailable;
    }
    // One attempt per process: a machine without a backend does not grow one.
    static const bool loaded = QNetworkInformation::instance()
                               || QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    const QNetworkInformation* info = loaded ? QNetworkInformation::instance() : nullptr;
    return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

QUrl NetworkInformation::ProbeAddress()
{
    Overrides& o = overrides();
    QMutexLocker lock(&o.mutex);
    return o.probeAddress.value_or(DefaultProbeAddress);
}

void NetworkInformation::OverrideForTesting(std::optional<bool> networkAvailable, std::optional<QUrl> probeAddress)
{
    Overrides& o = overrides();
    QMutexLocker lock(&o.mutex);
    o.networkAvailable = networkAvailable;
    o.probeAddress = std::move(probeAddress);
}

} // namespace ZOLT::Win10::Helpers
