/*
 * Builds the weight dialog's content and checks the weight when Add is pressed. The content is a
 * caption, a weight box limited to weights and a hidden message label. The primary click first
 * asks ReadAmountOf for the bounds and its message, then reads the exact decimal with ReadWeight.
 * If either step fails, the close is cancelled and the message is shown. Cancel resets the stored
 * weight to a default Decimal, so callers read Weight() once the dialog has closed.
 */
#include "Views/Controls/ProductByWeightDialog.h"

#include "Views/Controls/AmountEntry.h"
#include "Views/Controls/CheckOut.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

#include <algorithm>

namespace ZOLT::Win10::Views::Controls {

using Core::Models::Decimal;

ProductByWeightDialog::ProductByWeightDialog(QWidget* parent) : ContentDialog(parent)
{
    SetTitle(tr("Weight"));
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    m_caption = new QLabel(tr("Enter the weight"));
    m_caption->setStyleSheet(QStringLiteral("font-size: 14pt; color: #4a535c;"));
    m_caption->setWordWrap(true);
    layout->addWidget(m_caption);
    txtWeight = MakeAmountBox(QStringLiteral("txtWeight"), QStringLiteral("0.000"));
    LimitBox(txtWeight, AmountKind::Weight);
    layout->addWidget(txtWeight);
    lblMessage = MakeAmountMessage(QStringLiteral("lblMessage"));
    layout->addWidget(lblMessage);
    SetContent(content);

    SetPrimaryButtonText(tr("Add"));
    SetSecondaryButtonText(tr("Cancel"));
    // Enter adds the weight typed; a scanner's Enter never gets here.
    SetDefaultButton(Platform::ContentDialogButton::Primary);

    connect(this, &ContentDialog::PrimaryButtonClick, this, &ProductByWeightDialog::ContentDialog_PrimaryButtonClick);
    connect(this, &ContentDialog::SecondaryButtonClick, this,
            &ProductByWeightDialog::ContentDialog_SecondaryButtonClick);
    // The box takes focus when the dialog reports Loaded, so the cashier can type the weight at
    // once.
    connect(this, &TouchDialog::Loaded, txtWeight, [this] { txtWeight->setFocus(Qt::OtherFocusReason); });
}

void ProductByWeightDialog::SetProduct(const QString& name, const QString& unit)
{
    m_caption->setText(tr("Weight of %1 in %2").arg(name, unit));
}

std::optional<Decimal> ProductByWeightDialog::ReadWeight(const QString& text)
{
    // A default QLocale is the current culture, so signs, decimal point and group separator follow
    // the till's settings.
    const QLocale culture;
    QString s = text.trimmed();
    bool negative = false;
    const QString minus = culture.negativeSign();
    const QString plus = culture.positiveSign();
    // A leading sign is looked for first, then a trailing one, and only one is taken off. In "5-"
    // the trailing minus makes the value negative; a second sign stays in the text and fails the
    // digit test below.
    if (s.startsWith(minus) || s.startsWith(plus)) {
        negative = s.startsWith(minus);
        s.remove(0, negative ? minus.size() : plus.size());
    } else if (s.endsWith(minus) || s.endsWith(plus)) {
        negative = s.endsWith(minus);
        s.chop(negative ? minus.size() : plus.size());
    }

    // Group separators belong to the whole part only.
    const QString point = culture.decimalPoint();
    // Only the first decimal point splits the text; a second one ends up in the fraction and fails
    // the digit test. With English settings, "1,234.5" gives whole "1234" and fraction "5".
    const qsizetype pointAt = s.indexOf(point);
    QString whole = pointAt < 0 ? s : s.left(pointAt);
    const QString fraction = pointAt < 0 ? QString() : s.mid(pointAt + point.size());
    whole.remove(culture.groupSeparator());

    auto allDigits = [](const QString& part) {
        return std::all_of(part.cbegin(), part.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    // Empty text or a bare point gives nothing. ".5" reads as 0.5, because an empty whole part
    // becomes "0".
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    if (!allDigits(whole) || !allDigits(fraction))
        return std::nullopt;

    // The text is rebuilt with '-' and '.' whatever the culture before it goes to
    // Decimal::TryParse, so "-" + "1234" + ".5" becomes "-1234.5".
    QString invariant = negative ? QStringLiteral("-") : QString();
    invariant += whole.isEmpty() ? QStringLiteral("0") : whole;
    if (!fraction.isEmpty())
        invariant += u'.' + fraction;
    return Decimal::TryParse(QStringView(invariant));
}

void ProductByWeightDialog::ContentDialog_PrimaryButtonClick(Platform::ContentDialog*,
                                                             Platform::ContentDialogButtonClickEventArgs& args)
{
    // The bounds first, then the exact decimal the line is priced with.
    const AmountReading bounded = ReadAmountOf(AmountKind::Weight, txtWeight->text());
    // ReadWeight runs only when the bounds accept the text. In both failure cases the message
    // shown is the one from the bounds check.
    const auto weight = bounded.Value ? ReadWeight(txtWeight->text()) : std::nullopt;
    if (!weight) {
        lblMessage->setText(bounded.Message);
        lblMessage->show();
        txtWeight->setFocus(Qt::OtherFocusReason);
        // Cancelling the click keeps the dialog open for another try.
        args.Cancel = true;
        return;
    }
    m_weight = *weight;
}

void ProductByWeightDialog::ContentDialog_SecondaryButtonClick(Platform::ContentDialog*,
                                                               Platform::ContentDialogButtonClickEventArgs&)
{
    // A cancelled dialog leaves a default Decimal as the weight.
    m_weight = Decimal();
}

}  // namespace ZOLT::Win10::Views::Controls
