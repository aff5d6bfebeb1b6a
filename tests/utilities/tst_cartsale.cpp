// The sale of the cart: one key while its lines stay the same, a lost
// checkout remembered across a restart, and the look-up in the order summary
// that tells whether a lost checkout of the database route arrived. The
// order summary comes from the SQL Server stand-in, scripted; the till runs
// five hours behind UTC, so the server's clock can be the till's or UTC.

#include "utilities/ApplicationData.h"
#include "utilities/CartSale.h"

#include "services/SqlServerDataService.h"
#include "support/FakeSqlServer.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTest>

#include <cstdlib>
#include <ctime>

using namespace ZOLT::Win10::Helpers;
using ZOLT::Win10::Core::Models::POSOrder;
using ZOLT::Win10::Core::Models::POSOrderItems;
using ZOLT::Win10::Core::Models::POSPayment;
using ZOLT::Win10::Core::Models::RecordList;
using ZOLT::Win10::Core::Services::SqlServerDataService;
using ZoltTest::FakeColumn;
using ZoltTest::FakeSqlServer;

namespace {

// Two colas and a bread, 8.9954 paid with 20 in cash: change 11.00.
std::shared_ptr<POSOrder> Sale()
{
    // The payment total has four decimals while the scripted summary rows give 9.0000; lookUp
    // still expects them to count as the same sale, so the two need not match digit for digit.
    auto payment = std::make_shared<POSPayment>();
    payment->SetTotal(8.9954);
    payment->SetCash(20);
    payment->SetChange(11.0);
    // Builds one order line from product id, quantity and price; ids 7 and 12 with quantities 2
    // and 1 are the lines SummaryOrder has by default.
    auto line = [](int id, int qty, double price) {
        auto item = std::make_shared<POSOrderItems>();
        item->SetId(id);
        item->SetQty(qty);
        item->SetPrice(price);
        return item;
    };
    auto order = std::make_shared<POSOrder>();
    order->SetOrderSubTotal(9.0);
    order->SetTaxAmount(0.34);
    order->SetTaxRate(1.13);
    order->SetOrderDate(QDateTime::currentDateTime());
    order->SetPayment(payment);
    order->SetOrderItems(
        std::make_shared<RecordList<POSOrderItems>>(RecordList<POSOrderItems>{line(7, 2, 1.29), line(12, 1, 4.09)}));
    order->SetIdempotencyKey(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    return order;
}

// One stored order as the order summary gives it back, before Summary spreads it to one row per
// line; the defaults describe the same sale as Sale(), and each data row copies them and changes
// one field.
struct SummaryOrder
{
    int id;
    QDateTime dated;  // the server's wall clock
    QList<std::pair<int, int>> lines{{7, 2}, {12, 1}};  // product, quantity
    QString total = QStringLiteral("9.0000"), cash = QStringLiteral("20.0000"), change = QStringLiteral("11.0000"),
            onCard = QStringLiteral("0.0000");
    bool visa = false;
};
}  // namespace
// QList<SummaryOrder> is a QTest column type, so the type must be registered; the macro stands at
// global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(SummaryOrder)
namespace {

// Builds one result row per order line, with the order's fields repeated on each row, in the
// column order of OrderSummaryColumns(); line ids count up across all orders, so two orders of two
// lines each get 501 to 504.
QJsonObject Summary(const QList<SummaryOrder>& orders)
{
    const QList<FakeColumn> cols = ZoltTest::OrderSummaryColumns();
    QList<QJsonArray> rows;
    int lineId = 500;
    for (const SummaryOrder& o : orders) {
        for (const auto& [product, qty] : o.lines) {
            rows.append(QJsonArray{o.id,
                                   QStringLiteral("POS-%1").arg(o.id),
                                   o.dated.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")),
                                   ++lineId,
                                   product,
                                   QStringLiteral("Product %1").arg(product),
                                   QString(),
                                   QString(),
                                   QStringLiteral("1.0000"),
                                   qty,
                                   QStringLiteral("1.0000"),
                                   QStringLiteral("0.0000"),
                                   QStringLiteral("1.0000"),
                                   QStringLiteral("1.0000"),
                                   QStringLiteral("0.0000"),
                                   QStringLiteral("1.0000"),
                                   o.total,
                                   o.cash,
                                   o.onCard,
                                   o.change,
                                   false,
                                   o.visa,
                                   false,
                                   false,
                                   false,
                                   false});
        }
    }
    return FakeSqlServer::resultSet(cols, rows);
}

// The wall clock of an instant as a server keeps it: in the till's zone or in UTC.
QDateTime Wall(const QDateTime& at, bool serverOnUtc)
{
    // QDateTime(date, time) keeps only the digits; with the till five hours behind, 14:00 UTC
    // gives 14:00 for a server on UTC and 09:00 for one on the till's clock.
    const QDateTime in = serverOnUtc ? at.toUTC() : at.toLocalTime();
    return QDateTime(in.date(), in.time());
}

}  // namespace

class TestCartSale : public QObject
{
    Q_OBJECT

    FakeSqlServer m_sql;

private slots:
    // Starts the fake server and points the data service at it; the offset check confirms that
    // main set the zone, -5 * 3600 being -18000 seconds.
    void initTestCase()
    {
        QVERIFY2(m_sql.start(), qPrintable(m_sql.error()));
        SqlServerDataService::AppConnectionString = m_sql.connectionString();
        // The till's clock runs five hours behind UTC in this test.
        QCOMPARE(QDateTime::currentDateTime().offsetFromUtc(), -5 * 3600);
    }

    // Before each test, resets the fake server, deletes the sale file and reads it again, so no
    // key and no lost checkout carry over from the test before.
    void init()
    {
        QVERIFY(m_sql.clear());
        QFile::remove(ApplicationData::localFile(CartSale::FileName));
        CartSale::current().reloadForTesting();
    }

    // Same lines, same key, also after a restart; other lines, another key;
    // a sale that is over gives the next one a new key.
    void keyFollowsTheCartsLines()
    {
        CartSale& sale = CartSale::current();
        const QString lines = CartSale::LinesOf(*Sale());
        const QString key = sale.keyFor(lines);
        // 36 characters, the length of the key form that Sale() uses.
        QCOMPARE(key.size(), 36);
        QCOMPARE(sale.keyFor(lines), key);
        // Reading the file again stands in for a restart; the key must come back from it.
        sale.reloadForTesting();
        QCOMPARE(sale.keyFor(lines), key);

        auto more = Sale();
        more->OrderItems()->at(0)->SetQty(3);
        QVERIFY(CartSale::LinesOf(*more) != lines);
        const QString other = sale.keyFor(CartSale::LinesOf(*more));
        QVERIFY(other != key);
        // Only the last lines asked for are remembered, so returning to the first lines after
        // other lines starts a new sale.
        QCOMPARE(sale.keyFor(lines) == key, false);  // back to the first lines: a new sale all the same

        // Ending with order 41 records it as this till's own; lookUp passes the same id so that
        // order is never taken for a lost one.
        sale.end(41);
        QVERIFY(sale.keyFor(lines) != key);
        QCOMPARE(sale.knownOrders(), QSet<int>{41});
    }

    // A lost checkout is in the file, whole, as a restart finds it.
    void lostCheckoutSurvivesARestart()
    {
        CartSale& sale = CartSale::current();
        const auto order = Sale();
        order->SetIdempotencyKey(sale.keyFor(CartSale::LinesOf(*order)));
        const QDateTime at = QDateTime::currentDateTimeUtc();
        // The attempt: when it was made, not the web route, the lines and the whole order.
        sale.setUncertain({at, false, CartSale::LinesOf(*order), order});

        sale.reloadForTesting();
        QVERIFY(sale.uncertain());
        // The time comes back at millisecond precision and in UTC, so it is compared with the
        // instant rebuilt from its milliseconds.
        QCOMPARE(sale.uncertain()->at, QDateTime::fromMSecsSinceEpoch(at.toMSecsSinceEpoch(), Qt::UTC));
        QCOMPARE(sale.uncertain()->web, false);
        QCOMPARE(sale.uncertain()->order->IdempotencyKey(), order->IdempotencyKey());
        QCOMPARE(CartSale::LinesOf(*sale.uncertain()->order), CartSale::LinesOf(*order));
        QCOMPARE(sale.uncertain()->order->Payment()->Cash(), 20.0);
        // While the checkout is lost, the same lines keep the key the order was sent with.
        QCOMPARE(sale.keyFor(CartSale::LinesOf(*order)), order->IdempotencyKey());

        // Ending without an order id drops the lost checkout, also from the file.
        sale.end();
        sale.reloadForTesting();
        QVERIFY(!sale.uncertain());
    }

    void lookUp_data()
    {
        QTest::addColumn<QList<SummaryOrder>>("orders");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QList<int>>("ids");

        // The attempt lies two minutes back on the till's clock; at(secs, utc) turns attempt plus
        // secs into a wall clock, so at(-600) is ten minutes before it.
        const QDateTime attempt = QDateTime::currentDateTime().addSecs(-120);
        const int found = int(StoredOrderSearch::Outcome::Found);
        const int none = int(StoredOrderSearch::Outcome::NotFound);
        auto at = [&](qint64 secs, bool utc = false) { return Wall(attempt.addSecs(secs), utc); };
        SummaryOrder same{90, at(5)};

        QTest::newRow("same lines and payment, server on the till's clock") << QList{same} << found << QList{90};
        // Five hours apart on the wall clock and still found, because the range covers both
        // clocks.
        QTest::newRow("server on UTC") << QList{SummaryOrder{90, at(5, true)}} << found << QList{90};
        QTest::newRow("server's clock 10 minutes behind") << QList{SummaryOrder{90, at(-600)}} << found << QList{90};
        QTest::newRow("lines in another order")
            << QList{SummaryOrder{90, at(5), {{12, 1}, {7, 2}}}} << found << QList{90};
        auto other = same;
        other.lines = {{7, 1}, {12, 1}};
        QTest::newRow("another quantity") << QList{other} << none << QList<int>{};
        other = same;
        other.lines = {{7, 2}, {12, 1}, {13, 1}};
        QTest::newRow("one line more") << QList{other} << none << QList<int>{};
        other = same;
        other.cash = QStringLiteral("20.0100");
        QTest::newRow("cash a cent off") << QList{other} << none << QList<int>{};
        other = same;
        other.visa = true;
        QTest::newRow("paid by another card kind") << QList{other} << none << QList<int>{};
        // An hour before is outside the range on either clock, while ten minutes behind is inside.
        QTest::newRow("an hour before the attempt") << QList{SummaryOrder{90, at(-3600)}} << none << QList<int>{};
        QTest::newRow("this till's own earlier sale") << QList{SummaryOrder{41, at(5)}} << none << QList<int>{};
        // Two stored matches give Several with both ids, not a guess between them.
        QTest::newRow("another till's sale of the same") << QList{SummaryOrder{90, at(5)}, SummaryOrder{91, at(30)}}
                                                         << int(StoredOrderSearch::Outcome::Several) << QList{90, 91};
    }

    void lookUp()
    {
        QFETCH(QList<SummaryOrder>, orders);
        QFETCH(int, outcome);
        QFETCH(QList<int>, ids);
        // The procedure will answer the next call with the rows built from this row's orders.
        QVERIFY(m_sql.scriptResults(QStringLiteral("DRUFT.OrderSummary"), {Summary(orders)}));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The attempt two minutes before now, on the database route, with no lines string, for the
        // Sale() order.
        UncertainAttempt attempt{now.addSecs(-120), false, QString(), Sale()};

        const StoredOrderSearch search = FindStoredOrder(attempt, now, {41});
        QVERIFY2(search.error.isEmpty(), qPrintable(search.error));
        QCOMPARE(int(search.outcome), outcome);
        QCOMPARE(search.orderIds, ids);

        // The procedure is asked for a datetime range around the attempt
        // that holds both the till's and UTC's wall clock.
        const QJsonObject call = m_sql.lastCall();
        QCOMPARE(call.value(QStringLiteral("name")).toString(), QStringLiteral("DRUFT.OrderSummary"));
        const QJsonArray params = call.value(QStringLiteral("params")).toArray();
        QCOMPARE(params.size(), 2);
        for (const auto& p : params)
            QCOMPARE(p.toObject().value(QStringLiteral("type")).toString(), QStringLiteral("datetime"));
        const auto read = [&](int i) {
            return QDateTime::fromString(params.at(i).toObject().value(QStringLiteral("value")).toString(),
                                         Qt::ISODateWithMs);
        };
        const QDateTime from = read(0), to = read(1);
        QVERIFY(from.isValid() && to.isValid());
        // On both clocks the range must start at least ten minutes before the attempt and end at
        // least ten minutes after now.
        for (const bool utc : {false, true}) {
            QVERIFY(from <= Wall(attempt.at, utc).addSecs(-600));
            QVERIFY(to >= Wall(now, utc).addSecs(600));
        }
        // No wider than the two clocks and their margins.
        QVERIFY(from.secsTo(to) <= 5 * 3600 + 2 * 15 * 60 + 120 + 5);
    }

    void unreadableSummaryIsNoAnswer()
    {
        // The procedure fails with a scripted server error; the search must report Failed and
        // carry the server's message, not NotFound.
        QVERIFY(m_sql.scriptError(QStringLiteral("DRUFT.OrderSummary"), 2812,
                                  QStringLiteral("Could not find stored procedure 'DRUFT.OrderSummary'.")));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const StoredOrderSearch search = FindStoredOrder({now, false, QString(), Sale()}, now, {});
        QCOMPARE(search.outcome, StoredOrderSearch::Outcome::Failed);
        QVERIFY2(search.error.contains(QStringLiteral("Could not find stored procedure")), qPrintable(search.error));
    }
};

int main(int argc, char** argv)
{
    // Before Qt reads the zone: five hours behind UTC, without summer time.
    qputenv("TZ", "XST+5");
    // tzset makes the C runtime take the new TZ before QCoreApplication reads the zone; XST+5
    // means five hours west of UTC with no summer-time rule.
    tzset();
    QCoreApplication app(argc, argv);
    // Done by hand, as ZOLT_TEST_MAIN would, because the zone has to be set before the application
    // exists.
    QTEST_SET_MAIN_SOURCE_PATH
    return ZoltTest::runTests<TestCartSale>(argc, argv);
}

#include "tst_cartsale.moc"
