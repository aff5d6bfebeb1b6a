/*
 * Builds a one-column tree in which every node is mapped, through m_content, to a shared category
 * pointer. AppendNode fills that map, Content reads it, and RefreshTexts and FindNode walk the
 * whole tree through it. A click, Enter, Return or Space on a node becomes ItemInvoked. Drags that
 * carry text are handed to the screen through NodeDragOver and NodeDrop, and the screen decides
 * whether to accept them.
 */
#include "Views/Controls/CategoryTree.h"

#include "platform/FingerScroll.h"
#include "platform/Theme.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QTreeWidgetItemIterator>

namespace ZOLT::Win10::Views::Controls {

CategoryTree::CategoryTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setAcceptDrops(true);
    // Drop only: nodes are never dragged out of this tree; things are only dropped onto it.
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(false);
    setIndentation(22);
    setUniformRowHeights(true);
    setStyleSheet(QStringLiteral("QTreeView::item { min-height: %1px; }").arg(Platform::Theme::CompactTarget));
    Platform::FollowFinger(this);
    // A click invokes the node at once; keyPressEvent covers invoking it from the keyboard.
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { emit ItemInvoked(node); });
}

QString CategoryTree::NodeText(const Category& category)
{
    // Name, three spaces, then published over total, e.g. a category with 3 of 5 products
    // published reads "Drinks   (3 / 5)".
    return QStringLiteral("%1   (%2 / %3)")
        .arg(category.Name())
        .arg(category.PublishedCount())
        .arg(category.TotalCount());
}

QTreeWidgetItem* CategoryTree::AppendNode(QTreeWidgetItem* parent, const CategoryPtr& category, bool expanded)
{
    auto* node = new QTreeWidgetItem;
    node->setText(0, category ? NodeText(*category) : QString());
    // A node with no category gets empty text and id 0, and its Content is null.
    node->setData(0, Qt::UserRole, category ? category->id() : 0);
    m_content.insert(node, category);
    if (parent)
        parent->addChild(node);
    else
        addTopLevelItem(node);
    node->setExpanded(expanded);
    return node;
}

QTreeWidgetItem* CategoryTree::TakeNode(QTreeWidgetItem* node)
{
    if (!node)
        return nullptr;
    if (QTreeWidgetItem* parent = node->parent())
        return parent->takeChild(parent->indexOfChild(node));
    const int at = indexOfTopLevelItem(node);
    // A node that is in no tree has no index (-1) and is handed back as it is.
    return at >= 0 ? takeTopLevelItem(at) : node;
}

void CategoryTree::RefreshTexts()
{
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        if (const CategoryPtr category = Content(*it))
            (*it)->setText(0, NodeText(*category));
    }
}

QTreeWidgetItem* CategoryTree::FindNode(int categoryId) const
{
    // Walks in pre-order, parents before their children, so the first match is the one highest and
    // earliest in the tree.
    for (QTreeWidgetItemIterator it(const_cast<CategoryTree*>(this)); *it; ++it) {
        if (const CategoryPtr category = Content(*it); category && category->id() == categoryId)
            return *it;
    }
    return nullptr;
}

void CategoryTree::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        && currentItem()) {
        emit ItemInvoked(currentItem());
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void CategoryTree::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CategoryTree::dragMoveEvent(QDragMoveEvent* event)
{
    QTreeWidgetItem* node = itemAt(event->position().toPoint());
    // The event is ignored by default, so the drag is allowed over a node only if a NodeDragOver
    // receiver accepts it; a point between nodes stays refused.
    event->ignore();
    if (node)
        emit NodeDragOver(node, event);
}

void CategoryTree::dropEvent(QDropEvent* event)
{
    QTreeWidgetItem* node = itemAt(event->position().toPoint());
    // The same holds for the drop: only a NodeDrop receiver can accept it.
    event->ignore();
    if (node)
        emit NodeDrop(node, event);
}

}  // namespace ZOLT::Win10::Views::Controls
