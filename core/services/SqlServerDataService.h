#pragma once
// The connection string that every database operation uses, and the test of a
// connection string that the settings screen runs.

#include <QString>

namespace ZOLT::Win10::Core::Services {

class SqlServerDataService
{
public:
    // The connection string in use; written by the application only (UI thread).
    static QString AppConnectionString;

    // AppConnectionString unless it is null or empty, else the fallback template.
    static QString GetConnectionString();

    // Connects with cnnStr (3-second connect time-out) and asks for a routine of the
    // DRUFT schema. Returns "Connection Sucess" or the failure's text; never throws.
    static QString VerifyConnection(const QString& cnnStr);
};

}  // namespace ZOLT::Win10::Core::Services
