/*
 * Keeps orders that could not reach the back office as JSON files in the local folder and sends
 * them later. StoreOfflineOrder names each file by a time stamp and the order's idempotency key,
 * and can keep beside it a record of an earlier checkout whose answer was lost.
 * SubmitOfflineOrders first retries files an interrupted run left under the sending prefix, then
 * the waiting ones, handing each to Sender. Sender renames a waiting file to the sending prefix
 * before submitting so a crash mid-send can be recognised, then removes it on success, puts it
 * back on a passing failure, or moves it to the rejected folder with a notice. A lost-checkout
 * record is checked against the order summary before its order may be sent again.
 */
#include "utilities/AppHelpers.h"

#include "utilities/ApplicationData.h"
#include "utilities/AtomicFile.h"
#include "utilities/NetworkInformation.h"

#include "platform/Messages.h"

#include "conversion/Json.h"
#include "services/APIService.h"
#include "services/Http/HttpClient.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <exception>
#include <optional>

namespace ZOLT::Win10::Helpers::AppHelpers {

using Core::Helpers::Json;
using Core::Models::POSOrder;
using Core::Services::APIService;
using Core::Services::HttpClient;
using Helpers::CartSale;
using Helpers::StoredOrderSearch;

// True only when the platform reports a network and a GET of the probe address finishes within the
// probe timeout; any exception counts as no connection.
bool IsInternetAvailableAsync()
{
    if (!NetworkInformation::IsNetworkAvailable())
        return false;
    try {
        HttpClient client;
        client.setTimeout(NetworkInformation::ProbeTimeout());
        client.get(NetworkInformation::ProbeAddress().toString());
        return true;
    } catch (...) {
        return false;
    }
}

namespace {

// The key an offline order file carries in its name, if any.
QString KeyInName(const QString& name)
{
    // Lower-case hex only, the form NewKey produces; the key must sit right before ".json", so
    // "offlineorder_<stamp>_<key>.json" and "offlineorder_<stamp>_<n>_<key>.json" both yield it.
    static const QRegularExpression key(
        QStringLiteral("_([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})\\.json$"));
    const QRegularExpressionMatch match = key.match(name);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString NewKey()
{
    // Without braces, so the key matches KeyInName's pattern when put in a file name.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Throws FileError for an unreadable file or JSON that yields no order; send turns either into a
// set-aside file.
std::shared_ptr<POSOrder> ReadOrder(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("it cannot be read: %1").arg(file.errorString()));
    const auto order = Json::ToObjectUtf8<std::shared_ptr<POSOrder>>(file.readAll());
    if (!order)
        throw FileError(QStringLiteral("it holds no order"));
    return order;
}

// A refusal of the order itself (400 bad request, 422, ...): sending it again
// gets the same answer. A time-out, a conflict, "too early" and "too many
// requests" are passing states of the back office, not a verdict on the order.
bool RefusedForGood(const std::exception& error)
{
    // Only HTTP status errors can be final: 404 or 422 are, 408, 409, 425 and 429 are not, and any
    // 5xx or transport failure is not.
    const auto* http = dynamic_cast<const Core::Services::HttpError*>(&error);
    if (!http || http->kind() != Core::Services::HttpError::Kind::Status)
        return false;
    const int status = http->status();
    return status >= 400 && status < 500 && status != 408 && status != 409 && status != 425 && status != 429;
}

QString LostCheckoutName(const QString& key)
{
    return LostCheckoutPrefix + key + QStringLiteral(".json");
}

// The lost checkout kept with the order of this key, if any.
std::optional<UncertainAttempt> ReadLostCheckout(const QDir& folder, const QString& key)
{
    // A file without a key in its name cannot have a record.
    if (key.isEmpty())
        return std::nullopt;
    QFile file(folder.filePath(LostCheckoutName(key)));
    // No record file means no lost checkout.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Unparsable JSON gives an empty object, which UncertainAttemptFromJson is left to reject.
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    if (auto attempt = UncertainAttemptFromJson(json))
        return attempt;
    // Kept for a reason, and unreadable: the order must not go unchecked.
    UncertainAttempt unknown;
    // A default attempt carries no order, so settleLostCheckout cannot search and sets the order
    // aside.
    return unknown;
}

// Uses the C library rename so a failure leaves errno for the caller's message; true only when it
// returns 0.
bool Rename(const QDir& folder, const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(folder.filePath(from)).constData(),
                    QFile::encodeName(folder.filePath(to)).constData())
        == 0;
}

class Sender
{
public:
    // The folder is copied; all names below are relative to it.
    explicit Sender(const QDir& folder) : m_folder(folder) {}

    // Sends one file named name (waiting, or left as sending by an earlier run).
    void send(const QString& name, bool leftSending)
    {
        // Files left by an earlier run carry SendingPrefix; the name without it is the waiting
        // name used in messages and for the key.
        const QString pendingName = leftSending ? name.mid(SendingPrefix.size()) : name;
        std::shared_ptr<POSOrder> order;
        try {
            // An unreadable file is set aside under the name it has now.
            order = ReadOrder(m_folder.filePath(name));
        } catch (const std::exception& e) {
            setAside(
                name,
                QStringLiteral("The stored order %1 could not be read (%2).").arg(pendingName, Platform::MessageOf(e)));
            return;
        }

        // Empty when the name holds no key.
        QString key = KeyInName(pendingName);
        const std::optional<UncertainAttempt> lost = ReadLostCheckout(m_folder, key);
        // The web route's key covers a lost checkout only when that went with it too.
        if (lost && !(lost->web && APIService::UseAPI) && !settleLostCheckout(name, pendingName, key, *lost))
            return;
        // Without a key, or off the API route, nothing would let the back office recognise a
        // second copy.
        if (leftSending && (key.isEmpty() || !APIService::UseAPI)) {
            // Sent before, answer unknown, and no key that would let the back
            // end know it again.
            setAside(name,
                     QStringLiteral("The stored order %1 was sent before without an answer; it may have been "
                                    "stored: check the order summary.")
                         .arg(pendingName));
            return;
        }
        // A name without a key gets a new one before ".json": "offlineorder_S.json" becomes
        // "offlineorder_S_<key>.json"; the assignment inside gives the order the same key.
        const QString keyedName = key.isEmpty()
            ? pendingName.chopped(5) + QLatin1Char('_') + (key = NewKey()) + QStringLiteral(".json")
            : pendingName;
        order->SetIdempotencyKey(key);

        // For a file left sending with a key this equals name, so no rename is needed.
        const QString sendingName = SendingPrefix + keyedName;
        // Renamed before submitting, so a crash during the send leaves a file the next run
        // recognises as sent without answer.
        if (!leftSending && !Rename(m_folder, name, sendingName)) {
            // Without the rename a sent order could not be told from a waiting one.
            ++result.waiting;
            if (m_unwritable.isEmpty())
                m_unwritable = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }

        int orderId = 0;
        try {
            // Returns the back office's order id on success.
            orderId = APIService::SubmitOrder(order);
        } catch (const std::exception& e) {
            // Off the API route an order that may have arrived has no key to protect it, so it is
            // set aside rather than resent.
            if (!APIService::UseAPI && APIService::MayHaveTakenEffect(e)) {
                setAside(sendingName,
                         QStringLiteral("The stored order %1 may have been stored although no answer came "
                                        "(%2): check the order summary.")
                             .arg(pendingName, Platform::MessageOf(e)));
                return;
            }
            if (RefusedForGood(e)) {
                setAside(sendingName,
                         QStringLiteral("The stored order %1 was refused by the back office (%2); it is "
                                        "not sent again by itself.")
                             .arg(pendingName, Platform::MessageOf(e)));
                return;
            }
            // Refused for now, or lost on the web route, where its key makes a second
            // arrival harmless: it waits for the next time.
            qWarning("Offline order %s was not sent: %s", qPrintable(pendingName), e.what());
            ++result.waiting;
            if (!Rename(m_folder, sendingName, keyedName))
                qWarning("Offline order %s could not be put back under its name: %s", qPrintable(sendingName),
                         std::strerror(errno));
            return;
        }
        ++result.sent;
        // Remembered so a later lost-checkout search can tell this order from others.
        CartSale::current().rememberOrder(orderId);
        // The record is no longer needed once the order is known to be stored.
        forgetLostCheckout(key);
        if (!m_folder.remove(sendingName))
            qWarning("Offline order %s was sent but its file could not be removed; it is not sent again.",
                     qPrintable(sendingName));
    }

    // Adds one notice for files that could not be renamed, naming the folder and the first system
    // reason.
    QStringList notices() const
    {
        QStringList all = m_notices;
        if (!m_unwritable.isEmpty())
            all << QStringLiteral("%1 stored orders could not be sent: the folder %2 cannot be written (%3).")
                       .arg(result.waiting)
                       .arg(Native(m_folder.path()), m_unwritable);
        return all;
    }

    // Counts filled by send; SubmitOfflineOrders copies in the notices at the end.
    OfflineSubmission result;

private:
    // Asks the order summary whether the lost checkout of this order's sale
    // arrived. True when the order is to be sent; otherwise it is settled:
    // found (its file goes, nothing is sent) or set aside for the cashier.
    bool settleLostCheckout(const QString& name, const QString& pendingName, const QString& key,
                            const UncertainAttempt& lost)
    {
        Helpers::StoredOrderSearch search;
        // Without the earlier order there is nothing to search for, and only the error text is
        // set.
        if (lost.order)
            search = FindStoredOrder(lost, QDateTime::currentDateTimeUtc(), CartSale::current().knownOrders());
        else
            search.error = QStringLiteral("its record %1 cannot be read").arg(LostCheckoutName(key));
        // " at <local short time>" of the earlier attempt, or empty, appended to the messages
        // below.
        const QString earlier = lost.order
            ? QStringLiteral(" at %1").arg(QLocale().toString(lost.at.toLocalTime(), QLocale::ShortFormat))
            : QString();
        switch (search.outcome) {
        case StoredOrderSearch::Outcome::NotFound:
            // The earlier checkout did not arrive: the order is sent, and its record stays until
            // the send succeeds.
            return true;
        case StoredOrderSearch::Outcome::Found: {
            // Found means one match, so its id is taken.
            const int orderId = search.orderIds.first();
            ++result.alreadyStored;
            // The waiting file goes and nothing is sent; the record goes only with it.
            if (m_folder.remove(name)) {
                CartSale::current().rememberOrder(orderId);
                forgetLostCheckout(key);
            } else {
                // Kept with its record, so the next time finds it stored again.
                qWarning("Offline order %s is already stored as order %d, but its file could not be removed.",
                         qPrintable(name), orderId);
            }
            m_notices << QStringLiteral("The stored order %1 was already stored as order %2 by its earlier "
                                        "checkout%3, whose answer was lost; it was not sent again.")
                             .arg(pendingName)
                             .arg(orderId)
                             .arg(earlier);
            return false;
        }
        // More than one candidate: the cashier must decide, so the file is set aside with every id
        // listed.
        case StoredOrderSearch::Outcome::Several: {
            QStringList ids;
            for (int id : search.orderIds)
                ids << QString::number(id);
            setAside(name,
                     QStringLiteral("The stored order %1 may already be stored by its earlier checkout%2, "
                                    "whose answer was lost: the order summary shows orders %3 with its "
                                    "lines and payment. It is not sent by itself: check the order summary.")
                         .arg(pendingName, earlier, ids.join(QStringLiteral(", "))));
            break;
        }
        // The summary could not be read, so it is unknown whether the order arrived; the file is
        // set aside.
        case StoredOrderSearch::Outcome::Failed:
            setAside(name,
                     QStringLiteral("The stored order %1 may already be stored by its earlier checkout%2, "
                                    "whose answer was lost, and the order summary could not be read (%3). "
                                    "It is not sent by itself: check the order summary.")
                         .arg(pendingName, earlier, search.error));
            break;
        }
        // After Several or Failed the record is dropped; the set-aside file and its notice carry
        // the question on.
        forgetLostCheckout(key);
        return false;
    }

    void forgetLostCheckout(const QString& key)
    {
        // Files without a key never had a record.
        if (key.isEmpty())
            return;
        const QString record = LostCheckoutName(key);
        // A missing record is not a failure; only a failed removal is logged.
        if (m_folder.exists(record) && !m_folder.remove(record))
            qWarning("The record %s could not be removed.", qPrintable(record));
    }

    void setAside(const QString& name, const QString& why)
    {
        // The rejected folder is a subfolder of the offline order folder.
        const QString rejected = m_folder.filePath(RejectedOrdersFolder);
        QString where = Native(QDir(rejected).filePath(name));
        // The move is skipped when the folder cannot be made, a file of that name is already there
        // (it is not overwritten) or the rename fails; the file then stays where it is and the
        // notice names that place.
        if (!QDir().mkpath(rejected) || QFileInfo::exists(where)
            || !Rename(m_folder, name, QDir(RejectedOrdersFolder).filePath(name))) {
            where = Native(m_folder.filePath(name));
            qWarning("Offline order %s could not be moved to %s.", qPrintable(name), qPrintable(Native(rejected)));
        }
        qWarning("%s", qPrintable(why));
        // The notice tells the cashier where the file now is.
        m_notices << why + QStringLiteral(" It is kept as %1.").arg(where);
    }

    // The local folder the orders are read from and renamed within.
    QDir m_folder;
    QStringList m_notices;
    // The system text of the first failed rename, or empty.
    QString m_unwritable;
};

}  // namespace

QString StoreOfflineOrder(const std::shared_ptr<POSOrder>& order, const UncertainAttempt* earlier)
{
    // The key is set before the order is turned to JSON, so the stored file carries it.
    if (order && order->IdempotencyKey().isEmpty())
        order->SetIdempotencyKey(NewKey());
    const QByteArray json = Json::StringifyUtf8(order);
    // Without an order a fresh key still gives the file a unique name.
    const QString key = order ? order->IdempotencyKey() : NewKey();
    const QDateTime now = QDateTime::currentDateTime();
    // Time to the hundredth of a second: 457 ms adds "45" after the seconds.
    const QString stamp = now.toString(QStringLiteral("yyyyMMddHHmmss"))
        + QStringLiteral("%1").arg(now.time().msec() / 10, 2, 10, QLatin1Char('0'));
    const QDir folder(ApplicationData::localFolder());
    if (earlier) {
        // The record is written before the order file and replaces any earlier record for the same
        // key.
        AtomicFile::replace(folder.filePath(LostCheckoutName(key)),
                            QJsonDocument(ToJson(*earlier)).toJson(QJsonDocument::Compact));
    }

    // The key makes the name unique; a clash means the same order twice.
    constexpr int MaxOrdersInOneHundredth = 1000;
    // createNew refuses an existing file, so a name is never reused; from the second try a counter
    // goes before the key, so KeyInName still finds it.
    for (int n = 0; n < MaxOrdersInOneHundredth; ++n) {
        const QString name = n == 0 ? QStringLiteral("offlineorder_%1_%2.json").arg(stamp, key)
                                    : QStringLiteral("offlineorder_%1_%2_%3.json").arg(stamp).arg(n).arg(key);
        const QString path = folder.filePath(name);
        if (AtomicFile::createNew(path, json))
            return path;
    }
    // Reached only after 1000 names in a row were taken.
    throw FileError(
        QStringLiteral("No free name for an offline order in %1.").arg(QDir::toNativeSeparators(folder.path())));
}

OfflineSubmission SubmitOfflineOrders(const std::function<void(int, int)>& progress)
{
    const QString local = ApplicationData::localFolder();
    const QFileInfo info(local);
    // The whole run fails when the folder cannot be listed, before any file is touched.
    if (!info.isDir() || !info.isReadable())
        throw FileError(QStringLiteral("The local folder %1 cannot be listed.").arg(QDir::toNativeSeparators(local)));

    const QDir folder(local);
    // Files left under the sending prefix are listed and handled first, since their earlier answer
    // is unknown.
    const QStringList left = folder.entryList({SendingPrefix + OfflineOrderPattern}, QDir::Files, QDir::Unsorted);
    const QStringList names = folder.entryList({OfflineOrderPattern}, QDir::Files, QDir::Unsorted);
    // The total for progress covers both lists.
    const int total = int(left.size() + names.size());
    Sender sender(folder);
    int done = 0;
    for (const QString& name : left) {
        sender.send(name, true);
        // Called after each file, with done counting from 1 up to total.
        if (progress)
            progress(++done, total);
    }
    for (const QString& name : names) {
        sender.send(name, false);
        if (progress)
            progress(++done, total);
    }
    // Notices are copied in last, so the folder notice counts every order left waiting.
    sender.result.notices = sender.notices();
    return sender.result;
}

}  // namespace ZOLT::Win10::Helpers::AppHelpers
