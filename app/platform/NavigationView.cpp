/*
 * Builds a side navigation pane with the page content to its right. NavigationViewItem is a
 * touch-sized button that paints its own background, selection bar and keyboard focus ring.
 * NavigationView stacks a back button, an optional title, menu items, footer items and a settings
 * item in a fixed-width pane. Menu items and the settings item go through Invoke, which moves the
 * selection and emits ItemInvoked; the back button only emits BackRequested, and footer items get
 * no connection here. An application-wide focus listener clears an item's ring when the focus came
 * there from a widget that vanished.
 */
#include "platform/NavigationView.h"

#include "platform/ContentSlot.h"
#include "platform/Theme.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace ZOLT::Platform {

// Icons sit in their own layout so that AddIcon can append more beside the first.
NavigationViewItem::NavigationViewItem(Symbol icon, const QString& content, QWidget* parent)
    : QAbstractButton(parent),
      m_iconSlot(new QHBoxLayout),
      m_label(new QLabel(content))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setMinimumHeight(Theme::TouchTarget);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The button's own text is kept equal to the label, and SetContent updates both.
    setText(content);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 0, 16, 0);
    layout->setSpacing(18);
    m_iconSlot->setContentsMargins(0, 0, 0, 0);
    m_iconSlot->setSpacing(0);
    AddIcon(new SymbolIcon(icon));
    layout->addLayout(m_iconSlot);
    // The label lets mouse presses through, so the whole row acts as the button.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = m_label->font();
    font.setPointSize(Theme::BodyPointSize + 1);
    m_label->setFont(font);
    layout->addWidget(m_label, 1);
}

QString NavigationViewItem::Content() const
{
    return m_label->text();
}

void NavigationViewItem::SetContent(const QString& text)
{
    m_label->setText(text);
    setText(text);
}

void NavigationViewItem::AddIcon(SymbolIcon* icon)
{
    // The second colour is the same darker shade the pane's palette uses for disabled text.
    icon->SetColors(Theme::PaneForeground, Theme::PaneForeground.darker(170));
    m_iconSlot->addWidget(icon);
}

QSize NavigationViewItem::sizeHint() const
{
    return {Theme::PaneWidth, Theme::TouchTarget};
}

void NavigationViewItem::SetSelected(bool selected)
{
    // An unchanged state returns early, without touching the font or repainting.
    if (m_selected == selected)
        return;
    m_selected = selected;
    QFont font = m_label->font();
    font.setBold(selected);
    m_label->setFont(font);
    update();
}

void NavigationViewItem::focusInEvent(QFocusEvent* event)
{
    // The ring is for keyboard users; a tap needs no second highlight.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void NavigationViewItem::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void NavigationViewItem::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void NavigationViewItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The fill is inset 6 px left and right and 3 px top and bottom, so neighbouring items show a
    // gap.
    const QRectF area = QRectF(rect()).adjusted(6, 3, -6, -3);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The fill priority is pressed, then selected, then hovered; otherwise there is no fill.
    if (isDown())
        painter.setBrush(Theme::PaneSelected.lighter(115));
    else if (m_selected)
        painter.setBrush(Theme::PaneSelected);
    else if (m_hovered && isEnabled())
        painter.setBrush(Theme::PaneHover);
    else
        painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(area, 6, 6);
    if (m_selected) {
        painter.setBrush(Theme::Accent);
        // The accent bar is 4 px wide and 24 px tall, centred vertically, 2 px inside the fill's
        // left edge.
        painter.drawRoundedRect(QRectF(area.left() + 2, area.center().y() - 12, 4, 24), 2, 2);
    }
    // The ring is drawn only while focused and only when the focus arrived by Tab or Backtab.
    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(Theme::Accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area, 6, 6);
    }
}

NavigationView::NavigationView(QWidget* parent)
    : QWidget(parent),
      m_pane(new QWidget),
      m_title(new QLabel),
      m_menuLayout(new QVBoxLayout),
      m_footerLayout(new QVBoxLayout),
      m_rootLayout(new QHBoxLayout(this)),
      m_backButton(new NavigationViewItem(Symbol::Back, tr("Back"))),
      m_settingsItem(new NavigationViewItem(Symbol::Settings, tr("Settings")))
{
    m_rootLayout->setContentsMargins(0, 0, 0, 0);
    m_rootLayout->setSpacing(0);

    m_pane->setObjectName(QStringLiteral("navigationPane"));
    m_pane->setFixedWidth(Theme::PaneWidth);
    m_pane->setAutoFillBackground(true);
    QPalette pane = m_pane->palette();
    pane.setColor(QPalette::Window, Theme::PaneBackground);
    pane.setColor(QPalette::WindowText, Theme::PaneForeground);
    // The disabled text uses the same darker shade as the items' icons.
    pane.setColor(QPalette::Disabled, QPalette::WindowText, Theme::PaneForeground.darker(170));
    m_pane->setPalette(pane);
    // Labels take their colour from the style sheet once the application has one.
    m_pane->setStyleSheet(QStringLiteral("QLabel { color: %1; } QLabel:disabled { color: %2; }")
                              .arg(Theme::PaneForeground.name(), Theme::PaneForeground.darker(170).name()));

    auto* paneLayout = new QVBoxLayout(m_pane);
    paneLayout->setContentsMargins(0, 8, 0, 8);
    paneLayout->setSpacing(2);

    // Back starts disabled until SetIsBackEnabled turns it on.
    m_backButton->setEnabled(false);
    connect(m_backButton, &QAbstractButton::clicked, this, [this] { emit BackRequested(this); });
    paneLayout->addWidget(m_backButton);

    QFont titleFont = m_title->font();
    titleFont.setPointSize(Theme::TitlePointSize);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setContentsMargins(22, 10, 12, 14);
    // The title stays hidden until SetPaneTitle gives it non-empty text.
    m_title->hide();
    paneLayout->addWidget(m_title);

    m_menuLayout->setSpacing(2);
    paneLayout->addLayout(m_menuLayout);
    // The stretch pushes the footer items, the divider and Settings to the bottom of the pane.
    paneLayout->addStretch(1);
    m_footerLayout->setSpacing(2);
    paneLayout->addLayout(m_footerLayout);

    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(Theme::PaneHover.name()));
    paneLayout->addSpacing(4);
    paneLayout->addWidget(line);
    paneLayout->addSpacing(4);

    connect(m_settingsItem, &QAbstractButton::clicked, this, [this] { Invoke(m_settingsItem); });
    paneLayout->addWidget(m_settingsItem);

    m_rootLayout->addWidget(m_pane);

    // Every focus change in the application is watched, so the ring can be cleared when focus
    // jumps into the pane.
    connect(qApp, &QApplication::focusChanged, this, &NavigationView::FocusMoved);
}

void NavigationView::FocusMoved(QWidget* from, QWidget* to)
{
    // A page put away hands the focus on to the next widget as if Tab had
    // been pressed, often one of ours: no ring for that, the user did not
    // move there.
    auto* item = qobject_cast<NavigationViewItem*>(to);
    // Only items inside this pane that think they have keyboard focus are considered.
    if (!item || !item->m_keyboardFocus || !m_pane->isAncestorOf(item))
        return;
    // No previous widget, or a hidden one, means focus moved because a page went away, not because
    // the user pressed Tab.
    if (!from || !from->isVisible()) {
        item->m_keyboardFocus = false;
        item->update();
    }
}

void NavigationView::SetPaneTitle(const QString& title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
}

NavigationViewItem* NavigationView::AddMenuItem(NavigationViewItem* item)
{
    m_menuItems.append(item);
    // Menu items are added in call order below the title.
    m_menuLayout->addWidget(item);
    connect(item, &QAbstractButton::clicked, this, [this, item] { Invoke(item); });
    return item;
}

NavigationViewItem* NavigationView::AddFooterItem(NavigationViewItem* item)
{
    // Footer items are only laid out; clicks on them are not routed through Invoke.
    m_footerLayout->addWidget(item);
    return item;
}

// Passing null clears the selection.
void NavigationView::SetSelectedItem(NavigationViewItem* item)
{
    if (m_selected)
        m_selected->SetSelected(false);
    m_selected = item;
    if (m_selected)
        m_selected->SetSelected(true);
}

bool NavigationView::IsBackEnabled() const
{
    return m_backButton->isEnabled();
}

void NavigationView::SetIsBackEnabled(bool enabled)
{
    m_backButton->setEnabled(enabled);
}

void NavigationView::SetContent(QWidget* content)
{
    // Index 1 places the content after the pane, which is at index 0 of the root layout.
    m_content = ReplaceContent(m_rootLayout, m_content, content, 1);
}

void NavigationView::Invoke(NavigationViewItem* item)
{
    // The selection moves before the signal, so handlers already see the invoked item selected.
    SetSelectedItem(item);
    NavigationViewItemInvokedEventArgs args;
    args.IsSettingsInvoked = item == m_settingsItem;
    args.InvokedItemContainer = item;
    args.InvokedItem = item->Content();
    // Every invocation recommends an Entrance transition.
    args.RecommendedNavigationTransitionInfo.kind = NavigationTransitionInfo::Kind::Entrance;
    emit ItemInvoked(this, args);
}

}  // namespace ZOLT::Platform
