// The browser engine behind Platform::WebView: Chromium through Qt WebEngine.
// Built as a module of its own and loaded when the first web page is opened,
// so the rest of the till never links or starts it.

#include "platform/WebEngineSurface.h"

#include <QCoreApplication>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

#include <utility>

// What Qt WebEngine runs by itself before the application object exists when
// a program links it: it makes the OpenGL context that Chromium's frames are
// shared through. Loaded later, as here, the engine needs it called before
// its first profile (exported by Qt WebEngine, not in its public headers).
namespace QtWebEngineCore {
Q_DECL_IMPORT void initialize();
}

namespace ZOLT::Platform {

namespace {

// Chromium's sandbox cannot run in a process of root (Chromium refuses to
// start); it stays on for every other user. Read when the engine starts, so
// it is decided before the first profile exists.
void PrepareEngine()
{
    QtWebEngineCore::initialize();
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

// One profile for the run, kept in memory only: no cookies, cache, history
// or passwords on disk. What a page's session holds ends with the till.
QWebEngineProfile* TillProfile()
{
    static QWebEngineProfile* profile = [] {
        PrepareEngine();
        auto* p = new QWebEngineProfile(QCoreApplication::instance());  // no storage name: off the record
        p->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        p->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        p->setSpellCheckEnabled(false);
        return p;
    }();
    return profile;
}

// A page's script dialogs (alert, confirm, prompt, and the question before
// leaving a page) are never shown: each would be a modal box over the whole
// till, and a page that raises them in a loop would hold the cashier there.
// They are answered at once as a person who closes them would: alert read,
// confirm and prompt cancelled, the page left. The first of each page is
// logged for whoever wonders what the page wanted.
class TillPage final : public QWebEnginePage
{
public:
    explicit TillPage(QObject* parent) : QWebEnginePage(TillProfile(), parent)
    {
        connect(this, &QWebEnginePage::loadStarted, this, [this] { m_told = false; });
    }

protected:
    void javaScriptAlert(const QUrl& origin, const QString& message) override { Tell(origin, message); }
    bool javaScriptConfirm(const QUrl& origin, const QString& message) override
    {
        // Qt WebEngine asks the question before leaving a page (beforeunload)
        // through confirm, in its own words: the till always leaves.
        if (message == QCoreApplication::translate("QWebEnginePage", LeaveQuestion))
            return true;
        Tell(origin, message);
        return false;
    }
    bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString&, QString*) override
    {
        Tell(origin, message);
        return false;
    }

private:
    static constexpr char LeaveQuestion[] =
        "Are you sure you want to leave this page? Changes that you made may not be saved.";

    void Tell(const QUrl& origin, const QString& message)
    {
        if (std::exchange(m_told, true))
            return;
        qInfo("A dialog of the web page %s was not shown: %s", qPrintable(origin.toString()),
              qPrintable(message.left(200)));
    }

    bool m_told = false;
};

class WebEngineView final : public QWebEngineView, public WebEngineSurface
{
public:
    WebEngineView(QWidget* host, const WebEngineEvents& events) : QWebEngineView(host), m_events(events)
    {
        auto* page = new TillPage(this);
        // The till's own failure panel shows a failed load, not Chromium's page.
        page->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        page->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        setPage(page);
        connect(page, &QWebEnginePage::loadingChanged, this, &WebEngineView::OnLoadingChanged);
        // The window of the till outlives the event loop, the profile does
        // not: a page must be gone before its profile.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { delete this; });
    }

    QWidget* Widget() override { return this; }
    QUrl Source() const override { return url(); }
    void Navigate(const QUrl& address) override
    {
        m_lastRequested = address;
        setUrl(address);
    }
    void Refresh() override
    {
        // A first load that failed left nothing to reload: ask for it again.
        if (history()->count() == 0 && m_lastRequested.isValid())
            setUrl(m_lastRequested);
        else
            reload();
    }
    bool CanGoBack() const override { return history()->canGoBack(); }
    bool CanGoForward() const override { return history()->canGoForward(); }
    void GoBack() override { back(); }
    void GoForward() override { forward(); }

protected:
    // A link that asks for a new window opens here: the till has one window.
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType) override { return this; }

private:
    void OnLoadingChanged(const QWebEngineLoadingInfo& info)
    {
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            m_events.Starting(info.url());
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            m_events.Completed(true);
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            m_events.Completed(false);
            m_events.Failed(info.url(), info.errorString());
            break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            // Replaced by a newer navigation, which reports for itself.
            break;
        }
    }

    WebEngineEvents m_events;
    QUrl m_lastRequested;
};

}  // namespace

}  // namespace ZOLT::Platform

extern "C" Q_DECL_EXPORT ZOLT::Platform::WebEngineSurface* ZoltCreateWebEngineSurface(
    QWidget* host, const ZOLT::Platform::WebEngineEvents& events)
{
    return new ZOLT::Platform::WebEngineView(host, events);
}
