// The manufacturers screen with a brand of 5,000 products in its product
// cache: selecting the brand until its grid is laid out and painted, a search
// within it (by name and by GTIN), the suggestions of three typed characters
// and the filter on its own. The products come from the cache files, offline,
// so that only the screen is measured.
//
//   build/<dir>/bench/catalogue/bench_catalogue

#include "App.h"
#include "Views/CatalogueCache.h"
#include "Views/Controls/ManufacturerList.h"
#include "Views/Controls/ProductGrid.h"
#include "Views/Controls/SuggestBox.h"
#include "Views/Manufacturers.h"
#include "platform/Frame.h"
#include "utilities/ApplicationData.h"
#include "utilities/NetworkInformation.h"

#include "conversion/Json.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace ZOLT::Win10;
using namespace ZOLT::Win10::Core::Models;
using namespace ZOLT::Win10::Views;

namespace {

// Size of brand 1. It is also set as that manufacturer's TotalCount, and BM_ShowBrandGrid checks
// the shown grid against it.
constexpr int kProducts = 5'000;

// MakeBrand draws indexes with bounded(16), which gives 0 to 15, so this table must keep at least
// sixteen words.
const char* const kWords[] = {"Fresh",   "Milk",   "Bread", "Apple", "Cola",   "Chocolate", "Cheese", "Rice",
                              "Organic", "Coffee", "Tea",   "Juice", "Butter", "Pasta",     "Soap",   "Honey"};

// Builds brand 1's products, the same ones on every call because of the fixed seed. BM_FilterOnly
// therefore filters exactly what the screen shows. A name reads like "Milk Cola Tea 312g": three
// words and a weight of 50 to 999 g.
CatalogueCache::ProductListPtr MakeBrand()
{
    QRandomGenerator random(42);
    CatalogueCache::ProductList::Items items;
    for (int i = 0; i < kProducts; ++i) {
        auto p = std::make_shared<ZOLT_Product>();
        p->SetProductId(i + 1);
        p->SetName(QStringLiteral("%1 %2 %3 %4g")
                       .arg(QLatin1String(kWords[random.bounded(16)]), QLatin1String(kWords[random.bounded(16)]),
                            QLatin1String(kWords[random.bounded(16)]))
                       .arg(random.bounded(50, 1000)));
        // GTINs run up from 4000000000000 by index, so index 4321 gets 4000000004321, the code
        // searched by the gtin capture.
        p->SetGtin(QString::number(4000000000000LL + i));
        // Indexes 0, 10, 20 and so on are inactive, which makes 500 of the 5,000.
        p->SetActive(i % 10 != 0);
        // Prices repeat every 400 products: index 0 costs 0.5, index 399 costs 0.5 + 39.9 = 40.4.
        p->SetPrice(0.5 + (i % 400) / 10.0);
        items.append(p);
    }
    return std::make_shared<CatalogueCache::ProductList>(items);
}

// The screen on a frame, with brand 1 (5,000 products) and brand 2 (one) cached.
struct Screen
{
    ZOLT::Platform::Frame frame;
    Manufacturers* page = nullptr;

    // Writes the manufacturer list and the product cache before navigating, so the files are in
    // place when the page is created.
    Screen()
    {
        auto brands = std::make_shared<ObservableList<ZOLT_Manufacturer>>();
        for (int id : {1, 2}) {
            auto m = std::make_shared<ZOLT_Manufacturer>();
            m->SetId(id);
            m->SetName(id == 1 ? QStringLiteral("Big brand") : QStringLiteral("Small brand"));
            m->SetTotalCount(id == 1 ? kProducts : 1);
            brands->append(m);
        }
        CatalogueCache::WriteEntryList(CatalogueFiles::Manufacturers, brands);
        CatalogueCache::ProductCache cache;
        cache.insert(1, MakeBrand());
        // Brand 2 holds one product with default values, so that switching to it leaves an almost
        // empty grid.
        cache.insert(2,
                     std::make_shared<CatalogueCache::ProductList>(
                         CatalogueCache::ProductList::Items{std::make_shared<ZOLT_Product>()}));
        CatalogueCache::WriteProductCache(CatalogueFiles::ManufacturerProducts, cache);

        // A fixed window size keeps the number of visible tiles, and so the paint work, the same
        // on every run.
        frame.resize(1280, 800);
        frame.show();
        frame.Navigate<Manufacturers>();
        page = qobject_cast<Manufacturers*>(frame.Content());
        // Lets the work queued by showing and navigating run before the first benchmark starts
        // timing.
        QApplication::processEvents();
    }

    // Row 0 has to be the big brand. BM_ShowBrandGrid confirms this after its loop by finding
    // 5,000 products shown.
    void Select(int row) { page->lstMfg->SetSelectedItem(page->dtx->at(row)); }

    // Until the grid has laid its tiles out and painted the visible ones.
    void Settle()
    {
        // Forces the pending layout now and paints at once with repaint, unlike update, so the
        // cost lands inside the timed region.
        page->lstProducts->doItemsLayout();
        page->lstProducts->viewport()->repaint();
    }
};

// One screen is shared by every benchmark. It is built on the first call, which comes after main
// has set up the environment and QApplication.
Screen& TheScreen()
{
    static Screen screen;
    return screen;
}

// Each iteration first switches to the one-product brand outside the timing, so the timed part
// always goes from one product to 5,000.
void BM_ShowBrandGrid(benchmark::State& state)
{
    Screen& s = TheScreen();
    for (auto _ : state) {
        state.PauseTiming();
        s.Select(1);
        s.Settle();
        state.ResumeTiming();
        s.Select(0);
        s.Settle();
    }
    // Row 0 was the last selection, so the full brand should be on show.
    if (s.page->ShownProducts()->size() != kProducts)
        state.SkipWithError("the brand's products are not shown");
}
BENCHMARK(BM_ShowBrandGrid)->Unit(benchmark::kMillisecond);

void BM_SearchInBrand(benchmark::State& state, const char* text)
{
    Screen& s = TheScreen();
    s.Select(0);
    for (auto _ : state) {
        // Each iteration sets the same text and submits it, then waits for the grid, so every pass
        // filters the whole brand again.
        s.page->txtSearch->SetText(QString::fromLatin1(text));
        s.page->txtSearchSubmit();
        s.Settle();
    }
    // The count from the last pass, "few" for "choc" and "most" for "e", shows how large a result
    // each capture measured.
    state.counters["shown"] = double(s.page->ShownProducts()->size());
    // Empties the search box so that later benchmarks on the shared screen don't start from this
    // text.
    s.page->txtSearch->SetText(QString());
}
BENCHMARK_CAPTURE(BM_SearchInBrand, name_few, "choc")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchInBrand, name_most, "e")->Unit(benchmark::kMillisecond);
// Matches exactly one product, index 4321.
BENCHMARK_CAPTURE(BM_SearchInBrand, gtin, "4000000004321")->Unit(benchmark::kMillisecond);

void BM_SuggestThreeCharacters(benchmark::State& state)
{
    Screen& s = TheScreen();
    s.Select(0);
    for (auto _ : state)
        s.page->FilterAutoSuggest(QStringLiteral("che"), true);
    // The number of suggestions from the last call is reported next to the time.
    state.counters["suggested"] = double(s.page->txtSearch->Suggestions().size());
}
BENCHMARK(BM_SuggestThreeCharacters)->Unit(benchmark::kMillisecond);

void BM_FilterOnly(benchmark::State& state)
{
    // Built outside the loop. Only the filter call is timed, without the screen.
    const auto brand = MakeBrand();
    for (auto _ : state)
        benchmark::DoNotOptimize(CatalogueCache::Filter(brand, QStringLiteral("choc"), true));
}
BENCHMARK(BM_FilterOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    // Points the data and config folders into a temporary folder. The cache files written by
    // Screen then land there and are removed when home is destroyed at the end of main.
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    QApplication app(argc, argv);
    // Qt builds its per-application paths from these names, so they are set before any benchmark
    // writes files.
    QCoreApplication::setOrganizationName(QStringLiteral("Shop"));
    QCoreApplication::setApplicationName(QStringLiteral("ShopPosBench"));
    Helpers::NetworkInformation::OverrideForTesting(false, std::nullopt);
    // Takes the benchmark flags out of argv after QApplication has consumed its own.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
