#pragma once
// Drives modal dialogs from a test: the code under test opens a dialog and
// waits in its nested event loop, so the test arranges beforehand what to do
// with the dialog once it is on screen.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace ZoltTest {

// Closes the modal widgets on top of `keep`, the topmost first.
inline void closeModalsAbove(QWidget* keep)
{
    for (int guard = 0; guard < 16; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == keep)
            return;
        // done(), not reject(): a question without a cancel command ignores Escape.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->close();
        QCoreApplication::processEvents();
    }
}

// Runs action with the next modal widget that becomes active (the top one
// when several are open). Gives up silently after timeoutMs; the test then
// fails on what it expected the action to do. When a check inside the action
// fails, the action returns early and would leave the dialog waiting for an
// answer until ctest's time limit: every dialog opened since is then closed,
// so the failing test ends at once.
inline void onNextModal(std::function<void(QWidget*)> action, int timeoutMs = 5000)
{
    // Followed by a guarded pointer: the next dialog may be built where a
    // closed one stood (a dialog on the stack, same depth), and it is new.
    QPointer<QWidget> before = QApplication::activeModalWidget();
    auto* timer = new QTimer;
    auto* elapsed = new QElapsedTimer;
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, [timer, elapsed, before, action = std::move(action), timeoutMs] {
        QWidget* modal = QApplication::activeModalWidget();
        const bool found = modal != nullptr && modal != before.data() && modal->isVisible();
        if (!found && elapsed->elapsed() < timeoutMs)
            return;
        timer->stop();
        timer->deleteLater();
        delete elapsed;
        if (!found)
            return;
        action(modal);
        if (QTest::currentTestFailed())
            closeModalsAbove(before.data());
    });
    timer->start(5);
}

}  // namespace ZoltTest
