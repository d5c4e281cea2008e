// The screen layer's light half: calls into the screen module, loaded on first use.
#include "platform/screen/Screen.hpp"

#include "base/ModuleLoader.hpp"

namespace quorvant::screen {

Outcome displayOff() {
    using F = int (*)();
    F f = nullptr;
    try {
        f = ModuleLoader::shared().function<F>("screen", "quorvant_screen_display_off");
    } catch (const ToolError&) {
        return Outcome::noX11;
    }
    return static_cast<Outcome>(f());
}

}  // namespace quorvant::screen
