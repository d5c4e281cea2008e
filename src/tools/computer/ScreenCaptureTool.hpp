// The "screengrab" tool's declaration: text, codes or a picture from a selected area of the
// screen, or a picked colour. The area comes from the desktop portal or a screenshot program;
// the text and codes in it are read in the intelligence module.
#pragma once

#include "core/module/WorkModules.hpp"
#include "core/tool/Tool.hpp"

namespace quorvant {

class ScreenCaptureTool : public Tool, public HandsWorkToModules {
  public:
    static constexpr char kId[] = "screengrab";
    ScreenCaptureTool();

    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;
    std::vector<std::string> otherWorkModules() const override;
    std::vector<std::string> modesDoneHere() const override;
};

}  // namespace quorvant
