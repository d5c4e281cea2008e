// The layer's shared ground over libvips: start-up, opening a source's bytes, and the few
// conversions the writers share. The writers and Img.cpp build on this file, never on each other.
#include "platform/img/ImgVips.hpp"

#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/glib/GlibQuiet.hpp"

namespace quorvant {

using vips::VError;
using vips::VImage;

int Image::width() const {
    return imgvips::unwrap(*this).width();
}
int Image::height() const {
    return imgvips::unwrap(*this).height();
}
bool Image::hasAlpha() const {
    return imgvips::unwrap(*this).has_alpha();
}

namespace imgvips {

void start() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Before vips_init: loading its modules can already warn (under a tight memory limit).
        glibquiet::silence();
        vips_init("quorvant");
        // Its worker threads end with the process, not abandoned mid-way in static destructors.
        // Registered through GLib, which stays loaded: an exit handler registered by this code
        // would run when the module holding it is unloaded, and libvips, which stays, can't be
        // started again after it was shut down.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        g_atexit(vips_shutdown);
        G_GNUC_END_IGNORE_DEPRECATIONS
        vips_cache_set_max(0);
    });
}

VImage withAlpha(const VImage& image) {
    return image.has_alpha() ? image : image.bandjoin_const({255});
}

VImage inSrgb(VImage x, int depth) {
    if (x.get_typeof(VIPS_META_ICC_NAME) == 0) return x;
    try {
        // The transform takes the colours to `depth` bits but passes alpha through as it is: an
        // alpha of 16 bits is taken down beside them rather than cut off at the top of 8.
        std::optional<VImage> alpha;
        VImage colours = x;
        if (x.has_alpha() && depth == 8 && x.format() == VIPS_FORMAT_USHORT) {
            alpha = x[x.bands() - 1].cast(VIPS_FORMAT_UCHAR, VImage::option()->set("shift", true));
            colours = x.extract_band(0, VImage::option()->set("n", x.bands() - 1));
        }
        colours = colours.icc_transform("srgb", VImage::option()
                                                    ->set("embedded", true)
                                                    ->set("intent", VIPS_INTENT_RELATIVE)
                                                    ->set("depth", depth));
        x = alpha ? colours.bandjoin(*alpha) : colours;
    } catch (const VError&) {
        vips_error_clear();
    }
    x = x.copy();
    vips_image_remove(x.get_image(), VIPS_META_ICC_NAME);
    return x;
}

std::vector<std::uint8_t> png(const VImage& image) {
    try {
        void* data = nullptr;
        std::size_t size = 0;
        inSrgb(image).write_to_buffer(".png", &data, &size, VImage::option()->set("strip", true));
        std::vector<std::uint8_t> bytes(static_cast<std::uint8_t*>(data),
                                        static_cast<std::uint8_t*>(data) + size);
        g_free(data);
        return bytes;
    } catch (const VError&) {
        vips_error_clear();
        return {};
    }
}

VImage open(const ImageSource& source, vips::VOption* options) {
    const std::shared_ptr<const std::string>& bytes = source.header().bytes;
    // Read by the loader the source was found to be read by (Img.cpp), never by whichever libvips
    // would pick for the bytes itself.
    VipsBlob* blob = vips_blob_new(nullptr, bytes->data(), bytes->size());
    VImage x;
    options = (options ? options : VImage::option())->set("buffer", blob)->set("out", &x);
    vips_area_unref(VIPS_AREA(blob));
    VImage::call((source.header().loader + "_buffer").c_str(), options);
    // The loader reads the bytes lazily, as pixels are asked for: they live as long as the image.
    g_object_set_data_full(
        G_OBJECT(x.get_image()), "quorvant-bytes", new std::shared_ptr<const std::string>(bytes),
        [](gpointer kept) { delete static_cast<std::shared_ptr<const std::string>*>(kept); });
    return x;
}

}  // namespace imgvips

}  // namespace quorvant
