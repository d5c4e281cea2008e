#include "platform/draw/PngWrite.hpp"

#include <png.h>

#include <array>
#include <cstring>

#include "platform/draw/GreyDepth.hpp"

namespace quorvant {

namespace {

void appendPng(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

void flushPng(png_structp) {}

// What one pass over the pixels finds: whether all are opaque, whether all are grey, and (for an
// opaque grey picture) which of the 256 levels occur.
struct Survey {
    bool opaque = true;
    bool grey = true;
    std::array<bool, 256> levels{};
};

Survey survey(const std::uint8_t* rgba, std::size_t width, std::size_t height) {
    Survey s;
    const std::size_t rowBytes = width * 4;
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* row = rgba + y * rowBytes;
        // Pictures repeat rows and come in runs of one colour: a row equal to the one above, or a
        // pixel equal to the one before, adds nothing.
        if (y > 0 && std::memcmp(row, row - rowBytes, rowBytes) == 0) continue;
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint8_t* p = row + x * 4;
            if (x > 0 && std::memcmp(p, p - 4, 4) == 0) continue;
            // A translucent picture is written with all four channels, whatever its colours.
            if (p[3] != 255) {
                s.opaque = false;
                return s;
            }
            if (p[0] != p[1] || p[1] != p[2]) s.grey = false;
            s.levels[p[0]] = true;
        }
    }
    return s;
}

using greydepth::greyDepth;

// The file's colour type and bits per sample.
struct Form {
    int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    int depth = 8;
};

Form form(const std::uint8_t* rgba, std::size_t width, std::size_t height) {
    const Survey s = survey(rgba, width, height);
    if (!s.opaque) return {};
    if (!s.grey) return {PNG_COLOR_TYPE_RGB, 8};
    return {PNG_COLOR_TYPE_GRAY, greyDepth(s.levels)};
}

// Every row is filtered "up" instead of libpng's per-row trial of all five filters: codes and
// drawn pictures repeat row after row, so the trial costs most of the time and gains nothing.
// Deflate keeps its usual level, so files stay as small as cairo's. False when libpng fails.
bool write(const std::uint8_t* rgba, int width, int height, const Form& f,
           std::vector<std::uint8_t>* out) {
    const std::size_t w = static_cast<std::size_t>(width);
    const int depth = f.depth;
    const int colourType = f.colourType;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // Made before the jump point, so a failure's long jump leaves nothing to destroy but libpng's.
    std::vector<std::uint8_t> row;
    if (colourType == PNG_COLOR_TYPE_GRAY)
        row.resize((w * static_cast<std::size_t>(depth) + 7) / 8);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, appendPng, flushPng);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 depth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    // The alpha byte of each pixel is dropped for an RGB file.
    if (colourType == PNG_COLOR_TYPE_RGB) png_set_filler(png, 0, PNG_FILLER_AFTER);
    const int step = depth == 8 ? 1 : 255 / ((1 << depth) - 1);
    const int perByte = 8 / depth;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* pixels = rgba + static_cast<std::size_t>(y) * w * 4;
        if (colourType != PNG_COLOR_TYPE_GRAY) {
            png_write_row(png, pixels);
            continue;
        }
        // Grey samples packed from the left of each byte, as PNG stores them; a row equal to the
        // one above is written again as it was packed.
        if (y > 0 && std::memcmp(pixels, pixels - w * 4, w * 4) == 0) {
            png_write_row(png, row.data());
            continue;
        }
        std::memset(row.data(), 0, row.size());
        for (std::size_t x = 0; x < w; ++x) {
            const unsigned sample = pixels[x * 4] / step;
            const std::size_t slot = x % static_cast<std::size_t>(perByte);
            row[x / static_cast<std::size_t>(perByte)] |=
                static_cast<std::uint8_t>(sample << (8 - depth * static_cast<int>(slot + 1)));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::vector<std::uint8_t> encodePng(const std::uint8_t* rgba, int width, int height) {
    std::vector<std::uint8_t> out;
    if (width < 1 || height < 1) return out;
    const Form f = form(rgba, static_cast<std::size_t>(width), static_cast<std::size_t>(height));
    if (!write(rgba, width, height, f, &out)) out.clear();
    return out;
}

}  // namespace quorvant
