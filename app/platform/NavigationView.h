#pragma once
// The till's main menu: a dark pane on the left with large touch targets (a
// back button, the menu items, footer buttons and the settings item) and the
// content area on the right. Invoking an item selects it and raises
// ItemInvoked; what that shows is up to the owner.

#include "platform/Page.h"
#include "platform/SymbolIcon.h"

#include <QAbstractButton>
#include <QVariant>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace ZOLT::Platform {

class NavigationViewItem : public QAbstractButton
{
    Q_OBJECT
public:
    NavigationViewItem(Symbol icon, const QString& content, QWidget* parent = nullptr);

    // The item's data: DataContext identifies it, Content is the text shown,
    // Tag is whatever the owner attaches (the navigation parameter).
    QVariant DataContext() const { return m_dataContext; }
    void SetDataContext(const QVariant& value) { m_dataContext = value; }
    QString Content() const;
    void SetContent(const QString& text);
    QVariant Tag() const { return m_tag; }
    void SetTag(const QVariant& value) { m_tag = value; }

    bool IsSelected() const { return m_selected; }
    // Whether the item shows the keyboard's focus ring: it has the focus and
    // the user moved it there with Tab.
    bool ShowsFocusRing() const { return hasFocus() && m_keyboardFocus; }

    // Another icon in the item's icon place; the owner shows one at a time.
    void AddIcon(SymbolIcon* icon);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    friend class NavigationView;
    void SetSelected(bool selected);

    QHBoxLayout* m_iconSlot;
    QLabel* m_label;
    QVariant m_dataContext;
    QVariant m_tag;
    bool m_selected = false;
    bool m_hovered = false;
    bool m_keyboardFocus = false;
};

struct NavigationViewItemInvokedEventArgs
{
    bool IsSettingsInvoked = false;
    QWidget* InvokedItemContainer = nullptr;
    QVariant InvokedItem;  // the item's content
    NavigationTransitionInfo RecommendedNavigationTransitionInfo;
};

class NavigationView : public QWidget
{
    Q_OBJECT
public:
    explicit NavigationView(QWidget* parent = nullptr);

    void SetPaneTitle(const QString& title);

    // Menu items in the order added; the view takes ownership.
    NavigationViewItem* AddMenuItem(NavigationViewItem* item);
    QList<NavigationViewItem*> MenuItems() const { return m_menuItems; }
    // Buttons below the menu (not selectable, they do not raise ItemInvoked).
    NavigationViewItem* AddFooterItem(NavigationViewItem* item);
    NavigationViewItem* SettingsItem() const { return m_settingsItem; }
    NavigationViewItem* BackButton() const { return m_backButton; }

    // One of the menu items, the settings item or none.
    NavigationViewItem* SelectedItem() const { return m_selected; }
    void SetSelectedItem(NavigationViewItem* item);

    bool IsBackEnabled() const;
    void SetIsBackEnabled(bool enabled);

    // The content area, usually a Frame; the view takes ownership.
    void SetContent(QWidget* content);
    QWidget* Content() const { return m_content; }

signals:
    void ItemInvoked(ZOLT::Platform::NavigationView* sender,
                     const ZOLT::Platform::NavigationViewItemInvokedEventArgs& args);
    void BackRequested(ZOLT::Platform::NavigationView* sender);

private:
    void Invoke(NavigationViewItem* item);
    void FocusMoved(QWidget* from, QWidget* to);

    QWidget* m_pane;
    QLabel* m_title;
    QVBoxLayout* m_menuLayout;
    QVBoxLayout* m_footerLayout;
    QHBoxLayout* m_rootLayout;
    NavigationViewItem* m_backButton;
    NavigationViewItem* m_settingsItem;
    NavigationViewItem* m_selected = nullptr;
    QList<NavigationViewItem*> m_menuItems;
    QWidget* m_content = nullptr;
};

}  // namespace ZOLT::Platform
