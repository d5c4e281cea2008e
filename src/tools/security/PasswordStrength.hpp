// The "strength" tool: entropy, rating, offline crack time and warnings for a password. Its
// report layout is read back by the output-shape detector.
#pragma once

#include <string>

#include "core/tool/Tool.hpp"

namespace quorvant {

class PasswordStrength : public TextTool {
  public:
    static constexpr char kId[] = "strength";
    PasswordStrength();

    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;

    // A number of seconds as the report words it: "instant", "55 days" …
    static std::string duration(double seconds);
};

}  // namespace quorvant
