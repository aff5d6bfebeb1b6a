#include "data-access/SqlClient/SqlConnectionString.h"

#include "data-access/SqlClient/SqlException.h"

#include <QHash>

namespace ZOLT::Win10::Core::Helpers {

namespace {

enum class Key { Server, Database, User, Password, Timeout, Encrypt, TrustCert, AppName, Integrated, Ignored };

const QHash<QString, Key>& keywords()
{
    static const QHash<QString, Key> map{
        {QStringLiteral("data source"), Key::Server},
        {QStringLiteral("server"), Key::Server},
        {QStringLiteral("address"), Key::Server},
        {QStringLiteral("addr"), Key::Server},
        {QStringLiteral("network address"), Key::Server},
        {QStringLiteral("initial catalog"), Key::Database},
        {QStringLiteral("database"), Key::Database},
        {QStringLiteral("user id"), Key::User},
        {QStringLiteral("uid"), Key::User},
        {QStringLiteral("user"), Key::User},
        {QStringLiteral("password"), Key::Password},
        {QStringLiteral("pwd"), Key::Password},
        {QStringLiteral("connect timeout"), Key::Timeout},
        {QStringLiteral("connection timeout"), Key::Timeout},
        {QStringLiteral("timeout"), Key::Timeout},
        {QStringLiteral("encrypt"), Key::Encrypt},
        {QStringLiteral("trustservercertificate"), Key::TrustCert},
        {QStringLiteral("trust server certificate"), Key::TrustCert},
        {QStringLiteral("application name"), Key::AppName},
        {QStringLiteral("app"), Key::AppName},
        {QStringLiteral("integrated security"), Key::Integrated},
        {QStringLiteral("trusted_connection"), Key::Integrated},
        // Accepted for strings copied from elsewhere; they change nothing here.
        {QStringLiteral("persist security info"), Key::Ignored},
        {QStringLiteral("persistsecurityinfo"), Key::Ignored},
        {QStringLiteral("pooling"), Key::Ignored},
        {QStringLiteral("multipleactiveresultsets"), Key::Ignored},
        {QStringLiteral("multiple active result sets"), Key::Ignored},
        {QStringLiteral("max pool size"), Key::Ignored},
        {QStringLiteral("min pool size"), Key::Ignored},
        {QStringLiteral("workstation id"), Key::Ignored},
        {QStringLiteral("wsid"), Key::Ignored},
        {QStringLiteral("packet size"), Key::Ignored},
    };
    return map;
}

[[noreturn]] void formatError(qsizetype index)
{
    throw SqlException(QStringLiteral("Format of the connection string is wrong at position %1.").arg(index + 1));
}

[[noreturn]] void invalidValue(const QString& key)
{
    throw SqlException(QStringLiteral("Invalid value for key '%1'.").arg(key));
}

bool parseBool(const QString& value, const QString& key, bool allowModes)
{
    const QString v = value.toLower();
    if (v == u"true" || v == u"yes" || (allowModes && (v == u"mandatory" || v == u"strict")))
        return true;
    if (v == u"false" || v == u"no" || (allowModes && v == u"optional"))
        return false;
    invalidValue(key);
}

QString normalizeKey(QString key)
{
    return key.simplified().toLower();
}

// Host, instance and port of "tcp:host\instance,port".
void parseServer(QString value, SqlConnectionString* out)
{
    static const QString key = QStringLiteral("data source");
    if (value.startsWith(u"tcp:", Qt::CaseInsensitive))
        value = value.mid(4);
    else if (value.startsWith(u"np:", Qt::CaseInsensitive) || value.startsWith(u"lpc:", Qt::CaseInsensitive))
        throw SqlException(QStringLiteral("Only TCP connections to the server are supported."));
    out->port = 0;
    const qsizetype comma = value.indexOf(u',');
    if (comma >= 0) {
        bool ok = false;
        const int port = value.mid(comma + 1).trimmed().toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            invalidValue(key);
        out->port = port;
        value = value.left(comma);
    }
    const qsizetype slash = value.indexOf(u'\\');
    out->instance = slash >= 0 ? value.mid(slash + 1).trimmed() : QString();
    out->host = (slash >= 0 ? value.left(slash) : value).trimmed();
    if (out->host == u"." || out->host.compare(u"(local)", Qt::CaseInsensitive) == 0)
        out->host = QStringLiteral("localhost");
    if (slash >= 0 && out->instance.isEmpty())
        invalidValue(key);
}

// An ODBC value in braces, so that ';' in it cannot end it early. The driver
// ends a braced value at the first "}" that a ';' follows and takes every
// other '}' as it stands (it knows no "}}"), so every braced value here is
// followed by ';', and a value holding "};" cannot be passed at all. The
// message names the keyword only: the value may be the password.
QString braced(const QString& value, const char* keyword)
{
    if (value.contains(QLatin1String("};")))
        throw SqlException(QStringLiteral("The %1 of the connection string holds \"};\", which the database driver "
                                          "cannot take.")
                               .arg(QLatin1String(keyword)));
    return u'{' + value + u'}';
}

} // namespace

SqlConnectionString SqlConnectionString::parse(const QString& text)
{
    SqlConnectionString out;
    bool haveServer = false;
    Key previous = Key::Ignored;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && (text[i].isSpace() || text[i] == u';'))
            ++i;
        if (i >= n)
            break;

        // Keyword: up to the first '=' that is not doubled ("==" is a literal '=').
        const qsizetype keyStart = i;
        QString rawKey;
        for (;; ++i) {
            if (i >= n || text[i] == u';')
                formatError(keyStart);
            if (text[i] == u'=') {
                if (i + 1 < n && text[i + 1] == u'=') {
                    rawKey += u'=';
                    ++i;
                    continue;
                }
                break;
            }
            rawKey += text[i];
        }
        ++i;  // past '='
        const QString key = normalizeKey(rawKey);
        if (key.isEmpty())
            formatError(keyStart);

        // Value: quoted, or up to the next ';'.
        while (i < n && text[i].isSpace() && text[i] != u';')
            ++i;
        QString value;
        if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
            const QChar quote = text[i];
            const qsizetype valueStart = i++;
            for (;; ++i) {
                if (i >= n)
                    formatError(valueStart);
                if (text[i] == quote) {
                    if (i + 1 < n && text[i + 1] == quote) {
                        value += quote;
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i];
            }
            while (i < n && text[i].isSpace())
                ++i;
            if (i < n && text[i] != u';')
                formatError(i);
        } else {
            const qsizetype end = text.indexOf(u';', i);
            value = text.mid(i, (end < 0 ? n : end) - i).trimmed();
            i = end < 0 ? n : end;
        }

        const auto found = keywords().constFind(key);
        if (found == keywords().constEnd()) {
            // Right after a password this is most likely the rest of an unquoted
            // password that holds ';': say so without repeating any of it.
            if (previous == Key::Password)
                throw SqlException(QStringLiteral(
                    "Keyword not supported after the password. A password that holds ';' must be put in quotes."));
            throw SqlException(QStringLiteral("Keyword not supported: '%1'.").arg(key));
        }
        previous = *found;
        switch (*found) {
        case Key::Server:
            parseServer(value, &out);
            haveServer = !out.host.isEmpty();
            break;
        case Key::Database: out.database = value; break;
        case Key::User: out.userId = value; break;
        case Key::Password: out.password = value; break;
        case Key::Timeout: {
            bool ok = false;
            const int seconds = value.toInt(&ok);
            if (!ok || seconds < 0)
                invalidValue(key);
            out.connectTimeout = seconds;
            break;
        }
        case Key::Encrypt: out.encrypt = parseBool(value, key, true); break;
        case Key::TrustCert: out.trustServerCertificate = parseBool(value, key, false); break;
        case Key::AppName: out.applicationName = value; break;
        case Key::Integrated:
            if (value.compare(u"sspi", Qt::CaseInsensitive) == 0 || parseBool(value, key, false))
                throw SqlException(QStringLiteral("Integrated Security is not supported: give a User ID and a Password."));
            break;
        case Key::Ignored: break;
        }
    }
    if (!haveServer)
        throw SqlException(QStringLiteral("The connection string names no server (Data Source)."));
    return out;
}

QString SqlConnectionString::toOdbc() const
{
    QString server = host;
    if (!instance.isEmpty() && port == 0)
        server += u'\\' + instance;
    QString s = QStringLiteral("Driver={FreeTDS};Server=") + braced(server, "Data Source");
    if (port != 0)
        s += QStringLiteral(";Port=%1").arg(port);
    if (!database.isEmpty())
        s += QStringLiteral(";Database=") + braced(database, "Initial Catalog");
    s += QStringLiteral(";UID=") + braced(userId, "User ID") + QStringLiteral(";PWD=") + braced(password, "Password");
    if (!applicationName.isEmpty())
        s += QStringLiteral(";APP=") + braced(applicationName, "Application Name");
    s += QStringLiteral(";TDS_Version=7.4;ClientCharset=UTF-8;Encryption=");
    s += encrypt ? QStringLiteral("require") : QStringLiteral("request");
    // Encrypt=True means a server whose certificate the system trusts, for the
    // name we asked for, unless the string says to trust it as it is.
    if (encrypt && !trustServerCertificate)
        s += QStringLiteral(";CAFile=system");
    return s;
}

} // namespace ZOLT::Win10::Core::Helpers
