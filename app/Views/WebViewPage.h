#pragma once
// A web page of the shop inside the till: the shell's web links open it with
// the link's address; without one it shows the shop's default page (the
// "WebHomeUrl" setting). A ring turns while a page loads, a failure panel
// with a retry link replaces a page that could not be loaded, and the
// toolbar goes back, forward, reloads and opens the page in the browser.
// Only absolute http and https addresses are loaded; anything else shows the
// failure panel. The browser engine starts when the first such page is made.

#include "platform/Page.h"
#include "utilities/Converters.h"

#include <QUrl>

class QLabel;
class QPushButton;
class QWidget;

namespace ZOLT::Platform {
class ProgressRing;
class WebView;
}  // namespace ZOLT::Platform

namespace ZOLT::Win10::Views {

class WebViewPage : public Platform::Page
{
    Q_OBJECT
public:
    using Visibility = Helpers::Visibility;

    Q_INVOKABLE explicit WebViewPage(QWidget* parent = nullptr);
    ~WebViewPage() override;

    // The address the web view shows. Set only notifies a real change.
    QUrl Source() const { return _source; }
    void SetSource(const QUrl& value);
    bool IsLoading() const { return _isLoading; }
    // true also hides the failure panel; the loading panel follows.
    void SetIsLoading(bool value);
    Visibility IsLoadingVisibility() const { return _isLoadingVisibility; }
    void SetIsLoadingVisibility(Visibility value);
    bool IsShowingFailedMessage() const { return _isShowingFailedMessage; }
    // true also ends loading; the failure panel follows.
    void SetIsShowingFailedMessage(bool value);
    Visibility FailedMesageVisibility() const { return _failedMesageVisibility; }
    void SetFailedMesageVisibility(Visibility value);
    // Read from the web view at each get.
    bool IsBackEnabled() const;
    bool IsForwardEnabled() const;

    // The address shown when the page is opened without one.
    static QUrl DefaultAddress();

    // Named controls.
    Platform::WebView* webView() const { return _webView; }
    QWidget* loadingPanel() const { return _loadingPanel; }
    Platform::ProgressRing* progressRing() const { return _progressRing; }
    QWidget* failurePanel() const { return _failurePanel; }
    QPushButton* retryLink() const { return _retryLink; }
    QPushButton* backButton() const { return _backButton; }
    QPushButton* forwardButton() const { return _forwardButton; }
    QPushButton* refreshButton() const { return _refreshButton; }
    QPushButton* openInBrowserButton() const { return _openInBrowserButton; }
    QLabel* addressText() const { return _addressText; }

    // Handlers.
    void OnNavigationCompleted(Platform::WebView* sender, bool isSuccess);
    void OnNavigationStarting(Platform::WebView* sender, const QUrl& address);
    void OnNavigationFailed(Platform::WebView* sender, const QUrl& address, const QString& reason);
    void OnRetry();
    void OnRefresh();
    void OnGoBack();
    void OnGoForward();
    void OnOpenInBrowser();

signals:
    void PropertyChanged(QObject* sender, const QString& propertyName);

protected:
    void OnNavigatedTo(const Platform::NavigationEventArgs& e) override;

private:
    // Stores value and raises PropertyChanged with name, unless storage
    // already holds an equal value.
    template<class T> bool Set(T& storage, const T& value, const QString& propertyName);
    void OnPropertyChanged(const QString& propertyName);

    void InitializeComponent();
    // The one-way bindings of the controls to this page.
    void RefreshBindings(QObject* sender, const QString& propertyName);

    QUrl _source;
    bool _isLoading = false;
    Visibility _isLoadingVisibility = Visibility::Collapsed;
    bool _isShowingFailedMessage = false;
    Visibility _failedMesageVisibility = Visibility::Collapsed;

    Platform::WebView* _webView = nullptr;
    QWidget* _loadingPanel = nullptr;
    Platform::ProgressRing* _progressRing = nullptr;
    QWidget* _failurePanel = nullptr;
    QPushButton* _retryLink = nullptr;
    QPushButton* _backButton = nullptr;
    QPushButton* _forwardButton = nullptr;
    QPushButton* _refreshButton = nullptr;
    QPushButton* _openInBrowserButton = nullptr;
    QLabel* _addressText = nullptr;
};

}  // namespace ZOLT::Win10::Views
