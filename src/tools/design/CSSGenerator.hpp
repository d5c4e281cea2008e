// The CSS generator: gradients, shadows, corner radii, three surface styles, fluid type,
// px and rem conversion and a modular type scale, all from parameters.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class CSSGenerator : public TextTool {
  public:
    static constexpr char kId[] = "css";
    CSSGenerator();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;
};

}  // namespace quorvant
