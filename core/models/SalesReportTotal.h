/*
 * The totals line under the sales report, made of three Decimal amounts; Members lists each of
 * them in declaration order as a compile-time tuple.
 */
#pragma once

#include "models/Decimal.h"
#include "models/Members.h"

namespace ZOLT::Win10::Core::Models {

// The totals under the sales report.
class SalesReportTotal
{
public:
    ZOLT_STORED(Decimal, Total)
    ZOLT_STORED(Decimal, Tax)
    ZOLT_STORED(Decimal, TotalSales)

    static constexpr auto Members()
    {
        return std::tuple{
            ZOLT_MEMBER(SalesReportTotal, Total),
            ZOLT_MEMBER(SalesReportTotal, Tax),
            ZOLT_MEMBER(SalesReportTotal, TotalSales),
        };
    }
};

}  // namespace ZOLT::Win10::Core::Models
