#pragma once
// Inside the SQL client only: ODBC handles that free themselves, and the
// driver's diagnostics turned into a SqlException.

#include <QString>

#include <sql.h>
#include <sqlext.h>

namespace ZOLT::Win10::Core::Helpers::Odbc {

class Handle
{
public:
    Handle() = default;
    Handle(SQLSMALLINT type, SQLHANDLE parent);  // throws when the driver manager refuses
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : m_type(other.m_type), m_handle(other.m_handle)
    {
        other.m_handle = SQL_NULL_HANDLE;
    }
    Handle& operator=(Handle&& other) noexcept;
    ~Handle() { reset(); }

    void reset();
    SQLHANDLE get() const { return m_handle; }
    SQLSMALLINT type() const { return m_type; }
    explicit operator bool() const { return m_handle != SQL_NULL_HANDLE; }

private:
    SQLSMALLINT m_type = 0;
    SQLHANDLE m_handle = SQL_NULL_HANDLE;
};

inline bool succeeded(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// Throws a SqlException from the handle's diagnostic records: the server's own
// messages without the driver's "[vendor][component]" prefixes, the server's
// error number and the first SQLSTATE. fallback is used when there is no record.
[[noreturn]] void raise(const Handle& handle, const QString& fallback);

// True when a diagnostic record is an error rather than a warning or a message.
bool hasError(const Handle& handle);

// Fails on SQL_ERROR, and on SQL_SUCCESS_WITH_INFO that carries a server error
// (the driver reports an error that follows good results that way).
inline void check(SQLRETURN rc, const Handle& handle, const char* what)
{
    if (rc == SQL_SUCCESS || rc == SQL_NO_DATA || (rc == SQL_SUCCESS_WITH_INFO && !hasError(handle)))
        return;
    raise(handle, QString::fromLatin1(what));
}

}  // namespace ZOLT::Win10::Core::Helpers::Odbc
