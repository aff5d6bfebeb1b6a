/*
 * Shows a web page inside the till, with a toolbar (back, forward, reload, the address and open in
 * browser) and two panels laid over the view: a loading box and a full failure panel. The page's
 * state lives in a few fields that change only through setters. Each setter calls Set, which emits
 * PropertyChanged only on a real change, and RefreshBindings turns that name into widget updates,
 * loading the view when Source changes. OnNavigatedTo picks the address, checks it with
 * WebAddress, and either loads it or shows the failure panel; the view's completed and failed
 * events then switch the panels. The loading and failure setters keep the two panels from showing
 * at the same time.
 */
#include "Views/WebViewPage.h"

#include "platform/Launcher.h"
#include "platform/ProgressRing.h"
#include "platform/Theme.h"
#include "platform/WebView.h"
#include "utilities/LocalSettings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ZOLT::Win10::Views {

using Helpers::LocalSettings;
using Helpers::SettingKeys;
using Platform::WebView;

namespace {

// The shop's page shown when no address is given and none is set.
const QString PlaceholderHomePage = QStringLiteral("https://www.example.com/");

// An address the web view may load: absolute, http or https, with a host.
QUrl WebAddress(const QString& text)
{
    const QUrl address(text.trimmed(), QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.isRelative() || address.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return address;
}

}  // namespace

WebViewPage::WebViewPage(QWidget* parent) : Page(parent)
{
    InitializeComponent();
    // With this connection in place, every later setter change reaches the widgets. The call below
    // has an empty name, so it fills all of them once from the starting fields, and it loads
    // nothing while _source is empty.
    connect(this, &WebViewPage::PropertyChanged, this, &WebViewPage::RefreshBindings);
    RefreshBindings(this, QString());

    // The address line is filled once, as the page comes on screen.
    connect(
        this, &Page::Loaded, this,
        [this] {
            // Single-shot and only when empty: the label keeps the address the page was opened
            // with, and links followed inside the view do not change it.
            if (_addressText->text().isEmpty())
                _addressText->setText(_source.toString());
        },
        Qt::SingleShotConnection);
}

WebViewPage::~WebViewPage() = default;

void WebViewPage::InitializeComponent()
{
    // QString::arg replaces every occurrence of the lowest placeholder, so CompactTarget fills
    // min-height and min-width and also the retry button's min-height. %2 is the body size, %3 the
    // accent colour and %4 the body size plus two points.
    setStyleSheet(
        QStringLiteral("QPushButton#toolbar { min-height: %1px; min-width: %1px; padding: 0 16px; font-size: %2pt;"
                       " border: 1px solid #b8c2cc; border-radius: 6px; background: #ffffff; color: #1c2631; }"
                       "QPushButton#toolbar:pressed { background: #e3e8ee; }"
                       "QPushButton#toolbar:disabled { color: #b0b9c3; background: #f0f2f4; }"
                       "QPushButton#retry { border: none; background: transparent; color: %3; font-size: %4pt;"
                       " text-decoration: underline; min-height: %1px; padding: 0 12px; }")
            .arg(Platform::Theme::CompactTarget)
            .arg(Platform::Theme::BodyPointSize)
            .arg(Platform::Theme::Accent.name())
            .arg(Platform::Theme::BodyPointSize + 2));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(8);
    auto makeButton = [toolbar](const QString& text, const QString& tip) {
        auto* button = new QPushButton(text);
        button->setObjectName(QStringLiteral("toolbar"));
        button->setToolTip(tip);
        // NoFocus lets a click on a toolbar button leave keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        toolbar->addWidget(button);
        return button;
    };
    _backButton = makeButton(QStringLiteral("\u2190"), tr("Back"));
    _forwardButton = makeButton(QStringLiteral("\u2192"), tr("Forward"));
    _refreshButton = makeButton(QStringLiteral("\u21bb"), tr("Reload"));
    _addressText = new QLabel;
    // Plain text, so an address is shown as it is and never read as markup.
    _addressText->setTextFormat(Qt::PlainText);
    _addressText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _addressText->setStyleSheet(QStringLiteral("color: #5b6673;"));
    // The Ignored width lets a long address be cut instead of widening the toolbar. With stretch 1
    // the label takes the spare width and pushes the browser button to the right edge.
    _addressText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    toolbar->addWidget(_addressText, 1);
    _openInBrowserButton = makeButton(tr("Open in browser"), tr("Open this page in the web browser"));
    layout->addLayout(toolbar);

    // The web view with the two panels laid over it.
    auto* content = new QGridLayout;
    content->setContentsMargins(0, 0, 0, 0);
    _webView = new WebView;
    // All three widgets share cell 0,0 and later ones paint over earlier ones. The loading box
    // therefore sits over the view, and the failure panel, filled with the page background, hides
    // the view entirely.
    content->addWidget(_webView, 0, 0);

    _loadingPanel = new QWidget;
    _loadingPanel->setAttribute(Qt::WA_StyledBackground);
    _loadingPanel->setStyleSheet(QStringLiteral("background: #ffffff; border-radius: 10px;"));
    auto* loading = new QHBoxLayout(_loadingPanel);
    loading->setContentsMargins(20, 14, 24, 14);
    _progressRing = new Platform::ProgressRing;
    loading->addWidget(_progressRing);
    auto* loadingText = new QLabel(tr("Loading\u2026"));
    loadingText->setStyleSheet(
        QStringLiteral("background: transparent; font-size: %1pt;").arg(Platform::Theme::BodyPointSize + 2));
    loading->addWidget(loadingText);
    // AlignCenter keeps the loading panel at its own size in the middle instead of stretching it
    // over the view, so the page stays visible around it.
    content->addWidget(_loadingPanel, 0, 0, Qt::AlignCenter);

    _failurePanel = new QWidget;
    _failurePanel->setAttribute(Qt::WA_StyledBackground);
    _failurePanel->setStyleSheet(QStringLiteral("background: %1;").arg(Platform::Theme::PageBackground.name()));
    auto* failure = new QVBoxLayout(_failurePanel);
    failure->addStretch(1);
    auto* failureTitle = new QLabel(tr("This page could not be opened."));
    failureTitle->setAlignment(Qt::AlignCenter);
    failureTitle->setStyleSheet(
        QStringLiteral("font-size: %1pt; font-weight: bold;").arg(Platform::Theme::TitlePointSize));
    failure->addWidget(failureTitle);
    auto* failureNote = new QLabel(tr("Check the network connection and the address, then try again."));
    failureNote->setAlignment(Qt::AlignCenter);
    failureNote->setStyleSheet(
        QStringLiteral("color: #5b6673; font-size: %1pt;").arg(Platform::Theme::BodyPointSize + 1));
    failure->addWidget(failureNote);
    _retryLink = new QPushButton(tr("Try again"));
    _retryLink->setObjectName(QStringLiteral("retry"));
    _retryLink->setCursor(Qt::PointingHandCursor);
    _retryLink->setFocusPolicy(Qt::NoFocus);
    failure->addWidget(_retryLink, 0, Qt::AlignHCenter);
    failure->addStretch(2);
    content->addWidget(_failurePanel, 0, 0);
    layout->addLayout(content, 1);

    connect(_webView, &WebView::NavigationCompleted, this, &WebViewPage::OnNavigationCompleted);
    connect(_webView, &WebView::NavigationStarting, this, &WebViewPage::OnNavigationStarting);
    connect(_webView, &WebView::NavigationFailed, this, &WebViewPage::OnNavigationFailed);
    connect(_refreshButton, &QPushButton::clicked, this, &WebViewPage::OnRefresh);
    connect(_openInBrowserButton, &QPushButton::clicked, this, &WebViewPage::OnOpenInBrowser);
    connect(_backButton, &QPushButton::clicked, this, &WebViewPage::OnGoBack);
    connect(_forwardButton, &QPushButton::clicked, this, &WebViewPage::OnGoForward);
    connect(_retryLink, &QPushButton::clicked, this, &WebViewPage::OnRetry);
}

template<class T> bool WebViewPage::Set(T& storage, const T& value, const QString& propertyName)
{
    // An equal value returns false with no signal, so repeating a setter refreshes nothing. For
    // Source, this means setting the address already held does not reload the view.
    if (storage == value)
        return false;
    storage = value;
    OnPropertyChanged(propertyName);
    return true;
}

void WebViewPage::OnPropertyChanged(const QString& propertyName)
{
    emit PropertyChanged(this, propertyName);
}

void WebViewPage::SetSource(const QUrl& value)
{
    Set(_source, value, QStringLiteral("Source"));
}

void WebViewPage::SetIsLoading(bool value)
{
    // Starting a load first clears the failure flag and hides its panel, so the failure panel
    // always goes away when loading begins.
    if (value) {
        Set(_isShowingFailedMessage, false, QStringLiteral("IsShowingFailedMessage"));
        SetFailedMesageVisibility(Visibility::Collapsed);
    }
    Set(_isLoading, value, QStringLiteral("IsLoading"));
    SetIsLoadingVisibility(value ? Visibility::Visible : Visibility::Collapsed);
}

void WebViewPage::SetIsLoadingVisibility(Visibility value)
{
    Set(_isLoadingVisibility, value, QStringLiteral("IsLoadingVisibility"));
}

void WebViewPage::SetIsShowingFailedMessage(bool value)
{
    // Showing the failure first ends the loading state, which hides the loading box and stops the
    // ring. This cannot recurse, because SetIsLoading(false) leaves the failure flag alone.
    if (value)
        SetIsLoading(false);
    Set(_isShowingFailedMessage, value, QStringLiteral("IsShowingFailedMessage"));
    SetFailedMesageVisibility(value ? Visibility::Visible : Visibility::Collapsed);
}

void WebViewPage::SetFailedMesageVisibility(Visibility value)
{
    Set(_failedMesageVisibility, value, QStringLiteral("FailedMesageVisibility"));
}

bool WebViewPage::IsBackEnabled() const
{
    // Back and forward states are read from the view each time rather than stored. They reach the
    // buttons only when their names are announced, as after a completed navigation.
    return _webView->CanGoBack();
}

bool WebViewPage::IsForwardEnabled() const
{
    return _webView->CanGoForward();
}

QUrl WebViewPage::DefaultAddress()
{
    // Returns the stored home address, or the placeholder when none is set. OnNavigatedTo still
    // checks the result with WebAddress, so a bad stored value leads to the failure panel rather
    // than a load.
    return QUrl(LocalSettings::current().text(SettingKeys::WebHomeUrl, PlaceholderHomePage));
}

void WebViewPage::RefreshBindings(QObject*, const QString& name)
{
    // An empty name refreshes every binding; any other name refreshes only the widget of that
    // property. Source is pushed into the view only when it is non-empty, so an empty source never
    // loads anything.
    const bool all = name.isEmpty();
    if ((all || name == QLatin1String("Source")) && !_source.isEmpty())
        _webView->SetSource(_source);
    if (all || name == QLatin1String("IsLoadingVisibility"))
        _loadingPanel->setVisible(_isLoadingVisibility == Visibility::Visible);
    if (all || name == QLatin1String("FailedMesageVisibility"))
        _failurePanel->setVisible(_failedMesageVisibility == Visibility::Visible);
    if (all || name == QLatin1String("IsBackEnabled"))
        _backButton->setEnabled(IsBackEnabled());
    if (all || name == QLatin1String("IsForwardEnabled"))
        _forwardButton->setEnabled(IsForwardEnabled());
    if (all || name == QLatin1String("IsLoading"))
        _progressRing->SetIsActive(_isLoading);
}

void WebViewPage::OnNavigatedTo(const Platform::NavigationEventArgs& e)
{
    // An absent parameter (an invalid QVariant) falls back to the home address. A parameter that
    // is given but does not convert to text becomes an empty string, which WebAddress refuses.
    const QString text = e.Parameter.isValid() ? e.Parameter.toString() : DefaultAddress().toString();
    const QUrl address = WebAddress(text);
    if (address.isEmpty()) {
        // Not a web address: nothing is loaded, the failure panel says so.
        SetIsShowingFailedMessage(true);
    } else {
        // Source is set before IsLoading: the change of Source starts the load through
        // RefreshBindings, and then the loading box appears.
        SetSource(address);
        SetIsLoading(true);
    }
    Page::OnNavigatedTo(e);
}

void WebViewPage::OnNavigationCompleted(WebView*, bool)
{
    SetIsLoading(false);
    SetIsLoadingVisibility(Visibility::Collapsed);
    // A page that loaded is shown, also after a failure (reload, back or
    // forward from the failure panel); a failed load follows with its own event.
    SetIsShowingFailedMessage(false);
    // These names have no field behind them. Announcing them makes RefreshBindings ask the view
    // again, so the back and forward buttons follow the history after each load.
    OnPropertyChanged(QStringLiteral("IsBackEnabled"));
    OnPropertyChanged(QStringLiteral("IsForwardEnabled"));
}

void WebViewPage::OnNavigationStarting(WebView*, const QUrl&) {}

void WebViewPage::OnNavigationFailed(WebView*, const QUrl&, const QString& reason)
{
    // The reason goes only to the log; the panel always shows its fixed message.
    qInfo("A web page could not be loaded: %s", qUtf8Printable(reason));
    SetIsLoading(false);
    SetIsShowingFailedMessage(true);
    SetFailedMesageVisibility(Visibility::Visible);
}

void WebViewPage::OnRetry()
{
    // An address that is no web address stays refused: the ring would turn
    // for a load that never starts.
    if (_source.isEmpty())
        return;
    SetIsShowingFailedMessage(false);
    SetIsLoading(true);
    // Reloads the page the view is on, with the loading box already shown by the flags set just
    // above.
    _webView->Refresh();
}

void WebViewPage::OnRefresh()
{
    // The toolbar reload leaves the loading flags untouched, so no loading box shows. The
    // completed or failed event still settles the failure panel.
    _webView->Refresh();
}

void WebViewPage::OnGoBack()
{
    _webView->GoBack();
}

void WebViewPage::OnGoForward()
{
    _webView->GoForward();
}

void WebViewPage::OnOpenInBrowser()
{
    // Only http and https reach the desktop; the answer is not needed.
    Platform::Launcher::LaunchUri(_webView->Source());
}

}  // namespace ZOLT::Win10::Views
