/*
 * Wraps ODBC handles and their diagnostics. Handle allocates one handle of a given type under a
 * parent and frees it on reset, disconnecting a connection handle first. Moving hands the raw
 * handle over and leaves the source null, so each handle is freed once. hasError and raise both
 * walk the diagnostic records from 1 until SQLGetDiagRecW fails, treating SQLSTATE class 01 as
 * warnings. hasError reports whether any other record exists, and raise gathers those records into
 * one SqlException.
 */
#include "data-access/SqlClient/OdbcSupport.h"

#include "data-access/SqlClient/SqlException.h"

#include <QRegularExpression>
#include <QStringList>

namespace ZOLT::Win10::Core::Helpers::Odbc {

Handle::Handle(SQLSMALLINT type, SQLHANDLE parent) : m_type(type)
{
    if (!succeeded(SQLAllocHandle(type, parent, &m_handle))) {
        m_handle = SQL_NULL_HANDLE;
        throw SqlException(QStringLiteral("The ODBC driver manager could not allocate a handle."));
    }
}

Handle& Handle::operator=(Handle&& other) noexcept
{
    if (this != &other) {
        // The handle already held is released before the new one is taken, so assignment does not
        // leak it.
        reset();
        m_type = other.m_type;
        m_handle = other.m_handle;
        other.m_handle = SQL_NULL_HANDLE;
    }
    return *this;
}

void Handle::reset()
{
    if (m_handle == SQL_NULL_HANDLE)
        return;
    // SQLFreeHandle refuses a connection handle that is still connected, so disconnect comes
    // first. Its result is not checked.
    if (m_type == SQL_HANDLE_DBC)
        SQLDisconnect(m_handle);
    SQLFreeHandle(m_type, m_handle);
    m_handle = SQL_NULL_HANDLE;
}

bool hasError(const Handle& handle)
{
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        // Only the SQLSTATE is fetched, with a null text buffer and length 0, and running out of
        // records ends the walk with false.
        if (!succeeded(SQLGetDiagRecW(handle.type(), handle.get(), record, state, &native, nullptr, 0, &length)))
            return false;
        // Any state outside class 01, such as 42000, counts as an error, while 01000 or 01004 is
        // passed over.
        if (!(state[0] == u'0' && state[1] == u'1'))
            return true;
    }
}

void raise(const Handle& handle, const QString& fallback)
{
    // Strips a run of leading bracketed tags, so "[x][y] Login failed" becomes "Login failed".
    static const QRegularExpression prefixes(QStringLiteral("^(\\[[^\\]]*\\])+\\s*"));
    QStringList messages;
    QString firstState;
    int number = 0;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR text[2048];
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(handle.type(), handle.get(), record, state, &native, text,
                                            SQLSMALLINT(std::size(text)), &length);
        if (!succeeded(rc))
            break;
        const QString sqlState = QString::fromUtf16(reinterpret_cast<const char16_t*>(state), 5);
        if (sqlState.startsWith(u"01"))  // warnings ride along with errors; they are not the failure
            continue;
        QString message =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(text), qMin<qsizetype>(length, std::size(text) - 1));
        message.remove(prefixes);
        if (firstState.isEmpty())
            firstState = sqlState;
        // The native number of the first non-warning record is kept, and a later record replaces
        // it only while it is still 0.
        if (number == 0)
            number = native;
        if (!message.isEmpty() && !messages.contains(message))
            messages.append(message);
    }
    // With no usable message the caller's fallback text is thrown, and the throw happens even when
    // no record was found, so raise never returns.
    throw SqlException(messages.isEmpty() ? fallback : messages.join(u'\n'), number, firstState);
}

}  // namespace ZOLT::Win10::Core::Helpers::Odbc
