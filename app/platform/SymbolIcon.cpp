/*
 * Draws a fixed set of line symbols with QPainter. The widget paints its one symbol in the colour
 * set for its enabled state; when no colour was set, it uses the palette's foreground colour for
 * that state. The static Paint draws any symbol into any rectangle by mapping a 24-unit grid onto
 * the largest square centred in it, so each symbol's coordinates are written once in grid units.
 * SetColors only stores the two colours and asks for a repaint.
 */
#include "platform/SymbolIcon.h"

#include <QPainter>
#include <QTransform>
#include <QtMath>

namespace ZOLT::Platform {

SymbolIcon::SymbolIcon(Symbol symbol, QWidget* parent) : QWidget(parent), m_symbol(symbol)
{
    // The size is pinned to the hint of 26 x 26, so a layout never stretches or squeezes the icon.
    setFixedSize(sizeHint());
    // The icon receives no mouse events, so an icon placed inside a button leaves the button
    // pressable through it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolIcon::SetColors(const QColor& enabled, const QColor& disabled)
{
    m_enabled = enabled;
    m_disabled = disabled;
    update();
}

void SymbolIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A QColor that was never set is invalid, so before SetColors is called the palette's
    // foreground colour for the current state is used.
    QColor color = isEnabled() ? m_enabled : m_disabled;
    if (!color.isValid())
        color = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole());
    Paint(painter, rect(), m_symbol, color);
}

// Every symbol is drawn on a 24 x 24 grid and scaled to the rectangle.
void SymbolIcon::Paint(QPainter& painter, const QRectF& rect, Symbol symbol, const QColor& color)
{
    // Save and restore bracket the transform, pen and brush changes, so a button that calls Paint
    // gets its painter back unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // For a 26 x 40 rectangle at the origin, side is 26, the grid origin moves to (0, 7) and one
    // grid unit becomes 26 / 24, about 1.08 pixels.
    const qreal side = qMin(rect.width(), rect.height());
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / 24.0, side / 24.0);
    // The pen width is in grid units and scales with the symbol: 1.8 pixels at side 24, 3.6 at
    // side 48.
    QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);

    switch (symbol) {
    case Symbol::Back:
        painter.drawLine(QPointF(4, 12), QPointF(20, 12));
        painter.drawPolyline(QPolygonF({{11, 5}, {4, 12}, {11, 19}}));
        break;
    case Symbol::Sale: {  // a shopping cart
        painter.drawPolyline(QPolygonF({{2, 4}, {5, 4}, {8, 16}, {19, 16}, {21, 7}, {6, 7}}));
        // The brush is set only after the cart's outline is drawn, so only the two wheels are
        // filled; restore clears it again.
        painter.setBrush(color);
        painter.drawEllipse(QPointF(9, 20), 1.6, 1.6);
        painter.drawEllipse(QPointF(18, 20), 1.6, 1.6);
        break;
    }
    case Symbol::Manufacturers:  // a factory
        painter.drawPolyline(
            QPolygonF({{3, 21}, {3, 10}, {9, 14}, {9, 10}, {15, 14}, {15, 4}, {20, 4}, {20, 21}, {3, 21}}));
        painter.drawLine(QPointF(7, 17), QPointF(9, 17));
        painter.drawLine(QPointF(12, 17), QPointF(14, 17));
        break;
    case Symbol::Categories:  // a small tree of boxes
        painter.drawRect(QRectF(3, 3, 7, 5));
        painter.drawRect(QRectF(13, 10, 8, 4));
        painter.drawRect(QRectF(13, 17, 8, 4));
        painter.drawPolyline(QPolygonF({{6.5, 8}, {6.5, 19}, {13, 19}}));
        painter.drawLine(QPointF(6.5, 12), QPointF(13, 12));
        break;
    case Symbol::Summary:  // a list
        // The rows lie at y = 6, 12 and 18; each dot is one round-capped point, as wide as the
        // pen.
        for (int row = 0; row < 3; ++row) {
            const qreal y = 6 + row * 6;
            painter.drawLine(QPointF(8, y), QPointF(21, y));
            painter.drawPoint(QPointF(4, y));
        }
        break;
    case Symbol::Report:  // a bar chart
        painter.drawLine(QPointF(3, 21), QPointF(21, 21));
        painter.drawRect(QRectF(5, 12, 3, 9));
        painter.drawRect(QRectF(10.5, 6, 3, 15));
        painter.drawRect(QRectF(16, 9, 3, 12));
        break;
    case Symbol::Settings: {  // a cog
        // Eight teeth, one every 45 degrees, each a radial stroke from the rim at radius 6.5 out
        // to 9.5.
        for (int tooth = 0; tooth < 8; ++tooth) {
            const qreal a = qDegreesToRadians(tooth * 45.0);
            painter.drawLine(QPointF(12 + 6.5 * qCos(a), 12 + 6.5 * qSin(a)),
                             QPointF(12 + 9.5 * qCos(a), 12 + 9.5 * qSin(a)));
        }
        painter.drawEllipse(QPointF(12, 12), 6.5, 6.5);
        painter.drawEllipse(QPointF(12, 12), 2.5, 2.5);
        break;
    }
    case Symbol::Globe:
        painter.drawEllipse(QPointF(12, 12), 9, 9);
        // The narrower ellipse, 4 across and 9 high, forms the meridian curves inside the outline.
        painter.drawEllipse(QPointF(12, 12), 4, 9);
        painter.drawLine(QPointF(3, 12), QPointF(21, 12));
        painter.drawLine(QPointF(12, 3), QPointF(12, 21));
        break;
    case Symbol::Exit:  // the power symbol: a ring open at the top and a bar
        // Qt measures arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // Starting at 120 and spanning 300 degrees leaves a 60-degree gap centred on the top,
        // where the bar stands.
        painter.drawArc(QRectF(4, 4, 16, 16), 120 * 16, 300 * 16);
        painter.drawLine(QPointF(12, 2.5), QPointF(12, 11));
        break;
    case Symbol::FullScreen:  // four corners pointing out
    case Symbol::BackToWindow: {  // four corners pointing in
        // One corner at the top left, turned a quarter at a time about the centre.
        const QPolygonF corner =
            symbol == Symbol::FullScreen ? QPolygonF({{3, 9}, {3, 3}, {9, 3}}) : QPolygonF({{3, 9}, {9, 9}, {9, 3}});
        for (int quarter = 0; quarter < 4; ++quarter) {
            QTransform turn;
            // Translating, rotating and translating back turns about the grid centre (12, 12).
            // With y pointing down, quarter 1 maps the corner point (3, 3) to (21, 3), the top
            // right.
            turn.translate(12, 12).rotate(90 * quarter).translate(-12, -12);
            painter.drawPolyline(turn.map(corner));
        }
        break;
    }
    case Symbol::Keyboard:
        // Two rows of four key dots at x = 6, 10, 14 and 18, and a space bar below them.
        painter.drawRoundedRect(QRectF(2, 6, 20, 13), 2, 2);
        for (int col = 0; col < 4; ++col) {
            painter.drawPoint(QPointF(6 + col * 4, 10));
            painter.drawPoint(QPointF(6 + col * 4, 13));
        }
        painter.drawLine(QPointF(8, 16), QPointF(16, 16));
        break;
    }
    painter.restore();
}

}  // namespace ZOLT::Platform
