/*
 * Runs the categories screen. It builds a tree from a flat category list, which is loaded from its
 * cache file or from the back end each time the screen is shown. allCategs is that flat list: the
 * tree, FindCategory and categories.json all work from it. dctCtg is the product cache keyed by
 * category id. Invoking a node sets selectedNode and selectedCtg, fetches that category's products
 * and offers deletion only for an empty leaf. The add buttons and the delete button call the back
 * end first and only then change allCategs, the file and the tree; dropping a grid product on a
 * node reassigns it on the back end before counts and caches move.
 */
#include "Views/CategoriesPage.h"

#include "Views/Controls/CategoryTree.h"
#include "Views/Controls/ProductGrid.h"
#include "Views/Controls/SuggestBox.h"
#include "platform/Messages.h"
#include "platform/Theme.h"

#include "models/Errors.h"
#include "services/APIService.h"

#include <QCheckBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include <vector>

namespace ZOLT::Win10::Views {

using Controls::CategoryTree;
using Core::Services::APIService;

// allCategs starts as an empty list, so FindCategory and the tree code always have a list to walk,
// even before OnNavigatedTo loads one.
CategoriesPage::CategoriesPage(QWidget* parent) : CataloguePage(parent), allCategs(std::make_shared<CategoryList>())
{
    BuildLayout();
}

CategoriesPage::~CategoriesPage() = default;

void CategoriesPage::BuildLayout()
{
    QVBoxLayout* left = BuildColumns(tr("Categories"));

    tVCateg = new CategoryTree;
    tVCateg->setObjectName(QStringLiteral("tVCateg"));
    left->addWidget(tVCateg, 1);

    txtNewCategory = new QLineEdit;
    txtNewCategory->setObjectName(QStringLiteral("txtNewCategory"));
    txtNewCategory->setPlaceholderText(tr("New category"));
    txtNewCategory->setMinimumHeight(Platform::Theme::CompactTarget);
    left->addWidget(txtNewCategory);
    auto* addRow = new QHBoxLayout;
    btnAddNew = PageButton(tr("Add"), QStringLiteral("btnAddNew"));
    btnAddSub = PageButton(tr("Add sub-category"), QStringLiteral("btnAddSub"));
    addRow->addWidget(btnAddNew, 1);
    addRow->addWidget(btnAddSub, 1);
    left->addLayout(addRow);
    BtnDelCtg = DeleteButton(tr("Delete category"), QStringLiteral("BtnDelCtg"));
    left->addWidget(BtnDelCtg);

    connect(tVCateg, &CategoryTree::ItemInvoked, this, &CategoriesPage::tvSelect);
    connect(tVCateg, &CategoryTree::NodeDragOver, this, &CategoriesPage::CtgDragOver);
    connect(tVCateg, &CategoryTree::NodeDrop, this, &CategoriesPage::CtgDropProduct);
    connect(btnAddNew, &QPushButton::clicked, this, &CategoriesPage::AddNew_Click);
    connect(btnAddSub, &QPushButton::clicked, this, &CategoriesPage::AddNewSub_Click);
    connect(BtnDelCtg, &QPushButton::clicked, this, &CategoriesPage::DeleteCtg_Click);
}

void CategoriesPage::OnNavigatedTo(const Platform::NavigationEventArgs& e)
{
    CataloguePage::OnNavigatedTo(e);
    const bool online = CatalogueCache::IsOnline();
    QString told;
    // The category list and the product cache are judged on the same online reading.
    allCategs = CatalogueCache::LoadEntryList<Category>(
        CatalogueFiles::Categories, online, [] { return APIService::Categories(); }, &told);
    if (!told.isEmpty())
        ShowMessage(told);
    CatalogueCache::LoadProductCache(CatalogueFiles::CategoryProducts, online, dctCtg);

    // Roots are the categories with parent 0 and a non-negative id; category -1 is appended last,
    // on its own.
    for (const CategoryPtr& c : *allCategs) {
        if (!c || c->ParentCategoryId() != 0 || c->id() < 0)
            continue;
        // m_shown records every category placed in the tree, so GetChildren never adds one twice.
        m_shown.insert(c.get());
        QTreeWidgetItem* node = tVCateg->AppendNode(nullptr, c, true);
        GetChildren(node, c->id());
    }
    // The back end's category -1 closes the roots; without one there is none.
    if (const CategoryPtr other = FindCategory(-1))
        tVCateg->AppendNode(nullptr, other, false);
}

void CategoriesPage::GetChildren(QTreeWidgetItem* parentNode, int parentId)
{
    // The children of each parent id, in list order, found in one pass; and
    // a stack of our own instead of recursion, so that a back end's chain of
    // thousands of levels neither takes seconds nor runs out of stack.
    QHash<int, QList<CategoryPtr>> children;
    for (const CategoryPtr& c : *allCategs) {
        if (c)
            children[c->ParentCategoryId()].append(c);
    }
    // Each level holds a parent node, its children and the index of the next child to visit.
    struct Level
    {
        QTreeWidgetItem* node;
        QList<CategoryPtr> children;
        qsizetype next = 0;
    };
    std::vector<Level> stack;
    stack.push_back({parentNode, children.value(parentId)});
    while (!stack.empty()) {
        Level& level = stack.back();
        // Once every child of this level has been placed, the walk returns to the parent's level.
        if (level.next == level.children.size()) {
            stack.pop_back();
            continue;
        }
        const CategoryPtr c = level.children.at(level.next++);
        // Parent ids that loop back (or a category 0 under itself) stop at
        // a category already in the tree.
        if (m_shown.contains(c.get()))
            continue;
        m_shown.insert(c.get());
        QTreeWidgetItem* node = tVCateg->AppendNode(level.node, c, false);
        // Pushing the child builds its whole subtree before its next sibling, the order recursion
        // would give. For example, with A over B and C, and B over D, the order is B, D, C.
        stack.push_back({node, children.value(c->id())});
    }
}

CategoriesPage::CategoryPtr CategoriesPage::FindCategory(int id) const
{
    // Returns the first match by id and skips null entries in the list.
    for (const CategoryPtr& c : *allCategs) {
        if (c && c->id() == id)
            return c;
    }
    return nullptr;
}

void CategoriesPage::RefreshCtgCache()
{
    // Failures are thrown, and the callers show them in the information bar.
    CatalogueCache::WriteEntryList(CatalogueFiles::Categories, allCategs);
}

void CategoriesPage::tvSelect(QTreeWidgetItem* node)
{
    const CategoryPtr category = tVCateg->Content(node);
    if (!category)
        return;
    selectedNode = node;
    selectedCtg = category;
    // Delete is offered only for a category with no products and no child nodes in the tree.
    BtnDelCtg->setVisible(category->TotalCount() == 0 && node->childCount() == 0);
    RefreshShown();
    // Runs after the refresh, so the suggestions are the new list's names.
    SuggestAllAndFocus();
}

CataloguePage::ProductListPtr CategoriesPage::GetCtgProducts()
{
    // With nothing selected the grid gets an empty list and no fetch is made.
    if (!selectedCtg)
        return std::make_shared<ProductList>();
    // This fetch may throw, and RefreshShown catches it. A null answer becomes an empty list
    // before filtering.
    const ProductListPtr base = APIService::ProductForCategory(selectedCtg->id(), CatalogueCache::TaxMultiplier());
    return CatalogueCache::Filter(base ? base : std::make_shared<ProductList>(), txtSearch->text(),
                                  tgActiveOnly->isChecked());
}

CategoriesPage::CategoryPtr CategoriesPage::AddCategory(int parent)
{
    auto c = std::make_shared<Category>();
    // The back end call comes first: when it throws, nothing is appended and the file is not
    // written. The new id is the one the back end returns.
    c->SetId(APIService::AddCetegory(txtNewCategory->text(), parent));
    c->SetName(txtNewCategory->text());
    c->SetParentCategoryId(parent);
    c->SetPublishedCount(0);
    c->SetTotalCount(0);
    allCategs->append(c);
    RefreshCtgCache();
    return c;
}

void CategoriesPage::AddNew_Click()
{
    // The new category becomes a sibling of the selected one by sharing its parent id; with
    // nothing selected it becomes a root (parent 0).
    const int parent = selectedCtg ? selectedCtg->ParentCategoryId() : 0;
    try {
        const CategoryPtr c = AddCategory(parent);
        // Beside the invoked one: among the roots (after category -1), or
        // under the invoked node's parent.
        QTreeWidgetItem* under = parent == 0 || !selectedNode ? nullptr : selectedNode->parent();
        tVCateg->AppendNode(under, c, false);
    } catch (const std::exception& e) {
        ShowMessage(Platform::MessageOf(e));
    }
}

void CategoriesPage::AddNewSub_Click()
{
    if (!selectedNode || !selectedCtg) {
        ShowMessage(QStringLiteral("Select Category first"));
        return;
    }
    try {
        const CategoryPtr c = AddCategory(selectedCtg->id());
        tVCateg->AppendNode(selectedNode, c, false);
        selectedNode->setExpanded(true);
        // The parent now has a child in the tree, so it may no longer be deleted.
        BtnDelCtg->hide();
    } catch (const std::exception& e) {
        ShowMessage(Platform::MessageOf(e));
    }
}

void CategoriesPage::DeleteCtg_Click()
{
    if (!selectedCtg || !selectedNode)
        return;
    try {
        // The back end delete comes first, and the local list changes only after it succeeds. The
        // entry is then found by id, so the object removed is the one allCategs holds.
        APIService::DeleteCetegory(selectedCtg->id());
        const CategoryPtr gone = FindCategory(selectedCtg->id());
        if (!gone)
            throw Core::Models::ZoltError(QStringLiteral("The list holds no category %1.").arg(selectedCtg->id()));
        allCategs->remove(gone);
        RefreshCtgCache();
        // The detached node is kept in m_removedNodes instead of being dropped.
        m_removedNodes.emplace_back(tVCateg->TakeNode(selectedNode));
        BtnDelCtg->hide();
        // Nothing is invoked any more: a sub-category needs a live one.
        selectedNode = nullptr;
        selectedCtg = nullptr;
    } catch (const std::exception& e) {
        ShowMessage(Platform::MessageOf(e));
    }
}

void CategoriesPage::CtgDragOver(QTreeWidgetItem*, QDragMoveEvent* e)
{
    // Only text that parses as a product id is accepted, so the tree offers a drop only for
    // product drags and ignores any other dragged text.
    if (!e->mimeData()->hasText() || !CatalogueCache::DroppedProductId(e->mimeData()->text()))
        return;
    e->setDropAction(Qt::LinkAction);
    e->accept();
}

void CategoriesPage::CtgDropProduct(QTreeWidgetItem* node, QDropEvent* e)
{
    const CategoryPtr content = tVCateg->Content(node);
    // The target is taken from allCategs by id, so a node whose category is no longer in the list
    // gives no target.
    const CategoryPtr target = content ? FindCategory(content->id()) : nullptr;
    const ProductPtr product = DroppedProduct(e);
    if (!target || !product)
        return;  // not a product of the grid: nothing is sent and nothing moves
    e->setDropAction(Qt::LinkAction);
    e->accept();
    try {
        // When the back end refuses the change, nothing moves locally.
        APIService::UpdateProductCetegory(target->id(), product->ProductId());
    } catch (const std::exception& error) {
        ShowFailure(QStringLiteral("Error Updating Product Category"), error);
        return;
    }
    // The selected category's cached list keeps the product: its next
    // invocation fetches anyway.
    if (!selectedCtg || target->id() != selectedCtg->id()) {
        // The counts move from the selected category to the target; with none selected, only the
        // target gains.
        CatalogueCache::MoveCounts(product, *target, selectedCtg.get());
        ProductMoved(product, target->id(), false);
    }
}

std::optional<int> CategoriesPage::SelectedEntryId() const
{
    if (selectedCtg)
        return selectedCtg->id();
    return std::nullopt;
}

void CategoriesPage::CountSelected(const Product& product, int delta)
{
    if (selectedCtg)
        CatalogueCache::AddCounts(*selectedCtg, product, delta);
}

void CategoriesPage::CountsChanged()
{
    // The tree's texts carry the counts, so they are redrawn after each change.
    tVCateg->RefreshTexts();
}

}  // namespace ZOLT::Win10::Views
