// The sale screen's end of a sale: checkout, receipt, order completion with
// its online and offline roads, clearing the cart, and a new product made
// from the sale screen.

#include "Views/MainPage.h"

#include "App.h"
#include "Views/Controls/CheckOut.h"
#include "Views/Controls/ProductDialog.h"
#include "Views/Controls/SearchResultItem.h"
#include "Views/FlagScope.h"
#include "models/BackEndWait.h"
#include "models/Rounding.h"
#include "platform/MessageDialog.h"
#include "platform/Messages.h"
#include "services/APIService.h"
#include "services/PrintService.h"
#include "utilities/AppHelpers.h"
#include "utilities/ApplicationData.h"

#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QUuid>

#include <cmath>
#include <exception>

namespace ZOLT::Win10::Views {

using namespace Core::Models;
using Core::Services::APIService;
using Core::Services::PrintService;
using Platform::MessageDialog;

namespace {

// Said when the order reached the back end but its answer did not come back.
const QString OrderMayBeStored =
    QStringLiteral("The order may have been stored: check the order summary before charging again.");

// The customer every till order is booked to.
constexpr int kTillCustomerId = 5236;

// Runs work and answers the message of whatever it threw, or an empty text.
template<class Work> QString Guarded(Work&& work)
{
    try {
        work();
    } catch (...) {
        return Platform::MessageOf(std::current_exception());
    }
    return {};
}

}  // namespace

std::shared_ptr<POSPrintOrder> MainPage::BuildPrintOrder(const PaymentPtr& payment)
{
    auto printOrder = std::make_shared<POSPrintOrder>();
    const auto& cart = *App::Cart();
    double total = 0.0;
    double tax = 0.0;
    for (const auto& line : cart) {
        // Reading Total brings TaxAmount up to date.
        const double lineTotal = line->Total();
        auto item = std::make_shared<POSPrintItem>();
        item->SetItemId(line->ProductId());
        item->SetTaxable(line->IsTaxable());
        item->SetItemDesc(Helpers::StrignExtensions::ToPrintName(line->Name()));
        item->SetQty(line->Qty());
        // A quantity of 0 has no unit price: FromDouble refuses it.
        item->SetPrice(Decimal::FromDouble(lineTotal / double(line->Qty())).Round(2));
        printOrder->OrderItems()->append(item);
        total += lineTotal;
        tax += line->TaxAmount();
    }
    printOrder->SetCashReceived(payment ? Decimal::FromDouble(payment->Cash()) : Decimal());
    printOrder->SetTax(Decimal::FromDouble(std::abs(Round2(tax))));
    printOrder->SetTotal(Decimal::FromDouble(Round2(total)));
    return printOrder;
}

std::shared_ptr<POSOrder> MainPage::BuildOrder(const PaymentPtr& payment)
{
    const auto& cart = *App::Cart();
    auto order = std::make_shared<POSOrder>();
    order->SetCustomerId(kTillCustomerId);
    order->SetPayment(payment);
    order->SetOrderDate(QDateTime::currentDateTime());
    double subTotal = 0.0;
    for (const auto& line : cart)
        subTotal += line->Total();
    order->SetOrderSubTotal(Round2(subTotal));
    double tax = 0.0;
    for (const auto& line : cart)
        tax += line->TaxAmount();
    order->SetTaxAmount(std::abs(Round2(tax)));
    order->SetTaxRate(App::TaxRate() + 1.0);
    auto items = std::make_shared<RecordList<POSOrderItems>>();
    for (const auto& line : cart) {
        auto item = std::make_shared<POSOrderItems>();
        item->SetId(line->ProductId());
        item->SetPrice(line->TierPriceApplied());
        item->SetQty(line->Qty());
        items->append(item);
    }
    order->SetOrderItems(items);
    // One key per sale, kept with the order wherever it goes.
    order->SetIdempotencyKey(QUuid::createUuid().toString(QUuid::WithoutBraces));
    return order;
}

void MainPage::CheckOutComplete()
{
    if (m_checkoutRunning)
        return;
    if (App::Cart()->isEmpty()) {
        ClearSearch();
        return;
    }
    FlagScope running(m_checkoutRunning);

    Controls::CheckOut checkout(window());
    {
        const FlagScope dialogOpen(ignoreKeyboard);
        checkout.ShowAndWait();
    }
    const PaymentPtr res = checkout.DataContext();
    if (!res)
        return;
    posPay = res;

    MessageDialog question(QStringLiteral("Print Receipt"), QStringLiteral("Checkout"), window());
    question.AddCommand(QStringLiteral("Yes"), [this, res](const Platform::UICommand&) { PrintOrder(res); });
    question.AddCommand(QStringLiteral("No"));
    // By keyboard: Enter prints, Escape does not.
    question.SetDefaultCommandIndex(0);
    question.SetCancelCommandIndex(1);
    {
        const FlagScope dialogOpen(ignoreKeyboard);
        question.ShowAndWait();
    }

    CompleteOrder();
    ClearSearch();
}

void MainPage::PrintOrder(const PaymentPtr& payment)
{
    const QString message = Guarded([&] { PrintService::RemotePrintOrder(BuildPrintOrder(payment)); });
    if (message.isEmpty())
        return;
    MessageDialog failed(QStringLiteral("Printing failed.") + message, QStringLiteral("Print Error"), window());
    failed.ShowAndWait();
}

void MainPage::CompleteOrder()
{
    bool mayBeStored = false;
    Helpers::AppHelpers::OfflineSubmission stored;
    QString message = Guarded([&] {
        const std::shared_ptr<POSOrder> order = BuildOrder(posPay);
        const Core::Models::BackEndWait::Task task(QStringLiteral("Completing the order"));
        if (Helpers::AppHelpers::IsInternetAvailableAsync()) {
            // Orders kept while offline go first, so the back office sees them in order.
            {
                const Core::Models::BackEndWait::Task storedTask(QStringLiteral("Sending stored orders"));
                stored = Helpers::AppHelpers::SubmitOfflineOrders();
            }
            const Core::Models::BackEndWait::Task sendTask(QStringLiteral("Sending the order"));
            try {
                APIService::SubmitOrder(order);
            } catch (const std::exception& e) {
                mayBeStored = APIService::MayHaveTakenEffect(e);
                throw;
            }
        } else {
            Helpers::AppHelpers::StoreOfflineOrder(order);
        }
    });
    if (!stored.notices.isEmpty()) {
        MessageDialog notice(stored.notices.join(QStringLiteral("\n\n")), QStringLiteral("Stored Orders"), window());
        notice.ShowAndWait();
    }
    if (message.isEmpty()) {
        ClearCart();
        return;
    }
    // The cart stays as it was, so the cashier can check out again; an order
    // whose answer was lost is not stored offline as well.
    if (mayBeStored)
        message += QStringLiteral("\n\n") + OrderMayBeStored;
    MessageDialog failed(message, QStringLiteral("Error Occurred"), window());
    failed.ShowAndWait();
}

void MainPage::ClearCart()
{
    MessageDialog question(QStringLiteral("Are you sure you want to clear the cart?"), QStringLiteral("Clear Cart"),
                           window());
    question.AddCommand(QStringLiteral("Yes"), [](const Platform::UICommand&) {
        App::Cart()->clear();
        const QString cartFile = Helpers::ApplicationData::localFile(App::CartFile);
        if (QFile::exists(cartFile))
            QFile::remove(cartFile);
    });
    question.AddCommand(QStringLiteral("No"));
    // By keyboard: Enter clears (the next sale starts), Escape keeps the cart.
    question.SetDefaultCommandIndex(0);
    question.SetCancelCommandIndex(1);
    {
        const FlagScope dialogOpen(ignoreKeyboard);
        question.ShowAndWait();
    }
    ClearSearch();
    txtSearch->setFocus(Qt::OtherFocusReason);
}

void MainPage::AddNewProduct()
{
    SetErrBorderBrush(std::nullopt);

    auto product = std::make_shared<ZOLT_Product>();
    product->SetActive(true);
    product->SetGtin(searchTag);
    product->SetHasTierPrices(false);
    product->SetTierPrices(std::make_shared<ObservableList<TierPrice>>());
    product->SetImageBinary(QByteArray());
    product->SetIsTaxable(false);
    product->SetMarkAsnew(false);
    product->SetMinStockQty(1);
    product->SetStockQuantity(100);
    product->SetName(QStringLiteral(""));
    product->SetPrice(1.0);
    product->SetOldPrice(1.0);
    product->SetProductId(-1);
    product->SetShortDescription(QStringLiteral(""));
    product->SetSku(QStringLiteral("ZOLT_%1").arg(App::PosProducts()->size() + 1));
    searchTag.clear();

    Controls::ProductDialog editor(window());
    editor.SetDataContext(product);
    editor.PriceTax = App::TaxRate() + 1.0;
    editor.IsNewProduct = true;
    editor.NewProductId = -1;
    editor.IsSaved = false;
    {
        const FlagScope dialogOpen(ignoreKeyboard);
        editor.ShowAndWait();
    }
    PrepareSearch();

    ClearSearch();
    if (!editor.IsSaved)
        return;
    if (product->ProductId() <= 0) {
        product->SetProductId(editor.NewProductId);
        if (product->ProductId() <= 0)
            return;
    }
    App::PosProducts()->append(product);
    AddToCart(product, 1);
    SearchResults()->clear();
    ShowResults(false);
}

}  // namespace ZOLT::Win10::Views
