// The spreadsheet export: cells typed by their value's own kind, exactly the
// package parts a workbook needs, files replaced whole (a full disk or a
// read-only folder leaves the old file), a file an independent reader opens,
// and the export flow's save picker, cancel and failure message.

#include "Views/ReportPage.h"
#include "utilities/AppHelpers.Export.h"

#include "models/Decimal.h"
#include "platform/FileSavePicker.h"
#include "platform/MessageDialog.h"
#include "platform/Theme.h"
#include "support/DialogDriver.h"
#include "support/FakeService.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <zip.h>

using namespace ZOLT::Win10::Helpers::AppHelpers;
using ZOLT::Platform::FileSavePicker;
using ZOLT::Platform::MessageDialog;
using ZOLT::Win10::Views::ExportReport;
namespace Theme = ZOLT::Platform::Theme;
using ZOLT::Win10::Core::Helpers::SqlDecimal;
using ZOLT::Win10::Core::Helpers::SqlTable;
using ZOLT::Win10::Core::Helpers::SqlType;
using ZOLT::Win10::Core::Helpers::SqlValue;
using ZOLT::Win10::Core::Models::Decimal;

namespace {

// An ExportTable over plain lists that the tests fill directly. Value indexes rows[r][c] with no
// bounds check, so every row needs at least as many entries as there are columns.
class ListTable : public ExportTable
{
public:
    QStringList columns;
    QList<QVariantList> rows;
    int ColumnCount() const override { return int(columns.size()); }
    QString ColumnName(int c) const override { return columns[c]; }
    qsizetype RowCount() const override { return rows.size(); }
    QVariant Value(qsizetype r, int c) const override { return rows[r][c]; }
};

// The named parts of a package and their bytes.
QMap<QString, QByteArray> unpack(const QByteArray& package)
{
    QMap<QString, QByteArray> parts;
    zip_error_t error;
    zip_error_init(&error);
    // With freep set to 0, libzip does not take the buffer. The package bytes must therefore stay
    // alive until zip_close.
    zip_source_t* src = zip_source_buffer_create(package.constData(), zip_uint64_t(package.size()), 0, &error);
    // ZIP_CHECKCONS makes a package with inconsistent central-directory data fail to open here.
    // The source is freed by hand only on that failure path; once the archive is open, zip_close
    // releases it.
    zip_t* zip = src ? zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!zip) {
        qWarning("not a zip package: %s", zip_error_strerror(&error));
        if (src)
            zip_source_free(src);
        return parts;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(zip, zip_uint64_t(i), 0, &st);
        // The buffer is sized from the entry's stat. A short read stores "(unreadable)" instead,
        // so a comparison fails on a visible marker rather than on uninitialised bytes.
        QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t* f = zip_fopen_index(zip, zip_uint64_t(i), 0);
        const zip_int64_t n = zip_fread(f, bytes.data(), st.size);
        zip_fclose(f);
        // QMap keeps the keys sorted by name, which is the order the package test expects from
        // keys().
        parts.insert(QString::fromUtf8(st.name), n == zip_int64_t(st.size) ? bytes : QByteArray("(unreadable)"));
    }
    zip_close(zip);
    return parts;
}

// Each row of the worksheet as "t:text" per cell; a cell with a reference, a
// style on a cell that is no date, or a row with an index, fails the test.
QList<QStringList> sheetRows(const QByteArray& package)
{
    QList<QStringList> rows;
    QXmlStreamReader xml(unpack(package).value(QStringLiteral("xl/worksheets/sheet1.xml")));
    // Holds the t attribute of the latest c element for the v element that follows it. A cell with
    // no v adds nothing, so a null cell has to write an empty value to keep later cells in their
    // columns.
    QString type;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            // A single marker row in place of the result makes any comparison with the expected
            // rows fail and print the cause.
            if (xml.attributes().hasAttribute(QStringLiteral("r")))
                return {{QStringLiteral("row with r")}};
            rows.append(QStringList());
        } else if (xml.name() == QLatin1String("c")) {
            type = xml.attributes().value(QStringLiteral("t")).toString();
            if (xml.attributes().hasAttribute(QStringLiteral("r"))
                || (xml.attributes().hasAttribute(QStringLiteral("s")) && type != QLatin1String("d")))
                return {{QStringLiteral("cell with r or s")}};
        } else if (xml.name() == QLatin1String("v")) {
            rows.last().append(type + QLatin1Char(':') + xml.readElementText());
        }
    }
    if (xml.hasError())
        return {{QStringLiteral("XML error: ") + xml.errorString()}};
    return rows;
}

// Three columns: an int id, a name and a price of i × 1.37. For example, row 2 is {2, "Product
// number 15838 with a long name", 2.74}. Multiplying by 7919 makes every name differ, so many rows
// give a large package.
ListTable bigTable(int rows)
{
    ListTable t;
    t.columns = {QStringLiteral("Id"), QStringLiteral("Name"), QStringLiteral("Price")};
    for (int i = 0; i < rows; ++i)
        t.rows.append({i, QStringLiteral("Product number %1 with a long name").arg(i * 7919), double(i) * 1.37});
    return t;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // A missing file gives the marker "(missing)" rather than empty bytes, so a comparison fails
    // with a visible cause.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // True only when the program starts, finishes within 30 s, exits normally and returns 0. A
    // program that cannot start makes waitForFinished return false.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

class TestExport : public QObject
{
    Q_OBJECT

private slots:
    void cellsAreTypedByTheirValue_data();
    void cellsAreTypedByTheirValue();
    void sqlColumnsKeepTheirValuesWidth();
    void packageHoldsExactlyTheWorkbookParts();
    void emptyTableGivesTheHeaderRowAlone();
    void savingOverALargerFileLeavesExactlyThePackage();
    void anIndependentReaderOpensTheFile();
    void dateCellsCarryADateFormat();
    void failedSaveLeavesTheEarlierFile_data();
    void failedSaveLeavesTheEarlierFile();
    void exportFlowAsksWithDocumentsExcelAndTheSuggestedName();
    void exportFlowCancelWritesAndShowsNothing();
    void exportFlowShowsAFailedSave();
    void savePickerIsARealSaveDialog();

    // Clears the picker answer after each test. Earlier lambdas capture locals such as path by
    // reference, and those locals are gone once their test returns.
    void cleanup() { FileSavePicker::SetAnswerForTesting({}); }
};

// Each row is one data row under the header, written as "t:text" per cell. 9007199254740993 is
// 2^53+1, which a double cannot hold, so it must be written from the integer. The long Decimal
// keeps 17 significant digits. 1e21 is written in exponent form. Dates carry milliseconds and no
// zone, even for UTC. Unsigned and 8-bit integers become text. A control character becomes
// _x0001_, a literal "_x0041_" is protected as _x005F_x0041_, and a lone surrogate becomes
// _xD800_. The 32,766 b's plus an emoji are cut to 32,766, so the surrogate pair is not split.
// Bytes become 0x-prefixed hex.
void TestExport::cellsAreTypedByTheirValue_data()
{
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QStringList>("cells");

    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9, 120));
    QTest::newRow("null mid-row keeps later cells in place")
        << QVariantList{1, QVariant(), QStringLiteral("after")} << QStringList{"n:1", "str:", "str:after"};
    QTest::newRow("64-bit and 16-bit integers exact")
        << QVariantList{QVariant::fromValue(qlonglong(-9007199254740993LL)), QVariant::fromValue(qint16(-32768))}
        << QStringList{"n:-9007199254740993", "n:-32768"};
    QTest::newRow("decimal 1234.5 and a long one")
        << QVariantList{QVariant::fromValue(Decimal::Parse(u"1234.50")),
                        QVariant::fromValue(Decimal::Parse(u"0.1234567890123456789012345678"))}
        << QStringList{"n:1234.5", "n:0.12345678901234568"};
    QTest::newRow("double, float, exponent")
        << QVariantList{0.1, QVariant::fromValue(1.5f), 1e21} << QStringList{"n:0.1", "n:1.5", "n:1E+21"};
    QTest::newRow("date to the millisecond, no zone")
        << QVariantList{when, QDateTime(QDate(2024, 12, 31), QTime(0, 0), Qt::UTC)}
        << QStringList{"d:2024-03-05T14:07:09.120", "d:2024-12-31T00:00:00.000"};
    QTest::newRow("booleans as 1 and 0") << QVariantList{true, false} << QStringList{"b:1", "b:0"};
    QTest::newRow("unsigned and 8-bit integers as text")
        << QVariantList{QVariant::fromValue(quint32(4000000000u)), QVariant::fromValue(quint8(200)),
                        QVariant::fromValue(qint8(-5)), QVariant::fromValue(quint64(18446744073709551615ULL))}
        << QStringList{"str:4000000000", "str:200", "str:-5", "str:18446744073709551615"};
    QTest::newRow("text escaped, control characters kept readable")
        << QVariantList{QStringLiteral("<Fish & \"Chips\">"),
                        QString(QStringLiteral("a") + QChar(1) + QStringLiteral("b\tc")), QStringLiteral("_x0041_"),
                        QString(QChar(0xD800)), QStringLiteral("Caf\u00e9 \U0001F600")}
        << QStringList{"str:<Fish & \"Chips\">", "str:a_x0001_b\tc", "str:_x005F_x0041_", "str:_xD800_",
                       QStringLiteral("str:Caf\u00e9 \U0001F600")};
    // A spreadsheet cell holds at most 32,767 characters; a longer text
    // made a file the common spreadsheet program refuses to open.
    QTest::newRow("text longer than a cell holds")
        << QVariantList{QString(40000, u'a'), QString(32766, u'b') + QStringLiteral("\U0001F600"), QString(32767, u'c')}
        << QStringList{u"str:"_qs + QString(32767, u'a'), u"str:"_qs + QString(32766, u'b'),
                       u"str:"_qs + QString(32767, u'c')};
    QTest::newRow("bytes and characters as text")
        << QVariantList{QByteArray("\x01\xAB", 2), QVariant::fromValue(QChar(u'x'))}
        << QStringList{"str:0x01AB", "str:x"};
}

void TestExport::cellsAreTypedByTheirValue()
{
    QFETCH(QVariantList, values);
    QFETCH(QStringList, cells);
    // A comma culture: no cell may follow the user's culture.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ListTable t;
    for (int i = 0; i < values.size(); ++i)
        t.columns << QStringLiteral("C%1").arg(i);
    t.rows.append(values);
    // rows[0] is the header row, so the values sit in rows[1].
    const QList<QStringList> rows = sheetRows(ExportDataTableToExcel(t));
    // The culture is reset before the comparisons, because a failing QCOMPARE returns at once and
    // this class's cleanup does not reset the culture.
    QLocale::setDefault(QLocale::c());
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1], cells);
}

// A tinyint 200 comes out as text, like the unsigned 8-bit values, while smallint -7 and bigint
// 5,000,000,000 stay numbers. The decimal 12.3400 loses its trailing zeros. A null date becomes
// empty text rather than a date cell, and the bit becomes boolean 1.
void TestExport::sqlColumnsKeepTheirValuesWidth()
{
    SqlTable t;
    t.addColumn(QStringLiteral("Tiny"), SqlType::Int);
    t.columns.last().typeName = QStringLiteral("tinyint");
    t.addColumn(QStringLiteral("Small"), SqlType::Int);
    t.columns.last().typeName = QStringLiteral("smallint");
    t.addColumn(QStringLiteral("Big"), SqlType::BigInt);
    t.addColumn(QStringLiteral("Money"), SqlType::Decimal);
    t.addColumn(QStringLiteral("Null"), SqlType::DateTime);
    t.addColumn(QStringLiteral("Flag"), SqlType::Bit);
    SqlDecimal money;
    QVERIFY(SqlDecimal::fromText(QStringLiteral("12.3400"), &money));
    t.addRow({SqlValue(200), SqlValue(-7), SqlValue::bigInt(5000000000LL), SqlValue(money),
              SqlValue::null(SqlType::DateTime), SqlValue(true)});
    const QList<QStringList> rows = sheetRows(ExportDataTableToExcel(SqlExportTable(t)));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0], (QStringList{"str:Tiny", "str:Small", "str:Big", "str:Money", "str:Null", "str:Flag"}));
    QCOMPARE(rows[1], (QStringList{"str:200", "n:-7", "n:5000000000", "n:12.34", "str:", "b:1"}));
}

void TestExport::packageHoldsExactlyTheWorkbookParts()
{
    ListTable t;
    t.columns = {QStringLiteral("A")};
    t.rows = {{1}};
    // The expected list is in sorted order because unpack returns a QMap. Exactly these six parts
    // may be present.
    const auto parts = unpack(ExportDataTableToExcel(t));
    QCOMPARE(parts.keys(),
             (QStringList{"[Content_Types].xml", "_rels/.rels", "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                          "xl/workbook.xml", "xl/worksheets/sheet1.xml"}));

    // The workbook: sheets > one sheet "Sheet1", id 1, pointing at the worksheet.
    QXmlStreamReader wb(parts.value(QStringLiteral("xl/workbook.xml")));
    QStringList path;
    QString rid;
    // readNextStartElement returns false on an end element, and the loop then carries on until the
    // document ends. As a result, path lists every start element in document order, and any extra
    // element in the workbook breaks the comparison.
    while (wb.readNextStartElement() || !wb.atEnd()) {
        if (!wb.isStartElement())
            continue;
        path << wb.name().toString();
        if (wb.name() == QLatin1String("sheet")) {
            QCOMPARE(wb.attributes().value(QStringLiteral("name")), QStringLiteral("Sheet1"));
            QCOMPARE(wb.attributes().value(QStringLiteral("sheetId")), QStringLiteral("1"));
            // The relationship id is read from the namespaced r:id attribute. The rels part must
            // then contain that Id, with the worksheet type and target, in exactly this attribute
            // order and spacing.
            rid = wb.attributes()
                      .value(QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships"),
                             QStringLiteral("id"))
                      .toString();
        }
    }
    QCOMPARE(path, (QStringList{"workbook", "sheets", "sheet"}));
    QVERIFY(parts.value(QStringLiteral("xl/_rels/workbook.xml.rels"))
                .contains(QStringLiteral("Id=\"%1\"").arg(rid).toUtf8()
                          + " Type=\"http://schemas.openxmlformats.org/"
                            "officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\""));

    // The worksheet: sheetData and nothing else.
    QXmlStreamReader ws(parts.value(QStringLiteral("xl/worksheets/sheet1.xml")));
    QStringList top;
    while (!ws.atEnd()) {
        ws.readNext();
        // After worksheet, any element met while only worksheet has been recorded is added too.
        // Children of sheetData and anything after it are not recorded.
        if (ws.isStartElement() && (ws.name() == QLatin1String("worksheet") || ws.name() == QLatin1String("sheetData")))
            top << ws.name().toString();
        else if (ws.isStartElement() && top.size() == 1)
            top << ws.name().toString();
    }
    QVERIFY(!ws.hasError());
    QCOMPARE(top, (QStringList{"worksheet", "sheetData"}));
}

void TestExport::emptyTableGivesTheHeaderRowAlone()
{
    ListTable t;
    t.columns = {QStringLiteral("OrderId"), QStringLiteral("Total & Tax")};
    // With no rows, only the header row is written. "Total & Tax" must come back unchanged after
    // XML escaping.
    QCOMPARE(sheetRows(ExportDataTableToExcel(t)), (QList<QStringList>{{"str:OrderId", "str:Total & Tax"}}));
}

void TestExport::savingOverALargerFileLeavesExactlyThePackage()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("SalesReport.xlsx"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // A 2 MiB file of 'x' bytes, far larger than the package. Any tail left behind after the save
    // would change both the size and the parts.
    old.write(QByteArray(2 * 1024 * 1024, 'x'));
    old.close();

    const ListTable t = bigTable(50);
    SaveWorkbook(t, path);
    // The entries carry the moment they were written: two packages of one
    // table match in their size and their parts, not byte for byte.
    const QByteArray saved = fileBytes(path);
    const QByteArray exported = ExportDataTableToExcel(t);
    QCOMPARE(saved.size(), exported.size());
    const QMap<QString, QByteArray> parts = unpack(saved);
    QCOMPARE(parts.size(), 6);
    QCOMPARE(parts, unpack(exported));
    // QDir::Hidden makes a leftover dot-file from the save show up too. Only the report itself may
    // remain.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"SalesReport.xlsx"});
}

void TestExport::anIndependentReaderOpensTheFile()
{
    // The check runs only where python3 exists. A missing openpyxl module is detected later from
    // stderr and also skips the test.
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        QSKIP("/usr/bin/python3 (with python3-openpyxl) is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("OrderSummary.xlsx"));
    ListTable t;
    t.columns = {QStringLiteral("OrderId"), QStringLiteral("Name"),      QStringLiteral("Total"),
                 QStringLiteral("Visa"),    QStringLiteral("Orderdate"), QStringLiteral("Note")};
    t.rows.append({7, QStringLiteral("Rye <Bread> & Co"), QVariant::fromValue(Decimal::Parse(u"13.75")), true,
                   QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 120)), QVariant()});
    // 1 << 40 is 1099511627776. The BEL character (7) is written as _x0007_, and the reader shows
    // that text literally.
    t.rows.append({QVariant::fromValue(qlonglong(1) << 40), QString(QStringLiteral("bell") + QChar(7)),
                   QVariant::fromValue(Decimal::Parse(u"-0.10")), false, QVariant(), QStringLiteral("last")});
    SaveWorkbook(t, path);

    const QString script =
        QStringLiteral("import openpyxl, sys, json\n"
                       "wb = openpyxl.load_workbook(sys.argv[1])\n"
                       "ws = wb.active\n"
                       "print(json.dumps([wb.sheetnames] + [[None if v is None else str(v) for v in r] "
                       "for r in ws.iter_rows(values_only=True)]))\n");
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    QVERIFY(py.waitForFinished(60000));
    const QByteArray err = py.readAllStandardError();
    if (err.contains("No module named 'openpyxl'"))
        QSKIP("python3-openpyxl is not installed");
    QVERIFY2(py.exitCode() == 0, err.constData());
    // The reader shows the decimal -0.10 as -0.1, the booleans as True and False, and both nulls
    // as None, which prints as null.
    QCOMPARE(py.readAllStandardOutput().trimmed(),
             QByteArray(R"([["Sheet1"], ["OrderId", "Name", "Total", "Visa", "Orderdate", "Note"], )"
                        R"(["7", "Rye <Bread> & Co", "13.75", "True", "2024-03-05 14:07:09.120000", null], )"
                        R"(["1099511627776", "bell_x0007_", "-0.1", "False", null, "last"]])"));
}

// A cell typed as a date but without a number format shows as a serial
// number (46373.508) in the common spreadsheet program: each date cell names
// a cell format whose number format is a date, listed in a styles part the
// package declares.
void TestExport::dateCellsCarryADateFormat()
{
    ListTable t;
    t.columns = {QStringLiteral("OrderId"), QStringLiteral("Orderdate"), QStringLiteral("Total")};
    // Two date cells, one per row. The second row's empty Total must stay unstyled.
    t.rows.append({7, QDateTime(QDate(2026, 12, 16), QTime(12, 11, 36, 500)), 13.75});
    t.rows.append({8, QDateTime(QDate(2026, 12, 17), QTime(9, 5)), QVariant()});
    const QByteArray package = ExportDataTableToExcel(t);
    const auto parts = unpack(package);

    const QByteArray types = parts.value(QStringLiteral("[Content_Types].xml"));
    // The styles part must be declared with its content type and linked from the workbook's
    // relationships, or readers ignore it.
    QVERIFY2(types.contains("<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
                            "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"),
             types.constData());
    const QByteArray rels = parts.value(QStringLiteral("xl/_rels/workbook.xml.rels"));
    QVERIFY2(rels.contains("Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                           "Target=\"styles.xml\""),
             rels.constData());

    // The styles part: custom number formats and the cell formats in order.
    QMap<int, QString> customFormats;
    QList<int> cellFormats;  // number format of each cellXfs entry
    QXmlStreamReader styles(parts.value(QStringLiteral("xl/styles.xml")));
    // Only xf elements inside cellXfs are collected. That keeps the list's positions equal to the
    // s indexes that cells use, while cellStyleXfs entries are skipped.
    bool inCellXfs = false;
    while (!styles.atEnd()) {
        styles.readNext();
        if (styles.isEndElement() && styles.name() == QLatin1String("cellXfs"))
            inCellXfs = false;
        if (!styles.isStartElement())
            continue;
        if (styles.name() == QLatin1String("numFmt"))
            customFormats.insert(styles.attributes().value(QStringLiteral("numFmtId")).toInt(),
                                 styles.attributes().value(QStringLiteral("formatCode")).toString());
        else if (styles.name() == QLatin1String("cellXfs"))
            inCellXfs = true;
        else if (inCellXfs && styles.name() == QLatin1String("xf"))
            cellFormats.append(styles.attributes().value(QStringLiteral("numFmtId")).toInt());
    }
    QVERIFY2(!styles.hasError(), qPrintable(styles.errorString()));
    QVERIFY(!cellFormats.isEmpty());
    QCOMPARE(cellFormats.first(), 0);  // unstyled cells stay General
    // A custom format counts as a date when its code holds y, d and h. "yyyy-mm-dd hh:mm:ss"
    // passes, while "0.00" does not.
    auto isDateFormat = [&](int id) {
        if (id >= 14 && id <= 22)  // the built-in date and time formats
            return true;
        const QString code = customFormats.value(id);
        return code.contains(u'y') && code.contains(u'd') && code.contains(u'h');
    };

    // Each date cell names such a format; no other cell names a style.
    QXmlStreamReader sheet(parts.value(QStringLiteral("xl/worksheets/sheet1.xml")));
    int dates = 0;
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (!sheet.isStartElement() || sheet.name() != QLatin1String("c"))
            continue;
        const bool date = sheet.attributes().value(QStringLiteral("t")) == QLatin1String("d");
        const bool styled = sheet.attributes().hasAttribute(QStringLiteral("s"));
        // styled must equal date, so an unstyled date cell fails and so does a styled cell of any
        // other kind.
        QCOMPARE(styled, date);
        if (!date)
            continue;
        ++dates;
        const int s = sheet.attributes().value(QStringLiteral("s")).toInt();
        // s must point past entry 0, which is General, and stay inside the list of cell formats.
        QVERIFY2(s > 0 && s < cellFormats.size() && isDateFormat(cellFormats[s]),
                 qPrintable(QStringLiteral("s=%1 of %2 cell formats").arg(s).arg(cellFormats.size())));
    }
    QCOMPARE(dates, 2);

    // An independent reader sees the dates as dates with a date format.
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        QSKIP("/usr/bin/python3 (with python3-openpyxl) is not installed");
    // Kept in the test output, to be opened by hand in another reader too.
    const QString path = ZoltTest::testOutputDir() + QStringLiteral("/order-dates.xlsx");
    SaveWorkbook(t, path);
    const QString script = QStringLiteral("import openpyxl, sys\n"
                                          "from openpyxl.styles.numbers import is_date_format\n"
                                          "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                          "for row in ws.iter_rows(min_row=2):\n"
                                          "    c = row[1]\n"
                                          "    print(c.value, c.is_date, is_date_format(c.number_format), "
                                          "row[0].number_format)\n");
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    QVERIFY(py.waitForFinished(60000));
    const QByteArray err = py.readAllStandardError();
    if (err.contains("No module named 'openpyxl'"))
        QSKIP("python3-openpyxl is not installed");
    QVERIFY2(py.exitCode() == 0, err.constData());
    // The first column keeps the General format. The 500 ms show as .500000, and the second date
    // has no fraction.
    QCOMPARE(py.readAllStandardOutput().trimmed(),
             QByteArray("2026-12-16 12:11:36.500000 True True General\n"
                        "2026-12-17 09:05:00 True True General"));
}

void TestExport::failedSaveLeavesTheEarlierFile_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("disk full") << false;
    QTest::newRow("read-only folder") << true;
}

// A 64 KiB tmpfs gives a real "disk full" or, after a remount, a read-only failure. Mounting needs
// root, so the test skips without it. The scope guard unmounts even when a QVERIFY returns early.
void TestExport::failedSaveLeavesTheEarlierFile()
{
    QFETCH(bool, readOnly);
    QTemporaryDir dir;
    const QString mountPoint = dir.path();
    if (!run(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=64k", "tmpfs", mountPoint}))
        QSKIP("mounting a small tmpfs needs root");
    auto unmount = qScopeGuard([&] { run(QStringLiteral("umount"), {mountPoint}); });

    const QString path = mountPoint + QStringLiteral("/SalesReport.xlsx");
    // The earlier file is written with plain QFile, so it exists before SaveWorkbook runs under
    // either condition.
    const QByteArray earlier = ExportDataTableToExcel(bigTable(3));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(earlier), earlier.size());
    }
    if (readOnly)
        QVERIFY(run(QStringLiteral("mount"), {"-o", "remount,ro", mountPoint}));

    // Far more than 64 KiB even compressed.
    const ListTable big = bigTable(readOnly ? 3 : 40000);
    QString message;
    try {
        SaveWorkbook(big, path);
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    QVERIFY2(message.contains(readOnly ? QStringLiteral("Read-only file system") : QStringLiteral("No space left")),
             qPrintable(message));
    // The old bytes must be unchanged, and no temporary file may remain beside them.
    QCOMPARE(fileBytes(path), earlier);
    QCOMPARE(QDir(mountPoint).entryList(QDir::Files | QDir::Hidden), QStringList{"SalesReport.xlsx"});
}

void TestExport::exportFlowAsksWithDocumentsExcelAndTheSuggestedName()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chosen.xlsx"));
    QString start, name, choices;
    // The hook replaces the dialog. It records the start folder, the suggested name and each
    // choice as "Name=ext,ext;", then answers with path.
    FileSavePicker::SetAnswerForTesting([&](const FileSavePicker& p) {
        start = p.StartFolder();
        name = p.SuggestedFileName;
        for (const auto& c : p.FileTypeChoices)
            choices += c.Name + QLatin1Char('=') + c.Extensions.join(QLatin1Char(',')) + QLatin1Char(';');
        return path;
    });
    SqlTable t;
    t.addColumn(QStringLiteral("ProductId"), SqlType::Int);
    t.addRow({SqlValue(42)});
    QCOMPARE(ExportReport(nullptr, t, QStringLiteral("SalesReport")), path);
    QCOMPARE(start, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    QCOMPARE(name, QStringLiteral("SalesReport"));
    // "Excel=.xlsx;" means exactly one choice, with one extension.
    QCOMPARE(choices, QStringLiteral("Excel=.xlsx;"));
    QCOMPARE(sheetRows(fileBytes(path)), (QList<QStringList>{{"str:ProductId"}, {"n:42"}}));
}

void TestExport::exportFlowCancelWritesAndShowsNothing()
{
    FileSavePicker::SetAnswerForTesting([](const FileSavePicker&) { return QString(); });
    bool dialogShown = false;
    // A dialog that does show is flagged and closed, so a wrong dialog cannot block the test.
    ZoltTest::onNextModal(
        [&](QWidget* w) {
            dialogShown = true;
            w->close();
        },
        300);
    QVERIFY(ExportReport(nullptr, SqlTable(), QStringLiteral("OrderSummary")).isEmpty());
    // The wait outlasts the 300 passed to onNextModal, so a dialog shown late would still set the
    // flag.
    QTest::qWait(400);
    QVERIFY(!dialogShown);
}

void TestExport::exportFlowShowsAFailedSave()
{
    QTemporaryDir dir;
    // The folder does not exist, so the save fails and the export flow has to report it.
    const QString path = dir.filePath(QStringLiteral("no-such-folder/OrderSummary.xlsx"));
    FileSavePicker::SetAnswerForTesting([&](const FileSavePicker&) { return path; });
    QString title, content;
    ZoltTest::onNextModal([&](QWidget* w) {
        if (auto* m = qobject_cast<MessageDialog*>(w)) {
            title = m->windowTitle();
            content = m->Content();
            // Rejecting closes the message, so ExportReport can return its empty result.
            m->reject();
        }
    });
    QVERIFY(ExportReport(nullptr, SqlTable(), QStringLiteral("OrderSummary")).isEmpty());
    QCOMPARE(title, QStringLiteral("Could Not save this file"));
    QVERIFY2(content.contains(QStringLiteral("OrderSummary.xlsx")), qPrintable(content));
    QVERIFY(!QFile::exists(path));
}

// Opens the real QFileDialog. It checks the save mode, the start folder, the filter and the
// suggested name, and it lists visible buttons and item rows smaller than Theme::CompactTarget.
void TestExport::savePickerIsARealSaveDialog()
{
    FileSavePicker picker;
    picker.FileTypeChoices.append({QStringLiteral("Excel"), {QStringLiteral(".xlsx")}});
    picker.SuggestedFileName = QStringLiteral("SalesReport");
    // The folder is created and Earlier.xlsx is placed in it, so the file list has a row whose
    // height can be measured.
    QDir().mkpath(picker.StartFolder());
    QFile earlier(QDir(picker.StartFolder()).filePath(QStringLiteral("Earlier.xlsx")));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.close();
    QString directory, filter, selected;
    QStringList small;  // what a finger cannot hit
    bool saving = false;
    ZoltTest::onNextModal([&](QWidget* w) {
        if (auto* d = qobject_cast<QFileDialog*>(w)) {
            directory = d->directory().absolutePath();
            filter = d->nameFilters().join(QLatin1Char('|'));
            saving = d->acceptMode() == QFileDialog::AcceptSave;
            selected = d->selectedFiles().value(0);
            QTest::qWait(200);  // the folder's files listed
            d->grab().save(ZoltTest::testOutputDir() + QStringLiteral("/save-picker.png"));
            for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
                if (b->isVisible() && (b->height() < Theme::CompactTarget || b->width() < Theme::CompactTarget))
                    small << b->objectName() + QStringLiteral(" %1x%2").arg(b->width()).arg(b->height());
            // Header views are skipped, and the rowCount check comes first because visualRect of
            // row 0 needs an existing row.
            for (QAbstractItemView* v : d->findChildren<QAbstractItemView*>())
                if (v->isVisible() && !qobject_cast<QHeaderView*>(v) && v->model()
                    && v->model()->rowCount(v->rootIndex()) > 0
                    && v->visualRect(v->model()->index(0, 0, v->rootIndex())).height() < Theme::CompactTarget)
                    small << v->objectName() + QStringLiteral(" rows");
        }
        // Every modal is closed, whatever its type, so PickSaveFile returns empty.
        w->close();
    });
    QVERIFY(picker.PickSaveFile(nullptr).isEmpty());
    QVERIFY(saving);
    QCOMPARE(directory, QDir(picker.StartFolder()).absolutePath());
    QCOMPARE(filter, QStringLiteral("Excel (*.xlsx)"));
    QCOMPARE(QFileInfo(selected).fileName(), QStringLiteral("SalesReport.xlsx"));
    QVERIFY2(small.isEmpty(), qPrintable(small.join(QStringLiteral(", "))));
}

ZOLT_TEST_MAIN(TestExport)
#include "tst_export.moc"
