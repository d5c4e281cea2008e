// The "awake" tool: keeps the computer awake until turned off or for a number of minutes, through
// the shared keep-awake controller; every mode answers with its status.
#pragma once

#include "core/tool/Tool.hpp"
#include "tools/computer/Caffeine.hpp"

namespace quorvant {

class KeepAwakeTool : public Tool {
  public:
    static constexpr char kId[] = "awake";
    explicit KeepAwakeTool(Caffeine* caffeine = nullptr);

    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;

  private:
    Caffeine* caffeine_;
};

}  // namespace quorvant
