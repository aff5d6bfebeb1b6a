#pragma once
// The manufacturer list of the manufacturers screen: one row per
// manufacturer of a list, in list order. A row is a panel that carries the
// manufacturer's id as its tag and takes products dropped onto it; it holds a
// grip to drag the row to another place, the name in a box that can be
// edited in place, and the product counts. A row moves by its grip (mouse)
// or by a finger held still on it. Moving a row changes the list itself: a
// removal, then an insertion at the new place.

#include "models/ObservableList.h"
#include "models/ZOLT_Manufacturer.h"

#include <QColor>
#include <QFrame>
#include <QLineEdit>
#include <QList>
#include <QScrollArea>

#include <memory>

class QDragEnterEvent;
class QDragLeaveEvent;
class QDropEvent;
class QLabel;
class QVBoxLayout;

namespace ZOLT::Win10::Views::Controls {

// The name box of a row: reports every loss of focus; Enter leaves the box.
class NameBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit NameBox(QWidget* parent = nullptr);
    int Tag = 0;
signals:
    void LostFocus(NameBox* box);

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

class ManufacturerRow : public QFrame
{
    Q_OBJECT
public:
    using Manufacturer = Core::Models::ZOLT_Manufacturer;

    // The mime type of a row being dragged to another place.
    static inline const QString RowMimeType = QStringLiteral("application/x-shoppos-manufacturer-row");

    ManufacturerRow(std::shared_ptr<Manufacturer> item, QWidget* parent = nullptr);

    const std::shared_ptr<Manufacturer>& Item() const { return m_item; }
    int Tag() const { return m_tag; }
    NameBox* Name() const { return m_name; }

    // The panel's background (the drop highlight); transparent by default.
    QColor Background() const { return m_background; }
    void SetBackground(const QColor& colour);
    void SetSelected(bool selected);
    bool IsSelected() const { return m_selected; }

signals:
    void Pressed(ManufacturerRow* row);
    void GripDragged(ManufacturerRow* row);
    void DragEntered(ManufacturerRow* row, QDragEnterEvent* event);
    void DragLeft(ManufacturerRow* row);
    void Dropped(ManufacturerRow* row, QDropEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void ShowCounts();

    std::shared_ptr<Manufacturer> m_item;
    Core::Models::Subscription m_subscription;
    int m_tag;
    NameBox* m_name;
    QLabel* m_grip;
    QLabel* m_counts;
    QColor m_background{0, 0, 0, 0};
    bool m_selected = false;
    QPoint m_gripPress;
};

class ManufacturerList : public QScrollArea
{
    Q_OBJECT
public:
    using Manufacturer = Core::Models::ZOLT_Manufacturer;
    using ManufacturerPtr = std::shared_ptr<Manufacturer>;
    using List = Core::Models::ObservableList<Manufacturer>;

    explicit ManufacturerList(QWidget* parent = nullptr);

    // The list shown; the rows follow its changes.
    void SetItemsSource(std::shared_ptr<List> list);
    const std::shared_ptr<List>& ItemsSource() const { return m_list; }

    // Whether a row may be dragged to another place.
    bool CanReorderItems = true;

    ManufacturerPtr SelectedItem() const { return m_selected; }
    void SetSelectedItem(const ManufacturerPtr& item);
    int SelectedIndex() const;

    int Count() const { return int(m_rows.size()); }
    ManufacturerRow* Row(int index) const { return m_rows.value(index); }

    // Moves the row at from to the place to: the list sees the removal of the
    // item, then its insertion at to.
    void MoveItem(int from, int to);

signals:
    void SelectionChanged();
    void RowDragEntered(ManufacturerRow* row, QDragEnterEvent* event);
    void RowDragLeft(ManufacturerRow* row);
    void RowDropped(ManufacturerRow* row, QDropEvent* event);
    void NameLostFocus(NameBox* box);
    // A row was dragged onto the row at index to (MoveItem does the move).
    void ReorderRequested(int from, int to);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Rebuild();
    void InsertRow(int index, const ManufacturerPtr& item);
    void RemoveRow(int index);
    void StartRowDrag(ManufacturerRow* row);
    void OnRowDragEntered(ManufacturerRow* row, QDragEnterEvent* event);
    void OnRowDropped(ManufacturerRow* row, QDropEvent* event);

    std::shared_ptr<List> m_list;
    Core::Models::Subscription m_subscription;
    QList<ManufacturerRow*> m_rows;
    QVBoxLayout* m_layout;
    ManufacturerPtr m_selected;
    bool m_moving = false;
};

}  // namespace ZOLT::Win10::Views::Controls
