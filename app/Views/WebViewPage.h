#pragma once
// Placeholder until the real screen is built: a clearly empty page.

#include "Views/PlaceholderPage.h"

namespace ZOLT::Win10::Views {

class WebViewPage : public PlaceholderPage
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit WebViewPage(QWidget* parent = nullptr) : PlaceholderPage(tr("Web page"), parent) {}
};

} // namespace ZOLT::Win10::Views
