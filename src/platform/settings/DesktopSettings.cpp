// The settings layer's light half: calls into the settings module, loaded on first use.
#include "platform/settings/DesktopSettings.hpp"

#include "base/ModuleLoader.hpp"
#include "base/ModuleNames.hpp"

namespace quorvant::settings {

namespace {

Outcome callModule(const char* name) {
    using F = void (*)(Outcome*);
    Outcome out;
    F f = nullptr;
    try {
        f = ModuleLoader::shared().function<F>(kSettingsModule, name);
    } catch (const ToolError& e) {
        out.error = e.what();
        return out;
    }
    f(&out);
    return out;
}

}  // namespace

Outcome toggleDarkMode() {
    return callModule("quorvant_settings_toggle_dark");
}
Outcome toggleHiddenFiles() {
    return callModule("quorvant_settings_toggle_hidden");
}

}  // namespace quorvant::settings
