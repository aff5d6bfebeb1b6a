// The sale screen's look-ups on their own, with 50,000 products in memory:
// the GTIN look-up (also right after the list changed) and the name search
// without the result grid. What the cashier feels, from the key to the
// painted screen, is measured by bench/till (scripts/run-benchmarks).
//
//   build/<dir>/bench/sale/bench_sale

#include "App.h"
#include "Views/MainPage.Search.h"

#include <QApplication>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

using namespace ZOLT::Win10;
using namespace ZOLT::Win10::Core::Models;

namespace {

constexpr int kProducts = 50'000;

const char* const kWords[] = {"Fresh",   "Milk",   "Bread", "Apple", "Cola",   "Chocolate", "Cheese", "Rice",
                              "Organic", "Coffee", "Tea",   "Juice", "Butter", "Pasta",     "Soap",   "Honey"};

std::shared_ptr<App::ProductList> MakeCatalogue()
{
    QRandomGenerator random(42);
    auto list = std::make_shared<App::ProductList>();
    QList<std::shared_ptr<ZOLT_Product>> items;
    items.reserve(kProducts);
    for (int i = 0; i < kProducts; ++i) {
        auto p = std::make_shared<ZOLT_Product>();
        p->SetProductId(i + 1);
        p->SetName(QStringLiteral("%1 %2 %3 %4g")
                       .arg(QLatin1String(kWords[random.bounded(16)]), QLatin1String(kWords[random.bounded(16)]),
                            QLatin1String(kWords[random.bounded(16)]))
                       .arg(random.bounded(50, 1000)));
        p->SetShortDescription(QStringLiteral("Item %1 of the shop's range").arg(i));
        p->SetGtin(QString::number(4000000000000LL + i));
        p->SetActive(i % 10 != 0);
        p->SetPrice(0.5 + (i % 400) / 10.0);
        p->SetIsTaxable(i % 2 == 0);
        items.append(p);
    }
    list->reset(items);
    return list;
}

QString CodeOf(int index)
{
    return QString::number(4000000000000LL + index);
}

void BM_GtinLookup(benchmark::State& state)
{
    auto list = MakeCatalogue();
    Views::ProductSearch search;
    search.FindByGtin(list, CodeOf(0));  // builds the index once
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(search.FindByGtin(list, CodeOf((i * 7919) % kProducts)));
        ++i;
    }
}
BENCHMARK(BM_GtinLookup)->Unit(benchmark::kMicrosecond);

// The first look-up after a product was appended (kept up to date in place)
// and after a product was removed (index rebuilt).
void BM_GtinLookupAfterAppend(benchmark::State& state)
{
    auto list = MakeCatalogue();
    Views::ProductSearch search;
    search.FindByGtin(list, CodeOf(0));
    int i = 0;
    for (auto _ : state) {
        auto p = std::make_shared<ZOLT_Product>();
        p->SetGtin(QStringLiteral("NEW%1").arg(i++));
        list->append(p);
        benchmark::DoNotOptimize(search.FindByGtin(list, p->Gtin()));
    }
}
BENCHMARK(BM_GtinLookupAfterAppend)->Unit(benchmark::kMicrosecond);

void BM_GtinLookupAfterRemove(benchmark::State& state)
{
    auto list = MakeCatalogue();
    Views::ProductSearch search;
    search.FindByGtin(list, CodeOf(0));
    for (auto _ : state) {
        list->removeAt(list->size() - 1);
        benchmark::DoNotOptimize(search.FindByGtin(list, CodeOf(1)));
    }
}
BENCHMARK(BM_GtinLookupAfterRemove)->Unit(benchmark::kMillisecond)->Iterations(50);

// The first look-up in a new list object (the product editor's reload, the
// settings screen's cache reload): subscriptions and the map are built anew.
void BM_GtinLookupInNewList(benchmark::State& state)
{
    Views::ProductSearch search;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = MakeCatalogue();
        state.ResumeTiming();
        benchmark::DoNotOptimize(search.FindByGtin(list, CodeOf(kProducts - 1)));
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GtinLookupInNewList)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_NameSearch(benchmark::State& state, const char* text, bool activeOnly)
{
    auto list = MakeCatalogue();
    Views::ProductSearch search;
    search.FindByText(list, QStringLiteral("x"), true);  // lower-cased texts built once
    std::size_t found = 0;
    for (auto _ : state) {
        const auto result = search.FindByText(list, QString::fromLatin1(text), activeOnly);
        found = std::size_t(result.size());
        benchmark::DoNotOptimize(result);
    }
    state.counters["found"] = double(found);
}
BENCHMARK_CAPTURE(BM_NameSearch, few, "choc", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NameSearch, most, "e", false)->Unit(benchmark::kMillisecond);

// The first name search after a rename: the lower-cased texts are rebuilt.
void BM_NameSearchAfterRename(benchmark::State& state)
{
    auto list = MakeCatalogue();
    Views::ProductSearch search;
    search.FindByText(list, QStringLiteral("x"), true);
    int i = 0;
    for (auto _ : state) {
        list->at(i % kProducts)->SetName(QStringLiteral("Renamed %1").arg(i));
        ++i;
        benchmark::DoNotOptimize(search.FindByText(list, QStringLiteral("choc"), true));
    }
}
BENCHMARK(BM_NameSearchAfterRename)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
