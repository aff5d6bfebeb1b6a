#pragma once
// Tells a barcode scanner from a person at the keyboard. A scanner that types
// like a keyboard sends a code as a burst (characters a few milliseconds
// apart) ending in Enter; a person is much slower. The event times decide.
//
// While a dialog is open its keys belong to the person in front of it: a
// burst that reaches a dialog is taken back out of the box it landed in, its
// Enter never presses a button (a payment, a weight, an answer), and the
// dialog shows that the scan was refused (with a beep, and a line in the log).
// A box may take scans even inside a dialog (a product's GTIN).
//
// A screen that captures scans itself (the sale screen) gets the keys of its
// own window, while no dialog is open, together with what is known of the
// burst, so a stray key before a scan does not spoil the code.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace ZOLT::Platform {

class ScannerInput : public QObject
{
    Q_OBJECT
public:
    // A scanner types faster than this between two characters ...
    static constexpr int MaxGapMs = 50;
    // ... and sends codes at least this long (EAN-8 and longer).
    static constexpr int MinScanLength = 6;

    // The one guard of the application, watching from its first use on.
    static ScannerInput& Instance();

    struct KeyInfo
    {
        bool ScanEnd = false;  // this Enter, Tab or line feed ends a scanner's burst
        QString Scanned;  // the characters of that burst
    };
    // Answers whether the key was consumed.
    using Capture = std::function<bool(QWidget* target, QKeyEvent* key, const KeyInfo& info)>;

    // Hands the keys of owner's window to capture while no dialog is open;
    // cleared with ClearCapture or when owner goes.
    void SetCapture(QWidget* owner, Capture capture);
    void ClearCapture(QWidget* owner);

    // Takes the burst that just ended back out of the box it was typed into
    // (a scan that landed in the wrong box of a screen).
    void TakeBackBurst();

    // Lets box take scans even inside a dialog (its Enter is still held back).
    static void AcceptScans(QWidget* box);

    // The code of the last scan refused in a dialog; empty before any.
    QString LastRefused() const { return m_lastRefused; }
    // The sign a refused scan leaves on dialog, or null.
    static QWidget* RefusalSign(QWidget* dialog);

signals:
    void ScanRefused(const QString& code, QWidget* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ScannerInput();
    bool GuardDialog(QWidget* dialog, QWidget* target, bool isChar, bool isEnd, const KeyInfo& info);
    void Refuse(QWidget* dialog, const QString& code);
    void EndRun();

    QElapsedTimer m_clock;
    qint64 m_last = -1;
    QString m_run;
    QPointer<QWidget> m_runWindow;
    // The box and its text as they were before the run began.
    QPointer<QLineEdit> m_box;
    QString m_boxText;
    int m_boxCursor = 0;
    // A burst being held back from a dialog.
    bool m_holding = false;
    QPointer<QWidget> m_holdingDialog;
    QTimer m_endOfBurst;
    QPointer<QWidget> m_owner;
    Capture m_capture;
    QString m_lastRefused;
};

}  // namespace ZOLT::Platform
