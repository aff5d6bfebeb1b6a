#include "utilities/AppHelpers.h"

#include "utilities/ApplicationData.h"
#include "utilities/AtomicFile.h"
#include "utilities/NetworkInformation.h"

#include "conversion/Json.h"
#include "services/Http/HttpClient.h"

#include <QDateTime>
#include <QDir>

namespace ZOLT::Win10::Helpers::AppHelpers {

using Core::Helpers::Json;
using Core::Models::POSOrder;
using Core::Services::HttpClient;

bool IsInternetAvailableAsync()
{
    if (!NetworkInformation::IsNetworkAvailable())
        return false;
    try {
        HttpClient client;
        client.get(NetworkInformation::ProbeAddress().toString());
        return true;
    } catch (...) {
        return false;
    }
}

QString StoreOfflineOrder(const std::shared_ptr<POSOrder>& order)
{
    const QByteArray json = Json::StringifyUtf8(order);
    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp = now.toString(QStringLiteral("yyyyMMddHHmmss"))
                          + QStringLiteral("%1").arg(now.time().msec() / 10, 2, 10, QLatin1Char('0'));
    const QDir folder(ApplicationData::localFolder());

    // Enough for any till; a folder that refuses them all is broken anyway.
    constexpr int MaxOrdersInOneHundredth = 1000;
    for (int n = 0; n < MaxOrdersInOneHundredth; ++n) {
        const QString name = n == 0 ? QStringLiteral("offlineorder_%1.json").arg(stamp)
                                    : QStringLiteral("offlineorder_%1_%2.json").arg(stamp).arg(n);
        const QString path = folder.filePath(name);
        if (AtomicFile::createNew(path, json))
            return path;
    }
    throw FileError(QStringLiteral("No free name for an offline order in %1.").arg(QDir::toNativeSeparators(folder.path())));
}

} // namespace ZOLT::Win10::Helpers::AppHelpers
