// The tools whose work is a window of the desktop program: each asks the program to open its
// window through AppBridge's hook.
#pragma once

#include "core/bridge/AppBridge.hpp"
#include "core/tool/Tool.hpp"

namespace quorvant {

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
    static constexpr char kId[] = "annotate";
    AnnotateTool();
    Request request(const std::string& mode) const override;
};

class PDFEditorTool : public AppWindowTool {
  public:
    static constexpr char kId[] = "pdfedit";
    PDFEditorTool();
    Request request(const std::string& mode) const override;
};

class CalendarTool : public AppWindowTool {
  public:
    static constexpr char kId[] = "calendar";
    CalendarTool();
    Request request(const std::string& mode) const override;
};

class RecorderTool : public AppWindowTool {
  public:
    static constexpr char kId[] = "recorder";
    RecorderTool();
    Request request(const std::string& mode) const override;
};

class ShelfTool : public AppWindowTool {
  public:
    static constexpr char kId[] = "shelf";
    ShelfTool();
    Request request(const std::string& mode) const override;
};

}  // namespace quorvant
