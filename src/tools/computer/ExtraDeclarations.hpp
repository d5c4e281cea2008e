// Declarations of the tools whose work is not built yet: the app uninstaller. None is in the
// registry; each joins it with its work (and moves to its family's folder then).
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

// Tools declared ahead of their work: running one says it is not available.
class DeclaredTool : public Tool {
  public:
    using Tool::Tool;
    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;
};

class Uninstaller : public DeclaredTool {
  public:
    Uninstaller();
};

}  // namespace quorvant
