// The app-wide state: set up once, on first use, from the settings.

#include "App.h"
#include "support/TestMain.h"
#include "utilities/LocalSettings.h"

#include <QTest>

using ZOLT::Win10::App;
using ZOLT::Win10::Helpers::LocalSettings;

class TestAppState : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // Before the first use of App: a stored rate with a decimal point, no cache age.
        LocalSettings::current().setValue(QStringLiteral("TaxRate"), QStringLiteral("13.5"));
        QVERIFY(!LocalSettings::current().contains(QStringLiteral("CacheExpiry")));
    }

    void firstUseReadsTheSettings()
    {
        QCOMPARE(App::TaxRate(), 0.135);
        QCOMPARE(App::CacheExpiry(), 18);
        QVERIFY(App::PosProducts());
        QVERIFY(App::PosProducts()->isEmpty());
        QVERIFY(App::Cart());
        QVERIFY(App::Cart()->isEmpty());
    }

    void laterSettingChangesDoNotReinitialise()
    {
        LocalSettings::current().setValue(QStringLiteral("TaxRate"), QStringLiteral("5"));
        QCOMPARE(App::TaxRate(), 0.135);
        App::TaxRate() = 0.05;  // as the settings screen does
        QCOMPARE(App::TaxRate(), 0.05);
    }

    void cartIsOneListForTheRun()
    {
        const auto* cart = App::Cart().get();
        App::Cart()->append(std::make_shared<ZOLT::Win10::Core::Models::CartItem>());
        App::PosProducts() = std::make_shared<App::ProductList>();
        QCOMPARE(App::Cart().get(), cart);
        QCOMPARE(App::Cart()->size(), 1);
    }
};

ZOLT_TEST_GUILESS_MAIN(TestAppState)
#include "tst_appstate.moc"
