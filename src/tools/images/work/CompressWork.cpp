// The compressor's work: a lossy format at a chosen quality, the longest side capped, no
// metadata.
#include <algorithm>
#include <cmath>

#include "core/module/ModuleWork.hpp"
#include "tools/images/ImageTools.hpp"
#include "tools/images/ImageWork.hpp"

namespace quorvant {

namespace {

// Every frame shrunk so its longer side is `cap`, as the still path's decoder shrinks.
Animation capped(const Animation& animation, PixelSize size, std::int64_t cap) {
    const double s =
        static_cast<double>(cap) / static_cast<double>(std::max(size.width, size.height));
    const int w = std::max(1, static_cast<int>(std::lround(static_cast<double>(size.width) * s)));
    const int h = std::max(1, static_cast<int>(std::lround(static_cast<double>(size.height) * s)));
    return imagework::redrawFrames(
        animation, [&](const Image& frame) { return Img::resize(frame, w, h); }, "Resize failed.");
}

ToolResult compressImage(const ToolInput& input, const std::string& mode, const Params& params,
                         const ToolContext& context) {
    const Path& file = imagework::oneFile(input);
    imagework::checkExtensionMode(mode);
    const ImageSource source = Img::source(file);
    const PixelSize size = Img::uprightSize(source);
    const std::int64_t cap = params.integer("max");
    // The cap decides from the header whether to shrink while decoding, so a large photo is never
    // decoded at full size first.
    const bool shrink = cap >= 1 && cap < std::max(size.width, size.height);
    const ImageType type = Img::type(mode);
    const double quality = imagework::number(params, "quality") / 100;
    // An animation compressed to a format that animates keeps every frame and its delay.
    if (Img::keepsFrames(source, type)) {
        Animation animation = Img::loadAnimation(source);
        if (shrink) animation = capped(animation, size, cap);
        return ToolResult::makeFiles({imagework::writeOutput(animation, file, "compressed", mode,
                                                             type, quality, false, context)});
    }
    Image image = shrink ? Img::load(file, static_cast<int>(cap)) : Img::load(file);
    return ToolResult::makeFiles(
        {imagework::writeOutput(image, file, "compressed", mode, type, quality, false, context)});
}

// One row per format the declaration offers: the format is the mode.
std::vector<ModeWork> formatRows() {
    static const std::vector<ToolMode> modes = ImageCompress().modes();
    std::vector<ModeWork> rows;
    for (const ToolMode& mode : modes) rows.push_back({mode.id.c_str(), compressImage});
    return rows;
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK_ROWS("imgcompress", quorvant::formatRows);
