// The "timer" tool: starts countdowns and a Pomodoro cycle, toggles the stopwatch, lists and
// cancels the timers of the shared controller.
#pragma once

#include <optional>
#include <string_view>

#include "core/tool/Tool.hpp"
#include "tools/computer/Timers.hpp"

namespace quorvant {

class TimerTool : public Tool {
  public:
    static constexpr char kId[] = "timer";
    // Works on the shared timers unless given others.
    explicit TimerTool(Timers* timers = nullptr);

    // "5:00", "90s", "1h 30m", a bare number of minutes; nothing when unreadable.
    static std::optional<double> parseDuration(std::string_view text);
    // The running timers, one line each, or "No timers running.".
    static std::string list(const Timers& timers);

    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;

  private:
    Timers& timers() const { return timers_ ? *timers_ : Timers::shared(); }
    Timers* timers_;
};

}  // namespace quorvant
