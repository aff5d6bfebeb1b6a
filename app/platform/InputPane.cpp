/*
 * Shows or hides the input method's on-screen keyboard through QInputMethod, then reports its
 * visibility.
 */
#include "platform/InputPane.h"

#include <QGuiApplication>
#include <QInputMethod>

namespace ZOLT::Platform::InputPane {

bool TryShow()
{
    QInputMethod* method = QGuiApplication::inputMethod();
    method->show();
    return method->isVisible();
}

bool TryHide()
{
    QInputMethod* method = QGuiApplication::inputMethod();
    method->hide();
    return !method->isVisible();
}

}  // namespace ZOLT::Platform::InputPane
