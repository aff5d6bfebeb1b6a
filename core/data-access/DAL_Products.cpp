/*
 * Wraps the product stored procedures. Both list methods build their call through productsCall.
 * ProductsForPOS hands that call to readProducts, while ProductsForPOSAsync fetches all result
 * sets on the calling thread and maps them on a QtConcurrent worker, delivering every failure
 * through the future. The remaining methods each send one procedure call and return its scalar as
 * an id or as picture bytes, or return nothing.
 */
#include "data-access/DAL_Products.h"

#include "data-access/DAL_Access.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

namespace ZOLT::Win10::Core::Helpers {

using namespace Dal;
using Models::ObservableListPtr;
using Models::TierPrice;
using Models::ZOLT_Product;

namespace {

// Each read gets a fresh call object, owned by the caller.
std::unique_ptr<DbCall> productsCall(bool withImages)
{
    auto call = std::make_unique<DbCall>(QStringLiteral("DRUFT.ProductsForPOS"));
    // Without the parameter the procedure's own default decides about pictures.
    if (withImages)
        call->add(QStringLiteral("@withImages"), true);
    return call;
}

// Both the synchronous and the asynchronous path pass this as the list's description.
const QString kProductList = QStringLiteral("The product list");

}  // namespace

ObservableListPtr<ZOLT_Product> DAL_Products::ProductsForPOS(double taxvalue, bool withImages)
{
    // Each row goes straight into its record as it arrives.
    return readProducts(*productsCall(withImages), taxvalue, true, kProductList);
}

QFuture<ObservableListPtr<ZOLT_Product>> DAL_Products::ProductsForPOSAsync(double taxvalue, bool withImages)
{
    // Fetched on the calling thread because DriverConfig expects every connection to be made on
    // one thread, so the worker only maps rows it already has.
    QList<SqlTable> sets;
    try {
        sets = productsCall(withImages)->fill();
    } catch (...) {
        // A failed read becomes an already finished future that carries the exception, so callers
        // see read errors and mapping errors the same way, through the future.
        QPromise<ObservableListPtr<ZOLT_Product>> failed;
        failed.start();
        failed.setException(std::current_exception());
        failed.finish();
        return failed.future();
    }
    return QtConcurrent::run(
        [taxvalue](QPromise<ObservableListPtr<ZOLT_Product>>& promise, const QList<SqlTable>& sets) {
            try {
                // Three result sets are required although only the first two are mapped, so a
                // short reply fails the future instead of indexing past the end.
                requireResultSets(sets, 3, kProductList);
                // The third argument is nullptr here, and per the header the asynchronous list
                // carries no unit of weight.
                promise.addResult(mapProducts(sets[0], sets[1], nullptr, taxvalue));
            } catch (...) {
                promise.setException(std::current_exception());
            }
        },
        std::move(sets));
}

int DAL_Products::NewProduct(const ZOLT_Product& prd)
{
    DbCall call(QStringLiteral("DRUFT.NewProduct"));
    call.add(QStringLiteral("@Name"), prd.Name())
        .add(QStringLiteral("@Sku"), prd.Sku())
        .add(QStringLiteral("@Gtin"), prd.Gtin())
        .add(QStringLiteral("@TaxExempt"), !prd.IsTaxable())
        .add(QStringLiteral("@Price"), prd.Price());
    // From here on a failure is an answer, not an error: the editor shows -5 as a duplicate bar code.
    try {
        return scalarInt(call.scalar());
    } catch (const std::exception& e) {
        // Only the text of a std::exception is checked: a message containing "unique index " gives
        // -5 and any other gives -1. An exception not derived from std::exception still
        // propagates.
        return QString::fromUtf8(e.what()).contains(QLatin1String("unique index ")) ? -5 : -1;
    }
}

void DAL_Products::ProductUPdate(const ZOLT_Product& prd)
{
    DbCall call(QStringLiteral("DRUFT.UpdateProduct"));
    // Twelve parameters go in one call. With an old price of 12.50 and a price of 9.99, @OldPrice
    // is 12.50; with an old price of 9.99 and a price of 12.50, it is 0.0.
    call.add(QStringLiteral("@ProductId"), prd.ProductId())
        .add(QStringLiteral("@Name"), prd.Name())
        .add(QStringLiteral("@Sku"), prd.Sku())
        .add(QStringLiteral("@Gtin"), prd.Gtin())
        .add(QStringLiteral("@StockQty"), prd.StockQuantity())
        .add(QStringLiteral("@MinStockQty"), prd.MinStockQty())
        .add(QStringLiteral("@Active"), prd.Active())
        .add(QStringLiteral("@MarkAsNew"), prd.MarkAsnew())
        .add(QStringLiteral("@TaxEmpt"), !prd.IsTaxable())
        .add(QStringLiteral("@Price"), prd.Price())
        // The old price only while the product is on sale.
        .add(QStringLiteral("@OldPrice"), prd.OldPrice() > prd.Price() ? prd.OldPrice() : 0.0)
        .add(QStringLiteral("@UoM"), prd.SoldByWeightUoM());
    call.nonQuery();
}

void DAL_Products::DeleteProduct(int delId)
{
    DbCall(QStringLiteral("DRUFT.DeleteProduct")).add(QStringLiteral("@productId"), delId).nonQuery();
}

QByteArray DAL_Products::GetProductImage(int prdId)
{
    DbCall call(QStringLiteral("DRUFT.GetProductImage"));
    call.add(QStringLiteral("@productId"), prdId);
    const std::optional<SqlValue> picture = call.scalar();
    // No row and a database null both give the same null QByteArray, so callers test the array
    // rather than catch anything.
    if (!picture || picture->isNull())
        return {};
    return picture->toBytes();
}

void DAL_Products::SaveNewPic(int productId, const QByteArray& imgBytes)
{
    DbCall call(QStringLiteral("DRUFT.AddPicture"));
    call.add(QStringLiteral("@productId"), productId).add(QStringLiteral("@picbin"), imgBytes).nonQuery();
}

void DAL_Products::UpdateGTIN(int productId, const QString& gtin)
{
    DbCall call(QStringLiteral("DRUFT.UpdatePrdGTIN"));
    call.add(QStringLiteral("@ProductId"), productId).add(QStringLiteral("@GTIN"), gtin).nonQuery();
}

int DAL_Products::AddTierPrice(const TierPrice& tp, int productId)
{
    DbCall call(QStringLiteral("DRUFT.AddTierPrice"));
    // Tier prices go through decimalValue here and in UpdateTierPrice, while product prices are
    // sent as they are.
    call.add(QStringLiteral("@productId"), productId)
        .add(QStringLiteral("@qty"), tp.Qty())
        .add(QStringLiteral("@price"), decimalValue(tp.Price()));
    // By the same scalarInt rule that Save in DAL_Manufacturer relies on, a reply with no row
    // gives 0 here.
    return scalarInt(call.scalar());
}

void DAL_Products::UpdateTierPrice(const TierPrice& tp)
{
    DbCall call(QStringLiteral("DRUFT.UpdateTierPrice"));
    call.add(QStringLiteral("@tpId"), tp.Id())
        .add(QStringLiteral("@qty"), tp.Qty())
        .add(QStringLiteral("@price"), decimalValue(tp.Price()))
        .nonQuery();
}

void DAL_Products::DeleteTierPrice(int tpId)
{
    DbCall(QStringLiteral("DRUFT.DeleteTierPrice")).add(QStringLiteral("@tpId"), tpId).nonQuery();
}

}  // namespace ZOLT::Win10::Core::Helpers
