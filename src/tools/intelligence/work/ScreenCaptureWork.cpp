// The screen capture's reading (the computer family's "screengrab"): the captured area's text
// through the ocr layer, its codes through the analyzer's reader, or the picture itself. The
// capture is taken, and its file removed, by the tool before and after this runs.
#include "core/module/ModuleWork.hpp"
#include "platform/ocr/Ocr.hpp"
#include "tools/intelligence/ImageCodes.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"
#include "tools/intelligence/IntelligenceWork.hpp"
#include "tools/intelligence/OcrReader.hpp"

namespace quorvant {

namespace {

ToolResult readCapture(const ToolInput& input, const std::string& mode, const Params&,
                       const ToolContext& context) {
    if (input.kind() != ToolInput::Kind::files || input.files().size() != 1)
        throw ToolError::invalidInput("Cancelled.");
    const Path& file = input.files().front();
    Image image = Img::load(file);
    if (mode == "shot") return ToolResult::makeImage(Img::pngData(image));
    const int width = image.width(), height = image.height();
    const std::vector<std::uint8_t> gray = intelligencework::grayOverWhite(image, file);
    image = Image(nullptr);
    context.checkCancelled();
    if (mode == "qr") {
        const std::vector<imagecodes::Code> codes = imagecodes::read(gray, width, height);
        if (codes.empty())
            throw ToolError::invalidInput("No QR code or barcode found in that area.");
        std::string text;
        for (const imagecodes::Code& c : codes) text += (text.empty() ? "" : "\n") + c.payload;
        return ToolResult::makeText(text);
    }
    // "ocr" and any other mode: the text in reading order, at the accurate level, in the
    // languages detected on the area.
    OcrReader reader({}, true);
    std::vector<OCRTool::Line> lines;
    for (const ocr::Line& l : reader.lines({width, height, gray, {}}, 0))
        lines.push_back({l.text, l.confidence, l.x, l.y, l.width, l.height});
    const std::string text = OCRTool::text(lines);
    if (text.empty()) throw ToolError::invalidInput("No text found in that area.");
    return ToolResult::makeText(text);
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("screengrab", {"ocr", quorvant::readCapture}, {"qr", quorvant::readCapture},
                     {"shot", quorvant::readCapture});
