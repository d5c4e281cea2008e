// Everyday cost calculators from parameters alone: trip fuel, electricity, unit prices.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class CostTool : public TextTool {
  public:
    static constexpr char kId[] = "costs";
    CostTool();
    using TextTool::run;
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
};

}  // namespace quorvant
