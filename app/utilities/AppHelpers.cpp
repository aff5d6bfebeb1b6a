#include "utilities/AppHelpers.h"

#include "utilities/ApplicationData.h"
#include "utilities/AtomicFile.h"
#include "utilities/NetworkInformation.h"

#include "conversion/Json.h"
#include "services/APIService.h"
#include "services/Http/HttpClient.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace ZOLT::Win10::Helpers::AppHelpers {

using Core::Helpers::Json;
using Core::Models::POSOrder;
using Core::Services::APIService;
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

namespace {

void submitOne(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("cannot be read: %1").arg(file.errorString()));
    const auto order = Json::ToObjectUtf8<std::shared_ptr<POSOrder>>(file.readAll());
    if (!order)
        throw FileError(QStringLiteral("holds no order"));
    APIService::SubmitOrder(order);
}

} // namespace

void SubmitOfflineOrders()
{
    const QString local = ApplicationData::localFolder();
    const QFileInfo info(local);
    if (!info.isDir() || !info.isReadable())
        throw FileError(QStringLiteral("The local folder %1 cannot be listed.").arg(QDir::toNativeSeparators(local)));

    const QDir folder(local);
    const QStringList names = folder.entryList({OfflineOrderPattern}, QDir::Files, QDir::Unsorted);
    for (const QString& name : names) {
        const QString path = folder.filePath(name);
        try {
            submitOne(path);
        } catch (const std::exception& e) {
            // The order waits in its file for the next submission.
            qWarning("Offline order %s was not sent: %s", qPrintable(name), e.what());
            continue;
        } catch (...) {
            qWarning("Offline order %s was not sent.", qPrintable(name));
            continue;
        }
        if (!QFile::remove(path))
            qWarning("Offline order %s was sent but its file could not be removed; it will be sent again.",
                     qPrintable(name));
    }
}

} // namespace ZOLT::Win10::Helpers::AppHelpers
