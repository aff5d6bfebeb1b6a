#pragma once
// What the web view asks of the browser engine. The engine (Chromium through
// Qt WebEngine) lives in a module of its own that is loaded when the first web
// view is made, so the till neither links nor starts it before a web page is
// opened. This header is the whole contract between the two sides: plain
// virtual calls and callbacks, nothing that either side must link.

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

namespace ZOLT::Platform {

// What the engine reports about its navigations, on the UI thread.
struct WebEngineEvents
{
    std::function<void(const QUrl& address)> Starting;
    // Every navigation that ends ends here, loaded or failed; a failure then
    // also reaches Failed.
    std::function<void(bool isSuccess)> Completed;
    std::function<void(const QUrl& address, const QString& reason)> Failed;
};

class WebEngineSurface
{
public:
    virtual ~WebEngineSurface() = default;

    // The widget that shows the page; owned by the surface's host widget.
    virtual QWidget* Widget() = 0;

    virtual QUrl Source() const = 0;
    virtual void Navigate(const QUrl& address) = 0;
    virtual void Refresh() = 0;
    virtual bool CanGoBack() const = 0;
    virtual bool CanGoForward() const = 0;
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
};

// The module's one entry point, looked up by name.
using CreateWebEngineSurfaceFunction = WebEngineSurface* (*)(QWidget* host, const WebEngineEvents& events);
inline constexpr char CreateWebEngineSurfaceName[] = "ZoltCreateWebEngineSurface";

}  // namespace ZOLT::Platform
