// Number tools: words, cheque amounts, Roman numerals, prime factors, GCD and LCM, factorials.
#pragma once

#include <cstdint>
#include <optional>

#include "core/tool/Tool.hpp"

namespace quorvant {

class NumberTool : public TextTool {
  public:
    static constexpr char kId[] = "number";
    NumberTool();
    using TextTool::run;
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;

    // Greedy Roman numeral; 0 gives empty text, every thousand above 3999 one more "M".
    static std::string roman(std::uint64_t n);
    // Only the canonical numeral (the one `roman` writes) reads; letter case does not matter.
    static std::optional<std::uint64_t> fromRoman(const std::string& text);
};

}  // namespace quorvant
