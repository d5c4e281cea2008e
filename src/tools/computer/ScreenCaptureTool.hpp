// The "screengrab" tool's declaration: text, codes or a picture from a selected area of the
// screen, or a picked colour. Its work needs the desktop portal or a screenshot program and is
// not in the registry yet.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class ScreenCaptureTool : public Tool {
  public:
    ScreenCaptureTool();

    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;
};

}  // namespace quorvant
