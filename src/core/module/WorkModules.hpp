// Which modules' tables must list a tool: the module of its heavy family, and any other module a
// tool hands work to by its id (ToolModules::perform). A tool that does the latter says so by
// being a HandsWorkToModules, so the check over the catalogue finds every such module.
#pragma once

#include <string>
#include <vector>

#include "core/module/ModuleTool.hpp"
#include "core/tool/Tool.hpp"

namespace quorvant {

class HandsWorkToModules {
  public:
    virtual ~HandsWorkToModules() = default;
    // Module names (base/ModuleNames.hpp) besides the tool's own family's.
    virtual std::vector<std::string> otherWorkModules() const = 0;
    // The modes the tool does itself, without a module; every other mode has its row in one of
    // the modules.
    virtual std::vector<std::string> modesDoneHere() const { return {}; }
};

inline std::vector<std::string> workModules(const Tool& tool) {
    std::vector<std::string> modules;
    if (const auto* moduleTool = dynamic_cast<const ModuleTool*>(&tool))
        modules.push_back(moduleTool->family());
    if (const auto* hands = dynamic_cast<const HandsWorkToModules*>(&tool))
        for (std::string& module : hands->otherWorkModules()) modules.push_back(std::move(module));
    return modules;
}

}  // namespace quorvant
