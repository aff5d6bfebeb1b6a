#pragma once
// The window's content for the whole run: the navigation menu on the left,
// the content frame with the screens on the right, web links, a full-screen
// toggle and an exit button. The sale screen is the first screen shown.

#include "platform/Frame.h"
#include "platform/NavigationView.h"
#include "platform/Page.h"

class QAction;
class QMenu;

namespace ZOLT::Win10::Views {

class ShellPage : public Platform::Page
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit ShellPage(QWidget* parent = nullptr);

    // The menu item shown as selected (none at first). Setting it always
    // raises PropertyChanged, also when the value did not change.
    Platform::NavigationViewItem* Selected() const { return _selected; }
    void SetSelected(Platform::NavigationViewItem* value);
    bool IsBackEnabled() const { return _isBackEnabled; }
    void SetIsBackEnabled(bool value);

    // Named elements of the layout.
    Platform::NavigationView* navigationView() const { return _navigationView; }
    const QList<QAction*>& webLinks() const { return _webLinks; }
    Platform::NavigationViewItem* exitButton() const { return _exitButton; }
    Platform::NavigationViewItem* fullScreenButton() const { return _fullScreenButton; }
    Platform::SymbolIcon* symbolBackToWindow() const { return _symbolBackToWindow; }
    Platform::SymbolIcon* symbolFullScreen() const { return _symbolFullScreen; }
    Platform::Frame* shellFrame() const { return _shellFrame; }

    // The menu item with the given key, or none.
    Platform::NavigationViewItem* MenuItem(const QString& key) const;

    // The page shown for a menu key, or none for a key the menu does not know.
    static const QMetaObject* PageTypeForKey(const QString& key);

    // Handlers.
    void OnLoaded();
    void OnItemInvoked(Platform::NavigationView* sender, const Platform::NavigationViewItemInvokedEventArgs& args);
    void NavWeb(QAction* sender);
    void Resize();
    void OnAppExit();
    void OnBackRequested(Platform::NavigationView* sender);
    void Frame_Navigated(QObject* sender, const Platform::NavigationEventArgs& e);
    void Frame_NavigationFailed(QObject* sender, Platform::NavigationFailedEventArgs& e);

signals:
    void PropertyChanged(QObject* sender, const QString& propertyName);

private:
    void InitializeComponent();
    // The one-way bindings of the navigation view to this page.
    void RefreshBindings(QObject* sender, const QString& propertyName);

    Platform::NavigationViewItem* _selected = nullptr;
    bool _isBackEnabled = false;

    Platform::NavigationView* _navigationView = nullptr;
    QMenu* _webMenu = nullptr;
    QList<QAction*> _webLinks;
    Platform::NavigationViewItem* _exitButton = nullptr;
    Platform::NavigationViewItem* _fullScreenButton = nullptr;
    Platform::SymbolIcon* _symbolBackToWindow = nullptr;
    Platform::SymbolIcon* _symbolFullScreen = nullptr;
    Platform::Frame* _shellFrame = nullptr;
};

}  // namespace ZOLT::Win10::Views
