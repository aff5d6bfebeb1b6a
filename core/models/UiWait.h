#pragma once
// The one way the UI thread waits for work that runs elsewhere (a database
// call's worker, Qt's network thread, the thread pool, the keyring): the
// event loop turns, so the window repaints and timers fire, while no user
// input reaches the till; only a press on the wait panel's stop button may
// pass, and only when the wait can be stopped. Keys are the app's to hold
// and give after the wait (a scanner's burst may straddle its end); the rest
// is dropped.
//
// One wait at a time on the UI thread. A timer or a queued call that runs
// during a wait and starts another wait is refused with WaitRefused before
// its work starts: the inner call does not happen, the outer one goes on
// undisturbed, and the back end sees the calls in the order the cashier
// made them. Nesting the inner wait would let it end the outer one's loop
// late or run its handler in the middle of another (half a sale sent, then a
// catalogue reload), and it could not be run without an event loop either:
// Qt's network replies need one. Queueing would hand a synchronous caller no
// answer. The refused caller shows the message; the cashier tries again.

#include "models/Errors.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QString>

#include <functional>
#include <memory>

class QEvent;
class QObject;

namespace ZOLT::Win10::Core::Models {

// A wait started while the UI thread already waits.
ZOLT_DECLARE_ERROR(WaitRefused, ZoltError)

class UiWait
{
public:
    enum class End { Done, Stopped };
    enum class Stop { NotOffered, Offered };

    // Said once the awaited work has ended, from any thread, any number of
    // times. It may outlive the wait: then it does nothing.
    class Done
    {
    public:
        void operator()() const;
        struct State;  // UiWait's own

    private:
        friend class UiWait;
        std::shared_ptr<State> m_state;
    };

    // Calls start(done), which sets the work going and sees to it that done()
    // is said when it ends, and waits for that. A wait that offers to stop
    // ends early when the cashier stops it (End::Stopped): the work is then
    // the caller's to abandon. peer names what is waited for, announced
    // through BackEndWait while the wait lasts; empty announces nothing.
    // On the UI thread a wait inside a wait throws WaitRefused before start
    // runs. Off the UI thread it is a plain local event loop.
    static End Run(const QString& peer, Stop stop, const std::function<void(const Done&)>& start);

    // The result of work on a pool thread, waited for as Run waits (no stop
    // offered, nothing announced); a failure is rethrown as itself.
    template<class T> static T Await(QFuture<T> future)
    {
        if (!future.isFinished()) {
            QFutureWatcher<T> watcher;
            Run({}, Stop::NotOffered, [&](const Done& done) {
                QObject::connect(&watcher, &QFutureWatcher<T>::finished, &watcher, done);
                watcher.setFuture(future);
                if (future.isFinished())
                    done();
            });
        }
        return future.result();
    }

    // Throws WaitRefused when a wait could not start now: for work that must
    // not even begin unless its wait can follow (a request sent before it is
    // waited for).
    static void RefuseIfWaiting();

    // The UI thread's wait, for the wait panel: is there one, can it be
    // stopped, stop it (it ends as End::Stopped at the next turn).
    static bool Waiting();
    static bool CanStop();
    static void StopWaiting();

    // Which input may pass during a wait: the app lets a press on its stop
    // button through. Without a gate nothing passes.
    using InputGate = std::function<bool(QObject* receiver, QEvent* event)>;
    static void SetInputGate(InputGate gate);

    // Which input the app holds back to give once the wait is over: hold
    // takes a copy and says true, or says false and the input is dropped.
    // waitOver is said when each wait has ended.
    using InputHold = std::function<bool(QObject* receiver, QEvent* event)>;
    static void SetInputHold(InputHold hold, std::function<void()> waitOver);
};

}  // namespace ZOLT::Win10::Core::Models
