// The character counter: a post's length against the limits of fourteen places people publish
// text, with the X platform's own way of counting, and its SMS segment count.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/tool/Tool.hpp"

namespace quorvant {

class CharacterLimits : public TextTool {
  public:
    static constexpr char kId[] = "limits";
    CharacterLimits();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;

    // The post length as X counts it: every link 23, wide characters (CJK, emoji) 2, others 1.
    static std::int64_t xLength(std::string_view text);
};

}  // namespace quorvant
