// The number base tool: one whole number shown in decimal, hex, octal, binary and one chosen base.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class NumberBase : public TextTool {
  public:
    static constexpr char kId[] = "base";
    NumberBase();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;
};

}  // namespace quorvant
