// The "window" tool: snaps the front window of another program to a half, quarter or third of its
// display, maximizes or centres it, or moves it to the next display (X11 only).
#pragma once

#include <atomic>
#include <optional>

#include "core/tool/Tool.hpp"

namespace quorvant {

class WindowTool : public Tool {
  public:
    static constexpr char kId[] = "window";
    WindowTool();

    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;

    // The whole move: the front window (or, while this program is in front, the last other
    // program's) laid out by `mode`. Throws ToolError.
    static void apply(const std::string& mode);
    // The process of the last other program that was active; the desktop program keeps it.
    static void setLastOtherApp(std::optional<int> pid);
};

}  // namespace quorvant
