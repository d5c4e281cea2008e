/*
 * Translates a mode string into a call on a Caffeine controller and answers with the controller's
 * status text. The tool holds no timer or lock itself; those live in the controller, so a hold
 * outlasts the run that started it.
 */
#include "tools/computer/KeepAwakeTool.hpp"

#include <charconv>

namespace quorvant {

// The pointer is not owned: a controller passed in must outlive the tool. Null means the shared
// one, looked up at each run.
KeepAwakeTool::KeepAwakeTool(Caffeine* caffeine)
    : Tool({.id = KeepAwakeTool::kId,
            .title = "Keep awake",
            .symbol = "cup.and.saucer",
            .category = ToolCategory::mac,
            .summary = "Stop your computer and display from sleeping \u2014 indefinitely or for a "
                       "while. Like systemd-inhibit, from the tray icon.",
            .keywords = {"caffeinate", "caffeine", "prevent sleep", "stay awake", "no sleep",
                         "insomnia"},
            .modes = {{"on", "On"},
                      {"30", "30 minutes"},
                      {"60", "1 hour"},
                      {"120", "2 hours"},
                      {"off", "Off"},
                      {"status", "Status"}},
            .parameters = {ToolParameter::toggle("display", "Let the display sleep", false)},
            .inputKind = InputKind::none(),
            .runsLive = false,
            .actsOnComputer = true,
            .hints = {{"on", "Stops your computer sleeping until you turn it off."}}}),
      caffeine_(caffeine) {}

ToolResult KeepAwakeTool::perform(const ToolInput&, const std::string& mode, const Params& params,
                                  const ToolContext&) const {
    Caffeine& c = caffeine_ ? *caffeine_ : Caffeine::shared();
    // Matters only to the modes that call start(); "off" and "status" ignore it.
    const bool display = params.flag("display");
    std::optional<std::string> refused;
    if (mode == "off") {
        c.stop();
    } else if (mode == "on") {
        refused = c.start(std::nullopt, display);
    } else if (mode != "status") {
        // Any other mode is a number of minutes; one that is not a number keeps it awake until
        // stopped. A negative number means nothing, so it stops at once.
        std::string_view text = mode;
        // from_chars accepts a leading minus but no plus, so "+30" has to lose its sign to be read
        // as 30.
        if (!text.empty() && text.front() == '+') text.remove_prefix(1);
        long long minutes = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), minutes);
        // The whole text must be used up: "30" counts as 30, while "30m" stops at the "m" and,
        // like a number too large for long long, becomes an unlimited hold.
        bool whole = ec == std::errc() && end == text.data() + text.size() && !text.empty();
        // start() raises a negative count to 0, so "-5" gets a timer of zero seconds.
        refused = c.start(whole ? std::optional<long long>(minutes) : std::nullopt, display);
    }
    // By now start() has let go of any earlier hold, so a refusal leaves the computer free to
    // sleep.
    if (refused) throw ToolError::unavailable(*refused);
    return ToolResult::makeText(c.statusText());
}

}  // namespace quorvant
