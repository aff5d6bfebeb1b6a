/*
 * Turns a connection string in SQL Server's keyword form into SqlConnectionString fields, turns
 * those fields into the driver's ODBC string, and finds where password values stand in raw text.
 * parse and passwordSpans walk the text the same way, one ';'-separated piece at a time, through
 * scanKeyword and scanQuoted, and look each normalized keyword up in keywords(). parse stops at
 * the first error with a SqlException, while passwordSpans never throws and reads malformed text
 * as far as it goes. Both track whether the previous piece was a password, so text that follows an
 * unquoted password is treated as possibly part of it.
 */
#include "data-access/SqlClient/SqlConnectionString.h"

#include "data-access/SqlClient/SqlException.h"

#include <QHash>

namespace ZOLT::Win10::Core::Helpers {

namespace {

// What a keyword does once its synonyms are merged; Ignored keywords are accepted and have no
// effect on the result.
enum class Key {
    Server,
    Database,
    User,
    Password,
    Timeout,
    CommandTimeout,
    Encrypt,
    TrustCert,
    ServerCert,
    HostInCert,
    AppName,
    Language,
    Intent,
    Integrated,
    NetworkLibrary,
    Authentication,
    Ignored
};

// Built once on first call. Every key is lower case with single blanks, the form normalizeKey
// produces, so each lookup must go through normalizeKey first.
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
        {QStringLiteral("userid"), Key::User},
        {QStringLiteral("uid"), Key::User},
        {QStringLiteral("user"), Key::User},
        {QStringLiteral("password"), Key::Password},
        {QStringLiteral("pwd"), Key::Password},
        {QStringLiteral("connect timeout"), Key::Timeout},
        {QStringLiteral("connection timeout"), Key::Timeout},
        {QStringLiteral("connecttimeout"), Key::Timeout},
        {QStringLiteral("timeout"), Key::Timeout},
        {QStringLiteral("command timeout"), Key::CommandTimeout},
        {QStringLiteral("commandtimeout"), Key::CommandTimeout},
        {QStringLiteral("encrypt"), Key::Encrypt},
        {QStringLiteral("trustservercertificate"), Key::TrustCert},
        {QStringLiteral("trust server certificate"), Key::TrustCert},
        {QStringLiteral("servercertificate"), Key::ServerCert},
        {QStringLiteral("server certificate"), Key::ServerCert},
        {QStringLiteral("hostnameincertificate"), Key::HostInCert},
        {QStringLiteral("host name in certificate"), Key::HostInCert},
        {QStringLiteral("application name"), Key::AppName},
        {QStringLiteral("app"), Key::AppName},
        {QStringLiteral("current language"), Key::Language},
        {QStringLiteral("language"), Key::Language},
        {QStringLiteral("applicationintent"), Key::Intent},
        {QStringLiteral("application intent"), Key::Intent},
        {QStringLiteral("integrated security"), Key::Integrated},
        {QStringLiteral("trusted_connection"), Key::Integrated},
        {QStringLiteral("network library"), Key::NetworkLibrary},
        {QStringLiteral("network"), Key::NetworkLibrary},
        {QStringLiteral("net"), Key::NetworkLibrary},
        {QStringLiteral("authentication"), Key::Authentication},
        // Accepted for strings copied from other tools; they change nothing for
        // this client (no pool, no failover, no distributed transactions).
        {QStringLiteral("persist security info"), Key::Ignored},
        {QStringLiteral("persistsecurityinfo"), Key::Ignored},
        {QStringLiteral("pooling"), Key::Ignored},
        {QStringLiteral("max pool size"), Key::Ignored},
        {QStringLiteral("min pool size"), Key::Ignored},
        {QStringLiteral("connection lifetime"), Key::Ignored},
        {QStringLiteral("load balance timeout"), Key::Ignored},
        {QStringLiteral("poolblockingperiod"), Key::Ignored},
        {QStringLiteral("pool blocking period"), Key::Ignored},
        {QStringLiteral("enlist"), Key::Ignored},
        {QStringLiteral("transaction binding"), Key::Ignored},
        {QStringLiteral("multipleactiveresultsets"), Key::Ignored},
        {QStringLiteral("multiple active result sets"), Key::Ignored},
        {QStringLiteral("multisubnetfailover"), Key::Ignored},
        {QStringLiteral("multi subnet failover"), Key::Ignored},
        {QStringLiteral("transparentnetworkipresolution"), Key::Ignored},
        {QStringLiteral("transparent network ip resolution"), Key::Ignored},
        {QStringLiteral("ip address preference"), Key::Ignored},
        {QStringLiteral("ipaddresspreference"), Key::Ignored},
        {QStringLiteral("failover partner"), Key::Ignored},
        {QStringLiteral("connect retry count"), Key::Ignored},
        {QStringLiteral("connectretrycount"), Key::Ignored},
        {QStringLiteral("connect retry interval"), Key::Ignored},
        {QStringLiteral("connectretryinterval"), Key::Ignored},
        {QStringLiteral("packet size"), Key::Ignored},
        {QStringLiteral("type system version"), Key::Ignored},
        {QStringLiteral("replication"), Key::Ignored},
        {QStringLiteral("asynchronous processing"), Key::Ignored},
        {QStringLiteral("async"), Key::Ignored},
        {QStringLiteral("context connection"), Key::Ignored},
        {QStringLiteral("workstation id"), Key::Ignored},
        {QStringLiteral("wsid"), Key::Ignored},
        {QStringLiteral("server spn"), Key::Ignored},
        {QStringLiteral("serverspn"), Key::Ignored},
    };
    return map;
}

// The index is 0-based and the message shows it 1-based: an error at index 0 reads "position 1".
[[noreturn]] void formatError(qsizetype index)
{
    throw SqlException(QStringLiteral("Format of the connection string is wrong at position %1.").arg(index + 1));
}

// The message holds only the keyword and never the value, which may be a password.
[[noreturn]] void invalidValue(const QString& key)
{
    throw SqlException(QStringLiteral("Invalid value for key '%1'.").arg(key));
}

// Letter case is ignored: "Yes" gives true and "NO" gives false. allowModes also accepts Encrypt's
// "Mandatory" and "Optional". Any other value throws, so the function never returns without a
// result.
bool parseBool(const QString& value, const QString& key, bool allowModes)
{
    const QString v = value.toLower();
    if (v == u"true" || v == u"yes" || (allowModes && v == u"mandatory"))
        return true;
    if (v == u"false" || v == u"no" || (allowModes && v == u"optional"))
        return false;
    // Strict (TDS 8.0) would begin with TLS before any TDS; the driver cannot,
    // and quietly doing less than asked is no answer.
    if (allowModes && v == u"strict")
        throw SqlException(QStringLiteral("Encrypt=Strict is not supported by this database driver; use "
                                          "Encrypt=True, which requires TLS and checks the server's certificate."));
    invalidValue(key);
}

// Only a non-negative whole number passes, so "-1" and "15s" throw. "0" is kept and means no
// limit.
int parseSeconds(const QString& value, const QString& key)
{
    bool ok = false;
    const int seconds = value.toInt(&ok);
    if (!ok || seconds < 0)
        invalidValue(key);
    return seconds;
}

// A keyword as shops write them: letters, digits, blanks and '_'. Anything else
// after an unquoted password is the password's own text cut at a ';'.
bool looksLikeKeyword(const QString& key)
{
    // An empty key passes this loop, but parse has already rejected empty keys before this is
    // called. For example, "user id" passes and "ab!c" fails.
    for (const QChar c : key)
        if (!c.isLetterOrNumber() && c != u' ' && c != u'_')
            return false;
    return true;
}

// simplified trims the key and folds runs of inner whitespace into one blank, so "  User   ID "
// becomes "user id", which matches the table.
QString normalizeKey(QString key)
{
    return key.simplified().toLower();
}

// Host, instance and port of "tcp:host\instance,port".
void parseServer(QString value, SqlConnectionString* out)
{
    // Errors name "data source" whichever synonym was written.
    static const QString key = QStringLiteral("data source");
    // Only the "tcp:" prefix is stripped. Named-pipe and shared-memory prefixes are refused.
    if (value.startsWith(u"tcp:", Qt::CaseInsensitive))
        value = value.mid(4);
    else if (value.startsWith(u"np:", Qt::CaseInsensitive) || value.startsWith(u"lpc:", Qt::CaseInsensitive))
        throw SqlException(QStringLiteral("Only TCP connections to the server are supported."));
    // The port is reset first, so a later Data Source with no port does not keep an earlier one.
    out->port = 0;
    const qsizetype comma = value.indexOf(u',');
    // For example, "tcp:srv\SQLEXPRESS,1433" gives port 1433, host "srv" and instance
    // "SQLEXPRESS". A port outside 1..65535, or text after the comma that is not a number, throws.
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
    // The host can end up empty, as with ",1433". parse then counts no server.
    out->host = (slash >= 0 ? value.left(slash) : value).trimmed();
    if (out->host == u"." || out->host.compare(u"(local)", Qt::CaseInsensitive) == 0)
        out->host = QStringLiteral("localhost");
    // "srv\" names an instance separator with no instance and is refused.
    if (slash >= 0 && out->instance.isEmpty())
        invalidValue(key);
}

// The keyword of the piece that starts at `from`: the text up to the first
// '=' that is not doubled ("==" is a literal '='). Returns that '=''s index,
// or -1 when a ';' or the end comes first.
qsizetype scanKeyword(const QString& text, qsizetype from, QString* rawKey)
{
    // For example, in "a==b=c" the "==" adds one '=' to the key and the loop stops at index 4,
    // giving rawKey "a=b".
    for (qsizetype i = from; i < text.size() && text[i] != u';'; ++i) {
        if (text[i] != u'=') {
            *rawKey += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == u'=') {
            *rawKey += u'=';
            ++i;
        } else {
            return i;
        }
    }
    return -1;
}

// A value in the quotes that open at `open` (a doubled quote is one quote
// inside). Returns the index after the closing quote, or -1 when it is not
// closed; `value`, when given, receives the text between.
qsizetype scanQuoted(const QString& text, qsizetype open, QString* value)
{
    // Either quote character may open a value, and the other one is then plain text inside it. For
    // example, "'it''s'" yields it's and returns 7.
    const QChar quote = text[open];
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        if (text[i] != quote) {
            if (value)
                *value += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == quote) {
            if (value)
                *value += quote;
            ++i;
        } else {
            return i + 1;
        }
    }
    return -1;
}

// An ODBC value in braces, so that ';' in it cannot end it early. The driver
// ends a braced value at the first "}" that a ';' follows and takes every
// other '}' as it stands (it knows no "}}"), so every braced value here is
// followed by ';', and a value holding "};" cannot be passed at all. The
// message names the keyword only: the value may be the password.
QString braced(const QString& value, const char* keyword)
{
    // For example, a password "ab};c" throws before any string is built. Empty values pass and
    // become "{}".
    if (value.contains(QLatin1String("};")))
        throw SqlException(QStringLiteral("The %1 of the connection string holds \"};\", which the database driver "
                                          "cannot take.")
                               .arg(QLatin1String(keyword)));
    return u'{' + value + u'}';
}

}  // namespace

// Keywords are applied in the order they appear, so a repeated keyword overwrites the earlier
// value. Only a non-empty host from the last Data Source makes the string valid.
SqlConnectionString SqlConnectionString::parse(const QString& text)
{
    SqlConnectionString out;
    bool haveServer = false;
    bool afterUnquotedPassword = false;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // Blanks and extra ';' between pieces are skipped, so ";;Server=x;" is accepted.
        while (i < n && (text[i].isSpace() || text[i] == u';'))
            ++i;
        if (i >= n)
            break;

        const qsizetype keyStart = i;
        QString rawKey;
        const qsizetype eq = scanKeyword(text, i, &rawKey);
        // A piece with no '=' before its ';' or the end, such as "Server;", fails at the position
        // where the piece starts.
        if (eq < 0)
            formatError(keyStart);
        i = eq + 1;
        const QString key = normalizeKey(rawKey);
        // "=x", or a key of blanks only, normalizes to empty and is a format error.
        if (key.isEmpty())
            formatError(keyStart);

        // Value: quoted, or up to the next ';'.
        while (i < n && text[i].isSpace() && text[i] != u';')
            ++i;
        QString value;
        // Only a quote right after '=' and any blanks makes the value quoted. A quote later in the
        // value is kept as plain text.
        const bool quoted = i < n && (text[i] == u'"' || text[i] == u'\'');
        if (quoted) {
            const qsizetype valueStart = i;
            i = scanQuoted(text, valueStart, &value);
            if (i < 0)
                formatError(valueStart);
            while (i < n && text[i].isSpace())
                ++i;
            // After the closing quote only blanks may come before ';'. For example, Password='a'b
            // fails at the position of b.
            if (i < n && text[i] != u';')
                formatError(i);
        } else {
            const qsizetype end = text.indexOf(u';', i);
            // An unquoted value runs to the next ';' and is trimmed, so it can never hold ';'
            // itself.
            value = text.mid(i, (end < 0 ? n : end) - i).trimmed();
            i = end < 0 ? n : end;
        }

        const auto found = keywords().constFind(key);
        if (found == keywords().constEnd()) {
            // Text that no keyword looks like, right after an unquoted password, is
            // the rest of a password that holds ';': say so without repeating any of it.
            if (afterUnquotedPassword && !looksLikeKeyword(key))
                throw SqlException(QStringLiteral("The connection string does not go on with a keyword after the "
                                                  "password. A password that holds ';' must be put in quotes."));
            // A keyword's look is no proof: "Pass;word=x" also looks like one.
            // Right after an unquoted password it may be the password's own
            // text, which a message shown on screen must not repeat.
            if (afterUnquotedPassword)
                throw SqlException(QStringLiteral("Keyword not supported right after the password; it is not "
                                                  "repeated here, since it may be part of a password that holds "
                                                  "';', which must then be put in quotes."));
            // This message repeats the keyword, because the piece does not follow an unquoted
            // password.
            throw SqlException(QStringLiteral("Keyword not supported: '%1'.").arg(key));
        }
        // This is set for the next piece only. Each known keyword recomputes it, and a quoted
        // password leaves it false, because its ';' cannot be ambiguous.
        afterUnquotedPassword = *found == Key::Password && !quoted;
        switch (*found) {
        case Key::Server:
            parseServer(value, &out);
            // Follows the last Data Source, so an empty host given last clears an earlier valid
            // server.
            haveServer = !out.host.isEmpty();
            break;
        case Key::Database:
            out.database = value;
            break;
        case Key::User:
            out.userId = value;
            break;
        case Key::Password:
            out.password = value;
            break;
        case Key::Timeout:
            out.connectTimeout = parseSeconds(value, key);
            break;
        case Key::CommandTimeout:
            out.commandTimeout = parseSeconds(value, key);
            break;
        case Key::Encrypt:
            out.encrypt = parseBool(value, key, true);
            break;
        case Key::TrustCert:
            out.trustServerCertificate = parseBool(value, key, false);
            break;
        case Key::ServerCert:
            out.serverCertificate = value;
            break;
        case Key::HostInCert:
            out.hostNameInCertificate = value;
            break;
        case Key::AppName:
            out.applicationName = value;
            break;
        case Key::Language:
            out.language = value;
            break;
        case Key::Intent:
            // Letter case is ignored. Any value other than ReadOnly or ReadWrite throws.
            if (value.compare(u"readonly", Qt::CaseInsensitive) == 0)
                out.readOnlyIntent = true;
            else if (value.compare(u"readwrite", Qt::CaseInsensitive) == 0)
                out.readOnlyIntent = false;
            else
                invalidValue(key);
            break;
        case Key::Integrated:
            // "False" and "No" pass and change nothing. "SSPI", "True" and "Yes" throw, and any
            // other value throws inside parseBool.
            if (value.compare(u"sspi", Qt::CaseInsensitive) == 0 || parseBool(value, key, false))
                throw SqlException(
                    QStringLiteral("Integrated Security is not supported: give a User ID and a Password."));
            break;
        case Key::NetworkLibrary:
            // Only the TCP library name is accepted, in any letter case.
            if (value.compare(u"dbmssocn", Qt::CaseInsensitive) != 0)
                throw SqlException(QStringLiteral("Only TCP connections to the server are supported."));
            break;
        case Key::Authentication:
            // Blanks are removed first, so "Sql Password" is accepted as well.
            if (value.simplified().remove(u' ').compare(u"sqlpassword", Qt::CaseInsensitive) != 0)
                throw SqlException(QStringLiteral("Only SQL Server logins are supported (Authentication=SqlPassword): "
                                                  "give a User ID and a Password."));
            break;
        case Key::Ignored:
            break;
        }
    }
    if (!haveServer)
        throw SqlException(QStringLiteral("The connection string names no server (Data Source)."));
    return out;
}

// Every value goes through braced, so a value holding "};" throws here rather than producing a
// broken string. UID and PWD are always written, even when empty; Database, APP and Language only
// when set.
QString SqlConnectionString::toOdbc(const QString& section) const
{
    // Host, port, instance and TLS come from the section: only there can the
    // driver be told to check the server's certificate.
    QString s = QStringLiteral("Driver={FreeTDS};Servername=") + braced(section, "driver section");
    if (!database.isEmpty())
        s += QStringLiteral(";Database=") + braced(database, "Initial Catalog");
    s += QStringLiteral(";UID=") + braced(userId, "User ID") + QStringLiteral(";PWD=") + braced(password, "Password");
    if (!applicationName.isEmpty())
        s += QStringLiteral(";APP=") + braced(applicationName, "Application Name");
    if (!language.isEmpty())
        s += QStringLiteral(";Language=") + braced(language, "Current Language");
    // ReadWrite is the driver's default, so only ReadOnly is written.
    if (readOnlyIntent)
        s += QStringLiteral(";ApplicationIntent=ReadOnly");
    s += QStringLiteral(";ClientCharset=UTF-8");
    return s;
}

// Uses the same piece walk as parse, but never throws. Every password piece starts a span, and
// pieces that do not start with a known keyword extend the last span. For example, in
// "Password=ab;cd;Database=x" the span starts at 9 and has length 5, covering "ab;cd".
QList<SqlConnectionString::Span> SqlConnectionString::passwordSpans(const QString& text)
{
    QList<Span> spans;
    bool afterPassword = false;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && (text[i].isSpace() || text[i] == u';'))
            ++i;
        if (i >= n)
            break;

        QString rawKey;
        const qsizetype eq = scanKeyword(text, i, &rawKey);

        // Value: from the first non-blank after '=' to the ';' that ends the
        // piece (outside quotes), without trailing blanks.
        qsizetype start = eq < 0 ? i : eq + 1;
        while (eq >= 0 && start < n && text[start].isSpace())
            ++start;
        qsizetype scan = start;
        // A quoted value is measured from its opening quote, so the span covers the quotes. An
        // unclosed quote runs the value to the end of the text.
        if (eq >= 0 && start < n && (text[start] == u'"' || text[start] == u'\'')) {
            scan = scanQuoted(text, start, nullptr);
            if (scan < 0)
                scan = n;
        }
        // The piece ends at the first ';' after the closing quote, or after the value's start when
        // it is unquoted.
        qsizetype pieceEnd = scan < n ? text.indexOf(u';', scan) : n;
        if (pieceEnd < 0)
            pieceEnd = n;
        qsizetype end = pieceEnd;
        while (end > start && text[end - 1].isSpace())
            --end;

        // Pieces without '=' count as unknown keywords, so they take the continuation branch.
        const auto found = eq < 0 ? keywords().constEnd() : keywords().constFind(normalizeKey(rawKey));
        // A quoted password sets afterPassword here too, unlike parse.
        if (found != keywords().constEnd() && *found == Key::Password) {
            spans.append(Span{start, end - start});
            afterPassword = true;
        } else if (found == keywords().constEnd() && afterPassword) {
            spans.last().length = end - spans.last().start;
        } else {
            afterPassword = false;
        }
        i = pieceEnd;
    }
    return spans;
}

}  // namespace ZOLT::Win10::Core::Helpers
