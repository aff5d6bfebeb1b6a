// The reports at scale: a 100,000-row × 12-column report table written as a
// spreadsheet (time and peak memory, beside libxlsxwriter in constant-memory
// mode writing the same cells into the same kind of file), order lines
// grouped into orders (linear in the lines), and a report list of 10,000
// lines filled and painted.
//
//   build/<dir>/bench/reports/bench_reports
//
// peak_MB is the memory the writer needed beyond the table itself: measured
// in a forked child, high-water mark minus resident size before writing.

#include "Views/OrderSummary.Orders.h"
#include "Views/ReportPage.h"
#include "models/SalesReport.h"
#include "utilities/AppHelpers.Export.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTableView>

#include <benchmark/benchmark.h>

#ifdef ZOLT_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace ZOLT::Win10;
using Core::Helpers::SqlDecimal;
using Core::Helpers::SqlTable;
using Core::Helpers::SqlType;
using Core::Helpers::SqlValue;
using Core::Models::Decimal;
using Core::Models::OrdSumDetail;

namespace {

constexpr int kRows = 100'000;

// An order summary's lines: ids, texts, a date, money and card flags.
const SqlTable& ReportTable()
{
    // A lambda called at once, held in a function static, so the 100,000 rows are built once. Each
    // export benchmark calls ReportTable before its loop, so this build stays out of the timed
    // first iteration.
    static const SqlTable table = [] {
        SqlTable t;
        t.addColumn(QStringLiteral("OrderId"), SqlType::Int);
        t.addColumn(QStringLiteral("CustomOrderNumber"), SqlType::NVarChar);
        t.addColumn(QStringLiteral("Orderdate"), SqlType::DateTime);
        t.addColumn(QStringLiteral("ProductId"), SqlType::Int);
        t.addColumn(QStringLiteral("ProductName"), SqlType::NVarChar);
        t.addColumn(QStringLiteral("Quantity"), SqlType::Int);
        t.addColumn(QStringLiteral("UnitPrice"), SqlType::Decimal);
        t.addColumn(QStringLiteral("TaxAmount"), SqlType::Decimal);
        t.addColumn(QStringLiteral("PriceInclTax"), SqlType::Decimal);
        t.addColumn(QStringLiteral("PaymentTotal"), SqlType::Decimal);
        t.addColumn(QStringLiteral("Visa"), SqlType::Bit);
        t.addColumn(QStringLiteral("Gtin"), SqlType::NVarChar);
        // Row i is stamped i * 7 seconds after the start: row 100 gets 08:11:40.
        const QDateTime start(QDate(2026, 12, 1), QTime(8, 0));
        // Turns cents into a two-place text before parsing it: 1005 becomes "10.05" and 99 becomes
        // "0.99".
        auto money = [](int cents) {
            SqlDecimal d;
            SqlDecimal::fromText(QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0')),
                                 &d);
            return SqlValue(d);
        };
        for (int i = 0; i < kRows; ++i) {
            // Three rows per order: rows 0 to 2 are order 1, and row 99,999 is order 33,334.
            const int order = i / 3 + 1;
            t.addRow({SqlValue(order), SqlValue(QStringLiteral("POS-%1").arg(order, 6, 10, QLatin1Char('0'))),
                      SqlValue(start.addSecs(i * 7)), SqlValue(i % 300 + 1),
                      SqlValue(QStringLiteral("Product %1 & Sons 500 g").arg(i % 300)), SqlValue(i % 5 + 1),
                      money(99 + i % 2000), money(13 + i % 260), money(112 + i % 2260), money(1000 + i % 9000),
                      SqlValue(i % 4 == 0), SqlValue(QString::number(4000000000000LL + i))});
        }
        return t;
    }();
    return table;
}

QString OutputFolder()
{
    // mkpath is called on every call, so the folder is there even if it was deleted between
    // benchmarks.
    const QString dir = QDir::tempPath() + QStringLiteral("/zolt-bench-reports");
    QDir().mkpath(dir);
    return dir;
}

long StatusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line)) {
        // rfind from position 0 only matches "key:" at the start of the line. stol skips the
        // spaces after it and stops before " kB". An absent key gives 0.
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    }
    return 0;
}

// The memory write needs beyond what the process holds already, in MB.
template<class F> double PeakExtraMb(F write)
{
    // Runs write in a forked child, so that the high-water mark read belongs to this one write and
    // not to the benchmark's earlier iterations. Returns -1 when no pipe can be made.
    int pipefd[2];
    if (pipe(pipefd) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        const long before = StatusKb("VmRSS");
        write();
        // Peak resident size after writing minus resident size before, both in kB, so memory the
        // table already held is not counted.
        const long extra = StatusKb("VmHWM") - before;
        [[maybe_unused]] const auto n = ::write(pipefd[1], &extra, sizeof extra);
        // _exit ends the child at once, without running the exit handlers and static destructors
        // it copied from the parent.
        _exit(0);
    }
    long extra = -1;
    [[maybe_unused]] const auto n = read(pipefd[0], &extra, sizeof extra);
    waitpid(child, nullptr, 0);
    close(pipefd[0]);
    close(pipefd[1]);
    // kB to MB: 20,480 kB gives 20.0.
    return extra / 1024.0;
}

void ExportOurs(const QString& path)
{
    // Converts the whole table to the export form, then saves it as a workbook at path,
    // overwriting it on every call.
    Helpers::AppHelpers::SaveWorkbook(Helpers::AppHelpers::SqlExportTable(ReportTable()), path);
}

void BM_ExportWorkbook(benchmark::State& state)
{
    const QString path = OutputFolder() + QStringLiteral("/ours.xlsx");
    // Builds the table before the timed loop.
    ReportTable();
    for (auto _ : state)
        ExportOurs(path);
    // Peak memory comes from one extra write in a child, after and outside the timed loop.
    state.counters["peak_MB"] = PeakExtraMb([&] { ExportOurs(path); });
    // Size of the file the last write left, in MB (bytes / 1,048,576).
    state.counters["file_MB"] = QFile(path).size() / 1048576.0;
    state.SetItemsProcessed(state.iterations() * kRows);
}
// Three iterations only, since each one writes all 100,000 rows.
BENCHMARK(BM_ExportWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef ZOLT_HAVE_XLSXWRITER
// The same cells through libxlsxwriter, constant-memory mode (rows go to a
// temporary file as they are written).
void ExportXlsxWriter(const QString& path)
{
    const SqlTable& t = ReportTable();
    const QByteArray file = QFile::encodeName(path);
    const QByteArray tmp = QFile::encodeName(OutputFolder());
    // Zero-initialised. Constant-memory mode streams rows to temporary files in tmp, which stays
    // alive until workbook_close at the end.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmp.constData());
    lxw_workbook* wb = workbook_new_opt(file.constData(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    // Row 0 holds the column names, so table row r is written at sheet row r + 1.
    for (int c = 0; c < t.columnCount(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), t.columns[c].name.toUtf8().constData(), nullptr);
    for (int r = 0; r < t.rowCount(); ++r) {
        const auto& row = t.rows[r];
        for (int c = 0; c < t.columnCount(); ++c) {
            const SqlValue& v = row[c];
            const lxw_row_t rr = lxw_row_t(r + 1);
            const lxw_col_t cc = lxw_col_t(c);
            switch (v.type()) {
            case SqlType::Int:
            case SqlType::BigInt:
                worksheet_write_number(ws, rr, cc, double(v.toInt64()), nullptr);
                break;
            case SqlType::Decimal:
                // Decimals go through their digit text into a double.
                worksheet_write_number(ws, rr, cc, v.toDecimal().digits.toDouble(), nullptr);
                break;
            case SqlType::Bit:
                worksheet_write_boolean(ws, rr, cc, v.toBool(), nullptr);
                break;
            case SqlType::DateTime: {
                const QDateTime d = v.toDateTime();
                lxw_datetime dt{d.date().year(), d.date().month(),  d.date().day(),
                                d.time().hour(), d.time().minute(), d.time().second() + d.time().msec() / 1000.0};
                worksheet_write_datetime(ws, rr, cc, &dt, nullptr);
                break;
            }
            // Text columns, and any type not handled above, are written as strings.
            default:
                worksheet_write_string(ws, rr, cc, v.toText().toUtf8().constData(), nullptr);
            }
        }
    }
    // Writes the file and frees the workbook.
    workbook_close(wb);
}

void BM_ExportLibXlsxWriter(benchmark::State& state)
{
    const QString path = OutputFolder() + QStringLiteral("/xlsxwriter.xlsx");
    ReportTable();
    for (auto _ : state)
        ExportXlsxWriter(path);
    state.counters["peak_MB"] = PeakExtraMb([&] { ExportXlsxWriter(path); });
    state.counters["file_MB"] = QFile(path).size() / 1048576.0;
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ExportLibXlsxWriter)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

Core::Models::RecordList<OrdSumDetail> OrderLines(int count)
{
    Core::Models::RecordList<OrdSumDetail> lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto l = std::make_shared<OrdSumDetail>();
        // Orders of three lines, not in id order.
        const int order = (i / 3) * 7919 % count + 1;
        l->SetOrderId(order);
        l->SetCustomOrderNumber(QStringLiteral("POS-%1").arg(order));
        l->SetPriceInclTax(Decimal::FromParts(112 + i % 2260, 2));
        l->SetTaxAmount(Decimal::FromParts(13 + i % 260, 2));
        l->SetPaymentTotal(Decimal::FromParts(1000 + order % 9000, 2));
        l->SetVisa(i % 4 == 0);
        lines.append(l);
    }
    return lines;
}

void BM_GroupOrderLines(benchmark::State& state)
{
    // Lines are made once per size, outside the timing.
    const auto lines = OrderLines(int(state.range(0)));
    for (auto _ : state) {
        auto orders = Views::Orders::BuildOrders(lines);
        benchmark::DoNotOptimize(orders);
    }
    state.SetComplexityN(state.range(0));
}
// Runs 25,000, 50,000, 100,000 and 200,000 lines, and Complexity fits the time against those
// sizes.
BENCHMARK(BM_GroupOrderLines)->RangeMultiplier(2)->Range(25'000, 200'000)->Complexity()->Unit(benchmark::kMillisecond);

// A 10,000-line sales report: the list takes its rows and paints once.
void BM_FillReportList(benchmark::State& state)
{
    using Line = Core::Models::SalesReport;
    Core::Models::RecordList<Line> lines;
    for (int i = 0; i < 10'000; ++i) {
        auto l = std::make_shared<Line>();
        l->SetProductId(i);
        l->SetProductName(QStringLiteral("Product %1").arg(i));
        l->SetTotalSales(Decimal::FromParts(i * 13, 2));
        lines.append(l);
    }
    Views::RecordTableModel<Line> model({
        {QStringLiteral("Product"), [](const Line& l) { return QString::number(l.ProductId()); }},
        {QStringLiteral("Name"), [](const Line& l) { return l.ProductName(); }},
        {QStringLiteral("Total sales"), [](const Line& l) { return Views::ReportPage::Price42(l.TotalSales()); }, true},
    });
    // Sized and shown, so that grab has a real area to paint.
    QTableView* view = Views::ReportPage::MakeList(&model, QStringLiteral("grdData"), 1);
    view->resize(1200, 700);
    view->show();
    for (auto _ : state) {
        // Emptied first, so every pass fills the model from nothing.
        model.SetRows({});
        model.SetRows(lines);
        // grab renders the view into a pixmap, which forces a paint of the filled list.
        benchmark::DoNotOptimize(view->grab());
    }
    delete view;
}
BENCHMARK(BM_FillReportList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
