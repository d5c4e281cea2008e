// Pictures and files the annotation editor's tests make for themselves.
#pragma once

#include <QImage>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quorvant::testing {

// A picture whose every pixel differs from its neighbours: red follows x, green follows y.
inline QImage gradientImage(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] =
                qRgb((x * 255) / std::max(1, width - 1), (y * 255) / std::max(1, height - 1), 128);
    }
    return image;
}

// A PNG whose header declares width × height pixels, with no pixels after it.
inline void writePngHeader(const std::filesystem::path& file, std::uint32_t width,
                           std::uint32_t height) {
    auto crc32 = [](const std::vector<std::uint8_t>& bytes) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (std::uint8_t b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    auto be = [](std::vector<std::uint8_t>& out, std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
    };
    std::vector<std::uint8_t> chunk{'I', 'H', 'D', 'R'};
    be(chunk, width);
    be(chunk, height);
    for (std::uint8_t b : {8, 6, 0, 0, 0}) chunk.push_back(b);
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    be(out, 13);
    out.insert(out.end(), chunk.begin(), chunk.end());
    be(out, crc32(chunk));
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

}  // namespace quorvant::testing
