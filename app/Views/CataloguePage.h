#pragma once
// The half that the manufacturers and categories screens share: the
// information bar, the search box with its suggestions, the active-only
// switch and the product grid of the selected entry, the drag data of a
// product, the product editor with what a deleted or reset product changes
// in the product cache and the counts, a product moved to another entry, and
// the product cache written when the screen is left. Each screen supplies
// the entry list beside it, how the grid's base list is found, its product
// cache, the selected entry and that entry's counts.

#include "Views/CatalogueCache.h"
#include "platform/Page.h"

#include <QList>

#include <exception>
#include <optional>

class QCheckBox;
class QFrame;
class QLabel;
class QDropEvent;
class QMimeData;
class QPushButton;
class QVBoxLayout;

namespace ZOLT::Win10::Views {

namespace Controls {
class ProductGrid;
class SuggestBox;
}  // namespace Controls

class CataloguePage : public Platform::Page
{
    Q_OBJECT
public:
    using Product = CatalogueCache::Product;
    using ProductPtr = CatalogueCache::ProductPtr;
    using ProductList = CatalogueCache::ProductList;
    using ProductListPtr = CatalogueCache::ProductListPtr;
    using ProductCache = CatalogueCache::ProductCache;

    ~CataloguePage() override;

    // ---- Controls ----
    QFrame* InfoBar;  // the information bar, collapsed until a message
    QLabel* InfoMsg;
    QPushButton* btnCloseInfo;
    Controls::SuggestBox* txtSearch;
    QCheckBox* tgActiveOnly;  // on: active products only
    Controls::ProductGrid* lstProducts;

    // The list the grid shows; null before an entry was selected.
    ProductListPtr ShownProducts() const;

    // The message in the information bar, which becomes visible.
    void ShowMessage(const QString& text);

    // ---- Handlers ----
    void CloseInfoBar();
    void txtSearchSubmit();
    void TgActive();
    void FilterAutoSuggest(const QString& text, bool userInput);
    void DragPrdStart(const QList<ProductPtr>& items, QMimeData& data);
    // Opens the product in the editor and brings the lists in line with
    // what the editor reports after it closes.
    void PrdItemClicked(const ProductPtr& product);

protected:
    explicit CataloguePage(QWidget* parent = nullptr);

    // The screen's two columns: on the left, under the title, the entry list
    // column that the screen fills (returned); on the right the info bar,
    // search row and grid.
    QVBoxLayout* BuildColumns(const QString& title);
    // A button of the entry column, large enough for a finger.
    static QPushButton* PageButton(const QString& text, const QString& name);
    // The entry column's delete button, hidden until the selected entry may
    // go. Its room is kept while it is hidden: its coming does not shrink the
    // list under the finger or move the rows below it.
    static QPushButton* DeleteButton(const QString& text, const QString& name);

    void ShowProducts(ProductListPtr list);
    // The grid shows BuildShownList(); a failure to fetch shows its message
    // in the information bar and an empty grid.
    void RefreshShown();
    // The product of the shown list whose id a drop carries; null for any
    // other drop (text from another program, say).
    ProductPtr DroppedProduct(const QDropEvent* e) const;
    // After an entry was selected: every product name as a suggestion, and
    // the focus in the search box.
    void SuggestAllAndFocus();

    // The grid's list for the selected entry, search and switch applied.
    virtual ProductListPtr BuildShownList() = 0;
    // The search text was emptied.
    virtual void SearchCleared() = 0;
    // Runs when the drag data is filled.
    virtual void OnDragStarting() {}
    // Runs when a product drag has ended, wherever it was let go.
    virtual void OnDragCompleted() {}
    // The screen's product cache: entry id → that entry's products.
    virtual ProductCache& EntryProducts() = 0;
    // Where the product cache is kept between visits.
    virtual QString ProductCacheFile() const = 0;
    // The selected entry's id; none while no entry is selected.
    virtual std::optional<int> SelectedEntryId() const = 0;
    // Adds delta to the selected entry's product count, and to its active
    // count when product is active.
    virtual void CountSelected(const Product& product, int delta) = 0;
    // Writes the entry list to its file; failures are thrown.
    virtual void WriteEntryList() = 0;
    // Runs after the entries' counts changed.
    virtual void CountsChanged() {}

    // The product cache goes to its file when the screen is left.
    void OnNavigatedFrom(const Platform::NavigationEventArgs& e) override;

    // A failure in the bar: the screen's words, then the failure's own.
    void ShowFailure(const QString& what, const std::exception& e);
    // Writes the entry list file after counts changed (the next visit reads
    // the list from it, and the delete button trusts its counts); a failure
    // is shown.
    void KeepCountsInFile();
    // The back end took product for the entry targetId, which is not the
    // selected one (the counts have moved): it joins that entry's cached
    // list, leaves the grid and, with leaveSelectedCache, the selected
    // entry's cached list; the list file keeps the counts.
    void ProductMoved(const ProductPtr& product, int targetId, bool leaveSelectedCache);

private:
    QWidget* BuildProductPane();
    // The editor deleted product, which has already left the shown list: it
    // leaves the selected entry's cached list and counts.
    void ProductDeleted(const ProductPtr& product);
    // The editor was reset: rebuilt, made from the copy taken before the
    // editor opened, has replaced the edited product at index of the shown
    // list; it replaces the product in the selected entry's cached list when
    // that holds exactly one product of its id (the cached list's order need
    // not be the grid's, and an index there means nothing for two or none).
    void ProductReset(const ProductPtr& rebuilt, qsizetype index);

    QWidget* m_productPane;
};

}  // namespace ZOLT::Win10::Views
