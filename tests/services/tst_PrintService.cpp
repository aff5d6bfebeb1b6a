// The receipt print client against the print service stand-in.

#include "services/PrintService.h"

#include "SettingsFixture.h"
#include "models/Errors.h"
#include "services/Http/HttpError.h"
#include "support/FakeWebService.h"
#include "support/TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace ZOLT::Win10::Core::Models;
using namespace ZOLT::Win10::Core::Services;
using ZoltTest::ScriptedReply;

class TestPrintService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    // Clears the view that init installed, so the shared map is no longer current once the last
    // test has run.
    void cleanupTestCase() { LocalSettingsView::SetCurrent(nullptr); }

    void postsTheReceipt();
    void cashNotRecordedIsSentAsNull();
    void badAddressSendsNothing_data();
    void badAddressSendsNothing();
    void noSettingsViewCountsAsMissing();
    void trailingSlashInTheSetting_data();
    void trailingSlashInTheSetting();
    void anySuccessBodyIsDropped();
    void failureStatusFails();
    void addressIsReadOnEveryCall();

private:
    // Builds a receipt with one taxable line of 2 × 5.65, a total of 11.30 and tax of 1.30; cash
    // is set only when given, so std::nullopt leaves CashReceived unset.
    static std::shared_ptr<POSPrintOrder> receipt(std::optional<QString> cash);

    // Started once in initTestCase with print_service.py; it records each request it receives,
    // which the tests read back through requests().
    ZoltTest::FakeWebService m_fake;
    // One map for the whole run: init clears and refills it, and tests edit it between calls to
    // see what RemotePrintOrder reads.
    std::shared_ptr<MapSettings> m_settings = std::make_shared<MapSettings>();
};

void TestPrintService::initTestCase()
{
    QVERIFY2(m_fake.start(QStringLiteral("print_service.py")), qPrintable(m_fake.error()));
}

void TestPrintService::init()
{
    // Reset before each test so requests() holds only this test's calls and the size checks can
    // expect exactly 1 or 2.
    QVERIFY(m_fake.reset());
    m_settings->values.clear();
    // RemotePrintOrder adds "/PrintOrder" to this address, so the expected target is
    // "/till1/PrintOrder".
    m_settings->values.insert(QStringLiteral("PrintUrl"), m_fake.baseUrl(QStringLiteral("/till1")));
    LocalSettingsView::SetCurrent(m_settings);
}

std::shared_ptr<POSPrintOrder> TestPrintService::receipt(std::optional<QString> cash)
{
    auto order = std::make_shared<POSPrintOrder>();
    auto line = std::make_shared<POSPrintItem>();
    line->SetItemId(17);
    line->SetTaxable(true);
    line->SetItemDesc(QStringLiteral("Café crème"));
    line->SetQty(2);
    line->SetPrice(Decimal::Parse(u"5.65"));
    order->OrderItems()->append(line);
    if (cash)
        order->SetCashReceived(Decimal::Parse(*cash));
    order->SetTotal(Decimal::Parse(u"11.30"));
    order->SetTax(Decimal::Parse(u"1.30"));
    return order;
}

void TestPrintService::postsTheReceipt()
{
    PrintService::RemotePrintOrder(receipt(QStringLiteral("20.00")));

    const auto sent = m_fake.requests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].method, QStringLiteral("POST"));
    QCOMPARE(sent[0].target, QStringLiteral("/till1/PrintOrder"));
    QCOMPARE(sent[0].header("Content-Type"), QByteArray("application/json"));
    QVERIFY(!sent[0].hasHeader("Accept"));

    const QJsonObject body = QJsonDocument::fromJson(sent[0].body).object();
    // QJsonObject::keys() comes back sorted, so this checks which top-level keys are present, not
    // the order in which they were written.
    QCOMPARE(body.keys(), (QStringList{"CashReceived", "OrderItems", "Tax", "Total"}));
    QCOMPARE(body.value("CashReceived").toDouble(), 20.0);
    QCOMPARE(body.value("Total").toDouble(), 11.30);
    const QJsonObject line = body.value("OrderItems").toArray().at(0).toObject();
    QCOMPARE(line.keys(), (QStringList{"ItemDesc", "ItemId", "Price", "Qty", "Taxable"}));
    QCOMPARE(line.value("ItemDesc").toString(), QStringLiteral("Café crème"));
    // The parsed object cannot show field order, so the raw body is checked too: OrderItems comes
    // first and each line starts with ItemId.
    QVERIFY(sent[0].body.startsWith("{\"OrderItems\":[{\"ItemId\":17,"));
}

void TestPrintService::cashNotRecordedIsSentAsNull()
{
    PrintService::RemotePrintOrder(receipt(std::nullopt));

    const auto sent = m_fake.requests();
    QCOMPARE(sent.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(sent[0].body).object();
    QVERIFY(body.contains("CashReceived"));
    // A cash amount that was never set is still sent, as an explicit JSON null rather than an
    // omitted key.
    QVERIFY(body.value("CashReceived").isNull());
}

// Each row is an address that must be refused before anything is sent: absent, empty, without a
// scheme, a relative or rooted path, or a non-HTTP scheme.
void TestPrintService::badAddressSendsNothing_data()
{
    QTest::addColumn<std::optional<QString>>("printUrl");
    QTest::newRow("missing") << std::optional<QString>();
    QTest::newRow("empty") << std::optional<QString>(QString());
    QTest::newRow("bare word") << std::optional<QString>(QStringLiteral("printer"));
    QTest::newRow("relative path") << std::optional<QString>(QStringLiteral("till1/print"));
    QTest::newRow("rooted path") << std::optional<QString>(QStringLiteral("/print"));
    QTest::newRow("not a web address") << std::optional<QString>(QStringLiteral("file:///tmp"));
}

void TestPrintService::badAddressSendsNothing()
{
    QFETCH(std::optional<QString>, printUrl);
    // The key is removed and only put back when the row has a value, so "missing" has no key at
    // all while "empty" has an empty string.
    m_settings->values.remove(QStringLiteral("PrintUrl"));
    if (printUrl)
        m_settings->values.insert(QStringLiteral("PrintUrl"), *printUrl);

    try {
        PrintService::RemotePrintOrder(receipt(std::nullopt));
        // QFAIL returns from the test instead of throwing, so the catch below cannot swallow it.
        QFAIL("the call did not fail");
    } catch (const std::exception& error) {
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Print API URL is not set or not valid"));
    }
    QVERIFY(m_fake.requests().isEmpty());
}

void TestPrintService::noSettingsViewCountsAsMissing()
{
    // With no settings view at all, the call fails the same way as with no address and still sends
    // nothing.
    LocalSettingsView::SetCurrent(nullptr);
    QVERIFY_THROWS_EXCEPTION(HttpError, PrintService::RemotePrintOrder(receipt(std::nullopt)));
    QVERIFY(m_fake.requests().isEmpty());
}

void TestPrintService::trailingSlashInTheSetting_data()
{
    QTest::addColumn<QString>("basePath");
    QTest::addColumn<QString>("sentTarget");
    // The setting is joined to "/PrintOrder" without trimming, so "/till1/" produces a double
    // slash in the target.
    QTest::newRow("path with trailing slash") << "/till1/"
                                              << "/till1//PrintOrder";
    // QtNetwork writes a path that starts with "//" with one slash: the
    // request line could not tell it from an authority otherwise.
    QTest::newRow("host with trailing slash") << "/"
                                              << "/PrintOrder";
}

void TestPrintService::trailingSlashInTheSetting()
{
    QFETCH(QString, basePath);
    QFETCH(QString, sentTarget);
    m_settings->values.insert(QStringLiteral("PrintUrl"), m_fake.baseUrl(basePath));
    PrintService::RemotePrintOrder(receipt(std::nullopt));

    const auto sent = m_fake.requests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].target, sentTarget);
}

// A 200 reply with a plain-text body is accepted: the call returns without throwing and does not
// parse the body.
void TestPrintService::anySuccessBodyIsDropped()
{
    ScriptedReply reply(200, QStringLiteral("printed, thank you"));
    reply.contentType = QStringLiteral("text/plain");
    QVERIFY(m_fake.script(reply));
    PrintService::RemotePrintOrder(receipt(std::nullopt));
    QCOMPARE(m_fake.requests().size(), 1);
}

void TestPrintService::failureStatusFails()
{
    // A 500 reply must raise HttpError carrying that status, with "500" in its message; exactly
    // one request shows there was no retry.
    QVERIFY(m_fake.script(ScriptedReply(500, QStringLiteral("\"printer on fire\""))));
    try {
        PrintService::RemotePrintOrder(receipt(std::nullopt));
        QFAIL("the call did not fail");
    } catch (const HttpError& error) {
        QCOMPARE(error.status(), 500);
        QVERIFY2(error.message().contains(QLatin1String("500")), qPrintable(error.message()));
    }
    QCOMPARE(m_fake.requests().size(), 1);
}

// The second call goes to /till2, so the address is read from the settings on each call rather
// than kept from the first call.
void TestPrintService::addressIsReadOnEveryCall()
{
    PrintService::RemotePrintOrder(receipt(std::nullopt));
    m_settings->values.insert(QStringLiteral("PrintUrl"), m_fake.baseUrl(QStringLiteral("/till2")));
    PrintService::RemotePrintOrder(receipt(std::nullopt));

    const auto sent = m_fake.requests();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0].target, QStringLiteral("/till1/PrintOrder"));
    QCOMPARE(sent[1].target, QStringLiteral("/till2/PrintOrder"));
}

ZOLT_TEST_GUILESS_MAIN(TestPrintService)
#include "tst_PrintService.moc"
