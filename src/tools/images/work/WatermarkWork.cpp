// The watermark tool's work: a mark in a corner, centred or tiled, a caption bar under the image,
// or meme text, drawn over a copy of each image.
#include <algorithm>
#include <cmath>

#include "core/module/ModuleWork.hpp"
#include "platform/draw/Draw.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/design/RGB.hpp"
#include "tools/images/ImageTools.hpp"
#include "tools/images/ImageWork.hpp"

namespace quorvant {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMark = 0.3;  // semibold, for marks and captions
constexpr double kMeme = 0.6;

ToolError cantDraw() {
    return ToolError::failed("Couldn\u2019t draw the watermark.");
}

// A picture's premultiplied bytes drawn at (x, y).
void drawPicture(Canvas& canvas, const Image& picture, double x, double y) {
    std::optional<std::vector<std::uint8_t>> bytes = Img::premultipliedRgba(picture);
    if (!bytes) throw cantDraw();
    Draw::image(canvas, *bytes, picture.width(), picture.height(), x, y);
}

// The text with a soft shadow below it: drawn into a mask, blurred, moved down and laid under
// the text at half-opaque black.
void shadowedText(Canvas& canvas, const std::string& text, double x, double y, double size,
                  DrawColor ink, double fs) {
    const TextSize box = Draw::text(canvas, text, 0, 0, size, ink, kMark, true);
    const double sigma = 0.15 * fs / 2;
    const int pad = static_cast<int>(std::ceil(3 * sigma)) + 2;
    const double w = std::ceil(box.width) + 2 * pad, h = std::ceil(box.height) + 2 * pad;
    // Only a mask the drawing library can hold: a line longer than that is drawn without shadow.
    if (w <= 32767 && h <= 32767 && w * h <= Img::kPixelBudget) {
        Canvas mask(static_cast<int>(w), static_cast<int>(h));
        if (mask.valid()) {
            Draw::text(mask, text, pad, pad, size, DrawColor{0, 0, 0, 0.5}, kMark, false);
            Image shadow =
                Img::blur(Img::fromRgba(mask.width(), mask.height(), mask.rgba()), sigma);
            drawPicture(canvas, shadow, x - pad, y - pad - 0.04 * fs);
        }
    }
    Draw::text(canvas, text, x, y, size, ink, kMark, false);
}

// The brick pattern of marks over a 2W × 2H area turned by 30° about the centre; only the marks
// that reach the image are drawn.
void tiledText(Canvas& canvas, const std::string& text, double fs, DrawColor ink,
               const ToolContext& context) {
    const TextSize box = Draw::text(canvas, text, 0, 0, fs, ink, kMark, true);
    const double w = box.width, h = box.height;
    if (!(w > 0 && h > 0)) return;
    const double W = canvas.width(), H = canvas.height();
    const double turn = kPi / 6, c = std::cos(turn), s = std::sin(turn);
    canvas.translate(W / 2, H / 2);
    canvas.rotate(turn);
    canvas.translate(-W, -H);
    // Where a box corner lands on the image, for culling marks that miss it.
    auto lands = [&](double px, double py) {
        const double ux = px - W, uy = py - H;
        return std::pair<double, double>{W / 2 + c * ux - s * uy, H / 2 + s * ux + c * uy};
    };
    auto reaches = [&](double x, double y) {
        double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
        for (auto [px, py] : {std::pair{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}}) {
            auto [qx, qy] = lands(px, py);
            x0 = std::min(x0, qx), x1 = std::max(x1, qx), y0 = std::min(y0, qy),
            y1 = std::max(y1, qy);
        }
        return x1 >= 0 && x0 <= W && y1 >= 0 && y0 <= H;
    };
    double row = 0, col = 0;
    std::int64_t r = 0;
    bool started = false;
    Draw::textRepeated(canvas, text, fs, ink, kMark, [&](double& x, double& y) {
        for (;;) {
            if (context.cancelled()) return false;
            if (!started) {
                started = true;
                row = 0;
                r = 0;
                col = 0;
            } else {
                col += 2 * w;
                if (col >= 2 * W) {
                    ++r;
                    row = static_cast<double>(r) * 4 * h;
                    col = r % 2 == 0 ? 0 : w;
                }
            }
            if (row >= 2 * H) return false;
            if (col >= 2 * W) continue;
            if (!reaches(col, row)) continue;
            x = col;
            y = row;
            return true;
        }
    });
    canvas.resetTransform();
    context.checkCancelled();
}

void memeText(Canvas& canvas, const std::string& text, bool top, double fs) {
    if (text.empty()) return;
    const std::string upper = unicode::toUpper(text);
    const double W = canvas.width(), H = canvas.height();
    const double m = 0.8 * fs;
    // A line wider than the image between its side margins is set smaller until it fits.
    const double fk = Draw::fittingSize(
        [&](double at) { return Draw::text(canvas, upper, 0, 0, at, {}, kMeme, true).width; },
        2 * fs, W - 2 * m);
    // An image narrower than the two margins leaves no room: nothing is drawn.
    if (!(fk > 0) || !(W - 2 * m > 0)) return;
    const TextSize box = Draw::text(canvas, upper, 0, 0, fk, {}, kMeme, true);
    const double x = (W - box.width) / 2;
    const double y = top ? H - box.height - m : m;
    Draw::textOutline(canvas, upper, x, y, fk, DrawColor{0, 0, 0, 1}, kMeme, 0.12 * fk);
    Draw::text(canvas, upper, x, y, fk, DrawColor{1, 1, 1, 1}, kMeme, false);
}

// One picture with the mark of `mode` drawn over it (a caption bar added under it).
Image marked(const Image& image, const std::string& mode, const Params& params,
             const ToolContext& context) {
    const std::int64_t W = image.width(), H = image.height();
    const double size = params.number("size");
    // The size sets the caption bar's height: an unbounded one would make an unbounded canvas.
    if (!std::isfinite(size) || size > 100)
        throw ToolError::invalidInput("Size must be a number up to 100.");
    const double fs = std::max(static_cast<double>(std::min(W, H)) * size / 100, 10.0);
    // The marks take their colour and opacity; a caption and a meme have their own.
    const bool marked = mode == "corner" || mode == "center" || mode == "tiled";
    const double opacity = marked ? imagework::number(params, "opacity") / 100 : 1;
    std::optional<RGB> color = marked ? RGB::parse(params["color"]) : std::nullopt;
    const RGB base = color.value_or(RGB{0, 0, 0, 1});
    const DrawColor ink{base.r, base.g, base.b, opacity * base.a};
    const double m = 0.8 * fs;
    const std::string text = mode == "meme" ? std::string() : params["text"];

    const double bar = 2.6 * fs;
    const std::int64_t canvasHeight =
        mode == "caption" ? std::max<std::int64_t>(static_cast<std::int64_t>(H + bar), 1) : H;
    imagework::checkCanvas(W, canvasHeight);
    Canvas canvas(static_cast<int>(W), static_cast<int>(canvasHeight));
    if (!canvas.valid()) throw cantDraw();

    if (mode == "caption") {
        Draw::fillRect(canvas, 0, 0, static_cast<double>(W), static_cast<double>(canvasHeight),
                       DrawColor{1, 1, 1, 1});
        // On whole pixels, so the photo is not resampled: the bar takes what is left below it.
        drawPicture(canvas, image, 0, static_cast<double>(canvasHeight - H));
        if (!text.empty()) {
            const TextSize box = Draw::text(canvas, text, 0, 0, fs, {}, kMark, true);
            Draw::text(canvas, text, (static_cast<double>(W) - box.width) / 2,
                       (bar - box.height) / 2, fs, DrawColor{0.07, 0.07, 0.07, 1}, kMark, false);
        }
    } else {
        drawPicture(canvas, image, 0, 0);
        if (mode == "corner" && !text.empty()) {
            const TextSize box = Draw::text(canvas, text, 0, 0, fs, ink, kMark, true);
            const std::string& corner = params["corner"];
            const double x = !corner.empty() && corner.back() == 'r'
                                 ? static_cast<double>(W) - box.width - m
                                 : m;
            const double y = !corner.empty() && corner.front() == 'b'
                                 ? m
                                 : static_cast<double>(H) - box.height - m;
            shadowedText(canvas, text, x, y, fs, ink, fs);
        } else if (mode == "center" && !text.empty()) {
            const TextSize box = Draw::text(canvas, text, 0, 0, 1.6 * fs, ink, kMark, true);
            shadowedText(canvas, text, (static_cast<double>(W) - box.width) / 2,
                         (static_cast<double>(H) - box.height) / 2, 1.6 * fs, ink, fs);
        } else if (mode == "tiled" && !text.empty()) {
            tiledText(canvas, text, fs, ink, context);
        } else if (mode == "meme") {
            memeText(canvas, params["top"], true, fs);
            memeText(canvas, params["bottom"], false, fs);
        }
    }

    Image drawn = Img::fromRgba(canvas.width(), canvas.height(), canvas.rgba());
    // An opaque photo stays without an alpha band.
    if (!image.hasAlpha()) {
        std::optional<Image> flat = Img::flatten(drawn, Rgba{255, 255, 255, 255});
        if (!flat) throw cantDraw();
        drawn = *flat;
    }
    return drawn;
}

ToolResult watermarkImage(const ToolInput& input, const std::string& mode, const Params& params,
                          const ToolContext& context) {
    const Path& file = imagework::oneFile(input);
    // A letter no font has would be drawn as an empty box.
    const bool meme = mode == "meme";
    for (const std::string& shown : meme ? std::vector<std::string>{params["top"], params["bottom"]}
                                         : std::vector<std::string>{params["text"]}) {
        const std::string missing =
            Draw::undrawable(shown, DrawFace{"sans-serif", meme ? kMeme : kMark});
        if (!missing.empty())
            throw ToolError::invalidInput("No installed font can draw \u201c" + missing +
                                          "\u201d.");
    }
    const ImageSource source = Img::source(file);
    const ImageType type = imagework::redrawType(file);
    const std::string suffix = mode == "meme" ? "meme" : "watermarked";
    // An animation stays one: every frame gets the same mark and keeps its delay.
    if (Img::keepsFrames(source, type)) {
        const Animation animation = Img::loadAnimation(source);
        const PixelSize upright = Img::uprightSize(source);
        imagework::checkFrames(animation.frames.size(), upright.width, upright.height);
        const Animation made = imagework::redrawFrames(
            animation,
            [&](const Image& frame) -> std::optional<Image> {
                return marked(frame, mode, params, context);
            },
            "Couldn\u2019t draw the watermark.");
        return ToolResult::makeFiles({imagework::writeOutput(
            made, file, suffix, type.preferredExtension, type, 0.92, false, context)});
    }
    // Pages the output can't hold are never left out without a word.
    if (source.count() > 1)
        throw ToolError::invalidInput("\u201c" + file.filename().string() + "\u201d has " +
                                      std::to_string(source.count()) +
                                      " pages; a mark is drawn on a picture of one page or an "
                                      "animation.");
    return ToolResult::makeFiles(
        {imagework::writeOutput(marked(Img::load(source), mode, params, context), file, suffix,
                                type.preferredExtension, type, 0.92, false, context)});
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("watermark", {"corner", quorvant::watermarkImage},
                     {"center", quorvant::watermarkImage}, {"tiled", quorvant::watermarkImage},
                     {"caption", quorvant::watermarkImage}, {"meme", quorvant::watermarkImage});
