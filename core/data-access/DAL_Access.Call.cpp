#include "data-access/DAL_Access.h"

#include "data-access/DAL_Access.Wait.h"
#include "data-access/SqlClient/SqlException.h"

#include <exception>

namespace ZOLT::Win10::Core::Helpers::Dal {

namespace {

// The command on an open connection: a failure of the client's own (no
// server error number) after the command went out leaves its effect unknown.
// A call given up while it connected sends nothing.
template<class Work> void Execute(SqlConnection& connection, CallProgress& progress, Work&& work)
{
    connection.open();
    if (!progress.startSending())
        return;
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

void DbCall::run(std::function<void(Parts&)> work)
{
    // The whole call, connecting included, is bounded by the command
    // time-out of silence, as the driver counts it for the command alone.
    auto progress = std::make_shared<CallProgress>();
    const int bound = m_parts->connection.settings().commandTimeout;
    // A big order is staged in several batches: each answer is a sign of
    // life, so a slow but steady call is not taken for a silent server.
    m_parts->command.setBatchAnswered(NoteProgress);
    WaitFor(progress, bound, [parts = m_parts, progress, work = std::move(work)] {
        Execute(parts->connection, *progress, [&] { work(*parts); });
    });
}

void DbCall::nonQuery()
{
    run([](Parts& p) { p.command.executeNonQuery(); });
}

std::optional<SqlValue> DbCall::scalar()
{
    auto value = std::make_shared<std::optional<SqlValue>>();
    run([value](Parts& p) { *value = p.command.executeScalar(); });
    return *value;
}

QList<SqlTable> DbCall::fill()
{
    auto tables = std::make_shared<QList<SqlTable>>();
    run([tables](Parts& p) { *tables = p.command.fill(); });
    return *tables;
}

void DbCall::read(const ResultConsumer& onResult)
{
    // A mapping error is the reader's own and says nothing about what the
    // server did: it is held back until the call has ended. The consumer is
    // the worker's own copy; whatever it reaches must outlive a call given up.
    auto mapping = std::make_shared<std::exception_ptr>();
    run([mapping, onResult](Parts& p) {
        p.command.executeReader([&](SqlRowReader& rows) {
            if (*mapping)
                return;
            try {
                onResult(rows);
            } catch (...) {
                if (rows.failed())
                    throw;
                *mapping = std::current_exception();
            }
        });
    });
    if (*mapping)
        std::rethrow_exception(*mapping);
}

}  // namespace ZOLT::Win10::Core::Helpers::Dal
