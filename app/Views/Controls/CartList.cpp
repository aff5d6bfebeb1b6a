#include "Views/Controls/CartList.h"

#include "Views/Controls/CartTile.h"
#include "platform/FingerScroll.h"

#include <QEvent>
#include <QLayout>
#include <QPaintEvent>
#include <QPainter>

namespace ZOLT::Win10::Views::Controls {

namespace {

// Paints all of itself, in the cart panel's white: the window may then copy
// its pixels when it scrolls, or when its tiles move down together, instead of
// painting every tile again.
class CartSheet : public QWidget
{
public:
    CartSheet()
    {
        setObjectName(QStringLiteral("cartItems"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Growing by a line paints only the strip it gains.
        setAttribute(Qt::WA_StaticContents);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), Qt::white);
    }
};

}  // namespace

CartList::CartList(QWidget* parent) : QScrollArea(parent), m_sheet(new CartSheet)
{
    setObjectName(QStringLiteral("lstCart"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list sizes its sheet itself (FitSheet): the scroll area would ask
    // every tile for its height at each change.
    setWidgetResizable(false);
    setWidget(m_sheet);  // the scroll area watches the sheet: eventFilter sees its events too
    Platform::FollowFinger(this);
}

int CartList::TileWidth(const CartTile* tile) const
{
    // The whole width but the margin, never narrower than the tile's buttons need.
    const int width = viewport()->width() - RightMargin;
    return qBound(qMax(tile->minimumWidth(), tile->minimumSizeHint().width()), width, tile->maximumWidth());
}

int CartList::TileHeight(CartTile* tile, int width)
{
    // What a layout would give: the height for the width, within the tile's bounds.
    const int height = tile->hasHeightForWidth() ? tile->heightForWidth(width) : tile->sizeHint().height();
    return qBound(tile->minimumHeight(), height, tile->maximumHeight());
}

void CartList::Adopt(CartTile* tile)
{
    if (tile->parentWidget() != m_sheet)
        tile->setParent(m_sheet);
    tile->installEventFilter(this);
    // Laid out while still hidden: its first paint is its only one.
    if (QLayout* layout = tile->layout())
        layout->activate();
}

void CartList::Insert(qsizetype index, CartTile* tile)
{
    Adopt(tile);
    m_tiles.insert(index, tile);

    if (index != 0 || m_tiles.size() == 1 || !m_sheet->isVisible()) {
        Restack(index);
        tile->show();
        return;
    }
    // A new line on top: every tile moves down by its height. The new tile
    // shows just above the sheet; then the sheet shifts its pixels and all its
    // tiles in one step, and the window paints only the strip this frees at
    // the top, the new tile in it. (The tile asks for its paint before the
    // sheet does, so that the window paints the two together, once.)
    const int width = TileWidth(tile);
    const int height = TileHeight(tile, width);
    const int shift = height + Spacing;
    tile->setGeometry(0, -shift, width, height);
    tile->show();
    tile->update();
    m_sheet->scroll(0, shift);
    m_contentHeight += shift;
    FitSheet();
}

CartTile* CartList::TakeAt(qsizetype index)
{
    CartTile* tile = m_tiles.takeAt(index);
    tile->removeEventFilter(this);
    Restack(index);
    return tile;
}

void CartList::SetTiles(const QList<CartTile*>& tiles)
{
    for (CartTile* tile : std::as_const(m_tiles)) {
        if (!tiles.contains(tile))
            tile->removeEventFilter(this);
    }
    m_tiles = tiles;
    for (CartTile* tile : tiles)
        Adopt(tile);
    Restack(0);
    for (CartTile* tile : tiles)
        tile->show();
}

void CartList::Restack(qsizetype from)
{
    int y = from > 0 ? m_tiles.at(from - 1)->geometry().bottom() + 1 + Spacing : 0;
    for (qsizetype i = from; i < m_tiles.size(); ++i) {
        CartTile* tile = m_tiles.at(i);
        const int width = TileWidth(tile);
        const int height = TileHeight(tile, width);
        tile->setGeometry(0, y, width, height);  // nothing happens where nothing changed
        y += height + Spacing;
    }
    m_contentHeight = m_tiles.isEmpty() ? 0 : y - Spacing;
    FitSheet();
}

void CartList::FitSheet()
{
    m_sheet->resize(viewport()->width(), qMax(m_contentHeight, viewport()->height()));
}

bool CartList::eventFilter(QObject* watched, QEvent* event)
{
    // Something in a tile changed its size (a wrapped name, a message shown):
    // the tile is laid out now, and when its height changed, the tiles below
    // it move. Only that tile is asked, however long the cart.
    if (event->type() == QEvent::LayoutRequest) {
        auto* tile = qobject_cast<CartTile*>(watched);
        const qsizetype index = tile ? m_tiles.indexOf(tile) : -1;
        if (index >= 0 && tile->layout()) {
            tile->layout()->activate();
            if (TileHeight(tile, TileWidth(tile)) != tile->height() || tile->width() != TileWidth(tile))
                Restack(index);
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

bool CartList::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (m_sheet->width() != viewport()->width())
            Restack(0);  // new widths: the heights follow
        else
            FitSheet();
    }
    return QScrollArea::viewportEvent(event);
}

}  // namespace ZOLT::Win10::Views::Controls
