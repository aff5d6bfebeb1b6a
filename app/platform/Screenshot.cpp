/*
 * Resizes, polishes and lays out a widget, lets pending events run, then grabs it into a PNG file,
 * creating the target folder first.
 */
#include "platform/Screenshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QPixmap>
#include <QWidget>

namespace ZOLT::Platform {

bool SaveScreenshot(QWidget* widget, const QString& path, const QSize& size)
{
    if (widget == nullptr)
        return false;
    if (size.isValid())
        widget->resize(size);
    widget->ensurePolished();
    if (widget->layout())
        widget->layout()->activate();
    // Let pending layout and paint requests settle before the grab.
    QCoreApplication::processEvents();
    // Without the folder the save would fail; mkpath creates any missing parents.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return widget->grab().save(path, "PNG");
}

}  // namespace ZOLT::Platform
