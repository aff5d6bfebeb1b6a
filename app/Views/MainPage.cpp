// The sale screen's frame: its layout and style, its life on screen and
// in the navigation. The cart's lines (MainPage.Cart.cpp), the keys and
// scans (MainPage.Keys.cpp), the search with its result tiles
// (MainPage.Results.cpp) and the end of a sale (MainPage.Order.cpp) are
// the page's other parts.

#include "Views/MainPage.h"

#include "App.h"
#include "Views/Controls/CartList.h"
#include "Views/Controls/CartTile.h"
#include "Views/Controls/SearchResultItem.h"
#include "Views/MainPage.Search.h"
#include "platform/FingerScroll.h"
#include "platform/ScannerInput.h"
#include "platform/Theme.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace ZOLT::Win10::Views {

using namespace Core::Models;
using Controls::CartList;
using Controls::CartTile;

namespace {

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

}  // namespace ZOLT::Win10::Views
