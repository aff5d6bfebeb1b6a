/*
 * Builds the half of a catalogue screen that lists products and wires its widgets to the handlers.
 * The constructor builds the product pane, and each screen's own layout code places it through
 * BuildColumns. Submitting a search and toggling the switch both rebuild the grid through the
 * screen's BuildShownList, by way of RefreshShown. After the editor closes, a delete or a reset is
 * carried into the screen's product cache (EntryProducts) and the counts; a product dropped on
 * another entry reaches the same cache through ProductMoved. Each count change rewrites the entry
 * list file through KeepCountsInFile, and leaving the screen writes the product cache to its file.
 */
#include "Views/CataloguePage.h"

#include "Views/Controls/ProductDialog.h"
#include "Views/Controls/ProductGrid.h"
#include "Views/Controls/SuggestBox.h"
#include "platform/Messages.h"
#include "platform/Theme.h"

#include "conversion/Json.h"
#include "models/Rounding.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace ZOLT::Win10::Views {

using Controls::ProductDialog;
using Controls::ProductGrid;
using Controls::SuggestBox;
using Core::Helpers::Json;
using Core::Models::Round2;

CataloguePage::CataloguePage(QWidget* parent) : Page(parent)
{
    // The pane has to exist before a derived screen's BuildColumns adds m_productPane to the row.
    // Building it in the base constructor makes sure it does, because that runs before any derived
    // constructor body.
    m_productPane = BuildProductPane();
}

CataloguePage::~CataloguePage() = default;

QVBoxLayout* CataloguePage::BuildColumns(const QString& title)
{
    // Passing this installs the row as the page's own layout, so each screen calls BuildColumns
    // once.
    auto* page = new QHBoxLayout(this);
    page->setContentsMargins(20, 16, 20, 16);
    page->setSpacing(20);

    auto* leftPane = new QWidget;
    leftPane->setFixedWidth(360);
    auto* left = new QVBoxLayout(leftPane);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(10);
    auto* heading = new QLabel(title);
    QFont titleFont = heading->font();
    titleFont.setPointSize(Platform::Theme::TitlePointSize);
    titleFont.setBold(true);
    heading->setFont(titleFont);
    left->addWidget(heading);

    page->addWidget(leftPane);
    // Stretch 1 gives the product pane all the width left after the entry column's fixed 360.
    page->addWidget(m_productPane, 1);
    return left;
}

QPushButton* CataloguePage::PageButton(const QString& text, const QString& name)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setMinimumHeight(Platform::Theme::CompactTarget);
    button->setAutoDefault(false);
    return button;
}

QPushButton* CataloguePage::DeleteButton(const QString& text, const QString& name)
{
    QPushButton* button = PageButton(text, name);
    button->hide();
    QSizePolicy keepRoom = button->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    button->setSizePolicy(keepRoom);
    return button;
}

QWidget* CataloguePage::BuildProductPane()
{
    auto* pane = new QWidget;
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    InfoBar = new QFrame;
    InfoBar->setObjectName(QStringLiteral("InfoBar"));
    InfoBar->setStyleSheet(
        QStringLiteral("QFrame#InfoBar { background: #e8f1fc; border: 1px solid #9cc3ee; border-radius: 6px; }"));
    auto* bar = new QHBoxLayout(InfoBar);
    bar->setContentsMargins(14, 6, 6, 6);
    InfoMsg = new QLabel;
    InfoMsg->setObjectName(QStringLiteral("InfoMsg"));
    // Plain text shows a failure message literally, even when it holds characters that rich text
    // would read as markup.
    InfoMsg->setTextFormat(Qt::PlainText);
    InfoMsg->setWordWrap(true);
    bar->addWidget(InfoMsg, 1);
    btnCloseInfo = new QPushButton(tr("Close"));
    btnCloseInfo->setObjectName(QStringLiteral("btnCloseInfo"));
    btnCloseInfo->setAutoDefault(false);
    btnCloseInfo->setMinimumHeight(Platform::Theme::CompactTarget);
    bar->addWidget(btnCloseInfo);
    // The bar starts hidden. Only ShowMessage shows it, and only the Close button hides it again.
    InfoBar->hide();
    column->addWidget(InfoBar);

    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(12);
    txtSearch = new SuggestBox;
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    txtSearch->setPlaceholderText(tr("Search by name or GTIN"));
    txtSearch->setMinimumHeight(Platform::Theme::TouchTarget - 8);
    searchRow->addWidget(txtSearch, 1);
    tgActiveOnly = new QCheckBox(tr("Active only"));
    tgActiveOnly->setObjectName(QStringLiteral("tgActiveOnly"));
    tgActiveOnly->setMinimumHeight(Platform::Theme::CompactTarget);
    searchRow->addWidget(tgActiveOnly);
    column->addLayout(searchRow);

    lstProducts = new ProductGrid;
    lstProducts->setObjectName(QStringLiteral("lstProducts"));
    lstProducts->setStyleSheet(QStringLiteral("QListView#lstProducts { background: transparent; border: none; }"));
    column->addWidget(lstProducts, 1);

    connect(btnCloseInfo, &QPushButton::clicked, this, &CataloguePage::CloseInfoBar);
    connect(txtSearch, &SuggestBox::TextChanged, this, &CataloguePage::FilterAutoSuggest);
    // QuerySubmitted and toggled carry arguments that the handlers do not take, so these lambdas
    // drop them.
    connect(txtSearch, &SuggestBox::QuerySubmitted, this, [this] { txtSearchSubmit(); });
    connect(tgActiveOnly, &QCheckBox::toggled, this, [this] { TgActive(); });
    connect(lstProducts, &ProductGrid::ItemClick, this, &CataloguePage::PrdItemClicked);
    // The grid calls these callables itself. The first fills the drag's mime data with the product
    // id, and the second lets the screen react once the drag ends.
    lstProducts->DragItemsStarting = [this](const QList<ProductPtr>& items, QMimeData& data) {
        DragPrdStart(items, data);
    };
    lstProducts->DragItemsCompleted = [this] { OnDragCompleted(); };
    return pane;
}

CataloguePage::ProductListPtr CataloguePage::ShownProducts() const
{
    return lstProducts->ItemsSource();
}

void CataloguePage::ShowProducts(ProductListPtr list)
{
    lstProducts->SetItemsSource(std::move(list));
    // A new list starts at its top instead of keeping the previous list's scroll position.
    lstProducts->scrollToTop();
}

void CataloguePage::ShowMessage(const QString& text)
{
    InfoMsg->setText(text);
    InfoBar->show();
}

void CataloguePage::CloseInfoBar()
{
    InfoBar->hide();
}

void CataloguePage::RefreshShown()
{
    try {
        // BuildShownList may fetch from the back end and throw, which is why the whole rebuild
        // sits inside the try.
        ShowProducts(BuildShownList());
    } catch (const std::exception& e) {
        // Offline, or the back end is down: no products rather than those
        // of the entry shown before.
        ShowProducts(std::make_shared<ProductList>());
        ShowMessage(Platform::MessageOf(e));
    }
}

void CataloguePage::txtSearchSubmit()
{
    RefreshShown();
}

void CataloguePage::TgActive()
{
    RefreshShown();
}

void CataloguePage::FilterAutoSuggest(const QString& text, bool userInput)
{
    // Suggestions follow from the third typed character on.
    if (userInput && text.size() > 2) {
        // Before any entry is shown there is no list and so no suggestions. The early return also
        // skips the empty-text check, but the text here has at least three characters, so that
        // check could not fire. For example, typing "ab" offers nothing, while "abc" offers every
        // name containing abc in any case.
        const ProductListPtr shown = ShownProducts();
        if (!shown)
            return;
        txtSearch->SetSuggestions(CatalogueCache::Suggestions(shown, text));
        txtSearch->ShowSuggestions();
    }
    // Runs whether the box was emptied by typing or by code, so the screen can restore its
    // unfiltered list.
    if (text.isEmpty())
        SearchCleared();
}

void CataloguePage::SuggestAllAndFocus()
{
    txtSearch->SetSuggestions(CatalogueCache::Names(ShownProducts()));
    txtSearch->setFocus(Qt::OtherFocusReason);
}

void CataloguePage::DragPrdStart(const QList<ProductPtr>& items, QMimeData& data)
{
    // Only the first dragged product's id travels. OnDragStarting runs even when no text was set.
    if (!items.isEmpty() && items.first())
        data.setText(CatalogueCache::DragText(*items.first()));
    OnDragStarting();
}

CataloguePage::ProductPtr CataloguePage::DroppedProduct(const QDropEvent* e) const
{
    // Drops without text give null. Text that parses is looked up only in the shown list, so the
    // id of a product that is not shown also gives null.
    if (!e->mimeData() || !e->mimeData()->hasText())
        return nullptr;
    const std::optional<int> id = CatalogueCache::DroppedProductId(e->mimeData()->text());
    return id ? CatalogueCache::FindProduct(ShownProducts(), *id) : nullptr;
}

void CataloguePage::PrdItemClicked(const ProductPtr& product)
{
    if (!product)
        return;
    // A serialised copy is taken before the editor can change the product in place; a reset
    // rebuilds the product from it.
    const QString backup = Json::Stringify(product);
    // r is the tax rate as a fraction. With TaxRate 13 the multiplier is 1.13 and r is 0.13, so a
    // taxable price of 10.00 gives PriceTax Round2(1.3 + 10) = 11.30.
    const double r = CatalogueCache::TaxMultiplier() - 1.0;

    ProductDialog editor(window());
    editor.SetDataContext(product);
    editor.IsSaved = false;
    editor.IsReset = false;
    editor.PriceTax = product->IsTaxable() ? Round2(product->Price() * r + product->Price()) : product->Price();
    // The page may be destroyed while ShowAndWait waits; the QPointer is then null, and the return
    // below keeps the code from touching a dead page.
    QPointer<CataloguePage> self(this);
    editor.ShowAndWait();
    if (!self)
        return;

    const ProductListPtr shown = ShownProducts();
    // A product saved as inactive while active-only is on no longer matches the filter. It leaves
    // the shown list, though not the product cache.
    if (editor.IsSaved && !product->Active() && tgActiveOnly->isChecked() && shown)
        shown->remove(product);
    if (editor.IsDeleted) {
        if (shown)
            shown->remove(product);
        ProductDeleted(product);
    }
    if (editor.IsReset && shown) {
        // The product is found by pointer identity. The rebuilt object takes the same position, so
        // the grid keeps its order, and ProductReset then mirrors the change in the cache.
        const qsizetype i = shown->indexOf(product);
        if (i >= 0) {
            shown->removeAt(i);
            const ProductPtr rebuilt = Json::ToObject<ProductPtr>(backup);
            shown->insert(i, rebuilt);
            ProductReset(rebuilt, i);
        }
    }
    // Every row is redrawn, because the editor may have changed the product's fields in place in
    // any of these cases.
    lstProducts->Model()->RefreshAll();
}

void CataloguePage::ProductDeleted(const ProductPtr& product)
{
    // Without a selected entry there is no cached list or count to adjust.
    const std::optional<int> selected = SelectedEntryId();
    if (!selected)
        return;
    // The result is ignored: the counts must drop even when the cache never held this product.
    CatalogueCache::RemoveFromCache(EntryProducts(), *selected, product->ProductId());
    CountSelected(*product, -1);
    KeepCountsInFile();
}

void CataloguePage::ProductReset(const ProductPtr& rebuilt, qsizetype index)
{
    const std::optional<int> selected = SelectedEntryId();
    if (!selected)
        return;
    const ProductListPtr list = EntryProducts().value(*selected);
    if (!list)
        return;
    // Matches are counted by id, not by pointer, because the cached list may hold a different
    // object for the same product. Two matches, or none, leave the cache untouched.
    qsizetype matches = 0;
    for (const ProductPtr& p : *list)
        matches += p && p->ProductId() == rebuilt->ProductId();
    if (matches != 1)
        return;
    // Given a single match, this removes exactly that product. The insert then clamps the grid's
    // index to the cached list's size: index 7 into a list of 3 goes to position 3, the end.
    CatalogueCache::RemoveFromCache(EntryProducts(), *selected, rebuilt->ProductId());
    list->insert(qBound(qsizetype(0), index, list->size()), rebuilt);
}

void CataloguePage::ProductMoved(const ProductPtr& product, int targetId, bool leaveSelectedCache)
{
    // The steps run in order: the target's cache, then the selected entry's cache, then the grid,
    // then the file write, which ends in CountsChanged so the entry list redraws its counts.
    CatalogueCache::AppendToCache(EntryProducts(), targetId, product);
    // With leaveSelectedCache false, the product stays in the selected entry's cached list.
    if (const std::optional<int> selected = SelectedEntryId(); selected && leaveSelectedCache) {
        if (const ProductListPtr from = EntryProducts().value(*selected))
            from->remove(product);
    }
    if (const ProductListPtr shown = ShownProducts())
        shown->remove(product);
    KeepCountsInFile();
}

void CataloguePage::KeepCountsInFile()
{
    try {
        // A failed write is only shown. CountsChanged still runs, because the counts in memory
        // have already changed.
        WriteEntryList();
    } catch (const std::exception& e) {
        ShowMessage(Platform::MessageOf(e));
    }
    CountsChanged();
}

void CataloguePage::ShowFailure(const QString& what, const std::exception& e)
{
    ShowMessage(QStringLiteral("%1: %2").arg(what, Platform::MessageOf(e)));
}

void CataloguePage::OnNavigatedFrom(const Platform::NavigationEventArgs& e)
{
    try {
        // WriteProductCache leaves the file alone when the cache is empty.
        CatalogueCache::WriteProductCache(ProductCacheFile(), EntryProducts());
    } catch (const std::exception& error) {
        // The old file stays whole; the next visit fetches what it lacks.
        qWarning("%s could not be written: %s", qPrintable(ProductCacheFile()), error.what());
    }
    // The base handler runs whether or not the write succeeded.
    Page::OnNavigatedFrom(e);
}

}  // namespace ZOLT::Win10::Views
