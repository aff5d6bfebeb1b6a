#pragma once
// Tells a barcode scanner from a person at the keyboard. A scanner that types
// like a keyboard sends a code as a burst (characters a few milliseconds
// apart) ending in Enter or Tab; a person is usually slower, but not always:
// a cashier can type an amount or a file name as fast. So a burst is a scan
// only when what it carries can be a product code (CanBeProductCode); any
// other burst is typing, whatever its speed.
//
// While a dialog is open its keys belong to the person in front of it. What
// is typed into a box stays there until the burst ends; a scan is then taken
// back out of the box it landed in, its Enter or Tab never acts (a payment, a
// weight, an answer), and the dialog shows that the scan was refused (with a
// beep, and a line in the log). A burst that reaches no box (a question, a
// button) types nothing anyway and is refused whatever it carries, so that its
// Enter answers nothing. A box may take scans even inside a dialog (a
// product's GTIN).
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
    // ... and sends codes at least this long. No amount a box takes is six
    // digits long (cash and prices stop at 99999.99, quantities at 9999).
    static constexpr int MinScanLength = 6;

    // The one guard of the application, watching from its first use on.
    static ScannerInput& Instance();

    struct KeyInfo
    {
        bool ScanEnd = false;  // this Enter, Tab or line feed ends a scanner's burst of a product code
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

    // Tells which texts are the codes of products the till sells (the sale
    // screen's exact look-up); unset, only retail barcodes count.
    void SetProductCodes(std::function<bool(const QString&)> isProductCode);

    // Whether a burst carrying text can be a product code: at least
    // MinScanLength characters, no white space, no full stop or comma (an
    // amount, a file name), and either a retail barcode (8, 12, 13 or 14
    // digits whose check digit holds: EAN-8, UPC-A, EAN-13, GTIN-14) or the
    // code of a product the till sells.
    bool CanBeProductCode(const QString& text) const;
    // Digits only, of a GTIN's length, with its check digit right.
    static bool IsRetailBarcode(const QString& text);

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
    bool GuardDialog(QWidget* dialog, QWidget* target, bool isChar, bool isEnd, bool burstEnd, const KeyInfo& info);
    void Refuse(QWidget* dialog, const QString& code);
    void StartRun(QWidget* target, QWidget* dialog);
    // Decides on a run that ended without its Enter, then forgets it.
    void EndRun();
    void ForgetRun();

    QElapsedTimer m_clock;
    qint64 m_last = -1;
    QString m_run;
    QPointer<QWidget> m_runWindow;
    // The dialog the run was typed into, if any.
    QPointer<QWidget> m_runDialog;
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
    std::function<bool(const QString&)> m_isProductCode;
};

}  // namespace ZOLT::Platform
