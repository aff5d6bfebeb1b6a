#pragma once
// The two back-office reports for a date range: the sales report (one row per
// product sold) and the order summary (one row per order line with the order's
// payment), each as the procedure's table or as records.

#include "data-access/SqlClient/SqlTable.h"
#include "models/Members.h"
#include "models/OrdSumDetail.h"
#include "models/SalesReport.h"

#include <QDateTime>

namespace ZOLT::Win10::Core::Helpers {

class DAL_Reports
{
public:
    // The first result set as the procedure returns it: its columns, types and rows (for the export).
    static SqlTable GetSalesReport(const QDateTime& dtFrom, const QDateTime& dtTo);
    static Models::RecordList<Models::SalesReport> GetSalesReportData(const QDateTime& dtFrom, const QDateTime& dtTo);
    static SqlTable GetOrderSummary(const QDateTime& dtFrom, const QDateTime& dtTo);
    static Models::RecordList<Models::OrdSumDetail> GetOrderSummaryData(const QDateTime& dtFrom, const QDateTime& dtTo);
};

}  // namespace ZOLT::Win10::Core::Helpers
