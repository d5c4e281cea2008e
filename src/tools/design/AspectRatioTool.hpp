// The aspect-ratio tool: the simplest ratio of a pixel size, the size scaled to a new width,
// its megapixels and its printed size at a chosen resolution.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class AspectRatioTool : public TextTool {
  public:
    static constexpr char kId[] = "aspect";
    AspectRatioTool();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;
};

}  // namespace quorvant
