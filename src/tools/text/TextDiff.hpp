// The "diff" tool: the shortest edit script between two texts, by lines or by words, as the
// report that the diff view and other tools read back.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class TextDiff : public TextTool {
  public:
    static constexpr char kId[] = "diff";
    TextDiff();

    using TextTool::run;
    // Compares `text` (old) with the parameter "other" (new). Report: "No differences.", or
    // "<n> added, <m> removed", an empty line, then one line per chunk marked "- ", "+ " or
    // two spaces.
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
};

}  // namespace quorvant
