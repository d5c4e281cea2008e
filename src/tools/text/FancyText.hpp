// The "fancy" tool: letters and digits in Unicode's styled alphabets, circled, full-width,
// small-capital, upside-down, struck or underlined, and such text back to plain letters.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class FancyText : public TextTool {
  public:
    static constexpr char kId[] = "fancy";
    FancyText();

    using TextTool::run;
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
};

}  // namespace quorvant
