/*
 * Keeps the till's current sale on disk so that a retried checkout of the same cart reuses one
 * idempotency key. It also keeps a checkout whose answer was lost, and the ids of orders recently
 * taken as this till's own. current() reads the record once; keyFor, setUncertain, end and
 * rememberOrder each change memory first and then save, which trims old known orders and rewrites
 * the file atomically, or removes it when nothing is left. FindStoredOrder asks the order summary
 * whether a lost attempt was stored, skipping the known orders.
 */
#include "utilities/CartSale.h"

#include "utilities/ApplicationData.h"
#include "utilities/AtomicFile.h"

#include "platform/Messages.h"

#include "conversion/Json.h"
#include "services/APIService.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <map>

namespace ZOLT::Win10::Helpers {

using Core::Helpers::Json;
using Core::Models::Decimal;
using Core::Models::OrdSumDetail;
using Core::Models::POSOrder;
using Core::Services::APIService;

namespace {

// These names are the JSON keys of both the sale record and a lost checkout's record; a file
// written under other names reads back as empty values.
const QString KeyName = QStringLiteral("Key");
const QString LinesName = QStringLiteral("Lines");
const QString UncertainName = QStringLiteral("Uncertain");
const QString AtName = QStringLiteral("At");
const QString WebName = QStringLiteral("Web");
const QString OrderName = QStringLiteral("Order");
const QString KnownName = QStringLiteral("Known");
const QString IdName = QStringLiteral("Id");

// Room for the till's and the server's clocks to disagree, and for a server
// that dates the order when it has finished storing it.
constexpr qint64 ClockMarginSeconds = 15 * 60;

QString Path()
{
    return ApplicationData::localFile(CartSale::FileName);
}

// Text that does not parse gives an invalid QDateTime: UncertainAttemptFromJson rejects it, and
// save drops a known order dated so.
QDateTime ParseUtc(const QString& text)
{
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    return at.isValid() ? at.toUTC() : QDateTime();
}

// A wall-clock reading without its zone, as the database keeps order dates.
QDateTime Wall(const QDate& date, const QTime& time)
{
    // The date and time are labelled UTC without being converted, so readings from different zones
    // compare by face value: 14:00 local in UTC+2 becomes 14:00 UTC.
    return QDateTime(date, time, Qt::UTC);
}

QDateTime WallOf(const QDateTime& at)
{
    return Wall(at.date(), at.time());
}

// Worked: stored 12.345 against sent 12.34 differ by 0.005, which is below 0.005 + 1e-9, so they
// match; 12.35 against 12.34 differ by 0.01 and do not.
bool SameCents(const Decimal& stored, double sent)
{
    // However the back end rounds the float it was given to its money column,
    // the two stay within half a cent.
    return std::abs(stored.toDouble() - sent) < 0.005 + 1e-9;
}

}  // namespace

QJsonObject ToJson(const UncertainAttempt& attempt)
{
    QJsonObject json;
    json.insert(AtName, attempt.at.toUTC().toString(Qt::ISODateWithMs));
    json.insert(WebName, attempt.web);
    json.insert(LinesName, attempt.cart);
    // An attempt without an order is stored with an empty key.
    json.insert(KeyName, attempt.order ? attempt.order->IdempotencyKey() : QString());
    // The order exactly in its JSON form, as it went.
    json.insert(OrderName, Json::Stringify(attempt.order));
    return json;
}

// Nullopt when the order is missing, cannot be parsed (the exception is logged) or At is not a
// valid date. The key is set from Key after parsing, so Key, not the key inside the order's JSON,
// wins; a missing Key gives an empty key.
std::optional<UncertainAttempt> UncertainAttemptFromJson(const QJsonObject& json)
{
    try {
        UncertainAttempt attempt;
        attempt.at = ParseUtc(json.value(AtName).toString());
        attempt.web = json.value(WebName).toBool();
        attempt.cart = json.value(LinesName).toString();
        attempt.order = Json::ToObject<std::shared_ptr<POSOrder>>(json.value(OrderName).toString());
        if (!attempt.order || !attempt.at.isValid())
            return std::nullopt;
        attempt.order->SetIdempotencyKey(json.value(KeyName).toString());
        return attempt;
    } catch (const std::exception& e) {
        qWarning("A lost checkout's record cannot be read: %s", e.what());
        return std::nullopt;
    }
}

CartSale& CartSale::current()
{
    // Built on the first call and never freed, so load reads the file only once per run.
    static CartSale* sale = [] {
        auto* s = new CartSale;
        s->load();
        return s;
    }();
    return *sale;
}

QString CartSale::LinesOf(const POSOrder& order)
{
    QStringList lines;
    if (order.OrderItems()) {
        for (const auto& item : *order.OrderItems())
            lines << QStringLiteral("%1x%2@%3").arg(item->Id()).arg(item->Qty()).arg(item->Price(), 0, 'g', 17);
    }
    return lines.join(QLatin1Char(';'));
}

QString CartSale::keyFor(const QString& lines)
{
    // An unchanged cart keeps its key, so a retry after a lost answer goes with the same key; any
    // change of lines starts a new key, saved at once so a restart keeps it.
    if (m_key.isEmpty() || lines != m_lines) {
        m_key = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_lines = lines;
        save();
    }
    return m_key;
}

void CartSale::setUncertain(UncertainAttempt attempt)
{
    m_uncertain = std::move(attempt);
    save();
}

void CartSale::end(int orderId)
{
    m_key.clear();
    m_lines.clear();
    m_uncertain.reset();
    // An id of zero or less only ends the sale; a positive one is remembered with the time it
    // ended.
    if (orderId > 0)
        m_known.append({orderId, QDateTime::currentDateTimeUtc()});
    save();
}

QSet<int> CartSale::knownOrders() const
{
    QSet<int> ids;
    for (const auto& [id, at] : m_known)
        ids.insert(id);
    return ids;
}

void CartSale::rememberOrder(int orderId)
{
    if (orderId <= 0)
        return;
    m_known.append({orderId, QDateTime::currentDateTimeUtc()});
    save();
}

// Resets every field before reading the file again, so nothing of the old state survives.
void CartSale::reloadForTesting()
{
    *this = CartSale();
    load();
}

void CartSale::load()
{
    QFile file(Path());
    // A missing or unreadable file leaves the sale empty; JSON that does not parse also gives an
    // empty object, hence empty fields.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    m_key = root.value(KeyName).toString();
    m_lines = root.value(LinesName).toString();
    const QJsonObject uncertain = root.value(UncertainName).toObject();
    if (!uncertain.isEmpty()) {
        m_uncertain = UncertainAttemptFromJson(uncertain);
        if (!m_uncertain)
            qWarning("The lost checkout recorded in %s cannot be read; it is not looked for.", qPrintable(Path()));
    }
    for (const QJsonValue& known : root.value(KnownName).toArray()) {
        const QJsonObject entry = known.toObject();
        // An entry without an Id is kept as 0; one with an unreadable date goes at the next save.
        m_known.append({entry.value(IdName).toInt(), ParseUtc(entry.value(AtName).toString())});
    }
}

void CartSale::save()
{
    // Every save forgets known orders that are undated or older than KnownOrderHours hours.
    const QDateTime forgetBefore = QDateTime::currentDateTimeUtc().addSecs(-3600LL * KnownOrderHours);
    m_known.removeIf([&](const auto& entry) { return !entry.second.isValid() || entry.second < forgetBefore; });

    QJsonObject root;
    // Key and lines are written only together, and only while a sale has a key.
    if (!m_key.isEmpty()) {
        root.insert(KeyName, m_key);
        root.insert(LinesName, m_lines);
    }
    if (m_uncertain)
        root.insert(UncertainName, ToJson(*m_uncertain));
    QJsonArray known;
    for (const auto& [id, at] : std::as_const(m_known))
        known.append(QJsonObject{{IdName, id}, {AtName, at.toString(Qt::ISODateWithMs)}});
    if (!known.isEmpty())
        root.insert(KnownName, known);

    try {
        // With nothing to keep, the file is removed rather than written as an empty object.
        if (root.isEmpty()) {
            if (QFile::exists(Path()) && !QFile::remove(Path()))
                throw FileError(QStringLiteral("%1 cannot be removed.").arg(Path()));
        } else {
            AtomicFile::replace(Path(), QJsonDocument(root).toJson(QJsonDocument::Compact));
        }
    } catch (const std::exception& e) {
        // The sale goes on; what is in memory still guards this run.
        qWarning("The sale record could not be saved: %s", e.what());
    }
}

StoredOrderSearch FindStoredOrder(const UncertainAttempt& attempt, const QDateTime& nowUtc, const QSet<int>& known)
{
    StoredOrderSearch search;
    // Without payment or items the attempt cannot be matched, so only the error is set and the
    // service is not asked.
    if (!attempt.order || !attempt.order->Payment() || !attempt.order->OrderItems()) {
        search.error = QStringLiteral("the earlier order is not known whole");
        return search;
    }
    const POSOrder& order = *attempt.order;

    // The database's order date is the server's wall clock: the till's local
    // time when the server keeps the shop's zone, UTC when it keeps UTC. A
    // datetime parameter holds 1753-01-01 to 9999-12-31 to 1/300 s: the
    // window, around today, stays well inside it.
    const QDateTime fromUtc = attempt.at.toUTC().addSecs(-ClockMarginSeconds);
    const QDateTime toUtc = nowUtc.toUTC().addSecs(ClockMarginSeconds);
    // The first window is in local wall time, the second in UTC wall time, and the query spans
    // both. Worked: attempt at 10:00Z, now 10:05Z, zone UTC+2 gives 11:45 to 12:20 and 09:45 to
    // 10:20; the query asks for 09:45 to 12:20.
    const QList<std::pair<QDateTime, QDateTime>> windows{{WallOf(fromUtc.toLocalTime()), WallOf(toUtc.toLocalTime())},
                                                         {WallOf(fromUtc), WallOf(toUtc)}};
    const QDateTime from = std::min(windows[0].first, windows[1].first);
    const QDateTime to = std::max(windows[0].second, windows[1].second);

    Core::Models::RecordList<OrdSumDetail> lines;
    try {
        lines = APIService::GetOrderSummaryData(from, to);
    } catch (const std::exception& e) {
        search.outcome = StoredOrderSearch::Outcome::Failed;
        search.error = Platform::MessageOf(e);
        return search;
    }

    // Counts of (product, quantity) pairs, so lines match in any order and a repeated line must be
    // repeated as often.
    std::map<std::pair<int, int>, int> wanted;  // (product, quantity) -> lines
    for (const auto& item : *order.OrderItems())
        ++wanted[{item->Id(), item->Qty()}];

    // QMap groups the lines by order in ascending id order, which is the order of orderIds.
    QMap<int, QList<std::shared_ptr<OrdSumDetail>>> byOrder;
    for (const auto& line : lines)
        byOrder[line->OrderId()].append(line);

    const auto& pay = *order.Payment();
    for (auto it = byOrder.cbegin(); it != byOrder.cend(); ++it) {
        // Orders this till has already taken as its own are never matches, so a second sale of the
        // same cart is not taken for the first.
        if (known.contains(it.key()))
            continue;
        // Date and payment are read from the first line of each order's group.
        const auto& first = *it.value().first();
        const QDateTime dated = WallOf(first.Orderdate());
        const bool inWindow = std::any_of(windows.begin(), windows.end(), [&](const auto& window) {
            return dated >= window.first && dated <= window.second;
        });
        if (!inWindow)
            continue;
        std::map<std::pair<int, int>, int> got;
        for (const auto& line : it.value())
            ++got[{line->ProductId(), line->Quantity()}];
        if (got != wanted)
            continue;
        if (!SameCents(first.PaymentTotal(), pay.Total()) || !SameCents(first.Cash(), pay.Cash())
            || !SameCents(first.Change(), pay.Change()) || !SameCents(first.OnCard(), pay.OnCard()))
            continue;
        // Card flags must match exactly; amounts only within half a cent.
        if (first.Visa() != pay.Visa() || first.MasterCard() != pay.MasterCard() || first.Amex() != pay.Amex()
            || first.Discover() != pay.Discover() || first.Debit() != pay.Debit() || first.Other() != pay.Other())
            continue;
        search.orderIds.append(it.key());
    }
    // One match is Found; two or more are Several, left to the caller.
    search.outcome = search.orderIds.isEmpty() ? StoredOrderSearch::Outcome::NotFound
        : search.orderIds.size() == 1          ? StoredOrderSearch::Outcome::Found
                                               : StoredOrderSearch::Outcome::Several;
    return search;
}

}  // namespace ZOLT::Win10::Helpers
