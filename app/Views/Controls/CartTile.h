#pragma once
// One line of the cart on the sale screen: name, quantity with one-by-one and
// carton buttons, unit price, line total, a button that opens the product and
// one that removes the line. The tile shows its CartItem (its data context)
// and follows the line's change notifications; the screen reacts to its
// Changed and Deleted events.

#include "models/CartItem.h"
#include "utilities/Converters.h"

#include <QFrame>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ZOLT::Win10::Views::Controls {

class CartTile : public QFrame
{
    Q_OBJECT
public:
    // Units in one carton: what the two carton buttons add and remove.
    static constexpr int CartonSize = 12;

    explicit CartTile(std::shared_ptr<Core::Models::CartItem> line, QWidget* parent = nullptr);
    ~CartTile() override;

    const std::shared_ptr<Core::Models::CartItem>& DataContext() const { return m_line; }
    // Shows another line (none: the tile shows nothing until it gets one, and
    // its buttons and boxes do nothing). The sale screen keeps a tile made
    // ahead, or left by a line that went, for the next new line.
    void SetDataContext(std::shared_ptr<Core::Models::CartItem> line);

    // The tiles' look, set once on the widget that holds them: a sheet per
    // tile would be parsed and applied again for every new line.
    static QString StyleSheet();

    // The boxes and buttons, for the screen's tests and focus handling.
    QLineEdit* txtQty;
    QLineEdit* txtPrice;
    QLabel* lblName;
    QLabel* lblTotal;
    QPushButton* btnAddOne;
    QPushButton* btnRemoveOne;
    QPushButton* btnAddCarton;
    QPushButton* btnRemoveCarton;
    QPushButton* btnRemoveItem;
    QPushButton* btnViewProduct;
    // Why the last typed or tapped amount was refused; hidden when all is well.
    QLabel* lblMessage;

signals:
    // e is null for a removal by the tile's own buttons; a removal that comes
    // from the product editor carries Removed = true.
    void Deleted(ZOLT::Win10::Views::Controls::CartTile* sender, const ZOLT::Win10::Helpers::DeletedEventArgs* e);
    void Changed(ZOLT::Win10::Views::Controls::CartTile* sender);
    void Saved(ZOLT::Win10::Views::Controls::CartTile* sender);

public:
    // The handlers of the tile's boxes and buttons.
    void PriceChange();
    void QtyChanged();
    void AddOne();
    void RemoveOne();
    void AddCarton(int cartonSize);
    void RemoveCarton(int cartonSize);
    void RemoveItem();
    void ViewProduct();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refresh();
    void RaiseChanged();
    // Refuses an amount: the line keeps its last good value and says why.
    void Refuse(const QString& message);
    // Sets a new quantity within the bounds of a line, or refuses it.
    bool TrySetQty(qint64 qty);
    void RaiseDeleted(const Helpers::DeletedEventArgs* e = nullptr) { emit Deleted(this, e); }

    std::shared_ptr<Core::Models::CartItem> m_line;
    Core::Models::Subscription m_subscription;
    QLabel* m_detail;
};

}  // namespace ZOLT::Win10::Views::Controls
