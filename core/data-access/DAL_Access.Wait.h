#pragma once
// How a database call waits: the call's work on a worker thread while the UI
// thread waits. Used by the call (DAL_Access.Call.cpp) only.

#include <functional>

namespace ZOLT::Win10::Core::Helpers::Dal {

// Runs a call's work on a worker thread while the UI thread waits in an event
// loop without user input: the window repaints and can say what the till
// waits for, and no click re-enters the handler. Off the UI thread the work
// runs in place.
void WaitFor(const std::function<void()>& work);

}  // namespace ZOLT::Win10::Core::Helpers::Dal
