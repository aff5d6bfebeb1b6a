#include "data-access/SqlClient/DriverConfig.h"

#include "data-access/SqlClient/SqlException.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZOLT::Win10::Core::Helpers {

namespace {

constexpr qint64 MaxCertificateFile = 1024 * 1024;

struct State
{
    ~State()
    {
        if (!file.isEmpty())
            QFile::remove(file);
    }
    QString dir;
    QString file;
    QMap<QString, QString> sections;  // name -> lines, every section this process has used
};

State& state()
{
    static State s;
    return s;
}

// The driver reads "key = value" lines of at most 255 characters, ends a value
// at ';' or '#' and folds runs of blanks: a value that cannot pass unchanged is refused.
bool fitsConfig(const QString& value)
{
    if (value.isEmpty() || value.size() > 200 || value != value.trimmed() || value.contains(QLatin1String("  ")))
        return false;
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c == u';' || c == u'#' || c == u'[' || c == u']' || c.unicode() > 0x7e)
            return false;
    return true;
}

bool isHostName(const QString& host)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9._:-]+$"));
    return host.size() <= 253 && re.match(host).hasMatch();
}

// The addresses a name leads to; empty when it leads nowhere.
QSet<QByteArray> addressesOf(const QString& host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    QSet<QByteArray> out;
    if (getaddrinfo(host.toLatin1().constData(), nullptr, &hints, &found) != 0)
        return out;
    for (addrinfo* a = found; a; a = a->ai_next) {
        char text[NI_MAXHOST] = {};
        if (getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0)
            out.insert(QByteArray(text));
    }
    freeaddrinfo(found);
    return out;
}

void ensureFolder(State& s)
{
    if (!s.dir.isEmpty())
        return;
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    const QString dir = base + QStringLiteral("/database-driver");
    if (!QDir().mkpath(dir)
        || !QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        throw SqlException(
            QStringLiteral("The folder %1 for the database driver's settings could not be made.").arg(dir));
    const QString file = dir + QStringLiteral("/freetds-%1.conf").arg(QCoreApplication::applicationPid());
    if (!fitsConfig(file))
        throw SqlException(QStringLiteral("The folder %1 cannot hold the database driver's settings: its name has "
                                          "characters the driver cannot read.")
                               .arg(dir));
    s.dir = dir;
    s.file = file;
}

// Written whole or not at all: a file that lacks the section would send the
// driver on to the user's and the system's settings. Unbuffered, because a
// buffered write that fails on a full disk can still be committed; read back
// to be sure.
void writeOwnerOnly(const QString& path, const QByteArray& content)
{
    QSaveFile out(path);
    bool ok = out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
        && out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) && out.write(content) == content.size()
        && out.commit();
    QString error = out.errorString();
    if (ok) {
        QFile back(path);
        ok = back.open(QIODevice::ReadOnly) && back.readAll() == content;
        error = back.error() != QFileDevice::NoError ? back.errorString() : QStringLiteral("the disk may be full");
    }
    if (!ok)
        throw SqlException(
            QStringLiteral("The database driver's settings could not be written to %1: %2").arg(path, error));
}

// The pinned certificate, copied into our folder (the driver wants PEM; a
// certificate exported as DER is turned into PEM).
QString pinnedCertificate(const State& s, const QString& path)
{
    const auto unreadable = [&](const QString& why) {
        return SqlException(QStringLiteral("The ServerCertificate file '%1' could not be read%2.").arg(path, why));
    };
    // Opened without waiting (a named pipe would wait for a writer), and only a
    // plain file is read: a device or a pipe has no size and may never end.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw unreadable(QString());
    QFile in;
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw unreadable(QString());
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        throw unreadable(QStringLiteral(": it is not a file"));
    // Bounded by what is read, not by the size the file reports.
    QByteArray pem = in.read(MaxCertificateFile + 1);
    if (pem.size() > MaxCertificateFile)
        throw unreadable(QStringLiteral(": it is larger than %1 KB").arg(MaxCertificateFile / 1024));
    if (in.error() != QFileDevice::NoError)
        throw unreadable(QString());
    if (!pem.contains("-----BEGIN ")) {
        const QByteArray b64 = pem.toBase64();
        pem = "-----BEGIN CERTIFICATE-----\n";
        for (qsizetype i = 0; i < b64.size(); i += 64)
            pem += b64.mid(i, 64) + '\n';
        pem += "-----END CERTIFICATE-----\n";
    }
    const QString copy = s.dir
        + QStringLiteral("/ca-%1.pem")
              .arg(QString::fromLatin1(QCryptographicHash::hash(pem, QCryptographicHash::Sha256).toHex().left(16)));
    QFile existing(copy);
    if (!existing.open(QIODevice::ReadOnly) || existing.readAll() != pem)
        writeOwnerOnly(copy, pem);
    return copy;
}

void setEnvironmentOnce(const State& s)
{
    static bool done = false;
    if (done)
        return;
    qputenv("FREETDSCONF", QFile::encodeName(s.file));
    // A driver dump holds the login password in clear: no dump in a shop.
    qunsetenv("TDSDUMP");
    qunsetenv("TDSDUMPCONFIG");
    done = true;
}

}  // namespace

QString DriverConfig::sectionText(const SqlConnectionString& settings, const QString& host, const QString& caFile)
{
    QString text = QStringLiteral("\thost = %1\n").arg(host);
    if (settings.port != 0)
        text += QStringLiteral("\tport = %1\n").arg(settings.port);
    else if (!settings.instance.isEmpty())
        text += QStringLiteral("\tinstance = %1\n").arg(settings.instance);
    else
        text += QStringLiteral("\tport = 1433\n");
    text += QStringLiteral("\ttds version = 7.4\n");
    text += settings.encrypt ? QStringLiteral("\tencryption = require\n") : QStringLiteral("\tencryption = request\n");
    if (settings.checksCertificate())
        text += QStringLiteral("\tca file = %1\n\tcheck certificate hostname = yes\n").arg(caFile);
    return text;
}

QString DriverConfig::sectionFor(const SqlConnectionString& settings)
{
    State& s = state();
    ensureFolder(s);

    QString host = settings.host;
    if (!isHostName(host) || (!settings.instance.isEmpty() && !fitsConfig(settings.instance)))
        throw SqlException(QStringLiteral("'%1' is not a server name that the database driver can use.")
                               .arg(settings.instance.isEmpty() ? host : host + u'\\' + settings.instance));
    const QSet<QByteArray> addresses = addressesOf(host);
    if (addresses.isEmpty())
        throw SqlException(QStringLiteral("The server %1 could not be found.").arg(host));

    QString caFile = QStringLiteral("system");
    if (settings.checksCertificate()) {
        // The driver checks the certificate against the name it connects to, so
        // another name is usable only when it leads to the same server.
        const QString named = settings.hostNameInCertificate.trimmed();
        if (!named.isEmpty() && named.compare(host, Qt::CaseInsensitive) != 0) {
            if (!isHostName(named) || !addresses.intersects(addressesOf(named)))
                throw SqlException(QStringLiteral("The server name in HostNameInCertificate, '%1', does not lead to "
                                                  "the server %2; this database driver checks the certificate against "
                                                  "the name it connects to.")
                                       .arg(named, host));
            host = named;
        }
        if (!settings.serverCertificate.isEmpty())
            caFile = pinnedCertificate(s, settings.serverCertificate);
    }

    const QString lines = sectionText(settings, host, caFile);
    const QString name = QStringLiteral("zolt-")
        + QString::fromLatin1(QCryptographicHash::hash(lines.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    // Checked on every connection: a file that lost the section (cut short,
    // removed) would send the driver on to other settings.
    QMap<QString, QString> sections = s.sections;
    sections.insert(name, lines);
    QByteArray content = "[global]\n";
    for (auto it = sections.cbegin(); it != sections.cend(); ++it)
        content += '[' + it.key().toLatin1() + "]\n" + it.value().toLatin1();
    QFile current(s.file);
    if (!current.open(QIODevice::ReadOnly) || current.readAll() != content)
        writeOwnerOnly(s.file, content);
    s.sections = sections;
    setEnvironmentOnce(s);
    return name;
}

QString DriverConfig::filePath()
{
    return state().file;
}

}  // namespace ZOLT::Win10::Core::Helpers
