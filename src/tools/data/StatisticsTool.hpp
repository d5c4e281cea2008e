// The statistics tool: every number found in a text, summarised in twelve lines.
#pragma once

#include <string_view>
#include <vector>

#include "core/tool/Tool.hpp"

namespace quorvant {

class StatisticsTool : public TextTool {
  public:
    static constexpr char kId[] = "stats";
    StatisticsTool();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;

    // The numbers of a text in order: commas separate, a minus sign before digits belongs to
    // the number, and decimal fractions and exponents are read.
    static std::vector<double> numbers(std::string_view text);
};

}  // namespace quorvant
