// The hook through which tools that live in a window ask the desktop program to open it
// (the tools themselves are the family in src/tools/appwindows).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/tool/Tool.hpp"

namespace quorvant {

class AppBridge {
  public:
    // The windows tools name; how the program opens each is its row in the program's table of
    // them (app/links/LaunchWindows.hpp).
    enum class Window { annotate, capture, pdfEditor, recorder, shelf, calendar };

    // Starts opening the window and returns without waiting for it; false when the desktop
    // program has no such window, so that a tool never reports a window it can't show as opened.
    using Hook =
        std::function<bool(Window, const std::string& mode, const std::vector<Path>& files)>;
    // Set once by the desktop program while it launches; absent on the command line.
    static void setOpen(Hook hook);
    static const Hook& open();
};

}  // namespace quorvant
