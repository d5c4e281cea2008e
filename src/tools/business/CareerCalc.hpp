// The salary and offer calculator: pay per year, month, week, day and hour; two offers side by
// side once commuting counts; a raise in real terms.
#pragma once

#include <string>

#include "core/tool/Tool.hpp"

namespace quorvant {

class CareerCalc : public TextTool {
  public:
    static constexpr char kId[] = "salary";
    CareerCalc();
    using TextTool::run;
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
};

}  // namespace quorvant
