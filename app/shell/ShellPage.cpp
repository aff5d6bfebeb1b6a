/*
 * Builds the shell: a navigation view whose menu items come from a fixed table of keys, labels,
 * icons and page types, footer items for web links, the full-screen toggle and exit, and the
 * content frame handed to NavigationService. A menu click maps the item's key to its page type and
 * navigates. The service's Navigated signal feeds Selected and IsBackEnabled, and the page pushes
 * them to the navigation view through its own PropertyChanged signal.
 */
#include "shell/ShellPage.h"

#include "Views/CategoriesPage.h"
#include "Views/MainPage.h"
#include "Views/Manufacturers.h"
#include "Views/OrderSummary.h"
#include "Views/SalesReport.h"
#include "Views/SettingsPage.h"
#include "Views/WebViewPage.h"
#include "platform/Theme.h"
#include "platform/Window.h"
#include "shell/NavigationService.h"
#include "utilities/LocalSettings.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QVBoxLayout>

namespace ZOLT::Win10::Views {

using namespace ZOLT::Platform;
using Helpers::LocalSettings;
using Helpers::SettingKeys;
using Services::NavigationService;

namespace {

// The key is stored on the item as its data context, and PageTypeForKey matches it back to the
// page; the label is untranslated source text passed to tr.
struct MenuEntry
{
    const char* key;
    const char* label;
    Symbol icon;
    const QMetaObject* page;
};

// Built on first call; the table's order is the menu's order.
const QList<MenuEntry>& MenuEntries()
{
    static const QList<MenuEntry> entries{
        {"MainPage", QT_TRANSLATE_NOOP("ShellPage", "Sale"), Symbol::Sale, &MainPage::staticMetaObject},
        {"Manufacturers", QT_TRANSLATE_NOOP("ShellPage", "Manufacturers"), Symbol::Manufacturers,
         &Manufacturers::staticMetaObject},
        {"CategoryPage", QT_TRANSLATE_NOOP("ShellPage", "Categories"), Symbol::Categories,
         &CategoriesPage::staticMetaObject},
        {"OrderSummary", QT_TRANSLATE_NOOP("ShellPage", "Order summary"), Symbol::Summary,
         &OrderSummary::staticMetaObject},
        {"SalesReport", QT_TRANSLATE_NOOP("ShellPage", "Sales report"), Symbol::Report, &SalesReport::staticMetaObject},
    };
    return entries;
}

// Each web link's address is a setting of the shop, read at each click.
struct WebLink
{
    const char* label;
    // Held by reference, so the table relies on the referenced key strings outliving it.
    const QString& settingKey;
};

const WebLink WebLinks[] = {
    {QT_TRANSLATE_NOOP("ShellPage", "Our web shop"), SettingKeys::WebShopUrl},
    {QT_TRANSLATE_NOOP("ShellPage", "Help and support"), SettingKeys::WebSupportUrl},
    {QT_TRANSLATE_NOOP("ShellPage", "Supplier portal"), SettingKeys::WebSuppliersUrl},
};

// Name of the dynamic property on each web action that holds its setting key; NavWeb reads it
// back.
const char SettingKeyProperty[] = "settingKey";

// The link's address as set; when it is not set, the viewer's own page
// ("WebHomeUrl").
QString WebLinkAddress(const QString& settingKey)
{
    // A whitespace-only setting counts as unset: "  " trims to empty and gives the viewer's
    // default address.
    const QString address = LocalSettings::current().text(settingKey).trimmed();
    return address.isEmpty() ? WebViewPage::DefaultAddress().toString() : address;
}

}  // namespace

ShellPage::ShellPage(QWidget* parent) : Page(parent)
{
    // Must come first: RefreshBindings writes to _navigationView, which InitializeComponent
    // creates.
    InitializeComponent();
    // The page is its own data context: the navigation view follows it.
    connect(this, &ShellPage::PropertyChanged, this, &ShellPage::RefreshBindings);
    // An empty property name refreshes every binding, so the view starts with no selection and
    // back disabled.
    RefreshBindings(this, QString());

    // The shell's frame replaces any frame the service held, so later Navigate calls act on it.
    NavigationService::SetFrame(_shellFrame);
    connect(NavigationService::Events(), &NavigationService::NavigationFailed, this,
            &ShellPage::Frame_NavigationFailed);
    connect(NavigationService::Events(), &NavigationService::Navigated, this, &ShellPage::Frame_Navigated);
    connect(_navigationView, &NavigationView::BackRequested, this, &ShellPage::OnBackRequested);
}

void ShellPage::InitializeComponent()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    _navigationView = new NavigationView;
    _navigationView->SetPaneTitle(QStringLiteral("ShopPos"));
    // tr uses the ShellPage context, matching the QT_TRANSLATE_NOOP context the labels were marked
    // with.
    for (const MenuEntry& entry : MenuEntries()) {
        auto* item = new NavigationViewItem(entry.icon, tr(entry.label));
        item->SetDataContext(QString::fromLatin1(entry.key));
        _navigationView->AddMenuItem(item);
    }
    connect(_navigationView, &NavigationView::ItemInvoked, this, &ShellPage::OnItemInvoked);
    layout->addWidget(_navigationView);

    // The web links sit in a menu that opens from their pane button.
    auto* webButton = _navigationView->AddFooterItem(new NavigationViewItem(Symbol::Globe, tr("Web links")));
    _webMenu = new QMenu(this);
    _webMenu->setStyleSheet(QStringLiteral("QMenu { font-size: %1pt; padding: 6px; }"
                                           "QMenu::item { min-height: %2px; padding: 0 28px; }"
                                           "QMenu::item:selected { background: %3; color: white; }")
                                .arg(Theme::BodyPointSize + 1)
                                .arg(Theme::TouchTarget)
                                .arg(Theme::Accent.name()));
    for (const WebLink& link : WebLinks) {
        QAction* action = _webMenu->addAction(tr(link.label));
        action->setProperty(SettingKeyProperty, link.settingKey);
        // Only a starting value; NavWeb reads the setting again at each click.
        action->setData(WebLinkAddress(link.settingKey));
        connect(action, &QAction::triggered, this, [this, action] { NavWeb(action); });
        _webLinks.append(action);
    }
    connect(webButton, &QAbstractButton::clicked, this,
            [this, webButton] { _webMenu->popup(webButton->mapToGlobal(QPoint(webButton->width(), 0))); });

    _exitButton = new NavigationViewItem(Symbol::Exit, tr("Exit"));
    connect(_exitButton, &QAbstractButton::clicked, this, &ShellPage::OnAppExit);

    _fullScreenButton = new NavigationViewItem(Symbol::FullScreen, tr("Full screen"));
    connect(_fullScreenButton, &QAbstractButton::clicked, this, &ShellPage::Resize);

    // Both faces of the toggle live in the button's icon place.
    _symbolFullScreen = _fullScreenButton->findChild<SymbolIcon*>();
    _symbolBackToWindow = new SymbolIcon(Symbol::BackToWindow);
    _fullScreenButton->AddIcon(_symbolBackToWindow);
    _symbolBackToWindow->hide();

    _navigationView->AddFooterItem(_fullScreenButton);
    _navigationView->AddFooterItem(_exitButton);

    _shellFrame = new Platform::Frame;
    // Without auto-fill the palette's window colour would not be painted behind the frame's pages.
    _shellFrame->setAutoFillBackground(true);
    QPalette content = _shellFrame->palette();
    content.setColor(QPalette::Window, Theme::PageBackground);
    _shellFrame->setPalette(content);
    _navigationView->SetContent(_shellFrame);

    // The first navigation waits for Loaded rather than running in the constructor.
    connect(this, &Page::Loaded, this, &ShellPage::OnLoaded);
}

void ShellPage::SetSelected(NavigationViewItem* value)
{
    _selected = value;
    // Emitted even when unchanged, which RefreshBindings turns into a fresh SetSelectedItem.
    emit PropertyChanged(this, QStringLiteral("Selected"));
}

void ShellPage::SetIsBackEnabled(bool value)
{
    _isBackEnabled = value;
    emit PropertyChanged(this, QStringLiteral("IsBackEnabled"));
}

void ShellPage::RefreshBindings(QObject*, const QString& propertyName)
{
    if (propertyName.isEmpty() || propertyName == QLatin1String("Selected"))
        _navigationView->SetSelectedItem(_selected);
    if (propertyName.isEmpty() || propertyName == QLatin1String("IsBackEnabled"))
        _navigationView->SetIsBackEnabled(_isBackEnabled);
}

NavigationViewItem* ShellPage::MenuItem(const QString& key) const
{
    // Linear search; the first item whose data-context key matches wins.
    for (NavigationViewItem* item : _navigationView->MenuItems())
        if (item->DataContext().toString() == key)
            return item;
    return nullptr;
}

const QMetaObject* ShellPage::PageTypeForKey(const QString& key)
{
    for (const MenuEntry& entry : MenuEntries())
        if (key == QLatin1String(entry.key))
            return entry.page;
    return nullptr;
}

void ShellPage::OnLoaded()
{
    // No parameter: if the frame already shows MainPage, the service skips this navigation.
    NavigationService::Navigate<MainPage>();
}

void ShellPage::OnItemInvoked(NavigationView*, const NavigationViewItemInvokedEventArgs& args)
{
    // The settings item has no menu key, so its flag is checked before any key lookup.
    if (args.IsSettingsInvoked) {
        NavigationService::Navigate<SettingsPage>({}, args.RecommendedNavigationTransitionInfo);
        return;
    }
    auto* item = qobject_cast<NavigationViewItem*>(args.InvokedItemContainer);
    if (!item)
        return;
    // Selection is set before the lookup, so an item with an unknown key is highlighted yet
    // navigates nowhere.
    SetSelected(item);
    const QMetaObject* pageType = PageTypeForKey(item->DataContext().toString());
    if (!pageType)
        return;
    // The item's tag is the parameter; with no tag, clicking the item of the page already shown
    // does nothing.
    NavigationService::Navigate(pageType, item->Tag(), args.RecommendedNavigationTransitionInfo);
}

void ShellPage::NavWeb(QAction* sender)
{
    // The link's tag follows its setting, changed or not since the last click.
    const QString settingKey = sender->property(SettingKeyProperty).toString();
    // An action without the property keeps its last address.
    if (!settingKey.isEmpty())
        sender->setData(WebLinkAddress(settingKey));
    NavigationService::Navigate<WebViewPage>(sender->data());
}

void ShellPage::Resize()
{
    ApplicationView view(this);
    // The icons swap only after the mode really changed; if entering full screen fails, they stay
    // as they were.
    if (view.IsFullScreenMode()) {
        view.ExitFullScreenMode();
        _symbolFullScreen->setVisible(true);
        _symbolBackToWindow->setVisible(false);
    } else if (view.TryEnterFullScreenMode()) {
        _symbolFullScreen->setVisible(false);
        _symbolBackToWindow->setVisible(true);
    }
}

void ShellPage::OnAppExit()
{
    QCoreApplication::quit();
}

void ShellPage::OnBackRequested(NavigationView*)
{
    // The result is ignored: with an empty back stack nothing happens.
    NavigationService::GoBack();
}

void ShellPage::Frame_Navigated(QObject*, const NavigationEventArgs& e)
{
    // Re-read after every navigation, since each one can change the back stack.
    SetIsBackEnabled(NavigationService::CanGoBack());
    // Settings is not in the menu table, so its selection is set here; menu pages are selected in
    // OnItemInvoked.
    if (e.SourcePageType == &SettingsPage::staticMetaObject)
        SetSelected(_navigationView->SettingsItem());
}

void ShellPage::Frame_NavigationFailed(QObject*, NavigationFailedEventArgs&)
{
    // No message of the shell's own: the error goes on to the caller of the
    // navigation and from there to the unhandled-error handling.
}

}  // namespace ZOLT::Win10::Views
