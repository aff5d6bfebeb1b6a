// Connection strings in SQL Server's keyword form and their driver form.

#include "data-access/SqlClient/SqlConnectionString.h"
#include "data-access/SqlClient/SqlException.h"

#include <QtTest>

using namespace ZOLT::Win10::Core::Helpers;

class TestSqlConnectionString : public QObject
{
    Q_OBJECT

private slots:
    void parses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("instance");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("timeout");

        QTest::newRow("classic") << "Data Source=shopsrv\\SQLEXPRESS;Initial Catalog=shop;User ID=till;Password=pw"
                                 << "shopsrv" << "SQLEXPRESS" << 0 << "shop" << "till" << "pw" << 15;
        QTest::newRow("synonyms, any case") << "SERVER=db;database=shop;uid=u;PWD=p;connection timeout=7"
                                            << "db" << "" << 0 << "shop" << "u" << "p" << 7;
        QTest::newRow("address and timeout") << "Address=10.0.0.5,1444;Timeout=9;user id=u;password=p"
                                             << "10.0.0.5" << "" << 1444 << "" << "u" << "p" << 9;
        QTest::newRow("last occurrence counts") << "Server=a;Server=b;Connect Timeout=60;Connection Timeout=3"
                                                << "b" << "" << 0 << "" << "" << "" << 3;
        QTest::newRow("quoted values") << "Server=db;Password=\"a;b\"\"c\";User ID='it''s'"
                                       << "db" << "" << 0 << "" << "it's" << "a;b\"c" << 15;
        QTest::newRow("blanks and empty pairs") << " ; Data  Source = db , 1500 ;; Initial Catalog = my shop ; "
                                                << "db" << "" << 1500 << "my shop" << "" << "" << 15;
        QTest::newRow("tcp prefix, local dot") << "Data Source=tcp:.,1433" << "localhost" << "" << 1433 << "" << ""
                                               << "" << 15;
        QTest::newRow("ignored keywords") << "Server=db;Persist Security Info=False;Pooling=true;Integrated Security=false"
                                          << "db" << "" << 0 << "" << "" << "" << 15;
    }

    void parses()
    {
        QFETCH(QString, text);
        const SqlConnectionString s = SqlConnectionString::parse(text);
        QTEST(s.host, "host");
        QTEST(s.instance, "instance");
        QTEST(s.port, "port");
        QTEST(s.database, "database");
        QTEST(s.userId, "user");
        QTEST(s.password, "password");
        QTEST(s.connectTimeout, "timeout");
    }

    void rejects_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");

        QTest::newRow("no equals sign") << "Server=db;Hunter2Secret" << "Format of the connection string is wrong at position 11.";
        QTest::newRow("unterminated quote") << "Server=db;Password=\"Hunter2Secret" << "Format of the connection string is wrong at position 20.";
        QTest::newRow("text after quote") << "Server=db;Password='Hunter2'Secret" << "Format of the connection string is wrong at position 29.";
        QTest::newRow("unknown keyword") << "Server=db;Colour=blue" << "Keyword not supported: 'colour'.";
        QTest::newRow("unquoted ; in password") << "Server=db;Password=Hunter2;Secret=x"
                                                << "Keyword not supported after the password. A password that holds ';' must be put in quotes.";
        QTest::newRow("bad timeout") << "Server=db;Connect Timeout=soon" << "Invalid value for key 'connect timeout'.";
        QTest::newRow("bad port") << "Server=db,99999" << "Invalid value for key 'data source'.";
        QTest::newRow("bad encrypt") << "Server=db;Encrypt=maybe" << "Invalid value for key 'encrypt'.";
        QTest::newRow("no server") << ";Connection Timeout=3" << "The connection string names no server (Data Source).";
        QTest::newRow("integrated security") << "Server=db;Integrated Security=SSPI"
                                             << "Integrated Security is not supported: give a User ID and a Password.";
        QTest::newRow("named pipes") << "Server=np:db" << "Only TCP connections to the server are supported.";
    }

    void rejects()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        try {
            SqlConnectionString::parse(text + QStringLiteral(";PWD=Hunter2Secret"));
            QFAIL("parsed");
        } catch (const SqlException& e) {
            QCOMPARE(e.message(), message);
            QVERIFY(!e.message().contains(u"Hunter2"));
            QVERIFY(!QString::fromUtf8(e.what()).contains(u"Hunter2"));
        }
    }

    void driverForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("odbc");

        QTest::newRow("port and database")
            << "Data Source=db,1500;Initial Catalog=shop;User ID=till;Password=pw"
            << "Driver={FreeTDS};Server={db};Port=1500;Database={shop};UID={till};PWD={pw};TDS_Version=7.4;ClientCharset=UTF-8;Encryption=request";
        QTest::newRow("instance, encryption required")
            << "Server=db\\SHOP;User ID=u;Password='p;}x';Encrypt=True"
            << "Driver={FreeTDS};Server={db\\SHOP};UID={u};PWD={p;}x};TDS_Version=7.4;ClientCharset=UTF-8;Encryption=require;CAFile=system";
        QTest::newRow("encryption required, certificate trusted as it is")
            << "Server=db;User ID=u;Password=p;Encrypt=True;TrustServerCertificate=True"
            << "Driver={FreeTDS};Server={db};UID={u};PWD={p};TDS_Version=7.4;ClientCharset=UTF-8;Encryption=require";
        // The driver ends a braced value only at "};", so a '}' goes as it stands.
        QTest::newRow("brace at the end of the password")
            << "Server=db;User ID=u;Password='p}'"
            << "Driver={FreeTDS};Server={db};UID={u};PWD={p}};TDS_Version=7.4;ClientCharset=UTF-8;Encryption=request";
    }

    void driverForm()
    {
        QFETCH(QString, text);
        QTEST(SqlConnectionString::parse(text).toOdbc(), "odbc");
    }

    void driverCannotTakeBraceSemicolon()
    {
        // The driver would end the password at "};" and log in with a piece of it.
        try {
            SqlConnectionString::parse(QStringLiteral("Server=db;User ID=u;Password='Hunter2};Secret'")).toOdbc();
            QFAIL("translated");
        } catch (const SqlException& e) {
            QCOMPARE(e.message(), u"The Password of the connection string holds \"};\", which the database driver cannot take."_qs);
            QVERIFY(!e.message().contains(u"Hunter2"));
        }
    }
};

QTEST_GUILESS_MAIN(TestSqlConnectionString)
#include "tst_sqlconnectionstring.moc"
