/*
 * Applies colour, blur, pattern and mosaic effects to 8-bit pictures by building libvips
 * pipelines. Typically split() sets the alpha aside, the colour is worked on as floats in 0…1, and
 * join() rounds off the path by putting the untouched alpha back. Light is mixed or scaled in
 * linear values, reached through linearOf() and left through fromLinear(), while tone curves work
 * on the stored, gamma-encoded ones. Neighbourhood filters widen the picture with clamped() and
 * cut it back with uncut(), so that the size still matches the alpha. The mosaics handle alpha
 * themselves, because there it has to move with the colour. Pipelines are lazy, so a failure may
 * show only when the pixels are read.
 */
#include "platform/img/Effects.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "base/ToolError.hpp"
#include "platform/img/ImgVips.hpp"

namespace quorvant {

using vips::VImage;

namespace {

using imgvips::unwrap;
using imgvips::wrap;

constexpr double kPi = 3.14159265358979323846;
// libvips takes the angles of its sine in degrees, so radians are multiplied by this first.
constexpr double kRadToDeg = 180.0 / kPi;

// The colour bands and the alpha band (when there is one) of an 8-bit sRGB image.
struct Parts {
    VImage rgb;
    std::optional<VImage> alpha;
    int width = 0, height = 0;
};

// Four or more bands are read as colour plus alpha. With fewer, the whole picture is taken as
// colour and `alpha` stays empty.
Parts split(const Image& image) {
    const VImage& x = unwrap(image);
    Parts p;
    p.width = x.width();
    p.height = x.height();
    if (x.bands() >= 4) {
        p.rgb = x.extract_band(0, VImage::option()->set("n", 3));
        p.alpha = x[3];
    } else {
        p.rgb = x;
    }
    return p;
}

// Changes the tag only. colourspace() chooses its conversion by this tag, so it has to be right
// before any conversion.
VImage srgb(const VImage& x) {
    return x.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// Values 0…1 back to bytes, rounded; the cast keeps them within 0…255.
VImage bytes(const VImage& unit) {
    // The cast drops the fraction, so 0.5 is added first: 0.5 gives 127.5 + 0.5 = 128.
    return (unit * 255 + 0.5).cast(VIPS_FORMAT_UCHAR);
}

VImage unit(const VImage& rgb8) {
    return rgb8.cast(VIPS_FORMAT_FLOAT) / 255;
}

// The cast clips whatever an effect pushed outside 0…255. The colour must still have the size of
// the picture `p` came from, or its alpha no longer lines up.
Image join(const VImage& rgb8, const Parts& p) {
    VImage out = rgb8.cast(VIPS_FORMAT_UCHAR);
    if (p.alpha) out = VImage::bandjoin({out, *p.alpha});
    return wrap(srgb(out));
}

VImage clamp01(const VImage& x) {
    return (x < 0).ifthenelse(0.0, (x > 1).ifthenelse(1.0, x));
}

// Linear light to gamma-encoded 0…1 (the sRGB transfer curve), for one-band greys.
VImage toEncoded(const VImage& linear) {
    // Clamped first, as a negative value has no real result under the fractional power below.
    VImage l = clamp01(linear);
    VImage low = l * 12.92;
    VImage high = l.pow(1 / 2.4) * 1.055 - 0.055;
    return (l <= 0.0031308).ifthenelse(low, high);
}

// Through the library's scRGB, which converts 8-bit values by table.
VImage linearOf(const Parts& p) {
    return srgb(p.rgb).colourspace(VIPS_INTERPRETATION_scRGB);
}

// Arithmetic leaves plain numbers, so they are tagged as scRGB before the library encodes them.
// Values outside 0…1 are clipped by that conversion.
Image fromLinear(const VImage& linear, const Parts& p) {
    VImage tagged = linear.cast(VIPS_FORMAT_FLOAT)
                        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_scRGB));
    return join(tagged.colourspace(VIPS_INTERPRETATION_sRGB), p);
}

// The weights add up to 1, so a grey pixel keeps its value. The result has one band; grey3() makes
// it three again where colour is needed.
VImage luminance(const VImage& rgb) {
    return rgb[0] * 0.2126 + rgb[1] * 0.7152 + rgb[2] * 0.0722;
}

VImage grey3(const VImage& one) {
    return VImage::bandjoin({one, one, one});
}

// Each row makes one output channel: new red is m[0][0] * red + m[0][1] * green + m[0][2] * blue.
VImage matrixImage(const ImgEffects::Matrix& m) {
    return VImage::new_matrixv(3, 3, m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0],
                               m[2][1], m[2][2]);
}

// An image owning a copy of the bytes: the library reads them lazily, after the vector is gone.
VImage copied(const std::vector<std::uint8_t>& data, int width, int height, int bands) {
    VipsImage* made = vips_image_new_from_memory_copy(data.data(), data.size(), width, height,
                                                      bands, VIPS_FORMAT_UCHAR);
    // On success the VImage takes over the reference, so nothing is left to release here.
    if (!made) throw vips::VError();
    return VImage(made);
}

// A table of 256 entries per channel applied to the stored values.
VImage curves(const VImage& rgb8, const std::array<std::function<double(double)>, 3>& channel) {
    // Laid out as a picture 256 wide and 1 high with interleaved channels, so maplut gives each
    // band its own curve. The functions run 256 times each, whatever the size of the picture.
    std::vector<std::uint8_t> table(256 * 3);
    for (int v = 0; v < 256; ++v)
        for (int c = 0; c < 3; ++c) {
            // Curves may overshoot 0…1; without the clamp the byte would wrap round.
            const double y = std::clamp(channel[c](v / 255.0), 0.0, 1.0);
            table[v * 3 + c] = static_cast<std::uint8_t>(std::lround(y * 255));
        }
    return rgb8.maplut(copied(table, 256, 1, 3));
}

// An S-shaped curve through the middle grey: k above 1 adds contrast.
double sCurve(double x, double k) {
    x = std::clamp(x, 0.0, 1.0);
    // The halves mirror each other and meet at 0.5. With k = 2, 0.25 falls to 0.125 and 0.75 rises
    // to 0.875, while 0, 0.5 and 1 stay.
    return x < 0.5 ? 0.5 * std::pow(2 * x, k) : 1 - 0.5 * std::pow(2 * (1 - x), k);
}

// Saturation as a mix with the linear luminance.
VImage saturate(const VImage& linear, double s) {
    // s = 0 gives grey, 1 the picture itself, and more pushes colours away from grey, possibly out
    // of 0…1, which the later encoding clips.
    VImage lum = grey3(luminance(linear));
    return lum + (linear - lum) * s;
}

// The image widened by `reach` pixels of copied edge on every side.
VImage clamped(const VImage& x, int reach) {
    return x.embed(reach, reach, x.width() + 2 * reach, x.height() + 2 * reach,
                   VImage::option()->set("extend", VIPS_EXTEND_COPY));
}

// Undoes clamped(): `reach` must be the same number, and width and height those of the picture
// before it was widened.
VImage uncut(const VImage& x, int reach, int width, int height) {
    return x.extract_area(reach, reach, width, height);
}

// The Sobel gradient's length per band, 0…1 for the steepest step between black and white.
VImage sobel(const VImage& unitImage) {
    VImage gx = VImage::new_matrixv(3, 3, -1.0, 0.0, 1.0, -2.0, 0.0, 2.0, -1.0, 0.0, 1.0);
    VImage gy = VImage::new_matrixv(3, 3, -1.0, -2.0, -1.0, 0.0, 0.0, 0.0, 1.0, 2.0, 1.0);
    VImage wide = clamped(unitImage, 1);
    auto conv = [&](const VImage& k) {
        return wide.conv(k, VImage::option()->set("precision", VIPS_PRECISION_FLOAT));
    };
    VImage a = conv(gx), b = conv(gy);
    // An upright step from 0 to 1 sums to 1 + 2 + 1 = 4 in `gx` and 0 in `gy`, so dividing by 4
    // gives 1.
    return uncut((a * a + b * b).pow(0.5) / 4, 1, unitImage.width(), unitImage.height());
}

}  // namespace

Image ImgEffects::matrix(const Image& image, const Matrix& m) {
    Parts p = split(image);
    return fromLinear(linearOf(p).recomb(matrixImage(m)), p);
}

Image ImgEffects::mono(const Image& image) {
    Parts p = split(image);
    return fromLinear(grey3(luminance(linearOf(p))), p);
}

Image ImgEffects::noir(const Image& image) {
    Parts p = split(image);
    // The grey is weighed in linear light but encoded before the curve, since the curve's table is
    // looked up by stored byte.
    VImage grey = bytes(toEncoded(grey3(luminance(linearOf(p)))));
    auto curve = [](double x) { return sCurve(x, 1.7); };
    return join(curves(grey, {curve, curve, curve}), p);
}

Image ImgEffects::sepia(const Image& image, double intensity) {
    // The first two rows add up to more than 1 (1.351 and 1.203), so bright tones clip towards a
    // warm white at full strength.
    const Matrix tone = {{{0.393, 0.769, 0.189}, {0.349, 0.686, 0.168}, {0.272, 0.534, 0.131}}};
    Parts p = split(image);
    VImage linear = linearOf(p);
    VImage toned = linear.recomb(matrixImage(tone));
    const double t = std::clamp(intensity, 0.0, 1.0);
    return fromLinear(linear + (toned - linear) * t, p);
}

Image ImgEffects::invert(const Image& image) {
    Parts p = split(image);
    return join(p.rgb * -1 + 255, p);
}

Image ImgEffects::look(const Image& image, Look look) {
    using Curve = std::function<double(double)>;
    // Each look is a saturation, applied in linear light, followed by one curve per channel on the
    // encoded bytes.
    double saturation = 1;
    Curve r, g, b;
    // A new look must set all three curves: an empty std::function throws when curves() calls it.
    switch (look) {
        case Look::chrome:
            // Rich colour and crisp contrast.
            saturation = 1.25;
            r = g = b = [](double x) { return sCurve(x, 1.3); };
            break;
        case Look::fade:
            // Washed out: lifted blacks, dimmed whites, quieter colour.
            saturation = 0.7;
            r = g = b = [](double x) { return 0.12 + 0.78 * x; };
            break;
        case Look::instant:
            // An instant print: warm, soft, with cream highlights and faded blues.
            saturation = 0.85;
            r = [](double x) { return 0.06 + 0.94 * sCurve(x, 1.1); };
            g = [](double x) { return 0.04 + 0.92 * x; };
            b = [](double x) { return 0.10 + 0.78 * x; };
            break;
        case Look::transfer:
            // An old transfer print: warm and contrasty, blues held back.
            saturation = 1.1;
            r = [](double x) { return 0.03 + 0.97 * sCurve(x, 1.2); };
            g = [](double x) { return 0.01 + 0.96 * sCurve(x, 1.2); };
            b = [](double x) { return 0.02 + 0.86 * x; };
            break;
    }
    Parts p = split(image);
    VImage rgb = bytes(toEncoded(saturate(linearOf(p), saturation)));
    return join(curves(rgb, {r, g, b}), p);
}

Image ImgEffects::posterize(const Image& image, double levels) {
    // A level count that is not finite becomes 2. The lower limit of 2 also keeps n - 1 from being
    // zero in the step.
    const double n = std::clamp(std::round(std::isfinite(levels) ? levels : 2), 2.0, 256.0);
    // With n = 4, 0.6 gives floor(2.4) = 2 and then 2 / 3. The min is for x = 1, which would
    // otherwise land on a fifth step.
    auto step = [n](double x) { return std::min(std::floor(x * n), n - 1) / (n - 1); };
    Parts p = split(image);
    return join(curves(p.rgb, {step, step, step}), p);
}

Image ImgEffects::threshold(const Image& image, double level) {
    Parts p = split(image);
    VImage grey = toEncoded(luminance(linearOf(p)));
    // The level is compared with the encoded grey, and a pixel exactly at the level turns white.
    return join(grey3((grey >= level).ifthenelse(255.0, 0.0)), p);
}

Image ImgEffects::sharpen(const Image& image, double sharpness, double radius) {
    // Written as a negation so that a NaN also returns the picture unchanged.
    if (!(sharpness > 0)) return image;
    Parts p = split(image);
    // Three standard deviations of the blur plus one pixel: a radius of 2 widens each side by 7.
    const int reach = static_cast<int>(std::ceil(3 * radius)) + 1;
    VImage u = unit(p.rgb);
    VImage soft =
        uncut(clamped(u, reach).gaussblur(radius, VImage::option()->set("min_ampl", 0.01)), reach,
              p.width, p.height);
    // What the blur removed is added back, scaled: a pixel of 0.6 in surroundings of 0.5 becomes
    // 0.8 at sharpness 2.
    return join(bytes(u + (u - soft) * sharpness), p);
}

Image ImgEffects::vignette(const Image& image, double intensity, double radius) {
    if (!(intensity > 0)) return image;
    Parts p = split(image);
    const double cx = p.width / 2.0, cy = p.height / 2.0;
    const double half = std::hypot(cx, cy);
    VImage xy = VImage::xyz(p.width, p.height).cast(VIPS_FORMAT_FLOAT);
    // Pixel centres lie half a pixel in, so a width of 4 gives offsets -1.5, -0.5, 0.5 and 1.5,
    // symmetric about the middle. Dividing by the half diagonal puts the corners at distance 1.
    VImage dx = (xy[0] + (0.5 - cx)) / half, dy = (xy[1] + (0.5 - cy)) / half;
    // 0 in the middle, 1 in the corners; a wider radius spares more of the middle.
    VImage d = (dx * dx + dy * dy) * (1.5 / std::max(radius, 0.1));
    // With intensity 1 and radius 1.5 the light falls to about half in the corners. The clamp
    // stops a strong setting from going negative.
    VImage factor = clamp01(d * (-0.5 * intensity) + 1);
    return fromLinear(linearOf(p) * grey3(factor), p);
}

Image ImgEffects::pixelate(const Image& image, double scale) {
    const VImage& in = unwrap(image);
    const int longer = std::max(in.width(), in.height());
    const int block = static_cast<int>(
        std::clamp(std::round(std::isfinite(scale) ? scale : 2), 2.0, std::max(2.0, 1.0 * longer)));
    // Blocks start at the lower-left corner; the rows left over at the top are filled with copies
    // of the edge, so partial blocks average what they hold.
    const int cols = (in.width() + block - 1) / block, rows = (in.height() + block - 1) / block;
    // A height of 10 with blocks of 4 needs 3 rows of blocks and so 2 extra rows on top. Extra
    // columns go on the right.
    const int top = rows * block - in.height();
    const bool alpha = in.has_alpha();
    // Premultiplied, so that the hidden colour of transparent pixels does not bleed into a block's
    // average. It is undone after the blocks are cut to size.
    VImage x = alpha ? in.premultiply() : in.cast(VIPS_FORMAT_FLOAT);
    VImage wide = x.embed(0, top, cols * block, rows * block,
                          VImage::option()->set("extend", VIPS_EXTEND_COPY));
    // shrink averages each block into one pixel and zoom repeats that pixel over the block.
    VImage blocks = wide.shrink(block, block).zoom(block, block);
    VImage out = blocks.extract_area(0, top, in.width(), in.height());
    out = alpha ? out.unpremultiply() : out;
    return wrap(srgb((out + 0.5).cast(VIPS_FORMAT_UCHAR)));
}

Image ImgEffects::halftone(const Image& image, double width, double sharpness, double angle) {
    Parts p = split(image);
    const double w = std::max(width, 1.0);
    VImage grey = toEncoded(luminance(linearOf(p)));
    VImage xy = VImage::xyz(p.width, p.height).cast(VIPS_FORMAT_FLOAT);
    // Cell coordinates turned by the angle, from the lower-left corner as the screen is laid.
    VImage x = xy[0], y = xy[1] * -1 + (p.height - 1);
    const double c = std::cos(angle), s = std::sin(angle);
    // 180 / w degrees per pixel: with a width of 6 each pixel turns 30 degrees, so the sine
    // changes sign every 6 pixels along its axis.
    const double degreesPerPixel = kPi / w * kRadToDeg;
    VImage u = (x * c - y * s) * degreesPerPixel, v = (x * s + y * c) * degreesPerPixel;
    // The pattern runs from -4 to 4. At sharpness 0.7 the grey term runs from -5 to 5, so full
    // black and full white stay solid and the tones between become dots.
    VImage pattern = u.sin() * v.sin() * 4;
    // Grey stretched around the middle so the dots decide: sharper screens stretch more.
    VImage ink = (grey - 0.5) * (10 * std::clamp(sharpness, 0.1, 1.0) / 0.7) + pattern;
    return join(grey3(bytes(clamp01(ink + 0.5))), p);
}

Image ImgEffects::edges(const Image& image, double intensity) {
    Parts p = split(image);
    return join(bytes(sobel(unit(p.rgb)) * intensity), p);
}

Image ImgEffects::sketch(const Image& image, double edgeIntensity, double threshold,
                         double contrast, double noiseLevel) {
    Parts p = split(image);
    VImage grey = toEncoded(luminance(linearOf(p)));
    // Noise below the level is smoothed away before the edges are found.
    const double sigma = std::max(noiseLevel * 10, 0.3);
    const int reach = static_cast<int>(std::ceil(3 * sigma)) + 1;
    VImage smooth =
        uncut(clamped(grey, reach).gaussblur(sigma, VImage::option()->set("min_ampl", 0.01)), reach,
              p.width, p.height);
    // The threshold is taken off before the contrast is applied: an edge of 0.2 with intensity 1,
    // threshold 0.1 and contrast 10 gives a full line, while one at or under 0.1 gives none.
    VImage line = clamp01((sobel(smooth) * edgeIntensity - threshold) * contrast);
    // Drawn over white: the result is opaque.
    return wrap(srgb(grey3(bytes(line * -1 + 1))));
}

Image ImgEffects::comic(const Image& image) {
    Parts p = split(image);
    VImage u = unit(p.rgb);
    VImage grey = luminance(u);
    const int reach = 3;
    VImage smooth = uncut(clamped(u, reach).gaussblur(1.0), reach, p.width, p.height);
    // Five flat levels per channel, then ink where the grey image has strong edges.
    VImage flat = (smooth * 4.999).floor() / 4;
    // Ink starts at a gradient of 0.125 and is full at 0.1875. The edges come from the unblurred
    // grey, so the lines stay crisp over the smoothed colour.
    VImage line = clamp01((sobel(grey) * 2 - 0.25) * 8);
    // The factor 4.999 makes white floor to 4 and not 5, so the flat levels are 0, 0.25, 0.5, 0.75
    // and 1. Ink multiplies them down to black.
    return join(bytes(flat * grey3(line * -1 + 1)), p);
}

Image ImgEffects::crystallize(const Image& image, double radius) {
    // Alpha is added when missing so that every pixel is 4 bytes in the loops below; it is taken
    // off again at the end.
    const VImage in = imgvips::withAlpha(unwrap(image));
    const int W = in.width(), H = in.height();
    const bool alpha = unwrap(image).has_alpha();
    const int cell = static_cast<int>(std::clamp(std::round(std::isfinite(radius) ? radius : 3),
                                                 3.0, std::max(3.0, 1.0 * std::max(W, H))));
    std::size_t size = 0;
    // This runs the whole pipeline at once. The buffer belongs to the caller and must go back
    // through g_free, hence the copy into a vector.
    void* raw = in.write_to_memory(&size);
    std::vector<std::uint8_t> src(static_cast<std::uint8_t*>(raw),
                                  static_cast<std::uint8_t*>(raw) + size);
    g_free(raw);
    // One seed per cell of the grid, placed by a fixed hash so the same image always gets the
    // same cells.
    auto hash = [](std::int64_t i, std::int64_t j, std::uint32_t salt) {
        // Cell indices can be -1 at the left and top edges; the casts to unsigned make that wrap
        // in a defined way.
        std::uint64_t h = static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull ^
                          static_cast<std::uint64_t>(j) * 0xC2B2AE3D27D4EB4Full ^ salt;
        h ^= h >> 31;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
        // The low 24 bits over 2^24 give a value from 0 up to, but not including, 1, so a seed
        // stays inside its own cell.
        return static_cast<double>(h & 0xffffff) / 0x1000000;
    };
    auto seed = [&](std::int64_t i, std::int64_t j) {
        // The salts 1 and 2 give the two coordinates different offsets. With cells of 10, index 2
        // and an offset of 0.5, the seed lies at 25.
        return std::pair<double, double>{(i + hash(i, j, 1)) * cell, (j + hash(i, j, 2)) * cell};
    };
    std::vector<std::uint8_t> out(size);
    for (int y = 0; y < H; ++y) {
        const std::int64_t cj = y / cell;
        for (int x = 0; x < W; ++x) {
            const std::int64_t ci = x / cell;
            double best = 1e300;
            std::pair<double, double> near{x, y};
            // Only the pixel's own cell and its eight neighbours are searched, which keeps the
            // work per pixel constant whatever the cell size.
            for (std::int64_t j = cj - 1; j <= cj + 1; ++j)
                for (std::int64_t i = ci - 1; i <= ci + 1; ++i) {
                    auto s = seed(i, j);
                    const double d =
                        (s.first - x) * (s.first - x) + (s.second - y) * (s.second - y);
                    if (d < best) {
                        best = d;
                        near = s;
                    }
                }
            // Seeds beyond the edge take the edge pixel's colour.
            const int sx = std::clamp(static_cast<int>(near.first), 0, W - 1);
            const int sy = std::clamp(static_cast<int>(near.second), 0, H - 1);
            // Alpha is copied along with the colour. The index is widened before multiplying so
            // that large pictures do not overflow int.
            std::memcpy(&out[(static_cast<std::size_t>(y) * W + x) * 4],
                        &src[(static_cast<std::size_t>(sy) * W + sx) * 4], 4);
        }
    }
    VImage made = copied(out, W, H, 4);
    if (!alpha) made = made.extract_band(0, VImage::option()->set("n", 3));
    return wrap(srgb(made));
}

Image ImgEffects::convolveMono(const Image& image, const std::array<double, 9>& kernel,
                               double bias) {
    Parts p = split(image);
    VImage lum = luminance(linearOf(p));
    // The kernel is read row by row and used as given, without normalising: its sum scales the
    // brightness. With a sum of 0 and a bias of 0.5, flat areas come out at linear 0.5.
    VImage k = VImage::new_matrix(3, 3, const_cast<double*>(kernel.data()), 9);
    VImage conv =
        uncut(clamped(lum, 1).conv(k, VImage::option()->set("precision", VIPS_PRECISION_FLOAT)), 1,
              p.width, p.height);
    return fromLinear(grey3(conv + bias), p);
}

namespace {

// Turns a gamma-encoded colour into a constant linear picture the size of `like`. new_from_image
// also takes over the number format of `like`, so that must be a float picture, or the fractions
// are lost before the cast.
VImage linearColor(const VImage& like, EffectColor c) {
    auto lin = [](double v) {
        v = std::clamp(v, 0.0, 1.0);
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return like.new_from_image(std::vector<double>{lin(c.r), lin(c.g), lin(c.b)})
        .cast(VIPS_FORMAT_FLOAT);
}

}  // namespace

Image ImgEffects::falseColor(const Image& image, EffectColor shadows, EffectColor highlights) {
    Parts p = split(image);
    VImage linear = linearOf(p);
    VImage lum = grey3(luminance(linear));
    VImage c0 = linearColor(linear, shadows), c1 = linearColor(linear, highlights);
    // Luminance 0 gives the shadow colour, 1 the highlight colour, and values between mix the two
    // in linear light.
    return fromLinear(c0 + (c1 - c0) * lum, p);
}

Image ImgEffects::monochrome(const Image& image, EffectColor color, double intensity) {
    Parts p = split(image);
    VImage linear = linearOf(p);
    VImage lum = grey3(luminance(linear));
    VImage c = linearColor(linear, color);
    // Both branches equal the colour itself at luminance 0.5, so there is no jump at the switch.
    // Black stays black and white stays white.
    VImage dark = lum * c * 2;
    VImage light = ((lum * -1 + 1) * (c * -1 + 1) * 2) * -1 + 1;
    VImage toned = (lum < 0.5).ifthenelse(dark, light);
    const double t = std::clamp(intensity, 0.0, 1.0);
    return fromLinear(linear + (toned - linear) * t, p);
}

Image ImgEffects::grain(const Image& image, double opacity) {
    if (!(opacity > 0)) return image;
    Parts p = split(image);
    // A fixed hash of each pixel's position: grey noise that is the same on every run.
    VImage xy = VImage::xyz(p.width, p.height).cast(VIPS_FORMAT_DOUBLE);
    VImage wave = (xy[0] * 12.9898 + xy[1] * 78.233) * kRadToDeg;
    // The fraction left after scaling the sine is the noise, from 0 up to 1. It rests on far
    // decimals of the sine, which is why the coordinates are doubles.
    VImage big = wave.sin() * 43758.5453;
    VImage noise = grey3(big - big.floor());
    VImage b = unit(p.rgb);
    // Soft light as the compositing standards define it.
    VImage low = b - (noise * -2 + 1) * b * (b * -1 + 1);
    // The two pieces meet at b = 0.25, where both give 0.5.
    VImage deep = (b <= 0.25).ifthenelse(((b * 16 - 12) * b + 4) * b, b.pow(0.5));
    VImage high = b + (noise * 2 - 1) * (deep - b);
    // At noise 0.5 both branches return the pixel unchanged; lower noise darkens and higher noise
    // brightens.
    VImage soft = (noise <= 0.5).ifthenelse(low, high);
    return join(bytes(b + (soft - b) * std::min(opacity, 1.0)), p);
}

Image ImgEffects::colorControls(const Image& image, double brightness, double contrast,
                                double saturation) {
    Parts p = split(image);
    VImage u = unit(p.rgb);
    VImage grey = grey3(luminance(u));
    VImage saturated = grey + (u - grey) * saturation;
    // Brightness is added before contrast stretches about 0.5, so contrast scales it too: 0.5 with
    // brightness 0.1 and contrast 2 gives 0.7. All of this works on encoded values.
    VImage out = (saturated + brightness - 0.5) * contrast + 0.5;
    return join(bytes(out), p);
}

Image ImgEffects::hueAdjust(const Image& image, double radians) {
    // The turn about the grey axis that keeps luminance, as the compositing standards define it.
    const double c = std::cos(radians), s = std::sin(radians);
    // Each row adds up to 1 at every angle, so greys do not change; at angle 0 the matrix is the
    // identity.
    const Matrix m = {{{0.213 + c * 0.787 - s * 0.213, 0.715 - c * 0.715 - s * 0.715,
                        0.072 - c * 0.072 + s * 0.928},
                       {0.213 - c * 0.213 + s * 0.143, 0.715 + c * 0.285 + s * 0.140,
                        0.072 - c * 0.072 - s * 0.283},
                       {0.213 - c * 0.213 - s * 0.787, 0.715 - c * 0.715 + s * 0.715,
                        0.072 + c * 0.928 + s * 0.072}}};
    Parts p = split(image);
    return join(bytes(unit(p.rgb).recomb(matrixImage(m))), p);
}

Image ImgEffects::exposure(const Image& image, double ev) {
    Parts p = split(image);
    // Each whole step doubles or halves the linear light; the limits keep the factor within a
    // range floats can hold.
    return fromLinear(linearOf(p) * std::pow(2.0, std::clamp(ev, -30.0, 30.0)), p);
}

Image ImgEffects::gamma(const Image& image, double power) {
    Parts p = split(image);
    // 0 and 1 stay where they are, and a power above 1 darkens what lies between: 0.5 to the power
    // 2 is 0.25.
    return join(bytes(unit(p.rgb).pow(std::clamp(power, 0.01, 100.0))), p);
}

Image ImgEffects::temperature(const Image& image, double neutral, double target) {
    // About ±15 % on red and blue for a change of 3000 kelvin.
    const double k = std::clamp((neutral - target) / 3000, -3.0, 3.0);
    Parts p = split(image);
    VImage linear = linearOf(p);
    // Built from the float picture `linear`, so the fractional gains survive; green keeps a gain
    // of 1.
    VImage gains = linear
                       .new_from_image(std::vector<double>{std::max(1 + 0.15 * k, 0.0), 1.0,
                                                           std::max(1 - 0.15 * k, 0.0)})
                       .cast(VIPS_FORMAT_FLOAT);
    return fromLinear(linear * gains, p);
}

}  // namespace quorvant
