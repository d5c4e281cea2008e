/*
 * Turns a list of pictures, possibly of different sizes, into one animated GIF. The canvas takes
 * the largest width and the largest height found, which may come from different pictures, and
 * shrinks when a longest side is given. Each picture is then scaled to fit that canvas, enlarged
 * if it is smaller, and centred on transparency. The finished frames go to the encoder together,
 * so the memory check comes before the first one is drawn.
 */
#include "tools/images/Gif.hpp"

#include <algorithm>
#include <cmath>

#include "base/ToolError.hpp"

namespace quorvant {

void GIF::write(const std::vector<Image>& images, const Path& to, double delay,
                std::optional<int> maxSide, int loop, std::stop_token stop) {
    if (images.empty()) throw ToolError::failed("Couldn\u2019t create GIF.");
    std::int64_t maxW = 0, maxH = 0;
    for (const auto& i : images) {
        maxW = std::max<std::int64_t>(maxW, i.width());
        maxH = std::max<std::int64_t>(maxH, i.height());
    }
    double scale = 1;
    if (maxSide) {
        // The cap applies to the longer side of the shared canvas, not to each picture on its own.
        scale = static_cast<double>(*maxSide) / static_cast<double>(std::max(maxW, maxH));
        // The cap only shrinks. Written as a negated test, it also turns a NaN into 1.
        if (!(scale < 1)) scale = 1;
        scale = std::max(scale, 0.0);
    }
    // Truncated, not rounded: 300 × 299 frames capped at 100 give 100 × 99.
    const auto W = static_cast<std::int64_t>(static_cast<double>(maxW) * scale);
    const auto H = static_cast<std::int64_t>(static_cast<double>(maxH) * scale);
    // W and H may be 0 after truncation, but a canvas needs at least one pixel each way. 1000 × 3
    // capped at 100 gives W = 100, H = 0 and a 100 × 1 canvas; the fit below is then 0 and the
    // frame stays transparent.
    const std::int64_t cw = std::max<std::int64_t>(W, 1), ch = std::max<std::int64_t>(H, 1);
    const auto count = static_cast<std::int64_t>(images.size());
    // Every frame is kept until the file is encoded: together they stay within the budget.
    if (ch > Img::kPixelBudget / cw / count)
        throw ToolError::invalidInput(std::to_string(count) + " frames of " + std::to_string(cw) +
                                      " \u00d7 " + std::to_string(ch) +
                                      " pixels are more than the 256 megapixels allowed.");
    const Rgba clear{0, 0, 0, 0};
    std::vector<Image> frames;
    frames.reserve(images.size());
    for (const auto& image : images) {
        if (stop.stop_requested()) throw ToolError::failed("Couldn\u2019t write GIF.");
        const double w = image.width(), h = image.height();
        // The smaller ratio keeps the whole picture inside. On a 300 × 200 canvas, a 100 × 200
        // picture has ratios 3 and 1, so it stays 100 × 200 and is placed 100 pixels from the
        // left.
        const double fit = std::min(static_cast<double>(W) / w, static_cast<double>(H) / h);
        const double dw = w * fit, dh = h * fit;
        const auto iw = static_cast<int>(std::lround(dw)), ih = static_cast<int>(std::lround(dh));
        std::optional<Image> frame;
        if (iw >= 1 && ih >= 1) {
            if (std::optional<Image> scaled = Img::resize(image, iw, ih))
                frame = Img::compose(*scaled, cw, ch, clear,
                                     std::llround((static_cast<double>(W) - dw) / 2),
                                     std::llround((static_cast<double>(H) - dh) / 2));
        } else {
            // Nothing to draw: a transparent canvas (the image is placed outside it).
            frame = Img::compose(image, cw, ch, clear, cw + 1, ch + 1);
        }
        // A frame that cannot be redrawn goes in as it is, as far as the canvas holds it.
        if (!frame) frame = Img::compose(image, cw, ch, clear, 0, 0);
        if (!frame) throw ToolError::failed("Couldn\u2019t write GIF.");
        frames.push_back(*frame);
    }
    // Seconds become whole milliseconds. The upper clamp keeps the product at 1e9, which still
    // fits an int.
    Img::writeGif(frames, to, static_cast<int>(std::lround(std::clamp(delay, 0.0, 1e6) * 1000)),
                  loop, stop);
}

}  // namespace quorvant
