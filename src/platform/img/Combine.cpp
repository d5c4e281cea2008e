// Putting pictures together: decoding into memory, drawing one over another, joining, tiling,
// animated GIFs and the difference of two pictures.
#include <algorithm>
#include <cmath>

#include "base/ToolError.hpp"
#include "base/WriteFailure.hpp"
#include "platform/img/ImgVips.hpp"

namespace quorvant {

using imgvips::unwrap;
using imgvips::withAlpha;
using imgvips::withinBudget;
using imgvips::wrap;
using vips::VError;
using vips::VImage;

namespace {

// The cast clips to 0…255 and drops the fraction, so callers that want rounding add 0.5 first. The
// copy changes only the interpretation tag; no colour is converted.
VImage srgb(const VImage& x) {
    return x.cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// The list must fit the band count of the picture it is used with: asking for 3 drops the alpha, 4
// keeps it.
std::vector<double> colour(Rgba c, int bands) {
    std::vector<double> v = {double(c.r), double(c.g), double(c.b), double(c.a)};
    v.resize(static_cast<std::size_t>(bands));
    return v;
}

// The picture drawn over the background colour, with an alpha band unless the background is
// opaque.
VImage overBackground(const VImage& x, Rgba background) {
    // With an opaque background, alpha is blended away and three bands remain; a picture that has
    // no alpha passes through untouched.
    if (background.a == 255) {
        if (!x.has_alpha()) return x;
        return srgb(x.flatten(VImage::option()->set("background", colour(background, 3))));
    }
    // A black picture times 1 plus the colour gives a plain canvas of that colour in the picture's
    // size. linear() yields floats, so the canvas goes through srgb() to be bytes before it is
    // composited.
    VImage base = VImage::black(x.width(), x.height(), VImage::option()->set("bands", 4))
                      .linear(std::vector<double>{1, 1, 1, 1}, colour(background, 4));
    return srgb(srgb(base).composite2(withAlpha(x), VIPS_BLEND_MODE_OVER));
}

}  // namespace

// libvips decodes lazily, so a damaged file may fail only when its pixels are read. copy_memory()
// forces that reading here, where the failure can be reported with the file's name. The error
// buffer is cleared because libvips would otherwise add this text to the next message.
Image Img::decoded(const Image& image, const Path& file) {
    try {
        return wrap(unwrap(image).copy_memory());
    } catch (const VError&) {
        vips_error_clear();
        throw ToolError::invalidInput("Can\u2019t decode \u201c" + file.filename().string() +
                                      "\u201d.");
    }
}

// The result keeps the size of the base: x and y place the top picture's upper-left corner, and
// what falls outside the base is cut off.
Image Img::overlay(const Image& base, const Image& top, int x, int y) {
    VImage out = withAlpha(unwrap(base))
                     .composite2(withAlpha(unwrap(top)), VIPS_BLEND_MODE_OVER,
                                 VImage::option()->set("x", x)->set("y", y));
    return wrap(srgb(out));
}

std::optional<Image> Img::join(const std::vector<Image>& images, bool horizontal, int gap,
                               Rgba background) {
    if (images.empty()) return std::nullopt;
    gap = std::max(gap, 0);
    // Summed in 64 bits, so that many large pictures cannot overflow before the budget is checked.
    std::int64_t along = 0, across = 0;
    for (const auto& i : images) {
        along += horizontal ? i.width() : i.height();
        across = std::max<std::int64_t>(across, horizontal ? i.height() : i.width());
    }
    // Gaps lie only between pictures: three pictures with a gap of 10 add 20. The empty list has
    // returned above, so size() - 1 cannot wrap round.
    along += static_cast<std::int64_t>(images.size() - 1) * gap;
    // The budget takes width first, and the width is `along` for a row but `across` for a column.
    if (!withinBudget(horizontal ? along : across, horizontal ? across : along))
        return std::nullopt;
    std::vector<VImage> parts;
    bool alpha = background.a != 255;
    for (const auto& i : images) parts.push_back(overBackground(unwrap(i), background));
    if (alpha)
        for (auto& p : parts) p = withAlpha(p);
    // The background list must have as many entries as the parts have bands: 3 over an opaque
    // background, 4 otherwise.
    const int bands = alpha ? 4 : 3;
    VImage out = parts.front();
    // Each round joins one more picture to the strip so far. "expand" keeps the larger extent
    // across the strip and fills the rest with the background, where the default would crop to the
    // smaller one.
    for (std::size_t k = 1; k < parts.size(); ++k)
        out = out.join(parts[k], horizontal ? VIPS_DIRECTION_HORIZONTAL : VIPS_DIRECTION_VERTICAL,
                       VImage::option()
                           ->set("expand", true)
                           ->set("shim", gap)
                           ->set("background", colour(background, bands)));
    return wrap(srgb(out));
}

std::optional<Image> Img::tile(const std::vector<Image>& tiles, int columns, int gap,
                               Rgba background) {
    if (tiles.empty()) return std::nullopt;
    gap = std::max(gap, 0);
    // At least one column keeps the division below valid, and at most one per tile avoids empty
    // columns.
    columns = std::clamp(columns, 1, static_cast<int>(tiles.size()));
    // Rounded up, so a part-filled last row counts: 7 tiles in 3 columns give (7 + 2) / 3 = 3
    // rows.
    const std::int64_t rows = (static_cast<std::int64_t>(tiles.size()) + columns - 1) / columns;
    const std::int64_t w = tiles.front().width(), h = tiles.front().height();
    // Here the gap also runs round the outside: 3 columns of 100 with a gap of 10 make 300 + 40 =
    // 340. Both sizes are worked out from the first tile, so the tiles are expected to share its
    // size.
    const std::int64_t W = columns * w + (columns + 1) * static_cast<std::int64_t>(gap);
    const std::int64_t H = rows * h + (rows + 1) * static_cast<std::int64_t>(gap);
    if (!withinBudget(W, H)) return std::nullopt;
    std::vector<VImage> parts;
    for (const auto& t : tiles) parts.push_back(withAlpha(unwrap(t)));
    const std::vector<double> bg = colour(background, 4);
    VImage grid = VImage::arrayjoin(
        parts, VImage::option()->set("across", columns)->set("shim", gap)->set("background", bg));
    // arrayjoin puts gaps only between tiles; placing the grid at (gap, gap) on the full canvas
    // adds the outer margin.
    VImage out =
        grid.embed(gap, gap, static_cast<int>(W), static_cast<int>(H),
                   VImage::option()->set("extend", VIPS_EXTEND_BACKGROUND)->set("background", bg));
    return wrap(srgb(out));
}

void Img::writeGif(const std::vector<Image>& frames, const Path& to, int delayMs, int loop,
                   std::stop_token stop) {
    if (frames.empty() || !canWrite("image/gif"))
        throw ToolError::failed("Couldn\u2019t create GIF.");
    try {
        std::vector<VImage> parts;
        for (const auto& f : frames) parts.push_back(withAlpha(unwrap(f)));
        const int pageHeight = parts.front().height();
        // libvips holds an animation as one tall strip cut into pages of "page-height" rows, so
        // the frames must all have the first one's height. The copy in memory is a new image,
        // whose metadata can be set without touching the frames.
        VImage strip =
            srgb(VImage::arrayjoin(parts, VImage::option()->set("across", 1))).copy_memory();
        VipsImage* raw = strip.get_image();
        vips_image_set_int(raw, "page-height", pageHeight);
        vips_image_set_int(raw, "loop", std::max(loop, 0));
        // One delay for each frame, in milliseconds. GIF stores hundredths of a second in 16 bits,
        // which makes 65535 × 10 = 655350 the longest.
        std::vector<int> delays(frames.size(), std::clamp(delayMs, 0, 655350));
        vips_image_set_array_int(raw, "delay", delays.data(), static_cast<int>(delays.size()));
        // A stop marks the image as killed, which makes the running save fail with VError. The
        // callback is declared after `strip`, so it is removed first and `raw` is still valid
        // whenever it runs.
        std::stop_callback kill(stop, [raw] { vips_image_set_kill(raw, TRUE); });
        const std::string path = to.string() + (to.string().back() == ']' ? "[]" : "");
        strip.gifsave(path.c_str());
    } catch (const VError&) {
        // After a stop the failure comes from the kill and not from the disk, so no reason is
        // looked up.
        const int err = stop.stop_requested() ? 0 : writeFailure(to);
        vips_error_clear();
        throw ToolError::failed(withReason("Couldn\u2019t write GIF.", err));
    }
    // A stop that came too late to break the save still ends in an error.
    if (stop.stop_requested()) throw ToolError::failed("Couldn\u2019t write GIF.");
}

// None when the sizes differ or libvips fails. Otherwise the result holds a picture marking the
// differences and a similarity in percent, 100 for equal pictures.
std::optional<Img::Difference> Img::difference(const Image& first, const Image& second) {
    try {
        const VImage a = withAlpha(unwrap(first));
        const VImage b = withAlpha(unwrap(second));
        if (a.width() != b.width() || a.height() != b.height()) return std::nullopt;
        // Linear light, alpha premultiplied, as a compositor sees the pictures.
        auto linear = [](const VImage& x) {
            VImage rgb =
                x.extract_band(0, VImage::option()->set("n", 3))
                    .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
                    .colourspace(VIPS_INTERPRETATION_scRGB);
            // Multiplying by alpha makes the colour of fully transparent pixels count as nothing.
            return rgb * (x[3] / 255.0);
        };
        const VImage diff = (linear(a) - linear(b)).abs();
        // In the table of statistics, row 0 covers all bands together and row 1 + band a single
        // one; column 4 is the mean.
        const VImage stats = diff.stats();
        auto encode = [](double c) {
            c = std::clamp(c, 0.0, 1.0);
            return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
        };
        double bytes = 0;
        for (int band = 0; band < 3; ++band)
            bytes += std::round(encode(stats.getpoint(4, 1 + band).at(0)) * 255);
        // If half the pixels are black against white, each band's mean is 0.5, which encodes to
        // 0.735 or 188, and the similarity is 100 - 188 / 255 * 100, about 26.
        const double similarity = 100 - bytes / 3 / 255 * 100;

        // The mask: the difference in grey, contrast raised four times about the middle.
        const VImage encoded =
            diff.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_scRGB))
                .colourspace(VIPS_INTERPRETATION_sRGB)
                .extract_band(0, VImage::option()->set("n", 3))
                .cast(VIPS_FORMAT_FLOAT) /
            255.0;
        auto grey = [](const VImage& x) { return x[0] * 0.2125 + x[1] * 0.7154 + x[2] * 0.0721; };
        auto clamp01 = [](const VImage& x) {
            VImage low = (x < 0.0).ifthenelse(x * 0, x);
            return (low > 1.0).ifthenelse(low * 0 + 1, low);
        };
        // Differences up to 0.375 give 0 and those from 0.625 give 1, with a straight ramp
        // between.
        const VImage mask = clamp01((grey(encoded) - 0.5) * 4 + 0.5);
        // The first picture in grey, brighter and with less contrast.
        const VImage straightA =
            a.extract_band(0, VImage::option()->set("n", 3)).cast(VIPS_FORMAT_FLOAT) / 255.0;
        // Black becomes 0.32 and white 0.92, so the marks stand out from the picture beneath.
        const VImage faded = clamp01((grey(straightA) + 0.2 - 0.5) * 0.6 + 0.5);
        const VImage keep = mask * -1 + 1;
        // Where the mask is 1 the pixel becomes the red (1, 0.1, 0.2) and fully opaque; where it
        // is 0 the faded picture and its own alpha stay.
        const VImage r = faded * keep + mask * 1.0;
        const VImage g = faded * keep + mask * 0.1;
        const VImage bl = faded * keep + mask * 0.2;
        const VImage alpha = (a[3] / 255.0) * keep + mask;
        VImage out = (VImage::bandjoin({r, g, bl, alpha}) * 255 + 0.5).cast(VIPS_FORMAT_UCHAR);
        // The pixels are computed here, inside the try, so a late failure returns none and does
        // not reach the caller.
        return Difference{wrap(srgb(out).copy_memory()), similarity};
    } catch (const VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

}  // namespace quorvant
