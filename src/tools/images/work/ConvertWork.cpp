// The converter's work: each image written again in the mode's format.
#include "core/module/ModuleWork.hpp"
#include "core/tool/DeclaredParams.hpp"
#include "tools/images/ImageTools.hpp"
#include "tools/images/ImageWork.hpp"

namespace quorvant {

namespace {

ToolResult convertImage(const ToolInput& input, const std::string& mode, const Params& params,
                        const ToolContext& context) {
    const Path& file = imagework::oneFile(input);
    imagework::checkExtensionMode(mode);
    const ImageSource source = Img::source(file);
    const ImageType type = Img::type(mode);
    // Only the formats that take a quality read it.
    static const ImageConvert tool;
    const double quality =
        declared::readIn(tool, "quality", mode) ? imagework::number(params, "quality") / 100 : 0.9;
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

// One row per format the declaration offers: the format is the mode.
std::vector<ModeWork> formatRows() {
    static const std::vector<ToolMode> modes = ImageConvert().modes();
    std::vector<ModeWork> rows;
    for (const ToolMode& mode : modes) rows.push_back({mode.id.c_str(), convertImage});
    return rows;
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK_ROWS("imgconvert", quorvant::formatRows);
