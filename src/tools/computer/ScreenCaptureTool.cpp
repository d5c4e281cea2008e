#include "tools/computer/ScreenCaptureTool.hpp"

namespace quorvant {

ScreenCaptureTool::ScreenCaptureTool()
    : Tool({.id = "screengrab",
            .title = "Capture from screen",
            .category = ToolCategory::mac,
            .summary = "Select an area of the screen and get its text (OCR), read a QR code, or "
                       "pick a color.",
            .keywords = {"screenshot ocr", "copy text from screen", "screen ocr",
                         "scan qr on screen", "color picker", "eyedropper", "pick color"},
            .modes = {{"ocr", "Text from screen"},
                      {"qr", "QR code from screen"},
                      {"color", "Pick color"},
                      {"shot", "Screenshot to clipboard"}},
            .inputKind = InputKind::none(),
            .modeTitlesStandalone = true,
            .runsLive = false,
            .actsOnComputer = true}) {}

ToolResult ScreenCaptureTool::perform(const ToolInput&, const std::string&, const Params&,
                                      const ToolContext&) const {
    throw ToolError::unavailable(
        "Capturing the screen needs the desktop portal or a screenshot program.");
}

}  // namespace quorvant
