#pragma once
// The catalogue of a large shop, made the same way for every measure: names
// of three shop words and a size ("cola" is in about three of ten names, "e"
// in nearly all), a description, a GTIN and SKU per product, a third of the
// products with one or two tier prices, every eleventh sold by weight.

#include "models/ObservableList.h"
#include "models/ZOLT_Product.h"

#include <QByteArray>
#include <QString>

namespace TillBench {

using Catalogue = ZOLT::Win10::Core::Models::ObservableList<ZOLT::Win10::Core::Models::ZOLT_Product>;

std::shared_ptr<Catalogue> MakeCatalogue(int products);

// The product cache text of that catalogue, as the till writes it.
QByteArray CacheText(int products);

// The scan code of the product at index i.
QString CodeOf(int i);

}  // namespace TillBench
