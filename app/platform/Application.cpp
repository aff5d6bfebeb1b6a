/*
 * Runs the till's process in a fixed order. Start installs the terminate handler, builds a Qt
 * application whose notify turns escaping exceptions into Fail, claims the single instance, and
 * sets up the end-signal pipe. It then runs the callback that registers the Application in
 * g_current, launches it, runs the event loop, raises Suspending and deletes the object. Fail is
 * the one exit for unhandled errors: it prints, emits UnhandledException and aborts. End signals
 * reach the event loop through a pipe, and QuitSignals' two flags (quit requested, main loop
 * started) decide when quit is called.
 */
#include "platform/Application.h"

#include "platform/SingleInstance.h"
#include "platform/StackTrace.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace ZOLT::Platform {

namespace {

// Set by the Application constructor and cleared by its destructor; Start takes ownership of
// whatever the callback left here.
Application* g_current = nullptr;

// Reports an error nobody handled and ends the process.
[[noreturn]] void Fail(const QString& message, const QString& trace)
{
    // A second Fail, from another thread or from a handler that ends in std::terminate, finds the
    // flag set and aborts at once, so the report runs once.
    static std::atomic_flag failing = ATOMIC_FLAG_INIT;
    if (failing.test_and_set())
        std::abort();  // a second error while the first is reported
    // Written to stderr first, so the message is out even if the handlers below fail.
    std::fprintf(stderr, "Unhandled error: %s\n%s\n", qUtf8Printable(message), qUtf8Printable(trace));
    if (Application* app = g_current) {
        // Exceptions from the handlers are caught here so the abort below is still reached.
        try {
            emit app->UnhandledException(UnhandledExceptionEventArgs{message, trace});
        } catch (const std::exception& e) {
            std::fprintf(stderr, "The crash entry could not be written: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "The crash entry could not be written.\n");
        }
    }
    std::abort();
}

const QString UnknownError = QStringLiteral("An error of unknown type.");

[[noreturn]] void OnTerminate()
{
    // With no exception in flight (std::terminate called directly) the rethrow is skipped and the
    // last Fail reports that case.
    if (const std::exception_ptr error = std::current_exception()) {
        try {
            // Rethrowing is the only way to learn the type behind an exception_ptr.
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            Fail(QString::fromUtf8(e.what()), StackTrace::OfThrow(&e));
        } catch (...) {
            Fail(UnknownError, StackTrace::OfThrow(nullptr));
        }
    }
    Fail(QStringLiteral("The program was terminated without an error."), StackTrace::Current());
}

// Qt leaves an exception that escapes an event handler undefined; here it is
// the till's unhandled error.
class GuardedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    // Qt routes event delivery through notify, so this try surrounds each handler it dispatches;
    // both catches end in the noreturn Fail, so no return is needed after them.
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            Fail(QString::fromUtf8(e.what()), StackTrace::OfThrow(&e));
        } catch (...) {
            Fail(UnknownError, StackTrace::OfThrow(nullptr));
        }
    }
};

// SIGTERM, SIGINT and SIGHUP end the till in order. The handler only writes
// the signal to a pipe; the event loop reads it.
int g_signalPipe[2] = {-1, -1};

// A signal handler may only make async-signal-safe calls, and write is one; if the non-blocking
// pipe is full the byte is dropped, but the bytes already waiting still wake the notifier.
void OnQuitSignal(int signal)
{
    const char byte = char(signal);
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

class QuitSignals
{
public:
    QuitSignals()
    {
        // O_NONBLOCK keeps the handler from blocking and lets the drain loop stop when the pipe is
        // empty; O_CLOEXEC keeps child processes from inheriting the ends. On failure no handlers
        // are installed, so the signals keep their default action.
        if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            std::perror("The till cannot watch for end signals");
            return;
        }
        m_notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
            char bytes[16];
            // Drains every pending byte so the notifier does not fire again for signals already
            // seen; several signals in a row lead to one Requested.
            while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {}
            Requested();
        });
        struct sigaction action
        {};
        action.sa_handler = OnQuitSignal;
        sigemptyset(&action.sa_mask);
        // SA_RESTART makes system calls interrupted by the signal resume instead of failing with
        // EINTR.
        action.sa_flags = SA_RESTART;
        for (const int signal : {SIGTERM, SIGINT, SIGHUP})
            ::sigaction(signal, &action, nullptr);
    }

    // Before the event loop runs a request only stops it from starting.
    bool quitRequested() const { return m_requested; }
    // Called from a zero-timer posted before exec, so it runs once the event loop is dispatching;
    // a request that came earlier is acted on here.
    void mainLoopStarted()
    {
        m_mainLoop = true;
        if (m_requested)
            QuitWhenIdle(QDeadlineTimer(QuitGrace));
    }

private:
    // Before the main loop runs only the flag is set: Start then skips exec, or mainLoopStarted
    // quits.
    void Requested()
    {
        m_requested = true;
        if (m_mainLoop)
            QuitWhenIdle(QDeadlineTimer(QuitGrace));
    }

    // A request in the middle of a wait for the back end (a nested event loop)
    // lets that wait end first, for a while; an open dialog does not keep the
    // till from ending.
    static void QuitWhenIdle(QDeadlineTimer deadline)
    {
        // Level 1 is the main exec; a higher level means a nested loop is waiting. The check
        // repeats every 100 ms until that loop returns or the deadline passes, e.g. at most 3000
        // ms after the request.
        if (QThread::currentThread()->loopLevel() <= 1 || deadline.hasExpired()) {
            QCoreApplication::quit();
            return;
        }
        // The deadline is captured by value, so every retry measures against the one set at the
        // request, not a fresh one.
        QTimer::singleShot(100, qApp, [deadline] { QuitWhenIdle(deadline); });
    }

    // Milliseconds.
    static constexpr int QuitGrace = 3000;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_requested = false;
    bool m_mainLoop = false;
};

// Skips argv[0]; e.g. {"ShopPos", "--kiosk", "a b"} gives "--kiosk a b".
QString ArgumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments.join(QLatin1Char(' '));
}

}  // namespace

// A friend of Application, so Start can call the protected OnLaunched.
class ApplicationRuntime
{
public:
    static void Launch(Application& app, const LaunchActivatedEventArgs& args) { app.OnLaunched(args); }
};

Application::Application()
{
    // Checked in debug builds only.
    Q_ASSERT_X(!g_current, "Application", "one application object per process");
    g_current = this;
}

Application::~Application()
{
    // Cleared only while it still points at this object.
    if (g_current == this)
        g_current = nullptr;
}

Application* Application::Current()
{
    return g_current;
}

void Application::OnLaunched(const LaunchActivatedEventArgs&) {}

int Application::Start(int& argc, char** argv, const InitializationCallback& callback)
{
    // Installed first, so errors during the rest of the setup also go through Fail.
    std::set_terminate(OnTerminate);
    GuardedApplication qtApp(argc, argv);

    // The key comes from the organisation and application names, which is why they must be set
    // before Start.
    SingleInstance instance(QCoreApplication::organizationName() + QLatin1Char('.')
                            + QCoreApplication::applicationName());
    // A later instance asks the first to show itself and ends with 0, or with 1 when the first
    // does not answer.
    if (!instance.TryBecomePrimary()) {
        if (instance.ActivatePrimary())
            return 0;
        std::fprintf(stderr, "%s is already running but did not answer.\n",
                     qUtf8Printable(QCoreApplication::applicationName()));
        return 1;
    }

    // Made before the callback, so a signal during initialisation is recorded and keeps exec from
    // starting.
    QuitSignals quitSignals;
    callback();
    // Takes ownership of the object the callback's constructor registered in g_current.
    std::unique_ptr<Application> app(g_current);
    if (!app) {
        std::fprintf(stderr, "The initialisation created no application object.\n");
        return 1;
    }

    // The session ending: save now, the session manager may not wait for the quit.
    QObject::connect(&qtApp, &QGuiApplication::commitDataRequest, app.get(), [&app] { emit app->Suspending(); });
    QObject::connect(&instance, &SingleInstance::ActivationRequested, app.get(), [&app] {
        // A later launch arrives with empty arguments and state Running.
        ApplicationRuntime::Launch(*app, {QString(), ApplicationExecutionState::Running, false});
    });

    ApplicationRuntime::Launch(*app, {ArgumentsOf(argc, argv), ApplicationExecutionState::NotRunning, false});

    int exitCode = 0;
    if (!quitSignals.quitRequested()) {
        // The zero-timer fires only once exec is dispatching, which tells QuitSignals the main
        // loop runs.
        QTimer::singleShot(0, &qtApp, [&quitSignals] { quitSignals.mainLoopStarted(); });
        exitCode = qtApp.exec();
    }
    // Raised on every orderly end, also when exec was skipped because of an early signal.
    emit app->Suspending();
    // Deleted before qtApp leaves scope, so the Application dies while the Qt application still
    // exists.
    app.reset();
    return exitCode;
}

}  // namespace ZOLT::Platform
