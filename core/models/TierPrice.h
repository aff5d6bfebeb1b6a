#pragma once

#include "models/BaseModel.h"
#include "models/Members.h"

namespace ZOLT::Win10::Core::Models {

// A quantity break of a product: from Qty units on, the unit price is Price.
class TierPrice : public BaseModel
{
public:
    // The tax multiplier: 1 + the tax fraction when the product is taxable.
    double Tax = 1.0;

    ZOLT_STORED(int, Id)

    int Qty() const { return m_Qty; }
    void SetQty(int value);
    double Price() const { return m_Price; }
    void SetPrice(double value);

    // Round2(Qty × Price × Tax)
    double Total() const;
    // Round2(Tax × Price)
    double PriceWithTax() const;

    static constexpr auto Members()
    {
        return std::tuple{
            Field("Tax", &TierPrice::Tax),        ZOLT_MEMBER(TierPrice, Id),
            ZOLT_MEMBER(TierPrice, Qty),          ZOLT_MEMBER(TierPrice, Price),
            ReadOnly("Total", &TierPrice::Total), ReadOnly("PriceWithTax", &TierPrice::PriceWithTax),
        };
    }

private:
    void NotifyTotals();

    int m_Qty = 0;
    double m_Price = 0.0;
};

}  // namespace ZOLT::Win10::Core::Models
