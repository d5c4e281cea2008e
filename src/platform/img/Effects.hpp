// Looks and effects on images: colour matrices and tone curves, blurs and kernels, and a few
// small algorithms of our own (cells, dots, grain). Every result keeps the image's size, and its
// alpha band unless said otherwise. Colour matrices, mixes and exposure work in linear light;
// tone curves, levels and kernels that people judge by eye work on the stored sRGB values.
#pragma once

#include <array>

#include "platform/img/Img.hpp"

namespace quorvant {

// A colour with straight channels, gamma-encoded sRGB 0…1.
struct EffectColor {
    double r = 0, g = 0, b = 0;
};

class ImgEffects {
  public:
    // Each row is one output channel's weights of the input red, green and blue, in linear light.
    using Matrix = std::array<std::array<double, 3>, 3>;

    static Image matrix(const Image& image, const Matrix& m);
    // Grey of the linear-light luminance (0.2126 R + 0.7152 G + 0.0722 B).
    static Image mono(const Image& image);
    // Mono with a harder tone curve, as black-and-white film prints.
    static Image noir(const Image& image);
    // The sepia matrix mixed over the image by `intensity` 0…1.
    static Image sepia(const Image& image, double intensity);
    static Image invert(const Image& image);

    // Fixed film looks: a saturation change and a tone curve per channel.
    enum class Look { chrome, fade, instant, transfer };
    static Image look(const Image& image, Look look);

    // `levels` steps per channel (at least 2).
    static Image posterize(const Image& image, double levels);
    // Mono, then white where the grey reaches `level` (0…1), black elsewhere.
    static Image threshold(const Image& image, double level);
    // Unsharp masking of `sharpness` with a blur of `radius` pixels.
    static Image sharpen(const Image& image, double sharpness, double radius);
    // Darker towards the corners: `intensity` 0 leaves the image, 2 turns the corners black;
    // `radius` widens the untouched middle.
    static Image vignette(const Image& image, double intensity, double radius);
    // Square blocks of `scale` pixels (at least 2), aligned to the lower-left corner, each the
    // average of its pixels.
    static Image pixelate(const Image& image, double scale);
    // A black-and-white dot screen of cells `width` pixels wide turned by `angle` radians.
    static Image halftone(const Image& image, double width, double sharpness, double angle);
    // Sobel edge strength per channel, times `intensity`, black where the image is flat.
    static Image edges(const Image& image, double intensity);
    // Dark lines where the grey image has edges, on opaque white.
    static Image sketch(const Image& image, double edgeIntensity, double threshold, double contrast,
                        double noiseLevel);
    // Few flat colours with dark outlines.
    static Image comic(const Image& image);
    // Voronoi cells about `radius` pixels across, each filled with the colour under its seed.
    static Image crystallize(const Image& image, double radius);
    // Mono, then the 3 × 3 kernel (row by row, top row first) in linear light plus `bias`; the
    // edge pixels are taken as extending outwards.
    static Image convolveMono(const Image& image, const std::array<double, 9>& kernel, double bias);
    // Luminance mapped from `shadows` (black) to `highlights` (white).
    static Image falseColor(const Image& image, EffectColor shadows, EffectColor highlights);
    // The image in tones of one colour: black stays black, white stays white, middle grey
    // becomes `color`; mixed over the image by `intensity` 0…1.
    static Image monochrome(const Image& image, EffectColor color, double intensity);
    // Grey noise of a fixed seed laid over the image in soft-light blending at `opacity` 0…1:
    // the same image always gets the same grain.
    static Image grain(const Image& image, double opacity);
    // Brightness added (−1…1), contrast about the middle grey and saturation as factors.
    static Image colorControls(const Image& image, double brightness, double contrast,
                               double saturation);
    // Hues turned by `radians` about the grey axis.
    static Image hueAdjust(const Image& image, double radians);
    // Linear light times 2^ev.
    static Image exposure(const Image& image, double ev);
    // Each channel raised to `power`.
    static Image gamma(const Image& image, double power);
    // White balance from a light of `neutral` kelvin to one of `target`: a lower target warms.
    static Image temperature(const Image& image, double neutral, double target);
};

}  // namespace quorvant
