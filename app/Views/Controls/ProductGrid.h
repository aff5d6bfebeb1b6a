#pragma once
// The product grid of the catalogue screens: tiles of the products of one
// list (name, GTIN, price, inactive mark), painted by a delegate so that a
// brand with thousands of products shows at once. A click opens a product; a
// drag by mouse or finger carries it onto another entry (Qt's own drag, the
// data filled by the page). A finger swipes the grid and picks a product up
// by holding it (see FingerScroll).

#include "models/ObservableList.h"
#include "models/ZOLT_Product.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>

class QMimeData;

namespace ZOLT::Win10::Views::Controls {

// The rows of one product list, following its additions and removals.
class ProductListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using Product = Core::Models::ZOLT_Product;
    using ProductPtr = std::shared_ptr<Product>;
    using ProductListPtr = Core::Models::ObservableListPtr<Product>;

    explicit ProductListModel(QObject* parent = nullptr);
    ~ProductListModel() override;

    // The list shown (the grid's item source); null shows nothing.
    void SetList(ProductListPtr list);
    const ProductListPtr& List() const { return m_list; }
    ProductPtr ProductAt(const QModelIndex& index) const;
    // Repaints every tile (after an editor changed a product in place).
    void RefreshAll();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void Detach();

    ProductListPtr m_list;
    Core::Models::Subscription m_subscription;
};

class ProductTileDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int MinTileWidth = 250;
    static constexpr int TileHeight = 104;

    using QStyledItemDelegate::QStyledItemDelegate;
    // The tiles share the grid's width evenly.
    void SetTileWidth(int width);
    int TileWidth() const { return m_tileWidth; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_tileWidth = MinTileWidth;
};

class ProductGrid : public QListView
{
    Q_OBJECT
public:
    using ProductPtr = ProductListModel::ProductPtr;
    using ProductListPtr = ProductListModel::ProductListPtr;

    explicit ProductGrid(QWidget* parent = nullptr);

    // The grid's item source.
    void SetItemsSource(ProductListPtr list) { m_model->SetList(std::move(list)); }
    const ProductListPtr& ItemsSource() const { return m_model->List(); }
    ProductListModel* Model() const { return m_model; }

    // Fills the data package of a drag that starts with these products.
    std::function<void(const QList<ProductPtr>&, QMimeData&)> DragItemsStarting;
    // Runs when a drag started here has ended, dropped anywhere or not.
    std::function<void()> DragItemsCompleted;

    // The drag's data for the products (what a drag of them would carry).
    std::unique_ptr<QMimeData> DragData(const QList<ProductPtr>& products) const;

signals:
    void ItemClick(const ProductPtr& product);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ProductListModel* m_model;
    ProductTileDelegate* m_delegate;
};

}  // namespace ZOLT::Win10::Views::Controls
