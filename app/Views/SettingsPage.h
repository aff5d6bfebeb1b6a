#pragma once
// Placeholder until the real screen is built: a clearly empty page.

#include "Views/PlaceholderPage.h"

namespace ZOLT::Win10::Views {

class SettingsPage : public PlaceholderPage
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit SettingsPage(QWidget* parent = nullptr) : PlaceholderPage(tr("Settings"), parent) {}
};

} // namespace ZOLT::Win10::Views
