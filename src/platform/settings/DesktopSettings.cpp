// The settings layer's light half: calls into the settings module, loaded on first use.
#include "platform/settings/DesktopSettings.hpp"

#include "base/LayerTable.hpp"
#include "base/ModuleNames.hpp"
#include "base/ToolError.hpp"
#include "platform/settings/SettingsAbi.h"

namespace quorvant::settings {

namespace {

using Entry = int (*)(int*, int*, QuorvantBuffer*, QuorvantBuffer*);

// The pointer to member picks the table entry, so both toggles share the loading, the buffers and
// the error handling.
Outcome callModule(Entry QuorvantSettingsTable::*entry) {
    Outcome out;
    const QuorvantSettingsTable* t = nullptr;
    try {
        // A static whose initialiser throws stays uninitialised, so a failed load is tried again
        // on the next call, while a successful one is kept for the life of the process.
        static const auto& table =
            layer::table<QuorvantSettingsTable>(kSettingsModule, QUORVANT_SETTINGS_ABI);
        t = &table;
    } catch (const ToolError& e) {
        out.error = e.what();
        return out;
    }
    // The buffers are built from the table's own header, so they can exist only after the load
    // succeeded.
    layer::Buffer error(t->header), message(t->header);
    int ok = 0, value = 0;
    layer::check((t->*entry)(&ok, &value, error.out(), message.out()), message);
    out.ok = ok != 0;
    out.value = value != 0;
    out.error = error.text();
    return out;
}

}  // namespace

Outcome toggleDarkMode() {
    return callModule(&QuorvantSettingsTable::toggle_dark);
}
Outcome toggleHiddenFiles() {
    return callModule(&QuorvantSettingsTable::toggle_hidden);
}

}  // namespace quorvant::settings
