// A database call made from the UI thread waits on a worker: the window keeps
// painting, the wait is announced to whoever shows it, and a server that never
// answers ends in a clear failure instead of a frozen till.

#include "data-access/DAL_Products.h"
#include "data-access/SqlClient/SqlException.h"
#include "models/BackEndWait.h"
#include "services/SqlServerDataService.h"

#include "support/FakeSqlServer.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QtTest>

using namespace ZOLT::Win10::Core::Helpers;
using ZOLT::Win10::Core::Models::BackEndWait;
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
};

ZOLT_TEST_MAIN(TestDalWait)
#include "tst_dal_wait.moc"
