#pragma once
// A read-only look at the app's local settings store. The store belongs to the
// app; core only reads through this view, so core never depends on the app.
// The app sets the current view once at start; code that needs a setting
// asks for it each time, so a change on the settings screen counts at once.

#include <QString>

#include <memory>
#include <optional>

namespace ZOLT::Win10::Core::Services {

class LocalSettingsView
{
public:
    virtual ~LocalSettingsView() = default;

    // The value stored under key as text; nullopt when the key is missing.
    virtual std::optional<QString> Text(const QString& key) const = 0;

    // The view of this process; nullptr until the app sets one (every key
    // then reads as missing). Set and read on the UI thread.
    static void SetCurrent(std::shared_ptr<const LocalSettingsView> view);
    static std::shared_ptr<const LocalSettingsView> Current();
};

}  // namespace ZOLT::Win10::Core::Services
