#pragma once
// The cart on the sale screen: one CartTile per line, stacked top to bottom in
// cart order on a white sheet that scrolls by finger or bar.
//
// The list places its tiles itself rather than through a layout, so that a
// long cart costs no more than a short one: a new line on top moves the tiles
// below it by copying the sheet's pixels (the window repaints only the new
// tile), and no step walks every tile to ask for its size again. A tile whose
// height changes (a wrapped name, a refusal shown) moves the tiles below it.

#include <QList>
#include <QScrollArea>

namespace ZOLT::Win10::Views::Controls {

class CartTile;

class CartList : public QScrollArea
{
    Q_OBJECT
public:
    // Room between two tiles, and beside the scroll bar.
    static constexpr int Spacing = 8;
    static constexpr int RightMargin = 4;

    explicit CartList(QWidget* parent = nullptr);

    // The tiles in cart order.
    const QList<CartTile*>& Tiles() const { return m_tiles; }
    // The sheet the tiles live on: the parent of a tile made ahead.
    QWidget* Sheet() const { return m_sheet; }

    // Shows tile at index (the list takes it onto its sheet).
    void Insert(qsizetype index, CartTile* tile);
    // Takes the tile at index off the list; the caller hides, keeps or deletes it.
    CartTile* TakeAt(qsizetype index);
    // The whole order at once; tiles left out are the caller's.
    void SetTiles(const QList<CartTile*>& tiles);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // Takes the tile onto the sheet, watched for changes of its size.
    void Adopt(CartTile* tile);
    // Places the tiles from index on, each under the one before.
    void Restack(qsizetype from);
    // The sheet as wide as the view and as tall as its tiles (at least the view).
    void FitSheet();
    int TileWidth(const CartTile* tile) const;
    static int TileHeight(CartTile* tile, int width);

    QWidget* m_sheet;
    QList<CartTile*> m_tiles;
    int m_contentHeight = 0;
};

}  // namespace ZOLT::Win10::Views::Controls
