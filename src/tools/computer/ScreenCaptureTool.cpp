/*
 * Picks a colour from the screen, or grabs an area and passes its file on to the intelligence
 * module. Only the colour mode is completed here; the others share one path, in which the module
 * receives this tool, the mode and the captured file as input. Both paths treat an empty result
 * from ScreenGrab as a cancelled selection.
 */
#include "tools/computer/ScreenCaptureTool.hpp"

#include "base/ModuleNames.hpp"
#include "core/module/ToolModules.hpp"
#include "tools/computer/ScreenGrab.hpp"

namespace quorvant {

ScreenCaptureTool::ScreenCaptureTool()
    : Tool({.id = ScreenCaptureTool::kId,
            .title = "Capture from screen",
            .symbol = "camera.viewfinder",
            .layouts = {{.kind = ResultLayout::Kind::swatches, .modes = {"color"}}},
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

// Names the module that perform() calls for every mode except "color".
std::vector<std::string> ScreenCaptureTool::otherWorkModules() const {
    return {kIntelligenceModule};
}

// Has to agree with the branch in perform(): a mode listed here must return before the call to the
// module.
std::vector<std::string> ScreenCaptureTool::modesDoneHere() const {
    return {"color"};
}

ToolResult ScreenCaptureTool::perform(const ToolInput&, const std::string& mode, const Params&,
                                      const ToolContext& context) const {
    if (mode == "color") {
        std::optional<RGB> colour = ScreenGrab::sampleColor(context);
        if (!colour) throw ToolError::invalidInput("Cancelled.");
        return ToolResult::makeText(colour->hex());
    }
    // The capture stays in this local until the call below has returned, since the module is given
    // only the file and the file goes with the capture.
    std::optional<ScreenCapture> capture = ScreenGrab::grab(context);
    if (!capture) throw ToolError::invalidInput("Cancelled.");
    // Reading text and codes needs tesseract and zxing, which live in the intelligence module;
    // the capture's own file goes when this run ends.
    return ToolModules::perform(kIntelligenceModule, *this, ToolInput::makeFiles({capture->file()}),
                                mode, Params{}, context);
}

}  // namespace quorvant
