#pragma once
// Placeholder until the real screen is built: a clearly empty page.

#include "Views/PlaceholderPage.h"

namespace ZOLT::Win10::Views {

class SalesReport : public PlaceholderPage
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit SalesReport(QWidget* parent = nullptr) : PlaceholderPage(tr("Sales report"), parent) {}
};

} // namespace ZOLT::Win10::Views
