// The "basicauth" tool: builds an HTTP Basic Authorization header, or decodes one.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class BasicAuthTool : public TextTool {
  public:
    static constexpr char kId[] = "basicauth";
    BasicAuthTool();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;
    // Runs without input, yet still offers the input editor for decoding.
    InputKind inputKind() const override { return InputKind::text(); }
};

}  // namespace quorvant
