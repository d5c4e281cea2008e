/*
 * Draws wrapped text and thin lines onto PDF pages through cairo and pango, gathering the finished
 * bytes in memory. Each text call builds its own pango layout in Impl::layout(), the same one for
 * measuring as for drawing, so a measured height matches the drawn one. An object holds the
 * process-wide drawing lock from construction to destruction, so a thread must not create a second
 * while the first is alive. Pages run forwards only, and finish() comes last, since it gives up
 * the drawing context that measuring and drawing need.
 */
#include "tools/business/SheetPdf.hpp"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/CairoPdf.hpp"
#include "base/ToolError.hpp"
#include "base/Utf8.hpp"
#include "platform/draw/FindableText.hpp"
#include "platform/glib/GlibQuiet.hpp"

namespace quorvant {

namespace {

// Core Text's weight trait (−1…1, 0.3 semibold) on the CSS scale fontconfig matches.
PangoWeight pangoWeight(double trait) {
    // Trait 0 gives 400 and 0.3 gives 600. The ends go past the scale and are clamped: 1 works out
    // at 1067 and becomes 1000, and -1 becomes 100.
    const double css = 400 + trait / 0.3 * 200;
    return static_cast<PangoWeight>(std::clamp(static_cast<int>(std::lround(css)), 100, 1000));
}

// Called by cairo whenever it has output ready, not only at the end. `closure` is Impl::bytes,
// which therefore has to stay at one address while the surface lives.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// One font map for every drawing, kept for the life of the process: pango's default map is made
// per thread and its fontconfig sets are lost when a worker thread ends. The map is not
// thread-safe, so one drawing runs at a time.
PangoFontMap* fontMap() {
    glibquiet::silence();
    static PangoFontMap* map = pango_cairo_font_map_new();
    return map;
}
std::mutex drawingLock;

struct LayoutDeleter {
    void operator()(PangoLayout* l) const { g_object_unref(l); }
};
using Layout = std::unique_ptr<PangoLayout, LayoutDeleter>;

}  // namespace

struct SheetPdf::Impl {
    // Declared first, so the lock is taken before any other member is set up and released after
    // the rest are gone.
    std::lock_guard<std::mutex> lock{drawingLock};
    double width, height;
    int pages = 1;
    int maxPages = 1;
    std::string bytes;
    // Owned by hand. Null after finish(), which tells the destructor there is nothing left to
    // release.
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;

    Layout layout(std::string_view text, double boxWidth, SheetFont font, Align align) const {
        PangoContext* context = pango_font_map_create_context(fontMap());
        pango_cairo_update_context(cr, context);
        cairo_font_options_t* options = cairo_font_options_create();
        // Without hinting, glyph sizes and advances are not rounded to a pixel grid, which suits a
        // page that is scaled freely.
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        Layout l(pango_layout_new(context));
        // The layout keeps its own reference to the context.
        g_object_unref(context);
        PangoFontDescription* description = pango_font_description_new();
        pango_font_description_set_family(description, "Helvetica,sans-serif");
        // Pango counts in 1/1024 of a unit. The absolute size is taken in the page's points, with
        // no scaling for screen resolution.
        pango_font_description_set_absolute_size(description, font.size * PANGO_SCALE);
        pango_font_description_set_weight(description, pangoWeight(font.weight));
        pango_layout_set_font_description(l.get(), description);
        pango_font_description_free(description);
        // At least one point wide, because pango takes a negative width to mean no wrapping at
        // all.
        pango_layout_set_width(l.get(), static_cast<int>(std::max(boxWidth, 1.0) * PANGO_SCALE));
        // Breaks between words where it can, and inside a word that is wider than the box.
        pango_layout_set_wrap(l.get(), PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(l.get(),
                                   align == Align::right ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
        // Pango expects valid UTF-8, and the text may come straight from the user.
        const std::string valid = utf8::isValid(text) ? std::string(text) : utf8::repair(text);
        pango_layout_set_text(l.get(), valid.data(), static_cast<int>(valid.size()));
        return l;
    }

    static double heightOf(PangoLayout* l) {
        int w = 0, h = 0;
        pango_layout_get_size(l, &w, &h);
        // Rounded up to a whole point, so what is placed below never starts inside the last line.
        return std::ceil(static_cast<double>(h) / PANGO_SCALE);
    }

    void setColor(SheetColor c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }
};

SheetPdf::SheetPdf(double width, double height, int maxPages) : impl_(std::make_unique<Impl>()) {
    impl_->maxPages = maxPages;
    impl_->width = width;
    impl_->height = height;
    impl_->surface = cairo_pdf_surface_create_for_stream(append, &impl_->bytes, width, height);
    impl_->cr = cairo_create(impl_->surface);
    // Cairo hands back an object in an error state, not null, so one check covers the surface and
    // the context. Both are released here because a constructor that throws does not get its
    // destructor run.
    if (cairo_status(impl_->cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(impl_->cr);
        cairo_surface_destroy(impl_->surface);
        throw ToolError::failed("Can\u2019t create PDF.");
    }
}

SheetPdf::~SheetPdf() {
    // Reached with live handles when drawing was abandoned by an exception. Cairo may still write
    // while the surface closes, and `bytes` is there to receive it because impl_ is destroyed
    // after this body.
    if (impl_->cr) cairo_destroy(impl_->cr);
    if (impl_->surface) cairo_surface_destroy(impl_->surface);
}

double SheetPdf::width() const {
    return impl_->width;
}
double SheetPdf::height() const {
    return impl_->height;
}
int SheetPdf::pages() const {
    return impl_->pages;
}

void SheetPdf::newPage() {
    // Pages count from 1, so with a limit of 1000 the move to page 1001 throws, before the current
    // page is closed.
    if (impl_->pages >= impl_->maxPages)
        throw ToolError::invalidInput("The document runs past " + std::to_string(impl_->maxPages) +
                                      " pages. Shorten the text.");
    cairo_show_page(impl_->cr);
    ++impl_->pages;
}

double SheetPdf::measure(std::string_view text, double boxWidth, SheetFont font) const {
    return Impl::heightOf(impl_->layout(text, boxWidth, font, Align::left).get());
}

// `top` is the upper edge of the first line, not its baseline. Returns the height used, so that
// callers can place what comes next.
double SheetPdf::text(std::string_view text, double x, double top, double boxWidth, SheetFont font,
                      SheetColor color, Align align) {
    Layout l = impl_->layout(text, boxWidth, font, align);
    impl_->setColor(color);
    cairo_move_to(impl_->cr, x, top);
    pango_cairo_show_layout(impl_->cr, l.get());
    // Emoji are drawn as pictures: their text is laid over them to be found.
    cairo_move_to(impl_->cr, x, top);
    findable::colourText(impl_->cr, l.get());
    return Impl::heightOf(l.get());
}

double SheetPdf::flowingText(std::string_view text, double x, double top, double boxWidth,
                             SheetFont font, SheetColor color, double bottom, double restartTop) {
    // The whole text is laid out once as a single tall column, then its lines are dealt out to the
    // pages.
    Layout l = impl_->layout(text, boxWidth, font, Align::left);
    impl_->setColor(color);
    std::unique_ptr<PangoLayoutIter, void (*)(PangoLayoutIter*)> owned(
        pango_layout_get_iter(l.get()), pango_layout_iter_free);
    PangoLayoutIter* iter = owned.get();
    double shift = 0;  // layout offset of the first line on the current page
    double end = top;
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        const double lineTop = static_cast<double>(logical.y) / PANGO_SCALE;
        const double lineBottom = static_cast<double>(logical.y + logical.height) / PANGO_SCALE;
        if (top + lineBottom - shift > bottom && lineTop > shift) {
            newPage();
            impl_->setColor(color);
            shift = lineTop;
            top = restartTop;
        }
        const double baseline =
            static_cast<double>(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE;
        cairo_move_to(impl_->cr, x + static_cast<double>(logical.x) / PANGO_SCALE,
                      top + baseline - shift);
        pango_cairo_show_layout_line(impl_->cr, pango_layout_iter_get_line_readonly(iter));
        cairo_move_to(impl_->cr, x + static_cast<double>(logical.x) / PANGO_SCALE,
                      top + baseline - shift);
        findable::colourText(impl_->cr, pango_layout_iter_get_line_readonly(iter));
        end = top + lineBottom - shift;
    } while (pango_layout_iter_next_line(iter));
    // A position on the last page, not a height as from text().
    return end;
}

// Cairo centres a stroke on its path, so half the line's width falls on each side of `top`.
void SheetPdf::hairline(double top, double x0, double x1, double lineWidth, SheetColor color) {
    impl_->setColor(color);
    cairo_set_line_width(impl_->cr, lineWidth);
    cairo_move_to(impl_->cr, x0, top);
    cairo_line_to(impl_->cr, x1, top);
    cairo_stroke(impl_->cr);
}

// May be called once, with no drawing after it. The order matters: the last page is closed first,
// then finishing the surface sends the rest of the file to append(), and only then is `bytes`
// complete.
std::string SheetPdf::finish() {
    cairo_show_page(impl_->cr);
    cairo_destroy(impl_->cr);
    impl_->cr = nullptr;
    cairo_surface_finish(impl_->surface);
    // Read while the surface still exists. A failure while writing out is reported here, before
    // the bytes are handed on.
    const cairo_status_t status = cairo_surface_status(impl_->surface);
    cairo_surface_destroy(impl_->surface);
    impl_->surface = nullptr;
    if (status != CAIRO_STATUS_SUCCESS) throw ToolError::failed("Can\u2019t create PDF.");
    return cairopdf::withNamesOnce(std::move(impl_->bytes));
}

}  // namespace quorvant
