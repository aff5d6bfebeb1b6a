/*
 * Turns show and hide events into one Loaded and one Unloaded signal per visit; the navigation
 * hooks are empty defaults.
 */
#include "platform/Page.h"

#include <QHideEvent>
#include <QShowEvent>

namespace ZOLT::Platform {

Page::Page(QWidget* parent) : QWidget(parent)
{
    // Lets a style sheet paint the page's background.
    setAttribute(Qt::WA_StyledBackground);
}

bool Page::IsPageType(const QMetaObject* type)
{
    return type != nullptr && type->inherits(&Page::staticMetaObject);
}

void Page::OnNavigatedTo(const NavigationEventArgs&) {}
void Page::OnNavigatedFrom(const NavigationEventArgs&) {}

void Page::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Repeated shows raise Loaded only once.
    if (!m_loaded) {
        m_loaded = true;
        emit Loaded();
    }
}

void Page::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A minimised window hides its widgets spontaneously; the page stays loaded.
    if (m_loaded && !event->spontaneous()) {
        m_loaded = false;
        emit Unloaded();
    }
}

}  // namespace ZOLT::Platform
