// The image generator's work in the codes module: placeholders, gradients, noise and patterns drawn
// with cairo (text through the draw layer); mesh gradients are the image module's (MeshWork).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/ModuleNames.hpp"
#include "core/module/ModuleWork.hpp"
#include "core/module/ToolModules.hpp"
#include "platform/draw/Paint.hpp"
#include "tools/design/RGB.hpp"
#include "tools/images/CodePictures.hpp"
#include "tools/images/ImageTools.hpp"
#include "tools/images/ImageWork.hpp"

namespace quorvant {

namespace {

constexpr double kPi = 3.14159265358979323846;
const DrawColor kBlack{0, 0, 0, 1};
// Past this pattern size a tile would cost more than drawing the few dots or squares that show.
constexpr std::int64_t kLargestTile = 1024;

[[noreturn]] void cannotGenerate() {
    throw ToolError::failed("Couldn\u2019t generate the image.");
}

ToolResult finish(Canvas& canvas, const Painter& painter) {
    if (!painter.ok()) cannotGenerate();
    return codepictures::pngResult(canvas);
}

double angleOf(const Params& params) {
    const double a = params.number("angle");
    return std::isfinite(a) ? a : 0;
}

void placeholder(Canvas& canvas, Painter& painter, const Params& params, double W, double H) {
    const std::optional<RGB> c1 = RGB::parse(params["c1"]);
    painter.fillRect(0, 0, W, H, codepictures::colour(params["c1"]).value_or(kBlack));
    std::string label = params["label"];
    if (label.empty())
        label = std::to_string(static_cast<std::int64_t>(W)) + " \u00d7 " +
                std::to_string(static_cast<std::int64_t>(H));
    const double size = 0.12 * std::min(W, H);
    // Dark text on light backgrounds, light text on dark ones.
    const double grey = (!c1 || c1->luminance() > 0.5) ? 0.4 : 0.8;
    const DrawColor ink{grey, grey, grey, 1};
    const TextSize line = Draw::text(canvas, label, 0, 0, size, ink, 0.3, true);
    Draw::text(canvas, label, (W - line.width) / 2, (H - line.height) / 2, size, ink, 0.3, false);
}

void gradient(Painter& painter, const Params& params, double W, double H) {
    const double theta = angleOf(params) * kPi / 180;
    const double r = std::hypot(W, H) / 2;
    const DrawColor c1 = codepictures::colour(params["c1"]).value_or(kBlack);
    const DrawColor c2 = codepictures::colour(params["c2"]).value_or(kBlack);
    painter.fillLinearGradient(W / 2 - std::cos(theta) * r, H / 2 + std::sin(theta) * r,
                               W / 2 + std::cos(theta) * r, H / 2 - std::sin(theta) * r, c1, c2);
}

// A repeatable grey value for lattice point (i, j): the noise is the same on every run.
std::uint8_t latticeValue(std::int64_t i, std::int64_t j) {
    std::uint64_t h =
        static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull ^
        (static_cast<std::uint64_t>(j) + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 31;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return static_cast<std::uint8_t>(h & 0xff);
}

ToolResult noise(std::int64_t W, std::int64_t H, std::int64_t P, const ToolContext& context) {
    // One noise value per pixel at the default size 40; larger sizes stretch it into coarser
    // grain, read between lattice points bilinearly.
    const double step = 40.0 / static_cast<double>(P);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(W * H) * 4);
    for (std::int64_t y = 0; y < H; ++y) {
        if ((y & 63) == 0) context.checkCancelled();
        const double v = static_cast<double>(y) * step;
        const std::int64_t j = static_cast<std::int64_t>(std::floor(v));
        const double fy = v - static_cast<double>(j);
        std::uint8_t* row = &rgba[static_cast<std::size_t>(y * W) * 4];
        for (std::int64_t x = 0; x < W; ++x) {
            if (P == 40) {
                // One lattice value per pixel: nothing to blend.
                row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = latticeValue(x, y);
                row[x * 4 + 3] = 255;
                continue;
            }
            const double u = static_cast<double>(x) * step;
            const std::int64_t i = static_cast<std::int64_t>(std::floor(u));
            const double fx = u - static_cast<double>(i);
            const double top = latticeValue(i, j) * (1 - fx) + latticeValue(i + 1, j) * fx;
            const double bottom =
                latticeValue(i, j + 1) * (1 - fx) + latticeValue(i + 1, j + 1) * fx;
            const auto g = static_cast<std::uint8_t>(top * (1 - fy) + bottom * fy + 0.5);
            row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = g;
            row[x * 4 + 3] = 255;
        }
    }
    // Opaque, so the straight bytes are the premultiplied ones the canvas takes.
    Canvas canvas(static_cast<int>(W), static_cast<int>(H));
    Draw::image(canvas, rgba, static_cast<int>(W), static_cast<int>(H), 0, 0);
    return codepictures::pngResult(canvas);
}

void stripes(Painter& painter, const Params& params, double W, double H, std::int64_t P,
             DrawColor c2) {
    const double L = std::hypot(W, H);
    const double p = static_cast<double>(P);
    painter.translate(W / 2, H / 2);
    painter.rotate(angleOf(params));
    // Stripes P / 2 wide at x = −L, −L + P, …, below L: at most 2L / 2 of them, since cairo keeps
    // a side under 32,768 pixels.
    for (double x = -L; x < L; x += p) painter.fillRect(x, -L, p / 2, 2 * L, c2);
}

void dots(Painter& painter, double W, double H, std::int64_t P, DrawColor c2) {
    const double p = static_cast<double>(P);
    if (P <= kLargestTile) {
        Canvas tile(static_cast<int>(P), static_cast<int>(P));
        Painter(tile).fillEllipse(p / 2 - p / 6, p / 2 - p / 6, p / 3, p / 3, c2);
        painter.fillRepeating(tile, 0, 0);
        return;
    }
    for (double y = p / 2; y < H + p; y += p)
        for (double x = p / 2; x < W + p; x += p)
            painter.fillEllipse(x - p / 6, y - p / 6, p / 3, p / 3, c2);
}

void checker(Painter& painter, double W, double H, std::int64_t P, DrawColor c2) {
    const double p = static_cast<double>(P);
    // The square at the bottom-left corner has colour 2, then every other one.
    if (P <= kLargestTile) {
        Canvas tile(static_cast<int>(2 * P), static_cast<int>(2 * P));
        Painter tp(tile);
        tp.fillRect(0, 0, p, p, c2);
        tp.fillRect(p, p, p, p, c2);
        painter.fillRepeating(tile, 0, 0);
        return;
    }
    const auto rows = static_cast<std::int64_t>(H / p), columns = static_cast<std::int64_t>(W / p);
    for (std::int64_t i = 0; i <= rows; ++i)
        for (std::int64_t j = 0; j <= columns; ++j)
            if ((i + j) % 2 == 0)
                painter.fillRect(static_cast<double>(j) * p, static_cast<double>(i) * p, p, p, c2);
}

ToolResult generateImage(const ToolInput& input, const std::string& mode, const Params& given,
                         const ToolContext& context) {
    static const ImageGenerator tool;
    if (!tool.hasMode(mode)) throw ToolError::unknownMode(mode);
    const Params params = tool.mergedParams(given);
    const std::int64_t w = params.integer("w"), h = params.integer("h");
    if (w < 1 || h < 1) throw ToolError::invalidInput("Width and height must be 1 or more.");
    imagework::checkCanvas(w, h);
    // The pattern size, in the modes that draw a pattern.
    const auto P = [&] { return tool.raisedInteger(params, "scale"); };
    if (mode == "noise") return noise(w, h, P(), context);
    // Only the mesh needs libvips (its blur): the image module draws it, so every other picture
    // stays in this small module.
    if (mode == "mesh")
        return ToolModules::perform(kImageModule, tool, input, mode, given, context);

    // Cairo draws up to 32,767 pixels a side.
    if (w > 32767 || h > 32767) cannotGenerate();
    Canvas canvas(static_cast<int>(w), static_cast<int>(h));
    Painter painter(canvas);
    const auto W = static_cast<double>(w), H = static_cast<double>(h);
    if (mode == "placeholder") {
        placeholder(canvas, painter, params, W, H);
    } else if (mode == "gradient") {
        gradient(painter, params, W, H);
    } else {
        painter.fillRect(0, 0, W, H, codepictures::colour(params["c1"]).value_or(kBlack));
        const DrawColor c2 = codepictures::colour(params["c2"]).value_or(kBlack);
        if (mode == "stripes") stripes(painter, params, W, H, P(), c2);
        if (mode == "dots") dots(painter, W, H, P(), c2);
        if (mode == "checker") checker(painter, W, H, P(), c2);
    }
    return finish(canvas, painter);
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("imggen", {"placeholder", quorvant::generateImage},
                     {"gradient", quorvant::generateImage}, {"mesh", quorvant::generateImage},
                     {"noise", quorvant::generateImage}, {"stripes", quorvant::generateImage},
                     {"dots", quorvant::generateImage}, {"checker", quorvant::generateImage});
