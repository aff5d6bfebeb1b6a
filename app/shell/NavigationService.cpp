/*
 * Keeps one process-wide service object that holds the content frame weakly and re-emits the
 * frame's Navigated and NavigationFailed signals as its own. When no frame was set, the first
 * lookup adopts the main window's content if that is a frame. Navigate rejects non-page types,
 * then compares the page and parameter with the frame's current page and the last successful
 * parameter, and skips a navigation that would repeat them.
 */
#include "shell/NavigationService.h"

#include "platform/ArgumentException.h"
#include "platform/Window.h"

#include <stdexcept>

namespace ZOLT::Win10::Services {

using Platform::Page;

NavigationService* NavigationService::Events()
{
    // The object has no parent and is never deleted here, so it lasts the whole run; the
    // function-local static creates it once.
    static NavigationService* instance = new NavigationService;
    return instance;
}

Platform::Frame* NavigationService::Frame()
{
    NavigationService* self = Events();
    // _frame is a QPointer, so it goes null if the frame is destroyed, and a later call looks up
    // the window's content again.
    if (!self->_frame && Platform::Window::HasCurrent()) {
        if (auto* frame = qobject_cast<Platform::Frame*>(Platform::Window::Current()->Content()))
            Subscribe(frame);
    }
    return self->_frame;
}

void NavigationService::SetFrame(Platform::Frame* frame)
{
    Subscribe(frame);
}

void NavigationService::Subscribe(Platform::Frame* frame)
{
    NavigationService* self = Events();
    // Old connections are cut first so a replaced frame's events stop reaching listeners; a null
    // frame just detaches.
    for (const auto& connection : std::as_const(self->_subscriptions))
        QObject::disconnect(connection);
    self->_subscriptions.clear();
    self->_frame = frame;
    if (!frame)
        return;
    self->_subscriptions = {
        connect(frame, &Platform::Frame::Navigated, self,
                [self](QObject* sender, const Platform::NavigationEventArgs& e) { emit self->Navigated(sender, e); }),
        connect(frame, &Platform::Frame::NavigationFailed, self,
                [self](QObject* sender, Platform::NavigationFailedEventArgs& e) {
                    emit self->NavigationFailed(sender, e);
                }),
    };
}

bool NavigationService::CanGoBack()
{
    Platform::Frame* frame = Frame();
    return frame && frame->CanGoBack();
}

bool NavigationService::CanGoForward()
{
    Platform::Frame* frame = Frame();
    return frame && frame->CanGoForward();
}

bool NavigationService::GoBack()
{
    if (!CanGoBack())
        return false;
    Frame()->GoBack();
    return true;
}

void NavigationService::GoForward()
{
    if (Platform::Frame* frame = Frame())
        frame->GoForward();
}

bool NavigationService::Navigate(const QMetaObject* pageType, const QVariant& parameter,
                                 const Platform::NavigationTransitionInfo& infoOverride)
{
    if (!Page::IsPageType(pageType)) {
        const QString name = pageType ? QString::fromLatin1(pageType->className()) : QString();
        throw Platform::ArgumentException(
            QStringLiteral("Invalid pageType '%1', please provide a valid pageType.").arg(name).toStdString(),
            "pageType");
    }
    Platform::Frame* frame = Frame();
    if (!frame)
        throw std::logic_error("There is no frame to navigate");

    NavigationService* self = Events();
    const bool otherPage = frame->CurrentSourcePageType() != pageType;
    // An invalid parameter never counts as new: on MainPage, Navigate(MainPage) returns false;
    // with last parameter 5, Navigate(MainPage, 5) returns false and Navigate(MainPage, 6)
    // navigates.
    const bool otherParameter = parameter.isValid() && parameter != self->_lastParamUsed;
    if (!otherPage && !otherParameter)
        return false;

    const bool navigated = frame->Navigate(pageType, parameter, infoOverride);
    // Stored only on success, so a failed navigation does not block a retry with the same
    // parameter.
    if (navigated)
        self->_lastParamUsed = parameter;
    return navigated;
}

}  // namespace ZOLT::Win10::Services
