#pragma once
// Placeholder until the real screen is built: a clearly empty page.

#include "Views/PlaceholderPage.h"

namespace ZOLT::Win10::Views {

class MainPage : public PlaceholderPage
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit MainPage(QWidget* parent = nullptr) : PlaceholderPage(tr("Sale"), parent) {}
};

} // namespace ZOLT::Win10::Views
