// One sale from end to end: the till's own start-up, shell and sale screen in
// this process (offscreen), the demo back office over real HTTP and TDS. Two
// products are scanned, a weighed one is added, the cashier takes cash and
// prints; the receipt reaches the print service and the order the shop
// database, by either route. With the network down the order becomes an
// offline file, and the next start of the till (a child process running the
// same start-up) sends it. A till of its own in a child process is killed
// while it shows that a checkout's answer was lost, and started again.

#include "App.h"
#include "Views/Controls/CheckOut.h"
#include "Views/Controls/ProductByWeightDialog.h"
#include "Views/MainPage.h"
#include "Views/OrderSummary.h"
#include "Views/SalesReport.h"
#include "data-access/DAL_Reports.h"
#include "platform/Application.h"
#include "platform/MessageDialog.h"
#include "platform/Window.h"
#include "services/APIService.h"
#include "services/SqlServerDataService.h"
#include "shell/ShellPage.h"
#include "support/DialogDriver.h"
#include "support/FakeService.h"
#include "support/MarkedFaultProxy.h"
#include "support/TestMain.h"
#include "utilities/AppHelpers.h"
#include "utilities/ApplicationData.h"
#include "utilities/CartSale.h"
#include "utilities/LocalSettings.h"
#include "utilities/NetworkInformation.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <memory>

using namespace ZOLT::Win10;
using namespace ZOLT::Win10::Core::Models;
using namespace ZOLT::Win10::Views;
using namespace ZOLT::Win10::Views::Controls;
using ZOLT::Platform::MessageDialog;
using ZOLT::Win10::Core::Helpers::DAL_Reports;
using ZOLT::Win10::Core::Services::APIService;
using ZOLT::Win10::Core::Services::SqlServerDataService;
using ZOLT::Win10::Helpers::ApplicationData;
using ZOLT::Win10::Helpers::LocalSettings;
using ZOLT::Win10::Helpers::NetworkInformation;
using ZOLT::Win10::Helpers::SettingKeys;
using ZoltTest::MarkedFaultProxy;

namespace {

// The probe address, for the child till of the next start.
const char* const ProbeVariable = "ZOLT_E2E_PROBE";

QStringList OfflineOrderFiles()
{
    return QDir(ApplicationData::localFolder()).entryList({QStringLiteral("offlineorder_*.json")}, QDir::Files);
}

void Answer(QWidget* modal, const QString& title, const QString& label)
{
    auto* message = qobject_cast<MessageDialog*>(modal);
    QVERIFY2(message, "a message dialog was expected");
    QCOMPARE(message->Title(), title);
    for (QPushButton* button : message->CommandButtons()) {
        if (button->text() == label) {
            button->click();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no command %1").arg(label)));
}

struct Shelf
{
    std::shared_ptr<ZOLT_Product> cola, bread, bananas;
};

// The next start of the till: the same start-up as the ShopPos executable,
// with the probe answered by the back office; it ends once launched.
int RunNextStart(int argc, char** argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Shop"));
    QCoreApplication::setApplicationName(QStringLiteral("ShopPos"));
    return ZOLT::Platform::Application::Start(argc, argv, [] {
        NetworkInformation::OverrideForTesting(true, QUrl(qEnvironmentVariable(ProbeVariable)));
        new App();
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
}

// The child till's settings, from the test.
const char* const TillDataUrl = "ZOLT_E2E_DATA_URL";
const char* const TillConnection = "ZOLT_E2E_CONNECTION";
const char* const TillPrintUrl = "ZOLT_E2E_PRINT_URL";
const char* const TillUseApi = "ZOLT_E2E_USE_API";
// What the child till scans before it checks out (codes joined by commas),
// and the cash it takes.
const char* const TillScan = "ZOLT_E2E_SCAN";
const char* const TillCash = "ZOLT_E2E_CASH";

// A line of the child till's report to the test.
void Report(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

MainPage* SaleScreen()
{
    auto* shell = qobject_cast<ShellPage*>(ZOLT::Platform::Window::Current()->Content());
    return shell && shell->shellFrame() ? qobject_cast<MainPage*>(shell->shellFrame()->Content()) : nullptr;
}

// Answers the child till's dialogs as a cashier: the cash into the checkout,
// "No" to the receipt, "Yes" to clearing the cart, "No" to a question
// whether to send, the only button of a notice. Each message is reported
// ("MESSAGE", title, content); an error is left open, as a cashier reads it.
void AnswerAsACashier(double cash)
{
    auto* timer = new QTimer(qApp);
    auto handled = std::make_shared<QPointer<QWidget>>();
    QObject::connect(timer, &QTimer::timeout, [cash, handled] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == handled->data())
            return;
        *handled = modal;
        if (auto* checkout = qobject_cast<CheckOut*>(modal)) {
            QTest::keyClicks(checkout->txtCash, QString::number(cash));
            checkout->PrimaryButton()->click();
            return;
        }
        auto* message = qobject_cast<MessageDialog*>(modal);
        if (!message)
            return;
        const QString title = message->Title();
        QString content = message->Content();
        Report(QStringLiteral("MESSAGE\t%1\t%2").arg(title, content.replace(QLatin1Char('\n'), QLatin1Char(' '))));
        const QString answer = title == QLatin1String("Clear Cart") ? QStringLiteral("Yes")
            : title == QLatin1String("Checkout") || title == QLatin1String("Order May Be Stored") ? QStringLiteral("No")
                                                                                                  : QString();
        if (title == QLatin1String("Error Occurred"))
            return;
        for (QPushButton* button : message->CommandButtons()) {
            if (answer.isEmpty() || button->text() == answer) {
                button->click();
                return;
            }
        }
    });
    timer->start(10);
}

// Scans, checks out once and ends.
void DriveTill()
{
    const auto fail = [](const char* why) {
        Report(QStringLiteral("FAILED\t") + QLatin1String(why));
        QCoreApplication::exit(3);
    };
    if (!QTest::qWaitFor([] { return SaleScreen() != nullptr; }, 60000))
        return fail("no sale screen");
    QWidget* window = ZOLT::Platform::Window::Current();
    if (!QTest::qWaitForWindowActive(window))
        return fail("the window is not active");
    AnswerAsACashier(qEnvironmentVariable(TillCash).toDouble());

    const QStringList codes = qEnvironmentVariable(TillScan).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& code : codes) {
        // As a scanner types: into whatever has the focus, then Enter.
        if (!QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }))
            return fail("nothing has the focus");
        QTest::keyClicks(QApplication::focusWidget(), code);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    // The cart is on disk before it is paid for, as the cashier's scans leave it.
    if (!QTest::qWaitFor(
            [] { return !App::Cart()->isEmpty() && QFile::exists(ApplicationData::localFile(App::CartFile)); }))
        return fail("no cart to check out");
    Report(QStringLiteral("CART\t%1").arg(App::Cart()->size()));
    SaleScreen()->btnCash->click();
    Report(QStringLiteral("DONE\t%1").arg(App::Cart()->size()));
    QCoreApplication::quit();
}

// A till with folders of its own, as the ShopPos executable starts it, that
// checks out its cart once (DriveTill).
int RunTill(int argc, char** argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Shop"));
    QCoreApplication::setApplicationName(QStringLiteral("ShopPos"));
    return ZOLT::Platform::Application::Start(argc, argv, [] {
        LocalSettings& settings = LocalSettings::current();
        settings.setValue(SettingKeys::DataUrl, qEnvironmentVariable(TillDataUrl));
        settings.setValue(SettingKeys::UseAPI, qEnvironmentVariable(TillUseApi) == QLatin1String("1"));
        settings.setValue(SettingKeys::PrintUrl, qEnvironmentVariable(TillPrintUrl));
        settings.setValue(SettingKeys::DbConnShop, qEnvironmentVariable(TillConnection));
        settings.setValue(SettingKeys::TaxRate, QStringLiteral("13"));
        NetworkInformation::OverrideForTesting(true, QUrl(qEnvironmentVariable(ProbeVariable)));
        new App();
        QTimer::singleShot(0, qApp, DriveTill);
    });
}

}  // namespace

class TestEndToEndSale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void onlineSale_data();
    void onlineSale();
    void offlineSaleIsSentAtTheNextStart();
    void retryAfterALostAnswer_data();
    void retryAfterALostAnswer();
    void orderSummaryUnreadableAsksFirst();
    void lostCheckoutStoredOfflineIsLookedFor_data();
    void lostCheckoutStoredOfflineIsLookedFor();
    void retryAfterTheTillWasKilled_data();
    void retryAfterTheTillWasKilled();

private:
    struct Seen
    {
        QString title, content;
    };
    // F12, the cash, "No" to the receipt; then every message is noted and
    // answered: "Yes" to clearing the cart, sendAnswer to a question whether
    // to send, the only button of any other. The messages, in order.
    QList<Seen> CheckOutAgain(double cash, const QString& sendAnswer);
    void WatchMessages();
    QSet<int> OrderIds() const;
    // The back office behind a proxy that loses the order's answer once.
    void ThroughProxy(bool useApi, quint16 proxyPort);

    QList<Seen> m_seen;
    QString m_sendAnswer;
    int m_sales = 0;

    MainPage* Page() const;
    void Scan(const QString& code);
    void Weigh(const QString& code, const QString& weight);
    // Checkout with cash, "Yes" to the receipt, "Yes" to clearing the cart.
    void SellForCash(double cash, bool screenshots);
    QJsonObject LastReceipt() const;
    QList<std::shared_ptr<OrdSumDetail>> OrderLines(int orderId) const;
    int LastOrderId() const;

    QTemporaryDir m_office{QDir::temp().filePath(QStringLiteral("demo-office-XXXXXX"))};
    ZoltTest::FakeService m_backOffice;
    QString m_dataUrl, m_probe;
    App* m_app = nullptr;
    Shelf m_shelf;
    QDateTime m_started = QDateTime::currentDateTime().addSecs(-5);
};

void TestEndToEndSale::initTestCase()
{
    QVERIFY(m_office.isValid());
    QVERIFY2(m_backOffice.start(QStringLiteral("demo_backoffice.py"),
                                {"--dir", m_office.path(), "--password", "e2e;pw"}, 60000),
             qPrintable(m_backOffice.error()));
    m_dataUrl = QStringLiteral("http://127.0.0.1:%1/api/").arg(m_backOffice.port(0));
    m_probe = m_dataUrl + QStringLiteral("ConnectTest");
    qputenv(ProbeVariable, m_probe.toUtf8());

    // What scripts/run-till writes: the web route first.
    LocalSettings& settings = LocalSettings::current();
    settings.setValue(SettingKeys::DataUrl, m_dataUrl);
    settings.setValue(SettingKeys::UseAPI, true);
    settings.setValue(SettingKeys::PrintUrl, QStringLiteral("http://127.0.0.1:%1").arg(m_backOffice.port(1)));
    settings.setValue(SettingKeys::DbConnShop,
                      QStringLiteral("Data Source=127.0.0.1,%1;Initial Catalog=shop;User ID=till;Password=\"e2e;pw\"")
                          .arg(m_backOffice.port(2)));
    settings.setValue(SettingKeys::TaxRate, QStringLiteral("13"));
    // A till that starts clean: no catalogue cache, cart or orders of an earlier run.
    QFile::remove(ApplicationData::localFile(App::ProductCacheFile));
    QFile::remove(ApplicationData::localFile(App::CartFile));
    // The back office is new, so its order numbers start again.
    QFile::remove(ApplicationData::localFile(Helpers::CartSale::FileName));
    Helpers::CartSale::current().reloadForTesting();
    for (const QString& file : OfflineOrderFiles())
        QFile::remove(ApplicationData::localFile(file));

    // The till's start-up, online, and its first launch.
    NetworkInformation::OverrideForTesting(true, QUrl(m_probe));
    m_app = new App();
    QVERIFY2(App::PosProducts()->size() >= 300, "start-up fetched the catalogue from the back office");
    QVERIFY(QFile::exists(ApplicationData::localFile(App::ProductCacheFile)));
    m_app->OnLaunched({QString(), ZOLT::Platform::ApplicationExecutionState::NotRunning, false});
    QWidget* window = ZOLT::Platform::Window::Current();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // The offscreen screen is small; the screenshots show a till's screen.
    window->showNormal();
    window->resize(1280, 800);
    QTRY_VERIFY(Page());

    for (qsizetype i = 0; i < App::PosProducts()->size(); ++i) {
        const auto& p = App::PosProducts()->at(i);
        if (p->Name() == QLatin1String("Cola 355 mL"))
            m_shelf.cola = p;
        else if (p->Name() == QLatin1String("Rye Bread 500 g"))
            m_shelf.bread = p;
        else if (p->Name() == QLatin1String("Bananas"))
            m_shelf.bananas = p;
    }
    QVERIFY(m_shelf.cola && m_shelf.bread && m_shelf.bananas);
    QVERIFY(m_shelf.cola->IsTaxable());
    QCOMPARE(m_shelf.bananas->SoldByWeightUoM(), QStringLiteral("kg"));
}

void TestEndToEndSale::init()
{
    NetworkInformation::OverrideForTesting(true, QUrl(m_probe));
    App::Cart()->clear();  // what a failed test left behind
    Helpers::CartSale::current().end();
}

void TestEndToEndSale::cleanupTestCase()
{
    NetworkInformation::OverrideForTesting(std::nullopt, std::nullopt);
    if (m_app)
        emit m_app->Suspending();
    delete m_app;
}

MainPage* TestEndToEndSale::Page() const
{
    auto* shell = qobject_cast<ShellPage*>(ZOLT::Platform::Window::Current()->Content());
    return shell && shell->shellFrame() ? qobject_cast<MainPage*>(shell->shellFrame()->Content()) : nullptr;
}

void TestEndToEndSale::Scan(const QString& code)
{
    // Typed as a scanner types: into whatever has the focus, then Enter.
    QWidget* window = ZOLT::Platform::Window::Current();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTRY_VERIFY(QApplication::focusWidget());
    QTest::keyClicks(QApplication::focusWidget(), code);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

void TestEndToEndSale::Weigh(const QString& code, const QString& weight)
{
    ZoltTest::onNextModal([weight](QWidget* modal) {
        auto* dialog = qobject_cast<ProductByWeightDialog*>(modal);
        QVERIFY2(dialog, "the weight dialog was expected");
        QTest::keyClicks(dialog->txtWeight, weight);
        dialog->PrimaryButton()->click();
    });
    Scan(code);
}

void TestEndToEndSale::SellForCash(double cash, bool screenshots)
{
    const QString out = ZoltTest::testOutputDir();
    if (screenshots)
        ZOLT::Platform::Window::Current()->grab().save(QDir(out).filePath(QStringLiteral("e2e-sale-screen.png")));
    ZoltTest::onNextModal([=](QWidget* modal) {
        auto* checkout = qobject_cast<CheckOut*>(modal);
        QVERIFY2(checkout, "the checkout dialog was expected");
        QTest::keyClicks(checkout->txtCash, QString::number(cash));
        QCoreApplication::processEvents();  // lays the change out before the picture
        if (screenshots)
            checkout->grab().save(QDir(out).filePath(QStringLiteral("e2e-checkout.png")));
        ZoltTest::onNextModal([](QWidget* print) {
            ZoltTest::onNextModal(
                [](QWidget* clear) { Answer(clear, QStringLiteral("Clear Cart"), QStringLiteral("Yes")); });
            Answer(print, QStringLiteral("Checkout"), QStringLiteral("Yes"));
        });
        checkout->PrimaryButton()->click();
    });
    QTest::keyClick(ZOLT::Platform::Window::Current(), Qt::Key_F12);
    QTRY_VERIFY_WITH_TIMEOUT(App::Cart()->isEmpty(), 20000);
}

QJsonObject TestEndToEndSale::LastReceipt() const
{
    const QDir receipts(m_office.filePath(QStringLiteral("receipts")));
    const QStringList files = receipts.entryList({QStringLiteral("receipt-*.json")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        return {};
    QFile file(receipts.filePath(files.last()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QList<std::shared_ptr<OrdSumDetail>> TestEndToEndSale::OrderLines(int orderId) const
{
    QList<std::shared_ptr<OrdSumDetail>> lines;
    for (const auto& line : DAL_Reports::GetOrderSummaryData(m_started, QDateTime::currentDateTime().addSecs(60))) {
        if (line->OrderId() == orderId)
            lines.append(line);
    }
    return lines;
}

int TestEndToEndSale::LastOrderId() const
{
    int last = 0;
    for (const auto& line : DAL_Reports::GetOrderSummaryData(m_started, QDateTime::currentDateTime().addSecs(60)))
        last = std::max(last, line->OrderId());
    return last;
}

void TestEndToEndSale::onlineSale_data()
{
    QTest::addColumn<bool>("useApi");
    QTest::newRow("web route") << true;
    QTest::newRow("database route") << false;
}

void TestEndToEndSale::onlineSale()
{
    QFETCH(bool, useApi);
    // As the settings screen switches the route: stored, and in effect at once.
    LocalSettings::current().setValue(SettingKeys::UseAPI, useApi);
    APIService::UseAPI = useApi;

    const int before = LastOrderId();
    Scan(m_shelf.cola->Gtin());
    Scan(m_shelf.cola->Gtin());
    Scan(m_shelf.bread->Gtin());
    Weigh(m_shelf.bananas->Gtin(), QStringLiteral("1.25"));
    QCOMPARE(App::Cart()->size(), 3);
    // The lines in cart order, which the receipt and the order keep.
    QList<int> ids, quantities;
    for (qsizetype i = 0; i < App::Cart()->size(); ++i) {
        ids.append(App::Cart()->at(i)->ProductId());
        quantities.append(App::Cart()->at(i)->Qty());
    }
    QCOMPARE(quantities.at(ids.indexOf(m_shelf.cola->ProductId())), 2);
    QCOMPARE(quantities.at(ids.indexOf(m_shelf.bananas->ProductId())), 1);
    // The demo shelf: cola 1.29 taxed at 13 % (2 x 1.29 x 1.13 = 2.9154, on
    // the receipt 2.92, tax 0.34), rye bread 4.09 and bananas 1.59 a kg
    // (1.25 kg = 1.99), both exempt. The receipt adds its rounded lines; the
    // payment carries the cart's unrounded total (8.9954), which the shop's
    // books keep to the cent, and a change to the cent.
    const double expectedTotal = 9.00;
    const double expectedTax = 0.34;

    SellForCash(50, useApi);

    // The receipt, as the print service got it.
    const QJsonObject receipt = LastReceipt();
    const QJsonArray items = receipt.value(QStringLiteral("OrderItems")).toArray();
    QCOMPARE(items.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QJsonObject item = items.at(i).toObject();
        QCOMPARE(item.value(QStringLiteral("ItemId")).toInt(), ids.at(i));
        QCOMPARE(item.value(QStringLiteral("Qty")).toInt(), quantities.at(i));
        QCOMPARE(item.value(QStringLiteral("Taxable")).toBool(), ids.at(i) == m_shelf.cola->ProductId());
    }
    const QString weighed =
        items.at(ids.indexOf(m_shelf.bananas->ProductId())).toObject().value(QStringLiteral("ItemDesc")).toString();
    QVERIFY2(weighed.startsWith(QStringLiteral("Bananas")) && weighed.contains(QStringLiteral("[1.25 ")),
             qPrintable(weighed));
    QCOMPARE(receipt.value(QStringLiteral("CashReceived")).toDouble(), 50.0);
    QCOMPARE(receipt.value(QStringLiteral("Total")).toDouble(), expectedTotal);
    QCOMPARE(receipt.value(QStringLiteral("Tax")).toDouble(), expectedTax);

    // The order, with its lines and payment, in the shop database.
    const int orderId = LastOrderId();
    QVERIFY(orderId > before);
    const auto lines = OrderLines(orderId);
    QCOMPARE(lines.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(lines.at(i)->ProductId(), ids.at(i));
        QCOMPARE(lines.at(i)->Quantity(), quantities.at(i));
    }
    QCOMPARE(lines.at(0)->Cash().toDouble(), 50.0);
    QCOMPARE(lines.at(0)->Change().toDouble(), 41.00);
    // The back office's books agree to the cent with what the till charged and printed.
    Decimal inclTax, tax;
    for (const auto& line : lines) {
        inclTax += line->PriceInclTax();
        tax += line->TaxAmount();
    }
    QCOMPARE(inclTax, Decimal::FromDouble(expectedTotal));
    QCOMPARE(tax, Decimal::FromDouble(expectedTax));
    QCOMPARE(lines.at(0)->PaymentTotal(), inclTax);
    // So do the two report screens.
    {
        OrderSummary summary;
        std::shared_ptr<OrdSummary> shown;
        for (const auto& o : summary.Orders()->Rows())
            shown = o->OrderId() == orderId ? o : shown;
        QVERIFY(shown);
        QCOMPARE(shown->TotalSaleInclTax(), inclTax);
        QCOMPARE(shown->TotalPayment(), inclTax);
        Views::SalesReport sales;
        QVERIFY(sales.Lines()->rowCount() >= 3);
        QVERIFY(summary.ErrorText().isEmpty() && sales.ErrorText().isEmpty());
        const QString out = ZoltTest::testOutputDir();
        summary.resize(1280, 640);
        sales.resize(1280, 640);
        summary.grab().save(QDir(out).filePath(QStringLiteral("e2e-order-summary.png")));
        sales.grab().save(QDir(out).filePath(QStringLiteral("e2e-sales-report.png")));
    }

    // Nothing of the sale is left at the till.
    QVERIFY(App::Cart()->isEmpty());
    QVERIFY(!QFile::exists(ApplicationData::localFile(App::CartFile)));
    QVERIFY(OfflineOrderFiles().isEmpty());
}

void TestEndToEndSale::offlineSaleIsSentAtTheNextStart()
{
    LocalSettings::current().setValue(SettingKeys::UseAPI, true);
    APIService::UseAPI = true;
    NetworkInformation::OverrideForTesting(false, std::nullopt);

    const int before = LastOrderId();
    Scan(m_shelf.bread->Gtin());
    Weigh(m_shelf.bananas->Gtin(), QStringLiteral("1.2"));
    SellForCash(20, false);

    QCOMPARE(LastReceipt().value(QStringLiteral("OrderItems")).toArray().size(), 2);  // printed all the same
    QCOMPARE(OfflineOrderFiles().size(), 1);
    QCOMPARE(LastOrderId(), before);
    QVERIFY(!QFile::exists(ApplicationData::localFile(App::CartFile)));

    // The next start, online again.
    QProcess next;
    next.setProgram(QCoreApplication::applicationFilePath());
    next.setArguments({QStringLiteral("--next-start")});
    next.setProcessChannelMode(QProcess::ForwardedChannels);
    next.start();
    QVERIFY(next.waitForFinished(60000));
    QCOMPARE(next.exitStatus(), QProcess::NormalExit);
    QCOMPARE(next.exitCode(), 0);

    QVERIFY(OfflineOrderFiles().isEmpty());
    const int orderId = LastOrderId();
    QVERIFY(orderId > before);
    const auto lines = OrderLines(orderId);
    QCOMPARE(lines.size(), 2);
    const QList<int> sold{lines.at(0)->ProductId(), lines.at(1)->ProductId()};
    QVERIFY(sold.contains(m_shelf.bread->ProductId()) && sold.contains(m_shelf.bananas->ProductId()));
    QCOMPARE(lines.at(0)->Cash().toDouble(), 20.0);
}

QSet<int> TestEndToEndSale::OrderIds() const
{
    QSet<int> ids;
    for (const auto& line : DAL_Reports::GetOrderSummaryData(m_started, QDateTime::currentDateTime().addSecs(60)))
        ids.insert(line->OrderId());
    return ids;
}

void TestEndToEndSale::ThroughProxy(bool useApi, quint16 proxyPort)
{
    if (useApi)
        APIService::APIBaseUrl = QStringLiteral("http://127.0.0.1:%1/api/").arg(proxyPort);
    else
        SqlServerDataService::AppConnectionString =
            QStringLiteral("Data Source=127.0.0.1,%1;Initial Catalog=shop;User ID=till;Password=\"e2e;pw\"")
                .arg(proxyPort);
}

void TestEndToEndSale::WatchMessages()
{
    ZoltTest::onNextModal(
        [this](QWidget* modal) {
            auto* message = qobject_cast<MessageDialog*>(modal);
            QVERIFY2(message, "a message was expected");
            const QString title = message->Title();
            m_seen.append({title, message->Content()});
            const bool more = title == QLatin1String("Order Stored") || title == QLatin1String("Stored Orders")
                || (title == QLatin1String("Order May Be Stored") && m_sendAnswer == QLatin1String("Yes"));
            if (more)
                WatchMessages();
            if (title == QLatin1String("Clear Cart"))
                Answer(modal, title, QStringLiteral("Yes"));
            else if (title == QLatin1String("Order May Be Stored"))
                Answer(modal, title, m_sendAnswer);
            else
                message->CommandButtons().first()->click();
        },
        30000);
}

QList<TestEndToEndSale::Seen> TestEndToEndSale::CheckOutAgain(double cash, const QString& sendAnswer)
{
    m_seen.clear();
    m_sendAnswer = sendAnswer;
    ZoltTest::onNextModal([=, this](QWidget* modal) {
        auto* checkout = qobject_cast<CheckOut*>(modal);
        QVERIFY2(checkout, "the checkout dialog was expected");
        QTest::keyClicks(checkout->txtCash, QString::number(cash));
        ZoltTest::onNextModal([this](QWidget* print) {
            WatchMessages();
            Answer(print, QStringLiteral("Checkout"), QStringLiteral("No"));
        });
        checkout->PrimaryButton()->click();
    });
    // The checkout button: the whole sequence runs before the click returns.
    Page()->btnCash->click();
    return m_seen;
}

namespace {

// The ways an order's answer is lost: the proxy lets the order through, then
// drops the connection, cuts the reply after keep bytes, or holds it.
struct LostAnswer
{
    const char* name;
    MarkedFaultProxy::Fault fault;
    int keep;
    bool alsoAfterAKill;  // the killed till's rows take one of each kind
};
constexpr LostAnswer LostAnswers[] = {
    {"dropped after the order went", MarkedFaultProxy::Fault::Drop, 0, true},
    {"reply cut after 1 byte", MarkedFaultProxy::Fault::Cut, 1, false},
    {"reply cut after 20 bytes", MarkedFaultProxy::Fault::Cut, 20, true},
    {"reply cut after 120 bytes", MarkedFaultProxy::Fault::Cut, 120, false},
    {"reply held, then the connection lost", MarkedFaultProxy::Fault::Hold, 0, true},
};

}  // namespace

void TestEndToEndSale::retryAfterALostAnswer_data()
{
    QTest::addColumn<bool>("useApi");
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("keep");
    QTest::addColumn<bool>("restart");
    for (const bool useApi : {true, false}) {
        for (const auto& f : LostAnswers) {
            for (const bool restart : {false, true}) {
                QTest::addRow("%s, %s%s", useApi ? "web" : "database", f.name, restart ? ", till restarted" : "")
                    << useApi << int(f.fault) << f.keep << restart;
            }
        }
    }
}

// The back office stores the order and its answer is lost; the cashier
// checks out the same cart again (after a restart of the till or not):
// exactly one order, and the till says what it did.
void TestEndToEndSale::retryAfterALostAnswer()
{
    QFETCH(bool, useApi);
    QFETCH(int, fault);
    QFETCH(int, keep);
    QFETCH(bool, restart);
    LocalSettings::current().setValue(SettingKeys::UseAPI, useApi);
    APIService::UseAPI = useApi;
    const QString baseUrl = APIService::APIBaseUrl;
    const QString connection = SqlServerDataService::AppConnectionString;
    const auto restore = qScopeGuard([=] {
        APIService::APIBaseUrl = baseUrl;
        SqlServerDataService::AppConnectionString = connection;
    });
    MarkedFaultProxy proxy(useApi ? m_backOffice.port(0) : m_backOffice.port(2),
                           useApi ? QByteArray("/SubmitOrder") : MarkedFaultProxy::utf16("AddPOSOrder"),
                           MarkedFaultProxy::Fault(fault), keep, 1500);
    ThroughProxy(useApi, proxy.port());

    const QSet<int> before = OrderIds();
    Scan(m_shelf.cola->Gtin());
    Scan(m_shelf.bread->Gtin());
    const double cash = 20 + ++m_sales;  // each sale its own payment

    const QList<Seen> first = CheckOutAgain(cash, QStringLiteral("No"));
    QVERIFY(proxy.struck());
    QCOMPARE(first.size(), 1);
    QCOMPARE(first.at(0).title, QStringLiteral("Error Occurred"));
    const QString promise = useApi ? QStringLiteral("Checking out this cart again is safe: the back office knows this "
                                                    "sale and does not store it twice.")
                                   : QStringLiteral("Checking out this cart again is safe: the till first looks for "
                                                    "this sale in the order summary and sends it only when it is not "
                                                    "there.");
    QVERIFY2(first.at(0).content.contains(promise), qPrintable(first.at(0).content));
    QCOMPARE(App::Cart()->size(), 2);
    const QSet<int> stored = OrderIds() - before;
    QCOMPARE(stored.size(), 1);  // the lost answer's order did arrive

    if (restart) {
        // In process, as after kill -9: what the till held in memory is
        // gone; the cart and the sale's record come back from their files.
        const auto line = App::Cart()->at(0);
        Helpers::CartSale::current().reloadForTesting();
        m_app->App_Resuming();
        QCOMPARE(App::Cart()->size(), 2);
        QVERIFY(App::Cart()->at(0) != line);
    }

    const QList<Seen> second = CheckOutAgain(cash, QStringLiteral("No"));
    QStringList titles;
    for (const Seen& seen : second)
        titles << seen.title;
    if (useApi) {
        // Sent again with the sale's key: the back office answers with the first order.
        QCOMPARE(titles, QStringList{QStringLiteral("Clear Cart")});
    } else {
        // Found in the order summary: nothing is sent.
        QCOMPARE(titles, (QStringList{QStringLiteral("Order Stored"), QStringLiteral("Clear Cart")}));
        QCOMPARE(second.at(0).content,
                 QStringLiteral("This sale was already stored as order %1.").arg(*stored.constBegin()));
    }
    QVERIFY(App::Cart()->isEmpty());
    QCOMPARE(OrderIds() - before, stored);
    QVERIFY(!QFile::exists(ApplicationData::localFile(Helpers::CartSale::FileName))
            || !Helpers::CartSale::current().uncertain());
}

// The database route cannot read the order summary after a lost answer: the
// cashier is asked, with the time and amount, and "No" sends nothing.
void TestEndToEndSale::orderSummaryUnreadableAsksFirst()
{
    LocalSettings::current().setValue(SettingKeys::UseAPI, false);
    APIService::UseAPI = false;
    const QString connection = SqlServerDataService::AppConnectionString;
    const auto restore = qScopeGuard([=] { SqlServerDataService::AppConnectionString = connection; });
    MarkedFaultProxy lose(m_backOffice.port(2), MarkedFaultProxy::utf16("AddPOSOrder"), MarkedFaultProxy::Fault::Drop);
    ThroughProxy(false, lose.port());

    const QSet<int> before = OrderIds();
    Scan(m_shelf.bread->Gtin());
    const double cash = 20 + ++m_sales;
    QCOMPARE(CheckOutAgain(cash, QStringLiteral("No")).size(), 1);
    QVERIFY(lose.struck());
    const QSet<int> stored = OrderIds() - before;
    QCOMPARE(stored.size(), 1);

    MarkedFaultProxy blind(m_backOffice.port(2), MarkedFaultProxy::utf16("OrderSummary"),
                           MarkedFaultProxy::Fault::Drop);
    ThroughProxy(false, blind.port());
    const QList<Seen> asked = CheckOutAgain(cash, QStringLiteral("No"));
    QVERIFY(blind.struck());
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Order May Be Stored"));
    const QString amount = QStringLiteral("$ %1").arg(QLocale().toString(m_shelf.bread->Price(), 'f', 2));
    QVERIFY2(asked.at(0).content.contains(amount), qPrintable(asked.at(0).content));
    QVERIFY2(asked.at(0).content.contains(QStringLiteral(" at ")), qPrintable(asked.at(0).content));
    QCOMPARE(App::Cart()->size(), 1);
    QCOMPARE(OrderIds() - before, stored);

    // The order summary readable again: the sale completes as stored.
    const QList<Seen> found = CheckOutAgain(cash, QStringLiteral("No"));
    QVERIFY(!found.isEmpty());
    QCOMPARE(found.at(0).content,
             QStringLiteral("This sale was already stored as order %1.").arg(*stored.constBegin()));
    QVERIFY(App::Cart()->isEmpty());
    QCOMPARE(OrderIds() - before, stored);
}

void TestEndToEndSale::lostCheckoutStoredOfflineIsLookedFor_data()
{
    QTest::addColumn<QString>("summary");
    QTest::newRow("found in the order summary") << QStringLiteral("found");
    QTest::newRow("another till's order alike") << QStringLiteral("several");
    QTest::newRow("order summary unreadable") << QStringLiteral("unreadable");
}

// The database route loses a checkout's answer; the till goes offline and
// the cashier stores the same sale offline (after saying Yes). Once online,
// the stored order is not sent before the order summary was asked: found,
// it is not sent and the notice says so; when the summary cannot tell, the
// order is set aside, never sent by itself.
void TestEndToEndSale::lostCheckoutStoredOfflineIsLookedFor()
{
    QFETCH(QString, summary);
    LocalSettings::current().setValue(SettingKeys::UseAPI, false);
    APIService::UseAPI = false;
    const QString connection = SqlServerDataService::AppConnectionString;
    const QDir local(ApplicationData::localFolder());
    const QDir rejected(local.filePath(Helpers::AppHelpers::RejectedOrdersFolder));
    const auto restore = qScopeGuard([=, this] {
        SqlServerDataService::AppConnectionString = connection;
        NetworkInformation::OverrideForTesting(true, QUrl(m_probe));
        QDir(rejected).removeRecursively();
        for (const QString& file :
             QDir(local).entryList({Helpers::AppHelpers::LostCheckoutPrefix + QStringLiteral("*")}))
            QFile::remove(local.filePath(file));
    });
    MarkedFaultProxy lose(m_backOffice.port(2), MarkedFaultProxy::utf16("AddPOSOrder"), MarkedFaultProxy::Fault::Drop);
    ThroughProxy(false, lose.port());

    const QSet<int> before = OrderIds();
    Scan(m_shelf.bread->Gtin());
    Scan(m_shelf.cola->Gtin());
    const double cash = 20 + ++m_sales;
    QCOMPARE(CheckOutAgain(cash, QStringLiteral("No")).size(), 1);
    QVERIFY(lose.struck());
    const QSet<int> stored = OrderIds() - before;
    QCOMPARE(stored.size(), 1);
    QVERIFY(Helpers::CartSale::current().uncertain());
    const std::shared_ptr<POSOrder> sent = Helpers::CartSale::current().uncertain()->order;

    // Offline: the cashier says the order summary shows no such order.
    NetworkInformation::OverrideForTesting(false, std::nullopt);
    QList<Seen> seen = CheckOutAgain(cash, QStringLiteral("Yes"));
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(0).title, QStringLiteral("Order May Be Stored"));
    QCOMPARE(seen.at(1).title, QStringLiteral("Clear Cart"));
    QVERIFY(App::Cart()->isEmpty());
    QCOMPARE(OfflineOrderFiles().size(), 1);
    const QString pending = OfflineOrderFiles().first();

    const QSet<int> beforeNext = OrderIds();
    QSet<int> alike;
    MarkedFaultProxy blind(m_backOffice.port(2), MarkedFaultProxy::utf16("OrderSummary"),
                           MarkedFaultProxy::Fault::Drop);
    if (summary == QLatin1String("several")) {
        // Another till sells the same lines for the same payment meanwhile.
        auto other = std::make_shared<POSOrder>();
        other->SetCustomerId(sent->CustomerId());
        other->SetPayment(sent->Payment());
        other->SetOrderDate(QDateTime::currentDateTime());
        other->SetOrderSubTotal(sent->OrderSubTotal());
        other->SetTaxAmount(sent->TaxAmount());
        other->SetTaxRate(sent->TaxRate());
        other->SetOrderItems(sent->OrderItems());
        alike.insert(APIService::SubmitOrder(other));
    } else if (summary == QLatin1String("unreadable")) {
        ThroughProxy(false, blind.port());
    }

    // Online again: the next sale sends the stored orders first.
    NetworkInformation::OverrideForTesting(true, QUrl(m_probe));
    Scan(m_shelf.cola->Gtin());
    seen = CheckOutAgain(cash + 1, QStringLiteral("No"));
    // Exactly the orders of the sales: the lost checkout's, another till's, the next sale's.
    const QSet<int> next = OrderIds() - beforeNext - alike;
    QCOMPARE(next.size(), 1);
    QCOMPARE(OrderIds() - before, stored + alike + next);
    QVERIFY(OfflineOrderFiles().isEmpty());
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(0).title, QStringLiteral("Stored Orders"));
    QCOMPARE(seen.at(1).title, QStringLiteral("Clear Cart"));
    const QString notice = seen.at(0).content;
    if (summary == QLatin1String("found")) {
        QVERIFY2(notice.contains(QStringLiteral("was already stored as order %1").arg(*stored.constBegin())),
                 qPrintable(notice));
        QVERIFY(rejected.entryList(QDir::Files).isEmpty());
    } else {
        QVERIFY(summary != QLatin1String("unreadable") || blind.struck());
        QVERIFY2(notice.contains(QStringLiteral("may already be stored")), qPrintable(notice));
        QVERIFY2(notice.contains(QStringLiteral("It is not sent by itself")), qPrintable(notice));
        QCOMPARE(rejected.entryList(QDir::Files), QStringList{pending});
    }
    QVERIFY(local.entryList({Helpers::AppHelpers::LostCheckoutPrefix + QStringLiteral("*")}).isEmpty());
}

void TestEndToEndSale::retryAfterTheTillWasKilled_data()
{
    QTest::addColumn<bool>("useApi");
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("keep");
    for (const bool useApi : {true, false}) {
        for (const auto& f : LostAnswers) {
            if (!f.alsoAfterAKill)
                continue;
            QTest::addRow("%s, %s", useApi ? "web" : "database", f.name) << useApi << int(f.fault) << f.keep;
        }
    }
}

// A till of its own (a child process) checks out a cart whose answer is lost
// and is killed (SIGKILL) while it shows the message; started again, it
// restores the cart from its files and checks it out again: exactly one
// order at the back office, and the till says what it did.
void TestEndToEndSale::retryAfterTheTillWasKilled()
{
    QFETCH(bool, useApi);
    QFETCH(int, fault);
    QFETCH(int, keep);
    MarkedFaultProxy proxy(useApi ? m_backOffice.port(0) : m_backOffice.port(2),
                           useApi ? QByteArray("/SubmitOrder") : MarkedFaultProxy::utf16("AddPOSOrder"),
                           MarkedFaultProxy::Fault(fault), keep, 1500);
    const auto connectionTo = [](quint16 port) {
        return QStringLiteral("Data Source=127.0.0.1,%1;Initial Catalog=shop;User ID=till;Password=\"e2e;pw\"")
            .arg(port);
    };

    // The till's own folders, as on a machine of its own.
    QTemporaryDir home(QDir::temp().filePath(QStringLiteral("killed-till-XXXXXX")));
    QVERIFY(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* folder : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
        // Short names: the runtime folder holds the till's local socket.
        const QString path = home.filePath(QString::fromLatin1(folder).toLower().remove(QStringLiteral("xdg_")));
        QVERIFY(QDir().mkpath(path));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        env.insert(QString::fromLatin1(folder), path);
    }
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QString::fromLatin1(TillUseApi), useApi ? QStringLiteral("1") : QStringLiteral("0"));
    env.insert(QString::fromLatin1(TillDataUrl),
               useApi ? QStringLiteral("http://127.0.0.1:%1/api/").arg(proxy.port()) : m_dataUrl);
    env.insert(QString::fromLatin1(TillConnection), connectionTo(useApi ? m_backOffice.port(2) : proxy.port()));
    env.insert(QString::fromLatin1(TillPrintUrl), QStringLiteral("http://127.0.0.1:%1").arg(m_backOffice.port(1)));
    env.insert(QString::fromLatin1(TillCash), QString::number(20 + ++m_sales));
    const QString tillData = home.filePath(QStringLiteral("data_home/Shop/ShopPos"));

    // Starts the till; its report lines gather in lines.
    QStringList lines;
    QByteArray partial;
    QProcess till;
    till.setProgram(QCoreApplication::applicationFilePath());
    till.setArguments({QStringLiteral("--till")});
    till.setProcessChannelMode(QProcess::SeparateChannels);
    till.setProcessEnvironment(env);
    QObject::connect(&till, &QProcess::readyReadStandardError, &till,
                     [&till] { std::fputs(till.readAllStandardError().constData(), stderr); });
    QObject::connect(&till, &QProcess::readyReadStandardOutput, &till, [&] {
        partial += till.readAllStandardOutput();
        qsizetype end;
        while ((end = partial.indexOf('\n')) >= 0) {
            lines << QString::fromUtf8(partial.left(end));
            partial.remove(0, end + 1);
        }
    });
    const auto messages = [&lines] {
        QList<Seen> seen;
        for (const QString& line : std::as_const(lines)) {
            const QStringList parts = line.split(QLatin1Char('\t'));
            if (parts.size() == 3 && parts.at(0) == QLatin1String("MESSAGE"))
                seen.append({parts.at(1), parts.at(2)});
        }
        return seen;
    };

    const QSet<int> before = OrderIds();
    QProcessEnvironment first = env;
    first.insert(QString::fromLatin1(TillScan), m_shelf.cola->Gtin() + QLatin1Char(',') + m_shelf.bread->Gtin());
    till.setProcessEnvironment(first);
    till.start();
    QVERIFY(till.waitForStarted());
    const auto errorShown = [&] {
        return !messages().isEmpty() && messages().constLast().title == QLatin1String("Error Occurred");
    };
    QTRY_VERIFY_WITH_TIMEOUT(errorShown() || till.state() == QProcess::NotRunning, 90000);
    QVERIFY2(till.state() == QProcess::Running, qPrintable(lines.join(QLatin1Char('\n'))));
    QCOMPARE(messages().size(), 2);
    QCOMPARE(messages().at(0).title, QStringLiteral("Checkout"));
    QVERIFY2(messages().at(1).content.contains(QStringLiteral("The order may have been stored.")),
             qPrintable(messages().at(1).content));
    QVERIFY(proxy.struck());
    // Killed while the cashier reads the message: nothing runs on from here.
    till.kill();
    QVERIFY(till.waitForFinished(30000));
    QCOMPARE(till.exitStatus(), QProcess::CrashExit);
    const QSet<int> stored = OrderIds() - before;
    QCOMPARE(stored.size(), 1);  // the lost answer's order did arrive
    // What the till kept of the sale across the kill: its cart, and the key
    // with the attempt whose answer was lost.
    QVERIFY(QFile::exists(QDir(tillData).filePath(App::CartFile)));
    QFile record(QDir(tillData).filePath(Helpers::CartSale::FileName));
    QVERIFY(record.open(QIODevice::ReadOnly));
    const QJsonObject sale = QJsonDocument::fromJson(record.readAll()).object();
    QVERIFY(!sale.value(QStringLiteral("Key")).toString().isEmpty());
    QCOMPARE(sale.value(QStringLiteral("Uncertain")).toObject().value(QStringLiteral("Key")),
             sale.value(QStringLiteral("Key")));

    lines.clear();
    partial.clear();
    till.setProcessEnvironment(env);
    till.start();
    QVERIFY(till.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(till.state() == QProcess::NotRunning || errorShown(), 90000);
    if (till.state() != QProcess::NotRunning) {
        till.kill();
        till.waitForFinished(30000);
    }
    QVERIFY2(lines.contains(QStringLiteral("CART\t2")), qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY2(lines.contains(QStringLiteral("DONE\t0")), qPrintable(lines.join(QLatin1Char('\n'))));
    QCOMPARE(till.exitStatus(), QProcess::NormalExit);
    QCOMPARE(till.exitCode(), 0);
    QStringList titles;
    for (const Seen& seen : messages())
        titles << seen.title;
    if (useApi) {
        // Sent again with the sale's key, kept across the kill: the back
        // office answers with the first order.
        QCOMPARE(titles, (QStringList{QStringLiteral("Checkout"), QStringLiteral("Clear Cart")}));
    } else {
        // Found in the order summary: nothing is sent.
        QCOMPARE(
            titles,
            (QStringList{QStringLiteral("Checkout"), QStringLiteral("Order Stored"), QStringLiteral("Clear Cart")}));
        QCOMPARE(messages().at(1).content,
                 QStringLiteral("This sale was already stored as order %1.").arg(*stored.constBegin()));
    }
    QCOMPARE(OrderIds() - before, stored);
    QVERIFY(!QFile::exists(QDir(tillData).filePath(App::CartFile)));
}

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--next-start") == 0)
        return RunNextStart(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--till") == 0)
        return RunTill(argc, argv);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Shop"));
    QCoreApplication::setApplicationName(QStringLiteral("ShopPos"));
    return ZoltTest::runTests<TestEndToEndSale>(argc, argv);
}

#include "tst_e2e_sale.moc"
