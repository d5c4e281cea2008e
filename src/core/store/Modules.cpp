/*
 * Gives each optional feature a stored name and keeps its flag in the defaults under a key built
 * from that name. The lookup by name and the key both rest on rawValue, so changing a string there
 * cuts off flags already saved under the old key.
 */
#include "core/store/Modules.hpp"

#include "core/store/Defaults.hpp"

namespace quorvant {

// moduleNamed searches this list, so a module left out of it cannot be found by name.
const std::array<Module, 9>& allModules() {
    static const std::array<Module, 9> all{
        Module::clipboard,    Module::cpuMeter,      Module::windowKeys,
        Module::shelfShake,   Module::expander,      Module::reverseScroll,
        Module::menuBarHider, Module::folderActions, Module::browserRouter,
    };
    return all;
}

std::string_view rawValue(Module module) {
    switch (module) {
        case Module::clipboard:
            return "clipboard";
        case Module::cpuMeter:
            return "cpuMeter";
        case Module::windowKeys:
            return "windowKeys";
        case Module::shelfShake:
            return "shelfShake";
        case Module::expander:
            return "expander";
        case Module::reverseScroll:
            return "reverseScroll";
        case Module::menuBarHider:
            return "menuBarHider";
        case Module::folderActions:
            return "folderActions";
        case Module::browserRouter:
            return "browserRouter";
    }
    // Reached only by a value outside the enum.
    return {};
}

std::optional<Module> moduleNamed(std::string_view text) {
    for (Module m : allModules())
        if (rawValue(m) == text) return m;
    return std::nullopt;
}

std::string moduleKey(Module module) {
    return "module." + std::string(rawValue(module));
}

bool isOn(const Defaults& defaults, Module module) {
    const auto value = defaults.value(moduleKey(module));
    // Each test guards the next: a stored false passes the first two and fails the last.
    return value && value->boolean() && *value->boolean();
}

void setOn(Defaults& defaults, Module module, bool on) {
    defaults.set(moduleKey(module), Json(on));
}

}  // namespace quorvant
