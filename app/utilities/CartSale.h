#pragma once
// One sale, one order. The sale of the cart gets one key when it is first
// checked out, and keeps it for every later checkout of the same cart until
// the order is confirmed, the sale is stored offline or the cart is cleared;
// a cart whose lines changed is another sale, with a new key. A checkout
// whose answer was lost is remembered with the time, the order as sent and
// the route, so that the next checkout can find out whether it arrived
// before sending again. All of it lives in "cartsale.json" beside the cart
// (written whole through AtomicFile), so a crash between two checkouts
// forgets nothing.
//
// The web route sends the key with every attempt and the back office answers
// a repeated key with the first order. The procedure of the database route
// has no key: there FindStoredOrder looks for the lost attempt in the order
// summary. UI thread only.

#include "models/POSOrder.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace ZOLT::Win10::Helpers {

// A checkout of the cart whose answer was lost: it may have been stored.
struct UncertainAttempt
{
    QDateTime at;  // UTC, when it was sent
    bool web = false;  // sent on the web route, with the sale's key
    QString cart;  // the lines it was made of (CartSale::LinesOf)
    std::shared_ptr<Core::Models::POSOrder> order;  // as sent, its key included
};

// An attempt as it is kept on disk (in "cartsale.json", and beside an offline
// order of the same sale), and read back: none when incomplete or unreadable.
QJsonObject ToJson(const UncertainAttempt& attempt);
std::optional<UncertainAttempt> UncertainAttemptFromJson(const QJsonObject& json);

class CartSale
{
public:
    static inline const QString FileName = QStringLiteral("cartsale.json");
    // How long a confirmed order is remembered as this till's own, so that a
    // later sale of the same lines and payment is not taken for it.
    static constexpr int KnownOrderHours = 24;

    // The till's one record, read from the file on first use.
    static CartSale& current();

    // What a cart is made of, line by line: product, quantity, unit price.
    static QString LinesOf(const Core::Models::POSOrder& order);

    // The key of the sale whose order has these lines: the same key while the
    // lines stay the same, a new one once they changed.
    QString keyFor(const QString& lines);

    const std::optional<UncertainAttempt>& uncertain() const { return m_uncertain; }
    void setUncertain(UncertainAttempt attempt);

    // The sale is over: its order was confirmed (orderId > 0) or stored
    // offline, or the cart was cleared. The key and any lost attempt go.
    void end(int orderId = 0);

    // Orders this till knows as its own sales, of the last KnownOrderHours.
    QSet<int> knownOrders() const;
    // An order of this till confirmed outside the cart's sale (a stored
    // offline order sent, or found already stored).
    void rememberOrder(int orderId);

    // Forgets what is in memory and reads the file again, as a new start does.
    void reloadForTesting();

private:
    CartSale() = default;
    void load();
    void save();

    QString m_key;
    QString m_lines;
    std::optional<UncertainAttempt> m_uncertain;
    QList<std::pair<int, QDateTime>> m_known;  // order id, UTC time confirmed
};

// What the order summary says about a lost attempt.
struct StoredOrderSearch
{
    enum class Outcome {
        NotFound,  // no order with its lines and payment in the time window
        Found,  // exactly one: orderIds.first()
        Several,  // more than one could be it: orderIds
        Failed,  // the order summary could not be read: error
    };
    Outcome outcome = Outcome::Failed;
    QList<int> orderIds;
    QString error;
};

// Looks in the order summary (database only) for an order that is the lost
// attempt: the same products in the same quantities, the same payment to the
// cent (total, cash, change, on card, every card flag), dated between a
// margin before the attempt and a margin after now. The database dates an
// order by its own clock, without a zone; the window is taken both in the
// till's local time and in UTC, so a server kept on either is covered.
// Orders in known are this till's confirmed sales and never match.
StoredOrderSearch FindStoredOrder(const UncertainAttempt& attempt, const QDateTime& nowUtc, const QSet<int>& known);

}  // namespace ZOLT::Win10::Helpers
