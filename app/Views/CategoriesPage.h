#pragma once
// Placeholder until the real screen is built: a clearly empty page.

#include "Views/PlaceholderPage.h"

namespace ZOLT::Win10::Views {

class CategoriesPage : public PlaceholderPage
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit CategoriesPage(QWidget* parent = nullptr) : PlaceholderPage(tr("Categories"), parent) {}
};

} // namespace ZOLT::Win10::Views
