// The product editor's tier prices: the tier list with a row per tier, the
// new-tier form, and their handlers (add, update, delete, prices worked out
// from a price with tax or a total).

#include "Views/Controls/ProductDialog.h"

#include "App.h"
#include "Views/Controls/ProductDialog.Prices.h"
#include "models/Errors.h"
#include "platform/FingerScroll.h"
#include "platform/Messages.h"
#include "services/APIService.h"
#include "utilities/AppHelpers.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace ZOLT::Win10::Views::Controls {

using Core::Models::ObservableList;
using Core::Models::ZoltError;
using Core::Services::APIService;
using Platform::MessageKind;
using Platform::MessageOf;
using namespace ProductPrices;

namespace {

// The tier list, its header and the new-tier form share their columns:
// quantity, price, price with tax, total, buttons.
constexpr int kTierColumnWidths[] = {100, 120, 190, 190};

// Cells take the first columns in order, each at its fixed width, so the header, the rows and the
// form line up. The stretch on column 5 keeps spare width to the right of the buttons.
void placeInTierColumns(QGridLayout* grid, int row, const QList<QWidget*>& cells)
{
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    for (int i = 0; i < cells.size(); ++i) {
        cells[i]->setFixedWidth(kTierColumnWidths[i]);
        grid->addWidget(cells[i], row, i);
    }
    // column 4: the buttons
    grid->setColumnStretch(5, 1);
}

}  // namespace

// One row of the tier list: quantity, unit price, price with tax and total
// of one tier, with its update and delete buttons.
struct ProductDialog::TierRow
{
    // The tier shown, shared with the product's tier list.
    std::shared_ptr<TierPrice> tier;
    QWidget* widget = nullptr;
    QLabel* qty = nullptr;
    QLabel* price = nullptr;
    QLineEdit* priceWithTax = nullptr;
    QLineEdit* total = nullptr;
    // The row's subscription to the tier's PropertyChanged. The destructor resets it first, so no
    // refresh reaches a row that is being destroyed.
    Core::Models::Subscription subscription;

    // Rewrites all four texts from the tier whenever any of its properties changes, which
    // overwrites anything typed in the two boxes.
    void refresh()
    {
        qty->setText(QLocale().toString(tier->Qty()));
        price->setText(NumberText(tier->Price()));
        priceWithTax->setText(NumberText(tier->PriceWithTax()));
        total->setText(NumberText(tier->Total()));
    }

    ~TierRow()
    {
        subscription.reset();
        // Deleting the widget also takes it out of the rows layout.
        delete widget;
    }
};

QWidget* ProductDialog::BuildTierPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 16, 12, 12);
    layout->setSpacing(10);

    // The same title row is used for the list header and for the form, so both share the column
    // widths.
    auto header = [](QGridLayout* grid, int row) {
        QList<QWidget*> titles;
        for (const QString& title : {tr("Qty"), tr("Price"), tr("Price with tax"), tr("Total")})
            titles.append(fieldLabel(title));
        placeInTierColumns(grid, row, titles);
    };

    auto* headerGrid = new QGridLayout;
    header(headerGrid, 0);
    layout->addLayout(headerGrid);

    lstTierPrices = new QWidget;
    lstTierPrices->setObjectName(QStringLiteral("lstTierPrices"));
    lstTierPrices->setStyleSheet(QStringLiteral("QWidget#lstTierPrices { background: transparent; }"));
    m_tierRowsLayout = new QVBoxLayout(lstTierPrices);
    m_tierRowsLayout->setContentsMargins(0, 0, 0, 0);
    m_tierRowsLayout->setSpacing(6);
    // The trailing stretch keeps the rows at the top. Rows are inserted at their index, which is
    // always before the stretch.
    m_tierRowsLayout->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidget(lstTierPrices);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    Platform::FollowFinger(scroll);
    layout->addWidget(scroll, 1);

    auto* formTitle = new QLabel(tr("New tier"));
    QFont bold = formTitle->font();
    bold.setBold(true);
    formTitle->setFont(bold);
    layout->addWidget(formTitle);

    auto* form = new QGridLayout;
    header(form, 0);
    textNewTierQty = box(QStringLiteral("textNewTierQty"), true);
    txtNewTierPrice = box(QStringLiteral("txtNewTierPrice"), true);
    txtNewTierPriceTax = box(QStringLiteral("txtNewTierPriceTax"), true);
    txtNewTierTotal = box(QStringLiteral("txtNewTierTotal"), true);
    auto* add = smallButton(tr("Add tier"), QStringLiteral("btnAddTier"));
    connect(add, &QPushButton::clicked, this, [this] { BtnSaveNewTierPrice(); });
    placeInTierColumns(form, 1, {textNewTierQty, txtNewTierPrice, txtNewTierPriceTax, txtNewTierTotal});
    form->addWidget(add, 1, 4, Qt::AlignLeft);
    layout->addLayout(form);

    // Quantity and price are bound two-way to the form's tier; the write-back
    // and the total's recalculation both run when the box is left.
    OnLostFocus(textNewTierQty, [this] {
        bool ok = false;
        const int qty = QLocale().toInt(textNewTierQty->text().trimmed(), &ok);
        if (ok)
            NewTier->SetQty(qty);
        else
            RefreshNewTierField(QStringLiteral("Qty"));
        RecalcNewTierTotal();
    });
    // A price that does not read or is not finite puts NewTier's price back into the box.
    OnLostFocus(txtNewTierPrice, [this] {
        bool ok = false;
        const double price = ReadPrice(txtNewTierPrice->text(), &ok);
        if (ok)
            NewTier->SetPrice(price);
        else
            RefreshNewTierField(QStringLiteral("Price"));
        RecalcNewTierTotal();
    });
    OnLostFocus(txtNewTierPriceTax, [this] { RecalcNewTierTax(); });
    OnLostFocus(txtNewTierTotal, [this] { BtNewTierTotalRecalc(); });

    page->setFocusProxy(textNewTierQty);
    return page;
}

void ProductDialog::RefreshNewTierField(const QString& propertyName)
{
    // An empty property name refreshes all four boxes.
    const bool all = propertyName.isEmpty();
    if (all || propertyName == QLatin1String("Qty"))
        textNewTierQty->setText(QLocale().toString(NewTier->Qty()));
    if (all || propertyName == QLatin1String("Price"))
        txtNewTierPrice->setText(NumberText(NewTier->Price()));
    if (all || propertyName == QLatin1String("PriceWithTax"))
        txtNewTierPriceTax->setText(NumberText(NewTier->PriceWithTax()));
    if (all || propertyName == QLatin1String("Total"))
        txtNewTierTotal->setText(NumberText(NewTier->Total()));
}

void ProductDialog::ClearTierRows()
{
    // The subscription goes first, so no list change reaches rows that are being deleted.
    m_tierListSubscription.reset();
    m_tierList.reset();
    qDeleteAll(m_tierRows);
    m_tierRows.clear();
}

void ProductDialog::RebuildTierRows()
{
    ClearTierRows();
    m_tierList = m_product ? m_product->TierPrices() : nullptr;
    if (!m_tierList)
        return;
    // Rows are built in list order, so m_tierRows[i] always belongs to list item i; the Add and
    // Remove branches below rely on this.
    for (qsizetype i = 0; i < m_tierList->size(); ++i)
        AddTierRow(i, m_tierList->at(i));
    m_tierListSubscription =
        m_tierList->CollectionChanged.subscribe([this](const ObservableList<TierPrice>::Change& change) {
            using Action = Core::Models::CollectionChangeAction;
            switch (change.action) {
            case Action::Add:
                for (qsizetype i = 0; i < change.newItems.size(); ++i)
                    AddTierRow(change.newStartingIndex + i, change.newItems[i]);
                break;
            case Action::Remove:
                for (qsizetype i = 0; i < change.oldItems.size(); ++i)
                    RemoveTierRow(change.oldStartingIndex);
                break;
            default:
                // Any other action rebuilds every row from the list.
                RebuildTierRows();
                break;
            }
        });
}

void ProductDialog::AddTierRow(qsizetype index, const std::shared_ptr<TierPrice>& tier)
{
    auto* row = new TierRow;
    row->tier = tier;
    row->widget = new QWidget;
    auto* grid = new QGridLayout(row->widget);
    row->qty = new QLabel;
    row->price = new QLabel;
    row->priceWithTax = box(QStringLiteral("txtTierPriceWithTax"), true);
    row->total = box(QStringLiteral("txtTierTotal"), true);
    auto* update = smallButton(tr("Update"), QStringLiteral("btnUpdateTier"));
    auto* remove = smallButton(tr("Delete"), QStringLiteral("btnDelTier"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(update);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    placeInTierColumns(grid, 0, {row->qty, row->price, row->priceWithTax, row->total});
    grid->addLayout(buttons, 0, 4);

    // The boxes carry the tier, the update button the tier, the delete
    // button the tier's id as it is now.
    QLineEdit* withTax = row->priceWithTax;
    QLineEdit* total = row->total;
    // The property holds the tier's address as a plain number and does not keep the tier alive.
    withTax->setProperty("tier", QVariant::fromValue<quintptr>(quintptr(tier.get())));
    OnLostFocus(withTax, [this, withTax] { TierPriceFromTax(withTax); });
    OnLostFocus(total, [this, total] { BtnTierPriceFromTotal(total); });
    // The buttons hold only a weak reference, so a tier that has gone makes its click do nothing.
    std::weak_ptr<TierPrice> weak = tier;
    connect(update, &QPushButton::clicked, this, [this, weak] {
        if (auto tp = weak.lock())
            BtnUpdateTierPrice(tp);
    });
    connect(remove, &QPushButton::clicked, this, [this, weak] {
        if (auto tp = weak.lock())
            BtnDelTierPrice(tp->Id());
    });

    row->refresh();
    // The lambda captures the raw row. The subscription is reset in ~TierRow before the row is
    // freed.
    row->subscription =
        tier->PropertyChanged.subscribe([row](Core::Models::BaseModel*, const QString&) { row->refresh(); });
    // The row goes into m_tierRows and into the layout at the same index.
    m_tierRows.insert(index, row);
    m_tierRowsLayout->insertWidget(int(index), row->widget);
}

void ProductDialog::RemoveTierRow(qsizetype index)
{
    // An index outside the rows is ignored.
    if (index < 0 || index >= m_tierRows.size())
        return;
    delete m_tierRows.takeAt(index);
}

void ProductDialog::DgLoaded()
{
    // Tax is a multiplier: taxRate + 1 for a taxable product (1.13 at 13 %), otherwise 1.
    NewTier->Tax = (m_product && m_product->IsTaxable()) ? taxRate + 1 : 1.0;
}

void ProductDialog::RecalcNewTierTotal()
{
    const bool taxable = m_product && m_product->IsTaxable();
    NewTier->Tax = taxable ? taxRate + 1 : 1.0;
    // With 3 units at 10 and 13 % tax, the total box shows 3 × 10 × 1.13 = 33.9.
    txtNewTierTotal->setText(NumberText(TierTotal(NewTier->Qty(), NewTier->Price(), NewTier->Tax)));
}

void ProductDialog::RecalcNewTierTax()
{
    // Text that does not read gives 0, and a price of 0 with tax changes nothing.
    const double g = ReadNumber(txtNewTierPriceTax->text());
    if (g == 0)
        return;
    // A price with tax of 11.3 at 13 % becomes a net price of 10.
    NewTier->SetPrice(NetOf(g, taxRate));
    txtNewTierPrice->setText(NumberText(NewTier->Price()));
}

void ProductDialog::BtNewTierTotalRecalc()
{
    const double t = ReadNumber(txtNewTierTotal->text());
    // Without a quantity there is no unit price to work out.
    if (t == 0 || NewTier->Qty() == 0)
        return;
    const bool taxable = m_product && m_product->IsTaxable();
    NewTier->Tax = taxable ? taxRate + 1 : 1.0;
    // With a total of 33.9, 3 units and 13 % tax, the unit is 11.3 and the net price set is 10.
    NewTier->SetPrice(NewTierPriceFromTotal(t, NewTier->Qty(), taxable, taxRate));
}

void ProductDialog::BtnSaveNewTierPrice()
{
    ClearMessage();
    const auto prd = DataContext();
    if (!prd)
        return;
    auto tiers = prd->TierPrices();
    if (tiers) {
        for (const auto& tier : *tiers) {
            // A tier with the same quantity is refused before the quantity bound is checked.
            if (tier->Qty() == NewTier->Qty()) {
                ShowMessage(QStringLiteral("Tier Qty already defined. Edit existing Tier to change pricing."));
                return;
            }
        }
    }
    // A tier below one unit would divide the cart's line by zero.
    if (NewTier->Qty() < 1) {
        ShowMessage(tr("Tier Qty must be 1 or more."));
        return;
    }
    try {
        // The back end is asked first. The local tier is built from NewTier only after it returns
        // an id.
        const int id = APIService::AddTier(NewTier, prd->ProductId());
        auto tier = std::make_shared<TierPrice>();
        tier->Tax = 1.0;
        tier->SetId(id);
        tier->SetPrice(NewTier->Price());
        tier->SetQty(NewTier->Qty());
        // A product without a tier list is given a new one.
        if (!tiers) {
            tiers = std::make_shared<ObservableList<TierPrice>>();
            prd->SetTierPrices(tiers);
        }
        tiers->append(tier);
    } catch (const std::exception& e) {
        ShowMessage(MessageOf(e));
    }
}

void ProductDialog::TierPriceFromTax(QLineEdit* box)
{
    for (TierRow* row : std::as_const(m_tierRows)) {
        if (row->priceWithTax == box) {
            // Text that does not read gives 0, and so sets a price of 0.
            row->tier->SetPrice(NetOf(ReadNumber(box->text()), taxRate));
            return;
        }
    }
}

void ProductDialog::BtnTierPriceFromTotal(QLineEdit* box)
{
    for (TierRow* row : std::as_const(m_tierRows)) {
        if (row->total != box)
            continue;
        const auto& tier = row->tier;
        const bool taxable = m_product && m_product->IsTaxable();
        tier->Tax = taxable ? taxRate + 1 : 1.0;
        // A quantity of 0 leaves the price unchanged, but Tax is still updated.
        if (tier->Qty() != 0)
            tier->SetPrice(TierPriceFromTotal(ReadNumber(box->text()), tier->Qty(), taxable, taxRate));
        return;
    }
}

void ProductDialog::BtnUpdateTierPrice(const std::shared_ptr<TierPrice>& tp)
{
    ClearMessage();
    try {
        // A failed update shows its message but does not stop the refresh below, which may replace
        // that message with a later one.
        APIService::UpdateTier(tp);
        ShowMessage(QStringLiteral("Tier Price Updated"), MessageKind::Success);
    } catch (const std::exception& e) {
        ShowMessage(MessageOf(e));
    }

    const auto prd = DataContext();
    if (!prd)
        return;
    try {
        // When the internet is available and the catalogue reloads, the form switches to the
        // product's fresh copy. Otherwise the local product is kept, and the tier is added to it
        // unless a tier with its id is already there.
        const auto list = Helpers::AppHelpers::IsInternetAvailableAsync() ? ReloadCatalogue() : nullptr;
        if (list) {
            // The form follows the product as the back end holds it now.
            for (const auto& p : *list) {
                if (p->ProductId() == prd->ProductId()) {
                    SetDataContext(p);
                    break;
                }
            }
        } else {
            MoveToEndOfCatalogue(prd, false);
            auto tiers = prd->TierPrices();
            // A tier counts as held when the list has one with the same id.
            const bool held =
                tiers && std::any_of(tiers->begin(), tiers->end(), [&](const auto& t) { return t->Id() == tp->Id(); });
            if (!held) {
                if (!tiers) {
                    tiers = std::make_shared<ObservableList<TierPrice>>();
                    prd->SetTierPrices(tiers);
                }
                tiers->append(tp);
            }
        }
    } catch (const std::exception& e) {
        ShowMessage(MessageOf(e));
    }
}

void ProductDialog::BtnDelTierPrice(int id)
{
    ClearMessage();
    const auto prd = DataContext();
    if (!prd)
        return;
    try {
        APIService::DeleteTier(id);
        const auto tiers = prd->TierPrices();
        qsizetype found = -1;
        int matches = 0;
        // Every tier with the id is counted, because exactly one must match before anything is
        // removed.
        for (qsizetype i = 0; tiers && i < tiers->size(); ++i) {
            if (tiers->at(i)->Id() == id) {
                found = i;
                ++matches;
            }
        }
        if (matches == 0)
            throw ZoltError(tr("The product has no tier with the id %1.").arg(id));
        if (matches > 1)
            throw ZoltError(tr("The product has more than one tier with the id %1.").arg(id));
        // The back end has already deleted the tier at this point. The removal from the list
        // reaches the rows through the Remove branch when the rows follow this list.
        tiers->removeAt(found);
    } catch (const std::exception& e) {
        ShowMessage(MessageOf(e));
    }
}

}  // namespace ZOLT::Win10::Views::Controls
