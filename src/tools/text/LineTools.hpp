// The "lines" tool: shuffle, join, split, affix, wrap, unwrap, reverse text, sort by length.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class LineTools : public TextTool {
  public:
    static constexpr char kId[] = "lines";
    LineTools();
    using TextTool::run;
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
};

}  // namespace quorvant
