// A database call made from the UI thread waits on a worker: the window keeps
// painting, the wait is announced to whoever shows it, and a server that never
// answers ends in a clear failure instead of a frozen till, within the bound
// of the whole call (the command time-out of silence), connecting included.
// Nothing started from inside the wait opens a second one.

#include "data-access/DAL_Access.Wait.h"
#include "data-access/DAL_POS.h"
#include "data-access/DAL_Products.h"
#include "data-access/SqlClient/SqlException.h"
#include "models/BackEndWait.h"
#include "models/UiWait.h"
#include "services/Http/HttpClient.h"
#include "services/SqlServerDataService.h"

#include "support/FakeSqlServer.h"
#include "support/HostilePeer.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScopeGuard>
#include <QTimer>
#include <QWidget>
#include <QtTest>

using namespace ZOLT::Win10::Core::Helpers;
using namespace ZOLT::Win10::Core::Models;
using ZOLT::Win10::Core::Models::BackEndWait;
using ZOLT::Win10::Core::Services::HttpClient;
using ZOLT::Win10::Core::Services::SqlServerDataService;
using ZoltTest::FakeSqlServer;

namespace {

// Counts its paints; a timer asks for one every 50 ms, as a clock or a
// running bar on screen would.
class Ticker : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter(this).drawText(rect(), Qt::AlignCenter, QString::number(paints));
    }
};

void SubmitOneOrder()
{
    POSOrder sale;
    auto items = std::make_shared<RecordList<POSOrderItems>>();
    auto item = std::make_shared<POSOrderItems>();
    item->SetId(5);
    item->SetQty(1);
    item->SetPrice(2.5);
    items->append(item);
    sale.SetOrderItems(items);
    auto pay = std::make_shared<POSPayment>();
    pay->SetTotal(2.5);
    pay->SetCash(5);
    sale.SetPayment(pay);
    DAL_POS::SubmitOrder(sale);
}

}  // namespace

class TestDalWait : public QObject
{
    Q_OBJECT

private:
    FakeSqlServer m_fake;

private slots:
    void initTestCase() { QVERIFY2(m_fake.start(), qPrintable(m_fake.error())); }
    void cleanupTestCase()
    {
        BackEndWait::SetListener({});
        m_fake.stop();
    }

    void windowPaintsWhileTheDatabaseDoesNotAnswer()
    {
        QVERIFY(m_fake.setSilent(true));
        SqlServerDataService::AppConnectionString = m_fake.connectionString(QStringLiteral(";Connect Timeout=2"));

        QList<QPair<bool, QString>> announced;
        BackEndWait::SetListener([&](bool waiting, const QString& peer, const QString&) {
            announced.append({waiting, peer});
        });
        // The listener writes into this function's list: it goes with it.
        const auto unlisten = qScopeGuard([] { BackEndWait::SetListener({}); });

        Ticker window;
        window.resize(200, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTimer tick;
        connect(&tick, &QTimer::timeout, &window, qOverload<>(&QWidget::update));
        tick.start(50);
        // What the window painted during the call, seen from a timer that
        // only runs while the call is still waiting.
        int paintsMidCall = -1;
        QTimer::singleShot(1000, this, [&] { paintsMidCall = window.paints; });

        const int paintsBefore = window.paints;
        QElapsedTimer clock;
        clock.start();
        QString failure;
        try {
            DAL_Products::DeleteProduct(5);
        } catch (const SqlException& e) {
            failure = e.message();
        }
        const qint64 waited = clock.elapsed();
        m_fake.setSilent(false);

        QVERIFY2(!failure.isEmpty(), "a server that never answers must end in a failure");
        QVERIFY2(waited >= 1000, qPrintable(QStringLiteral("returned after %1 ms").arg(waited)));
        QVERIFY2(
            paintsMidCall - paintsBefore >= 5,
            qPrintable(QStringLiteral("%1 paints in the first second of the wait").arg(paintsMidCall - paintsBefore)));
        const QList<QPair<bool, QString>> expected{{true, QStringLiteral("the database")}, {false, QString()}};
        QCOMPARE(announced, expected);
    }

    // A server that takes the call and then says nothing. The driver's query
    // time-out (the string's Command Timeout, 30 s by default) counts the
    // silence, not the whole call: each packet of a long result starts it
    // again. When it passes, the driver sends a cancel (ATTENTION). A busy SQL
    // Server stops the batch and acknowledges it; a transaction the batch left
    // open stays open unless XACT_ABORT is on, which every batch with tables
    // (an order) sets, so the server rolls it back. Whether the order was
    // committed before the silence cannot be known: uncertain. A server that
    // does not answer the cancel either (dead, or the path to it) costs a
    // second time-out before the driver gives the connection up. The call
    // then closes the connection, which also ends whatever the session held.
    void silentQueryEndsAtTheCommandTimeout_data()
    {
        QTest::addColumn<QString>("stall");
        QTest::addColumn<bool>("order");
        QTest::newRow("busy server, order") << "cancellable" << true;
        QTest::newRow("busy server, product list") << "cancellable" << false;
        QTest::newRow("dead server, order") << "dead" << true;
        QTest::newRow("dead server, product list") << "dead" << false;
    }
    void silentQueryEndsAtTheCommandTimeout()
    {
        QFETCH(QString, stall);
        QFETCH(bool, order);
        QVERIFY(m_fake.clear());
        QVERIFY(m_fake.scriptProc(order ? QStringLiteral("DRUFT.AddPOSOrder") : QStringLiteral("DRUFT.ProductsForPOS"),
                                  {{QStringLiteral("stall"), stall}}));
        SqlServerDataService::AppConnectionString = m_fake.connectionString(QStringLiteral(";Command Timeout=2"));

        QElapsedTimer clock;
        clock.start();
        std::optional<SqlException> failure;
        try {
            if (order) {
                SubmitOneOrder();
            } else {
                DAL_Products::ProductsForPOS(1.13, false);
            }
        } catch (const SqlException& e) {
            failure = e;
        }
        const qint64 waited = clock.elapsed();

        QVERIFY2(failure, "a call that is never answered must fail");
        QCOMPARE(m_fake.calls().size(), 1);
        // A dead server never acknowledges the driver's cancel, and the driver
        // waits a second time-out for it: the till does not. Its worker is
        // still inside the driver when the cashier is already told.
        if (stall == QLatin1String("dead"))
            QVERIFY2(Dal::CallsLeftRunning() >= 1, "the sale waited for the driver's second time-out");
        // Minutes against seconds: an order of magnitude apart.
        QVERIFY2(waited >= 1900 && waited < 20000, qPrintable(QStringLiteral("ended after %1 ms").arg(waited)));
        QCOMPARE(failure->message(),
                 QStringLiteral("The database did not answer within the command time-out of 2 "
                                "seconds."));
        // For an order: uncertain, never stored offline as well.
        QVERIFY(failure->mayHaveTakenEffect());
    }

    // A server that takes the connection and never answers the login: the
    // connect time-out of the string (60 s here) does not hold the sale, the
    // bound of the whole call does, and nothing went out, so the order is
    // certainly not stored.
    void silentServerEndsTheCallWithinTheBound()
    {
        QVERIFY(m_fake.setSilent(true));
        const auto talk = qScopeGuard([this] { m_fake.setSilent(false); });
        SqlServerDataService::AppConnectionString =
            m_fake.connectionString(QStringLiteral(";Connect Timeout=60;Command Timeout=2"));
        QElapsedTimer clock;
        clock.start();
        std::optional<SqlException> failure;
        try {
            SubmitOneOrder();
        } catch (const SqlException& e) {
            failure = e;
        }
        const qint64 waited = clock.elapsed();
        QVERIFY2(failure, "a server that never answers must fail the call");
        QCOMPARE(failure->message(), QStringLiteral("The database did not answer within 2 seconds."));
        QVERIFY(!failure->mayHaveTakenEffect());
        QVERIFY2(Dal::CallsLeftRunning() >= 1, "the call waited for the connect time-out");
        QVERIFY2(waited >= 1900 && waited < 20000, qPrintable(QStringLiteral("ended after %1 ms").arg(waited)));
    }

    // A timer that fires while the till waits for the database and sends a
    // request of its own is refused before anything goes out; the database
    // call ends as it would have.
    void backEndCallFromATimerMidWaitIsRefused()
    {
        ZoltTest::HostilePeer web(ZoltTest::HostilePeer::Mode::Silent);
        QVERIFY(m_fake.clear());
        QVERIFY(m_fake.scriptProc(QStringLiteral("DRUFT.AddPOSOrder"),
                                  {{QStringLiteral("stall"), QStringLiteral("cancellable")}}));
        SqlServerDataService::AppConnectionString = m_fake.connectionString(QStringLiteral(";Command Timeout=2"));
        QString refused;
        bool midWait = false;
        QTimer::singleShot(200, this, [&] {
            midWait = UiWait::Waiting();
            try {
                HttpClient client;
                client.setBaseAddress(web.baseUrl());
                client.post(QStringLiteral("/PrintOrder"), QStringLiteral("{}"));
            } catch (const WaitRefused& e) {
                refused = e.message();
            } catch (const std::exception& e) {
                refused = QStringLiteral("not refused: ") + QString::fromUtf8(e.what());
            }
        });
        std::optional<SqlException> failure;
        try {
            SubmitOneOrder();
        } catch (const SqlException& e) {
            failure = e;
        }
        QVERIFY(midWait);
        QCOMPARE(refused,
                 QStringLiteral("The till is still waiting for an earlier call to the back end. Try again "
                                "when it is done."));
        QCOMPARE(web.connections(), 0);
        QVERIFY(failure);
        QVERIFY(failure->mayHaveTakenEffect());
        QCOMPARE(m_fake.calls().size(), 1);
    }
};

ZOLT_TEST_MAIN(TestDalWait)
#include "tst_dal_wait.moc"
