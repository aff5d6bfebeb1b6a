#pragma once
// The order summary's arithmetic, without widgets: order lines grouped into
// orders, the totals of a range and the sums of one order's lines. Every sum
// and maximum is exact decimal arithmetic; nothing is rounded here.

#include "models/Members.h"
#include "models/OrdSumDetail.h"
#include "models/OrdSummary.h"

#include <QHashFunctions>
#include <QString>

namespace ZOLT::Win10::Views::Orders {

// An order as the lines name it: the same id with another number is
// another order.
struct OrderKey
{
    QString CustomOrderNumber;
    int OrderId = 0;
    bool operator==(const OrderKey&) const = default;
};

inline size_t qHash(const OrderKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.CustomOrderNumber, key.OrderId);
}

using Lines = Core::Models::RecordList<Core::Models::OrdSumDetail>;
using OrderList = Core::Models::RecordList<Core::Models::OrdSummary>;

// One order per OrderKey, in one pass over the lines: line count, sums of
// PriceInclTax and TaxAmount, the largest payment amounts (an order's payment
// may stand on every line or on one), a card mark when any line has it. The
// orders come by ascending OrderId; equal ids keep the order in which their
// keys first appear.
OrderList BuildOrders(const Lines& lines);

// The range's totals. An order's payment stands on each of its lines, so
// what was paid (payments, cash, on card, change) is counted once per order:
// the sum of the orders' own amounts (orders as BuildOrders made them from
// these lines). Sales and tax are sums over the lines; ProductsSold is the
// number of distinct OrderIds (orders, not lines).
std::shared_ptr<Core::Models::OrdSummary> BuildTotals(const Lines& lines, const OrderList& orders);

// The lines of an order by its id alone (every number), in list order.
Lines LinesOfOrder(const Lines& lines, int orderId);

// The sums of UnitPrice, UnitTax, Price, TaxAmount and PriceInclTax.
std::shared_ptr<Core::Models::OrdSumDetail> SumOfLines(const Lines& lines);

}  // namespace ZOLT::Win10::Views::Orders
