// The JSON tool: re-writes a JSON or JSON5 text pretty-printed, minified or with sorted keys.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class JSONTool : public TextTool {
  public:
    static constexpr char kId[] = "json";
    JSONTool();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;
};

}  // namespace quorvant
