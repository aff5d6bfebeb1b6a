/*
 * One product's line of the sales report, with counts as int, texts as QString and money as
 * Decimal. Members returns, at compile time, a tuple with one ZOLT_MEMBER entry for each stored
 * field, in declaration order.
 */
#pragma once

#include "models/Decimal.h"
#include "models/Members.h"

#include <QString>

namespace ZOLT::Win10::Core::Models {

// One product row of the sales report.
class SalesReport
{
public:
    ZOLT_STORED(int, OrderCount)
    ZOLT_STORED(int, ProductId)
    ZOLT_STORED(QString, ProductName)
    ZOLT_STORED(Decimal, CurrentUnitPrice)
    ZOLT_STORED(QString, SKU)
    ZOLT_STORED(QString, GTIN)
    ZOLT_STORED(int, UnitsSold)
    ZOLT_STORED(Decimal, AvgPrice)
    ZOLT_STORED(Decimal, AvgPriceInclTax)
    ZOLT_STORED(Decimal, Sales)
    ZOLT_STORED(Decimal, Tax)
    ZOLT_STORED(Decimal, TotalSales)

    static constexpr auto Members()
    {
        // A field declared above but left out of this tuple is not reached through Members.
        return std::tuple{
            ZOLT_MEMBER(SalesReport, OrderCount),
            ZOLT_MEMBER(SalesReport, ProductId),
            ZOLT_MEMBER(SalesReport, ProductName),
            ZOLT_MEMBER(SalesReport, CurrentUnitPrice),
            ZOLT_MEMBER(SalesReport, SKU),
            ZOLT_MEMBER(SalesReport, GTIN),
            ZOLT_MEMBER(SalesReport, UnitsSold),
            ZOLT_MEMBER(SalesReport, AvgPrice),
            ZOLT_MEMBER(SalesReport, AvgPriceInclTax),
            ZOLT_MEMBER(SalesReport, Sales),
            ZOLT_MEMBER(SalesReport, Tax),
            ZOLT_MEMBER(SalesReport, TotalSales),
        };
    }
};

}  // namespace ZOLT::Win10::Core::Models
