// The XML tool: pretty-prints or minifies a document; reading it is also its validation.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class XMLTool : public TextTool {
  public:
    static constexpr char kId[] = "xml";
    XMLTool();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;
};

}  // namespace quorvant
