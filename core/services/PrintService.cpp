/*
 * Turns a print order into JSON and posts it, with a client made for this one call, to the
 * PrintUrl setting followed by "/PrintOrder". A resolve beforehand rejects a bad address, so
 * nothing is sent.
 */
#include "services/PrintService.h"

#include "conversion/Json.h"
#include "services/Http/HttpClient.h"
#include "services/LocalSettingsView.h"

namespace ZOLT::Win10::Core::Services {

void PrintService::RemotePrintOrder(const std::shared_ptr<Models::POSPrintOrder>& printOrder)
{
    HttpClient client;
    client.setHeader("Content-Type", "application/json");

    const QString body = Helpers::Json::Stringify(printOrder);

    const auto settings = LocalSettingsView::Current();
    // With no view or no key the address is empty, and the relative "/PrintOrder" then fails to
    // resolve.
    const QString printUrl = settings ? settings->Text(QStringLiteral("PrintUrl")).value_or(QString()) : QString();
    // Formed as it stands: a setting that ends in a slash gives "//PrintOrder".
    const QString address = printUrl + QStringLiteral("/PrintOrder");
    try {
        client.resolve(address);
    } catch (const HttpError&) {
        throw HttpError(HttpError::Kind::InvalidAddress, QStringLiteral("Print API URL is not set or not valid"));
    }

    client.post(address, body);
}

}  // namespace ZOLT::Win10::Core::Services
