// The notice of a long back-end wait must appear on a window the cashier can
// see, also while the main window exists but is not shown (before the launch
// shows it, or a page shown on its own).

#include "models/BackEndWait.h"
#include "shell/WaitOverlay.h"

#include "platform/Window.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QTest>

using ZOLT::Win10::Core::Models::BackEndWait;
using ZOLT::Win10::Views::WaitOverlay;

class TestWaitNotice : public QObject
{
    Q_OBJECT

private slots:
    void noticeShowsOnTheShownWindowNotTheHiddenMainWindow()
    {
        WaitOverlay::InstallBackEndWaitNotice();
        QVERIFY(!ZOLT::Platform::Window::Current()->isVisible());
        QWidget page;
        page.resize(640, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // As after a dialog closed: no window has the focus.
        QApplication::setActiveWindow(nullptr);
        {
            const BackEndWait::Scope waiting(QStringLiteral("the database"));
            // The notice comes once the wait has lasted a second: waited for,
            // however long a busy machine takes to get there.
            const auto shownNotice = [&page] {
                const auto* overlay = page.findChild<WaitOverlay*>();
                return overlay && overlay->isVisible();
            };
            QTRY_VERIFY2_WITH_TIMEOUT(shownNotice(), "no notice on the window that is shown", 15000);
            const auto* overlay = page.findChild<WaitOverlay*>();
            QVERIFY2(overlay->WaitText().contains(QStringLiteral("the database")), qPrintable(overlay->WaitText()));
        }
        QVERIFY(!page.findChild<WaitOverlay*>()->isVisible());
    }
};

ZOLT_TEST_MAIN(TestWaitNotice)
#include "tst_wait_notice.moc"
