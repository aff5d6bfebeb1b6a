// The web page viewer with the real browser engine, against shop pages served
// on 127.0.0.1 (tests/fakes/shop_pages.py) and a port where nothing listens.

#include "Views/WebViewPage.h"

#include "platform/Frame.h"
#include "platform/ProgressRing.h"
#include "platform/Screenshot.h"
#include "platform/Theme.h"
#include "platform/WebView.h"
#include "utilities/LocalSettings.h"

#include "support/FakeService.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace ZOLT::Platform;
using namespace ZOLT::Win10::Views;
using ZOLT::Win10::Helpers::LocalSettings;
using ZOLT::Win10::Helpers::SettingKeys;

namespace {

// Loads run in another process; the first start of the engine takes longest.
constexpr int LoadTimeoutMs = 30000;

// Counts the modal boxes that open and closes each at once, so that a box a
// page opens cannot hold the test in its nested loop.
class ModalWatch : public QObject
{
public:
    int seen = 0;
    ModalWatch()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                ++seen;
                box->close();
            }
        });
        m_timer.start(20);
    }

private:
    QTimer m_timer;
};

class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

}  // namespace

class TestWebView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensTheDefaultAddressWithoutParameter();
    void sameSourceAgainIsNotAnnounced();
    void failedLoadShowsThePanelAndRetryLoadsTheSameAddress();
    void backAndForwardFollowTheHistory();
    void refreshLeavesTheRingInactive();
    void notAWebAddressShowsTheFailurePanel_data();
    void notAWebAddressShowsTheFailurePanel();
    void scriptDialogsInALoopNeverHoldTheTill();
    void aPageThatAsksToStayIsLeft();

private:
    QUrl pageUrl(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_site.port()).arg(path));
    }
    // Opens the viewer in the frame, as the shell's web links do.
    WebViewPage* open(const QVariant& parameter = {});
    // Waits for the count-th completed navigation of the page's web view.
    bool waitForCompleted(int count);
    // Asks the site's control: "count", "down" or "up" for path; answers the
    // number of requests that reached path.
    int control(const QString& verb, const QString& path);
    int requestsFor(const QString& path) { return control(QStringLiteral("count"), path); }
    static bool shown(QWidget* w) { return w->isVisibleTo(w->window()); }
    void verifyShownState(WebViewPage* page);

    ZoltTest::FakeService m_site;
    quint16 m_closedPort = 0;
    std::unique_ptr<Frame> m_frame;
    std::unique_ptr<QSignalSpy> m_completed;
};

void TestWebView::initTestCase()
{
    Theme::Install(*qApp);
    QVERIFY2(m_site.start(QStringLiteral("shop_pages.py")), qPrintable(m_site.error()));
    // A port that was free a moment ago and that nothing listens on.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    m_closedPort = probe.serverPort();
    probe.close();
}

void TestWebView::init()
{
    m_frame = std::make_unique<Frame>();
    m_frame->resize(1000, 640);
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
}

void TestWebView::cleanup()
{
    m_completed.reset();
    m_frame.reset();
}

WebViewPage* TestWebView::open(const QVariant& parameter)
{
    if (!m_frame->Navigate<WebViewPage>(parameter))
        return nullptr;
    auto* page = qobject_cast<WebViewPage*>(m_frame->Content());
    if (page)
        m_completed = std::make_unique<QSignalSpy>(page->webView(), &WebView::NavigationCompleted);
    return page;
}

bool TestWebView::waitForCompleted(int count)
{
    // A real event loop: the engine's own tasks run on this thread, and a
    // polling wait that sleeps between rounds slows every load to seconds.
    QDeadlineTimer deadline(LoadTimeoutMs);
    while (m_completed->count() < count)
        if (deadline.hasExpired() || !m_completed->wait(int(qMax<qint64>(1, deadline.remainingTime()))))
            return m_completed->count() >= count;
    return true;
}

int TestWebView::control(const QString& verb, const QString& path)
{
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(
        manager.get(QNetworkRequest(pageUrl(QStringLiteral("/__control/") + verb + path))));
    QEventLoop loop;
    connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    return reply->readAll().toInt();
}

void TestWebView::verifyShownState(WebViewPage* page)
{
    QVERIFY(!page->IsLoading());
    QVERIFY(!page->IsShowingFailedMessage());
    QVERIFY(!page->progressRing()->IsActive());
    QVERIFY(!shown(page->loadingPanel()));
    QVERIFY(!shown(page->failurePanel()));
}

void TestWebView::opensTheDefaultAddressWithoutParameter()
{
    const QUrl home = pageUrl(QStringLiteral("/page/Home"));
    LocalSettings::current().setValue(SettingKeys::WebHomeUrl, home.toString());

    WebViewPage* page = open();
    QVERIFY(page);
    QCOMPARE(page->Source(), home);
    QCOMPARE(page->addressText()->text(), home.toString());
    // Loading: the ring turns over the page to come.
    QVERIFY(page->IsLoading());
    QVERIFY(page->progressRing()->IsActive());
    QVERIFY(shown(page->loadingPanel()));

    QVERIFY(waitForCompleted(1));
    verifyShownState(page);
    QCOMPARE(page->webView()->Source(), home);
    QVERIFY(!page->backButton()->isEnabled());
    QVERIFY(!page->forwardButton()->isEnabled());
    QCOMPARE(requestsFor(QStringLiteral("/page/Home")), 1);
    // Chromium paints in its own process: let the first frame arrive.
    QTest::qWait(300);
    QVERIFY(
        SaveScreenshot(m_frame.get(), QDir(ZoltTest::testOutputDir()).filePath(QStringLiteral("webview-loaded.png"))));
}

void TestWebView::sameSourceAgainIsNotAnnounced()
{
    const QUrl address = pageUrl(QStringLiteral("/page/Same"));
    WebViewPage* page = open(address.toString());
    QVERIFY(waitForCompleted(1));

    QSignalSpy changed(page, &WebViewPage::PropertyChanged);
    QSignalSpy starting(page->webView(), &WebView::NavigationStarting);
    page->SetSource(QUrl(address.toString()));
    for (const QList<QVariant>& args : std::as_const(changed))
        QVERIFY(args.at(1).toString() != QLatin1String("Source"));
    QTest::qWait(500);
    QCOMPARE(starting.count(), 0);
    QCOMPARE(requestsFor(QStringLiteral("/page/Same")), 1);
}

void TestWebView::failedLoadShowsThePanelAndRetryLoadsTheSameAddress()
{
    // Nothing answers there.
    WebViewPage* page = open(QStringLiteral("http://127.0.0.1:%1/page/Gone").arg(m_closedPort));
    QVERIFY(page);
    QVERIFY(waitForCompleted(1));
    QVERIFY(page->IsShowingFailedMessage());  // raised with the completion
    QVERIFY(!page->IsLoading());
    QVERIFY(!page->progressRing()->IsActive());
    QVERIFY(!shown(page->loadingPanel()));
    QVERIFY(shown(page->failurePanel()));
    QVERIFY(
        SaveScreenshot(m_frame.get(), QDir(ZoltTest::testOutputDir()).filePath(QStringLiteral("webview-failed.png"))));

    // The site drops the connection until it is back up.
    const QString flaky = QStringLiteral("/page/Flaky");
    control(QStringLiteral("down"), flaky);
    page = open(pageUrl(flaky).toString());
    QVERIFY(waitForCompleted(1));
    QVERIFY(page->IsShowingFailedMessage());  // raised with the completion
    const int refused = control(QStringLiteral("up"), flaky);
    QVERIFY(refused >= 1);

    QSignalSpy starting(page->webView(), &WebView::NavigationStarting);
    QTest::mouseClick(page->retryLink(), Qt::LeftButton);
    QVERIFY(!page->IsShowingFailedMessage());
    QVERIFY(!shown(page->failurePanel()));
    QVERIFY(page->IsLoading());
    QVERIFY(shown(page->loadingPanel()));
    QVERIFY(page->progressRing()->IsActive());

    QVERIFY(waitForCompleted(2));
    verifyShownState(page);
    QCOMPARE(starting.count(), 1);
    QCOMPARE(starting.first().at(1).toUrl(), pageUrl(flaky));
    QCOMPARE(requestsFor(flaky), refused + 1);
}

void TestWebView::backAndForwardFollowTheHistory()
{
    const QUrl first = pageUrl(QStringLiteral("/page/First"));
    const QUrl second = pageUrl(QStringLiteral("/page/Second"));
    WebViewPage* page = open(first.toString());
    QVERIFY(waitForCompleted(1));
    QVERIFY(!page->backButton()->isEnabled());
    QVERIFY(!page->forwardButton()->isEnabled());

    page->SetSource(second);
    QVERIFY(waitForCompleted(2));
    QVERIFY(page->backButton()->isEnabled());
    QVERIFY(!page->forwardButton()->isEnabled());

    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    QVERIFY(!page->progressRing()->IsActive());
    QVERIFY(waitForCompleted(3));
    QCOMPARE(page->webView()->Source(), first);
    QVERIFY(!page->backButton()->isEnabled());
    QVERIFY(page->forwardButton()->isEnabled());

    // The browser gets the address the web view shows, not the one it was opened with.
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    QTest::mouseClick(page->forwardButton(), Qt::LeftButton);
    QVERIFY(waitForCompleted(4));
    QVERIFY(page->backButton()->isEnabled());
    QVERIFY(!page->forwardButton()->isEnabled());
    QTest::mouseClick(page->openInBrowserButton(), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QCOMPARE(catcher.opened, QList<QUrl>{second});
    verifyShownState(page);
}

void TestWebView::refreshLeavesTheRingInactive()
{
    const QString path = QStringLiteral("/page/Again");
    WebViewPage* page = open(pageUrl(path).toString());
    QVERIFY(waitForCompleted(1));

    // The ring as each event of the reload finds it.
    QList<bool> ring;
    auto record = [&] { ring.append(page->progressRing()->IsActive() || shown(page->loadingPanel())); };
    connect(page->webView(), &WebView::NavigationStarting, page, record);
    connect(page->webView(), &WebView::NavigationCompleted, page, record);
    QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
    record();
    QVERIFY(waitForCompleted(2));
    QCOMPARE(ring, (QList<bool>{false, false, false}));
    QCOMPARE(requestsFor(path), 2);
    verifyShownState(page);
}

void TestWebView::notAWebAddressShowsTheFailurePanel_data()
{
    QTest::addColumn<QString>("parameter");
    QTest::newRow("a file") << "file:///etc/passwd";
    QTest::newRow("script") << "javascript:alert(1)";
    QTest::newRow("relative") << "page/Home";
    QTest::newRow("another scheme") << "ftp://127.0.0.1/page";
    QTest::newRow("no host") << "http:///page/Home";
    QTest::newRow("words") << "our web shop";
    QTest::newRow("empty") << "";
}

void TestWebView::notAWebAddressShowsTheFailurePanel()
{
    QFETCH(QString, parameter);
    WebViewPage* page = open(parameter);
    QVERIFY(page);
    QSignalSpy starting(page->webView(), &WebView::NavigationStarting);
    QVERIFY(page->IsShowingFailedMessage());
    QVERIFY(!page->IsLoading());
    QVERIFY(!page->progressRing()->IsActive());
    QVERIFY(page->Source().isEmpty());
    QTest::qWait(100);
    QVERIFY(shown(page->failurePanel()));
    QVERIFY(page->addressText()->text().isEmpty());

    // Retry has nothing to load: the panel stays and no ring turns.
    QTest::mouseClick(page->retryLink(), Qt::LeftButton);
    QVERIFY(page->IsShowingFailedMessage());
    QVERIFY(!page->progressRing()->IsActive());
    QTest::qWait(100);
    QCOMPARE(starting.count(), 0);
    QVERIFY(page->webView()->Source().isEmpty());
}

void TestWebView::scriptDialogsInALoopNeverHoldTheTill()
{
    ModalWatch modals;
    WebViewPage* page = open(pageUrl(QStringLiteral("/script/dialogs")).toString());
    QVERIFY(page);
    QVERIFY(waitForCompleted(1));
    // Three rounds counted are more than twenty of each dialog answered.
    const QString loop = QStringLiteral("/page/Loop");
    QTRY_VERIFY_WITH_TIMEOUT(modals.seen > 0 || requestsFor(loop) >= 3, LoadTimeoutMs);
    QCOMPARE(modals.seen, 0);
    QVERIFY(!QApplication::activeModalWidget());

    // The till goes on while the page loops: another page opens in its place.
    const QUrl next = pageUrl(QStringLiteral("/page/AfterTheLoop"));
    page = open(next.toString());
    QVERIFY(page);
    QVERIFY(waitForCompleted(1));
    verifyShownState(page);
    QCOMPARE(page->webView()->Source(), next);
    QCOMPARE(modals.seen, 0);
}

void TestWebView::aPageThatAsksToStayIsLeft()
{
    ModalWatch modals;
    WebViewPage* page = open(pageUrl(QStringLiteral("/script/leave")).toString());
    QVERIFY(page);
    QVERIFY(waitForCompleted(1));
    // A page may ask only after a person used it: a click, seen by the page.
    QWidget* view = page->webView();
    const QPoint middle(view->width() / 2, view->height() / 2);
    QTRY_VERIFY_WITH_TIMEOUT(view->childAt(middle), LoadTimeoutMs);
    // A click that comes before the page listens is lost, as it would be for
    // a person, who clicks again: so does the test, until the page saw one.
    QDeadlineTimer seen(LoadTimeoutMs);
    while (requestsFor(QStringLiteral("/page/Clicked")) < 1 && !seen.hasExpired()) {
        QWidget* surface = view->childAt(middle);
        QTest::mouseClick(surface, Qt::LeftButton, {}, surface->mapFrom(view, middle));
        (void)QTest::qWaitFor([&] { return requestsFor(QStringLiteral("/page/Clicked")) >= 1; }, 1000);
    }
    QVERIFY(requestsFor(QStringLiteral("/page/Clicked")) >= 1);

    const QUrl next = pageUrl(QStringLiteral("/page/Left"));
    page->SetSource(next);
    QDeadlineTimer deadline(LoadTimeoutMs);
    while (m_completed->count() < 2 && modals.seen == 0 && !deadline.hasExpired())
        m_completed->wait(100);
    QCOMPARE(modals.seen, 0);
    QCOMPARE(m_completed->count(), 2);
    QCOMPARE(page->webView()->Source(), next);
    verifyShownState(page);
}

ZOLT_TEST_MAIN(TestWebView)
#include "tst_webview.moc"
