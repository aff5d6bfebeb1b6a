#pragma once
// The panel that tells the cashier the till is busy and with what: start-up's
// steps with their progress, and any wait for a back end that lasts over a
// second ("Waiting for the service at ...: Sending the order (4 s)"). It
// covers the window it belongs to, so nothing behind it looks usable, and it
// repaints while the till waits (the waits keep the event loop turning).

#include <QElapsedTimer>
#include <QFrame>
#include <QPointer>
#include <QTimer>

class QLabel;
class QProgressBar;

namespace ZOLT::Win10::Views {

class WaitOverlay : public QFrame
{
    Q_OBJECT
public:
    // The overlay of window, made on first use.
    static WaitOverlay* For(QWidget* window);

    // A step of a longer job: total 0 shows a running bar without a count.
    // An empty text ends the step.
    void SetStep(const QString& text, int done = 0, int total = 0);

    // Listens to the back end's waits (Core::Models::BackEndWait) and shows
    // each one that lasts over a second on the main window, or on the modal
    // dialog in front of it.
    static void InstallBackEndWaitNotice();

    QString StepText() const;
    QString WaitText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WaitOverlay(QWidget* window);
    void SetWait(const QString& text);
    void Refresh();

    QLabel* m_step;
    QLabel* m_wait;
    QProgressBar* m_progress;
};

}  // namespace ZOLT::Win10::Views
