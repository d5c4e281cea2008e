// The colour converter: one colour in any notation, shown in every other.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class ColorTool : public TextTool {
  public:
    static constexpr char kId[] = "color";
    ColorTool();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;
};

}  // namespace quorvant
