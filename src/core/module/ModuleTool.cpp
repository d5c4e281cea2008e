#include "core/module/ModuleTool.hpp"

#include "core/module/ModuleLoader.hpp"

namespace quorvant {

ToolResult ModuleTool::perform(const ToolInput& input, const std::string& mode,
                               const Params& params, const ToolContext& context) const {
    return ModuleLoader::shared().perform(family_, id(), input, mode, params, context);
}

}  // namespace quorvant
