// Start-up of an online till with 2,000 orders stored while offline, against
// the data service stand-in on 127.0.0.1 (each order one POST): how soon the
// window is on screen (window_ms) and how long until the orders are sent and
// the catalogue is in (the iteration's time). Run offscreen:
//
//   QT_QPA_PLATFORM=offscreen build/<dir>/bench/startup/bench_startup

#include "App.h"
#include "platform/Window.h"
#include "utilities/AppHelpers.h"
#include "utilities/ApplicationData.h"
#include "utilities/LocalSettings.h"
#include "utilities/NetworkInformation.h"

#include "conversion/Json.h"
#include "support/FakeWebService.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace ZOLT::Win10;
using namespace ZOLT::Win10::Core::Models;

namespace {

// Each timed iteration starts with this many orders in the offline store; the same number is
// reported as the "orders" counter.
constexpr int kStoredOrders = 2000;

// Builds the n-th stored order: three items and one payment. Only the subtotal varies, as 10 + n %
// 7, so n = 9 gives 12 and the subtotals cycle through 10..16.
std::shared_ptr<POSOrder> Order(int n)
{
    auto order = std::make_shared<POSOrder>();
    order->SetCustomerId(5236);
    order->SetOrderDate(QDateTime::currentDateTime());
    order->SetOrderSubTotal(10 + n % 7);
    order->SetTaxRate(1.13);
    auto payment = std::make_shared<POSPayment>();
    payment->SetTotal(11.3);
    payment->SetCash(20);
    order->SetPayment(payment);
    auto items = std::make_shared<RecordList<POSOrderItems>>();
    for (int i = 0; i < 3; ++i) {
        auto item = std::make_shared<POSOrderItems>();
        item->SetId(100 + i);
        item->SetQty(1 + i);
        item->SetPrice(2.5);
        items->append(item);
    }
    order->SetOrderItems(items);
    return order;
}

// Notes when the window is first shown.
class ShowWatch : public QObject
{
public:
    QElapsedTimer clock;
    qint64 shownMs = -1;
    // Records only the first Show after the clock starts; later shows leave shownMs alone. If no
    // Show comes, shownMs stays -1 and window_ms reports -1. Returning false lets every event
    // reach the window as usual.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show && shownMs < 0)
            shownMs = clock.elapsed();
        return false;
    }
};

void BM_StartupWith2000StoredOrders(benchmark::State& state)
{
    // If the service cannot start, the benchmark is skipped before any setting points the app at
    // it, and no iteration runs.
    ZoltTest::FakeWebService service;
    if (!service.start(QStringLiteral("data_service.py"))) {
        state.SkipWithError("the data service stand-in did not start");
        return;
    }
    Helpers::LocalSettings::current().setValue(QStringLiteral("DataUrl"), service.baseUrl());
    Helpers::LocalSettings::current().setValue(QStringLiteral("UseAPI"), true);
    // Makes the app see the network as up, probing the service's /ConnectTest path.
    Helpers::NetworkInformation::OverrideForTesting(true, QUrl(service.baseUrl(QStringLiteral("/ConnectTest"))));

    double windowMs = 0;
    for (auto _ : state) {
        // The setup is untimed. Both replies are set to repeat, so every POST of a stored order
        // gets 200 with "101", and every GET gets an empty list, however many requests arrive.
        state.PauseTiming();
        service.reset();
        ZoltTest::ScriptedReply accepted(200, QStringLiteral("101"));
        accepted.method = QStringLiteral("POST");
        accepted.repeat = true;
        service.script(accepted);
        ZoltTest::ScriptedReply products(200, QStringLiteral("[]"));
        products.method = QStringLiteral("GET");
        products.repeat = true;
        service.script(products);
        // With the product cache gone, start-up must fetch the catalogue from the service instead
        // of reading it from disk.
        QFile::remove(Helpers::ApplicationData::localFile(App::ProductCacheFile));
        for (int i = 0; i < kStoredOrders; ++i)
            Helpers::AppHelpers::StoreOfflineOrder(Order(i));
        ShowWatch watch;
        ZOLT::Platform::Window::Current()->installEventFilter(&watch);
        // Hidden first, so that the App's start-up raises a fresh Show event for the watch.
        ZOLT::Platform::Window::Current()->hide();
        state.ResumeTiming();

        // The timed span is the App's construction and its destruction at the closing brace of
        // this block.
        watch.clock.start();
        {
            App app;
            benchmark::DoNotOptimize(app);
        }
        state.PauseTiming();
        // Each iteration overwrites this, so only the last iteration's window time is reported.
        windowMs = double(watch.shownMs);
        ZOLT::Platform::Window::Current()->removeEventFilter(&watch);
        // A file still matching the offline-order pattern after App is gone means an order was not
        // sent, and the run is marked as an error.
        if (!QDir(Helpers::ApplicationData::localFolder())
                 .entryList({Helpers::AppHelpers::OfflineOrderPattern})
                 .isEmpty())
            state.SkipWithError("stored orders were left unsent");
        state.ResumeTiming();
    }
    state.counters["window_ms"] = windowMs;
    state.counters["orders"] = kStoredOrders;
}
BENCHMARK(BM_StartupWith2000StoredOrders)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // A private home, so a real till's files are never touched.
    QTemporaryDir home;
    // Must happen before QApplication exists, so that Qt's standard paths resolve inside the
    // temporary directory.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, (home.path() + QLatin1Char('/') + QLatin1String(name)).toUtf8());
    QApplication qtApp(argc, argv);
    // The organisation and application names feed Qt's settings and data paths, so they are set
    // before any benchmark touches them.
    QCoreApplication::setOrganizationName(QStringLiteral("Shop"));
    QCoreApplication::setApplicationName(QStringLiteral("ShopPos"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
