#pragma once

#include "models/Decimal.h"
#include "models/Members.h"

#include <QString>

namespace ZOLT::Win10::Core::Models {

// One line of a receipt.
class POSPrintItem
{
public:
    // The product id.
    ZOLT_STORED(int, ItemId)
    ZOLT_STORED(bool, Taxable)
    ZOLT_STORED(QString, ItemDesc)
    ZOLT_STORED(int, Qty)
    // The unit price.
    ZOLT_STORED(Decimal, Price)

    // Qty × Price, exact.
    Decimal ExtendedPrice() const { return Decimal(Qty()) * Price(); }

    static constexpr auto Members()
    {
        return std::tuple{
            ZOLT_MEMBER(POSPrintItem, ItemId),   ZOLT_MEMBER(POSPrintItem, Taxable),
            ZOLT_MEMBER(POSPrintItem, ItemDesc), ZOLT_MEMBER(POSPrintItem, Qty),
            ZOLT_MEMBER(POSPrintItem, Price),    ReadOnly("ExtendedPrice", &POSPrintItem::ExtendedPrice, NotInJson),
        };
    }
};

}  // namespace ZOLT::Win10::Core::Models
