#include "platform/ScannerInput.h"

#include <QApplication>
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
    connect(&m_endOfBurst, &QTimer::timeout, this, [this] {
        if (m_holding)
            Refuse(m_holdingDialog, m_run);
        EndRun();
    });
}

void ScannerInput::SetCapture(QWidget* owner, Capture capture)
{
    EndRun();
    m_last = -1;
    m_owner = owner;
    m_capture = std::move(capture);
}

void ScannerInput::ClearCapture(QWidget* owner)
{
    if (m_owner == owner) {
        EndRun();
        m_last = -1;
        m_owner = nullptr;
        m_capture = nullptr;
    }
}

void ScannerInput::AcceptScans(QWidget* box)
{
    box->setProperty(kAcceptsScans, true);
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

void ScannerInput::EndRun()
{
    m_run.clear();
    m_holding = false;
    m_holdingDialog = nullptr;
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
    KeyInfo info;
    // A burst stays in one window: keys typed into a dialog that has closed
    // since are no part of a scan on the screen below.
    const bool sameWindow = m_runWindow == target->window();
    m_runWindow = target->window();
    if (isChar) {
        if (!fast || !sameWindow || m_run.isEmpty()) {
            if (m_holding)
                Refuse(m_holdingDialog, m_run);
            EndRun();
            auto* box = qobject_cast<QLineEdit*>(target);
            m_box = box;
            m_boxText = box ? box->text() : QString();
            m_boxCursor = box ? box->cursorPosition() : 0;
        }
        m_run += text;
    } else if (isEnd) {
        info.ScanEnd = fast && sameWindow && m_run.size() >= MinScanLength;
        info.Scanned = m_run;
        if (m_holding && !info.ScanEnd)
            Refuse(m_holdingDialog, m_run);  // a burst whose Enter came late
        // Before the key is handled: what it sets off (a dialog, a search) may
        // wait for keys of its own.
        EndRun();
    } else {
        if (m_holding)
            Refuse(m_holdingDialog, m_run);
        EndRun();
    }

    if (QWidget* dialog = QApplication::activeModalWidget())
        return GuardDialog(dialog, target, isChar, isEnd, info);
    if (m_capture && m_owner && target->window() == m_owner->window())
        return m_capture(target, key, info);
    return false;
}

bool ScannerInput::GuardDialog(QWidget* dialog, QWidget* target, bool isChar, bool isEnd, const KeyInfo& info)
{
    const bool takesScans = target->property(kAcceptsScans).toBool();
    if (isChar) {
        if (takesScans || m_run.size() < MinScanLength)
            return false;  // typed, as far as anyone can tell yet
        if (!m_holding) {
            // A burst: what it typed so far comes out of the box again.
            m_holding = true;
            m_holdingDialog = dialog;
            if (m_box && m_box == target) {
                m_box->setText(m_boxText);
                m_box->setCursorPosition(m_boxCursor);
            }
        }
        m_endOfBurst.start();
        return true;
    }
    if (isEnd && info.ScanEnd) {
        // A scanner's Enter answers nothing in a dialog.
        if (!takesScans)
            Refuse(dialog, info.Scanned);
        return true;
    }
    return false;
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
