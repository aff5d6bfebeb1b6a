/*
 * Runs the two report procedures for a date range and returns either the first result set
 * untouched or records mapped from it. All four public methods go through firstResultSet, which
 * sends both dates as parameters. The Data variants map each row by kSalesColumns or
 * kSummaryColumns. Their helpers turn database nulls into zero, empty text, false or a minimum
 * date, so a sparse row still yields a full record.
 */
#include "data-access/DAL_Reports.h"

#include "data-access/DAL_Access.h"

#include <array>

namespace ZOLT::Win10::Core::Helpers {

using namespace Dal;
using Models::OrdSumDetail;
using Models::RecordList;
using Models::SalesReport;

namespace {

// The procedure's first result set; a procedure that returns none gives an empty table.
SqlTable firstResultSet(const char* procedure, const QDateTime& dtFrom, const QDateTime& dtTo)
{
    DbCall call{QLatin1String(procedure)};
    // The time of day goes as it is.
    call.add(QStringLiteral("@forDate"), dtFrom).add(QStringLiteral("@toDate"), dtTo);
    // Only the first set is read, and any further result sets the procedure returns are dropped.
    return firstTable(call.fill());
}

// Report columns read a database null as 0, empty text, false or the minimum date.
bool boolOrFalse(const SqlValue& v)
{
    // A null reads as false before toBool is tried, so a null flag never reaches the conversion.
    return !v.isNull() && v.toBool();
}

QDateTime dateOrMinimum(const SqlValue& v)
{
    // QDate(1, 1, 1) at midnight stands in for a null order date, and callers can compare against
    // it to spot a missing date.
    return v.isNull() ? QDateTime(QDate(1, 1, 1), QTime(0, 0)) : v.toDateTime();
}

// This order is the order in which GetSalesReportData indexes c, so c[0] is OrderCount and c[11]
// is Gtin. A new column means changing the array size, this list and the lambda together.
constexpr std::array<const char*, 12> kSalesColumns{
    "OrderCount",  "ProductId",        "UnitsSold", "AvgPrice", "AvgPriceInclTax", "Sales", "Tax", "TotalSales",
    "ProductName", "CurrentUnitPrice", "Sku",       "Gtin"};

// There are 26 names, read as c[0] to c[25]. The payment flags end with Other and then Discover,
// unlike the payment table that DAL_POS writes, and the lambda follows this list, not that table.
constexpr std::array<const char*, 26> kSummaryColumns{"OrderId",
                                                      "Id",
                                                      "ProductId",
                                                      "Quantity",
                                                      "UnitPrice",
                                                      "UnitTax",
                                                      "UnitPriceInclTax",
                                                      "Price",
                                                      "TaxAmount",
                                                      "PriceInclTax",
                                                      "ProductName",
                                                      "CurrentPrice",
                                                      "Sku",
                                                      "Gtin",
                                                      "CustomOrderNumber",
                                                      "Orderdate",
                                                      "PaymentTotal",
                                                      "Cash",
                                                      "OnCard",
                                                      "Change",
                                                      "Debit",
                                                      "Visa",
                                                      "MasterCard",
                                                      "Amex",
                                                      "Other",
                                                      "Discover"};

}  // namespace

SqlTable DAL_Reports::GetSalesReport(const QDateTime& dtFrom, const QDateTime& dtTo)
{
    // GetSalesReport and GetSalesReportData each run the procedure on their own, so calling both
    // queries the database twice.
    return firstResultSet("DRUFT.SalesReport", dtFrom, dtTo);
}

RecordList<SalesReport> DAL_Reports::GetSalesReportData(const QDateTime& dtFrom, const QDateTime& dtTo)
{
    const SqlTable t = firstResultSet("DRUFT.SalesReport", dtFrom, dtTo);
    // Counts and ids go through intOrZero, money through decimalOrZero, and names and codes
    // through textOf, so no null stops a row from mapping.
    return mapRows<SalesReport>(t, kSalesColumns, [](SalesReport& r, const QList<SqlValue>& row, const auto& c) {
        r.SetOrderCount(intOrZero(row[c[0]]));
        r.SetProductId(intOrZero(row[c[1]]));
        r.SetUnitsSold(intOrZero(row[c[2]]));
        r.SetAvgPrice(decimalOrZero(row[c[3]]));
        r.SetAvgPriceInclTax(decimalOrZero(row[c[4]]));
        r.SetSales(decimalOrZero(row[c[5]]));
        r.SetTax(decimalOrZero(row[c[6]]));
        r.SetTotalSales(decimalOrZero(row[c[7]]));
        r.SetProductName(textOf(row[c[8]]));
        r.SetCurrentUnitPrice(decimalOrZero(row[c[9]]));
        r.SetSKU(textOf(row[c[10]]));
        r.SetGTIN(textOf(row[c[11]]));
    });
}

SqlTable DAL_Reports::GetOrderSummary(const QDateTime& dtFrom, const QDateTime& dtTo)
{
    return firstResultSet("DRUFT.OrderSummary", dtFrom, dtTo);
}

RecordList<OrdSumDetail> DAL_Reports::GetOrderSummaryData(const QDateTime& dtFrom, const QDateTime& dtTo)
{
    const SqlTable t = firstResultSet("DRUFT.OrderSummary", dtFrom, dtTo);
    // Every field is filled, so a row whose payment columns are null still gives zero amounts and
    // false flags.
    return mapRows<OrdSumDetail>(t, kSummaryColumns, [](OrdSumDetail& r, const QList<SqlValue>& row, const auto& c) {
        r.SetOrderId(intOrZero(row[c[0]]));
        r.SetId(intOrZero(row[c[1]]));
        r.SetProductId(intOrZero(row[c[2]]));
        r.SetQuantity(intOrZero(row[c[3]]));
        r.SetUnitPrice(decimalOrZero(row[c[4]]));
        r.SetUnitTax(decimalOrZero(row[c[5]]));
        r.SetUnitPriceInclTax(decimalOrZero(row[c[6]]));
        r.SetPrice(decimalOrZero(row[c[7]]));
        r.SetTaxAmount(decimalOrZero(row[c[8]]));
        r.SetPriceInclTax(decimalOrZero(row[c[9]]));
        r.SetProductName(textOf(row[c[10]]));
        r.SetCurrentPrice(decimalOrZero(row[c[11]]));
        r.SetSku(textOf(row[c[12]]));
        r.SetGtin(textOf(row[c[13]]));
        r.SetCustomOrderNumber(textOf(row[c[14]]));
        // A null order date becomes the minimum date from dateOrMinimum, not an invalid QDateTime.
        r.SetOrderdate(dateOrMinimum(row[c[15]]));
        r.SetPaymentTotal(decimalOrZero(row[c[16]]));
        r.SetCash(decimalOrZero(row[c[17]]));
        r.SetOnCard(decimalOrZero(row[c[18]]));
        r.SetChange(decimalOrZero(row[c[19]]));
        r.SetDebit(boolOrFalse(row[c[20]]));
        r.SetVisa(boolOrFalse(row[c[21]]));
        r.SetMasterCard(boolOrFalse(row[c[22]]));
        r.SetAmex(boolOrFalse(row[c[23]]));
        r.SetOther(boolOrFalse(row[c[24]]));
        // Discover comes last because it is last in kSummaryColumns.
        r.SetDiscover(boolOrFalse(row[c[25]]));
    });
}

}  // namespace ZOLT::Win10::Core::Helpers
