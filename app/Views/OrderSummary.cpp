/*
 * Builds the order summary page: the order list with card-mark badges and the range totals above,
 * the selected order's lines and their sums below, and the date range with Reload and Export.
 * SetData fetches the lines for From() to To(), hands them to the Orders helpers to build the
 * orders and totals, and refills the order model. Selecting a row runs SelectOrder, which filters
 * the stored lines by that order's id and sums them. ShowTotals and ShowOrderTotals copy the
 * current totals into labels kept in the same order as the captions given to MakeTotals. The
 * constructor and Reload run SetData inside Guarded, so a failed query shows in the error bar
 * instead of escaping.
 */
#include "Views/OrderSummary.h"

#include "Views/OrderSummary.Orders.h"
#include "data-access/DAL_Reports.h"
#include "utilities/Converters.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace ZOLT::Win10::Views {

using Core::Helpers::DAL_Reports;
using Core::Models::OrdSumDetail;
using Core::Models::OrdSummary;
using Helpers::Visibility;

namespace {

// The Paid by column, the fourth of the order template: it gets the badge delegate and is the
// column the order list stretches.
constexpr int kMarksColumn = 3;

// One card mark: the badge text, its colour and the OrdSummary getter that says whether the order
// used that card. visibleMarks and the delegate both match on Name, so the names must stay
// distinct.
struct Mark
{
    const char* Name;
    QColor Colour;
    bool (OrdSummary::*Flag)() const;
};

// The card marks of the order template, in its order.
const Mark kMarks[] = {
    {"Debit", QColor(0x2e, 0x7d, 0x32), &OrdSummary::Debit},   {"Visa", QColor(0x1a, 0x23, 0x7e), &OrdSummary::Visa},
    {"MC", QColor(0xe6, 0x5c, 0x00), &OrdSummary::MasterCard}, {"Amex", QColor(0x01, 0x6f, 0xd0), &OrdSummary::Amex},
    {"Disc", QColor(0xef, 0x6c, 0x00), &OrdSummary::Discover}, {"Other", QColor(0x61, 0x61, 0x61), &OrdSummary::Other},
};

// The marks an order shows: each flag through the "BoolToVisibile" converter.
QStringList visibleMarks(const OrdSummary& order)
{
    // Looked up once, on the first call; every later order reuses the same converter.
    static const Helpers::IValueConverter* toVisibility = Helpers::FindConverter(QStringLiteral("BoolToVisibile"));
    QStringList shown;
    // Each flag goes through the converter, so the converter decides what counts as Visible. The
    // names come out in kMarks order: an order flagged Visa and Amex gives Visa, Amex.
    for (const Mark& m : kMarks) {
        if (toVisibility->Convert((order.*m.Flag)(), QMetaType(), QVariant(), QString()).value<Visibility>()
            == Visibility::Visible)
            shown << QLatin1String(m.Name);
    }
    return shown;
}

// Paints an order's card marks as small coloured badges.
class MarksDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The cell's data is the list of mark names that visibleMarks returned through the Paid by
    // column's getter.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The standard item is drawn first with its text cleared, so selection and alternating row
        // backgrounds still show under the badges and the names are not also drawn as plain text.
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        plain.text.clear();
        plain.widget->style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QFont f = option.font;
        // The badges use three quarters of the list font, in bold; h is the text height plus 4,
        // and y centres the badge row in the cell.
        f.setPointSizeF(f.pointSizeF() * 0.75);
        f.setBold(true);
        painter->setFont(f);
        const QFontMetrics fm(f);
        int x = option.rect.left() + 4;
        const int h = fm.height() + 4;
        const int y = option.rect.center().y() - h / 2;
        for (const QString& name : index.data().toStringList()) {
            // A name missing from kMarks still gets a badge, in grey.
            const Mark* mark = std::find_if(std::begin(kMarks), std::end(kMarks),
                                            [&](const Mark& m) { return name == QLatin1String(m.Name); });
            // Each badge is its text width plus 10 pixels wide, and the next badge starts 4 pixels
            // after it.
            const int w = fm.horizontalAdvance(name) + 10;
            const QRect badge(x, y, w, h);
            painter->setPen(Qt::NoPen);
            painter->setBrush(mark != std::end(kMarks) ? mark->Colour : Qt::gray);
            painter->drawRoundedRect(badge, 4, 4);
            painter->setPen(Qt::white);
            painter->drawText(badge, Qt::AlignCenter, name);
            x += w + 4;
        }
        painter->restore();
    }
};

}  // namespace

OrderSummary::OrderSummary(QWidget* parent) : ReportPage(tr("Order summary"), parent)
{
    // The selected order's lines and their sums.
    m_details = new LineModel(
        {
            {tr("Number"), [](const OrdSumDetail& l) { return l.CustomOrderNumber(); }},
            {tr("Product"), [](const OrdSumDetail& l) { return l.ProductName(); }},
            {tr("Qty"), [](const OrdSumDetail& l) { return QString::number(l.Quantity()); }, true},
            {tr("Unit\nprice"), [](const OrdSumDetail& l) { return Price42(l.UnitPrice()); }, true},
            {tr("Price"), [](const OrdSumDetail& l) { return Price42(l.Price()); }, true},
            {tr("Tax"), [](const OrdSumDetail& l) { return Price42(l.TaxAmount()); }, true},
            {tr("Incl.\ntax"), [](const OrdSumDetail& l) { return Price42(l.PriceInclTax()); }, true},
        },
        this);
    // Column 1 (Product) stretches. The detail list is only read, so it takes no selection.
    grdOrderDetails = MakeList(m_details, QStringLiteral("grdOrderDetails"), 1);
    grdOrderDetails->setSelectionMode(QAbstractItemView::NoSelection);

    // MakeTotals stores each label it creates through these pointers. m_orderTotalLabels keeps
    // them in caption order, which ShowOrderTotals reads by position.
    QLabel *unitPrice, *unitTax, *price, *tax, *inclTax;
    grdOrderTotals = MakeTotals(QStringLiteral("grdOrderTotals"),
                                {{tr("Unit prices"), &unitPrice},
                                 {tr("Unit tax"), &unitTax},
                                 {tr("Price"), &price},
                                 {tr("Tax"), &tax},
                                 {tr("Incl. tax"), &inclTax}});
    m_orderTotalLabels = {unitPrice, unitTax, price, tax, inclTax};

    // The order template: these elements in this order. The Other flag has
    // its mark; it is not shown a second time as an amount.
    m_orders = new OrderModel(
        {
            {tr("Order"), [](const OrdSummary& o) { return QString::number(o.OrderId()); }},
            {tr("Number"), [](const OrdSummary& o) { return o.OrderNumber(); }},
            {tr("Items"), [](const OrdSummary& o) { return QString::number(o.ProductsSold()); }, true},
            {tr("Paid by"), [](const OrdSummary& o) { return visibleMarks(o); }},
            {tr("On\ncard"), [](const OrdSummary& o) { return Price42(o.ChargeOnCard()); }, true},
            {tr("Change"), [](const OrdSummary& o) { return Price42(o.Change()); }, true},
            {tr("Cash"), [](const OrdSummary& o) { return Price42(o.CashCollected()); }, true},
            {tr("Sale"), [](const OrdSummary& o) { return Price42(o.TotalSaleInclTax()); }, true},
            {tr("Tax"), [](const OrdSummary& o) { return Price42(o.TotalTax()); }, true},
            {tr("Total"), [](const OrdSummary& o) { return Price42(o.TotalSaleInclTax()); }, true},
        },
        this);
    // The marks column takes the width left over once the figure columns have been fitted to their
    // texts.
    grdData = MakeList(m_orders, QStringLiteral("grdData"), kMarksColumn);
    grdData->setItemDelegateForColumn(kMarksColumn, new MarksDelegate(grdData));
    // The selection model is the one created when MakeList set the model, so this connection holds
    // only while that model is not replaced.
    connect(grdData->selectionModel(), &QItemSelectionModel::selectionChanged, this, &OrderSummary::SelectOrder);

    QLabel *payments, *sales, *cash, *card, *change, *taxes, *orders;
    grdTotals = MakeTotals(QStringLiteral("grdTotals"),
                           {{tr("Orders"), &orders},
                            {tr("Payments"), &payments},
                            {tr("Sales incl. tax"), &sales},
                            {tr("Tax"), &taxes},
                            {tr("Cash"), &cash},
                            {tr("On card"), &card},
                            {tr("Change"), &change}});
    // The list is in caption order, with Orders first. ShowTotals indexes by that position, so
    // this list and the captions must change together.
    m_totalLabels = {orders, payments, sales, taxes, cash, card, change};

    // The orders with the range's totals, then the selected order's lines
    // with their sums, each list the page's full width: side by side, a till's
    // screen left either list too narrow for its columns. Created in the
    // screen's element order.
    Body()->addWidget(grdData, 3);
    Body()->addWidget(grdTotals);
    Body()->addWidget(grdOrderDetails, 2);
    Body()->addWidget(grdOrderTotals);

    // Creates dtStart, dtEnd, btnReload and btnExport. The connects below and the SetData at the
    // end (through From and To) need them, so this call comes first.
    AddRangeAndButtons();
    connect(btnReload, &QPushButton::clicked, this, &OrderSummary::GetData_Click);
    connect(btnExport, &QPushButton::clicked, this, &OrderSummary::Export_Click);

    // Starts with empty totals, so the labels have text before any data arrives and keep it if the
    // first SetData throws.
    m_totals = std::make_shared<OrdSummary>();
    m_orderTotals = std::make_shared<OrdSumDetail>();
    ShowTotals();
    ShowOrderTotals();
    // Any exception from the first load is caught by Guarded and shown in the error bar; the page
    // is still built.
    Guarded([this] { SetData(); });
}

void OrderSummary::GetData_Click()
{
    Guarded([this] { SetData(); });
}

void OrderSummary::Export_Click()
{
    // The lines as the procedure gives them, not the grouped orders.
    ExportTable(&DAL_Reports::GetOrderSummary, QStringLiteral("OrderSummary"));
}

void OrderSummary::SetData()
{
    m_orders->SetRows({});
    ordSumDetails = DAL_Reports::GetOrderSummaryData(From(), To());
    // The orders are built before the totals because BuildTotals sums each order's own payment
    // amounts.
    Orders::OrderList orders = Orders::BuildOrders(ordSumDetails);
    m_totals = Orders::BuildTotals(ordSumDetails, orders);
    m_orders->SetRows(std::move(orders));
    // Only the range totals are shown again; ShowOrderTotals is not called, so the detail sums
    // stay as they were.
    ShowTotals();
}

void OrderSummary::SelectOrder()
{
    // MakeList sets SingleSelection with SelectRows, so at most one row is selected; the first one
    // is taken.
    const QModelIndexList selected = grdData->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    // A null order leaves the details unchanged.
    const auto order = m_orders->At(selected.first().row());
    if (!order)
        return;
    // The lines are taken from ordSumDetails, the last load, without a new query.
    Orders::Lines lines = Orders::LinesOfOrder(ordSumDetails, order->OrderId());
    m_orderTotals = Orders::SumOfLines(lines);
    m_details->SetRows(std::move(lines));
    ShowOrderTotals();
}

void OrderSummary::ShowTotals()
{
    const OrdSummary& t = *m_totals;
    // Index 0 is the Orders label: ProductsSold here is the count of distinct order ids that
    // BuildTotals set.
    m_totalLabels[0]->setText(QString::number(t.ProductsSold()));
    m_totalLabels[1]->setText(Price42(t.TotalPayment()));
    m_totalLabels[2]->setText(Price42(t.TotalSaleInclTax()));
    m_totalLabels[3]->setText(Price42(t.TotalTax()));
    m_totalLabels[4]->setText(Price42(t.CashCollected()));
    m_totalLabels[5]->setText(Price42(t.ChargeOnCard()));
    m_totalLabels[6]->setText(Price42(t.Change()));
}

void OrderSummary::ShowOrderTotals()
{
    const OrdSumDetail& t = *m_orderTotals;
    m_orderTotalLabels[0]->setText(Price42(t.UnitPrice()));
    m_orderTotalLabels[1]->setText(Price42(t.UnitTax()));
    m_orderTotalLabels[2]->setText(Price42(t.Price()));
    m_orderTotalLabels[3]->setText(Price42(t.TaxAmount()));
    m_orderTotalLabels[4]->setText(Price42(t.PriceInclTax()));
}

}  // namespace ZOLT::Win10::Views
