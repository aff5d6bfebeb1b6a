#pragma once

#include "models/BaseModel.h"
#include "models/Members.h"
#include "models/ObservableList.h"
#include "models/TierPrice.h"

#include <QByteArray>
#include <QString>

namespace ZOLT::Win10::Core::Models {

// A catalogue product.
class ZOLT_Product : public BaseModel
{
public:
    ZOLT_Product();

    ZOLT_STORED(int, ProductId)
    QString Name() const { return m_Name; }
    void SetName(const QString& value);
    ZOLT_NOTIFIED(bool, Active)
    ZOLT_NOTIFIED(QString, Sku)
    // The bar code.
    QString Gtin() const { return m_Gtin; }
    void SetGtin(const QString& value);
    QString ShortDescription() const { return m_ShortDescription; }
    void SetShortDescription(const QString& value);
    ZOLT_NOTIFIED(int, StockQuantity)
    ZOLT_NOTIFIED(int, MinStockQty)
    ZOLT_NOTIFIED(bool, MarkAsnew)
    // A stored flag of its own, never derived from TierPrices.
    ZOLT_NOTIFIED(bool, HasTierPrices)

    // The unit price without tax.
    double Price() const { return m_Price; }
    void SetPrice(double value);
    double OldPrice() const { return m_OldPrice; }
    void SetOldPrice(double value);

    // The unit of weight of a product sold by weight.
    QString SoldByWeightUoM() const { return m_SoldByWeightUoM; }
    void SetSoldByWeightUoM(const QString& value);

    // OldPrice strictly above Price (false when either is NaN).
    bool Discounted() const { return m_OldPrice > m_Price; }

    ZOLT_NOTIFIED(bool, IsTaxable)
    ZOLT_NOTIFIED(ObservableListPtr<TierPrice>, TierPrices)
    // The picture; null when there is none.
    ZOLT_STORED(QByteArray, ImageBinary)

    // Announces a change that the setters do not (a new picture, say).
    void NotifyChange(const QString& propertyName);

    // What the sale screen searches (Name, ShortDescription, Gtin) changed in
    // a product of its catalogue; an empty name means anything may have. One
    // subscription follows the whole catalogue: the search marks the products
    // it indexed, and only those announce. Raised on the changing thread.
    using SearchedTextEvent = Event<ZOLT_Product, ZOLT_Product*, const QString&>;
    static SearchedTextEvent& SearchedTextChanged();
    void SetIndexed(bool indexed) { m_indexed = indexed; }

    static constexpr auto Members()
    {
        return std::tuple{
            ZOLT_MEMBER(ZOLT_Product, ProductId),
            ZOLT_MEMBER(ZOLT_Product, Name),
            ZOLT_MEMBER(ZOLT_Product, Active),
            ZOLT_MEMBER(ZOLT_Product, Sku),
            ZOLT_MEMBER(ZOLT_Product, Gtin),
            ZOLT_MEMBER(ZOLT_Product, ShortDescription),
            ZOLT_MEMBER(ZOLT_Product, StockQuantity),
            ZOLT_MEMBER(ZOLT_Product, MinStockQty),
            ZOLT_MEMBER(ZOLT_Product, MarkAsnew),
            ZOLT_MEMBER(ZOLT_Product, HasTierPrices),
            ZOLT_MEMBER(ZOLT_Product, Price),
            ZOLT_MEMBER(ZOLT_Product, OldPrice),
            ZOLT_MEMBER(ZOLT_Product, SoldByWeightUoM),
            ReadOnly("Discounted", &ZOLT_Product::Discounted),
            ZOLT_MEMBER(ZOLT_Product, IsTaxable),
            ZOLT_MEMBER(ZOLT_Product, TierPrices),
            ZOLT_MEMBER(ZOLT_Product, ImageBinary),
        };
    }

private:
    void SetSearchedText(QString& store, const QString& value, const QString& propertyName);

    QString m_Name;
    QString m_Gtin;
    QString m_ShortDescription;
    bool m_indexed = false;
    double m_Price = 0.0;
    double m_OldPrice = 0.0;
    QString m_SoldByWeightUoM;
};

}  // namespace ZOLT::Win10::Core::Models
