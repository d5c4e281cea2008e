// The resizer's work: fit within a longest side, scale by a percentage, or an exact size that
// crops, pads or stretches.
#include <algorithm>
#include <cmath>

#include "core/module/ModuleWork.hpp"
#include "tools/images/ImageWork.hpp"

namespace quorvant {

namespace {

std::int64_t rounded(double x) {
    return static_cast<std::int64_t>(std::llround(std::clamp(x, -1e15, 1e15)));
}

ToolResult resizeImage(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) {
    const Path& file = imagework::oneFile(input);
    // The header is read once; every decode below starts from it.
    const ImageSource source = Img::source(file);
    const PixelSize upright = Img::uprightSize(source);
    const double W = static_cast<double>(upright.width), H = static_cast<double>(upright.height);
    std::int64_t nw = 1, nh = 1;
    std::optional<Image> made;
    if (mode == "fit" || mode == "percent") {
        if (mode == "fit") {
            const double s = std::min(imagework::number(params, "max") / std::max(W, H), 1.0);
            nw = rounded(W * s);
            nh = rounded(H * s);
        } else {
            const double p = imagework::number(params, "pct") / 100;
            nw = rounded(W * p);
            nh = rounded(H * p);
        }
        nw = std::max<std::int64_t>(nw, 1);
        nh = std::max<std::int64_t>(nh, 1);
        imagework::checkCanvas(nw, nh);
        // Decoded straight to the new size: formats that can shrink while decoding do.
        made = Img::loadScaled(source, static_cast<int>(nw), static_cast<int>(nh));
    } else {
        nw = std::max<std::int64_t>(params.integer("w"), 1);
        nh = std::max<std::int64_t>(params.integer("h"), 1);
        imagework::checkCanvas(nw, nh);
        const std::string& fill = params["fill"];
        const double w = static_cast<double>(nw), h = static_cast<double>(nh);
        if (fill == "stretch") {
            made = Img::loadScaled(source, static_cast<int>(nw), static_cast<int>(nh));
        } else if (fill == "pad") {
            const double s = std::min(w / W, h / H);
            const std::int64_t sw = std::clamp<std::int64_t>(rounded(W * s), 1, nw);
            const std::int64_t sh = std::clamp<std::int64_t>(rounded(H * s), 1, nh);
            Image scaled = Img::loadScaled(source, static_cast<int>(sw), static_cast<int>(sh));
            // Centred; an odd pixel left over goes to the top band.
            const std::int64_t bottom = (nh - sh) / 2;
            made = Img::compose(scaled, nw, nh, Rgba{0, 0, 0, 0}, (nw - sw) / 2, nh - sh - bottom);
        } else {
            // Cover the canvas: the middle of the image with the canvas's proportions, scaled.
            // Cutting first keeps the work to the canvas size, however far the ratios differ.
            const double s = std::max(w / W, h / H);
            const double cw = std::min(W, w / s), ch = std::min(H, h / s);
            Image full = Img::load(file);
            const std::int64_t cx = rounded((W - cw) / 2), cy = rounded((H - ch) / 2);
            std::optional<Image> middle =
                Img::crop(full, cx, cy, std::max<std::int64_t>(rounded(cw), 1),
                          std::max<std::int64_t>(rounded(ch), 1));
            if (middle) made = Img::resize(*middle, static_cast<int>(nw), static_cast<int>(nh));
        }
    }
    if (!made) throw ToolError::failed("Resize failed.");
    const ImageType type = imagework::redrawType(file);
    const std::string suffix = std::to_string(made->width()) + "x" + std::to_string(made->height());
    return ToolResult::makeFiles({imagework::writeOutput(
        *made, file, suffix, type.preferredExtension, type, 0.92, false, context)});
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("imgresize", quorvant::resizeImage);
