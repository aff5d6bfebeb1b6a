#pragma once
// A screen shown in a Frame. Page types are Qt meta-objects: a page class has
// Q_OBJECT and a Q_INVOKABLE constructor that takes an optional parent, so the
// frame can create it from its type alone (see Frame::Navigate).

#include <QVariant>
#include <QWidget>

namespace ZOLT::Platform {

class Frame;

enum class NavigationMode { New, Back, Forward };

// Whether the frame keeps a page object between visits. Disabled (the
// default): every visit creates a new page. Required: the frame keeps one
// object of the type and shows it again.
enum class NavigationCacheMode { Disabled, Required };

// How a navigation asks to be animated. The frame does not animate; it hands
// the value to the pages through NavigationEventArgs.
struct NavigationTransitionInfo
{
    enum class Kind { Default, Entrance, Suppress, Drill, Slide };
    Kind kind = Kind::Default;
    bool operator==(const NavigationTransitionInfo&) const = default;
};

struct NavigationEventArgs
{
    const QMetaObject* SourcePageType = nullptr;  // the page type navigated to
    QVariant Parameter;  // invalid when there is none
    NavigationMode Mode = NavigationMode::New;
    NavigationTransitionInfo TransitionInfo;
    class Page* Content = nullptr;  // the page navigated to
};

class Page : public QWidget
{
    Q_OBJECT
public:
    explicit Page(QWidget* parent = nullptr);

    // The frame that shows this page, or none.
    Platform::Frame* Frame() const { return m_frame; }

    NavigationCacheMode CacheMode() const { return m_cacheMode; }
    void SetNavigationCacheMode(NavigationCacheMode mode) { m_cacheMode = mode; }

    // True between Loaded and Unloaded.
    bool IsLoaded() const { return m_loaded; }

    // The page type check of every navigation: a meta-object of a class
    // derived from Page.
    static bool IsPageType(const QMetaObject* type);

signals:
    // The page came on screen (after OnNavigatedTo) / left it again. Not
    // raised when the window is only minimised.
    void Loaded();
    void Unloaded();

protected:
    friend class Platform::Frame;
    // The frame calls these around every navigation; the base does nothing.
    virtual void OnNavigatedTo(const NavigationEventArgs& e);
    virtual void OnNavigatedFrom(const NavigationEventArgs& e);

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Platform::Frame* m_frame = nullptr;
    NavigationCacheMode m_cacheMode = NavigationCacheMode::Disabled;
    bool m_loaded = false;
};

}  // namespace ZOLT::Platform
