// The converter's work: each image written again in the mode's format.
#include "core/module/ModuleWork.hpp"
#include "tools/images/ImageWork.hpp"

namespace quorvant {

namespace {

ToolResult convertImage(const ToolInput& input, const std::string& mode, const Params& params,
                        const ToolContext& context) {
    const Path& file = imagework::oneFile(input);
    imagework::checkExtensionMode(mode);
    Img::source(file);
    // Only the first image of a file with several (an animated GIF, a multi-page TIFF).
    Image image = Img::load(file);
    const ImageType type = Img::type(mode);
    const double quality = imagework::number(params, "quality") / 100;
    // With metadata kept, the pixels are already upright, so the orientation written is 1.
    return ToolResult::makeFiles({imagework::writeOutput(
        image, file, "converted", mode, type, quality, params.flag("keepMeta"), context)});
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("imgconvert", quorvant::convertImage);
