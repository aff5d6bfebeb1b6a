// The notice of a long back-end wait must appear on a window the cashier can
// see, also while the main window exists but is not shown (before the launch
// shows it, or a page shown on its own). During a wait nothing but the
// notice's stop button takes input, and no second wait starts inside one.

#include "models/BackEndWait.h"
#include "models/UiWait.h"
#include "shell/WaitOverlay.h"

#include "platform/Window.h"
#include "support/FakeService.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using ZOLT::Win10::Core::Models::BackEndWait;
using ZOLT::Win10::Core::Models::UiWait;
using ZOLT::Win10::Core::Models::WaitRefused;
using ZOLT::Win10::Views::WaitOverlay;

namespace {

// A window with a button and a box behind any notice.
struct Counter
{
    QWidget page;
    QPushButton* button = new QPushButton(QStringLiteral("Pay"), &page);
    QLineEdit* box = new QLineEdit(&page);
    int clicks = 0;
    Counter()
    {
        auto* layout = new QVBoxLayout(&page);
        // Takes no focus from a press: the box keeps the focus the held keys go to.
        button->setFocusPolicy(Qt::TabFocus);
        layout->addWidget(button);
        layout->addWidget(box);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        page.resize(800, 500);
        page.show();
    }
};

// Calls f on each turn of the wait's event loop until it says it is done.
void DuringTheWait(QObject* owner, std::function<bool()> f)
{
    auto* tick = new QTimer(owner);
    QObject::connect(tick, &QTimer::timeout, tick, [tick, f] {
        if (f())
            tick->deleteLater();
    });
    tick->start(20);
}

}  // namespace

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

    // A timer that fires mid-wait (a clock, a queued scan) and starts a
    // back-end call must not open a second wait inside the first: it is
    // refused before its work starts, and the first wait ends as it would.
    void waitStartedInsideAWaitIsRefused()
    {
        bool innerStarted = false;
        QString refused;
        UiWait::Done outerDone;
        QTimer::singleShot(50, this, [&] {
            try {
                UiWait::Run(QStringLiteral("the print service"), UiWait::Stop::Offered,
                            [&](const UiWait::Done&) { innerStarted = true; });
            } catch (const WaitRefused& e) {
                refused = e.message();
            }
            outerDone();
        });
        const UiWait::End end = UiWait::Run(QStringLiteral("the database"), UiWait::Stop::Offered,
                                            [&](const UiWait::Done& done) { outerDone = done; });
        QCOMPARE(end, UiWait::End::Done);
        QVERIFY(!innerStarted);
        QCOMPARE(refused,
                 QStringLiteral("The till is still waiting for an earlier call to the back end. Try again "
                                "when it is done."));
        QVERIFY(!UiWait::Waiting());
        // After it, a wait starts as usual.
        QCOMPARE(UiWait::Run({}, UiWait::Stop::NotOffered, [](const UiWait::Done& done) { done(); }),
                 UiWait::End::Done);
    }

    // While the till waits, a tap anywhere behind the notice does nothing,
    // then or later, and a key reaches nothing until the wait is over (then
    // the box with the focus gets it); the stop button is the one control that
    // takes a press, once it is offered, and it ends the wait as stopped.
    void onlyTheStopButtonTakesInputDuringAWait()
    {
        WaitOverlay::InstallBackEndWaitNotice();
        Counter elsewhere;  // a window the notice does not cover
        elsewhere.page.move(900, 0);
        Counter behind;
        QVERIFY(QTest::qWaitForWindowExposed(&elsewhere.page));
        QVERIFY(QTest::qWaitForWindowExposed(&behind.page));
        QApplication::setActiveWindow(&behind.page);
        behind.box->setFocus();
        bool offeredLate = true;
        bool pressedBehind = false;
        DuringTheWait(this, [&] {
            auto* overlay = behind.page.findChild<WaitOverlay*>();
            if (!overlay || !overlay->isVisible())
                return false;
            if (!pressedBehind) {
                // Noticed but not yet offered: the hidden button takes nothing,
                // nor does anything behind the notice.
                offeredLate = !overlay->StopButton()->isVisible();
                QTest::mouseClick(overlay->StopButton(), Qt::LeftButton);
                QTest::mouseClick(behind.button, Qt::LeftButton);
                QTest::mouseClick(elsewhere.button, Qt::LeftButton);
                QTest::keyClicks(behind.box, QStringLiteral("5449000000996"));
                QTest::keyClick(behind.box, Qt::Key_Return);
                pressedBehind = true;
                return false;
            }
            if (!overlay->StopButton()->isVisible())
                return false;
            behind.page.grab().save(ZoltTest::testOutputDir() + QStringLiteral("/wait-panel-stop-button.png"));
            QTest::mouseClick(overlay->StopButton(), Qt::LeftButton);
            return true;
        });
        const UiWait::End end =
            UiWait::Run(QStringLiteral("the database"), UiWait::Stop::Offered, [](const UiWait::Done&) {});
        QCOMPARE(end, UiWait::End::Stopped);
        QVERIFY(pressedBehind);
        QVERIFY2(offeredLate, "the stop button was offered before the wait had lasted a few seconds");
        QCOMPARE(behind.box->text(), QString());
        QCoreApplication::processEvents();
        QCOMPARE(behind.clicks, 0);
        QCOMPARE(elsewhere.clicks, 0);
        QCOMPARE(behind.box->text(), QStringLiteral("5449000000996"));
        QVERIFY(!behind.page.findChild<WaitOverlay*>()->isVisible());
        // Input works again once the wait is over.
        QTest::mouseClick(behind.button, Qt::LeftButton);
        QCOMPARE(behind.clicks, 1);
    }

    // A wait whose work cannot be left behind (a file written on the thread
    // pool) offers no stop, however long it lasts.
    void waitThatCannotBeLeftOffersNoStop()
    {
        WaitOverlay::InstallBackEndWaitNotice();
        Counter behind;
        QVERIFY(QTest::qWaitForWindowExposed(&behind.page));
        UiWait::Done finish;
        bool sawNotice = false;
        bool offered = true;
        DuringTheWait(this, [&] {
            auto* overlay = behind.page.findChild<WaitOverlay*>();
            if (!overlay || !overlay->isVisible() || !overlay->WaitText().contains(QStringLiteral("(4 s)")))
                return false;
            sawNotice = true;
            offered = overlay->StopButton()->isVisible();
            QTest::mouseClick(overlay->StopButton(), Qt::LeftButton);
            finish();
            return true;
        });
        const UiWait::End end = UiWait::Run(QStringLiteral("the keyring"), UiWait::Stop::NotOffered,
                                            [&](const UiWait::Done& done) { finish = done; });
        QCOMPARE(end, UiWait::End::Done);
        QVERIFY(sawNotice);
        QVERIFY(!offered);
    }
};

ZOLT_TEST_MAIN(TestWaitNotice)
#include "tst_wait_notice.moc"
