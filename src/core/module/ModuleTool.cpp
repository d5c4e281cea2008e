/*
 * Forwards a tool's run to `ToolModules`, passing the family and the tool itself along with the
 * arguments.
 */
#include "core/module/ModuleTool.hpp"

#include "core/module/ToolModules.hpp"

namespace quorvant {

ToolResult ModuleTool::perform(const ToolInput& input, const std::string& mode,
                               const Params& params, const ToolContext& context) const {
    return ToolModules::perform(family_, *this, input, mode, params, context);
}

}  // namespace quorvant
