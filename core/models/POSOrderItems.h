#pragma once

#include "models/Members.h"

namespace ZOLT::Win10::Core::Models {

// One line of a submitted order.
class POSOrderItems
{
public:
    // The product id.
    ZOLT_STORED(int, Id)
    ZOLT_STORED(int, Qty)
    // The unit price.
    ZOLT_STORED(double, Price)

    static constexpr auto Members()
    {
        return std::tuple{
            ZOLT_MEMBER(POSOrderItems, Id),
            ZOLT_MEMBER(POSOrderItems, Qty),
            ZOLT_MEMBER(POSOrderItems, Price),
        };
    }
};

}  // namespace ZOLT::Win10::Core::Models
