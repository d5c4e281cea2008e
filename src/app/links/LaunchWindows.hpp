// The windows the program opens when a tool asks through the bridge (core/bridge/AppBridge) or a
// launch option names them, in one table: a row per window, from which the launch options, the
// links' flags and the program's one bridge hook all come. Plain C++, no Qt: the executable reads
// the flags before it hands a launch over (LaunchOptions.hpp).
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "base/ModuleNames.hpp"
#include "core/bridge/AppBridge.hpp"

namespace quorvant::links {

// What the window is handed when it opens.
enum class Handed {
    nothing,
    firstFile,  // the first file, or the person picks one
    mode,       // the tool's mode, which the window opens in
    files,      // every file
};

struct LaunchWindow {
    AppBridge::Window window;
    // How the program names the window where it lists them.
    std::string_view name;
    // The launch option that opens it, a file its operand ("--pdfedit FILE"); empty for none.
    std::string_view flag;
    // The window module it opens in and the module's window; an empty module is the program's own
    // shelf.
    std::string_view module;
    const char* opens;
    Handed handed;
    // Opened once the request has returned rather than at once on the GUI thread: the window
    // asks the person things before it shows.
    bool afterReturn = false;
};

inline constexpr LaunchWindow kLaunchWindows[] = {
    {AppBridge::Window::annotate, "annotate", "--annotate", kAppAnnotateModule, "editor",
     Handed::firstFile},
    {AppBridge::Window::capture, "capture", "", kAppAnnotateModule, "capture", Handed::nothing},
    {AppBridge::Window::pdfEditor, "pdfEditor", "--pdfedit", kAppPdfeditModule, "editor",
     Handed::firstFile, true},
    {AppBridge::Window::recorder, "recorder", "--recorder", kAppRecorderModule, "recorder",
     Handed::mode},
    {AppBridge::Window::shelf, "shelf", "--shelf", "", nullptr, Handed::files},
    {AppBridge::Window::calendar, "calendar", "--calendar", kAppCalendarModule, "calendar",
     Handed::nothing},
};

// In the bridge's order, so each window it names has the row at its place.
static_assert([] {
    for (std::size_t i = 0; i < std::size(kLaunchWindows); ++i)
        if (kLaunchWindows[i].window != static_cast<AppBridge::Window>(i)) return false;
    return true;
}());

// The row of `window`; nothing for a window the program doesn't open.
constexpr const LaunchWindow* launchWindow(AppBridge::Window window) {
    for (const LaunchWindow& row : kLaunchWindows)
        if (row.window == window) return &row;
    return nullptr;
}

}  // namespace quorvant::links
