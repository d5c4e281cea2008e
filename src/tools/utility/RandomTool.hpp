// Random values from the secure generator: numbers in a range, dice, coins, picks from a list
// and teams.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class RandomTool : public TextTool {
  public:
    static constexpr char kId[] = "random";
    RandomTool();
    // Runs without input but still offers a text field for the lists it picks from.
    InputKind inputKind() const override { return InputKind::text(); }
    using TextTool::run;
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
};

}  // namespace quorvant
