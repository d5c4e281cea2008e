// The nine optional background features and their on/off flags in the defaults
// ("module.clipboard" …). Every flag is off until the user turns it on; writing a flag only
// stores it: the desktop program brings the running machinery in line when it applies them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quorvant {

class Defaults;

enum class Module {
    clipboard,
    cpuMeter,
    windowKeys,
    shelfShake,
    expander,
    reverseScroll,
    menuBarHider,
    folderActions,
    browserRouter,
};

// All nine in declaration order.
const std::array<Module, 9>& allModules();
// The case name, e.g. "cpuMeter".
std::string_view rawValue(Module module);
// The module whose case name is exactly `text` (case-sensitive).
std::optional<Module> moduleNamed(std::string_view text);
// "module." followed by the case name.
std::string moduleKey(Module module);

// The stored flag; false when absent or not a flag.
bool isOn(const Defaults& defaults, Module module);
void setOn(Defaults& defaults, Module module, bool on);

}  // namespace quorvant
