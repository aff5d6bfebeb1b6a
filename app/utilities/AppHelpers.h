#pragma once
// What lets the till keep selling while the network is down: the probe that
// tells whether it is online, and the store of orders completed offline,
// which are sent once it is online again.
//
// AppHelpers is a namespace so that its other helpers (the spreadsheet
// export) can live in headers of their own.

#include "models/POSOrder.h"

#include <QString>

#include <memory>

namespace ZOLT::Win10::Helpers::AppHelpers {

// Offline orders are files "offlineorder_<yyyyMMddHHmmssff>.json" (local time,
// to the hundredth of a second) at the top of the local folder, each holding
// one order's JSON in UTF-8.
inline const QString OfflineOrderPattern = QStringLiteral("offlineorder_*.json");

// Whether the internet can be reached: false at once when the system has no
// network connection; otherwise a GET of a public page (redirects followed)
// decides, true only for a 2xx answer. Every failure is false. Holds the
// calling thread until the answer is in (user input waits, repaints go on);
// nothing is remembered between calls.
bool IsInternetAvailableAsync();

// Stores order as a new offline order file and returns its path. The file
// appears whole or not at all, and never replaces another: a second order in
// the same hundredth of a second gets "_1" (then "_2", ...) after the time.
// File failures are FileError, JSON failures JsonError.
QString StoreOfflineOrder(const std::shared_ptr<Core::Models::POSOrder>& order);

// Sends every stored offline order through APIService::SubmitOrder (on the
// route UseAPI names now), in the order the folder lists them, and removes
// each file once its order is in. A file that cannot be read, holds no valid
// order or is refused stays for the next time; the others still go. Only a
// local folder that cannot be listed is an error (FileError).
void SubmitOfflineOrders();

} // namespace ZOLT::Win10::Helpers::AppHelpers
