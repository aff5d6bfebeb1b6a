#pragma once

#include "models/Members.h"

namespace ZOLT::Win10::Core::Models {

// How an order was paid.
class POSPayment
{
public:
    // The amount due, the cash received, the change given, the card amount.
    ZOLT_STORED(double, Total)
    ZOLT_STORED(double, Cash)
    ZOLT_STORED(double, Change)
    ZOLT_STORED(double, OnCard)
    // The card kind, or debit, or another kind.
    ZOLT_STORED(bool, Visa)
    ZOLT_STORED(bool, MasterCard)
    ZOLT_STORED(bool, Discover)
    ZOLT_STORED(bool, Amex)
    ZOLT_STORED(bool, Debit)
    ZOLT_STORED(bool, Other)

    static constexpr auto Members()
    {
        return std::tuple{
            ZOLT_MEMBER(POSPayment, Total),    ZOLT_MEMBER(POSPayment, Cash), ZOLT_MEMBER(POSPayment, Change),
            ZOLT_MEMBER(POSPayment, OnCard),   ZOLT_MEMBER(POSPayment, Visa), ZOLT_MEMBER(POSPayment, MasterCard),
            ZOLT_MEMBER(POSPayment, Discover), ZOLT_MEMBER(POSPayment, Amex), ZOLT_MEMBER(POSPayment, Debit),
            ZOLT_MEMBER(POSPayment, Other),
        };
    }
};

}  // namespace ZOLT::Win10::Core::Models
