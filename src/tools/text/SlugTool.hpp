// The "slug" tool: each line of a text as lower-case ASCII words joined by dashes or underscores.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class SlugTool : public TextTool {
  public:
    static constexpr char kId[] = "slug";
    SlugTool();

    using TextTool::run;
    // Mode "underscore" joins with "_", any other mode with "-". One slug per non-empty line.
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
};

}  // namespace quorvant
