// The two report screens through their real widgets against the fake SQL
// Server: the range the pickers send, exact totals, grouping of order lines
// into orders, selecting an order, reloading, a query that fails (shown on
// the page, the till keeps running) and the export from the page.

#include "Views/OrderSummary.h"
#include "Views/SalesReport.h"

#include "models/Decimal.h"
#include "platform/FileSavePicker.h"
#include "platform/Theme.h"
#include "services/SqlServerDataService.h"
#include "support/FakeSqlServer.h"
#include "support/TestMain.h"
#include "support/TouchTargets.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

#include <zip.h>

using namespace ZOLT::Win10::Views;
using ZOLT::Platform::FileSavePicker;
using ZOLT::Win10::Core::Models::Decimal;
using ZOLT::Win10::Core::Services::SqlServerDataService;
using ZoltTest::FakeColumn;
using ZoltTest::FakeSqlServer;

namespace {

// Parses the text as an exact Decimal, so expected totals such as dec("1.305") are compared digit
// for digit and never through a double.
Decimal dec(const char* text)
{
    return Decimal::Parse(QString::fromLatin1(text));
}

// Wraps one result set in an object whose "results" array holds it. This is the reply shape the
// fake server is scripted with for a procedure.
QJsonObject results(const QJsonObject& set)
{
    return {{QStringLiteral("results"), QJsonArray{set}}};
}

// A sales report line: id, name, sku, sales, tax, total sales.
QJsonArray salesLine(int id, const QJsonValue& name, const QJsonValue& sku, const char* sales, const char* tax,
                     const char* total)
{
    // The twelve values follow the column order of salesReport. Only the id, name, SKU, sales, tax
    // and total vary. The GTIN is built from the id, and the price, counts and averages are fixed,
    // so the lines differ only where a test looks. Amounts go in as JSON text rather than numbers.
    return {id,
            name,
            sku,
            QStringLiteral("0601%1").arg(id),
            QStringLiteral("2.4900"),
            1,
            2,
            QStringLiteral("1.0000"),
            QStringLiteral("1.1300"),
            QString::fromLatin1(sales),
            QString::fromLatin1(tax),
            QString::fromLatin1(total)};
}

QJsonObject salesReport(const QList<QJsonArray>& lines)
{
    // The order and count here must match the values salesLine returns. The type names tell the
    // fake how to describe each column.
    const QList<FakeColumn> cols{{"ProductId", "int"},
                                 {"ProductName", "nvarchar"},
                                 {"Sku", "nvarchar"},
                                 {"Gtin", "nvarchar"},
                                 {"CurrentUnitPrice", "decimal(18,4)"},
                                 {"OrderCount", "int"},
                                 {"UnitsSold", "int"},
                                 {"AvgPrice", "decimal(18,4)"},
                                 {"AvgPriceInclTax", "decimal(18,4)"},
                                 {"Sales", "decimal(18,4)"},
                                 {"Tax", "decimal(18,4)"},
                                 {"TotalSales", "decimal(18,4)"}};
    return results(FakeSqlServer::resultSet(cols, lines));
}

// One row of the order summary reply. Tests fill it positionally, so the field order is part of
// every test's data: orderId, number, inclTax, payment, visa, tax, product, cash, change, onCard.
// For example, {5, "POS-5", "2.50", "2.50"} keeps the defaults: visa false, tax, cash and change
// "0", and onCard null.
struct OrderLine
{
    int orderId;
    // The order's number, which need not be unique per id. Two numbers with id 9 become two rows
    // in the order list.
    QString number;
    // Sales including tax of this single line. The order's sales are the sum of these over its
    // lines.
    const char* inclTax;
    // The whole order's payment, repeated on each of its lines. In the split-payment data it
    // stands on one line only, with "0" on the other.
    const char* payment = "0";
    // Set on any line of an order, it makes that whole order show as Visa.
    bool visa = false;
    const char* tax = "0";
    QString product = QStringLiteral("Cola 355 mL");
    // How the payment was made: cash handed over and change given; on card
    // is the payment itself unless given.
    const char* cash = "0";
    const char* change = "0";
    const char* onCard = nullptr;
};

// Turns each OrderLine into a row in the column order of OrderSummaryColumns. The timestamp, SKU
// and GTIN are the same on every row. inclTax fills several amount columns at once, and tax fills
// two.
QJsonObject orderSummary(const QList<OrderLine>& lines)
{
    const QList<FakeColumn> cols = ZoltTest::OrderSummaryColumns();
    QList<QJsonArray> rows;
    // Pre-incremented per row, so the fourth value runs 101, 102, ..., one per line even within a
    // single order.
    int id = 100;
    for (const auto& l : lines) {
        const QString incl = QString::fromLatin1(l.inclTax);
        // When onCard is null the card column repeats the payment, so a Visa order needs no extra
        // field. Of the six trailing flags only the second varies, carrying visa.
        rows.append(QJsonArray{l.orderId,
                               l.number,
                               QStringLiteral("2026-12-16T10:00:00.000"),
                               ++id,
                               7,
                               l.product,
                               QStringLiteral("SKU-7"),
                               QStringLiteral("0601"),
                               incl,
                               1,
                               incl,
                               QString::fromLatin1(l.tax),
                               incl,
                               incl,
                               QString::fromLatin1(l.tax),
                               incl,
                               QString::fromLatin1(l.payment),
                               QString::fromLatin1(l.cash),
                               QString::fromLatin1(l.onCard ? l.onCard : l.payment),
                               QString::fromLatin1(l.change),
                               false,
                               l.visa,
                               false,
                               false,
                               false,
                               false});
    }
    return results(FakeSqlServer::resultSet(cols, rows));
}

// Screenshots land in the test output directory under the given name, so they can be inspected
// after the run.
QString testOutput(const QString& name)
{
    return ZoltTest::testOutputDir() + QLatin1Char('/') + name;
}

// Collects OrderId per row in the order list's shown order. One comparison then checks both the
// grouping and the sorting.
QList<int> orderIds(const OrderSummary& page)
{
    QList<int> ids;
    for (const auto& o : page.Orders()->Rows())
        ids << o->OrderId();
    return ids;
}

}  // namespace

// Registers OrderLine with Qt's meta-type system. This lets QList<OrderLine> be a QTest data
// column in totalsCountEachPaymentOnce_data.
Q_DECLARE_METATYPE(OrderLine)

class TestReports : public QObject
{
    Q_OBJECT

private:
    // One fake server for the whole run. It is started in initTestCase, cleared before each test
    // and stopped at the end. A scripted reply answers every later call of its procedure until it
    // is scripted again.
    FakeSqlServer m_fake;

    // A page queries when it opens and on each reload or export. The script in place at that
    // moment decides what the page sees, so a test scripts first and acts second.
    void scriptSales(const QList<QJsonArray>& lines)
    {
        QVERIFY(m_fake.scriptProc(QStringLiteral("DRUFT.SalesReport"), salesReport(lines)));
    }
    void scriptOrders(const QList<OrderLine>& lines)
    {
        QVERIFY(m_fake.scriptProc(QStringLiteral("DRUFT.OrderSummary"), orderSummary(lines)));
    }

    // Adds an "orders" column with two rows: false runs the test on SalesReport, true on
    // OrderSummary. open() turns the flag into the page.
    static void bothScreens()
    {
        QTest::addColumn<bool>("orders");
        QTest::newRow("SalesReport") << false;
        QTest::newRow("OrderSummary") << true;
    }
    // The page queries during construction, as opensWithTodayToTomorrow reads lastCall right
    // after. Both procedures must therefore be scripted before this is called.
    static std::unique_ptr<ReportPage> open(bool orders)
    {
        if (orders)
            return std::make_unique<OrderSummary>();
        return std::make_unique<SalesReport>();
    }

    // The range the last report query asked for, as "from .. to".
    QString lastRange()
    {
        // Takes the "value" of each parameter of the last call, in order, and joins them. Two
        // parameters give "2026-03-05T00:00:00.000 .. 2026-03-05T00:00:00.000", and a call with no
        // parameters gives an empty string.
        QStringList values;
        for (const auto& p : m_fake.lastCall().value(QStringLiteral("params")).toArray())
            values << p.toObject().value(QStringLiteral("value")).toString();
        return values.join(QStringLiteral(" .. "));
    }

private slots:
    void initTestCase()
    {
        // Installed once, before any page is built, because the layout and touch-target tests
        // measure widgets against these sizes.
        ZOLT::Platform::Theme::Install(*qApp);  // the till's fonts and sizes
        // If the fake cannot start, every test is skipped and its error message is reported.
        QVERIFY2(m_fake.start(), qPrintable(m_fake.error()));
    }
    void init()
    {
        // Drops the previous test's scripts and recorded calls, so no reply or lastCall leaks
        // across tests.
        QVERIFY(m_fake.clear());
        // Reset on each test because failedQueryShowsOnThePage points the service at an address
        // where nothing listens.
        SqlServerDataService::AppConnectionString = m_fake.connectionString();
    }
    // Forgets the save-picker answer after each test. A later export must not call a lambda that
    // captured the finished test's locals.
    void cleanup() { FileSavePicker::SetAnswerForTesting({}); }
    void cleanupTestCase() { m_fake.stop(); }

    void opensWithTodayToTomorrow_data() { bothScreens(); }
    void opensWithTodayToTomorrow()
    {
        QFETCH(bool, orders);
        // Both procedures get an empty reply, so either screen chosen by the data row is answered.
        scriptSales({});
        scriptOrders({});
        const std::unique_ptr<ReportPage> page = open(orders);
        const QDate today = QDate::currentDate();
        QCOMPARE(m_fake.lastCall().value(QStringLiteral("name")).toString(),
                 orders ? QStringLiteral("DRUFT.OrderSummary") : QStringLiteral("DRUFT.SalesReport"));
        // Opening asks for today 00:00 up to tomorrow 00:00, each with milliseconds and no zone.
        QCOMPARE(lastRange(),
                 today.toString(Qt::ISODate) + QStringLiteral("T00:00:00.000 .. ")
                     + today.addDays(1).toString(Qt::ISODate) + QStringLiteral("T00:00:00.000"));
        QVERIFY(page->ErrorText().isEmpty());
    }

    void reloadSendsThePickersDates_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("sent");
        // Each row shows that only the pickers' dates are sent, each at 00:00. Equal dates give
        // equal bounds, and a reversed range reaches the query as it stands.
        QTest::newRow("same day: two equal bounds")
            << QDateTime(QDate(2026, 3, 5), QTime(9, 0)) << QDateTime(QDate(2026, 3, 5), QTime(18, 0))
            << "2026-03-05T00:00:00.000 .. 2026-03-05T00:00:00.000";
        QTest::newRow("14:30 on 5 March is 5 March 00:00")
            << QDateTime(QDate(2024, 3, 5), QTime(14, 30)) << QDateTime(QDate(2024, 3, 6), QTime(23, 59))
            << "2024-03-05T00:00:00.000 .. 2024-03-06T00:00:00.000";
        QTest::newRow("start after end is passed unchanged")
            << QDateTime(QDate(2026, 12, 20), QTime(0, 0)) << QDateTime(QDate(2026, 12, 1), QTime(0, 0))
            << "2026-12-20T00:00:00.000 .. 2026-12-01T00:00:00.000";
    }
    void reloadSendsThePickersDates()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QString, sent);
        scriptSales({});
        SalesReport page;
        page.dtStart->setDateTime(start);
        page.dtEnd->setDateTime(end);
        // The range is read from the call made by this click, not from the load at construction.
        QTest::mouseClick(page.btnReload, Qt::LeftButton);
        QCOMPARE(lastRange(), sent);
    }

    // Where summer time begins at midnight (Chile, 8 September 2024), that
    // day has no 00:00 on the local clock; the bounds carry no zone, so the
    // report of that day is still asked for.
    void aDayWithoutLocalMidnight()
    {
        // qgetenv returns a null array when TZ is unset. That is why the guard unsets it instead
        // of writing back an empty value.
        const QByteArray zone = qgetenv("TZ");
        // Restores the zone even if a check fails. tzset makes the C library reread TZ, so later
        // tests run in the zone they started with.
        const auto restore = qScopeGuard([&] {
            zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone);
            tzset();
        });
        qputenv("TZ", "America/Santiago");
        tzset();
        scriptSales({});
        SalesReport page;
        page.dtStart->setDate(QDate(2024, 9, 8));
        page.dtEnd->setDate(QDate(2024, 9, 8));
        QTest::mouseClick(page.btnReload, Qt::LeftButton);
        // An empty error text shows the query did not fail on the missing local midnight.
        QCOMPARE(page.ErrorText(), QString());
        QCOMPARE(lastRange(), QStringLiteral("2024-09-08T00:00:00.000 .. 2024-09-08T00:00:00.000"));
    }

    void salesReportShowsLinesAndExactTotals()
    {
        // Totals come from the three lines: sales 0.10 + 0.20 + 1.005 = 1.305, tax 0.0130 + 0.0260
        // + 0.1307 = 0.1697, and total 0.1130 + 0.2260 + 1.1357 = 1.4747. The second line has null
        // name and SKU.
        scriptSales(
            {salesLine(12, QStringLiteral("Rye Bread 500 g"), QStringLiteral("SKU-12"), "0.10", "0.0130", "0.1130"),
             salesLine(7, QJsonValue::Null, QJsonValue::Null, "0.20", "0.0260", "0.2260"),
             salesLine(31, QStringLiteral("Cola 355 mL"), QStringLiteral("SKU-31"), "1.005", "0.1307", "1.1357")});
        SalesReport page;
        // A fixed size, so the saved screenshot is the same from run to run.
        page.resize(1200, 560);
        auto* lines = page.Lines();
        QCOMPARE(lines->rowCount(), 3);
        // In the database's order; an absent name or SKU is empty text.
        QCOMPARE(lines->Text(0, 0), QStringLiteral("12"));
        QCOMPARE(lines->Text(0, 1), QStringLiteral("Rye Bread 500 g"));
        QCOMPARE(lines->Text(1, 1), QString());
        QCOMPARE(lines->Text(1, 4), QString());
        QCOMPARE(lines->Text(2, 8), QStringLiteral("1.00"));  // 1.005 shown half to even; summed as it is
        QCOMPARE(page.Totals()->Total(), dec("1.305"));
        QCOMPARE(page.Totals()->Tax(), dec("0.1697"));
        QCOMPARE(page.Totals()->TotalSales(), dec("1.4747"));
        // The label shows 1.4747 rounded to two places, while Totals() keeps all four.
        QCOMPARE(page.grdTotals->findChild<QLabel*>(QStringLiteral("Total sales"))->text(), QStringLiteral("1.47"));
        page.show();
        QVERIFY(page.grab().save(testOutput(QStringLiteral("sales-report.png"))));
    }

    void salesTotalsAreExactDecimals()
    {
        scriptSales({salesLine(1, QStringLiteral("A"), QStringLiteral("a"), "0.10", "0", "0.10"),
                     salesLine(2, QStringLiteral("B"), QStringLiteral("b"), "0.20", "0", "0.20")});
        SalesReport page;
        // In Decimal, 0.10 + 0.20 is exactly 0.30. Converting that at the end gives the same
        // double as the literal 0.3, which adding the two values as doubles would not.
        QCOMPARE(page.Totals()->Total(), dec("0.30"));
        QVERIFY(page.Totals()->Total().toDouble() == 0.3);

        // An empty reply resets the lines and every total to zero, not to the previous range's
        // values.
        scriptSales({});
        QTest::mouseClick(page.btnReload, Qt::LeftButton);
        QCOMPARE(page.Lines()->rowCount(), 0);
        QCOMPARE(page.Totals()->Total(), dec("0"));
        QCOMPARE(page.Totals()->TotalSales(), dec("0"));
    }

    void failedQueryShowsOnThePage_data()
    {
        QTest::addColumn<bool>("orders");
        QTest::newRow("SalesReport keeps its lines") << false;
        QTest::newRow("OrderSummary empties its list, keeps the lines and totals") << true;
    }
    void failedQueryShowsOnThePage()
    {
        QFETCH(bool, orders);
        // A first good load, so the test can check what the page keeps once a later query fails.
        scriptSales({salesLine(1, QStringLiteral("A"), QStringLiteral("a"), "1", "0", "1")});
        // Order 5 with sales and payment 2.50. Everything else takes OrderLine's defaults.
        scriptOrders({{5, QStringLiteral("POS-5"), "2.50", "2.50"}});
        const std::unique_ptr<ReportPage> page = open(orders);

        // Both procedures fail with the same message, so either screen gets the error. The till
        // stays up: the message is read from the page.
        QVERIFY(m_fake.scriptError(QStringLiteral("DRUFT.SalesReport"), 50000, QStringLiteral("Report store offline")));
        QVERIFY(
            m_fake.scriptError(QStringLiteral("DRUFT.OrderSummary"), 50000, QStringLiteral("Report store offline")));
        QTest::mouseClick(page->btnReload, Qt::LeftButton);
        QVERIFY2(page->ErrorText().contains(QStringLiteral("Report store offline")), qPrintable(page->ErrorText()));
        if (orders) {
            auto* o = static_cast<OrderSummary*>(page.get());
            // On failure the order list empties, while the details shown and the range's totals
            // keep the earlier load's values.
            QCOMPARE(o->Orders()->rowCount(), 0);
            QCOMPARE(o->ordSumDetails.size(), 1);
            QCOMPARE(o->Totals()->TotalPayment(), dec("2.50"));
        } else {
            QCOMPARE(static_cast<SalesReport*>(page.get())->Lines()->rowCount(), 1);
        }

        // No database at all: the page says so too.
        SqlServerDataService::AppConnectionString =
            QStringLiteral("Data Source=127.0.0.1,1;Initial Catalog=shop;User ID=till;Password=x;Connect Timeout=2");
        // Nothing listens at that address. The short connect timeout in the string bounds how long
        // this click waits before the page reports it.
        QTest::mouseClick(page->btnReload, Qt::LeftButton);
        QVERIFY(!page->ErrorText().isEmpty());

        // The next good answer clears the message.
        SqlServerDataService::AppConnectionString = m_fake.connectionString();
        // Both are scripted so the same steps serve either screen. A good reply must leave
        // ErrorText empty again.
        scriptSales({});
        scriptOrders({});
        QTest::mouseClick(page->btnReload, Qt::LeftButton);
        QCOMPARE(page->ErrorText(), QString());
    }

    void ordersAreGroupedFromTheirLines()
    {
        // The lines arrive out of order. Order 7 has three lines: sales 5.00 + 7.50 + 1.25 =
        // 13.75, tax 0.58 + 0.86 + 0.14 = 1.58, and its payment 13.75 counted once. Id 9 has two
        // numbers, giving two rows. Order 3 has 0.10 + 0.20 = 0.30.
        scriptOrders({{9, QStringLiteral("POS-9B"), "4.00", "4.00", false, "0.46", QStringLiteral("Milk 1 L")},
                      {7, QStringLiteral("POS-7"), "5.00", "13.75", false, "0.58", QStringLiteral("Rye Bread 500 g")},
                      {7, QStringLiteral("POS-7"), "7.50", "13.75", true, "0.86", QStringLiteral("Coffee 340 g")},
                      {9, QStringLiteral("POS-9A"), "2.00", "2.00", false, "0.23", QStringLiteral("Cola 355 mL")},
                      {7, QStringLiteral("POS-7"), "1.25", "13.75", false, "0.14", QStringLiteral("Gum")},
                      {3, QStringLiteral("POS-3"), "0.10", "0.30"},
                      {3, QStringLiteral("POS-3"), "0.20", "0.30"}});
        OrderSummary page;
        page.resize(1280, 640);
        // By ascending id; the two numbers of id 9 side by side as they first appeared.
        QCOMPARE(orderIds(page), (QList<int>{3, 7, 9, 9}));
        const auto& orders = page.Orders()->Rows();
        QCOMPARE(orders[2]->OrderNumber(), QStringLiteral("POS-9B"));
        QCOMPARE(orders[3]->OrderNumber(), QStringLiteral("POS-9A"));

        const auto& seven = *orders[1];
        QCOMPARE(seven.ProductsSold(), 3);
        QCOMPARE(seven.TotalSaleInclTax(), dec("13.75"));
        QCOMPARE(seven.TotalTax(), dec("1.58"));
        QCOMPARE(seven.TotalPayment(), dec("13.75"));
        // One Visa line out of three is enough to mark order 7 as Visa.
        QVERIFY(seven.Visa());
        // Column 3 holds a string list of payment labels: ["Visa"] for order 7 and an empty list
        // for order 3.
        QCOMPARE(page.Orders()->data(page.Orders()->index(1, 3), Qt::DisplayRole).toStringList(), QStringList{"Visa"});
        QCOMPARE(page.Orders()->data(page.Orders()->index(0, 3), Qt::DisplayRole).toStringList(), QStringList());
        QCOMPARE(orders[0]->TotalSaleInclTax(), dec("0.30"));

        // The range: each order's payment once, orders are counted by id.
        const auto& t = *page.Totals();
        QCOMPARE(t.TotalPayment(), dec("20.05"));  // 13.75 + 4 + 2 + 0.30
        QCOMPARE(t.TotalSaleInclTax(), dec("20.05"));
        QCOMPARE(t.ProductsSold(), 3);
        // The range's totals share the order row's shape. The per-order fields stay at OrderId 0
        // and no Visa.
        QCOMPARE(t.OrderId(), 0);
        QVERIFY(!t.Visa());

        // Selecting either number of id 9 shows the lines of both, with their sums.
        page.grdData->selectRow(3);
        QCOMPARE(page.OrderLines()->rowCount(), 2);
        QCOMPARE(page.OrderLines()->Text(0, 1), QStringLiteral("Milk 1 L"));
        QCOMPARE(page.OrderLines()->Text(1, 1), QStringLiteral("Cola 355 mL"));
        QCOMPARE(page.OrderTotals()->PriceInclTax(), dec("6.00"));
        QCOMPARE(page.OrderTotals()->TaxAmount(), dec("0.69"));
        QCOMPARE(page.OrderTotals()->Quantity(), 0);

        page.grdData->selectRow(1);
        QCOMPARE(page.OrderLines()->rowCount(), 3);
        QCOMPARE(page.OrderTotals()->PriceInclTax(), dec("13.75"));
        page.show();
        QVERIFY(page.grab().save(testOutput(QStringLiteral("order-summary.png"))));

        // Reloading rebuilds the list without a selection; the details stay.
        scriptOrders({});
        QTest::mouseClick(page.btnReload, Qt::LeftButton);
        QCOMPARE(page.Orders()->rowCount(), 0);
        QVERIFY(!page.grdData->selectionModel()->hasSelection());
        QCOMPARE(page.OrderLines()->rowCount(), 3);
        QCOMPARE(page.OrderTotals()->PriceInclTax(), dec("13.75"));
        QCOMPARE(page.Totals()->ProductsSold(), 0);
        QCOMPARE(page.Totals()->TotalPayment(), dec("0"));
    }

    // An order's payment stands on each of its lines: the range's payments,
    // cash, card and change count it once per order, whatever its number of
    // lines; sales and tax add up the lines.
    void totalsCountEachPaymentOnce_data()
    {
        // Each row gives the lines and the seven captions' expected texts. An order's repeated
        // payment must not multiply its cash, card or change.
        QTest::addColumn<QList<OrderLine>>("lines");
        QTest::addColumn<QStringList>("totals");  // orders, payments, sales, tax, cash, on card, change

        const QString n3 = QStringLiteral("POS-000003"), n4 = QStringLiteral("POS-000004");
        QTest::newRow("one line, cash")
            << QList<OrderLine>{{3, n3, "5.00", "5.00", false, "0.58", {}, "10.00", "5.00", "0"}}
            << QStringList{"1", "5.00", "5.00", "0.58", "10.00", "0.00", "5.00"};
        // The shop of the report: two orders of two lines paid cash 10, one
        // of two lines by Visa (the drawer holds 20.00 less 8.48 change).
        QList<OrderLine> shop;
        // Orders 3 and 4 each have lines of 2.49 and 3.27, so 5.76 paid in cash 10.00 with change
        // 4.24. Order 5 has two lines of 3.63, paid 7.26 by Visa, and its card column falls back
        // to the payment. Payments are 5.76 + 5.76 + 7.26 = 18.78, tax 4 × 0.33 + 2 × 0.42 = 2.16,
        // and change 4.24 × 2 = 8.48.
        for (int id : {3, 4}) {
            for (const char* amount : {"2.49", "3.27"})
                shop.append({id,
                             QStringLiteral("POS-00000%1").arg(id),
                             amount,
                             "5.76",
                             false,
                             "0.33",
                             {},
                             "10.00",
                             "4.24",
                             "0"});
        }
        shop.append({5, QStringLiteral("POS-000005"), "3.63", "7.26", true, "0.42"});
        shop.append({5, QStringLiteral("POS-000005"), "3.63", "7.26", true, "0.42"});
        QTest::newRow("three orders of two lines, cash and Visa")
            << shop << QStringList{"3", "18.78", "18.78", "2.16", "20.00", "7.26", "8.48"};
        // Order 4 has five lines of 2.00 by Visa, so 10.00 on card and tax 5 × 0.23 = 1.15. Order
        // 3 has one cash line of 1.50, paid 2.00 with change 0.50. The totals are two orders,
        // 11.50 paid and tax 1.15 + 0.17 = 1.32.
        QList<OrderLine> five;
        for (int i = 0; i < 5; ++i)
            five.append({4, n4, "2.00", "10.00", true, "0.23", {}, "0", "0"});
        five.append({3, n3, "1.50", "1.50", false, "0.17", {}, "2.00", "0.50", "0"});
        QTest::newRow("five lines by card, one line cash")
            << five << QStringList{"2", "11.50", "11.50", "1.32", "2.00", "10.00", "0.50"};
        // Part cash, part card; the payment on the first line only.
        QList<OrderLine> split{{3, n3, "8.00", "12.00", true, "0.92", {}, "5.00", "0", "7.00"},
                               {3, n3, "4.00", "0", false, "0.46", {}, "0", "0", "0"},
                               {4, n4, "3.00", "3.00", false, "0.35", {}, "5.00", "2.00", "0"},
                               {4, n4, "0.00", "3.00", false, "0", {}, "5.00", "2.00", "0"}};
        // Order 3 carries 12.00 on its first line only (cash 5.00 and card 7.00), while order 4
        // repeats 3.00, cash 5.00 and change 2.00 on both lines. Either way each is counted once:
        // payments 12 + 3 = 15, cash 10, card 7, change 2, tax 0.92 + 0.46 + 0.35 = 1.73.
        QTest::newRow("split payment, payment on one line")
            << split << QStringList{"2", "15.00", "15.00", "1.73", "10.00", "7.00", "2.00"};
    }
    void totalsCountEachPaymentOnce()
    {
        QFETCH(QList<OrderLine>, lines);
        QFETCH(QStringList, totals);
        scriptOrders(lines);
        OrderSummary page;
        QCOMPARE(page.ErrorText(), QString());
        QStringList shown;
        // Each total's label is looked up by an object name equal to its caption.
        for (const char* caption : {"Orders", "Payments", "Sales incl. tax", "Tax", "Cash", "On card", "Change"})
            shown << page.grdTotals->findChild<QLabel*>(QLatin1String(caption))->text();
        QCOMPARE(shown, totals);
        // The range's payments are the sum of the order list's rows.
        Decimal listed;
        // Cross-checks the range's payment against the order list, so the two cannot drift apart.
        for (const auto& o : page.Orders()->Rows())
            listed += o->TotalPayment();
        QCOMPARE(page.Totals()->TotalPayment(), listed);
    }

    // The calendar's month arrows, its month and year and its days are
    // targets for a finger.
    void calendarTouchTargets()
    {
        const std::unique_ptr<ReportPage> page = open(false);
        // The width is the till screen less the 248 px navigation pane, as in nothingCutShort.
        page->resize(1280 - 248, 800);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QDateEdit* picker = page->dtStart;
        QCalendarWidget* calendar = picker->calendarWidget();
        // The click lands 12 px in from the right edge, on the drop-down part of the date edit,
        // which opens the calendar popup.
        QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() - 12, picker->height() / 2));
        QVERIFY(QTest::qWaitFor([&] { return calendar->isVisible(); }));
        // These are QCalendarWidget's own object names for its month arrows. The check fails if
        // the arrows are not found under them.
        for (const char* arrow : {"qt_calendar_prevmonth", "qt_calendar_nextmonth"})
            QVERIFY2(calendar->findChild<QWidget*>(QString::fromLatin1(arrow)), arrow);
        // Lists every visible control in the calendar smaller than the compact touch target. The
        // failure message names them all at once.
        const QStringList small = ZoltTest::SmallTouchTargets(calendar, ZOLT::Platform::Theme::CompactTarget);
        QVERIFY2(small.isEmpty(), qPrintable(small.join(QStringLiteral(", "))));
        calendar->window()->grab().save(testOutput(QStringLiteral("calendar-arrows.png")));
        // Closes the popup so it does not stay open over later tests.
        calendar->window()->close();
    }

    // On the till's screens (less the navigation pane) no amount, caption or
    // button is cut short: the totals wrap onto more rows instead.
    void nothingCutShort_data()
    {
        QTest::addColumn<bool>("orders");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("namesFit");
        // namesFit tells the checks below whether the stretching name column must also show its
        // cells whole.
        QTest::newRow("SalesReport 1280x800") << false << QSize(1280 - 248, 800) << true;
        // Five-figure amounts in all six amount columns leave the name less
        // than its width here; every other column is still whole.
        QTest::newRow("SalesReport 1024x768") << false << QSize(1024 - 248, 768) << false;
        QTest::newRow("OrderSummary 1280x800") << true << QSize(1280 - 248, 800) << true;
        QTest::newRow("OrderSummary 1024x768") << true << QSize(1024 - 248, 768) << true;
    }
    void nothingCutShort()
    {
        QFETCH(bool, orders);
        QFETCH(QSize, size);
        QFETCH(bool, namesFit);
        // Five-figure amounts and long SKUs and numbers, the widest values the columns are checked
        // against.
        scriptSales({salesLine(1, QStringLiteral("Cola 355 mL"), QStringLiteral("SKU-000031"), "12345.67", "1604.94",
                               "13950.61")});
        scriptOrders({{5, QStringLiteral("POS-000005"), "13950.61", "20000.00", true, "1604.94"}});
        const std::unique_ptr<ReportPage> page = open(orders);
        if (orders)
            static_cast<OrderSummary*>(page.get())->grdData->selectRow(0);
        page->resize(size);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        // Lets pending layout and resize events run, so the geometries read below are final.
        QCoreApplication::processEvents();
        qDebug() << "DEBUG page" << page->size() << page->minimumSizeHint() << page->minimumSize() << page->sizeHint();
        for (QWidget* w : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            qDebug() << "DEBUG" << w->metaObject()->className() << w->objectName() << w->geometry()
                     << w->minimumSizeHint() << w->sizeHint();
        QVERIFY(page->grab().save(
            testOutput(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-') + QStringLiteral(".png"))));
        // The page must fit the given width at its smallest, or the failure message gives the
        // width it needs.
        QVERIFY2(page->minimumSizeHint().width() <= size.width(),
                 qPrintable(QStringLiteral("needs %1 px").arg(page->minimumSizeHint().width())));
        QCOMPARE(page->size(), size);  // not pushed taller than the screen
        const QRect inside = page->rect();
        for (QWidget* w : page->findChildren<QWidget*>()) {
            // Only labels and buttons visible on the page are measured.
            if (!w->isVisibleTo(page.get()) || !(qobject_cast<QLabel*>(w) || qobject_cast<QPushButton*>(w)))
                continue;
            const QString what = w->objectName() + u' ' + w->property("text").toString();
            // A widget narrower than its size hint passes only if it is a word-wrapping label,
            // which grows taller instead.
            QVERIFY2(w->width() >= w->sizeHint().width()
                         || (qobject_cast<QLabel*>(w) && static_cast<QLabel*>(w)->wordWrap()),
                     qPrintable(what + QStringLiteral(" is cut short")));
            // The whole widget must lie within the page's rectangle, not partly outside it.
            QVERIFY2(inside.contains(QRect(w->mapTo(page.get(), QPoint()), w->size())), qPrintable(what));
        }
        // The calendar's days are big enough for a finger.
        for (QDateEdit* picker : {page->dtStart, page->dtEnd}) {
            auto* days = picker->calendarWidget()->findChild<QTableView*>();
            QVERIFY(days);
            QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() - 12, picker->height() / 2));
            QVERIFY(QTest::qWaitFor([&] { return days->isVisible(); }));
            // The cell at row 2, column 2 sits in the day grid. A day must be at least 4 px short
            // of the compact target each way.
            QVERIFY2(days->rowHeight(2) >= ZOLT::Platform::Theme::CompactTarget - 4
                         && days->columnWidth(2) >= ZOLT::Platform::Theme::CompactTarget - 4,
                     qPrintable(QStringLiteral("%1 x %2").arg(days->columnWidth(2)).arg(days->rowHeight(2))));
            if (picker == page->dtStart)
                days->window()->grab().save(testOutput(QStringLiteral("calendar.png")));
            days->window()->close();
        }
        // Nor is a text in a list, nor its header, and every column is in
        // sight without scrolling sideways.
        for (QTableView* view : page->findChildren<QTableView*>()) {
            if (!view->isVisibleTo(page.get()))
                continue;
            const QAbstractItemModel* model = view->model();
            int columns = 0;
            QString widths = view->objectName() + QStringLiteral(" in %1 px:").arg(view->viewport()->width());
            for (int c = 0; c < model->columnCount(); ++c) {
                columns += view->columnWidth(c);
                widths += QStringLiteral(" %1 %2")
                              .arg(model->headerData(c, Qt::Horizontal).toString())
                              .arg(view->columnWidth(c));
            }
            // Each header section must be as wide as its size hint. Each cell's text plus 8 px
            // must fit its column, except the name column's cells when namesFit is false.
            for (int c = 0; c < model->columnCount(); ++c) {
                QVERIFY2(view->columnWidth(c) >= view->horizontalHeader()->sectionSizeHint(c),
                         qPrintable(QStringLiteral("header %1 is cut short; ").arg(c) + widths));
                const bool name = view->horizontalHeader()->sectionResizeMode(c) == QHeaderView::Stretch;
                for (int r = 0; r < model->rowCount() && (namesFit || !name); ++r) {
                    const QString text = model->data(model->index(r, c)).toString();
                    QVERIFY2(view->columnWidth(c) >= view->fontMetrics().horizontalAdvance(text) + 8,
                             qPrintable(text + QStringLiteral(" is cut short; ") + widths));
                }
            }
            // The column widths must add up to no more than the viewport, and the horizontal
            // scroll bar must have no range.
            QVERIFY2(columns <= view->viewport()->width() && view->horizontalScrollBar()->maximum() == 0,
                     qPrintable(widths));
        }
    }

    void exportFetchesTheTableThenAsksForAFile_data() { bothScreens(); }
    void exportFetchesTheTableThenAsksForAFile()
    {
        QFETCH(bool, orders);
        scriptSales({});
        scriptOrders({});
        const std::unique_ptr<ReportPage> page = open(orders);
        // Only the start date changes, and there is no reload. The export must fetch again with
        // the pickers' range.
        page->dtStart->setDate(QDate(2026, 12, 1));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.xlsx"));
        QString suggested, rangeWhenAsked;
        // The answer records the last call's range at the moment the picker is asked. A start date
        // of 2026-12-01 there proves the query ran before the file was asked for.
        FileSavePicker::SetAnswerForTesting([&](const FileSavePicker& p) {
            suggested = p.SuggestedFileName;
            rangeWhenAsked = lastRange();
            return path;
        });
        // Scripted after opening, so only the export sees order 7's two lines. The sales reply
        // stays empty.
        scriptOrders({{7, QStringLiteral("POS-7"), "5.00", "13.75"}, {7, QStringLiteral("POS-7"), "8.75", "13.75"}});
        QTest::mouseClick(page->btnExport, Qt::LeftButton);
        QCOMPARE(suggested, orders ? QStringLiteral("OrderSummary") : QStringLiteral("SalesReport"));
        QVERIFY(rangeWhenAsked.startsWith(QStringLiteral("2026-12-01T00:00:00.000 .. ")));
        QVERIFY(QFile::exists(path));

        // The order summary's file holds the lines, not the grouped orders.
        zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, nullptr);
        QVERIFY(zip);
        zip_file_t* sheet = zip_fopen(zip, "xl/worksheets/sheet1.xml", 0);
        QVERIFY(sheet);
        // Reads at most 1 MiB of the first worksheet, then truncates the buffer to the bytes
        // actually read.
        QByteArray xml(1 << 20, '\0');
        xml.truncate(qsizetype(zip_fread(sheet, xml.data(), zip_uint64_t(xml.size()))));
        zip_fclose(sheet);
        zip_close(zip);
        // Each file has one row beyond its data lines. The empty sales reply gives 1, and the two
        // order lines give 3 rather than one grouped order.
        QCOMPARE(xml.count("<row>"), orders ? 3 : 1);

        // A failing query: the message on the page, no picker, no file.
        QVERIFY(QFile::remove(path));
        // Cleared so that any call to the picker would leave it non-empty.
        suggested.clear();
        QVERIFY(m_fake.scriptError(QStringLiteral("DRUFT.SalesReport"), 50000, QStringLiteral("No reports today")));
        QVERIFY(m_fake.scriptError(QStringLiteral("DRUFT.OrderSummary"), 50000, QStringLiteral("No reports today")));
        QTest::mouseClick(page->btnExport, Qt::LeftButton);
        QVERIFY(page->ErrorText().contains(QStringLiteral("No reports today")));
        QVERIFY(suggested.isEmpty());
        QVERIFY(!QFile::exists(path));
    }
};

ZOLT_TEST_MAIN(TestReports)
#include "tst_reports.moc"
