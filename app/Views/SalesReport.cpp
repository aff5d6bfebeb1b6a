/*
 * Builds the sales report screen: an eleven-column product list, a row of three totals, then the
 * shared range pickers and buttons. Reload and the first load run SetData under Guarded, so a
 * failed query becomes the page's message and does not end the till. Export hands
 * DAL_Reports::GetSalesReport to the shared export flow, which fetches its own table for the same
 * range.
 */
#include "Views/SalesReport.h"

#include "data-access/DAL_Reports.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace ZOLT::Win10::Views {

using Core::Helpers::DAL_Reports;
using Core::Models::Decimal;
using Line = Core::Models::SalesReport;
using Core::Models::SalesReportTotal;

SalesReport::SalesReport(QWidget* parent) : ReportPage(tr("Sales report"), parent)
{
    // The line template: these elements in this order. A caption longer than
    // the amounts under it takes two lines.
    m_lines = new LineModel(
        {
            {tr("Id"), [](const Line& l) { return QString::number(l.ProductId()); }},
            {tr("Name"), [](const Line& l) { return l.ProductName(); }},
            {tr("Orders"), [](const Line& l) { return QString::number(l.OrderCount()); }, true},
            {tr("Units"), [](const Line& l) { return QString::number(l.UnitsSold()); }, true},
            {tr("SKU"), [](const Line& l) { return l.SKU(); }},
            {tr("Price\nnow"), [](const Line& l) { return Price42(l.CurrentUnitPrice()); }, true},
            {tr("Total\nsales"), [](const Line& l) { return Price42(l.TotalSales()); }, true},
            {tr("Tax"), [](const Line& l) { return Price42(l.Tax()); }, true},
            {tr("Sales"), [](const Line& l) { return Price42(l.Sales()); }, true},
            {tr("Avg.\nincl. tax"), [](const Line& l) { return Price42(l.AvgPriceInclTax()); }, true},
            {tr("Avg.\nprice"), [](const Line& l) { return Price42(l.AvgPrice()); }, true},
        },
        this);
    // Column 1, the product name, takes the width the other columns leave.
    grdData = MakeList(m_lines, QStringLiteral("grdData"), 1);
    Body()->addWidget(grdData, 1);

    // MakeTotals sets m_total, m_tax and m_totalSales through these pointers, so ShowTotals can
    // only run after it.
    grdTotals = MakeTotals(QStringLiteral("grdTotals"),
                           {{tr("Sales"), &m_total}, {tr("Tax"), &m_tax}, {tr("Total sales"), &m_totalSales}});
    Body()->addWidget(grdTotals);

    // Creates btnReload, btnExport and the pickers; the connections and the first SetData, which
    // reads From() and To(), need them to exist.
    AddRangeAndButtons();
    connect(btnReload, &QPushButton::clicked, this, &SalesReport::GetData_Click);
    connect(btnExport, &QPushButton::clicked, this, &SalesReport::Export_Click);

    // An empty totals object keeps Totals() and ShowTotals from reading a null pointer if the
    // first load fails.
    m_totals = std::make_shared<SalesReportTotal>();
    ShowTotals();
    Guarded([this] { SetData(); });
}

void SalesReport::GetData_Click()
{
    Guarded([this] { SetData(); });
}

void SalesReport::Export_Click()
{
    ExportTable(&DAL_Reports::GetSalesReport, QStringLiteral("SalesReport"));
}

void SalesReport::SetData()
{
    // If the query throws, nothing below runs: the rows and totals stay as they were.
    auto lines = DAL_Reports::GetSalesReportData(From(), To());
    auto totals = std::make_shared<SalesReportTotal>();
    Decimal total, tax, totalSales;
    // The total shown under "Sales" is the sum of each line's Sales, not of its TotalSales.
    for (const auto& line : lines) {
        total += line->Sales();
        tax += line->Tax();
        totalSales += line->TotalSales();
    }
    totals->SetTotal(total);
    totals->SetTax(tax);
    totals->SetTotalSales(totalSales);
    m_lines->SetRows(std::move(lines));
    // A fresh totals object replaces the old one rather than changing it, so a pointer taken from
    // Totals() earlier keeps the previous range's figures.
    m_totals = totals;
    ShowTotals();
}

void SalesReport::ShowTotals()
{
    m_total->setText(Price42(m_totals->Total()));
    m_tax->setText(Price42(m_totals->Tax()));
    m_totalSales->setText(Price42(m_totals->TotalSales()));
}

}  // namespace ZOLT::Win10::Views
