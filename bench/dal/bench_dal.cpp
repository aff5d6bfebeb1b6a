// The product list of a large shop as the database returns it: 50,000
// products, 150,000 tier rows and a unit row for every tenth product. Mapping
// the rows onto records must cost no more than reading the rows themselves,
// and grow in step with them (each child row is found through one hash map,
// never by scanning the child rows per product).
#include "data-access/DAL_Access.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>

using namespace ZOLT::Win10::Core::Helpers;

namespace {

struct ProductSets
{
    SqlTable products, tiers, units;
};

SqlDecimal money(int cents)
{
    SqlDecimal d;
    SqlDecimal::fromText(QString::number(cents / 100.0, 'f', 4), &d);
    return d;
}

// What the driver hands over: every cell built as its SqlValue. This is the
// part of reading the rows that happens in memory.
ProductSets readRows(int productCount)
{
    productCount = std::max(productCount, 1);
    std::mt19937 rng(20261216);
    std::uniform_int_distribution<int> cents(50, 20000);
    ProductSets s;
    for (const auto& [name, type] : std::initializer_list<std::pair<const char*, SqlType>>{
             {"ProductId", SqlType::Int}, {"Active", SqlType::Bit}, {"Name", SqlType::NVarChar},
             {"Gtin", SqlType::NVarChar}, {"Sku", SqlType::NVarChar}, {"HasTierPrices", SqlType::Bit},
             {"MarkAsnew", SqlType::Bit}, {"StockQuantity", SqlType::Int}, {"MinStockQuantity", SqlType::Int},
             {"Price", SqlType::Decimal}, {"OldPrice", SqlType::Decimal}, {"ShortDescription", SqlType::NVarChar},
             {"IsTaxExempt", SqlType::Bit}, {"ImageBinary", SqlType::VarBinary}})
        s.products.addColumn(QLatin1String(name), type);
    s.tiers.addColumn(QStringLiteral("Id"), SqlType::Int);
    s.tiers.addColumn(QStringLiteral("ProductId"), SqlType::Int);
    s.tiers.addColumn(QStringLiteral("Quantity"), SqlType::Int);
    s.tiers.addColumn(QStringLiteral("Price"), SqlType::Decimal);
    s.units.addColumn(QStringLiteral("ProductId"), SqlType::Int);
    s.units.addColumn(QStringLiteral("UoM"), SqlType::NVarChar);

    s.products.rows.reserve(productCount);
    for (int i = 1; i <= productCount; ++i) {
        s.products.addRow({i, i % 7 != 0, QStringLiteral("Product %1 organic whole milk 2%").arg(i),
                           QStringLiteral("0%1").arg(400000000000LL + i), QStringLiteral("SKU-%1").arg(i),
                           true, false, i % 250, 5, money(cents(rng)), money(0),
                           QStringLiteral("Fresh from the farm"), i % 4 == 0, SqlValue::null(SqlType::VarBinary)});
        if (i % 10 == 0)
            s.units.addRow({i, QStringLiteral("kg")});
    }
    // Three tiers a product, in no particular order of products.
    std::vector<int> owners;
    owners.reserve(size_t(productCount) * 3u);
    for (int i = 1; i <= productCount; ++i)
        owners.insert(owners.end(), {i, i, i});
    std::shuffle(owners.begin(), owners.end(), rng);
    s.tiers.rows.reserve(int(owners.size()));
    int id = 0;
    for (const int owner : owners)
        s.tiers.addRow({++id, owner, 2 + id % 12, money(cents(rng))});
    return s;
}

// Every iteration starts from freshly read rows and lets go of what it made
// outside the timing, as a real read does: fill, map, hand over.
void BM_ReadRows(benchmark::State& state)
{
    for (auto _ : state) {
        auto s = std::make_unique<ProductSets>(readRows(int(state.range(0))));
        benchmark::DoNotOptimize(s->tiers.rows.data());
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

void BM_MapProducts(benchmark::State& state)
{
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<ProductSets>(readRows(int(state.range(0))));
        rows = s->products.rowCount() + s->tiers.rowCount() + s->units.rowCount();
        state.ResumeTiming();
        auto list = Dal::mapProducts(s->products, s->tiers, &s->units, 1.13);
        benchmark::DoNotOptimize(list.get());
        state.PauseTiming();
        list.reset();
        s.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
    state.counters["rows"] = double(rows);
}

} // namespace

BENCHMARK(BM_ReadRows)->RangeMultiplier(2)->Range(12500, 50000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_MapProducts)->RangeMultiplier(2)->Range(12500, 50000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
