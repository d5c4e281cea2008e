// The transformer's work: rotate, flip, square and circle crops, rounded corners, borders,
// margin crops and trims.
#include <algorithm>
#include <cmath>

#include "core/module/ModuleWork.hpp"
#include "tools/design/RGB.hpp"
#include "tools/images/ImageTools.hpp"
#include "tools/images/ImageWork.hpp"

namespace quorvant {

namespace {

Rgba borderColor(const std::string& text) {
    std::optional<RGB> parsed = RGB::parse(text);
    if (!parsed) return Rgba{0, 0, 0, 255};
    auto byte = [](double v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    return Rgba{byte(parsed->r), byte(parsed->g), byte(parsed->b), byte(parsed->a)};
}

std::optional<Image> transformed(const Image& image, const std::string& mode,
                                 const Params& params) {
    const std::int64_t W = image.width(), H = image.height();
    if (mode == "rotate") return Img::rotate(image, static_cast<double>(params.integer("deg")));
    if (mode == "flipH") return Img::flip(image, true);
    if (mode == "flipV") return Img::flip(image, false);
    if (mode == "square" || mode == "circle") {
        const std::int64_t s = std::min(W, H);
        // The centre square; an odd pixel left over is cut from the right or from the top.
        const std::int64_t x = (W - s) / 2, y = (H - s) - (H - s) / 2;
        std::optional<Image> square = Img::crop(image, x, y, s, s);
        if (!square || mode == "square") return square;
        return Img::clipRounded(*square, static_cast<double>(s) / 2);
    }
    if (mode == "rounded") {
        // Past half the shorter side a corner cannot be drawn: the radius stays within its
        // declared 0–50 %.
        static const ImageTransform tool;
        const auto& range = tool.numberRange("radius");
        const double pct = std::clamp(imagework::number(params, "radius"), range.min, range.max);
        return Img::clipRounded(image, pct * static_cast<double>(std::min(W, H)) / 100);
    }
    if (mode == "border") {
        // Kept to a size whose sum cannot overflow; anything near it is refused below anyway.
        const std::int64_t b =
            std::clamp<std::int64_t>(params.integer("width"), 1, 1'000'000'000'000);
        imagework::checkCanvas(W + 2 * b, H + 2 * b);
        return Img::compose(image, W + 2 * b, H + 2 * b, borderColor(params["color"]), b, b);
    }
    if (mode == "crop") {
        auto part = [&](const char* id, std::int64_t side) {
            return static_cast<std::int64_t>(
                std::trunc(imagework::number(params, id) * static_cast<double>(side) / 100));
        };
        const std::int64_t x = part("left", W), x2 = part("right", W);
        const std::int64_t y = part("top", H), y2 = part("bottom", H);
        return Img::crop(image, x, y, std::max<std::int64_t>(W - x - x2, 1),
                         std::max<std::int64_t>(H - y - y2, 1));
    }
    if (mode == "trim") {
        std::optional<ImageTransform::Rect> r =
            ImageTransform::trimRect(image, params.integer("tolerance"));
        if (!r) return std::nullopt;
        return Img::crop(image, r->x, r->y, r->width, r->height);
    }
    throw ToolError::unknownMode(mode);
}

ToolResult transformImage(const ToolInput& input, const std::string& mode, const Params& params,
                          const ToolContext& context) {
    const Path& file = imagework::oneFile(input);
    Image image = Img::load(file);
    // Trimming reads every pixel to find the border, then writes the picture: decoded once into
    // memory, it is never read from the file twice (JPEG 2000's reader can't begin again).
    if (mode == "trim") image = Img::decoded(image, file);
    std::optional<Image> made = transformed(image, mode, params);
    if (!made) throw ToolError::failed("Couldn\u2019t transform the image.");
    // Transparent corners need a format that keeps them.
    const ImageType type =
        mode == "circle" || mode == "rounded" ? Img::type("png") : imagework::redrawType(file);
    return ToolResult::makeFiles({imagework::writeOutput(*made, file, mode, type.preferredExtension,
                                                         type, 0.92, false, context)});
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("imgtransform", {"rotate", quorvant::transformImage},
                     {"flipH", quorvant::transformImage}, {"flipV", quorvant::transformImage},
                     {"square", quorvant::transformImage}, {"circle", quorvant::transformImage},
                     {"rounded", quorvant::transformImage}, {"border", quorvant::transformImage},
                     {"crop", quorvant::transformImage}, {"trim", quorvant::transformImage});
