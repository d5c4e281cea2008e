// The "frequency" tool: top words with their share, repeated phrases and doubled words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/tool/Tool.hpp"

namespace quorvant {

class WordFrequency : public TextTool {
  public:
    static constexpr char kId[] = "frequency";
    WordFrequency();

    // The words of the text in order, lower-cased; punctuation and spaces are not tokens.
    static std::vector<std::string> tokens(std::string_view text);

    using TextTool::run;
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
};

}  // namespace quorvant
