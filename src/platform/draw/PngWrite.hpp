// PNG files from straight 8-bit RGBA pixels through libpng alone, so a module that writes
// pictures it made itself need not load cairo.
#pragma once

#include <cstdint>
#include <vector>

namespace quorvant {

// The PNG file's bytes for width × height straight RGBA pixels, top row first, in the smallest
// form that keeps every pixel exactly: greyscale at 1, 2, 4 or 8 bits when the picture is opaque
// and grey, 8-bit RGB when it is opaque, else 8-bit RGBA. Empty when encoding fails.
std::vector<std::uint8_t> encodePng(const std::uint8_t* rgba, int width, int height);

}  // namespace quorvant
