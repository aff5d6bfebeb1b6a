#pragma once
// The application's life as the till sees it: one start, launches, an orderly
// end ("suspension", when the cart is saved) and the unhandled error.
//
// Start() runs the process: it makes the Qt application, lets only the first
// instance of the user go on (a later launch activates the first one's window
// and ends), calls the initialisation callback that creates the one
// Application object, launches it and runs the event loop. Every way the till
// ends in order raises Suspending once before the process goes: the exit
// button (QCoreApplication::quit), the main window closed, the session ending,
// SIGTERM, SIGINT and SIGHUP. An exception that escapes an event handler, or
// reaches std::terminate on any thread, raises UnhandledException with its
// message and the stack at its throw, and then ends the process.

#include <QObject>
#include <QString>

#include <functional>

namespace ZOLT::Platform {

enum class ApplicationExecutionState { NotRunning, Running, Suspended, Terminated, ClosedByUser };

struct LaunchActivatedEventArgs
{
    QString Arguments;  // the command line after the program, joined by spaces
    ApplicationExecutionState PreviousExecutionState = ApplicationExecutionState::NotRunning;
    bool PrelaunchActivated = false;
};

struct UnhandledExceptionEventArgs
{
    QString Message;
    QString StackTrace;  // at the throw; empty when unknown
};

class Application : public QObject
{
    Q_OBJECT
public:
    using InitializationCallback = std::function<void()>;

    // Runs the application and answers the exit code. callback must create
    // the Application object (a derived class); Start owns and deletes it.
    // The organisation and application names must be set before.
    static int Start(int& argc, char** argv, const InitializationCallback& callback);

    // The one Application object, or none.
    static Application* Current();

    ~Application() override;

signals:
    // The orderly end is near: save what must survive. Raised on the UI
    // thread; also when the session ends while the till keeps running.
    void Suspending();
    // Back from a suspension. (This desktop never suspends the till.)
    void Resuming();
    // Raised on the thread where the error surfaced, so connect with
    // Qt::DirectConnection. The process ends after the handlers return.
    void UnhandledException(const UnhandledExceptionEventArgs& e);

protected:
    Application();

    // Every launch: the first, and each later launch of the same user, which
    // arrives with PreviousExecutionState Running.
    virtual void OnLaunched(const LaunchActivatedEventArgs& args);

private:
    friend class ApplicationRuntime;
};

}  // namespace ZOLT::Platform
