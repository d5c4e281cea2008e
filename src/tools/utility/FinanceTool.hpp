// Personal-finance calculations from number parameters: loans, growth, plans, rates.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class FinanceTool : public TextTool {
  public:
    static constexpr char kId[] = "finance";
    FinanceTool();
    using TextTool::run;
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;

    // An amount with two decimals and thousands grouped by "," ("1,234,567.89", "-5.00").
    static std::string money(double amount);
};

}  // namespace quorvant
