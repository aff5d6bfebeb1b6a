/*
 * Swaps a container's content widget in its box layout, deleting the old one later and adding the
 * new one with the given stretch.
 */
#include "platform/ContentSlot.h"

#include <QBoxLayout>
#include <QWidget>

namespace ZOLT::Platform {

QWidget* ReplaceContent(QBoxLayout* layout, QWidget* current, QWidget* content, int stretch)
{
    if (current == content)
        return content;
    if (current) {
        layout->removeWidget(current);
        current->deleteLater();
    }
    if (content)
        layout->addWidget(content, stretch);
    return content;
}

}  // namespace ZOLT::Platform
