#pragma once
// The amounts a cashier types into the sale screen's boxes, and what a shop
// can mean by them. Every box of money, quantity or weight reads its text
// here: a typo, a scan in the wrong box or a runaway number gives a message
// in plain words and no value, so the line or payment keeps its last good one.
//
// Bounds (one line of the cart, one payment):
//   quantity  whole number, 1 to 9999
//   price     above 0, at most 99999.99 (a catalogue price may carry more
//             decimals than the cents shown)
//   weight    above 0, at most 999.999, at most 3 decimals
//   cash      0 to 99999.99 (more decimals are rounded to the cent at payment)
// No box accepts more than MaxLength characters, so no one types 30 digits.

#include <QString>

#include <optional>

class QLineEdit;

namespace ZOLT::Win10::Views::Controls {

enum class AmountKind { Quantity, Price, Weight, Cash };

struct AmountLimits
{
    double Minimum;  // the least value allowed
    bool MinimumIncluded;  // false: the value must be above Minimum
    double Maximum;
    int Decimals;  // -1: any number of decimals
    int MaxLength;  // characters a box of this kind takes
};

AmountLimits LimitsOf(AmountKind kind);

struct AmountReading
{
    std::optional<double> Value;  // none when refused
    QString Message;  // why it was refused; empty when accepted
};

// Reads text as an amount of kind in the current culture (white space around
// it, a sign, group separators, a decimal point; an exponent only for money).
AmountReading ReadAmountOf(AmountKind kind, const QString& text);

// A whole quantity, or none when it would leave 1 to 9999; message says why.
std::optional<int> CheckedQuantity(qint64 quantity, QString* message);

// Caps what can be typed into box to the kind's length.
void LimitBox(QLineEdit* box, AmountKind kind);

}  // namespace ZOLT::Win10::Views::Controls
