#pragma once
// The panel that tells the cashier the till is busy and with what: start-up's
// steps with their progress, and any wait for a back end that lasts over a
// second ("Waiting for the service at ...: Sending the order (4 s)"). It
// covers the window it belongs to, so nothing behind it looks usable, and it
// repaints while the till waits (the waits keep the event loop turning).
// A back-end wait that has lasted a few seconds gets a "Stop waiting" button,
// the one control input reaches during a wait: pressing it ends the wait as
// its time-out would (an order may have been stored; a read goes offline).

#include <QElapsedTimer>
#include <QFrame>
#include <QPointer>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;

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
    // The stop button, shown while the cashier may stop the wait.
    QPushButton* StopButton() const { return m_stop; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WaitOverlay(QWidget* window);
    void SetWait(const QString& text, bool offerStop = false);
    void Refresh();

    QLabel* m_step;
    QLabel* m_wait;
    QProgressBar* m_progress;
    QPushButton* m_stop;
};

}  // namespace ZOLT::Win10::Views
