#pragma once
// What lets the till keep selling while the network is down: the probe that
// tells whether it is online, and the store of orders completed offline,
// which are sent once it is online again.
//
// AppHelpers is a namespace so that its other helpers (the spreadsheet
// export) can live in headers of their own.

#include "models/POSOrder.h"
#include "utilities/CartSale.h"

#include <QString>
#include <QStringList>

#include <functional>

#include <memory>

namespace ZOLT::Win10::Helpers::AppHelpers {

// Offline orders are files "offlineorder_<yyyyMMddHHmmssff>_<key>.json"
// (local time, to the hundredth of a second; key: the order's
// IdempotencyKey) at the top of the local folder, each holding one order's
// JSON in UTF-8, exactly as the web route sends it. Files of older tills
// without a key in their name are read too, and get a key before they go.
inline const QString OfflineOrderPattern = QStringLiteral("offlineorder_*.json");
// An order being sent is renamed to this prefix + its name first, so that a
// sent order whose file cannot be removed is never taken for a waiting one.
inline const QString SendingPrefix = QStringLiteral("sending_");
// Orders the till will not send by itself: unreadable files, orders that
// may already be stored, and orders the back office refused outright (a 4xx
// status but a time-out, conflict, too early or too many requests); the
// cashier hears of each once.
inline const QString RejectedOrdersFolder = QStringLiteral("rejectedorders");

// An offline order whose sale had a checkout with a lost answer keeps that
// attempt beside it, as "lostcheckout_<key>.json" (the order's key), so that
// the order is not sent before the order summary was asked whether the
// attempt arrived. The order's own file stays as it always was.
inline const QString LostCheckoutPrefix = QStringLiteral("lostcheckout_");

// Whether the internet can be reached: false at once when the system has no
// network connection; otherwise a GET of a public page (redirects followed)
// decides, true only for a 2xx answer. Every failure is false. Holds the
// calling thread until the answer is in (user input waits, repaints go on);
// nothing is remembered between calls.
bool IsInternetAvailableAsync();

// Stores order as a new offline order file and returns its path. The order
// gets its IdempotencyKey here when it has none yet. The file appears whole
// or not at all, and never replaces another. earlier, when given, is a
// checkout of the same sale (same key) whose answer was lost: it is written
// first, so that the order never waits without it. File failures are
// FileError, JSON failures JsonError.
QString StoreOfflineOrder(const std::shared_ptr<Core::Models::POSOrder>& order,
                          const UncertainAttempt* earlier = nullptr);

// What one sending of stored orders did.
struct OfflineSubmission
{
    int sent = 0;
    int waiting = 0;  // still stored, for the next time
    int alreadyStored = 0;  // found stored by a lost checkout of their sale, not sent
    QStringList notices;  // for the cashier: orders set aside, a folder that cannot be written
};

// Sends every stored offline order through APIService::SubmitOrder (on the
// route UseAPI names now) with its key, in the order the folder lists them:
// each file is renamed to SendingPrefix + its name before it goes and
// removed once its order is in. An order refused for now goes back under its name for
// the next time. A file that cannot be read, an order that may have been
// stored although its answer was lost on the database route (which has no
// key), and an order the back office refused outright (a client error) are
// moved to RejectedOrdersFolder, each with its reason in the notices. A folder
// where no file can be renamed sends nothing (it could not record what was
// sent). A file left as sent by an earlier run is sent again with its key on
// the web route and set aside on the database route. An order kept with a
// lost checkout of its sale is first looked for in the order summary (unless
// both went on the web route, whose key covers it): found, its file goes and
// nothing is sent; several matches or no answer, it is set aside; not found,
// it is sent. Every order sent or found is remembered as this till's own
// (CartSale), so that a later look-up never takes it for another sale.
// progress, when given,
// hears (done, total) after each file. Only a local folder that cannot be
// listed is an error (FileError).
OfflineSubmission SubmitOfflineOrders(const std::function<void(int done, int total)>& progress = {});

}  // namespace ZOLT::Win10::Helpers::AppHelpers
