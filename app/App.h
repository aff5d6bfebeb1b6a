#pragma once
// The application object of the till.

#include "models/CartItem.h"
#include "models/ObservableList.h"
#include "models/ZOLT_Product.h"

#include <QtGlobal>

#include <memory>

namespace ZOLT::Win10 {

class App
{
public:
    // ---- App-wide state, shared by the whole process (UI thread) --------
    // The four are set up together on the first use of any of them, in this
    // order: an empty product list, an empty cart, the tax rate from the
    // setting "TaxRate" (13 when absent) / 100, the cache age from the setting
    // "CacheExpiry" (18 when absent).

    using ProductList = Core::Models::ObservableList<Core::Models::ZOLT_Product>;
    using CartList = Core::Models::ObservableList<Core::Models::CartItem>;

    // The catalogue the sale screen searches. Start-up, the settings screen
    // and the product editor may put a new list here, so read it each time.
    static std::shared_ptr<ProductList>& PosProducts();

    // The lines of the current sale: one list object for the whole run, so a
    // screen may subscribe to it once. Restoring a cart replaces its lines.
    static const std::shared_ptr<CartList>& Cart();

    // The tax rate as a fraction (13 % is 0.13). Whoever changes the rate
    // stores the per cent value in "TaxRate" and the fraction here.
    static double& TaxRate();

    // The age limit, in hours, of the local cache files.
    static qint32& CacheExpiry();
};

} // namespace ZOLT::Win10
