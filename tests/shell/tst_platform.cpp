// The window layer: frame navigation, content and message dialogs, the
// full-screen view, the launcher and the screenshot helper.

#include "platform/ArgumentException.h"
#include "platform/ContentDialog.h"
#include "platform/Frame.h"
#include "platform/Launcher.h"
#include "platform/MessageDialog.h"
#include "platform/Messages.h"
#include "platform/ScannerInput.h"
#include "platform/Screenshot.h"
#include "platform/Window.h"

#include "support/DialogDriver.h"
#include "support/FakeService.h"
#include "support/TestMain.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace ZOLT::Platform;

// Qt Test checks of the window layer, driven through small fixture pages that append every
// navigation and load event to the shared g_journal, which init() empties before each test
// function runs. Frame tests call Navigate, GoBack and GoForward and then compare the journal, the
// stacks and the current page type. Dialog tests call ShowAndWait, which blocks, and do the user's
// clicks and keys from the callback given to ZoltTest::onNextModal. Launcher tests redirect URL
// schemes to a catcher object, the scanner test sends key events with fixed timestamps, and
// std::exception_ptr is registered here so that data rows can carry a thrown value.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// Every page of the fixture writes what happened to it into one journal.
QStringList g_journal;

// Base of the fixture pages: Loaded and Unloaded are connected in the constructor, and the
// navigation overrides write to the journal, so every entry has the form "<class> <event>".
class RecordingPage : public Page
{
    Q_OBJECT
public:
    explicit RecordingPage(QWidget* parent = nullptr) : Page(parent)
    {
        connect(this, &Page::Loaded, this, [this] { g_journal << Name() + QStringLiteral(" loaded"); });
        connect(this, &Page::Unloaded, this, [this] { g_journal << Name() + QStringLiteral(" unloaded"); });
    }
    // Keeps only the text after the last colon of the meta-object class name, so "A::FirstPage"
    // becomes "FirstPage" and journal entries stay free of any namespace prefix.
    QString Name() const { return QString::fromLatin1(metaObject()->className()).section(u':', -1); }
    // Parameter from the latest OnNavigatedTo; used to check that GoBack hands the old parameter
    // to the page it shows.
    QVariant lastParameter;

protected:
    void OnNavigatedTo(const NavigationEventArgs& e) override
    {
        lastParameter = e.Parameter;
        // An empty QVariant turns into an empty string, which is why navigating without a
        // parameter logs "FirstPage to " with a trailing space.
        g_journal << Name() + QStringLiteral(" to ") + e.Parameter.toString();
    }
    void OnNavigatedFrom(const NavigationEventArgs&) override { g_journal << Name() + QStringLiteral(" from"); }
};

class FirstPage : public RecordingPage
{
    Q_OBJECT
public:
    // Q_INVOKABLE on the constructor lets QMetaObject::newInstance build the page from its
    // meta-object alone; NotCreatablePage leaves this out.
    Q_INVOKABLE explicit FirstPage(QWidget* parent = nullptr) : RecordingPage(parent) {}
};

class SecondPage : public RecordingPage
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit SecondPage(QWidget* parent = nullptr) : RecordingPage(parent) {}
};

class KeptPage : public RecordingPage
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit KeptPage(QWidget* parent = nullptr) : RecordingPage(parent)
    {
        // Required cache mode is what keptPageIsReused relies on: returning to this type must show
        // the same instance again.
        SetNavigationCacheMode(NavigationCacheMode::Required);
    }
};

class BrokenPage : public Page
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit BrokenPage(QWidget* parent = nullptr) : Page(parent)
    {
        // Throwing from the constructor makes page creation fail, and the message text is compared
        // in failedNavigationIsReportedThenRethrown.
        throw std::runtime_error("cache file unreadable");
    }
};

class NotCreatablePage : public Page
{
    Q_OBJECT
public:
    // Not Q_INVOKABLE, so it cannot be built from its meta-object, and navigating to it fails.
    explicit NotCreatablePage(QWidget* parent = nullptr) : Page(parent) {}
};

}  // namespace

class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before every test function and every data row, so each case starts with
    // an empty journal.
    void init() { g_journal.clear(); }

    void frameNavigatesInOrderAndKeepsStacks();
    void burstStaysInOneWindow_data();
    void burstStaysInOneWindow();
    void pageIsLoadedAfterNavigatedTo();
    void keptPageIsReused();
    void frameRefusesTypesThatAreNotPages_data();
    void frameRefusesTypesThatAreNotPages();
    void failedNavigationIsReportedThenRethrown();
    void handledFailureAnswersFalseAndKeepsPage();
    void goBackOnEmptyStackDoesNothing();

    void contentDialogPrimaryCanBeCancelled();
    void contentDialogSecondaryAndEscape_data();
    void contentDialogSecondaryAndEscape();
    void onlyOneContentDialogAtATime();

    void messageDialogRunsChosenActionAfterClosing();
    void messageDialogEnterNeedsADefaultCommand();
    void messageDialogWithoutCommandsOffersClose();

    void fullScreenToggleReturnsToFormerMode();
    void windowOpensInLaunchModeAndLaterOnlyActivates();
    void launcherOpensOnlyWebAddresses_data();
    void launcherOpensOnlyWebAddresses();
    void screenshotWritesPng();

    void messageOfWhatWasThrown_data();
    void messageOfWhatWasThrown();
};

void TestPlatform::frameNavigatesInOrderAndKeepsStacks()
{
    Frame frame;
    frame.resize(400, 300);
    frame.show();
    // Counts Navigated emissions and keeps their arguments; the first argument of each emission is
    // checked to be the frame.
    QSignalSpy navigated(&frame, &Frame::Navigated);

    QVERIFY(frame.Navigate<FirstPage>(QStringLiteral("a")));
    QVERIFY(frame.Navigate<SecondPage>(QStringLiteral("b")));
    QCOMPARE(frame.CurrentSourcePageType(), &SecondPage::staticMetaObject);
    QCOMPARE(navigated.count(), 2);
    QCOMPARE(navigated.at(1).at(0).value<QObject*>(), &frame);
    // After two navigations the back stack holds one entry, the first page together with its
    // parameter "a".
    QCOMPARE(frame.BackStack().size(), 1);
    QCOMPARE(frame.BackStack().first().Parameter, QVariant(QStringLiteral("a")));

    QVERIFY(frame.GoBack());
    auto* back = qobject_cast<FirstPage*>(frame.Content());
    QVERIFY(back);
    // GoBack builds a fresh FirstPage and passes it the parameter stored in the back-stack entry.
    QCOMPARE(back->lastParameter, QVariant(QStringLiteral("a")));  // a new page with the old parameter
    QVERIFY(!frame.CanGoBack());
    QVERIFY(frame.CanGoForward());

    QVERIFY(frame.GoForward());
    QCOMPARE(frame.CurrentSourcePageType(), &SecondPage::staticMetaObject);
    QVERIFY(frame.CanGoBack());
    QVERIFY(!frame.CanGoForward());

    // A new navigation drops the forward stack.
    QVERIFY(frame.GoBack());
    // From FirstPage, with SecondPage on the forward stack, a new navigation empties the forward
    // stack and leaves only FirstPage behind.
    QVERIFY(frame.Navigate<SecondPage>(QStringLiteral("c")));
    QVERIFY(!frame.CanGoForward());
    QCOMPARE(frame.BackStack().size(), 1);
}

void TestPlatform::pageIsLoadedAfterNavigatedTo()
{
    Frame frame;
    frame.show();
    frame.Navigate<FirstPage>(1);
    frame.Navigate<SecondPage>(2);
    // Expected order: the new page gets NavigatedTo before Loaded, and the old page gets
    // NavigatedFrom and then Unloaded before the next page's NavigatedTo.
    QCOMPARE(g_journal,
             QStringList({u"FirstPage to 1"_qs, u"FirstPage loaded"_qs, u"FirstPage from"_qs, u"FirstPage unloaded"_qs,
                          u"SecondPage to 2"_qs, u"SecondPage loaded"_qs}));

    // A frame that is not on screen yet loads its page when it appears.
    g_journal.clear();
    Frame hidden;
    // While the frame is hidden only NavigatedTo is logged; Loaded follows when show() is called.
    hidden.Navigate<FirstPage>();
    QCOMPARE(g_journal, QStringList({u"FirstPage to "_qs}));
    hidden.show();
    QCOMPARE(g_journal.last(), u"FirstPage loaded"_qs);
}

void TestPlatform::keptPageIsReused()
{
    Frame frame;
    frame.Navigate<KeptPage>();
    // QPointer turns null when its page is destroyed, so it shows whether the frame kept or
    // discarded each page.
    QPointer<Page> kept = frame.Content();
    QPointer<Page> first;
    frame.Navigate<FirstPage>();
    first = frame.Content();
    frame.Navigate<KeptPage>();
    // Runs any pending deleteLater calls now, so a discarded page is actually gone before the
    // QPointer checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(frame.Content(), kept.data());
    QVERIFY(first.isNull());  // pages without the cache mode are not kept
}

void TestPlatform::frameRefusesTypesThatAreNotPages_data()
{
    QTest::addColumn<const QMetaObject*>("type");
    // Three refused cases: no meta-object at all, a widget that is not a Page, and the Frame type
    // itself.
    QTest::newRow("none") << static_cast<const QMetaObject*>(nullptr);
    QTest::newRow("a widget") << &QLineEdit::staticMetaObject;
    QTest::newRow("the frame itself") << &Frame::staticMetaObject;
}

void TestPlatform::frameRefusesTypesThatAreNotPages()
{
    QFETCH(const QMetaObject*, type);
    Frame frame;
    try {
        frame.Navigate(type);
        QFAIL("no error raised");
    } catch (const ArgumentException& e) {
        // The refusal names the offending argument "pageType".
        QCOMPARE(e.ParamName(), std::string("pageType"));
    }
    // A refused type must not leave a page behind; the frame stays empty.
    QVERIFY(frame.Content() == nullptr);
}

void TestPlatform::failedNavigationIsReportedThenRethrown()
{
    Frame frame;
    frame.Navigate<FirstPage>();
    QString reported;
    connect(&frame, &Frame::NavigationFailed, this,
            [&](QObject*, NavigationFailedEventArgs& e) { reported = e.Message; });
    // The NavigationFailed slot sets reported before the exception leaves Navigate, so the message
    // is checked after the throw.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, frame.Navigate<BrokenPage>());
    QCOMPARE(reported, u"cache file unreadable"_qs);
    // The failed navigation keeps the previous page and adds nothing to the back stack.
    QCOMPARE(frame.CurrentSourcePageType(), &FirstPage::staticMetaObject);
    QVERIFY(!frame.CanGoBack());
}

void TestPlatform::handledFailureAnswersFalseAndKeepsPage()
{
    Frame frame;
    frame.Navigate<FirstPage>();
    // Setting Handled in the NavigationFailed slot turns the failure into a false return from
    // Navigate instead of a throw.
    connect(&frame, &Frame::NavigationFailed, this, [](QObject*, NavigationFailedEventArgs& e) { e.Handled = true; });
    QVERIFY(!frame.Navigate<NotCreatablePage>());
    QCOMPARE(frame.CurrentSourcePageType(), &FirstPage::staticMetaObject);
}

void TestPlatform::goBackOnEmptyStackDoesNothing()
{
    Frame frame;
    QVERIFY(!frame.GoBack());
    QVERIFY(!frame.GoForward());
    frame.Navigate<FirstPage>();
    // With a single page there is no back entry: GoBack answers false and the current page stays.
    QVERIFY(!frame.GoBack());
    QCOMPARE(frame.CurrentSourcePageType(), &FirstPage::staticMetaObject);
}

void TestPlatform::contentDialogPrimaryCanBeCancelled()
{
    ContentDialog dialog;
    dialog.SetTitle(QStringLiteral("Weight"));
    auto* box = new QLineEdit;
    dialog.SetContent(box);
    dialog.SetPrimaryButtonText(QStringLiteral("OK"));
    dialog.SetSecondaryButtonText(QStringLiteral("Cancel"));
    dialog.SetDefaultButton(ContentDialogButton::Primary);
    int primaryClicks = 0;
    connect(&dialog, &ContentDialog::PrimaryButtonClick, this,
            [&](ContentDialog*, ContentDialogButtonClickEventArgs& args) {
                ++primaryClicks;
                // Cancel keeps the dialog open: the first click, with the box still empty, is
                // refused; the second, after "1.5" is typed, closes it, so the handler runs twice.
                args.Cancel = box->text().isEmpty();  // refuse until something is typed
            });
    // Loaded is declared on TouchDialog and must fire exactly once for the whole session, even
    // though the dialog stays open across a cancelled click.
    QSignalSpy loaded(&dialog, &TouchDialog::Loaded);

    // ShowAndWait blocks, so every user step runs inside this callback while the dialog is up as
    // the modal widget.
    ZoltTest::onNextModal([&](QWidget* modal) {
        QCOMPARE(modal, &dialog);
        QCOMPARE(ContentDialog::Current(), &dialog);
        QVERIFY(SaveScreenshot(modal, QDir(ZoltTest::testOutputDir()).filePath(QStringLiteral("content-dialog.png"))));
        QTest::mouseClick(dialog.PrimaryButton(), Qt::LeftButton);
        QVERIFY(dialog.isVisible());  // cancelled: still open
        QTest::keyClicks(box, QStringLiteral("1.5"));
        QTest::mouseClick(dialog.PrimaryButton(), Qt::LeftButton);
    });
    QCOMPARE(dialog.ShowAndWait(), ContentDialogResult::Primary);
    QCOMPARE(primaryClicks, 2);
    QCOMPARE(loaded.count(), 1);
    QVERIFY(ContentDialog::Current() == nullptr);
    // No close text was set, so no close button is shown.
    QVERIFY(!dialog.CloseButton()->isVisibleTo(&dialog));  // no text, no button
}

void TestPlatform::contentDialogSecondaryAndEscape_data()
{
    QTest::addColumn<bool>("withClose");
    QTest::addColumn<bool>("pressEscape");
    QTest::addColumn<int>("expectedSecondaryClicks");
    QTest::addColumn<int>("expectedCloseClicks");
    // Columns are: close text set, Escape instead of a click, expected secondary clicks, expected
    // close clicks. Without close text, Escape counts as the secondary button; with close text, it
    // counts as close and the result is None.
    QTest::newRow("secondary button") << false << false << 1 << 0;
    QTest::newRow("escape acts as secondary") << false << true << 1 << 0;
    QTest::newRow("escape acts as close") << true << true << 0 << 1;
}

void TestPlatform::contentDialogSecondaryAndEscape()
{
    QFETCH(bool, withClose);
    QFETCH(bool, pressEscape);
    QFETCH(int, expectedSecondaryClicks);
    QFETCH(int, expectedCloseClicks);

    ContentDialog dialog;
    dialog.SetPrimaryButtonText(QStringLiteral("Pay"));
    dialog.SetSecondaryButtonText(QStringLiteral("Cancel"));
    if (withClose)
        dialog.SetCloseButtonText(QStringLiteral("Close"));
    int secondary = 0, close = 0;
    connect(&dialog, &ContentDialog::SecondaryButtonClick, this, [&] { ++secondary; });
    connect(&dialog, &ContentDialog::CloseButtonClick, this, [&] { ++close; });

    ZoltTest::onNextModal([&](QWidget*) {
        if (pressEscape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog.SecondaryButton(), Qt::LeftButton);
    });
    const ContentDialogResult result = dialog.ShowAndWait();
    QCOMPARE(result, withClose ? ContentDialogResult::None : ContentDialogResult::Secondary);
    QCOMPARE(secondary, expectedSecondaryClicks);
    QCOMPARE(close, expectedCloseClicks);
}

void TestPlatform::onlyOneContentDialogAtATime()
{
    ContentDialog first;
    first.SetPrimaryButtonText(QStringLiteral("OK"));
    // Starts as Primary so that a None result proves the nested ShowAndWait really answered.
    ContentDialogResult second = ContentDialogResult::Primary;
    ZoltTest::onNextModal([&](QWidget*) {
        ContentDialog other;
        other.SetPrimaryButtonText(QStringLiteral("OK"));
        // A second dialog opened while the first is showing returns None at once, and Current
        // still points to the first.
        second = other.ShowAndWait();  // answers at once, shows nothing
        QCOMPARE(ContentDialog::Current(), &first);
        // Hide ends the first dialog's ShowAndWait with the result None.
        first.Hide();
    });
    QCOMPARE(first.ShowAndWait(), ContentDialogResult::None);
    QCOMPARE(second, ContentDialogResult::None);
}

void TestPlatform::messageDialogRunsChosenActionAfterClosing()
{
    MessageDialog dialog(QStringLiteral("Print Receipt"), QStringLiteral("Checkout"));
    QStringList ran;
    // Starts true; the action writes isVisible into it, so false shows that the action ran after
    // the dialog had closed.
    bool openWhileRunning = true;
    dialog.AddCommand(QStringLiteral("Yes"), [&](const UICommand& c) {
        ran << c.Label;
        openWhileRunning = dialog.isVisible();
    });
    // A command with no action only closes the dialog and becomes the result.
    dialog.AddCommand(QStringLiteral("No"));

    ZoltTest::onNextModal([&](QWidget*) {
        QCOMPARE(MessageDialog::Current(), &dialog);
        const auto buttons = dialog.CommandButtons();
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons[0]->text(), u"Yes"_qs);  // in the order added
        QCOMPARE(buttons[1]->text(), u"No"_qs);
        QVERIFY(SaveScreenshot(dialog.window(),
                               QDir(ZoltTest::testOutputDir()).filePath(QStringLiteral("message-dialog.png"))));
        QTest::mouseClick(buttons[0], Qt::LeftButton);
    });
    // ShowAndWait returns the chosen command, and the action of that command has already run by
    // then.
    QCOMPARE(dialog.ShowAndWait().Label, u"Yes"_qs);
    QCOMPARE(ran, QStringList{u"Yes"_qs});
    QVERIFY(!openWhileRunning);
}

void TestPlatform::messageDialogEnterNeedsADefaultCommand()
{
    // A question without a default command ignores Enter and Escape: the
    // Enter of a barcode scan must not answer it.
    MessageDialog dialog(QStringLiteral("Are you sure you want to clear the cart?"), QStringLiteral("Clear Cart"));
    bool cleared = false;
    dialog.AddCommand(QStringLiteral("Yes"), [&](const UICommand&) { cleared = true; });
    dialog.AddCommand(QStringLiteral("No"));
    ZoltTest::onNextModal([&](QWidget* modal) {
        QTest::keyClick(modal, Qt::Key_Return);
        QTest::keyClick(modal, Qt::Key_Escape);
        // Neither Return nor Escape closed the dialog, since no default command was set.
        QVERIFY(modal->isVisible());
        QTest::mouseClick(dialog.CommandButtons()[1], Qt::LeftButton);
    });
    QCOMPARE(dialog.ShowAndWait().Label, u"No"_qs);
    QVERIFY(!cleared);

    MessageDialog withDefault(QStringLiteral("Continue?"));
    withDefault.AddCommand(QStringLiteral("No"));
    withDefault.AddCommand(QStringLiteral("Yes"));
    // Index 1 is "Yes", the second command added, so Return picks it.
    withDefault.SetDefaultCommandIndex(1);
    ZoltTest::onNextModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Return); });
    QCOMPARE(withDefault.ShowAndWait().Label, u"Yes"_qs);
}

void TestPlatform::messageDialogWithoutCommandsOffersClose()
{
    MessageDialog dialog(QStringLiteral("Printing failed.Connection refused"), QStringLiteral("Print Error"));
    ZoltTest::onNextModal([&](QWidget* modal) {
        // No commands were added, yet one button is shown: a Close command, which Escape then
        // selects.
        QCOMPARE(dialog.CommandButtons().size(), 1);
        QCOMPARE(dialog.Title(), u"Print Error"_qs);
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    QCOMPARE(dialog.ShowAndWait().Label, u"Close"_qs);
}

void TestPlatform::fullScreenToggleReturnsToFormerMode()
{
    QWidget window;
    // Maximized before the view is made, so leaving full screen must bring back the maximized
    // state, not the normal one.
    window.showMaximized();
    ApplicationView view(&window);
    QVERIFY(!view.IsFullScreenMode());
    QVERIFY(view.TryEnterFullScreenMode());
    QVERIFY(view.IsFullScreenMode());
    view.ExitFullScreenMode();
    QVERIFY(!view.IsFullScreenMode());
    QVERIFY(window.isMaximized());

    QWidget hidden;  // not on screen: refused, nothing changes
    // A window that was never shown is refused and does not switch to full screen.
    QVERIFY(!ApplicationView(&hidden).TryEnterFullScreenMode());
    QVERIFY(!hidden.isFullScreen());
}

void TestPlatform::windowOpensInLaunchModeAndLaterOnlyActivates()
{
    // The preferred mode is set before the first Activate, which opens the window maximized;
    // Window::Current returns the same object on every call.
    ApplicationView::SetPreferredLaunchWindowingMode(ApplicationViewWindowingMode::Maximized);
    Window* window = Window::Current();
    QCOMPARE(Window::Current(), window);
    auto* content = new Frame;
    window->SetContent(content);
    window->Activate();
    QVERIFY(window->isVisible());
    QVERIFY(window->isMaximized());

    window->showMinimized();
    // A later Activate only brings the window back from minimized; the content is not replaced.
    window->Activate();  // a second activation: back on screen, nothing else
    QVERIFY(!window->isMinimized());
    QCOMPARE(window->Content(), content);

    // Deferred deletes are run right after this, so a deleted content would show up as a changed
    // pointer.
    window->SetContent(content);  // the same content again is kept, not deleted
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(window->Content(), content);
    // The window from Window::Current outlives this test, so it is hidden to keep it out of later
    // tests.
    window->hide();
}

// Receives the URLs that QDesktopServices hands to a registered handler, so the test can see what
// the launcher opened without starting any real program.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // The slot name matches the "open" string given to setUrlHandler.
    void open(const QUrl& url) { opened << url; }
};

void TestPlatform::launcherOpensOnlyWebAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");
    // Only http and https addresses with a host open; a file address, a custom scheme and an http
    // address with an empty host are refused.
    QTest::newRow("https") << "https://www.example.com/help" << true;
    QTest::newRow("http") << "http://127.0.0.1:8080/" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("custom scheme") << "ms-settings:network" << false;
    QTest::newRow("no host") << "http:///path" << false;
}

void TestPlatform::launcherOpensOnlyWebAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, opens);
    UrlCatcher catcher;
    // Every scheme tested gets a handler, so a refusal comes from the launcher and not from a
    // scheme with nothing to open it.
    for (const char* scheme : {"http", "https", "file", "ms-settings"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    QCOMPARE(Launcher::LaunchUri(QUrl(address)), opens);
    QCOMPARE(catcher.opened.size(), opens ? 1 : 0);
    // Handlers are removed again so that later tests use the system's own handlers.
    for (const char* scheme : {"http", "https", "file", "ms-settings"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void TestPlatform::screenshotWritesPng()
{
    Frame frame;
    frame.Navigate<FirstPage>();
    const QString path = QDir(ZoltTest::testOutputDir()).filePath(QStringLiteral("platform-frame.png"));
    // Removing an old file first keeps a stale image from making the test pass.
    QFile::remove(path);
    // The size argument sets the output size: the frame is never shown or resized, yet the PNG
    // must be 320 by 200.
    QVERIFY(SaveScreenshot(&frame, path, QSize(320, 200)));
    const QImage image(path);
    QCOMPARE(image.size(), QSize(320, 200));
}

void TestPlatform::messageOfWhatWasThrown_data()
{
    // Using std::exception_ptr as a column needs the metatype declared at the top.
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("standard failure") << std::make_exception_ptr(std::runtime_error("Printer offline"))
                                      << "Printer offline";
    // Non-ASCII text in what() must come back unchanged, so MessageOf reads it as UTF-8.
    QTest::newRow("UTF-8 text") << std::make_exception_ptr(std::runtime_error("Größe ungültig"))
                                << QString::fromUtf8("Größe ungültig");
    QTest::newRow("argument failure") << std::make_exception_ptr(ArgumentException(
        "Frame can only show pages",
        "pageType")) << QString::fromUtf8(ArgumentException("Frame can only show pages", "pageType").what());
    // A thrown value that is not a std::exception gives "Unknown error".
    QTest::newRow("no standard exception") << std::make_exception_ptr(42) << "Unknown error";
    // A null exception_ptr gives an empty string.
    QTest::newRow("nothing thrown") << std::exception_ptr() << "";
}

// One text for every screen, whichever way the failure was caught.
void TestPlatform::messageOfWhatWasThrown()
{
    QFETCH(std::exception_ptr, error);
    QFETCH(QString, text);
    QCOMPARE(MessageOf(error), text);
    // A null exception_ptr must not be passed to rethrow_exception, so the null row ends here.
    if (!error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        QCOMPARE(MessageOf(e), text);
    } catch (...) {}
}

// A scanner's burst belongs to one window: keys typed into a dialog that
// closes in the middle of a burst are no part of the code the screen below
// then receives. Each key carries its own time, so the pace is the test's,
// however busy the machine.
void TestPlatform::burstStaysInOneWindow_data()
{
    QTest::addColumn<bool>("dialogFirst");
    QTest::addColumn<QString>("scanned");
    // Without the dialog all nine digits form one burst; with it, "123" goes to the dialog and
    // only "456789" reaches the screen's scan.
    QTest::newRow("one window, one burst") << false << "123456789";
    QTest::newRow("split by a dialog closing") << true << "456789";
}

void TestPlatform::burstStaysInOneWindow()
{
    QFETCH(bool, dialogFirst);
    QFETCH(QString, scanned);
    QWidget screen;
    auto* screenBox = new QLineEdit(&screen);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QDialog dialog;
    auto* dialogBox = new QLineEdit(&dialog);
    dialog.setModal(true);

    ScannerInput& scanner = ScannerInput::Instance();
    // Every burst counts as a product code here, so the result depends only on the burst
    // splitting.
    scanner.SetProductCodes([](const QString&) { return true; });  // any burst carries a code here
    QStringList ends;
    // On Return the callback logs the finished scan, or marks the key as not part of a scan.
    scanner.SetCapture(&screen, [&](QWidget*, QKeyEvent* key, const ScannerInput::KeyInfo& info) {
        if (key->key() == Qt::Key_Return)
            ends << (info.ScanEnd ? info.Scanned : QStringLiteral("(not a scan)"));
        return false;
    });
    // Starting far ahead of any earlier key keeps keys from other tests out of the burst.
    ulong time = 1'000'000;  // far from any key before
    const auto press = [&](QWidget* target, Qt::Key key, const QString& text) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        // Each key is 5 ms after the one before it; fixed timestamps make the burst timing
        // independent of how fast the test runs.
        event.setTimestamp(time += 5);  // a scanner's pace
        QApplication::sendEvent(target, &event);
    };
    QWidget* first = screenBox;
    if (dialogFirst) {
        dialog.show();
        QCOMPARE(QApplication::activeModalWidget(), &dialog);
        first = dialogBox;
    }
    for (const QChar c : QStringLiteral("123"))
        press(first, Qt::Key(Qt::Key_0 + c.digitValue()), QString(c));
    dialog.hide();
    // After hide no modal widget remains, so the remaining digits go straight to the screen.
    QVERIFY(!QApplication::activeModalWidget());
    for (const QChar c : QStringLiteral("456789"))
        press(screenBox, Qt::Key(Qt::Key_0 + c.digitValue()), QString(c));
    press(screenBox, Qt::Key_Return, QStringLiteral("\r"));
    // ScannerInput is a shared instance, so its capture and product-code test are reset before the
    // next test.
    scanner.ClearCapture(&screen);
    scanner.SetProductCodes({});
    // Exactly one Return was pressed, so exactly one entry is expected.
    QCOMPARE(ends, QStringList{scanned});
}

ZOLT_TEST_MAIN(TestPlatform)
#include "tst_platform.moc"
