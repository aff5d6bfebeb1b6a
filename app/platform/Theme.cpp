/*
 * Applies the application's font and base style sheet, and builds the style sheets from the
 * constants in Theme.h, so a size or colour changes in the header alone.
 */
#include "platform/Theme.h"

#include <QApplication>
#include <QFont>

namespace ZOLT::Platform::Theme {

void Install(QApplication& app)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(BodyPointSize);
    app.setFont(font);
    // This sheet reaches every widget; a widget's own sheet, such as the one TouchDialog sets,
    // refines it for that widget.
    app.setStyleSheet(ApplicationStyleSheet());
}

QString ApplicationStyleSheet()
{
    // The single %1 marker fills both minimum heights with CompactTarget, 44 px.
    return QStringLiteral(
               "QPushButton { min-height: %1px; padding: 6px 16px; }"
               "QLineEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit { min-height: %1px; padding: 0 8px; }"
               "QCheckBox::indicator, QRadioButton::indicator { width: 24px; height: 24px; }")
        .arg(CompactTarget);
}

QString DialogButtonStyleSheet()
{
    // After %1 (56 px) and %2 (BodyPointSize + 2 = 14 pt), the two-string arg fills %3, which
    // appears twice, and %4 in one pass with the colours' #rrggbb names.
    return QStringLiteral(
               "QPushButton { min-height: %1px; min-width: 140px; padding: 6px 24px;"
               " font-size: %2pt; border-radius: 6px; border: 1px solid #b8c2cc; background: #ffffff; color: #1c2631; }"
               "QPushButton:pressed { background: #e3e8ee; }"
               "QPushButton:disabled { color: #9aa5b1; background: #f0f2f4; }"
               "QPushButton[accent=\"true\"] { background: %3; color: white; border-color: %3; }"
               "QPushButton[accent=\"true\"]:pressed { background: %4; }")
        .arg(TouchTarget)
        .arg(BodyPointSize + 2)
        .arg(Accent.name(), AccentPressed.name());
}

}  // namespace ZOLT::Platform::Theme
