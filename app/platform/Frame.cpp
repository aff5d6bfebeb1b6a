/*
 * Implements page navigation: Navigate, GoBack and GoForward all go through NavigateCore, which
 * gets the page from CreatePage, shifts the back and forward stacks, swaps the page in the layout
 * and raises the events. CreatePage reuses a kept page for NavigationCacheMode::Required types and
 * otherwise makes a new instance from the meta-object. m_content, m_contentParameter and
 * m_contentTransition together describe the page on screen and become its stack entry when it is
 * left. Pages that are not kept are deleted later, while kept ones are unparented off screen and
 * deleted by the destructor.
 */
#include "platform/Frame.h"

#include "platform/ArgumentException.h"
#include "platform/Messages.h"

#include <QVBoxLayout>

#include <stdexcept>

namespace ZOLT::Platform {

Frame::Frame(QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    // With no margins or spacing, the page fills the whole frame.
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

// The page on screen is a child widget and is deleted by QWidget itself, so it is skipped here to
// avoid deleting it twice.
Frame::~Frame()
{
    // Kept pages that are not on screen have no parent; they go with the frame.
    for (const auto& page : std::as_const(m_kept))
        if (page && page != m_content)
            delete page.data();
}

const QMetaObject* Frame::CurrentSourcePageType() const
{
    return m_content ? m_content->metaObject() : nullptr;
}

bool Frame::Navigate(const QMetaObject* pageType, const QVariant& parameter, const NavigationTransitionInfo& info)
{
    // The type check comes before anything changes, so a wrong type leaves the stacks and the
    // shown page as they were.
    if (!Page::IsPageType(pageType))
        throw ArgumentException("Frame can only show pages", "pageType");
    return NavigateCore({pageType, parameter, info}, NavigationMode::New);
}

bool Frame::GoBack()
{
    if (m_backStack.isEmpty())
        return false;
    // The entry is only read here; NavigateCore removes it after the page exists, so a failed
    // creation leaves both stacks unchanged.
    return NavigateCore(m_backStack.last(), NavigationMode::Back);
}

bool Frame::GoForward()
{
    if (m_forwardStack.isEmpty())
        return false;
    return NavigateCore(m_forwardStack.last(), NavigationMode::Forward);
}

Page* Frame::CreatePage(const QMetaObject* pageType)
{
    if (auto kept = m_kept.value(pageType))
        return kept;
    // newInstance needs a Q_INVOKABLE constructor and yields null without one.
    QObject* object = pageType->newInstance();
    if (object == nullptr)
        throw std::runtime_error(std::string("The page type '") + pageType->className()
                                 + "' has no invokable constructor");
    auto* page = static_cast<Page*>(object);
    // Only Required pages are remembered; any other mode gets a fresh page on every navigation.
    if (page->CacheMode() == NavigationCacheMode::Required)
        m_kept.insert(pageType, page);
    return page;
}

bool Frame::NavigateCore(const PageStackEntry& target, NavigationMode mode)
{
    Page* page = nullptr;
    try {
        page = CreatePage(target.SourcePageType);
    } catch (...) {
        NavigationFailedEventArgs failed{target.SourcePageType, std::current_exception(),
                                         MessageOf(std::current_exception()), false};
        emit NavigationFailed(this, failed);
        // A handler that sets Handled turns the failure into a false result; otherwise the
        // original exception propagates unchanged.
        if (!failed.Handled)
            std::rethrow_exception(failed.Exception);
        return false;
    }

    NavigationEventArgs e{target.SourcePageType, target.Parameter, mode, target.TransitionInfo, page};

    // The stacks change only once the new page exists.
    Page* old = m_content;
    if (old) {
        const PageStackEntry leaving{old->metaObject(), m_contentParameter, m_contentTransition};
        // Example: with back [A] while showing B, GoBack drops A from back and puts B on forward;
        // GoForward then reverses this, and a new navigation clears forward.
        if (mode == NavigationMode::Back) {
            m_backStack.removeLast();
            m_forwardStack.append(leaving);
        } else {
            if (mode == NavigationMode::Forward)
                m_forwardStack.removeLast();
            else
                m_forwardStack.clear();
            m_backStack.append(leaving);
        }
        // The old page is told before m_content changes, and e already carries the new page.
        old->OnNavigatedFrom(e);
    }

    m_content = page;
    m_contentParameter = target.Parameter;
    m_contentTransition = target.TransitionInfo;
    page->m_frame = this;

    // Navigating to a kept type that is already shown reuses the same object, so nothing is
    // removed or deleted.
    if (old && old != page) {
        m_layout->removeWidget(old);
        old->hide();  // Unloaded
        old->m_frame = nullptr;
        // A kept page is detached rather than deleted, so CreatePage can hand the same object back
        // later.
        if (m_kept.value(old->metaObject()) == old)
            old->setParent(nullptr);
        else
            old->deleteLater();  // it may be the sender of the click that led here
    }

    // The page is added hidden so that Loaded follows OnNavigatedTo.
    if (m_layout->indexOf(page) < 0) {
        page->hide();
        m_layout->addWidget(page);
    }
    // The order is Navigated, then OnNavigatedTo, then show.
    emit Navigated(this, e);
    page->OnNavigatedTo(e);
    page->show();
    return true;
}

}  // namespace ZOLT::Platform
