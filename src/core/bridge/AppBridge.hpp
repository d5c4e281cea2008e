// The hook through which tools that live in a window ask the desktop program to open it
// (the tools themselves are the family in src/tools/appwindows).
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "core/tool/Tool.hpp"

namespace quorvant {

class AppBridge {
  public:
    enum class Window { annotate, capture, pdfEditor, recorder, shelf, calendar };

    static std::string_view rawValue(Window w);
    // Exact, case-sensitive; anything else gives nothing.
    static std::optional<Window> window(std::string_view rawValue);

    // Starts opening the window and returns without waiting for it; false when the desktop
    // program has no such window, so that a tool never reports a window it can't show as opened.
    using Hook =
        std::function<bool(Window, const std::string& mode, const std::vector<Path>& files)>;
    // Set once by the desktop program while it launches; absent on the command line.
    static void setOpen(Hook hook);
    static const Hook& open();
};

}  // namespace quorvant
