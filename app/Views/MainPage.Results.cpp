// The sale screen's search and its result tiles: a code or text looked up,
// the grid of products found fitted to its width, and the look-ups' index
// (with a rehearsal of the first result tiles) prepared between events.

#include "Views/MainPage.h"

#include "App.h"
#include "Views/Controls/SearchResultItem.h"
#include "Views/MainPage.Search.h"
#include "platform/InputPane.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace ZOLT::Win10::Views {

using namespace Core::Models;

namespace {

// Tiles of the result grid's rehearsal: more than a screen holds, so that
// the scroll bar shows.
constexpr size_t RehearsedTiles = 300;

}  // namespace

ProductSearch& MainPage::Search()
{
    static ProductSearch search;
    return search;
}

void MainPage::TakeSearch(ProductSearch&& search)
{
    Search() = std::move(search);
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

// ---------------------------------------------------------------- result tiles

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

}  // namespace ZOLT::Win10::Views
