#include "platform/FingerScroll.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QHash>
#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QScroller>
#include <QScrollerProperties>
#include <QStyleHints>
#include <QTimer>

#include <utility>

namespace ZOLT::Platform {

namespace {

// One filter for the whole application: the mouse events Qt makes from a
// finger reach the widget under it (a tile's button, a row's name box), not
// the view, so they are caught on their way there.
class FingerFilter : public QObject
{
public:
    static FingerFilter& Instance()
    {
        static QPointer<FingerFilter> filter;
        if (!filter) {
            filter = new FingerFilter(qApp);
            qApp->installEventFilter(filter);
        }
        return *filter;
    }

    void Add(QWidget* viewport, FingerHold onHold)
    {
        if (!m_views.contains(viewport))
            connect(viewport, &QObject::destroyed, this, [this, viewport] { m_views.remove(viewport); });
        m_views.insert(viewport, std::move(onHold));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            break;
        default:
            return false;
        }
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Made from a finger: Qt's (or the system's) mouse events of a touch
        // screen carry that screen.
        const QPointingDevice* device = mouse->pointingDevice();
        if (m_replaying || !device || device->type() != QInputDevice::DeviceType::TouchScreen
            || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);

        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            QWidget* viewport = ViewportOf(widget);
            if (!viewport)
                return false;
            // A second tap comes as a press and a double click: the press
            // is the tap, the double click is dropped.
            if (event->type() == QEvent::MouseButtonDblClick)
                return true;
            Begin(viewport, widget, mouse);
            return true;
        }
        if (!m_touch.viewport)
            return false;
        if (event->type() == QEvent::MouseMove) {
            const QPointF moved = mouse->globalPosition() - m_touch.global;
            if (m_touch.state == State::Waiting
                && qAbs(moved.x()) + qAbs(moved.y()) >= QApplication::startDragDistance()) {
                m_touch.state = State::Swipe;
                m_hold.stop();
            }
            return true;
        }
        // Released.
        m_hold.stop();
        const Touch touch = std::exchange(m_touch, Touch{});
        if (touch.state == State::Waiting && touch.target)
            Tap(touch);
        return true;
    }

private:
    enum class State { Waiting, Swipe, Held, Stopped };
    struct Touch
    {
        QPointer<QWidget> viewport;
        QPointer<QWidget> target;
        QPointF local;
        QPointF global;
        Qt::KeyboardModifiers modifiers;
        State state = State::Waiting;
    };

    explicit FingerFilter(QObject* parent) : QObject(parent)
    {
        m_hold.setSingleShot(true);
        connect(&m_hold, &QTimer::timeout, this, &FingerFilter::Held);
    }

    QWidget* ViewportOf(QWidget* widget) const
    {
        for (QWidget* w = widget; w; w = w->parentWidget()) {
            if (m_views.contains(w))
                return w;
        }
        return nullptr;
    }

    void Begin(QWidget* viewport, QWidget* target, const QMouseEvent* press)
    {
        m_hold.stop();
        m_touch = Touch{viewport, target, press->position(), press->globalPosition(), press->modifiers()};
        // A finger that lands on a gliding list stops it; that is all it does.
        if (QScroller::hasScroller(viewport) && QScroller::scroller(viewport)->state() == QScroller::Scrolling) {
            m_touch.state = State::Stopped;
            return;
        }
        if (m_views.value(viewport))
            m_hold.start(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    }

    void Held()
    {
        if (m_touch.state != State::Waiting || !m_touch.viewport)
            return;
        m_touch.state = State::Held;
        QWidget* viewport = m_touch.viewport;
        // The finger now carries something: the list stays where it is.
        if (QScroller::hasScroller(viewport))
            QScroller::scroller(viewport)->stop();
        const QPoint at = viewport->mapFromGlobal(m_touch.global).toPoint();
        const FingerHold onHold = m_views.value(viewport);
        if (onHold)
            onHold(at);
    }

    // The touch was a tap: the widget under it gets the press and release a
    // mouse would have given it.
    void Tap(const Touch& touch)
    {
        QPointer<QWidget> target = touch.target;
        // A press the window system makes gives the focus first (to a box
        // tapped into); one sent from here does not, so it is given here.
        for (QWidget* w = target; w; w = w->parentWidget()) {
            if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
                w->setFocus(Qt::MouseFocusReason);
                break;
            }
            if (w->isWindow())
                break;
        }
        if (!target)
            return;
        m_replaying = true;
        QMouseEvent press(QEvent::MouseButtonPress, touch.local, touch.global, Qt::LeftButton, Qt::LeftButton,
                          touch.modifiers);
        QApplication::sendEvent(target, &press);
        if (target) {
            QMouseEvent release(QEvent::MouseButtonRelease, touch.local, touch.global, Qt::LeftButton, Qt::NoButton,
                                touch.modifiers);
            QApplication::sendEvent(target, &release);
        }
        m_replaying = false;
    }

    QHash<QWidget*, FingerHold> m_views;
    Touch m_touch;
    QTimer m_hold;
    bool m_replaying = false;
};

}  // namespace

void FollowFinger(QAbstractScrollArea* area, FingerHold onHold)
{
    QWidget* viewport = area->viewport();
    if (auto* view = qobject_cast<QAbstractItemView*>(area)) {
        // Row by row, a list would jump under the finger.
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    }
    QScroller::grabGesture(viewport, QScroller::TouchGesture);
    QScroller* scroller = QScroller::scroller(viewport);
    QScrollerProperties properties = scroller->scrollerProperties();
    // A list's end is its end: it does not pull away from its edge.
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    scroller->setScrollerProperties(properties);
    FingerFilter::Instance().Add(viewport, std::move(onHold));
}

}  // namespace ZOLT::Platform
