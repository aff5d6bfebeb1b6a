#pragma once
// Tells the application when the till starts and stops waiting for a back
// end (the data web service, the database, the print service), so that the
// screen can say what the till waits for. The waits themselves keep the
// event loop turning; the application decides when a wait is long enough to
// show. Only waits on the UI thread are announced.

#include <QCoreApplication>
#include <QString>
#include <QThread>

#include <functional>
#include <utility>

namespace ZOLT::Win10::Core::Models {

class BackEndWait
{
public:
    // peer: what is waited for ("the data web service at 127.0.0.1:5000");
    // task: what the till is doing meanwhile ("Sending the order"), or empty.
    using Listener = std::function<void(bool waiting, const QString& peer, const QString& task)>;

    static void SetListener(Listener listener) { listener_() = std::move(listener); }

    // Announces a wait for as long as the scope lives.
    class Scope
    {
    public:
        explicit Scope(const QString& peer) : m_announced(onUiThread() && listener_())
        {
            if (m_announced)
                listener_()(true, peer, task_());
        }
        ~Scope()
        {
            if (m_announced && listener_())
                listener_()(false, QString(), QString());
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        // Waits of worker threads are nobody's to show.
        static bool onUiThread()
        {
            const QCoreApplication* app = QCoreApplication::instance();
            return app && QThread::currentThread() == app->thread();
        }
        bool m_announced;
    };

    // Names what the waits inside the scope are for; scopes nest.
    class Task
    {
    public:
        explicit Task(const QString& task) : m_previous(std::exchange(task_(), task)) {}
        ~Task() { task_() = m_previous; }
        Task(const Task&) = delete;
        Task& operator=(const Task&) = delete;

    private:
        QString m_previous;
    };

private:
    static Listener& listener_()
    {
        static Listener listener;
        return listener;
    }
    static QString& task_()
    {
        static QString task;
        return task;
    }
};

}  // namespace ZOLT::Win10::Core::Models
