// The hook through which tools that live in a window ask the desktop program to open it, and
// the five tools that use it.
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

// A tool whose work is a window of the desktop program.
class AppWindowTool : public Tool {
  public:
    using Tool::Tool;
    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;

  protected:
    struct Request {
        AppBridge::Window window;
        std::string mode;
        bool passFiles;
    };
    virtual Request request(const std::string& mode) const = 0;
};

class AnnotateTool : public AppWindowTool {
  public:
    AnnotateTool();
    Request request(const std::string& mode) const override;
};

class PDFEditorTool : public AppWindowTool {
  public:
    PDFEditorTool();
    Request request(const std::string& mode) const override;
};

class CalendarTool : public AppWindowTool {
  public:
    CalendarTool();
    Request request(const std::string& mode) const override;
};

class RecorderTool : public AppWindowTool {
  public:
    RecorderTool();
    Request request(const std::string& mode) const override;
};

class ShelfTool : public AppWindowTool {
  public:
    ShelfTool();
    Request request(const std::string& mode) const override;
};

}  // namespace quorvant
