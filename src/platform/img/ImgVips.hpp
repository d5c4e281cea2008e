// What the layer's own sources share about libvips: the image behind an Image, start-up, and the
// pixel budget check. Included only inside this layer.
#pragma once

#include <vips/vips8>

#include "platform/img/Img.hpp"

namespace quorvant {

struct Image::Impl {
    vips::VImage image;
};

struct ImageSource::Header {
    std::string loader;
    // The file's bytes, read once through the one descriptor that was checked: every later read
    // of the picture comes from here, never from the path again.
    std::shared_ptr<const std::string> bytes;
    // The first image's stored size and orientation, read once with the format.
    PixelSize first;
    int orientation = 1;
    // The first image's colour profile, empty when it has none.
    std::string icc;
};

namespace imgvips {

// Starts libvips once per process, quietly, with its operation cache off (a cached load would
// hand out a file's old pixels after it changed).
void start();

inline Image wrap(vips::VImage image) {
    return Image(std::make_shared<const Image::Impl>(Image::Impl{std::move(image)}));
}
inline const vips::VImage& unwrap(const Image& image) {
    return image.impl().image;
}

inline bool withinBudget(std::int64_t width, std::int64_t height) {
    return width >= 1 && height >= 1 && width <= Img::kPixelBudget &&
           height <= Img::kPixelBudget / width;
}

// Image data of the source as libvips reads it with `options` (which it takes), from the bytes
// read when the source was opened; they stay alive as long as the image does. Throws VError.
vips::VImage open(const ImageSource& source, vips::VOption* options);

// The image with straight alpha as four bands (an opaque alpha added when it had none).
vips::VImage withAlpha(const vips::VImage& image);

// The pixels in sRGB, which an image without a profile is taken to be, and the profile dropped;
// an image without one as it is. `depth` 16 keeps 16 bits a sample. A profile that can't be read
// is dropped and the pixels are taken as they are.
vips::VImage inSrgb(vips::VImage image, int depth = 8);

// Shared by the ICO writer: the PNG encoding, in sRGB without a profile, empty on failure.
std::vector<std::uint8_t> png(const vips::VImage& image);

// Writes an ICO file of one PNG entry, the image fitted into 256 × 256. Throws vips::VError.
void writeIco(const vips::VImage& image, const Path& to);

}  // namespace imgvips
}  // namespace quorvant
