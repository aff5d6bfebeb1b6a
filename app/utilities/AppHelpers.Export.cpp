/*
 * Turns a result table into an Office Open XML workbook package written through libzip into a
 * QIODevice. SqlExportTable adapts a SqlTable to ExportTable and restores narrow integer and float
 * widths from each column's server type name. The cell helpers render each QVariant as one
 * SpreadsheetML cell chosen by its metatype. SheetWriter streams the worksheet part a chunk of
 * rows at a time through the sheetSource callback, after first producing it once to learn its
 * exact size, and deviceSink is libzip's write target over the device. WriteWorkbook adds five
 * fixed parts and the streamed sheet, then writes everything in zip_close; failures are gathered
 * in the source and sink structs and thrown as FileError.
 */
#include "utilities/AppHelpers.Export.h"

#include "models/Decimal.h"
#include "platform/Messages.h"
#include "utilities/AtomicFile.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileDevice>
#include <QIODevice>

#include <zip.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace ZOLT::Win10::Helpers::AppHelpers {

using Core::Helpers::SqlDecimal;
using Core::Helpers::SqlTable;
using Core::Helpers::SqlType;
using Core::Helpers::SqlValue;
using Core::Models::Decimal;

// ---- The SQL table as values of their own kind ----

SqlExportTable::SqlExportTable(const SqlTable& table) : m_table(table)
{
    // One width per column, computed once here; Value indexes it by column number, so it must stay
    // in column order.
    m_widths.reserve(table.columnCount());
    for (const auto& c : table.columns) {
        // Compared in lower case, so "TINYINT" and "TinyInt" narrow alike.
        const QString type = c.typeName.toLower();
        Width w = Width::Usual;
        // A column is narrowed only when both the client kind and the server name agree; any other
        // name keeps Width::Usual.
        if (c.type == SqlType::Int && type == QLatin1String("tinyint"))
            w = Width::UnsignedByte;
        else if (c.type == SqlType::Int && type == QLatin1String("smallint"))
            w = Width::Short;
        else if (c.type == SqlType::Float && type == QLatin1String("real"))
            w = Width::Single;
        m_widths.append(w);
    }
}

int SqlExportTable::ColumnCount() const
{
    return m_table.columnCount();
}
QString SqlExportTable::ColumnName(int column) const
{
    return m_table.columns[column].name;
}
qsizetype SqlExportTable::RowCount() const
{
    return m_table.rows.size();
}

// row must lie in [0, RowCount()) and column in [0, ColumnCount()); both index the table directly.
QVariant SqlExportTable::Value(qsizetype row, int column) const
{
    const SqlValue& v = m_table.rows[row][column];
    // A null becomes an invalid QVariant, which appendCell writes as an empty text cell so later
    // cells keep their columns.
    if (v.isNull())
        return {};
    switch (v.type()) {
    case SqlType::Int:
        switch (m_widths[column]) {
        case Width::UnsignedByte:
            // A quint8 has metatype UChar, which appendCell writes as text digits: a tinyint 200
            // becomes the text cell "200".
            return QVariant::fromValue(quint8(v.toInt()));
        case Width::Short:
            // A qint16 has metatype Short, which appendCell writes as an exact integer cell.
            return QVariant::fromValue(qint16(v.toInt()));
        default:
            return v.toInt();
        }
    case SqlType::BigInt:
        // qlonglong goes to an integer cell with all its digits, so 9007199254740993 is not
        // rounded as a double would be.
        return QVariant::fromValue(qlonglong(v.toInt64()));
    case SqlType::Bit:
        return v.toBool();
    case SqlType::Float:
        // A real column becomes a float, which appendCell widens back to double: 0.1f is written
        // as 0.10000000149011612.
        return m_widths[column] == Width::Single ? QVariant::fromValue(float(v.toDouble())) : QVariant(v.toDouble());
    case SqlType::Decimal:
        // appendCell matches the result by metatype against Decimal and SqlDecimal; a decimal of
        // any other type is written as its text.
        return QVariant::fromValue(v.toDecimal());
    case SqlType::DateTime:
        return v.toDateTime();
    case SqlType::VarBinary:
        return v.toBytes();
    case SqlType::NVarChar:
        return v.toText();
    }
    // Reached only for a type the switch does not list; such a value is written as its text.
    return v.toText();
}

namespace {

// ---- Cells ----

void appendInteger(std::string& out, long long value)
{
    // 24 characters hold the longest long long, "-9223372036854775808" (20), so to_chars cannot
    // run out of room and r.ptr is always the end of the digits.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

// The invariant general form of a double: shortest text that reads back the
// same value, point as separator, no grouping.
void appendDouble(std::string& out, double value)
{
    // The shortest round-trip text of any double fits in 32 characters, for example
    // "-2.2250738585072014e-308" is 24.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    for (char* p = buf; p != r.ptr; ++p) {
        // to_chars picks scientific form only when it is shorter: 1e21 comes out as "1e+21" and is
        // written "1E+21".
        if (*p == 'e')
            *p = 'E';
    }
    out.append(buf, r.ptr);
}

void appendTwo(std::string& out, int v)
{
    // v must be 0 to 99; it always gets two digits, so 7 becomes "07".
    out.push_back(char('0' + v / 10));
    out.push_back(char('0' + v % 10));
}

void appendDate(std::string& out, const QDateTime& dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    const int year = d.year();
    // Years 0 to 9999 get four digits (987 becomes "0987"); any other year is written as a plain
    // integer such as "-44".
    if (year >= 0 && year <= 9999) {
        out.push_back(char('0' + year / 1000));
        out.push_back(char('0' + year / 100 % 10));
        appendTwo(out, year % 100);
    } else {
        appendInteger(out, year);
    }
    out.push_back('-');
    appendTwo(out, d.month());
    out.push_back('-');
    appendTwo(out, d.day());
    out.push_back('T');
    appendTwo(out, t.hour());
    out.push_back(':');
    appendTwo(out, t.minute());
    out.push_back(':');
    appendTwo(out, t.second());
    out.push_back('.');
    // Milliseconds always take three digits: 45 ms gives '0' then "45", so ".045". The date and
    // time are taken as stored, with no zone conversion.
    const int ms = t.msec();
    out.push_back(char('0' + ms / 100));
    appendTwo(out, ms % 100);
}

void appendEscapeCode(std::string& out, char16_t c)
{
    // The four hex digits of the UTF-16 unit, upper case: 0x1B becomes "_x001B_".
    static const char hex[] = "0123456789ABCDEF";
    out.append("_x");
    out.push_back(hex[(c >> 12) & 0xF]);
    out.push_back(hex[(c >> 8) & 0xF]);
    out.push_back(hex[(c >> 4) & 0xF]);
    out.push_back(hex[c & 0xF]);
    out.push_back('_');
}

bool isHex(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Text as UTF-8 element content. Characters XML 1.0 cannot hold become
// _xHHHH_; a literal "_xHHHH_" in the text gets its underscore escaped
// (_x005F_), so a reader decodes exactly the text that was written.
void appendText(std::string& out, QStringView text)
{
    // Walks UTF-16 units and encodes UTF-8 by hand, so surrogate pairs, lone surrogates and
    // non-characters can each be handled on their own.
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 0x80) {
            switch (c) {
            case u'&':
                out.append("&amp;");
                break;
            case u'<':
                out.append("&lt;");
                break;
            case u'>':
                out.append("&gt;");
                break;
            // Written as a character reference because an XML reader turns a literal CR into LF
            // when it normalises line ends.
            case u'\r':
                out.append("&#13;");
                break;
            // Tab and newline are legal XML characters and pass through as they are.
            case u'\t':
            case u'\n':
                out.push_back(char(c));
                break;
            case u'_':
                // Only a full seven-character "_xHHHH_" run needs this; isHex accepts either case.
                // "_x0041_" is written as "_x005F_x0041_", which decodes back to "_x0041_".
                if (i + 6 < n && s[i + 1] == u'x' && isHex(s[i + 2]) && isHex(s[i + 3]) && isHex(s[i + 4])
                    && isHex(s[i + 5]) && s[i + 6] == u'_')
                    appendEscapeCode(out, c);
                else
                    out.push_back('_');
                break;
            default:
                // Every other control character below 0x20 is illegal in XML 1.0: 0x07 becomes
                // "_x0007_".
                if (c < 0x20)
                    appendEscapeCode(out, c);
                else
                    out.push_back(char(c));
            }
        } else if (c < 0x800) {
            // Two-byte UTF-8 for U+0080 to U+07FF: é (0xE9) becomes C3 A9.
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // A high surrogate with a following low one is one code point: D83D DE00 gives 0x10000
            // + (0x3D << 10) + 0x200 = 0x1F600, written F0 9F 98 80.
            const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
            // The low surrogate has been used here, so the loop skips it.
            ++i;
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) {
            // A lone surrogate or U+FFFE/U+FFFF is not an XML character, so it is escaped rather
            // than encoded.
            appendEscapeCode(out, c);
        } else {
            // The rest of the Basic Multilingual Plane takes three UTF-8 bytes.
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
}

// The most characters a spreadsheet cell holds; the common spreadsheet
// program refuses a file with a longer one.
constexpr qsizetype kMostCellCharacters = 32767;

void appendTextCell(std::string& out, QStringView text)
{
    // The limit counts UTF-16 units, the unit QStringView measures.
    if (text.size() > kMostCellCharacters) {
        qsizetype keep = kMostCellCharacters;
        // If unit 32767 would be the first half of a pair, the cut keeps 32766 units so no lone
        // surrogate is written.
        if (text[keep - 1].isHighSurrogate())
            --keep;  // not half a character
        text = text.left(keep);
    }
    // Text is written inline in the cell, so no shared string part is needed.
    out.append("<c t=\"str\"><v>");
    appendText(out, text);
    out.append("</v></c>");
}

void appendNumberCell(std::string& out, double value)
{
    // NaN and the infinities have no number form; they become the text cells "NaN", "Infinity" or
    // "-Infinity".
    if (!std::isfinite(value)) {
        // A number cell must hold a number; no database sends these, but a
        // file that does not open would be worse than text.
        appendTextCell(out, std::isnan(value) ? u"NaN" : value > 0 ? u"Infinity" : u"-Infinity");
        return;
    }
    // Finite values use the invariant shortest form of appendDouble, e.g. 1234.5.
    out.append("<c t=\"n\"><v>");
    appendDouble(out, value);
    out.append("</v></c>");
}

void appendIntegerCell(std::string& out, long long value)
{
    out.append("<c t=\"n\"><v>");
    appendInteger(out, value);
    out.append("</v></c>");
}

// Copies up to 80 UTF-16 units as single bytes and parses them with from_chars, which reads the
// longest number at the start: "123.45" gives 123.45, and text with no leading number leaves 0.
double decimalDigitsToDouble(const QString& digits)
{
    char buf[80];
    const qsizetype n = qMin<qsizetype>(digits.size(), qsizetype(sizeof buf));
    for (qsizetype i = 0; i < n; ++i)
        buf[i] = char(digits.at(i).unicode());
    double d = 0;
    std::from_chars(buf, buf + n, d);
    return d;
}

void appendCell(std::string& out, const QVariant& value)
{
    // Null and invalid values both give an empty text cell, keeping every row as wide as the
    // header.
    if (!value.isValid() || value.isNull()) {
        out.append("<c t=\"str\"><v></v></c>");
        return;
    }
    const QMetaType type = value.metaType();
    // Built-in metatypes are matched by id; the model's own decimal types have no fixed id and are
    // compared below.
    switch (type.id()) {
    case QMetaType::Bool:
        // SpreadsheetML booleans are 1 and 0; "true" makes readers refuse the file.
        out.append(value.toBool() ? "<c t=\"b\"><v>1</v></c>" : "<c t=\"b\"><v>0</v></c>");
        return;
    // Signed 16-, 32- and 64-bit integers keep their exact digits through toLongLong.
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        appendIntegerCell(out, value.toLongLong());
        return;
    case QMetaType::Float:
    case QMetaType::Double:
        appendNumberCell(out, value.toDouble());
        return;
    // The "d" type takes the ISO text from appendDate; s="1" names the second cellXfs entry in the
    // styles part, the date format.
    case QMetaType::QDateTime:
        // Style 1 gives the cell its date format: a typed date without one
        // shows as a serial number (46373.508) in the common programs.
        out.append("<c t=\"d\" s=\"1\"><v>");
        appendDate(out, value.toDateTime());
        out.append("</v></c>");
        return;
    case QMetaType::QString:
        appendTextCell(out, value.toString());
        return;
    // Bytes become "0x" plus upper-case hex: {0x0A, 0xFF} gives "0x0AFF".
    case QMetaType::QByteArray:
        appendTextCell(out, QString(QLatin1String("0x") + QLatin1String(value.toByteArray().toHex().toUpper())));
        return;
    // Unsigned and 8-bit unsigned values become text digits, which is where tinyint values land.
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        appendTextCell(out, QString::number(value.toULongLong()));
        return;
    // Signed 8-bit and char values are written as the text of their number, so 'A' gives "65".
    case QMetaType::SChar:
    case QMetaType::Char:
        appendTextCell(out, QString::number(value.toLongLong()));
        return;
    default:
        break;
    }
    if (type == QMetaType::fromType<Decimal>()) {
        appendNumberCell(out, value.value<Decimal>().toDouble());
        return;
    }
    if (type == QMetaType::fromType<SqlDecimal>()) {
        appendNumberCell(out, decimalDigitsToDouble(value.value<SqlDecimal>().digits));
        return;
    }
    // Any other kind uses QVariant's text conversion, which is empty for a type it cannot convert.
    appendTextCell(out, value.toString());
}

// ---- The worksheet, produced a piece at a time ----

constexpr std::string_view kSheetStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
// Size adds the lengths of kSheetStart and kSheetEnd, so these must be exactly what Open and
// refill emit.
constexpr std::string_view kSheetEnd = "</sheetData></worksheet>";

// Produces the worksheet XML in chunks of about 64 KiB as libzip reads it. m_buffer holds the
// current chunk, m_offset how much of it was handed out, m_next the next row (-1 is the header)
// and m_ended whether the end tag is in. Size and the reads both go through appendRow, so the
// table must not change between them or the stated size would be wrong.
class SheetWriter
{
public:
    // Only a reference is kept; the table must outlive the writer, which lives until zip_close
    // returns.
    explicit SheetWriter(const ExportTable& table) : m_table(table) {}

    // The exact size of the worksheet, found by producing it once: the
    // package then needs no 64-bit size fields, which some readers refuse.
    zip_uint64_t Size()
    {
        // Cached after the first call; the dry run formats every cell once, so the export costs
        // two full passes.
        if (!m_sizeKnown) {
            zip_uint64_t size = 0;
            std::string scratch;
            // Starts at -1 so the header row is counted, then rows 0 to RowCount() - 1.
            for (qsizetype row = -1; row < m_table.RowCount(); ++row) {
                scratch.clear();
                appendRow(scratch, row);
                size += scratch.size();
            }
            m_size = size + kSheetStart.size() + kSheetEnd.size();
            m_sizeKnown = true;
        }
        return m_size;
    }

    // The first chunk is the fixed start text and m_next is -1, so the first refill begins with
    // the header row.
    void Open()
    {
        m_buffer.assign(kSheetStart);
        m_offset = 0;
        m_next = -1;
        m_ended = false;
    }

    // Fills up to length bytes, refilling as chunks run out; it gives less only at the end of the
    // sheet, and 0 once all is given, which libzip takes as end of data.
    zip_int64_t Read(char* data, zip_uint64_t length)
    {
        zip_uint64_t given = 0;
        while (given < length) {
            if (m_offset == m_buffer.size()) {
                if (!refill())
                    break;
            }
            // Bounded both by room left in libzip's buffer and by bytes left in the chunk.
            const size_t n = size_t(qMin<zip_uint64_t>(length - given, m_buffer.size() - m_offset));
            std::memcpy(data + given, m_buffer.data() + m_offset, n);
            m_offset += n;
            given += n;
        }
        return zip_int64_t(given);
    }

private:
    // Row -1 is the header row of column names.
    void appendRow(std::string& out, qsizetype row) const
    {
        out.append("<row>");
        const int columns = m_table.ColumnCount();
        for (int c = 0; c < columns; ++c) {
            // Header cells are always text, whatever the column's type.
            if (row < 0)
                appendTextCell(out, m_table.ColumnName(c));
            else
                appendCell(out, m_table.Value(row, c));
        }
        out.append("</row>");
    }

    bool refill()
    {
        // Once the end tag is out there is nothing more to give.
        if (m_ended)
            return false;
        m_buffer.clear();
        m_offset = 0;
        // Rows are added while the chunk is under 64 KiB, so one chunk can exceed it by the length
        // of its last row.
        while (m_buffer.size() < 64 * 1024 && m_next < m_table.RowCount())
            appendRow(m_buffer, m_next++);
        // The end tag goes in only when no rows are left and the chunk has room; otherwise the
        // next call finds no rows and adds it alone. An empty table gives the header row and the
        // end tag in one chunk.
        if (m_next >= m_table.RowCount() && m_buffer.size() < 64 * 1024) {
            m_buffer.append(kSheetEnd);
            m_ended = true;
        }
        return !m_buffer.empty();
    }

    const ExportTable& m_table;
    std::string m_buffer;
    size_t m_offset = 0;
    qsizetype m_next = -1;
    bool m_ended = false;
    bool m_sizeKnown = false;
    // Valid only when m_sizeKnown is set.
    zip_uint64_t m_size = 0;
};

// libzip is C: nothing may be thrown through it. A failure while producing
// the worksheet is kept and the read reports an error instead.
struct SheetSource
{
    // Constructed by WriteWorkbook and kept alive on its stack until zip_close, since libzip holds
    // a pointer to it.
    SheetWriter sheet;
    // Returned to libzip on ZIP_SOURCE_ERROR after a callback reports -1.
    zip_error_t error;
    // Kept so WriteWorkbook can name the real cause instead of libzip's generic internal error.
    QString failure;
};

// libzip's callback for the worksheet part: each command maps onto SheetWriter, and every
// exception stops here as -1.
zip_int64_t sheetSource(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t cmd)
{
    auto* source = static_cast<SheetSource*>(userdata);
    try {
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            source->sheet.Open();
            return 0;
        case ZIP_SOURCE_READ:
            return source->sheet.Read(static_cast<char*>(data), length);
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        // The size is the exact one from Size, which forces the dry run before any data is read;
        // mtime is the current time.
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = source->sheet.Size();
            st->mtime = time(nullptr);
            st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            // A STAT reply returns the size of the filled struct.
            return sizeof(*st);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&source->error, data, length);
        // The bitmap lists just the commands handled above; with no seek the sheet is read
        // straight through.
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            // Unlisted commands are refused with an error libzip can report.
            zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    } catch (...) {
        source->failure = Platform::MessageOf(std::current_exception());
    }
    // Reached only after an exception; libzip sees an internal error while failure keeps the
    // message.
    zip_error_set(&source->error, ZIP_ER_INTERNAL, 0);
    return -1;
}

// ---- The package written into a device ----

struct DeviceSink
{
    // Not owned; the caller's device, open and seekable.
    QIODevice* device;
    // Returned to libzip on ZIP_SOURCE_ERROR.
    zip_error_t error;
    QString failure;  // the device's own words for the first failure

    // Records the failure of a device call and returns the -1 libzip expects from a failing
    // callback.
    zip_int64_t fail(int zipError)
    {
        // Read first, before any other call can overwrite errno.
        const int systemError = errno;  // the failed call's own reason
        // Only the first failure is kept, since later ones tend to follow from it.
        if (failure.isEmpty()) {
            // A failed write can leave the device with no words of its own.
            auto* file = qobject_cast<QFileDevice*>(device);
            // For a file device in error with errno set, the system's text is used; otherwise the
            // device's own errorString.
            failure = file && file->error() != QFileDevice::NoError && systemError != 0
                ? QString::fromLocal8Bit(std::strerror(systemError))
                : device->errorString();
        }
        zip_error_set(&error, zipError, 0);
        return -1;
    }
};

// libzip's write target over a QIODevice: the package is written from scratch, so the read side
// has nothing to give and writes go straight to the device.
zip_int64_t deviceSink(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t cmd)
{
    auto* sink = static_cast<DeviceSink*>(userdata);
    switch (cmd) {
    case ZIP_SOURCE_STAT:
        // A new package: there is nothing to read back.
        zip_error_set(&sink->error, ZIP_ER_READ, ENOENT);
        return -1;
    // Commands with nothing to do succeed; READ returning 0 reads as empty data.
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_READ:
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_TELL:
    case ZIP_SOURCE_BEGIN_WRITE:
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_REMOVE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_WRITE: {
        // A short write counts as a failure, since libzip gets no chance to write the rest.
        const qint64 written = sink->device->write(static_cast<const char*>(data), qint64(length));
        return written == qint64(length) ? written : sink->fail(ZIP_ER_WRITE);
    }
    case ZIP_SOURCE_SEEK_WRITE: {
        // Buffered bytes go out first, so a full disk is named as such.
        if (auto* file = qobject_cast<QFileDevice*>(sink->device); file && !file->flush())
            return sink->fail(ZIP_ER_WRITE);
        // libzip's helper works out the target from the whence and offset it passed in data, with
        // the device's position and size; bad arguments set sink->error and give a negative value.
        const zip_int64_t to = zip_source_seek_compute_offset(
            zip_uint64_t(sink->device->pos()), zip_uint64_t(sink->device->size()), data, length, &sink->error);
        if (to < 0)
            return -1;
        return sink->device->seek(to) ? 0 : sink->fail(ZIP_ER_SEEK);
    }
    // The device position is where libzip's next byte lands, which it records in the central
    // directory.
    case ZIP_SOURCE_TELL_WRITE:
        return sink->device->pos();
    // Nothing to commit here; flushing and closing are the caller's, AtomicFile's or the
    // QBuffer's.
    case ZIP_SOURCE_COMMIT_WRITE:
        return 0;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&sink->error, data, length);
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                              ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                                              ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
    default:
        zip_error_set(&sink->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Declares each part's content type; the part names must match the names WriteWorkbook adds.
constexpr std::string_view kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";

// The package root relationship points to xl/workbook.xml.
constexpr std::string_view kPackageRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/>"
    "</Relationships>";

// One sheet whose r:id "rId1" refers to the worksheet relationship in kWorkbookRels.
constexpr std::string_view kWorkbook =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";

// rId1 is the worksheet and rId2 the styles part, both relative to xl/.
constexpr std::string_view kWorkbookRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/>"
    "</Relationships>";

// The least a styles part holds for the common programs to take it (one
// font, the two fills they reserve, one border, the base format), plus
// cell format 1: the date and time format of the date cells.
constexpr std::string_view kStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd hh:mm:ss\"/></numFmts>"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

// Every package failure comes out as a FileError that starts with the same sentence.
[[noreturn]] void packageFailed(const QString& why)
{
    throw FileError(QStringLiteral("The spreadsheet could not be written: %1").arg(why));
}

}  // namespace

// Order matters: open the archive over the device, add the fixed parts, add the streamed sheet,
// then zip_close, where all compression and every write to out happen.
void WriteWorkbook(const ExportTable& table, QIODevice& out)
{
    // The sink lives on this stack and libzip holds its address until the archive is closed or
    // discarded.
    DeviceSink sink{&out, {}, {}};
    zip_error_init(&sink.error);
    zip_error_t error;
    zip_error_init(&error);

    // Creation fails only in libzip itself; the sink is not yet touched.
    zip_source_t* target = zip_source_function_create(deviceSink, &sink, &error);
    if (!target)
        packageFailed(QString::fromUtf8(zip_error_strerror(&error)));
    // ZIP_TRUNCATE starts an empty archive whatever the device holds, which is why the sink's STAT
    // has nothing to report.
    zip_t* zip = zip_open_from_source(target, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) {
        // Open failed, so the archive did not take the source and it is freed here.
        zip_source_free(target);
        const QString why = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        packageFailed(why);
    }
    zip_error_fini(&error);

    // Must stay alive until zip_close or zip_discard, which may still call sheetSource.
    SheetSource sheet{SheetWriter(table), {}, {}};
    zip_error_init(&sheet.error);
    // zip_discard releases the archive and the sources it took, then the error is thrown.
    auto fail = [&](const QString& why) {
        zip_discard(zip);
        packageFailed(why);
    };
    // The buffers point at constexpr text with freep 0, so libzip never frees the static storage.
    auto addStatic = [&](const char* name, std::string_view bytes) {
        zip_source_t* s = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
        const zip_int64_t index = s ? zip_file_add(zip, name, s, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // On success the archive owns the source; only a source it refused is freed here.
            if (s)
                zip_source_free(s);
            fail(QString::fromUtf8(zip_strerror(zip)));
        }
        return index;
    };
    // Names must match the part names used in kContentTypes and the relationship targets.
    addStatic("[Content_Types].xml", kContentTypes);
    addStatic("_rels/.rels", kPackageRels);
    addStatic("xl/workbook.xml", kWorkbook);
    addStatic("xl/_rels/workbook.xml.rels", kWorkbookRels);
    addStatic("xl/styles.xml", kStyles);

    // Function sources give libzip data only when zip_close reads them, so the sheet is never held
    // whole in memory.
    zip_source_t* sheetPart = zip_source_function(zip, sheetSource, &sheet);
    // Added with flags 0, unlike the fixed parts; the name is plain ASCII either way.
    const zip_int64_t sheetIndex = sheetPart ? zip_file_add(zip, "xl/worksheets/sheet1.xml", sheetPart, 0) : -1;
    if (sheetIndex < 0) {
        if (sheetPart)
            zip_source_free(sheetPart);
        fail(QString::fromUtf8(zip_strerror(zip)));
    }
    // Fast deflate: the XML is repetitive and compresses well at any level.
    zip_set_file_compression(zip, zip_uint64_t(sheetIndex), ZIP_CM_DEFLATE, 1);

    // A failure here may come from the device, from formatting the sheet or from libzip; the
    // device's reason is preferred, then the sheet's, then libzip's text.
    if (zip_close(zip) != 0) {
        const QString why = !sink.failure.isEmpty() ? sink.failure
            : !sheet.failure.isEmpty()              ? sheet.failure
                                                    : QString::fromUtf8(zip_strerror(zip));
        // The archive is still open after a failed close and must be discarded to free it.
        zip_discard(zip);
        packageFailed(why);
    }
}

QByteArray ExportDataTableToExcel(const ExportTable& dataTable, const QString& filePath)
{
    // The package does not depend on the path.
    Q_UNUSED(filePath);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // ReadWrite leaves the buffer seekable, which deviceSink's SEEK_WRITE needs.
    buffer.open(QIODevice::ReadWrite);
    WriteWorkbook(dataTable, buffer);
    buffer.close();
    return bytes;
}

void SaveWorkbook(const ExportTable& table, const QString& path)
{
    // AtomicFile writes through the callback; a FileError from WriteWorkbook propagates out of it.
    AtomicFile::replaceWith(path, [&](QIODevice& out) { WriteWorkbook(table, out); });
}

}  // namespace ZOLT::Win10::Helpers::AppHelpers
