// Runs the work a heavy family's module registered for a tool id, loading the module on first use.
// Everything crosses to the module through its C table (ModuleAbi.h).
#pragma once

#include <string>

#include "core/module/ModuleAbi.h"
#include "core/tool/ToolValues.hpp"

namespace quorvant {

class ToolModules {
  public:
    // The table of the module of `family` (libquorvant-<family>.so), checked to be of this
    // program's version and to list `toolId`. Throws ToolError.buildFault when the module can't
    // be loaded, is of another version or has no work for the tool.
    static const QuorvantModuleTable& find(const std::string& family, const std::string& toolId);

    // Runs that work inside the module; how it ended is thrown again here as the same exception.
    static ToolResult perform(const std::string& family, const std::string& toolId,
                              const ToolInput& input, const std::string& mode, const Params& params,
                              const ToolContext& context);
};

}  // namespace quorvant
