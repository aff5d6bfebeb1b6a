// The SQL client against the fake SQL Server, through the real ODBC driver.

#include "data-access/SqlClient/SqlCommand.h"
#include "data-access/SqlClient/SqlException.h"
#include "data-access/SqlClient/SqlRowReader.h"
#include "services/SqlServerDataService.h"

#include "support/FakeSqlServer.h"
#include "support/TestMain.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QtTest>

using namespace ZOLT::Win10::Core::Helpers;
using ZOLT::Win10::Core::Services::SqlServerDataService;
using ZoltTest::FakeColumn;
using ZoltTest::FakeSqlServer;

namespace {

// Drives the SQL client (connections, commands, the row reader and the data service's helpers)
// through the ODBC driver against a scripted fake server. Each slot first scripts the fake with
// the reply a procedure or query text should give, then runs the client and checks both what it
// returned and what the fake recorded as received: parameter names, declared types, values, batch
// text and logins. init() makes the fake answer again and clears it before every slot. The helpers
// either open a fresh connection per call or share one open connection across several calls.
// readCell and eachRow run each cell check twice, once straight from the reader and once through
// row blocks, so both ways of reading must agree.
const QString RoutineQuery =
    QStringLiteral("Select top 1 ROUTINE_NAME from INFORMATION_SCHEMA.ROUTINES WHERE ROUTINE_SCHEMA = 'DRUFT'");

// Parses decimal text into a SqlDecimal for test data; the bool that fromText returns is not
// checked here, so only well-formed digits should be passed in.
SqlDecimal dec(const QString& digits)
{
    SqlDecimal d;
    SqlDecimal::fromText(digits, &d);
    return d;
}

}  // namespace

class TestSqlClient : public QObject
{
    Q_OBJECT

private:
    // One fake server serves the whole run: it is started in initTestCase and stopped in
    // cleanupTestCase, and slots reach it through connectionString(), optionally with extra
    // keywords appended.
    FakeSqlServer m_fake;

    // Runs a procedure on a fresh connection and returns every result set.
    QList<SqlTable> callProc(const QString& proc, const QList<std::pair<QString, SqlValue>>& params = {})
    {
        // The connection is not opened here; fill() opens it itself and closes it again
        // afterwards, as everyResultSetInOrder checks.
        SqlConnection connection(m_fake.connectionString());
        SqlCommand command(proc, &connection, SqlCommandType::StoredProcedure);
        // Names are passed as given, with or without the leading '@'; parameterTypesAndValues
        // shows the client adding it when it is missing.
        for (const auto& [name, value] : params)
            command.addWithValue(name, value);
        // fill() returns one SqlTable per result set, in the order the server sent them.
        return command.fill();
    }

    // Runs a procedure through the row reader on an open connection.
    void readProc(SqlConnection& connection, const QString& proc, const ResultConsumer& onResult)
    {
        // The command is built on the caller's connection, so one open connection can run several
        // readers and calls one after another.
        SqlCommand command(proc, &connection, SqlCommandType::StoredProcedure);
        // executeReader calls onResult once for each result set it hands on, with the reader
        // positioned on that set.
        command.executeReader(onResult);
    }

    // Each row of a result, read from the reader itself or from blocks of
    // up to 300 rows kept for later.
    template<class Each> static void eachRow(SqlRowReader& reader, bool inBlocks, Each&& each)
    {
        // Row by row: the reader itself exposes the cells of its current row, so it is cast to
        // SqlRowCells and handed on.
        if (!inBlocks) {
            while (reader.read())
                each(static_cast<const SqlRowCells&>(reader));
            return;
        }
        // The block takes at most 300 rows per fill; after a fill, reading the block gives back
        // its rows one by one.
        SqlRowBlock block(reader, 300);
        while (reader.read(block)) {
            // Each successful fill holds between 1 and 300 rows; read(block) returning false ends
            // the result.
            QVERIFY(block.rowCount() > 0 && block.rowCount() <= 300);
            while (block.read())
                each(static_cast<const SqlRowCells&>(block));
        }
        // After the last fill fails the block must be empty, so rows left over from the previous
        // fill cannot be read twice.
        QCOMPARE(block.rowCount(), 0);
    }

    // The one cell of a one-row, one-column result, as the row reader gives
    // it and as a block of its rows gives it.
    template<class Read> void readCell(const FakeColumn& column, const QJsonValue& value, Read&& read)
    {
        // Scripts DRUFT.Cell to answer a single result set with one column and one row holding the
        // given value.
        QVERIFY(m_fake.scriptResults(u"DRUFT.Cell"_qs, {FakeSqlServer::resultSet({column}, {QJsonArray{value}})}));
        SqlConnection connection(m_fake.connectionString());
        // Opened once and reused for both passes, so the second pass also shows that the
        // connection serves a new call after a reader has finished.
        connection.open();
        // The first pass reads straight from the reader, the second through blocks; each pass must
        // see exactly one row and run the check on it.
        for (const bool inBlocks : {false, true}) {
            int rows = 0;
            readProc(connection, u"DRUFT.Cell"_qs, [&](SqlRowReader& reader) {
                eachRow(reader, inBlocks, [&](const SqlRowCells& cells) {
                    ++rows;
                    read(cells);
                });
            });
            QCOMPARE(rows, 1);
        }
    }

    // What the server received as the one parameter of the last call.
    QJsonObject lastParam() { return m_fake.lastCall().value(u"params").toArray().first().toObject(); }

private slots:
    // Stops the whole run, showing the fake's error text, if the fake cannot start.
    void initTestCase() { QVERIFY2(m_fake.start(), qPrintable(m_fake.error())); }
    void init()
    {
        // Some slots make the fake silent to test time-outs; this makes it answer again before the
        // next slot.
        QVERIFY(m_fake.setSilent(false));
        // Drops the scripts and recorded calls of the previous slot, so lastCall() and calls()
        // only see this slot's traffic.
        QVERIFY(m_fake.clear());
    }
    void cleanupTestCase() { m_fake.stop(); }

    // Each row gives the value sent, the type text the client declares for it to the server, and
    // the JSON value the fake recorded on receiving it.
    void parameterTypesAndValues_data()
    {
        QTest::addColumn<SqlValue>("value");
        QTest::addColumn<QString>("type");  // as declared to the server
        QTest::addColumn<QJsonValue>("received");

        // The milliseconds are set on purpose: the recorded text must carry them, three digits
        // after the seconds.
        const QDateTime when(QDate(2026, 12, 16), QTime(18, 5, 7, 123));
        QTest::newRow("int") << SqlValue(qint32(-42)) << "int" << QJsonValue(-42);
        QTest::newRow("int null") << SqlValue::null(SqlType::Int) << "int" << QJsonValue();
        // The declared length follows the UTF-16 length: the five letters, two blanks and euro
        // sign are eight units and the emoji two more, giving nvarchar(10).
        QTest::newRow("nvarchar") << SqlValue(u"Grüße € 😀"_qs) << "nvarchar(10)" << QJsonValue(u"Grüße € 😀"_qs);
        // A null QString is sent as an empty text, not as NULL, and is still declared with length
        // 1.
        QTest::newRow("empty text stays text") << SqlValue(QString()) << "nvarchar(1)" << QJsonValue(u""_qs);
        // A typed null keeps its declared type and goes out as a JSON null; a null text declares
        // length 1.
        QTest::newRow("nvarchar null") << SqlValue::null(SqlType::NVarChar) << "nvarchar(1)" << QJsonValue();
        QTest::newRow("bit true") << SqlValue(true) << "bit" << QJsonValue(true);
        QTest::newRow("bit false") << SqlValue(false) << "bit" << QJsonValue(false);
        QTest::newRow("float") << SqlValue(2.675) << "float" << QJsonValue(2.675);
        // Precision and scale come from the digits themselves: 2.675 has four digits, three of
        // them after the point, so it is declared decimal(4,3) and sent as its exact text.
        QTest::newRow("decimal keeps digits")
            << SqlValue(dec(u"2.675"_qs)) << "decimal(4,3)" << QJsonValue(u"2.675"_qs);
        // Precision and scale given with the value are kept, and the digits are padded to the
        // scale when sent: -1234.50 at scale 4 goes out as -1234.5000.
        QTest::newRow("negative decimal")
            << SqlValue(SqlDecimal{u"-1234.50"_qs, 18, 4}) << "decimal(18,4)" << QJsonValue(u"-1234.5000"_qs);
        // A null decimal with no digits is declared decimal(18,0).
        QTest::newRow("decimal null") << SqlValue::null(SqlType::Decimal) << "decimal(18,0)" << QJsonValue();
        QTest::newRow("datetime") << SqlValue(when) << "datetime" << QJsonValue(u"2026-12-16T18:05:07.123"_qs);
        QTest::newRow("datetime null") << SqlValue::null(SqlType::DateTime) << "datetime" << QJsonValue();
        // Bytes are declared with their own length and appear as base64 text in the fake's record.
        QTest::newRow("varbinary") << SqlValue(QByteArray("\x00\x01\xff", 3)) << "varbinary(3)"
                                   << QJsonValue(u"AAH/"_qs);
        QTest::newRow("varbinary null") << SqlValue::null(SqlType::VarBinary) << "varbinary(1)" << QJsonValue();
    }

    void parameterTypesAndValues()
    {
        QFETCH(SqlValue, value);
        // Scripted with an empty reply, so the call simply returns and only the received parameter
        // is of interest.
        QVERIFY(m_fake.scriptProc(u"DRUFT.Echo"_qs, {}));
        // The name is given without '@' so the check below also covers the client adding it.
        callProc(u"DRUFT.Echo"_qs, {{u"Value"_qs, value}});
        const QJsonObject p = lastParam();
        QCOMPARE(p.value(u"name").toString(), u"@Value"_qs);  // the client adds the '@'
        QTEST(p.value(u"type").toString(), "type");
        QTEST(p.value(u"value"), "received");
    }

    // Every column type comes back with its SqlType, and a null cell still knows its column's
    // type.
    void resultColumnsAndNulls()
    {
        // Two rows: the first holds a value of every type, the second is all nulls.
        QVERIFY(m_fake.scriptResults(
            u"DRUFT.All"_qs,
            {FakeSqlServer::resultSet({{u"I"_qs, u"int"_qs},
                                       {u"B"_qs, u"bigint"_qs},
                                       {u"T"_qs, u"nvarchar"_qs},
                                       {u"F"_qs, u"bit"_qs},
                                       {u"D"_qs, u"float"_qs},
                                       {u"M"_qs, u"decimal(18,4)"_qs},
                                       {u"W"_qs, u"datetime"_qs},
                                       {u"P"_qs, u"varbinary"_qs}},
                                      {QJsonArray{7, 9000000000LL, u"Käse"_qs, true, 0.1, u"2.675"_qs,
                                                  u"2026-01-02T03:04:05.120"_qs, u"AAH/"_qs},
                                       QJsonArray{QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue(),
                                                  QJsonValue(), QJsonValue(), QJsonValue()}})}));
        // Read through fill(), the tables' road, on a fresh connection.
        const QList<SqlTable> tables = callProc(u"DRUFT.All"_qs);
        QCOMPARE(tables.size(), 1);
        const SqlTable& t = tables.first();
        const QList<SqlType> types{SqlType::Int,   SqlType::BigInt,  SqlType::NVarChar, SqlType::Bit,
                                   SqlType::Float, SqlType::Decimal, SqlType::DateTime, SqlType::VarBinary};
        QCOMPARE(t.columnCount(), types.size());
        for (int c = 0; c < types.size(); ++c) {
            QCOMPARE(t.columns[c].type, types[c]);
            // Row 1 is the all-null row.
            QVERIFY(t.rows[1][c].isNull());
            QCOMPARE(t.rows[1][c].type(), types[c]);  // a null keeps its column's type
        }
        // The reported type name drops precision and scale.
        QCOMPARE(t.columns[5].typeName, u"decimal"_qs);
        QCOMPARE(t.value(0, u"i"_qs).toInt(), 7);  // names match without regard to case
        QCOMPARE(t.value(0, u"B"_qs).toInt64(), 9000000000LL);
        QCOMPARE(t.value(0, u"T"_qs).toText(), u"Käse"_qs);
        QCOMPARE(t.value(0, u"F"_qs).toBool(), true);
        QCOMPARE(t.value(0, u"D"_qs).toDouble(), 0.1);
        // A decimal cell carries its column's precision and scale: 2.675 read from decimal(18,4)
        // compares equal to 2.6750 at 18,4.
        QCOMPARE(t.value(0, u"M"_qs).toDecimal(), (SqlDecimal{u"2.6750"_qs, 18, 4}));
        // The milliseconds sent in the text survive into the QDateTime.
        QCOMPARE(t.value(0, u"W"_qs).toDateTime(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 120)));
        QCOMPARE(t.value(0, u"P"_qs).toBytes(), QByteArray("\x00\x01\xff", 3));
        // A null int cannot be read as int and throws SqlException; the null text just below reads
        // as a null QString instead.
        QVERIFY_THROWS_EXCEPTION(SqlException, t.value(1, u"I"_qs).toInt());
        QCOMPARE(t.value(1, u"T"_qs).toText(), QString());
    }

    // Values far larger than ordinary sizes pass whole in both directions: as parameters to the
    // server and as cells back from it.
    void longValuesArriveWhole()
    {
        // 10000 characters cycling a to z, with a non-ASCII character at the very end, so a
        // cut-off or narrowed tail would show.
        QString text;
        for (int i = 0; i < 10000; ++i)
            text += QChar(u'a' + i % 26);
        text[9999] = u'Ω';
        // One MiB in a repeating pattern modulo 251, so a truncated or shifted copy compares
        // unequal.
        QByteArray picture(1024 * 1024, '\0');
        for (int i = 0; i < picture.size(); ++i)
            picture[i] = char(i * 7 % 251);

        QVERIFY(m_fake.scriptResults(
            u"DRUFT.Long"_qs,
            {FakeSqlServer::resultSet({{u"T"_qs, u"nvarchar"_qs}, {u"P"_qs, u"varbinary"_qs}},
                                      {QJsonArray{text, QString::fromLatin1(picture.toBase64())}})}));
        // The same values are also passed as parameters, so the declared types of long parameters
        // can be checked.
        const QList<SqlTable> tables = callProc(u"DRUFT.Long"_qs, {{u"@text"_qs, text}, {u"@picbin"_qs, picture}});

        const QJsonArray params = m_fake.lastCall().value(u"params").toArray();
        // Long parameters are declared as MAX types rather than with their length.
        QCOMPARE(params[0].toObject().value(u"type").toString(), u"nvarchar(max)"_qs);
        QCOMPARE(params[0].toObject().value(u"value").toString(), text);
        QCOMPARE(params[1].toObject().value(u"type").toString(), u"varbinary(max)"_qs);
        // The fake records bytes as base64 text, decoded here for the comparison.
        QCOMPARE(QByteArray::fromBase64(params[1].toObject().value(u"value").toString().toLatin1()), picture);

        QCOMPARE(tables.first().value(0, u"T"_qs).toText(), text);
        QCOMPARE(tables.first().value(0, u"P"_qs).toBytes(), picture);
    }

    // Texts around the size of the first read, where a text is either taken
    // at once or read on piece by piece.
    void textsAroundTheFirstRead_data()
    {
        QTest::addColumn<int>("length");
        // Lengths sit on both sides of 511/512 and 1023/1024 characters, plus zero, one and a
        // length well past both.
        for (const int n : {0, 1, 510, 511, 512, 513, 1023, 1024, 1025, 5000})
            QTest::addRow("%d chars", n) << n;
    }

    void textsAroundTheFirstRead()
    {
        QFETCH(int, length);
        QString text;
        // Every 50th character is a euro sign, so the text is not plain ASCII.
        for (int i = 0; i < length; ++i)
            text += QChar(i % 50 == 49 ? u'€' : char16_t(u'a' + i % 26));
        QVERIFY(m_fake.scriptResults(u"DRUFT.Text"_qs,
                                     {FakeSqlServer::resultSet({{u"T"_qs, u"nvarchar(max)"_qs}}, {QJsonArray{text}})}));
        const QString read = callProc(u"DRUFT.Text"_qs).first().value(0, u"T"_qs).toText();
        QCOMPARE(read.size(), text.size());
        QCOMPARE(read, text);
        // Even an empty text reads back as an empty QString, not as a null one.
        QVERIFY(!read.isNull());
    }

    // Each row gives the text, whether it parses, and the digits, precision and scale it must give
    // when it does.
    void decimalText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<int>("precision");
        QTest::addColumn<int>("scale");
        // Precision counts all kept digits and scale the ones after the point: 12.50 gives
        // precision 4, scale 2.
        QTest::newRow("plain") << u"12.50"_qs << true << u"12.50"_qs << 4 << 2;
        // Surrounding blanks and a plus sign are dropped: " +3 " is 3 with precision 1 and scale
        // 0.
        QTest::newRow("white space and plus") << u" +3 "_qs << true << u"3"_qs << 1 << 0;
        // Leading zeros are dropped and do not count: 007.10 becomes 7.10 with precision 3.
        QTest::newRow("leading zeros") << u"007.10"_qs << true << u"7.10"_qs << 3 << 2;
        // A missing whole part is written as 0, which does not count toward precision: -.5 becomes
        // -0.5 with precision 1 and scale 1.
        QTest::newRow("no whole part") << u"-.5"_qs << true << u"-0.5"_qs << 1 << 1;
        // A trailing point adds no scale: 12. is 12 at scale 0.
        QTest::newRow("point without fraction") << u"12."_qs << true << u"12"_qs << 2 << 0;
        // The sign of zero is dropped but the scale kept: -0.000 becomes 0.000, scale 3, precision
        // 3.
        QTest::newRow("negative zero loses its sign") << u"-0.000"_qs << true << u"0.000"_qs << 3 << 3;
        // 38 digits is the most accepted; 39 are refused.
        QTest::newRow("38 digits") << QString(38, u'9') << true << QString(38, u'9') << 38 << 0;
        QTest::newRow("39 digits") << QString(39, u'9') << false << QString() << 0 << 0;
        QTest::newRow("empty") << QString() << false << QString() << 0 << 0;
        QTest::newRow("sign only") << u"-"_qs << false << QString() << 0 << 0;
        QTest::newRow("point only") << u"."_qs << false << QString() << 0 << 0;
        // Exponents, a second point, commas and blanks inside the number are all refused.
        QTest::newRow("exponent") << u"1e5"_qs << false << QString() << 0 << 0;
        QTest::newRow("two points") << u"1.2.3"_qs << false << QString() << 0 << 0;
        QTest::newRow("comma") << u"1,5"_qs << false << QString() << 0 << 0;
        QTest::newRow("inner blank") << u"1 5"_qs << false << QString() << 0 << 0;
    }

    // The text form of a decimal, as parameters and decimal cells use it;
    // the driver's characters (Latin-1) read the same as a text.
    void decimalText()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        SqlDecimal fromText, fromBytes;
        // The Latin-1 bytes of the same text go through the QLatin1String overload of fromText.
        const QByteArray latin1 = text.toLatin1();
        QCOMPARE(SqlDecimal::fromText(text, &fromText), ok);
        QCOMPARE(SqlDecimal::fromText(QLatin1String(latin1), &fromBytes), ok);
        // For refused texts only the returned bool is checked, not what the out-parameters hold.
        if (!ok)
            return;
        QFETCH(QString, digits);
        QFETCH(int, precision);
        QFETCH(int, scale);
        // Compared as whole SqlDecimals: digits, precision and scale must all match.
        QCOMPARE(fromText, (SqlDecimal{digits, precision, scale}));
        QCOMPARE(fromBytes, fromText);
    }

    // ---- the row reader: typed reads straight from the bound buffers

    // Every kind of cell, with and without a value: the typed read gives what
    // the cell's SqlValue gives (the tables' road), a null keeps its type and
    // fails the number reads, and a null text stays a null text.
    void rowReader_typedReadsMatchTheValues_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonValue>("sent");
        QTest::addColumn<SqlValue>("expected");

        // The minimum int is written as an expression so the literal stays within int.
        QTest::newRow("int") << "int" << QJsonValue(-2147483647 - 1) << SqlValue(qint32(INT32_MIN));
        QTest::newRow("bigint") << "bigint" << QJsonValue(9000000000LL) << SqlValue::bigInt(9000000000LL);
        QTest::newRow("bit") << "bit" << QJsonValue(true) << SqlValue(true);
        QTest::newRow("float") << "float" << QJsonValue(0.1) << SqlValue(0.1);
        // A decimal sent with fewer places is padded to the column's scale: 2.49 in decimal(18,4)
        // reads as 2.4900.
        QTest::newRow("decimal") << "decimal(18,4)" << QJsonValue(u"2.49"_qs)
                                 << SqlValue(SqlDecimal{u"2.4900"_qs, 18, 4});
        QTest::newRow("decimal halfway digits")
            << "decimal(18,4)" << QJsonValue(u"2.675"_qs) << SqlValue(SqlDecimal{u"2.6750"_qs, 18, 4});
        QTest::newRow("decimal negative")
            << "decimal(18,4)" << QJsonValue(u"-1234.5"_qs) << SqlValue(SqlDecimal{u"-1234.5000"_qs, 18, 4});
        // Negative zero reads as positive zero at the column's scale.
        QTest::newRow("decimal negative zero")
            << "decimal(18,4)" << QJsonValue(u"-0.0000"_qs) << SqlValue(SqlDecimal{u"0.0000"_qs, 18, 4});
        QTest::newRow("decimal smallest step")
            << "decimal(18,4)" << QJsonValue(u"-0.0001"_qs) << SqlValue(SqlDecimal{u"-0.0001"_qs, 18, 4});
        QTest::newRow("decimal of 15 digits") << "decimal(18,4)" << QJsonValue(u"12345678901.2345"_qs)
                                              << SqlValue(SqlDecimal{u"12345678901.2345"_qs, 18, 4});
        QTest::newRow("decimal of 16 digits") << "decimal(18,4)" << QJsonValue(u"-123456789012.3457"_qs)
                                              << SqlValue(SqlDecimal{u"-123456789012.3457"_qs, 18, 4});
        // The largest value decimal(18,4) holds: fourteen nines, then four after the point.
        QTest::newRow("decimal largest of 18,4") << "decimal(18,4)" << QJsonValue(u"99999999999999.9999"_qs)
                                                 << SqlValue(SqlDecimal{u"99999999999999.9999"_qs, 18, 4});
        QTest::newRow("decimal 38 digits")
            << "decimal(38,0)" << QJsonValue(QString(38, u'9')) << SqlValue(SqlDecimal{QString(38, u'9'), 38, 0});
        // One at the 38th place with precision 38 and scale 38; the leading 0 adds no precision.
        QTest::newRow("decimal 38 places") << "decimal(38,38)" << QJsonValue(u"0."_qs + QString(37, u'0') + u'1')
                                           << SqlValue(SqlDecimal{u"0."_qs + QString(37, u'0') + u'1', 38, 38});
        QTest::newRow("datetime") << "datetime" << QJsonValue(u"2026-01-02T03:04:05.120"_qs)
                                  << SqlValue(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 120)));
        QTest::newRow("text") << "nvarchar" << QJsonValue(u"Grüße € 😀 日本"_qs) << SqlValue(u"Grüße € 😀 日本"_qs);
        QTest::newRow("empty text") << "nvarchar" << QJsonValue(u""_qs) << SqlValue(u""_qs);
        QTest::newRow("bytes") << "varbinary" << QJsonValue(u"AAH/"_qs) << SqlValue(QByteArray("\x00\x01\xff", 3));
        QTest::newRow("empty bytes") << "varbinary" << QJsonValue(u""_qs) << SqlValue(QByteArray(""));
        // Each column kind also gets a null row, MAX text and byte columns included.
        const QList<std::pair<const char*, SqlType>> kinds{{"int", SqlType::Int},
                                                           {"bigint", SqlType::BigInt},
                                                           {"bit", SqlType::Bit},
                                                           {"float", SqlType::Float},
                                                           {"decimal(18,4)", SqlType::Decimal},
                                                           {"datetime", SqlType::DateTime},
                                                           {"nvarchar", SqlType::NVarChar},
                                                           {"nvarchar(max)", SqlType::NVarChar},
                                                           {"varbinary", SqlType::VarBinary},
                                                           {"varbinary(max)", SqlType::VarBinary}};
        for (const auto& [type, kind] : kinds)
            QTest::addRow("%s null", type) << QString::fromLatin1(type) << QJsonValue() << SqlValue::null(kind);
    }

    void rowReader_typedReadsMatchTheValues()
    {
        QFETCH(QString, type);
        QFETCH(QJsonValue, sent);
        QFETCH(SqlValue, expected);
        // Column C of the given type holds the sent value; readCell runs the check once from the
        // reader and once from a block.
        readCell({u"C"_qs, type}, sent, [&](const SqlRowCells& r) {
            // The generic value read must equal the expected SqlValue, type and nullness included.
            QCOMPARE(r.value(0), expected);
            QCOMPARE(r.isNull(0), expected.isNull());
            // Each typed read agrees with the value's own, in result and in failing.
            const auto same = [&](auto read, auto fromValue) {
                bool readFailed = false, valueFailed = false;
                // Both start value-initialised, so when both sides throw they stay at the default
                // and compare equal.
                decltype(read()) got{}, want{};
                try {
                    got = read();
                } catch (const SqlException&) {
                    readFailed = true;
                }
                try {
                    want = fromValue();
                } catch (const SqlException&) {
                    valueFailed = true;
                }
                QCOMPARE(readFailed, valueFailed);
                QCOMPARE(got, want);
            };
            same([&] { return r.toInt64(0); }, [&] { return expected.toInt64(); });
            same([&] { return r.toBool(0); }, [&] { return expected.toBool(); });
            same([&] { return r.toDouble(0); }, [&] { return expected.toDouble(); });
            same([&] { return r.toText(0); }, [&] { return expected.toText(); });
            same([&] { return r.toBytes(0); }, [&] { return expected.toBytes(); });
            if (expected.type() == SqlType::Decimal && !expected.isNull() && r.toDouble(0) == 0)  // zero has no sign
                QVERIFY(!std::signbit(r.toDouble(0)));
            // A null text reads as a null QString, and a set one, even empty, as non-null.
            if (expected.type() == SqlType::NVarChar)
                QCOMPARE(r.toText(0).isNull(), expected.isNull());
            // toInt is not among the paired reads above; it is checked here for the null int only,
            // which must throw.
            if (expected.type() == SqlType::Int && expected.isNull())
                QVERIFY_THROWS_EXCEPTION(SqlException, r.toInt(0));
        });
    }

    // Values longer than the buffer bound to their column are read on to
    // their end: texts of every length around the buffer (a character of two
    // UTF-16 units across its edge included), in a column of declared size
    // and in a MAX column, and pictures likewise.
    void rowReader_longValuesArriveWhole_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("length");
        // Character lengths around 1024 and 2048, the 4000 limit of a declared nvarchar, and one
        // far past it.
        for (const char* type : {"nvarchar", "nvarchar(max)"})
            for (const int n : {0, 1, 1022, 1023, 1024, 1025, 2049, 4000, 20000})
                QTest::addRow("%s %d chars", type, n) << QString::fromLatin1(type) << n;
        // Byte lengths around 8192 and one far past it, in declared and MAX columns alike.
        for (const char* type : {"varbinary", "varbinary(max)"})
            for (const int n : {1, 8191, 8192, 8193, 300000})
                QTest::addRow("%s %d bytes", type, n) << QString::fromLatin1(type) << n;
    }

    void rowReader_longValuesArriveWhole()
    {
        QFETCH(QString, type);
        QFETCH(int, length);
        // Bytes take their own path: sent as base64 text and compared after toBytes.
        if (type.startsWith(u"varbinary")) {
            QByteArray bytes(length, '\0');
            for (int i = 0; i < length; ++i)
                bytes[i] = char(i * 7 % 251);
            readCell({u"P"_qs, type}, QString::fromLatin1(bytes.toBase64()),
                     [&](const SqlRowCells& r) { QCOMPARE(r.toBytes(0), bytes); });
            return;
        }
        QString text;
        // Builds exactly length units; at each size of 1023 modulo 1024 a two-unit emoji is placed
        // across the boundary when it fits. With length 1025 the emoji takes units 1023 and 1024;
        // with length 1024 it would not fit, so one plain character ends the text.
        while (text.size() < length) {
            if (text.size() % 1024 == 1023 && text.size() + 2 <= length)
                text += u"😀"_qs;  // two units across the edge of a buffer
            else
                text += QChar(text.size() % 50 == 49 ? u'€' : char16_t(u'a' + text.size() % 26));
        }
        // The text is still built, so rows for declared nvarchar over 4000 characters pass without
        // reading.
        if (type == u"nvarchar" && length > 4000)
            return;  // longer than the declared size: the fake sends it as MAX
        readCell({u"T"_qs, type}, text, [&](const SqlRowCells& r) {
            const QString read = r.toText(0);
            QCOMPARE(read.size(), text.size());
            QCOMPARE(read, text);
            QVERIFY(!read.isNull());
            // The generic value read gives the same whole text as the typed read.
            QCOMPARE(r.value(0).toText(), text);
        });
    }

    // A result whose every value fits its buffer comes many rows to a fetch:
    // nulls anywhere in a fetch, the last fetch part full, texts of declared
    // size (non-ASCII among them) and each row in its order. Read in blocks,
    // the fetches land in the blocks; with a MAX text (some longer than its
    // buffer) the rows come one at a time and are copied in.
    void rowReader_manyRowsFetchedTogether_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("inBlocks");
        QTest::addColumn<bool>("maxText");
        // Row counts around 128, each read row by row and in blocks.
        for (const int n : {1, 127, 128, 129, 1000}) {
            QTest::addRow("%d rows", n) << n << false << false;
            QTest::addRow("%d rows in blocks", n) << n << true << false;
        }
        // Row counts around the 300-row block size, for the MAX-text case, which is read in blocks
        // only.
        for (const int n : {1, 299, 300, 301, 1000})
            QTest::addRow("%d rows with long texts in blocks", n) << n << true << true;
    }

    void rowReader_manyRowsFetchedTogether()
    {
        QFETCH(int, rows);
        QFETCH(bool, inBlocks);
        QFETCH(bool, maxText);
        // The text of row i: null every 13th row (row 0 included); with MAX text every 5th row is
        // the short text repeated 200 times, so row 5 holds "Käse 5 😀" 200 times over.
        const auto text = [&](int i) {
            if (i % 13 == 0)
                return QString();
            const QString t = QStringLiteral("Käse %1 😀").arg(i);
            return maxText && i % 5 == 0 ? t.repeated(200) : t;
        };
        QList<QJsonArray> sent;
        // Int null every 7th row, bit true on even rows, decimal null every 11th row and otherwise
        // i followed by .25.
        for (int i = 0; i < rows; ++i)
            sent.append(QJsonArray{i % 7 == 0 ? QJsonValue() : QJsonValue(i), i % 2 == 0,
                                   i % 11 == 0 ? QJsonValue() : QJsonValue(QStringLiteral("%1.25").arg(i)),
                                   text(i).isNull() ? QJsonValue() : QJsonValue(text(i))});
        QVERIFY(m_fake.scriptResults(
            u"DRUFT.Many"_qs,
            {FakeSqlServer::resultSet({{u"I"_qs, u"int"_qs},
                                       {u"B"_qs, u"bit"_qs},
                                       {u"M"_qs, u"decimal(18,2)"_qs},
                                       {u"T"_qs, maxText ? u"nvarchar(max)"_qs : u"nvarchar(20)"_qs}},
                                      sent)}));
        SqlConnection connection(m_fake.connectionString());
        connection.open();
        // Counts rows across all fetches and blocks; it is also the index the checks expect next,
        // so rows must come in order.
        int i = 0;
        readProc(connection, u"DRUFT.Many"_qs, [&](SqlRowReader& reader) {
            if (!maxText)
                QCOMPARE(reader.columns()[3].size, 20);  // the size the server declared
            eachRow(reader, inBlocks, [&](const SqlRowCells& r) {
                QCOMPARE(r.isNull(0), i % 7 == 0);
                if (i % 7)
                    QCOMPARE(r.toInt(0), i);
                QCOMPARE(r.toBool(1), i % 2 == 0);
                QCOMPARE(r.isNull(2), i % 11 == 0);
                // i + 0.25 is exact in binary, so the double compares equal without a tolerance.
                if (i % 11)
                    QCOMPARE(r.toDouble(2), i + 0.25);
                QCOMPARE(r.toText(3), text(i));
                QCOMPARE(r.toText(3).isNull(), text(i).isNull());
                ++i;
            });
        });
        // No row may be lost or repeated across fetches.
        QCOMPARE(i, rows);
        // The tables' road reads the same rows.
        const SqlTable table = callProc(u"DRUFT.Many"_qs).first();
        QCOMPARE(table.rowCount(), rows);
        // The last row is compared too, since it lies in the final, partly filled fetch.
        QCOMPARE(table.rows.last()[3].toText(), text(rows - 1));
    }

    // Result sets come in order, each with its columns (an empty one too);
    // rows a reader leaves unread are passed over, and the connection serves
    // the next call.
    void rowReader_resultSetsInOrder()
    {
        // Three sets: three rows, an empty set with two columns, and two text rows.
        QVERIFY(m_fake.scriptResults(
            u"DRUFT.Sets"_qs,
            {FakeSqlServer::resultSet({{u"A"_qs, u"int"_qs}}, {QJsonArray{1}, QJsonArray{2}, QJsonArray{3}}),
             FakeSqlServer::resultSet({{u"B"_qs, u"int"_qs}, {u"Price"_qs, u"float"_qs}}, {}),
             FakeSqlServer::resultSet({{u"C"_qs, u"nvarchar"_qs}}, {QJsonArray{u"kg"_qs}, QJsonArray{u"lb"_qs}})}));
        SqlConnection connection(m_fake.connectionString());
        connection.open();
        QStringList seen;
        readProc(connection, u"DRUFT.Sets"_qs, [&](SqlRowReader& r) {
            // Notes each set's index and its last column's name as the set arrives.
            seen << QStringLiteral("set %1: %2").arg(r.resultIndex()).arg(r.columns().last().name);
            // Column lookup ignores case and gives -1 when the name is absent; Price exists only
            // in the second set, at index 1.
            QCOMPARE(r.columnIndex(u"price"_qs), r.resultIndex() == 1 ? 1 : -1);
            if (r.resultIndex() == 0) {  // the first row only
                QVERIFY(r.read());
                seen << QString::number(r.toInt(0));
                // Returns with the second and third rows unread; the reader must pass over them
                // before handing on the next set.
                return;
            }
            while (r.read())
                seen << r.toText(0);
        });
        // The empty second set still reaches the callback, with its columns and no rows.
        QCOMPARE(seen, (QStringList{u"set 0: A"_qs, u"1"_qs, u"set 1: Price"_qs, u"set 2: C"_qs, u"kg"_qs, u"lb"_qs}));
        // One set with one row holding 7.
        QVERIFY(m_fake.scriptResults(u"DRUFT.Next"_qs, {FakeSqlServer::resultSet({{u"A"_qs, u"int"_qs}}, {{7}})}));
        SqlCommand next(u"DRUFT.Next"_qs, &connection, SqlCommandType::StoredProcedure);
        // The same connection runs the next call, so nothing of the earlier reply is left pending
        // on it.
        QCOMPARE(next.executeScalar()->toInt(), 7);
    }

    // A reader that fails stops reading; the rest is drained all the same
    // (the connection serves the next call) and its error goes on, unless the
    // server reported one of its own, which wins.
    void rowReader_failureDrainsAndServerErrorWins()
    {
        // One int column with two rows; the same set is scripted twice.
        const QJsonObject rows = FakeSqlServer::resultSet({{u"A"_qs, u"int"_qs}}, {{1}, {2}});
        QVERIFY(m_fake.scriptResults(u"DRUFT.Two"_qs, {rows, rows}));
        SqlConnection connection(m_fake.connectionString());
        connection.open();
        int calls = 0;
        // The callback's own exception type comes out of readProc unchanged.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, readProc(connection, u"DRUFT.Two"_qs, [&](SqlRowReader& r) {
                                     ++calls;
                                     r.read();
                                     throw std::logic_error("mapping failed");
                                 }));
        QCOMPARE(calls, 1);  // the sets after a failure are drained, not handed on
        QVERIFY(m_fake.scriptResults(u"DRUFT.Next"_qs, {FakeSqlServer::resultSet({{u"A"_qs, u"int"_qs}}, {{7}})}));
        SqlCommand next(u"DRUFT.Next"_qs, &connection, SqlCommandType::StoredProcedure);
        QCOMPARE(next.executeScalar()->toInt(), 7);

        // One set followed by a server error with its own number and message.
        QVERIFY(m_fake.scriptProc(
            u"DRUFT.Fails"_qs,
            {{u"results"_qs, QJsonArray{rows}},
             {u"error"_qs, QJsonObject{{u"number"_qs, 50000}, {u"message"_qs, u"Catalogue is locked"_qs}}}}));
        try {
            // The callback throws on the first set, yet the server's SqlException comes out
            // instead of the logic_error.
            readProc(connection, u"DRUFT.Fails"_qs, [](SqlRowReader&) { throw std::logic_error("mapping failed"); });
            QFAIL("no error");
        } catch (const SqlException& e) {
            QCOMPARE(e.number(), 50000);
            QCOMPARE(e.message(), u"Catalogue is locked"_qs);
        }
    }

    void tableValuedParametersAndOutput()
    {
        // Scripted with an output value the call must hand back through the output parameter.
        QVERIFY(m_fake.scriptProc(u"DRUFT.AddPOSOrder"_qs, {{u"output"_qs, 4711}}));
        SqlTable lines;
        lines.addColumn(u"Id"_qs, SqlType::Int);
        lines.addColumn(u"Qty"_qs, SqlType::Int);
        lines.addColumn(u"Price"_qs, SqlType::Decimal);
        lines.addRow({qint32(12), qint32(3), 2.675});  // the double becomes a decimal by its column
        lines.addRow({qint32(7), qint32(1), 10.0});
        SqlTable payment;
        payment.addColumn(u"Total"_qs, SqlType::Float);
        payment.addColumn(u"Debit"_qs, SqlType::Bit);
        // One payment row of a Float and a Bit.
        payment.addRow({18.025, true});

        SqlConnection connection(m_fake.connectionString());
        connection.open();
        SqlCommand command(u"DRUFT.AddPOSOrder"_qs, &connection, SqlCommandType::StoredProcedure);
        // A scalar parameter first, given with its '@'.
        command.addWithValue(u"@ordersubTotal"_qs, 18.025);
        command.addTable(u"@OrdItems"_qs, u"DRUFT.OrderItems"_qs, lines);
        command.addTable(u"@payment"_qs, u"DRUFT.Payment"_qs, payment);
        // An output parameter with only a type; its value is read back after executeNonQuery.
        command.addOutput(u"@OrdId"_qs, SqlType::Int);
        command.executeNonQuery();
        QCOMPARE(command.parameter(u"@OrdId"_qs).value.toInt(), 4711);

        const QJsonObject call = m_fake.lastCall();
        QCOMPARE(call.value(u"name").toString(), u"DRUFT.AddPOSOrder"_qs);
        const QJsonArray params = call.value(u"params").toArray();
        // Four parameters, in the order added: the scalar, both tables, then the output.
        QCOMPARE(params.size(), 4);
        QCOMPARE(params[0].toObject().value(u"value").toDouble(), 18.025);

        const QJsonObject items = params[1].toObject();
        QCOMPARE(items.value(u"name").toString(), u"@OrdItems"_qs);
        QCOMPARE(items.value(u"typeName").toString(), u"DRUFT.OrderItems"_qs);
        const QJsonArray rows = items.value(u"rows").toArray();
        QCOMPARE(rows.size(), 2);
        const QJsonArray first = rows[0].toArray();
        QCOMPARE(first[0].toObject().value(u"value").toInt(), 12);
        QCOMPARE(first[1].toObject().value(u"value").toInt(), 3);
        // The double 2.675 in a Decimal column goes out typed by its own digits, as a plain
        // decimal parameter is: decimal(4,3).
        QCOMPARE(first[2].toObject().value(u"type").toString(), u"decimal(4,3)"_qs);
        QCOMPARE(first[2].toObject().value(u"value").toString(), u"2.675"_qs);
        QCOMPARE(rows[1].toArray()[0].toObject().value(u"value").toInt(), 7);

        const QJsonArray pay = params[2].toObject().value(u"rows").toArray().first().toArray();
        // A Float column keeps float for its values.
        QCOMPARE(pay[0].toObject().value(u"type").toString(), u"float"_qs);
        QCOMPARE(pay[1].toObject().value(u"value").toBool(), true);
        // The last parameter is flagged as output.
        QVERIFY(params[3].toObject().value(u"output").toBool());

        // Values travel as bound parameters only; the text holds none of them.
        const QString text = call.value(u"text").toString();
        // 12 is the first line's Id, so the text holds no literal digits of any value sent.
        QVERIFY(!text.contains(u"2.675") && !text.contains(u"18.025") && !text.contains(u"12"));
    }

    // Table sizes on both sides of the value counts the client sends differently; each row's
    // comment names the road it takes.
    void largeTablesArriveWhole_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::newRow("over 1000 rows") << 1200 << 1;  // two INSERT statements in the call
        QTest::newRow("over 2100 values") << 1500 << 3;  // staged through a temporary table
        QTest::newRow("twice, two tables") << 800 << 3;  // 2 x 2400 values
    }

    void largeTablesArriveWhole()
    {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QVERIFY(m_fake.scriptProc(u"DRUFT.AddPOSOrder"_qs, {{u"output"_qs, 9}}));
        SqlTable lines;
        // Int columns C0, C1 and so on; the cell at row r, column c holds r*10+c, so row 3, column
        // 2 holds 32.
        for (int c = 0; c < columns; ++c)
            lines.addColumn(u"C%1"_qs.arg(c), SqlType::Int);
        for (int r = 0; r < rows; ++r) {
            QList<SqlValue> row;
            for (int c = 0; c < columns; ++c)
                row.append(qint32(r * 10 + c));
            lines.addRow(row);
        }
        // The data tag decides whether the same rows go as a second table parameter too.
        const bool twoTables = QByteArray(QTest::currentDataTag()).startsWith("twice");
        SqlConnection connection(m_fake.connectionString());
        connection.open();
        for (int round = 0; round < 2; ++round) {  // a second call on the same session finds no leftovers
            // Cleared every round, so calls() holds just this round's call.
            QVERIFY(m_fake.clear() && m_fake.scriptProc(u"DRUFT.AddPOSOrder"_qs, {{u"output"_qs, 9}}));
            SqlCommand command(u"DRUFT.AddPOSOrder"_qs, &connection, SqlCommandType::StoredProcedure);
            command.addWithValue(u"@tax"_qs, 1.13);
            command.addTable(u"@OrdItems"_qs, u"DRUFT.OrderItems"_qs, lines);
            if (twoTables)
                command.addTable(u"@more"_qs, u"DRUFT.OrderItems"_qs, lines);
            command.addOutput(u"@OrdId"_qs, SqlType::Int);
            // Each staging batch answered is told (a sign of life for the
            // database wait's bound of silence); a call sent whole tells none.
            int answered = 0;
            command.setBatchAnswered([&answered] { ++answered; });
            command.executeNonQuery();
            // The name given without '@' finds the parameter added as "@OrdId".
            QCOMPARE(command.parameter(u"OrdId"_qs).value.toInt(), 9);
            // More than 2098 values in all go through answered staging batches: 1500 x 3 = 4500
            // and 2 x 800 x 3 = 4800 do, while 1200 x 1 = 1200 is sent whole and tells none.
            if (rows * columns * (twoTables ? 2 : 1) > 2098)
                QVERIFY2(answered >= 2, qPrintable(QString::number(answered)));
            else
                QCOMPARE(answered, 0);

            const QJsonArray calls = m_fake.calls();
            // The fake lists a single call, the procedure's, with every table row reaching it.
            QCOMPARE(calls.size(), 1);
            const QJsonArray params = calls[0].toObject().value(u"params").toArray();
            QCOMPARE(params[0].toObject().value(u"value").toDouble(), 1.13);
            for (int t = 1; t <= (twoTables ? 2 : 1); ++t) {
                const QJsonArray received = params[t].toObject().value(u"rows").toArray();
                QCOMPARE(received.size(), rows);
                // Checks the first, middle and last rows of each table, every column.
                for (int r : {0, rows / 2, rows - 1})
                    for (int c = 0; c < columns; ++c)
                        QCOMPARE(received[r].toArray()[c].toObject().value(u"value").toInt(), r * 10 + c);
            }
        }
    }

    // A call that fills tables is all or nothing. By default SQL Server ends only
    // the statement that fails (an overflow in one INSERT, say) and runs the rest
    // of the batch: the procedure would store an order with an empty or partial
    // lines table while the till reports a failure. The fake behaves the same
    // way, so without XACT_ABORT this test sees the procedure run.
    void allOrNothing_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("in the call") << 3;
        QTest::newRow("staged over 2098 values") << 1500;
    }

    // The first submit succeeds and shows the batch text opening with XACT_ABORT; the second makes
    // the payment inserts fail and must throw, with no procedure call recorded.
    void allOrNothing()
    {
        QFETCH(int, rows);
        SqlTable lines;
        lines.addColumn(u"Id"_qs, SqlType::Int);
        lines.addColumn(u"Qty"_qs, SqlType::Int);
        lines.addColumn(u"Price"_qs, SqlType::Decimal);
        for (int r = 0; r < rows; ++r)
            lines.addRow({qint32(r), qint32(1), 2.5});
        SqlTable payment;
        payment.addColumn(u"Total"_qs, SqlType::Float);
        payment.addRow({12.5});
        SqlConnection connection(m_fake.connectionString());
        connection.open();
        // Builds a fresh command on the shared connection each time and returns the output id.
        const auto submit = [&] {
            SqlCommand command(u"DRUFT.AddPOSOrder"_qs, &connection, SqlCommandType::StoredProcedure);
            command.addTable(u"@OrdItems"_qs, u"DRUFT.OrderItems"_qs, lines);
            command.addTable(u"@payment"_qs, u"DRUFT.Payment"_qs, payment);
            command.addOutput(u"@OrdId"_qs, SqlType::Int);
            command.executeNonQuery();
            return command.parameter(u"@OrdId"_qs).value.toInt();
        };

        QVERIFY(m_fake.scriptProc(u"DRUFT.AddPOSOrder"_qs, {{u"output"_qs, 5}}));
        QCOMPARE(submit(), 5);
        // The batch that fills the tables and calls the procedure starts with SET XACT_ABORT ON.
        QVERIFY(m_fake.lastCall().value(u"text").toString().startsWith(u"SET XACT_ABORT ON; "_qs));

        QVERIFY(m_fake.clear() && m_fake.scriptProc(u"DRUFT.AddPOSOrder"_qs, {{u"output"_qs, 6}}));
        // Inserts into the payment table type now fail with the given number and message.
        QVERIFY(m_fake.failInserts(u"DRUFT.Payment"_qs, 8115,
                                   u"Arithmetic overflow error converting float to data type numeric."_qs));
        try {
            submit();
            QFAIL("the order was reported as stored");
        } catch (const SqlException& e) {
            // The failure keeps the server's message.
            QCOMPARE(e.message(), u"Arithmetic overflow error converting float to data type numeric."_qs);
        }
        // With the failed insert the procedure must never have run.
        QVERIFY2(m_fake.calls().isEmpty(), "the procedure ran after a failed fill");
    }

    void emptyTableStillDeclared()
    {
        QVERIFY(m_fake.scriptProc(u"DRUFT.AddPOSOrder"_qs, {{u"output"_qs, 1}}));
        SqlTable lines;
        lines.addColumn(u"Id"_qs, SqlType::Int);
        SqlConnection connection(m_fake.connectionString());
        connection.open();
        SqlCommand command(u"DRUFT.AddPOSOrder"_qs, &connection, SqlCommandType::StoredProcedure);
        // A table with one column and no rows, named without '@'.
        command.addTable(u"OrdItems"_qs, u"DRUFT.OrderItems"_qs, lines);
        command.executeNonQuery();
        const QJsonObject p = lastParam();
        QCOMPARE(p.value(u"typeName").toString(), u"DRUFT.OrderItems"_qs);
        // The type is still declared to the server, with zero rows.
        QCOMPARE(p.value(u"rows").toArray().size(), 0);
    }

    // executeScalar tells no row apart from a null cell and from a value.
    void scalarTellsNoRowNullAndValue()
    {
        SqlConnection connection(m_fake.connectionString());
        connection.open();
        // One command, reused across four different scripts of the same procedure.
        SqlCommand command(u"DRUFT.NewProduct"_qs, &connection, SqlCommandType::StoredProcedure);

        QVERIFY(m_fake.scriptResults(u"DRUFT.NewProduct"_qs, {FakeSqlServer::resultSet({{u"Id"_qs, u"int"_qs}}, {})}));
        // An empty result set gives no value at all.
        QVERIFY(!command.executeScalar().has_value());

        QVERIFY(m_fake.scriptProc(u"DRUFT.NewProduct"_qs, {}));  // no result set at all
        QVERIFY(!command.executeScalar().has_value());

        QVERIFY(m_fake.scriptResults(u"DRUFT.NewProduct"_qs,
                                     {FakeSqlServer::resultSet({{u"Id"_qs, u"int"_qs}}, {QJsonArray{QJsonValue()}})}));
        const auto null = command.executeScalar();
        // A row whose cell is null gives a value that is null.
        QVERIFY(null.has_value() && null->isNull());

        QVERIFY(m_fake.scriptResults(
            u"DRUFT.NewProduct"_qs,
            {FakeSqlServer::resultSet({{u"Id"_qs, u"int"_qs}}, {QJsonArray{31}, QJsonArray{32}})}));
        // The first column of the first row; the second row is ignored.
        QCOMPARE(command.executeScalar()->toInt(), 31);
    }

    void everyResultSetInOrder()
    {
        QVERIFY(m_fake.scriptResults(
            u"DRUFT.ProductsForPOS"_qs,
            {FakeSqlServer::resultSet({{u"ProductId"_qs, u"int"_qs}}, {QJsonArray{1}, QJsonArray{2}}),
             FakeSqlServer::resultSet({{u"ProductId"_qs, u"int"_qs}, {u"Price"_qs, u"float"_qs}}, {}),
             FakeSqlServer::resultSet({{u"ProductId"_qs, u"int"_qs}, {u"UoM"_qs, u"nvarchar"_qs}},
                                      {QJsonArray{2, u"kg"_qs}})}));
        SqlConnection connection(m_fake.connectionString());
        // The connection is never opened in this slot.
        SqlCommand command(u"DRUFT.ProductsForPOS"_qs, &connection, SqlCommandType::StoredProcedure);
        const QList<SqlTable> tables = command.fill();
        QVERIFY(!connection.isOpen());  // the fill opened and closed it
        QCOMPARE(tables.size(), 3);
        QCOMPARE(tables[0].rowCount(), 2);
        QCOMPARE(tables[1].rowCount(), 0);
        QCOMPARE(tables[1].columns[1].name, u"Price"_qs);  // an empty result keeps its columns
        QCOMPARE(tables[2].value(0, u"UoM"_qs).toText(), u"kg"_qs);
        // No parameters were added, and none are sent.
        QCOMPARE(m_fake.lastCall().value(u"params").toArray().size(), 0);
    }

    void serverErrorsKeepTheirMessage_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("message");

        // A long server message that must arrive intact.
        const QString unique = u"Cannot insert duplicate key row in object 'DRUFT.Product' with unique index "
                               u"'IX_Product_Gtin'. The duplicate key value is (123)."_qs;
        QTest::newRow("unique index") << QJsonObject{{u"error"_qs,
                                                      QJsonObject{{u"number"_qs, 2601}, {u"message"_qs, unique}}}}
                                      << 2601 << unique;
        // The error comes after a result set has already been sent.
        QTest::newRow("after a result set")
            << QJsonObject{{u"results"_qs,
                            QJsonArray{FakeSqlServer::resultSet({{u"A"_qs, u"int"_qs}}, {QJsonArray{1}})}},
                           {u"error"_qs, QJsonObject{{u"number"_qs, 50000}, {u"message"_qs, u"Order has no lines"_qs}}}}
            << 50000 << u"Order has no lines"_qs;
    }

    void serverErrorsKeepTheirMessage()
    {
        QFETCH(QJsonObject, reply);
        QVERIFY(m_fake.scriptProc(u"DRUFT.Fails"_qs, reply));
        // Both cases must throw SqlException with the server's number and message.
        try {
            callProc(u"DRUFT.Fails"_qs);
            QFAIL("no error");
        } catch (const SqlException& e) {
            QTEST(e.number(), "number");
            QTEST(e.message(), "message");
        }
    }

    void unknownProcedureFails()
    {
        // DRUFT.Nowhere is never scripted, so the call fails.
        QVERIFY_THROWS_EXCEPTION(SqlException, callProc(u"DRUFT.Nowhere"_qs));
        // Called again to check the not-found message the exception carries.
        try {
            callProc(u"DRUFT.Nowhere"_qs);
        } catch (const SqlException& e) {
            QCOMPARE(e.message(), u"Could not find stored procedure 'DRUFT.Nowhere'."_qs);
        }
    }

    void badIdentifiersNeverReachTheServer_data()
    {
        QTest::addColumn<QString>("proc");
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("tableType");
        // Each row puts a malformed identifier in one place: the procedure name, a parameter name
        // or a table type name.
        QTest::newRow("procedure") << "DRUFT.X; DROP TABLE Product"
                                   << "@a"
                                   << "";
        QTest::newRow("parameter") << "DRUFT.X"
                                   << "@a=1;--"
                                   << "";
        QTest::newRow("table type") << "DRUFT.X"
                                    << "@t"
                                    << "DRUFT.T]; DROP TABLE Product; --";
    }

    void badIdentifiersNeverReachTheServer()
    {
        QFETCH(QString, proc);
        QFETCH(QString, param);
        QFETCH(QString, tableType);
        SqlConnection connection(m_fake.connectionString());
        SqlCommand command(proc, &connection, SqlCommandType::StoredProcedure);
        // The exception comes before anything is sent, from whichever of addWithValue, addTable or
        // fill checks the name.
        QVERIFY_THROWS_EXCEPTION(SqlException, {
            if (tableType.isEmpty())
                command.addWithValue(param, qint32(1));
            else
                command.addTable(param, tableType, SqlTable());
            command.fill();
        });
        // No call was recorded at the fake.
        QCOMPARE(m_fake.calls().size(), 0);
    }

    void wrongPasswordIsRefused()
    {
        // The fake's port with a wrong password.
        SqlConnection connection(
            u"Data Source=127.0.0.1,%1;User ID=till;Password=NotTheRightOne"_qs.arg(m_fake.port()));
        try {
            connection.open();
            QFAIL("connected");
        } catch (const SqlException& e) {
            // The login failure carries its number and a message naming the user.
            QCOMPARE(e.number(), 18456);
            QCOMPARE(e.message(), u"Login failed for user 'till'."_qs);
        }
        // A failed open leaves the connection closed.
        QVERIFY(!connection.isOpen());
    }

    void passwordWithBracesLogsIn_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("brace inside") << u"a}b"_qs;
        QTest::newRow("brace, then ; later") << u"a}b;c"_qs;
        QTest::newRow("two braces") << u"x}}y"_qs;
        QTest::newRow("brace at the end") << u"pass}"_qs;
        QTest::newRow("opening brace first") << u"{pass"_qs;
    }

    void passwordWithBracesLogsIn()
    {
        QFETCH(QString, password);
        // A second fake on its own port, started with this password for the default user; the
        // connection string it builds carries the password.
        FakeSqlServer server;
        QVERIFY2(server.start(QLatin1String(FakeSqlServer::DefaultUser), password), qPrintable(server.error()));
        SqlConnection connection(server.connectionString());
        connection.open();
        QVERIFY(connection.isOpen());
        connection.close();
        // Stopped here, since this fake lives only for the row.
        server.stop();
    }

    // The keywords of the connection string that reach the server or the command.
    void usedKeywords()
    {
        // Extra keywords appended to the fake's own connection string.
        SqlConnection connection(m_fake.connectionString(
            u"Application Name=Till 2;Current Language=Deutsch;ApplicationIntent=ReadOnly;Command Timeout=45"_qs));
        connection.open();
        const QJsonObject login = m_fake.logins().last().toObject();
        QCOMPARE(login.value(u"app").toString(), u"Till 2"_qs);
        QCOMPARE(login.value(u"language").toString(), u"Deutsch"_qs);
        QCOMPARE(login.value(u"readOnlyIntent").toBool(), true);
        // The database comes from the fake's own string.
        QCOMPARE(login.value(u"database").toString(), u"shop"_qs);
        // Command Timeout sets the timeout of each new command on the connection.
        QCOMPARE(SqlCommand(u"DRUFT.X"_qs, &connection, SqlCommandType::StoredProcedure).timeout(), 45);

        SqlConnection plain(m_fake.connectionString());
        plain.open();
        // Without ApplicationIntent the login is not read-only.
        QCOMPARE(m_fake.logins().last()[u"readOnlyIntent"].toBool(), false);
        // Without Command Timeout a new command's timeout is 30.
        QCOMPARE(SqlCommand(u"DRUFT.X"_qs, &plain, SqlCommandType::StoredProcedure).timeout(), 30);
    }

    void encryptionRequiredNeedsTls()
    {
        // The fake has no TLS: asked-for encryption goes on without it, required encryption fails.
        SqlConnection asked(m_fake.connectionString(u"Encrypt=False"_qs));
        // With encryption not required, the open succeeds without TLS.
        asked.open();
        QVERIFY(asked.isOpen());

        // TrustServerCertificate does not remove the need for TLS itself.
        SqlConnection required(m_fake.connectionString(u"Encrypt=True;TrustServerCertificate=True"_qs));
        try {
            required.open();
            QFAIL("connected without encryption");
        } catch (const SqlException& e) {
            // The message names the server and port and says that Encrypt=True required
            // encryption.
            QCOMPARE(e.message(),
                     u"The server 127.0.0.1,%1 could not be reached, or it does not offer the encryption "
                     u"that Encrypt=True requires."_qs.arg(m_fake.port()));
        }
    }

    void connectTimesOutAgainstSilentServer()
    {
        // Silenced, so the fake gives the login no answer.
        QVERIFY(m_fake.setSilent(true));
        // Connect Timeout=3 sets the wait.
        SqlConnection connection(m_fake.connectionString(u"Connect Timeout=3"_qs));
        QElapsedTimer timer;
        timer.start();
        try {
            connection.open();
            QFAIL("connected");
        } catch (const SqlException& e) {
            QCOMPARE(e.message(), u"The server did not answer within the connect time-out of 3 seconds."_qs);
        }
        // Under the driver's default of 15 s, however busy the machine.
        QVERIFY2(timer.elapsed() >= 2500 && timer.elapsed() < 12000, qPrintable(QString::number(timer.elapsed())));
    }

    void connectionStringFallback_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("expected");
        const QString fallback =
            u"Data Source=*server*\\*instance*;Initial Catalog=*dbname*;User ID=*userid*;Password=*pass*"_qs;
        // A null or an empty app string gives the placeholder string; blanks count as set and are
        // returned as they are.
        QTest::newRow("null") << QString() << fallback;
        QTest::newRow("empty") << u""_qs << fallback;
        QTest::newRow("blanks stay") << u"   "_qs << u"   "_qs;
        QTest::newRow("set") << u"Server=db"_qs << u"Server=db"_qs;
    }

    void connectionStringFallback()
    {
        QFETCH(QString, app);
        // A static of the service, set for this row only.
        SqlServerDataService::AppConnectionString = app;
        QTEST(SqlServerDataService::GetConnectionString(), "expected");
        // Cleared again so later slots see no app string.
        SqlServerDataService::AppConnectionString.clear();
    }

    void verifyConnection_data()
    {
        QTest::addColumn<QJsonObject>("reply");  // of the routine query
        QTest::addColumn<QString>("expected");
        const QString notSetUp = u"Connection is valid - Application SCHEMA and objects are not setup yet."_qs;
        // Builds a reply of one ROUTINE_NAME row holding the given value.
        const auto routine = [](const QJsonValue& v) {
            return QJsonObject{
                {u"results"_qs,
                 QJsonArray{FakeSqlServer::resultSet({{u"ROUTINE_NAME"_qs, u"nvarchar"_qs}}, {QJsonArray{v}})}}};
        };
        // A routine found in the schema gives the success text.
        QTest::newRow("schema present") << routine(u"AddPOSOrder"_qs) << u"Connection Sucess"_qs;
        QTest::newRow("no routine") << QJsonObject{{u"results"_qs,
                                                    QJsonArray{FakeSqlServer::resultSet(
                                                        {{u"ROUTINE_NAME"_qs, u"nvarchar"_qs}}, {})}}}
                                    << notSetUp;
        // A row whose name is null counts as not set up, just like no row.
        QTest::newRow("null routine") << routine(QJsonValue()) << notSetUp;
        // A failing query reports the server's message.
        QTest::newRow("query fails")
            << QJsonObject{{u"error"_qs,
                            QJsonObject{{u"number"_qs, 229}, {u"message"_qs, u"The SELECT permission was denied."_qs}}}}
            << u"The SELECT permission was denied."_qs;
    }

    void verifyConnection()
    {
        QFETCH(QJsonObject, reply);
        // Scripts the exact query text that VerifyConnection sends.
        QVERIFY(m_fake.scriptText(RoutineQuery, reply));
        QTEST(SqlServerDataService::VerifyConnection(m_fake.connectionString()), "expected");
        // The recorded text is that query, word for word.
        QCOMPARE(m_fake.lastCall().value(u"text").toString(), RoutineQuery);
    }

    void verifyConnectionFailures()
    {
        // An empty string fails before any connection is tried.
        QCOMPARE(SqlServerDataService::VerifyConnection(QString()),
                 u"The connection string names no server (Data Source)."_qs);
        // Unknown keywords are named in lower case in the message.
        QCOMPARE(SqlServerDataService::VerifyConnection(u"Server=db;Colour=red"_qs),
                 u"Keyword not supported: 'colour'."_qs);

        // Putting an x before the quoted password makes it wrong.
        const QString refused = SqlServerDataService::VerifyConnection(
            m_fake.connectionString().replace(u"Password=\""_qs, u"Password=\"x"_qs));
        QCOMPARE(refused, u"Login failed for user 'till'."_qs);

        QTcpServer closed;  // a port where nobody listens
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        // Closed again, so connections to the port are refused.
        closed.close();
        // Refused at once: a wait for the connect time-out would say so instead.
        const QString unreachable =
            SqlServerDataService::VerifyConnection(u"Data Source=127.0.0.1,%1;User ID=u;Password=p"_qs.arg(port));
        // The message names the server and port and nothing about encryption.
        QCOMPARE(unreachable, u"The server 127.0.0.1,%1 could not be reached."_qs.arg(port));
    }

    void verifyConnectionGivesUpAfterThreeSeconds()
    {
        // Silenced, so the login gets no answer.
        QVERIFY(m_fake.setSilent(true));
        QElapsedTimer timer;
        timer.start();
        // The string asks for a 60-second connect time-out.
        const QString result =
            SqlServerDataService::VerifyConnection(m_fake.connectionString(u"Connect Timeout=60"_qs));
        // VerifyConnection still gives up after 3 seconds.
        QCOMPARE(result, u"The server did not answer within the connect time-out of 3 seconds."_qs);
        // An order of magnitude under the string's 60 s.
        QVERIFY2(timer.elapsed() >= 2500 && timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
    }
};

// Entry point from the test support header, running every slot of TestSqlClient.
ZOLT_TEST_GUILESS_MAIN(TestSqlClient)
#include "tst_sqlclient.moc"
