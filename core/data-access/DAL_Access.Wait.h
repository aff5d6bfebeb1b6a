#pragma once
// How a database call waits: the call's work on a worker thread of its own
// while the UI thread waits (Models::UiWait). Used by the call
// (DAL_Access.Call.cpp) and the row pipe only.

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace ZOLT::Win10::Core::Helpers::Dal {

// How far a call has gone, shared by the waiting side and the worker.
class CallProgress
{
public:
    CallProgress();
    // Worker: the command is about to go out; false when the call was given
    // up while it connected, and then nothing goes.
    bool startSending();
    // Waiting side: gives the call up; true when its command may have gone out.
    bool giveUp();
    // Worker: rows came, so the server is still there.
    void alive();
    qint64 quietForMs() const;

private:
    enum Phase { Connecting, Sending, GivenUp };
    std::atomic<int> m_phase{Connecting};
    std::atomic<qint64> m_lastSign;
};

// A sign of life from whatever the current thread's call is reading.
void NoteProgress();

// Runs work on a worker thread while the UI thread waits; off the UI thread
// it runs in place. The work must own everything it touches: the cashier may
// stop waiting (the wait panel's button), and a call whose server says
// nothing for boundSeconds (0: no bound) is given up as well. Then the wait
// throws a SqlException, uncertain when the command may have gone out, and
// the worker is left to end on its own: its result is dropped and its thread
// joined once it is done (at the latest when the till ends).
void WaitFor(const std::shared_ptr<CallProgress>& progress, int boundSeconds, std::function<void()> work);

// Calls given up whose worker has not ended yet.
int CallsLeftRunning();

}  // namespace ZOLT::Win10::Core::Helpers::Dal
