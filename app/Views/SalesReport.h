#pragma once
// The sales report: for a range of dates, one line per product sold with its
// orders, units, prices, sales and tax, in the order the database gives them,
// and the exact totals of the range. The lines come straight from the
// database (DAL_Reports), whatever route the till sells by.

#include "Views/ReportPage.h"
#include "models/SalesReport.h"
#include "models/SalesReportTotal.h"

class QLabel;
class QTableView;

namespace ZOLT::Win10::Views {

class SalesReport : public ReportPage
{
    Q_OBJECT
public:
    using LineModel = RecordTableModel<Core::Models::SalesReport>;

    Q_INVOKABLE explicit SalesReport(QWidget* parent = nullptr);

    QTableView* grdData;
    QWidget* grdTotals;

    LineModel* Lines() const { return m_lines; }
    // The data context of grdTotals.
    std::shared_ptr<Core::Models::SalesReportTotal> Totals() const { return m_totals; }

    void GetData_Click();
    void Export_Click();
    // Loads the lines and totals of the range; a failed query throws and
    // leaves the list as it was.
    void SetData();

private:
    void ShowTotals();

    LineModel* m_lines;
    std::shared_ptr<Core::Models::SalesReportTotal> m_totals;
    QLabel* m_total;
    QLabel* m_tax;
    QLabel* m_totalSales;
};

}  // namespace ZOLT::Win10::Views
