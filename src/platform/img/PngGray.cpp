#include "platform/img/PngGray.hpp"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

namespace quorvant::imggray {

namespace {

// Failures end the read quietly: the caller reads the file again the whole way.
void fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void warn(png_structp, png_const_charp) {}

struct Reader {
    std::string_view bytes;
    std::size_t at = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<std::uint8_t> row;
    GrayPixels out;
    ~Reader() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

void readBytes(png_structp png, png_bytep to, png_size_t length) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    if (length > r->bytes.size() - r->at) png_error(png, "cut short");
    std::memcpy(to, r->bytes.data() + r->at, length);
    r->at += length;
}

bool withinBudget(std::int64_t width, std::int64_t height) {
    return width >= 1 && height >= 1 && width <= Img::kPixelBudget &&
           height <= Img::kPixelBudget / width;
}

// Reads the picture into `r.out`; false when it is not one for this reader. Nothing here owns a
// resource or has a destructor: a failure jumps back out of libpng to the check below.
bool read(Reader& r) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_set_read_fn(r.png, &r, readBytes);
    png_set_sig_bytes(r.png, 8);
    png_read_info(r.png, r.info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(r.png, r.info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if (depth > 8 || interlace != PNG_INTERLACE_NONE) return false;
    if (png_get_valid(r.png, r.info, PNG_INFO_iCCP | PNG_INFO_eXIf)) return false;
    const bool keyed = png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
    if (keyed && colour != PNG_COLOR_TYPE_PALETTE) return false;
    if (!withinBudget(width, height)) return false;
    if (colour == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(r.png);
        if (keyed) png_set_tRNS_to_alpha(r.png);
    } else if (depth < 8) {
        png_set_expand_gray_1_2_4_to_8(r.png);
    }
    png_read_update_info(r.png, r.info);
    const int channels = png_get_channels(r.png, r.info);
    if (channels < 1 || channels > 4 || png_get_rowbytes(r.png, r.info) != width * channels)
        return false;
    r.row.resize(static_cast<std::size_t>(width) * channels);
    r.out.width = static_cast<int>(width);
    r.out.height = static_cast<int>(height);
    r.out.pixels.resize(static_cast<std::size_t>(width) * height);
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(r.png, r.row.data(), nullptr);
        grayRow(r.row.data(), channels, static_cast<int>(width),
                &r.out.pixels[static_cast<std::size_t>(y) * width]);
    }
    return true;
}

}  // namespace

std::optional<GrayPixels> plainPng(std::string_view bytes) {
    auto r = std::make_unique<Reader>();
    r->bytes = bytes;
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0)
        return std::nullopt;
    r->at = 8;
    r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, warn);
    if (!r->png) return std::nullopt;
    r->info = png_create_info_struct(r->png);
    if (!r->info || !read(*r)) return std::nullopt;
    return std::move(r->out);
}

}  // namespace quorvant::imggray
