// Offline orders: stored whole, never replacing one another, and a crash
// before the rename leaves nothing that looks like an order.

#include "utilities/AppHelpers.h"
#include "utilities/ApplicationData.h"
#include "utilities/AtomicFile.h"

#include "conversion/Json.h"
#include "services/APIService.h"
#include "services/SqlServerDataService.h"
#include "support/CuttingProxy.h"
#include "support/FakeSqlServer.h"
#include "support/FakeWebService.h"
#include "support/TestMain.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

#include <unistd.h>

using namespace ZOLT::Win10::Helpers;
using ZOLT::Win10::Core::Helpers::Json;
using ZOLT::Win10::Core::Models::POSOrder;
using ZOLT::Win10::Core::Models::POSOrderItems;
using ZOLT::Win10::Core::Models::POSPayment;
using ZOLT::Win10::Core::Models::RecordList;
using ZOLT::Win10::Core::Services::APIService;
using ZOLT::Win10::Core::Services::SqlServerDataService;

namespace {

// Builds a complete order in which only the customer id varies, so tests tell submitted orders
// apart by it; subtotal 10 plus tax 1.3 gives the payment total 11.3, and change 8.7 is cash 20
// minus 11.3.
std::shared_ptr<POSOrder> makeOrder(int customerId)
{
    auto payment = std::make_shared<POSPayment>();
    payment->SetTotal(11.3);
    payment->SetCash(20);
    payment->SetChange(8.7);
    auto item = std::make_shared<POSOrderItems>();
    item->SetId(17);
    item->SetQty(2);
    item->SetPrice(5);
    auto order = std::make_shared<POSOrder>();
    order->SetCustomerId(customerId);
    order->SetOrderSubTotal(10);
    order->SetTaxAmount(1.3);
    order->SetTaxRate(1.13);
    order->SetOrderDate(QDateTime(QDate(2024, 3, 15), QTime(14, 30, 25)));
    order->SetPayment(payment);
    order->SetOrderItems(std::make_shared<RecordList<POSOrderItems>>(RecordList<POSOrderItems>{item}));
    return order;
}

QStringList storedOrders()
{
    // Names in the local folder matching the offline-order pattern, sorted by name so they can be
    // compared directly with expected QStringLists.
    return QDir(ApplicationData::localFolder()).entryList({AppHelpers::OfflineOrderPattern}, QDir::Files, QDir::Name);
}

QStringList setAsideOrders()
{
    // Files in the rejected-orders subfolder, where orders that must not be sent again end up.
    return QDir(QDir(ApplicationData::localFolder()).filePath(AppHelpers::RejectedOrdersFolder)).entryList(QDir::Files);
}

QByteArray contentOf(const QString& name)
{
    QFile f(QDir(ApplicationData::localFolder()).filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Plants a file directly, bypassing StoreOfflineOrder, so tests can stage names and contents it
// would never produce; a failing QVERIFY returns only from this helper.
void writeOrderFile(const QString& name, const QByteArray& content)
{
    QFile f(QDir(ApplicationData::localFolder()).filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// The child's part of crashBeforeRenameLeavesNoOrder: dies where a power cut would.
int storeAndDie()
{
    // The hook runs just before the atomic rename; _exit skips destructors and Qt cleanup, so the
    // process ends as abruptly as a power cut, and 42 tells the parent the hook was reached.
    AtomicFile::setBeforeRenameHookForTesting([](const QString&) { ::_exit(42); });
    AppHelpers::StoreOfflineOrder(makeOrder(1));
    // Reached only when the hook never fired, so the parent sees 0 instead of 42 and fails.
    return 0;
}

}  // namespace

class TestOfflineOrders : public QObject
{
    Q_OBJECT

private:
    // The data web service accepts /SubmitOrder with the given status.
    void acceptOrders(int status)
    {
        // Resetting first means requests() afterwards holds only what the current test caused,
        // which nothingStoredSendsNothing and the submittedCustomers counts rely on.
        QVERIFY(m_service.reset());
        ZoltTest::ScriptedReply reply(status, status == 200 ? QStringLiteral("101") : QStringLiteral("\"refused\""));
        reply.method = QStringLiteral("POST");
        reply.path = QStringLiteral("/SubmitOrder");
        // Repeats so every order in one submission run gets the same answer, not just the first.
        reply.repeat = true;
        QVERIFY(m_service.script(reply));
    }
    // Decodes each /SubmitOrder body back into an order and returns the customer ids sorted, so
    // checks do not depend on the order files were sent in.
    QList<int> submittedCustomers()
    {
        QList<int> ids;
        for (const auto& r : m_service.requests())
            if (r.path() == QLatin1String("/SubmitOrder"))
                ids << Json::ToObjectUtf8<std::shared_ptr<POSOrder>>(r.body)->CustomerId();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // The route stored orders take, "web" or "database", and how its back
    // end answers an order: "accepted", "refused" (a 500, a procedure's
    // error) or "lost" (the connection closes after the order went).
    void answerOrders(const QString& route, const QString& answer)
    {
        APIService::UseAPI = route == QLatin1String("web");
        APIService::APIBaseUrl = m_service.baseUrl();
        // Both back ends are pointed at the fakes whatever the route; clearing the SQL fake's
        // calls keeps arrivals() counting only this test.
        SqlServerDataService::AppConnectionString = m_sql.connectionString();
        QVERIFY(m_sql.clear());
        // The web service answers 500 only for "refused"; for "lost" it still accepts, and the
        // loss comes from the proxy placed in front of it.
        acceptOrders(answer == QLatin1String("refused") ? 500 : 200);
        m_proxy.reset();
        if (answer == QLatin1String("lost") && APIService::UseAPI) {
            // The proxy's base URL replaces the direct one, so the order still reaches the service
            // while the answer does not come back.
            m_proxy = std::make_unique<ZoltTest::CuttingProxy>(m_service.port(), -1);
            APIService::APIBaseUrl = m_proxy->baseUrl();
        }
        const QString procedure = QStringLiteral("DRUFT.AddPOSOrder");
        // The database side is scripted to match: a procedure error numbered 50000 for "refused",
        // a dropped connection for "lost", and an output of 101 for an accepted order.
        if (answer == QLatin1String("refused"))
            QVERIFY(m_sql.scriptError(procedure, 50000, QStringLiteral("The order was refused.")));
        else if (answer == QLatin1String("lost"))
            QVERIFY(m_sql.scriptProc(procedure, {{QStringLiteral("dropConnection"), true}}));
        else
            QVERIFY(m_sql.scriptProc(procedure, {{QStringLiteral("output"), 101}}));
    }
    // The orders that reached the back end of the route in use.
    int arrivals()
    {
        if (APIService::UseAPI)
            return int(submittedCustomers().size());
        int count = 0;
        // Each comparison yields a bool that adds 0 or 1, so count is the number of calls to the
        // order procedure.
        for (const QJsonValue& call : m_sql.calls())
            count += call.toObject().value(QStringLiteral("name")).toString() == QLatin1String("DRUFT.AddPOSOrder");
        return count;
    }

    ZoltTest::FakeWebService m_service;
    ZoltTest::FakeSqlServer m_sql;
    // Set only for web-route answers that are lost; reset at the start of each test and of each
    // answerOrders call.
    std::unique_ptr<ZoltTest::CuttingProxy> m_proxy;

private slots:
    void initTestCase()
    {
        // The fakes are started once for all tests; each test then rescripts them through
        // acceptOrders or answerOrders.
        QVERIFY2(m_service.start(QStringLiteral("data_service.py")), qPrintable(m_service.error()));
        QVERIFY2(m_sql.start(), qPrintable(m_sql.error()));
        APIService::UseAPI = true;
        APIService::APIBaseUrl = m_service.baseUrl();
    }

    // Returns to the web route and empties the local folder of files, hidden ones included, and of
    // the rejected folder, so each test starts with no stored, sending or set-aside orders.
    void init()
    {
        m_proxy.reset();
        APIService::UseAPI = true;
        APIService::APIBaseUrl = m_service.baseUrl();
        QDir folder(ApplicationData::localFolder());
        QDir(folder.filePath(AppHelpers::RejectedOrdersFolder)).removeRecursively();
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
            folder.remove(name);
    }

    void cleanupTestCase() { m_sql.stop(); }

    // An order left as "sending" by a run that ended before the answer came
    // is sent again only where its key lets the back end know it again.
    void lostCheckoutKeptWithTheOrder_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("sent");
        // Both on the web route: the key covers the lost checkout; no look-up.
        QTest::newRow("web checkout, web route") << QStringLiteral("web") << QStringLiteral("web") << true;
        // A record that cannot be read never lets its order go unchecked.
        QTest::newRow("unreadable record, web route") << QStringLiteral("web") << QStringLiteral("garbage") << false;
        QTest::newRow("unreadable record, database route")
            << QStringLiteral("database") << QStringLiteral("garbage") << false;
    }

    // Plants a keyed order file and, beside it, a lost-checkout record named by the prefix, the
    // same key and .json; the "garbage" rows keep the record as unparsable text.
    void lostCheckoutKeptWithTheOrder()
    {
        QFETCH(QString, route);
        QFETCH(QString, record);
        QFETCH(bool, sent);
        answerOrders(route, QStringLiteral("accepted"));
        const QString key = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
        const QString name = QStringLiteral("offlineorder_2024031514302507_%1.json").arg(key);
        writeOrderFile(name, Json::StringifyUtf8(makeOrder(8)));
        QByteArray lost = "{not json";
        if (record == QLatin1String("web")) {
            // The record carries an order with the same key as the stored file's name, which is
            // what ties the lost checkout to that order.
            UncertainAttempt attempt{QDateTime::currentDateTimeUtc(), true, QString(), makeOrder(8)};
            attempt.order->SetIdempotencyKey(key);
            lost = QJsonDocument(ToJson(attempt)).toJson();
        }
        const QString recordName = AppHelpers::LostCheckoutPrefix + key + QStringLiteral(".json");
        writeOrderFile(recordName, lost);

        const AppHelpers::OfflineSubmission result = AppHelpers::SubmitOfflineOrders();

        // When not sent, the order is moved whole to the rejected folder under its own name with
        // one notice naming the record file; in every row the record is removed and no order
        // waits.
        QCOMPARE(arrivals(), sent ? 1 : 0);
        QCOMPARE(result.sent, sent ? 1 : 0);
        QCOMPARE(setAsideOrders(), sent ? QStringList() : QStringList{name});
        if (!sent) {
            QCOMPARE(result.notices.size(), 1);
            QVERIFY2(result.notices.first().contains(recordName), qPrintable(result.notices.first()));
        }
        QVERIFY(storedOrders().isEmpty());
        QVERIFY(!QFile::exists(QDir(ApplicationData::localFolder()).filePath(recordName)));
    }

    void orderLeftSendingByAnEarlierRun_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("keyed");
        QTest::addColumn<bool>("sentAgain");
        // Only the web route with a key in the name sends again; without a key, or on the database
        // route, the order is set aside.
        QTest::newRow("web, with its key") << "web" << true << true;
        QTest::newRow("web, without a key") << "web" << false << false;
        QTest::newRow("database, with its key") << "database" << true << false;
        QTest::newRow("database, without a key") << "database" << false << false;
    }
    void orderLeftSendingByAnEarlierRun()
    {
        QFETCH(QString, route);
        QFETCH(bool, keyed);
        QFETCH(bool, sentAgain);
        answerOrders(route, QStringLiteral("accepted"));
        const QString key = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
        const QString name = keyed ? QStringLiteral("offlineorder_2024031514302507_%1.json").arg(key)
                                   : QStringLiteral("offlineorder_2024031514302507.json");
        // The sending prefix marks the order as already handed to the back end by a run that never
        // saw the answer.
        writeOrderFile(AppHelpers::SendingPrefix + name, Json::StringifyUtf8(makeOrder(8)));

        const AppHelpers::OfflineSubmission result = AppHelpers::SubmitOfflineOrders();

        QCOMPARE(arrivals(), sentAgain ? 1 : 0);
        QCOMPARE(result.sent, sentAgain ? 1 : 0);
        if (sentAgain && route == QLatin1String("web"))
            QCOMPARE(m_service.requests().first().header("Idempotency-Key"), key.toLatin1());
        QCOMPARE(setAsideOrders(), sentAgain ? QStringList() : QStringList{AppHelpers::SendingPrefix + name});
        QCOMPARE(result.notices.size(), sentAgain ? 0 : 1);
        // Nothing of the order is left; the sale record notes a sent order as the till's own.
        QStringList left = QDir(ApplicationData::localFolder()).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(CartSale::FileName);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
    }

    // A stored order whose answer is lost waits for the next time only where
    // a second arrival is harmless (the web route, by its key); on the
    // database route it is set aside and named to the cashier.
    void storedOrderThatFails_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("setAside");
        QTest::newRow("web, refused") << "web"
                                      << "refused" << false;
        QTest::newRow("web, answer lost") << "web"
                                          << "lost" << false;
        QTest::newRow("database, refused") << "database"
                                           << "refused" << false;
        QTest::newRow("database, answer lost") << "database"
                                               << "lost" << true;
    }
    void storedOrderThatFails()
    {
        QFETCH(QString, route);
        QFETCH(QString, answer);
        QFETCH(bool, setAside);
        answerOrders(route, answer);
        const QString name = QFileInfo(AppHelpers::StoreOfflineOrder(makeOrder(9))).fileName();

        const AppHelpers::OfflineSubmission result = AppHelpers::SubmitOfflineOrders();

        // Every row reaches the back end exactly once, lost answers included, since the loss comes
        // after the order arrived.
        QCOMPARE(arrivals(), 1);
        QCOMPARE(result.sent, 0);
        QCOMPARE(storedOrders(), setAside ? QStringList() : QStringList{name});
        // A set-aside order keeps the sending prefix, showing it was renamed before being sent.
        QCOMPARE(setAsideOrders(), setAside ? QStringList{AppHelpers::SendingPrefix + name} : QStringList());
        QCOMPARE(result.notices.size(), setAside ? 1 : 0);
        if (setAside)
            QVERIFY2(result.notices.first().contains(QStringLiteral("check the order summary")),
                     qPrintable(result.notices.first()));

        // The next submission, with the back end answering, sends what waits
        // and nothing that was set aside.
        answerOrders(route, QStringLiteral("accepted"));
        // With the back end accepting, a waiting order is sent once, while a set-aside one stays
        // where it is.
        QCOMPARE(AppHelpers::SubmitOfflineOrders().sent, setAside ? 0 : 1);
        QCOMPARE(arrivals(), setAside ? 0 : 1);
        QVERIFY(storedOrders().isEmpty());
    }

    void orderIsStoredAsItsJson()
    {
        const auto order = makeOrder(5236);
        // With the key emptied, StoreOfflineOrder must assign one and write it back into the
        // order, as the check below requires.
        order->SetIdempotencyKey(QString());
        const QDateTime before = QDateTime::currentDateTime();
        const QString path = AppHelpers::StoreOfflineOrder(order);
        const QStringList names = storedOrders();
        QCOMPARE(names.size(), 1);
        QCOMPARE(QFileInfo(path).fileName(), names.first());
        // offlineorder_ + 16 digits of the local time + _ + the order's key + .json
        QVERIFY(!order->IdempotencyKey().isEmpty());
        // With a 36-character key the name is 13 + 16 + 1 + 36 + 5 = 71 characters.
        QCOMPARE(names.first().size(), int(std::strlen("offlineorder_") + 16 + 1 + 36 + 5));
        QVERIFY(names.first().endsWith(QLatin1Char('_') + order->IdempotencyKey() + QStringLiteral(".json")));
        // Plain string comparison works because the digits are fixed width, so a name taken after
        // before sorts at or after its 14-digit prefix.
        QVERIFY(names.first() >= QStringLiteral("offlineorder_") + before.toString(QStringLiteral("yyyyMMddHHmmss")));
        QCOMPARE(contentOf(names.first()), Json::StringifyUtf8(order));
        QVERIFY(!contentOf(names.first()).startsWith("\xEF\xBB\xBF"));
        // Exactly one file, hidden ones counted, so no temporary copy is left behind after the
        // rename.
        QCOMPARE(QDir(ApplicationData::localFolder()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void ordersInTheSameInstantAllSurvive()
    {
        // Forty orders stored in quick succession mostly fall in the same hundredth; forty names
        // and forty distinct customers read back show none replaced another.
        constexpr int count = 40;
        for (int i = 0; i < count; ++i)
            AppHelpers::StoreOfflineOrder(makeOrder(i));
        const QStringList names = storedOrders();
        QCOMPARE(names.size(), count);
        QSet<int> customers;
        for (const QString& name : names)
            customers.insert(Json::ToObjectUtf8<std::shared_ptr<POSOrder>>(contentOf(name))->CustomerId());
        QCOMPARE(customers.size(), count);
    }

    void existingFileIsNeverReplaced()
    {
        // Take the name of this very hundredth first; retry when the clock
        // moves on between taking it and storing.
        for (int attempt = 0; attempt < 20; ++attempt) {
            init();
            const QDateTime now = QDateTime::currentDateTime();
            // Fourteen digits of local time plus hundredths padded to two, so 437 ms gives 43 and
            // 5 ms gives 00, sixteen digits in all.
            const QString stamp = now.toString(QStringLiteral("yyyyMMddHHmmss"))
                + QStringLiteral("%1").arg(now.time().msec() / 10, 2, 10, QLatin1Char('0'));
            const auto order = makeOrder(2);
            order->SetIdempotencyKey(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
            const QString taken = QStringLiteral("offlineorder_%1_%2.json").arg(stamp, order->IdempotencyKey());
            // The placeholder takes the name StoreOfflineOrder would choose first for this order
            // in this hundredth.
            QFile placeholder(QDir(ApplicationData::localFolder()).filePath(taken));
            QVERIFY(placeholder.open(QIODevice::WriteOnly));
            placeholder.write("an earlier order");
            placeholder.close();

            const QString path = AppHelpers::StoreOfflineOrder(order);
            // The clock moved on before storing, so no clash happened; the next attempt starts
            // again from an empty folder through init().
            if (!QFileInfo(path).fileName().contains(stamp))
                continue;
            // On a clash the store inserts _1 after the stamp and keeps the key, leaving the
            // earlier file's content as it was.
            QCOMPARE(QFileInfo(path).fileName(),
                     QStringLiteral("offlineorder_%1_1_%2.json").arg(stamp, order->IdempotencyKey()));
            QCOMPARE(contentOf(taken), QByteArray("an earlier order"));
            return;
        }
        QFAIL("the clock never stood still for one hundredth of a second");
    }

    void crashBeforeRenameLeavesNoOrder()
    {
        QProcess child;
        // Runs this same test binary with --store-and-die, which main routes to storeAndDie before
        // any test runs.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--store-and-die")});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 42);
        // Whatever the child wrote before the rename must not match the offline-order pattern.
        QVERIFY(storedOrders().isEmpty());

        // Nothing half-written is ever sent, and the till stores the next order as usual.
        acceptOrders(200);
        AppHelpers::SubmitOfflineOrders();
        QVERIFY(m_service.requests().isEmpty());
        AppHelpers::StoreOfflineOrder(makeOrder(3));
        QCOMPARE(storedOrders().size(), 1);
    }

    void corruptOrderDoesNotStopTheOthers()
    {
        acceptOrders(200);
        // Four files: a valid order, a truncated one, a valid order under a name without digits,
        // and a valid order whose name falls outside the pattern.
        writeOrderFile(QStringLiteral("offlineorder_20240315143025071.json"), Json::StringifyUtf8(makeOrder(1)));
        writeOrderFile(QStringLiteral("offlineorder_20240315143025072.json"), "{\"CustomerId\": 2, \"Payment\": ");
        writeOrderFile(QStringLiteral("offlineorder_x.json"), Json::StringifyUtf8(makeOrder(3)));
        writeOrderFile(QStringLiteral("notanorder.json"), Json::StringifyUtf8(makeOrder(4)));

        const AppHelpers::OfflineSubmission result = AppHelpers::SubmitOfflineOrders();

        // Customers 1 and 3 are sent, so offlineorder_x.json counts as an order while
        // notanorder.json is ignored.
        QCOMPARE(submittedCustomers(), (QList<int>{1, 3}));
        QCOMPARE(result.sent, 2);
        // The unreadable one is set aside, once, and named to the cashier.
        QVERIFY(storedOrders().isEmpty());
        const QDir rejected(QDir(ApplicationData::localFolder()).filePath(AppHelpers::RejectedOrdersFolder));
        // The unreadable file is set aside under its own name with no sending prefix, unlike
        // orders the back end refused.
        QCOMPARE(rejected.entryList(QDir::Files), QStringList{QStringLiteral("offlineorder_20240315143025072.json")});
        QCOMPARE(result.notices.size(), 1);
        QVERIFY2(result.notices.first().contains(QStringLiteral("offlineorder_20240315143025072.json")),
                 qPrintable(result.notices.first()));
        QVERIFY(QFile::exists(QDir(ApplicationData::localFolder()).filePath(QStringLiteral("notanorder.json"))));
        // A second run raises no notice, so a set-aside order is reported only once.
        QVERIFY(AppHelpers::SubmitOfflineOrders().notices.isEmpty());
    }

    void nothingStoredSendsNothing()
    {
        acceptOrders(200);
        AppHelpers::SubmitOfflineOrders();
        QVERIFY(m_service.requests().isEmpty());
    }

    void refusedOrderWaitsForTheNextTime()
    {
        // Stored before the service is scripted; the reset inside the second acceptOrders is why
        // the second check still sees a single request for customer 7.
        AppHelpers::StoreOfflineOrder(makeOrder(7));
        acceptOrders(500);
        AppHelpers::SubmitOfflineOrders();
        QCOMPARE(submittedCustomers(), QList<int>{7});
        QCOMPARE(storedOrders().size(), 1);

        acceptOrders(200);
        AppHelpers::SubmitOfflineOrders();
        QCOMPARE(submittedCustomers(), QList<int>{7});
        QVERIFY(storedOrders().isEmpty());
    }

    void clientErrorSetsTheOrderAside_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("setAside");
        // 400 and 422 set the order aside; 408, 409, 429 and 500 leave it waiting for the next
        // run.
        QTest::newRow("400 bad request") << 400 << true;
        QTest::newRow("422 unprocessable") << 422 << true;
        QTest::newRow("408 time-out") << 408 << false;
        QTest::newRow("409 conflict") << 409 << false;
        QTest::newRow("429 too many requests") << 429 << false;
        QTest::newRow("500 server error") << 500 << false;
    }

    // An order the back office refuses outright is not sent before every
    // later sale for ever: it is set aside with the reason, and said.
    void clientErrorSetsTheOrderAside()
    {
        QFETCH(int, status);
        QFETCH(bool, setAside);
        const QString path = AppHelpers::StoreOfflineOrder(makeOrder(8));
        const QString name = QFileInfo(path).fileName();
        acceptOrders(status);

        const AppHelpers::OfflineSubmission result = AppHelpers::SubmitOfflineOrders();
        QCOMPARE(submittedCustomers(), QList<int>{8});
        const QDir rejected(QDir(ApplicationData::localFolder()).filePath(AppHelpers::RejectedOrdersFolder));
        QCOMPARE(storedOrders().isEmpty(), setAside);
        // The set-aside copy keeps the sending prefix it was given before being sent.
        QCOMPARE(rejected.exists(AppHelpers::SendingPrefix + name), setAside);
        QCOMPARE(result.notices.size(), setAside ? 1 : 0);
        if (setAside) {
            QVERIFY2(result.notices.first().contains(name) && result.notices.first().contains(QString::number(status)),
                     qPrintable(result.notices.first()));
            QVERIFY2(result.notices.first().contains(QStringLiteral("refused")), qPrintable(result.notices.first()));
        }

        // The next sending leaves a set-aside order alone.
        AppHelpers::SubmitOfflineOrders();
        // Requests accumulate since the service is not reset: a waiting order is sent again for a
        // total of 2, while a set-aside one stays at 1.
        QCOMPARE(submittedCustomers().size(), setAside ? 1 : 2);
    }

    void unwritableFolderIsAnError()
    {
        const QString local = ApplicationData::localFolder();
        QDir(local).removeRecursively();
        // A plain file where the local folder belongs, so neither storing nor submitting can use
        // that folder and both must throw FileError.
        QFile blocker(local);  // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY_THROWS_EXCEPTION(FileError, AppHelpers::StoreOfflineOrder(makeOrder(4)));
        QVERIFY_THROWS_EXCEPTION(FileError, AppHelpers::SubmitOfflineOrders());
        QFile::remove(local);
    }
};

int main(int argc, char** argv)
{
    // Created before either path so the child process and the test runner both have an application
    // object.
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--store-and-die")
        return storeAndDie();
    return ZoltTest::runTests<TestOfflineOrders>(argc, argv);
}

#include "tst_offlineorders.moc"
