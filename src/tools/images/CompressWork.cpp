// The compressor's work: a lossy format at a chosen quality, the longest side capped, no
// metadata.
#include <algorithm>

#include "core/module/ModuleWork.hpp"
#include "tools/images/ImageWork.hpp"

namespace quorvant {

namespace {

ToolResult compressImage(const ToolInput& input, const std::string& mode, const Params& params,
                         const ToolContext& context) {
    const Path& file = imagework::oneFile(input);
    imagework::checkExtensionMode(mode);
    const PixelSize size = Img::uprightSize(file);
    const std::int64_t cap = params.integer("max");
    // The cap decides from the header whether to shrink while decoding, so a large photo is never
    // decoded at full size first.
    const bool shrink = cap >= 1 && cap < std::max(size.width, size.height);
    Image image = shrink ? Img::load(file, static_cast<int>(cap)) : Img::load(file);
    const ImageType type = Img::type(mode);
    const double quality = imagework::number(params, "quality") / 100;
    return ToolResult::makeFiles(
        {imagework::writeOutput(image, file, "compressed", mode, type, quality, false, context)});
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("imgcompress", quorvant::compressImage);
