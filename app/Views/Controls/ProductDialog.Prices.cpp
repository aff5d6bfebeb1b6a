/*
 * Works out the widget-free price arithmetic: box text read as a finite number, numbers written
 * back, and conversions between net, gross, totals and unit prices. At 13 %, NetOf(11.3, 0.13) =
 * 11.3 − 11.3 / 1.13 × 0.13 = 11.3 − 1.3 = 10, and GrossOf(10, 0.13) = 11.3.
 */
#include "Views/Controls/ProductDialog.Prices.h"

#include "models/Rounding.h"
#include "utilities/LocalSettings.h"

#include <QLocale>
#include <QVariant>

#include <cmath>

namespace ZOLT::Win10::Views::Controls::ProductPrices {

using Core::Models::Round2;
using Core::Models::RoundTo;
using Helpers::LocalSettings;

double ReadPrice(const QString& text, bool* ok)
{
    const double value = LocalSettings::toDouble(QVariant(text), ok);
    if (std::isfinite(value))
        return value;
    *ok = false;
    return 0;
}

double ReadNumber(const QString& text)
{
    bool ok = false;
    return ReadPrice(text, &ok);
}

QString NumberText(double value)
{
    QLocale culture;
    culture.setNumberOptions(QLocale::OmitGroupSeparator);
    return culture.toString(value, 'g', 15);
}

double NetOf(double gross, double r)
{
    return RoundTo(gross - gross / (r + 1) * r, 4);
}

double GrossOf(double net, double r)
{
    return (r + 1) * net;
}

double TierTotal(int qty, double price, double tax)
{
    return Round2(qty * price * tax);
}

double NewTierPriceFromTotal(double total, int qty, bool taxable, double r)
{
    // A quantity of 0 returns before the division. With a total of 22.6, 2 units and 13 % tax, the
    // unit is 11.3 and its net price is 10.
    if (qty == 0)
        return 0;
    const double unit = RoundTo(total / qty, 4);
    return taxable ? NetOf(unit, r) : unit;
}

double TierPriceFromTotal(double total, int qty, bool taxable, double r)
{
    if (qty == 0)
        return 0;
    // Here the tax comes out of the whole total first: NetOf(22.6) = 20, and 20 / 2 = 10. The two
    // orders differ only in how the rounding falls.
    return RoundTo((taxable ? NetOf(total, r) : total) / qty, 4);
}

}  // namespace ZOLT::Win10::Views::Controls::ProductPrices
