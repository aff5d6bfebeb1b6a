#include "shell/WaitOverlay.h"

#include "models/BackEndWait.h"
#include "models/UiWait.h"
#include "platform/Theme.h"
#include "platform/Window.h"

#include <QApplication>
#include <QEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <deque>
#include <memory>

namespace ZOLT::Win10::Views {

namespace {

constexpr int ShowAfterMs = 1000;
// Long enough for a healthy back end to have answered, short enough that a
// cashier with a queue does not wait out the 30 s bounds.
constexpr int OfferStopAfterMs = 3000;

// The one back-end wait the till is in (waits do not overlap on the UI thread;
// a nested one keeps the outer one's start).
struct WaitState
{
    int depth = 0;
    QString peer;
    QString task;
    QElapsedTimer clock;
    QPointer<QTimer> tick;
    QPointer<WaitOverlay> shownOn;
};

WaitState& State()
{
    static WaitState state;
    return state;
}

QWidget* FrontWindow()
{
    // Only a shown window counts: the main window exists before the launch
    // shows it, and just after a dialog closed no window may be active.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible())
        return active;
    if (Platform::Window::HasCurrent() && Platform::Window::Current()->isVisible())
        return Platform::Window::Current();
    // No window has the focus (a dialog just closed): the visible one.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if ((*it)->isVisible() && (*it)->isWindow() && !(*it)->inherits("QMenu") && (*it)->windowType() != Qt::ToolTip)
            return *it;
    }
    return nullptr;
}

// Keys typed during a wait (a scanner's burst may straddle its end) are held
// in order and given once it is over, as the window system would give keys
// it held: to what has the focus then, a dialog the wait ended with
// included, through the app's own key filters. Until all are given, newer
// keys queue behind them.
class HeldKeys : public QObject
{
public:
    static HeldKeys& Instance()
    {
        static auto* held = new HeldKeys(QCoreApplication::instance());
        return *held;
    }

    static bool IsKey(const QEvent* event)
    {
        if (event->type() == QEvent::InputMethod)
            return !static_cast<const QInputMethodEvent*>(event)->commitString().isEmpty();
        return event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    }

    bool Take(const QEvent* event)
    {
        if (!IsKey(event))
            return false;
        // Installed now, so it sees keys before the app's own key filters.
        if (m_queue.empty())
            QCoreApplication::instance()->installEventFilter(this);
        m_queue.emplace_back(event->clone());
        if (!Core::Models::UiWait::Waiting())
            GiveSoon();
        return true;
    }

    void GiveSoon() { QMetaObject::invokeMethod(this, &HeldKeys::Give, Qt::QueuedConnection); }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event == m_giving || receiver->isWindowType())
            return false;
        // A shortcut of a newer key would act before the keys held.
        if (event->type() == QEvent::ShortcutOverride)
            return true;
        return Take(event);
    }

private:
    using QObject::QObject;

    void Give()
    {
        // A wait that began meanwhile holds them on and gives them at its end.
        while (!m_queue.empty() && !Core::Models::UiWait::Waiting()) {
            const std::unique_ptr<QEvent> event = std::move(m_queue.front());
            m_queue.pop_front();
            if (m_queue.empty())
                QCoreApplication::instance()->removeEventFilter(this);
            QObject* target = QGuiApplication::focusObject();
            // A modal dialog not yet active gets them all the same.
            QWidget* modal = QApplication::activeModalWidget();
            auto* widget = qobject_cast<QWidget*>(target);
            if (modal && (!widget || (widget->window() != modal && !modal->isAncestorOf(widget))))
                target = modal->focusWidget() ? modal->focusWidget() : modal;
            if (!target)
                continue;
            QEvent* const outer = m_giving;
            m_giving = event.get();
            QCoreApplication::sendEvent(target, event.get());
            m_giving = outer;
        }
    }

    std::deque<std::unique_ptr<QEvent>> m_queue;
    QEvent* m_giving = nullptr;
};

}  // namespace

WaitOverlay::WaitOverlay(QWidget* window) : QFrame(window)
{
    setObjectName(QStringLiteral("WaitOverlay"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#WaitOverlay { background: rgba(255, 255, 255, 215); }"
                                 "#WaitPanel { background: white; border: 1px solid #888; border-radius: 6px; }"));
    auto* outer = new QVBoxLayout(this);
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("WaitPanel"));
    panel->setMinimumWidth(520);
    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(24, 20, 24, 20);
    inner->setSpacing(12);
    m_step = new QLabel(panel);
    QFont big = m_step->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    m_step->setFont(big);
    m_progress = new QProgressBar(panel);
    m_progress->setTextVisible(true);
    m_wait = new QLabel(panel);
    QFont medium = m_wait->font();
    medium.setPointSizeF(medium.pointSizeF() * 1.1);
    m_wait->setFont(medium);
    m_stop = new QPushButton(QStringLiteral("Stop waiting"), panel);
    m_stop->setObjectName(QStringLiteral("StopWaiting"));
    m_stop->setMinimumHeight(ZOLT::Platform::Theme::TouchTarget);
    m_stop->setMinimumWidth(ZOLT::Platform::Theme::TouchTarget * 4);
    m_stop->setFocusPolicy(Qt::NoFocus);
    connect(m_stop, &QPushButton::clicked, this, [] { Core::Models::UiWait::StopWaiting(); });
    inner->addWidget(m_step);
    inner->addWidget(m_progress);
    inner->addWidget(m_wait);
    inner->addWidget(m_stop, 0, Qt::AlignRight);
    outer->addStretch();
    outer->addWidget(panel, 0, Qt::AlignHCenter);
    outer->addStretch();
    window->installEventFilter(this);
    setGeometry(window->rect());
    hide();
}

WaitOverlay* WaitOverlay::For(QWidget* window)
{
    if (auto* existing = window->findChild<WaitOverlay*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new WaitOverlay(window);
}

QString WaitOverlay::StepText() const
{
    return m_step->text();
}

QString WaitOverlay::WaitText() const
{
    return m_wait->text();
}

void WaitOverlay::SetStep(const QString& text, int done, int total)
{
    m_step->setText(text);
    m_progress->setRange(0, total);
    m_progress->setValue(done);
    m_progress->setFormat(total > 0 ? QStringLiteral("%v of %m") : QString());
    Refresh();
}

void WaitOverlay::SetWait(const QString& text, bool offerStop)
{
    m_wait->setText(text);
    m_stop->setProperty("offered", offerStop && !text.isEmpty());
    Refresh();
}

void WaitOverlay::Refresh()
{
    const bool busy = !m_step->text().isEmpty() || !m_wait->text().isEmpty();
    m_step->setVisible(!m_step->text().isEmpty());
    m_progress->setVisible(!m_step->text().isEmpty() || !m_wait->text().isEmpty());
    if (m_step->text().isEmpty())
        m_progress->setRange(0, 0);
    m_wait->setVisible(!m_wait->text().isEmpty());
    m_stop->setVisible(m_stop->property("offered").toBool());
    setVisible(busy);
    if (busy) {
        setGeometry(parentWidget()->rect());
        raise();
        // Laid out now: the wait that follows may not give the event loop a turn first.
        layout()->activate();
        for (QLayout* inner : findChildren<QLayout*>())
            inner->activate();
        repaint();
    }
}

bool WaitOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QFrame::eventFilter(watched, event);
}

void WaitOverlay::InstallBackEndWaitNotice()
{
    WaitState& state = State();
    if (state.tick)
        return;
    state.tick = new QTimer(QCoreApplication::instance());
    state.tick->setInterval(ShowAfterMs);
    QObject::connect(state.tick, &QTimer::timeout, state.tick, [] {
        WaitState& s = State();
        if (s.depth == 0)
            return;
        QWidget* window = FrontWindow();
        if (!window || !window->isVisible())
            return;
        WaitOverlay* overlay = For(window);
        if (s.shownOn && s.shownOn != overlay)
            s.shownOn->SetWait(QString());
        s.shownOn = overlay;
        // Rounded: a coarse timer may fire a little before the full second.
        const qint64 seconds = (s.clock.elapsed() + 500) / 1000;
        overlay->SetWait(
            s.task.isEmpty()
                ? QStringLiteral("The till is waiting for %1 (%2 s).").arg(s.peer).arg(seconds)
                : QStringLiteral("%1: the till is waiting for %2 (%3 s).").arg(s.task, s.peer).arg(seconds),
            s.clock.elapsed() >= OfferStopAfterMs - 500 && Core::Models::UiWait::CanStop());
    });
    // During a wait input reaches the stop button alone, and only once it is offered.
    Core::Models::UiWait::SetInputGate([](QObject* receiver, QEvent*) {
        auto* button = qobject_cast<QPushButton*>(receiver);
        return button && button->objectName() == QLatin1String("StopWaiting")
            && qobject_cast<WaitOverlay*>(button->parentWidget() ? button->parentWidget()->parentWidget() : nullptr)
            && button->isVisible() && button->isEnabled();
    });
    Core::Models::UiWait::SetInputHold([](QObject*, QEvent* event) { return HeldKeys::Instance().Take(event); },
                                       [] { HeldKeys::Instance().GiveSoon(); });
    Core::Models::BackEndWait::SetListener([](bool waiting, const QString& peer, const QString& task) {
        WaitState& s = State();
        if (waiting) {
            if (s.depth++ > 0)
                return;
            s.peer = peer;
            s.task = task;
            s.clock.start();
            if (s.tick)
                s.tick->start();
            return;
        }
        if (s.depth == 0 || --s.depth > 0)
            return;
        if (s.tick)
            s.tick->stop();
        if (s.shownOn)
            s.shownOn->SetWait(QString());
        s.shownOn = nullptr;
    });
}

}  // namespace ZOLT::Win10::Views
