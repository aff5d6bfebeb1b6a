/*
 * Paints a checkable button as a rounded track with a knob and, beside it, the text for the
 * current state; QAbstractButton keeps the checked state and handles taps and setChecked. The
 * constructor turns every toggled into a repaint followed by Toggled. The content setters refresh
 * both the size hint and the picture, because the wider text sets the widget's width.
 */
#include "platform/ToggleSwitch.h"

#include "platform/Theme.h"

#include <QPainter>

#include <algorithm>

namespace ZOLT::Platform {

namespace {

constexpr int kTrackWidth = 64;
constexpr int kTrackHeight = 32;
constexpr int kGap = 14;

}  // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(Theme::TouchTarget);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // QAbstractButton emits toggled for setChecked as well as for taps, so SetIsOn also raises
    // Toggled; the repaint is scheduled before the signal goes out.
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        update();
        emit Toggled(on);
    });
}

void ToggleSwitch::SetOnContent(const QString& text)
{
    m_on = text;
    // The wider text determines sizeHint, so the layout is told to ask for the size again.
    updateGeometry();
    update();
}

void ToggleSwitch::SetOffContent(const QString& text)
{
    m_off = text;
    updateGeometry();
    update();
}

QSize ToggleSwitch::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int text = std::max(metrics.horizontalAdvance(m_on), metrics.horizontalAdvance(m_off));
    // The width is the track, the gap, the wider text and 8 px of slack; with texts 30 and 50 px
    // wide this gives 136 x 56.
    return {kTrackWidth + kGap + text + 8, Theme::TouchTarget};
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool on = IsOn();
    // The track is centred vertically and starts at x = 1, so the left half of the 2-px pen is not
    // cut off at the widget's edge.
    const QRectF track(1, (height() - kTrackHeight) / 2.0, kTrackWidth, kTrackHeight);
    const QColor fill = !isEnabled() ? QColor(0xc8, 0xcd, 0xd3) : on ? Theme::Accent : QColor(0xff, 0xff, 0xff);
    painter.setPen(QPen(on && isEnabled() ? Theme::Accent : QColor(0x5b, 0x66, 0x73), 2));
    painter.setBrush(fill);
    painter.drawRoundedRect(track, kTrackHeight / 2.0, kTrackHeight / 2.0);

    // The knob is 20 px across, inset 6 px inside the 32-px track: off, it sits at left + 6; on,
    // at right - 26.
    const qreal knob = kTrackHeight - 12;
    const qreal x = on ? track.right() - 6 - knob : track.left() + 6;
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? QColor(Qt::white) : QColor(0x5b, 0x66, 0x73));
    painter.drawEllipse(QRectF(x, track.top() + 6, knob, knob));

    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    // The text fills whatever width is left to the right of the track and the gap.
    const QRect text(kTrackWidth + kGap, 0, width() - kTrackWidth - kGap, height());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, on ? m_on : m_off);
}

}  // namespace ZOLT::Platform
