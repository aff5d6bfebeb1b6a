#pragma once
// Shows one Page at a time and moves between pages by type, with back and
// forward stacks. A navigation creates the page from its type (or reuses a
// kept one), tells the old page OnNavigatedFrom and the new one
// OnNavigatedTo, and raises Navigated; a page that cannot be created raises
// NavigationFailed instead.

#include "platform/Page.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <exception>

class QVBoxLayout;

namespace ZOLT::Platform {

struct PageStackEntry
{
    const QMetaObject* SourcePageType = nullptr;
    QVariant Parameter;
    NavigationTransitionInfo TransitionInfo;
};

struct NavigationFailedEventArgs
{
    const QMetaObject* SourcePageType = nullptr;
    std::exception_ptr Exception;  // what ended the navigation
    QString Message;  // its message text
    bool Handled = false;  // a handler sets it to swallow the error
};

class Frame : public QWidget
{
    Q_OBJECT
public:
    explicit Frame(QWidget* parent = nullptr);
    ~Frame() override;

    // Navigates to a new page of pageType. Returns true when the page is
    // shown. A type that is not a page raises ArgumentException. When the
    // page cannot be created NavigationFailed is raised; the error is then
    // rethrown unless a handler marked it Handled, in which case the result
    // is false.
    bool Navigate(const QMetaObject* pageType, const QVariant& parameter = {},
                  const NavigationTransitionInfo& info = {});
    template<class T> bool Navigate(const QVariant& parameter = {}, const NavigationTransitionInfo& info = {})
    {
        return Navigate(&T::staticMetaObject, parameter, info);
    }

    Page* Content() const { return m_content; }
    const QMetaObject* CurrentSourcePageType() const;

    bool CanGoBack() const { return !m_backStack.isEmpty(); }
    bool CanGoForward() const { return !m_forwardStack.isEmpty(); }
    // With an empty stack these do nothing and return false.
    bool GoBack();
    bool GoForward();

    const QList<PageStackEntry>& BackStack() const { return m_backStack; }
    const QList<PageStackEntry>& ForwardStack() const { return m_forwardStack; }

signals:
    // Both are emitted synchronously, in subscription order.
    void Navigated(QObject* sender, const ZOLT::Platform::NavigationEventArgs& e);
    void NavigationFailed(QObject* sender, ZOLT::Platform::NavigationFailedEventArgs& e);

private:
    bool NavigateCore(const PageStackEntry& target, NavigationMode mode);
    Page* CreatePage(const QMetaObject* pageType);

    QVBoxLayout* m_layout;
    QPointer<Page> m_content;
    QVariant m_contentParameter;
    NavigationTransitionInfo m_contentTransition;
    QList<PageStackEntry> m_backStack;
    QList<PageStackEntry> m_forwardStack;
    QHash<const QMetaObject*, QPointer<Page>> m_kept;  // NavigationCacheMode::Required
};

}  // namespace ZOLT::Platform
