/*
 * Lists manufacturers as a vertical stack of rows, one ManufacturerRow per item of an observable
 * list, kept in step through the list's change notifications. Each row has a grip, an editable
 * NameBox and published/total counts. Its presses, grip drags and drag-and-drop events go up as
 * signals, which ManufacturerList turns into selection or drag reordering, or passes on to the
 * screen through RowDragEntered and RowDropped. m_rows follows the list's order index for index,
 * and m_selected keeps the selected item across a move so the moved row stays selected.
 */
#include "Views/Controls/ManufacturerList.h"

#include "platform/FingerScroll.h"
#include "platform/Theme.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace ZOLT::Win10::Views::Controls {

using Core::Models::CollectionChangeAction;

// Clearing focus triggers focusOutEvent, so pressing Enter and leaving the box both reach
// LostFocus.
NameBox::NameBox(QWidget* parent) : QLineEdit(parent)
{
    // Enter ends the edit as leaving the box does, and so saves the name.
    connect(this, &QLineEdit::returnPressed, this, [this] { clearFocus(); });
}

void NameBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Emitted after the base handler, so listeners see the box already out of focus, with its
    // final text.
    emit LostFocus(this);
}

// A row without an item has tag 0, an empty name and no counts.
ManufacturerRow::ManufacturerRow(std::shared_ptr<Manufacturer> item, QWidget* parent)
    : QFrame(parent),
      m_item(std::move(item)),
      m_tag(m_item ? m_item->id() : 0)
{
    setObjectName(QStringLiteral("MfgRow"));
    setAcceptDrops(true);
    setMinimumHeight(Platform::Theme::TouchTarget);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 10, 4);
    layout->setSpacing(8);

    m_grip = new QLabel(QStringLiteral("\u2630"));
    m_grip->setObjectName(QStringLiteral("grip"));
    m_grip->setFixedWidth(Platform::Theme::CompactTarget);
    m_grip->setAlignment(Qt::AlignCenter);
    m_grip->setCursor(Qt::OpenHandCursor);
    m_grip->setToolTip(tr("Drag to move"));
    m_grip->setStyleSheet(QStringLiteral("color: #7b8794; font-size: 18pt;"));
    m_grip->installEventFilter(this);
    layout->addWidget(m_grip);

    m_name = new NameBox;
    m_name->Tag = m_tag;
    m_name->setText(m_item ? m_item->Name() : QString());
    // A product dropped onto the name goes to the row, not into the text.
    m_name->setAcceptDrops(false);
    m_name->setMinimumHeight(Platform::Theme::CompactTarget);
    m_name->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: 1px solid transparent; }"
                                         "QLineEdit:focus { background: white; border: 1px solid #9aa5b1; }"));
    m_name->installEventFilter(this);
    layout->addWidget(m_name, 1);

    m_counts = new QLabel;
    m_counts->setStyleSheet(QStringLiteral("color: #5b6673;"));
    m_counts->setMinimumWidth(64);
    m_counts->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_counts);
    ShowCounts();

    if (m_item) {
        // An empty property name is taken to mean that every property changed.
        m_subscription = m_item->PropertyChanged.subscribe([this](Core::Models::BaseModel*, const QString& property) {
            if (property.isEmpty() || property == QLatin1String("TotalCount")
                || property == QLatin1String("PublishedCount"))
                ShowCounts();
            // The name is not rewritten while its box has focus, so a change reported during
            // typing does not replace what the user is typing.
            if ((property.isEmpty() || property == QLatin1String("Name")) && !m_name->hasFocus())
                m_name->setText(m_item->Name());
        });
    }
}

void ManufacturerRow::ShowCounts()
{
    // A row without an item keeps its counts label empty.
    if (!m_item)
        return;
    // Published first, then total, e.g. "3 / 5".
    m_counts->setText(QStringLiteral("%1 / %2").arg(m_item->PublishedCount()).arg(m_item->TotalCount()));
    m_counts->setToolTip(tr("%1 active of %2 products").arg(m_item->PublishedCount()).arg(m_item->TotalCount()));
}

void ManufacturerRow::SetBackground(const QColor& colour)
{
    m_background = colour;
    update();
}

void ManufacturerRow::SetSelected(bool selected)
{
    m_selected = selected;
    update();
}

void ManufacturerRow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    // The selection is drawn first; a background colour with any alpha is then painted over it,
    // with no outline.
    if (m_selected) {
        painter.setPen(QPen(Platform::Theme::Accent, 2));
        painter.setBrush(QColor(0xdb, 0xe9, 0xfb));
        painter.drawRoundedRect(box, 6, 6);
    }
    if (m_background.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_background);
        painter.drawRoundedRect(box, 6, 6);
    }
    // The frame's own painting comes last, on top.
    QFrame::paintEvent(event);
}

void ManufacturerRow::mousePressEvent(QMouseEvent* event)
{
    emit Pressed(this);
    QFrame::mousePressEvent(event);
}

bool ManufacturerRow::eventFilter(QObject* watched, QEvent* event)
{
    // The first tap on a name selects the row; a tap on the selected row's
    // name edits it.
    if (watched == m_name && event->type() == QEvent::MouseButtonPress && !m_selected) {
        emit Pressed(this);
        // Eating the press means the box neither takes focus nor moves its cursor on that first
        // tap.
        return true;
    }
    if (watched == m_grip) {
        if (event->type() == QEvent::MouseButtonPress) {
            // Records where the grip was pressed, so later moves can be measured against it.
            m_gripPress = static_cast<QMouseEvent*>(event)->position().toPoint();
            emit Pressed(this);
            return true;
        }
        if (event->type() == QEvent::MouseMove && (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            // This is the Manhattan distance: a move of 6 across and 4 down counts as 10, enough
            // when the platform's drag distance is 10.
            if ((at - m_gripPress).manhattanLength() >= QApplication::startDragDistance())
                emit GripDragged(this);
            // Moves with the button held are eaten even below the drag distance.
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void ManufacturerRow::dragEnterEvent(QDragEnterEvent* event)
{
    // The row does not decide; OnRowDragEntered accepts or ignores the event.
    emit DragEntered(this, event);
}

void ManufacturerRow::dragMoveEvent(QDragMoveEvent* event)
{
    // The answer of the enter holds for the whole panel.
    if (event->isAccepted())
        event->acceptProposedAction();
}

void ManufacturerRow::dragLeaveEvent(QDragLeaveEvent*)
{
    emit DragLeft(this);
}

void ManufacturerRow::dropEvent(QDropEvent* event)
{
    emit Dropped(this, event);
}

ManufacturerList::ManufacturerList(QWidget* parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("lstMfgContent"));
    m_layout = new QVBoxLayout(content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(4);
    // The stretch stays last, so rows inserted at 0..n-1 sit above it and each layout index equals
    // its index in m_rows.
    m_layout->addStretch(1);
    setWidget(content);
    // A finger swipes the list; held still on a row, it picks the row up to
    // move it (the grip is the mouse's).
    Platform::FollowFinger(this, [this](const QPoint& at) {
        // The touch point is in viewport coordinates. It is mapped into the content and climbed up
        // to the enclosing row, so a hold on a row's name or counts still finds the row.
        QWidget* under = widget()->childAt(widget()->mapFrom(viewport(), at));
        while (under && !qobject_cast<ManufacturerRow*>(under))
            under = under->parentWidget();
        if (auto* row = qobject_cast<ManufacturerRow*>(under)) {
            SetSelectedItem(row->Item());
            StartRowDrag(row);
        }
    });
}

void ManufacturerList::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // Something below the list came up (the delete question): the selected
    // row stays in view rather than slipping under it.
    if (event->size().height() < event->oldSize().height()) {
        for (ManufacturerRow* row : std::as_const(m_rows)) {
            if (row->IsSelected())
                ensureWidgetVisible(row, 0, 0);
        }
    }
}

void ManufacturerList::SetItemsSource(std::shared_ptr<List> list)
{
    // The old subscription goes first, so the old list's changes no longer reach these rows.
    m_subscription.reset();
    m_list = std::move(list);
    if (m_list) {
        m_subscription = m_list->CollectionChanged.subscribe([this](const List::Change& change) {
            switch (change.action) {
            case CollectionChangeAction::Add:
                // Only the first new item of an Add is shown, at its starting index; a Remove
                // likewise drops one row.
                InsertRow(int(change.newStartingIndex), change.newItems.value(0));
                break;
            case CollectionChangeAction::Remove:
                RemoveRow(int(change.oldStartingIndex));
                break;
            case CollectionChangeAction::Replace:
            case CollectionChangeAction::Move:
            case CollectionChangeAction::Reset:
                Rebuild();
                break;
            }
        });
    }
    // Shows the new list, or empties the panel when it is null.
    Rebuild();
}

void ManufacturerList::Rebuild()
{
    // Rows are removed from the end, so each index taken is still valid; if the selected item's
    // row goes, RemoveRow clears the selection and emits SelectionChanged.
    while (!m_rows.isEmpty())
        RemoveRow(int(m_rows.size()) - 1);
    if (!m_list)
        return;
    for (int i = 0; i < m_list->size(); ++i)
        InsertRow(i, m_list->at(i));
}

void ManufacturerList::InsertRow(int index, const ManufacturerPtr& item)
{
    auto* row = new ManufacturerRow(item);
    // During a move m_selected still holds the moved item, so its row is marked selected again
    // when re-inserted.
    row->SetSelected(item && item == m_selected);
    connect(row, &ManufacturerRow::Pressed, this, [this](ManufacturerRow* r) { SetSelectedItem(r->Item()); });
    connect(row, &ManufacturerRow::GripDragged, this, &ManufacturerList::StartRowDrag);
    connect(row, &ManufacturerRow::DragEntered, this, &ManufacturerList::OnRowDragEntered);
    connect(row, &ManufacturerRow::DragLeft, this, &ManufacturerList::RowDragLeft);
    connect(row, &ManufacturerRow::Dropped, this, &ManufacturerList::OnRowDropped);
    // Each row's name box reports to NameLostFocus when the user leaves it.
    connect(row->Name(), &NameBox::LostFocus, this, &ManufacturerList::NameLostFocus);
    m_rows.insert(index, row);
    m_layout->insertWidget(index, row);
}

void ManufacturerList::RemoveRow(int index)
{
    ManufacturerRow* row = m_rows.takeAt(index);
    // Removing the selected row clears the selection, except during MoveItem.
    if (!m_moving && row->Item() && row->Item() == m_selected) {
        m_selected = nullptr;
        emit SelectionChanged();
    }
    row->hide();
    // deleteLater rather than delete, so a row whose own event or signal led here can finish
    // first; hide takes it off the screen at once.
    row->deleteLater();
}

void ManufacturerList::SetSelectedItem(const ManufacturerPtr& item)
{
    // Picking the same item again emits nothing.
    if (item == m_selected)
        return;
    m_selected = item;
    for (ManufacturerRow* row : std::as_const(m_rows)) {
        row->SetSelected(row->Item() && row->Item() == item);
        if (row->IsSelected())
            ensureWidgetVisible(row, 0, 0);
    }
    emit SelectionChanged();
}

int ManufacturerList::SelectedIndex() const
{
    // Returns -1 when there is no list or no selection, or when indexOf does not find the item.
    return m_list && m_selected ? int(m_list->indexOf(m_selected)) : -1;
}

void ManufacturerList::MoveItem(int from, int to)
{
    // Indices out of range, or a move onto the same place, do nothing.
    if (!m_list || from < 0 || from >= m_list->size() || to < 0 || to >= m_list->size() || from == to)
        return;
    // A name being typed is left first, and so saved, before its row goes.
    for (ManufacturerRow* row : std::as_const(m_rows)) {
        if (row->Name()->hasFocus())
            row->Name()->clearFocus();
    }
    const ManufacturerPtr item = m_list->at(from);
    m_moving = true;
    // The guard clears m_moving when MoveItem returns, whichever way it leaves.
    const auto done = qScopeGuard([this] { m_moving = false; });
    // If the list reports these as a Remove then an Add, RemoveRow keeps the selection and
    // InsertRow marks the row again. For example, from 0 to 3 in four items, the first item is
    // taken out and inserted last.
    m_list->removeAt(from);
    m_list->insert(to, item);
}

void ManufacturerList::StartRowDrag(ManufacturerRow* row)
{
    if (!CanReorderItems)
        return;
    const int from = int(m_rows.indexOf(row));
    if (from < 0)
        return;
    auto* data = new QMimeData;
    // The source row's index travels in the drag data as decimal text, e.g. "2" for the third row.
    data->setData(ManufacturerRow::RowMimeType, QByteArray::number(from));
    auto* drag = new QDrag(row);
    drag->setMimeData(data);
    drag->setPixmap(row->grab());
    drag->setHotSpot(QPoint(20, row->height() / 2));
    // exec blocks until the drop ends or is cancelled; only a move is offered.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

void ManufacturerList::OnRowDragEntered(ManufacturerRow* row, QDragEnterEvent* event)
{
    // Drags of the rows themselves are handled here: accepted as moves when reordering is allowed,
    // refused otherwise. Any other data goes to the screen through RowDragEntered.
    if (event->mimeData()->hasFormat(ManufacturerRow::RowMimeType)) {
        if (CanReorderItems) {
            event->setDropAction(Qt::MoveAction);
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    emit RowDragEntered(row, event);
}

void ManufacturerList::OnRowDropped(ManufacturerRow* row, QDropEvent* event)
{
    if (event->mimeData()->hasFormat(ManufacturerRow::RowMimeType)) {
        bool ok = false;
        const int from = event->mimeData()->data(ManufacturerRow::RowMimeType).toInt(&ok);
        const int to = int(m_rows.indexOf(row));
        // If the source index does not parse, reordering is turned off, or the target row is no
        // longer listed, the drop is left ignored.
        if (ok && CanReorderItems && to >= 0) {
            event->setDropAction(Qt::MoveAction);
            event->accept();
            // The list only asks; e.g. row 1 dropped on row 3 emits ReorderRequested(1, 3), and
            // the move is left to whoever receives it.
            emit ReorderRequested(from, to);
        }
        return;
    }
    // Drops of other data, such as products, go to the screen.
    emit RowDropped(row, event);
}

}  // namespace ZOLT::Win10::Views::Controls
