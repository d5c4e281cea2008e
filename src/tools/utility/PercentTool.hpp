// Everyday percentage questions answered from number parameters alone.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class PercentTool : public TextTool {
  public:
    static constexpr char kId[] = "percent";
    PercentTool();
    using TextTool::run;
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
};

}  // namespace quorvant
