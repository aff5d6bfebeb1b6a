// The connectivity probe against a local stand-in of the public page.

#include "utilities/AppHelpers.h"
#include "utilities/NetworkInformation.h"

#include "services/Http/HttpClient.h"
#include "support/FakeService.h"
#include "support/HostilePeer.h"

#include "support/TestMain.h"
#include <QElapsedTimer>

#include <QTcpServer>
#include <QTest>

using namespace ZOLT::Win10::Helpers;

class TestProbe : public QObject
{
    Q_OBJECT

private:
    QUrl page(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_site.port()).arg(path));
    }
    // Reads the fake site's request counter from its control path; the equal and "+ 2" comparisons
    // below hold only if these control reads are not counted themselves.
    int requestsSeen() const
    {
        ZOLT::Win10::Core::Services::HttpClient client;
        return client.get(page(QStringLiteral("/__control/requests")).toString()).toInt();
    }

    // Started once for the whole case, so its counter keeps growing across test functions, which
    // is why tests take a "before" reading.
    ZoltTest::FakeService m_site;

private slots:
    // If the site fails to start, the whole case stops with the service's own error text.
    void initTestCase() { QVERIFY2(m_site.start(QStringLiteral("probe_site.py")), qPrintable(m_site.error())); }
    // Clears both overrides after every test function, so one test's network state never reaches
    // the next.
    void cleanup() { NetworkInformation::OverrideForTesting(std::nullopt, std::nullopt); }

    // The last path segment picks the final status: only 200 and 204 count as online, and a
    // redirect is judged by the page it ends on.
    void answerDecidesOnline_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("online");
        QTest::newRow("200") << "/status/200" << true;
        QTest::newRow("204") << "/status/204" << true;
        QTest::newRow("404") << "/status/404" << false;
        QTest::newRow("500") << "/status/500" << false;
        QTest::newRow("redirect to 200") << "/moved/200" << true;
        QTest::newRow("redirect to 404") << "/moved/404" << false;
    }
    void answerDecidesOnline()
    {
        QFETCH(QString, path);
        QFETCH(bool, online);
        NetworkInformation::OverrideForTesting(true, page(path));
        QCOMPARE(AppHelpers::IsInternetAvailableAsync(), online);
    }

    void unreachableAddressIsOffline()
    {
        QTcpServer closed;
        // Takes a free port, then closes it so nothing listens there and the connection is
        // refused.
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        NetworkInformation::OverrideForTesting(true, QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
        QCOMPARE(AppHelpers::IsInternetAvailableAsync(), false);
    }

    void noNetworkSendsNothing()
    {
        const int before = requestsSeen();
        // The address would answer 200, yet with no network the probe must answer offline without
        // sending any request.
        NetworkInformation::OverrideForTesting(false, page(QStringLiteral("/status/200")));
        QCOMPARE(AppHelpers::IsInternetAvailableAsync(), false);
        QCOMPARE(requestsSeen(), before);
    }

    void environmentNamesTheProbePage()
    {
        qputenv("SHOPPOS_PROBE_URL", page(QStringLiteral("/status/404")).toEncoded());
        // With no address override, the probe page comes from SHOPPOS_PROBE_URL, and it is read
        // again on each call, since changing it flips the result.
        NetworkInformation::OverrideForTesting(true, std::nullopt);
        QCOMPARE(NetworkInformation::ProbeAddress(), page(QStringLiteral("/status/404")));
        QCOMPARE(AppHelpers::IsInternetAvailableAsync(), false);
        qputenv("SHOPPOS_PROBE_URL", page(QStringLiteral("/status/204")).toEncoded());
        QCOMPARE(AppHelpers::IsInternetAvailableAsync(), true);
        // The cleanup leaves the environment alone, so the variable is removed here.
        qunsetenv("SHOPPOS_PROBE_URL");
    }

    void everyCallProbesAnew()
    {
        const int before = requestsSeen();
        NetworkInformation::OverrideForTesting(true, page(QStringLiteral("/status/200")));
        QVERIFY(AppHelpers::IsInternetAvailableAsync());
        QVERIFY(AppHelpers::IsInternetAvailableAsync());
        // Two calls make two requests: no answer is reused from an earlier call.
        QCOMPARE(requestsSeen(), before + 2);
    }

    // A page that takes the connection and never answers: offline after the
    // probe's own short bound, not the minutes a back-office call may wait.
    void silentPageIsOfflineWithinSeconds()
    {
        ZoltTest::HostilePeer silent(ZoltTest::HostilePeer::Mode::Silent);
        NetworkInformation::OverrideForTesting(true, QUrl(silent.baseUrl(QStringLiteral("/generate_204"))));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(AppHelpers::IsInternetAvailableAsync(), false);
        const qint64 waited = clock.elapsed();
        // If the bound were 5000 ms, the check below accepts 4500 to 7999 ms.
        const qint64 bound = std::chrono::milliseconds(NetworkInformation::DefaultProbeTimeout).count();
        // Exactly one connection: the probe does not retry the silent page.
        QCOMPARE(silent.connections(), 1);
        // A coarse timer may fire up to 5 % early.
        QVERIFY2(waited >= bound * 9 / 10 && waited < bound + 3000,
                 qPrintable(QStringLiteral("answered after %1 ms").arg(waited)));
    }
};

ZOLT_TEST_GUILESS_MAIN(TestProbe)
#include "tst_probe.moc"
