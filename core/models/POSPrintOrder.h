#pragma once

#include "models/Decimal.h"
#include "models/Members.h"
#include "models/POSPrintItem.h"

#include <optional>

namespace ZOLT::Win10::Core::Models {

// A receipt request for the print service. The derived amounts compute on
// every read, in exact decimal arithmetic.
class POSPrintOrder
{
public:
    POSPrintOrder() : m_OrderItems(std::make_shared<RecordList<POSPrintItem>>()) {}

    ZOLT_STORED(RecordListPtr<POSPrintItem>, OrderItems)
    // The cash tendered; none when no cash is recorded.
    ZOLT_STORED(std::optional<Decimal>, CashReceived)
    // The receipt total including tax, and the tax in it.
    ZOLT_STORED(Decimal, Total)
    ZOLT_STORED(Decimal, Tax)

    // Total − Tax
    Decimal SubTotal() const { return Total() - Tax(); }
    // What the cash exceeds the total by; 0 when it does not.
    Decimal Change() const
    {
        const Decimal over = Cash() - Total();
        return over > 0 ? over : Decimal();
    }
    // The part of the total that cash does not cover.
    Decimal CreditDebit() const { return (Total() - Cash()) + Change(); }

    static constexpr auto Members()
    {
        return std::tuple{
            ZOLT_MEMBER(POSPrintOrder, OrderItems),
            ZOLT_MEMBER(POSPrintOrder, CashReceived),
            ZOLT_MEMBER(POSPrintOrder, Total),
            ZOLT_MEMBER(POSPrintOrder, Tax),
            ReadOnly("SubTotal", &POSPrintOrder::SubTotal, NotInJson),
            ReadOnly("Change", &POSPrintOrder::Change, NotInJson),
            ReadOnly("CreditDebit", &POSPrintOrder::CreditDebit, NotInJson),
        };
    }

private:
    Decimal Cash() const { return CashReceived().value_or(Decimal()); }
};

}  // namespace ZOLT::Win10::Core::Models
