#include "platform/draw/FindableText.hpp"

#include <cairo.h>
#include <hb-ot.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <string>
#include <vector>

namespace quorvant::findable {

namespace {

// A face of one glyph half a unit wide that draws nothing: its extents are given, so cairo keeps
// the glyph (one with no ink would be dropped before it reached the page) and writes its text.
// Half a unit is what readers take a Type 3 glyph's width to be when they size its text, so the
// text is read at the size of the line it stands in.
cairo_status_t emptyGlyph(cairo_scaled_font_t*, unsigned long, cairo_t*,
                          cairo_text_extents_t* extents) {
    extents->x_bearing = 0;
    extents->y_bearing = -0.8;
    extents->width = 0.5;
    extents->height = 1;
    extents->x_advance = 0.5;
    extents->y_advance = 0;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t emptyFace(cairo_scaled_font_t*, cairo_t*, cairo_font_extents_t* extents) {
    extents->ascent = 0.8;
    extents->descent = 0.2;
    extents->height = 1;
    extents->max_x_advance = 0.5;
    extents->max_y_advance = 0;
    return CAIRO_STATUS_SUCCESS;
}

cairo_font_face_t* invisibleFace() {
    static cairo_font_face_t* face = [] {
        cairo_font_face_t* f = cairo_user_font_face_create();
        cairo_user_font_face_set_init_func(f, emptyFace);
        cairo_user_font_face_set_render_glyph_func(f, emptyGlyph);
        return f;
    }();
    return face;
}

// Whether cairo draws the font's glyphs as pictures: a face of colour bitmaps or colour layers.
bool colourFont(PangoFont* font) {
    if (!font) return false;
    hb_font_t* hb = pango_font_get_hb_font(font);
    if (!hb) return false;
    hb_face_t* face = hb_font_get_face(hb);
    return hb_ot_color_has_png(face) || hb_ot_color_has_layers(face) || hb_ot_color_has_svg(face);
}

}  // namespace

void colourText(cairo_t* cr, PangoLayoutLine* line) {
    if (!cr || !line || cairo_surface_get_type(cairo_get_target(cr)) != CAIRO_SURFACE_TYPE_PDF)
        return;
    if (!cairo_has_current_point(cr)) return;
    double originX = 0, originY = 0;
    cairo_get_current_point(cr, &originX, &originY);
    const char* text = pango_layout_get_text(line->layout);
    cairo_save(cr);
    cairo_set_font_face(cr, invisibleFace());
    double x = originX;
    for (GSList* item = line->runs; item; item = item->next) {
        auto* run = static_cast<PangoGlyphItem*>(item->data);
        const PangoGlyphString* glyphs = run->glyphs;
        const bool colour = colourFont(run->item->analysis.font);
        // Each cluster (one character or an emoji sequence) in visual order, with its width.
        for (int i = 0; i < glyphs->num_glyphs;) {
            const int cluster = glyphs->log_clusters[i];
            int width = 0, j = i;
            for (; j < glyphs->num_glyphs && glyphs->log_clusters[j] == cluster; ++j)
                width += glyphs->glyphs[j].geometry.width;
            if (colour && width > 0) {
                // The cluster's text runs to the nearest later cluster's start, or the item's end.
                int end = run->item->length;
                for (int k = 0; k < glyphs->num_glyphs; ++k)
                    if (glyphs->log_clusters[k] > cluster && glyphs->log_clusters[k] < end)
                        end = glyphs->log_clusters[k];
                const std::string piece(text + run->item->offset + cluster,
                                        static_cast<std::size_t>(end - cluster));
                const double w = static_cast<double>(width) / PANGO_SCALE;
                // The text takes the size cairo draws the run's glyphs at, the line's own, so a
                // reader reads it in its line.
                cairo_matrix_t drawnAt;
                cairo_scaled_font_get_font_matrix(
                    pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font)),
                    &drawnAt);
                const double h = std::hypot(drawnAt.yx, drawnAt.yy);
                cairo_matrix_t size;
                cairo_matrix_init_scale(&size, 2 * w, h > 0 ? h : w);
                cairo_set_font_matrix(cr, &size);
                cairo_glyph_t glyph{0, x, originY};
                // A glyph per distinct first character: cairo maps each glyph to the text it first
                // stood for, and marks later differing texts of the same glyph apart.
                glyph.index =
                    g_utf8_get_char_validated(piece.data(), static_cast<gssize>(piece.size()));
                cairo_text_cluster_t whole{static_cast<int>(piece.size()), 1};
                cairo_show_text_glyphs(cr, piece.data(), static_cast<int>(piece.size()), &glyph, 1,
                                       &whole, 1, static_cast<cairo_text_cluster_flags_t>(0));
            }
            x += static_cast<double>(width) / PANGO_SCALE;
            i = j;
        }
    }
    cairo_restore(cr);
    cairo_move_to(cr, originX, originY);
}

void colourText(cairo_t* cr, PangoLayout* layout) {
    if (!cr || !layout || cairo_surface_get_type(cairo_get_target(cr)) != CAIRO_SURFACE_TYPE_PDF)
        return;
    if (!cairo_has_current_point(cr)) return;
    double originX = 0, originY = 0;
    cairo_get_current_point(cr, &originX, &originY);
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        const double baseline =
            static_cast<double>(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE;
        cairo_move_to(cr, originX + static_cast<double>(logical.x) / PANGO_SCALE,
                      originY + baseline);
        colourText(cr, line);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    cairo_move_to(cr, originX, originY);
}

}  // namespace quorvant::findable
