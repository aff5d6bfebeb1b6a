#include "data-access/SqlClient/SqlConnection.h"

#include "data-access/SqlClient/DriverConfig.h"
#include "data-access/SqlClient/OdbcSupport.h"
#include "data-access/SqlClient/SqlException.h"

namespace ZOLT::Win10::Core::Helpers {

struct SqlConnection::Private
{
    SqlConnectionString settings;
    Odbc::Handle env;
    Odbc::Handle dbc;
};

namespace {

// The driver's connect failures in our own words; a refusal by the server
// keeps the server's message (without the driver's generic last line).
SqlException connectFailure(const SqlException& e, const SqlConnectionString& s)
{
    if (e.sqlState() == u"HYT00")
        return SqlException(QStringLiteral("The server did not answer within the connect time-out of %1 seconds.")
                                .arg(s.connectTimeout),
                            0, e.sqlState());
    // The driver numbers its own failures from 20000 on; the server's refusals carry the server's numbers.
    if (e.number() == 0 || (e.number() >= 20000 && e.number() < 21000)) {
        QString server = s.host;
        if (!s.instance.isEmpty())
            server += u'\\' + s.instance;
        if (s.port != 0)
            server += u',' + QString::number(s.port);
        // The driver says no more than that the connection failed.
        if (s.checksCertificate())
            return SqlException(QStringLiteral("The server %1 could not be reached, or it was refused: Encrypt=True "
                                               "needs a server with TLS whose certificate is trusted (by the system, "
                                               "or named by ServerCertificate) and made out to %2.")
                                    .arg(server, s.hostNameInCertificate.isEmpty() ? s.host : s.hostNameInCertificate),
                                0, e.sqlState());
        if (s.encrypt)
            return SqlException(QStringLiteral("The server %1 could not be reached, or it does not offer the "
                                               "encryption that Encrypt=True requires.")
                                    .arg(server),
                                0, e.sqlState());
        return SqlException(QStringLiteral("The server %1 could not be reached.").arg(server), 0, e.sqlState());
    }
    return SqlException(e.message().section(u'\n', 0, 0), e.number(), e.sqlState());
}

}  // namespace

SqlConnection::SqlConnection(const QString& connectionString) : d(std::make_unique<Private>())
{
    d->settings = SqlConnectionString::parse(connectionString);
}

SqlConnection::~SqlConnection() = default;

void SqlConnection::open()
{
    if (isOpen())
        throw SqlException(QStringLiteral("The connection is already open."));

    Odbc::Handle env(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    SQLSetEnvAttr(env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    Odbc::Handle dbc(SQL_HANDLE_DBC, env.get());
    // The driver ignores time-out keywords in the string; only this attribute
    // stops a silent server from holding the till for ever.
    SQLSetConnectAttr(dbc.get(), SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(d->settings.connectTimeout)), 0);

    QString odbc = d->settings.toOdbc(DriverConfig::sectionFor(d->settings));
    const SQLRETURN rc = SQLDriverConnectW(dbc.get(), nullptr, reinterpret_cast<SQLWCHAR*>(odbc.data()),
                                           SQLSMALLINT(odbc.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    odbc.fill(u'\0');  // the password does not linger in this buffer
    if (!Odbc::succeeded(rc)) {
        try {
            Odbc::raise(dbc, QStringLiteral("Could not connect to the server."));
        } catch (const SqlException& e) {
            throw connectFailure(e, d->settings);
        }
    }
    d->env = std::move(env);
    d->dbc = std::move(dbc);
}

void SqlConnection::close()
{
    d->dbc.reset();
    d->env.reset();
}

bool SqlConnection::isOpen() const
{
    return bool(d->dbc);
}

const SqlConnectionString& SqlConnection::settings() const
{
    return d->settings;
}

void* SqlConnection::nativeHandle() const
{
    return d->dbc.get();
}

}  // namespace ZOLT::Win10::Core::Helpers
