#include "Views/MainPage.h"

#include "App.h"
#include "Views/Controls/AmountEntry.h"
#include "Views/Controls/CartList.h"
#include "Views/Controls/CartTile.h"
#include "Views/Controls/CheckOut.h"
#include "Views/Controls/ProductByWeightDialog.h"
#include "Views/Controls/SearchResultItem.h"
#include "Views/FlagScope.h"
#include "Views/MainPage.Search.h"
#include "models/Rounding.h"
#include "platform/FingerScroll.h"
#include "platform/InputPane.h"
#include "platform/ScannerInput.h"
#include "platform/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace ZOLT::Win10::Views {

using namespace Core::Models;
using Controls::AmountKind;
using Controls::AmountLimits;
using Controls::CartList;
using Controls::CartTile;
using Controls::CheckedQuantity;
using Controls::FormatMoney;
using Controls::LimitsOf;
using Controls::MoneyPattern;

namespace {

// Tiles of the result grid's rehearsal: more than a screen holds, so that
// the scroll bar shows.
constexpr size_t RehearsedTiles = 300;

// The look-ups keep their index across visits of the sale screen.
ProductSearch& Search()
{
    static ProductSearch search;
    return search;
}

// "{0} {1:$0.00} per {2} [{3:0.00} {4}]": the text of a weighed line.
QString WeighedLineText(const ZOLT_Product& product, const Decimal& weight)
{
    // The weight with exactly two decimals, halves to even.
    QString digits = weight.Round(2).toString();
    const bool negative = digits.startsWith(u'-');
    if (negative)
        digits.remove(0, 1);
    qsizetype point = digits.indexOf(u'.');
    if (point < 0) {
        digits += QStringLiteral(".00");
    } else {
        while (digits.size() - point - 1 < 2)
            digits += u'0';
    }
    const QLocale culture;
    digits.replace(u'.', culture.decimalPoint());
    if (negative && digits != culture.toString(0.0, 'f', 2))
        digits.prepend(culture.negativeSign());
    return QStringLiteral("%1 %2 per %3 [%4 %5]")
        .arg(product.Name(), FormatMoney(product.Price(), MoneyPattern::Tight), product.SoldByWeightUoM(), digits,
             product.SoldByWeightUoM());
}

// A button of the page: never pressed by Enter (a scanner ends every code with it).
QPushButton* PageButton(const QString& text, const QString& name, int height)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setMinimumHeight(height);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

bool IsTextEntry(const QObject* widget)
{
    return widget->inherits("QLineEdit") || widget->inherits("QTextEdit") || widget->inherits("QPlainTextEdit")
        || widget->inherits("QAbstractSpinBox");
}

const char* const kPageStyle =
    "QPushButton#btnCash { background: #1a7f37; color: white; border: none; border-radius: 8px;"
    "  font-size: 18pt; font-weight: bold; }"
    "QPushButton#btnCash:pressed { background: #146c2e; }"
    "QPushButton#BtnClearCart { background: #ffffff; color: #c62828; border: 2px solid #c62828;"
    "  border-radius: 8px; font-size: 14pt; }"
    "QPushButton#btnKeyboard, QPushButton#btnNewProduct { background: #ffffff; border: 1px solid #c8cdd3;"
    "  border-radius: 8px; font-size: 13pt; padding: 0 14px; }"
    "QLineEdit#txtSearch { font-size: 18pt; border: none; padding: 4px 10px; background: #ffffff; }"
    "QCheckBox#chkInclBarcode { font-size: 12pt; }"
    "QCheckBox#chkInclBarcode::indicator { width: 28px; height: 28px; }"
    "QFrame#cartPanel { background: #ffffff; border-left: 1px solid #d3d8de; }"
    "QLabel#cartHeading { font-size: 16pt; font-weight: bold; color: #1f2328; }"
    "QLabel#cartCount { font-size: 12pt; color: #6a737d; }"
    "QLabel#totalCaption { font-size: 16pt; color: #4a535c; }"
    "QLabel#CartTotal { font-size: 32pt; font-weight: bold; color: #1f2328; }"
    "QLabel#resultsHint { font-size: 15pt; color: #8a939c; }"
    "QLabel#lblNotice { font-size: 14pt; font-weight: bold; color: #c62828; }"
    "QListView#grdProducts { background: transparent; border: none; }"
    "QScrollArea#lstCart { background: transparent; border: none; }"
    // Flat scroll bars, dragged by finger (no arrows): drawn by a few fills,
    // where the platform's bar costs a third of a millisecond at each new line.
    "QScrollBar:vertical { background: #f1f3f5; width: 14px; margin: 0px; border: none; }"
    "QScrollBar::handle:vertical { background: #c3c9cf; min-height: 44px; border-radius: 7px; }"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: none; }"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }";

}  // namespace

MainPage::MainPage(QWidget* parent) : Page(parent), m_spareTimer(new QTimer(this)), m_prepareTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("MainPage"));
    BuildLayout();
    // The tile for the next new line is made a moment after a scan, once its
    // line is on screen: never between a scan and its paint.
    m_spareTimer->setSingleShot(true);
    m_spareTimer->setInterval(50);
    connect(m_spareTimer, &QTimer::timeout, this, &MainPage::MakeSpareTile);
    m_prepareTimer->setInterval(0);
    connect(m_prepareTimer, &QTimer::timeout, this, &MainPage::PrepareStep);

    // The cart list is the same object for the whole run: subscribe once.
    m_cartSubscription = App::Cart()->CollectionChanged.subscribe([this](const App::CartList::Change& change) {
        switch (change.action) {
        case CollectionChangeAction::Add:
            if (change.newItems.size() == 1 && change.newStartingIndex >= 0
                && change.newStartingIndex <= lstCart->Tiles().size()) {
                lstCart->Insert(change.newStartingIndex, MakeTile(change.newItems.first()));
                break;
            }
            SyncCartTiles();
            break;
        case CollectionChangeAction::Remove:
            if (change.oldStartingIndex >= 0 && change.oldStartingIndex < lstCart->Tiles().size()
                && lstCart->Tiles().at(change.oldStartingIndex)->DataContext() == change.oldItems.value(0)) {
                DropTile(lstCart->TakeAt(change.oldStartingIndex));
                break;
            }
            SyncCartTiles();
            break;
        default:
            SyncCartTiles();
            break;
        }
        Cart_CollectionChanged();
    });
    connect(this, &Page::Loaded, this, &MainPage::MainPage_Loaded);
    connect(this, &Page::Unloaded, this, &MainPage::MainPage_Unloaded);
    // A fast burst is a scan when it carries a code the till sells, whatever
    // its form; the look-up is the scan's own, so it outlives the page.
    Platform::ScannerInput::Instance().SetProductCodes(
        [](const QString& code) { return Search().FindByGtin(App::PosProducts(), code) != nullptr; });
    SyncCartTiles();
    Cart_CollectionChanged();
}

MainPage::~MainPage()
{
    MainPage_Unloaded();
    // The tiles outlive this part of the page: a box losing the focus as the
    // window goes must not reach a page that is half gone.
    for (CartTile* tile : findChildren<CartTile*>())
        tile->disconnect(this);
}

// ---------------------------------------------------------------- layout

void MainPage::BuildLayout()
{
    using Platform::Theme::TouchTarget;
    setStyleSheet(QString::fromLatin1(kPageStyle));

    contentGrid = new QWidget(this);
    contentGrid->setObjectName(QStringLiteral("contentGrid"));
    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(contentGrid);

    auto* grid = new QGridLayout(contentGrid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    // Left: the search bar over the result tiles.
    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(16, 14, 16, 10);
    leftLayout->setSpacing(12);

    // The search box takes the whole width; its helpers sit on the row below.
    errBorder = new QFrame;
    errBorder->setObjectName(QStringLiteral("errBorder"));
    auto* borderLayout = new QHBoxLayout(errBorder);
    borderLayout->setContentsMargins(3, 3, 3, 3);
    txtSearch = new QLineEdit;
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    txtSearch->setPlaceholderText(tr("Scan a barcode or type a name, then Enter"));
    txtSearch->setMinimumHeight(TouchTarget);
    borderLayout->addWidget(txtSearch);
    leftLayout->addWidget(errBorder);
    lblNotice = new QLabel;
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblNotice->setWordWrap(true);
    lblNotice->setMinimumWidth(1);
    lblNotice->hide();
    leftLayout->addWidget(lblNotice);

    auto* tools = new QHBoxLayout;
    tools->setSpacing(10);
    btnKeyboard = PageButton(tr("Keyboard"), QStringLiteral("btnKeyboard"), TouchTarget);
    tools->addWidget(btnKeyboard);
    btnNewProduct = PageButton(tr("New product"), QStringLiteral("btnNewProduct"), TouchTarget);
    tools->addWidget(btnNewProduct);
    tools->addStretch(1);
    leftLayout->addLayout(tools);
    chkInclBarcode = new QCheckBox(tr("Include inactive products"));
    chkInclBarcode->setObjectName(QStringLiteral("chkInclBarcode"));
    chkInclBarcode->setMinimumHeight(40);
    leftLayout->addWidget(chkInclBarcode);

    m_results = new Controls::SearchResultModel(this);
    m_resultDelegate = new Controls::SearchResultDelegate(this);
    grdProducts = new QListView;
    grdProducts->setObjectName(QStringLiteral("grdProducts"));
    grdProducts->setModel(m_results);
    grdProducts->setItemDelegate(m_resultDelegate);
    grdProducts->setViewMode(QListView::IconMode);
    grdProducts->setFlow(QListView::LeftToRight);
    grdProducts->setWrapping(true);
    grdProducts->setResizeMode(QListView::Adjust);
    grdProducts->setMovement(QListView::Static);
    grdProducts->setUniformItemSizes(true);
    // A broad search places its first tiles, paints them, and places the
    // rest in batches between events: only the screenful shown costs the
    // frame.
    grdProducts->setLayoutMode(QListView::Batched);
    grdProducts->setBatchSize(300);
    grdProducts->setSelectionMode(QAbstractItemView::NoSelection);
    grdProducts->setFocusPolicy(Qt::NoFocus);
    grdProducts->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    grdProducts->setSpacing(0);
    Platform::FollowFinger(grdProducts);
    grdProducts->installEventFilter(this);

    auto* hint = new QLabel(tr("Scan a product, or type part of its name and press Enter."));
    hint->setObjectName(QStringLiteral("resultsHint"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    m_resultsStack = new QStackedWidget;
    m_resultsStack->addWidget(hint);
    m_resultsStack->addWidget(grdProducts);
    leftLayout->addWidget(m_resultsStack, 1);

    // Right: the cart with its total and the two big buttons, always in view.
    auto* cartPanel = new QFrame;
    cartPanel->setObjectName(QStringLiteral("cartPanel"));
    cartPanel->setMinimumWidth(548);
    auto* cartLayout = new QVBoxLayout(cartPanel);
    cartLayout->setContentsMargins(14, 14, 14, 14);
    cartLayout->setSpacing(10);
    auto* heading = new QHBoxLayout;
    auto* cartHeading = new QLabel(tr("Cart"));
    cartHeading->setObjectName(QStringLiteral("cartHeading"));
    m_cartCount = new QLabel;
    m_cartCount->setObjectName(QStringLiteral("cartCount"));
    heading->addWidget(cartHeading);
    heading->addStretch(1);
    heading->addWidget(m_cartCount);
    cartLayout->addLayout(heading);

    lstCart = new CartList;
    lstCart->Sheet()->setStyleSheet(CartTile::StyleSheet());
    cartLayout->addWidget(lstCart, 1);

    auto* totalRow = new QHBoxLayout;
    auto* totalCaption = new QLabel(tr("Total"));
    totalCaption->setObjectName(QStringLiteral("totalCaption"));
    CartTotal = new QLabel;
    CartTotal->setObjectName(QStringLiteral("CartTotal"));
    CartTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totalRow->addWidget(totalCaption);
    totalRow->addStretch(1);
    totalRow->addWidget(CartTotal);
    cartLayout->addLayout(totalRow);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    BtnClearCart = PageButton(tr("Clear cart"), QStringLiteral("BtnClearCart"), TouchTarget + 16);
    btnCash = PageButton(tr("Checkout  (F12)"), QStringLiteral("btnCash"), TouchTarget + 16);
    actions->addWidget(BtnClearCart, 1);
    actions->addWidget(btnCash, 2);
    cartLayout->addLayout(actions);

    grid->addWidget(left, 0, 0);
    grid->addWidget(cartPanel, 0, 1);
    // The cart takes what its lines need at the largest amounts; the result
    // tiles fill the rest.
    grid->setColumnStretch(0, 4);
    grid->setColumnStretch(1, 3);

    connect(BtnClearCart, &QPushButton::clicked, this, &MainPage::ClearCart);
    connect(btnCash, &QPushButton::clicked, this, &MainPage::CheckOutComplete);
    connect(btnKeyboard, &QPushButton::clicked, this, &MainPage::GetKeyboard);
    connect(btnNewProduct, &QPushButton::clicked, this, &MainPage::AddNewProduct);
    connect(chkInclBarcode, &QCheckBox::toggled, this, [this](bool checked) {
        if (checked)
            ClearSearch();
    });
    connect(txtSearch, &QLineEdit::textChanged, this, &MainPage::ManualSearch);
    connect(m_resultDelegate, &Controls::SearchResultDelegate::addClicked, this, &MainPage::FlyoutAddtoCart);

    SetErrBorderBrush(std::nullopt);
    ShowResults(false);
}

void MainPage::SetErrBorderBrush(std::optional<QColor> brush)
{
    // A new sheet restyles the whole search bar: only when the colour changes.
    if (m_errBrush == brush && !errBorder->styleSheet().isEmpty())
        return;
    m_errBrush = brush;
    errBorder->setStyleSheet(
        QStringLiteral("#errBorder { border: 3px solid %1; border-radius: 8px; background: #ffffff; }")
            .arg(brush ? brush->name(QColor::HexArgb) : QStringLiteral("transparent")));
}

bool MainPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grdProducts && event->type() == QEvent::Resize)
        FitResultTiles();
    return Page::eventFilter(watched, event);
}

void MainPage::FitResultTiles()
{
    // As many tiles to a row as fit at their least width, sharing the whole
    // width; the scroll bar's room is kept whether it shows or not, so the
    // tiles do not jump when it comes and goes.
    const int width = grdProducts->width() - 2 * grdProducts->frameWidth()
        - grdProducts->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grdProducts) - 2;
    const int columns = qMax(1, width / Controls::SearchResultDelegate::TileWidth);
    const int tile = qMax(Controls::SearchResultDelegate::TileWidth, width / columns);
    if (tile == m_resultDelegate->TileWidthNow())
        return;
    m_resultDelegate->SetTileWidth(tile);
    grdProducts->doItemsLayout();
}

void MainPage::ShowResults(bool visible)
{
    m_resultsStack->setCurrentWidget(visible ? static_cast<QWidget*>(grdProducts) : m_resultsStack->widget(0));
}

void MainPage::FocusSearch()
{
    txtSearch->setFocus(Qt::OtherFocusReason);
}

void MainPage::PrepareSearch()
{
    m_preparing = Preparing::Index;
    if (!m_prepareAfterPaint)
        m_prepareTimer->start();
}

void MainPage::paintEvent(QPaintEvent* event)
{
    Page::paintEvent(event);
    // The page is on screen: what is left to prepare goes between events.
    if (m_prepareAfterPaint) {
        m_prepareAfterPaint = false;
        m_prepareTimer->start();
    }
}

void MainPage::PrepareStep()
{
    // About a millisecond each: the longest a key or scan waits for it.
    switch (m_preparing) {
    case Preparing::Index:
        if (Search().Prepare(App::PosProducts(), QDeadlineTimer(1, Qt::PreciseTimer)))
            m_preparing = m_tilesRehearsed ? Preparing::Grid : Preparing::Fonts;
        return;
    case Preparing::Fonts:
        if (!Controls::SearchResultDelegate::Rehearse(grdProducts->font(), Controls::SearchResultDelegate::TileWidth,
                                                      m_fontPart++)) {
            m_tilesRehearsed = true;
            m_preparing = Preparing::Grid;
        }
        return;
    case Preparing::Grid:
        RehearseResultGrid();
        m_preparing = Preparing::Done;
        return;
    case Preparing::Done:
        m_prepareTimer->stop();
        return;
    }
}

void MainPage::RehearseResultGrid()
{
    // The grid takes its size, style, tile width and scroll bar when first
    // shown with results, and lays its tiles out again as the scroll bar
    // comes: a first search would paint its tiles twice. Shown with a page of
    // results and hidden again before anything paints, it has all of that
    // before the first search shows it.
    const auto& products = App::PosProducts();
    if (!grdProducts->isHidden() || m_results->rowCount() > 0 || !products || products->isEmpty()
        || grdProducts->size() == m_resultsStack->contentsRect().size())
        return;
    std::vector<quint32> rows(RehearsedTiles);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = quint32(i % size_t(products->size()));
    m_results->setResults(Controls::ProductHits(products->items(), std::move(rows)), QString());
    ShowResults(true);
    m_results->clear();
    ShowResults(false);
}

// ---------------------------------------------------------------- life on screen

void MainPage::MainPage_Loaded()
{
    if (!m_capturing) {
        Platform::ScannerInput::Instance().SetCapture(
            this, [this](QWidget* target, QKeyEvent* key, const Platform::ScannerInput::KeyInfo& info) {
                return CaptureKey(target, key, info.ScanEnd, info.Scanned);
            });
        m_capturing = true;
    }
    FocusSearch();
    m_prepareAfterPaint = true;
    PrepareSearch();
    m_spareTimer->start();
}

void MainPage::MainPage_Unloaded()
{
    if (m_capturing) {
        Platform::ScannerInput::Instance().ClearCapture(this);
        m_capturing = false;
    }
    // Taken up again when the page is back; a look-up meanwhile builds what
    // it needs.
    m_prepareTimer->stop();
}

void MainPage::OnNavigatedTo(const Platform::NavigationEventArgs& e)
{
    ignoreKeyboard = false;
    Page::OnNavigatedTo(e);
    FocusSearch();
}

void MainPage::OnNavigatedFrom(const Platform::NavigationEventArgs& e)
{
    ignoreKeyboard = true;
    Page::OnNavigatedFrom(e);
}

// ---------------------------------------------------------------- window-level capture

bool MainPage::CaptureKey(QWidget* target, QKeyEvent* key, bool scanEnd, const QString& scanned)
{
    CoreWindow_KeyDown(key->key());

    // The characters of the key, as the window receives them.
    QString text = key->text();
    if (text.isEmpty()) {
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            text = QStringLiteral("\r");
            break;
        case Qt::Key_Tab:
            text = QStringLiteral("\t");
            break;
        case Qt::Key_Backspace:
            text = QStringLiteral("\b");
            break;
        default:
            return false;
        }
    }
    if (ignoreKeyboard)
        return false;

    // The boxes of the cart lines keep their own typing, Enter and Tab
    // included; only a scanner's burst that lands there is a scan, and it
    // comes back out of the box.
    if (IsTextEntry(target) && target != txtSearch) {
        const bool end = text == QLatin1String("\r") || text == QLatin1String("\n") || text == QLatin1String("\t");
        if (!(end && scanEnd))
            return false;
        Platform::ScannerInput::Instance().TakeBackBurst();
        m_scanned = scanned;
        CoreWindow_CharIntercept(13);
        key->accept();
        return true;
    }

    // A box with the focus still gets its typing (its own text-changed
    // handler follows it); the keys that end a scan never reach it.
    bool endsScan = false;
    for (QChar c : std::as_const(text)) {
        const ushort code = c.unicode();
        const bool end = code == 13 || code == 9 || code == 10;
        // Escape and the other control characters are no part of a code.
        if (code < 32 && !end && code != 8)
            continue;
        if (end)
            m_scanned = scanEnd ? scanned : QString();
        endsScan = endsScan || end;
        CoreWindow_CharIntercept(code);
    }
    if (!endsScan && IsTextEntry(target))
        return false;
    if (!endsScan && text.size() == 1 && text.at(0).unicode() < 32 && text.at(0).unicode() != 8)
        return false;  // Escape and the like: not the capture's
    key->accept();
    return true;
}

void MainPage::CoreWindow_KeyDown(int key)
{
    // Run after the key's delivery: the handlers wait for dialogs, and the
    // widget the key was meant for may be gone by then.
    if (key == Qt::Key_F12) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // A checkout, or any other dialog, already open: no second one.
                if (!m_checkoutRunning && QApplication::activeModalWidget() == nullptr)
                    CheckOutComplete();
            },
            Qt::QueuedConnection);
    } else if (key == Qt::Key_F8) {
        QMetaObject::invokeMethod(
            this, [this] { PrintOrder(nullptr); }, Qt::QueuedConnection);
    }
}

void MainPage::CoreWindow_CharIntercept(ushort code)
{
    if (ignoreKeyboard)
        return;
    switch (code) {
    case 13:
    case 9:
    case 10: {
        // A scanner's burst is the code, whatever was typed before it; but a
        // burst that a busy till saw in two parts finds its product through
        // everything captured.
        const bool scanned = !m_scanned.isEmpty();
        const auto& products = App::PosProducts();
        const bool useBurst =
            scanned && (Search().FindByGtin(products, m_scanned) || !Search().FindByGtin(products, searchTag));
        const QString captured = useBurst ? m_scanned : searchTag;
        m_scanned.clear();
        txtSearch->clear();
        m_searchScanned = scanned;
        SearchProduct(captured);
        m_searchScanned = false;
        searchTag.clear();
        break;
    }
    case 8:
    case 46:
        break;
    default:
        searchTag.append(QChar(code));
        break;
    }
}

// ---------------------------------------------------------------- search

void MainPage::SearchProduct(const QString& searchtext)
{
    if (searchtext.trimmed().isEmpty())
        return;
    const auto& products = App::PosProducts();
    if (const ProductPtr exact = Search().FindByGtin(products, searchtext)) {
        m_results->clear();
        ShowResults(false);
        SetErrBorderBrush(std::nullopt);
        ShowNotice({});
        AddToCart(exact, 1);
        return;
    }
    SetErrBorderBrush(QColor(255, 0, 0, 255));
    // A code that is no product's says so in words; the name search still runs.
    const bool barcode =
        m_searchScanned || std::all_of(searchtext.cbegin(), searchtext.cend(), [](QChar c) { return c.isDigit(); });

    // Only an explicit "unchecked" narrows the list to active products.
    const bool activeOnly = chkInclBarcode->checkState() == Qt::Unchecked;
    m_results->setResults(Search().FindByText(products, searchtext, activeOnly), searchtext);
    ShowResults(m_results->rowCount() > 0);
    grdProducts->scrollToTop();
    if (barcode)
        ShowNotice(tr("No product with barcode %1").arg(searchtext.trimmed()));
    else if (m_results->rowCount() == 0)
        ShowNotice(tr("No product matches \u201c%1\u201d").arg(searchtext.trimmed()));
    else
        ShowNotice({});
    searchTag.clear();
}

void MainPage::ShowNotice(const QString& text)
{
    lblNotice->setText(text);
    lblNotice->setVisible(!text.isEmpty());
}

void MainPage::ManualSearch()
{
    searchTag = txtSearch->text();
}

void MainPage::ClearSearch()
{
    ShowNotice({});
    txtSearch->clear();
    searchTag.clear();
    FocusSearch();
}

void MainPage::GetKeyboard()
{
    FocusSearch();
    Platform::InputPane::TryShow();
    txtSearch->clear();
    searchTag.clear();
}

void MainPage::FlyoutAddtoCart(int productId)
{
    ProductPtr product;
    for (const ProductPtr& p : *App::PosProducts()) {
        if (p && p->ProductId() == productId) {
            product = p;
            break;
        }
    }
    if (!product)
        return;
    searchTag.clear();
    SetErrBorderBrush(std::nullopt);
    ShowNotice({});
    m_results->clear();
    ShowResults(false);
    txtSearch->clear();
    AddToCart(product, 1);
}

// ---------------------------------------------------------------- cart

const QList<CartTile*>& MainPage::CartTiles() const
{
    return lstCart->Tiles();
}

QString MainPage::CartTotalText()
{
    double total = 0.0;
    for (const auto& line : *App::Cart())
        total += line->Total();
    return FormatMoney(Round2(total), MoneyPattern::Tight);
}

void MainPage::AddToCart(const ProductPtr& prd, int qty)
{
    Decimal weight;
    if (!prd->SoldByWeightUoM().isEmpty()) {
        {
            const FlagScope dialogOpen(ignoreKeyboard);
            searchTag.clear();
            Controls::ProductByWeightDialog dialog(window());
            dialog.SetProduct(prd->Name(), prd->SoldByWeightUoM());
            dialog.ShowAndWait();
            weight = dialog.Weight();
            searchTag.clear();
        }
        if (weight.isZero())
            return;
    }
    const bool weighed = weight > 0;
    const auto& cart = App::Cart();

    std::shared_ptr<CartItem> line;
    for (const auto& existing : *cart) {
        if (existing->ProductId() == prd->ProductId()) {
            line = existing;
            break;
        }
    }

    if (!line) {
        line = std::make_shared<CartItem>();
        line->SetPrdView(prd);
        line->SetName(prd->Name());
        line->SetProductId(prd->ProductId());
        line->SetPrice(prd->Price());
        line->SetQty(qty);
        line->SetTierPrices(prd->TierPrices());
        line->SetImage(QByteArray());
        line->SetIsTaxable(prd->IsTaxable());
        line->SetTaxRate(prd->IsTaxable() ? App::TaxRate() + 1.0 : 1.0);
        line->SetWeight(weight);
        if (weighed) {
            line->SetQty(1);
            line->SetTierPrices(nullptr);
            line->SetPrice(Round2(weight.toDouble() * prd->Price()));
            line->SetName(WeighedLineText(*prd, line->Weight()));
        }
        // New lines go on top; the total follows from the list's change.
        cart->insert(0, line);
        return;
    }

    // One line holds at most what a shop sells at once: no count or weight
    // runs past its bound (nor wraps round).
    const AmountLimits weightLimits = LimitsOf(AmountKind::Weight);
    if (weighed && (line->Weight() + weight).toDouble() > weightLimits.Maximum) {
        ShowNotice(tr("%1: at most %2 %3 in one line.")
                       .arg(prd->Name(), QLocale().toString(weightLimits.Maximum), prd->SoldByWeightUoM()));
        return;
    }
    int newQty = 1;
    if (!weighed) {
        QString message;
        const std::optional<int> checked = CheckedQuantity(qint64(line->Qty()) + qty, &message);
        if (!checked) {
            ShowNotice(prd->Name() + QStringLiteral(": ") + message);
            return;
        }
        newQty = *checked;
    }
    line->SetQty(newQty);
    line->SetWeight(line->Weight() + weight);
    if (weighed) {
        // A new weighing of the same product reprices the whole line.
        line->SetTierPrices(nullptr);
        line->SetPrice(Round2(line->Weight().toDouble() * prd->Price()));
        line->SetName(WeighedLineText(*prd, line->Weight()));
    }
    CartTotal->setText(CartTotalText());
    txtSearch->clear();
    FocusSearch();
    for (CartTile* tile : lstCart->Tiles()) {
        if (tile->DataContext() == line) {
            lstCart->ensureWidgetVisible(tile);
            break;
        }
    }
}

void MainPage::Cart_CollectionChanged()
{
    CartTotal->setText(CartTotalText());
    const qsizetype lines = App::Cart()->size();
    m_cartCount->setText(lines == 1 ? tr("1 line") : tr("%1 lines").arg(lines));
}

CartTile* MainPage::MakeTile(const std::shared_ptr<CartItem>& line)
{
    CartTile* tile = m_spareTile;
    m_spareTile = nullptr;
    if (tile)
        tile->SetDataContext(line);
    else
        tile = NewTile(line);
    // The next new line finds its tile made.
    m_spareTimer->start();
    return tile;
}

void MainPage::MakeSpareTile()
{
    if (m_spareTile)
        return;
    // Made and styled where the tiles live, but hidden and outside the list
    // until a line takes it.
    m_spareTile = NewTile(nullptr);
    m_spareTile->setParent(lstCart->Sheet());
    m_spareTile->hide();
    m_spareTile->ensurePolished();
}

CartTile* MainPage::NewTile(const std::shared_ptr<CartItem>& line)
{
    auto* tile = new CartTile(line);
    connect(tile, &CartTile::Deleted, this, &MainPage::HandleCartRemove);
    connect(tile, &CartTile::Changed, this, &MainPage::HandleChanged);
    // An edit saved from the line's product editor can change its price: the
    // total follows at once rather than at the next change of the cart.
    connect(tile, &CartTile::Saved, this, [this] {
        CartTotal->setText(CartTotalText());
        PrepareSearch();
    });
    return tile;
}

void MainPage::DropTile(CartTile* tile)
{
    // The focus would wander to the next tile's box: it goes back to the search box.
    if (tile->isAncestorOf(QApplication::focusWidget()))
        FocusSearch();
    tile->hide();
    // The tile may be the sender of the click that removed its line: it
    // keeps no line, and what its handlers do after this finds none.
    tile->SetDataContext(nullptr);
    // It stays as the next line's tile, whether or not one was made ahead
    // meanwhile: which tile a line gets never hangs on when the timer ran, and
    // the tile whose handler may still be running is not the one that goes.
    if (m_spareTile)
        m_spareTile->deleteLater();
    m_spareTile = tile;
}

void MainPage::SyncCartTiles()
{
    const auto& cart = *App::Cart();
    QList<CartTile*> tiles;
    tiles.reserve(cart.size());
    QList<CartTile*> spare = lstCart->Tiles();
    for (const auto& line : cart) {
        CartTile* tile = nullptr;
        for (qsizetype i = 0; i < spare.size(); ++i) {
            if (spare.at(i)->DataContext() == line) {
                tile = spare.takeAt(i);
                break;
            }
        }
        tiles.append(tile ? tile : MakeTile(line));
    }
    lstCart->SetTiles(tiles);
    for (CartTile* tile : std::as_const(spare))
        DropTile(tile);
}

void MainPage::HandleChanged(CartTile*)
{
    searchTag.clear();
    CartTotal->setText(CartTotalText());
    FocusSearch();
}

void MainPage::HandleCartRemove(CartTile* sender, const Helpers::DeletedEventArgs* e)
{
    const std::shared_ptr<CartItem> line = sender->DataContext();
    App::Cart()->remove(line);
    if (line && e && e->Removed) {
        const auto& products = App::PosProducts();
        for (qsizetype i = 0; i < products->size(); ++i) {
            if (products->at(i) && products->at(i)->ProductId() == line->ProductId()) {
                products->removeAt(i);
                break;
            }
        }
    }
    txtSearch->clear();
    FocusSearch();
    PrepareSearch();
}

}  // namespace ZOLT::Win10::Views
