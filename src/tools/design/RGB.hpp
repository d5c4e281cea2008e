// The one colour value of the tool library: reads every colour notation people type, converts
// between sRGB, HSL, HSV, OKLab/OKLCH and CMYK, and measures luminance and contrast.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quorvant {

struct RGB {
    // Gamma-encoded sRGB channels, nominally 0…1; never clamped when a value is built.
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    bool operator==(const RGB&) const = default;

    // Hex (#abc, #aabbcc, #aabbccdd, with or without "#"), rgb()/rgba(), hsl()/hsla(),
    // hsv()/hsb(), oklch() or one of 29 colour names; none when the text is no colour.
    static std::optional<RGB> parse(std::string_view text);
    // Hue in degrees (wrapped), saturation and lightness 0…1.
    static RGB hsl(double h, double s, double l, double a = 1);
    static RGB hsv(double h, double s, double v);
    // Channels clamped to 0…1, no gamut mapping.
    static RGB oklch(double l, double c, double h);
    // The contrast ratio, 1 to 21, the same in either order.
    static double contrast(const RGB& x, const RGB& y);

    // "#RRGGBB", with "AA" after it when alpha is below 1.
    std::string hex() const;
    std::array<int, 3> rgb255() const;
    struct HSL {
        double h, s, l;
    };
    HSL hslValues() const;
    struct HSV {
        double h, s, v;
    };
    HSV hsvValues() const;
    // Relative luminance, 0 for black and 1 for white.
    double luminance() const;
    struct Lab {
        double L, a, b;
    };
    Lab oklab() const;
    struct LCH {
        double l, c, h;
    };
    LCH oklchValues() const;
    // The eight-line summary the colour converter shows.
    std::string formats() const;
    // A fraction t of the way toward `other`, alpha 1.
    RGB mix(const RGB& other, double t) const;
};

}  // namespace quorvant
