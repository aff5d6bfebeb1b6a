#pragma once
// The application object of the till.

#include "models/CartItem.h"
#include "models/ObservableList.h"
#include "models/ZOLT_Product.h"
#include "platform/Application.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <memory>

class QWidget;

namespace ZOLT::Win10 {

class App : public Platform::Application
{
public:
    // ---- App-wide state, shared by the whole process (UI thread) --------
    // The four are set up together on the first use of any of them, in this
    // order: an empty product list, an empty cart, the tax rate from the
    // setting "TaxRate" (13 when absent) / 100, the cache age from the setting
    // "CacheExpiry" (18 when absent).

    using ProductList = Core::Models::ObservableList<Core::Models::ZOLT_Product>;
    using CartList = Core::Models::ObservableList<Core::Models::CartItem>;

    // The catalogue the sale screen searches. Start-up, the settings screen
    // and the product editor may put a new list here, so read it each time.
    static std::shared_ptr<ProductList>& PosProducts();

    // The lines of the current sale: one list object for the whole run, so a
    // screen may subscribe to it once. Restoring a cart replaces its lines.
    static const std::shared_ptr<CartList>& Cart();

    // The tax rate as a fraction (13 % is 0.13). Whoever changes the rate
    // stores the per cent value in "TaxRate" and the fraction here.
    static double& TaxRate();

    // The age limit, in hours, of the local cache files.
    static qint32& CacheExpiry();

    // ---- Start-up and lifecycle (AppLifecycle.cpp) ------------------------
    // Files of the local folder and, for the crash log, the temporary folder.
    static inline const QString ProductCacheFile = QStringLiteral("posProducts.json");
    static inline const QString CartFile = QStringLiteral("cart.json");
    // Where the orderly end keeps the cart when "cart.json" cannot be written.
    static inline const QString UnsavedCartFile = QStringLiteral("cart.unsaved.json");
    static inline const QString CrashLogFile = QStringLiteral("logfile.txt");

    // Starts reading "posProducts.json" on a worker, and building the sale
    // screen's look-ups for its list, so that start-up finds them ready:
    // main calls it before the window system is reached; start-up itself
    // when main did not. Needs only the application's name.
    static void StartReadingCatalogue();

    // Rewrites "posProducts.json" from App.PosProducts, whole or not at all.
    static void WriteProductCache();

    // The start-up sequence, on the UI thread before any window is shown:
    // handlers attached, maximised launch, the settings pushed into the back
    // end, then — under one guard that ends it quietly on any error — the
    // network probe, the stored offline orders sent when online, and the
    // catalogue from "posProducts.json" or from the back end.
    App();

    // Every launch: the first one restores the saved cart, from then on keeps
    // "cart.json" the mirror of the cart (rewritten, whole, after every
    // change), and shows the shell; a later one only brings the window back.
    void OnLaunched(const Platform::LaunchActivatedEventArgs& args) override;

    // The orderly end: the cart goes to "cart.json", or the file goes when
    // the cart is empty. Never fails: a cart that cannot be written there is
    // logged and kept as "cart.unsaved.json", else in the temporary folder.
    void App_Suspending();
    // Also the cart restore of the launch: the lines of "cart.json" replace
    // the cart's lines (the list object stays). A file that cannot be read is
    // put aside and the cashier told at the launch.
    void App_Resuming();
    // What start-up and the cart restore have to tell the cashier once the
    // window is up, as title and text, in the order told.
    static QList<std::pair<QString, QString>>& PendingNotices();

    // ---- The back office sent no list (AppLifecycle.cpp) ----------------
    // A list of the catalogue that an empty or null answer never replaces.
    enum class CatalogueList { Products, Manufacturers, Categories };
    // The words of the "Catalogue" notice: the back office sent no such list
    // (failure: why the fetch failed; empty: it answered with none), and
    // what the till works from instead: the kept entries, saved on keptSince
    // (invalid: not saved), or none.
    static QString NoCatalogueText(CatalogueList list, const QString& failure, qsizetype kept,
                                   const QDateTime& keptSince);
    // The product list's notice, appended to PendingNotices under "Catalogue".
    static void TellNoCatalogue(const QString& failure, const ProductList* kept, const QDateTime& keptSince);
    // Shows the pending notices now, one after the other, over parent.
    static void ShowPendingNotices(QWidget* parent);
    // Appends the crash entry to "logfile.txt" in the temporary folder.
    void App_UnhandledException(const Platform::UnhandledExceptionEventArgs& e);

    // Loads the application's look, once per process.
    void InitializeComponent();
};

}  // namespace ZOLT::Win10
