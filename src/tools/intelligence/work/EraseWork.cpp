// The erase tool's work: one area of each image filled from its surroundings, written as a new
// PNG beside the input.
#include <algorithm>
#include <optional>

#include "core/module/ModuleWork.hpp"
#include "tools/images/ImageWork.hpp"
#include "tools/intelligence/Inpaint.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"
#include "tools/intelligence/IntelligenceWork.hpp"

namespace quorvant {

namespace {

// Serves both modes; the mode matters only to EraseTool::area, which takes it with the parameters
// and the image's size to give the rectangle. The fill works on premultiplied pixels, which are
// converted back before they become an image again.
ToolResult eraseArea(const ToolInput& input, const std::string& mode, const Params& params,
                     const ToolContext& context) {
    if (input.kind() != ToolInput::Kind::files || input.files().size() != 1)
        throw ToolError::invalidInput("Add one image file.");
    const Path& file = input.files().front();
    Image image = Img::load(file);
    const int W = image.width(), H = image.height();
    const EraseTool::Area a = EraseTool::area(mode, params, W, H);
    std::optional<std::vector<std::uint8_t>> rgba = Img::premultipliedRgba(image);
    if (!rgba) throw ToolError::failed("Erase failed.");
    Inpaint::Pixels pixels{W, H, std::move(*rgba)};
    const std::vector<bool> mask = Inpaint::mask(W, H, {{a.x, a.y, a.width, a.height}});
    std::optional<Inpaint::Pixels> filled = Inpaint::fill(pixels, mask, context.stop);
    // Comes before the test of the result, so that a fill cut short by a cancel is reported as
    // cancelled and not as a failed erase.
    context.checkCancelled();
    if (!filled) throw ToolError::failed("Erase failed.");
    // The image layer takes straight colour.
    std::vector<std::uint8_t>& px = filled->rgba;
    // Changes the filled picture's own buffer through the reference, so px holds straight colour
    // by the time fromRgba reads it.
    intelligencework::unpremultiply(px);
    const Image result = Img::fromRgba(W, H, px);
    return ToolResult::makeFiles({imagework::writeOutput(
        result, file, "erased", "png", Img::type("png"), std::nullopt, false, context)});
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("erase", {"rect", quorvant::eraseArea}, {"corner", quorvant::eraseArea});
