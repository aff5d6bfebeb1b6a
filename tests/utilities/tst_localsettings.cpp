// The local settings store: kinds, absent keys, the culture rule for numbers
// held as text, and the protected connection string.

#include "support/TestMain.h"
#include "utilities/LocalSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using ZOLT::Win10::Helpers::LocalSettings;

class TestLocalSettings : public QObject
{
    Q_OBJECT

private:
    // Each test gets a fresh temporary directory from init(), so every test starts with no
    // settings file and with no "protected" folder beside it.
    QString settingsPath() const { return m_dir->filePath(QStringLiteral("settings.json")); }
    // Returns the raw bytes of the settings file, or an empty array when it cannot be opened;
    // tests search it for text that must or must not be stored in the clear.
    QByteArray settingsBytes() const
    {
        QFile f(settingsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Puts hand-written content in place before a store is constructed, so tests can check how
    // plain or damaged files are read; a failing QVERIFY here returns only from this helper, not
    // from the calling test.
    void writeSettingsFile(const QByteArray& bytes)
    {
        QFile f(settingsPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Replaced in init() before each test; destroying the previous QTemporaryDir removes its
    // directory and everything written into it.
    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void initTestCase()
    {
        // No session bus: the secret goes to the owner-only file, every run.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    // Restores the C locale after every test, because numbersHeldAsTextFollowTheCulture changes
    // the default per row and later number parsing would otherwise depend on the last row.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // Each typed reader must hand back the caller's default for a missing key, and value() must
    // give an invalid QVariant, the connection-string key included.
    void absentKeysGiveTheReadersDefaults()
    {
        LocalSettings store(settingsPath());
        QVERIFY(!store.contains(QStringLiteral("TaxRate")));
        QVERIFY(!store.value(QStringLiteral("TaxRate")).isValid());
        QCOMPARE(store.number(QStringLiteral("TaxRate"), 13), 13.0);
        QCOMPARE(store.integer(QStringLiteral("CacheExpiry"), 18), 18);
        QCOMPARE(store.flag(QStringLiteral("UseAPI"), true), true);
        QCOMPARE(store.text(QStringLiteral("DataUrl"), QStringLiteral("x")), QStringLiteral("x"));
        QVERIFY(!store.value(QStringLiteral("dbConnShop")).isValid());
        QVERIFY(!QFile::exists(settingsPath()));  // reading never writes
    }

    // Covers each kind the store keeps: text, empty text, the smallest qint32, false, and digits
    // held as text, which must come back as a string and not as a number.
    void valuesKeepTheirKindAcrossRuns_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("text") << QVariant(QStringLiteral("http://127.0.0.1:8080/api"));
        QTest::newRow("empty text") << QVariant(QString(""));
        QTest::newRow("integer") << QVariant(qint32(-2147483647 - 1));
        QTest::newRow("boolean false") << QVariant(false);
        QTest::newRow("numeric text stays text") << QVariant(QStringLiteral("18"));
    }
    void valuesKeepTheirKindAcrossRuns()
    {
        QFETCH(QVariant, value);
        {
            // Scoped so this store is destroyed before the second one opens the same path, proving
            // the value reached the file rather than staying in memory.
            LocalSettings store(settingsPath());
            store.setValue(QStringLiteral("k"), value);
            QCOMPARE(store.value(QStringLiteral("k")), value);
        }
        LocalSettings reopened(settingsPath());
        const QVariant read = reopened.value(QStringLiteral("k"));
        // Comparing metaType as well as value catches a string "18" that comes back as an integer,
        // which QVariant equality alone could let pass.
        QCOMPARE(read.metaType(), value.metaType());
        QCOMPARE(read, value);
    }

    void otherKindsAreRefused()
    {
        LocalSettings store(settingsPath());
        store.setValue(QStringLiteral("TaxRate"), QStringLiteral("13"));
        // A double and a qint64 beyond 32 bits are both refused with std::invalid_argument, and
        // the refused write must leave the earlier text value of TaxRate untouched.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, store.setValue(QStringLiteral("TaxRate"), QVariant(13.5)));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, store.setValue(QStringLiteral("n"), QVariant(qint64(1) << 40)));
        QCOMPARE(store.value(QStringLiteral("TaxRate")), QVariant(QStringLiteral("13")));
    }

    // Each row pairs a default locale with text written in that locale's form; under German "13,5"
    // must give 13.5, and under US English the group separator in "1,013.5" must be accepted to
    // give 1013.5.
    void numbersHeldAsTextFollowTheCulture_data()
    {
        QTest::addColumn<QLocale>("culture");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<double>("expected");
        QTest::newRow("decimal point") << QLocale::c() << "13.5" << 13.5;
        QTest::newRow("decimal comma") << QLocale(QLocale::German, QLocale::Germany) << "13,5" << 13.5;
        QTest::newRow("whole number") << QLocale(QLocale::German, QLocale::Germany) << "13" << 13.0;
        QTest::newRow("white space and sign") << QLocale::c() << " +5 " << 5.0;
        QTest::newRow("exponent") << QLocale::c() << "1.35e1" << 13.5;
        QTest::newRow("group separator") << QLocale(QLocale::English, QLocale::UnitedStates) << "1,013.5" << 1013.5;
    }
    void numbersHeldAsTextFollowTheCulture()
    {
        QFETCH(QLocale, culture);
        QFETCH(QString, stored);
        QFETCH(double, expected);
        // Set before the store is built; cleanup() puts the C locale back.
        QLocale::setDefault(culture);
        LocalSettings store(settingsPath());
        store.setValue(QStringLiteral("TaxRate"), stored);
        // ok starts false, so the check that follows proves number() sets it true on a successful
        // parse.
        bool ok = false;
        QCOMPARE(store.number(QStringLiteral("TaxRate"), 13, &ok), expected);
        QVERIFY(ok);
    }

    void unreadableNumberFallsBackAndSaysSo()
    {
        LocalSettings store(settingsPath());
        store.setValue(QStringLiteral("TaxRate"), QStringLiteral("thirteen"));
        // ok starts true, so the test proves number() clears it when the text parses in no form,
        // while returning the fallback 13.
        bool ok = true;
        QCOMPARE(store.number(QStringLiteral("TaxRate"), 13, &ok), 13.0);
        QVERIFY(!ok);
    }

    // The connection string must read back in the same run, be absent from settings.json while an
    // ordinary key is present, live in protected/dbConnShop readable by its owner with no group or
    // other bits on file or folder, and be found again by a new store.
    void connectionStringIsKeptOutOfTheSettingsFile()
    {
        const QString secret = QStringLiteral("Data Source=db;User Id=sa;Password=Secr3t-Pa55");
        {
            LocalSettings store(settingsPath());
            store.setValue(QStringLiteral("DataUrl"), QStringLiteral("http://127.0.0.1:1/"));
            store.setValue(QStringLiteral("dbConnShop"), secret);
            QCOMPARE(store.value(QStringLiteral("dbConnShop")).toString(), secret);
        }
        QVERIFY(!settingsBytes().contains("Secr3t"));
        QVERIFY(settingsBytes().contains("DataUrl"));

        const QString folder = m_dir->filePath(QStringLiteral("protected"));
        const QFileInfo file(folder + QStringLiteral("/dbConnShop"));
        QVERIFY(file.exists());
        const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther;
        QVERIFY(file.permissions() & QFile::ReadOwner);
        QVERIFY(!(file.permissions() & others));
        QVERIFY(!(QFileInfo(folder).permissions() & others));

        LocalSettings reopened(settingsPath());
        QVERIFY(reopened.contains(QStringLiteral("dbConnShop")));
        QCOMPARE(reopened.value(QStringLiteral("dbConnShop")).toString(), secret);
    }

    void deadSessionBusFallsBackToTheFile()
    {
        // A bus address that nothing answers on: the secret store is given up
        // on at once, and the value still ends up protected.
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                "unix:path=" + QFile::encodeName(m_dir->filePath(QStringLiteral("no-bus"))));
        {
            LocalSettings store(settingsPath());
            store.setValue(QStringLiteral("dbConnShop"), QStringLiteral("Password=Secr3t"));
        }
        // Cleared before the checks, so the reopening store runs with no bus, as in initTestCase,
        // and must find the value in the protected file.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("protected/dbConnShop"))));
        QVERIFY(!settingsBytes().contains("Secr3t"));
        QCOMPARE(LocalSettings(settingsPath()).value(QStringLiteral("dbConnShop")).toString(),
                 QStringLiteral("Password=Secr3t"));
    }

    void plainConnectionStringIsReadAsItStands()
    {
        // A settings file with the connection string in the clear; the reader must return it
        // unchanged, and JSON false and 24 must come back as bool and qint32.
        writeSettingsFile(R"({"dbConnShop": "Data Source=old;Password=p", "UseAPI": false, "CacheExpiry": 24})");
        LocalSettings store(settingsPath());
        QCOMPARE(store.value(QStringLiteral("dbConnShop")), QVariant(QStringLiteral("Data Source=old;Password=p")));
        QCOMPARE(store.value(QStringLiteral("UseAPI")), QVariant(false));
        QCOMPARE(store.value(QStringLiteral("CacheExpiry")), QVariant(qint32(24)));

        // Writing it again moves it out of the clear.
        store.setValue(QStringLiteral("dbConnShop"), QStringLiteral("Data Source=new;Password=q"));
        // Neither the old nor the new string may remain in the settings file once the key is
        // written again.
        QVERIFY(!settingsBytes().contains("Password"));
    }

    // The view reads the store live: it gives nullopt before the key exists and sees a value set
    // afterwards through the store itself.
    void coreReadsThroughTheView()
    {
        LocalSettings store(settingsPath());
        const ZOLT::Win10::Helpers::LocalSettingsStoreView view(store);
        QCOMPARE(view.Text(QStringLiteral("PrintUrl")), std::nullopt);
        store.setValue(QStringLiteral("PrintUrl"), QStringLiteral("http://127.0.0.1:9100"));
        QCOMPARE(view.Text(QStringLiteral("PrintUrl")),
                 std::optional<QString>(QStringLiteral("http://127.0.0.1:9100")));
    }

    void unreadableFileIsKeptAndDefaultsApply()
    {
        // Truncated JSON: the store must start empty rather than keep partial keys, preserve the
        // bad bytes as settings.json.unreadable, and still write a file that a new store reads
        // back.
        writeSettingsFile("{\"TaxRate\": \"5\", trunc");
        LocalSettings store(settingsPath());
        QVERIFY(!store.contains(QStringLiteral("TaxRate")));
        QVERIFY(QFile::exists(settingsPath() + QStringLiteral(".unreadable")));
        store.setValue(QStringLiteral("TaxRate"), QStringLiteral("7"));
        QCOMPARE(LocalSettings(settingsPath()).value(QStringLiteral("TaxRate")), QVariant(QStringLiteral("7")));
    }
};

ZOLT_TEST_GUILESS_MAIN(TestLocalSettings)
#include "tst_localsettings.moc"
