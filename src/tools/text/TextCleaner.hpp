// The "clean" tool: line-oriented clean-ups of a pasted text.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class TextCleaner : public TextTool {
  public:
    static constexpr char kId[] = "clean";
    TextCleaner();
    using TextTool::run;
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
};

}  // namespace quorvant
