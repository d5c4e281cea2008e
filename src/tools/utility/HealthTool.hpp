// Health figures from parameters alone: body-mass index, daily energy needs, running pace.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class HealthTool : public TextTool {
  public:
    static constexpr char kId[] = "health";
    HealthTool();
    using TextTool::run;
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
};

}  // namespace quorvant
