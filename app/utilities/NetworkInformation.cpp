#include "utilities/NetworkInformation.h"

#include <QMutex>
#include <QMutexLocker>
#include <QNetworkInformation>

namespace ZOLT::Win10::Helpers {

namespace {

// Answers 204 with no body; served over plain HTTP so that a wrong clock or a
// missing certificate store cannot make the till think it is offline.
const QUrl PublicProbeAddress(QStringLiteral("http://connectivitycheck.gstatic.com/generate_204"));

// A till in a closed shop network (and the local demo) names its own probe page.
QUrl defaultProbeAddress()
{
    const QString configured = qEnvironmentVariable("SHOPPOS_PROBE_URL");
    return configured.isEmpty() ? PublicProbeAddress : QUrl(configured);
}

struct Overrides
{
    QMutex mutex;
    std::optional<bool> networkAvailable;
    std::optional<QUrl> probeAddress;
    std::optional<std::chrono::milliseconds> probeTimeout;
};

Overrides& overrides()
{
    static Overrides o;
    return o;
}

}  // namespace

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
    return o.probeAddress ? *o.probeAddress : defaultProbeAddress();
}

std::chrono::milliseconds NetworkInformation::ProbeTimeout()
{
    Overrides& o = overrides();
    QMutexLocker lock(&o.mutex);
    return o.probeTimeout.value_or(DefaultProbeTimeout);
}

void NetworkInformation::OverrideForTesting(std::optional<bool> networkAvailable, std::optional<QUrl> probeAddress,
                                            std::optional<std::chrono::milliseconds> probeTimeout)
{
    Overrides& o = overrides();
    QMutexLocker lock(&o.mutex);
    o.networkAvailable = networkAvailable;
    o.probeAddress = std::move(probeAddress);
    o.probeTimeout = probeTimeout;
}

}  // namespace ZOLT::Win10::Helpers
