// The "unicode" tool: code points, UTF-8 bytes and names of every scalar; escapes; removing
// invisible characters. The inspect lines are tab-separated fields read back by the result view.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class UnicodeInspector : public TextTool {
  public:
    static constexpr char kId[] = "unicode";
    UnicodeInspector();
    using TextTool::run;
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
};

}  // namespace quorvant
