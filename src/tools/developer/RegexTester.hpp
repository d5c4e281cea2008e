// The regex tester: whole matches with a count line, matches with their capture groups, the text
// split at the matches, or text escaped so that it matches itself.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class RegexTester : public TextTool {
  public:
    static constexpr char kId[] = "regex";
    RegexTester();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;
};

}  // namespace quorvant
