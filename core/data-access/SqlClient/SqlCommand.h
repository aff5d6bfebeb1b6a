#pragma once
// A stored-procedure or text command on a SqlConnection.
//
// A stored-procedure call goes to the server as one parameterised batch,
//   [SET XACT_ABORT ON; DECLARE @t [S].[Type]; INSERT INTO @t VALUES (?,?),...;]
//   [DECLARE @o int;] EXEC [S].[Proc] @A=?, @T=@t, @O=@o OUTPUT; [SELECT @o]
// so that the parameter names reach the procedure while every value stays a
// bound parameter: no value is ever written into the SQL text.

#include "data-access/SqlClient/SqlConnection.h"
#include "data-access/SqlClient/SqlTable.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace ZOLT::Win10::Core::Helpers {

enum class SqlCommandType { Text, StoredProcedure };

class SqlRowReader;
using ResultConsumer = std::function<void(SqlRowReader&)>;

struct SqlParameter
{
    QString name;  // with its leading '@'
    SqlValue value;  // the SQL type follows the value
    bool output = false;  // an output parameter; value holds the result after execution
    QString tableTypeName;  // set for a table-valued parameter, e.g. "DRUFT.OrderItems"
    SqlTable table;  // its rows; columns reach the table type by position
};

class SqlCommand
{
public:
    SqlCommand(const QString& text, SqlConnection* connection, SqlCommandType type = SqlCommandType::Text);

    QString text() const { return m_text; }
    SqlCommandType type() const { return m_type; }
    void setType(SqlCommandType type) { m_type = type; }

    // Seconds that one execution may take before it is cancelled; 0 waits for ever.
    // Starts as the connection string's Command Timeout (30 when it has none).
    int timeout() const { return m_timeout; }
    void setTimeout(int seconds) { m_timeout = seconds; }

    // A name without a leading '@' gets one. Names and type names must be plain identifiers.
    SqlParameter& addWithValue(const QString& name, const SqlValue& value);
    SqlParameter& addTable(const QString& name, const QString& tableTypeName, const SqlTable& table);
    SqlParameter& addOutput(const QString& name, SqlType type);
    const QList<SqlParameter>& parameters() const { return m_parameters; }
    const SqlParameter& parameter(const QString& name) const;

    // These need an open connection. Every result is read to its end before they return.
    int executeNonQuery();  // the rows that the command reports as affected, or -1
    std::optional<SqlValue> executeScalar();  // first column of the first row; nullopt when there is no row

    // Every result set in order, handed to onResult while its rows arrive;
    // nothing is kept. Needs an open connection and no output parameters. When
    // onResult fails, the remaining results are drained and its error goes on
    // (unless the server reported one of its own).
    void executeReader(const ResultConsumer& onResult);

    // Every result set as a table, in order. Opens the connection when it is
    // closed and closes it again afterwards (also when the fill fails).
    QList<SqlTable> fill();

    // Said on the executing thread each time the server has answered a batch
    // that stages a big table, before the next is sent: a sign that the
    // server is alive while a long call goes on.
    void setBatchAnswered(std::function<void()> answered) { m_batchAnswered = std::move(answered); }

    // The SQL text of the call (with '?' markers for the values).
    QString batchText() const { return plan().last().text; }

private:
    struct Batch
    {
        QString text;
        QList<SqlValue> values;  // one per '?', in order
    };
    // The batches that execution sends; the last one is the call. Tables too big
    // for the server's parameter limit are staged in temporary tables first.
    QList<Batch> plan() const;
    void runBatch(const Batch& batch, qint64* rowsAffected, const ResultConsumer& onResult) const;

    struct Outcome
    {
        QList<SqlTable> tables;
        qint64 rowsAffected = -1;
    };
    Outcome run(const ResultConsumer* onResult = nullptr);

    QString m_text;
    SqlConnection* m_connection;
    SqlCommandType m_type;
    int m_timeout = 30;
    QList<SqlParameter> m_parameters;
    std::function<void()> m_batchAnswered;
};

}  // namespace ZOLT::Win10::Core::Helpers
