/*
 * Draws shapes, gradients and tiles through one cairo context that a Painter holds for its whole
 * life. The constructor flips the coordinates; translate, rotate and setSmoothing then change
 * state in that context, so they affect only what is drawn after them. Shape methods build a path,
 * set the colour and fill or stroke, which also empties the path for the next call. Gradients and
 * tiles set a pattern as the source instead and paint without a path.
 */
#include "platform/draw/Paint.hpp"

#include <cmath>

#include "platform/draw/CanvasCairo.hpp"

namespace quorvant {

struct Painter::Impl {
    cairo_t* cr = nullptr;
    int height = 1;
};

namespace {

void source(cairo_t* cr, DrawColor c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

void addStop(cairo_pattern_t* pattern, double offset, DrawColor c) {
    cairo_pattern_add_color_stop_rgba(pattern, offset, c.r, c.g, c.b, c.a);
}

}  // namespace

Painter::Painter(Canvas& canvas) : impl_(std::make_unique<Impl>()) {
    // cairo_create never returns null: on failure it gives a context in an error state, which ok()
    // then reports, so no check is needed here.
    impl_->cr = cairo_create(canvas.impl().surface);
    impl_->height = canvas.height();
    // From here on y counts upwards from the bottom edge.
    cairo_translate(impl_->cr, 0, impl_->height);
    // The order matters: the scale acts inside the moved origin, so (x, y) lands at (x, height -
    // y). With height 100, y = 0 becomes 100, the bottom edge, and y = 100 becomes 0.
    cairo_scale(impl_->cr, 1, -1);
}

Painter::~Painter() {
    cairo_destroy(impl_->cr);
}

bool Painter::ok() const {
    return cairo_status(impl_->cr) == CAIRO_STATUS_SUCCESS;
}

void Painter::setSmoothing(bool on) {
    cairo_set_antialias(impl_->cr, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void Painter::translate(double x, double y) {
    cairo_translate(impl_->cr, x, y);
}

void Painter::rotate(double degrees) {
    // With y flipped, a positive cairo angle already turns counter-clockwise on screen.
    cairo_rotate(impl_->cr, degrees * M_PI / 180);
}

void Painter::fillRect(double x, double y, double width, double height, DrawColor color) {
    source(impl_->cr, color);
    cairo_rectangle(impl_->cr, x, y, width, height);
    cairo_fill(impl_->cr);
}

void Painter::fillEllipse(double x, double y, double width, double height, DrawColor color) {
    // A zero scale below would make the matrix non-invertible and leave the context in an error
    // state, ending all later drawing.
    if (width <= 0 || height <= 0) return;
    cairo_t* cr = impl_->cr;
    cairo_save(cr);
    cairo_translate(cr, x + width / 2, y + height / 2);
    cairo_scale(cr, width / 2, height / 2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // The path keeps its shape because cairo transforms points as they are added. With x = 10 and
    // width = 40, the unit circle is centred at 30, scaled by 20, and spans 10 to 50.
    cairo_restore(cr);
    source(cr, color);
    cairo_fill(cr);
}

void Painter::fillLinearGradient(double x0, double y0, double x1, double y1, DrawColor from,
                                 DrawColor to) {
    cairo_pattern_t* pattern = cairo_pattern_create_linear(x0, y0, x1, y1);
    addStop(pattern, 0, from);
    addStop(pattern, 1, to);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(impl_->cr, pattern);
    cairo_paint(impl_->cr);
    // The context holds its own reference to the pattern, so this drops only the one taken at
    // creation.
    cairo_pattern_destroy(pattern);
}

void Painter::fillRadialGradient(double cx, double cy, double radius, DrawColor centre,
                                 DrawColor edge) {
    // Written as a negation so that NaN is turned away too.
    if (!(radius > 0)) return;
    cairo_pattern_t* pattern = cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius);
    addStop(pattern, 0, centre);
    addStop(pattern, 1, edge);
    // Outside the circle the pattern is transparent, so painting everywhere leaves the picture
    // there as it was.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_NONE);
    cairo_set_source(impl_->cr, pattern);
    cairo_paint(impl_->cr);
    cairo_pattern_destroy(pattern);
}

void Painter::fillRepeating(const Canvas& tile, double x, double y) {
    cairo_t* cr = impl_->cr;
    cairo_pattern_t* pattern =
        cairo_pattern_create_for_surface(const_cast<Canvas&>(tile).impl().surface);
    // Maps these coordinates (y up) onto the tile's pixels (top row first).
    cairo_matrix_t m;
    // A pattern matrix runs from drawing coordinates to tile pixels: (X, Y) gives (X - x, y + tile
    // height - Y). For a tile 8 high at y = 20, Y = 28 reads row 0, the top, and Y = 20 reaches 8,
    // the bottom edge.
    cairo_matrix_init(&m, 1, 0, 0, -1, -x, y + tile.height());
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_pattern_destroy(pattern);
}

void Painter::strokePolyline(const std::vector<DrawPoint>& points, double lineWidth,
                             DrawColor color) {
    if (points.size() < 2 || lineWidth <= 0) return;
    cairo_t* cr = impl_->cr;
    cairo_new_path(cr);
    cairo_move_to(cr, points.front().x, points.front().y);
    for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x, points[i].y);
    cairo_set_line_width(cr, lineWidth);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    source(cr, color);
    cairo_stroke(cr);
}

void Painter::fillPolygon(const std::vector<DrawPoint>& points, DrawColor color) {
    if (points.size() < 3) return;
    cairo_t* cr = impl_->cr;
    cairo_new_path(cr);
    cairo_move_to(cr, points.front().x, points.front().y);
    for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x, points[i].y);
    cairo_close_path(cr);
    source(cr, color);
    cairo_fill(cr);
}

void Painter::fillRingSector(double cx, double cy, double inner, double outer, double from,
                             double to, DrawColor color) {
    if (outer <= 0 || to <= from) return;
    cairo_t* cr = impl_->cr;
    cairo_new_path(cr);
    // With y flipped, cairo's increasing angles already run counter-clockwise on screen.
    cairo_arc(cr, cx, cy, outer, from, to);
    // The inner arc runs backwards, and cairo joins it to the outer arc's end with a straight
    // line. For radii 5 and 10 over a quarter turn from 0, the path goes (10, 0), (0, 10), (0, 5),
    // (5, 0) and closes. Without an inner radius the centre point makes a pie slice.
    if (inner > 0)
        cairo_arc_negative(cr, cx, cy, inner, to, from);
    else
        cairo_line_to(cr, cx, cy);
    cairo_close_path(cr);
    source(cr, color);
    cairo_fill(cr);
}

}  // namespace quorvant
