// The till's figures as the cashier and the shop owner feel them, in one
// table: scan to painted line, name search to painted grid, start-up of a
// fresh process (offscreen, and on the X server named by DISPLAY) and the
// first search after it and after re-entering the sale page, the product
// list from the database beside a raw fetch, the cache read beside simdjson,
// and idle memory per product. A fixed reference workload is timed before
// and after each part, so that a slow host can be told from a slow till.
//
//   till_bench [--sizes 12500,50000,200000] [--runs 15] [--only scan,search,startup,dal,json]
//
// scripts/run-benchmarks builds it in Release and runs it.

#include "DalBench.h"
#include "Harness.h"
#include "JsonBench.h"
#include "Reference.h"
#include "SaleBench.h"
#include "StartupBench.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

using namespace TillBench;

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--startup-child") == 0)
        return RunStartupChild(argc, argv);

    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString key = QString::fromLocal8Bit(argv[i]);
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (key == QLatin1String("--sizes")) {
            options.sizes.clear();
            for (const QString& s : value.split(u','))
                options.sizes.push_back(s.toInt());
        } else if (key == QLatin1String("--runs")) {
            options.runs = std::max(3, value.toInt());
        } else if (key == QLatin1String("--only")) {
            options.only = value.split(u',');
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }

    // The in-process measures run in a home of their own, offscreen.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path()));
    qputenv("QT_QPA_PLATFORM", OffscreenPlatform(home.path()).toLocal8Bit());
    QCoreApplication::setOrganizationName(QStringLiteral("Shop"));
    QCoreApplication::setApplicationName(QStringLiteral("ShopPosBench"));
    QApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();

    Table table;
    Table::header();
    table.add(MeasureReference(QStringLiteral("before"), 5));
    if (options.wants(QStringLiteral("scan")) || options.wants(QStringLiteral("search"))) {
        RunSale(table, options);
        table.add(MeasureReference(QStringLiteral("after sale"), 3));
    }
    if (options.wants(QStringLiteral("startup"))) {
        RunStartup(table, options, self);
        table.add(MeasureReference(QStringLiteral("after start-up"), 3));
    }
    if (options.wants(QStringLiteral("dal"))) {
        RunDal(table, options);
        table.add(MeasureReference(QStringLiteral("after dal"), 3));
    }
    if (options.wants(QStringLiteral("json"))) {
        RunJson(table, options);
        table.add(MeasureReference(QStringLiteral("after json"), 3));
    }

    std::printf("\nSummary (median against target)\n");
    Table::header();
    int missed = 0;
    for (const Row& row : table.rows()) {
        Table::print(row);
        missed += row.met ? 0 : 1;
    }
    std::printf("\n%d of %zu rows over target\n", missed, table.rows().size());
    return 0;
}
