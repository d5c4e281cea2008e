// Runs the work a heavy family's module registered for a tool id, loading the module on first use.
#pragma once

#include <string>

#include "core/module/Module.hpp"

namespace quorvant {

class ToolModules {
  public:
    // The work registered for `toolId` in the module of `family` (libquorvant-<family>.so).
    // Throws ToolError.unavailable when the module or the tool's work cannot be found.
    static const ModuleEntry& find(const std::string& family, const std::string& toolId);

    // Runs that work inside the module; what it throws is thrown again here.
    static ToolResult perform(const std::string& family, const std::string& toolId,
                              const ToolInput& input, const std::string& mode, const Params& params,
                              const ToolContext& context);
};

}  // namespace quorvant
