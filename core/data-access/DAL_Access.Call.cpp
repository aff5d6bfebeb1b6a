#include "data-access/DAL_Access.h"

#include "data-access/DAL_Access.Wait.h"
#include "data-access/SqlClient/SqlException.h"

#include <exception>

namespace ZOLT::Win10::Core::Helpers::Dal {

namespace {

// The command on an open connection: a failure of the client's own (no
// server error number) after the command went out leaves its effect unknown.
template<class Work> void Execute(SqlConnection& connection, Work&& work)
{
    connection.open();
    try {
        work();
    } catch (SqlException& e) {
        // The driver's own words for its query time-out ("Timeout expired")
        // say nothing to a cashier.
        if (e.sqlState() == u"HYT00") {
            SqlException silent(QStringLiteral("The database did not answer within the command time-out of %1 "
                                               "seconds.")
                                    .arg(connection.settings().commandTimeout),
                                0, e.sqlState());
            silent.setMayHaveTakenEffect(true);
            throw silent;
        }
        if (e.number() == 0)
            e.setMayHaveTakenEffect(true);
        throw;
    }
    connection.close();
}

}  // namespace

void DbCall::nonQuery()
{
    WaitFor([this] { Execute(m_connection, [this] { m_command.executeNonQuery(); }); });
}

std::optional<SqlValue> DbCall::scalar()
{
    std::optional<SqlValue> value;
    WaitFor([&] { Execute(m_connection, [&] { value = m_command.executeScalar(); }); });
    return value;
}

QList<SqlTable> DbCall::fill()
{
    QList<SqlTable> tables;
    WaitFor([&] { Execute(m_connection, [&] { tables = m_command.fill(); }); });
    return tables;
}

void DbCall::read(const ResultConsumer& onResult)
{
    // A mapping error is the reader's own and says nothing about what the
    // server did: it is held back until the call has ended.
    std::exception_ptr mapping;
    WaitFor([&] {
        Execute(m_connection, [&] {
            m_command.executeReader([&](SqlRowReader& rows) {
                if (mapping)
                    return;
                try {
                    onResult(rows);
                } catch (...) {
                    if (rows.failed())
                        throw;
                    mapping = std::current_exception();
                }
            });
        });
    });
    if (mapping)
        std::rethrow_exception(mapping);
}
}  // namespace ZOLT::Win10::Core::Helpers::Dal
