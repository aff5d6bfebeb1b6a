#include "platform/ScannerInput.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace ZOLT::Platform {

namespace {

const char* const kAcceptsScans = "zoltAcceptsScans";
const char* const kSignName = "scanRefused";

bool IsModifierOnly(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

bool IsEndKey(const QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        return true;
    default:
        return key->text() == QLatin1String("\n") || key->text() == QLatin1String("\r")
            || key->text() == QLatin1String("\t");
    }
}

// The box a key typed into: a line edit, or the one inside a spin or combo
// box; null where a key types nothing (a button, a list, a read-only box).
QLineEdit* BoxOf(QWidget* target)
{
    auto* box = qobject_cast<QLineEdit*>(target);
    if (!box && (qobject_cast<QAbstractSpinBox*>(target) || qobject_cast<QComboBox*>(target)))
        box = target->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    return box && !box->isReadOnly() ? box : nullptr;
}

bool TakesScans(const QWidget* target)
{
    return target->property(kAcceptsScans).toBool();
}

}  // namespace

ScannerInput& ScannerInput::Instance()
{
    static ScannerInput* instance = [] {
        auto* guard = new ScannerInput;
        guard->setParent(qApp);
        qApp->installEventFilter(guard);
        return guard;
    }();
    return *instance;
}

ScannerInput::ScannerInput()
{
    m_clock.start();
    m_endOfBurst.setSingleShot(true);
    m_endOfBurst.setInterval(MaxGapMs * 3);
    // A scanner set to send no Enter: the burst ends when the keys stop.
    connect(&m_endOfBurst, &QTimer::timeout, this, [this] { EndRun(); });
}

void ScannerInput::SetCapture(QWidget* owner, Capture capture)
{
    ForgetRun();
    m_last = -1;
    m_owner = owner;
    m_capture = std::move(capture);
}

void ScannerInput::ClearCapture(QWidget* owner)
{
    if (m_owner == owner) {
        ForgetRun();
        m_last = -1;
        m_owner = nullptr;
        m_capture = nullptr;
    }
}

void ScannerInput::AcceptScans(QWidget* box)
{
    box->setProperty(kAcceptsScans, true);
}

void ScannerInput::SetProductCodes(std::function<bool(const QString&)> isProductCode)
{
    m_isProductCode = std::move(isProductCode);
}

bool ScannerInput::IsRetailBarcode(const QString& text)
{
    const qsizetype n = text.size();
    if (n != 8 && n != 12 && n != 13 && n != 14)
        return false;
    // The last digit checks the others: weights 3 and 1 from the right.
    int sum = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const ushort c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
        if (i < n - 1)
            sum += (c - u'0') * ((n - 1 - i) % 2 == 1 ? 3 : 1);
    }
    return (10 - sum % 10) % 10 == text.at(n - 1).unicode() - u'0';
}

bool ScannerInput::CanBeProductCode(const QString& text) const
{
    if (text.size() < MinScanLength)
        return false;
    for (QChar c : text) {
        if (c.isSpace() || c == u'.' || c == u',')
            return false;
    }
    return IsRetailBarcode(text) || (m_isProductCode && m_isProductCode(text));
}

void ScannerInput::TakeBackBurst()
{
    if (m_box) {
        m_box->setText(m_boxText);
        m_box->setCursorPosition(m_boxCursor);
    }
}

QWidget* ScannerInput::RefusalSign(QWidget* dialog)
{
    return dialog ? dialog->findChild<QWidget*>(QLatin1String(kSignName), Qt::FindDirectChildrenOnly) : nullptr;
}

void ScannerInput::StartRun(QWidget* target, QWidget* dialog)
{
    m_box = BoxOf(target);
    m_boxText = m_box ? m_box->text() : QString();
    m_boxCursor = m_box ? m_box->cursorPosition() : 0;
    m_runDialog = dialog;
}

void ScannerInput::EndRun()
{
    if (m_holding) {
        Refuse(m_holdingDialog, m_run);
    } else if (m_runDialog && m_box && !TakesScans(m_box) && CanBeProductCode(m_run)) {
        // A scanner that sends no Enter: its code comes back out of the box.
        TakeBackBurst();
        Refuse(m_runDialog, m_run);
    }
    ForgetRun();
}

void ScannerInput::ForgetRun()
{
    m_run.clear();
    m_holding = false;
    m_holdingDialog = nullptr;
    m_runDialog = nullptr;
    m_endOfBurst.stop();
}

bool ScannerInput::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* target = static_cast<QWidget*>(watched);
    // A key that the focused widget left alone travels on to its parents; it
    // was seen when it reached the focused widget.
    QWidget* focus = QApplication::focusWidget();
    if (focus && target != focus && target->isAncestorOf(focus))
        return false;
    // A box's completion list takes the keys while it is open and hands them
    // on to its box: they are typed into that box.
    if (target->windowType() == Qt::Popup && target->focusProxy())
        target = target->focusProxy();
    auto* key = static_cast<QKeyEvent*>(event);
    if (IsModifierOnly(key->key()))
        return false;  // a scanner presses Shift for capitals: no pause in the burst

    // The platform's time of the key where it has one: keys that queued up
    // while the till was busy still show the pace they were typed at.
    const qint64 now = key->timestamp() != 0 ? qint64(key->timestamp()) : m_clock.elapsed();
    const bool fast = m_last >= 0 && now >= m_last && now - m_last <= MaxGapMs;
    m_last = now;

    const QString text = key->text();
    const bool isEnd = IsEndKey(key);
    const bool isChar = !isEnd && !text.isEmpty() && text.at(0).unicode() >= 32 && text.at(0).unicode() != 127;
    QWidget* dialog = QApplication::activeModalWidget();
    KeyInfo info;
    // A burst stays in one window: keys typed into a dialog that has closed
    // since are no part of a scan on the screen below.
    const bool sameWindow = m_runWindow == target->window();
    m_runWindow = target->window();
    bool burstEnd = false;
    if (isChar) {
        if (!fast || !sameWindow || m_run.isEmpty()) {
            EndRun();
            StartRun(target, dialog);
        }
        m_run += text;
    } else if (isEnd) {
        // Fast enough for a scanner; a scan only if it carries a code.
        burstEnd = fast && sameWindow && m_run.size() >= MinScanLength;
        info.ScanEnd = burstEnd && CanBeProductCode(m_run);
        info.Scanned = m_run;
    } else {
        EndRun();
    }

    if (dialog) {
        const bool consumed = GuardDialog(dialog, target, isChar, isEnd, burstEnd, info);
        if (isEnd)
            ForgetRun();
        return consumed;
    }
    if (isEnd) {
        // Before the key is handled: what it sets off (a dialog, a search) may
        // wait for keys of its own.
        ForgetRun();
    }
    if (m_capture && m_owner && target->window() == m_owner->window())
        return m_capture(target, key, info);
    return false;
}

bool ScannerInput::GuardDialog(QWidget* dialog, QWidget* target, bool isChar, bool isEnd, bool burstEnd,
                               const KeyInfo& info)
{
    const bool takesScans = TakesScans(target);
    if (isChar) {
        if (takesScans || m_run.size() < MinScanLength)
            return false;  // typed, as far as anyone can tell yet
        m_endOfBurst.start();
        if (m_box && BoxOf(target) == m_box)
            return false;  // stays in the box; what it carries decides when the burst ends
        // A burst into no box: held back, it would type nothing anyway.
        if (!m_holding) {
            m_holding = true;
            m_holdingDialog = dialog;
        }
        return true;
    }
    if (!isEnd)
        return false;
    if (m_holding) {
        // The burst has not ended by the pause yet: its Enter, even a little
        // late, is the scanner's and answers nothing.
        Refuse(m_holdingDialog, m_run);
        return true;
    }
    if (takesScans)
        return burstEnd;  // the code stays where it is wanted; its Enter acts on nothing
    // A code typed at a scanner's pace, its Enter even a little late (the
    // burst has not ended by the pause yet): a scan, which pays nothing.
    const bool codeBurst = m_runDialog == dialog && m_box && CanBeProductCode(m_run);
    if (!info.ScanEnd && !codeBurst)
        return false;  // typing, however fast: its Enter pays, saves, answers
    TakeBackBurst();
    Refuse(dialog, m_run);
    return true;
}

void ScannerInput::Refuse(QWidget* dialog, const QString& code)
{
    m_holding = false;
    m_lastRefused = code;
    qInfo("A scan (%s) arrived while a dialog was open; it was refused.", qPrintable(code));
    QApplication::beep();
    emit ScanRefused(code, dialog);
    if (!dialog)
        return;

    auto* sign = qobject_cast<QLabel*>(RefusalSign(dialog));
    if (!sign) {
        sign = new QLabel(dialog);
        sign->setObjectName(QLatin1String(kSignName));
        sign->setWordWrap(true);
        sign->setStyleSheet(
            QStringLiteral("QLabel { background: #fff3cd; color: #5c3c00; border: 2px solid #e0a800;"
                           " border-radius: 6px; padding: 8px 12px; font-size: 13pt; font-weight: bold; }"));
        auto* hide = new QTimer(sign);
        hide->setObjectName(QStringLiteral("hideTimer"));
        hide->setSingleShot(true);
        hide->setInterval(6000);
        connect(hide, &QTimer::timeout, sign, &QWidget::hide);
    }
    sign->setText(tr("Scan refused: %1. Finish or close this dialog first, then scan again.").arg(code));
    const int width = dialog->width() - 24;
    sign->setFixedWidth(qMax(120, width));
    sign->adjustSize();
    sign->move(12, 8);
    sign->raise();
    sign->show();
    if (auto* hide = sign->findChild<QTimer*>(QStringLiteral("hideTimer")))
        hide->start();
}

}  // namespace ZOLT::Platform
