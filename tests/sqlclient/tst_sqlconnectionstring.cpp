// Connection strings in SQL Server's keyword form and their driver form.

#include "data-access/SqlClient/DriverConfig.h"
#include "data-access/SqlClient/SqlConnectionString.h"
#include "data-access/SqlClient/SqlException.h"
#include "support/TestMain.h"

#include <QtTest>

using namespace ZOLT::Win10::Core::Helpers;

// Qt data-driven tests of SqlConnectionString and DriverConfig. Each slot ending in _data fills a
// table with addColumn and newRow, and QtTest runs the slot of the same name without the suffix
// once per row. In that slot, QFETCH and QTEST read the row's columns by name.
class TestSqlConnectionString : public QObject
{
    Q_OBJECT

private slots:
    // The rows show the defaults when a key is absent: port 0, timeout 15 and empty text fields.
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

        // The backslash splits the value into host and instance, and no port is given.
        QTest::newRow("classic") << "Data Source=shopsrv\\SQLEXPRESS;Initial Catalog=shop;User ID=till;Password=pw"
                                 << "shopsrv"
                                 << "SQLEXPRESS" << 0 << "shop"
                                 << "till"
                                 << "pw" << 15;
        // Keywords match in any case, and Server, database, uid, PWD and connection timeout are
        // accepted as synonyms.
        QTest::newRow("synonyms, any case") << "SERVER=db;database=shop;uid=u;PWD=p;connection timeout=7"
                                            << "db"
                                            << "" << 0 << "shop"
                                            << "u"
                                            << "p" << 7;
        // After a comma, the number is the port, and Address and Timeout are synonyms too.
        QTest::newRow("address and timeout") << "Address=10.0.0.5,1444;Timeout=9;user id=u;password=p"
                                             << "10.0.0.5"
                                             << "" << 1444 << ""
                                             << "u"
                                             << "p" << 9;
        // The later value wins, also across synonyms: Connection Timeout=3 overrides Connect
        // Timeout=60.
        QTest::newRow("last occurrence counts") << "Server=a;Server=b;Connect Timeout=60;Connection Timeout=3"
                                                << "b"
                                                << "" << 0 << ""
                                                << ""
                                                << "" << 3;
        // Inside double quotes, a doubled quote stands for one quote and ';' is plain text; inside
        // single quotes, a doubled single quote stands for one.
        QTest::newRow("quoted values") << "Server=db;Password=\"a;b\"\"c\";User ID='it''s'"
                                       << "db"
                                       << "" << 0 << ""
                                       << "it's"
                                       << "a;b\"c" << 15;
        // Blanks around keys, values and the port comma are dropped. The double blank inside "Data
        // Source" still matches, blanks inside a value stay ("my shop"), and the empty pairs
        // around ';;' are skipped.
        QTest::newRow("blanks and empty pairs") << " ; Data  Source = db , 1500 ;; Initial Catalog = my shop ; "
                                                << "db"
                                                << "" << 1500 << "my shop"
                                                << ""
                                                << "" << 15;
        // The tcp: prefix is dropped and "." becomes localhost.
        QTest::newRow("tcp prefix, local dot") << "Data Source=tcp:.,1433"
                                               << "localhost"
                                               << "" << 1433 << ""
                                               << ""
                                               << "" << 15;
        // These keywords are accepted and change none of the checked fields. Integrated
        // Security=false passes here, while SSPI is rejected below.
        QTest::newRow("ignored keywords")
            << "Server=db;Persist Security Info=False;Pooling=true;Integrated Security=false"
            << "db"
            << "" << 0 << ""
            << ""
            << "" << 15;
    }

    // Each QTEST compares one parsed field with the column of the same name in the current row.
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

        // Positions count characters from 1: "Server=db;" has 10 characters, so the pair without
        // '=' begins at the 11th.
        QTest::newRow("no equals sign") << "Server=db;Hunter2Secret"
                                        << "Format of the connection string is wrong at position 11.";
        // The opening quote is the 20th character, after the 19 of "Server=db;Password=".
        QTest::newRow("unterminated quote") << "Server=db;Password=\"Hunter2Secret"
                                            << "Format of the connection string is wrong at position 20.";
        // The quoted 'Hunter2' ends at the 28th character, so the stray text begins at the 29th.
        QTest::newRow("text after quote") << "Server=db;Password='Hunter2'Secret"
                                          << "Format of the connection string is wrong at position 29.";
        // The message names the key in lower case, as it was written.
        QTest::newRow("bad timeout") << "Server=db;Connect Timeout=soon"
                                     << "Invalid value for key 'connect timeout'.";
        // 99999 is above the largest TCP port, 65535. A port written after Server is reported
        // under the key 'data source'.
        QTest::newRow("bad port") << "Server=db,99999"
                                  << "Invalid value for key 'data source'.";
        QTest::newRow("bad encrypt") << "Server=db;Encrypt=maybe"
                                     << "Invalid value for key 'encrypt'.";
        // The string holds a timeout and, once rejects() appends it, a password, but no server
        // key.
        QTest::newRow("no server") << ";Connection Timeout=3"
                                   << "The connection string names no server (Data Source).";
        QTest::newRow("integrated security") << "Server=db;Integrated Security=SSPI"
                                             << "Integrated Security is not supported: give a User ID and a Password.";
        QTest::newRow("named pipes") << "Server=np:db"
                                     << "Only TCP connections to the server are supported.";
    }

    void rejects()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        try {
            // The appended password makes every row carry a password value. The checks below then
            // show that neither message() nor what() repeats it, whether the parse fails before or
            // after reaching it.
            SqlConnectionString::parse(text + QStringLiteral(";PWD=Hunter2Secret"));
            QFAIL("parsed");
        } catch (const SqlException& e) {
            QCOMPARE(e.message(), message);
            QVERIFY(!e.message().contains(u"Hunter2"));
            QVERIFY(!QString::fromUtf8(e.what()).contains(u"Hunter2"));
        }
    }

    // Keywords that shops paste from their other tools.
    void keywords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");  // what the used keywords set, or the failure's message

        // The summary keywords() builds when none of the four used keywords is given: command
        // timeout 30, read-write intent, and an empty language and certificate name.
        const QString plain = u"command 30, read-write, language '', certificate name ''"_qs;
        // DBMSSOCN, the TCP library, is accepted in any case, under both Network Library and Net.
        QTest::newRow("TCP network library") << "Network Library=DBMSSOCN;Net=dbmssocn" << plain;
        QTest::newRow("ignored: failover, pooling, sizes")
            << "MultiSubnetFailover=True;Enlist=false;Connection Lifetime=0;Load Balance Timeout=0;Packet Size=8000;"
               "Pooling=true;Max Pool Size=100;Min Pool Size=0;Persist Security "
               "Info=False;MultipleActiveResultSets=True;"
               "Connect Retry Count=3;ConnectRetryInterval=10;Failover "
               "Partner=db2;TransparentNetworkIPResolution=false;"
               "Workstation ID=TILL1;Type System Version=Latest;PoolBlockingPeriod=Auto;Authentication=Sql Password"
            << plain;
        // Each of these four keywords sets one part of the summary.
        QTest::newRow("used") << "Command Timeout=45;ApplicationIntent=ReadOnly;Current Language=Deutsch;"
                                 "HostNameInCertificate=sql.shop.local"
                              << "command 45, read-only, language 'Deutsch', certificate name 'sql.shop.local'";
        // The other spellings, with or without blanks, set the same fields, and a command timeout
        // of 0 is kept.
        QTest::newRow("used, other spellings") << "commandtimeout=0;Application Intent=readwrite;Language=English;"
                                                  "Host Name In Certificate=db"
                                               << "command 0, read-write, language 'English', certificate name 'db'";
        QTest::newRow("bad command timeout") << "Command Timeout=soon"
                                             << "Invalid value for key 'command timeout'.";
        // As with the timeouts, the failing key is named in lower case, as it was written.
        QTest::newRow("bad intent") << "ApplicationIntent=Sometimes"
                                    << "Invalid value for key 'applicationintent'.";
        // A network library other than TCP gets the same message as the np: server prefix.
        QTest::newRow("named pipes library") << "Network Library=dbnmpntw"
                                             << "Only TCP connections to the server are supported.";
        QTest::newRow("directory login") << "Authentication=ActiveDirectoryPassword"
                                         << "Only SQL Server logins are supported (Authentication=SqlPassword): give a "
                                            "User ID and a Password.";
        QTest::newRow("unknown") << "Colour=blue"
                                 << "Keyword not supported: 'colour'.";
        // Right after an unquoted password an unknown keyword may be the
        // password's own text: never repeated.
        QTest::newRow("unknown after the password") << "Password=Hunter2Secret;Conect Timeout=5"
                                                    << "Keyword not supported right after the password; it is not "
                                                       "repeated here, since it may be part of a password that "
                                                       "holds ';', which must then be put in quotes.";
        // "Secret=x" has the form of a pair, but it follows an unquoted password, so its key is
        // not named.
        QTest::newRow("password holding ';' and '='") << "Password=Hunter2;Secret=x"
                                                      << "Keyword not supported right after the password; it is not "
                                                         "repeated here, since it may be part of a password that "
                                                         "holds ';', which must then be put in quotes.";
        QTest::newRow("unknown after another keyword") << "Password=Hunter2Secret;Database=d;Conect Timeout=5"
                                                       << "Keyword not supported: 'conect timeout'.";
        // With "Sec!ret", the text after the password gets a different message, which points to
        // quoting the password.
        QTest::newRow("unquoted ';' in the password")
            << "Password=Hunter2;Sec!ret=x"
            << "The connection string does not go on with a keyword after the "
               "password. A password that holds ';' must be put in quotes.";
        // Once the password is quoted, its end is known, so the unknown keyword after it is named.
        QTest::newRow("quoted password, then unknown") << "Password='Hunter2;x';Sec!ret=x"
                                                       << "Keyword not supported: 'sec!ret'.";
    }

    void keywords()
    {
        QFETCH(QString, text);
        QString result;
        try {
            // Server and User ID come first, so each row tests only its own keywords. The row's
            // text is appended after them.
            const SqlConnectionString s = SqlConnectionString::parse(u"Server=db;User ID=u;"_qs + text);
            result =
                u"command %1, %2, language '%3', certificate name '%4'"_qs.arg(s.commandTimeout)
                    .arg(s.readOnlyIntent ? u"read-only"_qs : u"read-write"_qs, s.language, s.hostNameInCertificate);
        } catch (const SqlException& e) {
            result = e.message();
        }
        QTEST(result, "result");
        QVERIFY(!result.contains(u"Hunter2"));
        // This catches the tail of the password when it is cut at a ';', such as "Secret" in the
        // rows above.
        QVERIFY(!result.contains(u"secret", Qt::CaseInsensitive));  // the rest of a password cut at a ";"
    }

    void driverForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("odbc");

        // The host and port do not appear in the driver string. toOdbc's argument is written as
        // Servername, and the server details go into the driver's configuration section, tested in
        // driverSection.
        QTest::newRow("database")
            << "Data Source=db,1500;Initial Catalog=shop;User ID=till;Password=pw"
            << "Driver={FreeTDS};Servername={zolt-s};Database={shop};UID={till};PWD={pw};ClientCharset=UTF-8";
        // Values are wrapped in braces, Application Name becomes APP, Current Language becomes
        // Language, and ApplicationIntent is written without braces.
        QTest::newRow("name, language, intent")
            << "Server=db;User ID=u;Password='p;}x';Application Name=Till 1;Current "
               "Language=Deutsch;ApplicationIntent=ReadOnly"
            << "Driver={FreeTDS};Servername={zolt-s};UID={u};PWD={p;}x};APP={Till 1};Language={Deutsch};"
               "ApplicationIntent=ReadOnly;ClientCharset=UTF-8";
        // The driver ends a braced value only at "};", so a '}' goes as it stands.
        QTest::newRow("brace at the end of the password")
            << "Server=db;User ID=u;Password='p}'"
            << "Driver={FreeTDS};Servername={zolt-s};UID={u};PWD={p}};ClientCharset=UTF-8";
    }

    void driverForm()
    {
        QFETCH(QString, text);
        // The name passed to toOdbc comes out as Servername in every expected row.
        QTEST(SqlConnectionString::parse(text).toOdbc(u"zolt-s"_qs), "odbc");
    }

    // The server and TLS part, which only the driver's configuration file can carry.
    void driverSection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("section");

        // Without Encrypt, the section asks for encryption only if the server offers it. A port is
        // written because no instance is named.
        QTest::newRow("port, TLS if the server has it")
            << "Data Source=db,1500"
            << "\thost = db\n\tport = 1500\n\ttds version = 7.4\n\tencryption = request\n";
        // An instance line replaces the port line. TrustServerCertificate=True leaves out the ca
        // file and hostname check lines.
        QTest::newRow("instance, TLS unchecked")
            << "Server=db\\SHOP;Encrypt=True;TrustServerCertificate=True"
            << "\thost = db\n\tinstance = SHOP\n\ttds version = 7.4\n\tencryption = require\n";
        // Encrypt=True without trust writes the third argument of sectionText as the ca file and
        // turns on the hostname check. The port defaults to 1433 when no instance is named.
        QTest::newRow("TLS checked") << "Server=db;Encrypt=True"
                                     << "\thost = db\n\tport = 1433\n\ttds version = 7.4\n\tencryption = require\n"
                                        "\tca file = system\n\tcheck certificate hostname = yes\n";
    }

    void driverSection()
    {
        QFETCH(QString, text);
        const SqlConnectionString s = SqlConnectionString::parse(text);
        // The section is built for the parsed host, with "system" as the certificate source.
        QTEST(DriverConfig::sectionText(s, s.host, u"system"_qs), "section");
    }

    // A server name is written into the driver's file: it cannot add lines there.
    void serverNameCannotWriteSettings_data()
    {
        QTest::addColumn<QString>("text");
        // The quoted value gives the host a newline followed by a line that would be a setting of
        // its own.
        QTest::newRow("host") << "Server='db\n\tca file = /tmp/mine.pem'";
        // The instance name carries a newline and a section header.
        QTest::newRow("instance") << "Server='db\\SHOP\n[other]'";
        // The quotes let ';#' into the host name.
        QTest::newRow("comment") << "Server='db;#'";
    }

    void serverNameCannotWriteSettings()
    {
        QFETCH(QString, text);
        const SqlConnectionString s = SqlConnectionString::parse(text);
        // sectionFor must throw for each of these names rather than write them into the section.
        QVERIFY_THROWS_EXCEPTION(SqlException, DriverConfig::sectionFor(s));
    }

    void driverCannotTakeBraceSemicolon()
    {
        // The driver would end the password at "};" and log in with a piece of it.
        try {
            // The quotes let parse accept the "};" in the password; only toOdbc refuses it.
            SqlConnectionString::parse(QStringLiteral("Server=db;User ID=u;Password='Hunter2};Secret'"))
                .toOdbc(u"s"_qs);
            QFAIL("translated");
        } catch (const SqlException& e) {
            QCOMPARE(e.message(),
                     u"The Password of the connection string holds \"};\", which the database driver cannot take."_qs);
            QVERIFY(!e.message().contains(u"Hunter2"));
        }
    }

    // Each password value replaced by <>, as a screen hides it.
    void passwordSpans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hidden");

        // The span covers the value only, so the key, the '=' and the ';' after it stay as
        // written.
        QTest::newRow("plain") << "Server=db;Password=pw;User ID=u"
                               << "Server=db;Password=<>;User ID=u";
        // Blanks around the value fall outside the span, while the blank inside "p w" is hidden
        // with it.
        QTest::newRow("synonym, blanks") << "PWD = p w ;uid=u"
                                         << "PWD = <> ;uid=u";
        // A quoted value is hidden with its quotes and its doubled quote.
        QTest::newRow("quoted with ; and quote") << "Server=db;Password=\"a;b\"\"c\";User ID=u"
                                                 << "Server=db;Password=<>;User ID=u";
        // An unquoted password runs on over ';' until the next piece that begins with a known
        // keyword, here User ID.
        QTest::newRow("unquoted with ;") << "Server=db;Password=ab;cd;User ID=u"
                                         << "Server=db;Password=<>;User ID=u";
        // "cd=ef" has the form of a pair but is not a known keyword, so it stays in the span,
        // which ends before Server.
        QTest::newRow("unquoted with ; and =") << "Password=ab;cd=ef;Server=x"
                                               << "Password=<>;Server=x";
        // Each password keyword gets its own span, whichever synonym is used.
        QTest::newRow("two passwords") << "Password=a;Server=s;pwd=b"
                                       << "Password=<>;Server=s;pwd=<>";
        QTest::newRow("none") << "Server=db;User ID=u"
                              << "Server=db;User ID=u";
        // A key whose value is about passwords, such as Persist Security Info, is not hidden.
        QTest::newRow("other key naming password") << "Persist Security Info=True;Password=x"
                                                   << "Persist Security Info=True;Password=<>";
        // A quote that is never closed makes the span run to the end of the text.
        QTest::newRow("unterminated quote") << "Password=\"abc;Server=x"
                                            << "Password=<>";
        // An empty value gives a span of length 0, which is still replaced by <>.
        QTest::newRow("empty") << "Server=db;Password=;User ID=u"
                               << "Server=db;Password=<>;User ID=u";
    }

    void passwordSpans()
    {
        QFETCH(QString, text);
        const auto spans = SqlConnectionString::passwordSpans(text);
        QString hidden = text;
        // Spans are replaced from last to first, because each replacement changes the text's
        // length after its start. In "Password=a;Server=s;pwd=b", replacing "a" first would move
        // the second span one character to the right.
        for (auto it = spans.crbegin(); it != spans.crend(); ++it)
            hidden.replace(it->start, it->length, QStringLiteral("<>"));
        QTEST(hidden, "hidden");
    }
};

ZOLT_TEST_GUILESS_MAIN(TestSqlConnectionString)
#include "tst_sqlconnectionstring.moc"
