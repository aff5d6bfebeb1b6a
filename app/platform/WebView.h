#pragma once
// An embedded web page with its navigation events.
//
// The browser engine is loaded when the first web view is made (see
// WebEngineSurface.h); a till that never opens a web page never starts it.
// When the engine cannot be loaded, every navigation fails with the reason,
// so the page that holds the view shows its failure panel.

#include "platform/WebEngineSurface.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace ZOLT::Platform {

class WebView : public QWidget
{
    Q_OBJECT
public:
    explicit WebView(QWidget* parent = nullptr);
    ~WebView() override;

    // The address shown, or being loaded; empty before the first navigation.
    QUrl Source() const;
    // Starts a navigation to address.
    void SetSource(const QUrl& address);

    void Refresh();
    bool CanGoBack() const;
    bool CanGoForward() const;
    void GoBack();
    void GoForward();

    // Makes the engine of every web view made from now on; none restores the
    // real one. Tests put a stand-in here.
    using EngineFactory = std::function<WebEngineSurface*(QWidget* host, const WebEngineEvents& events)>;
    static void SetEngineFactory(EngineFactory factory);

signals:
    void NavigationStarting(ZOLT::Platform::WebView* sender, const QUrl& address);
    void NavigationCompleted(ZOLT::Platform::WebView* sender, bool isSuccess);
    void NavigationFailed(ZOLT::Platform::WebView* sender, const QUrl& address, const QString& reason);

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // Owned through its widget, a child of this view; the engine may end it
    // first when the application quits.
    WebEngineSurface* m_surface = nullptr;
    QPointer<QWidget> m_widget;
};

}  // namespace ZOLT::Platform
