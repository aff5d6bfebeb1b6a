#pragma once
// The checkout dialog: the cashier picks how the customer pays, types the cash
// handed over and sees the change to give back or what is left for the card.
// Its result is the payment (DataContext) when accepted, none when cancelled.

#include "models/POSPayment.h"
#include "platform/ContentDialog.h"

#include <QString>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QRadioButton;

namespace ZOLT::Win10::Views::Controls {

// Money as the sale screen writes it: "$0.00" (Tight) or "$ 0.00" (Spaced),
// the number in the current culture with two decimals and no group
// separators, a minus sign in front of the dollar sign.
enum class MoneyPattern { Tight, Spaced };
QString FormatMoney(double amount, MoneyPattern pattern);

// The large entry box of an amount in a dialog (cash handed over, a weight).
QLineEdit* MakeAmountBox(const QString& name, const QString& placeholder);
// The line under such a box that says why its amount is refused; hidden.
QLabel* MakeAmountMessage(const QString& name);

class CheckOut : public Platform::ContentDialog
{
    Q_OBJECT
public:
    // Takes the total of the lines in App.Cart.
    explicit CheckOut(QWidget* parent = nullptr);
    // Takes the given total (for a payment of something other than the cart).
    explicit CheckOut(double total, QWidget* parent = nullptr);

    // The accepted payment; null until accepted, and after a cancel.
    std::shared_ptr<Core::Models::POSPayment> DataContext() const { return m_dataContext; }

    // The controls, by the names the till's code uses.
    QRadioButton* rbCash;
    QRadioButton* rbVisa;
    QRadioButton* rbMc;
    QRadioButton* rbAmex;
    QRadioButton* rbDis;
    QRadioButton* rbDebit;
    QRadioButton* rbOther;
    QLineEdit* txtCash;
    QLabel* txtChange;
    QLabel* txtDueOnCard;
    // Why the cash typed cannot be taken, or what a short cash payment misses.
    QLabel* txtCashMessage;

private:
    void RecalcChangeDue();
    void SwithCash();
    void ContentDialog_PrimaryButtonClick(Platform::ContentDialog* sender,
                                          Platform::ContentDialogButtonClickEventArgs& args);
    void ContentDialog_SecondaryButtonClick(Platform::ContentDialog* sender,
                                            Platform::ContentDialogButtonClickEventArgs& args);
    void ShowDue(double amount);
    // The cash typed: 0 for an empty box, none (with the message shown) for
    // text that is no amount of cash.
    std::optional<double> Cash();

    std::shared_ptr<Core::Models::POSPayment> posPayment;
    std::shared_ptr<Core::Models::POSPayment> m_dataContext;
};

}  // namespace ZOLT::Win10::Views::Controls
