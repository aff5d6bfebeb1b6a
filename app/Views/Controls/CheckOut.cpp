/*
 * Shows a checkout dialog that builds a POSPayment for a total and lets the cashier pick one of
 * seven exclusive payment kinds. As cash is typed, it keeps the change or card-due labels current.
 * Each edit of the cash box re-runs RecalcChangeDue, and each switch of kind runs SwithCash. Both
 * read the box through Cash, which also shows or hides the reason a text is refused. Pay fills the
 * payment's kind flags and its cash, change and on-card amounts, and only then exposes it as
 * DataContext; Cancel clears it. The money formatting and amount-box helpers are shared with other
 * dialogs.
 */
#include "Views/Controls/CheckOut.h"

#include "App.h"
#include "Views/Controls/AmountEntry.h"
#include "models/Rounding.h"
#include "platform/Theme.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace ZOLT::Win10::Views::Controls {

using Core::Models::POSPayment;
using Core::Models::Round2;

// The sign is taken off before formatting and put back in front of the dollar sign, so -3.5 in the
// Spaced form gives "-$ 3.50" rather than "$ -3.50".
QString FormatMoney(double amount, MoneyPattern pattern)
{
    QLocale culture;
    // No group separators, so 1234.5 shows as 1234.50.
    culture.setNumberOptions(culture.numberOptions() | QLocale::OmitGroupSeparator);
    // Halves go to the even cent, as everywhere else in the till; the plain
    // format would round 12.125 up while the order books 12.12.
    QString digits = culture.toString(std::abs(Round2(amount)), 'f', 2);
    // A negative amount that shows as zero shows without its sign.
    const bool negative = amount < 0 && digits != culture.toString(0.0, 'f', 2);
    // The Spaced form puts a space after the dollar sign ("$ 12.50"); the Tight form does not
    // ("$12.50").
    const QString dollar = pattern == MoneyPattern::Spaced ? QStringLiteral("$ ") : QStringLiteral("$");
    return (negative ? culture.negativeSign() : QString()) + dollar + digits;
}

QLineEdit* MakeAmountBox(const QString& name, const QString& placeholder)
{
    auto* box = new QLineEdit;
    box->setObjectName(name);
    box->setMinimumHeight(Platform::Theme::TouchTarget + 8);
    box->setStyleSheet(QStringLiteral("font-size: 22pt; padding: 4px 10px;"));
    box->setPlaceholderText(placeholder);
    // This asks an on-screen keyboard for digits and separators; it does not limit what can be
    // typed.
    box->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return box;
}

QLabel* MakeAmountMessage(const QString& name)
{
    auto* message = new QLabel;
    message->setObjectName(name);
    message->setStyleSheet(QStringLiteral("font-size: 13pt; color: #c62828;"));
    message->setWordWrap(true);
    // Hidden until a refused amount gives it text.
    message->hide();
    return message;
}

namespace {

double CartTotal()
{
    // An empty cart gives a total of 0.
    double total = 0.0;
    for (const auto& line : *App::Cart())
        total += line->Total();
    return total;
}

QRadioButton* KindButton(const QString& text, const QString& name, QButtonGroup* group)
{
    auto* button = new QRadioButton(text);
    button->setObjectName(name);
    button->setMinimumHeight(Platform::Theme::TouchTarget);
    button->setCursor(Qt::PointingHandCursor);
    // Because all seven kind buttons share one group, they are exclusive: checking one unchecks
    // the one before.
    group->addButton(button);
    return button;
}

// The indicator is shrunk to nothing, so each radio button reads as a tile whose checked state
// shows only in its blue background and border.
const char* const kKindStyle =
    "QRadioButton { background: #eef1f4; border: 2px solid #c8cdd3; border-radius: 8px;"
    "  padding: 8px 14px; font-size: 14pt; }"
    "QRadioButton::indicator { width: 0px; height: 0px; border: none; background: transparent; image: none; }"
    "QRadioButton:checked { background: #dcebfb; border-color: #1f7ae0; font-weight: bold; }";

}  // namespace

// The cart total is summed once, when the dialog is made; lines changed later do not change it.
CheckOut::CheckOut(QWidget* parent) : CheckOut(CartTotal(), parent) {}

CheckOut::CheckOut(double total, QWidget* parent) : ContentDialog(parent)
{
    posPayment = std::make_shared<POSPayment>();
    posPayment->SetTotal(total);

    SetTitle(tr("Checkout"));
    auto* content = new QWidget;
    content->setStyleSheet(QString::fromLatin1(kKindStyle));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    auto* totalRow = new QLabel(tr("Total  %1").arg(FormatMoney(total, MoneyPattern::Spaced)));
    totalRow->setObjectName(QStringLiteral("txtTotal"));
    totalRow->setStyleSheet(QStringLiteral("font-size: 24pt; font-weight: bold; color: #1f2328;"));
    layout->addWidget(totalRow);

    auto* kinds = new QButtonGroup(content);
    rbCash = KindButton(tr("Cash"), QStringLiteral("rbCash"), kinds);
    rbVisa = KindButton(tr("Visa"), QStringLiteral("rbVisa"), kinds);
    rbMc = KindButton(tr("MasterCard"), QStringLiteral("rbMc"), kinds);
    rbAmex = KindButton(tr("Amex"), QStringLiteral("rbAmex"), kinds);
    rbDis = KindButton(tr("Discover"), QStringLiteral("rbDis"), kinds);
    rbDebit = KindButton(tr("Debit"), QStringLiteral("rbDebit"), kinds);
    rbOther = KindButton(tr("Other"), QStringLiteral("rbOther"), kinds);
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    const QRadioButton* order[] = {rbCash, rbVisa, rbMc, rbAmex, rbDis, rbDebit, rbOther};
    // Four tiles to a row: index i goes to row i / 4 and column i % 4. Cash, Visa, MasterCard and
    // Amex fill the first row; Discover, Debit and Other fill the second.
    for (int i = 0; i < 7; ++i)
        grid->addWidget(const_cast<QRadioButton*>(order[i]), i / 4, i % 4);
    layout->addLayout(grid);

    auto* cashCaption = new QLabel(tr("Cash received"));
    cashCaption->setStyleSheet(QStringLiteral("font-size: 13pt; color: #4a535c;"));
    layout->addWidget(cashCaption);
    txtCash = MakeAmountBox(QStringLiteral("txtCash"), QStringLiteral("0.00"));
    // The box is limited as a cash amount, the same kind that Cash later reads it as.
    LimitBox(txtCash, AmountKind::Cash);
    layout->addWidget(txtCash);
    txtCashMessage = MakeAmountMessage(QStringLiteral("txtCashMessage"));
    layout->addWidget(txtCashMessage);

    auto* changeRow = new QHBoxLayout;
    auto* changeCaption = new QLabel(tr("Change"));
    changeCaption->setStyleSheet(QStringLiteral("font-size: 16pt; color: #4a535c;"));
    txtChange = new QLabel;
    txtChange->setObjectName(QStringLiteral("txtChange"));
    txtChange->setStyleSheet(QStringLiteral("font-size: 26pt; font-weight: bold; color: #1a7f37;"));
    changeRow->addWidget(changeCaption);
    changeRow->addStretch(1);
    changeRow->addWidget(txtChange);
    layout->addLayout(changeRow);

    txtDueOnCard = new QLabel;
    txtDueOnCard->setObjectName(QStringLiteral("txtDueOnCard"));
    txtDueOnCard->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: bold; color: #b35900;"));
    txtDueOnCard->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(txtDueOnCard);

    SetContent(content);
    SetPrimaryButtonText(tr("Pay"));
    SetSecondaryButtonText(tr("Cancel"));
    // Enter pays: cash typed, Enter, done. A scanner's Enter never gets here.
    SetDefaultButton(Platform::ContentDialogButton::Primary);
    setMinimumWidth(620);

    // Cash is checked before the toggled handlers are connected, so this first check runs no
    // SwithCash.
    rbCash->setChecked(true);
    for (QRadioButton* kind : {rbCash, rbVisa, rbMc, rbAmex, rbDis, rbDebit, rbOther}) {
        // toggled fires both for the button left and for the one picked; only the picked one runs
        // SwithCash, so each switch runs it once.
        connect(kind, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                SwithCash();
        });
    }
    connect(txtCash, &QLineEdit::textChanged, this, [this] { RecalcChangeDue(); });
    connect(this, &ContentDialog::PrimaryButtonClick, this, &CheckOut::ContentDialog_PrimaryButtonClick);
    connect(this, &ContentDialog::SecondaryButtonClick, this, &CheckOut::ContentDialog_SecondaryButtonClick);
    // Focus goes to the cash box once the dialog is shown, rather than at construction, when
    // nothing is visible yet.
    connect(this, &TouchDialog::Loaded, txtCash, [this] { txtCash->setFocus(Qt::OtherFocusReason); });

    // Fills the labels for an empty box: with a total of 12.12 this shows "Due on Card: $ 12.12"
    // and change "$0.00".
    RecalcChangeDue();
}

void CheckOut::ShowDue(double amount)
{
    // The change here is written in the tight form, while RecalcChangeDue writes it spaced.
    txtChange->setText(QStringLiteral("$0.00"));
    txtDueOnCard->setText(tr("Due on Card: %1").arg(FormatMoney(amount, MoneyPattern::Spaced)));
}

std::optional<double> CheckOut::Cash()
{
    // An empty or blank box reads as 0 cash and is not refused.
    if (txtCash->text().trimmed().isEmpty()) {
        txtCashMessage->hide();
        return 0.0;
    }
    const AmountReading cash = ReadAmountOf(AmountKind::Cash, txtCash->text());
    txtCashMessage->setText(cash.Message);
    // The message is visible exactly when the reading has no value.
    txtCashMessage->setVisible(!cash.Value);
    return cash.Value;
}

void CheckOut::RecalcChangeDue()
{
    // Cash that cannot be taken counts for nothing until it is put right.
    const double cash = Cash().value_or(0.0);
    const double total = posPayment->Total();
    // When cash falls short of the total there is nothing to give back and the rest shows as due
    // on card, e.g. a total of 12.12 with 5 typed shows "Due on Card: $ 7.12".
    if (total > cash) {
        ShowDue(total - cash);
        return;
    }
    // Enough cash clears the due line.
    txtDueOnCard->clear();
    // Coins: the change shown goes to the nearest five cents.
    const double change = std::nearbyint((cash - total) * 20.0) / 20.0;
    // For example, 20 paid on 12.12: 7.88 × 20 = 157.6, rounded to 158, then / 20 = 7.90, shown as
    // "$ 7.90".
    txtChange->setText(FormatMoney(change, MoneyPattern::Spaced));
}

void CheckOut::SwithCash()
{
    // Picking a card kind after cash was typed starts the card payment afresh.
    if (!rbCash->isChecked() && Cash().value_or(0.0) > 0) {
        // Clearing the box re-runs RecalcChangeDue through textChanged, which reads 0 cash;
        // ShowDue then writes the whole total as due.
        txtCash->clear();
        ShowDue(posPayment->Total());
    }
}

void CheckOut::ContentDialog_PrimaryButtonClick(Platform::ContentDialog*,
                                                Platform::ContentDialogButtonClickEventArgs& args)
{
    const std::optional<double> typed = Cash();
    // A refused text keeps the dialog open.
    if (!typed) {
        // The message under the box says why; nothing is paid with it.
        args.Cancel = true;
        txtCash->setFocus(Qt::OtherFocusReason);
        return;
    }
    // One flag ends up true for the kind picked, or none when Cash is picked.
    posPayment->SetAmex(rbAmex->isChecked());
    posPayment->SetVisa(rbVisa->isChecked());
    posPayment->SetMasterCard(rbMc->isChecked());
    posPayment->SetDiscover(rbDis->isChecked());
    posPayment->SetDebit(rbDebit->isChecked());
    posPayment->SetOther(rbOther->isChecked());

    const double total = posPayment->Total();
    // Rounded to cents before it is compared with the total.
    const double cash = Round2(*typed);
    // With no cash typed the difference is 0 whatever kind is picked. Otherwise, 20 paid on 12.12
    // gives 7.88 and 5 paid on 12.12 gives -7.12.
    const double difference = Round2(cash > 0 ? cash - total : 0.0);
    // Short cash is refused only when Cash is picked; with any other kind the shortfall goes on
    // the card.
    if (difference < 0 && rbCash->isChecked()) {
        // Cash that does not cover the total: stay open and say what is missing.
        ShowDue(std::abs(difference));
        txtCashMessage->setText(
            tr("%1 is %2 short: take more cash, or choose a card for the rest.")
                .arg(FormatMoney(cash, MoneyPattern::Spaced), FormatMoney(std::abs(difference), MoneyPattern::Spaced)));
        txtCashMessage->show();
        args.Cancel = true;
        return;
    }
    posPayment->SetCash(cash);
    // Change is the two-decimal difference (7.88 in the example), not the five-cent figure that
    // RecalcChangeDue shows.
    posPayment->SetChange(difference >= 0 ? difference : 0.0);
    // On card is the whole total when no cash was given, the shortfall when some was, and 0
    // otherwise; e.g. 5 cash with Visa on 12.12 books 7.12 on card and 0 change.
    posPayment->SetOnCard(cash == 0 ? total : (difference < 0 ? -difference : 0.0));
    // The result is set only here, after every check has passed.
    m_dataContext = posPayment;
}

void CheckOut::ContentDialog_SecondaryButtonClick(Platform::ContentDialog*,
                                                  Platform::ContentDialogButtonClickEventArgs&)
{
    // Cancel leaves DataContext null.
    m_dataContext.reset();
}

}  // namespace ZOLT::Win10::Views::Controls
