#pragma once
// What this version of the till brings, in a few lines, with one button that
// closes it.

#include "platform/ContentDialog.h"

namespace ZOLT::Win10::Views {

class WhatsNewDialog : public ZOLT::Platform::ContentDialog
{
    Q_OBJECT
public:
    explicit WhatsNewDialog(QWidget* parent = nullptr);
};

}  // namespace ZOLT::Win10::Views
