// The sale screen's keys: what the window captures while the page is shown
// (a scanner's burst, typed characters, F12 and F8) and the search each
// code ends in.

#include "Views/MainPage.h"

#include "App.h"
#include "Views/MainPage.Search.h"
#include "platform/ScannerInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace ZOLT::Win10::Views {

namespace {

bool IsTextEntry(const QObject* widget)
{
    return widget->inherits("QLineEdit") || widget->inherits("QTextEdit") || widget->inherits("QPlainTextEdit")
        || widget->inherits("QAbstractSpinBox");
}

}  // namespace

// ---------------------------------------------------------------- window-level capture

bool MainPage::CaptureKey(QWidget* target, QKeyEvent* key, bool scanEnd, const QString& scanned)
{
    CoreWindow_KeyDown(key->key());

    // The characters of the key, as the window receives them.
    QString text = key->text();
    if (text.isEmpty()) {
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            text = QStringLiteral("\r");
            break;
        case Qt::Key_Tab:
            text = QStringLiteral("\t");
            break;
        case Qt::Key_Backspace:
            text = QStringLiteral("\b");
            break;
        default:
            return false;
        }
    }
    if (ignoreKeyboard)
        return false;

    // The boxes of the cart lines keep their own typing, Enter and Tab
    // included; only a scanner's burst that lands there is a scan, and it
    // comes back out of the box.
    if (IsTextEntry(target) && target != txtSearch) {
        const bool end = text == QLatin1String("\r") || text == QLatin1String("\n") || text == QLatin1String("\t");
        if (!(end && scanEnd))
            return false;
        Platform::ScannerInput::Instance().TakeBackBurst();
        m_scanned = scanned;
        CoreWindow_CharIntercept(13);
        key->accept();
        return true;
    }

    // A box with the focus still gets its typing (its own text-changed
    // handler follows it); the keys that end a scan never reach it.
    bool endsScan = false;
    for (QChar c : std::as_const(text)) {
        const ushort code = c.unicode();
        const bool end = code == 13 || code == 9 || code == 10;
        // Escape and the other control characters are no part of a code.
        if (code < 32 && !end && code != 8)
            continue;
        if (end)
            m_scanned = scanEnd ? scanned : QString();
        endsScan = endsScan || end;
        CoreWindow_CharIntercept(code);
    }
    if (!endsScan && IsTextEntry(target))
        return false;
    if (!endsScan && text.size() == 1 && text.at(0).unicode() < 32 && text.at(0).unicode() != 8)
        return false;  // Escape and the like: not the capture's
    key->accept();
    return true;
}

void MainPage::CoreWindow_KeyDown(int key)
{
    // Run after the key's delivery: the handlers wait for dialogs, and the
    // widget the key was meant for may be gone by then.
    if (key == Qt::Key_F12) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // A checkout, or any other dialog, already open: no second one.
                if (!m_checkoutRunning && QApplication::activeModalWidget() == nullptr)
                    CheckOutComplete();
            },
            Qt::QueuedConnection);
    } else if (key == Qt::Key_F8) {
        QMetaObject::invokeMethod(
            this, [this] { PrintOrder(nullptr); }, Qt::QueuedConnection);
    }
}

void MainPage::CoreWindow_CharIntercept(ushort code)
{
    if (ignoreKeyboard)
        return;
    switch (code) {
    case 13:
    case 9:
    case 10: {
        // A scanner's burst is the code, whatever was typed before it; but a
        // burst that a busy till saw in two parts finds its product through
        // everything captured.
        const bool scanned = !m_scanned.isEmpty();
        const auto& products = App::PosProducts();
        const bool useBurst =
            scanned && (Search().FindByGtin(products, m_scanned) || !Search().FindByGtin(products, searchTag));
        const QString captured = useBurst ? m_scanned : searchTag;
        m_scanned.clear();
        txtSearch->clear();
        m_searchScanned = scanned;
        SearchProduct(captured);
        m_searchScanned = false;
        searchTag.clear();
        break;
    }
    case 8:
    case 46:
        break;
    default:
        searchTag.append(QChar(code));
        break;
    }
}

}  // namespace ZOLT::Win10::Views
