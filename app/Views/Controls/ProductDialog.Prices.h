#pragma once
// The product editor's price and tax arithmetic, without widgets: how a box's
// text reads as a number, how a number is written back, and how a price with
// tax, a tier's total and a unit price turn into one another.
//
// r is the tax rate as a fraction (0.13 for 13 %). Texts are read and written
// in the current culture (QLocale()), so a German till reads "3,25".

#include <QString>

namespace ZOLT::Win10::Views::Controls::ProductPrices {

// A price box read strictly: what parses in the current culture, trimmed.
// "inf" and "nan" parse but are no price: *ok false and 0, as for letters and
// empty text.
double ReadPrice(const QString& text, bool* ok);

// A box read leniently: the strict reading, or 0 for text that does not read.
double ReadNumber(const QString& text);

// The default text of a number in the current culture: up to 15 significant
// digits, no group separators.
QString NumberText(double value);

// The price without tax of a price that includes it: g - g / (r + 1) × r, in
// that order, to 4 places.
double NetOf(double gross, double r);

// The price with tax of a net price, unrounded.
double GrossOf(double net, double r);

// A tier's total: quantity × price × tax multiplier, to 2 places.
double TierTotal(int qty, double price, double tax);

// The new-tier form's unit price from its total: divided by the quantity
// first (to 4 places), then the tax taken out when taxable. 0 without a
// quantity.
double NewTierPriceFromTotal(double total, int qty, bool taxable, double r);

// A tier row's unit price from its total: the tax taken out first when
// taxable, then divided by the quantity (to 4 places). 0 without a quantity.
double TierPriceFromTotal(double total, int qty, bool taxable, double r);

}  // namespace ZOLT::Win10::Views::Controls::ProductPrices
