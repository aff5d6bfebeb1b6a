/*
 * Shows an observable product list as painted tiles in a wrapping Qt list view. ProductListModel
 * subscribes to the list's CollectionChanged and turns each change into the matching model signal,
 * so the view asks again for the rows it shows. ProductTileDelegate paints each tile from the
 * product it gets back through ProductAt, not from model roles. ProductGrid sizes the tiles to the
 * width on each resize, emits ItemClick for a clicked product and runs its drags. A drag carries
 * whatever DragItemsStarting fills in, and DragItemsCompleted runs after it.
 */
#include "Views/Controls/ProductGrid.h"

#include "Views/CatalogueCache.h"
#include "models/Rounding.h"
#include "platform/FingerScroll.h"

#include <QDrag>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace ZOLT::Win10::Views::Controls {

using Core::Models::CollectionChangeAction;

ProductListModel::ProductListModel(QObject* parent) : QAbstractListModel(parent) {}

ProductListModel::~ProductListModel()
{
    // The subscription's callback captures this, so it is reset before the model goes away.
    Detach();
}

void ProductListModel::Detach()
{
    m_subscription.reset();
}

void ProductListModel::SetList(ProductListPtr list)
{
    // The reset brackets the whole swap, so the view never asks for rows while the old list is
    // detached and the new one is not yet counted.
    beginResetModel();
    Detach();
    m_list = std::move(list);
    if (m_list) {
        // Add and Remove are treated as changes of one row at the starting index, e.g. an Add at
        // newStartingIndex 3 inserts row 3 alone; Move and Reset make the view reread everything.
        m_subscription = m_list->CollectionChanged.subscribe([this](const auto& change) {
            switch (change.action) {
            case CollectionChangeAction::Add:
                beginInsertRows({}, int(change.newStartingIndex), int(change.newStartingIndex));
                endInsertRows();
                break;
            case CollectionChangeAction::Remove:
                beginRemoveRows({}, int(change.oldStartingIndex), int(change.oldStartingIndex));
                endRemoveRows();
                break;
            case CollectionChangeAction::Replace:
                emit dataChanged(index(int(change.newStartingIndex)), index(int(change.newStartingIndex)));
                break;
            case CollectionChangeAction::Move:
            case CollectionChangeAction::Reset:
                beginResetModel();
                endResetModel();
                break;
            }
        });
    }
    endResetModel();
}

ProductListModel::ProductPtr ProductListModel::ProductAt(const QModelIndex& index) const
{
    // Null for an invalid index, for no list, or for a row past the end, such as an index kept
    // from before the list shrank.
    if (!m_list || !index.isValid() || index.row() >= m_list->size())
        return nullptr;
    return m_list->at(index.row());
}

void ProductListModel::RefreshAll()
{
    // With no rows nothing is emitted, because index(-1) would not be a valid range end.
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1));
}

int ProductListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent has no children, and no list means no rows.
    return parent.isValid() || !m_list ? 0 : int(m_list->size());
}

QVariant ProductListModel::data(const QModelIndex& index, int role) const
{
    const ProductPtr product = ProductAt(index);
    if (!product)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return product->Name();
    case Qt::UserRole:
        return product->ProductId();
    default:
        return {};
    }
}

Qt::ItemFlags ProductListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // ItemIsDragEnabled is what lets the view start a drag from a tile.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QSize ProductTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return {m_tileWidth, TileHeight};
}

void ProductTileDelegate::SetTileWidth(int width)
{
    // The view is only told to lay out again when the width really changes; the invalid index
    // stands for every item.
    if (width == m_tileWidth)
        return;
    m_tileWidth = width;
    emit sizeHintChanged(QModelIndex());
}

void ProductTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The product is taken from the model itself; with any other model the tile stays blank.
    const auto* model = qobject_cast<const ProductListModel*>(index.model());
    const auto product = model ? model->ProductAt(index) : nullptr;
    if (!product)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    const QRect inner = option.rect.adjusted(5, 5, -5, -5);
    QPainterPath card;
    card.addRoundedRect(inner, 8, 8);
    const bool active = product->Active();
    // An inactive product gets a grey card and grey text, and a red "inactive" mark above its
    // price.
    painter->fillPath(card, active ? QColor(0xff, 0xff, 0xff) : QColor(0xee, 0xef, 0xf1));
    const bool hovered = option.state & QStyle::State_MouseOver;
    painter->setPen(QPen(hovered ? QColor(0x1f, 0x7a, 0xe0) : QColor(0xc8, 0xcd, 0xd3), 1));
    painter->drawPath(card);

    const QRect text = inner.adjusted(10, 8, -10, -8);
    QFont nameFont = option.font;
    nameFont.setBold(true);
    painter->setFont(nameFont);
    painter->setPen(active ? QColor(0x1f, 0x23, 0x28) : QColor(0x6b, 0x73, 0x7c));
    const QFontMetrics nameMetrics(nameFont);
    // The name gets exactly two line spacings of height.
    const QRect nameRect(text.left(), text.top(), text.width(), nameMetrics.lineSpacing() * 2);
    // Two lines at most; the rest is cut off at the tile.
    painter->save();
    painter->setClipRect(nameRect);
    painter->drawText(nameRect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, product->Name());
    painter->restore();

    QFont small = option.font;
    small.setPointSizeF(option.font.pointSizeF() * 0.85);
    painter->setFont(small);
    const QFontMetrics smallMetrics(small);
    // The bottom line sits one descent above the text area's bottom, so descenders stay inside the
    // card.
    const int bottom = text.bottom() - smallMetrics.descent();
    const QString price = QLocale().toString(Core::Models::Round2(product->Price()), 'f', 2).prepend(QLatin1Char('$'));
    QFont priceFont = option.font;
    priceFont.setBold(true);
    const QFontMetrics priceMetrics(priceFont);
    // The price is right-aligned: its left edge is the right edge less its width in the bold font.
    const int priceLeft = text.right() - priceMetrics.horizontalAdvance(price);
    // A GTIN longer than its room (a bad scan stored as one) is cut short
    // before the price instead of running over it and the next tiles.
    painter->setPen(QColor(0x5b, 0x66, 0x73));
    // For example, a text left of 15 and a priceLeft of 200 leave 177 px for the GTIN; a price
    // wider than the tile clamps the room to 0 instead of a negative width.
    const int gtinRoom = std::max(0, priceLeft - text.left() - 8);
    painter->drawText(QPoint(text.left(), bottom), smallMetrics.elidedText(product->Gtin(), Qt::ElideRight, gtinRoom));
    painter->setFont(priceFont);
    painter->setPen(QColor(0x1f, 0x23, 0x28));
    painter->drawText(QPoint(priceLeft, bottom), price);
    if (!active) {
        painter->setFont(small);
        painter->setPen(QColor(0xc6, 0x28, 0x28));
        const QString mark = tr("inactive");
        painter->drawText(
            QPoint(text.right() - smallMetrics.horizontalAdvance(mark), bottom - priceMetrics.lineSpacing()), mark);
    }
    painter->restore();
}

ProductGrid::ProductGrid(QWidget* parent)
    : QListView(parent),
      m_model(new ProductListModel(this)),
      m_delegate(new ProductTileDelegate(this))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    // Icon mode with left-to-right wrapping lays the tiles out in rows. Uniform sizes let the view
    // skip asking each row for its size, and static movement keeps tiles from being rearranged by
    // dragging.
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSpacing(0);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::LinkAction);
    // The hover outline in paint depends on mouse-over state, which needs mouse tracking.
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A finger swipes the grid; held still on a tile, it picks the product up.
    Platform::FollowFinger(this, [this](const QPoint& at) {
        const QModelIndex index = indexAt(at);
        if (!m_model->ProductAt(index))
            return;
        // The tile is selected before startDrag, which builds its drag from selectedIndexes.
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        setCurrentIndex(index);
        startDrag(Qt::LinkAction | Qt::CopyAction);
    });
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        // ProductAt still guards here, so a click never emits ItemClick with null.
        if (const ProductPtr product = m_model->ProductAt(index))
            emit ItemClick(product);
    });
}

void ProductGrid::resizeEvent(QResizeEvent* event)
{
    // Room for the scroll bar is kept whether it shows or not, so that its
    // coming and going does not change the columns.
    const int width = event->size().width() - 2 * frameWidth() - verticalScrollBar()->sizeHint().width() - 2;
    const int columns = std::max(1, width / ProductTileDelegate::MinTileWidth);
    // A view narrower than one tile gets a single column as wide as the view, but never narrower
    // than 125.
    const int tile = std::max(ProductTileDelegate::MinTileWidth / 2, width / columns);
    if (tile != m_delegate->TileWidth()) {
        m_delegate->SetTileWidth(tile);
        setGridSize(QSize(tile, ProductTileDelegate::TileHeight));
    }
    // The base handler runs after the new grid size is set, so the layout uses it.
    QListView::resizeEvent(event);
}

std::unique_ptr<QMimeData> ProductGrid::DragData(const QList<ProductPtr>& products) const
{
    auto data = std::make_unique<QMimeData>();
    // Without a callback the drag carries an empty package; the caller owns what is returned.
    if (DragItemsStarting)
        DragItemsStarting(products, *data);
    return data;
}

// The offered actions are ignored: a drag always offers link and copy, with link as the default.
void ProductGrid::startDrag(Qt::DropActions)
{
    QList<ProductPtr> products;
    const QModelIndexList indexes = selectedIndexes();
    for (const QModelIndex& index : indexes) {
        if (const ProductPtr product = m_model->ProductAt(index))
            products.append(product);
    }
    if (products.isEmpty())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(DragData(products).release());
    // products is not empty, so at least one selected index exists for constFirst.
    const QRect tile = visualRect(selectedIndexes().constFirst());
    // The picture is the first selected tile as it stands on screen, held at its centre.
    QPixmap picture = viewport()->grab(tile);
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(tile.width() / 2, tile.height() / 2));
    // exec returns only when the drag has ended, so DragItemsCompleted runs after a drop and after
    // a cancel alike.
    drag->exec(Qt::LinkAction | Qt::CopyAction, Qt::LinkAction);
    if (DragItemsCompleted)
        DragItemsCompleted();
}

}  // namespace ZOLT::Win10::Views::Controls
