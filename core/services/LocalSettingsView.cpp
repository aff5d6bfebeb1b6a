/*
 * Keeps the process's settings view in one function-local static: SetCurrent replaces it, and
 * Current returns another shared pointer to the same view.
 */
#include "services/LocalSettingsView.h"

namespace ZOLT::Win10::Core::Services {

namespace {
std::shared_ptr<const LocalSettingsView>& current()
{
    static std::shared_ptr<const LocalSettingsView> view;
    return view;
}
}  // namespace

void LocalSettingsView::SetCurrent(std::shared_ptr<const LocalSettingsView> view)
{
    current() = std::move(view);
}

std::shared_ptr<const LocalSettingsView> LocalSettingsView::Current()
{
    return current();
}

}  // namespace ZOLT::Win10::Core::Services
