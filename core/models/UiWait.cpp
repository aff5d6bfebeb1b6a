#include "models/UiWait.h"

#include "models/BackEndWait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>

#include <mutex>
#include <optional>

namespace ZOLT::Win10::Core::Models {

struct UiWait::Done::State
{
    std::mutex mutex;
    bool done = false;
    QEventLoop* loop = nullptr;  // while someone waits in it
};

void UiWait::Done::operator()() const
{
    if (!m_state)
        return;
    const std::lock_guard lock(m_state->mutex);
    m_state->done = true;
    // Queued: this may be any thread, and the loop may be just starting.
    if (m_state->loop)
        QMetaObject::invokeMethod(m_state->loop, &QEventLoop::quit, Qt::QueuedConnection);
}

namespace {

bool OnUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The UI thread's one wait; touched on the UI thread only.
struct Current
{
    bool active = false;
    bool stoppable = false;
    bool stopped = false;
    QEventLoop* loop = nullptr;
};

Current& current()
{
    static Current state;
    return state;
}

UiWait::InputGate& gate()
{
    static UiWait::InputGate g;
    return g;
}

struct Hold
{
    UiWait::InputHold hold;
    std::function<void()> waitOver;
};

Hold& hold()
{
    static Hold h;
    return h;
}

bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::Gesture:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// Keeps user input from the till for the wait's length. What the app does
// not hold is dropped, so a tap on a screen that looked busy never acts once
// the wait is over.
class InputFilter : public QObject
{
protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (!IsInput(event->type()))
            return false;
        // A window hands its input on to the widget it is for, where it is
        // judged; a shortcut goes to its own object and never passes.
        if (receiver->isWindowType() && event->type() != QEvent::Shortcut)
            return false;
        const UiWait::InputGate& pass = gate();
        if (current().stoppable && pass && pass(receiver, event))
            return false;
        if (hold().hold)
            hold().hold(receiver, event);
        return true;
    }
};

// Waits in a local loop until done is said (or the wait is stopped).
void Loop(const std::shared_ptr<UiWait::Done::State>& state, Current* ui)
{
    QEventLoop loop;
    {
        const std::lock_guard lock(state->mutex);
        if (state->done)
            return;
        state->loop = &loop;
    }
    if (ui)
        ui->loop = &loop;
    loop.exec();
    const std::lock_guard lock(state->mutex);
    state->loop = nullptr;
}

}  // namespace

UiWait::End UiWait::Run(const QString& peer, Stop stop, const std::function<void(const Done&)>& start)
{
    Done done;
    done.m_state = std::make_shared<Done::State>();
    if (!OnUiThread()) {
        start(done);
        Loop(done.m_state, nullptr);
        return End::Done;
    }

    RefuseIfWaiting();
    // Said last, once the wait is over and its filter gone.
    struct Over
    {
        ~Over()
        {
            if (hold().waitOver)
                hold().waitOver();
        }
    } over;
    Current& ui = current();
    ui = {true, stop == Stop::Offered, false, nullptr};
    struct Leave
    {
        ~Leave() { current() = {}; }
    } leave;
    std::optional<BackEndWait::Scope> announced;
    if (!peer.isEmpty())
        announced.emplace(peer);
    InputFilter filter;
    QCoreApplication::instance()->installEventFilter(&filter);
    struct Unfilter
    {
        InputFilter* filter;
        ~Unfilter() { QCoreApplication::instance()->removeEventFilter(filter); }
    } unfilter{&filter};

    start(done);
    // Each turn ends when done is said or the cashier stops; a stop that
    // came while start ran counts as well.
    while (!ui.stopped) {
        {
            const std::lock_guard lock(done.m_state->mutex);
            if (done.m_state->done)
                break;
        }
        Loop(done.m_state, &ui);
        ui.loop = nullptr;
    }
    return ui.stopped ? End::Stopped : End::Done;
}

void UiWait::RefuseIfWaiting()
{
    if (OnUiThread() && current().active)
        throw WaitRefused(QStringLiteral(
            "The till is still waiting for an earlier call to the back end. Try again when it is done."));
}

bool UiWait::Waiting()
{
    return current().active;
}

bool UiWait::CanStop()
{
    return current().active && current().stoppable && !current().stopped;
}

void UiWait::StopWaiting()
{
    Current& ui = current();
    if (!ui.active || !ui.stoppable)
        return;
    ui.stopped = true;
    if (ui.loop)
        ui.loop->quit();
}

void UiWait::SetInputGate(InputGate g)
{
    gate() = std::move(g);
}

void UiWait::SetInputHold(InputHold h, std::function<void()> waitOver)
{
    hold() = {std::move(h), std::move(waitOver)};
}

}  // namespace ZOLT::Win10::Core::Models
