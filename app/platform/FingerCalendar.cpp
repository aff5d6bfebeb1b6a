/*
 * Enlarges a date picker and its popup calendar so that each part a finger uses is at least
 * Theme::CompactTarget. The parts are the drop-down button, the month arrows, the other tool
 * buttons, the year spin box and the day cells, and the arrows and the day table are found by Qt's
 * internal object names.
 */
#include "platform/FingerCalendar.h"

#include "platform/Theme.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QHeaderView>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>

namespace ZOLT::Platform {

void FitCalendarToFinger(QDateEdit* picker)
{
    const int target = Theme::CompactTarget;
    picker->setMinimumHeight(target);
    picker->setStyleSheet(QStringLiteral("QDateEdit::drop-down { width: %1px; }").arg(target));
    QCalendarWidget* calendar = picker->calendarWidget();
    // Without a calendar popup, only the picker's own height and drop-down width are changed.
    if (!calendar)
        return;
    // Dropping the week-number column leaves exactly seven day columns across the width.
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The arrows are small icons on their own; each becomes a square target.
    for (auto* button : calendar->findChildren<QToolButton*>()) {
        const bool arrow = button->objectName() == QLatin1String("qt_calendar_prevmonth")
            || button->objectName() == QLatin1String("qt_calendar_nextmonth");
        if (arrow) {
            button->setMinimumSize(target, target);
            // The icon is half the button, so a target of 40 gives a 40×40 button with a 20×20
            // arrow.
            button->setIconSize(QSize(target / 2, target / 2));
        } else {
            button->setMinimumHeight(target);
        }
    }
    for (auto* year : calendar->findChildren<QSpinBox*>())
        year->setMinimumHeight(target);
    // Seven days across, a row of day names and six weeks down.
    if (auto* days = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"))) {
        days->horizontalHeader()->setMinimumSectionSize(target);
        days->verticalHeader()->setMinimumSectionSize(target);
    }
    // Eight rows of target height cover the day-name row, six weeks and the navigation bar above
    // the table.
    calendar->setMinimumSize(7 * target, 8 * target);
}

}  // namespace ZOLT::Platform
