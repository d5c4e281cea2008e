/*
 * Renders an SVG to PNG bytes at a requested pixel width, the height following from the drawing's
 * own proportions. The drawing is parsed, measured and checked against the pixel budget, then
 * drawn by librsvg on a cairo surface whose pixels are reordered for the canvas that encodes them.
 * An empty result means it couldn't be parsed, measured, drawn or encoded; only an image over the
 * budget gets an error with a message.
 */
#include "tools/extras/SvgRender.hpp"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <string>

#include "base/ToolError.hpp"
#include "platform/draw/Draw.hpp"
#include "platform/glib/GlibQuiet.hpp"
#include "platform/img/Img.hpp"

namespace quorvant::svgrender {

namespace {

// Owns one reference to the librsvg handle and drops it on every way out of png(). Pass it by
// reference: a copy would drop the same reference twice.
struct Handle {
    RsvgHandle* h = nullptr;
    ~Handle() {
        if (h) g_object_unref(h);
    }
};

// Loaded from the bytes alone: with no base file librsvg refuses every external reference.
bool load(std::string_view svg, Handle& handle) {
    glibquiet::silence();
    GError* error = nullptr;
    handle.h =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
    // The error's text is not passed on; a null handle alone marks the failure.
    if (error) g_error_free(error);
    if (!handle.h) return false;
    // 72 dots per inch: a point of the drawing is one pixel, as px units are anyway.
    rsvg_handle_set_dpi(handle.h, 72);
    return true;
}

std::optional<NaturalSize> sizeOf(RsvgHandle* h) {
    double w = 0, hgt = 0;
    if (rsvg_handle_get_intrinsic_size_in_pixels(h, &w, &hgt)) return NaturalSize{w, hgt};
    // Relative sizes ("100%") stand for the view box.
    gboolean hasW = FALSE, hasH = FALSE, hasBox = FALSE;
    RsvgLength lw, lh;
    RsvgRectangle box;
    // Only the view box is used from this call, and box may be read only when hasBox is set. A
    // drawing of "100%" by "100%" with the view box "0 0 300 150" measures 300 × 150.
    rsvg_handle_get_intrinsic_dimensions(h, &hasW, &lw, &hasH, &lh, &hasBox, &box);
    if (hasBox) return NaturalSize{box.width, box.height};
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> png(std::string_view svg, double width, int* pixelWidth) {
    Handle handle;
    if (!load(svg, handle)) return std::nullopt;
    const std::optional<NaturalSize> natural = sizeOf(handle.h);
    // Written as !(x > 0) so that NaN is refused along with zero and negative widths. A natural
    // height of zero passes and ends up one pixel tall.
    if (!natural || !(natural->width > 0) || !std::isfinite(natural->width) ||
        !std::isfinite(natural->height) || !(width > 0))
        return std::nullopt;
    // A 300 × 150 drawing at width 1000 gets the height 150 * 1000 / 300 = 500.
    const double height = std::round(natural->height * width / natural->width);
    // Checked before anything is allocated: a width or a tall drawing past the budget is refused.
    const double budget = static_cast<double>(Img::kPixelBudget);
    // Fractions of a pixel are cut off the width, and neither side falls below one pixel: a 1000 ×
    // 1 drawing at width 100 rounds to height 0 and is drawn on one row.
    const double wPixels = std::max(std::trunc(width), 1.0);
    const double hPixels = std::max(height, 1.0);
    if (!std::isfinite(width) || !std::isfinite(height) || wPixels > budget ||
        hPixels > budget / wPixels) {
        // Converting a double outside the integer's range is undefined, so huge or infinite values
        // are shown as words.
        const auto shown = [](double v) {
            return std::isfinite(v) && v < 1e15 ? std::to_string(static_cast<std::int64_t>(v))
                                                : std::string("too many");
        };
        throw ToolError::invalidInput("A new image of " + shown(wPixels) + " \u00d7 " +
                                      shown(hPixels) +
                                      " pixels is more than the 256 megapixels allowed.");
    }
    // These conversions rely on the budget check above having bounded both sides.
    const int w = static_cast<int>(wPixels), h = static_cast<int>(hPixels);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    std::optional<std::vector<std::uint8_t>> result;
    // A side longer than cairo allows gives a surface in an error state even within the budget,
    // and so an empty result.
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
        // The drawing scaled by width / natural width in both directions.
        const RsvgRectangle viewport{0, 0, width, std::max(height, 0.0)};
        GError* error = nullptr;
        const bool drawn = rsvg_handle_render_document(handle.h, cr, &viewport, &error);
        if (error) g_error_free(error);
        cairo_destroy(cr);
        if (drawn) {
            // cairo requires a flush before its pixels are read directly.
            cairo_surface_flush(surface);
            // Premultiplied RGBA rows for the canvas, which writes the PNG.
            const unsigned char* data = cairo_image_surface_get_data(surface);
            // Rows are stepped by cairo's stride, which is its own choice of row length, while the
            // output rows are packed at w * 4 bytes.
            const int stride = cairo_image_surface_get_stride(surface);
            std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
            for (int y = 0; y < h; ++y) {
                const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
                std::uint8_t* o = &rgba[static_cast<std::size_t>(y) * w * 4];
                for (int x = 0; x < w; ++x, o += 4) {
                    // Each pixel is one native-endian word with alpha on top, so shifts work on
                    // any byte order: 0x80402010 becomes the bytes 40, 20, 10, 80 in hex.
                    const std::uint32_t px = row[x];
                    o[0] = (px >> 16) & 0xff;
                    o[1] = (px >> 8) & 0xff;
                    o[2] = px & 0xff;
                    o[3] = px >> 24;
                }
            }
            Canvas canvas(w, h);
            if (canvas.valid()) {
                Draw::image(canvas, rgba, w, h, 0, 0);
                std::vector<std::uint8_t> bytes = canvas.png();
                if (!bytes.empty()) {
                    // Set only on success, to the whole-pixel width: a request for 640.7 reports
                    // 640.
                    if (pixelWidth) *pixelWidth = w;
                    result = std::move(bytes);
                }
            }
        }
    }
    cairo_surface_destroy(surface);
    return result;
}

}  // namespace quorvant::svgrender
