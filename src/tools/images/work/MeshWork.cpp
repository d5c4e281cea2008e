// The mesh gradient of the image generator, in the image module because its softening is a
// libvips blur; the codes module, which draws every other picture, hands this mode here.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/module/ModuleWork.hpp"
#include "platform/draw/Paint.hpp"
#include "tools/images/CodePictures.hpp"
#include "tools/images/ImageTools.hpp"
#include "tools/images/ImageWork.hpp"

namespace quorvant {

namespace {

const DrawColor kBlack{0, 0, 0, 1};

[[noreturn]] void cannotGenerate() {
    throw ToolError::failed("Couldn\u2019t generate the image.");
}

ToolResult mesh(const Params& params, double W, double H) {
    struct Anchor {
        const char* id;
        double fx, fy;
    };
    // From the bottom-left corner, y upwards.
    constexpr Anchor anchors[] = {
        {"c1", 0.15, 0.2}, {"c2", 0.85, 0.25}, {"c3", 0.3, 0.85}, {"c4", 0.8, 0.8}};
    // The blur leaves no detail finer than a few pixels of a picture drawn `shrink` times smaller,
    // so the mesh is drawn and softened at that size and enlarged at the end.
    const double sigma = std::max(W, H) / 20;
    const double shrink = std::max(1.0, std::min(sigma / 8, std::min(W, H) / 2));
    const double w = std::max(1.0, std::round(W / shrink)),
                 h = std::max(1.0, std::round(H / shrink));
    Canvas canvas(static_cast<int>(w), static_cast<int>(h));
    Painter painter(canvas);
    painter.fillRect(0, 0, w, h, codepictures::colour(params["c1"]).value_or(kBlack));
    const double R = 0.7 * std::max(w, h);
    for (const Anchor& a : anchors) {
        const DrawColor c = codepictures::colour(params[a.id]).value_or(kBlack);
        painter.fillRadialGradient(a.fx * w, a.fy * h, R, c, {c.r, c.g, c.b, 0});
    }
    if (!painter.ok()) cannotGenerate();
    const Image drawn = Img::fromRgba(canvas.width(), canvas.height(), canvas.rgba());
    const std::optional<Image> full =
        Img::resize(Img::blur(drawn, sigma / shrink), static_cast<int>(W), static_cast<int>(H));
    if (!full) cannotGenerate();
    std::vector<std::uint8_t> png = Img::pngData(*full);
    if (png.empty()) cannotGenerate();
    return ToolResult::makeImage(std::move(png));
}

ToolResult generateMesh(const ToolInput&, const std::string& mode, const Params& given,
                        const ToolContext&) {
    static const ImageGenerator tool;
    if (mode != "mesh") throw ToolError::unknownMode(mode);
    const Params params = tool.mergedParams(given);
    const std::int64_t w = params.integer("w"), h = params.integer("h");
    if (w < 1 || h < 1) throw ToolError::invalidInput("Width and height must be 1 or more.");
    imagework::checkCanvas(w, h);
    return mesh(params, static_cast<double>(w), static_cast<double>(h));
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("imggen", {"mesh", quorvant::generateMesh});
