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
#include "utilities/CartSale.h"

#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QLocale>

#include <cmath>
#include <exception>

namespace ZOLT::Win10::Views {

using namespace Core::Models;
using Core::Services::APIService;
using Core::Services::PrintService;
using Helpers::CartSale;
using Helpers::StoredOrderSearch;
using Helpers::UncertainAttempt;
using Platform::MessageDialog;

namespace {

// Said when the order reached the back end but its answer did not come back,
// per route: what the next checkout of the same cart will do.
const QString OrderMayBeStoredWeb =
    QStringLiteral("The order may have been stored. Checking out this cart again is safe: the back office knows "
                   "this sale and does not store it twice.");
const QString OrderMayBeStoredDatabase =
    QStringLiteral("The order may have been stored. Checking out this cart again is safe: the till first looks "
                   "for this sale in the order summary and sends it only when it is not there.");

// What the next checkout does about an earlier one whose answer was lost.
struct EarlierAttempt
{
    enum class Next { Send, AlreadyStored, Stop };
    Next next = Next::Send;
    int orderId = 0;
};

// "at 14:03 for $ 9.00": the lost checkout as the cashier may remember it.
QString WhenAndHowMuch(const UncertainAttempt& attempt)
{
    const QLocale locale;
    const QDateTime local = attempt.at.toLocalTime();
    const QString when = local.date() == QDate::currentDate() ? locale.toString(local.time(), QLocale::ShortFormat)
                                                              : locale.toString(local, QLocale::ShortFormat);
    const double total = attempt.order->Payment() ? attempt.order->Payment()->Total() : 0.0;
    return QStringLiteral("at %1 for $ %2").arg(when, locale.toString(Round2(total), 'f', 2));
}

// Asks the cashier whether to go on; nothing is sent without a yes.
EarlierAttempt::Next AskToSend(const QString& question, QWidget* parent)
{
    MessageDialog ask(question, QStringLiteral("Order May Be Stored"), parent);
    bool yes = false;
    ask.AddCommand(QStringLiteral("Yes"), [&yes](const Platform::UICommand&) { yes = true; });
    ask.AddCommand(QStringLiteral("No"));
    // Enter and Escape both keep the order back: sending needs a tap on Yes.
    ask.SetDefaultCommandIndex(1);
    ask.SetCancelCommandIndex(1);
    ask.ShowAndWait();
    return yes ? EarlierAttempt::Next::Send : EarlierAttempt::Next::Stop;
}

// Before the order goes (or is stored offline): finds out whether an earlier
// checkout whose answer was lost arrived. The web route needs no look: the
// same sale goes with the same key. Otherwise the order summary is asked;
// when it cannot tell, the cashier decides.
EarlierAttempt ResolveEarlierAttempt(const POSOrder& order, bool online, QWidget* parent)
{
    const std::optional<UncertainAttempt>& lost = CartSale::current().uncertain();
    if (!lost)
        return {};
    const bool sameSale = lost->order->IdempotencyKey() == order.IdempotencyKey();
    // Sent with the key it went with before: on the web route now, or stored
    // offline to be sent on it later.
    if (sameSale && lost->web && (APIService::UseAPI || !online))
        return {};
    const QString earlier = WhenAndHowMuch(*lost);
    if (!online)
        return {AskToSend(QStringLiteral("An earlier checkout of this cart %1 may have been stored, and the till is "
                                         "offline, so it cannot look for it.\n\nStore this sale to be sent later? "
                                         "Choose Yes only if the order summary shows no such order.")
                              .arg(earlier),
                          parent)};

    StoredOrderSearch search;
    {
        const Core::Models::BackEndWait::Task task(QStringLiteral("Looking for the earlier order"));
        search = Helpers::FindStoredOrder(*lost, QDateTime::currentDateTimeUtc(), CartSale::current().knownOrders());
    }
    switch (search.outcome) {
    case StoredOrderSearch::Outcome::NotFound:
        return {};
    case StoredOrderSearch::Outcome::Found:
        if (sameSale)
            return {EarlierAttempt::Next::AlreadyStored, search.orderIds.first()};
        return {AskToSend(QStringLiteral("An earlier checkout of this cart %1 was stored as order %2, and the cart "
                                         "has changed since.\n\nSend the changed cart as another order?")
                              .arg(earlier)
                              .arg(search.orderIds.first()),
                          parent)};
    case StoredOrderSearch::Outcome::Several: {
        QStringList ids;
        for (int id : search.orderIds)
            ids << QString::number(id);
        return {AskToSend(QStringLiteral("An earlier checkout of this cart %1 may have been stored: the order summary "
                                         "shows %2 orders with the same lines and payment since then (orders %3), "
                                         "perhaps from another till.\n\nSend the order now? Choose Yes only if none "
                                         "of them is this sale.")
                              .arg(earlier)
                              .arg(search.orderIds.size())
                              .arg(ids.join(QStringLiteral(", "))),
                          parent)};
    }
    case StoredOrderSearch::Outcome::Failed:
        break;
    }
    return {AskToSend(QStringLiteral("An earlier checkout of this cart %1 may have been stored, and the till could not "
                                     "look in the order summary (%2).\n\nSend the order now? Choose Yes only if the "
                                     "order summary shows no such order.")
                          .arg(earlier, search.error),
                      parent)};
}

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
    // One key per sale: every checkout of the same cart sends the same key,
    // and it stays with the order wherever it goes.
    order->SetIdempotencyKey(CartSale::current().keyFor(CartSale::LinesOf(*order)));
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
    int alreadyStored = 0;
    bool heldBack = false;
    Helpers::AppHelpers::OfflineSubmission stored;
    QString message = Guarded([&] {
        const std::shared_ptr<POSOrder> order = BuildOrder(posPay);
        CartSale& sale = CartSale::current();
        const Core::Models::BackEndWait::Task task(QStringLiteral("Completing the order"));
        const bool online = Helpers::AppHelpers::IsInternetAvailableAsync();
        if (online) {
            // Orders kept while offline go first, so the back office sees them in order.
            const Core::Models::BackEndWait::Task storedTask(QStringLiteral("Sending stored orders"));
            stored = Helpers::AppHelpers::SubmitOfflineOrders();
        }
        const EarlierAttempt earlier = ResolveEarlierAttempt(*order, online, window());
        if (earlier.next == EarlierAttempt::Next::Stop) {
            heldBack = true;
            return;
        }
        if (earlier.next == EarlierAttempt::Next::AlreadyStored) {
            alreadyStored = earlier.orderId;
            sale.end(alreadyStored);
            return;
        }
        if (!online) {
            // A lost checkout of this sale goes with it, to be looked for before it is sent.
            const std::optional<UncertainAttempt>& lost = sale.uncertain();
            const bool sameSale = lost && lost->order->IdempotencyKey() == order->IdempotencyKey();
            Helpers::AppHelpers::StoreOfflineOrder(order, sameSale ? &*lost : nullptr);
            sale.end();
            return;
        }
        const Core::Models::BackEndWait::Task sendTask(QStringLiteral("Sending the order"));
        const QDateTime sentAt = QDateTime::currentDateTimeUtc();
        try {
            sale.end(APIService::SubmitOrder(order));
        } catch (const std::exception& e) {
            mayBeStored = APIService::MayHaveTakenEffect(e);
            if (mayBeStored)
                sale.setUncertain({sentAt, APIService::UseAPI, CartSale::LinesOf(*order), order});
            throw;
        }
    });
    if (!stored.notices.isEmpty()) {
        MessageDialog notice(stored.notices.join(QStringLiteral("\n\n")), QStringLiteral("Stored Orders"), window());
        notice.ShowAndWait();
    }
    if (heldBack)
        return;
    if (alreadyStored > 0) {
        // Nothing was sent: the earlier checkout is the order.
        MessageDialog done(QStringLiteral("This sale was already stored as order %1.").arg(alreadyStored),
                           QStringLiteral("Order Stored"), window());
        done.ShowAndWait();
    }
    if (message.isEmpty()) {
        ClearCart();
        return;
    }
    // The cart stays as it was, so the cashier can check out again; an order
    // whose answer was lost is not stored offline as well.
    if (mayBeStored)
        message += QStringLiteral("\n\n") + (APIService::UseAPI ? OrderMayBeStoredWeb : OrderMayBeStoredDatabase);
    MessageDialog failed(message, QStringLiteral("Error Occurred"), window());
    failed.ShowAndWait();
}

void MainPage::ClearCart()
{
    MessageDialog question(QStringLiteral("Are you sure you want to clear the cart?"), QStringLiteral("Clear Cart"),
                           window());
    question.AddCommand(QStringLiteral("Yes"), [](const Platform::UICommand&) {
        App::Cart()->clear();
        CartSale::current().end();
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
