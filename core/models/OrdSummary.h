/*
 * Holds one order's totals for the order summary: its number, count of products sold, tax, sale,
 * payment, cash, card and change amounts, and which card kinds were used, each as a stored value
 * with getter and setter. Its member table exposes all 15 as writable, unflagged properties in
 * declaration order.
 */
#pragma once

#include "models/Decimal.h"
#include "models/Members.h"

#include <QString>

namespace ZOLT::Win10::Core::Models {

// One order of the order summary, built from its lines.
class OrdSummary
{
public:
    ZOLT_STORED(int, OrderId)
    ZOLT_STORED(QString, OrderNumber)
    ZOLT_STORED(int, ProductsSold)
    ZOLT_STORED(Decimal, TotalTax)
    ZOLT_STORED(Decimal, TotalSaleInclTax)
    ZOLT_STORED(Decimal, TotalPayment)
    ZOLT_STORED(Decimal, CashCollected)
    ZOLT_STORED(Decimal, ChargeOnCard)
    ZOLT_STORED(Decimal, Change)
    ZOLT_STORED(bool, Debit)
    ZOLT_STORED(bool, Visa)
    ZOLT_STORED(bool, MasterCard)
    ZOLT_STORED(bool, Amex)
    ZOLT_STORED(bool, Other)
    ZOLT_STORED(bool, Discover)

    static constexpr auto Members()
    {
        // Entry names come from the getter names and entry positions are the indices VisitMember
        // uses, so a stored member added above is seen by table walks only once it is listed here
        // too.
        return std::tuple{
            ZOLT_MEMBER(OrdSummary, OrderId),
            ZOLT_MEMBER(OrdSummary, OrderNumber),
            ZOLT_MEMBER(OrdSummary, ProductsSold),
            ZOLT_MEMBER(OrdSummary, TotalTax),
            ZOLT_MEMBER(OrdSummary, TotalSaleInclTax),
            ZOLT_MEMBER(OrdSummary, TotalPayment),
            ZOLT_MEMBER(OrdSummary, CashCollected),
            ZOLT_MEMBER(OrdSummary, ChargeOnCard),
            ZOLT_MEMBER(OrdSummary, Change),
            ZOLT_MEMBER(OrdSummary, Debit),
            ZOLT_MEMBER(OrdSummary, Visa),
            ZOLT_MEMBER(OrdSummary, MasterCard),
            ZOLT_MEMBER(OrdSummary, Amex),
            ZOLT_MEMBER(OrdSummary, Other),
            ZOLT_MEMBER(OrdSummary, Discover),
        };
    }
};

}  // namespace ZOLT::Win10::Core::Models
