/*
 * Turns the text typed into an amount box into a value, or into a refusal message and no value,
 * using the per-kind bounds from LimitsOf. ReadAmountOf checks in a fixed order: trimmed length,
 * parse in the current locale, finite value, lower and upper bound, then decimals. The first
 * failure returns a message built by Refused. CheckedQuantity applies the quantity bounds to a
 * computed number, and LimitBox caps a box at the same MaxLength.
 */
#include "Views/Controls/AmountEntry.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QLocale>

#include <cmath>

namespace ZOLT::Win10::Views::Controls {

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("AmountEntry", text);
}

// What the box expects, said once for every way of getting it wrong.
QString Expected(AmountKind kind)
{
    switch (kind) {
    case AmountKind::Quantity:
        return Tr("a quantity is a whole number from 1 to 9999");
    case AmountKind::Price:
        return Tr("a price is above 0 and at most 99999.99");
    case AmountKind::Weight:
        return Tr("a weight is above 0, at most 999.999, with up to 3 decimals");
    case AmountKind::Cash:
        return Tr("cash is an amount from 0 to 99999.99");
    }
    return {};
}

QString Refused(AmountKind kind, const QString& text)
{
    QString shown = text.trimmed();
    if (shown.isEmpty())
        return Tr("Nothing was typed: %1.").arg(Expected(kind));
    // Long text is cut to 24 characters plus an ellipsis, so a 30-digit paste shows only its first
    // 24 digits in the message.
    if (shown.size() > 24)
        shown = shown.left(24) + QChar(0x2026);
    return Tr("“%1” is refused: %2.").arg(shown, Expected(kind));
}

// Decimals written after the decimal point (an exponent counts none).
int DecimalsIn(const QString& text, const QLocale& culture)
{
    const qsizetype point = text.indexOf(culture.decimalPoint());
    if (point < 0)
        return 0;
    int count = 0;
    // Counting starts after the whole decimal separator and stops at the first non-digit, so
    // "1.5e2" counts 1.
    for (qsizetype i = point + culture.decimalPoint().size(); i < text.size() && text.at(i).isDigit(); ++i)
        ++count;
    return count;
}

}  // namespace

AmountLimits LimitsOf(AmountKind kind)
{
    switch (kind) {
    case AmountKind::Quantity:
        // Fields in order are minimum, whether it is included, maximum, decimals and length: 1 to
        // 9999 inclusive, whole, at most 5 characters.
        return {1, true, 9999, 0, 5};
    case AmountKind::Price:
        return {0, false, 99999.99, -1, 20};
    case AmountKind::Weight:
        return {0, false, 999.999, 3, 9};
    case AmountKind::Cash:
        return {0, true, 99999.99, -1, 12};
    }
    return {};
}

AmountReading ReadAmountOf(AmountKind kind, const QString& text)
{
    const AmountLimits limits = LimitsOf(kind);
    const QString trimmed = text.trimmed();
    // The length is checked before parsing, so overlong text never reaches the parser.
    if (trimmed.size() > limits.MaxLength)
        return {std::nullopt, Refused(kind, text)};

    const QLocale culture;
    bool ok = false;
    double value = 0;
    if (kind == AmountKind::Quantity) {
        QLocale strict = culture;
        // Parsing as an integer makes "1.5" fail here, and text with a group separator is refused
        // as well.
        strict.setNumberOptions(strict.numberOptions() | QLocale::RejectGroupSeparator);
        value = double(strict.toLongLong(trimmed, &ok));
    } else {
        value = culture.toDouble(trimmed, &ok);
        // An exponent is for money only ("1e2" cash); a weight is a plain decimal.
        if (ok && kind == AmountKind::Weight && trimmed.contains(culture.exponential(), Qt::CaseInsensitive))
            ok = false;
    }
    if (!ok || !std::isfinite(value))
        return {std::nullopt, Refused(kind, text)};
    const bool aboveMinimum = limits.MinimumIncluded ? value >= limits.Minimum : value > limits.Minimum;
    if (!aboveMinimum || value > limits.Maximum)
        return {std::nullopt, Refused(kind, text)};
    // Decimals are counted on the text, not the value: a weight of "1.2345" parses and is in
    // range, but 4 decimals exceed 3, so it is refused.
    if (limits.Decimals >= 0 && DecimalsIn(trimmed, culture) > limits.Decimals)
        return {std::nullopt, Refused(kind, text)};
    return {value, {}};
}

std::optional<int> CheckedQuantity(qint64 quantity, QString* message)
{
    const AmountLimits limits = LimitsOf(AmountKind::Quantity);
    // The range check runs on the 64-bit value before narrowing, so a sum past int's range is
    // refused instead of wrapping.
    if (quantity >= qint64(limits.Minimum) && quantity <= qint64(limits.Maximum))
        return int(quantity);
    if (message)
        *message = Refused(AmountKind::Quantity, QLocale().toString(quantity));
    return std::nullopt;
}

void LimitBox(QLineEdit* box, AmountKind kind)
{
    box->setMaxLength(LimitsOf(kind).MaxLength);
}

}  // namespace ZOLT::Win10::Views::Controls
