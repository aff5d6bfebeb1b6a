#pragma once
// The half that the manufacturers and categories screens share: the
// information bar, the search box with its suggestions, the active-only
// switch and the product grid of the selected entry, the drag data of a
// product and the product editor with what follows it. Each screen supplies
// the entry list beside it, how the grid's base list is found, and what a
// deleted or reset product changes in its product cache.

#include "Views/CatalogueCache.h"
#include "platform/Page.h"

#include <QList>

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
    // The editor deleted product, which has already left the shown list.
    virtual void ProductDeleted(const ProductPtr& product) = 0;
    // The editor was reset: rebuilt, made from the copy taken before the
    // editor opened, has replaced the edited product at index of the shown list.
    virtual void ProductReset(const ProductPtr& rebuilt, qsizetype index) = 0;

private:
    QWidget* BuildProductPane();

    QWidget* m_productPane;
};

}  // namespace ZOLT::Win10::Views
