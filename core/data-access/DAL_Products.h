#pragma once
// The product procedures of the shop database: the product list with tier
// prices and units of weight, product changes, pictures, GTINs and tier prices.

#include "models/ObservableList.h"
#include "models/TierPrice.h"
#include "models/ZOLT_Product.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

namespace ZOLT::Win10::Core::Helpers {

class DAL_Products
{
public:
    // taxvalue is the tax multiplier that the tiers of taxable products carry.
    static Models::ObservableListPtr<Models::ZOLT_Product> ProductsForPOS(double taxvalue, bool withImages);
    // Reads on the calling thread, maps on a worker; the products get no unit of weight.
    static QFuture<Models::ObservableListPtr<Models::ZOLT_Product>> ProductsForPOSAsync(double taxvalue,
                                                                                        bool withImages);

    // The new product's id; -5 when a unique index refused it, -1 for any other failure.
    static int NewProduct(const Models::ZOLT_Product& prd);
    static void ProductUPdate(const Models::ZOLT_Product& prd);
    static void DeleteProduct(int delId);

    // The picture's bytes, or a null array when the product has none.
    static QByteArray GetProductImage(int prdId);
    static void SaveNewPic(int productId, const QByteArray& imgBytes);
    static void UpdateGTIN(int productId, const QString& gtin);

    // The new tier's id.
    static int AddTierPrice(const Models::TierPrice& tp, int productId);
    static void UpdateTierPrice(const Models::TierPrice& tp);
    static void DeleteTierPrice(int tpId);
};

}  // namespace ZOLT::Win10::Core::Helpers
