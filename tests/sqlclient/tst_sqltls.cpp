// Encrypt, TrustServerCertificate, ServerCertificate and HostNameInCertificate,
// proven by connecting: the real driver against the fake SQL Server in its TLS
// mode (a self-signed certificate for "localhost" made for this run, TLS 1.2
// inside PRELOGIN packets, every session encrypted as with forced encryption).
//
// The user's own driver settings are hostile here: FREETDSCONF and
// ~/.freetds.conf trust the fake's certificate, switch the host-name check off
// and ask for a dump of every login; TDSDUMP asks for one too. None of it may
// count.

#include "data-access/SqlClient/DriverConfig.h"
#include "services/SqlServerDataService.h"

#include "support/FakeSqlServer.h"
#include "support/TestMain.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using ZOLT::Win10::Core::Helpers::DriverConfig;
using ZOLT::Win10::Core::Services::SqlServerDataService;
using ZoltTest::FakeSqlServer;

namespace {

const QString RoutineQuery =
    QStringLiteral("Select top 1 ROUTINE_NAME from INFORMATION_SCHEMA.ROUTINES WHERE ROUTINE_SCHEMA = 'DRUFT'");
const QString Success = QStringLiteral("Connection Sucess");

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

}  // namespace

class TestSqlTls : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_childDir = qEnvironmentVariable("ZOLT_TLS_CHILD_DIR");  // set in the run below the system's authorities
    FakeSqlServer m_fake;

    QString path(const QString& name) const
    {
        return m_childDir.isEmpty() ? m_dir.filePath(name) : m_childDir + u'/' + name;
    }

    QString connectionString(const QString& host, QString extra) const
    {
        extra.replace(u"%1"_qs, path(u"cert.pem"_qs)).replace(u"%2"_qs, path(u"cert.der"_qs));
        return u"Data Source=%1,%2;Initial Catalog=shop;User ID=till;Password=\"S3cret;pw\";"_qs.arg(host).arg(
                   m_fake.port())
            + extra;
    }

    // Runs this test's current function again, in a process with a mount
    // namespace of its own prepared by setup (a shell script whose "$1"...
    // are args); nothing outside that process sees its mounts. Skips where
    // such a namespace may not be made (it needs root).
    void runInOwnMountNamespace(const QString& setup, const QStringList& args)
    {
        const QString function = QString::fromLatin1(QTest::currentTestFunction());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"ZOLT_TLS_CHILD_DIR"_qs, m_dir.path());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        const QString script = u"{ %1; } || exit 77; exec \"$0\" %2"_qs.arg(setup, function);
        child.start(u"unshare"_qs,
                    QStringList{u"--mount"_qs, u"sh"_qs, u"-c"_qs, script, QCoreApplication::applicationFilePath()}
                        + args);
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        if (child.exitCode() == 77 || output.contains(u"unshare failed"_qs))
            QSKIP("no right to make a mount namespace here");
        QVERIFY2(child.exitCode() == 0, qPrintable(output));
        QVERIFY2(output.contains(u"PASS   : TestSqlTls::%1()"_qs.arg(function)), qPrintable(output));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (!m_childDir.isEmpty()) {
            QVERIFY(m_fake.start(QLatin1String(FakeSqlServer::DefaultUser),
                                 QLatin1String(FakeSqlServer::DefaultPassword),
                                 {u"--tls-cert"_qs, path(u"cert.pem"_qs), u"--tls-key"_qs, path(u"key.pem"_qs)}));
            return;
        }
        QProcess openssl;
        openssl.start(u"openssl"_qs,
                      {u"req"_qs, u"-x509"_qs, u"-newkey"_qs, u"rsa:2048"_qs, u"-nodes"_qs, u"-days"_qs, u"2"_qs,
                       u"-subj"_qs, u"/CN=localhost"_qs, u"-addext"_qs, u"subjectAltName=DNS:localhost"_qs,
                       u"-keyout"_qs, path(u"key.pem"_qs), u"-out"_qs, path(u"cert.pem"_qs)});
        QVERIFY(openssl.waitForFinished(30000) && openssl.exitCode() == 0);
        openssl.start(
            u"openssl"_qs,
            {u"x509"_qs, u"-in"_qs, path(u"cert.pem"_qs), u"-outform"_qs, u"DER"_qs, u"-out"_qs, path(u"cert.der"_qs)});
        QVERIFY(openssl.waitForFinished(30000) && openssl.exitCode() == 0);

        const QByteArray hostile = "[global]\n\tencryption = off\n\tca file = " + path(u"cert.pem"_qs).toUtf8()
            + "\n\tcheck certificate hostname = no\n\tdump file = " + path(u"user-dump.log"_qs).toUtf8() + "\n";
        if (QDir::homePath().contains(u"/test-home/"_qs))  // the private home that ctest gives, never a real one
            QVERIFY(writeFile(QDir::homePath() + u"/.freetds.conf"_qs, hostile));
        QVERIFY(writeFile(path(u"user-freetds.conf"_qs), hostile));
        qputenv("FREETDSCONF", QFile::encodeName(path(u"user-freetds.conf"_qs)));
        qputenv("TDSDUMP", QFile::encodeName(path(u"tdsdump.log"_qs)));

        QVERIFY2(m_fake.start(QLatin1String(FakeSqlServer::DefaultUser), QLatin1String(FakeSqlServer::DefaultPassword),
                              {u"--tls-cert"_qs, path(u"cert.pem"_qs), u"--tls-key"_qs, path(u"key.pem"_qs)}),
                 qPrintable(m_fake.error()));
    }
    void cleanupTestCase() { m_fake.stop(); }

    void connects_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("extra");  // %1 = the certificate as PEM, %2 as DER
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("handshakeRefused");

        const QString untrusted = u"The server %1,%2 could not be reached, or it was refused: Encrypt=True needs a "
                                  "server with TLS whose certificate is trusted (by the system, or named by "
                                  "ServerCertificate) and made out to %3."_qs;
        // The system's authorities do not know a certificate made a moment ago.
        QTest::newRow("Encrypt=True, self-signed: refused")
            << "localhost"
            << "Encrypt=True" << untrusted.arg(u"localhost"_qs, u"%1"_qs, u"localhost"_qs) << true;
        QTest::newRow("Encrypt=Yes is the same")
            << "localhost"
            << "Encrypt=yes" << untrusted.arg(u"localhost"_qs, u"%1"_qs, u"localhost"_qs) << true;
        QTest::newRow("ServerCertificate names it: accepted")
            << "localhost"
            << "Encrypt=Mandatory;ServerCertificate=%1" << Success << false;
        QTest::newRow("ServerCertificate as DER: accepted") << "localhost"
                                                            << "Encrypt=True;ServerCertificate=%2" << Success << false;
        QTest::newRow("TrustServerCertificate: accepted unchecked")
            << "127.0.0.1"
            << "Encrypt=True;TrustServerCertificate=True" << Success << false;
        QTest::newRow("no Encrypt: the server's TLS, unchecked") << "127.0.0.1"
                                                                 << "" << Success << false;
        // The certificate is made out to localhost, not to the address.
        QTest::newRow("wrong host name: refused")
            << "127.0.0.1"
            << "Encrypt=True;ServerCertificate=%1" << untrusted.arg(u"127.0.0.1"_qs, u"%1"_qs, u"127.0.0.1"_qs) << true;
        QTest::newRow("HostNameInCertificate names it: accepted")
            << "127.0.0.1"
            << "Encrypt=True;ServerCertificate=%1;HostNameInCertificate=localhost" << Success << false;
        QTest::newRow("HostNameInCertificate wrong: refused")
            << "localhost"
            << "Encrypt=True;ServerCertificate=%1;HostNameInCertificate=127.0.0.1"
            << untrusted.arg(u"localhost"_qs, u"%1"_qs, u"127.0.0.1"_qs) << true;
        QTest::newRow("HostNameInCertificate leads elsewhere")
            << "localhost"
            << "Encrypt=True;HostNameInCertificate=no_such host"
            << u"The server name in HostNameInCertificate, 'no_such host', does not lead to the server localhost; "
               "this database driver checks the certificate against the name it connects to."_qs
            << false;
        // A well-formed name of another server (here the IPv6 loopback, where
        // the stand-in does not listen): the driver would check the
        // certificate against a server it was never given.
        QTest::newRow("HostNameInCertificate resolves to another address")
            << "127.0.0.1"
            << "Encrypt=True;ServerCertificate=%1;HostNameInCertificate=::1"
            << u"The server name in HostNameInCertificate, '::1', does not lead to the server 127.0.0.1; "
               "this database driver checks the certificate against the name it connects to."_qs
            << false;
        QTest::newRow("Encrypt=Strict: not supported")
            << "localhost"
            << "Encrypt=Strict;ServerCertificate=%1"
            << u"Encrypt=Strict is not supported by this database driver; use Encrypt=True, which requires TLS and "
               "checks the server's certificate."_qs
            << false;
        QTest::newRow("ServerCertificate missing")
            << "localhost"
            << "Encrypt=True;ServerCertificate=%1.gone"
            << u"The ServerCertificate file '%1.gone' could not be read."_qs.arg(path(u"cert.pem"_qs)) << false;
        // Neither has a size; read to the end, a device never ends and a pipe
        // waits for a writer first.
        QTest::newRow("ServerCertificate names a device")
            << "localhost"
            << "Encrypt=True;ServerCertificate=/dev/zero"
            << u"The ServerCertificate file '/dev/zero' could not be read: it is not a file."_qs << false;
        const QString fifo = path(u"cert.fifo"_qs);
        QVERIFY(QFileInfo::exists(fifo) || ::mkfifo(QFile::encodeName(fifo), 0600) == 0);
        QTest::newRow("ServerCertificate names a pipe")
            << "localhost"
            << "Encrypt=True;ServerCertificate=" + fifo
            << u"The ServerCertificate file '%1' could not be read: it is not a file."_qs.arg(fifo) << false;
    }

    void connects()
    {
        QFETCH(QString, host);
        QFETCH(QString, extra);
        QFETCH(QString, expected);
        QFETCH(bool, handshakeRefused);
        QVERIFY(m_fake.clear());
        QVERIFY(m_fake.scriptText(RoutineQuery,
                                  {{u"results"_qs,
                                    QJsonArray{FakeSqlServer::resultSet({{u"ROUTINE_NAME"_qs, u"nvarchar"_qs}},
                                                                        {QJsonArray{u"AddPOSOrder"_qs}})}}}));

        if (expected.contains(u"%1"))
            expected = expected.arg(m_fake.port());
        QCOMPARE(SqlServerDataService::VerifyConnection(connectionString(host, extra)), expected);
        // A refusal is the client's certificate check breaking off the handshake,
        // not a server that was never reached.
        if (handshakeRefused)
            QTRY_VERIFY(!m_fake.tlsRefusals().isEmpty());
        else
            QVERIFY(m_fake.tlsRefusals().isEmpty());
        QCOMPARE(m_fake.calls().isEmpty(), expected != Success);
        QCOMPARE(m_fake.error(), QString());
    }

    // Encrypt=True alone accepts a server whose certificate the system's
    // authorities vouch for. Run again in a mount namespace of its own in which
    // the system's bundle also holds the fake's certificate; the real bundle is
    // not touched. Needs the right to make such a namespace (root).
    void systemAuthoritiesTrusted()
    {
        if (!m_childDir.isEmpty()) {
            QVERIFY(m_fake.scriptText(RoutineQuery,
                                      {{u"results"_qs,
                                        QJsonArray{FakeSqlServer::resultSet({{u"ROUTINE_NAME"_qs, u"nvarchar"_qs}},
                                                                            {QJsonArray{u"X"_qs}})}}}));
            QCOMPARE(SqlServerDataService::VerifyConnection(connectionString(u"localhost"_qs, u"Encrypt=True"_qs)),
                     Success);
            return;
        }
        const QString systemBundle = u"/etc/ssl/certs/ca-certificates.crt"_qs;
        QFile system(systemBundle), own(path(u"cert.pem"_qs));
        if (!system.open(QIODevice::ReadOnly))
            QSKIP("no system bundle of trusted authorities");
        QVERIFY(own.open(QIODevice::ReadOnly));
        QVERIFY(writeFile(path(u"bundle.pem"_qs), system.readAll() + own.readAll()));

        runInOwnMountNamespace(u"mount --bind \"$1\" \"$2\""_qs, {path(u"bundle.pem"_qs), systemBundle});
    }

    // A runtime folder with no room left: the connection is refused with a
    // clear message; it never goes ahead with the user's or the system's settings.
    void fullRuntimeFolder()
    {
        if (!m_childDir.isEmpty()) {
            const QString result =
                SqlServerDataService::VerifyConnection(connectionString(u"localhost"_qs, u"Encrypt=True"_qs));
            QVERIFY2(result.startsWith(u"The database driver's settings could not be written to "_qs),
                     qPrintable(result));
            QVERIFY(m_fake.logins().isEmpty());
            return;
        }
        QVERIFY(QDir().mkpath(path(u"full"_qs)));
        runInOwnMountNamespace(
            u"mount -t tmpfs -o size=64k,mode=0700 tmpfs \"$1\" && mkdir -m 700 \"$1/database-driver\" "
            "&& { dd if=/dev/zero of=\"$1/fill\" bs=4k 2>/dev/null; true; } && export XDG_RUNTIME_DIR=\"$1\""_qs,
            {path(u"full"_qs)});
    }

    void userSettingsNeverCount()
    {
        QVERIFY(!QFile::exists(path(u"user-dump.log"_qs)));
        QVERIFY(!QFile::exists(path(u"tdsdump.log"_qs)));  // it would hold the password in clear

        // The till's own file: owner-only, in its own folder, not the user's or the system's.
        const QString own = DriverConfig::filePath();
        QVERIFY(!own.isEmpty());
        QCOMPARE(qEnvironmentVariable("FREETDSCONF"), own);
        QVERIFY(own.startsWith(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)));
        QCOMPARE(QFile::permissions(own),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        QFile file(own);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("S3cret"));
    }
};

ZOLT_TEST_GUILESS_MAIN(TestSqlTls)
#include "tst_sqltls.moc"
