#pragma once
// The controls a finger uses that are smaller than a touch target: every
// visible button, box, switch and picker under root whose width or height
// is below least, each named with its size (empty when all are large
// enough). Header only: the tests that use it link Qt Widgets.

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

namespace ZoltTest {

inline QStringList SmallTouchTargets(QWidget* root, int least)
{
    QStringList small;
    const auto check = [&](QWidget* w) {
        if (!w->isVisibleTo(root) || !w->isEnabled())
            return;
        if (w->width() < least || w->height() < least) {
            const QString name =
                w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
            small.append(QStringLiteral("%1 %2x%3").arg(name).arg(w->width()).arg(w->height()));
        }
    };
    for (auto* w : root->findChildren<QAbstractButton*>())
        check(w);
    for (auto* w : root->findChildren<QLineEdit*>()) {
        // The box inside a spin box or picker is measured as the picker.
        if (!qobject_cast<QAbstractSpinBox*>(w->parentWidget()) && !qobject_cast<QComboBox*>(w->parentWidget()))
            check(w);
    }
    for (auto* w : root->findChildren<QAbstractSpinBox*>())
        check(w);
    for (auto* w : root->findChildren<QComboBox*>())
        check(w);
    return small;
}

}  // namespace ZoltTest
