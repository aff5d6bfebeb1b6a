// The product cache of a large shop: 50,000 products with tier prices, read
// at every start and written after every product save. Reading it into
// records must keep up with a plain DOM parse of the same text, and writing
// must be no slower than reading.
#include "conversion/Json.h"
#include "models/ZOLT_Product.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <random>

using namespace ZOLT::Win10::Core::Models;
using ZOLT::Win10::Core::Helpers::Json;

namespace {

// Also used by reserve and by the loop in makeCache.
constexpr int kProducts = 50000;

// Fixed seed, so the text every benchmark reads is identical between runs. i % 3 gives 0, 1 or 2
// tiers: 16,667 products have none, 16,667 have one and 16,666 have two, 49,999 tiers in all.
ObservableListPtr<ZOLT_Product> makeCache()
{
    std::mt19937 rng(20261216);
    std::uniform_int_distribution<int> cents(50, 20000);
    auto list = std::make_shared<ObservableList<ZOLT_Product>>();
    list->reserve(kProducts);
    for (int i = 0; i < kProducts; ++i) {
        auto p = std::make_shared<ZOLT_Product>();
        p->SetProductId(i + 1);
        p->SetName(QStringLiteral("Product %1 – organic whole milk 2%").arg(i));
        p->SetActive(i % 7 != 0);
        p->SetSku(QStringLiteral("SKU-%1").arg(i, 6, 10, QLatin1Char('0')));
        p->SetGtin(QStringLiteral("0%1").arg(400000000000LL + i));
        p->SetShortDescription(i % 3 ? QStringLiteral("Fresh from the farm, keep refrigerated") : QString());
        p->SetStockQuantity(i % 250);
        p->SetMinStockQty(5);
        p->SetPrice(cents(rng) / 100.0);
        // Every fifth product (i = 0, 5, 10…) has an old price 10% above its price. The others
        // have 0.
        p->SetOldPrice(i % 5 ? 0.0 : p->Price() * 1.1);
        p->SetSoldByWeightUoM(i % 11 ? QString() : QStringLiteral("kg"));
        p->SetIsTaxable(i % 4 != 0);
        const int tiers = i % 3;
        p->SetHasTierPrices(tiers > 0);
        for (int t = 0; t < tiers; ++t) {
            auto tier = std::make_shared<TierPrice>();
            // Tax is 1.13 when the product is taxable and 1.0 otherwise, following SetIsTaxable
            // just above.
            tier->Tax = p->IsTaxable() ? 1.13 : 1.0;
            tier->SetId(i * 3 + t);
            tier->SetQty(6 * (t + 1));
            // The first tier is 95% of the price and the second 90%. For a price of 10.00 that
            // gives 9.50 for 6 items and 9.00 for 12.
            tier->SetPrice(p->Price() * (0.95 - 0.05 * t));
            p->TierPrices()->append(tier);
        }
        list->append(p);
    }
    return list;
}

const ObservableListPtr<ZOLT_Product>& cache()
{
    // Function static: the 50,000 products are built once, on first use, not inside any timed
    // loop.
    static const auto list = makeCache();
    return list;
}

const QByteArray& cacheText()
{
    // Written once from the shared records, so both read benchmarks parse exactly the bytes
    // BM_WriteRecords produces.
    static const QByteArray text = Json::StringifyUtf8(cache());
    return text;
}

void BM_ReadIntoRecords(benchmark::State& state)
{
    const QByteArray& text = cacheText();
    for (auto _ : state) {
        auto list = Json::ToObjectUtf8<ObservableListPtr<ZOLT_Product>>(text);
        benchmark::DoNotOptimize(list);
    }
    // Bytes per second puts reading into records and the DOM parse on the same scale.
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_NlohmannDomParse(benchmark::State& state)
{
    const QByteArray& text = cacheText();
    for (auto _ : state) {
        auto dom = nlohmann::json::parse(text.constData(), text.constData() + text.size());
        benchmark::DoNotOptimize(dom);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_WriteRecords(benchmark::State& state)
{
    const auto& list = cache();
    qsizetype size = 0;
    for (auto _ : state) {
        QByteArray text = Json::StringifyUtf8(list);
        // Every pass writes the same records, so the size from the last pass stands for all of
        // them.
        size = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * size);
}

} // namespace

BENCHMARK(BM_ReadIntoRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannDomParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRecords)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
