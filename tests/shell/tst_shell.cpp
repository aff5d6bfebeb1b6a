// The shell: its menu keys, the selection and back-button rules, the
// navigation that skips the same page with the same parameter, the web
// links, the full-screen toggle and the exit button.

#include "Views/CategoriesPage.h"
#include "Views/MainPage.h"
#include "Views/Manufacturers.h"
#include "Views/OrderSummary.h"
#include "Views/SalesReport.h"
#include "Views/SettingsPage.h"
#include "Views/WebViewPage.h"
#include "shell/NavigationService.h"
#include "shell/ShellPage.h"

#include "platform/ArgumentException.h"
#include "platform/Screenshot.h"
#include "platform/Theme.h"
#include "platform/WebView.h"
#include "platform/Window.h"

#include "utilities/LocalSettings.h"

#include "support/FakeService.h"
#include "support/TestMain.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace ZOLT::Platform;
using namespace ZOLT::Win10::Views;
using ZOLT::Win10::Helpers::LocalSettings;
using ZOLT::Win10::Helpers::SettingKeys;
using ZOLT::Win10::Services::NavigationService;

// The web view only keeps the address it is given and loads nothing.
class AddressOnlySurface final : public QWidget, public WebEngineSurface
{
public:
    explicit AddressOnlySurface(QWidget* host) : QWidget(host) {}
    QWidget* Widget() override { return this; }
    // Source returns exactly the last address given to Navigate, so a test can read which link was
    // followed although nothing is ever loaded.
    QUrl Source() const override { return m_source; }
    void Navigate(const QUrl& address) override { m_source = address; }
    void Refresh() override {}
    // Both history checks always answer false, so the surface never reports back or forward steps
    // of its own to its host.
    bool CanGoBack() const override { return false; }
    bool CanGoForward() const override { return false; }
    void GoBack() override {}
    void GoForward() override {}

private:
    // An empty QUrl until the first Navigate call.
    QUrl m_source;
};

// QtTest calls init before and cleanup after every test function, and for each data row. So each
// test starts from a fresh maximized shell showing the sale screen, and no navigation state
// carries over from one test to the next.
class TestShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Theme::Install(*qApp);
        // Runs once before any test, so every WebView built later gets an AddressOnlySurface
        // instead of a real engine surface. The web-link test depends on this to read addresses
        // back.
        WebView::SetEngineFactory([](QWidget* host, const WebEngineEvents&) { return new AddressOnlySurface(host); });
    }
    void init();
    void cleanup();

    void startsOnTheSaleScreen();
    void menuKeysShowTheirPages_data();
    void menuKeysShowTheirPages();
    void sameItemTwiceDoesNotNavigateButStaysSelected();
    void webLinksNavigateByTag();
    void invalidPageTypeIsRefusedWithItsName_data();
    void invalidPageTypeIsRefusedWithItsName();
    void backFromSettingsKeepsSettingsSelected();
    void goBackWithEmptyStackAnswersFalse();
    void frameIsTakenFromTheWindowWhenNoneIsHeld();
    void propertyChangeAlwaysNotifies();
    void fullScreenToggleTwiceRestoresWindow();
    void exitButtonEndsTheApplication();
    void screenshotOfTheShell();
    void noFocusRingIsLeftOnTheMenu();

private:
    ShellPage* shell() const { return m_shell.get(); }
    // QTest::mouseClick presses and releases at the centre of the widget when no position is
    // given.
    void click(QWidget* target) { QTest::mouseClick(target, Qt::LeftButton); }

    // Sole owner of the shell under test; cleanup destroys it through reset.
    std::unique_ptr<ShellPage> m_shell;
};

void TestShell::init()
{
    m_shell = std::make_unique<ShellPage>();
    m_shell->resize(1280, 800);
    m_shell->showMaximized();  // loaded: the sale screen comes up
    // Clicks and visibility checks in the tests need a window that is actually mapped, not just
    // asked to show.
    QVERIFY(QTest::qWaitForWindowExposed(m_shell.get()));
}

void TestShell::cleanup()
{
    m_shell.reset();
    // The service's frame is cleared after the shell is gone, so the next test's shell or Window
    // lookup supplies a new one. frameIsTakenFromTheWindowWhenNoneIsHeld needs this.
    NavigationService::SetFrame(nullptr);
}

// Whether Chromium is in this process: the till links nothing of it and
// loads it only when a web page is opened.
static bool WebEngineLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // Searches the list of mapped files for the engine library's name. If the file cannot be
    // opened, the answer is false.
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

void TestShell::startsOnTheSaleScreen()
{
    // Runs first among the tests. With the surface factory from initTestCase in place, nothing so
    // far should have pulled the engine in.
    QVERIFY(!WebEngineLoaded());
    QCOMPARE(shell()->shellFrame()->CurrentSourcePageType(), &MainPage::staticMetaObject);
    // The service has adopted the shell's own frame, so static Navigate calls in the other tests
    // drive this shell.
    QCOMPARE(NavigationService::Frame(), shell()->shellFrame());
    QVERIFY(shell()->Selected() == nullptr);  // nothing invoked yet
    // No page is on the back stack yet, so both the property and the button it drives are off.
    QVERIFY(!shell()->IsBackEnabled());
    QVERIFY(!shell()->navigationView()->BackButton()->isEnabled());
}

void TestShell::menuKeysShowTheirPages_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<const QMetaObject*>("page");
    QTest::newRow("Manufacturers") << "Manufacturers" << &Manufacturers::staticMetaObject;
    // The menu key and the page class differ here: the key "CategoryPage" opens CategoriesPage.
    QTest::newRow("CategoryPage") << "CategoryPage" << &CategoriesPage::staticMetaObject;
    QTest::newRow("OrderSummary") << "OrderSummary" << &OrderSummary::staticMetaObject;
    QTest::newRow("SalesReport") << "SalesReport" << &SalesReport::staticMetaObject;
}

void TestShell::menuKeysShowTheirPages()
{
    QFETCH(QString, key);
    QFETCH(const QMetaObject*, page);
    NavigationViewItem* item = shell()->MenuItem(key);
    QVERIFY(item);
    click(item);
    QCOMPARE(shell()->shellFrame()->CurrentSourcePageType(), page);
    QCOMPARE(shell()->Selected(), item);
    QCOMPARE(shell()->navigationView()->SelectedItem(), item);
    // The sale screen is now on the back stack, so back turns on together with the selection.
    QVERIFY(shell()->IsBackEnabled());
    QVERIFY(shell()->navigationView()->BackButton()->isEnabled());

    click(shell()->MenuItem(QStringLiteral("MainPage")));
    QCOMPARE(shell()->shellFrame()->CurrentSourcePageType(), &MainPage::staticMetaObject);
}

void TestShell::sameItemTwiceDoesNotNavigateButStaysSelected()
{
    QSignalSpy navigated(NavigationService::Events(), &NavigationService::Navigated);
    Page* sale = shell()->shellFrame()->Content();
    NavigationViewItem* item = shell()->MenuItem(QStringLiteral("MainPage"));
    // The sale-screen item carries no tag, so its click passes an invalid QVariant as the
    // parameter.
    QVERIFY(!item->Tag().isValid());

    click(item);
    // The frame already shows MainPage with that same empty parameter, so the click is skipped.
    // The Content pointer stays the same object, yet the item still becomes Selected.
    QCOMPARE(navigated.count(), 0);
    QCOMPARE(shell()->shellFrame()->Content(), sale);
    QCOMPARE(shell()->Selected(), item);
    QVERIFY(!NavigationService::Navigate<MainPage>());

    // Same page, a parameter that differs from the last one used: navigates.
    QVERIFY(NavigationService::Navigate<MainPage>(QStringLiteral("tag")));
    QVERIFY(!NavigationService::Navigate<MainPage>(QStringLiteral("tag")));
    // Counts one: the first "tag" call differs from the empty parameter, and the repeat matches
    // it.
    QCOMPARE(navigated.count(), 1);
}

void TestShell::webLinksNavigateByTag()
{
    // The shop points its links at its own pages; a link it leaves unset
    // opens the viewer's own page.
    LocalSettings& settings = LocalSettings::current();
    const QString shop = QStringLiteral("http://127.0.0.1:9/shop");
    const QString help = QStringLiteral("http://127.0.0.1:9/help");
    const QString home = QStringLiteral("http://127.0.0.1:9/home");
    settings.setValue(SettingKeys::WebShopUrl, shop);
    settings.setValue(SettingKeys::WebSupportUrl, help);
    settings.setValue(SettingKeys::WebSuppliersUrl, QString());
    settings.setValue(SettingKeys::WebHomeUrl, home);

    const QList<QAction*> links = shell()->webLinks();
    // Four addresses are set, one of them empty, but the shell offers three links.
    QCOMPARE(links.size(), 3);
    QSignalSpy navigated(NavigationService::Events(), &NavigationService::Navigated);
    // Gives an empty QUrl whenever the current page is not a WebViewPage.
    const auto shown = [this] {
        auto* page = qobject_cast<WebViewPage*>(shell()->shellFrame()->Content());
        return page ? page->webView()->Source() : QUrl();
    };

    links[0]->trigger();
    links[1]->trigger();
    // Shop and then help navigate twice because each parameter differs from the one before it.
    QCOMPARE(navigated.count(), 2);  // the tags differ
    QCOMPARE(shown(), QUrl(help));
    QCOMPARE(links[1]->data().toString(), help);

    links[0]->trigger();
    links[0]->trigger();
    // The first trigger after help navigates (2 to 3); the repeat carries the same shop address
    // and is skipped.
    QCOMPARE(navigated.count(), 3);  // the first link twice in a row navigates once
    // Argument 1 of Navigated is the NavigationEventArgs; its Parameter is the address that was
    // passed.
    QCOMPARE(navigated.last().at(1).value<NavigationEventArgs>().Parameter, QVariant(shop));
    QCOMPARE(shown(), QUrl(shop));

    links[2]->trigger();
    QCOMPARE(navigated.count(), 4);
    // With the suppliers address set empty, the third link carries the home address.
    QCOMPARE(links[2]->data().toString(), home);
    QCOMPARE(shown(), QUrl(home));

    // A changed address counts from the next click.
    const QString moved = QStringLiteral("http://127.0.0.1:9/shop/new");
    settings.setValue(SettingKeys::WebShopUrl, moved);
    links[0]->trigger();
    // The address is read from the settings at trigger time, so the new one is used with no
    // rebuild of the links.
    QCOMPARE(shown(), QUrl(moved));
}

void TestShell::invalidPageTypeIsRefusedWithItsName_data()
{
    QTest::addColumn<const QMetaObject*>("type");
    QTest::addColumn<QString>("message");
    QTest::newRow("a frame") << &Frame::staticMetaObject
                             << "Invalid pageType 'ZOLT::Platform::Frame', please provide a valid pageType.";
    QTest::newRow("a label") << &QLabel::staticMetaObject
                             << "Invalid pageType 'QLabel', please provide a valid pageType.";
    // A null type yields an empty name inside the quotes.
    QTest::newRow("none") << static_cast<const QMetaObject*>(nullptr)
                          << "Invalid pageType '', please provide a valid pageType.";
}

void TestShell::invalidPageTypeIsRefusedWithItsName()
{
    QFETCH(const QMetaObject*, type);
    QFETCH(QString, message);
    try {
        NavigationService::Navigate(type);
        // Reached only when Navigate returns instead of throwing.
        QFAIL("no error raised");
    } catch (const ArgumentException& e) {
        QCOMPARE(QString::fromStdString(e.what()), message);
        QCOMPARE(e.ParamName(), std::string("pageType"));
    }
    // A refused type leaves the frame on the sale screen.
    QCOMPARE(shell()->shellFrame()->CurrentSourcePageType(), &MainPage::staticMetaObject);
}

void TestShell::backFromSettingsKeepsSettingsSelected()
{
    NavigationView* view = shell()->navigationView();
    click(view->SettingsItem());
    QCOMPARE(shell()->shellFrame()->CurrentSourcePageType(), &SettingsPage::staticMetaObject);
    QCOMPARE(shell()->Selected(), view->SettingsItem());
    QVERIFY(shell()->IsBackEnabled());

    click(view->BackButton());
    QCOMPARE(shell()->shellFrame()->CurrentSourcePageType(), &MainPage::staticMetaObject);
    QVERIFY(!shell()->IsBackEnabled());  // the back stack is empty again
    QVERIFY(!view->BackButton()->isEnabled());
    // Going back does not move the selection: the settings entry stays selected although MainPage
    // is shown.
    QCOMPARE(shell()->Selected(), view->SettingsItem());
    QCOMPARE(view->SelectedItem(), view->SettingsItem());

    // Two screens deep, one step back leaves the back button on.
    click(shell()->MenuItem(QStringLiteral("SalesReport")));
    click(view->SettingsItem());
    click(view->BackButton());
    QCOMPARE(shell()->shellFrame()->CurrentSourcePageType(), &SalesReport::staticMetaObject);
    // MainPage is still on the back stack under SalesReport, so back stays on.
    QVERIFY(shell()->IsBackEnabled());
    QCOMPARE(shell()->Selected(), view->SettingsItem());
}

void TestShell::goBackWithEmptyStackAnswersFalse()
{
    QVERIFY(!NavigationService::CanGoBack());
    // With an empty stack, GoBack answers false and the frame stays on MainPage.
    QVERIFY(!NavigationService::GoBack());
    QCOMPARE(shell()->shellFrame()->CurrentSourcePageType(), &MainPage::staticMetaObject);
}

void TestShell::frameIsTakenFromTheWindowWhenNoneIsHeld()
{
    NavigationService::SetFrame(nullptr);
    auto* frame = new Frame;
    Window::Current()->SetContent(frame);
    QSignalSpy navigated(NavigationService::Events(), &NavigationService::Navigated);
    // With no frame held, the service reads the current window's content, here the new Frame.
    QCOMPARE(NavigationService::Frame(), frame);
    QVERIFY(NavigationService::Navigate<SalesReport>());
    QCOMPARE(navigated.count(), 1);  // its events are passed on
    // The frame's Navigated is passed on through Events, with the frame itself as argument 0.
    QCOMPARE(navigated.first().at(0).value<QObject*>(), frame);
    Window::Current()->SetContent(nullptr);
}

void TestShell::propertyChangeAlwaysNotifies()
{
    QSignalSpy changed(shell(), &ShellPage::PropertyChanged);
    shell()->SetIsBackEnabled(false);
    shell()->SetIsBackEnabled(false);
    shell()->SetSelected(nullptr);
    // Three emissions for three calls: equal values are not filtered, and argument 1 names the
    // property.
    QCOMPARE(changed.count(), 3);
    QCOMPARE(changed.at(0).at(1).toString(), u"IsBackEnabled"_qs);
    QCOMPARE(changed.at(2).at(1).toString(), u"Selected"_qs);
}

void TestShell::fullScreenToggleTwiceRestoresWindow()
{
    QVERIFY(shell()->isMaximized());
    click(shell()->fullScreenButton());
    QVERIFY(shell()->isFullScreen());
    QVERIFY(!shell()->symbolFullScreen()->isVisible());
    QVERIFY(shell()->symbolBackToWindow()->isVisible());

    click(shell()->fullScreenButton());
    QVERIFY(!shell()->isFullScreen());
    // Leaving full screen returns to the maximized state that init set, not to the 1280x800 size.
    QVERIFY(shell()->isMaximized());
    QVERIFY(shell()->symbolFullScreen()->isVisible());
    QVERIFY(!shell()->symbolBackToWindow()->isVisible());
}

void TestShell::exitButtonEndsTheApplication()
{
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
    // The click must happen inside the loop that exec starts; a zero timer runs it once that loop
    // is running.
    QTimer::singleShot(0, this, [this] { click(shell()->exitButton()); });
    // Ends the loop with code 1 if no quit came within five seconds, so exec returns 0 only when
    // the exit button quit.
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });  // the button did nothing
    QCOMPARE(QApplication::exec(), 0);
    QCOMPARE(quitting.count(), 1);
}

void TestShell::screenshotOfTheShell()
{
    const QString dir = ZoltTest::testOutputDir();
    // The first shot is taken at an explicit 1280x800; the second uses the default size.
    QVERIFY(SaveScreenshot(shell(), QDir(dir).filePath(QStringLiteral("shell-sale.png")), QSize(1280, 800)));
    click(shell()->MenuItem(QStringLiteral("Manufacturers")));
    QVERIFY(SaveScreenshot(shell(), QDir(dir).filePath(QStringLiteral("shell-manufacturers.png"))));
    // Reloads the saved file to check that the requested size reached the disk.
    QCOMPARE(QImage(QDir(dir).filePath(QStringLiteral("shell-sale.png"))).size(), QSize(1280, 800));
}

// The page put away on a navigation hands its focus on as Tab would, often
// to a menu entry: the ring there is only for a user who pressed Tab.
void TestShell::noFocusRingIsLeftOnTheMenu()
{
    NavigationView* view = shell()->navigationView();
    QApplication::setActiveWindow(shell());
    // Focus changes act only in the active window, so the shell is made active first.
    QVERIFY(QTest::qWaitForWindowActive(shell()));
    auto ringed = [&] {
        QStringList shown;
        for (NavigationViewItem* item : view->findChildren<NavigationViewItem*>())
            if (item->ShowsFocusRing())
                shown << item->Content();
        return shown.join(u", ");
    };
    int onTheMenu = 0;
    // The empty key stands for the settings entry (see the click below). The visits run MainPage,
    // SalesReport, OrderSummary, Settings, MainPage, CategoriesPage, each page supplying a box
    // that takes focus first.
    for (const char* key : {"SalesReport", "OrderSummary", "", "MainPage", "CategoryPage"}) {
        // A box of the page has the focus, as after a tap into it.
        QWidget* box = shell()->shellFrame()->Content()->findChild<QAbstractSpinBox*>();
        if (!box)
            box = shell()->shellFrame()->Content()->findChild<QLineEdit*>();
        QVERIFY(box);
        box->setFocus(Qt::MouseFocusReason);
        QVERIFY(box->hasFocus());
        click(*key ? shell()->MenuItem(QString::fromLatin1(key)) : view->SettingsItem());
        // The bool adds one whenever the handed-on focus landed on a menu entry.
        onTheMenu += qobject_cast<NavigationViewItem*>(QApplication::focusWidget()) != nullptr;
        QCOMPARE(ringed(), QString());
    }
    QVERIFY(onTheMenu > 0);  // the case above happened

    // Tab from the page onto the menu: the ring shows where the focus is.
    shell()->shellFrame()->Content()->findChild<QLineEdit*>()->setFocus(Qt::MouseFocusReason);
    // At most 40 Tab presses, so a focus chain that never reaches the menu ends the loop instead
    // of hanging.
    for (int i = 0; i < 40 && !qobject_cast<NavigationViewItem*>(QApplication::focusWidget()); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto* item = qobject_cast<NavigationViewItem*>(QApplication::focusWidget());
    QVERIFY(item);
    // ringed joins every ringed entry with ", ", so equality means the one entry with focus is the
    // only one showing a ring.
    QCOMPARE(ringed(), item->Content());
}

ZOLT_TEST_MAIN(TestShell)
#include "tst_shell.moc"
