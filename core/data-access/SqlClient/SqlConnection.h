#pragma once
// A connection to SQL Server through unixODBC and the FreeTDS driver. The
// connection string is read when the object is made (a malformed one fails
// there); the server is reached by open(). Closing happens at the latest when
// the object goes.

#include "data-access/SqlClient/SqlConnectionString.h"

#include <memory>

namespace ZOLT::Win10::Core::Helpers {

class SqlConnection
{
public:
    explicit SqlConnection(const QString& connectionString);
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    void open();  // throws SqlException: unreachable server, refused login, time-out
    void close();
    bool isOpen() const;

    const SqlConnectionString& settings() const;
    void* nativeHandle() const;  // the ODBC connection handle while open

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace ZOLT::Win10::Core::Helpers
