#pragma once
// One tile of the sale screen's search results: the immutable record the
// search builds, the list model that holds a search's records and the
// delegate that paints them as touch tiles with an add button.
//
// The grid is a model/view list rather than one widget per result, and the
// model keeps the products found rather than a record per result: a record is
// made only for a row that is shown or asked for, so a name search that
// matches thousands of products still shows within a frame.

#include "models/ZOLT_Product.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStyledItemDelegate>

#include <memory>
#include <utility>
#include <vector>

namespace ZOLT::Win10::Views::Controls {

struct SearchResultItem
{
    SearchResultItem(int productId, const QString& searched, const QString& productGtin, const QString& name);

    const int ProductId;
    const QString TempGtin;  // the searched text
    const QString TempGtinString;  // "Save GTIN: " + searched text
    const QString Gtin;  // "Replace <gtin> with <searched text>"
    const QString Name;
    const bool Replace;  // the product already carries a real GTIN
};

// The products a name search found, in the order they are shown: the product
// list's items as they stood at the search (a shared copy, free until the list
// next changes) and where each hit sits among them. Holding hits this way
// takes no reference per product, which a broad search would otherwise pay
// for tens of thousands of times, and again when the results are dropped.
class ProductHits
{
public:
    using ProductPtr = std::shared_ptr<Core::Models::ZOLT_Product>;

    ProductHits() = default;
    ProductHits(QList<ProductPtr> items, std::vector<quint32> rows) : m_items(std::move(items)), m_rows(std::move(rows))
    {}

    qsizetype size() const { return qsizetype(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    const ProductPtr& at(qsizetype i) const { return m_items.at(m_rows[size_t(i)]); }
    QList<ProductPtr> toList() const;

private:
    QList<ProductPtr> m_items;
    std::vector<quint32> m_rows;
};

class SearchResultModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { ProductIdRole = Qt::UserRole + 1, GtinHintRole };

    using ProductPtr = std::shared_ptr<Core::Models::ZOLT_Product>;
    using QAbstractListModel::QAbstractListModel;

    // Replaces the whole list (the grid's item source): one result per
    // product, in this order, for the searched text.
    void setResults(ProductHits products, const QString& searched);
    void clear();

    // The result record of a row, and of every row.
    SearchResultItem item(int row) const;
    std::vector<SearchResultItem> items() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    ProductHits m_products;
    QString m_searched;
};

// Paints a result as a tile: the product name, the GTIN hint and a large
// "Add" button along the bottom. A tap on the button emits addClicked with the
// item's product id (the button's tag).
class SearchResultDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // A tile is at least this wide; the grid shares its width out among as
    // many tiles as fit in a row (SetTileWidth).
    static constexpr int TileWidth = 230;

    using QStyledItemDelegate::QStyledItemDelegate;

    void SetTileWidth(int width) { m_tileWidth = width; }
    int TileWidthNow() const { return m_tileWidth; }
    // Room for two lines of name, the code hint and the button, in font.
    static int TileHeight(const QFont& font);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // The add button's area within a tile's rectangle.
    static QRect addButtonRect(const QRect& tile);

    // Does a part (from 0 on) of what a first paint of tiles in font pays
    // for once (opening the tiles' fonts, a first tile), off screen, so that
    // the first search does not; a part takes a millisecond or two. True
    // while parts are left.
    static bool Rehearse(const QFont& font, int tileWidth, int part);

signals:
    void addClicked(int productId);

private:
    static void PaintTile(QPainter& painter, const QRect& tile, const QFont& font, const QString& name,
                          const QString& hint, bool down);

    QPersistentModelIndex m_pressed;
    int m_tileWidth = TileWidth;
};

}  // namespace ZOLT::Win10::Views::Controls
