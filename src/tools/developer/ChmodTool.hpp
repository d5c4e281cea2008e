// The file mode tool: a Unix mode between 755 and rwxr-xr-x, spelt out per role.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class ChmodTool : public TextTool {
  public:
    static constexpr char kId[] = "chmod";
    ChmodTool();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;
};

}  // namespace quorvant
