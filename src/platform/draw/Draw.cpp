#include "platform/draw/Draw.hpp"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/draw/CanvasCairo.hpp"

namespace quorvant {

Canvas::Canvas(int width, int height) : impl_(std::make_unique<Impl>()) {
    impl_->width = std::max(width, 1);
    impl_->height = std::max(height, 1);
    impl_->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, impl_->width, impl_->height);
}

Canvas::~Canvas() {
    cairo_surface_destroy(impl_->surface);
}

int Canvas::width() const {
    return impl_->width;
}
int Canvas::height() const {
    return impl_->height;
}

std::vector<std::uint8_t> Canvas::rgba() const {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(impl_->width) * impl_->height * 4);
    if (cairo_surface_status(impl_->surface) != CAIRO_STATUS_SUCCESS) return out;
    cairo_surface_flush(impl_->surface);
    const unsigned char* data = cairo_image_surface_get_data(impl_->surface);
    const int stride = cairo_image_surface_get_stride(impl_->surface);
    for (int y = 0; y < impl_->height; ++y) {
        for (int x = 0; x < impl_->width; ++x) {
            // Cairo keeps native-endian premultiplied ARGB in 32-bit words.
            std::uint32_t px;
            std::memcpy(&px, data + y * stride + x * 4, 4);
            const unsigned a = px >> 24;
            unsigned r = (px >> 16) & 0xff, g = (px >> 8) & 0xff, b = px & 0xff;
            if (a > 0 && a < 255) {
                r = std::min(255u, (r * 255 + a / 2) / a);
                g = std::min(255u, (g * 255 + a / 2) / a);
                b = std::min(255u, (b * 255 + a / 2) / a);
            }
            std::uint8_t* o = &out[(static_cast<std::size_t>(y) * impl_->width + x) * 4];
            o[0] = static_cast<std::uint8_t>(r);
            o[1] = static_cast<std::uint8_t>(g);
            o[2] = static_cast<std::uint8_t>(b);
            o[3] = static_cast<std::uint8_t>(a);
        }
    }
    return out;
}

std::vector<std::uint8_t> Canvas::png() const {
    std::vector<std::uint8_t> out;
    if (!ok()) return out;
    auto append = [](void* closure, const unsigned char* data, unsigned int length) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
        bytes->insert(bytes->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
    };
    if (cairo_surface_write_to_png_stream(impl_->surface, append, &out) != CAIRO_STATUS_SUCCESS)
        out.clear();
    return out;
}

bool Canvas::ok() const {
    return cairo_surface_status(impl_->surface) == CAIRO_STATUS_SUCCESS;
}

namespace {

PangoWeight pangoWeight(double weight) {
    if (weight < 0.15) return PANGO_WEIGHT_NORMAL;
    if (weight < 0.4) return PANGO_WEIGHT_SEMIBOLD;
    if (weight < 0.55) return PANGO_WEIGHT_BOLD;
    return PANGO_WEIGHT_HEAVY;
}

// Fontconfig and pango's font map are shared by the whole process; one line is laid out at a time.
std::mutex& textLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

TextSize Draw::text(Canvas& canvas, const std::string& text, double x, double y, double size,
                    DrawColor color, double weight, bool measureOnly) {
    std::lock_guard guard(textLock());
    cairo_t* cr = cairo_create(canvas.impl().surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("sans-serif");
    pango_font_description_set_absolute_size(font, std::max(size, 0.0) * PANGO_SCALE);
    pango_font_description_set_weight(font, pangoWeight(weight));
    pango_layout_set_font_description(layout, font);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    TextSize measured{static_cast<double>(logical.width) / PANGO_SCALE,
                      static_cast<double>(logical.height) / PANGO_SCALE};
    if (!measureOnly) {
        cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
        // (x, y) is the box's lower-left corner counted from the bottom.
        cairo_move_to(cr, x, canvas.height() - y - measured.height);
        pango_cairo_show_layout(cr, layout);
    }
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    return measured;
}

}  // namespace quorvant
