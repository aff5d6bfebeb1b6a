/*
 * Draws a turning accent-coloured arc: while active, a looping animation runs from 0 to 360 once a
 * second, and each new value repaints the widget.
 */
#include "platform/ProgressRing.h"

#include "platform/Theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace ZOLT::Platform {

ProgressRing::ProgressRing(QWidget* parent) : QWidget(parent), m_turn(new QVariantAnimation(this))
{
    m_turn->setStartValue(0);
    m_turn->setEndValue(360);
    m_turn->setDuration(1000);
    // -1 loops until SetIsActive(false) stops it.
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void ProgressRing::SetIsActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (active)
        m_turn->start();
    else
        m_turn->stop();
    update();
}

void ProgressRing::paintEvent(QPaintEvent*)
{
    // Inactive, nothing is painted, so the ring is empty.
    if (!m_active)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Example: a 48×48 widget gives a 40-pixel ring inset 4 pixels on each side, leaving room for
    // the 5-pixel pen.
    const int side = qMin(width(), height()) - 8;
    const QRectF ring((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    painter.setPen(QPen(Theme::Accent, 5, Qt::SolidLine, Qt::RoundCap));
    // Angles in sixteenths of a degree, counter-clockwise: the arc turns clockwise.
    painter.drawArc(ring, -m_turn->currentValue().toInt() * 16, 270 * 16);
}

}  // namespace ZOLT::Platform
