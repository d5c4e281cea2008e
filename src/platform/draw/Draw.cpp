#include "platform/draw/Draw.hpp"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>

#include "platform/draw/CanvasCairo.hpp"
#include "platform/draw/FindableText.hpp"
#include "platform/draw/PngWrite.hpp"
#include "platform/fonts/FontConfig.hpp"
#include "platform/glib/GlibQuiet.hpp"

namespace quorvant {

Canvas::Canvas(int width, int height) : impl_(std::make_unique<Impl>()) {
    impl_->width = std::max(width, 1);
    impl_->height = std::max(height, 1);
    impl_->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, impl_->width, impl_->height);
    cairo_matrix_init_identity(&impl_->user);
}

bool Canvas::valid() const {
    return cairo_surface_status(impl_->surface) == CAIRO_STATUS_SUCCESS;
}

void Canvas::translate(double dx, double dy) {
    cairo_matrix_translate(&impl_->user, dx, dy);
}

void Canvas::rotate(double radians) {
    cairo_matrix_rotate(&impl_->user, radians);
}

void Canvas::resetTransform() {
    cairo_matrix_init_identity(&impl_->user);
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
    std::uint8_t* o = out.data();
    for (int y = 0; y < impl_->height; ++y) {
        const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < impl_->width; ++x, o += 4) {
            // Cairo keeps native-endian premultiplied ARGB in 32-bit words.
            std::uint32_t px;
            std::memcpy(&px, row + x * 4, 4);
            const unsigned a = px >> 24;
            unsigned r = (px >> 16) & 0xff, g = (px >> 8) & 0xff, b = px & 0xff;
            if (a > 0 && a < 255) {
                r = std::min(255u, (r * 255 + a / 2) / a);
                g = std::min(255u, (g * 255 + a / 2) / a);
                b = std::min(255u, (b * 255 + a / 2) / a);
            }
            o[0] = static_cast<std::uint8_t>(r);
            o[1] = static_cast<std::uint8_t>(g);
            o[2] = static_cast<std::uint8_t>(b);
            o[3] = static_cast<std::uint8_t>(a);
        }
    }
    return out;
}

std::vector<std::uint8_t> Canvas::png() const {
    if (!valid()) return {};
    const std::vector<std::uint8_t> pixels = rgba();
    return encodePng(pixels.data(), impl_->width, impl_->height);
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
    fontconfig::settle();
    return lock;
}

// Sets the context to the tools' coordinates with the canvas's transform, then to a box whose
// top-left corner is the origin and whose y runs downwards, as the library lays out text and
// pictures: the box of `height` with its lower-left corner at (x, y).
void enterBox(cairo_t* cr, Canvas& canvas, double x, double y, double height) {
    cairo_matrix_t flip, m;
    cairo_matrix_init(&flip, 1, 0, 0, -1, 0, canvas.height());
    cairo_matrix_multiply(&m, &canvas.impl().user, &flip);
    cairo_set_matrix(cr, &m);
    cairo_translate(cr, x, y + height);
    cairo_scale(cr, 1, -1);
}

// Glyphs placed where the font puts them, not rounded to whole units, for lines on pages another
// layer makes (PDF overlays): rounded, a line's width no longer grows in step with its size, so a
// line fitted at one size comes out wider at another, and a PDF reader, which places glyphs by
// the font's own widths, sees it wider still. Bitmaps keep pango's rounding, which keeps glyphs
// on whole pixels.
void placeExactly(PangoLayout* layout) {
    pango_context_set_round_glyph_positions(pango_layout_get_context(layout), FALSE);
    pango_layout_context_changed(layout);
}

// One line of `text` in `face` at `size`, laid out for `cr`, and its measured size. The caller
// holds the text lock and releases the layout.
PangoLayout* lineLayout(cairo_t* cr, const std::string& text, double size, const DrawFace& face,
                        TextSize& measured, bool exact = false) {
    // Pango warns on standard error (text that isn't UTF-8, a missing font); the tools speak for
    // themselves.
    glibquiet::silence();
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("");
    pango_font_description_set_family(font, face.family.c_str());
    pango_font_description_set_absolute_size(font, std::max(size, 0.0) * PANGO_SCALE);
    pango_font_description_set_weight(font, pangoWeight(face.weight));
    if (face.oblique) pango_font_description_set_style(font, PANGO_STYLE_OBLIQUE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    // Right-to-left lines keep the rounding: placed exactly, cairo writes their joined letters
    // apart and a PDF reader's text comes out a letter a word.
    if (exact && pango_layout_get_direction(layout, 0) != PANGO_DIRECTION_RTL) placeExactly(layout);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    const int baseline = pango_layout_get_baseline(layout);
    measured = {static_cast<double>(logical.width) / PANGO_SCALE,
                static_cast<double>(logical.height) / PANGO_SCALE,
                static_cast<double>(logical.y + logical.height - baseline) / PANGO_SCALE};
    return layout;
}

PangoLayout* lineLayout(cairo_t* cr, const std::string& text, double size, double weight,
                        TextSize& measured) {
    return lineLayout(cr, text, size, DrawFace{"sans-serif", weight, false}, measured);
}

// Lays out one line; `draw` (when given) renders it with the context set to its box.
TextSize line(Canvas& canvas, const std::string& text, double x, double y, double size,
              double weight, const std::function<void(cairo_t*, PangoLayout*)>& draw) {
    std::lock_guard guard(textLock());
    cairo_t* cr = cairo_create(canvas.impl().surface);
    TextSize measured;
    PangoLayout* layout = lineLayout(cr, text, size, weight, measured);
    if (draw) {
        enterBox(cr, canvas, x, y, measured.height);
        cairo_move_to(cr, 0, 0);
        draw(cr, layout);
    }
    g_object_unref(layout);
    cairo_destroy(cr);
    return measured;
}

}  // namespace

TextSize Draw::text(Canvas& canvas, const std::string& text, double x, double y, double size,
                    DrawColor color, double weight, bool measureOnly) {
    if (measureOnly) return line(canvas, text, x, y, size, weight, {});
    return line(canvas, text, x, y, size, weight, [&](cairo_t* cr, PangoLayout* layout) {
        cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
        pango_cairo_show_layout(cr, layout);
    });
}

void Draw::textRepeated(Canvas& canvas, const std::string& text, double size, DrawColor color,
                        double weight, const std::function<bool(double& x, double& y)>& next) {
    line(canvas, text, 0, 0, size, weight, [&](cairo_t* cr, PangoLayout* layout) {
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        const double height = static_cast<double>(logical.height) / PANGO_SCALE;
        cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
        double x = 0, y = 0;
        while (next(x, y)) {
            enterBox(cr, canvas, x, y, height);
            cairo_move_to(cr, 0, 0);
            pango_cairo_show_layout(cr, layout);
        }
    });
}

void Draw::textOutline(Canvas& canvas, const std::string& text, double x, double y, double size,
                       DrawColor color, double weight, double lineWidth) {
    line(canvas, text, x, y, size, weight, [&](cairo_t* cr, PangoLayout* layout) {
        pango_cairo_layout_path(cr, layout);
        cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
        cairo_set_line_width(cr, std::max(lineWidth, 0.0));
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    });
}

void Draw::image(Canvas& canvas, const std::vector<std::uint8_t>& premultipliedRgba, int width,
                 int height, double x, double y) {
    if (width < 1 || height < 1 ||
        premultipliedRgba.size() < static_cast<std::size_t>(width) * height * 4)
        return;
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS) {
        unsigned char* data = cairo_image_surface_get_data(picture);
        const int stride = cairo_image_surface_get_stride(picture);
        for (int row = 0; row < height; ++row) {
            for (int col = 0; col < width; ++col) {
                const std::uint8_t* p =
                    &premultipliedRgba[(static_cast<std::size_t>(row) * width + col) * 4];
                const std::uint32_t px = static_cast<std::uint32_t>(p[3]) << 24 |
                                         static_cast<std::uint32_t>(p[0]) << 16 |
                                         static_cast<std::uint32_t>(p[1]) << 8 | p[2];
                std::memcpy(data + row * stride + col * 4, &px, 4);
            }
        }
        cairo_surface_mark_dirty(picture);
        cairo_t* cr = cairo_create(canvas.impl().surface);
        enterBox(cr, canvas, x, y, height);
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    cairo_surface_destroy(picture);
}

void Draw::fillRect(Canvas& canvas, double x, double y, double width, double height,
                    DrawColor color) {
    cairo_t* cr = cairo_create(canvas.impl().surface);
    enterBox(cr, canvas, x, y, height);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
    cairo_fill(cr);
    cairo_destroy(cr);
}

namespace {

// Lays out one line on a context as it stands; `draw` (when given) renders it with the context
// set to a box from (x, y) upwards whose y runs downwards, as the library lays out text.
TextSize lineOn(cairo_t* cr, const std::string& text, double x, double y, double size,
                const DrawFace& face, const std::function<void(cairo_t*, PangoLayout*)>& draw) {
    std::lock_guard guard(textLock());
    TextSize measured;
    PangoLayout* layout = lineLayout(cr, text, size, face, measured, true);
    if (draw) {
        cairo_translate(cr, x, y + measured.height);
        cairo_scale(cr, 1, -1);
        pango_cairo_update_layout(cr, layout);
        cairo_move_to(cr, 0, 0);
        draw(cr, layout);
    }
    g_object_unref(layout);
    return measured;
}

}  // namespace

double Draw::fittingSize(const std::function<double(double size)>& widthAt, double size,
                         double width) {
    const double whole = widthAt(size);
    if (!(whole > width)) return size;
    // Widths grow in step with the size, yet a face's own spacing at small sizes may not quite:
    // each pass measures again and shrinks by what is still over.
    double fitted = size * width / whole;
    for (int pass = 0; pass < 4 && fitted > 0; ++pass) {
        const double at = widthAt(fitted);
        if (!(at > width)) return fitted;
        fitted *= width / at * (pass == 0 ? 1 : 0.999);
    }
    return fitted;
}

TextSize Draw::measureOn(cairo_t* context, const std::string& text, double size, double weight) {
    return measureOn(context, text, size, DrawFace{"sans-serif", weight, false});
}

TextSize Draw::measureOn(cairo_t* context, const std::string& text, double size,
                         const DrawFace& face) {
    return lineOn(context, text, 0, 0, size, face, {});
}

TextSize Draw::textOn(cairo_t* context, const std::string& text, double x, double y, double size,
                      DrawColor color, double weight, double originX, double originY,
                      double radians) {
    cairo_save(context);
    cairo_translate(context, originX, originY);
    cairo_rotate(context, radians);
    TextSize measured = textOn(context, text, x, y, size, color, DrawFace{"sans-serif", weight});
    cairo_restore(context);
    return measured;
}

TextSize Draw::textOn(cairo_t* context, const std::string& text, double x, double y, double size,
                      DrawColor color, const DrawFace& face) {
    cairo_save(context);
    TextSize measured =
        lineOn(context, text, x, y, size, face, [&](cairo_t* cr, PangoLayout* layout) {
            cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
            pango_cairo_show_layout(cr, layout);
            // A PDF's emoji are pictures: their text is laid over them to be found.
            cairo_move_to(cr, 0, 0);
            findable::colourText(cr, layout);
        });
    cairo_restore(context);
    return measured;
}

namespace {

// Characters that show nothing of their own: controls, formatting marks and separators.
bool invisible(gunichar c) {
    switch (g_unichar_type(c)) {
        case G_UNICODE_CONTROL:
        case G_UNICODE_FORMAT:
        case G_UNICODE_LINE_SEPARATOR:
        case G_UNICODE_PARAGRAPH_SEPARATOR:
        case G_UNICODE_SPACE_SEPARATOR:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string Draw::undrawable(const std::string& text, const DrawFace& face) {
    std::lock_guard guard(textLock());
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    TextSize measured;
    // The size matters not: a font has a character or it has not.
    PangoLayout* layout = lineLayout(cr, text, 12, face, measured);
    std::string missing;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
        if (!run) continue;
        const PangoGlyphString* glyphs = run->glyphs;
        for (int i = 0; i < glyphs->num_glyphs; ++i) {
            const PangoGlyph glyph = glyphs->glyphs[i].glyph;
            if (!(glyph & PANGO_GLYPH_UNKNOWN_FLAG) || glyph == PANGO_GLYPH_INVALID_INPUT) continue;
            const std::size_t at = static_cast<std::size_t>(run->item->offset) +
                                   static_cast<std::size_t>(glyphs->log_clusters[i]);
            if (at >= text.size()) continue;
            const gunichar c =
                g_utf8_get_char_validated(text.data() + at, static_cast<gssize>(text.size() - at));
            if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || invisible(c))
                continue;
            char utf8[8] = {};
            const std::string one(utf8, static_cast<std::size_t>(g_unichar_to_utf8(c, utf8)));
            if (missing.find(one) == std::string::npos) missing += one;
        }
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    return missing;
}

namespace {

// A paragraph of wrapped lines for `cr`; the caller holds the text lock and releases it.
PangoLayout* paragraphLayout(cairo_t* cr, const std::string& text, double boxWidth, double size,
                             double weight, bool centered) {
    glibquiet::silence();
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("sans-serif");
    pango_font_description_set_absolute_size(font, std::max(size, 0.0) * PANGO_SCALE);
    pango_font_description_set_weight(font, pangoWeight(weight));
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_width(layout, static_cast<int>(std::max(boxWidth, 1.0) * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout, centered ? PANGO_ALIGN_CENTER : PANGO_ALIGN_LEFT);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    return layout;
}

double layoutHeight(PangoLayout* layout) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return static_cast<double>(logical.height) / PANGO_SCALE;
}

}  // namespace

double Draw::paragraphHeight(const std::string& text, double boxWidth, double size, double weight) {
    std::lock_guard guard(textLock());
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    PangoLayout* layout = paragraphLayout(cr, text, boxWidth, size, weight, false);
    const double height = layoutHeight(layout);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    return height;
}

void Draw::paragraph(Canvas& canvas, const std::string& text, double x, double top, double boxWidth,
                     double size, DrawColor color, double weight, bool centered) {
    std::lock_guard guard(textLock());
    cairo_t* cr = cairo_create(canvas.impl().surface);
    PangoLayout* layout = paragraphLayout(cr, text, boxWidth, size, weight, centered);
    const double height = layoutHeight(layout);
    enterBox(cr, canvas, x, top - height, height);
    pango_cairo_update_layout(cr, layout);
    cairo_move_to(cr, 0, 0);
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_destroy(cr);
}

}  // namespace quorvant
