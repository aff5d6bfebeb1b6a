/*
 * Builds the same product catalogue on every call, using a fixed random seed, and its cache text
 * by serialising it with the project's Json helper. Apart from the random words, sizes and prices,
 * each product's properties follow from its index. Every tenth product is inactive, every fifth
 * has an old price, and those with i % 11 == 5 are sold by weight. Those with i % 3 of 1 or 2 get
 * that many tier prices.
 */
#include "Catalogue.h"

#include "conversion/Json.h"

#include <random>

namespace TillBench {

using namespace ZOLT::Win10::Core::Models;

namespace {
const char* const Words[] = {"Fresh",   "Milk",   "Bread", "Apple", "Cola",   "Chocolate", "Cheese", "Rice",
                             "Organic", "Coffee", "Tea",   "Juice", "Butter", "Pasta",     "Soap",   "Honey"};
}

QString CodeOf(int i)
{
    // CodeOf(7) gives "4000000000007", so each index has its own code.
    return QString::number(4000000000000LL + i);
}

std::shared_ptr<Catalogue> MakeCatalogue(int products)
{
    // With a fixed seed, two calls with the same count produce identical names and prices.
    std::mt19937 rng(20261216);
    std::uniform_int_distribution<int> word(0, 15), grams(50, 999), cents(50, 20000);
    Catalogue::Items items;
    items.reserve(products);
    for (int i = 0; i < products; ++i) {
        auto p = std::make_shared<ZOLT_Product>();
        p->SetProductId(i + 1);
        p->SetName(
            QStringLiteral("%1 %2 %3 %4g")
                .arg(QLatin1String(Words[word(rng)]), QLatin1String(Words[word(rng)]), QLatin1String(Words[word(rng)]))
                .arg(grams(rng)));
        p->SetActive(i % 10 != 0);
        p->SetSku(QStringLiteral("SKU-%1").arg(i, 6, 10, QLatin1Char('0')));
        p->SetGtin(CodeOf(i));
        p->SetShortDescription(i % 3 ? QStringLiteral("Item %1 of the shop's range").arg(i) : QString());
        p->SetStockQuantity(i % 250);
        p->SetMinStockQty(5);
        p->SetPrice(cents(rng) / 100.0);
        // For indices divisible by 5, the old price is 10% above the price; for the others it is
        // 0.
        p->SetOldPrice(i % 5 ? 0.0 : p->Price() * 1.1);
        p->SetSoldByWeightUoM(i % 11 == 5 ? QStringLiteral("kg") : QString());
        p->SetIsTaxable(i % 4 != 0);
        const int tiers = i % 3;
        p->SetHasTierPrices(tiers > 0);
        for (int t = 0; t < tiers; ++t) {
            auto tier = std::make_shared<TierPrice>();
            tier->Tax = p->IsTaxable() ? 1.13 : 1.0;
            tier->SetId(i * 3 + t);
            tier->SetQty(6 * (t + 1));
            // Tier t is at (0.95 - 0.05·t) of the price, for quantity 6·(t+1): tier 0 is 95% from
            // 6 units, tier 1 is 90% from 12.
            tier->SetPrice(p->Price() * (0.95 - 0.05 * t));
            p->TierPrices()->append(tier);
        }
        items.append(std::move(p));
    }
    return std::make_shared<Catalogue>(std::move(items));
}

QByteArray CacheText(int products)
{
    return ZOLT::Win10::Core::Helpers::Json::StringifyUtf8(MakeCatalogue(products));
}

}  // namespace TillBench
