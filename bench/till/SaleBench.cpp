/*
 * Drives the real sale screen on the till window with key presses and times each step from Enter
 * until its result is painted. RunSale installs a generated catalogue for each size and waits for
 * MainPage to show. It then measures barcode scans with 0, 30 and 100 lines already in the cart,
 * and name searches for "cola" and "e". Settle pumps events until a PaintWatch check passes or a
 * second is up, and Drain flushes posted work between untimed steps. The shared product list and
 * the cart are emptied at the end.
 */
#include "SaleBench.h"

#include "Catalogue.h"
#include "Screen.h"

#include "App.h"
#include "Views/Controls/CartTile.h"
#include "Views/MainPage.h"
#include "platform/Window.h"
#include "shell/ShellPage.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QListView>

namespace TillBench {

using namespace ZOLT::Win10;
using namespace ZOLT::Win10::Core::Models;

namespace {

Views::MainPage* SalePage()
{
    return ZOLT::Platform::Window::Current()->findChild<Views::MainPage*>();
}

// Lets the event loop run (layout, paint) until done() or a second passed.
template<class Done> bool Settle(Done done)
{
    // Checks done() after each event pass, so it returns at the first pass where done() holds.
    // Returns false if it never holds within one second.
    const QDeadlineTimer deadline(1000);
    do {
        QCoreApplication::processEvents();
        if (done())
            return true;
    } while (!deadline.hasExpired());
    return false;
}

// Lets posted work (layouts, deletions, paints) run without timing it.
void Drain()
{
    for (int i = 0; i < 3; ++i) {
        // Posted DeferredDelete events are sent explicitly, so that widgets deleted by the last
        // step are gone before the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// An index of a product that is not sold by weight (no weight question).
int Plain(int i, int products)
{
    // Skips the sold-by-weight indices (i % 11 == 5) by taking the next one: Plain(16, 50000)
    // gives 17.
    i %= products;
    return i % 11 == 5 ? (i + 1) % products : i;
}

}  // namespace

void RunSale(Table& table, const Options& options)
{
    auto* window = ZOLT::Platform::Window::Current();
    // A ShellPage is created only when the window has no content yet.
    if (!window->Content())
        window->SetContent(new Views::ShellPage);
    window->resize(1366, 768);
    window->Activate();
    QWindow* handle = window->windowHandle();
    PaintWatch watch;

    for (const int n : options.sizes) {
        // Each size installs a fresh catalogue and starts from an empty cart.
        App::PosProducts() = MakeCatalogue(n);
        App::Cart()->clear();
        Settle([] { return SalePage() && SalePage()->isVisible(); });
        Views::MainPage* page = SalePage();
        if (!page) {
            std::fprintf(stderr, "the sale screen did not show\n");
            return;
        }
        int next = 0;
        qsizetype painted = 0;
        auto scan = [&](bool timed, Figures* into) {
            const int i = Plain(next, n);
            // With n = 50000, the scans take indices 0, 7919, 15838 and so on (moved by one where
            // Plain skips), so successive scans hit different products.
            next += 7919;
            // The code is typed before the clock starts, so only the Enter and what follows it are
            // timed.
            Type(handle, CodeOf(i));
            watch.clear();
            const qsizetype before = App::Cart()->size();
            QElapsedTimer clock;
            clock.start();
            Enter(handle);
            // Done when the cart has grown by exactly one, the total has been painted, and the
            // tile bound to the cart's first item has been painted.
            const bool ok = Settle([&] {
                if (App::Cart()->size() != before + 1 || !watch.painted(page->CartTotal))
                    return false;
                const auto& tiles = page->CartTiles();
                for (auto* tile : tiles) {
                    if (tile->DataContext() == App::Cart()->at(0))
                        return watch.paintedWithin(tile);
                }
                return false;
            });
            if (timed && into)
                into->add(Ms(clock));
            // The note reports how many widgets were painted in the last scan.
            painted = watch.count();
            return ok;
        };

        if (options.wants(QStringLiteral("scan"))) {
            for (const int lines : {0, 30, 100}) {
                App::Cart()->clear();
                Drain();
                while (App::Cart()->size() < lines)
                    scan(false, nullptr);
                Drain();
                Row row;
                row.measure = QStringLiteral("scan Enter -> line and total painted, %1 lines").arg(lines);
                row.products = n;
                row.target = QStringLiteral("<= 3 ms");
                bool ok = true;
                for (int r = 0; r < options.runs; ++r) {
                    // The scan is evaluated first, so it always runs; ok stays false once any scan
                    // has failed.
                    ok = scan(true, &row.figures) && ok;
                    App::Cart()->removeAt(0);  // back to `lines` lines, not timed
                    Drain();
                }
                row.note = QStringLiteral("%1 widgets painted").arg(painted);
                if (!ok)
                    row.note += QStringLiteral(" (a scan did not reach the cart or was not painted)");
                row.met = ok && row.figures.median() <= 3.0;
                table.add(std::move(row));
            }
            App::Cart()->clear();
            Drain();
        }

        if (options.wants(QStringLiteral("search"))) {
            for (const char* text : {"cola", "e"}) {
                Row row;
                row.measure = QStringLiteral("name search \"%1\" incl. grid painted").arg(QLatin1String(text));
                row.products = n;
                row.target = QStringLiteral("<= 16 ms");
                bool ok = true;
                qsizetype hits = 0;
                for (int r = 0; r < options.runs; ++r) {
                    Type(handle, QLatin1String(text));
                    watch.clear();
                    QElapsedTimer clock;
                    clock.start();
                    Enter(handle);
                    // Done once the product grid's viewport has been painted.
                    ok = Settle([&] { return watch.paintedWithin(page->grdProducts->viewport()); }) && ok;
                    row.figures.add(Ms(clock));
                    // The hit count is the row count of the grid's model after the last run.
                    hits = page->grdProducts->model() ? page->grdProducts->model()->rowCount() : 0;
                    // The search is cleared and drained, untimed, so that each run starts from the
                    // same state of the grid.
                    page->ClearSearch();
                    Drain();
                }
                row.note = QStringLiteral("%1 hits").arg(hits);
                if (!ok)
                    row.note += QStringLiteral(" (the grid was not painted)");
                row.met = ok && row.figures.median() <= 16.0;
                table.add(std::move(row));
            }
        }
    }
    App::Cart()->clear();
    // Replaced with an empty list rather than left holding the last generated catalogue.
    App::PosProducts() = std::make_shared<App::ProductList>();
    QCoreApplication::processEvents();
}

}  // namespace TillBench
