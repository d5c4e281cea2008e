#include <algorithm>
#include <cmath>

#include "platform/img/ImgVips.hpp"

namespace quorvant {

using imgvips::unwrap;
using imgvips::wrap;
using vips::VImage;

namespace {

// Past this deviation the blurred picture holds no detail finer than a few pixels of a copy
// shrunk by sigma / kWorkingSigma, so it is blurred there and enlarged again: the same picture at
// a cost that does not grow with the radius.
constexpr double kWorkingSigma = 8;

VImage blurWithEdges(const VImage& in, double sigma) {
    // Room for the kernel's reach, filled by repeating the edge pixels.
    const int margin = static_cast<int>(std::ceil(3 * sigma)) + 1;
    VImage padded = in.embed(margin, margin, in.width() + 2 * margin, in.height() + 2 * margin,
                             VImage::option()->set("extend", VIPS_EXTEND_COPY));
    VImage blurred =
        padded.gaussblur(sigma, VImage::option()->set("precision", VIPS_PRECISION_FLOAT));
    return blurred.extract_area(margin, margin, in.width(), in.height());
}

}  // namespace

Image Img::gaussianBlur(const Image& image, double sigma) {
    const VImage& source = unwrap(image);
    if (!(sigma > 0.1)) return image;
    VImage in = source.has_alpha() ? source.premultiply() : source.cast(VIPS_FORMAT_FLOAT);
    VImage out;
    if (sigma <= kWorkingSigma) {
        out = blurWithEdges(in, sigma);
    } else {
        // A very thin picture keeps at least two pixels across.
        const double shrink =
            std::max(1.0, std::min(sigma / kWorkingSigma, std::min(in.width(), in.height()) / 2.0));
        VImage small = in.resize(1 / shrink, VImage::option()->set("kernel", VIPS_KERNEL_LINEAR));
        VImage soft = blurWithEdges(small, sigma / shrink);
        out = soft.resize(static_cast<double>(in.width()) / soft.width(),
                          VImage::option()
                              ->set("vscale", static_cast<double>(in.height()) / soft.height())
                              ->set("kernel", VIPS_KERNEL_LINEAR));
        if (out.width() != in.width() || out.height() != in.height())
            out = out.embed(0, 0, in.width(), in.height(),
                            VImage::option()->set("extend", VIPS_EXTEND_COPY));
    }
    if (source.has_alpha()) out = out.unpremultiply();
    return wrap(out.rint()
                    .cast(VIPS_FORMAT_UCHAR)
                    .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB)));
}

}  // namespace quorvant
