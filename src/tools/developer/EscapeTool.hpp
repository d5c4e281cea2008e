// The escape tool: text as a JSON string, SQL literal, shell argument, CSV field or XML text,
// and a JSON string literal back to plain text.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class EscapeTool : public TextTool {
  public:
    static constexpr char kId[] = "escape";
    EscapeTool();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;
};

}  // namespace quorvant
