// The "lorem" tool: placeholder paragraphs, sentences or words of pseudo-Latin, optionally
// opening with the classic "Lorem ipsum dolor sit amet …".
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class LoremIpsum : public TextTool {
  public:
    static constexpr char kId[] = "lorem";
    LoremIpsum();

    using TextTool::run;
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
};

}  // namespace quorvant
