#pragma once
// Saves what a widget shows as a PNG file, also under the offscreen platform:
// for tests and for the pictures in the docs.

#include <QSize>
#include <QString>

class QWidget;

namespace ZOLT::Platform {

// Lays the widget out at its current size (or at size when given) and
// writes it to path. Answers whether the file was written.
bool SaveScreenshot(QWidget* widget, const QString& path, const QSize& size = {});

}  // namespace ZOLT::Platform
