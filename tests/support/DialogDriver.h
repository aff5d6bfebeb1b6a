#pragma once
// Drives modal dialogs from a test: the code under test opens a dialog and
// waits in its nested event loop, so the test arranges beforehand what to do
// with the dialog once it is on screen.

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace ZoltTest {

// Runs action with the next modal widget that becomes active (the top one
// when several are open). Gives up silently after timeoutMs; the test then
// fails on what it expected the action to do.
inline void onNextModal(std::function<void(QWidget*)> action, int timeoutMs = 5000)
{
    QWidget* before = QApplication::activeModalWidget();
    auto* timer = new QTimer;
    auto* elapsed = new QElapsedTimer;
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, [timer, elapsed, before, action = std::move(action), timeoutMs] {
        QWidget* modal = QApplication::activeModalWidget();
        const bool found = modal != nullptr && modal != before && modal->isVisible();
        if (!found && elapsed->elapsed() < timeoutMs)
            return;
        timer->stop();
        timer->deleteLater();
        delete elapsed;
        if (found)
            action(modal);
    });
    timer->start(5);
}

} // namespace ZoltTest
