#pragma once
// The application's one main window and its view modes: the window shows one
// content widget (the shell), opens in the preferred launch mode and can
// switch to full screen and back.

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace ZOLT::Platform {

class Window : public QWidget
{
    Q_OBJECT
public:
    // The main window, created on first use (a QApplication must exist).
    static Window* Current();
    static bool HasCurrent();

    // The content widget, or none; the window takes ownership.
    QWidget* Content() const { return m_content; }
    void SetContent(QWidget* content);

    // Shows the window in the preferred launch mode the first time; later
    // brings it back from minimised and to the front.
    void Activate();

private:
    Window();
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_content;
    bool m_activated = false;
};

enum class ApplicationViewWindowingMode { Auto, Maximized, FullScreen };

class ApplicationView
{
public:
    // The view of the main window.
    static ApplicationView GetForCurrentView();
    // The view of the window that holds widget.
    explicit ApplicationView(QWidget* widget);

    static ApplicationViewWindowingMode PreferredLaunchWindowingMode();
    static void SetPreferredLaunchWindowingMode(ApplicationViewWindowingMode mode);

    bool IsFullScreenMode() const;
    // False (and nothing changes) when the window is not on screen or the
    // platform keeps it out of full screen.
    bool TryEnterFullScreenMode();
    // Back to the mode the window had before full screen.
    void ExitFullScreenMode();

private:
    QPointer<QWidget> m_window;
};

}  // namespace ZOLT::Platform
