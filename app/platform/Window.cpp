/*
 * Keeps a single main window in a QPointer: the first Current creates it, and destroying it clears
 * the pointer, so HasCurrent turns false and the next Current makes a new one. Activate shows the
 * window in the preferred launch mode on its first call; later calls only restore and raise it.
 * ApplicationView wraps the top-level window of any widget to enter and leave full screen, keeping
 * the state from before full screen in a dynamic property on that window so that leaving can
 * return to maximised or normal.
 */
#include "platform/Window.h"

#include "platform/ContentSlot.h"
#include "platform/Theme.h"

#include <QScreen>
#include <QVBoxLayout>

namespace ZOLT::Platform {

namespace {
QPointer<Window> g_window;
// Read only by a window's first Activate; changing it afterwards does not affect a window already
// shown.
ApplicationViewWindowingMode g_launchMode = ApplicationViewWindowingMode::Auto;
// The property lives on the window itself, so each ApplicationView over the same window sees the
// same saved state.
constexpr const char* StateBeforeFullScreen = "zoltStateBeforeFullScreen";

// Without a window manager (a kiosk X server) "maximised" alone changes nothing,
// so the window also takes the screen's whole free area itself.
void showFillingScreen(QWidget* window)
{
    if (QScreen* screen = window->screen())
        window->setGeometry(screen->availableGeometry());
    window->showMaximized();
}
}  // namespace

Window::Window()
{
    setWindowTitle(QStringLiteral("ShopPos"));
    setMinimumSize(1024, 640);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    QPalette page = palette();
    page.setColor(QPalette::Window, Theme::PageBackground);
    setPalette(page);
}

Window* Window::Current()
{
    if (!g_window)
        g_window = new Window;
    return g_window;
}

bool Window::HasCurrent()
{
    return !g_window.isNull();
}

void Window::SetContent(QWidget* content)
{
    m_content = ReplaceContent(m_layout, m_content, content);
}

void Window::Activate()
{
    if (!m_activated) {
        m_activated = true;
        switch (g_launchMode) {
        case ApplicationViewWindowingMode::Maximized:
            showFillingScreen(this);
            break;
        case ApplicationViewWindowingMode::FullScreen:
            // A full-screen launch records maximised as the earlier state, so ExitFullScreenMode
            // fills the screen instead of dropping to a normal-size window.
            setProperty(StateBeforeFullScreen, int(Qt::WindowMaximized));
            showFullScreen();
            break;
        case ApplicationViewWindowingMode::Auto:
            show();
            break;
        }
    } else if (isMinimized() || !isVisible()) {
        // Only the minimised flag is cleared, so a maximised or full-screen state survives the
        // restore.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
    }
    // Every call raises the window and gives it focus, whether or not the window was just shown.
    raise();
    activateWindow();
}

ApplicationView ApplicationView::GetForCurrentView()
{
    return ApplicationView(Window::Current());
}

// Any widget inside the window works; a null widget leaves m_window null, and the methods then
// return false or do nothing.
ApplicationView::ApplicationView(QWidget* widget) : m_window(widget ? widget->window() : nullptr) {}

ApplicationViewWindowingMode ApplicationView::PreferredLaunchWindowingMode()
{
    return g_launchMode;
}

void ApplicationView::SetPreferredLaunchWindowingMode(ApplicationViewWindowingMode mode)
{
    g_launchMode = mode;
}

bool ApplicationView::IsFullScreenMode() const
{
    return m_window && m_window->isFullScreen();
}

bool ApplicationView::TryEnterFullScreenMode()
{
    // A hidden window cannot enter full screen, and the call reports false.
    if (!m_window || !m_window->isVisible())
        return false;
    if (m_window->isFullScreen())
        return true;
    // The state is saved before the switch, for example Qt::WindowMaximized, so that exiting can
    // restore it.
    m_window->setProperty(StateBeforeFullScreen, int(m_window->windowState()));
    m_window->showFullScreen();
    // The result is read back from the window, so it can be false if full screen did not take
    // effect.
    return m_window->isFullScreen();
}

void ApplicationView::ExitFullScreenMode()
{
    if (!m_window || !m_window->isFullScreen())
        return;
    const auto before = Qt::WindowStates(m_window->property(StateBeforeFullScreen).toInt());
    // When the property was never set, toInt gives 0, and the window returns to normal size.
    if (before & Qt::WindowMaximized)
        showFillingScreen(m_window);
    else
        m_window->showNormal();
}

}  // namespace ZOLT::Platform
