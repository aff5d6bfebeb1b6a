// The application's life: start-up with the product cache and the stored
// offline orders, the cart across the orderly ends, the crash log, one till
// per user. Start-up runs in this process against the stand-ins; whatever
// needs a whole run (ends, crashes, a second launch) runs this executable as
// a till of its own ("--till <action>").

#include "App.h"
#include "Views/MainPage.h"
#include "platform/Application.h"
#include "platform/Frame.h"
#include "platform/MessageDialog.h"
#include "platform/ScannerInput.h"
#include "platform/Screenshot.h"
#include "platform/Window.h"
#include "shell/ShellPage.h"
#include "utilities/AppHelpers.h"
#include "utilities/ApplicationData.h"
#include "utilities/LocalSettings.h"
#include "utilities/NetworkInformation.h"

#include "conversion/Json.h"
#include "services/APIService.h"
#include "services/Http/HttpClient.h"
#include "services/SqlServerDataService.h"
#include "support/DialogDriver.h"
#include "support/FakeService.h"
#include "support/FakeWebService.h"
#include "support/HostilePeer.h"
#include "support/SmallDisk.h"
#include "support/TestMain.h"
#include "utilities/AtomicFile.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <thread>

using namespace ZOLT::Win10;
using namespace ZOLT::Platform;
using Core::Helpers::Json;
using Core::Models::CartItem;
using Core::Models::POSOrder;
using Core::Models::ZOLT_Product;
using Core::Services::APIService;
using Helpers::ApplicationData;
using Helpers::LocalSettings;
using Helpers::NetworkInformation;

// Throw sites whose names must show in the crash log (exported, so not in
// the anonymous namespace).
[[gnu::noinline]] void throwFromHandler(const std::string& message)
{
    // Thrown from inside the timer callback that runs Act for a "crash:" action, so the exception
    // leaves a Qt event handler. crashEntriesOfTwoRunsFollowEachOther expects this function's name
    // on the first line of the first logged trace.
    throw std::runtime_error(message);
}

[[gnu::noinline]] void throwOnWorkerThread(const std::string& message)
{
    // Runs on a std::thread. Nothing catches the exception there, so std::terminate ends the
    // process before join returns. The second logged trace must start with this function's name.
    throw std::logic_error(message);
}

namespace {

// Both the test process and every child till call this. They then share one identity, and the
// tests check the child's cart and cache files through the same ApplicationData paths.
void SetIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Shop"));
    QCoreApplication::setApplicationName(QStringLiteral("ShopPos"));
}

QString LocalPath(const QString& name)
{
    return ApplicationData::localFile(name);
}

QString CrashLogPath()
{
    // The crash log lives in the temporary folder, not the local folder, so it needs its own
    // removal in init.
    return QDir(ApplicationData::temporaryFolder()).filePath(App::CrashLogFile);
}

// Ids count up from 1 in the order of the names. The price is set after the increment. For {"Tea",
// "Milk"}, Tea gets id 1 and price 2.5 * 2 = 5.0, and Milk gets id 2 and price 7.5.
std::shared_ptr<App::ProductList> Products(const QStringList& names)
{
    auto list = std::make_shared<App::ProductList>();
    int id = 1;
    for (const QString& name : names) {
        auto p = std::make_shared<ZOLT_Product>();
        p->SetProductId(id++);
        p->SetName(name);
        p->SetPrice(2.5 * id);
        list->append(p);
    }
    return list;
}

QStringList NamesOf(const std::shared_ptr<App::ProductList>& list)
{
    // Names in list order. Tests compare whole lists, so the order of the catalogue matters as
    // well as its contents.
    QStringList names;
    for (const auto& p : *list)
        names << p->Name();
    return names;
}

std::shared_ptr<CartItem> Line(int productId, const QString& name)
{
    // One cart line of quantity 1 at 1.99, taxable, with tax rate 1.13. Only the id and the name
    // differ between lines, and those are what the tests check.
    auto line = std::make_shared<CartItem>();
    line->SetProductId(productId);
    line->SetName(name);
    line->SetQty(1);
    line->SetPrice(1.99);
    line->SetTaxRate(1.13);
    line->SetIsTaxable(true);
    return line;
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    // A missing or unopenable file reads as an empty array, the same as an empty file. Callers
    // compare against empty bytes to mean "no file".
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the bytes, then backdates the modification time by ageHours. The file is reopened because
// setFileTime needs an open file. A failed QVERIFY returns only from this helper, but it still
// marks the running test as failed.
void WriteFile(const QString& path, const QByteArray& bytes, int ageHours = 0)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    QVERIFY(f.open(QIODevice::ReadWrite));
    // For ageHours 19 the file is stamped 68400 seconds ago. With CacheExpiry at 18 from init,
    // that is stale, while ageHours 17 or 1 counts as fresh.
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600LL * ageHours), QFileDevice::FileModificationTime));
}

QList<int> SavedCartIds()
{
    QList<int> ids;
    // The cart file as the application writes it, read back as ids in list order. When the parse
    // yields null, the result is an empty list, the same as for no file.
    const auto saved = Json::ToObjectUtf8<std::shared_ptr<App::CartList>>(ReadFile(LocalPath(App::CartFile)));
    if (saved)
        for (const auto& line : *saved)
            ids << line->ProductId();
    return ids;
}

void SeedCart(const QList<int>& ids)
{
    // Writes a cart of lines named "Line <id>" in the application's own format, so the next start
    // or resume restores exactly these ids.
    auto cart = std::make_shared<App::CartList>();
    for (int id : ids)
        cart->append(Line(id, QStringLiteral("Line %1").arg(id)));
    WriteFile(LocalPath(App::CartFile), Json::StringifyUtf8(cart));
}

// The web route sends an order as it is; the stand-in takes any.
std::shared_ptr<POSOrder> Order(int customerId)
{
    auto order = std::make_shared<POSOrder>();
    order->SetCustomerId(customerId);
    return order;
}

// ---- The till run as a child process ---------------------------------------

// A till that reports each launch on stdout and then does what the test asks:
//   wait               nothing (ended by a signal or a second launch)
//   add-line:<end>     adds a line (ProductId 77), then ends by <end>:
//                      exit-button, close-window or wait (for a signal)
//   edit:<end>         the first line's quantity becomes 5, then as add-line
//   block-cart:<end>   a folder takes the cart file's name, then as add-line
//   clear              empties the cart, then waits
//   crash:<message>    throws <message> from an event handler
//   thread-crash:<m>   lets <m> escape a worker thread (std::terminate)
class TillUnderTest : public App
{
public:
    // The action text decides what happens after the first launch. It is kept whole and split only
    // in Act.
    explicit TillUnderTest(QString action) : m_action(std::move(action)) {}

    void OnLaunched(const LaunchActivatedEventArgs& args) override
    {
        // The base launch runs first, so the shell and page exist when Report reads them. The
        // zero-delay timer defers the report until the event loop runs, after the launch's own
        // queued work. first is captured when the launch happens: only a NotRunning launch acts,
        // and a later activation only reports "again".
        App::OnLaunched(args);
        QTimer::singleShot(0, this,
                           [this, first = args.PreviousExecutionState == ApplicationExecutionState::NotRunning] {
                               Report(first);
                               if (first)
                                   Act();
                           });
    }

private:
    void Report(bool first)
    {
        // Prints the shell pointer, the page class and pointer, and the cart size.
        // secondLaunchOnlyActivates compares these fields between the "first" and "again" lines.
        // The fflush is needed because stdout into a QProcess pipe is fully buffered, so the
        // parent would otherwise see the line only at exit.
        auto* shell = qobject_cast<Views::ShellPage*>(Window::Current()->Content());
        Page* page = shell ? shell->shellFrame()->Content() : nullptr;
        std::printf("LAUNCHED %s shell=%p page=%s@%p cart=%lld\n", first ? "first" : "again", static_cast<void*>(shell),
                    page ? page->metaObject()->className() : "none", static_cast<void*>(page),
                    static_cast<long long>(Cart()->size()));
        std::fflush(stdout);
    }

    void Act()
    {
        // section(':', 1) keeps everything after the first colon. "crash:first failure" gives what
        // = "crash" and rest = "first failure", and a message may itself contain colons.
        const QString what = m_action.section(QLatin1Char(':'), 0, 0);
        const QString rest = m_action.section(QLatin1Char(':'), 1);
        if (what == QLatin1String("add-line") || what == QLatin1String("edit") || what == QLatin1String("block-cart")) {
            // Only "edit" changes an existing line, and only when a restored line exists. The
            // quantity 5 is what killedTillRestoresTheCartOfThatMoment later finds in the saved
            // file.
            if (what == QLatin1String("edit") && !Cart()->isEmpty())
                Cart()->at(0)->SetQty(5);
            if (what == QLatin1String("block-cart")) {
                // A folder where the cart file belongs: no cart can be written there.
                QFile::remove(LocalPath(CartFile));
                // With "held" inside, the cart path is a folder that is not empty.
                // cartThatCannotBeSavedIsKeptAside removes it recursively once done.
                QDir().mkpath(LocalPath(CartFile) + QStringLiteral("/held"));
            }
            // All three actions append product 77 after their own step. The tests therefore expect
            // 77 as the last saved id.
            Cart()->append(Line(77, QStringLiteral("Added")));
            // "wait", or any other end, does nothing more here. The parent then ends the till with
            // a signal.
            if (rest == QLatin1String("exit-button"))
                qobject_cast<Views::ShellPage*>(Window::Current()->Content())->exitButton()->click();
            else if (rest == QLatin1String("close-window"))
                Window::Current()->close();
        } else if (what == QLatin1String("clear")) {
            // The cart is emptied and the till keeps running. The test waits for the cart file to
            // disappear before killing it.
            Cart()->clear();
        } else if (what == QLatin1String("crash")) {
            throwFromHandler(rest.toStdString());
        } else if (what == QLatin1String("thread-crash")) {
            // join never returns normally, because the escaping exception calls std::terminate on
            // the worker thread.
            std::thread([message = rest.toStdString()] { throwOnWorkerThread(message); }).join();
        }
    }

    QString m_action;
};

int RunTill(int argc, char** argv)
{
    SetIdentity();
    // Offline: the till asks nothing outside this machine.
    NetworkInformation::OverrideForTesting(false, std::nullopt);
    // main calls this only when argc > 2, so argv[2] is always the action.
    const QString action = QString::fromLocal8Bit(argv[2]);
    // The factory runs inside Application::Start. The till's App subclass is therefore created
    // under the platform's start sequence, as the real till's would be.
    return Application::Start(argc, argv, [action] { new TillUnderTest(action); });
}

// A running child till and what it printed.
class Till
{
public:
    // Starts this same executable with "--till <action>", so the child runs RunTill instead of the
    // tests. Stderr is kept on its own channel for Errors(), and reading defaults to stdout for
    // NextLaunch.
    explicit Till(const QString& action)
    {
        m_process.setProgram(QCoreApplication::applicationFilePath());
        m_process.setArguments({QStringLiteral("--till"), action});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setReadChannel(QProcess::StandardOutput);
        // start returns at once. NextLaunch and Finished do the waiting.
        m_process.start();
    }
    ~Till()
    {
        // A till still running, for example after a failed check, is killed and reaped here. A
        // live till left behind would make the next test's till a second launch.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // The next LAUNCHED line, or an empty text.
    QString NextLaunch(int timeoutMs = 20000)
    {
        // Other output lines are skipped until one starts with "LAUNCHED ". The result is empty
        // when the deadline passes or when waitForReadyRead fails, for example because the child
        // has exited.
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                if (line.startsWith(QLatin1String("LAUNCHED ")))
                    return line;
            }
            // remainingTime reaches 0 near the deadline, and waitForReadyRead(0) would return at
            // once. qMax makes the last wait at least 1 ms.
            if (!m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                break;
        }
        return {};
    }

    // Sends the POSIX signal straight to the child's pid. It returns true when kill() succeeds,
    // not when the child has handled the signal.
    bool Signal(int signal) { return ::kill(pid_t(m_process.processId()), signal) == 0; }

    bool Finished(int timeoutMs = 20000) { return m_process.waitForFinished(timeoutMs); }
    QProcess::ExitStatus ExitStatus() const { return m_process.exitStatus(); }
    int ExitCode() const { return m_process.exitCode(); }
    // Returns only what NextLaunch has not already consumed. secondLaunchOnlyActivates relies on
    // this to see that no LAUNCHED line came at all.
    QString Output() { return QString::fromUtf8(m_process.readAllStandardOutput()); }
    QString Errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QProcess m_process;
};

// "shell=0x.. page=..@0x.. cart=N" of a LAUNCHED line: what must not change.
QString StateOf(const QString& launched)
{
    // Drops the first two words. "LAUNCHED again shell=0x1 page=P@0x2 cart=2" becomes "shell=0x1
    // page=P@0x2 cart=2", so a first and an "again" line compare equal when nothing changed.
    return launched.section(QLatin1Char(' '), 2);
}

}  // namespace

class TestApp : public QObject
{
    Q_OBJECT

private:
    QUrl ProbePage(int status) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/status/%2").arg(m_probeSite.port()).arg(status));
    }
    void SetOnline(bool online)
    {
        // Online means an overridden reachability of true with a probe page that answers 200.
        // Offline means false with no probe page.
        if (online)
            NetworkInformation::OverrideForTesting(true, ProbePage(200));
        else
            NetworkInformation::OverrideForTesting(false, std::nullopt);
    }
    void ScriptProducts(int status, const QStringList& names)
    {
        // A non-200 status gets a body holding a JSON string rather than a list. repeat lets every
        // App constructed in one test get the same reply.
        ZoltTest::ScriptedReply reply(status,
                                      status == 200 ? Json::Stringify(Products(names)) : QStringLiteral("\"down\""));
        reply.method = QStringLiteral("GET");
        reply.repeat = true;
        // script fails when the data service does not take the reply, and QVERIFY then fails the
        // test.
        QVERIFY(m_service.script(reply));
    }
    // Two orders stored while offline; now online, the service takes orders
    // and answers the catalogue with Bread.
    void TwoStoredOrdersOnline()
    {
        // Both orders are stored while no override says online. SetOnline comes last, so nothing
        // is sent before the App under test starts.
        Helpers::AppHelpers::StoreOfflineOrder(Order(1));
        Helpers::AppHelpers::StoreOfflineOrder(Order(2));
        // A 200 with body 101 for every POST, so both stored orders count as accepted.
        ZoltTest::ScriptedReply accepted(200, QStringLiteral("101"));
        accepted.method = QStringLiteral("POST");
        accepted.repeat = true;
        QVERIFY(m_service.script(accepted));
        ScriptProducts(200, {QStringLiteral("Bread")});
        SetOnline(true);
    }
    QStringList RequestLines()
    {
        // Each request the data service recorded since its last reset, as "METHOD path", for
        // example "GET /Products/1.13/False".
        QStringList lines;
        for (const auto& r : m_service.requests())
            lines << r.method + QLatin1Char(' ') + r.path();
        return lines;
    }

    // The scripted data web service that start-up talks to; initTestCase stores its base address
    // as DataUrl.
    ZoltTest::FakeWebService m_service;
    // Serves the probe pages that SetOnline points the reachability check at.
    ZoltTest::FakeService m_probeSite;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startupLoadsTheCatalogue_data();
    void startupLoadsTheCatalogue();
    void storedOrdersAreSentBeforeTheFetch();
    void startupErrorEndsTheSequenceQuietly();
    void unreadableFreshCacheIsPutAsideAndFetched_data();
    void unreadableFreshCacheIsPutAsideAndFetched();
    void listWithoutProductsReplacesNothing_data();
    void listWithoutProductsReplacesNothing();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void readOnlyFolderSendsNothingAgain();
    void startupTidiesTheStore();
    void silentBackOfficeHoldsTheStartForSeconds_data();
    void silentBackOfficeHoldsTheStartForSeconds();

    void cartIsSavedAndRestoredInPlace();
    void emptyCartRemovesTheFile();
    void unreadableCartStartsEmptyAndIsKept();

    void cartSurvivesEveryOrderlyEnd_data();
    void cartSurvivesEveryOrderlyEnd();
    void killedTillRestoresTheCartOfThatMoment();
    void cartThatCannotBeSavedIsKeptAside();
    void crashEntriesOfTwoRunsFollowEachOther();
    void secondLaunchOnlyActivates();
    void leftoversOfAKilledTillDoNotBlockTheNext();

    void launchShowsTheShellOnTheSaleScreen();
    void scansFindTheCachedCatalogueAsItChanges();
    void aReadNoStartTookServesNoLaterStart();
};

void TestApp::initTestCase()
{
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");  // settings' secret store: the file fallback
    SetIdentity();
    // Each service is started from its script. A failure stops the whole run and shows the
    // service's error text.
    QVERIFY2(m_service.start(QStringLiteral("data_service.py")), qPrintable(m_service.error()));
    QVERIFY2(m_probeSite.start(QStringLiteral("probe_site.py")), qPrintable(m_probeSite.error()));
    // These settings are read by each App start. startupLoadsTheCatalogue checks that APIService's
    // static base URL and UseAPI match them.
    LocalSettings::current().setValue(QStringLiteral("DataUrl"), m_service.baseUrl());
    LocalSettings::current().setValue(QStringLiteral("UseAPI"), true);
}

void TestApp::init()
{
    // Removes every plain and hidden file in the local folder (cart, cache, offline orders,
    // ".pending-*") plus the rejected-orders folder. Other subfolders are not touched.
    QDir local(ApplicationData::localFolder());
    for (const QString& name : local.entryList(QDir::Files | QDir::Hidden))
        local.remove(name);
    QDir(local.filePath(Helpers::AppHelpers::RejectedOrdersFolder)).removeRecursively();
    QFile::remove(CrashLogPath());
    // Clears the scripted replies and the request log, so RequestLines sees only this test's
    // calls.
    QVERIFY(m_service.reset());
    App::PosProducts() = std::make_shared<App::ProductList>();
    App::Cart()->clear();
    // The static App state carries over between tests in this process, so it is reset here.
    // CacheExpiry 18 is the line the data rows' ages 17 and 19 straddle.
    App::CacheExpiry() = 18;
    App::TaxRate() = 0.13;
}

void TestApp::cleanup()
{
    // Both nullopts drop the reachability override, so no test's online or offline choice leaks
    // into the next.
    NetworkInformation::OverrideForTesting(std::nullopt, std::nullopt);
}

void TestApp::startupLoadsTheCatalogue_data()
{
    QTest::addColumn<int>("cacheAgeHours");  // -1: no cache file
    QTest::addColumn<bool>("online");
    QTest::addColumn<int>("backEndStatus");
    QTest::addColumn<QString>("source");  // "cache", "fetch" or "none"

    // Age 17 is under the 18-hour expiry, so the cache is taken without asking the service even
    // while online.
    QTest::newRow("fresh cache, online: no fetch") << 17 << true << 200 << "cache";
    QTest::newRow("stale cache, online: fetched") << 19 << true << 200 << "fetch";
    QTest::newRow("stale cache, offline: read anyway") << 19 << false << 200 << "cache";
    QTest::newRow("no cache, offline: empty, no call") << -1 << false << 200 << "none";
    QTest::newRow("no cache, online: fetched") << -1 << true << 200 << "fetch";
    // The 500 reply makes the fetch fail, and the stale cache is kept as the catalogue.
    QTest::newRow("stale cache, back end down: cache") << 19 << true << 500 << "cache";
}

void TestApp::startupLoadsTheCatalogue()
{
    QFETCH(int, cacheAgeHours);
    QFETCH(bool, online);
    QFETCH(int, backEndStatus);
    QFETCH(QString, source);

    const QStringList cached{QStringLiteral("Cached tea"), QStringLiteral("Cached milk")};
    const QStringList fetched{QStringLiteral("Bread"), QStringLiteral("Butter"), QStringLiteral("Jam")};
    const QString cacheFile = LocalPath(App::ProductCacheFile);
    if (cacheAgeHours >= 0)
        WriteFile(cacheFile, Json::StringifyUtf8(Products(cached)), cacheAgeHours);
    ScriptProducts(backEndStatus, fetched);
    SetOnline(online);

    // Start-up runs inside the constructor. Everything checked below is already done when it
    // returns.
    App app;

    QCOMPARE(APIService::APIBaseUrl, m_service.baseUrl());
    QCOMPARE(APIService::UseAPI, true);
    QCOMPARE(Core::Services::SqlServerDataService::AppConnectionString, Helpers::StartupDefaults::ConnectionString);
    const QStringList calls = RequestLines();
    if (source == QLatin1String("fetch")) {
        QCOMPARE(NamesOf(App::PosProducts()), fetched);
        // A fetch is exactly one GET with no POST before it, and the cache file is rewritten with
        // the fetched list.
        QCOMPARE(calls, QStringList{QStringLiteral("GET /Products/1.13/False")});
        QCOMPARE(ReadFile(cacheFile), Json::StringifyUtf8(App::PosProducts()));
    } else {
        QCOMPARE(NamesOf(App::PosProducts()), source == QLatin1String("cache") ? cached : QStringList());
        // Only the failed-fetch row makes a call. For example "stale cache, back end down" has 1
        // call, and "stale cache, offline" has 0.
        QCOMPARE(calls.size(), backEndStatus == 200 ? 0 : 1);
        QCOMPARE(QFileInfo::exists(cacheFile), cacheAgeHours >= 0);
    }
}

void TestApp::storedOrdersAreSentBeforeTheFetch()
{
    TwoStoredOrdersOnline();

    App app;

    // The order of requests is the rule: both stored orders are posted before the catalogue GET.
    QCOMPARE(RequestLines(),
             (QStringList{QStringLiteral("POST /SubmitOrder"), QStringLiteral("POST /SubmitOrder"),
                          QStringLiteral("GET /Products/1.13/False")}));
    // Accepted orders leave no offline order files behind.
    QVERIFY(QDir(ApplicationData::localFolder()).entryList({Helpers::AppHelpers::OfflineOrderPattern}).isEmpty());
    QCOMPARE(NamesOf(App::PosProducts()), QStringList{QStringLiteral("Bread")});
}

void TestApp::startupErrorEndsTheSequenceQuietly()
{
    // Online, but the catalogue reply is not a product list and there is no cache.
    ZoltTest::ScriptedReply broken(200, QStringLiteral("{\"not\": \"a list\"}"));
    // repeat is not set, so this reply answers the single GET that start-up makes.
    broken.method = QStringLiteral("GET");
    QVERIFY(m_service.script(broken));
    SetOnline(true);

    App app;

    // The failure leaves the catalogue empty and writes no cache. The constructor returns without
    // throwing.
    QVERIFY(App::PosProducts()->isEmpty());
    QVERIFY(!QFileInfo::exists(LocalPath(App::ProductCacheFile)));
}

void TestApp::unreadableFreshCacheIsPutAsideAndFetched_data()
{
    QTest::addColumn<QByteArray>("broken");
    // Both cache files are one hour old, so fresh. "cut short" is not valid JSON, while "null"
    // parses but holds no list.
    QTest::newRow("cut short") << QByteArray("[{\"ProductId\": 1,");
    QTest::newRow("null, no list") << QByteArray("null");
}

void TestApp::unreadableFreshCacheIsPutAsideAndFetched()
{
    QFETCH(QByteArray, broken);
    WriteFile(LocalPath(App::ProductCacheFile), broken, 1);
    ScriptProducts(200, {QStringLiteral("Bread")});
    SetOnline(true);

    App app;

    QCOMPARE(NamesOf(App::PosProducts()), QStringList{QStringLiteral("Bread")});
    QCOMPARE(ReadFile(LocalPath(App::ProductCacheFile)), Json::StringifyUtf8(App::PosProducts()));
    // The unreadable bytes are kept unchanged beside the new cache, under the cache's name plus
    // ".unreadable".
    QCOMPARE(ReadFile(LocalPath(App::ProductCacheFile) + QStringLiteral(".unreadable")), broken);
}

void TestApp::listWithoutProductsReplacesNothing_data()
{
    QTest::addColumn<QByteArray>("cache");  // empty: no cache file
    QTest::addColumn<int>("cacheAgeHours");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("keepsTheCache");
    QTest::addColumn<QString>("told");

    const QByteArray good =
        Json::StringifyUtf8(Products({QStringLiteral("Cached tea"), QStringLiteral("Cached milk")}));
    // The web route refuses null as no list at all: a failed fetch.
    const QString none = QStringLiteral("The back office sent no products.");
    const QString null = QStringLiteral("The product list could not be fetched from the back office: The data service "
                                        "answered null where a list was expected.");
    // "[]" is a valid reply with no products. It is told with the "none" text and keeps any cache.
    QTest::newRow("[] over a stale cache") << good << 19 << "[]" << true << none;
    QTest::newRow("null over a stale cache") << good << 19 << "null" << true << null;
    QTest::newRow("[] and no cache") << QByteArray() << 0 << "[]" << false << none;
    QTest::newRow("null and no cache") << QByteArray() << 0 << "null" << false << null;
    // A fresh cache holding "[]" does not count as a catalogue. The start still fetches, as
    // RequestLines checks below.
    QTest::newRow("fresh cache of [], [] again") << QByteArray("[]") << 1 << "[]" << false << none;
}

void TestApp::listWithoutProductsReplacesNothing()
{
    QFETCH(QByteArray, cache);
    QFETCH(int, cacheAgeHours);
    QFETCH(QString, reply);
    QFETCH(bool, keepsTheCache);
    QFETCH(QString, told);
    const QString cacheFile = LocalPath(App::ProductCacheFile);
    // An empty cache column means no file. lastModified of the missing file is then invalid before
    // and after, and ReadFile gives empty bytes equal to cache.
    if (!cache.isEmpty())
        WriteFile(cacheFile, cache, cacheAgeHours);
    const QDateTime cacheTime = QFileInfo(cacheFile).lastModified();
    ZoltTest::ScriptedReply empty(200, reply);
    empty.method = QStringLiteral("GET");
    QVERIFY(m_service.script(empty));
    SetOnline(true);

    {
        App app;

        QCOMPARE(RequestLines(), QStringList{QStringLiteral("GET /Products/1.13/False")});
        QCOMPARE(NamesOf(App::PosProducts()),
                 keepsTheCache ? (QStringList{QStringLiteral("Cached tea"), QStringLiteral("Cached milk")})
                               : QStringList());
        // Not saved as the catalogue, nor stamped fresh: the next start asks again.
        QCOMPARE(ReadFile(cacheFile), cache);
        QCOMPARE(QFileInfo(cacheFile).lastModified(), cacheTime);
        // The cashier is told when the till is up.
        QCOMPARE(App::PendingNotices().size(), 1);
        QCOMPARE(App::PendingNotices().first().first, QStringLiteral("Catalogue"));
        const QString notice = App::PendingNotices().first().second;
        QVERIFY2(notice.startsWith(told + QStringLiteral("\n\n")), qPrintable(notice));
        // "(2 products)" matches the two cached names. Without a cache the notice says there is
        // "no catalogue".
        QVERIFY2(notice.contains(keepsTheCache ? QStringLiteral("(2 products)") : QStringLiteral("no catalogue")),
                 qPrintable(notice));
        App::PendingNotices().clear();
    }

    // The back office is back: the next start takes its list.
    QVERIFY(m_service.reset());
    ScriptProducts(200, {QStringLiteral("Bread")});
    App again;
    QCOMPARE(NamesOf(App::PosProducts()), QStringList{QStringLiteral("Bread")});
    QCOMPARE(ReadFile(cacheFile), Json::StringifyUtf8(App::PosProducts()));
    QVERIFY(App::PendingNotices().isEmpty());
}

void TestApp::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("store");
    QTest::newRow("settings") << "settings";
    QTest::newRow("product cache") << "cache";
    QTest::newRow("offline order") << "order";
}

void TestApp::fullDiskKeepsTheOldFile()
{
    QFETCH(QString, store);
    LocalSettings& settings = LocalSettings::current();
    // The tax rate is saved so it can be put back after this test changes it.
    const QString taxRate = settings.text(QStringLiteral("TaxRate"));
    QString oldFile;
    if (store == QLatin1String("settings")) {
        // The first write is on the normal disk. It creates the old file whose bytes must survive
        // the failed write.
        settings.setValue(QStringLiteral("TaxRate"), QStringLiteral("13"));
        oldFile = settings.filePath();
    } else if (store == QLatin1String("cache")) {
        App::PosProducts() = Products({QStringLiteral("Tea")});
        App::WriteProductCache();
        oldFile = LocalPath(App::ProductCacheFile);
    } else {
        oldFile = Helpers::AppHelpers::StoreOfflineOrder(Order(1));
    }
    const QByteArray old = ReadFile(oldFile);
    QVERIFY(!old.isEmpty());

    const QString folder = QFileInfo(oldFile).absolutePath();
    {
        // SmallDisk is mounted on the folder that holds the old file. fill then leaves no room for
        // a new file.
        ZoltTest::SmallDisk disk(folder);
        if (!disk.mounted())
            QSKIP(qPrintable(QStringLiteral("no small disk: %1").arg(disk.error())));
        QVERIFY(disk.fill());

        QString error;
        try {
            if (store == QLatin1String("settings")) {
                settings.setValue(QStringLiteral("TaxRate"), QStringLiteral("15"));
            } else if (store == QLatin1String("cache")) {
                // 200 products make the new cache larger than the one-product file written before.
                App::PosProducts() = Products(QStringList(200, QStringLiteral("Bread")));
                App::WriteProductCache();
            } else {
                Helpers::AppHelpers::StoreOfflineOrder(Order(2));
            }
        } catch (const Helpers::FileError& e) {
            error = e.message();
        }
        // The failure comes as FileError with the system's no-space text. An empty message,
        // meaning nothing was thrown, fails this check too.
        QVERIFY2(error.contains(QStringLiteral("No space left on device")), qPrintable(error));
        QCOMPARE(ReadFile(oldFile), old);
        // For orders, exactly one offline order file is left, the one stored before the disk
        // filled. The write's temporary ".pending-*" file must be gone as well.
        QCOMPARE(QDir(folder).entryList({QStringLiteral("offlineorder_*")}, QDir::Files).size(),
                 store == QLatin1String("order") ? 1 : 0);
        QVERIFY(QDir(folder).entryList({QStringLiteral(".pending-*")}, QDir::Files | QDir::Hidden).isEmpty());
        if (store == QLatin1String("settings"))
            QCOMPARE(settings.text(QStringLiteral("TaxRate")), QStringLiteral("13"));
    }
    // The original tax rate is restored, or 13 when none was set.
    if (store == QLatin1String("settings"))
        settings.setValue(QStringLiteral("TaxRate"), taxRate.isEmpty() ? QStringLiteral("13") : taxRate);
}

void TestApp::readOnlyFolderSendsNothingAgain()
{
    TwoStoredOrdersOnline();

    ZoltTest::SmallDisk disk(ApplicationData::localFolder());
    if (!disk.mounted())
        QSKIP(qPrintable(QStringLiteral("no small disk: %1").arg(disk.error())));
    // The local folder becomes read-only after the two orders are stored, so the files exist but
    // cannot be removed or marked.
    QVERIFY(disk.makeReadOnly());

    // Two starts: a sent order could not be marked as sent, so none goes.
    for (int start = 0; start < 2; ++start) {
        App app;
        QCOMPARE(NamesOf(App::PosProducts()), QStringList{QStringLiteral("Bread")});
    }
    QCOMPARE(RequestLines().count(QStringLiteral("POST /SubmitOrder")), 0);
    // Called directly, this reports both orders still waiting and one notice naming the folder
    // that cannot be written.
    const auto result = Helpers::AppHelpers::SubmitOfflineOrders();
    QCOMPARE(result.waiting, 2);
    QCOMPARE(result.notices.size(), 1);
    QVERIFY2(result.notices.first().contains(QStringLiteral("cannot be written")), qPrintable(result.notices.first()));
    QCOMPARE(QDir(ApplicationData::localFolder()).entryList({Helpers::AppHelpers::OfflineOrderPattern}).size(), 2);
}

void TestApp::startupTidiesTheStore()
{
    // A connection string left in the clear by hand or by an older till.
    const QString folder = QDir(ApplicationData::temporaryFolder()).filePath(QStringLiteral("plain-settings"));
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    const QString file = QDir(folder).filePath(QStringLiteral("settings.json"));
    WriteFile(file, "{\"dbConnShop\": \"Server=db;User Id=pos;Password=s3cret\", \"UseAPI\": true}");
    // Group and others may read the file beforehand, so the permission change made by secureStore
    // shows.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    {
        LocalSettings store(file);
        // The value stays readable through this store and through a new LocalSettings, while the
        // plain secret is gone from the file.
        store.secureStore();
        QCOMPARE(store.text(QStringLiteral("dbConnShop")), QStringLiteral("Server=db;User Id=pos;Password=s3cret"));
    }
    QVERIFY(!ReadFile(file).contains("s3cret"));
    // On Unix, Qt reports the User flags alongside the Owner flags when the test's own user owns
    // the file, so this means owner read and write only.
    QCOMPARE(QFile::permissions(file), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QCOMPARE(LocalSettings(file).text(QStringLiteral("dbConnShop")),
             QStringLiteral("Server=db;User Id=pos;Password=s3cret"));
    QDir(folder).removeRecursively();

    // Start-up: the till's own settings file owner-only, a killed write's leftovers gone.
    const QString settingsFile = LocalSettings::current().filePath();
    // Start-up must remove the "others may read" permission set here.
    QFile::setPermissions(settingsFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    WriteFile(LocalPath(QStringLiteral(".pending-Ab12Cd")), "half an order");
    // Start-up runs offline, so this unreadable order is not sent or set aside. It must still be
    // there afterwards.
    WriteFile(LocalPath(QStringLiteral("offlineorder_20240315143025071.json")), "kept");
    SetOnline(false);

    App app;

    QVERIFY(!QFile::exists(LocalPath(QStringLiteral(".pending-Ab12Cd"))));
    QVERIFY(QFile::exists(LocalPath(QStringLiteral("offlineorder_20240315143025071.json"))));
    QVERIFY(!(QFile::permissions(settingsFile) & (QFile::ReadOther | QFile::ReadGroup)));
}

void TestApp::silentBackOfficeHoldsTheStartForSeconds_data()
{
    QTest::addColumn<bool>("probeSilent");
    QTest::newRow("probe page silent: offline, the stale cache") << true;
    QTest::newRow("data service silent: the fetch gives up") << false;
}

void TestApp::silentBackOfficeHoldsTheStartForSeconds()
{
    // Each takes the connection and never answers; the start waits its bound
    // (shortened here), not minutes.
    QFETCH(bool, probeSilent);
    const QStringList cached{QStringLiteral("Cached tea")};
    WriteFile(LocalPath(App::ProductCacheFile), Json::StringifyUtf8(Products(cached)), 19);
    // The peer accepts the connection and never answers. Only the bound ends each wait.
    ZoltTest::HostilePeer silent(ZoltTest::HostilePeer::Mode::Silent);
    const auto bound = std::chrono::milliseconds(2000);
    if (probeSilent) {
        // The probe points at the silent peer with a 2 s bound. The start must treat the silence
        // as offline.
        NetworkInformation::OverrideForTesting(true, QUrl(silent.baseUrl(QStringLiteral("/generate_204"))), bound);
    } else {
        SetOnline(true);
        // Here the probe answers, but the data service is the silent peer, and every HTTP client's
        // idle timeout is 2 s.
        LocalSettings::current().setValue(QStringLiteral("DataUrl"), silent.baseUrl());
        Core::Services::HttpClient::setDefaultIdleTimeout(bound);
    }

    QElapsedTimer clock;
    clock.start();
    {
        App app;
    }
    const qint64 waited = clock.elapsed();
    // The default timeout and DataUrl are restored before any check, so a failed check leaves
    // neither changed for later tests.
    Core::Services::HttpClient::setDefaultIdleTimeout(Core::Services::HttpClient::DefaultIdleTimeout);
    LocalSettings::current().setValue(QStringLiteral("DataUrl"), m_service.baseUrl());

    QCOMPARE(silent.connections(), 1);
    // The wait must be at least 1800 ms (9/10 of 2000), so the bound was really waited. It must be
    // under 6000 ms, the bound plus 4 s for the start itself.
    QVERIFY2(waited >= bound.count() * 9 / 10 && waited < bound.count() + 4000,
             qPrintable(QStringLiteral("the start waited %1 ms").arg(waited)));
    // The scripted data service sees nothing in either case. Only one connection reached the
    // silent peer, so nothing was retried.
    QVERIFY(RequestLines().isEmpty());
    // Either way the till sells from the stale cache. Offline is no news; a
    // back office that did not answer is told, with how long the till waited.
    QCOMPARE(NamesOf(App::PosProducts()), cached);
    // Takes the notices out and leaves the list empty, so none reaches the next test.
    const auto notices = std::exchange(App::PendingNotices(), {});
    if (probeSilent) {
        QVERIFY(notices.isEmpty());
    } else {
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first, QStringLiteral("Catalogue"));
        const QString told = QStringLiteral("The product list could not be fetched from the back office: No reply to "
                                            "GET %1 within 2 seconds.")
                                 .arg(silent.baseUrl(QStringLiteral("/Products/1.13/False")));
        QVERIFY2(notices.first().second.startsWith(told), qPrintable(notices.first().second));
    }
}

void TestApp::cartIsSavedAndRestoredInPlace()
{
    SetOnline(false);
    App app;
    // The cart object's address, to show that resuming fills the same list rather than replacing
    // it.
    const auto* cart = App::Cart().get();
    App::Cart()->append(Line(11, QStringLiteral("Tea")));
    App::Cart()->append(Line(12, QStringLiteral("Milk")));

    emit app.Suspending();
    QCOMPARE(SavedCartIds(), (QList<int>{11, 12}));
    // The saved cart is a single line with no newline.
    QVERIFY(!ReadFile(LocalPath(App::CartFile)).contains('\n'));

    App::Cart()->clear();
    int resets = 0;
    auto resetsSeen = App::Cart()->CollectionChanged.subscribe([&resets](const App::CartList::Change& change) {
        // A bool adds 0 or 1, so resets counts only Reset changes.
        resets += change.action == Core::Models::CollectionChangeAction::Reset;
    });
    emit app.Resuming();
    // The handle is released right after Resuming, so the count covers only that call.
    resetsSeen.reset();
    QCOMPARE(App::Cart().get(), cart);
    QCOMPARE(App::Cart()->size(), 2);
    QCOMPARE(App::Cart()->at(0)->ProductId(), 11);
    QCOMPARE(App::Cart()->at(1)->Name(), QStringLiteral("Milk"));
    // One Reset for the whole restore, not one notification per line.
    QCOMPARE(resets, 1);
    QVERIFY(QFileInfo::exists(LocalPath(App::CartFile)));  // left in place
}

void TestApp::emptyCartRemovesTheFile()
{
    SetOnline(false);
    SeedCart({5});
    App app;
    // Nothing has been added to the cart since init cleared it, so suspending removes the seeded
    // file instead of saving.
    emit app.Suspending();
    QVERIFY(!QFileInfo::exists(LocalPath(App::CartFile)));
    emit app.Suspending();  // nothing to remove: fine
}

void TestApp::unreadableCartStartsEmptyAndIsKept()
{
    SetOnline(false);
    WriteFile(LocalPath(App::CartFile), "[{\"ProductId\": 3,");
    App app;
    // The resume handler is called directly to read the unreadable cart.
    app.App_Resuming();
    QVERIFY(App::Cart()->isEmpty());
    QVERIFY(!QFileInfo::exists(LocalPath(App::CartFile)));
    QCOMPARE(ReadFile(LocalPath(App::CartFile) + QStringLiteral(".unreadable")), QByteArray("[{\"ProductId\": 3,"));
    // The cashier is told at the launch, not only the log.
    QCOMPARE(App::PendingNotices().size(), 1);
    QCOMPARE(App::PendingNotices().first().first, QStringLiteral("Saved Cart"));
    // The notice names the file the bytes were moved to, so the cashier can find them.
    QVERIFY(App::PendingNotices().first().second.contains(QStringLiteral("cart.json.unreadable")));
    App::PendingNotices().clear();
}

void TestApp::cartSurvivesEveryOrderlyEnd_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("signal");  // 0: the till ends itself
    // Code-driven ends leave the till alone after adding the line. Signal rows use "wait" and the
    // test sends the signal.
    QTest::newRow("exit button") << "exit-button" << 0;
    QTest::newRow("window closed") << "close-window" << 0;
    QTest::newRow("SIGTERM") << "wait" << int(SIGTERM);
    QTest::newRow("SIGINT") << "wait" << int(SIGINT);
    QTest::newRow("SIGHUP (session gone)") << "wait" << int(SIGHUP);
}

void TestApp::cartSurvivesEveryOrderlyEnd()
{
    QFETCH(QString, end);
    QFETCH(int, signal);
    SeedCart({11, 12});

    Till till(QStringLiteral("add-line:") + end);
    const QString launched = till.NextLaunch();
    // The child restored the two seeded lines at launch. Its stderr is appended to the failure
    // message.
    QVERIFY2(launched.endsWith(QLatin1String("cart=2")), qPrintable(launched + till.Errors()));
    if (signal)
        QVERIFY(till.Signal(signal));
    QVERIFY(till.Finished());
    QCOMPARE(till.ExitStatus(), QProcess::NormalExit);
    QCOMPARE(till.ExitCode(), 0);
    // 77 comes after the restored lines, so the save happened after the change and before the end.
    QCOMPARE(SavedCartIds(), (QList<int>{11, 12, 77}));
}

// Waits until "cart.json" holds ids (the till writes it after each change).
bool SavedCartBecomes(const QList<int>& ids)
{
    // The child writes on its own schedule, so the file is polled every 20 ms for up to 10 s.
    // qWait keeps this process's events running in between.
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (SavedCartIds() == ids)
            return true;
        QTest::qWait(20);
    }
    return false;
}

void TestApp::killedTillRestoresTheCartOfThatMoment()
{
    SeedCart({11, 12});
    {
        // An earlier orderly end left {11, 12}; this run changes the cart and
        // is killed, as a power cut would end it.
        Till till(QStringLiteral("edit:wait"));
        QVERIFY(till.NextLaunch().endsWith(QLatin1String("cart=2")));
        QVERIFY2(SavedCartBecomes({11, 12, 77}), qPrintable(till.Errors()));
        QVERIFY(till.Signal(SIGKILL));
        QVERIFY(till.Finished());
        // SIGKILL allows no end handling, so whatever is in the file was written during the run.
        QCOMPARE(till.ExitStatus(), QProcess::CrashExit);
    }
    const auto saved = Json::ToObjectUtf8<std::shared_ptr<App::CartList>>(ReadFile(LocalPath(App::CartFile)));
    // Quantity 5 shows that the edit of an existing line reached the file, not only the append.
    QCOMPARE(saved->at(0)->Qty(), 5);
    {
        // The next start shows exactly that cart; the cashier clears it and
        // the till is killed again.
        Till till(QStringLiteral("clear"));
        // cart=3 is the killed run's cart: 11, 12 and 77.
        QVERIFY(till.NextLaunch().endsWith(QLatin1String("cart=3")));
        // Clearing removes the file rather than writing an empty list, so a later kill cannot
        // bring the old lines back.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(LocalPath(App::CartFile)), 10000);
        QVERIFY(till.Signal(SIGKILL));
        QVERIFY(till.Finished());
    }
    // A cleared cart never comes back.
    Till till(QStringLiteral("wait"));
    QVERIFY(till.NextLaunch().endsWith(QLatin1String("cart=0")));
}

void TestApp::cartThatCannotBeSavedIsKeptAside()
{
    SeedCart({11});
    Till till(QStringLiteral("block-cart:exit-button"));
    // A non-empty line shows the till launched before its exit button was clicked.
    QVERIFY(!till.NextLaunch().isEmpty());
    QVERIFY(till.Finished());
    // The orderly end did not abort on it ...
    QCOMPARE(till.ExitStatus(), QProcess::NormalExit);
    QCOMPARE(till.ExitCode(), 0);
    const QString errors = till.Errors();
    QVERIFY2(errors.contains(QLatin1String("could not be saved")), qPrintable(errors));
    // ... and the cart is kept under its second name.
    const auto kept = Json::ToObjectUtf8<std::shared_ptr<App::CartList>>(ReadFile(LocalPath(App::UnsavedCartFile)));
    QVERIFY(kept);
    QCOMPARE(kept->size(), 2);
    QCOMPARE(kept->at(1)->ProductId(), 77);
    // init removes only plain files, so the folder at the cart's path would otherwise stay and
    // block the cart file in later tests.
    QDir(LocalPath(App::CartFile)).removeRecursively();
    QFile::remove(LocalPath(App::UnsavedCartFile));
}

void TestApp::crashEntriesOfTwoRunsFollowEachOther()
{
    // Two separate runs. Each appends to the same crash log, which init removed beforehand.
    for (const QString& action :
         {QStringLiteral("crash:first failure"), QStringLiteral("thread-crash:second failure")}) {
        Till till(action);
        QVERIFY(!till.NextLaunch().isEmpty());
        QVERIFY(till.Finished());
        // Both ends count as crashes, one thrown from a handler and one through std::terminate.
        QCOMPARE(till.ExitStatus(), QProcess::CrashExit);
    }

    // The date and time as this culture writes them, with any digits, and
    // no time-zone name (the C culture's long time is "HH:mm:ss t").
    const QLocale locale;
    // A sample timestamp in the current locale's short date and HH:mm:ss, escaped for the pattern.
    const QString sample = locale.toString(QDate(2026, 12, 16), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(QTime(23, 5, 7), QStringLiteral("HH:mm:ss"));
    QString when = QRegularExpression::escape(sample);
    // Each digit run of the sample becomes \d+, so any real timestamp matches. The locale's
    // separators stay literal, and "05" also matches "5" or "12".
    when.replace(QRegularExpression(QStringLiteral("\\d+")), QStringLiteral("\\d+"));
    // One or more lines beginning with three spaces and "at", joined by CRLF. The lazy repetition
    // stops the first entry's trace before the second entry's timestamp.
    const QString trace = QStringLiteral("(   at [^\\r\\n]+(?:\\r\\n   at [^\\r\\n]+)*?)");
    const QRegularExpression log(
        QStringLiteral("^%1\\r\\nfirst failure\\r\\n%2%1\\r\\nsecond failure\\r\\n%2$").arg(when, trace));
    const QString text = QString::fromUtf8(ReadFile(CrashLogPath()));
    const QRegularExpressionMatch match = log.match(text);
    QVERIFY2(match.hasMatch(), qPrintable(text.left(3000)));
    // Each trace starts where its error was thrown.
    QVERIFY2(match.captured(1).section(QStringLiteral("\r\n"), 0, 0).contains(QLatin1String("throwFromHandler")),
             qPrintable(match.captured(1)));
    QVERIFY2(match.captured(2).section(QStringLiteral("\r\n"), 0, 0).contains(QLatin1String("throwOnWorkerThread")),
             qPrintable(match.captured(2)));
}

void TestApp::secondLaunchOnlyActivates()
{
    SeedCart({11, 12});
    Till first(QStringLiteral("wait"));
    const QString launched = first.NextLaunch();
    QVERIFY2(launched.startsWith(QLatin1String("LAUNCHED first")), qPrintable(launched + first.Errors()));
    // The first launch shows MainPage inside the shell frame.
    QVERIFY2(launched.contains(QLatin1String("page=ZOLT::Win10::Views::MainPage@")), qPrintable(launched));
    const QByteArray cartBefore = ReadFile(LocalPath(App::CartFile));

    Till second(QStringLiteral("add-line:exit-button"));
    // No NextLaunch call here: the second till must hand over and exit by itself, with code 0.
    QVERIFY(second.Finished());
    QCOMPARE(second.ExitCode(), 0);
    // No LAUNCHED line means the second process never ran its own launch, so its add-line action
    // never happened.
    QVERIFY2(!second.Output().contains(QLatin1String("LAUNCHED")), "the second till must not start");

    const QString again = first.NextLaunch();
    QVERIFY2(again.startsWith(QLatin1String("LAUNCHED again")), qPrintable(again + first.Errors()));
    // The "again" line must match the first one in the shell pointer, the page class and pointer,
    // and the cart size.
    QCOMPARE(StateOf(again), StateOf(launched));  // same shell, same page, same cart
    // The second process's 77 never reached the cart file.
    QCOMPARE(ReadFile(LocalPath(App::CartFile)), cartBefore);

    QVERIFY(first.Signal(SIGTERM));
    QVERIFY(first.Finished());
    // SIGTERM saves the first till's cart, which is still just the seeded 11 and 12.
    QCOMPARE(SavedCartIds(), (QList<int>{11, 12}));
}

void TestApp::leftoversOfAKilledTillDoNotBlockTheNext()
{
    {
        Till killed(QStringLiteral("wait"));
        QVERIFY(!killed.NextLaunch().isEmpty());
        // SIGKILL leaves whatever a running till holds on disk, which is what the next launch must
        // not mistake for a live till.
        QVERIFY(killed.Signal(SIGKILL));
        QVERIFY(killed.Finished());
    }
    Till next(QStringLiteral("wait"));
    const QString launched = next.NextLaunch();
    // "first" shows the next till launched on its own instead of trying to hand over to the dead
    // one.
    QVERIFY2(launched.startsWith(QLatin1String("LAUNCHED first")), qPrintable(launched + next.Errors()));
    QVERIFY(next.Signal(SIGTERM));
    QVERIFY(next.Finished());
    QCOMPARE(next.ExitCode(), 0);
}

void TestApp::launchShowsTheShellOnTheSaleScreen()
{
    const QStringList names{QStringLiteral("Earl Grey tea 100 g"), QStringLiteral("Whole milk 1 l"),
                            QStringLiteral("Rye bread"), QStringLiteral("Butter 250 g")};
    // The cache is one hour old and so fresh. It is the catalogue here, even online.
    WriteFile(LocalPath(App::ProductCacheFile), Json::StringifyUtf8(Products(names)), 1);
    SeedCart({1, 2});
    // A stored order that cannot be read: set aside, and told once the shell is up.
    WriteFile(LocalPath(QStringLiteral("offlineorder_2024031514302507.json")), "{\"CustomerId\": 5236, \"Pay");
    SetOnline(true);

    App app;
    // Constructing the App sets up no window content. The shell appears only with OnLaunched.
    QVERIFY(!Window::Current()->Content());
    QString notice, title;
    // Answers the next modal dialog by recording its title and text, then clicking its first
    // button, so the launch does not stay blocked on it.
    ZoltTest::onNextModal([&](QWidget* modal) {
        title = static_cast<MessageDialog*>(modal)->Title();
        notice = static_cast<MessageDialog*>(modal)->Content();
        static_cast<MessageDialog*>(modal)->CommandButtons().first()->click();
    });
    // A NotRunning launch: the shell is built, the seeded cart is restored, and the unreadable
    // order is reported.
    app.OnLaunched({QString(), ApplicationExecutionState::NotRunning, false});
    QTRY_COMPARE(title, QStringLiteral("Stored Orders"));
    QVERIFY2(notice.contains(QStringLiteral("offlineorder_2024031514302507.json could not be read"))
                 && notice.contains(Helpers::AppHelpers::RejectedOrdersFolder),
             qPrintable(notice));

    auto* shell = qobject_cast<Views::ShellPage*>(Window::Current()->Content());
    QVERIFY(shell);
    QVERIFY(Window::Current()->isMaximized());
    QTRY_VERIFY(shell->shellFrame()->Content());
    Page* sale = shell->shellFrame()->Content();
    QCOMPARE(sale->metaObject()->className(), "ZOLT::Win10::Views::MainPage");
    QCOMPARE(App::Cart()->size(), 2);
    QCOMPARE(NamesOf(App::PosProducts()), names);
    // The offscreen screen is small; the picture shows a till's 1280 x 800.
    Window::Current()->showNormal();
    QVERIFY(SaveScreenshot(Window::Current(), ZoltTest::testOutputDir() + QStringLiteral("/app_shell_sale.png"),
                           QSize(1280, 800)));

    // A launch while the shell is shown: the same shell, page and cart.
    App::Cart()->append(Line(3, QStringLiteral("Kept")));
    // The file now holds a different cart ({9}). A Running launch must ignore it and keep the
    // three lines in memory.
    SeedCart({9});
    app.OnLaunched({QString(), ApplicationExecutionState::Running, false});
    // A Running launch keeps the shown shell, its page and the cart as they are.
    QCOMPARE(Window::Current()->Content(), shell);
    QCOMPARE(shell->shellFrame()->Content(), sale);
    QCOMPARE(App::Cart()->size(), 3);
}

// The cached list comes with the sale screen's look-ups, built beside it on
// a worker: the screen takes them over, and they follow the list from then
// on (a changed code, a new product) as look-ups built on the UI thread do.
void TestApp::scansFindTheCachedCatalogueAsItChanges()
{
    auto products = Products({QStringLiteral("Tea"), QStringLiteral("Milk"), QStringLiteral("Bread")});
    for (const auto& p : *products)
        p->SetGtin(QStringLiteral("40000000000%1").arg(p->ProductId(), 2, 10, QLatin1Char('0')));
    WriteFile(LocalPath(App::ProductCacheFile), Json::StringifyUtf8(products), 1);
    SetOnline(false);

    App app;
    app.OnLaunched({QString(), ApplicationExecutionState::NotRunning, false});
    auto* shell = qobject_cast<Views::ShellPage*>(Window::Current()->Content());
    QVERIFY(shell);
    QTRY_VERIFY(qobject_cast<Views::MainPage*>(shell->shellFrame()->Content()));
    QTRY_VERIFY(QApplication::focusWidget());
    const auto scan = [](const QString& code) {
        // A pause first: a scanner's burst starts afresh.
        QTest::qWait(ScannerInput::MaxGapMs + 10);
        QTest::keyClicks(QApplication::focusWidget(), code);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    const auto cartIds = [] {
        QList<int> ids;
        for (const auto& line : *App::Cart())
            ids << line->ProductId();
        return ids;
    };

    scan(QStringLiteral("4000000000002"));
    // Milk (id 2) is added on the first scan.
    QCOMPARE(cartIds(), QList<int>{2});

    // Index 2 is Bread (id 3). Its code changes in the live list after the screen has taken over
    // the look-ups.
    App::PosProducts()->at(2)->SetGtin(QStringLiteral("4000000000099"));
    scan(QStringLiteral("4000000000003"));  // Bread's old code
    // Bread's old code no longer finds anything, so the cart is unchanged.
    QCOMPARE(cartIds(), QList<int>{2});
    scan(QStringLiteral("4000000000099"));
    // The newest line comes first, so Bread (3) goes ahead of Milk (2).
    QCOMPARE(cartIds(), (QList<int>{3, 2}));

    auto jam = std::make_shared<ZOLT_Product>();
    jam->SetProductId(7);
    jam->SetName(QStringLiteral("Jam"));
    jam->SetGtin(QStringLiteral("4000000000007"));
    // A product appended to the live list is found by its code without any reload.
    App::PosProducts()->append(jam);
    scan(QStringLiteral("4000000000007"));
    QCOMPARE(cartIds(), (QList<int>{7, 3, 2}));
}

// The cache is read ahead from the start of the process; a read that start-up
// does not take (a stale cache while the back office answers) is dropped with
// that start, and the next start reads the file as it is then.
void TestApp::aReadNoStartTookServesNoLaterStart()
{
    // The cache is 19 hours old, so stale. With the service answering, start-up fetches instead of
    // using the read-ahead.
    WriteFile(LocalPath(App::ProductCacheFile), Json::StringifyUtf8(Products({QStringLiteral("Old tea")})), 19);
    ScriptProducts(200, {QStringLiteral("Bread"), QStringLiteral("Butter")});
    SetOnline(true);
    // The read-ahead of "Old tea" starts here, before any App exists.
    App::StartReadingCatalogue();  // as the till's main does
    {
        App first;
        // The first start took the fetched list and wrote it to the cache.
        QCOMPARE(NamesOf(App::PosProducts()), (QStringList{QStringLiteral("Bread"), QStringLiteral("Butter")}));
    }

    // Offline now: the cache the first start wrote is the catalogue.
    SetOnline(false);
    // The catalogue is emptied, so what follows can come only from the second start.
    App::PosProducts() = std::make_shared<App::ProductList>();
    App second;
    // The second start reads the file as the first start left it, Bread and Butter, not the
    // earlier read of "Old tea".
    QCOMPARE(NamesOf(App::PosProducts()), (QStringList{QStringLiteral("Bread"), QStringLiteral("Butter")}));
}

int main(int argc, char** argv)
{
    // "--till <action>" makes this process a till under test instead of the test runner. argc > 2
    // ensures the action is there.
    if (argc > 2 && qstrcmp(argv[1], "--till") == 0)
        return RunTill(argc, argv);
    // The QApplication exists only in the test process. The child till's application is created
    // inside Application::Start.
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    return ZoltTest::runTests<TestApp>(argc, argv);
}

#include "tst_app.moc"
