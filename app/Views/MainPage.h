#pragma once
// The sale screen. A scanner that types like a keyboard, or the cashier,
// enters a code; the page captures the characters itself at window level,
// puts the product with that exact GTIN into the cart or lists the products
// whose name or description contains the text. The cart sits beside the
// results with its total always in view; checkout (button or F12) takes the
// payment, asks whether to print the receipt, and completes the order online
// or stores it offline.

#include "models/CartItem.h"
#include "models/POSOrder.h"
#include "models/POSPayment.h"
#include "models/POSPrintOrder.h"
#include "models/ZOLT_Product.h"
#include "platform/Page.h"
#include "utilities/Converters.h"

#include <QColor>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace ZOLT::Win10::Views {

class ProductSearch;

namespace Controls {
class CartList;
class CartTile;
class SearchResultDelegate;
class SearchResultModel;
}  // namespace Controls

class MainPage : public Platform::Page
{
    Q_OBJECT
public:
    using ProductPtr = std::shared_ptr<Core::Models::ZOLT_Product>;
    using PaymentPtr = std::shared_ptr<Core::Models::POSPayment>;

    Q_INVOKABLE explicit MainPage(QWidget* parent = nullptr);
    ~MainPage() override;

    // ---- State the page's own logic uses ----
    // The characters captured since the last search.
    QString searchTag;
    // While true the character capture is suspended (a dialog of the page is open).
    bool ignoreKeyboard = false;
    // The payment of the last accepted checkout.
    PaymentPtr posPay;

    // ---- Controls ----
    QWidget* contentGrid;
    QListView* grdProducts;  // the search result tiles
    Controls::CartList* lstCart;  // one CartTile per line of App.Cart
    QLabel* CartTotal;
    QPushButton* BtnClearCart;
    QPushButton* btnCash;
    QFrame* errBorder;  // red while the last search found no exact GTIN
    QCheckBox* chkInclBarcode;  // unchecked: the name search lists active products only
    QLineEdit* txtSearch;
    QPushButton* btnKeyboard;
    QPushButton* btnNewProduct;
    QLabel* lblNotice;  // what the last scan or search could not do

    // The colour of errBorder's border; none when it has no brush.
    std::optional<QColor> ErrBorderBrush() const { return m_errBrush; }
    // The cart tiles, in cart order.
    const QList<Controls::CartTile*>& CartTiles() const;
    Controls::SearchResultModel* SearchResults() const { return m_results; }

    // ---- Search and capture ----
    void SearchProduct(const QString& searchtext);
    void ManualSearch();
    void ClearSearch();
    void GetKeyboard();
    void FlyoutAddtoCart(int productId);

    // ---- Cart ----
    // Puts prd into the cart (asks for the weight of a product sold by weight).
    void AddToCart(const ProductPtr& prd, int qty);
    void HandleChanged(Controls::CartTile* sender);
    void HandleCartRemove(Controls::CartTile* sender, const Helpers::DeletedEventArgs* e);
    // The sum of the line totals, rounded to cents, as "$0.00".
    static QString CartTotalText();

    // ---- Checkout and order ----
    void CheckOutComplete();
    // The receipt of the current cart; payment null for a reprint (F8).
    void PrintOrder(const PaymentPtr& payment);
    void CompleteOrder();
    void ClearCart();
    void AddNewProduct();

    // The records built from the current cart.
    static std::shared_ptr<Core::Models::POSPrintOrder> BuildPrintOrder(const PaymentPtr& payment);
    static std::shared_ptr<Core::Models::POSOrder> BuildOrder(const PaymentPtr& payment);

    // Look-ups built elsewhere for the catalogue in use (start-up builds them
    // beside the cached list, on a worker): the screen's own from now on, so
    // the first scan and search find them ready.
    static void TakeSearch(ProductSearch&& search);

protected:
    void OnNavigatedTo(const Platform::NavigationEventArgs& e) override;
    void OnNavigatedFrom(const Platform::NavigationEventArgs& e) override;
    // Fits the result tiles to the grid's width when it changes.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The look-ups keep their index across visits of the sale screen.
    static ProductSearch& Search();
    void BuildLayout();
    void MainPage_Loaded();
    void MainPage_Unloaded();
    void CoreWindow_KeyDown(int key);
    void CoreWindow_CharIntercept(ushort code);
    // The keys of the page's window while no dialog is open (ScannerInput).
    bool CaptureKey(QWidget* target, class QKeyEvent* key, bool scanEnd, const QString& scanned);
    // A line under the search box: an unknown barcode, a refused quantity.
    void ShowNotice(const QString& text);
    void Cart_CollectionChanged();
    void SetErrBorderBrush(std::optional<QColor> brush);
    void ShowResults(bool visible);
    void FitResultTiles();
    void FocusSearch();
    // After the product list may have been replaced (start, back from another
    // screen, the product editor closed): rebuild what the look-ups derive
    // from it while the cashier is not waiting for a scan, and, once, what
    // the first result tiles would pay for. A part at a time between events
    // (PrepareStep), so that a key or scan that comes meanwhile is handled
    // first; when the page has just been loaded, from its first paint on.
    void PrepareSearch();
    void PrepareStep();
    void RehearseResultGrid();

    // The cart list view: one tile per line, in cart order.
    void SyncCartTiles();
    Controls::CartTile* MakeTile(const std::shared_ptr<Core::Models::CartItem>& line);
    Controls::CartTile* NewTile(const std::shared_ptr<Core::Models::CartItem>& line);
    void MakeSpareTile();
    // Hides the tile of a line that left the cart; it becomes the spare tile
    // (one made ahead goes instead).
    void DropTile(Controls::CartTile* tile);

    QStackedWidget* m_resultsStack;
    QLabel* m_cartCount;
    Controls::SearchResultModel* m_results;
    Controls::SearchResultDelegate* m_resultDelegate;
    // Made ahead for the next new line, a moment after a line is shown (never
    // between a scan and its paint), or a tile whose line left the cart.
    Controls::CartTile* m_spareTile = nullptr;
    QTimer* m_spareTimer;
    // Runs PrepareStep between events until nothing is left to prepare.
    QTimer* m_prepareTimer;
    enum class Preparing { Index, Fonts, Grid, Done };
    Preparing m_preparing = Preparing::Done;
    int m_fontPart = 0;
    bool m_tilesRehearsed = false;
    bool m_prepareAfterPaint = false;
    std::optional<QColor> m_errBrush;
    Core::Models::Subscription m_cartSubscription;
    bool m_capturing = false;
    // The code of the scanner burst that the Enter being handled ends; empty
    // for keys typed by hand.
    QString m_scanned;
    bool m_searchScanned = false;
    // Checkout, print question, completion or clear-cart question under way:
    // F12 then opens no second checkout.
    bool m_checkoutRunning = false;
};

}  // namespace ZOLT::Win10::Views
