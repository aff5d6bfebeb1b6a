#pragma once
// Placeholder until the real screen is built: a clearly empty page.

#include "Views/PlaceholderPage.h"

namespace ZOLT::Win10::Views {

class OrderSummary : public PlaceholderPage
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit OrderSummary(QWidget* parent = nullptr) : PlaceholderPage(tr("Order summary"), parent) {}
};

} // namespace ZOLT::Win10::Views
