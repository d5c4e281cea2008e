// Seven small calculators for running a business, from parameters alone: margin and markup, VAT,
// break-even, freelance rate, runway, LTV : CAC and ROI.
#pragma once

#include <string>

#include "core/tool/Tool.hpp"

namespace quorvant {

class BusinessCalc : public TextTool {
  public:
    static constexpr char kId[] = "bizcalc";
    BusinessCalc();
    using TextTool::run;
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;

    // A figure for people: the user's decimal style with grouping and at most `digits` fraction
    // digits, trailing zeros dropped. Shared with the salary calculator.
    static std::string n(double x, int digits);
};

}  // namespace quorvant
