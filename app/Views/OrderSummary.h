#pragma once
// The order summary: the orders of a range of dates with how they were paid,
// the lines of the order the user selects with their sums, and the exact
// totals of the range. The database gives one row per order line; the
// screen groups them into orders (OrderSummary.Orders.h). The lines come
// straight from the database (DAL_Reports), whatever route the till sells by.

#include "Views/ReportPage.h"
#include "models/OrdSumDetail.h"
#include "models/OrdSummary.h"

class QLabel;
class QTableView;

namespace ZOLT::Win10::Views {

class OrderSummary : public ReportPage
{
    Q_OBJECT
public:
    using OrderModel = RecordTableModel<Core::Models::OrdSummary>;
    using LineModel = RecordTableModel<Core::Models::OrdSumDetail>;

    Q_INVOKABLE explicit OrderSummary(QWidget* parent = nullptr);

    // The order lines of the range as the last SetData loaded them.
    Core::Models::RecordList<Core::Models::OrdSumDetail> ordSumDetails;

    QTableView* grdOrderDetails;
    QWidget* grdOrderTotals;
    QTableView* grdData;
    QWidget* grdTotals;

    OrderModel* Orders() const { return m_orders; }
    LineModel* OrderLines() const { return m_details; }
    // The data contexts of grdTotals and grdOrderTotals.
    std::shared_ptr<Core::Models::OrdSummary> Totals() const { return m_totals; }
    std::shared_ptr<Core::Models::OrdSumDetail> OrderTotals() const { return m_orderTotals; }

    void GetData_Click();
    void Export_Click();
    // Clears the order list, then loads the lines of the range and builds the
    // orders and totals; a failed query throws after the list was cleared,
    // keeping the earlier lines and totals.
    void SetData();
    // Shows the lines of the selected order and their sums; with nothing
    // selected the detail area keeps what it shows.
    void SelectOrder();

private:
    void ShowTotals();
    void ShowOrderTotals();

    OrderModel* m_orders;
    LineModel* m_details;
    std::shared_ptr<Core::Models::OrdSummary> m_totals;
    std::shared_ptr<Core::Models::OrdSumDetail> m_orderTotals;
    QList<QLabel*> m_totalLabels;
    QList<QLabel*> m_orderTotalLabels;
};

}  // namespace ZOLT::Win10::Views
