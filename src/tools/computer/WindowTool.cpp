/*
 * Moves a window to the place that WindowLayout works out for the chosen mode. perform hands the
 * mode to apply, which asks the screen layer for the window and the monitors, converts the
 * monitors to the coordinates the layouts expect, and moves the window to the result. The process
 * id stored by setLastOtherApp is shared by all instances and tells the screen layer which
 * application is meant.
 */
#include "tools/computer/WindowTool.hpp"

#include "platform/screen/Screen.hpp"
#include "tools/computer/WindowLayout.hpp"

namespace quorvant {

namespace {

// Zero stands for no application. Atomic, so it can be set on one thread while apply reads it on
// another.
std::atomic<int> lastOther{0};

}  // namespace

// The mode ids go unchanged to WindowLayout::place, so the two must agree. "center" has no branch
// of its own there and relies on the fallback that centres the window.
WindowTool::WindowTool()
    : Tool({.id = WindowTool::kId,
            .title = "Window layout",
            .symbol = "macwindow",
            .category = ToolCategory::mac,
            .summary =
                "Snap the front window to halves, quarters, thirds, maximize, center, or the "
                "next display.",
            .keywords = {"window manager", "snap", "tile", "split screen", "maximize", "half",
                         "quarter", "third", "move window"},
            .modes = {{"left", "Left half"},
                      {"right", "Right half"},
                      {"top", "Top half"},
                      {"bottom", "Bottom half"},
                      {"max", "Maximize"},
                      {"almost", "Almost maximize"},
                      {"center", "Center"},
                      {"tl", "Top left quarter"},
                      {"tr", "Top right quarter"},
                      {"bl", "Bottom left quarter"},
                      {"br", "Bottom right quarter"},
                      {"third1", "First third"},
                      {"third2", "Center third"},
                      {"third3", "Last third"},
                      {"twothirds", "First two thirds"},
                      {"next", "Next display"}},
            .inputKind = InputKind::none(),
            .runsLive = false,
            .actsOnComputer = true}) {}

void WindowTool::setLastOtherApp(std::optional<int> pid) {
    lastOther = pid.value_or(0);
}

void WindowTool::apply(const std::string& mode) {
    const int other = lastOther.load();
    // Without a stored id the choice of window is left to the screen layer.
    screen::FrontWindow w =
        screen::frontWindow(other > 0 ? std::optional<int>(other) : std::nullopt);
    if (w.outcome == screen::Outcome::noX11)
        throw ToolError::unavailable("Moving windows needs an X11 session.");
    if (w.outcome != screen::Outcome::done) throw ToolError::failed("No window to move.");
    // The layouts measure displays with the primary display's height, origin bottom-left.
    const double primaryHeight = w.monitors.empty() ? 0 : w.monitors.front().frame.height;
    auto toScreen = [&](const screen::Box& b) {
        // Boxes count y downwards from the top, so the bottom edge becomes the new origin: at a
        // primary height of 1080, a box at y 40 and 1040 high gets y 0.
        return LayoutRect{b.x, primaryHeight - (b.y + b.height), b.width, b.height};
    };
    std::vector<LayoutScreen> screens;
    // The order must be kept, since place takes the first display as the primary one.
    for (const auto& m : w.monitors) screens.push_back({toScreen(m.frame), toScreen(m.visible)});
    // The window's own frame goes in unflipped, because place expects it in window coordinates,
    // and the target comes back in the same ones.
    auto target =
        WindowLayout::place(mode, screens, {w.frame.x, w.frame.y, w.frame.width, w.frame.height});
    if (!target) throw ToolError::failed("There is no display to lay the window out on.");
    screen::moveWindow(w, {target->x, target->y, target->width, target->height});
}

ToolResult WindowTool::perform(const ToolInput&, const std::string& mode, const Params&,
                               const ToolContext&) const {
    // Failures leave apply as exceptions, so the answer below is given only after the move was
    // requested.
    apply(mode);
    return ToolResult::makeText("Done.");
}

}  // namespace quorvant
