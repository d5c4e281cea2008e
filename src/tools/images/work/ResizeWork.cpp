// The resizer's work: fit within a longest side, scale by a percentage, or an exact size that
// crops, pads or stretches.
#include <algorithm>
#include <cmath>

#include "core/module/ModuleWork.hpp"
#include "tools/images/ImageTools.hpp"
#include "tools/images/ImageWork.hpp"

namespace quorvant {

namespace {

std::int64_t rounded(double x) {
    return static_cast<std::int64_t>(std::llround(std::clamp(x, -1e15, 1e15)));
}

// How the new picture is made from the upright original.
struct Drawing {
    enum class Kind { whole, pad, crop } kind = Kind::whole;
    std::int64_t width = 1, height = 1;                       // the new picture
    std::int64_t scaledW = 1, scaledH = 1;                    // pad: the image inside the canvas
    std::int64_t cropX = 0, cropY = 0, cropW = 1, cropH = 1;  // crop: the part scaled up
};

Drawing plan(const std::string& mode, const Params& params, double W, double H) {
    Drawing d;
    if (mode == "fit" || mode == "percent") {
        if (mode == "fit") {
            const double s = std::min(imagework::number(params, "max") / std::max(W, H), 1.0);
            d.width = rounded(W * s);
            d.height = rounded(H * s);
        } else {
            const double p = imagework::number(params, "pct") / 100;
            d.width = rounded(W * p);
            d.height = rounded(H * p);
        }
        d.width = std::max<std::int64_t>(d.width, 1);
        d.height = std::max<std::int64_t>(d.height, 1);
        return d;
    }
    static const ImageResize tool;
    d.width = tool.raisedInteger(params, "w");
    d.height = tool.raisedInteger(params, "h");
    const std::string& fill = params["fill"];
    const double w = static_cast<double>(d.width), h = static_cast<double>(d.height);
    if (fill == "stretch") return d;
    if (fill == "pad") {
        const double s = std::min(w / W, h / H);
        d.kind = Drawing::Kind::pad;
        d.scaledW = std::clamp<std::int64_t>(rounded(W * s), 1, d.width);
        d.scaledH = std::clamp<std::int64_t>(rounded(H * s), 1, d.height);
        return d;
    }
    // Cover the canvas: the middle of the image with the canvas's proportions, scaled. Cutting
    // first keeps the work to the canvas size, however far the ratios differ.
    const double s = std::max(w / W, h / H);
    const double cw = std::min(W, w / s), ch = std::min(H, h / s);
    d.kind = Drawing::Kind::crop;
    d.cropX = rounded((W - cw) / 2);
    d.cropY = rounded((H - ch) / 2);
    d.cropW = std::max<std::int64_t>(rounded(cw), 1);
    d.cropH = std::max<std::int64_t>(rounded(ch), 1);
    return d;
}

// The scaled image centred on the transparent canvas; an odd pixel left over goes to the top band.
std::optional<Image> padded(const Image& scaled, const Drawing& d) {
    const std::int64_t bottom = (d.height - d.scaledH) / 2;
    return Img::compose(scaled, d.width, d.height, Rgba{0, 0, 0, 0}, (d.width - d.scaledW) / 2,
                        d.height - d.scaledH - bottom);
}

// One upright picture at full size, drawn as planned.
std::optional<Image> redraw(const Image& full, const Drawing& d) {
    const int w = static_cast<int>(d.width), h = static_cast<int>(d.height);
    switch (d.kind) {
        case Drawing::Kind::whole:
            return Img::resize(full, w, h);
        case Drawing::Kind::pad: {
            std::optional<Image> scaled =
                Img::resize(full, static_cast<int>(d.scaledW), static_cast<int>(d.scaledH));
            return scaled ? padded(*scaled, d) : std::nullopt;
        }
        case Drawing::Kind::crop: {
            std::optional<Image> middle = Img::crop(full, d.cropX, d.cropY, d.cropW, d.cropH);
            return middle ? Img::resize(*middle, w, h) : std::nullopt;
        }
    }
    return std::nullopt;
}

ToolResult resizeImage(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) {
    const Path& file = imagework::oneFile(input);
    // The header is read once; every decode below starts from it.
    const ImageSource source = Img::source(file);
    const PixelSize upright = Img::uprightSize(source);
    const Drawing d =
        plan(mode, params, static_cast<double>(upright.width), static_cast<double>(upright.height));
    imagework::checkCanvas(d.width, d.height);
    const ImageType type = imagework::redrawType(file);
    const std::string suffix = std::to_string(d.width) + "x" + std::to_string(d.height);
    // An animation stays one: every frame is redrawn the same way and keeps its delay.
    if (Img::keepsFrames(source, type)) {
        const Animation animation = Img::loadAnimation(source);
        imagework::checkFrames(animation.frames.size(), d.width, d.height);
        const Animation made = imagework::redrawFrames(
            animation, [&](const Image& frame) { return redraw(frame, d); }, "Resize failed.");
        return ToolResult::makeFiles({imagework::writeOutput(
            made, file, suffix, type.preferredExtension, type, 0.92, false, context)});
    }
    std::optional<Image> made;
    const int w = static_cast<int>(d.width), h = static_cast<int>(d.height);
    // Decoded straight to the new size: formats that can shrink while decoding do.
    if (d.kind == Drawing::Kind::whole)
        made = Img::loadScaled(source, w, h);
    else if (d.kind == Drawing::Kind::pad)
        made = padded(
            Img::loadScaled(source, static_cast<int>(d.scaledW), static_cast<int>(d.scaledH)), d);
    else
        made = redraw(Img::load(file), d);
    if (!made) throw ToolError::failed("Resize failed.");
    return ToolResult::makeFiles({imagework::writeOutput(
        *made, file, suffix, type.preferredExtension, type, 0.92, false, context)});
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("imgresize", {"fit", quorvant::resizeImage},
                     {"percent", quorvant::resizeImage}, {"exact", quorvant::resizeImage});
