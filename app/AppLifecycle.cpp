// The application object's life: start-up, launch, the orderly end and the
// crash log. The app-wide state itself is in App.cpp.

#include "App.h"

#include "Views/MainPage.Search.h"
#include "Views/MainPage.h"
#include "models/BackEndWait.h"
#include "models/UiWait.h"
#include "platform/MessageDialog.h"
#include "platform/Messages.h"
#include "platform/Theme.h"
#include "platform/Window.h"
#include "shell/ShellPage.h"
#include "shell/WaitOverlay.h"
#include "utilities/AppHelpers.h"
#include "utilities/ApplicationData.h"
#include "utilities/AtomicFile.h"
#include "utilities/LocalSettings.h"

#include "conversion/Json.h"
#include "services/APIService.h"
#include "services/LocalSettingsView.h"
#include "services/SqlServerDataService.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <utility>
#include <vector>

namespace ZOLT::Win10 {

using Core::Helpers::Json;
using Core::Services::APIService;
using Core::Services::LocalSettingsView;
using Core::Services::SqlServerDataService;
using Helpers::ApplicationData;
using Helpers::AtomicFile;
using Helpers::FileError;
using Helpers::LocalSettings;
using Helpers::LocalSettingsStoreView;
using Helpers::SettingKeys;
using Helpers::StartupDefaults;
using namespace Platform;

namespace {

bool g_componentInitialized = false;

QByteArray ReadWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(
            QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return file.readAll();
}

// The product list held in the cache file (null where the file holds null).
// The file is read where it lies in the page cache when it can be mapped:
// copying the catalogue's megabytes into a fresh buffer first made start-up
// pay for every page of that buffer.
std::shared_ptr<App::ProductList> ReadProductFile(const QString& path)
{
    const auto read = [](QByteArrayView text) { return Json::ToObjectUtf8<std::shared_ptr<App::ProductList>>(text); };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(
            QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    const qint64 size = file.size();
    if (uchar* mapped = size > 0 ? file.map(0, size) : nullptr) {
        const auto unmap = qScopeGuard([&] { file.unmap(mapped); });
        return read(QByteArrayView(reinterpret_cast<const char*>(mapped), qsizetype(size)));
    }
    return read(file.readAll());
}

// Keeps a file that cannot be read as "<name>.unreadable" (replacing an
// older one), for whoever looks into it; the new name.
QString PutAside(const QString& path)
{
    const QString aside = path + QStringLiteral(".unreadable");
    QFile::remove(aside);
    QFile::rename(path, aside);
    return aside;
}

// Pushes the three back-end values, in this order, before anything asks the
// back end.
void PushSettingsIntoBackEnd()
{
    const LocalSettings& settings = LocalSettings::current();
    LocalSettingsView::SetCurrent(std::make_shared<LocalSettingsStoreView>(settings));
    SqlServerDataService::AppConnectionString =
        settings.text(SettingKeys::DbConnShop, StartupDefaults::ConnectionString);
    APIService::APIBaseUrl = settings.text(SettingKeys::DataUrl, StartupDefaults::DataUrl);
    APIService::UseAPI = settings.flag(SettingKeys::UseAPI, StartupDefaults::UseAPI);
}

// The cache's products as read on any thread: the list, or why there is none.
// Asked for, the sale screen's look-ups are built for the list there too.
struct CacheRead
{
    std::shared_ptr<App::ProductList> list;
    QString failure;
    std::shared_ptr<Views::ProductSearch> search;
};

CacheRead ReadCacheFile(const QString& path, bool withSearch)
{
    CacheRead read;
    try {
        read.list = ReadProductFile(path);
        if (!read.list)
            throw Core::Models::ZoltError(QStringLiteral("it holds no product list"));
    } catch (const std::exception& e) {
        read.list.reset();
        read.failure = QString::fromUtf8(e.what());
        return read;
    }
    if (withSearch) {
        read.search = std::make_shared<Views::ProductSearch>();
        read.search->Prepare(read.list);
    }
    return read;
}

// The list read; a cache that cannot be read, or holds null instead of a
// list, is put aside (kept for whoever looks into it) and counts as absent.
std::shared_ptr<App::ProductList> TakeCacheRead(const QString& path, const CacheRead& read)
{
    if (read.list)
        return read.list;
    const QString aside = PutAside(path);
    qWarning("The product cache could not be read (%s); it was put aside as %s.", qUtf8Printable(read.failure),
             qPrintable(QDir::toNativeSeparators(aside)));
    return nullptr;
}

// The cache is read, and the sale screen's look-ups built for its list, on a
// worker from the start of the process (before the window system is
// reached), so that start-up finds them ready or nearly so. Nothing else
// sees the list until the UI thread takes it. A read nobody takes is
// dropped when it ends.
class CacheReader
{
public:
    static CacheReader& Instance()
    {
        static CacheReader reader;
        return reader;
    }

    void Start()
    {
        if (m_read.isValid())
            return;
        m_path = ApplicationData::localFile(App::ProductCacheFile);
        if (QFileInfo(m_path).isFile())
            m_read = QtConcurrent::run([path = m_path] { return ReadCacheFile(path, true); });
    }

    // The read that was started for path, waited for without user input;
    // else the file read now.
    CacheRead Take(const QString& path)
    {
        if (!m_read.isValid() || path != m_path)
            return ReadCacheFile(path, false);
        CacheRead read = Core::Models::UiWait::Await(m_read);
        m_read = {};
        return read;
    }

    void Drop() { m_read = {}; }

private:
    QString m_path;
    QFuture<CacheRead> m_read;
};

// The cache's list; one that cannot be read is put aside (see TakeCacheRead).
// The look-ups built with it go to the sale screen with the list.
std::shared_ptr<App::ProductList> ReadCache(const QString& path)
{
    const CacheRead read = CacheReader::Instance().Take(path);
    auto list = TakeCacheRead(path, read);
    if (list && read.search)
        Views::MainPage::TakeSearch(std::move(*read.search));
    return list;
}

// The catalogue: a cache younger than CacheExpiry hours; else, online, the
// back end's list, which becomes the new cache; else the cache however old.
// A list without products is no catalogue: a cache holding none is not
// fresh, and an empty answer of the back end replaces nothing and is not
// saved, so the next start asks again.
void LoadCatalogue(bool online)
{
    const QString path = ApplicationData::localFile(App::ProductCacheFile);
    QFileInfo cache(path);
    bool cached = cache.isFile();
    const QDateTime limit = QDateTime::currentDateTime().addSecs(-3600LL * App::CacheExpiry());

    if (cached && cache.lastModified() > limit) {
        if (auto list = ReadCache(path)) {
            App::PosProducts() = list;
            if (!list->isEmpty() || !online)
                return;
        } else {
            cached = false;  // unreadable: fetched below when online
        }
    }
    if (online) {
        std::shared_ptr<App::ProductList> fetched;
        try {
            fetched = APIService::ProductList(1 + App::TaxRate(), false);
        } catch (const std::exception& e) {
            // The back end is down while the internet is up (or answered
            // null): an old catalogue still sells, an empty one does not.
            std::shared_ptr<App::ProductList> kept;
            if (cached)
                kept = ReadCache(path);
            App::TellNoCatalogue(MessageOf(e), kept.get(), cache.lastModified());
            if (!kept)
                throw;
            qWarning("The catalogue could not be fetched (%s); the cached one is used.", e.what());
            App::PosProducts() = kept;
            return;
        }
        if (!fetched || fetched->isEmpty()) {
            std::shared_ptr<App::ProductList> kept;
            if (cached)
                kept = ReadCache(path);
            if (kept)
                App::PosProducts() = kept;
            qWarning("The back office sent no products; %s",
                     kept && !kept->isEmpty() ? "the cached catalogue is used." : "the till has no catalogue.");
            App::TellNoCatalogue(QString(), kept.get(), cache.lastModified());
            return;
        }
        App::PosProducts() = fetched;
        App::WriteProductCache();
        return;
    }
    if (cached) {
        if (auto list = ReadCache(path))
            App::PosProducts() = list;
    }
}

// Leftovers of writes that a kill cut short, in every folder the till writes.
void RemoveStaleTemporaryFiles()
{
    const QString config = QFileInfo(LocalSettings::current().filePath()).absolutePath();
    for (const QString& folder :
         {ApplicationData::localFolder(), config, QDir(config).filePath(QStringLiteral("protected"))}) {
        if (const int removed = AtomicFile::removeStaleTemporaryFiles(folder))
            qInfo("%d unfinished temporary files were removed from %s.", removed,
                  qPrintable(QDir::toNativeSeparators(folder)));
    }
}

// The crash entry: local date and time (short date, long time), the message,
// the stack trace; CR LF between them and nothing after the trace.
QByteArray CrashEntry(const UnhandledExceptionEventArgs& e)
{
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    // The long time format without its time-zone name, which the log's
    // format has no place for.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
    timeFormat = timeFormat.replace(zone, QStringLiteral(" ")).trimmed();
    const QString when =
        locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') + locale.toString(now.time(), timeFormat);
    return (when + QStringLiteral("\r\n") + e.Message + QStringLiteral("\r\n") + e.StackTrace).toUtf8();
}

// Writes the cart file whole: the cart's lines, or no file for an empty cart.
void WriteCartFile(const QString& path)
{
    if (App::Cart()->isEmpty()) {
        if (QFile::exists(path) && !QFile::remove(path))
            throw FileError(QStringLiteral("%1 cannot be removed.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    AtomicFile::replace(path, Json::StringifyUtf8(App::Cart()));
}

// Keeps "cart.json" the mirror of the cart: after every change of a line or
// of the list, so a crash or a power cut restores exactly the cart of that
// moment and a cart that was sold or cleared never comes back. The file is
// written as soon as the window has shown the change (a timer, which runs
// after the events that paint): the cashier never waits for the disk between
// a scan and its line on screen.
class CartMirror : public QObject
{
public:
    explicit CartMirror(QObject* parent) : QObject(parent)
    {
        setObjectName(QStringLiteral("cartMirror"));
        m_timer.setSingleShot(true);
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_pending)
                Flush();
        });
        m_listSubscription = App::Cart()->CollectionChanged.subscribe([this](const App::CartList::Change&) {
            FollowLines();
            Schedule();
        });
        FollowLines();
    }

    // Writes now what is pending.
    void Flush()
    {
        m_pending = false;
        const QString path = ApplicationData::localFile(App::CartFile);
        try {
            WriteCartFile(path);
            m_failing = false;
        } catch (const std::exception& e) {
            // The sale goes on; the log says once why the file lags behind.
            if (!m_failing)
                qWarning("The cart could not be saved (%s); it is tried again at the next change.", e.what());
            m_failing = true;
        }
    }

private:
    void Schedule()
    {
        if (m_pending)
            return;
        m_pending = true;
        m_timer.start();
    }
    void FollowLines()
    {
        Unfollow();
        for (const auto& line : *App::Cart()) {
            m_lines.push_back(
                line->PropertyChanged.subscribe([this](Core::Models::BaseModel*, const QString&) { Schedule(); }));
        }
    }
    void Unfollow() { m_lines.clear(); }

    Core::Models::Subscription m_listSubscription;
    std::vector<Core::Models::Subscription> m_lines;  // one per cart line
    bool m_pending = false;
    bool m_failing = false;
    QTimer m_timer;
};

}  // namespace

App::App()
{
    // Read from here on unless main began it; what this start does not take
    // goes with it.
    CacheReader::Instance().Start();
    const auto dropRead = qScopeGuard([] { CacheReader::Instance().Drop(); });
    InitializeComponent();

    connect(this, &Application::Resuming, this, &App::App_Resuming);
    connect(this, &Application::Suspending, this, &App::App_Suspending);
    connect(this, &Application::UnhandledException, this, &App::App_UnhandledException, Qt::DirectConnection);

    ApplicationView::SetPreferredLaunchWindowingMode(ApplicationViewWindowingMode::Maximized);

    PushSettingsIntoBackEnd();
    try {
        LocalSettings::current().secureStore();
    } catch (const std::exception& e) {
        qWarning("The settings could not be secured: %s", e.what());
    }
    RemoveStaleTemporaryFiles();

    // The window comes up at once and shows what start-up is doing; the waits
    // below keep it painting.
    Views::WaitOverlay* progress = nullptr;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        Views::WaitOverlay::InstallBackEndWaitNotice();
        Window::Current()->Activate();
        progress = Views::WaitOverlay::For(Window::Current());
    }
    const auto step = [progress](const QString& text, int done = 0, int total = 0) {
        if (progress) {
            progress->SetStep(text, done, total);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    };

    // From here on, any error ends start-up quietly; what was done stays.
    App::PendingNotices().clear();
    try {
        const Core::Models::BackEndWait::Task task(QStringLiteral("Starting the till"));
        step(QStringLiteral("Starting the till: checking the network…"));
        const bool online = Helpers::AppHelpers::IsInternetAvailableAsync();
        if (online) {
            step(QStringLiteral("Sending the orders stored while offline…"));
            const auto sent = Helpers::AppHelpers::SubmitOfflineOrders([&step](int done, int total) {
                step(QStringLiteral("Sending the orders stored while offline…"), done, total);
            });
            if (!sent.notices.isEmpty())
                App::PendingNotices().append(
                    {QStringLiteral("Stored Orders"), sent.notices.join(QStringLiteral("\n\n"))});
        }
        step(QStringLiteral("Loading the catalogue…"));
        LoadCatalogue(online);
    } catch (const std::exception& e) {
        qWarning("Start-up ended early: %s", e.what());
    } catch (...) {
        qWarning("Start-up ended early.");
    }
    step(QString());
}

void App::StartReadingCatalogue()
{
    CacheReader::Instance().Start();
}

void App::WriteProductCache()
{
    AtomicFile::replace(ApplicationData::localFile(ProductCacheFile), Json::StringifyUtf8(PosProducts()));
}

void App::InitializeComponent()
{
    if (g_componentInitialized)
        return;
    g_componentInitialized = true;
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        Theme::Install(*app);
}

void App::OnLaunched(const LaunchActivatedEventArgs& args)
{
    Window* window = Window::Current();
    if (!window->Content()) {
        if (args.PreviousExecutionState != ApplicationExecutionState::Suspended)
            App_Resuming();
        if (!findChild<QObject*>(QStringLiteral("cartMirror"), Qt::FindDirectChildrenOnly))
            new CartMirror(this);
        window->SetContent(new Views::ShellPage);
        // Told once, when the till is ready to be looked at.
        if (!PendingNotices().isEmpty())
            QTimer::singleShot(0, window, [window] { ShowPendingNotices(window); });
    }
    window->Activate();
}

void App::App_Suspending()
{
    // The last word on the cart: it never ends the till with an error. When
    // "cart.json" cannot be written, the cart is kept under a second name.
    const QString path = ApplicationData::localFile(CartFile);
    try {
        WriteCartFile(path);
        return;
    } catch (const std::exception& e) {
        qWarning("The cart could not be saved as %s: %s", qPrintable(QDir::toNativeSeparators(path)), e.what());
    }
    const QStringList asides{ApplicationData::localFile(UnsavedCartFile),
                             QDir(ApplicationData::temporaryFolder()).filePath(CartFile)};
    for (const QString& aside : asides) {
        try {
            AtomicFile::replace(aside, Json::StringifyUtf8(Cart()));
            qWarning("The cart was kept as %s.", qPrintable(QDir::toNativeSeparators(aside)));
            return;
        } catch (const std::exception& e) {
            qWarning("The cart could not be kept as %s either: %s", qPrintable(QDir::toNativeSeparators(aside)),
                     e.what());
        }
    }
}

void App::App_Resuming()
{
    const QString path = ApplicationData::localFile(CartFile);
    if (!QFile::exists(path))
        return;
    try {
        const auto saved = Json::ToObjectUtf8<std::shared_ptr<CartList>>(ReadWhole(path));
        if (!saved)
            throw Core::Models::ZoltError(QStringLiteral("it holds no cart"));
        Cart()->reset(CartList::Items(saved->begin(), saved->end()));
    } catch (const std::exception& e) {
        // The till starts with an empty cart; the file is kept aside, since an
        // empty cart at the end would remove it.
        const QString aside = PutAside(path);
        qWarning("The saved cart could not be restored (%s); it was kept as %s.", e.what(),
                 qPrintable(QDir::toNativeSeparators(aside)));
        PendingNotices().append({QStringLiteral("Saved Cart"),
                                 QStringLiteral("The cart saved at the last end could not be read, so the till starts "
                                                "with an empty cart. The file was kept as %1.")
                                     .arg(QDir::toNativeSeparators(aside))});
    }
}

QList<std::pair<QString, QString>>& App::PendingNotices()
{
    static QList<std::pair<QString, QString>> notices;
    return notices;
}

void App::ShowPendingNotices(QWidget* parent)
{
    // One after the other, since one dialog is open at a time.
    const auto notices = std::exchange(PendingNotices(), {});
    for (const auto& [title, text] : notices) {
        MessageDialog notice(text, title, parent);
        notice.ShowAndWait();
    }
}

QString App::NoCatalogueText(CatalogueList list, const QString& failure, qsizetype kept, const QDateTime& keptSince)
{
    struct Words
    {
        const char* items;  // what the list holds
        const char* list;  // the list itself
        const char* works;  // what the till does with the kept list
        const char* none;  // what it does without one
        const char* again;  // when it asks once more
    };
    static const Words products{"products", "product list", "The till sells from the catalogue",
                                "The till has no catalogue of its own: scans and searches find nothing.",
                                "at the next start, or when the cache is cleared in Settings."};
    static const Words manufacturers{"manufacturers", "manufacturer list", "The screen shows the list",
                                     "The screen has no list of its own.", "when the screen is opened next."};
    static const Words categories{"categories", "category list", "The screen shows the list",
                                  "The screen has no list of its own.", "when the screen is opened next."};
    const Words& w = list == CatalogueList::Products ? products
        : list == CatalogueList::Manufacturers       ? manufacturers
                                                     : categories;
    const QLocale locale;
    QString text = failure.isEmpty()
        ? QStringLiteral("The back office sent no %1.").arg(QLatin1String(w.items))
        : QStringLiteral("The %1 could not be fetched from the back office: %2").arg(QLatin1String(w.list), failure);
    if (kept > 0 && keptSince.isValid())
        text += QStringLiteral("\n\n%1 it saved on %2 (%3 %4).")
                    .arg(QLatin1String(w.works), locale.toString(keptSince, QLocale::ShortFormat),
                         locale.toString(kept), QLatin1String(w.items));
    else if (kept > 0)
        text += QStringLiteral("\n\n%1 it has (%2 %3).")
                    .arg(QLatin1String(w.works), locale.toString(kept), QLatin1String(w.items));
    else
        text += QStringLiteral("\n\n") + QLatin1String(w.none);
    return text + QStringLiteral(" It asks the back office again ") + QLatin1String(w.again);
}

void App::TellNoCatalogue(const QString& failure, const ProductList* kept, const QDateTime& keptSince)
{
    PendingNotices().append({QStringLiteral("Catalogue"),
                             NoCatalogueText(CatalogueList::Products, failure, kept ? kept->size() : 0, keptSince)});
}

void App::App_UnhandledException(const UnhandledExceptionEventArgs& e)
{
    const QString path = QDir(ApplicationData::temporaryFolder()).filePath(CrashLogFile);
    QFile log(path);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        throw FileError(
            QStringLiteral("%1 cannot be opened: %2").arg(QDir::toNativeSeparators(path), log.errorString()));
    const QByteArray entry = CrashEntry(e);
    if (log.write(entry) != entry.size() || !log.flush())
        throw FileError(
            QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), log.errorString()));
}

}  // namespace ZOLT::Win10
