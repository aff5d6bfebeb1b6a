#pragma once

#include "models/BaseModel.h"
#include "models/Decimal.h"
#include "models/Members.h"
#include "models/ObservableList.h"
#include "models/TierPrice.h"
#include "models/ZOLT_Product.h"

#include <QByteArray>
#include <QString>

namespace ZOLT::Win10::Core::Models {

// One line of the current sale. Its Total applies the tier-price rule and, as
// it is read, brings TierPriceApplied and TaxAmount up to date.
class CartItem : public BaseModel
{
public:
    // The catalogue product of the line.
    ZOLT_STORED(std::shared_ptr<ZOLT_Product>, PrdView)
    ZOLT_STORED(int, ProductId)

    QString Name() const { return m_Name; }
    void SetName(const QString& value);
    int Qty() const { return m_Qty; }
    void SetQty(int value);
    // The unit price without tax.
    double Price() const { return m_Price; }
    void SetPrice(double value);

    ZOLT_STORED(QByteArray, Image)
    // The tax multiplier: 1 + the tax fraction when taxable, else 1.0. Kept in
    // agreement with IsTaxable by whoever makes the line.
    ZOLT_STORED(double, TaxRate)

    bool IsTaxable() const { return m_IsTaxable; }
    void SetIsTaxable(bool value);

    // The weight of a line sold by weight.
    ZOLT_STORED(Decimal, Weight)

    bool HasTierPrices() const { return m_TierPrices && !m_TierPrices->isEmpty(); }

    // Both written by Total() each time it is read.
    double TaxAmount() const { return m_TaxAmount; }
    void SetTaxAmount(double value) { m_TaxAmount = value; }
    double TierPriceApplied() const { return m_TierPriceApplied; }
    void SetTierPriceApplied(double value) { m_TierPriceApplied = value; }

    // The line total including tax, by the cart pricing rule; unrounded.
    double Total() const;

    // Usually the very list of the line's product, so tier edits reach it.
    ZOLT_STORED(ObservableListPtr<TierPrice>, TierPrices)

    static constexpr auto Members()
    {
        return std::tuple{
            ZOLT_MEMBER(CartItem, PrdView),      ZOLT_MEMBER(CartItem, ProductId),
            ZOLT_MEMBER(CartItem, Name),         ZOLT_MEMBER(CartItem, Qty),
            ZOLT_MEMBER(CartItem, Price),        ZOLT_MEMBER(CartItem, Image),
            ZOLT_MEMBER(CartItem, TaxRate),      ZOLT_MEMBER(CartItem, IsTaxable),
            ZOLT_MEMBER(CartItem, Weight),       ReadOnly("HasTierPrices", &CartItem::HasTierPrices),
            ZOLT_MEMBER(CartItem, TaxAmount),    ZOLT_MEMBER(CartItem, TierPriceApplied),
            ReadOnly("Total", &CartItem::Total), ZOLT_MEMBER(CartItem, TierPrices),
        };
    }

private:
    // "Total" first: a subscriber refreshing in this order reads Total and
    // then sees the fresh TierPriceApplied and TaxAmount.
    void NotifyChanges();

    QString m_Name;
    int m_Qty = 0;
    double m_Price = 0.0;
    bool m_IsTaxable = false;
    mutable double m_TaxAmount = 0.0;
    mutable double m_TierPriceApplied = 0.0;
};

}  // namespace ZOLT::Win10::Core::Models
