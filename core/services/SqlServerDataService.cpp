#include "services/SqlServerDataService.h"

#include "data-access/DAL_Access.h"
#include "data-access/SqlClient/SqlCommand.h"
#include "data-access/SqlClient/SqlException.h"

#include <memory>

namespace ZOLT::Win10::Core::Services {

using namespace ZOLT::Win10::Core::Helpers;

QString SqlServerDataService::AppConnectionString;

namespace {

// The stored-procedure calls take the connection string in use from here; the
// table is filled by whatever links this service, before main runs.
const bool s_sourceInstalled = (Dal::SetConnectionStringSource(&SqlServerDataService::GetConnectionString), true);

}  // namespace

QString SqlServerDataService::GetConnectionString()
{
    if (!AppConnectionString.isEmpty())
        return AppConnectionString;
    return QStringLiteral("Data Source=*server*\\*instance*;Initial Catalog=*dbname*;User ID=*userid*;Password=*pass*");
}

QString SqlServerDataService::VerifyConnection(const QString& cnnStr)
{
    static const QString query =
        QStringLiteral("Select top 1 ROUTINE_NAME from INFORMATION_SCHEMA.ROUTINES WHERE ROUTINE_SCHEMA = 'DRUFT'");
    QString result = QStringLiteral("Connection Sucess");
    // Declared in this order so that the command goes before the connection.
    std::unique_ptr<SqlConnection> connection;
    std::unique_ptr<SqlCommand> command;
    try {
        // The last occurrence of a keyword counts: this time-out wins over the argument's.
        connection = std::make_unique<SqlConnection>(cnnStr + QStringLiteral(";Connection Timeout=3"));
        command = std::make_unique<SqlCommand>(query, connection.get(), SqlCommandType::Text);
        connection->open();
        const std::optional<SqlValue> value = command->executeScalar();
        if (!value || value->isNull())
            throw SqlException(
                QStringLiteral("Connection is valid - Application SCHEMA and objects are not setup yet."));
    } catch (const SqlException& e) {
        result = e.message();
    } catch (const std::exception& e) {
        result = QString::fromLocal8Bit(e.what());
    } catch (...) {
        result = QStringLiteral("The connection test failed.");
    }
    command.reset();
    connection.reset();
    return result;
}

}  // namespace ZOLT::Win10::Core::Services
