#include "StartupBench.h"

#include "Catalogue.h"
#include "Screen.h"

#include "App.h"
#include "Views/Controls/CartTile.h"
#include "Views/MainPage.h"
#include "Views/SettingsPage.h"
#include "platform/Application.h"
#include "platform/Window.h"
#include "shell/NavigationService.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <ctime>

namespace TillBench {

using namespace ZOLT::Win10;

namespace {

qint64 MonotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Resident memory of this process, in kB.
qint64 ResidentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4 : 0;
}

// Watches the child's start as a cashier meets it. Once the sale page shows
// the whole catalogue and has been painted, a code is scanned; the start-up
// ends when its line and the total are painted. Then a name search at once;
// then the cashier leaves the sale page and comes back (the page and its
// product grid are made again, as on every navigation) and types a name at a
// person's pace, timed from Enter to the painted grid.
class StartWatch : public QObject
{
public:
    StartWatch(qint64 t0, int products, QString code) : m_t0(t0), m_products(products), m_code(std::move(code))
    {
        // Looked at every millisecond, not at every turn of the event loop:
        // a watch that spins would take a core from the till's own threads
        // and the X server, which a two-core till does not have to spare.
        m_poll.setTimerType(Qt::PreciseTimer);
        m_poll.setInterval(1);
        connect(&m_poll, &QTimer::timeout, this, &StartWatch::Poll);
        m_poll.start();
    }

private:
    enum class Stage {
        Shown,  // waiting for a sale page with the catalogue, on screen
        Painted,  // waiting for that page's paint
        Scanned,  // waiting for the line and the total painted
        Searched,  // waiting for the first search's grid
        Left,  // on another page, waiting for its paint
        Back,  // on the sale page again, waiting for its paint
        Typing,  // a name typed key by key
        Researched,  // waiting for the grid
        Idle,  // idle for a while, then the memory held
    };

    // Looked for until found, then kept: a search of the whole window at
    // every turn of the event loop would be part of what is measured.
    Views::MainPage* Page()
    {
        if (!m_page && ZOLT::Platform::Window::HasCurrent())
            m_page = ZOLT::Platform::Window::Current()->findChild<Views::MainPage*>();
        return m_page;
    }

    static QWindow* Handle() { return ZOLT::Platform::Window::Current()->windowHandle(); }

    void Poll()
    {
        Views::MainPage* page = Page();
        switch (m_stage) {
        case Stage::Shown:
            if (!page || !page->isVisible() || !Handle()->isExposed() || !App::PosProducts()
                || App::PosProducts()->size() != m_products)
                return;
            if (m_products == 0) {  // the empty till only tells its memory
                m_stage = Stage::Idle;
                m_clock.start();
                return;
            }
            m_painted.clear();
            m_stage = Stage::Painted;
            return;
        case Stage::Painted:  // the scan comes once the page is on screen
            if (!m_painted.paintedWithin(page))
                return;
            m_painted.clear();
            Type(Handle(), m_code);
            Enter(Handle());
            m_stage = App::Cart()->size() == 1 ? Stage::Scanned : Stage::Shown;
            return;
        case Stage::Scanned:
            if (!m_painted.painted(page->CartTotal) || page->CartTiles().isEmpty()
                || !m_painted.paintedWithin(page->CartTiles().first()))
                return;
            m_startup = double(MonotonicNs() - m_t0) / 1e6;
            // The first name search after the start, right away.
            m_painted.clear();
            m_clock.start();
            Type(Handle(), QStringLiteral("cola"));
            Enter(Handle());
            m_stage = Stage::Searched;
            return;
        case Stage::Searched:
            if (!m_painted.paintedWithin(page->grdProducts->viewport()))
                return;
            m_search = Ms(m_clock);
            page->ClearSearch();
            // Away to the settings, as the shell's menu does.
            m_painted.clear();
            ZOLT::Win10::Services::NavigationService::Navigate<Views::SettingsPage>();
            m_stage = Stage::Left;
            return;
        case Stage::Left:
            if (m_page || !m_painted.count())
                return;
            m_painted.clear();
            ZOLT::Win10::Services::NavigationService::Navigate<Views::MainPage>();
            m_stage = Stage::Back;
            return;
        case Stage::Back:
            if (!page || !page->isVisible() || !m_painted.paintedWithin(page))
                return;
            m_typed = 0;
            m_clock.start();
            m_stage = Stage::Typing;
            return;
        case Stage::Typing: {
            // A person's keys: one every 60 ms, the first 60 ms after the
            // page is on screen.
            static const QString name = QStringLiteral("cola");
            if (m_clock.elapsed() < 60)
                return;
            m_clock.start();
            if (m_typed < name.size()) {
                Type(Handle(), name.mid(m_typed++, 1));
                return;
            }
            m_painted.clear();
            m_clock.start();
            Enter(Handle());
            m_stage = Stage::Researched;
            return;
        }
        case Stage::Researched:
            if (!m_painted.paintedWithin(page->grdProducts->viewport()))
                return;
            m_research = Ms(m_clock);
            m_stage = Stage::Idle;
            m_clock.start();
            return;
        case Stage::Idle:
            if (m_clock.elapsed() < 1500)
                return;
            m_poll.stop();
            std::printf("STARTUP %.3f SEARCH %.3f RESEARCH %.3f RSS %lld\n", m_startup, m_search, m_research,
                        ResidentKb());
            std::fflush(stdout);
            App::Cart()->clear();
            QCoreApplication::quit();
            return;
        }
    }

    QPointer<Views::MainPage> m_page;
    qint64 m_t0;
    int m_products;
    QString m_code;
    QTimer m_poll;
    PaintWatch m_painted;
    Stage m_stage = Stage::Shown;
    qsizetype m_typed = 0;
    double m_startup = 0, m_search = 0, m_research = 0;
    QElapsedTimer m_clock;
};

struct ChildResult
{
    double startup = -1, search = -1, research = -1;
    qint64 rssKb = 0;
};

// Where the child's window goes: the offscreen platform, or the X server
// named by DISPLAY (scripts/run-benchmarks starts one).
enum class Screen {
    Offscreen,
    X11,
};

ChildResult RunChild(const QString& self, const QString& home, int products, Screen screen)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               screen == Screen::X11 ? QStringLiteral("xcb") : OffscreenPlatform(home));
    // Offline: nothing listens on this port.
    env.insert(QStringLiteral("SHOPPOS_PROBE_URL"), QStringLiteral("http://127.0.0.1:9/generate_204"));
    env.insert(QStringLiteral("TILL_BENCH_PRODUCTS"), QString::number(products));
    env.insert(QStringLiteral("TILL_BENCH_CODE"), CodeOf(products / 2 + (products / 2 % 11 == 5)));
    QFile::remove(home + QStringLiteral("/data/Shop/ShopPos/cart.json"));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    env.insert(QStringLiteral("TILL_BENCH_T0"), QString::number(MonotonicNs()));
    child.setProcessEnvironment(env);
    child.start(self, {QStringLiteral("--startup-child")});
    ChildResult result;
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        return result;
    }
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
    if (words.size() == 8 && words[0] == "STARTUP") {
        result.startup = words[1].toDouble();
        result.search = words[3].toDouble();
        result.research = words[5].toDouble();
        result.rssKb = words[7].toLongLong();
    }
    return result;
}

}  // namespace

int RunStartupChild(int argc, char** argv)
{
    const qint64 t0 = qEnvironmentVariable("TILL_BENCH_T0").toLongLong();
    const int products = qEnvironmentVariableIntValue("TILL_BENCH_PRODUCTS");
    const QString code = qEnvironmentVariable("TILL_BENCH_CODE");
    QCoreApplication::setOrganizationName(QStringLiteral("Shop"));
    QCoreApplication::setApplicationName(QStringLiteral("ShopPos"));
    App::StartReadingCatalogue();  // as the till's main does
    return ZOLT::Platform::Application::Start(argc, argv, [&] {
        new App();
        new StartWatch(t0, products, code);  // lives until the process ends
    });
}

void RunStartup(Table& table, const Options& options, const QString& self)
{
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("data/Shop/ShopPos"));
    QDir(home.path()).mkpath(QStringLiteral("config"));
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString cache = home.path() + QStringLiteral("/data/Shop/ShopPos/posProducts.json");

    // The empty till: what the process holds without a catalogue.
    QFile::remove(cache);
    qint64 emptyKb = 0;
    {
        std::vector<qint64> kbs;
        for (int r = 0; r < 3; ++r)
            kbs.push_back(RunChild(self, home.path(), 0, Screen::Offscreen).rssKb);
        std::sort(kbs.begin(), kbs.end());
        emptyKb = kbs[1];
    }

    std::vector<Screen> screens{Screen::Offscreen};
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        std::fprintf(stderr, "no X server (DISPLAY is not set): start-up is measured offscreen only\n");
    else
        screens.push_back(Screen::X11);

    for (const int n : options.sizes) {
        {
            QFile file(cache);
            if (!file.open(QIODevice::WriteOnly) || file.write(CacheText(n)) < 0)
                return;
        }
        for (const Screen screen : screens) {
            const QString where = screen == Screen::X11 ? QStringLiteral("X server") : QStringLiteral("offscreen");
            Row startup, search, research, memory;
            startup.measure = QStringLiteral("start-up until a scan is painted, %1").arg(where);
            search.measure = QStringLiteral("first search \"cola\" right after that scan, %1").arg(where);
            research.measure = QStringLiteral("first search \"cola\" after leaving/re-entering, %1").arg(where);
            memory.measure = QStringLiteral("idle memory per cached product (RSS - empty till)");
            startup.products = search.products = research.products = memory.products = n;
            memory.unit = QStringLiteral("KB");
            startup.target = QStringLiteral("<= 500 ms");
            search.target = research.target = QStringLiteral("<= 16 ms");
            memory.target = QStringLiteral("<= 0.5 KB");
            const int runs = std::max(3, n > 60000 ? options.runs / 3 : options.runs / 2);
            bool ok = true;
            for (int r = 0; r < runs; ++r) {
                const ChildResult c = RunChild(self, home.path(), n, screen);
                if (c.startup < 0) {
                    ok = false;
                    continue;
                }
                startup.figures.add(c.startup);
                search.figures.add(c.search);
                research.figures.add(c.research);
                memory.figures.add(double(c.rssKb - emptyKb) / n);
            }
            startup.met = ok && startup.figures.median() <= 500;
            search.met = ok && search.figures.median() <= 16;
            research.met = ok && research.figures.median() <= 16;
            memory.met = ok && memory.figures.median() <= 0.5;
            startup.note = QStringLiteral("the scan typed once the page is painted");
            research.note = QStringLiteral("keys 60 ms apart; timed from Enter");
            memory.note = QStringLiteral("empty till %1 MB").arg(emptyKb / 1024.0, 0, 'f', 1);
            if (!ok)
                startup.note += QStringLiteral(" (a start did not take its scan)");
            table.add(std::move(startup));
            table.add(std::move(search));
            table.add(std::move(research));
            if (screen == Screen::Offscreen)
                table.add(std::move(memory));
        }
    }
}

}  // namespace TillBench
