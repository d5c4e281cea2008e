// The screen layer's light half: calls into the screen module, loaded on first use.
#include "platform/screen/Screen.hpp"

#include "base/ModuleLoader.hpp"
#include "base/ModuleNames.hpp"

namespace quorvant::screen {

Outcome displayOff() {
    using F = int (*)();
    F f = nullptr;
    try {
        f = ModuleLoader::shared().function<F>(kScreenModule, "quorvant_screen_display_off");
    } catch (const ToolError&) {
        return Outcome::noX11;
    }
    return static_cast<Outcome>(f());
}

FrontWindow frontWindow(std::optional<int> otherProcess) {
    using F = void (*)(int, FrontWindow*);
    FrontWindow out;
    try {
        auto f = ModuleLoader::shared().function<F>(kScreenModule, "quorvant_screen_front_window");
        f(otherProcess.value_or(0), &out);
    } catch (const ToolError&) {
        out.outcome = Outcome::noX11;
    }
    return out;
}

void moveWindow(const FrontWindow& window, const Box& frame) {
    using F = void (*)(const FrontWindow*, const Box*);
    try {
        auto f = ModuleLoader::shared().function<F>(kScreenModule, "quorvant_screen_move_window");
        f(&window, &frame);
    } catch (const ToolError&) {
    }
}

}  // namespace quorvant::screen
