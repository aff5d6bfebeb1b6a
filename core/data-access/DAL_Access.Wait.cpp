/*
 * Runs a database call's work on its own thread while the UI thread waits in UiWait::Run. The wait
 * ends when the work ends, when the cashier stops, or when the server stays quiet past the bound.
 * The worker and the waiting side share a CallProgress, and startSending and giveUp race for its
 * Connecting phase. A worker that is given up goes to LeftCalls, which joins it once its ended
 * flag is set.
 */
#include "data-access/DAL_Access.Wait.h"

#include "data-access/SqlClient/SqlException.h"
#include "models/UiWait.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace ZOLT::Win10::Core::Helpers::Dal {

using Models::UiWait;

namespace {

// Steady-clock milliseconds; only differences are used, so a change of the wall clock neither
// shortens nor stretches a quiet spell.
qint64 Now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Set only while a worker runs its work, so NoteProgress on any other thread, including work run
// in place, does nothing.
thread_local CallProgress* t_progress = nullptr;

// The workers of calls given up. A driver call cannot be interrupted, and a
// server that never answers holds it until the driver's own time-outs; each
// is joined once it has ended, the rest when the till ends.
class LeftCalls
{
public:
    static LeftCalls& instance()
    {
        // A function-local static: at program exit its destructor joins every worker still held,
        // so exit waits for them.
        static LeftCalls calls;
        return calls;
    }
    void add(std::thread worker, std::shared_ptr<std::atomic<bool>> ended)
    {
        const std::lock_guard lock(m_mutex);
        reap();
        m_workers.push_back({std::move(worker), std::move(ended)});
    }
    int running()
    {
        const std::lock_guard lock(m_mutex);
        reap();
        return int(m_workers.size());
    }
    ~LeftCalls()
    {
        for (Worker& w : m_workers)
            w.thread.join();
    }

private:
    struct Worker
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    void reap()
    {
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            if (it->ended->load()) {
                it->thread.join();
                it = m_workers.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::mutex m_mutex;
    std::vector<Worker> m_workers;
};

}  // namespace

CallProgress::CallProgress() : m_lastSign(Now()) {}

bool CallProgress::startSending()
{
    int expected = Connecting;
    return m_phase.compare_exchange_strong(expected, Sending) || expected == Sending;
}

bool CallProgress::giveUp()
{
    int expected = Connecting;
    // Worked case: if the worker already called startSending, the exchange fails with expected
    // Sending and this returns true. From Connecting it wins and returns false, as nothing was
    // sent.
    return !m_phase.compare_exchange_strong(expected, GivenUp) && expected != GivenUp;
}

void CallProgress::alive()
{
    m_lastSign.store(Now());
}

qint64 CallProgress::quietForMs() const
{
    return Now() - m_lastSign.load();
}

void NoteProgress()
{
    if (t_progress)
        t_progress->alive();
}

void WaitFor(const std::shared_ptr<CallProgress>& progress, int boundSeconds, std::function<void()> work)
{
    QCoreApplication* app = QCoreApplication::instance();
    // With no application, or off the UI thread, there is no wait panel, no bound and no give-up,
    // and exceptions of work pass straight through.
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    UiWait::RefuseIfWaiting();

    // These are shared, not captured by reference, because the worker may still write them after
    // this frame is gone.
    auto failure = std::make_shared<std::exception_ptr>();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread worker;
    QTimer bound;
    bound.setSingleShot(true);
    const UiWait::End end =
        UiWait::Run(QStringLiteral("the database"), UiWait::Stop::Offered, [&](const UiWait::Done& done) {
            // The worker holds its own references only: it may outlive this wait.
            worker = std::thread([progress, work = std::move(work), failure, ended, done] {
                t_progress = progress.get();
                try {
                    work();
                } catch (...) {
                    *failure = std::current_exception();
                }
                t_progress = nullptr;
                // ended is stored before done(), so when the worker is what ends the wait, the
                // check after Run sees it true.
                ended->store(true);
                done();
            });
            if (boundSeconds <= 0)
                return;
            // Silence is counted from the start and from each sign of life.
            QObject::connect(&bound, &QTimer::timeout, &bound, [&, done, boundMs = qint64(boundSeconds) * 1000] {
                // Worked case: boundSeconds 30 gives boundMs 30000. At the first timeout, with a
                // last sign 12000 ms ago, the timer is rearmed for 18000 ms; only a quiet of 30000
                // ms or more calls done().
                const qint64 quiet = progress->quietForMs();
                if (quiet < boundMs) {
                    bound.start(int(boundMs - quiet));
                    return;
                }
                done();
            });
            bound.start(boundSeconds * 1000);
        });
    bound.stop();

    // A worker that ended wins even if the wait also ended by a stop or by the bound: its result
    // or exception is kept.
    if (ended->load()) {
        worker.join();
        if (*failure)
            std::rethrow_exception(*failure);
        return;
    }
    // Given up: the order may be in the database once the command went out.
    const bool sent = progress->giveUp();
    LeftCalls::instance().add(std::move(worker), ended);
    // The cashier's stop gets its own text; a quiet bound is worded by whether the command went
    // out.
    SqlException gaveUp(
        end == UiWait::End::Stopped
            ? QStringLiteral("The till stopped waiting for the database.")
            : (sent ? QStringLiteral("The database did not answer within the command time-out of %1 seconds.")
                    : QStringLiteral("The database did not answer within %1 seconds."))
                  .arg(boundSeconds),
        0, QString());
    gaveUp.setMayHaveTakenEffect(sent);
    throw gaveUp;
}

int CallsLeftRunning()
{
    return LeftCalls::instance().running();
}

}  // namespace ZOLT::Win10::Core::Helpers::Dal
