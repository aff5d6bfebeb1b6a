#include "platform/WebView.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLibrary>
#include <QTimer>
#include <QVBoxLayout>

namespace ZOLT::Platform {

namespace {

WebView::EngineFactory& Factory()
{
    static WebView::EngineFactory factory;
    return factory;
}

// Stands in for the engine when it cannot be loaded: every navigation fails
// with the reason, after the caller has returned, as a real one would.
class NoEngineSurface final : public QLabel, public WebEngineSurface
{
public:
    NoEngineSurface(QWidget* host, const WebEngineEvents& events, const QString& reason)
        : QLabel(host),
          m_events(events),
          m_reason(reason)
    {}

    QWidget* Widget() override { return this; }
    QUrl Source() const override { return m_source; }
    void Navigate(const QUrl& address) override
    {
        m_source = address;
        Fail();
    }
    void Refresh() override { Fail(); }
    bool CanGoBack() const override { return false; }
    bool CanGoForward() const override { return false; }
    void GoBack() override {}
    void GoForward() override {}

private:
    void Fail()
    {
        QTimer::singleShot(0, this, [this] {
            m_events.Starting(m_source);
            m_events.Completed(false);
            m_events.Failed(m_source, m_reason);
        });
    }

    WebEngineEvents m_events;
    QString m_reason;
    QUrl m_source;
};

// Qt WebEngine warns that it starts after the application object and without
// a shared OpenGL context made at start-up: that is the point of loading it
// late, and the module makes the context itself (see WebEngineView.cpp).
class QuietLateStartWarnings
{
public:
    QuietLateStartWarnings() { s_previous = qInstallMessageHandler(&Filter); }
    ~QuietLateStartWarnings() { qInstallMessageHandler(s_previous); }

private:
    static void Filter(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg && message.contains(QLatin1String("AA_ShareOpenGLContexts")))
            return;
        s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
};

// The engine module: beside the program, else where the build put it.
CreateWebEngineSurfaceFunction LoadEngine(QString* error)
{
    static CreateWebEngineSurfaceFunction create = nullptr;
    static QString loadError;
    static bool tried = false;
    if (!tried) {
        tried = true;
        QStringList places{
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libzolt_webengine.so"))};
#ifdef ZOLT_WEBENGINE_MODULE
        places << QStringLiteral(ZOLT_WEBENGINE_MODULE);
#endif
        QStringList errors;
        for (const QString& place : places) {
            QLibrary module(place);
            if (!module.load()) {
                errors << module.errorString();
                continue;
            }
            // The engine is never unloaded: Chromium cannot be started twice.
            create = reinterpret_cast<CreateWebEngineSurfaceFunction>(module.resolve(CreateWebEngineSurfaceName));
            if (create)
                break;
            errors << module.errorString();
        }
        if (!create)
            loadError = errors.join(QStringLiteral("; "));
    }
    *error = loadError;
    return create;
}

}  // namespace

WebView::WebView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // The events go out only while this view lives, not while the engine
    // winds down with it.
    WebEngineEvents events{
        [this, alive = m_alive](const QUrl& address) {
            if (*alive)
                emit NavigationStarting(this, address);
        },
        [this, alive = m_alive](bool isSuccess) {
            if (*alive)
                emit NavigationCompleted(this, isSuccess);
        },
        [this, alive = m_alive](const QUrl& address, const QString& reason) {
            if (*alive)
                emit NavigationFailed(this, address, reason);
        },
    };

    if (Factory()) {
        m_surface = Factory()(this, events);
    } else {
        QuietLateStartWarnings quiet;
        QString error;
        if (CreateWebEngineSurfaceFunction create = LoadEngine(&error))
            m_surface = create(this, events);
        else
            m_surface = new NoEngineSurface(this, events, tr("The web engine could not be loaded: %1").arg(error));
    }
    m_widget = m_surface->Widget();
    layout->addWidget(m_widget);
}

WebView::~WebView()
{
    *m_alive = false;
    delete m_widget.data();
}

void WebView::SetEngineFactory(EngineFactory factory)
{
    Factory() = std::move(factory);
}

QUrl WebView::Source() const
{
    return m_widget ? m_surface->Source() : QUrl();
}
void WebView::SetSource(const QUrl& address)
{
    if (m_widget)
        m_surface->Navigate(address);
}
void WebView::Refresh()
{
    if (m_widget)
        m_surface->Refresh();
}
bool WebView::CanGoBack() const
{
    return m_widget && m_surface->CanGoBack();
}
bool WebView::CanGoForward() const
{
    return m_widget && m_surface->CanGoForward();
}
void WebView::GoBack()
{
    if (m_widget)
        m_surface->GoBack();
}
void WebView::GoForward()
{
    if (m_widget)
        m_surface->GoForward();
}

}  // namespace ZOLT::Platform
