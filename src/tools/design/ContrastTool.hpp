// The contrast checker: a text and a background colour against the WCAG 2.x levels, with the
// nearest text colour that reaches AA when the pair falls short.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class ContrastTool : public TextTool {
  public:
    static constexpr char kId[] = "contrast";
    ContrastTool();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;
};

}  // namespace quorvant
