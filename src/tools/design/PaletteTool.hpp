// The palette generator: a 50–950 lightness scale, hue harmonies, tints and shades of one
// colour, or a random five-colour palette.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class PaletteTool : public TextTool {
  public:
    static constexpr char kId[] = "palette";
    PaletteTool();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;
};

}  // namespace quorvant
