// Tiny images for the image tests, made with libvips.
#pragma once

#include <vips/vips8>

#include <string>
#include <vector>

namespace quorvant::testing {

inline void startVips() {
    static bool started = vips_init("image-tests") == 0;
    (void)started;
}

// A solid image of `bands` bands (3 or 4) in the given colour.
inline vips::VImage solid(int w, int h, std::vector<double> colour) {
    startVips();
    const int bands = static_cast<int>(colour.size());
    std::vector<double> ones(colour.size(), 1.0);
    return vips::VImage::black(w, h, vips::VImage::option()->set("bands", bands))
        .linear(ones, colour)
        .cast(VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// Red channel = x % 256, green = y % 256, blue 0: every pixel tells where it came from.
inline vips::VImage coordinates(int w, int h) {
    startVips();
    vips::VImage xy = vips::VImage::xyz(w, h);
    vips::VImage r = xy[0].remainder_const({256});
    vips::VImage g = xy[1].remainder_const({256});
    return vips::VImage::bandjoin({r, g, r * 0})
        .cast(VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

inline void save(const vips::VImage& image, const std::string& path) {
    image.write_to_file(path.c_str());
}

inline std::vector<double> pixel(const std::string& path, int x, int y) {
    startVips();
    return vips::VImage::new_from_file(path.c_str()).getpoint(x, y);
}

inline vips::VImage open(const std::string& path) {
    startVips();
    return vips::VImage::new_from_file(path.c_str());
}

}  // namespace quorvant::testing
