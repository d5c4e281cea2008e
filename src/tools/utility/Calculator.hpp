// The scientific calculator: one expression per line, each able to use the previous result.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class Calculator : public TextTool {
  public:
    static constexpr char kId[] = "calc";
    Calculator();
    using TextTool::run;
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
};

}  // namespace quorvant
