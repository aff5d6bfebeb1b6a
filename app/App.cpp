/*
 * Keeps the app-wide product list, cart, tax rate and cache age in one function-local static,
 * built on the first call of any accessor, so that all four are read from the settings together.
 * Each accessor returns a reference into that one object.
 */
#include "App.h"

#include "utilities/LocalSettings.h"

namespace ZOLT::Win10 {

using Helpers::LocalSettings;
using Helpers::SettingKeys;
using Helpers::StartupDefaults;

namespace {

struct SharedState
{
    std::shared_ptr<App::ProductList> posProducts;
    std::shared_ptr<App::CartList> cart;
    double taxRate = 0;
    qint32 cacheExpiry = 0;
};

SharedState load()
{
    SharedState s;
    s.posProducts = std::make_shared<App::ProductList>();
    s.cart = std::make_shared<App::CartList>();

    const LocalSettings& settings = LocalSettings::current();
    bool ok = false;
    const double percent = settings.number(SettingKeys::TaxRate, StartupDefaults::TaxRatePercent, &ok);
    if (!ok)
        qWarning("The setting TaxRate is not a number; %g %% applies until it is set again.",
                 StartupDefaults::TaxRatePercent);
    // The setting holds a per cent value, kept here as a fraction: 13 becomes 0.13.
    s.taxRate = percent / 100.0;

    s.cacheExpiry = settings.integer(SettingKeys::CacheExpiry, StartupDefaults::CacheExpiryHours, &ok);
    if (!ok)
        qWarning("The setting CacheExpiry is not a whole number; %d hours apply.", StartupDefaults::CacheExpiryHours);
    return s;
}

SharedState& shared()
{
    // A function-local static is built once, on the first call, and the language makes that
    // thread-safe, so no accessor ever sees the state half-built.
    static SharedState state = load();
    return state;
}

}  // namespace

std::shared_ptr<App::ProductList>& App::PosProducts()
{
    return shared().posProducts;
}

const std::shared_ptr<App::CartList>& App::Cart()
{
    return shared().cart;
}

double& App::TaxRate()
{
    return shared().taxRate;
}

qint32& App::CacheExpiry()
{
    return shared().cacheExpiry;
}

}  // namespace ZOLT::Win10
