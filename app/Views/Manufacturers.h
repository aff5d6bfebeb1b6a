#pragma once
// Placeholder until the real screen is built: a clearly empty page.

#include "Views/PlaceholderPage.h"

namespace ZOLT::Win10::Views {

class Manufacturers : public PlaceholderPage
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit Manufacturers(QWidget* parent = nullptr) : PlaceholderPage(tr("Manufacturers"), parent) {}
};

} // namespace ZOLT::Win10::Views
