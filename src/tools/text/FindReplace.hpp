// The "replace" tool: every occurrence of a plain text, or every match of a regular
// expression, replaced.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class FindReplace : public TextTool {
  public:
    static constexpr char kId[] = "replace";
    FindReplace();

    using TextTool::run;
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
};

}  // namespace quorvant
