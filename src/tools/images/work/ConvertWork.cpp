// The converter's work: each image written again in the mode's format.
#include "core/module/ModuleWork.hpp"
#include "tools/images/ImageWork.hpp"

namespace quorvant {

namespace {

ToolResult convertImage(const ToolInput& input, const std::string& mode, const Params& params,
                        const ToolContext& context) {
    const Path& file = imagework::oneFile(input);
    imagework::checkExtensionMode(mode);
    const ImageSource source = Img::source(file);
    const ImageType type = Img::type(mode);
    const double quality = imagework::number(params, "quality") / 100;
    const bool keep = params.flag("keepMeta");
    // An animation stays one in a format that animates, every frame with its delay; any other
    // format, and any other file of several images (a multi-page TIFF), takes the first image.
    if (Img::keepsFrames(source, type))
        return ToolResult::makeFiles({imagework::writeOutput(
            Img::loadAnimation(source), file, "converted", mode, type, quality, keep, context)});
    // A picture of 16 bits a sample keeps them where the format holds them.
    Image image = Img::loadFaithful(source);
    // With metadata kept, the pixels are already upright, so the orientation written is 1.
    return ToolResult::makeFiles(
        {imagework::writeOutput(image, file, "converted", mode, type, quality, keep, context)});
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("imgconvert", quorvant::convertImage);
