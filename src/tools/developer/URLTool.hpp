// The URL tool: the parts of a URL, tracking parameters removed, a query string as JSON, and
// campaign (UTM) parameters added to URLs.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class URLTool : public TextTool {
  public:
    static constexpr char kId[] = "url";
    URLTool();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;
};

}  // namespace quorvant
