// The upscaler's work: optional noise smoothing, then Lanczos steps (one up to 2×, two above),
// each followed by an unsharp mask, written as a new JPEG or PNG beside the input.
#include <cmath>
#include <optional>

#include "base/Strings.hpp"
#include "core/module/ModuleWork.hpp"
#include "platform/img/Effects.hpp"
#include "platform/vision/Denoise.hpp"
#include "tools/images/ImageWork.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"
#include "tools/intelligence/IntelligenceWork.hpp"

namespace quorvant {

namespace {

// Results this large or larger are refused before any work: the tool's own limit or the image
// layer's pixel budget, whichever is smaller.
constexpr double kLargestResult = 400'000'000.0;

// Noise smoothed out first, as a bilateral filter keeps edges that enlarging would blur.
Image smoothed(const Image& image, double denoise) {
    if (!(denoise > 0)) return image;
    std::optional<std::vector<std::uint8_t>> rgba = Img::premultipliedRgba(image);
    if (!rgba) throw ToolError::failed("Upscale failed.");
    vision::denoise(*rgba, image.width(), image.height(), denoise / 2000);
    std::vector<std::uint8_t>& px = *rgba;
    intelligencework::unpremultiply(px);
    Image out = Img::fromRgba(image.width(), image.height(), px);
    return image.hasAlpha() ? out : *Img::flatten(out, {255, 255, 255, 255});
}

ToolResult upscaleImages(const ToolInput& input, const std::string& mode, const Params& params,
                         const ToolContext& context) {
    // The mode becomes part of the file name: only the declared factors are taken.
    static const UpscaleTool tool;
    if (!tool.hasMode(mode)) throw ToolError::unknownMode(mode);
    if (input.kind() != ToolInput::Kind::files || input.files().size() != 1)
        throw ToolError::invalidInput("Add one image file.");
    const double f = std::stod(mode);
    const double sharpen = params.number("sharpen"), denoise = params.number("denoise");
    if (!std::isfinite(sharpen) || !std::isfinite(denoise))
        throw ToolError::invalidInput("Sharpen and denoise need ordinary numbers.");
    const Path& file = input.files().front();
    const PixelSize size = Img::uprightSize(file);
    const double pixels = static_cast<double>(size.width) * static_cast<double>(size.height);
    if (pixels * f * f >= std::min(kLargestResult, static_cast<double>(Img::kPixelBudget)))
        throw ToolError::invalidInput("Result would be too large. Try a smaller factor.");
    const Image original = Img::load(file);
    const int W = original.width(), H = original.height();
    const std::int64_t targetW = std::llround(W * f), targetH = std::llround(H * f);
    if (static_cast<double>(targetW) * static_cast<double>(targetH) >=
        std::min(kLargestResult, static_cast<double>(Img::kPixelBudget)))
        throw ToolError::invalidInput("Result would be too large. Try a smaller factor.");
    Image img = smoothed(original, denoise);
    context.checkCancelled();
    const int steps = f > 2 ? 2 : 1;
    const double s = std::pow(f, 1.0 / steps);
    const double radius = 1.2 * s, intensity = sharpen / 100 * 0.6;
    for (int k = 1; k <= steps; ++k) {
        // The last step lands on the exact target; rounding each step on its own could miss it.
        const std::int64_t w = k == steps ? targetW : std::llround(W * s);
        const std::int64_t h = k == steps ? targetH : std::llround(H * s);
        std::optional<Image> next = Img::resize(img, static_cast<int>(w), static_cast<int>(h));
        if (!next) throw ToolError::failed("Upscale failed.");
        img = ImgEffects::sharpen(*next, intensity, radius);
        context.checkCancelled();
    }
    std::string ext = asciiLower(file.extension().string());
    ext = ext == ".jpg" || ext == ".jpeg" ? "jpg" : "png";
    return ToolResult::makeFiles(
        {imagework::writeOutput(img, file, mode + "x", ext, Img::type(ext), 0.92, false, context)});
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("upscale", {"2", quorvant::upscaleImages}, {"3", quorvant::upscaleImages},
                     {"4", quorvant::upscaleImages});
