// Grey pictures read straight from plain PNG files, and the arithmetic every grey reader of this
// layer shares. Included only inside this layer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/img/Img.hpp"

namespace quorvant::imggray {

inline std::uint8_t gray(unsigned r, unsigned g, unsigned b) {
    return static_cast<std::uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

// A straight channel premultiplied by its alpha and rounded, as `premultipliedRgba` stores it,
// with the white that shows through added.
inline unsigned overWhite(unsigned channel, unsigned alpha) {
    return std::min(255u, (2 * channel * alpha + 255) / 510 + (255u - alpha));
}

// One row of 8-bit samples of `channels` bands (1 grey, 2 grey and alpha, 3 RGB, 4 RGBA) turned
// grey over white.
inline void grayRow(const std::uint8_t* p, int channels, int width, std::uint8_t* out) {
    switch (channels) {
        case 1:
            for (int x = 0; x < width; ++x) out[x] = gray(p[x], p[x], p[x]);
            break;
        case 2:
            for (int x = 0; x < width; ++x, p += 2) {
                const unsigned v = overWhite(p[0], p[1]);
                out[x] = gray(v, v, v);
            }
            break;
        case 3:
            for (int x = 0; x < width; ++x, p += 3) out[x] = gray(p[0], p[1], p[2]);
            break;
        default:
            for (int x = 0; x < width; ++x, p += 4)
                out[x] = gray(overWhite(p[0], p[3]), overWhite(p[1], p[3]), overWhite(p[2], p[3]));
    }
}

// The grey of the bytes of a PNG file of at most 8 bits a sample, not interlaced, without a colour
// profile, an orientation or a colour key outside a palette, read row by row through libpng: what
// the library's loader gives for such a file, without its start-up and pipeline. None for every
// other file and on any failure, which the caller then reads the whole way.
std::optional<GrayPixels> plainPng(std::string_view bytes);

}  // namespace quorvant::imggray
