// Runs the work a heavy family's module registered for a tool id, loading the module on first use.
// Everything crosses to the module through its C table (ModuleAbi.h).
#pragma once

#include <string>
#include <vector>

#include "core/module/ModuleAbi.h"
#include "core/tool/ToolValues.hpp"

namespace quorvant {

class Tool;

class ToolModules {
  public:
    // The table of the module of `family` (libquorvant-<family>.so), checked to be of this
    // program's version and to list `toolId`. Throws ToolError.buildFault when the module can't
    // be loaded, is of another version or has no work for the tool.
    static const QuorvantModuleTable& find(const std::string& family, const std::string& toolId);

    // The tools the module of `family` has work for, in its order.
    static std::vector<std::string> tools(const std::string& family);
    // The modes the work of `toolId` in that module has a row for, in its order.
    static std::vector<std::string> modes(const std::string& family, const std::string& toolId);

    // Runs that work inside the module; how it ended is thrown again here as the same exception.
    static ToolResult perform(const std::string& family, const std::string& toolId,
                              const ToolInput& input, const std::string& mode, const Params& params,
                              const ToolContext& context);
    // The same for a declared tool: for a mode it declares, the parameters it declares only for
    // other modes are left out, so the work reading one ends in a fault of the build rather than
    // in their defaults, and a declared mode the module has no row for is such a fault too. A
    // mode id it doesn't declare goes to the work with every value, which answers it as the
    // tool's description says (a mode it falls back to, or ToolError.unknownMode).
    static ToolResult perform(const std::string& family, const Tool& tool, const ToolInput& input,
                              const std::string& mode, const Params& params,
                              const ToolContext& context);
};

}  // namespace quorvant
