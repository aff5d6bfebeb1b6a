#pragma once
// The shell's way to move between screens: a process-wide wrapper around the
// content frame that refuses types that are not pages and skips a navigation
// that would show the same page again with the same parameter.

#include "platform/Frame.h"

#include <QObject>
#include <QPointer>

namespace ZOLT::Win10::Services {

class NavigationService : public QObject
{
    Q_OBJECT
public:
    // The object whose signals pass on the frame's navigation events, with
    // the frame as sender.
    static NavigationService* Events();

    // Get: when no frame is held yet, the main window's content is taken if
    // it is a frame. Set: the events follow the new frame.
    static Platform::Frame* Frame();
    static void SetFrame(Platform::Frame* frame);

    static bool CanGoBack();
    static bool CanGoForward();
    // Goes back when the frame can; answers whether it did.
    static bool GoBack();
    static void GoForward();

    // Answers whether the frame navigated. Raises ArgumentException for a
    // type that is not a page.
    static bool Navigate(const QMetaObject* pageType, const QVariant& parameter = {},
                         const Platform::NavigationTransitionInfo& infoOverride = {});
    template<class T>
    static bool Navigate(const QVariant& parameter = {}, const Platform::NavigationTransitionInfo& infoOverride = {})
    {
        return Navigate(&T::staticMetaObject, parameter, infoOverride);
    }

signals:
    void Navigated(QObject* sender, const ZOLT::Platform::NavigationEventArgs& e);
    void NavigationFailed(QObject* sender, ZOLT::Platform::NavigationFailedEventArgs& e);

private:
    NavigationService() = default;

    static void Subscribe(Platform::Frame* frame);

    QPointer<Platform::Frame> _frame;
    QVariant _lastParamUsed;
    QList<QMetaObject::Connection> _subscriptions;
};

}  // namespace ZOLT::Win10::Services
