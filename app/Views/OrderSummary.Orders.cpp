/*
 * Turns the flat order lines of a report into per-order summaries, range totals and the sums of
 * one order's lines. BuildOrders comes first: BuildTotals takes its result together with the same
 * lines, so both arguments must come from one load. LinesOfOrder and SumOfLines then serve the
 * detail of one selected order. All four only read the lines and return new objects.
 */
#include "Views/OrderSummary.Orders.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace ZOLT::Win10::Views::Orders {

using Core::Models::OrdSumDetail;
using Core::Models::OrdSummary;

OrderList BuildOrders(const Lines& lines)
{
    OrderList orders;
    // Maps each key to its position in orders, so a line finds its order without a scan; the
    // positions stay valid because orders is only appended to until the sort at the end.
    QHash<OrderKey, qsizetype> indexOf;
    indexOf.reserve(lines.size());
    for (const auto& line : lines) {
        const OrderKey key{line->CustomOrderNumber(), line->OrderId()};
        auto found = indexOf.constFind(key);
        std::shared_ptr<OrdSummary> order;
        // The first line of a key gives the payment amounts; later lines only raise them with max.
        // Example: Cash of 20.00 on both lines of an order gives 20.00, not 40.00; lines with 0.00
        // and 20.00 also give 20.00.
        if (found == indexOf.cend()) {
            order = std::make_shared<OrdSummary>();
            order->SetOrderId(key.OrderId);
            order->SetOrderNumber(key.CustomOrderNumber);
            order->SetTotalPayment(line->PaymentTotal());
            order->SetCashCollected(line->Cash());
            order->SetChargeOnCard(line->OnCard());
            order->SetChange(line->Change());
            indexOf.insert(key, orders.size());
            orders.append(order);
        } else {
            order = orders[*found];
            order->SetTotalPayment(std::max(order->TotalPayment(), line->PaymentTotal()));
            order->SetCashCollected(std::max(order->CashCollected(), line->Cash()));
            order->SetChargeOnCard(std::max(order->ChargeOnCard(), line->OnCard()));
            order->SetChange(std::max(order->Change(), line->Change()));
        }
        // Each line counts as one item, so ProductsSold is the number of lines whatever their
        // Quantity.
        order->SetProductsSold(order->ProductsSold() + 1);
        order->SetTotalSaleInclTax(order->TotalSaleInclTax() + line->PriceInclTax());
        order->SetTotalTax(order->TotalTax() + line->TaxAmount());
        // The card flags accumulate with OR: once any line marks a card, the order keeps that
        // mark.
        order->SetDebit(order->Debit() || line->Debit());
        order->SetVisa(order->Visa() || line->Visa());
        order->SetMasterCard(order->MasterCard() || line->MasterCard());
        order->SetAmex(order->Amex() || line->Amex());
        order->SetOther(order->Other() || line->Other());
        order->SetDiscover(order->Discover() || line->Discover());
    }
    // The sort comes after the loop because indexOf holds positions in orders; sorting earlier
    // would send later lines of a key to the wrong order.
    std::stable_sort(orders.begin(), orders.end(),
                     [](const auto& a, const auto& b) { return a->OrderId() < b->OrderId(); });
    return orders;
}

std::shared_ptr<OrdSummary> BuildTotals(const Lines& lines, const OrderList& orders)
{
    auto totals = std::make_shared<OrdSummary>();
    Core::Models::Decimal payment, sale, cash, card, change, tax;
    // A set, so an order of several lines is counted once; two keys sharing an OrderId count as
    // one.
    QSet<int> ids;
    for (const auto& line : lines) {
        sale += line->PriceInclTax();
        tax += line->TaxAmount();
        ids.insert(line->OrderId());
    }
    // Summed over the lines, a two-line order's cash counted twice: the
    // drawer was said to hold twice what the shop took.
    for (const auto& order : orders) {
        payment += order->TotalPayment();
        cash += order->CashCollected();
        card += order->ChargeOnCard();
        change += order->Change();
    }
    totals->SetTotalPayment(payment);
    totals->SetTotalSaleInclTax(sale);
    totals->SetCashCollected(cash);
    totals->SetChargeOnCard(card);
    totals->SetChange(change);
    totals->SetTotalTax(tax);
    totals->SetProductsSold(int(ids.size()));
    return totals;
}

Lines LinesOfOrder(const Lines& lines, int orderId)
{
    Lines of;
    for (const auto& line : lines) {
        if (line->OrderId() == orderId)
            of.append(line);
    }
    return of;
}

std::shared_ptr<OrdSumDetail> SumOfLines(const Lines& lines)
{
    auto sum = std::make_shared<OrdSumDetail>();
    Core::Models::Decimal unitPrice, unitTax, price, tax, inclTax;
    // Plain sums over the given lines: UnitPrice and UnitTax are added as they stand, not weighted
    // by Quantity, so two lines at 2.50 give a UnitPrice sum of 5.00.
    for (const auto& line : lines) {
        unitPrice += line->UnitPrice();
        unitTax += line->UnitTax();
        price += line->Price();
        tax += line->TaxAmount();
        inclTax += line->PriceInclTax();
    }
    sum->SetUnitPrice(unitPrice);
    sum->SetUnitTax(unitTax);
    sum->SetPrice(price);
    sum->SetTaxAmount(tax);
    sum->SetPriceInclTax(inclTax);
    return sum;
}

}  // namespace ZOLT::Win10::Views::Orders
