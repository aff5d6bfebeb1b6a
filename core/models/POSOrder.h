#pragma once

#include "models/Members.h"
#include "models/POSOrderItems.h"
#include "models/POSPayment.h"

#include <QDateTime>

namespace ZOLT::Win10::Core::Models {

// A completed sale as it is submitted to the back end.
class POSOrder
{
public:
    ZOLT_STORED(int, CustomerId)
    // The order amount and its tax.
    ZOLT_STORED(double, OrderSubTotal)
    ZOLT_STORED(double, TaxAmount)
    // When the order was completed (local time).
    ZOLT_STORED(QDateTime, OrderDate)
    // The tax multiplier: 1 + the tax fraction.
    ZOLT_STORED(double, TaxRate)
    ZOLT_STORED(std::shared_ptr<POSPayment>, Payment)
    ZOLT_STORED(RecordListPtr<POSOrderItems>, OrderItems)

    // Made once when the order is built and kept with it (offline, in its
    // file's name): the web route sends it as "Idempotency-Key", so a second
    // arrival of the same order is known as such. Not part of the JSON form.
    ZOLT_STORED(QString, IdempotencyKey)

    static constexpr auto Members()
    {
        return std::tuple{
            ZOLT_MEMBER(POSOrder, CustomerId), ZOLT_MEMBER(POSOrder, OrderSubTotal), ZOLT_MEMBER(POSOrder, TaxAmount),
            ZOLT_MEMBER(POSOrder, OrderDate),  ZOLT_MEMBER(POSOrder, TaxRate),       ZOLT_MEMBER(POSOrder, Payment),
            ZOLT_MEMBER(POSOrder, OrderItems),
        };
    }
};

}  // namespace ZOLT::Win10::Core::Models
