#pragma once
// The categories screen of the back office: the category tree built from
// the parent ids, a category added beside or below the invoked one, deleted
// when it has neither products nor sub-categories. Invoking a category
// fetches its products; a product dragged onto another node moves to that
// category, a click opens it in the product editor.
//
// The category with id -1 is the back end's own: it is the last root node,
// without children. The list is cached in "categories.json" and products
// per category in "ctgdict.json" (see CatalogueCache).

#include "Views/CataloguePage.h"

#include "models/ObservableList.h"
#include "models/ZOLT_Category.h"

#include <QSet>

#include <memory>

class QDragMoveEvent;
class QDropEvent;
class QLineEdit;
class QTreeWidgetItem;

namespace ZOLT::Win10::Views {

namespace Controls {
class CategoryTree;
}  // namespace Controls

class CategoriesPage : public CataloguePage
{
    Q_OBJECT
public:
    using Category = Core::Models::ZOLT_Category;
    using CategoryPtr = std::shared_ptr<Category>;
    using CategoryList = Core::Models::ObservableList<Category>;

    Q_INVOKABLE explicit CategoriesPage(QWidget* parent = nullptr);
    ~CategoriesPage() override;

    // ---- State ----
    std::shared_ptr<CategoryList> allCategs;  // in the order of the back end or the file
    ProductCache dctCtg;  // category id → its products, from "ctgdict.json"
    CategoryPtr selectedCtg;  // the category invoked last; null until then
    QTreeWidgetItem* selectedNode = nullptr;  // its node

    // ---- Controls ----
    Controls::CategoryTree* tVCateg;
    QLineEdit* txtNewCategory;
    QPushButton* btnAddNew;
    QPushButton* btnAddSub;
    QPushButton* BtnDelCtg;

    void GetChildren(QTreeWidgetItem* parentNode, int parentId);
    void RefreshCtgCache();
    ProductListPtr GetCtgProducts();

    // ---- Handlers ----
    void tvSelect(QTreeWidgetItem* node);
    void AddNew_Click();
    void AddNewSub_Click();
    void DeleteCtg_Click();
    void CtgDragOver(QTreeWidgetItem* node, QDragMoveEvent* e);
    void CtgDropProduct(QTreeWidgetItem* node, QDropEvent* e);
    void YesButton_Click() {}
    void NoButton_Click() {}

protected:
    void OnNavigatedTo(const Platform::NavigationEventArgs& e) override;

    ProductListPtr BuildShownList() override { return GetCtgProducts(); }
    void SearchCleared() override { RefreshShown(); }
    ProductCache& EntryProducts() override { return dctCtg; }
    QString ProductCacheFile() const override { return CatalogueFiles::CategoryProducts; }
    std::optional<int> SelectedEntryId() const override;
    void CountSelected(const Product& product, int delta) override;
    void WriteEntryList() override { RefreshCtgCache(); }
    void CountsChanged() override;

private:
    void BuildLayout();
    CategoryPtr FindCategory(int id) const;
    // A new category named by txtNewCategory under parent, in the list and the cache file.
    CategoryPtr AddCategory(int parent);

    // Categories put into the tree while it is built: parent ids that loop
    // end there.
    QSet<const Category*> m_shown;
    // Nodes taken out of the tree by a delete.
    std::vector<std::unique_ptr<QTreeWidgetItem>> m_removedNodes;
};

}  // namespace ZOLT::Win10::Views
