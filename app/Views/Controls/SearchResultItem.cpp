/*
 * Builds search result records only for the rows asked for, and paints them as touch tiles with an
 * add button. SearchResultModel holds one ProductHits and the searched text, and item() makes a
 * SearchResultItem for a row each time the data roles or items() need one. The delegate paints a
 * row from its display and hint roles. It follows a press on the add button through to its release
 * and emits addClicked only when both land on the same tile's button. Rehearse does the delegate's
 * font and paint work off screen, one part per call.
 */
#include "Views/Controls/SearchResultItem.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <iterator>

namespace ZOLT::Win10::Views::Controls {

SearchResultItem::SearchResultItem(int productId, const QString& searched, const QString& productGtin,
                                   const QString& name)
    : ProductId(productId),
      TempGtin(searched),
      TempGtinString(QStringLiteral("Save GTIN: ") + searched),
      Gtin(QStringLiteral("Replace ") + productGtin + QStringLiteral(" with ") + searched),
      Name(name),
      Replace(productGtin.size() > 2)
{}

QList<ProductHits::ProductPtr> ProductHits::toList() const
{
    QList<ProductPtr> all;
    all.reserve(size());
    // Each hit's row number is turned into its product, in shown order; this is the one place that
    // takes a reference per hit.
    for (const quint32 row : m_rows)
        all.append(m_items.at(row));
    return all;
}

void SearchResultModel::setResults(ProductHits products, const QString& searched)
{
    // The reset brackets the swap, so the view rereads every row of the new hits.
    beginResetModel();
    m_products = std::move(products);
    m_searched = searched;
    endResetModel();
}

void SearchResultModel::clear()
{
    // Nothing is reset when the results are already empty with a null search text, which is what
    // setResults({}, {}) leaves.
    if (!m_products.isEmpty() || !m_searched.isNull())
        setResults({}, {});
}

SearchResultItem SearchResultModel::item(int row) const
{
    // row must lie within 0 to size minus one; it is not checked here.
    const auto& product = *m_products.at(row);
    return SearchResultItem(product.ProductId(), m_searched, product.Gtin(), product.Name());
}

std::vector<SearchResultItem> SearchResultModel::items() const
{
    std::vector<SearchResultItem> all;
    all.reserve(size_t(m_products.size()));
    // One record is built per hit, so the cost grows with the number of hits.
    for (int row = 0; row < int(m_products.size()); ++row)
        all.push_back(item(row));
    return all;
}

int SearchResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_products.size());
}

QVariant SearchResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_products.size()))
        return {};
    const auto& product = *m_products.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return product.Name();
    case ProductIdRole:
        return product.ProductId();
    case GtinHintRole: {
        // A product with a real code shows what a new code would replace;
        // one without shows the code that was searched.
        const SearchResultItem shown = item(index.row());
        return shown.Replace ? shown.Gtin : shown.TempGtinString;
    }
    default:
        return {};
    }
}

QRect SearchResultDelegate::addButtonRect(const QRect& tile)
{
    const QRect inner = tile.adjusted(6, 6, -6, -6);
    // The button is 44 px tall, inset 8 px within the 6 px tile margin. A tile 230 wide at x 0
    // gives a button from x 14 that is 202 wide.
    return QRect(inner.left() + 8, inner.bottom() - 8 - 44, inner.width() - 16, 44);
}

namespace {

QFont NameFont(const QFont& base)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 1.25);
    font.setBold(true);
    return font;
}

QFont HintFont(const QFont& base)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.85);
    return font;
}

QFont ButtonFont(const QFont& base)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 1.1);
    font.setBold(true);
    return font;
}

}  // namespace

int SearchResultDelegate::TileHeight(const QFont& font)
{
    // margins, two lines of name, the hint, the button
    return 6 + 8 + 2 * QFontMetrics(NameFont(font)).lineSpacing() + 4 + QFontMetrics(HintFont(font)).lineSpacing() + 8
        + 44 + 8 + 6;
}

QSize SearchResultDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {m_tileWidth, TileHeight(option.font)};
}

void SearchResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The tile is drawn pressed only while the button press recorded by editorEvent is on this
    // row.
    const bool down = m_pressed.isValid() && m_pressed == index;
    PaintTile(*painter, option.rect, option.font, index.data(Qt::DisplayRole).toString(),
              index.data(SearchResultModel::GtinHintRole).toString(), down);
}

void SearchResultDelegate::PaintTile(QPainter& painter, const QRect& tile, const QFont& font, const QString& name,
                                     const QString& hint, bool down)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    const QRect inner = tile.adjusted(6, 6, -6, -6);
    QPainterPath card;
    card.addRoundedRect(inner, 8, 8);
    painter.fillPath(card, QColor(0xff, 0xff, 0xff));
    painter.setPen(QPen(QColor(0xc8, 0xcd, 0xd3), 1));
    painter.drawPath(card);

    // The name on at most two lines, cut with an ellipsis when longer.
    const QFont nameFont = NameFont(font);
    painter.setFont(nameFont);
    painter.setPen(QColor(0x1f, 0x23, 0x28));
    const QFontMetrics nameMetrics(nameFont);
    const QRect nameRect(inner.left() + 10, inner.top() + 8, inner.width() - 20, 2 * nameMetrics.lineSpacing());
    QString shown = name;
    const int wrapFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    // Each pass keeps one character fewer of the original name, trims it and adds an ellipsis
    // until the wrapped text fits two lines. The "- 2" covers the ellipsis already counted in
    // shown. For example, a 15-character name that is too tall becomes 14 characters plus "…",
    // then 13 plus "…", and it never goes below one character.
    while (shown.size() > 1 && nameMetrics.boundingRect(nameRect, wrapFlags, shown).height() > nameRect.height())
        shown = name.left(shown.size() - (shown.endsWith(QChar(0x2026)) ? 2 : 1)).trimmed() + QChar(0x2026);
    painter.drawText(nameRect, wrapFlags, shown);

    const QFont hintFont = HintFont(font);
    painter.setFont(hintFont);
    painter.setPen(QColor(0x6a, 0x73, 0x7d));
    const QRect hintRect(inner.left() + 10, nameRect.bottom() + 4, inner.width() - 20,
                         QFontMetrics(hintFont).lineSpacing());
    painter.drawText(hintRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(hint, Qt::ElideRight, hintRect.width()));

    const QRect button = addButtonRect(tile);
    QPainterPath buttonPath;
    buttonPath.addRoundedRect(button, 6, 6);
    // The button turns a darker green while it is held.
    painter.fillPath(buttonPath, down ? QColor(0x1a, 0x5f, 0x2e) : QColor(0x23, 0x86, 0x3f));
    painter.setFont(ButtonFont(font));
    painter.setPen(Qt::white);
    painter.drawText(button, Qt::AlignCenter, tr("+ Add"));

    painter.restore();
}

bool SearchResultDelegate::Rehearse(const QFont& font, int tileWidth, int part)
{
    // A font is looked up and opened on its first use: one of the tile's
    // fonts a part, then a tile painted off screen.
    const QFont fonts[] = {NameFont(font), HintFont(font), ButtonFont(font)};
    const int parts = int(std::size(fonts)) + 1;
    // A part out of range does nothing and returns false.
    if (part < 0 || part >= parts)
        return false;
    if (part < int(std::size(fonts))) {
        // Parts 0 to 2 each measure one glyph in one of the tile's fonts; part 3 paints a whole
        // tile of the real height into a transparent image.
        QFontMetrics(fonts[part]).horizontalAdvance(QStringLiteral("0"));
    } else {
        const QRect tile(0, 0, tileWidth, TileHeight(font));
        QImage sheet(tile.size(), QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Qt::transparent);
        QPainter painter(&sheet);
        PaintTile(painter, tile, font, QStringLiteral("Rehearsal"), QStringLiteral("Save GTIN: 0"), false);
    }
    // Parts 0 to 2 return true and part 3 returns false, so a caller can step part by part until
    // false.
    return part + 1 < parts;
}

bool SearchResultDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                       const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const bool onButton = addButtonRect(option.rect).contains(mouse->position().toPoint());
    if (event->type() == QEvent::MouseButtonPress) {
        // A press on the button records its row and takes the event. A press elsewhere clears the
        // record and returns false, so the view selects as usual.
        m_pressed = onButton ? QPersistentModelIndex(index) : QPersistentModelIndex();
        return onButton;
    }
    // Press on one tile's button and release on another's, or off the button, and nothing is
    // emitted; the record is cleared on every release.
    const bool clicked = onButton && m_pressed.isValid() && m_pressed == index;
    m_pressed = QPersistentModelIndex();
    if (clicked)
        emit addClicked(index.data(SearchResultModel::ProductIdRole).toInt());
    return clicked;
}

}  // namespace ZOLT::Win10::Views::Controls
