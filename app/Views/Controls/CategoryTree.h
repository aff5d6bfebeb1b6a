#pragma once
// The category tree of the categories screen: nodes built in code, each
// holding its category (name and product counts shown). A node is invoked
// by a click or Enter; a product dragged over a node may be dropped on it.

#include "models/ZOLT_Category.h"

#include <QHash>
#include <QTreeWidget>

#include <memory>

namespace ZOLT::Win10::Views::Controls {

class CategoryTree : public QTreeWidget
{
    Q_OBJECT
public:
    using Category = Core::Models::ZOLT_Category;
    using CategoryPtr = std::shared_ptr<Category>;

    explicit CategoryTree(QWidget* parent = nullptr);

    // A new node holding category, appended to the roots or to parent's children.
    QTreeWidgetItem* AppendNode(QTreeWidgetItem* parent, const CategoryPtr& category, bool expanded);
    // Takes node out of the tree; the caller owns it from then on.
    QTreeWidgetItem* TakeNode(QTreeWidgetItem* node);
    // The category a node holds; null for none.
    CategoryPtr Content(const QTreeWidgetItem* node) const { return m_content.value(node); }
    // The nodes' texts again (after counts changed).
    void RefreshTexts();
    // The first node in tree order holding a category of that id.
    QTreeWidgetItem* FindNode(int categoryId) const;

signals:
    void ItemInvoked(QTreeWidgetItem* node);
    void NodeDragOver(QTreeWidgetItem* node, QDragMoveEvent* event);
    void NodeDrop(QTreeWidgetItem* node, QDropEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    static QString NodeText(const Category& category);

    QHash<const QTreeWidgetItem*, CategoryPtr> m_content;
};

}  // namespace ZOLT::Win10::Views::Controls
